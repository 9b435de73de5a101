// Imprints of curves and points: the body is split by OpenCASCADE's splitter (faces by edges
// lying on them, edges by vertices) or, for wire-frame bodies, fused with the new edges, and the
// result is rebound so the old face or edge keeps its tag on one piece.
#include "boolean_support.h"
#include "explore.h"
#include "input_checks.h"
#include "fill_support.h"
#include "imprint_support.h"
#include "geometry_access.h"
#include "topo_view.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_BuilderAlgo.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRep_Builder.hxx>
#include <BRepTools.hxx>
#include <BRepTools_ReShape.hxx>
#include <BOPTools_AlgoTools.hxx>
#include <IntTools_Context.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Wire.hxx>
#include <Precision.hxx>

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

using namespace qzk;

namespace qzk {

QZ_error_t rebind_imprint(Session &s, QZ_tag_t body, const TopoDS_Shape &result, const Handle(BRepTools_History) &h,
                          const Handle(BRepTools_History) &tool_history, const std::vector<TopoDS_Shape> &tools,
                          Imprinted *out) {
  RebindRequest req;
  req.sources = {body};
  req.results = {result};
  req.history = h;
  RebindOutcome done;
  if (QZ_error_t e = rebind(s, req, &done)) return e;
  for (QZ_tag_t t : done.created) {
    const Slot *sl = s.find(t);
    if (sl && sl->cls == QZ_CLASS_face) out->faces.push_back(t);
    if (sl && sl->cls == QZ_CLASS_edge) out->split_edges.push_back(t);
  }
  const BodyData *bd = body_data(s, body);
  std::set<QZ_tag_t> on;
  for (const TopoDS_Shape &sub : sub_shapes(tools))
    for (QZ_tag_t t : tool_image_tags(*bd, tool_history, sub)) on.insert(t);
  for (QZ_tag_t t : bd->edges)
    if (on.count(t)) out->edges.push_back(t);
  for (QZ_tag_t t : bd->vertices)
    if (on.count(t)) out->vertices.push_back(t);
  return QZ_ERROR_no_errors;
}

std::vector<QZ_tag_t> tool_image_tags(const BodyData &bd, const Handle(BRepTools_History) &tool_history,
                                      const TopoDS_Shape &tool) {
  std::vector<TopoDS_Shape> imgs{tool};
  if (!tool_history.IsNull() && !tool_history->Modified(tool).IsEmpty())
    imgs.assign(tool_history->Modified(tool).begin(), tool_history->Modified(tool).end());
  std::vector<QZ_tag_t> out;
  for (const TopoDS_Shape &m : imgs) {
    int i = m.ShapeType() == TopAbs_EDGE ? bd.view->find_edge(m) : -1;
    if (i >= 0) out.push_back(bd.edges[i]);
    int k = m.ShapeType() == TopAbs_VERTEX ? bd.view->find_vertex(m) : -1;
    if (k >= 0) out.push_back(bd.vertices[k]);
  }
  return out;
}

QZ_error_t split_body(Session &s, QZ_tag_t body, const std::vector<TopoDS_Shape> &tools, Imprinted *out,
                      Handle(BRepTools_History) *tool_history) {
  const BodyData *bd = body_data(s, body);
  BRepAlgoAPI_Splitter sp;
  TopTools_ListOfShape args, tls;
  args.Append(bd->shape);
  for (const TopoDS_Shape &t : tools) tls.Append(t);
  sp.SetArguments(args);
  sp.SetTools(tls);
  sp.Build();
  if (!sp.IsDone() || sp.HasErrors()) return QZ_ERROR_modelling_failure;
  Handle(BRepTools_History) h = chain_histories(sub_shapes({bd->shape}), sp.History(), nullptr);
  if (tool_history) *tool_history = sp.History();
  return rebind_imprint(s, body, sp.Shape(), h, sp.History(), tools, out);
}

namespace {

// True when the shape or anything in it is one of the replaced shapes.
bool holds_any(const TopoDS_Shape &shape, const std::unordered_set<const void *> &replaced) {
  if (replaced.count(shape.TShape().get())) return true;
  for (TopoDS_Iterator it(shape); it.More(); it.Next())
    if (holds_any(it.Value(), replaced)) return true;
  return false;
}

// The faces under the body's solids and shells, as BRepTools_ReShape::Apply meets them; false when
// the body holds anything else there (wires, edges or vertices of its own).
bool faces_under(const TopoDS_Shape &shape, std::vector<TopoDS_Shape> *faces) {
  for (TopoDS_Iterator it(shape, Standard_False); it.More(); it.Next()) {
    const TopoDS_Shape &sub = it.Value();
    switch (sub.ShapeType()) {
      case TopAbs_FACE:
        faces->push_back(sub);
        break;
      case TopAbs_COMPOUND:
      case TopAbs_COMPSOLID:
      case TopAbs_SOLID:
      case TopAbs_SHELL:
        if (!faces_under(sub, faces)) return false;
        break;
      default:
        return false;
    }
  }
  return true;
}

// The body with the swap's replacements applied: what swap.Apply(body) gives. That call rebuilds
// every face down to its vertices before finding most of them unchanged, which on a body of many
// faces costs more than the split itself. Here the faces holding a replaced shape are applied
// first, in the order the whole-body call meets them (so shared edges are rebuilt once, as there),
// and the body is then applied down to its faces only, taking those faces from the swap. *near
// gets the faces that may have changed, or every face of the body when it takes the whole call.
TopoDS_Shape apply_near(BRepTools_ReShape &swap, const TopoDS_Shape &body,
                        const std::unordered_set<const void *> &replaced, std::vector<TopoDS_Shape> *near) {
  std::vector<TopoDS_Shape> faces;
  if (!faces_under(body, &faces)) {
    *near = {body};
    return swap.Apply(body);
  }
  near->clear();
  for (const TopoDS_Shape &f : faces)
    if (holds_any(f, replaced)) {
      swap.Apply(f);
      near->push_back(f);
    }
  return swap.Apply(body, TopAbs_FACE);
}

}  // namespace

QZ_error_t split_face(Session &s, QZ_tag_t body, const TopoDS_Face &face, const std::vector<TopoDS_Shape> &tools,
                      Imprinted *out) {
  const BodyData *bd = body_data(s, body);
  // A moved body keeps the whole-body split: substitution below matches shapes as placed.
  if (!bd->shape.Location().IsIdentity() || !face.Location().IsIdentity()) return split_body(s, body, tools, out);
  Handle(BRepTools_History) split;
  if (tools.size() != 1 || tools[0].ShapeType() != TopAbs_EDGE || !split_by_chord(face, TopoDS::Edge(tools[0]), &split)) {
    if (injected_failure("QZ_FACE_imprint_curve:splitter")) return QZ_ERROR_modelling_failure;  // test support: which way it went
    BRepAlgoAPI_Splitter sp;
    TopTools_ListOfShape args, tls;
    args.Append(face);
    for (const TopoDS_Shape &t : tools) tls.Append(t);
    sp.SetArguments(args);
    sp.SetTools(tls);
    sp.SetNonDestructive(Standard_True);  // the face's edges and vertices are shared with the rest
    sp.Build();
    if (!sp.IsDone() || sp.HasErrors()) return QZ_ERROR_modelling_failure;
    split = sp.History();
  }
  // The face's pieces, and the pieces of its edges and vertices, take their places in the body;
  // the faces beside it are rebuilt round the split edges, everything else stays as it was.
  Handle(BRepTools_ReShape) swap = new BRepTools_ReShape();
  Handle(IntTools_Context) context = new IntTools_Context();
  TopTools_IndexedMapOfShape subs;
  for (TopAbs_ShapeEnum t : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX}) map_shapes(face, t, subs);
  BRep_Builder bb;
  std::unordered_set<const void *> replaced;
  for (int i = 1; i <= subs.Extent(); ++i) {
    const TopoDS_Shape &old = subs(i);
    if (split->IsRemoved(old)) return split_body(s, body, tools, out);
    const TopTools_ListOfShape &imgs = split->Modified(old);
    if (imgs.IsEmpty()) continue;
    replaced.insert(old.TShape().get());
    if (old.ShapeType() == TopAbs_VERTEX) {
      if (imgs.Extent() != 1) return split_body(s, body, tools, out);
      swap->Replace(old, imgs.First().Oriented(old.Orientation()));
      continue;
    }
    TopoDS_Compound pieces;
    bb.MakeCompound(pieces);
    for (const TopoDS_Shape &img : imgs)
      bb.Add(pieces, BOPTools_AlgoTools::IsSplitToReverse(img, old, context) ? img.Reversed() : img);
    swap->Replace(old, pieces);
  }
  std::vector<TopoDS_Shape> near;
  const TopoDS_Shape result = apply_near(*swap, bd->shape, replaced, &near);
  if (result.IsNull()) return split_body(s, body, tools, out);
  // Pieces of one face in its place bound the same solid, facing the same way.
  if (solids_known_outward({bd->shape})) note_outward_solids(result);
  // Only the faces near the split and what they hold can have images: the rest are not chained.
  Handle(BRepTools_History) h = chain_histories(sub_shapes(near), split, swap->History());
  return rebind_imprint(s, body, result, h, split, tools, out);
}

// True when the edge runs along one of the face's edges, within that edge's precision.
bool along_an_edge(const TopoDS_Edge &piece, const TopoDS_Face &face) {
  double a, b;
  const Handle(Geom_Curve) c = BRep_Tool::Curve(piece, a, b);
  if (c.IsNull()) return false;
  constexpr int kSamples = 5;
  const bool direct = !general_paths_only();
  for (Explorer x(face, TopAbs_EDGE); x.More(); x.Next()) {
    const TopoDS_Edge &e = TopoDS::Edge(x.Current());
    const double tol = std::max(BRep_Tool::Tolerance(e), BRep_Tool::Tolerance(piece)) + kSessionPrecision;
    // A straight edge's nearest point to each sample is found on its segment directly.
    bool straight = false;
    gp_XYZ from, span;
    if (direct) {
      const BRepAdaptor_Curve ec(e);
      if (ec.GetType() == GeomAbs_Line) {
        straight = true;
        from = ec.Value(ec.FirstParameter()).XYZ();
        span = ec.Value(ec.LastParameter()).XYZ() - from;
      }
    }
    bool along = true;
    for (int k = 0; k < kSamples && along; ++k) {
      const gp_Pnt p = c->Value(a + (b - a) * k / (kSamples - 1));
      if (straight) {
        const double t = std::clamp((p.XYZ() - from).Dot(span) / std::max(span.SquareModulus(), 1e-300), 0.0, 1.0);
        along = (p.XYZ() - (from + t * span)).Modulus() <= tol;
        continue;
      }
      BRepExtrema_DistShapeShape d(BRepBuilderAPI_MakeVertex(p).Vertex(), e);
      along = d.IsDone() && d.Value() <= tol;
    }
    if (along) return true;
  }
  return false;
}

std::vector<TopoDS_Shape> edges_on(const TopoDS_Edge &e, const TopoDS_Shape &faces) {
  std::vector<TopoDS_Shape> out;
  if (edges_on_in_closed_form(e, faces, &out)) return out;
  out.clear();
  if (injected_failure("QZ_FACE_imprint_curve:modeller")) return out;  // test support: shows which way it went
  BRepAlgoAPI_Common common(e, faces);
  if (!common.IsDone() || common.HasErrors()) return out;
  for (Explorer ex(common.Shape(), TopAbs_EDGE); ex.More(); ex.Next()) out.push_back(ex.Current());
  return out;
}

TopoDS_Shape faces_of(const TopoView &v, const std::vector<int> *indices) {
  BRep_Builder bb;
  TopoDS_Compound faces;
  bb.MakeCompound(faces);
  if (indices)
    for (int i : *indices) bb.Add(faces, v.face_shapes[i]);
  else
    for (const TopoDS_Face &f : v.face_shapes) bb.Add(faces, f);
  return faces;
}

QZ_error_t curve_edge(const Session &s, QZ_tag_t curve, QZ_tag_t partition, double start, double end,
                      Handle(Geom_Curve) *c, TopoDS_Edge *e) {
  if (QZ_error_t err = need(s, curve, QZ_CLASS_curve, nullptr)) return err;
  const Slot *cs = s.find(curve);
  if (!cs->owner && cs->partition && cs->partition != partition) return QZ_ERROR_different_partitions;
  if (QZ_error_t err = get_curve(s, curve, c)) return err;
  if (!(end > start)) return QZ_ERROR_bad_argument;
  BRepBuilderAPI_MakeEdge me(*c, start, end);
  if (!me.IsDone()) return QZ_ERROR_bad_argument;
  *e = me.Edge();
  return QZ_ERROR_no_errors;
}

QZ_error_t imprint_curve_into(Session &s, QZ_tag_t body, QZ_tag_t curve, double start, double end, Imprinted *out) {
  const BodyData *bd = body_data(s, body);
  Handle(Geom_Curve) c;
  TopoDS_Edge edge;
  if (QZ_error_t e = curve_edge(s, curve, s.find(body)->partition, start, end, &c, &edge)) return e;
  const int type = bd->view->body_type;
  if (type == QZ_BODY_type_solid_c || type == QZ_BODY_type_sheet_c) {
    std::vector<TopoDS_Shape> pieces = edges_on(edge, faces_of(*bd->view));
    if (pieces.empty()) return QZ_ERROR_missed_face;
    return split_body(s, body, pieces, out);
  }
  // A wire frame grows by the new edge, joined to the body where they meet.
  BRepAlgoAPI_BuilderAlgo gf;
  TopTools_ListOfShape args;
  args.Append(bd->shape);
  args.Append(edge);
  gf.SetArguments(args);
  gf.Build();
  if (!gf.IsDone() || gf.HasErrors()) return QZ_ERROR_modelling_failure;
  Handle(BRepTools_History) h = chain_histories(sub_shapes({bd->shape}), gf.History(), nullptr);
  // Acorns the curve missed (a minimum body's vertex beside it) stay as they are.
  std::vector<TopoDS_Shape> pieces = pieces_of(gf.Shape());
  for (Explorer ex(gf.Shape(), TopAbs_VERTEX, TopAbs_EDGE); ex.More(); ex.Next()) pieces.push_back(ex.Current());
  // A planar loop the new edge closes becomes a face, so that a profile extended to close on the
  // target sweeps into a solid. Faces get pcurves on their edges: they are made on a private copy.
  Handle(BRepTools_History) copied;
  const TopoDS_Shape copy = copy_shape(assemble(pieces), &copied);
  const Handle(BRepTools_History) tool_history = chain_histories(sub_shapes({edge}), gf.History(), copied);
  std::set<const void *> new_edges;
  for (const TopoDS_Shape &img : tool_history->Modified(edge)) new_edges.insert(img.TShape().get());
  std::vector<TopoDS_Edge> edges;
  for (Explorer ex(copy, TopAbs_EDGE); ex.More(); ex.Next()) edges.push_back(TopoDS::Edge(ex.Current()));
  std::vector<std::vector<int>> members;
  std::vector<int> open;
  const std::vector<TopoDS_Wire> wires = closed_wires(edges, &members, &open);
  std::vector<TopoDS_Shape> parts;
  std::vector<bool> in_face(edges.size(), false);
  for (size_t w = 0; w < wires.size(); ++w) {
    const bool closes = std::any_of(members[w].begin(), members[w].end(),
                                    [&](int k) { return new_edges.count(edges[k].TShape().get()) != 0; });
    const TopoDS_Face face = closes ? cap_wire(TopoDS_Shape(), wires[w], false) : TopoDS_Face();
    if (face.IsNull()) continue;
    parts.push_back(face);
    for (int k : members[w]) in_face[k] = true;
  }
  if (parts.empty()) return rebind_imprint(s, body, assemble(pieces), h, gf.History(), {edge}, out);
  for (size_t k = 0; k < edges.size(); ++k)
    if (!in_face[k]) parts.push_back(edges[k]);
  for (Explorer ex(copy, TopAbs_VERTEX, TopAbs_EDGE); ex.More(); ex.Next()) parts.push_back(ex.Current());
  const Handle(BRepTools_History) whole = chain_histories(sub_shapes({bd->shape}), h, copied);
  return rebind_imprint(s, body, assemble(pieces_of(assemble(parts))), whole, tool_history, {edge}, out);
}

}  // namespace qzk

namespace {

bool curve_on_surface(const Handle(Geom_Curve) &c, double a, double b, const TopoDS_Face &f) {
  Handle(Geom_Surface) surf = BRep_Tool::Surface(f);
  for (int i = 0; i <= 8; ++i) {
    GeomAPI_ProjectPointOnSurf proj(c->Value(a + (b - a) * i / 8.0), surf);
    if (proj.NbPoints() && proj.LowerDistance() < kImprintOnTol) return true;
  }
  return false;
}

QZ_error_t write_imprinted(const Imprinted &r, int *n_new_edges, QZ_tag_t **new_edges, int *n_new_faces,
                           QZ_tag_t **new_faces) {
  if (n_new_edges) out_array(r.edges, n_new_edges, new_edges);
  if (n_new_faces) out_array(r.faces, n_new_faces, new_faces);
  return QZ_ERROR_no_errors;
}

void clear_outputs(int *n1, QZ_tag_t **a1, int *n2, QZ_tag_t **a2) {
  if (n1) *n1 = 0;
  if (a1) *a1 = nullptr;
  if (n2) *n2 = 0;
  if (a2) *a2 = nullptr;
}

}  // namespace

extern "C" QZ_error_t QZ_FACE_imprint_curve(QZ_tag_t face, QZ_tag_t curve, double start, double end,
                                            int *n_new_edges, QZ_tag_t **new_edges, int *n_new_faces,
                                            QZ_tag_t **new_faces) {
  clear_outputs(n_new_edges, new_edges, n_new_faces, new_faces);
  if (!std::isfinite(start) || !std::isfinite(end)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, face, QZ_CLASS_face, &r)) return e;
    Handle(Geom_Curve) c;
    TopoDS_Edge edge;
    if (QZ_error_t e = curve_edge(s, curve, s.find(r.body)->partition, start, end, &c, &edge)) return e;
    const TopoDS_Face &f = r.v->face_shapes[r.index];
    if (!curve_on_surface(c, start, end, f)) return QZ_ERROR_not_on_surface;
    std::vector<TopoDS_Shape> pieces = edges_on(edge, f);
    if (pieces.empty()) return QZ_ERROR_missed_face;
    // A piece lying along an edge of the face is that edge already: nothing to imprint there.
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                                [&](const TopoDS_Shape &p) { return along_an_edge(TopoDS::Edge(p), f); }),
                 pieces.end());
    if (pieces.empty()) return QZ_ERROR_no_errors;
    Imprinted out;
    if (QZ_error_t e = split_face(s, r.body, f, pieces, &out)) return e;
    return write_imprinted(out, n_new_edges, new_edges, n_new_faces, new_faces);
  });
}

namespace {

// The curve imprinted into the body of the owner (the body itself, or one of its regions).
QZ_error_t imprint_curve_call(const char *function, QZ_tag_t owner, int cls, QZ_tag_t curve, double start, double end,
                              int *n_new_edges, QZ_tag_t **new_edges, int *n_new_faces, QZ_tag_t **new_faces) {
  clear_outputs(n_new_edges, new_edges, n_new_faces, new_faces);
  if (!std::isfinite(start) || !std::isfinite(end)) return refuse(function, QZ_ERROR_bad_argument);
  return run_change(function, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, owner, cls, &r)) return e;
    Imprinted out;
    if (QZ_error_t e = imprint_curve_into(s, r.body, curve, start, end, &out)) return e;
    return write_imprinted(out, n_new_edges, new_edges, n_new_faces, new_faces);
  });
}

}  // namespace

extern "C" QZ_error_t QZ_BODY_imprint_curve(QZ_tag_t body, QZ_tag_t curve, double start, double end,
                                            int *n_new_edges, QZ_tag_t **new_edges, int *n_new_faces,
                                            QZ_tag_t **new_faces) {
  return imprint_curve_call(__func__, body, QZ_CLASS_body, curve, start, end, n_new_edges, new_edges, n_new_faces,
                            new_faces);
}

extern "C" QZ_error_t QZ_REGION_imprint_curve(QZ_tag_t region, QZ_tag_t curve, double start, double end,
                                              int *n_new_edges, QZ_tag_t **new_edges, int *n_new_faces,
                                              QZ_tag_t **new_faces) {
  return imprint_curve_call(__func__, region, QZ_CLASS_region, curve, start, end, n_new_edges, new_edges,
                            n_new_faces, new_faces);
}

extern "C" QZ_error_t QZ_EDGE_imprint_point(QZ_tag_t edge, QZ_tag_t point, QZ_tag_t *new_vertex, QZ_tag_t *new_edge) {
  if (new_vertex) *new_vertex = 0;
  if (new_edge) *new_edge = 0;
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, edge, QZ_CLASS_edge, &r)) return e;
    gp_Pnt p;
    if (QZ_error_t e = get_point(s, point, &p)) return e;
    const TopoDS_Edge &ed = r.v->edge_shapes[r.index];
    TopoDS_Vertex vx = BRepBuilderAPI_MakeVertex(p);
    BRepExtrema_DistShapeShape dist(ed, vx);
    if (!dist.IsDone() || dist.Value() > kImprintOnTol) return QZ_ERROR_not_on_surface;
    for (int k = 0; k < 2; ++k) {
      int vi = r.v->edges[r.index].v[k];
      if (vi >= 0 && BRep_Tool::Pnt(r.v->vertex_shapes[vi]).Distance(p) < kImprintOnTol) {
        if (new_vertex) *new_vertex = r.bd->vertices[vi];
        return QZ_ERROR_at_vertex;
      }
    }
    Imprinted out;
    if (QZ_error_t e = split_body(s, r.body, {vx}, &out)) return e;
    if (out.vertices.size() != 1) return QZ_ERROR_modelling_failure;
    if (new_vertex) *new_vertex = out.vertices[0];
    if (new_edge && !out.split_edges.empty()) *new_edge = out.split_edges[0];
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_FACE_imprint_point(QZ_tag_t face, QZ_tag_t point, QZ_tag_t *new_vertex) {
  if (new_vertex) *new_vertex = 0;
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, face, QZ_CLASS_face, &r)) return e;
    gp_Pnt p;
    if (QZ_error_t e = get_point(s, point, &p)) return e;
    const TopoDS_Face &f = r.v->face_shapes[r.index];
    GeomAPI_ProjectPointOnSurf proj(p, BRep_Tool::Surface(f));
    if (!proj.NbPoints() || proj.LowerDistance() > kImprintOnTol) return QZ_ERROR_not_on_surface;
    for (int vi : r.v->face_vertices(r.index))
      if (BRep_Tool::Pnt(r.v->vertex_shapes[vi]).Distance(p) < kImprintOnTol) {
        if (new_vertex) *new_vertex = r.bd->vertices[vi];
        return QZ_ERROR_at_vertex;
      }
    TopoDS_Vertex vx = BRepBuilderAPI_MakeVertex(p);
    BRepExtrema_DistShapeShape dist(f, vx);
    if (!dist.IsDone() || dist.Value() > kImprintOnTol) return QZ_ERROR_missed_face;
    Imprinted out;
    if (QZ_error_t e = split_body(s, r.body, {vx}, &out)) return e;
    if (out.vertices.size() != 1) return QZ_ERROR_modelling_failure;
    if (new_vertex) *new_vertex = out.vertices[0];
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_FACE_split_at_param(QZ_tag_t face, QZ_logical_t constant_u, double param,
                                             int *n_new_faces, QZ_tag_t **new_faces, int *n_new_edges,
                                             QZ_tag_t **new_edges) {
  clear_outputs(n_new_edges, new_edges, n_new_faces, new_faces);
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, face, QZ_CLASS_face, &r)) return e;
    const TopoDS_Face &f = r.v->face_shapes[r.index];
    const Handle(Geom_Surface) surf = BRep_Tool::Surface(f);
    if (surf.IsNull()) return QZ_ERROR_modelling_failure;
    double u1, u2, v1, v2;
    BRepTools::UVBounds(f, u1, u2, v1, v2);
    const double lo = constant_u ? u1 : v1, hi = constant_u ? u2 : v2;
    if (!std::isfinite(param) || param <= lo + Precision::PConfusion() || param >= hi - Precision::PConfusion())
      return QZ_ERROR_bad_argument;
    // The iso line runs a little past the face's parameter box so that it reaches the boundary
    // wherever the box is tight; a closed direction is taken once round.
    double a = constant_u ? v1 : u1, b = constant_u ? v2 : u2;
    const double margin = 0.05 * (b - a);
    a -= margin;
    b += margin;
    const bool closed = constant_u ? surf->IsVPeriodic() : surf->IsUPeriodic();
    if (closed) {
      const double period = constant_u ? surf->VPeriod() : surf->UPeriod();
      if (b - a > period) {
        a = constant_u ? v1 : u1;
        b = a + period;
      }
    }
    const Handle(Geom_Curve) iso = constant_u ? surf->UIso(param) : surf->VIso(param);
    BRepBuilderAPI_MakeEdge me(iso, a, b);
    if (!me.IsDone()) return QZ_ERROR_modelling_failure;
    std::vector<TopoDS_Shape> pieces = edges_on(me.Edge(), f);
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                                [&](const TopoDS_Shape &p) { return along_an_edge(TopoDS::Edge(p), f); }),
                 pieces.end());
    if (pieces.empty()) return QZ_ERROR_no_errors;
    Imprinted out;
    if (QZ_error_t e = split_face(s, r.body, f, pieces, &out)) return e;
    return write_imprinted(out, n_new_edges, new_edges, n_new_faces, new_faces);
  });
}
