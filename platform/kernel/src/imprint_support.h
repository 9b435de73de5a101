// Pieces shared by the imprints: a body split by edges or vertices lying on it and rebound so
// old faces and edges keep their tags, and the checks of curves against faces.
#pragma once

#include "boolean_support.h"
#include "check_support.h"

#include <Geom_Curve.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>

#include <vector>

namespace qzk {

// Positions closer than this to a curve or surface lie on it.
inline constexpr double kImprintOnTol = 1e-6;

struct Imprinted {
  std::vector<QZ_tag_t> edges, faces, vertices;  // on the tools; new faces
  std::vector<QZ_tag_t> split_edges;              // new pieces of old edges
};

// Rebinds the body to its imprinted shape. New edges and vertices are those lying on the tools;
// new faces are the pieces that did not keep an old face's tag.
QZ_error_t rebind_imprint(Session &s, QZ_tag_t body, const TopoDS_Shape &result, const Handle(BRepTools_History) &h,
                          const Handle(BRepTools_History) &tool_history, const std::vector<TopoDS_Shape> &tools,
                          Imprinted *out);
// Splits the body's shape by tool edges or vertices lying on it; tool_history (when given) gets
// where each tool went.
QZ_error_t split_body(Session &s, QZ_tag_t body, const std::vector<TopoDS_Shape> &tools, Imprinted *out,
                      Handle(BRepTools_History) *tool_history = nullptr);
// The same for tools lying on one face of the body: only that face is split, and the pieces of it
// and of its edges replace them in the body.
QZ_error_t split_face(Session &s, QZ_tag_t body, const TopoDS_Face &face, const std::vector<TopoDS_Shape> &tools,
                      Imprinted *out);
// What the splitter's history of a plane face split by one straight chord gives (the face's
// pieces, its edges cut or rebuilt where the chord ends, the chord and its ends made anew), built
// directly; false, with nothing built, unless the chord runs across the face between two points of
// its outer loop (inside an edge or exactly on a vertex), meeting no other edge, with at most one
// hole on either side, and everything lies unmoved on the plane.
bool split_by_chord(const TopoDS_Face &face, const TopoDS_Edge &chord, Handle(BRepTools_History) *history);
// Tags of the body's edges and vertices that a tool edge or vertex became.
std::vector<QZ_tag_t> tool_image_tags(const BodyData &bd, const Handle(BRepTools_History) &tool_history,
                                      const TopoDS_Shape &tool);
// The curve over [start, end] imprinted on the faces of a solid or sheet body it lies on, or
// added to a wire-frame or minimum body.
QZ_error_t imprint_curve_into(Session &s, QZ_tag_t body, QZ_tag_t curve, double start, double end, Imprinted *out);
// The edges of the edge's pieces that lie on the faces.
std::vector<TopoDS_Shape> edges_on(const TopoDS_Edge &e, const TopoDS_Shape &faces);
// The same for a line or an arc among plane and cylinder faces, in closed form; false when it
// cannot tell (a curve of another kind, a face of another kind, the curve along an edge, through
// a vertex or ending on one, ...), leaving the modeller to find them.
bool edges_on_in_closed_form(const TopoDS_Edge &e, const TopoDS_Shape &faces, std::vector<TopoDS_Shape> *out);
// A bounded edge of the curve; the curve must be in the body's partition or attached.
QZ_error_t curve_edge(const Session &s, QZ_tag_t curve, QZ_tag_t partition, double start, double end,
                      Handle(Geom_Curve) *c, TopoDS_Edge *e);
// A compound of the faces of the view at the indices, or of every face when none are given.
TopoDS_Shape faces_of(const TopoView &v, const std::vector<int> *indices = nullptr);

// The faces a call works on (they must belong to one body), as indices into its view.
QZ_error_t given_faces(const Session &s, int n_faces, const QZ_tag_t *faces, QZ_tag_t *body,
                       std::vector<int> *indices);
// The direction a call was given, refusing a missing or zero one.
QZ_error_t unit_direction(const QZ_VECTOR_t *direction, gp_Dir *dir);
// An empty tracking record, so that a refused call leaves nothing for the caller to free.
void clear_tracking(QZ_TOPOL_track_r_t *tracking);

}  // namespace qzk
