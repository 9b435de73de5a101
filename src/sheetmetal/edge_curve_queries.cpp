/*
 * Answers geometric questions about single edges and curves: nearest point, tangents, ray hits,
 * projection onto a face, mid point and end points. Curves are evaluated by parameter, and the
 * tangent functions then turn the result to the edge's own direction through the sense flag. The
 * tangent variants at a vertex share TWSMGetEdgeTangentAwayFromVertex, the mid point relies on
 * TWGetClosestPointOnTopol, and the end-point query picks its edge with TWSMGetLayerFaceOfEdge.
 * The functions keep no state between calls. Scratch entities are held by EntityGuard, so early
 * returns delete them too.
 */
#include "sheetmetal/edge_curve_queries.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/module_values.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"

int TWSMGetLayerFaceOfEdge(int edge) {
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  // The count test also keeps the two index accesses below within the returned array.
  if (QZ_EDGE_ask_faces(edge, &n, faces.out()) || n != 2) return 0;
  const bool layer0 = TWSMHasSMLayerFaceAttribute(faces[0], nullptr) != 0;
  const bool layer1 = TWSMHasSMLayerFaceAttribute(faces[1], nullptr) != 0;
  // Equal flags mean both or neither; past this test exactly one is set, so layer0 alone picks the
  // face.
  if (layer0 == layer1) return 0;
  return layer0 ? faces[0] : faces[1];
}

namespace {

// Starting value for the best distance, so a hit at this distance or beyond counts as a miss.
constexpr double kFarthestRayHit = 100000.0;
// Reach of the sweep for a unit direction. The direction is multiplied without being normalised,
// so its length scales the reach, and the face must lie on the side it points to.
constexpr double kSweepLength = 1000.0;
constexpr double kTwoPi = 2.0 * tw::kPi;


// Deletes the kernel entity on every path.
struct EntityGuard {
  QZ_tag_t tag = 0;
  ~EntityGuard() {
    if (tag) TWDeleteScratch(tag);  // a failed clean-up leaves only a stray entity
  }
};

}  // namespace

int TWGetClosestPointOnTopol(int entity, double x, double y, double z, double out[3]) {
  const QZ_VECTOR_t p{{x, y, z}};
  QZ_range_r_t range{};
  const int err = QZ_TOPOL_range_vector(entity, &p, nullptr, &range);
  // Writing zeros on failure keeps a caller that ignores the status from reading stale values.
  for (int i = 0; i < 3; ++i) out[i] = err == QZ_ERROR_no_errors ? range.end[0].vector.coord[i] : 0.0;
  return err;
}

int TWSMGetEdgeTangentAwayFromVertex(int edge, int vertex, double out[3]) {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  int err = QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense);
  if (err) return err;
  QZ_tag_t vertices[2] = {0, 0};
  if ((err = QZ_EDGE_ask_vertices(edge, vertices))) return err;
  // The interval follows the curve while the vertices follow the edge, so a reversed edge pairs
  // vertices[0] with the high parameter. On an edge closed at one vertex the last test stops the
  // second case from matching, and a reversed closed edge takes the high end. The vertex must
  // belong to the edge, since any other falls through to the high end as well.
  const bool atStart = (vertex == vertices[0] && sense) || (vertex == vertices[1] && !sense && vertices[0] != vertices[1]);
  QZ_VECTOR_t p[2];
  if ((err = QZ_CURVE_eval(curve, atStart ? interval.value[0] : interval.value[1], 1, p))) return err;
  double t[3] = {p[1].coord[0], p[1].coord[1], p[1].coord[2]};
  const double length = std::sqrt(TWDotProductXYZ(t, t));
  // A vanishing derivative has no direction and would divide by zero below.
  if (length <= 0.0) return QZ_ERROR_bad_argument;
  // The derivative points into the edge at the low end and out of it at the high end. With a
  // derivative of (2,0,0) the result is (1,0,0) at the low end and (-1,0,0) at the high end.
  for (int i = 0; i < 3; ++i) out[i] = (atStart ? 1.0 : -1.0) * t[i] / length;
  return 0;
}

int TWSMGetEdgeTangentAwayFromVertexOrZero(int edge, int vertex, double out[3]) {
  const int err = TWSMGetEdgeTangentAwayFromVertex(edge, vertex, out);
  if (err) out[0] = out[1] = out[2] = 0.0;
  return err;
}

int TWSMGetEdgeTangentDirection(int edge, int vertex, TWVector3 *out) {
  double t[3];
  const int err = TWSMGetEdgeTangentAwayFromVertex(edge, vertex, t);
  if (!err) *out = TWVector3{t[0], t[1], t[2]};
  return err;
}

int TWSMGetEdgeTangentAtPoint(int edge, TWPoint3 point, double out[3]) {
  QZ_tag_t curve = 0;
  QZ_logical_t sense = QZ_LOGICAL_true;
  int err = QZ_EDGE_ask_oriented_curve(edge, &curve, &sense);
  if (err) return err;
  const QZ_VECTOR_t at{{point.x, point.y, point.z}};
  double t = 0;
  QZ_VECTOR_t p{}, tangent{};
  if ((err = QZ_CURVE_parameterise_vector(curve, &at, &t)) || (err = QZ_CURVE_eval_with_tangent(curve, t, 0, &p, &tangent)))
    return err;
  for (int i = 0; i < 3; ++i) out[i] = sense ? tangent.coord[i] : -tangent.coord[i];
  return 0;
}

int TWIntersectRayWithCurve(int curve, double ox, double oy, double oz, double dx, double dy, double dz, double out[3]) {
  QZ_LINE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{ox, oy, oz}};
  sf.basis_set.axis = QZ_VECTOR_t{{dx, dy, dz}};
  EntityGuard line;
  int err = QZ_LINE_create(&sf, &line.tag);
  if (err) return err;
  QZ_INTERVAL_t lineInterval{}, curveInterval{};
  if ((err = QZ_CURVE_ask_interval(line.tag, &lineInterval)) || (err = QZ_CURVE_ask_interval(curve, &curveInterval)))
    return err;
  TWKernelArray<QZ_VECTOR_t> points;
  TWKernelArray<double> p1, p2;
  TWKernelArray<int> types;
  if ((err = QZ_CURVE_intersect_curve(line.tag, &lineInterval, curve, &curveInterval, nullptr, points.count_out(),
                                      points.out(), p1.out(), p2.out(), types.out())))
    return err;
  const double d[3] = {dx, dy, dz};
  double best = kFarthestRayHit;
  bool found = false;
  // The nearest accepted hit wins. With the origin at 0 and direction +x, hits at -3, 7 and 2 are
  // skipped, taken, and then replaced by 2.
  for (int i = 0; i < points.count(); ++i) {
    const double v[3] = {points[i].coord[0] - ox, points[i].coord[1] - oy, points[i].coord[2] - oz};
    const double distance = std::sqrt(TWDotProductXYZ(v, v));
    // Within the length tolerance of the origin the sign of the dot product is only rounding
    // noise, so such a hit is kept on either side.
    if (distance > tw::kLengthTolerance && TWDotProductXYZ(v, d) < 0) continue;  // behind the origin
    if (distance < best) {
      best = distance, found = true;
      for (int k = 0; k < 3; ++k) out[k] = points[i].coord[k];
    }
  }
  return found ? 0 : TW_RAY_MISSES_CURVE;
}

int TWSMProjectCurveOntoSheetBySweep(TWSMCurveProjection a) {
  if (!a.outCurve || !a.outInterval) return QZ_ERROR_bad_argument;
  const QZ_INTERVAL_t bounds{{a.interval[0], a.interval[1]}};
  const QZ_tag_t curve = a.curve;
  EntityGuard swept, sheet;
  int err = QZ_CURVE_make_wire_body(1, &curve, &bounds, &swept.tag);
  if (err) return err;
  const QZ_VECTOR_t path{{kSweepLength * a.direction[0], kSweepLength * a.direction[1], kSweepLength * a.direction[2]}};
  // The sweep turns the wire body into a sheet in place, so the one guard covers both.
  if ((err = QZ_BODY_sweep(swept.tag, &path, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr))) return err;
  const QZ_tag_t face = a.face;
  // Imprinting adds edges to its target; a separate sheet body keeps them off the part's own face.
  if ((err = QZ_FACE_make_sheet_body(1, &face, &sheet.tag))) return err;
  QZ_BODY_imprint_o_t options{};
  options.o_t_version = 3;
  CTWResultRecord<QZ_imprint_r_t, QZ_imprint_r_f> results;
  err = QZ_BODY_imprint_body(sheet.tag, swept.tag, &options, results.Out());
  // This status stays when the imprint works but gives no edge, as when the sweep misses the face,
  // or several, as when a hole splits the cut.
  int status = err ? err : TW_PROJECTION_NOT_ONE_EDGE;
  if (!err && results->n_target_edges == 1) {
    QZ_tag_t edgeCurve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t interval{};
    QZ_logical_t sense = QZ_LOGICAL_true;
    status = QZ_EDGE_ask_geometry(results->target_edges[0], QZ_LOGICAL_true, &edgeCurve, &klass, ends, &interval, &sense);
    QZ_tag_t copy = 0;
    // The edge's curve goes away with the sheet body on return, so the caller receives a copy.
    if (!status) status = QZ_ENTITY_copy(edgeCurve, &copy);
    if (!status) {
      *a.outCurve = copy;
      a.outInterval[0] = interval.value[0];
      a.outInterval[1] = interval.value[1];
    }
  }
  return status;
}

int TWSMGetEdgeMidPointBetweenPoints(int edge, double ax, double ay, double az, double bx, double by, double bz,
                                     double out[3]) {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t e{}, c{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  int err = QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &e, &sense);
  if (err || (err = QZ_CURVE_ask_interval(curve, &c))) return err;
  // The upper end of the curve's range serves as its period, which fits a closed curve whose
  // parameter starts at 0.
  const double period = c.value[1];
  double t[2];
  const double pts[2][3] = {{ax, ay, az}, {bx, by, bz}};
  for (int i = 0; i < 2; ++i) {
    double foot[3];
    if ((err = TWGetClosestPointOnTopol(edge, pts[i][0], pts[i][1], pts[i][2], foot))) return err;
    const QZ_VECTOR_t p{{foot[0], foot[1], foot[2]}};
    if ((err = QZ_CURVE_parameterise_vector(curve, &p, &t[i]))) return err;
    // Brings a parameter from before the edge's start into its range. On a circle edge from 5.5 to
    // 7.5, a point at 0.5 becomes about 6.78.
    if (t[i] < e.value[0] - tw::kParameterTolerance) t[i] += period;
  }
  double angle = 0.0;
  if (klass == QZ_CLASS_circle) {
    // On a circle edge starting at 0, the seam point may come back as 2 pi; it is set to 0 so that
    // the comparisons below see one value.
    for (double &ti : t)
      if (std::fabs(ti - kTwoPi) < tw::kAngleTolerance && std::fabs(e.value[0]) < tw::kAngleTolerance) ti = 0.0;
    int attribute = 0;
    // On a full turn both arcs between the points lie on the edge, and the sign of the bend angle
    // chooses one. On a shorter edge the angle stays 0 and the plain mean is used.
    if (std::fabs(kTwoPi - (e.value[1] - e.value[0])) < tw::kAngleTolerance && TWSMHasSMBendAttribute(edge, &attribute) &&
        (err = TWSMFABAttrGetBendAngle(&attribute, &angle)))
      return err;
  }
  if (std::fabs(angle) > tw::kAngleTolerance) {
    // A positive angle runs from A to B with rising parameter. For 5 and 1 it moves 1 to about
    // 7.28, giving a mean of 6.14; a negative angle leaves them alone, giving 3.
    if (angle > 0 && t[0] > t[1]) t[1] += kTwoPi;
    if (angle < 0 && t[0] < t[1]) t[0] += kTwoPi;
  }
  double m = (t[0] + t[1]) / 2;
  // The shifts can carry the mean past the period: 6 and 1 with a positive angle give about 6.64,
  // which becomes 0.36.
  if (m > period + tw::kParameterTolerance) m -= period;
  QZ_VECTOR_t p{};
  if ((err = QZ_CURVE_eval(curve, m, 0, &p))) return err;
  for (int i = 0; i < 3; ++i) out[i] = p.coord[i];
  return 0;
}

PartOutcome TWSMGetLayerEdgeEndPoints(PartOutcome *outcome, int entity, TWPoint3 *start, TWPoint3 *end) {
  const auto answer = [&](int status) {
    if (outcome) KrMSetOutcome(outcome, status);
    return KrMSetOutcome(status);
  };
  TAG_LIST edges;
  if (!start || !end || !query_topology(entity, TWEdgeClass, &edges)) return answer(TW_E_FAIL);
  for (int edge : edges.to_vector()) {
    if (!TWSMGetLayerFaceOfEdge(edge)) continue;
    QZ_tag_t vertices[2] = {0, 0};
    double a[3], b[3];
    // The first edge with a layer face decides: if its vertices cannot be read the query fails
    // without trying the next edge, and start and end stay unwritten.
    if (QZ_EDGE_ask_vertices(edge, vertices) != QZ_ERROR_no_errors || !vertices[0] || !vertices[1] ||
        TWGetVertexPoint(vertices[0], a) != 0 || TWGetVertexPoint(vertices[1], b) != 0)
      return answer(TW_E_FAIL);
    *start = TWPoint3{a[0], a[1], a[2]};
    *end = TWPoint3{b[0], b[1], b[2]};
    return answer(TW_OK);
  }
  return answer(TW_E_FAIL);
}
