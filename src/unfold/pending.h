// Unfold and refold functions that other folders call before this folder is built. Each one
// answers failure and does nothing else.
#pragma once

#include "moniker/part_outcome.h"
#include "unfold/bend_angle_edit.h"

[[nodiscard]] PartOutcome TWSMChangeBendAngle(PartOutcome *outcome, const TWSMBendAngleEditArgs &args);
