#include "flange/pending.h"

#include "base/common.h"

PartOutcome TWSMCreateFlange(int *, const void *, int, TWSMSyncData *) { return KrMSetOutcome(TW_E_FAIL); }
int api_create_tab_sync(int, int, const double *, double, int *, int, TWSMSyncData *) { return TW_E_FAIL; }
bool TWIsVertexAtWireEndWithSegId(int, int *) { return false; }

// The relief and end-cap tools are not built yet: their entry points fail cleanly.
#include "flange/bend_relief.h"
#include "flange/bend_relief_wire.h"
#include "flange/end_caps.h"

int TWSMCreateBendRelief(int, int, int, double *, double *, double, int *, int *, int, double, double, int, int,
                         unsigned, int, TAG_LIST *, double, int, int, int, int, int, int, int) {
  return TW_E_FAIL;
}
int TWSMCreateBendReliefWire(int, int, int, int, int, double *, double *, double, int *, int *, int, double, double,
                             int, int, int, TAG_LIST *, int, TAG_LIST *, double, int, int, int, int, unsigned, int, int,
                             int, int, int) {
  return TW_E_FAIL;
}
int TWSMFindBendReliefEdge(int, int, TWPoint3, TWPoint3, int *) { return TW_E_FAIL; }
int TWSMGetBendReliefStatus(int, int, TWPoint3, TWPoint3, double *, double *, int *, int *, int) { return TW_E_FAIL; }
int TWSMGetReliefCornerKind(int, int, int *) { return 0; }
int TWSMExtendAndImprintBendRelief(int, int, int, int, int, int, int, int, int, int, int, int, TWPoint3, TWPoint3,
                                   TWVector3, TWVector3, double, int, int, int, int, int *extension) {
  if (extension) *extension = 0;
  return TW_E_FAIL;
}
int KrMBindReliefExtensionFaces(int, const TAG_LIST *, const TAG_LIST *, int, int, int, int, int, int, int, int, int) {
  return TW_E_FAIL;
}
int TWSMNameBendReliefFaces(TWSMReliefNamingArgs) { return TW_E_FAIL; }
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
