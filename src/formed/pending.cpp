#include "formed/pending.h"

#include "base/common.h"

int TWGetGussetStartEdgeCandidates(TAG_LIST *, TAG_LIST *) { return TW_E_FAIL; }
int TWCreateGusset(int, const void *, int) { return TW_E_FAIL; }
int TWCreateSectionWireForBendAxisAndPoint(int, int, double *, double *) { return TW_E_FAIL; }
int KrMBuildRipCornerBlock(int, int, int, double) { return TW_E_FAIL; }
int KrMCloseConvertedCorners(int, int, int, double) { return TW_E_FAIL; }
