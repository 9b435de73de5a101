/*
 * Checks how an edge is turned into a list of points: a straight edge against exact positions, and
 * an arc against a chord tolerance. Both tests cut a curve to a parameter range, wrap it in a
 * one-edge wire body, discretise that edge, and hand the list back to its own delete call, which
 * also nulls the caller's pointer.
 */
#include "sheetmetal/edge_point_list.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kernel_fixtures.h"

namespace edge_point_list_test {

namespace {

QZ_tag_t EdgeOf(QZ_tag_t curve, double t0, double t1) {
  const QZ_INTERVAL_t bounds{{t0, t1}};
  QZ_tag_t wire = 0;
  EXPECT_EQ(QZ_CURVE_make_wire_body(1, &curve, &bounds, &wire), 0);
  return kfix::Ask(QZ_BODY_ask_edges, wire).front();
}

TEST(EdgePointList, StraightEdgeIsSpacedByChordOverCount) {
  const QZ_tag_t edge = EdgeOf(kbt::Line(0, 0, 0, 1, 0, 0), 0, 1);
  // Count 4 on a length of 1 gives a step of 0.25: points at 0, 0.25 and 0.5, then the edge's end
  // at 1 instead of 0.75. Count 1 leaves just the end.
  const struct {
    int count;
    std::vector<double> xs;
  } cases[] = {{4, {0, 0.25, 0.5, 1}}, {1, {1}}, {2, {0, 1}}};
  for (const auto &c : cases) {
    TWSMEdgePointList *list = nullptr;
    ASSERT_EQ(TWSMDiscretiseEdge(edge, c.count, &list), 0);
    ASSERT_EQ(list->count, static_cast<int>(c.xs.size()));
    for (int i = 0; i < list->count; ++i) EXPECT_NEAR(list->points[i][0], c.xs[i], 1e-12) << c.count;
    EXPECT_EQ(list->start[0], 0);
    EXPECT_EQ(list->end[0], 1);
    TWSMDeleteEdgePointList(&list);
    EXPECT_EQ(list, nullptr);
  }
  TWSMEdgePointList *none = nullptr;
  EXPECT_EQ(TWSMDiscretiseEdge(edge, 0, &none), static_cast<int>(0x80004005u));
  EXPECT_EQ(none, nullptr);
}

TEST(EdgePointList, CurvedEdgeFollowsItsCurveWithinATenthOfAPercent) {
  QZ_CIRCLE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 2};
  QZ_tag_t circle = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  TWSMEdgePointList *list = nullptr;
  ASSERT_EQ(TWSMDiscretiseEdge(EdgeOf(circle, 0, 1.5), 2, &list), 0);
  // Two points are requested, but one chord over 1.5 rad would miss the tolerance by far; with
  // radius 2, equal chords need at least 14 pieces to stay within 0.003.
  ASSERT_GT(list->count, 2);
  EXPECT_NEAR(list->points[0][0], 2, 1e-12);
  EXPECT_NEAR(list->points[list->count - 1][0], 2 * std::cos(1.5), 1e-12);
  // Every chord's middle lies within the tolerance of the circle (length 3 / 1000).
  for (int i = 0; i + 1 < list->count; ++i) {
    const double mx = (list->points[i][0] + list->points[i + 1][0]) / 2;
    const double my = (list->points[i][1] + list->points[i + 1][1]) / 2;
    EXPECT_LT(2 - std::hypot(mx, my), 3e-3 + 1e-9);
  }
  TWSMDeleteEdgePointList(&list);
}

}  // namespace

}  // namespace edge_point_list_test
