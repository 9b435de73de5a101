// Faces spanning closed loops of edges, shared by the hole fills and the solids made from faces.
#pragma once

#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>

#include <qz/qz_base.h>

#include <vector>

namespace qzk {

struct Session;

// Gives the face a surface tag (has) or takes it away (a face without surface, QZ_FACE_ask_surf
// answering 0); the shape is untouched.
void set_surface_tag(Session &s, QZ_tag_t face, bool has);

// The edges joined end to end into closed wires (members: indices of each wire's edges in
// order); edges that close no loop go to *open.
std::vector<TopoDS_Wire> closed_wires(const std::vector<TopoDS_Edge> &edges, std::vector<std::vector<int>> *members,
                                      std::vector<int> *open);

// A face spanning the closed wire on its own edges; with free_form a non-planar wire gets a
// filling surface, with exact_bounds one that holds three or four edges exactly where it can (a
// stand-in that callers replace may come only near them). The face meets the faces of `around`
// that use the wire's edges with opposite fins (so that it continues their side). Pcurves are
// added to the edges: the wire must belong to a private copy. Null when nothing spans the wire.
TopoDS_Face cap_wire(const TopoDS_Shape &around, const TopoDS_Wire &wire, bool free_form, bool exact_bounds = false);

// Edges used by one face only: the open boundary of a set of faces (seams and poles excluded).
std::vector<TopoDS_Edge> open_edges(const TopoDS_Shape &faces);

// A solid of one connected set of faces (a private copy: spans add pcurves to its edges), its
// open loops spanned as the heal token (QZ_FACE_heal_*_c) allows; caps (may be null) gets the
// spanning faces. QZ_ERROR_modelling_failure when a loop stays open or cannot be spanned.
QZ_error_t close_into_solid(const TopoDS_Shape &piece, int heal, TopoDS_Shape *solid, std::vector<TopoDS_Face> *caps);

}  // namespace qzk
