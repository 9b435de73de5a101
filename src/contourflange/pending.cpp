#include "contourflange/pending.h"

#include "base/common.h"

int TWSMSecondaryContourFlange(int *, int, int, const double *, TWSMSyncData *) { return TW_E_FAIL; }
int TWSMChainedContourFlange(int *, const int *, int, const double *, TWSMSyncData *) { return TW_E_FAIL; }
int KrMCreateHemAPI(int *, const int *, int, TWSMSyncData *) { return TW_E_FAIL; }
int TWSMCopyCFAttribute(int, int) { return TW_E_FAIL; }
int TWSMBuildMitreToolBodies(int) { return TW_E_FAIL; }
int TWSMBaseContourFlangeGRLDataModel(int, const double *, TWSMSyncData *, int *) { return TW_E_FAIL; }
