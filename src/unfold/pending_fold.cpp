/*
 * Both operations answer 0, their failure value, and leave the output arguments untouched, so a
 * caller must not read those afterwards.
 */
#include "unfold/pending_fold.h"

#include "base/common.h"

namespace {

PartOutcome Refuse(PartOutcome *outcome) {
  if (outcome) KrMSetOutcome(outcome, TW_E_FAIL);
  return KrMSetOutcome(TW_E_FAIL);
}

}  // namespace

int TWSMBuildFlatStripFromFrameSequence(const TWFrameSequence *, TWFrameSequence *) { return 0; }
int TWSMMapFlatPointOntoDevelopedSurface(const double *, const TWFrameSequence *, const TWFrameSequence *, int,
                                         double *) {
  return 0;
}
