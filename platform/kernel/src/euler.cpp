// Euler operations: topology changes that keep every surviving tag. Geometry is not checked:
// callers fit surfaces and straighten edges afterwards.
#include "local_ops.h"

#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Plane.hxx>
#include <TopoDS.hxx>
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

using namespace qzk;

namespace {

// The loop's edges as the face in the body runs them, starting after `skip` and leaving it out.
std::vector<TopoDS_Edge> loop_edges(const TopoView &v, int loop, int skip_edge) {
  const std::vector<int> &fins = v.loops[loop].fins;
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

int loop_with_edge(const TopoView &v, int face, int edge) {
  for (int l : v.faces[face].loops)
    for (int fi : v.loops[l].fins)
      if (v.fins[fi].edge == edge) return l;
  return -1;
}

}  // namespace

extern "C" QZ_error_t QZ_EDGE_euler_delete_with_face(QZ_tag_t edge, QZ_logical_t delete_positive) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, edge, QZ_CLASS_edge, &r)) return e;
    const TopoView &v = *r.v;
    const std::vector<int> &fins = v.edges[r.index].fins;
    if (fins.size() != 2) return QZ_ERROR_bad_argument;
    int pos = v.fins[fins[0]].positive ? 0 : 1;
    int gone = v.fins[fins[delete_positive ? pos : 1 - pos]].face;
    int kept = v.fins[fins[delete_positive ? 1 - pos : pos]].face;
    if (gone == kept) return QZ_ERROR_bad_argument;  // both sides on one face
    const TopoDS_Face &survivor = v.face_shapes[kept];
    if (Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(survivor)).IsNull()) return QZ_ERROR_modelling_failure;

    // The loops through the edge join into one: the survivor's run, then the absorbed face's.
    const int lk = loop_with_edge(v, kept, r.index), lg = loop_with_edge(v, gone, r.index);
    std::vector<TopoDS_Edge> joined = loop_edges(v, lk, r.index);
    for (const auto &e : loop_edges(v, lg, r.index)) joined.push_back(e);
    BRep_Builder b;
    auto wire_of = [&](const std::vector<TopoDS_Edge> &edges) {
      TopoDS_Wire w;
      b.MakeWire(w);
      for (const auto &e : edges) b.Add(w, e);
      w.Closed(Standard_True);
      // The edges run as the face in the body runs; the face's own frame may be reversed.
      return survivor.Orientation() == TopAbs_REVERSED ? TopoDS::Wire(w.Reversed()) : w;
    };
    TopoDS_Face merged = TopoDS::Face(survivor.Oriented(TopAbs_FORWARD).EmptyCopied());
    b.Add(merged, wire_of(joined));
    for (int f : {kept, gone})
      for (int l : v.faces[f].loops)
        if (l != lk && l != lg) b.Add(merged, wire_of(loop_edges(v, l, -1)));
    merged.Orientation(survivor.Orientation());

    BRepTools_ReShape reshape;
    reshape.Replace(survivor, merged);
    reshape.Remove(v.face_shapes[gone]);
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
    const std::vector<int> &es = v.vertices[r.index].edges;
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

extern "C" QZ_error_t QZ_EDGE_reverse(QZ_tag_t edge) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, edge, QZ_CLASS_edge, &r)) return e;
    const TopoDS_Edge &e = r.v->edge_shapes[r.index];
    double t0, t1;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, t0, t1);
    if (c.IsNull()) return QZ_ERROR_modelling_failure;
    TopoDS_Vertex a, b;
    TopExp::Vertices(e, a, b);
    // The same curve run backwards, and the same on every face that uses the edge.
    BRep_Builder bb;
    TopoDS_Edge n;
    bb.MakeEdge(n, c->Reversed(), BRep_Tool::Tolerance(e));
    if (!b.IsNull()) bb.Add(n, b.Oriented(TopAbs_FORWARD));
    if (!a.IsNull()) bb.Add(n, a.Oriented(TopAbs_REVERSED));
    bb.Range(n, c->ReversedParameter(t1), c->ReversedParameter(t0));
    for (int f : r.v->edge_faces(r.index)) {
      const TopoDS_Face &face = r.v->face_shapes[f];
      double p0, p1;
      Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(e, face, p0, p1);
      if (pc.IsNull() || BRep_Tool::IsClosed(e, face)) return QZ_ERROR_modelling_failure;
      bb.UpdateEdge(n, pc->Reversed(), face, BRep_Tool::Tolerance(e));
    }
    bb.Range(n, c->ReversedParameter(t1), c->ReversedParameter(t0));
    Handle(ShapeBuild_ReShape) reshape = new ShapeBuild_ReShape();
    reshape->Replace(e, n.Reversed());
    return reshaped(s, r, reshape);
  });
}
