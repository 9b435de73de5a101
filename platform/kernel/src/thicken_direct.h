// Kernel-private: the thick solid of a sheet of planes and cylinders, built in closed form.
#pragma once

#include <TopoDS_Shape.hxx>

#include <utility>
#include <vector>

namespace qzk {

struct DirectThick {
  TopoDS_Shape solid;
  // Each face of the sheet with its back face in the solid.
  std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> back_faces;
};

// The solid between the sheet and its offset by `offset` along the faces' normals (negative:
// behind them), laid out as the simple thick-solid builder lays it out (the sheet's own faces,
// their offsets, one wall on each free edge, quilted into one shell), with the geometry that
// builder only approximates made exact: offsets of planes and cylinders are planes and coaxial
// cylinders, walls are planes or the cylinder of an arc. False, out untouched, unless every face
// is a plane or a cylinder (unlocated, right-handed, well thicker in radius than the offset),
// every edge an open line or arc on them, every inner edge smooth, and every tolerance the
// least; and always while the general paths are asked for.
bool direct_thick_solid(const TopoDS_Shape &sheet, double offset, DirectThick *out);

// How many thickenings took the closed form so far (for the test hooks).
int closed_form_thickenings();

}  // namespace qzk
