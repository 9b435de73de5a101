/*
 * Checks the SM_ allocator through what a caller can see, with SM_validate as the probe: it
 * answers 1 for an address inside a live block and 0 once the block is freed or the address lies
 * outside it. The tests allocate, resize or free blocks, then probe their edges to learn the
 * recorded size. Misuse is expected to be refused quietly, leaving other blocks and foreign memory
 * untouched.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "memory/sm_memory.h"

namespace memory_test {

namespace {

TEST(SMMemory, ValidateKnowsLiveBlocksOnly) {
  auto *p = static_cast<unsigned char *>(SM_alloc_persistent(100));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
  EXPECT_EQ(SM_validate(p), 1);
  EXPECT_EQ(SM_validate(p + 99), 1);   // interior byte
  EXPECT_EQ(SM_validate(p + 100), 0);  // one past the end
  int local = 0;
  EXPECT_EQ(SM_validate(&local), 0);
  EXPECT_EQ(SM_validate(nullptr), 0);
  SM_free(p);
  EXPECT_EQ(SM_validate(p), 0);
}

TEST(SMMemory, FreeIgnoresForeignInteriorAndRepeatedPointers) {
  auto *p = static_cast<unsigned char *>(SM_alloc_persistent(32));
  auto *q = static_cast<unsigned char *>(SM_alloc_persistent(32));
  int local = 0;
  SM_free(&local);   // not ours: ignored, no crash
  SM_free(p + 8);    // not a block start: ignored
  EXPECT_EQ(SM_validate(p), 1);
  SM_free(p);
  SM_free(p);        // second release ignored
  SM_free(nullptr);
  EXPECT_EQ(SM_validate(q), 1);  // the other block is unharmed
  SM_free(q);
}

TEST(SMMemory, CallocZeroesAndRefusesOverflow) {
  auto *p = static_cast<unsigned char *>(SM_calloc(64, 3));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 192; ++i) EXPECT_EQ(p[i], 0) << i;
  EXPECT_EQ(SM_validate(p + 191), 1);
  SM_free(p);
  // The product is about twice SIZE_MAX, so it cannot be held in size_t and the call must return
  // null.
  EXPECT_EQ(SM_calloc(SIZE_MAX / 2, 4), nullptr);
}

TEST(SMMemory, ReallocKeepsContents) {
  auto *p = static_cast<char *>(SM_realloc(nullptr, 8));  // null allocates
  ASSERT_NE(p, nullptr);
  // Eight bytes include the terminator, which the string comparison after growing relies on.
  std::memcpy(p, "abcdefg", 8);
  auto *q = static_cast<char *>(SM_realloc(p, 4096));
  ASSERT_NE(q, nullptr);
  EXPECT_STREQ(q, "abcdefg");
  EXPECT_EQ(SM_validate(q + 4095), 1);
  auto *r = static_cast<char *>(SM_realloc(q, 3));
  ASSERT_NE(r, nullptr);
  // Shrinking to 3 bytes cuts off the terminator, so only raw bytes may be compared.
  EXPECT_EQ(std::memcmp(r, "abc", 3), 0);
  EXPECT_EQ(SM_validate(r + 3), 0);
  EXPECT_EQ(SM_realloc(r, 0), nullptr);  // zero size frees
  EXPECT_EQ(SM_validate(r), 0);
  int local = 5;
  EXPECT_EQ(SM_realloc(&local, 16), nullptr);  // foreign pointer refused
  EXPECT_EQ(local, 5);
}

TEST(SMMemory, ZeroSizeBlocksAreDistinct) {
  void *a = SM_alloc_persistent(0);
  void *b = SM_alloc_persistent(0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(SM_validate(a), 1);
  SM_free(a);
  SM_free(b);
}

}  // namespace

}  // namespace memory_test
