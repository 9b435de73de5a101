#include "surface_project.h"

#include "check_support.h"

#include <ElCLib.hxx>
#include <Extrema_ExtPElC.hxx>
#include <Extrema_ExtPElS.hxx>
#include <Extrema_POnCurv.hxx>
#include <Extrema_POnSurf.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Precision.hxx>

#include <cmath>

namespace qzk {

bool nearest_on_surface_by_projection(const Handle(Geom_Surface) &s, const gp_Pnt &p, SurfaceFoot *foot) {
  GeomAPI_ProjectPointOnSurf pr(p, s);
  if (!pr.IsDone() || pr.NbPoints() == 0) return false;
  pr.LowerDistanceParameters(foot->u, foot->v);
  foot->point = pr.NearestPoint();
  foot->distance = pr.LowerDistance();
  return true;
}

namespace {

// The elementary solver the projection itself runs on these surfaces, with its tolerance; false
// for a surface of another type.
bool solve_elementary(const Handle(Geom_Surface) &s, const gp_Pnt &p, Extrema_ExtPElS *ext) {
  // Exact types only: a trimmed or offset surface has other ranges or other points.
  const Handle(Standard_Type) &t = s->DynamicType();
  const double tol = Precision::Confusion();
  if (t == STANDARD_TYPE(Geom_Plane))
    ext->Perform(p, static_cast<const Geom_Plane *>(s.get())->Pln(), tol);
  else if (t == STANDARD_TYPE(Geom_CylindricalSurface))
    ext->Perform(p, static_cast<const Geom_CylindricalSurface *>(s.get())->Cylinder(), tol);
  else if (t == STANDARD_TYPE(Geom_ConicalSurface))
    ext->Perform(p, static_cast<const Geom_ConicalSurface *>(s.get())->Cone(), tol);
  else if (t == STANDARD_TYPE(Geom_SphericalSurface))
    ext->Perform(p, static_cast<const Geom_SphericalSurface *>(s.get())->Sphere(), tol);
  else if (t == STANDARD_TYPE(Geom_ToroidalSurface))
    ext->Perform(p, static_cast<const Geom_ToroidalSurface *>(s.get())->Torus(), tol);
  else
    return false;
  return true;
}

// A solution's parameters brought into the surface's ranges the way the projection brings them,
// false when they fall outside (the projection drops such a solution).
bool in_ranges(const Handle(Geom_Surface) &s, double *u, double *v) {
  double u0, u1, v0, v1;
  s->Bounds(u0, u1, v0, v1);
  // The projection reads an unbounded range as +-1e10.
  if (Precision::IsNegativeInfinite(u0)) u0 = -1e10;
  if (Precision::IsPositiveInfinite(u1)) u1 = 1e10;
  if (Precision::IsNegativeInfinite(v0)) v0 = -1e10;
  if (Precision::IsPositiveInfinite(v1)) v1 = 1e10;
  if (s->IsUPeriodic()) *u = ElCLib::InPeriod(*u, u0, u0 + s->UPeriod());
  if (s->IsVPeriodic()) *v = ElCLib::InPeriod(*v, v0, v0 + s->VPeriod());
  const double tol = Precision::Confusion();
  return u0 - *u <= tol && *u - u1 <= tol && v0 - *v <= tol && *v - v1 <= tol;
}

}  // namespace

bool nearest_on_surface(const Handle(Geom_Surface) &s, const gp_Pnt &p, SurfaceFoot *foot) {
  Extrema_ExtPElS ext;
  if (s.IsNull() || general_paths_only() || !solve_elementary(s, p, &ext)) return nearest_on_surface_by_projection(s, p, foot);
  // The first of the lowest, as the projection picks.
  int best = 0;
  double best_sq = 0;
  for (int i = 1; ext.IsDone() && i <= ext.NbExt(); ++i) {
    double u, v;
    ext.Point(i).Parameter(u, v);
    if (!in_ranges(s, &u, &v)) continue;
    if (best && ext.SquareDistance(i) >= best_sq) continue;
    best = i, best_sq = ext.SquareDistance(i);
    foot->u = u, foot->v = v;
  }
  // The projection runs this same solver and filter: with nothing left it finds nothing either.
  if (!best) return false;
  foot->point = ext.Point(best).Value();
  foot->distance = std::sqrt(best_sq);
  return true;
}

bool nearest_on_curve_by_projection(const Handle(Geom_Curve) &c, const gp_Pnt &p, CurveFoot *foot) {
  GeomAPI_ProjectPointOnCurve pr(p, c);
  if (pr.NbPoints() == 0) return false;
  foot->t = pr.LowerDistanceParameter();
  foot->point = pr.NearestPoint();
  foot->distance = pr.LowerDistance();
  return true;
}

bool nearest_on_curve(const Handle(Geom_Curve) &c, const gp_Pnt &p, CurveFoot *foot) {
  if (c.IsNull() || general_paths_only()) return nearest_on_curve_by_projection(c, p, foot);
  const Handle(Standard_Type) &type = c->DynamicType();
  if (type != STANDARD_TYPE(Geom_Line) && type != STANDARD_TYPE(Geom_Circle))
    return nearest_on_curve_by_projection(c, p, foot);
  // The projection's own elementary solver over the curve's range, with its tolerances and its
  // step into the period.
  const double t0 = c->FirstParameter(), t1 = c->LastParameter();
  const double tol = GeomAdaptor_Curve(c).Resolution(Precision::Confusion());
  Extrema_ExtPElC ext;
  if (type == STANDARD_TYPE(Geom_Line))
    ext.Perform(p, static_cast<const Geom_Line *>(c.get())->Lin(), Precision::Confusion(), t0, t1);
  else
    ext.Perform(p, static_cast<const Geom_Circle *>(c.get())->Circ(), Precision::Confusion(), t0, t1);
  int best = 0;
  double best_sq = 0;
  for (int i = 1; ext.IsDone() && i <= ext.NbExt(); ++i) {
    double t = ext.Point(i).Parameter();
    if (c->IsPeriodic()) t = ElCLib::InPeriod(t, t0, t0 + c->Period());
    if (t < t0 - tol || t > t1 + tol) continue;
    if (best && ext.SquareDistance(i) >= best_sq) continue;
    best = i, best_sq = ext.SquareDistance(i);
    foot->t = t;
  }
  // As on a surface: the projection's own solver, no point left, none found.
  if (!best) return false;
  foot->point = ext.Point(best).Value();
  foot->distance = std::sqrt(best_sq);
  return true;
}

double pcurve_gap(const Handle(Geom_Curve) &c, const Handle(Geom2d_Curve) &pc, const Handle(Geom_Surface) &s, double a,
                  double b, int samples) {
  double gap = 0;
  for (int i = 0; i <= samples; ++i) {
    const double t = a + (b - a) * i / samples;
    const gp_Pnt2d uv = pc->Value(t);
    gap = std::max(gap, c->Value(t).Distance(s->Value(uv.X(), uv.Y())));
  }
  return gap;
}

}  // namespace qzk
