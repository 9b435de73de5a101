/*
 * Both entry points answer TW_E_FAIL at once, whatever the argument holds.
 */
#include "bendedit/pending.h"

#include "base/common.h"

int TWSTSMRecreateBend(TWSTSMRecreateBendData *) { return TW_E_FAIL; }
int TWSTSMRemoveBendsOfFaces(int *) { return TW_E_FAIL; }
