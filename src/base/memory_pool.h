// TWMemoryPool: an arena over the memory services. Allocation moves a pointer through the
// current block; nothing is given back before the whole pool is destroyed. Every new block is
// at least twice as large as the one before, and a request never spans two blocks.
#pragma once

#include <cstddef>
#include <cstdint>

// One block of pool memory.
struct TWPoolBlock {
  unsigned char *base = nullptr;      // from SM_alloc_persistent; null when that failed
  unsigned char *nextFree = nullptr;
  std::uint32_t bytesLeft = 0;
  TWPoolBlock *next = nullptr;        // link in the pool's partly used or exhausted list

  TWPoolBlock() = default;
  TWPoolBlock(const TWPoolBlock &) = delete;
  TWPoolBlock &operator=(const TWPoolBlock &) = delete;
  ~TWPoolBlock() { FreeMemory(); }

  // Takes `size` bytes from the memory services; a failed allocation leaves the block empty.
  void Init(std::uint32_t size);
  // The next n bytes, or null (block unchanged) when the block has no memory or fewer than n
  // bytes left.
  void *Allocate(std::uint32_t n);
  void FreeMemory();
};

struct TWMemoryPool {
  // Requests are rounded up to this, so that every pointer handed out is aligned for any type.
  static constexpr std::uint32_t kAlignment = alignof(std::max_align_t);
  static constexpr std::uint32_t kBlockGranule = 65536;

  TWPoolBlock *current = nullptr;
  TWPoolBlock *partlyUsed = nullptr;
  TWPoolBlock *exhausted = nullptr;
  std::uint32_t blockSize = 0;

  explicit TWMemoryPool(std::uint32_t initialSize) { Construct(initialSize); }
  TWMemoryPool(const TWMemoryPool &) = delete;
  TWMemoryPool &operator=(const TWMemoryPool &) = delete;
  ~TWMemoryPool() { Destroy(); }

  // First block of initialSize rounded up to a multiple of 64 KB (at least 64 KB).
  void Construct(std::uint32_t initialSize);
  // count * size bytes, or null when the memory services give none or the request does not fit
  // in 32 bits.
  void *Allocate(std::size_t count, std::size_t size);
  // Frees every block; the pool is then empty and may be destroyed again harmlessly.
  void Destroy();
};

// Memory callbacks for hosts that route their allocations through the library.
// Mode 0x4000: 1, nothing done. Mode 0x8000: frees a non-null pointer with SM_free, 1.
// Any other mode: 0.
[[nodiscard]] int TWMemoryFreeCallback(void *p, int mode);
// Mode 0x2000 or a null pointer: a new block of `size` bytes. Otherwise the pointer is checked
// with SM_validate and returned.
void *TWMemoryAllocCallback(void *p, std::size_t size, int mode);
