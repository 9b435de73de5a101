#include "unfold/edge_curve_unfold.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kernel_fixtures.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kR = 2.0;  // the bend axis runs along y through (0, 0, -2)

// An edge of the circle about the bend axis of radius r, over angles a0..a1 measured from +z
// towards +x, at height y.
QZ_tag_t ArcEdge(double r, double a0, double a1, double y = 0) {
  QZ_CIRCLE_sf_t sf{{{{0, y, -kR}}, {{0, 1, 0}}, {{0, 0, 1}}}, r};
  QZ_tag_t circle = 0, wire = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  const QZ_INTERVAL_t bounds{{a0, a1}};
  EXPECT_EQ(QZ_CURVE_make_wire_body(1, &circle, &bounds, &wire), 0);
  return kfix::Ask(QZ_BODY_ask_edges, wire).front();
}

TEST(EdgeCurveUnfold, AngleAboutTheBendAxisRunsFromPlusZTowardsPlusX) {
  const struct {
    double x, z, angle;
  } cases[] = {{0, 0, 0}, {2, -2, kPi / 2}, {0, -4, kPi}, {-2, -2, 1.5 * kPi}, {1e-13, 0, 0}, {-1e-3, 0, 2 * kPi - 5e-4}};
  for (const auto &c : cases)
    EXPECT_NEAR(TWSMGetPointAngleAboutBendAxis(c.x, 7, c.z, kR), c.angle, 1e-6) << c.x << ", " << c.z;
}

TEST(EdgeCurveUnfold, LineBetweenPointsRunsFromTheFirst) {
  const double a[3] = {0, 1, 0}, b[3] = {2.35619449, 1, 0};
  int curve = 0;
  double interval[2];
  ASSERT_EQ(TWSMCreateLineBetweenPoints(a, b, &curve, interval), 1);
  QZ_VECTOR_t start, end;
  ASSERT_EQ(QZ_CURVE_eval(curve, interval[0], 0, &start), 0);
  ASSERT_EQ(QZ_CURVE_eval(curve, interval[1], 0, &end), 0);
  EXPECT_NEAR(start.coord[0], 0, 1e-12);
  EXPECT_NEAR(end.coord[0], 2.35619449, 1e-12);
  EXPECT_NEAR(interval[1] - interval[0], 2.35619449, 1e-12);
}

TEST(EdgeCurveUnfold, EdgeAcrossTheSeamIsTurnedOffIt) {
  TWTmat rotation;
  int applied = 0;
  double shift = 0;
  ASSERT_EQ(TWSMComputeSeamRotation(ArcEdge(kR, -0.5, 0.5), kR, &rotation, &applied, &shift), 1);
  EXPECT_EQ(applied, 1);
  EXPECT_NEAR(shift, 0.5, 1e-9);
  // The rotation carries the edge's start (angle -0.5) onto the seam.
  const TWPoint3 start = TWMathMakePoint(kR * std::sin(-0.5), 0, -kR + kR * std::cos(-0.5));
  const TWPoint3 moved = TWMathTransformPoint(rotation, start);
  EXPECT_NEAR(TWSMGetPointAngleAboutBendAxis(moved.x, moved.y, moved.z, kR), 0, 1e-9);
}

TEST(EdgeCurveUnfold, EdgeLeavingTheSeamForwardsNeedsNoTurn) {
  TWTmat rotation;
  int applied = 0;
  double shift = -1;
  ASSERT_EQ(TWSMComputeSeamRotation(ArcEdge(kR, 0, 1), kR, &rotation, &applied, &shift), 1);
  EXPECT_EQ(applied, 0);
  // Wholly on one side of the seam: nothing to turn either.
  ASSERT_EQ(TWSMComputeSeamRotation(ArcEdge(kR, 0.5, 2), kR, &rotation, &applied, &shift), 1);
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(shift, 0);
}

}  // namespace
