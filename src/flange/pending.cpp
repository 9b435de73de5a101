#include "flange/pending.h"

#include "base/common.h"
#include "flange/flange_builder.h"

PartOutcome TWSMCreateFlange(int *, TWSMFlangeRequest, TWSMSyncData *) { return KrMSetOutcome(TW_E_FAIL); }
int api_create_tab_sync(int, int, const double *, double, int *, int, TWSMSyncData *) { return TW_E_FAIL; }

bool TWSMMeasureProfileGap(int, int, int, double *) { return false; }
int TWSMGetProfilePlaneNormal(double *, const double *, int *) { return 0; }
int TWSMCreateFlangePlateBody(int, const double *, const double *, int, double, double, TWTmat, double, int *, int, int,
                              int) {
  return TW_E_FAIL;
}
int TWSMOffsetFlangeBase(int *, int, int, int, TWPoint3, TWPoint3, double, int, double, int *, int *, int *, int, int,
                         unsigned, int, int, int) {
  return TW_E_FAIL;
}
int TWSMCreateBendReliefWire(int, int, int, int, int, TWPoint3 *, TWPoint3 *, double, int *, int *, int, double,
                             double, int, int, int, TAG_LIST *, int, TAG_LIST *, double, int, int, int, int, unsigned,
                             unsigned, int, int, int, int) {
  return TW_E_FAIL;
}
int TWSMCreateBendRelief(int, int, int, TWPoint3 *, TWPoint3 *, double, int *, int *, int, double, double, int, int,
                         unsigned, int, TAG_LIST *, double, int, int, int, int, int, int, int) {
  return TW_E_FAIL;
}
int TWSMCreateEndCapsOnPlanarFace(int, int, int, TWPoint3, TWPoint3, double, int, int, TAG_LIST *, int, int) {
  return TW_E_FAIL;
}
