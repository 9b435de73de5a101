/*
 * Returns TW_E_FAIL without writing *body, so callers must test the code.
 */
#include "loft/pending.h"

#include "base/common.h"

int KrMCreateLoftedFlange(int *, int, const void *, double, double, int) { return TW_E_FAIL; }
