// Where the bead's sweep puts its section on the path: an end vertex on the section plane (the one
// nearer the plane's point, the first on a tie), the end of the edge crossing the plane (nothing
// imprinted), the vertex nearest the plane along its normal; an empty path; a ring path given its
// one vertex; the open ends of a closed wire.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "kernel_fixtures.h"
#include "loft/path_ends.h"
#include "loft/position_queries.h"
#include "math/tolerances.h"
#include "surfacing/sweep_start_vertex.h"
#include "taglist/tag_list.h"

namespace sweep_start_vertex_test {

namespace {

TEST(SweepStartVertex, StartingVertexByTheSectionPlane) {
  const KrMSectionPlane plane{{0, 0, 0}, {0, 0, 1}};
  struct Case {
    const char *what;
    std::vector<std::array<double, 3>> path;
    std::array<double, 3> expected;  // NaN x: the first on-plane end in edge order
  };
  const double first = std::nan("");
  for (const Case &c : {
           Case{"both ends on the plane", {{1, 0, 0}, {1, 0, 5}, {4, 0, 5}, {4, 0, 0}}, {1, 0, 0}},
           Case{"both ends on the plane, a tie", {{-2, 0, 0}, {-2, 0, 5}, {2, 0, 5}, {2, 0, 0}}, {first, 0, 0}},
           Case{"crossing mid-edge", {{0, 0, -3}, {0, 0, 7}}, {0, 0, -3}},
           Case{"crossing mid-edge, nearer the far end", {{0, 0, -8}, {0, 0, 2}, {5, 0, 2}}, {0, 0, 2}},
           Case{"no contact: nearest along the normal", {{10, 0, 1}, {0, 0, 3}, {0, 0, 8}}, {10, 0, 1}},
       }) {
    SCOPED_TRACE(c.what);
    const QZ_tag_t path = kbt::PolylineWire(c.path);
    const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, path);
    const size_t vertices = kfix::Ask(QZ_BODY_ask_vertices, path).size();
    int vertex = 0;
    ASSERT_EQ(KrMGetStartingVertex(int(edges.size()), edges.data(), &plane, &vertex), 0);
    ASSERT_NE(vertex, 0);
    std::array<double, 3> expected = c.expected;
    if (std::isnan(expected[0])) {
      // The on-plane end met first walking the edges in order.
      for (QZ_tag_t e : edges) {
        QZ_tag_t v[2];
        ASSERT_EQ(QZ_EDGE_ask_vertices(e, v), 0);
        if (std::fabs(kbt::VertexAt(v[0])[2]) < 1e-9) expected = kbt::VertexAt(v[0]);
        else if (std::fabs(kbt::VertexAt(v[1])[2]) < 1e-9) expected = kbt::VertexAt(v[1]);
        else continue;
        break;
      }
    }
    const std::array<double, 3> got = kbt::VertexAt(vertex);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], expected[k], 1e-9);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_vertices, path).size(), vertices);  // nothing imprinted
    QZ_ENTITY_delete(1, &path);
  }
}

// A ring: the one edge of a disc of radius 10 about the x axis, a closed edge without vertices
// (this kernel gives a wire made of a full circle a vertex at once, so the disc carries it).
QZ_tag_t Ring() {
  const QZ_AXIS2_sf_t at{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
  QZ_tag_t disc = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_circle(10, &at, &disc), 0);
  return disc;
}

// A path without vertices (a ring) has no nearest vertex.
TEST(SweepStartVertex, NearestVertexOfAPathWithoutVertices) {
  const QZ_tag_t empty = Ring();
  ASSERT_TRUE(kfix::Ask(QZ_BODY_ask_vertices, empty).empty());
  const QZ_tag_t section = kbt::SheetZ(2, 2, 0, 0, 0);
  int vertex = 77;
  EXPECT_EQ(KrMGetNearestVertex(empty, section, &vertex), 3);
  EXPECT_EQ(vertex, 0);
  // A path with vertices: the one nearest the section.
  const QZ_tag_t path = kbt::PolylineWire({{0, 0, 9}, {0, 0, 4}, {3, 0, 4}});
  ASSERT_EQ(KrMGetNearestVertex(path, section, &vertex), 0);
  EXPECT_NEAR(kbt::VertexAt(vertex)[2], 4.0, 1e-9);
  EXPECT_NEAR(kbt::VertexAt(vertex)[0], 0.0, 1e-9);
  const QZ_tag_t made[3] = {empty, section, path};
  QZ_ENTITY_delete(3, made);
}

// A path of one closed edge: a wire of a full circle already has its vertex and is left as it is;
// a vertexless ring (the disc's edge) is given one by imprinting, which this kernel refuses on a
// ring: the refusal comes back as the kernel's code and the ring stays as it was.
TEST(SweepStartVertex, RingPathGetsOneVertexFirst) {
  const QZ_CIRCLE_sf_t sf{{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}, 10};
  QZ_tag_t circle = 0, wire = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  const QZ_INTERVAL_t whole{{0, 2 * tw::kPi}};
  ASSERT_EQ(QZ_CURVE_make_wire_body(1, &circle, &whole, &wire), 0);
  std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, wire);
  ASSERT_EQ(edges.size(), 1u);
  const QZ_tag_t section = kbt::SheetZ(2, 2, 0, 10, 0);
  const KrMSectionPlane plane{{0, 9, 0}, {0, 0, 1}};
  ASSERT_EQ(TW_SWEEP_check_for_ring_edge_and_imprint_vertex(wire, 1, edges.data(), section, &plane), 0);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_vertices, wire).size(), 1u);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, wire).size(), 1u);
  const QZ_tag_t ring = Ring();
  edges = kfix::Ask(QZ_BODY_ask_edges, ring);
  QZ_tag_t ends[2] = {1, 1};
  ASSERT_EQ(QZ_EDGE_ask_vertices(edges[0], ends), 0);
  ASSERT_EQ(ends[0], 0);
  EXPECT_EQ(TW_SWEEP_check_for_ring_edge_and_imprint_vertex(ring, 1, edges.data(), section, &plane),
            QZ_ERROR_modelling_failure);
  EXPECT_TRUE(kfix::Ask(QZ_BODY_ask_vertices, ring).empty());
  const QZ_tag_t made[3] = {wire, ring, section};
  QZ_ENTITY_delete(3, made);
}

TEST(SweepStartVertex, OpenWireOfAClosedWire) {
  const QZ_tag_t closed = kbt::PolylineWire({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 0, 0}});
  int open = 9, first = 9, second = 9;
  EXPECT_EQ(KrMOpenWire(closed, &open, &first, &second), 0);
  EXPECT_EQ(open, 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  // The same chain left open: its two ends, the first the one its edge leaves.
  const QZ_tag_t chain = kbt::PolylineWire({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}});
  EXPECT_EQ(KrMOpenWire(chain, &open, &first, &second), 0);
  EXPECT_EQ(open, 1);
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  EXPECT_NE(first, second);
  const QZ_tag_t made[2] = {closed, chain};
  QZ_ENTITY_delete(2, made);
}

// The path is turned to leave its start vertex, the rest of the wire following.
TEST(SweepStartVertex, PathLeavesItsStartVertex) {
  const QZ_tag_t path = kbt::PolylineWire({{0, 0, 30}, {0, 0, 10}, {0, 0, 0}});
  const std::vector<QZ_tag_t> vertices = kfix::Ask(QZ_BODY_ask_vertices, path);
  int start = 0;
  for (QZ_tag_t v : vertices)
    if (std::fabs(kbt::VertexAt(v)[2]) < 1e-9) start = v;
  ASSERT_NE(start, 0);
  ASSERT_EQ(OrientTracePath(start), 0);
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, path)) {
    QZ_tag_t v[2];
    ASSERT_EQ(QZ_EDGE_ask_vertices(e, v), 0);
    EXPECT_LT(kbt::VertexAt(v[0])[2], kbt::VertexAt(v[1])[2]) << "edge " << e << " runs back towards the start";
  }
  QZ_ENTITY_delete(1, &path);
}

}  // namespace

namespace {

// The searches that imprint the start vertex where the path crosses the section: the crossing
// gets a vertex (the path one edge more) and the imprinted flag.
TEST(SweepStartVertex, SearchesImprintTheCrossing) {
  const KrMSectionPlane plane{{0, 0, 0}, {0, 0, 1}};
  const KrMStartVertexSwitches nearPoint{};
  const KrMStartVertexSwitches nearSection{.nearestToPlanePoint = false};
  const KrMStartVertexSwitches ignoreShared{.ignoreSharedOnPlane = true};
  enum Search { kWithPlane, kWithoutPlane, kCommonPoint };
  struct Case {
    const char *what;
    Search search;
    KrMStartVertexSwitches switches;
    std::vector<std::array<double, 3>> path;
    int status;
    std::array<double, 3> expected;
    bool imprinted;
  };
  for (const Case &c : {
           Case{"plane: crossing mid-edge", kWithPlane, nearPoint, {{0, 0, -3}, {0, 0, 7}}, 0, {0, 0, 0}, true},
           Case{"plane: nearest the section", kWithPlane, nearSection, {{0, 0, -3}, {0, 0, 7}}, 0, {0, 0, 0}, true},
           Case{"plane: an end on the plane", kWithPlane, nearPoint, {{0, 0, 0}, {0, 0, 7}}, 0, {0, 0, 0}, false},
           // Both ends of the U on the plane: neither is taken as it is; the plane crossing nearest
           // the plane's point (the first end) is found again, and flagged as searched for.
           Case{"plane: two ends on the plane ignored", kWithPlane, ignoreShared,
                {{-1, 0, 0}, {-1, 0, 5}, {1, 0, 5}, {1, 0, 0}}, 0, {-1, 0, 0}, true},
           Case{"no plane: the face crossed once", kWithoutPlane, {}, {{0, 0, -3}, {0, 0, 7}}, 0, {0, 0, 0}, true},
           Case{"no plane: crossed twice", kWithoutPlane, {}, {{0.5, 0, -3}, {0.5, 0, 7}, {-0.5, 0, 7}, {-0.5, 0, -3}},
                KrMSweepNoStartVertex, {0, 0, 0}, false},
           Case{"common point: crossing of the plane", kCommonPoint, {}, {{0, 0, -3}, {0, 0, 7}}, 0, {0, 0, 0}, true},
           Case{"common point: a shared vertex", kCommonPoint, {}, {{1, 1, 0}, {1, 1, 7}}, 0, {1, 1, 0}, false},
       }) {
    SCOPED_TRACE(c.what);
    const QZ_tag_t section = kbt::SheetZ(2, 2, 0, 0, 0);
    const QZ_tag_t path = kbt::PolylineWire(c.path);
    const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, path);
    int vertex = 0, status = -1;
    unsigned char imprinted = 0;
    if (c.search == kWithPlane) {
      status = KrMGetSweepStartVertexWithPlane(path, int(edges.size()), section, edges.data(), plane, c.switches,
                                               &imprinted, &vertex);
    } else if (c.search == kWithoutPlane) {
      status = KrMGetSweepStartVertex(path, section, &vertex, 0, 0, &imprinted);
    } else {
      KrMCommonPointResult r;
      status = KrMGetSweepPathSectionCommonPoint(path, section, &plane, false, false, &r);
      vertex = r.vertex, imprinted = r.imprinted;
    }
    ASSERT_EQ(status, c.status);
    EXPECT_EQ(imprinted != 0, c.imprinted);
    if (c.status == 0) {
      ASSERT_NE(vertex, 0);
      const std::array<double, 3> got = kbt::VertexAt(vertex);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.expected[k], 1e-6);
    } else {
      EXPECT_EQ(vertex, 0);
    }
    const QZ_tag_t made[2] = {section, path};
    QZ_ENTITY_delete(2, made);
  }
}

// Vertices at arc lengths along a path, walked the way its first edge runs: on an L of 30 and 20,
// at 5 and 42 new vertices are imprinted and at 30 the corner is found; the same L drawn from its
// other end puts 5 at (30, 15, 0); on a quarter circle of radius 10, 2.5 pi is its middle. Each
// value lands on its vertex, the vertices in parameter order follow the lengths, and a length past
// the path's end fails.
TEST(SweepStartVertex, VerticesAtGivenDistances) {
  const double r45 = 10 * std::sqrt(0.5);
  struct Case {
    const char *what;
    std::vector<std::array<double, 3>> path;  // empty: the quarter circle
    std::map<double, double> values;
    std::vector<std::array<double, 3>> at;  // in length order
    size_t imprinted;
  };
  for (const Case &c : {
           Case{"L", {{0, 0, 0}, {30, 0, 0}, {30, 20, 0}}, {{5, 1}, {30, 2}, {42, 3}}, {{5, 0, 0}, {30, 0, 0}, {30, 12, 0}}, 2},
           Case{"L backwards", {{30, 20, 0}, {30, 0, 0}, {0, 0, 0}}, {{5, 1}}, {{30, 15, 0}}, 1},
           Case{"quarter circle", {}, {{2.5 * tw::kPi, 4}}, {{r45, r45, 0}}, 1},
       }) {
    SCOPED_TRACE(c.what);
    QZ_tag_t path = 0;
    if (c.path.empty()) {
      const QZ_CIRCLE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 10};
      QZ_tag_t circle = 0;
      ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
      const QZ_INTERVAL_t quarter{{0, 0.5 * tw::kPi}};
      ASSERT_EQ(QZ_CURVE_make_wire_body(1, &circle, &quarter, &path), 0);
    } else {
      path = kbt::PolylineWire(c.path);
    }
    const size_t before = kfix::Ask(QZ_BODY_ask_vertices, path).size();
    TAG_LIST made;
    std::map<double, int> byParameter;
    std::map<int, double> byVertex;
    ASSERT_EQ(GetVerticesAtGivenDistances(path, c.values, &made, &byParameter, &byVertex), 0);
    EXPECT_EQ(made.valid_count(), static_cast<int>(c.imprinted));
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_vertices, path).size(), before + c.imprinted);
    ASSERT_EQ(byParameter.size(), c.at.size());
    ASSERT_EQ(byVertex.size(), c.at.size());
    size_t k = 0;
    auto value = c.values.begin();
    for (const auto &[t, vertex] : byParameter) {
      const std::array<double, 3> p = kbt::VertexAt(vertex);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], c.at[k][i], 1e-7);
      EXPECT_EQ(byVertex[vertex], value->second);
      ++k;
      ++value;
    }
    EXPECT_NE(GetVerticesAtGivenDistances(path, {{60, 1}}, &made, &byParameter, &byVertex), 0);
    EXPECT_EQ(made.valid_count(), static_cast<int>(c.imprinted));
    QZ_ENTITY_delete(1, &path);
  }
}

}  // namespace

}  // namespace sweep_start_vertex_test
