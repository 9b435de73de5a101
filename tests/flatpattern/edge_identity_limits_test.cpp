#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "sheetmetal/edge_comparisons.h"
#include "kernel_fixtures.h"

namespace edge_identity_limits_test {

namespace {

// A wire edge on the arc from (chord, 0, 0) to (0, 0, 0) bulging to y = sagitta at its middle.
QZ_tag_t Bulge(double sagitta, double chord = 10) {
  const double h = chord / 2, r = (h * h + sagitta * sagitta) / (2 * sagitta);
  QZ_CIRCLE_sf_t sf{};
  sf.basis_set.location.coord[0] = h;
  sf.basis_set.location.coord[1] = sagitta - r;
  sf.basis_set.axis.coord[2] = 1;
  sf.basis_set.ref_direction.coord[0] = 1;
  sf.radius = r;
  QZ_tag_t circle = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  return kbt::WireEdge(circle, std::atan2(r - sagitta, h), std::atan2(r - sagitta, -h));
}

// The limits of edge identity, each side of it: ends 2e-8 apart, a deviation of 1e-5.
TEST(EdgeIdentityLimits, EndsAndDeviationEachSideOfTheLimit) {
  const QZ_tag_t base = kbt::LineEdge(0, 0, 0, 10, 0, 0);
  const struct {
    const char *name;
    QZ_tag_t other;
    int identical;
  } cases[] = {
      {"ends 1e-8 apart", kbt::LineEdge(0, 1e-8, 0, 10, 1e-8, 0), 1},
      {"ends 3e-8 apart", kbt::LineEdge(0, 3e-8, 0, 10, 3e-8, 0), 0},
      {"bulging 0.9e-5", Bulge(0.9e-5), 1},
      {"bulging 2e-5", Bulge(2e-5), 0},
      {"reversed", kbt::LineEdge(10, 0, 0, 0, 0, 0), 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.other, 0);
    EXPECT_EQ(TWSMAreEdgesIdentical(base, c.other), c.identical);
  }
}

// On a chord of 1e-3 an arc within the deviation limit can still be too long: the lengths may
// differ by 2e-5 of their sum (4e-8 here). An arc of sagitta s is 8 s^2 / (3 chord) longer:
// 2.16e-7 for s = 0.9e-5, 2.4e-8 for s = 3e-6.
TEST(EdgeIdentityLimits, LengthsEachSideOfTheLimit) {
  const QZ_tag_t base = kbt::LineEdge(0, 0, 0, 1e-3, 0, 0);
  const struct {
    const char *name;
    double sagitta;
    int identical;
  } cases[] = {{"sagitta 3e-6", 3e-6, 1}, {"sagitta 0.9e-5", 0.9e-5, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t arc = Bulge(c.sagitta, 1e-3);
    ASSERT_NE(arc, 0);
    EXPECT_EQ(TWSMAreEdgesIdentical(base, arc), c.identical);
  }
}

// A deviation the kernel cannot measure (5046) leaves only lines shorter than 1e-6 identical;
// any other failure leaves nothing identical.
TEST(EdgeIdentityLimits, AnUnmeasurableDeviation) {
  const struct {
    const char *name;
    double length;
    int code, identical;
  } cases[] = {{"short lines, 5046", 5e-7, 5046, 1},
               {"long lines, 5046", 10, 5046, 0},
               {"short lines, another failure", 5e-7, QZ_ERROR_bad_argument, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t a = kbt::LineEdge(0, 0, 0, c.length, 0, 0), b = kbt::LineEdge(0, 0, 0, c.length, 0, 0);
    ASSERT_EQ(QZ_TEST_fail_next("QZ_EDGE_find_deviation", c.code), 0);
    EXPECT_EQ(TWSMAreEdgesIdentical(a, b), c.identical);
    ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  }
}

}  // namespace

}  // namespace edge_identity_limits_test
