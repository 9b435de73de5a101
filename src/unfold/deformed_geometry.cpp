/*
 * Reads points, parameters, closest points and normals from the kernel, and builds lines, wires,
 * iso curves and sweeps on top of those readings. A failed kernel call comes back as false, 0 or,
 * from the sweep, a failure status, so callers must test each result before using what was read.
 * The straightness test samples through the point reader, and both the segment and the sweep get
 * their wires from the same wire builder.
 */
#include "unfold/deformed_geometry.h"

#include <cmath>
#include <utility>

#include "base/common.h"
#include "base/kernel_array.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_sweep.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/sm_distances.h"

namespace twdeform {
namespace {

constexpr int kFail = static_cast<int>(0x80004005);
// Surface classes whose sweeps keep their simplification off.
bool KeepsSweepUnsimplified(QZ_class_t klass) {
  return klass == QZ_CLASS_bsurf || klass == QZ_CLASS_swept || klass == 4009;
}

QZ_VECTOR_t Qv(const TWPoint3 &p) { return {{p.x, p.y, p.z}}; }
TWPoint3 Tp(const QZ_VECTOR_t &v) { return {v.coord[0], v.coord[1], v.coord[2]}; }
TWVector3 Tv(const QZ_VECTOR_t &v) { return {v.coord[0], v.coord[1], v.coord[2]}; }

}  // namespace

bool ReadEdge(QZ_tag_t edge, EdgeRead *g) {
  QZ_VECTOR_t ends[2]{};
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  // A successful call can still yield no curve, and that counts as a failure too. The ends come in
  // curve order, so an edge with sense false starts at g->end, not at g->start.
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &g->curve, &g->klass, ends, &interval, &sense) != QZ_ERROR_no_errors ||
      !g->curve)
    return false;
  g->start = Tp(ends[0]);
  g->end = Tp(ends[1]);
  g->t0 = interval.value[0];
  g->t1 = interval.value[1];
  g->sense = sense != QZ_LOGICAL_false;
  return true;
}

bool CurvePoint(QZ_tag_t curve, double t, TWPoint3 *p, TWVector3 *tangent) {
  QZ_VECTOR_t at{}, tan{};
  if (QZ_CURVE_eval_with_tangent(curve, t, 0, &at, &tan) != QZ_ERROR_no_errors) return false;
  if (p) *p = Tp(at);
  if (tangent) *tangent = Tv(tan);
  return true;
}

bool CurveParam(QZ_tag_t curve, const TWPoint3 &p, double *t) {
  const QZ_VECTOR_t v = Qv(p);
  return QZ_CURVE_parameterise_vector(curve, &v, t) == QZ_ERROR_no_errors;
}

bool ClosestOnGeom(QZ_tag_t geom, const TWPoint3 &p, TWPoint3 *closest, double *distance, double *param) {
  const QZ_range_o_t options = TWSMMinimumRangeOptions(QZ_range_bound_none_c, 0.0);
  const QZ_VECTOR_t v = Qv(p);
  QZ_range_r_t range{};
  if (QZ_GEOM_range_vector(geom, &v, &options, &range) != QZ_ERROR_no_errors ||
      range.result != QZ_range_result_found_c)
    return false;
  if (closest) *closest = Tp(range.end[0].vector);
  if (distance) *distance = range.distance;
  // Only the first parameter is handed out. It fixes a point on a curve, but on a surface it is
  // just one of two, so surface callers should use the closest point instead.
  if (param) *param = range.end[0].parameters[0];
  return true;
}

bool SurfaceNormal(QZ_tag_t surface, const TWPoint3 &p, TWVector3 *normal) {
  QZ_VECTOR_t v = Qv(p);
  QZ_UV_t uv{};
  // A point slightly off the surface may have no parameters there, so it is replaced once by its
  // closest surface point and tried again. The normal is the surface's own; a face's orientation
  // on it plays no part.
  if (QZ_SURF_parameterise_vector(surface, &v, &uv) != QZ_ERROR_no_errors) {
    TWPoint3 q{};
    if (!ClosestOnGeom(surface, p, &q)) return false;
    v = Qv(q);
    if (QZ_SURF_parameterise_vector(surface, &v, &uv) != QZ_ERROR_no_errors) return false;
  }
  QZ_VECTOR_t at{}, n{};
  if (QZ_SURF_eval_with_normal(surface, uv, 0, 0, QZ_LOGICAL_false, &at, &n) != QZ_ERROR_no_errors) return false;
  *normal = TWUnitVector(Tv(n));
  return true;
}

QZ_class_t ClassOf(QZ_tag_t entity) {
  QZ_class_t klass = 0;
  // A class that cannot be read gives 0, so the line, circle and torus comparisons built on this
  // simply come out false.
  return QZ_ENTITY_ask_class(entity, &klass) == QZ_ERROR_no_errors ? klass : 0;
}
QZ_tag_t SurfaceOf(QZ_tag_t face) {
  QZ_tag_t s = 0;
  return QZ_FACE_ask_surf(face, &s) == QZ_ERROR_no_errors ? s : 0;
}
bool IsLine(QZ_tag_t curve) { return ClassOf(curve) == QZ_CLASS_line; }
bool IsCircle(QZ_tag_t curve) { return ClassOf(curve) == QZ_CLASS_circle; }
bool IsStraight(QZ_tag_t curve) {
  if (IsLine(curve)) return true;
  QZ_INTERVAL_t iv{};
  if (IsCircle(curve) || QZ_CURVE_ask_interval(curve, &iv) != QZ_ERROR_no_errors) return false;
  // Straight when every sample lies on the chord of its ends.
  TWPoint3 a{}, b{};
  if (!CurvePoint(curve, iv.value[0], &a) || !CurvePoint(curve, iv.value[1], &b)) return false;
  const double length = TWDistance(a, b);
  // Keeps the division below away from zero. It also turns down closed curves, whose ends coincide
  // and leave no chord to compare with.
  if (length < tw::kLinearTolerance) return false;
  const TWVector3 d = (b - a) / length;
  constexpr int kSamples = 8;
  for (int k = 1; k < kSamples; ++k) {
    TWPoint3 p{};
    // Takes the seven inner eighths of the interval: for 0 to 4 these are 0.5, 1 and so on up to
    // 3.5. The ends define the chord and need no test of their own.
    if (!CurvePoint(curve, iv.value[0] + k * (iv.value[1] - iv.value[0]) / kSamples, &p)) return false;
    const TWVector3 off = (p - a) - TWDot(p - a, d) * d;
    if (TWLength(off) > tw::kLinearTolerance) return false;
  }
  return true;
}

QZ_tag_t MakeLine(const TWPoint3 &p, const TWVector3 &direction) {
  const TWVector3 d = TWUnitVector(direction);
  const QZ_LINE_sf_t sf{{Qv(p), {{d.x, d.y, d.z}}}};
  QZ_tag_t line = 0;
  return QZ_LINE_create(&sf, &line) == QZ_ERROR_no_errors ? line : 0;
}

QZ_tag_t WireOfCurve(QZ_tag_t curve, double t0, double t1) {
  const QZ_INTERVAL_t bound{{t0, t1}};
  QZ_tag_t wire = 0;
  return TW_QZ_CURVE_make_wire_body(1, &curve, &bound, &wire) == QZ_ERROR_no_errors ? wire : 0;
}

QZ_tag_t SegmentWire(const TWPoint3 &a, const TWPoint3 &b) {
  const double length = TWDistance(a, b);
  if (length < tw::kLinearTolerance) return 0;
  CTWScratchEntity line(MakeLine(a, b - a));
  if (!line) return 0;
  double t0 = 0, t1 = 0;
  // A line made with a unit direction is parameterised by length from its base point. From (0,0,0)
  // to (3,4,0) the direction is (0.6, 0.8, 0) and the wire's bounds are 0 and 5.
  if (!CurveParam(line.Get(), a, &t0) || !CurveParam(line.Get(), b, &t1)) return 0;
  return WireOfCurve(line.Get(), t0, t1);
}

int SweepAlongCurve(QZ_tag_t profile, QZ_tag_t path, QZ_tag_t faceSurface, QZ_tag_t *body) {
  QZ_INTERVAL_t interval{};
  CTWScratchEntity copy;
  if (QZ_CURVE_ask_interval(path, &interval) != QZ_ERROR_no_errors ||
      QZ_ENTITY_copy(path, copy.Out()) != QZ_ERROR_no_errors)
    return kFail;
  // The wire is built on the copy, which also serves the imprint below, so the caller's path curve
  // is not itself made part of a body.
  CTWScratchBody wire(WireOfCurve(copy.Get(), interval.value[0], interval.value[1]));
  if (!wire) return kFail;
  // The path vertex nearest the profile's start.
  QZ_tag_t profileEdge = 0, pathEdge = 0;
  if (QZ_BODY_ask_first_edge(profile, &profileEdge) != QZ_ERROR_no_errors ||
      QZ_BODY_ask_first_edge(wire.Get(), &pathEdge) != QZ_ERROR_no_errors)
    return kFail;
  QZ_tag_t pv[2] = {0, 0}, wv[2] = {0, 0};
  double start[3];
  // The sweep is lined up by the first vertex of the profile's first edge, so a profile whose
  // first edge is closed and has no vertex fails here.
  if (QZ_EDGE_ask_vertices(profileEdge, pv) != QZ_ERROR_no_errors || !pv[0] || !TWSMGetVertexPoint(pv[0], start) ||
      QZ_EDGE_ask_vertices(pathEdge, wv) != QZ_ERROR_no_errors)
    return kFail;
  const TWPoint3 S{start[0], start[1], start[2]};
  QZ_tag_t lock = 0;
  double best = 0;
  for (QZ_tag_t v : wv) {
    double p[3];
    // An open path offers two vertices; a closed one may offer one or none, and the empty slots
    // are passed over. If none is left, lock stays 0 and the imprint below supplies the vertex.
    if (!v || !TWSMGetVertexPoint(v, p)) continue;
    const double d = TWDistance(S, TWPoint3{p[0], p[1], p[2]});
    if (!lock || d < best) lock = v, best = d;
  }
  if (!lock) {
    // A closed path without a vertex: one is imprinted where the profile starts.
    int imprinted = 0;
    if (!TWSMImprintPointOnEdge(pathEdge, copy.Get(), S, &imprinted)) return kFail;
    lock = imprinted;
  }
  QZ_BODY_make_swept_body_2_o_t options{};
  options.o_t_version = 12;
  options.alignment = 21560;
  options.simplify = KeepsSweepUnsimplified(ClassOf(faceSurface)) ? 21521 : 21520;
  options.topology_form = 21830;
  options.token_1 = 24310;
  options.tolerance = tw::kLinearTolerance;
  options.token_2 = 23600;
  options.token_3 = 23150;
  CTWResultRecord<QZ_BODY_swept_r_t, QZ_BODY_swept_r_f> swept;
  const int err = TW_QZ_BODY_make_swept_body_2(1, &profile, wire.Get(), &lock, &options, swept.Out());
  // Tested before the error code, so that a refused vertex keeps its own status even when the call
  // also reports an error. Callers can then tell it from a plain failure.
  if (swept->status == QZ_sweep_status_bad_vertex_c || swept->status == QZ_sweep_status_unmatched_c)
    return kRefusedSweep;
  if (err != QZ_ERROR_no_errors || swept->status != QZ_sweep_status_ok_c || !swept->body) return kFail;
  *body = std::exchange(swept.Get().body, 0);
  return 0;
}

QZ_tag_t IsoCurveThrough(QZ_tag_t surface, const TWPoint3 &p, bool runsInU) {
  const QZ_VECTOR_t v = Qv(p);
  QZ_UV_t uv{};
  if (QZ_SURF_parameterise_vector(surface, &v, &uv) != QZ_ERROR_no_errors) return 0;
  QZ_tag_t curve = 0;
  // To run in u the curve holds v fixed, hence the v parameter and the v-isoparam call. Unlike the
  // normal reader, this does not fall back on the closest point.
  const QZ_error_t err = runsInU ? QZ_SURF_make_curve_v_isoparam(surface, uv.param[1], &curve)
                                 : QZ_SURF_make_curve_u_isoparam(surface, uv.param[0], &curve);
  return err == QZ_ERROR_no_errors ? curve : 0;
}

bool IsoTangents(QZ_tag_t surface, const TWPoint3 &p, TWVector3 *tanU, TWVector3 *tanV) {
  double u[3], v[3];
  if (!TWSMGetIsoparamTangentsAtPoint(surface, p, u, v)) return false;
  *tanU = {u[0], u[1], u[2]};
  *tanV = {v[0], v[1], v[2]};
  return true;
}

}  // namespace twdeform
