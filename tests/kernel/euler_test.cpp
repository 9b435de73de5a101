// Euler operations: an edge deleted with one of its faces, the other face surviving by tag.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace ktest { void ExpectSound(QZ_tag_t body); QZ_BOX_t Box(QZ_tag_t topol); QZ_tag_t FaceOfClass(QZ_tag_t body, int cls); }
using namespace ktest;

namespace {

using kfix::Ask;

bool Alive(QZ_tag_t t) {
  QZ_logical_t is = 0;
  QZ_ENTITY_is(t, &is);
  return is != 0;
}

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
  ExpectSound(box);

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
  ExpectSound(box);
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
  ExpectSound(box);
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
  ExpectSound(box);
}

}  // namespace
