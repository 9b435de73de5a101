// Pieces shared by the booleans, imprints, sections and repairs: tracking records built from an
// operation's history, the assembly of result shapes into bodies, the merge of redundant faces
// and edges that honours the no-merge attribute, the split of a solid by sheets with every
// piece's side, and the writing of result records.
#pragma once

#include <qz/qz_boolean.h>

#include "entities.h"
#include "history_rebind.h"

#include <BRepTools_History.hxx>
#include <Bnd_Box.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>

#include <array>
#include <memory>
#include <vector>

namespace qzk {

// Least and greatest of a cos t + b sin t for t in [t0, t1]: the ends and the turning points
// between them.
void trig_range(double a, double b, double t0, double t1, double *lo, double *hi);
// The eight corners of a box that is not void.
std::array<gp_Pnt, 8> box_corners(const Bnd_Box &b);

// The outward normal of a plane face with this frame: the surface's own normal is x cross y,
// against the frame's axis when the frame is left-handed (a mirrored plane).
inline gp_Dir plane_face_outward(const TopoDS_Face &f, const gp_Ax3 &frame) {
  gp_Dir n = frame.XDirection().Crossed(frame.YDirection());
  if (f.Orientation() == TopAbs_REVERSED) n.Reverse();
  return n;
}
// The least and greatest of n . p over a circle between the parameters (its ends and turning
// points), and over a box (its corners: wider than what it holds, never narrower).
void circle_reach_along(const gp_Circ &c, double t0, double t1, const gp_XYZ &n, double *lo, double *hi);
void box_reach_along(const Bnd_Box &b, const gp_XYZ &n, double *lo, double *hi);
// Bounds on the reach of any arc of a circle along the unit direction n, from its centre and
// radius alone, widened well past the rounding of either that or the arc's exact reach: an arc
// these keep off a plane, or inside bounds found already, need not be measured.
void circle_bounds_along(const gp_Circ &c, const gp_XYZ &n, double *lo, double *hi);

// Bodies before a change, to tell afterwards what became of their faces and edges. A body's data
// is never changed in place, so holding it keeps every face and edge with its tag and shape as it
// was, and taking it costs nothing per face when nobody asks what became of them.
struct Snapshot {
  std::vector<std::shared_ptr<const BodyData>> bodies;
};
Snapshot snapshot_of(const Session &s, const std::vector<QZ_tag_t> &bodies);

struct TrackRec {
  int track;
  std::vector<QZ_tag_t> originals, products;
  int klass;  // class of the originals
};
// Tracking of a finished rebind: splits, merges, changed entities, deletions and creations of
// faces and edges.
std::vector<TrackRec> track_changes(const Session &s, const Snapshot &before, const Handle(BRepTools_History) &h,
                                    const std::vector<QZ_tag_t> &result_bodies);
void write_tracking(const std::vector<TrackRec> &recs, QZ_TOPOL_track_r_t *out);

// What a sub-shape became through a history: itself when untouched (or the history is null),
// nothing when removed.
std::vector<TopoDS_Shape> history_images(const Handle(BRepTools_History) &h, const TopoDS_Shape &s);
// The same, handed one by one to `each` without a list.
template <class F>
void for_each_image(const Handle(BRepTools_History) &h, const TopoDS_Shape &s, F &&each) {
  if (h.IsNull()) return each(s);
  if (h->IsRemoved(s)) return;
  const TopTools_ListOfShape &m = h->Modified(s);
  if (m.IsEmpty()) return each(s);
  for (const TopoDS_Shape &x : m) each(x);
}

// The history of two operations run one after the other, for every face, edge and vertex of
// the inputs (the OpenCASCADE merge loses inputs the first operation left untouched).
Handle(BRepTools_History) chain_histories(const std::vector<TopoDS_Shape> &inputs, const Handle(BRepTools_History) &first,
                                          const Handle(BRepTools_History) &second);

// Connected pieces of a result: each solid; faces outside solids grouped into shells by shared
// edges; edges outside faces grouped into wires.
std::vector<TopoDS_Shape> pieces_of(const TopoDS_Shape &result);
// One shape holding the pieces (the piece itself when there is one).
TopoDS_Shape assemble(const std::vector<TopoDS_Shape> &pieces);

// Edges of the sources that carry the no-merge attribute.
std::vector<TopoDS_Shape> no_merge_edges(const Session &s, const std::vector<QZ_tag_t> &bodies);
// Merges faces lying on one surface and edges on one curve, keeping every image of the given
// edges; the history of the merge is chained onto *history (which may be null: identity). Only
// the faces the merge could change go through it unless `whole` asks for the whole shape; the
// answer is the same either way.
TopoDS_Shape merge_redundant(const TopoDS_Shape &shape, const std::vector<TopoDS_Shape> &keep_edges,
                             const std::vector<TopoDS_Shape> &inputs, Handle(BRepTools_History) *history,
                             bool whole = false);
// How many merges in this process joined their part with the pass over its edges left out.
int merges_without_edge_pass();

// OpenCASCADE's booleans classify a point at infinity against every argument solid to find
// inside-out ones, one solid classification each (on a body with many holes as dear as the
// operation). A solid that our check after a boolean found closed, oriented and of positive
// volume cannot be inside out: remembered here, it spares its next boolean that classification.
void note_outward_solids(const TopoDS_Shape &checked);
// True when every solid of the shapes is a remembered one (same solid, same sense, placed by a
// motion that keeps handedness); shapes without solids count as known.
bool solids_known_outward(const std::vector<TopoDS_Shape> &shapes);
// True when some solid of the shapes is inside out, by OpenCASCADE's own test, asked only of the
// solids not known outward: a boolean then needs its classification, which tests all of them.
bool some_solid_inside_out(const std::vector<TopoDS_Shape> &shapes);

// A solid cut by sheets: each piece with its side of the sheets (+1 in front of their normals,
// -1 behind). Answers QZ_ERROR_sheet_not_through when some piece is not bounded by a sheet.
// direct_only: a split the sheets do not allow directly answers QZ_ERROR_modelling_failure rather
// than going to the modeller. as_before: the faces of the pieces that are the target's own again
// (rebuilt round vertices that stayed where they were, claiming no more room), which need no
// second check; none when the modeller split it.
struct SidedPiece {
  TopoDS_Shape shape;
  int side;
};
QZ_error_t split_by_sheets(const TopoDS_Shape &target, const std::vector<TopoDS_Shape> &sheets, double fuzzy,
                           std::vector<SidedPiece> *pieces, Handle(BRepTools_History) *history,
                           bool check_inverted = true, bool direct_only = false,
                           std::vector<TopoDS_Shape> *as_before = nullptr);

// Unit normal of a face at the point of its surface nearest to p, pointing to the face's front.
bool face_normal_near(const TopoDS_Face &f, const gp_Pnt &p, gp_Dir *n);

// Every face, edge and vertex of the shapes.
std::vector<TopoDS_Shape> sub_shapes(const std::vector<TopoDS_Shape> &shapes);
// The faces, edges and vertices of a shape mapped as TopExp::MapShapes maps each kind (same order,
// same first-met sense and place), in one walk that goes into each face and edge once.
void map_sub_shapes(const TopoDS_Shape &s, TopTools_IndexedMapOfShape *faces, TopTools_IndexedMapOfShape *edges,
                    TopTools_IndexedMapOfShape *vertices);

// Kernel arrays for result records.
QZ_tag_t *kernel_tags(const std::vector<QZ_tag_t> &tags);
int *kernel_ints(const std::vector<int> &values);

// Orders pieces so that the one holding the first surviving face of the target comes first.
void target_piece_first(const TopoView &target_view, const Handle(BRepTools_History) &h,
                        std::vector<TopoDS_Shape> *pieces);

}  // namespace qzk
