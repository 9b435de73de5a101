// Topology enquiries over the kernel's view of a body, boxes and mass properties.
#include "entities.h"
#include "check_support.h"
#include "explore.h"
#include "flat_set.h"
#include "geometry_access.h"
#include "mass_measure.h"
#include "shape_memo.h"
#include "small_list.h"

#include <qz/qz_ext.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <BndLib_Add3dCurve.hxx>
#include <Geom_Surface.hxx>
#include <GProp_GProps.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>

using namespace qzk;

namespace {

template <class F>
QZ_error_t enquire(const char *fn, QZ_tag_t tag, int cls, F &&f) {
  return run(fn, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, tag, cls, &r)) return e;
    return f(s, r);
  });
}

QZ_error_t out_tag(QZ_tag_t t, QZ_tag_t *out) {
  if (!out) return QZ_ERROR_bad_argument;
  *out = t;
  return QZ_ERROR_no_errors;
}

QZ_tag_t at(const std::vector<QZ_tag_t> &table, int i) { return i >= 0 ? table[i] : 0; }

// A few tags gathered for an answer, on the stack while they are few: an edge has a face or two,
// two faces an edge or two in common, and such enquiries come in their thousands.
using SmallTags = SmallList<QZ_tag_t, 8>;

bool contains(const SmallTags &tags, QZ_tag_t t) { return std::find(tags.begin(), tags.end(), t) != tags.end(); }

std::vector<int> loop_edges(const TopoView &v, int loop) {
  std::vector<int> out;
  std::unordered_set<int> seen;
  for (int f : v.loops[loop].fins)
    if (seen.insert(v.fins[f].edge).second) out.push_back(v.fins[f].edge);
  return out;
}

// Curve, class, ends and interval of an edge in curve order.
QZ_error_t edge_geometry(const Session &s, const TopoRef &r, int edge, QZ_tag_t *curve, QZ_class_t *curve_class,
                         QZ_VECTOR_t ends[2], QZ_INTERVAL_t *interval) {
  QZ_tag_t c = r.bd->curves[edge];
  if (curve) *curve = c;
  if (curve_class) *curve_class = s.find(c)->cls;
  double a, b;
  Handle(Geom_Curve) g = BRep_Tool::Curve(r.v->edge_shapes[edge], a, b);
  if (g.IsNull()) return QZ_ERROR_modelling_failure;
  if (ends) {
    ends[0] = vec(g->Value(a).XYZ());
    ends[1] = vec(g->Value(b).XYZ());
  }
  if (interval) *interval = QZ_INTERVAL_t{{a, b}};
  return QZ_ERROR_no_errors;
}

}  // namespace

#define QZ_LIST(NAME, CLS, EXPR)                                                                 \
  extern "C" QZ_error_t NAME(QZ_tag_t tag, int *n, QZ_tag_t **out) {                            \
    return enquire(#NAME, tag, CLS, [&](Session &, const TopoRef &r) -> QZ_error_t {            \
      const TopoView &v = *r.v;                                                                 \
      const BodyData &bd = *r.bd;                                                               \
      const int i = r.index;                                                                    \
      (void)v, (void)i;                                                                         \
      return out_array(EXPR, n, out);                                                           \
    });                                                                                         \
  }
#define QZ_ONE(NAME, CLS, EXPR)                                                                  \
  extern "C" QZ_error_t NAME(QZ_tag_t tag, QZ_tag_t *out) {                                     \
    return enquire(#NAME, tag, CLS, [&](Session &, const TopoRef &r) -> QZ_error_t {            \
      const TopoView &v = *r.v;                                                                 \
      const BodyData &bd = *r.bd;                                                               \
      const int i = r.index;                                                                    \
      (void)v, (void)i, (void)bd;                                                               \
      return out_tag(EXPR, out);                                                                \
    });                                                                                         \
  }

// ---- body ----
extern "C" QZ_error_t QZ_BODY_ask_type(QZ_tag_t body, int *body_type) {
  return enquire(__func__, body, QZ_CLASS_body, [&](Session &, const TopoRef &r) -> QZ_error_t {
    if (!body_type) return QZ_ERROR_bad_argument;
    *body_type = r.v->body_type;
    return QZ_ERROR_no_errors;
  });
}
extern "C" QZ_error_t QZ_BODY_ask_stamp(QZ_tag_t body, unsigned long long *stamp) {
  return enquire(__func__, body, QZ_CLASS_body, [&](Session &, const TopoRef &r) -> QZ_error_t {
    if (!stamp) return QZ_ERROR_bad_argument;
    *stamp = r.bd->stamp.value();
    return QZ_ERROR_no_errors;
  });
}
QZ_LIST(QZ_BODY_ask_faces, QZ_CLASS_body, bd.faces)
QZ_LIST(QZ_BODY_ask_edges, QZ_CLASS_body, bd.edges)
QZ_LIST(QZ_BODY_ask_vertices, QZ_CLASS_body, bd.vertices)
QZ_LIST(QZ_BODY_ask_loops, QZ_CLASS_body, bd.loops)
QZ_LIST(QZ_BODY_ask_fins, QZ_CLASS_body, bd.fins)
QZ_LIST(QZ_BODY_ask_shells, QZ_CLASS_body, bd.shells)
QZ_LIST(QZ_BODY_ask_regions, QZ_CLASS_body, bd.regions)
QZ_ONE(QZ_BODY_ask_first_face, QZ_CLASS_body, bd.faces.empty() ? 0 : bd.faces[0])
QZ_ONE(QZ_BODY_ask_first_edge, QZ_CLASS_body, bd.edges.empty() ? 0 : bd.edges[0])

// ---- region, shell ----
QZ_ONE(QZ_REGION_ask_body, QZ_CLASS_region, r.body)
QZ_LIST(QZ_REGION_ask_shells, QZ_CLASS_region, tags_of(bd.shells, v.regions[i].shells))
extern "C" QZ_error_t QZ_REGION_is_solid(QZ_tag_t region, QZ_logical_t *is_solid) {
  return enquire(__func__, region, QZ_CLASS_region, [&](Session &, const TopoRef &r) -> QZ_error_t {
    if (!is_solid) return QZ_ERROR_bad_argument;
    *is_solid = r.v->regions[r.index].solid ? QZ_LOGICAL_true : QZ_LOGICAL_false;
    return QZ_ERROR_no_errors;
  });
}
QZ_ONE(QZ_SHELL_ask_body, QZ_CLASS_shell, r.body)
QZ_ONE(QZ_SHELL_ask_region, QZ_CLASS_shell, bd.regions[v.shells[i].region])
extern "C" QZ_error_t QZ_SHELL_ask_oriented_faces(QZ_tag_t shell, int *n_faces, QZ_tag_t **faces,
                                                  QZ_logical_t **orients) {
  return enquire(__func__, shell, QZ_CLASS_shell, [&](Session &, const TopoRef &r) -> QZ_error_t {
    const auto &sh = r.v->shells[r.index];
    if (QZ_error_t e = out_array(tags_of(r.bd->faces, sh.faces), n_faces, faces)) return e;
    return out_logicals(sh.orients, orients);
  });
}

// ---- face ----
QZ_ONE(QZ_FACE_ask_body, QZ_CLASS_face, r.body)
QZ_LIST(QZ_FACE_ask_edges, QZ_CLASS_face, tags_of(bd.edges, v.face_edges(i)))
QZ_LIST(QZ_FACE_ask_vertices, QZ_CLASS_face, tags_of(bd.vertices, v.face_vertices(i)))
QZ_LIST(QZ_FACE_ask_loops, QZ_CLASS_face, tags_of(bd.loops, v.faces[i].loops))
QZ_ONE(QZ_FACE_ask_first_loop, QZ_CLASS_face, v.faces[i].loops.empty() ? 0 : bd.loops[v.faces[i].loops[0]])
QZ_ONE(QZ_FACE_ask_next_in_body, QZ_CLASS_face, i + 1 < static_cast<int>(bd.faces.size()) ? bd.faces[i + 1] : 0)
QZ_ONE(QZ_FACE_ask_surf, QZ_CLASS_face, bd.surfs[i])
extern "C" QZ_error_t QZ_FACE_ask_shells(QZ_tag_t face, QZ_tag_t *front, QZ_tag_t *back) {
  return enquire(__func__, face, QZ_CLASS_face, [&](Session &, const TopoRef &r) -> QZ_error_t {
    if (!front || !back) return QZ_ERROR_bad_argument;
    *front = at(r.bd->shells, r.v->faces[r.index].front_shell);
    *back = at(r.bd->shells, r.v->faces[r.index].back_shell);
    return QZ_ERROR_no_errors;
  });
}
extern "C" QZ_error_t QZ_FACE_ask_oriented_surf(QZ_tag_t face, QZ_tag_t *surf, QZ_logical_t *orientation) {
  return enquire(__func__, face, QZ_CLASS_face, [&](Session &, const TopoRef &r) -> QZ_error_t {
    if (!surf || !orientation) return QZ_ERROR_bad_argument;
    *surf = r.bd->surfs[r.index];
    *orientation = r.v->face_shapes[r.index].Orientation() != TopAbs_REVERSED;
    return QZ_ERROR_no_errors;
  });
}
extern "C" QZ_error_t QZ_FACE_find_uvbox(QZ_tag_t face, QZ_UVBOX_t *uvbox) {
  return enquire(__func__, face, QZ_CLASS_face, [&](Session &, const TopoRef &r) -> QZ_error_t {
    if (!uvbox) return QZ_ERROR_bad_argument;
    double u0, u1, v0, v1;
    BRepTools::UVBounds(r.v->face_shapes[r.index], u0, u1, v0, v1);
    *uvbox = QZ_UVBOX_t{{u0, v0, u1, v1}};
    return QZ_ERROR_no_errors;
  });
}
extern "C" QZ_error_t QZ_FACE_find_edges_common(QZ_tag_t face1, QZ_tag_t face2, int *n_edges, QZ_tag_t **edges) {
  return enquire(__func__, face1, QZ_CLASS_face, [&](Session &s, const TopoRef &r) -> QZ_error_t {
    TopoRef r2;
    if (QZ_error_t e = resolve(s, face2, QZ_CLASS_face, &r2)) return e;
    // The first face's edges in fin order, each once, that have a fin on the second face.
    // Only an edge with two fins on the first face can come round again: the others are taken
    // without a search, so a face with thousands of edges is not quadratic.
    SmallTags common;
    if (r2.body == r.body) {
      const TopoView &v = *r.v;
      for (int l : v.faces[r.index].loops)
        for (int f : v.loops[l].fins) {
          const int e = v.fins[f].edge;
          int on_first = 0;
          bool on_second = false;
          for (int g : v.edges[e].fins) {
            on_first += v.fins[g].face == r.index;
            on_second = on_second || v.fins[g].face == r2.index;
          }
          const QZ_tag_t tag = r.bd->edges[e];
          if (on_second && (on_first < 2 || !contains(common, tag))) common.push_back(tag);
        }
    }
    return out_array(common.data(), common.size(), n_edges, edges);
  });
}

// ---- loop ----
QZ_ONE(QZ_LOOP_ask_body, QZ_CLASS_loop, r.body)
QZ_ONE(QZ_LOOP_ask_face, QZ_CLASS_loop, bd.faces[v.loops[i].face])
QZ_LIST(QZ_LOOP_ask_fins, QZ_CLASS_loop, tags_of(bd.fins, v.loops[i].fins))
QZ_LIST(QZ_LOOP_ask_edges, QZ_CLASS_loop, tags_of(bd.edges, loop_edges(v, i)))
QZ_LIST(QZ_LOOP_ask_vertices, QZ_CLASS_loop, tags_of(bd.vertices, v.loop_vertices(i)))
QZ_ONE(QZ_LOOP_ask_first_fin, QZ_CLASS_loop, v.loops[i].fins.empty() ? 0 : bd.fins[v.loops[i].fins[0]])
extern "C" QZ_error_t QZ_LOOP_ask_type(QZ_tag_t loop, int *loop_type) {
  return enquire(__func__, loop, QZ_CLASS_loop, [&](Session &, const TopoRef &r) -> QZ_error_t {
    if (!loop_type) return QZ_ERROR_bad_argument;
    *loop_type = r.v->loops[r.index].type;
    return QZ_ERROR_no_errors;
  });
}
extern "C" QZ_error_t QZ_LOOP_ask_next_in_face(QZ_tag_t loop, QZ_tag_t *next) {
  return enquire(__func__, loop, QZ_CLASS_loop, [&](Session &, const TopoRef &r) -> QZ_error_t {
    const auto &loops = r.v->faces[r.v->loops[r.index].face].loops;
    auto it = std::find(loops.begin(), loops.end(), r.index);
    return out_tag(it + 1 < loops.end() ? r.bd->loops[*(it + 1)] : 0, next);
  });
}

// ---- fin ----
QZ_ONE(QZ_FIN_ask_body, QZ_CLASS_fin, r.body)
QZ_ONE(QZ_FIN_ask_edge, QZ_CLASS_fin, bd.edges[v.fins[i].edge])
QZ_ONE(QZ_FIN_ask_face, QZ_CLASS_fin, bd.faces[v.fins[i].face])
QZ_ONE(QZ_FIN_ask_loop, QZ_CLASS_fin, bd.loops[v.fins[i].loop])
QZ_ONE(QZ_FIN_ask_next_in_loop, QZ_CLASS_fin, bd.fins[v.fins[i].next])
QZ_ONE(QZ_FIN_ask_previous_in_loop, QZ_CLASS_fin, bd.fins[v.fins[i].prev])
extern "C" QZ_error_t QZ_FIN_ask_next_of_edge(QZ_tag_t fin, QZ_tag_t *next) {
  return enquire(__func__, fin, QZ_CLASS_fin, [&](Session &, const TopoRef &r) -> QZ_error_t {
    const auto &fins = r.v->edges[r.v->fins[r.index].edge].fins;
    auto it = std::find(fins.begin(), fins.end(), r.index);
    return out_tag(r.bd->fins[it + 1 < fins.end() ? *(it + 1) : fins.front()], next);
  });
}
extern "C" QZ_error_t QZ_FIN_is_positive(QZ_tag_t fin, QZ_logical_t *is_positive) {
  return enquire(__func__, fin, QZ_CLASS_fin, [&](Session &, const TopoRef &r) -> QZ_error_t {
    if (!is_positive) return QZ_ERROR_bad_argument;
    *is_positive = r.v->fins[r.index].positive ? QZ_LOGICAL_true : QZ_LOGICAL_false;
    return QZ_ERROR_no_errors;
  });
}
extern "C" QZ_error_t QZ_FIN_ask_geometry(QZ_tag_t fin, QZ_logical_t, QZ_tag_t *curve, QZ_class_t *curve_class,
                                          QZ_VECTOR_t ends[2], QZ_INTERVAL_t *interval, QZ_logical_t *sense) {
  return enquire(__func__, fin, QZ_CLASS_fin, [&](Session &s, const TopoRef &r) -> QZ_error_t {
    const auto &f = r.v->fins[r.index];
    if (sense) *sense = f.positive ? QZ_LOGICAL_true : QZ_LOGICAL_false;
    return edge_geometry(s, r, f.edge, curve, curve_class, ends, interval);
  });
}

// ---- edge ----
QZ_ONE(QZ_EDGE_ask_body, QZ_CLASS_edge, r.body)
extern "C" QZ_error_t QZ_EDGE_ask_faces(QZ_tag_t edge, int *n_faces, QZ_tag_t **faces) {
  return enquire(__func__, edge, QZ_CLASS_edge, [&](Session &, const TopoRef &r) -> QZ_error_t {
    // The faces of the edge's fins in fin order, each once.
    SmallTags out;
    for (int f : r.v->edges[r.index].fins) {
      const int face = r.v->fins[f].face;
      if (face >= 0 && !contains(out, r.bd->faces[face])) out.push_back(r.bd->faces[face]);
    }
    return out_array(out.data(), out.size(), n_faces, faces);
  });
}
QZ_LIST(QZ_EDGE_ask_fins, QZ_CLASS_edge, tags_of(bd.fins, v.edges[i].fins))
QZ_ONE(QZ_EDGE_ask_first_fin, QZ_CLASS_edge, v.edges[i].fins.empty() ? 0 : bd.fins[v.edges[i].fins[0]])
QZ_LIST(QZ_EDGE_ask_shells, QZ_CLASS_edge, tags_of(bd.shells, v.edge_shells(i)))
QZ_ONE(QZ_EDGE_ask_curve, QZ_CLASS_edge, bd.curves[i])
extern "C" QZ_error_t QZ_EDGE_ask_vertices(QZ_tag_t edge, QZ_tag_t vertices[2]) {
  return enquire(__func__, edge, QZ_CLASS_edge, [&](Session &, const TopoRef &r) -> QZ_error_t {
    if (!vertices) return QZ_ERROR_bad_argument;
    vertices[0] = at(r.bd->vertices, r.v->edges[r.index].v[0]);
    vertices[1] = at(r.bd->vertices, r.v->edges[r.index].v[1]);
    return QZ_ERROR_no_errors;
  });
}
extern "C" QZ_error_t QZ_EDGE_ask_type(QZ_tag_t edge, QZ_EDGE_type_t *edge_type) {
  return enquire(__func__, edge, QZ_CLASS_edge, [&](Session &, const TopoRef &r) -> QZ_error_t {
    if (!edge_type) return QZ_ERROR_bad_argument;
    const auto &e = r.v->edges[r.index];
    edge_type->topology = e.v[0] < 0 && e.v[1] < 0 ? QZ_EDGE_ring_c : e.v[0] == e.v[1] ? QZ_EDGE_closed_c : QZ_EDGE_open_c;
    edge_type->n_fins = static_cast<int>(e.fins.size());
    edge_type->fins = e.fins.empty()       ? QZ_EDGE_wire_c
                      : e.fins.size() == 1 ? QZ_EDGE_laminar_c
                      : e.fins.size() == 2 ? QZ_EDGE_normal_c
                                           : QZ_EDGE_general_c;
    return QZ_ERROR_no_errors;
  });
}
extern "C" QZ_error_t QZ_EDGE_ask_oriented_curve(QZ_tag_t edge, QZ_tag_t *curve, QZ_logical_t *orientation) {
  return enquire(__func__, edge, QZ_CLASS_edge, [&](Session &, const TopoRef &r) -> QZ_error_t {
    if (!curve || !orientation) return QZ_ERROR_bad_argument;
    *curve = r.bd->curves[r.index];
    *orientation = QZ_LOGICAL_true;  // edges are kept running along their curves
    return QZ_ERROR_no_errors;
  });
}
extern "C" QZ_error_t QZ_EDGE_ask_geometry(QZ_tag_t edge, QZ_logical_t, QZ_tag_t *curve, QZ_class_t *curve_class,
                                           QZ_VECTOR_t ends[2], QZ_INTERVAL_t *interval, QZ_logical_t *sense) {
  return enquire(__func__, edge, QZ_CLASS_edge, [&](Session &s, const TopoRef &r) -> QZ_error_t {
    if (sense) *sense = QZ_LOGICAL_true;
    return edge_geometry(s, r, r.index, curve, curve_class, ends, interval);
  });
}
extern "C" QZ_error_t QZ_EDGE_ask_geometry_nmnl(QZ_tag_t edge, QZ_logical_t, QZ_tag_t *curve, QZ_class_t *curve_class,
                                                QZ_VECTOR_t ends[2], QZ_INTERVAL_t *interval, QZ_logical_t *sense) {
  return enquire(__func__, edge, QZ_CLASS_edge, [&](Session &, const TopoRef &) -> QZ_error_t {
    if (!curve) return QZ_ERROR_bad_argument;
    *curve = 0;
    if (curve_class) *curve_class = 0;
    if (ends) ends[0] = ends[1] = QZ_VECTOR_t{};
    if (interval) *interval = QZ_INTERVAL_t{};
    if (sense) *sense = QZ_LOGICAL_true;
    return QZ_ERROR_no_errors;
  });
}
extern "C" QZ_error_t QZ_EDGE_find_end_tangents(QZ_tag_t edge, QZ_VECTOR_t *start, QZ_VECTOR_t *start_tangent,
                                                QZ_VECTOR_t *end, QZ_VECTOR_t *end_tangent) {
  return enquire(__func__, edge, QZ_CLASS_edge, [&](Session &, const TopoRef &r) -> QZ_error_t {
    const TopoDS_Edge &e = r.v->edge_shapes[r.index];
    double a, b;
    const Handle(Geom_Curve) c = BRep_Tool::Curve(e, a, b);
    if (c.IsNull()) return QZ_ERROR_modelling_failure;
    // The curve's ends in the edge's own sense; tangents follow the edge.
    const bool along = e.Orientation() != TopAbs_REVERSED;
    const double t[2] = {along ? a : b, along ? b : a};
    QZ_VECTOR_t *points[2] = {start, end}, *tangents[2] = {start_tangent, end_tangent};
    for (int k = 0; k < 2; ++k) {
      gp_Pnt p;
      gp_Vec d;
      c->D1(t[k], p, d);
      if (d.Magnitude() < gp::Resolution()) return QZ_ERROR_modelling_failure;
      if (!along) d.Reverse();
      if (points[k]) *points[k] = vec(p.XYZ());
      if (tangents[k]) *tangents[k] = vec(d.Normalized().XYZ());
    }
    return QZ_ERROR_no_errors;
  });
}
extern "C" QZ_error_t QZ_EDGE_find_interval(QZ_tag_t edge, QZ_INTERVAL_t *interval) {
  return enquire(__func__, edge, QZ_CLASS_edge, [&](Session &s, const TopoRef &r) -> QZ_error_t {
    if (!interval) return QZ_ERROR_bad_argument;
    return edge_geometry(s, r, r.index, nullptr, nullptr, nullptr, interval);
  });
}
extern "C" QZ_error_t QZ_EDGE_ask_precision(QZ_tag_t edge, double *precision) {
  return enquire(__func__, edge, QZ_CLASS_edge, [&](Session &, const TopoRef &r) -> QZ_error_t {
    if (!precision) return QZ_ERROR_bad_argument;
    *precision = BRep_Tool::Tolerance(r.v->edge_shapes[r.index]);
    return QZ_ERROR_no_errors;
  });
}

// ---- vertex ----
QZ_ONE(QZ_VERTEX_ask_body, QZ_CLASS_vertex, r.body)
QZ_LIST(QZ_VERTEX_ask_faces, QZ_CLASS_vertex, tags_of(bd.faces, v.vertex_faces(i)))
QZ_LIST(QZ_VERTEX_ask_shells, QZ_CLASS_vertex, tags_of(bd.shells, v.vertex_shells(i)))
QZ_ONE(QZ_VERTEX_ask_point, QZ_CLASS_vertex, bd.points[i])
extern "C" QZ_error_t QZ_VERTEX_ask_oriented_edges(QZ_tag_t vertex, int *n_edges, QZ_tag_t **edges,
                                                   QZ_logical_t **orients) {
  return enquire(__func__, vertex, QZ_CLASS_vertex, [&](Session &, const TopoRef &r) -> QZ_error_t {
    const auto &x = r.v->vertices[r.index];
    if (QZ_error_t e = out_array(tags_of(r.bd->edges, x.edges), n_edges, edges)) return e;
    return out_logicals(std::vector<bool>(x.starts.begin(), x.starts.end()), orients);
  });
}
extern "C" QZ_error_t QZ_VERTEX_ask_precision(QZ_tag_t vertex, double *precision) {
  return enquire(__func__, vertex, QZ_CLASS_vertex, [&](Session &, const TopoRef &r) -> QZ_error_t {
    if (!precision) return QZ_ERROR_bad_argument;
    *precision = BRep_Tool::Tolerance(r.v->vertex_shapes[r.index]);
    return QZ_ERROR_no_errors;
  });
}

// ---- boxes and mass properties ----

namespace {

// The OpenCASCADE shapes that make up a topological entity.
TopoDS_Shape shape_of(const TopoRef &r) {
  const TopoView &v = *r.v;
  auto compound = [&](const std::vector<int> &faces, const std::vector<int> &edges, const std::vector<int> &verts) {
    TopoDS_Compound c;
    BRep_Builder b;
    b.MakeCompound(c);
    for (int f : faces) b.Add(c, v.face_shapes[f]);
    for (int e : edges) b.Add(c, v.edge_shapes[e]);
    for (int x : verts) b.Add(c, v.vertex_shapes[x]);
    return TopoDS_Shape(c);
  };
  switch (r.cls) {
    case QZ_CLASS_body: return r.bd->shape;
    case QZ_CLASS_face: return v.face_shapes[r.index];
    case QZ_CLASS_edge: return v.edge_shapes[r.index];
    case QZ_CLASS_vertex: return v.vertex_shapes[r.index];
    case QZ_CLASS_fin: return v.edge_shapes[v.fins[r.index].edge];
    case QZ_CLASS_loop: return compound({}, loop_edges(v, r.index), {});
    case QZ_CLASS_shell: {
      const auto &sh = v.shells[r.index];
      return compound(sh.faces, sh.edges, sh.vertices);
    }
    case QZ_CLASS_region: {
      if (r.index == 0) return r.bd->shape;
      std::vector<int> faces;
      for (int s : v.regions[r.index].shells) faces.insert(faces.end(), v.shells[s].faces.begin(), v.shells[s].faces.end());
      return compound(faces, {}, {});
    }
  }
  return TopoDS_Shape();
}

// Faces or edges off the analytic kinds. OpenCASCADE's fixed Gauss rule is exact for those only;
// on B-spline faces and fitted edges it reads volumes some tenths of a percent out.
bool free_form(const TopoDS_Shape &sh) {
  for (Explorer f(sh, TopAbs_FACE); f.More(); f.Next())
    switch (BRepAdaptor_Surface(TopoDS::Face(f.Current()), Standard_False).GetType()) {
      case GeomAbs_Plane:
      case GeomAbs_Cylinder:
      case GeomAbs_Cone:
      case GeomAbs_Sphere:
      case GeomAbs_Torus: break;
      default: return true;
    }
  for (Explorer e(sh, TopAbs_EDGE); e.More(); e.Next()) {
    const TopoDS_Edge &edge = TopoDS::Edge(e.Current());
    if (BRep_Tool::Degenerated(edge) || !BRep_Tool::IsGeometric(edge)) continue;
    switch (BRepAdaptor_Curve(edge).GetType()) {
      case GeomAbs_Line:
      case GeomAbs_Circle:
      case GeomAbs_Ellipse: break;
      default: return true;
    }
  }
  return false;
}

// Relative error bound of the adaptive integration over free-form geometry.
constexpr double kMassEps = 1e-9;

// The box finder's search over a free-form surface stops this far short of the extreme and widens
// its answer by as much: a surface whose extremes lie on the face's edges came out 1e-7 wider
// than its edges.
constexpr double kFreeFormBoxSlack = 1.5e-7;

// The face's box. A free-form face reaching past its edges by no more than the search's slack
// takes its edges' bound there: the search cannot tell such a bulge from its own widening.
Bnd_Box face_box(const TopoDS_Face &face) {
  Bnd_Box b;
  BRepBndLib::AddOptimal(face, b, Standard_False, Standard_False);
  const GeomAbs_SurfaceType type = BRepAdaptor_Surface(face, Standard_False).GetType();
  if (b.IsVoid() || (type != GeomAbs_BSplineSurface && type != GeomAbs_BezierSurface)) return b;
  Bnd_Box edges;
  for (Explorer e(face, TopAbs_EDGE); e.More(); e.Next())
    BRepBndLib::AddOptimal(e.Current(), edges, Standard_False, Standard_False);
  if (edges.IsVoid()) return b;
  double lo[3], hi[3], elo[3], ehi[3];
  b.Get(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
  edges.Get(elo[0], elo[1], elo[2], ehi[0], ehi[1], ehi[2]);
  for (int k = 0; k < 3; ++k) {
    if (lo[k] < elo[k] && elo[k] - lo[k] <= kFreeFormBoxSlack) lo[k] = elo[k];
    if (hi[k] > ehi[k] && hi[k] - ehi[k] <= kFreeFormBoxSlack) hi[k] = ehi[k];
  }
  Bnd_Box out;
  out.Update(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
  return out;
}

// A face's box as kept: a cutout asks for the box of the whole part, which it changed in one
// place only. Kept with the face's surface (as stored) and loop count, so a face given new
// geometry in place is boxed again.
struct KeptFaceBox {
  Handle(Geom_Surface) surface;
  int loops;
  Bnd_Box box;
};

// A plane face's box is its edges' boxes together, each as BRepBndLib::AddOptimal finds it for a
// face of a kind its edges bound. A cut through a plate makes the plate's faces again with the
// edges they had and one hole's more: the face keeps its surface, so the box kept under the
// surface grows by the new edges' boxes, not all its edges' again. Kept for a face whose every
// edge and the face itself are in place (no location), with each edge's curve and range, so
// that an edge given other geometry is not taken for the one boxed.
class PlaneBoxes {
 public:
  // The face's box when a face of the same surface was boxed with a subset of its edges; else
  // boxes it (false when it does not qualify: the caller boxes it the general way).
  bool box(const TopoDS_Face &face, Bnd_Box *out) {
    if (general_paths_only() || !face.Location().IsIdentity()) return false;
    TopLoc_Location at;
    const Handle(Geom_Surface) &surface = BRep_Tool::Surface(face, at);
    if (surface.IsNull() || BRepAdaptor_Surface(face, Standard_False).GetType() != GeomAbs_Plane) return false;
    std::lock_guard<std::mutex> hold(lock_);
    const Kept *k = find(surface);
    Kept made;
    if (!walk(face, k, &made) || !made.n_edges) return false;
    const bool grows = k && made.old_met == k->n_edges;
    if (grows) {
      made.box = k->box;
    } else if (made.old_met) {  // an edge boxed before is gone: box them all, in the walk's order
      made = Kept();
      walk(face, nullptr, &made);
    }
    for (const TopoDS_Edge &edge : made.fresh) {
      Bnd_Box eb;
      BndLib_Add3dCurve::AddOptimal(BRepAdaptor_Curve(edge), 0., eb);
      made.box.Add(eb);
    }
    made.fresh.clear();
    made.surface = surface;
    made.face = face;
    double lo[3], hi[3];
    made.box.Get(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
    out->SetVoid();
    out->Update(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
    keep(std::move(made));
    return true;
  }

 private:
  struct EdgeMark {
    Handle(Geom_Curve) curve;
    double first = 0, last = 0;
    bool operator==(const EdgeMark &o) const { return curve == o.curve && first == o.first && last == o.last; }
  };
  struct Kept {
    Handle(Geom_Surface) surface;
    TopoDS_Face face;  // holds the edges whose addresses key `edges`
    FlatMap<const void *, int> edges;  // the place of each edge's mark
    std::vector<EdgeMark> marks;
    size_t n_edges = 0;
    Bnd_Box box;  // the edges' boxes together, as AddOptimal gathers them for the face
    // While made: the edges not in the kept face, to be boxed, and how many of its edges were met.
    std::vector<TopoDS_Edge> fresh;
    size_t old_met = 0;
  };
  // The face's wires and their edges as stored: with the face and its wires in place, each
  // edge's place is its own, as an explorer of the face would compose it. Edges `k` holds with
  // the same geometry are counted, the others gathered to be boxed. False when the face does not
  // qualify (then as when it holds no edge: AddOptimal boxes its surface).
  static bool walk(const TopoDS_Face &face, const Kept *k, Kept *made) {
    bool any = false;
    made->edges.reserve(k ? k->n_edges + 8 : 16);
    made->marks.reserve(k ? k->n_edges + 8 : 16);
    for (TopoDS_Iterator w(face, Standard_False, Standard_False); w.More(); w.Next()) {
      if (w.Value().ShapeType() != TopAbs_WIRE || !w.Value().Location().IsIdentity()) return false;
      for (TopoDS_Iterator e(w.Value(), Standard_False, Standard_False); e.More(); e.Next()) {
        if (e.Value().ShapeType() == TopAbs_VERTEX) continue;
        if (e.Value().ShapeType() != TopAbs_EDGE || !e.Value().Location().IsIdentity()) return false;
        const TopoDS_Edge &edge = TopoDS::Edge(e.Value());
        any = true;
        if (BRep_Tool::Degenerated(edge)) continue;
        EdgeMark mark;
        TopLoc_Location at;
        mark.curve = BRep_Tool::Curve(edge, at, mark.first, mark.last);
        // Without a curve the mark would be its range alone, which another edge may share.
        if (mark.curve.IsNull() || !at.IsIdentity()) return false;
        const void *key = edge.TShape().get();
        if (!made->edges.emplace(key, static_cast<int>(made->marks.size()))) continue;  // met again: boxed once
        ++made->n_edges;
        const int *was = k ? k->edges.find(key) : nullptr;
        const bool same = was && k->marks[*was] == mark;
        made->marks.push_back(std::move(mark));
        if (same) ++made->old_met;
        else made->fresh.push_back(edge);
      }
    }
    return any;
  }
  Kept *find(const Handle(Geom_Surface) &surface) {
    for (Kept &k : kept_)
      if (k.surface == surface) return &k;
    return nullptr;
  }
  // The latest last: the one let go when full is the one boxed longest ago.
  void keep(Kept &&made) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
      if (it->surface == made.surface) {
        kept_.erase(it);
        break;
      }
    if (kept_.size() >= kMost) kept_.erase(kept_.begin());
    kept_.push_back(std::move(made));
  }
  // A few: the faces a run of cuts goes through again are a plate's two sides.
  static constexpr size_t kMost = 8;
  std::mutex lock_;
  std::vector<Kept> kept_;
};

Bnd_Box kept_face_box(const TopoDS_Face &face) {
  static ShapeMemo<KeptFaceBox> kept(20000);  // let go at exit, so no shape it holds outlives the process
  static PlaneBoxes planes;
  TopLoc_Location at;
  const Handle(Geom_Surface) surface = BRep_Tool::Surface(face, at);
  const int loops = face.NbChildren();
  return kept
      .get(
          face, [&](const KeptFaceBox &k) { return k.surface == surface && k.loops == loops; },
          [&] {
            Bnd_Box b;
            if (!planes.box(face, &b)) b = face_box(face);
            return KeptFaceBox{surface, loops, b};
          })
      .box;
}

// The shape's box: its faces', and its edges and vertices outside any face.
Bnd_Box shape_box(const TopoDS_Shape &shape) {
  Bnd_Box b;
  for (Explorer f(shape, TopAbs_FACE); f.More(); f.Next()) b.Add(kept_face_box(TopoDS::Face(f.Current())));
  for (Explorer e(shape, TopAbs_EDGE, TopAbs_FACE); e.More(); e.Next())
    BRepBndLib::AddOptimal(e.Current(), b, Standard_False, Standard_False);
  for (Explorer v(shape, TopAbs_VERTEX, TopAbs_EDGE); v.More(); v.Next())
    BRepBndLib::AddOptimal(v.Current(), b, Standard_False, Standard_False);
  return b;
}

// A body's box from its view: its faces', when the view holds no edge outside a face and no
// vertex outside an edge; a walk of the shape for those would meet every edge of the body.
Bnd_Box body_box(const TopoRef &r) {
  const TopoView &v = *r.v;
  bool loose = general_paths_only();
  for (size_t e = 0; !loose && e < v.edges.size(); ++e) loose = v.edges[e].fins.empty();
  for (size_t x = 0; !loose && x < v.vertices.size(); ++x)
    loose = v.vertices[x].acorn_shell >= 0 || v.vertices[x].loop >= 0;
  if (loose) return shape_box(r.bd->shape);
  Bnd_Box b;
  for (const TopoDS_Face &f : v.face_shapes) b.Add(kept_face_box(f));
  return b;
}

}  // namespace

extern "C" QZ_error_t QZ_TOPOL_find_box(QZ_tag_t topol, QZ_BOX_t *box) {
  return enquire(__func__, topol, 0, [&](Session &, const TopoRef &r) -> QZ_error_t {
    if (!box) return QZ_ERROR_bad_argument;
    const bool whole = r.cls == QZ_CLASS_body || (r.cls == QZ_CLASS_region && r.index == 0);
    const Bnd_Box b = whole ? body_box(r) : shape_box(shape_of(r));
    if (b.IsVoid()) return QZ_ERROR_modelling_failure;
    double x0, y0, z0, x1, y1, z1;
    b.Get(x0, y0, z0, x1, y1, z1);
    *box = QZ_BOX_t{{x0, y0, z0, x1, y1, z1}};
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_TOPOL_eval_mass_props(int n_topols, const QZ_tag_t *topols, double accuracy,
                                               const QZ_TOPOL_eval_mass_props_o_t *options, double *amount,
                                               double *mass, QZ_VECTOR_t *c_of_g, double m_of_i[9],
                                               double *periphery) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (n_topols < 1 || !topols || accuracy < 0 || accuracy > 1) return QZ_ERROR_bad_argument;
    // Dimension 3 for solid bodies and solid regions, 2 for faces, shells and sheets, 1 for
    // edges, fins, loops and wires.
    int dim = 0;
    GProp_GProps props, outline;
    // The periphery costs a second integration (a solid's whole surface): only when asked for.
    const bool want_periphery = periphery && options && options->periphery == QZ_periphery_yes_c;
    for (int k = 0; k < n_topols; ++k) {
      TopoRef r;
      if (QZ_error_t e = resolve(s, topols[k], 0, &r)) return e;
      int d;
      switch (r.cls) {
        case QZ_CLASS_body:
          d = r.v->body_type == QZ_BODY_type_solid_c ? 3 : r.v->body_type == QZ_BODY_type_sheet_c ? 2
              : r.v->body_type == QZ_BODY_type_wire_c                                            ? 1
                                                                                                 : 0;
          break;
        case QZ_CLASS_region: d = r.v->regions[r.index].solid ? 3 : 0; break;
        case QZ_CLASS_face:
        case QZ_CLASS_shell: d = 2; break;
        case QZ_CLASS_edge:
        case QZ_CLASS_fin:
        case QZ_CLASS_loop: d = 1; break;
        default: d = 0;
      }
      if (!d || (dim && d != dim)) return QZ_ERROR_bad_argument;
      dim = d;
      TopoDS_Shape sh = shape_of(r);
      GProp_GProps one, per;
      const bool adaptive = d > 1 && free_form(sh);
      // Only the free-form faces need the adaptive rule: the others take the fixed rule they take in
      // a body without free-form faces (one B-surface face sent every face of the body through the
      // adaptive rule, planes included, at many times the cost).
      bool (*const only)(const TopoDS_Shape &) = adaptive && !general_paths_only() ? free_form : nullptr;
      // Plane faces are measured in closed form and faces whose region is fitted along their edges'
      // own curves; with the general paths, only the latter, and a body without them as
      // OpenCASCADE measures it.
      const bool own = d > 1 && (!general_paths_only() || has_fitted_region(sh));
      if (d == 3 && (own || only)) {
        one = measured_props(sh, 3, adaptive ? kMassEps : 0, only);
        if (want_periphery) per = measured_props(sh, 2, adaptive ? kMassEps : 0, only);
      } else if (d == 3) {
        if (adaptive) BRepGProp::VolumeProperties(sh, one, kMassEps);
        else BRepGProp::VolumeProperties(sh, one);
        if (want_periphery && adaptive) BRepGProp::SurfaceProperties(sh, per, kMassEps);
        else if (want_periphery) BRepGProp::SurfaceProperties(sh, per);
      }
      if (d == 2) {
        if (own || only) one = measured_props(sh, 2, adaptive ? kMassEps : 0, only);
        else if (adaptive) BRepGProp::SurfaceProperties(sh, one, kMassEps);
        else BRepGProp::SurfaceProperties(sh, one);
      }
      if (d == 2 && want_periphery) {
        // The kernel's outline: the visible edges of the faces, seams excluded.
        std::vector<int> faces = r.cls == QZ_CLASS_face ? std::vector<int>{r.index} : std::vector<int>{};
        if (r.cls == QZ_CLASS_shell) faces = r.v->shells[r.index].faces;
        if (r.cls == QZ_CLASS_body)
          for (size_t f = 0; f < r.v->faces.size(); ++f) faces.push_back(static_cast<int>(f));
        std::unordered_set<int> seen;
        for (int f : faces)
          for (int e : r.v->face_edges(f))
            if (seen.insert(e).second) {
              GProp_GProps edge;
              BRepGProp::LinearProperties(r.v->edge_shapes[e], edge);
              per.Add(edge);
            }
      }
      if (d == 1) BRepGProp::LinearProperties(sh, one);
      props.Add(one);
      outline.Add(per);
    }
    bool want_mass = !options || options->mass != QZ_mass_no_c;
    if (amount) *amount = props.Mass();
    if (mass && want_mass) *mass = props.Mass();
    if (c_of_g && (!options || options->c_of_g != QZ_c_of_g_no_c)) *c_of_g = vec(props.CentreOfMass().XYZ());
    if (m_of_i && options && options->inertia == QZ_inertia_yes_c) {
      gp_Mat m = props.MatrixOfInertia();
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m_of_i[i * 3 + j] = m.Value(i + 1, j + 1);
    }
    if (want_periphery) *periphery = dim == 1 ? 0.0 : outline.Mass();
    return QZ_ERROR_no_errors;
  });
}

// ---- surfaces' faces, curve nominal state ----
extern "C" QZ_error_t QZ_SURF_ask_faces(QZ_tag_t surf, int *n_faces, QZ_tag_t **faces) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    const Slot *sl;
    if (QZ_error_t e = need(s, surf, QZ_CLASS_surf, &sl)) return e;
    std::vector<QZ_tag_t> on;
    // Each face has a surface of its own, so an attached surface lies under exactly one face.
    if (sl->index >= 0) {
      const BodyData *bd = body_data(s, sl->owner);
      if (!bd) return QZ_ERROR_not_an_entity;
      on.push_back(bd->faces[bd->index_of(surf, *sl)]);
    }
    return out_array(on, n_faces, faces);
  });
}

extern "C" QZ_error_t QZ_BODY_ask_curve_nmnl_state(QZ_tag_t body, int *state) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (QZ_error_t e = need(s, body, QZ_CLASS_body, nullptr)) return e;
    if (!state) return QZ_ERROR_bad_argument;
    *state = body_data(s, body)->curve_nmnl_state;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BODY_set_curve_nmnl_state(QZ_tag_t body, int state) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (QZ_error_t e = need(s, body, QZ_CLASS_body, nullptr)) return e;
    if (state != QZ_BODY_curve_nmnl_off_c && state != QZ_BODY_curve_nmnl_on_c) return QZ_ERROR_bad_argument;
    const BodyData *bd = body_data(s, body);
    if (bd->curve_nmnl_state == state) return QZ_ERROR_no_errors;
    auto changed = std::make_shared<BodyData>(*bd);
    changed->curve_nmnl_state = state;
    s.edit(body).data = changed;
    return QZ_ERROR_no_errors;
  });
}
