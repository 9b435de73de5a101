// Repairs and merges: redundant topology, face deletion with and without healing, faces and
// holes taken out of sheets, and sewing of sheets.
#include "explore.h"
#include "input_checks.h"
#include "boolean_support.h"
#include "topo_view.h"
#include "fill_support.h"
#include "geometry_access.h"
#include "kernel_extras.h"
#include "local_ops.h"

#include <qz/qz_ext.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepClass3d_SolidExplorer.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <gp_Pnt2d.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BOPAlgo_Alerts.hxx>
#include <BOPAlgo_RemoveFeatures.hxx>
#include <ShapeBuild_ReShape.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <Standard_ErrorHandler.hxx>
#include <TopTools_DataMapOfShapeInteger.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepLib.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace qzk;

namespace {

QZ_error_t replace_body(Session &s, const std::vector<QZ_tag_t> &sources, const std::vector<TopoDS_Shape> &results,
                        const Handle(BRepTools_History) &h, std::vector<QZ_tag_t> *bodies) {
  RebindRequest req;
  req.sources = sources;
  req.results = results;
  req.history = h;
  RebindOutcome done;
  if (QZ_error_t e = rebind(s, req, &done)) return e;
  if (bodies) *bodies = done.bodies;
  return QZ_ERROR_no_errors;
}

// The body without the faces: the remaining faces in shells, or the faces' edges as a wire
// when no face remains.
TopoDS_Shape without_faces(const TopoView &v, const std::vector<int> &gone) {
  BRep_Builder bb;
  TopoDS_Compound rest;
  bb.MakeCompound(rest);
  bool any = false;
  for (size_t i = 0; i < v.face_shapes.size(); ++i)
    if (std::find(gone.begin(), gone.end(), static_cast<int>(i)) == gone.end()) {
      bb.Add(rest, v.face_shapes[i]);
      any = true;
    }
  if (!any)
    for (const TopoDS_Edge &e : v.edge_shapes) bb.Add(rest, e);
  return rest;
}

// Faces of one body, as view indices.
QZ_error_t faces_of_one_body(const Session &s, int n, const QZ_tag_t *faces, TopoRef *body, std::vector<int> *idx) {
  if (n < 1 || !faces) return QZ_ERROR_bad_argument;
  for (int i = 0; i < n; ++i) {
    TopoRef r;
    if (QZ_error_t e = resolve(s, faces[i], QZ_CLASS_face, &r)) return e;
    if (i == 0) *body = r;
    else if (r.body != body->body) return QZ_ERROR_bad_argument;
    if (std::find(idx->begin(), idx->end(), r.index) == idx->end()) idx->push_back(r.index);
  }
  return QZ_ERROR_no_errors;
}

}  // namespace

namespace {

// Looser than the merge's own tolerances: geometry apart by more cannot be merged by it.
constexpr double kApart = 1e-4, kApartAngle = 1e-6;
// How far a point of a kept face may be from its image after a heal.
constexpr double kKeptReach = 1e-6;

bool elementary(GeomAbs_SurfaceType t) {
  return t == GeomAbs_Plane || t == GeomAbs_Cylinder || t == GeomAbs_Cone || t == GeomAbs_Sphere || t == GeomAbs_Torus;
}

// False only when the two faces surely lie on different surfaces (free-form faces may be planes
// or cylinders in other dress, so they always may).
bool may_share_surface(const TopoDS_Face &a, const TopoDS_Face &b) {
  TopLoc_Location la, lb;
  if (BRep_Tool::Surface(a, la) == BRep_Tool::Surface(b, lb) && la == lb) return true;
  const BRepAdaptor_Surface sa(a, Standard_False), sb(b, Standard_False);
  const GeomAbs_SurfaceType ta = sa.GetType(), tb = sb.GetType();
  if (!elementary(ta) || !elementary(tb)) return true;
  if (ta != tb) return false;
  if (ta == GeomAbs_Plane) {
    const gp_Pln pa = sa.Plane(), pb = sb.Plane();
    return pa.Axis().IsParallel(pb.Axis(), kApartAngle) && pa.Distance(pb.Location()) < kApart;
  }
  if (ta == GeomAbs_Cylinder) {
    const gp_Cylinder ca = sa.Cylinder(), cb = sb.Cylinder();
    return std::fabs(ca.Radius() - cb.Radius()) < kApart && ca.Axis().IsParallel(cb.Axis(), kApartAngle) &&
           gp_Lin(ca.Axis()).Distance(cb.Location()) < kApart;
  }
  return true;
}

// False only when the two edges surely lie on different curves.
bool may_share_curve(const TopoDS_Edge &a, const TopoDS_Edge &b) {
  if (BRep_Tool::Degenerated(a) || BRep_Tool::Degenerated(b)) return true;
  const BRepAdaptor_Curve ca(a), cb(b);
  const GeomAbs_CurveType ta = ca.GetType(), tb = cb.GetType();
  const bool ea = ta == GeomAbs_Line || ta == GeomAbs_Circle, eb = tb == GeomAbs_Line || tb == GeomAbs_Circle;
  if (!ea || !eb) return true;
  if (ta != tb) return false;
  if (ta == GeomAbs_Line)
    return ca.Line().Direction().IsParallel(cb.Line().Direction(), kApartAngle) &&
           ca.Line().Distance(cb.Line().Location()) < kApart;
  const gp_Circ x = ca.Circle(), y = cb.Circle();
  return std::fabs(x.Radius() - y.Radius()) < kApart && x.Location().Distance(y.Location()) < kApart &&
         x.Axis().IsParallel(y.Axis(), kApartAngle);
}

// Whether the merge could find anything: two faces across an edge on one surface, an edge with
// one face on both sides, or a vertex between just two edges on one curve. Most bodies have
// none, and the merge costs far more than this look.
bool may_have_redundant(const TopoView &v) {
  for (size_t e = 0; e < v.edges.size(); ++e) {
    const std::vector<int> faces = v.edge_faces(static_cast<int>(e));
    if (v.edges[e].fins.size() > faces.size()) return true;  // a face on both sides
    for (size_t i = 0; i < faces.size(); ++i)
      for (size_t j = i + 1; j < faces.size(); ++j)
        if (may_share_surface(v.face_shapes[faces[i]], v.face_shapes[faces[j]])) return true;
  }
  for (const TopoView::Vertex &x : v.vertices)
    if (x.edges.size() == 2 && x.edges[0] != x.edges[1] &&
        may_share_curve(v.edge_shapes[x.edges[0]], v.edge_shapes[x.edges[1]]))
      return true;
  return false;
}

}  // namespace

namespace {

// Two wire edges on one curve that meet at a vertex no other edge uses, and the edge they make
// together on the first one's curve.
struct WireJoin {
  int vertex = -1, keep = -1, drop = -1;
  TopoDS_Edge joined;
  bool at_seam = false;  // the vertex sits where the periodic curve starts over
};

bool join_wire_edges(const TopoView &v, int x, WireJoin *out) {
  const TopoView::Vertex &vx = v.vertices[x];
  if (vx.edges.size() != 2 || vx.edges[0] == vx.edges[1]) return false;
  const int k = vx.edges[0], d = vx.edges[1];
  if (!v.edges[k].fins.empty() || !v.edges[d].fins.empty()) return false;
  double t0, t1, u0, u1;
  Handle(Geom_Curve) ck = BRep_Tool::Curve(v.edge_shapes[k], t0, t1), cd = BRep_Tool::Curve(v.edge_shapes[d], u0, u1);
  if (ck.IsNull() || cd.IsNull() || !same_curves(ck, cd, Precision::Confusion())) return false;
  const bool at_end = v.edges[k].v[1] == x;  // the kept edge runs into the vertex
  const int a = v.edges[k].v[at_end ? 0 : 1], b = v.edges[d].v[v.edges[d].v[0] == x ? 1 : 0];
  if (a < 0 || b < 0) return false;
  GeomAPI_ProjectPointOnCurve on(BRep_Tool::Pnt(v.vertex_shapes[b]), ck);
  if (on.NbPoints() == 0 || on.LowerDistance() > BRep_Tool::Tolerance(v.vertex_shapes[b]) + Precision::Confusion())
    return false;
  double tb = on.LowerDistanceParameter();
  if (ck->IsPeriodic()) {
    const double p = ck->Period();
    if (at_end)
      while (tb <= t1 + Precision::PConfusion())
        tb += p;
    else
      while (tb >= t0 - Precision::PConfusion())
        tb -= p;
    if ((at_end ? tb - t0 : t1 - tb) > p + Precision::PConfusion()) return false;  // the two overlap
  } else if (at_end ? tb <= t1 : tb >= t0) {
    return false;  // the dropped edge doubles back over the kept one
  }
  const double p0 = at_end ? t0 : tb, p1 = at_end ? tb : t1;
  const TopoDS_Vertex &first = v.vertex_shapes[at_end ? a : b], &last = v.vertex_shapes[at_end ? b : a];
  BRep_Builder bb;
  TopoDS_Edge n;
  bb.MakeEdge(n, ck, std::max(BRep_Tool::Tolerance(v.edge_shapes[k]), BRep_Tool::Tolerance(v.edge_shapes[d])));
  bb.Add(n, first.Oriented(TopAbs_FORWARD));
  bb.Add(n, last.Oriented(TopAbs_REVERSED));
  bb.Range(n, p0, p1);
  const double tx = at_end ? t1 : t0;
  out->vertex = x;
  out->keep = k;
  out->drop = d;
  out->joined = n;
  out->at_seam =
      ck->IsPeriodic() && std::fabs(std::remainder(tx - ck->FirstParameter(), ck->Period())) < Precision::PConfusion();
  return true;
}

// Joins one pair of wire edges of the body; false when there is none. The vertex at a periodic
// curve's own start goes first: it is the old start of a closed section given a new one.
bool join_one_wire_pair(Session &s, QZ_tag_t body, const std::vector<QZ_tag_t> *only_vertices, QZ_error_t *code) {
  TopoRef r;
  if ((*code = resolve(s, body, QZ_CLASS_body, &r))) return false;
  const TopoView &v = *r.v;
  const std::vector<TopoDS_Shape> held = no_merge_edges(s, {body});
  auto is_held = [&](int e) {
    return std::any_of(held.begin(), held.end(), [&](const TopoDS_Shape &h) { return h.IsSame(v.edge_shapes[e]); });
  };
  WireJoin best;
  for (size_t x = 0; x < v.vertices.size(); ++x) {
    WireJoin j;
    if (only_vertices && std::find(only_vertices->begin(), only_vertices->end(), r.bd->vertices[x]) == only_vertices->end())
      continue;
    if (join_wire_edges(v, static_cast<int>(x), &j) && !is_held(j.keep) && !is_held(j.drop) &&
        (best.vertex < 0 || (j.at_seam && !best.at_seam)))
      best = j;
  }
  if (best.vertex < 0) return false;
  Handle(ShapeBuild_ReShape) reshape = new ShapeBuild_ReShape();
  reshape->Replace(v.edge_shapes[best.keep], best.joined);
  reshape->Remove(v.edge_shapes[best.drop]);
  const TopoDS_Shape out = reshape->Apply(r.bd->shape);
  if (out.IsNull()) {
    *code = QZ_ERROR_modelling_failure;
    return false;
  }
  Handle(BRepTools_History) h = new BRepTools_History();
  h->AddModified(v.edge_shapes[best.keep], best.joined);
  h->AddModified(v.edge_shapes[best.drop], best.joined);
  h->Remove(v.vertex_shapes[best.vertex]);
  *code = rebind_body(s, body, out, h, nullptr);
  return !*code;
}

}  // namespace

extern "C" QZ_error_t QZ_TOPOL_delete_redundant(QZ_tag_t topol) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, topol, 0, &r)) return e;
    QZ_error_t code = QZ_ERROR_no_errors;
    const QZ_tag_t body = r.body;
    for (size_t guard = r.v->edges.size(); guard > 0 && join_one_wire_pair(s, body, nullptr, &code);
         --guard) {
    }
    if (code) return code;
    if (QZ_error_t e = resolve(s, body, QZ_CLASS_body, &r)) return e;
    if (r.v->face_shapes.empty() || !may_have_redundant(*r.v)) return QZ_ERROR_no_errors;
    const std::vector<TopoDS_Shape> keep = no_merge_edges(s, {r.body});
    Handle(BRepTools_History) h;
    TopoDS_Shape merged = merge_redundant(r.bd->shape, keep, sub_shapes({r.bd->shape}), &h);
    if (h.IsNull()) return QZ_ERROR_no_errors;
    return replace_body(s, {r.body}, {merged}, h, nullptr);
  });
}

// The merge at the given edges and vertices alone: every other edge and vertex of the body is
// kept but the edges at a given vertex, which go with it.
QZ_error_t qzk::delete_redundant_at(Session &s, QZ_tag_t body, const RedundantAsk &ask) {
  TopoRef r;
  if (QZ_error_t e = resolve(s, body, QZ_CLASS_body, &r)) return e;
  QZ_error_t code = QZ_ERROR_no_errors;
  for (size_t guard = r.v->edges.size(); guard > 0 && join_one_wire_pair(s, body, &ask.vertices, &code); --guard) {
  }
  if (code) return code;
  if (QZ_error_t e = resolve(s, body, QZ_CLASS_body, &r)) return e;
  const TopoView &v = *r.v;
  if (v.face_shapes.empty()) return QZ_ERROR_no_errors;
  std::vector<bool> free_edge(v.edges.size(), false), free_vertex(v.vertices.size(), false);
  for (QZ_tag_t t : ask.edges) {
    TopoRef x;
    if (!resolve(s, t, QZ_CLASS_edge, &x) && x.body == body) free_edge[x.index] = true;
  }
  for (QZ_tag_t t : ask.vertices) {
    TopoRef x;
    if (resolve(s, t, QZ_CLASS_vertex, &x) || x.body != body) continue;  // joined away above
    free_vertex[x.index] = true;
    for (int e : v.vertices[x.index].edges) free_edge[e] = true;
  }
  std::vector<TopoDS_Shape> keep = no_merge_edges(s, {body});
  for (size_t e = 0; e < v.edges.size(); ++e)
    if (!free_edge[e]) keep.push_back(v.edge_shapes[e]);
  for (size_t x = 0; x < v.vertices.size(); ++x)
    if (!free_vertex[x]) keep.push_back(v.vertex_shapes[x]);
  Handle(BRepTools_History) h;
  const TopoDS_Shape merged = merge_redundant(r.bd->shape, keep, sub_shapes({r.bd->shape}), &h);
  if (h.IsNull()) return QZ_ERROR_no_errors;
  return replace_body(s, {body}, {merged}, h, nullptr);
}

extern "C" QZ_error_t QZ_TOPOL_delete_redundant_2(int n_topols, const QZ_tag_t *topols) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (n_topols < 0 || (n_topols > 0 && !topols)) return QZ_ERROR_bad_argument;
    std::vector<std::pair<QZ_tag_t, RedundantAsk>> bodies;
    for (int i = 0; i < n_topols; ++i) {
      if (!s.find(topols[i])) continue;  // gone: passed over
      TopoRef r;
      if (QZ_error_t e = resolve(s, topols[i], 0, &r)) return e;
      if (r.cls != QZ_CLASS_edge && r.cls != QZ_CLASS_vertex) return QZ_ERROR_bad_argument;
      auto at = std::find_if(bodies.begin(), bodies.end(), [&](const auto &b) { return b.first == r.body; });
      if (at == bodies.end()) at = bodies.insert(bodies.end(), {r.body, RedundantAsk{}});
      (r.cls == QZ_CLASS_edge ? at->second.edges : at->second.vertices).push_back(topols[i]);
    }
    for (const auto &[body, ask] : bodies)
      if (QZ_error_t e = delete_redundant_at(s, body, ask)) return e;
    return QZ_ERROR_no_errors;
  });
}

namespace {

// OpenCASCADE's face removal, whose tidy-up merges only what the healing made: it keeps every
// edge the body had, so faces the removal did not reach keep their edges (the stock tidy-up
// also joins coplanar neighbours of the healed faces across edges that were there before).
class HealingRemoval : public BOPAlgo_RemoveFeatures {
 public:
  void Perform(const Message_ProgressRange &range = Message_ProgressRange()) override {
    try {
      OCC_CATCH_SIGNALS
      if (HasHistory()) myHistory = new BRepTools_History();
      CheckData();
      if (HasErrors()) return;
      PrepareFeatures(range);
      if (HasErrors()) return;
      RemoveFeatures(range);
      if (HasErrors()) return;
      UpdateHistory(range);
      if (HasErrors()) return;
      KeepOldEdges();
      PostTreat();
    } catch (Standard_Failure const &) {
      AddError(new BOPAlgo_AlertRemoveFeaturesFailed());
    }
  }

 private:
  void KeepOldEdges() {
    TopTools_IndexedMapOfShape now;
    map_shapes(myShape, TopAbs_EDGE, now);
    TopTools_MapOfShape keep;
    for (Explorer e(myInputShape, TopAbs_EDGE); e.More(); e.Next()) {
      if (now.Contains(e.Current())) keep.Add(e.Current());
      if (!myHistory.IsNull())
        for (const TopoDS_Shape &m : myHistory->Modified(e.Current()))
          if (now.Contains(m)) keep.Add(m);
    }
    ShapeUpgrade_UnifySameDomain usd(myShape, Standard_True, Standard_True, Standard_False);
    usd.KeepShapes(keep);
    usd.Build();
    if (usd.Shape().IsNull()) return;
    myShape = usd.Shape();
    if (!myHistory.IsNull()) myHistory->Merge(usd.History());
  }
};

}  // namespace

namespace {

// The rest of the body with each gap the faces leave closed by its plane, one solid per connected
// piece; false when some gap is not planar or its plane is one the body has: on a deleted face's
// plane the face would only come back (nothing deleted), on a kept face's plane that face grows
// over the gap instead.
bool capped_rest(const TopoView &v, const TopoDS_Shape &body, const std::vector<int> &gone, TopoDS_Shape *result,
                 Handle(BRepTools_History) *h) {
  Handle(BRepTools_History) copied;
  const TopoDS_Shape copy = copy_shape(body, &copied);
  TopTools_MapOfShape doomed;
  for (int g : gone)
    for (const TopoDS_Shape &f : history_images(copied, v.face_shapes[g])) doomed.Add(f);
  BRep_Builder bb;
  TopoDS_Compound kept;  // the copy's other faces as the body uses them
  bb.MakeCompound(kept);
  for (Explorer f(copy, TopAbs_FACE); f.More(); f.Next())
    if (!doomed.Contains(f.Current())) bb.Add(kept, f.Current());
  std::vector<TopoDS_Shape> solids;
  for (const TopoDS_Shape &piece : pieces_of(kept)) {
    TopoDS_Shape solid;
    std::vector<TopoDS_Face> caps;
    if (close_into_solid(piece, QZ_FACE_heal_cap_c, &solid, &caps)) return false;
    for (const TopoDS_Face &cap : caps)
      for (Explorer f(body, TopAbs_FACE); f.More(); f.Next())
        if (BRepAdaptor_Surface(TopoDS::Face(f.Current()), Standard_False).GetType() == GeomAbs_Plane &&
            may_share_surface(cap, TopoDS::Face(f.Current())))
          return false;
    solids.push_back(solid);
  }
  if (solids.empty()) return false;
  const TopoDS_Shape closed = assemble(solids);
  if (!shape_is_valid(closed, false)) return false;
  *result = closed;
  *h = copied;
  return true;
}

// Faces of the shape as it uses them (orientations composed), by their TShapes.
std::vector<TopoDS_Face> oriented_faces(const TopoDS_Shape &shape, const TopTools_IndexedMapOfShape &of) {
  std::vector<TopoDS_Face> out(of.Extent());
  for (Explorer x(shape, TopAbs_FACE); x.More(); x.Next())
    if (const int k = of.FindIndex(x.Current())) out[k - 1] = TopoDS::Face(x.Current());
  return out;
}

// Whether the surface point (u, w) lies in the face, in whichever period the face's own pcurves
// use: the projection answers in the surface's first period, and a face on a cylinder may run in
// the next (a corner of such a face classified in the wrong period is out of it).
bool inside_some_period(const TopoDS_Face &f, const Geom_Surface &surf, double u, double w, double tol) {
  const double tu = surf.IsUPeriodic() ? surf.UPeriod() : 0, tw = surf.IsVPeriodic() ? surf.VPeriod() : 0;
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j) {
      if ((i && !tu) || (j && !tw)) continue;
      if (BRepClass_FaceClassifier(f, gp_Pnt2d(u + i * tu, w + j * tw), tol).State() != TopAbs_OUT) return true;
    }
  return false;
}

// Whether the point lies on one of the faces with the material on the side the normal says.
bool on_faces_facing(const gp_Pnt &p, const gp_Dir &normal, const std::vector<TopoDS_Face> &faces) {
  for (const TopoDS_Face &f : faces) {
    const Handle(Geom_Surface) surf = BRep_Tool::Surface(f);
    if (surf.IsNull()) continue;
    GeomAPI_ProjectPointOnSurf proj(p, surf);
    if (!proj.NbPoints()) continue;
    const double tol = std::max(kKeptReach, BRep_Tool::Tolerance(f));
    if (proj.LowerDistance() > tol) continue;
    double u, w;
    proj.LowerDistanceParameters(u, w);
    if (!inside_some_period(f, *surf, u, w, tol)) continue;
    gp_Dir n;
    if (face_normal_near(f, p, &n) && n.Dot(normal) > 0) return true;
  }
  return false;
}

// A heal grows some kept faces and leaves the others as they were; it must not move a kept face
// elsewhere or turn the body to its other side. Each changed kept face is asked for a point inside
// it and its corners off the deleted faces: all must lie on its images, facing the same way.
bool keeps_kept_faces(const TopoView &v, const TopoDS_Shape &before, const std::vector<int> &gone,
                      const TopoDS_Shape &after, const Handle(BRepTools_History) &h) {
  TopTools_IndexedMapOfShape old_faces, new_faces, gone_vertices;
  map_shapes(before, TopAbs_FACE, old_faces);
  map_shapes(after, TopAbs_FACE, new_faces);
  for (int g : gone) map_shapes(v.face_shapes[g], TopAbs_VERTEX, gone_vertices);
  const std::vector<TopoDS_Face> old_oriented = oriented_faces(before, old_faces);
  const std::vector<TopoDS_Face> new_oriented = oriented_faces(after, new_faces);
  for (size_t i = 0; i < v.face_shapes.size(); ++i) {
    if (std::find(gone.begin(), gone.end(), static_cast<int>(i)) != gone.end()) continue;
    const TopoDS_Shape &face = v.face_shapes[i];
    std::vector<TopoDS_Face> images;
    for (const TopoDS_Shape &m : history_images(h, face))
      if (const int k = new_faces.FindIndex(m)) images.push_back(new_oriented[k - 1]);
    if (images.empty()) return false;
    if (images.size() == 1 && images[0].IsSame(face)) continue;
    const int k = old_faces.FindIndex(face);
    if (!k) return false;
    const TopoDS_Face &was = old_oriented[k - 1];
    std::vector<gp_Pnt> probes;
    gp_Pnt inside;
    double u = 0, w = 0;
    if (BRepClass3d_SolidExplorer::FindAPointInTheFace(was, inside, u, w)) probes.push_back(inside);
    for (Explorer x(was, TopAbs_VERTEX); x.More(); x.Next())
      if (!gone_vertices.Contains(x.Current())) probes.push_back(BRep_Tool::Pnt(TopoDS::Vertex(x.Current())));
    for (const gp_Pnt &p : probes) {
      gp_Dir normal;
      if (!face_normal_near(was, p, &normal) || !on_faces_facing(p, normal, images)) return false;
    }
  }
  return true;
}

}  // namespace

namespace {

// The faces of one body taken out and the gap healed as the token says, rebound; false, with
// nothing changed, when the heal cannot close the gap or would move the kept faces.
bool delete_and_heal(Session &s, const std::vector<QZ_tag_t> &tags, int heal, bool cap_fallback, bool allow_disjoint,
                     bool local_check, int *status, std::vector<QZ_tag_t> *made, QZ_error_t *code) {
  *code = QZ_ERROR_no_errors;
  TopoRef r;
  std::vector<int> gone;
  if ((*code = faces_of_one_body(s, static_cast<int>(tags.size()), tags.data(), &r, &gone))) return false;
  TopoDS_Shape result;
  Handle(BRepTools_History) h;
  const bool solid = r.v->body_type == QZ_BODY_type_solid_c;
  // A cap leaves the kept faces as they were; where there is none to make, the neighbours grow.
  const bool capped = heal == QZ_FACE_heal_cap_c && solid && capped_rest(*r.v, r.bd->shape, gone, &result, &h);
  if (capped) {
    // the kept faces are the body's own
  } else if (heal != QZ_FACE_heal_no_c && solid) {
    HealingRemoval df;
    df.SetShape(r.bd->shape);
    TopTools_ListOfShape list;
    for (int i : gone)
      list.Append(r.v->face_shapes[i]);
    df.AddFacesToRemove(list);
    df.SetToFillHistory(Standard_True);
    df.Perform();
    bool grown = !df.HasErrors() && !df.Shape().IsNull();
    if (grown) {
      // A face its neighbours cannot close over is left in place with only a warning: the
      // deletion did not happen.
      TopTools_IndexedMapOfShape left;
      map_shapes(df.Shape(), TopAbs_FACE, left);
      for (const TopoDS_Shape &f : list)
        if (left.Contains(f) || !df.History()->Modified(f).IsEmpty()) grown = false;
    }
    if (grown) {
      result = df.Shape();
      h = chain_histories(sub_shapes({r.bd->shape}), df.History(), nullptr);
      grown = keeps_kept_faces(*r.v, r.bd->shape, gone, result, h);
    }
    if (!grown && !(cap_fallback && capped_rest(*r.v, r.bd->shape, gone, &result, &h))) return false;
  } else {
    result = without_faces(*r.v, gone);
  }
  if (local_check && status) {
    if (!shape_is_valid(result, false)) {
      *status = QZ_local_check_failed_c;
      return true;  // answered, nothing changed
    }
    *status = QZ_local_check_ok_c;
  }
  std::vector<TopoDS_Shape> pieces = pieces_of(result);
  target_piece_first(*r.v, h, &pieces);
  std::vector<TopoDS_Shape> results = allow_disjoint ? pieces : std::vector<TopoDS_Shape>{assemble(pieces)};
  *code = replace_body(s, {r.body}, results, h, made);
  return !*code;
}

// The faces in groups joined by edges, each group in the order the faces were given.
std::vector<std::vector<QZ_tag_t>> connected_groups(const TopoView &v, const std::vector<QZ_tag_t> &tags,
                                                    const std::vector<int> &idx) {
  std::vector<int> group(idx.size(), -1);
  int n = 0;
  for (size_t i = 0; i < idx.size(); ++i) {
    if (group[i] >= 0) continue;
    group[i] = n;
    for (std::vector<size_t> todo{i}; !todo.empty();) {
      const size_t k = todo.back();
      todo.pop_back();
      const std::vector<int> edges = v.face_edges(idx[k]);
      for (size_t j = 0; j < idx.size(); ++j) {
        if (group[j] >= 0) continue;
        for (int e : v.face_edges(idx[j]))
          if (std::find(edges.begin(), edges.end(), e) != edges.end()) {
            group[j] = n;
            todo.push_back(j);
            break;
          }
      }
    }
    ++n;
  }
  std::vector<std::vector<QZ_tag_t>> out(n);
  for (size_t i = 0; i < idx.size(); ++i)
    out[group[i]].push_back(tags[i]);
  return out;
}

}  // namespace

namespace {

QZ_error_t delete_faces(Session &s, int n_faces, const QZ_tag_t *faces, int heal, int heal_level,
                        QZ_logical_t allow_disjoint, QZ_logical_t local_check, int *n_bodies, QZ_tag_t **bodies,
                        int *status) {
    if (heal < QZ_FACE_heal_yes_c || heal > QZ_FACE_heal_loops_c) return QZ_ERROR_bad_argument;
    if (heal_level < QZ_FACE_heal_level_whole_c || heal_level > 2) return QZ_ERROR_bad_argument;
    TopoRef r;
    std::vector<int> idx;
    if (QZ_error_t e = faces_of_one_body(s, n_faces, faces, &r, &idx)) return e;
    std::vector<QZ_tag_t> tags;
    for (int i : idx)
      tags.push_back(r.bd->faces[i]);
    const QZ_tag_t body = r.body;
    const bool cap_fallback = heal_level >= 1;
    std::vector<QZ_tag_t> made;
    QZ_error_t code = QZ_ERROR_no_errors;
    if (delete_and_heal(s, tags, heal, cap_fallback, allow_disjoint, local_check, status, &made, &code)) {
      if (n_bodies) out_array(made, n_bodies, bodies);
      return QZ_ERROR_no_errors;
    }
    if (code) return code;
    if (heal_level == QZ_FACE_heal_level_whole_c) return QZ_ERROR_modelling_failure;
    // Each connected group of the faces on its own; a group whose gap cannot be closed stays in
    // place as faces without surface, holes for a later attempt to heal another way.
    std::vector<QZ_tag_t> holes, all_made{body};
    for (const std::vector<QZ_tag_t> &g : connected_groups(*r.v, tags, idx)) {
      std::vector<QZ_tag_t> alive;
      for (QZ_tag_t t : g)
        if (s.find(t)) alive.push_back(t);
      if (alive.empty()) continue;
      int group_status = QZ_local_check_no_c;
      made.clear();
      if (delete_and_heal(s, alive, heal, cap_fallback, allow_disjoint, local_check, &group_status, &made, &code) &&
          group_status != QZ_local_check_failed_c) {
        for (QZ_tag_t b : made)
          if (std::find(all_made.begin(), all_made.end(), b) == all_made.end()) all_made.push_back(b);
        continue;
      }
      if (code) return code;
      holes.insert(holes.end(), alive.begin(), alive.end());
    }
    for (QZ_tag_t t : holes)
      set_surface_tag(s, t, false);
    if (status && local_check) *status = QZ_local_check_ok_c;
    if (n_bodies) out_array(all_made, n_bodies, bodies);
    return QZ_ERROR_no_errors;
}

}  // namespace

extern "C" QZ_error_t QZ_FACE_delete(int n_faces, const QZ_tag_t *faces, int heal, QZ_logical_t allow_disjoint,
                                     QZ_logical_t local_check, int *n_bodies, QZ_tag_t **bodies) {
  if (n_bodies) *n_bodies = 0;
  if (bodies) *bodies = nullptr;
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    return delete_faces(s, n_faces, faces, heal, QZ_FACE_heal_level_whole_c, allow_disjoint, local_check, n_bodies,
                        bodies, nullptr);
  });
}

extern "C" QZ_error_t QZ_FACE_delete_2(int n_faces, const QZ_tag_t *faces, int heal, int heal_level,
                                       QZ_logical_t allow_disjoint, QZ_logical_t local_check, int *n_bodies,
                                       QZ_tag_t **bodies, int *status) {
  if (n_bodies) *n_bodies = 0;
  if (bodies) *bodies = nullptr;
  if (status) *status = QZ_local_check_no_c;
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    return delete_faces(s, n_faces, faces, heal, heal_level, allow_disjoint, local_check, n_bodies, bodies, status);
  });
}

extern "C" QZ_error_t QZ_FACE_delete_from_sheet_body(QZ_tag_t face) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, face, QZ_CLASS_face, &r)) return e;
    if (r.v->body_type != QZ_BODY_type_sheet_c) return QZ_ERROR_bad_body_type;
    const std::vector<TopoDS_Shape> pieces = pieces_of(without_faces(*r.v, {r.index}));
    // A sheet is one body only while its faces hold together: a face whose going would leave more
    // pieces of faces than the sheet has stays (the last face going leaves a wire, no piece).
    auto with_faces = [](const std::vector<TopoDS_Shape> &of) {
      return std::count_if(of.begin(), of.end(), [](const TopoDS_Shape &p) { return Explorer(p, TopAbs_FACE).More(); });
    };
    if (with_faces(pieces) > with_faces(pieces_of(r.bd->shape))) return QZ_ERROR_sheet_would_part;
    return replace_body(s, {r.body}, {assemble(pieces)}, nullptr, nullptr);
  });
}

extern "C" QZ_error_t QZ_LOOP_delete_from_sheet_body(QZ_tag_t loop) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, loop, QZ_CLASS_loop, &r)) return e;
    if (r.v->body_type != QZ_BODY_type_sheet_c) return QZ_ERROR_bad_body_type;
    const TopoView::Loop &l = r.v->loops[r.index];
    if (l.type != QZ_LOOP_type_inner_c && l.type != QZ_LOOP_type_likely_inner_c) return QZ_ERROR_not_in_sheet;
    const TopoDS_Face &f = r.v->face_shapes[l.face];
    const TopoDS_Edge &first = r.v->edge_shapes[r.v->fins[l.fins[0]].edge];
    TopoDS_Face ff = TopoDS::Face(f.Oriented(TopAbs_FORWARD));
    TopoDS_Face nf = TopoDS::Face(ff.EmptyCopied());
    BRep_Builder bb;
    for (Explorer w(ff, TopAbs_WIRE); w.More(); w.Next()) {
      bool hole = false;
      for (Explorer e(w.Current(), TopAbs_EDGE); e.More() && !hole; e.Next()) hole = e.Current().IsSame(first);
      if (!hole) bb.Add(nf, w.Current());
    }
    BRepTools_ReShape reshape;
    reshape.Replace(ff, nf);
    TopoDS_Shape result = reshape.Apply(r.bd->shape);
    Handle(BRepTools_History) h = chain_histories(sub_shapes({r.bd->shape}), reshape.History(), nullptr);
    return replace_body(s, {r.body}, {result}, h, nullptr);
  });
}

namespace {

// The body with one region's solids taken apart into their shells (void) or its closed shells
// made into a solid.
QZ_error_t change_region(Session &s, QZ_tag_t region, bool solid) {
  TopoRef r;
  if (QZ_error_t e = resolve(s, region, QZ_CLASS_region, &r)) return e;
  if (r.index == 0) return QZ_ERROR_bad_argument;
  const TopoView::Region &reg = r.v->regions[r.index];
  if (reg.solid == solid) return QZ_ERROR_no_errors;
  // Faces bounding the region, as a set of TShapes.
  TopTools_MapOfShape bounding;
  for (int sh : reg.shells)
    for (int f : r.v->shells[sh].faces) bounding.Add(r.v->face_shapes[f]);
  BRep_Builder bb;
  TopoDS_Compound rest, region_faces;
  bb.MakeCompound(rest);
  bb.MakeCompound(region_faces);
  std::vector<TopoDS_Shape> pieces;
  for (const TopoDS_Shape &p : pieces_of(r.bd->shape)) {
    // Cells of a general body share faces: a piece is the region's when all its faces bound it.
    bool in_region = Explorer(p, TopAbs_FACE).More();
    for (Explorer f(p, TopAbs_FACE); f.More() && in_region; f.Next()) in_region = bounding.Contains(f.Current());
    if (!in_region) {
      pieces.push_back(p);
      continue;
    }
    if (!solid) {
      for (Explorer sh(p, TopAbs_SHELL); sh.More(); sh.Next()) pieces.push_back(sh.Current());
    } else {
      for (Explorer sh(p, TopAbs_SHELL); sh.More(); sh.Next()) {
        if (!BRep_Tool::IsClosed(sh.Current())) return QZ_ERROR_bad_argument;
        BRepBuilderAPI_MakeSolid ms(TopoDS::Shell(sh.Current()));
        if (!ms.IsDone()) return QZ_ERROR_modelling_failure;
        TopoDS_Solid so = ms.Solid();
        BRepLib::OrientClosedSolid(so);
        pieces.push_back(so);
      }
    }
  }
  return replace_body(s, {r.body}, {assemble(pieces)}, nullptr, nullptr);
}

}  // namespace

extern "C" QZ_error_t QZ_REGION_make_void(QZ_tag_t region) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t { return change_region(s, region, false); });
}

extern "C" QZ_error_t QZ_REGION_make_solid(QZ_tag_t region) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t { return change_region(s, region, true); });
}

extern "C" QZ_error_t QZ_REGION_combine_bodies(QZ_tag_t region, int n_bodies, const QZ_tag_t *bodies) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (n_bodies < 1 || !bodies) return QZ_ERROR_bad_argument;
    TopoRef r;
    if (QZ_error_t e = resolve(s, region, QZ_CLASS_region, &r)) return e;
    if (r.v->regions[r.index].solid) return QZ_ERROR_bad_argument;
    const Slot *host = s.find(r.body);
    std::vector<QZ_tag_t> sources{r.body};
    std::vector<TopoDS_Shape> pieces = pieces_of(r.bd->shape);
    for (int i = 0; i < n_bodies; ++i) {
      const Slot *sl = nullptr;
      if (QZ_error_t e = need(s, bodies[i], QZ_CLASS_body, &sl)) return e;
      if (std::find(sources.begin(), sources.end(), bodies[i]) != sources.end()) return QZ_ERROR_bad_argument;
      if (sl->partition != host->partition) return QZ_ERROR_different_partitions;
      const BodyData *bd = body_data(s, bodies[i]);
      if (bd->view->body_type == QZ_BODY_type_empty_c) return QZ_ERROR_bad_body_type;
      for (const TopoDS_Shape &p : pieces_of(bd->shape)) pieces.push_back(p);
      sources.push_back(bodies[i]);
    }
    // The bodies' entities keep their tags in the host; the bodies themselves go.
    return replace_body(s, sources, {assemble(pieces)}, nullptr, nullptr);
  });
}

namespace {

// The pieces with every group of solids that meet on doomed faces made one solid of the group's
// other faces; those faces leave doomed. Empty when a group's faces do not close.
std::vector<TopoDS_Shape> merge_cells(const std::vector<TopoDS_Shape> &pieces, TopTools_MapOfShape &doomed) {
  std::vector<int> group(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) group[i] = static_cast<int>(i);
  std::function<int(int)> root = [&](int i) { return group[i] == i ? i : group[i] = root(group[i]); };
  // The solid each doomed face was met in first.
  TopTools_DataMapOfShapeInteger first;
  TopTools_MapOfShape between;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].ShapeType() != TopAbs_SOLID) continue;
    for (Explorer f(pieces[i], TopAbs_FACE); f.More(); f.Next()) {
      if (!doomed.Contains(f.Current())) continue;
      if (const int *j = first.Seek(f.Current())) {
        if (*j != static_cast<int>(i)) group[root(static_cast<int>(i))] = root(*j), between.Add(f.Current());
      } else {
        first.Bind(f.Current(), static_cast<int>(i));
      }
    }
  }
  if (between.IsEmpty()) return pieces;
  std::vector<TopoDS_Shape> out;
  BRep_Builder bb;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (root(static_cast<int>(i)) != static_cast<int>(i)) continue;
    std::vector<size_t> members;
    for (size_t j = 0; j < pieces.size(); ++j)
      if (root(static_cast<int>(j)) == static_cast<int>(i)) members.push_back(j);
    if (members.size() == 1) {
      out.push_back(pieces[i]);
      continue;
    }
    TopoDS_Shell shell;
    bb.MakeShell(shell);
    for (size_t j : members)
      for (Explorer f(pieces[j], TopAbs_FACE); f.More(); f.Next())
        if (!between.Contains(f.Current())) bb.Add(shell, f.Current());
    shell.Closed(BRep_Tool::IsClosed(shell));
    if (!shell.Closed()) return {};
    TopoDS_Solid solid;
    bb.MakeSolid(solid);
    bb.Add(solid, shell);
    BRepLib::OrientClosedSolid(solid);
    out.push_back(solid);
  }
  for (TopTools_MapOfShape::Iterator it(between); it.More(); it.Next()) doomed.Remove(it.Key());
  return out;
}

}  // namespace

extern "C" QZ_error_t QZ_FACE_delete_from_gen_body(int n_faces, const QZ_tag_t *faces) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    std::vector<int> gone;
    if (QZ_error_t e = faces_of_one_body(s, n_faces, faces, &r, &gone)) return e;
    // Solid cells meeting on faces alone make a solid body: faces between two of them may go too.
    auto between_cells = [&](int f) {
      const TopoView::Face &face = r.v->faces[f];
      return face.front_shell >= 0 && face.back_shell >= 0 &&
             r.v->regions[r.v->shells[face.front_shell].region].solid &&
             r.v->regions[r.v->shells[face.back_shell].region].solid;
    };
    if (r.v->body_type != QZ_BODY_type_general_c &&
        (r.v->body_type != QZ_BODY_type_solid_c || !std::all_of(gone.begin(), gone.end(), between_cells)))
      return QZ_ERROR_bad_body_type;
    TopTools_MapOfShape doomed;
    for (int i : gone) doomed.Add(r.v->face_shapes[i]);
    // Cells (solids) that meet on a doomed face merge into one solid without it.
    std::vector<TopoDS_Shape> cells = merge_cells(pieces_of(r.bd->shape), doomed);
    if (cells.empty()) return QZ_ERROR_modelling_failure;
    // Pieces the faces leave untouched stay whole (a solid stays solid); the other faces of a
    // piece that loses some become sheet faces, grouped again by the edges they share.
    BRep_Builder bb;
    TopoDS_Compound rest;
    bb.MakeCompound(rest);
    for (const TopoDS_Shape &p : cells) {
      bool touched = false;
      for (Explorer f(p, TopAbs_FACE); f.More() && !touched; f.Next()) touched = doomed.Contains(f.Current());
      if (!touched) {
        bb.Add(rest, p);
        continue;
      }
      for (Explorer f(p, TopAbs_FACE); f.More(); f.Next())
        if (!doomed.Contains(f.Current())) bb.Add(rest, f.Current());
    }
    std::vector<TopoDS_Shape> pieces = pieces_of(rest);
    if (pieces.empty()) return QZ_ERROR_bad_argument;  // nothing would be left of the body
    return replace_body(s, {r.body}, {assemble(pieces)}, nullptr, nullptr);
  });
}

extern "C" QZ_error_t QZ_BODY_disjoin(QZ_tag_t body, int *n_bodies, QZ_tag_t **bodies) {
  if (bodies) *bodies = nullptr;
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!n_bodies) return QZ_ERROR_bad_argument;
    TopoRef r;
    if (QZ_error_t e = resolve(s, body, QZ_CLASS_body, &r)) return e;
    std::vector<TopoDS_Shape> pieces = pieces_of(r.bd->shape);
    std::vector<QZ_tag_t> made{body};
    if (pieces.size() > 1 && QZ_ERROR_no_errors != replace_body(s, {body}, pieces, nullptr, &made))
      return QZ_ERROR_modelling_failure;
    return out_array(made, n_bodies, bodies);
  });
}

extern "C" QZ_error_t QZ_BODY_sew_bodies(int n_bodies, const QZ_tag_t *bodies, double gap_width_bound,
                                         const QZ_BODY_sew_bodies_o_t *options, int *n_sewn, QZ_tag_t **sewn) {
  if (n_sewn) *n_sewn = 0;
  if (sewn) *sewn = nullptr;
  if (!std::isfinite(gap_width_bound)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (n_bodies < 2 || !bodies || !(gap_width_bound > 0)) return QZ_ERROR_bad_argument;
    std::vector<QZ_tag_t> sources(bodies, bodies + n_bodies);
    std::vector<TopoDS_Shape> shapes;
    const Slot *first = nullptr;
    for (QZ_tag_t b : sources) {
      const Slot *sl = nullptr;
      if (QZ_error_t e = need(s, b, QZ_CLASS_body, &sl)) return e;
      if (std::count(sources.begin(), sources.end(), b) > 1) return QZ_ERROR_bad_argument;
      if (!first) first = sl;
      else if (sl->partition != first->partition) return QZ_ERROR_different_partitions;
      const BodyData *bd = body_data(s, b);
      if (bd->view->body_type != QZ_BODY_type_sheet_c) return QZ_ERROR_bad_body_type;
      shapes.push_back(bd->shape);
    }
    BRepBuilderAPI_Sewing sew(gap_width_bound);
    for (const TopoDS_Shape &sh : shapes) sew.Add(sh);
    sew.Perform();
    if (sew.NbContigousEdges() == 0 || sew.SewedShape().IsNull()) return QZ_ERROR_cant_sew;
    std::vector<TopoDS_Shape> subs = sub_shapes(shapes);
    Handle(BRepTools_History) h = new BRepTools_History();
    for (const TopoDS_Shape &sub : subs)
      if (sew.IsModifiedSubShape(sub)) {
        TopoDS_Shape m = sew.ModifiedSubShape(sub);
        if (!m.IsNull() && m.ShapeType() == sub.ShapeType()) h->AddModified(sub, m);
      }
    const int prefered = options ? options->prefered_body_type : QZ_BODY_sewing_any_c;
    std::vector<TopoDS_Shape> pieces;
    for (TopoDS_Shape piece : pieces_of(sew.SewedShape())) {
      if (piece.ShapeType() == TopAbs_SHELL && prefered != QZ_BODY_sewing_sheet_c && BRep_Tool::IsClosed(piece)) {
        BRepBuilderAPI_MakeSolid ms(TopoDS::Shell(piece));
        if (ms.IsDone()) {
          TopoDS_Solid solid = ms.Solid();
          BRepLib::OrientClosedSolid(solid);
          piece = solid;
        }
      }
      pieces.push_back(piece);
    }
    target_piece_first(*body_data(s, sources[0])->view, h, &pieces);
    const bool disjoint = options && options->allow_disjoint_result;
    std::vector<TopoDS_Shape> results = disjoint ? pieces : std::vector<TopoDS_Shape>{assemble(pieces)};
    std::vector<QZ_tag_t> made;
    if (QZ_error_t e = replace_body(s, sources, results, h, &made)) return e;
    if (n_sewn) out_array(made, n_sewn, sewn);
    return QZ_ERROR_no_errors;
  });
}
