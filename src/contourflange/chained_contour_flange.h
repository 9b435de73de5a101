// The chained contour flange: one open profile run along a chain of connected edges of a
// sheet-metal part. The flange is built first on the connect edge (where the profile touches the
// part) and then on every further edge of the chain with a copy of the profile carried there;
// neighbouring flanges meet in mitred joints, straight continuations meet square, and the two
// free ends of the chain get the caller's end treatment. Inside corners of the chain get reliefs
// before the first flange; the corners between the new flanges are closed afterwards unless the
// data-model code is 175.
#pragma once

#include "moniker/part_outcome.h"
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
