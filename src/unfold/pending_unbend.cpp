#include "unfold/pending_unbend.h"

#include "base/common.h"

// Naming of imprinted bend faces comes with the naming work; its callers do not look at the answer.
int TWSMNameImprintedBendFaces(int, TWSMIDArray *, int, int) { return TW_E_FAIL; }
PartOutcome TWSMRefoldDevelopedBendFace(int, const TWTmat *, const TWFrameSequence *, const TWFrameSequence *, int,
                                        double, double, const double *, const double *, int, int, unsigned, int, int,
                                        int *) {
  return KrMSetOutcome(TW_E_FAIL);
}
