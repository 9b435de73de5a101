// Unfold and refold functions that other folders call before this folder is built. Each one
// answers failure and does nothing else.
#pragma once

#include "math/tw_math.h"
#include "moniker/part_outcome.h"
#include "taglist/tag_list.h"

// Argument record of the rebend driver, in the driver's order.
struct TWSMRebendArgs {
  PartOutcome *outcome;
  TAG_LIST *bends;
  int stationaryEntity;
  double thickness;
  int namingFeatureId;
  int featureType;
  unsigned computeVersion;
  int namingOwner;
  int plugContext;
  int *body;
  int faceMapFlag;
  int faceMap;
};

void TWSMRebend(TWSMRebendArgs args);
int TWSMResetRefoldMatrix(int body, TAG_LIST *bends, TWTmat transform);
PartOutcome TWSMDirectAngleEdit(PartOutcome *outcome, int *body, int value, TAG_LIST *bends, double angle,
                                double value2, int a, int b, int *scratch, int c, int d, int featureType);
PartOutcome TWSMChangeBendAngle(PartOutcome *outcome, int *body, int value, TAG_LIST *bends, double angle,
                                double value2, int a, int b, int *scratch, int c, int d, int featureType);
PartOutcome TWSMResizeBendRadiusFixedUnfoldedLength(PartOutcome *outcome, int body, int a, int b, int c,
                                                    int featureType, int value, TAG_LIST *bends, double length,
                                                    int value2, int *out);
