// A body's stamp stands for its shape: a caller keeps what it read of a body (its box, say) with
// the stamp and reuses it while the stamp holds, so every change of the shape must renew it, those
// that keep every face's and surface's tag included (a scale), and nothing else may: a stamp
// renewed needlessly only costs a reading, a stamp kept through a change hands out a stale one.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "kernel_fixtures.h"

namespace body_stamp_test {

namespace {

using kfix::Ask;

unsigned long long StampOf(QZ_tag_t body) {
  unsigned long long stamp = 0;
  EXPECT_EQ(QZ_BODY_ask_stamp(body, &stamp), 0);
  return stamp;
}

// The surfaces of the body's faces, face by face.
std::vector<QZ_tag_t> SurfacesOf(QZ_tag_t body) {
  const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, body);
  std::vector<QZ_tag_t> surfs(faces.size(), 0);
  for (size_t i = 0; i < faces.size(); ++i) EXPECT_EQ(QZ_FACE_ask_surf(faces[i], &surfs[i]), 0);
  return surfs;
}

void Transform(QZ_tag_t body, const QZ_TRANSF_sf_t &matrix) {
  QZ_tag_t t = 0;
  ASSERT_EQ(QZ_TRANSF_create(&matrix, &t), 0);
  ASSERT_EQ(QZ_BODY_transform(body, t, 1e-5), 0);
}

// The rod taken from the plate by the older boolean, refused with nothing changed; the rod deleted.
void RefusedCut(QZ_tag_t plate, QZ_tag_t rod, int function) {
  QZ_BODY_boolean_o_t o;
  EXPECT_EQ(QZ_BODY_boolean_o_m(&o), 0);
  o.function = function;
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  EXPECT_EQ(QZ_BODY_boolean(plate, 1, &rod, &o, &n, &bodies), QZ_ERROR_modelling_failure);
  QZ_ENTITY_delete(1, &rod);
}

// The plate 60 x 40 x 4 on z = 0 with a round hole of radius 3 at its middle.
QZ_tag_t Plate() { return kbt::Combine(kbt::Block(60, 40, 4, 0, 0, 0), kbt::Rod(3, 10, 0, 0, -3), QZ_boolean_subtract_c); }

TEST(BodyStamp, EveryChangeOfTheShapeRenewsItAndNothingElseDoes) {
  const QZ_tag_t def = kbt::Def("test/stamp_mark");
  const struct {
    const char *what;
    std::function<void(QZ_tag_t)> change;
    bool renews;
    bool tags_kept = false;  // every face and surface keeps its tag
  } rows[] = {
      // Faces, edges and surfaces all keep their tags: only the stamp tells the part grew.
      {"scaled by 3 about the origin", [](QZ_tag_t b) { Transform(b, {{{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 1}}}); },
       true, true},
      {"moved", [](QZ_tag_t b) { Transform(b, {{{1, 0, 0, 5}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}); }, true,
       true},
      {"cut by a rod through it",
       [](QZ_tag_t b) { kbt::Combine(b, kbt::Rod(2, 10, -10, 0, -3), QZ_boolean_subtract_c); }, true},
      {"cut directly by a rod through it",
       [](QZ_tag_t b) { kbt::Combine(b, kbt::Rod(2, 10, -10, 0, -3), QZ_boolean_subtract_direct_c); }, true},
      {"united with a block on its top", [](QZ_tag_t b) { kbt::Combine(b, kbt::Block(4, 4, 4, -20, 0, 4), QZ_boolean_unite_c); },
       true},
      {"a line imprinted on its top", [](QZ_tag_t b) { kbt::Imprint(kbt::FaceAt(b, 2, 4), kbt::Line(-25, 0, 4, 0, 1, 0), -10, 10); },
       true},
      {"an attribute on a face and on the body, then deleted",
       [def](QZ_tag_t b) {
         kbt::Put(kbt::FaceAt(b, 2, 4), def, 1);
         kbt::Put(b, def, 2);
         int n = 0;
         EXPECT_EQ(QZ_ENTITY_delete_attribs(b, def, &n), 0);
         EXPECT_EQ(n, 1);
       },
       false},
      {"measured and boxed",
       [](QZ_tag_t b) {
         QZ_BOX_t box{};
         EXPECT_EQ(QZ_TOPOL_find_box(b, &box), 0);
         EXPECT_GT(kfix::Volume(b), 0);
       },
       false},
      // The rod runs into the hole: the direct cut refuses, and nothing changes.
      {"a direct cut refused",
       [](QZ_tag_t b) { RefusedCut(b, kbt::Rod(3, 10, 4, 0, -3), QZ_boolean_subtract_direct_c); }, false},
      {"a boolean failed",
       [](QZ_tag_t b) {
         EXPECT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:status", QZ_boolean_result_failed_c), 0);
         RefusedCut(b, kbt::Rod(2, 10, -10, 0, -3), QZ_boolean_subtract_c);
         QZ_TEST_clear_failures();
       },
       false},
  };
  std::set<unsigned long long> seen;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    const QZ_tag_t body = Plate();
    const unsigned long long before = StampOf(body);
    EXPECT_TRUE(seen.insert(before).second);  // no two bodies share one
    const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, body), surfs = SurfacesOf(body);
    row.change(body);
    const unsigned long long after = StampOf(body);
    EXPECT_EQ(after != before, row.renews);
    if (row.renews) {
      EXPECT_TRUE(seen.insert(after).second);  // never one another state had
    }
    if (row.tags_kept) {
      EXPECT_EQ(Ask(QZ_BODY_ask_faces, body), faces);
      EXPECT_EQ(SurfacesOf(body), surfs);
    }
    QZ_ENTITY_delete(1, &body);
  }
}

// A copy is another body; a roll-back brings the state back with its stamp, and the next change
// still gives one no state had.
TEST(BodyStamp, ACopyIsAnotherBodyAndARollBackBringsTheStateBack) {
  const QZ_tag_t body = Plate();
  const unsigned long long first = StampOf(body);
  QZ_tag_t copy = 0;
  ASSERT_EQ(QZ_ENTITY_copy(body, &copy), 0);
  EXPECT_NE(StampOf(copy), first);
  EXPECT_EQ(StampOf(body), first);

  QZ_tag_t partition = 0, mark = 0;
  ASSERT_EQ(QZ_ENTITY_ask_partition(body, &partition), 0);
  ASSERT_EQ(QZ_PARTITION_make_pmark(partition, &mark), 0);
  Transform(body, {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}}});
  const unsigned long long scaled = StampOf(body);
  EXPECT_NE(scaled, first);
  ASSERT_EQ(QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(StampOf(body), first);
  Transform(body, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 1}}});
  const unsigned long long moved = StampOf(body);
  EXPECT_NE(moved, first);
  EXPECT_NE(moved, scaled);

  unsigned long long stamp = 0;
  EXPECT_EQ(QZ_BODY_ask_stamp(body, nullptr), QZ_ERROR_bad_argument);
  EXPECT_NE(QZ_BODY_ask_stamp(Ask(QZ_BODY_ask_faces, body)[0], &stamp), 0);
  EXPECT_NE(QZ_BODY_ask_stamp(0, &stamp), 0);
  QZ_ENTITY_delete(1, &copy);
  QZ_ENTITY_delete(1, &body);
}

}  // namespace

}  // namespace body_stamp_test
