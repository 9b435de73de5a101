// Sections of bodies by sheets and surfaces: the body is split by OpenCASCADE's splitter, each
// piece is sorted to the front or the back of the sheet, and the kept pieces are rebound.
#include "boolean_support.h"
#include "explore.h"
#include "geometry_access.h"
#include "local_ops.h"
#include "topo_view.h"

#include <BRepAdaptor_Surface.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Precision.hxx>

#include <algorithm>

using namespace qzk;

namespace {

// The side of the sheet face the whole shape lies on (1 in front, -1 behind) when it stays clear
// of the face by more than the tolerance and its nearest point lies over the face's inside; 0
// otherwise (it touches, or the face's edge is nearest and its side is not known).
int whole_side(const TopoDS_Shape &shape, const TopoDS_Face &face, double tol) {
  BRepExtrema_DistShapeShape d(shape, face);
  if (!d.IsDone() || d.NbSolution() < 1 || !(d.Value() > tol)) return 0;
  if (d.SupportTypeShape2(1) != BRepExtrema_IsInFace) return 0;
  double u = 0, v = 0;
  d.ParOnFaceS2(1, u, v);
  BRepLProp_SLProps props(BRepAdaptor_Surface(face), u, v, 1, Precision::Confusion());
  if (!props.IsNormalDefined()) return 0;
  gp_Dir n = props.Normal();
  if (face.Orientation() == TopAbs_REVERSED) n.Reverse();
  const double along = gp_Vec(d.PointOnShape2(1), d.PointOnShape1(1)).Dot(gp_Vec(n));
  return along > tol ? 1 : along < -tol ? -1 : 0;
}

// The section of a target lying wholly on one side: kept as it is or deleted, as the fence says.
QZ_error_t keep_or_drop_whole(Session &s, QZ_tag_t target, int side, int fence, QZ_section_r_t *results) {
  const bool keep = fence == QZ_section_keep_both_c || (fence == QZ_section_keep_front_c) == (side == 1);
  if (!keep) {
    RebindRequest req;
    req.sources = {target};
    if (QZ_error_t e = rebind(s, req, nullptr)) return e;
  }
  results->status = QZ_section_result_success_c;
  std::vector<QZ_tag_t> kept;
  if (keep) kept.push_back(target);
  (side == 1 ? results->n_front : results->n_back) = static_cast<int>(kept.size());
  (side == 1 ? results->front : results->back) = kernel_tags(kept);
  return QZ_ERROR_no_errors;
}

// With whole_sides, a target that lies wholly on one side of the sheet is not refused: it is
// kept, unchanged, in the list of its side when the fence keeps that side, else deleted.
QZ_error_t section(Session &s, QZ_tag_t target, const TopoDS_Shape &sheet, const QZ_BODY_section_o_t *options,
                   bool want_tracking, std::vector<TrackRec> *tracks, QZ_section_r_t *results,
                   bool whole_sides = false) {
  const Slot *ts = nullptr;
  if (QZ_error_t e = need(s, target, QZ_CLASS_body, &ts)) return e;
  const BodyData *tb = body_data(s, target);
  const int fence = options ? options->fence : QZ_section_keep_both_c;
  if (fence < QZ_section_keep_front_c || fence > QZ_section_keep_both_c) return QZ_ERROR_bad_argument;
  int type = tb->view->body_type;
  if (type == QZ_BODY_type_empty_c || type == QZ_BODY_type_minimum_c) return QZ_ERROR_bad_body_type;
  std::vector<SidedPiece> pieces;
  Handle(BRepTools_History) h;
  double tol = options && options->tolerance > Precision::Confusion() ? options->tolerance : 0;
  if (QZ_error_t e = split_by_sheets(tb->shape, {sheet}, tol, &pieces, &h)) {
    if (e == QZ_ERROR_sheet_not_through && whole_sides && sheet.ShapeType() == TopAbs_FACE)
      if (const int side = whole_side(tb->shape, TopoDS::Face(sheet), std::max(tol, Precision::Confusion())))
        return keep_or_drop_whole(s, target, side, fence, results);
    if (e != QZ_ERROR_modelling_failure) return e;
    results->status = QZ_section_result_failed_c;
    return QZ_ERROR_no_errors;
  }
  h = chain_histories(sub_shapes({tb->shape}), h, nullptr);
  std::vector<TopoDS_Shape> kept;
  std::vector<int> sides;
  for (int pass : {1, -1})
    for (const SidedPiece &p : pieces)
      if (p.side == pass && (fence == QZ_section_keep_both_c || (fence == QZ_section_keep_front_c) == (pass == 1))) {
        kept.push_back(p.shape);
        sides.push_back(pass);
      }
  // The splitter can answer pieces with a broken face where a sheet's fold runs across a face
  // of the target (a loop left open, a face turned): such a section fails, the target as it was.
  // Only what the split made of the kept pieces is judged, so a target that was already faulty
  // is cut as before.
  {
    BRep_Builder bb;
    TopoDS_Compound all;
    bb.MakeCompound(all);
    for (const TopoDS_Shape &p : kept) bb.Add(all, p);
    if (!changes_are_valid(all, {tb->shape, sheet})) {
      results->status = QZ_section_result_failed_c;
      return QZ_ERROR_no_errors;
    }
  }
  Snapshot before = snapshot_of(s, {target});
  RebindRequest req;
  req.sources = {target};
  req.results = kept;
  req.history = h;
  RebindOutcome done;
  if (QZ_error_t e = rebind(s, req, &done)) return e;
  std::vector<QZ_tag_t> front, back, on_sheet;
  std::vector<TopoDS_Shape> sheet_faces;
  for (Explorer ex(sheet, TopAbs_FACE); ex.More(); ex.Next()) sheet_faces.push_back(ex.Current());
  for (size_t i = 0; i < done.bodies.size(); ++i) {
    (sides[i] == 1 ? front : back).push_back(done.bodies[i]);
    // Faces that are not images of the target's faces lie on the sheet.
    const BodyData *bd = body_data(s, done.bodies[i]);
    for (QZ_tag_t f : bd->faces)
      if (std::find(done.created.begin(), done.created.end(), f) != done.created.end()) {
        bool from_target = false;
        const TopoDS_Shape &fs = bd->view->face_shapes[s.find(f)->index];
        for (const TopoDS_Face &of : tb->view->face_shapes) {
          if (h->IsRemoved(of)) continue;
          for (const TopoDS_Shape &m : h->Modified(of)) from_target = from_target || m.IsSame(fs);
        }
        if (!from_target) on_sheet.push_back(f);
      }
  }
  results->status = QZ_section_result_success_c;
  results->n_front = static_cast<int>(front.size());
  results->front = kernel_tags(front);
  results->n_back = static_cast<int>(back.size());
  results->back = kernel_tags(back);
  results->n_section_faces = static_cast<int>(on_sheet.size());
  results->section_faces = kernel_tags(on_sheet);
  if (want_tracking) *tracks = track_changes(s, before, h, done.bodies);
  return QZ_ERROR_no_errors;
}

QZ_error_t sheet_shape(const Session &s, QZ_tag_t sheet, QZ_tag_t target, TopoDS_Shape *shape) {
  const Slot *sl = nullptr;
  if (QZ_error_t e = need(s, sheet, QZ_CLASS_body, &sl)) return e;
  if (sheet == target) return QZ_ERROR_bad_argument;
  const BodyData *bd = body_data(s, sheet);
  if (bd->view->body_type != QZ_BODY_type_sheet_c) return QZ_ERROR_bad_body_type;
  *shape = bd->shape;
  return QZ_ERROR_no_errors;
}

}  // namespace

extern "C" QZ_error_t QZ_section_r_f(QZ_section_r_t *results) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (!results) return QZ_ERROR_bad_argument;
    QZ_MEMORY_free(results->front);
    QZ_MEMORY_free(results->back);
    QZ_MEMORY_free(results->section_faces);
    *results = QZ_section_r_t{};
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BODY_section_with_sheet_2(QZ_tag_t target, QZ_tag_t sheet, const QZ_BODY_section_o_t *options,
                                                   QZ_TOPOL_track_r_t *tracking, QZ_section_r_t *results) {
  if (tracking) *tracking = QZ_TOPOL_track_r_t{0, nullptr};
  if (results) *results = QZ_section_r_t{};
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!results) return QZ_ERROR_bad_argument;
    TopoDS_Shape sh;
    if (QZ_error_t e = sheet_shape(s, sheet, target, &sh)) return e;
    std::vector<TrackRec> tracks;
    if (QZ_error_t e = section(s, target, sh, options, tracking != nullptr, &tracks, results)) return e;
    write_tracking(tracks, tracking);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BODY_section_with_sheet(QZ_tag_t target, QZ_tag_t sheet, const QZ_BODY_section_o_t *options,
                                                 QZ_section_r_t *results) {
  if (results) *results = QZ_section_r_t{};
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!results) return QZ_ERROR_bad_argument;
    TopoDS_Shape sh;
    if (QZ_error_t e = sheet_shape(s, sheet, target, &sh)) return e;
    return section(s, target, sh, options, false, nullptr, results);
  });
}

extern "C" QZ_error_t QZ_BODY_section_with_surf(QZ_tag_t target, QZ_tag_t surf, const QZ_BODY_section_o_t *options,
                                                QZ_section_r_t *results) {
  if (results) *results = QZ_section_r_t{};
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!results) return QZ_ERROR_bad_argument;
    Handle(Geom_Surface) f;
    if (QZ_error_t e = need(s, surf, QZ_CLASS_surf, nullptr)) return e;
    if (QZ_error_t e = get_surface(s, surf, &f)) return e;
    const Slot *ts = nullptr;
    if (QZ_error_t e = need(s, target, QZ_CLASS_body, &ts)) return e;
    // Unbounded directions are cut down to a span well beyond the target.
    Bnd_Box box;
    BRepBndLib::Add(body_data(s, target)->shape, box);
    if (box.IsVoid()) return QZ_ERROR_bad_body_type;
    gp_Pnt lo = box.CornerMin(), hi = box.CornerMax();
    double span = 2 * lo.Distance(hi) + 1;
    double u0 = 0, v0 = 0;
    GeomAPI_ProjectPointOnSurf proj(gp_Pnt((lo.XYZ() + hi.XYZ()) / 2), f);
    if (proj.NbPoints()) proj.LowerDistanceParameters(u0, v0);
    double u1, u2, v1, v2;
    f->Bounds(u1, u2, v1, v2);
    if (Precision::IsInfinite(u1) || Precision::IsInfinite(u2)) u1 = u0 - span, u2 = u0 + span;
    if (Precision::IsInfinite(v1) || Precision::IsInfinite(v2)) v1 = v0 - span, v2 = v0 + span;
    BRepBuilderAPI_MakeFace mf(f, u1, u2, v1, v2, Precision::Confusion());
    if (!mf.IsDone()) return QZ_ERROR_modelling_failure;
    return section(s, target, mf.Face(), options, false, nullptr, results, true);
  });
}
