#include "unfold/pending.h"

#include "base/common.h"

PartOutcome TWSMDirectAngleEdit(PartOutcome *, int *, int, TAG_LIST *, double, double, int, int, int *, int,
                                int, int) {
  return KrMSetOutcome(TW_E_FAIL);
}

PartOutcome TWSMChangeBendAngle(PartOutcome *, int *, int, TAG_LIST *, double, double, int, int, int *, int,
                                int, int) {
  return KrMSetOutcome(TW_E_FAIL);
}

PartOutcome TWSMResizeBendRadiusFixedUnfoldedLength(PartOutcome *, int, int, int, int, int, int, TAG_LIST *,
                                                    double, int, int *) {
  return KrMSetOutcome(TW_E_FAIL);
}
