// Face deletion with healing on a block 100 x 50 x 20 with a pocket, on a sheet, and the
// thorough deletion's fall-back to the plain one.
#include <gtest/gtest.h>

#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include <vector>

#include "kernel_fixtures.h"
#include "sheetmetal/face_delete_heal.h"
#include "surfacing/face_deletion.h"

namespace face_deletion_test {

namespace {

// The block with a pocket 20 x 10 x 5 cut into its top at its centre; *pocket its five faces.
QZ_tag_t PocketBlock(std::vector<QZ_tag_t> *pocket) {
  QZ_tag_t body = kfix::MakeBox(100, 50, 20);
  body = kbt::Combine(body, kbt::Block(20, 10, 5, 0, 0, 15), QZ_boolean_subtract_c);
  pocket->clear();
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    const QZ_BOX_t b = ktest::Box(f);
    if (b.coord[0] >= -10 - 1e-9 && b.coord[3] <= 10 + 1e-9 && b.coord[1] >= -5 - 1e-9 && b.coord[4] <= 5 + 1e-9 &&
        b.coord[2] >= 15 - 1e-9)
      pocket->push_back(f);
  }
  return body;
}

bool AnyHole(QZ_tag_t body) {
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    if (QZ_FACE_ask_surf(f, &surf) == 0 && !surf) return true;
  }
  return false;
}

TEST(FaceDeletion, APocketIsFilledBackInEitherMode) {
  for (bool thorough : {false, true}) {
    SCOPED_TRACE(thorough ? "thorough" : "plain");
    std::vector<QZ_tag_t> pocket;
    const QZ_tag_t body = PocketBlock(&pocket);
    ASSERT_EQ(pocket.size(), 5u);
    ASSERT_NEAR(kfix::Volume(body), 100000 - 1000, 1e-6);
    TAG_LIST faces;
    for (QZ_tag_t f : pocket) faces.add(f);
    int mark = 0, detail = -1;
    const unsigned level = 2;
    EXPECT_EQ(TWDeleteFacesWithRollback(body, &faces, &mark, &detail, thorough, &level), 0);
    EXPECT_NEAR(kfix::Volume(body), 100000, 1e-6);
    EXPECT_FALSE(AnyHole(body));
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body).size(), 6u);
    kfix::ExpectValid(body);
    if (mark) QZ_PMARK_delete(mark);
    QZ_ENTITY_delete(1, &body);
  }
}

TEST(FaceDeletion, ASheetFaceOnAFreeEdgeIsRefusedBeforeAnythingChanges) {
  const QZ_tag_t sheet = kbt::SheetZ(10, 4, 0, 0, 0);
  TAG_LIST faces;
  faces.add(kfix::Ask(QZ_BODY_ask_faces, sheet)[0]);
  int mark = 0, detail = 0;
  EXPECT_EQ(TWDeleteFacesWithRollback(sheet, &faces, &mark, &detail, false, nullptr), kTWSMHealSheetBoundary);
  EXPECT_EQ(detail, kTWHealDetailSheetBoundary);
  EXPECT_EQ(mark, 0);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, sheet).size(), 1u);
  EXPECT_EQ(TWSMDeleteFacesAndHeal(sheet, faces), kTWSMHealSheetBoundary);
  QZ_ENTITY_delete(1, &sheet);
}

TEST(FaceDeletion, AThoroughRunWhoseChecksFailIsRepeatedPlain) {
  std::vector<QZ_tag_t> pocket;
  const QZ_tag_t body = PocketBlock(&pocket);
  TAG_LIST faces;
  for (QZ_tag_t f : pocket) faces.add(f);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_check", QZ_ERROR_bad_argument), 0);
  int mark = 0, detail = -1;
  EXPECT_EQ(TWDeleteFacesWithRollback(body, &faces, &mark, &detail, true, nullptr), 0);
  EXPECT_EQ(detail, -1);  // the plain run succeeded and wrote no detail of its own
  EXPECT_NEAR(kfix::Volume(body), 100000, 1e-6);
  EXPECT_FALSE(AnyHole(body));
  // The thorough run did reach its checks: the armed failure is spent.
  const QZ_FACE_check_o_t options{.o_t_version = 2, .max_faults = 1, .tokens = {}};
  int n = 0;
  QZ_check_fault_t *faults = nullptr;
  EXPECT_EQ(QZ_FACE_check(kfix::Ask(QZ_BODY_ask_faces, body)[0], &options, &n, &faults), 0);
  QZ_MEMORY_free(faults);
  QZ_TEST_clear_failures();
  if (mark) QZ_PMARK_delete(mark);
  QZ_ENTITY_delete(1, &body);
}

}  // namespace

}  // namespace face_deletion_test
