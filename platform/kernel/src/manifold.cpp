// Splitting a body into its separate lumps, and knitting bodies together across faces whose
// geometry was detached: the faces go and the rest is sewn into one solid.
#include "explore.h"
#include "local_ops.h"

#include <qz/qz_blend.h>

#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRep_Tool.hxx>
#include <ShapeFix_Solid.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include <algorithm>
#include <set>

using namespace qzk;

namespace {

// The lumps of a shape: what its compounds hold, at any depth.
void lumps_of(const TopoDS_Shape &shape, std::vector<TopoDS_Shape> *out) {
  // Anything that is not a compound or compsolid counts as one lump, whatever its type. An empty
  // compound adds nothing, so the list can stay empty.
  if (shape.ShapeType() != TopAbs_COMPOUND && shape.ShapeType() != TopAbs_COMPSOLID) {
    out->push_back(shape);
    return;
  }
  for (TopoDS_Iterator it(shape); it.More(); it.Next()) lumps_of(it.Value(), out);
}

// Two edges lying on one another: their ends meet (either way round) and a point half way along
// one lies on the other, each within the sum of the two precisions.
bool coincident(const TopoDS_Edge &a, const TopoDS_Edge &b) {
  const double tol = BRep_Tool::Tolerance(a) + BRep_Tool::Tolerance(b) + kSessionPrecision;
  TopoDS_Vertex a1, a2, b1, b2;
  TopExp::Vertices(a, a1, a2);
  TopExp::Vertices(b, b1, b2);
  // An edge open at one end has no vertex there, and the distance test below needs a point from
  // all four.
  if (a1.IsNull() || a2.IsNull() || b1.IsNull() || b2.IsNull()) return false;
  auto d = [](const TopoDS_Vertex &x, const TopoDS_Vertex &y) { return BRep_Tool::Pnt(x).Distance(BRep_Tool::Pnt(y)); };
  if (!((d(a1, b1) <= tol && d(a2, b2) <= tol) || (d(a1, b2) <= tol && d(a2, b1) <= tol))) return false;
  // Meeting ends are not enough. Two halves of a circle of radius 5 share both ends, yet the
  // middle of one is about 7.07 from the nearest point of the other, so only this step tells them
  // apart.
  double f, l;
  const Handle(Geom_Curve) c = BRep_Tool::Curve(a, f, l);
  if (c.IsNull()) return false;
  // The distance is taken to the whole of b rather than to its middle, so the two curves may be
  // parametrised differently or run in opposite directions.
  BRepExtrema_DistShapeShape mid(BRepBuilderAPI_MakeVertex(c->Value((f + l) / 2)).Vertex(), b);
  return mid.IsDone() && mid.Value() <= tol;
}

struct KnitEdge {
  QZ_tag_t body, tag;
  TopoDS_Edge shape;
};

// The edges of the detached faces of the bodies, each once.
QZ_error_t knit_candidates(const Session &s, int n, const QZ_tag_t *bodies, std::vector<KnitEdge> *out) {
  // An edge between two detached faces is met once from each of them; the set of tags keeps the
  // first meeting only, and so the order of discovery.
  std::set<QZ_tag_t> seen;
  for (int b = 0; b < n; ++b) {
    const Slot *sl;
    if (QZ_error_t e = need(s, bodies[b], QZ_CLASS_body, &sl)) return e;
    const BodyData *bd = data_of<BodyData>(sl);
    for (size_t f = 0; f < bd->faces.size(); ++f) {
      if (!is_detached(bd->faces[f])) continue;
      for (int e : bd->view->face_edges(static_cast<int>(f)))
        if (seen.insert(bd->edges[e]).second) out->push_back({bodies[b], bd->edges[e], bd->view->edge_shapes[e]});
    }
  }
  return QZ_ERROR_no_errors;
}

}  // namespace

extern "C" QZ_error_t QZ_BODY_make_manifold_bodies(QZ_tag_t body, int *n_bodies, QZ_tag_t **bodies) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!n_bodies) return QZ_ERROR_bad_argument;
    *n_bodies = 0;
    if (bodies) *bodies = nullptr;
    TopoRef r;
    if (QZ_error_t e = resolve(s, body, QZ_CLASS_body, &r)) return e;
    std::vector<TopoDS_Shape> lumps;
    lumps_of(r.bd->shape, &lumps);
    // A body with one lump or none is handed back under its own tag, without a rebind.
    if (lumps.size() <= 1) return out_array(std::vector<QZ_tag_t>{body}, n_bodies, bodies);
    // The lumps are the body's own sub-shapes: every entity keeps its tag in its new body.
    RebindRequest req;
    req.sources = {body};
    req.results = lumps;
    RebindOutcome outcome;
    if (QZ_error_t e = rebind(s, req, &outcome)) return e;
    return out_array(outcome.bodies, n_bodies, bodies);
  });
}

// Gathers the edges of detached faces and pairs them greedily across bodies. Edges left without a
// partner are not an error: they are only counted in n_problems, beside whatever pairs were found.
extern "C" QZ_error_t QZ_BODY_find_knit_pattern(int n_bodies, const QZ_tag_t *bodies,
                                                const QZ_BODY_find_knit_pattern_o_t *, QZ_knit_pattern_t *pattern,
                                                int *n_problems) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!pattern || !n_problems || n_bodies < 1 || !bodies) return QZ_ERROR_bad_argument;
    *pattern = QZ_knit_pattern_t{0, nullptr, nullptr};
    *n_problems = 0;
    std::vector<KnitEdge> edges;
    if (QZ_error_t e = knit_candidates(s, n_bodies, bodies, &edges)) return e;
    std::vector<QZ_tag_t> first, second;
    std::vector<bool> paired(edges.size(), false);
    // The first match wins and each edge joins at most one pair. With coincident edges in bodies
    // A, B and C, given in that order, A pairs with B, and C's edge is counted as a problem.
    for (size_t i = 0; i < edges.size(); ++i)
      for (size_t j = i + 1; j < edges.size() && !paired[i]; ++j)
        if (!paired[j] && edges[i].body != edges[j].body && coincident(edges[i].shape, edges[j].shape)) {
          paired[i] = paired[j] = true;
          first.push_back(edges[i].tag);
          second.push_back(edges[j].tag);
        }
    *n_problems = static_cast<int>(std::count(paired.begin(), paired.end(), false));
    if (QZ_error_t e = out_array(first, &pattern->n_pairs, &pattern->edges_1)) return e;
    // Both lists grow together, so n_pairs already holds this length and the second count is
    // dropped. Entry i of edges_1 belongs with entry i of edges_2.
    int n = 0;
    return out_array(second, &n, &pattern->edges_2);
  });
}

// Knits the given body with every body that owns an edge of the pattern. The faces to drop are
// collected first, the rest are sewn, and the bodies are rebound only once a single valid solid
// has come out.
extern "C" QZ_error_t QZ_BODY_apply_knit_pattern(QZ_tag_t body, const QZ_knit_pattern_t *pattern,
                                                 const QZ_BODY_apply_knit_pattern_o_t *, QZ_BODY_knit_r_t *results) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!pattern || !results || pattern->n_pairs < 1 || !pattern->edges_1 || !pattern->edges_2)
      return QZ_ERROR_bad_argument;
    *results = QZ_BODY_knit_r_t{0, nullptr, QZ_knit_status_failed_c};
    if (QZ_error_t e = need(s, body, QZ_CLASS_body, nullptr)) return e;
    std::vector<QZ_tag_t> sources{body};
    // Keying by TShape matches a face whatever its orientation.
    std::set<const void *> gone;  // detached faces along the pattern, by TShape
    double tol = kSessionPrecision;
    for (int i = 0; i < pattern->n_pairs; ++i) {
      double pair_tol = 0;
      for (QZ_tag_t t : {pattern->edges_1[i], pattern->edges_2[i]}) {
        TopoRef r;
        if (QZ_error_t e = resolve(s, t, QZ_CLASS_edge, &r)) return e;
        if (std::find(sources.begin(), sources.end(), r.body) == sources.end()) sources.push_back(r.body);
        pair_tol += BRep_Tool::Tolerance(r.v->edge_shapes[r.index]);
        for (int f : r.v->edge_faces(r.index))
          if (is_detached(r.bd->faces[f])) gone.insert(r.v->face_shapes[f].TShape().get());
      }
      // Sewing has one tolerance for all pairs, so the widest pair sets it: sums of 2e-6 and 5e-6
      // give 5e-6 plus the session precision. This is the same measure coincident uses for a pair.
      tol = std::max(tol, pair_tol + kSessionPrecision);
    }
    BRepBuilderAPI_Sewing sewing(tol);
    std::vector<TopoDS_Shape> inputs;
    Handle(BRepTools_History) h = new BRepTools_History;
    // Every face of every source goes into the sewing, not just those near the pattern, except the
    // dropped ones, which the history records as removed.
    for (QZ_tag_t b : sources) {
      const BodyData *bd = body_data(s, b);
      inputs.push_back(bd->shape);
      for (const TopoDS_Face &f : bd->view->face_shapes)
        if (gone.count(f.TShape().get())) h->Remove(f);
        else sewing.Add(f);
    }
    sewing.Perform();
    // Edges left free: reported by the tags they had, and nothing changes.
    TopTools_IndexedMapOfShape free;
    for (int i = 1; i <= sewing.NbFreeEdges(); ++i) free.Add(sewing.FreeEdge(i));
    std::vector<QZ_tag_t> problems;
    for (QZ_tag_t b : sources) {
      const BodyData *bd = body_data(s, b);
      for (size_t e = 0; e < bd->edges.size(); ++e) {
        const TopoDS_Shape &old = bd->view->edge_shapes[e];
        // Sewing may replace an edge, and its free edges are the replacements, so each old edge is
        // followed to what it became before the lookup. Old edges merged into one free edge are
        // all reported.
        const TopoDS_Shape now = sewing.IsModifiedSubShape(old) ? sewing.ModifiedSubShape(old) : old;
        if (free.Contains(now)) problems.push_back(bd->edges[e]);
      }
    }
    TopoDS_Shell shell;
    int n_shells = 0;
    // The loop keeps the last shell it meets, which is used only when the count is exactly one.
    for (Explorer x(sewing.SewedShape(), TopAbs_SHELL); x.More(); x.Next(), ++n_shells) shell = TopoDS::Shell(x.Current());
    // No free edges but several shells, or none, leaves no edge to blame, so the body's own tag is
    // reported. The status stays at the failed value set on entry, while the return code is only
    // that of handing out the array.
    if (!problems.empty() || n_shells != 1) {
      if (problems.empty()) problems.push_back(body);
      return out_array(problems, &results->n_problems, &results->problems);
    }
    ShapeFix_Solid fix;
    const TopoDS_Shape solid = fix.SolidFromShell(shell);
    if (solid.IsNull() || !BRepCheck_Analyzer(solid).IsValid()) return QZ_ERROR_modelling_failure;
    // Only sub-shapes that sewing replaced need a record, so that old faces, edges and vertices
    // can be traced into the solid.
    for (const TopoDS_Shape &in : inputs)
      for (TopAbs_ShapeEnum t : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX})
        for (Explorer x(in, t); x.More(); x.Next())
          if (sewing.IsModifiedSubShape(x.Current())) h->AddModified(x.Current(), sewing.ModifiedSubShape(x.Current()));
    RebindRequest req;
    req.sources = sources;
    req.results = {solid};
    req.history = h;
    if (QZ_error_t e = rebind(s, req, nullptr)) return e;
    // Set last, so a failed rebind leaves the status as failed.
    results->status = QZ_knit_status_ok_c;
    return QZ_ERROR_no_errors;
  });
}
