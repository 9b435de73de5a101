// Geometry of the two-bend corner treatments: corner sections of the bend pieces, trims at the
// bends, treatment profiles and tool bodies, corner patches.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// One side of a closed corner: the bend piece between the base face and the flange, cut at the
// corner plane through P1 and P2.
struct TWSMCornerSectionArgs {
  int baseFace = 0;
  int bend = 0;
  const TAG_LIST *bendEnds = nullptr;  // the faces pushed out before the cut
  int other = 0;                       // the other-layer face of the bend, 0: found here
  TWDirection3 direction{};
  TWPoint3 cornerPoint{};
  TWPoint3 p1{}, p2{};
  double thickness = 0.0;
  int featureType = 0;
  unsigned version = 0;
  int mode = 1;  // 0 on a flat (after an unfold), 1 on a bend
};

// The bent sheet of one corner section: square to the layers from the corner point to the chosen
// corner point, on to the other one when flag is set, then along the flange's end plane.
struct TWSMBentSheetArgs {
  int faceA = 0;
  int faceB = 0;
  const TAG_LIST *pushed = nullptr;
  TWDirection3 direction{};
  TWPoint3 cornerPoint{};
  TWPoint3 chosen{};
  int flag = 0;
  TWPoint3 other{};
  int featureType = 0;
  unsigned version = 0;
};

// The corner-mode word that the corner trim at bends reads; 1 at load.
void TWSMSetCornerModeFlag(int value);
[[nodiscard]] int TWSMGetCornerModeFlag();

// Closed corner of newer versions: the bend piece's corner re-made up to the corner plane; the
// new corner faces are added to made. 0 or negative.
[[nodiscard]] int TWSMRecreateCornerSection(const TWSMCornerSectionArgs &args, TAG_LIST *made);
// Pushes the listed faces out along the direction and sections their body with the bent sheet;
// the section faces are added to made. 0 or negative, the model as it was on failure.
[[nodiscard]] int TWSMSectionCornerWithBentSheet(const TWSMBentSheetArgs &args, TAG_LIST *made);
// The width of the cutting strips at a bend: one model unit, or ten times the bend's outer
// radius where that is more, so that a strip always reaches across the sheet.
[[nodiscard]] double TWSMCornerStripScale(int bend, double thickness);
// The same for older versions, through the trims at the bend.
[[nodiscard]] int TWSMRefoldCornerFaces(const TWSMCornerSectionArgs &args, TAG_LIST *made);
// Cuts the corner of the bend piece square to the direction at the corner point; new faces added.
[[nodiscard]] int TWSMSectionFacesWithCornerSheet(int baseFace, int bend, const TAG_LIST &bendEnds,
                                                  TWDirection3 direction, TWPoint3 cornerPoint, TAG_LIST *made);
// A corner patch on the bend between the corner point and the side's corner point; new faces added.
[[nodiscard]] int TWSMAddCornerPatchAtBend(int baseFace, int bend, TWDirection3 direction, TWPoint3 cornerPoint,
                                           TWPoint3 sidePoint, TAG_LIST *made);
// The same patch laid from the other layer: on the cylinder of the bend's other-layer face, from
// P on face A projected onto A's other layer (the distance between them the thickness) along V
// to Q taken onto that cylinder, united into the bend's body by the feature's boolean; new faces
// added to made. 0, a step's negative status, or 0x80004005.
[[nodiscard]] int TWSMAddCornerPatchToBody(int faceA, int bend, TWVector3 v, TWPoint3 p, TWPoint3 q, int featureType,
                                           unsigned computeVersion, TAG_LIST *made);
// Records feature information with the close-corner attribute of the edge (history-free mode).
[[nodiscard]] int TWSMSyncPlaceFeatureInfoInCloseCornerAttributes(int edge, int featureType, int closureCode,
                                                                  int treatmentCode, unsigned version, double gap,
                                                                  double overlapRatio, double diameter);
// The feature information one edge holds.
struct TWSMCornerFeatureInfo {
  int featureType = 0;
  int closureCode = 0;
  int treatmentCode = 0;
  unsigned version = 0;
  double gap = 0.0;
  double overlapRatio = 0.0;
  double diameter = 0.0;
};
// 1 with the edge's feature information; 0 when it holds none.
[[nodiscard]] int TWSMSyncGetFeatureInfoFromCloseCornerAttributes(int edge, TWSMCornerFeatureInfo *info);
// Deletes the entity's feature information; 0 (also when it had none) or 0x80004005.
[[nodiscard]] int TWSMSyncDeleteAllCloseCornerAttributes(int entity);
struct TWSMGRLFaceSets;
// Makes sure a two-bend corner closed in history-free mode keeps its feature information: when no
// edge of its faces (sets 0 to 5 of the record) holds any, it goes on the edges between its corner
// faces (sets 0, 1) and its side faces (sets 3, 4). A corner closed with corner patches lost the
// values its trimmed ends held in the patches' unite. 0 or 0x80004005.
[[nodiscard]] int TWSMSyncEnsureTwoBendCornerFeatureInfo(const TWSMGRLFaceSets &record, int closureCode,
                                                         int treatmentCode, unsigned version, double gap,
                                                         double overlapRatio, double diameter);

struct TWTagPairArray;
// After a bend F is unfolded (mode 0) or refolded (mode 1): re-makes every closed corner at the
// ends of F's bend edges from the close-corner roles of the old edges, with the old-to-new edge
// map; *faceA and *faceB (the faces that replace F) may be replaced by the new corner faces. The
// status of the last corner handled (of the bend-edge query when none was), or 0x80004005.
[[nodiscard]] int TWSMRecreateClosedCornersOfFace(int bend, int *faceA, int *faceB, TWTagPairArray *map, int mode,
                                                  int featureType, unsigned computeVersion);
// moved 0 when the new corner point (from the new edge's vertex shared with the new corner edge,
// s along it, on the face) is P; else 1 and the transform from (P, Dx, Dy) to the new corner frame.
[[nodiscard]] int TWSMComputeCornerMoveTransform(TWPoint3 p, TWVector3 dx, TWVector3 dy, int edge, int cornerEdge,
                                                 double s, int face, TWTmat *out, int *moved);
// The faces across the corner's treatment edges (roles 1, 2, 3, 16-18 walked on F from c away
// from e) in the new body, with the first side and first treatment edge met.
[[nodiscard]] int TWSMCollectCornerTreatmentFaces(const TWTagPairArray *map, const TAG_LIST &bendEdges, int face, int h,
                                                  int e, int c, TAG_LIST *faces, int *sideEdge, int *treatmentEdge);
// Points the map's pairs of the corner's edges at the new edges of the same roles and copies the
// close-corner attributes onto new edges that lack them.
[[nodiscard]] int TWSMRemapCornerEdges(TWTagPairArray *map, const TAG_LIST &bendEdges, int face, int newFace,
                                       int otherNew, int e, int c);
// Copies the source's close-corner attribute to the common edges of each listed face with A and
// B; with setRole the role becomes 1 (face through M) or 2 and the version is the source's.
void TWSMCopyCornerAttributeToCommonEdges(int source, int faceA, int faceB, const TAG_LIST &faces, int setRole,
                                          TWPoint3 m);
// The treatment profile cut again through the flat body of H; new faces in made.
[[nodiscard]] int TWSMRecutCornerTreatmentFlat(unsigned type, TWPoint3 p, TWVector3 v1, TWVector3 v2, double r,
                                               double a, double b, int h, int oldEdge, TAG_LIST *made);
struct TWSMRecutOnBendArgs {
  unsigned type = 0;
  TWPoint3 centre{};
  TWPoint3 cornerPoint{};
  TWVector3 v1{}, v2{}, axis{};
  double r = 0.0, a = 0.0, b = 0.0;
  int h = 0;
  int bend = 0;
  int oldEdge = 0;
  int featureType = 0;
  unsigned version = 0;
  bool sameLayer = true;  // H lies on the layer of the (flat) bend
};
// The treatment profile wrapped onto the bend as H lies (H a refolded piece's bend face, the bend
// the flat one it came from), shifted r along the axis and cut through the body of H; new faces
// in made.
[[nodiscard]] int TWSMRecutCornerTreatmentOnBend(const TWSMRecutOnBendArgs &args, TAG_LIST *made);

// Cutting sheets at a corner (half sizes of 100 model units): the mitre sheet through P halving
// the face's corner there; the sheet through P across the face towards the stored vector V (in
// the corner frame of the face and D); the bent sheet of two half planes through the stored
// corner vectors V1 and V2. The caller owns the sheet. 0, a step's negative status or 0x80004005.
[[nodiscard]] int TWSMMakePlanarCornerSheet(int face, TWPoint3 p, int *sheet);
[[nodiscard]] int TWSMMakeCornerSheetAlongVector(int face, TWVector3 d, TWPoint3 p, TWVector3 v, int *sheet);
[[nodiscard]] int TWSMMakeCornerSheetFromVectors(int face, TWVector3 d, TWPoint3 p, TWVector3 v1, TWVector3 v2,
                                                 int *sheet, int featureType, unsigned version);

// The inputs of a corner trim at a bend: base face F0, its bend F1, the faces moved out of the
// way, the closing direction V, the corner point P and the key points A and B.
struct TWSMTrimArgs {
  int base = 0;
  int bend = 0;
  const TAG_LIST *faces = nullptr;
  TWVector3 v{};
  TWPoint3 p{}, a{}, b{};
  int featureType = 0;
  unsigned version = 0;
};
// The trim with a sheet of two strips (A through P, A through B): the listed face split and
// swung into place while the corner mode is set, else the faces moved out and the body sectioned.
[[nodiscard]] int TWSMTrimCornerWithTwoStripSheet(const TWSMTrimArgs &args, TAG_LIST *out);
// The trim with three strips (B* through P, B* to A, A through C).
[[nodiscard]] int TWSMTrimCornerWithThreeStripSheet(const TWSMTrimArgs &args, TWPoint3 c, TAG_LIST *out);
// The trim with three strips under an apex: K the foot of B on the corner edge at P that does not
// run along V; the apex lies below P along the other layer's normal so that it sees P and K alike,
// and the strips run through P'', through the point where the line from the apex through A meets
// the other layer, through A'' and on through C''. Layers that run parallel leave no apex: 0 with
// nothing cut. 0, a step's negative status, or 0x80004005.
[[nodiscard]] int TWSMTrimCornerWithTangentSheet(const TWSMTrimArgs &args, TWPoint3 c, TAG_LIST *out);
// A second driver of the trims at a bend, over the same inputs as TWSMRefoldCornerFaces: with A and
// B inside the corner as seen from P on the base (the angles from the corner edges to them adding
// up to less than the corner's) and B no farther from P than A, the apex trim with C the foot of A
// on the bend's other layer; otherwise the two-strip trim with B that foot. Faces cut with A and B
// inside the corner get close-corner role 11. 0, a step's negative status, or 0x80004005.
[[nodiscard]] int TWSMTrimCornerAtBendTangent(const TWSMCornerSectionArgs &args, TAG_LIST *made);

// The corner patch on the bend's cylinder: arcs P0-P1 and P2-P3 (circular where their chord is
// square to the axis, else helical), lines P1-P2 and P3-P0 (each left out where its ends
// coincide), thickened in towards the axis; the second arc's edge gets close-corner role 6 and
// goes into edges when given. With oneBezierHelix a helical arc may be one Bezier through the
// helix (a library shortcut). 0 or 0x80004005 (also when both lines are absent).
[[nodiscard]] int TWSMBuildCornerPatchSheet(int surface, const TWPoint3 points[4], double thickness, int featureType,
                                            unsigned computeVersion, int *patch, TAG_LIST *edges,
                                            bool oneBezierHelix = false);
// The patch spanning the chain A, C, B (C the middle edge, A on a bend face) closed by the line
// from A's free end to B's: a fitted face facing as the bend face does where A leaves it,
// thickened by the thickness against its normal. 0, or 0x80004005 (no bend face at A, free ends
// that coincide, a fit that fails its check, a failed kernel step).
[[nodiscard]] int TWSMBuildCornerPatchFromEdges(int edgeA, int edgeB, int edgeC, double thickness, int featureType,
                                                unsigned computeVersion, int *patch);

// A corner tool wrapped round a bend: the bend's developed strip at the corner point P of the
// sheet-metal face, cut to the circle of radius r about C, wrapped onto the bend's cylinder and
// thickened to T. bendEdges is the bend face whose straight edge the strip starts from, bend the
// one whose attribute gives radius, neutral factor and angle.
struct TWSMRefoldCornerBodyArgs {
  int face = 0;
  int bendEdges = 0;
  int bend = 0;
  TWPoint3 p{}, centre{};
  double thickness = 0.0, radius = 0.0;
  int featureType = 0;
  unsigned version = 0;
};
[[nodiscard]] int TWSMBuildRefoldCornerBody(const TWSMRefoldCornerBodyArgs &args, int *body);

// The corner patch surface of one side: two bent curves (radii r0 and r1) from the corner edge's
// far end p0 and from the corner vertex p1, in the frame (x, p1 - p0, y), tilted by alpha, swept
// through beta, split where the solver puts the two arcs' join. 900 for data out of range (r0 or
// w below 1e-8, alpha outside [-pi/2, pi/2] or giving no tilt, beta below 1e-8); else the kernel's
// status of the surface.
struct TWSMCornerPatchSurfaceArgs {
  TWPoint3 p0{}, p1{};
  TWVector3 x{}, y{};
  double r0 = 0.0, r1 = 0.0, alpha = 0.0, beta = 0.0, length = 0.0, w = 0.0;
  TWPoint3 reference{};
};
[[nodiscard]] int TWSMCreateCornerPatchSurface(const TWSMCornerPatchSurfaceArgs &args, int *surface);
// The angle at which the patch's two arcs join; 0.99 beta when the solver leaves [0, beta].
void TWSMSolveCornerPatchSplitAngle(double r0, double w, double a, double beta, double length, double *phi);
// The diagonal of the entity's box, lengthened for the corner angle.
[[nodiscard]] int TWSMGetCornerPushDistance(double cornerAngle, int entity, double *distance);
[[nodiscard]] int TWSMTranslateFaces(TWVector3 direction, double distance, const TAG_LIST &faces);
// Extends the surface by 0.05 times the scale at every side.
[[nodiscard]] int TWSMExtendCornerPatchSurface(int surface, double scale);
[[nodiscard]] int TWSMMakeLargestFaceSheetFromSurface(int surface, int *sheet);
[[nodiscard]] int TWSMSectionBodyWithSheet(int body, int sheet, int fence);
// The other end of the edge; 900 when the vertex is not one of its ends.
[[nodiscard]] int TWSMGetOtherVertexOfEdge(int edge, int *other, int vertex);

// The mitre sheet of a side piece: through P, containing the bisector of the two directions and
// the face's normal, facing along the own direction, `size` either way. 900 without a normal.
[[nodiscard]] int TWSMMakeCornerMitreSheet(int face, TWPoint3 p, TWVector3 own, TWVector3 other, double size,
                                           int *sheet);
// The flange's side faces from the side vertex along the chain of side faces (thickness faces
// between sheet-metal faces) as far as it runs along the direction. 0, 900 or a kernel status.
[[nodiscard]] int TWSMCollectFlangeSideFacesAtVertex(int flange, int vertex, int sideFace, TWVector3 direction,
                                                     TAG_LIST *out);
[[nodiscard]] int TWSMCollectSideFacesAlongChain(int vertex, int edge, TWVector3 direction, TAG_LIST *met,
                                                 TAG_LIST *working, TAG_LIST *out);
[[nodiscard]] int TWSMFindCommonEdgeAtVertex(int a, int b, int vertex, int *edge);
[[nodiscard]] int TWSMAddCommonEdgesOfSMIdFaces(int a, int b, TAG_LIST *edges);
[[nodiscard]] int TWSMIsLinearEdgeAlongDirection(int edge, TWVector3 direction, int *flag);
// One sheet of the body's layer-1 faces and one of its layer-2 faces. 0, 900 or a kernel status.
[[nodiscard]] int TWSMMakeLayerSheetsOfBody(int body, int *first, int *second);
[[nodiscard]] int TWSMThickenLayerSheet(double thickness, int sheet);
// Subtracts the tool; 900 when the result is not one body.
[[nodiscard]] int TWSMSubtractToolFromBody(int body, int tool);
