#include "formed/pending.h"

#include "base/common.h"
#include "formed/sheet_conversion.h"

int TWGetGussetStartEdgeCandidates(TAG_LIST *, TAG_LIST *) { return TW_E_FAIL; }
int TWCreateGusset(int, const void *, int) { return TW_E_FAIL; }
int TWCreateSectionWireForBendAxisAndPoint(int, int, double *, double *) { return TW_E_FAIL; }
int KrMBuildRipCornerBlock(int, int, int, double) { return TW_E_FAIL; }
int KrMBuildConvertedBends(const KrMConvertParams *) { return TW_E_FAIL; }
