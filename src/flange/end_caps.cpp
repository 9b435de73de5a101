/*
 * Builds thin sheet bodies across the material thickness where the segment P1-P2 meets a linear
 * edge between the base face and a neighbouring sheet-metal face. TWSMCreateEndCaps collects those
 * edges and hands them one by one to BuildCap, which starts with a strip along the edge, adds a
 * section of the face beyond it and, as the extent code asks, goes on to further faces. A running
 * point links the pieces: the far end of one section is the start of the next piece. Faces are
 * marked while their piece is still a separate sheet, then the piece is sewn into the cap.
 * KrMBindEndCapFaces later finds the faces by these marks and registers them, so marking must come
 * before sewing and binding last.
 */
#include "flange/end_caps.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/curve_imprint.h"
#include "featurecore/curve_surface_geometry.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/flange_topology_queries.h"
#include "flange/tool_vectors.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/edge_face_predicates.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/moniker_table.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/ref_thickness.h"
#include "sheetmetal/sync_mode.h"
#include "sheetmetal/other_layer_faces.h"

namespace {

// An edge start closer to the given point than this yields no strip in TWSMCreateEndCapSheet; the
// edge's other end is held to the larger clearance below.
constexpr double kStripStartClearance = 5 * tw::kLinearTolerance;
constexpr double kStripEndClearance = 100 * tw::kLinearTolerance;
// Allowed deviation from the thickness when the ends of the two layer sections are paired in
// TWSMCreateEndCapPlaneSheet. Beyond it the opposite pairing is tried, and that one must fit
// within the tighter linear tolerance.
constexpr double kPairingSlack = 10 * tw::kLinearTolerance;
// Sewing closes the seams between the cap's separately built strips.
constexpr double kSewTolerance = 100 * tw::kLinearTolerance;
// Face check state on which TWSMAttachLoftedSurfaceToFace attaches the surface again with the
// opposite sense.
constexpr int kWrongLoopSense = 13826;

// One of the four attributes is enough. A face that fails this test has no neighbour edges and so
// gets no caps.
bool IsSheetMetal(int face) {
  return TWSMHasSMFaceAttribute(face, nullptr) || TWSMHasSMBendAttribute(face, nullptr) ||
         TWSMHasSMDeformBendAttribute(face, nullptr) || TWSMHasSMDeformWebAttribute(face, nullptr);
}

// Deform webs are left out on purpose of the test: they count as sheet metal above but are
// sectioned like flat faces, not like bends, in TWSMCreateEndCapFaceSheet.
bool IsBend(int face) { return TWSMHasSMBendAttribute(face, nullptr) || TWSMHasSMDeformBendAttribute(face, nullptr); }

// The outputs are written only on success. The points come in the edge's own order, which says
// nothing about the direction on a given face; DirectionOnFace settles that.
bool EndPoints(int edge, TWPoint3 *start, TWPoint3 *end) {
  double a[3], b[3];
  if (!TW_EDGE_ask_end_points(edge, a, b)) return false;
  *start = TWPointFrom(a), *end = TWPointFrom(b);
  return true;
}

// The edge's direction on the face: start to end when its fin there is positive, snapped.
bool DirectionOnFace(int edge, int face, TWVector3 *out) {
  TWPoint3 a{}, b{};
  int fin = 0;
  QZ_logical_t positive = QZ_LOGICAL_true;
  // The fin carries the sense of the edge on this face, so the face must border the edge. An edge
  // from (0,0,0) to (1,0,0) with a negative fin here gives a direction along -x.
  if (!EndPoints(edge, &a, &b) || TWSMGetFinOfEdgeOnFace(edge, face, &fin) != 0 ||
      QZ_FIN_is_positive(fin, &positive) != QZ_ERROR_no_errors)
    return false;
  *out = flangetools::Snap(positive ? b - a : a - b);
  return true;
}

// The first face of the sheet and its normal: at the point when planar, else at its first vertex.
bool SheetFaceNormal(int sheet, const TWPoint3 &point, int *face, TWVector3 *normal) {
  QZ_tag_t f = 0;
  if (QZ_BODY_ask_first_face(sheet, &f) != QZ_ERROR_no_errors || !f) return false;
  *face = f;
  // A plane has one normal everywhere, so the point need not lie on the face. On a curved face the
  // normal depends on the place, and a vertex is sure to lie on the face.
  if (TWVYIsPlanar(f)) return TWGetFaceUnitNormal(f, point, normal);
  TAG_LIST vertices;
  if (!query_topology(f, TWVertexClass, &vertices) || vertices.valid_count() == 0) return false;
  vertices.reset();
  double p[3];
  // This call returns non-zero on failure, unlike the helpers around it that return true on
  // success.
  if (TWGetVertexPoint(vertices.next(), p)) return false;
  const TWPoint3 at = TWPointFrom(p);
  return TWGetFaceUnitNormal(f, at, normal);
}

// Reverses the sheet in place when the normal of its first face points against the reference. A
// normal at right angles to the reference, dot product 0, leaves the sheet as it is.
bool OrientAlong(int sheet, const TWPoint3 &point, const TWVector3 &reference) {
  int face = 0;
  TWVector3 n{};
  if (!SheetFaceNormal(sheet, point, &face, &n)) return false;
  return TWDot(reference, n) >= 0 || QZ_BODY_reverse_orientation(sheet) == QZ_ERROR_no_errors;
}

// A failed kernel call is folded into 0, so callers see one value for "no face".
int FirstFace(int body) {
  QZ_tag_t f = 0;
  return QZ_BODY_ask_first_face(body, &f) == QZ_ERROR_no_errors ? f : 0;
}

// The curve's interval between the two points, whichever of them comes first along it.
bool IntervalBetween(int curve, const TWPoint3 &from, const TWPoint3 &to, QZ_INTERVAL_t *interval) {
  const QZ_VECTOR_t a = TWToKernel(from), b = TWToKernel(to);
  return QZ_CURVE_find_vector_interval(curve, &a, &b, interval) == QZ_ERROR_no_errors ||
         QZ_CURVE_find_vector_interval(curve, &b, &a, interval) == QZ_ERROR_no_errors;
}

// A wire body of the curve between the two points.
int WireBetween(int curve, const TWPoint3 &from, const TWPoint3 &to, int *wire) {
  QZ_INTERVAL_t interval{};
  const QZ_tag_t c = curve;
  if (!IntervalBetween(curve, from, to, &interval)) return TW_E_FAIL;
  return QZ_CURVE_make_wire_body(1, &c, &interval, wire) == QZ_ERROR_no_errors ? TW_OK : TW_E_FAIL;
}

// Works in place: a wire body becomes a sheet under the same tag, which is why callers go on using
// the tag they passed in. The length of the path is the sweep distance.
int Sweep(int body, const TWVector3 &path) {
  const QZ_VECTOR_t p = TWToKernel(path);
  return QZ_BODY_sweep(body, &p, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr) == QZ_ERROR_no_errors
             ? TW_OK
             : TW_E_FAIL;
}

// Imprints the curve over its interval on the (minimum or wire) sheet and simplifies it; the
// end points of the edge it made.
bool ImprintSection(int sheet, int curve, const QZ_INTERVAL_t &interval, bool close, TWPoint3 *start, TWPoint3 *end) {
  // The edge is read after the simplification, so the end points belong to the final geometry.
  int edge = 0, n = 0;
  TWKernelArray<QZ_tag_t> simplified;
  if (!TWImprintCurveOnBody(sheet, curve, interval.value[0], interval.value[1], close, &edge) ||
      QZ_BODY_simplify_geom(sheet, QZ_LOGICAL_true, &n, simplified.out()) != QZ_ERROR_no_errors)
    return false;
  // A null start means the caller does not need the ends, and then a missing edge is no error.
  // When start is given, end must be given too.
  if (!start) return true;
  double ends[6];
  if (!edge || !TWSMGetEdgeEndPoints(edge, ends)) return false;
  *start = TWPointFrom(ends), *end = TWPointFrom(ends + 3);
  return true;
}

// The straight piece from a to b imprinted on the sheet.
bool ImprintLine(int sheet, const TWPoint3 &a, const TWPoint3 &b, bool close) {
  double p[3], d[3];
  TWWrite(a, p);
  // The line starts at a and points away from b: with a = (0,0,0) and b = (2,0,0) it runs along -x
  // and b lies behind its origin. IntervalBetween tries both orders of the points, so this sense
  // does no harm.
  TWWrite(flangetools::Snap(a - b), d);
  int line = 0;
  QZ_INTERVAL_t interval{};
  if (TW_LINE_create(p, d, &line, &interval) != 0) return false;
  if (!IntervalBetween(line, a, b, &interval)) return false;
  return ImprintSection(sheet, line, interval, close, nullptr, nullptr);
}

// A section curve with the stretch of it that bounds the cap; curve is 0 until a section call
// fills it.
struct Section {
  int curve = 0;
  QZ_INTERVAL_t interval{};
};

}  // namespace

bool TWIsFaceOfEdge(int edge, int face) { return TWSMIsFaceOfEdge(edge, face) != 0; }

// Appends to the list without clearing it. A face that is not sheet metal gives success with
// nothing added, so callers must treat an empty result as normal.
int TWSMGetLinearSMNeighbourEdgesOfFace(int face, TAG_LIST *edges) {
  if (!edges) return TW_E_INVALIDARG;
  if (!IsSheetMetal(face)) return TW_OK;
  TAG_LIST all;
  if (!query_topology(face, TWEdgeClass, &all)) return TW_E_FAIL;
  all.reset();
  for (int e = all.next(); e; e = all.next()) {
    if (!TWVYIsLinearEdge(e)) continue;
    const int other = TWSMGetOtherFaceOfEdge(e, face);
    // An edge with no second face has no neighbour to cap against.
    if (!other) continue;
    int onRefThk = 0;
    // The face across may lack sheet-metal attributes if the edge itself lies on a
    // reference-thickness face.
    if (IsSheetMetal(other) || (TWSMIsEdgeOnRefThkFace(e, &onRefThk) && onRefThk)) edges->add(e);
  }
  return TW_OK;
}

// Narrows the list above to edges that contain the point. At a shared vertex several edges can
// qualify, and they are added in the order of the face's edge list.
int TWSMGetNeighbourEdgesThroughPoint(int face, const double point[3], TAG_LIST *edges) {
  TAG_LIST all;
  const int status = TWSMGetLinearSMNeighbourEdgesOfFace(face, &all);
  if (status < 0) return status;
  const QZ_VECTOR_t p = TWToKernel(TWPointFrom(point));
  all.reset();
  for (int e = all.next(); e; e = all.next()) {
    // Stays 0 when the point is off the edge; otherwise it names the entity that holds the point.
    QZ_tag_t holder = 0;
    if (QZ_EDGE_contains_vector(e, &p, &holder) != QZ_ERROR_no_errors) return TW_E_FAIL;
    if (holder) edges->add(e);
  }
  return TW_OK;
}

// Overrides the caller's extent code where the edge borders a bend and the topology next to the
// flange edge calls for it. In the other cases, including each early TW_OK, *extentCode keeps the
// value it came in with, so it must be initialised.
int TWSMReclassifyEndCapExtent(int baseFace, const double start[3], const double end[3], int edge, int *extentCode) {
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_EDGE_ask_faces(edge, &n, faces.out()) != QZ_ERROR_no_errors || n == 0) return TW_E_FAIL;
  // The base face can stand in either slot, so the other slot is taken. An edge with a single face
  // yields that face.
  const int F = (faces[0] == baseFace && n > 1) ? faces[1] : faces[0];
  if (!IsBend(F)) return TW_OK;

  TAG_LIST baseEdges;
  if (!query_topology(baseFace, TWEdgeClass, &baseEdges)) return TW_E_FAIL;
  int flangeEdge = 0;
  baseEdges.reset();
  for (int e = baseEdges.next(); e && !flangeEdge; e = baseEdges.next()) {
    QZ_tag_t v[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(e, v) != QZ_ERROR_no_errors) return TW_E_FAIL;
    // An edge without two vertices, such as a closed circle, cannot match the start and end
    // points.
    if (!v[0] || !v[1]) continue;
    double a[3], b[3];
    if (TWGetVertexPoint(v[0], a) || TWGetVertexPoint(v[1], b)) return TW_E_FAIL;
    const TWPoint3 pa{a[0], a[1], a[2]}, pb{b[0], b[1], b[2]}, ps{start[0], start[1], start[2]},
        pe{end[0], end[1], end[2]};
    // The base edge may run from start to end or the other way round, so both pairings count as a
    // match.
    if ((TWSMArePointsCoincident(pa, ps) && TWSMArePointsCoincident(pb, pe)) ||
        (TWSMArePointsCoincident(pa, pe) && TWSMArePointsCoincident(pb, ps)))
      flangeEdge = e;
  }
  if (!flangeEdge) return TW_OK;

  TAG_LIST bendEdges;
  if (!query_topology(F, TWEdgeClass, &bendEdges)) return TW_E_FAIL;
  int A = 0;
  bendEdges.reset();
  // A is the first other edge of the bend that meets the flange edge at a vertex, that is, the
  // bend's boundary on the flange side.
  for (int e = bendEdges.next(); e && !A; e = bendEdges.next()) {
    int shared = 0;
    if (e != edge && TWFindVertexSharedByEdges(e, flangeEdge, &shared)) A = e;
  }
  if (!A) return TW_OK;
  int value = 0;
  // A status of 0 means that the table holds a value for the edge. A curved edge with such a value
  // switches the cap off: BuildCap returns without making one.
  if (!TWVYIsLinearEdge(A) && KrMGetMonikerTableAttribute(A, &value, nullptr) == 0) {
    *extentCode = kTWSMOptionNone;
    return TW_OK;
  }
  // R gathers the faces on the far side of the bend's other neighbour edges. The edge under test
  // is skipped because it leads back to the base face.
  TAG_LIST neighbours, R;
  int status = TWSMGetLinearSMNeighbourEdgesOfFace(F, &neighbours);
  if (status < 0) return status;
  neighbours.reset();
  for (int e = neighbours.next(); e; e = neighbours.next()) {
    if (e == edge) continue;
    int m = 0;
    TWKernelArray<QZ_tag_t> ef;
    if (QZ_EDGE_ask_faces(e, &m, ef.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    for (int i = 0; i < m; ++i)
      if (ef[i] != F) R.add(ef[i]);
  }
  TAG_LIST touching;
  if (!query_topology(A, TWEdgeClass, &touching)) return TW_E_FAIL;
  touching.reset();
  for (int D = touching.next(); D; D = touching.next()) {
    if (D == flangeEdge || TWSMIsMoldEdge(D) || !TWIsThicknessEdge(D)) continue;
    int m = 0;
    TWKernelArray<QZ_tag_t> df;
    if (QZ_EDGE_ask_faces(D, &m, df.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    // Only a thickness edge that borders one of the faces in R is looked at further. The first
    // such edge settles the matter: the loop ends there whether or not the code was changed.
    if (!((m > 0 && R.find(df[0]) >= 0) || (m > 1 && R.find(df[1]) >= 0))) continue;
    int marker = 0;
    if (KrMGetMonikerTableAttribute(D, &value, nullptr) == 0 ||
        (TWSMIsSyncMode() && KrMSMGetAttribute(D, &marker) && marker > 0))
      *extentCode = kTWSMEndCapNeighbourOnly;
    break;
  }
  return TW_OK;
}

// Side is 1 when the edge's direction on the base face leads from X towards the line start-end.
// With start (0,5,0), end (10,5,0) and X (3,2,0) the foot is (3,5,0), so w runs along +y; an edge
// direction of +y gives 1, one of -y gives 0.
int TWSMGetEndCapSide(int baseFace, int edge, const double X[3], const double start[3], const double end[3],
                      int *side) {
  TWPoint3 a{}, b{};
  if (!EndPoints(edge, &a, &b)) return TW_E_FAIL;
  TWVector3 dE{};
  if (!DirectionOnFace(edge, baseFace, &dE)) return TW_E_FAIL;
  const TWVector3 dF = flangetools::Snap(TWPointFrom(end) - TWPointFrom(start));
  const TWPoint3 Q = flangetools::Foot(TWPointFrom(X), TWPointFrom(start), dF);
  const TWVector3 w = flangetools::Snap(Q - TWPointFrom(X));
  *side = TWDot(dE, w) >= 0 ? 1 : 0;
  return TW_OK;
}

namespace {

// The neighbour edges through the point, the first of them and its direction for the side;
// 1 found, 0 none, or a negative status.
int FirstEdgeThrough(int face, const double point[3], int side, TAG_LIST *through, int *G, TWVector3 *dRef) {
  const int status = TWSMGetNeighbourEdgesThroughPoint(face, point, through);
  if (status < 0) return status;
  if (through->valid_count() == 0) return 0;
  through->reset();
  *G = through->next();
  if (!DirectionOnFace(*G, face, dRef)) return TW_E_FAIL;
  // Side comes from TWSMGetEndCapSide, so for that same edge on the base face both cases end up
  // pointing towards the start-end line.
  if (!side) *dRef = -*dRef;
  return 1;
}

}  // namespace

// Builds a strip along the neighbour edge from X to the edge end lying in the cap's direction,
// swept through the thickness. Success with *strip untouched means there was no edge through X or
// no room, so callers must test the strip and not just the status. The strip belongs to the
// caller.
int TWSMCreateEndCapSheet(int face, const double X[3], const double *Y, int side, double thickness, int reverse,
                          int *nextFace, int *strip) {
  TAG_LIST through;
  int G = 0;
  TWVector3 dRef{};
  const int edgeFound = FirstEdgeThrough(face, X, side, &through, &G, &dRef);
  if (edgeFound <= 0) return edgeFound;
  const TWPoint3 x = TWPointFrom(X);
  TWPoint3 far{};
  bool found = false;
  through.reset();
  // Looks for an edge end ahead of X, measured along dRef. If a tested end lies within its
  // clearance of X, the search stops without a strip, since the wire would be too short to sweep
  // and sew.
  for (int e = through.next(); e && !found; e = through.next()) {
    TWPoint3 s0{}, s1{};
    if (!EndPoints(e, &s0, &s1)) return TW_E_FAIL;
    if (TWDistance(s0, x) < kStripStartClearance) return TW_OK;
    if (TWDot(flangetools::Snap(s0 - x), dRef) > 0) {
      far = s0, found = true;
      break;
    }
    if (TWDistance(s1, x) < kStripEndClearance) return TW_OK;
    if (TWDot(flangetools::Snap(s1 - x), dRef) > 0) far = s1, found = true;
  }
  if (!found) return TW_OK;

  // The wire runs on the curve of the first edge G, although the far end may have come from
  // another edge in the list.
  QZ_tag_t curve = 0;
  CTWScratchBody wire;
  if (QZ_EDGE_ask_curve(G, &curve) != QZ_ERROR_no_errors || WireBetween(curve, x, far, wire.Out()) != TW_OK)
    return TW_E_FAIL;
  // With Y given, the strip is swept from X towards Y, which follows the matching point on the
  // other layer. For X = (0,0,2), Y = (0,0,0) and thickness 2, u is +z and the path (0,0,-2) ends
  // at Y. Without Y it goes against the face normal.
  TWVector3 u{};
  if (Y) u = flangetools::Snap(x - TWPointFrom(Y));
  else if (!TWGetFaceUnitNormal(face, x, &u))
    return TW_E_FAIL;
  if (Sweep(wire.Get(), -thickness * u) != TW_OK) return TW_E_FAIL;
  double inFace[3], normal[3];
  if (!TWSMGetEdgeNormalDirectionInFace(face, G, inFace, normal)) return TW_E_FAIL;
  TWVector3 dIn = TWVectorFrom(inFace);
  // The first strip passes 0 and closing strips pass 1, so the two face opposite ways relative to
  // the in-face direction at their edge.
  if (!reverse) dIn = -dIn;
  TWVector3 n{};
  const int first = FirstFace(wire.Get());
  if (!first || !TWGetFaceUnitNormal(first, x, &n)) return TW_E_FAIL;
  if (TWDot(n, dIn) < 0 && QZ_BODY_reverse_orientation(wire.Get()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  // Looked up before the strip is released, so that on failure the scratch body still owns it and
  // no output has been written.
  const int other = TWSMGetOtherFaceOfEdge(G, face);
  if (!other) return TW_E_FAIL;
  *strip = wire.Release();
  if (nextFace) *nextFace = other;
  return TW_OK;
}

// Cuts the face with the plane through X that has the given normal and returns one curve with one
// interval, even when holes break the cut into pieces.
int TWSMSectionFaceByPlane(const double normal[3], int face, const double X[3], int *curve, double interval[2]) {
  const TWPoint3 x = TWPointFrom(X);
  const TWVector3 d = TWVectorFrom(normal);
  TWVector3 nF{};
  if (!TWGetFaceUnitNormal(face, x, &nF)) return TW_E_FAIL;
  QZ_PLANE_sf_t sf{};
  sf.basis_set.location = TWToKernel(x);
  sf.basis_set.axis = TWToKernel(d);
  // Gives a direction at right angles to the axis, as the plane's basis requires. The product
  // vanishes when the plane normal is parallel to the face normal, so callers must pass a
  // direction that lies across it.
  sf.basis_set.ref_direction = TWToKernel(flangetools::Unit(TWCross(nF, d)));
  TWKernelArray<QZ_tag_t> curves;
  TWKernelArray<QZ_INTERVAL_t> intervals;
  TWKernelArray<int> types;
  {
    // The plane is needed for the intersection alone, so its scope closes before the results are
    // used.
    CTWScratchEntity plane;
    if (QZ_PLANE_create(&sf, plane.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    if (QZ_FACE_intersect_surf(face, plane.Get(), nullptr, curves.count_out(), curves.out(), intervals.out(),
                               types.out()) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
  }
  if (curves.count() == 0) return TW_E_FAIL;
  const int n = curves.count();
  if (n == 1) {
    *curve = curves[0];
    interval[0] = intervals[0].value[0], interval[1] = intervals[0].value[1];
    return TW_OK;
  }
  // Pieces can be joined into one interval only if they lie on the same curve; pieces on different
  // curves have no common parameter.
  for (int i = 1; i < n; ++i)
    if (curves[i] != curves[0]) return TW_E_FAIL;
  double lo = std::numeric_limits<double>::max(), hi = -std::numeric_limits<double>::max();
  for (int i = 0; i < n; ++i) lo = std::min(lo, intervals[i].value[0]), hi = std::max(hi, intervals[i].value[1]);
  QZ_VECTOR_t pl{}, ph{};
  if (QZ_CURVE_eval(curves[0], lo, 0, &pl) || QZ_CURVE_eval(curves[0], hi, 0, &ph)) return TW_E_FAIL;
  // The end nearer X is kept; the other is the first bound inside that lies on the outer boundary
  // (holes are bridged).
  const bool keepLo = TWDistance(TWPointFrom(ph), x) > TWDistance(TWPointFrom(pl), x);
  // Take pieces [0,3] and [5,9] with X at parameter 0, so lo is kept. If 3 lies on a hole, it is
  // skipped, 9 is not below hi, and the result is [0,9]. If 3 lies on the outer boundary, the
  // result is [0,3].
  double a = lo, b = hi;
  // The pieces are visited in the order the intersection returned them, and the first bound that
  // qualifies wins.
  for (int i = 0; i < n; ++i) {
    const double bound = keepLo ? intervals[i].value[1] : intervals[i].value[0];
    if (!(bound > lo && bound < hi)) continue;
    QZ_VECTOR_t p{};
    QZ_range_r_t range{};
    if (QZ_CURVE_eval(curves[0], bound, 0, &p) || QZ_TOPOL_range_vector(face, &p, nullptr, &range)) return TW_E_FAIL;
    if (range.result != QZ_range_result_found_c) continue;
    const QZ_tag_t on = range.end[0].entity;
    QZ_class_t klass = 0;
    // A bound counts only where it meets an edge or vertex of the face; a hit in the interior is
    // no boundary.
    if (!on || QZ_ENTITY_ask_class(on, &klass) || (klass != QZ_CLASS_edge && klass != QZ_CLASS_vertex)) continue;
    bool inner = false;
    TAG_LIST loops;
    if (!query_topology(on, TWLoopClass, &loops)) return TW_E_FAIL;
    loops.reset();
    for (int l = loops.next(); l; l = loops.next()) {
      QZ_tag_t owner = 0;
      int type = 0;
      // An edge also belongs to loops of the face across it, and a hole here may be an outer
      // boundary there. Only loops of this face may decide.
      if (QZ_LOOP_ask_face(l, &owner) || owner != face) continue;
      if (QZ_LOOP_ask_type(l, &type) == QZ_ERROR_no_errors && type == QZ_LOOP_type_inner_c) inner = true;
    }
    if (inner) continue;
    (keepLo ? b : a) = bound;
    break;
  }
  *curve = curves[0];
  interval[0] = a, interval[1] = b;
  return TW_OK;
}

// Picks the cutting plane for a section through X. On planar and cylindrical faces the edge
// direction itself is the plane normal; on other surfaces the edge and a mold edge need not be
// parallel, so their middle direction is used.
int TWSMSectionFaceAtPoint(int face, int edge, const double X[3], int *curve, double interval[2]) {
  TWPoint3 a{}, b{};
  if (!EndPoints(edge, &a, &b)) return TW_E_FAIL;
  int cylinder = 0;
  if (!TWSMIsCylindricalFace(&face, &cylinder)) return TW_E_FAIL;
  TWVector3 d = flangetools::Snap(b - a);
  if (!cylinder && !TWVYIsPlanar(face)) {
    TAG_LIST edges;
    if (!query_topology(face, TWEdgeClass, &edges)) return TW_E_FAIL;
    // Without another mold edge the edge is paired with itself, and the middle direction is then
    // simply its own.
    int mold = edge;
    edges.reset();
    for (int e = edges.next(); e; e = edges.next())
      if (e != edge && TWSMIsMoldEdge(e)) {
        mold = e;
        break;
      }
    TWPoint3 c{}, e2{};
    if (!EndPoints(mold, &c, &e2)) return TW_E_FAIL;
    const TWVector3 d1 = flangetools::Unit(b - a);
    TWVector3 d2 = flangetools::Unit(e2 - c);
    // Edges may be stored in opposite senses, and their sum would then nearly cancel. With d1 =
    // (1,0,0) and d2 = (-0.6,-0.8,0) the dot is -0.6, so d2 becomes (0.6,0.8,0) and the sum
    // (1.6,0.8,0) lies between them.
    if (TWDot(d1, d2) < 0) d2 = -d2;
    d = flangetools::Snap(d1 + d2);
  }
  double n[3];
  TWWrite(d, n);
  return TWSMSectionFaceByPlane(n, face, X, curve, interval) == TW_OK ? TW_OK : TW_E_FAIL;
}

// Returns 1 or 0, not a status. Both curves are turned into B-curves over their intervals, a
// surface is lofted between them, and it is attached to the face.
int TWSMAttachLoftedSurfaceToFace(int curve1, const double interval1[2], int curve2, const double interval2[2],
                                  int face) {
  const QZ_INTERVAL_t i1{{interval1[0], interval1[1]}}, i2{{interval2[0], interval2[1]}};
  QZ_tag_t b1 = 0, b2 = 0, surf = 0, copy = 0;
  QZ_logical_t exact = QZ_LOGICAL_false;
  if (QZ_CURVE_make_bcurve(curve1, &i1, QZ_LOGICAL_true, QZ_LOGICAL_true, tw::kLinearTolerance, &b1, &exact) ||
      QZ_CURVE_make_bcurve(curve2, &i2, QZ_LOGICAL_true, QZ_LOGICAL_true, tw::kLinearTolerance, &b2, &exact) ||
      QZ_BCURVE_make_bsurf_lofted(b1, b2, &surf) || QZ_ENTITY_copy(surf, &copy))
    return 0;
  const QZ_tag_t f = face;
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_FACE_attach_surfs(1, &f, &copy, &sense) != QZ_ERROR_no_errors) return 0;
  TWKernelArray<QZ_check_fault_t> faults;
  if (QZ_FACE_check(f, nullptr, faults.count_out(), faults.out()) != QZ_ERROR_no_errors) return 0;
  // The sense is flipped only when this is the sole fault. Any other result, a clean check
  // included, goes on to the mend below.
  if (faults.count() == 1 && faults[0].state == kWrongLoopSense) {
    sense = QZ_LOGICAL_false;
    // The face must lose its surface before the same one can be attached with the other sense.
    return QZ_TOPOL_detach_geom(1, &f) == QZ_ERROR_no_errors &&
                   QZ_FACE_attach_surfs(1, &f, &copy, &sense) == QZ_ERROR_no_errors
               ? 1
               : 0;
  }
  // A face the mend cannot make sound would be sewn into the cap as a broken tool body, so
  // faults left after it fail the attach as a failed call does.
  int mended = QZ_BODY_mend_faults_left_c;
  return QZ_FACE_mend(f, &mended) == QZ_ERROR_no_errors && mended == QZ_BODY_mend_ok_c ? 1 : 0;
}

// Builds the cross-section sheet of the face beyond the edge. Its boundary is that face's section
// on this layer, the matching section on the other layer and two lines joining their ends. X and
// far may be the same array: far is written after the last use of X.
int TWSMCreateEndCapPlaneSheet(int baseFace, int edge, const double X[3], double thickness, int side, int *nextFace,
                               double far[3], double partner[3], int *sheet) {
  const TWPoint3 x = TWPointFrom(X);
  TWVector3 n{};
  if (!TWGetFaceUnitNormal(baseFace, x, &n)) return TW_E_FAIL;
  const int F2 = TWSMGetOtherFaceOfEdge(edge, baseFace);
  if (!F2) return TW_E_FAIL;
  Section c1;
  double i1[2];
  int status = TWSMSectionFaceAtPoint(F2, edge, X, &c1.curve, i1);
  if (status < 0) return status;
  c1.interval = QZ_INTERVAL_t{{i1[0], i1[1]}};

  // A minimum body at X gives the imprints something to grow on. The two sections go first because
  // their end points define the joining lines, and the last line closes the loop.
  CTWScratchBody body;
  QZ_tag_t point = 0;
  const QZ_POINT_sf_t at{TWToKernel(x)};
  if (QZ_POINT_create(&at, &point) || QZ_POINT_make_minimum_body(point, body.Out())) return TW_E_FAIL;
  TWPoint3 A0{}, A1{};
  if (!ImprintSection(body.Get(), c1.curve, c1.interval, false, &A0, &A1)) return TW_E_FAIL;

  int F2o = 0;
  if ((status = TWSMFindCorrespondingFaceOnOtherLayer(F2, &F2o)) < 0) return status;
  int n2 = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_EDGE_ask_faces(edge, &n2, faces.out()) != QZ_ERROR_no_errors || n2 != 2) return TW_E_FAIL;
  // The counterparts of the edge's two faces meet in the counterpart of the edge, which gives the
  // section direction on the other layer.
  int twin0 = 0, twin1 = 0;
  if (TWSMFindCorrespondingFaceOnOtherLayer(faces[0], &twin0) < 0 ||
      TWSMFindCorrespondingFaceOnOtherLayer(faces[1], &twin1) < 0)
    return TW_E_FAIL;
  TWKernelArray<QZ_tag_t> common;
  if (QZ_FACE_find_edges_common(twin0, twin1, common.count_out(), common.out()) != QZ_ERROR_no_errors ||
      common.count() == 0)
    return TW_E_FAIL;
  // X carried through the material to the other layer: x = (4,0,2), normal +z and thickness 2 give
  // (4,0,0).
  const TWPoint3 below = x - thickness * n;
  double belowXYZ[3], i2[2];
  TWWrite(below, belowXYZ);
  Section c2;
  if ((status = TWSMSectionFaceAtPoint(F2o, common[0], belowXYZ, &c2.curve, i2)) < 0) return status;
  c2.interval = QZ_INTERVAL_t{{i2[0], i2[1]}};
  TWPoint3 B0{}, B1{};
  if (!ImprintSection(body.Get(), c2.curve, c2.interval, false, &B0, &B1)) return TW_E_FAIL;

  // The two curves may run in opposite senses, so B0 need not face A0. With thickness 2, a
  // distance A0-B0 of 5 and A0-B1 of 2, the ends of the second section are swapped. If neither
  // pairing fits the thickness, the build fails.
  if (std::fabs(TWDistance(A0, B0) - thickness) > kPairingSlack) {
    if (std::fabs(TWDistance(A0, B1) - thickness) > tw::kLinearTolerance) return TW_E_FAIL;
    std::swap(B0, B1);
  }
  if (!ImprintLine(body.Get(), A0, B0, false)) return TW_E_FAIL;
  // A failed closing line is not final. If the body has exactly one face by then, that face
  // receives a surface lofted between the two sections, as for a boundary that does not lie in a
  // plane.
  if (!ImprintLine(body.Get(), A1, B1, true)) {
    TWKernelArray<QZ_tag_t> sheetFaces;
    if (QZ_BODY_ask_faces(body.Get(), sheetFaces.count_out(), sheetFaces.out()) || sheetFaces.count() != 1)
      return TW_E_FAIL;
    if (!TWSMAttachLoftedSurfaceToFace(c1.curve, i1, c2.curve, i2, sheetFaces[0])) return TW_E_FAIL;
    int nSimplified = 0;
    TWKernelArray<QZ_tag_t> simplified;
    if (QZ_BODY_simplify_geom(body.Get(), QZ_LOGICAL_true, &nSimplified, simplified.out())) return TW_E_FAIL;
  }
  TWVector3 dRef{};
  if (!DirectionOnFace(edge, baseFace, &dRef)) return TW_E_FAIL;
  if (!side) dRef = -dRef;
  // Turns the sheet's normal to the direction in which the cap runs along the edge.
  if (!OrientAlong(body.Get(), x, dRef)) return TW_E_FAIL;

  // The section end further from X is where the next piece starts; partner is its opposite point
  // on the other layer.
  const bool second = TWDistance(A1, x) > TWDistance(A0, x);
  TWWrite(second ? A1 : A0, far);
  if (partner) TWWrite(second ? B1 : B0, partner);
  if (nextFace) *nextFace = F2;
  *sheet = body.Release();
  return TW_OK;
}

// Finds the direction in which the next section crosses W, and whether the cap must end there.
// *stop is only ever set to 1 here, so the caller must clear it first.
int TWSMGetEndCapDirection(int *edgeOnFace, double direction[3], int W, const TAG_LIST *edges, const double reference[3],
                           const double Y[3], int *stop) {
  const TWPoint3 y = TWPointFrom(Y);
  const TWVector3 dRef = TWVectorFrom(reference);
  double best = 0;
  int V = 0, H = 0;
  TAG_LIST list = *edges;
  list.reset();
  for (int e = list.next(); e; e = list.next()) {
    QZ_tag_t v[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(e, v) != QZ_ERROR_no_errors) return TW_E_FAIL;
    for (QZ_tag_t vertex : v) {
      if (!vertex) continue;
      double p[3];
      if (TWGetVertexPoint(vertex, p)) return TW_E_FAIL;
      const TWPoint3 q = TWPointFrom(p);
      // Keeps the vertex furthest from Y among those ahead of it along the reference. Since best
      // starts at 0, a vertex at Y itself is never chosen; if nothing lies ahead, H stays 0 and
      // the call fails below.
      if (TWDot(flangetools::Snap(q - y), dRef) > 0 && TWDistance(q, y) > best) best = TWDistance(q, y), V = vertex, H = e;
    }
  }
  const int Fo = H ? TWSMGetOtherFaceOfEdge(H, W) : 0;
  if (!Fo) return TW_E_FAIL;
  TAG_LIST atV;
  if (!query_topology(V, TWEdgeClass, &atV)) return TW_E_FAIL;
  int onW = 0;
  atV.reset();
  for (int K = atV.next(); K; K = atV.next()) {
    if (K == H) continue;
    int n = 0;
    TWKernelArray<QZ_tag_t> faces;
    if (QZ_EDGE_ask_faces(K, &n, faces.out()) != QZ_ERROR_no_errors || n != 2) continue;
    // An edge at V sets the stop flag when neither of its two faces has the plain face attribute,
    // exactly one of them is a bend, and it does not border Fo, the face across H.
    if (TWSMHasSMFaceAttribute(faces[0], nullptr) || TWSMHasSMFaceAttribute(faces[1], nullptr)) continue;
    if (IsBend(faces[0]) == IsBend(faces[1])) continue;
    if (TWIsFaceOfEdge(K, Fo)) continue;
    *stop = 1;
    if (!onW && TWIsFaceOfEdge(K, W)) onW = K;
  }
  if (edgeOnFace) *edgeOnFace = onW;
  TWVector3 nW{};
  if (!TWGetFaceUnitNormal(W, y, &nW)) return TW_E_FAIL;
  // The default runs within W at right angles to the reference: normal +z and reference +x give
  // +y.
  TWVector3 c = flangetools::Snap(TWCross(nW, dRef));
  if (onW && TWVYIsLinearEdge(onW)) {
    QZ_tag_t v[2] = {0, 0};
    TWPoint3 a{}, b{};
    if (QZ_EDGE_ask_vertices(onW, v) || !EndPoints(onW, &a, &b)) return TW_E_FAIL;
    if (V != v[0] && V != v[1]) return TW_E_FAIL;
    // Points from V along the edge to its other end, so the section follows the boundary found
    // there. This relies on the end points coming in the same order as the vertices.
    c = flangetools::Unit(V == v[1] ? a - b : b - a);
  }
  // A direction parallel to the reference would run along the starting edge instead of across W,
  // so the perpendicular default is restored.
  if (1 - std::fabs(TWDot(c, dRef)) < tw::kLinearTolerance) c = flangetools::Snap(TWCross(nW, dRef));
  TWWrite(c, direction);
  return TW_OK;
}

// Supplies the direction against which the normals of section sheets are compared: the axis for a
// cylinder, otherwise the direction of an edge shared by the two faces.
int TWSMGetEndCapAxisDirection(double direction[3], int face, int otherFace, const double point[3]) {
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  if (QZ_FACE_ask_surf(face, &surf) || QZ_ENTITY_ask_class(surf, &klass)) return TW_E_FAIL;
  if (klass != QZ_CLASS_cyl) {
    TWKernelArray<QZ_tag_t> common;
    if (QZ_FACE_find_edges_common(otherFace, face, common.count_out(), common.out()) || common.count() == 0)
      return TW_E_FAIL;
    TWPoint3 a{}, b{};
    if (!EndPoints(common[0], &a, &b)) return TW_E_FAIL;
    TWWrite(flangetools::Snap(b - a), direction);
    return TW_OK;
  }
  QZ_CYL_sf_t cyl{};
  if (QZ_CYL_ask(surf, &cyl)) return TW_E_FAIL;
  TWVector3 d = flangetools::Unit(TWVectorFrom(cyl.basis_set.axis));
  TAG_LIST through;
  if (TWSMGetNeighbourEdgesThroughPoint(face, point, &through) < 0) return TW_E_FAIL;
  through.reset();
  const int first = through.next();
  // With no neighbour edge through the point, the face itself supplies the second normal.
  const int N = first ? TWSMGetOtherFaceOfEdge(first, face) : face;
  const TWPoint3 p = TWPointFrom(point);
  TWVector3 nO{}, nN{};
  if (!N || !TWGetFaceUnitNormal(otherFace, p, &nO) || !TWGetFaceUnitNormal(N, p, &nN)) return TW_E_FAIL;
  // A cylinder's stored axis may point either way, so its sense is tied to the two face normals.
  // With nO = +z and nN = +x the cross product is +y, so an axis of -y is turned round.
  if (TWDot(d, flangetools::Snap(TWCross(nO, nN))) < 0) d = -d;
  TWWrite(d, direction);
  return TW_OK;
}

// Marks the first face of each given sheet by whether its normal runs with or against the axis
// direction. Pass 0 for a sheet that does not exist. A zero dot product counts as "along".
int TWSMMarkEndCapSectionFaces(int faceA, int sectionSheet, int faceB, int sectionStrip, const double point[3]) {
  double d[3];
  const int status = TWSMGetEndCapAxisDirection(d, faceB, faceA, point);
  if (status < 0) return status;
  struct Mark {
    int body, against, along;
  };
  for (const Mark &m : {Mark{sectionSheet, kTWSMEndCapSectionAgainst, kTWSMEndCapSectionAlong},
                        Mark{sectionStrip, kTWSMEndCapFaceSectionAgainst, kTWSMEndCapFaceSectionAlong}}) {
    if (!m.body) continue;
    int face = 0;
    TWVector3 n{};
    if (!SheetFaceNormal(m.body, TWPointFrom(point), &face, &n)) return TW_E_FAIL;
    if (KrMSMPutAttribute(face, TWDot(TWVectorFrom(d), n) < 0 ? m.against : m.along) < 0) return TW_E_FAIL;
  }
  return TW_OK;
}

// On success the sheet is consumed and *cap may hold a new tag, so the caller must give up the
// sheet and stop using the old cap tag.
int TWSMSewIntoEndCap(int *cap, int sheet) {
  // This is the upper limit; the loop lowers it for short edges in either body. An edge as long as
  // kSewTolerance itself halves it.
  double tolerance = kSewTolerance;
  for (int body : {*cap, sheet}) {
    TWKernelArray<QZ_tag_t> edges;
    if (QZ_BODY_ask_edges(body, edges.count_out(), edges.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    for (int i = 0; i < edges.count(); ++i) {
      double length = 0;
      if (TWSMGetEdgeLength(edges[i], &length) != 0) return TW_E_FAIL;
      // Sewing must not close an edge onto itself: the tolerance stays below half of every edge.
      tolerance = std::min(tolerance, length / 2);
    }
  }
  QZ_BODY_sew_bodies_o_t options{};
  options.o_t_version = 6;
  options.set_global_tolerance = QZ_LOGICAL_true;
  options.prefered_body_type = QZ_BODY_sewing_any_c;
  options.duplicate_removal = QZ_BODY_sewing_remove_poss_c;
  options.allow_disjoint_result = QZ_LOGICAL_true;
  options.sew_check = 24190;
  options.sew_repair = 24240;
  const QZ_tag_t bodies[2] = {*cap, sheet};
  TWKernelArray<QZ_tag_t> sewn;
  if (QZ_BODY_sew_bodies(2, bodies, tolerance, &options, sewn.count_out(), sewn.out()) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  // If the call returns no body, the old tag stays in place.
  if (sewn.count() > 0) *cap = sewn[0];
  return TW_OK;
}

// Takes one step over the edge through Y onto the next face W. A bend gets a full cross-section
// sheet; another face gets a section curve swept through the thickness. TW_OK without a sheet
// means no edge was found, with *nextFace untouched, or that *stop was set. Y and far may be the
// same array, because far is written last.
int TWSMCreateEndCapFaceSheet(int face, const double Y[3], int side, double thickness, int *nextFace, double far[3],
                              int *sheet, int *stop) {
  TAG_LIST through;
  int G = 0;
  TWVector3 dRef{};
  int status = FirstEdgeThrough(face, Y, side, &through, &G, &dRef);
  if (status <= 0) return status;
  const int W = TWSMGetOtherFaceOfEdge(G, face);
  if (!W) return TW_E_FAIL;
  *nextFace = W;
  if (IsBend(W)) return TWSMCreateEndCapPlaneSheet(face, G, Y, thickness, side, nextFace, far, nullptr, sheet);

  double c[3], ref[3];
  TWWrite(dRef, ref);
  if ((status = TWSMGetEndCapDirection(nullptr, c, W, &through, ref, Y, stop)) < 0) return status;
  if (*stop) return TW_OK;
  const TWPoint3 y = TWPointFrom(Y);
  TWVector3 nW{};
  if (!TWGetFaceUnitNormal(W, y, &nW)) return TW_E_FAIL;
  double plane[3], interval[2];
  // The plane must contain both the section direction and W's normal, so its normal is their cross
  // product: c = +y and nW = +z give +x.
  TWWrite(flangetools::Snap(TWCross(TWVectorFrom(c), nW)), plane);
  int curve = 0;
  if ((status = TWSMSectionFaceByPlane(plane, W, Y, &curve, interval)) < 0) return status;
  CTWScratchBody wire;
  const QZ_INTERVAL_t bounds{{interval[0], interval[1]}};
  const QZ_tag_t cv = curve;
  QZ_tag_t first = 0;
  if (QZ_CURVE_make_wire_body(1, &cv, &bounds, wire.Out()) || QZ_BODY_ask_first_edge(wire.Get(), &first))
    return TW_E_FAIL;
  // The ends are read before the sweep, while the wire still has just the section edge.
  double ends[6];
  if (!TWSMGetEdgeEndPoints(first, ends)) return TW_E_FAIL;
  const TWPoint3 Q0 = TWPointFrom(ends), Q1 = TWPointFrom(ends + 3);
  if (Sweep(wire.Get(), -thickness * nW) != TW_OK || !OrientAlong(wire.Get(), y, dRef)) return TW_E_FAIL;
  TWWrite(TWDistance(Q1, y) > TWDistance(Q0, y) ? Q1 : Q0, far);
  *sheet = wire.Release();
  return TW_OK;
}

// Relates the strip's face to the face it crosses and to that face's counterpart on the other
// layer. The strip must not be sewn in yet, since its face is found as the first one of its own
// body.
int TWSMRelateEndCapFaceMonikers(int strip, int face, int firstNamingTag, int secondNamingTag, int body) {
  const int f = FirstFace(strip);
  if (!f) return TW_E_FAIL;
  int twin = 0;
  const int status = TWSMFindCorrespondingFaceOnOtherLayer(face, &twin);
  if (status < 0) return status;
  if (KrMRelateFaceMonikers(firstNamingTag, f, face, secondNamingTag, 0, body) != 0 ||
      KrMRelateFaceMonikers(firstNamingTag, f, twin, secondNamingTag, 0, body) != 0)
    return TW_E_FAIL;
  return status;
}

// Takes this mark off faces that also carry another one, so that such a face is bound under its
// other role. A face with this as its single mark keeps it.
int TWSMRemoveDuplicateEndCapMarks(int cap) {
  TAG_LIST marked;
  int status = KrMSMFindAttributeWithThisId(cap, kTWSMEndCapFaceSectionAgainst, &marked);
  if (status < 0) return status;
  marked.reset();
  for (int f = marked.next(); f; f = marked.next()) {
    TAG_LIST attributes;
    if ((status = KrMSMGetAttributes(f, &attributes)) < 0) return status;
    if (attributes.valid_count() > 1 &&
        (status = KrMSMRemoveAttributeWithValue(f, kTWSMEndCapFaceSectionAgainst)) < 0)
      return status;
  }
  return TW_OK;
}

int KrMBindEndCapFaces(int cap, int secondNamingTag, int body, int sourceEntity, int variant, int firstNamingTag) {
  int extra1 = 0, status = TW_OK;
  if (sourceEntity) {
    int value = 0;
    const int read = KrMGetMonikerTableAttribute(sourceEntity, &value, nullptr);
    if (read < 0) return read;
    // Three outcomes: a negative status fails, 0 delivers the source's value, and a positive one
    // means no value, so 0 is registered.
    if (read == 0) extra1 = value;
  }
  for (int role : {kTWSMEndCapClosingStrip, kTWSMEndCapFirstStrip, kTWSMEndCapSectionAlong, kTWSMEndCapSectionAgainst,
                   kTWSMEndCapFaceSectionAlong, kTWSMEndCapFaceSectionAgainst}) {
    TAG_LIST faces;
    if (KrMSMFindAttributeWithThisId(cap, role, &faces) < 0) return TW_E_FAIL;
    // Which roles occur depends on the extent code, so a missing one is normal. For a role that is
    // present, the first marked face is registered.
    if (faces.valid_count() == 0) continue;
    faces.reset();
    status = KrMRegisterFlangeBindData(faces.next(), secondNamingTag, body, 1, variant, role, firstNamingTag, extra1, 0);
    if (status < 0) return TW_E_FAIL;
  }
  return status;
}

namespace {

// Sews a section into the cap; a section left unsewn is deleted.
int SewSection(int *cap, CTWScratchBody section) {
  // The section is taken by value, so this function owns it. After successful sewing the body has
  // gone into the cap, and Release keeps the destructor from deleting it.
  const int status = TWSMSewIntoEndCap(cap, section.Get());
  if (status >= 0) section.Release();
  return status;
}

// Adds a closing strip to the cap when one can be made; 0 also when none is.
int CloseCap(int *cap, int face, const TWPoint3 &A, const double *Y, int side, double thickness, bool *made) {
  // The point is copied into a local array, so the caller's running point is not changed by
  // closing.
  double a[3];
  TWWrite(A, a);
  int next = 0;
  CTWScratchBody strip;
  const int status = TWSMCreateEndCapSheet(face, a, Y, side, thickness, 1, &next, strip.Out());
  if (status < 0) return status;
  *made = static_cast<bool>(strip);
  // No strip is a valid outcome; the walk in BuildCap uses *made to decide whether to go on.
  if (!strip) return TW_OK;
  if (KrMSMPutAttribute(FirstFace(strip.Get()), kTWSMEndCapClosingStrip) < 0) return TW_E_FAIL;
  TW_BODY_save_to_file(strip.Get(), "endcap");
  return SewSection(cap, std::move(strip));
}

// The inputs that stay the same for each neighbour edge of one call; what varies is passed to
// BuildCap separately.
struct CapBuild {
  int body, baseFace;
  TWPoint3 start{}, end{};
  double thickness;
  int secondNamingTag, firstNamingTag, sourceEntity;
};

// The cap of one neighbour edge; *cap is set only when it was finished (0 when the edge gets none).
int BuildCap(const CapBuild &b, int E, const TWPoint3 &P1, const TWPoint3 &P2, int extentCode, int *cap) {
  // A local copy, so that reclassifying one edge does not affect the next.
  int ext = extentCode;
  double ends[6];
  if (!TWSMGetEdgeEndPoints(E, ends)) return TW_E_FAIL;
  const TWPoint3 E0 = TWPointFrom(ends), E1 = TWPointFrom(ends + 3);
  const auto strictlyInside = [&](const TWPoint3 &p) {
    return TWSMArePointsCollinear(E0, E1, p) &&
           TWSMClassifyPointOnSegment(E0, E1, p) == TWSM_INSIDE;
  };
  const bool in1 = strictlyInside(P1), in2 = strictlyInside(P2);
  double x[3];
  int segmentClass = 0, edgeClass = 0;
  bool crossing = false;
  // If neither point lies inside E, the segment must really cross the interior of E. If one does,
  // the intersection is computed later and may also fall on an end of E.
  if (!in1 && !in2) {
    crossing = TWSMIntersectSegmentWithEdge(P1, P2, E, x, &segmentClass, &edgeClass, 0, 1) &&
               segmentClass != TWSM_OUTSIDE && edgeClass == TWSM_INSIDE;
    if (!crossing) return TW_OK;
  }
  double s[3], e[3];
  TWWrite(b.start, s), TWWrite(b.end, e);
  int status = TWSMReclassifyEndCapExtent(b.baseFace, s, e, E, &ext);
  if (status < 0) return status;
  // No cap for this edge is a success: *cap stays 0 and the caller moves on.
  if (ext == kTWSMOptionNone) return TW_OK;
  if (!crossing) {
    if (!TWSMIntersectSegmentWithEdge(P1, P2, E, x, &segmentClass, &edgeClass, 0, 1)) return TW_E_FAIL;
    if (segmentClass == TWSM_OUTSIDE || edgeClass == TWSM_OUTSIDE) return TW_OK;
  }
  int side = 0;
  if ((status = TWSMGetEndCapSide(b.baseFace, E, x, s, e, &side)) < 0) return status;

  CTWScratchBody C;
  int next = 0;
  if ((status = TWSMCreateEndCapSheet(b.baseFace, x, nullptr, side, b.thickness, 0, &next, C.Out())) < 0) return status;
  // Unlike a closing strip, the first strip is required, because the later pieces are sewn onto
  // it.
  if (!C.Get() || KrMSMPutAttribute(FirstFace(C.Get()), kTWSMEndCapFirstStrip) < 0) return TW_E_FAIL;
  TW_BODY_save_to_file(C.Get(), "endcap");
  const int F2 = TWSMGetOtherFaceOfEdge(E, b.baseFace);
  if (!F2) return TW_E_FAIL;

  // A is the running point: each section call overwrites it with the far end of the piece it made.
  // B is the matching point of the first section on the other layer.
  double A[3], B[3];
  CTWScratchBody section;
  if ((status = TWSMCreateEndCapPlaneSheet(b.baseFace, E, x, b.thickness, side, &next, A, B, section.Out())) < 0)
    return status;
  TW_BODY_save_to_file(section.Get(), "X_PLANE");
  if ((status = TWSMMarkEndCapSectionFaces(b.baseFace, section.Get(), F2, 0, A)) < 0) return status;
  // InPlace lets the sewing replace the tag inside the scratch body, so C owns the current cap
  // throughout and an early return still cleans it up.
  if ((status = SewSection(C.InPlace(), std::move(section))) < 0) return status;

  bool made = false;
  // The extent code sets how far the cap goes: closed right after the neighbour face, one further
  // face and then closed, or a walk from face to face. For another code the one further section is
  // added without a closing strip.
  if (ext == kTWSMEndCapNeighbourOnly) {
    if ((status = CloseCap(C.InPlace(), F2, TWPointFrom(A), B, side, b.thickness, &made)) < 0) return status;
  } else {
    int W = 0, stop = 0;
    CTWScratchBody strip;
    if ((status = TWSMCreateEndCapFaceSheet(F2, A, side, b.thickness, &W, A, strip.Out(), &stop)) < 0) return status;
    if (!strip && stop) {
      // The direction search asked to stop before a section was made, so the cap is closed on F2
      // instead.
      if ((status = CloseCap(C.InPlace(), F2, TWPointFrom(A), nullptr, side, b.thickness, &made)) < 0) return status;
    } else if (strip) {
      TW_BODY_save_to_file(strip.Get(), "X_FACE");
      if ((status = TWSMMarkEndCapSectionFaces(F2, 0, W, strip.Get(), A)) < 0) return status;
      if ((status = SewSection(C.InPlace(), std::move(strip))) < 0) return status;
      if (ext == kTWSMEndCapOneFaceMore) {
        if ((status = CloseCap(C.InPlace(), W, TWPointFrom(A), nullptr, side, b.thickness, &made)) < 0) return status;
      } else if (ext == kTWSMEndCapWalk) {
        // Each round steps from K across the edge at A onto Wn, sews its section and moves on. The
        // walk ends when a closing strip is made or when no edge passes through A, which leaves Wn
        // at 0. From W, a section on W2 moves A to its far end, and the next round starts on W2.
        for (int K = W; K;) {
          int Wn = 0;
          CTWScratchBody S;
          // Must be cleared each round, because the callee sets it but does not reset it.
          stop = 0;
          if ((status = TWSMCreateEndCapFaceSheet(K, A, side, b.thickness, &Wn, A, S.Out(), &stop)) < 0) return status;
          if (S) {
            TW_BODY_save_to_file(S.Get(), "X_FACE");
            // The names are related before sewing, while the strip's face can still be found in
            // its own body.
            if ((status = TWSMRelateEndCapFaceMonikers(S.Get(), Wn, b.firstNamingTag, b.secondNamingTag, b.body)) < 0)
              return status;
            if ((status = SewSection(C.InPlace(), std::move(S))) < 0) return status;
          } else if (stop) {
            if ((status = CloseCap(C.InPlace(), K, TWPointFrom(A), nullptr, side, b.thickness, &made)) < 0) return status;
            if (made) break;
          }
          K = Wn;
        }
      }
    }
  }
  // The cap is tidied first, then doubled marks are removed, and only then are faces bound, so
  // registration sees the final faces with settled roles.
  if (QZ_TOPOL_delete_redundant(C.Get()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  if ((status = TWSMRemoveDuplicateEndCapMarks(C.Get())) < 0) return status;
  // The variant records which end of the segment met the edge: 4 when P1 lies strictly inside E,
  // otherwise 5.
  if (KrMBindEndCapFaces(C.Get(), b.secondNamingTag, b.body, b.sourceEntity, in1 ? 4 : 5, b.firstNamingTag) < 0)
    return TW_E_FAIL;
  *cap = C.Release();
  return TW_OK;
}

}  // namespace

// Appends the finished caps to the list, which the caller then owns. If a later edge fails, caps
// added before it remain in the list, so a caller must deal with them on failure too.
int TWSMCreateEndCaps(int body, int baseFace, const double *, const double start[3], const double end[3],
                      const double P1[3], const double P2[3], double thickness, int secondNamingTag, int extentCode,
                      TAG_LIST *caps, int firstNamingTag, int sourceEntity) {
  if (!start || !end || !P1 || !P2 || !caps) return TW_E_INVALIDARG;
  if (!flangetools::Finite(start) || !flangetools::Finite(end) || !flangetools::Finite(P1) || !flangetools::Finite(P2))
    return TW_E_INVALIDARG;
  // Rejects NaN and infinity as well as zero, negative or negligible values, since the thickness
  // is used as sweep length and as the measure for pairing section ends.
  if (!std::isfinite(thickness) || thickness <= tw::kLinearTolerance) return TW_E_INVALIDARG;
  TAG_LIST neighbours;
  if (TWSMGetLinearSMNeighbourEdgesOfFace(baseFace, &neighbours) < 0) return TW_E_FAIL;
  const CapBuild b{body, baseFace, TWPointFrom(start), TWPointFrom(end), thickness, secondNamingTag, firstNamingTag, sourceEntity};
  int status = TW_OK;
  neighbours.reset();
  for (int E = neighbours.next(); E; E = neighbours.next()) {
    int cap = 0;
    if ((status = BuildCap(b, E, TWPointFrom(P1), TWPointFrom(P2), extentCode, &cap)) < 0) return status;
    // An edge that needs no cap leaves 0, which must not enter the list.
    if (cap) caps->add(cap);
  }
  return status;
}

// Derives the start and end points from an edge shared by the base and side faces, then runs the
// general function, which checks the thickness and a repeat of the points.
int TWSMCreateEndCapsOnPlanarFace(int body, int baseFace, int sideFace, const double P1[3], const double P2[3],
                                  double thickness, int secondNamingTag, int extentCode, TAG_LIST *caps,
                                  int firstNamingTag, int sourceEntity) {
  if (!P1 || !P2 || !caps || !flangetools::Finite(P1) || !flangetools::Finite(P2)) return TW_E_INVALIDARG;
  // A curved side face is no error; it gets no caps and the list is left alone.
  if (!TWVYIsPlanar(sideFace)) return TW_OK;
  TAG_LIST common;
  if (!TWSMGetCommonEdgesOfFaces(baseFace, sideFace, &common) || common.valid_count() == 0) return TW_E_FAIL;
  common.reset();
  double start[3], end[3], normal[3];
  // The first common edge supplies start and end, even when the two faces share several.
  if (!TW_EDGE_ask_end_points(common.next(), start, end) || !TWGetFaceNormalAtPoint(sideFace, nullptr, normal))
    return TW_E_FAIL;
  return TWSMCreateEndCaps(body, baseFace, normal, start, end, P1, P2, thickness, secondNamingTag, extentCode, caps,
                           firstNamingTag, sourceEntity);
}
