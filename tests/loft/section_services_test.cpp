// Services under the loft sections, on a block 100 x 50 x 20 with a boss r 10, h 5 on its top:
// wires made of edge sets, the faces a loop of edges encloses, smooth chains, vertices found or
// imprinted at positions, entities near a body, and the cubic through points.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "math/status_codes.h"
#include "loft/curve_through_points.h"
#include "loft/fin_chains.h"
#include "loft/naming_transfer.h"
#include "loft/path_ends.h"
#include "loft/position_queries.h"
#include "loft/wire_edges.h"
#include "math/tolerances.h"

namespace section_services_test {

namespace {

using kbt::Block;
using kbt::FaceAt;

// The block with the boss united on top; *foot gets the circle where the boss meets the block.
QZ_tag_t BossedBlock(QZ_tag_t *foot) {
  QZ_tag_t block = Block(100, 50, 20, 0, 0, 0);
  block = kbt::Combine(block, kbt::Rod(10, 5, 0, 0, 20), QZ_boolean_unite_c);
  *foot = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, block)) {
    QZ_BOX_t box = ktest::Box(e);
    if (std::fabs(box.coord[2] - 20) < 1e-6 && std::fabs(box.coord[5] - 20) < 1e-6 && box.coord[3] - box.coord[0] < 25)
      *foot = e;
  }
  return block;
}

TAG_LIST ListOf(std::initializer_list<int> tags) {
  TAG_LIST l;
  for (int t : tags) l.add(t);
  return l;
}

double Radius(QZ_tag_t face) {
  QZ_BOX_t b = ktest::Box(face);
  return 0.5 * (b.coord[3] - b.coord[0]);
}

TEST(LoftWires, VertexGivesMinimumBodyAndMergedOrEmptySetsAreRefused) {
  const QZ_tag_t block = Block(100, 50, 20, 0, 0, 0);
  const QZ_tag_t vertex = kfix::Ask(QZ_BODY_ask_vertices, block)[0];
  TAG_LIST one = ListOf({static_cast<int>(vertex)});
  int wire = 0;
  ASSERT_EQ(TWMakeWireFromEdges(&one, TWWireFromEdgesOptions{}, &wire), 0);
  EXPECT_EQ(kfix::TypeOf(wire), QZ_BODY_type_minimum_c);

  // Three edges of the top face in a row make an open wire of copies, the set now naming them.
  const QZ_tag_t top = FaceAt(block, 2, 20);
  std::vector<QZ_tag_t> edges = kfix::Ask(QZ_FACE_ask_edges, top);
  TAG_LIST set = ListOf({static_cast<int>(edges[0]), static_cast<int>(edges[1]), static_cast<int>(edges[2])});
  int *sources = nullptr, *copies = nullptr;
  ASSERT_EQ(TWMakeWireFromEdges(&set, TWWireFromEdgesOptions{}, &wire, &sources, &copies), 0);
  EXPECT_EQ(kfix::TypeOf(wire), QZ_BODY_type_wire_c);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(sources[k], static_cast<int>(edges[k]));
    EXPECT_EQ(set[k], copies[k]);
    QZ_tag_t body = 0;
    ASSERT_EQ(QZ_EDGE_ask_body(copies[k], &body), 0);
    EXPECT_EQ(body, static_cast<QZ_tag_t>(wire));
  }
  delete[] sources;
  delete[] copies;
  int open = 0, a = 0, b = 0;
  EXPECT_EQ(KrMOpenWire(wire, &open, &a, &b), 0);
  EXPECT_EQ(open, 1);
  EXPECT_NE(a, 0);
  EXPECT_NE(b, 0);

  // The same edge twice becomes one copy: it cannot carry both names.
  TAG_LIST twice;
  twice.add_no_check(static_cast<int>(edges[0]));
  twice.add_no_check(static_cast<int>(edges[0]));
  EXPECT_EQ(TWMakeWireFromEdges(&twice, TWWireFromEdgesOptions{}, &wire), TW_E_FAIL);

  TAG_LIST empty;
  int count = -1, laminar = -1;
  EXPECT_EQ(KrMCountLaminarEdges(&empty, &count, &laminar), KrMEmptyEdgeSet);
  EXPECT_EQ(count, 0);
}

TEST(LoftWires, SetTestsOfLoopsAndBranches) {
  const QZ_tag_t block = Block(100, 50, 20, 0, 0, 0);
  const QZ_tag_t top = FaceAt(block, 2, 20);
  TAG_LIST loop;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, top)) loop.add(e);
  EXPECT_EQ(TWIsEdgeSetManifold(&loop, 1), 1);
  EXPECT_EQ(KrMIsEdgeSetManifoldWire(&loop, 1), 0);
  EXPECT_EQ(KrMTestEdgeSetOpenWire(&loop), 1);
  EXPECT_EQ(KrMTestEdgeSetWireByImprint(true, &loop, true), 0);
  TAG_LIST three = ListOf({loop[0], loop[1], loop[2]});
  EXPECT_EQ(TWIsEdgeSetManifold(&three, 1), 0);
  EXPECT_EQ(TWIsEdgeSetManifold(&three, 0), 1);
  EXPECT_EQ(KrMTestEdgeSetOpenWire(&three), 0);
  // A T: three edges of the block at one corner.
  const QZ_tag_t corner = kfix::Ask(QZ_BODY_ask_vertices, block)[0];
  TAG_LIST tee;
  int n = 0;
  QZ_tag_t *at = nullptr;
  ASSERT_EQ(QZ_VERTEX_ask_oriented_edges(corner, &n, &at, nullptr), 0);
  for (QZ_tag_t e : kfix::Take(n, at)) tee.add(e);
  ASSERT_EQ(tee.count(), 3);
  EXPECT_EQ(KrMHasEdgeSetBranchVertex(&tee), 1);
  EXPECT_EQ(KrMHasEdgeSetBranchVertex(&three), 0);
  int count = 0, laminar = 0;
  EXPECT_EQ(KrMCountLaminarEdges(&loop, &count, &laminar), 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(laminar, 0);
}

TEST(LoftChains, FacesInsideLoops) {
  QZ_tag_t foot = 0;
  BossedBlock(&foot);
  ASSERT_NE(foot, 0);
  TAG_LIST loop = ListOf({static_cast<int>(foot)}), faces;
  bool periodic = false;
  ASSERT_EQ(KrMGetFacesInsideEdgeList(&loop, &faces, &periodic, 0), 0);
  EXPECT_TRUE(periodic);
  ASSERT_EQ(faces.count(), 2);
  for (int i = 0; i < faces.count(); ++i) {
    EXPECT_NEAR(Radius(faces[i]), 10, 1e-6);
    EXPECT_GE(ktest::Box(faces[i]).coord[2], 20 - 1e-6);
  }

  // The loop at one end of a through hole leaks round to the other side.
  const QZ_tag_t plate = kfix::MakePlateWithHole(100, 60, 2, 10);
  QZ_tag_t hole = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, plate)) {
    QZ_BOX_t b = ktest::Box(e);
    if (b.coord[3] - b.coord[0] < 25 && std::fabs(b.coord[2] - 2) < 1e-6) hole = e;
  }
  ASSERT_NE(hole, 0);
  TAG_LIST holeLoop = ListOf({static_cast<int>(hole)});
  EXPECT_EQ(KrMGetFacesInsideEdgeList(&holeLoop, &faces, &periodic, 0), KrMRegionLeaks);

  // A sheet's boundary: every edge laminar, refused for the sheet section feature.
  const QZ_tag_t sheet = kbt::SheetZ(40, 20, 0, 0, 0);
  TAG_LIST boundary;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, sheet)) boundary.add(e);
  EXPECT_EQ(KrMGetFacesInsideEdgeList(&boundary, &faces, &periodic, KrMSheetSectionFeature), KrMRegionOpen);
  // Other features flood the one side there is: the sheet's face.
  ASSERT_EQ(KrMGetFacesInsideEdgeList(&boundary, &faces, &periodic, 0), 0);
  EXPECT_EQ(faces.count(), 1);
  // An open chain answers 1.
  TAG_LIST two = ListOf({boundary[0], boundary[1]});
  EXPECT_EQ(KrMGetFacesInsideEdgeList(&two, &faces, &periodic, 0), 1);
  // The cap of a cylinder end for the sheet section feature.
  const QZ_tag_t rod = kfix::MakeCylinder(5, 20);
  QZ_tag_t rim = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, rod))
    if (std::fabs(ktest::Box(e).coord[2]) < 1e-6) rim = e;
  TAG_LIST rimLoop = ListOf({static_cast<int>(rim)});
  ASSERT_EQ(KrMGetFacesInsideEdgeList(&rimLoop, &faces, &periodic, KrMSheetSectionFeature), 0);
  ASSERT_EQ(faces.count(), 1);
  EXPECT_EQ(ktest::SurfaceClass(faces[0]), QZ_CLASS_plane);
}

TEST(LoftChains, SmoothJointsAndFinOrder) {
  const QZ_tag_t l1 = kbt::LineEdge(0, 0, 0, 10, 0, 0), l2 = kbt::LineEdge(10, 0, 0, 10, 10, 0);
  TAG_LIST corner = ListOf({static_cast<int>(l1), static_cast<int>(l2)});
  EXPECT_EQ(KrMIsEdgeChainSmooth(&corner), 1);
  // A line continued by a tangent quarter circle of radius 5.
  QZ_CIRCLE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{10, 5, 0}};
  sf.basis_set.axis = QZ_VECTOR_t{{0, 0, 1}};
  sf.basis_set.ref_direction = QZ_VECTOR_t{{0, -1, 0}};
  sf.radius = 5;
  QZ_tag_t circle = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  const QZ_tag_t arc = kbt::WireEdge(circle, 0, tw::kPi / 2);
  TAG_LIST smooth = ListOf({static_cast<int>(l1), static_cast<int>(arc)});
  EXPECT_EQ(KrMIsEdgeChainSmooth(&smooth), 0);
  TAG_LIST none;
  EXPECT_EQ(KrMIsEdgeChainSmooth(&none), TW_E_FAIL);

  // Fins of a face's loop come out head to tail; the next of the last is the first.
  const QZ_tag_t block = Block(100, 50, 20, 0, 0, 0);
  const QZ_tag_t top = FaceAt(block, 2, 20);
  QZ_tag_t loop = kfix::Ask(QZ_FACE_ask_loops, top)[0];
  std::vector<QZ_tag_t> fins = kfix::Ask(QZ_LOOP_ask_fins, loop);
  TAG_LIST shuffled = ListOf({static_cast<int>(fins[0]), static_cast<int>(fins[2]), static_cast<int>(fins[1]),
                              static_cast<int>(fins[3])}),
           ordered;
  ASSERT_EQ(KrMOrderFinsIntoChain(&shuffled, &ordered), 0);
  for (int i = 0; i < 4; ++i) {
    int s = 0, e = 0, ns = 0, ne = 0;
    ASSERT_TRUE(KrMFinVertices(ordered[i], &s, &e));
    ASSERT_TRUE(KrMFinVertices(ordered[(i + 1) % 4], &ns, &ne));
    EXPECT_EQ(e, ns);
  }
  EXPECT_EQ(KrMGetNextFinInChain(ordered[3], &ordered), ordered[0]);
  EXPECT_EQ(KrMGetPreviousFinByPosition(ordered[0], &ordered), ordered[3]);
}

TEST(LoftPositions, VerticesFoundOrImprinted) {
  const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  int vertex = 0;
  const TWPoint3 near{10.0005, 0, 0};
  const double loose = 1e-3;
  EXPECT_EQ(KrMGetVertexOnBody(wire, near, &vertex), 0);
  EXPECT_EQ(vertex, 0);
  EXPECT_EQ(KrMGetVertexOnBody(wire, near, &vertex, &loose), 0);
  EXPECT_NE(vertex, 0);

  bool existed = true;
  const size_t before = kfix::Ask(QZ_BODY_ask_vertices, wire).size();
  EXPECT_EQ(KrMGetOrImprintVertexOnBody(wire, TWPoint3{5, 0, 0}, &vertex, false, &existed), 0);
  EXPECT_FALSE(existed);
  EXPECT_NE(vertex, 0);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_vertices, wire).size(), before + 1);
  EXPECT_EQ(KrMGetOrImprintVertexOnBody(wire, TWPoint3{10, 10, 0}, &vertex, false, &existed), 0);
  EXPECT_TRUE(existed);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_vertices, wire).size(), before + 1);
  EXPECT_EQ(KrMGetOrImprintVertexOnBody(0, TWPoint3{0, 0, 0}, &vertex, false), KrMNoBodyToImprint);
  // Off the wire: only the snap puts a vertex on it, at the nearest point.
  EXPECT_NE(KrMGetOrImprintVertexOnBody(wire, TWPoint3{2, 1, 0}, &vertex, false), 0);
  EXPECT_EQ(KrMGetOrImprintVertexOnBody(wire, TWPoint3{2, 1, 0}, &vertex, true), 0);
  double at[3];
  ASSERT_EQ(TWGetVertexPoint(vertex, at), 0);
  EXPECT_NEAR(at[0], 2, 1e-9);
  EXPECT_NEAR(at[1], 0, 1e-9);
}

TEST(LoftPositions, WithinToleranceOfABody) {
  const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}});
  struct Case {
    double offset;
    bool within;
  } cases[] = {{9e-6, true}, {2e-5, false}};
  for (const Case &c : cases) {
    const QZ_tag_t probe = kbt::PolylineWire({{5, c.offset, 0}, {5, 1, 0}});
    TWPoint3 nearest{};
    double distance = 0;
    EXPECT_EQ(KrMIsEntityWithinToleranceOfBody(probe, wire, false, &nearest, &distance), c.within);
    EXPECT_NEAR(distance, c.offset, 1e-9);
    if (c.within) EXPECT_NEAR(nearest.x, 5, 1e-9);
    else EXPECT_EQ(nearest.x, 1e30);
  }
}

TEST(LoftPositions, DistancesAlongEdges) {
  const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}});
  const QZ_tag_t edge = kfix::Ask(QZ_BODY_ask_edges, wire)[0];
  QZ_tag_t v[2] = {0, 0};
  ASSERT_EQ(QZ_EDGE_ask_vertices(edge, v), 0);
  TWPoint3 p{};
  ASSERT_EQ(TWGetPositionAtADistanceOnTheEdge(v[1], edge, 3, &p), 0);
  EXPECT_NEAR(p.x, 7, 1e-7);
  ASSERT_EQ(TWGetPositionAtADistanceOnTheEdge(v[0], edge, 3, &p), 0);
  EXPECT_NEAR(p.x, 3, 1e-7);
  const QZ_tag_t far = kbt::PolylineWire({{0, 5, 0}, {1, 5, 0}});
  EXPECT_EQ(TWGetPositionAtADistanceOnTheEdge(kfix::Ask(QZ_BODY_ask_vertices, far)[0], edge, 3, &p), 3);
  // A circle split at distance 0 is left whole.
  QZ_tag_t rim = 0;
  const QZ_tag_t rod = kfix::MakeCylinder(5, 20);
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, rod))
    if (std::fabs(ktest::Box(e).coord[2]) < 1e-6) rim = e;
  QZ_tag_t curve = 0;
  ASSERT_EQ(QZ_EDGE_ask_curve(rim, &curve), 0);
  const QZ_tag_t ring = kbt::WireEdge(curve, 0, 2 * tw::kPi);
  int made = -1;
  EXPECT_EQ(KrMSplitClosedEdgeAtDistance(ring, 0, false, &made), 0);
  EXPECT_EQ(made, 0);
}

TEST(LoftCurveThroughPoints, EqualSpacingAndDegenerateInput) {
  // Four points spaced D = 1 along a cubic-friendly zigzag: the interior tangents are
  // (P[i+1] - P[i-1]) / (2 D) in the curve's chord parameter scaled by the total length.
  const TWPoint3 p[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  int curve = 0;
  ASSERT_EQ(KrMMakeCurveThroughPoints(4, p, nullptr, &curve), 1);
  const double total = 3.0;
  for (int i = 1; i < 3; ++i) {
    QZ_VECTOR_t d[2];
    ASSERT_EQ(QZ_CURVE_eval(curve, i / total, 1, d), 0);
    EXPECT_NEAR(d[0].coord[0], p[i].x, 1e-9);
    // d/dt with t = s / total: the tangent per unit chord is (P[i+1] - P[i-1]) / (2 D).
    EXPECT_NEAR(d[1].coord[0] / total, (p[i + 1].x - p[i - 1].x) / 2.0, 1e-9);
  }
  // A bent polygon passes through every point.
  const TWPoint3 bent[4] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
  ASSERT_EQ(KrMMakeCurveThroughPoints(4, bent, nullptr, &curve), 1);
  QZ_VECTOR_t d[2];
  ASSERT_EQ(QZ_CURVE_eval(curve, 1.0 / 3.0, 1, d), 0);
  EXPECT_NEAR(d[0].coord[1], 1, 1e-9);
  EXPECT_NEAR(d[1].coord[1], 0, 1e-9);  // (P2 - P0) / (2 D) has no y part
  // Two points: a line.
  ASSERT_EQ(KrMMakeCurveThroughPoints(2, p, nullptr, &curve), 1);
  EXPECT_EQ(ktest::ClassOf(curve), QZ_CLASS_line);
  // Coincident consecutive points, or one point: nothing made, no division by zero.
  const TWPoint3 twice[3] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}};
  EXPECT_EQ(KrMMakeCurveThroughPoints(3, twice, nullptr, &curve), 0);
  EXPECT_EQ(curve, 0);
  EXPECT_EQ(KrMMakeCurveThroughPoints(1, p, nullptr, &curve), 0);
}

TEST(LoftPathEnds, StartVertexByThePlaneAndOverlaps) {
  const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  std::vector<int> edges;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, wire)) edges.push_back(e);
  // A plane x = 4 crosses the first edge: the end of that edge nearer the crossing.
  KrMSectionPlane plane{{4, 0, 0}, {1, 0, 0}};
  int vertex = 0;
  ASSERT_EQ(KrMGetStartingVertex(2, edges.data(), &plane, &vertex), 0);
  double at[3];
  ASSERT_EQ(TWGetVertexPoint(vertex, at), 0);
  EXPECT_NEAR(at[0], 0, 1e-9);
  // A plane through the far end.
  plane = {{10, 10, 0}, {0, 1, 0}};
  ASSERT_EQ(KrMGetStartingVertex(2, edges.data(), &plane, &vertex), 0);
  ASSERT_EQ(TWGetVertexPoint(vertex, at), 0);
  EXPECT_NEAR(at[1], 10, 1e-9);

  const QZ_tag_t a = kbt::LineEdge(0, 0, 0, 10, 0, 0), b = kbt::LineEdge(2, 0, 0, 6, 0, 0),
                 c = kbt::LineEdge(10, 0, 0, 20, 0, 0);
  unsigned char overlap = 0;
  EXPECT_EQ(TWDoEdgeAAndEdgeBOverlap(a, b, &overlap), 0);
  EXPECT_EQ(overlap, 1);
  EXPECT_EQ(TWDoEdgeAAndEdgeBOverlap(a, c, &overlap), 0);
  EXPECT_EQ(overlap, 0);
}

}  // namespace

namespace {

TEST(LoftSurfData, PairsMoveToTheTwinVerticesOfACopy) {
  const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  QZ_tag_t copy = 0;
  ASSERT_EQ(QZ_ENTITY_copy(wire, &copy), 0);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, wire);
  int middle = 0;
  ASSERT_EQ(KrMGetVertexOnBody(wire, TWPoint3{10, 0, 0}, &middle), 0);
  ASSERT_EQ(KrMPutTempSurfDataAttribute(middle, edges[0], KrMSurfDataArrives), 0);
  ASSERT_EQ(KrMPutTempSurfDataAttribute(middle, edges[1], KrMSurfDataLeaves), 0);
  ASSERT_EQ(KrMPutTempSurfDataAttribute(middle, 12345, KrMSurfDataLeaves), 0);  // not an edge of the vertex
  ASSERT_EQ(TransferTempVertexAttrs(wire, copy, nullptr), 0);
  int n = 10, pairEdges[10], values[10];
  ASSERT_EQ(KrMGetTempSurfDataAttributes(middle, &n, pairEdges, values), 0);
  EXPECT_EQ(n, 0);
  int twin = 0;
  ASSERT_EQ(KrMGetVertexOnBody(copy, TWPoint3{10, 0, 0}, &twin), 0);
  n = 10;
  ASSERT_EQ(KrMGetTempSurfDataAttributes(twin, &n, pairEdges, values), 0);
  ASSERT_EQ(n, 2);
  for (int k = 0; k < 2; ++k) {
    QZ_tag_t body = 0;
    ASSERT_EQ(QZ_EDGE_ask_body(pairEdges[k], &body), 0);
    EXPECT_EQ(body, copy);
  }
  EXPECT_EQ(std::vector<int>(values, values + 2), (std::vector<int>{KrMSurfDataArrives, KrMSurfDataLeaves}));
  // Capacity one reads the first pair only.
  n = 1;
  ASSERT_EQ(KrMGetTempSurfDataAttributes(twin, &n, pairEdges, values), 0);
  EXPECT_EQ(n, 1);
}

}  // namespace

}  // namespace section_services_test
