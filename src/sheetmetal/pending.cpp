#include "sheetmetal/pending.h"

#include "base/common.h"

int TWSMGlobalRecognizeCommonBendRegions(int) { return 0; }
int TWSMIsValidPlanarSMFace(int, int) { return TW_E_FAIL; }
int TWSMRemoveClosedCornerAtBends(int, int *, int *) { return TW_E_FAIL; }
int TWSMFindCloseCornerFaces(int, int *, int *, int *, int *, TAG_LIST *, int *, int *, int *) { return TW_E_FAIL; }
int TWSMFindCornerEdgeFromFaces(TAG_LIST *, int *) { return TW_E_FAIL; }
int KrMCreateRAThroughEdge(int, double, double, double, double, int, int, int, double, double *) { return TW_E_FAIL; }
int KrMComputeConstructionEdgeGLine(int, double, double, double, double, int, int, int, double, double *) {
  return TW_E_FAIL;
}
int TWSMCollect2BendCornerMapFaces(int, int, int, int, int, int, int, int, int, TWSMGRLFaceSets *) { return TW_E_FAIL; }
int TWSMCollectParallelNonSMFaces(int, TAG_LIST *) { return TW_E_FAIL; }
