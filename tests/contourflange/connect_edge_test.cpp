// The connect edge of a profile standing on a tab, both generations and through the exports, the
// side of the material it gives, and the run of a flange along its direction or its edge.
#include "contourflange/connect_edge.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <vector>

#include "contourflange/connect_vertex.h"
#include "contourflange/contour_geometry.h"
#include "contourflange/flange_extent.h"
#include "contour_test_parts.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "tinsmith/zb_api.h"

namespace connect_edge_test {

namespace {

using cftest::EdgeBetween;
using cftest::Tab;
using kfix::Ask;

// A run of the type, side and distance along the edge (0: along the run direction alone).
TWSMContourFlangeExtentRequest RunRequest(int edge, int type, int side, double distance) {
  return TWSMContourFlangeExtentRequest{.connectEdge = edge,
                                        .endCondition = 44,
                                        .extentType = type,
                                        .extentSide = side,
                                        .distance = distance,
                                        .flangeType = 0,
                                        .reliefMode = 0,
                                        .wholeEdge = 0,
                                        .connectEdges = nullptr};
}

QZ_tag_t FaceAtY(QZ_tag_t body, double y) {
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
    const QZ_BOX_t box = ktest::Box(f);
    if (std::fabs(box.coord[1] - y) < 1e-9 && std::fabs(box.coord[4] - y) < 1e-9) return f;
  }
  return 0;
}

// The profile from the top edge at y = -75 up and out over the side.
QZ_tag_t StandingProfile(bool reversed) {
  std::vector<std::array<double, 3>> points{{0, -75, 2}, {0, -75, 30}, {0, -95, 30}};
  if (reversed) points = {points[2], points[1], points[0]};
  return kbt::PolylineWire(points);
}

TEST(ConnectEdge, ProfileOnTheTopEdgeOfATab) {
  const QZ_tag_t tab = Tab();
  ASSERT_TRUE(tab);
  const QZ_tag_t top = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
  ASSERT_TRUE(top);
  const double x[3] = {1, 0, 0};
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    const QZ_tag_t profile = StandingProfile(reversed);
    int32_t edge = -1;
    EXPECT_EQ(ZB_api_getValidContourFlangeConnectEdge(tab, profile, x, &edge), 0);
    EXPECT_EQ(edge, top);
    edge = -1;
    // The edge leaves its vertex at x = -100 along +x and the one at 100 against it: on the
    // edge's inside either sense qualifies.
    EXPECT_EQ(ZB_api_getValidContourFlangeConnectEdgeNew(tab, profile, x, 0, &edge), 0);
    EXPECT_EQ(edge, top);

    // The material goes over the side: towards -y, radius side 2, whichever way the profile runs.
    QZ_tag_t connect = 0, profileEdge = 0;
    for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, profile)) {
      const QZ_BOX_t box = ktest::Box(v);
      if (std::fabs(box.coord[2] - 2) < 1e-9) connect = v;
    }
    for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, profile)) {
      const QZ_BOX_t box = ktest::Box(e);
      if (std::fabs(box.coord[2] - 2) < 1e-9) profileEdge = e;
    }
    ASSERT_TRUE(connect && profileEdge);
    TWVector3 side{};
    int radiusSide = 0;
    ASSERT_EQ(TWSMGetProfileSideDirection(FaceAtY(tab, -75), top, connect, profileEdge, TWVector3{1, 0, 0}, &side,
                                          &radiusSide),
              0);
    EXPECT_EQ(radiusSide, 2);
    EXPECT_NEAR(side.y, -1, 1e-12);
  }
}

TEST(ConnectEdge, AmbiguousOffTheBodyAndNoSlot) {
  const QZ_tag_t tab = Tab();
  const double x[3] = {1, 0, 0};
  // Straight down the side face from its top edge to its bottom edge.
  const QZ_tag_t both = kbt::PolylineWire({{0, -75, 2}, {0, -75, 0}});
  int32_t edge = -1;
  EXPECT_EQ(ZB_api_getValidContourFlangeConnectEdge(tab, both, x, &edge), 900);
  EXPECT_EQ(edge, -1);
  EXPECT_EQ(ZB_api_getValidContourFlangeConnectEdgeNew(tab, both, x, 0, &edge), 900);

  // Off the body: none, a success for the first generation only.
  const QZ_tag_t off = kbt::PolylineWire({{0, -80, 2}, {0, -80, 30}});
  EXPECT_EQ(ZB_api_getValidContourFlangeConnectEdge(tab, off, x, &edge), 0);
  EXPECT_EQ(edge, 0);
  EXPECT_EQ(ZB_api_getValidContourFlangeConnectEdgeNew(tab, off, x, 0, &edge), 900);

  // Nowhere to answer: refused before anything is asked.
  EXPECT_EQ(ZB_api_getValidContourFlangeConnectEdge(tab, StandingProfile(false), x, nullptr), 900);
  EXPECT_EQ(ZB_api_getValidContourFlangeConnectEdgeNew(tab, StandingProfile(false), x, 0, nullptr), 900);
}

TEST(FlangeRun, WithoutAConnectEdge) {
  const TWPoint3 p{1, 2, 3};
  struct Case {
    int type, side;
    int status;
    TWPoint3 start, end;
    double moved;  // of the profile along D
  } cases[] = {
      {13, 2, 0, {1, 2, 3}, {1, 12, 3}, 0},
      {13, 1, 0, {1, 2, 3}, {1, -8, 3}, 0},
      {13, 3, 0, {1, -3, 3}, {1, 7, 3}, -5},
      {14, 2, static_cast<int>(0x80070057), {}, {}, 0},
      {64, 2, static_cast<int>(0x80070057), {}, {}, 0},
      {65, 2, static_cast<int>(0x80070057), {}, {}, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.type * 10 + k.side);
    const QZ_tag_t profile = kbt::PolylineWire({{1, 2, 3}, {5, 2, 3}});
    const TWSMContourFlangeExtentRequest request = RunRequest(0, k.type, k.side, 10);
    TWVector3 d{0, 1, 0};
    int straight = 1;
    TWSMContourFlangeRun run;
    PartOutcome outcome;
    ASSERT_EQ(TWSMComputeContourFlangeExtent(&outcome, profile, request, p, &d, &straight, &run).GetStatus(), k.status);
    if (k.status) continue;
    EXPECT_NEAR(run.start.y, k.start.y, 1e-12);
    EXPECT_NEAR(run.end.y, k.end.y, 1e-12);
    EXPECT_NEAR(ktest::Box(profile).coord[1], 2 + k.moved, 1e-12);
  }
}

TEST(FlangeRun, AlongAConnectEdge) {
  const QZ_tag_t tab = Tab();
  const QZ_tag_t top = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
  ASSERT_TRUE(top);
  struct Case {
    int type, side;
    TWPoint3 p;
    double distance;
    int status;
    double endX;
  } cases[] = {
      {13, 2, {0, -75, 2}, 50, 0, 50},
      // Start and end both beyond the vertex at x = 100.
      {13, 2, {120, -75, 2}, 10, static_cast<int>(0x80004005), 0},
      // Wholly past one end and back over it is fine.
      {13, 1, {120, -75, 2}, 30, 0, 90},
      {64, 2, {0, -75, 2}, 20, 0, 80},
      {65, 2, {0, -75, 2}, 20, 0, -80},
      // Square to the edge points to neither end.
      {14, 2, {0, -75, 2}, 0, static_cast<int>(0x80004005), 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.type * 1000 + k.distance);
    const QZ_tag_t profile = kbt::PolylineWire({{k.p.x, k.p.y, k.p.z}, {k.p.x, k.p.y, k.p.z + 10}});
    const TWSMContourFlangeExtentRequest request = RunRequest(static_cast<int>(top), k.type, k.side, k.distance);
    TWVector3 d = k.type == 14 ? TWVector3{0, 1, 0} : TWVector3{1, 0, 0};
    int straight = 1;
    TWSMContourFlangeRun run;
    PartOutcome outcome;
    ASSERT_EQ(TWSMComputeContourFlangeExtent(&outcome, profile, request, k.p, &d, &straight, &run).GetStatus(),
              k.status);
    if (k.status == 0) {
      EXPECT_NEAR(run.end.x, k.endX, 1e-9);
    }
  }
}

TEST(FlangeRun, AlongAFreeCurve) {
  // A straight B-curve from x = 0 to x = 10 whose parameters run over [0, 1].
  const QZ_tag_t curve = kbt::BCurve(1, {0, 0, 0, 10, 0, 0}, {0, 1}, {2, 2});
  const QZ_tag_t edge = kbt::WireEdge(curve, 0, 1);
  ASSERT_TRUE(edge);
  struct Case {
    int side;
    double distance;
    int status;
    double endX;
  } cases[] = {{2, 4, 0, 6}, {1, 1.5, 0, 0.5}, {3, 4, static_cast<int>(0x80004005), 0}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.side);
    const QZ_tag_t profile = kbt::PolylineWire({{2, 0, 0}, {2, 0, 5}});
    const TWSMContourFlangeExtentRequest request = RunRequest(static_cast<int>(edge), 13, k.side, k.distance);
    TWVector3 d{1, 0, 0};
    int straight = 0;
    TWSMContourFlangeRun run;
    PartOutcome outcome;
    // The run measures its length along the curve; a symmetric one has no rule on a free curve.
    ASSERT_EQ(
        TWSMComputeContourFlangeExtent(&outcome, profile, request, TWPoint3{2, 0, 0}, &d, &straight, &run).GetStatus(),
        k.status);
    if (k.status == 0) {
      EXPECT_NEAR(run.end.x, k.endX, 1e-7);
    }
  }
}

}  // namespace

namespace {

TEST(ConnectVertex, DepartureFromTheThicknessFace) {
  const QZ_tag_t tab = Tab();
  const QZ_tag_t side = FaceAtY(tab, -75);  // normal -y
  ASSERT_TRUE(side);
  struct Case {
    const char *name;
    std::vector<std::array<double, 3>> points;
    unsigned version;
    TWSMConnectVertexClass expected;
  } cases[] = {
      {"out along the normal", {{0, -75, 1}, {0, -85, 1}}, 0, {1, 0, 1}},
      {"straight back into the part", {{0, -75, 1}, {0, -65, 1}}, 0, {0, 1, 1}},
      {"up the face", {{0, -75, 1}, {0, -75, 30}}, 0, {0, 0, 1}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const QZ_tag_t profile = kbt::PolylineWire(k.points);
    QZ_tag_t vertex = 0;
    for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, profile))
      if (std::fabs(ktest::Box(v).coord[1] + 75) < 1e-9 && std::fabs(ktest::Box(v).coord[2] - 1) < 1e-9) vertex = v;
    ASSERT_TRUE(vertex);
    TWSMConnectVertexClass c{};
    ASSERT_EQ(TWSMClassifyConnectVertex(vertex, side, k.version, &c), 1);
    EXPECT_EQ(c.noBend, k.expected.noBend);
    EXPECT_EQ(c.foldBack, k.expected.foldBack);
    EXPECT_EQ(c.valid, k.expected.valid);
  }

  // A first segment that is an arc (here leaving up the face) is accepted only from version 8 on.
  const QZ_CIRCLE_sf_t sf{{{{0, -85, 1}}, {{1, 0, 0}}, {{0, 1, 0}}}, 10};
  QZ_tag_t circle = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  const QZ_tag_t arcEdge = kbt::WireEdge(circle, 0, 0.5);
  QZ_tag_t ends[2] = {0, 0};
  ASSERT_EQ(QZ_EDGE_ask_vertices(arcEdge, ends), 0);
  for (unsigned version : {7u, 8u}) {
    TWSMConnectVertexClass c{};
    ASSERT_EQ(TWSMClassifyConnectVertex(ends[0], side, version, &c), 1);
    EXPECT_EQ(c.valid, version >= 8 ? 1 : 0);
  }

  const QZ_tag_t profile = kbt::PolylineWire({{0, -75, 1}, {0, -65, 1}});
  double radius = 0;
  ASSERT_EQ(TWSMOffsetFoldBackProfile(TWVector3{0, -1, 0}, profile, &radius), 0);
  EXPECT_EQ(radius, 2e-6);
  EXPECT_NEAR(ktest::Box(profile).coord[1], -75 - 4e-6, 1e-12);
}

}  // namespace

namespace {

TEST(FlangeRun, AlongACircularEdge) {
  // A quarter circle of radius 10 about the origin in z = 0, from (10, 0, 0) to (0, 10, 0).
  const QZ_CIRCLE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 10};
  QZ_tag_t circle = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  const QZ_tag_t edge = kbt::WireEdge(circle, 0, M_PI / 2);
  const double u = M_PI / 8;
  const TWPoint3 p{10 * std::cos(u), 10 * std::sin(u), 0};
  struct Case {
    int side;
    double angle;
    int status;
    double endAngle;
  } cases[] = {
      {2, 0.2, 0, u + 0.2},
      {1, 0.2, 0, u - 0.2},
      // Far enough round to pass the point opposite the arc's middle.
      {2, 4.5, static_cast<int>(0x80004005), 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.side * 10 + k.angle);
    const QZ_tag_t profile = kbt::PolylineWire({{p.x, p.y, 0}, {p.x, p.y, 5}});
    const TWSMContourFlangeExtentRequest request = RunRequest(static_cast<int>(edge), 13, k.side, k.angle);
    // The run direction along the circle's own sense at P.
    TWVector3 d{-std::sin(u), std::cos(u), 0};
    int straight = 0;
    TWSMContourFlangeRun run;
    PartOutcome outcome;
    ASSERT_EQ(TWSMComputeContourFlangeExtent(&outcome, profile, request, p, &d, &straight, &run).GetStatus(), k.status);
    if (k.status == 0) {
      EXPECT_NEAR(run.end.x, 10 * std::cos(k.endAngle), 1e-9);
      EXPECT_NEAR(run.end.y, 10 * std::sin(k.endAngle), 1e-9);
    }
  }
}

}  // namespace

}  // namespace connect_edge_test
