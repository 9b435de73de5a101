// TWGrowableArray: the library's one array container, for plain-data elements. Elements are
// copied byte for byte and new ones are zero-filled; no constructor or destructor of T runs
// beyond what new[] does.
//
// Growth (SetSize beyond the capacity): the capacity grows by grow-by, or, when grow-by is 0,
// by the current size / 8 clamped to 4..1024, and never to less than the requested size. The
// first allocation takes exactly the requested size. SetSize(0) frees the storage.
//
// Indexes are checked: an index or count outside the array makes the member refuse with
// TW_E_INVALIDARG and change nothing (and assert in debug builds). GetAt, which has no status,
// answers a zero-filled element for an index outside the array.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "base/common.h"
#include "math/tw_math.h"

namespace tw::detail {

// Misuse by the caller: loud in debug builds; in release builds the caller's own answer (a -1, a
// zero, a null node) reports it.
inline void FlagOutOfRange() { assert(!"index or count out of range"); }
// The same misuse where the answer is a status: a refusal.
[[nodiscard]] inline TWStatus RefuseOutOfRange() {
  FlagOutOfRange();
  return TW_E_INVALIDARG;
}

}  // namespace tw::detail

template <typename T>
struct TWGrowableArray {
  static_assert(std::is_trivially_copyable_v<T>, "elements are copied byte for byte");

  T *data = nullptr;
  std::int32_t size = 0;
  std::int32_t capacity = 0;
  std::int32_t growBy = 0;  // 0: automatic

  TWGrowableArray() = default;
  TWGrowableArray(const TWGrowableArray &other) : growBy(other.growBy) { CopyFrom(other); }
  TWGrowableArray &operator=(const TWGrowableArray &other) {
    if (this != &other) {
      Destroy();
      growBy = other.growBy;
      CopyFrom(other);
    }
    return *this;
  }
  TWGrowableArray(TWGrowableArray &&other) noexcept { TakeFrom(other); }
  TWGrowableArray &operator=(TWGrowableArray &&other) noexcept {
    if (this != &other) {
      Destroy();
      TakeFrom(other);
    }
    return *this;
  }
  ~TWGrowableArray() { Destroy(); }

  // {null, 0, 0, 0}. For storage that holds no array yet; it does not free.
  void Construct() {
    data = nullptr;
    size = capacity = growBy = 0;
  }
  // Frees the storage; the array is then {null, 0, 0, grow-by kept}.
  void FreeData() {
    delete[] data;
    data = nullptr;
    size = capacity = 0;
  }
  void Destroy() {
    FreeData();
    growBy = 0;
  }

  std::int32_t GetSize() const { return size; }

  // newGrowBy -1 keeps the stored grow-by. A negative size (or grow-by below -1) is refused.
  [[nodiscard]] TWStatus SetSize(std::int32_t newSize, std::int32_t newGrowBy = -1) {
    if (newSize < 0 || newGrowBy < -1) return tw::detail::RefuseOutOfRange();
    if (newGrowBy != -1) growBy = newGrowBy;
    if (newSize == 0)
      FreeData();
    else
      GrowTo(newSize);
    return TW_OK;
  }

  [[nodiscard]] TWStatus SetAtGrow(std::int32_t index, const T &value) {
    if (index < 0 || index == std::numeric_limits<std::int32_t>::max()) return tw::detail::RefuseOutOfRange();
    const T v = value;  // value may live in the storage that SetSize replaces
    if (index >= size) GrowTo(index + 1);
    data[index] = v;
    return TW_OK;
  }

  // The index of the new element, or -1 when the array is full to the 32-bit limit.
  std::int32_t Add(const T &value) {
    if (size == std::numeric_limits<std::int32_t>::max()) {
      tw::detail::FlagOutOfRange();
      return -1;
    }
    const T v = value;
    const std::int32_t index = size;
    GrowTo(size + 1);
    data[index] = v;
    return index;
  }

  // Stores value in `count` slots from index, moving the elements from index up by count; an
  // index at or beyond the size first grows the array to index + count. count 0 does nothing.
  [[nodiscard]] TWStatus InsertAt(std::int32_t index, const T &value, std::int32_t count = 1) {
    if (index < 0 || count < 0) return tw::detail::RefuseOutOfRange();
    if (count == 0) return TW_OK;
    const std::int64_t end = static_cast<std::int64_t>(index < size ? size : index) + count;
    if (end > std::numeric_limits<std::int32_t>::max()) return tw::detail::RefuseOutOfRange();
    const T v = value;
    if (index < size) {
      const std::int32_t oldSize = size;
      GrowTo(size + count);
      std::memmove(static_cast<void *>(data + index + count), data + index,
                   sizeof(T) * static_cast<std::size_t>(oldSize - index));
      ZeroFill(index, index + count);
    } else {
      GrowTo(index + count);
    }
    for (std::int32_t i = 0; i < count; ++i) data[index + i] = v;
    return TW_OK;
  }

  [[nodiscard]] TWStatus InsertArrayAt(std::int32_t index, const TWGrowableArray &other) {
    if (other.size == 0) return index < 0 ? tw::detail::RefuseOutOfRange() : TW_OK;
    if (&other == this) {
      const TWGrowableArray copy(other);  // inserting into itself would read moved elements
      return InsertArrayAt(index, copy);
    }
    const TWStatus st = InsertAt(index, other.data[0], other.size);
    if (st != TW_OK) return st;
    std::memcpy(static_cast<void *>(data + index), other.data, sizeof(T) * static_cast<std::size_t>(other.size));
    return TW_OK;
  }

  // Removes count elements from index; refused unless index..index + count - 1 lie in the array.
  [[nodiscard]] TWStatus RemoveAt(std::int32_t index, std::int32_t count = 1) {
    if (index < 0 || count < 0 || static_cast<std::int64_t>(index) + count > size)
      return tw::detail::RefuseOutOfRange();
    const std::int32_t behind = size - index - count;
    if (behind > 0)
      std::memmove(static_cast<void *>(data + index), data + index + count,
                   sizeof(T) * static_cast<std::size_t>(behind));
    size -= count;
    return TW_OK;
  }

  // Removes every element the predicate picks; the others keep their order. Nothing to refuse.
  template <typename Pred>
  void RemoveIf(Pred pick) {
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < size; ++i)
      if (!pick(data[i])) data[kept++] = data[i];
    size = kept;
  }

  // Storage of exactly size elements (none when empty).
  void FreeExtra() {
    if (capacity == size) return;
    T *exact = nullptr;
    if (size > 0) {
      exact = new T[static_cast<std::size_t>(size)];
      std::memcpy(static_cast<void *>(exact), data, sizeof(T) * static_cast<std::size_t>(size));
    }
    delete[] data;
    data = exact;
    capacity = size;
  }

  T GetAt(std::int32_t index) const {
    if (index < 0 || index >= size) {
      tw::detail::FlagOutOfRange();
      T zero;
      std::memset(static_cast<void *>(&zero), 0, sizeof(T));
      return zero;
    }
    return data[index];
  }

  [[nodiscard]] TWStatus SetAt(std::int32_t index, const T &value) {
    if (index < 0 || index >= size) return tw::detail::RefuseOutOfRange();
    data[index] = value;
    return TW_OK;
  }

 private:
  // Sets a positive size, keeping the elements below it and zeroing those above the old size; the
  // grow steps of SetSize after its checks, for the members that know their size is valid.
  void GrowTo(std::int32_t newSize) {
    if (!data) {
      data = new T[static_cast<std::size_t>(newSize)];
      std::memset(static_cast<void *>(data), 0, sizeof(T) * static_cast<std::size_t>(newSize));
      size = capacity = newSize;
      return;
    }
    if (newSize <= capacity) {
      if (newSize > size) ZeroFill(size, newSize);
      size = newSize;
      return;
    }
    std::int64_t step = growBy;
    if (step == 0) step = size / 8 < 4 ? 4 : (size / 8 > 1024 ? 1024 : size / 8);
    std::int64_t wanted = static_cast<std::int64_t>(capacity) + step;
    if (wanted < newSize) wanted = newSize;
    if (wanted > std::numeric_limits<std::int32_t>::max()) wanted = std::numeric_limits<std::int32_t>::max();
    T *grown = new T[static_cast<std::size_t>(wanted)];
    std::memcpy(static_cast<void *>(grown), data, sizeof(T) * static_cast<std::size_t>(size));
    delete[] data;
    data = grown;
    ZeroFill(size, newSize);
    size = newSize;
    capacity = static_cast<std::int32_t>(wanted);
  }

  void ZeroFill(std::int32_t from, std::int32_t to) {
    std::memset(static_cast<void *>(data + from), 0, sizeof(T) * static_cast<std::size_t>(to - from));
  }
  void CopyFrom(const TWGrowableArray &other) {
    if (other.size > 0) {
      data = new T[static_cast<std::size_t>(other.size)];
      std::memcpy(static_cast<void *>(data), other.data, sizeof(T) * static_cast<std::size_t>(other.size));
    }
    size = capacity = other.size;
  }
  void TakeFrom(TWGrowableArray &other) {
    data = std::exchange(other.data, nullptr);
    size = std::exchange(other.size, 0);
    capacity = std::exchange(other.capacity, 0);
    growBy = std::exchange(other.growBy, 0);
  }
};

// Pair of 32-bit values, the element of the tag-pair and id-pair arrays.
struct TWIntPair {
  std::int32_t first;
  std::int32_t second;
};
inline TWIntPair *TWInitIntPair(TWIntPair *p) {
  p->first = 0;
  p->second = 0;
  return p;
}

using TWIntArray = TWGrowableArray<std::int32_t>;
// Points of three doubles, the rails of a frame sequence among them.
struct TWPointArray : TWGrowableArray<TWPoint3> {
  using TWGrowableArray<TWPoint3>::Add;
  // The index of the new point, or -1 when the array is full.
  std::int32_t Add(double x, double y, double z) { return Add(TWPoint3{x, y, z}); }
};
