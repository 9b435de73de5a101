// The sheets a from-to extent makes of its references: one face or the whole sheet by the
// same-body flag, an unnamed one-face sheet of a face of a solid, a solid construction body made
// all void, holes filled (and pieces re-united) by version, offsets along or against the sheet's
// normal, the names asked of the moniker services in order, and the from/to plane attributes.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <vector>

#include "kernel_fixtures.h"
#include "material/fromto_sheets.h"
#include "moniker/moniker_table.h"
#include "moniker/monikers.h"
#include "moniker/reference_sheet_names.h"

namespace fromto_sheets_test {

namespace {

using namespace kfix;
using kbt::Block;
using kbt::FaceAt;

constexpr double kPi = 3.141592653589793;

class FromToSheets : public ::testing::Test {
 protected:
  void SetUp() override { KrMClearReferenceNamingCalls(); }
  void TearDown() override {
    KrMFailNextReferenceNamingCall(0);
    QZ_TEST_clear_failures();
  }
};

// A sheet of two faces of a block: its top and its side x = 50.
QZ_tag_t TwoFaceSheet(QZ_tag_t *block) {
  *block = Block(100, 60, 20, 0, 0, 0);
  const QZ_tag_t faces[2] = {FaceAt(*block, 2, 20), FaceAt(*block, 0, 50)};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_FACE_make_sheet_body(2, faces, &sheet), 0);
  return sheet;
}

std::vector<int> Ordinals() {
  std::vector<int> out;
  for (const KrMReferenceNamingCall &c : KrMReferenceNamingCalls()) out.push_back(c.ordinal);
  return out;
}

TEST_F(FromToSheets, SameBodyFlagTakesOneFaceOfASheetElseTheWholeSheet) {
  QZ_tag_t block = 0, source = TwoFaceSheet(&block);
  const QZ_tag_t face = FaceAt(source, 2, 20);
  for (bool same : {true, false}) {
    SCOPED_TRACE(same);
    int sheet = 0;
    ASSERT_EQ(KrMMakeFromToSheet(face, &sheet, 1, 9, 99, 0, block, same), 0);
    EXPECT_NE(sheet, static_cast<int>(source));
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, sheet).size(), same ? 1u : 2u);
    EXPECT_EQ(TypeOf(sheet), QZ_BODY_type_sheet_c);
    QZ_ENTITY_delete(1, &sheet);
  }
  EXPECT_TRUE(Alive(source));
  for (QZ_tag_t t : {block, source}) QZ_ENTITY_delete(1, &t);
}

// Whatever the version, a face of a solid gives a one-face sheet that asks for no names.
TEST_F(FromToSheets, FaceOfASolidGivesAnUnnamedOneFaceSheet) {
  QZ_tag_t block = Block(100, 60, 20, 0, 0, 0);
  for (unsigned version : {2u, 5u}) {
    int sheet = 0;
    ASSERT_EQ(KrMMakeFromToSheet(FaceAt(block, 2, 20), &sheet, 1, 9, 1, version, block, false), 0);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, sheet).size(), 1u);
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, sheet)) EXPECT_FALSE(KrMHasMoniker(f));
    QZ_ENTITY_delete(1, &sheet);
  }
  EXPECT_TRUE(KrMReferenceNamingCalls().empty());
  QZ_ENTITY_delete(1, &block);
}

TEST_F(FromToSheets, SolidConstructionBodyBecomesAllVoid) {
  QZ_tag_t block = Block(10, 10, 10, 0, 0, 0);
  int sheet = 0;
  ASSERT_EQ(KrMMakeFromToSheet(block, &sheet, 1, 9, 55, 1, 0, false), 0);
  EXPECT_NE(sheet, static_cast<int>(block));
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, sheet).size(), 6u);
  for (QZ_tag_t region : Ask(QZ_BODY_ask_regions, sheet)) {
    QZ_logical_t solid = QZ_LOGICAL_true;
    ASSERT_EQ(QZ_REGION_is_solid(region, &solid), 0);
    EXPECT_FALSE(solid);
  }
  EXPECT_NEAR(Volume(block), 1000, 1e-9);  // the reference stays as it was
  for (QZ_tag_t t : {block, static_cast<QZ_tag_t>(sheet)}) QZ_ENTITY_delete(1, &t);
}

// The top and the bottom of a plate with a hole, one sheet in two pieces: feature type 1 keeps
// the holes at compute version 2; at 3 fills both and brings the pieces back as one body.
TEST_F(FromToSheets, HolesAreFilledFromTheVersionOnAndPiecesReunited) {
  for (unsigned version : {2u, 3u}) {
    SCOPED_TRACE(version);
    QZ_tag_t plate = MakePlateWithHole(100, 60, 2, 10);
    QZ_tag_t top = FaceAt(plate, 2, 2), bottom = FaceAt(plate, 2, 0), sheet = 0, other = 0;
    ASSERT_EQ(QZ_FACE_make_sheet_body(1, &top, &sheet), 0);
    ASSERT_EQ(QZ_FACE_make_sheet_body(1, &bottom, &other), 0);
    QZ_BODY_boolean_o_t unite{};
    ASSERT_EQ(QZ_BODY_boolean_o_m(&unite), 0);
    unite.allow_disjoint = QZ_LOGICAL_false;
    QZ_boolean_r_t united{};
    ASSERT_EQ(QZ_BODY_boolean_2(sheet, 1, &other, &unite, nullptr, &united), 0);
    QZ_boolean_r_f(&united);
    ASSERT_EQ(Ask(QZ_BODY_ask_faces, sheet).size(), 2u);
    const double before = kbt::Area(sheet);
    ASSERT_EQ(DeleteInnerBoundariesOfFromToSheets(1, version, sheet), 0);
    EXPECT_NEAR(kbt::Area(sheet) - before, version >= 3 ? 2 * kPi * 100 : 0.0, 1e-6);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, sheet).size(), 2u);
    ExpectValid(sheet);
    for (QZ_tag_t t : {plate, sheet}) QZ_ENTITY_delete(1, &t);
  }
  // A feature type outside the table never fills holes.
  QZ_tag_t plate = MakePlateWithHole(100, 60, 2, 10), sheet = 0;
  const QZ_tag_t top = FaceAt(plate, 2, 2);
  ASSERT_EQ(QZ_FACE_make_sheet_body(1, &top, &sheet), 0);
  const double before = kbt::Area(sheet);
  ASSERT_EQ(DeleteInnerBoundariesOfFromToSheets(7, 40, sheet), 0);
  EXPECT_NEAR(kbt::Area(sheet), before, 1e-9);
  for (QZ_tag_t t : {plate, sheet}) QZ_ENTITY_delete(1, &t);
}

// 1e-9 is no offset; -2.0 with reverse 1 moves the sheet 2.0 along its normal (+z here); 2.0 with
// any other reverse value the same.
TEST_F(FromToSheets, OffsetsRunAlongOrAgainstTheNormal) {
  const struct {
    double distance;
    int reverse;
    double z;
  } cases[] = {{1e-9, 44, 20}, {-2.0, 1, 22}, {2.0, 44, 22}, {2.0, 1, 18}};
  for (const auto &k : cases) {
    SCOPED_TRACE(testing::Message() << k.distance << " " << k.reverse);
    QZ_tag_t block = Block(100, 60, 20, 0, 0, 0), top = FaceAt(block, 2, 20);
    int from = 0, to = 0;
    ASSERT_EQ(QZ_FACE_make_sheet_body(1, &top, &from), 0);
    ASSERT_EQ(QZ_FACE_make_sheet_body(1, &top, &to), 0);
    const KrMExtentOffset offset{k.distance, k.reverse}, none{};
    ASSERT_EQ(KrMOffsetFromToSheets(&offset, &none, &from, &to), 0);
    EXPECT_NEAR(ktest::Box(from).coord[2], k.z, 1e-6);
    EXPECT_NEAR(ktest::Box(to).coord[2], 20, 1e-9);
    for (QZ_tag_t t : {block, static_cast<QZ_tag_t>(from), static_cast<QZ_tag_t>(to)}) QZ_ENTITY_delete(1, &t);
  }
}

// Feature type 1 at compute version 3 marks the copy, drops its edge and vertex names, ties it to
// the target, marks and settles it, then associates each named face; a refused tie answers 999
// and leaves no sheet.
TEST_F(FromToSheets, NamesAreAskedInOrderAndARefusalFailsTheSheet) {
  QZ_tag_t block = 0, source = TwoFaceSheet(&block);
  const QZ_tag_t top = FaceAt(source, 2, 20);
  ASSERT_EQ(KrMReplaceMonikerName(top, KrMMonikerLateral, 7, 0), 0);
  int sheet = 0;
  ASSERT_EQ(KrMMakeFromToSheet(top, &sheet, 5, 9, 1, 3, block, false), 0);
  const std::vector<int> ordinals = Ordinals();
  // 40190 twice (the older marking, then the naming), one 40138 per face, 40165 for the named one.
  const std::vector<int> head{40190, 40187, 40187, 40161, 40190, 40164};
  ASSERT_GE(ordinals.size(), head.size() + 3);
  EXPECT_EQ(std::vector<int>(ordinals.begin(), ordinals.begin() + 6), head);
  EXPECT_EQ(std::count(ordinals.begin(), ordinals.end(), 40138), 2);
  EXPECT_EQ(std::count(ordinals.begin(), ordinals.end(), 40165), 1);
  const KrMReferenceNamingCall &tie = KrMReferenceNamingCalls()[3];
  EXPECT_EQ(tie.args, (std::vector<int>{0, 0, static_cast<int>(block), sheet, 0, 5, 9, static_cast<int>(block), 0}));
  QZ_ENTITY_delete(1, &sheet);

  KrMClearReferenceNamingCalls();
  KrMFailNextReferenceNamingCall(40161);
  sheet = 0;
  EXPECT_EQ(KrMMakeFromToSheet(top, &sheet, 5, 9, 1, 3, block, false), 999);
  EXPECT_EQ(sheet, 0);
  // Before the naming version only the sheet's own name goes.
  KrMClearReferenceNamingCalls();
  ASSERT_EQ(KrMMakeFromToSheet(top, &sheet, 5, 9, 1, 2, block, false), 0);
  EXPECT_EQ(Ordinals(), (std::vector<int>{40190, 40078}));
  for (QZ_tag_t t : {block, source, static_cast<QZ_tag_t>(sheet)}) QZ_ENTITY_delete(1, &t);
}

TEST_F(FromToSheets, PlaneFaceAttributesNameEveryFaceOfASheetAndNothingForZero) {
  QZ_tag_t block = 0, source = TwoFaceSheet(&block);
  const int def = KrMMonikerTableGetAttribDef();
  ASSERT_NE(def, 0);
  ASSERT_EQ(AttributeFromToFaces(0, FaceAt(source, 2, 20)), 0);
  int value = 0;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, source)) EXPECT_EQ(KrMGetMonikerTableAttribute(f, &value, nullptr), 1);
  ASSERT_EQ(AttributeFromToFaces(KrMFromPlaneFaceValue, FaceAt(source, 2, 20)), 0);
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, source)) {
    int first = 0;
    ASSERT_EQ(KrMGetMonikerTableAttribute(f, &value, &first), 0);
    EXPECT_EQ(value, 0x7FFFFFFE);
    EXPECT_EQ(first, static_cast<int>(f));
  }
  // A face of a solid names itself alone.
  ASSERT_EQ(AttributeFromToFaces(KrMToPlaneFaceValue, FaceAt(block, 2, 0)), 0);
  EXPECT_EQ(KrMGetMonikerTableAttribute(FaceAt(block, 2, 0), &value, nullptr), 0);
  EXPECT_EQ(value, 0x7FFFFFFD);
  EXPECT_EQ(KrMGetMonikerTableAttribute(FaceAt(block, 2, 20), &value, nullptr), 1);
  for (QZ_tag_t t : {block, source}) QZ_ENTITY_delete(1, &t);
}

}  // namespace

}  // namespace fromto_sheets_test
