/*
 * Both refolds return the outcome made from TW_E_FAIL and never write *piece, so a caller must
 * test the outcome before using the tag.
 */
#include "unfold/pending_unbend.h"

#include "base/common.h"

PartOutcome TWSMRefoldConicalBendFace(int, const TWTmat *, const QZ_CONE_sf_s *, const double *, double, double, int,
                                      int, unsigned, int, int, int *) {
  return KrMSetOutcome(TW_E_FAIL);
}
PartOutcome TWSMRefoldDevelopedBendFace(int, const TWTmat *, const TWFrameSequence *, const TWFrameSequence *, int,
                                        double, double, const double *, const double *, int, int, unsigned, int, int,
                                        int *) {
  return KrMSetOutcome(TW_E_FAIL);
}
