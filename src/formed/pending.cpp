/*
 * Answers TW_E_FAIL to each request, its arguments unread.
 */
#include "formed/pending.h"

#include "base/common.h"

int KrMCloseConvertedCorners(int, int, int, double) { return TW_E_FAIL; }
