#include <gtest/gtest.h>

#include <cmath>

#include "sheetmetal/axis_snapping.h"

namespace axis_snapping_test {

namespace {

struct SnapCase {
  const char *name;
  TWVector3 in;
  TWDirection3 expected;  // exact when snapped; compared within 1e-12 otherwise
  bool snapped;
};

TEST(AxisSnapping, SnappedUnitVectorTable) {
  const SnapCase cases[] = {
      {"exact +X stays", {1, 0, 0}, {1, 0, 0}, true},
      {"exact -Y stays", {0, -3, 0}, {0, -1, 0}, true},
      {"exact +Z stays", {0, 0, 7}, {0, 0, 1}, true},
      {"strict snap to +X", {1 - 1e-14, 2e-8, -3e-8}, {1, 0, 0}, true},
      {"short input, loose snap", {1e-6, 1e-12, 0}, {1, 0, 0}, true},
      {"unit scale stays", {1, 1e-6, 0}, {1 / std::sqrt(1 + 1e-12), 1e-6 / std::sqrt(1 + 1e-12), 0}, false},
      {"off axis stays", {0.6, 0.8, 0}, {0.6, 0.8, 0}, false},
  };
  for (const SnapCase &c : cases) {
    SCOPED_TRACE(c.name);
    TWDirection3 out{};
    EXPECT_EQ(TWSMGetSnappedUnitVector(&out, &c.in), &out);
    if (c.snapped) {
      EXPECT_EQ(out.x, c.expected.x);
      EXPECT_EQ(out.y, c.expected.y);
      EXPECT_EQ(out.z, c.expected.z);
    } else {
      EXPECT_NEAR(out.x, c.expected.x, 1e-12);
      EXPECT_NEAR(out.y, c.expected.y, 1e-12);
      EXPECT_NEAR(out.z, c.expected.z, 1e-12);
      EXPECT_NE(out.y, 0.0);  // not flattened onto an axis
    }
  }
}

TEST(AxisSnapping, StrictAndLooseBounds) {
  double strictOff[3] = {1 - 1e-14, 6e-8, 0};  // off-axis part too large for the strict test
  TWSMSnapToAxisStrict(strictOff);
  EXPECT_EQ(strictOff[1], 6e-8);
  double loose[3] = {0.3, -(1 - 1e-12), 0.2};  // the loose test looks at the unit coordinate only
  TWSMSnapToAxisLoose(loose);
  EXPECT_EQ(loose[0], 0.0);
  EXPECT_EQ(loose[1], -1.0);
  EXPECT_EQ(loose[2], 0.0);
}

TEST(AxisSnapping, PlanePlaneIntersection) {
  double point[3] = {7, 7, 7}, dir[3] = {7, 7, 7};
  // z = 0 and x = 2 meet along +Y through (2, 0, 0).
  ASSERT_TRUE(TWSMIntersectPlanes({0, 0, 0}, {0, 0, 1}, {2, 5, 5}, {1, 0, 0}, point, dir));
  EXPECT_NEAR(point[0], 2, 1e-12);
  EXPECT_NEAR(point[1], 0, 1e-12);
  EXPECT_NEAR(point[2], 0, 1e-12);
  EXPECT_NEAR(dir[1], 1, 1e-12);

  // An oblique pair: the point lies on both planes and the direction in both.
  const TWVector3 n1{0, 1 / std::sqrt(2.0), 1 / std::sqrt(2.0)}, n2{1, 0, 0};
  ASSERT_TRUE(TWSMIntersectPlanes({0, 0, 3}, n1, {-4, 0, 0}, n2, point, dir));
  EXPECT_NEAR(n1.x * point[0] + n1.y * point[1] + n1.z * (point[2] - 3), 0, 1e-12);
  EXPECT_NEAR(point[0], -4, 1e-12);
  EXPECT_NEAR(n1.x * dir[0] + n1.y * dir[1] + n1.z * dir[2], 0, 1e-12);
  EXPECT_NEAR(dir[0], 0, 1e-12);

  // Parallel planes: refused, nothing written.
  point[0] = 9;
  EXPECT_FALSE(TWSMIntersectPlanes({0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, 0, -1}, point, dir));
  EXPECT_EQ(point[0], 9);
}

}  // namespace

}  // namespace axis_snapping_test
