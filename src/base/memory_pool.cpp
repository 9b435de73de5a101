/*
 * Carves requests from blocks by advancing nextFree. Allocate tries the partly used blocks first,
 * then the current one, and otherwise retires the current block and starts a new one. Blocks with
 * nothing left sit in the exhausted list, which the search skips. Destroy frees all three places,
 * so every pointer handed out dies with the pool.
 */
#include "base/memory_pool.h"

#include "memory/sm_memory.h"

namespace {

// The 64-bit sum cannot wrap for 32-bit sizes: roundUp(65537, 65536) gives 131072.
std::uint64_t roundUp(std::uint64_t n, std::uint64_t granule) { return (n + granule - 1) / granule * granule; }

void pushFront(TWPoolBlock *&list, TWPoolBlock *block) {
  block->next = list;
  list = block;
}

void freeList(TWPoolBlock *&list) {
  while (list) {
    TWPoolBlock *next = list->next;
    delete list;  // memory first, record after
    list = next;
  }
}

}  // namespace

void TWPoolBlock::Init(std::uint32_t size) {
  FreeMemory();
  base = static_cast<unsigned char *>(SM_alloc_persistent(size));
  nextFree = base;
  bytesLeft = base ? size : 0;
}

void *TWPoolBlock::Allocate(std::uint32_t n) {
  if (!base || bytesLeft < n) return nullptr;
  SM_validate(nextFree);
  void *result = nextFree;
  nextFree += n;
  bytesLeft -= n;
  return result;
}

void TWPoolBlock::FreeMemory() {
  SM_free(base);
  base = nextFree = nullptr;
  bytesLeft = 0;
}

void TWMemoryPool::Construct(std::uint32_t initialSize) {
  partlyUsed = exhausted = nullptr;
  // A zero block size would never grow by doubling.
  const std::uint64_t size = initialSize == 0 ? kBlockGranule : roundUp(initialSize, kBlockGranule);
  blockSize = size > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(size);
  current = new TWPoolBlock;
  current->Init(blockSize);
}

void *TWMemoryPool::Allocate(std::size_t count, std::size_t size) {
  // Dividing tests the product before it can overflow, and a zero size skips the division.
  // Rounding can still pass the limit: 4294967295 single bytes round up to 4294967296, refused
  // below.
  if (size != 0 && count > UINT32_MAX / size) return nullptr;
  const std::uint64_t rounded = roundUp(static_cast<std::uint64_t>(count) * size, kAlignment);
  if (rounded > UINT32_MAX) return nullptr;
  const auto n = static_cast<std::uint32_t>(rounded);

  for (TWPoolBlock **link = &partlyUsed; *link; link = &(*link)->next) {
    TWPoolBlock *block = *link;
    if (block->bytesLeft < n) continue;
    void *p = block->Allocate(n);
    if (block->bytesLeft == 0) {
      *link = block->next;
      pushFront(exhausted, block);
    }
    return p;
  }

  if (current && current->bytesLeft >= n) {
    if (void *p = current->Allocate(n)) return p;
  }

  // The unused tail stays reachable for smaller requests through the partly used list.
  if (current) pushFront(current->bytesLeft > 0 ? partlyUsed : exhausted, current);
  current = new TWPoolBlock;
  std::uint64_t next = static_cast<std::uint64_t>(blockSize) * 2;
  while (next < n) next *= 2;
  // Doubling 2147483648 no longer fits 32 bits, so the new block is sized by the request alone.
  if (next > UINT32_MAX) {
    next = roundUp(n, kBlockGranule);
    if (next > UINT32_MAX) next = n;
  }
  blockSize = static_cast<std::uint32_t>(next);
  current->Init(blockSize);
  return current->Allocate(n);
}

void TWMemoryPool::Destroy() {
  delete current;
  current = nullptr;
  freeList(exhausted);
  freeList(partlyUsed);
}

int TWMemoryFreeCallback(void *p, int mode) {
  if (mode == 0x4000) return 1;
  if (mode == 0x8000) {
    if (p) SM_free(p);
    return 1;
  }
  return 0;
}

void *TWMemoryAllocCallback(void *p, std::size_t size, int mode) {
  if (mode == 0x2000 || !p) return SM_alloc_persistent(size);
  SM_validate(p);
  return p;
}
