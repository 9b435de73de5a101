/*
 * Collects the lower-level steps of bend modelling: reading bend values, tracking entities by a
 * temporary index, comparing and building curves, and cutting wires into sheets. The index
 * attribute ties the tracking to the rebuilding, since TWSMTransferEdgeCurveAndData carries it
 * from an old edge to its replacement. TWSMRebuildSheetFaceTopology sits on top and uses that
 * transfer together with the cylinder replacement. Result conventions differ between functions:
 * some return 1 or true for success, others 0 or a kernel error code, so check each one before
 * testing its result.
 */
#include "sheetmetal/bend_geometry_helpers.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/edge_curve_queries.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/sm_distances.h"
#include "sheetmetal/temp_index_attribute.h"

namespace {

// Circles closer than this in radius are one circle.
constexpr double kRadiusTolerance = tw::kLinearTolerance / 10;
constexpr double kEdgeLengthRatio = 2e-5;  // relative to the summed lengths, so it has no length unit
constexpr double kEndTolerance = 10 * tw::kLinearTolerance;
constexpr double kDeviationTolerance = 10 * tw::kPointTolerance;
// The result of TWSMIntersectCurves when the curves neither cross in a single point nor come
// within the linear tolerance of each other.
constexpr int kNoIntersection = 67;
// The kernel's loop kind of a face bounded by one ring.
constexpr int kRingLoop = 5414;
// An open edge: its start point is carried over with its curve.
constexpr int kPointEdgeType = QZ_EDGE_open_c;

double Distance(const double a[3], const double b[3]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

bool ClassOf(int entity, QZ_class_t *klass) { return QZ_ENTITY_ask_class(entity, klass) == QZ_ERROR_no_errors; }

// The first integer of each of the entity's temporary index attributes, in order.
bool TempIndexAttributes(int entity, std::vector<int> *attributes) {
  // The list receives the attribute tags themselves; TWSMGetSMTempIndex then reads the integer out
  // of the first one. Without a definition the answer is false, while an entity that has no such
  // attribute may still give true with an empty list.
  const int def = TWGetTemporarySMIndexAttributeDef();
  if (!def) return false;
  int n = 0;
  TWKernelArray<int> list;
  if (QZ_ENTITY_ask_attribs(entity, def, &n, list.out()) != QZ_ERROR_no_errors) return false;
  attributes->assign(list.get(), list.get() + n);
  return true;
}

int BendValue(int face, int (*read)(int *, double *), double *value) {
  int attribute = 0;
  // An ordinary bend attribute is tried first and a deformed one second; the same reader serves
  // both. The reader's 0 for success is turned into 1 here, so a face that is no bend and a failed
  // read both give 0.
  if (!TWSMHasSMBendAttribute(face, &attribute) && !TWSMHasSMDeformBendAttribute(face, &attribute)) return 0;
  return read(&attribute, value) == 0 ? 1 : 0;
}

QZ_range_o_t PointRangeOptions() { return TWSMMinimumRangeOptions(QZ_range_bound_none_c, 0.0); }

// Deletes the entities on every path.
struct Doomed {
  // Tags are added as soon as an entity is made, so that an early return in the middle of a
  // function still deletes it. Zero tags are skipped.
  std::vector<QZ_tag_t> tags;
  ~Doomed() {
    for (QZ_tag_t t : tags)
      if (t) TWDeleteScratch(t);  // a leftover entity only wastes memory
  }
};

}  // namespace

int TWSMGetBendNF(int face, double *nf) { return nf ? BendValue(face, TWSMFABAttrGetNF, nf) : 0; }
int TWSMGetBendRadius(int face, double *radius) { return radius ? BendValue(face, TWSMFABAttrGetRadius, radius) : 0; }

bool TWSMGetSMTempIndex(int entity, int *index) {
  std::vector<int> attributes;
  if (!TempIndexAttributes(entity, &attributes) || attributes.empty()) return false;
  int n = 0;
  TWKernelArray<int> ints;
  if (QZ_ATTRIB_ask_ints(attributes.front(), 0, &n, ints.out()) != QZ_ERROR_no_errors || n < 1) return false;
  // The index pointer may be null, which makes the call a plain test for a readable index. If the
  // entity carries several index attributes, the first one counts.
  if (index) *index = ints[0];
  return true;
}

int TWSMRemoveSMTempIndex(int entity) {
  const int def = TWGetTemporarySMIndexAttributeDef();
  int deleted = 0;
  // The number deleted is not looked at, so the result tells whether the call succeeded and not
  // whether there was an index to remove.
  return def && QZ_ENTITY_delete_attribs(entity, def, &deleted) == QZ_ERROR_no_errors ? 1 : 0;
}

int TWSMFindEdgesWithSMTempIndex(int part, int index, TAG_LIST *edges) {
  if (!edges) return TW_E_INVALIDARG;
  edges->purge();
  const int def = TWGetTemporarySMIndexAttributeDef();
  // Without a definition no index attribute can be looked up, so the list stays empty and this
  // counts as success.
  if (!def) return TW_OK;
  int n = 0;
  TWKernelArray<int> attributes;
  if (QZ_PART_ask_all_attribs(part, def, &n, attributes.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  for (int i = 0; i < n; ++i) {
    int owner = 0, count = 0;
    QZ_class_t klass = 0;
    TWKernelArray<int> ints;
    if (QZ_ATTRIB_ask_owner(attributes[i], &owner) != QZ_ERROR_no_errors || !ClassOf(owner, &klass) ||
        QZ_ATTRIB_ask_ints(attributes[i], 0, &count, ints.out()) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
    // Faces can carry the same index, so the owner's class is checked as well. A failed query
    // further on returns TW_E_FAIL but leaves the edges added so far in the list.
    if (klass == QZ_CLASS_edge && count > 0 && ints[0] == index) edges->add(owner);
  }
  return TW_OK;
}

int TWSMFindUnattributedFaceWithIndexedEdge(int body, int entity, int *face) {
  int edge = 0;
  TAG_LIST faces;
  // The index stored on the entity is used here as the tag of an edge: it is looked up directly
  // among the edges of each face.
  if (!face || !TWSMGetSMTempIndex(entity, &edge) || !query_topology(body, TWFaceClass, &faces)) return TW_E_FAIL;
  for (int f : faces.to_vector()) {
    // A face with any of these five attributes already has its role in the sheet metal part and is
    // passed over, even if it holds the edge. The first remaining face that has the edge is the
    // answer.
    if (TWSMHasSMFaceAttribute(f, nullptr) || TWSMHasSMBendAttribute(f, nullptr) ||
        TWSMHasSMDeformFaceAttribute(f, nullptr) || TWSMHasSMDeformBendAttribute(f, nullptr) ||
        TWSMHasSMDeformWebAttribute(f, nullptr))
      continue;
    TAG_LIST edges;
    if (!query_topology(f, TWEdgeClass, &edges)) return TW_E_FAIL;
    if (edges.find(edge) >= 0) {
      *face = f;
      return TW_OK;
    }
  }
  return TW_E_FAIL;
}

// Turns the 0 for success of the kernel access call into 1.
int TWSMGetVertexPoint(int vertex, double out[3]) { return TWGetVertexPoint(vertex, out) == 0 ? 1 : 0; }

double TWSMGetDistanceFromPointToGeom(TWPoint3 point, int geometry) {
  const QZ_VECTOR_t p{{point.x, point.y, point.z}};
  const QZ_range_o_t options = PointRangeOptions();
  QZ_range_r_t range{};
  // A failed query also gives 0.0, so a zero result does not prove that the point lies on the
  // geometry.
  if (QZ_GEOM_range_vector(geometry, &p, &options, &range) != QZ_ERROR_no_errors ||
      range.result != QZ_range_result_found_c)
    return 0.0;
  return range.distance;
}

double TWSMProjectPointOnLine(TWPoint3 point, TWPoint3 origin, TWVector3 direction, double foot[3]) {
  // The result is the distance from the point to its foot, which TWSMAreCurvesCoincident relies on
  // when it calls the same projection.
  return TWProjectPointOntoLine(point, origin, direction, foot);
}

namespace {

void Transpose16(const double m[16], double out[16]) {
  // Element 4i + j moves to 4j + i, so m[3] ends up in out[12]. The two arrays must be different,
  // because entries would otherwise be overwritten before they are read.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[4 * j + i] = m[4 * i + j];
}

}  // namespace

int TWSMMakeTransformFromKernelMatrix(const double m[16], TWTmat *out) {
  double t[16];
  // The kernel's matrix and the math library's matrix have rows and columns exchanged.
  // TWMatrixToArrayTransposed does the same exchange on the way back.
  Transpose16(m, t);
  return TWMathTmatFromMatrix4(t, out);
}

void TWMatrixToArrayTransposed(const TWTmat &transform, double out[16]) {
  double m[16];
  TWMathTmatToMatrix4(transform, m);
  Transpose16(m, out);
}

bool TWSMAreCurvesCoincident(int curveA, int curveB) {
  // Equal tags settle the matter for a curve of any class. Beyond that, lines are compared with
  // lines and circles with circles, as whole curves without regard to the intervals in use; other
  // classes give false.
  if (curveA && curveA == curveB) return true;
  QZ_class_t a = 0, b = 0;
  if (!ClassOf(curveA, &a) || !ClassOf(curveB, &b) || a != b) return false;
  if (a == QZ_CLASS_line) {
    QZ_LINE_sf_t la, lb;
    if (QZ_LINE_ask(curveA, &la) != QZ_ERROR_no_errors || QZ_LINE_ask(curveB, &lb) != QZ_ERROR_no_errors) return false;
    // The absolute value makes lines that run opposite ways count as parallel: axes (1,0,0) and
    // (-1,0,0) have the dot product -1 and pass.
    if (std::fabs(1 - std::fabs(TWDotProductXYZ(la.basis_set.axis.coord, lb.basis_set.axis.coord))) > tw::kLinearTolerance)
      return false;
    const auto toLine = [](const QZ_LINE_sf_t &from, const QZ_LINE_sf_t &onto) {
      double foot[3];
      const double *o = from.basis_set.location.coord, *p = onto.basis_set.location.coord,
                   *d = onto.basis_set.axis.coord;
      return TWProjectPointOntoLine(TWPoint3{o[0], o[1], o[2]}, TWPoint3{p[0], p[1], p[2]}, TWVector3{d[0], d[1], d[2]},
                                    foot);
    };
    // Each line's location is measured against the other line. The axes may differ by a small
    // angle, so one location close to the other line does not ensure the reverse when the two
    // locations are far apart.
    if (toLine(la, lb) > tw::kLinearTolerance) return false;
    return toLine(lb, la) <= tw::kLinearTolerance;
  }
  if (a == QZ_CLASS_circle) {
    QZ_CIRCLE_sf_t ca, cb;
    if (QZ_CIRCLE_ask(curveA, &ca) != QZ_ERROR_no_errors || QZ_CIRCLE_ask(curveB, &cb) != QZ_ERROR_no_errors)
      return false;
    if (std::fabs(ca.radius - cb.radius) > kRadiusTolerance) return false;
    // Equal radii are not enough: the centres must agree and the axes be parallel, in either
    // sense, or the circles would lie in different planes.
    return Distance(ca.basis_set.location.coord, cb.basis_set.location.coord) <= tw::kLinearTolerance &&
           std::fabs(1 - std::fabs(TWDotProductXYZ(ca.basis_set.axis.coord, cb.basis_set.axis.coord))) <= tw::kLinearTolerance;
  }
  return false;
}

int TWSMGetIsoparamTangentsAtPoint(int surface, TWPoint3 point, double tanU[3], double tanV[3]) {
  const QZ_VECTOR_t p{{point.x, point.y, point.z}};
  QZ_UV_t uv{};
  if (QZ_SURF_parameterise_vector(surface, &p, &uv) != QZ_ERROR_no_errors) return 0;
  Doomed curves;
  QZ_tag_t alongU = 0, alongV = 0;
  // The names cross over: the curve of constant v is the one along which u changes, so its tangent
  // is the u tangent, and the other way round below. Both curves are temporary and are deleted on
  // return.
  if (QZ_SURF_make_curve_v_isoparam(surface, uv.param[1], &alongU) != QZ_ERROR_no_errors) return 0;
  curves.tags.push_back(alongU);
  if (QZ_SURF_make_curve_u_isoparam(surface, uv.param[0], &alongV) != QZ_ERROR_no_errors) return 0;
  curves.tags.push_back(alongV);
  // tanU is filled before the second curve is evaluated, so a result of 0 can leave it written.
  for (const auto &[curve, out] : {std::pair{alongU, tanU}, std::pair{alongV, tanV}}) {
    double t = 0;
    QZ_VECTOR_t at{}, tangent{};
    if (QZ_CURVE_parameterise_vector(curve, &p, &t) != QZ_ERROR_no_errors ||
        QZ_CURVE_eval_with_tangent(curve, t, 0, &at, &tangent) != QZ_ERROR_no_errors)
      return 0;
    for (int i = 0; i < 3; ++i) out[i] = tangent.coord[i];
  }
  return 1;
}

int TWSMMakeSPCurveOnSurface(int *curve, double interval[2], int surface) {
  if (!curve || !interval) return QZ_ERROR_bad_argument;
  const QZ_INTERVAL_t in{{interval[0], interval[1]}};
  const QZ_CURVE_make_spcurves_o_t options{1, 10 * tw::kLinearTolerance};
  int n = 0;
  TWKernelArray<QZ_tag_t> spcurves;
  TWKernelArray<QZ_INTERVAL_t> intervals;
  const int err = QZ_CURVE_make_spcurves(*curve, &in, surface, &options, &n, spcurves.out(), intervals.out());
  // The curve and interval are replaced when exactly one piece comes back. With another count the
  // inputs stay although the result is still 0, so a caller can tell by comparing the tag. The
  // original curve is not deleted, but its tag is overwritten and must be kept by a caller who
  // still needs it.
  if (err == QZ_ERROR_no_errors && n == 1) {
    *curve = spcurves[0];
    interval[0] = intervals[0].value[0];
    interval[1] = intervals[0].value[1];
  }
  return err;
}

int TWSMIntersectCurves(int curveA, int curveB, double point[3]) {
  QZ_INTERVAL_t ia{}, ib{};
  int err = QZ_CURVE_ask_interval(curveA, &ia);
  if (!err) err = QZ_CURVE_ask_interval(curveB, &ib);
  if (err) return err;
  const QZ_intersect_o_t options{1, 0.0};
  int n = 0;
  TWKernelArray<QZ_VECTOR_t> points;
  TWKernelArray<double> pa, pb;
  TWKernelArray<int> types;
  err = QZ_CURVE_intersect_curve(curveA, &ia, curveB, &ib, &options, &n, points.out(), pa.out(), pb.out(), types.out());
  if (err) return err;
  // A single crossing is taken as it is. With none or several, the closest approach of the two
  // curves decides, which also catches curves that miss each other by less than the tolerance.
  if (n == 1) {
    for (int i = 0; i < 3; ++i) point[i] = points[0].coord[i];
    return 0;
  }
  const QZ_range_o_t rangeOptions = PointRangeOptions();
  QZ_range_r_t range{};
  err = QZ_GEOM_range(curveA, curveB, &rangeOptions, &range);
  if (err) return err;
  if (range.result != QZ_range_result_found_c || range.distance >= tw::kLinearTolerance) return kNoIntersection;
  // The closest approach has one end on each curve; the one on curveA is returned.
  for (int i = 0; i < 3; ++i) point[i] = range.end[0].vector.coord[i];
  return 0;
}

int TWSMOffsetCurveBySweep(int curve, const double direction[3], int flag, double distance, int *out) {
  if (!out || !direction) return QZ_ERROR_bad_argument;
  QZ_INTERVAL_t interval{};
  QZ_VECTOR_t S{}, t{};
  int err = QZ_CURVE_ask_interval(curve, &interval);
  if (!err) err = QZ_CURVE_eval_with_tangent(curve, interval.value[0], 0, &S, &t);
  if (err) return err;
  double v[3], unit[3];
  // The flag sets the order of the cross product and so the side. With tangent (1,0,0), direction
  // (0,0,1) and distance 2, a zero flag shifts by (0,2,0) and a non-zero flag by (0,-2,0). The
  // tangent is taken at the start of the curve, and the whole curve moves by that one shift.
  const double *a = flag ? t.coord : direction, *b = flag ? direction : t.coord;
  v[0] = a[1] * b[2] - a[2] * b[1];
  v[1] = a[2] * b[0] - a[0] * b[2];
  v[2] = a[0] * b[1] - a[1] * b[0];
  TWNormaliseVector(unit, v);
  // Sweeping the curve along a straight path moves it rigidly: its far edge is the curve
  // translated by the path, so the translation gives the same curve without the sheet.
  const QZ_VECTOR_t by{{distance * unit[0], distance * unit[1], distance * unit[2]}};
  QZ_tag_t shift = 0, moved = 0;
  err = QZ_TRANSF_create_translation(&by, &shift);
  if (err) return err;
  err = QZ_GEOM_transform(curve, shift, tw::kLinearTolerance, &moved);
  TWDeleteScratch(shift);  // a leftover transform only wastes memory
  // The moved curve goes to the caller, who has to delete it; the input curve stays where it was.
  if (!err) *out = moved;
  return err;
}

int TWSMGetEdgeTangentAtVertex(int edge, int vertex, double tangent[3]) {
  return TWSMGetEdgeTangentAwayFromVertex(edge, vertex, tangent);
}

int TWSMImprintPointOnEdge(int edge, int curve, TWPoint3 point, int *vertex) {
  const QZ_POINT_sf_t sf{{{point.x, point.y, point.z}}};
  Doomed made;
  QZ_tag_t p = 0, newEdge = 0;
  if (QZ_POINT_create(&sf, &p) != QZ_ERROR_no_errors) return 0;
  // The point serves the imprint and is deleted on return.
  made.tags.push_back(p);
  QZ_tag_t v = 0;
  if (QZ_EDGE_imprint_point(edge, p, &v, &newEdge) != QZ_ERROR_no_errors) return 0;
  // From here on the edge is already split, so a later 0 does not mean that nothing happened: the
  // vertex is in the model and its tag has been handed out.
  if (vertex) *vertex = v;
  QZ_tag_t edgeCurve = 0;
  QZ_logical_t orientation = QZ_LOGICAL_true;
  double te = 0, tc = 0;
  QZ_VECTOR_t at{}, de{}, dc{};
  if (QZ_EDGE_ask_oriented_curve(edge, &edgeCurve, &orientation) != QZ_ERROR_no_errors ||
      QZ_CURVE_parameterise_vector(edgeCurve, &sf.position, &te) != QZ_ERROR_no_errors ||
      QZ_CURVE_eval_with_tangent(edgeCurve, te, 0, &at, &de) != QZ_ERROR_no_errors ||
      QZ_CURVE_parameterise_vector(curve, &sf.position, &tc) != QZ_ERROR_no_errors ||
      QZ_CURVE_eval_with_tangent(curve, tc, 0, &at, &dc) != QZ_ERROR_no_errors)
    return 0;
  // The curve's tangent gives the edge's direction once the sense is applied. With both tangents
  // (1,0,0) and the sense false, the product is -1 and the edge is reversed to run along the given
  // curve; a product of 0 leaves it alone.
  const double along = TWDotProductXYZ(de.coord, dc.coord) * (orientation ? 1 : -1);
  if (along < 0 && QZ_EDGE_reverse(edge) != QZ_ERROR_no_errors) return 0;
  return 1;
}

bool TWSMAreEdgesNearlyCoincident(int edgeA, int edgeB) {
  double lengths[2], ends[2][6];
  for (int k = 0; k < 2; ++k) {
    const int edge = k ? edgeB : edgeA;
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t e[2];
    QZ_INTERVAL_t interval{};
    QZ_logical_t sense = QZ_LOGICAL_true;
    if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, e, &interval, &sense) != QZ_ERROR_no_errors ||
        QZ_CURVE_find_length(curve, &interval, &lengths[k]) != QZ_ERROR_no_errors ||
        !TWSMGetEdgeEndPoints(edge, ends[k]))
      return false;
  }
  const double sum = lengths[0] + lengths[1];
  // Lengths 100 and 100.003 differ by 1.5e-5 of their sum and pass; 100 and 100.005 give 2.5e-5
  // and fail. The test on the sum comes first because the division needs it.
  if (sum <= 0 || std::fabs(lengths[1] - lengths[0]) / sum > kEdgeLengthRatio) return false;
  for (int b = 0; b < 2; ++b) {
    const double *q = ends[1] + 3 * b;
    // An end of B may lie at either end of A, so edges that run opposite ways can still match.
    if (Distance(q, ends[0]) > kEndTolerance && Distance(q, ends[0] + 3) > kEndTolerance) return false;
  }
  const QZ_EDGE_find_deviation_o_t options{1};
  int n = 0;
  TWKernelArray<double> deviations;
  // Length and ends alone cannot tell two arcs apart that bulge to opposite sides of the same
  // chord; the deviation between the edges does.
  if (QZ_EDGE_find_deviation(edgeA, edgeB, &options, &n, deviations.out(), nullptr, nullptr) != QZ_ERROR_no_errors ||
      n < 1)
    return false;
  return deviations[0] <= kDeviationTolerance;
}

bool TWSMDoFacesFaceSameWay(int faceA, int faceB) {
  TAG_LIST edges;
  double mid[3], na[3], nb[3];
  // The normals are compared near one place: the midpoint of A's first edge and the point of B
  // closest to it. For curved faces the answer therefore holds there and not for the faces as a
  // whole.
  if (!query_topology(faceA, TWEdgeClass, &edges) || edges.valid_count() == 0 ||
      TWSMGetEdgeMidPoint(edges.to_vector().front(), mid) != 0 || !TWGetFaceNormalAtPoint(faceA, mid, na))
    return false;
  const QZ_VECTOR_t p{{mid[0], mid[1], mid[2]}};
  const QZ_range_o_t options = PointRangeOptions();
  QZ_range_r_t range{};
  if (QZ_TOPOL_range_vector(faceB, &p, &options, &range) != QZ_ERROR_no_errors ||
      !TWGetFaceNormalAtPoint(faceB, range.end[0].vector.coord, nb))
    return false;
  // Perpendicular normals give 0 and so count as not facing the same way.
  return TWDotProductXYZ(na, nb) > 0;
}

int TWSMGetLastFaceOfBody(int body, int *face) {
  if (!face) return QZ_ERROR_bad_argument;
  QZ_tag_t f = 0;
  int err = QZ_BODY_ask_first_face(body, &f);
  // *face is overwritten at each step and so ends as the last face. A body without faces leaves it
  // untouched, and an error on the way leaves the last face reached.
  while (!err && f) {
    *face = f;
    err = QZ_FACE_ask_next_in_body(f, &f);
  }
  return err;
}

bool TWSMTransferEdgeCurveAndData(int edgeA, int edgeB) {
  QZ_tag_t curve = 0, copy = 0;
  QZ_logical_t along = QZ_LOGICAL_true;
  int nFins = 0;
  TWKernelArray<QZ_tag_t> fins;
  QZ_logical_t positive = QZ_LOGICAL_true;
  // The curve is copied because the original stays with edge A. The first fin tells which way the
  // edge is used, and the fin's sense compared with the curve's sense decides whether the copy has
  // to be turned. Steps already done are not undone when a later one fails, so edge B may have its
  // new curve although the result is false.
  if (QZ_EDGE_ask_oriented_curve(edgeA, &curve, &along) != QZ_ERROR_no_errors ||
      QZ_ENTITY_copy(curve, &copy) != QZ_ERROR_no_errors ||
      QZ_EDGE_ask_fins(edgeA, &nFins, fins.out()) != QZ_ERROR_no_errors ||
      (nFins > 0 && QZ_FIN_is_positive(fins[0], &positive) != QZ_ERROR_no_errors))
    return false;
  // An edge of a wire has no fin here: it runs its own way, as a positive fin would.
  if (positive != along) {
    QZ_tag_t turned = 0;
    if (QZ_CURVE_make_curve_reversed(copy, &turned) != QZ_ERROR_no_errors) return false;
    TWDeleteScratch(copy);  // the unturned copy is not needed
    copy = turned;
  }
  if (QZ_EDGE_attach_curves(1, &edgeB, &copy) != QZ_ERROR_no_errors) return false;
  QZ_EDGE_type_t type{};
  if (QZ_EDGE_ask_type(edgeA, &type) == QZ_ERROR_no_errors && type.topology == kPointEdgeType) {
    QZ_tag_t va[2] = {0, 0}, vb[2] = {0, 0}, point = 0, pointCopy = 0;
    // A positive fin starts at the edge's first vertex, a negative one at the second. That start
    // point is copied to the first vertex of edge B, in line with the curve, which has been turned
    // the same way.
    if (QZ_EDGE_ask_vertices(edgeA, va) != QZ_ERROR_no_errors || QZ_EDGE_ask_vertices(edgeB, vb) != QZ_ERROR_no_errors ||
        QZ_VERTEX_ask_point(positive ? va[0] : va[1], &point) != QZ_ERROR_no_errors ||
        QZ_ENTITY_copy(point, &pointCopy) != QZ_ERROR_no_errors)
      return false;
    const int err = QZ_VERTEX_attach_points(1, &vb[0], &pointCopy);
    // Result 64 is accepted like success; any other error ends the transfer.
    if (err != QZ_ERROR_no_errors && err != 64) return false;
  }
  int index = 0;
  // The index and the map-curve kind are optional: if edge A has none, nothing is written and the
  // transfer goes on. If A has one and it cannot be put on B, the transfer fails, as the tracking
  // by index would lose the edge.
  if (TWSMGetSMTempIndex(edgeA, &index) && TWSMPutTemporarySMIndexAttribute(edgeB, index) != 0) return false;
  int attribute = 0, kind = 0;
  if (TWSMGetMapCurveAttribute(edgeA, &attribute) &&
      (TWSMAskMapCurveAttributeKind(attribute, &kind) != 0 || TWSMPutMapCurveAttribute(edgeB, kind) != 0))
    return false;
  return true;
}

bool TWSMReplaceCylinderSheetBetweenCircles(int *sheet, int body) {
  // *sheet changes in the last step alone, so each false return leaves the caller with the sheet
  // passed in.
  if (!sheet || !*sheet) return false;
  QZ_tag_t face = 0, surface = 0;
  QZ_class_t klass = 0;
  int nEdges = 0, loopType = 0;
  TWKernelArray<QZ_tag_t> edges;
  TAG_LIST loops;
  if (QZ_BODY_ask_first_face(*sheet, &face) != QZ_ERROR_no_errors || QZ_FACE_ask_surf(face, &surface) != QZ_ERROR_no_errors ||
      !ClassOf(surface, &klass) || QZ_BODY_ask_edges(*sheet, &nEdges, edges.out()) != QZ_ERROR_no_errors ||
      !query_topology(face, TWLoopClass, &loops) || loops.valid_count() == 0 ||
      QZ_LOOP_ask_type(loops.to_vector().front(), &loopType) != QZ_ERROR_no_errors)
    return false;
  // The sheet must be a cylinder face and have either a single edge or a first loop of the ring
  // kind. With no edge there is no circle to measure from.
  if ((nEdges != 1 && loopType != kRingLoop) || klass != QZ_CLASS_cyl || nEdges < 1) return false;
  // Geometry that cannot be read is no circle to replace: the sheet stays.
  QZ_tag_t bodyEdge = 0;
  QZ_CIRCLE_sf_t c1, c2;
  const auto circleOf = [](QZ_tag_t edge, QZ_CIRCLE_sf_t *sf) {
    QZ_tag_t curve = 0;
    QZ_class_t k = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t interval{};
    QZ_logical_t sense = QZ_LOGICAL_true;
    // An edge whose geometry is not a circle fails here as well, so c1 and c2 are read below only
    // when both are filled.
    return QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_false, &curve, &k, ends, &interval, &sense) == QZ_ERROR_no_errors &&
           k == QZ_CLASS_circle && QZ_CIRCLE_ask(curve, sf) == QZ_ERROR_no_errors;
  };
  if (QZ_BODY_ask_first_edge(body, &bodyEdge) != QZ_ERROR_no_errors || !circleOf(edges[0], &c1) ||
      !circleOf(bodyEdge, &c2))
    return false;
  // Circles of different radius, or with axes that are not parallel, do not bound one cylinder
  // with square ends. The axes may point opposite ways.
  if (std::fabs(c1.radius - c2.radius) > tw::kPointTolerance ||
      std::fabs(1 - std::fabs(TWDotProductXYZ(c1.basis_set.axis.coord, c2.basis_set.axis.coord))) > tw::kPointTolerance)
    return false;
  const double *a = c1.basis_set.location.coord, *b = c2.basis_set.location.coord;
  const double height = Distance(a, b);
  if (height <= 0) return false;
  QZ_AXIS2_sf_t basis = c1.basis_set;
  // The axis is rebuilt to point from the first circle to the second, as the circle's own axis may
  // point away and the cylinder would then grow to the wrong side. Centres (0,0,0) and (0,0,5)
  // give height 5 and axis (0,0,1). The height has been checked before it divides.
  for (int i = 0; i < 3; ++i) basis.axis.coord[i] = (b[i] - a[i]) / height;
  QZ_tag_t solid = 0, newFace = 0, newSheet = 0;
  if (QZ_BODY_create_solid_cyl(c1.radius, height, &basis, &solid) != QZ_ERROR_no_errors) return false;
  Doomed gone;
  gone.tags.push_back(solid);
  int nFaces = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_faces(solid, &nFaces, faces.out()) != QZ_ERROR_no_errors) return false;
  // The solid also has flat end faces, so the side is picked by its surface class and not by its
  // position in the list.
  for (int i = 0; i < nFaces && !newFace; ++i) {
    QZ_tag_t s = 0;
    QZ_class_t k = 0;
    if (QZ_FACE_ask_surf(faces[i], &s) == QZ_ERROR_no_errors && ClassOf(s, &k) && k == QZ_CLASS_cyl) newFace = faces[i];
  }
  if (!newFace || QZ_FACE_make_sheet_body(1, &newFace, &newSheet) != QZ_ERROR_no_errors) return false;
  int index = 0;
  QZ_tag_t sheetFace = 0;
  // The index of the old face moves to the new one, so that later searches by index still find it.
  if (TWSMGetSMTempIndex(face, &index) && QZ_BODY_ask_first_face(newSheet, &sheetFace) == QZ_ERROR_no_errors)
    (void)TWSMPutTemporarySMIndexAttribute(sheetFace, index);  // a lost index only loses the lineage
  *sheet = newSheet;
  return true;
}

int TWSMRebuildSheetFaceTopology(int *sheet, TAG_LIST *wires) {
  // No wires means there is nothing to cut, which is success even for a null sheet.
  if (!wires || wires->valid_count() == 0) return 1;
  if (!sheet || !*sheet) return 0;
  QZ_tag_t F = 0, surface = 0;
  QZ_class_t klass = 0;
  TAG_LIST loops;
  int firstLoopType = 0;
  if (QZ_BODY_ask_first_face(*sheet, &F) != QZ_ERROR_no_errors || QZ_FACE_ask_surf(F, &surface) != QZ_ERROR_no_errors ||
      !ClassOf(surface, &klass) || !query_topology(F, TWLoopClass, &loops) || loops.valid_count() == 0 ||
      QZ_LOOP_ask_type(loops.to_vector().front(), &firstLoopType) != QZ_ERROR_no_errors)
    return 0;
  // Faces to be removed are gathered here and deleted after the last wire. A return of 0 before
  // that leaves the sheet with the changes made so far, and the wires already worked in are gone.
  std::vector<QZ_tag_t> newFaces;
  for (int wire : wires->to_vector()) {
    int n = 0;
    TWKernelArray<QZ_tag_t> wireEdges;
    if (QZ_BODY_ask_edges(wire, &n, wireEdges.out()) != QZ_ERROR_no_errors || n < 1) return 0;
    if (n == 1) {
      // The replacement works on a copy of the tag. If the wire does not suit a cylinder between
      // two circles, *sheet is unchanged and the wire is cut in as a ring below.
      int replaced = *sheet;
      if (firstLoopType == kRingLoop && klass == QZ_CLASS_cyl && TWSMReplaceCylinderSheetBetweenCircles(&replaced, wire)) {
        *sheet = replaced;
        continue;
      }
      QZ_tag_t ring = 0;
      // A wire of one edge closes on itself. The new ring face comes with one edge, which gets its
      // curve, index and map-curve kind from the wire edge; with more than one edge it would be
      // unclear which one should take them.
      if (QZ_FACE_euler_make_ring_face(F, &ring) != QZ_ERROR_no_errors) return 0;
      newFaces.push_back(ring);
      int nRing = 0;
      TWKernelArray<QZ_tag_t> ringEdges;
      if (QZ_FACE_ask_edges(ring, &nRing, ringEdges.out()) != QZ_ERROR_no_errors || nRing != 1 ||
          !TWSMTransferEdgeCurveAndData(wireEdges[0], ringEdges[0]))
        return 0;
    } else {
      // The wire's curves imprinted on the sheet close a face inside the wire; that face goes at
      // the end and leaves the hole. Each new edge takes the data of its wire edge.
      std::vector<QZ_tag_t> made;
      for (int i = 0; i < n; ++i) {
        QZ_tag_t curve = 0;
        QZ_class_t k = 0;
        QZ_VECTOR_t ends[2];
        QZ_INTERVAL_t interval{};
        QZ_logical_t sense = QZ_LOGICAL_true;
        int nEdges = 0, nFaces = 0;
        TWKernelArray<QZ_tag_t> edges, faces;
        // Each wire curve is imprinted over its own interval and must yield exactly one edge. More
        // would mean that the curve was split, and the one-to-one transfer of data from wire edge
        // to new edge would no longer hold.
        if (QZ_EDGE_ask_geometry(wireEdges[i], QZ_LOGICAL_true, &curve, &k, ends, &interval, &sense) !=
                QZ_ERROR_no_errors ||
            QZ_BODY_imprint_curve(*sheet, curve, interval.value[0], interval.value[1], &nEdges, edges.out(), &nFaces,
                                  faces.out()) != QZ_ERROR_no_errors ||
            nEdges != 1 || !TWSMTransferEdgeCurveAndData(wireEdges[i], edges[0]))
          return 0;
        made.push_back(edges[0]);
      }
      QZ_tag_t hole = 0;
      TAG_LIST faces;
      if (!query_topology(*sheet, TWFaceClass, &faces)) return 0;
      for (int face : faces.to_vector()) {
        TAG_LIST edges;
        if (!query_topology(face, TWEdgeClass, &edges)) return 0;
        // The face inside the wire is bounded by the new edges and nothing else. For a wire of
        // four edges inside a rectangular sheet, the inner face has 4 edges, all of them new,
        // while the surrounding face has 8 and fails the count.
        bool inside = edges.valid_count() == n;
        for (int e : edges.to_vector()) inside = inside && std::find(made.begin(), made.end(), e) != made.end();
        if (inside) hole = face;
      }
      // If the imprinted curves do not close there is no such face, and the wire cannot become a
      // hole.
      if (!hole) return 0;
      newFaces.push_back(hole);
    }
    TWDeleteScratch(wire);  // the wire's curves now live on the sheet
  }
  // Removing these faces is what opens the holes; their edges stay as the boundary of what is left
  // of the sheet.
  for (QZ_tag_t face : newFaces)
    if (QZ_FACE_delete_from_sheet_body(face) != QZ_ERROR_no_errors) return 0;
  return 1;
}
