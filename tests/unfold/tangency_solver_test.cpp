#include "unfold/tangency_solver.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"

namespace tangency_solver_test {

namespace {

constexpr double kPi = 3.141592653589793;

// The unit circle about the origin in z = 0, t from 0 to 2 pi.
QZ_tag_t UnitCircle() {
  QZ_CIRCLE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 1};
  QZ_tag_t c = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &c), 0);
  return c;
}

TEST(TangencySolver, AStartThatPassesIsAnsweredAtOnce) {
  const QZ_tag_t line = kbt::Line(0, 0, 0, 1, 0, 0);
  // P on the line's own direction: every parameter passes, the start one is taken even at an end.
  const double P[3] = {5, 0, 0}, D[3] = {1, 0, 0}, interval[2] = {0, 10};
  int found = 0, atEnd = 7;
  double t = -1, at[3];
  ASSERT_EQ(TWSMFindCorrespondingTangencyPoint(P, D, 1, 10, line, interval, 1, &found, &t, at, &atEnd), 1);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(t, 10);
  EXPECT_EQ(atEnd, 0);
}

TEST(TangencySolver, ALineOffersOnlyItsEnds) {
  const QZ_tag_t line = kbt::Line(0, 0, 0, 1, 0, 0);
  // A point above the line with D along y: a ruling plane through P and the line is never
  // spanned with D except where D . T decides; only the ends can be candidates.
  const double P[3] = {3, 0, 4}, D[3] = {1, 0, 0.001}, interval[2] = {0, 10};
  int found = 0, atEnd = 0;
  double t = -1, at[3];
  ASSERT_EQ(TWSMFindCorrespondingTangencyPoint(P, D, 1, 20, line, interval, 1, &found, &t, at, &atEnd), 1);
  if (found) {
    EXPECT_TRUE(t == 0 || t == 10) << t;
    EXPECT_EQ(atEnd, 1);
  }
  // A skew D: the ends do not pass either; nothing is found and that is no failure.
  const double skew[3] = {0, 1, 0};
  ASSERT_EQ(TWSMFindCorrespondingTangencyPoint(P, skew, 1, 20, line, interval, 1, &found, &t, at, &atEnd), 1);
  EXPECT_EQ(found, 0);
}

TEST(TangencySolver, ACircleOffersTheOppositePointAndOrientationPicks) {
  const QZ_tag_t circle = UnitCircle();
  const double interval[2] = {-1, 5};
  // P above the circle's plane with D along y: the tangent planes holding D touch the circle
  // where its tangent is along y, at t = 0 and t = pi. Solved from 2.5 the solve lands on pi and
// offers 0 beside it; D . T >= 0 keeps t = 0 (tangent +y).
  const double P[3] = {0.3, 0.2, 5}, D[3] = {0, 1, 0};
  int found = 0, atEnd = 0;
  double t = -1, at[3];
  ASSERT_EQ(TWSMFindCorrespondingTangencyPoint(P, D, 1, 2.5, circle, interval, 1, &found, &t, at, &atEnd), 1);
  ASSERT_EQ(found, 1);
  EXPECT_NEAR(t, 0, 1e-6);
  // D reversed for the orientation test: the other one, t = pi.
  ASSERT_EQ(TWSMFindCorrespondingTangencyPoint(P, D, 0, 2.5, circle, interval, 1, &found, &t, at, &atEnd), 1);
  ASSERT_EQ(found, 1);
  EXPECT_NEAR(t, kPi, 1e-6);
  EXPECT_NEAR(at[0], -1, 1e-6);
  EXPECT_EQ(atEnd, 0);
}

TEST(TangencySolver, AFlatFunctionIsNotFoundAndAnEndSolutionSetsAtEnd) {
  const QZ_tag_t circle = UnitCircle();
  // P at the centre with D along the axis: f is 0 nowhere's slope... f = (P - C) . (D x T) =
  // -C . (z x T) = -C . (-C) = 1 everywhere, f' = 0: the Newton solve gives up.
  const double P[3] = {0, 0, 0}, D[3] = {0, 0, 1}, interval[2] = {0.5, 1.5};
  int found = 1;
  double t = -1, at[3];
  ASSERT_EQ(KrMFindCorrespondingTangencyPtOnOtherCurveAdvanced(P, D, 1.0, circle, interval, &found, &t, at), 1);
  EXPECT_EQ(found, 0);

  // Solutions at t = 0 and pi, the interval ending at pi: found at its end.
  const double Q[3] = {0.3, 0.2, 5}, Dy[3] = {0, -1, 0}, upToPi[2] = {1.0, kPi};
  int atEnd = 0;
  ASSERT_EQ(TWSMFindCorrespondingTangencyPoint(Q, Dy, 1, 2.0, circle, upToPi, 1, &found, &t, at, &atEnd), 1);
  ASSERT_EQ(found, 1);
  EXPECT_NEAR(t, kPi, 1e-8);
  EXPECT_EQ(atEnd, 1);
}

}  // namespace

}  // namespace tangency_solver_test
