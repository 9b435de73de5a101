#include "flatpattern/pending.h"


#include "base/common.h"

int TWSMAddGeometryToUnfold(int, double, const int *, const int *, int) { return TW_E_FAIL; }
int TWSMGetAddedUnfoldedGeometry(int, double, int **, double **, int **, int **, int *) { return TW_E_FAIL; }
int TWSMDeleteAddedUnfoldedGeometry(int) { return TW_E_FAIL; }

