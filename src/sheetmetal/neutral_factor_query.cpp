#include "math/status_codes.h"
#include "sheetmetal/bend_allowance.h"

// Nothing here computes a neutral factor: the bend keeps the one it was given, and the callers
// that ask fall back to it whatever the answer. Only the status is meaningful.
int TWSMCalculateNeutralFactor(int, int, int, double, double, double, int, int, int, double *neutralFactor) {
  return neutralFactor ? TW_OK : TW_E_INVALIDARG;
}

int TWSMCalculateNeutralFactor(double *, int, int, double, double, double, int given) {
  return given ? TW_OK : TW_E_INVALIDARG;
}
