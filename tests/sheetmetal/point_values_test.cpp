// Points and vectors as three doubles: sums, distances and dot products by hand.
#include <gtest/gtest.h>

#include "sheetmetal/point_values.h"

namespace point_values_test {

namespace {

TEST(PointValues, SumsDistancesAndDotProducts) {
  struct Row {
    double a[3], b[3];
    double distance, dot;
  };
  // By hand: the first row is a 3-4-5 triangle; the second has equal points, so the dot product is
  // 1 + 4 + 9 = 14; the third differs by (3, 4, 0) and gives -2 + 0 + 4 = 2.
  const Row rows[] = {
      {{0, 0, 0}, {3, 4, 0}, 5, 0},
      {{1, 2, 3}, {1, 2, 3}, 0, 14},
      {{-1, 0, 2}, {2, 4, 2}, 5, 2},
  };
  for (const Row &r : rows) {
    EXPECT_DOUBLE_EQ(TWSMPointDistance(r.a[0], r.a[1], r.a[2], r.b[0], r.b[1], r.b[2]), r.distance);
    EXPECT_DOUBLE_EQ(TWSMDotProduct(r.a[0], r.a[1], r.a[2], r.b[0], r.b[1], r.b[2]), r.dot);
    // No expected sum contains a 9, so a coordinate left unwritten would show.
    TWPoint3 out{9, 9, 9};
    EXPECT_EQ(TWSMAddVectorToPoint(&out, TWPoint3{r.a[0], r.a[1], r.a[2]}, TWVector3{r.b[0], r.b[1], r.b[2]}), &out);
    EXPECT_DOUBLE_EQ(out.x, r.a[0] + r.b[0]);
    EXPECT_DOUBLE_EQ(out.y, r.a[1] + r.b[1]);
    EXPECT_DOUBLE_EQ(out.z, r.a[2] + r.b[2]);
  }
}

}  // namespace

}  // namespace point_values_test
