// Hollowing a solid into walls with OpenCASCADE's thick-solid builder. The outer faces keep
// their tags; each wall's inner face is new and carries copies of its outer face's attributes;
// the faces left out of the list are removed and leave the openings.
#include "blend.h"
#include "explore.h"
#include "local_ops.h"

#include <BRepOffset_MakeOffset.hxx>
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
  const TopoView &v = *body.v;
  const std::set<int> listed(idx.begin(), idx.end());
  double tol = std::isfinite(tolerance) && tolerance > Precision::Confusion() ? tolerance : Precision::Confusion();

  BRepOffset_MakeOffset maker;
  maker.Initialize(body.bd->shape, offsets[0], tol, BRepOffset_Skin, false, false, GeomAbs_Intersection);
  for (size_t f = 0; f < v.face_shapes.size(); ++f)
    if (!listed.count(static_cast<int>(f))) maker.AddFace(v.face_shapes[f]);
  for (int i = 1; i < n_faces; ++i)
    if (offsets[i] != offsets[0]) maker.SetOffsetOnFace(v.face_shapes[idx[i]], offsets[i]);
  try {
    maker.MakeThickSolid();
  } catch (const Standard_Failure &) {
    return QZ_ERROR_no_errors;
  }
  if (!maker.IsDone()) return QZ_ERROR_no_errors;
  const TopoDS_Shape result = maker.Shape();
  bool fa_fa = options && options->check_fa_fa == QZ_check_fa_fa_yes_c;
  if (!shape_is_valid(result, fa_fa)) return QZ_ERROR_no_errors;

  // Outer faces come through untouched; the inner faces are the offset images of the listed
  // faces, the removed faces have none.
  TopTools_IndexedMapOfShape in_result;
  map_shapes(result, TopAbs_FACE, in_result);
  Handle(BRepTools_History) history = new BRepTools_History();
  for (size_t f = 0; f < v.face_shapes.size(); ++f)
    if (!listed.count(static_cast<int>(f)) && !in_result.Contains(v.face_shapes[f])) history->Remove(v.face_shapes[f]);
  std::vector<TopoDS_Shape> inner;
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
    inner.push_back(found);
  }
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
