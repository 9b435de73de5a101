#include "unfold/pending_unbend.h"

#include "base/common.h"

// Naming of imprinted bend faces comes with the naming work; its callers do not look at the answer.
int TWSMNameImprintedBendFaces(int, TWSMIDArray *, int, int) { return TW_E_FAIL; }
