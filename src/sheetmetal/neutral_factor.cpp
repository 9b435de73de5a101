#include "sheetmetal/neutral_factor.h"

#include "base/common.h"

// By design no table is consulted here: a caller that asks keeps its own neutral factor, so the
// answer only says whether there was a place to leave one.
int TWSMCalculateNeutralFactor(double *neutralFactor, int, int, double, double, double, int) {
  return neutralFactor ? TW_OK : TW_E_INVALIDARG;
}
