// B-curves made from other curves, reversed curves, knot insertion and splines through points,
// checked by evaluation.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace bcurve_test {

namespace {

// Checks curves by evaluating them: each test makes or changes a curve, then compares points, end
// positions or knot counts with the source curve or with a closed formula. The small helpers turn
// kernel calls into values, and SF holds a B-curve's arrays for as long as a check needs them. The
// tests go from conversion, reversal and knot insertion to splines through points, then to
// sampling, curvature and bounding boxes, and finally to lofted surfaces and Bezier pieces.
// Geometry made along the way is mostly deleted by the test that made it, with sources kept until
// the last comparison.
const double kPi = 3.14159265358979323846;

QZ_VECTOR_t Eval(QZ_tag_t curve, double t) {
  QZ_VECTOR_t p{};
  EXPECT_EQ(QZ_CURVE_eval(curve, t, 0, &p), 0);
  return p;
}

double Gap(const QZ_VECTOR_t &a, const QZ_VECTOR_t &b) {
  return std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]);
}

QZ_INTERVAL_t Interval(QZ_tag_t curve) {
  QZ_INTERVAL_t i{};
  EXPECT_EQ(QZ_CURVE_ask_interval(curve, &i), 0);
  return i;
}

// Largest distance from sample points of the B-curve to the original curve.
double Deviation(QZ_tag_t bcurve, QZ_tag_t original) {
  const QZ_INTERVAL_t r = Interval(bcurve);
  double worst = 0;
  for (int i = 0; i <= 20; ++i) {
    // Twenty-one samples, both ends included. Each is projected onto the original because the two
    // curves need not share a parameterisation.
    const QZ_VECTOR_t p = Eval(bcurve, r.value[0] + (r.value[1] - r.value[0]) * i / 20);
    double t = 0;
    // A failed projection returns a distance far above the tolerances used here, so the caller's
    // comparison fails instead of skipping the sample.
    if (QZ_CURVE_parameterise_vector(original, &p, &t) != 0) return 1e9;
    worst = std::max(worst, Gap(p, Eval(original, t)));
  }
  return worst;
}

// Reads a B-curve's data on construction and frees the three arrays on destruction. A copy would
// free them twice, so it is used as a local or as a temporary from which one number is read before
// it dies. The data is a snapshot: after a knot is added a new one must be made.
struct SF {
  QZ_BCURVE_sf_t sf{};
  explicit SF(QZ_tag_t c) { EXPECT_EQ(QZ_BCURVE_ask(c, &sf), 0); }
  ~SF() {
    QZ_MEMORY_free(sf.vertex);
    QZ_MEMORY_free(sf.knot_mult);
    QZ_MEMORY_free(sf.knot);
  }
  // Counts the knots with repetition. For a clamped curve that equals vertices + degree + 1, so an
  // inserted knot must raise this sum and the vertex count by the same amount.
  int MultSum() const {
    int s = 0;
    for (int i = 0; i < sf.n_knots; ++i) s += sf.knot_mult[i];
    return s;
  }
};

// The centre is (1, 2, 3), not the origin, and the axis is z. The oriented box test below depends
// on that centre.
QZ_tag_t Circle(double r) {
  QZ_CIRCLE_sf_t c{{{{1, 2, 3}}, {{0, 0, 1}}, {{1, 0, 0}}}, r};
  QZ_tag_t t = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&c, &t), 0);
  return t;
}

QZ_tag_t Line() {
  // The direction has unit length (0.36 + 0.64 = 1), so the line's parameter is distance from the
  // origin.
  QZ_LINE_sf_t l{{{{0, 0, 0}}, {{0.6, 0.8, 0}}}};
  QZ_tag_t t = 0;
  EXPECT_EQ(QZ_LINE_create(&l, &t), 0);
  return t;
}

TEST(KernelBCurve, ExactConversionsFollowTheCurve) {
  const QZ_tag_t circle = Circle(4), line = Line();
  QZ_ELLIPSE_sf_t e{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 5, 2};
  QZ_tag_t ellipse = 0;
  ASSERT_EQ(QZ_ELLIPSE_create(&e, &ellipse), 0);
  // The second circle case is a full turn starting at 5, so it passes 2 pi on the way, and the
  // ellipse case begins at a negative parameter. Only the line is expected to come out polynomial.
  struct {
    QZ_tag_t curve;
    QZ_INTERVAL_t range;
    bool rational;
  } cases[] = {{line, {{-2, 3}}, false}, {circle, {{0.5, 2.5}}, true}, {circle, {{5.0, 5.0 + 2 * kPi}}, true},
               {ellipse, {{-1, 1}}, true}};
  for (const auto &c : cases) {
    QZ_tag_t b = 0;
    QZ_logical_t exact = QZ_LOGICAL_false;
    // The second flag allows a rational result. A circle or ellipse needs it to be exact, since no
    // polynomial curve follows a conic of that kind exactly.
    ASSERT_EQ(QZ_CURVE_make_bcurve(c.curve, &c.range, QZ_LOGICAL_true, QZ_LOGICAL_true, 1e-6, &b, &exact), 0);
    QZ_class_t klass = 0;
    ASSERT_EQ(QZ_ENTITY_ask_class(b, &klass), 0);
    EXPECT_EQ(klass, QZ_CLASS_bcurve);
    EXPECT_TRUE(exact);
    // The B-curve's interval is read back and not assumed to equal the range asked for; only the
    // end points have to correspond.
    const QZ_INTERVAL_t r = Interval(b);
    EXPECT_LT(Gap(Eval(b, r.value[0]), Eval(c.curve, c.range.value[0])), 1e-9);
    EXPECT_LT(Gap(Eval(b, r.value[1]), Eval(c.curve, c.range.value[1])), 1e-9);
    EXPECT_LT(Deviation(b, c.curve), 1e-9);
    SF sf(b);
    EXPECT_EQ(static_cast<bool>(sf.sf.is_rational), c.rational);
    EXPECT_FALSE(sf.sf.is_periodic);
    // An end knot repeated degree + 1 times clamps the curve, so it starts and ends at its outer
    // control points.
    EXPECT_EQ(sf.sf.knot_mult[0], sf.sf.degree + 1);
    EXPECT_EQ(sf.sf.knot_mult[sf.sf.n_knots - 1], sf.sf.degree + 1);
    QZ_ENTITY_delete(1, &b);
  }
  QZ_tag_t all[] = {circle, line, ellipse};
  QZ_ENTITY_delete(3, all);
}

TEST(KernelBCurve, PolynomialWantedMeansApproximationWithinTolerance) {
  const QZ_tag_t circle = Circle(10);
  const QZ_INTERVAL_t range{{0, kPi}};
  QZ_tag_t b = 0;
  // Starts as true so that the false expected below must have been written by the call.
  QZ_logical_t exact = QZ_LOGICAL_true;
  ASSERT_EQ(QZ_CURVE_make_bcurve(circle, &range, QZ_LOGICAL_true, QZ_LOGICAL_false, 1e-6, &b, &exact), 0);
  EXPECT_FALSE(exact);
  EXPECT_FALSE(SF(b).sf.is_rational);
  EXPECT_LT(Deviation(b, circle), 1e-6);
  // Deviation only shows that the result lies on the circle. A curve covering less of the half
  // turn would pass it too, so the far end is checked separately.
  EXPECT_LT(Gap(Eval(b, Interval(b).value[1]), Eval(circle, kPi)), 1e-6);
  QZ_tag_t both[] = {b, circle};
  QZ_ENTITY_delete(2, both);
}

TEST(KernelBCurve, EdgeCurveOfABodyConverts) {
  QZ_tag_t cyl = kfix::MakeCylinder(5, 20);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, cyl);
  bool converted = false;
  for (QZ_tag_t edge : edges) {
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t range;
    QZ_logical_t along = QZ_LOGICAL_true;
    ASSERT_EQ(QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &range, &along), 0);
    // Edges on other kinds of curve are skipped; the converted flag then makes sure that at least
    // one circle was tried, or the test would pass without checking anything.
    if (klass != QZ_CLASS_circle) continue;
    QZ_tag_t b = 0;
    ASSERT_EQ(QZ_CURVE_make_bcurve(curve, &range, QZ_LOGICAL_true, QZ_LOGICAL_true, 1e-6, &b, nullptr), 0);
    EXPECT_LT(Deviation(b, curve), 1e-9);
    QZ_ENTITY_delete(1, &b);
    converted = true;
  }
  EXPECT_TRUE(converted);
  int faults = -1;
  QZ_check_fault_t *list = nullptr;
  // Converting an edge's curve and deleting the result must leave the body as it was. The fault
  // count starts at -1, so a 0 has been written.
  EXPECT_EQ(QZ_BODY_check(cyl, nullptr, &faults, &list), 0);
  EXPECT_EQ(faults, 0);
  QZ_MEMORY_free(list);
  QZ_ENTITY_delete(1, &cyl);
}

TEST(KernelBCurve, BadConversionArgumentsGiveCodes) {
  const QZ_tag_t line = Line();
  // Starts at 7 so that the first refusal is seen to clear the result.
  QZ_tag_t b = 7;
  const QZ_INTERVAL_t empty{{1, 1}}, fine{{0, 1}};
  EXPECT_EQ(QZ_CURVE_make_bcurve(line, &empty, 1, 1, 1e-6, &b, nullptr), QZ_ERROR_bad_argument);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(QZ_CURVE_make_bcurve(line, nullptr, 1, 1, 1e-6, &b, nullptr), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_CURVE_make_bcurve(line, &fine, 1, 1, 0.0, &b, nullptr), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_CURVE_make_bcurve(0, &fine, 1, 1, 1e-6, &b, nullptr), QZ_ERROR_not_an_entity);
  const QZ_tag_t circle = Circle(1);
  // One and a half turns: longer than the circle's period of 2 pi.
  const QZ_INTERVAL_t tooLong{{0, 3 * kPi}};
  EXPECT_EQ(QZ_CURVE_make_bcurve(circle, &tooLong, 1, 1, 1e-6, &b, nullptr), QZ_ERROR_bad_argument);
  QZ_tag_t both[] = {line, circle};
  QZ_ENTITY_delete(2, both);
}

TEST(KernelBCurve, ReversedCurvesRunTheOtherWay) {
  const QZ_tag_t line = Line(), circle = Circle(3);
  const QZ_INTERVAL_t range{{0, 2}};
  QZ_tag_t b = 0;
  ASSERT_EQ(QZ_CURVE_make_bcurve(circle, &range, 1, 1, 1e-6, &b, nullptr), 0);
  // A line, a circle and a B-curve cut from that circle are reversed in turn, because the bounded
  // B-curve is parameterised differently from the other two.
  for (QZ_tag_t c : {line, circle, b}) {
    QZ_tag_t r = 0;
    ASSERT_EQ(QZ_CURVE_make_curve_reversed(c, &r), 0);
    QZ_class_t a = 0, k = 0;
    QZ_ENTITY_ask_class(c, &a);
    QZ_ENTITY_ask_class(r, &k);
    EXPECT_EQ(a, k);
    const QZ_INTERVAL_t ri = Interval(r);
    // A reversed B-curve is compared end to end, its start with the old end. The line and circle
    // instead have their parameter negated, so the reversed curve at -0.7 is the old curve at 0.7.
    if (k == QZ_CLASS_bcurve) {
      const QZ_INTERVAL_t ci = Interval(c);
      EXPECT_LT(Gap(Eval(r, ri.value[0]), Eval(c, ci.value[1])), 1e-9);
      EXPECT_LT(Gap(Eval(r, ri.value[1]), Eval(c, ci.value[0])), 1e-9);
    } else {
      EXPECT_LT(Gap(Eval(r, -0.7), Eval(c, 0.7)), 1e-9);
    }
    // Asking for one derivative writes two vectors, the point and then the tangent, hence the
    // arrays of two.
    QZ_VECTOR_t d1[2], d2[2];
    ASSERT_EQ(QZ_CURVE_eval(c, 0.9, 1, d1), 0);
    double t = 0;
    // The same point has another parameter on the reversed curve, so it is looked up before the
    // tangents are compared.
    ASSERT_EQ(QZ_CURVE_parameterise_vector(r, &d1[0], &t), 0);
    ASSERT_EQ(QZ_CURVE_eval(r, t, 1, d2), 0);
    // A negative dot product means that the two tangents at the shared point run in opposite
    // directions.
    EXPECT_LT(d1[1].coord[0] * d2[1].coord[0] + d1[1].coord[1] * d2[1].coord[1] + d1[1].coord[2] * d2[1].coord[2], 0);
    QZ_ENTITY_delete(1, &r);
  }
  QZ_tag_t r = 0;
  EXPECT_EQ(QZ_CURVE_make_curve_reversed(0, &r), QZ_ERROR_not_an_entity);
  EXPECT_EQ(QZ_CURVE_make_curve_reversed(line, nullptr), QZ_ERROR_bad_argument);
  QZ_tag_t all[] = {line, circle, b};
  QZ_ENTITY_delete(3, all);
}

TEST(KernelBCurve, AddedKnotKeepsShapeAndTag) {
  const QZ_tag_t circle = Circle(2);
  const QZ_INTERVAL_t range{{0, 3}};
  QZ_tag_t b = 0;
  ASSERT_EQ(QZ_CURVE_make_bcurve(circle, &range, 1, 1, 1e-6, &b, nullptr), 0);
  const QZ_INTERVAL_t r = Interval(b);
  // Insertion changes the curve in place under the same tag, so the old shape must be sampled
  // beforehand.
  std::vector<QZ_VECTOR_t> before;
  for (int i = 0; i <= 10; ++i) before.push_back(Eval(b, r.value[0] + (r.value[1] - r.value[0]) * i / 10));
  int knots = 0, vertices = 0, sum = 0, degree = 0;
  {
    SF s(b);
    knots = s.sf.n_knots, vertices = s.sf.n_vertices, sum = s.MultSum(), degree = s.sf.degree;
  }
  // A value 0.37 of the way along is expected to meet no existing knot; the count of distinct
  // knots below depends on that.
  const double inside = r.value[0] + 0.37 * (r.value[1] - r.value[0]);
  ASSERT_EQ(QZ_BCURVE_add_knot(b, inside), 0);
  ASSERT_EQ(QZ_BCURVE_add_knot(b, inside), 0);
  {
    SF s(b);
    // Two insertions at one value make a single new knot of multiplicity 2: one more distinct
    // knot, but two more vertices and two more in the multiplicity sum.
    EXPECT_EQ(s.sf.n_knots, knots + 1);
    EXPECT_EQ(s.sf.n_vertices, vertices + 2);
    EXPECT_EQ(s.MultSum(), sum + 2);
  }
  for (int i = 0; i <= 10; ++i)
    EXPECT_LT(Gap(Eval(b, r.value[0] + (r.value[1] - r.value[0]) * i / 10), before[i]), 1e-9);
  // Full multiplicity, a value outside the range and a curve of a body are refused.
  for (int m = 2; m < degree; ++m) ASSERT_EQ(QZ_BCURVE_add_knot(b, inside), 0);
  // The value already had multiplicity 2, and the loop raised it to the degree, the most an
  // interior knot may have here. For a quadratic the loop does not run and this is simply the
  // third insertion.
  EXPECT_EQ(QZ_BCURVE_add_knot(b, inside), QZ_ERROR_bad_argument);
  // The end knot is already at its full multiplicity of degree + 1.
  EXPECT_EQ(QZ_BCURVE_add_knot(b, r.value[0]), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_BCURVE_add_knot(b, r.value[1] + 1), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_BCURVE_add_knot(circle, 0.5), QZ_ERROR_wrong_class);
  QZ_tag_t both[] = {b, circle};
  QZ_ENTITY_delete(2, both);
}

TEST(KernelBCurve, AddedKnotRollsBackWithAMark) {
  const QZ_tag_t circle = Circle(2);
  const QZ_INTERVAL_t range{{0, 3}};
  QZ_tag_t b = 0, mark = 0, partition = 0;
  ASSERT_EQ(QZ_CURVE_make_bcurve(circle, &range, 1, 1, 1e-6, &b, nullptr), 0);
  const int vertices = SF(b).sf.n_vertices;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  // The mark is made after the conversion, so going back undoes the knot but keeps the curve and
  // its tag.
  ASSERT_EQ(QZ_PARTITION_make_pmark(partition, &mark), 0);
  ASSERT_EQ(QZ_BCURVE_add_knot(b, 1.1), 0);
  EXPECT_EQ(SF(b).sf.n_vertices, vertices + 1);
  ASSERT_EQ(QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(SF(b).sf.n_vertices, vertices);
  QZ_tag_t both[] = {b, circle};
  QZ_ENTITY_delete(2, both);
}

// ---- splines through points ----

// A polynomial B-curve of a quarter of a circle of radius 10 about z.
QZ_tag_t QuarterArcBcurve() {
  QZ_CIRCLE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 10};
  QZ_tag_t circle = 0, bcurve = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  QZ_INTERVAL_t quarter{{0, kPi / 2}};
  QZ_logical_t exact = 1;
  // With rational results not allowed, the arc is approximated to 1e-6. That gives the polynomial
  // curve the splinewise enquiry requires.
  EXPECT_EQ(QZ_CURVE_make_bcurve(circle, &quarter, QZ_LOGICAL_false, QZ_LOGICAL_false, 1e-6, &bcurve, &exact), 0);
  // The B-curve does not depend on the circle it was made from, so the circle can go at once.
  QZ_ENTITY_delete(1, &circle);
  return bcurve;
}

// Read back and rebuilt, the curve is the same curve: same interval, same points.
TEST(KernelSpline, SplinewiseFormRebuildsTheCurve) {
  const QZ_tag_t original = QuarterArcBcurve();
  QZ_BCURVE_splinewise_t data{};
  ASSERT_EQ(QZ_BCURVE_ask_splinewise(original, &data), 0);
  ASSERT_GE(data.n_points, 2);
  EXPECT_FALSE(data.is_periodic);
  EXPECT_TRUE(data.has_tangents);
  EXPECT_LT(Gap(data.points[0], QZ_VECTOR_t{{10, 0, 0}}), 1e-6);
  EXPECT_LT(Gap(data.points[data.n_points - 1], QZ_VECTOR_t{{0, 10, 0}}), 1e-6);
  // Taking both the tangents and the parameters from the data, not computing them anew, is what
  // allows the rebuilt curve to have the same interval.
  QZ_BCURVE_create_spline_o_t o{3, 1.0, QZ_BCURVE_spline_tangents_given_c, QZ_BCURVE_spline_params_given_c};
  QZ_tag_t rebuilt = 0;
  int status = -1;
  ASSERT_EQ(QZ_BCURVE_create_spline(&data, &o, &rebuilt, &status), 0);
  EXPECT_EQ(status, QZ_BCURVE_spline_ok_c);
  QZ_class_t cls = 0;
  ASSERT_EQ(QZ_ENTITY_ask_class(rebuilt, &cls), 0);
  EXPECT_EQ(cls, QZ_CLASS_bcurve);
  const QZ_INTERVAL_t a = Interval(original), b = Interval(rebuilt);
  // Equal intervals come first because the loop below evaluates both curves at the same parameter,
  // without projection.
  EXPECT_DOUBLE_EQ(a.value[0], b.value[0]);
  EXPECT_DOUBLE_EQ(a.value[1], b.value[1]);
  for (int i = 0; i <= 16; ++i) {
    const double t = a.value[0] + (a.value[1] - a.value[0]) * i / 16;
    EXPECT_LT(Gap(Eval(original, t), Eval(rebuilt, t)), 1e-5) << t;
  }
  // Released only after the rebuild has read it. The cleared pointer also lets the structure be
  // used again in the refusals below.
  QZ_BCURVE_splinewise_f(&data);
  EXPECT_EQ(data.points, nullptr);

  // A rational B-curve has no splinewise form.
  QZ_CIRCLE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 10};
  QZ_tag_t circle = 0, rational = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  QZ_INTERVAL_t quarter{{0, kPi / 2}};
  QZ_logical_t exact = 0;
  ASSERT_EQ(QZ_CURVE_make_bcurve(circle, &quarter, QZ_LOGICAL_true, QZ_LOGICAL_true, 1e-6, &rational, &exact), 0);
  ASSERT_TRUE(exact);
  EXPECT_EQ(QZ_BCURVE_ask_splinewise(rational, &data), QZ_ERROR_not_splinewise);
  EXPECT_EQ(QZ_BCURVE_ask_splinewise(circle, &data), QZ_ERROR_wrong_class);
  QZ_tag_t all[] = {original, rebuilt, circle, rational};
  QZ_ENTITY_delete(4, all);
}

// One row of the table: the points, the condition used at both ends, and the expected code. Code 0
// means that the curve is then checked in detail; any other value means that no curve may be made.
struct SplinewiseCase {
  const char *name;
  std::vector<QZ_VECTOR_t> points;
  int condition;
  QZ_error_t code;
};

// Open curves run from the first point to the last by chord length; periodic ones close smoothly;
// coincident neighbours and mixed conditions are refused and nothing is made.
TEST(KernelSpline, ThroughPointsByEndCondition) {
  // The chords measure 4, 3 and sqrt(16 + 1), so the open curve should run from 0 to about 11.123.
  // The last point is raised to z = 1, which keeps the set from being flat.
  const std::vector<QZ_VECTOR_t> square = {{{0, 0, 0}}, {{4, 0, 0}}, {{4, 3, 0}}, {{0, 3, 1}}};
  // A periodic curve closes from the last point back to the first by itself. A list that repeats
  // its start would therefore have a closing chord of zero length, and is refused like equal
  // neighbours.
  const SplinewiseCase cases[] = {
      {"open", square, QZ_BCURVE_end_open_c, 0},
      {"periodic", square, QZ_BCURVE_end_periodic_c, 0},
      {"equal neighbours", {{{0, 0, 0}}, {{4, 0, 0}}, {{4, 0, 0}}, {{4, 3, 0}}}, QZ_BCURVE_end_open_c, QZ_ERROR_spline_points},
      {"periodic repeats its start", {{{0, 0, 0}}, {{4, 0, 0}}, {{4, 3, 0}}, {{0, 0, 0}}}, QZ_BCURVE_end_periodic_c,
       QZ_ERROR_spline_points},
      {"one point", {{{0, 0, 0}}}, QZ_BCURVE_end_open_c, QZ_ERROR_spline_points},
      {"not finite", {{{0, 0, 0}}, {{NAN, 0, 0}}}, QZ_BCURVE_end_open_c, QZ_ERROR_bad_argument},
  };
  for (const SplinewiseCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<QZ_VECTOR_t> pts = c.points;
    QZ_BCURVE_splinewise_o_t o{1, static_cast<int>(pts.size()), pts.data(), c.condition, c.condition,
                               QZ_BCURVE_fit_interpolate_c};
    QZ_tag_t curve = 0;
    ASSERT_EQ(QZ_BCURVE_create_splinewise(&o, &curve), c.code);
    if (c.code) {
      EXPECT_EQ(curve, 0);
      continue;
    }
    const QZ_INTERVAL_t r = Interval(curve);
    EXPECT_DOUBLE_EQ(r.value[0], 0);
    EXPECT_LT(Gap(Eval(curve, r.value[0]), pts.front()), 1e-9);
    QZ_PARAM_sf_t param{};
    ASSERT_EQ(QZ_CURVE_ask_param(curve, &param), 0);
    if (c.condition == QZ_BCURVE_end_open_c) {
      EXPECT_DOUBLE_EQ(r.value[1], 4 + 3 + std::sqrt(17.0));
      EXPECT_LT(Gap(Eval(curve, r.value[1]), pts.back()), 1e-9);
      EXPECT_EQ(param.periodic, QZ_PARAM_periodic_no_c);
    } else {
      // The periodic interval includes the closing span, so its end returns to the first point and
      // not to the last one given.
      EXPECT_LT(Gap(Eval(curve, r.value[1]), pts.front()), 1e-9);
      EXPECT_EQ(param.periodic, QZ_PARAM_periodic_yes_c);
    }
    // Interpolation means that each given point lies on the curve; finding a parameter for it is
    // the check, and the value itself is not used.
    for (const QZ_VECTOR_t &p : pts) {
      double t = 0;
      EXPECT_EQ(QZ_CURVE_parameterise_vector(curve, &p, &t), 0);
    }
    QZ_ENTITY_delete(1, &curve);
  }
  std::vector<QZ_VECTOR_t> pts = square;
  QZ_BCURVE_splinewise_o_t mixed{1, 4, pts.data(), QZ_BCURVE_end_open_c, QZ_BCURVE_end_periodic_c,
                                 QZ_BCURVE_fit_interpolate_c};
  QZ_tag_t curve = 0;
  EXPECT_EQ(QZ_BCURVE_create_splinewise(&mixed, &curve), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_BCURVE_create_splinewise(nullptr, &curve), QZ_ERROR_bad_argument);
}


// ---- points along curves and oriented boxes ----

struct Output {
  std::vector<QZ_VECTOR_t> points;
  std::vector<double> params;
};
// Runs the sampler and moves its two arrays into vectors, freeing the originals, so the tests need
// no cleanup. The options are taken by value so that a caller can write them in place.
Output OutputVectors(QZ_tag_t curve, QZ_INTERVAL_t range, QZ_CURVE_output_vectors_o_t o) {
  Output out;
  int n = 0;
  QZ_VECTOR_t *pts = nullptr;
  double *ts = nullptr;
  EXPECT_EQ(QZ_CURVE_output_vectors(curve, &range, &o, &n, &pts, &ts), 0);
  out.points.assign(pts, pts + n);
  out.params.assign(ts, ts + n);
  QZ_MEMORY_free(pts);
  QZ_MEMORY_free(ts);
  return out;
}

// Each limit holds on every chord of a quarter circle of radius 10, and the ends are the
// interval's own points exactly.
TEST(KernelCurveOutput, ChordsKeepEveryLimitEndsExact) {
  const QZ_tag_t circle = Circle(10);
  const QZ_INTERVAL_t range{{0.2, 0.2 + kPi / 2}};
  // After the leading member, the options are chord tolerance, angle tolerance and greatest chord
  // length, and -1 leaves a limit out. In the angle and length rows the chord tolerance is loose
  // enough for the named limit to govern.
  struct Case {
    const char *name;
    QZ_CURVE_output_vectors_o_t o;
  } cases[] = {{"chordal 1e-3", {1, 1e-3, -1, -1}},
               {"chordal 1e-6", {1, 1e-6, -1, -1}},
               {"angle 0.05", {1, 1e-2, 0.05, -1}},
               {"chord length 0.5", {1, 1e-2, -1, 0.5}},
               {"defaults", {0, 0, 0, 0}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Output out = OutputVectors(circle, range, c.o);
    ASSERT_GE(out.points.size(), 2u);
    EXPECT_EQ(out.params.front(), range.value[0]);
    EXPECT_EQ(out.params.back(), range.value[1]);
    // Equality is exact, with no tolerance: the first and last points must be the ones that
    // evaluation at the interval's ends gives.
    EXPECT_EQ(Gap(out.points.front(), Eval(circle, range.value[0])), 0);
    EXPECT_EQ(Gap(out.points.back(), Eval(circle, range.value[1])), 0);
    // With no tolerance given, the expected default is a thousandth of the arc length: 1e-3 *
    // 15.708, or about 0.0157.
    const double chordal = c.o.chord_tolerance > 0 ? c.o.chord_tolerance : 1e-3 * 10 * kPi / 2;
    for (size_t i = 1; i < out.points.size(); ++i) {
      // A circle's parameter is its angle, so the step in parameter is also the angle the tangent
      // turns through along the chord.
      const double dt = out.params[i] - out.params[i - 1];
      ASSERT_GT(dt, 0);
      // At a tolerance of 1e-3 a chord may span 2 * acos(1 - 1e-4), about 0.0283 radians, so a
      // quarter turn needs at least 56 chords. The factor just above 1 absorbs rounding.
      EXPECT_LE(10 * (1 - std::cos(dt / 2)), chordal * (1 + 1e-9));  // sagitta of the chord
      if (c.o.angle_tolerance > 0) { EXPECT_LE(dt, c.o.angle_tolerance + 1e-12); }
      if (c.o.max_chord_length > 0) { EXPECT_LE(Gap(out.points[i], out.points[i - 1]), c.o.max_chord_length + 1e-12); }
    }
  }
  const Output coarse = OutputVectors(circle, range, {1, 1e-3, -1, -1});
  const Output fine = OutputVectors(circle, range, {1, 1e-6, -1, -1});
  EXPECT_GT(fine.points.size(), coarse.points.size());
  int n = 0;
  QZ_INTERVAL_t backwards{{1, 0}};
  EXPECT_EQ(QZ_CURVE_output_vectors(circle, &backwards, nullptr, &n, nullptr, nullptr), QZ_ERROR_bad_argument);
  // NaN compares false with every number, so a plain range test could let it through; it has to be
  // refused explicitly.
  QZ_CURVE_output_vectors_o_t nan_tol{1, NAN, -1, -1};
  EXPECT_EQ(QZ_CURVE_output_vectors(circle, &range, &nan_tol, &n, nullptr, nullptr), QZ_ERROR_bad_argument);
  QZ_ENTITY_delete(1, &circle);
}

// The box of a quarter arc spans its chord and its sagitta in the arc's plane; a line's box is the
// segment itself.
// The smallest radius of curvature: none for a line or a straight spline; a circle's radius; an
// ellipse (R1 10, R2 4) bends hardest at the end of its major axis (R2^2 / R1 = 1.6), and over
// [pi/4, pi/2] at pi/4, where its radius is (R1^2 sin^2 + R2^2 cos^2)^1.5 / (R1 R2); the parabola
// y = x^2 as a B-curve: 0.5 at its vertex, inside its span, and 0.5 (1 + 4 x^2)^1.5 at x = 0.5 when
// the interval stops there.
TEST(KernelCurveOutput, MinimumRadiusOverAnInterval) {
  const QZ_AXIS2_sf_t frame{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t circle = 0, ellipse = 0;
  const QZ_CIRCLE_sf_t csf{frame, 5};
  const QZ_ELLIPSE_sf_t esf{frame, 10, 4};
  ASSERT_EQ(QZ_CIRCLE_create(&csf, &circle), 0);
  ASSERT_EQ(QZ_ELLIPSE_create(&esf, &ellipse), 0);
  const QZ_tag_t line = kbt::Line(0, 0, 0, 1, 0, 0);
  // The control points all lie on y = x but are unevenly spaced. The speed varies along the curve
  // while the curvature stays zero, so no radius may be reported.
  const QZ_tag_t straight = kbt::BCurve(3, {0, 0, 0, 1, 1, 0, 2, 2, 0, 5, 5, 0}, {0, 1}, {4, 4});
  // One quadratic span: x = 2t - 1, y = x^2.
  const QZ_tag_t parabola = kbt::BCurve(2, {-1, 1, 0, 0, -1, 0, 1, 1, 0}, {0, 1}, {3, 3});
  // At pi/4 both squares are one half, giving 58^1.5 / 40, or about 11.04. The radius grows to 25
  // at pi/2, so the smallest value on that interval is at its start.
  const double ellipse_quarter = std::pow((100 + 16) / 2.0, 1.5) / 40;
  // The parameter is left unchecked where several places tie: everywhere on the circle, and at
  // both ends of the ellipse's major axis.
  struct Case {
    const char *name;
    QZ_tag_t curve;
    double t0, t1;
    bool found;
    double radius, at;  // at < -1e9: any parameter
  };
  // The parabola rows separate the two places a minimum can be: at t = 0.5 inside the interval,
  // and at the start t = 0.75, where x = 0.5 and the radius is 0.5 * 2^1.5, about 1.414.
  const Case cases[] = {
      {"line", line, -3, 7, false, 0, 0},
      {"straight spline", straight, 0, 1, false, 0, 0},
      {"circle", circle, 0.5, 2, true, 5, -1e10},
      {"whole ellipse", ellipse, 0.3, 0.3 + 2 * M_PI, true, 1.6, -1e10},
      {"ellipse quarter", ellipse, M_PI / 4, M_PI / 2, true, ellipse_quarter, M_PI / 4},
      {"parabola vertex", parabola, 0, 0.9, true, 0.5, 0.5},
      {"parabola stopping at x 0.5", parabola, 0.75, 1, true, 0.5 * std::pow(2.0, 1.5), 0.75},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_INTERVAL_t iv{{c.t0, c.t1}};
    // Starts as true, with the radius at -1, so the rows without a radius show that both false and
    // 0 were written.
    QZ_logical_t found = QZ_LOGICAL_true;
    double radius = -1, at = -1;
    ASSERT_EQ(QZ_CURVE_find_min_radius(c.curve, &iv, &found, &radius, &at), 0);
    EXPECT_EQ(found != 0, c.found);
    if (!c.found) {
      EXPECT_EQ(radius, 0);
      continue;
    }
    EXPECT_NEAR(radius, c.radius, 1e-7 * c.radius);
    if (c.at > -1e9) {
      EXPECT_NEAR(at, c.at, 1e-5);
    }
    // Checked even where the exact place is free: whichever tied minimum is chosen must lie inside
    // the interval asked about.
    EXPECT_GE(at, c.t0);
    EXPECT_LE(at, c.t1);
  }
  QZ_INTERVAL_t bad{{1, 0}}, nan{{0, std::nan("")}};
  QZ_logical_t found = 0;
  double radius = 0;
  EXPECT_EQ(QZ_CURVE_find_min_radius(circle, &bad, &found, &radius, nullptr), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_CURVE_find_min_radius(circle, &nan, &found, &radius, nullptr), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_CURVE_find_min_radius(parabola, &bad, nullptr, &radius, nullptr), QZ_ERROR_bad_argument);
}

TEST(KernelCurveOutput, NonAlignedBoxOfAnArcAndALine) {
  const QZ_tag_t circle = Circle(10);
  const QZ_INTERVAL_t quarter{{0, kPi / 2}};
  QZ_NABOX_sf_t box{};
  ASSERT_EQ(QZ_CURVE_find_non_aligned_box(circle, &quarter, &box), 0);
  // The longest side follows the chord, 10 * sqrt(2), so its half is about 7.071. The second
  // follows the sagitta, 10 * (1 - cos(pi/4)), with a half of about 1.464, and the third is flat.
  EXPECT_NEAR(box.half_sizes[0], 10 * std::sqrt(2.0) / 2, 1e-3);
  EXPECT_NEAR(box.half_sizes[1], 10 * (1 - std::cos(kPi / 4)) / 2, 1e-3);
  EXPECT_NEAR(box.half_sizes[2], 0, 1e-6);
  // The normal may point either way, so only its size along z is compared.
  EXPECT_NEAR(std::fabs(box.basis_set.axis.coord[2]), 1, 1e-6);
  // The circle is centred on (1, 2, 3): the box centre lies on the bisector, between chord and arc.
  const double along = (box.basis_set.location.coord[0] - 1) / std::sqrt(0.5);
  // The bisector of the first quarter turn runs at 45 degrees, so the offsets from the centre in x
  // and y must be equal.
  EXPECT_NEAR(box.basis_set.location.coord[0] - 1, box.basis_set.location.coord[1] - 2, 1e-6);
  // The chord's middle is about 7.071 from the circle's centre and the arc is 10 from it, which
  // puts the box centre half way, at about 8.536.
  EXPECT_NEAR(along, 10 * (1 + std::cos(kPi / 4)) / 2, 1e-3);

  QZ_LINE_sf_t lsf{{{{0, 0, 0}}, {{0.6, 0.8, 0}}}};
  QZ_tag_t line = 0;
  ASSERT_EQ(QZ_LINE_create(&lsf, &line), 0);
  const QZ_INTERVAL_t seg{{0, 5}};
  ASSERT_EQ(QZ_CURVE_find_non_aligned_box(line, &seg, &box), 0);
  // Five units along a unit direction give a half length of 2.5, and a centre at 2.5 * (0.6, 0.8)
  // = (1.5, 2).
  EXPECT_NEAR(box.half_sizes[0], 2.5, 1e-9);
  EXPECT_NEAR(box.half_sizes[1], 0, 1e-9);
  EXPECT_NEAR(std::fabs(box.basis_set.ref_direction.coord[0]), 0.6, 1e-9);
  EXPECT_NEAR(box.basis_set.location.coord[0], 1.5, 1e-9);
  EXPECT_NEAR(box.basis_set.location.coord[1], 2, 1e-9);
  EXPECT_EQ(QZ_CURVE_find_non_aligned_box(line, &seg, nullptr), QZ_ERROR_bad_argument);
  QZ_tag_t all[] = {circle, line};
  QZ_ENTITY_delete(2, all);
}

// ---- lofted B-surfaces ----

// The surface between an arc and a straight B-curve above it: its v = 0 line lies on the arc, its
// v = 1 line on the straight curve, and its middle half way between.
TEST(KernelLoftedBsurf, IsoCurvesAreTheGivenCurves) {
  const QZ_tag_t arc = QuarterArcBcurve();  // radius 10 about z, in z = 0
  QZ_LINE_sf_t lsf{{{{10, 0, 5}}, {{-1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 0}}}};
  QZ_tag_t line = 0, straight = 0, surf = 0;
  ASSERT_EQ(QZ_LINE_create(&lsf, &line), 0);
  // From (10, 0, 5), a length of 10 * sqrt(2) along the diagonal ends at (0, 10, 5), directly
  // above the end of the arc.
  QZ_INTERVAL_t chord{{0, 10 * std::sqrt(2.0)}};
  QZ_logical_t exact = 0;
  // A rational result is not wanted, and a straight segment loses nothing by that, since a
  // polynomial represents it exactly.
  ASSERT_EQ(QZ_CURVE_make_bcurve(line, &chord, QZ_LOGICAL_true, QZ_LOGICAL_false, 1e-8, &straight, &exact), 0);
  ASSERT_EQ(QZ_BCURVE_make_bsurf_lofted(arc, straight, &surf), 0);
  QZ_class_t cls = 0;
  ASSERT_EQ(QZ_ENTITY_ask_class(surf, &cls), 0);
  EXPECT_EQ(cls, QZ_CLASS_bsurf);
  QZ_UVBOX_t box{};
  ASSERT_EQ(QZ_SURF_ask_uvbox(surf, &box), 0);
  for (int i = 0; i <= 8; ++i) {
    // The box stores u low, v low, u high, v high, so u runs between entries 0 and 2 and v between
    // 1 and 3.
    const double u = box.param[0] + (box.param[2] - box.param[0]) * i / 8;
    QZ_VECTOR_t lo{}, hi{}, mid{};
    ASSERT_EQ(QZ_SURF_eval(surf, QZ_UV_t{{u, box.param[1]}}, 0, 0, QZ_LOGICAL_false, &lo), 0);
    ASSERT_EQ(QZ_SURF_eval(surf, QZ_UV_t{{u, box.param[3]}}, 0, 0, QZ_LOGICAL_false, &hi), 0);
    ASSERT_EQ(QZ_SURF_eval(surf, QZ_UV_t{{u, (box.param[1] + box.param[3]) / 2}}, 0, 0, QZ_LOGICAL_false, &mid), 0);
    // The tolerance is looser here than for the straight side because the arc is itself an
    // approximation, made to 1e-6.
    EXPECT_NEAR(std::hypot(lo.coord[0], lo.coord[1]), 10, 1e-5);
    EXPECT_NEAR(lo.coord[2], 0, 1e-12);
    // x + y = 10 is the equation of the straight side seen from above.
    EXPECT_NEAR(hi.coord[0] + hi.coord[1], 10, 1e-9);
    EXPECT_NEAR(hi.coord[2], 5, 1e-9);
    EXPECT_NEAR(mid.coord[2], 2.5, 1e-9);
  }
  QZ_tag_t none = 0;
  // An unbounded line is refused by class; it has to be converted to a B-curve first, as was done
  // for the straight side.
  EXPECT_EQ(QZ_BCURVE_make_bsurf_lofted(arc, line, &none), QZ_ERROR_wrong_class);
  EXPECT_EQ(none, 0);
  QZ_tag_t all[] = {arc, line, straight, surf};
  QZ_ENTITY_delete(4, all);
}

// ---- piecewise form ----

// A cubic through six points splits into its five Bezier pieces and comes back as the same curve
// over [0, 1], piece by piece; pieces that do not meet are refused.
TEST(KernelPiecewise, BezierPiecesAndBack) {
  std::vector<QZ_VECTOR_t> pts = {{{0, 0, 0}}, {{3, 1, 0}}, {{6, 0, 1}}, {{9, -1, 0}}, {{12, 0, 2}}, {{15, 2, 0}}};
  QZ_BCURVE_splinewise_o_t so{1, 6, pts.data(), QZ_BCURVE_end_open_c, QZ_BCURVE_end_open_c, QZ_BCURVE_fit_interpolate_c};
  QZ_tag_t original = 0, rebuilt = 0;
  ASSERT_EQ(QZ_BCURVE_create_splinewise(&so, &original), 0);
  QZ_BCURVE_piecewise_t pw{};
  ASSERT_EQ(QZ_BCURVE_ask_piecewise(original, QZ_BCURVE_piecewise_bezier_c, &pw), 0);
  EXPECT_EQ(pw.degree, 3);
  ASSERT_EQ(pw.n_pieces, 5);
  // Pieces of degree 3 store four control points each, so piece i begins at index 4i and the
  // previous one ends at 4i - 1. The shared joint is therefore stored twice, and the two copies
  // must agree.
  for (int i = 1; i < pw.n_pieces; ++i) EXPECT_LT(Gap(pw.control[i * 4 - 1], pw.control[i * 4]), 1e-12);
  EXPECT_LT(Gap(pw.control[0], pts.front()), 1e-9);
  ASSERT_EQ(QZ_BCURVE_create_piecewise(&pw, &rebuilt), 0);
  const QZ_INTERVAL_t r = Interval(rebuilt);
  EXPECT_DOUBLE_EQ(r.value[0], 0);
  EXPECT_DOUBLE_EQ(r.value[1], 1);
  for (const QZ_VECTOR_t &p : pts) {
    double t = -1;
    EXPECT_EQ(QZ_CURVE_parameterise_vector(rebuilt, &p, &t), 0);
  }
  EXPECT_LT(Gap(Eval(rebuilt, 1), pts.back()), 1e-9);
  // Each piece keeps its shape, mapped linearly onto its fifth of [0, 1].
  SF sf(original);
  // Five spans need six distinct knots; stopping here on any other count protects the reads up to
  // knot 5 in the loop.
  ASSERT_EQ(sf.sf.n_knots, 6);
  // A linear map takes the middle of a span to the middle of its image, so comparing midpoints
  // needs no conversion. For i = 2, t = 0.5 on the rebuilt curve meets the middle of the
  // original's third span.
  for (int i = 0; i < 5; ++i)
    EXPECT_LT(Gap(Eval(rebuilt, (i + 0.5) / 5), Eval(original, (sf.sf.knot[i] + sf.sf.knot[i + 1]) / 2)), 1e-9) << i;
  pw.control[4].coord[0] += 1e-3;      // the second piece no longer starts where the first ends
  QZ_tag_t none = 0;
  EXPECT_EQ(QZ_BCURVE_create_piecewise(&pw, &none), QZ_ERROR_not_connected);
  EXPECT_EQ(none, 0);
  QZ_BCURVE_piecewise_f(&pw);
  // The structure is given to another enquiry just below, so it must not still hold the freed
  // array.
  EXPECT_EQ(pw.control, nullptr);
  EXPECT_EQ(QZ_BCURVE_ask_piecewise(original, 0, &pw), QZ_ERROR_bad_argument);
  QZ_tag_t all[] = {original, rebuilt};
  QZ_ENTITY_delete(2, all);
}

}  // namespace

}  // namespace bcurve_test
