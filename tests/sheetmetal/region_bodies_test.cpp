/*
 * Checks the joining of bodies by sewing and by union, the replacement of faces that carry the
 * same ids as a new piece, and the deletion of faces with the gap healed. Results are judged by
 * area, volume, face count and which body tags are still alive, since a join keeps one body and
 * consumes the others. Several tests make a chosen kernel call fail, to reach the fallback from
 * sewing to union or to see that a failure leaves the bodies as they were.
 */
#include "sheetmetal/region_bodies.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include <cmath>
#include <vector>

#include "moniker/fab_accessors.h"
#include "sheetmetal/face_delete_heal.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/sm_id_array.h"
#include "kernel_fixtures.h"

namespace region_bodies_test {

namespace {

constexpr double kPi = 3.141592653589793;

double SheetArea(QZ_tag_t body) {
  double area = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) area += kbt::Area(f);
  return area;
}

TEST(UniteAndSew, EmptyListsAndSingleBodies) {
  TAG_LIST none, sheets;
  // The odd start value shows that nothing is written when both lists are empty; the status is
  // then 1.
  int out = 42;
  EXPECT_EQ(TWSMUniteAndSewBodies(none, none, &out), 1);
  EXPECT_EQ(out, 42);
  const QZ_tag_t sheet = kbt::SheetZ(10, 10, 0, 0, 0);
  sheets.add(sheet);
  EXPECT_EQ(TWSMUniteAndSewBodies(none, sheets, &out), 0);
  // A single body has nothing to be joined to and comes back under its own tag.
  EXPECT_EQ(out, sheet);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, sheet).size(), 1u);
}

TEST(UniteAndSew, SheetsSharingAnEdgeBecomeOneSheet) {
  // The sheets are 10 wide and centred at x = -5 and 5, so they share the edge at x = 0.
  const QZ_tag_t left = kbt::SheetZ(10, 10, -5, 0, 0), right = kbt::SheetZ(10, 10, 5, 0, 0);
  TAG_LIST solids, sheets;
  sheets.add(left);
  sheets.add(right);
  int out = 0;
  ASSERT_EQ(TWSMUniteAndSewBodies(solids, sheets, &out), 0);
  EXPECT_EQ(out, left);
  EXPECT_EQ(kfix::TypeOf(out), QZ_BODY_type_sheet_c);
  EXPECT_NEAR(SheetArea(out), 200.0, 1e-6);
  // The first sheet's tag lives on as the result and the second is consumed, so its tag must not
  // be used after the call.
  EXPECT_FALSE(kfix::Alive(right));
}

TEST(UniteAndSew, BodiesTheKernelCannotSewAreUnited) {
  const QZ_tag_t a = kbt::Block(10, 10, 1, 0, 0, 0), b = kbt::Block(10, 10, 1, 5, 0, 0);  // overlapping
  TAG_LIST solids, sheets;
  solids.add(a);
  solids.add(b);
  // The forced sewing error drives the call into its union path. The blocks cover x -5..5 and
  // 0..10, so the union is 15 * 10 * 1 = 150, where adding the volumes would give 200.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_sew_bodies", QZ_ERROR_cant_sew), 0);
  int out = 0;
  ASSERT_EQ(TWSMUniteAndSewBodies(solids, sheets, &out), 0);
  EXPECT_EQ(out, a);
  EXPECT_NEAR(kfix::Volume(out), 150.0, 1e-6);
  EXPECT_FALSE(kfix::Alive(b));
}

TEST(UniteAndSew, FailedUnionAfterSewingLeavesEveryBodyAsItWas) {
  // Two sheets sew, the third lies apart; uniting the sewn pieces then fails.
  const QZ_tag_t left = kbt::SheetZ(10, 10, -5, 0, 0), right = kbt::SheetZ(10, 10, 5, 0, 0);
  const QZ_tag_t apart = kbt::SheetZ(4, 4, 0, 0, 50);
  TAG_LIST solids, sheets;
  for (QZ_tag_t s : {left, right, apart}) sheets.add(s);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:status", QZ_boolean_result_failed_c), 0);
  int out = 0;
  EXPECT_EQ(TWSMUniteAndSewBodies(solids, sheets, &out), static_cast<int>(0x80004005u));
  EXPECT_EQ(out, 0);
  // Cleared before the checks, so that no injected failure is left for later calls.
  QZ_TEST_clear_failures();
  for (QZ_tag_t s : {left, right, apart}) {
    ASSERT_TRUE(kfix::Alive(s));
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, s).size(), 1u);
  }
  // An area of 100 with one face shows that the sewing, which had already succeeded, was undone
  // too and not only the union.
  EXPECT_NEAR(SheetArea(left), 100.0, 1e-6);
}

// One sheet of 10 x 10 faces side by side, their centres at x = 10 k for k from first on.
QZ_tag_t StripOfFaces(int first, int count) {
  TAG_LIST solids, sheets;
  // Neighbouring centres are 10 apart and each sheet is 10 wide, so each one shares an edge with
  // the next and the strip sews into one body.
  for (int k = first; k < first + count; ++k) sheets.add(kbt::SheetZ(10, 10, 10 * k, 0, 0));
  int out = 0;
  EXPECT_EQ(TWSMUniteAndSewBodies(solids, sheets, &out), 0);
  return out;
}

QZ_tag_t FaceCentredAt(QZ_tag_t body, double x) {
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    // Entries 0 and 3 are the lowest and highest x of the box, and their mean is the face's
    // centre. Without a match the result is 0.
    const QZ_BOX_t box = ktest::Box(f);
    if (std::fabs((box.coord[0] + box.coord[3]) / 2 - x) < 1e-6) return f;
  }
  return 0;
}

void PutId(QZ_tag_t face, const TWSMID &id) {
  int a = 0;
  // The attribute has to be on the face before an id can be written into it.
  ASSERT_TRUE(TWSMPlaceSMFaceAttribute(face, &a).Success());
  ASSERT_EQ(TWSMFABAttrSetId(&a, &id, 1), 0);
}

// A new piece takes the place of the faces carrying its faces' ids. Taken out one by one, the
// middle face first, the old faces would part the sheet on the way although what is left is whole;
// old faces whose going leaves the rest in pieces fail the merge and leave both bodies as they were.
TEST(ReplaceFacesBySMID, OldFacesGoTogetherAndTheRestMustStayWhole) {
  struct Row {
    const char *name;
    std::vector<int> replaced;  // indices of the strip's faces the new piece carries ids of
    int status;
    double area;
  };
  // Without faces 1 and 2 the single face 0 remains, and the piece adds 200 to its 100. Without
  // face 1 alone, faces 0 and 2 would be left apart, so the merge is refused and the area is still
  // the original 300.
  const Row rows[] = {
      {"middle and end face", {1, 2}, 0, 300},
      {"middle face only", {1}, static_cast<int>(0x80004005u), 300},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const QZ_tag_t body = StripOfFaces(0, 3);
    ASSERT_EQ(kfix::Ask(QZ_BODY_ask_faces, body).size(), 3u);
    TWSMID ids[3]{};
    for (int k = 0; k < 3; ++k) {
      ASSERT_TRUE(TWGetNewSMID(&ids[k]));
      PutId(FaceCentredAt(body, 10 * k), ids[k]);
    }
    // The piece is built from the first index and the count, so the indices in a row must be
    // consecutive and ascending.
    const QZ_tag_t piece = StripOfFaces(row.replaced.front(), static_cast<int>(row.replaced.size()));
    for (int k : row.replaced) PutId(FaceCentredAt(piece, 10 * k), ids[k]);
    // The middle face's id is read first: a one-by-one deletion would start with it.
    TWSMID first{};
    ASSERT_EQ(TWSMGetSMID(kfix::Ask(QZ_BODY_ask_faces, piece).front(), &first), 0);
    ASSERT_TRUE(TWSMIsSameSMID(&first, &ids[1]));

    EXPECT_EQ(TWSMReplaceFacesBySMIDAndUnite(body, piece), row.status);
    EXPECT_EQ(kfix::TypeOf(body), QZ_BODY_type_sheet_c);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_shells, body).size(), 1u);
    EXPECT_NEAR(SheetArea(body), row.area, 1e-6);
    // The piece is consumed by a successful merge and survives a refused one.
    EXPECT_EQ(kfix::Alive(piece), row.status != 0);
    // Each of the three places must hold a face with its old id, whether that face is an original
    // or came with the piece.
    for (int k = 0; k < 3; ++k) {
      const QZ_tag_t f = FaceCentredAt(body, 10 * k);
      ASSERT_NE(f, 0) << k;
      TWSMID id{};
      ASSERT_EQ(TWSMGetSMID(f, &id), 0);
      EXPECT_TRUE(TWSMIsSameSMID(&id, &ids[k])) << k;
    }
  }
}

TEST(UniteBodyList, FirstBodyTakesAllOthers) {
  TAG_LIST a, b;
  int out = 7;
  EXPECT_EQ(TWSMUniteBodyList(a, b, &out), 1);
  EXPECT_EQ(out, 7);
  const QZ_tag_t first = kbt::Block(2, 2, 2, 0, 0, 0);
  a.add(first);
  b.add(kbt::Block(2, 2, 2, 1, 0, 0));
  b.add(kbt::Block(2, 2, 2, 2, 0, 0));
  ASSERT_EQ(TWSMUniteBodyList(a, b, &out), 0);
  EXPECT_EQ(out, first);
  // The blocks cover x -1..1, 0..2 and 1..3. Together that is 4 * 2 * 2 = 16, less than the sum of
  // 24 because of the overlaps.
  EXPECT_NEAR(kfix::Volume(first), 16.0, 1e-6);
}

TEST(DeleteFacesAndHeal, HoleWallDeletedAndThePlateClosed) {
  const QZ_tag_t plate = kfix::MakePlateWithHole(20, 10, 1, 2);
  ASSERT_NEAR(kfix::Volume(plate), 200 - 4 * kPi, 1e-6);
  const QZ_tag_t wall = ktest::FaceOfClass(plate, QZ_CLASS_cyl);
  ASSERT_NE(wall, 0);
  TAG_LIST faces;
  faces.add(wall);
  ASSERT_EQ(TWSMDeleteFacesAndHeal(plate, faces), 0);
  // The plate with its hole has seven faces; without the wall the six of a plain block remain, and
  // the volume regains the hole's 4 pi.
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, plate).size(), 6u);
  EXPECT_NEAR(kfix::Volume(plate), 200.0, 1e-6);
  kfix::ExpectValid(plate);
  EXPECT_EQ(faces.valid_count(), 1);  // the caller's list is not changed
}

TEST(DeleteFacesAndHeal, SheetFaceOnTheFreeBoundaryIsRefused) {
  const QZ_tag_t sheet = kbt::SheetZ(10, 10, 0, 0, 0);
  const QZ_tag_t face = kfix::Ask(QZ_BODY_ask_faces, sheet)[0];
  TAG_LIST faces;
  faces.add(face);
  // The sheet's only face has no neighbours that could close the gap. The refusal has a code of
  // its own, 999, and the face stays.
  EXPECT_EQ(TWSMDeleteFacesAndHeal(sheet, faces), 999);
  EXPECT_TRUE(kfix::Alive(face));
  EXPECT_NEAR(SheetArea(sheet), 100.0, 1e-9);
}

TEST(DeleteFacesAndHeal, FailedDeletionReportsItsCodeAndChangesNothing) {
  const QZ_tag_t plate = kfix::MakePlateWithHole(20, 10, 1, 2);
  const QZ_tag_t wall = ktest::FaceOfClass(plate, QZ_CLASS_cyl);
  TAG_LIST faces;
  faces.add(wall);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_delete_2", QZ_ERROR_modelling_failure), 0);
  testing::internal::CaptureStderr();
  const int status = TWSMDeleteFacesAndHeal(plate, faces);
  const std::string printed = testing::internal::GetCapturedStderr();
  // The kernel's error code is passed on unchanged, and the message on stderr is compared to the
  // letter, so rewording it breaks this test.
  EXPECT_EQ(status, QZ_ERROR_modelling_failure);
  EXPECT_EQ(printed, "QZ_FACE_delete failed!\n");
  EXPECT_TRUE(kfix::Alive(wall));
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, plate).size(), 7u);
  EXPECT_NEAR(kfix::Volume(plate), 200 - 4 * kPi, 1e-6);
}

}  // namespace

}  // namespace region_bodies_test
