// The turn of a curve's unit tangent per unit parameter, by hand and on a kernel circle.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "featurecore/curve_surface_geometry.h"

namespace {

struct Row {
  const char *name;
  double derivatives[6];
  double expected[3];
};

TEST(CurveTangentDerivative, TheSecondDerivativeSquareToTheTangent) {
  const Row rows[] = {
      // A circle of radius 3 at angle 0, unit angle: D1 (0, 3, 0), D2 (-3, 0, 0); the tangent
      // turns towards the centre at 1 per radian.
      {"circle", {0, 3, 0, -3, 0, 0}, {-1, 0, 0}},
      // A line sped up along itself: no turn at all.
      {"accelerating line", {2, 0, 0, 5, 0, 0}, {0, 0, 0}},
      // D1 (1, 0, 0), D2 (2, 3, 0): the 2 along the tangent goes, the 3 across stays.
      {"mixed", {1, 0, 0, 2, 3, 0}, {0, 3, 0}},
      // Speed 2: D2 / 2 less (D1 . D2 / 8) D1 = (0, 1, 2) - (4 / 8)(2, 0, 0).
      {"fast", {2, 0, 0, 2, 2, 4}, {0, 1, 2}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    double out[3] = {9, 9, 9};
    ASSERT_EQ(TWCurveTangentDerivative(row.derivatives, out), TW_OK);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], row.expected[i], 1e-12);
  }
}

TEST(CurveTangentDerivative, OnAKernelCircleItPointsToTheCentreAtOneOverTheRadiusPerLength) {
  const double R = 2.5;
  QZ_CIRCLE_sf_t sf{};
  sf.basis_set = QZ_AXIS2_sf_t{{{1, 2, 3}}, {{0, 0, 1}}, {{1, 0, 0}}};
  sf.radius = R;
  QZ_tag_t circle = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  const double at[3] = {1 + R * std::cos(0.7), 2 + R * std::sin(0.7), 3};
  double point[3], direction[3], derivatives[6], out[3];
  ASSERT_EQ(TWEvalCurveAtPoint(at, circle, point, direction, derivatives), 0);
  ASSERT_EQ(TWCurveTangentDerivative(derivatives, out), TW_OK);
  // Per unit of parameter the tangent turns by speed / R towards the centre.
  const double speed = std::hypot(derivatives[0], derivatives[1], derivatives[2]);
  const double towards[3] = {-std::cos(0.7), -std::sin(0.7), 0};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], towards[i] * speed / R, 1e-9);
  QZ_ENTITY_delete(1, &circle);
}

TEST(CurveTangentDerivative, NoTangentNoAnswer) {
  const double still[6] = {0, 0, 0, 1, 0, 0};
  double out[3] = {7, 7, 7};
  EXPECT_EQ(TWCurveTangentDerivative(still, out), TW_E_INVALIDARG);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(TWCurveTangentDerivative(nullptr, out), TW_E_INVALIDARG);
}

}  // namespace
