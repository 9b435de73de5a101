#include "flange/pending.h"

#include "base/common.h"
#include "flange/flange_builder.h"

int api_create_tab_sync(int, int, const double *, double, int *, int, TWSMSyncData *) { return TW_E_FAIL; }

// The end-cap tools are not built yet: their entry points fail cleanly.
#include "flange/end_caps.h"

int TWSMCreateEndCapsOnPlanarFace(int, int, int, const double *, const double *, double, int, int, TAG_LIST *, int,
                                  int) {
  return TW_E_FAIL;
}
int TWSMCreateEndCaps(int, int, const double *, const double *, const double *, const double *, const double *, double,
                      int, int, TAG_LIST *, int, int) {
  return TW_E_FAIL;
}
int TWSMGetLinearSMNeighbourEdgesOfFace(int, TAG_LIST *) { return TW_E_FAIL; }
bool TWIsFaceOfEdge(int, int) { return false; }
int TWSMSewIntoEndCap(int *, int) { return TW_E_FAIL; }
int TWSMRemoveDuplicateEndCapMarks(int) { return TW_E_FAIL; }
int TWSMAttachLoftedSurfaceToFace(int, const double *, int, const double *, int) { return 0; }
