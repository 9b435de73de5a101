// B-curves matched for a loft: one degree, one rationality, one knot vector on [0, 1], each shape
// kept; and the edges a curve belongs to.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace bcurve_matched_test {

namespace {

// Checks that unlike curves can be brought to one B-curve form without changing shape, and that a
// curve can name the edges using it. Matched outputs are compared with the first one for degree,
// vertex count and knots, then with their own inputs by sampled points and end positions. Refusal
// cases follow for the matching call. The edge test goes from edge to curve and back again, and
// ends with a curve that belongs to no body.
const double kPi = 3.14159265358979323846;

QZ_VECTOR_t At(QZ_tag_t c, double t) {
  QZ_VECTOR_t p{};
  EXPECT_EQ(QZ_CURVE_eval(c, t, 0, &p), 0);
  return p;
}
double Gap(const QZ_VECTOR_t &a, const QZ_VECTOR_t &b) {
  return std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]);
}
// How far a point is from the curve.
double Off(QZ_tag_t curve, const QZ_VECTOR_t &p) {
  // The kernel's range enquiry gives the closest distance, so the sample's parameter on the
  // original need not be known.
  QZ_range_r_t r{};
  EXPECT_EQ(QZ_GEOM_range_vector(curve, &p, nullptr, &r), 0);
  return r.distance;
}

TEST(KernelBCurveMatched, OneFormEachShapeKept) {
  // A straight B-curve, a quarter arc of radius 10 and a cubic: three unlike curves.
  const QZ_tag_t straight = kbt::BCurve(1, {0, 0, 0, 40, 0, 0}, {0, 40}, {2, 2});
  // The circle lies in the plane z = 30; trimming it to the parameters 0 to pi/2 gives the quarter
  // arc.
  QZ_CIRCLE_sf_t csf{{{{0, 0, 30}}, {{0, 0, 1}}, {{1, 0, 0}}}, 10};
  QZ_tag_t circle = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&csf, &circle), 0);
  QZ_TRCURVE_sf_t tsf{};
  tsf.basis_curve = circle;
  tsf.parm_1 = 0;
  tsf.parm_2 = kPi / 2;
  QZ_tag_t arc = 0;
  ASSERT_EQ(QZ_TRCURVE_create(&tsf, &arc), 0);
  // Five vertices of degree 3 need 5 + 3 + 1 = 9 knots counted with multiplicity, which is 4 + 1 +
  // 4. The interior knot at 0.5 and the end at 2 differ from the other inputs on purpose.
  const QZ_tag_t cubic = kbt::BCurve(3, {0, 0, 10, 5, 8, 10, 15, -8, 10, 20, 0, 10, 30, 4, 10}, {0, 0.5, 2}, {4, 1, 4});
  const QZ_tag_t in[3] = {straight, arc, cubic};
  QZ_tag_t out[3] = {0, 0, 0};
  const QZ_BCURVE_make_matched_o_t options{1};
  ASSERT_EQ(QZ_BCURVE_make_matched(3, in, &options, out), 0);
  QZ_BCURVE_sf_t first{};
  // The first output is the reference for the whole loop, so its arrays are released only after
  // it.
  ASSERT_EQ(QZ_BCURVE_ask(out[0], &first), 0);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    QZ_class_t cls = 0;
    ASSERT_EQ(QZ_ENTITY_ask_class(out[i], &cls), 0);
    ASSERT_EQ(cls, QZ_CLASS_bcurve);
    QZ_BCURVE_sf_t sf{};
    ASSERT_EQ(QZ_BCURVE_ask(out[i], &sf), 0);
    EXPECT_EQ(sf.degree, first.degree);
    // The arc is rational; the others have unit weights and read back polynomial.
    EXPECT_EQ(sf.is_rational, i == 1 ? QZ_LOGICAL_true : QZ_LOGICAL_false);
    EXPECT_EQ(sf.n_vertices, first.n_vertices);
    ASSERT_EQ(sf.n_knots, first.n_knots);
    EXPECT_DOUBLE_EQ(sf.knot[0], 0);
    EXPECT_DOUBLE_EQ(sf.knot[sf.n_knots - 1], 1);
    for (int k = 0; k < sf.n_knots; ++k) {
      EXPECT_NEAR(sf.knot[k], first.knot[k], 1e-12);
      EXPECT_EQ(sf.knot_mult[k], first.knot_mult[k]);
    }
    QZ_MEMORY_free(sf.vertex);
    QZ_MEMORY_free(sf.knot);
    QZ_MEMORY_free(sf.knot_mult);
    // The same shape: every sample lies on the original, and the ends are the original's ends.
    for (double t : {0.0, 0.1, 0.37, 0.5, 0.81, 1.0}) EXPECT_LT(Off(in[i], At(out[i], t)), 1e-7) << t;
    QZ_INTERVAL_t iv{};
    ASSERT_EQ(QZ_CURVE_ask_interval(in[i], &iv), 0);
    // The inputs run over different intervals, 0 to 40 for the straight curve and 0 to 2 for the
    // cubic, so output ends 0 and 1 are compared with each input's own ends.
    EXPECT_LT(Gap(At(out[i], 0), At(in[i], iv.value[0])), 1e-9);
    EXPECT_LT(Gap(At(out[i], 1), At(in[i], iv.value[1])), 1e-9);
  }
  QZ_MEMORY_free(first.vertex);
  QZ_MEMORY_free(first.knot);
  QZ_MEMORY_free(first.knot_mult);
  // The inputs stay as they were.
  QZ_INTERVAL_t iv{};
  ASSERT_EQ(QZ_CURVE_ask_interval(cubic, &iv), 0);
  EXPECT_DOUBLE_EQ(iv.value[1], 2);
}

TEST(KernelBCurveMatched, Refusals) {
  const QZ_tag_t line = kbt::Line(0, 0, 0, 1, 0, 0);
  const QZ_tag_t cubic = kbt::BCurve(3, {0, 0, 0, 1, 1, 0, 2, -1, 0, 3, 0, 0}, {0, 1}, {4, 4});
  QZ_tag_t out[2] = {0, 0};
  const QZ_BCURVE_make_matched_o_t options{1}, wrong{2};
  // Both lists begin with a good cubic, so the refusal comes from the second entry: an infinite
  // line in one, tag 0 in the other.
  const QZ_tag_t unbounded[2] = {cubic, line}, dead[2] = {cubic, 0};
  EXPECT_EQ(QZ_BCURVE_make_matched(2, unbounded, &options, out), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_BCURVE_make_matched(2, dead, &options, out), QZ_ERROR_not_an_entity);
  EXPECT_EQ(QZ_BCURVE_make_matched(1, &cubic, &wrong, out), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_BCURVE_make_matched(0, &cubic, &options, out), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_BCURVE_make_matched(1, &cubic, &options, nullptr), QZ_ERROR_bad_argument);
  // The refused calls that were given this array left it untouched.
  EXPECT_EQ(out[0], 0);
}

TEST(KernelCurveEdges, AnEdgesCurveNamesItsEdgeAFreeCurveNone) {
  const QZ_tag_t box = kfix::MakeBox();
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, box)) {
    QZ_tag_t curve = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(e, &curve), 0);
    // Going back from the curve gives exactly the edge it came from, so the box's edges do not
    // share curves.
    EXPECT_EQ(kfix::Ask(QZ_CURVE_ask_edges, curve), std::vector<QZ_tag_t>{e});
  }
  const QZ_tag_t free_line = kbt::Line(0, 0, 0, 0, 0, 1);
  EXPECT_TRUE(kfix::Ask(QZ_CURVE_ask_edges, free_line).empty());
  int n = 5;
  EXPECT_EQ(QZ_CURVE_ask_edges(box, &n, nullptr), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_CURVE_ask_edges(0, &n, nullptr), QZ_ERROR_not_an_entity);
  EXPECT_EQ(QZ_CURVE_ask_edges(free_line, nullptr, nullptr), QZ_ERROR_bad_argument);
}

}  // namespace

}  // namespace bcurve_matched_test
