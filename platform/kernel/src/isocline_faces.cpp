// Faces turned to an isocline: each listed face gets the surface through its curve on a reference
// plane at an angle to a direction, the solid widening against the direction; the neighbours
// follow. OpenCASCADE's draft builds it (the reference plane its neutral plane: planes turn,
// cylinders become cones).
#include "explore.h"
#include "geometry_access.h"
#include "local_ops.h"

#include <qz/qz_ext.h>

#include <BRepOffsetAPI_DraftAngle.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Precision.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>
#include <gp_Pln.hxx>

#include <cmath>

using namespace qzk;

namespace {

// The plane of a reference: a plane surface, or the plane of a face's surface; null for others.
Handle(Geom_Plane) reference_plane(const Session &s, QZ_tag_t reference, QZ_error_t *error) {
  Handle(Geom_Surface) surf;
  TopoRef face;
  if (class_of(s, reference) == QZ_CLASS_face) {
    if ((*error = resolve(s, reference, QZ_CLASS_face, &face))) return nullptr;
    surf = BRep_Tool::Surface(face.v->face_shapes[face.index]);
  } else if ((*error = get_surface(s, reference, &surf))) {
    return nullptr;
  }
  if (Handle(Geom_RectangularTrimmedSurface) t = Handle(Geom_RectangularTrimmedSurface)::DownCast(surf); !t.IsNull())
    surf = t->BasisSurface();
  return Handle(Geom_Plane)::DownCast(surf);
}

}  // namespace

extern "C" QZ_error_t QZ_FACE_install_surfs_isocline(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *references,
                                                     const QZ_VECTOR_t *direction, double angle, double tolerance,
                                                     QZ_logical_t flag) {
  (void)tolerance;
  (void)flag;
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!faces || !references || !direction || !std::isfinite(angle) || !(std::fabs(angle) < M_PI / 2))
      return QZ_ERROR_bad_argument;
    const gp_Vec d(direction->coord[0], direction->coord[1], direction->coord[2]);
    if (!std::isfinite(d.X()) || !std::isfinite(d.Y()) || !std::isfinite(d.Z()) || d.Magnitude() < Precision::Confusion())
      return QZ_ERROR_bad_argument;
    TopoRef body;
    std::vector<int> idx;
    if (QZ_error_t e = topols_of_one_body(s, n_faces, faces, QZ_CLASS_face, &body, &idx)) return e;
    if (body.v->body_type != QZ_BODY_type_solid_c) return QZ_ERROR_bad_body_type;
    std::vector<Handle(Geom_Plane)> planes;
    for (int i = 0; i < n_faces; ++i) {
      QZ_error_t e = QZ_ERROR_no_errors;
      planes.push_back(reference_plane(s, references[i], &e));
      if (e) return e;
      if (planes.back().IsNull()) return QZ_ERROR_bad_argument;
    }
    TopoDS_Shape result;
    Handle(BRepTools_History) history;
    try {
      BRepOffsetAPI_DraftAngle draft(body.bd->shape);
      for (int i = 0; i < n_faces; ++i) {
        draft.Add(TopoDS::Face(body.v->face_shapes[idx[i]]), gp_Dir(d), angle, planes[i]->Pln(), Standard_True);
        if (!draft.AddDone()) return QZ_ERROR_modelling_failure;
      }
      draft.Build();
      if (!draft.IsDone()) return QZ_ERROR_modelling_failure;
      result = draft.Shape();
      // Each face, edge and vertex of the body followed to its image (the draft's own history does
      // not name the turned faces).
      history = new BRepTools_History();
      for (TopAbs_ShapeEnum kind : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX})
        for (Explorer ex(body.bd->shape, kind); ex.More(); ex.Next()) {
          const TopoDS_Shape image = draft.ModifiedShape(ex.Current());
          if (!image.IsNull() && !image.IsSame(ex.Current())) history->AddModified(ex.Current(), image);
        }
    } catch (const Standard_Failure &) {
      return QZ_ERROR_modelling_failure;
    }
    if (!shape_is_valid(result, false)) return QZ_ERROR_modelling_failure;
    return rebind_body(s, body.body, result, history, nullptr);
  });
}
