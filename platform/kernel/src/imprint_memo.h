// Kernel-private: values worked out for a sub-shape, kept by the sub-shape across calls.
#pragma once

#include <TopoDS_Shape.hxx>
#include <TopoDS_TShape.hxx>

#include <algorithm>
#include <unordered_map>

namespace qzk {

// Entries by the address of a shape they hold (Entry::held), so the address is not reused while
// an entry is kept. Each user checks an entry still serves the shape as it is now; entries that
// only the memo still holds go as it grows. Not shared between threads: keep one per thread.
template <typename Entry>
class HeldShapeMemo {
 public:
  const Entry *find(const TopoDS_Shape &s) const {
    auto it = entries_.find(s.TShape().get());
    return it == entries_.end() ? nullptr : &it->second;
  }
  // Keeps the entry (in place of any for the same shape) and gives it back, in place until the
  // next put.
  const Entry &put(Entry e) {
    if (entries_.size() >= limit_) forget_unheld();
    const TopoDS_TShape *key = e.held.TShape().get();
    return entries_[key] = std::move(e);
  }

 private:
  void forget_unheld() {
    for (auto it = entries_.begin(); it != entries_.end();)
      it = it->second.held.TShape()->GetRefCount() == 1 ? entries_.erase(it) : std::next(it);
    // A host that keeps many old bodies alive (an undo history) would otherwise grow it without
    // end: past the ceiling it starts again empty.
    if (entries_.size() > kCeiling) entries_.clear();
    limit_ = std::max<size_t>(kFirstLimit, 2 * entries_.size());
  }
  static constexpr size_t kFirstLimit = 4096, kCeiling = size_t{1} << 17;
  std::unordered_map<const TopoDS_TShape *, Entry> entries_;
  size_t limit_ = kFirstLimit;
};

}  // namespace qzk
