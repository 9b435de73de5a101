#include "formed/pending.h"

#include "base/common.h"

int TWCreateGusset(int, const void *, int) { return TW_E_FAIL; }
int KrMBuildRipCornerBlock(int, int, int, double) { return TW_E_FAIL; }
int KrMCloseConvertedCorners(int, int, int, double) { return TW_E_FAIL; }
