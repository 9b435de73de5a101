// What the features asked of the kernel: a variable blend's radius runs linearly along its edge,
// and the blends leave the edges they do not touch alone.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <cmath>

#include "kernel_fixtures.h"

namespace requests_test {

namespace {

const double kPi = 3.14159265358979323846;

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

}  // namespace requests_test
