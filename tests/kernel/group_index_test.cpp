// A part's groups are found without walking the session: these cases check that what is listed
// follows the entity table through failed changes and marks.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include "kernel_fixtures.h"

namespace group_index_test {

namespace {

using kfix::Alive;
using kfix::Ask;

// A change that fails after its edits takes back both a group it made and a group it deleted.
TEST(GroupIndex, FailedChangesLeaveTheListAsItWas) {
  QZ_tag_t box = kfix::MakeBox(), kept = 0, undone = 0;
  ASSERT_EQ(QZ_TEST_create_group(box, 0, nullptr, &kept), 0);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_TEST:undo", QZ_ERROR_exception), 0);
  EXPECT_EQ(QZ_TEST_create_group(box, 0, nullptr, &undone), QZ_ERROR_exception);
  EXPECT_EQ(Ask(QZ_PART_ask_groups, box), (std::vector<QZ_tag_t>{kept}));

  // The body's deletion fails after it erased the body and its group: both come back, listed.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_TEST:undo", QZ_ERROR_exception), 0);
  EXPECT_EQ(QZ_ENTITY_delete(1, &box), QZ_ERROR_exception);
  EXPECT_TRUE(Alive(box) && Alive(kept));
  EXPECT_EQ(Ask(QZ_PART_ask_groups, box), (std::vector<QZ_tag_t>{kept}));

  // A group made after the failed one is listed after the first, and only those two.
  QZ_tag_t later = 0;
  ASSERT_EQ(QZ_TEST_create_group(box, 0, nullptr, &later), 0);
  EXPECT_EQ(Ask(QZ_PART_ask_groups, box), (std::vector<QZ_tag_t>{kept, later}));
  ASSERT_EQ(QZ_ENTITY_delete(1, &box), 0);
  EXPECT_FALSE(Alive(kept) || Alive(later));
}

// A mark made with the group brings it back, listed, after its body was deleted; a mark made
// before the body takes both away.
TEST(GroupIndex, MarksBringGroupsBackWithTheirBody) {
  QZ_tag_t partition = 0, before = 0, with = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  ASSERT_EQ(QZ_PARTITION_make_pmark(partition, &before), 0);
  QZ_tag_t box = kfix::MakeBox(), g = 0;
  ASSERT_EQ(QZ_TEST_create_group(box, 0, nullptr, &g), 0);
  ASSERT_EQ(QZ_PARTITION_make_pmark(partition, &with), 0);
  ASSERT_EQ(QZ_ENTITY_delete(1, &box), 0);
  EXPECT_FALSE(Alive(g));
  ASSERT_EQ(QZ_PMARK_goto(with, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Ask(QZ_PART_ask_groups, box), (std::vector<QZ_tag_t>{g}));
  ASSERT_EQ(QZ_PMARK_goto(before, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_FALSE(Alive(box) || Alive(g));
  ASSERT_EQ(QZ_PMARK_delete(before), 0);
}

}  // namespace

}  // namespace group_index_test
