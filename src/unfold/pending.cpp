#include "unfold/pending.h"

#include "base/common.h"

PartOutcome TWSMChangeBendAngle(PartOutcome *, const TWSMBendAngleEditArgs &) { return KrMSetOutcome(TW_E_FAIL); }

PartOutcome TWSMResizeBendRadiusFixedUnfoldedLength(PartOutcome *, int, int, int, int, int, int, TAG_LIST *,
                                                    double, int, int *) {
  return KrMSetOutcome(TW_E_FAIL);
}
