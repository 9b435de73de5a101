// The index marker of a face's tag (below every slicing index, one per tag), and the body the
// layer-face cache holds.
#include <gtest/gtest.h>

#include "bendedit/bend_zone_imprint.h"
#include "bendedit/jog_wires.h"
#include "sheetmetal_fixtures.h"

namespace index_markers_test {

namespace {

TEST(IndexMarkers, TheMarkerOfATagLiesBelowTheSlicingIndices) {
  struct Row {
    int tag, marker;
  };
  for (const Row &r : {Row{1000000, -1010000}, Row{1, -10001}, Row{0, -10000}}) {
    EXPECT_EQ(TWSMTempIndexOfTag(r.tag), r.marker);
    EXPECT_LE(TWSMTempIndexOfTag(r.tag), -kTWSMSliceIndexLimit);
  }
  EXPECT_NE(TWSMTempIndexOfTag(1000001), TWSMTempIndexOfTag(1000002));
}

TEST(LayerFaceCache, HoldsTheBodyItWasFilledForUntilCleared) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TWSMLayerFaceCacheClear();
  EXPECT_EQ(TWSMLayerFaceCache::GetBody(), 0);
  ASSERT_EQ(TWSMLayerFaceCacheRefill(l.outerFlat1), 1);
  EXPECT_EQ(TWSMLayerFaceCache::GetBody(), l.body);
  TWSMLayerFaceCacheClear();
  EXPECT_EQ(TWSMLayerFaceCache::GetBody(), 0);
}

}  // namespace

}  // namespace index_markers_test
