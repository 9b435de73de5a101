// Sweeps along a vector (of a whole profile body or of one face of a solid), spins about an axis
// and extrusions between bounds. The profile's own
// faces, edges and vertices are kept by the sweep (they become the start cap), so only the new
// entities need tags; lateral faces are found again from each profile edge's generated face.
#include "explore.h"
#include "input_checks.h"
#include "local_ops.h"
#include "geometry_access.h"
#include "check_plane_face.h"
#include "check_support.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <Standard_Failure.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Precision.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Ax1.hxx>

#include <cmath>
#include <memory>

using namespace qzk;

namespace {

constexpr double kFullTurnTolerance = 1.0e-11;

// One solid or sheet out of a sweep: a compound or compsolid of one piece is unwrapped.
TopoDS_Shape single_piece(const TopoDS_Shape &s) {
  if (s.IsNull()) return s;
  if (s.ShapeType() != TopAbs_COMPOUND && s.ShapeType() != TopAbs_COMPSOLID) return s;
  TopoDS_Shape only;
  int n = 0;
  for (TopoDS_Iterator it(s); it.More(); it.Next()) only = it.Value(), ++n;
  return n == 1 ? single_piece(only) : s;
}

QZ_error_t check_profile(const Session &s, QZ_tag_t body, const BodyData **bd) {
  const Slot *sl;
  if (QZ_error_t e = need(s, body, QZ_CLASS_body, &sl)) return e;
  *bd = data_of<BodyData>(sl);
  int t = (*bd)->view->body_type;
  if (t != QZ_BODY_type_wire_c && t != QZ_BODY_type_sheet_c) return QZ_ERROR_bad_body_type;
  return QZ_ERROR_no_errors;
}

// Lateral faces made from each profile edge, found in the rebound body.
template <class Maker>
void laterals_of(const Session &s, QZ_tag_t body, const std::vector<TopoDS_Edge> &edges,
                 const std::vector<QZ_tag_t> &edge_tags, Maker &maker, std::vector<QZ_tag_t> *laterals,
                 std::vector<QZ_tag_t> *bases) {
  for (size_t i = 0; i < edges.size(); ++i)
    for (const TopoDS_Shape &g : maker.Generated(edges[i])) {
      if (g.ShapeType() != TopAbs_FACE) continue;
      QZ_tag_t f = tag_in_body(s, body, g);
      if (!f) continue;
      laterals->push_back(f);
      bases->push_back(edge_tags[i]);
    }
}

QZ_error_t hand_out(const std::vector<QZ_tag_t> &laterals, const std::vector<QZ_tag_t> &bases, int *n_laterals,
                    QZ_tag_t **lat_out, QZ_tag_t **bases_out) {
  int n = 0;
  if (n_laterals) *n_laterals = static_cast<int>(laterals.size());
  if (lat_out) out_array(laterals, &n, lat_out);
  if (bases_out) out_array(bases, &n, bases_out);
  return QZ_ERROR_no_errors;
}

// A straight sweep of one plane face across its plane makes the face's edges, moved along the
// path, its sides and the face and its copy its caps: such a solid is sound exactly when the
// face is and it faces outwards. So the check reads the profile face and the solid's sense
// instead of every face of the result. A sweep too short or too near the plane's own directions
// for that to hold beyond doubt takes the whole check.
bool prism_of_sound_face(const TopoDS_Shape &profile, const gp_Vec &path, const TopoDS_Shape &out) {
  if (general_paths_only() || out.IsNull() || out.ShapeType() != TopAbs_SOLID) return false;
  TopoDS_Face face;
  int faces = 0;
  for (Explorer x(profile, TopAbs_FACE); x.More(); x.Next()) face = TopoDS::Face(x.Current()), ++faces;
  if (faces != 1) return false;
  Explorer loose(profile, TopAbs_EDGE, TopAbs_FACE);
  if (loose.More()) return false;  // a wire edge beside the face sweeps to a sheet of its own
  const Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face));
  if (plane.IsNull()) return false;
  const double rise = std::fabs(gp_Vec(plane->Position().Direction()).Dot(path));
  constexpr double kLeastRise = 1e-5, kLeastSlope = 1e-3;
  if (rise < kLeastRise || rise < kLeastSlope * path.Magnitude()) return false;
  return face_is_valid(face) && encloses_volume(out);
}

// The local check of a sweep's result, as the caller asked for it; false when it failed.
// `shown_sound` is a check already made in a cheaper form that the whole check would repeat.
bool passes_check(const TopoDS_Shape &out, QZ_logical_t local_check, int *local_check_result,
                  bool shown_sound = false) {
  int result = QZ_local_check_no_c;
  if (local_check)
    result = shown_sound || shape_is_valid(out, false) ? QZ_local_check_ok_c : QZ_local_check_failed_c;
  if (local_check_result) *local_check_result = result;
  return result != QZ_local_check_failed_c;
}

// Runs a sweep-like maker on the body's shape and rebinds the body to its result.
template <class Build>
QZ_error_t sweep_in_place(Session &s, QZ_tag_t body, QZ_logical_t local_check, int *n_laterals, QZ_tag_t **laterals,
                          QZ_tag_t **bases, int *local_check_result, Build &&build) {
  if (n_laterals) *n_laterals = 0;
  if (laterals) *laterals = nullptr;
  if (bases) *bases = nullptr;
  const BodyData *bd;
  if (QZ_error_t e = check_profile(s, body, &bd)) return e;
  std::vector<TopoDS_Edge> edges = bd->view->edge_shapes;
  std::vector<QZ_tag_t> edge_tags = bd->edges;
  std::vector<QZ_tag_t> lat, bas;
  const TopoDS_Shape profile_shape = bd->shape;
  QZ_error_t code = build(bd->shape, [&](auto &maker, const TopoDS_Shape &result, const gp_Vec *path = nullptr) -> QZ_error_t {
    TopoDS_Shape out = single_piece(result);
    const bool shown = local_check && path && prism_of_sound_face(profile_shape, *path, out);
    if (!passes_check(out, local_check, local_check_result, shown)) return QZ_ERROR_no_errors;
    // The sweep copies the profile (a shared TShape would make the far cap the start cap
    // moved): the copies in the start cap continue the profile's entities.
    Handle(BRepTools_History) history = new BRepTools_History();
    TopTools_IndexedMapOfShape subs;
    for (TopAbs_ShapeEnum t : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX}) map_shapes(profile_shape, t, subs);
    for (int i = 1; i <= subs.Extent(); ++i) {
      TopoDS_Shape first = maker.FirstShape(subs(i));
      if (!first.IsNull() && !first.IsSame(subs(i))) history->AddModified(subs(i), first);
    }
    if (QZ_error_t e = rebind_body(s, body, out, history, nullptr)) return e;
    laterals_of(s, body, edges, edge_tags, maker, &lat, &bas);
    return QZ_ERROR_no_errors;
  });
  if (code) return code;
  return hand_out(lat, bas, n_laterals, laterals, bases);
}

bool nonzero(const gp_Vec &v) { return v.Magnitude() > Precision::Confusion(); }

}  // namespace

extern "C" QZ_error_t QZ_BODY_sweep(QZ_tag_t body, const QZ_VECTOR_t *path, QZ_logical_t local_check, int *n_laterals,
                                    QZ_tag_t **laterals, QZ_tag_t **bases, int *local_check_result) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!path || !good_vector(*path)) return QZ_ERROR_bad_argument;
    gp_Vec v(path->coord[0], path->coord[1], path->coord[2]);
    if (!nonzero(v)) return QZ_ERROR_bad_argument;
    return sweep_in_place(s, body, local_check, n_laterals, laterals, bases, local_check_result,
                          [&](const TopoDS_Shape &profile, auto &&finish) -> QZ_error_t {
                            BRepPrimAPI_MakePrism maker(profile, v, Standard_True, Standard_True);
                            if (!maker.IsDone()) return QZ_ERROR_modelling_failure;
                            return finish(maker, maker.Shape(), &v);
                          });
  });
}

namespace {

// The images of a shape the boolean made or kept in its result.
std::vector<TopoDS_Shape> images_of(BRepAlgoAPI_BooleanOperation &op, const TopoDS_Shape &s) {
  if (op.IsDeleted(s)) return {};
  const TopTools_ListOfShape &mods = op.Modified(s);
  if (mods.IsEmpty()) return {s};
  return {mods.begin(), mods.end()};
}

}  // namespace

TopoDS_Shape qzk::sweep_face_of_solid(const TopoDS_Shape &solid, const TopoDS_Face &face, const gp_Vec &v,
                                      const std::vector<TopoDS_Edge> &edges, Handle(BRepTools_History) *history,
                                      std::vector<std::vector<TopoDS_Shape>> *laterals) {
  // The prism of the face joins the body where the path leaves it and is taken away where the
  // path enters it; either way its far cap is the face in its new place.
  const double along = v.Dot(gp_Vec(face_normal(face, nullptr)));
  BRepPrimAPI_MakePrism prism(face, v, Standard_True, Standard_True);
  if (!prism.IsDone()) return TopoDS_Shape();
  std::unique_ptr<BRepAlgoAPI_BooleanOperation> op;
  if (along > 0) op = std::make_unique<BRepAlgoAPI_Fuse>(solid, prism.Shape());
  else op = std::make_unique<BRepAlgoAPI_Cut>(solid, prism.Shape());
  if (!op->IsDone() || op->HasErrors()) return TopoDS_Shape();
  const TopoDS_Shape out = single_piece(op->Shape());
  if (out.IsNull()) return out;
  *history = new BRepTools_History();
  (*history)->Merge(op->History());
  for (const TopoDS_Shape &cap : images_of(*op, prism.LastShape(face))) (*history)->AddModified(face, cap);
  laterals->assign(edges.size(), {});
  for (size_t i = 0; i < edges.size(); ++i)
    for (const TopoDS_Shape &g : prism.Generated(edges[i]))
      if (g.ShapeType() == TopAbs_FACE)
        for (const TopoDS_Shape &image : images_of(*op, g)) (*laterals)[i].push_back(image);
  return out;
}

extern "C" QZ_error_t QZ_FACE_sweep(int n_faces, const QZ_tag_t *faces, const QZ_VECTOR_t *path,
                                    QZ_logical_t local_check, int *n_laterals, QZ_tag_t **laterals, QZ_tag_t **bases,
                                    int *local_check_result) {
  if (path && !good_vector(*path)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (n_laterals) *n_laterals = 0;
    if (laterals) *laterals = nullptr;
    if (bases) *bases = nullptr;
    if (n_faces < 1 || !faces || !path) return QZ_ERROR_bad_argument;
    if (n_faces > 1) return QZ_ERROR_not_implemented;
    TopoRef r;
    if (QZ_error_t e = resolve(s, faces[0], QZ_CLASS_face, &r)) return e;
    if (r.v->body_type != QZ_BODY_type_solid_c) return QZ_ERROR_bad_argument;
    const gp_Vec v(path->coord[0], path->coord[1], path->coord[2]);
    if (!nonzero(v)) return QZ_ERROR_bad_argument;
    const TopoDS_Face face = r.v->face_shapes[r.index];
    const double along = v.Dot(gp_Vec(face_normal(face, nullptr)));
    if (std::fabs(along) <= Precision::Confusion()) return QZ_ERROR_bad_argument;
    const std::vector<int> edge_index = r.v->face_edges(r.index);
    std::vector<TopoDS_Edge> edges;
    std::vector<QZ_tag_t> edge_tags;
    for (int e : edge_index) {
      edges.push_back(r.v->edge_shapes[e]);
      edge_tags.push_back(r.bd->edges[e]);
    }
    const TopoDS_Shape body_shape = r.bd->shape;
    const QZ_tag_t body = r.body;

    Handle(BRepTools_History) history;
    std::vector<std::vector<TopoDS_Shape>> swept;
    const TopoDS_Shape out = sweep_face_of_solid(body_shape, face, v, edges, &history, &swept);
    if (out.IsNull()) return QZ_ERROR_modelling_failure;
    if (out.ShapeType() != TopAbs_SOLID) {
      if (local_check_result) *local_check_result = QZ_local_check_failed_c;
      return QZ_ERROR_no_errors;
    }
    if (!passes_check(out, local_check, local_check_result)) return QZ_ERROR_no_errors;
    if (QZ_error_t e = rebind_body(s, body, out, history, nullptr)) return e;
    std::vector<QZ_tag_t> lat, bas;
    for (size_t i = 0; i < edges.size(); ++i)
      for (const TopoDS_Shape &image : swept[i])
        if (QZ_tag_t f = tag_in_body(s, body, image)) {
          lat.push_back(f);
          bas.push_back(edge_tags[i]);
        }
    return hand_out(lat, bas, n_laterals, laterals, bases);
  });
}

extern "C" QZ_error_t QZ_BODY_spin(QZ_tag_t body, const QZ_AXIS1_sf_t *axis, double angle, QZ_logical_t local_check,
                                   int *n_laterals, QZ_tag_t **laterals, QZ_tag_t **bases, int *local_check_result) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!axis || !good_vector(axis->location) || !good_vector(axis->axis) || !good_angle(angle))
      return QZ_ERROR_bad_argument;
    gp_Vec d(axis->axis.coord[0], axis->axis.coord[1], axis->axis.coord[2]);
    if (!nonzero(d) || std::fabs(angle) < Precision::Angular() || std::fabs(angle) > 2 * M_PI + kFullTurnTolerance)
      return QZ_ERROR_bad_argument;
    const bool full = std::fabs(std::fabs(angle) - 2 * M_PI) < kFullTurnTolerance;
    gp_Ax1 ax(pnt(axis->location), gp_Dir(angle < 0 ? -d : d));
    // A revolution that cannot be built (a profile across the axis sweeps through itself) fails
    // the check the caller asked for, the body unchanged.
    const auto unbuilt = [&]() -> QZ_error_t {
      if (!local_check) return QZ_ERROR_modelling_failure;
      if (local_check_result) *local_check_result = QZ_local_check_failed_c;
      return QZ_ERROR_no_errors;
    };
    return sweep_in_place(s, body, local_check, n_laterals, laterals, bases, local_check_result,
                          [&](const TopoDS_Shape &profile, auto &&finish) -> QZ_error_t {
                            std::unique_ptr<BRepPrimAPI_MakeRevol> maker;
                            try {
                              maker = full ? std::make_unique<BRepPrimAPI_MakeRevol>(profile, ax, Standard_True)
                                           : std::make_unique<BRepPrimAPI_MakeRevol>(profile, ax, std::fabs(angle),
                                                                                     Standard_True);
                              if (!maker->IsDone() || maker->Shape().IsNull()) return unbuilt();
                            } catch (const Standard_Failure &) {
                              return unbuilt();
                            }
                            return finish(*maker, maker->Shape());
                          });
  });
}

extern "C" QZ_error_t QZ_BODY_extrude(QZ_tag_t profile, const QZ_VECTOR_t *path, const QZ_BODY_extrude_o_t *options,
                                      QZ_tag_t *body, QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!path || !options || !body || !good_vector(*path)) return QZ_ERROR_bad_argument;
    *body = 0;
    gp_Vec v(path->coord[0], path->coord[1], path->coord[2]);
    if (!nonzero(v)) return QZ_ERROR_bad_argument;
    gp_Dir dir(v);
    const QZ_bound_def_t *b[2] = {&options->start_bound, &options->end_bound};
    double at[2];
    for (int i = 0; i < 2; ++i) {
      if (b[i]->type != QZ_bound_type_distance_c || !(b[i]->distance >= 0)) return QZ_ERROR_bad_argument;
      if (!good_distance(b[i]->distance)) return QZ_ERROR_bad_size;
      at[i] = b[i]->forward ? b[i]->distance : -b[i]->distance;
    }
    if (at[1] < at[0]) std::swap(at[0], at[1]);
    if (at[1] - at[0] < Precision::Confusion()) return QZ_ERROR_bad_size;
    const BodyData *bd;
    if (QZ_error_t e = check_profile(s, profile, &bd)) return e;
    gp_Trsf shift;
    shift.SetTranslation(at[0] * gp_Vec(dir));
    BRepBuilderAPI_Transform mover(bd->shape, shift, Standard_True);
    BRepPrimAPI_MakePrism maker(mover.Shape(), (at[1] - at[0]) * gp_Vec(dir), Standard_True, Standard_True);
    if (!maker.IsDone()) return QZ_ERROR_modelling_failure;
    TopoDS_Shape out = single_piece(maker.Shape());
    if (!shape_is_valid(out, false)) {
      write_local(QZ_local_status_invalid_c, {}, results);
      write_tracking(std::vector<TrackRecord>{}, tracking);
      return QZ_ERROR_no_errors;
    }
    *body = make_body(s, out);
    std::vector<TrackRecord> records;
    const TopoView &v0 = *bd->view;
    for (size_t i = 0; i < v0.edge_shapes.size(); ++i) {
      TrackRecord r{QZ_TOPOL_track_derive_c, {bd->edges[i]}, {QZ_CLASS_edge}, {}};
      for (const TopoDS_Shape &g : maker.Generated(mover.ModifiedShape(v0.edge_shapes[i])))
        if (QZ_tag_t f = tag_in_body(s, *body, g)) r.products.push_back(f);
      if (!r.products.empty()) records.push_back(r);
    }
    for (size_t i = 0; i < v0.face_shapes.size(); ++i) {
      TopoDS_Shape f = mover.ModifiedShape(v0.face_shapes[i]);
      TrackRecord r{QZ_TOPOL_track_derive_c, {bd->faces[i]}, {QZ_CLASS_face}, {}};
      for (const TopoDS_Shape &cap : {maker.FirstShape(f), maker.LastShape(f)})
        if (QZ_tag_t t = tag_in_body(s, *body, cap)) r.products.push_back(t);
      records.push_back(r);
    }
    write_tracking(records, tracking);
    write_local(QZ_local_status_ok_c, {}, results);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_CURVE_sweep(QZ_tag_t curve, const QZ_VECTOR_t *path, QZ_tag_t *surf) {
  if (path && !good_vector(*path)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!path || !surf) return QZ_ERROR_bad_argument;
    *surf = 0;
    gp_Vec v(path->coord[0], path->coord[1], path->coord[2]);
    if (!nonzero(v)) return QZ_ERROR_bad_argument;
    Handle(Geom_Curve) c;
    if (QZ_error_t e = get_curve(s, curve, &c)) return e;
    Handle(Geom_Surface) made;
    if (Handle(Geom_Line) l = Handle(Geom_Line)::DownCast(c)) {
      gp_Dir x = l->Position().Direction();
      gp_Vec n = gp_Vec(x).Crossed(v);
      if (!nonzero(n)) return QZ_ERROR_bad_argument;  // a line swept along itself
      // The plane's parameters follow the line (u) and the sweep (v), like a ruled surface.
      made = new Geom_Plane(gp_Ax3(l->Position().Location(), gp_Dir(n), x));
    } else {
      made = new Geom_SurfaceOfLinearExtrusion(Handle(Geom_Curve)::DownCast(c->Copy()), gp_Dir(v));
    }
    *surf = add_geometry(s, made);
    return QZ_ERROR_no_errors;
  });
}
