/*
 * Checks the edit state kept on a bend face: whether it was edited, and the angle and radius last
 * set. Unlike a status code, the result is nonzero on success and 0 on failure.
 */
#include "moniker/bend_edit_marks.h"

#include <gtest/gtest.h>

#include "sheetmetal_fixtures.h"

namespace bend_edit_marks_test {

namespace {

TEST(BendEditMarks, UneditedThenEditedThenReplaced) {
  const smfix::LBracket l = smfix::MakeLBracket();
  // Starts at -1 so that the 0 expected below must come from the call.
  int edited = -1;
  double angle = 0, radius = 0;
  ASSERT_NE(TWSMBendGetEditedAngle(l.outerBend, &edited, &angle, &radius), 0);
  EXPECT_EQ(edited, 0);
  ASSERT_NE(TWSMBendSetEdited(l.outerBend, 2.0, 1.5), 0);
  // Replaces the first edit, so 2.5 and 1.25 are read back.
  ASSERT_NE(TWSMBendSetEdited(l.outerBend, 2.5, 1.25), 0);
  ASSERT_NE(TWSMBendGetEditedAngle(l.outerBend, &edited, &angle, &radius), 0);
  EXPECT_EQ(edited, 1);
  EXPECT_DOUBLE_EQ(angle, 2.5);
  EXPECT_DOUBLE_EQ(radius, 1.25);
  // The twin keeps its own state.
  ASSERT_NE(TWSMBendGetEditedAngle(l.innerBend, &edited, &angle, &radius), 0);
  EXPECT_EQ(edited, 0);
}

TEST(BendEditMarks, DeadBendCannotBeRead) {
  int edited = -1;
  EXPECT_EQ(TWSMBendGetEditedAngle(0, &edited, nullptr, nullptr), 0);
  EXPECT_EQ(TWSMBendSetEdited(0, 1, 1), 0);
}

}  // namespace

}  // namespace bend_edit_marks_test
