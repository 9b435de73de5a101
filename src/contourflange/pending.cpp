#include "contourflange/pending.h"

#include "base/common.h"

int TWSMJoinTangentFlangeOnCurvedEdge(int, int, int, int) { return TW_E_FAIL; }
int TWSMTrimFlangeEndToRelief(int *, int, int *, int, int, double, int, int, unsigned) { return TW_E_FAIL; }
