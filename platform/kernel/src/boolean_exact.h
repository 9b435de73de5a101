// The volume a boolean's result may have against its target's: a subtraction or an intersection
// never adds material to the target, a union never takes any away. A run whose result breaks
// that (the modeller's reach folding a tool's face that lies just outside the target onto it
// leaves a face of the result past the target's own) is no exact result.
#pragma once

#include <BRepTools_History.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace qzk {

// The change of volume from before to after, integrated over the faces the change touched alone
// (the faces both hold alike cancel), and the size of that integration's own rounding.
struct VolumeChange {
  double change = 0;
  double noise = 0;
};
VolumeChange volume_change(const TopoDS_Shape &before, const TopoDS_Shape &after);

// False when the result of the boolean (QZ_boolean_*_c) of solids on the target moved the
// target's volume the way that boolean never does, or by more than the tools' room holds (a
// union adds, a subtraction takes, at most what lies inside the tools), beyond the integration's
// rounding.
bool volume_moves_soundly(int function, const TopoDS_Shape &target, const TopoDS_Shape &result, double tools_room);

// The volume of the tools' boxes grown by the reach: no boolean with them changes more.
double tools_room(const std::vector<TopoDS_Shape> &tools, double reach);

// Copies of the shapes whose edges and vertices claim only the room their geometry needs (the
// edges' curves' spread from their curves on the faces, the vertices' spread from the edges'
// ends), with the history from each shape's sub-shapes to their copies; empty when the copy fails.
std::vector<TopoDS_Shape> tightened_copies(const std::vector<TopoDS_Shape> &shapes, Handle(BRepTools_History) *history);

}  // namespace qzk
