// Whether two geometries are one: the same point set within the session's precision, whatever
// their parametrisation or sense.
#include "kernel_extras.h"
#include "geometry_access.h"
#include "input_checks.h"

#include <qz/qz_ext.h>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Precision.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>

#include <cmath>

using namespace qzk;

namespace {

// Directions this close are one: a thousandth of a micron over a metre.
constexpr double kSameDirection = 1.0e-9;
// Points of a free-form curve compared with the other curve.
constexpr int kCurveSamples = 17;

// Only the line matters, not where its origin sits or which way it points: IsParallel also accepts
// opposite directions. The Z axis from the origin and a -Z axis placed at (0, 0, 5) are one, since
// the second origin is at distance 0 from the first line.
bool same_axis_line(const gp_Ax1 &a, const gp_Ax1 &b, double tol) {
  return a.IsParallel(b, kSameDirection) && gp_Lin(a).Distance(b.Location()) <= tol;
}
// The tolerance is absolute, in model units, and does not grow with the radius.
bool same_length(double a, double b, double tol) { return std::fabs(a - b) <= tol; }

// Elementary surfaces are compared by the position and sizes that fix their points, so the
// placement's origin, start direction and sense drop out wherever the shape does not depend on
// them.
bool same_surfaces(const Handle(Geom_Surface) &a, const Handle(Geom_Surface) &b, double tol) {
  if (a == b) return true;
  const GeomAdaptor_Surface x(a), y(b);
  // The cases below read both adaptors as one kind, and an accessor such as Plane() throws on a
  // surface of another type.
  if (x.GetType() != y.GetType()) return false;
  switch (x.GetType()) {
    case GeomAbs_Plane:
      // Origins may differ within the plane: with parallel normals, z = 0 given at (0, 0, 0) and
      // at (4, 7, 0) gives distance 0.
      return x.Plane().Axis().IsParallel(y.Plane().Axis(), kSameDirection) &&
             x.Plane().Distance(y.Plane().Location()) <= tol;
    case GeomAbs_Cylinder:
      return same_axis_line(x.Cylinder().Axis(), y.Cylinder().Axis(), tol) &&
             same_length(x.Cylinder().Radius(), y.Cylinder().Radius(), tol);
    case GeomAbs_Cone: {
      const gp_Cone p = x.Cone(), q = y.Cone();
      // The apex is compared, not the location and reference radius, because one cone can be
      // described from any of its sections.
      if (!same_axis_line(p.Axis(), q.Axis(), tol) || p.Apex().Distance(q.Apex()) > tol) return false;
      // Opening the same way along the axis: the half-angles agree once both face one direction.
      const double sp = p.Axis().Direction().Dot(q.Axis().Direction()) > 0 ? 1.0 : -1.0;
      // Turning the axis round flips the sign of the half-angle. With 0.5 about +Z and -0.5 about
      // -Z, sp is -1 and the difference is 0.5 - 0.5 = 0; 0.5 about both directions gives 1.0, a
      // cone opening the other way.
      return std::fabs(p.SemiAngle() - sp * q.SemiAngle()) <= kSameDirection;
    }
    case GeomAbs_Sphere:
      return x.Sphere().Location().Distance(y.Sphere().Location()) <= tol &&
             same_length(x.Sphere().Radius(), y.Sphere().Radius(), tol);
    case GeomAbs_Torus: {
      const gp_Torus p = x.Torus(), q = y.Torus();
      // The shared axis line leaves the centre free to slide along it, so the centres are compared
      // as well.
      return same_axis_line(p.Axis(), q.Axis(), tol) && p.Location().Distance(q.Location()) <= tol &&
             same_length(p.MajorRadius(), q.MajorRadius(), tol) && same_length(p.MinorRadius(), q.MinorRadius(), tol);
    }
    default:
      return false;  // free-form surfaces coincide only as one surface
  }
}

// Every sample of one bounded curve lies on the other.
bool samples_on(const Handle(Geom_Curve) &a, const Handle(Geom_Curve) &b, double tol) {
  const double t0 = a->FirstParameter(), t1 = a->LastParameter();
  // An infinite end leaves no finite step to sample with, so such a curve matches here only by
  // being the same object, which same_curves tests first.
  if (Precision::IsInfinite(t0) || Precision::IsInfinite(t1)) return false;
  for (int i = 0; i < kCurveSamples; ++i) {
    // Both ends are included: i = 0 gives t0 and i = 16 gives t1. Over a range of 0 to 8 the step
    // is 0.5.
    const gp_Pnt p = a->Value(t0 + (t1 - t0) * i / (kCurveSamples - 1));
    GeomAPI_ProjectPointOnCurve proj(p, b);
    // NbPoints must be tested first, as LowerDistance throws when the projection found no point.
    if (proj.NbPoints() == 0 || proj.LowerDistance() > tol) return false;
  }
  return true;
}

}  // namespace

bool qzk::same_curves(const Handle(Geom_Curve) &a, const Handle(Geom_Curve) &b, double tol) {
  if (a == b) return true;
  const GeomAdaptor_Curve x(a), y(b);
  if (x.GetType() != y.GetType()) return false;
  switch (x.GetType()) {
    case GeomAbs_Line:
      return same_axis_line(x.Line().Position(), y.Line().Position(), tol);
    case GeomAbs_Circle:
      return x.Circle().Axis().IsParallel(y.Circle().Axis(), kSameDirection) &&
             x.Circle().Location().Distance(y.Circle().Location()) <= tol &&
             same_length(x.Circle().Radius(), y.Circle().Radius(), tol);
    case GeomAbs_Ellipse: {
      const gp_Elips p = x.Ellipse(), q = y.Ellipse();
      // The major axis direction counts too: a 5 by 3 ellipse turned 90 degrees about its normal
      // keeps its centre, normal and radii but is another curve. Half a turn passes, because
      // IsParallel accepts opposite directions.
      return p.Axis().IsParallel(q.Axis(), kSameDirection) && p.Location().Distance(q.Location()) <= tol &&
             same_length(p.MajorRadius(), q.MajorRadius(), tol) &&
             same_length(p.MinorRadius(), q.MinorRadius(), tol) &&
             p.XAxis().IsParallel(q.XAxis(), kSameDirection);
    }
    default:
      // Both directions are needed: a curve that covers only part of a longer one has all its
      // samples on it, while the longer one has samples off the shorter.
      return samples_on(a, b, tol) && samples_on(b, a, tol);
  }
}

// Both tags must name geometry, otherwise the call fails; two geometries of different kinds, such
// as a point and a curve, are a valid question with the answer false. The answer is set to false
// before the tags are looked up, so it holds that value on later errors.
extern "C" QZ_error_t QZ_GEOM_is_coincident(QZ_tag_t geom_1, QZ_tag_t geom_2, QZ_logical_t *coincident) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!coincident) return QZ_ERROR_bad_argument;
    *coincident = QZ_LOGICAL_false;
    const Slot *a, *b;
    if (QZ_error_t e = need(s, geom_1, 0, &a)) return e;
    if (QZ_error_t e = need(s, geom_2, 0, &b)) return e;
    if (!is_geom_class(a->cls) || !is_geom_class(b->cls)) return QZ_ERROR_wrong_class;
    // Open CASCADE's confusion distance, 1e-7, bounds distances and radii; directions have their
    // own limit, kSameDirection.
    const double tol = Precision::Confusion();
    // Stays false when no branch below takes the pair of classes.
    bool same = false;
    if (is_surf_class(a->cls) && is_surf_class(b->cls)) {
      Handle(Geom_Surface) x, y;
      if (QZ_error_t e = get_surface(s, geom_1, &x)) return e;
      if (QZ_error_t e = get_surface(s, geom_2, &y)) return e;
      same = same_surfaces(x, y, tol);
    } else if (is_curve_class(a->cls) && is_curve_class(b->cls)) {
      Handle(Geom_Curve) x, y;
      if (QZ_error_t e = get_curve(s, geom_1, &x)) return e;
      if (QZ_error_t e = get_curve(s, geom_2, &y)) return e;
      same = same_curves(x, y, tol);
    } else if (a->cls == QZ_CLASS_point && b->cls == QZ_CLASS_point) {
      gp_Pnt x, y;
      if (QZ_error_t e = get_point(s, geom_1, &x)) return e;
      if (QZ_error_t e = get_point(s, geom_2, &y)) return e;
      same = x.Distance(y) <= tol;
    }
    *coincident = same ? QZ_LOGICAL_true : QZ_LOGICAL_false;
    return QZ_ERROR_no_errors;
  });
}
