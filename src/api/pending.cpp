/*
 * Holds a stub whose three arguments go unnamed because nothing reads them.
 */
#include "api/pending.h"

#include "base/common.h"

int TWSMMarkBeadWireEnds(int, int, int) { return TW_E_FAIL; }
