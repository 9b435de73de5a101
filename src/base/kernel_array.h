// The one owner of memory the kernel hands back: move-only, released with QZ_MEMORY_free on
// every path. A kernel call fills it through out() and, for a counted array, count_out();
// readers take get(), [], span() or a range-for over the counted items.
#pragma once

#include <qz/qz.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

template <class T>
class TWKernelArray {
 public:
  TWKernelArray() = default;
  explicit TWKernelArray(T *p) : p_(p) {}
  TWKernelArray(TWKernelArray &&other) noexcept
      : p_(std::exchange(other.p_, nullptr)), count_(std::exchange(other.count_, 0)) {}
  TWKernelArray &operator=(TWKernelArray &&other) noexcept {
    if (this != &other) {
      ReleaseUnreported();
      p_ = std::exchange(other.p_, nullptr);
      count_ = std::exchange(other.count_, 0);
    }
    return *this;
  }
  TWKernelArray(const TWKernelArray &) = delete;
  TWKernelArray &operator=(const TWKernelArray &) = delete;
  ~TWKernelArray() { ReleaseUnreported(); }

  // The out-argument of a kernel call; anything held before is released first.
  T **out() {
    ReleaseUnreported();
    return &p_;
  }
  int *count_out() { return &count_; }
  [[nodiscard]] int count() const { return p_ ? count_ : 0; }
  T *get() const { return p_; }
  T &operator[](std::size_t i) const { return p_[i]; }
  explicit operator bool() const { return p_ != nullptr; }
  std::span<T> span(int count) const { return p_ && count > 0 ? std::span<T>(p_, count) : std::span<T>(); }
  std::span<T> span() const { return span(count_); }
  T *begin() const { return span().data(); }
  T *end() const { return begin() + span().size(); }
  // Hands the array to a caller who releases it (an out-argument whose contract says so).
  T *release() {
    count_ = 0;
    return std::exchange(p_, nullptr);
  }
  // The counted items as a vector; the array is released.
  std::vector<T> take() {
    std::span<T> s = span();
    std::vector<T> items(s.begin(), s.end());
    ReleaseUnreported();
    return items;
  }
  // Releases the array now: the kernel's code (0 when nothing was held). An array the kernel
  // refused to release stays held, so the destructor tries once more.
  [[nodiscard]] int reset() {
    if (!p_) return QZ_ERROR_no_errors;
    const int code = QZ_MEMORY_free(p_);
    if (code != QZ_ERROR_no_errors) return code;
    p_ = nullptr;
    count_ = 0;
    return code;
  }

 private:
  // A release where no caller reads the answer (a destructor, an assignment, a refill, a copy out):
  // an array the kernel refuses to free is only memory kept, never a changed result.
  void ReleaseUnreported() { (void)reset(); }

  T *p_ = nullptr;
  int count_ = 0;
};

// Releases an array that a kernel result record holds in one of its fields, and clears the field.
template <class T>
[[nodiscard]] int TWFreeKernelArray(T *&field) {
  return TWKernelArray<T>(std::exchange(field, nullptr)).reset();
}

// Releases the arrays that a record being emptied holds, and clears the fields. Each goes to an
// owner whose destructor releases it, so a refused release is dropped there, as it is for every
// kernel array; the record is emptied whatever the kernel answers.
template <class... T>
void TWReleaseKernelArrays(T *&...fields) {
  (TWKernelArray<T>(std::exchange(fields, nullptr)), ...);
}

// A kernel enquiry that lists an entity's tags (faces of a body, edges of a face...).
using TWKernelListEnquiry = QZ_error_t (*)(QZ_tag_t, int *, QZ_tag_t **);

// The enquiry's answer as a vector, written only on success: the kernel's code.
[[nodiscard]] inline int TWAskKernelList(TWKernelListEnquiry ask, int entity, std::vector<int> *out) {
  TWKernelArray<QZ_tag_t> tags;
  const int err = ask(entity, tags.count_out(), tags.out());
  if (err == QZ_ERROR_no_errors) *out = tags.take();
  return err;
}

// The same as a vector, empty when the enquiry fails; *ok (when given) says whether it succeeded.
inline std::vector<int> TWAskKernelList(TWKernelListEnquiry ask, int entity, bool *ok = nullptr) {
  std::vector<int> out;
  const bool good = TWAskKernelList(ask, entity, &out) == QZ_ERROR_no_errors;
  if (ok) *ok = good;
  return out;
}

// The faces of an edge as QZ_EDGE_ask_faces lists them (the faces of its fins in fin order, each
// once), held for reading in place.
class TWEdgeFaces {
 public:
  TWEdgeFaces() = default;
  // Asks at once; ok() says whether it succeeded.
  explicit TWEdgeFaces(int edge) { (void)Ask(edge); }
  // The kernel's code; the list is empty on failure.
  [[nodiscard]] int Ask(int edge) {
    code_ = QZ_EDGE_ask_faces(edge, faces_.count_out(), faces_.out());
    if (code_ != QZ_ERROR_no_errors) (void)faces_.reset();
    return code_;
  }
  bool ok() const { return code_ == QZ_ERROR_no_errors; }
  int count() const { return faces_.count(); }
  const int *begin() const { return faces_.begin(); }
  const int *end() const { return faces_.end(); }
  int operator[](int i) const { return faces_[static_cast<std::size_t>(i)]; }
  bool Has(int face) const { return std::find(begin(), end(), face) != end(); }

 private:
  TWKernelArray<QZ_tag_t> faces_;
  int code_ = QZ_ERROR_no_errors;
};
