// Missing out-arguments and lists are refused with a status, never followed.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"
#include "unfold/bend_cut.h"
#include "unfold/loop_sheet.h"
#include "unfold/mold_edge_parameters.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/pair_arrays.h"
#include "unfold/piece_alignment.h"
#include "unfold/piece_union.h"

namespace missing_arguments_test {

namespace {

// Refusal shows in different ways: as TW_E_INVALIDARG or TW_E_FAIL returned directly, as a status
// inside an outcome object, or as a plain 0. The last is easy to misread, since
// TWSMMakeSheetFromFaceWithEdgeMap answers 1 on success while other calls in these tests use 0 for
// it.
TEST(MissingArguments, AreRefused) {
  const smfix::LBracket l = smfix::MakeLBracket();
  // Measured ahead of the calls and compared at the end, because a refused call must leave the
  // bracket's solid as it was.
  const double before = kfix::Volume(l.body);
  int face = 0;
  TAG_LIST list;
  EXPECT_EQ(TWSMFindCorrespondingFaceOnOtherLayer(l.outerFlat1, nullptr), TW_E_INVALIDARG);
  EXPECT_EQ(TWSMFindCorrespondingFaceOnOtherLayerByDistance(l.outerFlat1, nullptr), TW_E_INVALIDARG);
  EXPECT_EQ(TWSMFindNeighbourRefFaceForBend(l.outerFlat1, l.outerBend, nullptr), TW_E_INVALIDARG);
  EXPECT_EQ(TWSMGetSideFacesOfFace(nullptr, l.outerFlat1), TW_E_INVALIDARG);
  EXPECT_EQ(TWSMCollectConnectedSheetRegion(l.outerFlat1, list, nullptr), TW_E_INVALIDARG);
  EXPECT_EQ(TWSMMergeFacesAcrossSingleCommonEdge(nullptr), TW_E_FAIL);
  EXPECT_EQ(TWSMPickReferenceEdgeAndFace(list, list, nullptr, &face), 0);
  // The loop is 1 and not 0: a null loop is refused with the same status and would hide whether
  // the missing out-arguments were noticed.
  EXPECT_EQ(TWSMMakeSheetBodyFromLoop(nullptr, 1, nullptr, nullptr).GetStatus(), TW_E_INVALIDARG);
  EXPECT_EQ(TWSMShiftLoopCurvesByPeriod(2, nullptr, nullptr, nullptr, 0, 1.0), TW_E_FAIL);
  // Here the output tag is supplied and the pair list alone is missing.
  EXPECT_EQ(TWSMMakeSheetFromFaceWithEdgeMap(l.outerFlat1, &face, nullptr), 0);
  EXPECT_EQ(TWSMUniteUnfoldedPieces(nullptr, &list, &list), TW_E_FAIL);
  EXPECT_EQ(TWSMUniteUnfoldedPiecesByFaces(&face, nullptr, &list, 0), TW_E_FAIL);
  EXPECT_EQ(TWSMKnitUnfoldedPieces(l.body, nullptr, &list), TW_E_FAIL);
  EXPECT_EQ(TWSMAlignPiecesToBody(l.body, nullptr), TW_E_FAIL);
  EXPECT_EQ(TWSMUnbendOneBend(nullptr, l.outerBend, 1.0, 30, 1, nullptr, nullptr, nullptr).GetStatus(),
            TW_E_INVALIDARG);
  EXPECT_EQ(TWSMUnbendAllBends(nullptr, nullptr, 1.0, 0, 30, 4, &list, &list, nullptr, nullptr).GetStatus(),
            TW_E_INVALIDARG);
  EXPECT_NEAR(kfix::Volume(l.body), before, 1e-9);
}

}  // namespace

}  // namespace missing_arguments_test
