// Cross-section wires of the lofted flange: edges ordered from a vertex, a section of one vertex
// made a named point body, the naming marks walked once round a closed wire, and a section
// without its start point refused with the flange's status.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <vector>

#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "loft/lofted_flange.h"
#include "loft/lofted_flange_steps.h"
#include "loft/naming_transfer.h"
#include "loft/position_queries.h"
#include "loft_wires.h"
#include "math/status_codes.h"
#include "moniker/moniker_table.h"

namespace section_wires_test {

namespace {

// The checks here don't stop the test: a failed lookup is recorded and the tag, possibly 0, still
// goes back to the caller, because a fatal assertion can't be used in a function that returns a
// value.
int VertexAt(int body, const TWPoint3 &p) {
  int v = 0;
  EXPECT_EQ(KrMGetVertexOnBody(body, p, &v), 0);
  EXPECT_NE(v, 0);
  return v;
}

// Finds the edge by its two end vertices, compared in both orders because an edge may run either
// way between them. With no match it records a failure and returns 0, so a wrong expectation shows
// up here first.
int EdgeBetween(int body, const TWPoint3 &a, const TWPoint3 &b) {
  const int va = VertexAt(body, a), vb = VertexAt(body, b);
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_tag_t ends[2] = {0, 0};
    EXPECT_EQ(QZ_EDGE_ask_vertices(e, ends), 0);
    if ((ends[0] == va && ends[1] == vb) || (ends[0] == vb && ends[1] == va)) return e;
  }
  ADD_FAILURE() << "no edge";
  return 0;
}

TEST(LoftSectionWires, EdgesOrderedFromAVertex) {
  const std::vector<TWPoint3> p = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  const int e1 = EdgeBetween(wire, p[0], p[1]), e2 = EdgeBetween(wire, p[1], p[2]), e3 = EdgeBetween(wire, p[2], p[3]);
  struct Case {
    TWPoint3 from;
    std::vector<int> want;
    int status;
  };
  // Starting at p[1], in the middle of the open wire, the walk takes e2 and e3 and can't get back
  // to e1, hence status 3. Only as many entries as the case lists are compared, so the slot left
  // for e1 is not checked.
  for (const Case &c : {Case{p[0], {e1, e2, e3}, 0}, Case{p[3], {e3, e2, e1}, 0}, Case{p[1], {e2, e3}, 3}}) {
    // Rebuilt for each case because the call reorders the array in place; e3, e1, e2 matches none
    // of the wanted orders.
    std::vector<int> edges = {e3, e1, e2};
    EXPECT_EQ(KrMGetOrderedEdgesFromVertex(VertexAt(wire, c.from), 3, edges.data()), c.status);
    EXPECT_TRUE(std::equal(c.want.begin(), c.want.end(), edges.begin())) << c.from.x << " " << c.from.y;
  }
  // A closed square stops back at its first edge.
  const int square = loftwires::SquareWire(10, 0);
  std::vector<int> four = kfix::Ask(QZ_BODY_ask_edges, square);
  std::reverse(four.begin(), four.end());
  ASSERT_EQ(KrMGetOrderedEdgesFromVertex(VertexAt(square, TWPoint3{-10, -10, 0}), 4, four.data()), 0);
  for (size_t i = 0; i < 4; ++i) {
    QZ_tag_t a[2], b[2];
    ASSERT_EQ(QZ_EDGE_ask_vertices(four[i], a), 0);
    ASSERT_EQ(QZ_EDGE_ask_vertices(four[(i + 1) % 4], b), 0);
    // Neighbours need only share a vertex, whichever way each edge runs. The modulo pairs edge 3
    // with edge 0, which checks that the ring closes.
    EXPECT_TRUE(a[1] == b[0] || a[1] == b[1] || a[0] == b[0] || a[0] == b[1]) << i;
  }
}

TEST(LoftSectionWires, AVertexSectionIsANamedPoint) {
  const QZ_tag_t wire = kbt::PolylineWire({{3, 4, 5}, {13, 4, 5}});
  const int vertex = VertexAt(wire, TWPoint3{3, 4, 5});
  QZ_tag_t attrib = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(vertex, KrMMonikerTableGetAttribDef(), &attrib), 0);
  // The second integer is the token that must reappear on the new point body's vertex; 77 is set
  // here only to be recognised below.
  const int values[2] = {vertex, 77};
  ASSERT_EQ(QZ_ATTRIB_set_ints(attrib, 0, 2, values), 0);
  KrMLoftedFlangeSection section;
  section.kind = 49;
  // For this kind of section the edge set holds a vertex tag instead of edges.
  section.edgeSet.add(vertex);
  int error = 0;
  ASSERT_EQ(KrMCreateCSWires(1, &section, kKrMLoftedFlangeFeatureType, &error), TW_OK);
  EXPECT_EQ(error, 0);
  int type = 0;
  ASSERT_EQ(QZ_BODY_ask_type(section.wire, &type), 0);
  EXPECT_EQ(type, QZ_BODY_type_minimum_c);
  const std::vector<int> points = kfix::Ask(QZ_BODY_ask_vertices, section.wire);
  ASSERT_EQ(points.size(), 1u);
  double xyz[3];
  ASSERT_EQ(TWGetVertexPoint(points[0], xyz), 0);
  // Compared with exactly 0.0, so the position has to come through without any rounding.
  EXPECT_EQ(TWDistance(TWPointFrom(xyz), TWPoint3{3, 4, 5}), 0.0);
  int token = 0;
  EXPECT_EQ(KrMGetMonikerTableAttribute(points[0], &token, nullptr), 0);
  EXPECT_EQ(token, 77);
  EXPECT_TRUE(section.edges.empty());
}

TEST(LoftSectionWires, AClosedSectionIsMarkedOnceRound) {
  // Every corner of the square carries the edge that leaves it (4) and the one that reaches it
  // (5), once each, the edges running from the start corner.
  KrMLoftedFlangeSection section;
  section.kind = 48;
  section.wire = loftwires::SquareWire(10, 0);
  section.startPoint = TWPoint3{-10, -10, 0};
  section.startVertices.add(VertexAt(section.wire, section.startPoint));
  int error = 0;
  ASSERT_EQ(KrMCreateCSWires(1, &section, kKrMLoftedFlangeFeatureType, &error), TW_OK);
  EXPECT_EQ(error, 0);
  ASSERT_EQ(section.edges.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    QZ_tag_t ends[2] = {0, 0};
    ASSERT_EQ(QZ_EDGE_ask_vertices(section.edges[i], ends), 0);
    if (i == 0) { EXPECT_EQ(static_cast<int>(ends[0]), section.startVertices[0]); }
    // The count goes in as the room in both arrays and comes back as the number of marks found on
    // the vertex.
    int count = 8, edges[8] = {}, values[8] = {};
    ASSERT_EQ(KrMGetTempSurfDataAttributes(ends[0], &count, edges, values), 0);
    ASSERT_EQ(count, 2) << i;
    // Adding 3 modulo 4 steps back one edge without going negative: for i = 0 it gives edge 3, the
    // one that closes the loop at the start corner.
    const int previous = section.edges[(i + 3) % 4];
    // The two marks may come in either order. At the start corner they must be edge 0 with 4 and
    // edge 3 with 5.
    const bool leaves = (edges[0] == section.edges[i] && values[0] == 4 && edges[1] == previous && values[1] == 5) ||
                        (edges[1] == section.edges[i] && values[1] == 4 && edges[0] == previous && values[0] == 5);
    EXPECT_TRUE(leaves) << i;
  }
}

// Same kind and wire as the closed section above, with only the start point and start vertex left
// unset. The return value is the general failure; the specific reason arrives through the error
// argument.
TEST(LoftSectionWires, ASectionWithoutItsStartIsRefused) {
  KrMLoftedFlangeSection section;
  section.kind = 48;
  section.wire = loftwires::SquareWire(10, 0);
  int error = 0;
  EXPECT_EQ(KrMCreateCSWires(1, &section, kKrMLoftedFlangeFeatureType, &error), TW_E_FAIL);
  EXPECT_EQ(error, kKrMLoftedFlangeNoStartVertex);
}

}  // namespace

}  // namespace section_wires_test
