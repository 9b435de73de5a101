// Geometry utilities of the contour flange: nearest points, tangents away from a vertex, a ray
// against a curve, the mid point of an edge between two points and a curve projected onto a
// face by a sweep.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "sheetmetal/edge_curve_queries.h"
#include "kernel_fixtures.h"

namespace edge_curve_queries_test {

namespace {

void ExpectPoint(const double p[3], double x, double y, double z) {
  EXPECT_NEAR(p[0], x, 1e-9);
  EXPECT_NEAR(p[1], y, 1e-9);
  EXPECT_NEAR(p[2], z, 1e-9);
}

// A circle of radius r about the z axis through the origin.
QZ_tag_t Circle(double r) {
  QZ_CIRCLE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{0, 0, 0}};
  sf.basis_set.axis = QZ_VECTOR_t{{0, 0, 1}};
  sf.basis_set.ref_direction = QZ_VECTOR_t{{1, 0, 0}};
  sf.radius = r;
  QZ_tag_t c = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &c), 0);
  return c;
}

TEST(FlangeGeometryUtils, ClosestPointOnAnEdge) {
  const QZ_tag_t edge = kbt::LineEdge(0, 0, 0, 10, 0, 0);
  double p[3];
  ASSERT_EQ(TWGetClosestPointOnTopol(edge, 4, 3, 0, p), 0);
  ExpectPoint(p, 4, 0, 0);
  ASSERT_EQ(TWGetClosestPointOnTopol(edge, 12, 1, 0, p), 0);
  ExpectPoint(p, 10, 0, 0);
  EXPECT_NE(TWGetClosestPointOnTopol(0, 1, 1, 1, p), 0);
  ExpectPoint(p, 0, 0, 0);  // written as zeros on failure
}

TEST(FlangeGeometryUtils, TangentsPointAwayFromEachVertex) {
  const QZ_tag_t edge = kbt::LineEdge(0, 0, 0, 10, 0, 0);
  QZ_tag_t v[2];
  ASSERT_EQ(QZ_EDGE_ask_vertices(edge, v), 0);
  double a[3], b[3];
  ASSERT_EQ(TWSMGetEdgeTangentAwayFromVertex(edge, v[0], a), 0);
  ASSERT_EQ(TWSMGetEdgeTangentAwayFromVertex(edge, v[1], b), 0);
  ExpectPoint(a, 1, 0, 0);
  ExpectPoint(b, -1, 0, 0);
  double untouched[3] = {7, 7, 7};
  EXPECT_NE(TWSMGetEdgeTangentAwayFromVertex(0, v[0], untouched), 0);
  ExpectPoint(untouched, 7, 7, 7);
}

TEST(FlangeGeometryUtils, TangentOrZeroWritesZerosOnFailure) {
  const QZ_tag_t edge = kbt::LineEdge(0, 0, 0, 10, 0, 0);
  QZ_tag_t v[2];
  ASSERT_EQ(QZ_EDGE_ask_vertices(edge, v), 0);
  double t[3] = {7, 7, 7};
  ASSERT_EQ(TWSMGetEdgeTangentAwayFromVertexOrZero(edge, v[1], t), 0);
  ExpectPoint(t, -1, 0, 0);
  EXPECT_NE(TWSMGetEdgeTangentAwayFromVertexOrZero(0, v[0], t), 0);
  ExpectPoint(t, 0, 0, 0);
}

// The tangent at a point runs along the edge: a reversed edge negates its curve's tangent.
TEST(FlangeGeometryUtils, TangentAtAPointFollowsTheEdge) {
  const QZ_tag_t edge = kbt::LineEdge(0, 0, 0, 10, 0, 0);
  double t[3];
  ASSERT_EQ(TWSMGetEdgeTangentAtPoint(edge, TWPoint3{4, 0, 0}, t), 0);
  ExpectPoint(t, 1, 0, 0);
  ASSERT_EQ(QZ_EDGE_reverse(edge), 0);
  ASSERT_EQ(TWSMGetEdgeTangentAtPoint(edge, TWPoint3{4, 0, 0}, t), 0);
  ExpectPoint(t, -1, 0, 0);
  // On a half circle of radius 3 about z the edge at (0, 3) runs towards -x.
  QZ_tag_t circleEdge = 0;
  const QZ_INTERVAL_t half{{0, 3.141592653589793}};
  const QZ_tag_t circle = Circle(3);
  QZ_tag_t wire = 0;
  ASSERT_EQ(QZ_CURVE_make_wire_body(1, &circle, &half, &wire), 0);
  ASSERT_EQ(QZ_BODY_ask_first_edge(wire, &circleEdge), 0);
  ASSERT_EQ(TWSMGetEdgeTangentAtPoint(circleEdge, TWPoint3{0, 3, 0}, t), 0);
  ExpectPoint(t, -1, 0, 0);
  double untouched[3] = {7, 7, 7};
  EXPECT_NE(TWSMGetEdgeTangentAtPoint(0, TWPoint3{0, 0, 0}, untouched), 0);
  ExpectPoint(untouched, 7, 7, 7);
}

TEST(FlangeGeometryUtils, RayMeetsTheNearestPointAheadOnly) {
  const QZ_tag_t circle = Circle(5);
  double p[3];
  ASSERT_EQ(TWIntersectRayWithCurve(circle, 0, 0, 0, 1, 0, 0, p), 0);
  ExpectPoint(p, 5, 0, 0);
  ASSERT_EQ(TWIntersectRayWithCurve(circle, -10, 0, 0, 1, 0, 0, p), 0);
  ExpectPoint(p, -5, 0, 0);
  // The circle lies wholly behind the origin.
  EXPECT_EQ(TWIntersectRayWithCurve(circle, 10, 0, 0, 1, 0, 0, p), TW_RAY_MISSES_CURVE);
  // A hit at the origin itself is taken.
  ASSERT_EQ(TWIntersectRayWithCurve(circle, 5, 0, 0, 1, 0, 0, p), 0);
  ExpectPoint(p, 5, 0, 0);
}

TEST(FlangeGeometryUtils, MidPointBetweenTwoPointsFollowsTheEdge) {
  const QZ_tag_t line = kbt::LineEdge(0, 0, 0, 10, 0, 0);
  double p[3];
  ASSERT_EQ(TWSMGetEdgeMidPointBetweenPoints(line, 2, 1, 0, 6, -1, 0, p), 0);
  ExpectPoint(p, 4, 0, 0);
  // A quarter arc from -45 to +45 degrees crosses the circle's zero parameter: the mid point is
  // on the arc, not on the far side.
  const QZ_tag_t circle = Circle(5);
  const double a = M_PI / 4;
  const QZ_tag_t arc = kbt::WireEdge(circle, 2 * M_PI - a, 2 * M_PI + a);
  ASSERT_NE(arc, 0);
  ASSERT_EQ(TWSMGetEdgeMidPointBetweenPoints(arc, 5 * std::cos(-a), 5 * std::sin(-a), 0, 5 * std::cos(a),
                                             5 * std::sin(a), 0, p),
            0);
  ExpectPoint(p, 5, 0, 0);
}

TEST(FlangeGeometryUtils, CurveProjectedOntoAFaceBySweep) {
  // A line above the top of a 10 x 20 x 30 box lands on the top face.
  const QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  const QZ_tag_t top = kbt::FaceAt(box, 2, 30);
  ASSERT_NE(top, 0);
  const QZ_tag_t line = kbt::Line(-2, 0, 40, 1, 0, 0);
  int curve = 0;
  double interval[2];
  TWSMCurveProjection args{top, static_cast<int>(line), {0, 4}, {0, 0, -1}, &curve, interval};
  ASSERT_EQ(TWSMProjectCurveOntoSheetBySweep(args), 0);
  QZ_VECTOR_t ends[2];
  ASSERT_EQ(QZ_CURVE_eval(curve, interval[0], 0, &ends[0]), 0);
  ASSERT_EQ(QZ_CURVE_eval(curve, interval[1], 0, &ends[1]), 0);
  EXPECT_NEAR(ends[0].coord[2], 30, 1e-9);
  EXPECT_NEAR(std::fabs(ends[1].coord[0] - ends[0].coord[0]), 4, 1e-9);
  // Swept away from the face it meets nothing: the imprint's refusal comes back, no curve.
  args.direction[2] = 1;
  curve = 0;
  EXPECT_NE(TWSMProjectCurveOntoSheetBySweep(args), 0);
  EXPECT_EQ(curve, 0);
}

}  // namespace

}  // namespace edge_curve_queries_test
