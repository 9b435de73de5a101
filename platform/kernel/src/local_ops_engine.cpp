// The local-change engine: faces take new surfaces, curves or points are given outright, and
// everything that touches them is re-made: an edge between a changed face and another face is
// the intersection of their surfaces, a boundary edge of a changed sheet face is its old curve
// projected onto the new surface, a vertex is where its new edge meets the third surface at it.
// OpenCASCADE's modifier rebuilds the shape from these answers and shares everything else.
#include "explore.h"
#include "local_ops.h"
#include "check_support.h"
#include "check_plane_face.h"
#include "check_room.h"
#include "shape_memo.h"
#include "surface_project.h"

#include <BRepAlgoAPI_Check.hxx>
#include <Bnd_Box2d.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepCheck_Face.hxx>
#include <BRepCheck_ListOfStatus.hxx>
#include <BRepCheck_Shell.hxx>
#include <BRepCheck_Solid.hxx>
#include <BRepGProp.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepTools.hxx>
#include <BRepTools_Modification.hxx>
#include <BRepTools_Modifier.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <BSplCLib.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <GeomAPI_IntCS.hxx>
#include <GeomAPI_IntSS.hxx>
#include <GeomLProp_SLProps.hxx>
#include <GeomProjLib.hxx>
#include <BRepGProp_Domain.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepGProp_Vinert.hxx>
#include <ElCLib.hxx>
#include <ElSLib.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ElementarySurface.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_Line.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Pln.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <gp.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_HArray1OfPnt2d.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Extrema_ExtPC.hxx>
#include <Extrema_LocateExtPC.hxx>
#include <Geom2dAPI_Interpolate.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <NCollection_DataMap.hxx>
#include <NCollection_IncAllocator.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <TopTools_MapOfOrientedShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Wire.hxx>
#include <BRep_Builder.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_TVertex.hxx>
#include <ShapeAnalysis_Edge.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Lin.hxx>
#include <gp_Vec2d.hxx>

#include <array>
#include <cmath>
#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>

namespace qzk {
namespace {

constexpr double kIntersectTol = 1.0e-7;
constexpr double kMinTol = 1.0e-7;
constexpr double kSameMove = 1.0e-12;
constexpr int kMostFeet = 2000;  // a curve needing more points on an extrusion goes the general way  // two faces moved this alike are moved together
// How near a new line must run to an edge's old curve on a face to take it over: a curve fitted
// near the old one (1e-8 off, say) must be projected afresh.
constexpr double kAlongOldCurve = 1.0e-10;

const void *key(const TopoDS_Shape &s) { return s.TShape().get(); }

Handle(Geom_Curve) world_curve(const TopoDS_Edge &e, double *f, double *l) {
  double a = 0, b = 0;
  Handle(Geom_Curve) c = BRep_Tool::Curve(e, a, b);  // located
  if (f) *f = a;
  if (l) *l = b;
  return c;
}

double nearest_param(const Handle(Geom_Curve) &c, const gp_Pnt &p, double *dist) {
  CurveFoot foot;
  if (!nearest_on_curve(c, p, &foot)) {
    if (dist) *dist = std::numeric_limits<double>::max();
    return c->FirstParameter();
  }
  if (dist) *dist = foot.distance;
  return foot.t;
}

// The same, taking the nearer end of a bounded curve when no foot lies inside it: a new edge's
// intersection curve comes bounded, and a face moved far along leaves the old edge's middle off
// its ends.
double nearest_param_or_end(const Handle(Geom_Curve) &c, const gp_Pnt &p, double *dist) {
  const double t = nearest_param(c, p, dist);
  const double a = c->FirstParameter(), b = c->LastParameter();
  if (*dist < std::numeric_limits<double>::max() || Precision::IsInfinite(a) || Precision::IsInfinite(b)) return t;
  const double da = p.Distance(c->Value(a)), db = p.Distance(c->Value(b));
  *dist = std::min(da, db);
  return da <= db ? a : b;
}

// The curve lies on the surface over [a, b] within kIntersectTol (sampled).
bool lies_on(const Handle(Geom_Curve) &c, double a, double b, const Handle(Geom_Surface) &s) {
  constexpr int kSamples = 32;
  for (int i = 0; i <= kSamples; ++i) {
    SurfaceFoot foot;
    if (!nearest_on_surface(s, c->Value(a + (b - a) * i / kSamples), &foot) || foot.distance > kIntersectTol) return false;
  }
  return true;
}

double distance_in_closed_form(const Handle(Geom_Surface) &surf, const gp_Pnt &p) {
  // Exact types compared rather than cast: this runs for every sample of every edge tested, and
  // none of these classes has a subclass.
  const Geom_Surface *s = surf.get();
  while (s && s->DynamicType() == STANDARD_TYPE(Geom_RectangularTrimmedSurface))
    s = static_cast<const Geom_RectangularTrimmedSurface *>(s)->BasisSurface().get();
  if (!s) return -1;
  const Handle(Standard_Type) &type = s->DynamicType();
  if (type == STANDARD_TYPE(Geom_Plane)) return static_cast<const Geom_Plane *>(s)->Pln().Distance(p);
  if (type == STANDARD_TYPE(Geom_CylindricalSurface)) {
    const auto *cy = static_cast<const Geom_CylindricalSurface *>(s);
    return std::fabs(gp_Lin(cy->Cylinder().Axis()).Distance(p) - cy->Radius());
  }
  if (type == STANDARD_TYPE(Geom_SphericalSurface)) {
    const auto *sp = static_cast<const Geom_SphericalSurface *>(s);
    return std::fabs(sp->Sphere().Location().Distance(p) - sp->Radius());
  }
  if (type == STANDARD_TYPE(Geom_ConicalSurface)) {
    // Across the surface from the circle of the cone at the point's height: exact to first order,
    // which is all a test at the kernel's precision asks. Past the apex the radius runs negative.
    const gp_Cone c = static_cast<const Geom_ConicalSurface *>(s)->Cone();
    const gp_Ax1 axis = c.Axis();
    const double h = gp_Vec(axis.Location(), p).Dot(gp_Vec(axis.Direction()));
    const double radius = std::fabs(c.RefRadius() + h * std::tan(c.SemiAngle()));
    return std::fabs(gp_Lin(axis).Distance(p) - radius) * std::cos(c.SemiAngle());
  }
  if (type == STANDARD_TYPE(Geom_ToroidalSurface)) {
    const gp_Torus t = static_cast<const Geom_ToroidalSurface *>(s)->Torus();
    const gp_Ax1 axis = t.Axis();
    const double h = gp_Vec(axis.Location(), p).Dot(gp_Vec(axis.Direction()));
    const double off_ring = gp_Lin(axis).Distance(p) - t.MajorRadius();
    return std::fabs(std::hypot(off_ring, h) - t.MinorRadius());
  }
  return -1;
}

// The curve lies on the plane, cylinder, cone, sphere or torus over [a, b] within kIntersectTol (sampled; the
// curves met here are lines, conics or fits, whose distance from such a surface has few bumps).
bool lies_on_analytic(const Handle(Geom_Curve) &c, double a, double b, const Handle(Geom_Surface) &s) {
  constexpr int kSamples = 32;
  for (int i = 0; i <= kSamples; ++i) {
    const double d = distance_in_closed_form(s, c->Value(a + (b - a) * i / kSamples));
    if (d < 0 || d > kIntersectTol) return false;
  }
  return true;
}

bool closed_on_one_vertex(const TopoDS_Edge &e) {
  TopoDS_Vertex v1, v2;
  TopExp::Vertices(e, v1, v2);
  return !v1.IsNull() && v1.IsSame(v2);
}

// Brings a parameter of a periodic curve or surface within half a period of a reference.
double near_period(double t, double ref, bool periodic, double period) {
  if (!periodic || period <= 0) return t;
  return t + period * std::round((ref - t) / period);
}

bool same_surface(const Handle(Geom_Surface) &a, const Handle(Geom_Surface) &b);

// Whether parameters on one periodic surface say where a point lies on the other: both periodic
// alike and, when both are placed by a frame (planes, cylinders, cones, spheres, tori), frames
// turned alike. A cylinder about the other way round runs its angle backwards.
bool parameters_comparable(const Handle(Geom_Surface) &a, const Handle(Geom_Surface) &b) {
  constexpr double kSameFrame = 1e-9;  // radians
  if (a->IsUPeriodic() != b->IsUPeriodic() || a->IsVPeriodic() != b->IsVPeriodic()) return false;
  const Handle(Geom_ElementarySurface) ea = Handle(Geom_ElementarySurface)::DownCast(a),
                                       eb = Handle(Geom_ElementarySurface)::DownCast(b);
  if (ea.IsNull() || eb.IsNull()) return true;
  const gp_Ax3 fa = ea->Position(), fb = eb->Position();  // copies: the frames are handed out by value
  return fa.Direct() == fb.Direct() && fa.Direction().Angle(fb.Direction()) < kSameFrame &&
         fa.XDirection().Angle(fb.XDirection()) < kSameFrame;
}

// The curve c3 over [a, b] on a surface of linear extrusion s, as (u, v) with u the basis curve's
// parameter of the ruling through the point and v the distance along it: each point goes along the
// rulings' direction onto the basis curve (a nearest point on that curve flattened across the
// direction), and the curve through the feet is checked against c3 between them. The general
// projection samples the whole surface for every point it projects (some 150 ms an edge); this
// answers in a few. Null when s is no such surface or the fit misses c3 by more than the
// projection's tolerance: the general projection decides then. *tol gets the largest miss.
Handle(Geom2d_Curve) curve_on_extrusion(const Handle(Geom_Curve) &c3, double a, double b, const Handle(Geom_Surface) &s,
                                        double *tol) {
  const Handle(Geom_SurfaceOfLinearExtrusion) ext = Handle(Geom_SurfaceOfLinearExtrusion)::DownCast(s);
  if (ext.IsNull() || general_paths_only() || !(b > a)) return nullptr;
  const Handle(Geom_Curve) basis = ext->BasisCurve();
  const gp_Dir d = ext->Direction();
  if (basis.IsNull() || basis->IsPeriodic()) return nullptr;
  const gp_Pln across(gp::Origin(), d);
  const Handle(Geom_Curve) flat =
      GeomProjLib::ProjectOnPlane(basis, new Geom_Plane(across), d, Standard_True);
  if (flat.IsNull()) return nullptr;
  const double u0 = basis->FirstParameter(), u1 = basis->LastParameter();
  GeomAdaptor_Curve along(flat, u0, u1);
  // c3 lies on s, so each point's foot is at no distance: the foot of the point before seeds a
  // local search for the next (the points run along c3), and only a search that does not land on
  // the curve asks the global one, which samples the whole basis curve for every point.
  const bool seeded = !general_paths_only();
  bool have_last = false;
  double last_u = 0;
  auto foot = [&](double t, gp_Pnt2d *uv) {
    const gp_Pnt p = c3->Value(t);
    const gp_Vec off(gp::Origin(), p);
    const gp_Pnt q = p.Translated(-gp_Vec(d) * off.Dot(gp_Vec(d)));  // p flattened across the rulings
    double u = 0, dist2 = std::numeric_limits<double>::max();
    if (seeded && have_last) {
      constexpr double kFootTol = 1e-10;  // the global search's own
      Extrema_LocateExtPC near(q, along, last_u, kFootTol);
      if (near.IsDone() && near.SquareDistance() <= kIntersectTol * kIntersectTol)
        u = near.Point().Parameter(), dist2 = near.SquareDistance();
    }
    if (dist2 == std::numeric_limits<double>::max()) {
      Extrema_ExtPC ext_pc(q, along);
      if (!ext_pc.IsDone() || ext_pc.NbExt() == 0) return false;
      int best = 0;
      for (int i = 1; i <= ext_pc.NbExt(); ++i)
        if (!best || ext_pc.SquareDistance(i) < ext_pc.SquareDistance(best)) best = i;
      u = ext_pc.Point(best).Parameter(), dist2 = ext_pc.SquareDistance(best);
    }
    // The ends count too: the nearest point may be one.
    for (double e : {u0, u1})
      if (flat->Value(e).SquareDistance(q) < dist2) u = e, dist2 = flat->Value(e).SquareDistance(q);
    *uv = gp_Pnt2d(u, gp_Vec(basis->Value(u), p).Dot(gp_Vec(d)));
    last_u = u, have_last = true;
    return true;
  };
  // Feet through each span of a B-curve's knots (where it may bend), more until the curve through
  // them keeps to c3 between them.
  std::vector<double> breaks{a, b};
  if (const Handle(Geom_BSplineCurve) bs = Handle(Geom_BSplineCurve)::DownCast(c3))
    for (int k = 1; k <= bs->NbKnots(); ++k)
      if (bs->Knot(k) > a + Precision::PConfusion() && bs->Knot(k) < b - Precision::PConfusion()) breaks.push_back(bs->Knot(k));
  std::sort(breaks.begin(), breaks.end());
  const int spans = static_cast<int>(breaks.size()) - 1;
  for (int per_span = std::max(8, 32 / spans); per_span * spans <= kMostFeet; per_span *= 4) {
    const int n = per_span * spans;
    have_last = false;
    TColgp_Array1OfPnt2d points(1, n + 1);
    TColStd_Array1OfReal params(1, n + 1);
    for (int i = 0; i <= n; ++i) {
      const int span = std::min(i / per_span, spans - 1);
      const double t = breaks[span] + (breaks[span + 1] - breaks[span]) * (i - span * per_span) / per_span;
      gp_Pnt2d uv;
      if (!foot(t, &uv)) return nullptr;
      points(i + 1) = uv;
      params(i + 1) = t;
    }
    Handle(TColgp_HArray1OfPnt2d) pts = new TColgp_HArray1OfPnt2d(points);
    Handle(TColStd_HArray1OfReal) ts = new TColStd_HArray1OfReal(params);
    Geom2dAPI_Interpolate fit(pts, ts, Standard_False, Precision::PConfusion());
    try {
      fit.Perform();
    } catch (const Standard_Failure &) {
      return nullptr;
    }
    if (!fit.IsDone()) return nullptr;
    const Handle(Geom2d_BSplineCurve) made = fit.Curve();
    double miss = 0;
    for (int i = 1; i <= n + 1; ++i) {
      const double t = i <= n ? 0.5 * (params(i) + params(i + 1)) : params(i);
      const gp_Pnt2d uv = made->Value(t);
      miss = std::max(miss, s->Value(uv.X(), uv.Y()).Distance(c3->Value(t)));
    }
    if (miss <= kIntersectTol) {
      *tol = std::max(miss, Precision::Confusion());
      return Handle(Geom2d_Curve)(made);
    }
  }
  return nullptr;
}

class Modification : public BRepTools_Modification {
 public:
  Modification(const TopoDS_Shape &shape, const LocalChange &c)
      : c_(c), edge_faces_(1, store_), vertex_edges_(1, store_), vertex_faces_(1, store_) {
    map_shapes_and_ancestors(shape, TopAbs_EDGE, TopAbs_FACE, edge_faces_, true);
    map_shapes_and_ancestors(shape, TopAbs_VERTEX, TopAbs_EDGE, vertex_edges_, true);
    map_shapes_and_ancestors(shape, TopAbs_VERTEX, TopAbs_FACE, vertex_faces_, true);
  }

  Standard_Boolean NewSurface(const TopoDS_Face &f, Handle(Geom_Surface) &s, TopLoc_Location &l, Standard_Real &tol,
                              Standard_Boolean &rev_wires, Standard_Boolean &rev_face) override {
    auto it = c_.faces.find(key(f));
    if (it == c_.faces.end()) return Standard_False;
    s = it->second.surface;
    l = TopLoc_Location();
    tol = std::max(BRep_Tool::Tolerance(f), kMinTol);
    rev_wires = rev_face = it->second.flip;
    return Standard_True;
  }

  Standard_Boolean NewCurve(const TopoDS_Edge &e, Handle(Geom_Curve) &c, TopLoc_Location &l,
                            Standard_Real &tol) override {
    Handle(Geom_Curve) nc = curve_of(e);
    if (nc.IsNull()) return Standard_False;
    c = nc;
    l = TopLoc_Location();
    tol = std::max(BRep_Tool::Tolerance(e), kMinTol);
    return Standard_True;
  }

  Standard_Boolean NewPoint(const TopoDS_Vertex &v, gp_Pnt &p, Standard_Real &tol) override {
    const Moved &m = point_of(v);
    if (!m.moved) return Standard_False;
    p = m.p;
    tol = std::max(BRep_Tool::Tolerance(v), kMinTol);
    return Standard_True;
  }

  Standard_Boolean NewCurve2d(const TopoDS_Edge &e, const TopoDS_Face &f, const TopoDS_Edge &, const TopoDS_Face &,
                              Handle(Geom2d_Curve) &c, Standard_Real &tol) override {
    if (BRep_Tool::Degenerated(e)) return Standard_False;
    Handle(Geom_Curve) nc = curve_of(e);
    const bool face_changed = c_.faces.count(key(f)) > 0;
    if (nc.IsNull() && !face_changed) return Standard_False;
    // Moved with every face round it, the edge keeps its curves on them: the surfaces and the curve
    // moved alike keep their parameters.
    if (moved_with(faces_of(e))) {
      double a, b;
      const Handle(Geom2d_Curve) old2d = BRep_Tool::CurveOnSurface(e, f, a, b);
      if (!old2d.IsNull()) {
        c = Handle(Geom2d_Curve)::DownCast(old2d->Copy());
        tol = std::max(BRep_Tool::Tolerance(e), kMinTol);
        return Standard_True;
      }
    }
    Handle(Geom_Surface) s = surface_of(f);
    double f0, l0;
    Handle(Geom_Curve) c3 = nc.IsNull() ? world_curve(e, &f0, &l0) : nc;
    if (c3.IsNull()) return Standard_False;
    double a, b;
    range_of(e, c3, &a, &b);
    double pad = 0.01 * std::max(b - a, 1e-6);
    double ca = a - pad, cb = b + pad;
    if (c3->IsPeriodic() || c3->IsClosed()) ca = a, cb = b;  // nothing lies beyond a closed curve's ends
    // Nor beyond a B-curve's: one made where two surfaces meet ends where one of them does, and
    // its extrapolation leaves that surface. (A trimmed curve runs on along its basis.)
    if (c3->IsKind(STANDARD_TYPE(Geom_BSplineCurve)) || c3->IsKind(STANDARD_TYPE(Geom_BezierCurve))) {
      ca = std::max(ca, c3->FirstParameter());
      cb = std::min(cb, c3->LastParameter());
    }
    // A line given to an edge of an unchanged free-form face that runs where the edge's old curve
    // on the face runs, at speeds in one ratio (a straight B-curve of a loft column made a line),
    // takes that curve on the face over its own range: projected, it would only be fitted near it.
    // (On elementary surfaces the projection is exact and keeps lines and circles.)
    if (!nc.IsNull() && !face_changed && !c_.stale_faces.count(key(f)) && nc->IsKind(STANDARD_TYPE(Geom_Line)) &&
        (s->IsKind(STANDARD_TYPE(Geom_BSplineSurface)) || s->IsKind(STANDARD_TYPE(Geom_BezierSurface)))) {
      c = old_pcurve_along(e, f, s, nc, a, b);
      if (!c.IsNull()) {
        tol = std::max(BRep_Tool::Tolerance(e), kMinTol);
        return Standard_True;
      }
    }
    double ptol = kIntersectTol;
    if (c_.stale_faces.count(key(f))) {
      try {
        c = GeomProjLib::Curve2d(c3, ca, cb, s, ptol);
      } catch (const Standard_Failure &) {
        c.Nullify();  // a line across the stale plane projects to a point
      }
    } else if (!(c = curve_on_extrusion(c3, ca, cb, s, &ptol)).IsNull()) {
    } else {
      ptol = kIntersectTol;
      c = GeomProjLib::Curve2d(c3, ca, cb, s, ptol);
    }
    if (c.IsNull()) return Standard_False;
    // Keep the pcurve on the side of the old one on periodic surfaces (both sides of a seam).
    // Parameters on a surface of another kind or frame mean nothing here: then every curve of the
    // face goes within half a period of one point of the face, so its loops stay closed.
    // The old pcurve is read only there: on a plane without one stored, reading it projects one.
    double of = 0, ol = 0;
    Handle(Geom2d_Curve) old2d;
    if (s->IsUPeriodic() || s->IsVPeriodic()) old2d = BRep_Tool::CurveOnSurface(e, f, of, ol);
    if (!old2d.IsNull()) {
      const Handle(Geom_Surface) was = BRep_Tool::Surface(f);
      const bool alike = !face_changed || (was->IsUPeriodic() == s->IsUPeriodic() && was->IsVPeriodic() == s->IsVPeriodic());
      // On a surface of another frame the middle of the face's old parameters stands for it: every
      // curve of a face less than a turn across then lies within half a turn of it.
      const gp_Pnt2d o = !alike                          ? reference_on(f, s)
                         : parameters_comparable(was, s) ? old2d->Value(0.5 * (of + ol))
                                                         : middle_on(f, was, s);
      gp_Pnt2d n = c->Value(0.5 * (a + b));
      double du = near_period(n.X(), o.X(), s->IsUPeriodic(), s->IsUPeriodic() ? s->UPeriod() : 0) - n.X();
      double dv = near_period(n.Y(), o.Y(), s->IsVPeriodic(), s->IsVPeriodic() ? s->VPeriod() : 0) - n.Y();
      if (du != 0 || dv != 0) {
        c = Handle(Geom2d_Curve)::DownCast(c->Copy());
        c->Translate(gp_Vec2d(du, dv));
      }
    }
    tol = std::max(std::max(BRep_Tool::Tolerance(e), ptol), kMinTol);
    return Standard_True;
  }

  Standard_Boolean NewParameter(const TopoDS_Vertex &v, const TopoDS_Edge &e, Standard_Real &p,
                                Standard_Real &tol) override {
    if (BRep_Tool::Degenerated(e)) return Standard_False;
    Handle(Geom_Curve) nc = curve_of(e);
    const Moved &m = point_of(v);
    if (nc.IsNull() && !m.moved) return Standard_False;
    if (moved_with(faces_of(e))) {
      p = BRep_Tool::Parameter(v, e);
      tol = std::max(BRep_Tool::Tolerance(v), kMinTol);
      return Standard_True;
    }
    double f, l;
    Handle(Geom_Curve) c = nc.IsNull() ? world_curve(e, &f, &l) : nc;
    if (c.IsNull()) return Standard_False;
    p = param_on(v, e, c, m.moved ? m.p : BRep_Tool::Pnt(v));
    tol = std::max(BRep_Tool::Tolerance(v), kMinTol);
    return Standard_True;
  }

  GeomAbs_Shape Continuity(const TopoDS_Edge &e, const TopoDS_Face &f1, const TopoDS_Face &f2, const TopoDS_Edge &,
                           const TopoDS_Face &, const TopoDS_Face &) override {
    return BRep_Tool::HasContinuity(e, f1, f2) ? BRep_Tool::Continuity(e, f1, f2) : GeomAbs_C0;
  }

 private:
  struct Moved {
    bool moved = false;
    gp_Pnt p;
  };

  // The one rigid move that takes every face given when each is moved so (a set of faces moved
  // together): what lies only on them moves with them, its curves on them kept. Null otherwise.
  const gp_Trsf *moved_with(const std::vector<TopoDS_Face> &fs) const {
    if (fs.empty() || general_paths_only()) return nullptr;
    const gp_Trsf *first = nullptr;
    for (const TopoDS_Face &f : fs) {
      auto it = c_.faces.find(key(f));
      if (it == c_.faces.end() || !it->second.rigid || it->second.flip) return nullptr;
      const gp_Trsf &t = it->second.by;
      if (!first) {
        first = &t;
        continue;
      }
      if ((first->TranslationPart() - t.TranslationPart()).Modulus() > kSameMove) return nullptr;
      for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
          if (std::fabs(first->Value(r, c) - t.Value(r, c)) > kSameMove) return nullptr;
    }
    return first;
  }

  // The edge's curve on the face over [a, b] of the new curve c3 when it is the old one run at a
  // constant ratio of speeds (a line or B-curve on the face), or null.
  static Handle(Geom2d_Curve) old_pcurve_along(const TopoDS_Edge &e, const TopoDS_Face &f, const Handle(Geom_Surface) &s,
                                               const Handle(Geom_Curve) &c3, double a, double b) {
    double of = 0, ol = 0;
    const Handle(Geom2d_Curve) old2d = BRep_Tool::CurveOnSurface(TopoDS::Edge(e.Oriented(TopAbs_FORWARD)), f, of, ol);
    if (old2d.IsNull() || BRep_Tool::IsClosed(e, f) || !(b - a > Precision::PConfusion()) || !(ol - of > 0)) return nullptr;
    Handle(Geom2d_Curve) base = old2d;
    while (auto t = Handle(Geom2d_TrimmedCurve)::DownCast(base)) base = t->BasisCurve();
    Handle(Geom2d_BSplineCurve) out;
    if (auto line = Handle(Geom2d_Line)::DownCast(base)) {
      TColgp_Array1OfPnt2d poles(1, 2);
      poles(1) = line->Value(of), poles(2) = line->Value(ol);
      TColStd_Array1OfReal knots(1, 2);
      knots(1) = a, knots(2) = b;
      TColStd_Array1OfInteger mults(1, 2);
      mults.Init(2);
      out = new Geom2d_BSplineCurve(poles, knots, mults, 1);
    } else if (auto bs = Handle(Geom2d_BSplineCurve)::DownCast(base)) {
      out = Handle(Geom2d_BSplineCurve)::DownCast(bs->Copy());
      if (of > out->FirstParameter() + Precision::PConfusion() || ol < out->LastParameter() - Precision::PConfusion())
        out->Segment(of, ol);
      TColStd_Array1OfReal knots(1, out->NbKnots());
      out->Knots(knots);
      BSplCLib::Reparametrize(a, b, knots);
      out->SetKnots(knots);
    } else {
      return nullptr;
    }
    for (int i = 0; i <= 16; ++i) {
      const double t = a + (b - a) * i / 16;
      const gp_Pnt2d uv = out->Value(t);
      if (s->Value(uv.X(), uv.Y()).Distance(c3->Value(t)) > kAlongOldCurve) return nullptr;
    }
    return out;
  }

  Handle(Geom_Surface) surface_of(const TopoDS_Face &f) const {
    auto it = c_.faces.find(key(f));
    if (it != c_.faces.end()) return it->second.surface;
    return BRep_Tool::Surface(f);
  }

  std::vector<TopoDS_Face> faces_of(const TopoDS_Edge &e) const {
    std::vector<TopoDS_Face> out;
    int i = edge_faces_.FindIndex(e);
    if (i > 0)
      for (const TopoDS_Shape &f : edge_faces_(i)) out.push_back(TopoDS::Face(f));
    return out;
  }

  double param_on(const TopoDS_Vertex &v, const TopoDS_Edge &e, const Handle(Geom_Curve) &c, const gp_Pnt &p) {
    double t = nearest_param(c, p, nullptr);
    double ref = BRep_Tool::Parameter(v, e);
    TopoDS_Vertex v1, v2;
    TopExp::Vertices(e, v1, v2);
    if (!v1.IsNull() && v1.IsSame(v2)) {
      // Both ends at one vertex: its orientation tells which end is meant.
      double f, l;
      BRep_Tool::Range(e, f, l);
      bool at_end = (v.Orientation() == TopAbs_REVERSED) != (e.Orientation() == TopAbs_REVERSED);
      ref = at_end ? l : f;
      // A closed curve that is not periodic has the vertex at both ends: the nearest point
      // cannot tell them apart, the vertex's orientation does.
      if (!c->IsPeriodic() && c->IsClosed()) return at_end ? c->LastParameter() : c->FirstParameter();
    } else if (c->IsPeriodic()) {
      // A line or other open curve become an arc: ends brought near the old curve's parameters may
      // leave the arc longer than a turn. Then the arc runs through where the old middle lands,
      // its start within a turn before and its end within a turn after.
      double f, l;
      Handle(Geom_Curve) was = world_curve(e, &f, &l);
      const TopoDS_Edge fwd = TopoDS::Edge(e.Oriented(TopAbs_FORWARD));
      const TopoDS_Vertex first = TopExp::FirstVertex(fwd), last = TopExp::LastVertex(fwd);
      if (!was.IsNull() && !was->IsPeriodic() && !first.IsNull() && !last.IsNull()) {
        const double turn = c->Period();
        auto as_before = [&](const TopoDS_Vertex &x) {
          const Moved &m = point_of(x);
          return near_period(nearest_param(c, m.moved ? m.p : BRep_Tool::Pnt(x), nullptr), BRep_Tool::Parameter(x, fwd),
                             true, turn);
        };
        const double span = as_before(last) - as_before(first);
        if (std::fabs(span) > turn) {
          const double mid = nearest_param(c, was->Value(0.5 * (f + l)), nullptr);
          const double after = std::fmod(std::fmod(t - mid, turn) + turn, turn);  // in [0, turn)
          return v.IsSame(last) ? mid + after : mid + after - turn;
        }
      }
    }
    return near_period(t, ref, c->IsPeriodic(), c->IsPeriodic() ? c->Period() : 0);
  }

  void range_of(const TopoDS_Edge &oriented, const Handle(Geom_Curve) &c, double *a, double *b) {
    const TopoDS_Edge e = TopoDS::Edge(oriented.Oriented(TopAbs_FORWARD));
    TopoDS_Vertex v1, v2;
    TopExp::Vertices(e, v1, v2);
    double f, l;
    BRep_Tool::Range(e, f, l);
    if (v1.IsNull() || v2.IsNull()) {
      *a = f;
      *b = l;
      return;
    }
    const Moved &m1 = point_of(v1);
    const Moved &m2 = point_of(v2);
    *a = param_on(v1, e, c, m1.moved ? m1.p : BRep_Tool::Pnt(v1));
    *b = param_on(v2, e, c, m2.moved ? m2.p : BRep_Tool::Pnt(v2));
    if (v1.IsSame(v2) && c->IsPeriodic()) *b = *a + c->Period();
    if (*b < *a) std::swap(*a, *b);
  }

  // A straight edge between two changed faces that go onto one surface: no intersection tells
  // where it runs (the two surfaces are one), so it runs between where its vertices go.
  bool follows_vertices(const TopoDS_Edge &e) const {
    const std::vector<TopoDS_Face> fs = faces_of(e);
    if (fs.size() != 2 || !c_.faces.count(key(fs[0])) || !c_.faces.count(key(fs[1])) ||
        !same_surface(surface_of(fs[0]), surface_of(fs[1])))
      return false;
    double a = 0, b = 0;
    Handle(Geom_Curve) c = world_curve(e, &a, &b);
    while (!c.IsNull() && c->IsKind(STANDARD_TYPE(Geom_TrimmedCurve))) c = Handle(Geom_TrimmedCurve)::DownCast(c)->BasisCurve();
    TopoDS_Vertex v1, v2;
    TopExp::Vertices(e, v1, v2);
    return !c.IsNull() && c->IsKind(STANDARD_TYPE(Geom_Line)) && !v1.IsNull() && !v2.IsNull() && !v1.IsSame(v2);
  }
  // The line through the edge's vertices where they go, running the way the old curve ran; null
  // when they meet.
  Handle(Geom_Curve) line_through_vertices(const TopoDS_Edge &e, const Handle(Geom_Curve) &old) {
    TopoDS_Vertex v1, v2;
    TopExp::Vertices(TopoDS::Edge(e.Oriented(TopAbs_FORWARD)), v1, v2);
    const Moved &m1 = point_of(v1), &m2 = point_of(v2);
    const gp_Pnt p1 = m1.moved ? m1.p : BRep_Tool::Pnt(v1), p2 = m2.moved ? m2.p : BRep_Tool::Pnt(v2);
    if (p1.Distance(p2) <= Precision::Confusion()) return nullptr;
    gp_Dir along(gp_Vec(p1, p2));
    double a = 0, b = 0;
    BRep_Tool::Range(e, a, b);
    gp_Pnt q;
    gp_Vec was;
    old->D1(0.5 * (a + b), q, was);
    if (was.Dot(gp_Vec(along)) < 0) along.Reverse();
    return new Geom_Line(p1, along);
  }

  // The edge's new curve in model space, running the way the edge ran; null when unchanged.
  Handle(Geom_Curve) curve_of(const TopoDS_Edge &e) {
    auto cached = curves_.find(key(e));
    if (cached != curves_.end()) return cached->second;
    Handle(Geom_Curve) &out = curves_[key(e)];
    auto given = c_.curves.find(key(e));
    if (given != c_.curves.end()) return out = given->second;
    if (BRep_Tool::Degenerated(e)) return out;
    std::vector<TopoDS_Face> fs = faces_of(e);
    bool changed = false;
    for (const auto &f : fs) changed = changed || c_.faces.count(key(f));
    if (!changed) return out;
    double f0, l0;
    Handle(Geom_Curve) old = world_curve(e, &f0, &l0);
    if (old.IsNull()) return out;
    if (const gp_Trsf *t = moved_with(fs)) return out = Handle(Geom_Curve)::DownCast(old->Transformed(*t));
    // A curve already on every new surface through it stays: intersecting or projecting it again
    // would only fit a B-curve near it (a line or circle of a face put onto its plane or cylinder).
    bool stays = true;
    for (const auto &f : fs)
      if (c_.faces.count(key(f))) stays = stays && lies_on_analytic(old, f0, l0, surface_of(f));
    if (stays) return out;
    if (follows_vertices(e)) return out = line_through_vertices(e, old);
    const gp_Pnt mid = old->Value(0.5 * (f0 + l0));
    Handle(Geom_Curve) made;
    if (fs.size() == 2) {
      GeomAPI_IntSS inter(surface_of(fs[0]), surface_of(fs[1]), kIntersectTol);
      double best = std::numeric_limits<double>::max();
      if (inter.IsDone())
        for (int i = 1; i <= inter.NbLines(); ++i) {
          double d;
          nearest_param_or_end(inter.Line(i), mid, &d);
          if (d < best) best = d, made = inter.Line(i);
        }
    }
    if (made.IsNull() && fs.size() == 1 && BRep_Tool::IsClosed(e, fs[0])) {
      // A seam stays the iso-line of the new surface where it was on the old one.
      double a, b;
      Handle(Geom2d_Curve) c2 = BRep_Tool::CurveOnSurface(e, fs[0], a, b);
      Handle(Geom_Surface) s = surface_of(fs[0]);
      if (!c2.IsNull()) {
        gp_Pnt2d uv = c2->Value(0.5 * (a + b));
        made = s->IsUClosed() ? s->UIso(uv.X()) : s->VIso(uv.Y());
      }
    }
    if (made.IsNull()) {
      // A boundary edge, a seam or faces that meet tangentially: the old curve projected onto
      // the changed surface.
      for (const auto &f : fs) {
        if (!c_.faces.count(key(f))) continue;
        Handle(Geom_Surface) s = surface_of(f);
        Handle(Geom_Curve) bounded = new Geom_TrimmedCurve(old, f0, l0);
        if (closed_on_one_vertex(e) && lies_on(old, f0, l0, s)) {
          // A closed boundary curve already on the surface is kept: its re-projection comes
          // back ~1e-5 off the pcurve projected from it, and the edge checks bad.
          made = old;
          break;
        }
        if (Handle(Geom_Plane) pl = Handle(Geom_Plane)::DownCast(s))
          made = GeomProjLib::ProjectOnPlane(old, pl, pl->Axis().Direction(), Standard_True);
        else
          made = GeomProjLib::Project(bounded, s);
        break;
      }
    }
    if (made.IsNull()) return out;
    // Intersections come trimmed; the basis curve keeps circles periodic for closed edges.
    while (Handle(Geom_TrimmedCurve) tc = Handle(Geom_TrimmedCurve)::DownCast(made)) made = tc->BasisCurve();
    // Keep the edge's direction. An arc onto a circle about nearly the same axis turns the same
    // way about it: the new circle's point nearest the old middle may lie across the circle from
    // the arc (a blend moved with its neighbours), where the tangents say nothing.
    Handle(Geom_Curve) basis = old;
    while (auto tc = Handle(Geom_TrimmedCurve)::DownCast(basis)) basis = tc->BasisCurve();
    const Handle(Geom_Circle) was_circle = Handle(Geom_Circle)::DownCast(basis);
    const Handle(Geom_Circle) now_circle = Handle(Geom_Circle)::DownCast(made);
    constexpr double kNearlyCoaxial = 0.5;  // cosine of the angle between the axes
    if (!was_circle.IsNull() && !now_circle.IsNull() &&
        std::fabs(was_circle->Axis().Direction().Dot(now_circle->Axis().Direction())) > kNearlyCoaxial) {
      if (was_circle->Axis().Direction().Dot(now_circle->Axis().Direction()) < 0) made = made->Reversed();
      return out = made;
    }
    // Otherwise compare the tangents near the old middle.
    double off = 0;
    double t = nearest_param_or_end(made, mid, &off);
    gp_Pnt p1, p2;
    gp_Vec d_new, d_old;
    made->D1(t, p1, d_new);
    old->D1(0.5 * (f0 + l0), p2, d_old);
    if (d_new.Dot(d_old) < 0) made = made->Reversed();
    return out = made;
  }

  const Moved &point_of(const TopoDS_Vertex &v) {
    auto cached = points_.find(key(v));
    if (cached != points_.end()) return cached->second;
    Moved m;
    const gp_Pnt old = BRep_Tool::Pnt(v);
    auto given = c_.points.find(key(v));
    if (given != c_.points.end()) {
      m.moved = true;
      m.p = given->second;
      return points_[key(v)] = m;
    }
    std::vector<TopoDS_Edge> edges;
    if (int i = vertex_edges_.FindIndex(v); i > 0)
      for (const TopoDS_Shape &x : vertex_edges_(i)) edges.push_back(TopoDS::Edge(x));
    std::vector<TopoDS_Face> faces;
    if (int i = vertex_faces_.FindIndex(v); i > 0)
      for (const TopoDS_Shape &x : vertex_faces_(i)) faces.push_back(TopoDS::Face(x));
    if (const gp_Trsf *t = moved_with(faces)) {
      m.moved = true;
      m.p = old.Transformed(*t);
      return points_[key(v)] = m;
    }
    // Guard against recursion through curve_of (it never asks points).
    // An edge between faces on one new surface follows its vertices: it fixes none of them.
    edges.erase(std::remove_if(edges.begin(), edges.end(), [&](const TopoDS_Edge &x) { return follows_vertices(x); }),
                edges.end());
    int changed_edge = -1;
    for (size_t k = 0; k < edges.size() && changed_edge < 0; ++k)
      if (!curve_of(edges[k]).IsNull()) changed_edge = static_cast<int>(k);
    if (changed_edge >= 0) {
      const TopoDS_Edge &e1 = edges[changed_edge];
      Handle(Geom_Curve) c1 = curve_of(e1);
      std::vector<TopoDS_Face> on_edge = faces_of(e1);
      double best = std::numeric_limits<double>::max();
      for (const auto &f : faces) {
        bool adjacent = false;
        for (const auto &g : on_edge) adjacent = adjacent || g.IsSame(f);
        if (adjacent) continue;
        GeomAPI_IntCS ics(c1, surface_of(f));
        if (!ics.IsDone()) continue;
        for (int i = 1; i <= ics.NbPoints(); ++i) {
          double d = ics.Point(i).Distance(old);
          if (d < best) best = d, m.p = ics.Point(i), m.moved = true;
        }
      }
      if (!m.moved) {
        for (size_t k = 0; k < edges.size(); ++k) {
          if (static_cast<int>(k) == changed_edge || edges[k].IsSame(e1)) continue;
          Handle(Geom_Curve) ck = curve_of(edges[k]);
          double f, l;
          if (ck.IsNull()) ck = world_curve(edges[k], &f, &l);
          if (ck.IsNull()) continue;
          GeomAPI_ExtremaCurveCurve ext(c1, ck);
          // Curves running side by side (a new edge going on along an old one) fix no point.
          if (ext.Extrema().IsParallel() || ext.NbExtrema() == 0) continue;
          gp_Pnt a, b;
          for (int i = 1; i <= ext.NbExtrema(); ++i) {
            ext.Points(i, a, b);
            gp_Pnt q((a.XYZ() + b.XYZ()) / 2);
            double d = q.Distance(old);
            if (d < best) best = d, m.p = q, m.moved = true;
          }
        }
      }
      if (!m.moved) {
        CurveFoot foot;
        if (nearest_on_curve(c1, old, &foot)) m.p = foot.point, m.moved = true;
      }
    } else {
      for (const auto &f : faces) {
        if (!c_.faces.count(key(f))) continue;
        SurfaceFoot foot;
        if (nearest_on_surface(surface_of(f), old, &foot)) m.p = foot.point, m.moved = true;
        break;
      }
    }
    if (m.moved && m.p.Distance(old) < Precision::Confusion()) m.moved = false;
    return points_[key(v)] = m;
  }

  const LocalChange &c_;
  // The maps' entries and lists come from one block store, let go with the change.
  const Handle(NCollection_IncAllocator) store_ = new NCollection_IncAllocator();
  TopTools_IndexedDataMapOfShapeListOfShape edge_faces_, vertex_edges_, vertex_faces_;
  // Parameters on the face's new surface of the middle of its vertices.
  gp_Pnt2d reference_on(const TopoDS_Face &f, const Handle(Geom_Surface) &s) {
    auto cached = refs_.find(key(f));
    if (cached != refs_.end()) return cached->second;
    gp_XYZ sum(0, 0, 0);
    int n = 0;
    TopTools_IndexedMapOfShape vs;
    map_shapes(f, TopAbs_VERTEX, vs);
    for (int i = 1; i <= vs.Extent(); ++i, ++n) sum += BRep_Tool::Pnt(TopoDS::Vertex(vs(i))).XYZ();
    gp_Pnt2d uv(0, 0);
    if (n) {
      SurfaceFoot foot;
      if (nearest_on_surface(s, gp_Pnt(sum / n), &foot)) uv.SetCoord(foot.u, foot.v);
    }
    return refs_[key(f)] = uv;
  }

  gp_Pnt2d middle_on(const TopoDS_Face &f, const Handle(Geom_Surface) &was, const Handle(Geom_Surface) &s) {
    auto cached = middles_.find(key(f));
    if (cached != middles_.end()) return cached->second;
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(f, u0, u1, v0, v1);
    gp_Pnt2d uv(0, 0);
    SurfaceFoot foot;
    if (nearest_on_surface(s, was->Value(0.5 * (u0 + u1), 0.5 * (v0 + v1)), &foot)) uv.SetCoord(foot.u, foot.v);
    return middles_[key(f)] = uv;
  }

  std::unordered_map<const void *, gp_Pnt2d> refs_, middles_;
  std::unordered_map<const void *, Handle(Geom_Curve)> curves_;
  std::unordered_map<const void *, Moved> points_;
};

Handle(Geom_Surface) unwrap(Handle(Geom_Surface) s) {
  while (!s.IsNull() && s->IsKind(STANDARD_TYPE(Geom_RectangularTrimmedSurface)))
    s = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)->BasisSurface();
  return s;
}

}  // namespace

double analytic_distance(const Handle(Geom_Surface) &surf, const gp_Pnt &p) { return distance_in_closed_form(surf, p); }

Handle(Geom_Surface) offset_surface(const Handle(Geom_Surface) &surf, double d) {
  Handle(Geom_Surface) s = unwrap(surf);
  if (s.IsNull()) return s;
  if (Handle(Geom_Plane) pl = Handle(Geom_Plane)::DownCast(s)) {
    gp_Pln p = pl->Pln();
    gp_Vec n(p.Axis().Direction());
    if (!p.Position().Direct()) n.Reverse();  // the plane's normal is X x Y
    p.Translate(d * n);
    return new Geom_Plane(p);
  }
  auto grow = [&](double r, bool direct) { return direct ? r + d : r - d; };
  if (Handle(Geom_CylindricalSurface) cy = Handle(Geom_CylindricalSurface)::DownCast(s)) {
    gp_Cylinder c = cy->Cylinder();
    double r = grow(c.Radius(), c.Position().Direct());
    if (r <= Precision::Confusion()) return nullptr;
    c.SetRadius(r);
    return new Geom_CylindricalSurface(c);
  }
  if (Handle(Geom_ConicalSurface) co = Handle(Geom_ConicalSurface)::DownCast(s)) {
    gp_Cone c = co->Cone();
    // The normal leans by the semi-angle: moving along it shifts the reference circle.
    double dr = d / std::cos(c.SemiAngle());
    double r = c.Position().Direct() ? c.RefRadius() + dr : c.RefRadius() - dr;
    if (r < 0) return nullptr;
    c.SetRadius(r);
    return new Geom_ConicalSurface(c);
  }
  if (Handle(Geom_SphericalSurface) sp = Handle(Geom_SphericalSurface)::DownCast(s)) {
    gp_Sphere c = sp->Sphere();
    double r = grow(c.Radius(), c.Position().Direct());
    if (r <= Precision::Confusion()) return nullptr;
    c.SetRadius(r);
    return new Geom_SphericalSurface(c);
  }
  if (Handle(Geom_ToroidalSurface) to = Handle(Geom_ToroidalSurface)::DownCast(s)) {
    gp_Torus c = to->Torus();
    double r = grow(c.MinorRadius(), c.Position().Direct());
    if (r <= Precision::Confusion()) return nullptr;
    c.SetMinorRadius(r);
    return new Geom_ToroidalSurface(c);
  }
  return new Geom_OffsetSurface(s, d);
}

gp_Dir face_normal(const TopoDS_Face &face, gp_Pnt *at) {
  double u0, u1, v0, v1;
  BRepTools::UVBounds(face, u0, u1, v0, v1);
  BRepAdaptor_Surface a(face, Standard_False);
  BRepLProp_SLProps props(a, 0.5 * (u0 + u1), 0.5 * (v0 + v1), 1, 1e-9);
  if (at) *at = props.Value();
  gp_Dir n = props.IsNormalDefined() ? props.Normal() : gp_Dir(0, 0, 1);
  return face.Orientation() == TopAbs_REVERSED ? n.Reversed() : n;
}

namespace {

// Twice the signed area an edge of a plane face sweeps about the plane's origin, in the plane's
// parameters (the integral of u dv - v du along the edge as the face runs it), in closed form for
// lines and for arcs in the plane; false for any other edge. An edge inside the face or outside
// it (neither forward nor reversed) bounds nothing and sweeps none, as the general measure skips it.
bool twice_swept_area(const gp_Pln &plane, const TopoDS_Edge &e, double *out) {
  if (e.Orientation() != TopAbs_FORWARD && e.Orientation() != TopAbs_REVERSED) {
    *out = 0;
    return true;
  }
  // The curve as stored, its line or circle placed here: placing the curve would make a copy.
  double a = 0, b = 0;
  TopLoc_Location at;
  const Handle(Geom_Curve) c = BRep_Tool::Curve(e, at, a, b);
  if (c.IsNull()) return false;
  Handle(Geom_Curve) basis = c;
  while (basis->IsKind(STANDARD_TYPE(Geom_TrimmedCurve))) basis = Handle(Geom_TrimmedCurve)::DownCast(basis)->BasisCurve();
  auto uv = [&](const gp_Pnt &p) {
    double u = 0, v = 0;
    ElSLib::Parameters(plane, p, u, v);
    return gp_XY(u, v);
  };
  double twice = 0;
  if (const Handle(Geom_Line) line = Handle(Geom_Line)::DownCast(basis)) {
    const gp_Lin l = at.IsIdentity() ? line->Lin() : line->Lin().Transformed(at.Transformation());
    const gp_XY p = uv(ElCLib::Value(a, l)), q = uv(ElCLib::Value(b, l));
    twice = p.X() * q.Y() - q.X() * p.Y();
  } else if (const Handle(Geom_Circle) circle = Handle(Geom_Circle)::DownCast(basis)) {
    const gp_Circ k = at.IsIdentity() ? circle->Circ() : circle->Circ().Transformed(at.Transformation());
    const gp_XY p = uv(ElCLib::Value(a, k)), q = uv(ElCLib::Value(b, k));
    // Copies: the circle hands its axes out by value, so a reference to their direction would dangle.
    const gp_Dir px = plane.Position().XDirection(), py = plane.Position().YDirection();
    const gp_Dir x = k.XAxis().Direction(), y = k.YAxis().Direction();
    // +1 or -1 for a circle in the plane (its own sense or the other); anything else is tilted.
    const double turn = x.Dot(px) * y.Dot(py) - x.Dot(py) * y.Dot(px);
    constexpr double kInPlane = 1e-12;
    if (std::fabs(std::fabs(turn) - 1) > kInPlane) return false;
    const gp_XY centre = uv(k.Location());
    const double r = k.Radius();
    twice = r * r * turn * (b - a) + centre.X() * (q.Y() - p.Y()) - centre.Y() * (q.X() - p.X());
  } else {
    return false;
  }
  *out = e.Orientation() == TopAbs_REVERSED ? -twice : twice;
  return true;
}

// The sum of `twice_swept_area` over the edges of a loop, placed and turned as its face runs it.
bool sum_swept_areas(const gp_Pln &plane, const TopoDS_Shape &loop, double *out) {
  double twice = 0;
  for (Explorer e(loop, TopAbs_EDGE); e.More(); e.Next()) {
    double swept = 0;
    if (!twice_swept_area(plane, TopoDS::Edge(e.Current()), &swept)) return false;
    twice += swept;
  }
  *out = twice;
  return true;
}

// A loop's swept area run forward on the plane it was measured on (`ok` false when some edge has
// no closed form), kept from one check to the next: a boolean hands most loops of a face with
// many holes on unchanged to the rebuilt face, whose share would otherwise be summed edge by edge
// again on every cut.
struct LoopArea {
  gp_Ax3 plane;
  bool ok;
  double twice;
};

bool same_frame(const gp_Ax3 &a, const gp_Ax3 &b) {
  auto same = [](const gp_XYZ &x, const gp_XYZ &y) { return x.X() == y.X() && x.Y() == y.Y() && x.Z() == y.Z(); };
  return same(a.Location().XYZ(), b.Location().XYZ()) && same(a.Direction().XYZ(), b.Direction().XYZ()) &&
         same(a.XDirection().XYZ(), b.XDirection().XYZ()) && same(a.YDirection().XYZ(), b.YDirection().XYZ());
}

// Twice the signed area a face's child (as the face run forward holds it) sweeps about the plane's
// origin, as `sum_swept_areas` gives it.
bool twice_loop_area(const gp_Pln &plane, const TopoDS_Shape &child, double *out) {
  const TopAbs_Orientation o = child.Orientation();
  if (child.ShapeType() != TopAbs_WIRE || (o != TopAbs_FORWARD && o != TopAbs_REVERSED) || general_paths_only())
    return child.ShapeType() == TopAbs_EDGE ? twice_swept_area(plane, TopoDS::Edge(child), out)
                                            : sum_swept_areas(plane, child, out);
  static ShapeMemo<LoopArea> kept(50000);  // let go at exit, as the face shares
  ShapeMemo<LoopArea> *areas = &kept;
  const LoopArea a = areas->get(
      child, [&](const LoopArea &k) { return same_frame(k.plane, plane.Position()); },
      [&] {
        LoopArea k{plane.Position(), false, 0};
        k.ok = sum_swept_areas(plane, child.Oriented(TopAbs_FORWARD), &k.twice);
        return k;
      });
  if (!a.ok) return false;
  // Run the other way, each bounding edge sweeps minus its area; an edge inside sweeps none either way.
  *out = o == TopAbs_FORWARD ? a.twice : -a.twice;
  return true;
}

// Twice the signed area a plane face's loops (the first `skip` left out) bound in its plane's
// parameters, the face run forward, in closed form, with the plane placed. False for any other
// face, or a plane bounded by other curves.
bool plane_loops_twice_area(const TopoDS_Face &f, int skip, gp_Pln *placed, double *out) {
  // The plane as stored, placed here: placing the surface would make a copy of it.
  TopLoc_Location at;
  Handle(Geom_Surface) surface = BRep_Tool::Surface(f, at);
  if (auto t = Handle(Geom_RectangularTrimmedSurface)::DownCast(surface)) surface = t->BasisSurface();
  const Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(surface);
  if (plane.IsNull()) return false;
  const gp_Pln pln = at.IsIdentity() ? plane->Pln() : plane->Pln().Transformed(at.Transformation());
  double twice = 0;
  int loop = 0;
  for (TopoDS_Iterator w(f.Oriented(TopAbs_FORWARD)); w.More(); w.Next()) {
    if (loop++ < skip) continue;
    double swept = 0;
    if (!twice_loop_area(pln, w.Value(), &swept)) return false;
    twice += swept;
  }
  *placed = pln;
  *out = twice;
  return true;
}

// A plane face's share of a solid's volume about the point `about` (a third of the integral of
// (p - about) . n over it): its plane's signed distance from that point times its area, the area
// from its loops in closed form. False for any other face, or a plane bounded by other curves.
// The first `skip` loops are left out: the shares of a face's loops add up to the face's.
bool plane_face_volume(const TopoDS_Face &f, const gp_Pnt &about, double *out, int skip = 0) {
  gp_Pln pln;
  double twice = 0;
  if (!plane_loops_twice_area(f, skip, &pln, &twice)) return false;
  gp_Vec n = gp_Vec(pln.Position().XDirection()).Crossed(gp_Vec(pln.Position().YDirection()));
  if (f.Orientation() == TopAbs_REVERSED) n.Reverse();
  *out = gp_Vec(about, pln.Location()).Dot(n) * twice / 6;
  return true;
}

// A cylinder face's share of a solid's volume about the point `about`, when every edge runs on a
// straight line in the cylinder's parameters (rulings, seams, circles about the axis, helices).
// With a, b the components of (origin - about) along the axis frame's x and y, (p - about) . n
// dA is s r (a cos u + b sin u + r) du dv (s = +1 for a right-handed frame, else -1), which
// Green's theorem turns into the loop integral of F(u) dv, F(u) = s r (a sin u - b cos u + r u):
// closed form along each straight pcurve. False for any other face. The first `skip` loops are
// left out, as for a plane.
bool cylinder_face_volume(const TopoDS_Face &f, const gp_Pnt &about, double *out, int skip = 0) {
  TopLoc_Location at;  // the cylinder as stored, placed here, as for a plane
  Handle(Geom_Surface) surface = BRep_Tool::Surface(f, at);
  if (auto t = Handle(Geom_RectangularTrimmedSurface)::DownCast(surface)) surface = t->BasisSurface();
  const Handle(Geom_CylindricalSurface) cylinder = Handle(Geom_CylindricalSurface)::DownCast(surface);
  if (cylinder.IsNull()) return false;
  const gp_Cylinder placed =
      at.IsIdentity() ? cylinder->Cylinder() : cylinder->Cylinder().Transformed(at.Transformation());
  const gp_Ax3 &frame = placed.Position();
  const double r = placed.Radius(), s = frame.Direct() ? 1 : -1;
  const gp_Vec from(about, frame.Location());
  const double a = from.Dot(gp_Vec(frame.XDirection())), b = from.Dot(gp_Vec(frame.YDirection()));
  auto F = [&](double u) { return s * r * (a * std::sin(u) - b * std::cos(u) + r * u); };
  auto G = [&](double u) { return s * r * (-a * std::cos(u) - b * std::sin(u) + r * u * u / 2); };  // G' = F
  const TopoDS_Face forward = TopoDS::Face(f.Oriented(TopAbs_FORWARD));
  double integral = 0;
  int loop = 0;
  for (TopoDS_Iterator w(forward); w.More(); w.Next()) {
    if (loop++ < skip) continue;
    for (Explorer x(w.Value(), TopAbs_EDGE); x.More(); x.Next()) {
      const TopoDS_Edge &e = TopoDS::Edge(x.Current());
      double first = 0, last = 0;
      Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(e, forward, first, last);
      if (pc.IsNull()) return false;
      Handle(Geom2d_Curve) basis = pc;
      while (basis->IsKind(STANDARD_TYPE(Geom2d_TrimmedCurve))) basis = Handle(Geom2d_TrimmedCurve)::DownCast(basis)->BasisCurve();
      if (!basis->IsKind(STANDARD_TYPE(Geom2d_Line))) return false;
      // An edge inside the face (or outside it) bounds nothing: the general measure skips it.
      if (e.Orientation() != TopAbs_FORWARD && e.Orientation() != TopAbs_REVERSED) continue;
      gp_Pnt2d p = pc->Value(first), q = pc->Value(last);
      if (e.Orientation() == TopAbs_REVERSED) std::swap(p, q);
      const double du = q.X() - p.X(), dv = q.Y() - p.Y();
      constexpr double kIso = 1e-12;  // of a turn: the pcurve runs along v
      integral += std::fabs(du) <= kIso ? F(p.X()) * dv : dv / du * (G(q.X()) - G(p.X()));
    }
  }
  *out = (f.Orientation() == TopAbs_REVERSED ? -integral : integral) / 3;
  return true;
}

// A face's share of its solid's volume about `about`: planes bounded by lines and arcs in closed
// form, linear in their edges however many holes they have, and so cylinders bounded by straight
// pcurves; other faces integrated as the volume properties integrate them.
double face_volume_share(const TopoDS_Face &f, const gp_Pnt &about) {
  double share = 0;
  if (plane_face_volume(f, about, &share) || cylinder_face_volume(f, about, &share)) return share;
  BRepGProp_Face bf(f);
  BRepGProp_Vinert integral;
  integral.SetLocation(about);
  if (f.NbChildren() == 0) {
    integral.Perform(bf);
  } else {
    BRepGProp_Domain bd(f);
    integral.Perform(bf, bd);
  }
  return integral.Mass();
}

// A face's share as kept: worked out for the face turned forward, about `about`, on `surface`
// (as stored) with `loops` wires. A boolean passes most faces of a body through as they were,
// and the result check would otherwise integrate every face of the whole body again, free-form
// faces numerically, on every boolean. Shares are taken about a grid point near the body
// (`reference_point`), which stays put while booleans change the body.
struct KeptShare {
  gp_Pnt about;
  Handle(Geom_Surface) surface;
  int loops;
  double share;
};

double kept_share(const TopoDS_Face &f, const gp_Pnt &about) {
  const TopAbs_Orientation o = f.Orientation();
  if (o != TopAbs_FORWARD && o != TopAbs_REVERSED) return face_volume_share(f, about);
  static ShapeMemo<KeptShare> kept(20000);  // let go at exit, so no shape it holds outlives the process
  ShapeMemo<KeptShare> *shares = &kept;
  TopLoc_Location at;
  const Handle(Geom_Surface) surface = BRep_Tool::Surface(f, at);  // as stored: the placed one is a new copy
  const int loops = f.NbChildren();
  const double forward =
      shares
          ->get(
              f,
              [&](const KeptShare &k) { return k.about.IsEqual(about, 0) && k.surface == surface && k.loops == loops; },
              [&] {
                return KeptShare{about, surface, loops,
                                 face_volume_share(TopoDS::Face(f.Oriented(TopAbs_FORWARD)), about)};
              })
          .share;
  return o == TopAbs_REVERSED ? -forward : forward;
}

// The point the solid's face shares are taken about: its first vertex snapped to a coarse grid, so
// that the point stays the same while booleans change the body (the faces' shares are kept), yet
// lies within about a grid step of the body, so little of the sum cancels.
gp_Pnt reference_point(const gp_Pnt &near) {
  constexpr double kGrid = 1024;  // mm: larger than most parts, so one body keeps one point
  auto snap = [](double x) { return kGrid * std::round(x / kGrid); };
  return gp_Pnt(snap(near.X()), snap(near.Y()), snap(near.Z()));
}

}  // namespace

bool plane_face_twice_area(const TopoDS_Face &f, double *twice) {
  gp_Pln placed;
  return plane_loops_twice_area(f, 0, &placed, twice);
}

namespace {

// Whether shares of a solid's volume, summed in the solid's order of faces, give a volume positive
// and more than their rounding (a solid collapsed flat sums to nothing).
bool shares_enclose_volume(const std::vector<double> &shares) {
  constexpr double kCancelled = 1e-9;  // of the sum of the shares' sizes
  double volume = 0, scale = 0;
  for (const double share : shares) {
    volume += share;
    scale += std::fabs(share);
  }
  return volume > kCancelled * scale;
}

// The point a solid's shares are taken about, from its first vertex; false when it has none.
bool share_point(const TopoDS_Shape &solid, gp_Pnt *about) {
  Explorer first(solid, TopAbs_VERTEX);
  if (!first.More()) return false;
  *about = reference_point(BRep_Tool::Pnt(TopoDS::Vertex(first.Current())));
  return true;
}

// The solid's faces' shares of its volume about `about`, in the explorer's order.
std::vector<double> face_shares(const TopoDS_Shape &solid, const gp_Pnt &about) {
  std::vector<double> shares;
  for (Explorer x(solid, TopAbs_FACE); x.More(); x.Next()) shares.push_back(kept_share(TopoDS::Face(x.Current()), about));
  return shares;
}

}  // namespace

bool encloses_volume(const TopoDS_Shape &solid) {
  gp_Pnt about;
  return share_point(solid, &about) && shares_enclose_volume(face_shares(solid, about));
}

TopoDS_Shape held_as(const TopoDS_Face &f, const TopoDS_Shape &placed) {
  TopoDS_Shape own = placed.Moved(f.Location().Inverted());
  if (f.Orientation() == TopAbs_REVERSED) own.Reverse();
  return own;
}

namespace {

template <class Wires>
TopoDS_Face face_holding(const TopoDS_Face &f, const Wires &wires) {
  // The builder stores a child relative to its parent's place and sense: the raw wires go into
  // a forward copy at the origin, which then takes the face's place and sense.
  TopoDS_Shape copy = f.Located(TopLoc_Location()).Oriented(TopAbs_FORWARD).EmptyCopied();
  BRep_Builder bb;
  for (const TopoDS_Shape &w : wires) bb.Add(copy, w);
  copy.Location(f.Location());
  copy.Orientation(f.Orientation());
  return TopoDS::Face(copy);
}

}  // namespace

TopoDS_Face face_with(const TopoDS_Face &f, const std::vector<TopoDS_Shape> &wires) { return face_holding(f, wires); }

TopoDS_Face face_with(const TopoDS_Face &f, std::initializer_list<TopoDS_Shape> wires) {
  return face_holding(f, wires);
}

// OpenCASCADE's wire check loses its table of edge domains when the curve of an edge on its face
// cannot be made (a plane's curve trimmed to an empty range throws inside it). The analyser calls
// such a face invalid; it is called invalid here first, without the analyser.
bool curves_on_faces_made(const TopoDS_Shape &shape) {
  try {
    for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next())
      for (TopExp_Explorer e(f.Current(), TopAbs_EDGE); e.More(); e.Next()) {
        double a, b;
        BRep_Tool::CurveOnSurface(TopoDS::Edge(e.Current()), TopoDS::Face(f.Current()), a, b);
      }
  } catch (const Standard_Failure &) {
    return false;
  }
  return true;
}

bool shape_is_valid(const TopoDS_Shape &shape, bool check_fa_fa) {
  if (shape.IsNull()) return false;
  if (!curves_on_faces_made(shape)) return false;
  const int sound = sound_face_by_face(shape);
  if (sound == 0 || (sound < 0 && !BRepCheck_Analyzer(shape).IsValid())) return false;
  TopTools_IndexedMapOfShape solids;
  map_shapes(shape, TopAbs_SOLID, solids);
  for (int i = 1; i <= solids.Extent(); ++i)
    if (!encloses_volume(solids(i))) return false;
  if (check_fa_fa) {
    BRepAlgoAPI_Check chk(shape, Standard_False, Standard_True);
    if (!chk.IsValid()) return false;
  }
  return true;
}

namespace {

bool all_clear(const BRepCheck_ListOfStatus &l) {
  for (BRepCheck_Status st : l)
    if (st != BRepCheck_NoError) return false;
  return true;
}

// A loop of an input face: its surface and its edges as that face runs them.
struct OldLoop {
  Handle(Geom_Surface) surface;
  TopLoc_Location at;
  int face;
  int uses;  // its edges, each counted once per sense
  TopoDS_Shape wire;  // placed as the face holds it
};

// The edges of each loop of a face, oriented and placed as the face runs them, in `edges` (one
// buffer for all the loops).
template <typename Fn>
void for_each_loop(const TopoDS_Face &f, std::vector<TopoDS_Shape> &edges, Fn fn) {
  for (TopoDS_Iterator w(f); w.More(); w.Next()) {
    if (w.Value().ShapeType() != TopAbs_WIRE) continue;
    edges.clear();
    for (TopoDS_Iterator e(w.Value()); e.More(); e.Next()) edges.push_back(e.Value());
    fn(w.Value(), edges);
  }
}

// One surface, or two planes in one place (a boolean may give a rebuilt face a copy of its
// plane; edges on a plane need no stored curve there, so they lie on either alike).
bool same_surface(const Handle(Geom_Surface) &a, const Handle(Geom_Surface) &b) {
  if (a == b) return true;
  const Handle(Geom_Plane) pa = Handle(Geom_Plane)::DownCast(a), pb = Handle(Geom_Plane)::DownCast(b);
  if (pa.IsNull() || pb.IsNull()) return false;
  const gp_Ax3 &x = pa->Position(), &y = pb->Position();
  constexpr double kSame = 1e-12;
  return x.Location().Distance(y.Location()) <= kSame && x.Direction().IsEqual(y.Direction(), kSame) &&
         x.XDirection().IsEqual(y.XDirection(), kSame) && x.Direct() == y.Direct();
}

// The loops of the input faces that the result no longer holds: only a face the operation
// replaced can hand its loops to a rebuilt face, and a body's untouched faces (most of it) are
// not gone through.
class LoopIndex {
 public:
  // Gathers the inputs' faces into `input_faces` on the way: the check needs them too, and one
  // walk of a large body serves both.
  LoopIndex(const std::vector<TopoDS_Shape> &inputs, const TopTools_IndexedMapOfShape &result_faces,
            TopTools_MapOfShape *input_faces, const Handle(NCollection_IncAllocator) &store)
      : by_edge_(1, store) {
    int face = 0;
    for (const TopoDS_Shape &in : inputs)
      for (Explorer ex(in, TopAbs_FACE); ex.More(); ex.Next(), ++face) {
        input_faces->Add(ex.Current());
        if (!result_faces.Contains(ex.Current())) add(TopoDS::Face(ex.Current()), face);
      }
  }
  // Of the input faces the result no longer holds, given in the inputs' order.
  LoopIndex(const std::vector<TopoDS_Shape> &gone, const Handle(NCollection_IncAllocator) &store) : by_edge_(1, store) {
    for (size_t i = 0; i < gone.size(); ++i) add(TopoDS::Face(gone[i]), static_cast<int>(i));
  }
  // The input loop that a loop of a face on the surface (placed at `at`) repeats edge for edge on
  // the same surface, or null; `turned` tells whether the face runs it the other way.
  const OldLoop *same_as(const Handle(Geom_Surface) &surface, const TopLoc_Location &at,
                         const std::vector<TopoDS_Shape> &edges, bool *turned_out) const {
    if (edges.empty()) return nullptr;
    const Chain *candidates = by_edge_.Seek(edges.front());
    if (!candidates) return nullptr;
    for (int c = candidates->first; c >= 0; c = uses_[c].next) {
      const Use &u = uses_[c];
      const OldLoop &old = loops_[u.loop];
      if (!(at == old.at) || !same_surface(surface, old.surface) || static_cast<int>(edges.size()) != old.uses)
        continue;
      // The face may run the loop the other way (a face turned over): every edge then turns.
      const bool turned = u.sense != edges.front().Orientation();
      if (std::all_of(edges.begin(), edges.end(), [&](const TopoDS_Shape &e) {
            const Chain *chain = by_edge_.Seek(e);
            return chain && holds(chain->first, u.loop, turned ? TopAbs::Reverse(e.Orientation()) : e.Orientation());
          })) {
        *turned_out = turned;
        return &old;
      }
    }
    return nullptr;
  }

 private:
  struct Use {
    int loop;
    TopAbs_Orientation sense;
    int next;  // the edge's next use, or -1
  };
  struct Chain {  // an edge's uses, in the order the inputs run them
    int first, last;
  };
  void add(const TopoDS_Face &f, int face) {
    TopLoc_Location at;
    const Handle(Geom_Surface) surface = BRep_Tool::Surface(f, at);
    for_each_loop(f, edges_, [&](const TopoDS_Shape &wire, const std::vector<TopoDS_Shape> &edges) {
      if (edges.empty()) return;
      const int k = static_cast<int>(loops_.size());
      loops_.push_back(OldLoop{surface, at, face, 0, wire});
      for (const TopoDS_Shape &e : edges) {
        Chain *chain = by_edge_.ChangeSeek(e);
        if (!chain) chain = by_edge_.Bound(e, Chain{-1, -1});
        if (!holds(chain->first, k, e.Orientation())) {
          const int n = static_cast<int>(uses_.size());
          uses_.push_back(Use{k, e.Orientation(), -1});
          (chain->last < 0 ? chain->first : uses_[chain->last].next) = n;
          chain->last = n;
          ++loops_.back().uses;
        }
      }
    });
  }
  bool holds(int head, int loop, TopAbs_Orientation sense) const {
    for (int c = head; c >= 0; c = uses_[c].next)
      if (uses_[c].loop == loop && uses_[c].sense == sense) return true;
    return false;
  }
  std::vector<OldLoop> loops_;
  std::vector<Use> uses_;
  std::vector<TopoDS_Shape> edges_;  // of the loop being added
  NCollection_DataMap<TopoDS_Shape, Chain, TopTools_ShapeMapHasher> by_edge_;  // the loops running each edge
};

// Whether the wire checks of the face's analyser (crossing, nesting and sense of its loops) find
// nothing wrong; a face shown sound whole has them clear.
bool loops_are_clear(const TopoDS_Face &f) {
  if (face_shown_valid(f)) return true;
  BRepCheck_Face c(f);
  return all_clear(c.Status()) && c.IntersectWires() == BRepCheck_NoError &&
         c.ClassifyWires() == BRepCheck_NoError && c.OrientationOfWires() == BRepCheck_NoError;
}

bool is_plane(const TopoDS_Face &f) {
  Handle(Geom_Surface) s = BRep_Tool::Surface(f);
  if (auto t = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)) s = t->BasisSurface();
  return !Handle(Geom_Plane)::DownCast(s).IsNull();
}

// BRep_Tool::MaxTolerance for edges or vertices, through Explorer (it takes an explorer's stack
// from the heap).
template <TopAbs_ShapeEnum Type>
double max_tolerance(const TopoDS_Shape &shape) {
  static_assert(Type == TopAbs_EDGE || Type == TopAbs_VERTEX, "edges or vertices");
  double tol = 0;
  for (Explorer x(shape, Type); x.More(); x.Next()) {
    if constexpr (Type == TopAbs_EDGE) tol = std::max(tol, BRep_Tool::Tolerance(TopoDS::Edge(x.Current())));
    else tol = std::max(tol, BRep_Tool::Tolerance(TopoDS::Vertex(x.Current())));
  }
  return tol;
}

// The parameter box of a loop of a plane face (as `BRepTools::AddUVBounds` gives it) and the
// largest tolerance of its edges and vertices, kept from one check to the next: the loops a
// boolean hands on unchanged come back, on the same plane, at every check of their face.
struct LoopBox {
  Handle(Geom_Surface) surface;  // and place, that the box was measured on
  TopLoc_Location at;
  Bnd_Box2d box;
  double tolerance;
};

// `same_loop`, when given, is a placed wire of the same edges, each run the same way, on the
// face's own surface in the same place: its box, kept or measured, is this loop's (a rebuilt
// face's wires are new, their edges the old ones).
// `surface` and `at` are the face's, as stored (a face's many loops read them once).
LoopBox loop_box(const TopoDS_Face &f, const Handle(Geom_Surface) &surface, const TopLoc_Location &at,
                 const TopoDS_Wire &placed, const TopoDS_Wire *same_loop = nullptr) {
  static ShapeMemo<LoopBox> kept(50000);  // let go at exit, as the face shares
  ShapeMemo<LoopBox> *boxes = &kept;
  return boxes->get(
      placed, [&](const LoopBox &b) { return b.surface == surface && b.at == at; },
      [&] {
        if (same_loop) return loop_box(f, surface, at, *same_loop);
        LoopBox b{surface, at, {}, 0};
        BRepTools::AddUVBounds(f, placed, b.box);
        b.tolerance = max_tolerance<TopAbs_EDGE>(placed) + max_tolerance<TopAbs_VERTEX>(placed);
        return b;
      });
}

LoopBox loop_box(const TopoDS_Face &f, const TopoDS_Wire &placed) {
  TopLoc_Location at;
  const Handle(Geom_Surface) surface = BRep_Tool::Surface(f, at);
  return loop_box(f, surface, at, placed);
}

// Of a face's loops, boxed in the face's order, the one whose box holds the others' as far as the
// boxes tell: its index, or -1 when there is none or a box is void.
int outer_of(const std::vector<Bnd_Box2d> &boxes) {
  int outer = -1;
  double u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (boxes[i].IsVoid()) return -1;
    double a0, b0, a1, b1;
    boxes[i].Get(a0, b0, a1, b1);
    if (outer < 0 || (a0 <= u0 && a1 >= u1 && b0 <= v0 && b1 >= v1)) {
      outer = static_cast<int>(i);
      u0 = a0, v0 = b0, u1 = a1, v1 = b1;
    }
  }
  return outer;
}

}  // namespace

Bnd_Box2d kept_loop_box(const TopoDS_Face &f, const TopoDS_Shape &wire) {
  const LoopBox b = loop_box(f, TopoDS::Wire(wire.Moved(f.Location())));
  Bnd_Box2d box = b.box;
  if (!box.IsVoid()) box.Enlarge(b.tolerance + Precision::Confusion());
  return box;
}

TopoDS_Shape outer_by_boxes(const TopoDS_Face &f) {
  std::vector<TopoDS_Shape> wires;
  std::vector<Bnd_Box2d> boxes;
  wires.reserve(f.NbChildren());
  boxes.reserve(f.NbChildren());
  TopLoc_Location at;
  const Handle(Geom_Surface) surface = BRep_Tool::Surface(f, at);
  for (TopoDS_Iterator w(f, false, false); w.More(); w.Next()) {
    if (w.Value().ShapeType() != TopAbs_WIRE) continue;
    wires.push_back(w.Value());
    boxes.push_back(loop_box(f, surface, at, TopoDS::Wire(w.Value().Moved(f.Location()))).box);
  }
  const int outer = outer_of(boxes);
  return outer < 0 ? TopoDS_Shape() : wires[outer];
}

namespace {

// The loops of a plane face with many holes, judged with the same checks as the whole face but
// only where they can disagree: each inner loop against the outer one, and two inner loops only
// where their boxes, grown by their tolerances, meet. Loops that cross, nest, or touch lie in
// meeting boxes, and a plane's parameters are lengths, so no pair that the whole-face check would
// refuse is skipped. Pairs of `kept` loops were judged against each other before, the outer one
// among them when it is kept, so a cut that adds a hole to a face with many judges only the new
// hole. The whole-face check compares every loop with every other, which grows with the square
// of the holes.
// A loop of a face with many holes and its parameter box, grown by its tolerances.
struct BoxedLoop {
  TopoDS_Shape wire;  // as the face holds it
  bool kept;
  Bnd_Box2d box;
};

// What `many_loops_are_valid` works in.
struct ManyLoopsRoom {
  std::vector<Bnd_Box2d> outer_edges;
  LazyClassifier outer;
  std::vector<size_t> fresh, order;
  std::vector<std::array<double, 4>> at;
  void clear() {
    clear_kept(outer_edges, fresh, order, at);
    outer.clear();
  }
};

bool many_loops_are_valid(const TopoDS_Face &f, const TopoDS_Shape &outer, bool outer_kept,
                          const std::vector<BoxedLoop> &inner) {
  // A kept loop can meet a new outer loop only where its box meets the box of one of that loop's
  // edges; a kept loop clear of them all lies wholly inside the outer loop or wholly outside it,
  // and one of its points says which. One classifier of the outer loop serves every such loop.
  // The point is placed in closed form where the outer loop reads as lines and arcs, by the
  // classifier (built once, when first needed) where it does not or the count cannot tell.
  BorrowedRoom<ManyLoopsRoom> room;
  std::vector<Bnd_Box2d> &outer_edges = room->outer_edges;
  LazyClassifier &inside = room->outer;
  if (!outer_kept) {
    const TopoDS_Face bounded = face_with(f, {outer});
    bool read = false;  // the outer loop, as its check read it
    if (!face_is_valid(bounded, &inside.region().read, &read)) return false;
    inside.reset(bounded, read);
    for (Explorer e(outer.Moved(f.Location()), TopAbs_EDGE); e.More(); e.Next()) {
      Bnd_Box2d box;
      BRepTools::AddUVBounds(f, TopoDS::Edge(e.Current()), box);
      box.Enlarge(BRep_Tool::Tolerance(TopoDS::Edge(e.Current())) + max_tolerance<TopAbs_VERTEX>(e.Current()) +
                  Precision::Confusion());
      outer_edges.push_back(box);
    }
  }
  auto is_inside = [&](const gp_Pnt2d &p) { return inside.state(p.XY()) == TopAbs_IN; };
  // Whether a kept loop clear of the new outer loop's edges lies inside it; false when it comes near them.
  auto clear_inside = [&](const TopoDS_Wire &placed, const Bnd_Box2d &box) {
    if (std::any_of(outer_edges.begin(), outer_edges.end(), [&](const Bnd_Box2d &b) { return !b.IsOut(box); }))
      return false;
    Explorer edge(placed, TopAbs_EDGE);
    if (!edge.More()) return false;
    double a = 0, b = 0;
    const Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(TopoDS::Edge(edge.Current()), f, a, b);
    return !pc.IsNull() && is_inside(pc->Value(0.5 * (a + b)));
  };
  std::vector<size_t> &fresh = room->fresh;
  for (size_t i = 0; i < inner.size(); ++i) {
    const BoxedLoop &l = inner[i];
    if (!l.kept) {
      fresh.push_back(i);
      if (!face_is_valid(face_with(f, {outer, l.wire}))) return false;  // its edges too: they are new
    } else if (!outer_kept && !clear_inside(TopoDS::Wire(l.wire.Moved(f.Location())), l.box)) {
      if (!loops_are_clear(face_with(f, {outer, l.wire}))) return false;
    }
  }
  std::vector<std::array<double, 4>> &at = room->at;  // umin, vmin, umax, vmax
  at.resize(inner.size());
  for (size_t i = 0; i < inner.size(); ++i) inner[i].box.Get(at[i][0], at[i][1], at[i][2], at[i][3]);
  // Two loops whose boxes meet, the one further left first.
  auto pair_is_clear = [&](size_t a, size_t b) {
    if (at[b][0] < at[a][0]) std::swap(a, b);
    return inner[a].box.IsOut(inner[b].box) || loops_are_clear(face_with(f, {outer, inner[a].wire, inner[b].wire}));
  };
  // A few new loops against every other: no sort of all the kept ones, whose boxes met before.
  constexpr size_t kFewFresh = 8;
  if (fresh.size() <= kFewFresh && !general_paths_only()) {
    for (size_t k = 0; k < fresh.size(); ++k)
      for (size_t j = 0; j < inner.size(); ++j) {
        const bool earlier_fresh = !inner[j].kept && std::find(fresh.begin(), fresh.begin() + k, j) != fresh.begin() + k;
        if (j != fresh[k] && !earlier_fresh && !pair_is_clear(fresh[k], j)) return false;
      }
    return true;
  }
  std::vector<size_t> &order = room->order;
  order.resize(inner.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return at[a][0] < at[b][0]; });
  for (size_t i = 0; i < order.size(); ++i)
    for (size_t j = i + 1; j < order.size() && at[order[j]][0] <= at[order[i]][2]; ++j) {
      const BoxedLoop &a = inner[order[i]], &b = inner[order[j]];
      if ((a.kept && b.kept) || a.box.IsOut(b.box)) continue;
      if (!loops_are_clear(face_with(f, {outer, a.wire, b.wire}))) return false;
    }
  return true;
}

long grown_judged = 0;

// The grown face the result holds as `f`, if any.
const GrownFace *grown_as(const std::vector<GrownFace> *grown, const TopoDS_Shape &f) {
  if (grown)
    for (const GrownFace &g : *grown)
      if (g.face.IsSame(f)) return &g;
  return nullptr;
}

// A grown face judged by its outer loop and the loops it gained, which are all that could make
// it invalid: its other loops were judged before, and the new ones were shown clear of them.
bool grown_face_is_valid(const GrownFace &g) {
  std::vector<TopoDS_Shape> wires{g.outer};
  wires.insert(wires.end(), g.added.begin(), g.added.end());
  if (!face_is_valid(face_with(g.face, wires))) return false;
  ++grown_judged;
  return true;
}

// A rebuilt face holding loops of one input face unchanged (a boolean rebuilds every face whose
// boundary it cuts, with new wires of the same edges): those loops were judged against each other
// before, so each is judged only against the outer loop and the new ones, which keeps the check
// linear in a face's holes rather than quadratic.
// The first `own_loops` loops, when given, are known to be those of the one face the face was
// rebuilt from, on its surface in its place, that no other face of the index may have handed on:
// they are kept without looking them up.
// What `rebuilt_face_is_valid` works in.
struct RebuiltRoom {
  // Of a face with many holes, every loop in the face's order: the wire as the face holds it,
  // whether it is kept, and the old loop it repeats on the very surface, run the same way, whose
  // box is its box (its edges give it as they gave the old one's).
  struct Held {
    TopoDS_Shape wire;
    bool kept;
    const OldLoop *same_box;
  };
  std::vector<TopoDS_Shape> fresh, kept;  // wires as the face holds them
  std::vector<TopoDS_Shape> edges;        // of each loop in turn
  std::vector<Held> held;
  std::vector<Bnd_Box2d> boxes;
  std::vector<double> tolerances;
  std::vector<BoxedLoop> inner;
  void clear() {
    clear_kept(fresh, kept, edges, held, boxes, tolerances, inner);
  }
};

bool rebuilt_face_is_valid(const TopoDS_Face &f, const LoopIndex &index, int own_loops = 0) {
  BorrowedRoom<RebuiltRoom> room;
  std::vector<TopoDS_Shape> &fresh = room->fresh, &kept = room->kept;
  int source = -1;
  bool one_source = true;
  std::vector<TopoDS_Shape> &edges = room->edges;
  constexpr int kManyLoops = 16;
  const bool many = f.NbChildren() >= kManyLoops && is_plane(f);
  using Held = RebuiltRoom::Held;
  std::vector<Held> &held = room->held;
  TopLoc_Location at;
  const Handle(Geom_Surface) surface = BRep_Tool::Surface(f, at);
  constexpr int kOwnFace = std::numeric_limits<int>::max();  // the face it was rebuilt from, not in the index
  int loop = 0;
  for (TopoDS_Iterator w(f, false, false); w.More(); w.Next(), ++loop) {
    if (w.Value().ShapeType() != TopAbs_WIRE) return face_is_valid(f);
    const bool own = loop < own_loops;
    bool turned = false;
    const OldLoop *old = nullptr;
    if (!own) {
      edges.clear();
      const TopoDS_Shape placed =
          w.Value().Moved(f.Location()).Oriented(TopAbs::Compose(f.Orientation(), w.Value().Orientation()));
      for (TopoDS_Iterator e(placed); e.More(); e.Next()) edges.push_back(e.Value());
      old = index.same_as(surface, at, edges, &turned);
    }
    const bool keep = own || (old && (source < 0 || source == old->face));
    // An own loop is its old wire itself: boxed as it was.
    if (many) held.push_back(Held{w.Value(), keep, old && !turned && old->surface == surface ? old : nullptr});
    if (keep) {
      source = own ? kOwnFace : old->face;
      kept.push_back(w.Value());
    } else {
      one_source = one_source && !old;
      fresh.push_back(w.Value());
    }
  }
  if (many) {
    // Each loop boxed once, as `outer_by_boxes` boxes it.
    std::vector<Bnd_Box2d> &boxes = room->boxes;
    std::vector<double> &tolerances = room->tolerances;
    boxes.resize(held.size());
    tolerances.resize(held.size());
    for (size_t i = 0; i < held.size(); ++i) {
      const TopoDS_Wire placed = TopoDS::Wire(held[i].wire.Moved(f.Location()));
      const LoopBox b =
          loop_box(f, surface, at, placed, held[i].same_box ? &TopoDS::Wire(held[i].same_box->wire) : nullptr);
      boxes[i] = b.box;
      tolerances[i] = b.tolerance;
    }
    const int outer = outer_of(boxes);
    if (outer < 0) return false;
    const TopoDS_Shape &outer_wire = held[outer].wire;
    // Loops of several faces: none was judged against the others.
    auto judged = [&](size_t i) { return one_source && held[i].kept; };
    std::vector<BoxedLoop> &inner = room->inner;
    for (size_t i = 0; i < held.size(); ++i) {
      if (held[i].wire.IsSame(outer_wire)) continue;
      inner.push_back(BoxedLoop{held[i].wire, judged(i), boxes[i]});
      inner.back().box.Enlarge(tolerances[i] + Precision::Confusion());
    }
    const bool outer_kept = std::any_of(held.begin(), held.end(), [&](const Held &h) {
      return h.wire.IsSame(outer_wire) && judged(&h - held.data());
    });
    return many_loops_are_valid(f, outer_wire, outer_kept, inner);
  }
  constexpr size_t kFewLoops = 4;
  if (!one_source || kept.size() < kFewLoops) return face_is_valid(f);
  const TopoDS_Wire outer = BRepTools::OuterWire(f);
  std::vector<TopoDS_Shape> core = fresh;
  auto is_outer = [&](const TopoDS_Shape &w) { return !outer.IsNull() && w.IsSame(outer); };
  for (const TopoDS_Shape &w : kept)
    if (is_outer(w)) core.push_back(w);
  if (!face_is_valid(face_with(f, core))) return false;
  for (const TopoDS_Shape &w : kept) {
    if (is_outer(w)) continue;
    std::vector<TopoDS_Shape> pair = core;
    pair.push_back(w);
    if (!loops_are_clear(face_with(f, pair))) return false;
  }
  return true;
}

// Faces joined into groups through the edges they share.
class FaceGroups {
 public:
  explicit FaceGroups(int n = 0) { reset(n); }
  // Faces 0 to n, each a group of its own.
  void reset(int n) {
    up_.resize(n + 1);
    for (int i = 0; i <= n; ++i) up_[i] = i;
  }
  int root(int i) {
    while (up_[i] != i) i = up_[i] = up_[up_[i]];
    return i;
  }
  void join(int a, int b) { up_[root(a)] = root(b); }

 private:
  std::vector<int> up_;
};

// Addresses of shapes' TShapes, in open addressing: inserts and look-ups without a heap block each.
class AddressSet {
 public:
  // Empty, with room for about `expected` addresses: a table left large by a large body is not
  // swept whole for every small one after it.
  void clear(size_t expected) {
    size_t room = 64;
    while (room < 2 * expected) room *= 2;
    slots_.assign(slots_.size() > 4 * room ? room : std::max(room, slots_.size()), nullptr);
    size_ = 0;
  }
  bool contains(const void *p) const {
    if (slots_.empty()) return false;
    for (size_t i = slot(p);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == p) return true;
      if (!slots_[i]) return false;
    }
  }
  void insert(const void *p) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    size_t i = slot(p);
    for (; slots_[i] && slots_[i] != p; i = (i + 1) & (slots_.size() - 1)) {
    }
    if (!slots_[i]) slots_[i] = p, ++size_;
  }
  // Its place stays taken (the entries after it are still found) until the table grows.
  void erase(const void *p) {
    if (slots_.empty()) return;
    for (size_t i = slot(p); slots_[i]; i = (i + 1) & (slots_.size() - 1))
      if (slots_[i] == p) {
        slots_[i] = gone();
        return;
      }
  }

 private:
  size_t slot(const void *p) const { return address_slot(p, slots_.size()); }
  void grow() {
    std::vector<const void *> old = std::move(slots_);
    slots_.assign(std::max<size_t>(64, 2 * old.size()), nullptr);
    size_ = 0;
    for (const void *p : old)
      if (p && p != gone()) insert(p);
  }
  // No shape lives at this address.
  static const void *gone() { return reinterpret_cast<const void *>(uintptr_t{1}); }
  std::vector<const void *> slots_;
  size_t size_ = 0;
};

bool same_shape(const TopoDS_Shape &a, const TopoDS_Shape &b) {
  return a.TShape() == b.TShape() && a.Orientation() == b.Orientation() && a.Location() == b.Location();
}

// Of a shape that is one solid of one shell (alone or in a compound), every level forward and in
// place, so that the faces an explorer finds are the shell's own children in its order: the
// solid and the shell. False for any other shape.
bool lone_shell(const TopoDS_Shape &shape, TopoDS_Shape *solid, TopoDS_Shape *shell) {
  auto plain = [](const TopoDS_Shape &s) { return s.Orientation() == TopAbs_FORWARD && s.Location().IsIdentity(); };
  // The one child of a plain shape, of the type asked for.
  auto only = [&](const TopoDS_Shape &s, TopAbs_ShapeEnum type, TopoDS_Shape *out) {
    if (!plain(s)) return false;
    TopoDS_Iterator it(s);
    if (!it.More() || it.Value().ShapeType() != type) return false;
    *out = it.Value();
    it.Next();
    return !it.More();
  };
  if (shape.IsNull()) return false;
  if (shape.ShapeType() == TopAbs_SOLID) *solid = shape;
  else if (shape.ShapeType() != TopAbs_COMPOUND || !only(shape, TopAbs_SOLID, solid)) return false;
  return only(*solid, TopAbs_SHELL, shell) && plain(*shell);
}

// A face rebuilt from `was` with its loops first and new ones after: its share of the volume,
// from the share `was` had and those of the new loops when the face lies on the same surface as
// `was`, in the same place and sense, and their shares have a closed form; else worked out whole.
double grown_share(const TopoDS_Face &now, const TopoDS_Face &was, int old_loops, double was_share,
                   const gp_Pnt &about) {
  TopLoc_Location a, b;
  double added = 0;
  if (BRep_Tool::Surface(now, a) == BRep_Tool::Surface(was, b) && a == b && now.Orientation() == was.Orientation() &&
      (plane_face_volume(now, about, &added, old_loops) || cylinder_face_volume(now, about, &added, old_loops)))
    return was_share + added;
  return kept_share(now, about);
}

// Whether no edge of the face is on two of its loops or twice on one: then no loop of it repeats
// another's edges.
char loops_apart(const TopoDS_Shape &face) {
  std::vector<const TopoDS_TShape *> edges;
  for (Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) edges.push_back(e.Current().TShape().get());
  std::sort(edges.begin(), edges.end());
  return std::adjacent_find(edges.begin(), edges.end()) == edges.end();
}

// A few shells judged sound lately, each held with the TShapes of its faces and edges (and of
// faces it replaced since, which only send a check the general way). A boolean that cuts a hole hands the
// next check a shell of the same faces in the same order, those it cut rebuilt with their old
// loops first and new ones after, and the hole's new faces at the end: the new shell is sound
// when those new loops and faces close up among themselves, on edges of their own, and every
// new face reaches a rebuilt one. Anything else, or any doubt, is judged whole.
// Of a shell that is all its solid holds, each face's share of the solid's volume is kept too:
// the whole check of such a cut then reads only the faces the cut made and the ones they replace.
class SoundShell {
 public:
  // How a shell follows from a kept one.
  struct Step {
    std::vector<TopoDS_Shape> fresh_faces;  // rebuilt ones first, in the shell's order
    std::vector<TopoDS_Shape> replaced;     // the kept shell's face where each rebuilt one is
    std::vector<int> places, old_loops;     // of each rebuilt face: its place, and the loops it kept
    std::vector<const TopoDS_TShape *> fresh_edges;
    std::vector<char> fresh_apart;  // of each new face: whether its new loops share no edge
    int count = 0;  // faces of the kept shell
  };

  // Whether the shell follows from the one kept as described and is sound; false: judge it whole.
  bool follows(const TopoDS_Shell &shell) {
    std::lock_guard<std::mutex> hold(lock_);
    for (Kept &k : kept_) {
      Step step;
      if (step_from(k, shell, &step)) {
        apply(k, shell, step);
        return true;
      }
    }
    return false;
  }
  // A shell with an edge on three or more faces is not kept: the analyser's count of its cavities
  // is not worked out piece by piece.
  void remember(const TopoDS_Shell &shell, const TopTools_IndexedMapOfShape &faces,
                const TopTools_IndexedMapOfShape &edges, bool many) {
    if (many) return;
    std::lock_guard<std::mutex> hold(lock_);
    Kept &k = kept_[next_];
    next_ = (next_ + 1) % kept_.size();
    k.shell = shell;
    k.held.clear(static_cast<size_t>(faces.Extent() + edges.Extent()));
    for (int i = 1; i <= faces.Extent(); ++i) k.held.insert(faces(i).TShape().get());
    for (int i = 1; i <= edges.Extent(); ++i) k.held.insert(edges(i).TShape().get());
    k.count = 0;
    k.plain = true;
    for (TopoDS_Iterator f(shell); f.More(); f.Next(), ++k.count)
      k.plain = k.plain && f.Value().ShapeType() == TopAbs_FACE && f.Value().Orientation() != TopAbs_INTERNAL;
    k.shares.clear();
    k.apart.clear();
  }
  // Keeps the shares of the faces of a solid whose lone shell is kept, about `about`, in its order.
  void keep_shares(const TopoDS_Shape &solid, const gp_Pnt &about, std::vector<double> shares) {
    TopoDS_Shape in, shell;
    if (!lone_shell(solid, &in, &shell)) return;
    std::lock_guard<std::mutex> hold(lock_);
    for (Kept &k : kept_)
      if (same_shape(k.shell, shell) && k.count == static_cast<int>(shares.size())) {
        k.about = about;
        k.shares = std::move(shares);
        return;
      }
  }
  // The verdict `changes_are_valid` gives a result whose lone shell follows from the kept lone
  // shell of the first input, the others being tools: 1 or 0; -1 when it does not (judge it the
  // general way). The checks are the general ones, on the faces the result does not pass through.
  int judge(const TopoDS_Shape &result, const std::vector<TopoDS_Shape> &inputs, const std::vector<GrownFace> *grown) {
    TopoDS_Shape solid, shell, before_solid, before;
    if (inputs.empty() || !lone_shell(result, &solid, &shell) || !lone_shell(inputs[0], &before_solid, &before))
      return -1;
    Step step;
    std::vector<TopoDS_Shape> tool_faces;
    std::vector<double> shares;
    std::vector<char> apart;
    gp_Pnt kept_about;
    {
      std::lock_guard<std::mutex> hold(lock_);
      const Kept *from = nullptr;
      for (const Kept &k : kept_)
        if (!from && k.plain && same_shape(k.shell, before)) from = &k;
      if (!from || !step_from(*from, TopoDS::Shell(shell), &step)) return -1;
      // A tool's face the kept shell holds could be passed through as the body's: no shortcut.
      for (size_t i = 1; i < inputs.size(); ++i)
        for (Explorer t(inputs[i], TopAbs_FACE); t.More(); t.Next()) {
          if (from->held.contains(t.Current().TShape().get())) return -1;
          tool_faces.push_back(t.Current());
        }
      shares = from->shares;
      apart = from->apart;
      kept_about = from->about;
    }
    const Handle(NCollection_IncAllocator) store = new NCollection_IncAllocator();
    TopTools_MapOfShape tools(1, store), fresh(1, store);
    for (const TopoDS_Shape &t : tool_faces) tools.Add(t);
    for (const TopoDS_Shape &f : step.fresh_faces) fresh.Add(f);
    // The input faces the result no longer holds, in the inputs' order: those rebuilt (a sound
    // shell holds no face twice, and the result's new faces are none of its own) and the tools'
    // faces the result did not take.
    std::vector<TopoDS_Shape> gone;
    for (const TopoDS_Shape &t : tool_faces)
      if (!fresh.Contains(t)) gone.push_back(t);
    gp_Pnt about;
    if (!share_point(solid, &about)) return 0;
    const bool known = static_cast<int>(shares.size()) == step.count && about.IsEqual(kept_about, 0);
    if (known && static_cast<int>(apart.size()) != step.count) {  // read once, then kept with the shares
      apart.clear();
      for (TopoDS_Iterator f(before); f.More(); f.Next()) apart.push_back(loops_apart(f.Value()));
    }
    // A rebuilt face keeps the loops of the face it replaces without looking them up when only
    // that face could have handed them on: the face it replaces on the same surface in the same
    // place, its loops apart, and no other face gone on that surface.
    const bool own = known && rebuilt_on_own_surfaces(step, apart, gone);
    if (!own) gone.insert(gone.begin(), step.replaced.begin(), step.replaced.end());
    const LoopIndex loops(gone, store);
    for (size_t i = 0; i < step.fresh_faces.size(); ++i) {
      const TopoDS_Shape &f = step.fresh_faces[i];
      const int own_loops = own && i < step.replaced.size() ? step.old_loops[i] : 0;
      if (tools.Contains(f)) continue;
      if (const GrownFace *g = grown_as(grown, f)) {
        if (!grown_face_is_valid(*g)) return 0;
      } else if (!rebuilt_face_is_valid(TopoDS::Face(f), loops, own_loops)) {
        return 0;
      }
    }
    // Nothing but faces below the solid, none internal: its checks pass, no edge lies outside a
    // face, and the shell follows from a sound one. Left: the volume.
    if (known) {
      for (size_t i = 0; i < step.replaced.size(); ++i) {
        double &share = shares[step.places[i]];
        share = grown_share(TopoDS::Face(step.fresh_faces[i]), TopoDS::Face(step.replaced[i]), step.old_loops[i], share,
                            about);
        apart[step.places[i]] = apart[step.places[i]] && step.fresh_apart[i];
      }
      for (size_t i = step.replaced.size(); i < step.fresh_faces.size(); ++i) {
        shares.push_back(kept_share(TopoDS::Face(step.fresh_faces[i]), about));
        apart.push_back(step.fresh_apart[i]);
      }
    } else {
      shares = face_shares(solid, about);
      apart.clear();
    }
    if (!shares_enclose_volume(shares)) return 0;
    std::lock_guard<std::mutex> hold(lock_);
    for (Kept &k : kept_)
      if (same_shape(k.shell, before)) {
        apply(k, shell, step);
        k.about = about;
        k.shares = std::move(shares);
        k.apart = std::move(apart);
        break;
      }
    return 1;
  }

 private:
  struct Kept {
    TopoDS_Shape shell;
    AddressSet held;
    int count = 0;       // of its faces
    bool plain = false;  // nothing but faces in it, none internal
    gp_Pnt about;
    std::vector<double> shares;  // of its faces, in its order, when known
    std::vector<char> apart;     // of its faces, as `loops_apart` tells, when known
  };

  // Whether each rebuilt face lies on the surface, in the place, of the face it replaces, whose
  // loops are apart, and whose new loops share no edge; and no other face gone lies there.
  static bool rebuilt_on_own_surfaces(const Step &step, const std::vector<char> &apart,
                                      const std::vector<TopoDS_Shape> &gone_tools) {
    struct On {
      Handle(Geom_Surface) surface;
      TopLoc_Location at;
    };
    auto on = [](const TopoDS_Shape &f) {
      On o;
      o.surface = BRep_Tool::Surface(TopoDS::Face(f), o.at);
      return o;
    };
    std::vector<On> was, tools;
    for (size_t i = 0; i < step.replaced.size(); ++i) {
      was.push_back(on(step.replaced[i]));
      const On now = on(step.fresh_faces[i]);
      if (!apart[step.places[i]] || !step.fresh_apart[i] || now.surface != was.back().surface || !(now.at == was.back().at))
        return false;
    }
    for (const TopoDS_Shape &t : gone_tools) tools.push_back(on(t));
    auto meet = [](const On &a, const On &b) { return a.at == b.at && same_surface(a.surface, b.surface); };
    for (size_t i = 0; i < was.size(); ++i) {
      for (size_t j = 0; j < was.size(); ++j)
        if (j != i && meet(was[i], was[j])) return false;
      for (const On &t : tools)
        if (meet(was[i], t)) return false;
    }
    return true;
  }

  static void apply(Kept &kept, const TopoDS_Shape &shell, const Step &step) {
    kept.shell = shell;
    if (step.fresh_faces.empty()) return;  // the same faces in the same order: the shares still hold
    // A face replaced may be freed and its address taken by a later new face: it is no longer held.
    for (const TopoDS_Shape &f : step.replaced) kept.held.erase(f.TShape().get());
    for (const TopoDS_Shape &f : step.fresh_faces) kept.held.insert(f.TShape().get());
    for (const TopoDS_TShape *e : step.fresh_edges) kept.held.insert(e);
    kept.count += static_cast<int>(step.fresh_faces.size() - step.replaced.size());
    kept.shares.clear();
    kept.apart.clear();
  }

  static bool step_from(const Kept &kept, const TopoDS_Shell &shell, Step *step) {
    const TopoDS_Shape &shell_ = kept.shell;
    const AddressSet &held_ = kept.held;
    if (shell_.IsNull() || shell.Orientation() != shell_.Orientation() || !(shell.Location() == shell_.Location()))
      return false;
    auto oriented = [](const TopoDS_Shape &x) {
      return x.Orientation() == TopAbs_FORWARD || x.Orientation() == TopAbs_REVERSED;
    };
    struct Fin {
      TopoDS_Shape edge;
      int face;
      bool forward, degenerate;
    };
    std::vector<Fin> fins;
    std::vector<TopoDS_Shape> &fresh_faces = step->fresh_faces;  // rebuilt ones first
    int rebuilt = 0;
    // The edges of loops a new face or new loop brings, as the shell runs them.
    auto take_loop = [&](const TopoDS_Shape &wire, int face) {
      if (wire.ShapeType() != TopAbs_WIRE || !oriented(wire)) return false;
      for (TopoDS_Iterator e(wire); e.More(); e.Next()) {
        const TopoDS_Shape &x = e.Value();
        if (x.ShapeType() != TopAbs_EDGE || !oriented(x) || held_.contains(x.TShape().get())) return false;
        fins.push_back(Fin{x, face, x.Orientation() == TopAbs_FORWARD, BRep_Tool::Degenerated(TopoDS::Edge(x))});
      }
      return true;
    };
    auto new_face = [&](const TopoDS_Shape &f) {
      if (f.ShapeType() != TopAbs_FACE || !oriented(f) || held_.contains(f.TShape().get())) return -1;
      for (const TopoDS_Shape &g : fresh_faces)
        if (g.TShape() == f.TShape()) return -1;
      fresh_faces.push_back(f);
      return static_cast<int>(fresh_faces.size()) - 1;
    };
    TopoDS_Iterator now(shell);
    int place = 0;
    for (TopoDS_Iterator was(shell_); was.More(); was.Next(), now.Next(), ++place) {
      if (!now.More()) return false;
      if (same_shape(now.Value(), was.Value())) continue;
      const TopoDS_Shape &f = now.Value();
      if (f.Orientation() != was.Value().Orientation() || !(f.Location() == was.Value().Location())) return false;
      const int k = new_face(f);
      if (k < 0) return false;
      ++rebuilt;
      step->replaced.push_back(was.Value());
      step->places.push_back(place);
      TopoDS_Iterator loop(f);
      int loops = 0;
      for (TopoDS_Iterator old(was.Value()); old.More(); old.Next(), loop.Next(), ++loops)
        if (!loop.More() || !same_shape(loop.Value(), old.Value())) return false;
      step->old_loops.push_back(loops);
      for (; loop.More(); loop.Next())
        if (!take_loop(loop.Value(), k)) return false;
    }
    step->count = place;
    for (; now.More(); now.Next()) {
      const int k = new_face(now.Value());
      if (k < 0) return false;
      for (TopoDS_Iterator loop(now.Value()); loop.More(); loop.Next())
        if (!take_loop(loop.Value(), k)) return false;
    }
    // Each new edge on two new faces, run once each way, or twice by one face (a seam); the new
    // faces joined through them to the rebuilt ones.
    step->fresh_apart.assign(fresh_faces.size(), true);
    std::sort(fins.begin(), fins.end(),
              [](const Fin &a, const Fin &b) { return a.edge.TShape().get() < b.edge.TShape().get(); });
    std::vector<int> up(fresh_faces.size());
    for (size_t i = 0; i < up.size(); ++i) up[i] = static_cast<int>(i);
    auto root = [&](int i) {
      while (up[i] != i) i = up[i] = up[up[i]];
      return i;
    };
    for (size_t a = 0, b = 0; a < fins.size(); a = b) {
      while (b < fins.size() && fins[b].edge.TShape() == fins[a].edge.TShape()) ++b;
      for (size_t x = a + 1; x < b; ++x)
        if (!(fins[x].edge.Location() == fins[a].edge.Location())) return false;
      const size_t n = b - a;
      if (n == 1 && !fins[a].degenerate) return false;
      if (n >= 3) return false;
      if (n == 2 && fins[a].face != fins[a + 1].face && fins[a].forward == fins[a + 1].forward) return false;
      if (n == 2 && fins[a].face == fins[a + 1].face) step->fresh_apart[fins[a].face] = false;
      for (size_t x = a + 1; x < b; ++x) up[root(fins[x].face)] = root(fins[a].face);
    }
    for (size_t i = rebuilt; i < fresh_faces.size(); ++i) {
      bool reached = false;
      for (int r = 0; r < rebuilt && !reached; ++r) reached = root(static_cast<int>(i)) == root(r);
      if (!reached) return false;
    }
    for (const Fin &x : fins) step->fresh_edges.push_back(x.edge.TShape().get());
    return true;
  }
  std::mutex lock_;
  std::array<Kept, 4> kept_;  // the shells of the bodies a few operations in turn work on
  size_t next_ = 0;
};

SoundShell &sound_shell() {
  static SoundShell kept;  // let go at exit, as the face shares
  return kept;
}

// Whether a solid's shell is sound as the shell analyser judges it, connected, closed and its faces
// turned alike, read from one pass over its faces. The rules are the analyser's: no face twice;
// every face reached from the first through shared edges, and every oriented face from the
// first oriented one through the edges the oriented faces run oriented; no such edge but a
// degenerate one on a single face. Each such edge is run in opposite senses by the faces it
// joins: two faces, one each way; a seam of one face, as it lies; three or more faces, as many
// each way (a face met again on the edge counts its second use). The analyser builds lists per
// edge and searches a face's edge list anew for each of its edges, which grows with the square
// of the edges of a face with many holes. An edge on three or more faces is left to the
// analyser's count of the shell's cavities.
// What `shell_is_sound` works in.
struct ShellRoom {
  struct Fin {
    int edge, face;
    bool forward, degenerate;
  };
  std::vector<TopoDS_Shape> face_edges;
  std::vector<size_t> first_edge;
  std::vector<Fin> fins, by_edge;
  std::vector<int> first_face, start, next;
  FaceGroups all, judged;
  void clear() {
    clear_kept(face_edges, first_edge, fins, by_edge, first_face, start, next);
  }
};

bool shell_is_sound(const TopoDS_Shell &shell, bool *followed = nullptr) {
  if (followed) *followed = false;
  if (!general_paths_only() && sound_shell().follows(shell)) {
    if (followed) *followed = true;
    return true;
  }
  auto oriented = [](const TopoDS_Shape &s) {
    return s.Orientation() == TopAbs_FORWARD || s.Orientation() == TopAbs_REVERSED;
  };
  // The maps live only through this check: their entries come from one block store.
  const Handle(NCollection_IncAllocator) store = new NCollection_IncAllocator();
  TopTools_IndexedMapOfShape faces(1, store), edges(1, store);
  TopTools_MapOfShape unoriented(1, store);  // edges some oriented face holds inside or outside: not judged
  // Each face's edges as its explorer would give them (placed and turned as the face runs
  // them), read once: the passes below go through them twice.
  BorrowedRoom<ShellRoom> room;
  std::vector<TopoDS_Shape> &face_edges = room->face_edges;
  std::vector<size_t> &first_edge = room->first_edge;
  first_edge.push_back(0);
  for (Explorer f(shell, TopAbs_FACE); f.More(); f.Next()) {
    if (faces.Contains(f.Current())) return false;  // a face twice
    faces.Add(f.Current());
    for (TopoDS_Iterator w(f.Current()); w.More(); w.Next()) {
      if (w.Value().ShapeType() == TopAbs_EDGE) face_edges.push_back(w.Value());
      if (w.Value().ShapeType() != TopAbs_WIRE) continue;
      for (TopoDS_Iterator e(w.Value()); e.More(); e.Next())
        if (e.Value().ShapeType() == TopAbs_EDGE) face_edges.push_back(e.Value());
    }
    first_edge.push_back(face_edges.size());
    if (!oriented(f.Current())) continue;
    for (size_t k = first_edge[first_edge.size() - 2]; k < face_edges.size(); ++k)
      if (!oriented(face_edges[k])) unoriented.Add(face_edges[k]);
  }
  if (faces.IsEmpty()) return false;
  using Fin = ShellRoom::Fin;
  std::vector<Fin> &fins = room->fins;
  FaceGroups &all = room->all, &judged = room->judged;
  all.reset(faces.Extent());
  judged.reset(faces.Extent());
  std::vector<int> &first_face = room->first_face;  // of each edge, any face
  int oriented_faces = 0, first_oriented = 0;
  for (int i = 1; i <= faces.Extent(); ++i) {
    const bool judge = oriented(faces(i));
    if (judge && !oriented_faces++) first_oriented = i;
    for (size_t x = first_edge[i - 1]; x < first_edge[i]; ++x) {
      const TopoDS_Shape &e = face_edges[x];
      const int k = edges.Add(e);
      if (k > static_cast<int>(first_face.size())) first_face.push_back(i);
      all.join(i, first_face[k - 1]);
      if (judge && !unoriented.Contains(e))
        fins.push_back(Fin{.edge = k, .face = i, .forward = e.Orientation() == TopAbs_FORWARD,
                           .degenerate = BRep_Tool::Degenerated(TopoDS::Edge(e))});
    }
  }
  for (int i = 2; i <= faces.Extent(); ++i)
    if (all.root(i) != all.root(1)) return false;
  // The fins of each edge together, in the order the faces run them.
  std::vector<int> &start = room->start;
  start.assign(edges.Extent() + 2, 0);
  for (const Fin &x : fins) ++start[x.edge + 1];
  for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  std::vector<Fin> &by_edge = room->by_edge;
  by_edge.resize(fins.size());
  std::vector<int> &next = room->next;
  next.assign(start.begin(), start.end() - 1);
  for (const Fin &x : fins) by_edge[next[x.edge]++] = x;
  bool many = false;
  for (int e = 1; e <= edges.Extent(); ++e) {
    const Fin *g = by_edge.data() + start[e];
    const int n = start[e + 1] - start[e];
    for (int k = 1; k < n; ++k) judged.join(g[k].face, g[0].face);
    if (n == 1 && !g[0].degenerate) return false;  // open
    many = many || n >= 3;
  }
  for (int i = 1; i <= faces.Extent(); ++i)
    if (oriented(faces(i)) && judged.root(i) != judged.root(first_oriented)) return false;
  if (many && Handle(BRepCheck_Shell)(new BRepCheck_Shell(shell))->Closed() != BRepCheck_NoError) return false;
  for (int e = 1; e <= edges.Extent(); ++e) {
    const Fin *g = by_edge.data() + start[e];
    const int n = start[e + 1] - start[e];
    if (n == 0 || g[0].degenerate) continue;
    if (n == 2 && g[0].face != g[1].face && g[0].forward == g[1].forward) return false;
    if (n < 3) continue;
    int balance = 0;
    for (int k = 0; k < n; ++k) {
      int first = 0;
      while (g[first].face != g[k].face) ++first;
      int use = k;  // the face's fin; its second fin when the face came before on the edge
      if (first < k)
        for (use = first + 1; g[use].face != g[k].face;) ++use;
      balance += g[use].forward ? 1 : -1;
    }
    if (balance != 0) return false;
  }
  if (!general_paths_only()) sound_shell().remember(shell, faces, edges, many);
  return true;
}

}  // namespace

namespace {

// What the solid analyser finds wrong with a solid. Of one shell and nothing else, all it can
// find is a face in the solid twice (which the shell check refuses as well) or a shell of
// internal faces only; it asks first whether that shell is closed, a walk of every edge of the
// body whose answer it uses only with two shells or more. A shell with internal faces, and
// anything else, goes to the analyser.
bool solid_is_sound(const TopoDS_Solid &solid) {
  TopoDS_Iterator child(solid);
  if (child.More() && child.Value().ShapeType() == TopAbs_SHELL) {
    const TopoDS_Shape shell = child.Value();
    child.Next();
    bool internal = false;
    for (TopoDS_Iterator f(shell); f.More() && !internal; f.Next())
      internal = f.Value().Orientation() == TopAbs_INTERNAL;
    if (!child.More() && !internal) return true;
  }
  return all_clear(Handle(BRepCheck_Solid)(new BRepCheck_Solid(solid))->Status());
}

}  // namespace

// For the test hooks: the verdict, and whether it came from a shell kept before.
bool shell_is_sound_traced(const TopoDS_Shell &shell, bool *followed) { return shell_is_sound(shell, followed); }

// Of a shape some of whose faces are shown sound in closed form the analyser's verdict is reached
// face by face (the faces not shown sound each analysed on their own), then by its shells and
// solids, judged as `changes_are_valid` judges them; for any other shape the closed form would
// save nothing.
int sound_face_by_face(const TopoDS_Shape &shape) {
  std::vector<TopoDS_Shape> solids;
  if (shape.ShapeType() == TopAbs_SOLID) {
    solids.push_back(shape);
  } else if (shape.ShapeType() == TopAbs_COMPOUND) {
    for (TopoDS_Iterator it(shape); it.More(); it.Next()) {
      if (it.Value().ShapeType() != TopAbs_SOLID) return -1;
      solids.push_back(it.Value());
    }
  }
  if (solids.empty()) return -1;
  std::vector<TopoDS_Face> unshown;
  bool any_shown = false;
  for (const TopoDS_Shape &so : solids)
    for (TopoDS_Iterator sh(so); sh.More(); sh.Next()) {
      if (sh.Value().ShapeType() != TopAbs_SHELL) return -1;
      for (TopoDS_Iterator f(sh.Value()); f.More(); f.Next()) {
        if (f.Value().ShapeType() != TopAbs_FACE) return -1;
        if (face_shown_valid(TopoDS::Face(f.Value()))) any_shown = true;
        else unshown.push_back(TopoDS::Face(f.Value()));
      }
    }
  if (!any_shown) return -1;
  for (const TopoDS_Face &f : unshown)
    if (!BRepCheck_Analyzer(f).IsValid()) return 0;
  for (const TopoDS_Shape &so : solids) {
    if (!solid_is_sound(TopoDS::Solid(so))) return 0;
    for (TopoDS_Iterator sh(so); sh.More(); sh.Next())
      if (!shell_is_sound(TopoDS::Shell(sh.Value()))) return 0;
  }
  return 1;
}

long grown_faces_judged() { return grown_judged; }

namespace {
long passed_as_before = 0;
}  // namespace

long faces_passed_as_before() { return passed_as_before; }

bool changes_are_valid(const TopoDS_Shape &result, const std::vector<TopoDS_Shape> &inputs, bool *from_kept,
                       const std::vector<GrownFace> *grown, const std::vector<TopoDS_Shape> *as_before) {
  if (from_kept) *from_kept = false;
  if (result.IsNull()) return false;
  if (!general_paths_only())
    if (const int verdict = sound_shell().judge(result, inputs, grown); verdict >= 0) {
      if (from_kept) *from_kept = true;
      return verdict == 1;
    }
  // The maps live only through this check: their entries come from one block store.
  const Handle(NCollection_IncAllocator) store = new NCollection_IncAllocator();
  TopTools_MapOfShape old(1, store);  // the inputs' shells and faces
  for (const TopoDS_Shape &in : inputs)
    for (Explorer ex(in, TopAbs_SHELL); ex.More(); ex.Next()) old.Add(ex.Current());
  // A face the operation passed through keeps its wires, edges and vertices: classifying its
  // loops again would only repeat the check that made it.
  TopTools_IndexedMapOfShape faces(1, store);
  map_shapes(result, TopAbs_FACE, faces);
  // The index of the inputs' loops gathers their faces into `old` on its way; with grown faces,
  // whose loops need no looking up, it is made only when another face needs it.
  std::optional<LoopIndex> loops;
  if (!grown && !as_before) loops.emplace(inputs, faces, &old, store);
  else
    for (const TopoDS_Shape &in : inputs)
      for (Explorer ex(in, TopAbs_FACE); ex.More(); ex.Next()) old.Add(ex.Current());
  TopTools_MapOfShape same(1, store);
  if (as_before)
    for (const TopoDS_Shape &f : *as_before)
      if (!old.Contains(f)) same.Add(f);
  for (int i = 1; i <= faces.Extent(); ++i) {
    if (old.Contains(faces(i))) continue;
    if (same.Contains(faces(i))) {
      ++passed_as_before;
      continue;
    }
    const TopoDS_Face &f = TopoDS::Face(faces(i));
    if (const GrownFace *g = grown_as(grown, f)) {
      if (!grown_face_is_valid(*g)) return false;
      continue;
    }
    if (!loops) loops.emplace(inputs, faces, &old, store);
    if (!rebuilt_face_is_valid(f, *loops)) return false;
  }
  // Edges outside every face (the explorer does not go into faces), unless an input held them.
  TopTools_MapOfShape old_edges(1, store);
  bool edges_gathered = false;
  for (Explorer ex(result, TopAbs_EDGE, TopAbs_FACE); ex.More(); ex.Next()) {
    if (!edges_gathered) {
      for (const TopoDS_Shape &in : inputs)
        for (Explorer e(in, TopAbs_EDGE); e.More(); e.Next()) old_edges.Add(e.Current());
      edges_gathered = true;
    }
    if (!old_edges.Contains(ex.Current()) && !BRepCheck_Analyzer(ex.Current()).IsValid()) return false;
  }
  // Shells and solids are checked whole, in time linear in their faces and edges.
  TopTools_MapOfShape in_solid(1, store);
  for (Explorer so(result, TopAbs_SOLID); so.More(); so.Next()) {
    if (!solid_is_sound(TopoDS::Solid(so.Current()))) return false;
    for (Explorer sh(so.Current(), TopAbs_SHELL); sh.More(); sh.Next()) {
      in_solid.Add(sh.Current());
      if (!shell_is_sound(TopoDS::Shell(sh.Current()))) return false;
    }
    gp_Pnt about;
    if (!share_point(so.Current(), &about)) return false;
    std::vector<double> shares = face_shares(so.Current(), about);
    if (!shares_enclose_volume(shares)) return false;
    if (!general_paths_only()) sound_shell().keep_shares(so.Current(), about, std::move(shares));
  }
  for (Explorer sh(result, TopAbs_SHELL); sh.More(); sh.Next())
    if (!in_solid.Contains(sh.Current()) && !old.Contains(sh.Current()) &&
        !all_clear(Handle(BRepCheck_Shell)(new BRepCheck_Shell(TopoDS::Shell(sh.Current())))->Status()))
      return false;
  return true;
}

namespace {

// Sets the tolerances of the edges that the change made on its faces and curves to what their
// geometry needs (never below kMinTol). They are new shapes that only `result` holds; edges the
// change kept are left alone, and so are vertices: theirs may close gaps the wire was made with.
void fit_tolerances(const TopoDS_Shape &result, const TopoDS_Shape &input, const LocalChange &change,
                    const Handle(BRepTools_History) &history, const Handle(NCollection_IncAllocator) &store) {
  TopTools_MapOfShape kept(1, store);
  for (TopAbs_ShapeEnum t : {TopAbs_EDGE, TopAbs_VERTEX})
    for (Explorer x(input, t); x.More(); x.Next()) kept.Add(x.Current());
  TopTools_IndexedMapOfShape edges(1, store);
  for (Explorer f(input, TopAbs_FACE); f.More(); f.Next()) {
    if (!change.faces.count(key(f.Current()))) continue;
    for (const TopoDS_Shape &now : history->Modified(f.Current()))
      for (Explorer e(now, TopAbs_EDGE); e.More(); e.Next())
        if (!kept.Contains(e.Current())) edges.Add(e.Current());
  }
  for (Explorer e(input, TopAbs_EDGE); e.More(); e.Next())
    if (change.curves.count(key(e.Current())) || change.fresh_vertex_tolerances)
      for (const TopoDS_Shape &now : history->Modified(e.Current()))
        if (!kept.Contains(now)) edges.Add(now);
  set_needed_tolerances(result, edges, kept, change.fresh_vertex_tolerances);
}

}  // namespace

namespace {

// Whether the edge's 2-D curves on the face surely keep within `limit` of its 3-D curve, as the
// measure of their deviation would find: so when a line runs on a plane along a 2-D line over the
// same range, the two meeting parameter for parameter. Their gap is then affine in the parameter,
// its length largest at an end, so the ends bound every point the measure samples (it adds a
// factor 1.00001, and rounding). False when not sure, for any other edge, or on the general paths.
bool deviation_surely_below(const TopoDS_Edge &e, const TopoDS_Face &f, double limit) {
  if (general_paths_only() || !BRep_Tool::SameParameter(e)) return false;
  TopLoc_Location curve_at, face_at;
  double a = 0, b = 0;
  const Handle(Geom_Curve) c = BRep_Tool::Curve(e, curve_at, a, b);
  const Handle(Geom_Surface) &s = BRep_Tool::Surface(f, face_at);
  if (c.IsNull() || s.IsNull() || c->DynamicType() != STANDARD_TYPE(Geom_Line) ||
      s->DynamicType() != STANDARD_TYPE(Geom_Plane))
    return false;
  const gp_Lin line = static_cast<const Geom_Line *>(c.get())->Lin().Transformed(curve_at.Transformation());
  const gp_Pln plane = static_cast<const Geom_Plane *>(s.get())->Pln().Transformed(face_at.Transformation());
  bool found = false;
  double worst = 0;
  for (int i = 1;; ++i) {
    Handle(Geom2d_Curve) pc;
    Handle(Geom_Surface) on;
    TopLoc_Location at;
    double pa = 0, pb = 0;
    BRep_Tool::CurveOnSurface(e, pc, on, at, pa, pb, i);
    if (pc.IsNull()) break;
    if (on != s || at != face_at) continue;
    if (pc->DynamicType() != STANDARD_TYPE(Geom2d_Line) || pa != a || pb != b) return false;
    found = true;
    for (double t : {a, b}) {
      const gp_Pnt2d uv = pc->Value(t);
      worst = std::max(worst, ElCLib::Value(t, line).Distance(ElSLib::Value(uv.X(), uv.Y(), plane)));
    }
  }
  constexpr double kRounding = 1e-9;
  return found && 1.00001 * (worst + kRounding) < limit;
}

}  // namespace

void set_needed_tolerances(const TopoDS_Shape &result, const TopTools_IndexedMapOfShape &edges,
                           const TopTools_MapOfShape &kept, bool vertices_too) {
  // Measured against the faces that use the edge now: a copied edge still carries its curve on
  // the stand-in, which no face uses any more.
  // The maps live only through this call: their entries come from one block store.
  const Handle(NCollection_IncAllocator) store = new NCollection_IncAllocator();
  TopTools_IndexedMapOfShape vertices(1, store);
  TopTools_IndexedDataMapOfShapeListOfShape edge_faces(1, store);
  map_shapes_and_ancestors(result, TopAbs_EDGE, TopAbs_FACE, edge_faces, true);
  ShapeAnalysis_Edge measure;
  for (int i = 1; i <= edges.Extent(); ++i) {
    const TopoDS_Edge &e = TopoDS::Edge(edges(i));
    const TopTools_ListOfShape *faces = edge_faces.Seek(e);
    if (BRep_Tool::Degenerated(e) || !faces) continue;
    double need = kMinTol;
    for (const TopoDS_Shape &f : *faces) {
      // A deviation under the floor leaves the need where it is.
      if (deviation_surely_below(e, TopoDS::Face(f), kMinTol)) continue;
      double deviation = 0;
      (void)measure.CheckSameParameter(e, TopoDS::Face(f), deviation);  // the answer compares with the old one
      need = std::max(need, deviation);
    }
    Handle(BRep_TEdge)::DownCast(e.TShape())->Tolerance(need);
    for (Explorer v(e, TopAbs_VERTEX); v.More(); v.Next())
      if (!kept.Contains(v.Current())) vertices.Add(v.Current());
  }
  if (vertices.IsEmpty() || !vertices_too) return;
  TopTools_IndexedDataMapOfShapeListOfShape vertex_edges(1, store);
  map_shapes_and_ancestors(result, TopAbs_VERTEX, TopAbs_EDGE, vertex_edges, true);
  // An edge's two ends are measured on a face in one go, and both its vertices ask: each use
  // measured once. (The measure reads the edge's tolerance, set above, never a vertex's.)
  struct EndNeeds {
    TopoDS_Shape edge, face;
    double first, last;
  };
  std::unordered_map<const void *, std::vector<EndNeeds>> measured;
  auto end_needs = [&](const TopoDS_Edge &e, const TopoDS_Face &f) -> const EndNeeds & {
    std::vector<EndNeeds> &seen = measured[key(e)];
    for (const EndNeeds &n : seen)
      if (n.edge.IsEqual(e) && n.face.IsEqual(f)) return n;
    EndNeeds n{e, f, 0, 0};
    (void)measure.CheckVertexTolerance(e, f, n.first, n.last);  // the needs are what counts
    seen.push_back(n);
    return seen.back();
  };
  for (int i = 1; i <= vertices.Extent(); ++i) {
    const TopoDS_Vertex &v = TopoDS::Vertex(vertices(i));
    double need = kMinTol;
    if (const TopTools_ListOfShape *around = vertex_edges.Seek(v))
      for (const TopoDS_Shape &x : *around) {
        const TopoDS_Edge &e = TopoDS::Edge(x);
        TopoDS_Vertex a, b;
        TopExp::Vertices(e, a, b);
        need = std::max(need, BRep_Tool::Tolerance(e));
        if (const TopTools_ListOfShape *faces = edge_faces.Seek(e))
          for (const TopoDS_Shape &f : *faces) {
            const EndNeeds &n = end_needs(e, TopoDS::Face(f));
            need = std::max({need, a.IsSame(v) ? n.first : 0.0, b.IsSame(v) ? n.last : 0.0});
          }
      }
    Handle(BRep_TVertex)::DownCast(v.TShape())->Tolerance(need);
  }
}

TopoDS_Shape apply_local_change(const TopoDS_Shape &shape, const LocalChange &change,
                                Handle(BRepTools_History) *history) {
  Handle(Modification) m = new Modification(shape, change);
  BRepTools_Modifier mod(shape, m);
  if (!mod.IsDone()) return TopoDS_Shape();
  TopoDS_Shape out = mod.ModifiedShape(shape);
  if (history || change.fresh_tolerances) {
    Handle(BRepTools_History) h = new BRepTools_History();
    // The maps live only through this call: their entries come from one block store.
    const Handle(NCollection_IncAllocator) store = new NCollection_IncAllocator();
    TopTools_IndexedMapOfShape subs(1, store);
    for (TopAbs_ShapeEnum t : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX}) map_shapes(shape, t, subs);
    for (int i = 1; i <= subs.Extent(); ++i) {
      TopoDS_Shape n = mod.ModifiedShape(subs(i));
      if (!n.IsNull() && !n.IsSame(subs(i))) h->AddModified(subs(i), n);
    }
    if (change.fresh_tolerances) fit_tolerances(out, shape, change, h, store);
    if (history) *history = h;
  }
  return out;
}

QZ_error_t rebind_body(Session &s, QZ_tag_t body, const TopoDS_Shape &shape, const Handle(BRepTools_History) &history,
                       RebindOutcome *outcome) {
  RebindRequest req;
  req.sources.push_back(body);
  req.results.push_back(shape);
  req.history = history;
  return rebind(s, req, outcome);
}

int change_body(Session &s, QZ_tag_t body, const LocalChange &change, bool check_fa_fa,
                std::vector<TrackRecord> *tracking, bool validate) {
  const BodyData *bd = body_data(s, body);
  if (!bd) return QZ_local_status_failed_c;
  Handle(BRepTools_History) history;
  TopoDS_Shape out;
  try {
    out = apply_local_change(bd->shape, change, &history);
  } catch (const Standard_Failure &) {
    out.Nullify();
  }
  if (out.IsNull()) return QZ_local_status_failed_c;
  if (validate && !shape_is_valid(out, check_fa_fa)) return QZ_local_status_invalid_c;
  std::vector<QZ_tag_t> faces;
  for (size_t i = 0; i < bd->view->face_shapes.size(); ++i)
    if (change.faces.count(bd->view->face_shapes[i].TShape().get())) faces.push_back(bd->faces[i]);
  if (rebind_body(s, body, out, history, nullptr)) return QZ_local_status_failed_c;
  if (tracking)
    for (QZ_tag_t f : faces)
      if (s.find(f)) tracking->push_back(TrackRecord{QZ_TOPOL_track_derive_c, {f}, {QZ_CLASS_face}, {f}});
  return QZ_local_status_ok_c;
}

}  // namespace qzk
