// Faces spanning closed loops of edges, shared by the hole fills and the solids made from faces.
#pragma once

#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>

#include <vector>

namespace qzk {

// The edges joined end to end into closed wires (members: indices of each wire's edges in
// order); edges that close no loop go to *open.
std::vector<TopoDS_Wire> closed_wires(const std::vector<TopoDS_Edge> &edges, std::vector<std::vector<int>> *members,
                                      std::vector<int> *open);

// A face spanning the closed wire on its own edges; with free_form a non-planar wire gets a
// filling surface. The face meets the faces of `around` that use the wire's edges with
// opposite fins (so that it continues their side). Pcurves are added to the edges: the wire
// must belong to a private copy. Null when nothing spans the wire.
TopoDS_Face cap_wire(const TopoDS_Shape &around, const TopoDS_Wire &wire, bool free_form);

}  // namespace qzk
