// Kernel-private: the nearest point of a surface (or curve) to a point, as the general projection
// finds it, answered in closed form where the surface is a plane, cylinder, cone, sphere or torus
// (the curve a line or circle).
#pragma once

#include <Geom2d_Curve.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <gp_Pnt.hxx>

namespace qzk {

struct SurfaceFoot {
  double u = 0, v = 0;  // in the surface's own ranges, as the projection reports them
  gp_Pnt point;         // the surface's point there
  double distance = 0;
};

// The projection's lowest-distance answer (parameters, point and distance) for p on s; false
// where it finds no point. Elementary surfaces skip the projection's sampling set-up (and its
// heap blocks) but take the same steps, so the answer is the one the projection would give.
bool nearest_on_surface(const Handle(Geom_Surface) &s, const gp_Pnt &p, SurfaceFoot *foot);

// The same, always through the general projection (what the closed form is checked against).
bool nearest_on_surface_by_projection(const Handle(Geom_Surface) &s, const gp_Pnt &p, SurfaceFoot *foot);

struct CurveFoot {
  double t = 0;  // in the curve's own range, as the projection reports it
  gp_Pnt point;
  double distance = 0;
};

// The point projection's lowest-distance answer on the curve (whole, as it is bounded); false
// where it finds none. Lines and circles answer in closed form.
bool nearest_on_curve(const Handle(Geom_Curve) &c, const gp_Pnt &p, CurveFoot *foot);
bool nearest_on_curve_by_projection(const Handle(Geom_Curve) &c, const gp_Pnt &p, CurveFoot *foot);

// The largest distance between a curve and its parameter curve on the surface, both taken from a
// to b, at samples + 1 parameters spread evenly.
double pcurve_gap(const Handle(Geom_Curve) &c, const Handle(Geom2d_Curve) &pc, const Handle(Geom_Surface) &s, double a,
                  double b, int samples);

}  // namespace qzk
