/*
 * Checks that a face's distance to its twin on the other layer is 1.0 from either flat layer and
 * the outer bend, and that a face without a twin leaves the output untouched.
 */
#include "unfold/twin_distance.h"

#include <gtest/gtest.h>

#include "sheetmetal_fixtures.h"

namespace twin_distance_test {

namespace {

TEST(TwinDistance, AcrossTheSheetOfFlatsAndBends) {
  const smfix::LBracket l = smfix::MakeLBracket();
  for (QZ_tag_t face : {l.outerFlat1, l.innerFlat2, l.outerBend}) {
    SCOPED_TRACE(face);
    double distance = -1;
    ASSERT_EQ(TWSMGetDistanceToOtherLayerFace(face, &distance), 1);
    EXPECT_NEAR(distance, 1.0, 1e-9);
  }
  double untouched = -1;
  EXPECT_EQ(TWSMGetDistanceToOtherLayerFace(l.end1, &untouched), 0);  // no attribute, no twin
  EXPECT_EQ(untouched, -1);
}

}  // namespace

}  // namespace twin_distance_test
