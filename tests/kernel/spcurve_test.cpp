// Curves laid on surfaces (SP-curves): made from a 3-D curve on a surface, or from a 2-D curve in
// the surface's parameters; checked by evaluation against the surface and the original curve.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace spcurve_test {

namespace {

// Checks curves laid on a cylinder of radius 2, made by two routes: projecting a 3-D curve over an
// interval, which Lay wraps, and pairing the surface with a 2-D curve in its parameters. The
// results are evaluated at sample points and compared with the source curve, with the cylinder
// through OffCylinder, or with the formula of a helix. Lengths, intervals and classes are checked
// too, and each route has its refusals.
const double kPi = 3.14159265358979323846;

// Asks for the point alone, no derivatives. A failed evaluation is recorded but does not stop the
// test; p starts at the origin so that the caller still gets a defined value.
QZ_VECTOR_t Eval(QZ_tag_t curve, double t) {
  QZ_VECTOR_t p{};
  EXPECT_EQ(QZ_CURVE_eval(curve, t, 0, &p), 0);
  return p;
}

double Gap(const QZ_VECTOR_t &a, const QZ_VECTOR_t &b) {
  return std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]);
}

class KernelSpCurve : public ::testing::Test {
 protected:

  // Cylinder of radius 2 about the z axis, u measured from +x.
  static QZ_tag_t Cylinder() {
    // OffCylinder measures against the same radius 2 and the z axis, so a change here must be made
    // there too.
    QZ_CYL_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 2.0};
    QZ_tag_t c = 0;
    EXPECT_EQ(QZ_CYL_create(&sf, &c), 0);
    return c;
  }
  // Callers pass unit directions, so a parameter range reads as a length: 1 to 6 is 5 long.
  static QZ_tag_t Line(QZ_VECTOR_t at, QZ_VECTOR_t along) {
    QZ_LINE_sf_t sf{{at, along}};
    QZ_tag_t l = 0;
    EXPECT_EQ(QZ_LINE_create(&sf, &l), 0);
    return l;
  }
  // A degree-1 B-curve from a to b over [0, 1].
  static QZ_tag_t Segment(QZ_VECTOR_t a, QZ_VECTOR_t b) {
    double v[6] = {a.coord[0], a.coord[1], a.coord[2], b.coord[0], b.coord[1], b.coord[2]};
    // Each end knot is doubled: 4 knots in all = 2 vertices + degree 1 + 1. That pins the curve's
    // ends to a and b.
    int mult[2] = {2, 2};
    double knot[2] = {0, 1};
    QZ_BCURVE_sf_t sf{};
    sf.degree = 1;
    sf.n_vertices = 2;
    sf.vertex_dim = 3;
    sf.vertex = v;
    sf.n_knots = 2;
    sf.knot_mult = mult;
    sf.knot = knot;
    QZ_tag_t c = 0;
    EXPECT_EQ(QZ_BCURVE_create(&sf, &c), 0);
    return c;
  }
  // The two vectors run in parallel: intervals[i] is the range of curves[i]. Both stay empty when
  // the call fails.
  struct Made {
    QZ_error_t err = 0;
    std::vector<QZ_tag_t> curves;
    std::vector<QZ_INTERVAL_t> intervals;
  };
  // The arrays are copied only on success but freed either way. A tolerance of 0 still refuses a
  // curve 0.001 off the surface, as a test below shows.
  static Made Lay(QZ_tag_t curve, double a, double b, QZ_tag_t surf, double tol = 0) {
    QZ_CURVE_make_spcurves_o_t o{1, tol};
    QZ_INTERVAL_t i{{a, b}};
    int n = -1;
    QZ_tag_t *c = nullptr;
    QZ_INTERVAL_t *iv = nullptr;
    Made m;
    m.err = QZ_CURVE_make_spcurves(curve, &i, surf, &o, &n, &c, &iv);
    if (m.err == 0) {
      m.curves.assign(c, c + n);
      m.intervals.assign(iv, iv + n);
    }
    QZ_MEMORY_free(c);
    QZ_MEMORY_free(iv);
    return m;
  }
  // Takes the largest distance from the surface at 41 evenly spaced parameters, both ends
  // included. Height plays no part, as the axis is z, so a curve at the wrong height would pass.
  static double OffCylinder(QZ_tag_t curve, QZ_INTERVAL_t r) {
    double worst = 0;
    for (int i = 0; i <= 40; ++i) {
      const QZ_VECTOR_t p = Eval(curve, r.value[0] + (r.value[1] - r.value[0]) * i / 40);
      worst = std::max(worst, std::fabs(std::hypot(p.coord[0], p.coord[1]) - 2.0));
    }
    return worst;
  }
};

TEST_F(KernelSpCurve, CurvesOnACylinderGiveOneSpCurveOverTheirInterval) {
  const QZ_tag_t cyl = Cylinder();
  struct Case {
    const char *name;
    QZ_tag_t curve;
    double a, b, length;
  };
  QZ_CIRCLE_sf_t csf{{{{0, 0, 3}}, {{0, 0, 1}}, {{1, 0, 0}}}, 2.0};
  QZ_tag_t circle = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&csf, &circle), 0);
  // Expected lengths: 6 - 1 = 5 for the ruling, half a turn at radius 2 = 2 pi for the circle, and
  // 2 - (-2) = 4 for the line whose parameter grows as z falls.
  const Case cases[] = {{"ruling", Line({{2, 0, 0}}, {{0, 0, 1}}), 1, 6, 5},
                        {"half circle", circle, 0.5, 0.5 + kPi, 2 * kPi},
                        {"ruling run downwards", Line({{0, -2, 0}}, {{0, 0, -1}}), -2, 2, 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Made m = Lay(c.curve, c.a, c.b, cyl);
    ASSERT_EQ(m.err, 0);
    ASSERT_EQ(m.curves.size(), 1u);
    QZ_class_t cls = 0;
    ASSERT_EQ(QZ_ENTITY_ask_class(m.curves[0], &cls), 0);
    EXPECT_EQ(cls, QZ_CLASS_spcurve);
    // The new curve must keep the parameters of the one it came from, not start again from 0.
    EXPECT_NEAR(m.intervals[0].value[0], c.a, 1e-9);
    EXPECT_NEAR(m.intervals[0].value[1], c.b, 1e-9);
    double length = 0;
    ASSERT_EQ(QZ_CURVE_find_length(m.curves[0], &m.intervals[0], &length), 0);
    EXPECT_NEAR(length, c.length, 1e-5);
    EXPECT_LT(OffCylinder(m.curves[0], m.intervals[0]), 1e-5);
    // Compares both curves at the same parameter, so it catches one that has the right shape but
    // runs backwards or at another pace, which the length and distance checks would let through.
    for (int i = 0; i <= 10; ++i) {
      const double t = c.a + (c.b - c.a) * i / 10;
      EXPECT_LT(Gap(Eval(m.curves[0], t), Eval(c.curve, t)), 1e-5) << t;
    }
  }
}

TEST_F(KernelSpCurve, ACurveOffTheSurfaceGivesNone) {
  const QZ_tag_t cyl = Cylinder();
  // Runs parallel to the axis, 0.001 outside the surface along its whole length.
  const QZ_tag_t off = Line({{2.001, 0, 0}}, {{0, 0, 1}});
  Made m = Lay(off, 0, 5, cyl);
  // Missing the surface is not an error: the call succeeds and returns no curves.
  EXPECT_EQ(m.err, 0);
  EXPECT_TRUE(m.curves.empty());
  // Within a looser tolerance it lies on the surface.
  m = Lay(off, 0, 5, cyl, 0.01);
  EXPECT_EQ(m.err, 0);
  EXPECT_EQ(m.curves.size(), 1u);
  // A chord leaves the cylinder between its ends.
  m = Lay(Segment({{2, 0, 0}}, {{0, 2, 0}}), 0, 1, cyl);
  EXPECT_EQ(m.err, 0);
  // Both ends are on the cylinder, but the midpoint (1, 1, 0) is only 1.414 from the axis, 0.586
  // inside. Looking at the ends alone would accept it.
  EXPECT_TRUE(m.curves.empty());
}

TEST_F(KernelSpCurve, BadArgumentsAreRefused) {
  const QZ_tag_t cyl = Cylinder();
  const QZ_tag_t seg = Segment({{2, 0, 0}}, {{2, 0, 5}});
  struct Case {
    QZ_tag_t curve, surf;
    double a, b, tol;
    QZ_error_t want;
  };
  // Each row departs in one argument from the segment over [0, 1] on the cylinder with tolerance
  // 0, so the error can be traced to it. The last row needs 999 to be no live tag.
  const Case cases[] = {{seg, cyl, 0, 2, 0, QZ_ERROR_bad_argument},       // beyond the curve's end
                        {seg, cyl, 0.8, 0.2, 0, QZ_ERROR_bad_argument},   // reversed
                        {seg, cyl, 0, NAN, 0, QZ_ERROR_bad_argument},
                        {seg, cyl, 0, 1, NAN, QZ_ERROR_bad_argument},
                        {seg, cyl, 0, 1, -1, QZ_ERROR_bad_argument},
                        {seg, seg, 0, 1, 0, QZ_ERROR_wrong_class},
                        {999, cyl, 0, 1, 0, QZ_ERROR_not_an_entity}};
  for (const Case &c : cases) {
    const Made m = Lay(c.curve, c.a, c.b, c.surf, c.tol);
    EXPECT_EQ(m.err, c.want) << c.a << " " << c.b << " " << c.tol;
  }
  int n = 0;
  QZ_INTERVAL_t i{{0, 1}};
  // Options and both result arrays may be null, and the count is still given; the interval may
  // not, as the next call shows.
  EXPECT_EQ(QZ_CURVE_make_spcurves(seg, &i, cyl, nullptr, &n, nullptr, nullptr), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(QZ_CURVE_make_spcurves(seg, nullptr, cyl, nullptr, &n, nullptr, nullptr), QZ_ERROR_bad_argument);
}

// A straight line in (u, v) traces a helix: (0, 0) to (pi/2, 4) on radius 2 runs from (2, 0, 0)
// to (0, 2, 4) with pitch 16.
TEST_F(KernelSpCurve, FromATwoDimensionalCurveInTheSurfaceParameters) {
  const QZ_tag_t cyl = Cylinder();
  // The first coordinate is the angle u and the second the height v, with the third held at 0. At
  // parameter t the curve is at u = pi t / 2, v = 4 t.
  const QZ_tag_t uv = Segment({{0, 0, 0}}, {{kPi / 2, 4, 0}});
  QZ_SPCURVE_sf_t sf{cyl, uv};
  QZ_tag_t sp = 0;
  ASSERT_EQ(QZ_SPCURVE_create(&sf, &sp), 0);
  QZ_class_t cls = 0;
  ASSERT_EQ(QZ_ENTITY_ask_class(sp, &cls), 0);
  EXPECT_EQ(cls, QZ_CLASS_spcurve);
  QZ_INTERVAL_t r{};
  ASSERT_EQ(QZ_CURVE_ask_interval(sp, &r), 0);
  // The range [0, 1] is that of the 2-D curve's knots, neither the angle nor the arc length.
  EXPECT_NEAR(r.value[0], 0, 1e-12);
  EXPECT_NEAR(r.value[1], 1, 1e-12);
  EXPECT_LT(Gap(Eval(sp, 0), {{2, 0, 0}}), 1e-8);
  EXPECT_LT(Gap(Eval(sp, 1), {{0, 2, 4}}), 1e-8);
  EXPECT_LT(OffCylinder(sp, r), 1e-7);
  for (int i = 0; i <= 8; ++i) {  // the helix's height grows with its angle: z = 16 theta / (2 pi)
    const QZ_VECTOR_t p = Eval(sp, i / 8.0);
    // Halfway, the angle is pi/4 and the height 16 (pi/4) / (2 pi) = 2. The angle stays between 0
    // and pi/2, so atan2 does not wrap.
    EXPECT_NEAR(p.coord[2], 16 * std::atan2(p.coord[1], p.coord[0]) / (2 * kPi), 1e-7);
  }
  double length = 0;
  ASSERT_EQ(QZ_CURVE_find_length(sp, &r, &length), 0);
  // Unrolled, the cylinder shows the helix as a straight line: 2 * pi/2 = pi across and 4 up,
  // about 5.086 long.
  EXPECT_NEAR(length, std::hypot(kPi, 4.0), 1e-6);

  // Its parts read back, and a copy stays an SP-curve.
  QZ_SPCURVE_sf_t back{};
  ASSERT_EQ(QZ_SPCURVE_ask(sp, &back), 0);
  // The curve read back is still the one in surface parameters, so its end is (pi/2, 4, 0) and not
  // the point (0, 2, 4) in space.
  EXPECT_LT(Gap(Eval(back.curve, 1), {{kPi / 2, 4, 0}}), 1e-12);
  QZ_CYL_sf_t cyl_sf{};
  EXPECT_EQ(QZ_CYL_ask(back.surface, &cyl_sf), 0);
  EXPECT_DOUBLE_EQ(cyl_sf.radius, 2.0);
  QZ_tag_t copy = 0;
  ASSERT_EQ(QZ_ENTITY_copy(sp, &copy), 0);
  ASSERT_EQ(QZ_ENTITY_ask_class(copy, &cls), 0);
  EXPECT_EQ(cls, QZ_CLASS_spcurve);
  EXPECT_LT(Gap(Eval(copy, 0.5), Eval(sp, 0.5)), 1e-12);

  // A curve off the plane z = 0 is no 2-D curve; a line is no B-curve.
  sf.curve = Segment({{0, 0, 0}}, {{1, 1, 1}});
  // Only the curve in sf was replaced; the surface is still the cylinder, so the refusal is down
  // to the curve.
  EXPECT_EQ(QZ_SPCURVE_create(&sf, &sp), QZ_ERROR_bad_argument);
  sf.curve = Line({{0, 0, 0}}, {{1, 0, 0}});
  EXPECT_EQ(QZ_SPCURVE_create(&sf, &sp), QZ_ERROR_wrong_class);
  // A B-curve used to make an SP-curve does not become one itself.
  EXPECT_EQ(QZ_SPCURVE_ask(uv, &back), QZ_ERROR_wrong_class);
}

}  // namespace

}  // namespace spcurve_test
