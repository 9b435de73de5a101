#include "contourflange/pending.h"

#include "base/common.h"

int TWSMBuildCurvedEdgeBend(int, int, int, double *, double *, double, double, double, double, int, unsigned, int) {
  return TW_E_FAIL;
}
int TWSMJoinTangentFlangeOnCurvedEdge(int, int, int, int) { return TW_E_FAIL; }
int TWSMTrimFlangeEndToRelief(int *, int, int *, int, int, double, int, int, unsigned) { return TW_E_FAIL; }
