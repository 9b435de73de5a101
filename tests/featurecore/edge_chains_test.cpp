// Ordering and walking edge chains, and turning a chain away from a vertex.
#include "featurecore/edge_chains.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"

namespace edge_chains_test {

namespace {

struct P {
  double x, y, z;
};

// A wire body of straight segments between consecutive points.
QZ_tag_t MakePolyline(const std::vector<P> &pts) {
  std::vector<QZ_tag_t> curves;
  std::vector<QZ_INTERVAL_t> bounds;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const double d[3] = {pts[i + 1].x - pts[i].x, pts[i + 1].y - pts[i].y, pts[i + 1].z - pts[i].z};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Dividing by len makes the direction a unit vector, so the bounds 0 to len cover exactly this
    // segment. From (10,0,0) to (10,10,0) the direction is (0,1,0) and the bounds are 0 to 10.
    // Consecutive points must differ, or this divides by zero.
    QZ_LINE_sf_t sf{{{{pts[i].x, pts[i].y, pts[i].z}}, {{d[0] / len, d[1] / len, d[2] / len}}}};
    QZ_tag_t line = 0;
    EXPECT_EQ(QZ_LINE_create(&sf, &line), 0);
    curves.push_back(line);
    bounds.push_back(QZ_INTERVAL_t{{0.0, len}});
  }
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_CURVE_make_wire_body(static_cast<int>(curves.size()), curves.data(), bounds.data(), &body), 0);
  return body;
}

// The edge of the body whose start (in its own direction) is at the point.
int EdgeStartingAt(QZ_tag_t body, P p) {
  // An edge whose ends cannot be read is passed over. Zero means no edge starts at the point, so
  // callers assert on the result before using it.
  for (int e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    TWEdgeEndPointsArgs a{e, false, {}, {}};
    if (TWGetEdgeEndPoints(&a) != 0) continue;
    if (std::fabs(a.start[0] - p.x) < 1e-9 && std::fabs(a.start[1] - p.y) < 1e-9 && std::fabs(a.start[2] - p.z) < 1e-9)
      return e;
  }
  return 0;
}

// Bodies handed to Keep are deleted after each test, even when a fatal assertion ends it early.
// Keep returns its argument so that it can wrap the call that creates the body.
class EdgeChains : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int b : bodies_) QZ_ENTITY_delete(1, &b);
  }
  QZ_tag_t Keep(QZ_tag_t body) {
    bodies_.push_back(body);
    return body;
  }
  std::vector<int> bodies_;
};

TEST_F(EdgeChains, EndPointsFollowTheEdgeInBothModes) {
  const QZ_tag_t wire = Keep(MakePolyline({{0, 0, 0}, {10, 0, 0}}));
  const int edge = kfix::Ask(QZ_BODY_ask_edges, wire).at(0);
  // Both modes must give the same ends and the same direction, from x = 0 to x = 10.
  for (bool vertexMode : {true, false}) {
    TWEdgeEndPointsArgs a{edge, vertexMode, {}, {}};
    ASSERT_EQ(TWGetEdgeEndPoints(&a), 0);
    EXPECT_NEAR(a.start[0], 0.0, 1e-12);
    EXPECT_NEAR(a.end[0], 10.0, 1e-12);
  }
  TWEdgeEndPointsArgs bad{0, true, {}, {}};
  EXPECT_NE(TWGetEdgeEndPoints(&bad), 0);
}

TEST_F(EdgeChains, OpenChainIsOrderedFromAFreeEndWhateverTheInputOrder) {
  const QZ_tag_t wire = Keep(MakePolyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}));
  const int first = EdgeStartingAt(wire, {0, 0, 0});
  const int middle = EdgeStartingAt(wire, {10, 0, 0});
  const int last = EdgeStartingAt(wire, {10, 10, 0});
  ASSERT_TRUE(first && middle && last);
  // Either direction is right, because the input order decides which free end the chain is
  // collected from.
  const std::vector<int> forward{first, middle, last}, backward{last, middle, first};

  const std::vector<std::vector<int>> inputs{
      {middle, last, first}, {first, middle, last}, {last, first, middle}, {middle, first, last}};
  for (const auto &input : inputs) {
    for (bool vertexMode : {true, false}) {
      // The lists are built afresh for each run because ordering takes the edges it places out of
      // the input list.
      TAG_LIST edges, ordered;
      for (int e : input) edges.add(e);
      TWOrderEdgesIntoChain(&edges, &ordered, vertexMode, tw::kLinearTolerance);
      EXPECT_EQ(edges.valid_count(), 0);
      const std::vector<int> got = ordered.to_vector();
      EXPECT_TRUE(got == forward || got == backward) << "input starting with " << input[0];
    }
  }
  // Middle first: the first walk reaches the last edge, so the chain is collected from there.
  TAG_LIST edges, ordered;
  for (int e : {middle, last, first}) edges.add(e);
  TWOrderEdgesIntoChain(&edges, &ordered, true, tw::kLinearTolerance);
  EXPECT_EQ(ordered.to_vector(), backward);
}

// A closed loop has no free end to look for, so the result must begin with the first input edge
// and still take in all four.
TEST_F(EdgeChains, ClosedChainIsOrderedInOneWalkFromTheFirstInputEdge) {
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(10, 20, nullptr, &sheet), 0);
  Keep(sheet);
  std::vector<int> all = kfix::Ask(QZ_BODY_ask_edges, sheet);
  ASSERT_EQ(all.size(), 4u);
  // An input order in which neighbours are never adjacent.
  const std::vector<int> input{all[2], all[0], all[3], all[1]};
  TAG_LIST edges, ordered;
  for (int e : input) edges.add(e);
  TWOrderEdgesIntoChain(&edges, &ordered, true, tw::kLinearTolerance);
  const std::vector<int> got = ordered.to_vector();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], input[0]);
  EXPECT_EQ(edges.valid_count(), 0);
  // Consecutive edges share an end.
  for (size_t i = 0; i < got.size(); ++i) {
    // The modulo pairs the last edge with the first, so the loop is also checked where it closes.
    TWEdgeEndPointsArgs a{got[i], true, {}, {}}, b{got[(i + 1) % 4], true, {}, {}};
    ASSERT_EQ(TWGetEdgeEndPoints(&a), 0);
    ASSERT_EQ(TWGetEdgeEndPoints(&b), 0);
    auto near = [](const double *p, const double *q) {
      return std::fabs(p[0] - q[0]) + std::fabs(p[1] - q[1]) + std::fabs(p[2] - q[2]) < 1e-9;
    };
    // Neighbouring edges may run in opposite directions, so a match between either pair of ends
    // counts.
    EXPECT_TRUE(near(a.start, b.start) || near(a.start, b.end) || near(a.end, b.start) || near(a.end, b.end));
  }
}

TEST_F(EdgeChains, LooseEdgeStaysAndEndsExactlyAtTheToleranceDoNotConnect) {
  const QZ_tag_t a = Keep(MakePolyline({{0, 0, 0}, {10, 0, 0}}));
  const QZ_tag_t b = Keep(MakePolyline({{10.5, 0, 0}, {20, 0, 0}}));  // gap of exactly 0.5
  const QZ_tag_t far = Keep(MakePolyline({{50, 50, 0}, {60, 50, 0}}));
  const int ea = kfix::Ask(QZ_BODY_ask_edges, a).at(0);
  const int eb = kfix::Ask(QZ_BODY_ask_edges, b).at(0);
  const int ef = kfix::Ask(QZ_BODY_ask_edges, far).at(0);

  const struct {
    double tolerance;
    int ordered;
  } cases[] = {{0.5, 1}, {0.5 + 1e-9, 2}};
  for (const auto &c : cases) {
    TAG_LIST edges, ordered;
    edges.add(ea);
    edges.add(eb);
    edges.add(ef);
    TWOrderEdgesIntoChain(&edges, &ordered, false, c.tolerance);
    EXPECT_EQ(ordered.valid_count(), c.ordered) << c.tolerance;
    // The far edge must still be in the input list, as find gives -1 for an absent entry.
    EXPECT_NE(edges.find(ef), -1);
    // Edges move between the two lists, so the counts must still add up to the three put in.
    EXPECT_EQ(edges.valid_count() + ordered.valid_count(), 3);
  }
}

TEST_F(EdgeChains, WalkReportsLastEdgeAndWalkingPoint) {
  const QZ_tag_t wire = Keep(MakePolyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
  const int first = EdgeStartingAt(wire, {0, 0, 0});
  const int second = EdgeStartingAt(wire, {10, 0, 0});
  TAG_LIST remaining, chain;
  // Only the second edge goes into the remaining list. The starting edge is passed separately, and
  // the walk itself puts it at the head of the chain.
  remaining.add(second);
  int last = 0;
  double point[3] = {};
  TWWalkEdgeChainFromEdge(first, true, &remaining, &chain, &last, point);
  EXPECT_EQ(chain.to_vector(), (std::vector<int>{first, second}));
  EXPECT_EQ(last, second);
  // The walking point is the free end at (10,10), not the corner at (10,0) that the two edges
  // share.
  EXPECT_NEAR(point[0], 10.0, 1e-12);
  EXPECT_NEAR(point[1], 10.0, 1e-12);
  EXPECT_EQ(remaining.valid_count(), 0);
}

TEST_F(EdgeChains, SortToolEdgesTurnsEveryEdgeAwayFromTheVertex) {
  const QZ_tag_t wire = Keep(MakePolyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
  const int ab = EdgeStartingAt(wire, {0, 0, 0});
  const int bc = EdgeStartingAt(wire, {10, 0, 0});
  int atA = 0, atC = 0;
  // Vertices are picked by position, so the test does not depend on the order in which the body
  // lists them. The middle vertex at (10,0) matches neither condition, and z is left out because
  // the wire lies in the plane z = 0.
  for (int v : kfix::Ask(QZ_BODY_ask_vertices, wire)) {
    double p[3];
    ASSERT_EQ(TWGetVertexPoint(v, p), 0);
    if (std::fabs(p[0]) < 1e-9 && std::fabs(p[1]) < 1e-9) atA = v;
    if (std::fabs(p[0] - 10) < 1e-9 && std::fabs(p[1] - 10) < 1e-9) atC = v;
  }
  ASSERT_TRUE(atA && atC);

  // Already running away from A (far end first in the input): ordered, nothing reversed.
  TAG_LIST edges;
  edges.add(bc);
  edges.add(ab);
  EXPECT_EQ(TWSortToolEdges(&atA, &edges), 0);
  EXPECT_EQ(edges.valid_count(), 2);
  EXPECT_NE(edges.find(ab), -1);
  EXPECT_NE(edges.find(bc), -1);

  // From C every edge turns round: the chain is walked from its last edge.
  TAG_LIST toTurn;
  toTurn.add(ab);
  toTurn.add(bc);
  EXPECT_EQ(TWSortToolEdges(&atC, &toTurn), 0);
  const struct {
    int edge;
    // Expected ends after turning, as x and y. Edge bc was built from (10,0) to (10,10) and must
    // now run from (10,10) to (10,0), with ab continuing from there to (0,0).
    double start[2], end[2];
  } turned[] = {{bc, {10, 10}, {10, 0}}, {ab, {10, 0}, {0, 0}}};
  for (const auto &t : turned) {
    // The ends are read back from the edge tags, not from the list, so this shows that the sort
    // reverses the edges in the body itself while their tags stay usable.
    TWEdgeEndPointsArgs e{t.edge, true, {}, {}};
    ASSERT_EQ(TWGetEdgeEndPoints(&e), 0);
    EXPECT_NEAR(e.start[0], t.start[0], 1e-9);
    EXPECT_NEAR(e.start[1], t.start[1], 1e-9);
    EXPECT_NEAR(e.end[0], t.end[0], 1e-9);
    EXPECT_NEAR(e.end[1], t.end[1], 1e-9);
  }

  TAG_LIST one, none;
  // A single edge succeeds even though ab does not touch the vertex at C, and an empty list
  // succeeds and stays empty.
  one.add(ab);
  EXPECT_EQ(TWSortToolEdges(&atC, &one), 0);
  EXPECT_EQ(TWSortToolEdges(&atC, &none), 0);
  EXPECT_EQ(none.valid_count(), 0);
  // A null vertex pointer is refused with an error code, even when the list holds edges.
  EXPECT_EQ(TWSortToolEdges(nullptr, &toTurn), TW_E_INVALIDARG);
}

}  // namespace

}  // namespace edge_chains_test
