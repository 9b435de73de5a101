#include "sheetmetal/sm_id_array.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cstring>
#include <vector>

#include "kernel_fixtures.h"

namespace sm_id_array_test {

namespace {

// Both id arrays offer the same two-word members; every case runs on each.
template <typename A>
class IdArrays : public ::testing::Test {};
using ArrayTypes = ::testing::Types<TWSMIDArray, TWIdentPairArray>;
TYPED_TEST_SUITE(IdArrays, ArrayTypes);

// The two words of an element, whatever the element's member names.
template <typename A>
std::pair<int, int> Words(A &a, int i) {
  int w[2];
  std::memcpy(w, a.ElementAt(i), sizeof w);
  return {w[0], w[1]};
}

TYPED_TEST(IdArrays, AddGrowsByFourAfterAnExactFirstAllocation) {
  TypeParam a;
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.GetSize(), 0);
  const int expected[] = {1, 5, 5, 5, 5, 9};  // after the 1st to the 6th Add
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(a.Add(10 + i, 20 + i), i);
    EXPECT_EQ(a.capacity, expected[i]) << "after Add " << i + 1;
  }
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Words(a, i), std::make_pair(10 + i, 20 + i));
}

TYPED_TEST(IdArrays, SetAtGrowZeroesTheElementsItPassesOver) {
  TypeParam a;
  (void)a.SetAtGrow(10, 7, 8);
  EXPECT_EQ(a.GetSize(), 11);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Words(a, i), std::make_pair(0, 0)) << i;
  EXPECT_EQ(Words(a, 10), std::make_pair(7, 8));
  (void)a.SetAtGrow(3, 1, 2);  // inside the size: stored, nothing grows
  EXPECT_EQ(a.GetSize(), 11);
  EXPECT_EQ(Words(a, 3), std::make_pair(1, 2));
}

TYPED_TEST(IdArrays, SizeZeroReleasesButKeepsTheGrowBy) {
  TypeParam a;
  (void)a.SetSize(0, -1);  // never allocated: stays all zero
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.capacity, 0);
  EXPECT_EQ(a.growBy, 0);
  (void)a.SetSize(3, 16);
  (void)a.SetSize(0, -1);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.capacity, 0);
  EXPECT_EQ(a.growBy, 16);
  a.Add(1, 1);
  a.Add(2, 2);
  EXPECT_EQ(a.capacity, 17);  // 1 + the kept step
  (void)a.SetSize(a.GetSize(), 0);  // an explicit 0 is stored and selects the automatic step
  EXPECT_EQ(a.growBy, 0);
  a.RemoveAll();
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.capacity, 0);
}

TEST(IdentPairArray, RemapsIdentifiersOfMovedEntitiesFromOldToNew) {
  // Construction lines stand in for the surfaces a part hands to another: each is recorded as
  // {identifier, tag}, "moved" by copying, and its second member becomes the copy's identifier.
  std::vector<QZ_tag_t> lines;
  for (int i = 0; i < 6; ++i) lines.push_back(kbt::Line(i, 0, 0, 0, 0, 1));
  TWIdentPairArray pairs;
  for (QZ_tag_t line : lines) {
    int ident = 0;
    ASSERT_EQ(QZ_ENTITY_ask_identifier(line, &ident), 0);
    pairs.Add(ident, line);
  }
  std::vector<int> newIdents;
  for (int i = 0; i < pairs.GetSize(); ++i) {
    QZ_tag_t copy = 0;
    ASSERT_EQ(QZ_ENTITY_copy(pairs.ElementAt(i)->second, &copy), 0);
    int ident = 0;
    ASSERT_EQ(QZ_ENTITY_ask_identifier(copy, &ident), 0);
    newIdents.push_back(ident);
    (void)pairs.SetAtGrow(i, pairs.ElementAt(i)->first, ident);
  }
  ASSERT_EQ(pairs.GetSize(), 6);
  for (int i = 0; i < 6; ++i) {
    int old = 0;
    ASSERT_EQ(QZ_ENTITY_ask_identifier(lines[i], &old), 0);
    EXPECT_EQ(pairs.ElementAt(i)->first, old);
    EXPECT_EQ(pairs.ElementAt(i)->second, newIdents[i]);
    EXPECT_NE(pairs.ElementAt(i)->second, old);
  }
}

TEST(SMIDArray, MembershipTestFindsOnlyWholeIds) {
  TWSMIDArray ids;
  ids.Add(5, 1);
  ids.Add(TWSMID{6, 2});
  const TWSMID present{6, 2}, halfMatch{5, 2};
  EXPECT_NE(TWSMIDArrayHasElem(&ids, &present), 0);
  EXPECT_EQ(TWSMIDArrayHasElem(&ids, &halfMatch), 0);
}

}  // namespace

}  // namespace sm_id_array_test
