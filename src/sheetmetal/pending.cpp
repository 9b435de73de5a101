#include "sheetmetal/pending.h"

#include "base/common.h"

int TWSMCreatePatchBlock(int, int, int, unsigned, int, int, int, int, int, double) { return TW_E_FAIL; }
