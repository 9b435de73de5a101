#include "api/pending.h"

#include "base/common.h"

int TWSMFindUnknownFacesAndEdges(int, TAG_LIST *, TAG_LIST *) { return TW_E_FAIL; }
int TWSMMarkBeadWireEnds(int, int, int) { return TW_E_FAIL; }
int AddEntriyToUnbendRebendFaceMap(int, int, int) { return TW_E_FAIL; }
