#include "flange/pending.h"

#include "base/common.h"

int api_create_tab_sync(int, int, const double *, double, int *, int, TWSMSyncData *) { return TW_E_FAIL; }
