// Euler operations: topology changes that keep every surviving tag. Geometry is not checked:
// callers fit surfaces and straighten edges afterwards.
#include "explore.h"
#include "input_checks.h"
#include "local_ops.h"

#include <qz/qz_ext.h>
#include <qz/qz_blend.h>

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepTools_History.hxx>
#include <ChFi2d_FilletAPI.hxx>
#include <gp_Pln.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepLib.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom2d_Line.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <cmath>

#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <ElSLib.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Trsf2d.hxx>
#include <map>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Wire.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_Line.hxx>
#include <Geom2d_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <ShapeBuild_ReShape.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <gp_Lin.hxx>

#include <algorithm>
#include <set>

using namespace qzk;

namespace {

// The loop's edges as the face in the body runs them, starting after `skip` and leaving it out.
std::vector<TopoDS_Edge> loop_edges(const TopoView &v, int loop, int skip_edge) {
  const auto &fins = v.loops[loop].fins;
  size_t start = 0;
  for (size_t k = 0; k < fins.size(); ++k)
    if (v.fins[fins[k]].edge == skip_edge) start = k + 1;
  std::vector<TopoDS_Edge> out;
  for (size_t k = 0; k < fins.size(); ++k) {
    const TopoView::Fin &f = v.fins[fins[(start + k) % fins.size()]];
    if (f.edge == skip_edge) continue;
    out.push_back(TopoDS::Edge(v.edge_shapes[f.edge].Oriented(f.positive ? TopAbs_FORWARD : TopAbs_REVERSED)));
  }
  return out;
}

// A wire of edges running as the face in the body runs them, in the face's own frame.
TopoDS_Wire wire_in(const std::vector<TopoDS_Edge> &edges, const TopoDS_Face &face) {
  BRep_Builder b;
  TopoDS_Wire w;
  b.MakeWire(w);
  for (const auto &e : edges) b.Add(w, e);
  w.Closed(Standard_True);
  return face.Orientation() == TopAbs_REVERSED ? TopoDS::Wire(w.Reversed()) : w;
}

// The face's place in the body taken by the given faces (new sub-shapes), and the body rebound.
QZ_error_t replace_face(Session &s, const TopoRef &r, const TopoDS_Face &face, const std::vector<TopoDS_Face> &by) {
  BRep_Builder b;
  TopoDS_Shell shell;
  b.MakeShell(shell);
  for (const auto &f : by) b.Add(shell, f);
  BRepTools_ReShape reshape;
  reshape.Replace(face, shell);
  TopoDS_Shape out = reshape.Apply(r.bd->shape);
  if (out.IsNull()) return QZ_ERROR_modelling_failure;
  return rebind_body(s, r.body, out, reshape.History(), nullptr);
}

// A loop as the face holds it: its wire, or the vertex of an isolated-vertex loop.
TopoDS_Shape loop_shape(const TopoView &v, int loop, const TopoDS_Face &face) {
  if (v.loops[loop].vertex >= 0) return v.vertex_shapes[v.loops[loop].vertex].Oriented(TopAbs_INTERNAL);
  return wire_in(loop_edges(v, loop, -1), face);
}

int loop_with_edge(const TopoView &v, int face, int edge) {
  for (int l : v.faces[face].loops)
    for (int fi : v.loops[l].fins)
      if (v.fins[fi].edge == edge) return l;
  return -1;
}

}  // namespace

namespace {

// The cylinder a face lies on, in model space, and the surface its curves on the face are kept on.
bool cylinder_of(const TopoDS_Face &face, gp_Cylinder *cyl, Handle(Geom_Surface) *raw, TopLoc_Location *loc) {
  *raw = BRep_Tool::Surface(face, *loc);
  Handle(Geom_Surface) basis = *raw;
  if (auto t = Handle(Geom_RectangularTrimmedSurface)::DownCast(basis); !t.IsNull()) basis = t->BasisSurface();
  auto c = Handle(Geom_CylindricalSurface)::DownCast(basis);
  if (c.IsNull()) return false;
  *cyl = c->Cylinder().Transformed(loc->Transformation());
  return true;
}

// The map from one cylinder's parameters to another's when both are the same cylinder:
// u' = u0 + su u (turning either way round the axis), v' = v0 + sv v.
struct CylinderMap {
  double u0 = 0, su = 1, v0 = 0, sv = 1;
  gp_Pnt2d operator()(const gp_Pnt2d &p) const { return gp_Pnt2d(u0 + su * p.X(), v0 + sv * p.Y()); }
  Handle(Geom2d_Curve) operator()(const Handle(Geom2d_Curve) &c) const {
    gp_Trsf2d flip, shift;
    if (su < 0 && sv < 0) flip.SetMirror(gp::Origin2d());
    else if (su < 0) flip.SetMirror(gp::OY2d());
    else if (sv < 0) flip.SetMirror(gp::OX2d());
    shift.SetTranslation(gp_Vec2d(u0, v0));
    Handle(Geom2d_Curve) out = Handle(Geom2d_Curve)::DownCast(c->Transformed(flip));
    out->Transform(shift);
    return out;
  }
};

bool same_cylinder(const gp_Cylinder &from, const gp_Cylinder &to, CylinderMap *m) {
  const double tol = Precision::Confusion();
  const gp_Ax3 &a = from.Position(), &b = to.Position();
  if (std::fabs(from.Radius() - to.Radius()) > tol || !a.Direction().IsParallel(b.Direction(), Precision::Angular()) ||
      gp_Lin(b.Axis()).Distance(a.Location()) > tol)
    return false;
  m->sv = a.Direction().Dot(b.Direction()) > 0 ? 1 : -1;
  m->v0 = gp_Vec(b.Location(), a.Location()).Dot(gp_Vec(b.Direction()));
  m->su = a.XDirection().Crossed(a.YDirection()).Dot(b.Direction()) > 0 ? 1 : -1;
  m->u0 = std::atan2(a.XDirection().Dot(b.YDirection()), a.XDirection().Dot(b.XDirection()));
  return true;
}

using Copies = std::map<const TopoDS_TShape *, std::pair<TopoDS_Edge, TopoDS_Edge>>;  // old, new

// Edges of the absorbed face given curves on the survivor's cylinder, as copies (the body's
// earlier state keeps its own edges). Fails unless both faces lie on one cylinder and the deleted
// edge is the only one they share.
QZ_error_t onto_survivor(const TopoView &v, int deleted, int kept, int gone,
                         Copies *copies) {
  const TopoDS_Face kf = TopoDS::Face(v.face_shapes[kept].Oriented(TopAbs_FORWARD));
  const TopoDS_Face gf = TopoDS::Face(v.face_shapes[gone].Oriented(TopAbs_FORWARD));
  gp_Cylinder kc, gc;
  Handle(Geom_Surface) ks, gs;
  TopLoc_Location kl, gl;
  CylinderMap m;
  if (!cylinder_of(kf, &kc, &ks, &kl) || !cylinder_of(gf, &gc, &gs, &gl) || !same_cylinder(gc, kc, &m))
    return QZ_ERROR_modelling_failure;
  // The turn that brings the deleted edge's curve on the absorbed face onto its curve on the survivor.
  // A copy: the oriented edge is a temporary, which a reference would outlive.
  const TopoDS_Edge de = TopoDS::Edge(v.edge_shapes[deleted].Oriented(TopAbs_FORWARD));
  double f, l;
  Handle(Geom2d_Curve) on_k = BRep_Tool::CurveOnSurface(de, kf, f, l), on_g = BRep_Tool::CurveOnSurface(de, gf, f, l);
  if (on_k.IsNull() || on_g.IsNull()) return QZ_ERROR_modelling_failure;
  const double mid = 0.5 * (f + l);
  const gp_Pnt2d want = on_k->Value(mid), got = m(on_g->Value(mid));
  m.u0 += 2 * M_PI * std::round((want.X() - got.X()) / (2 * M_PI));
  // The two curves of one edge agree in space within the edge's tolerance: a face united on from
  // a piece built apart may carry its curve a few 1e-6 off the other's.
  const gp_Pnt2d moved = m(on_g->Value(mid));
  if (ElSLib::Value(moved.X(), moved.Y(), kc).Distance(ElSLib::Value(want.X(), want.Y(), kc)) >
      std::max(BRep_Tool::Tolerance(de), 1e-6))
    return QZ_ERROR_modelling_failure;

  BRep_Builder b;
  for (int l : v.faces[gone].loops)
    for (int fi : v.loops[l].fins) {
      const int ei = v.fins[fi].edge;
      if (ei == deleted || copies->count(v.edge_shapes[ei].TShape().get())) continue;
      const TopoDS_Edge e = TopoDS::Edge(v.edge_shapes[ei].Oriented(TopAbs_FORWARD));
      for (int other : v.edges[ei].fins)
        if (v.fins[other].face == kept) return QZ_ERROR_modelling_failure;  // a second shared edge
      double a0, a1;
      Handle(Geom2d_Curve) c1 = BRep_Tool::CurveOnSurface(e, gf, a0, a1);
      if (c1.IsNull()) return QZ_ERROR_modelling_failure;
      TopoDS_Edge n = TopoDS::Edge(e.EmptyCopied());
      for (TopoDS_Iterator it(e, Standard_False, Standard_False); it.More(); it.Next()) b.Add(n, it.Value());
      const double tol = BRep_Tool::Tolerance(e);
      if (BRep_Tool::IsClosed(e, gf))
        b.UpdateEdge(n, m(c1), m(BRep_Tool::CurveOnSurface(TopoDS::Edge(e.Reversed()), gf, a0, a1)), ks, kl, tol);
      else
        b.UpdateEdge(n, m(c1), ks, kl, tol);
      b.Range(n, ks, kl, a0, a1);
      // The new curve must run along the edge in space.
      double t0, t1;
      Handle(Geom_Curve) c3 = BRep_Tool::Curve(e, t0, t1);
      if (!c3.IsNull())
        for (double w : {0.0, 0.5, 1.0}) {
          const double t = a0 + w * (a1 - a0);
          const gp_Pnt2d uv = m(c1->Value(t));
          if (ElSLib::Value(uv.X(), uv.Y(), kc).Distance(c3->Value(t)) > std::max(tol, 1e-6))
            return QZ_ERROR_modelling_failure;
        }
      copies->emplace(e.TShape().get(), std::make_pair(e, n));
    }
  return QZ_ERROR_no_errors;
}

// The edges with the copies put in their places, each used as before.
std::vector<TopoDS_Edge> with_copies(std::vector<TopoDS_Edge> edges,
                                     const Copies &copies) {
  for (TopoDS_Edge &e : edges)
    if (auto it = copies.find(e.TShape().get()); it != copies.end())
      e = TopoDS::Edge(it->second.second.Oriented(e.Orientation()));
  return edges;
}

}  // namespace

extern "C" QZ_error_t QZ_EDGE_euler_delete_with_face(QZ_tag_t edge, QZ_logical_t delete_positive) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, edge, QZ_CLASS_edge, &r)) return e;
    const TopoView &v = *r.v;
    const auto &fins = v.edges[r.index].fins;
    if (fins.size() != 2) return QZ_ERROR_bad_argument;
    int pos = v.fins[fins[0]].positive ? 0 : 1;
    int gone = v.fins[fins[delete_positive ? pos : 1 - pos]].face;
    int kept = v.fins[fins[delete_positive ? 1 - pos : pos]].face;
    if (gone == kept) return QZ_ERROR_bad_argument;  // both sides on one face
    const TopoDS_Face &survivor = v.face_shapes[kept];
    // A plane gives any edge in it its curve on the face; a cylinder needs the absorbed face's
    // curves carried over to its own parameters. A survivor whose geometry was let go is topology
    // only: the absorbed face's edges keep their own curves until a surface is attached to it.
    Copies copies;
    if (Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(survivor)).IsNull() && !is_detached(r.bd->faces[kept]))
      if (QZ_error_t e = onto_survivor(v, r.index, kept, gone, &copies)) return e;

    // The loops through the edge join into one: the survivor's run, then the absorbed face's.
    const int lk = loop_with_edge(v, kept, r.index), lg = loop_with_edge(v, gone, r.index);
    std::vector<TopoDS_Edge> joined = loop_edges(v, lk, r.index);
    for (const auto &e : with_copies(loop_edges(v, lg, r.index), copies)) joined.push_back(e);
    BRep_Builder b;
    TopoDS_Face merged = TopoDS::Face(survivor.Oriented(TopAbs_FORWARD).EmptyCopied());
    b.Add(merged, wire_in(joined, survivor));
    for (int l : v.faces[kept].loops)
      if (l != lk) b.Add(merged, loop_shape(v, l, survivor));
    for (int l : v.faces[gone].loops)
      if (l != lg)
        b.Add(merged, v.loops[l].vertex >= 0 ? loop_shape(v, l, survivor)
                                             : wire_in(with_copies(loop_edges(v, l, -1), copies), survivor));
    merged.Orientation(survivor.Orientation());

    BRepTools_ReShape reshape;
    reshape.Replace(survivor, merged);
    reshape.Remove(v.face_shapes[gone]);
    for (const auto &[key, was_now] : copies) reshape.Replace(was_now.first, was_now.second);
    TopoDS_Shape out = reshape.Apply(r.bd->shape);
    if (out.IsNull()) return QZ_ERROR_modelling_failure;
    return rebind_body(s, r.body, out, reshape.History(), nullptr);
  });
}

namespace {

constexpr double kOnCurve = 1.0e-7;

// The parameter of the point on the edge's curve nearest the old one (a closed curve's seam
// stays on the side of `near`).
double param_of(const Handle(Geom_Curve) &c, const gp_Pnt &p, double near) {
  GeomAPI_ProjectPointOnCurve pr(p, c);
  if (pr.NbPoints() == 0) return near;
  double t = pr.LowerDistanceParameter();
  if (c->IsPeriodic()) {
    const double w = c->Period();
    while (t - near > w / 2) t -= w;
    while (near - t > w / 2) t += w;
  }
  return t;
}

// A copy of the edge (curves on faces included) between other vertices and parameters.
TopoDS_Edge rebounded(const TopoDS_Edge &e, const TopoDS_Vertex &start, double t0, const TopoDS_Vertex &end, double t1) {
  TopoDS_Edge n = TopoDS::Edge(e.Oriented(TopAbs_FORWARD).EmptyCopied());
  BRep_Builder b;
  b.Add(n, start.Oriented(TopAbs_FORWARD));
  b.Add(n, end.Oriented(TopAbs_REVERSED));
  b.Range(n, t0, t1);
  return n;
}

// Applies a reshape to the body and rebinds it.
QZ_error_t reshaped(Session &s, const TopoRef &r, const Handle(ShapeBuild_ReShape) &reshape) {
  TopoDS_Shape out = reshape->Apply(r.bd->shape);
  if (out.IsNull()) return QZ_ERROR_modelling_failure;
  return rebind_body(s, r.body, out, reshape->History(), nullptr);
}

// The body without one of its sub-shapes, rebound.
QZ_error_t without(Session &s, const TopoRef &r, const TopoDS_Shape &sub) {
  Handle(ShapeBuild_ReShape) reshape = new ShapeBuild_ReShape();
  reshape->Remove(sub);
  return reshaped(s, r, reshape);
}

// The edge's vertices as the view has them (start, end), as shapes.
void ends_of(const TopoView &v, int edge, TopoDS_Vertex *a, TopoDS_Vertex *b) {
  TopExp::Vertices(v.edge_shapes[edge], *a, *b);
}

}  // namespace

extern "C" QZ_error_t QZ_EDGE_euler_split(QZ_tag_t edge, QZ_tag_t *new_edge, QZ_tag_t *new_vertex) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (new_edge) *new_edge = 0;
    if (new_vertex) *new_vertex = 0;
    TopoRef r;
    if (QZ_error_t e = resolve(s, edge, QZ_CLASS_edge, &r)) return e;
    const TopoDS_Edge &e = r.v->edge_shapes[r.index];
    TopoDS_Vertex a, b;
    ends_of(*r.v, r.index, &a, &b);
    if (a.IsNull() || r.v->edges[r.index].v[0] < 0) return QZ_ERROR_wrong_class;  // ring edges have no ends to split between
    double t0, t1;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, t0, t1);
    if (c.IsNull()) return QZ_ERROR_modelling_failure;
    // The new vertex goes half way; callers attach the geometry they want afterwards.
    const double tm = 0.5 * (t0 + t1);
    TopoDS_Vertex m;
    BRep_Builder bb;
    bb.MakeVertex(m, c->Value(tm), BRep_Tool::Tolerance(e));
    TopoDS_Edge first = rebounded(e, a, t0, m, tm), second = rebounded(e, m, tm, b, t1);
    TopoDS_Wire w;
    bb.MakeWire(w);
    bb.Add(w, first);
    bb.Add(w, second);
    Handle(ShapeBuild_ReShape) reshape = new ShapeBuild_ReShape();
    reshape->Replace(e, w);
    if (QZ_error_t err = reshaped(s, r, reshape)) return err;
    const bool first_kept = tag_in_body(s, r.body, first) == edge;
    const QZ_tag_t other = tag_in_body(s, r.body, first_kept ? second : first);
    if (new_edge) *new_edge = other;
    if (new_vertex) *new_vertex = tag_in_body(s, r.body, m);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_EDGE_euler_merge_vertices(QZ_tag_t edge, QZ_tag_t vertex) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r, rv;
    if (QZ_error_t e = resolve(s, edge, QZ_CLASS_edge, &r)) return e;
    if (QZ_error_t e = resolve(s, vertex, QZ_CLASS_vertex, &rv)) return e;
    const TopoView &v = *r.v;
    const int *ends = v.edges[r.index].v;
    if (rv.body != r.body || (ends[0] != rv.index && ends[1] != rv.index)) return QZ_ERROR_bad_argument;
    if (ends[0] == ends[1]) return QZ_ERROR_bad_argument;  // both ends are the vertex already
    const int gone = ends[0] == rv.index ? ends[1] : ends[0];
    const TopoDS_Vertex &keep = v.vertex_shapes[rv.index];
    const gp_Pnt at = BRep_Tool::Pnt(keep);
    Handle(ShapeBuild_ReShape) reshape = new ShapeBuild_ReShape();
    reshape->Remove(v.edge_shapes[r.index]);
    // The other edges at the vanishing vertex now end at the kept one, on their own curves.
    for (size_t k = 0; k < v.vertices[gone].edges.size(); ++k) {
      int g = v.vertices[gone].edges[k];
      if (g == r.index) continue;
      const TopoDS_Edge &ge = v.edge_shapes[g];
      TopoDS_Vertex a, b;
      ends_of(v, g, &a, &b);
      double t0, t1;
      Handle(Geom_Curve) c = BRep_Tool::Curve(ge, t0, t1);
      if (c.IsNull()) return QZ_ERROR_modelling_failure;
      const bool at_start = v.edges[g].v[0] == gone, at_end = v.edges[g].v[1] == gone;
      if (at_start) t0 = param_of(c, at, t0), a = keep;
      if (at_end) t1 = param_of(c, at, t1), b = keep;
      if (!(t1 > t0)) return QZ_ERROR_modelling_failure;
      reshape->Replace(ge, rebounded(ge, a, t0, b, t1));
    }
    return reshaped(s, r, reshape);
  });
}

extern "C" QZ_error_t QZ_VERTEX_euler_merge_edges(QZ_tag_t vertex) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, vertex, QZ_CLASS_vertex, &r)) return e;
    const TopoView &v = *r.v;
    const auto &es = v.vertices[r.index].edges;
    if (es.size() != 2 || es[0] == es[1]) return QZ_ERROR_bad_argument;
    // The edge that ends at the vertex keeps its tag and runs on through the other.
    int e1 = es[0], e2 = es[1];
    if (v.edges[e1].v[1] != r.index) std::swap(e1, e2);
    if (v.edges[e1].v[1] != r.index || v.edges[e2].v[0] != r.index) return QZ_ERROR_bad_argument;  // senses disagree
    if (v.edges[e1].fins.size() != v.edges[e2].fins.size()) return QZ_ERROR_bad_argument;
    TopoDS_Vertex a, m, m2, b;
    ends_of(v, e1, &a, &m);
    ends_of(v, e2, &m2, &b);
    double t0, t1, u0, u1;
    Handle(Geom_Curve) c = BRep_Tool::Curve(v.edge_shapes[e1], t0, t1);
    Handle(Geom_Curve) c2 = BRep_Tool::Curve(v.edge_shapes[e2], u0, u1);
    if (c.IsNull() || c2.IsNull()) return QZ_ERROR_modelling_failure;
    const gp_Pnt far = BRep_Tool::Pnt(b);
    TopoDS_Edge joined;
    GeomAPI_ProjectPointOnCurve pr(far, c);
    double t2 = pr.NbPoints() ? param_of(c, far, t1 + (u1 - u0)) : t1;
    if (pr.NbPoints() && pr.LowerDistance() < kOnCurve && t2 > t1) {
      joined = rebounded(v.edge_shapes[e1], a, t0, b, t2);  // the first curve runs on through the second
    } else {
      // Otherwise a straight edge between the far ends; callers attach the curve they want.
      const gp_Pnt p = BRep_Tool::Pnt(a);
      if (p.Distance(far) < kOnCurve) return QZ_ERROR_modelling_failure;
      Handle(Geom_Line) l = new Geom_Line(gp_Lin(p, gp_Dir(gp_Vec(p, far))));
      BRepBuilderAPI_MakeEdge mk(l, a, b, 0.0, p.Distance(far));
      if (!mk.IsDone()) return QZ_ERROR_modelling_failure;
      joined = mk.Edge();
    }
    Handle(ShapeBuild_ReShape) reshape = new ShapeBuild_ReShape();
    reshape->Replace(v.edge_shapes[e1], joined);
    reshape->Remove(v.edge_shapes[e2]);
    return reshaped(s, r, reshape);
  });
}

namespace {

// The edge on its curve run backwards, on every face that uses it alike; null when it has no curve
// or is a seam.
TopoDS_Edge reversed_edge(const TopoView &v, int index) {
  const TopoDS_Edge &e = v.edge_shapes[index];
  double t0, t1;
  Handle(Geom_Curve) c = BRep_Tool::Curve(e, t0, t1);
  if (c.IsNull()) return TopoDS_Edge();
  TopoDS_Vertex a, b;
  TopExp::Vertices(e, a, b);
  BRep_Builder bb;
  TopoDS_Edge n;
  bb.MakeEdge(n, c->Reversed(), BRep_Tool::Tolerance(e));
  if (!b.IsNull()) bb.Add(n, b.Oriented(TopAbs_FORWARD));
  if (!a.IsNull()) bb.Add(n, a.Oriented(TopAbs_REVERSED));
  bb.Range(n, c->ReversedParameter(t1), c->ReversedParameter(t0));
  for (int f : v.edge_faces(index)) {
    const TopoDS_Face &face = v.face_shapes[f];
    double p0, p1;
    Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(e, face, p0, p1);
    if (pc.IsNull() || BRep_Tool::IsClosed(e, face)) return TopoDS_Edge();
    bb.UpdateEdge(n, pc->Reversed(), face, BRep_Tool::Tolerance(e));
  }
  bb.Range(n, c->ReversedParameter(t1), c->ReversedParameter(t0));
  return n;
}

// Reverses the edges of the body, keeping their tags: each is replaced by its reversed copy used
// the other way round, so that the wires and faces holding it run on as before.
QZ_error_t reverse_edges(Session &s, const TopoRef &r, const std::vector<int> &edges) {
  if (edges.empty()) return QZ_ERROR_no_errors;
  Handle(ShapeBuild_ReShape) reshape = new ShapeBuild_ReShape();
  for (int i : edges) {
    const TopoDS_Edge n = reversed_edge(*r.v, i);
    if (n.IsNull()) return QZ_ERROR_modelling_failure;
    reshape->Replace(r.v->edge_shapes[i], n.Reversed());
  }
  return reshaped(s, r, reshape);
}

// The edges of the chain through the vertex other than `from`: -1 at an end of the chain, -2 where
// the chain branches.
int next_in_chain(const TopoView &v, int vertex, int from) {
  int next = -1;
  for (int e : v.vertices[vertex].edges)
    if (e != from) {
      if (next >= 0 && next != e) return -2;
      next = e;
    }
  return next;
}

}  // namespace

extern "C" QZ_error_t QZ_EDGE_reverse(QZ_tag_t edge) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, edge, QZ_CLASS_edge, &r)) return e;
    return reverse_edges(s, r, {r.index});
  });
}

extern "C" QZ_error_t QZ_EDGE_propagate_orientation(QZ_tag_t edge) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, edge, QZ_CLASS_edge, &r)) return e;
    const TopoView &v = *r.v;
    if (!v.edges[r.index].fins.empty()) return QZ_ERROR_bad_argument;  // only a wire's edges run as a chain
    std::vector<bool> flipped(v.edges.size(), false), seen(v.edges.size(), false);
    auto end_of = [&](int e, int side) { return v.edges[e].v[flipped[e] ? 1 - side : side]; };
    seen[r.index] = true;
    // Forward from the edge's end (each next edge must start where the last ends), then back from
    // its start (each edge before must end where the next starts).
    for (int side : {1, 0}) {
      int cur = r.index;
      for (int vtx = end_of(cur, side); vtx >= 0;) {
        const int next = next_in_chain(v, vtx, cur);
        if (next == -2) return QZ_ERROR_bad_argument;
        if (next < 0 || seen[next]) break;
        seen[next] = true;
        if (end_of(next, 1 - side) != vtx) flipped[next] = true;
        cur = next;
        vtx = end_of(cur, side);
      }
    }
    std::vector<int> to_reverse;
    for (size_t e = 0; e < flipped.size(); ++e)
      if (flipped[e]) to_reverse.push_back(static_cast<int>(e));
    return reverse_edges(s, r, to_reverse);
  });
}

namespace {

// An edge on the face's surface along the straight line between two points of its parameter
// plane, ending at the given vertices (a ring when they are one vertex and the line a circle).
TopoDS_Edge edge_on_face(const TopoDS_Face &face, const Handle(Geom2d_Curve) &c2d, double t0, double t1,
                         const TopoDS_Vertex &a, const TopoDS_Vertex &b) {
  TopLoc_Location loc;
  Handle(Geom_Surface) surf = BRep_Tool::Surface(face, loc);
  BRep_Builder bb;
  TopoDS_Edge e;
  bb.MakeEdge(e);
  bb.UpdateEdge(e, c2d, surf, loc, kOnCurve);
  bb.Add(e, a.Oriented(TopAbs_FORWARD));
  bb.Add(e, b.Oriented(TopAbs_REVERSED));
  bb.Range(e, t0, t1);
  BRepLib::BuildCurve3d(e, kOnCurve);
  return e;
}

// Parameters of a model point on the face's surface (in the surface's own frame).
gp_Pnt2d uv_on(const TopoDS_Face &face, const gp_Pnt &p) {
  TopLoc_Location loc;
  Handle(Geom_Surface) surf = BRep_Tool::Surface(face, loc);
  ShapeAnalysis_Surface sas(surf);
  return sas.ValueOfUV(p.Transformed(loc.Transformation().Inverted()), kOnCurve);
}

// A face like `face` (surface, location, orientation) holding the wires and inner vertices.
TopoDS_Face face_like(const TopoDS_Face &face, const std::vector<TopoDS_Shape> &held) {
  BRep_Builder bb;
  TopoDS_Face f = TopoDS::Face(face.Oriented(TopAbs_FORWARD).EmptyCopied());
  for (const auto &w : held) bb.Add(f, w);
  f.Orientation(face.Orientation());
  return f;
}

// The wires and inner vertices of the face, leaving out `skip` (which may be null).
std::vector<TopoDS_Shape> held_by(const TopoDS_Face &face, const TopoDS_Shape &skip) {
  std::vector<TopoDS_Shape> out;
  for (TopoDS_Iterator it(face.Oriented(TopAbs_FORWARD)); it.More(); it.Next())
    if (skip.IsNull() || !it.Value().IsSame(skip)) out.push_back(it.Value());
  return out;
}

// Distance from the point to what the face holds apart from `skip`: the room a new loop has.
double clearance(const TopoDS_Face &face, const gp_Pnt &p, const TopoDS_Shape &skip) {
  BRep_Builder bb;
  TopoDS_Compound others;
  bb.MakeCompound(others);
  for (const TopoDS_Shape &x : held_by(face, skip)) bb.Add(others, x);
  BRepExtrema_DistShapeShape dist;
  dist.LoadS1(BRepBuilderAPI_MakeVertex(p).Vertex());
  dist.LoadS2(others);
  dist.Perform();
  return dist.IsDone() ? dist.Value() : 0.0;
}

// A model length as a length in the face's parameter plane about uv.
double uv_length(const TopoDS_Face &face, const gp_Pnt2d &uv, double length) {
  gp_Pnt p;
  gp_Vec du, dv;
  BRep_Tool::Surface(face)->D1(uv.X(), uv.Y(), p, du, dv);
  const double scale = std::max(du.Magnitude(), dv.Magnitude());
  return scale < Precision::Confusion() ? 0.0 : length / scale;
}

// The model point of the face at uv.
gp_Pnt point_at(const TopoDS_Face &face, const gp_Pnt2d &uv) {
  TopLoc_Location loc;
  Handle(Geom_Surface) surf = BRep_Tool::Surface(face, loc);
  return surf->Value(uv.X(), uv.Y()).Transformed(loc.Transformation());
}

}  // namespace

extern "C" QZ_error_t QZ_LOOP_euler_make_edge_face(QZ_tag_t loop, QZ_tag_t fin_1, QZ_tag_t fin_2, QZ_tag_t *new_edge,
                                                   QZ_tag_t *new_face) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (new_edge) *new_edge = 0;
    if (new_face) *new_face = 0;
    TopoRef rl, r1, r2;
    if (QZ_error_t e = resolve(s, loop, QZ_CLASS_loop, &rl)) return e;
    if (QZ_error_t e = resolve(s, fin_1, QZ_CLASS_fin, &r1)) return e;
    if (QZ_error_t e = resolve(s, fin_2, QZ_CLASS_fin, &r2)) return e;
    const TopoView &v = *rl.v;
    if (r1.body != rl.body || r2.body != rl.body || v.fins[r1.index].loop != rl.index ||
        v.fins[r2.index].loop != rl.index || r1.index == r2.index)
      return QZ_ERROR_bad_argument;
    if (v.loops[rl.index].type == QZ_LOOP_type_winding_c) return QZ_ERROR_bad_argument;  // runs round a seam
    auto end_of = [&](int fin) {
      const TopoView::Fin &f = v.fins[fin];
      return v.edges[f.edge].v[f.positive ? 1 : 0];
    };
    const int va = end_of(r1.index), vb = end_of(r2.index);
    if (va < 0 || vb < 0 || va == vb) return QZ_ERROR_bad_argument;
    const int face = v.loops[rl.index].face;
    const TopoDS_Face &f = v.face_shapes[face];
    const TopoDS_Vertex &a = v.vertex_shapes[va], &b = v.vertex_shapes[vb];
    const gp_Pnt2d ua = uv_on(f, BRep_Tool::Pnt(a)), ub = uv_on(f, BRep_Tool::Pnt(b));
    const double len = ua.Distance(ub);
    if (len < Precision::PConfusion()) return QZ_ERROR_modelling_failure;
    TopoDS_Edge e = edge_on_face(f, new Geom2d_Line(ua, gp_Dir2d(gp_Vec2d(ua, ub))), 0, len, a, b);

    // The loop runs fin_1, [new edge], after fin_2 ... for the face; after fin_1 ... fin_2,
    // [new edge back] for the new face. Edges are listed as the face in the body runs them.
    const auto &fins = v.loops[rl.index].fins;
    const int n = static_cast<int>(fins.size());
    const int p1 = static_cast<int>(std::find(fins.begin(), fins.end(), r1.index) - fins.begin());
    const int p2 = static_cast<int>(std::find(fins.begin(), fins.end(), r2.index) - fins.begin());
    auto fins_between = [&](int from, int to) {  // fins after `from` up to `to`, cyclically
      std::vector<TopoDS_Edge> out;
      for (int k = (from + 1) % n;; k = (k + 1) % n) {
        const TopoView::Fin &fi = v.fins[fins[k]];
        out.push_back(TopoDS::Edge(v.edge_shapes[fi.edge].Oriented(fi.positive ? TopAbs_FORWARD : TopAbs_REVERSED)));
        if (k == to) break;
      }
      return out;
    };
    std::vector<TopoDS_Edge> kept = fins_between(p2, p1), split = fins_between(p1, p2);
    kept.push_back(e);
    split.push_back(TopoDS::Edge(e.Reversed()));
    std::vector<TopoDS_Shape> kept_wires{wire_in(kept, f)};
    for (int l : v.faces[face].loops)
      if (l != rl.index) kept_wires.push_back(loop_shape(v, l, f));
    const TopoDS_Face fk = face_like(f, kept_wires), fn = face_like(f, {wire_in(split, f)});
    const QZ_tag_t face_tag = rl.bd->faces[face];
    const QZ_tag_t body = rl.body;
    if (QZ_error_t err = replace_face(s, rl, f, {fk, fn})) return err;
    if (tag_in_body(s, body, fk) != face_tag) return QZ_ERROR_modelling_failure;
    if (new_edge) *new_edge = tag_in_body(s, body, e);
    if (new_face) *new_face = tag_in_body(s, body, fn);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_FACE_euler_make_ring_face(QZ_tag_t face, QZ_tag_t *new_face) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (new_face) *new_face = 0;
    TopoRef r;
    if (QZ_error_t e = resolve(s, face, QZ_CLASS_face, &r)) return e;
    const TopoDS_Face &f = r.v->face_shapes[r.index];
    gp_Pnt inside;
    face_normal(f, &inside);
    // A quarter of the way to the nearest boundary keeps the ring clear of every loop.
    const double room = clearance(f, inside, TopoDS_Shape());
    if (room < 4 * kOnCurve) return QZ_ERROR_modelling_failure;
    const gp_Pnt2d uv = uv_on(f, inside);
    const double radius = uv_length(f, uv, 0.25 * room);
    if (radius <= 0) return QZ_ERROR_modelling_failure;
    Handle(Geom2d_Circle) ring = new Geom2d_Circle(gp_Ax2d(uv, gp_Dir2d(1, 0)), radius);
    BRep_Builder bb;
    TopoDS_Vertex at;
    bb.MakeVertex(at, point_at(f, ring->Value(0)), kOnCurve);
    TopoDS_Edge e = edge_on_face(f, ring, 0, 2 * M_PI, at, at);
    // Anticlockwise in the parameter plane bounds the new face; clockwise is a hole in the old.
    std::vector<TopoDS_Shape> kept = held_by(f, TopoDS_Shape());
    auto ring_wire = [&](const TopoDS_Shape &edge) {
      TopoDS_Wire w;
      bb.MakeWire(w);
      bb.Add(w, edge);
      w.Closed(Standard_True);
      return w;
    };
    kept.push_back(ring_wire(e.Reversed()));
    const TopoDS_Face fk = face_like(f, kept), fn = face_like(f, {ring_wire(e)});
    const QZ_tag_t body = r.body;
    if (QZ_error_t err = replace_face(s, r, f, {fk, fn})) return err;
    if (tag_in_body(s, body, fk) != face) return QZ_ERROR_modelling_failure;
    if (new_face) *new_face = tag_in_body(s, body, fn);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_FACE_euler_make_loop(QZ_tag_t face, QZ_tag_t *new_loop) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (new_loop) *new_loop = 0;
    TopoRef r;
    if (QZ_error_t e = resolve(s, face, QZ_CLASS_face, &r)) return e;
    const TopoDS_Face &f = r.v->face_shapes[r.index];
    gp_Pnt inside;
    face_normal(f, &inside);
    // The middle of the face's parameter box may lie in a hole, or on an earlier loop's vertex.
    BRepClass_FaceClassifier where(f, inside, kOnCurve);
    if (where.State() != TopAbs_IN || clearance(f, inside, TopoDS_Shape()) < 4 * kOnCurve)
      return QZ_ERROR_modelling_failure;
    BRep_Builder bb;
    TopoDS_Vertex x;
    bb.MakeVertex(x, inside, kOnCurve);
    std::vector<TopoDS_Shape> held = held_by(f, TopoDS_Shape());
    held.push_back(x.Oriented(TopAbs_INTERNAL));
    const TopoDS_Face fk = face_like(f, held);
    const QZ_tag_t body = r.body;
    if (QZ_error_t err = replace_face(s, r, f, {fk})) return err;
    if (tag_in_body(s, body, fk) != face) return QZ_ERROR_modelling_failure;
    const BodyData &bd = *body_data(s, body);
    const int vi = bd.view->find_vertex(x);
    if (vi < 0 || bd.view->vertices[vi].loop < 0) return QZ_ERROR_modelling_failure;
    if (new_loop) *new_loop = bd.loops[bd.view->vertices[vi].loop];
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_LOOP_euler_make_edge(QZ_tag_t loop, QZ_tag_t fin, QZ_tag_t *new_edge, QZ_tag_t *new_fin) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (new_edge) *new_edge = 0;
    if (new_fin) *new_fin = 0;
    TopoRef rl;
    if (QZ_error_t e = resolve(s, loop, QZ_CLASS_loop, &rl)) return e;
    const TopoView &v = *rl.v;
    const TopoView::Loop &l = v.loops[rl.index];
    const TopoDS_Face &f = v.face_shapes[l.face];
    // The edge starts at the loop's vertex, or at the end of the fin it follows.
    int from = l.vertex, after = -1;
    TopoDS_Shape old;  // what the face holds for the loop now
    if (from >= 0) {
      if (fin) return QZ_ERROR_bad_argument;  // a vertex loop has no fins
      old = v.vertex_shapes[from];
    } else {
      if (l.type == QZ_LOOP_type_winding_c) return QZ_ERROR_bad_argument;  // runs round a seam
      TopoRef rf;
      if (QZ_error_t e = resolve(s, fin, QZ_CLASS_fin, &rf)) return e;
      if (rf.body != rl.body || v.fins[rf.index].loop != rl.index) return QZ_ERROR_bad_argument;
      const TopoView::Fin &fi = v.fins[rf.index];
      from = v.edges[fi.edge].v[fi.positive ? 1 : 0];
      if (from < 0) return QZ_ERROR_bad_argument;  // a ring has no vertex to start at
      after = static_cast<int>(std::find(l.fins.begin(), l.fins.end(), rf.index) - l.fins.begin());
      for (TopoDS_Iterator it(f); it.More() && old.IsNull(); it.Next())
        for (TopoDS_Iterator e(it.Value()); e.More(); e.Next())
          if (e.Value().IsSame(v.edge_shapes[fi.edge])) old = it.Value();
      int held = 0;
      for (TopoDS_Iterator e(old); e.More(); e.Next()) ++held;
      if (held != static_cast<int>(l.fins.size())) return QZ_ERROR_bad_argument;  // hidden edges in the wire
    }

    // A straight edge in the parameter plane to a new vertex: out along the parameter axis from a
    // lone vertex, else turning left off the fin by a smaller angle the longer the loop, at most
    // half the fin's length. Each loop so made stays convex and clear of the face's other loops.
    const TopoDS_Vertex &a = v.vertex_shapes[from];
    const gp_Pnt2d ua = uv_on(f, BRep_Tool::Pnt(a));
    double length = uv_length(f, ua, 0.25 * clearance(f, BRep_Tool::Pnt(a), old));
    gp_Dir2d dir(1, 0);
    if (after >= 0) {
      const TopoView::Fin &fi = v.fins[l.fins[after]];
      const int start = v.edges[fi.edge].v[fi.positive ? 0 : 1];
      const gp_Vec2d chord(uv_on(f, BRep_Tool::Pnt(v.vertex_shapes[start])), ua);
      if (chord.Magnitude() < Precision::PConfusion()) return QZ_ERROR_modelling_failure;
      std::set<int> edges;
      for (int k : l.fins) edges.insert(v.fins[k].edge);
      const double turn = M_PI / std::pow(2.0, static_cast<double>(edges.size()));
      dir = gp_Dir2d(chord).Rotated(f.Orientation() == TopAbs_REVERSED ? -turn : turn);  // left as the body sees it
      length = std::min(length, 0.5 * chord.Magnitude());
    }
    if (length < Precision::PConfusion()) return QZ_ERROR_modelling_failure;
    BRep_Builder bb;
    TopoDS_Vertex w;
    bb.MakeVertex(w, point_at(f, ua.Translated(length * gp_Vec2d(dir))), kOnCurve);
    TopoDS_Edge e = edge_on_face(f, new Geom2d_Line(ua, dir), 0, length, a, w);

    // The loop runs out along the new edge and back after the fin (or alone round it).
    std::vector<TopoDS_Edge> run;
    for (size_t k = 0; k < l.fins.size(); ++k) {
      const TopoView::Fin &fi = v.fins[l.fins[k]];
      run.push_back(TopoDS::Edge(v.edge_shapes[fi.edge].Oriented(fi.positive ? TopAbs_FORWARD : TopAbs_REVERSED)));
      if (static_cast<int>(k) == after) run.insert(run.end(), {e, TopoDS::Edge(e.Reversed())});
    }
    if (after < 0) run = {e, TopoDS::Edge(e.Reversed())};
    std::vector<TopoDS_Shape> held = held_by(f, old);
    held.push_back(wire_in(run, f));
    const TopoDS_Face fk = face_like(f, held);
    const QZ_tag_t body = rl.body, face = rl.bd->faces[l.face];
    if (QZ_error_t err = replace_face(s, rl, f, {fk})) return err;
    if (tag_in_body(s, body, fk) != face) return QZ_ERROR_modelling_failure;
    const BodyData &bd = *body_data(s, body);
    const int ei = bd.view->find_edge(e);
    if (ei < 0) return QZ_ERROR_modelling_failure;
    if (new_edge) *new_edge = bd.edges[ei];
    for (int k : bd.view->edges[ei].fins)
      if (bd.view->fins[k].positive && new_fin) *new_fin = bd.fins[k];
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_VERTEX_euler_delete(QZ_tag_t vertex) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, vertex, QZ_CLASS_vertex, &r)) return e;
    const TopoView &v = *r.v;
    const auto &es = v.vertices[r.index].edges;
    if (es.size() != 1) return QZ_ERROR_bad_argument;
    const TopoView::Edge &edge = v.edges[es[0]];
    if (edge.v[0] == edge.v[1]) return QZ_ERROR_bad_argument;
    const bool wire = edge.fins.empty();
    // A spur: both sides in one loop, or (as an imprint leaves it) the edge alone in a loop.
    const bool spur = (edge.fins.size() == 2 && v.fins[edge.fins[0]].loop == v.fins[edge.fins[1]].loop) ||
                      (edge.fins.size() == 1 && v.loops[v.fins[edge.fins[0]].loop].fins.size() == 1);
    if (!wire && !spur) return QZ_ERROR_bad_argument;
    const int other = edge.v[0] == r.index ? edge.v[1] : edge.v[0];
    if (other < 0 || v.vertices[other].edges.size() < 2) return QZ_ERROR_bad_argument;  // would leave it alone
    // A wire holding nothing else goes whole: an empty wire would be left in the face.
    const TopoDS_Edge &gone = v.edge_shapes[es[0]];
    for (int fin : edge.fins)
      for (TopoDS_Iterator w(v.face_shapes[v.fins[fin].face]); w.More(); w.Next()) {
        TopTools_IndexedMapOfShape held;
        map_shapes(w.Value(), TopAbs_EDGE, held);
        if (held.Extent() == 1 && held(1).IsSame(gone)) return without(s, r, w.Value());
      }
    return without(s, r, gone);
  });
}

extern "C" QZ_error_t QZ_VERTEX_delete_acorn(QZ_tag_t vertex) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, vertex, QZ_CLASS_vertex, &r)) return e;
    const TopoView &v = *r.v;
    if (v.vertices[r.index].acorn_shell < 0) return QZ_ERROR_bad_argument;
    if (v.face_shapes.empty() && v.edge_shapes.empty() && v.vertex_shapes.size() == 1)
      return QZ_ERROR_bad_argument;  // the body would be left empty
    return without(s, r, v.vertex_shapes[r.index]);
  });
}

// ---- deleting an edge that has one face on both sides ----

namespace {

// The face's wire that holds the edge, or a null shape.
TopoDS_Shape wire_holding(const TopoDS_Face &face, const TopoDS_Shape &edge) {
  for (TopoDS_Iterator w(face.Oriented(TopAbs_FORWARD)); w.More(); w.Next())
    for (TopoDS_Iterator e(w.Value()); e.More(); e.Next())
      if (e.Value().IsSame(edge)) return w.Value();
  return TopoDS_Shape();
}

// The face without the edge: a wire of the edge alone goes; a loop that runs along the edge both
// ways falls into the runs between its two fins, each a loop of its own (an empty run, the tip
// of a spur, leaves nothing).
QZ_error_t face_without_edge(const TopoView &v, int edge, TopoDS_Face *out) {
  const TopoView::Edge &ed = v.edges[edge];
  if (ed.fins.empty()) return QZ_ERROR_bad_argument;  // a wire edge has no face to leave
  const int face = v.fins[ed.fins[0]].face;
  for (int fin : ed.fins)
    if (v.fins[fin].face != face) return QZ_ERROR_bad_argument;  // it parts two faces
  const TopoDS_Face &f = v.face_shapes[face];
  const TopoDS_Shape old = wire_holding(f, v.edge_shapes[edge]);
  if (old.IsNull()) return QZ_ERROR_modelling_failure;
  int held = 0;
  for (TopoDS_Iterator e(old); e.More(); e.Next()) ++held;
  std::vector<TopoDS_Shape> kept = held_by(f, old);
  if (held == 1) {
    *out = face_like(f, kept);
    return QZ_ERROR_no_errors;
  }
  if (ed.fins.size() != 2) return QZ_ERROR_bad_argument;
  const int loop = v.fins[ed.fins[0]].loop;
  if (v.fins[ed.fins[1]].loop != loop) return QZ_ERROR_bad_argument;
  const auto &fins = v.loops[loop].fins;
  if (held != static_cast<int>(fins.size())) return QZ_ERROR_bad_argument;  // hidden edges in the wire
  const int n = static_cast<int>(fins.size());
  const int p1 = static_cast<int>(std::find(fins.begin(), fins.end(), ed.fins[0]) - fins.begin());
  const int p2 = static_cast<int>(std::find(fins.begin(), fins.end(), ed.fins[1]) - fins.begin());
  for (auto [from, to] : {std::pair{p1, p2}, std::pair{p2, p1}}) {
    std::vector<TopoDS_Edge> run;
    for (int k = (from + 1) % n; k != to; k = (k + 1) % n) {
      const TopoView::Fin &fi = v.fins[fins[k]];
      run.push_back(TopoDS::Edge(v.edge_shapes[fi.edge].Oriented(fi.positive ? TopAbs_FORWARD : TopAbs_REVERSED)));
    }
    if (!run.empty()) kept.push_back(wire_in(run, f));
  }
  *out = face_like(f, kept);
  return QZ_ERROR_no_errors;
}

}  // namespace

extern "C" QZ_error_t QZ_EDGE_delete(int n_edges, const QZ_tag_t *edges, const QZ_EDGE_delete_o_t *,
                                     QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  write_tracking({}, tracking);
  write_local(QZ_local_status_failed_c, {}, results);
  if (n_edges < 1 || !edges) return refuse(__func__, QZ_ERROR_bad_argument);
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    std::vector<TrackRecord> records;
    for (int k = 0; k < n_edges; ++k) {
      TopoRef r;
      if (QZ_error_t e = resolve(s, edges[k], QZ_CLASS_edge, &r)) return e;
      const TopoView &v = *r.v;
      const int face = v.fins.empty() || v.edges[r.index].fins.empty() ? -1 : v.fins[v.edges[r.index].fins[0]].face;
      // The vertices that only this edge held go with it.
      std::vector<QZ_tag_t> gone{edges[k]};
      std::vector<int> classes{QZ_CLASS_edge};
      for (int vi : v.edges[r.index].v)
        if (vi >= 0 && v.vertices[vi].edges.size() == 1 &&
            std::find(gone.begin(), gone.end(), r.bd->vertices[vi]) == gone.end()) {
          gone.push_back(r.bd->vertices[vi]);
          classes.push_back(QZ_CLASS_vertex);
        }
      TopoDS_Face changed;
      if (QZ_error_t e = face_without_edge(v, r.index, &changed)) return e;
      const QZ_tag_t body = r.body, face_tag = r.bd->faces[face];
      if (QZ_error_t e = replace_face(s, r, v.face_shapes[face], {changed})) return e;
      if (tag_in_body(s, body, changed) != face_tag) return QZ_ERROR_modelling_failure;
      records.push_back({.track = QZ_TOPOL_track_delete_c, .originals = gone, .classes = classes, .products = {}});
    }
    write_tracking(records, tracking);
    write_local(QZ_local_status_ok_c, {}, results);
    return QZ_ERROR_no_errors;
  });
}

// ---- rounding a corner of a planar wire ----

namespace {

// The plane of the two edges at their shared vertex: through the vertex, square to both
// tangents there. False when the edges run on in one line or either leaves that plane.
bool corner_plane(const TopoDS_Edge &e1, const TopoDS_Edge &e2, const gp_Pnt &at, gp_Pln *plane) {
  gp_Vec t[2];
  const TopoDS_Edge *es[2] = {&e1, &e2};
  for (int k = 0; k < 2; ++k) {
    double a, b;
    Handle(Geom_Curve) c = BRep_Tool::Curve(*es[k], a, b);
    if (c.IsNull()) return false;
    gp_Pnt p;
    const double ta = c->Value(a).Distance(at) < c->Value(b).Distance(at) ? a : b;
    c->D1(ta, p, t[k]);
  }
  const gp_Vec n = t[0].Crossed(t[1]);
  if (n.Magnitude() < 1e-9 * t[0].Magnitude() * t[1].Magnitude()) return false;
  *plane = gp_Pln(at, gp_Dir(n));
  for (const TopoDS_Edge *e : es) {
    double a, b;
    Handle(Geom_Curve) c = BRep_Tool::Curve(*e, a, b);
    for (int i = 0; i <= 8; ++i)
      if (plane->Distance(c->Value(a + (b - a) * i / 8)) > kOnCurve) return false;
  }
  return true;
}

// The edge's curve and range as an edge of its own, placed where the edge lies: the fillet maker
// reads a moved wire's edges without their placement.
TopoDS_Edge placed_copy(const TopoDS_Edge &e) {
  double a, b;
  Handle(Geom_Curve) c = BRep_Tool::Curve(e, a, b);
  if (c.IsNull()) return TopoDS_Edge();
  BRepBuilderAPI_MakeEdge mk(c, a, b);
  return mk.IsDone() ? mk.Edge() : TopoDS_Edge();
}

// The face of the loop rebuilt on its surface with the loop's two edges cut back (`reshape`) and
// the arc between them where the corner was; the face keeps its tag.
QZ_error_t round_in_face(Session &s, const TopoRef &r, int loop, const Handle(ShapeBuild_ReShape) &reshape,
                         const Handle(BRepTools_History) &history, const TopoDS_Edge &round, QZ_tag_t *new_edge) {
  const TopoView &v = *r.v;
  const TopoDS_Face &face = v.face_shapes[v.loops[loop].face];
  std::vector<TopoDS_Edge> run;
  for (const TopoDS_Edge &e : loop_edges(v, loop, -1)) {
    const TopoDS_Shape now = reshape->Value(e);
    run.push_back(TopoDS::Edge(now.Oriented(e.Orientation())));
    // The arc runs on from the cut edge whose new end (as the loop runs it) is the arc's start.
    if (!now.IsSame(e) && TopExp::LastVertex(run.back(), Standard_True).IsSame(TopExp::FirstVertex(round)))
      run.push_back(round);
  }
  if (run.size() != v.loops[loop].fins.size() + 1) return QZ_ERROR_modelling_failure;
  const TopoDS_Shape old = wire_holding(face, v.edge_shapes[v.fins[v.loops[loop].fins[0]].edge]);
  if (old.IsNull()) return QZ_ERROR_modelling_failure;
  std::vector<TopoDS_Shape> held = held_by(face, old);
  held.push_back(wire_in(run, face));
  const TopoDS_Face grown = face_like(face, held);
  BRepLib::BuildPCurveForEdgeOnPlane(round, grown);
  history->AddModified(face, grown);
  BRepTools_ReShape swap;
  swap.Replace(face, grown);
  const TopoDS_Shape out = swap.Apply(r.bd->shape);
  if (out.IsNull()) return QZ_ERROR_modelling_failure;
  const QZ_tag_t body = r.body;
  if (QZ_error_t e = rebind_body(s, body, out, history, nullptr)) return e;
  if (new_edge) *new_edge = tag_in_body(s, body, round);
  return QZ_ERROR_no_errors;
}

}  // namespace

extern "C" QZ_error_t QZ_VERTEX_make_blend(QZ_tag_t vertex, double radius, int arc_count, QZ_tag_t *new_edge) {
  if (new_edge) *new_edge = 0;
  if (!good_length(radius) || arc_count != 1) return refuse(__func__, QZ_ERROR_bad_argument);
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, vertex, QZ_CLASS_vertex, &r)) return e;
    const TopoView &v = *r.v;
    const auto &es = v.vertices[r.index].edges;
    if (es.size() != 2 || es[0] == es[1]) return QZ_ERROR_bad_argument;
    for (int e : es)
      if (v.edges[e].v[0] == v.edges[e].v[1]) return QZ_ERROR_bad_argument;
    // Two wire edges, or two free edges of one loop of a planar face (whose region the arc
    // trims, or widens at a reflex corner).
    const bool in_wire = v.edges[es[0]].fins.empty() && v.edges[es[1]].fins.empty();
    int loop = -1;
    if (!in_wire) {
      if (v.edges[es[0]].fins.size() != 1 || v.edges[es[1]].fins.size() != 1) return QZ_ERROR_bad_argument;
      loop = v.fins[v.edges[es[0]].fins[0]].loop;
      if (loop < 0 || v.fins[v.edges[es[1]].fins[0]].loop != loop) return QZ_ERROR_bad_argument;
      if (BRepAdaptor_Surface(v.face_shapes[v.loops[loop].face], Standard_False).GetType() != GeomAbs_Plane)
        return QZ_ERROR_bad_argument;
    }
    const TopoDS_Edge &e1 = v.edge_shapes[es[0]], &e2 = v.edge_shapes[es[1]];
    const gp_Pnt corner = BRep_Tool::Pnt(v.vertex_shapes[r.index]);
    gp_Pln plane;
    if (!corner_plane(e1, e2, corner, &plane)) return QZ_ERROR_modelling_failure;
    const TopoDS_Edge p1 = placed_copy(e1), p2 = placed_copy(e2);
    if (p1.IsNull() || p2.IsNull()) return QZ_ERROR_modelling_failure;
    ChFi2d_FilletAPI fillet(p1, p2, plane);
    if (!fillet.Perform(radius) || fillet.NbResults(corner) < 1) return QZ_ERROR_modelling_failure;
    TopoDS_Edge cut1, cut2;
    const TopoDS_Edge arc = fillet.Result(corner, cut1, cut2);
    if (arc.IsNull()) return QZ_ERROR_modelling_failure;
    double f, l;
    Handle(Geom_Curve) arc_curve = BRep_Tool::Curve(arc, f, l);
    if (arc_curve.IsNull()) return QZ_ERROR_modelling_failure;

    // The wire (or the loop) runs into the corner along `in` and leaves along `leave`; the arc
    // follows it.
    int in = 0, leave = 1;
    if (in_wire) {
      if (v.edges[es[0]].v[1] != r.index || v.edges[es[1]].v[0] != r.index)
        if (v.edges[es[1]].v[1] == r.index && v.edges[es[0]].v[0] == r.index) std::swap(in, leave);
    } else {
      const TopoView::Fin &fin = v.fins[v.edges[es[0]].fins[0]];
      if (v.edges[es[0]].v[fin.positive ? 0 : 1] == r.index) std::swap(in, leave);
    }

    // Each edge is cut back to where the arc touches it, keeping its curve and its far vertex; a
    // radius that leaves no edge between the far vertex and the arc does not fit. The corner's
    // vertex moves to the arc's end on the edge running out.
    auto history = Handle(BRepTools_History)(new BRepTools_History());
    Handle(ShapeBuild_ReShape) reshape = new ShapeBuild_ReShape();
    TopoDS_Vertex touch[2];
    for (int k = 0; k < 2; ++k) {
      const TopoDS_Edge &e = v.edge_shapes[es[k]];
      double t0, t1;
      Handle(Geom_Curve) c = BRep_Tool::Curve(e, t0, t1);
      const bool ends_here = v.edges[es[k]].v[1] == r.index;
      const gp_Pnt a = arc_curve->Value(f), b = arc_curve->Value(l);
      GeomAPI_ProjectPointOnCurve pa(a, c), pb(b, c);
      const bool at_a = pa.NbPoints() && (!pb.NbPoints() || pa.LowerDistance() < pb.LowerDistance());
      const gp_Pnt on = at_a ? a : b;
      const double t = param_of(c, on, ends_here ? t1 : t0);
      const double margin = Precision::PConfusion() * std::max(1.0, t1 - t0);
      if (!(t > t0 + margin && t < t1 - margin)) return QZ_ERROR_modelling_failure;
      BRep_Builder bb;
      bb.MakeVertex(touch[k], on, kOnCurve);
      TopoDS_Vertex s0, s1;
      TopExp::Vertices(e, s0, s1);
      const TopoDS_Edge cut = ends_here ? rebounded(e, s0, t0, touch[k], t) : rebounded(e, touch[k], t, s1, t1);
      reshape->Replace(e, cut.Oriented(e.Orientation()));
      history->AddModified(e, cut);
    }
    history->AddModified(v.vertex_shapes[r.index], touch[leave]);
    // The arc from the edge running in to the edge running out, its parameters within one turn.
    const gp_Pnt from = BRep_Tool::Pnt(touch[in]);
    if (arc_curve->Value(l).Distance(from) < arc_curve->Value(f).Distance(from)) {
      const double rf = arc_curve->ReversedParameter(l), rl = arc_curve->ReversedParameter(f);
      arc_curve = arc_curve->Reversed();
      f = rf, l = rl;
    }
    if (arc_curve->IsPeriodic()) {
      const double shift = arc_curve->Period() * std::floor(f / arc_curve->Period());
      f -= shift, l -= shift;
    }
    BRepBuilderAPI_MakeEdge mk(arc_curve, touch[in], touch[leave], f, l);
    if (!mk.IsDone()) return QZ_ERROR_modelling_failure;
    const TopoDS_Edge round = mk.Edge();
    if (!in_wire) return round_in_face(s, r, loop, reshape, history, round, new_edge);
    TopoDS_Shape out = reshape->Apply(r.bd->shape);
    if (out.IsNull()) return QZ_ERROR_modelling_failure;
    // The arc joins the wire that holds the first edge.
    const TopoDS_Shape cut1_now = reshape->Value(e1);
    TopoDS_Shape holder;
    for (Explorer w(out, TopAbs_WIRE); w.More() && holder.IsNull(); w.Next())
      for (TopoDS_Iterator it(w.Current()); it.More(); it.Next())
        if (it.Value().IsSame(cut1_now)) holder = w.Current();
    BRep_Builder bb;
    if (holder.IsNull()) {
      TopoDS_Compound c;
      bb.MakeCompound(c);
      bb.Add(c, out);
      bb.Add(c, round);
      out = c;
    } else {
      TopoDS_Wire grown;
      bb.MakeWire(grown);
      for (TopoDS_Iterator it(holder); it.More(); it.Next()) bb.Add(grown, it.Value());
      bb.Add(grown, round);
      BRepTools_ReShape add;
      add.Replace(holder, grown.Oriented(holder.Orientation()));
      out = add.Apply(out);
    }
    const QZ_tag_t body = r.body;
    if (QZ_error_t e = rebind_body(s, body, out, history, nullptr)) return e;
    if (new_edge) *new_edge = tag_in_body(s, body, round);
    return QZ_ERROR_no_errors;
  });
}
