// Offsets of bodies, faces, surfaces and planar wires, and surface extension. Body and face
// offsets are local changes: the offset faces take offset surfaces and the engine re-makes the
// edges and vertices around them, so every tag stays.
#include "input_checks.h"
#include "local_ops.h"
#include "geometry_access.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomLib.hxx>
#include <Geom_BoundedSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <Geom_OffsetCurve.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Precision.hxx>
#include <TopoDS_Compound.hxx>

#include <cmath>

using namespace qzk;

namespace {

// Offsets faces of one body (indices of its view) by their distances. Argument errors and a
// collapsing surface (1037) come back as the code; otherwise *status is the local status.
QZ_error_t offset_faces(Session &s, const TopoRef &body, const std::vector<int> &faces,
                        const std::vector<double> &offsets, bool check_fa_fa, int *status,
                        std::vector<TrackRecord> *tracking) {
  // Nothing in the body changes while this loop runs. The new surfaces gather in the change, and
  // change_body gets them together once every distance and surface has passed, so an early return
  // leaves the body as it was.
  LocalChange change;
  for (size_t k = 0; k < faces.size(); ++k) {
    if (!good_distance(offsets[k])) return QZ_ERROR_bad_argument;
    // Each index must come from the view of this same body. The sign below follows the
    // orientation: an offset of 2 on a reversed face moves its surface by -2 along the surface's
    // own normal, which is still 2 outwards along the face's.
    const TopoDS_Face &f = body.v->face_shapes[faces[k]];
    // The face's normal is its surface's unless the face is reversed in the body.
    double d = f.Orientation() == TopAbs_REVERSED ? -offsets[k] : offsets[k];
    Handle(Geom_Surface) s2 = offset_surface(BRep_Tool::Surface(f), d);
    if (s2.IsNull()) return QZ_ERROR_offset_failed;
    // Faces are keyed by their underlying TShape, which orientation and location do not affect. A
    // face entered twice would keep the last of its distances.
    change.faces[f.TShape().get()] = LocalChange::Face{s2, false};
  }
  *status = change_body(s, body.body, change, check_fa_fa, tracking);
  // A local change that failed also ends here with no error: the outcome is in *status alone, so
  // each caller has to test it with local_ok before it reports success.
  return QZ_ERROR_no_errors;
}

// Offsets each listed face by its own distance. The two arrays run in parallel, offsets[k]
// belonging to faces[k], and the faces must all lie on one body.
QZ_error_t offset_face_list(Session &s, int n_faces, const QZ_tag_t *faces, const double *offsets, bool check_fa_fa,
                            int *status, std::vector<TrackRecord> *tracking) {
  if (!offsets) return QZ_ERROR_bad_argument;
  TopoRef body;
  std::vector<int> idx;
  if (QZ_error_t e = topols_of_one_body(s, n_faces, faces, QZ_CLASS_face, &body, &idx)) return e;
  // The offsets are read only after the face list has been accepted, as their count is the
  // caller's n_faces.
  return offset_faces(s, body, idx, std::vector<double>(offsets, offsets + n_faces), check_fa_fa, status, tracking);
}

// Gives one distance to every face of the body, through the same path as a list of faces, so the
// body's edges and vertices are re-made in a single change.
QZ_error_t offset_whole_body(Session &s, QZ_tag_t body, double offset, bool check_fa_fa, int *status,
                             std::vector<TrackRecord> *tracking) {
  TopoRef r;
  if (QZ_error_t e = resolve(s, body, QZ_CLASS_body, &r)) return e;
  // A body without faces, such as a wire, has no surface to offset and is refused here instead of
  // passing as an empty change.
  if (r.v->face_shapes.empty()) return QZ_ERROR_bad_body_type;
  std::vector<int> all(r.v->face_shapes.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  return offset_faces(s, r, all, std::vector<double>(all.size(), offset), check_fa_fa, status, tracking);
}

// Null options, or any other value of the field, leave the face-face check off.
bool fa_fa(const QZ_BODY_offset_o_t *options) { return options && options->check_fa_fa == QZ_check_fa_fa_yes_c; }

}  // namespace

extern "C" QZ_error_t QZ_BODY_offset(QZ_tag_t body, double offset, double, QZ_logical_t check_fa_fa) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    int status = 0;
    // An error code here is a bad argument or a surface that could not be offset. A failure of the
    // local change shows only in the status, which this form turns into a modelling failure.
    if (QZ_error_t e = offset_whole_body(s, body, offset, check_fa_fa != QZ_LOGICAL_false, &status, nullptr)) return e;
    return local_ok(status) ? QZ_ERROR_no_errors : QZ_ERROR_modelling_failure;
  });
}

// Unlike QZ_BODY_offset, this form returns no error when the local change itself fails: the caller
// has to look at the results. Argument errors still come back as the code, and then neither
// tracking nor results are written.
extern "C" QZ_error_t QZ_BODY_offset_2(QZ_tag_t body, double offset, double, const QZ_BODY_offset_o_t *options,
                                       QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    int status = 0;
    std::vector<TrackRecord> records;
    if (QZ_error_t e = offset_whole_body(s, body, offset, fa_fa(options), &status, &records)) return e;
    write_tracking(records, tracking);
    // On a failed status the body's own tag is given as the entity at fault, since every face took
    // part in the change.
    write_local(status, local_ok(status) ? std::vector<QZ_tag_t>{} : std::vector<QZ_tag_t>{body}, results);
    return QZ_ERROR_no_errors;
  });
}

// Reports a failed local change as a modelling failure, with no word on which face caused it;
// QZ_FACE_offset_2 hands the status back instead.
extern "C" QZ_error_t QZ_FACE_offset(int n_faces, const QZ_tag_t *faces, const double *offsets, double,
                                     QZ_logical_t check_fa_fa) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    int status = 0;
    if (QZ_error_t e = offset_face_list(s, n_faces, faces, offsets, check_fa_fa != QZ_LOGICAL_false, &status, nullptr))
      return e;
    return local_ok(status) ? QZ_ERROR_no_errors : QZ_ERROR_modelling_failure;
  });
}

extern "C" QZ_error_t QZ_FACE_offset_2(int n_faces, const QZ_tag_t *faces, const double *offsets, double,
                                       const QZ_FACE_offset_o_t *options, QZ_TOPOL_track_r_t *tracking,
                                       QZ_local_r_t *results) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    int status = 0;
    std::vector<TrackRecord> records;
    if (QZ_error_t e = offset_face_list(s, n_faces, faces, offsets, fa_fa(options), &status, &records)) return e;
    write_tracking(records, tracking);
    // The status is for the whole change and singles out no face, so on failure all the tags of
    // the call are listed.
    write_local(status, local_ok(status) ? std::vector<QZ_tag_t>{} : std::vector<QZ_tag_t>(faces, faces + n_faces),
                results);
    return QZ_ERROR_no_errors;
  });
}

// Makes a new surface and leaves the given one alone. The distance runs along the surface's own
// normal, as there is no face here whose orientation could turn the sign.
extern "C" QZ_error_t QZ_SURF_offset(QZ_tag_t surf, double offset, QZ_tag_t *offset_surf) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!offset_surf || !std::isfinite(offset)) return QZ_ERROR_bad_argument;
    *offset_surf = 0;
    Handle(Geom_Surface) f;
    if (QZ_error_t e = get_surface(s, surf, &f)) return e;
    // The offset is built on a copy, so the new surface never shares geometry with the one it came
    // from.
    Handle(Geom_Surface) o = offset_surface(Handle(Geom_Surface)::DownCast(f->Copy()), offset);
    if (o.IsNull()) return QZ_ERROR_offset_failed;
    *offset_surf = add_geometry(s, o);
    return QZ_ERROR_no_errors;
  });
}

// Offsets each edge of the wire by itself in the plane across the normal, then tries to join the
// results. One body comes back when they still meet end to end, otherwise one body for each edge.
extern "C" QZ_error_t QZ_BODY_offset_planar_wire(QZ_tag_t wire, double offset, const QZ_VECTOR_t *normal,
                                                 QZ_tag_t edge, int *n_bodies, QZ_tag_t **bodies) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!normal || !n_bodies || !std::isfinite(offset)) return QZ_ERROR_bad_argument;
    *n_bodies = 0;
    // The outputs are cleared before the checks that follow, so a call refused by them leaves a
    // count of zero and a null array.
    if (bodies) *bodies = nullptr;
    TopoRef r;
    if (QZ_error_t e = resolve(s, wire, QZ_CLASS_body, &r)) return e;
    if (r.v->body_type != QZ_BODY_type_wire_c) return QZ_ERROR_bad_body_type;
    if (edge) {
      TopoRef er;
      if (QZ_error_t e = resolve(s, edge, QZ_CLASS_edge, &er)) return e;
      if (er.body != wire) return QZ_ERROR_bad_argument;
    }
    gp_Vec n(normal->coord[0], normal->coord[1], normal->coord[2]);
    // A zero normal gives no side to offset to, and gp_Dir would throw on it further down.
    if (n.Magnitude() < Precision::Confusion()) return QZ_ERROR_bad_basis;
    // Positive offsets go to the left of each edge seen from the normal: along n x t.
    BRepBuilderAPI_MakeWire mw;
    std::vector<TopoDS_Edge> made;
    for (const TopoDS_Edge &e : r.v->edge_shapes) {
      double a, b;
      Handle(Geom_Curve) c = BRep_Tool::Curve(e, a, b);
      if (c.IsNull()) return QZ_ERROR_modelling_failure;
      Handle(Geom_Curve) basis = new Geom_TrimmedCurve(c, a, b);
      // OpenCASCADE offsets a curve along t x n, the opposite of the side wanted here, hence the
      // minus. With the normal along z and an edge along x, an offset of 2 moves the edge to y =
      // 2.
      Handle(Geom_Curve) oc = new Geom_OffsetCurve(basis, -offset, gp_Dir(n));
      // A straight edge stays a true line, shifted along n x t, instead of becoming an offset
      // curve.
      if (Handle(Geom_Line) l = Handle(Geom_Line)::DownCast(c)) {
        gp_Vec side = n.Crossed(gp_Vec(l->Position().Direction()));
        // A line parallel to the normal has no left side, and normalising the zero vector would
        // throw.
        if (side.Magnitude() < Precision::Confusion()) return QZ_ERROR_bad_argument;
        oc = Handle(Geom_Curve)::DownCast(l->Translated(offset * side.Normalized()));
      }
      // The edge's own range still fits: neither shifting a line nor offsetting a curve changes
      // its parameters.
      BRepBuilderAPI_MakeEdge me(oc, a, b);
      if (!me.IsDone()) return QZ_ERROR_offset_failed;
      made.push_back(me.Edge());
    }
    std::vector<TopoDS_Shape> pieces;
    for (const auto &e : made) {
      mw.Add(e);
      // Adding fails when an edge does not touch the wire so far. Edges (0,0)-(10,0)-(10,10)
      // offset by 1 about z end at (10,1) and start at (9,0), so the corner stays open and each
      // edge becomes a wire of its own below.
      if (mw.Error() != BRepBuilderAPI_WireDone) {
        pieces.clear();
        break;
      }
    }
    if (mw.IsDone() && !made.empty()) pieces = {mw.Wire()};
    else
      for (const auto &e : made) pieces.push_back(BRepBuilderAPI_MakeWire(e).Wire());
    std::vector<QZ_tag_t> out;
    for (const auto &p : pieces) out.push_back(make_body(s, p));
    return out_array(out, n_bodies, bodies);
  });
}

extern "C" QZ_error_t QZ_SURF_extend(QZ_tag_t surf, const QZ_SURF_extend_o_t *options) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!options) return QZ_ERROR_bad_argument;
    const Slot *sl;
    if (QZ_error_t e = need(s, surf, QZ_CLASS_surf, &sl)) return e;
    if (sl->index >= 0) return QZ_ERROR_wrong_class;  // a face's surface changes with its face
    Handle(Geom_Surface) f = Handle(Geom_Surface)::DownCast(data_of<GeomData>(sl)->geom);
    // The work is done on a copy, so a refused side further down leaves the stored surface
    // untouched.
    Handle(Geom_BoundedSurface) bounded = Handle(Geom_BoundedSurface)::DownCast(f->Copy());
    if (bounded.IsNull()) return QZ_ERROR_no_errors;  // unbounded surfaces already reach everywhere
    double by[4] = {0, 0, 0, 0};
    if (options->extension == QZ_extension_values_c) {
      for (int i = 0; i < 4; ++i) by[i] = options->values[i];
    } else if (options->extension == QZ_extension_distance_c) {
      // Far enough to reach the target from any side of the surface.
      double u0, u1, v0, v1;
      bounded->Bounds(u0, u1, v0, v1);
      gp_Pnt mid = bounded->Value(0.5 * (u0 + u1), 0.5 * (v0 + v1));
      // Measured from the middle of the surface with a tenth to spare: a target 10 away extends
      // each side by 11.
      double d = 1.1 * mid.Distance(pnt(options->target));
      for (double &x : by) x = d;
    } else {
      return QZ_ERROR_bad_argument;
    }
    // u low, v low, u high, v high.
    const bool in_u[4] = {true, false, true, false}, after[4] = {false, false, true, true};
    for (int i = 0; i < 4; ++i) {
      // Sides are extended in turn, each on the result of the one before, so a later side runs the
      // full width already gained. Lengths up to the confusion tolerance are skipped.
      if (by[i] < 0) return QZ_ERROR_bad_argument;
      if (by[i] > Precision::Confusion())
        GeomLib::ExtendSurfByLength(bounded, by[i], 1, in_u[i], after[i]);
    }
    // The slot gets new data instead of a change to the old: partition marks share the data
    // pointers, and a goto tells a changed slot by its pointer.
    auto d = std::make_shared<GeomData>();
    d->geom = bounded;
    s.edit(surf).data = d;
    return QZ_ERROR_no_errors;
  });
}
