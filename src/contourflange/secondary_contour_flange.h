// The secondary contour flange: a flange from an open profile added to one edge of an existing
// sheet-metal part, plain or as a history-free operation.
#pragma once

#include "base/part_outcome.h"

struct TWSMSyncData;

// The host's values, in its order (the builder's first 22 and the driver's own).
struct TWSMSecondaryContourFlangeParams {
  int *body;
  int profile;
  int connectEdge;
  double thickness;
  double bendRadius;
  int extentParameter;
  int extentSide;
  const double *direction;  // a unit vector
  double extentLength;
  int extentType;
  int bodyOption;
  double neutralFactor;
  int reliefType;
  double reliefWidth;
  double reliefDepth;
  int flangeType;
  int endExtensionCode;
  int startEndCode;
  int endEndCode;
  double startEndValue;
  double endEndValue;
  int endFlag;
  int recomputeContext;
  int secondRecomputeContext;
  unsigned computeVersion;
  int reliefOption;
  int *messageId;  // not written
};

// The data-model code of a secondary flange.
inline constexpr int kTWSMSecondaryFlangeDataModel = 175;

// Builds the flange with the per-edge builder; the held-back flange list is emptied first and
// last (a roll-back by the caller would leave stale tags in it).
PartOutcome TWSMSecondaryContourFlange(PartOutcome *outcome, const TWSMSecondaryContourFlangeParams &params);
// The history-free entry: the builder runs with the history-free flag set, the bend thickness
// faces are split for flange types 55 and 142, and with sync data the relations data model is
// written. 0 or a positive value on success, negative on failure.
[[nodiscard]] int TWSMSyncSecondaryContourFlange(const TWSMSecondaryContourFlangeParams &params,
                                                 TWSMSyncData *syncData);
