#include "memory/sm_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace {

constexpr std::uint64_t kLiveMagic = 0x534D424C4F434B31ull;  // "SMBLOCK1"
constexpr std::uint64_t kFreedMagic = 0x534D46524545440Aull;

// 16 bytes keep the caller's bytes aligned like malloc's.
struct alignas(alignof(std::max_align_t)) BlockHeader {
  std::uint64_t magic;
  std::size_t size;
};

// Start of the caller's bytes -> size, for every live block. The registry, not the header,
// decides whether a pointer is ours, so a foreign pointer is never dereferenced.
struct Registry {
  std::mutex lock;
  std::map<std::uintptr_t, std::size_t> live;
};

Registry &registry() {
  static Registry *r = new Registry;  // outlives every static that frees memory at exit
  return *r;
}

BlockHeader *headerOf(void *user) {
  return reinterpret_cast<BlockHeader *>(static_cast<char *>(user) - sizeof(BlockHeader));
}

void *allocateBlock(std::size_t size, bool zero) {
  if (size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  void *raw = zero ? std::calloc(1, sizeof(BlockHeader) + size) : std::malloc(sizeof(BlockHeader) + size);
  if (!raw) return nullptr;
  auto *h = static_cast<BlockHeader *>(raw);
  h->magic = kLiveMagic;
  h->size = size;
  void *user = h + 1;
  Registry &r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  try {
    r.live[reinterpret_cast<std::uintptr_t>(user)] = size;
  } catch (const std::bad_alloc &) {
    std::free(raw);
    return nullptr;
  }
  return user;
}

// True when p is the start of a live block with an intact header; the caller holds the lock.
bool isLiveStart(Registry &r, void *p) {
  auto it = r.live.find(reinterpret_cast<std::uintptr_t>(p));
  return it != r.live.end() && headerOf(p)->magic == kLiveMagic;
}

}  // namespace

void *SM_alloc_persistent(std::size_t size) { return allocateBlock(size, false); }

void *SM_calloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  return allocateBlock(count * size, true);
}

void *SM_realloc(void *p, std::size_t size) {
  if (!p) return SM_alloc_persistent(size);
  std::size_t oldSize = 0;
  {
    Registry &r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    if (!isLiveStart(r, p)) return nullptr;
    oldSize = headerOf(p)->size;
  }
  if (size == 0) {
    SM_free(p);
    return nullptr;
  }
  void *q = SM_alloc_persistent(size);
  if (!q) return nullptr;
  std::memcpy(q, p, oldSize < size ? oldSize : size);
  SM_free(p);
  return q;
}

void SM_free(void *p) {
  if (!p) return;
  Registry &r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  if (!isLiveStart(r, p)) return;
  r.live.erase(reinterpret_cast<std::uintptr_t>(p));
  BlockHeader *h = headerOf(p);
  h->magic = kFreedMagic;
  std::free(h);
}

int SM_validate(const void *p) {
  if (!p) return 0;
  const auto addr = reinterpret_cast<std::uintptr_t>(p);
  Registry &r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.live.upper_bound(addr);
  if (it == r.live.begin()) return 0;
  --it;
  const std::uintptr_t start = it->first;
  const std::size_t size = it->second;
  if (addr != start && addr - start >= size) return 0;
  const BlockHeader *h = headerOf(reinterpret_cast<void *>(start));
  return h->magic == kLiveMagic && h->size == size ? 1 : 0;
}
