#include "formed/pending.h"

#include "base/common.h"

int KrMBuildRipCornerBlock(int, int, int, double) { return TW_E_FAIL; }
int KrMCloseConvertedCorners(int, int, int, double) { return TW_E_FAIL; }
