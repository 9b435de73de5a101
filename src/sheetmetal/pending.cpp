#include "sheetmetal/pending.h"

#include "base/common.h"

int TWSMGlobalRecognizeCommonBendRegions(int) { return 0; }
int TWSMIsValidPlanarSMFace(int, int) { return TW_E_FAIL; }
int TWSMRemoveClosedCornerAtBends(int, int *, int *) { return TW_E_FAIL; }
int KrMCreateRAThroughEdge(int, double, double, double, double, int, int, int, double, double *) { return TW_E_FAIL; }
int KrMComputeConstructionEdgeGLine(int, double, double, double, double, int, int, int, double, double *) {
  return TW_E_FAIL;
}
