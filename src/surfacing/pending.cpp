/*
 * Both functions return 0 at once and leave their outputs untouched.
 */
#include "surfacing/pending.h"

#include "base/common.h"

int KrMBuildRibOrWebTool(const KrMRibRequest &, int *, int *, int *, int *) { return 0; }
int KrMCompleteRibBySheets(int, int, int, int, unsigned, int) { return 0; }
