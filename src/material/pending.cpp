#include "material/pending.h"

#include "base/common.h"

int KrMExtrudeClosedProfile(int *, int *, double, const double *) { return TW_E_FAIL; }
int KrMExtrudeOpenProfile(int *, int *, double, const double *, int) { return TW_E_FAIL; }
int KrMProtrusionFunction(int *, int, const int *, int) { return TW_E_FAIL; }
