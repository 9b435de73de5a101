#include "sheetmetal/pending.h"

#include "base/common.h"

int TWSMGlobalRecognizeCommonBendRegions(int) { return 0; }
int TWSMRemoveClosedCornerAtBends(int, int *, int *) { return TW_E_FAIL; }
int TWSMCreatePatchBlock(int, int, int, unsigned, int, int, int, int, int, double) { return TW_E_FAIL; }
