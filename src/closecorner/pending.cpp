#include "closecorner/pending.h"

#include "base/common.h"
#include "closecorner/corner_control_2.h"
#include "closecorner/corner_geometry.h"

int TWSTSMCloseCornerCPFConstruction(void *, void *, int) { return TW_E_FAIL; }
int TWSTSMRemoveCloseCorner(TWSTSMCornerRemoveRecord *) { return TW_E_FAIL; }
int TWSTSMRecreateCorner(TWSTSMCornerRecreateRecord *) { return TW_E_FAIL; }
int TWSMRebuildCloseCornersForBendAngleEdit(int, int, unsigned, TAG_LIST *) { return TW_E_FAIL; }
int TWSMRebuildClosedCornersAtCornerEdges(int, TAG_LIST *) { return TW_E_FAIL; }
int TWSMBuildBendPlugFlatCurves(int, TAG_LIST *, TWTagPairArray *, int, TWTmat, int *, int **, double **, int **) {
  return TW_E_FAIL;
}
int CCloseCornerControl_2::BuildCornerLayerSheets() { return TW_E_FAIL; }
int TWSMRefoldCornerFaces(const TWSMCornerSectionArgs &, TAG_LIST *) { return TW_E_FAIL; }
int TWSMSectionFacesWithCornerSheet(int, int, const TAG_LIST &, TWDirection3, TWPoint3, TAG_LIST *) { return TW_E_FAIL; }
int TWSMAddCornerPatchAtBend(int, int, TWDirection3, TWPoint3, TWPoint3, TAG_LIST *) { return TW_E_FAIL; }
int CCloseCornerControl_2::CutCornerRelief() { return TW_E_FAIL; }
int CCloseCornerControl_2::CutReliefThroughBends(int, TWPoint3, TWDirection3) { return TW_E_FAIL; }
int CCloseCornerControl_2::CutReliefThroughBase(int) { return TW_E_FAIL; }
int CCloseCornerControl_2::CutReliefThroughFlanges(int) { return TW_E_FAIL; }
int CCloseCornerControl_2::CutCornerPatches() { return TW_E_FAIL; }
