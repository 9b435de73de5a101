#include "contourflange/pending.h"

#include "base/common.h"

int TWSMBaseContourFlange(int, double, const double *, TWSMSyncData *) { return TW_E_FAIL; }
int TWSMSecondaryContourFlange(int *, int, int, const double *, TWSMSyncData *) { return TW_E_FAIL; }
int TWSMChainedContourFlange(int *, const int *, int, const double *, TWSMSyncData *) { return TW_E_FAIL; }
int KrMCreateHemAPI(int *, const int *, int, TWSMSyncData *) { return TW_E_FAIL; }
int TWSMGetValidContourFlangeConnectEdge(int, int, const double *, int, int *) { return TW_E_FAIL; }
int TWSMAttributeProfileStartEndVertices(int) { return TW_E_FAIL; }
int TWSMCopyCFAttribute(int, int) { return TW_E_FAIL; }
