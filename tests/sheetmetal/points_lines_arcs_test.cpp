/*
 * Checks the point, line and arc helpers against geometry worked out by hand: classing a point on
 * a segment, collinearity, line intersections, circles through three points, and the meeting of a
 * segment with a kernel edge. The first groups work on plain coordinates. The arc and edge tests
 * also create kernel geometry, read it back, and delete it. Degenerate input is covered
 * throughout, and how it is reported differs by helper: a false result, a flag, a class or an
 * error code.
 */
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "sheetmetal/points_lines_arcs.h"

namespace points_lines_arcs_test {

namespace {

constexpr double kPi = 3.141592653589793;

TEST(PointsLines, ClassifyPointOnSegment) {
  // The fourth point misses the end (2, 0, 0) by 5e-9 and still counts as the end, so the ends
  // carry a tolerance larger than that.
  struct Case {
    TWPoint3 p;
    int expected;
  } cases[] = {{{1, 0, 0}, TWSM_INSIDE}, {{3, 0, 0}, TWSM_OUTSIDE}, {{-1, 0, 0}, TWSM_OUTSIDE},
               {{2, 5e-9, 0}, TWSM_AT_END}, {{0, 0, 0}, TWSM_AT_END}};
  for (const Case &c : cases) EXPECT_EQ(TWSMClassifyPointOnSegment({0, 0, 0}, {2, 0, 0}, c.p), c.expected);
}

TEST(PointsLines, Collinearity) {
  EXPECT_TRUE(TWSMArePointsCollinear({0, 0, 0}, {1, 0, 0}, {2, 0, 0}));
  EXPECT_TRUE(TWSMArePointsCollinear({0, 0, 0}, {0, 0, 0}, {5, 3, 1}));  // two coincide
  EXPECT_FALSE(TWSMArePointsCollinear({0, 0, 0}, {1, 0, 0}, {2, 1e-3, 0}));
}

TEST(PointsLines, CoplanarLineIntersection) {
  double out[3];
  const TWPoint3 p0{0, 0, 0}, p1{0, 1, 0};
  const TWDirection3 x{1, 0, 0}, down{0, -1, 0}, up{0, 1, 0}, skewZ{0, 0.6, 0.8};
  ASSERT_TRUE(TWSMIntersectCoplanarLines(&p0, &x, &p1, &down, out));
  EXPECT_NEAR(out[0], 0, 1e-12);
  EXPECT_NEAR(out[1], 0, 1e-12);
  // The meeting point lies behind the second line's start as well as ahead of it.
  ASSERT_TRUE(TWSMIntersectCoplanarLines(&p0, &x, &p1, &up, out));
  EXPECT_NEAR(out[0], 0, 1e-12);
  EXPECT_NEAR(out[1], 0, 1e-12);
  // A diagonal meeting: (0, 0) + s (1, 0) and (3, -3) + t (-1, 1)/sqrt 2 meet at (0, 0).
  const TWPoint3 p2{3, -3, 0};
  const TWDirection3 diag{-1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 0};
  ASSERT_TRUE(TWSMIntersectCoplanarLines(&p0, &x, &p2, &diag, out));
  EXPECT_NEAR(out[0], 0, 1e-9);
  EXPECT_NEAR(out[1], 0, 1e-9);
  // Parallel and skew lines are refused.
  const TWPoint3 p3{0, 1, 1};
  EXPECT_FALSE(TWSMIntersectCoplanarLines(&p0, &x, &p1, &x, out));
  // The second line stays in the plane x = 0 and passes z = 0 at y = 1 - 0.6 * 1.25 = 0.25, so it
  // misses the x axis without being parallel to it.
  EXPECT_FALSE(TWSMIntersectCoplanarLines(&p0, &x, &p3, &skewZ, out));
}

TEST(PointsLines, SameSide) {
  EXPECT_TRUE(TWSMArePointsOnSameSide({{0, 0, 0}, {0, 0, 1}, {1, 1, 0}, {1, 2, 0}}));
  EXPECT_FALSE(TWSMArePointsOnSameSide({{0, 0, 0}, {0, 0, 1}, {1, 1, 0}, {1, -2, 0}}));
}

TEST(PointsLines, Lines2D) {
  double out[3] = {9, 9, 9};
  // The flag starts at -1, so both outcomes, 0 and 1, have to be written by the call.
  int failed = -1;
  TWSMIntersectLines2D({{0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 1, 0}, out, &failed});
  EXPECT_EQ(failed, 0);
  EXPECT_NEAR(out[0], 1, 1e-12);
  EXPECT_NEAR(out[1], 0, 1e-12);
  // The first line's two points coincide and give it no direction, which is reported through the
  // flag.
  TWSMIntersectLines2D({{0, 0, 0}, {0, 0, 0}, {1, -1, 0}, {1, 1, 0}, out, &failed});
  EXPECT_EQ(failed, 1);
}

TEST(Arc3Pt, CircleThroughThreePoints) {
  int circle = 0;
  double interval[2] = {-1, -1};
  // With 0 as the fourth argument the interval covers only the arc from the first to the last
  // point, here half a turn. With 1, as further down, it covers the whole circle.
  ASSERT_EQ(api_arc_3pt({1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, 0, &circle, interval), 0);
  QZ_CIRCLE_sf_t sf{};
  ASSERT_EQ(QZ_CIRCLE_ask(circle, &sf), 0);
  EXPECT_NEAR(sf.radius, 1, 1e-12);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(sf.basis_set.location.coord[i], 0, 1e-12);
  // The points run anticlockwise seen from +z, which sets the axis. The reference direction points
  // at the first point, so the parameter is measured from there.
  EXPECT_EQ(sf.basis_set.axis.coord[2], 1.0);
  EXPECT_EQ(sf.basis_set.ref_direction.coord[0], 1.0);
  EXPECT_NEAR(interval[1] - interval[0], kPi, 1e-9);
  // The interval runs through the middle point.
  QZ_VECTOR_t mid{};
  // Radius and interval length would be the same for the lower half circle. Only the middle point,
  // (0, 1, 0) and not (0, -1, 0), shows that the arc passes through the second point.
  ASSERT_EQ(QZ_CURVE_eval(circle, (interval[0] + interval[1]) / 2, 0, &mid), 0);
  EXPECT_NEAR(mid.coord[1], 1, 1e-9);
  QZ_ENTITY_delete(1, &circle);

  // An off-origin, tilted triple: the centre is equidistant from all three.
  ASSERT_EQ(api_arc_3pt({3, 1, 2}, {1, 3, 2.5}, {-1, 0, 1}, 1, &circle, interval), 0);
  ASSERT_EQ(QZ_CIRCLE_ask(circle, &sf), 0);
  const double *c = sf.basis_set.location.coord;
  for (const TWPoint3 &p : {TWPoint3{3, 1, 2}, TWPoint3{1, 3, 2.5}, TWPoint3{-1, 0, 1}})
    EXPECT_NEAR(std::hypot(std::hypot(p.x - c[0], p.y - c[1]), p.z - c[2]), sf.radius, 1e-9);
  EXPECT_EQ(interval[0], 0);
  EXPECT_EQ(interval[1], 6.283185307179586);
  QZ_ENTITY_delete(1, &circle);

  // A triple whose centre lies behind the bisector of the last two as the construction walks it.
  ASSERT_EQ(api_arc_3pt({30, 0, 0}, {15, -25.98076211353316, 0}, {15, 25.98076211353316, 0}, 1, &circle, interval), 0);
  ASSERT_EQ(QZ_CIRCLE_ask(circle, &sf), 0);
  EXPECT_NEAR(sf.radius, 30, 1e-9);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(sf.basis_set.location.coord[i], 0, 1e-9);
  QZ_ENTITY_delete(1, &circle);
}

TEST(Arc3Pt, DegenerateInputRefused) {
  int circle = 0;
  // Points on one line have no circle of finite radius, and two equal points leave the circle
  // undetermined.
  EXPECT_EQ(api_arc_3pt({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 0, &circle, nullptr), TW_E_INVALIDARG);  // collinear
  EXPECT_EQ(api_arc_3pt({1, 0, 0}, {1, 0, 0}, {2, 3, 0}, 0, &circle, nullptr), TW_E_INVALIDARG);  // P1 = P2
  EXPECT_EQ(api_arc_3pt({1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, 0, nullptr, nullptr), TW_E_INVALIDARG);
  EXPECT_EQ(circle, 0);
}

TEST(SegmentEdge, LinearEdgeHitAndMiss) {
  // A wire edge from (0, -1, 0) to (0, 1, 0).
  QZ_LINE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{0, -1, 0}};
  sf.basis_set.axis = QZ_VECTOR_t{{0, 1, 0}};
  QZ_tag_t line = 0, body = 0, edge = 0;
  ASSERT_EQ(QZ_LINE_create(&sf, &line), 0);
  // The axis has unit length, so the parameter is the distance from the location: 0..2 runs from y
  // = -1 to y = 1.
  QZ_INTERVAL_t bounds{{0, 2}};
  ASSERT_EQ(QZ_CURVE_make_wire_body(1, &line, &bounds, &body), 0);
  ASSERT_EQ(QZ_BODY_ask_first_edge(body, &edge), 0);

  double point[3];
  int segmentClass = -1, edgeClass = -1;
  ASSERT_TRUE(TWSMIntersectSegmentWithEdge({-1, 0, 0}, {1, 0, 0}, edge, point, &segmentClass, &edgeClass, 0, 0));
  EXPECT_NEAR(point[0], 0, 1e-9);
  EXPECT_EQ(segmentClass, TWSM_INSIDE);
  EXPECT_EQ(edgeClass, TWSM_INSIDE);
  // The line beyond the segment still meets the edge: outside the segment.
  ASSERT_TRUE(TWSMIntersectSegmentWithEdge({1, 0.5, 0}, {2, 0.5, 0}, edge, point, &segmentClass, &edgeClass, 0, 0));
  EXPECT_EQ(segmentClass, TWSM_OUTSIDE);
  EXPECT_EQ(edgeClass, TWSM_INSIDE);
  // A parallel segment misses: classes 3 and 3.
  EXPECT_FALSE(TWSMIntersectSegmentWithEdge({1, 0, 0}, {1, 1, 0}, edge, point, &segmentClass, &edgeClass, 0, 0));
  EXPECT_EQ(segmentClass, TWSM_NO_INTERSECTION);
  EXPECT_EQ(edgeClass, TWSM_NO_INTERSECTION);

  TAG_LIST edges, found;
  edges.add(edge);
  ASSERT_EQ(TWSMFindEdgesContainingPoint(&edges, {0, 0.25, 0}, &found), 0);
  EXPECT_EQ(found.valid_count(), 1);
  // The point at y = 1.5 is beyond the edge's end at y = 1 and adds nothing. The count of 1 is
  // left from the first search, so a caller reusing a list has to empty it first.
  ASSERT_EQ(TWSMFindEdgesContainingPoint(&edges, {0, 1.5, 0}, &found), 0);
  EXPECT_EQ(found.valid_count(), 1);  // the output is not emptied
  QZ_ENTITY_delete(1, &body);
}

}  // namespace

}  // namespace points_lines_arcs_test
