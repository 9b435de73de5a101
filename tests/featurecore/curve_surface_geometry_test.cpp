// Curve and surface helpers, checked by measurement on kernel geometry.
#include "featurecore/curve_surface_geometry.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/monikers.h"

namespace coretest {
QZ_tag_t TopFaceAsSheet(QZ_tag_t plate);  // feature_body_utils_test.cpp
}

namespace curve_surface_geometry_test {

namespace {

// Builds a non-rational curve from flat x, y, z triples and distinct knots with multiplicities.
// The multiplicities must add up to vertices + degree + 1: five cubic vertices need 9, as in {4,
// 1, 4}. The caller owns the curve and has to delete it.
QZ_tag_t BCurve(int degree, std::vector<double> vertices, std::vector<double> knots, std::vector<int> mults) {
  QZ_BCURVE_sf_t sf{};
  sf.degree = degree;
  sf.vertex_dim = 3;
  sf.n_vertices = static_cast<int>(vertices.size()) / 3;
  sf.vertex = vertices.data();
  sf.form = QZ_BCURVE_form_unset_c;
  sf.n_knots = static_cast<int>(knots.size());
  sf.knot = knots.data();
  sf.knot_mult = mults.data();
  sf.knot_type = QZ_knot_unset_c;
  QZ_tag_t c = 0;
  EXPECT_EQ(QZ_BCURVE_create(&sf, &c), 0);
  return c;
}

// Holds the arrays that the kernel allocates for a curve's definition and releases them when it
// goes out of scope. The vectors it returns are copies and may outlive it, but pointers taken from
// sf may not. It is a snapshot: later edits of the curve do not show in it.
struct Read {
  QZ_BCURVE_sf_t sf{};
  explicit Read(int curve) { EXPECT_EQ(QZ_BCURVE_ask(curve, &sf), 0); }
  ~Read() { TWReleaseBCurveSF(&sf); }
  std::vector<double> vertices() const { return {sf.vertex, sf.vertex + sf.n_vertices * sf.vertex_dim}; }
  std::vector<double> knots() const { return {sf.knot, sf.knot + sf.n_knots}; }
  std::vector<int> mults() const { return {sf.knot_mult, sf.knot_mult + sf.n_knots}; }
};

void ExpectPoint(const double p[3], double x, double y, double z, double tol = 1e-9) {
  EXPECT_NEAR(p[0], x, tol);
  EXPECT_NEAR(p[1], y, tol);
  EXPECT_NEAR(p[2], z, tol);
}
void ExpectPoint(const TWPoint3 &p, double x, double y, double z, double tol = 1e-9) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

// Boxes that only share the face x = 2 have no common volume and count as not intersecting, while
// uniting them works. In the pair list 7 occurs twice and the first index wins; 1 occurs only as a
// second member, so it is not found.
TEST(Boxes, IntersectUniteAndTouch) {
  const double a[6] = {0, 0, 0, 2, 2, 2}, b[6] = {1, 1, 1, 3, 3, 3}, touching[6] = {2, 0, 0, 4, 2, 2};
  double out[6];
  EXPECT_EQ(TWIntersectBoxes(a, b, out), 0);
  EXPECT_EQ(std::vector<double>(out, out + 6), (std::vector<double>{1, 1, 1, 2, 2, 2}));
  EXPECT_EQ(TWIntersectBoxes(a, touching, out), TW_GEOM_NOT_APPLICABLE);
  EXPECT_EQ(TWUniteBoxes(a, touching, out), 0);
  EXPECT_EQ(std::vector<double>(out, out + 6), (std::vector<double>{0, 0, 0, 4, 2, 2}));
  const int pairs[][2] = {{7, 1}, {9, 2}, {7, 3}};
  EXPECT_EQ(TWFindPairIndexByFirst(7, pairs, 3), 0);
  EXPECT_EQ(TWFindPairIndexByFirst(9, pairs, 3), 1);
  EXPECT_EQ(TWFindPairIndexByFirst(1, pairs, 3), -1);
}

// In a rational vertex the last of the given coordinates is the weight and the others are already
// multiplied by it: {2, 4, 6, 2} is the point (1, 2, 3) with weight 2. Missing coordinates read as
// zero, and dimension 1 holds the weight alone. Non-rational vertices have weight 1. Dimensions
// that do not fit answer 3.
TEST(BCurveVertex, ConversionByDimension) {
  const struct {
    int rational, dimension;
    double vertex[4];
    double point[3], weight;
    int code;
  } rows[] = {
      {1, 4, {2, 4, 6, 2}, {1, 2, 3}, 2, 0}, {1, 3, {2, 4, 2, 0}, {1, 2, 0}, 2, 0}, {1, 1, {3, 0, 0, 0}, {0, 0, 0}, 3, 0},
      {0, 2, {5, 6, 0, 0}, {5, 6, 0}, 1, 0}, {0, 4, {1, 1, 1, 1}, {0, 0, 0}, 1, 3},  {1, 5, {1, 1, 1, 1}, {0, 0, 0}, 1, 3},
  };
  for (const auto &r : rows) {
    TWPoint3 p{9, 9, 9};
    double w = 9;
    EXPECT_EQ(TWBCurveVertexToPointWeight(r.vertex, r.rational, r.dimension, &p, &w), r.code) << r.dimension;
    if (r.code) continue;
    ExpectPoint(p, r.point[0], r.point[1], r.point[2]);
    EXPECT_DOUBLE_EQ(w, r.weight);
    // Converting back must restore the stored form, including the multiplication by the weight.
    double back[4] = {};
    ASSERT_EQ(TWPointWeightToBCurveVertex(p, w, r.rational, r.dimension, back), 0);
    for (int i = 0; i < r.dimension; ++i) EXPECT_DOUBLE_EQ(back[i], r.vertex[i]);
  }
}

// Reversing negates the parameters, so the range [0, 1] becomes [-1, 0] and the point at 0.3 is
// found at -0.3. A second reversal restores vertices, knots and multiplicities exactly, not just
// within a tolerance.
TEST(BCurveEdits, ReverseTwiceGivesTheSameCurve) {
  int c = BCurve(3, {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 0, 6, 1, 0}, {0, 0.4, 1}, {4, 1, 4});
  const Read before(c);
  TWPoint3 p{}, q{};
  ASSERT_EQ(TWEvalCurvePoint(&p, c, 0.3), 0);
  ASSERT_EQ(TWReverseBCurve(&c), 0);
  ASSERT_EQ(TWEvalCurvePoint(&q, c, -0.3), 0);  // the same point from the other end
  ExpectPoint(q, p.x, p.y, p.z);
  ASSERT_EQ(TWReverseBCurve(&c), 0);
  const Read after(c);
  EXPECT_EQ(after.vertices(), before.vertices());
  EXPECT_EQ(after.knots(), before.knots());
  EXPECT_EQ(after.mults(), before.mults());
  QZ_ENTITY_delete(1, &c);
}

// Two quadratic pieces along x (x = 2t on [0, 1] and on [1, 2]) joined and then reduced: the
// same straight curve with one vertex fewer.
TEST(BCurveEdits, ConcatenateAndReduceKeepTheShape) {
  // The knot ranges already meet at 1 and both pieces leave the point (2, 0, 0) at the same speed,
  // which is what allows the join vertex to be dropped later.
  const int a = BCurve(2, {0, 0, 0, 1, 0, 0, 2, 0, 0}, {0, 1}, {3, 3});
  const int b = BCurve(2, {2, 0, 0, 3, 0, 0, 4, 0, 0}, {1, 2}, {3, 3});
  int joined = 0;
  ASSERT_EQ(TWConcatenateBCurves(a, b, &joined), 0);
  {
    // The shared end point is stored once, giving 3 + 3 - 1 = 5 vertices, and the join knot has
    // multiplicity 2, equal to the degree.
    const Read r(joined);
    EXPECT_EQ(r.sf.n_vertices, 5);
    EXPECT_EQ(r.mults(), (std::vector<int>{3, 2, 3}));
  }
  const double other = 0.5;
  ASSERT_EQ(TWReduceJoinKnots(&joined, &other), 0);  // no join there: unchanged
  EXPECT_EQ(Read(joined).sf.n_vertices, 5);
  // A null knot pointer leaves the choice to the function, which finds the join at 1. Its
  // multiplicity drops from 2 to 1 and one vertex goes with it, so the count still balances: 3 + 1
  // + 3 = 4 + 2 + 1.
  ASSERT_EQ(TWReduceJoinKnots(&joined, nullptr), 0);
  const Read r(joined);
  EXPECT_EQ(r.sf.n_vertices, 4);
  EXPECT_EQ(r.mults(), (std::vector<int>{3, 1, 3}));
  // The parameters include the join and both ends, and x = 2t must hold at each, so the
  // parameterisation is kept as well as the shape.
  for (double t : {0.0, 0.25, 0.7, 1.0, 1.6, 2.0}) {
    TWPoint3 p{};
    ASSERT_EQ(TWEvalCurvePoint(&p, joined, t), 0);
    ExpectPoint(p, 2 * t, 0, 0);
  }
  QZ_tag_t all[] = {a, b, joined};
  QZ_ENTITY_delete(3, all);
}

const double kPi = 3.14159265358979323846;

// The count starts at -1, so a check that fails to run cannot be mistaken for one that found no
// faults.
int Faults(int body) {
  int n = -1;
  QZ_check_fault_t *faults = nullptr;
  EXPECT_EQ(QZ_BODY_check(body, nullptr, &n, &faults), 0);
  QZ_MEMORY_free(faults);
  return n;
}

QZ_class_t ClassOf(int tag) {
  QZ_class_t klass = 0;
  EXPECT_EQ(QZ_ENTITY_ask_class(tag, &klass), 0);
  return klass;
}

// The circle lies in z = 0 about the origin with its zero direction along +x, so its parameter is
// the angle from the x axis.
QZ_tag_t Circle(double r) {
  QZ_CIRCLE_sf_t c{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, r};
  QZ_tag_t t = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&c, &t), 0);
  return t;
}

// The base circle is deleted once the B-curve exists, since the B-curve holds its own definition.
// The caller owns the returned arc.
QZ_tag_t ArcBCurve(double r, double a, double b) {
  QZ_tag_t circle = Circle(r), arc = 0;
  const QZ_INTERVAL_t range{{a, b}};
  EXPECT_EQ(QZ_CURVE_make_bcurve(circle, &range, QZ_LOGICAL_true, QZ_LOGICAL_true, 1e-8, &arc, nullptr), 0);
  QZ_ENTITY_delete(1, &circle);
  return arc;
}

QZ_INTERVAL_t Range(int curve) {
  QZ_INTERVAL_t r{};
  EXPECT_EQ(QZ_CURVE_ask_interval(curve, &r), 0);
  return r;
}

// Samples of the curve at evenly spaced parameters.
std::vector<std::vector<double>> Samples(int curve, int n = 12) {
  const QZ_INTERVAL_t r = Range(curve);
  std::vector<std::vector<double>> out;
  // Both ends are included, so n steps give n + 1 points, 13 by default.
  for (int i = 0; i <= n; ++i) {
    TWPoint3 p{};
    EXPECT_EQ(TWEvalCurvePoint(&p, curve, r.value[0] + (r.value[1] - r.value[0]) * i / n), 0);
    out.push_back({p.x, p.y, p.z});
  }
  return out;
}

// Points are paired by index, so this also demands the same parameterisation up to a linear
// change. For curves that keep only their shape, ExpectOnCircle is the fitting check.
void ExpectSameSamples(const std::vector<std::vector<double>> &a, const std::vector<std::vector<double>> &b,
                       double tol = 1e-9) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) ExpectPoint(a[i].data(), b[i][0], b[i][1], b[i][2], tol);
}

// Every sample of the curve lies on the circle of radius r about the origin in z = 0.
void ExpectOnCircle(int curve, double r, double tol = 1e-8) {
  // The 41 samples include many points between the knots, where a wrong weight would pull the
  // curve off the circle although its ends still fit.
  for (const auto &p : Samples(curve, 40)) {
    EXPECT_NEAR(std::hypot(p[0], p[1]), r, tol);
    EXPECT_NEAR(p[2], 0, tol);
  }
}

// The weight is the last coordinate of a vertex: with dimension 4, vertex 1 keeps it at index 7.
// Non-rational curves store none, hence 1.0.
double Weight(const Read &r, int i) { return r.sf.is_rational ? r.sf.vertex[(i + 1) * r.sf.vertex_dim - 1] : 1.0; }

// The arc ends at (2, 0, 0) and (0, 2, 0), and the targets are half a unit away in z. Only the end
// vertices have to move; the vertex count stays the same, and the weights must survive because the
// stored coordinates are multiplied by them.
TEST(BCurveClamp, EndsMoveOntoThePointsKeepingTheirWeights) {
  int arc = ArcBCurve(2, 0, kPi / 2);
  const TWPoint3 a{2, 0, 0.5}, b{0, 2, -0.5};
  const Read before(arc);
  ASSERT_EQ(TWClampBCurveEnds(&arc, a, b), 0);
  const Read after(arc);
  EXPECT_EQ(after.sf.n_vertices, before.sf.n_vertices);
  EXPECT_DOUBLE_EQ(Weight(after, 0), Weight(before, 0));
  EXPECT_DOUBLE_EQ(Weight(after, after.sf.n_vertices - 1), Weight(before, before.sf.n_vertices - 1));
  TWPoint3 p{};
  const QZ_INTERVAL_t r = Range(arc);
  ASSERT_EQ(TWEvalCurvePoint(&p, arc, r.value[0]), 0);
  ExpectPoint(p, 2, 0, 0.5);
  ASSERT_EQ(TWEvalCurvePoint(&p, arc, r.value[1]), 0);
  ExpectPoint(p, 0, 2, -0.5);
  QZ_ENTITY_delete(1, &arc);
}

// A closed periodic cubic through six vertices: clamping it at its own seam point opens it into
// a clamped non-periodic curve of the same shape.
TEST(BCurveClamp, PeriodicCurveIsOpenedWithoutChangingShape) {
  std::vector<double> v;
  for (int i = 0; i < 6; ++i) v.insert(v.end(), {3 * std::cos(i * kPi / 3), 3 * std::sin(i * kPi / 3), 0.2 * i});
  std::vector<double> knots{0, 1, 2, 3, 4, 5, 6};
  // In the periodic form each knot is single and the seven knots bound six spans, one for each
  // vertex. Once clamped, a cubic has end knots of multiplicity 4, degree + 1, as checked below.
  std::vector<int> mults(7, 1);
  QZ_BCURVE_sf_t sf{};
  sf.degree = 3;
  sf.vertex_dim = 3;
  sf.n_vertices = 6;
  sf.vertex = v.data();
  sf.n_knots = 7;
  sf.knot = knots.data();
  sf.knot_mult = mults.data();
  sf.is_periodic = QZ_LOGICAL_true;
  int c = 0;
  ASSERT_EQ(QZ_BCURVE_create(&sf, &c), 0);
  std::vector<std::vector<double>> before;
  for (int i = 0; i <= 12; ++i) {
    TWPoint3 p{};
    ASSERT_EQ(TWEvalCurvePoint(&p, c, i * 0.5), 0);
    before.push_back({p.x, p.y, p.z});
  }
  // Parameters 0 and 6 are one period apart, so both target points are the seam. The ends are thus
  // not displaced, and a change in the samples could only come from the opening itself.
  ASSERT_EQ(TWClampBCurveEnds(&c, TWPointFrom(before.front().data()), TWPointFrom(before.back().data())), 0);
  const Read r(c);
  EXPECT_FALSE(r.sf.is_periodic);
  EXPECT_EQ(r.mults().front(), 4);
  EXPECT_EQ(r.mults().back(), 4);
  EXPECT_EQ(r.knots().front(), 0);
  EXPECT_EQ(r.knots().back(), 6);
  std::vector<std::vector<double>> after;
  for (int i = 0; i <= 12; ++i) {
    TWPoint3 p{};
    ASSERT_EQ(TWEvalCurvePoint(&p, c, i * 0.5), 0);
    after.push_back({p.x, p.y, p.z});
  }
  ExpectSameSamples(after, before);
  QZ_ENTITY_delete(1, &c);
}

// A flag of 0 leaves that end's weight free; its row entry is then not compared. The rows cover
// equal weights, unequal ones, and a target at one end only.
TEST(BCurveEndWeights, TargetsReachedWithoutChangingShape) {
  const struct {
    int setStart, setEnd;
    double start, end;
  } rows[] = {{1, 1, 1.0, 1.0}, {1, 1, 0.5, 3.0}, {1, 0, 2.0, 0}, {0, 1, 0, 0.25}};
  for (const auto &row : rows) {
    int arc = ArcBCurve(5, 0.3, 2.4);
    const QZ_INTERVAL_t range = Range(arc);
    double ws = row.start, we = row.end;
    ASSERT_EQ(TWSetBCurveEndWeights(&arc, row.setStart, &ws, row.setEnd, &we), 0);
    const Read r(arc);
    if (row.setStart) { EXPECT_NEAR(Weight(r, 0), row.start, 1e-12); }
    if (row.setEnd) { EXPECT_NEAR(Weight(r, r.sf.n_vertices - 1), row.end, 1e-12); }
    // The weight arguments are also outputs: on return they hold the weights that the curve really
    // has, including the end for which no target was given.
    EXPECT_DOUBLE_EQ(ws, Weight(r, 0));
    EXPECT_DOUBLE_EQ(we, Weight(r, r.sf.n_vertices - 1));
    EXPECT_EQ(r.knots().front(), range.value[0]);
    EXPECT_EQ(r.knots().back(), range.value[1]);
    // The points may move along the curve when weights change, so the shape is tested by distance
    // from the centre and not by comparing samples at equal parameters.
    ExpectOnCircle(arc, 5);
    TWPoint3 p{};
    ASSERT_EQ(TWEvalCurvePoint(&p, arc, range.value[1]), 0);
    ExpectPoint(p, 5 * std::cos(2.4), 5 * std::sin(2.4), 0);
    QZ_ENTITY_delete(1, &arc);
  }
}

TEST(BCurveEndWeights, UnchangedTargetsAndPolynomialCurves) {
  int arc = ArcBCurve(5, 0.3, 2.4);
  const auto before = Samples(arc);
  double ws = Weight(Read(arc), 0), we = ws;
  {
    const Read r(arc);
    we = Weight(r, r.sf.n_vertices - 1);
  }
  // Asking for the weights that the curve already has must change nothing, so here the samples are
  // compared at equal parameters.
  ASSERT_EQ(TWSetBCurveEndWeights(&arc, 1, &ws, 1, &we), 0);
  ExpectSameSamples(Samples(arc), before);
  // A polynomial curve takes the weight asked for and keeps its points.
  int c = BCurve(3, {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 0, 6, 1, 0}, {0, 0.4, 1}, {4, 1, 4});
  const auto poly = Samples(c);
  double start = 3.0, end = 0;
  // No target is given for the end, so raising the start weight to 3 multiplies all weights by 3.
  // A common factor cancels in the evaluation, which is why the polynomial curve keeps its points.
  ASSERT_EQ(TWSetBCurveEndWeights(&c, 1, &start, 0, &end), 0);
  EXPECT_DOUBLE_EQ(end, 3.0);  // every weight scaled alike
  ExpectSameSamples(Samples(c), poly);
  QZ_tag_t all[] = {arc, c};
  QZ_ENTITY_delete(2, all);
}

// A straight piece x = 2t on [0, 1] and a quadratic leaving (2, 0, 0) along x at speed 4 on
// [5, 6]: after preparing, the knots meet and both first derivatives agree at the join.
TEST(BCurveJoin, PreparedCurvesMeetWithEqualDerivatives) {
  const int line = BCurve(2, {0, 0, 0, 1, 0, 0, 2, 0, 0}, {0, 1}, {3, 3});
  const int quad = BCurve(2, {2, 0, 0, 4, 0, 0, 5, 3, 0}, {5, 6}, {3, 3});
  // The flag chooses whose parameters stay fixed at the join: 1 keeps the second curve, so the
  // knots meet at 5, and 0 keeps the first, so they meet at 1. The speeds at the join are 2 and 4
  // before the call, so one curve has to be rescaled and not merely shifted.
  for (int which : {1, 0}) {
    int a = 0, b = 0;
    ASSERT_EQ(TWPrepareBCurvesForJoin(line, quad, which, &a, &b), 0);
    const QZ_INTERVAL_t ra = Range(a), rb = Range(b);
    EXPECT_EQ(ra.value[1], rb.value[0]);
    EXPECT_EQ(rb.value[0], which ? 5.0 : 1.0);
    TWVector3 ta{}, tb{};
    ASSERT_EQ(TWEvalCurveTangent(&ta, a, ra.value[1]), 0);
    ASSERT_EQ(TWEvalCurveTangent(&tb, b, rb.value[0]), 0);
    ExpectPoint(TWPoint3{ta.x, ta.y, ta.z}, tb.x, tb.y, tb.z);
    int joined = 0;
    ASSERT_EQ(TWConcatenateBCurves(a, b, &joined), 0);
    // Joining must not stretch either piece: the joined range is as long as the two prepared
    // ranges together.
    EXPECT_EQ(Range(joined).value[1] - Range(joined).value[0], (ra.value[1] - ra.value[0]) + (rb.value[1] - rb.value[0]));
    QZ_tag_t made[] = {a, b, joined};
    QZ_ENTITY_delete(3, made);
  }
  const int across = BCurve(1, {2, 0, 0, 2, 5, 0}, {0, 1}, {2, 2});
  int a = 0, b = 0;
  // The second curve starts at the right point but leaves along y, at right angles to the line. No
  // rescaling can make those derivatives equal, so the pair is refused.
  EXPECT_EQ(TWPrepareBCurvesForJoin(line, across, 1, &a, &b), TW_GEOM_NOT_APPLICABLE);
  QZ_tag_t all[] = {line, quad, across};
  QZ_ENTITY_delete(3, all);
}

// Two quarter circles joined end to start: with unit weights at the join the weights still
// change at different rates there, so dropping the join vertex would bend the curve and the
// reduction leaves it alone.
TEST(BCurveJoin, RationalJoinKeepsItsVertex) {
  const int first = ArcBCurve(4, 0, kPi / 2), second = ArcBCurve(4, kPi / 2, kPi);
  int a = 0, b = 0, joined = 0;
  // Preparing is needed before joining, since the two arcs come with their own parameters and
  // weights.
  ASSERT_EQ(TWPrepareBCurvesForJoin(first, second, 1, &a, &b), 0);
  ASSERT_EQ(TWConcatenateBCurves(a, b, &joined), 0);
  ExpectOnCircle(joined, 4);
  const int before = joined, vertices = Read(joined).sf.n_vertices;
  const double join = Range(a).value[1];
  // A refused reduction keeps the tag, the vertex count and the shape, so the caller can go on
  // using the joined curve.
  EXPECT_EQ(TWReduceJoinKnots(&joined, &join), TW_GEOM_NOT_APPLICABLE);
  EXPECT_EQ(joined, before);
  EXPECT_EQ(Read(joined).sf.n_vertices, vertices);
  ExpectOnCircle(joined, 4);
  QZ_tag_t all[] = {first, second, a, b, joined};
  QZ_ENTITY_delete(5, all);
}

// A quarter circle of radius 4 extended by 3 at either end: the new curve has the straight piece
// on the arc's tangent and keeps the arc.
TEST(BCurveExtend, TangentLineBeforeStartOrAfterEnd) {
  for (int atStart : {1, 0}) {
    int circle = Circle(4);
    QZ_INTERVAL_t range{{0, kPi / 2}};
    // The circle's tag and the range are both replaced: the caller gets a B-curve and its full
    // interval. At (4, 0) the tangent is +y, so going back 3 gives (4, -3); at (0, 4) it is -x, so
    // going on 3 gives (-3, 4).
    ASSERT_EQ(TWExtendCurveByTangentLine(&circle, &range, atStart, 3.0), 0);
    EXPECT_EQ(ClassOf(circle), QZ_CLASS_bcurve);
    const QZ_INTERVAL_t r = Range(circle);
    EXPECT_EQ(range.value[0], r.value[0]);
    EXPECT_EQ(range.value[1], r.value[1]);
    TWPoint3 p{}, q{};
    ASSERT_EQ(TWEvalCurvePoint(&p, circle, r.value[0]), 0);
    ASSERT_EQ(TWEvalCurvePoint(&q, circle, r.value[1]), 0);
    if (atStart) {
      ExpectPoint(p, 4, -3, 0);
      ExpectPoint(q, 0, 4, 0);
    } else {
      ExpectPoint(p, 4, 0, 0);
      ExpectPoint(q, -3, 4, 0);
    }
    double length = 0;
    ASSERT_EQ(QZ_CURVE_find_length(circle, &r, &length), 0);
    // The quarter circle contributes 4 * pi / 2 = 2 * pi and the straight piece 3.
    EXPECT_NEAR(length, 2 * kPi + 3, 1e-6);
    // The arc's middle still lies on the curve.
    const TWPoint3 mid{4 * std::cos(kPi / 4), 4 * std::sin(kPi / 4), 0};
    double t = 0;
    TWPoint3 on{};
    // The arc's parameters may differ from the old angles, so the parameter of its middle is
    // looked up from the point before evaluating.
    ASSERT_EQ(TWGetCurveParameterAtPoint(circle, mid, &t), 0);
    ASSERT_EQ(TWEvalCurvePoint(&on, circle, t), 0);
    ExpectPoint(on, mid.x, mid.y, mid.z, 1e-7);
    QZ_ENTITY_delete(1, &circle);
  }
}

TEST(BCurveOfEdge, FullCircleGoesOnceRoundEitherWay) {
  QZ_tag_t cyl = kfix::MakeCylinder(5, 20);
  int circleEdge = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, cyl)) {
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t range;
    QZ_logical_t along = QZ_LOGICAL_true;
    ASSERT_EQ(QZ_EDGE_ask_geometry(e, QZ_LOGICAL_true, &curve, &klass, ends, &range, &along), 0);
    // Later matches overwrite earlier ones; which circular edge is used does not matter to the
    // test.
    if (klass == QZ_CLASS_circle) circleEdge = e;
  }
  ASSERT_NE(circleEdge, 0);
  TWPoint3 start{};
  TWVector3 edgeTangent{};
  ASSERT_EQ(TWGetEdgeStartPoint(&start, circleEdge), 0);
  ASSERT_EQ(TWGetEdgeTangentAtPoint(circleEdge, start, &edgeTangent), 0);
  // A closed edge starts and ends at the same point, so its end points cannot show the direction.
  // The sign of the dot product between the curve's tangent and the edge's tangent does.
  for (int reversed : {0, 1}) {
    int curve = 0;
    QZ_INTERVAL_t range{};
    ASSERT_EQ(TWMakeBCurveOfEdge(circleEdge, reversed, &curve, &range), 0);
    EXPECT_EQ(ClassOf(curve), QZ_CLASS_circle);
    // A closed edge could also give an empty range, because its two ends coincide; the range must
    // be one full turn.
    EXPECT_NEAR(range.value[1] - range.value[0], 2 * kPi, 1e-9);
    TWPoint3 p{};
    TWVector3 tangent{};
    ASSERT_EQ(TWEvalCurvePoint(&p, curve, range.value[0]), 0);
    ExpectPoint(p, start.x, start.y, start.z);
    ASSERT_EQ(TWEvalCurveTangent(&tangent, curve, range.value[0]), 0);
    const double dot = tangent.x * edgeTangent.x + tangent.y * edgeTangent.y + tangent.z * edgeTangent.z;
    EXPECT_EQ(dot > 0, reversed == 0);
    QZ_ENTITY_delete(1, &curve);
  }
  // The edge's own curve belongs to the body, so this confirms that making and deleting the new
  // curves did not disturb it.
  EXPECT_EQ(Faults(cyl), 0);
  QZ_ENTITY_delete(1, &cyl);
}

// A wire edge on a spline: the B-curve ends on the edge's ends, in the edge's direction or
// against it, and covers exactly the edge.
TEST(BCurveOfEdge, SplineEdgeAndItsFin) {
  const int spline = BCurve(3, {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 0, 6, 1, 0}, {0, 0.4, 1}, {4, 1, 4});
  // The edge covers only 0.1 to 0.9 of the spline, so a function that ignored the edge's bounds
  // would return the wrong ends and too great a length.
  const QZ_INTERVAL_t bounds{{0.1, 0.9}};
  QZ_tag_t wire = 0;
  ASSERT_EQ(QZ_CURVE_make_wire_body(1, &spline, &bounds, &wire), 0);
  const QZ_tag_t edge = kfix::Ask(QZ_BODY_ask_edges, wire).at(0);
  TWPoint3 start{}, end{};
  ASSERT_EQ(TWGetEdgeStartPoint(&start, edge), 0);
  ASSERT_EQ(TWGetEdgeEndPoint(&end, edge), 0);
  double edgeLength = 0;
  ASSERT_EQ(QZ_CURVE_find_length(spline, &bounds, &edgeLength), 0);
  for (int reversed : {0, 1}) {
    int curve = 0;
    QZ_INTERVAL_t range{};
    ASSERT_EQ(TWMakeBCurveOfEdge(edge, reversed, &curve, &range), 0);
    EXPECT_EQ(ClassOf(curve), QZ_CLASS_bcurve);
    TWPoint3 p{}, q{};
    ASSERT_EQ(TWEvalCurvePoint(&p, curve, range.value[0]), 0);
    ASSERT_EQ(TWEvalCurvePoint(&q, curve, range.value[1]), 0);
    const TWPoint3 &first = reversed ? end : start, &last = reversed ? start : end;
    ExpectPoint(p, first.x, first.y, first.z, 1e-8);
    ExpectPoint(q, last.x, last.y, last.z, 1e-8);
    // Matching ends alone would accept a different path between them, so the length over the
    // returned range is compared too.
    double length = 0;
    ASSERT_EQ(QZ_CURVE_find_length(curve, &range, &length), 0);
    EXPECT_NEAR(length, edgeLength, 1e-5);
    QZ_ENTITY_delete(1, &curve);
  }
  int curve = 0;
  QZ_INTERVAL_t range{};
  const std::vector<QZ_tag_t> fins = kfix::Ask(QZ_EDGE_ask_fins, edge);
  // The fin variant is tried only when the wire edge has fins, so the test does not depend on how
  // the kernel represents wires.
  if (!fins.empty()) {
    ASSERT_EQ(TWMakeBCurveOfFin(fins[0], &curve, &range), 0);
    QZ_ENTITY_delete(1, &curve);
  }
  // A null edge passes the kernel's own error through to the caller.
  EXPECT_EQ(TWMakeBCurveOfEdge(0, 0, &curve, &range), QZ_ERROR_not_an_entity);
  QZ_tag_t all[] = {wire, spline};
  QZ_ENTITY_delete(2, all);
}

TEST(BCurveOfEdge, FinOfABoxEdgeRunsWithTheFin) {
  QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  const QZ_tag_t edge = kfix::Ask(QZ_BODY_ask_edges, box).at(0);
  // A positive fin runs along its edge and a negative one against it, so the curve must start at
  // the edge's start or at its end accordingly.
  for (QZ_tag_t fin : kfix::Ask(QZ_EDGE_ask_fins, edge)) {
    QZ_logical_t positive = QZ_LOGICAL_true;
    ASSERT_EQ(QZ_FIN_is_positive(fin, &positive), 0);
    int curve = 0;
    QZ_INTERVAL_t range{};
    ASSERT_EQ(TWMakeBCurveOfFin(fin, &curve, &range), 0);
    TWPoint3 p{}, start{}, end{};
    ASSERT_EQ(TWGetEdgeStartPoint(&start, edge), 0);
    ASSERT_EQ(TWGetEdgeEndPoint(&end, edge), 0);
    ASSERT_EQ(TWEvalCurvePoint(&p, curve, range.value[0]), 0);
    const TWPoint3 &first = positive ? start : end;
    ExpectPoint(p, first.x, first.y, first.z);
    QZ_ENTITY_delete(1, &curve);
  }
  EXPECT_EQ(Faults(box), 0);
  QZ_ENTITY_delete(1, &box);
}

TEST(BCurveOfInterval, CircleArcIsExactAndClampedOnItsEnds) {
  const int circle = Circle(3);
  QZ_INTERVAL_t range{{1.0, 2.5}};
  int b = 0, exact = 0;
  // The range goes in as angles on the circle and is used afterwards to evaluate the B-curve, so
  // the ends must be read from it after the call. The exact flag reports that the arc was
  // represented without approximation, which rational B-curves can do for circles.
  ASSERT_EQ(TWMakeBCurveOfCurveInterval(circle, &range, 1e-6, &b, &exact), 0);
  EXPECT_EQ(exact, 1);
  ExpectOnCircle(b, 3);
  TWPoint3 p{};
  ASSERT_EQ(TWEvalCurvePoint(&p, b, range.value[0]), 0);
  ExpectPoint(p, 3 * std::cos(1.0), 3 * std::sin(1.0), 0);
  ASSERT_EQ(TWEvalCurvePoint(&p, b, range.value[1]), 0);
  ExpectPoint(p, 3 * std::cos(2.5), 3 * std::sin(2.5), 0);
  QZ_tag_t all[] = {circle, b};
  QZ_ENTITY_delete(2, all);
}

TEST(RoundRecords, StartUnset) {
  KrMEdgeRadiusPoint point;
  // Filling the record with a non-zero byte first shows that the function sets each checked field
  // itself and does not rely on zeroed memory.
  std::memset(&point, 0x5a, sizeof point);
  TWInitVariableRadiusPoint(&point);
  EXPECT_EQ(point.vertex, 0);
  EXPECT_EQ(point.parameter, -1.0);
  EXPECT_EQ(point.position.x + point.position.y + point.position.z, 0.0);
  EXPECT_EQ(point.radius, -1.0);
  EXPECT_EQ(point.arcLength, -1.0);
  KrMRoundPointInput input;
  std::memset(&input, 0x5a, sizeof input);
  TWInitRoundChainRecord(&input);
  EXPECT_EQ(input.given, 0);
  // Unset positions hold 1e30, while radius and distance hold -1.0. Zero would not do as a mark
  // for a position, since the origin is a valid point.
  EXPECT_EQ(input.position.x, 1e30);
  EXPECT_EQ(input.edgePosition.z, 1e30);
  EXPECT_EQ(input.radius, -1.0);
  EXPECT_EQ(input.distance, -1.0);
  EXPECT_EQ(input.edge, 0);
}

TEST(RoundRecords, MonikerEntryReleasesItsBagOnce) {
  TWMonikerRefEntry entry;
  std::memset(&entry, 0x5a, sizeof entry);
  TWMonikerRefEntry_construct(&entry);
  EXPECT_EQ(entry.edge, 0);
  EXPECT_EQ(entry.bag, 0);
  TWMonikerRefEntry_destroy(&entry);  // nothing to release
  EXPECT_EQ(entry.bag, 0);

  const QZ_tag_t edge = kfix::Ask(QZ_BODY_ask_edges, kfix::MakeBox()).front();
  entry.edge = edge;
  // The entry now owns a real bag, so the next destroy has something to release.
  ASSERT_EQ(KrMCreateEdgeBlendedFaceAttributeBag(0, 0, edge, 7, &entry.bag, 0), 0);
  // Destroying the entry zeroes its bag field, so the tag is saved here to test afterwards that
  // the bag itself was released.
  int bag = entry.bag;
  ASSERT_NE(bag, 0);
  TWMonikerRefEntry_destroy(&entry);
  EXPECT_EQ(entry.bag, 0);
  EXPECT_EQ(entry.edge, edge);
  // The bag is gone: releasing it again is refused.
  EXPECT_NE(KrMMNKRReleaseBag(&bag), 0);
  // The bag field is already 0, so a second destroy has nothing to release. The edge tag is kept
  // because the entry only refers to the edge.
  TWMonikerRefEntry_destroy(&entry);
}

namespace {

// A B-surface over [0, 1] x [0, 1] with Bezier knots in both directions (vertex counts degree + 1),
// u fastest; rational vertices are (x w, y w, z w, w).
QZ_tag_t BezierBSurface(int uDegree, int vDegree, bool rational, const std::vector<double> &vertices) {
  return kbt::BezierPatch(uDegree, vDegree, rational ? 4 : 3, vertices);
}

// With u running fastest the corners come as (0, 0), (1, 0), (0, 1), (1, 1), so the point at (u,
// v) has exactly x = u and y = v. The tests below can therefore read parameters as positions.
QZ_tag_t UnitSquare() { return BezierBSurface(1, 1, false, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}); }

// Asks for the position only, with no derivatives. The parameters may lie outside [0, 1] once a
// side has been extended.
std::vector<double> SurfacePoint(QZ_tag_t surface, double u, double v) {
  QZ_VECTOR_t p{};
  EXPECT_EQ(QZ_SURF_eval(surface, QZ_UV_t{{u, v}}, 0, 0, QZ_LOGICAL_false, &p), 0);
  return {p.coord[0], p.coord[1], p.coord[2]};
}

}  // namespace

TEST(BSurfaceSides, AmountsComeInParameterBoxOrder) {
  // The unit square: every side moves by its own amount, in (u low, v low, u high, v high) order.
  const struct {
    double amounts[4];
    double box[4];  // x and y of the extended square's low and high corners
  } rows[] = {
      {{0.1, 0.2, 0.3, 0.4}, {-0.1, -0.2, 1.3, 1.4}},
      {{0, 0.5, 0, 0}, {0, -0.5, 1, 1}},
      {{1e-9, 0, 0, 2}, {0, 0, 1, 3}},
  };
  for (const auto &r : rows) {
    int surface = UnitSquare();
    const int given = surface;
    const double *a = r.amounts;
    // Amounts are distances outward: a low side moves down by its amount and a high side up, so
    // {0.1, 0.2, 0.3, 0.4} turns the unit square into -0.1..1.3 by -0.2..1.4.
    ASSERT_EQ(TWEditBSplineSurfaceSides(&surface, a[0], a[1], a[2], a[3]), 0);
    EXPECT_NE(surface, given);
    // The function consumes the surface it is given when it changes it, so any other copy of the
    // old tag is invalid afterwards.
    EXPECT_FALSE(kfix::Alive(given));
    QZ_UVBOX_t box{};
    ASSERT_EQ(QZ_SURF_ask_uvbox(surface, &box), 0);
    ExpectPoint(SurfacePoint(surface, box.param[0], box.param[1]).data(), r.box[0], r.box[1], 0);
    ExpectPoint(SurfacePoint(surface, box.param[2], box.param[3]).data(), r.box[2], r.box[3], 0);
    // The mixed corner, low u with high v, shows that extending one direction carries the
    // extension of the other along.
    ExpectPoint(SurfacePoint(surface, box.param[0], box.param[3]).data(), r.box[0], r.box[3], 0);
    // The original square keeps its parameters.
    ExpectPoint(SurfacePoint(surface, 0.25, 0.75).data(), 0.25, 0.75, 0);
    ExpectPoint(SurfacePoint(surface, 1, 1).data(), 1, 1, 0);
  }
}

TEST(BSurfaceSides, RationalCylinderGrowsAlongItsTangents) {
  // A quarter of the cylinder of radius 2 about x, x in [0, 3]: u runs along x, v round the arc
  // from (2, 0) to (0, 2) in (y, z).
  const double w = std::sqrt(0.5);
  // The middle arc vertex has weight cos(45 degrees), which makes the quadratic an exact quarter
  // circle. Two vertices along x for each of three round the arc give the six that degrees 1 and 2
  // require.
  std::vector<double> vertices;
  const double arc[3][3] = {{2, 0, 1}, {2, 2, w}, {0, 2, 1}};
  for (const auto &p : arc)
    for (double x : {0.0, 3.0}) vertices.insert(vertices.end(), {x * p[2], p[0] * p[2], p[1] * p[2], p[2]});
  int surface = BezierBSurface(1, 2, true, vertices);
  ASSERT_NE(surface, 0);
  ASSERT_EQ(TWEditBSplineSurfaceSides(&surface, 0.5, 0, 0, 1.5), 0);
  QZ_UVBOX_t box{};
  ASSERT_EQ(QZ_SURF_ask_uvbox(surface, &box), 0);
  // u low moved back along x by 0.5; v high went on from (0, 2) along the arc's tangent -y.
  ExpectPoint(SurfacePoint(surface, box.param[0], 0).data(), -0.5, 2, 0);
  // The arc ends at (0, 2) in y and z, heading along -y, so 1.5 along the tangent leads to y =
  // -1.5 with z still 2. The extension is flat and does not follow the cylinder.
  ExpectPoint(SurfacePoint(surface, box.param[2], box.param[3]).data(), 3, -1.5, 2);
  ExpectPoint(SurfacePoint(surface, box.param[0], box.param[3]).data(), -0.5, -1.5, 2);
  // The sides with amount 0 keep their parameter limits; only u low and v high move.
  EXPECT_EQ(box.param[1], 0);
  EXPECT_EQ(box.param[2], 1);
  // Within the old range the surface must still be the cylinder, so y * y + z * z stays at 2 * 2.
  for (double v : {0.0, 0.3, 0.7, 1.0}) {
    const std::vector<double> p = SurfacePoint(surface, 0.5, v);
    EXPECT_NEAR(p[1] * p[1] + p[2] * p[2], 4.0, 1e-9) << v;
  }
  QZ_BSURF_sf_t out{};
  ASSERT_EQ(QZ_BSURF_ask(surface, &out), 0);
  EXPECT_TRUE(out.is_rational);
  TWReleaseBSurfSF(&out);
}

TEST(BSurfaceSides, OtherSurfacesAndRefusedAmountsKeepTheSurface) {
  QZ_PLANE_sf_t psf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  int plane = 0;
  ASSERT_EQ(QZ_PLANE_create(&psf, &plane), 0);
  int surface = plane;
  // A surface that is not a B-surface is left alone and still answers 0, so success does not mean
  // that the surface was extended. Callers can compare the tags to find out.
  EXPECT_EQ(TWEditBSplineSurfaceSides(&surface, 1, 1, 1, 1), 0);
  EXPECT_EQ(surface, plane);

  const int square = UnitSquare();
  surface = square;
  // Amounts of 1e-8 in either direction count as no move, so the tiny negative one is not refused
  // as inward.
  EXPECT_EQ(TWEditBSplineSurfaceSides(&surface, 0, 0, 1e-8, -1e-8), 0);
  EXPECT_EQ(surface, square);
  // A side cannot be moved inward; the other amounts are not applied either.
  EXPECT_EQ(TWEditBSplineSurfaceSides(&surface, 0.5, 0, -0.25, 0), TW_GEOM_NOT_APPLICABLE);
  EXPECT_EQ(surface, square);
  QZ_UVBOX_t box{};
  ASSERT_EQ(QZ_SURF_ask_uvbox(surface, &box), 0);
  // The parameter box is still the unit square, so the valid 0.5 was not applied before the
  // refusal of -0.25.
  EXPECT_EQ(std::vector<double>(box.param, box.param + 4), (std::vector<double>{0, 0, 1, 1}));
  surface = 0;
  EXPECT_NE(TWEditBSplineSurfaceSides(&surface, 1, 0, 0, 0), 0);
}

TEST(EdgeConvexityClass, BoxEdgeAndLShapeInnerEdge) {
  const int box = kfix::MakeBox();
  int kind = 0;
  for (int e : kfix::Ask(QZ_BODY_ask_edges, box)) {
    ASSERT_EQ(TWClassifyEdgeConvexity(e, &kind), 0);
    // Kind 1 is the convex case: the material at a box edge fills less than half of the
    // surroundings.
    EXPECT_EQ(kind, 1);
  }
  const int l = kfix::MakeLSolid();
  int concave = 0;
  for (int e : kfix::Ask(QZ_BODY_ask_edges, l)) {
    ASSERT_EQ(TWClassifyEdgeConvexity(e, &kind), 0);
    // Kind 2 is the concave case, found just once, at the inner corner of the L.
    concave += kind == 2;
  }
  EXPECT_EQ(concave, 1);
  int sheet = 0, edge = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(4, 4, nullptr, &sheet), 0);
  QZ_BODY_ask_first_edge(sheet, &edge);
  EXPECT_EQ(TWClassifyEdgeConvexity(edge, &kind), 0);
  // A boundary edge of a sheet has a single face and so no angle to classify; it gets kind 3 and
  // still answers 0.
  EXPECT_EQ(kind, 3);
  QZ_tag_t all[] = {box, l, sheet};
  QZ_ENTITY_delete(3, all);
}

TEST(SurfaceEvaluation, CylinderCurvatureAndPlaneSteps) {
  const int cyl = kfix::MakeCylinder(5, 20);
  int side = 0;
  for (int f : kfix::Ask(QZ_BODY_ask_faces, cyl)) {
    QZ_tag_t s = 0;
    QZ_FACE_ask_surf(f, &s);
    QZ_class_t k = 0;
    QZ_ENTITY_ask_class(s, &k);
    if (k == QZ_CLASS_cyl) side = f;
  }
  ASSERT_NE(side, 0);
  const TWPoint3 at{5, 0, 10};
  const TWVector3 around{0, 1, 0}, up{0, 0, 1};
  TWVector3 n{};
  double k = 0;
  // Round a cylinder of radius 5 the normal curvature is 1 / 5 = 0.2, and along the axis it is 0.
  // Only the size is checked for the first, so the test sets no sign convention.
  ASSERT_EQ(TWEvalFaceNormalCurvature(side, at, around, &n, &k), 0);
  ExpectPoint(TWPoint3{n.x, n.y, n.z}, 1, 0, 0);
  EXPECT_NEAR(std::fabs(k), 0.2, 1e-9);
  ASSERT_EQ(TWEvalFaceNormalCurvature(side, at, up, &n, &k), 0);
  EXPECT_NEAR(k, 0, 1e-9);
  TWVector3 outward{};
  ASSERT_EQ(TWGetFaceOutwardNormal(side, &at, &outward), 0);
  ExpectPoint(TWPoint3{outward.x, outward.y, outward.z}, 1, 0, 0);

  // A plane whose derivatives are the unit x and y axes: the steps are the components.
  QZ_PLANE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  const TWVector3 v{3, -4, 0};
  const double uv[2] = {1, 1};
  double du = 0, dv = 0;
  // The steps solve v = du * Su + dv * Sv for the surface derivatives at uv. With unit axes as
  // derivatives, (3, -4, 0) gives 3 and -4 directly.
  ASSERT_EQ(TWSurfaceParamsAlongVector(plane, v, uv, &du, &dv), 0);
  EXPECT_NEAR(du, 3, 1e-12);
  EXPECT_NEAR(dv, -4, 1e-12);

  // A line through the axis meets the cylinder twice; the answer is the meeting nearer the point.
  QZ_tag_t surf = 0;
  QZ_FACE_ask_surf(side, &surf);
  const TWPoint3 origin{1, 0, 3};
  const TWVector3 along{-1, 0, 0};
  int found = 0;
  TWPoint3 hit{};
  // From x = 1 the line reaches the cylinder at x = 5, a distance of 4, and at x = -5, a distance
  // of 6. The nearer one lies behind the origin as seen along the direction -x, so the search
  // covers the whole line and not just the forward half. Success is 1 here.
  ASSERT_EQ(TWIntersectLineWithSurfaceNearest(origin, along, surf, &found, &hit), 1);
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(hit.x, 5, 1e-7);
  EXPECT_NEAR(hit.y, 0, 1e-7);
  EXPECT_NEAR(hit.z, 3, 1e-7);
  const QZ_tag_t all[] = {cyl, plane};
  QZ_ENTITY_delete(2, all);
}

TEST(EdgePlanes, EndPlaneAndMitreAtABoxCorner) {
  const int box = kfix::MakeBox();
  const int edge = kfix::Ask(QZ_BODY_ask_edges, box)[0];
  TWPoint3 s{}, e{};
  ASSERT_EQ(TWGetEdgeStartPoint(&s, edge), 0);
  ASSERT_EQ(TWGetEdgeEndPoint(&e, edge), 0);
  int plane = 0;
  // The flag 1 selects the start vertex: the plane passes through it, and its normal is the unit
  // vector from there towards the other end of the edge.
  ASSERT_EQ(TWMakePlaneAtEdgeEnd(edge, 1, &plane), 0);
  QZ_PLANE_sf_t sf;
  ASSERT_EQ(QZ_PLANE_ask(plane, &sf), 0);
  const double l = std::sqrt((e.x - s.x) * (e.x - s.x) + (e.y - s.y) * (e.y - s.y) + (e.z - s.z) * (e.z - s.z));
  ExpectPoint(sf.basis_set.axis.coord, (e.x - s.x) / l, (e.y - s.y) / l, (e.z - s.z) / l);
  ExpectPoint(sf.basis_set.location.coord, s.x, s.y, s.z);
  QZ_ENTITY_delete(1, &plane);

  // The other edge leaving the end vertex within one face: its mitre normal bisects the corner.
  QZ_tag_t ends[2];
  QZ_EDGE_ask_vertices(edge, ends);
  const auto faces = kfix::Ask(QZ_EDGE_ask_faces, edge);
  int next = 0, flag = -1, across = 0;
  for (int other : kfix::Ask(QZ_FACE_ask_edges, faces[0])) {
    QZ_tag_t v[2];
    QZ_EDGE_ask_vertices(other, v);
    // Within one face of the box only one other edge shares this vertex, so the match is unique.
    if (other != edge && (v[0] == ends[1] || v[1] == ends[1])) next = other;
  }
  ASSERT_NE(next, 0);
  ASSERT_EQ(TWMakeMitrePlaneAtCommonVertex(edge, next, 0, &plane), 0);
  ASSERT_EQ(QZ_PLANE_ask(plane, &sf), 0);
  TWVector3 te{}, tn{};
  (void)TWGetEdgeTangentAtPoint(edge, e, &te);
  (void)TWGetEdgeTangentAtPoint(next, e, &tn);
  // Square to the corner's bisector plane: equal angles with both edges.
  const double *nrm = sf.basis_set.axis.coord;
  const double le = std::sqrt(te.x * te.x + te.y * te.y + te.z * te.z);
  const double ln = std::sqrt(tn.x * tn.x + tn.y * tn.y + tn.z * tn.z);
  // The tangents are divided by their lengths so that the two values are cosines. Absolute values
  // are used because the tangents follow the edges' own directions, which may point towards the
  // corner or away from it.
  EXPECT_NEAR(std::fabs(nrm[0] * te.x + nrm[1] * te.y + nrm[2] * te.z) / le,
              std::fabs(nrm[0] * tn.x + nrm[1] * tn.y + nrm[2] * tn.z) / ln, 1e-12);
  // The corner is a right angle, so the bisecting plane's normal makes 45 degrees with both edges,
  // and the cosine is sqrt(0.5).
  EXPECT_NEAR(std::fabs(nrm[0] * te.x + nrm[1] * te.y + nrm[2] * te.z) / le, std::sqrt(0.5), 1e-12);
  QZ_ENTITY_delete(1, &plane);

  // Neighbour faces and the edge between two faces at a vertex.
  ASSERT_EQ(TWFindNeighbourFaceAtEdgeEnd(edge, 0, faces[0], &across), 0);
  EXPECT_NE(across, faces[0]);
  EXPECT_NE(across, faces[1]);
  int between = 0;
  // The vertex is needed because two faces may share more than one edge. Passing the same face
  // twice has no answer and is refused below.
  ASSERT_EQ(TWFindEdgeBetweenFacesAtVertex(faces[1], faces[0], ends[1], &between, &flag), 0);
  EXPECT_EQ(between, edge);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(TWFindEdgeBetweenFacesAtVertex(faces[0], faces[0], ends[1], &between, &flag), TW_GEOM_NOT_APPLICABLE);
  QZ_ENTITY_delete(1, &box);
}

TEST(SheetBoundary, LaminarChainsAndLineLeavingTheFace) {
  // A 10 x 10 sheet in the xy plane (normal +z) with a hole: two laminar chains on its shell.
  const QZ_tag_t sheet = coretest::TopFaceAsSheet(kfix::MakePlateWithHole(10, 10, 1, 2));
  ASSERT_NE(sheet, 0);
  std::vector<std::vector<int>> chains;
  const auto shells = kfix::Ask(QZ_BODY_ask_shells, sheet);
  // The chains gather in one list over all shells. The outer boundary and the hole share no
  // vertex, so they stay separate.
  for (QZ_tag_t s : shells) ASSERT_EQ(TWGetLaminarEdgeChainsOfShell(s, &chains), 0);
  ASSERT_EQ(chains.size(), 2u);
  EXPECT_EQ(chains[0].size() + chains[1].size(), 5u);  // four straight edges and the hole's circle
  EXPECT_EQ(TWGetLaminarEdgeChainsOfShell(0, &chains), TW_E_INVALIDARG);

  // From the centre along +x the line meets the hole's circle first, where N x T lies along x.
  // With B = +z and A = +y, C = B x A = -x, so the answer is decided and the mode turns it.
  const TWPointAndVector pb{{0, 0, 1}, {0, 0, 1}};
  const double a[3] = {0, 1, 0}, along[3] = {1, 0, 0};
  int flag0 = -1, flag1 = -1;
  double mid[3];
  ASSERT_EQ(TWLineLeavesSheetFace(sheet, 0, &pb, a, along, &flag0, mid), 0);
  // The middle point is an optional output, and null skips it.
  ASSERT_EQ(TWLineLeavesSheetFace(sheet, 1, &pb, a, along, &flag1, nullptr), 0);
  EXPECT_NE(flag0, flag1);  // the mode turns C around
  EXPECT_NEAR(mid[2], 1, 1e-9);
  const double up[3] = {0, 0, 1};
  const TWPointAndVector far{{0, 0, 50}, {0, 0, 1}};
  // The line runs up through the middle of the hole, so it does not meet the sheet's face; 19 is
  // returned and no side is decided.
  EXPECT_EQ(TWLineLeavesSheetFace(sheet, 0, &far, a, up, &flag0, nullptr), 19);
  const int box = kfix::MakeBox();
  // A solid body is refused with 546, a different code from the missed face, so the caller can
  // tell the two apart.
  EXPECT_EQ(TWLineLeavesSheetFace(box, 0, &pb, a, along, &flag0, nullptr), 546);
  QZ_tag_t all[] = {sheet, box};
  QZ_ENTITY_delete(2, all);
}

}  // namespace

}  // namespace curve_surface_geometry_test
