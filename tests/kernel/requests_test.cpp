// What the features asked of the kernel: sheets of copied faces keep the copyable attributes, the
// redundant-topology merge stays local to the entity given, and a variable blend's radius runs
// linearly along its edge.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <cmath>

#include "kernel_fixtures.h"

namespace {

const double kPi = 3.14159265358979323846;

TEST(KernelSheetCopies, FacesEdgesAndVerticesCarryTheirCopyableAttributes) {
  const QZ_tag_t box = kfix::MakeBox(10, 10, 10);
  const QZ_tag_t keep = kbt::Def("sheet_copy_keep", QZ_ATTDEF_class_01_c);
  const QZ_tag_t drop = kbt::Def("sheet_copy_drop", QZ_ATTDEF_class_06_c);
  const QZ_tag_t side = kbt::FaceAt(box, 0, 5);
  kbt::Put(side, keep, 41);
  kbt::Put(side, drop, 42);
  const QZ_tag_t side_edge = kfix::Ask(QZ_FACE_ask_edges, side)[0];
  kbt::Put(side_edge, keep, 43);
  std::vector<QZ_tag_t> sides;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, box)) {
    QZ_BOX_t b;
    ASSERT_EQ(QZ_TOPOL_find_box(f, &b), 0);
    if (b.coord[5] - b.coord[2] > 1) sides.push_back(f);
  }
  ASSERT_EQ(sides.size(), 4u);
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_FACE_make_sheet_body(4, sides.data(), &sheet), 0);
  const QZ_tag_t copy = kbt::FaceAt(sheet, 0, 5);
  ASSERT_NE(copy, 0);
  EXPECT_NE(copy, side);
  EXPECT_EQ(kbt::Values(copy, keep), std::vector<int>{41});
  EXPECT_EQ(kbt::AttribCount(copy, drop), 0);
  int edge_values = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, sheet))
    for (int v : kbt::Values(e, keep)) edge_values += v == 43;
  EXPECT_EQ(edge_values, 1);
  // The source keeps its own.
  EXPECT_EQ(kbt::Values(side, keep), std::vector<int>{41});
  EXPECT_EQ(kbt::AttribCount(side, drop), 1);
  EXPECT_NEAR(kbt::Area(sheet), 400, 1e-6);
  // The sheets of several sets, too.
  const QZ_tag_t two[2] = {side, kbt::FaceAt(box, 0, -5)};
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  ASSERT_EQ(QZ_FACE_make_sheet_bodies(2, two, nullptr, &n, &bodies), 0);
  const std::vector<QZ_tag_t> sheets = kfix::Take(n, bodies);
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(kbt::Values(kfix::Ask(QZ_BODY_ask_faces, sheets[0])[0], keep), std::vector<int>{41});
  EXPECT_TRUE(kbt::Values(kfix::Ask(QZ_BODY_ask_faces, sheets[1])[0], keep).empty());
}

TEST(KernelRedundantLocal, AnEdgeMergesAcrossItselfOnly) {
  // A 20 x 20 x 2 plate whose top is split into three by two imprinted lines (x = -5 and x = 5).
  const QZ_tag_t plate = kbt::Block(20, 20, 2, 0, 0, 0);
  kbt::Imprint(kbt::FaceAt(plate, 2, 2), kbt::Line(-5, 0, 2, 0, 1, 0), -50, 50);
  for (QZ_tag_t f : kbt::FacesAt(plate, 2, 2)) {
    QZ_BOX_t b;
    ASSERT_EQ(QZ_TOPOL_find_box(f, &b), 0);
    if (b.coord[3] > 6) kbt::Imprint(f, kbt::Line(5, 0, 2, 0, 1, 0), -50, 50);
  }
  ASSERT_EQ(kbt::FacesAt(plate, 2, 2).size(), 3u);
  // The split edge at x = -5.
  QZ_tag_t split = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, plate)) {
    QZ_BOX_t b;
    ASSERT_EQ(QZ_TOPOL_find_box(e, &b), 0);
    if (std::fabs(b.coord[0] + 5) < 1e-9 && std::fabs(b.coord[3] + 5) < 1e-9 && std::fabs(b.coord[2] - 2) < 1e-9) split = e;
  }
  ASSERT_NE(split, 0);
  ASSERT_EQ(QZ_TOPOL_delete_redundant(split), 0);
  EXPECT_FALSE(kfix::Alive(split));
  EXPECT_EQ(kbt::FacesAt(plate, 2, 2).size(), 2u);  // the line at x = 5 stays
  ASSERT_EQ(QZ_TOPOL_delete_redundant(plate), 0);
  EXPECT_EQ(kbt::FacesAt(plate, 2, 2).size(), 1u);
  EXPECT_NEAR(kfix::Volume(plate), 800, 1e-6);
  kfix::ExpectValid(plate);
}

TEST(KernelVariableBlend, TheRadiusRunsLinearlyAlongTheEdge) {
  // Block 100 x 50 x 20, its top edge on y = -25: radius 2 at x = -50 rising to 6 at x = 50.
  const QZ_tag_t block = kbt::Block(100, 50, 20, 0, 0, 0);
  QZ_tag_t edge = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, block)) {
    QZ_BOX_t b;
    ASSERT_EQ(QZ_TOPOL_find_box(e, &b), 0);
    if (std::fabs(b.coord[1] + 25) < 1e-9 && std::fabs(b.coord[4] + 25) < 1e-9 && std::fabs(b.coord[2] - 20) < 1e-9 &&
        b.coord[3] - b.coord[0] > 99)
      edge = e;
  }
  ASSERT_NE(edge, 0);
  const double radii[2] = {2, 6};
  const QZ_VECTOR_t at[2] = {{{-50, -25, 20}}, {{50, -25, 20}}};
  int n = 0;
  QZ_tag_t *done = nullptr;
  ASSERT_EQ(QZ_EDGE_set_blend_variable(edge, 2, radii, radii, nullptr, at, nullptr, &n, &done), 0);
  QZ_MEMORY_free(done);
  int n_blends = 0, fault = 0;
  ASSERT_EQ(QZ_BODY_fix_blends(block, nullptr, &n_blends, nullptr, nullptr, nullptr, &fault, nullptr, nullptr), 0);
  ASSERT_EQ(fault, QZ_blend_fault_no_fault_c);
  // (1 - pi/4) times the integral of r^2 along the edge: 100 (4 + 12 + 36) / 3.
  const double removed = (1 - kPi / 4) * 100 * (4 + 12 + 36) / 3;
  EXPECT_NEAR(100000 - kfix::Volume(block), removed, 1e-3 * removed);
  kfix::ExpectValid(block);
}

}  // namespace

namespace {

TEST(KernelFixBlends, EdgesTheBlendDoesNotTouchKeepTheirTagsAndAttributes) {
  // A 30 x 30 x 2 plate with nine 4 x 4 x 3 bosses united one by one.
  QZ_tag_t plate = kbt::Block(30, 30, 2, 0, 0, 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      plate = kbt::Combine(plate, kbt::Block(4, 4, 3, 10 * (i + 0.5 - 1.5), 10 * (j + 0.5 - 1.5), 2),
                           QZ_boolean_unite_c);
  const QZ_tag_t def = kbt::Def("boss_top_edge");
  std::vector<QZ_tag_t> tops;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, plate)) {
    QZ_BOX_t b;
    ASSERT_EQ(QZ_TOPOL_find_box(e, &b), 0);
    if (std::fabs(b.coord[2] - 5) < 1e-9 && std::fabs(b.coord[5] - 5) < 1e-9) {
      tops.push_back(e);
      kbt::Put(e, def, static_cast<int>(tops.size()));
    }
  }
  ASSERT_EQ(tops.size(), 36u);
  int n = 0;
  QZ_tag_t *done = nullptr;
  ASSERT_EQ(QZ_EDGE_set_blend_constant(1, &tops[0], 1, nullptr, &n, &done), 0);
  QZ_MEMORY_free(done);
  const double before = kfix::Volume(plate);
  int n_blends = 0, fault = 0;
  ASSERT_EQ(QZ_BODY_fix_blends(plate, nullptr, &n_blends, nullptr, nullptr, nullptr, &fault, nullptr, nullptr), 0);
  ASSERT_EQ(fault, QZ_blend_fault_no_fault_c);
  EXPECT_NEAR(before - kfix::Volume(plate), (1 - kPi / 4) * 4, 1e-6);
  for (size_t k = 1; k < tops.size(); ++k) {
    EXPECT_TRUE(kfix::Alive(tops[k])) << k;
    if (kfix::Alive(tops[k])) {
      EXPECT_EQ(kbt::Values(tops[k], def), std::vector<int>{static_cast<int>(k + 1)});
    }
  }
  kfix::ExpectValid(plate);
}

}  // namespace
