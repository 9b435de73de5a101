// The thickness edge chain from an edge of one layer to its twin on the other, walked on the
// full-width flanged tab (tab x 0..200, y 0..150, z 0..2; flange on y = 0, mold edges at y = 4).
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>

#include "bendedit/pending.h"
#include "kernel_fixtures.h"
#include "relief_fixtures.h"
#include "sheetmetal/edge_face_geometry.h"

namespace edge_chain_test {

namespace {

using Point = std::array<double, 3>;

bool Near(const Point &a, const Point &b) {
  return std::fabs(a[0] - b[0]) < 1e-9 && std::fabs(a[1] - b[1]) < 1e-9 && std::fabs(a[2] - b[2]) < 1e-9;
}

std::array<Point, 2> EndsOf(QZ_tag_t edge) {
  double p[6] = {};
  EXPECT_EQ(TWSMGetEdgeEndPoints(edge, p), 1);
  return {Point{p[0], p[1], p[2]}, Point{p[3], p[4], p[5]}};
}

// The straight edge of the body between the two points, in either direction.
QZ_tag_t EdgeBetween(QZ_tag_t body, const Point &p, const Point &q) {
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    const auto ends = EndsOf(e);
    if ((Near(ends[0], p) && Near(ends[1], q)) || (Near(ends[0], q) && Near(ends[1], p))) return e;
  }
  return 0;
}

TEST(EdgeChain, WalksAcrossTheSheetToTheTwin) {
  relieftest::FlangedTab t = relieftest::MakeFlangedTab(0, 200);
  // The far end of the tab: the two layer edges at y = 150 and the side edges at x = 0 and
  // x = 200 close a rectangle across the thickness.
  const QZ_tag_t a = EdgeBetween(t.body, {0, 150, 0}, {200, 150, 0});
  const QZ_tag_t b = EdgeBetween(t.body, {0, 150, 2}, {200, 150, 2});
  ASSERT_TRUE(a && b);
  TAG_LIST chain;
  chain.add(12345);  // the chain starts empty
  EXPECT_TRUE(TWSMCollectEdgeChainBetweenEdges(a, b, &chain));
  EXPECT_EQ(chain[0], a);
  EXPECT_EQ(chain.find(12345), -1);
  EXPECT_EQ(chain.valid_count(), 4);
  EXPECT_GE(chain.find(b), 0);
  for (const double x : {0.0, 200.0}) EXPECT_GE(chain.find(EdgeBetween(t.body, {x, 150, 0}, {x, 150, 2})), 0) << x;
  relieftest::Delete(t);
}

TEST(EdgeChain, ATwinOutOfReachIsNotFound) {
  relieftest::FlangedTab t = relieftest::MakeFlangedTab(0, 200);
  // The bend's mold edges: the side faces x = 0 and x = 200 run on into the bend, so no side
  // edge joins them and the walk stops at once.
  const QZ_tag_t bottomMold = EdgeBetween(t.body, {0, 4, 0}, {200, 4, 0});
  const QZ_tag_t topMold = EdgeBetween(t.body, {0, 4, 2}, {200, 4, 2});
  // The far top edge lies in another plane; the walk never runs along a layer face to it.
  const QZ_tag_t farTop = EdgeBetween(t.body, {0, 150, 2}, {200, 150, 2});
  ASSERT_TRUE(bottomMold && topMold && farTop);
  for (const QZ_tag_t b : {topMold, farTop}) {
    TAG_LIST chain;
    EXPECT_FALSE(TWSMCollectEdgeChainBetweenEdges(bottomMold, b, &chain));
    EXPECT_EQ(chain.valid_count(), 1);
    EXPECT_EQ(chain[0], bottomMold);
  }
  // A dead edge has no end points.
  TAG_LIST chain;
  EXPECT_FALSE(TWSMCollectEdgeChainBetweenEdges(bottomMold, 999999, &chain));
  relieftest::Delete(t);
}

}  // namespace

}  // namespace edge_chain_test
