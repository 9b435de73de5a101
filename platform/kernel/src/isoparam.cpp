// Iso-parameter curves of surfaces.
#include "geometry_access.h"

#include <cmath>

using namespace qzk;

namespace {

// The curve comes from the surface's own geometry, so it follows the surface's parameters
// exactly; for a face's surface that is the face's world-space surface.
template <class Iso>
QZ_error_t make_iso(const char *function, QZ_tag_t surf, double param, QZ_tag_t *curve, Iso &&iso) {
  if (curve) *curve = 0;
  return run_change(function, [&](Session &s) -> QZ_error_t {
    if (!curve || !std::isfinite(param)) return QZ_ERROR_bad_argument;
    Handle(Geom_Surface) f;
    if (QZ_error_t e = get_surface(s, surf, &f)) return e;
    Handle(Geom_Curve) c = iso(f, param);
    if (c.IsNull()) return QZ_ERROR_modelling_failure;
    *curve = add_geometry(s, c);
    return QZ_ERROR_no_errors;
  });
}

}  // namespace

extern "C" QZ_error_t QZ_SURF_make_curve_u_isoparam(QZ_tag_t surf, double u, QZ_tag_t *curve) {
  return make_iso(__func__, surf, u, curve, [](const Handle(Geom_Surface) &f, double t) { return f->UIso(t); });
}

extern "C" QZ_error_t QZ_SURF_make_curve_v_isoparam(QZ_tag_t surf, double v, QZ_tag_t *curve) {
  return make_iso(__func__, surf, v, curve, [](const Handle(Geom_Surface) &f, double t) { return f->VIso(t); });
}
