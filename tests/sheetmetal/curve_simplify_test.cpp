/*
 * Checks that splines which are really lines or circles are replaced by the exact curve, and that
 * bending ones are left alone. The first group works on free curves, made by turning a line or
 * circle into a B-curve and simplifying it back. The second puts such curves on wire edges and
 * checks that the edge takes the new curve while its end points stay put. The small helpers read
 * back a curve's class, its points and an edge's ends.
 */
#include "sheetmetal/curve_simplify.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "kernel_fixtures.h"

namespace curve_simplify_test {

namespace {

constexpr double kPi = 3.141592653589793;

// Turns the stretch t0 to t1 of a curve into a B-curve within 1e-9. Callers ask the result for its
// own interval instead of reusing t0 and t1.
QZ_tag_t AsBCurve(QZ_tag_t curve, double t0, double t1) {
  const QZ_INTERVAL_t interval{{t0, t1}};
  QZ_tag_t b = 0;
  QZ_logical_t exact = QZ_LOGICAL_false;
  EXPECT_EQ(QZ_CURVE_make_bcurve(curve, &interval, QZ_LOGICAL_true, QZ_LOGICAL_true, 1e-9, &b, &exact), 0);
  return b;
}

// The centre is (1, 2, 3) and the reference direction is x, so parameter 0 lies at (1 + r, 2, 3).
QZ_tag_t Circle(double r) {
  QZ_CIRCLE_sf_t sf{{{{1, 2, 3}}, {{0, 0, 1}}, {{1, 0, 0}}}, r};
  QZ_tag_t c = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &c), 0);
  return c;
}

QZ_class_t ClassOf(QZ_tag_t t) {
  QZ_class_t k = 0;
  EXPECT_EQ(QZ_ENTITY_ask_class(t, &k), 0);
  return k;
}

// Zero derivatives are requested, so the single vector is room enough for the answer.
QZ_VECTOR_t At(QZ_tag_t curve, double t) {
  QZ_VECTOR_t p;
  EXPECT_EQ(QZ_CURVE_eval(curve, t, 0, &p), 0);
  return p;
}

TEST(CurveSimplify, StraightBCurveBecomesALineFromItsStart) {
  // The direction (0.6, 0.8, 0) has unit length, and the stretch begins at parameter 0, so the
  // simplified line should start at (1, 1, 0).
  const QZ_tag_t b = AsBCurve(kbt::Line(1, 1, 0, 0.6, 0.8, 0), 0, 5);
  QZ_INTERVAL_t interval;
  ASSERT_EQ(QZ_CURVE_ask_interval(b, &interval), 0);
  int simple = -1;
  ASSERT_EQ(KrMSimplifyCurveToLineOrCircle(b, interval.value, &simple), 1);
  ASSERT_EQ(ClassOf(simple), QZ_CLASS_line);
  QZ_LINE_sf_t line;
  ASSERT_EQ(QZ_LINE_ask(simple, &line), 0);
  EXPECT_NEAR(line.basis_set.location.coord[0], 1, 1e-9);
  EXPECT_NEAR(line.basis_set.location.coord[1], 1, 1e-9);
  EXPECT_NEAR(line.basis_set.axis.coord[0], 0.6, 1e-9);
  EXPECT_NEAR(line.basis_set.axis.coord[1], 0.8, 1e-9);
}

TEST(CurveSimplify, CircularBCurveBecomesACircleStartingAtItsStart) {
  const QZ_tag_t b = AsBCurve(Circle(2), 0.5, 2.0);
  QZ_INTERVAL_t interval;
  ASSERT_EQ(QZ_CURVE_ask_interval(b, &interval), 0);
  int simple = 0;
  ASSERT_EQ(KrMSimplifyCurveToLineOrCircle(b, interval.value, &simple), 1);
  ASSERT_EQ(ClassOf(simple), QZ_CLASS_circle);
  QZ_CIRCLE_sf_t c;
  ASSERT_EQ(QZ_CIRCLE_ask(simple, &c), 0);
  EXPECT_NEAR(c.radius, 2, 1e-8);
  // The new circle's parameter 0 must fall on the arc's start, which was at 0.5 on the source
  // circle, so its reference direction has to be turned to match.
  const QZ_VECTOR_t start = At(b, interval.value[0]), zero = At(simple, 0);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(zero.coord[k], start.coord[k], 1e-8);
}

TEST(CurveSimplify, FullCircleIsACircleNeverALine) {
  int simple = 0;
  // Start and end coincide over a whole turn, so the two ends alone give no direction for a line.
  const double whole[2] = {0, 2 * kPi};
  ASSERT_EQ(KrMSimplifyCurveToLineOrCircle(Circle(3), whole, &simple), 1);
  EXPECT_EQ(ClassOf(simple), QZ_CLASS_circle);
}

TEST(CurveSimplify, SCurveStaysAsItIs) {
  // Straight at first (three samples on a line), then bending away.
  double vertices[] = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 1, 0, 5, 3, 0};
  // The multiplicities add up to 10, which is the 6 vertices plus degree 3 plus 1. The first span
  // depends on the first four vertices only, all on the x axis, so it is exactly straight.
  int mult[] = {4, 1, 1, 4};
  double knots[] = {0, 1, 2, 3};
  QZ_BCURVE_sf_t sf{};
  sf.degree = 3;
  sf.n_vertices = 6;
  sf.vertex_dim = 3;
  sf.is_rational = QZ_LOGICAL_false;
  sf.vertex = vertices;
  sf.form = QZ_BCURVE_form_unset_c;
  sf.n_knots = 4;
  sf.knot_mult = mult;
  sf.knot = knots;
  sf.knot_type = QZ_knot_unset_c;
  QZ_tag_t b = 0;
  ASSERT_EQ(QZ_BCURVE_create(&sf, &b), 0);
  const double interval[2] = {0, 3};
  int simple = -1;
  EXPECT_EQ(KrMSimplifyCurveToLineOrCircle(b, interval, &simple), 0);
  // The seed of -1 shows that a curve left alone reports 0 as its replacement.
  EXPECT_EQ(simple, 0);
}

}  // namespace

namespace {

QZ_tag_t EdgeCurveOf(QZ_tag_t edge, QZ_logical_t *sense = nullptr) {
  QZ_tag_t curve = 0;
  QZ_class_t cls = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t s = QZ_LOGICAL_true;
  EXPECT_EQ(QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &cls, ends, &interval, &s), 0);
  if (sense) *sense = s;
  return curve;
}

// Returns the start vertex in elements 0 to 2 and the end vertex in 3 to 5. They are read from the
// vertices, not from the curve, so they can be compared across a change of curve.
std::array<double, 6> Ends(QZ_tag_t edge) {
  QZ_tag_t v[2] = {0, 0};
  EXPECT_EQ(QZ_EDGE_ask_vertices(edge, v), 0);
  std::array<double, 6> out{};
  for (int k = 0; k < 2; ++k) {
    QZ_tag_t point = 0;
    QZ_POINT_sf_t sf{};
    EXPECT_EQ(QZ_VERTEX_ask_point(v[k], &point), 0);
    EXPECT_EQ(QZ_POINT_ask(point, &sf), 0);
    for (int i = 0; i < 3; ++i) out[3 * k + i] = sf.position.coord[i];
  }
  return out;
}

TEST(EdgeCurveSimplify, StraightAndCircularSplineEdgesTakeExactCurvesAnSCurveStays) {
  // A straight cubic, a rational arc and an S-shaped cubic, each the curve of a wire edge.
  const QZ_tag_t straight = kbt::WireEdge(kbt::BCurve(3, {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}, {0, 1}, {4, 4}), 0, 1);
  const QZ_tag_t arcCurve = AsBCurve(Circle(10), 0, kPi / 2);
  QZ_INTERVAL_t range{};
  ASSERT_EQ(QZ_CURVE_ask_interval(arcCurve, &range), 0);
  const QZ_tag_t arc = kbt::WireEdge(arcCurve, range.value[0], range.value[1]);
  // This cubic passes through (1.5, 0, 0) at its middle, right on the chord between its ends, so a
  // check of the midpoint alone would take it for a line.
  const QZ_tag_t s = kbt::WireEdge(kbt::BCurve(3, {0, 0, 0, 1, 1, 0, 2, -1, 0, 3, 0, 0}, {0, 1}, {4, 4}), 0, 1);
  struct Case {
    QZ_tag_t edge;
    int replaced;
    QZ_class_t cls;
  } cases[] = {{straight, 1, QZ_CLASS_line}, {arc, 1, QZ_CLASS_circle}, {s, 0, QZ_CLASS_bcurve}};
  for (const Case &c : cases) {
    const std::array<double, 6> before = Ends(c.edge);
    EXPECT_EQ(KrMSimplifyEdgeCurve(c.edge), c.replaced);
    EXPECT_EQ(ClassOf(EdgeCurveOf(c.edge)), c.cls);
    const std::array<double, 6> after = Ends(c.edge);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(after[i], before[i], 1e-9);
  }
  // The circle starts where the arc did.
  const QZ_VECTOR_t start = At(EdgeCurveOf(arc), 0);
  EXPECT_NEAR(start.coord[0], 11, 1e-9);
  EXPECT_NEAR(start.coord[1], 2, 1e-9);
  // An exact curve already: nothing to replace.
  EXPECT_EQ(KrMSimplifyEdgeCurve(straight), 0);
  EXPECT_EQ(ClassOf(EdgeCurveOf(straight)), QZ_CLASS_line);
}

TEST(EdgeCurveSimplify, BodyEdgesAllSimplified) {
  const QZ_tag_t edge = kbt::WireEdge(kbt::BCurve(3, {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}, {0, 1}, {4, 4}), 0, 1);
  QZ_tag_t body = 0;
  ASSERT_EQ(QZ_EDGE_ask_body(edge, &body), 0);
  // Here 0 means success, not a count: the edge was replaced, as the next check shows.
  EXPECT_EQ(KrMSimplifyBodyEdges(body), 0);
  EXPECT_EQ(ClassOf(EdgeCurveOf(kfix::Ask(QZ_BODY_ask_edges, body)[0])), QZ_CLASS_line);
}

}  // namespace

}  // namespace curve_simplify_test
