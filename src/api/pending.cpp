#include "api/pending.h"

#include "core/common.h"

int ZB_GetFeatureAlgorithmVersion(int, int *) { return TW_E_FAIL; }
int ZB_GetFeatureAlgorithmVersionFromFeatureId(int, int *) { return TW_E_FAIL; }
int TWSMFindBendsFromCornerEdge(int, int *) { return TW_E_FAIL; }
int KrMIsEdgeValidForBreakVersion2(int, int *) { return TW_E_FAIL; }
int KrMGetEdgeSegmentId(int, int *) { return TW_E_FAIL; }
int TWSMFindUnknownFacesAndEdges(int, TAG_LIST *, TAG_LIST *) { return TW_E_FAIL; }
int TWSMCreateBendFromTab(int, int, int, const int *, double, double, double, double, int, int, int) {
  return TW_E_FAIL;
}
int TWSMMarkBeadWireEnds(int, int, int) { return TW_E_FAIL; }
int TWSMGlobalRecognizeCommonBendRegions(int) { return 0; }
int KrMRegisterPartAttributes() { return TW_E_FAIL; }
int TWSMPlaceBendAttrsOnFacePairs(TAG_LIST *, TAG_LIST *, double, double) { return TW_E_FAIL; }
int TWSMPlaceFaceAttrsOnFacePairs(TAG_LIST *, TAG_LIST *) { return TW_E_FAIL; }
int TWSMComputeRefoldMatrixOfBend(int, double, TWTmat *) { return TW_E_FAIL; }
int TWSMComputeAngleFromBend(int, double *) { return TW_E_FAIL; }
int TWSMIsValidPlanarSMFace(int, int) { return TW_E_FAIL; }
int KrMSetAddedGeometry(int, int, int, int, const double *, int) { return TW_E_FAIL; }
int KrMGetAddedGeometry(int, int **, int **, int **, double **, int **, int *) { return TW_E_FAIL; }
int TWSMRemoveClosedCornerAtBends(int, int *, int *) { return TW_E_FAIL; }
int TWSMFindCloseCornerFaces(int, int *, int *, int *, int *, TAG_LIST *, int *, int *, int *) { return TW_E_FAIL; }
int TWSMFindCornerEdgeFromFaces(TAG_LIST *, int *) { return TW_E_FAIL; }
int KrMCreateRAThroughEdge(int, double, double, double, double, int, int, int, double, double *) { return TW_E_FAIL; }
int KrMComputeConstructionEdgeGLine(int, double, double, double, double, int, int, int, double, double *) {
  return TW_E_FAIL;
}
