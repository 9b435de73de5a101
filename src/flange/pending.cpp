#include "flange/pending.h"

#include "base/common.h"

PartOutcome TWSMCreateFlange(int *, const void *, int, TWSMSyncData *) { return KrMSetOutcome(TW_E_FAIL); }
int api_create_tab_sync(int, int, const double *, double, int *, int, TWSMSyncData *) { return TW_E_FAIL; }
bool TWIsVertexAtWireEndWithSegId(int, int *) { return false; }

