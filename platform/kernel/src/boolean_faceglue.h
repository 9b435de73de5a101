// Unions of solids that meet only on faces coinciding exactly, built directly: each such pair of
// faces goes, the edges and vertices of the pair become one, and the faces and edges round them
// are remade on those, as the glued modeller remakes them, so its history is the modeller's.
#pragma once

#include "boolean_glue.h"

#include <BRepTools_History.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace qzk {

// The union of arguments that only touch (each a single solid of one shell), met in the given
// planes: false, and nothing built, unless every contact is a pair of faces that coincide vertex
// for vertex and edge for edge (within tol) and the result is one closed shell. The history keys
// the arguments' faces, edges and vertices.
bool unite_on_coincident_faces(const std::vector<TopoDS_Shape> &arguments, const std::vector<TouchPlane> &planes,
                               double tol, TopoDS_Shape *result, Handle(BRepTools_History) *history);

}  // namespace qzk
