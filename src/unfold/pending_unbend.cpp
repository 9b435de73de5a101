#include "unfold/pending_unbend.h"

#include "base/common.h"

int TWSMFallbackImprintDone = 0;

int TWSMHandleFacesOnBend(int, int, int, int *, TAG_LIST *) { return TW_E_FAIL; }
PartOutcome TWSMUnbendOneBend(PartOutcome *, int, double, int, unsigned, TAG_LIST *, int *, TWSMSplitEdgeMap *) {
  return KrMSetOutcome(TW_E_FAIL);
}
PartOutcome TWSMUnbendAllBends(PartOutcome *, TAG_LIST *, double, int, int, unsigned, TAG_LIST *, TAG_LIST *, int *,
                               TWSMSplitEdgeMap *) {
  return KrMSetOutcome(TW_E_FAIL);
}
int TWSMKnitUnfoldedPieces(int, TAG_LIST *, TAG_LIST *) { return TW_E_FAIL; }
int TWSMUniteUnfoldedPieces(int *, TAG_LIST *, TAG_LIST *) { return TW_E_FAIL; }
int TWSMUniteUnfoldedPiecesByFaces(int *, TAG_LIST *, TAG_LIST *, int) { return TW_E_FAIL; }
int TWSMAlignPiecesToBody(int, TAG_LIST *) { return TW_E_FAIL; }
int TWSMNameImprintedBendFaces(int, TWSMIDArray *, int, int) { return 0; }
PartOutcome TWSMUnfoldBendRegionFromFace1(int, int, double, TAG_LIST *, int, int, int, int, int, unsigned, int, int,
                                          int) {
  return KrMSetOutcome(TW_E_FAIL);
}
PartOutcome TWSMUnfoldBendRegionWithoutFace1(int, double, TAG_LIST *, int, int, int, int, int, unsigned, int) {
  return KrMSetOutcome(TW_E_FAIL);
}
PartOutcome TWSMMakeFlatSheetFromBoundary(int, double, double, const TWTmat *, const TWTmat *, int, unsigned, int,
                                          int *, TWTagPairArray *) {
  return KrMSetOutcome(TW_E_FAIL);
}
int TWSMImprintOnOriginalBendFace(int, TAG_LIST, TWTagPairArray *) { return 0; }
int TWSMNameUnfoldedSolidFaces(int, int, int, int, int, int, TWTagPairArray *) { return TW_E_FAIL; }
PartOutcome TWSMMakeSheetFromLoopClosingGaps(PartOutcome *, int, int *, TWTagPairArray *) {
  return KrMSetOutcome(TW_E_FAIL);
}
int TWSMMakeOffsetSheetsOfFaceOnBend(int, int, double, double, int, unsigned, TAG_LIST *, TWTagPairArray *) {
  return TW_E_FAIL;
}
PartOutcome TWSMRefoldBendFaceSet(TAG_LIST *, TAG_LIST *, double, double, double, double, int, int, unsigned, int, int,
                                  int, TAG_LIST *, int, int) {
  return KrMSetOutcome(TW_E_FAIL);
}
