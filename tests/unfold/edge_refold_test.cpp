#include "unfold/edge_refold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"

namespace edge_refold_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kR = 2.0, kRho = 1.5;

// The bend cylinder of the refold frame: radius 2 about the y axis.
QZ_tag_t BendCylinder() {
  const QZ_CYL_sf_t sf{{{{0, 0, 0}}, {{0, 1, 0}}, {{0, 0, -1}}}, kR};
  QZ_tag_t cyl = 0;
  EXPECT_EQ(QZ_CYL_create(&sf, &cyl), 0);
  return cyl;
}

void ExpectPoint(QZ_tag_t curve, double t, const double want[3]) {
  QZ_VECTOR_t p[1];
  ASSERT_EQ(QZ_CURVE_eval(curve, t, 0, p), 0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[0].coord[i], want[i], 1e-9) << t << " " << i;
}

// The flat strip x from 0 to a quarter of the neutral arc, y from 0 to 5: its edge along y
// stays a line on the cylinder, its edge across the bend becomes a quarter circle.
TEST(EdgeRefold, StraightEdgesAlongAndAcrossTheBend) {
  const double quarter = kRho * kPi / 2;
  const QZ_tag_t strip = kbt::SheetZ(quarter, 5, quarter / 2, 2.5, 0);
  const QZ_tag_t cylinder = BendCylinder();
  struct Case {
    const char *name;
    double x0, y0, x1, y1;  // the flat edge's ends, either way round
    int kind;
    double from[3], to[3], middle[3];
  };
  const double s = std::sqrt(2.0);
  const Case cases[] = {
      {"along the axis", 0, 0, 0, 5, 1, {0, 0, 2}, {0, 5, 2}, {0, 2.5, 2}},
      {"across the bend", 0, 5, quarter, 5, 3, {0, 5, 2}, {2, 5, 0}, {s, 5, s}},
  };
  for (const Case &c : cases) {
    QZ_tag_t edge = 0;
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, strip)) {
      double a[3], b[3];
      ASSERT_TRUE(TW_EDGE_ask_end_points(e, a, b));
      const bool forward = std::fabs(a[0] - c.x0) < 1e-9 && std::fabs(a[1] - c.y0) < 1e-9 &&
                           std::fabs(b[0] - c.x1) < 1e-9 && std::fabs(b[1] - c.y1) < 1e-9;
      const bool backward = std::fabs(b[0] - c.x0) < 1e-9 && std::fabs(b[1] - c.y0) < 1e-9 &&
                            std::fabs(a[0] - c.x1) < 1e-9 && std::fabs(a[1] - c.y1) < 1e-9;
      if (forward || backward) edge = e;
    }
    ASSERT_NE(edge, 0) << c.name;
    int curve = 0, flatType = 0, kind = 0;
    double interval[2];
    PartOutcome outcome;
    ASSERT_TRUE(TWSMRefoldEdge(&outcome, edge, cylinder, kR, kRho, kPi / 2, 1.0, &curve, interval, &flatType, &kind)
                    .Success())
        << c.name;
    EXPECT_EQ(flatType, 1) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
    // The interval runs between the mapped ends the short way, through the mapped middle.
    double a[3], b[3];
    ASSERT_TRUE(TW_EDGE_ask_end_points(edge, a, b));
    const bool reversed = std::fabs(a[0] - c.x0) > 1e-9 || std::fabs(a[1] - c.y0) > 1e-9;
    ExpectPoint(curve, interval[0], reversed ? c.to : c.from);
    ExpectPoint(curve, interval[1], reversed ? c.from : c.to);
    ExpectPoint(curve, (interval[0] + interval[1]) / 2, c.middle);
  }
}

// The slanted flat edge from (0, 0, 0) to (quarter, 4, 0) turns a quarter round the axis while
// it rises 4: a helix of pitch 16 from (0, 0, 2) to (2, 4, 0), in either sense of the edge.
TEST(EdgeRefold, ASlantedEdgeBecomesAHelix) {
  const double quarter = kRho * kPi / 2;
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "forward");
    const QZ_tag_t edge = reversed ? kbt::LineEdge(quarter, 4, 0, 0, 0, 0) : kbt::LineEdge(0, 0, 0, quarter, 4, 0);
    ASSERT_NE(edge, 0);
    int curve = 0, flatType = 0, kind = 0;
    double interval[2];
    PartOutcome outcome;
    ASSERT_TRUE(TWSMRefoldEdge(&outcome, edge, BendCylinder(), kR, kRho, kPi / 2, 1.0, &curve, interval, &flatType,
                               &kind)
                    .Success());
    EXPECT_EQ(flatType, 1);
    EXPECT_EQ(kind, 2);
    const double from[3] = {0, 0, 2}, to[3] = {2, 4, 0};
    ExpectPoint(curve, interval[0], reversed ? to : from);
    ExpectPoint(curve, interval[1], reversed ? from : to);
    // On the cylinder, and rising 16 per turn: y = 16 * angle / (2 pi) from +z towards +x.
    double offCylinder = 0, offPitch = 0;
    for (int i = 0; i <= 64; ++i) {
      QZ_VECTOR_t p[1];
      ASSERT_EQ(QZ_CURVE_eval(curve, interval[0] + (interval[1] - interval[0]) * i / 64, 0, p), 0);
      offCylinder = std::max(offCylinder, std::fabs(std::hypot(p[0].coord[0], p[0].coord[2]) - kR));
      offPitch = std::max(offPitch, std::fabs(p[0].coord[1] - 16 * std::atan2(p[0].coord[0], p[0].coord[2]) / (2 * kPi)));
    }
    EXPECT_LT(offCylinder, 1e-7);
    EXPECT_LT(offPitch, 1e-7);
  }
}

// The helix's profile: the thickness line at the point, radial to the bend axis, centred on it.
TEST(EdgeRefold, TheThicknessLineIsRadialAndCentredOnThePoint) {
  int body = 0;
  ASSERT_EQ(TWSMImprintThicknessLine(0, 3, 2, 1.0, &body), TW_OK);
  const auto edges = kfix::Ask(QZ_BODY_ask_edges, body);
  ASSERT_EQ(edges.size(), 1u);
  double a[3], b[3];
  ASSERT_TRUE(TW_EDGE_ask_end_points(edges[0], a, b));
  const double lo[3] = {0, 3, 1.5}, hi[3] = {0, 3, 2.5};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(std::min(a[k], b[k]), lo[k], 1e-12) << k;
    EXPECT_NEAR(std::max(a[k], b[k]), hi[k], 1e-12) << k;
  }
  EXPECT_TRUE(kfix::Ask(QZ_BODY_ask_faces, body).empty());
  // On the axis there is no radial direction.
  int none = 0;
  EXPECT_EQ(TWSMImprintThicknessLine(0, 3, 0, 1.0, &none), TW_E_FAIL);
  EXPECT_EQ(none, 0);
}

TEST(EdgeRefold, ANullEdgeFails) {
  int curve = 0;
  PartOutcome outcome;
  EXPECT_EQ(TWSMRefoldEdge(&outcome, 0, BendCylinder(), kR, kRho, 0, 1, &curve, nullptr, nullptr, nullptr).GetStatus(),
            TW_E_FAIL);
}

TEST(EdgeRefold, ACircleThroughPointsOnALineOrWithoutACylinderIsRefused) {
  const TWPoint3 a{0, 0, 2}, b{0, 1, 2}, c{0, 2, 2};
  int circle = 0;
  EXPECT_EQ(CreateRefoldedCircle(BendCylinder(), a, b, c, &circle), kTWSMRefoldedCircleRefused);
  EXPECT_EQ(circle, 0);
  EXPECT_EQ(CreateRefoldedCircle(BendCylinder(), a, a, c, &circle), kTWSMRefoldedCircleRefused);
  testing::internal::CaptureStderr();
  EXPECT_EQ(CreateRefoldedCircle(0, a, b, c, &circle), kTWSMRefoldedCircleRefused);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "CreateRefoldedCircle\n");
}

// A flat circle in z = 0 about (cx, cy, 0), as an edge over [t0, t1].
QZ_tag_t FlatCircleEdge(double cx, double cy, double r, double t0, double t1) {
  const QZ_CIRCLE_sf_t sf{{{{cx, cy, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, r};
  QZ_tag_t circle = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  return kbt::WireEdge(circle, t0, t1);
}

// A wavy cubic flat B-curve with 7 distinct knots over [0, 1].
QZ_tag_t FlatBCurveEdge() {
  std::vector<double> vertices;
  for (int i = 0; i < 9; ++i) vertices.insert(vertices.end(), {0.2 + 0.25 * i, 1 + 0.6 * std::sin(1.3 * i), 0.0});
  return kbt::WireEdge(kbt::BCurve(3, vertices, {0, 1.0 / 6, 2.0 / 6, 3.0 / 6, 4.0 / 6, 5.0 / 6, 1}, {4, 1, 1, 1, 1, 1, 4}),
                       0, 1);
}

struct CurvedCase {
  const char *name;
  QZ_tag_t (*make)();
  int flatType;
  int knots;        // of the parameter curve: the sample count; 0 for a conic, carried exactly
  double centre[2];  // of a flat circle
};

constexpr double kFlatRadius = 0.5;

// Every curve lies on the cylinder within 1e-7 and runs from the mapped start to the mapped end.
// A flat circle comes back exact: developed at the neutral radius it is the flat circle. Any
// other curve runs over the flat parameters: at each t it is the flat point at t mapped onto the
// cylinder, through the samples, close between them.
TEST(EdgeRefold, CurvedFlatEdgesBecomeCurvesOnTheCylinder) {
  const CurvedCase cases[] = {
      {"half circle", [] { return FlatCircleEdge(1.2, 2.5, kFlatRadius, 0, kPi); }, 3, 0, {1.2, 2.5}},
      {"whole circle", [] { return FlatCircleEdge(1.2, 2.5, kFlatRadius, 0, 2 * kPi); }, 3, 0, {1.2, 2.5}},
      {"B-curve with 7 knots", FlatBCurveEdge, 5, 9, {0, 0}},
      // theta = pi: where the cylinder's u starts again
      {"circle across the seam", [] { return FlatCircleEdge(kRho * kPi, 2.5, kFlatRadius, 0, kPi); }, 3, 0,
       {kRho * kPi, 2.5}},
  };
  for (const CurvedCase &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t edge = c.make();
    ASSERT_NE(edge, 0);
    const QZ_tag_t cylinder = BendCylinder();
    int curve = 0, flatType = 0, kind = 0;
    double interval[2];
    PartOutcome outcome;
    ASSERT_TRUE(
        TWSMRefoldEdge(&outcome, edge, cylinder, kR, kRho, kPi / 2, 1.0, &curve, interval, &flatType, &kind).Success());
    EXPECT_EQ(kind, 5);
    EXPECT_EQ(flatType, c.flatType);
    QZ_class_t klass = 0;
    ASSERT_EQ(QZ_ENTITY_ask_class(curve, &klass), 0);
    EXPECT_EQ(klass, QZ_CLASS_spcurve);
    QZ_tag_t flat = 0;
    QZ_class_t flatClass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t range{};
    QZ_logical_t sense = QZ_LOGICAL_true;
    ASSERT_EQ(QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &flat, &flatClass, ends, &range, &sense), 0);
    for (int end = 0; end < 2; ++end) {
      double theta = 0, want[3];
      TWPoint3 mapped{};
      ASSERT_TRUE(TWSMMapFlatPointOntoCylinder(TWPointFrom(ends[end]), kR, kRho, &theta, &mapped));
      TWWrite(mapped, want);
      ExpectPoint(curve, interval[end], want);
    }
    QZ_SPCURVE_sf_t sp{};
    ASSERT_EQ(QZ_SPCURVE_ask(curve, &sp), 0);
    QZ_BCURVE_sf_t param{};
    ASSERT_EQ(QZ_BCURVE_ask(sp.curve, &param), 0);
    const auto eval = [&](double t) {
      QZ_VECTOR_t g[1];
      EXPECT_EQ(QZ_CURVE_eval(curve, t, 0, g), 0);
      EXPECT_NEAR(std::hypot(g[0].coord[0], g[0].coord[2]), kR, 1e-7) << " t " << t;
      return g[0];
    };
    if (c.knots) {
      EXPECT_EQ(param.n_knots, c.knots);
      EXPECT_NEAR(interval[0], range.value[0], 1e-9);
      EXPECT_NEAR(interval[1], range.value[1], 1e-9);
      // Through the mapped samples (the knots), near the mapping between them.
      const auto offMapping = [&](double t) {
        QZ_VECTOR_t f[1];
        EXPECT_EQ(QZ_CURVE_eval(flat, t, 0, f), 0);
        const QZ_VECTOR_t g = eval(t);
        double theta = 0;
        TWPoint3 want{};
        EXPECT_TRUE(TWSMMapFlatPointOntoCylinder(TWPointFrom(f[0]), kR, kRho, &theta, &want));
        return std::hypot(std::hypot(g.coord[0] - want.x, g.coord[1] - want.y), g.coord[2] - want.z);
      };
      for (int i = 0; i < param.n_knots; ++i) EXPECT_LT(offMapping(param.knot[i]), 1e-7) << " knot " << i;
      for (int i = 0; i + 1 < param.n_knots; ++i)
        EXPECT_LT(offMapping((param.knot[i] + param.knot[i + 1]) / 2), 1e-2) << " span " << i;
    } else {
      double off = 0;
      for (int i = 0; i <= 128; ++i) {
        const QZ_VECTOR_t g = eval(interval[0] + (interval[1] - interval[0]) * i / 128);
        double theta = std::atan2(g.coord[0], g.coord[2]);
        if (theta < 0) theta += 2 * kPi;
        off = std::max(off, std::fabs(std::hypot(kRho * theta - c.centre[0], g.coord[1] - c.centre[1]) - kFlatRadius));
      }
      EXPECT_LT(off, 1e-7);
    }
    // u runs on without a jump of the period where the curve crosses the seam.
    const int dim = param.vertex_dim;
    const auto u = [&](int i) { return param.vertex[dim * i] / (param.is_rational ? param.vertex[dim * i + dim - 1] : 1); };
    for (int i = 1; i < param.n_vertices; ++i) EXPECT_LT(std::fabs(u(i) - u(i - 1)), kPi) << " vertex " << i;
    for (void *a : {static_cast<void *>(param.vertex), static_cast<void *>(param.knot_mult),
                    static_cast<void *>(param.knot)})
      QZ_MEMORY_free(a);
  }
}

struct AngleCase {
  TWPoint3 b;
  double angle;
};

// About the y axis from +z to +x: a quarter turn when B lies between, three quarters when B lies
// the long way round.
TEST(EdgeRefold, AngleAboutAnAxisGoesThePointBsWay) {
  const TWPoint3 A{0, 3, 1}, C{1, 3, 0}, axisPoint{0, 0, 0};
  const double s = std::sqrt(0.5);
  for (const AngleCase &k : {AngleCase{{s, 3, s}, kPi / 2}, AngleCase{{-s, 3, -s}, 3 * kPi / 2}}) {
    TWVector3 direction{0, 1, 0};
    EXPECT_NEAR(TWSMComputeAngleBetweenPointsAboutAxis(A, k.b, C, axisPoint, &direction), k.angle, 1e-12);
    EXPECT_NEAR(std::fabs(direction.y), 1, 1e-12);
  }
}

}  // namespace

}  // namespace edge_refold_test
