// Mass properties measured along the edges' own curves where a face's region is fitted.
#include "mass_measure.h"

#include "check_support.h"
#include "explore.h"

#include <BinTools_Curve2dSet.hxx>
#include <BinTools_OStream.hxx>
#include <BinTools_SurfaceSet.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp_Domain.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepGProp_Sinert.hxx>
#include <BRepGProp_Vinert.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <ElSLib.hxx>
#include <GProp.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom2d_Ellipse.hxx>
#include <Geom2d_Line.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <TopoDS.hxx>
#include <gp_Mat.hxx>

#include <algorithm>
#include <limits>
#include <array>
#include <cmath>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace qzk {

namespace {

// Raw moments about a point o of a mass spread over a region: the mass, the first moments
// (x, y, z) and the second (xx, yy, zz, xy, xz, yz), coordinates taken from o.
using Moments = std::array<double, 10>;

constexpr int kNodes = 12;
struct GaussRule {
  double x[kNodes], w[kNodes];  // on [-1, 1]
};

const GaussRule &gauss() {
  static const GaussRule rule = [] {
    GaussRule g{};
    for (int i = 0; i < kNodes; ++i) {
      double z = std::cos(M_PI * (i + 0.75) / (kNodes + 0.5)), dp = 1;
      for (int it = 0; it < 100; ++it) {
        double p1 = 1, p2 = 0;
        for (int j = 1; j <= kNodes; ++j) {
          const double p3 = p2;
          p2 = p1;
          p1 = ((2 * j - 1) * z * p2 - (j - 1) * p3) / j;
        }
        dp = kNodes * (z * p1 - p2) / (z * z - 1);
        const double step = p1 / dp;
        z -= step;
        if (std::abs(step) < 1e-17) break;
      }
      g.x[i] = z;
      g.w[i] = 2 / ((1 - z * z) * dp * dp);
    }
    return g;
  }();
  return rule;
}

// The longest stretch of an angle one rule covers: the integrands are trigonometric of low
// order, which twelve nodes over a quarter turn take to the rounding.
constexpr double kAngleStep = M_PI / 4;
// The pieces an edge is measured in.
constexpr int kEdgePieces = 8;

bool analytic_curved(GeomAbs_SurfaceType t) {
  return t == GeomAbs_Cylinder || t == GeomAbs_Cone || t == GeomAbs_Sphere || t == GeomAbs_Torus;
}

bool straight_on_surface(const Handle(Geom2d_Curve) &c) {
  Handle(Geom2d_Curve) basis = c;
  while (!basis.IsNull() && basis->IsKind(STANDARD_TYPE(Geom2d_TrimmedCurve)))
    basis = Handle(Geom2d_TrimmedCurve)::DownCast(basis)->BasisCurve();
  return !basis.IsNull() && basis->IsKind(STANDARD_TYPE(Geom2d_Line));
}

// A line or conic: the edge's own curve is exact where its curve on a surface is fitted.
bool analytic_curve(const TopoDS_Edge &e) {
  if (!BRep_Tool::IsGeometric(e)) return false;
  switch (BRepAdaptor_Curve(e).GetType()) {
    case GeomAbs_Line:
    case GeomAbs_Circle:
    case GeomAbs_Ellipse:
    case GeomAbs_Hyperbola:
    case GeomAbs_Parabola: return true;
    default: return false;
  }
}

// Where an edge's own curve and its curve on the face part by more than this, the edge is
// tolerant (an imported body's arc off its face within the edge's precision) and the face's
// boundary is the curve on the face, not the edge's own: the face is measured as before.
constexpr double kAgreement = 1e-7;
constexpr int kAgreementSamples = 16;

bool curves_agree(const TopoDS_Edge &e, const Handle(Geom2d_Curve) &on, const BRepAdaptor_Surface &s) {
  if (on.IsNull() || !BRep_Tool::SameParameter(e) || !BRep_Tool::SameRange(e)) return false;
  double t0 = 0, t1 = 0;
  const Handle(Geom_Curve) c = BRep_Tool::Curve(e, t0, t1);
  if (c.IsNull()) return false;
  for (int i = 0; i <= kAgreementSamples; ++i) {
    const double t = t0 + (t1 - t0) * i / kAgreementSamples;
    const gp_Pnt2d uv = on->Value(t);
    if (s.Value(uv.X(), uv.Y()).Distance(c->Value(t)) > kAgreement) return false;
  }
  return true;
}

// The pieces [t0, t1] is measured in: each of its smooth stretches (a B-curve's knot spans) cut
// into pieces in proportion to its length, at least one each.
std::vector<double> piece_ends(const Adaptor2d_Curve2d *on, const BRepAdaptor_Curve *c, double t0, double t1) {
  const int n = on ? on->NbIntervals(GeomAbs_CN) : c->NbIntervals(GeomAbs_CN);
  TColStd_Array1OfReal knots(1, n + 1);
  if (on) on->Intervals(knots, GeomAbs_CN);
  else c->Intervals(knots, GeomAbs_CN);
  std::vector<double> ends{t0};
  for (int i = 1; i <= n; ++i) {
    const double a = std::max(t0, knots(i)), b = std::min(t1, knots(i + 1));
    if (!(b > a)) continue;
    const int pieces = std::max(1, static_cast<int>(std::ceil(kEdgePieces * (b - a) / (t1 - t0))));
    for (int k = 1; k <= pieces; ++k) ends.push_back(a + (b - a) * k / pieces);
  }
  if (ends.size() < 2) ends.push_back(t1);
  return ends;
}

// Adds w times the integrand at (u, v): for volumes the divergence form (r . n / 3, r r . n / 4,
// r r r . n / 5 over the surface's parameters), for areas the area element.
void add_integrand(const BRepAdaptor_Surface &s, double u, double v, const gp_XYZ &o, int dim, double w, Moments *m) {
  gp_Pnt p;
  gp_Vec du, dv;
  s.D1(u, v, p, du, dv);
  const gp_XYZ r = p.XYZ() - o, n = du.Crossed(dv).XYZ();
  double c0, c1, c2;
  if (dim == 3) {
    const double rn = r.Dot(n);
    c0 = rn / 3, c1 = rn / 4, c2 = rn / 5;
  } else {
    c0 = c1 = c2 = n.Modulus();
  }
  Moments &a = *m;
  a[0] += w * c0;
  a[1] += w * c1 * r.X(), a[2] += w * c1 * r.Y(), a[3] += w * c1 * r.Z();
  a[4] += w * c2 * r.X() * r.X(), a[5] += w * c2 * r.Y() * r.Y(), a[6] += w * c2 * r.Z() * r.Z();
  a[7] += w * c2 * r.X() * r.Y(), a[8] += w * c2 * r.X() * r.Z(), a[9] += w * c2 * r.Y() * r.Z();
}

// The integrand integrated over the surface's first parameter from u0 to u at v, times w.
void add_across(const BRepAdaptor_Surface &s, double u0, double u, double v, const gp_XYZ &o, int dim, double w,
                Moments *m) {
  const GaussRule &g = gauss();
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(u - u0) / kAngleStep)));
  const double h = (u - u0) / pieces;
  for (int k = 0; k < pieces; ++k) {
    const double mid = u0 + (k + 0.5) * h;
    for (int i = 0; i < kNodes; ++i) add_integrand(s, mid + g.x[i] * h / 2, v, o, dim, w * g.w[i] * h / 2, m);
  }
}

// The surface's parameters of a point on it, exactly.
bool exact_parameters(const BRepAdaptor_Surface &s, const gp_Pnt &p, double *u, double *v) {
  switch (s.GetType()) {
    case GeomAbs_Cylinder: ElSLib::Parameters(s.Cylinder(), p, *u, *v); return true;
    case GeomAbs_Cone: ElSLib::Parameters(s.Cone(), p, *u, *v); return true;
    case GeomAbs_Sphere: ElSLib::Parameters(s.Sphere(), p, *u, *v); return true;
    case GeomAbs_Torus: ElSLib::Parameters(s.Torus(), p, *u, *v); return true;
    default: return false;
  }
}

double nearest_turn(double x, double near, double period) { return x + period * std::round((near - x) / period); }

// The face's moments over its region, by Green's theorem in its surface's parameters: the
// region's integral is the integral along its boundary of the integrand integrated across in u,
// each boundary point placed on the surface from the edge's own curve (the curve on the surface
// only says which turn of a closed surface it is on).
bool region_moments(const TopoDS_Face &face, const gp_XYZ &o, int dim, Moments *out) {
  const TopoDS_Face fwd = TopoDS::Face(face.Oriented(TopAbs_FORWARD));
  const BRepAdaptor_Surface s(fwd, Standard_False);
  const double u_period = s.IsUPeriodic() ? s.UPeriod() : 0, v_period = s.IsVPeriodic() ? s.VPeriod() : 0;
  double u0, u1, v0, v1;
  BRepTools::UVBounds(fwd, u0, u1, v0, v1);
  const GaussRule &g = gauss();
  Moments m{};
  for (Explorer x(fwd, TopAbs_EDGE); x.More(); x.Next()) {
    const TopoDS_Edge &e = TopoDS::Edge(x.Current());
    if (BRep_Tool::Degenerated(e)) continue;
    double a = 0, b = 0;
    const Handle(Geom2d_Curve) on = BRep_Tool::CurveOnSurface(e, fwd, a, b);
    if (on.IsNull() || !BRep_Tool::IsGeometric(e)) return false;
    const double sense = e.Orientation() == TopAbs_REVERSED ? -1 : 1;
    // Points from the edge's own curve where that is exact and its curve on the surface fitted;
    // from the curve on the surface otherwise.
    const bool own = analytic_curve(e) && !straight_on_surface(on);
    const BRepAdaptor_Curve c(e);
    const Geom2dAdaptor_Curve c2(on, a, b);
    const double t0 = own ? c.FirstParameter() : a, t1 = own ? c.LastParameter() : b;
    if (!(t1 > t0)) return false;
    const std::vector<double> ends = own ? piece_ends(nullptr, &c, t0, t1) : piece_ends(&c2, nullptr, t0, t1);
    for (size_t k = 0; k + 1 < ends.size(); ++k) {
      const double h = ends[k + 1] - ends[k], mid = (ends[k] + ends[k + 1]) / 2;
      for (int i = 0; i < kNodes; ++i) {
        const double t = mid + g.x[i] * h / 2;
        double u, v, dv_dt;
        if (own) {
          gp_Pnt p;
          gp_Vec dp;
          c.D1(t, p, dp);
          if (!exact_parameters(s, p, &u, &v)) return false;
          const gp_Pnt2d near = on->Value(a + (t - t0) * (b - a) / (t1 - t0));
          if (u_period > 0) u = nearest_turn(u, near.X(), u_period);
          if (v_period > 0) v = nearest_turn(v, near.Y(), v_period);
          gp_Pnt q;
          gp_Vec su, sv;
          s.D1(u, v, q, su, sv);
          const double E = su.Dot(su), F = su.Dot(sv), G = sv.Dot(sv), det = E * G - F * F;
          if (!(det > 0)) return false;
          dv_dt = (E * sv.Dot(dp) - F * su.Dot(dp)) / det;
        } else {
          gp_Pnt2d uv;
          gp_Vec2d duv;
          c2.D1(t, uv, duv);
          u = uv.X(), v = uv.Y(), dv_dt = duv.Y();
        }
        add_across(s, u0, u, v, o, dim, sense * g.w[i] * h / 2 * dv_dt, &m);
      }
    }
  }
  const double sign = dim == 3 && face.Orientation() == TopAbs_REVERSED ? -1 : 1;
  for (double &x : m) x *= sign;
  *out = m;
  return true;
}

// ---- plane faces in closed form ----

int g_plane_closed_forms = 0;

// Moments of a region of a plane's parameters, coordinates taken from a point of them: the area
// and the first (x, y) and second (xx, yy, xy) moments, each signed by the region's sense.
struct RegionMoments {
  double a = 0, x = 0, y = 0, xx = 0, yy = 0, xy = 0;
};

// The signed triangle (0, p, q). A closed boundary is the sum of such triangles over its pieces,
// one per line.
void add_triangle(const gp_XY &p, const gp_XY &q, RegionMoments *m) {
  const double k = p.Crossed(q);
  m->a += k / 2;
  m->x += k * (p.X() + q.X()) / 6;
  m->y += k * (p.Y() + q.Y()) / 6;
  m->xx += k * (p.X() * p.X() + p.X() * q.X() + q.X() * q.X()) / 12;
  m->yy += k * (p.Y() * p.Y() + p.Y() * q.Y() + q.Y() * q.Y()) / 12;
  m->xy += k * (2 * p.X() * p.Y() + p.X() * q.Y() + q.X() * p.Y() + 2 * q.X() * q.Y()) / 24;
}

// The signed fan from 0 over the arc c + ra cos t e1 + rb sin t e2, t from ts to te: the sector
// the arc sweeps about its centre, and the triangles (0, c, end) less (0, c, start). The sector
// is the unit disc's (polar integrals) carried onto the arc's axes.
void add_conic_arc(const gp_XY &c, const gp_XY &e1, const gp_XY &e2, double ra, double rb, double ts, double te,
                   RegionMoments *m) {
  const double dt = te - ts, ds = std::sin(te) - std::sin(ts), dc = std::cos(te) - std::cos(ts);
  const double d2 = std::sin(2 * te) - std::sin(2 * ts);
  const double dss = (std::sin(te) - std::sin(ts)) * (std::sin(te) + std::sin(ts));
  const double f = e1.Crossed(e2) * ra * rb;  // the area element of the unit disc's image
  const double s0 = f * dt / 2, sa = f * ra * ds / 3, sb = -f * rb * dc / 3;
  const double saa = f * ra * ra * (dt / 2 + d2 / 4) / 4, sbb = f * rb * rb * (dt / 2 - d2 / 4) / 4;
  const double sab = f * ra * rb * dss / 8;
  // First and second moments of the sector about its centre, on the parameters' axes.
  const double fx = sa * e1.X() + sb * e2.X(), fy = sa * e1.Y() + sb * e2.Y();
  const double gxx = saa * e1.X() * e1.X() + 2 * sab * e1.X() * e2.X() + sbb * e2.X() * e2.X();
  const double gyy = saa * e1.Y() * e1.Y() + 2 * sab * e1.Y() * e2.Y() + sbb * e2.Y() * e2.Y();
  const double gxy = saa * e1.X() * e1.Y() + sab * (e1.X() * e2.Y() + e2.X() * e1.Y()) + sbb * e2.X() * e2.Y();
  m->a += s0;
  m->x += s0 * c.X() + fx;
  m->y += s0 * c.Y() + fy;
  m->xx += s0 * c.X() * c.X() + 2 * c.X() * fx + gxx;
  m->yy += s0 * c.Y() * c.Y() + 2 * c.Y() * fy + gyy;
  m->xy += s0 * c.X() * c.Y() + c.X() * fy + c.Y() * fx + gxy;
  const auto at = [&](double t) { return c + e1 * (ra * std::cos(t)) + e2 * (rb * std::sin(t)); };
  add_triangle(c, at(te), m);
  add_triangle(at(ts), c, m);
}

// The fan form above and the form OpenCASCADE's rule integrates (across in u from the face's least
// u, x1, then along the boundary in v) differ on each edge by a potential taken between its ends.
// Round a closed loop these cancel; where an edge's curve on the face starts a little off where
// the one before it ends (edges tolerant by 1e-7), the region's figure depends on the form, and
// the face is measured in the rule's.
struct EndTerms {
  double least_x = std::numeric_limits<double>::infinity();
  double y = 0, y2 = 0, y3 = 0, xy = 0, x2y = 0, xy2 = 0, x3y = 0, xy3 = 0, x2y2 = 0;

  // The edge from p to q, reaching down to least in x.
  void add(const gp_XY &p, const gp_XY &q, double least) {
    least_x = std::min(least_x, least);
    const auto put = [this](const gp_XY &v, double w) {
      const double x = v.X(), vy = v.Y();
      y += w * vy, y2 += w * vy * vy, y3 += w * vy * vy * vy;
      xy += w * x * vy, x2y += w * x * x * vy, xy2 += w * x * vy * vy;
      x3y += w * x * x * x * vy, xy3 += w * x * vy * vy * vy, x2y2 += w * x * x * vy * vy;
    };
    put(q, 1);
    put(p, -1);
  }

  void apply(RegionMoments *m) const {
    const double x1 = least_x;
    m->a += xy / 2 - x1 * y;
    m->x += x2y / 6 - x1 * x1 / 2 * y;
    m->y += xy2 / 3 - x1 / 2 * y2;
    m->xx += x3y / 12 - x1 * x1 * x1 / 3 * y;
    m->yy += xy3 / 4 - x1 / 3 * y3;
    m->xy += x2y2 / 8 - x1 * x1 / 4 * y2;
  }
};

// The least x of the arc c + ra cos t e1 + rb sin t e2 over t from ts to te (either way).
double least_x_of_arc(const gp_XY &c, const gp_XY &e1, const gp_XY &e2, double ra, double rb, double ts, double te) {
  const double lo = std::min(ts, te), hi = std::max(ts, te);
  const double ax = ra * e1.X(), bx = rb * e2.X();
  const auto x = [&](double t) { return c.X() + ax * std::cos(t) + bx * std::sin(t); };
  double least = std::min(x(ts), x(te));
  // x = c + |(ax, bx)| cos(t - phi): least half a turn from phi.
  const double at = std::atan2(bx, ax) + M_PI;
  const double t = at + 2 * M_PI * std::ceil((lo - at) / (2 * M_PI));
  if (t <= hi) least = std::min(least, c.X() - std::hypot(ax, bx));
  return least;
}

// One edge's share of the region of a plane face, its curve on the plane taken from `from` to `to`
// (coordinates from o): false unless that curve is a line, a circle or an ellipse.
bool add_plane_edge(const Handle(Geom2d_Curve) &on, double from, double to, const gp_XY &o, RegionMoments *m,
                    EndTerms *ends) {
  Handle(Geom2d_Curve) basis = on;
  while (!basis.IsNull() && basis->IsKind(STANDARD_TYPE(Geom2d_TrimmedCurve)))
    basis = Handle(Geom2d_TrimmedCurve)::DownCast(basis)->BasisCurve();
  if (basis.IsNull()) return false;
  if (basis->IsKind(STANDARD_TYPE(Geom2d_Line))) {
    const gp_XY p = basis->Value(from).XY() - o, q = basis->Value(to).XY() - o;
    add_triangle(p, q, m);
    ends->add(p, q, std::min(p.X(), q.X()));
    return true;
  }
  gp_Ax22d axes;
  double ra = 0, rb = 0;
  const Handle(Geom2d_Circle) circle = Handle(Geom2d_Circle)::DownCast(basis);
  const Handle(Geom2d_Ellipse) ellipse = Handle(Geom2d_Ellipse)::DownCast(basis);
  if (!circle.IsNull()) axes = circle->Position(), ra = rb = circle->Radius();
  else if (!ellipse.IsNull()) axes = ellipse->Position(), ra = ellipse->MajorRadius(), rb = ellipse->MinorRadius();
  else return false;
  const gp_XY c = axes.Location().XY() - o, e1 = axes.XDirection().XY(), e2 = axes.YDirection().XY();
  add_conic_arc(c, e1, e2, ra, rb, from, to, m);
  const auto at = [&](double t) { return c + e1 * (ra * std::cos(t)) + e2 * (rb * std::sin(t)); };
  ends->add(at(from), at(to), least_x_of_arc(c, e1, e2, ra, rb, from, to));
  return true;
}

// A plane face's moments about o in closed form, from the region its curves on the plane bound
// (the region OpenCASCADE's rule integrates): on a plane, r . n is the same at every point, so the
// divergence form needs only the region's area and its first and second moments, which Green's
// theorem gives exactly on lines and conic arcs. False when the face is not a plane or some
// curve on it is of another kind (the face is then measured by the rule).
bool plane_moments(const TopoDS_Face &face, const gp_XYZ &o, int dim, Moments *out) {
  if (general_paths_only() || face.NbChildren() == 0) return false;
  const TopoDS_Face fwd = TopoDS::Face(face.Oriented(TopAbs_FORWARD));
  const BRepAdaptor_Surface s(fwd, Standard_False);
  if (s.GetType() != GeomAbs_Plane) return false;
  // The plane is affine in its parameters, placed or not: r(u, v) = p + u du + v dv.
  gp_Pnt p;
  gp_Vec du, dv;
  s.D1(0, 0, p, du, dv);
  const gp_XYZ A = du.XYZ(), B = dv.XYZ(), n = A.Crossed(B);
  // The parameters are taken from the foot of o, so that every term stays of the face's size.
  const gp_XYZ to_o = o - p.XYZ();
  const double aa = A.Dot(A), ab = A.Dot(B), bb = B.Dot(B), det = aa * bb - ab * ab;
  if (!(det > 0)) return false;
  const gp_XY foot((bb * to_o.Dot(A) - ab * to_o.Dot(B)) / det, (aa * to_o.Dot(B) - ab * to_o.Dot(A)) / det);
  RegionMoments r;
  EndTerms ends;
  for (Explorer x(fwd, TopAbs_EDGE); x.More(); x.Next()) {
    const TopoDS_Edge &e = TopoDS::Edge(x.Current());
    const TopAbs_Orientation sense = e.Orientation();
    if (sense != TopAbs_FORWARD && sense != TopAbs_REVERSED) return false;
    double a = 0, b = 0;
    const Handle(Geom2d_Curve) on = BRep_Tool::CurveOnSurface(e, fwd, a, b);
    if (on.IsNull()) return false;
    const bool along = sense == TopAbs_FORWARD;
    if (!add_plane_edge(on, along ? a : b, along ? b : a, foot, &r, &ends)) return false;
  }
  ends.apply(&r);
  const gp_XYZ q = p.XYZ() + A * foot.X() + B * foot.Y() - o;
  double c0, c1, c2;
  if (dim == 3) {
    const double d = q.Dot(n) * (face.Orientation() == TopAbs_REVERSED ? -1 : 1);
    c0 = d / 3, c1 = d / 4, c2 = d / 5;
  } else {
    c0 = c1 = c2 = n.Modulus();
  }
  // The region's first and second moments carried into space about o.
  const gp_XYZ first = q * r.a + A * r.x + B * r.y;
  const auto second = [&](int i, int j) {
    return q.Coord(i) * q.Coord(j) * r.a + q.Coord(i) * (A.Coord(j) * r.x + B.Coord(j) * r.y) +
           q.Coord(j) * (A.Coord(i) * r.x + B.Coord(i) * r.y) + A.Coord(i) * A.Coord(j) * r.xx +
           B.Coord(i) * B.Coord(j) * r.yy + (A.Coord(i) * B.Coord(j) + A.Coord(j) * B.Coord(i)) * r.xy;
  };
  Moments m{c0 * r.a,          c1 * first.X(),    c1 * first.Y(),    c1 * first.Z(),    c2 * second(1, 1),
            c2 * second(2, 2), c2 * second(3, 3), c2 * second(1, 2), c2 * second(1, 3), c2 * second(2, 3)};
  for (double v : m)
    if (!std::isfinite(v)) return false;
  *out = m;
  ++g_plane_closed_forms;
  return true;
}

// The raw moments of OpenCASCADE's properties of one face taken about o.
Moments moments_of(const GProp_GProps &p, const gp_Pnt &o) {
  Moments m{};
  const double mass = p.Mass();
  m[0] = mass;
  if (mass == 0) return m;
  const gp_Pnt c = p.CentreOfMass();
  const gp_XYZ d = c.XYZ() - o.XYZ();
  m[1] = mass * d.X(), m[2] = mass * d.Y(), m[3] = mass * d.Z();
  gp_Mat shift;
  GProp::HOperator(c, o, mass, shift);
  const gp_Mat in = p.MatrixOfInertia() + shift;  // about o: sum(|r|^2) - r r
  const double trace_half = (in(1, 1) + in(2, 2) + in(3, 3)) / 2;
  m[4] = trace_half - in(1, 1), m[5] = trace_half - in(2, 2), m[6] = trace_half - in(3, 3);
  m[7] = -in(1, 2), m[8] = -in(1, 3), m[9] = -in(2, 3);
  return m;
}

// One face's moments about o by OpenCASCADE's fixed rule, the volume's (BRepGProp_Vinert) or the
// area's (BRepGProp_Sinert): both take the face, its domain unless the face is natural, and eps.
template <typename Inertia>
Moments rule_moments(BRepGProp_Face &bf, BRepGProp_Domain &bd, bool natural, const gp_Pnt &o, double eps) {
  Inertia in;
  in.SetLocation(o);
  if (eps > 0) natural ? in.Perform(bf, eps) : in.Perform(bf, bd, eps);
  else if (natural) in.Perform(bf);
  else in.Perform(bf, bd);
  return moments_of(in, o);
}

Moments fixed_rule_moments(const TopoDS_Face &face, const gp_Pnt &o, int dim, double eps) {
  BRepGProp_Face bf(face);
  const bool natural = face.NbChildren() == 0;
  BRepGProp_Domain bd;
  if (!natural) bd.Init(face);
  return dim == 3 ? rule_moments<BRepGProp_Vinert>(bf, bd, natural, o, eps)
                  : rule_moments<BRepGProp_Sinert>(bf, bd, natural, o, eps);
}

// What OpenCASCADE's rule reads of a face, byte for byte: the surface and where it is placed, the
// face's sense, and each edge's sense, curve on the surface and range. Two faces with the same
// bytes have the same integrals whatever their shapes' identities (a copy, a face handed on by a
// boolean), and a face whose geometry was changed in place no longer matches what was kept for it.
std::string integral_key(const TopoDS_Face &face, int dim, double eps) {
  std::ostringstream bytes(std::ios::binary);
  BinTools_OStream out(bytes);
  out << static_cast<Standard_Integer>(dim) << eps << static_cast<Standard_Integer>(face.Orientation())
      << static_cast<Standard_Boolean>(face.NbChildren() == 0);
  TopLoc_Location place;
  const Handle(Geom_Surface) &surface = BRep_Tool::Surface(face, place);
  out << place.Transformation();
  BinTools_SurfaceSet::WriteSurface(surface, out);
  for (Explorer x(face, TopAbs_EDGE); x.More(); x.Next()) {
    const TopoDS_Edge &e = TopoDS::Edge(x.Current());
    double a = 0, b = 0;
    const Handle(Geom2d_Curve) on = BRep_Tool::CurveOnSurface(e, face, a, b);
    out << static_cast<Standard_Integer>(e.Orientation()) << static_cast<Standard_Boolean>(on.IsNull());
    if (on.IsNull()) continue;
    BinTools_Curve2dSet::WriteCurve2d(on, out);
    out << a << b;
  }
  return bytes.str();
}

// The integrals of free-form faces kept from one measure to the next: a body's unchanged faces are
// measured again and again (before and after each change, by the checks round a union), and one
// adaptive integration of a B-surface costs as much as the rest of the body. The moments are kept
// about the point they were taken about. An area's moments move to another point exactly (the
// parallel-axis rule); a volume's are cones from that point, served again for that point only:
// moved by the face's vector area they would be exact, but the rule's own figures about another
// point differ from exact by parts in 1e7 of that area (1e5 on swept faces), and the figures must
// stay the rule's. Bounded: when full, everything is let go.
class FaceIntegrals {
 public:
  Moments get(const TopoDS_Face &face, const gp_Pnt &o, int dim, double eps) {
    std::string key = integral_key(face, dim, eps);
    {
      std::lock_guard<std::mutex> hold(lock_);
      const auto it = kept_.find(key);
      if (it != kept_.end()) {
        const gp_XYZ d = it->second.about - o.XYZ();
        if (d.X() == 0 && d.Y() == 0 && d.Z() == 0) return it->second.moments;
        if (dim == 2) return moved_area(it->second.moments, d);
      }
    }
    Kept kept{o.XYZ(), fixed_rule_moments(face, o, dim, eps)};
    put(key, kept);
    return kept.moments;
  }

 private:
  struct Kept {
    gp_XYZ about;
    Moments moments;
  };

  // An area's raw moments about c moved to o, d = c - o.
  static Moments moved_area(const Moments &m, const gp_XYZ &d) {
    Moments out = m;
    const double dx = d.X(), dy = d.Y(), dz = d.Z();
    out[1] += m[0] * dx, out[2] += m[0] * dy, out[3] += m[0] * dz;
    out[4] += 2 * dx * m[1] + m[0] * dx * dx;
    out[5] += 2 * dy * m[2] + m[0] * dy * dy;
    out[6] += 2 * dz * m[3] + m[0] * dz * dz;
    out[7] += dx * m[2] + dy * m[1] + m[0] * dx * dy;
    out[8] += dx * m[3] + dz * m[1] + m[0] * dx * dz;
    out[9] += dy * m[3] + dz * m[2] + m[0] * dy * dz;
    return out;
  }

  void put(const std::string &key, const Kept &kept) {
    std::lock_guard<std::mutex> hold(lock_);
    if (bytes_ > kMostBytes) kept_.clear(), bytes_ = 0;
    const auto it = kept_.find(key);
    if (it == kept_.end()) {
      kept_.emplace(key, kept);
      bytes_ += key.size() + sizeof(Kept);
    } else {
      it->second = kept;
    }
  }

  static constexpr size_t kMostBytes = size_t(64) << 20;
  std::mutex lock_;
  std::unordered_map<std::string, Kept> kept_;
  size_t bytes_ = 0;
};

FaceIntegrals &face_integrals() {
  static FaceIntegrals *kept = new FaceIntegrals();
  return *kept;
}

// Properties given by their moments about a point (the framework keeps its centre and inertia
// relative to that point).
class MeasuredProps : public GProp_GProps {
 public:
  MeasuredProps(const gp_Pnt &o, const Moments &m) : GProp_GProps(o) {
    dim = m[0];
    g = dim != 0 ? gp_Pnt(gp_XYZ(m[1], m[2], m[3]) / dim) : gp_Pnt(0, 0, 0);
    inertia = gp_Mat(m[5] + m[6], -m[7], -m[8], -m[7], m[4] + m[6], -m[9], -m[8], -m[9], m[4] + m[5]);
  }
};

}  // namespace

bool fitted_region(const TopoDS_Face &face) {
  if (!BRep_Tool::IsGeometric(face)) return false;
  const BRepAdaptor_Surface s(face, Standard_False);
  if (!analytic_curved(s.GetType())) return false;
  bool fitted = false;
  for (Explorer x(face, TopAbs_EDGE); x.More(); x.Next()) {
    const TopoDS_Edge &e = TopoDS::Edge(x.Current());
    if (BRep_Tool::Degenerated(e)) continue;
    double a, b;
    const Handle(Geom2d_Curve) on = BRep_Tool::CurveOnSurface(e, face, a, b);
    if (!analytic_curve(e) || straight_on_surface(on)) continue;
    if (!curves_agree(e, on, s)) return false;
    fitted = true;
  }
  return fitted;
}

bool has_fitted_region(const TopoDS_Shape &shape) {
  for (Explorer f(shape, TopAbs_FACE); f.More(); f.Next())
    if (fitted_region(TopoDS::Face(f.Current()))) return true;
  return false;
}

int plane_faces_in_closed_form() { return g_plane_closed_forms; }

bool plane_face_volume(const TopoDS_Face &face, const gp_Pnt &o, double *volume) {
  Moments m;
  if (!plane_moments(face, o.XYZ(), 3, &m)) return false;
  *volume = m[0];
  return true;
}

GProp_GProps measured_props(const TopoDS_Shape &shape, int dim, double eps, bool (*adaptive)(const TopoDS_Shape &)) {
  // About the mean of the vertices as the explorer meets them, the point OpenCASCADE's own
  // properties are taken about: a body closed only within its edges' precision (faces 5e-6 apart)
  // reads a volume that depends on that point by 1e-5, and every other face of it is measured
  // as before, so its figure stays where it was.
  gp_XYZ sum(0, 0, 0);
  int n = 0;
  for (Explorer x(shape, TopAbs_VERTEX); x.More(); x.Next(), ++n) sum += BRep_Tool::Pnt(TopoDS::Vertex(x.Current())).XYZ();
  const gp_Pnt o = n > 0 ? gp_Pnt(sum / n) : gp_Pnt(0, 0, 0);
  Moments total{};
  for (Explorer f(shape, TopAbs_FACE); f.More(); f.Next()) {
    const TopoDS_Face &face = TopoDS::Face(f.Current());
    if (!BRep_Tool::IsGeometric(face)) continue;
    Moments m;
    const bool closed_form =
        plane_moments(face, o.XYZ(), dim, &m) || (fitted_region(face) && region_moments(face, o.XYZ(), dim, &m));
    if (!closed_form) {
      const double rule_eps = !adaptive || adaptive(face) ? eps : 0;
      m = adaptive && rule_eps > 0 && !general_paths_only()
              ? face_integrals().get(face, o, dim, rule_eps)
              : fixed_rule_moments(face, o, dim, rule_eps);
    }
    for (size_t k = 0; k < m.size(); ++k) total[k] += m[k];
  }
  return MeasuredProps(o, total);
}

}  // namespace qzk
