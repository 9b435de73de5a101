// Kernel-private: walks of a shape's sub-shapes that allocate nothing.
#pragma once

#include <TopAbs_ShapeEnum.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shape.hxx>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace qzk {

// Visits what TopExp_Explorer visits, in its order and with its senses, places and depths,
// through the members the kernel uses. TopExp_Explorer takes its stack from the heap on every
// start (a block big enough to make the allocator sweep its small free chunks each time), and the
// kernel starts explorers in its innermost loops; this one keeps the usual depths in itself.
class Explorer {
 public:
  Explorer() = default;
  Explorer(const TopoDS_Shape &shape, TopAbs_ShapeEnum find, TopAbs_ShapeEnum avoid = TopAbs_SHAPE) {
    Init(shape, find, avoid);
  }
  Explorer(const Explorer &) = delete;
  Explorer &operator=(const Explorer &) = delete;

  void Init(const TopoDS_Shape &shape, TopAbs_ShapeEnum find, TopAbs_ShapeEnum avoid = TopAbs_SHAPE) {
    Clear();
    shape_ = shape;
    find_ = find;
    avoid_ = avoid;
    if (shape.IsNull() || find == TopAbs_SHAPE) return;
    const TopAbs_ShapeEnum type = shape.ShapeType();
    if (type > find) return;  // simpler than what is sought: nothing inside
    more_ = true;
    if (type != find) Next();
  }
  void ReInit() { Init(shape_, find_, avoid_); }
  void Clear() {
    while (top_ >= 0) pop();
    more_ = false;
  }

  bool More() const { return more_; }
  const TopoDS_Shape &Current() const { return top_ >= 0 ? level(top_).Value() : shape_; }
  int Depth() const { return top_; }

  void Next() {
    if (top_ < 0) {
      const TopAbs_ShapeEnum type = shape_.ShapeType();
      if (type == find_ || avoided(type)) {
        more_ = false;
        return;
      }
      push(shape_);
    } else {
      level(top_).Next();
    }
    for (;;) {
      TopoDS_Iterator &it = level(top_);
      if (it.More()) {
        const TopAbs_ShapeEnum type = it.Value().ShapeType();
        if (type == find_) {
          more_ = true;
          return;
        }
        if (type < find_ && !avoided(type)) push(it.Value());
        else it.Next();
      } else {
        pop();
        if (top_ < 0) break;
        level(top_).Next();
      }
    }
    more_ = false;
  }

 private:
  static constexpr int kHeld = 8;  // a solid's faces' edges' vertices need 5; compounds add some

  bool avoided(TopAbs_ShapeEnum type) const { return avoid_ != TopAbs_SHAPE && type == avoid_; }
  TopoDS_Iterator &level(int i) { return i < kHeld ? *held_[i] : *deeper_[i - kHeld]; }
  const TopoDS_Iterator &level(int i) const { return i < kHeld ? *held_[i] : *deeper_[i - kHeld]; }
  void push(const TopoDS_Shape &shape) {
    // The iterator copies the shape first, so a shape held by the level below is safe to pass.
    ++top_;
    if (top_ < kHeld) held_[top_].emplace(shape);
    else deeper_.push_back(std::make_unique<TopoDS_Iterator>(shape));
  }
  void pop() {
    if (top_ < kHeld) held_[top_].reset();
    else deeper_.pop_back();
    --top_;
  }

  std::array<std::optional<TopoDS_Iterator>, kHeld> held_;
  std::vector<std::unique_ptr<TopoDS_Iterator>> deeper_;
  TopoDS_Shape shape_;
  TopAbs_ShapeEnum find_ = TopAbs_SHAPE;
  TopAbs_ShapeEnum avoid_ = TopAbs_SHAPE;
  int top_ = -1;
  bool more_ = false;
};

// TopExp::MapShapes(shape, type, map), through Explorer.
inline void map_shapes(const TopoDS_Shape &shape, TopAbs_ShapeEnum type, TopTools_IndexedMapOfShape &map) {
  for (Explorer ex(shape, type); ex.More(); ex.Next()) map.Add(ex.Current());
}

// TopExp::MapShapesAndAncestors and MapShapesAndUniqueAncestors (unique: an ancestor listed once
// per shape, compared by IsSame or, with `sensed`, by IsEqual), through Explorer.
inline void map_shapes_and_ancestors(const TopoDS_Shape &shape, TopAbs_ShapeEnum type, TopAbs_ShapeEnum ancestor,
                                     TopTools_IndexedDataMapOfShapeListOfShape &map, bool unique = false,
                                     bool sensed = false) {
  const TopTools_ListOfShape none(map.Allocator());  // the lists draw on the map's allocator
  Explorer inner;
  for (Explorer outer(shape, ancestor); outer.More(); outer.Next()) {
    const TopoDS_Shape &anc = outer.Current();
    for (inner.Init(anc, type); inner.More(); inner.Next()) {
      int index = map.FindIndex(inner.Current());
      if (index == 0) index = map.Add(inner.Current(), none);
      TopTools_ListOfShape &list = map(index);
      bool listed = false;
      if (unique)
        for (TopTools_ListOfShape::Iterator it(list); it.More() && !listed; it.Next())
          listed = sensed ? anc.IsEqual(it.Value()) : anc.IsSame(it.Value());
      if (!listed) list.Append(anc);
    }
  }
  for (Explorer ex(shape, type, ancestor); ex.More(); ex.Next())
    if (map.FindIndex(ex.Current()) == 0) map.Add(ex.Current(), none);
}

}  // namespace qzk
