#include "flatpattern/pending.h"


#include "base/common.h"

int TWSMPlaceSMBendAttrsOnBothLayers(TAG_LIST *, TAG_LIST *, double, double) { return TW_E_FAIL; }
int TWSMDeleteMultipleFABAttrib(int) { return TW_E_FAIL; }

