// The rebend unit's plane-coordinate helpers: points differ only past the linear tolerance.
#include <gtest/gtest.h>

#include "unfold/rebend_driver.h"

namespace rebend_plane_helpers_test {

TEST(RebendPlaneHelpers, PointsDifferPastTheLinearToleranceAndVectorsScaleBothComponents) {
  struct Case {
    TWPoint2 a, b;
    bool differ;
  };
  // Offsets of 5e-9 on both axes still match, 2e-8 on either axis alone does not; the last pair
  // mirrors x, so comparing lengths or absolute values would fail.
  const Case cases[] = {
      {{1, 2}, {1, 2}, false},
      {{1, 2}, {1 + 5e-9, 2 - 5e-9}, false},
      {{1, 2}, {1 + 2e-8, 2}, true},
      {{1, 2}, {1, 2 - 2e-8}, true},
      {{-3, 0}, {3, 0}, true},
  };
  for (const Case &c : cases) EXPECT_EQ(TW2DPointsDiffer(c.a, c.b), c.differ) << c.b.x << " " << c.b.y;
  // Unequal components of opposite sign expose a swap or an unscaled one.
  const TWVector2 v = TWScale2DVector({3, -4}, -0.5);
  EXPECT_DOUBLE_EQ(v.x, -1.5);
  EXPECT_DOUBLE_EQ(v.y, 2.0);
}

}  // namespace rebend_plane_helpers_test
