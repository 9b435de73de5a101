#include "bendedit/pending.h"

#include "base/common.h"

int TWSTSMBendCPFConstruction(TWSTSMBendCPFData *, int, void *) { return TW_E_FAIL; }
int TWSTSMRemoveBend(TWSTSMRemoveBendData *) { return TW_E_FAIL; }
int TWSTSMRecreateBend(TWSTSMRecreateBendData *) { return TW_E_FAIL; }
int TWSTSMRemoveBendsOfFaces(int *) { return TW_E_FAIL; }
