// Owners of temporary kernel state: a mark that goes back and stays for another try, a mark
// abandoned on a failing path, and scratch deleted at once.
#include "kernelaccess/scoped_kernel_state.h"

#include <gtest/gtest.h>

#include <qz/qz.h>

#include "kernel_fixtures.h"

namespace scoped_kernel_state_test {

namespace {

bool Alive(QZ_tag_t entity) {
  QZ_logical_t alive = QZ_LOGICAL_false;
  return QZ_ENTITY_is(entity, &alive) == QZ_ERROR_no_errors && alive;
}

TEST(PartitionMark, GoesBackForEachTryAndKeepsOnlyTheCommittedOne) {
  const QZ_tag_t before = kfix::MakeBox();
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(before);
  ASSERT_TRUE(mark.Valid());
  for (int attempt = 0; attempt < 2; ++attempt) {
    const QZ_tag_t tried = kfix::MakeBox();
    ASSERT_EQ(mark.GoBack(), QZ_ERROR_no_errors);
    EXPECT_FALSE(Alive(tried)) << "attempt " << attempt;
    EXPECT_TRUE(Alive(before)) << "attempt " << attempt;
    EXPECT_TRUE(mark.Valid()) << "attempt " << attempt;
  }
  const QZ_tag_t kept = kfix::MakeBox();
  EXPECT_EQ(mark.Commit(), QZ_ERROR_no_errors);
  EXPECT_FALSE(mark.Valid());
  EXPECT_TRUE(Alive(kept));
  EXPECT_EQ(mark.GoBack(), QZ_ERROR_no_errors);  // a dropped mark has nowhere to go
  EXPECT_TRUE(Alive(kept));
  const QZ_tag_t bodies[2] = {before, kept};
  EXPECT_EQ(QZ_ENTITY_delete(2, bodies), QZ_ERROR_no_errors);
}

TEST(PartitionMark, AnAbandonedMarkTakesTheModelBack) {
  QZ_tag_t made = 0;
  {
    QZ_tag_t partition = 0;
    ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), QZ_ERROR_no_errors);
    CTWPartitionMark mark = CTWPartitionMark::OnPartition(partition);
    ASSERT_TRUE(mark.Valid());
    made = kfix::MakeBox();
    ASSERT_TRUE(Alive(made));
  }
  EXPECT_FALSE(Alive(made));
}

TEST(DeleteScratch, DeletesAListAndASingleEntity) {
  const QZ_tag_t pair[2] = {kfix::MakeBox(), kfix::MakeCylinder()};
  const QZ_tag_t single = kfix::MakeLSolid();
  TWDeleteScratch(2, pair);
  TWDeleteScratch(single);
  EXPECT_FALSE(Alive(pair[0]));
  EXPECT_FALSE(Alive(pair[1]));
  EXPECT_FALSE(Alive(single));
}

}  // namespace

}  // namespace scoped_kernel_state_test
