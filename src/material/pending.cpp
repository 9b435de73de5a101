#include "material/pending.h"

#include "base/common.h"

int TWRP2RP(const KrMFromToCall &) { return TW_E_FAIL; }
int KrMFromToPlaneFace(const KrMFromToCall &) { return TW_E_FAIL; }
int KrMFromToFaceFace(const KrMFromToCall &) { return TW_E_FAIL; }
int TW_FromCSGToCSG(const KrMFromToCall &) { return TW_E_FAIL; }
int KrMFromToSheetPlane(const KrMFromToCall &) { return TW_E_FAIL; }
int KrMFromToSheetFace(const KrMFromToCall &) { return TW_E_FAIL; }
int KrMFromToBase(const KrMFromToCall &) { return TW_E_FAIL; }
int DeleteInnerBoundariesOfFromToSheets(int, unsigned, int) { return TW_E_FAIL; }
