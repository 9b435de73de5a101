// Unfold and refold functions that other folders call before this folder is built. Each one
// answers failure and does nothing else.
#pragma once

#include "math/tw_math.h"
#include "moniker/part_outcome.h"
#include "taglist/tag_list.h"
#include "unfold/bend_angle_edit.h"

[[nodiscard]] PartOutcome TWSMChangeBendAngle(PartOutcome *outcome, const TWSMBendAngleEditArgs &args);
[[nodiscard]] PartOutcome TWSMResizeBendRadiusFixedUnfoldedLength(PartOutcome *outcome, int body, int a, int b, int c,
                                                    int featureType, int value, TAG_LIST *bends, double length,
                                                    int value2, int *out);
