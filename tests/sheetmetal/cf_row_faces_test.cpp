// The contour-flange attribute carried onto a face that replaces another, as the bend sweeps do.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "moniker/cf_attribute.h"
#include "sheetmetal/cf_row_faces.h"

namespace cf_row_faces_test {

namespace {

// A snapshot of one face's attribute, so that source and copy can be compared after the call.
struct Cell {
  int flag;
  TWSMID row, column, prev, next;
};

// The lookup yields the attribute tag that the four getters then read from. The cell starts
// zeroed, so an id that was not filled in cannot pass for one of the nonzero ids the test expects.
Cell Read(int face) {
  Cell c{};
  int attribute = 0;
  EXPECT_TRUE(TWSMHasCFAttribute(face, &attribute, &c.flag));
  EXPECT_EQ(TWSMCFAttrGetRowId(&attribute, &c.row), 0);
  EXPECT_EQ(TWSMCFAttrGetColId(&attribute, &c.column), 0);
  EXPECT_EQ(TWSMCFAttrGetPrevRowId(&attribute, &c.prev), 0);
  EXPECT_EQ(TWSMCFAttrGetNextRowId(&attribute, &c.next), 0);
  return c;
}

void ExpectSameId(const TWSMID &a, const TWSMID &b) {
  EXPECT_EQ(a.word0, b.word0);
  EXPECT_EQ(a.word1, b.word1);
}

TEST(CopyCFAttribute, EveryIdAndTheFlagReachTheNewFace) {
  QZ_tag_t box = kfix::MakeBox();
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, box);
  ASSERT_GE(faces.size(), 3u);
  // A hem's cell (flag 1), each id distinct so that a field copied into the wrong slot shows.
  int attribute = 0;
  // Placing comes first because it supplies the tag through which the setters write the ids.
  ASSERT_EQ(TWSMPlaceCFAttribute(faces[0], &attribute, 1), 0);
  ASSERT_EQ(TWSMCFAttrSetRowId(&attribute, 11, 12), 0);
  ASSERT_EQ(TWSMCFAttrSetColId(&attribute, 21, 22), 0);
  ASSERT_EQ(TWSMCFAttrSetPrevRowId(&attribute, 31, 32), 0);
  ASSERT_EQ(TWSMCFAttrSetNextRowId(&attribute, 41, 42), 0);

  ASSERT_EQ(TWSMCopyCFAttribute(faces[0], faces[1]), TW_OK);
  // Both faces are read after the copy, so a source that was emptied or altered by it would show
  // up here.
  const Cell from = Read(faces[0]), to = Read(faces[1]);
  EXPECT_EQ(to.flag, 1);
  ExpectSameId(to.row, TWSMID{11, 12});
  ExpectSameId(to.column, TWSMID{21, 22});
  ExpectSameId(to.prev, TWSMID{31, 32});
  ExpectSameId(to.next, TWSMID{41, 42});
  // The old face keeps its own.
  EXPECT_EQ(from.flag, 1);
  ExpectSameId(from.row, TWSMID{11, 12});
  ExpectSameId(from.next, TWSMID{41, 42});
  QZ_ENTITY_delete(1, &box);
}

TEST(CopyCFAttribute, AFaceWithoutOneAnswers1AndPlacesNothing) {
  QZ_tag_t box = kfix::MakeBox();
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, box);
  // Guards the indexing of two faces below.
  ASSERT_GE(faces.size(), 2u);
  EXPECT_EQ(TWSMCopyCFAttribute(faces[0], faces[1]), 1);
  EXPECT_FALSE(TWSMHasCFAttribute(faces[1], nullptr, nullptr));
  QZ_ENTITY_delete(1, &box);
}

TEST(CopyCFAttribute, ANewFaceThatCannotTakeItAnswersFailure) {
  QZ_tag_t box = kfix::MakeBox();
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, box);
  ASSERT_FALSE(faces.empty());
  // The source must carry an attribute here; without one the call would answer 1, as in the test
  // above, and the null target face would not be what decides the result.
  ASSERT_EQ(TWSMPlaceCFAttribute(faces[0], nullptr, 0), 0);
  EXPECT_EQ(TWSMCopyCFAttribute(faces[0], 0), TW_E_FAIL);
  QZ_ENTITY_delete(1, &box);
}

}  // namespace

}  // namespace cf_row_faces_test
