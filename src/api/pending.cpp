#include "api/pending.h"

#include "base/common.h"

int TWSMFindUnknownFacesAndEdges(int, TAG_LIST *, TAG_LIST *) { return TW_E_FAIL; }
int TWSMMarkBeadWireEnds(int, int, int) { return TW_E_FAIL; }
int TWSMPlaceBendAttrsOnFacePairs(TAG_LIST *, TAG_LIST *, double, double) { return TW_E_FAIL; }
int TWSMPlaceFaceAttrsOnFacePairs(TAG_LIST *, TAG_LIST *) { return TW_E_FAIL; }
int TWSMComputeRefoldMatrixOfBend(int, double, TWTmat *) { return TW_E_FAIL; }
int TWSMComputeAngleFromBend(int, double *) { return TW_E_FAIL; }
