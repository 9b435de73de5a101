// Unions of solids that only touch. Where a plane that one argument's and another's planar faces
// share keeps each on its own side, the arguments meet in that plane and nowhere else: their
// faces cross no other face, and OpenCASCADE's glue mode (which splits faces only where they
// share edges or overlap in a plane) builds the general union's result without intersecting
// every face with every other one.
#pragma once

#include <TopoDS_Shape.hxx>

#include <vector>

namespace qzk {

// True when every argument is made of solids and each two of them either lie apart (beyond tol)
// or on either side of a plane holding a planar face of each, each within tol of its side.
bool solids_only_touch(const std::vector<TopoDS_Shape> &arguments, double tol);

// True when the union's volume is the arguments' volumes added up, as it must be for arguments
// that only touch; the glued run is trusted no further than that.
bool volumes_add_up(const std::vector<TopoDS_Shape> &arguments, const TopoDS_Shape &result);

}  // namespace qzk
