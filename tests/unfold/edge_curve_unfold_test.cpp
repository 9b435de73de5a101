#include "unfold/edge_curve_unfold.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal_fixtures.h"
#include "unfold/bend_frames.h"
#include "unfold/kernel_transform.h"

namespace edge_curve_unfold_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kR = 2.0;  // the bend axis runs along y through (0, 0, -2)

// An edge of the circle about the bend axis of radius r, over angles a0..a1 measured from +z
// towards +x, at height y.
QZ_tag_t ArcEdge(double r, double a0, double a1, double y = 0) {
  QZ_CIRCLE_sf_t sf{{{{0, y, -kR}}, {{0, 1, 0}}, {{0, 0, 1}}}, r};
  QZ_tag_t circle = 0, wire = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  const QZ_INTERVAL_t bounds{{a0, a1}};
  EXPECT_EQ(QZ_CURVE_make_wire_body(1, &circle, &bounds, &wire), 0);
  return kfix::Ask(QZ_BODY_ask_edges, wire).front();
}

TEST(EdgeCurveUnfold, AngleAboutTheBendAxisRunsFromPlusZTowardsPlusX) {
  const struct {
    double x, z, angle;
  } cases[] = {{0, 0, 0}, {2, -2, kPi / 2}, {0, -4, kPi}, {-2, -2, 1.5 * kPi}, {1e-13, 0, 0}, {-1e-3, 0, 2 * kPi - 5e-4}};
  for (const auto &c : cases)
    EXPECT_NEAR(TWSMGetPointAngleAboutBendAxis(c.x, 7, c.z, kR), c.angle, 1e-6) << c.x << ", " << c.z;
}

TEST(EdgeCurveUnfold, LineBetweenPointsRunsFromTheFirst) {
  const double a[3] = {0, 1, 0}, b[3] = {2.35619449, 1, 0};
  int curve = 0;
  double interval[2];
  ASSERT_EQ(TWSMCreateLineBetweenPoints(a, b, &curve, interval), 1);
  QZ_VECTOR_t start, end;
  ASSERT_EQ(QZ_CURVE_eval(curve, interval[0], 0, &start), 0);
  ASSERT_EQ(QZ_CURVE_eval(curve, interval[1], 0, &end), 0);
  EXPECT_NEAR(start.coord[0], 0, 1e-12);
  EXPECT_NEAR(end.coord[0], 2.35619449, 1e-12);
  EXPECT_NEAR(interval[1] - interval[0], 2.35619449, 1e-12);
}

TEST(EdgeCurveUnfold, EdgeAcrossTheSeamIsTurnedOffIt) {
  TWTmat rotation;
  int applied = 0;
  double shift = 0;
  ASSERT_EQ(TWSMComputeSeamRotation(ArcEdge(kR, -0.5, 0.5), kR, &rotation, &applied, &shift), 1);
  EXPECT_EQ(applied, 1);
  EXPECT_NEAR(shift, 0.5, 1e-9);
  // The rotation carries the edge's start (angle -0.5) onto the seam.
  const TWPoint3 start = TWMathMakePoint(kR * std::sin(-0.5), 0, -kR + kR * std::cos(-0.5));
  const TWPoint3 moved = TWMathTransformPoint(rotation, start);
  EXPECT_NEAR(TWSMGetPointAngleAboutBendAxis(moved.x, moved.y, moved.z, kR), 0, 1e-9);
}

TEST(EdgeCurveUnfold, EdgeLeavingTheSeamForwardsNeedsNoTurn) {
  TWTmat rotation;
  int applied = 0;
  double shift = -1;
  ASSERT_EQ(TWSMComputeSeamRotation(ArcEdge(kR, 0, 1), kR, &rotation, &applied, &shift), 1);
  EXPECT_EQ(applied, 0);
  // Wholly on one side of the seam: nothing to turn either.
  ASSERT_EQ(TWSMComputeSeamRotation(ArcEdge(kR, 0.5, 2), kR, &rotation, &applied, &shift), 1);
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(shift, 0);
}

TEST(EdgeCurveUnfold, RepeatedPointsGoAndBothEndsStay) {
  const struct {
    std::vector<double> xs, kept;
  } cases[] = {
      {{0, 0, 1, 2}, {0, 1, 2}},           // a repeat at the start keeps the first point
      {{0, 1, 2, 2}, {0, 1, 2}},           // at the end the last point stays
      {{0, 1, 1, 1, 2}, {0, 1, 2}},        // a run collapses to one
      {{0, 1, 2}, {0, 1, 2}},              // nothing to drop
      {{5}, {5}},                          // too few to compare
  };
  for (const auto &c : cases) {
    std::vector<QZ_VECTOR_t> p;
    for (double x : c.xs) p.push_back(QZ_VECTOR_t{{x, 0, 0}});
    QZ_BCURVE_splinewise_o_t o{};
    o.n_positions = static_cast<int>(p.size());
    o.positions = p.data();
    TWSMRemoveDuplicatePoints(&o);
    ASSERT_EQ(o.n_positions, static_cast<int>(c.kept.size()));
    for (int i = 0; i < o.n_positions; ++i) EXPECT_EQ(o.positions[i].coord[0], c.kept[i]);
  }
}

constexpr double kRho = 1.5;
constexpr double kQuarter = 2.35619449;  // kRho * pi / 2

struct Developed {
  PartOutcome outcome;
  int made = -1;
  TWSMUnfoldedCurve curve{};
};

Developed Develop(QZ_tag_t edge, QZ_tag_t mapEdge, int seam = 0, unsigned version = 4) {
  Developed d;
  int rotated = 0;
  d.curve.reserved = 77;
  TWSMUnfoldEdgeCurveArgs args{nullptr, edge, mapEdge, kR, kRho, 0, 0, 0, version, seam, &rotated, &d.made, &d.curve};
  d.outcome = TWSMUnfoldEdgeCurve(args);
  return d;
}

QZ_VECTOR_t At(const TWSMUnfoldedCurve &c, double t) {
  QZ_VECTOR_t p;
  EXPECT_EQ(QZ_CURVE_eval(c.curve, t, 0, &p), 0);
  return p;
}

QZ_class_t ClassOf(QZ_tag_t t) {
  QZ_class_t k = 0;
  EXPECT_EQ(QZ_ENTITY_ask_class(t, &k), 0);
  return k;
}

// The bracket's outer-bend side arc at y = 0, and a copy of the bend face moved into the
// bend's development frame (axis along y through (0, 0, -2)).
struct BracketArc {
  smfix::LBracket l;
  QZ_tag_t modelArc = 0, localArc = 0;
};

BracketArc MakeBracketArc() {
  BracketArc b;
  b.l = smfix::MakeLBracket();
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, b.l.outerBend)) {
    QZ_BOX_t box = ktest::Box(e);
    if (box.coord[4] < 1e-9 && box.coord[1] > -1e-9) b.modelArc = e;
  }
  TWTmat frame;
  EXPECT_NE(TWSMGetCylinderBendLocalTransform(b.l.outerBend, &frame), 0);
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_FACE_make_sheet_body(1, &b.l.outerBend, &sheet), 0);
  EXPECT_EQ(TWTransformBodyByTmat(sheet, frame), 0);
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, sheet)) {
    QZ_BOX_t box = ktest::Box(e);
    if (std::fabs(box.coord[1] - box.coord[4]) < 1e-9 && std::fabs(box.coord[1]) < 1e-9) b.localArc = e;
    if (std::fabs(box.coord[1] - box.coord[4]) < 1e-9 && std::fabs(box.coord[1] + 10) < 1e-9 && !b.localArc)
      b.localArc = e;
  }
  return b;
}

TEST(EdgeCurveUnfold, BendSideArcBecomesAStraightLineOfTheArcLength) {
  const BracketArc b = MakeBracketArc();
  ASSERT_NE(b.modelArc, 0);
  ASSERT_NE(b.localArc, 0);
  const Developed d = Develop(b.localArc, b.modelArc);
  ASSERT_EQ(d.outcome.GetStatus(), 0);
  ASSERT_EQ(d.made, 1);
  EXPECT_EQ(ClassOf(d.curve.curve), QZ_CLASS_line);
  EXPECT_EQ(d.curve.reserved, 77);
  EXPECT_NEAR(std::fabs(d.curve.interval[1] - d.curve.interval[0]), kQuarter, 1e-8);
  const QZ_VECTOR_t a = At(d.curve, d.curve.interval[0]), z = At(d.curve, d.curve.interval[1]);
  EXPECT_NEAR(a.coord[2], 0, 1e-9);
  EXPECT_NEAR(z.coord[2], 0, 1e-9);
  EXPECT_NEAR(std::fabs(a.coord[0] - z.coord[0]), kQuarter, 1e-8);
}

TEST(EdgeCurveUnfold, MapCurveKindOfAnotherDevelopmentMakesNothing) {
  const BracketArc b = MakeBracketArc();
  for (int kind : {2, 6, 9}) {
    ASSERT_EQ(TWSMPutMapCurveAttribute(b.modelArc, kind), 0);
    const Developed d = Develop(b.localArc, b.modelArc);
    EXPECT_EQ(d.outcome.GetStatus(), 0) << kind;
    EXPECT_EQ(d.made, 0) << kind;
    int n = 0;
    ASSERT_EQ(QZ_ENTITY_delete_attribs(b.modelArc, 0, &n), 0);
  }
}

TEST(EdgeCurveUnfold, EndJustBehindTheSeamIsPulledOntoIt) {
  const BracketArc b = MakeBracketArc();
  // Starts at x = -3e-5: without the pull it would map almost a whole turn away.
  const Developed d = Develop(ArcEdge(kR, -1.5e-5, 1.0), b.modelArc);
  ASSERT_EQ(d.outcome.GetStatus(), 0);
  ASSERT_EQ(d.made, 1);
  const QZ_VECTOR_t a = At(d.curve, d.curve.interval[0]);
  EXPECT_NEAR(a.coord[0], 0, 1e-12);
  EXPECT_NEAR(std::fabs(d.curve.interval[1] - d.curve.interval[0]), kRho * 1.0, 1e-6);
}

TEST(EdgeCurveUnfold, ClosedCircleOfKindThreeGoesThroughItsStartQuarterAndHalf) {
  const BracketArc b = MakeBracketArc();
  ASSERT_EQ(TWSMPutMapCurveAttribute(b.modelArc, 3), 0);
  // A circle in the flat plane z = 0, centred at (1.5, 5), radius 1: wholly on the +x side.
  QZ_CIRCLE_sf_t sf{{{{1.5, 5, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 1};
  QZ_tag_t circle = 0, wire = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  const QZ_INTERVAL_t whole{{0, 2 * kPi}};
  ASSERT_EQ(QZ_CURVE_make_wire_body(1, &circle, &whole, &wire), 0);
  const Developed d = Develop(kfix::Ask(QZ_BODY_ask_edges, wire).front(), b.modelArc);
  ASSERT_EQ(d.outcome.GetStatus(), 0);
  ASSERT_EQ(d.made, 1);
  ASSERT_EQ(ClassOf(d.curve.curve), QZ_CLASS_circle);
  QZ_CIRCLE_sf_t flat;
  ASSERT_EQ(QZ_CIRCLE_ask(d.curve.curve, &flat), 0);
  // Start (2.5, 5), quarter (1.5, 6) and half (0.5, 5) mapped by their angle about the axis.
  const double mapped[3][2] = {{std::atan2(2.5, 2) * kRho, 5}, {std::atan2(1.5, 2) * kRho, 6},
                               {std::atan2(0.5, 2) * kRho, 5}};
  for (const auto &m : mapped)
    EXPECT_NEAR(std::hypot(m[0] - flat.basis_set.location.coord[0], m[1] - flat.basis_set.location.coord[1]),
                flat.radius, 1e-8);
  const QZ_VECTOR_t a = At(d.curve, d.curve.interval[0]);
  EXPECT_NEAR(a.coord[0], mapped[0][0], 1e-8);
  EXPECT_NEAR(a.coord[1], 5, 1e-8);
}

QZ_tag_t WireEdge(QZ_tag_t curve, double t0, double t1) {
  const QZ_INTERVAL_t bounds{{t0, t1}};
  QZ_tag_t wire = 0;
  EXPECT_EQ(QZ_CURVE_make_wire_body(1, &curve, &bounds, &wire), 0);
  return kfix::Ask(QZ_BODY_ask_edges, wire).front();
}

// A polyline through the points, as a degree-1 B-curve edge.
QZ_tag_t PolylineEdge(const std::vector<QZ_VECTOR_t> &points) {
  std::vector<double> vertices;
  for (const auto &p : points) vertices.insert(vertices.end(), p.coord, p.coord + 3);
  std::vector<int> mult(points.size(), 1);
  mult.front() = mult.back() = 2;
  std::vector<double> knots;
  for (size_t i = 0; i < points.size(); ++i) knots.push_back(static_cast<double>(i));
  QZ_BCURVE_sf_t sf{};
  sf.degree = 1;
  sf.n_vertices = static_cast<int>(points.size());
  sf.vertex_dim = 3;
  sf.vertex = vertices.data();
  sf.form = QZ_BCURVE_form_unset_c;
  sf.n_knots = static_cast<int>(knots.size());
  sf.knot_mult = mult.data();
  sf.knot = knots.data();
  sf.knot_type = QZ_knot_unset_c;
  QZ_tag_t curve = 0;
  EXPECT_EQ(QZ_BCURVE_create(&sf, &curve), 0);
  return WireEdge(curve, 0, static_cast<double>(points.size() - 1));
}

// The point at angle a (from +z towards +x) and radius r about the bend axis, at height y.
QZ_VECTOR_t OnAxis(double a, double r, double y) {
  return QZ_VECTOR_t{{r * std::sin(a), y, -kR + r * std::cos(a)}};
}

TEST(EdgeCurveUnfold, EllipseIsReportedThenDevelopedThroughSamples) {
  const BracketArc b = MakeBracketArc();
  ASSERT_EQ(TWSMPutMapCurveAttribute(b.modelArc, 4), 0);
  QZ_ELLIPSE_sf_t sf{{{{1.5, 5, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 1, 0.5};
  QZ_tag_t ellipse = 0;
  ASSERT_EQ(QZ_ELLIPSE_create(&sf, &ellipse), 0);
  testing::internal::CaptureStderr();
  const Developed d = Develop(WireEdge(ellipse, 0, kPi), b.modelArc);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "#########Can not Unfold a elliptical curve \n");
  ASSERT_EQ(d.outcome.GetStatus(), 0);
  ASSERT_EQ(d.made, 1);
  EXPECT_EQ(ClassOf(d.curve.curve), QZ_CLASS_bcurve);
  // The ends are mapped exactly: (2.5, 5) and (0.5, 5) by their angles about the axis.
  const QZ_VECTOR_t a = At(d.curve, d.curve.interval[0]), z = At(d.curve, d.curve.interval[1]);
  EXPECT_NEAR(a.coord[0], std::atan2(2.5, 2) * kRho, 1e-8);
  EXPECT_NEAR(z.coord[0], std::atan2(0.5, 2) * kRho, 1e-8);
  EXPECT_NEAR(a.coord[2], 0, 1e-12);
}

int SplineVertices(QZ_tag_t curve) {
  QZ_BCURVE_sf_t sf{};
  EXPECT_EQ(QZ_BCURVE_ask(curve, &sf), 0);
  const int n = sf.n_vertices;
  for (void *p : {static_cast<void *>(sf.vertex), static_cast<void *>(sf.knot_mult), static_cast<void *>(sf.knot)})
    QZ_MEMORY_free(p);
  return n;
}

TEST(EdgeCurveUnfold, OlderVersionsSampleCoarser) {
  QZ_ELLIPSE_sf_t sf{{{{1.5, 5, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 1, 0.5};
  QZ_tag_t ellipse = 0;
  ASSERT_EQ(QZ_ELLIPSE_create(&sf, &ellipse), 0);
  const QZ_tag_t edge = WireEdge(ellipse, 0, kPi);
  testing::internal::CaptureStderr();
  const Developed older = Develop(edge, 0, 0, 3), newer = Develop(edge, 0, 0, 4);
  (void)testing::internal::GetCapturedStderr();
  ASSERT_EQ(older.made, 1);
  ASSERT_EQ(newer.made, 1);
  // A thousandth of the length against 1e-6: the newer curve passes through many more samples.
  EXPECT_LT(SplineVertices(older.curve.curve), SplineVertices(newer.curve.curve));
  const QZ_VECTOR_t a = At(older.curve, older.curve.interval[0]), b = At(newer.curve, newer.curve.interval[0]);
  EXPECT_NEAR(a.coord[0], b.coord[0], 1e-9);
}

TEST(EdgeCurveUnfold, RepeatedFlatSamplesAreDroppedOnceThenTheSplineIsMade) {
  // The middle leg runs straight out from the axis: its samples all land on one flat point.
  const QZ_tag_t kinked = PolylineEdge({OnAxis(0, kR, 0), OnAxis(0.3, kR, 1), OnAxis(0.3, 2.5, 1), OnAxis(0.6, 2.5, 2)});
  const Developed d = Develop(kinked, 0);
  ASSERT_EQ(d.outcome.GetStatus(), 0);
  ASSERT_EQ(d.made, 1);
  EXPECT_EQ(ClassOf(d.curve.curve), QZ_CLASS_bcurve);
  const QZ_VECTOR_t z = At(d.curve, d.curve.interval[1]);
  EXPECT_NEAR(z.coord[0], 0.6 * kRho, 1e-8);
  EXPECT_NEAR(z.coord[1], 2, 1e-8);
  // An edge that is radial throughout leaves one point: the second refusal stands.
  const Developed radial = Develop(PolylineEdge({OnAxis(0.3, kR, 1), OnAxis(0.3, 2.2, 1), OnAxis(0.3, 2.5, 1)}), 0);
  EXPECT_EQ(radial.outcome.GetStatus(), static_cast<int>(0x80004005u));
  EXPECT_EQ(radial.made, 0);
}

TEST(EdgeCurveUnfold, NullEdgeIsAnInvalidArgument) {
  EXPECT_EQ(Develop(0, 0).outcome.GetStatus(), static_cast<int>(0x80070057u));
}

}  // namespace

}  // namespace edge_curve_unfold_test
