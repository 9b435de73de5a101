// Thickening a sheet into a solid: the sheet is first moved front along its normals (its faces
// keep their tags there), then OpenCASCADE's simple thick-solid builder adds the back faces and
// a side face on every boundary edge (a sheet of planes and cylinders has that solid built in
// closed form, thicken_direct.cpp). Nothing changes unless the solid is valid.
#include "band_seam.h"
#include "boolean_support.h"
#include "explore.h"
#include "input_checks.h"
#include "local_ops.h"
#include "thicken_direct.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepOffsetAPI_MakeOffsetShape.hxx>
#include <BRepOffsetAPI_MakeThickSolid.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepLib.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GC_MakeSegment.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <IntAna_QuadQuadGeo.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierCurve.hxx>
#include <BRepTools.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomLProp_SLProps.hxx>
#include <ElCLib.hxx>
#include <Geom_Circle.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <gp_Torus.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Standard_Failure.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <Precision.hxx>
#include <ShapeFix_Edge.hxx>
#include <ShapeFix_Face.hxx>
#include <TopAbs.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

using namespace qzk;

namespace {

int g_closed_forms = 0;

struct Thickened {
  QZ_error_t code = QZ_ERROR_no_errors;  // a geometric failure: 1037, 5032 or 5035
  std::vector<QZ_tag_t> sheet_faces, back_faces;
  std::vector<TrackRecord> records;
};

// OpenCASCADE's simple thick solid fits each side wall's plane through points of its edges, so a
// wall standing on an arc comes out a hair off the arc's plane (some 1e-11 rad): enough for the
// merge of coplanar faces to keep it apart from its neighbours. Such a wall goes onto the arc's own
// plane, facing the same way. The sheet's faces and their back faces are left as they are.
TopoDS_Shape exact_wall_planes(const TopoDS_Shape &solid, const TopTools_MapOfShape &layer_faces,
                               BRepTools_ReShape *reshape) {
  constexpr double kTilt = 1e-9, kOff = 1e-8;
  BRep_Builder bb;
  bool any = false;
  for (Explorer f(solid, TopAbs_FACE); f.More(); f.Next()) {
    const TopoDS_Face &face = TopoDS::Face(f.Current());
    if (layer_faces.Contains(face)) continue;
    const BRepAdaptor_Surface surface(face, false);
    if (surface.GetType() != GeomAbs_Plane) continue;
    const gp_Pln fitted = surface.Plane();
    for (Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
      const BRepAdaptor_Curve curve(TopoDS::Edge(e.Current()));
      if (curve.GetType() != GeomAbs_Circle) continue;
      const gp_Circ arc = curve.Circle();
      gp_Dir normal = arc.Axis().Direction();
      if (normal.Dot(fitted.Axis().Direction()) < 0) normal.Reverse();
      const double tilt = normal.Angle(fitted.Axis().Direction()), off = fitted.Distance(arc.Location());
      if (tilt > kTilt || off > kOff || (tilt == 0 && off == 0)) break;
      TopoDS_Face exact;
      bb.MakeFace(exact, new Geom_Plane(gp_Pln(arc.Location(), normal)), BRep_Tool::Tolerance(face));
      exact.Orientation(face.Orientation());
      for (TopoDS_Iterator w(face); w.More(); w.Next()) bb.Add(exact, w.Value());
      reshape->Replace(face, exact);
      any = true;
      break;
    }
  }
  return any ? reshape->Apply(solid, TopAbs_FACE) : solid;
}

// The fits of the thick solid builder lie this close to the geometry they stand for, with room
// to spare.
constexpr double kNear = 1e-5;

bool free_form(const Handle(Geom_Curve) &c) {
  return c->IsKind(STANDARD_TYPE(Geom_BSplineCurve)) || c->IsKind(STANDARD_TYPE(Geom_BezierCurve));
}

// A wall the builder fitted as a B-surface along an arc of a planar sheet is a cylinder: the one
// of the arc, when the wall lies on it. Null for any other face.
Handle(Geom_Surface) exact_wall_cylinder(const TopoDS_Face &face) {
  const Handle(Geom_Surface) fitted = BRep_Tool::Surface(face);
  if (fitted.IsNull() || analytic_distance(fitted, gp_Pnt()) >= 0) return nullptr;
  for (Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
    double a = 0, b = 0;
    const Handle(Geom_Circle) arc = Handle(Geom_Circle)::DownCast(BRep_Tool::Curve(TopoDS::Edge(e.Current()), a, b));
    if (arc.IsNull()) continue;
    const Handle(Geom_Surface) cylinder = new Geom_CylindricalSurface(arc->Position(), arc->Radius());
    double u0, u1, v0, v1;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    constexpr int kSamples = 6;
    bool on = true;
    for (int i = 0; i <= kSamples && on; ++i)
      for (int j = 0; j <= kSamples && on; ++j)
        on = analytic_distance(cylinder, fitted->Value(u0 + (u1 - u0) * i / kSamples, v0 + (v1 - v0) * j / kSamples)) <=
             kNear;
    if (on) return cylinder;
  }
  return nullptr;
}

// The lines, circles and ellipses in which two planes, cylinders, cones, spheres or tori meet, found in
// closed form. OpenCASCADE's general intersector also walks the surfaces' bounds, and on a plane
// and a cylinder turned off the axes (crossing or touching) that walk may never end; the closed
// forms always return. Empty where the pair meets in another curve or has no closed form.
std::vector<Handle(Geom_Curve)> conics_where_they_meet(const Handle(Geom_Surface) &s1, const Handle(Geom_Surface) &s2) {
  GeomAdaptor_Surface a1(s1), a2(s2);
  // The closed forms take the pair in this order of kinds.
  const auto rank = [](GeomAbs_SurfaceType t) {
    switch (t) {
      case GeomAbs_Plane: return 0;
      case GeomAbs_Cylinder: return 1;
      case GeomAbs_Sphere: return 2;
      case GeomAbs_Cone: return 3;
      case GeomAbs_Torus: return 4;
      default: return -1;
    }
  };
  int r1 = rank(a1.GetType()), r2 = rank(a2.GetType());
  if (r1 < 0 || r2 < 0) return {};
  const GeomAdaptor_Surface &p = r1 <= r2 ? a1 : a2, &q = r1 <= r2 ? a2 : a1;
  const double tol = Precision::Confusion(), tol_angle = Precision::Angular();
  IntAna_QuadQuadGeo meet;
  try {
    switch (rank(p.GetType()) * 5 + rank(q.GetType())) {
      case 0: meet.Perform(p.Plane(), q.Plane(), tol_angle, tol); break;
      case 1: meet.Perform(p.Plane(), q.Cylinder(), tol_angle, tol); break;
      case 2: meet.Perform(p.Plane(), q.Sphere()); break;
      case 3: meet.Perform(p.Plane(), q.Cone(), tol_angle, tol); break;
      case 4: meet.Perform(p.Plane(), q.Torus(), tol); break;
      case 6: meet.Perform(p.Cylinder(), q.Cylinder(), tol); break;
      case 7: meet.Perform(p.Cylinder(), q.Sphere(), tol); break;
      case 8: meet.Perform(p.Cylinder(), q.Cone(), tol); break;
      case 9: meet.Perform(p.Cylinder(), q.Torus(), tol); break;
      case 12: meet.Perform(p.Sphere(), q.Sphere(), tol); break;
      case 13: meet.Perform(p.Sphere(), q.Cone(), tol); break;
      case 14: meet.Perform(p.Sphere(), q.Torus(), tol); break;
      case 18: meet.Perform(p.Cone(), q.Cone(), tol); break;
      case 19: meet.Perform(p.Cone(), q.Torus(), tol); break;
      case 24: meet.Perform(p.Torus(), q.Torus(), tol); break;
      default: return {};
    }
    if (!meet.IsDone()) return {};
    std::vector<Handle(Geom_Curve)> out;
    // A circle about the axis of the cylinder, cone, sphere or torus it lies on takes that
    // surface's frame, as the general intersector gives it: the edge's arc then has the same
    // parameters as the surface's own arcs, which later operations on the solid count on.
    const auto on_frame = [&](gp_Circ c) {
      const gp_Ax3 frame = q.GetType() == GeomAbs_Cylinder ? q.Cylinder().Position()
                           : q.GetType() == GeomAbs_Cone   ? q.Cone().Position()
                           : q.GetType() == GeomAbs_Sphere ? q.Sphere().Position()
                                                           : q.Torus().Position();
      if (frame.Direction().IsParallel(c.Axis().Direction(), Precision::Angular()))
        c.SetPosition(gp_Ax2(c.Location(), frame.Direction(), frame.XDirection()));
      return c;
    };
    for (int i = 1; i <= meet.NbSolutions(); ++i) switch (meet.TypeInter()) {
        case IntAna_Line: out.push_back(new Geom_Line(meet.Line(i))); break;
        case IntAna_Circle: out.push_back(new Geom_Circle(on_frame(meet.Circle(i)))); break;
        case IntAna_Ellipse: out.push_back(new Geom_Ellipse(meet.Ellipse(i))); break;
        default: return {};
      }
    return out;
  } catch (const Standard_Failure &) {
    return {};
  }
}

// The edge's curve as the intersection of its two faces' surfaces (as `surface_of` gives them),
// when those are planes, cylinders, cones, spheres or tori meeting there in a line, circle or
// ellipse near the fitted curve; null otherwise. It runs the way the edge's curve runs.
template <typename SurfaceOf>
Handle(Geom_Curve) exact_curve_of(const TopoDS_Edge &e, const TopTools_ListOfShape &faces, SurfaceOf surface_of) {
  double a = 0, b = 0;
  const Handle(Geom_Curve) fitted = BRep_Tool::Curve(e, a, b);
  if (fitted.IsNull() || faces.Extent() != 2 || !free_form(fitted)) return nullptr;
  const Handle(Geom_Surface) s1 = surface_of(TopoDS::Face(faces.First())), s2 = surface_of(TopoDS::Face(faces.Last()));
  const gp_Pnt mid = fitted->Value(0.5 * (a + b));
  if (analytic_distance(s1, mid) < 0 || analytic_distance(s2, mid) < 0) return nullptr;
  Handle(Geom_Curve) best;
  double nearest = kNear;
  for (const Handle(Geom_Curve) &c : conics_where_they_meet(s1, s2)) {
    GeomAPI_ProjectPointOnCurve on(mid, c);
    if (on.NbPoints() > 0 && on.LowerDistance() < nearest) nearest = on.LowerDistance(), best = c;
  }
  if (best.IsNull()) return nullptr;
  constexpr int kSamples = 8;
  for (int i = 0; i <= kSamples; ++i) {
    GeomAPI_ProjectPointOnCurve on(fitted->Value(a + (b - a) * i / kSamples), best);
    if (on.NbPoints() == 0 || on.LowerDistance() > kNear) return nullptr;
  }
  gp_Pnt p, q;
  gp_Vec along, was;
  GeomAPI_ProjectPointOnCurve at(mid, best);
  best->D1(at.LowerDistanceParameter(), p, along);
  fitted->D1(0.5 * (a + b), q, was);
  return along.Dot(was) < 0 ? best->Reversed() : best;
}

// The seam of a wall round a whole circle: the cylinder's ruling it was fitted along, running the
// way the fit runs; null when the fit strays from it.
Handle(Geom_Curve) exact_seam_of(const TopoDS_Edge &e, const Handle(Geom_Surface) &cylinder) {
  double a = 0, b = 0;
  const Handle(Geom_Curve) fitted = BRep_Tool::Curve(e, a, b);
  const Handle(Geom_CylindricalSurface) cyl = Handle(Geom_CylindricalSurface)::DownCast(cylinder);
  if (fitted.IsNull() || cyl.IsNull()) return nullptr;
  const gp_Pnt p = fitted->Value(a), q = fitted->Value(b);
  if (p.Distance(q) < Precision::Confusion()) return nullptr;
  const Handle(Geom_Line) ruling = new Geom_Line(p, gp_Dir(gp_Vec(p, q)));
  if (!ruling->Lin().Direction().IsParallel(cyl->Axis().Direction(), Precision::Angular())) return nullptr;
  constexpr int kSamples = 8;
  for (int i = 0; i <= kSamples; ++i) {
    const gp_Pnt x = fitted->Value(a + (b - a) * i / kSamples);
    if (ruling->Lin().Distance(x) > kNear || analytic_distance(cylinder, x) > kNear) return nullptr;
  }
  return Handle(Geom_Curve)(ruling);
}

bool has_seam(const TopoDS_Face &face) {
  for (Explorer e(face, TopAbs_EDGE); e.More(); e.Next())
    if (BRep_Tool::IsClosed(TopoDS::Edge(e.Current()), face)) return true;
  return false;
}

// A wall the builder fitted round a whole circle of the sheet (a hole's, say) is that circle's
// cylinder. The local change cannot put it there (its seam's two curves are not remade), so the
// face is made again on the cylinder from its own edges, which take their curves on it; the solid
// as it was when that face is not sound. The history takes the replacement.
TopoDS_Shape exact_closed_walls(const TopoDS_Shape &solid, const Handle(BRepTools_History) &history) {
  BRepTools_ReShape reshape;
  bool any = false;
  for (Explorer f(solid, TopAbs_FACE); f.More(); f.Next()) {
    const TopoDS_Face &face = TopoDS::Face(f.Current());
    if (!has_seam(face)) continue;
    const Handle(Geom_Surface) cylinder = exact_wall_cylinder(face);
    if (cylinder.IsNull()) continue;
    BRep_Builder bb;
    bool ruled = true;
    for (Explorer e(face, TopAbs_EDGE); e.More() && ruled; e.Next()) {
      const TopoDS_Edge &seam = TopoDS::Edge(e.Current());
      if (!BRep_Tool::IsClosed(seam, face)) continue;
      const Handle(Geom_Curve) ruling = exact_seam_of(seam, cylinder);
      TopoDS_Vertex from, to;
      TopExp::Vertices(TopoDS::Edge(seam.Oriented(TopAbs_FORWARD)), from, to);
      ruled = !ruling.IsNull() && !from.IsNull() && !to.IsNull();
      if (!ruled) break;
      // The ruling runs from the fit's start; the edge's range goes with it.
      bb.UpdateEdge(seam, ruling, BRep_Tool::Tolerance(seam));
      bb.Range(seam, 0, BRep_Tool::Pnt(from).Distance(BRep_Tool::Pnt(to)));
    }
    if (!ruled) continue;
    // The loops keep running as they did about the face's normal, so the cylinder's normal must be
    // the old surface's there: the cylinder the other way round where it faces away.
    const TopoDS_Face forward = TopoDS::Face(face.Oriented(TopAbs_FORWARD));
    gp_Pnt at;
    const gp_Dir was_normal = face_normal(forward, &at);
    GeomAPI_ProjectPointOnSurf on(at, cylinder);
    if (on.NbPoints() == 0) continue;
    double u = 0, v = 0;
    on.LowerDistanceParameters(u, v);
    GeomLProp_SLProps props(cylinder, u, v, 1, Precision::Confusion());
    if (!props.IsNormalDefined()) continue;
    const Handle(Geom_Surface) facing = props.Normal().Dot(was_normal) > 0 ? cylinder : cylinder->UReversed();
    TopoDS_Face onto;
    bb.MakeFace(onto, facing, BRep_Tool::Tolerance(face));
    for (TopoDS_Iterator w(forward); w.More(); w.Next()) bb.Add(onto, w.Value());
    ShapeFix_Face fix(onto);
    fix.FixOrientationMode() = 0;
    fix.Perform();
    onto = fix.Face();
    // The face must keep its own edges (shared with its neighbours) and face the way it did.
    TopTools_IndexedMapOfShape was, now;
    map_shapes(face, TopAbs_EDGE, was);
    map_shapes(onto, TopAbs_EDGE, now);
    bool same = was.Extent() == now.Extent();
    for (int i = 1; same && i <= was.Extent(); ++i) same = now.Contains(was(i));
    if (!same) continue;
    onto.Orientation(face.Orientation());
    reshape.Replace(face, onto);
    any = true;
  }
  if (!any) return solid;
  const TopoDS_Shape out = reshape.Apply(solid);
  if (!shape_is_valid(out, false)) return solid;
  history->Merge(reshape.History());
  return out;
}

// OpenCASCADE's thick solid fits B-curves to the offsets of the sheet's edges and to the walls'
// edges. Where the two faces of such an edge meet in a line, circle or ellipse, that curve goes
// onto the edge (its vertices follow), so a sheet of lines and circles on planes and cylinders
// thickens into a solid of lines and circles. The solid as it was when none is found; the
// history maps what changed (the caller checks the exact solid).
TopoDS_Shape exact_edges(const TopoDS_Shape &solid, Handle(BRepTools_History) *history) {
  TopTools_IndexedDataMapOfShapeListOfShape edge_faces;
  map_shapes_and_ancestors(solid, TopAbs_EDGE, TopAbs_FACE, edge_faces, true);
  LocalChange change;
  std::unordered_map<const void *, Handle(Geom_Surface)> walls;
  for (Explorer f(solid, TopAbs_FACE); f.More(); f.Next()) {
    const TopoDS_Face &face = TopoDS::Face(f.Current());
    if (Handle(Geom_Surface) cylinder = exact_wall_cylinder(face)) {
      if (has_seam(face)) {
        // A wall round a whole circle goes onto its cylinder afterwards; its edges now.
        walls[face.TShape().get()] = cylinder;
        continue;
      }
      gp_Pnt at;
      const gp_Dir was = face_normal(face, &at);
      GeomAPI_ProjectPointOnSurf on(at, cylinder);
      double u = 0, v = 0;
      if (on.NbPoints() > 0) on.LowerDistanceParameters(u, v);
      GeomLProp_SLProps props(cylinder, u, v, 1, Precision::Confusion());
      if (on.NbPoints() == 0 || !props.IsNormalDefined()) continue;
      // The face keeps its side: it turns against the cylinder's normal when that faces away.
      const bool along = props.Normal().Dot(was) > 0;
      change.faces[face.TShape().get()] = LocalChange::Face{cylinder, (face.Orientation() == TopAbs_FORWARD) != along};
    }
  }
  const auto surface_of = [&](const TopoDS_Face &f) {
    auto it = change.faces.find(f.TShape().get());
    if (it != change.faces.end()) return it->second.surface;
    auto wall = walls.find(f.TShape().get());
    return wall != walls.end() ? wall->second : BRep_Tool::Surface(f);
  };
  for (int i = 1; i <= edge_faces.Extent(); ++i) {
    const TopoDS_Edge &e = TopoDS::Edge(edge_faces.FindKey(i));
    const TopoDS_Face &first = TopoDS::Face(edge_faces(i).First());
    if (edge_faces(i).Extent() == 1 && walls.count(first.TShape().get()) && BRep_Tool::IsClosed(e, first)) {
      continue;  // the engine cannot remake a seam's two curves: it goes with its wall
    } else if (Handle(Geom_Curve) c = exact_curve_of(e, edge_faces(i), surface_of)) {
      change.curves[e.TShape().get()] = c;
    } else if (BRep_Tool::Tolerance(e) > Precision::Confusion() && !BRep_Tool::Degenerated(e)) {
      // An exact edge the builder gave a looser tolerance than it needs keeps its curve and is
      // measured again with the others.
      double a = 0, b = 0;
      const Handle(Geom_Curve) own = BRep_Tool::Curve(e, a, b);
      if (!own.IsNull() && (own->IsKind(STANDARD_TYPE(Geom_Line)) || own->IsKind(STANDARD_TYPE(Geom_Circle))))
        change.curves[e.TShape().get()] = own;
    }
  }
  // Every vertex is made again where it is, so that it takes the tolerance its exact curves need
  // rather than the one fits asked for on the way (a sheet's stand-in surface, the builder's).
  for (Explorer v(solid, TopAbs_VERTEX); v.More(); v.Next())
    if (BRep_Tool::Tolerance(TopoDS::Vertex(v.Current())) > Precision::Confusion())
      change.points.emplace(v.Current().TShape().get(), BRep_Tool::Pnt(TopoDS::Vertex(v.Current())));
  Handle(BRepTools_History) h = new BRepTools_History();
  TopoDS_Shape exact = solid;
  if (!change.empty()) {
    change.fresh_tolerances = change.fresh_vertex_tolerances = true;
    try {
      exact = apply_local_change(solid, change, &h);
    } catch (const Standard_Failure &) {
      return solid;
    }
    if (exact.IsNull()) return solid;
  }
  exact = exact_closed_walls(exact, h);
  if (exact.IsSame(solid)) return solid;
  *history = h;
  return exact;
}

// The arc of a layer of a torus band's section from its end `from` (at p[0]) through p[1] to its
// end `to` (at p[2]), on the circle about the tube's centre in the half-plane of the section, built
// in that plane: a circle through three points lies in it only to rounding, and revolving it then
// gives a surface of revolution, not the torus. Null when p[1] lies on the axis.
TopoDS_Edge meridian_arc(const gp_Torus &torus, const gp_Pnt p[3], const TopoDS_Vertex &from, const TopoDS_Vertex &to) {
  const gp_Lin axis(torus.Axis());
  const gp_Pnt on_axis = ElCLib::Value(ElCLib::Parameter(axis, p[1]), axis);
  gp_Vec radial(on_axis, p[1]);
  radial -= radial.Dot(gp_Vec(axis.Direction())) * gp_Vec(axis.Direction());
  if (radial.Magnitude() < Precision::Confusion()) return TopoDS_Edge();
  const gp_Dir out(radial);
  const gp_Pnt centre = torus.Location().Translated(torus.MajorRadius() * gp_Vec(out));
  const gp_Circ circle(gp_Ax2(centre, gp_Dir(gp_Vec(axis.Direction()).Crossed(gp_Vec(out))), out),
                       centre.Distance(p[0]));
  double a = ElCLib::Parameter(circle, p[0]), b = ElCLib::Parameter(circle, p[2]);
  const double m = ElCLib::Parameter(circle, p[1]);
  // The trim that runs from p[0] through p[1] to p[2]; when it runs the other way, the edge does.
  const bool forward = (a <= b) ? (m >= a && m <= b) : (m >= a || m <= b);
  if (!forward) std::swap(a, b);
  if (b <= a) b += 2 * M_PI;
  const Handle(Geom_Curve) arc = new Geom_TrimmedCurve(new Geom_Circle(circle), a, b);
  return forward ? BRepBuilderAPI_MakeEdge(arc, from, to).Edge() : BRepBuilderAPI_MakeEdge(arc, to, from).Edge();
}

// A sheet of one face once round the axis of a torus, cone or cylinder, bounded by two of its
// circles (a bend folded round a circular edge, a flange swept round one; a bound may be a fit of
// its circle), thickens into the revolution of its section: the offsets of its meridian are arcs
// (torus) or segments (cone, cylinder), and the walls on its bounds are
// the planes, cylinders or cones those segments sweep. OpenCASCADE's thick solid fits the walls
// and every bound instead, and a wall that turns periodic cannot be put back on its cylinder by a
// local change (its seam's curves are not remade), so the whole solid is built again here and
// the builder's solid only lends its faces, edges and vertices' history, matched by position.
// Null when the sheet is no such band or the rebuilt solid does not match the fitted one.
TopoDS_Shape revolved_section(const TopoDS_Shape &sheet, double front, double back) {
  Explorer only(sheet, TopAbs_FACE);
  if (!only.More()) return TopoDS_Shape();
  const TopoDS_Face face = TopoDS::Face(only.Current());
  only.Next();
  if (only.More()) return TopoDS_Shape();
  const BRepAdaptor_Surface surface(face, false);
  gp_Ax1 axis;
  if (surface.GetType() == GeomAbs_Torus) axis = surface.Torus().Axis();
  else if (surface.GetType() == GeomAbs_Cone) axis = surface.Cone().Axis();
  else if (surface.GetType() == GeomAbs_Cylinder) axis = surface.Cylinder().Axis();
  else return TopoDS_Shape();
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  BRepTools::UVBounds(face, u0, u1, v0, v1);
  if (std::fabs(u1 - u0 - 2 * M_PI) > Precision::PConfusion()) return TopoDS_Shape();
  // Its bounds, seams aside, are its circles at v0 and v1 (a fit of one, within kNear, stands
  // for it): the band is the whole ring between them.
  const gp_Lin line(axis);
  const auto radius_and_height = [&](const gp_Pnt &p) {
    return std::pair{line.Distance(p), gp_Vec(axis.Location(), p).Dot(gp_Vec(axis.Direction()))};
  };
  const auto on_iso_circle = [&](const gp_Pnt &p, double v) {
    const auto [r, h] = radius_and_height(p);
    const auto [rv, hv] = radius_and_height(surface.Value(u0, v));
    return std::fabs(r - rv) <= kNear && std::fabs(h - hv) <= kNear;
  };
  bool bounded[2] = {false, false};
  for (Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
    const TopoDS_Edge &edge = TopoDS::Edge(e.Current());
    if (BRep_Tool::Degenerated(edge) || BRep_Tool::IsClosed(edge, face)) continue;
    const BRepAdaptor_Curve curve(edge);
    constexpr int kSamples = 8;
    bool on[2] = {true, true};
    for (int k = 0; k <= kSamples; ++k) {
      const gp_Pnt p = curve.Value(curve.FirstParameter() + k * (curve.LastParameter() - curve.FirstParameter()) / kSamples);
      on[0] = on[0] && on_iso_circle(p, v0);
      on[1] = on[1] && on_iso_circle(p, v1);
    }
    if (on[0] == on[1]) return TopoDS_Shape();
    bounded[on[0] ? 0 : 1] = true;
  }
  if (!bounded[0] || !bounded[1]) return TopoDS_Shape();
  // The section in the half-plane of the seam: front and back layers at the band's two ends and
  // its middle.
  gp_Pnt layer[2][3];
  const double v[3] = {v0, 0.5 * (v0 + v1), v1};
  for (int i = 0; i < 3; ++i) {
    BRepLProp_SLProps props(surface, u0, v[i], 1, Precision::Confusion());  // placed as the face is
    if (!props.IsNormalDefined()) return TopoDS_Shape();
    gp_Dir n = props.Normal();
    if (face.Orientation() == TopAbs_REVERSED) n.Reverse();
    layer[0][i] = props.Value().Translated(front * gp_Vec(n));
    layer[1][i] = props.Value().Translated(-back * gp_Vec(n));
  }
  TopoDS_Shape section;
  try {
    TopoDS_Vertex corner[2][2];
    for (int l = 0; l < 2; ++l)
      for (int end = 0; end < 2; ++end) corner[l][end] = BRepBuilderAPI_MakeVertex(layer[l][2 * end]);
    TopoDS_Edge layers[2];
    for (int l = 0; l < 2; ++l) {
      Handle(Geom_Curve) c;
      if (surface.GetType() == GeomAbs_Torus) {
        layers[l] = meridian_arc(surface.Torus(), layer[l], corner[l][0], corner[l][1]);
        if (layers[l].IsNull()) return TopoDS_Shape();
        continue;
      } else {
        GC_MakeSegment segment(layer[l][0], layer[l][2]);
        if (!segment.IsDone()) return TopoDS_Shape();
        c = segment.Value();
      }
      layers[l] = BRepBuilderAPI_MakeEdge(c, corner[l][0], corner[l][1]);
    }
    // Round the section: the front layer, the far wall, the back layer, the near wall.
    BRepBuilderAPI_MakeWire wire;
    wire.Add(layers[0]);
    wire.Add(BRepBuilderAPI_MakeEdge(corner[0][1], corner[1][1]));
    wire.Add(layers[1]);
    wire.Add(BRepBuilderAPI_MakeEdge(corner[1][0], corner[0][0]));
    if (!wire.IsDone()) return TopoDS_Shape();
    BRepBuilderAPI_MakeFace planar(wire.Wire(), true);
    if (!planar.IsDone()) return TopoDS_Shape();
    BRepPrimAPI_MakeRevol revol(planar.Face(), axis, 2 * M_PI);
    if (!revol.IsDone()) return TopoDS_Shape();
    section = revol.Shape();
  } catch (const Standard_Failure &) {
    return TopoDS_Shape();
  }
  Explorer solid(section, TopAbs_SOLID);
  if (!solid.More()) return TopoDS_Shape();
  TopoDS_Solid out = TopoDS::Solid(solid.Current());
  BRepLib::OrientClosedSolid(out);
  // A flat wall is an annulus: its two circles bound it, without the sweep's seam across it.
  BRepTools_ReShape reshape;
  BRep_Builder bb;
  for (Explorer f(out, TopAbs_FACE); f.More(); f.Next()) {
    const TopoDS_Face &wall = TopoDS::Face(f.Current());
    if (BRepAdaptor_Surface(wall, false).GetType() != GeomAbs_Plane) continue;
    TopLoc_Location at;
    const Handle(Geom_Surface) plane = BRep_Tool::Surface(wall, at);
    TopoDS_Face annulus;
    bb.MakeFace(annulus, plane, at, BRep_Tool::Tolerance(wall));
    for (Explorer e(wall.Oriented(TopAbs_FORWARD), TopAbs_EDGE); e.More(); e.Next()) {
      const TopoDS_Edge &edge = TopoDS::Edge(e.Current());
      if (BRep_Tool::IsClosed(edge, wall)) continue;
      TopoDS_Wire loop;
      bb.MakeWire(loop);
      bb.Add(loop, edge);
      loop.Closed(true);
      bb.Add(annulus, loop);
    }
    reshape.Replace(wall, annulus.Oriented(wall.Orientation()));
  }
  return reshape.Apply(out);
}

// The history from the builder's solid to the same solid built exactly: each edge and vertex of
// the one goes to the one of the other it lies on (within kNear), and each face to the face that
// holds the partners of all its bounds; a seam of the builder's that lies on no edge is removed.
// Null when anything else has no single partner.
Handle(BRepTools_History) matched_history(const TopoDS_Shape &fitted, const TopoDS_Shape &exact) {
  const auto within = [](const gp_Pnt &p, const TopoDS_Shape &s) {
    BRepExtrema_DistShapeShape d(BRepBuilderAPI_MakeVertex(p).Vertex(), s);
    return d.IsDone() && d.Value() <= kNear;
  };
  // The one shape of `of` every sample lies on; null when none or several do.
  const auto partner = [&](const TopTools_IndexedMapOfShape &of, const std::vector<gp_Pnt> &samples) {
    TopoDS_Shape found;
    for (int i = 1; i <= of.Extent(); ++i) {
      if (!std::all_of(samples.begin(), samples.end(), [&](const gp_Pnt &p) { return within(p, of(i)); })) continue;
      if (!found.IsNull()) return TopoDS_Shape();
      found = of(i);
    }
    return found;
  };
  Handle(BRepTools_History) h = new BRepTools_History();
  TopTools_IndexedMapOfShape edges, vertices, own_vertices;
  map_shapes(exact, TopAbs_EDGE, edges);
  map_shapes(exact, TopAbs_VERTEX, vertices);
  map_shapes(fitted, TopAbs_VERTEX, own_vertices);
  for (int i = 1; i <= own_vertices.Extent(); ++i) {
    const TopoDS_Shape to = partner(vertices, {BRep_Tool::Pnt(TopoDS::Vertex(own_vertices(i)))});
    if (to.IsNull()) return nullptr;
    h->AddModified(own_vertices(i), to);
  }
  TopTools_IndexedDataMapOfShapeListOfShape own_edge_faces, edge_faces;
  map_shapes_and_ancestors(fitted, TopAbs_EDGE, TopAbs_FACE, own_edge_faces, true);
  map_shapes_and_ancestors(exact, TopAbs_EDGE, TopAbs_FACE, edge_faces, true);
  std::vector<TopoDS_Shape> edge_to(own_edge_faces.Extent() + 1);
  for (int i = 1; i <= own_edge_faces.Extent(); ++i) {
    const TopoDS_Edge &e = TopoDS::Edge(own_edge_faces.FindKey(i));
    if (BRep_Tool::Degenerated(e)) continue;
    const BRepAdaptor_Curve c(e);
    std::vector<gp_Pnt> samples;
    for (double t : {0.2, 0.5, 0.8})
      samples.push_back(c.Value(c.FirstParameter() + t * (c.LastParameter() - c.FirstParameter())));
    edge_to[i] = partner(edges, samples);
    if (!edge_to[i].IsNull()) {
      h->AddModified(e, edge_to[i]);
    } else if (own_edge_faces(i).Extent() == 1) {  // in a closed solid, a seam
      h->Remove(e);
    } else {
      return nullptr;
    }
  }
  TopTools_IndexedMapOfShape own_faces, faces;
  map_shapes(fitted, TopAbs_FACE, own_faces);
  map_shapes(exact, TopAbs_FACE, faces);
  if (own_faces.Extent() != faces.Extent()) return nullptr;
  for (int f = 1; f <= own_faces.Extent(); ++f) {
    std::vector<TopoDS_Shape> candidates(faces.cbegin(), faces.cend());
    for (Explorer e(own_faces(f), TopAbs_EDGE); e.More(); e.Next()) {
      const TopoDS_Shape &to = edge_to[own_edge_faces.FindIndex(e.Current())];
      if (to.IsNull()) continue;
      const TopTools_ListOfShape &beside = edge_faces.FindFromKey(to);
      std::erase_if(candidates, [&](const TopoDS_Shape &c) {
        return std::none_of(beside.cbegin(), beside.cend(), [&](const TopoDS_Shape &b) { return b.IsSame(c); });
      });
    }
    if (candidates.size() != 1) return nullptr;
    h->AddModified(own_faces(f), candidates.front());
  }
  return h;
}

// Every edge of every face has its curve on that face: the offset builder reads them without
// asking. An edge with a 3-D curve only (a closed bound of a sheet made from curves, say) is given
// its projection; false when one cannot be made.
bool curves_on_faces(const TopoDS_Shape &sheet) {
  ShapeFix_Edge fix;
  for (Explorer f(sheet, TopAbs_FACE); f.More(); f.Next()) {
    const TopoDS_Face &face = TopoDS::Face(f.Current());
    for (Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
      const TopoDS_Edge &edge = TopoDS::Edge(e.Current());
      double a = 0, b = 0;
      if (BRep_Tool::Degenerated(edge) || !BRep_Tool::CurveOnSurface(edge, face, a, b).IsNull()) continue;
      try {
        fix.FixAddPCurve(edge, face, Standard_False, Precision::Confusion());
      } catch (const Standard_Failure &) {
        return false;
      }
      if (BRep_Tool::CurveOnSurface(edge, face, a, b).IsNull()) return false;
    }
  }
  return true;
}

// Argument errors come back as the call's code; geometric failures in out->code.
QZ_error_t thicken(Session &s, QZ_tag_t sheet, double front, double back, bool check_fa_fa, Thickened *out) {
  const Slot *sl;
  if (QZ_error_t e = need(s, sheet, QZ_CLASS_body, &sl)) return e;
  const BodyData *bd = data_of<BodyData>(sl);
  if (bd->view->body_type != QZ_BODY_type_sheet_c) return QZ_ERROR_bad_body_type;
  if (!good_distance(front) || !good_distance(back) || front + back < Precision::Confusion()) return QZ_ERROR_bad_size;

  if (!curves_on_faces(bd->shape)) {
    out->code = QZ_ERROR_offset_failed;
    return QZ_ERROR_no_errors;
  }
  // A band round a closed surface without a seam is offset in its sound form.
  const Handle(BRepTools_History) mended = new BRepTools_History();
  const TopoDS_Shape sheet_shape = seamed_bands(bd->shape, mended);
  // A sheet of planes and cylinders thickens in closed form; the general way on any doubt.
  DirectThick direct;
  const bool closed_form = sheet_shape.IsSame(bd->shape) && direct_thick_solid(sheet_shape, front, back, &direct) &&
                           shape_is_valid(direct.solid, false);
  if (closed_form) ++g_closed_forms;
  TopoDS_Shape at_front = sheet_shape;
  // Each face, edge and vertex of the sound sheet to its copy at the front; null: it stays.
  Handle(BRepTools_History) to_front = direct.moved;
  if (!closed_form && std::fabs(front) > Precision::Confusion()) {
    BRepOffsetAPI_MakeOffsetShape mover;
    mover.PerformBySimple(sheet_shape, front);
    if (!mover.IsDone()) {
      out->code = QZ_ERROR_offset_failed;
      return QZ_ERROR_no_errors;
    }
    at_front = mover.Shape();
    to_front = new BRepTools_History();
    TopTools_IndexedMapOfShape subs;
    for (TopAbs_ShapeEnum t : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX}) map_shapes(sheet_shape, t, subs);
    for (int i = 1; i <= subs.Extent(); ++i)
      for (const TopoDS_Shape &g : mover.Generated(subs(i)))
        if (g.ShapeType() == subs(i).ShapeType()) to_front->AddModified(subs(i), g);
  }
  Handle(BRepTools_History) history = to_front.IsNull() ? new BRepTools_History() : to_front;
  if (!sheet_shape.IsSame(bd->shape)) history = chain_histories(sub_shapes({bd->shape}), mended, history);
  auto moved = [&](const TopoDS_Shape &sheet_sub) -> TopoDS_Shape {
    const std::vector<TopoDS_Shape> sound = history_images(mended, sheet_sub);
    if (sound.empty()) return TopoDS_Shape();
    if (to_front.IsNull()) return sound.front();
    const TopTools_ListOfShape &m = to_front->Modified(sound.front());
    return m.IsEmpty() ? TopoDS_Shape() : m.First();
  };
  BRepOffsetAPI_MakeThickSolid maker;
  Handle(BRepTools_History) exact;
  TopoDS_Shape solid = direct.solid;
  if (!closed_form) {
    maker.MakeThickSolidBySimple(at_front, -(front + back));
    if (!maker.IsDone()) {
      out->code = QZ_ERROR_offset_failed;
      return QZ_ERROR_no_errors;
    }
    TopTools_MapOfShape layer_faces;
    for (Explorer f(at_front, TopAbs_FACE); f.More(); f.Next()) {
      layer_faces.Add(f.Current());
      for (const TopoDS_Shape &g : maker.Generated(f.Current())) layer_faces.Add(g);
    }
    BRepTools_ReShape walls;
    solid = exact_wall_planes(maker.Shape(), layer_faces, &walls);
    const TopoDS_Shape fitted = solid;
    const TopoDS_Shape band = revolved_section(sheet_shape, front, back);
    if (!band.IsNull() && shape_is_valid(band, false)) exact = matched_history(solid, band);
    solid = exact.IsNull() ? exact_edges(solid, &exact) : band;
    if (!exact.IsNull() && !shape_is_valid(solid, false)) {
      solid = fitted;  // the exact curves did not make a sound solid: the builder's fits stay
      exact.Nullify();
    }
    if (!exact.IsNull()) history = chain_histories(sub_shapes({bd->shape}), history, exact);
    if (exact.IsNull() && !shape_is_valid(solid, false)) {
      out->code = QZ_ERROR_thicken_failed;
      return QZ_ERROR_no_errors;
    }
  }
  if (check_fa_fa && !shape_is_valid(solid, true)) {
    out->code = QZ_ERROR_face_face_clash;
    return QZ_ERROR_no_errors;
  }
  // What the back and side faces grow from, noted before the sheet's view is replaced.
  const std::shared_ptr<const Data> hold = sl->data;
  const TopoView &v = *bd->view;
  if (QZ_error_t e = rebind_body(s, sheet, solid, history, nullptr)) return e;
  auto product = [&](const TopoDS_Shape &x) -> QZ_tag_t {
    TopoDS_Shape m = moved(x);
    if (m.IsNull()) return 0;
    if (closed_form) {
      const TopoDS_Shape *back_face = direct.back_faces.Seek(m);
      return back_face ? tag_in_body(s, sheet, *back_face) : 0;
    }
    for (const TopoDS_Shape &g : maker.Generated(m))
      if (g.ShapeType() == TopAbs_FACE)
        for (const TopoDS_Shape &now : history_images(exact, g))
          if (QZ_tag_t t = tag_in_body(s, sheet, now)) return t;
    return 0;
  };
  for (size_t i = 0; i < v.face_shapes.size(); ++i) {
    QZ_tag_t f = bd->faces[i], b = product(v.face_shapes[i]);
    if (!b || !s.find(f)) continue;
    out->sheet_faces.push_back(f);
    out->back_faces.push_back(b);
    out->records.push_back(TrackRecord{QZ_TOPOL_track_derive_c, {f}, {QZ_CLASS_face}, {b}});
  }
  // A side face stands on each boundary edge of the sheet (the edge keeps its tag).
  for (size_t i = 0; i < v.edge_shapes.size(); ++i) {
    if (v.edges[i].fins.size() != 1) continue;
    TopoRef er;
    if (resolve(s, bd->edges[i], QZ_CLASS_edge, &er)) continue;
    for (int fi : er.v->edge_faces(er.index)) {
      QZ_tag_t side = er.bd->faces[fi];
      if (std::find(out->sheet_faces.begin(), out->sheet_faces.end(), side) != out->sheet_faces.end()) continue;
      out->records.push_back(TrackRecord{QZ_TOPOL_track_derive_c, {bd->edges[i]}, {QZ_CLASS_edge}, {side}});
    }
  }
  return QZ_ERROR_no_errors;
}

QZ_error_t thicken_tracked(const char *fn, QZ_tag_t sheet, double front, double back,
                           const QZ_BODY_thicken_o_t *options, QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  return run_change(fn, [&](Session &s) -> QZ_error_t {
    write_tracking(std::vector<TrackRecord>{}, tracking);
    write_local(QZ_local_status_bad_thicken_c, {}, results);
    Thickened t;
    bool fa_fa = options && options->check_fa_fa == QZ_check_fa_fa_yes_c;
    if (QZ_error_t e = thicken(s, sheet, front, back, fa_fa, &t)) return e;
    if (t.code) {
      write_local(QZ_local_status_bad_thicken_c, {sheet}, results);
      return QZ_ERROR_no_errors;
    }
    write_tracking(t.records, tracking);
    write_local(QZ_local_status_ok_c, {}, results);
    return QZ_ERROR_no_errors;
  });
}

}  // namespace

int qzk::closed_form_thickenings() { return g_closed_forms; }

extern "C" QZ_error_t QZ_BODY_thicken(QZ_tag_t sheet, double front, double back, double, QZ_logical_t check_fa_fa,
                                      int *n_faces, QZ_tag_t **sheet_faces, QZ_tag_t **back_faces) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (n_faces) *n_faces = 0;
    if (sheet_faces) *sheet_faces = nullptr;
    if (back_faces) *back_faces = nullptr;
    Thickened t;
    if (QZ_error_t e = thicken(s, sheet, front, back, check_fa_fa != QZ_LOGICAL_false, &t)) return e;
    if (t.code) return t.code;
    int n = 0;
    if (n_faces) *n_faces = static_cast<int>(t.sheet_faces.size());
    if (sheet_faces) out_array(t.sheet_faces, &n, sheet_faces);
    if (back_faces) out_array(t.back_faces, &n, back_faces);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BODY_thicken_2(QZ_tag_t sheet, double front, double back, double,
                                        const QZ_BODY_thicken_o_t *options, QZ_TOPOL_track_r_t *tracking,
                                        QZ_local_r_t *results) {
  return thicken_tracked(__func__, sheet, front, back, options, tracking, results);
}

extern "C" QZ_error_t QZ_BODY_thicken_3(QZ_tag_t sheet, double front, double back, double,
                                        const QZ_BODY_thicken_o_t *options, QZ_TOPOL_track_r_t *tracking,
                                        QZ_local_r_t *results) {
  return thicken_tracked(__func__, sheet, front, back, options, tracking, results);
}
