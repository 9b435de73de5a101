// Extension of sheet bodies across their boundary edges, and whole-body transforms with a local
// status. Extension is a local change: each boundary edge gets a curve moved out along its face
// and the engine re-makes the vertices and neighbouring edges, so every tag stays.
#include "geometry_access.h"
#include "local_ops.h"

#include <BRepClass_FaceClassifier.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_Circle.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_OffsetCurve.hxx>
#include <Geom_Plane.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>

#include <cmath>

using namespace qzk;

namespace {

Handle(Geom_Curve) basis_of(Handle(Geom_Curve) c) {
  while (Handle(Geom_TrimmedCurve) t = Handle(Geom_TrimmedCurve)::DownCast(c)) c = t->BasisCurve();
  return c;
}

// The edge's curve moved by the distance out of the face along its surface; null when this
// kernel cannot extend that kind of face or edge.
Handle(Geom_Curve) extended_curve(const TopoDS_Face &face, const TopoDS_Edge &edge, double d) {
  double t0, t1;
  Handle(Geom_Curve) c = BRep_Tool::Curve(edge, t0, t1);
  Handle(Geom_Surface) surf = BRep_Tool::Surface(face);
  if (c.IsNull() || surf.IsNull()) return nullptr;
  c = basis_of(c);
  gp_Pnt mid;
  gp_Vec tangent;
  c->D1(0.5 * (t0 + t1), mid, tangent);
  GeomAPI_ProjectPointOnSurf pr(mid, surf);
  if (pr.NbPoints() == 0 || tangent.Magnitude() < Precision::Confusion()) return nullptr;
  double u, v;
  pr.LowerDistanceParameters(u, v);
  gp_Pnt p;
  gp_Vec du, dv;
  surf->D1(u, v, p, du, dv);
  gp_Vec normal = du.Crossed(dv);
  if (normal.Magnitude() < Precision::Confusion()) return nullptr;
  gp_Vec out = normal.Crossed(tangent);
  out.Normalize();
  // Out is the side the face is not on: a short step that lands inside means the other way.
  const double step = std::max(1e-6, 1e-4 * std::fabs(t1 - t0) * tangent.Magnitude());
  BRepClass_FaceClassifier cls(face, mid.Translated(step * out), Precision::Confusion());
  if (cls.State() == TopAbs_IN || cls.State() == TopAbs_ON) out.Reverse();

  if (Handle(Geom_Plane)::DownCast(surf)) {
    if (Handle(Geom_Line)::DownCast(c)) return Handle(Geom_Curve)::DownCast(c->Translated(d * out));
    if (Handle(Geom_Circle) circ = Handle(Geom_Circle)::DownCast(c)) {
      const bool away = gp_Vec(circ->Location(), mid).Dot(out) > 0;
      const double r = circ->Radius() + (away ? d : -d);
      if (r <= Precision::Confusion()) return nullptr;
      return new Geom_Circle(gp_Ax2(circ->Position()), r);
    }
    const gp_Dir n = Handle(Geom_Plane)::DownCast(surf)->Axis().Direction();
    for (double sign : {1.0, -1.0}) {
      Handle(Geom_OffsetCurve) oc = new Geom_OffsetCurve(c, sign * d, n);
      if (oc->Value(0.5 * (t0 + t1)).Distance(mid.Translated(d * out)) < 1e-6 * std::max(1.0, d)) return oc;
    }
    return nullptr;
  }
  if (Handle(Geom_CylindricalSurface) cyl = Handle(Geom_CylindricalSurface)::DownCast(surf)) {
    const gp_Ax1 axis = cyl->Axis();
    if (Handle(Geom_Circle)::DownCast(c)) return Handle(Geom_Curve)::DownCast(c->Translated(d * out));
    if (Handle(Geom_Line)::DownCast(c)) {
      // Along the arc: turn about the axis by the angle the distance spans, the outward way.
      const double angle = d / cyl->Radius();
      for (double sign : {1.0, -1.0}) {
        gp_Pnt moved = mid.Rotated(axis, sign * angle);
        if (gp_Vec(mid, moved).Dot(out) > 0) return Handle(Geom_Curve)::DownCast(c->Rotated(axis, sign * angle));
      }
    }
  }
  return nullptr;
}

}  // namespace

extern "C" QZ_error_t QZ_BODY_extend(QZ_tag_t body, int n_edges, const QZ_tag_t *edges, const QZ_BODY_extend_o_t *options,
                                     QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!options || n_edges < 0 || !std::isfinite(options->distance) || options->distance <= 0)
      return QZ_ERROR_bad_argument;
    TopoRef r;
    if (QZ_error_t e = resolve(s, body, QZ_CLASS_body, &r)) return e;
    if (r.v->body_type != QZ_BODY_type_sheet_c) return QZ_ERROR_bad_body_type;
    std::vector<int> idx;
    if (n_edges == 0) {
      for (size_t i = 0; i < r.v->edges.size(); ++i) idx.push_back(static_cast<int>(i));
    } else {
      TopoRef er;
      if (QZ_error_t e = topols_of_one_body(s, n_edges, edges, QZ_CLASS_edge, &er, &idx)) return e;
      if (er.body != body) return QZ_ERROR_bad_argument;
    }
    LocalChange change;
    std::vector<QZ_tag_t> moved;
    bool unsupported = false;
    for (int i : idx) {
      if (r.v->edges[i].fins.size() != 1) continue;  // not on the boundary
      const TopoDS_Edge &e = r.v->edge_shapes[i];
      if (change.curves.count(e.TShape().get())) continue;  // listed twice
      const TopoDS_Face &f = r.v->face_shapes[r.v->fins[r.v->edges[i].fins[0]].face];
      Handle(Geom_Curve) c = extended_curve(f, e, options->distance);
      if (c.IsNull()) {
        unsupported = true;
        break;
      }
      change.curves[e.TShape().get()] = c;
      moved.push_back(r.bd->edges[i]);
    }
    int status = unsupported ? QZ_local_status_failed_c
                 : change.empty() ? QZ_local_status_ok_c
                                  : change_body(s, body, change, false, nullptr);
    std::vector<TrackRecord> records;
    if (local_ok(status))
      for (QZ_tag_t e : moved) records.push_back(TrackRecord{QZ_TOPOL_track_derive_c, {e}, {QZ_CLASS_edge}, {e}});
    write_tracking(records, tracking);
    write_local(status, local_ok(status) ? std::vector<QZ_tag_t>{} : moved, results);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BODY_transform_2(QZ_tag_t body, QZ_tag_t transf, double tolerance,
                                          const QZ_BODY_transform_o_t *, QZ_TOPOL_track_r_t *tracking,
                                          QZ_local_r_t *results) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (QZ_error_t e = need(s, body, QZ_CLASS_body, nullptr)) return e;
    gp_Trsf t;
    if (QZ_error_t e = get_transf(s, transf, &t)) return e;
    // The arguments are sound, so a failure below is the modeller's: a failed status.
    const int status = QZ_BODY_transform(body, transf, tolerance) ? QZ_local_status_failed_c : QZ_local_status_ok_c;
    write_tracking({}, tracking);
    write_local(status, local_ok(status) ? std::vector<QZ_tag_t>{} : std::vector<QZ_tag_t>{body}, results);
    return QZ_ERROR_no_errors;
  });
}
