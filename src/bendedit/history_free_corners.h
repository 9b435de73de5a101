// Closed corners edited without history: the toolkit relations that keep a corner's gap, the
// removal of a corner that keeps a sheet copy of its faces, its re-creation from the stored
// values, and the deletion of a close-corner feature. The host's records reach these through the
// exports, copied into the requests below.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "grl/grl.h"
#include "taglist/tag_list.h"

// The feature types of closed corners that the feature information holds (older records 25 more).
inline constexpr int kTwoBendCornerFeature = 54;
inline constexpr int kThreeBendCornerFeature = 124;
inline constexpr int kOlderCornerFeatureOffset = 25;

// The closed corner a request works on: a toolkit feature of the working body, read through the
// interaction that holds it.
struct TWSTSMCornerFeatureRequest {
  int body = 0;
  int feature = 0;
  int interaction = 0;
};

struct TWSTSMCornerRemoveRequest {
  int sheetBody = 0;  // out: the sheet copy of the corner's faces, in the working partition
  int partition = 0;  // the working partition
  TWSTSMCornerFeatureRequest corner;
  int mappingData = 0;  // 0: no (plane, bend) entries
};

struct TWSTSMCornerRecreateRequest {
  int storedEntity = 0;  // the sheet copy the removal handed back
  int threeBend = 0;
  int closureCode = 0;
  int treatmentCode = 0;
  unsigned version = 0;
  double gap = 0.0, overlapRatio = 0.0, diameter = 0.0;
  int keepStepFaces = 0;  // its negation is the driver's option
  double slotAngle1 = 0.0, slotAngle2 = 0.0, rectangleSide1 = 0.0, rectangleSide2 = 0.0, reliefOffset = 0.0;
  int reliefAtCornerVertex = 0;
  int reliefOnly = 0;
  int body = 0;
  // out: the corner's faces (face sets 0 to 5 of its record), its bends with their other-layer
  // faces (sets 6 to 8) and its side faces (sets 3 to 5).
  std::set<int> cornerFaces, bendFaces, sideFaces;
};

// The relations that keep the gap of the request's two-bend corner, appended to relations.
// 0 (also when the feature holds no feature information or is a three-bend corner);
// 0x80070057 for a missing request, feature or array; the failing search's or relation's status.
[[nodiscard]] int TWSTSMCloseCornerCPFConstruction(const TWSTSMCornerFeatureRequest *request,
                                                   GRL::Array<int> *relations);
// Takes the request's closed corner out of the part: a sheet copy of its faces, bends and their
// neighbours goes to the working partition; a corner with a circular relief (and a three-bend
// corner with closed bend corners) is cut away at its bends; the feature information goes. 0
// (also when no edge holds feature information: nothing done); 0x80070057 for a missing request,
// body, feature or interaction; 0x80004005 or the failing step's status, with the part and the
// toolkit as they were.
[[nodiscard]] int TWSTSMRemoveCloseCorner(TWSTSMCornerRemoveRequest *request);
// Closes the corner again between the bends of the stored sheet copy with its stored values and
// fills the request's face sets. 0; 0x80070057 for a missing request, body or stored entity;
// 0x80004005.
[[nodiscard]] int TWSTSMRecreateCorner(TWSTSMCornerRecreateRequest *request);
// Deletes the toolkit feature of a closed corner (type 54 or 124) and removes the corner from the
// body, the remaining faces added to out as thickness faces of their plates. 0; 0x80070057;
// 0x80004005 (also when the toolkit refuses the deletion, the body untouched).
[[nodiscard]] int TWSTSMDeleteCloseCornerFeature(int context, int featureType, TAG_LIST *faces, int feature,
                                                 int interaction, TAG_LIST *out);

// Adds the thickness face to the plate of the first layer face beside it when the two stand
// square; *added and *plate say so. 1 when the face is in a plate already (nothing added), 0,
// 0x80070057 for a missing face or interaction or a layer face, 0x80004005.
[[nodiscard]] int TWSMAddThicknessFaceToGRLPlate(int face, int *added, int *plate, int interaction);
// The relations of the corner at the edge: a face-edge pair at the closure's distance and the
// nearer edge to the first outer face, each a distance relation with its measured value.
[[nodiscard]] int TWSMSetCornerRelationValues(int cornerEdge, int closureCode, double gap, double overlapRatio,
                                              int interaction, GRL::Array<int> *relations);
// Of the faces and edges (two each), the pair whose plane-to-line distance suits the closure
// (the smallest for 103, else the nearest to target): face and edge appended to pair, their
// distance in *distance. 0x80070057 unless two faces and two edges; 0x80004005 when none fits.
[[nodiscard]] int TWSMPickFaceEdgePairForRelation(int closureCode, double target, int referenceFace,
                                                  const std::vector<int> &faces, const std::vector<int> &edges,
                                                  std::vector<int> *pair, double *distance);
// The face and the edge (of two) nearer to its plane, the second on a tie, appended to pair.
// 0x80070057 for no face or not two edges, else 0.
[[nodiscard]] int TWSMPickNearerEdgeToFacePlane(int face, const std::vector<int> &edges, std::vector<int> *pair,
                                                double *distance);
// For each of the two stored bends, a (connector plane, bend) entry in the mapping data, the
// plane at the bend beside its new end face. 0 or the first failure.
[[nodiscard]] int TWSMAddCornerBendMappingEntries(int interaction, int mappingData, const int bends[2],
                                                  const int newFaces[2]);
// Appends (unique) the faces of the two-bend closed corner at the edge, then every face beside
// one of them. 0; the corner search's status (the list as it was) when the edge is no corner
// edge; 0x80004005 when a neighbour query fails.
[[nodiscard]] int TWSMCollectCloseCornerFaceNeighbours(int cornerEdge, TAG_LIST *faces);

// Sheet-copy bend -> the body's bend it stands for.
using TWSMCornerBendMap = std::map<int, int>;
// The persistent names of a closed corner's faces carried from a sheet copy of the corner (its
// faces before the corner was taken out) onto the corner's faces in the body, face for face by
// role: bends by the map, their flanges, the other layers of both, the base, the side, outer and
// corner faces, and per side the faces at the bend's end (in order when both sides hold as many,
// else first those on the corner edge, then those beside the flange or its twin, then the rest).
// A copy that fails is traced and passed over. 0, or the corner search's status on either side.
[[nodiscard]] int CopyMonikeAttributesUsingSheetBodyFor2BendCorner(TAG_LIST *sheetFaces, TAG_LIST *bodyFaces,
                                                                   const TWSMCornerBendMap &bends);
// The same for a three-bend corner: the faces at its bends (bends by the map), at its sheet faces,
// its corner, join and side faces by position.
[[nodiscard]] int CopyMonikeAttributesUsingSheetBodyFor3BendCorner(TAG_LIST *sheetFaces, TAG_LIST *bodyFaces,
                                                                   const TWSMCornerBendMap &bends);
// The two-bend copy, or the three-bend one when threeBend is set.
[[nodiscard]] int CopyMonikeAttributesUsingSheetBodyForCorner(int threeBend, TAG_LIST *sheetFaces, TAG_LIST *bodyFaces,
                                                              const TWSMCornerBendMap &bends);
