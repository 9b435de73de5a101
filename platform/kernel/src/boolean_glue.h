// Unions of solids that only touch. Where a plane that one argument's and another's planar faces
// share keeps each on its own side, the arguments meet in that plane and nowhere else: their
// faces cross no other face, and OpenCASCADE's glue mode (which splits faces only where they
// share edges or overlap in a plane) builds the general union's result without intersecting
// every face with every other one.
#pragma once

#include <TopoDS_Shape.hxx>
#include <gp_Circ.hxx>
#include <gp_XYZ.hxx>

#include <vector>

namespace qzk {

// The plane two arguments meet in: the first lies where n . p <= d, the second where n . p >= d.
struct TouchPlane {
  size_t first, second;
  gp_XYZ n;
  double d;
};

// True when every argument is made of solids and each two of them either lie apart (beyond tol)
// or on either side of a plane holding a planar face of each, each within tol of its side; the
// planes of the pairs whose boxes meet go to *planes when given. With `local` two that no such
// plane parts may still only touch: each face of one and face of the other that may meet (their
// boxes do) lie on either side of the plane of a planar face of either, curved faces clear of it
// and planar faces in it facing the other, so their faces meet in such planes alone (a U whose far
// leg crosses the plane of a piece set against its near leg); *planes is then left empty, and
// whether one holds the other is for the glued union's volume to tell.
bool solids_only_touch(const std::vector<TopoDS_Shape> &arguments, double tol, bool local,
                       std::vector<TouchPlane> *planes = nullptr);

// True when a planar face of one argument and a planar face of another lie in one plane with
// their solids on the same side of it and overlap there over more than a strip of width 2 tol:
// the arguments then overlap in volume, though they may be matched face to face elsewhere.
bool faces_coincide_on_one_side(const std::vector<TopoDS_Shape> &arguments, double tol);

// True when the union's volume is the arguments' volumes added up, as it must be for arguments
// that only touch, to within `room` more (the gaps a glue closes between faces it was told
// coincide) and the integration's rounding; the glued run is trusted no further than that. An
// overlap the glue took for no overlap is counted twice and found here.
bool volumes_add_up(const std::vector<TopoDS_Shape> &arguments, const TopoDS_Shape &result, double room = 0);

}  // namespace qzk
