// Face deletion by heal level: groups of faces healed one by one, gaps that cannot be closed left
// as faces without surface for a later attempt, and the local check's answer.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>

#include "kernel_fixtures.h"

namespace face_delete_levels_test {

namespace {

// A block 100 x 50 x 20 (x -50..50, y -25..25, z 0..20) with a pocket 20 x 10 x 5 in its top.
QZ_tag_t PocketedBlock(std::vector<QZ_tag_t> *pocket_faces) {
  const QZ_tag_t block = kbt::Combine(kbt::Block(100, 50, 20, 0, 0, 0), kbt::Block(20, 10, 5, 0, 0, 15),
                                      QZ_boolean_subtract_c);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, block)) {
    QZ_BOX_t b;
    EXPECT_EQ(QZ_TOPOL_find_box(f, &b), 0);
    if (b.coord[0] > -10 - 1e-9 && b.coord[3] < 10 + 1e-9 && b.coord[1] > -5 - 1e-9 && b.coord[4] < 5 + 1e-9)
      pocket_faces->push_back(f);
  }
  return block;
}

int Surfaceless(QZ_tag_t body) {
  int n = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 1;
    EXPECT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
    n += surf == 0;
  }
  return n;
}

TEST(KernelFaceDeleteLevels, PocketHealsAtEveryLevel) {
  for (int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    std::vector<QZ_tag_t> pocket;
    const QZ_tag_t block = PocketedBlock(&pocket);
    ASSERT_EQ(pocket.size(), 5u);
    EXPECT_NEAR(kfix::Volume(block), 100000 - 1000, 1e-6);
    int n = 0, status = 0;
    QZ_tag_t *bodies = nullptr;
    ASSERT_EQ(QZ_FACE_delete_2(5, pocket.data(), QZ_FACE_heal_yes_c, level, QZ_LOGICAL_true, QZ_LOGICAL_true, &n,
                             &bodies, &status),
              0);
    EXPECT_EQ(kfix::Take(n, bodies), std::vector<QZ_tag_t>{block});
    EXPECT_EQ(status, QZ_local_check_ok_c);
    EXPECT_NEAR(kfix::Volume(block), 100000, 1e-6);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, block).size(), 6u);
    EXPECT_EQ(Surfaceless(block), 0);
    kfix::ExpectValid(block);
  }
}

TEST(KernelFaceDeleteLevels, AGapNoNeighbourCanCloseStaysAHole) {
  // The pocket (one group) heals; the bottom (a group of its own, its walls run on downwards side by
  // side) cannot: it stays, without surface, and the call succeeds.
  std::vector<QZ_tag_t> gone;
  const QZ_tag_t block = PocketedBlock(&gone);
  const QZ_tag_t bottom = kbt::FaceAt(block, 2, 0);
  gone.push_back(bottom);
  int n = 0, status = 0;
  QZ_tag_t *bodies = nullptr;
  // Whole or nothing: refused, nothing changed.
  EXPECT_EQ(QZ_FACE_delete_2(6, gone.data(), QZ_FACE_heal_yes_c, QZ_FACE_heal_level_whole_c, QZ_LOGICAL_true,
                           QZ_LOGICAL_true, &n, &bodies, &status),
            QZ_ERROR_modelling_failure);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, block).size(), 11u);
  EXPECT_NEAR(kfix::Volume(block), 99000, 1e-6);
  ASSERT_EQ(QZ_FACE_delete_2(6, gone.data(), QZ_FACE_heal_yes_c, 0, QZ_LOGICAL_true, QZ_LOGICAL_true, &n, &bodies,
                           &status),
            0);
  EXPECT_EQ(kfix::Take(n, bodies), std::vector<QZ_tag_t>{block});
  EXPECT_EQ(status, QZ_local_check_ok_c);
  EXPECT_NEAR(kfix::Volume(block), 100000, 1e-6);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, block).size(), 6u);
  EXPECT_TRUE(kfix::Alive(bottom));
  QZ_tag_t surf = 1;
  ASSERT_EQ(QZ_FACE_ask_surf(bottom, &surf), 0);
  EXPECT_EQ(surf, 0);
  EXPECT_EQ(Surfaceless(block), 1);
  // The next attempt takes the hole out without healing: the block opens into a sheet.
  ASSERT_EQ(QZ_FACE_delete_2(1, &bottom, QZ_FACE_heal_no_c, 0, QZ_LOGICAL_true, QZ_LOGICAL_false, &n, &bodies, &status),
            0);
  QZ_MEMORY_free(bodies);
  EXPECT_EQ(status, QZ_local_check_no_c);
  EXPECT_EQ(kfix::TypeOf(block), QZ_BODY_type_sheet_c);
  EXPECT_FALSE(kfix::Alive(bottom));
}

TEST(KernelFaceDeleteLevels, Refusals) {
  std::vector<QZ_tag_t> pocket;
  const QZ_tag_t block = PocketedBlock(&pocket);
  int n = 0, status = 0;
  for (int level : {-2, 3}) {
    EXPECT_EQ(QZ_FACE_delete_2(5, pocket.data(), QZ_FACE_heal_yes_c, level, QZ_LOGICAL_true, QZ_LOGICAL_true, &n,
                             nullptr, &status),
              QZ_ERROR_bad_argument);
  }
  const QZ_tag_t dead[] = {pocket[0], 0};
  EXPECT_EQ(QZ_FACE_delete_2(2, dead, QZ_FACE_heal_yes_c, 0, QZ_LOGICAL_true, QZ_LOGICAL_true, &n, nullptr, &status),
            QZ_ERROR_not_an_entity);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, block).size(), 11u);
  EXPECT_EQ(Surfaceless(block), 0);
}

}  // namespace

}  // namespace face_delete_levels_test
