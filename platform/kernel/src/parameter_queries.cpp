// Enquiries in surface parameters (a face's periodicity, the box a fin covers on its face) and the
// B-surface of a surface over a box.
#include "entities.h"
#include "geometry_access.h"
#include "kernel_internal.h"
#include "topo_view.h"

#include <qz/qz_ext.h>

#include <BRep_Tool.hxx>
#include <Bnd_Box2d.hxx>
#include <BndLib_Add2dCurve.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <GeomConvert.hxx>
#include <GeomConvert_ApproxSurface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Precision.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>

#include <cmath>

using namespace qzk;

// The answer is about the face's surface, not the part the face covers: a face over a quarter of a
// cylinder is still periodic in u.
extern "C" QZ_error_t QZ_FACE_is_periodic(QZ_tag_t face, int *periodic_u, int *periodic_v) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!periodic_u || !periodic_v) return QZ_ERROR_bad_argument;
    TopoRef r;
    if (QZ_error_t e = resolve(s, face, QZ_CLASS_face, &r)) return e;
    const Handle(Geom_Surface) surf = BRep_Tool::Surface(r.v->face_shapes[r.index]);
    if (surf.IsNull()) return QZ_ERROR_modelling_failure;
    *periodic_u = surf->IsUPeriodic() ? QZ_PARAM_periodic_yes_c : QZ_PARAM_periodic_no_c;
    *periodic_v = surf->IsVPeriodic() ? QZ_PARAM_periodic_yes_c : QZ_PARAM_periodic_no_c;
    return QZ_ERROR_no_errors;
  });
}

// Boxes the curve of one fin in the parameters of its face, over the range the edge uses, so the
// result follows the fin and not the whole face.
extern "C" QZ_error_t QZ_FIN_find_uvbox(QZ_tag_t fin, QZ_UVBOX_t *uvbox) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!uvbox) return QZ_ERROR_bad_argument;
    TopoRef r;
    if (QZ_error_t e = resolve(s, fin, QZ_CLASS_fin, &r)) return e;
    const TopoView::Fin &f = r.v->fins[r.index];
    // A fin without a face, as in a wire, has no surface parameters to answer in.
    if (f.face < 0 || f.edge < 0) return QZ_ERROR_bad_argument;
    // The fin runs along its edge or against it: on a seam that picks its own curve of the two.
    const TopoDS_Edge e =
        TopoDS::Edge(r.v->edge_shapes[f.edge].Oriented(f.positive ? TopAbs_FORWARD : TopAbs_REVERSED));
    const TopoDS_Face &face = r.v->face_shapes[f.face];
    double a = 0, b = 0;
    const Handle(Geom2d_Curve) c = BRep_Tool::CurveOnSurface(e, face, a, b);
    if (c.IsNull()) return QZ_ERROR_modelling_failure;
    Bnd_Box2d box;
    // The optimal form follows the curve itself and not its poles, and the zero tolerance adds no
    // margin. A straight curve from (0,1) to (3,1) gives u 0 to 3 and v 1 to 1.
    BndLib_Add2dCurve::AddOptimal(c, a, b, 0.0, box);
    if (box.IsVoid()) return QZ_ERROR_modelling_failure;
    double u0, v0, u1, v1;
    box.Get(u0, v0, u1, v1);
    *uvbox = QZ_UVBOX_t{{u0, v0, u1, v1}};
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_SURF_make_bsurf(QZ_tag_t surf, const QZ_UVBOX_t *uvbox, double tolerance, QZ_tag_t *bsurf) {
  // Cleared before the call is run, so every failure leaves a null tag.
  if (bsurf) *bsurf = 0;
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    // Written as a negation so that a tolerance that is not a number is refused too.
    if (!uvbox || !bsurf || !(tolerance > 0) || !std::isfinite(tolerance)) return QZ_ERROR_bad_argument;
    const double u0 = uvbox->param[0], v0 = uvbox->param[1], u1 = uvbox->param[2], v1 = uvbox->param[3];
    for (double p : uvbox->param)
      if (!std::isfinite(p) || Precision::IsInfinite(p)) return QZ_ERROR_bad_argument;
    // The box must be given low to high: a reversed or empty range in either parameter is refused,
    // not swapped.
    if (!(u1 - u0 > Precision::PConfusion()) || !(v1 - v0 > Precision::PConfusion())) return QZ_ERROR_bad_argument;
    Handle(Geom_Surface) f;
    if (QZ_error_t e = get_surface(s, surf, &f)) return e;
    Handle(Geom_BSplineSurface) made;
    try {
      // Trimming stays outside the inner try: a box the surface cannot take is the caller's error,
      // while a failed conversion only leads on to the fit.
      const Handle(Geom_Surface) trimmed = new Geom_RectangularTrimmedSurface(f, u0, u1, v0, v1);
      // Exact where the surface converts; otherwise fitted to the tolerance.
      try {
        made = GeomConvert::SurfaceToBSplineSurface(trimmed);
      } catch (const Standard_Failure &) {
        made.Nullify();
      }
      if (made.IsNull()) {
        constexpr int kMaxDegree = 8, kMaxSegments = 64;
        GeomConvert_ApproxSurface fit(trimmed, tolerance, GeomAbs_C1, GeomAbs_C1, kMaxDegree, kMaxDegree,
                                      kMaxSegments, 0);
        // The fit can have a result that misses the tolerance once it runs out of degree or
        // segments. With a tolerance of 1e-4 and an error of 3e-4 the result is dropped, and the
        // call ends in a modelling failure.
        if (fit.HasResult() && fit.MaxError() <= tolerance) made = fit.Surface();
      }
    } catch (const Standard_Failure &) {
      return QZ_ERROR_bad_argument;  // a box outside a bounded surface
    }
    if (made.IsNull()) return QZ_ERROR_modelling_failure;
    *bsurf = add_geometry(s, made);
    return QZ_ERROR_no_errors;
  });
}
