/*
 * Pins down how the growable array allocates, moves and clears its elements, first with integers
 * and then with records and points. The helpers build an array from a list and copy it out to a
 * std::vector for comparison. Capacities are checked as exact numbers, so a change of the growth
 * rule fails here even when the contents stay right. Out-of-range use has two tests, because debug
 * builds assert where release builds answer an error code.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/growable_array.h"
#include "math/tw_math.h"

namespace {

std::vector<int> Values(const TWIntArray &a) { return std::vector<int>(a.data, a.data + a.size); }

TWIntArray Filled(std::initializer_list<int> values) {
  TWIntArray a;
  for (int v : values) a.Add(v);
  return a;
}

TEST(GrowableArray, CapacitiesWhenAddingOneByOne) {
  TWIntArray a;
  EXPECT_EQ(a.data, nullptr);
  std::vector<int> capacities;
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(a.Add(i), i);
    if (capacities.empty() || capacities.back() != a.capacity) capacities.push_back(a.capacity);
  }
  // The first allocation is exact, then each step is an eighth of the size but at least 4. Up to
  // 41 the step is 4; 41 / 8 = 5 gives 46 and then 51, 51 / 8 = 6 gives 57, and 57 / 8 = 7 gives
  // 64.
  EXPECT_EQ(capacities, (std::vector<int>{1, 5, 9, 13, 17, 21, 25, 29, 33, 37, 41, 46, 51, 57, 64}));
  for (int i = 0; i < 64; ++i) EXPECT_EQ(a.data[i], i);
}

// The new capacity is the larger of the request and the old capacity plus the step. From 9000 an
// eighth would be 1125, the clamp makes it 1024, and the result is 10024.
TEST(GrowableArray, GrowthStepTable) {
  struct Case {
    int initial, growBy, requested, capacity;
  } cases[] = {
      {10, 100, 11, 110},     // explicit grow-by
      {10, 3, 11, 13},
      {10, 0, 11, 14},        // size / 8 below 4: step 4
      {40, 0, 41, 45},        // size / 8 = 5
      {9000, 0, 9001, 10024}, // step clamped to 1024
      {10, 0, 100, 100},      // never less than requested
      {10, 100, 500, 500},
  };
  for (const Case &c : cases) {
    TWIntArray a;
    ASSERT_EQ(a.SetSize(c.initial, c.growBy), TW_OK);
    EXPECT_EQ(a.capacity, c.initial);  // the first allocation is exact
    a.data[c.initial - 1] = 77;
    // A grow-by of -1 keeps the stored one, as the growBy check below confirms.
    ASSERT_EQ(a.SetSize(c.requested, -1), TW_OK);
    EXPECT_EQ(a.capacity, c.capacity) << c.initial << " by " << c.growBy << " to " << c.requested;
    EXPECT_EQ(a.size, c.requested);
    EXPECT_EQ(a.growBy, c.growBy);
    EXPECT_EQ(a.data[c.initial - 1], 77);
    for (int i = c.initial; i < c.requested; ++i) ASSERT_EQ(a.data[i], 0);
  }
}

TEST(GrowableArray, SizeZeroFreesAndRegrowthIsExactAndZeroed) {
  TWIntArray a = Filled({1, 2, 3, 4, 5, 6});
  ASSERT_EQ(a.SetSize(0), TW_OK);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.capacity, 0);
  ASSERT_EQ(a.SetSize(5), TW_OK);
  // Freed storage makes this a first allocation again, so the capacity is 5 with no step added.
  EXPECT_EQ(a.capacity, 5);
  EXPECT_EQ(Values(a), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST(GrowableArray, ShrinkThenGrowInsideCapacityZeroFills) {
  TWIntArray a = Filled({1, 2, 3, 4, 5});
  const int *storage = a.data;
  ASSERT_EQ(a.SetSize(2), TW_OK);
  ASSERT_EQ(a.SetSize(4), TW_OK);
  EXPECT_EQ(a.data, storage);  // no reallocation
  // Slots 2 and 3 held 3 and 4 before the shrink; growing must clear them even though the memory
  // was never given back.
  EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 0, 0}));
}

TEST(GrowableArray, InsertAndRemoveAtEnds) {
  TWIntArray a = Filled({1, 2, 3});
  ASSERT_EQ(a.InsertAt(0, 9, 2), TW_OK);
  EXPECT_EQ(Values(a), (std::vector<int>{9, 9, 1, 2, 3}));
  ASSERT_EQ(a.InsertAt(5, 8), TW_OK);  // at the end
  EXPECT_EQ(Values(a), (std::vector<int>{9, 9, 1, 2, 3, 8}));
  ASSERT_EQ(a.InsertAt(8, 7), TW_OK);  // beyond the end: the gap is zero-filled
  EXPECT_EQ(Values(a), (std::vector<int>{9, 9, 1, 2, 3, 8, 0, 0, 7}));
  const int capacity = a.capacity;
  ASSERT_EQ(a.RemoveAt(7, 2), TW_OK);  // the last elements: only the size falls
  EXPECT_EQ(a.capacity, capacity);
  EXPECT_EQ(Values(a), (std::vector<int>{9, 9, 1, 2, 3, 8, 0}));
  ASSERT_EQ(a.RemoveAt(0, 2), TW_OK);
  EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3, 8, 0}));
  ASSERT_EQ(a.InsertAt(2, 5, 0), TW_OK);  // count 0: nothing
  EXPECT_EQ(a.size, 5);

  ASSERT_EQ(a.SetAtGrow(6, 4), TW_OK);
  EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3, 8, 0, 0, 4}));
  a.FreeExtra();
  EXPECT_EQ(a.capacity, 7);
  EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3, 8, 0, 0, 4}));
}

TEST(GrowableArray, InsertArrayIncludingItself) {
  TWIntArray a = Filled({1, 2, 3});
  TWIntArray b = Filled({7, 8});
  ASSERT_EQ(a.InsertArrayAt(1, b), TW_OK);
  EXPECT_EQ(Values(a), (std::vector<int>{1, 7, 8, 2, 3}));
  ASSERT_EQ(a.InsertArrayAt(0, TWIntArray{}), TW_OK);
  EXPECT_EQ(a.size, 5);
  TWIntArray c = Filled({4, 5});
  // The source is the array being opened up: its 5 moves aside to make the gap, so copying naively
  // from the old positions would go wrong.
  ASSERT_EQ(c.InsertArrayAt(1, c), TW_OK);
  EXPECT_EQ(Values(c), (std::vector<int>{4, 4, 5, 5}));
}

TEST(GrowableArray, AddingOwnElementSurvivesReallocation) {
  TWIntArray a = Filled({11});
  // The argument lives in the storage that Add may replace. Going from 1 to 21 elements passes
  // capacities 5, 9, 13, 17 and 21, so the block is replaced five times.
  for (int i = 0; i < 20; ++i) a.Add(a.data[0]);
  EXPECT_EQ(a.size, 21);
  for (int v : Values(a)) EXPECT_EQ(v, 11);
}

TEST(GrowableArray, CopiesOwnTheirStorage) {
  TWIntArray a = Filled({1, 2});
  TWIntArray b(a);
  (void)b.SetAt(0, 5);
  EXPECT_EQ(a.GetAt(0), 1);
  EXPECT_NE(a.data, b.data);
  a = b;
  EXPECT_EQ(Values(a), (std::vector<int>{5, 2}));
  TWIntArray c(std::move(b));
  EXPECT_EQ(b.data, nullptr);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(c.size, 2);
}

TEST(GrowableArray, HoldsRecords) {
  TWGrowableArray<TWTmat> frames;
  TWTmat t = TWMathIdentityTmat();
  t.translation[1] = 4.0;
  (void)frames.SetAtGrow(2, t);
  // Skipped slots are zeros and not identity frames, so a caller must set them before using them
  // as transforms.
  EXPECT_EQ(frames.GetAt(0).scale, 0.0);  // zero-filled
  EXPECT_EQ(frames.GetAt(2).translation[1], 4.0);
  TWIntPair p{5, 6};
  TWInitIntPair(&p);
  EXPECT_EQ(p.first + p.second, 0);
}

TEST(GrowableArray, OutOfRangeAssertsInDebugBuilds) {
  TWIntArray a = Filled({1});
  // In release builds this macro just runs the statement, so the next line also checks that the
  // refused write changed nothing.
  EXPECT_DEBUG_DEATH((void)a.SetAt(1, 2), "out of range");
  EXPECT_EQ(a.GetAt(0), 1);
}

TEST(GrowableArray, OutOfRangeCallsAreRefused) {
#ifndef NDEBUG
  GTEST_SKIP() << "debug builds assert on out-of-range use";
#endif
  TWIntArray a = Filled({1, 2, 3});
  EXPECT_EQ(a.RemoveAt(2, 2), TW_E_INVALIDARG);
  EXPECT_EQ(a.RemoveAt(-1, 1), TW_E_INVALIDARG);
  EXPECT_EQ(a.RemoveAt(0, -1), TW_E_INVALIDARG);
  EXPECT_EQ(a.SetAt(3, 9), TW_E_INVALIDARG);
  EXPECT_EQ(a.SetAt(-1, 9), TW_E_INVALIDARG);
  EXPECT_EQ(a.SetAtGrow(-1, 9), TW_E_INVALIDARG);
  EXPECT_EQ(a.InsertAt(-1, 9), TW_E_INVALIDARG);
  EXPECT_EQ(a.InsertAt(0, 9, -2), TW_E_INVALIDARG);
  EXPECT_EQ(a.InsertArrayAt(-1, a), TW_E_INVALIDARG);
  EXPECT_EQ(a.SetSize(-1), TW_E_INVALIDARG);
  EXPECT_EQ(a.SetSize(2, -7), TW_E_INVALIDARG);
  EXPECT_EQ(a.GetAt(3), 0);
  EXPECT_EQ(a.GetAt(-1), 0);
  EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3}));  // nothing changed
  // The refused SetSize(2, -7) must not leave its grow-by behind either.
  EXPECT_EQ(a.growBy, 0);
}

}  // namespace

namespace {

TEST(PointArray, PointsAreAddedAndGrownZeroFilled) {
  TWPointArray points;
  EXPECT_EQ(points.Add(TWPoint3{1, 2, 3}), 0);
  ASSERT_EQ(points.SetSize(3, -1), TW_OK);
  EXPECT_EQ(points.GetAt(0).z, 3.0);
  EXPECT_EQ(points.GetAt(2).x, 0.0);
  // SetSize made indices 1 and 2 real elements, so the next point gets index 3.
  EXPECT_EQ(points.Add(TWPoint3{4, 5, 6}), 3);
  EXPECT_EQ(points.GetAt(3).y, 5.0);
}

// The coordinate form lands x, y, z in that order and answers the new index past any grown slots.
TEST(PointArray, CoordinatesAreAddedInOrder) {
  TWPointArray points;
  EXPECT_EQ(points.Add(-1.5, 2.25, 7.0), 0);
  ASSERT_EQ(points.SetSize(5, -1), TW_OK);
  EXPECT_EQ(points.Add(0.125, -3.0, 1e6), 5);
  const TWPoint3 first = points.GetAt(0), last = points.GetAt(5);
  EXPECT_EQ(first.x, -1.5);
  EXPECT_EQ(first.y, 2.25);
  EXPECT_EQ(first.z, 7.0);
  EXPECT_EQ(last.x, 0.125);
  EXPECT_EQ(last.y, -3.0);
  EXPECT_EQ(last.z, 1e6);
  EXPECT_EQ(points.GetSize(), 6);
}

}  // namespace
