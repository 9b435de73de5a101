/*
 * Tests the allocation helpers and the integer list built on chunked nodes. The list takes nodes
 * from chunks and reuses removed ones, so several checks compare node addresses as well as values.
 * The pool tests follow blocks as they move from current to partly used to exhausted, with byte
 * counts that depend on the exact order of requests. The last tests cover the memory callbacks,
 * which choose their action by a mode number, and the error hooks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/error_hooks.h"
#include "base/int_list.h"
#include "base/memory_pool.h"
#include "memory/sm_memory.h"

namespace pools_lists_test {

namespace {

// GetNext returns the value and moves the position on, so the loop header has no step of its own
// and ends when the position becomes null.
std::vector<int> Forward(TWIntList &l) {
  std::vector<int> v;
  for (TWIntList::Position pos = l.GetHeadPosition(); pos;) v.push_back(l.GetNext(pos));
  return v;
}

// Walking the back links separately catches an insert or removal that repaired only the forward
// ones.
std::vector<int> Backward(TWIntList &l) {
  std::vector<int> v;
  for (TWIntList::Position pos = l.GetTailPosition(); pos;) v.push_back(l.GetPrev(pos));
  return v;
}

TEST(IntList, NodesComeFromChunksAndAreReused) {
  TWIntList l(10);
  std::vector<TWIntList::Node *> nodes;
  for (int i = 0; i < 11; ++i) nodes.push_back(l.AddTail(i));
  for (int i = 1; i < 10; ++i) EXPECT_EQ(nodes[i], nodes[i - 1] + 1) << i;  // one chunk, first node first
  EXPECT_NE(nodes[10], nodes[9] + 1);                                      // the eleventh opens a chunk
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(nodes[0]) % alignof(std::max_align_t), 0u);

  ASSERT_EQ(l.RemoveAt(nodes[4]), TW_OK);
  EXPECT_EQ(l.GetCount(), 10);
  TWIntList::Node *again = l.AddHead(99);
  EXPECT_EQ(again, nodes[4]);  // the removed node, no new memory
  EXPECT_EQ(again->value, 99);
  EXPECT_EQ(Forward(l), (std::vector<int>{99, 0, 1, 2, 3, 5, 6, 7, 8, 9, 10}));
  l.RemoveAll();
  EXPECT_EQ(l.GetCount(), 0);
  EXPECT_EQ(l.GetHeadPosition(), nullptr);
  l.AddTail(1);  // usable after RemoveAll
  EXPECT_EQ(Forward(l), (std::vector<int>{1}));
}

TEST(IntList, LinksStayConsistent) {
  TWIntList l(3);
  TWIntList::Node *b = l.AddTail(2);
  l.AddHead(1);
  l.AddTail(4);
  l.InsertAfter(b, 3);
  l.InsertBefore(nullptr, 0);  // null: at the head
  l.InsertAfter(nullptr, 5);   // null: at the tail
  EXPECT_EQ(Forward(l), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Backward(l), (std::vector<int>{5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(l.RemoveHead(), 0);
  EXPECT_EQ(l.RemoveTail(), 5);
  EXPECT_EQ(Backward(l), (std::vector<int>{4, 3, 2, 1}));

  EXPECT_EQ(l.FindIndex(2)->value, 3);
  EXPECT_EQ(l.FindIndex(l.GetCount()), nullptr);
  EXPECT_EQ(l.FindIndex(-1), nullptr);
  l.AddTail(2);
  TWIntList::Node *first = l.Find(2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, b);
  // The search starts after the given node; starting at it would find the same 2 again.
  EXPECT_EQ(l.Find(2, first), l.GetTailPosition());
  EXPECT_EQ(l.Find(7), nullptr);

  TWIntList::Position pos = l.GetHeadPosition();
  l.GetNext(pos) = 10;  // GetNext answers a reference to the value
  EXPECT_EQ(l.GetHeadPosition()->value, 10);
}

TEST(IntList, AddListsKeepOrderIncludingSelf) {
  TWIntList a(4), b(4);
  for (int v : {1, 2}) a.AddTail(v);
  for (int v : {7, 8, 9}) b.AddTail(v);
  a.AddHeadList(&b);
  EXPECT_EQ(Forward(a), (std::vector<int>{7, 8, 9, 1, 2}));
  a.AddTailList(&b);
  EXPECT_EQ(Forward(a), (std::vector<int>{7, 8, 9, 1, 2, 7, 8, 9}));
  // The list grows while it is being read, so the copy has to stop at the original tail or it
  // would never end.
  b.AddTailList(&b);
  EXPECT_EQ(Forward(b), (std::vector<int>{7, 8, 9, 7, 8, 9}));
  b.AddHeadList(&b);
  EXPECT_EQ(b.GetCount(), 12);
  EXPECT_EQ(Backward(b), (std::vector<int>{9, 8, 7, 9, 8, 7, 9, 8, 7, 9, 8, 7}));
}

TEST(IntList, MisuseIsRefused) {
#ifndef NDEBUG
  GTEST_SKIP() << "debug builds assert on misuse";
#endif
  TWIntList l(2);
  EXPECT_EQ(l.RemoveHead(), 0);
  EXPECT_EQ(l.RemoveTail(), 0);
  EXPECT_EQ(l.RemoveAt(nullptr), TW_E_INVALIDARG);
  TWIntList::Node *n = l.AddTail(5);
  l.AddTail(6);
  ASSERT_EQ(l.RemoveAt(n), TW_OK);
  EXPECT_EQ(l.RemoveAt(n), TW_E_INVALIDARG);  // second removal would corrupt the free list
  EXPECT_EQ(l.InsertAfter(n, 1), nullptr);
  EXPECT_EQ(l.Find(6, n), nullptr);
  EXPECT_EQ(l.GetCount(), 1);
  TWIntList::Position none = nullptr;
  EXPECT_EQ(l.GetNext(none), 0);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(Forward(l), (std::vector<int>{6}));
}

TEST(ChunkChain, LinksChunksAndRefusesBadSizes) {
  TWChunkChain *head = nullptr;
  auto *a = static_cast<double *>(TWChunkChainAllocate(&head, 4, sizeof(double)));
  TWChunkChain *first = head;
  auto *b = static_cast<void **>(TWChunkChainAllocate(&head, 2, sizeof(void *)));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(head->previous, first);
  EXPECT_EQ(first->previous, nullptr);
  // Elements begin directly after the chunk header, so the header size also decides how they are
  // aligned.
  EXPECT_EQ(reinterpret_cast<unsigned char *>(b), reinterpret_cast<unsigned char *>(head) + sizeof(TWChunkChain));
  a[3] = 1.5;  // the whole element area is usable
  b[1] = &a[3];
  EXPECT_EQ(TWChunkChainAllocate(&head, 0, 8), nullptr);
  EXPECT_EQ(TWChunkChainAllocate(&head, 3, 0), nullptr);
  EXPECT_EQ(TWChunkChainAllocate(nullptr, 3, 8), nullptr);
  // The product of count and size does not fit in size_t; without a check it would wrap to a
  // smaller block.
  EXPECT_EQ(TWChunkChainAllocate(&head, 0x7fffffff, SIZE_MAX / 4), nullptr);
  EXPECT_EQ(head->previous, first);  // refusals leave the chain alone
  TWChunkChainFree(head);
  TWChunkChainFree(nullptr);
}

TEST(MemoryPool, BlockSizesAndRetirement) {
  TWMemoryPool pool(1);
  EXPECT_EQ(pool.blockSize, 65536u);
  TWPoolBlock *first = pool.current;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->bytesLeft, 65536u);

  // 70000 bytes do not fit in 65536, so the block size doubles once to 131072 and 61072 bytes stay
  // free.
  void *big = pool.Allocate(1, 70000);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(pool.blockSize, 131072u);
  EXPECT_NE(pool.current, first);
  EXPECT_EQ(pool.current->bytesLeft, 131072u - 70000u);
  EXPECT_EQ(pool.partlyUsed, first);  // retired with bytes left
  EXPECT_EQ(SM_validate(static_cast<char *>(big) + 69999), 1);

  // 64 * 1024 is 65536, all that the retired first block still has, so it is served from there and
  // the block moves to the exhausted list.
  void *exact = pool.Allocate(64, 1024);  // uses up the partly used block exactly
  EXPECT_EQ(exact, first->base);
  EXPECT_EQ(pool.partlyUsed, nullptr);
  EXPECT_EQ(pool.exhausted, first);

  // Doubling from 131072 passes 262144 and 524288 and stops at 1048576, the first size that holds
  // a million bytes.
  pool.Allocate(1, 1000000);  // doubles until the request fits
  EXPECT_EQ(pool.blockSize, 1048576u);
  EXPECT_EQ(pool.partlyUsed->bytesLeft, 131072u - 70000u);

  pool.Destroy();
  EXPECT_EQ(pool.current, nullptr);
  pool.Destroy();  // harmless again, and again in the destructor
}

TEST(MemoryPool, AlignmentAndLimits) {
  TWMemoryPool pool(0);
  EXPECT_EQ(pool.blockSize, 65536u);
  auto *a = static_cast<unsigned char *>(pool.Allocate(1, 3));
  auto *b = static_cast<unsigned char *>(pool.Allocate(3, 1));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(b - a, static_cast<std::ptrdiff_t>(TWMemoryPool::kAlignment));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % alignof(std::max_align_t), 0u);
  EXPECT_EQ(pool.Allocate(0x10000, 0x10000), nullptr);  // beyond 32 bits
  EXPECT_EQ(pool.Allocate(SIZE_MAX, 2), nullptr);
  // Each 3-byte request took 16 bytes, which gives the 32 used here.
  EXPECT_EQ(pool.current->bytesLeft, 65536u - 32u);  // refusals take nothing
}

TEST(MemoryPool, PoolBlockWithoutMemoryServesNothing) {
  TWPoolBlock block;
  EXPECT_EQ(block.Allocate(0), nullptr);
  block.Init(128);
  EXPECT_NE(block.Allocate(100), nullptr);
  EXPECT_EQ(block.Allocate(29), nullptr);  // not enough left: unchanged
  // 128 - 100 leaves 28: a block on its own does not round the request up, unlike the pool.
  EXPECT_EQ(block.bytesLeft, 28u);
}

// The mode number decides what the free callback does: 0x4000 reports success but keeps the
// memory, 0x8000 frees it and accepts null, and an unknown mode answers 0.
TEST(MemoryCallbacks, ModeTable) {
  void *p = SM_alloc_persistent(8);
  EXPECT_EQ(TWMemoryFreeCallback(p, 0x4000), 1);
  EXPECT_EQ(SM_validate(p), 1);  // 0x4000 frees nothing
  EXPECT_EQ(TWMemoryFreeCallback(p, 0x1234), 0);
  EXPECT_EQ(TWMemoryFreeCallback(p, 0x8000), 1);
  EXPECT_EQ(SM_validate(p), 0);
  EXPECT_EQ(TWMemoryFreeCallback(nullptr, 0x8000), 1);

  void *q = TWMemoryAllocCallback(nullptr, 16, 0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(TWMemoryAllocCallback(q, 16, 0), q);  // existing memory is handed back
  // Mode 0x2000 allocates anew even when memory is passed in. The old block stays with the caller,
  // which is why both are freed below.
  void *r = TWMemoryAllocCallback(q, 16, 0x2000);
  EXPECT_NE(r, q);
  EXPECT_EQ(SM_validate(r), 1);
  SM_free(q);
  SM_free(r);
}

TEST(ErrorHooks, TakeNoActionAndReportOne) {
  TWTraceError(0, 0, static_cast<std::int32_t>(0x80004005u), "Invalid sheet metal part: flanges crashed",
               __FILE__, __LINE__, "ErrorHooks");
  TWTraceFailedResult(0, 0, -1, nullptr, nullptr, 0, nullptr);
  // The hook answers 1 and returns, so execution continues after a reported assertion.
  EXPECT_EQ(TWAssertReport("grlResult_test", __FILE__, __LINE__), 1);
  TWAssertBreak();
}

}  // namespace

}  // namespace pools_lists_test
