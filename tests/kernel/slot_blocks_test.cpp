// The entity table holds its slots in chunks grouped in blocks shared with marks; these cases
// make enough entities to span several blocks and check that marks and failed changes restore
// every slot, on both sides of a block boundary.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include "kernel_fixtures.h"

namespace slot_blocks_test {

namespace {

using kfix::Alive;

// Far more tags than one block holds (a block is 64 chunks of 256 slots; a box is about 80 tags).
constexpr int kBoxes = 420;

std::vector<QZ_tag_t> MakeBoxes(int n) {
  std::vector<QZ_tag_t> out;
  for (int i = 0; i < n; ++i) out.push_back(kfix::MakeBox(1 + i % 7, 2, 3));
  return out;
}

TEST(SlotBlocks, MarkAndFailedChangeRestoreAcrossBlocks) {
  QZ_tag_t partition = 0, mark = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  const QZ_tag_t first = kfix::MakeBox(4, 5, 6);
  ASSERT_EQ(QZ_PARTITION_make_pmark(partition, &mark), 0);
  std::vector<QZ_tag_t> made = MakeBoxes(kBoxes);
  ASSERT_GT(made.back() - first, 2 * 64 * 256);
  ASSERT_EQ(QZ_ENTITY_delete(1, &first), 0);
  ASSERT_EQ(QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(QZ_PMARK_delete(mark), 0);
  EXPECT_TRUE(Alive(first));
  EXPECT_NEAR(kfix::Volume(first), 120, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, first).size(), 6u);
  for (QZ_tag_t b : made) ASSERT_FALSE(Alive(b)) << b;

  // Made again, then deleted by a call that fails after its edits: every box comes back whole,
  // and the next tags handed out follow on from the last one made.
  made = MakeBoxes(kBoxes);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_TEST:undo", QZ_ERROR_exception), 0);
  EXPECT_EQ(QZ_ENTITY_delete(static_cast<int>(made.size()), made.data()), QZ_ERROR_exception);
  for (int i = 0; i < kBoxes; ++i) {
    ASSERT_TRUE(Alive(made[i])) << i;
    ASSERT_NEAR(kfix::Volume(made[i]), 6.0 * (1 + i % 7), 1e-9) << i;
  }
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, made.back()).size(), 12u);
  const QZ_tag_t after = kfix::MakeBox();
  EXPECT_GT(after, made.back());
  ASSERT_EQ(QZ_ENTITY_delete(static_cast<int>(made.size()), made.data()), 0);
  for (QZ_tag_t b : made) ASSERT_FALSE(Alive(b));
  EXPECT_TRUE(Alive(first) && Alive(after));
}

// Boxes made by calls that fail after their edits leave no entity behind, also once the table
// grows again over the slots they had taken (their tags are never handed out again).
TEST(SlotBlocks, UndoneMakesStayGoneWhenTheTableGrowsAgain) {
  const QZ_tag_t a = kfix::MakeBox(), b = kfix::MakeBox();
  const QZ_tag_t per_box = b - a;
  for (int i = 0; i < 8; ++i) {  // enough tags to reach into chunks the table did not have
    QZ_tag_t lost = 0;
    ASSERT_EQ(QZ_TEST_fail_next("QZ_TEST:undo", QZ_ERROR_exception), 0);
    ASSERT_EQ(QZ_BODY_create_solid_block(1, 1, 1, nullptr, &lost), QZ_ERROR_exception);
  }
  const QZ_tag_t c = kfix::MakeBox();
  ASSERT_GT(c - b, 3 * 256);
  int alive = 0;
  for (QZ_tag_t t = b; t < c; ++t) alive += Alive(t) ? 1 : 0;
  EXPECT_EQ(alive, per_box);
}

}  // namespace

}  // namespace slot_blocks_test
