// Kernel-private: values worked out for a sub-shape, kept by the sub-shape across calls.
#pragma once

#include <Geom_Surface.hxx>
#include <TopoDS_Face.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_TShape.hxx>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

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


// Values worked out for each child of a face, handed on to the next face on the same surface (as
// stored): a cut or an imprint rebuilds a face with many holes on its old surface and gives it the
// old loops in their order, a loop or two added or taken. Children the two faces share (the same
// sub-shape, oriented alike, unmoved and holding as many sub-shapes, in a face placed and
// oriented alike) take the old face's values; only the others are worked out again. A value is
// taken to depend on its child alone: the kernel edits copies, never a kept sub-shape in place.
// Keeps the last face per surface, holding both, so that neither address is reused while kept.
// Not shared between threads: keep one per thread.
template <typename Value>
class ChildCarry {
 public:
  // With placed, the children as the face places and orients them; else as it holds them.
  explicit ChildCarry(bool placed) : placed_(placed) {}
  // The values of the face's children in turn, make(child) for each not handed on; with carry
  // false every one is made. surface and at are the face's, as BRep_Tool::Surface gives them.
  template <typename Make>
  std::shared_ptr<const std::vector<Value>> values(const TopoDS_Face &f, const Handle(Geom_Surface) &surface,
                                                   const TopLoc_Location &at, bool carry, Make make) {
    auto it = last_.find(surface.get());
    const Face *was = nullptr;
    if (carry && it != last_.end() && it->second.at.IsEqual(at) && it->second.face.Orientation() == f.Orientation())
      was = &it->second;
    Face now{surface, at, f, {}, nullptr};
    const int n = f.NbChildren();
    now.children.reserve(n);
    std::vector<Value> out;
    out.reserve(n);
    size_t j = 0;
    bool all_old = was != nullptr;  // every child handed on, in the old order
    for (TopoDS_Iterator c(f, placed_, placed_); c.More(); c.Next()) {
      const TopoDS_Shape &child = c.Value();
      // A child moved by a placement (its own or the face's) is not handed on.
      const Child key{child.TShape().get(), child.NbChildren(), child.Orientation(), child.Location().IsIdentity()};
      size_t k = j;
      if (was && key.unmoved)  // a loop or two taken out: look past them
        while (k < was->children.size() && !(was->children[k] == key)) ++k;
      if (was && key.unmoved && k < was->children.size()) {
        all_old = all_old && k == j;
        out.push_back((*was->values)[k]);
        j = k + 1;
      } else {
        all_old = false;
        out.push_back(make(child));
      }
      now.children.push_back(key);
    }
    now.values = all_old && j == was->children.size() ? was->values
                                                       : std::make_shared<const std::vector<Value>>(std::move(out));
    if (last_.size() >= kLimit && it == last_.end()) forget_unheld();
    Face &slot = last_[surface.get()];
    slot = std::move(now);
    return slot.values;
  }

 private:
  // A child as iterated; its address stays its own while the face that holds it is kept.
  struct Child {
    const void *tshape;
    int count;  // its own child count
    TopAbs_Orientation orientation;
    bool unmoved;
    bool operator==(const Child &o) const {
      return tshape == o.tshape && count == o.count && orientation == o.orientation && unmoved == o.unmoved;
    }
  };
  struct Face {
    Handle(Geom_Surface) surface;  // held: its address is the key
    TopLoc_Location at;
    TopoDS_Shape face;  // held: it holds its children
    std::vector<Child> children;
    std::shared_ptr<const std::vector<Value>> values;
  };
  // Faces only the memo still holds go first; past the limit even so, it starts again empty.
  void forget_unheld() {
    for (auto e = last_.begin(); e != last_.end();)
      e = e->second.face.TShape()->GetRefCount() == 1 ? last_.erase(e) : std::next(e);
    if (last_.size() >= kLimit) last_.clear();
  }
  static constexpr size_t kLimit = 256;
  bool placed_;
  std::unordered_map<const Geom_Surface *, Face> last_;
};

}  // namespace qzk
