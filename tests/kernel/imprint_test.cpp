// Imprints of curves on faces, bodies, regions and wire frames, of points on edges and faces, and
// of one body (or some of its faces) on another with the face sets it leaves.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>

#include "kernel_fixtures.h"

namespace imprint_test {

namespace {

using namespace kbt;
using kfix::Ask;
using kfix::ExpectValid;

// Holds the counts and arrays that an imprint call writes. The zero and null start values matter:
// when a call is refused and writes nothing, Edges() and Faces() still pass Take an empty pair and
// give back empty vectors, so refused and accepted cases can share the same checks.
struct Out {
  int n_edges = 0, n_faces = 0;
  QZ_tag_t *edges = nullptr, *faces = nullptr;
  std::vector<QZ_tag_t> Edges() { return kfix::Take(n_edges, edges); }
  std::vector<QZ_tag_t> Faces() { return kfix::Take(n_faces, faces); }
};

// Runs accepted and refused cases through one body of checks. A refused imprint must leave six
// faces, the old volume and the mark, just as an accepted one must account for all of the top's
// area.
TEST(KernelImprint, CurveOnFace) {
  struct Case {
    const char *name;
    double px, py, pz, a, b;  // line through p along y over [a, b]
    QZ_error_t code;
    // The first two count what the call reports as new; faces_after counts the whole box, which
    // starts with 6. A split therefore reads 1 new and 7 in all, because the old face lives on as
    // one of the pieces.
    size_t new_edges, new_faces, faces_after;
  } cases[] = {
      {"a line across the top splits it", 0, 0, 10, -50, 50, 0, 1, 1, 7},
      {"a line ending on the boundary splits off nothing", 0, 0, 10, -50, 0, 0, 1, 0, 6},
      {"a line on the plane beside the face misses it", 50, 0, 10, -50, 50, QZ_ERROR_missed_face, 0, 0, 6},
      {"a line off the surface", 0, 0, 20, -50, 50, QZ_ERROR_not_on_surface, 0, 0, 6},
      {"the segment along an edge of the face is that edge", 10, 0, 10, -10, 10, 0, 0, 0, 6},
      {"a longer line along the edge", 10, 0, 10, -30, 30, 0, 0, 0, 6},
  };
  QZ_tag_t mark = Def("test/kb_mark");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_tag_t box = Block(20, 20, 10, 0, 0, 0);
    QZ_tag_t top = FaceAt(box, 2, 10);
    // The mark goes on before the imprint so that the loop over the tops can tell whether a split
    // copies it to the new piece as well as leaving it on the old one.
    Put(top, mark, 3);
    QZ_tag_t line = Line(c.px, c.py, c.pz, 0, 1, 0);
    Out o;
    ASSERT_EQ(QZ_FACE_imprint_curve(top, line, c.a, c.b, &o.n_edges, &o.edges, &o.n_faces, &o.faces), c.code);
    auto edges = o.Edges();
    auto faces = o.Faces();
    EXPECT_EQ(edges.size(), c.new_edges);
    EXPECT_EQ(faces.size(), c.new_faces);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, box).size(), c.faces_after);
    // An imprint only divides the boundary and moves no material, so 20 x 20 x 10 = 4000 holds in
    // all the cases.
    EXPECT_NEAR(kfix::Volume(box), 4000, 1e-6);
    ExpectValid(box);
    auto tops = FacesAt(box, 2, 10);
    EXPECT_TRUE(Contains(tops, top));
    // Summing over the pieces makes one check serve split and unsplit tops: 20 x 20 = 400 either
    // way, and a gap or an overlap between pieces would show.
    double area = 0;
    for (QZ_tag_t f : tops) {
      area += Area(f);
      EXPECT_EQ(Values(f, mark), std::vector<int>{3});
    }
    EXPECT_NEAR(area, 400, 1e-6);
    // The cut at x = 0 halves the top into two 10 x 20 pieces of 200. The old tag must hold one
    // half and the reported face must be the other.
    if (c.new_faces == 1) {
      EXPECT_NEAR(Area(top), 200, 1e-6);
      EXPECT_TRUE(Contains(tops, faces[0]));
    }
    QZ_ENTITY_delete(1, &line);
    QZ_ENTITY_delete(1, &box);
  }
}

// A line across a box's top splits the top and the two top edges it ends on; only the faces
// beside those edges are rebuilt round the pieces. Every old face and edge keeps its tag, the
// pieces of a marked edge both carry its mark, and a mark taken before brings the box back. A
// moved box splits alike.
TEST(KernelImprint, CurveOnFaceKeepsEverythingElse) {
  QZ_tag_t mark = Def("test/kb_mark_edges");
  QZ_tag_t box = Block(20, 20, 10, 0, 0, 0);
  // Both lists are taken before the imprint. They serve twice: to look for surviving tags after
  // the split, and to compare with the rolled back body later.
  const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, box), edges = Ask(QZ_BODY_ask_edges, box);
  // The line runs along y, so it ends on the top edge of the side at y = 10; that side has to be
  // rebuilt. The side at x = 10 is never touched and acts as the control.
  QZ_tag_t beside = FaceAt(box, 1, 10), far = FaceAt(box, 0, 10), cut_edge = 0;
  // Picks the top edge of that side by its lowest z: the upright edges start at z = 0 and the
  // bottom edge lies there, so only the edge lying wholly at z = 10 passes.
  for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, beside))
    if (ktest::Box(e).coord[2] > 10 - 1e-9) cut_edge = e;
  ASSERT_NE(cut_edge, 0);
  // Three different values, so that a mark carried to the wrong face or edge cannot pass for the
  // right one.
  Put(beside, mark, 5);
  Put(far, mark, 6);
  Put(cut_edge, mark, 7);
  QZ_tag_t partition = 0, pmark = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  // The mark is made after the attributes are put on and before the cut, so going back to it
  // undoes the imprint and keeps the setup.
  ASSERT_EQ(QZ_PARTITION_make_pmark(partition, &pmark), 0);

  QZ_tag_t line = Line(0, 0, 10, 0, 1, 0);
  Out o;
  // The interval reaches 40 beyond the face at both ends; only the stretch from y = -10 to 10 lies
  // on the top and becomes an edge.
  ASSERT_EQ(QZ_FACE_imprint_curve(FaceAt(box, 2, 10), line, -50, 50, &o.n_edges, &o.edges, &o.n_faces, &o.faces), 0);
  EXPECT_EQ(o.Faces().size(), 1u);
  EXPECT_EQ(o.Edges().size(), 1u);
  ExpectValid(box);
  EXPECT_NEAR(kfix::Volume(box), 4000, 1e-6);
  const std::vector<QZ_tag_t> faces_after = Ask(QZ_BODY_ask_faces, box), edges_after = Ask(QZ_BODY_ask_edges, box);
  EXPECT_EQ(faces_after.size(), 7u);
  // 12 edges, plus the cut itself, plus one more for each of the two top edges divided at x = 0,
  // make 15. The two points where the cut ends bring the vertices from 8 to 10.
  EXPECT_EQ(edges_after.size(), 15u);
  EXPECT_EQ(Ask(QZ_BODY_ask_vertices, box).size(), 10u);
  // The old tags must all still be in the body: a split keeps the old entity for one piece and
  // makes a new one for the other, so callers' tags stay good.
  for (QZ_tag_t f : faces) EXPECT_TRUE(Contains(faces_after, f));
  for (QZ_tag_t e : edges) EXPECT_TRUE(Contains(edges_after, e));
  EXPECT_EQ(Values(beside, mark), std::vector<int>{5});
  EXPECT_EQ(Values(far, mark), std::vector<int>{6});
  // The side at y = 10 gains a vertex on its top edge but is not itself split, so it keeps its
  // full 20 x 10 = 200.
  EXPECT_NEAR(Area(beside), 200, 1e-9);
  // The marked edge, 20 long, is cut in the middle into pieces of 10. Both still bound this side,
  // so walking the side's edges finds them without knowing the new tag.
  int marked_pieces = 0;
  double marked_length = 0;
  for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, beside))
    if (Values(e, mark) == std::vector<int>{7}) {
      ++marked_pieces;
      const QZ_BOX_t b = ktest::Box(e);
      // The extent in x equals the length here because the edge runs along x.
      marked_length += b.coord[3] - b.coord[0];
    }
  EXPECT_EQ(marked_pieces, 2);
  EXPECT_NEAR(marked_length, 20, 1e-9);

  ASSERT_EQ(QZ_PMARK_goto(pmark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  // The vectors are compared whole, so the rollback has to give back the same tags in the same
  // order and not just the same number.
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, box), faces);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, box), edges);
  ExpectValid(box);

  // The raised top lies at z = 15, so a new line is needed: the first one at z = 10 would now run
  // inside the solid. Imprinting after the move checks that the split works on transformed
  // geometry.
  QZ_VECTOR_t shift{{0, 0, 5}};
  QZ_tag_t up = 0;
  ASSERT_EQ(QZ_TRANSF_create_translation(&shift, &up), 0);
  ASSERT_EQ(QZ_BODY_transform(box, up, 1e-8), 0);
  QZ_tag_t raised = Line(0, 0, 15, 0, 1, 0);
  // All four outputs may be null when the caller wants only the change to the body; the result is
  // then read back from the faces at z = 15.
  ASSERT_EQ(QZ_FACE_imprint_curve(FaceAt(box, 2, 15), raised, -50, 50, nullptr, nullptr, nullptr, nullptr), 0);
  ExpectValid(box);
  const std::vector<QZ_tag_t> tops = FacesAt(box, 2, 15);
  ASSERT_EQ(tops.size(), 2u);
  for (QZ_tag_t f : tops) EXPECT_NEAR(Area(f), 200, 1e-9);
  QZ_ENTITY_delete(1, &line);
  QZ_ENTITY_delete(1, &raised);
  QZ_ENTITY_delete(1, &box);
}

TEST(KernelImprint, CurveOnBodies) {
  // On a solid: a line across the top face only.
  QZ_tag_t box = Block(20, 20, 10, 0, 0, 0);
  // The body form of the call is given no face: it has to find the one the line lies on, which is
  // the top at z = 10.
  QZ_tag_t line = Line(0, 0, 10, 0, 1, 0);
  Out o;
  ASSERT_EQ(QZ_BODY_imprint_curve(box, line, -50, 50, &o.n_edges, &o.edges, &o.n_faces, &o.faces), 0);
  EXPECT_EQ(o.Edges().size(), 1u);
  EXPECT_EQ(o.Faces().size(), 1u);
  EXPECT_EQ(FacesAt(box, 2, 10).size(), 2u);
  ExpectValid(box);
  // The line at z = 50 is clear of the whole box. For a body this counts as missing the faces,
  // whereas the face form reports a line off its surface as not_on_surface.
  QZ_tag_t off = Line(0, 0, 50, 0, 1, 0);
  Out miss;
  EXPECT_EQ(QZ_BODY_imprint_curve(box, off, -5, 5, &miss.n_edges, &miss.edges, nullptr, nullptr),
            QZ_ERROR_missed_face);
  QZ_ENTITY_delete(1, &box);

  // On a wire: the new piece joins the wire's free end.
  QZ_tag_t wire = 0;
  QZ_tag_t first = Line(0, 0, 0, 1, 0, 0);
  // The first piece runs from the origin to (5, 0, 0), which is where the second line starts at
  // parameter 0.
  QZ_INTERVAL_t iv{{0, 5}};
  ASSERT_EQ(QZ_CURVE_make_wire_body(1, &first, &iv, &wire), 0);
  QZ_tag_t second = Line(5, 0, 0, 0, 1, 0);
  Out w;
  ASSERT_EQ(QZ_BODY_imprint_curve(wire, second, 0, 5, &w.n_edges, &w.edges, &w.n_faces, &w.faces), 0);
  EXPECT_EQ(w.Edges().size(), 1u);
  // Two pieces at a right angle leave the wire open, so there is no loop that could become a face.
  EXPECT_EQ(w.Faces().size(), 0u);
  int type = 0;
  ASSERT_EQ(QZ_BODY_ask_type(wire, &type), 0);
  EXPECT_EQ(type, QZ_BODY_type_wire_c);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, wire).size(), 2u);
  // The pieces share the vertex at (5, 0, 0), giving 3; two unconnected pieces would have 4.
  EXPECT_EQ(Ask(QZ_BODY_ask_vertices, wire).size(), 3u);
  // A curve piece of zero length is refused.
  EXPECT_EQ(QZ_BODY_imprint_curve(wire, second, 2, 2, nullptr, nullptr, nullptr, nullptr), QZ_ERROR_bad_argument);
  QZ_ENTITY_delete(1, &wire);
  QZ_tag_t geoms[] = {line, off, first, second};
  QZ_ENTITY_delete(4, geoms);
}

TEST(KernelImprint, PointOnEdge) {
  QZ_tag_t box = Block(20, 20, 10, 0, 0, 0);
  // The edge along x at y = -10, z = 0.
  QZ_tag_t edge = 0;
  // Finds the edge by its bounding box: lowest and highest y both at -10 leave the edges of that
  // side which do not run in depth, and a highest z of 0 rules out the upright and top ones.
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, box)) {
    QZ_BOX_t b;
    QZ_TOPOL_find_box(e, &b);
    if (std::fabs(b.coord[1] + 10) < 1e-7 && std::fabs(b.coord[4] + 10) < 1e-7 && std::fabs(b.coord[5]) < 1e-7)
      edge = e;
  }
  ASSERT_TRUE(edge);
  auto point = [](double x, double y, double z) {
    QZ_tag_t p = 0;
    QZ_POINT_sf_t sf{{{x, y, z}}};
    EXPECT_EQ(QZ_POINT_create(&sf, &p), 0);
    return p;
  };
  QZ_tag_t vx = 0, ne = 0;
  // The refusals come before the real split, while the edge is still whole. This point is 10 away
  // from the edge; the code speaks of a surface although the target is an edge.
  EXPECT_EQ(QZ_EDGE_imprint_point(edge, point(0, 0, 0), &vx, &ne), QZ_ERROR_not_on_surface);
  // The point is the edge's own end. The call is refused, yet it still hands back the vertex that
  // is already there, with no new edge.
  EXPECT_EQ(QZ_EDGE_imprint_point(edge, point(10, -10, 0), &vx, &ne), QZ_ERROR_at_vertex);
  EXPECT_TRUE(Contains(Ask(QZ_BODY_ask_vertices, box), vx));
  EXPECT_EQ(ne, 0);
  // Cuts the edge from -10 to 10 at x = 3 into lengths 13 and 7, so the box goes from 12 to 13
  // edges and from 8 to 9 vertices.
  ASSERT_EQ(QZ_EDGE_imprint_point(edge, point(3, -10, 0), &vx, &ne), 0);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, box).size(), 13u);
  EXPECT_EQ(Ask(QZ_BODY_ask_vertices, box).size(), 9u);
  QZ_tag_t ends[2];
  ASSERT_EQ(QZ_EDGE_ask_vertices(ne, ends), 0);  // the new piece ends at the new vertex
  EXPECT_TRUE(ends[0] == vx || ends[1] == vx);
  double lengths = 0;
  QZ_tag_t both[] = {edge, ne};
  // Mass, centre, inertia and periphery are switched off, which is why their outputs are null.
  // What remains is the amount, for edges their length, added up over both: 13 + 7 = 20.
  QZ_TOPOL_eval_mass_props_o_t mo{2, QZ_mass_no_c, QZ_c_of_g_no_c, QZ_inertia_no_c, QZ_periphery_no_c};
  ASSERT_EQ(QZ_TOPOL_eval_mass_props(2, both, 0.99, &mo, &lengths, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_NEAR(lengths, 20, 1e-6);
  ExpectValid(box);
  QZ_ENTITY_delete(1, &box);
}

// One vertex can arrive in three ways: alone inside the face, by splitting an edge of it, or by
// meeting a corner that exists. The table covers these and two misses.
TEST(KernelImprint, PointOnFace) {
  QZ_tag_t mark = Def("test/kb_point_mark");
  auto point = [](double x, double y, double z) {
    QZ_tag_t p = 0;
    QZ_POINT_sf_t sf{{{x, y, z}}};
    EXPECT_EQ(QZ_POINT_create(&sf, &p), 0);
    return p;
  };
  const struct {
    const char *name;
    double x, y, z;
    QZ_error_t code;
    // The box starts with 12 edges and 8 vertices. A point inside adds a vertex only (12, 9), a
    // point on an edge also splits that edge (13, 9), and the refused points change neither.
    size_t edges_after, vertices_after;
    bool inside;
  } cases[] = {
      {"inside the top", 3, 4, 10, 0, 12, 9, true},
      {"on an edge of the top", 3, -10, 10, 0, 13, 9, false},
      {"at a corner", 10, 10, 10, QZ_ERROR_at_vertex, 12, 8, false},
      {"above the top", 3, 4, 12, QZ_ERROR_not_on_surface, 12, 8, false},
      {"on the top's plane beside it", 30, 4, 10, QZ_ERROR_missed_face, 12, 8, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_tag_t box = Block(20, 20, 10, 0, 0, 0);
    QZ_tag_t top = FaceAt(box, 2, 10);
    Put(top, mark, 5);
    QZ_tag_t p = point(c.x, c.y, c.z);
    QZ_tag_t vx = 0;
    ASSERT_EQ(QZ_FACE_imprint_point(top, p, &vx), c.code);
    EXPECT_EQ(Ask(QZ_BODY_ask_edges, box).size(), c.edges_after);
    EXPECT_EQ(Ask(QZ_BODY_ask_vertices, box).size(), c.vertices_after);
    // A point cannot divide a face, so the count stays at 6 in all the cases.
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, box).size(), 6u);
    EXPECT_EQ(Values(top, mark), std::vector<int>{5});
    // A point at a corner is refused but still answers with the corner's vertex, so its position
    // is checked like that of a new one.
    if (c.code == 0 || c.code == QZ_ERROR_at_vertex) {
      ASSERT_TRUE(Contains(Ask(QZ_BODY_ask_vertices, box), vx));
      QZ_tag_t at = 0;
      QZ_POINT_sf_t pos;
      ASSERT_EQ(QZ_VERTEX_ask_point(vx, &at), 0);
      ASSERT_EQ(QZ_POINT_ask(at, &pos), 0);
      EXPECT_NEAR(pos.position.coord[0], c.x, 1e-9);
      EXPECT_NEAR(pos.position.coord[1], c.y, 1e-9);
    } else {
      // With the point off the surface or beside the face there is no vertex to name, and the
      // output is left at null.
      EXPECT_EQ(vx, 0);
    }
    // A vertex inside a face belongs to that face, as a loop of its own; the body stays solid.
    if (c.inside) {
      EXPECT_EQ(Ask(QZ_VERTEX_ask_faces, vx), std::vector<QZ_tag_t>{top});
      EXPECT_TRUE(Contains(Ask(QZ_FACE_ask_vertices, top), vx));
      // The outer loop round the top and the loop made of the single vertex give 2.
      EXPECT_EQ(Ask(QZ_FACE_ask_loops, top).size(), 2u);
    }
    int type = 0;
    ASSERT_EQ(QZ_BODY_ask_type(box, &type), 0);
    EXPECT_NEAR(kfix::Volume(box), 4000, 1e-6);
    EXPECT_EQ(type, QZ_BODY_type_solid_c);
    ExpectValid(box);
    QZ_ENTITY_delete(1, &box);
    QZ_ENTITY_delete(1, &p);
  }
}

// Covers both kinds of region: the empty space round a lone vertex, where the curve becomes a wire
// edge, and the material of a box, where it divides the face it lies on.
TEST(KernelImprint, CurveIntoRegion) {
  // A minimum body grows by a wire edge through its region.
  QZ_tag_t origin = 0, body = 0;
  QZ_POINT_sf_t at{{{0, 0, 0}}};
  ASSERT_EQ(QZ_POINT_create(&at, &origin), 0);
  ASSERT_EQ(QZ_POINT_make_minimum_body(origin, &body), 0);
  auto regions = Ask(QZ_BODY_ask_regions, body);
  ASSERT_EQ(regions.size(), 1u);
  QZ_tag_t line = Line(0, 0, 0, 1, 0, 0);
  Out o;
  // The face array may be null while its count is asked for, so the count is read directly instead
  // of through Faces().
  ASSERT_EQ(QZ_REGION_imprint_curve(regions[0], line, 0, 5, &o.n_edges, &o.edges, &o.n_faces, nullptr), 0);
  EXPECT_EQ(o.Edges().size(), 1u);
  EXPECT_EQ(o.n_faces, 0);
  int type = 0;
  ASSERT_EQ(QZ_BODY_ask_type(body, &type), 0);
  EXPECT_EQ(type, QZ_BODY_type_wire_c);
  // The line starts at the body's vertex, which becomes one end of the edge; only the end at x = 5
  // is new.
  EXPECT_EQ(Ask(QZ_BODY_ask_vertices, body).size(), 2u);
  ExpectValid(body);
  // A region of a solid: the curve goes onto the faces it lies on.
  QZ_tag_t box = Block(20, 20, 10, 0, 0, 0);
  QZ_tag_t across = Line(0, 0, 10, 0, 1, 0);
  // The last region in the list is used as the one inside the box.
  QZ_tag_t solid_region = Ask(QZ_BODY_ask_regions, box).back();
  // Reuses the same holder; the call is given all four fields again, so the values of the first
  // imprint are overwritten.
  ASSERT_EQ(QZ_REGION_imprint_curve(solid_region, across, -50, 50, &o.n_edges, &o.edges, &o.n_faces, &o.faces), 0);
  EXPECT_EQ(o.Edges().size(), 1u);
  EXPECT_EQ(o.Faces().size(), 1u);
  ExpectValid(box);
  // A curve's tag in place of the region's is refused by its class before the curve is looked at
  // as geometry to imprint.
  EXPECT_EQ(QZ_REGION_imprint_curve(line, line, 0, 5, nullptr, nullptr, nullptr, nullptr), QZ_ERROR_wrong_class);
  QZ_tag_t rest[] = {body, box, line, across};
  QZ_ENTITY_delete(4, rest);
}

// A wire of three sides of a 10 x 6 rectangle: a line closing it in its plane makes a face of the
// loop; a line closing nothing, or a loop out of one plane, leaves a wire.
TEST(KernelImprint, CurveClosingAPlanarLoopOfAWireMakesAFace) {
  struct Case {
    const char *name;
    // A lift of 2 puts the second corner at (10, 0, 2). The four sides still close, but no plane
    // holds all of them, so closing alone is not enough for a face.
    double lift;                     // z of the far end of the first side
    // The closing line starts at (0, 6) and runs down y for 6, ending at the origin where the wire
    // begins. The spur starts at the same free end but runs to (-4, 6) and meets nothing.
    double px, py, dx, dy, a, b;     // the imprinted line in z = 0
    size_t new_faces;
    double area;
  } cases[] = {
      {"the fourth side closes the rectangle", 0, 0, 6, 0, -1, 0, 6, 1, 60},
      {"a spur closes nothing", 0, 0, 6, -1, 0, 0, 4, 0, 0},
      {"a loop out of one plane gets no face", 2, 0, 6, 0, -1, 0, 6, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const double corners[4][3] = {{0, 0, 0}, {10, 0, c.lift}, {10, 6, 0}, {0, 6, 0}};
    std::vector<QZ_tag_t> sides;
    std::vector<QZ_INTERVAL_t> ranges;
    // Joins consecutive corners and stops after three sides, leaving the gap from (0, 6, 0) to (0,
    // 0, 0) for the imprinted line.
    for (int i = 0; i < 3; ++i) {
      const double *p = corners[i], *q = corners[i + 1];
      // Dividing the direction by the length makes the line's parameter measure distance, so the
      // interval 0 to len ends exactly at the next corner. With a lift of 2 the first side is the
      // square root of 104, about 10.198.
      const double len = std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2]));
      sides.push_back(Line(p[0], p[1], p[2], (q[0] - p[0]) / len, (q[1] - p[1]) / len, (q[2] - p[2]) / len));
      ranges.push_back(QZ_INTERVAL_t{{0, len}});
    }
    QZ_tag_t wire = 0;
    ASSERT_EQ(QZ_CURVE_make_wire_body(3, sides.data(), ranges.data(), &wire), 0);
    // Kept so that the old edges can be checked after the body turns from wire to sheet: the face
    // is built on the existing edges, not on copies.
    const auto old_edges = Ask(QZ_BODY_ask_edges, wire);
    const QZ_tag_t line = Line(c.px, c.py, 0, c.dx, c.dy, 0);
    Out o;
    ASSERT_EQ(QZ_BODY_imprint_curve(wire, line, c.a, c.b, &o.n_edges, &o.edges, &o.n_faces, &o.faces), 0);
    EXPECT_EQ(o.Edges().size(), 1u);
    const auto faces = o.Faces();
    // Stops the test on a wrong count, since faces[0] is read below when a face is expected.
    ASSERT_EQ(faces.size(), c.new_faces);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, wire).size(), c.new_faces);
    for (QZ_tag_t e : old_edges) EXPECT_TRUE(kfix::Alive(e));
    if (c.new_faces) {
      EXPECT_EQ(kfix::TypeOf(wire), QZ_BODY_type_sheet_c);
      EXPECT_NEAR(Area(faces[0]), c.area, 1e-9);
      ExpectValid(wire);
    } else {
      EXPECT_EQ(kfix::TypeOf(wire), QZ_BODY_type_wire_c);
    }
    sides.push_back(line);
    sides.push_back(wire);
    QZ_ENTITY_delete(static_cast<int>(sides.size()), sides.data());
  }
}

// A minimum body keeps its vertex: on the curve the vertex joins the new edges, off it the vertex
// stays an acorn beside them, which callers delete once the wire is made.
TEST(KernelImprint, CurveIntoMinimumBodyKeepsItsVertex) {
  struct Case {
    const char *name;
    double y, a, b;  // line through (0, y, 0) along x over [a, b]
    // Passing through the vertex from -5 to 5 breaks the curve there into two edges with 3
    // vertices. At y = 1 the curve is one edge with two ends of its own, and the untouched vertex
    // makes the third.
    size_t new_edges, vertices;
    int type;
    bool acorn;
  } cases[] = {
      {"starting at the vertex", 0, 0, 5, 1, 2, QZ_BODY_type_wire_c, false},
      {"ending at the vertex", 0, -5, 0, 1, 2, QZ_BODY_type_wire_c, false},
      {"through the vertex", 0, -5, 5, 2, 3, QZ_BODY_type_wire_c, false},
      {"beside the vertex", 1, 0, 5, 1, 3, QZ_BODY_type_general_c, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_tag_t origin = 0, body = 0;
    QZ_POINT_sf_t at{{{0, 0, 0}}};
    ASSERT_EQ(QZ_POINT_create(&at, &origin), 0);
    ASSERT_EQ(QZ_POINT_make_minimum_body(origin, &body), 0);
    // The tag is remembered because the vertex must survive as the same entity, not be replaced by
    // one at the same place.
    const std::vector<QZ_tag_t> start = Ask(QZ_BODY_ask_vertices, body);
    ASSERT_EQ(start.size(), 1u);
    QZ_tag_t line = Line(0, c.y, 0, 1, 0, 0);
    Out o;
    ASSERT_EQ(QZ_BODY_imprint_curve(body, line, c.a, c.b, &o.n_edges, &o.edges, &o.n_faces, nullptr), 0);
    EXPECT_EQ(o.Edges().size(), c.new_edges);
    EXPECT_EQ(o.n_faces, 0);
    const std::vector<QZ_tag_t> vertices = Ask(QZ_BODY_ask_vertices, body);
    EXPECT_EQ(vertices.size(), c.vertices);
    ASSERT_TRUE(Contains(vertices, start[0]));
    QZ_tag_t point = 0;
    QZ_POINT_sf_t pos;
    ASSERT_EQ(QZ_VERTEX_ask_point(start[0], &point), 0);
    ASSERT_EQ(QZ_POINT_ask(point, &pos), 0);
    // The vertex must not be drawn onto the curve: in the case at y = 1 it still has to sit at the
    // origin.
    EXPECT_NEAR(std::hypot(pos.position.coord[0], pos.position.coord[1], pos.position.coord[2]), 0, 1e-9);
    int type = 0;
    ASSERT_EQ(QZ_BODY_ask_type(body, &type), 0);
    EXPECT_EQ(type, c.type);
    int n_at = -1;
    QZ_tag_t *at_edges = nullptr;
    QZ_logical_t *orients = nullptr;
    ASSERT_EQ(QZ_VERTEX_ask_oriented_edges(start[0], &n_at, &at_edges, &orients), 0);
    // Take receives only the edge array, so the orientation array is released here.
    QZ_MEMORY_free(orients);
    // An acorn is a vertex with no edges, so an empty list is the test for it.
    EXPECT_EQ(kfix::Take(n_at, at_edges).empty(), c.acorn);
    ExpectValid(body);
    // The caller's next step: the acorn goes and a wire is left; a vertex on the wire stays.
    EXPECT_EQ(QZ_VERTEX_delete_acorn(start[0]), c.acorn ? QZ_ERROR_no_errors : QZ_ERROR_bad_argument);
    ASSERT_EQ(QZ_BODY_ask_type(body, &type), 0);
    EXPECT_EQ(type, QZ_BODY_type_wire_c);
    // With the acorn gone the case beside the vertex falls from 3 to 2 vertices and its body from
    // general to wire; in the other cases the deletion is refused and nothing changes.
    EXPECT_EQ(Ask(QZ_BODY_ask_vertices, body).size(), c.acorn ? 2u : c.vertices);
    ExpectValid(body);
    QZ_tag_t rest[] = {body, line, origin};
    QZ_ENTITY_delete(3, rest);
  }
}

// ---- imprint of one body on another and its face sets ----
using kfix::Volume;

// The middle of an edge's end points.
std::array<double, 3> Mid(QZ_tag_t edge) {
  QZ_tag_t curve = 0;
  QZ_class_t cls = 0;
  // Receives the positions of both ends. Their average lies on the edge when it is straight, as
  // the cuts between flat faces are; on an arc it would be the middle of the chord.
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t iv;
  QZ_logical_t sense = 0;
  EXPECT_EQ(QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_false, &curve, &cls, ends, &iv, &sense), 0);
  return {(ends[0].coord[0] + ends[1].coord[0]) / 2, (ends[0].coord[1] + ends[1].coord[1]) / 2,
          (ends[0].coord[2] + ends[1].coord[2]) / 2};
}

// Two unit-10 boxes overlapping in the corner cube [0,5] x [0,5] x [5,10].
struct OverlappingBoxes {
  QZ_tag_t target = Block(10, 10, 10, 0, 0, 0);  // [-5,5] x [-5,5] x [0,10]
  QZ_tag_t tool = Block(10, 10, 10, 5, 5, 5);    // [0,10] x [0,10] x [5,15]
  // Deletes the boxes on any way out of a test, including the early return of a failed ASSERT, so
  // the tests must not delete them as well.
  ~OverlappingBoxes() {
    QZ_tag_t both[] = {target, tool};
    QZ_ENTITY_delete(2, both);
  }
};

// The braces zero the fields not set here. A null options pointer is not the same as
// Options(false): FaceSetsKeptByFunction passes null and relies on the tool being imprinted too.
QZ_BODY_imprint_o_t Options(bool imprint_tool) {
  QZ_BODY_imprint_o_t o{};
  o.o_t_version = 3;
  o.imprint_tool = imprint_tool;
  return o;
}

TEST(KernelImprintBody, OverlappingBoxesShareSixCommonEdges) {
  OverlappingBoxes b;
  QZ_BODY_imprint_o_t o = Options(true);
  QZ_imprint_r_t r{};
  ASSERT_EQ(QZ_BODY_imprint_body(b.target, b.tool, &o, &r), 0);
  // The target's faces at x = 5, y = 5 and z = 10 reach into the tool, and two tool faces cross
  // each of them: 3 x 2 = 6. The face x = 5, for example, is cut by y = 0 and z = 5.
  ASSERT_EQ(r.n_target_edges, 6);
  ASSERT_EQ(r.n_tool_edges, 6);
  EXPECT_EQ(r.n_target_vertices, 0);
  for (int i = 0; i < 6; ++i) {
    QZ_tag_t owner = 0;
    ASSERT_EQ(QZ_EDGE_ask_body(r.target_edges[i], &owner), 0);
    EXPECT_EQ(owner, b.target);
    ASSERT_EQ(QZ_EDGE_ask_body(r.tool_edges[i], &owner), 0);
    EXPECT_EQ(owner, b.tool);
    // The two arrays run in parallel: entry i on the target and entry i on the tool are the same
    // piece of the intersection, so their middles must agree. Callers rely on this pairing.
    auto m1 = Mid(r.target_edges[i]), m2 = Mid(r.tool_edges[i]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m1[k], m2[k], 1e-9);
    // every common edge lies on the hexagon at the boundary of the shared corner cube
    EXPECT_TRUE(std::fabs(m1[0] - 5) < 1e-9 || std::fabs(m1[1] - 5) < 1e-9 || std::fabs(m1[2] - 10) < 1e-9 ||
                std::fabs(m1[0]) < 1e-9 || std::fabs(m1[1]) < 1e-9 || std::fabs(m1[2] - 5) < 1e-9);
  }
  // three faces of each box are split: 9 faces each, volumes unchanged
  for (QZ_tag_t body : {b.target, b.tool}) {
    // The three split faces become six and the other three stay whole, 9 in all.
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, body).size(), 9u);
    EXPECT_NEAR(Volume(body), 1000, 1e-6);
    ExpectValid(body);
  }
  // Freeing also resets the result, so no stale pointer or count is left in it.
  QZ_imprint_r_f(&r);
  EXPECT_EQ(r.target_edges, nullptr);
  EXPECT_EQ(r.n_target_edges, 0);
}

TEST(KernelImprintBody, ToolLeftAloneListsNoToolEdges) {
  OverlappingBoxes b;
  auto tool_faces = Ask(QZ_BODY_ask_faces, b.tool);
  QZ_BODY_imprint_o_t o = Options(false);
  QZ_imprint_r_t r{};
  ASSERT_EQ(QZ_BODY_imprint_body(b.target, b.tool, &o, &r), 0);
  ASSERT_EQ(r.n_target_edges, 6);
  // The tool array keeps the length of the target's so that the indices still pair up, but its
  // entries are null because the tool received no edges.
  ASSERT_EQ(r.n_tool_edges, 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r.tool_edges[i], 0);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, b.target).size(), 9u);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, b.tool), tool_faces);
  ExpectValid(b.target);
  QZ_imprint_r_f(&r);
}

TEST(KernelImprintBody, CrossingSquareCutsASheetOnce) {
  QZ_tag_t sheet = SheetZ(10, 10, 0, 0, 0, false);
  QZ_tag_t square = 0;
  // The square stands in the plane x = 0. At 200 across it overhangs the 10 x 10 sheet on all
  // sides, so the cut runs from one boundary of the sheet to the other and divides it.
  QZ_AXIS2_sf_t upright{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(200, 200, &upright, &square), 0);
  QZ_imprint_r_t r{};
  ASSERT_EQ(QZ_BODY_imprint_body(sheet, square, nullptr, &r), 0);
  ASSERT_EQ(r.n_target_edges, 1);
  auto m = Mid(r.target_edges[0]);
  EXPECT_NEAR(m[0], 0, 1e-9);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, sheet).size(), 2u);
  ExpectValid(sheet);
  ExpectValid(square);
  QZ_imprint_r_f(&r);
  QZ_tag_t both[] = {sheet, square};
  QZ_ENTITY_delete(2, both);
}

// A square crossing the sheet's corner 5e-7 from it would cut an edge shorter than the kernel
// keeps: the imprint is refused as degenerate and neither body changes.
TEST(KernelImprintBody, CutAcrossACornerIsDegenerate) {
  const double kPi = 3.14159265358979323846;
  const struct Case {
    // The distance from the corner (5, 5) to the cutting plane. Across a right angle the cut is
    // twice as long: 5e-7 gives an edge of 1e-6, which is refused, while 2e-6 gives 4e-6, which is
    // kept.
    double from_corner;
    QZ_error_t code;
    size_t faces;
  } cases[] = {{5e-7, QZ_ERROR_imprint_degenerate, 1}, {2e-6, 0, 2}, {0.5, 0, 2}};
  for (const Case &c : cases) {
    QZ_tag_t sheet = SheetZ(10, 10, 0, 0, 0, false);
    QZ_tag_t square = 0;
    // Upright through the point (5, 5) moved back along the diagonal, square to the diagonal.
    const double d = c.from_corner / std::sqrt(2.0);
    QZ_AXIS2_sf_t upright{{{5 - d, 5 - d, 0}}, {{std::cos(kPi / 4), std::sin(kPi / 4), 0}}, {{0, 0, 1}}};
    ASSERT_EQ(QZ_BODY_create_sheet_rectangle(200, 200, &upright, &square), 0);
    QZ_imprint_r_t r{};
    EXPECT_EQ(QZ_BODY_imprint_body(sheet, square, nullptr, &r), c.code);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, sheet).size(), c.faces);
    // The cut lies well inside the large square and reaches none of its edges, so it cannot divide
    // the square even when the imprint succeeds.
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, square).size(), 1u);
    QZ_imprint_r_f(&r);
    QZ_tag_t both[] = {sheet, square};
    QZ_ENTITY_delete(2, both);
  }
}

TEST(KernelImprintBody, Refusals) {
  OverlappingBoxes b;
  // Spans x from 49 to 51, far from the target, which ends at x = 5. Bodies that do not meet are
  // reported as no_change, not as a success with empty lists.
  QZ_tag_t apart = Block(2, 2, 2, 50, 0, 0);
  QZ_imprint_r_t r{};
  EXPECT_EQ(QZ_BODY_imprint_body(b.target, apart, nullptr, &r), QZ_ERROR_no_change);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, b.target).size(), 6u);
  EXPECT_EQ(QZ_BODY_imprint_body(b.target, b.target, nullptr, &r), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_BODY_imprint_body(b.target, 0, nullptr, &r), QZ_ERROR_not_an_entity);
  QZ_tag_t line = 0, wire = 0;
  // The line runs right through the target from x = -20 to 20, so the refusal can only come from
  // the wire's body type and not from a miss.
  QZ_LINE_sf_t sf{{{{0, 0, 5}}, {{1, 0, 0}}}};
  ASSERT_EQ(QZ_LINE_create(&sf, &line), 0);
  QZ_INTERVAL_t iv{{-20, 20}};
  ASSERT_EQ(QZ_CURVE_make_wire_body(1, &line, &iv, &wire), 0);
  EXPECT_EQ(QZ_BODY_imprint_body(b.target, wire, nullptr, &r), QZ_ERROR_bad_body_type);
  EXPECT_EQ(r.n_target_edges, 0);
  QZ_tag_t rest[] = {apart, wire, line};
  QZ_ENTITY_delete(3, rest);
}

TEST(KernelImprintBody, FacesOnFaces) {
  // An upright square through the middle of the box, imprinted on the top and a side only.
  QZ_tag_t box = Block(20, 20, 10, 0, 0, 0);
  QZ_tag_t square = 0;
  QZ_AXIS2_sf_t upright{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(200, 200, &upright, &square), 0);
  // The plane x = 0 also crosses the bottom and the side at y = 10. Leaving them out of the list
  // shows that only the named faces are cut.
  QZ_tag_t targets[] = {FaceAt(box, 2, 10), FaceAt(box, 1, -10)};
  QZ_tag_t tool = Ask(QZ_BODY_ask_faces, square)[0];
  QZ_BODY_imprint_o_t o = Options(false);
  QZ_imprint_r_t r{};
  ASSERT_EQ(QZ_FACE_imprint_faces(2, targets, 1, &tool, &o, &r), 0);
  // One cut on each named face, and each of the two becomes two, so the box goes from 6 to 8
  // faces.
  ASSERT_EQ(r.n_target_edges, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(Mid(r.target_edges[i])[0], 0, 1e-9);
    EXPECT_EQ(r.tool_edges[i], 0);
  }
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, box).size(), 8u);  // the bottom and the far side stay whole
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, square).size(), 1u);
  EXPECT_NEAR(Volume(box), 4000, 1e-6);
  ExpectValid(box);
  // Released before the refusals below use the same result again.
  QZ_imprint_r_f(&r);

  // Refusals: faces of two bodies, one body on itself, faces that do not meet.
  QZ_tag_t mixed[] = {FaceAt(box, 2, 0), tool};
  EXPECT_EQ(QZ_FACE_imprint_faces(2, mixed, 1, &tool, &o, &r), QZ_ERROR_bad_argument);
  // Both faces belong to the box, which would make one body target and tool at once.
  EXPECT_EQ(QZ_FACE_imprint_faces(1, targets, 1, &targets[1], &o, &r), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_FACE_imprint_faces(0, targets, 1, &tool, &o, &r), QZ_ERROR_bad_argument);
  // The side at x = 10 is parallel to the square's plane and never meets it. The arguments are
  // well formed, so the answer is no_change and not bad_argument.
  QZ_tag_t far_side = FaceAt(box, 0, 10);
  EXPECT_EQ(QZ_FACE_imprint_faces(1, &far_side, 1, &tool, &o, &r), QZ_ERROR_no_change);
  EXPECT_EQ(r.n_target_edges, 0);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, box).size(), 8u);
  QZ_tag_t both[] = {box, square};
  QZ_ENTITY_delete(2, both);
}

// Faces in the kept face sets of each body, per boolean function.
TEST(KernelImprintBody, FaceSetsKeptByFunction) {
  struct Case {
    int function;
    // After the imprint each box has 9 faces, 3 of them inside the other box and 6 outside. Unite
    // keeps the outside of both, intersect the inside of both, and subtract the target's outside
    // with the tool's inside: 6 and 3.
    size_t target_kept, tool_kept;  // faces
  } cases[] = {
      {QZ_boolean_unite_c, 6, 6},
      {QZ_boolean_subtract_c, 6, 3},
      {QZ_boolean_intersect_c, 3, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.function);
    OverlappingBoxes b;
    QZ_imprint_r_t r{};
    // The imprint has to come first: its common edges are the borders along which the next call
    // sorts the faces into sets.
    ASSERT_EQ(QZ_BODY_imprint_body(b.target, b.tool, nullptr, &r), 0);
    QZ_BODY_identify_facesets_o_t o{2, c.function, QZ_boolean_fence_none_c, QZ_LOGICAL_false};
    QZ_BODY_identify_facesets_r_t sets{};
    ASSERT_EQ(QZ_BODY_identify_facesets(b.target, b.tool, r.n_target_edges, r.target_edges, r.tool_edges,
                                        r.n_target_vertices, r.target_vertices, r.tool_vertices, &o, &sets),
              0);
    // The common edges form one closed ring on each box, so there is one set on either side of it.
    // These checks also guard the reads of element 0 that follow.
    ASSERT_EQ(sets.n_target_kept, 1);
    ASSERT_EQ(sets.n_tool_kept, 1);
    EXPECT_EQ(static_cast<size_t>(sets.target_kept[0].n_faces), c.target_kept);
    EXPECT_EQ(static_cast<size_t>(sets.tool_kept[0].n_faces), c.tool_kept);
    ASSERT_EQ(sets.n_target_dropped, 1);
    ASSERT_EQ(sets.n_tool_dropped, 1);
    // Kept and dropped together must account for all 9 faces of the target, none left out and none
    // counted twice.
    EXPECT_EQ(sets.target_kept[0].n_faces + sets.target_dropped[0].n_faces, 9);
    // The edges between the sets are the common edges, on each side.
    ASSERT_EQ(sets.n_target_coincident, r.n_target_edges);
    ASSERT_EQ(sets.n_tool_coincident, r.n_tool_edges);
    for (int i = 0; i < sets.n_target_coincident; ++i) {
      // Exactly one match each way shows that the set borders are the imprint's own edges, looked
      // up on the body they belong to.
      EXPECT_EQ(std::count(r.target_edges, r.target_edges + r.n_target_edges, sets.target_coincident[i]), 1);
      EXPECT_EQ(std::count(r.tool_edges, r.tool_edges + r.n_tool_edges, sets.tool_coincident[i]), 1);
    }
    QZ_BODY_identify_facesets_r_f(&sets);
    EXPECT_EQ(sets.target_kept, nullptr);
    QZ_imprint_r_f(&r);
  }
}

TEST(KernelImprintBody, FaceSetRefusals) {
  OverlappingBoxes b;
  QZ_BODY_identify_facesets_r_t sets{};
  // An edge of the tool, passed below as a target edge, so the call has to check which body an
  // edge belongs to.
  QZ_tag_t foreign = Ask(QZ_BODY_ask_edges, b.tool)[0];
  QZ_tag_t none = 0;
  EXPECT_EQ(QZ_BODY_identify_facesets(b.target, b.tool, 1, &foreign, &none, 0, nullptr, nullptr, nullptr, &sets),
            QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_BODY_identify_facesets(b.target, b.tool, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr),
            QZ_ERROR_bad_argument);
  QZ_BODY_identify_facesets_o_t o{2, 42, QZ_boolean_fence_none_c, QZ_LOGICAL_false};
  EXPECT_EQ(QZ_BODY_identify_facesets(b.target, b.tool, 0, nullptr, nullptr, 0, nullptr, nullptr, &o, &sets),
            QZ_ERROR_bad_argument);
  // without common edges every body is one face set
  ASSERT_EQ(QZ_BODY_identify_facesets(b.target, b.tool, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, &sets), 0);
  // Only the number of sets is fixed, not whether the undivided target counts as kept or dropped.
  EXPECT_EQ(sets.n_target_kept + sets.n_target_dropped, 1);
  QZ_BODY_identify_facesets_r_f(&sets);
}

}  // namespace

namespace {

// Hides the Area that the tests above take from the included headers; code from here on calls this
// one.
double Area(QZ_tag_t face) {
  double a = 0;
  EXPECT_EQ(QZ_TOPOL_eval_mass_props(1, &face, 1.0, nullptr, &a, nullptr, nullptr, nullptr, nullptr), 0);
  return a;
}

// Turns a model point into the parameters of the face's surface, so that the tests can name a
// split by a place on the body without assuming how the surface is parameterised.
QZ_UV_t ParamsAt(QZ_tag_t face, QZ_VECTOR_t p) {
  QZ_tag_t surf = 0;
  EXPECT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
  QZ_UV_t uv{};
  EXPECT_EQ(QZ_SURF_parameterise_vector(surf, &p, &uv), 0);
  return uv;
}

// Splits along iso lines: the top of a 10 x 20 x 30 box (x -5..5, y -10..10) across x = 2 in its
// u or across y = 4 in its v, and the side of a cylinder r 5, h 20 round its middle (a circle).
TEST(KernelSplitAtParam, OneNewFacePerSplit) {
  struct Case {
    const char *name;
    bool cylinder;
    QZ_VECTOR_t through;
    bool constant_u;
    // The two areas in no fixed order. The box top of 10 x 20 cut at x = 2 gives 7 x 20 = 140 and
    // 3 x 20 = 60; cut at y = 4 it gives 10 x 14 and 10 x 6, the same pair.
    double area_kept_or_new[2];
  };
  // The circumference times half the height, about 314.16: the circle at z = 10 halves a side 20
  // high.
  const double side = 2 * 3.14159265358979323846 * 5 * 10;
  const Case cases[] = {{"box top across x", false, {{2, 0, 30}}, true, {140, 60}},
                        {"box top across y", false, {{0, 4, 30}}, false, {140, 60}},
                        {"cylinder side round", true, {{5, 0, 10}}, false, {side, side}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t body = c.cylinder ? kfix::MakeCylinder(5, 20) : kfix::MakeBox();
    const double volume = kfix::Volume(body);
    QZ_tag_t face = 0;
    if (c.cylinder) {
      // The curved side is told from the flat caps by the class of its surface.
      for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
        QZ_tag_t surf = 0;
        QZ_class_t cls = 0;
        ASSERT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
        ASSERT_EQ(QZ_ENTITY_ask_class(surf, &cls), 0);
        if (cls == QZ_CLASS_cyl) face = f;
      }
    } else {
      face = FaceAt(body, 2, 30);
    }
    ASSERT_NE(face, 0);
    const size_t n_faces = Ask(QZ_BODY_ask_faces, body).size();
    const QZ_UV_t uv = ParamsAt(face, c.through);
    Out out;
    // This call returns faces before edges, the reverse of the imprint calls, so the fields are
    // passed in the other order.
    ASSERT_EQ(QZ_FACE_split_at_param(face, c.constant_u, c.constant_u ? uv.param[0] : uv.param[1], &out.n_faces,
                                     &out.faces, &out.n_edges, &out.edges),
              0);
    const auto new_faces = out.Faces();
    ASSERT_EQ(new_faces.size(), 1u);
    EXPECT_EQ(out.Edges().size(), 1u);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, body).size(), n_faces + 1);
    const double areas[2] = {Area(face), Area(new_faces[0])};
    // Comparing smaller with smaller and larger with larger leaves open which piece keeps the old
    // tag.
    EXPECT_NEAR(std::min(areas[0], areas[1]), std::min(c.area_kept_or_new[0], c.area_kept_or_new[1]), 1e-6);
    EXPECT_NEAR(std::max(areas[0], areas[1]), std::max(c.area_kept_or_new[0], c.area_kept_or_new[1]), 1e-6);
    EXPECT_NEAR(kfix::Volume(body), volume, 1e-6);
    ExpectValid(body);
    QZ_ENTITY_delete(1, &body);
  }
}

TEST(KernelSplitAtParam, RefusalsLeaveTheFace) {
  const QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t top = FaceAt(box, 2, 30);
  // The corner's u is that of the boundary at x = 5, where a split would leave nothing on one
  // side.
  const QZ_UV_t corner = ParamsAt(top, {{5, 10, 30}});
  const auto faces = Ask(QZ_BODY_ask_faces, box);
  Out out;
  // Tries a value on the boundary, one beyond it and one that is not a number. The last needs its
  // own case because comparisons with NaN are false, so a plain range test can let it through.
  for (double p : {corner.param[0], corner.param[0] + 1, double(NAN)})
    EXPECT_EQ(QZ_FACE_split_at_param(top, QZ_LOGICAL_true, p, &out.n_faces, &out.faces, nullptr, nullptr),
              QZ_ERROR_bad_argument);
  const QZ_tag_t edge = Ask(QZ_FACE_ask_edges, top)[0];
  EXPECT_EQ(QZ_FACE_split_at_param(edge, QZ_LOGICAL_true, 0, nullptr, nullptr, nullptr, nullptr),
            QZ_ERROR_wrong_class);
  // Comparing the tags in order shows that none of the refused calls split or replaced a face.
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, box), faces);
  EXPECT_EQ(out.n_faces, 0);
  QZ_ENTITY_delete(1, &box);
}

}  // namespace

}  // namespace imprint_test
