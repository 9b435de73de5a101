// Kernel-private: values worked out for a shape, kept for the next time the same shape comes by.
#pragma once

#include <NCollection_DataMap.hxx>
#include <NCollection_IncAllocator.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <TopoDS_Shape.hxx>

#include <mutex>

namespace qzk {

// Values kept by shape (its TShape and place; its sense is ignored). A boolean hands most of a
// body on unchanged, so what a check or search worked out for a face or loop serves again next
// time. The key holds its shape, so a freed shape's address cannot come back as another shape's;
// a value carries what it was worked out from (a surface, a count of loops), and `still` tells
// whether it holds for the shape as it is now. Bounded: when full, everything is let go (a miss
// only costs time). Safe to use from several threads. Entries come from blocks of the memo's own,
// so that a memo that lives as long as the process does not leave its entries scattered through
// the heap, and a full memo starts over in the same blocks.
template <typename Value>
class ShapeMemo {
 public:
  explicit ShapeMemo(int most) : most_(most), store_(new NCollection_IncAllocator()), map_(1, store_) {}

  // The value kept for the shape if `still` accepts it, else the one `make` works out (then kept).
  template <typename Still, typename Make>
  Value get(const TopoDS_Shape &key, Still still, Make make) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (const Value *v = map_.Seek(key))
        if (still(*v)) return *v;
    }
    Value made = make();
    std::lock_guard<std::mutex> hold(lock_);
    if (map_.Extent() >= most_) {
      map_.Clear();
      store_->Reset(false);
    }
    map_.Bind(key, made);
    return made;
  }

 private:
  const int most_;
  std::mutex lock_;
  Handle(NCollection_IncAllocator) store_;
  NCollection_DataMap<TopoDS_Shape, Value, TopTools_ShapeMapHasher> map_;
};

}  // namespace qzk
