// Thickening a sheet into a solid: the sheet is first moved front along its normals (its faces
// keep their tags there), then OpenCASCADE's simple thick-solid builder adds the back faces and
// a side face on every boundary edge. Nothing changes unless the solid is valid.
#include "input_checks.h"
#include "local_ops.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepOffsetAPI_MakeOffsetShape.hxx>
#include <BRepOffsetAPI_MakeThickSolid.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Plane.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace qzk;

namespace {

struct Thickened {
  QZ_error_t code = QZ_ERROR_no_errors;  // a geometric failure: 1037, 5032 or 5035
  std::vector<QZ_tag_t> sheet_faces, back_faces;
  std::vector<TrackRecord> records;
};

// OpenCASCADE's simple thick solid fits each side wall's plane through points of its edges, so a
// wall standing on an arc comes out a hair off the arc's plane (some 1e-11 rad): enough for the
// merge of coplanar faces to keep it apart from its neighbours. Such a wall goes onto the arc's own
// plane, facing the same way. The sheet's faces and their back faces are left as they are.
TopoDS_Shape exact_wall_planes(const TopoDS_Shape &solid, const TopTools_MapOfShape &layer_faces,
                               BRepTools_ReShape *reshape) {
  constexpr double kTilt = 1e-9, kOff = 1e-8;
  BRep_Builder bb;
  bool any = false;
  for (TopExp_Explorer f(solid, TopAbs_FACE); f.More(); f.Next()) {
    const TopoDS_Face &face = TopoDS::Face(f.Current());
    if (layer_faces.Contains(face)) continue;
    const BRepAdaptor_Surface surface(face, false);
    if (surface.GetType() != GeomAbs_Plane) continue;
    const gp_Pln fitted = surface.Plane();
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
      const BRepAdaptor_Curve curve(TopoDS::Edge(e.Current()));
      if (curve.GetType() != GeomAbs_Circle) continue;
      const gp_Circ arc = curve.Circle();
      gp_Dir normal = arc.Axis().Direction();
      if (normal.Dot(fitted.Axis().Direction()) < 0) normal.Reverse();
      const double tilt = normal.Angle(fitted.Axis().Direction()), off = fitted.Distance(arc.Location());
      if (tilt > kTilt || off > kOff || (tilt == 0 && off == 0)) break;
      TopoDS_Face exact;
      bb.MakeFace(exact, new Geom_Plane(gp_Pln(arc.Location(), normal)), BRep_Tool::Tolerance(face));
      exact.Orientation(face.Orientation());
      for (TopoDS_Iterator w(face); w.More(); w.Next()) bb.Add(exact, w.Value());
      reshape->Replace(face, exact);
      any = true;
      break;
    }
  }
  return any ? reshape->Apply(solid, TopAbs_FACE) : solid;
}

// Argument errors come back as the call's code; geometric failures in out->code.
QZ_error_t thicken(Session &s, QZ_tag_t sheet, double front, double back, bool check_fa_fa, Thickened *out) {
  const Slot *sl;
  if (QZ_error_t e = need(s, sheet, QZ_CLASS_body, &sl)) return e;
  const BodyData *bd = data_of<BodyData>(sl);
  if (bd->view->body_type != QZ_BODY_type_sheet_c) return QZ_ERROR_bad_body_type;
  if (!good_distance(front) || !good_distance(back) || front + back < Precision::Confusion()) return QZ_ERROR_bad_size;

  TopoDS_Shape at_front = bd->shape;
  Handle(BRepTools_History) history = new BRepTools_History();
  std::unique_ptr<BRepOffsetAPI_MakeOffsetShape> mover;
  if (std::fabs(front) > Precision::Confusion()) {
    mover = std::make_unique<BRepOffsetAPI_MakeOffsetShape>();
    mover->PerformBySimple(bd->shape, front);
    if (!mover->IsDone()) {
      out->code = QZ_ERROR_offset_failed;
      return QZ_ERROR_no_errors;
    }
    at_front = mover->Shape();
    TopTools_IndexedMapOfShape subs;
    for (TopAbs_ShapeEnum t : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX}) TopExp::MapShapes(bd->shape, t, subs);
    for (int i = 1; i <= subs.Extent(); ++i)
      for (const TopoDS_Shape &g : mover->Generated(subs(i)))
        if (g.ShapeType() == subs(i).ShapeType()) history->AddModified(subs(i), g);
  }
  auto moved = [&](const TopoDS_Shape &x) -> TopoDS_Shape {
    if (!mover) return x;
    for (const TopoDS_Shape &g : mover->Generated(x))
      if (g.ShapeType() == x.ShapeType()) return g;
    return TopoDS_Shape();
  };
  BRepOffsetAPI_MakeThickSolid maker;
  maker.MakeThickSolidBySimple(at_front, -(front + back));
  if (!maker.IsDone()) {
    out->code = QZ_ERROR_offset_failed;
    return QZ_ERROR_no_errors;
  }
  TopTools_MapOfShape layer_faces;
  for (TopExp_Explorer f(at_front, TopAbs_FACE); f.More(); f.Next()) {
    layer_faces.Add(f.Current());
    for (const TopoDS_Shape &g : maker.Generated(f.Current())) layer_faces.Add(g);
  }
  BRepTools_ReShape walls;
  TopoDS_Shape solid = exact_wall_planes(maker.Shape(), layer_faces, &walls);
  if (!shape_is_valid(solid, false)) {
    out->code = QZ_ERROR_thicken_failed;
    return QZ_ERROR_no_errors;
  }
  if (check_fa_fa && !shape_is_valid(solid, true)) {
    out->code = QZ_ERROR_face_face_clash;
    return QZ_ERROR_no_errors;
  }
  // What the back and side faces grow from, noted before the sheet's view is replaced.
  const std::shared_ptr<const Data> hold = sl->data;
  const TopoView &v = *bd->view;
  if (QZ_error_t e = rebind_body(s, sheet, solid, history, nullptr)) return e;
  auto product = [&](const TopoDS_Shape &x) -> QZ_tag_t {
    TopoDS_Shape m = moved(x);
    if (m.IsNull()) return 0;
    for (const TopoDS_Shape &g : maker.Generated(m))
      if (g.ShapeType() == TopAbs_FACE)
        if (QZ_tag_t t = tag_in_body(s, sheet, g)) return t;
    return 0;
  };
  for (size_t i = 0; i < v.face_shapes.size(); ++i) {
    QZ_tag_t f = bd->faces[i], b = product(v.face_shapes[i]);
    if (!b || !s.find(f)) continue;
    out->sheet_faces.push_back(f);
    out->back_faces.push_back(b);
    out->records.push_back(TrackRecord{QZ_TOPOL_track_derive_c, {f}, {QZ_CLASS_face}, {b}});
  }
  // A side face stands on each boundary edge of the sheet (the edge keeps its tag).
  for (size_t i = 0; i < v.edge_shapes.size(); ++i) {
    if (v.edges[i].fins.size() != 1) continue;
    TopoRef er;
    if (resolve(s, bd->edges[i], QZ_CLASS_edge, &er)) continue;
    for (int fi : er.v->edge_faces(er.index)) {
      QZ_tag_t side = er.bd->faces[fi];
      if (std::find(out->sheet_faces.begin(), out->sheet_faces.end(), side) != out->sheet_faces.end()) continue;
      out->records.push_back(TrackRecord{QZ_TOPOL_track_derive_c, {bd->edges[i]}, {QZ_CLASS_edge}, {side}});
    }
  }
  return QZ_ERROR_no_errors;
}

QZ_error_t thicken_tracked(const char *fn, QZ_tag_t sheet, double front, double back,
                           const QZ_BODY_thicken_o_t *options, QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  return run_change(fn, [&](Session &s) -> QZ_error_t {
    write_tracking({}, tracking);
    write_local(QZ_local_status_bad_thicken_c, {}, results);
    Thickened t;
    bool fa_fa = options && options->check_fa_fa == QZ_check_fa_fa_yes_c;
    if (QZ_error_t e = thicken(s, sheet, front, back, fa_fa, &t)) return e;
    if (t.code) {
      write_local(QZ_local_status_bad_thicken_c, {sheet}, results);
      return QZ_ERROR_no_errors;
    }
    write_tracking(t.records, tracking);
    write_local(QZ_local_status_ok_c, {}, results);
    return QZ_ERROR_no_errors;
  });
}

}  // namespace

extern "C" QZ_error_t QZ_BODY_thicken(QZ_tag_t sheet, double front, double back, double, QZ_logical_t check_fa_fa,
                                      int *n_faces, QZ_tag_t **sheet_faces, QZ_tag_t **back_faces) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (n_faces) *n_faces = 0;
    if (sheet_faces) *sheet_faces = nullptr;
    if (back_faces) *back_faces = nullptr;
    Thickened t;
    if (QZ_error_t e = thicken(s, sheet, front, back, check_fa_fa != QZ_LOGICAL_false, &t)) return e;
    if (t.code) return t.code;
    int n = 0;
    if (n_faces) *n_faces = static_cast<int>(t.sheet_faces.size());
    if (sheet_faces) out_array(t.sheet_faces, &n, sheet_faces);
    if (back_faces) out_array(t.back_faces, &n, back_faces);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BODY_thicken_2(QZ_tag_t sheet, double front, double back, double,
                                        const QZ_BODY_thicken_o_t *options, QZ_TOPOL_track_r_t *tracking,
                                        QZ_local_r_t *results) {
  return thicken_tracked(__func__, sheet, front, back, options, tracking, results);
}

extern "C" QZ_error_t QZ_BODY_thicken_3(QZ_tag_t sheet, double front, double back, double,
                                        const QZ_BODY_thicken_o_t *options, QZ_TOPOL_track_r_t *tracking,
                                        QZ_local_r_t *results) {
  return thicken_tracked(__func__, sheet, front, back, options, tracking, results);
}
