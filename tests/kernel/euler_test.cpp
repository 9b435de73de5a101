// Euler operations: an edge deleted with one of its faces, the other face surviving by tag.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "kernel_fixtures.h"

namespace euler_test {

namespace {

using namespace ktest;
using kfix::Alive;
using kfix::Ask;
using kfix::ExpectValid;

// Two boxes side by side, united without merging: the top is two coplanar faces.
struct SplitTop {
  QZ_tag_t body = 0, edge = 0, positive_face = 0, negative_face = 0;
};
SplitTop MakeSplitTop() {
  SplitTop t;
  t.body = kfix::MakeBox(10, 20, 30);
  QZ_tag_t other = kfix::MakeBox(10, 20, 30), move = 0;
  QZ_VECTOR_t d{{10, 0, 0}};
  EXPECT_EQ(QZ_TRANSF_create_translation(&d, &move), 0);
  EXPECT_EQ(QZ_BODY_transform(other, move, 1e-8), 0);
  EXPECT_EQ(QZ_TEST_boolean(t.body, 1, &other, QZ_TEST_unite_c, QZ_LOGICAL_false), 0);
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, t.body)) {
    QZ_BOX_t b = Box(e);
    if (std::fabs(b.coord[0] - 5) < 1e-9 && std::fabs(b.coord[3] - 5) < 1e-9 && std::fabs(b.coord[2] - 30) < 1e-9)
      t.edge = e;
  }
  int n = 0;
  QZ_tag_t *fins = nullptr;
  EXPECT_EQ(QZ_EDGE_ask_fins(t.edge, &n, &fins), 0);
  for (int i = 0; i < n; ++i) {
    QZ_logical_t pos = 0;
    QZ_tag_t f = 0;
    QZ_FIN_is_positive(fins[i], &pos);
    QZ_FIN_ask_face(fins[i], &f);
    (pos ? t.positive_face : t.negative_face) = f;
  }
  QZ_MEMORY_free(fins);
  return t;
}

TEST(EulerTest, DeleteEdgeWithFaceKeepsTheOtherFace) {
  for (QZ_logical_t delete_positive : {QZ_LOGICAL_true, QZ_LOGICAL_false}) {
    SplitTop t = MakeSplitTop();
    ASSERT_NE(t.edge, 0);
    ASSERT_NE(t.positive_face, 0);
    ASSERT_NE(t.negative_face, 0);
    size_t faces = Ask(QZ_BODY_ask_faces, t.body).size();
    size_t edges = Ask(QZ_BODY_ask_edges, t.body).size();
    ASSERT_EQ(QZ_EDGE_euler_delete_with_face(t.edge, delete_positive), 0);
    QZ_tag_t survivor = delete_positive ? t.negative_face : t.positive_face;
    QZ_tag_t absorbed = delete_positive ? t.positive_face : t.negative_face;
    EXPECT_TRUE(Alive(survivor));
    EXPECT_FALSE(Alive(absorbed));
    EXPECT_FALSE(Alive(t.edge));
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, t.body).size(), faces - 1);
    EXPECT_EQ(Ask(QZ_BODY_ask_edges, t.body).size(), edges - 1);
    // The survivor now spans the whole top, 20 by 20.
    QZ_BOX_t b = Box(survivor);
    EXPECT_NEAR(b.coord[0], -5, 1e-9);
    EXPECT_NEAR(b.coord[3], 15, 1e-9);
    double area = 0;
    QZ_TOPOL_eval_mass_props_o_t o{2, QZ_mass_no_c, QZ_c_of_g_no_c, QZ_inertia_no_c, QZ_periphery_no_c};
    ASSERT_EQ(QZ_TOPOL_eval_mass_props(1, &survivor, 1.0, &o, &area, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_NEAR(area, 400, 1e-6);
    EXPECT_NEAR(kfix::Volume(t.body), 2 * 6000, 1e-6);
    int n = -1;
    QZ_check_fault_t *faults = nullptr;
    ASSERT_EQ(QZ_BODY_check(t.body, nullptr, &n, &faults), 0);
    EXPECT_EQ(n, 0);
    QZ_MEMORY_free(faults);
  }
}

TEST(EulerTest, Refusals) {
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(2, 2, nullptr, &sheet), 0);
  QZ_tag_t boundary = Ask(QZ_BODY_ask_edges, sheet)[0];
  EXPECT_EQ(QZ_EDGE_euler_delete_with_face(boundary, QZ_LOGICAL_true), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_EDGE_euler_delete_with_face(sheet, QZ_LOGICAL_true), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_EDGE_euler_delete_with_face(0, QZ_LOGICAL_true), QZ_ERROR_not_an_entity);
}


// Counts of faces, edges and vertices, and the sorted tags of each.
struct Census {
  std::vector<QZ_tag_t> faces, edges, vertices;
  explicit Census(QZ_tag_t body)
      : faces(Ask(QZ_BODY_ask_faces, body)), edges(Ask(QZ_BODY_ask_edges, body)), vertices(Ask(QZ_BODY_ask_vertices, body)) {
    for (auto *v : {&faces, &edges, &vertices}) std::sort(v->begin(), v->end());
  }
  bool operator==(const Census &o) const { return faces == o.faces && edges == o.edges && vertices == o.vertices; }
};

QZ_tag_t TopEdgeAlongX(QZ_tag_t body) {
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, body)) {
    QZ_BOX_t b = Box(e);
    if (b.coord[3] - b.coord[0] > 1 && std::fabs(b.coord[2] - 30) < 1e-9 && std::fabs(b.coord[1] - 10) < 1e-9) return e;
  }
  return 0;
}

TEST(EulerTest, SplitThenMergeVerticesRestoresTheBody) {
  QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  QZ_tag_t edge = TopEdgeAlongX(box);
  ASSERT_NE(edge, 0);
  QZ_tag_t ends[2] = {0, 0};
  ASSERT_EQ(QZ_EDGE_ask_vertices(edge, ends), 0);
  const Census before(box);

  QZ_tag_t piece = 0, middle = 0;
  ASSERT_EQ(QZ_EDGE_euler_split(edge, &piece, &middle), 0);
  ASSERT_NE(piece, 0);
  ASSERT_NE(middle, 0);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, box).size(), before.edges.size() + 1);
  EXPECT_EQ(Ask(QZ_BODY_ask_vertices, box).size(), before.vertices.size() + 1);
  EXPECT_TRUE(Alive(edge));
  QZ_BOX_t m = Box(middle);
  EXPECT_NEAR(m.coord[0], 0, 1e-9);  // half way along the edge from x = -5 to 5
  EXPECT_NEAR(kfix::Volume(box), 6000, 1e-6);
  ExpectValid(box);

  // The new piece collapses onto the original end it reaches: the body is as it was.
  QZ_tag_t piece_ends[2] = {0, 0};
  ASSERT_EQ(QZ_EDGE_ask_vertices(piece, piece_ends), 0);
  QZ_tag_t far = piece_ends[0] == middle ? piece_ends[1] : piece_ends[0];
  ASSERT_EQ(QZ_EDGE_euler_merge_vertices(piece, far), 0);
  EXPECT_TRUE(Census(box) == before);
  QZ_tag_t after[2] = {0, 0};
  ASSERT_EQ(QZ_EDGE_ask_vertices(edge, after), 0);
  EXPECT_EQ(after[0], ends[0]);
  EXPECT_EQ(after[1], ends[1]);
  EXPECT_NEAR(kfix::Volume(box), 6000, 1e-6);
  ExpectValid(box);
}

TEST(EulerTest, SplitThenMergeEdgesRestoresTheBody) {
  QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  QZ_tag_t edge = TopEdgeAlongX(box);
  const Census before(box);
  QZ_tag_t piece = 0, middle = 0;
  ASSERT_EQ(QZ_EDGE_euler_split(edge, &piece, &middle), 0);
  ASSERT_EQ(QZ_VERTEX_euler_merge_edges(middle), 0);
  EXPECT_FALSE(Alive(middle));
  EXPECT_TRUE(Census(box) == before);
  QZ_BOX_t b = Box(edge);
  EXPECT_NEAR(b.coord[0], -5, 1e-9);
  EXPECT_NEAR(b.coord[3], 5, 1e-9);
  ExpectValid(box);
}

TEST(EulerTest, SplitAndMergeRefusals) {
  QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  QZ_tag_t edge = TopEdgeAlongX(box), corner[2] = {0, 0};
  QZ_EDGE_ask_vertices(edge, corner);
  QZ_tag_t cyl = kfix::MakeCylinder();
  QZ_tag_t ring = Ask(QZ_BODY_ask_edges, cyl)[0];
  QZ_tag_t other_box = kfix::MakeBox();
  QZ_tag_t stranger = Ask(QZ_BODY_ask_vertices, other_box)[0];
  EXPECT_EQ(QZ_EDGE_euler_split(ring, nullptr, nullptr), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_EDGE_euler_merge_vertices(edge, stranger), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_VERTEX_euler_merge_edges(corner[0]), QZ_ERROR_bad_argument);  // three edges meet at a corner
  EXPECT_EQ(QZ_EDGE_euler_split(0, nullptr, nullptr), QZ_ERROR_not_an_entity);
}

TEST(EulerTest, ReversedEdgeKeepsTagAndSwapsVertices) {
  QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  QZ_tag_t edge = TopEdgeAlongX(box);
  QZ_tag_t def = 0, attrib = 0;
  QZ_ATTDEF_sf_t sf{};
  sf.name = "reversal marker";
  sf.attdef_class = QZ_ATTDEF_class_01_c;
  QZ_class_t owner = QZ_CLASS_edge;
  sf.n_owner_types = 1;
  sf.owner_types = &owner;
  ASSERT_EQ(QZ_ATTDEF_create(&sf, &def), 0);
  ASSERT_EQ(QZ_ATTRIB_create_empty(edge, def, &attrib), 0);
  QZ_tag_t before[2] = {0, 0}, after[2] = {0, 0};
  ASSERT_EQ(QZ_EDGE_ask_vertices(edge, before), 0);
  const Census census(box);
  ASSERT_EQ(QZ_EDGE_reverse(edge), 0);
  ASSERT_EQ(QZ_EDGE_ask_vertices(edge, after), 0);
  EXPECT_EQ(after[0], before[1]);
  EXPECT_EQ(after[1], before[0]);
  EXPECT_TRUE(Census(box) == census);
  QZ_tag_t owner_now = 0;
  EXPECT_EQ(QZ_ATTRIB_ask_owner(attrib, &owner_now), 0);
  EXPECT_EQ(owner_now, edge);
  // The curve runs the new way: its ends in edge order are swapped.
  QZ_tag_t curve = 0;
  QZ_class_t cls = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t iv{};
  QZ_logical_t sense = 0;
  ASSERT_EQ(QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &cls, ends, &iv, &sense), 0);
  EXPECT_NEAR(sense ? ends[0].coord[0] : ends[1].coord[0], 5, 1e-9);  // starts at x = 5 now
  EXPECT_NEAR(kfix::Volume(box), 6000, 1e-6);
  ExpectValid(box);
}


double Area(QZ_tag_t face) {
  double area = 0;
  QZ_TOPOL_eval_mass_props_o_t o{2, QZ_mass_no_c, QZ_c_of_g_no_c, QZ_inertia_no_c, QZ_periphery_no_c};
  EXPECT_EQ(QZ_TOPOL_eval_mass_props(1, &face, 1.0, &o, &area, nullptr, nullptr, nullptr, nullptr), 0);
  return area;
}

// The face of a box from kfix::MakeBox that lies at height z (0 or 30).
QZ_tag_t FlatFace(QZ_tag_t box, double z) {
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, box)) {
    QZ_BOX_t b = Box(f);
    if (std::fabs(b.coord[2] - z) < 1e-9 && std::fabs(b.coord[5] - z) < 1e-9) return f;
  }
  return 0;
}
QZ_tag_t TopFace(QZ_tag_t box) { return FlatFace(box, 30); }

QZ_tag_t Next(QZ_tag_t fin) {
  QZ_tag_t n = 0;
  EXPECT_EQ(QZ_FIN_ask_next_in_loop(fin, &n), 0);
  return n;
}

// A new edge across a face's loop from a fin to the fin two on: a diagonal that cuts the box's
// top or bottom (whose normal runs against z) into two triangles. The face keeps its tag, and
// deleting the new edge with the new face gives the box back.
TEST(EulerTest, MakeEdgeFaceSplitsTheLoop) {
  for (double z : {30.0, 0.0}) {
    QZ_tag_t box = kfix::MakeBox(10, 20, 30), flat = FlatFace(box, z);
    ASSERT_NE(flat, 0);
    const Census before(box);
    QZ_tag_t loop = Ask(QZ_FACE_ask_loops, flat)[0];
    QZ_tag_t fin_1 = Ask(QZ_LOOP_ask_fins, loop)[0], fin_2 = Next(Next(fin_1)), edge_2 = 0;
    ASSERT_EQ(QZ_FIN_ask_edge(fin_2, &edge_2), 0);
    QZ_tag_t edge = 0, face = 0;
    ASSERT_EQ(QZ_LOOP_euler_make_edge_face(loop, fin_1, fin_2, &edge, &face), 0);
    ASSERT_NE(edge, 0);
    ASSERT_NE(face, 0);
    EXPECT_TRUE(Alive(flat));
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, box).size(), before.faces.size() + 1);
    EXPECT_EQ(Ask(QZ_BODY_ask_edges, box).size(), before.edges.size() + 1);
    EXPECT_EQ(Ask(QZ_BODY_ask_vertices, box).size(), before.vertices.size());
    EXPECT_EQ(Ask(QZ_FACE_ask_edges, face).size(), 3u);
    EXPECT_EQ(Ask(QZ_FACE_ask_edges, flat).size(), 3u);
    EXPECT_NEAR(Area(face), 100, 1e-6);
    EXPECT_NEAR(Area(flat), 100, 1e-6);
    // The edges after fin_1 up to fin_2 went to the new face.
    std::vector<QZ_tag_t> moved = Ask(QZ_FACE_ask_edges, face);
    EXPECT_NE(std::find(moved.begin(), moved.end(), edge_2), moved.end());
    QZ_BOX_t diagonal = Box(edge);
    EXPECT_NEAR(diagonal.coord[3] - diagonal.coord[0], 10, 1e-9);
    EXPECT_NEAR(diagonal.coord[4] - diagonal.coord[1], 20, 1e-9);
    EXPECT_NEAR(kfix::Volume(box), 6000, 1e-6);
    ExpectValid(box);

    // The new edge goes again with the new face: the box is as it was.
    int n = 0;
    QZ_tag_t *fins = nullptr;
    ASSERT_EQ(QZ_EDGE_ask_fins(edge, &n, &fins), 0);
    QZ_logical_t positive_on_new = 0;
    for (int i = 0; i < n; ++i) {
      QZ_tag_t f = 0;
      QZ_FIN_ask_face(fins[i], &f);
      if (f == face) QZ_FIN_is_positive(fins[i], &positive_on_new);
    }
    QZ_MEMORY_free(fins);
    ASSERT_EQ(QZ_EDGE_euler_delete_with_face(edge, positive_on_new), 0);
    EXPECT_TRUE(Census(box) == before);
    EXPECT_NEAR(Area(flat), 200, 1e-6);
    ExpectValid(box);
  }
}

TEST(EulerTest, MakeEdgeFaceRefusals) {
  QZ_tag_t box = kfix::MakeBox(), top = TopFace(box), other = kfix::MakeBox();
  QZ_tag_t loop = Ask(QZ_FACE_ask_loops, top)[0];
  std::vector<QZ_tag_t> fins = Ask(QZ_LOOP_ask_fins, loop);
  QZ_tag_t foreign = Ask(QZ_LOOP_ask_fins, Ask(QZ_FACE_ask_loops, TopFace(other))[0])[0];
  QZ_tag_t e = 0, f = 0;
  EXPECT_EQ(QZ_LOOP_euler_make_edge_face(loop, fins[0], fins[0], &e, &f), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_LOOP_euler_make_edge_face(loop, fins[0], foreign, &e, &f), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_LOOP_euler_make_edge_face(top, fins[0], fins[2], &e, &f), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_LOOP_euler_make_edge_face(loop, fins[0], 0, &e, &f), QZ_ERROR_not_an_entity);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, box).size(), 6u);
}

std::array<double, 3> At(QZ_tag_t vertex) { return kbt::VertexAt(vertex); }

std::array<QZ_tag_t, 2> Ends(QZ_tag_t edge) {
  QZ_tag_t ends[2] = {0, 0};
  EXPECT_EQ(QZ_EDGE_ask_vertices(edge, ends), 0);
  return {ends[0], ends[1]};
}

QZ_tag_t EdgeOf(QZ_tag_t fin) {
  QZ_tag_t e = 0;
  EXPECT_EQ(QZ_FIN_ask_edge(fin, &e), 0);
  return e;
}

int LoopType(QZ_tag_t loop) {
  int type = 0;
  EXPECT_EQ(QZ_LOOP_ask_type(loop, &type), 0);
  return type;
}

bool Has(const std::vector<QZ_tag_t> &v, QZ_tag_t t) { return std::find(v.begin(), v.end(), t) != v.end(); }

// Area of the flat polygon through the points in order.
double PolygonArea(const std::vector<std::array<double, 3>> &p) {
  double c[3] = {0, 0, 0};
  for (size_t i = 0; i < p.size(); ++i) {
    const auto &a = p[i], &b = p[(i + 1) % p.size()];
    c[0] += a[1] * b[2] - a[2] * b[1];
    c[1] += a[2] * b[0] - a[0] * b[2];
    c[2] += a[0] * b[1] - a[1] * b[0];
  }
  return 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

// A face of n straight edges cut inside a face as callers rebuild a sheet's holes: a new loop,
// n - 1 edges each after the last new fin, and a closing edge with a new face from the fin back
// along the first edge to the last new fin. Each step keeps the loop's tag and the body sound.
TEST(EulerTest, LoopGrowsEdgeByEdgeAndClosesIntoAFace) {
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(8, 6, nullptr, &sheet), 0);
  struct Case {
    const char *name;
    QZ_tag_t body, face;
    int n;
  };
  QZ_tag_t top_box = kfix::MakeBox(10, 20, 30), bottom_box = kfix::MakeBox(10, 20, 30);
  const Case cases[] = {
      {"a triangle in a box's top", top_box, TopFace(top_box), 3},
      {"a quadrilateral in a box's bottom", bottom_box, FlatFace(bottom_box, 0), 4},
      {"a pentagon in a sheet", sheet, Ask(QZ_BODY_ask_faces, sheet)[0], 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.face, 0);
    const Census before(c.body);
    const double area = Area(c.face);
    const QZ_BOX_t room = Box(c.face);
    auto inside = [&](QZ_tag_t vertex) {
      const auto p = At(vertex);
      for (int k = 0; k < 3; ++k)
        if (p[k] < room.coord[k] - 1e-9 || p[k] > room.coord[k + 3] + 1e-9) return false;
      for (int k = 0; k < 3; ++k)  // strictly inside across the face
        if (room.coord[k + 3] - room.coord[k] > 1e-9 && (p[k] <= room.coord[k] || p[k] >= room.coord[k + 3]))
          return false;
      return true;
    };

    QZ_tag_t loop = 0;
    ASSERT_EQ(QZ_FACE_euler_make_loop(c.face, &loop), 0);
    ASSERT_TRUE(Has(Ask(QZ_FACE_ask_loops, c.face), loop));
    EXPECT_EQ(Ask(QZ_FACE_ask_loops, c.face).size(), 2u);
    EXPECT_EQ(LoopType(loop), QZ_LOOP_type_vertex_c);
    const std::vector<QZ_tag_t> lone = Ask(QZ_LOOP_ask_vertices, loop);
    ASSERT_EQ(lone.size(), 1u);
    EXPECT_TRUE(inside(lone[0]));
    EXPECT_EQ(Ask(QZ_BODY_ask_vertices, c.body).size(), before.vertices.size() + 1);
    ExpectValid(c.body);

    std::vector<QZ_tag_t> edges, fins;
    QZ_tag_t back = 0;  // the first edge's other fin
    for (int k = 0; k + 1 < c.n; ++k) {
      QZ_tag_t edge = 0, fin = 0;
      ASSERT_EQ(QZ_LOOP_euler_make_edge(loop, fins.empty() ? 0 : fins.back(), &edge, &fin), 0);
      EXPECT_EQ(EdgeOf(fin), edge);
      QZ_logical_t positive = 0;
      ASSERT_EQ(QZ_FIN_is_positive(fin, &positive), 0);
      EXPECT_TRUE(positive);
      // A chain: each edge starts where the last ended (the lone vertex first), at a new vertex.
      const auto ends = Ends(edge);
      EXPECT_EQ(ends[0], edges.empty() ? lone[0] : Ends(edges.back())[1]);
      EXPECT_TRUE(inside(ends[1]));
      if (!fins.empty()) {
        EXPECT_EQ(Next(fins.back()), fin);
      }
      if (fins.empty()) back = Next(fin);
      edges.push_back(edge);
      fins.push_back(fin);
      ASSERT_TRUE(Has(Ask(QZ_FACE_ask_loops, c.face), loop));
      EXPECT_EQ(Ask(QZ_LOOP_ask_edges, loop).size(), edges.size());
      EXPECT_EQ(Ask(QZ_LOOP_ask_fins, loop).size(), 2 * edges.size());
      for (QZ_tag_t e : edges) EXPECT_TRUE(Alive(e));
      ExpectValid(c.body);  // a loop running out and back along its edges is sound
    }
    EXPECT_EQ(EdgeOf(back), edges[0]);
    EXPECT_NE(back, fins[0]);

    QZ_tag_t closing = 0, face = 0;
    ASSERT_EQ(QZ_LOOP_euler_make_edge_face(loop, back, fins.back(), &closing, &face), 0);
    EXPECT_EQ(Ends(closing)[0], lone[0]);
    EXPECT_EQ(Ends(closing)[1], Ends(edges.back())[1]);
    std::vector<QZ_tag_t> bounds = Ask(QZ_FACE_ask_edges, face);
    EXPECT_EQ(bounds.size(), static_cast<size_t>(c.n));
    for (QZ_tag_t e : edges) EXPECT_TRUE(Has(bounds, e));
    EXPECT_TRUE(Has(bounds, closing));
    // The face's loop keeps its tag as the hole round the new face.
    ASSERT_TRUE(Has(Ask(QZ_FACE_ask_loops, c.face), loop));
    EXPECT_EQ(Ask(QZ_FACE_ask_loops, c.face).size(), 2u);
    EXPECT_EQ(LoopType(loop), QZ_LOOP_type_inner_c);
    const std::vector<QZ_tag_t> corners = Ask(QZ_LOOP_ask_vertices, Ask(QZ_FACE_ask_loops, face)[0]);
    ASSERT_EQ(corners.size(), static_cast<size_t>(c.n));
    std::vector<std::array<double, 3>> at;
    for (QZ_tag_t v : corners) at.push_back(At(v));
    EXPECT_GT(Area(face), 1e-3);
    EXPECT_NEAR(Area(face), PolygonArea(at), 1e-9);
    EXPECT_NEAR(Area(face) + Area(c.face), area, 1e-9);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, c.body).size(), before.faces.size() + 1);
    EXPECT_EQ(Ask(QZ_BODY_ask_edges, c.body).size(), before.edges.size() + c.n);
    EXPECT_EQ(Ask(QZ_BODY_ask_vertices, c.body).size(), before.vertices.size() + c.n);
    if (c.body != sheet) {
      EXPECT_NEAR(kfix::Volume(c.body), 6000, 1e-6);
    }
    ExpectValid(c.body);
  }
  QZ_tag_t bodies[] = {sheet, top_box, bottom_box};
  QZ_ENTITY_delete(3, bodies);
}

TEST(EulerTest, MakeLoopAndEdgeRefusals) {
  QZ_tag_t box = kfix::MakeBox(), top = TopFace(box), other = kfix::MakeBox();
  QZ_tag_t outer = Ask(QZ_FACE_ask_loops, top)[0];
  QZ_tag_t fin = Ask(QZ_LOOP_ask_fins, outer)[0];
  QZ_tag_t foreign = Ask(QZ_LOOP_ask_fins, Ask(QZ_FACE_ask_loops, TopFace(other))[0])[0];
  QZ_tag_t loop = 0, e = 0, f = 0;
  EXPECT_EQ(QZ_FACE_euler_make_loop(box, &loop), QZ_ERROR_wrong_class);
  EXPECT_EQ(loop, 0);
  ASSERT_EQ(QZ_FACE_euler_make_loop(top, &loop), 0);
  const Census before(box);
  EXPECT_EQ(QZ_LOOP_euler_make_edge(loop, fin, &e, &f), QZ_ERROR_bad_argument);  // a lone vertex has no fins
  EXPECT_EQ(QZ_LOOP_euler_make_edge(outer, foreign, &e, &f), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_LOOP_euler_make_edge(outer, 0, &e, &f), QZ_ERROR_not_an_entity);
  EXPECT_EQ(QZ_LOOP_euler_make_edge(top, 0, &e, &f), QZ_ERROR_wrong_class);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(f, 0);
  // The middle of the face is taken by the loop's vertex now.
  QZ_tag_t again = 0;
  EXPECT_EQ(QZ_FACE_euler_make_loop(top, &again), QZ_ERROR_modelling_failure);
  // The middle of a plate with a hole lies in the hole.
  QZ_tag_t plate = kfix::MakePlateWithHole();
  QZ_tag_t plate_top = 0;
  for (QZ_tag_t face : Ask(QZ_BODY_ask_faces, plate))
    if (Ask(QZ_FACE_ask_loops, face).size() == 2 && Box(face).coord[2] == Box(face).coord[5] &&
        Box(face).coord[2] > Box(plate).coord[2])
      plate_top = face;
  ASSERT_NE(plate_top, 0);
  EXPECT_EQ(QZ_FACE_euler_make_loop(plate_top, &again), QZ_ERROR_modelling_failure);
  EXPECT_EQ(Ask(QZ_FACE_ask_loops, plate_top).size(), 2u);
  EXPECT_TRUE(Census(box) == before);
  EXPECT_EQ(Ask(QZ_FACE_ask_loops, top).size(), 2u);
  ExpectValid(box);
  QZ_tag_t bodies[] = {box, other, plate};
  QZ_ENTITY_delete(3, bodies);
}

// A vertex inside a face is one of its loops: the other Euler operations on the face keep it.
TEST(EulerTest, FaceOperationsKeepAVertexLoop) {
  QZ_tag_t box = kfix::MakeBox(10, 20, 30), top = TopFace(box), point = 0, vertex = 0;
  QZ_POINT_sf_t sf{{{-3, 4, 30}}};
  ASSERT_EQ(QZ_POINT_create(&sf, &point), 0);
  ASSERT_EQ(QZ_FACE_imprint_point(top, point, &vertex), 0);
  QZ_tag_t loop = Ask(QZ_FACE_ask_loops, top).back();
  ASSERT_EQ(LoopType(loop), QZ_LOOP_type_vertex_c);
  // Splitting the top across its outer loop keeps the vertex in the face that keeps the tag.
  QZ_tag_t outer = Ask(QZ_FACE_ask_loops, top)[0];
  QZ_tag_t fin_1 = Ask(QZ_LOOP_ask_fins, outer)[0], edge = 0, face = 0;
  ASSERT_EQ(QZ_LOOP_euler_make_edge_face(outer, fin_1, Next(Next(fin_1)), &edge, &face), 0);
  EXPECT_TRUE(Has(Ask(QZ_FACE_ask_loops, top), loop));
  EXPECT_EQ(Ask(QZ_FACE_ask_loops, top).size(), 2u);
  EXPECT_EQ(Ask(QZ_BODY_ask_vertices, box).size(), 9u);
  ExpectValid(box);
  // Joining the halves again keeps it too.
  QZ_tag_t new_fin = 0;
  for (QZ_tag_t f : Ask(QZ_EDGE_ask_fins, edge)) {
    QZ_tag_t on = 0;
    QZ_FIN_ask_face(f, &on);
    if (on == face) new_fin = f;
  }
  QZ_logical_t positive = 0;
  ASSERT_EQ(QZ_FIN_is_positive(new_fin, &positive), 0);
  ASSERT_EQ(QZ_EDGE_euler_delete_with_face(edge, positive), 0);
  EXPECT_TRUE(Has(Ask(QZ_FACE_ask_loops, top), loop));
  EXPECT_NEAR(Area(top), 200, 1e-6);
  ExpectValid(box);
  // A ring face in the middle leaves it beside the ring.
  QZ_tag_t ring = 0;
  ASSERT_EQ(QZ_FACE_euler_make_ring_face(top, &ring), 0);
  EXPECT_EQ(Ask(QZ_FACE_ask_loops, top).size(), 3u);
  EXPECT_TRUE(Has(Ask(QZ_FACE_ask_loops, top), loop));
  EXPECT_EQ(Ask(QZ_LOOP_ask_vertices, loop), std::vector<QZ_tag_t>{vertex});
  EXPECT_NEAR(Area(ring) + Area(top), 200, 1e-6);
  EXPECT_NEAR(At(vertex)[0], -3, 1e-9);
  EXPECT_NEAR(At(vertex)[1], 4, 1e-9);
  EXPECT_NEAR(kfix::Volume(box), 6000, 1e-6);
  ExpectValid(box);
  QZ_tag_t rest[] = {box, point};
  QZ_ENTITY_delete(2, rest);
}

// A ring face inside a face: the face gains an inner loop of one ring edge, the new face has the
// ring as its only boundary, and together they cover the old area. Cutting the ring face out of
// a sheet leaves a hole.
TEST(EulerTest, MakeRingFace) {
  QZ_tag_t box = kfix::MakeBox(10, 20, 30), top = TopFace(box), ring = 0;
  ASSERT_EQ(QZ_FACE_euler_make_ring_face(top, &ring), 0);
  ASSERT_NE(ring, 0);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, box).size(), 7u);
  std::vector<QZ_tag_t> edges = Ask(QZ_FACE_ask_edges, ring);
  ASSERT_EQ(edges.size(), 1u);
  QZ_tag_t ends[2] = {-1, -1};
  ASSERT_EQ(QZ_EDGE_ask_vertices(edges[0], ends), 0);
  EXPECT_EQ(ends[0], 0);  // a ring has no vertex
  std::vector<QZ_tag_t> loops = Ask(QZ_FACE_ask_loops, top);
  ASSERT_EQ(loops.size(), 2u);
  int type = 0;
  ASSERT_EQ(QZ_LOOP_ask_type(loops[1], &type), 0);
  EXPECT_EQ(type, QZ_LOOP_type_inner_c);
  ASSERT_EQ(QZ_LOOP_ask_type(Ask(QZ_FACE_ask_loops, ring)[0], &type), 0);
  EXPECT_EQ(type, QZ_LOOP_type_outer_c);
  EXPECT_GT(Area(ring), 0);
  EXPECT_NEAR(Area(ring) + Area(top), 200, 1e-6);
  QZ_BOX_t b = Box(ring);
  EXPECT_GT(b.coord[0], -5);
  EXPECT_LT(b.coord[3], 5);
  EXPECT_NEAR(kfix::Volume(box), 6000, 1e-6);
  ExpectValid(box);

  QZ_tag_t sheet = 0, hole = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(4, 4, nullptr, &sheet), 0);
  QZ_tag_t face = Ask(QZ_BODY_ask_faces, sheet)[0];
  ASSERT_EQ(QZ_FACE_euler_make_ring_face(face, &hole), 0);
  ExpectValid(sheet);
  EXPECT_EQ(QZ_FACE_euler_make_ring_face(sheet, &hole), QZ_ERROR_wrong_class);
}

// A vertex at the free end of a wire edge goes with its edge; a vertex joining two edges, or the
// last edge of a wire, stays.
TEST(EulerTest, VertexDeleteAtTheEndOfAWire) {
  QZ_tag_t lines[2] = {0, 0}, wire = 0;
  QZ_LINE_sf_t l1{{{0, 0, 0}, {1, 0, 0}}}, l2{{{10, 0, 0}, {0, 1, 0}}};
  ASSERT_EQ(QZ_LINE_create(&l1, &lines[0]), 0);
  ASSERT_EQ(QZ_LINE_create(&l2, &lines[1]), 0);
  QZ_INTERVAL_t bounds[2] = {{{0, 10}}, {{0, 5}}};
  ASSERT_EQ(QZ_CURVE_make_wire_body(2, lines, bounds, &wire), 0);
  ASSERT_EQ(Ask(QZ_BODY_ask_edges, wire).size(), 2u);
  QZ_tag_t end = 0, joint = 0;
  for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, wire)) {
    QZ_BOX_t b = Box(v);
    if (std::fabs(b.coord[1] - 5) < 1e-9) end = v;
    if (std::fabs(b.coord[0] - 10) < 1e-9 && std::fabs(b.coord[1]) < 1e-9) joint = v;
  }
  ASSERT_NE(end, 0);
  ASSERT_NE(joint, 0);
  EXPECT_EQ(QZ_VERTEX_euler_delete(joint), QZ_ERROR_bad_argument);
  ASSERT_EQ(QZ_VERTEX_euler_delete(end), 0);
  EXPECT_FALSE(Alive(end));
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, wire).size(), 1u);
  EXPECT_EQ(Ask(QZ_BODY_ask_vertices, wire).size(), 2u);
  QZ_BOX_t b = Box(wire);
  EXPECT_NEAR(b.coord[4], 0, 1e-9);
  EXPECT_NEAR(b.coord[3], 10, 1e-9);
  ExpectValid(wire);
  EXPECT_EQ(QZ_VERTEX_euler_delete(joint), QZ_ERROR_bad_argument);  // the wire's last edge
  QZ_tag_t corner = Ask(QZ_BODY_ask_vertices, kfix::MakeBox())[0];
  EXPECT_EQ(QZ_VERTEX_euler_delete(corner), QZ_ERROR_bad_argument);
}

// A curve imprinted from the edge of a box's top into its middle leaves an edge with a free end
// inside the face; deleting that end takes the edge away.
TEST(EulerTest, VertexDeleteAtTheEndOfASpur) {
  QZ_tag_t box = kfix::MakeBox(10, 20, 30), top = TopFace(box), line = 0;
  const Census before(box);
  QZ_LINE_sf_t l{{{-5, 0, 30}, {1, 0, 0}}};
  ASSERT_EQ(QZ_LINE_create(&l, &line), 0);
  int n_edges = 0, n_faces = 0;
  QZ_tag_t *edges = nullptr, *faces = nullptr;
  ASSERT_EQ(QZ_FACE_imprint_curve(top, line, 0, 4, &n_edges, &edges, &n_faces, &faces), 0);
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(faces);
  QZ_tag_t free_end = 0;
  for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, box))
    if (std::fabs(Box(v).coord[0] + 1) < 1e-9) free_end = v;
  ASSERT_NE(free_end, 0);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, box).size(), 6u);
  ASSERT_EQ(QZ_VERTEX_euler_delete(free_end), 0);
  EXPECT_FALSE(Alive(free_end));
  // Where the spur met the side the edge stays split.
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, box).size(), before.edges.size() + 1);
  EXPECT_EQ(Ask(QZ_BODY_ask_vertices, box).size(), before.vertices.size() + 1);
  EXPECT_EQ(Ask(QZ_FACE_ask_loops, top).size(), 1u);
  EXPECT_NEAR(Area(top), 200, 1e-6);
  EXPECT_NEAR(kfix::Volume(box), 6000, 1e-6);
  ExpectValid(box);
}

// A general body of a lone vertex (an acorn) at the origin and a wire edge from (5, 5, 0) to
// (15, 5, 0), as a transmit file holds it.
constexpr const char *kAcornAndWire = R"(DBRep_DrawableShape

CASCADE Topology V3, (c) Open Cascade
Locations 0
Curve2ds 0
Curves 1
1 5 5 0 1 0 0 
Polygon3D 0
PolygonOnTriangulations 0
Surfaces 0
Triangulations 0

TShapes 6
Ve
1e-07
0 0 0
0 0

0101101
*
Ve
1e-07
5 5 0
0 0

0101101
*
Ve
1e-07
15 5 0
0 0

0101101
*
Ed
 1e-07 1 1 0
1  1 0 0 10
0

0101000
+5 0 -4 0 *
Co

0100000
+6 0 +3 0 *
Co

1100000
+2 0 *

+1 0 )";

// The acorn goes alone and leaves a wire; the wire's vertices are not acorns, and the last
// thing in a body stays.
TEST(EulerTest, DeleteAcorn) {
  const std::string path = testing::TempDir() + "euler_acorn_and_wire.brep";
  {
    std::ofstream out(path);
    out << kAcornAndWire;
  }
  int n = 0;
  QZ_tag_t *parts = nullptr;
  ASSERT_EQ(QZ_PART_receive(path.c_str(), nullptr, &n, &parts), 0);
  ASSERT_EQ(n, 1);
  QZ_tag_t body = parts[0];
  QZ_MEMORY_free(parts);
  std::remove(path.c_str());
  ASSERT_EQ(Ask(QZ_BODY_ask_vertices, body).size(), 3u);
  QZ_tag_t acorn = 0, wire_end = 0;
  for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, body)) (Box(v).coord[0] == 0 ? acorn : wire_end) = v;
  ASSERT_NE(acorn, 0);
  EXPECT_EQ(QZ_VERTEX_delete_acorn(wire_end), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_VERTEX_delete_acorn(body), QZ_ERROR_wrong_class);
  ASSERT_EQ(QZ_VERTEX_delete_acorn(acorn), 0);
  EXPECT_FALSE(Alive(acorn));
  EXPECT_EQ(Ask(QZ_BODY_ask_vertices, body).size(), 2u);
  int type = 0;
  ASSERT_EQ(QZ_BODY_ask_type(body, &type), 0);
  EXPECT_EQ(type, QZ_BODY_type_wire_c);
  QZ_BOX_t b = Box(body);
  EXPECT_NEAR(b.coord[0], 5, 1e-9);
  ExpectValid(body);

  QZ_tag_t point = 0, minimum = 0;
  QZ_POINT_sf_t p{{{0, 0, 0}}};
  ASSERT_EQ(QZ_POINT_create(&p, &point), 0);
  ASSERT_EQ(QZ_POINT_make_minimum_body(point, &minimum), 0);
  EXPECT_EQ(QZ_VERTEX_delete_acorn(Ask(QZ_BODY_ask_vertices, minimum)[0]), QZ_ERROR_bad_argument);
}

// Two half cylinders of radius 5 stacked along z (0..10 and 10..20, the half x <= 0), united
// without merging, so the side is two faces meeting in an arc at z = 10. The upper one runs its
// axis down and starts its angle elsewhere, so the two faces' parameters differ.
struct StackedHalves {
  QZ_tag_t body = 0, lower = 0, upper = 0, arc = 0;
};
StackedHalves MakeStackedHalves() {
  auto half = [](double r, const QZ_AXIS2_sf_t &at) {
    QZ_tag_t cyl = 0;
    EXPECT_EQ(QZ_BODY_create_solid_cyl(r, 10, &at, &cyl), 0);
    const QZ_tag_t cut = kbt::Block(20, 20, 30, 10, 0, -5);
    EXPECT_EQ(QZ_TEST_boolean(cyl, 1, &cut, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
    return cyl;
  };
  StackedHalves h;
  h.body = half(5, QZ_AXIS2_sf_t{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}});
  QZ_tag_t upper = half(5, QZ_AXIS2_sf_t{{{0, 0, 20}}, {{0, 0, -1}}, {{0, 1, 0}}});
  EXPECT_EQ(QZ_TEST_boolean(h.body, 1, &upper, QZ_TEST_unite_c, QZ_LOGICAL_false), 0);
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, h.body)) {
    QZ_tag_t surf = 0;
    QZ_class_t cls = 0;
    if (QZ_FACE_ask_surf(f, &surf) || QZ_ENTITY_ask_class(surf, &cls) || cls != QZ_CLASS_cyl) continue;
    (Box(f).coord[5] > 15 ? h.upper : h.lower) = f;
  }
  int n = 0;
  QZ_tag_t *common = nullptr;
  EXPECT_EQ(QZ_FACE_find_edges_common(h.lower, h.upper, &n, &common), 0);
  if (n == 1) h.arc = common[0];
  QZ_MEMORY_free(common);
  return h;
}

// The side of the edge QZ_EDGE_euler_delete_with_face takes to delete the face given.
QZ_logical_t DeletesFace(QZ_tag_t edge, QZ_tag_t face) {
  int n = 0;
  QZ_tag_t *fins = nullptr;
  EXPECT_EQ(QZ_EDGE_ask_fins(edge, &n, &fins), 0);
  QZ_logical_t positive = QZ_LOGICAL_false;
  QZ_tag_t first = 0;
  EXPECT_EQ(QZ_FIN_is_positive(fins[0], &positive), 0);
  EXPECT_EQ(QZ_FIN_ask_face(fins[0], &first), 0);
  QZ_MEMORY_free(fins);
  return first == face ? positive : !positive;
}

// An edge between two faces on one cylinder goes with either face: the other keeps its tag and
// attributes and spans both, and the absorbed face's edges keep theirs.
TEST(EulerTest, DeleteEdgeBetweenFacesOnOneCylinder) {
  const QZ_tag_t def = kbt::Def("euler_cyl_mark");
  for (bool delete_upper : {true, false}) {
    StackedHalves h = MakeStackedHalves();
    ASSERT_NE(h.arc, 0);
    const QZ_tag_t survivor = delete_upper ? h.lower : h.upper, absorbed = delete_upper ? h.upper : h.lower;
    std::vector<QZ_tag_t> moved;  // the absorbed face's other edges
    for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, absorbed))
      if (e != h.arc) moved.push_back(e);
    kbt::Put(survivor, def, 7);
    kbt::Put(moved[0], def, 8);
    const size_t faces = Ask(QZ_BODY_ask_faces, h.body).size(), edges = Ask(QZ_BODY_ask_edges, h.body).size();
    ASSERT_EQ(QZ_EDGE_euler_delete_with_face(h.arc, DeletesFace(h.arc, absorbed)), 0) << delete_upper;
    EXPECT_TRUE(Alive(survivor));
    EXPECT_FALSE(Alive(absorbed));
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, h.body).size(), faces - 1);
    EXPECT_EQ(Ask(QZ_BODY_ask_edges, h.body).size(), edges - 1);
    for (QZ_tag_t e : moved) EXPECT_TRUE(Alive(e));
    EXPECT_EQ(kbt::Values(survivor, def), std::vector<int>{7});
    EXPECT_EQ(kbt::Values(moved[0], def), std::vector<int>{8});
    const QZ_BOX_t b = Box(survivor);
    EXPECT_NEAR(b.coord[2], 0, 1e-7);
    EXPECT_NEAR(b.coord[5], 20, 1e-7);
    EXPECT_NEAR(kbt::Area(survivor), M_PI * 5 * 20, 1e-6);
    EXPECT_NEAR(kfix::Volume(h.body), M_PI * 25 * 10, 1e-6);
    ExpectValid(h.body);
    QZ_ENTITY_delete(1, &h.body);
  }
}

// A cylinder's face does not absorb a plane's, and the body is left as it was.
TEST(EulerTest, DeleteEdgeRefusesAPlaneIntoACylinder) {
  StackedHalves h = MakeStackedHalves();
  QZ_tag_t edge = 0;
  for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, h.lower))
    if (e != h.arc && std::fabs(Box(e).coord[2] - Box(e).coord[5]) > 1) edge = e;  // a ruling on the cut plane
  ASSERT_NE(edge, 0);
  const size_t faces = Ask(QZ_BODY_ask_faces, h.body).size();
  EXPECT_EQ(QZ_EDGE_euler_delete_with_face(edge, !DeletesFace(edge, h.lower)), QZ_ERROR_modelling_failure);
  EXPECT_TRUE(Alive(edge));
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, h.body).size(), faces);
  EXPECT_NEAR(kfix::Volume(h.body), M_PI * 25 * 10, 1e-6);
  ExpectValid(h.body);
  QZ_ENTITY_delete(1, &h.body);
}

// ---- deleting an edge with one face on both sides ----

// The straight edge imprinted on the face from (x0, y, z) to (x1, y, z); 0 when none was made.
QZ_tag_t ImprintLine(QZ_tag_t face, double x0, double x1, double y, double z) {
  QZ_tag_t line = 0;
  QZ_LINE_sf_t l{{{x0, y, z}, {1, 0, 0}}};
  EXPECT_EQ(QZ_LINE_create(&l, &line), 0);
  int n_edges = 0, n_faces = 0;
  QZ_tag_t *edges = nullptr, *faces = nullptr;
  EXPECT_EQ(QZ_FACE_imprint_curve(face, line, 0, x1 - x0, &n_edges, &edges, &n_faces, &faces), 0);
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(faces);
  QZ_tag_t body = 0, found = 0;
  EXPECT_EQ(QZ_FACE_ask_body(face, &body), 0);
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, body)) {
    const QZ_BOX_t b = Box(e);
    if (std::fabs(b.coord[0] - x0) < 1e-7 && std::fabs(b.coord[3] - x1) < 1e-7 && std::fabs(b.coord[1] - y) < 1e-7 &&
        std::fabs(b.coord[4] - y) < 1e-7 && std::fabs(b.coord[2] - z) < 1e-7)
      found = e;
  }
  return found;
}

// A spur from the side, a slit inside the face and a bridge between the outline and a hole: the
// edge goes with the vertices only it held, the face keeps its tag and area, and the loops are
// the ones the face had before the imprint.
TEST(EdgeDeleteTest, EdgeWithOneFaceOnBothSidesLeavesItsLoop) {
  struct Case {
    const char *name;
    bool plate;             // a 100 x 60 x 2 plate with a hole of radius 10; else the 10 x 20 x 30 box
    double x0, x1;          // the imprinted line, along x at y = 0 on the top
    int vertices_gone;      // vertices that only the edge held
    int loops_after;
    double area;
  };
  const Case cases[] = {
      {"spur from the side", false, -5, -1, 1, 1, 200},
      {"slit inside the face", false, -2, 2, 2, 1, 200},
      {"bridge to the hole", true, -50, -10, 0, 2, 6000 - 100 * M_PI},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t body = c.plate ? kfix::MakePlateWithHole(100, 60, 2, 10) : kfix::MakeBox(10, 20, 30);
    const double z = c.plate ? 2 : 30;
    const QZ_tag_t top = FlatFace(body, z);
    const double volume = kfix::Volume(body);
    const QZ_tag_t edge = ImprintLine(top, c.x0, c.x1, 0, z);
    ASSERT_NE(edge, 0);
    const std::vector<QZ_tag_t> faces = Ask(QZ_EDGE_ask_faces, edge);
    ASSERT_FALSE(faces.empty());
    for (QZ_tag_t f : faces) EXPECT_EQ(f, top);
    const Census before(body);
    QZ_tag_t ends[2] = {0, 0};
    ASSERT_EQ(QZ_EDGE_ask_vertices(edge, ends), 0);

    QZ_EDGE_delete_o_t options{2, 24330};
    QZ_TOPOL_track_r_t tracking{};
    QZ_local_r_t results{};
    ASSERT_EQ(QZ_EDGE_delete(1, &edge, &options, &tracking, &results), 0);
    EXPECT_EQ(results.status, QZ_local_status_ok_c);
    EXPECT_FALSE(Alive(edge));
    EXPECT_TRUE(Alive(top));
    const Census after(body);
    EXPECT_EQ(after.faces, before.faces);
    EXPECT_EQ(after.edges.size() + 1, before.edges.size());
    EXPECT_EQ(after.vertices.size() + c.vertices_gone, before.vertices.size());
    for (QZ_tag_t e : after.edges) EXPECT_TRUE(std::binary_search(before.edges.begin(), before.edges.end(), e));
    for (QZ_tag_t v : after.vertices) EXPECT_TRUE(std::binary_search(before.vertices.begin(), before.vertices.end(), v));
    ASSERT_EQ(tracking.n_track_records, 1);
    const QZ_TOPOL_track_record_t &rec = tracking.track_records[0];
    EXPECT_EQ(rec.track, QZ_TOPOL_track_delete_c);
    ASSERT_EQ(rec.n_original_topols, 1 + c.vertices_gone);
    EXPECT_EQ(rec.original_topols[0], edge);
    for (int i = 1; i < rec.n_original_topols; ++i) {
      EXPECT_TRUE(rec.original_topols[i] == ends[0] || rec.original_topols[i] == ends[1]);
      EXPECT_FALSE(Alive(rec.original_topols[i]));
    }
    EXPECT_EQ(Ask(QZ_FACE_ask_loops, top).size(), static_cast<size_t>(c.loops_after));
    EXPECT_NEAR(Area(top), c.area, 1e-6);
    EXPECT_NEAR(kfix::Volume(body), volume, 1e-6);
    ExpectValid(body);
    EXPECT_EQ(QZ_TOPOL_track_r_f(&tracking), 0);
    EXPECT_EQ(QZ_local_r_f(&results), 0);
    QZ_ENTITY_delete(1, &body);
  }
}

// An edge between two faces (a box edge, or a line imprinted right across the top) and a dead tag
// are refused: the body is as it was, the status failed.
TEST(EdgeDeleteTest, EdgeBetweenTwoFacesOrDeadIsRefused) {
  const QZ_tag_t box = kfix::MakeBox(10, 20, 30), top = TopFace(box);
  const QZ_tag_t across = ImprintLine(top, -5, 5, 0, 30);
  ASSERT_NE(across, 0);
  const QZ_tag_t dead = kbt::LineEdge(0, 0, 0, 1, 0, 0);
  QZ_tag_t dead_body = 0;
  ASSERT_EQ(QZ_EDGE_ask_body(dead, &dead_body), 0);
  ASSERT_EQ(QZ_ENTITY_delete(1, &dead_body), 0);
  const Census before(box);
  const double volume = kfix::Volume(box);
  for (QZ_tag_t edge : {across, TopEdgeAlongX(box), dead}) {
    QZ_local_r_t results{};
    QZ_TOPOL_track_r_t tracking{};
    EXPECT_NE(QZ_EDGE_delete(1, &edge, nullptr, &tracking, &results), 0);
    EXPECT_EQ(results.status, QZ_local_status_failed_c);
    EXPECT_EQ(tracking.n_track_records, 0);
    EXPECT_TRUE(Census(box) == before);
    EXPECT_NEAR(kfix::Volume(box), volume, 1e-9);
  }
  EXPECT_EQ(QZ_EDGE_delete(0, nullptr, nullptr, nullptr, nullptr), QZ_ERROR_bad_argument);
  ExpectValid(box);
}

// ---- rounding a corner of a planar wire ----

struct LWire {
  QZ_tag_t body = 0, start = 0, corner = 0, end = 0, first = 0, second = 0;
};
// (0, 0, 0) - (50, 0, 0) - (50, 0, 30), moved by `dy` along y, with its vertices and edges found
// by position.
LWire MakeLWire(double dy = 0) {
  LWire w;
  w.body = kbt::PolylineWire({{0, 0, 0}, {50, 0, 0}, {50, 0, 30}});
  if (dy != 0) {
    const QZ_VECTOR_t shift{{0, dy, 0}};
    QZ_tag_t move = 0;
    EXPECT_EQ(QZ_TRANSF_create_translation(&shift, &move), 0);
    EXPECT_EQ(QZ_BODY_transform(w.body, move, 1e-8), 0);
  }
  for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, w.body)) {
    const QZ_BOX_t b = Box(v);
    (b.coord[2] > 1 ? w.end : b.coord[0] > 1 ? w.corner : w.start) = v;
  }
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, w.body)) (Box(e).coord[5] > 1 ? w.second : w.first) = e;
  return w;
}

// Radius 2 at the corner: the legs are cut back to x = 48 and z = 2 keeping their tags, their
// attributes and their far vertices; the arc about (48, 0, 2) is new and runs as the wire does,
// from (48, 0, 0) to the corner's vertex, moved to (50, 0, 2). A wire moved along y first (its
// edges then carry a placement) rounds the same, at the moved place.
TEST(VertexBlendTest, CornerOfAPlanarWireRounded) {
  for (const double dy : {0.0, -50.0, 50.0}) {
    SCOPED_TRACE(dy);
    const LWire w = MakeLWire(dy);
    ASSERT_NE(w.corner, 0);
    const QZ_tag_t def = kbt::Def("TS_TEST_BLEND_KEEP");
    kbt::Put(w.first, def, 11);
    kbt::Put(w.second, def, 12);
    QZ_tag_t arc = 0;
    ASSERT_EQ(QZ_VERTEX_make_blend(w.corner, 2, 1, &arc), 0);
    ASSERT_NE(arc, 0);
    for (QZ_tag_t t : {w.start, w.corner, w.end, w.first, w.second}) EXPECT_TRUE(Alive(t));
    const QZ_BOX_t moved = Box(w.corner);
    EXPECT_NEAR(moved.coord[0], 50, 1e-9);
    EXPECT_NEAR(moved.coord[1], dy, 1e-9);
    EXPECT_NEAR(moved.coord[2], 2, 1e-9);
    EXPECT_EQ(kbt::Values(w.first, def), std::vector<int>{11});
    EXPECT_EQ(kbt::Values(w.second, def), std::vector<int>{12});
    EXPECT_TRUE(kbt::Values(arc, def).empty());
    const std::vector<QZ_tag_t> edges = Ask(QZ_BODY_ask_edges, w.body);
    EXPECT_EQ(edges.size(), 3u);
    EXPECT_EQ(Ask(QZ_BODY_ask_vertices, w.body).size(), 4u);
    const QZ_BOX_t b1 = Box(w.first), b2 = Box(w.second), ba = Box(arc);
    EXPECT_NEAR(b1.coord[3], 48, 1e-9);
    EXPECT_NEAR(b2.coord[2], 2, 1e-9);
    const double want_arc[6] = {48, dy, 0, 50, dy, 2};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(ba.coord[i], want_arc[i], 1e-7) << i;
    QZ_tag_t curve = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(arc, &curve), 0);
    QZ_CIRCLE_sf_t circle{};
    ASSERT_EQ(QZ_CIRCLE_ask(curve, &circle), 0);
    EXPECT_NEAR(circle.radius, 2, 1e-9);
    EXPECT_NEAR(circle.basis_set.location.coord[0], 48, 1e-9);
    EXPECT_NEAR(circle.basis_set.location.coord[1], dy, 1e-9);
    EXPECT_NEAR(circle.basis_set.location.coord[2], 2, 1e-9);
    QZ_INTERVAL_t interval{};
    ASSERT_EQ(QZ_EDGE_find_interval(arc, &interval), 0);
    EXPECT_NEAR(interval.value[1] - interval.value[0], M_PI / 2, 1e-9);
    EXPECT_GE(interval.value[0], 0);
    EXPECT_LT(interval.value[0], 2 * M_PI);
    // The arc shares a vertex with each leg: the wire runs on unbroken.
    QZ_tag_t ends[2] = {0, 0};
    ASSERT_EQ(QZ_EDGE_ask_vertices(arc, ends), 0);
    EXPECT_EQ(ends[1], w.corner);
    EXPECT_NEAR(Box(ends[0]).coord[0], 48, 1e-9);
    EXPECT_NEAR(Box(ends[0]).coord[1], dy, 1e-9);
    for (QZ_tag_t leg : {w.first, w.second}) {
      QZ_tag_t leg_ends[2] = {0, 0};
      ASSERT_EQ(QZ_EDGE_ask_vertices(leg, leg_ends), 0);
      int shared = 0;
      for (QZ_tag_t a : ends)
        for (QZ_tag_t c : leg_ends) shared += a == c;
      EXPECT_EQ(shared, 1);
    }
    ExpectValid(w.body);
  }
}

// A sharp bend's radius of 2e-6: the arc is a true quarter turn, the first leg ends at 49.999998,
// and the wire sweeps into a sheet of the wire's length times the sweep.
TEST(VertexBlendTest, TinyRadiusStillAQuarterTurn) {
  const LWire w = MakeLWire();
  QZ_tag_t arc = 0;
  ASSERT_EQ(QZ_VERTEX_make_blend(w.corner, 2e-6, 1, &arc), 0);
  QZ_INTERVAL_t interval{};
  ASSERT_EQ(QZ_EDGE_find_interval(arc, &interval), 0);
  EXPECT_NEAR(interval.value[1] - interval.value[0], M_PI / 2, 1e-9);
  EXPECT_NEAR(Box(w.first).coord[3], 50 - 2e-6, 1e-12);
  EXPECT_NEAR(Box(w.second).coord[2], 2e-6, 1e-12);
  const QZ_VECTOR_t path{{0, 100, 0}};
  int n = 0;
  ASSERT_EQ(QZ_BODY_sweep(w.body, &path, QZ_LOGICAL_false, &n, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(n, 3);
  double area = 0;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, w.body)) area += kbt::Area(f);
  EXPECT_NEAR(area, 100 * (80 - 4e-6 + M_PI * 1e-6), 1e-6);
  ExpectValid(w.body);
}

// A radius the legs cannot hold, a collinear joint, a wire's free end and bad numbers change
// nothing.
TEST(VertexBlendTest, RefusalsLeaveTheWireAsItWas) {
  const LWire w = MakeLWire();
  const QZ_tag_t straight = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
  QZ_tag_t joint = 0;
  for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, straight))
    if (std::fabs(Box(v).coord[0] - 10) < 1e-9) joint = v;
  ASSERT_NE(joint, 0);
  const Census before(w.body);
  struct Case {
    const char *name;
    QZ_tag_t vertex;
    double radius;
    int arc_count;
  };
  const Case cases[] = {
      {"radius beyond the short leg", w.corner, 40, 1},
      {"collinear joint", joint, 1, 1},
      {"free end", w.start, 1, 1},
      {"NaN radius", w.corner, std::nan(""), 1},
      {"zero radius", w.corner, 0, 1},
      {"two arcs asked", w.corner, 2, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_tag_t arc = 99;
    EXPECT_NE(QZ_VERTEX_make_blend(c.vertex, c.radius, c.arc_count, &arc), 0);
    EXPECT_EQ(arc, 0);
    EXPECT_TRUE(Census(w.body) == before);
    EXPECT_NEAR(Box(w.first).coord[3], 50, 1e-9);
    EXPECT_NEAR(Box(w.second).coord[2], 0, 1e-9);
  }
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, straight).size(), 2u);
}

// A bend's faces on the cylinders R 2 and R 4 (axis along y through x = 100, z = -2, y 0..60) and a
// corner patch's on the same cylinders (y 60..65.99998), left apart by the union that added the
// patch; the patch carries the arcs at y = 60 5e-6 off the bend's curves of them, within the edges'
// tolerance. Each arc goes with the patch's face, the bend's face keeps its tag and spans both. The
// old body counts the 5e-6 band both faces cover twice: 1.6e-5 of volume at R 2, 5.3e-5 at R 4.
TEST(EulerTest, DeleteEdgeJoinsAPatchOntoItsBendCylinder) {
  const QZ_tag_t body = kfix::ReceiveBody(KERNEL_TEST_DATA "/patched_channel.brep");
  ASSERT_NE(body, 0);
  ASSERT_NEAR(kfix::Volume(body), 24559.799105251, 1e-6);
  for (const double r : {2.0, 4.0}) {
    SCOPED_TRACE(r);
    QZ_tag_t bend = 0, patch = 0;
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
      const QZ_BOX_t b = Box(f);
      QZ_tag_t surf = 0;
      QZ_class_t cls = 0;
      if (QZ_FACE_ask_surf(f, &surf) || QZ_ENTITY_ask_class(surf, &cls) || cls != QZ_CLASS_cyl) continue;
      if (std::fabs(b.coord[0] - 100) > 1e-6 || std::fabs(b.coord[3] - (100 + r)) > 1e-6) continue;
      if (std::fabs(b.coord[1]) < 1e-6 && std::fabs(b.coord[4] - 60) < 1e-6) bend = f;
      if (std::fabs(b.coord[1] - 60) < 1e-6 && std::fabs(b.coord[4] - 65.99998) < 1e-6) patch = f;
    }
    ASSERT_NE(bend, 0);
    ASSERT_NE(patch, 0);
    int n = 0;
    QZ_tag_t *common = nullptr;
    ASSERT_EQ(QZ_FACE_find_edges_common(bend, patch, &n, &common), 0);
    const QZ_tag_t arc = n == 1 ? common[0] : 0;
    QZ_MEMORY_free(common);
    ASSERT_NE(arc, 0);
    const size_t faces = Ask(QZ_BODY_ask_faces, body).size();
    const double volume = kfix::Volume(body);
    ASSERT_EQ(QZ_EDGE_euler_delete_with_face(arc, DeletesFace(arc, patch)), 0);
    EXPECT_TRUE(Alive(bend));
    EXPECT_FALSE(Alive(patch));
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, body).size(), faces - 1);
    const QZ_BOX_t b = Box(bend);
    EXPECT_NEAR(b.coord[1], 0, 1e-6);
    EXPECT_NEAR(b.coord[4], 65.99998, 1e-6);
    EXPECT_NEAR(kfix::Volume(body), volume, 1e-4);
    ExpectValid(body);
  }
  QZ_tag_t gone = body;
  QZ_ENTITY_delete(1, &gone);
}

}  // namespace

// A face whose geometry was let go takes in its neighbour topologically, whatever its old surface:
// the plate's end half on a B-surface, detached, absorbs the planar half across their B-curve edge,
// and the plane y = 0 attached to it then gives the plate 10 x 20 x 2 back. Not detached, the
// B-surface cannot take the planar half's edges: refused, the body as it was.
TEST(EulerTest, ADetachedFaceAbsorbsItsNeighbourUntilASurfaceIsAttached) {
  QZ_tag_t bulged = 0, flat = 0;
  const QZ_tag_t plate = kbt::BSurfaceEndPlate(&bulged, &flat);
  ASSERT_NE(plate, 0);
  const size_t faces = Ask(QZ_BODY_ask_faces, plate).size();
  int n = 0;
  QZ_tag_t *common = nullptr;
  ASSERT_EQ(QZ_FACE_find_edges_common(bulged, flat, &n, &common), 0);
  ASSERT_EQ(n, 1);
  const QZ_tag_t edge = common[0];
  QZ_MEMORY_free(common);
  // The fin of the bulged face decides which side goes.
  QZ_logical_t positive_on_flat = QZ_LOGICAL_false;
  for (QZ_tag_t fin : Ask(QZ_EDGE_ask_fins, edge)) {
    QZ_tag_t loop = 0, face = 0;
    ASSERT_EQ(QZ_FIN_ask_loop(fin, &loop), 0);
    ASSERT_EQ(QZ_LOOP_ask_face(loop, &face), 0);
    if (face == flat) {
      ASSERT_EQ(QZ_FIN_is_positive(fin, &positive_on_flat), 0);
    }
  }
  const double before = kfix::Volume(plate);
  EXPECT_NE(QZ_EDGE_euler_delete_with_face(edge, positive_on_flat), 0);
  EXPECT_NEAR(kfix::Volume(plate), before, 1e-12);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, plate).size(), faces);

  ASSERT_EQ(QZ_TOPOL_detach_geom(1, &bulged), 0);
  ASSERT_EQ(QZ_EDGE_euler_delete_with_face(edge, positive_on_flat), 0);
  EXPECT_FALSE(kfix::Alive(flat));
  ASSERT_TRUE(kfix::Alive(bulged));
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, plate).size(), faces - 1);
  const QZ_PLANE_sf_t sf{{{{0, 0, 0}}, {{0, -1, 0}}, {{1, 0, 0}}}};
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  const QZ_logical_t sense = QZ_LOGICAL_true;
  ASSERT_EQ(QZ_FACE_attach_surfs(1, &bulged, &plane, &sense), 0);
  ExpectValid(plate);
  EXPECT_NEAR(kfix::Volume(plate), 400, 1e-9);
  QZ_tag_t gone = plate;
  QZ_ENTITY_delete(1, &gone);
}

}  // namespace euler_test
