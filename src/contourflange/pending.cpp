#include "contourflange/pending.h"

#include "base/common.h"

int TWSMBuildCurvedEdgeBend(int, int, int, double *, double *, double, double, double, double, int, unsigned, int) {
  return TW_E_FAIL;
}
