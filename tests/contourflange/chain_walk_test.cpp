// Walking chains of connect edges round a tab, and the joint data at a vertex where an existing
// bend meets the chain.
#include "contourflange/chain_walk.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "contour_test_parts.h"
#include "kernel_fixtures.h"
#include "tinsmith/zb_api.h"

namespace chain_walk_test {

namespace {

using cftest::EdgeBetween;
using cftest::Tab;
using kfix::Ask;

QZ_tag_t VertexAt(QZ_tag_t body, double x, double y, double z) { return cftest::VertexAt(body, {x, y, z}); }

TEST(ChainWalk, RingStopsAtItsStartAndOpenChainsAtTheirEnds) {
  const QZ_tag_t tab = Tab();
  const int front = static_cast<int>(EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2}));
  const int right = static_cast<int>(EdgeBetween(tab, {100, -75, 2}, {100, 75, 2}));
  const int back = static_cast<int>(EdgeBetween(tab, {-100, 75, 2}, {100, 75, 2}));
  const int left = static_cast<int>(EdgeBetween(tab, {-100, -75, 2}, {-100, 75, 2}));
  const int corner = static_cast<int>(VertexAt(tab, -100, -75, 2));
  TAG_LIST ring;
  for (int e : {front, right, back, left}) ring.add(e);
  int last = 0, vertex = 0;
  ASSERT_EQ(TWSMWalkConnectEdgeChain(&ring, front, corner, &last, &vertex), 0);
  EXPECT_EQ(last, front);
  EXPECT_EQ(vertex, corner);
  // Open: from the front edge's left end the chain front, right, back ends at the back's left end.
  TAG_LIST open;
  for (int e : {front, right, back}) open.add(e);
  const int far = static_cast<int>(VertexAt(tab, 100, -75, 2));
  ASSERT_EQ(TWSMWalkConnectEdgeChain(&open, front, far, &last, &vertex), 0);
  EXPECT_EQ(last, back);
  EXPECT_EQ(vertex, static_cast<int>(VertexAt(tab, -100, 75, 2)));
  // By positions; an empty list leaves the end unset.
  TAG_LIST byPoints = open, empty;
  last = 0;
  ASSERT_EQ(TWSMFindChainEnd(&byPoints, front, corner, &last, &vertex), 0);
  EXPECT_EQ(last, front);
  EXPECT_EQ(vertex, corner);
  last = 0;
  ASSERT_EQ(TWSMFindChainEnd(&empty, front, corner, &last, &vertex), 0);
  EXPECT_EQ(last, 0);
}

// A flange along the front edge (R 2, T 2) leaves an inner bend of radius 2 at the top layer and
// an outer one of radius 4 (2 less the thickness) at the bottom: a joint counts its bend when the
// radius matches the new one within 2e-6, or whatever the radius with keep.
TEST(ChainWalk, JointBendsCountByRadiusOrWithKeep) {
  const QZ_tag_t tab = Tab();
  const QZ_tag_t edge = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
  const QZ_tag_t profile = cftest::SegmentedProfile({{-100, -75, 2}, {-100, -75, 40}});
  ASSERT_EQ(ZB_api_secondary_contour_flange(tab, profile, edge, 2, 2, 0, 2, 1, 0, 0, 200, 13, 0, 0.5, 51, 2, 2, 56, 44,
                                            76, 76, 0, 0, 0, 0, 0, 0, 0, 8, 0, nullptr, 0, nullptr),
            0);
  const int top = static_cast<int>(EdgeBetween(tab, {100, -73, 2}, {100, 75, 2}));
  const int bottom = static_cast<int>(EdgeBetween(tab, {100, -73, 0}, {100, 75, 0}));
  ASSERT_TRUE(top && bottom);
  TAG_LIST chain;  // not all on one layer face: the joints are read from the bends
  chain.add(top);
  chain.add(bottom);
  struct Case {
    int edge;
    double z;
    double radius;
    int keep;
    int kind;
  } cases[] = {
      {top, 2, 2, 0, kTWSMJointInnerBend},     {top, 2, 1, 0, kTWSMJointNoBend},
      {top, 2, 1, 1, kTWSMJointInnerBend},     {bottom, 0, 2, 0, kTWSMJointOuterBend},
      {bottom, 0, 2 - 3e-6, 0, kTWSMJointNoBend}, {bottom, 0, 2 - 3e-6, 1, kTWSMJointOuterBend},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "z " << k.z << " R " << k.radius << " keep " << k.keep);
    int kind = -1;
    double angle = -1;
    const TWSMChainCornerQuery q{k.edge, static_cast<int>(VertexAt(tab, 100, -73, k.z)), &chain, 0, k.keep, k.radius,
                                 2};
    ASSERT_EQ(TWSMClassifyChainCornerAtVertex(q, &kind, &angle), 0);
    EXPECT_EQ(kind, k.kind);
    EXPECT_NEAR(angle, k.kind == kTWSMJointNoBend ? 0 : M_PI / 2, 1e-9);
  }
}

}  // namespace

}  // namespace chain_walk_test
