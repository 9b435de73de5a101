// Hollowing a solid into walls with OpenCASCADE's thick-solid builder. The outer faces keep
// their tags; each wall's inner face is new and carries copies of its outer face's attributes;
// the faces left out of the list are removed and leave the openings.
#include "blend.h"
#include "explore.h"
#include "local_ops.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepOffset_MakeOffset.hxx>
#include <BRep_Tool.hxx>
#include <Precision.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <cmath>
#include <set>

using namespace qzk;

namespace {

struct Hollowed {
  bool done = false;
  std::vector<QZ_tag_t> sources, walls;  // per listed face: itself and its inner face (0: none)
};

// OpenCASCADE's thick solid: the listed faces come through untouched, each gets its inner face
// (the offset image); the others leave openings. False when the modeller cannot build it.
bool thick_solid(const TopoRef &body, const std::vector<int> &idx, const double *offsets, double tol, bool fa_fa,
                 TopoDS_Shape *result, const Handle(BRepTools_History) &history, std::vector<TopoDS_Shape> *inner) {
  const TopoView &v = *body.v;
  const std::set<int> listed(idx.begin(), idx.end());
  BRepOffset_MakeOffset maker;
  maker.Initialize(body.bd->shape, offsets[0], tol, BRepOffset_Skin, false, false, GeomAbs_Intersection);
  for (size_t f = 0; f < v.face_shapes.size(); ++f)
    if (!listed.count(static_cast<int>(f))) maker.AddFace(v.face_shapes[f]);
  for (size_t i = 1; i < idx.size(); ++i)
    if (offsets[i] != offsets[0]) maker.SetOffsetOnFace(v.face_shapes[idx[i]], offsets[i]);
  try {
    maker.MakeThickSolid();
  } catch (const Standard_Failure &) {
    return false;
  }
  if (!maker.IsDone()) return false;
  *result = maker.Shape();
  if (!shape_is_valid(*result, fa_fa)) return false;
  TopTools_IndexedMapOfShape in_result;
  map_shapes(*result, TopAbs_FACE, in_result);
  for (size_t f = 0; f < v.face_shapes.size(); ++f)
    if (!listed.count(static_cast<int>(f)) && !in_result.Contains(v.face_shapes[f])) history->Remove(v.face_shapes[f]);
  const BRepAlgo_Image &image = maker.OffsetFacesFromShapes();
  for (int f : idx) {
    TopoDS_Shape found;
    if (image.HasImage(v.face_shapes[f])) {
      TopTools_ListOfShape last;
      image.LastImage(v.face_shapes[f], last);
      for (const TopoDS_Shape &x : last)
        if (x.ShapeType() == TopAbs_FACE && in_result.Contains(x) && !x.IsSame(v.face_shapes[f])) {
          found = x;
          break;
        }
    }
    inner->push_back(found);
  }
  return true;
}

// Walls inside the solid as the solid less its inner part, the solid with the listed faces moved in
// by their offsets and the others left where they are to close it: the thick solid refuses some
// sets (one face kept among those removed). The listed faces keep their tags; the rims left of the
// others on their surfaces are new faces, the others go.
bool walls_by_cut(const TopoRef &body, const std::vector<int> &idx, const double *offsets, bool fa_fa,
                  TopoDS_Shape *result, const Handle(BRepTools_History) &history, std::vector<TopoDS_Shape> *inner) {
  const TopoView &v = *body.v;
  const std::set<int> listed(idx.begin(), idx.end());
  LocalChange change;
  for (size_t i = 0; i < idx.size(); ++i) {
    const TopoDS_Face &f = v.face_shapes[idx[i]];
    const double d = f.Orientation() == TopAbs_REVERSED ? -offsets[i] : offsets[i];
    LocalChange::Face nf;
    nf.surface = offset_surface(BRep_Tool::Surface(f), d);
    if (nf.surface.IsNull()) return false;
    change.faces[f.TShape().get()] = nf;
  }
  Handle(BRepTools_History) moved;
  TopoDS_Shape core;
  try {
    core = apply_local_change(body.bd->shape, change, &moved);
  } catch (const Standard_Failure &) {
    return false;
  }
  if (core.IsNull() || !shape_is_valid(core, false)) return false;
  BRepAlgoAPI_Cut cut(body.bd->shape, core);
  if (!cut.IsDone() || cut.HasErrors()) return false;
  *result = cut.Shape();
  if (!shape_is_valid(*result, fa_fa) || !encloses_volume(*result)) return false;
  TopTools_IndexedMapOfShape in_result;
  map_shapes(*result, TopAbs_FACE, in_result);
  for (size_t f = 0; f < v.face_shapes.size(); ++f) {
    const TopoDS_Face &face = v.face_shapes[f];
    if (!listed.count(static_cast<int>(f))) {
      history->Remove(face);
      continue;
    }
    for (const TopoDS_Shape &x : cut.Modified(face)) history->AddModified(face, x);
  }
  // The wall of each listed face: the image of its moved face in the result.
  for (int f : idx) {
    TopoDS_Shape found;
    const TopTools_ListOfShape &mods = moved->Modified(v.face_shapes[f]);
    if (!mods.IsEmpty()) {
      const TopoDS_Shape &core_face = mods.First();
      if (in_result.Contains(core_face)) found = core_face;
      for (const TopoDS_Shape &x : cut.Modified(core_face))
        if (found.IsNull() && in_result.Contains(x)) found = x;
    }
    inner->push_back(found);
  }
  return true;
}

// Argument errors come back as the code; a hollow the modeller cannot build leaves done false.
QZ_error_t hollow(Session &s, int n_faces, const QZ_tag_t *faces, const double *offsets, double tolerance,
                  const QZ_FACE_hollow_o_t *options, Hollowed *out) {
  TopoRef body;
  std::vector<int> idx;
  if (!offsets) return QZ_ERROR_bad_argument;
  if (QZ_error_t e = topols_of_one_body(s, n_faces, faces, QZ_CLASS_face, &body, &idx)) return e;
  if (body.v->body_type != QZ_BODY_type_solid_c) return QZ_ERROR_bad_body_type;
  for (int i = 0; i < n_faces; ++i)
    if (!std::isfinite(offsets[i]) || std::fabs(offsets[i]) < Precision::Confusion() ||
        (offsets[i] > 0) != (offsets[0] > 0))
      return QZ_ERROR_bad_size;
  double tol = std::isfinite(tolerance) && tolerance > Precision::Confusion() ? tolerance : Precision::Confusion();

  bool fa_fa = options && options->check_fa_fa == QZ_check_fa_fa_yes_c;
  TopoDS_Shape result;
  Handle(BRepTools_History) history = new BRepTools_History();
  std::vector<TopoDS_Shape> inner;
  if (!thick_solid(body, idx, offsets, tol, fa_fa, &result, history, &inner) &&
      !(offsets[0] < 0 && walls_by_cut(body, idx, offsets, fa_fa, &result, history, &inner)))
    return QZ_ERROR_no_errors;
  const std::vector<QZ_tag_t> sources = tags_of(body.bd->faces, idx);
  if (QZ_error_t e = rebind_body(s, body.body, result, history, nullptr)) return e;
  out->done = true;
  for (size_t i = 0; i < sources.size(); ++i) {
    QZ_tag_t wall = tag_in_body(s, body.body, inner[i]);
    if (wall && s.find(sources[i])) copy_attribs(s, sources[i], wall);
    out->sources.push_back(sources[i]);
    out->walls.push_back(wall);
  }
  return QZ_ERROR_no_errors;
}

}  // namespace

extern "C" QZ_error_t QZ_FACE_hollow(int n_faces, const QZ_tag_t *faces, const double *offsets, double tolerance,
                                     const QZ_FACE_hollow_o_t *options, QZ_tag_t *wall_faces) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!wall_faces) return QZ_ERROR_bad_argument;
    Hollowed h;
    if (QZ_error_t e = hollow(s, n_faces, faces, offsets, tolerance, options, &h)) return e;
    if (!h.done) return QZ_ERROR_offset_failed;
    std::copy(h.walls.begin(), h.walls.end(), wall_faces);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_FACE_hollow_2(int n_faces, const QZ_tag_t *faces, const double *offsets, double tolerance,
                                       const QZ_FACE_hollow_o_t *options, int *n_tracked, QZ_tag_t **sources,
                                       QZ_tag_t **products) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!n_tracked) return QZ_ERROR_bad_argument;
    *n_tracked = 0;
    if (sources) *sources = nullptr;
    if (products) *products = nullptr;
    Hollowed h;
    if (QZ_error_t e = hollow(s, n_faces, faces, offsets, tolerance, options, &h)) return e;
    if (!h.done) return QZ_ERROR_offset_failed;
    std::vector<QZ_tag_t> from, to;
    for (size_t i = 0; i < h.walls.size(); ++i)
      if (h.walls[i]) from.push_back(h.sources[i]), to.push_back(h.walls[i]);
    int n = 0;
    if (sources) out_array(from, &n, sources);
    if (products) out_array(to, &n, products);
    *n_tracked = static_cast<int>(from.size());
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_FACE_hollow_3(int n_faces, const QZ_tag_t *faces, const double *offsets, double tolerance,
                                       const QZ_FACE_hollow_o_t *options, QZ_TOPOL_track_r_t *tracking,
                                       QZ_local_r_t *results) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    write_tracking({}, tracking);
    write_local(QZ_local_status_failed_c, {}, results);
    Hollowed h;
    if (QZ_error_t e = hollow(s, n_faces, faces, offsets, tolerance, options, &h)) return e;
    if (!h.done) {
      write_local(QZ_local_status_failed_c, std::vector<QZ_tag_t>(faces, faces + n_faces), results);
      return QZ_ERROR_no_errors;
    }
    std::vector<TrackRecord> records;
    for (size_t i = 0; i < h.walls.size(); ++i)
      if (h.walls[i]) records.push_back(TrackRecord{QZ_TOPOL_track_derive_c, {h.sources[i]}, {QZ_CLASS_face}, {h.walls[i]}});
    write_tracking(records, tracking);
    write_local(QZ_local_status_ok_c, {}, results);
    return QZ_ERROR_no_errors;
  });
}
