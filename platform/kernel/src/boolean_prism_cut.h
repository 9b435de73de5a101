// Straight prisms cut through a slab. A subtraction whose tools each cross two parallel planar
// faces of the target straight along their normal, and come near nothing else of the target or
// of each other, is built directly: each crossed face takes the tools' sections as new inner
// loops and each tool's side faces are cut back to the slab. The result and its history are
// those of the general subtraction (crossed faces and tool sides modified one for one, tool caps
// removed), without its classification of every split face against every solid, which grows
// with the tools times the part.
#pragma once

#include "local_ops.h"
#include "topo_view.h"

#include <BRepTools_History.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace qzk {

// Builds the target less the tools. False, with nothing built, when some tool is not such a
// prism or comes within gap of a face it does not cross or of another tool: the caller runs the
// general subtraction then. The history is keyed by the target's and the tools' sub-shapes.
// The crossed faces that gained a few sections go to *grown when given, with those sections: each section lies inside
// its face (a point of it does, and it crosses none of the face's loops) and comes near none of
// the face's other loops (their faces' boxes keep off the tool's) nor another section.
bool cut_prisms_through_slab(const TopoDS_Shape &target, const TopoView &view, const std::vector<TopoDS_Shape> &tools,
                             double gap, TopoDS_Shape *result, Handle(BRepTools_History) *history,
                             std::vector<GrownFace> *grown = nullptr);

}  // namespace qzk
