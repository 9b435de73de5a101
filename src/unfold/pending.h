// Unfold and refold functions that other folders call before this folder is built. Each one
// answers failure and does nothing else.
#pragma once

#include "math/tw_math.h"
#include "moniker/part_outcome.h"
#include "taglist/tag_list.h"

[[nodiscard]] PartOutcome TWSMDirectAngleEdit(PartOutcome *outcome, int *body, int value, TAG_LIST *bends, double angle,
                                double value2, int a, int b, int *scratch, int c, int d, int featureType);
[[nodiscard]] PartOutcome TWSMChangeBendAngle(PartOutcome *outcome, int *body, int value, TAG_LIST *bends, double angle,
                                double value2, int a, int b, int *scratch, int c, int d, int featureType);
[[nodiscard]] PartOutcome TWSMResizeBendRadiusFixedUnfoldedLength(PartOutcome *outcome, int body, int a, int b, int c,
                                                    int featureType, int value, TAG_LIST *bends, double length,
                                                    int value2, int *out);
