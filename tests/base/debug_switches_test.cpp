/*
 * Exercises the shared table of debug switches, whose rows can be reached by id or by position.
 * Values persist between calls, so the tests that change one do it through a scoped guard that
 * puts the old value back, and the default checks depend on that.
 */
#include "base/debug_switches.h"

#include <gtest/gtest.h>

#include <set>

namespace debug_switches_test {

namespace {

// Turns a switch on for one test and restores its value afterwards.
class ScopedDebugSwitch {
 public:
  // The old value is read in the initialiser list, before the body writes the new one.
  ScopedDebugSwitch(int32_t id, int32_t value) : id_(id), saved_(TWGetDebugSwitchValue(id)) {
    EXPECT_TRUE(TWSetDebugSwitchValue(id, value));
  }
  ~ScopedDebugSwitch() { TWSetDebugSwitchValue(id_, saved_); }

 private:
  int32_t id_, saved_;
};

TEST(DebugSwitches, TableHasThirtyFiveDistinctRows) {
  ASSERT_EQ(TWGetDebugSwitchCount(), 35);
  std::set<int32_t> ids;
  for (int i = 0; i < TWGetDebugSwitchCount(); ++i) {
    int32_t id = -1;
    const char *description = TWGetDebugSwitchByIndex(i, &id);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(TWGetDebugSwitchByIndex(i, nullptr), description);
    EXPECT_EQ(TWFindDebugSwitchIndex(id), i);
    ids.insert(id);
  }
  // 35 distinct ids with smallest 0 and largest 34 leave no gap: every id from 0 to 34 has exactly
  // one row.
  EXPECT_EQ(ids.size(), 35u);
  EXPECT_EQ(*ids.begin(), 0);
  EXPECT_EQ(*ids.rbegin(), 34);
  EXPECT_STREQ(TWGetDebugSwitchDescription(5), "Generate ATP input files for features");
}

TEST(DebugSwitches, DefaultsAndUnknownIds) {
  for (int32_t id : {0, 11, 22, 24, 26}) EXPECT_EQ(TWGetDebugSwitchValue(id), 1) << id;
  for (int32_t id : {1, 3, 5, 17, 19, 20, 28, 32}) EXPECT_EQ(TWGetDebugSwitchValue(id), 0) << id;
  for (int32_t id : {35, -1}) {
    EXPECT_EQ(TWGetDebugSwitchValue(id), 0);
    EXPECT_EQ(TWGetDebugSwitchValueById(id), 0);
    EXPECT_EQ(TWGetDebugSwitchDescription(id), nullptr);
    EXPECT_EQ(TWFindDebugSwitchIndex(id), -1);
    EXPECT_FALSE(TWSetDebugSwitchValue(id, 1));
  }
  // Rows are not in id order: id 19 is in row 0 and id 0 in row 29, so an id must not be used as
  // an index.
  EXPECT_EQ(TWFindDebugSwitchIndex(19), 0);
  EXPECT_EQ(TWFindDebugSwitchIndex(34), 34);
  EXPECT_EQ(TWFindDebugSwitchIndex(0), 29);
}

TEST(DebugSwitches, SetterChangesLookupsByIdAndIndex) {
  {
    ScopedDebugSwitch on(SWITCH_GENERATE_ATP, 1);
    EXPECT_EQ(TWGetDebugSwitchValue(5), 1);
    EXPECT_EQ(TWGetDebugSwitchValueByIndex(TWFindDebugSwitchIndex(5)), 1);
  }
  EXPECT_EQ(TWGetDebugSwitchValue(5), 0);
}

TEST(DebugSwitches, MultithreadingRowRefreshedOnlyByIndex) {
  // The kernel runs without multiprocessing, so a refresh reads 0.
  const int row = TWFindDebugSwitchIndex(9);
  ASSERT_EQ(row, 16);
  ScopedDebugSwitch stale(9, 1);
  EXPECT_EQ(TWGetDebugSwitchValue(9), 1);  // lookup by id does not refresh
  EXPECT_EQ(TWGetDebugSwitchStoredValueByIndex(row), 1);
  // This read also overwrites the stored value, so the checks that expect the stale 1 have to come
  // before it.
  EXPECT_EQ(TWGetDebugSwitchValueByIndex(row), 0);
  EXPECT_EQ(TWGetDebugSwitchStoredValueByIndex(row), 0);
  EXPECT_EQ(TWGetDebugSwitchValue(9), 0);
}

}  // namespace

}  // namespace debug_switches_test
