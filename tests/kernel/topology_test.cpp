// The kernel's topology over the fixture parts: counts, classes, loops, fins and adjacency; edge
// ends and tangents, precision optimising, and solids on cylinder surfaces.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "kernel_fixtures.h"

namespace topology_test {

using kfix::Ask;

namespace {

// One row of the parameterised test below. The body comes from a maker called inside the running
// test, so nothing is modelled while the table of rows is being set up, and each test owns and
// deletes the body it made.
struct Counts {
  // Becomes the last part of the test's name through the generator given at the instantiation, so
  // it must differ from row to row and hold nothing but letters, digits and underscores.
  const char *name;
  std::function<QZ_tag_t()> make;
  // Shells and regions count the outside too: a plain solid has 2 of each, one for the empty space
  // round it and one for the material.
  int type, faces, edges, vertices, loops, shells, regions;
  // Must be above zero, since the tolerance of the volume check is taken as a fraction of it.
  double volume;
};

class PartTopology : public ::testing::TestWithParam<Counts> {};

// Makes the row's body, compares each count with the table, then checks the edges one by one. The
// edge checks hold for closed solids, so a sheet or wire row would fail them even with correct
// counts.
TEST_P(PartTopology, CountsAndVolume) {
  const Counts &c = GetParam();
  QZ_tag_t body = c.make();
  int type = 0;
  ASSERT_EQ(QZ_BODY_ask_type(body, &type), 0);
  EXPECT_EQ(type, c.type);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, body).size(), static_cast<size_t>(c.faces));
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, body).size(), static_cast<size_t>(c.edges));
  EXPECT_EQ(Ask(QZ_BODY_ask_vertices, body).size(), static_cast<size_t>(c.vertices));
  EXPECT_EQ(Ask(QZ_BODY_ask_loops, body).size(), static_cast<size_t>(c.loops));
  EXPECT_EQ(Ask(QZ_BODY_ask_shells, body).size(), static_cast<size_t>(c.shells));
  EXPECT_EQ(Ask(QZ_BODY_ask_regions, body).size(), static_cast<size_t>(c.regions));
  // Every edge of a closed solid is used by exactly two fins of opposite sense.
  auto edges = Ask(QZ_BODY_ask_edges, body);
  // For the box that is 24 fins for 12 edges. The total alone could hide an edge with one fin
  // beside an edge with three, so the loop below counts them per edge as well.
  EXPECT_EQ(Ask(QZ_BODY_ask_fins, body).size(), 2 * edges.size());
  for (QZ_tag_t e : edges) {
    auto fins = Ask(QZ_EDGE_ask_fins, e);
    // Has to stop the test rather than just record a failure, because the next lines index both
    // fins.
    ASSERT_EQ(fins.size(), 2u);
    QZ_logical_t p0 = 0, p1 = 0;
    QZ_FIN_is_positive(fins[0], &p0);
    QZ_FIN_is_positive(fins[1], &p1);
    EXPECT_NE(p0, p1) << c.name << " edge " << e;
    QZ_EDGE_type_t et;
    ASSERT_EQ(QZ_EDGE_ask_type(e, &et), 0);
    EXPECT_EQ(et.fins, QZ_EDGE_normal_c);
  }
  // Relative: the box's 6000 may be out by 0.006.
  EXPECT_NEAR(kfix::Volume(body), c.volume, 1e-6 * c.volume);
  QZ_ENTITY_delete(1, &body);
}

const double kPi = 3.14159265358979323846;

// The counts can be found by hand. The plate is a box (6 faces, 12 edges) with a hole of radius 10
// that adds one face and two ring edges; its loops are 4 on the sides, 2 each on top and bottom
// and 2 in the hole, 10 in all. The cylinder has one loop on each cap and two on its side, so 4.
// The L is a prism on a six-cornered outline: 6 + 2 faces, 3 x 6 edges, 2 x 6 vertices.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, PartTopology,
    ::testing::Values(Counts{"box", [] { return kfix::MakeBox(); }, QZ_BODY_type_solid_c, 6, 12, 8, 6, 2, 2, 6000},
                      // The hole: one face with two winding loops of one ring edge each.
                      Counts{"plate", [] { return kfix::MakePlateWithHole(); }, QZ_BODY_type_solid_c, 7, 14, 8, 10, 2,
                             2, 100 * 60 * 2 - kPi * 100 * 2},
                      Counts{"cylinder", [] { return kfix::MakeCylinder(); }, QZ_BODY_type_solid_c, 3, 2, 0, 4, 2, 2,
                             kPi * 25 * 20},
                      Counts{"L", [] { return kfix::MakeLSolid(); }, QZ_BODY_type_solid_c, 8, 18, 12, 8, 2, 2, 6500}),
    [](const auto &info) { return std::string(info.param.name); });

// Sorts the plate's faces by surface class and loop count: the cylindrical face is the hole, and a
// flat face with two loops is one the hole passes through. The four outer sides have one loop each
// and are passed over.
TEST(KernelTopology, HoleFaceHasTwoWindingLoopsOfRingEdges) {
  QZ_tag_t plate = kfix::MakePlateWithHole();
  int holes = 0;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, plate)) {
    QZ_tag_t surf = 0;
    QZ_class_t cls = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
    ASSERT_EQ(QZ_ENTITY_ask_class(surf, &cls), 0);
    auto loops = Ask(QZ_FACE_ask_loops, f);
    if (cls == QZ_CLASS_cyl) {
      ++holes;
      ASSERT_EQ(loops.size(), 2u);
      for (QZ_tag_t l : loops) {
        int type = 0;
        ASSERT_EQ(QZ_LOOP_ask_type(l, &type), 0);
        EXPECT_EQ(type, QZ_LOOP_type_winding_c);
        auto edges = Ask(QZ_LOOP_ask_edges, l);
        ASSERT_EQ(edges.size(), 1u);
        // Starts at -1 so that the zeros expected below must have been written by the call: a ring
        // edge has no vertices and answers 0 for both.
        QZ_tag_t v[2] = {-1, -1};
        ASSERT_EQ(QZ_EDGE_ask_vertices(edges[0], v), 0);
        EXPECT_EQ(v[0], 0);
        EXPECT_EQ(v[1], 0);
        QZ_EDGE_type_t et;
        ASSERT_EQ(QZ_EDGE_ask_type(edges[0], &et), 0);
        EXPECT_EQ(et.topology, QZ_EDGE_ring_c);
        // The single fin of a one-edge loop is its own neighbour.
        QZ_tag_t fin = 0, next = 0;
        ASSERT_EQ(QZ_LOOP_ask_first_fin(l, &fin), 0);
        ASSERT_EQ(QZ_FIN_ask_next_in_loop(fin, &next), 0);
        EXPECT_EQ(next, fin);
      }
      EXPECT_TRUE(Ask(QZ_FACE_ask_vertices, f).empty());
    } else if (loops.size() == 2) {
      // A multiset compares the two types without regard to which loop comes first, yet still
      // fails on two outer or two inner loops.
      std::multiset<int> types;
      for (QZ_tag_t l : loops) {
        int type = 0;
        QZ_LOOP_ask_type(l, &type);
        types.insert(type);
      }
      EXPECT_EQ(types, (std::multiset<int>{QZ_LOOP_type_outer_c, QZ_LOOP_type_inner_c}));
      // The third tag starts at -1, so the 0 that marks the end of the chain has to come from the
      // call. Walking by first and next must give the same loops in the same order as the array
      // does.
      QZ_tag_t first = 0, second = 0, third = -1;
      ASSERT_EQ(QZ_FACE_ask_first_loop(f, &first), 0);
      ASSERT_EQ(QZ_LOOP_ask_next_in_face(first, &second), 0);
      ASSERT_EQ(QZ_LOOP_ask_next_in_face(second, &third), 0);
      EXPECT_EQ(first, loops[0]);
      EXPECT_EQ(second, loops[1]);
      EXPECT_EQ(third, 0);
    }
  }
  // Shows that the cylindrical branch ran, and ran once; without this a plate lacking its hole
  // face would skip those checks and still pass.
  EXPECT_EQ(holes, 1);
  QZ_ENTITY_delete(1, &plate);
}

// Gathers each face's neighbours through its edges, checks which side of the face is material,
// then looks at the same box from its vertices.
TEST(KernelTopology, AdjacencyAcrossEdgesNeverIncludesTheFace) {
  QZ_tag_t box = kfix::MakeBox();
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, box)) {
    std::set<QZ_tag_t> neighbours;
    for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, f)) {
      auto faces = Ask(QZ_EDGE_ask_faces, e);
      ASSERT_EQ(faces.size(), 2u);
      // Exactly once: zero would mean the edge does not know a face that lists it, two that the
      // face meets itself there.
      EXPECT_TRUE(std::count(faces.begin(), faces.end(), f) == 1);
      for (QZ_tag_t g : faces)
        if (g != f) neighbours.insert(g);
    }
    EXPECT_EQ(neighbours.size(), 4u);  // a box face meets four others, not its opposite
    EXPECT_EQ(Ask(QZ_FACE_ask_vertices, f).size(), 4u);
    QZ_tag_t front = 0, back = 0;
    ASSERT_EQ(QZ_FACE_ask_shells(f, &front, &back), 0);
    // A face of a solid parts the outer shell from the inner one, so its two sides lie in
    // different shells; in a sheet they share one.
    EXPECT_NE(front, back);
    QZ_tag_t region = 0;
    // Starts true so that the false expected below cannot be a value the call never wrote.
    QZ_logical_t solid = 1;
    ASSERT_EQ(QZ_SHELL_ask_region(front, &region), 0);
    ASSERT_EQ(QZ_REGION_is_solid(region, &solid), 0);
    EXPECT_EQ(solid, QZ_LOGICAL_false);  // the face's normal side is outside
  }
  for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, box)) {
    int n = 0;
    QZ_tag_t *edges = nullptr;
    QZ_logical_t *starts = nullptr;
    ASSERT_EQ(QZ_VERTEX_ask_oriented_edges(v, &n, &edges, &starts), 0);
    ASSERT_EQ(n, 3);
    for (int i = 0; i < n; ++i) {
      QZ_tag_t ends[2];
      QZ_EDGE_ask_vertices(edges[i], ends);
      // A true flag means the edge starts at this vertex, so the vertex is the edge's end 0; a
      // false flag means the edge arrives here and the vertex is its end 1.
      EXPECT_EQ(ends[starts[i] ? 0 : 1], v);
    }
    // Both arrays belong to the caller and are freed separately.
    QZ_MEMORY_free(edges);
    QZ_MEMORY_free(starts);
    EXPECT_EQ(Ask(QZ_VERTEX_ask_faces, v).size(), 3u);
  }
  QZ_ENTITY_delete(1, &box);
}

// Walks every loop of the L and checks that next and previous undo each other, that they follow
// the array's order, and that neighbouring fins share a vertex. The part has no ring edges, so
// every fin has real ends to compare.
TEST(KernelTopology, FinsChainEndToEndAroundTheirLoop) {
  QZ_tag_t l = kfix::MakeLSolid();
  for (QZ_tag_t loop : Ask(QZ_BODY_ask_loops, l)) {
    auto fins = Ask(QZ_LOOP_ask_fins, loop);
    for (size_t i = 0; i < fins.size(); ++i) {
      QZ_tag_t next = 0, prev = 0, e1 = 0, e2 = 0, face = 0, lf = 0;
      QZ_FIN_ask_next_in_loop(fins[i], &next);
      QZ_FIN_ask_previous_in_loop(next, &prev);
      // The remainder closes the loop: with four fins, the one after index 3 is index 0.
      EXPECT_EQ(next, fins[(i + 1) % fins.size()]);
      EXPECT_EQ(prev, fins[i]);
      // Where a fin ends the next one starts.
      QZ_FIN_ask_edge(fins[i], &e1);
      QZ_FIN_ask_edge(next, &e2);
      QZ_logical_t p1, p2;
      QZ_FIN_is_positive(fins[i], &p1);
      QZ_FIN_is_positive(next, &p2);
      QZ_tag_t v1[2], v2[2];
      QZ_EDGE_ask_vertices(e1, v1);
      QZ_EDGE_ask_vertices(e2, v2);
      // A positive fin runs with its edge, from vertex 0 to vertex 1, and so ends at v1[1]; a
      // negative one ends at v1[0]. The next fin's start is picked the other way round: v2[0] when
      // positive, v2[1] when negative.
      EXPECT_EQ(v1[p1 ? 1 : 0], v2[p2 ? 0 : 1]);
      QZ_FIN_ask_face(fins[i], &face);
      QZ_LOOP_ask_face(loop, &lf);
      EXPECT_EQ(face, lf);
    }
  }
  QZ_ENTITY_delete(1, &l);
}

// The copy's faces have new tags, so the order is compared by shape: the face at each index must
// have the same box in both bodies. Equal tags at one index would mean the copy shares its faces
// with the original.
TEST(KernelTopology, OrderIsTheSameForTheSameShape) {
  QZ_tag_t a = kfix::MakeLSolid(), b = 0;
  ASSERT_EQ(QZ_ENTITY_copy(a, &b), 0);
  auto fa = Ask(QZ_BODY_ask_faces, a), fb = Ask(QZ_BODY_ask_faces, b);
  ASSERT_EQ(fa.size(), fb.size());
  for (size_t i = 0; i < fa.size(); ++i) {
    QZ_BOX_t ba, bb;
    ASSERT_EQ(QZ_TOPOL_find_box(fa[i], &ba), 0);
    ASSERT_EQ(QZ_TOPOL_find_box(fb[i], &bb), 0);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(ba.coord[k], bb.coord[k], 1e-7);
    EXPECT_NE(fa[i], fb[i]);
  }
  QZ_tag_t both[] = {a, b};
  QZ_ENTITY_delete(2, both);
}

// Builds the kinds of body that are not solids and checks how each differs: a sheet's edges have a
// single fin, a disc has no vertex, a minimum body is one vertex, and a wire is edges without
// faces.
TEST(KernelTopology, SheetsWiresAndMinimumBodies) {
  QZ_tag_t sheet = 0, disc = 0, point = 0, acorn = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(4, 2, nullptr, &sheet), 0);
  ASSERT_EQ(QZ_BODY_create_sheet_circle(3, nullptr, &disc), 0);
  int type = 0;
  QZ_BODY_ask_type(sheet, &type);
  EXPECT_EQ(type, QZ_BODY_type_sheet_c);
  auto faces = Ask(QZ_BODY_ask_faces, sheet);
  ASSERT_EQ(faces.size(), 1u);
  QZ_tag_t front = 0, back = 0;
  QZ_FACE_ask_shells(faces[0], &front, &back);
  EXPECT_EQ(front, back);  // both sides of a sheet lie in one shell
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, sheet)) {
    QZ_EDGE_type_t et;
    QZ_EDGE_ask_type(e, &et);
    EXPECT_EQ(et.fins, QZ_EDGE_laminar_c);
  }
  // The disc: one ring edge, no vertex.
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, disc).size(), 1u);
  EXPECT_TRUE(Ask(QZ_BODY_ask_vertices, disc).empty());

  QZ_POINT_sf_t p{{{1, 2, 3}}};
  ASSERT_EQ(QZ_POINT_create(&p, &point), 0);
  ASSERT_EQ(QZ_POINT_make_minimum_body(point, &acorn), 0);
  QZ_BODY_ask_type(acorn, &type);
  EXPECT_EQ(type, QZ_BODY_type_minimum_c);
  EXPECT_EQ(Ask(QZ_BODY_ask_vertices, acorn).size(), 1u);

  // A wire of three lines: an open chain with four vertices.
  QZ_tag_t lines[3];
  QZ_INTERVAL_t bounds[3];
  const double pts[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}};
  for (int i = 0; i < 3; ++i) {
    // The direction is the next point less this one. All three segments have length 1, so the
    // interval 0..1 set below ends each line exactly where the following one starts.
    QZ_LINE_sf_t l{{{{pts[i][0], pts[i][1], pts[i][2]}}, {{pts[i + 1][0] - pts[i][0], pts[i + 1][1] - pts[i][1], pts[i + 1][2] - pts[i][2]}}}};
    ASSERT_EQ(QZ_LINE_create(&l, &lines[i]), 0);
    bounds[i] = QZ_INTERVAL_t{{0, 1}};
  }
  QZ_tag_t wire = 0;
  ASSERT_EQ(QZ_CURVE_make_wire_body(3, lines, bounds, &wire), 0);
  QZ_BODY_ask_type(wire, &type);
  EXPECT_EQ(type, QZ_BODY_type_wire_c);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, wire).size(), 3u);
  EXPECT_EQ(Ask(QZ_BODY_ask_vertices, wire).size(), 4u);
  double length = 0;
  // A wire has neither area nor volume, so the amount returned is its length: three unit segments
  // make 3.
  ASSERT_EQ(QZ_TOPOL_eval_mass_props(1, &wire, 1, nullptr, &length, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_NEAR(length, 3.0, 1e-9);
  // Disjoint curves do not make one wire.
  QZ_INTERVAL_t gap[2] = {{{0, 1}}, {{0, 1}}};
  // The first line ends at (1, 0, 0) and the third starts at (1, 1, 0), so without the middle one
  // they share no point.
  QZ_tag_t apart[2] = {lines[0], lines[2]}, none = 0;
  EXPECT_EQ(QZ_CURVE_make_wire_body(2, apart, gap, &none), QZ_ERROR_not_connected);

  QZ_tag_t all[] = {sheet, disc, acorn, wire};
  EXPECT_EQ(QZ_ENTITY_delete(4, all), 0);
}

// Makes one sheet from three faces that meet at a corner, then tries two opposite faces both ways:
// the call for a single body must refuse them, the call for several must give one body for each.
TEST(KernelTopology, SheetBodiesFromFacesAreCopiesGroupedByConnection) {
  QZ_tag_t box = kfix::MakeBox();
  auto faces = Ask(QZ_BODY_ask_faces, box);
  // Two opposite faces are not connected; three faces at a corner are.
  QZ_tag_t sheet = 0;
  std::vector<QZ_tag_t> corner;
  auto v = Ask(QZ_BODY_ask_vertices, box);
  corner = Ask(QZ_VERTEX_ask_faces, v[0]);
  ASSERT_EQ(QZ_FACE_make_sheet_body(3, corner.data(), &sheet), 0);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, sheet).size(), 3u);
  // Three faces bring 4 edges each, 12 in all, and the 3 edges that run out of the common corner
  // are shared by two faces, which leaves 9.
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, sheet).size(), 9u);
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  std::vector<QZ_tag_t> pick = {corner[0]};
  // The face opposite corner[0] shares no edge with it.
  for (QZ_tag_t f : faces) {
    int ne = 0;
    QZ_tag_t *common = nullptr;
    QZ_FACE_find_edges_common(corner[0], f, &ne, &common);
    QZ_MEMORY_free(common);
    // The face itself is ruled out by its tag and the four neighbours by the edge they share, so
    // just the opposite face is added.
    if (f != corner[0] && ne == 0) pick.push_back(f);
  }
  ASSERT_EQ(pick.size(), 2u);
  QZ_tag_t apart = 0;
  EXPECT_EQ(QZ_FACE_make_sheet_body(2, pick.data(), &apart), QZ_ERROR_not_connected);
  ASSERT_EQ(QZ_FACE_make_sheet_bodies(2, pick.data(), nullptr, &n, &bodies), 0);
  EXPECT_EQ(n, 2);
  auto made = kfix::Take(n, bodies);
  made.push_back(sheet);
  made.push_back(box);
  // Two single-face sheets, the corner sheet and the box are four separate bodies. That the box
  // can still be deleted along with them shows the sheets were made without using it up.
  EXPECT_EQ(QZ_ENTITY_delete(static_cast<int>(made.size()), made.data()), 0);
}

// The side of a cylinder is closed round its axis, and the topology must not show where the
// surface's parameter starts over: no ruling edge, no vertex, just the two rims.
TEST(KernelTopology, WholeCylinderSideShowsNoSeam) {
  QZ_tag_t cyl = kfix::MakeCylinder(5, 20);
  QZ_tag_t side = ktest::FaceOfClass(cyl, QZ_CLASS_cyl);
  ASSERT_TRUE(side);
  const auto loops = Ask(QZ_FACE_ask_loops, side);
  ASSERT_EQ(loops.size(), 2u);
  for (QZ_tag_t l : loops) {
    int type = 0;
    ASSERT_EQ(QZ_LOOP_ask_type(l, &type), 0);
    EXPECT_EQ(type, QZ_LOOP_type_winding_c);
    const auto edges = Ask(QZ_LOOP_ask_edges, l);
    ASSERT_EQ(edges.size(), 1u);
    QZ_EDGE_type_t et;
    ASSERT_EQ(QZ_EDGE_ask_type(edges[0], &et), 0);
    EXPECT_EQ(et.topology, QZ_EDGE_ring_c);
    // For an edge the measure is its length, here about 31.416.
    EXPECT_NEAR(kbt::Area(edges[0]), 2 * kPi * 5, 1e-6);  // a whole circle
    // The circle's other face is a cap, never the side again.
    const auto faces = Ask(QZ_EDGE_ask_faces, edges[0]);
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(std::count(faces.begin(), faces.end(), side), 1);
  }
  EXPECT_EQ(Ask(QZ_FACE_ask_edges, side).size(), 2u);
  EXPECT_TRUE(Ask(QZ_FACE_ask_vertices, side).empty());
  QZ_ENTITY_delete(1, &cyl);
}

TEST(KernelTopology, CylinderSideSplitAlongItsSeamShowsTheSeamEdgeBetweenTheHalves) {
  // Rulings at x = -5 and at x = 5, the latter on the side's seam: two half sides that meet
  // along both rulings.
  QZ_tag_t cyl = kfix::MakeCylinder(5, 20);
  QZ_tag_t side = ktest::FaceOfClass(cyl, QZ_CLASS_cyl);
  ASSERT_TRUE(side);
  // One ruling slits the tube but leaves it in one piece; the second parts it in two. Both
  // imprints are asked of the same face tag, so it must still name a face holding the ruling at x
  // = 5 after the first.
  for (double x : {-5.0, 5.0}) {
    QZ_tag_t line = kbt::Line(x, 0, 0, 0, 0, 1);
    int ne = 0, nf = 0;
    QZ_tag_t *made_edges = nullptr, *made_faces = nullptr;
    // The line starts at z = 0 with a unit direction, so the range 0..20 covers the full height
    // and the ruling reaches both rims.
    ASSERT_EQ(QZ_FACE_imprint_curve(side, line, 0, 20, &ne, &made_edges, &nf, &made_faces), 0);
    kfix::Take(ne, made_edges);
    kfix::Take(nf, made_faces);
  }
  kfix::ExpectValid(cyl);
  EXPECT_NEAR(kfix::Volume(cyl), kPi * 25 * 20, 1e-3);
  std::vector<QZ_tag_t> halves;
  // Picks the half sides by size: each measures 100 pi, about 314, while a cap measures 25 pi,
  // about 79, so 200 lies well between them.
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, cyl))
    if (kbt::Area(f) > 200) halves.push_back(f);
  ASSERT_EQ(halves.size(), 2u);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, cyl).size(), 4u);
  // Two rulings and four half circles; every edge of the closed solid has two fins.
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, cyl).size(), 6u);
  // Two rulings with two ends each. The rims had no vertices before; the rulings' ends now cut
  // each of them into two half circles.
  EXPECT_EQ(Ask(QZ_BODY_ask_vertices, cyl).size(), 4u);
  // One loop for each of the four faces: a half side no longer goes round the axis, so it has a
  // single outer loop in place of two winding ones.
  EXPECT_EQ(Ask(QZ_BODY_ask_loops, cyl).size(), 4u);
  EXPECT_EQ(Ask(QZ_BODY_ask_fins, cyl).size(), 12u);
  for (QZ_tag_t h : halves) {
    EXPECT_NEAR(kbt::Area(h), 100 * kPi, 1e-6);
    const auto loops = Ask(QZ_FACE_ask_loops, h);
    ASSERT_EQ(loops.size(), 1u);
    int type = 0;
    ASSERT_EQ(QZ_LOOP_ask_type(loops[0], &type), 0);
    EXPECT_EQ(type, QZ_LOOP_type_outer_c);
    EXPECT_EQ(Ask(QZ_LOOP_ask_edges, loops[0]).size(), 4u);
    EXPECT_EQ(Ask(QZ_FACE_ask_vertices, h).size(), 4u);
  }
  int n = 0;
  QZ_tag_t *common = nullptr;
  ASSERT_EQ(QZ_FACE_find_edges_common(halves[0], halves[1], &n, &common), 0);
  const auto between = kfix::Take(n, common);
  ASSERT_EQ(between.size(), 2u);
  // Set when one of the shared edges lies at x = 5. Two shared edges alone would not prove that
  // the one on the seam is among them.
  bool on_seam = false;
  for (QZ_tag_t e : between) {
    QZ_BOX_t b;
    ASSERT_EQ(QZ_TOPOL_find_box(e, &b), 0);
    EXPECT_NEAR(std::abs(b.coord[0]), 5, 1e-6);
    // Least and greatest x agree, so the edge does not bend round the side; with the height of 20
    // checked next, it is a ruling and not an arc of a rim.
    EXPECT_NEAR(b.coord[3], b.coord[0], 1e-6);
    EXPECT_NEAR(b.coord[5] - b.coord[2], 20, 1e-6);
    if (b.coord[0] > 0) on_seam = true;
    QZ_EDGE_type_t et;
    ASSERT_EQ(QZ_EDGE_ask_type(e, &et), 0);
    EXPECT_EQ(et.fins, QZ_EDGE_normal_c);
    // One fin in each half, running opposite ways.
    const auto fins = Ask(QZ_EDGE_ask_fins, e);
    ASSERT_EQ(fins.size(), 2u);
    QZ_tag_t f0 = 0, f1 = 0;
    ASSERT_EQ(QZ_FIN_ask_face(fins[0], &f0), 0);
    ASSERT_EQ(QZ_FIN_ask_face(fins[1], &f1), 0);
    EXPECT_NE(f0, f1);
    // Together with the two faces being different, this puts one fin in each half.
    EXPECT_TRUE(kbt::Contains(halves, f0) && kbt::Contains(halves, f1));
    QZ_logical_t p0 = 0, p1 = 0;
    ASSERT_EQ(QZ_FIN_is_positive(fins[0], &p0), 0);
    ASSERT_EQ(QZ_FIN_is_positive(fins[1], &p1), 0);
    EXPECT_NE(p0, p1);
    // The ruling's ends each meet a cap and both halves.
    QZ_tag_t ends[2] = {0, 0};
    ASSERT_EQ(QZ_EDGE_ask_vertices(e, ends), 0);
    for (QZ_tag_t v : ends) EXPECT_EQ(Ask(QZ_VERTEX_ask_faces, v).size(), 3u);
  }
  EXPECT_TRUE(on_seam);
  // Where a fin ends the next one in its loop starts.
  for (QZ_tag_t h : halves)
    for (QZ_tag_t loop : Ask(QZ_FACE_ask_loops, h)) {
      const auto fins = Ask(QZ_LOOP_ask_fins, loop);
      for (size_t i = 0; i < fins.size(); ++i) {
        // Here the next fin is taken from the array's order instead of being asked for, so the
        // vertex check below also proves that the array lists the fins in walking order.
        QZ_tag_t next = fins[(i + 1) % fins.size()], e1 = 0, e2 = 0;
        QZ_logical_t p1 = 0, p2 = 0;
        QZ_FIN_ask_edge(fins[i], &e1);
        QZ_FIN_ask_edge(next, &e2);
        QZ_FIN_is_positive(fins[i], &p1);
        QZ_FIN_is_positive(next, &p2);
        QZ_tag_t v1[2], v2[2];
        QZ_EDGE_ask_vertices(e1, v1);
        QZ_EDGE_ask_vertices(e2, v2);
        EXPECT_EQ(v1[p1 ? 1 : 0], v2[p2 ? 0 : 1]);
      }
    }
  QZ_ENTITY_delete(1, &cyl);
}

}  // namespace

namespace {

double Dist(const QZ_VECTOR_t &a, const QZ_VECTOR_t &b) {
  return std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]);
}

// Straight edges of the box: the tangents run from the start to the end; the cylinder's rim
// starts and ends at one point with its tangent square to the radius there.
TEST(KernelEdgeEnds, EndPointsAndUnitTangentsInTheEdgesSense) {
  const QZ_tag_t box = kfix::MakeBox();
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, box)) {
    QZ_VECTOR_t s{}, ts{}, f{}, tf{};
    ASSERT_EQ(QZ_EDGE_find_end_tangents(e, &s, &ts, &f, &tf), 0);
    QZ_tag_t verts[2] = {0, 0};
    ASSERT_EQ(QZ_EDGE_ask_vertices(e, verts), 0);
    QZ_tag_t p = 0;
    QZ_POINT_sf_t sf{};
    ASSERT_EQ(QZ_VERTEX_ask_point(verts[0], &p), 0);
    ASSERT_EQ(QZ_POINT_ask(p, &sf), 0);
    EXPECT_LT(Dist(s, sf.position), 1e-12);
    const double len = Dist(s, f);
    // Keeps the division below well away from zero.
    ASSERT_GT(len, 1);
    for (int k = 0; k < 3; ++k) {
      // On a straight edge the unit chord is the tangent, so the start tangent must equal it and
      // the end tangent must equal the start's.
      EXPECT_NEAR(ts.coord[k], (f.coord[k] - s.coord[k]) / len, 1e-12);
      EXPECT_NEAR(tf.coord[k], ts.coord[k], 1e-12);
    }
  }
  const QZ_tag_t cyl = kfix::MakeCylinder(5, 20);
  int rims = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, cyl)) {
    QZ_VECTOR_t s{}, ts{}, f{}, tf{};
    // Asks for each end in a call of its own with the other outputs null, which shows that the
    // outputs are optional and that either end can be had alone.
    ASSERT_EQ(QZ_EDGE_find_end_tangents(e, &s, &ts, nullptr, nullptr), 0);
    ASSERT_EQ(QZ_EDGE_find_end_tangents(e, nullptr, nullptr, &f, &tf), 0);
    EXPECT_LT(Dist(s, f), 1e-9);
    EXPECT_NEAR(std::hypot(ts.coord[0], ts.coord[1], ts.coord[2]), 1, 1e-12);
    // The start point's x and y stand for the radius there, which holds because this cylinder's
    // axis is the z axis; a zero product means the tangent is square to it.
    EXPECT_NEAR(ts.coord[0] * s.coord[0] + ts.coord[1] * s.coord[1], 0, 1e-9);
    ++rims;
  }
  EXPECT_EQ(rims, 2);
  EXPECT_EQ(QZ_EDGE_find_end_tangents(box, nullptr, nullptr, nullptr, nullptr), QZ_ERROR_wrong_class);
  QZ_tag_t all[] = {box, cyl};
  QZ_ENTITY_delete(2, all);
}

// Optimising brings a loosened edge and vertex back to what the box needs; every tag stays.
TEST(KernelEdgeEnds, OptimiseTightensWithTagsKept) {
  const QZ_tag_t box = kfix::MakeBox();
  const auto edges = kfix::Ask(QZ_BODY_ask_edges, box);
  const auto vertices = kfix::Ask(QZ_BODY_ask_vertices, box);
  // Loosens one edge to 1e-4, a thousand times the 1e-7 it must come back to, so the check after
  // optimising cannot pass unless the edge was really tightened.
  ASSERT_EQ(QZ_EDGE_set_precision(edges[0], 1e-4, nullptr, nullptr), 0);
  ASSERT_EQ(QZ_EDGE_optimise(edges[0]), 0);
  ASSERT_EQ(QZ_VERTEX_optimise(vertices[0]), 0);
  // Starts at 1, far above both limits, so a call that wrote nothing would fail the comparison.
  double p = 1;
  ASSERT_EQ(QZ_EDGE_ask_precision(edges[0], &p), 0);
  EXPECT_LE(p, 1e-7);
  ASSERT_EQ(QZ_VERTEX_ask_precision(vertices[0], &p), 0);
  // A weaker limit than the edge's: the vertex may keep some of the room the loosened edge had,
  // but no more than 1e-4.
  EXPECT_LE(p, 1e-4);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, box), edges);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_vertices, box), vertices);
  EXPECT_EQ(QZ_EDGE_optimise(box), QZ_ERROR_wrong_class);
  QZ_ENTITY_delete(1, &box);
}

// A solid on a cylinder surface between two axis positions.
TEST(KernelEdgeEnds, SolidOnACylinderSurface) {
  // The axis passes through (1, 2, 3) along z and the radius is 5. Being off the origin, it shows
  // whether the span is measured from the surface's own location.
  QZ_CYL_sf_t sf{{{{1, 2, 3}}, {{0, 0, 1}}, {{1, 0, 0}}}, 5};
  QZ_tag_t cyl = 0, body = 0;
  ASSERT_EQ(QZ_CYL_create(&sf, &cyl), 0);
  // Distances along the axis from z = 3, so the solid stands from z = 5 to z = 15, and its least x
  // is 1 - 5 = -4.
  const QZ_INTERVAL_t span{{2, 12}};
  ASSERT_EQ(QZ_CYL_make_solid_body(cyl, &span, &body), 0);
  EXPECT_NEAR(kfix::Volume(body), M_PI * 25 * 10, 1e-6);
  QZ_BOX_t box{};
  ASSERT_EQ(QZ_TOPOL_find_box(body, &box), 0);
  EXPECT_NEAR(box.coord[2], 5, 1e-7);
  EXPECT_NEAR(box.coord[5], 15, 1e-7);
  EXPECT_NEAR(box.coord[0], -4, 1e-6);
  kfix::ExpectValid(body);
  // A span of no length would make a solid without volume; it must be refused as a bad size, with
  // the output tag left at 0.
  const QZ_INTERVAL_t empty{{2, 2}};
  QZ_tag_t none = 0;
  EXPECT_EQ(QZ_CYL_make_solid_body(cyl, &empty, &none), QZ_ERROR_bad_size);
  EXPECT_EQ(QZ_CYL_make_solid_body(body, &span, &none), QZ_ERROR_wrong_class);
  EXPECT_EQ(none, 0);
  QZ_tag_t all[] = {cyl, body};
  QZ_ENTITY_delete(2, all);
}

}  // namespace

namespace {

// A quarter cylinder of radius 2, 10 long, as an exact rational B-surface sheet, thickened by 1:
// the fixed Gauss rule reads such bodies some tenths of a percent out; the kernel's figures hold
// to 1e-7 relative.
TEST(KernelMassProps, BSplineFacesMeasureExactly) {
  // The cosine of 45 degrees, the weight that turns a quadratic with its middle point at the
  // tangents' corner into an exact quarter circle. Halfway along, x is (0.5 + w) / (0.5 + 0.5 w) =
  // 1.2071 / 0.8536 = 1.4142, which is 2 cos 45.
  const double w = std::sqrt(0.5);
  // Rows along y = 0 and y = 10 of the quarter circle in x-z, homogeneous (x w, y w, z w, w).
  std::vector<double> v;
  for (double y : {0.0, 10.0})
    for (const auto &p : std::vector<std::array<double, 4>>{{2, y, 0, 1}, {2 * w, y * w, 2 * w, w}, {0, y, 2, 1}})
      v.insert(v.end(), p.begin(), p.end());
  // Degree 2 round the arc and 1 along y, with 4 numbers a point: 3 x 2 points, 24 numbers, the
  // three of y = 0 first.
  const QZ_tag_t surf = kbt::BezierPatch(2, 1, 4, v);
  ASSERT_NE(surf, 0);
  QZ_tag_t sheet = 0;
  QZ_UVBOX_t uv{{0, 0, 1, 1}};
  ASSERT_EQ(QZ_SURF_make_sheet_body(surf, &uv, &sheet), 0);
  double area = 0;
  QZ_TOPOL_eval_mass_props_o_t o{2, QZ_mass_yes_c, QZ_c_of_g_yes_c, QZ_inertia_no_c, QZ_periphery_no_c};
  ASSERT_EQ(QZ_TOPOL_eval_mass_props(1, &sheet, 1.0, &o, &area, nullptr, nullptr, nullptr, nullptr), 0);
  // A quarter of the side of a cylinder of radius 2 and length 10 is 10 pi. Dividing by it makes
  // the tolerance relative.
  EXPECT_NEAR(area / (10 * M_PI), 1, 1e-7);
  int n = 0;
  QZ_tag_t *fronts = nullptr, *backs = nullptr;
  // Thickens by 1 on the front side and 0 on the back. The body keeps its tag, so from here on the
  // sheet is a solid and its measured amount is a volume.
  ASSERT_EQ(QZ_BODY_thicken(sheet, 1, 0, 1e-6, QZ_LOGICAL_false, &n, &fronts, &backs), 0);
  QZ_MEMORY_free(fronts);
  QZ_MEMORY_free(backs);
  // Out to radius 3 or in to radius 1, by the sheet's normal.
  const QZ_BOX_t box = ktest::Box(sheet);
  // The greatest x tells which way the front side faced: 3 when the wall grew outwards, 2 when it
  // grew inwards. Testing against 2.5 gives radii 3 and 2, or 2 and 1.
  const double outer = box.coord[3] > 2.5 ? 3 : 2, inner = outer - 1;
  double volume = 0;
  QZ_VECTOR_t c{};
  ASSERT_EQ(QZ_TOPOL_eval_mass_props(1, &sheet, 1.0, &o, &volume, nullptr, &c, nullptr, nullptr), 0);
  // With radii 3 and 2 this is pi / 4 x 5 x 10, about 39.27; with 2 and 1 it is about 23.56.
  EXPECT_NEAR(volume / (M_PI / 4 * (outer * outer - inner * inner) * 10), 1, 1e-7);
  // An annular quarter's centroid lies 4 (R^3 - r^3) / (3 pi (R^2 - r^2)) off both sides.
  const double off = 4 * (std::pow(outer, 3) - std::pow(inner, 3)) / (3 * M_PI * (outer * outer - inner * inner));
  // About 1.613 for radii 3 and 2, and 0.990 for 2 and 1. The section is the same in x and z, so
  // one figure serves both, and y lies halfway along the length of 10.
  EXPECT_NEAR(c.coord[0], off, 1e-7);
  EXPECT_NEAR(c.coord[1], 5, 1e-7);
  EXPECT_NEAR(c.coord[2], off, 1e-7);
  QZ_ENTITY_delete(1, &sheet);
}

}  // namespace

}  // namespace topology_test
