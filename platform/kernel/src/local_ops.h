// Shared machinery of the operations that change bodies locally or sweep them: the local-change
// engine (faces get new surfaces, neighbours are re-intersected), validity checks, and the
// tracking and local results handed back to callers.
#pragma once

#include "entities.h"
#include "history_rebind.h"

#include <qz/qz_local.h>

#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <gp_Trsf.hxx>
#include <Bnd_Box2d.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#include <BRepTools_History.hxx>
#include <TopoDS_Edge.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_MapOfShape.hxx>

#include <initializer_list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qzk {

// ---- results handed back ----
struct TrackRecord {
  int track = QZ_TOPOL_track_derive_c;
  std::vector<QZ_tag_t> originals;
  std::vector<int> classes;
  std::vector<QZ_tag_t> products;
};
// Either output may be NULL.
void write_tracking(const std::vector<TrackRecord> &records, QZ_TOPOL_track_r_t *tracking);
void write_local(int status, const std::vector<QZ_tag_t> &topols, QZ_local_r_t *results);
bool local_ok(int status);

// The tag of a face, edge or vertex of the body's current shape; 0 when it has none.
QZ_tag_t tag_in_body(const Session &s, QZ_tag_t body, const TopoDS_Shape &sub);
// Class token of a live entity (0 when none).
int class_of(const Session &s, QZ_tag_t tag);

// Faces (or edges, vertices) that must all lie in one body: their view indices, in order.
QZ_error_t topols_of_one_body(const Session &s, int n, const QZ_tag_t *tags, int cls, TopoRef *body,
                              std::vector<int> *indices);

// The surface at the distance along its normal; planes, cylinders, cones, spheres and tori keep
// their class. Null when a radius collapses.
Handle(Geom_Surface) offset_surface(const Handle(Geom_Surface) &surf, double offset);

// How far the point is from the surface when the surface is a plane, a cylinder, a cone, a sphere
// or a torus (answered in closed form); negative for a surface of another kind.
double analytic_distance(const Handle(Geom_Surface) &surf, const gp_Pnt &p);

// Twice the signed area a plane face's loops bound in its plane's parameters, the face run
// forward (positive when they run as a face's loops should), in closed form for loops of lines and
// arcs; false for any other face.
bool plane_face_twice_area(const TopoDS_Face &f, double *twice);

// The face's normal (as the face faces) at a point inside it.
gp_Dir face_normal(const TopoDS_Face &face, gp_Pnt *at);

// A copy of the face, in its place and sense, holding the given wires (as a face holds them).
TopoDS_Face face_with(const TopoDS_Face &f, const std::vector<TopoDS_Shape> &wires);
// The same for a few wires named in place, with no list made for them.
TopoDS_Face face_with(const TopoDS_Face &f, std::initializer_list<TopoDS_Shape> wires);
// A wire as it runs on the face as placed, turned into the wire as the face holds it.
TopoDS_Shape held_as(const TopoDS_Face &f, const TopoDS_Shape &placed);

// The parameter box of one of the face's wires (as the face holds it) grown by its edges' and
// vertices' tolerances; kept for the next time the same wire comes by.
Bnd_Box2d kept_loop_box(const TopoDS_Face &f, const TopoDS_Shape &wire);

// The face's outer wire (as the face holds it) picked as `BRepTools::OuterWire` picks it (the last
// wire whose parameter box holds that of the one picked before), but from the kept boxes:
// measuring every hole again costs as much as the rest of a face's check. Null for a face without
// wires or with a loop of no extent.
TopoDS_Shape outer_by_boxes(const TopoDS_Face &f);

// ---- checks ----
// OpenCASCADE's analyser, a solid that is not inside out, and with fa_fa no faces crossing.
bool shape_is_valid(const TopoDS_Shape &shape, bool check_fa_fa);
// Whether the solid faces outwards: it encloses a positive volume.
bool encloses_volume(const TopoDS_Shape &solid);
// The same for an operation's result, judging only what it made: faces, loose edges and shells
// that are not among the inputs' own, and every solid's closure and volume. `from_kept` tells
// whether it was judged from the kept shell of the first input (for the test hooks).
// A face a change grew from an input face by adding loops it has shown to lie inside the face,
// clear of the face's other loops and of each other: judged by its outer loop and the added ones
// alone, where the face's every loop would be looked up again.
struct GrownFace {
  TopoDS_Face face;
  TopoDS_Shape outer;               // the input face's outer wire, as both hold it
  std::vector<TopoDS_Shape> added;  // the wires it gained
};
// as_before: faces of the result that are faces of the inputs again, on their surfaces within
// edges and vertices that are theirs in all but identity: judged as the inputs' faces are.
bool changes_are_valid(const TopoDS_Shape &result, const std::vector<TopoDS_Shape> &inputs,
                       bool *from_kept = nullptr, const std::vector<GrownFace> *grown = nullptr,
                       const std::vector<TopoDS_Shape> *as_before = nullptr);
// How many faces the check has passed as the inputs' own again in this process (for the test hooks).
long faces_passed_as_before();
// How many grown faces have been judged so in this process (for the test hooks).
long grown_faces_judged();
// The closure check of a solid's shell as the result check makes it; `followed` tells whether it
// was judged from a kept shell it follows (for the test hooks).
bool shell_is_sound_traced(const TopoDS_Shell &shell, bool *followed);

// ---- the local-change engine ----
struct LocalChange {
  // By the TShape of a face: its new surface in model space, and whether the face's normal
  // turns against the new surface compared with the old one.
  struct Face {
    Face() = default;
    Face(const Handle(Geom_Surface) &s, bool f) : surface(s), flip(f) {}
    Handle(Geom_Surface) surface;
    bool flip = false;
    // The new surface is the old one moved rigidly by `by` (and parameterised as it was).
    bool rigid = false;
    gp_Trsf by;
  };
  std::unordered_map<const void *, Face> faces;
  std::unordered_map<const void *, Handle(Geom_Curve)> curves;  // by edge TShape
  std::unordered_map<const void *, gp_Pnt> points;              // by vertex TShape
  // The old geometry was a stand-in (a face made from a wire, an edge fitted by a thickening): the
  // edges and vertices the change makes on the changed faces and curves take the tolerance their
  // new geometry needs, not the larger one the stand-in asked of them.
  bool fresh_tolerances = false;
  // The same for the vertices the change makes there.
  bool fresh_vertex_tolerances = false;
  // Faces whose geometry is detached (by TShape): their surface is a stale stand-in until a new
  // one is attached, so a new curve that cannot be put on it keeps the curve it had there.
  std::unordered_set<const void *> stale_faces;
  bool empty() const { return faces.empty() && curves.empty() && points.empty(); }
};

// The shape with planar free-form faces made planes and straight free-form edges lines (with
// only_faces, just those faces); null when nothing needed it. simplified gets the faces and
// edges (of `shape`) that changed.
TopoDS_Shape simplify_shape(const TopoDS_Shape &shape, const std::vector<TopoDS_Shape> *only_faces,
                            Handle(BRepTools_History) *history, std::vector<TopoDS_Shape> *simplified);

// Builds the changed shape; a null shape when the geometry cannot be made. The history maps
// every changed face, edge and vertex to its replacement.
TopoDS_Shape apply_local_change(const TopoDS_Shape &shape, const LocalChange &change,
                                Handle(BRepTools_History) *history);

// Sets each edge's tolerance to what its curves on the faces that use it in `result` need (never
// below the kernel's least), and with vertices_too the tolerances of their vertices outside `kept`
// to what their edges need. The shapes must be the caller's own (a copy nobody else holds).
void set_needed_tolerances(const TopoDS_Shape &result, const TopTools_IndexedMapOfShape &edges,
                           const TopTools_MapOfShape &kept, bool vertices_too);

// Applies the change to the body and rebinds it; answers the local status (ok when done; the
// body is unchanged otherwise). With tracking, one derive record per changed face. Without
// validate the result is taken as it comes: attaching geometry piece by piece passes through
// states that are not yet consistent.
int change_body(Session &s, QZ_tag_t body, const LocalChange &change, bool check_fa_fa,
                std::vector<TrackRecord> *tracking, bool validate = true);

// The solid with one of its faces swept along v: the face's prism joined where v leaves the solid,
// taken away where it enters. In the history the far cap continues the face; laterals gets, for
// each of `edges` (edges of the face), the images of the side faces it swept. Null when the
// boolean fails; a compound when it leaves several pieces.
TopoDS_Shape sweep_face_of_solid(const TopoDS_Shape &solid, const TopoDS_Face &face, const gp_Vec &v,
                                 const std::vector<TopoDS_Edge> &edges, Handle(BRepTools_History) *history,
                                 std::vector<std::vector<TopoDS_Shape>> *laterals);

// Forgets that the topology's geometry was detached: new geometry has been attached to it.
void clear_detached(QZ_tag_t topol);
bool is_detached(QZ_tag_t topol);

// A body rebuilt from a new shape through the history; its tag is kept.
QZ_error_t rebind_body(Session &s, QZ_tag_t body, const TopoDS_Shape &shape, const Handle(BRepTools_History) &history,
                       RebindOutcome *outcome);

}  // namespace qzk
