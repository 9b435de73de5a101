/*
 * Checks the rate at which a curve's unit tangent turns, computed from its first and second
 * derivatives. One test compares fixed inputs with hand-worked results and status codes, the other
 * compares an ellipse with a numerical estimate.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "featurecore/curve_surface_geometry.h"

namespace curve_tangent_derivative_test {

namespace {

struct TangentRateCase {
  const char *what;
  TWCurveDerivatives derivatives;
  int status;
  TWVector3 expected;
};

// The expected value is the part of the second derivative square to the first, divided by the
// first's length. In row two, (1,2,0) loses its x part and 2 is divided by 3.
TEST(CurveTangentDerivative, TableOfDerivatives) {
  const TangentRateCase cases[] = {
      {"circle radius 2 at t = 0", {{0, 2, 0}, {-2, 0, 0}}, 0, {-1, 0, 0}},
      {"second derivative partly along the first", {{3, 0, 0}, {1, 2, 0}}, 0, {0, 2.0 / 3.0, 0}},
      {"second derivative wholly along the first: the direction does not turn", {{0, 0, 2}, {0, 0, 5}}, 0, {0, 0, 0}},
      {"curve standing still", {{0, 0, 0}, {1, 1, 1}}, TW_GEOM_NOT_APPLICABLE, {7, 7, 7}},
  };
  for (const TangentRateCase &c : cases) {
    // The sevens show that a stationary curve leaves the output untouched.
    TWVector3 out{7, 7, 7};
    EXPECT_EQ(TWCurveTangentDerivative(c.derivatives, &out), c.status) << c.what;
    EXPECT_NEAR(out.x, c.expected.x, 1e-12) << c.what;
    EXPECT_NEAR(out.y, c.expected.y, 1e-12) << c.what;
    EXPECT_NEAR(out.z, c.expected.z, 1e-12) << c.what;
  }
}

// On an ellipse the answer is the derivative of the unit tangent, measured by central differences.
TEST(CurveTangentDerivative, MatchesTheTurningOfTheUnitTangentOnAnEllipse) {
  const double a = 5, b = 2;
  auto unitTangent = [&](double t) { return TWUnitVector(TWVector3{-a * std::sin(t), b * std::cos(t), 0}); };
  for (double t : {0.1, 0.9, 2.3, 4.0}) {
    const TWCurveDerivatives d{{-a * std::sin(t), b * std::cos(t), 0}, {-a * std::cos(t), -b * std::sin(t), 0}};
    TWVector3 out{};
    ASSERT_EQ(TWCurveTangentDerivative(d, &out), 0);
    // Truncation error near 1e-10 and rounding near 1e-11 both stay below the 1e-8 limit.
    const double h = 1e-5;
    const TWVector3 measured = (unitTangent(t + h) - unitTangent(t - h)) / (2 * h);
    EXPECT_NEAR(TWLength(out - measured), 0.0, 1e-8) << "t = " << t;
    // A unit vector can only change at right angles to itself.
    EXPECT_NEAR(TWDot(out, d.d1), 0.0, 1e-12) << "t = " << t;
  }
}

}  // namespace

}  // namespace curve_tangent_derivative_test
