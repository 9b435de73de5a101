/*
 * Checks how an existing edge of a plate is chosen for a flange from a line, a segment on it and
 * an optional candidate list. The fixture makes a fresh plate for each test, looks up the expected
 * edge by its end points and passes the request on with the line's direction fixed along x. The
 * last test calls the nearest-edge pick directly, with its own lists.
 */
#include "flange/flange_edge_pick.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <utility>

#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal_fixtures.h"

namespace flange_edge_pick_test {

namespace {

// The plate 20 x 10 x 1 of the fixtures: x in [-10, 10], y in [-5, 5], z in [0, 1].
class FlangeEdgePick : public ::testing::Test {
 protected:
  void SetUp() override { plate_ = smfix::MakePlate(20, 10, 1); }
  void TearDown() override { QZ_ENTITY_delete(1, &plate_.body); }
  // Uses EXPECT because ASSERT needs a void function; a failed lookup is reported and the test
  // goes on with whatever e holds.
  int Edge(TWPoint3 a, TWPoint3 b) {
    int e = 0;
    EXPECT_EQ(TWFindEdgeByEndPoints(plate_.body, &a, &b, &e), 0);
    return e;
  }
  int Find(TAG_LIST *candidates, TWPoint3 linePoint, TWPoint3 p1, TWPoint3 p2, int *status) {
    // Starts at -1 so that an edge of 0, the answer for no match, can be told from an output never
    // written.
    int edge = -1;
    *status = TWSMFindValidFlangeEdge({&plate_.body, linePoint, {1, 0, 0}, candidates, p1, p2, &edge});
    return edge;
  }
  smfix::Plate plate_;
};

TEST_F(FlangeEdgePick, EmptyCandidateListSearchesTheBody) {
  const int expected = Edge({-10, -5, 0}, {10, -5, 0});
  ASSERT_NE(expected, 0);
  TAG_LIST empty;
  int status = -1;
  EXPECT_EQ(Find(&empty, {-10, -5, 0}, {-5, -5, 0}, {5, -5, 0}, &status), expected);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Find(nullptr, {-10, -5, 0}, {-5, -5, 0}, {5, -5, 0}, &status), expected);
}

TEST_F(FlangeEdgePick, NoEdgeOnTheLineGivesEdgeZeroAndSuccess) {
  TAG_LIST candidates;
  candidates.add(Edge({-10, 5, 0}, {10, 5, 0}));
  int status = -1;
  // The line y = -7 runs 2 outside the plate's side at y = -5, so neither the candidate nor the
  // body's own edges lie on it.
  EXPECT_EQ(Find(&candidates, {-10, -7, 0}, {-5, -7, 0}, {5, -7, 0}, &status), 0);
  EXPECT_EQ(status, 0);
}

TEST_F(FlangeEdgePick, CandidateOffTheLineFallsBackToTheBodysEdges) {
  TAG_LIST candidates;
  candidates.add(Edge({-10, 5, 0}, {10, 5, 0}));
  int status = -1;
  EXPECT_EQ(Find(&candidates, {-10, -5, 0}, {-5, -5, 0}, {5, -5, 0}, &status), Edge({-10, -5, 0}, {10, -5, 0}));
}

TEST_F(FlangeEdgePick, SegmentCoveringTheEdgeNeedsNeighboursTurningAway) {
  // The plate's corners are square: its neighbours do not turn away by more than pi/2.
  int status = -1;
  EXPECT_EQ(Find(nullptr, {-10, -5, 0}, {-20, -5, 0}, {20, -5, 0}, &status), 0);
  EXPECT_EQ(status, 0);
  // A segment ending at the edge's end is kept.
  EXPECT_EQ(Find(nullptr, {-10, -5, 0}, {-10, -5, 0}, {3, -5, 0}, &status), Edge({-10, -5, 0}, {10, -5, 0}));
}

TEST_F(FlangeEdgePick, TiesGoToTheFirstEdgeInListOrder) {
  const int bottom = Edge({-10, -5, 0}, {10, -5, 0});
  const int top = Edge({-10, -5, 1}, {10, -5, 1});
  ASSERT_TRUE(bottom && top);
  // Both start points lie sqrt(25.25) from the line through (0, 0, 0.5) along x.
  for (const auto &order : {std::pair<int, int>{bottom, top}, std::pair<int, int>{top, bottom}}) {
    TAG_LIST list;
    list.add(order.first);
    list.add(order.second);
    int edge = 0;
    ASSERT_EQ(TWSMPickNearestEdgeToSegment(&list, {-1, 0, 0.5}, {1, 0, 0.5}, &edge), 1);
    EXPECT_EQ(edge, order.first);
  }
  TAG_LIST empty;
  int edge = 0;
  EXPECT_EQ(TWSMPickNearestEdgeToSegment(&empty, {0, 0, 0}, {1, 0, 0}, &edge), 0);
}

}  // namespace

}  // namespace flange_edge_pick_test
