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
// Records feature information with the close-corner attribute of the edge (history-free mode).
[[nodiscard]] int TWSMSyncPlaceFeatureInfoInCloseCornerAttributes(int edge, int featureType, int closureCode,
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
};
// The treatment profile wrapped onto the bend, shifted r along the axis and cut through the body
// of H; new faces in made.
[[nodiscard]] int TWSMRecutCornerTreatmentOnBend(const TWSMRecutOnBendArgs &args, TAG_LIST *made);
