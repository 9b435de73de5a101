// Distances between topologies, geometry and positions, and containment of positions in faces,
// edges and bodies.
#include <qz/qz_range.h>
#include <qz/qz_boolean.h>

#include "explore.h"
#include "input_checks.h"
#include "boolean_support.h"

#include "entities.h"
#include "geometry_access.h"
#include "topo_view.h"
#include "imprint_support.h"
#include "check_support.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BndLib_Add3dCurve.hxx>
#include <Bnd_Box.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <TopoDS_Iterator.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Extrema_ExtPC.hxx>
#include <Geom_CartesianPoint.hxx>
#include <Precision.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <limits>

using namespace qzk;

namespace {

// Positions closer than this to a vertex, edge or face lie on it.
constexpr double kOnTol = 1e-6;

// What a range is measured to: a shape, and how to name the sub-shapes a range ends on.
struct Target {
  TopoDS_Shape shape;
  QZ_tag_t tag = 0;
  const TopoRef *topo = nullptr;  // set for topology: sub-shapes are named by their tags
};

QZ_tag_t name_of(const Target &t, const TopoDS_Shape &sub) {
  if (!t.topo || sub.IsNull()) return t.tag;
  const TopoView &v = *t.topo->v;
  const BodyData &bd = *t.topo->bd;
  int i;
  switch (sub.ShapeType()) {
    case TopAbs_VERTEX:
      if ((i = v.find_vertex(sub)) >= 0) return bd.vertices[i];
      break;
    case TopAbs_EDGE:
      if ((i = v.find_edge(sub)) >= 0) return bd.edges[i];
      break;
    case TopAbs_FACE:
      if ((i = v.find_face(sub)) >= 0) return bd.faces[i];
      break;
    default:
      break;
  }
  return t.tag;
}

QZ_error_t topol_target(const Session &s, QZ_tag_t tag, TopoRef *r, Target *t) {
  if (QZ_error_t e = resolve(s, tag, 0, r)) return e;
  t->tag = tag;
  t->topo = r;
  switch (r->cls) {
    case QZ_CLASS_body: t->shape = r->bd->shape; break;
    case QZ_CLASS_face: t->shape = r->v->face_shapes[r->index]; break;
    case QZ_CLASS_edge: t->shape = r->v->edge_shapes[r->index]; break;
    case QZ_CLASS_vertex: t->shape = r->v->vertex_shapes[r->index]; break;
    default: return QZ_ERROR_wrong_class;
  }
  return QZ_ERROR_no_errors;
}

QZ_error_t geom_target(const Session &s, QZ_tag_t tag, Target *t) {
  const Slot *sl = nullptr;
  if (QZ_error_t e = need(s, tag, 0, &sl)) return e;
  t->tag = tag;
  if (sl->cls == QZ_CLASS_point) {
    gp_Pnt p;
    if (QZ_error_t e = get_point(s, tag, &p)) return e;
    t->shape = BRepBuilderAPI_MakeVertex(p);
  } else if (is_curve_class(sl->cls)) {
    Handle(Geom_Curve) c;
    if (QZ_error_t e = get_curve(s, tag, &c)) return e;
    double a = c->FirstParameter(), b = c->LastParameter();
    clamp_range(a, b);
    t->shape = BRepBuilderAPI_MakeEdge(c, a, b);
  } else if (is_surf_class(sl->cls)) {
    Handle(Geom_Surface) f;
    if (QZ_error_t e = get_surface(s, tag, &f)) return e;
    double u1, u2, v1, v2;
    f->Bounds(u1, u2, v1, v2);
    clamp_range(u1, u2);
    clamp_range(v1, v2);
    t->shape = BRepBuilderAPI_MakeFace(f, u1, u2, v1, v2, Precision::Confusion());
  } else {
    return QZ_ERROR_wrong_class;
  }
  return QZ_ERROR_no_errors;
}

QZ_range_r_t not_found() {
  QZ_range_r_t r{};
  r.result = QZ_range_result_not_found_c;
  return r;
}

bool beyond_bound(const QZ_range_o_t *o, double d) {
  return o && o->bound_type == QZ_range_bound_upper_c && d > o->bound;
}

void fill_end(const BRepExtrema_DistShapeShape &d, int i, bool first, const Target &t, QZ_range_end_t *end) {
  end->vector = vec((first ? d.PointOnShape1(i) : d.PointOnShape2(i)).XYZ());
  TopoDS_Shape sup = first ? d.SupportOnShape1(i) : d.SupportOnShape2(i);
  BRepExtrema_SupportType type = first ? d.SupportTypeShape1(i) : d.SupportTypeShape2(i);
  end->entity = name_of(t, sup);
  end->parameters[0] = end->parameters[1] = 0;
  if (type == BRepExtrema_IsOnEdge) {
    if (first) d.ParOnEdgeS1(i, end->parameters[0]);
    else d.ParOnEdgeS2(i, end->parameters[0]);
  } else if (type == BRepExtrema_IsInFace) {
    if (first) d.ParOnFaceS1(i, end->parameters[0], end->parameters[1]);
    else d.ParOnFaceS2(i, end->parameters[0], end->parameters[1]);
  }
}

// Whether solution i of the ranging names the nearest place better than solution best. The
// ranging keeps every solution within its precision of the least distance, so a vertex 2e-6
// from the foot on its edge comes out as well as the foot: solutions at one place (their ends
// within the session precision) are named by the lowest-dimensional support; at distinct
// places the nearer one wins, however little nearer.
bool names_nearest_better(const BRepExtrema_DistShapeShape &d, int i, int best) {
  constexpr double kSamePlace = 1e-8;
  if (d.PointOnShape1(i).Distance(d.PointOnShape1(best)) <= kSamePlace &&
      d.PointOnShape2(i).Distance(d.PointOnShape2(best)) <= kSamePlace)
    return d.SupportTypeShape1(i) < d.SupportTypeShape1(best);
  return d.PointOnShape1(i).Distance(d.PointOnShape2(i)) < d.PointOnShape1(best).Distance(d.PointOnShape2(best));
}

// The minimum range between two shapes, named as names_nearest_better says.
QZ_range_r_t measure(const Target &a, const Target &b, const QZ_range_o_t *o) {
  BRepExtrema_DistShapeShape d(a.shape, b.shape);
  if (!d.IsDone() || d.NbSolution() < 1) return not_found();
  int best = 1;
  for (int i = 2; i <= d.NbSolution(); ++i)
    if (names_nearest_better(d, i, best)) best = i;
  if (beyond_bound(o, d.Value())) return not_found();
  QZ_range_r_t r{};
  r.result = QZ_range_result_found_c;
  r.distance = d.Value();
  fill_end(d, best, true, a, &r.end[0]);
  fill_end(d, best, false, b, &r.end[1]);
  return r;
}

Target at(const QZ_VECTOR_t &v) {
  Target t;
  t.shape = BRepBuilderAPI_MakeVertex(pnt(v));
  return t;
}

template <class F>
QZ_error_t ranging(const char *fn, QZ_range_r_t *out, F &&f) {
  return run(fn, [&](Session &s) -> QZ_error_t {
    if (!out) return QZ_ERROR_bad_argument;
    return f(s);
  });
}

// Faces, edges and vertices of a topology, each as its own target.
std::vector<Target> parts_of(const TopoRef &r) {
  std::vector<Target> out;
  const TopoView &v = *r.v;
  const BodyData &bd = *r.bd;
  std::vector<int> faces, edges, vertices;
  switch (r.cls) {
    case QZ_CLASS_body:
      for (size_t i = 0; i < v.face_shapes.size(); ++i) faces.push_back(static_cast<int>(i));
      for (size_t i = 0; i < v.edge_shapes.size(); ++i) edges.push_back(static_cast<int>(i));
      for (size_t i = 0; i < v.vertex_shapes.size(); ++i) vertices.push_back(static_cast<int>(i));
      break;
    case QZ_CLASS_face:
      faces = {r.index};
      edges = v.face_edges(r.index);
      vertices = v.face_vertices(r.index);
      break;
    case QZ_CLASS_edge:
      edges = {r.index};
      for (int k : v.edges[r.index].v)
        if (k >= 0 && std::find(vertices.begin(), vertices.end(), k) == vertices.end()) vertices.push_back(k);
      break;
    default:
      vertices = {r.index};
  }
  for (int i : vertices) out.push_back(Target{v.vertex_shapes[i], bd.vertices[i], nullptr});
  for (int i : edges) out.push_back(Target{v.edge_shapes[i], bd.edges[i], nullptr});
  for (int i : faces) out.push_back(Target{v.face_shapes[i], bd.faces[i], nullptr});
  return out;
}

// Where the other topology crosses or touches the face's boundary: one range per point, ending
// on the face itself (callers trimming a line to a face read the face's entries), a point at a
// vertex once.
void boundary_crossings(const TopoRef &r, const Target &other, const QZ_range_o_t *o,
                        std::vector<QZ_range_r_t> *found) {
  if (r.cls != QZ_CLASS_face || beyond_bound(o, 0)) return;
  const TopoView &v = *r.v;
  const TopoDS_Face face = TopoDS::Face(v.face_shapes[r.index]);
  const Handle(Geom_Surface) surf = BRep_Tool::Surface(face);
  std::vector<gp_Pnt> seen;  // the face's own nearest point may already be one of them
  for (const QZ_range_r_t &x : *found)
    if (x.end[0].entity == r.bd->faces[r.index] && x.distance <= kOnTol) seen.push_back(pnt(x.end[0].vector));
  for (int e : v.face_edges(r.index)) {
    BRepExtrema_DistShapeShape d(v.edge_shapes[e], other.shape);
    if (!d.IsDone() || d.Value() > kOnTol) continue;
    for (int i = 1; i <= d.NbSolution(); ++i) {
      const gp_Pnt p = d.PointOnShape1(i);
      if (std::any_of(seen.begin(), seen.end(), [&](const gp_Pnt &q) { return q.Distance(p) <= kOnTol; })) continue;
      seen.push_back(p);
      QZ_range_r_t x{};
      x.result = QZ_range_result_found_c;
      x.distance = d.Value();
      x.end[0].entity = r.bd->faces[r.index];
      x.end[0].vector = vec(p.XYZ());
      GeomAPI_ProjectPointOnSurf proj(p, surf);
      if (proj.NbPoints() > 0) proj.LowerDistanceParameters(x.end[0].parameters[0], x.end[0].parameters[1]);
      fill_end(d, i, false, other, &x.end[1]);
      found->push_back(x);
    }
  }
}

QZ_error_t local_ranges(const TopoRef &r, const Target &other, const QZ_range_o_t *o, int *n, QZ_range_r_t **out) {
  std::vector<QZ_range_r_t> found;
  for (const Target &p : parts_of(r)) {
    QZ_range_r_t x = measure(p, other, o);
    if (x.result == QZ_range_result_found_c) found.push_back(x);
  }
  if (other.topo) boundary_crossings(r, other, o, &found);
  // Stable: vertices come before edges before faces at equal distance.
  std::stable_sort(found.begin(), found.end(), [](const QZ_range_r_t &a, const QZ_range_r_t &b) {
    return a.distance < b.distance - Precision::Confusion();
  });
  return out_array(found, n, out);
}

}  // namespace

extern "C" QZ_error_t QZ_TOPOL_range(QZ_tag_t topol_1, QZ_tag_t topol_2, const QZ_range_o_t *options,
                                     QZ_range_r_t *range) {
  return ranging(__func__, range, [&](Session &s) -> QZ_error_t {
    TopoRef r1, r2;
    Target a, b;
    if (QZ_error_t e = topol_target(s, topol_1, &r1, &a)) return e;
    if (QZ_error_t e = topol_target(s, topol_2, &r2, &b)) return e;
    *range = measure(a, b, options);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_TOPOL_range_vector(QZ_tag_t topol, const QZ_VECTOR_t *vector, const QZ_range_o_t *options,
                                            QZ_range_r_t *range) {
  if (vector && !finite_vector(*vector)) return refuse(__func__, QZ_ERROR_bad_argument);
  return ranging(__func__, range, [&](Session &s) -> QZ_error_t {
    if (!vector) return QZ_ERROR_bad_argument;
    TopoRef r;
    Target a;
    if (QZ_error_t e = topol_target(s, topol, &r, &a)) return e;
    *range = measure(a, at(*vector), options);
    return QZ_ERROR_no_errors;
  });
}

namespace {

// The nearest of the entities by the ranging `one` gives each; the first of equals wins.
template <class One>
QZ_error_t nearest(int n, const QZ_tag_t *tags, QZ_range_r_t *range, One &&one) {
  if (n < 1 || !tags) return QZ_ERROR_bad_argument;
  *range = not_found();
  for (int i = 0; i < n; ++i) {
    QZ_range_r_t x;
    if (QZ_error_t e = one(tags[i], &x)) return e;
    if (x.result == QZ_range_result_found_c &&
        (range->result != QZ_range_result_found_c || x.distance < range->distance))
      *range = x;
  }
  return QZ_ERROR_no_errors;
}

template <class Other>
QZ_error_t nearest_of(const Session &s, int n, const QZ_tag_t *topols, const Other &other, const QZ_range_o_t *o,
                      QZ_range_r_t *range) {
  return nearest(n, topols, range, [&](QZ_tag_t t, QZ_range_r_t *x) -> QZ_error_t {
    TopoRef r;
    Target a;
    if (QZ_error_t e = topol_target(s, t, &r, &a)) return e;
    *x = measure(a, other, o);
    return QZ_ERROR_no_errors;
  });
}

}  // namespace

extern "C" QZ_error_t QZ_TOPOL_range_array(int n_topols, const QZ_tag_t *topols, QZ_tag_t topol,
                                           const QZ_range_o_t *options, QZ_range_r_t *range) {
  return ranging(__func__, range, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    Target b;
    if (QZ_error_t e = topol_target(s, topol, &r, &b)) return e;
    return nearest_of(s, n_topols, topols, b, options, range);
  });
}

extern "C" QZ_error_t QZ_TOPOL_range_array_vector(int n_topols, const QZ_tag_t *topols, const QZ_VECTOR_t *vector,
                                                  const QZ_range_o_t *options, QZ_range_r_t *range) {
  if (vector && !finite_vector(*vector)) return refuse(__func__, QZ_ERROR_bad_argument);
  return ranging(__func__, range, [&](Session &s) -> QZ_error_t {
    if (!vector) return QZ_ERROR_bad_argument;
    return nearest_of(s, n_topols, topols, at(*vector), options, range);
  });
}

extern "C" QZ_error_t QZ_TOPOL_range_local_vector(QZ_tag_t topol, const QZ_VECTOR_t *vector,
                                                  const QZ_range_o_t *options, int *n_ranges, QZ_range_r_t **ranges) {
  if (vector && !finite_vector(*vector)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!vector || !n_ranges) return QZ_ERROR_bad_argument;
    TopoRef r;
    Target a;
    if (QZ_error_t e = topol_target(s, topol, &r, &a)) return e;
    return local_ranges(r, at(*vector), options, n_ranges, ranges);
  });
}

extern "C" QZ_error_t QZ_TOPOL_range_local(QZ_tag_t topol_1, QZ_tag_t topol_2, const QZ_range_o_t *options,
                                           int *n_ranges, QZ_range_r_t **ranges) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!n_ranges) return QZ_ERROR_bad_argument;
    TopoRef r1, r2;
    Target a, b;
    if (QZ_error_t e = topol_target(s, topol_1, &r1, &a)) return e;
    if (QZ_error_t e = topol_target(s, topol_2, &r2, &b)) return e;
    return local_ranges(r1, b, options, n_ranges, ranges);
  });
}

namespace {

// Every local minimum from a position to a geometry: the projections onto curves and surfaces
// (unbounded ones are not clamped), the point itself.
QZ_error_t geom_local(const Session &s, QZ_tag_t geom, const gp_Pnt &p, std::vector<QZ_range_r_t> *out) {
  const Slot *sl = nullptr;
  if (QZ_error_t e = need(s, geom, 0, &sl)) return e;
  auto add = [&](const gp_Pnt &q, double u, double v) {
    QZ_range_r_t r{};
    r.result = QZ_range_result_found_c;
    r.distance = p.Distance(q);
    r.end[0] = QZ_range_end_t{geom, vec(q.XYZ()), {u, v}};
    r.end[1] = QZ_range_end_t{0, vec(p.XYZ()), {0, 0}};
    out->push_back(r);
  };
  if (sl->cls == QZ_CLASS_point) {
    gp_Pnt q;
    if (QZ_error_t e = get_point(s, geom, &q)) return e;
    add(q, 0, 0);
  } else if (is_curve_class(sl->cls)) {
    Handle(Geom_Curve) c;
    if (QZ_error_t e = get_curve(s, geom, &c)) return e;
    GeomAPI_ProjectPointOnCurve proj(p, c);
    for (int i = 1; i <= proj.NbPoints(); ++i) add(proj.Point(i), proj.Parameter(i), 0);
  } else if (is_surf_class(sl->cls)) {
    Handle(Geom_Surface) f;
    if (QZ_error_t e = get_surface(s, geom, &f)) return e;
    GeomAPI_ProjectPointOnSurf proj(p, f);
    for (int i = 1; i <= proj.NbPoints(); ++i) {
      double u, v;
      proj.Parameters(i, u, v);
      add(proj.Point(i), u, v);
    }
  } else {
    return QZ_ERROR_wrong_class;
  }
  std::stable_sort(out->begin(), out->end(),
                   [](const QZ_range_r_t &a, const QZ_range_r_t &b) { return a.distance < b.distance; });
  return QZ_ERROR_no_errors;
}

// The nearest point of a geometry to a position: the nearest projection, or the clamped
// geometry's nearest point where no projection exists (past the ends of a bounded curve).
QZ_error_t geom_nearest(const Session &s, QZ_tag_t geom, const QZ_VECTOR_t &v, const QZ_range_o_t *o,
                        QZ_range_r_t *range) {
  std::vector<QZ_range_r_t> local;
  if (QZ_error_t e = geom_local(s, geom, pnt(v), &local)) return e;
  QZ_range_r_t best;
  Target g;
  if (QZ_error_t e = geom_target(s, geom, &g)) return e;
  best = measure(g, at(v), nullptr);
  if (!local.empty() && (best.result != QZ_range_result_found_c || local[0].distance <= best.distance + 1e-12))
    best = local[0];
  *range = beyond_bound(o, best.distance) ? not_found() : best;
  return QZ_ERROR_no_errors;
}

// The nearest points of one bounded surface to many positions, its projector and the curves of
// its bounds set up once (each set-up fills a grid over the surface, which on a free-form or
// offset surface costs far more than a projection). A position whose projection lies no farther
// than every bound takes it, as geom_nearest would; any other goes through geom_nearest.
class ManyOnSurface {
 public:
  ManyOnSurface(QZ_tag_t geom, const Handle(Geom_Surface) &f, double u1, double u2, double v1, double v2)
      : geom_(geom) {
    proj_.Init(f, u1, u2, v1, v2);
    bounds_.reserve(4);  // the extrema keep the curves' addresses
    ext_.resize(4);
    for (const auto &[iso, a, b] : {std::tuple{f->UIso(u1), v1, v2}, std::tuple{f->UIso(u2), v1, v2},
                                    std::tuple{f->VIso(v1), u1, u2}, std::tuple{f->VIso(v2), u1, u2}}) {
      bounds_.emplace_back(iso, a, b);
      ext_[bounds_.size() - 1].Initialize(bounds_.back(), a, b);
      ends_.push_back(iso->Value(a));
      ends_.push_back(iso->Value(b));
    }
  }

  // False when the position must go through geom_nearest.
  bool nearest(const gp_Pnt &p, QZ_range_r_t *r) {
    proj_.Perform(p);
    if (proj_.NbPoints() == 0) return false;
    const double d = proj_.LowerDistance();
    for (const gp_Pnt &q : ends_)
      if (p.Distance(q) < d) return false;
    for (Extrema_ExtPC &e : ext_) {
      e.Perform(p);
      if (!e.IsDone()) return false;
      for (int i = 1; i <= e.NbExt(); ++i)
        if (std::sqrt(e.SquareDistance(i)) < d) return false;
    }
    double u = 0, v = 0;
    proj_.LowerDistanceParameters(u, v);
    *r = QZ_range_r_t{};
    r->result = QZ_range_result_found_c;
    r->distance = d;
    r->end[0] = QZ_range_end_t{geom_, vec(proj_.NearestPoint().XYZ()), {u, v}};
    r->end[1] = QZ_range_end_t{0, vec(p.XYZ()), {0, 0}};
    return true;
  }

 private:
  QZ_tag_t geom_;
  GeomAPI_ProjectPointOnSurf proj_;
  std::vector<GeomAdaptor_Curve> bounds_;
  std::vector<Extrema_ExtPC> ext_;
  std::vector<gp_Pnt> ends_;
};

QZ_error_t nearest_many(const Session &s, QZ_tag_t geom, int n, const QZ_VECTOR_t *vectors, const QZ_range_o_t *o,
                        QZ_range_r_t *ranges) {
  const Slot *sl = nullptr;
  if (QZ_error_t e = need(s, geom, 0, &sl)) return e;
  std::optional<ManyOnSurface> many;
  if (n > 1 && is_surf_class(sl->cls)) {
    Handle(Geom_Surface) f;
    if (QZ_error_t e = get_surface(s, geom, &f)) return e;
    double u1, u2, v1, v2;
    f->Bounds(u1, u2, v1, v2);
    if (!Precision::IsInfinite(u1) && !Precision::IsInfinite(u2) && !Precision::IsInfinite(v1) &&
        !Precision::IsInfinite(v2))
      many.emplace(geom, f, u1, u2, v1, v2);
  }
  for (int i = 0; i < n; ++i) {
    if (many && many->nearest(pnt(vectors[i]), &ranges[i])) {
      if (beyond_bound(o, ranges[i].distance)) ranges[i] = not_found();
      continue;
    }
    if (QZ_error_t e = geom_nearest(s, geom, vectors[i], o, &ranges[i])) return e;
  }
  return QZ_ERROR_no_errors;
}

}  // namespace

extern "C" QZ_error_t QZ_GEOM_range(QZ_tag_t geom_1, QZ_tag_t geom_2, const QZ_range_o_t *options,
                                    QZ_range_r_t *range) {
  return ranging(__func__, range, [&](Session &s) -> QZ_error_t {
    Target a, b;
    if (QZ_error_t e = geom_target(s, geom_1, &a)) return e;
    if (QZ_error_t e = geom_target(s, geom_2, &b)) return e;
    *range = measure(a, b, options);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_GEOM_range_vector(QZ_tag_t geom, const QZ_VECTOR_t *vector, const QZ_range_o_t *options,
                                           QZ_range_r_t *range) {
  if (vector && !finite_vector(*vector)) return refuse(__func__, QZ_ERROR_bad_argument);
  return ranging(__func__, range, [&](Session &s) -> QZ_error_t {
    if (!vector) return QZ_ERROR_bad_argument;
    return geom_nearest(s, geom, *vector, options, range);
  });
}

namespace {

// The range between two geometries, end[0] on the first. A point on either side is ranged by
// projection onto the other, which is exact where the clamped shapes' distance is not.
QZ_error_t geom_pair(const Session &s, QZ_tag_t geom_1, QZ_tag_t geom_2, const QZ_range_o_t *o, QZ_range_r_t *range) {
  const Slot *a = nullptr, *b = nullptr;
  if (QZ_error_t e = need(s, geom_1, 0, &a)) return e;
  if (QZ_error_t e = need(s, geom_2, 0, &b)) return e;
  gp_Pnt p;
  if (b->cls == QZ_CLASS_point) {
    if (QZ_error_t e = get_point(s, geom_2, &p)) return e;
    if (QZ_error_t e = geom_nearest(s, geom_1, vec(p.XYZ()), o, range)) return e;
    if (range->result == QZ_range_result_found_c) range->end[1].entity = geom_2;
    return QZ_ERROR_no_errors;
  }
  if (a->cls == QZ_CLASS_point) {
    if (QZ_error_t e = get_point(s, geom_1, &p)) return e;
    if (QZ_error_t e = geom_nearest(s, geom_2, vec(p.XYZ()), o, range)) return e;
    if (range->result == QZ_range_result_found_c) {
      std::swap(range->end[0], range->end[1]);
      range->end[0].entity = geom_1;
    }
    return QZ_ERROR_no_errors;
  }
  Target ta, tb;
  if (QZ_error_t e = geom_target(s, geom_1, &ta)) return e;
  if (QZ_error_t e = geom_target(s, geom_2, &tb)) return e;
  *range = measure(ta, tb, o);
  return QZ_ERROR_no_errors;
}

}  // namespace

extern "C" QZ_error_t QZ_GEOM_range_array(int n_geoms, const QZ_tag_t *geoms, QZ_tag_t geom,
                                          const QZ_range_o_t *options, QZ_range_r_t *range) {
  return ranging(__func__, range, [&](Session &s) -> QZ_error_t {
    if (QZ_error_t e = need(s, geom, 0, nullptr)) return e;
    return nearest(n_geoms, geoms, range, [&](QZ_tag_t g, QZ_range_r_t *x) {
      return geom_pair(s, g, geom, options, x);
    });
  });
}

extern "C" QZ_error_t QZ_GEOM_range_array_vector(int n_geoms, const QZ_tag_t *geoms, const QZ_VECTOR_t *vector,
                                                 const QZ_range_o_t *options, QZ_range_r_t *range) {
  if (vector && !finite_vector(*vector)) return refuse(__func__, QZ_ERROR_bad_argument);
  return ranging(__func__, range, [&](Session &s) -> QZ_error_t {
    if (!vector) return QZ_ERROR_bad_argument;
    return nearest(n_geoms, geoms, range, [&](QZ_tag_t g, QZ_range_r_t *x) {
      return geom_nearest(s, g, *vector, options, x);
    });
  });
}

extern "C" QZ_error_t QZ_GEOM_range_vector_many(QZ_tag_t geom, int n_vectors, const QZ_VECTOR_t *vectors,
                                                const QZ_range_o_t *options, QZ_range_r_t *ranges) {
  for (int i = 0; vectors && i < n_vectors; ++i)
    if (!finite_vector(vectors[i])) return refuse(__func__, QZ_ERROR_bad_argument);
  return ranging(__func__, ranges, [&](Session &s) -> QZ_error_t {
    if (n_vectors < 1 || !vectors) return QZ_ERROR_bad_argument;
    return nearest_many(s, geom, n_vectors, vectors, options, ranges);
  });
}

extern "C" QZ_error_t QZ_GEOM_range_local_vector(QZ_tag_t geom, const QZ_VECTOR_t *vector,
                                                 const QZ_range_o_t *options, int *n_ranges, QZ_range_r_t **ranges) {
  if (vector && !finite_vector(*vector)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!vector || !n_ranges) return QZ_ERROR_bad_argument;
    std::vector<QZ_range_r_t> local;
    if (QZ_error_t e = geom_local(s, geom, pnt(*vector), &local)) return e;
    local.erase(std::remove_if(local.begin(), local.end(),
                               [&](const QZ_range_r_t &r) { return beyond_bound(options, r.distance); }),
                local.end());
    return out_array(local, n_ranges, ranges);
  });
}

// ---- containment ----

namespace {

// Whether the position lies farther than tol from the edge by the box of its curve alone: only
// for curves whose box holds the whole curve (analytic, or the hull of a B-curve's poles).
bool clearly_off_edge(const TopoDS_Edge &e, const gp_Pnt &p, double tol) {
  if (general_paths_only() || BRep_Tool::Degenerated(e)) return false;
  const BRepAdaptor_Curve c(e);
  switch (c.GetType()) {
    case GeomAbs_Line:
    case GeomAbs_Circle:
    case GeomAbs_Ellipse:
    case GeomAbs_BezierCurve:
    case GeomAbs_BSplineCurve:
      break;
    default:
      return false;
  }
  Bnd_Box box;
  BndLib_Add3dCurve::Add(c, BRep_Tool::Tolerance(e) + tol, box);
  return box.IsOut(p);
}

// The vertex or edge of the lists that holds the position (vertices first), else 0.
QZ_tag_t boundary_holding(const TopoRef &r, const std::vector<int> &vertices, const std::vector<int> &edges,
                          const gp_Pnt &p, double tol) {
  for (int i : vertices)
    if (BRep_Tool::Pnt(r.v->vertex_shapes[i]).Distance(p) <= tol) return r.bd->vertices[i];
  TopoDS_Vertex vx;
  for (int i : edges) {
    // The exact distance costs a curve projection; most positions asked lie well off most edges.
    if (clearly_off_edge(r.v->edge_shapes[i], p, tol)) continue;
    if (vx.IsNull()) vx = BRepBuilderAPI_MakeVertex(p);
    BRepExtrema_DistShapeShape d(r.v->edge_shapes[i], vx);
    if (d.IsDone() && d.Value() <= tol) return r.bd->edges[i];
  }
  return 0;
}

// Whether a position of a planar face's plane that lies off every edge is inside the face, by the
// parity of the crossings of a ray in the plane with the face's edges, for faces bounded by lines
// and circles in the plane alone. Nothing when that cannot be told so (another kind of edge, or
// every ray tried passes too near a vertex or touches a circle): the classifier decides.
std::optional<bool> inside_plane_face(const TopoDS_Face &f, const gp_Pln &plane, const gp_Pnt &p) {
  constexpr double kNear = 1e-7;  // a ray passing a vertex or touching a circle this near is not trusted
  const gp_Ax3 &frame = plane.Position();
  const gp_XYZ o = frame.Location().XYZ(), ax = frame.XDirection().XYZ(), ay = frame.YDirection().XYZ();
  const gp_Dir n(ax.Crossed(ay));  // the turn of the flat coordinates (a plane's frame may be left-handed)
  auto flat = [&](const gp_Pnt &x) { return gp_XY((x.XYZ() - o).Dot(ax), (x.XYZ() - o).Dot(ay)); };
  struct Piece {
    bool arc;
    gp_XY a, b;              // a segment's ends; an arc's centre in a
    double r = 0, phi0 = 0;  // an arc: radius, angle of its parameter 0 in the plane
    double sense = 1, t0 = 0, t1 = 0;
  };
  std::vector<Piece> pieces;
  for (Explorer x(f, TopAbs_EDGE); x.More(); x.Next()) {
    const TopoDS_Edge &e = TopoDS::Edge(x.Current());
    // An edge inside the face or off it bounds nothing: a ray crossing it would flip the parity.
    if (BRep_Tool::Degenerated(e) || e.Orientation() == TopAbs_INTERNAL || e.Orientation() == TopAbs_EXTERNAL)
      return std::nullopt;
    const BRepAdaptor_Curve c(e);
    const double t0 = c.FirstParameter(), t1 = c.LastParameter();
    if (plane.Distance(c.Value(t0)) > kNear || plane.Distance(c.Value(t1)) > kNear) return std::nullopt;
    if (c.GetType() == GeomAbs_Line) {
      pieces.push_back(Piece{false, flat(c.Value(t0)), flat(c.Value(t1))});
    } else if (c.GetType() == GeomAbs_Circle) {
      const gp_Circ circle = c.Circle();
      if (!circle.Axis().Direction().IsParallel(n, Precision::Angular()) || plane.Distance(circle.Location()) > kNear)
        return std::nullopt;
      const gp_XYZ cx = circle.XAxis().Direction().XYZ();
      Piece arc{true, flat(circle.Location()), gp_XY(), circle.Radius(), std::atan2(cx.Dot(ay), cx.Dot(ax))};
      arc.sense = circle.Axis().Direction().Dot(n) > 0 ? 1 : -1;
      arc.t0 = t0;
      arc.t1 = t1;
      pieces.push_back(arc);
    } else {
      return std::nullopt;
    }
  }
  const gp_XY q = flat(p);
  for (double angle : {0.37, 1.93, 3.11, 4.61, 5.57}) {
    const gp_XY d(std::cos(angle), std::sin(angle));
    int crossings = 0;
    bool trusted = true;
    for (const Piece &k : pieces) {
      if (!k.arc) {
        const gp_XY ab = k.b - k.a, qa = k.a - q;
        // A vertex this near the ray: another ray.
        for (const gp_XY &end : {k.a, k.b}) {
          const gp_XY w = end - q;
          if (w.Dot(d) > -kNear && std::abs(d.Crossed(w)) <= kNear) trusted = false;
        }
        const double den = d.Crossed(ab);
        if (!trusted || std::abs(den) <= kNear * ab.Modulus()) continue;  // parallel, no vertex near: no crossing
        const double s = qa.Crossed(ab) / den, u = qa.Crossed(d) / den;
        if (s > 0 && u > 0 && u < 1) ++crossings;
      } else {
        const gp_XY w = q - k.a;
        const double b = d.Dot(w), c = w.SquareModulus() - k.r * k.r, disc = b * b - c;
        if (std::abs(d.Crossed(w)) > k.r + kNear) continue;  // the ray's line misses the circle
        if (disc <= 0 || std::sqrt(disc) <= kNear) {
          trusted = false;  // touching
          continue;
        }
        const bool whole = std::abs(k.t1 - k.t0 - 2 * M_PI) < Precision::PConfusion();
        for (double s : {-b - std::sqrt(disc), -b + std::sqrt(disc)}) {
          if (s <= 0) continue;
          if (whole) {
            ++crossings;
            continue;
          }
          const gp_XY at = w + s * d;
          double t = k.sense * (std::atan2(at.Y(), at.X()) - k.phi0);
          t = k.t0 + std::remainder(t - k.t0 - M_PI, 2 * M_PI) + M_PI;  // into [t0, t0 + 2 pi)
          const double margin = kNear / k.r;
          if (std::abs(t - k.t0) <= margin || std::abs(t - k.t1) <= margin ||
              std::abs(t - 2 * M_PI - k.t0) <= margin)
            trusted = false;
          else if (t < k.t1)
            ++crossings;
        }
      }
    }
    if (trusted) return crossings % 2 == 1;
  }
  return std::nullopt;
}

QZ_tag_t face_holding(const TopoRef &r, int face, const gp_Pnt &p, double tol) {
  if (QZ_tag_t t = boundary_holding(r, r.v->face_vertices(face), r.v->face_edges(face), p, tol)) return t;
  const TopoDS_Face &f = r.v->face_shapes[face];
  if (!general_paths_only()) {
    const BRepAdaptor_Surface surface(f, Standard_False);
    if (surface.GetType() == GeomAbs_Plane) {
      const gp_Pln plane = surface.Plane();
      if (plane.Distance(p) > tol) return 0;
      // Off every edge by more than the tolerance: in or out, as the crossings tell.
      if (const std::optional<bool> in = inside_plane_face(f, plane, p)) return *in ? r.bd->faces[face] : 0;
    }
  }
  GeomAPI_ProjectPointOnSurf proj(p, BRep_Tool::Surface(f));
  if (!proj.NbPoints() || proj.LowerDistance() > tol) return 0;
  double u, v;
  proj.LowerDistanceParameters(u, v);
  BRepClass_FaceClassifier cls(f, gp_Pnt2d(u, v), tol);
  return cls.State() == TopAbs_IN ? r.bd->faces[face] : 0;
}

}  // namespace

extern "C" QZ_error_t QZ_FACE_contains_vectors(QZ_tag_t face, const QZ_FACE_contains_vectors_o_t *options,
                                               int n_vectors, const QZ_VECTOR_t *vectors, QZ_tag_t **topols) {
  if (topols) *topols = nullptr;
  for (int i = 0; vectors && i < n_vectors; ++i)
    if (!finite_vector(vectors[i])) return refuse(__func__, QZ_ERROR_bad_argument);
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (n_vectors < 1 || !vectors || !topols) return QZ_ERROR_bad_argument;
    TopoRef r;
    if (QZ_error_t e = resolve(s, face, QZ_CLASS_face, &r)) return e;
    double tol = options && options->tolerance > 0 ? options->tolerance : kOnTol;
    std::vector<QZ_tag_t> out;
    for (int i = 0; i < n_vectors; ++i) out.push_back(face_holding(r, r.index, pnt(vectors[i]), tol));
    int n = 0;
    return out_array(out, &n, topols);
  });
}

extern "C" QZ_error_t QZ_EDGE_contains_vector(QZ_tag_t edge, const QZ_VECTOR_t *vector, QZ_tag_t *topol) {
  if (vector && !finite_vector(*vector)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!vector || !topol) return QZ_ERROR_bad_argument;
    TopoRef r;
    if (QZ_error_t e = resolve(s, edge, QZ_CLASS_edge, &r)) return e;
    std::vector<int> vertices;
    for (int k : r.v->edges[r.index].v)
      if (k >= 0) vertices.push_back(k);
    *topol = boundary_holding(r, vertices, {r.index}, pnt(*vector), kOnTol);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BODY_contains_vector(QZ_tag_t body, const QZ_VECTOR_t *vector, int *containment,
                                              QZ_tag_t *topol) {
  if (vector && !finite_vector(*vector)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!vector || !containment || !topol) return QZ_ERROR_bad_argument;
    TopoRef r;
    if (QZ_error_t e = resolve(s, body, QZ_CLASS_body, &r)) return e;
    gp_Pnt p = pnt(*vector);
    std::vector<int> vertices, edges;
    for (size_t i = 0; i < r.v->vertex_shapes.size(); ++i) vertices.push_back(static_cast<int>(i));
    for (size_t i = 0; i < r.v->edge_shapes.size(); ++i) edges.push_back(static_cast<int>(i));
    QZ_tag_t on = boundary_holding(r, vertices, edges, p, kOnTol);
    for (size_t i = 0; !on && i < r.v->face_shapes.size(); ++i) on = face_holding(r, static_cast<int>(i), p, kOnTol);
    *topol = on;
    if (on) {
      *containment = QZ_containment_on_c;
      return QZ_ERROR_no_errors;
    }
    *containment = QZ_containment_out_c;
    for (Explorer ex(r.bd->shape, TopAbs_SOLID); ex.More(); ex.Next()) {
      BRepClass3d_SolidClassifier cls(ex.Current(), p, kOnTol);
      if (cls.State() == TopAbs_IN) *containment = QZ_containment_in_c;
    }
    return QZ_ERROR_no_errors;
  });
}

namespace {

// Planes this near are one plane, and boundary pieces this near are one piece, for the coincidence
// answer given without the common part (the general path decides anything in between).
constexpr double kSamePlace = 1e-9;

// Where an edge of a face's boundary runs: a whole circle by its centre and radius (where its
// seam sits does not change the region), any other piece by its ends and middle.
struct BoundaryPiece {
  bool circle = false;
  gp_Pnt a, b, mid;
  double radius = 0;
};

BoundaryPiece piece_of(const TopoDS_Edge &e) {
  BRepAdaptor_Curve c(e);
  const double t0 = c.FirstParameter(), t1 = c.LastParameter();
  if (c.GetType() == GeomAbs_Circle && std::abs(t1 - t0 - 2 * M_PI) < Precision::PConfusion())
    return {true, c.Circle().Location(), c.Circle().Location(), c.Circle().Location(), c.Circle().Radius()};
  return {false, c.Value(t0), c.Value(t1), c.Value((t0 + t1) / 2), 0};
}

bool same_piece(const BoundaryPiece &x, const BoundaryPiece &y) {
  if (x.circle != y.circle) return false;
  if (x.circle) return x.a.Distance(y.a) < kSamePlace && std::abs(x.radius - y.radius) < kSamePlace;
  const bool ends = (x.a.Distance(y.a) < kSamePlace && x.b.Distance(y.b) < kSamePlace) ||
                    (x.a.Distance(y.b) < kSamePlace && x.b.Distance(y.a) < kSamePlace);
  return ends && x.mid.Distance(y.mid) < kSamePlace;
}

// The pieces of the face's one loop; false when it has more loops or none.
bool one_loop(const TopoDS_Face &f, std::vector<BoundaryPiece> *pieces) {
  int wires = 0;
  for (TopoDS_Iterator w(f); w.More(); w.Next()) {
    if (w.Value().ShapeType() != TopAbs_WIRE || ++wires > 1) return false;
    for (TopoDS_Iterator e(w.Value()); e.More(); e.Next())
      if (e.Value().ShapeType() == TopAbs_EDGE) pieces->push_back(piece_of(TopoDS::Edge(e.Value())));
  }
  return wires == 1 && !pieces->empty();
}

// The coincidence of two faces on parallel planes, answered without the distance search and the
// common part when that is sure: planes apart, or one plane and one boundary loop run by the same
// pieces (the faces are then one region, and the common part would be the whole face). Nothing
// when the general path must decide.
std::optional<int> planar_coincidence(const TopoDS_Face &f1, const TopoDS_Face &f2, double tol) {
  if (general_paths_only()) return std::nullopt;
  const BRepAdaptor_Surface s1(f1, Standard_False), s2(f2, Standard_False);
  if (s1.GetType() != GeomAbs_Plane || s2.GetType() != GeomAbs_Plane) return std::nullopt;
  const gp_Pln p1 = s1.Plane(), p2 = s2.Plane();
  if (!p1.Axis().IsParallel(p2.Axis(), Precision::Angular())) return std::nullopt;
  const double gap = p1.Distance(p2.Location());
  // Twice the tolerance: a tilt within the angular precision cannot bring such faces within it.
  if (gap > 2 * tol) return QZ_FACE_coi_no_c;
  if (gap > kSamePlace) return std::nullopt;
  std::vector<BoundaryPiece> b1, b2;
  if (!one_loop(f1, &b1) || !one_loop(f2, &b2) || b1.size() != b2.size()) return std::nullopt;
  for (const BoundaryPiece &x : b1)
    if (std::none_of(b2.begin(), b2.end(), [&](const BoundaryPiece &y) { return same_piece(x, y); }))
      return std::nullopt;
  GProp_GProps props;
  BRepGProp::SurfaceProperties(f1, props);
  // The common part of a face this small might be dropped as a sliver: the general path decides.
  if (props.Mass() <= 2 * tol) return std::nullopt;
  gp_Dir n1, n2;
  if (!face_normal_near(f1, props.CentreOfMass(), &n1) || !face_normal_near(f2, props.CentreOfMass(), &n2))
    return std::nullopt;
  return n1.Dot(n2) > 0 ? QZ_FACE_coi_same_c : QZ_FACE_coi_opposed_c;
}

}  // namespace

extern "C" QZ_error_t QZ_FACE_is_coincident(QZ_tag_t face_1, QZ_tag_t face_2, double tolerance,
                                           const QZ_FACE_is_coincident_o_t *options, int *result) {
  (void)options;
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!result) return QZ_ERROR_bad_argument;
    TopoRef r1, r2;
    if (QZ_error_t e = resolve(s, face_1, QZ_CLASS_face, &r1)) return e;
    if (QZ_error_t e = resolve(s, face_2, QZ_CLASS_face, &r2)) return e;
    const TopoDS_Face &f1 = r1.v->face_shapes[r1.index], &f2 = r2.v->face_shapes[r2.index];
    const double tol = std::max(tolerance, Precision::Confusion());
    *result = QZ_FACE_coi_no_c;
    if (const std::optional<int> at_once = planar_coincidence(f1, f2, tol)) {
      *result = *at_once;
      return QZ_ERROR_no_errors;
    }
    BRepExtrema_DistShapeShape d(f1, f2);
    if (!d.IsDone() || d.Value() > tol) return QZ_ERROR_no_errors;
    BRepAlgoAPI_Common common(f1, f2);
    common.SetFuzzyValue(tol);
    common.Build();
    if (!common.IsDone() || common.HasErrors()) return QZ_ERROR_no_errors;
    for (Explorer ex(common.Shape(), TopAbs_FACE); ex.More(); ex.Next()) {
      GProp_GProps props;
      BRepGProp::SurfaceProperties(ex.Current(), props);
      if (props.Mass() <= tol) continue;
      gp_Pnt p = props.CentreOfMass();
      gp_Dir n1, n2;
      if (!face_normal_near(f1, p, &n1) || !face_normal_near(f2, p, &n2)) continue;
      *result = n1.Dot(n2) > 0 ? QZ_FACE_coi_same_c : QZ_FACE_coi_opposed_c;
      break;
    }
    return QZ_ERROR_no_errors;
  });
}
