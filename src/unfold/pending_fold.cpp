#include "unfold/pending_fold.h"

#include "base/common.h"

namespace {

PartOutcome Refuse(PartOutcome *outcome) {
  if (outcome) KrMSetOutcome(outcome, TW_E_FAIL);
  return KrMSetOutcome(TW_E_FAIL);
}

}  // namespace

PartOutcome TWSMComputeConicalBendUnfoldTransform(PartOutcome *outcome, TAG_LIST *, TAG_LIST *, TAG_LIST *,
                                                  const TWTmat *, double, double, double *, TWTmat *) {
  return Refuse(outcome);
}
int TWSMGetBendDRSFrameSequence(int, int, void *) { return 0; }
int TWSMCreateBendDRSData(int, double, double, const TWTmat *, int) { return 0; }
int TWSMTransformBendDRSData(int, TWTmat) { return 0; }
int TWSMSetBendConeData(int, int, int, double, double, const TWTmat *) { return 0; }
int TWSMUnfoldConeBendPoint(const double *, const double *, const double *, double, double, double, double *) {
  return 0;
}
int TWSMDevelopPointByFrameSequence(const double *, const TWFrameSequence *, double *) { return 0; }
PartOutcome TWSMUnfoldConicalBendBoundary(PartOutcome *outcome, int, int, TWTmat *, double, double, int, int, int *,
                                          TWTagPairArray *) {
  return Refuse(outcome);
}
PartOutcome TWSMUnfoldDRSBendBoundary(PartOutcome *outcome, int, TWTmat *, double, double, const double *, int,
                                      unsigned, int, int, int *, TWTagPairArray *) {
  return Refuse(outcome);
}
int TWSMMapFlatPointOntoCone(const double *, const double *, const double *, double, double, double, double *) {
  return 0;
}
int TWSMMapFlatPointOntoDevelopedSurface(const double *, const TWFrameSequence *, const TWFrameSequence *, int,
                                         double *) {
  return 0;
}
