#include "contourflange/pending.h"

#include "base/common.h"

int TWSMBaseContourFlangeGRLDataModel(int, const double *, TWSMSyncData *, int *) { return TW_E_FAIL; }
int TWSMBuildCurvedEdgeBend(int, int, int, const double *, const double *, double, double, double, double, int,
                            unsigned, int) {
  return TW_E_FAIL;
}
int TWSMJoinTangentFlangeOnCurvedEdge(int, int, int, int) { return TW_E_FAIL; }
int TWSMContourFlangeGenerateGRLDataModel(const TAG_LIST &, const TAG_LIST &, int, double, double, int, double,
                                          TWSMSyncData *) {
  return TW_E_FAIL;
}
int TWSMTrimFlangeEndToRelief(int *, int, int *, int, int, double, int, int, unsigned) { return TW_E_FAIL; }
