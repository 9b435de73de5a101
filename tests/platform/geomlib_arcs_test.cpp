/*
 * Checks the conversion of a parametric curve into a chain of lines and arcs. The curve is passed
 * as a callback, and the resulting pieces are judged by measurement rather than against stored
 * values: they must join end to end, span the requested range and stay within tolerance of the
 * true curve. A circle and a straight curve must each reduce to a single piece.
 */
#include "geomlib/geomlib_arcs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace geomlib_arcs_test {

namespace {

constexpr double kPi = 3.141592653589793;

// The radii are captured by value, so the evaluator outlives this call. Its return value reports
// whether the point could be computed.
TWGCurveEvaluator Ellipse(double a, double b) {
  return [a, b](double t, double p[3]) {
    p[0] = a * std::cos(t);
    p[1] = b * std::sin(t);
    p[2] = 0;
    return true;
  };
}

// Distance from p to the ellipse over [t0, t1], by a dense walk refined around its best sample.
double DistanceToEllipse(const double p[3], double a, double b, double t0, double t1) {
  auto d = [&](double t) { return std::hypot(p[0] - a * std::cos(t), p[1] - b * std::sin(t), p[2]); };
  const int n = 4000;
  double best = std::numeric_limits<double>::max(), bestT = t0;
  for (int i = 0; i <= n; ++i) {
    const double t = t0 + (t1 - t0) * i / n;
    if (d(t) < best) best = d(t), bestT = t;
  }
  // Brackets the best sample by one step on each side, clamped so that the search never leaves the
  // requested range.
  double lo = std::max(t0, bestT - (t1 - t0) / n), hi = std::min(t1, bestT + (t1 - t0) / n);
  // Ternary search: each pass keeps two thirds of the bracket, so 100 passes shrink it by about
  // 2.5e-18, below double precision. It relies on the distance having one minimum within the
  // bracket.
  for (int i = 0; i < 100; ++i) {
    const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    (d(m1) < d(m2) ? hi : lo) = d(m1) < d(m2) ? m2 : m1;
  }
  return std::min(best, d(0.5 * (lo + hi)));
}

TEST(GeomArcsAndLines, AnEllipseBecomesAChainWithinTheTolerance) {
  const struct {
    double t0, t1, tol;
  } cases[] = {{0, kPi, 0.01}, {0, 2 * kPi, 0.01}, {0.3, 1.1, 0.001}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.t1);
    std::vector<TWGCurve> pieces;
    ASSERT_EQ(TWGApproximateByArcsAndLines(Ellipse(20, 10), c.t0, c.t1, c.tol, &pieces), TWG_OK);
    ASSERT_GT(pieces.size(), 1u);
    // previous starts at the curve's own start point, so the joint check also proves that the
    // first piece begins there.
    double start[3], end[3], previous[3] = {20 * std::cos(c.t0), 10 * std::sin(c.t0), 0};
    int arcs = 0;
    for (const TWGCurve &piece : pieces) {
      ASSERT_TRUE(piece.kind == TWG_CURVE_LINE || piece.kind == TWG_CURVE_ARC);
      arcs += piece.kind == TWG_CURVE_ARC;
      ASSERT_EQ(TWGCurveEndPoints(piece, start, end), TWG_OK);
      EXPECT_NEAR(std::hypot(start[0] - previous[0], start[1] - previous[1]), 0, 1e-9);
      std::copy(end, end + 3, previous);
      // Arcs are evaluated by angle from 0 to their sweep, lines from 0 to 1, so both get 41
      // evenly spaced samples including the ends.
      const double span = piece.kind == TWG_CURVE_ARC ? TWGArcSweep(piece) : 1;
      for (int i = 0; i <= 40; ++i) {
        double p[3], tangent[3];
        ASSERT_EQ(TWGEvalCurve(piece, span * i / 40, p, tangent), TWG_OK);
        EXPECT_LE(DistanceToEllipse(p, 20, 10, c.t0, c.t1), c.tol);
      }
    }
    EXPECT_GT(arcs, 0);
    EXPECT_NEAR(previous[0], 20 * std::cos(c.t1), 1e-9);
    EXPECT_NEAR(previous[1], 10 * std::sin(c.t1), 1e-9);
  }
}

TEST(GeomArcsAndLines, ACircleIsOneArcAndAStraightCurveOneLine) {
  std::vector<TWGCurve> pieces;
  ASSERT_EQ(TWGApproximateByArcsAndLines(Ellipse(7, 7), 0, 2.5, 1e-6, &pieces), TWG_OK);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].kind, TWG_CURVE_ARC);
  EXPECT_NEAR(pieces[0].radius, 7, 1e-9);
  EXPECT_NEAR(TWGArcSweep(pieces[0]), 2.5, 1e-9);
  const TWGCurveEvaluator line = [](double t, double p[3]) {
    p[0] = t, p[1] = 2 * t, p[2] = 1;
    return true;
  };
  // pieces still holds the arc from above, so a count of one also shows that the output is
  // replaced, not appended to.
  ASSERT_EQ(TWGApproximateByArcsAndLines(line, -1, 3, 1e-6, &pieces), TWG_OK);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].kind, TWG_CURVE_LINE);
}

TEST(GeomArcsAndLines, BadInputIsRefused) {
  std::vector<TWGCurve> pieces;
  const TWGCurveEvaluator failing = [](double, double *) { return false; };
  EXPECT_EQ(TWGApproximateByArcsAndLines(Ellipse(2, 1), 1, 1, 0.01, &pieces), TWG_BAD_INPUT);
  EXPECT_EQ(TWGApproximateByArcsAndLines(Ellipse(2, 1), 0, 1, 0, &pieces), TWG_BAD_INPUT);
  // NaN fails every ordered comparison, so a plain test for tol <= 0 would let it through.
  EXPECT_EQ(TWGApproximateByArcsAndLines(Ellipse(2, 1), 0, 1, std::nan(""), &pieces), TWG_BAD_INPUT);
  EXPECT_EQ(TWGApproximateByArcsAndLines(failing, 0, 1, 0.01, &pieces), TWG_BAD_INPUT);
  EXPECT_EQ(TWGApproximateByArcsAndLines(Ellipse(2, 1), 0, 1, 0.01, nullptr), TWG_BAD_INPUT);
}

}  // namespace

}  // namespace geomlib_arcs_test
