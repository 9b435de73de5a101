// Kernel-private: a list that holds its first few elements in itself.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace qzk {

// A body's view keeps a short list per face, loop, edge and vertex (two fins an edge, three or
// four edges a vertex): held in place, they cost no allocation to make, copy or free, where a
// std::vector costs one or more each. Reads as a vector of T; a copy into a vector is asked for by name.
template <typename T, size_t N>
class SmallList {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  SmallList() = default;
  SmallList(const SmallList &o) { assign(o.begin(), o.end()); }
  SmallList(SmallList &&o) noexcept { take(o); }
  SmallList &operator=(const SmallList &o) {
    if (this != &o) {
      size_ = 0;
      assign(o.begin(), o.end());
    }
    return *this;
  }
  SmallList &operator=(SmallList &&o) noexcept {
    if (this != &o) {
      heap_.reset();
      take(o);
    }
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T *data() const { return heap_ ? heap_.get() : held_; }
  T *data() { return heap_ ? heap_.get() : held_; }
  const T *begin() const { return data(); }
  const T *end() const { return data() + size_; }
  T *begin() { return data(); }
  T *end() { return data() + size_; }
  const T &operator[](size_t i) const { return data()[i]; }
  T &operator[](size_t i) { return data()[i]; }
  const T &front() const { return data()[0]; }
  const T &back() const { return data()[size_ - 1]; }

  void reserve(size_t n) {
    if (n <= capacity_) return;
    std::unique_ptr<T[]> grown(new T[n]);
    std::copy(begin(), end(), grown.get());
    heap_ = std::move(grown);
    capacity_ = static_cast<uint32_t>(n);
  }
  void push_back(T x) {
    if (size_ == capacity_) reserve(2 * static_cast<size_t>(capacity_));
    data()[size_++] = x;
  }
  void clear() { size_ = 0; }

  explicit operator std::vector<T>() const { return std::vector<T>(begin(), end()); }
  bool operator==(const SmallList &o) const { return std::equal(begin(), end(), o.begin(), o.end()); }
  bool operator!=(const SmallList &o) const { return !(*this == o); }

 private:
  template <typename It>
  void assign(It first, It last) {
    reserve(static_cast<size_t>(last - first));
    std::copy(first, last, data());
    size_ = static_cast<uint32_t>(last - first);
  }
  void take(SmallList &o) {
    size_ = o.size_;
    if (o.heap_) {
      heap_ = std::move(o.heap_);
      capacity_ = o.capacity_;
    } else {
      std::copy(o.held_, o.held_ + o.size_, held_);
      capacity_ = N;
    }
    o.size_ = 0;
    o.capacity_ = N;
  }

  T held_[N];
  std::unique_ptr<T[]> heap_;
  uint32_t size_ = 0, capacity_ = N;
};

}  // namespace qzk
