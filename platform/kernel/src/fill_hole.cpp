// Faces spanning closed wires: hole fills of sheets, faces made from wire bodies, and surfaces
// fitted to a face's edges. A span lies on the wire's plane when there is one, else on a
// filling surface through the wire's edges; it always uses the wire's own edges, so a span
// shares its boundary with the faces around the hole.
#include "boolean_support.h"
#include "check_support.h"
#include "explore.h"
#include "fill_support.h"
#include "geometry_access.h"
#include "local_ops.h"
#include "surface_project.h"

#include <qz/qz_repair.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepFill_Filling.hxx>
#include <BRepGProp.hxx>
#include <BRepLib_FindSurface.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box2d.hxx>
#include <Geom2d_Curve.hxx>
#include <GeomProjLib.hxx>
#include <GeomConvert.hxx>
#include <GeomFill_BSplineCurves.hxx>
#include <GeomFill_BoundWithSurf.hxx>
#include <GeomFill_ConstrainedFilling.hxx>
#include <GeomFill_SimpleBound.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Adaptor3d_CurveOnSurface.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomConvert_CompCurveToBSplineCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Standard_Failure.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <gp_Vec2d.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GProp_GProps.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <gce_MakeCirc.hxx>
#include <Geom_Plane.hxx>
#include <Precision.hxx>
#include <ShapeFix_Face.hxx>
#include <TopAbs.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

using namespace qzk;

// Gives the face a surface tag (has) or takes it away; the shape is untouched.
void qzk::set_surface_tag(Session &s, QZ_tag_t face, bool has) {
  TopoRef r;
  if (resolve(s, face, QZ_CLASS_face, &r) || (r.bd->surfs[r.index] != 0) == has) return;
  auto bd = std::make_shared<BodyData>(*r.bd);
  if (has) {
    Slot sl;
    sl.cls = geometry_class_of_face(*bd->view, r.index);
    sl.owner = r.body;
    sl.partition = s.find(r.body)->partition;
    sl.index = r.index;
    bd->surfs[r.index] = s.add(sl);
  } else {
    erase_entity(s, bd->surfs[r.index]);
    bd->surfs[r.index] = 0;
  }
  s.edit(r.body).data = bd;
}

namespace {

constexpr double kPlanarTolerance = 1.0e-6;
// The widest gap between the ends of two sides of a patch that the patch closes (the precision a
// vertex of a refolded or united corner may have); a wider one is no corner of one patch.
constexpr double kCornerGap = 1.0e-5;

// A vertex of the edge at one end (reversed edges count from their own start).
TopoDS_Vertex end_of(const TopoDS_Edge &e, bool last) {
  TopoDS_Vertex a, b;
  TopExp::Vertices(e, a, b, Standard_True);
  return last ? b : a;
}

// The plane of the wire's edges, when every edge lies in one: the finder fits a plane to points of
// the edges, which may lie in a plane (a loop's vertices, say) while the curves between them do not.
Handle(Geom_Surface) plane_of(const TopoDS_Shape &wire) {
  constexpr int kSamples = 16;  // per edge
  BRepLib_FindSurface fs(wire, kPlanarTolerance, Standard_True, Standard_True);
  if (!fs.Found()) return nullptr;
  const Handle(Geom_Surface) plane =
      Handle(Geom_Surface)::DownCast(fs.Surface()->Transformed(fs.Location().Transformation()));
  for (Explorer x(wire, TopAbs_EDGE); x.More(); x.Next()) {
    const TopoDS_Edge &e = TopoDS::Edge(x.Current());
    double a = 0, b = 0;
    const Handle(Geom_Curve) c = BRep_Tool::Curve(e, a, b);
    if (c.IsNull()) continue;  // a degenerate edge is its vertex
    const double allowed = std::max(kPlanarTolerance, BRep_Tool::Tolerance(e));
    for (int i = 0; i <= kSamples; ++i)
      if (analytic_distance(plane, c->Value(a + (b - a) * i / kSamples)) > allowed) return nullptr;
  }
  return plane;
}

// The edge's curve in place, unwrapped from any trimming (which keeps the basis's parameters).
Handle(Geom_Curve) placed_curve(const TopoDS_Edge &e, double *a, double *b) {
  TopLoc_Location at;
  Handle(Geom_Curve) c = BRep_Tool::Curve(e, at, *a, *b);
  while (!c.IsNull() && c->IsKind(STANDARD_TYPE(Geom_TrimmedCurve))) c = Handle(Geom_TrimmedCurve)::DownCast(c)->BasisCurve();
  if (!c.IsNull() && !at.IsIdentity()) c = Handle(Geom_Curve)::DownCast(c->Transformed(at.Transformation()));
  return c;
}

// The cylinder the wire's curves lie on, when it has a line or an arc to give the axis: an arc's
// own, else the circle through three points of a curve that is neither, seen along the lines.
Handle(Geom_CylindricalSurface) cylinder_of(const Handle(Geom_Circle) &arc, const Handle(Geom_Line) &line,
                                            const Handle(Geom_Curve) &other, double a, double b) {
  if (!arc.IsNull()) return new Geom_CylindricalSurface(gp_Ax3(arc->Position()), arc->Radius());
  if (line.IsNull() || other.IsNull()) return nullptr;
  const gp_Ax1 axis = line->Position();
  auto seen = [&](double t) {  // the curve's point moved along the axis into the plane through the line's origin
    const gp_Pnt p = other->Value(t);
    return p.Translated(gp_Vec(axis.Direction()) * -gp_Vec(axis.Location(), p).Dot(gp_Vec(axis.Direction())));
  };
  const gce_MakeCirc circle(seen(a), seen((a + b) / 2), seen(b));
  if (!circle.IsDone()) return nullptr;
  gp_Ax2 at = circle.Value().Position();
  if (!at.Direction().IsParallel(axis.Direction(), Precision::Angular())) return nullptr;
  at.SetDirection(axis.Direction());
  return new Geom_CylindricalSurface(gp_Ax3(at), circle.Value().Radius());
}

// The cylinder of a wire made of arcs about one axis, lines along it and curves lying on it (a
// bend's boundary, developed or refolded, its ends perhaps mitred), with each edge given its pcurve
// on it: exact lines in the parameters for lines and arcs, running on from edge to edge round the
// loop. Null when the wire is anything else or winds round the axis; the caller then fits a
// surface. Curves other than lines and arcs are taken only off the general paths.
Handle(Geom_Surface) cylinder_with_pcurves(const TopoDS_Wire &wire) {
  constexpr int kSamples = 16;  // per edge
  constexpr int kCurveSamples = 32;  // per edge neither a line nor an arc
  constexpr double kParallel = 1e-9;  // radians
  struct Run {
    TopoDS_Edge edge;
    Handle(Geom_Curve) curve;
    double a, b;
  };
  std::vector<Run> runs;
  Handle(Geom_Circle) arc;
  Handle(Geom_Line) first_line;
  const Run *other = nullptr;  // the first run neither a line nor an arc
  for (BRepTools_WireExplorer x(wire); x.More(); x.Next()) {
    Run r{.edge = x.Current(), .curve = nullptr, .a = 0, .b = 0};
    r.curve = placed_curve(r.edge, &r.a, &r.b);
    if (r.curve.IsNull() || BRep_Tool::Degenerated(r.edge)) return nullptr;
    if (arc.IsNull()) arc = Handle(Geom_Circle)::DownCast(r.curve);
    if (first_line.IsNull()) first_line = Handle(Geom_Line)::DownCast(r.curve);
    runs.push_back(r);
  }
  if (runs.empty()) return nullptr;
  const bool curves_too = !general_paths_only();
  for (const Run &r : runs)
    if (!r.curve->IsKind(STANDARD_TYPE(Geom_Line)) && !r.curve->IsKind(STANDARD_TYPE(Geom_Circle))) {
      if (!curves_too) return nullptr;
      if (!other) other = &r;
    }
  const Handle(Geom_CylindricalSurface) cylinder =
      cylinder_of(arc, first_line, other ? other->curve : nullptr, other ? other->a : 0, other ? other->b : 0);
  if (cylinder.IsNull()) return nullptr;
  const gp_Dir axis = cylinder->Position().Direction();
  for (const Run &r : runs) {
    const Handle(Geom_Line) line = Handle(Geom_Line)::DownCast(r.curve);
    const Handle(Geom_Circle) circle = Handle(Geom_Circle)::DownCast(r.curve);
    if (!line.IsNull() || !circle.IsNull()) {
      const gp_Dir along = line.IsNull() ? circle->Axis().Direction() : line->Lin().Direction();
      if (!along.IsParallel(axis, kParallel)) return nullptr;
    }
    const double allowed = std::max(kPlanarTolerance, BRep_Tool::Tolerance(r.edge));
    const int samples = line.IsNull() && circle.IsNull() ? kCurveSamples : kSamples;
    for (int i = 0; i <= samples; ++i)
      if (analytic_distance(cylinder, r.curve->Value(r.a + (r.b - r.a) * i / samples)) > allowed) return nullptr;
  }
  // The pcurves, each moved by whole turns to start where the one before it ends.
  std::vector<Handle(Geom2d_Curve)> pcurves;
  gp_Pnt2d start, end;
  for (size_t k = 0; k < runs.size(); ++k) {
    const Run &r = runs[k];
    Handle(Geom2d_Curve) pc = GeomProjLib::Curve2d(r.curve, r.a, r.b, cylinder);
    if (pc.IsNull()) return nullptr;
    // A projected curve is an approximation: held to the edge's tolerance as the face will be.
    if (!r.curve->IsKind(STANDARD_TYPE(Geom_Line)) && !r.curve->IsKind(STANDARD_TYPE(Geom_Circle)) &&
        pcurve_gap(r.curve, pc, cylinder, r.a, r.b, kCurveSamples) > BRep_Tool::Tolerance(r.edge))
      return nullptr;
    const bool reversed = r.edge.Orientation() == TopAbs_REVERSED;
    gp_Pnt2d from = pc->Value(reversed ? r.b : r.a);
    if (k > 0) {
      const double turns = std::round((end.X() - from.X()) / (2 * M_PI));
      if (turns != 0) {
        pc = Handle(Geom2d_Curve)::DownCast(pc->Translated(gp_Vec2d(turns * 2 * M_PI, 0)));
        from = pc->Value(reversed ? r.b : r.a);
      }
      if (from.Distance(end) > kPlanarTolerance) return nullptr;
    } else {
      start = from;
    }
    end = pc->Value(reversed ? r.a : r.b);
    pcurves.push_back(pc);
  }
  if (end.Distance(start) > kPlanarTolerance) return nullptr;  // the loop winds round the axis
  BRep_Builder bb;
  for (size_t k = 0; k < runs.size(); ++k)
    bb.UpdateEdge(runs[k].edge, pcurves[k], cylinder, TopLoc_Location(), BRep_Tool::Tolerance(runs[k].edge));
  return Handle(Geom_Surface)(cylinder);
}

// The patch bounded by the three or four curves of the wire (a corner of bends: arcs and a line,
// say), holding them to the modelling tolerance: Coons's blend of polynomial sides (raised to the
// degree 3 it needs), the stretched blend where a side is rational (an arc: Coons's blend takes
// none, and a polynomial form of the arc made a surface of high degree the booleans cut wrongly).
// Null for other wires, or when a curve is not held on the patch.
Handle(Geom_Surface) patch_through(const TopoDS_Wire &wire) {
  constexpr int kSamples = 16;  // per side
  std::vector<Handle(Geom_BSplineCurve)> sides;
  bool rational = false;
  for (BRepTools_WireExplorer x(wire); x.More(); x.Next()) {
    double a = 0, b = 0;
    const Handle(Geom_Curve) c = placed_curve(x.Current(), &a, &b);
    if (c.IsNull() || BRep_Tool::Degenerated(x.Current())) return nullptr;
    Handle(Geom_BSplineCurve) side;
    try {
      side = GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(c, a, b));
    } catch (const Standard_Failure &) {
      return nullptr;
    }
    if (side.IsNull()) return nullptr;
    if (x.Current().Orientation() == TopAbs_REVERSED) side->Reverse();
    rational = rational || side->IsRational();
    sides.push_back(side);
  }
  if (sides.size() != 3 && sides.size() != 4) return nullptr;
  // The filling takes only sides that meet exactly; the wire's own corners may be a few 1e-6
  // apart within their vertices' precision (a refolded or united corner). Each pair of ends
  // meets at its middle, so no side moves by more than half its gap.
  const std::vector<Handle(Geom_BSplineCurve)> exact = [&] {
    std::vector<Handle(Geom_BSplineCurve)> copies;
    for (const Handle(Geom_BSplineCurve) &side : sides)
      copies.push_back(Handle(Geom_BSplineCurve)::DownCast(side->Copy()));
    return copies;
  }();
  double gap = 0;
  for (size_t k = 0; k < sides.size(); ++k) {
    const Handle(Geom_BSplineCurve) &from = sides[k], &to = sides[(k + 1) % sides.size()];
    const gp_Pnt end = from->EndPoint(), start = to->StartPoint();
    gap = std::max(gap, end.Distance(start));
    if (end.Distance(start) > kCornerGap) return nullptr;
    const gp_Pnt mid((end.XYZ() + start.XYZ()) / 2);
    from->SetPole(from->NbPoles(), mid);
    to->SetPole(1, mid);
  }
  if (!rational)
    for (const Handle(Geom_BSplineCurve) &side : sides)
      if (side->Degree() < 3) side->IncreaseDegree(3);
  Handle(Geom_BSplineSurface) patch;
  try {
    const GeomFill_FillingStyle style = rational ? GeomFill_StretchStyle : GeomFill_CoonsStyle;
    GeomFill_BSplineCurves fill;
    if (sides.size() == 3) fill.Init(sides[0], sides[1], sides[2], style);
    else fill.Init(sides[0], sides[1], sides[2], sides[3], style);
    patch = fill.Surface();
  } catch (const Standard_Failure &) {
    return nullptr;
  }
  if (patch.IsNull()) return nullptr;
  for (const Handle(Geom_BSplineCurve) &side : exact)
    for (int i = 0; i <= kSamples; ++i) {
      const double t = side->FirstParameter() + (side->LastParameter() - side->FirstParameter()) * i / kSamples;
      GeomAPI_ProjectPointOnSurf on(side->Value(t), patch);
      if (on.NbPoints() == 0 || on.LowerDistance() > kPlanarTolerance + gap / 2) return nullptr;
    }
  return patch;
}

// A smooth surface through the wire's edges: with exact_bounds the patch that holds them where
// there is one, else a fit that comes near them. The filling needs a few constraints to settle,
// so a wire of one or two edges is handed over in pieces.
Handle(Geom_Surface) filling_of(const TopoDS_Wire &wire, bool exact_bounds) {
  if (exact_bounds)
    if (const Handle(Geom_Surface) patch = patch_through(wire)) return patch;
  std::vector<TopoDS_Edge> edges;
  for (Explorer e(wire, TopAbs_EDGE); e.More(); e.Next())
    if (!BRep_Tool::Degenerated(TopoDS::Edge(e.Current()))) edges.push_back(TopoDS::Edge(e.Current()));
  if (edges.empty()) return nullptr;
  const int pieces = static_cast<int>(std::ceil(4.0 / static_cast<double>(edges.size())));
  BRepFill_Filling fill;
  for (const TopoDS_Edge &e : edges) {
    double a, b;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, a, b);
    if (c.IsNull()) return nullptr;
    for (int k = 0; k < pieces; ++k)
      fill.Add(BRepBuilderAPI_MakeEdge(c, a + (b - a) * k / pieces, a + (b - a) * (k + 1) / pieces).Edge(), GeomAbs_C0);
  }
  fill.Build();
  if (!fill.IsDone()) return nullptr;
  TopLoc_Location loc;
  Handle(Geom_Surface) s = BRep_Tool::Surface(fill.Face(), loc);
  return loc.IsIdentity() ? s : Handle(Geom_Surface)::DownCast(s->Transformed(loc.Transformation()));
}

// Which way the face's one wire turns round its region in the surface's parameters: +1 anticlockwise,
// -1 clockwise, 0 when that is not clear-cut (several wires, a missing curve, a region too thin
// to tell). On a regular surface the area integrand is positive, so this is the sign of the area.
int turn_of(const TopoDS_Face &f) {
  constexpr int kSamples = 16;       // per edge
  constexpr double kClearCut = 0.02;  // of the parameter box the region must fill
  int wires = 0;
  for (TopoDS_Iterator w(f); w.More(); w.Next()) wires += w.Value().ShapeType() == TopAbs_WIRE ? 1 : 0;
  if (wires != 1) return 0;
  double twice_area = 0;
  Bnd_Box2d box;
  for (Explorer x(f, TopAbs_EDGE); x.More(); x.Next()) {
    const TopoDS_Edge &e = TopoDS::Edge(x.Current());
    double a, b;
    const Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(e, f, a, b);
    if (pc.IsNull() || !std::isfinite(a) || !std::isfinite(b)) return 0;
    const bool reversed = e.Orientation() == TopAbs_REVERSED;
    gp_Pnt2d prev = pc->Value(reversed ? b : a);
    box.Add(prev);
    for (int i = 1; i <= kSamples; ++i) {
      const gp_Pnt2d p = pc->Value(reversed ? b - (b - a) * i / kSamples : a + (b - a) * i / kSamples);
      twice_area += prev.X() * p.Y() - p.X() * prev.Y();
      box.Add(p);
      prev = p;
    }
  }
  if (box.IsVoid()) return 0;
  double u0, v0, u1, v1;
  box.Get(u0, v0, u1, v1);
  if (!(std::abs(twice_area) > 2 * kClearCut * (u1 - u0) * (v1 - v0))) return 0;
  return twice_area > 0 ? 1 : -1;
}

// The face on the surface bounded by the wire, the wire taken as its outer loop. On a fitted
// surface the edges get pcurves and the tolerance of their distance from it, unless they have
// theirs on it already.
TopoDS_Face face_on(const Handle(Geom_Surface) &surf, const TopoDS_Wire &wire, bool has_pcurves = false) {
  if (!Handle(Geom_Plane)::DownCast(surf).IsNull()) {
    BRepBuilderAPI_MakeFace mf(Handle(Geom_Plane)::DownCast(surf)->Pln(), wire, Standard_True);
    return mf.IsDone() ? mf.Face() : TopoDS_Face();
  }
  TopoDS_Face f;
  const TopoDS_Wire tries[2] = {wire, TopoDS::Wire(wire.Reversed())};
  for (int k = 0; k < 2; ++k) {
    BRep_Builder b;
    b.MakeFace(f, surf, Precision::Confusion());
    b.Add(f, tries[k]);
    if (!has_pcurves) {
      ShapeFix_Face fix(f);
      fix.Perform();
      f = fix.Face();
    }
    if (k == 1) break;  // the reversed wire is the last resort: its area would change nothing
    // The wire ran the right way round the region when the area is positive; its turn tells that
    // at a fraction of the cost of measuring the area on a fitted surface.
    const int turn = turn_of(f);
    if (turn > 0) break;
    if (turn < 0) continue;
    GProp_GProps area;
    BRepGProp::SurfaceProperties(f, area);
    if (area.Mass() > 0) break;
  }
  // The fix may rebuild edges; a span must keep the wire's own.
  for (Explorer e(wire, TopAbs_EDGE); e.More(); e.Next()) {
    bool kept = false;
    for (Explorer g(f, TopAbs_EDGE); g.More() && !kept; g.Next()) kept = g.Current().IsSame(e.Current());
    if (!kept) return TopoDS_Face();
  }
  return f;
}

// The face's edges and vertices take the tolerances their curves on the faces of `shape` need: a
// span's edges may carry the tolerance of a stand-in they were fitted to before (a detached
// face's old surface, or a fit that came only near them). They are the caller's own copies.
void tighten_edges_of(const TopoDS_Shape &shape, const TopoDS_Face &face) {
  TopTools_IndexedMapOfShape edges;
  map_shapes(face, TopAbs_EDGE, edges);
  set_needed_tolerances(shape, edges, TopTools_MapOfShape(), true);
}

// Orientation of the edge as the face uses it, the face's own orientation included.
bool fin_forward(const TopoDS_Shape &face, const TopoDS_Edge &edge, bool *found) {
  for (Explorer e(face, TopAbs_EDGE); e.More(); e.Next())
    if (e.Current().IsSame(edge)) {
      *found = true;
      return e.Current().Orientation() == TopAbs_FORWARD;
    }
  *found = false;
  return true;
}

}  // namespace

namespace qzk {

std::vector<TopoDS_Wire> closed_wires(const std::vector<TopoDS_Edge> &edges, std::vector<std::vector<int>> *members,
                                      std::vector<int> *open) {
  std::vector<TopoDS_Wire> wires;
  std::vector<bool> used(edges.size(), false);
  for (size_t i = 0; i < edges.size(); ++i) {
    if (used[i]) continue;
    std::vector<int> chain{static_cast<int>(i)};
    used[i] = true;
    const TopoDS_Vertex start = end_of(edges[i], false);
    TopoDS_Vertex end = end_of(edges[i], true);
    bool closed = !start.IsNull() && start.IsSame(end);
    while (!closed && !end.IsNull()) {
      int next = -1;
      for (size_t j = 0; j < edges.size() && next < 0; ++j)
        if (!used[j] && (end_of(edges[j], false).IsSame(end) || end_of(edges[j], true).IsSame(end)))
          next = static_cast<int>(j);
      if (next < 0) break;
      used[next] = true;
      chain.push_back(next);
      TopoDS_Vertex a = end_of(edges[next], false), b = end_of(edges[next], true);
      end = a.IsSame(end) ? b : a;
      closed = end.IsSame(start);
    }
    if (!closed) {
      open->insert(open->end(), chain.begin(), chain.end());
      continue;
    }
    BRepBuilderAPI_MakeWire mw;
    for (int k : chain) mw.Add(edges[k]);
    if (!mw.IsDone()) {
      open->insert(open->end(), chain.begin(), chain.end());
      continue;
    }
    wires.push_back(mw.Wire());
    members->push_back(chain);
  }
  return wires;
}

TopoDS_Face cap_wire(const TopoDS_Shape &around, const TopoDS_Wire &wire, bool free_form, bool exact_bounds) {
  Handle(Geom_Surface) surf = plane_of(wire);
  TopoDS_Face f;
  if (surf.IsNull() && free_form) {
    const Handle(Geom_Surface) cylinder = cylinder_with_pcurves(wire);
    if (!cylinder.IsNull()) f = face_on(cylinder, wire, true);
    if (f.IsNull()) surf = filling_of(wire, exact_bounds);
  }
  if (f.IsNull()) {
    if (surf.IsNull()) return TopoDS_Face();
    f = face_on(surf, wire);
  }
  if (f.IsNull() || around.IsNull()) return f;
  Explorer first(wire, TopAbs_EDGE);
  const TopoDS_Edge &e = TopoDS::Edge(first.Current());
  for (Explorer n(around, TopAbs_FACE); n.More(); n.Next()) {
    bool in_neighbour = false, in_cap = false;
    const bool theirs = fin_forward(n.Current(), e, &in_neighbour);
    if (!in_neighbour) continue;
    if (fin_forward(f, e, &in_cap) == theirs) f.Reverse();
    break;
  }
  return f;
}

}  // namespace qzk

namespace {

QZ_error_t fill_hole(Session &s, QZ_tag_t body, int n_edges, const QZ_tag_t *edges, const QZ_BODY_fill_hole_o_t *options,
                     QZ_TOPOL_track_r_t *tracking, int *status, std::vector<QZ_tag_t> *faults) {
  TopoRef r;
  std::vector<int> idx;
  if (QZ_error_t e = topols_of_one_body(s, n_edges, edges, QZ_CLASS_edge, &r, &idx)) return e;
  for (size_t k = 0; k < idx.size(); ++k)  // an edge named twice is one edge of the hole
    if (std::find(idx.begin(), idx.begin() + k, idx[k]) != idx.begin() + k) idx.erase(idx.begin() + k--);
  for (int i : idx)
    if (r.v->edges[i].fins.size() != 1) faults->push_back(r.bd->edges[i]);
  if (!faults->empty()) {
    *status = QZ_fill_hole_not_boundary_c;
    return QZ_ERROR_no_errors;
  }
  Handle(BRepTools_History) h;
  const TopoDS_Shape copy = copy_shape(r.bd->shape, &h);
  std::vector<TopoDS_Edge> copied;
  for (int i : idx) {
    const TopTools_ListOfShape &m = h->Modified(r.v->edge_shapes[i]);
    if (m.IsEmpty()) return QZ_ERROR_modelling_failure;
    copied.push_back(TopoDS::Edge(m.First()));
  }
  std::vector<std::vector<int>> members;
  std::vector<int> open;
  std::vector<TopoDS_Wire> wires = closed_wires(copied, &members, &open);
  if (!open.empty()) {
    for (int k : open) faults->push_back(r.bd->edges[idx[k]]);
    *status = QZ_fill_hole_not_closed_c;
    return QZ_ERROR_no_errors;
  }
  BRep_Builder bb;
  TopoDS_Compound all;
  bb.MakeCompound(all);
  for (Explorer f(copy, TopAbs_FACE); f.More(); f.Next()) bb.Add(all, f.Current());
  std::vector<TopoDS_Face> caps;
  for (size_t w = 0; w < wires.size(); ++w) {
    TopoDS_Face cap = cap_wire(copy, wires[w], true, true);
    if (cap.IsNull()) {
      for (int k : members[w]) faults->push_back(r.bd->edges[idx[k]]);
      *status = QZ_fill_hole_no_surface_c;
      return QZ_ERROR_no_errors;
    }
    caps.push_back(cap);
    bb.Add(all, cap);
  }
  const TopoDS_Shape result = assemble(pieces_of(all));
  for (const TopoDS_Face &cap : caps) tighten_edges_of(result, cap);
  const bool fa_fa = options && options->check_fa_fa == QZ_check_fa_fa_yes_c;
  if (!shape_is_valid(result, fa_fa)) {
    for (int i : idx) faults->push_back(r.bd->edges[i]);
    *status = QZ_fill_hole_bad_result_c;
    return QZ_ERROR_no_errors;
  }
  RebindRequest req;
  req.sources = {body};
  req.results = {result};
  req.history = h;
  req.mode = RebindMode::copy;
  req.partition = s.find(body)->partition;
  RebindOutcome out;
  if (QZ_error_t e = rebind(s, req, &out)) return e;
  std::vector<TrackRecord> records;
  for (size_t w = 0; w < wires.size(); ++w) {
    TrackRecord rec;
    for (int k : members[w]) {
      rec.originals.push_back(r.bd->edges[idx[k]]);
      rec.classes.push_back(QZ_CLASS_edge);
    }
    rec.products.push_back(tag_in_body(s, out.bodies.at(0), caps[w]));
    records.push_back(rec);
  }
  write_tracking(records, tracking);
  *status = QZ_fill_hole_ok_c;
  return QZ_ERROR_no_errors;
}

}  // namespace

extern "C" QZ_error_t QZ_BODY_fill_hole(QZ_tag_t body, int n_edges, const QZ_tag_t *edges, double tolerance,
                                        const QZ_BODY_fill_hole_o_t *options, QZ_TOPOL_track_r_t *tracking, int *status,
                                        int *n_faults, QZ_tag_t **faults) {
  (void)tolerance;  // spans use the edges as they are; their precision is the edges' own
  if (tracking) *tracking = QZ_TOPOL_track_r_t{0, nullptr};
  if (n_faults) *n_faults = 0;
  if (faults) *faults = nullptr;
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!status) return QZ_ERROR_bad_argument;
    *status = QZ_fill_hole_failed_c;
    if (QZ_error_t e = need(s, body, QZ_CLASS_body, nullptr)) return e;
    std::vector<QZ_tag_t> bad;
    if (QZ_error_t e = fill_hole(s, body, n_edges, edges, options, tracking, status, &bad)) return e;
    if (n_faults) return out_array(bad, n_faults, faults);
    return QZ_ERROR_no_errors;
  });
}

// ---- faces from wires ----

extern "C" QZ_error_t QZ_EDGE_make_faces_from_wire(int n_edges, const QZ_tag_t *edges, const QZ_logical_t *senses,
                                                   const int *shared_loop, QZ_tag_t *new_faces) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    std::vector<int> idx;
    if (n_edges < 1 || !edges) return QZ_ERROR_bad_argument;
    if (QZ_error_t e = topols_of_one_body(s, n_edges, edges, QZ_CLASS_edge, &r, &idx)) return e;
    if (r.v->body_type != QZ_BODY_type_wire_c) return QZ_ERROR_bad_body_type;
    const std::vector<int> &given = idx;  // view index of each argument
    for (int i = 0; i < n_edges; ++i)
      if (shared_loop && (shared_loop[i] >= i || shared_loop[i] < -1)) return QZ_ERROR_bad_argument;
    Handle(BRepTools_History) h;
    const TopoDS_Shape copy = copy_shape(r.bd->shape, &h);
    std::vector<TopoDS_Edge> copied;
    for (const TopoDS_Edge &e : r.v->edge_shapes) {
      const TopTools_ListOfShape &m = h->Modified(e);
      copied.push_back(m.IsEmpty() ? e : TopoDS::Edge(m.First()));
    }
    std::vector<std::vector<int>> members;
    std::vector<int> open;
    const std::vector<TopoDS_Wire> wires = closed_wires(copied, &members, &open);
    auto wire_of_edge = [&](int view_edge) {
      for (size_t w = 0; w < members.size(); ++w)
        if (std::count(members[w].begin(), members[w].end(), view_edge)) return static_cast<int>(w);
      return -1;
    };
    // Loop by loop: its face (index into faces), in argument order.
    std::vector<TopoDS_Face> faces;
    std::vector<int> face_of_wire(wires.size(), -1), face_of_arg(n_edges, -1);
    std::vector<bool> used_wire(wires.size(), false);
    for (int i = 0; i < n_edges; ++i) {
      const int w = wire_of_edge(given[i]);
      if (w < 0) return QZ_ERROR_not_connected;
      if (used_wire[w]) {
        face_of_arg[i] = face_of_wire[w];
        continue;
      }
      used_wire[w] = true;
      const bool sense = !senses || senses[i];
      const TopoDS_Edge &start = copied[given[i]];
      if (shared_loop && shared_loop[i] >= 0) {
        // A hole of an earlier face: it runs clockwise about that face's normal.
        const int host = face_of_arg[shared_loop[i]];
        TopoDS_Face lone = cap_wire(TopoDS_Shape(), wires[w], false);
        if (lone.IsNull()) return QZ_ERROR_modelling_failure;
        bool found = false;
        const bool along = fin_forward(lone, start, &found);  // anticlockwise about lone's normal
        const bool in_wire = fin_forward(wires[w], start, &found);
        const bool same_side = face_normal(lone, nullptr).Dot(face_normal(faces[host], nullptr)) > 0;
        TopoDS_Wire hole = wires[w];
        if (in_wire != (same_side ? !along : along)) hole.Reverse();
        TopoDS_Face host_face = faces[host];
        const bool reversed = host_face.Orientation() == TopAbs_REVERSED;
        BRepBuilderAPI_MakeFace mf(TopoDS::Face(host_face.Oriented(TopAbs_FORWARD)));
        mf.Add(reversed ? TopoDS::Wire(hole.Reversed()) : hole);
        if (!mf.IsDone()) return QZ_ERROR_modelling_failure;
        faces[host] = reversed ? TopoDS::Face(mf.Face().Reversed()) : mf.Face();
        face_of_wire[w] = face_of_arg[i] = host;
        continue;
      }
      TopoDS_Face f = cap_wire(TopoDS_Shape(), wires[w], true);
      if (f.IsNull()) return QZ_ERROR_modelling_failure;
      bool found = false;
      if (fin_forward(f, start, &found) != sense) f.Reverse();
      face_of_wire[w] = face_of_arg[i] = static_cast<int>(faces.size());
      faces.push_back(f);
    }
    BRep_Builder bb;
    TopoDS_Compound all;
    bb.MakeCompound(all);
    for (const TopoDS_Face &f : faces) bb.Add(all, f);
    for (size_t e = 0; e < copied.size(); ++e)
      if (wire_of_edge(static_cast<int>(e)) < 0 || !used_wire[wire_of_edge(static_cast<int>(e))]) bb.Add(all, copied[e]);
    if (QZ_error_t e = rebind_body(s, r.body, assemble(pieces_of(all)), h, nullptr)) return e;
    // The span found above only gives the face a shape to answer enquiries with; callers attach
    // the surface they mean (a refold's cylinder, say), so the face reports none until then.
    for (const TopoDS_Face &f : faces) set_surface_tag(s, tag_in_body(s, r.body, f), false);
    if (new_faces)
      for (int i = 0; i < n_edges; ++i) new_faces[i] = tag_in_body(s, r.body, faces[face_of_arg[i]]);
    return QZ_ERROR_no_errors;
  });
}

// ---- surfaces of faces ----

namespace {

// The shape with the face used the other way round; every other sub-shape is kept. With a
// history the face's loops still run as they did and only its normal turns (a sound face becomes
// one whose loops run clockwise, and back): a face whose surface is not its own is topology only.
TopoDS_Shape turned_over(const TopoDS_Shape &shape, const TopoDS_Shape &face, const Handle(BRepTools_History) &keep_loops) {
  if (shape.ShapeType() == TopAbs_FACE) {
    if (!shape.IsSame(face)) return shape;
    if (keep_loops.IsNull()) return shape.Reversed();
    // The builder composes what it adds with the orientation of its container: add forward.
    TopoDS_Shape turned = shape.EmptyCopied().Oriented(TopAbs_FORWARD);
    BRep_Builder b;
    for (TopoDS_Iterator it(shape, Standard_False, Standard_False); it.More(); it.Next()) b.Add(turned, it.Value().Reversed());
    turned.Orientation(TopAbs::Reverse(shape.Orientation()));
    keep_loops->AddModified(shape, turned);
    return turned;
  }
  if (shape.ShapeType() > TopAbs_FACE) return shape;
  TopoDS_Shape out = shape.EmptyCopied().Oriented(TopAbs_FORWARD);
  BRep_Builder b;
  for (TopoDS_Iterator it(shape, Standard_False, Standard_False); it.More(); it.Next())
    b.Add(out, turned_over(it.Value(), face, keep_loops));
  out.Closed(shape.Closed());
  out.Orientation(shape.Orientation());
  return out;
}

// Every edge of the face lies on the plane, cylinder or sphere within the kernel's precision.
bool edges_lie_on(const TopoDS_Face &f, const Handle(Geom_Surface) &surf) {
  constexpr int kSamples = 8;
  for (Explorer x(f, TopAbs_EDGE); x.More(); x.Next()) {
    double a = 0, b = 0;
    const Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(x.Current()), a, b);
    if (c.IsNull()) return false;
    for (int i = 0; i <= kSamples; ++i) {
      const double d = analytic_distance(surf, c->Value(a + (b - a) * i / kSamples));
      if (d < 0 || d > Precision::Confusion()) return false;
    }
  }
  return true;
}

// The face's loops run with the rest of its shell: every edge it shares with one other face is
// used once each way (edges of its own only, as on a lone sheet face, agree too). A face split
// off inside a solid keeps the surface it came from until it is given its own, so only its loops
// tell which side it faces; where a neighbour contradicts them the loops are no guide.
bool loops_run_with_shell(const TopoView &v, int face) {
  for (int e : v.face_edges(face)) {
    const auto &fins = v.edges[e].fins;
    if (fins.size() > 2) return false;
    if (fins.size() == 2 && v.fins[fins[0]].positive == v.fins[fins[1]].positive) return false;
  }
  return true;
}

// The side the face's loops give it by the right-hand rule: twice the vector area they bound
// (Newell's sum over points along its fins, loop by loop; a hole's loop takes its own area off).
// Null when the loops bound too little area to tell.
std::optional<gp_Dir> side_of_loops(const TopoView &v, int face) {
  constexpr int kSamples = 16;  // per fin
  gp_Vec sum(0, 0, 0);
  double length = 0;
  for (int l : v.faces[face].loops) {
    std::vector<gp_Pnt> pts;
    for (int fi : v.loops[l].fins) {
      const TopoView::Fin &fin = v.fins[fi];
      BRepAdaptor_Curve c(v.edge_shapes[fin.edge]);
      const double a = c.FirstParameter(), b = c.LastParameter();
      for (int i = 0; i < kSamples; ++i) {
        const double t = fin.positive ? a + (b - a) * i / kSamples : b - (b - a) * i / kSamples;
        pts.push_back(c.Value(t));
      }
    }
    if (pts.empty()) continue;
    const gp_XYZ origin = pts.front().XYZ();  // near the loop: less cancellation
    for (size_t i = 0; i < pts.size(); ++i) {
      const gp_Pnt &p = pts[i], &q = pts[(i + 1) % pts.size()];
      sum += gp_Vec(p.XYZ() - origin).Crossed(gp_Vec(q.XYZ() - origin));
      length += p.Distance(q);
    }
  }
  constexpr double kClearCut = 1e-9;  // of the square of the loops' length
  if (!(sum.Magnitude() > kClearCut * length * length)) return std::nullopt;
  return gp_Dir(sum);
}

// The side the face is to keep when it moves onto a surface of its own: the one its loops give
// when they run with its shell, else its present normal's.
gp_Dir side_to_keep(const TopoRef &r) {
  if (loops_run_with_shell(*r.v, r.index))
    if (const std::optional<gp_Dir> side = side_of_loops(*r.v, r.index)) return *side;
  return face_normal(r.v->face_shapes[r.index], nullptr);
}

// Moves one face onto the surface. With a sense, the face's normal becomes the surface's
// (true) or its opposite, turning the face over when needed (with keep_loops its normal alone);
// without one it faces the side side_to_keep gives, its loops running as they did.
QZ_error_t move_face_onto(Session &s, const TopoRef &r, const Handle(Geom_Surface) &surf, const QZ_logical_t *sense,
                          bool keep_loops) {
  const QZ_tag_t face = r.bd->faces[r.index];
  const TopoDS_Face f = r.v->face_shapes[r.index];  // r's body is replaced below
  gp_Pnt at;
  gp_Dir n = face_normal(f, &at);
  if (!sense) n = side_to_keep(r);
  SurfaceFoot foot;
  if (!nearest_on_surface(surf, at, &foot)) return QZ_ERROR_cant_fit;
  GeomLProp_SLProps props(surf, foot.u, foot.v, 1, Precision::Confusion());
  if (!props.IsNormalDefined()) return QZ_ERROR_cant_fit;
  const bool along = props.Normal().Dot(n) > 0;  // the new surface faces the face's side
  // The change keeps the face's side; flip says its surface now faces the other way.
  LocalChange change;
  change.faces[f.TShape().get()] = LocalChange::Face{surf, (f.Orientation() == TopAbs_FORWARD) != along};
  change.fresh_tolerances = keep_loops;  // a loose face's edges were only fitted to a stand-in
  if (keep_loops && !Handle(Geom_CylindricalSurface)::DownCast(surf).IsNull() && edges_lie_on(f, surf)) {
    // Its vertices too, when its edges stay as they are: each is made again where it is.
    change.fresh_vertex_tolerances = true;
    for (Explorer v(f, TopAbs_VERTEX); v.More(); v.Next())
      change.points.emplace(v.Current().TShape().get(), BRep_Tool::Pnt(TopoDS::Vertex(v.Current())));
  }
  if (!local_ok(change_body(s, r.body, change, false, nullptr, false))) return QZ_ERROR_modelling_failure;
  if (!sense || (*sense != 0) == along) return QZ_ERROR_no_errors;
  TopoRef moved;
  if (QZ_error_t e = resolve(s, face, QZ_CLASS_face, &moved)) return e;
  const TopoDS_Face &now = moved.v->face_shapes[moved.index];
  Handle(BRepTools_History) h = keep_loops ? new BRepTools_History : nullptr;
  const TopoDS_Shape turned = turned_over(moved.bd->shape, now, h);
  return rebind_body(s, r.body, turned, h, nullptr);
}

// Puts a face whose edges are not planar onto a filling surface through its outer loop (fit, by
// default the plain filling): the face is rebuilt on its own edges in a copy of the body, keeping
// its side.
QZ_error_t refit_face(Session &s, const TopoRef &r,
                      const std::function<Handle(Geom_Surface)(const TopoDS_Wire &)> &fit = nullptr) {
  Handle(BRepTools_History) copied;
  const TopoDS_Shape copy = copy_shape(r.bd->shape, &copied);
  const TopTools_ListOfShape &images = copied->Modified(r.v->face_shapes[r.index]);
  if (images.IsEmpty()) return QZ_ERROR_modelling_failure;
  TopoDS_Face used;  // as the copy uses it
  for (Explorer f(copy, TopAbs_FACE); f.More() && used.IsNull(); f.Next())
    if (f.Current().IsSame(images.First())) used = TopoDS::Face(f.Current());
  const TopoDS_Face forward = TopoDS::Face(used.Oriented(TopAbs_FORWARD));
  int n_wires = 0;
  for (Explorer w(forward, TopAbs_WIRE); w.More(); w.Next()) ++n_wires;
  if (n_wires != 1) return QZ_ERROR_cant_fit;
  const TopoDS_Wire outer = BRepTools::OuterWire(forward);
  const Handle(Geom_Surface) surf = fit ? fit(outer) : filling_of(outer, true);
  if (surf.IsNull()) return QZ_ERROR_cant_fit;
  TopoDS_Face fitted = face_on(surf, outer);
  if (fitted.IsNull()) return QZ_ERROR_cant_fit;
  // The fit keeps the loops running as the body uses them when they run with its shell (its
  // normal follows them), else the face's side.
  bool in_used = false, in_fitted = false;
  const TopoDS_Edge first = TopoDS::Edge(Explorer(outer, TopAbs_EDGE).Current());
  const bool turn = loops_run_with_shell(*r.v, r.index)
                        ? fin_forward(fitted, first, &in_fitted) != fin_forward(used, first, &in_used)
                        : face_normal(fitted, nullptr).Dot(face_normal(used, nullptr)) < 0;
  if (turn) fitted.Reverse();
  BRepTools_ReShape reshape;
  reshape.Replace(used, fitted);
  const TopoDS_Shape result = reshape.Apply(copy);
  tighten_edges_of(result, fitted);
  const Handle(BRepTools_History) h = chain_histories(sub_shapes({r.bd->shape}), copied, reshape.History());
  return rebind_body(s, r.body, result, h, nullptr);
}

}  // namespace

extern "C" QZ_error_t QZ_FACE_attach_surfs(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *surfs,
                                           const QZ_logical_t *senses) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (n_faces < 1 || !faces || !surfs) return QZ_ERROR_bad_argument;
    for (int i = 0; i < n_faces; ++i) {
      TopoRef r;
      if (QZ_error_t e = resolve(s, faces[i], QZ_CLASS_face, &r)) return e;
      Handle(Geom_Surface) surf;
      if (QZ_error_t e = get_surface(s, surfs[i], &surf)) return e;
      surf = Handle(Geom_Surface)::DownCast(surf->Copy());
      const QZ_logical_t sense = !senses || senses[i];
      const bool loose = r.bd->surfs[r.index] == 0 || is_detached(faces[i]);
      if (QZ_error_t e = move_face_onto(s, r, surf, &sense, loose)) return e;
      clear_detached(faces[i]);
      set_surface_tag(s, faces[i], true);
    }
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_FACE_attach_surf_fitting(QZ_tag_t face, QZ_logical_t local_check, int *local_check_result) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, face, QZ_CLASS_face, &r)) return e;
    const TopoDS_Face &f = r.v->face_shapes[r.index];
    Handle(Geom_Surface) surf = plane_of(f);
    if (!surf.IsNull()) {
      if (QZ_error_t e = move_face_onto(s, r, surf, nullptr, false)) return e;
    } else if (QZ_error_t e = refit_face(s, r)) {
      return e;
    }
    clear_detached(face);
    set_surface_tag(s, face, true);
    int result = QZ_local_check_no_c;
    if (local_check) {
      TopoRef now;
      if (QZ_error_t e = resolve(s, face, QZ_CLASS_face, &now)) return e;
      result = BRepCheck_Analyzer(now.v->face_shapes[now.index]).IsValid() ? QZ_local_check_ok_c
                                                                          : QZ_local_check_failed_c;
    }
    if (local_check_result) *local_check_result = result;
    return QZ_ERROR_no_errors;
  });
}

// ---- fits held tangent to faces ----

namespace {

constexpr double kTangentFitTolerance = 1e-7;  // the fill's own approximation: a tenth of the edges' 1e-6
constexpr double kTangentFitAngle = 1e-7;      // radians: a tenth of the tangency promised (1e-6)
constexpr int kTangentFitDegree = 8;           // as corner fills of three bends need (arcs of two radii)
constexpr int kTangentFitSegments = 20;

// One side of the patch: its curve as the wire runs, and the surface it is held tangent to (null
// for a free side).
struct TangentSide {
  Handle(Geom_BSplineCurve) curve;
  Handle(Geom_Surface) support;
};

// The support face whose edge the curve runs on (ends and middle within the edges' precision);
// null when none.
Handle(Geom_Surface) support_of(const Handle(Geom_Curve) &c, double a, double b, double tol,
                                const std::vector<TopoDS_Edge> &edges, const std::vector<TopoDS_Face> &faces) {
  for (size_t k = 0; k < edges.size(); ++k) {
    double sa = 0, sb = 0;
    const Handle(Geom_Curve) sc = placed_curve(edges[k], &sa, &sb);
    if (sc.IsNull()) continue;
    const double allowed = std::max(tol, BRep_Tool::Tolerance(edges[k]));
    bool on = true;
    for (double t : {a, (a + b) / 2, b}) {
      GeomAPI_ProjectPointOnCurve pr(c->Value(t), sc, sa, sb);
      on = on && pr.NbPoints() > 0 && pr.LowerDistance() <= allowed;
    }
    if (!on) continue;
    TopLoc_Location at;
    const Handle(Geom_Surface) s = BRep_Tool::Surface(faces[k], at);
    if (s.IsNull()) continue;
    return at.IsIdentity() ? s : Handle(Geom_Surface)::DownCast(s->Transformed(at.Transformation()));
  }
  return nullptr;
}

// The wire's sides in order, each held by the support it runs on; neighbouring free sides are
// joined into one while there are more than four.
bool tangent_sides(const TopoDS_Wire &wire, const std::vector<TopoDS_Edge> &edges,
                   const std::vector<TopoDS_Face> &faces, std::vector<TangentSide> *sides) {
  for (BRepTools_WireExplorer x(wire); x.More(); x.Next()) {
    double a = 0, b = 0;
    const Handle(Geom_Curve) c = placed_curve(x.Current(), &a, &b);
    if (c.IsNull() || BRep_Tool::Degenerated(x.Current())) return false;
    TangentSide side;
    try {
      side.curve = GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(c, a, b));
    } catch (const Standard_Failure &) {
      return false;
    }
    if (side.curve.IsNull()) return false;
    if (x.Current().Orientation() == TopAbs_REVERSED) side.curve->Reverse();
    side.support = support_of(c, a, b, BRep_Tool::Tolerance(x.Current()), edges, faces);
    sides->push_back(side);
  }
  for (size_t k = 0; sides->size() > 4 && k < sides->size();) {
    const size_t next = (k + 1) % sides->size();
    if ((*sides)[k].support || (*sides)[next].support) {
      ++k;
      continue;
    }
    GeomConvert_CompCurveToBSplineCurve join((*sides)[k].curve);
    if (!join.Add((*sides)[next].curve, kPlanarTolerance)) return false;
    (*sides)[k].curve = join.BSplineCurve();
    sides->erase(sides->begin() + static_cast<long>(next));
    if (next < k) --k;
  }
  return sides->size() == 3 || sides->size() == 4;
}

// Coons's patch over the sides whose cross-boundary tangents along a held side lie in the
// support's tangent plane. Null when the wire has not three or four sides, or the patch does not
// hold its sides to the modelling tolerance.
Handle(Geom_Surface) tangent_patch_through(const TopoDS_Wire &wire, const std::vector<TopoDS_Edge> &edges,
                                           const std::vector<TopoDS_Face> &faces) {
  constexpr int kSamples = 16;  // per side
  std::vector<TangentSide> sides;
  if (!tangent_sides(wire, edges, faces, &sides)) return nullptr;
  Handle(Geom_BSplineSurface) patch;
  try {
    std::vector<Handle(GeomFill_Boundary)> bounds;
    for (const TangentSide &side : sides) {
      const double a = side.curve->FirstParameter(), b = side.curve->LastParameter();
      if (side.support.IsNull()) {
        bounds.push_back(new GeomFill_SimpleBound(new GeomAdaptor_Curve(side.curve, a, b), kTangentFitTolerance,
                                                  kTangentFitAngle));
        continue;
      }
      const Handle(Geom2d_Curve) pc = GeomProjLib::Curve2d(side.curve, a, b, side.support);
      if (pc.IsNull()) return nullptr;
      const Adaptor3d_CurveOnSurface on(new Geom2dAdaptor_Curve(pc, a, b), new GeomAdaptor_Surface(side.support));
      bounds.push_back(new GeomFill_BoundWithSurf(on, kTangentFitTolerance, kTangentFitAngle));
    }
    GeomFill_ConstrainedFilling fill(kTangentFitDegree, kTangentFitSegments);
    if (bounds.size() == 3) fill.Init(bounds[0], bounds[1], bounds[2]);
    else fill.Init(bounds[0], bounds[1], bounds[2], bounds[3]);
    patch = fill.Surface();
  } catch (const Standard_Failure &) {
    return nullptr;
  }
  if (patch.IsNull()) return nullptr;
  for (const TangentSide &side : sides)
    for (int i = 0; i <= kSamples; ++i) {
      const double t =
          side.curve->FirstParameter() + (side.curve->LastParameter() - side.curve->FirstParameter()) * i / kSamples;
      GeomAPI_ProjectPointOnSurf on(side.curve->Value(t), patch);
      if (on.NbPoints() == 0 || on.LowerDistance() > kPlanarTolerance) return nullptr;
    }
  return patch;
}

}  // namespace

extern "C" QZ_error_t QZ_FACE_attach_surf_fitting_tangent(QZ_tag_t face, int n_supports, const QZ_tag_t *edges,
                                                         const QZ_tag_t *faces) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (n_supports < 1 || !edges || !faces) return QZ_ERROR_bad_argument;
    std::vector<TopoDS_Edge> supportEdges;
    std::vector<TopoDS_Face> supportFaces;
    for (int i = 0; i < n_supports; ++i) {
      TopoRef e, f;
      if (QZ_error_t err = resolve(s, edges[i], QZ_CLASS_edge, &e)) return err;
      if (QZ_error_t err = resolve(s, faces[i], QZ_CLASS_face, &f)) return err;
      supportEdges.push_back(e.v->edge_shapes[e.index]);
      supportFaces.push_back(f.v->face_shapes[f.index]);
    }
    TopoRef r;
    if (QZ_error_t e = resolve(s, face, QZ_CLASS_face, &r)) return e;
    const auto fit = [&](const TopoDS_Wire &outer) { return tangent_patch_through(outer, supportEdges, supportFaces); };
    if (QZ_error_t e = refit_face(s, r, fit)) return e;
    clear_detached(face);
    set_surface_tag(s, face, true);
    return QZ_ERROR_no_errors;
  });
}
