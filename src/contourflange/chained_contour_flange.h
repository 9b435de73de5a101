// The chained contour flange: one open profile run along a chain of connected edges of a
// sheet-metal part. The flange is built first on the connect edge (where the profile touches the
// part) and then on every further edge of the chain with a copy of the profile carried there;
// neighbouring flanges meet in mitred joints, straight continuations meet square, and the two
// free ends of the chain get the caller's end treatment. Inside corners of the chain get reliefs
// before the first flange; the corners between the new flanges are closed afterwards unless the
// data-model code is 175.
#pragma once

#include "math/tw_math.h"
#include "base/part_outcome.h"
#include "taglist/tag_list.h"

struct TWSMSyncData;

struct TWSMChainedContourFlangeParams {
  int *body;  // changed in place
  int profile;  // consumed
  int connectEdge;
  const TAG_LIST *chainEdges;  // the further edges of the chain
  double thickness;
  double bendRadius;
  int extentParameter;
  const double *direction;  // not read: each flange runs along its own edge
  double extentLength;      // of the first flange; later flanges take their edge's length
  int extentType;
  int bodyOption;
  double neutralFactor;
  int reliefType;
  double reliefWidth;
  double reliefDepth;
  int flangeType;        // 54, 55, 56 or 142
  int endExtensionCode;  // chain ends treated: 6 both, 29 the start, 30 the end, 44 neither
  int startEndCode;
  int endEndCode;
  double startEndValue;
  double endEndValue;
  int endFlag;
  int dataModelCode;  // 175: no corner closing
  double cornerSize;
  double jointRadius;  // the radius existing bends at the joints are compared with
  int recomputeContext;
  int secondRecomputeContext;
  unsigned computeVersion;
  int reliefOption;
  int keepJointBends;  // bends at the joints count whatever their radius
  int featureType;     // 25 contour flange, 150 hem
  int namingContext;
};

// Builds the chain. 0; 0x807B0066 when no profile end touches the connect edge or a later edge;
// 0x80004005 when a query, the chain walk or the records fail, a flange cannot be placed, a relief
// or the corner closing fails, or an edge is left without its flange; a flange's own failure
// otherwise. Flanges built before a failure stay: the caller's mark covers them.
PartOutcome TWSMChainedContourFlange(PartOutcome *outcome, const TWSMChainedContourFlangeParams &params);

// The history-free entry: the chain in history-free mode, then the row and column attributes of
// the new layer faces and, with sync data, their relations data model. The chain's failure
// statuses (0x807B0066 gives message 952 in *messageId); 0x8007000E when memory runs out;
// 0x80004005 after a failed thickness-face split, attribute or data model.
[[nodiscard]] int TWSMSyncChainedContourFlange(const TWSMChainedContourFlangeParams &params, int *messageId,
                                               TWSMSyncData *syncData);

// Carries a profile copy from the first flange's frame (its start point, the connect edge's
// direction there, the layer-face normal) to a later edge's frame: the vertex, the edge's direction
// away from it and the target normal. 0, or 0x80004005 when a direction, the transform or the move
// fails.
[[nodiscard]] int TWSMPlaceProfileOnChainEdge(int profile, const TWPoint3 &sourcePoint,
                                              const TWVector3 &sourceDirection, const TWVector3 &sourceNormal,
                                              int edge, int vertex, const TWVector3 &targetNormal);

// Cuts the reliefs at the chain's inside corners on the connect edge's layer face before any
// flange is built, so that no corner is folded twice. The chain lists the connect edge too. Nothing
// is cut when the chain leaves that face or the profile leaves along the side face (no bend). 0,
// also when nothing is cut; 0x80004005 when a query or a relief fails.
[[nodiscard]] int TWSMCutChainCornerReliefs(int *body, int connectEdge, const TAG_LIST &chain, int profile,
                                            double thickness, double bendRadius, int reliefType, double reliefWidth,
                                            double reliefDepth, int namingContext, int featureType,
                                            unsigned computeVersion);

// Gives every edge of the list its arc-joint mask over the non-linear edges of the list. 1, or 0
// when a vertex query or the attribute fails.
[[nodiscard]] int TWSMMarkChainArcJoints(const TAG_LIST &edges);

// The faces reached from the face across shared edges without leaving the candidates, the face
// first and then depth first in the kernel's order of neighbours; appended to `out`.
void TWSMCollectConnectedFacesInList(int face, const TAG_LIST &candidates, TAG_LIST *out);

// The candidates that lie on the face's layer within its connected patch: the patch is collected
// into `work` (TWSMCollectConnectedFacesInList); each sheet-metal face of it, or its counterpart
// across the thickness when it lies on the other layer, is added to `out` when it is a candidate.
// The status of the last layer query (0 when none was made).
[[nodiscard]] int TWSMCollectConnectedLayerFaces(int face, const TAG_LIST &candidates, TAG_LIST *out,
                                                 TAG_LIST *work);
