#include "flange/pending.h"

#include "base/common.h"
#include "flange/flange_builder.h"

PartOutcome TWSMCreateFlange(int *, TWSMFlangeRequest, TWSMSyncData *) { return KrMSetOutcome(TW_E_FAIL); }
int api_create_tab_sync(int, int, const double *, double, int *, int, TWSMSyncData *) { return TW_E_FAIL; }
