// Kernel-private: the thick solid of a sheet of planes and cylinders, built in closed form.
#pragma once

#include <BRepTools_History.hxx>
#include <TopTools_DataMapOfShapeShape.hxx>
#include <TopoDS_Shape.hxx>

namespace qzk {

struct DirectThick {
  TopoDS_Shape solid;
  // Moved to the front: each face, edge and vertex of the sheet modified into its copy there (null
  // when the sheet stays where it is).
  Handle(BRepTools_History) moved;
  // Each face at the front (of the sheet, or its copy) bound to its back face in the solid.
  TopTools_DataMapOfShapeShape back_faces;
};

// The solid from `front` before the sheet to `back` behind it (along the faces' normals), laid out
// as the kernel's general way lays it out with OpenCASCADE's simple offset and thick-solid
// builders (the sheet's faces or their copies moved to the front, their offsets at the back, one
// wall on each free edge, quilted into one shell), with the geometry those builders only
// approximate made exact: offsets of planes and cylinders are planes and coaxial cylinders, the
// walls planes. False, out untouched, unless every face is a plane or a cylinder (a cylinder
// keeping a tenth of its radius at least), every edge an open line or arc on them, every inner
// edge smooth, no wall stands on an arc of a plane, and every tolerance is the least; and always
// while the general paths are asked for.
bool direct_thick_solid(const TopoDS_Shape &sheet, double front, double back, DirectThick *out);

// How many thickenings took the closed form so far (for the test hooks).
int closed_form_thickenings();

}  // namespace qzk
