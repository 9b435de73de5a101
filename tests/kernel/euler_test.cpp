// Euler operations: an edge deleted with one of its faces, the other face surviving by tag.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>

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

}  // namespace
