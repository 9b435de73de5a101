#include "contourflange/mitred_sheet.h"

#include <qz/qz.h>
#include <qz/qz_bcurve.h>
#include <qz/qz_boolean.h>
#include <qz/qz_range.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "contourflange/profile_checks.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/monikers.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/marker_attributes.h"

namespace {

// The moved plane keeps 200 linear tolerances clear of the cut so that sectioning trims only
// what the cut left standing past it.
constexpr double kPlaneOffset = tw::kMinLengthFactor * tw::kLinearTolerance;
// The first compute version that sections the cut sheet with the moved plane.
constexpr unsigned kSectionFromVersion = 3;

QZ_VECTOR_t Q(const TWPoint3 &p) { return QZ_VECTOR_t{{p.x, p.y, p.z}}; }
QZ_VECTOR_t Q(const TWVector3 &v) { return QZ_VECTOR_t{{v.x, v.y, v.z}}; }

// Where the line through p along d meets the plane; false when it runs along it.
bool MeetPlane(const TWPoint3 &p, const TWVector3 &d, const TWPoint3 &at, const TWDirection3 &n, TWPoint3 *out) {
  const double across = TWDot(n, d);
  if (std::fabs(across) < tw::kParallelTolerance) return false;
  *out = p + (TWDot(n, at - p) / across) * d;
  return true;
}

TWPoint3 FootOnLine(const TWPoint3 &p, const TWPoint3 &origin, const TWVector3 &unit) {
  return origin + TWDot(p - origin, unit) * unit;
}

// The sheet's normal at p on the thickened side, from the first face of the first run-parallel
// edge ending at p; zero when no such edge ends there.
int ThickenedSideNormal(const TAG_LIST &parallel, const TWPoint3 &p, int radiusSide, TWVector3 *normal) {
  *normal = {0, 0, 0};
  for (int i = 0; i < parallel.count(); ++i) {
    QZ_tag_t e = parallel[i], onEdge = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t range{};
    QZ_logical_t sense = QZ_LOGICAL_true;
    if (QZ_EDGE_ask_geometry(e, QZ_LOGICAL_true, &onEdge, &klass, ends, &range, &sense) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
    if (TWDistance(TWPointFrom(ends[0]), p) > tw::kLinearTolerance &&
        TWDistance(TWPointFrom(ends[1]), p) > tw::kLinearTolerance)
      continue;
    TWKernelArray<QZ_tag_t> faces;
    if (QZ_EDGE_ask_faces(e, faces.count_out(), faces.out()) != QZ_ERROR_no_errors || faces.count() < 1)
      return TW_E_FAIL;
    const double at[3] = {p.x, p.y, p.z};
    double n[3];
    if (TWGetFaceNormalAtPoint(faces[0], at, n) != 1) return TW_E_FAIL;
    const TWVector3 v = TWUnitOrUnchanged(TWVectorFrom(n));
    *normal = radiusSide == 1 ? -v : v;
    return TW_OK;
  }
  return TW_OK;
}

bool IsClass(QZ_tag_t surface, QZ_class_t wanted) {
  QZ_class_t klass = 0;
  return QZ_ENTITY_ask_class(surface, &klass) == QZ_ERROR_no_errors && klass == wanted;
}

// The angle the bend's profile arc turns about the axis from a to b, read through its mid point
// so that an arc of more than half a turn is measured the long way round.
double ArcSweep(const TWPoint3 &a, const TWPoint3 &b, const TWPoint3 &mid, const TWPoint3 &axisAt,
                const TWVector3 &axis) {
  auto radial = [&](const TWPoint3 &p) { return TWUnitOrUnchanged(p - FootOnLine(p, axisAt, axis)); };
  const TWVector3 ra = radial(a), rb = radial(b), rm = radial(mid);
  const double sweep = TWSafeAcos(TWDot(ra, rb));
  return TWDot(ra + rb, rm) < 0 ? 2 * tw::kPi - sweep : sweep;
}

// The cut across a bend: the helix on the bend's cylinder from m0 to m1, advancing along the axis
// as it turns through the bend's sweep; a circle where the two points stand level on the axis.
int BendCut(QZ_tag_t surface, const TWPoint3 &p0, const TWPoint3 &p1, const TWPoint3 &mid, const TWPoint3 &m0,
            const TWPoint3 &m1, QZ_tag_t *curve) {
  QZ_CYL_sf_t cyl{};
  if (QZ_CYL_ask(surface, &cyl) != QZ_ERROR_no_errors) return TW_E_FAIL;
  const TWPoint3 axisAt = TWPointFrom(cyl.basis_set.location);
  const TWVector3 axis = TWUnitOrUnchanged(TWVectorFrom(cyl.basis_set.axis));
  const TWPoint3 f0 = FootOnLine(m0, axisAt, axis), f1 = FootOnLine(m1, axisAt, axis);
  TWDirection3 start{};
  const TWVector3 out0 = m0 - f0;
  TWSMGetSnappedUnitVector(&start, &out0);
  const double advance = TWDistance(f0, f1);
  // The way the bend turns from its first profile point through its middle.
  const TWVector3 turn = TWCross(p0 - FootOnLine(p0, axisAt, axis), mid - FootOnLine(mid, axisAt, axis));
  if (advance < tw::kLinearTolerance) {
    QZ_CIRCLE_sf_t sf{};
    sf.basis_set = {Q(f0), Q(TWDot(turn, axis) >= 0 ? axis : -axis), Q(TWAsVector(start))};
    sf.radius = cyl.radius;
    return QZ_CIRCLE_create(&sf, curve) == QZ_ERROR_no_errors ? TW_OK : TW_E_FAIL;
  }
  const double sweep = ArcSweep(p0, p1, mid, axisAt, axis);
  if (sweep < tw::kParallelTolerance) return TW_E_FAIL;  // no turn: the pitch has no meaning
  const TWVector3 along = TWUnitOrUnchanged(f1 - f0);
  QZ_HELIX_sf_t sf{};
  sf.axis = {Q(f0), Q(along)};
  sf.start_direction = Q(TWAsVector(start));
  sf.radius = cyl.radius;
  sf.pitch = 2 * tw::kPi * advance / sweep;
  sf.height = advance;
  sf.right_handed = TWDot(turn, along) >= 0 ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  CTWScratchEntity wire;
  if (QZ_BODY_create_wire_helix(&sf, wire.Out()) != QZ_ERROR_no_errors || !wire.Get()) return TW_E_FAIL;
  TW_BODY_save_to_file(wire.Get(), "helixcrv");
  QZ_tag_t edge = 0, onEdge = 0, copy = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t range{};
  QZ_logical_t sense = QZ_LOGICAL_true, exact = QZ_LOGICAL_false;
  if (QZ_BODY_ask_first_edge(wire.Get(), &edge) != QZ_ERROR_no_errors || !edge ||
      QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &onEdge, &klass, ends, &range, &sense) != QZ_ERROR_no_errors ||
      QZ_ENTITY_copy(onEdge, &copy) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  CTWScratchEntity copied(copy);
  return QZ_CURVE_make_bcurve(copy, &range, QZ_LOGICAL_true, QZ_LOGICAL_false, tw::kLinearTolerance, curve,
                              &exact) == QZ_ERROR_no_errors
             ? TW_OK
             : TW_E_FAIL;
}

bool FaceHoldsEither(QZ_tag_t face, const TWPoint3 &a, const TWPoint3 &b) {
  const QZ_FACE_contains_vectors_o_t options{.o_t_version = 2, .tolerance = 0.0};
  const QZ_VECTOR_t points[2] = {Q(a), Q(b)};
  TWKernelArray<QZ_tag_t> topols;
  if (QZ_FACE_contains_vectors(face, &options, 2, points, topols.out()) != QZ_ERROR_no_errors) return false;
  return topols[0] != 0 || topols[1] != 0;
}

// The sheet's edge between two profile points and its one face.
int ProfileEdgeAndFace(int sheet, const TWPoint3 &p0, const TWPoint3 &p1, int *edge, QZ_tag_t *face) {
  *edge = 0;
  if (TWFindEdgeByEndPoints(sheet, &p0, &p1, edge) != TW_OK || !*edge) return TW_E_FAIL;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_EDGE_ask_faces(*edge, faces.count_out(), faces.out()) != QZ_ERROR_no_errors || faces.count() != 1)
    return TW_E_FAIL;
  *face = faces[0];
  return TW_OK;
}

// The profile's start and end markers on the profile edge's vertices, as (marker, position).
struct MarkedVertex {
  int marker;
  TWPoint3 at;
};

int MarkedVerticesOf(int edge, std::vector<MarkedVertex> *marked) {
  QZ_tag_t v[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, v) != QZ_ERROR_no_errors) return TW_E_FAIL;
  for (QZ_tag_t vertex : v) {
    if (!vertex) continue;
    for (int marker : {TWSMProfileStartVertex, TWSMProfileEndVertex}) {
      if (!KrMSMHasAttributeValue(vertex, marker)) continue;
      double at[3];
      if (TWGetVertexPoint(vertex, at) != 0) return TW_E_FAIL;
      marked->push_back({marker, TWPoint3{at[0], at[1], at[2]}});
      break;
    }
  }
  return TW_OK;
}

// The cut takes the deleted profile vertices' markers: a cut vertex on the run line through a
// marked vertex gets its marker, so that the body's start and end faces can still be found.
int PassVertexMarkers(QZ_tag_t cutEdge, const std::vector<MarkedVertex> &marked, const TWVector3 &run) {
  QZ_tag_t v[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(cutEdge, v) != QZ_ERROR_no_errors) return TW_E_FAIL;
  for (QZ_tag_t vertex : v) {
    if (!vertex) continue;
    double at[3];
    if (TWGetVertexPoint(vertex, at) != 0) return TW_E_FAIL;
    const TWPoint3 p{at[0], at[1], at[2]};
    for (const MarkedVertex &m : marked) {
      if (TWDistance(p, FootOnLine(p, m.at, run)) > tw::kLinearTolerance) continue;
      if (const int st = KrMSMPutAttribute(vertex, m.marker); st < 0) return st;
      break;
    }
  }
  return TW_OK;
}

// Cuts one profile segment's face from m0 to m1; the piece between the cut and the profile edge
// joins `doomed`. A face of another kind, or one the cut misses, stays whole.
int CutSegment(int sheet, const TWPoint3 &p0, const TWPoint3 &p1, const TWPoint3 &m0, const TWPoint3 &m1,
               const TWVector3 &run, std::vector<QZ_tag_t> *doomed) {
  int profileEdge = 0;
  QZ_tag_t face = 0;
  if (const int st = ProfileEdgeAndFace(sheet, p0, p1, &profileEdge, &face); st != TW_OK) return st;
  std::vector<MarkedVertex> marked;
  if (const int st = MarkedVerticesOf(profileEdge, &marked); st != TW_OK) return st;
  QZ_tag_t surface = 0;
  if (QZ_FACE_ask_surf(face, &surface) != QZ_ERROR_no_errors) return TW_E_FAIL;
  QZ_tag_t curve = 0;
  const bool onBend = IsClass(surface, QZ_CLASS_cyl);
  if (IsClass(surface, QZ_CLASS_plane)) {
    if (TWDistance(m0, m1) < tw::kLinearTolerance) return TW_OK;
    TWDirection3 d{};
    const TWVector3 chord = m1 - m0;
    TWSMGetSnappedUnitVector(&d, &chord);
    const QZ_LINE_sf_t sf{{Q(m0), Q(TWAsVector(d))}};
    if (QZ_LINE_create(&sf, &curve) != QZ_ERROR_no_errors) return TW_E_FAIL;
  } else if (onBend) {
    double mid[3];
    if (TWSMGetEdgeMidPoint(profileEdge, mid) != TW_OK) return TW_E_FAIL;
    if (const int st = BendCut(surface, p0, p1, TWPointFrom(mid), m0, m1, &curve); st != TW_OK) return st;
  } else {
    return TW_OK;
  }
  CTWScratchEntity cut(curve);
  const QZ_VECTOR_t ends[2] = {Q(m0), Q(m1)};
  QZ_INTERVAL_t range{};
  if (QZ_CURVE_find_vector_interval(curve, &ends[0], &ends[1], &range) != QZ_ERROR_no_errors) return TW_E_FAIL;
  if (!FaceHoldsEither(face, m0, m1)) return TW_OK;
  TWKernelArray<QZ_tag_t> newEdges, newFaces;
  const QZ_error_t err = QZ_FACE_imprint_curve(face, curve, range.value[0], range.value[1], newEdges.count_out(),
                                               newEdges.out(), newFaces.count_out(), newFaces.out());
  if (err == QZ_ERROR_missed_face) return TW_OK;
  if (err != QZ_ERROR_no_errors) return TW_E_FAIL;
  if (newFaces.count() > 0) {
    // The profile edge keeps its tag: its face is the piece between it and the cut.
    TWKernelArray<QZ_tag_t> piece;
    if (QZ_EDGE_ask_faces(profileEdge, piece.count_out(), piece.out()) != QZ_ERROR_no_errors || piece.count() != 1)
      return TW_E_FAIL;
    doomed->push_back(piece[0]);
  }
  if (newEdges.count() == 0) return TW_OK;
  // Only a helical cut is a curve unfold must map; the cut edge answers to the profile edge's name.
  const QZ_tag_t cutEdge = newEdges[0];
  if (const int st = TWSMPutMapCurveAttributeForCurveType(cutEdge, 1, onBend ? 2 : 1); st != 0) return TW_E_FAIL;
  if (KrMSMHasAttributeValue(profileEdge, TWSMProfileBlendArc)) {
    if (const int st = KrMSMPutAttribute(cutEdge, TWSMProfileBlendArc); st < 0) return st;
  } else if (KrMHasMoniker(profileEdge) && KrMMNKRCopyMonikerAttribsFromEntityToEntity(profileEdge, cutEdge, 0) < 0) {
    return TW_E_FAIL;
  }
  return PassVertexMarkers(cutEdge, marked, run);
}

}  // namespace

TWPoint3 TWSMMitrePointOnExtentLine(TWPoint3 p, const TWVector3 &run, const TWPoint3 &planeAt,
                                    const TWDirection3 &planeNormal, const TWVector3 &normal, double thickness) {
  TWPoint3 x{};
  if (!MeetPlane(p, run, planeAt, planeNormal, &x)) return p;
  if (TWMathIsZeroVector(normal)) return x;
  const TWPoint3 o = x + thickness * normal;
  TWPoint3 y{};
  if (!MeetPlane(o, run, planeAt, planeNormal, &y) || TWDistance(y, o) < tw::kLinearTolerance) return x;
  // The thickness side stands behind the plane here: the cut moves in until it meets the plane.
  if (TWDot(planeNormal, o - y) < 0) return FootOnLine(y - thickness * normal, p, TWUnitOrUnchanged(run));
  return x;
}

int TWSMMakeMitredSheet(int sheet, const TWSMMitredSheetParams &params, const TWSMMitreEnd &end) {
  if (params.pointCount < 2 || !params.points || !std::isfinite(params.thickness) ||
      params.thickness <= tw::kLinearTolerance)
    return TW_E_INVALIDARG;
  for (int i = 0; i < params.pointCount; ++i)
    if (!TWIsFinite(params.points[i])) return TW_E_INVALIDARG;
  TWPoint3 at{};
  TWDirection3 n{};
  if (const int st = TWSMGetMitrePlane(end, &at, &n); st != TW_OK) return st;
  if (params.offsetPlane) at += kPlaneOffset * n;
  const TWVector3 runVector = end.runEnd - end.runStart;
  TWDirection3 run{};
  TWSMGetSnappedUnitVector(&run, &runVector);
  const TWVector3 d = TWAsVector(run);

  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(sheet, edges.count_out(), edges.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  TAG_LIST all, parallel;
  for (QZ_tag_t e : edges.span()) all.add(e);
  if (TWSMFindLinearEdgesParallelToVector(&all, params.points[0], d, &parallel) != TW_OK) return TW_E_FAIL;

  // Every segment is found before the first cut, so that a profile the sheet does not hold
  // leaves the sheet whole.
  for (int i = 0; i + 1 < params.pointCount; ++i) {
    int edge = 0;
    QZ_tag_t face = 0;
    if (const int st = ProfileEdgeAndFace(sheet, params.points[i], params.points[i + 1], &edge, &face); st != TW_OK)
      return st;
  }
  std::vector<TWPoint3> mitre(params.pointCount);
  for (int i = 0; i < params.pointCount; ++i) {
    TWVector3 normal{};
    if (const int st = ThickenedSideNormal(parallel, params.points[i], params.radiusSide, &normal); st != TW_OK)
      return st;
    mitre[i] = TWSMMitrePointOnExtentLine(params.points[i], d, at, n, normal, params.thickness);
  }
  std::vector<QZ_tag_t> doomed;
  for (int i = 0; i + 1 < params.pointCount; ++i)
    if (const int st =
            CutSegment(sheet, params.points[i], params.points[i + 1], mitre[i], mitre[i + 1], d, &doomed);
        st != TW_OK)
      return st;
  if (TWDeleteSheetFaces(static_cast<int>(doomed.size()), doomed.data(), false) != QZ_ERROR_no_errors) return TW_E_FAIL;
  if (params.computeVersion >= kSectionFromVersion && params.offsetPlane)
    if (const int st = TWSMSectionByPlane(sheet, at, n, nullptr); st != TW_OK) return st;
  TW_BODY_save_to_file(sheet, "MitredBody");
  return TW_OK;
}
