// Intersections of curves, surfaces and faces.
#include <qz/qz_boolean.h>
#include <qz/qz_ext.h>

#include "entities.h"
#include "explore.h"
#include "input_checks.h"
#include "geometry_access.h"
#include "topo_view.h"

#include <BRepAlgoAPI_Section.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepIntCurveSurface_Inter.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomAPI_IntCS.hxx>
#include <GeomAPI_IntSS.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <IntTools_CommonPrt.hxx>
#include <IntTools_EdgeEdge.hxx>
#include <Precision.hxx>
#include <TopoDS.hxx>

#include <algorithm>

using namespace qzk;

namespace {

// Finds where curves, surfaces and faces meet and returns the result as parallel output arrays.
// The point queries collect one Hit per isolated meeting point, or a start and an end Hit per
// coincident stretch, and write_points sorts them by the first curve's parameter before splitting
// them into arrays. The queries between two faces or surfaces add the meeting curves to the
// session as new geometry and return their tags with parameter intervals. Each entry point nulls
// its output arrays with clear before it checks tags and computes, so an early error leaves no
// stale pointer with the caller.
struct Hit {
  gp_Pnt p;
  // u and v are parameters on the surface, t on the first or only curve and t2 on the second
  // curve. A query fills just the ones it has: curve against curve leaves u and v at 0, and the
  // surface queries leave t2 at 0.
  double u = 0, v = 0, t = 0, t2 = 0;
  int type = QZ_intersect_simple_c;
};

// Precision::Confusion(), 1e-7, is the floor. Null options or a tolerance of 1e-9 give 1e-7, while
// 1e-3 is used as it stands. A NaN fails the comparison and also gives the floor.
double tol_of(const QZ_intersect_o_t *o) {
  return o && o->tolerance > Precision::Confusion() ? o->tolerance : Precision::Confusion();
}

// Resolves a curve tag to its geometry and the range [a, b] to work on: the caller's interval if
// given, else the curve's full range. The outputs may be partly written when an error is returned,
// so use them only on success.
QZ_error_t curve_piece(const Session &s, QZ_tag_t curve, const QZ_INTERVAL_t *iv, Handle(Geom_Curve) *c, double *a,
                       double *b) {
  if (iv && !all_finite(2, iv->value)) return QZ_ERROR_bad_argument;
  if (QZ_error_t e = need(s, curve, QZ_CLASS_curve, nullptr)) return e;
  if (QZ_error_t e = get_curve(s, curve, c)) return e;
  *a = iv ? iv->value[0] : (*c)->FirstParameter();
  *b = iv ? iv->value[1] : (*c)->LastParameter();
  clamp_range(*a, *b);
  // The order is tested after clamp_range, on the range that will really be used. An interval such
  // as [3, 3] or [5, 2] is refused here because an edge or trimmed curve cannot be built on it.
  // The negated form also catches NaN.
  if (!(*b > *a)) return QZ_ERROR_bad_argument;
  return QZ_ERROR_no_errors;
}

// Copies one member of each hit into an output array, picked by get. A null arr means the caller
// does not want that array. The local count is dropped because write_points reports the number
// once for all arrays.
template <class T, class F>
void out_field(const std::vector<Hit> &hits, T **arr, F &&get) {
  if (!arr) return;
  std::vector<T> v;
  for (const Hit &h : hits) v.push_back(get(h));
  int n = 0;
  out_array(v, &n, arr);
}

// Writes the hits in the order of the (first) curve's parameter.
QZ_error_t write_points(std::vector<Hit> hits, int *n, QZ_VECTOR_t **points, QZ_UV_t **uvs, double **params,
                        double **params_2, int **types) {
  if (!n) return QZ_ERROR_bad_argument;
  // The sort is stable so that hits with equal t keep the order they were found in, which keeps a
  // coincident start ahead of its end. It has to come before the arrays are split, since entry i
  // of each array must describe the same hit.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit &x, const Hit &y) { return x.t < y.t; });
  *n = static_cast<int>(hits.size());
  out_field(hits, points, [](const Hit &h) { return vec(h.p.XYZ()); });
  out_field(hits, uvs, [](const Hit &h) { return QZ_UV_t{{h.u, h.v}}; });
  out_field(hits, params, [](const Hit &h) { return h.t; });
  out_field(hits, params_2, [](const Hit &h) { return h.t2; });
  out_field(hits, types, [](const Hit &h) { return h.type; });
  return QZ_ERROR_no_errors;
}

// Takes the addresses of up to five output pointers of differing types and nulls what they point
// to. Callers with fewer outputs pad with nullptr, and an output the caller left out is skipped
// the same way.
void clear(void *a, void *b, void *c, void *d, void *e) {
  for (void *p : {a, b, c, d, e})
    if (p) *static_cast<void **>(p) = nullptr;
}

// Crossing or touching: the curve's tangent lies in the surface at a touch.
int kind_at(const Handle(Geom_Curve) &c, double t, const Handle(Geom_Surface) &f, double u, double v) {
  gp_Pnt p;
  gp_Vec d;
  c->D1(t, p, d);
  // One derivative is enough for a normal. Where the normal is undefined, as at the tip of a cone,
  // or the curve has no direction, no angle can be measured and the hit counts as simple.
  GeomLProp_SLProps props(f, u, v, 1, 1e-9);
  if (!props.IsNormalDefined() || d.Magnitude() < gp::Resolution()) return QZ_intersect_simple_c;
  // The dot product of two unit vectors is the sine of the angle between curve and surface. On a
  // plane with normal (0,0,1), direction (1,0,0) gives 0 and is tangent, while (0,0,1) gives 1 and
  // is simple. The absolute value makes the sides of the surface equal.
  return std::fabs(d.Normalized().Dot(gp_Vec(props.Normal()))) < 1e-9 ? QZ_intersect_tangent_c
                                                                       : QZ_intersect_simple_c;
}

// Curves of a section result as new free geometry.
QZ_error_t write_curves(Session &s, const TopoDS_Shape &section, int *n, QZ_tag_t **curves, QZ_INTERVAL_t **intervals,
                        int **types) {
  // Checked before the loop so that a bad call adds no geometry to the session.
  if (!n) return QZ_ERROR_bad_argument;
  std::vector<QZ_tag_t> tags;
  std::vector<QZ_INTERVAL_t> ivs;
  for (Explorer ex(section, TopAbs_EDGE); ex.More(); ex.Next()) {
    double a, b;
    Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(ex.Current()), a, b);
    // An edge may carry no 3D curve, for example a degenerated one. It is left out of both
    // vectors, so tags and intervals stay paired.
    if (c.IsNull()) continue;
    // BRep_Tool::Curve may return the very curve the section's edge holds. The copy gives the new
    // entity geometry of its own.
    tags.push_back(add_geometry(s, Handle(Geom_Curve)::DownCast(c->Copy())));
    ivs.push_back(QZ_INTERVAL_t{{a, b}});
  }
  // The vectors have equal length, so each of these calls works with the same count in n.
  out_array(tags, n, curves);
  if (intervals) out_array(ivs, n, intervals);
  if (types) out_array(std::vector<int>(tags.size(), QZ_intersect_simple_c), n, types);
  return QZ_ERROR_no_errors;
}

// Turns a bare surface into a face so that the section algorithm, which works on shapes, can take
// it. A plane or cylinder reports infinite bounds, so both ranges pass through clamp_range before
// the face is built.
TopoDS_Face face_of_surface(const Handle(Geom_Surface) &f) {
  double u1, u2, v1, v2;
  f->Bounds(u1, u2, v1, v2);
  clamp_range(u1, u2);
  clamp_range(v1, v2);
  return BRepBuilderAPI_MakeFace(f, u1, u2, v1, v2, Precision::Confusion());
}

QZ_error_t section_curves(Session &s, const TopoDS_Shape &a, const TopoDS_Shape &b, int *n, QZ_tag_t **curves,
                          QZ_INTERVAL_t **intervals, int **types) {
  // Standard_False holds back the computation that the constructor would otherwise start.
  // Approximation has to be set before Build runs, or it would not affect the result.
  BRepAlgoAPI_Section sec(a, b, Standard_False);
  sec.Approximation(Standard_True);
  sec.Build();
  if (!sec.IsDone() || sec.HasErrors()) return QZ_ERROR_modelling_failure;
  return write_curves(s, sec.Shape(), n, curves, intervals, types);
}

// Samples that decide whether a curve lies in a surface over its interval.
constexpr int kInSurfaceSamples = 16;

// True when every sample of the curve over [a, b] lies on the surface within tol.
bool lies_in(const Handle(Geom_Curve) &c, double a, double b, const Handle(Geom_Surface) &f, double tol) {
  // Both ends are included, which makes 17 points: over [0, 8] they lie at 0, 0.5, 1 and so on up
  // to 8. The first point that is too far off ends the test.
  for (int i = 0; i <= kInSurfaceSamples; ++i) {
    GeomAPI_ProjectPointOnSurf pr(c->Value(a + (b - a) * i / kInSurfaceSamples), f);
    // The order matters: LowerDistance raises an exception when the projection found no point, so
    // the count is looked at first.
    if (!pr.IsDone() || pr.NbPoints() == 0 || pr.LowerDistance() > tol) return false;
  }
  return true;
}

// A curve lying in the face's surface: one start and one end point per stretch of the interval
// on the face (boundary included). The stretches break where the curve meets the face's edges;
// each piece between breaks is judged at its middle.
std::vector<Hit> coincident_stretches(const TopoDS_Face &face, const Handle(Geom_Surface) &surf,
                                      const Handle(Geom_Curve) &c, double a, double b, double tol) {
  // Example for [0, 10] with face edges met at 2 and 7: the sorted breaks are 0, 2, 7, 10 and the
  // middles tested are 1, 4.5 and 8.5. Only 4.5 is on the face, so the result is a start at 2 and
  // an end at 7.
  std::vector<double> breaks{a, b};
  const TopoDS_Edge along = BRepBuilderAPI_MakeEdge(c, a, b);
  for (Explorer ex(face, TopAbs_EDGE); ex.More(); ex.Next()) {
    IntTools_EdgeEdge ee(along, TopoDS::Edge(ex.Current()));
    ee.SetFuzzyValue(tol);
    ee.Perform();
    if (!ee.IsDone()) continue;
    for (const IntTools_CommonPrt &cp : ee.CommonParts()) {
      if (cp.Type() == TopAbs_VERTEX) {
        breaks.push_back(cp.VertexParameter1());
      } else {
        // The curve runs along this edge for a while. Both ends of the shared part become breaks,
        // so the part on the boundary is judged as a piece of its own.
        double f, l;
        cp.Range1(f, l);
        breaks.insert(breaks.end(), {f, l});
      }
    }
  }
  std::sort(breaks.begin(), breaks.end());
  // Breaks closer than this count as one, since neighbouring edges both report the vertex they
  // share. PConfusion is 1e-9, so with tol 1e-7 a range of length 10 gives 1e-7 and one of length
  // 1000 gives 1e-6.
  const double step = std::max(tol, Precision::PConfusion() * (b - a));
  breaks.erase(std::unique(breaks.begin(), breaks.end(), [&](double x, double y) { return y - x <= step; }),
               breaks.end());
  // Merging may have dropped b in favour of a break just before it, and a reported break may lie
  // slightly outside the range. Resetting both ends makes the pieces cover exactly [a, b].
  breaks.front() = a;
  breaks.back() = b;
  auto on_face = [&](double t) {
    GeomAPI_ProjectPointOnSurf pr(c->Value(t), surf);
    double u = 0, v = 0;
    if (pr.NbPoints() > 0) pr.LowerDistanceParameters(u, v);
    BRepClass_FaceClassifier where(face, gp_Pnt2d(u, v), tol);
    // A point on the boundary counts as on the face, so a curve that follows an edge of the face
    // still yields a stretch.
    return where.State() == TopAbs_IN || where.State() == TopAbs_ON;
  };
  // Builds the hit for one end of a stretch. The point is projected back onto the surface because
  // the stretches are known only by curve parameter, while callers also want u and v.
  auto hit = [&](double t, int type) {
    Hit h;
    h.t = t;
    h.p = c->Value(t);
    GeomAPI_ProjectPointOnSurf pr(h.p, surf);
    if (pr.NbPoints() > 0) pr.LowerDistanceParameters(h.u, h.v);
    h.type = type;
    return h;
  };
  std::vector<Hit> hits;
  double start = 0;
  bool open = false;
  for (size_t i = 0; i + 1 < breaks.size(); ++i) {
    const bool in = on_face((breaks[i] + breaks[i + 1]) / 2);
    // A stretch opens at the first piece on the face and stays open over the following ones. A
    // break between two pieces that are both on the face therefore leaves no hit.
    if (in && !open) start = breaks[i], open = true;
    if (!in && open) {
      hits.push_back(hit(start, QZ_intersect_coincide_start_c));
      hits.push_back(hit(breaks[i], QZ_intersect_coincide_end_c));
      open = false;
    }
  }
  // No piece off the face follows the last one, so a stretch that reaches the end of the interval
  // is closed here at b.
  if (open) {
    hits.push_back(hit(start, QZ_intersect_coincide_start_c));
    hits.push_back(hit(b, QZ_intersect_coincide_end_c));
  }
  return hits;
}

}  // namespace

// Intersects the two curves as edges. A vertex common part becomes one hit and an edge common part
// becomes a start and an end. There is no surface, so no u and v are written.
extern "C" QZ_error_t QZ_CURVE_intersect_curve(QZ_tag_t curve_1, const QZ_INTERVAL_t *interval_1, QZ_tag_t curve_2,
                                               const QZ_INTERVAL_t *interval_2, const QZ_intersect_o_t *options,
                                               int *n_points, QZ_VECTOR_t **points, double **params_1,
                                               double **params_2, int **types) {
  clear(points, params_1, params_2, types, nullptr);
  return run(__func__, [&](Session &s) -> QZ_error_t {
    Handle(Geom_Curve) c1, c2;
    double a1, b1, a2, b2;
    if (QZ_error_t e = curve_piece(s, curve_1, interval_1, &c1, &a1, &b1)) return e;
    if (QZ_error_t e = curve_piece(s, curve_2, interval_2, &c2, &a2, &b2)) return e;
    TopoDS_Edge e1 = BRepBuilderAPI_MakeEdge(c1, a1, b1), e2 = BRepBuilderAPI_MakeEdge(c2, a2, b2);
    IntTools_EdgeEdge ee(e1, e2);
    ee.SetFuzzyValue(tol_of(options));
    ee.Perform();
    if (!ee.IsDone()) return QZ_ERROR_modelling_failure;
    std::vector<Hit> hits;
    for (const IntTools_CommonPrt &cp : ee.CommonParts()) {
      if (cp.Type() == TopAbs_VERTEX) {
        Hit h;
        h.t = cp.VertexParameter1();
        h.t2 = cp.VertexParameter2();
        h.p = c1->Value(h.t);
        gp_Pnt p;
        gp_Vec d1, d2;
        c1->D1(h.t, p, d1);
        c2->D1(h.t2, p, d2);
        // The cross product of the unit tangents is the sine of their angle, so parallel and
        // opposite directions both count as tangent: (1,0,0) with (-1,0,0) gives 0. A curve with
        // no direction at the point leaves the type simple.
        if (d1.Magnitude() > gp::Resolution() && d2.Magnitude() > gp::Resolution() &&
            d1.Normalized().Crossed(d2.Normalized()).Magnitude() < 1e-9)
          h.type = QZ_intersect_tangent_c;
        hits.push_back(h);
      } else if (cp.Type() == TopAbs_EDGE && cp.Ranges2().Length() > 0) {
        double f1, l1, f2, l2;
        cp.Range1(f1, l1);
        cp.Ranges2().First().Range(f2, l2);
        // Parameters of the second curve at the two ends of the coincident stretch.
        bool same_way = c1->Value(f1).Distance(c2->Value(f2)) <= c1->Value(f1).Distance(c2->Value(l2));
        // The curves may run in opposite directions. If the first covers [2, 5] and the second [0,
        // 3] backwards, the point at 2 matches the second curve at 3, so the start gets t2 = 3 and
        // the end t2 = 0.
        Hit s0{c1->Value(f1), 0, 0, f1, same_way ? f2 : l2, QZ_intersect_coincide_start_c};
        Hit s1{c1->Value(l1), 0, 0, l1, same_way ? l2 : f2, QZ_intersect_coincide_end_c};
        hits.push_back(s0);
        hits.push_back(s1);
      }
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit &x, const Hit &y) { return x.t < y.t; });
    // A closed curve meets the other at its seam twice (start and end parameter).
    const double tol = tol_of(options);
    // The type has to match as well, so the start and the end of a very short coincident stretch
    // are both kept.
    hits.erase(std::unique(hits.begin(), hits.end(),
                           [&](const Hit &x, const Hit &y) { return x.type == y.type && x.p.Distance(y.p) <= tol; }),
               hits.end());
    return write_points(hits, n_points, points, nullptr, params_1, params_2, types);
  });
}

extern "C" QZ_error_t QZ_SURF_intersect_curve(QZ_tag_t surf, QZ_tag_t curve, const QZ_INTERVAL_t *interval,
                                              const QZ_intersect_o_t *options, int *n_points, QZ_VECTOR_t **points,
                                              QZ_UV_t **uvs, double **params, int **types) {
  clear(points, uvs, params, types, nullptr);
  return run(__func__, [&](Session &s) -> QZ_error_t {
    Handle(Geom_Surface) f;
    if (QZ_error_t e = need(s, surf, QZ_CLASS_surf, nullptr)) return e;
    if (QZ_error_t e = get_surface(s, surf, &f)) return e;
    Handle(Geom_Curve) c;
    double a, b;
    if (QZ_error_t e = curve_piece(s, curve, interval, &c, &a, &b)) return e;
    const double tol = tol_of(options);
    GeomAPI_IntCS cs(new Geom_TrimmedCurve(c, a, b), f);
    if (!cs.IsDone()) return QZ_ERROR_modelling_failure;
    std::vector<Hit> hits;
    // GeomAPI_IntCS numbers its points from 1.
    for (int i = 1; i <= cs.NbPoints(); ++i) {
      Hit h;
      cs.Parameters(i, h.u, h.v, h.t);
      if (h.t < a - tol || h.t > b + tol) continue;
      h.p = cs.Point(i);
      // The intersection reports only where the curve meets the surface, so crossing or touching
      // is worked out afterwards from the tangent and the normal.
      h.type = kind_at(c, h.t, f, h.u, h.v);
      hits.push_back(h);
    }
    return write_points(hits, n_points, points, uvs, params, nullptr, types);
  });
}

extern "C" QZ_error_t QZ_FACE_intersect_curve(QZ_tag_t face, QZ_tag_t curve, const QZ_INTERVAL_t *interval,
                                              const QZ_intersect_o_t *options, int *n_points, QZ_VECTOR_t **points,
                                              QZ_UV_t **uvs, double **params, int **types) {
  clear(points, uvs, params, types, nullptr);
  return run(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, face, QZ_CLASS_face, &r)) return e;
    Handle(Geom_Curve) c;
    double a, b;
    if (QZ_error_t e = curve_piece(s, curve, interval, &c, &a, &b)) return e;
    const TopoDS_Face &f = r.v->face_shapes[r.index];
    const double tol = tol_of(options);
    // This case is taken first because a curve lying in the surface has no isolated crossing
    // points to report. It yields the ends of its stretches on the face instead.
    if (Handle(Geom_Surface) surf = BRep_Tool::Surface(f); !surf.IsNull() && lies_in(c, a, b, surf, tol))
      return write_points(coincident_stretches(f, surf, c, a, b, tol), n_points, points, uvs, params, nullptr, types);
    BRepIntCurveSurface_Inter inter;
    inter.Init(f, GeomAdaptor_Curve(c, a, b), tol);
    std::vector<Hit> hits;
    for (; inter.More(); inter.Next()) {
      Hit h;
      h.p = inter.Pnt();
      h.u = inter.U();
      h.v = inter.V();
      h.t = inter.W();
      // The face types are used here instead of simple and tangent, and they come from the
      // intersector's own transition, not from kind_at.
      h.type = inter.Transition() == IntCurveSurface_Tangent ? QZ_intersect_face_touch_c : QZ_intersect_face_cross_c;
      hits.push_back(h);
    }
    return write_points(hits, n_points, points, uvs, params, nullptr, types);
  });
}

// Works under run_change, unlike the point queries, because it adds curves to the session. The
// surface is made into a face, and the rest is the same as for two faces.
extern "C" QZ_error_t QZ_FACE_intersect_surf(QZ_tag_t face, QZ_tag_t surf, const QZ_intersect_o_t *options,
                                             int *n_curves, QZ_tag_t **curves, QZ_INTERVAL_t **intervals, int **types) {
  (void)options;
  clear(curves, intervals, types, nullptr, nullptr);
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, face, QZ_CLASS_face, &r)) return e;
    Handle(Geom_Surface) f;
    if (QZ_error_t e = need(s, surf, QZ_CLASS_surf, nullptr)) return e;
    if (QZ_error_t e = get_surface(s, surf, &f)) return e;
    return section_curves(s, r.v->face_shapes[r.index], face_of_surface(f), n_curves, curves, intervals, types);
  });
}

extern "C" QZ_error_t QZ_FACE_intersect_face(QZ_tag_t face_1, QZ_tag_t face_2, const QZ_intersect_o_t *options,
                                             int *n_curves, QZ_tag_t **curves, QZ_INTERVAL_t **intervals, int **types) {
  (void)options;
  clear(curves, intervals, types, nullptr, nullptr);
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r1, r2;
    if (QZ_error_t e = resolve(s, face_1, QZ_CLASS_face, &r1)) return e;
    if (QZ_error_t e = resolve(s, face_2, QZ_CLASS_face, &r2)) return e;
    return section_curves(s, r1.v->face_shapes[r1.index], r2.v->face_shapes[r2.index], n_curves, curves, intervals,
                          types);
  });
}

// Intersects the bare surfaces directly, without building faces, so options->tolerance does count
// here.
extern "C" QZ_error_t QZ_SURF_intersect_surf(QZ_tag_t surf_1, QZ_tag_t surf_2, const QZ_intersect_o_t *options,
                                             int *n_curves, QZ_tag_t **curves, QZ_INTERVAL_t **intervals, int **types) {
  clear(curves, intervals, types, nullptr, nullptr);
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    // Tested ahead of the work so that no curve is added when there is nowhere to put the count.
    if (!n_curves) return QZ_ERROR_bad_argument;
    Handle(Geom_Surface) f1, f2;
    if (QZ_error_t e = need(s, surf_1, QZ_CLASS_surf, nullptr)) return e;
    if (QZ_error_t e = need(s, surf_2, QZ_CLASS_surf, nullptr)) return e;
    if (QZ_error_t e = get_surface(s, surf_1, &f1)) return e;
    if (QZ_error_t e = get_surface(s, surf_2, &f2)) return e;
    GeomAPI_IntSS ss(f1, f2, tol_of(options));
    if (!ss.IsDone()) return QZ_ERROR_modelling_failure;
    std::vector<QZ_tag_t> tags;
    std::vector<QZ_INTERVAL_t> ivs;
    for (int i = 1; i <= ss.NbLines(); ++i) {
      Handle(Geom_Curve) c = ss.Line(i);
      double a = c->FirstParameter(), b = c->LastParameter();
      // A line where two planes meet has infinite ends, so its range goes through clamp_range
      // before it is reported. The stored curve itself is not trimmed.
      clamp_range(a, b);
      tags.push_back(add_geometry(s, c));
      ivs.push_back(QZ_INTERVAL_t{{a, b}});
    }
    out_array(tags, n_curves, curves);
    if (intervals) out_array(ivs, n_curves, intervals);
    if (types) out_array(std::vector<int>(tags.size(), QZ_intersect_simple_c), n_curves, types);
    return QZ_ERROR_no_errors;
  });
}
