// Features far from a boolean's tools, held out of it. A plate with hundreds of holes makes
// every boolean on it pay for each hole (face splitting, solid rebuilding, checks), though a
// cut along one edge cannot touch a hole across the plate. A feature whose faces all lie well
// away from the tools and meet the rest of the body only along whole inner loops of planar faces
// (a hole, a pocket, a boss) is taken out: its faces go and its loops are closed over, the
// boolean runs on that smaller solid, and the feature is put back into the faces that hold its
// loops afterwards. Nothing of a held feature can be touched by the tools, so the result is the
// one the whole body would give.
#pragma once

#include "topo_view.h"

#include <BRepTools_History.hxx>
#include <Bnd_Box.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>

#include <vector>

namespace qzk {

// A face's box (of its outer loop when planar), kept for the next boolean on the same face.
Bnd_Box kept_face_box(const TopoDS_Face &f, const TopoView &view);

class HeldFeatures {
 public:
  // Takes out of a solid target the features lying farther than the tools' reach (their boxes
  // enlarged by gap). Holds nothing when no feature qualifies; reduced() is then the target. The
  // target's view tells each face's outer wire.
  HeldFeatures(const TopoDS_Shape &target, const std::vector<TopoDS_Shape> &tools, double gap,
               const TopoView &view);
  // Holds nothing: the boolean runs on the whole target.
  explicit HeldFeatures(const TopoDS_Shape &target) : reduced_(target), history_(new BRepTools_History()) {}

  bool holds_any() const { return !features_.empty(); }
  const TopoDS_Shape &reduced() const { return reduced_; }
  // Target faces whose loops were closed over, each to its stand-in in reduced().
  const Handle(BRepTools_History) &history() const { return history_; }

  // Puts the features back into a result of the boolean on reduced(), whose faces the history
  // (keyed by the target's sub-shapes) leads to. Each loop goes into the one image of its face
  // that holds it; a feature all of whose loops find no such face, or whose loops land in two
  // shells, makes this false, and the caller runs the boolean on the whole body instead.
  bool restore(const TopoDS_Shape &result, const Handle(BRepTools_History) &history, TopoDS_Shape *restored,
               Handle(BRepTools_History) *restore_history) const;

 private:
  struct Loop {
    TopoDS_Face face;  // the target's face holding it, oriented as in the target
    TopoDS_Wire wire;  // oriented as in that face
  };
  // Each feature's faces and loops, laid end to end in faces_ and loops_: a plate holds out a
  // hundred features at a boolean, and two lists apiece would be as many small blocks.
  struct Feature {
    int faces_end, loops_end;  // past its last face and loop; it starts where the one before ends
  };
  std::vector<Feature> features_;
  std::vector<TopoDS_Face> faces_;  // oriented as in the target
  std::vector<Loop> loops_;
  TopoDS_Shape reduced_;
  Handle(BRepTools_History) history_;
};

}  // namespace qzk
