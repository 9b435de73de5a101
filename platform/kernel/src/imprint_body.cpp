// Imprint of one body on another and the face sets it leaves. The curves where the two
// boundaries meet come from OpenCASCADE's section; each body is split by them and rebound, and
// the common edges of the two bodies are paired by position.
#include "entities.h"
#include "imprint_support.h"
#include "local_ops.h"
#include "topo_view.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Pnt2d.hxx>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <map>
#include <numeric>
#include <set>

using namespace qzk;

namespace {

// Positions of the two bodies closer than this are the same.
constexpr double kMatchTol = 1e-5;

struct EdgeKey {
  gp_Pnt a, b, mid;
};

EdgeKey key_of(const TopoDS_Edge &e) {
  BRepAdaptor_Curve c(e);
  return {c.Value(c.FirstParameter()), c.Value(c.LastParameter()),
          c.Value((c.FirstParameter() + c.LastParameter()) / 2)};
}

bool same_piece(const EdgeKey &x, const EdgeKey &y) {
  const bool ends = (x.a.Distance(y.a) < kMatchTol && x.b.Distance(y.b) < kMatchTol) ||
                    (x.a.Distance(y.b) < kMatchTol && x.b.Distance(y.a) < kMatchTol);
  return ends && x.mid.Distance(y.mid) < kMatchTol;
}

// The edge of the body (among the candidates, or any when none are given) on the same curve piece.
QZ_tag_t matching_edge(const BodyData &bd, const EdgeKey &k, const std::vector<QZ_tag_t> *candidates) {
  for (size_t i = 0; i < bd.edges.size(); ++i) {
    if (candidates && std::find(candidates->begin(), candidates->end(), bd.edges[i]) == candidates->end()) continue;
    if (same_piece(k, key_of(bd.view->edge_shapes[i]))) return bd.edges[i];
  }
  return 0;
}

QZ_tag_t matching_vertex(const BodyData &bd, const gp_Pnt &p, const std::vector<QZ_tag_t> *candidates) {
  for (size_t i = 0; i < bd.vertices.size(); ++i) {
    if (candidates && std::find(candidates->begin(), candidates->end(), bd.vertices[i]) == candidates->end())
      continue;
    if (BRep_Tool::Pnt(bd.view->vertex_shapes[i]).Distance(p) < kMatchTol) return bd.vertices[i];
  }
  return 0;
}

struct CommonTopology {
  std::vector<QZ_tag_t> target_edges, tool_edges, target_vertices, tool_vertices;
};

// Vertices of the imprint that end no common edge: where the bodies touch at points.
std::vector<QZ_tag_t> isolated_vertices(const BodyData &bd, const Imprinted &im) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t v : im.vertices) {
    int vi = static_cast<int>(std::find(bd.vertices.begin(), bd.vertices.end(), v) - bd.vertices.begin());
    bool ends_edge = false;
    for (int e : bd.view->vertices[vi].edges)
      if (std::find(im.edges.begin(), im.edges.end(), bd.edges[e]) != im.edges.end()) ends_edge = true;
    if (!ends_edge) out.push_back(v);
  }
  return out;
}

// Two different bodies of one partition.
QZ_error_t imprint_pair_ok(const Session &s, QZ_tag_t target, QZ_tag_t tool) {
  if (target == tool) return QZ_ERROR_bad_argument;
  if (s.find(target)->partition != s.find(tool)->partition) return QZ_ERROR_different_partitions;
  return QZ_ERROR_no_errors;
}

// Imprints where the target's and the tool's shapes (the whole bodies, or some of their faces)
// meet on the target body, and on the tool body with imprint_tool.
QZ_error_t imprint_shapes(Session &s, QZ_tag_t target, const TopoDS_Shape &target_shape, QZ_tag_t tool,
                          const TopoDS_Shape &tool_shape, bool imprint_tool, CommonTopology *out) {
  BRepAlgoAPI_Section sec(target_shape, tool_shape, Standard_False);
  sec.ComputePCurveOn1(Standard_True);
  sec.ComputePCurveOn2(Standard_True);
  sec.Approximation(Standard_True);
  sec.Build();
  if (!sec.IsDone() || sec.HasErrors()) return QZ_ERROR_modelling_failure;
  std::vector<TopoDS_Shape> tools;
  TopTools_MapOfShape edge_vertices;
  for (TopExp_Explorer ex(sec.Shape(), TopAbs_EDGE); ex.More(); ex.Next()) {
    tools.push_back(ex.Current());
    for (TopExp_Explorer v(ex.Current(), TopAbs_VERTEX); v.More(); v.Next()) edge_vertices.Add(v.Current());
  }
  for (TopExp_Explorer ex(sec.Shape(), TopAbs_VERTEX); ex.More(); ex.Next())
    if (!edge_vertices.Contains(ex.Current())) tools.push_back(ex.Current());
  if (tools.empty()) return QZ_ERROR_no_change;

  Imprinted on_target, on_tool;
  if (QZ_error_t e = split_body(s, target, tools, &on_target)) return e;
  if (imprint_tool)
    if (QZ_error_t e = split_body(s, tool, tools, &on_tool)) return e;
  const BodyData *tb = body_data(s, target), *ub = body_data(s, tool);

  const std::vector<QZ_tag_t> *tool_edges = imprint_tool ? &on_tool.edges : nullptr;
  for (QZ_tag_t t : on_target.edges) {
    int i = static_cast<int>(std::find(tb->edges.begin(), tb->edges.end(), t) - tb->edges.begin());
    out->target_edges.push_back(t);
    out->tool_edges.push_back(matching_edge(*ub, key_of(tb->view->edge_shapes[i]), tool_edges));
  }
  std::vector<QZ_tag_t> tool_points = isolated_vertices(*ub, on_tool);
  for (QZ_tag_t t : isolated_vertices(*tb, on_target)) {
    int i = static_cast<int>(std::find(tb->vertices.begin(), tb->vertices.end(), t) - tb->vertices.begin());
    out->target_vertices.push_back(t);
    out->tool_vertices.push_back(
        matching_vertex(*ub, BRep_Tool::Pnt(tb->view->vertex_shapes[i]), imprint_tool ? &tool_points : nullptr));
  }
  return QZ_ERROR_no_errors;
}

QZ_error_t imprint_bodies(Session &s, QZ_tag_t target, QZ_tag_t tool, bool imprint_tool, CommonTopology *out) {
  if (QZ_error_t e = need(s, target, QZ_CLASS_body, nullptr)) return e;
  if (QZ_error_t e = need(s, tool, QZ_CLASS_body, nullptr)) return e;
  if (QZ_error_t e = imprint_pair_ok(s, target, tool)) return e;
  const BodyData *tb = body_data(s, target), *ub = body_data(s, tool);
  if (tb->view->face_shapes.empty() || ub->view->face_shapes.empty()) return QZ_ERROR_bad_body_type;
  return imprint_shapes(s, target, tb->shape, tool, ub->shape, imprint_tool, out);
}

// A compound of the faces, which must all belong to one body.
QZ_error_t faces_of_one_body(const Session &s, int n, const QZ_tag_t *faces, QZ_tag_t *body, TopoDS_Shape *shape) {
  TopoRef ref;
  std::vector<int> indices;
  if (QZ_error_t e = topols_of_one_body(s, n, faces, QZ_CLASS_face, &ref, &indices)) return e;
  *body = ref.body;
  *shape = faces_of(*ref.v, &indices);
  return QZ_ERROR_no_errors;
}

// An imprinted edge this short is a cut that degenerated (the bodies barely cross there).
constexpr double kDegenerateEdge = 1.0e-6;

// The imprint degenerated: it made an edge too short to keep, or it left only a point where the
// tool passes the target's vertex closer than such an edge but not through it (a cut across the
// corner that its tolerances closed up).
bool degenerate(const Session &s, const CommonTopology &common, const TopoDS_Shape &tool) {
  for (QZ_tag_t e : common.target_edges) {
    TopoRef r;
    if (resolve(s, e, QZ_CLASS_edge, &r)) continue;
    GProp_GProps g;
    BRepGProp::LinearProperties(r.v->edge_shapes[r.index], g);
    if (g.Mass() < kDegenerateEdge) return true;
  }
  if (!common.target_edges.empty()) return false;
  for (QZ_tag_t v : common.target_vertices) {
    TopoRef r;
    if (resolve(s, v, QZ_CLASS_vertex, &r)) continue;
    BRepExtrema_DistShapeShape d(r.v->vertex_shapes[r.index], tool);
    if (d.IsDone() && d.Value() > Precision::Confusion() && d.Value() < kDegenerateEdge) return true;
  }
  return false;
}

void write_common(const CommonTopology &common, QZ_imprint_r_t *results) {
  if (!results) return;
  results->target_edges = kernel_tags(common.target_edges);
  results->n_target_edges = static_cast<int>(common.target_edges.size());
  results->tool_edges = kernel_tags(common.tool_edges);
  results->n_tool_edges = static_cast<int>(common.tool_edges.size());
  results->target_vertices = kernel_tags(common.target_vertices);
  results->n_target_vertices = static_cast<int>(common.target_vertices.size());
  results->tool_vertices = kernel_tags(common.tool_vertices);
  results->n_tool_vertices = static_cast<int>(common.tool_vertices.size());
}

// ---- face sets ----

int find_root(std::vector<int> &parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

// Faces of the body joined across every edge that is not common; sets in order of their first face.
std::vector<std::vector<int>> face_sets(const TopoView &v, const std::vector<bool> &common) {
  std::vector<int> parent(v.face_shapes.size());
  std::iota(parent.begin(), parent.end(), 0);
  for (size_t e = 0; e < v.edges.size(); ++e) {
    if (common[e]) continue;
    std::vector<int> fs = v.edge_faces(static_cast<int>(e));
    for (size_t k = 1; k < fs.size(); ++k) parent[find_root(parent, fs[k])] = find_root(parent, fs[0]);
  }
  std::map<int, size_t> index_of;
  std::vector<std::vector<int>> sets;
  for (size_t f = 0; f < parent.size(); ++f) {
    int r = find_root(parent, static_cast<int>(f));
    auto [it, fresh] = index_of.emplace(r, sets.size());
    if (fresh) sets.emplace_back();
    sets[it->second].push_back(static_cast<int>(f));
  }
  return sets;
}

// A point inside the face (not on its boundary).
bool inner_point(const TopoDS_Face &f, gp_Pnt *p) {
  double u0, u1, v0, v1;
  BRepTools::UVBounds(f, u0, u1, v0, v1);
  Handle(Geom_Surface) surf = BRep_Tool::Surface(f);
  const int n = 8;
  for (int ring = 0; ring <= n; ++ring)
    for (int i = -ring; i <= ring; ++i)
      for (int j = -ring; j <= ring; ++j) {
        if (std::max(std::abs(i), std::abs(j)) != ring) continue;
        gp_Pnt2d uv(u0 + (u1 - u0) * (0.5 + 0.45 * i / n), v0 + (v1 - v0) * (0.5 + 0.45 * j / n));
        BRepClass_FaceClassifier fc(f, uv, Precision::Confusion());
        if (fc.State() == TopAbs_IN) {
          *p = surf->Value(uv.X(), uv.Y());
          return true;
        }
      }
  return false;
}

// Where the point lies against the body: in, out or on its boundary (a sheet has no inside).
TopAbs_State state_against(const BodyData &bd, const gp_Pnt &p) {
  BRepExtrema_DistShapeShape d(faces_of(*bd.view), BRepBuilderAPI_MakeVertex(p).Vertex());
  if (d.IsDone() && d.Value() < kMatchTol) return TopAbs_ON;
  if (bd.view->body_type != QZ_BODY_type_solid_c && bd.view->body_type != QZ_BODY_type_general_c) return TopAbs_OUT;
  // Solid by solid: the classifier keeps one intersector per face and leaks the first when a face
  // occurs twice in what it is given, as a face two solids of one body share does.
  bool any = false;
  for (TopExp_Explorer ex(bd.shape, TopAbs_SOLID); ex.More(); ex.Next()) {
    any = true;
    BRepClass3d_SolidClassifier c(ex.Current(), p, Precision::Confusion());
    if (c.State() == TopAbs_IN) return TopAbs_IN;
  }
  if (any) return TopAbs_OUT;
  BRepClass3d_SolidClassifier c(bd.shape, p, Precision::Confusion());
  return c.State() == TopAbs_IN ? TopAbs_IN : TopAbs_OUT;
}

struct SetsOfBody {
  std::vector<std::vector<QZ_tag_t>> kept, dropped;
  std::vector<QZ_tag_t> between;  // edges parting two sets
};

QZ_error_t sets_of(const Session &s, QZ_tag_t body, int n, const QZ_tag_t *common_edges, const BodyData &other,
                   bool keep_inside, SetsOfBody *out) {
  const BodyData *bd = body_data(s, body);
  const TopoView &v = *bd->view;
  std::vector<bool> common(v.edges.size());
  for (int i = 0; i < n; ++i) {
    if (!common_edges[i]) continue;
    TopoRef r;
    if (QZ_error_t e = resolve(s, common_edges[i], QZ_CLASS_edge, &r)) return e;
    if (r.body != body) return QZ_ERROR_bad_argument;
    common[r.index] = true;
  }
  const std::vector<std::vector<int>> sets = face_sets(v, common);
  std::vector<int> set_of(v.face_shapes.size(), -1);
  for (size_t k = 0; k < sets.size(); ++k)
    for (int f : sets[k]) set_of[f] = static_cast<int>(k);
  for (const std::vector<int> &set : sets) {
    std::vector<QZ_tag_t> tags = tags_of(bd->faces, set);
    gp_Pnt p;
    TopAbs_State st = inner_point(v.face_shapes[set[0]], &p) ? state_against(other, p) : TopAbs_ON;
    // A set lying on the other body's boundary is neither side: no function keeps it.
    if (st != TopAbs_ON && (st == TopAbs_IN) == keep_inside) out->kept.push_back(tags);
    else out->dropped.push_back(tags);
  }
  // The common edges that part two sets, in edge order.
  for (size_t e = 0; e < v.edges.size(); ++e) {
    if (!common[e]) continue;
    std::set<int> touching;
    for (int f : v.edge_faces(static_cast<int>(e))) touching.insert(set_of[f]);
    if (touching.size() > 1) out->between.push_back(bd->edges[e]);
  }
  return QZ_ERROR_no_errors;
}

QZ_faceset_t *kernel_sets(const std::vector<std::vector<QZ_tag_t>> &sets, int *n) {
  *n = static_cast<int>(sets.size());
  if (sets.empty()) return nullptr;
  auto *out = static_cast<QZ_faceset_t *>(kernel_alloc(sets.size() * sizeof(QZ_faceset_t)));
  for (size_t i = 0; i < sets.size(); ++i) out[i] = QZ_faceset_t{kernel_tags(sets[i]), static_cast<int>(sets[i].size())};
  return out;
}

void free_sets(QZ_faceset_t *sets, int n) {
  for (int i = 0; sets && i < n; ++i) QZ_MEMORY_free(sets[i].faces);
  QZ_MEMORY_free(sets);
}

bool g_general_paths_only = false;

}  // namespace

bool qzk::general_paths_only() { return g_general_paths_only; }

// Test-only: turns the closed-form shortcuts off (on) or back on (off), so a test can compare.
extern "C" QZ_error_t QZ_TEST_general_paths_only(QZ_logical_t on) {
  g_general_paths_only = on != 0;
  return QZ_ERROR_no_errors;
}

extern "C" QZ_error_t QZ_imprint_r_f(QZ_imprint_r_t *results) {
  if (!results) return QZ_ERROR_no_errors;
  for (QZ_tag_t *a : {results->target_edges, results->tool_edges, results->target_vertices, results->tool_vertices})
    QZ_MEMORY_free(a);
  *results = QZ_imprint_r_t{};
  return QZ_ERROR_no_errors;
}

extern "C" QZ_error_t QZ_BODY_imprint_body(QZ_tag_t target, QZ_tag_t tool, const QZ_BODY_imprint_o_t *options,
                                           QZ_imprint_r_t *results) {
  if (results) *results = QZ_imprint_r_t{};
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    const bool imprint_tool = !options || options->imprint_tool;
    CommonTopology common;
    const BodyData *ub = body_data(s, tool);
    const TopoDS_Shape tool_before = ub ? ub->shape : TopoDS_Shape();
    if (QZ_error_t e = imprint_bodies(s, target, tool, imprint_tool, &common)) return e;
    if (degenerate(s, common, tool_before)) return QZ_ERROR_imprint_degenerate;
    write_common(common, results);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_FACE_imprint_faces(int n_targets, const QZ_tag_t *targets, int n_tools, const QZ_tag_t *tools,
                                            const QZ_BODY_imprint_o_t *options, QZ_imprint_r_t *results) {
  if (results) *results = QZ_imprint_r_t{};
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    const bool imprint_tool = !options || options->imprint_tool;
    QZ_tag_t target = 0, tool = 0;
    TopoDS_Shape target_faces, tool_faces;
    if (QZ_error_t e = faces_of_one_body(s, n_targets, targets, &target, &target_faces)) return e;
    if (QZ_error_t e = faces_of_one_body(s, n_tools, tools, &tool, &tool_faces)) return e;
    if (QZ_error_t e = imprint_pair_ok(s, target, tool)) return e;
    CommonTopology common;
    if (QZ_error_t e = imprint_shapes(s, target, target_faces, tool, tool_faces, imprint_tool, &common)) return e;
    write_common(common, results);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BODY_identify_facesets_r_f(QZ_BODY_identify_facesets_r_t *r) {
  if (!r) return QZ_ERROR_no_errors;
  free_sets(r->target_kept, r->n_target_kept);
  free_sets(r->tool_kept, r->n_tool_kept);
  free_sets(r->target_dropped, r->n_target_dropped);
  free_sets(r->tool_dropped, r->n_tool_dropped);
  QZ_MEMORY_free(r->target_coincident);
  QZ_MEMORY_free(r->tool_coincident);
  *r = QZ_BODY_identify_facesets_r_t{};
  return QZ_ERROR_no_errors;
}

extern "C" QZ_error_t QZ_BODY_identify_facesets(QZ_tag_t target, QZ_tag_t tool, int n_edges,
                                                const QZ_tag_t *target_edges, const QZ_tag_t *tool_edges,
                                                int n_vertices, const QZ_tag_t *target_vertices,
                                                const QZ_tag_t *tool_vertices,
                                                const QZ_BODY_identify_facesets_o_t *options,
                                                QZ_BODY_identify_facesets_r_t *results) {
  (void)target_vertices;
  (void)tool_vertices;
  if (results) *results = QZ_BODY_identify_facesets_r_t{};
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!results || n_edges < 0 || n_vertices < 0 || (n_edges && (!target_edges || !tool_edges)))
      return QZ_ERROR_bad_argument;
    if (QZ_error_t e = need(s, target, QZ_CLASS_body, nullptr)) return e;
    if (QZ_error_t e = need(s, tool, QZ_CLASS_body, nullptr)) return e;
    if (target == tool) return QZ_ERROR_bad_argument;
    const int function = options ? options->function : QZ_boolean_unite_c;
    if (function < QZ_boolean_intersect_c || function > QZ_boolean_unite_c) return QZ_ERROR_bad_argument;
    SetsOfBody ts, us;
    if (QZ_error_t e = sets_of(s, target, n_edges, target_edges, *body_data(s, tool),
                               function == QZ_boolean_intersect_c, &ts))
      return e;
    if (QZ_error_t e = sets_of(s, tool, n_edges, tool_edges, *body_data(s, target),
                               function != QZ_boolean_unite_c, &us))
      return e;
    results->target_kept = kernel_sets(ts.kept, &results->n_target_kept);
    results->tool_kept = kernel_sets(us.kept, &results->n_tool_kept);
    results->target_dropped = kernel_sets(ts.dropped, &results->n_target_dropped);
    results->tool_dropped = kernel_sets(us.dropped, &results->n_tool_dropped);
    results->target_coincident = kernel_tags(ts.between);
    results->n_target_coincident = static_cast<int>(ts.between.size());
    results->tool_coincident = kernel_tags(us.between);
    results->n_tool_coincident = static_cast<int>(us.between.size());
    return QZ_ERROR_no_errors;
  });
}
