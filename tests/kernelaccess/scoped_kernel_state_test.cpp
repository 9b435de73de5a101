// Owners of temporary kernel state: a mark that goes back and stays for another try, a mark
// abandoned on a failing path, scratch deleted at once, and the general-topology option put back.
#include "kernelaccess/scoped_kernel_state.h"

#include <gtest/gtest.h>

#include <qz/qz.h>
#include <qz/qz_test.h>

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

QZ_logical_t GeneralTopology() {
  QZ_logical_t on = QZ_LOGICAL_false;
  EXPECT_EQ(QZ_SESSION_ask_general_topology(&on), QZ_ERROR_no_errors);
  return on;
}

// Whatever the scope set in between (the wanted setting, another one later, or nothing when the
// kernel refused the switch), the setting found comes back once, at Restore or at the scope's end.
TEST(GeneralTopology, TheSettingFoundComesBackOnce) {
  const struct {
    const char *what;
    QZ_logical_t found, wanted;
    const char *refused;  // the kernel call made to fail, or none
    bool restoreEarly, setOtherLater;
  } rows[] = {
      {"on for the scope", QZ_LOGICAL_false, QZ_LOGICAL_true, nullptr, false, false},
      {"off for the scope", QZ_LOGICAL_true, QZ_LOGICAL_false, nullptr, false, false},
      {"off again part way", QZ_LOGICAL_true, QZ_LOGICAL_true, nullptr, false, true},
      {"put back early", QZ_LOGICAL_false, QZ_LOGICAL_true, nullptr, true, false},
      {"switch refused", QZ_LOGICAL_true, QZ_LOGICAL_false, "QZ_SESSION_set_general_topology", false, false},
      {"setting unread", QZ_LOGICAL_true, QZ_LOGICAL_false, "QZ_SESSION_ask_general_topology", false, false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_EQ(QZ_SESSION_set_general_topology(row.found), QZ_ERROR_no_errors);
    {
      if (row.refused) {
        ASSERT_EQ(QZ_TEST_fail_next(row.refused, QZ_ERROR_bad_argument), 0);
      }
      CTWGeneralTopology scope(row.wanted);
      (void)QZ_TEST_clear_failures();
      EXPECT_EQ(scope.ok(), row.refused == nullptr);
      EXPECT_EQ(GeneralTopology(), row.refused ? row.found : row.wanted);
      if (row.setOtherLater) {
        ASSERT_EQ(scope.Set(row.found), QZ_ERROR_no_errors);
        ASSERT_EQ(scope.Set(row.wanted == QZ_LOGICAL_true ? QZ_LOGICAL_false : QZ_LOGICAL_true), QZ_ERROR_no_errors);
      }
      if (row.restoreEarly) {
        EXPECT_EQ(scope.Restore(), QZ_ERROR_no_errors);
        EXPECT_EQ(GeneralTopology(), row.found);
        // Once put back, the scope's end leaves a later setting alone.
        ASSERT_EQ(QZ_SESSION_set_general_topology(row.wanted), QZ_ERROR_no_errors);
      }
    }
    EXPECT_EQ(GeneralTopology(), row.restoreEarly ? row.wanted : row.found);
  }
  ASSERT_EQ(QZ_SESSION_set_general_topology(QZ_LOGICAL_false), QZ_ERROR_no_errors);
}

// A step that retries a refused restore (the flat sheet's clean-up does) must find the saved
// setting still held: the retry, or else the scope's end, puts it back.
TEST(GeneralTopology, ARefusedRestoreKeepsTheSavedSettingForAnotherTry) {
  for (const bool retried : {true, false}) {
    SCOPED_TRACE(retried ? "retried by the caller" : "left to the scope's end");
    ASSERT_EQ(QZ_SESSION_set_general_topology(QZ_LOGICAL_true), QZ_ERROR_no_errors);
    {
      CTWGeneralTopology scope(QZ_LOGICAL_false);
      ASSERT_TRUE(scope.ok());
      ASSERT_EQ(QZ_TEST_fail_next("QZ_SESSION_set_general_topology", QZ_ERROR_bad_argument), 0);
      EXPECT_NE(scope.Restore(), QZ_ERROR_no_errors);
      (void)QZ_TEST_clear_failures();
      EXPECT_EQ(GeneralTopology(), QZ_LOGICAL_false);
      if (retried) {
        EXPECT_EQ(scope.Restore(), QZ_ERROR_no_errors);
        EXPECT_EQ(GeneralTopology(), QZ_LOGICAL_true);
        ASSERT_EQ(QZ_SESSION_set_general_topology(QZ_LOGICAL_false), QZ_ERROR_no_errors);
        EXPECT_EQ(scope.Restore(), QZ_ERROR_no_errors);  // already put back: nothing more to do
        EXPECT_EQ(GeneralTopology(), QZ_LOGICAL_false);
      }
    }
    EXPECT_EQ(GeneralTopology(), retried ? QZ_LOGICAL_false : QZ_LOGICAL_true);
  }
  ASSERT_EQ(QZ_SESSION_set_general_topology(QZ_LOGICAL_false), QZ_ERROR_no_errors);
}

}  // namespace

}  // namespace scoped_kernel_state_test
