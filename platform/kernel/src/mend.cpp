// Shape healing: gaps closed along a loop, and the mend of a whole body. OpenCASCADE's healing
// changes some sub-shapes where they lie, so it always works on a private copy of the body.
#include "boolean_support.h"
#include "geometry_access.h"
#include "local_ops.h"

#include <qz/qz_repair.h>

#include <BRepCheck_Analyzer.hxx>
#include <BRep_Tool.hxx>
#include <ShapeBuild_ReShape.hxx>
#include <ShapeFix_Face.hxx>
#include <ShapeFix_Shape.hxx>
#include <ShapeFix_Edge.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepTools_ReShape.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>

#include <cmath>

using namespace qzk;

namespace {

// The copy of the body and the sub-shape of the copy standing for one of the body's.
struct PrivateCopy {
  TopoDS_Shape shape;
  Handle(BRepTools_History) history;
  explicit PrivateCopy(const TopoDS_Shape &original) { shape = copy_shape(original, &history); }
  TopoDS_Shape image(const TopoDS_Shape &sub) const {
    const TopTools_ListOfShape &m = history->Modified(sub);
    if (m.IsEmpty()) return TopoDS_Shape();
    TopoDS_Shape out = m.First();
    out.Orientation(sub.Orientation());
    return out;
  }
};

// Widest distance between the end of one fin's curve and the start of the next.
double widest_gap(const TopoView &v, int loop) {
  double widest = 0;
  const auto &fins = v.loops[loop].fins;
  auto end_point = [&](int fin, bool last) {
    const TopoDS_Edge &e = v.edge_shapes[v.fins[fin].edge];
    double a, b;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, a, b);
    const bool at_b = v.fins[fin].positive == last;
    return c.IsNull() ? gp_Pnt() : c->Value(at_b ? b : a);
  };
  for (size_t i = 0; i < fins.size(); ++i) {
    const int next = fins[(i + 1) % fins.size()];
    widest = std::max(widest, end_point(fins[i], true).Distance(end_point(next, false)));
  }
  return widest;
}

// The edge on a curve that runs exactly from its start vertex to its end vertex: a B-curve of its
// curve with the end poles moved onto the vertices; the edge itself when it reaches them already.
TopoDS_Edge reaching_vertices(const TopoDS_Edge &e) {
  TopoDS_Vertex v1, v2;
  TopExp::Vertices(e, v1, v2);
  double a, b;
  Handle(Geom_Curve) c = BRep_Tool::Curve(e, a, b);
  if (c.IsNull() || v1.IsNull() || v2.IsNull()) return TopoDS_Edge();
  const gp_Pnt p1 = BRep_Tool::Pnt(v1), p2 = BRep_Tool::Pnt(v2);
  if (c->Value(a).Distance(p1) <= kSessionPrecision && c->Value(b).Distance(p2) <= kSessionPrecision) return e;
  Handle(Geom_BSplineCurve) bs = GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(c, a, b));
  if (bs.IsNull()) return TopoDS_Edge();
  if (bs->IsPeriodic()) bs->SetNotPeriodic();
  bs->SetPole(1, p1);
  bs->SetPole(bs->NbPoles(), p2);
  BRepBuilderAPI_MakeEdge me(bs, v1, v2, bs->FirstParameter(), bs->LastParameter());
  return me.IsDone() ? me.Edge() : TopoDS_Edge();
}

}  // namespace

extern "C" QZ_error_t QZ_LOOP_close_gaps(QZ_tag_t loop, const QZ_LOOP_close_gaps_o_t *options,
                                         QZ_TOPOL_track_r_t *tracking) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    const double tolerance = options ? options->tolerance : 1.0e-6;
    if (!std::isfinite(tolerance) || tolerance < 0) return QZ_ERROR_bad_argument;
    TopoRef r;
    if (QZ_error_t e = resolve(s, loop, QZ_CLASS_loop, &r)) return e;
    const auto &fins = r.v->loops[r.index].fins;
    const double gap = widest_gap(*r.v, r.index);
    std::vector<TrackRecord> records;
    if (fins.empty() || gap <= kSessionPrecision) {
      write_tracking(records, tracking);
      return QZ_ERROR_no_errors;
    }
    if (gap > tolerance) return QZ_ERROR_not_connected;
    PrivateCopy copy(r.bd->shape);
    // The faces of every edge: an edge of the loop is shared with the neighbouring faces, and the
    // new edge needs its curve on each of them, not only on the loop's face (a face left without
    // it is unsound, and a later classification of the body throws).
    TopTools_IndexedDataMapOfShapeListOfShape faces_of;
    TopExp::MapShapesAndUniqueAncestors(copy.shape, TopAbs_EDGE, TopAbs_FACE, faces_of);
    BRepTools_ReShape reshape;
    for (int fin : fins) {
      const TopoDS_Edge e = TopoDS::Edge(copy.image(r.v->edge_shapes[r.v->fins[fin].edge]).Oriented(TopAbs_FORWARD));
      if (reshape.IsRecorded(e)) continue;
      const TopoDS_Edge closed = reaching_vertices(e);
      if (closed.IsNull()) return QZ_ERROR_modelling_failure;
      if (!closed.IsSame(e)) {
        if (const TopTools_ListOfShape *faces = faces_of.Seek(e))
          for (const TopoDS_Shape &f : *faces) {
            const TopoDS_Face &face = TopoDS::Face(f);
            TopLoc_Location at;
            if (BRep_Tool::Surface(face, at).IsNull()) continue;  // a face waiting for its surface
            ShapeFix_Edge().FixAddPCurve(closed, face, BRep_Tool::IsClosed(e, face));  // a new edge of ours alone
            double first, last;
            if (BRep_Tool::CurveOnSurface(closed, face, first, last).IsNull()) return QZ_ERROR_modelling_failure;
          }
        reshape.Replace(e, closed);
        const QZ_tag_t tag = r.bd->edges[r.v->fins[fin].edge];
        records.push_back({QZ_TOPOL_track_derive_c, {tag}, {QZ_CLASS_edge}, {tag}});
      }
    }
    const TopoDS_Shape result = reshape.Apply(copy.shape);
    const Handle(BRepTools_History) h = chain_histories(sub_shapes({r.bd->shape}), copy.history, reshape.History());
    if (QZ_error_t e = rebind_body(s, r.body, result, h, nullptr)) return e;

    TopoRef now;
    if (QZ_error_t e = resolve(s, loop, QZ_CLASS_loop, &now)) return e;
    if (widest_gap(*now.v, now.index) > tolerance) return QZ_ERROR_modelling_failure;
    write_tracking(records, tracking);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BODY_mend(QZ_tag_t body, int *status) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!status) return QZ_ERROR_bad_argument;
    const Slot *sl;
    if (QZ_error_t e = need(s, body, QZ_CLASS_body, &sl)) return e;
    const TopoDS_Shape original = data_of<BodyData>(sl)->shape;
    PrivateCopy copy(original);
    ShapeFix_Shape fix(copy.shape);
    fix.Perform();
    const TopoDS_Shape result = fix.Shape();
    const Handle(BRepTools_History) h = chain_histories(sub_shapes({original}), copy.history, fix.Context()->History());
    if (QZ_error_t e = rebind_body(s, body, result, h, nullptr)) return e;
    *status = BRepCheck_Analyzer(result).IsValid() ? QZ_BODY_mend_ok_c : QZ_BODY_mend_faults_left_c;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_FACE_mend(QZ_tag_t face, int *status) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!status) return QZ_ERROR_bad_argument;
    TopoRef r;
    if (QZ_error_t e = resolve(s, face, QZ_CLASS_face, &r)) return e;
    const TopoDS_Shape original = r.bd->shape;
    PrivateCopy copy(original);
    const TopoDS_Face cf = TopoDS::Face(copy.image(r.v->face_shapes[r.index]));
    if (cf.IsNull()) return QZ_ERROR_modelling_failure;
    // The fix records its changes (the face and the edges it re-makes) in the context, which then
    // carries them into the whole body: the other faces are not looked at.
    Handle(ShapeBuild_ReShape) context = new ShapeBuild_ReShape;
    ShapeFix_Face fix(cf);
    fix.SetContext(context);
    fix.Perform();
    if (!fix.Face().IsSame(cf) && !context->IsRecorded(cf)) context->Replace(cf, fix.Face());
    const TopoDS_Shape result = context->Apply(copy.shape);
    const Handle(BRepTools_History) h = chain_histories(sub_shapes({original}), copy.history, context->History());
    if (QZ_error_t e = rebind_body(s, r.body, result, h, nullptr)) return e;
    TopoRef now;
    if (resolve(s, face, QZ_CLASS_face, &now)) {
      *status = QZ_BODY_mend_faults_left_c;  // the face itself did not survive its mend
      return QZ_ERROR_no_errors;
    }
    *status = BRepCheck_Analyzer(now.v->face_shapes[now.index]).IsValid() ? QZ_BODY_mend_ok_c
                                                                          : QZ_BODY_mend_faults_left_c;
    return QZ_ERROR_no_errors;
  });
}
