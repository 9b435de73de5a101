#include "bendedit/pending.h"

#include "base/common.h"

PartOutcome api_place_jog(int *, const double *, int, TWSMSyncData *) { return KrMSetOutcome(TW_E_FAIL); }
int TWSTSMBendCPFConstruction(TWSTSMBendCPFData *, int, void *) { return TW_E_FAIL; }
int TWSTSMRemoveBend(TWSTSMRemoveBendData *) { return TW_E_FAIL; }
int TWSTSMRecreateBend(TWSTSMRecreateBendData *) { return TW_E_FAIL; }
bool TWSMCollectEdgeChainBetweenEdges(int, int, TAG_LIST *) { return false; }
int TWSMCollectSheetRegionFaces(int, TAG_LIST *) { return TW_E_FAIL; }
int TWSMCleanUpEdgesAtRemovedBend(int *) { return TW_E_FAIL; }
