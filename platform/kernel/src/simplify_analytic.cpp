// Free-form faces that are cylinders, cones, spheres or tori become them, and free-form edges that
// are straight or circular become lines or circles, within the fit tolerance: lofted and swept
// bends come out as the cylinders they are. The shape is rebuilt around the new geometry (its
// curves on the new surfaces projected again); a face whose boundary wraps a seam or pole keeps
// its geometry.
#include "kernel_extras.h"
#include "explore.h"
#include "local_ops.h"

#include <BRepTools_History.hxx>
#include <BRepTools_Modification.hxx>
#include <BRepTools_Modifier.hxx>
#include <BRep_Tool.hxx>
#include <GCE2d_MakeSegment.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomLProp_SLProps.hxx>
#include <GeomProjLib.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <gce_MakeCirc.hxx>
#include <gp_Circ.hxx>
#include <gp_Lin.hxx>

#include <cmath>
#include <unordered_map>
#include <vector>

namespace qzk {
namespace {

constexpr double kFit = 1.0e-7;       // the largest gap between the free form and its analytic twin
constexpr double kSameAxis = 1.0e-7;  // directions of circle planes that count as one
constexpr int kSamples = 9;           // points along an iso curve
constexpr int kGrid = 7;              // points across a face, each way, for the final comparison

bool free_form(const Handle(Geom_Surface) &s) {
  return s->IsKind(STANDARD_TYPE(Geom_BSplineSurface)) || s->IsKind(STANDARD_TYPE(Geom_BezierSurface));
}
bool free_form(const Handle(Geom_Curve) &c) {
  return c->IsKind(STANDARD_TYPE(Geom_BSplineCurve)) || c->IsKind(STANDARD_TYPE(Geom_BezierCurve));
}

struct Iso {
  bool line = false, circle = false;
  gp_Circ circ;
};

// What a run of points is: on one line, on one circle, or neither.
Iso fit_points(const std::vector<gp_Pnt> &p) {
  Iso out;
  const gp_Pnt &a = p.front(), &b = p.back();
  if (a.Distance(b) > kFit) {
    const gp_Lin l(a, gp_Dir(gp_Vec(a, b)));
    bool on = true;
    for (const gp_Pnt &q : p) on = on && l.Distance(q) <= kFit;
    if (on) {
      out.line = true;
      return out;
    }
  }
  gce_MakeCirc mk(p.front(), p[p.size() / 2], p.back());
  if (!mk.IsDone()) return out;
  const gp_Circ c = mk.Value();
  for (const gp_Pnt &q : p) {
    const gp_Vec r(c.Location(), q);
    const double along = r.Dot(gp_Vec(c.Axis().Direction()));
    const double radial = std::sqrt(std::max(0.0, r.SquareMagnitude() - along * along));
    if (std::fabs(along) > kFit || std::fabs(radial - c.Radius()) > kFit) return out;
  }
  out.circle = true;
  out.circ = c;
  return out;
}

// The iso curve of the surface at the fixed value of one parameter, sampled across the other.
Iso fit_iso(const Handle(Geom_Surface) &s, bool fixed_u, double fixed, double t0, double t1) {
  std::vector<gp_Pnt> p;
  for (int i = 0; i < kSamples; ++i) {
    const double t = t0 + (t1 - t0) * i / (kSamples - 1);
    p.push_back(fixed_u ? s->Value(fixed, t) : s->Value(t, fixed));
  }
  return fit_points(p);
}

// The frame of an analytic surface about the axis, its reference direction away from the point so
// that a face around the point lies clear of the surface's seam.
gp_Ax3 frame_away_from(const gp_Pnt &origin, const gp_Dir &axis, const gp_Pnt &middle) {
  gp_Vec r(origin, middle);
  r -= gp_Vec(axis) * r.Dot(gp_Vec(axis));
  const gp_Dir x = r.Magnitude() > kFit                ? gp_Dir(-r)
                   : std::fabs(axis.X()) < 0.9 ? gp_Dir(axis.Crossed(gp::DX()))
                                                : gp_Dir(axis.Crossed(gp::DY()));
  return gp_Ax3(origin, axis, x);
}

// The analytic surface the free form is, within kFit over its bounds; null when none.
Handle(Geom_Surface) analytic_twin(const Handle(Geom_Surface) &s, double u0, double u1, double v0, double v1) {
  const double us[3] = {u0, 0.5 * (u0 + u1), u1}, vs[3] = {v0, 0.5 * (v0 + v1), v1};
  Iso a[3], b[3];  // a: u fixed (curves along v); b: v fixed (curves along u)
  for (int i = 0; i < 3; ++i) {
    a[i] = fit_iso(s, true, us[i], v0, v1);
    b[i] = fit_iso(s, false, vs[i], u0, u1);
  }
  const gp_Pnt middle = s->Value(us[1], vs[1]);
  auto all = [](const Iso *f, bool Iso::*what) { return f[0].*what && f[1].*what && f[2].*what; };
  Handle(Geom_Surface) twin;
  // Straight one way, circular the other: a cylinder or a cone about the circles' common axis.
  for (int pass = 0; pass < 2 && twin.IsNull(); ++pass) {
    const Iso *lines = pass ? b : a, *circles = pass ? a : b;
    if (!all(lines, &Iso::line) || !all(circles, &Iso::circle)) continue;
    const gp_Circ &c0 = circles[0].circ, &c2 = circles[2].circ;
    const gp_Dir axis = c0.Axis().Direction();
    if (!c2.Axis().Direction().IsParallel(axis, kSameAxis)) continue;
    const gp_Vec span(c0.Location(), c2.Location());
    const double h = span.Dot(gp_Vec(axis));
    if (span.Magnitude() > kFit && std::fabs(std::fabs(h) - span.Magnitude()) > kFit) continue;  // centres off one axis
    const gp_Ax3 frame = frame_away_from(c0.Location(), axis, middle);
    if (std::fabs(c0.Radius() - c2.Radius()) <= kFit) {
      twin = new Geom_CylindricalSurface(frame, c0.Radius());
    } else if (std::fabs(h) > kFit) {
      const double angle = std::atan((c2.Radius() - c0.Radius()) / h);
      twin = new Geom_ConicalSurface(frame, angle, c0.Radius());
    }
  }
  // Circular both ways: a sphere when one family shares its centre and radius, else a torus whose
  // tube circles are one family.
  if (twin.IsNull() && all(a, &Iso::circle) && all(b, &Iso::circle)) {
    for (int pass = 0; pass < 2 && twin.IsNull(); ++pass) {
      const Iso *f = pass ? b : a, *g = pass ? a : b;
      const gp_Circ &c0 = f[0].circ, &c1 = f[1].circ, &c2 = f[2].circ;
      if (c0.Location().Distance(c2.Location()) <= kFit && std::fabs(c0.Radius() - c2.Radius()) <= kFit &&
          c0.Location().Distance(c1.Location()) <= kFit) {
        twin = new Geom_SphericalSurface(frame_away_from(c0.Location(), g[1].circ.Axis().Direction(), middle),
                                         c0.Radius());
      } else if (std::fabs(c0.Radius() - c2.Radius()) <= kFit && std::fabs(c0.Radius() - c1.Radius()) <= kFit) {
        // f: tube circles; their centres lie on the torus's major circle.
        gce_MakeCirc major(c0.Location(), c1.Location(), c2.Location());
        if (!major.IsDone()) continue;
        const gp_Circ m = major.Value();
        twin = new Geom_ToroidalSurface(frame_away_from(m.Location(), m.Axis().Direction(), middle), m.Radius(),
                                        c0.Radius());
      }
    }
  }
  if (twin.IsNull()) return twin;
  for (int i = 0; i < kGrid; ++i)
    for (int j = 0; j < kGrid; ++j) {
      const gp_Pnt p = s->Value(u0 + (u1 - u0) * i / (kGrid - 1), v0 + (v1 - v0) * j / (kGrid - 1));
      const double d = analytic_distance(twin, p);
      if (d < 0 || d > kFit) return nullptr;
    }
  return twin;
}

// The line or circle a free-form curve runs along over [t0, t1], within kFit, starting where the
// curve starts and running its way (parameter 0 at its start); null when none.
Handle(Geom_Curve) curve_twin(const Handle(Geom_Curve) &c, double t0, double t1) {
  std::vector<gp_Pnt> p;
  for (int i = 0; i < 2 * kSamples; ++i) p.push_back(c->Value(t0 + (t1 - t0) * i / (2 * kSamples - 1)));
  const Iso f = fit_points(p);
  if (f.line) return new Geom_Line(gp_Lin(p.front(), gp_Dir(gp_Vec(p.front(), p.back()))));
  if (!f.circle) return nullptr;
  gp_Circ circ = f.circ;
  const gp_Vec x(circ.Location(), p.front());
  gp_Dir n = circ.Axis().Direction();
  if (gp_Vec(n).Dot(x.Crossed(gp_Vec(circ.Location(), p[1]))) < 0) n.Reverse();
  circ.SetPosition(gp_Ax2(circ.Location(), n, gp_Dir(x)));
  return new Geom_Circle(circ);
}

// The new geometry of each face and edge that has an analytic twin; BRepTools_Modifier rebuilds
// the shape around it.
class ToAnalytic : public BRepTools_Modification {
 public:
  std::unordered_map<const void *, std::pair<Handle(Geom_Surface), bool>> surfaces;  // twin, faces the other way
  std::unordered_map<const void *, Handle(Geom_Curve)> curves;

  Standard_Boolean NewSurface(const TopoDS_Face &F, Handle(Geom_Surface) &S, TopLoc_Location &L, Standard_Real &Tol,
                              Standard_Boolean &RevWires, Standard_Boolean &RevFace) override {
    auto it = surfaces.find(F.TShape().get());
    if (it == surfaces.end()) return Standard_False;
    S = it->second.first;
    L = TopLoc_Location();
    Tol = BRep_Tool::Tolerance(F);
    RevWires = Standard_False;
    RevFace = it->second.second;
    return Standard_True;
  }
  Standard_Boolean NewCurve(const TopoDS_Edge &E, Handle(Geom_Curve) &C, TopLoc_Location &L,
                            Standard_Real &Tol) override {
    auto it = curves.find(E.TShape().get());
    if (it == curves.end()) return Standard_False;
    C = it->second;
    L = TopLoc_Location();
    Tol = BRep_Tool::Tolerance(E);
    return Standard_True;
  }
  Standard_Boolean NewPoint(const TopoDS_Vertex &, gp_Pnt &, Standard_Real &) override { return Standard_False; }
  Standard_Boolean NewCurve2d(const TopoDS_Edge &E, const TopoDS_Face &F, const TopoDS_Edge &, const TopoDS_Face &,
                              Handle(Geom2d_Curve) &C, Standard_Real &Tol) override {
    const bool new_face = surfaces.count(F.TShape().get()) != 0, new_edge = curves.count(E.TShape().get()) != 0;
    if (!new_face && !new_edge) return Standard_False;
    Handle(Geom_Surface) surf = new_face ? surfaces[F.TShape().get()].first : BRep_Tool::Surface(F);
    Handle(Geom_Curve) curve;
    double t0, t1;
    if (new_edge) {
      curve = curves[E.TShape().get()];
      range_on(E, curve, &t0, &t1);
    } else {
      curve = BRep_Tool::Curve(E, t0, t1);
    }
    if (curve.IsNull()) return Standard_False;
    double reached = 0;
    C = GeomProjLib::Curve2d(curve, t0, t1, surf, reached);
    if (C.IsNull()) failed = true;
    Tol = std::max(BRep_Tool::Tolerance(E), reached);
    return !C.IsNull();
  }
  Standard_Boolean NewParameter(const TopoDS_Vertex &V, const TopoDS_Edge &E, Standard_Real &P,
                                Standard_Real &Tol) override {
    auto it = curves.find(E.TShape().get());
    if (it == curves.end()) return Standard_False;
    double t0, t1;
    range_on(E, it->second, &t0, &t1);
    if (V.Orientation() == TopAbs_FORWARD) {
      P = t0;
    } else if (V.Orientation() == TopAbs_REVERSED) {
      P = t1;
    } else {
      GeomAPI_ProjectPointOnCurve on(BRep_Tool::Pnt(V), it->second);
      if (on.NbPoints() == 0) return Standard_False;
      P = on.LowerDistanceParameter();
    }
    Tol = BRep_Tool::Tolerance(V);
    return Standard_True;
  }
  GeomAbs_Shape Continuity(const TopoDS_Edge &E, const TopoDS_Face &F1, const TopoDS_Face &F2, const TopoDS_Edge &,
                           const TopoDS_Face &, const TopoDS_Face &) override {
    return BRep_Tool::Continuity(E, F1, F2);
  }

  bool failed = false;

 private:
  // The new curve's range over the edge: from its start vertex round to its end.
  static void range_on(const TopoDS_Edge &E, const Handle(Geom_Curve) &c, double *t0, double *t1) {
    double a, b;
    Handle(Geom_Curve) old = BRep_Tool::Curve(E, a, b);
    GeomAPI_ProjectPointOnCurve p1(old->Value(b), c);
    *t0 = 0;  // the circle starts at the edge's start
    *t1 = p1.NbPoints() ? p1.LowerDistanceParameter() : 0;
    if (c->IsPeriodic() && *t1 <= Precision::PConfusion()) *t1 += c->Period();
  }
};

// Whether the face's boundary may be drawn on a new surface: no seam and no pole.
bool plain_boundary(const TopoDS_Face &f) {
  for (Explorer e(f, TopAbs_EDGE); e.More(); e.Next()) {
    const TopoDS_Edge &edge = TopoDS::Edge(e.Current());
    if (BRep_Tool::Degenerated(edge) || BRep_Tool::IsClosed(edge, f)) return false;
  }
  return true;
}

}  // namespace

TopoDS_Shape analytic_shape(const TopoDS_Shape &shape, const std::vector<TopoDS_Shape> *only_faces,
                            Handle(BRepTools_History) *history, std::vector<TopoDS_Shape> *changed) {
  Handle(ToAnalytic) mod = new ToAnalytic();
  std::vector<TopoDS_Shape> found;
  auto listed = [&](const TopoDS_Shape &f) {
    if (!only_faces) return true;
    for (const TopoDS_Shape &g : *only_faces)
      if (g.IsSame(f)) return true;
    return false;
  };
  for (Explorer x(shape, TopAbs_FACE); x.More(); x.Next()) {
    const TopoDS_Face f = TopoDS::Face(x.Current());
    if (mod->surfaces.count(f.TShape().get()) || !listed(f)) continue;
    TopLoc_Location loc;
    Handle(Geom_Surface) s = BRep_Tool::Surface(f, loc);
    if (s.IsNull() || !free_form(s) || !plain_boundary(f)) continue;
    if (!loc.IsIdentity()) s = Handle(Geom_Surface)::DownCast(s->Transformed(loc.Transformation()));
    double u0, u1, v0, v1;
    s->Bounds(u0, u1, v0, v1);
    Handle(Geom_Surface) twin = analytic_twin(s, u0, u1, v0, v1);
    if (twin.IsNull()) continue;
    GeomLProp_SLProps was(s, 0.5 * (u0 + u1), 0.5 * (v0 + v1), 1, kFit);
    const gp_Pnt mid = s->Value(0.5 * (u0 + u1), 0.5 * (v0 + v1));
    const gp_Pnt2d at = ShapeAnalysis_Surface(twin).ValueOfUV(mid, kFit);
    GeomLProp_SLProps now(twin, at.X(), at.Y(), 1, kFit);
    if (!was.IsNormalDefined() || !now.IsNormalDefined()) continue;
    mod->surfaces[f.TShape().get()] = {twin, was.Normal().Dot(now.Normal()) < 0};
    found.push_back(f);
  }
  for (Explorer x(shape, TopAbs_EDGE); x.More(); x.Next()) {
    const TopoDS_Edge e = TopoDS::Edge(x.Current());
    if (mod->curves.count(e.TShape().get()) || BRep_Tool::Degenerated(e)) continue;
    double t0, t1;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, t0, t1);
    if (c.IsNull() || !free_form(c)) continue;
    if (only_faces) {
      bool of_listed = false;
      for (const TopoDS_Shape &f : *only_faces)
        for (Explorer y(f, TopAbs_EDGE); y.More() && !of_listed; y.Next()) of_listed = y.Current().IsSame(e);
      if (!of_listed) continue;
    }
    TopoDS_Vertex a, b;
    TopExp::Vertices(e, a, b);
    if (a.IsNull() || b.IsNull() || a.IsSame(b)) continue;  // closed edges keep their curve
    if (Handle(Geom_Curve) twin = curve_twin(c, t0, t1)) {
      mod->curves[e.TShape().get()] = twin;
      found.push_back(e);
    }
  }
  if (found.empty()) return TopoDS_Shape();
  BRepTools_Modifier modifier(shape, mod);
  if (!modifier.IsDone() || mod->failed) return TopoDS_Shape();
  const TopoDS_Shape out = modifier.ModifiedShape(shape);
  Handle(BRepTools_History) h = new BRepTools_History();
  for (TopAbs_ShapeEnum t : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX})
    for (Explorer x(shape, t); x.More(); x.Next()) {
      const TopoDS_Shape &m = modifier.ModifiedShape(x.Current());
      if (!m.IsNull() && !m.IsSame(x.Current())) h->AddModified(x.Current(), m);
    }
  if (history) *history = h;
  if (changed) *changed = found;
  return out;
}

}  // namespace qzk
