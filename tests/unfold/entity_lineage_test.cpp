/*
 * Checks the map that files, under one original tag, the set of tags that later splits made from
 * it. Adding keeps the split tag in its set, replacing takes it out, and both look for a set
 * already holding the tag before they open a new key. Tags are plain integers here, so whole maps
 * can be compared without a kernel body.
 */
#include "unfold/entity_lineage.h"

#include <gtest/gtest.h>

#include <string>

#include "base/common.h"

namespace entity_lineage_test {

namespace {

using Members = std::set<std::int32_t>;
constexpr int A = 11, B = 12, C = 13, D = 14, E = 15, X = 20;

TEST(EntityLineage, SplitsOfSplitsStayUnderTheFirstKey) {
  OldEntityToNewEntitiesMap map;
  const int bc[2] = {B, C}, de[2] = {D, E};
  ASSERT_EQ(AddToOldEntityToNewEntitiesMap(&map, A, 2, bc), TW_OK);
  EXPECT_EQ(map, (OldEntityToNewEntitiesMap{{A, Members{A, B, C}}}));
  // B is already a member under A, so D and E join A's set and B gets no key of its own.
  ASSERT_EQ(AddToOldEntityToNewEntitiesMap(&map, B, 2, de), TW_OK);
  EXPECT_EQ(map, (OldEntityToNewEntitiesMap{{A, Members{A, B, C, D, E}}}));
}

TEST(EntityLineage, ReplaceDropsTheOldTagFromItsSet) {
  OldEntityToNewEntitiesMap map;
  const int bc[2] = {B, C}, de[2] = {D, E};
  ASSERT_EQ(AddToOldEntityToNewEntitiesMap(&map, A, 2, bc), TW_OK);
  ASSERT_EQ(ReplaceInOldEntityToNewEntitiesMapForRebend(&map, B, 2, de), TW_OK);
  EXPECT_EQ(map, (OldEntityToNewEntitiesMap{{A, Members{A, C, D, E}}}));
  // A tag no set holds becomes its own key, holding only the new tags.
  ASSERT_EQ(ReplaceInOldEntityToNewEntitiesMapForRebend(&map, X, 2, de), TW_OK);
  EXPECT_EQ(map.at(X), (Members{D, E}));
  // Replacing the key itself keeps the key.
  ASSERT_EQ(ReplaceInOldEntityToNewEntitiesMapForRebend(&map, A, 1, bc), TW_OK);
  // A leaves its set {A, C, D, E} while B and C come in; C was there already and is held once.
  EXPECT_EQ(map.at(A), (Members{B, C, D, E}));
}

TEST(EntityLineage, BadArgumentsAreRefusedWithTheirMessageAndChangeNothing) {
  const int bc[2] = {B, C};
  struct Case {
    int old;
    int count;
    const int *tags;
  } cases[] = {{A, 0, bc}, {0, 2, bc}, {A, 2, nullptr}};
  for (bool replace : {false, true}) {
    for (const Case &c : cases) {
      // The unrelated entry lets the comparison catch a refused call that clears the map as well
      // as one that adds to it.
      OldEntityToNewEntitiesMap map{{X, Members{X}}};
      const OldEntityToNewEntitiesMap before = map;
      testing::internal::CaptureStderr();
      const int status = replace ? ReplaceInOldEntityToNewEntitiesMapForRebend(&map, c.old, c.count, c.tags)
                                 : AddToOldEntityToNewEntitiesMap(&map, c.old, c.count, c.tags);
      const std::string out = testing::internal::GetCapturedStderr();
      EXPECT_EQ(status, TW_E_INVALIDARG);
      EXPECT_EQ(map, before);
      EXPECT_EQ(out, replace ? "Failed in ReplaceInOldEntityToNewEntitiesMapForRebend\n"
                             : "Failed in AddToOldEntityToNewEntitiesMap\n");
    }
  }
}

TEST(EntityLineage, NegativeCountFilesOnlyTheOldTag) {
  OldEntityToNewEntitiesMap map;
  const int bc[2] = {B, C};
  // Unlike zero, a count of -1 is accepted, and the array is then not read into the set.
  ASSERT_EQ(AddToOldEntityToNewEntitiesMap(&map, A, -1, bc), TW_OK);
  EXPECT_EQ(map, (OldEntityToNewEntitiesMap{{A, Members{A}}}));
}

}  // namespace

}  // namespace entity_lineage_test
