/*
 * Checks shared constants and the state of module-wide objects before use. The accessors return
 * the same objects on each call, so a test that fills one must empty it again or the start-empty
 * checks depend on test order.
 */
#include <gtest/gtest.h>

#include "base/module_values.h"

namespace module_values_test {

TEST(ModuleValues, FromToToolIsJustShortOfAThousandAndCentred) {
  EXPECT_DOUBLE_EQ(tw::kFromToToolLength, 999.999999);
  // The length differs from 1000 by only 1e-6, so this compares exactly.
  EXPECT_NE(tw::kFromToToolLength, 1000.0);
  EXPECT_DOUBLE_EQ(tw::kFromToToolHalfLength, 499.9999995);
  EXPECT_DOUBLE_EQ(tw::kSquaredLinearTolerance, 1e-16);
  EXPECT_DOUBLE_EQ(tw::kExtendSurfaceTolerance, 1e-6);
}

TEST(ModuleValues, LoadTimeContainersStartEmpty) {
  EXPECT_EQ(TWWideString_length(&TWCurrentApiName), 0);
  EXPECT_EQ(TWWideString_length(&TWCurrentFeatureName), 0);
  const auto &pairs = TWUnfoldPairArray();
  EXPECT_EQ(pairs.data, nullptr);
  EXPECT_EQ(pairs.size, 0);
  EXPECT_EQ(pairs.capacity, 0);
  EXPECT_EQ(pairs.growBy, 0);
  EXPECT_EQ(TWContourFlangeList().count(), 0);
  // This holds even after the reset test below has run, since that test clears first and leaves
  // only second at 9.
  EXPECT_EQ(TWBendEditScratchRecord().first, 0);
}

TEST(ModuleValues, GussetDefaultsAreUnsetPoints) {
  for (const TWPoint3 *p : {&TWGussetDefaultOrigin(), &TWGussetDefaultAxisPoint()}) {
    EXPECT_EQ(p->x, 1e30);
    EXPECT_EQ(p->y, 1e30);
    EXPECT_EQ(p->z, 1e30);
  }
}

TEST(ModuleValues, BendEditScratchResetClearsFirstAndBothLists) {
  TWBendEditScratch &s = TWBendEditScratchRecord();
  s.first = 7;
  s.second = 9;
  s.listA.add(1000001);
  s.listB.add(1000002);
  s.Reset();
  EXPECT_EQ(s.first, 0);
  EXPECT_EQ(s.second, 9);  // only the first integer is reset
  EXPECT_EQ(s.listA.count(), 0);
  EXPECT_EQ(s.listB.count(), 0);
}

}  // namespace module_values_test
