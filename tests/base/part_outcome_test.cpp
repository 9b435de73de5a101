/*
 * Checks that an outcome keeps its status and entry list independently, also through a copy.
 */
#include "base/part_outcome.h"

#include <gtest/gtest.h>

namespace part_outcome_test {

TEST(PartOutcome, CarriesStatusAndEntries) {
  PartOutcome ok;
  EXPECT_TRUE(ok.Success());
  PartOutcome failed = KrMSetOutcome(static_cast<int>(0x80004005u));
  EXPECT_FALSE(failed.Success());
  EXPECT_EQ(failed.GetStatus(), static_cast<int>(0x80004005u));
  failed.AddEntry(3, 4);
  PartOutcome copy = failed;
  EXPECT_EQ(copy.GetCount(), 1);
  EXPECT_EQ(copy.GetEntry(0).second, 4);
  // An index past the end answers a zeroed entry.
  EXPECT_EQ(copy.GetEntry(5).first, 0);
  KrMSetOutcome(&copy, 0);
  EXPECT_TRUE(copy.Success());
  // Setting a new status keeps the entries.
  EXPECT_EQ(copy.GetCount(), 1);
}

}  // namespace part_outcome_test
