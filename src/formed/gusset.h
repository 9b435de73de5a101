// Gussets: hollow triangular stiffeners pressed across a bend, joining the two flanges beside it,
// optionally repeated along the bend. This header holds the request record, the pattern positions
// and the section line that places a gusset at a bend.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "taglist/tag_list.h"

// The gusset's feature type code, handed to the rib, thin wall, rounds and attributes.
inline constexpr int kKrMGussetFeatureType = 140;
// Kinds: a gusset placed at a bend from the bend's geometry, or from a profile the user drew.
inline constexpr int kKrMGussetAtBend = 1;
inline constexpr int kKrMGussetFromProfile = 2;
// Shapes of the formed edges: a full round (radius from the width) or the given formed radius.
inline constexpr int kKrMGussetFullRound = 3;
inline constexpr int kKrMGussetFormedRadius = 4;
// Round type that rounds the gusset's outside edges.
inline constexpr int kKrMGussetRounded = 5;
// Pattern types: fit a count along the bend, count and spacing, fill the bend at a spacing.
inline constexpr int kKrMGussetPatternNone = 0;
inline constexpr int kKrMGussetPatternFit = 6;
inline constexpr int kKrMGussetPatternCountSpacing = 7;
inline constexpr int kKrMGussetPatternFill = 8;
// Error numbers handed back beside the status for the host's message.
inline constexpr int kKrMGussetErrNaming = 12;
inline constexpr int kKrMGussetErrRibUser = 311;
inline constexpr int kKrMGussetErrFormedRadius = 4976;
inline constexpr int kKrMGussetErrFormedRadiusConvex = 4977;
inline constexpr int kKrMGussetErrRound1 = 4978;
inline constexpr int kKrMGussetErrRound2 = 4979;
inline constexpr int kKrMGussetErrThinWall = 4980;
inline constexpr int kKrMGussetErrNotOneEdge = 4981;
inline constexpr int kKrMGussetErrUnbent = 4982;
inline constexpr int kKrMGussetErrPatternCount = 4983;
inline constexpr int kKrMGussetErrPattern = 4984;
inline constexpr int kKrMGussetErrRib = 4985;
inline constexpr int kKrMGussetErrTaperProfile = 4986;
inline constexpr int kKrMGussetErrProfileGroups = 1001;
// Status of a face set the gusset cannot work with: faces left without their layer pair, a taper of
// other than one face, a top face with two faces past it.
inline constexpr int kKrMGussetFaceSetFault = 3;
// Material side before the section line sets it.
inline constexpr int kKrMGussetSideUnset = kTWSMOptionNone;
// A point not known: every coordinate this large.
inline constexpr double kKrMGussetUnsetCoordinate = 1e30;
inline TWPoint3 KrMGussetUnsetPoint() {
  return {kKrMGussetUnsetCoordinate, kKrMGussetUnsetCoordinate, kKrMGussetUnsetCoordinate};
}

// The plane of a gusset's section: origin on the section line, normal along the bend axis.
struct KrMGussetPlane {
  TWPoint3 origin{0, 0, 0};
  TWDirection3 normal{0, 0, 0};
};

// One gusset request.
struct KrMGussetParams {
  // Along the bend axis from the start of the bend to the (first) gusset; a pattern puts its
  // spacing here.
  double offset = 0.0;
  int kind = kKrMGussetAtBend;
  // From the bend surface to the section line, along the bisector of the flange normals.
  double size = 0.0;
  // Thickness of the gusset wall along the bend axis; also the least pattern spacing.
  double width = 0.0;
  double taperAngle = 0.0;
  int shape = kKrMGussetFormedRadius;
  double formedRadius = 0.0;
  int roundType = 0;
  double roundRadius1 = 0.0;
  double roundRadius2 = 0.0;
  int patternType = kKrMGussetPatternNone;
  int patternCount = 0;
  double patternSpacing = 0.0;
  // The rib is built without a naming owner.
  bool noNaming = false;
  // Side of the section plane the wall lies on: 1, 2, anything else symmetric.
  int thicknessSide = 3;
  int materialSide = kKrMGussetSideUnset;
  int bendFace = 0;
  // The picked bend faces and start edge.
  TAG_LIST inputEntities;
  // A user-drawn profile wire (kind 2); the gusset deletes it.
  int sectionWire = 0;
  KrMGussetPlane sectionPlane;
};
// The gusset export's name for the request.
using TWGussetParams = KrMGussetParams;

// One pattern position of a gusset: the translation from the first gusset and the section line
// moved there, checked against the two flange faces.
struct KrMGussetOccurrence {
  int wireCopy = 0;
  int transform = 0;
  TAG_LIST faces;
  // The moved section line meets both flange faces.
  bool valid = false;
  TWPoint3 pointA = KrMGussetUnsetPoint();
  TWPoint3 pointB = KrMGussetUnsetPoint();
};
using KrMGussetOccurrences = std::vector<KrMGussetOccurrence>;

// Radii closer than the point tolerance are one radius; the largest comes first.
struct KrMGussetRadiusLess {
  bool operator()(double a, double b) const;
};
using KrMGussetRadiusMap = std::map<double, std::set<int>, KrMGussetRadiusLess>;

// What the pattern positions are computed from.
struct KrMGussetPatternRequest {
  double width = 0.0;
  // Distance from the origin to the first gusset.
  double offset = 0.0;
  double bendLength = 0.0;
  TWPoint3 origin{0, 0, 0};
  TWDirection3 axis{0, 0, 0};
  // The first gusset's section wire (0: none, the positions carry transforms only).
  int sectionWire = 0;
  int patternType = kKrMGussetPatternNone;
  // Copies wanted, the first gusset not counted.
  int count = 0;
  double spacing = 0.0;
  int flange1 = 0, flange2 = 0;
  KrMGussetOccurrences *out = nullptr;
  // The first gusset's own section wire goes in as the first record.
  bool includeFirst = false;
};

// The pattern positions: one record per copy appended to *out. 0 (also when no copy is wanted)
// or 0x80004005; on failure every wire copy made is deleted and nothing is appended.
[[nodiscard]] int KrMCreateGussetOccurrences(const KrMGussetPatternRequest &request);
// Where the section line (the curve of the wire's first edge) meets each flange face: the first
// hit of each written, *both true when both were hit. 0 or the kernel's code.
[[nodiscard]] int ValidateSectionProfiles(int sectionWire, int flange1, int flange2, TWPoint3 *pointA,
                                          TWPoint3 *pointB, bool *both);
// Deletes the wire copies that are still entities and their transforms.
void KrMDeleteGussetOccurrenceEntities(KrMGussetOccurrences *occurrences);

// Sorts cylinder and cone faces by radius. 0; 0x80070057 for another surface; 0x80004005 after a
// kernel error.
[[nodiscard]] int KrMSortBendFacesBasedOnRadius(const TAG_LIST &faces, KrMGussetRadiusMap *map);
// The edges of the largest-radius bend faces that border a face other than a plain sheet face
// (the ends of the bend). The sort's status, or 0x80004005 when no bend face was given; the list
// is empty on failure.
[[nodiscard]] int TWGetGussetStartEdgeCandidates(TAG_LIST *bendFaces, TAG_LIST *edges);
// The candidate start edge nearest to the point; *edge untouched when the range finds none.
[[nodiscard]] int KrMGetGussetStartEdgeNearPoint(TAG_LIST *bendFaces, int *edge, TWPoint3 point);
// The entity of the list nearest to the point: the one the kernel's range ends on, or the listed
// face or edge that holds the edge or vertex it ends on. 0 with *nearest 0 when the range finds
// none, or the kernel's code.
[[nodiscard]] int KrMGussetNearestOf(const std::vector<int> &tags, const TWPoint3 &point, int *nearest);
// The bend faces of the largest radius (the outer faces when both faces of a bend are given) into
// *faces, the one of them nearest the point into *face (left alone when the range finds none),
// the other given faces into *others. 0, the sort's status, or 0x80004005 for no face.
[[nodiscard]] int KrMGetBendFaceForGusset(const TAG_LIST &bendFaces, TWPoint3 point, int *face, TAG_LIST *faces,
                                          TAG_LIST *others);
// The bend face and start edge of the picks; *errorNumber 4981 or 4982 for a bad pick.
[[nodiscard]] int KrMGetGussetBendFaceAndStartEdge(const TAG_LIST &entities, int *bendFace, int *startEdge,
                                                   int *errorNumber, int body);
// The flange of a bend: its shared edges with the bend, its uv-box middle and its reversed normal.
struct KrMGussetFlange {
  int face = 0;
  TWPoint3 middle{0, 0, 0};
  TWDirection3 inward{0, 0, 0};
};
// The two flange faces next to the bend face and the edges they share with it. 0, 9999 when the
// bend has not exactly two, or a kernel code.
[[nodiscard]] int KrMGetBendAdjacentPlanarFaces(int bendFace, KrMGussetFlange *first, KrMGussetFlange *second,
                                                TAG_LIST *commonEdges);
// The spacing of a pattern of the type on a bend of the length; 0 with nothing written for no
// pattern, 0x80004005 for a pattern that cannot be placed.
[[nodiscard]] int KrMComputeGussetPatternSpacing(double bendLength, const KrMGussetParams &params, double *spacing);

// Kind 2: what a gusset grown from a drawn profile stands on, found from its rib. params->bendFace
// becomes the largest-radius bend beside the first side face (or the first deformed bend on the
// layer); the plane halfway through the wall cuts the top faces into a line whose ends' nearest
// neighbours of the first side face are the flange faces when they are sheet faces (their points
// written), else 0. A closed line leaves the outputs alone. 0, 0x80004005, or a negative status.
[[nodiscard]] int InferGussetInfoForUserDrawnProfileOV(const TAG_LIST &ribFaces, const TAG_LIST &firstSide,
                                                       const TAG_LIST &freeFaces, const KrMGussetPlane &plane,
                                                       KrMGussetParams *params, int layer, int *flange1, int *flange2,
                                                       TWPoint3 *point1, TWPoint3 *point2);

// The same from the bend alone: params->bendFace chosen among the faces beside any rib face, the
// flange faces those of the bend (both written), the top line cut by the section plane itself and
// its end nearer the first flange the first point. A closed line writes the flanges only. 0,
// 0x80004005, or a negative status.
[[nodiscard]] int InferGussetInfoForUserDrawnProfile(const TAG_LIST &ribFaces, const TAG_LIST &freeFaces,
                                                     const KrMGussetPlane &plane, KrMGussetParams *params, int layer,
                                                     int *flange1, int *flange2, TWPoint3 *point1, TWPoint3 *point2);

// Where the section-line builder stops and what it hands back.
struct KrMGussetSectionOutputs {
  int sectionWire = 0;
  TWPoint3 origin{0, 0, 0};
  TWDirection3 axis{0, 0, 0};
  int flange1 = 0, flange2 = 0;
  // Only the origin and the axis are wanted.
  bool originOnly = false;
  // Stop after point A (the gusset's foot on the axis) or point B (half its size up the bisector).
  bool wantPointA = false, wantPointB = false;
  TWPoint3 pointA = KrMGussetUnsetPoint(), pointB = KrMGussetUnsetPoint();
  // The pattern positions (null: not wanted) and whether the first gusset is among them.
  KrMGussetOccurrences *occurrences = nullptr;
  bool includeFirst = false;
};
// The gusset's section line at the bend: bend face, start edge, origin and axis, flanges, the
// section plane and material side written into params. A negative status, 0x80004005 or
// 0x80070057 on failure (every entity made is deleted); *errorNumber gets the picks' number.
[[nodiscard]] int TWCreateSectionWireForBendAxisAndPoint(KrMGussetParams *params, KrMGussetSectionOutputs *out,
                                                         int *errorNumber, int body);
