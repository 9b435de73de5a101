/*
 * Checks the parameter range between two points on a curve, with a third point choosing the arc
 * when the curve is closed. The range comes back in rising order, and the sense flag tells whether
 * it runs from the first point to the second.
 */
#include "sheetmetal/curve_ranges.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include "kernel_fixtures.h"

namespace curve_ranges_test {

namespace {

constexpr double kPi = 3.141592653589793;

TEST(CurveParamRange, AnOpenCurveRunsItsOwnWay) {
  const QZ_tag_t line = kbt::Line(0, 0, 0, 1, 0, 0);
  EXPECT_FALSE(TWSMIsCurveClosed(line));
  double range[2];
  char sense = -1;
  ASSERT_TRUE(TWSMGetCurveParamRangeBetweenPoints(line, TWMathMakePoint(5, 0, 0), TWMathMakePoint(2, 0, 0),
                                                  TWMathMakePoint(0, 0, 0), range, &sense));
  EXPECT_EQ(sense, 0);
  // The points were given as 5, then 2; the range is sorted and sense 0 records the swap.
  EXPECT_NEAR(range[0], 2, 1e-9);
  EXPECT_NEAR(range[1], 5, 1e-9);
}

TEST(CurveParamRange, AClosedCurveTakesTheArcHoldingTheThirdPoint) {
  QZ_CIRCLE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 1};
  QZ_tag_t circle = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  ASSERT_TRUE(TWSMIsCurveClosed(circle));
  const TWPoint3 p = TWMathMakePoint(0, 1, 0), q = TWMathMakePoint(-1, 0, 0);  // pi / 2 and pi
  double range[2];
  char sense = -1;
  ASSERT_TRUE(TWSMGetCurveParamRangeBetweenPoints(circle, p, q, TWMathMakePoint(-0.7071067811865476, 0.7071067811865476, 0),
                                                  range, &sense));
  EXPECT_EQ(sense, 1);
  EXPECT_NEAR(range[0], kPi / 2, 1e-9);
  EXPECT_NEAR(range[1], kPi, 1e-9);
  // The third point on the long way round: from q on past the seam to p.
  ASSERT_TRUE(TWSMGetCurveParamRangeBetweenPoints(circle, p, q, TWMathMakePoint(0, -1, 0), range, &sense));
  EXPECT_EQ(sense, 0);
  EXPECT_NEAR(range[0], kPi, 1e-9);
  // The end is p's pi / 2 plus one full turn, which keeps the range rising across the seam.
  EXPECT_NEAR(range[1], 2.5 * kPi, 1e-9);
}

}  // namespace

}  // namespace curve_ranges_test
