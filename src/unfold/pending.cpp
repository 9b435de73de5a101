#include "unfold/pending.h"

#include "base/common.h"

PartOutcome TWSMChangeBendAngle(PartOutcome *, const TWSMBendAngleEditArgs &) { return KrMSetOutcome(TW_E_FAIL); }
