/*
 * Builds the tool bodies that cut bend reliefs at the two ends of a flange's bend line. The
 * request's base and reference faces give the bend edge; each end of the line is then judged
 * against that edge and its neighbours as open, meeting or cut. A cut end gets a closed profile
 * sheet that is turned to the base normal, thickened, named face by face, marked at one vertex and
 * put on the caller's list, sometimes with an extension piece, while an end that is not cut has
 * its point moved. The statuses must be settled before a profile is built, and the discard strip
 * comes last because it uses the moved points. New bodies stay in scratch holders until they are
 * on a list, so an early return does not hand out a half-built one.
 */
#include "flange/bend_relief_wire.h"
#include "math/tolerances.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "sheetmetal/edge_curve_queries.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/curve_surface_geometry.h"
#include "flange/bulge_profiles.h"
#include "sheetmetal/flange_bind_data.h"
#include "flange/flange_edge_pick.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/planar_sheets.h"
#include "sheetmetal/section_solid.h"
#include "flange/tool_vectors.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/model_checks.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_edge_points.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/planar_curve_offset.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_queries.h"
#include "unfold/sheet_thicken.h"

namespace {

// Lift along the reference normal that BuildStraightProfile gives the edge side of a profile at a
// curved neighbour.
constexpr double kNudge = 200 * tw::kLinearTolerance;
// 3.6 degrees, compared with pi minus the corner angle: a corner of 178 degrees is nearly straight
// (2 < 3.6), one of 170 degrees is not (10 > 3.6).
constexpr double kNearlyStraight = M_PI / 50;
// This and kSmooth are compared with the convexity that TWFindEdgeConvexity writes, so they must
// keep that function's numbering.
constexpr int kConcave = 3;
constexpr int kSmooth = 1;

// A failed query and a body without faces both give an empty vector, and only ok tells them apart.
// Callers that loop straight over the result must therefore test ok after the loop.
std::vector<int> FacesOf(int body, bool *ok) {
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  *ok = QZ_BODY_ask_faces(body, &n, faces.out()) == QZ_ERROR_no_errors;
  return *ok ? std::vector<int>(faces.get(), faces.get() + n) : std::vector<int>{};
}

// A null list counts as empty, so callers may leave out a cap list.
bool InList(const TAG_LIST *list, int tag) { return list && list->find(tag) >= 0; }

// Of the first face of the sheet.
bool FirstFaceNormal(int body, const TWPoint3 *at, TWVector3 *out) {
  // On a curved face the normal changes from place to place, so the caller passes the point that
  // matters. Without a point the face's single normal is asked for, which suits planar sheets.
  QZ_tag_t face = 0;
  return QZ_BODY_ask_first_face(body, &face) == QZ_ERROR_no_errors && face &&
         (at ? TWGetFaceUnitNormal(face, *at, out) : TWGetFaceUnitNormal(face, out));
}

// Turns the sheet over when its first face's normal runs against the reference.
bool OrientSheet(int sheet, const TWPoint3 *at, const TWVector3 &reference) {
  // A normal square to the reference (dot product 0) counts as agreeing and leaves the sheet as it
  // is. False means that the normal could not be found or the reversal failed.
  TWVector3 n{};
  if (!FirstFaceNormal(sheet, at, &n)) return false;
  return TWDot(n, reference) >= 0 || QZ_BODY_reverse_orientation(sheet) == QZ_ERROR_no_errors;
}

// Thickens the oriented sheet in place; its two layer faces are the caps.
bool Thicken(int *sheet, double thickness, int featureType, unsigned computeVersion, TAG_LIST *caps1,
             TAG_LIST *caps2) {
  // The sheet tag goes in by pointer because the thickening may put the solid's tag in its place;
  // callers hand over their holder's own slot. The caps are listed only after success, and the
  // naming steps later use the two lists to skip these faces.
  PartOutcome outcome;
  int first = 0, opposite = 0;
  if (!TWSMThickenSheetToSolid(&outcome, sheet, thickness, featureType, computeVersion, &first, &opposite).Success())
    return false;
  caps1->add(first);
  caps2->add(opposite);
  return true;
}

// The planar sheet of the closed polyline: built by imprinting for the older versions (and
// when asked first), else from its first four points.
int ProfileSheet(const std::vector<TWPoint3> &points, const double bulges[], const TWVector3 &nB, int baseFace,
                 bool imprintFirst, int *sheet) {
  // A failed imprint is no error here: the scratch holder keeps the partial body and control falls
  // through to the build from points. That second way ignores the bulges, so a round profile still
  // needs RoundEdge afterwards.
  if (imprintFirst) {
    const double facing[3] = {-nB.x, -nB.y, -nB.z};
    CTWScratchBody body;  // a half-built profile goes; the sheet is built from the points instead
    if (TWImprintBulgePolylineOnBody(nB, static_cast<int>(points.size()), points.data(), bulges, facing,
                                     body.Out(), nullptr, baseFace) == 0) {
      *sheet = body.Release();
      return TW_OK;
    }
  }
  // Both callers pass five points with the fifth equal to the first, so four points describe the
  // whole outline.
  return TWCreatePlanarSheetFromPoints(4, points.data(), sheet) == 0 ? TW_OK : TW_E_FAIL;
}

// Replaces the curve of the sheet's edge a-b by the circle of the bulge.
int RoundEdge(int sheet, const TWPoint3 &a, const TWPoint3 &b, const TWVector3 &normal, double bulge) {
  // The edge is found by its two end points, so a and b must be corners of the sheet. The old
  // curve has to come off before the circle can go on, and the holder gives the circle up only
  // after the attachment has succeeded.
  int edge = 0;
  if (TWFindEdgeByEndPoints(sheet, &a, &b, &edge) < 0 || !edge) return TW_E_FAIL;
  CTWScratchEntity circle;  // the edge's curve once attached
  if (TWCreateCircleFromBulge({normal, a, b, bulge, circle.Out()}) != 0) return TW_E_FAIL;
  const QZ_tag_t e = edge;
  if (QZ_TOPOL_detach_geom(1, &e) != QZ_ERROR_no_errors || QZ_EDGE_attach_curves(1, &e, circle.InPlace()) != 0)
    return TW_E_FAIL;
  circle.Release();
  return TW_OK;
}

// The first vertex of the body's faces (in list order) lying at the point gets the marker.
int MarkVertexAt(int body, const TWPoint3 &point, int marker) {
  // The search stops at the first hit, so a vertex shared by several faces is marked once. If no
  // vertex lies within the linear tolerance of the point, nothing is marked and the result is
  // still TW_OK.
  bool ok = false;
  for (int face : FacesOf(body, &ok)) {
    TAG_LIST vertices;
    if (!query_topology(face, TWVertexClass, &vertices)) return TW_E_FAIL;
    vertices.reset();
    for (int v = vertices.next(); v; v = vertices.next()) {
      double p[3];
      if (TWGetVertexPoint(v, p)) return TW_E_FAIL;
      if (TWDistance(TWPointFrom(p), point) < tw::kLinearTolerance) return KrMSMPutAttribute(v, marker);
    }
  }
  return ok ? TW_OK : TW_E_FAIL;
}

int MarkRip(int body) {
  // ok is tested after the loop, because a failed face query yields an empty list and the loop
  // body would simply not run.
  bool ok = false;
  for (int face : FacesOf(body, &ok))
    if (TWSMPlaceRipReliefAttribute(&face) != 0) return TW_E_FAIL;
  return ok ? TW_OK : TW_E_FAIL;
}

}  // namespace

// A single common edge is taken without comparing it with the segment P1-P2. With several, those
// along the segment are kept first, and the nearest is picked only if more than one is left. For
// example, three common edges of which two run along the segment are decided by nearness. No
// common edge, or none along the segment, is a failure.
int TWSMFindBendReliefEdge(int baseFace, int referenceFace, TWPoint3 P1, TWPoint3 P2, int *edge) {
  TAG_LIST common;
  if (!TWSMGetCommonEdgesOfFaces(baseFace, referenceFace, &common) || common.valid_count() == 0) return TW_E_FAIL;
  if (common.valid_count() == 1) {
    common.reset();
    *edge = common.next();
    return TW_OK;
  }
  TAG_LIST along;
  if (!TWSMFilterEdgesAlongSegment(&common, P1, P2, &along)) return TW_E_FAIL;
  if (along.valid_count() == 0) return TW_E_FAIL;
  if (along.valid_count() == 1) {
    along.reset();
    *edge = along.next();
    return TW_OK;
  }
  return TWSMPickNearestEdgeToSegment(&along, P1, P2, edge) ? TW_OK : TW_E_FAIL;
}

// Returns 1 for an answer and 0 for failure, unlike the status codes of the neighbouring
// functions. The kind is the convexity of the first edge at the shared vertex that is neither of
// the two given ones. If there is no such edge, the kind is 0 and the call still succeeds.
int TWSMGetReliefCornerKind(int bendEdge, int neighbour, int *kind) {
  if (!kind) return 0;
  int vertex = 0;
  if (!TWFindVertexSharedByEdges(bendEdge, neighbour, &vertex)) return 0;
  TAG_LIST edges;
  if (!query_topology(vertex, TWEdgeClass, &edges)) return 0;
  *kind = 0;
  edges.reset();
  for (int e = edges.next(); e; e = edges.next()) {
    // The loop returns at the first edge that gets past this test, so further edges at the vertex
    // have no say.
    if (e == bendEdge || e == neighbour) continue;
    return TWFindEdgeConvexity(e, kind) == 0 ? 1 : 0;
  }
  return 1;
}

// The statuses are read as well as written: an end that does not come in as open keeps its status
// and its point. The out points are written only for ends that meet, so the caller must fill them
// beforehand. The bend edge needs two end points, and the neighbours come from its loop in the
// base face.
int TWSMGetBendReliefStatus(int bendEdge, int baseFace, TWPoint3 P1, TWPoint3 P2, TWPoint3 *out1, TWPoint3 *out2,
                            int *status1, int *status2, int reliefVersion) {
  if (!status1 || !status2 || !out1 || !out2) return TW_E_INVALIDARG;
  double ends[6];
  if (!TWSMGetEdgeEndPoints(bendEdge, ends)) return TW_E_FAIL;
  const TWPoint3 A = TWPointFrom(ends), B = TWPointFrom(ends + 3);
  int previous = 0, next = 0;
  if (TWGetAdjacentEdgesInFaceLoop(bendEdge, baseFace, &previous, &next) < 0) return TW_E_FAIL;
  double x1[3], x2[3], atStart = 0, atEnd = 0;
  if (!TWGetSharedVertexPoint(previous, bendEdge, x1) || !TWGetSharedVertexPoint(next, bendEdge, x2) ||
      !TWSMGetEdgeEndAngles(bendEdge, &atStart, &atEnd))
    return TW_E_FAIL;
  TWPoint3 X1 = TWPointFrom(x1), X2 = TWPointFrom(x2);
  // When one edge is both neighbours, the edge and it form a two-edge loop and the shared-vertex
  // query can give the same corner twice. X2 is then set to the other end of the bend edge, so
  // that the two ends are judged at different corners.
  if (previous == next && TWDistance(X1, X2) < tw::kLinearTolerance) X2 = TWDistance(X1, A) < tw::kLinearTolerance ? B : A;
  // The angle belongs to the corner at which each neighbour meets the edge.
  double a1 = TWDistance(X1, A) < TWDistance(X1, B) ? atStart : atEnd;
  double a2 = TWDistance(X2, A) < TWDistance(X2, B) ? atStart : atEnd;
  // Each end of the bend line is judged at the neighbour on its own side. The edge's own sense
  // says nothing about that: a line running against it would take the far neighbour's corner, and
  // a flange flush with one end of the edge would then bend up to the edge's other end.
  if (TWDot(flangetools::Snap(X2 - X1), flangetools::Snap(P2 - P1)) < 0) std::swap(previous, next), std::swap(a1, a2);

  struct End {
    int *status;
    int neighbour;
    double angle;
    int preferStart;
    TWPoint3 *out;
  };
  for (const End &end : {End{status1, previous, a1, 1, out1}, End{status2, next, a2, 0, out2}}) {
    // An end the caller has already decided is skipped here, together with its out point.
    if (*end.status != kTWSMReliefStatusOpen) continue;
    double x[3];
    // If the intersection cannot be classified, the end is treated as cut, so a relief is built
    // there and the call does not fail.
    if (!TWSMClassifySegmentEdgeIntersection(P1, P2, end.neighbour, bendEdge, x, end.status, reliefVersion,
                                             end.preferStart))
      *end.status = kTWSMReliefStatusCut;
    if (*end.status == kTWSMReliefStatusMeets) *end.out = TWPointFrom(x);
    // At a nearly straight corner the line may miss the neighbour although it passes close to the
    // corner, so versions above 100 try the corner's bisector before settling for a cut. The test
    // runs after the plain classification because it applies only to ends that came out as cut.
    if (*end.status == kTWSMReliefStatusCut && reliefVersion > 100 && M_PI - end.angle < kNearlyStraight &&
        TWSMIntersectLineWithCornerBisector(P1, P2, end.neighbour, bendEdge, x, end.status) &&
        *end.status == kTWSMReliefStatusMeets)
      *end.out = TWPointFrom(x);
  }
  return TW_OK;
}

// Judges one end by the edge's shape near P instead of by a straight line. C is the point of the
// edge nearest to P; only if C lies at an end of the edge can the bend line reach a neighbour
// there. The incoming status is overwritten, unlike in TWSMGetBendReliefStatus, and out stays P
// unless an intersection is found at the end.
int TWSMGetDeformedBendReliefStatus(int bendEdge, int baseFace, TWPoint3 P, int *status, TWPoint3 *out) {
  if (!status || !out) return TW_E_INVALIDARG;
  const TWPoint3 p = P;
  *out = p;
  *status = kTWSMReliefStatusOpen;
  const bool linear = TWVYIsLinearEdge(bendEdge) != 0;
  // 201 linear tolerances for a straight edge and 2010 for a curved one, measured from C to the
  // edge's ends.
  const double tolerance = (200 * tw::kLinearTolerance + tw::kLinearTolerance) * (linear ? 1 : 10);

  double c[3];
  if (TWGetClosestPointOnTopol(bendEdge, p.x, p.y, p.z, c) != 0) return TW_E_FAIL;
  const TWPoint3 C = TWPointFrom(c);
  const TWVector3 u = flangetools::Unit(C - p);
  const double s = TWDistance(C, p);
  TWSMEdgeCurve g;
  if (TWSMAskEdgeCurve(bendEdge, &g) != 0 || !g.curve) return TW_E_FAIL;
  QZ_tag_t vertices[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(bendEdge, vertices) != QZ_ERROR_no_errors) return TW_E_FAIL;
  const TWPoint3 A = TWPointFrom(g.ends[0]), B = TWPointFrom(g.ends[1]);

  // C in the middle of the edge means that material goes on past P, so the end is cut. A full
  // circle is cut too: its parameter span is 2 pi and its ends are one point, so being near an end
  // says nothing.
  const bool nearA = TWDistance(C, A) < tolerance;
  if ((!nearA && TWDistance(C, B) >= tolerance) ||
      (g.klass == QZ_CLASS_circle &&
       std::fabs(g.interval.value[1] - g.interval.value[0] - 2 * M_PI) < tw::kLinearTolerance)) {
    *status = kTWSMReliefStatusCut;
    return TW_OK;
  }
  // The curve's ends in curve order: A belongs to the edge's first vertex when the edge runs along it.
  const int V = (nearA == (g.sense != 0)) ? vertices[0] : vertices[1];
  TAG_LIST atVertex;
  if (!query_topology(V, TWEdgeClass, &atVertex)) return TW_E_FAIL;
  atVertex.reset();
  int O = 0;
  for (int e = atVertex.next(); e; e = atVertex.next()) {
    int n = 0;
    TWKernelArray<QZ_tag_t> faces;
    if (QZ_EDGE_ask_faces(e, &n, faces.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    // An edge whose one face is the base face settles the end as meeting, with out still at P. The
    // loop therefore goes on after O has been chosen, since such an edge may come later in the
    // list.
    if (n == 1 && faces[0] == baseFace) {
      *status = kTWSMReliefStatusMeets;
      return TW_OK;
    }
    if (!O && e != bendEdge && TWSMIsFaceOfEdge(e, baseFace)) O = e;
  }
  if (!O) return TW_E_FAIL;
  double te[3], to[3];
  if (TWSMGetEdgeTangentAwayFromVertex(bendEdge, V, te) != 0 || TWSMGetEdgeTangentAwayFromVertex(O, V, to) != 0)
    return TW_E_FAIL;
  const TWVector3 tE = TWVectorFrom(te), tO = TWVectorFrom(to);
  // u points from P to the edge and tO along the neighbour away from the corner. With the edge
  // along +x from the origin and P at (0,1,0), u is (0,-1,0): a neighbour along (0,1,0) gives -1
  // and goes on to the next tests, while one along (-1,0,0) gives 0 and never comes up to P's
  // level, so the end is cut.
  if (TWDot(u, tO) > 0 || std::fabs(TWDot(u, tO)) < tw::kLinearTolerance) {
    *status = kTWSMReliefStatusCut;
    return TW_OK;
  }
  if (TWSMGetDistanceFromPointToTopol(P, O) < tw::kLinearTolerance) {
    *status = kTWSMReliefStatusMeets;
    return TW_OK;
  }
  // True when the neighbour leaves the corner at more than a right angle to the edge, so that it
  // leans away past the end. Only a line or a circle is followed there; with another curve the end
  // is cut.
  if (!(TWDot(tE, tO) > 0 || std::fabs(TWDot(tE, tO)) < tw::kLinearTolerance)) {
    QZ_tag_t oCurve = 0;
    QZ_class_t oClass = 0;
    if (QZ_EDGE_ask_curve(O, &oCurve) || QZ_ENTITY_ask_class(oCurve, &oClass)) return TW_E_FAIL;
    if (oClass != QZ_CLASS_line && oClass != QZ_CLASS_circle) {
      *status = kTWSMReliefStatusCut;
      return TW_OK;
    }
  }
  *status = kTWSMReliefStatusMeets;

  // Where the copy of the edge's curve through P meets the neighbour's curve.
  CTWScratchEntity shifted;  // the copy of the edge's curve
  TWVector3 nB{};
  if (TWVYIsPlanar(baseFace)) {
    if (!TWGetFaceUnitNormal(baseFace, &nB)) return TW_E_FAIL;
    // The side of the offset follows from the base normal against u x tangent, so that the copy
    // shifted by s lies on P's side of the edge.
    double tc[3];
    if (TWSMGetEdgeTangentAwayFromVertex(bendEdge, V, tc) != 0) return TW_E_FAIL;
    double n[3];
    TWWrite(nB, n);
    const int sense = TWDot(nB, flangetools::Unit(TWCross(u, TWVectorFrom(tc)))) <= 0 ? 0 : 1;
    if (TWSMOffsetPlanarCurve(g.curve, n, sense, s, shifted.Out()) != 0) return TW_E_FAIL;
  } else {
    // On a base face that is not planar the curve is moved as a whole by P - C, which equals -s *
    // u and carries C onto P.
    const QZ_VECTOR_t shift = TWToKernel(-s * u);
    CTWScratchEntity transf;
    if (QZ_TRANSF_create_translation(&shift, transf.Out())) return TW_E_FAIL;
    if (QZ_GEOM_transform(g.curve, transf.Get(), tw::kLinearTolerance, shifted.Out())) return TW_E_FAIL;
  }
  QZ_tag_t oCurve = 0;
  QZ_INTERVAL_t i1{}, i2{};
  TWKernelArray<QZ_VECTOR_t> points;
  TWKernelArray<double> p1, p2;
  TWKernelArray<int> types;
  // Both curves are intersected over their own full intervals and not over the edges' bounds, so a
  // hit beyond the neighbour's end counts as well.
  if (QZ_EDGE_ask_curve(O, &oCurve) || QZ_CURVE_ask_interval(shifted.Get(), &i1) ||
      QZ_CURVE_ask_interval(oCurve, &i2) ||
      QZ_CURVE_intersect_curve(shifted.Get(), &i1, oCurve, &i2, nullptr, points.count_out(), points.out(), p1.out(),
                               p2.out(), types.out()))
    return TW_E_FAIL;
  double best = 100000.0;
  // Hits on the edge's side of P are passed over and the nearest of the others becomes out. With
  // the edge along +x, P at (0,1,0) and a neighbour along (-0.6,0.8,0), the shifted line y = 1
  // hits at (-0.75,1,0), which is taken. A neighbour along (0.6,0.8,0) gives (0.75,1,0), which is
  // skipped, and out stays P.
  for (int i = 0; i < points.count(); ++i) {
    const TWPoint3 x = TWPointFrom(points[i]);
    if (TWDot(flangetools::Unit(x - p), tE) >= 0) continue;
    if (TWDistance(x, p) < best) best = TWDistance(x, p), *out = x;
  }
  return TW_OK;
}

namespace {

// A bounded straight curve from a to b.
bool LineCurve(const TWPoint3 &a, const TWPoint3 &b, int *curve, QZ_INTERVAL_t *interval) {
  // The direction is a unit vector, so the line's parameter is the distance from a and the bounds
  // are 0 and the length. They replace the interval that the creation call returned.
  double p[3], d[3];
  TWWrite(a, p);
  TWWrite(flangetools::Unit(b - a), d);
  if (TW_LINE_create(p, d, curve, interval) != 0) return false;
  *interval = QZ_INTERVAL_t{{0.0, TWDistance(a, b)}};
  return true;
}

// The parameter of a circle is an angle in radians, so a span of 2 pi means a closed ring with no
// corner to measure from.
bool IsWholeCircle(const TWSMEdgeCurve &g) {
  return g.klass == QZ_CLASS_circle &&
         std::fabs(g.interval.value[1] - g.interval.value[0] - 2 * M_PI) < tw::kLinearTolerance;
}

}  // namespace

// Draws the four-sided relief profile on the surface of the edge's layer face. The edge must have
// exactly two faces, of which just one carries the layer attribute: that one is L, the other N. Qa
// and Qb are the deep corners, Qc and Qd those at the edge, joined in the order Qa, Qc, Qd, Qb.
// Depth is measured against N's normal and width against d, away from the flange.
int TWSMCreateBendReliefProfileSheet(int bendEdge, TWPoint3 S, TWPoint3 P, TWVector3 dv, int forced, double thickness,
                                     int reliefType, double width, double depth, int *sheet) {
  if (!sheet) return TW_E_INVALIDARG;
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_EDGE_ask_faces(bendEdge, &n, faces.out()) != QZ_ERROR_no_errors || n != 2) return TW_E_FAIL;
  const bool layer0 = TWSMHasSMLayerFaceAttribute(faces[0], nullptr) != 0;
  if (layer0 == (TWSMHasSMLayerFaceAttribute(faces[1], nullptr) != 0)) return TW_E_FAIL;
  const int L = layer0 ? faces[0] : faces[1], N = layer0 ? faces[1] : faces[0];
  QZ_tag_t surf = 0;
  QZ_logical_t orientation = QZ_LOGICAL_true;
  TWSMEdgeCurve g;
  if (QZ_FACE_ask_oriented_surf(L, &surf, &orientation) || TWSMAskEdgeCurve(bendEdge, &g) != 0 || !g.curve)
    return TW_E_FAIL;

  const TWPoint3 p = P, s0 = S;
  const TWVector3 d = dv;
  double c[3];
  if (TWGetClosestPointOnTopol(bendEdge, p.x, p.y, p.z, c) != 0) return TW_E_FAIL;
  const TWPoint3 C = TWPointFrom(c);
  TWVector3 nN{}, nL{};
  if (!TWGetFaceUnitNormal(N, C, &nN) || !TWGetFaceUnitNormal(L, C, &nL)) return TW_E_FAIL;
  const double s = TWDistance(C, p);
  const int bend = TWSMHasSMBendAttribute(L, nullptr);

  TWPoint3 Qa{}, Qb{}, Qc{}, Qd{};
  if (!forced) {
    Qa = p - depth * nN;
    // On a flat layer the width is a straight step. With P a distance 2 below the edge and a depth
    // of 1, Qa lies 3 below the edge level, so the long sides are at least s + depth long.
    if (!bend) {
      Qb = Qa - width * d;
      const TWPoint3 F = flangetools::Foot(s0, p, nN);
      // With room for the full width before the corner, or on a ring, a ray from Qb finds the
      // edge's height on the far side. Qc takes the higher of that and C, so that the profile
      // clears a rising edge at both sides. Nearer to the corner the ray could miss the edge, so
      // the corner's own height is used.
      if (TWDistance(s0, F) >= width || IsWholeCircle(g)) {
        const TWVector3 ray = flangetools::Unit(nN);
        double x[3];
        if (TWIntersectRayWithCurve(g.curve, Qb.x, Qb.y, Qb.z, ray.x, ray.y, ray.z, x) != 0) return TW_E_FAIL;
        const TWPoint3 F2 = flangetools::Foot(TWPointFrom(x), p, nN);
        Qc = TWDot(F2 - C, nN) > 0 ? F2 : C;
      } else {
        // A discard strip reaches past its corner by the point tolerance, so that the cut leaves no sliver.
        Qc = (TWDistance(F, p) > s ? F : C) + tw::kPointTolerance * nN;
      }
      Qd = Qc - width * d;
    } else {
      double radius = 0, nf = 0, angle = 0;
      int props = 0, kind = 0;
      if (!TWSMGetBendParams(L, &radius, &nf, &angle, &props, &kind)) return TW_E_FAIL;
      // Radius of the fibre along which the width is measured. Flag 0x04 takes the radius as that
      // of the outer side. With radius 3, thickness 2 and nf 0.5 it gives 3 - 0.5 * 2 = 2; without
      // the flag 3 + 0.5 * 2 = 4.
      const double rho = (props & 0x04) ? radius - (1 - nf) * thickness : radius + nf * thickness;
      double tau = 0;
      const QZ_VECTOR_t ck = TWToKernel(C);
      if (QZ_CURVE_parameterise_vector(g.curve, &ck, &tau) || rho <= 0) return TW_E_FAIL;
      // The width becomes an angle on the edge's circle: width 1 at rho 4 is a step of 0.25. The
      // result is brought back into the range 0 to 2 pi.
      double t2 = tau + width / rho;
      if (t2 > 2 * M_PI) t2 -= 2 * M_PI;
      QZ_VECTOR_t x{};
      if (QZ_CURVE_eval(g.curve, t2, 0, &x)) return TW_E_FAIL;
      // The far corner must lie against d. If the first step went towards the flange, the same
      // step is made the other way: from tau 1 to 1.25, then by -0.5 to 0.75. From tau 0.1 this
      // gives -0.15, which wraps to about 6.13.
      if (TWDot(flangetools::Unit(C - TWPointFrom(x)), d) < 0) {
        t2 -= 2 * width / rho;
        if (t2 < 0) t2 += 2 * M_PI;
        if (QZ_CURVE_eval(g.curve, t2, 0, &x)) return TW_E_FAIL;
      }
      Qc = C, Qd = TWPointFrom(x), Qb = TWPointFrom(x) - (s + depth) * nN;
    }
  } else {
    // A forced end uses neither width nor depth: the profile spans from P to the edge's corner S.
    // Its height is the greater of the distances from P to C and to the foot of S, so that both
    // the edge point and the corner are covered, and Qb is set so that the two sides are equally
    // long.
    Qa = p;
    TWVector3 nS{};
    if (!TWGetFaceUnitNormal(N, s0, &nS)) return TW_E_FAIL;
    const TWPoint3 F = flangetools::Foot(s0, p, nN);
    double sp = s;
    if (TWDistance(F, p) > s) sp = TWDistance(F, p), Qc = F, Qd = s0;
    else Qc = C, Qd = flangetools::Foot(C, s0, nS);
    Qb = Qd - sp * nS;
  }

  // Profile normal from the edge side and the side running down from it. It fixes the sense of the
  // arc, the projection direction and the sense of the face.
  const TWVector3 nP = flangetools::Unit(TWCross(flangetools::Unit(Qd - Qc), flangetools::Unit(Qb - Qd)));
  int curves[4] = {0, 0, 0, 0};
  QZ_INTERVAL_t bounds[4]{};
  if (!LineCurve(Qa, Qc, &curves[0], &bounds[0]) || !LineCurve(Qc, Qd, &curves[1], &bounds[1]) ||
      !LineCurve(Qd, Qb, &curves[2], &bounds[2]))
    return TW_E_FAIL;
  // The round end is a half circle on Qa-Qb with half their distance as radius. Taken about nP
  // from Qb to Qa it bulges away from the edge, so a round relief reaches half a width deeper than
  // its straight sides. It takes the place of the fourth line and must keep that line's direction.
  if (reliefType == kTWSMReliefRound && !forced) {
    QZ_CIRCLE_sf_t sf{};
    sf.basis_set.location = QZ_VECTOR_t{{0.5 * (Qa.x + Qb.x), 0.5 * (Qa.y + Qb.y), 0.5 * (Qa.z + Qb.z)}};
    sf.basis_set.axis = TWToKernel(nP);
    sf.basis_set.ref_direction = TWToKernel(flangetools::Unit(Qd - Qc));
    sf.radius = TWDistance(Qb, Qa) / 2;
    QZ_tag_t circle = 0;
    const QZ_VECTOR_t from = TWToKernel(Qb), to = TWToKernel(Qa);
    if (QZ_CIRCLE_create(&sf, &circle) || QZ_CURVE_find_vector_interval(circle, &from, &to, &bounds[3]))
      return TW_E_FAIL;
    curves[3] = circle;
  } else if (!LineCurve(Qb, Qa, &curves[3], &bounds[3])) {
    return TW_E_FAIL;
  }
  // On a bend the layer face is curved, so the two curves across the width, 1 and 3, are projected
  // onto it; the sides 0 and 2 stay straight lines. The sweep direction is turned along L's normal
  // when flag 0x04 is set and against it when only 0x02 is set; with neither flag it stays nP.
  if (bend) {
    int props = 0;
    if (TWSMGetSMProps(L, &props) < 0) return TW_E_FAIL;
    TWVector3 u = nP;
    if ((props & 0x04) ? TWDot(nP, nL) < 0 : ((props & 0x02) && TWDot(nP, nL) > 0)) u = -u;
    for (int i : {1, 3}) {
      int projected = 0;
      double interval[2];
      TWSMCurveProjection args{L, curves[i], {bounds[i].value[0], bounds[i].value[1]}, {u.x, u.y, u.z},
                               &projected, interval};
      if (TWSMProjectCurveOntoSheetBySweep(args) != 0) return TW_E_FAIL;
      // Takes over the straight curve, which is not needed once its projection stands in the
      // array.
      const CTWScratchEntity replaced(curves[i]);
      curves[i] = projected;
      bounds[i] = QZ_INTERVAL_t{{interval[0], interval[1]}};
    }
  }
  // The looser tolerance lets the four curves join although projected ends need not match the
  // straight ones exactly.
  QZ_CURVE_make_wire_body_o_t options{};
  options.o_t_version = 2;
  options.tolerance = 10 * tw::kLinearTolerance;
  CTWScratchBody wire;
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<int> index;
  if (TW_QZ_CURVE_make_wire_body_2(4, curves, bounds, &options, wire.Out(), edges.count_out(), edges.out(),
                                   index.out()) != 0 ||
      edges.count() == 0)
    return TW_E_FAIL;
  // The face's sense must suit L's surface, which is attached next with L's own orientation. The
  // surface is copied first because the original still belongs to the body's face.
  const QZ_logical_t sense = TWDot(nP, nL) > 0 ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  QZ_tag_t face = 0, copy = 0;
  const QZ_tag_t firstEdge = edges[0];
  if (QZ_EDGE_make_faces_from_wire(1, &firstEdge, &sense, nullptr, &face) || QZ_ENTITY_copy(surf, &copy) ||
      QZ_FACE_attach_surfs(1, &face, &copy, &orientation))
    return TW_E_FAIL;
  *sheet = wire.Release();
  return TW_OK;
}

// Gives a naming record to the extension's side faces, all with the same position word; the caps
// made by the thickening get none. The first negative status ends the loop, otherwise the last one
// is returned.
int KrMBindReliefExtensionFaces(int extension, const TAG_LIST *caps1, const TAG_LIST *caps2, int firstNamingTag,
                                int secondNamingTag, int body, int kind, int variant, int endCode, int, int endReference2,
                                int sourceEntity) {
  bool ok = false;
  const std::vector<int> faces = FacesOf(extension, &ok);
  if (!ok) return TW_E_FAIL;
  int status = TW_OK;
  for (int face : faces) {
    if (InList(caps1, face) || InList(caps2, face)) continue;
    status = KrMRegisterNewBRBindData(face, secondNamingTag, body, kind, variant, endCode,
                                      kTWSMReliefExtensionPosition, firstNamingTag, endReference2, sourceEntity);
    if (status < 0) return status;
  }
  return status;
}

namespace {

// The position word of a relief side face with normal n; 0 for no record.
int ReliefFacePosition(const TWVector3 &n, const TWVector3 &F, const TWVector3 &nR, bool start, int reduced, bool newer, bool newest) {
  // With F running from P1 to P2, 112 stands for the side away from the flange and 114 for the
  // side next to it, which is why the two swap between the ends. At the start a normal of -F gives
  // 112; at the end +F does. Sides square to F get 113 against the reference normal and 115 along
  // it.
  const double nf = TWDot(n, F), nr = TWDot(n, nR);
  const bool fZero = std::fabs(nf) <= tw::kLinearTolerance;
  const int against = start ? 112 : 114, along = start ? 114 : 112;
  const auto byNormal = [&]() { return nr < -tw::kLinearTolerance ? 113 : nr > tw::kLinearTolerance ? 115 : 0; };
  if (reduced <= 5 || (newer && reduced <= 8) || newest) {
    if (fZero) return byNormal();
    return nf < 0 ? against : along;
  }
  // For these versions a slanted side is named by F and one lying squarely along the reference
  // normal by that normal. A side with nf -0.6 and nr 0.8 at the start gets 112; with nr at 1 or
  // -1 it goes to byNormal.
  if (!newer) {
    // How far two unit normals may differ and still count as one direction for a relief end.
    if (std::fabs(1 - std::fabs(nr)) > tw::kPointTolerance && !fZero) return nf < 0 ? against : along;
    return byNormal();
  }
  // In this branch a side has just two possible words: one for a normal equal to F, the other for
  // everything else, including sides square to F. It never returns 0, so such a side always gets a
  // record.
  return std::fabs(1 - nf) > tw::kPointTolerance ? 112 + (start ? 0 : 2) : 114 - (start ? 0 : 2);
}

}  // namespace

// Names the side faces of one thickened relief. It first finds out at which end the relief sits,
// then sets up the two directions F and nR that ReliefFacePosition compares the normals with. The
// relief's caps must already be in the two lists, or they would be named as sides.
int TWSMNameBendReliefFaces(TWSMReliefNamingArgs a) {
  int reduced = a.reliefVersion;
  bool newer = false, newest = false;
  // The version carries its generation in the hundreds: 205 becomes 5 with both flags, 108 becomes
  // 8 with newer alone, and 6 stays 6 with neither. Since the tests are strict, 200 becomes 100
  // with newer alone.
  if (reduced > 200) reduced -= 200, newer = newest = true;
  else if (reduced > 100) reduced -= 100, newer = true;

  bool ok = false;
  std::vector<int> sides;
  for (int face : FacesOf(a.relief, &ok))
    if (!InList(a.caps1, face) && !InList(a.caps2, face)) sides.push_back(face);
  if (!ok) return TW_E_FAIL;

  // The relief has one of the bend line's end points on an edge of a side face, and that tells the
  // end; the last hit decides. Without a hit end stays 0, the directions are taken at P2 and 0
  // goes into the records.
  int end = 0;
  for (int face : sides) {
    TAG_LIST edges;
    if (!query_topology(face, TWEdgeClass, &edges)) return TW_E_FAIL;
    edges.reset();
    for (int e = edges.next(); e; e = edges.next()) {
      if (TWSMEdgeContainsPoint(a.P1.x, a.P1.y, a.P1.z, e)) end = kTWSMReliefEndStart;
      else if (TWSMEdgeContainsPoint(a.P2.x, a.P2.y, a.P2.z, e)) end = kTWSMReliefEndEnd;
    }
  }
  const bool start = end == kTWSMReliefEndStart;
  const TWPoint3 at = start ? a.P1 : a.P2;

  TWVector3 F{}, nR{};
  // On a planar reference face one direction and one normal hold for the whole line. Otherwise,
  // and for the newest versions, both are taken at the end point itself: F is then the cross
  // product of the normals of the touching layer face and the reference face.
  if (TWVYIsPlanar(a.referenceFace) && !newest) {
    F = flangetools::Snap(a.P2 - a.P1);
    if (!TWGetFaceUnitNormal(a.referenceFace, &nR)) return TW_E_FAIL;
  } else {
    if (!TWGetFaceUnitNormal(a.referenceFace, at, &nR)) return TW_E_FAIL;
    TAG_LIST adjacent;
    if (!query_topology(a.referenceFace, TWFaceClass, &adjacent)) return TW_E_FAIL;
    adjacent.reset();
    for (int f = adjacent.next(); f; f = adjacent.next()) {
      if (!TWSMHasSMLayerFaceAttribute(f, nullptr)) continue;
      QZ_range_r_t range{};
      const QZ_VECTOR_t p = TWToKernel(at);
      if (QZ_TOPOL_range_vector(f, &p, nullptr, &range) != QZ_ERROR_no_errors ||
          range.result != QZ_range_result_found_c || range.distance >= tw::kLinearTolerance)
        continue;
      TWVector3 nL{};
      if (!TWGetFaceUnitNormal(f, at, &nL)) return TW_E_FAIL;
      F = flangetools::Unit(TWCross(nL, nR));
      break;
    }
  }
  const int reference = start ? a.endReference1 : a.endReference2;
  int written = end;
  // Only the recorded end word is swapped here. The reference and the position words still follow
  // the end where the relief really lies.
  if (!newer && reduced >= 6 && a.endSwapFlag) written = start ? kTWSMReliefEndEnd : kTWSMReliefEndStart;

  int status = TW_OK;
  for (int face : sides) {
    // A side that is not planar, such as the rounded bottom, keeps 113. For planar sides a
    // position of 0 means that no record is written.
    int position = 113;
    if (TWVYIsPlanar(face)) {
      TWVector3 n{};
      if (!TWGetFaceUnitNormal(face, &n)) return TW_E_FAIL;
      position = ReliefFacePosition(n, F, nR, start, reduced, newer, newest);
    }
    if (!position) continue;
    status = KrMRegisterNewBRBindData(face, a.secondNamingTag, a.body, a.kind, a.variant, written, position,
                                      a.firstNamingTag, reference, a.sourceEntity);
    if (status < 0) return status;
  }
  return status;
}

namespace {

// Sums over one or more segments: new edges and new faces are added up and the first new edge is
// kept. Comparing the two sums shows whether the segments have split the face.
struct Imprint {
  int edges = 0, faces = 0;
  QZ_tag_t firstEdge = 0;
};

// Imprints the straight piece from a to b on the face; false when the kernel refuses.
bool ImprintSegment(int face, const TWPoint3 &a, const TWPoint3 &b, Imprint *out) {
  // A segment no longer than the linear tolerance has no usable direction, so it is refused before
  // the line is made.
  const double length = TWDistance(a, b);
  if (length <= tw::kLinearTolerance) return false;
  double p[3], d[3];
  TWWrite(a, p);
  TWWrite(flangetools::Snap(b - a), d);
  int line = 0;
  QZ_INTERVAL_t interval{};
  if (TW_LINE_create(p, d, &line, &interval) != 0) return false;
  TWKernelArray<QZ_tag_t> edges, faces;
  const bool ok = QZ_FACE_imprint_curve(face, line, 0.0, length, edges.count_out(), edges.out(), faces.count_out(),
                                        faces.out()) == QZ_ERROR_no_errors;
  if (ok) {
    out->edges += edges.count();
    out->faces += faces.count();
    if (!out->firstEdge && edges.count()) out->firstEdge = edges[0];
  }
  return ok;
}

}  // namespace

// Cuts an extra corner piece out of a copy of the base face and thickens it. Two or three segments
// are imprinted from Q2 so that they close off a region, and the region next to the segment Q2-Q3
// but not next to the bend edge becomes the piece. If no such region arises, the result is
// kTWSMNoReliefExtension and *extension stays 0; the body's own face is not touched.
int TWSMExtendAndImprintBendRelief(int firstNamingTag, int secondNamingTag, int featureType, int reliefVersion, int body,
                                   int kind, int variant, int endCode, int endReference1, int endReference2,
                                   int sourceEntity, int baseFace, TWPoint3 Q2, TWPoint3 Q3, TWVector3 baseNormal,
                                   TWVector3 inPlaneNormal, double thickness, int edgeToImprint, int bendEdge,
                                   int neighbour, int reachFlag, int *extension) {
  if (!extension) return TW_E_INVALIDARG;
  *extension = 0;
  // Asked of the original face, because it later decides how strictly the imprint counts are
  // judged.
  const bool onInnerLoop = TWSMIsEdgeOnInnerLoopOfFace(bendEdge, baseFace) != 0;
  CTWScratchBody copy;
  const QZ_tag_t base = baseFace;
  if (TW_QZ_FACE_make_sheet_body(1, &base, copy.Out()) != 0) return TW_E_FAIL;
  QZ_tag_t face = 0;
  if (QZ_BODY_ask_first_face(copy.Get(), &face) != QZ_ERROR_no_errors) return TW_E_FAIL;

  // The caller's edge goes on the copy first and stands for the bend edge from then on.
  std::vector<int> candidates = {static_cast<int>(face)};
  if (edgeToImprint) {
    TWSMEdgeCurve g;
    TWKernelArray<QZ_tag_t> made, split;
    if (TWSMAskEdgeCurve(edgeToImprint, &g) != 0 || !g.curve ||
        QZ_FACE_imprint_curve(face, g.curve, g.interval.value[0], g.interval.value[1], made.count_out(), made.out(),
                              split.count_out(), split.out()) != QZ_ERROR_no_errors ||
        made.count() == 0)
      return kTWSMNoReliefExtension;
    // The new edge takes the base edge marker, so that the marker search further down finds it as
    // the bend edge's copy.
    if (KrMSMRemoveAttribute(made[0]) < 0 || KrMSMPutAttribute(made[0], kTWSMBaseEdgeMarker) < 0)
      return TW_E_FAIL;
    bool ok = false;
    candidates = FacesOf(copy.Get(), &ok);
    if (!ok || candidates.empty()) return TW_E_FAIL;
    std::rotate(candidates.begin(), candidates.begin() + 1, candidates.end());  // the other faces first
  }

  const TWPoint3 q2 = Q2, q3 = Q3;
  const TWVector3 n = inPlaneNormal;
  Imprint along;
  bool imprinted = false;
  for (int f : candidates) {
    along = Imprint{};
    // The first segment must add one edge without splitting the face. It is an open cut that the
    // next segments close, and a face on which it already splits or breaks up is the wrong one.
    if (ImprintSegment(f, q2, q3, &along) && along.edges == 1 && along.faces == 0) {
      face = f, imprinted = true;
      break;
    }
  }
  if (!imprinted) return kTWSMNoReliefExtension;
  const QZ_tag_t alongEdge = along.firstEdge;

  Imprint across;
  if (!reachFlag || !neighbour) {
    // Without a neighbour to reach, the second leg is as long as the first: Q2 and Q3 0.5 apart
    // give a leg of 0.5 along n.
    if (!ImprintSegment(face, q2, q2 + TWDistance(q3, q2) * n, &across)) return kTWSMNoReliefExtension;
  } else {
    double ends[6];
    if (!TWSMGetEdgeEndPoints(neighbour, ends)) return kTWSMNoReliefExtension;
    TWPoint3 target = TWPointFrom(ends);
    TWPoint3 reach = flangetools::Foot(target, q2, n);
    // The leg runs up to the level of an end of the neighbour, and an end already at Q2's level is
    // exchanged for the other one. With Q2 (0,0), Q3 (1,0), n (0,1) and a neighbour from (1,0) to
    // (1,3), the first foot is Q2 itself, so the target becomes (1,3) and the leg ends at (0,3).
    if (TWDistance(reach, q2) < tw::kLinearTolerance) target = TWPointFrom(ends + 3), reach = flangetools::Foot(target, q2, n);
    if (!ImprintSegment(face, q2, reach, &across)) return kTWSMNoReliefExtension;
    // Fewer or more faces than edges means that the region is not closed yet, so a third leg runs
    // parallel to Q2-Q3 as far as the target. In the same example it goes from (0,3) to (1,3).
    if (across.edges && across.edges != across.faces) {
      const TWVector3 d = flangetools::Snap(q3 - q2);
      if (!ImprintSegment(face, reach, reach + TWDot(target - reach, d) * d, &across)) return kTWSMNoReliefExtension;
    }
  }
  // Something must have been split off, and normally there is one new face for each new edge.
  // Along an inner loop the counts may differ, because a cut that joins a hole to the boundary
  // adds an edge without a face.
  if (!across.edges || !across.faces || (across.edges != across.faces && !onInnerLoop))
    return kTWSMNoReliefExtension;
  TW_BODY_save_to_file(copy.Get(), "brextimp");

  TAG_LIST marked;
  if (KrMSMFindEdgesWithAttributeValue(copy.Get(), kTWSMBaseEdgeMarker, &marked) < 0)
    return kTWSMNoReliefExtension;
  marked.reset();
  int bendCopy = marked.next();
  // The kernel's face copy does not carry the edges' markers: the bend edge's copy is then the
  // sheet's edge between the same two points.
  double bendEnds[6];
  if (!bendCopy && TWSMGetEdgeEndPoints(bendEdge, bendEnds)) {
    const TWPoint3 a{bendEnds[0], bendEnds[1], bendEnds[2]}, b{bendEnds[3], bendEnds[4], bendEnds[5]};
    if (TWFindEdgeByEndPoints(copy.Get(), &a, &b, &bendCopy) < 0) bendCopy = 0;
  }
  if (!bendCopy) return kTWSMNoReliefExtension;
  int piece = 0;
  bool ok = false;
  for (int f : FacesOf(copy.Get(), &ok)) {
    // Leaving out the face at the bend edge keeps the piece that the segments cut off and drops
    // the rest of the base face, which also has the first segment as an edge.
    if (TWSMIsFaceOfEdge(bendCopy, f)) continue;
    TAG_LIST edges;
    if (query_topology(f, TWEdgeClass, &edges) && edges.find(alongEdge) >= 0) {
      piece = f;
      break;
    }
  }
  if (!piece) return kTWSMNoReliefExtension;

  CTWScratchBody out;
  const QZ_tag_t pieceTag = piece;
  if (TW_QZ_FACE_make_sheet_body(1, &pieceTag, out.Out()) != 0) return TW_E_FAIL;
  TW_BODY_save_to_file(out.Get(), "brext");
  QZ_tag_t pieceFace = 0;
  TWKernelArray<QZ_tag_t> loops;
  // The piece must have a single loop; one with a hole in it gives no extension.
  if (QZ_BODY_ask_first_face(out.Get(), &pieceFace) || QZ_FACE_ask_loops(pieceFace, loops.count_out(), loops.out()) ||
      loops.count() != 1)
    return kTWSMNoReliefExtension;
  // The sheet is turned before the thickening, because the side on which the solid grows depends
  // on its normal. The attributes are cleared first as well, so that markers copied from the base
  // face do not end up on the new solid.
  if (!OrientSheet(out.Get(), nullptr, baseNormal)) return TW_E_FAIL;
  if (KrMSMRemoveAllAttributes(out.Get()) != 0) return TW_E_FAIL;
  TAG_LIST caps1, caps2;
  if (!Thicken(out.InPlace(), thickness, featureType, static_cast<unsigned>(reliefVersion), &caps1, &caps2))
    return TW_E_FAIL;
  const int status = KrMBindReliefExtensionFaces(out.Get(), &caps1, &caps2, firstNamingTag, secondNamingTag, body, kind,
                                                 variant, endCode, endReference1, endReference2, sourceEntity);
  if (status < 0) return status;
  *extension = out.Release();
  return status;
}

namespace {

// One end of the bend line as the relief wire sees it.
struct ReliefEnd {
  // True for the end at P1. It decides the sign of the steps along the edge and which naming words
  // and normals apply.
  bool start;
  TWPoint3 P{};            // the caller's end point
  TWPoint3 moved{};        // where an end that needs no relief moves to
  int *status;
  bool forced;
  int neighbour;
  TWPoint3 corner{};       // the edge's end on this side (S or Eend)
  TWPoint3 otherCorner{};
  int endCode, marker, endWord;
};

// Shared state of one call. The request is held as a copy, so the rip values can replace width and
// depth without reaching the caller. P1 and P2 are the current ends and change as the ends are
// handled.
struct ReliefWire {
  TWSMBendReliefWireRequest r;  // width and depth as a rip relief has them
  int E = 0;
  TWVector3 d1{}, t{};  // along the edge from P1's end, and from S
  TWPoint3 S{};
  TWVector3 nR{}, nB1{}, nB2{};
  TWPoint3 P1{}, P2{};
  bool curved = false;
  TWVector3 d2{};
};

int BuildStraightProfile(const ReliefWire &w, ReliefEnd &end, const TWPoint3 &P, int *body, TWPoint3 *Q2,
                         TWPoint3 *Q3);

// Turns one cut end into a finished relief body on the caller's list. The order matters: the sheet
// is oriented before it is thickened, the caps must be known before the sides are named, and
// markers go on the solid that is finally listed.
int BuildReliefAtEnd(const ReliefWire &w, ReliefEnd &end) {
  const TWPoint3 P = end.start ? w.P1 : w.P2;
  const double s = end.start ? -1.0 : 1.0;  // the relief lies beyond the end, away from the flange
  CTWScratchBody sheet;
  TWPoint3 Q2{}, Q3{};
  TWVector3 inPlane = w.nR;
  if (w.curved) {
    const TWVector3 d = end.start ? w.d1 : w.d2;
    if (TWSMCreateBendReliefProfileSheet(w.E, end.corner, P, d, end.forced, w.r.thickness,
                                         w.r.reliefType, w.r.width, w.r.depth, sheet.Out()) != TW_OK)
      return TW_E_FAIL;
    Q3 = flangetools::Foot(end.corner, P, d);
    Q2 = Q3 + (s * w.r.width) * w.d1;
    inPlane = flangetools::Unit(Q3 - P);
  } else {
    const int built = BuildStraightProfile(w, end, P, sheet.Out(), &Q2, &Q3);
    if (built != TW_OK) return built;
  }
  TW_BODY_save_to_file(sheet.Get(), "brwire");
  // The normal is compared at P, since a profile on a bend's surface has a different normal
  // elsewhere.
  if (!OrientSheet(sheet.Get(), &P, end.start ? w.nB1 : w.nB2)) return TW_E_FAIL;

  TAG_LIST caps1, caps2;
  if (!Thicken(sheet.InPlace(), w.r.thickness, w.r.featureType, w.r.computeVersion, &caps1, &caps2)) return TW_E_FAIL;
  const TWSMReliefNamingArgs naming{.relief = sheet.Get(),
                                    .P1 = w.P1,
                                    .P2 = w.P2,
                                    .referenceFace = w.r.referenceFace,
                                    .caps1 = &caps1,
                                    .caps2 = &caps2,
                                    .firstNamingTag = w.r.firstNamingTag,
                                    .secondNamingTag = w.r.secondNamingTag,
                                    .body = w.r.body,
                                    .kind = w.r.kind,
                                    .variant = w.r.variant,
                                    .endReference1 = w.r.endReference1,
                                    .endReference2 = w.r.endReference2,
                                    .sourceEntity = w.r.sourceEntity,
                                    .reliefVersion = w.r.reliefVersion,
                                    .endSwapFlag = w.r.endSwapFlag};
  int status = TWSMNameBendReliefFaces(naming);
  if (status < 0) return status;
  // Q3 is the profile corner at the edge on the flange's side. Its vertex carries the marker that
  // tells the start relief from the end relief.
  const int marked = MarkVertexAt(sheet.Get(), Q3, end.marker);
  if (marked < 0) return marked;
  if (w.r.reliefType == kTWSMReliefRip && MarkRip(sheet.Get()) != TW_OK) return TW_E_FAIL;
  // The holder lets go only after the list has the tag, so the body has an owner at every moment.
  // A later failure in the extension leaves this relief on the list.
  w.r.reliefs->add(sheet.Get());
  sheet.Release();

  if (w.r.extendFlag) {
    int kind = 0;
    if (!TWSMGetReliefCornerKind(w.E, end.neighbour, &kind)) return TW_E_FAIL;
    // A concave corner gets an extension in all versions, a smooth one only from version 4 on. A
    // corner of another kind ends here with the relief alone.
    if (kind == kConcave || (w.r.reliefVersion > 3 && kind == kSmooth)) {
      int extension = 0;
      if (TWSMExtendAndImprintBendRelief(w.r.firstNamingTag, w.r.secondNamingTag, w.r.featureType, w.r.reliefVersion, w.r.body,
                                         w.r.kind, w.r.variant, end.endCode, w.r.endReference1, w.r.endReference2,
                                         w.r.sourceEntity, w.r.baseFace, Q2, Q3, w.nB1, inPlane, w.r.thickness, 0, w.E, end.neighbour, w.r.reachFlag,
                                         &extension) < 0)
        return TW_E_FAIL;
      if (extension) w.r.reliefs->add(extension);
    }
  }
  return status;
}

// The relief profile of a straight bend edge at one end: the sheet, and the two points on the
// edge line that an extension starts from.
int BuildStraightProfile(const ReliefWire &w, ReliefEnd &end, const TWPoint3 &P, int *body, TWPoint3 *Q2,
                         TWPoint3 *Q3) {
  // Projects onto the line of the bend edge, so S and t must be set before. The corners run from
  // the bend line out along the relief, to the edge line and back.
  const auto foot = [&](const TWPoint3 &x) { return flangetools::Foot(x, w.S, w.t); };
  const double s = end.start ? -1.0 : 1.0;
  TWPoint3 Q[5]{};
  if (end.forced) {
    // A forced profile covers the gap between P and the point where the line would meet the
    // neighbour. At the start, with P (2,-1), the meeting point (0,-1), the corner (0,0) and d1
    // along +x, the fourth point is (2,0), which closes a 2 by 1 rectangle.
    Q[0] = P, Q[1] = end.moved, Q[2] = end.corner;
    Q[3] = end.corner + (-s * TWDistance(P, end.moved)) * w.d1;
    end.moved = P;
  } else {
    // At the start with P (2,-1), nR (0,1), depth 0.5, width 0.3 and the edge on y = 0, the
    // corners are (2,-1.5), (1.7,-1.5), (1.7,0) and (2,0). Without a depth, as for a rip, the
    // profile begins at P itself.
    if (w.r.depth > tw::kLinearTolerance) {
      Q[0] = P - w.r.depth * w.nR;
      Q[1] = Q[0] + (s * w.r.width) * w.d1;
      Q[2] = foot(Q[1]);
      Q[3] = foot(Q[0]);
    } else {
      Q[0] = P;
      Q[1] = P + (s * w.r.width) * w.d1;
      Q[2] = foot(Q[1]);
      Q[3] = Q[2] + (-s * w.r.width) * w.d1;
      end.moved = P;
    }
    // Here the profile would end exactly at the corner with a curved neighbour. Lifting its edge
    // side a little past the edge line makes it overlap the boundary there instead of just
    // touching it.
    if (TWDistance(Q[3], end.corner) < tw::kLinearTolerance && !TWVYIsLinearEdge(end.neighbour)) {
      Q[2] = Q[2] + kNudge * w.nR;
      Q[3] = Q[3] + kNudge * w.nR;
    }
  }
  Q[4] = Q[0];
  const bool round = w.r.reliefType == kTWSMReliefRound && !end.forced;
  double bulges[5] = {0, 0, 0, 0, 0};
  if (round) {
    // A bulge of size 1 is a half circle, so the rounding spans the full width. Its sign must make
    // the arc bulge away from the edge for either direction of the base normal. The ends walk
    // Q0-Q1 in opposite directions, hence the mirrored tests.
    const double side = TWDot(w.nR, TWCross(flangetools::Unit(Q[1] - Q[0]), w.nB1));
    bulges[0] = end.start ? (side < tw::kLinearTolerance ? 1.0 : -1.0) : (side <= -tw::kLinearTolerance ? 1.0 : -1.0);
  }

  CTWScratchBody sheet;
  const std::vector<TWPoint3> points(Q, Q + 5);
  if (ProfileSheet(points, bulges, w.nB1, w.r.baseFace, w.r.reliefVersion <= 3, sheet.Out()) != TW_OK) return TW_E_FAIL;
  if (round && RoundEdge(sheet.Get(), Q[0], Q[1], w.nB1, bulges[0]) != TW_OK) return TW_E_FAIL;
  *Q2 = Q[2], *Q3 = Q[3];
  *body = sheet.Release();
  return TW_OK;
}

// The directions along a curved bend edge at the two ends, each towards the point of the edge
// midway between them.
int CurvedDirections(int E, const TWPoint3 &P1, const TWPoint3 &P2, TWVector3 *d1, TWVector3 *d2) {
  // The curve's tangent may point either way along the edge, so it is compared with the direction
  // to the midpoint and turned if needed. Both results therefore point into the flange, and a step
  // against them leads away from it.
  double m[3];
  if (TWSMGetEdgeMidPointBetweenPoints(E, P1.x, P1.y, P1.z, P2.x, P2.y, P2.z, m) != 0) return TW_E_FAIL;
  QZ_tag_t curve = 0;
  if (QZ_EDGE_ask_curve(E, &curve) != QZ_ERROR_no_errors) return TW_E_FAIL;
  for (auto [P, d] : {std::pair<const TWPoint3 *, TWVector3 *>{&P1, d1},
                        std::pair<const TWPoint3 *, TWVector3 *>{&P2, d2}}) {
    double c[3], t = 0;
    if (TWGetClosestPointOnTopol(E, P->x, P->y, P->z, c) != 0) return TW_E_FAIL;
    const QZ_VECTOR_t ck = TWToKernel(TWPointFrom(c));
    QZ_VECTOR_t at{}, tangent{};
    if (QZ_CURVE_parameterise_vector(curve, &ck, &t) || QZ_CURVE_eval_with_tangent(curve, t, 0, &at, &tangent))
      return TW_E_FAIL;
    *d = flangetools::Unit(TWVectorFrom(tangent));
    if (TWDot(*d, flangetools::Snap(TWPointFrom(m) - TWPointFrom(c))) <= 0) *d = -*d;
  }
  return TW_OK;
}

// S (on P1's side) and Eend, the ends of the bend edge, and the direction t along it from S.
int CurvedEdgeEnds(ReliefWire &w, TWPoint3 *Eend) {
  double ends[6];
  // An edge without two vertices has its curve's ends instead.
  if (!TWSMGetEdgeEndPoints(w.E, ends) && !TW_EDGE_ask_end_points(w.E, ends, ends + 3)) return TW_E_FAIL;
  w.S = TWPointFrom(ends);
  *Eend = TWPointFrom(ends + 3);
  if (!w.curved) {
    // The end order must follow P1 to P2, so d1 has to be known before this call.
    if (TWDot(w.d1, flangetools::Unit(*Eend - w.S)) < 0) std::swap(w.S, *Eend);
    w.t = flangetools::Unit(*Eend - w.S);
    return TW_OK;
  }
  QZ_tag_t v[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(w.E, v) != QZ_ERROR_no_errors) return TW_E_FAIL;
  // The edge's direction follows its sense: with the sense set it is the tangent at the interval's
  // start, otherwise the reversed tangent at its end.
  if (!v[0]) {  // a ring: S and Eend are one point, t the edge's direction there
    TWSMEdgeCurve g;
    QZ_VECTOR_t at[2];
    if (TWSMAskEdgeCurve(w.E, &g) != 0 || !g.curve ||
        QZ_CURVE_eval(g.curve, g.sense ? g.interval.value[0] : g.interval.value[1], 1, at))
      return TW_E_FAIL;
    w.t = flangetools::Unit((g.sense ? 1.0 : -1.0) * TWVectorFrom(at[1]));
    return TW_OK;
  }
  // A closed edge with a single vertex uses it for both ends, so the distances are equal and
  // nothing is swapped.
  const QZ_tag_t second = v[1] ? v[1] : v[0];
  const double a1 = TWSMGetDistanceFromPointToTopol(w.P1, v[0]);
  const double b1 = TWSMGetDistanceFromPointToTopol(w.P1, second);
  const double a2 = TWSMGetDistanceFromPointToTopol(w.P2, v[0]);
  const double b2 = TWSMGetDistanceFromPointToTopol(w.P2, second);
  QZ_tag_t first = v[0];
  // The bend line's end closest to a vertex decides, as the surer match. With P1 at 5 and 1 from
  // the two vertices and P2 at 2 and 6, P1 decides (1 <= 2) and S becomes the second vertex. If P2
  // decides, the ends are swapped when it is nearer to the first vertex, since that one must then
  // be Eend.
  const double m1 = std::min(a1, b1), m2 = std::min(a2, b2);
  if ((m1 <= m2 && b1 < a1) || (m2 < m1 && a2 < b2)) std::swap(w.S, *Eend), first = second;
  double t[3];
  if (TWSMGetEdgeTangentAwayFromVertex(w.E, first, t) != 0) return TW_E_FAIL;
  w.t = TWVectorFrom(t);
  return TW_OK;
}

// The discard strip's corner on the edge at one end of the bend line.
TWPoint3 DiscardCorner(const ReliefWire &w, const ReliefEnd &end, TWPoint3 *point) {
  // At a cut end the strip stops below the point, as the relief takes care of the rest. At a
  // curved neighbour the strip must not stop short of the corner: with the other end at 10, the
  // corner at 0 and the foot at 1, the corner is returned and the point is moved level with it. At
  // a straight neighbour that the point does not touch, the corner is pushed out by the point
  // tolerance.
  const TWPoint3 &corner = end.corner, &other = end.otherCorner;
  if (*end.status == kTWSMReliefStatusCut) return flangetools::Foot(*point, w.S, w.t);
  if (!TWVYIsLinearEdge(end.neighbour)) {
    const TWPoint3 F = flangetools::Foot(*point, w.S, w.t);
    if (TWDistance(F, other) < TWDistance(corner, other)) {
      *point = flangetools::Foot(corner, *point, w.t);
      return corner;
    }
    return F;
  }
  if (TWSMEdgeContainsPoint(point->x, point->y, point->z, end.neighbour)) return corner;
  return corner + tw::kPointTolerance * flangetools::Unit(corner - other);
}

}  // namespace

// Runs the whole job: find the edge, mark it, settle both statuses, build the cut ends, then the
// strip. On failure P1 and P2 keep their values unless the strip alone failed, but the statuses
// may have changed and a relief already listed stays on the list.
int TWSMCreateBendReliefWire(const TWSMBendReliefWireRequest &request) {
  const TWSMBendReliefWireRequest &q = request;
  if (!q.P1 || !q.P2 || !q.status1 || !q.status2 || !q.reliefs || (q.discardFlag && !q.discards))
    return TW_E_INVALIDARG;
  // Bad numbers are refused before the first marker is written. Width and depth need only be
  // finite; a zero depth is a valid profile.
  if (!TWIsFinite(*q.P1) || !TWIsFinite(*q.P2)) return TW_E_INVALIDARG;
  if (!std::isfinite(q.thickness) || q.thickness <= tw::kLinearTolerance || !std::isfinite(q.width) ||
      !std::isfinite(q.depth))
    return TW_E_INVALIDARG;
  ReliefWire w{.r = q, .P1 = *q.P1, .P2 = *q.P2};
  if (TWSMFindBendReliefEdge(q.baseFace, q.referenceFace, w.P1, w.P2, &w.E) != TW_OK) return TW_E_FAIL;
  w.curved = !TWVYIsLinearEdge(w.E);
  if (w.curved) {
    if (CurvedDirections(w.E, w.P1, w.P2, &w.d1, &w.d2) != TW_OK) return TW_E_FAIL;
  } else {
    w.d1 = flangetools::Snap(w.P2 - w.P1);
    w.d2 = -w.d1;
  }

  // An old marker is removed before the new one is put on, and the chain stops at the first
  // failure. The edge's marker is the one that the extension looks for on its copy of the base
  // face.
  int status = KrMSMRemoveAttribute(q.referenceFace);
  if (status >= 0) status = KrMSMPutAttribute(q.referenceFace, kTWSMFlangeReferenceMarker);
  if (status >= 0) status = KrMSMRemoveAttribute(w.E);
  if (status >= 0) status = KrMSMPutAttribute(w.E, kTWSMBaseEdgeMarker);
  if (status < 0) return status;

  TWPoint3 Eend{};
  if (CurvedEdgeEnds(w, &Eend) != TW_OK) return TW_E_FAIL;

  int previous = 0, next = 0;
  if ((status = TWGetAdjacentEdgesInFaceLoop(w.E, q.baseFace, &previous, &next)) < 0) return status;
  // The start end takes the neighbour that touches S. The loop order knows nothing of P1 and P2,
  // so the two are exchanged when neither end of previous lies at S.
  if (previous && next && previous != next) {
    double pe[6];
    if (!TWSMGetEdgeEndPoints(previous, pe)) return TW_E_FAIL;
    if (TWDistance(TWPointFrom(pe), w.S) >= tw::kLinearTolerance &&
        TWDistance(TWPointFrom(pe + 3), w.S) >= tw::kLinearTolerance)
      std::swap(previous, next);
  }

  // Both are set to the line's own ends first, because TWSMGetBendReliefStatus writes a point only
  // for an end that meets.
  TWPoint3 c1 = w.P1, c2 = w.P2;
  if (w.curved || q.reliefVersion > 199) {
    if ((status = TWSMGetDeformedBendReliefStatus(w.E, q.baseFace, w.P1, q.status1, &c1)) < 0) return status;
    if ((status = TWSMGetDeformedBendReliefStatus(w.E, q.baseFace, w.P2, q.status2, &c2)) < 0) return status;
  } else if (TWSMGetBendReliefStatus(w.E, q.baseFace, w.P1, w.P2, &c1, &c2, q.status1, q.status2,
                                     q.reliefVersion) < 0) {
    return TW_E_FAIL;
  }
  ReliefEnd start{.start = true,
                  .P = *q.P1,
                  .moved = c1,
                  .status = q.status1,
                  .forced = false,
                  .neighbour = previous,
                  .corner = w.S,
                  .otherCorner = Eend,
                  .endCode = kTWSMReliefExtensionStart,
                  .marker = kTWSMReliefStartVertexMarker,
                  .endWord = kTWSMReliefEndStart};
  ReliefEnd finish{.start = false,
                   .P = *q.P2,
                   .moved = c2,
                   .status = q.status2,
                   .forced = false,
                   .neighbour = next,
                   .corner = Eend,
                   .otherCorner = w.S,
                   .endCode = kTWSMReliefExtensionEnd,
                   .marker = kTWSMReliefEndVertexMarker,
                   .endWord = kTWSMReliefEndEnd};
  // A forced end whose point already lies where the relief would reach has nothing to cut.
  const auto force = [](const ReliefEnd &end) {
    return TWDistance(end.P, end.moved) >= tw::kLinearTolerance;
  };
  // Forcing applies only to an end that would merely meet the neighbour. It becomes a cut, and
  // moved keeps the meeting point that the forced profile of a straight edge is drawn to.
  if (*q.status1 == kTWSMReliefStatusMeets && q.forceStart && force(start))
    *q.status1 = kTWSMReliefStatusCut, start.forced = true;
  if (*q.status2 == kTWSMReliefStatusMeets && q.forceEnd && force(finish))
    *q.status2 = kTWSMReliefStatusCut, finish.forced = true;
  // A rip has a fixed width and no depth, whatever the request says. This must come before the
  // ends are built, since the profiles read these values from w.
  if (q.reliefType == kTWSMReliefRip) w.r.depth = 0.0, w.r.width = kTWSMRipReliefWidth;

  // Taken at the original end points, before an end that needs no relief is moved.
  if (!TWGetFaceUnitNormal(q.referenceFace, w.P1, &w.nR) || !TWGetFaceUnitNormal(q.baseFace, w.P1, &w.nB1) ||
      !TWGetFaceUnitNormal(q.baseFace, w.P2, &w.nB2))
    return TW_E_FAIL;

  status = TW_OK;
  // The start goes first, so a moved P1 is already in place when the finish relief is built and
  // named.
  for (ReliefEnd *end : {&start, &finish}) {
    if (*end->status != kTWSMReliefStatusCut) {
      (end->start ? w.P1 : w.P2) = end->moved;
      continue;
    }
    if ((status = BuildReliefAtEnd(w, *end)) < 0) return status;
  }
  // The moved ends reach the caller.
  *q.P1 = w.P1;
  *q.P2 = w.P2;

  // from and to are copies, so a point shifted by DiscardCorner changes the strip but not the ends
  // already given back to the caller. The corners are ordered P1, P2 and then back along the edge,
  // which makes a simple closed outline.
  if (q.discardFlag && q.reliefVersion < 200) {
    TWPoint3 from = w.P1, to = w.P2;
    const TWPoint3 q3 = DiscardCorner(w, start, &from);
    const TWPoint3 q2 = DiscardCorner(w, finish, &to);
    const std::vector<TWPoint3> Q = {from, to, q2, q3, from};
    const double bulges[5] = {0, 0, 0, 0, 0};
    CTWScratchBody strip;
    if (ProfileSheet(Q, bulges, w.nB1, q.baseFace, q.reliefVersion < 108, strip.Out()) != TW_OK) return TW_E_FAIL;
    TW_BODY_save_to_file(strip.Get(), "discardwire");
    if (!OrientSheet(strip.Get(), nullptr, w.nB1)) return TW_E_FAIL;
    TAG_LIST caps1, caps2;
    if (!Thicken(strip.InPlace(), q.thickness, q.featureType, q.computeVersion, &caps1, &caps2)) return TW_E_FAIL;
    q.discards->add(strip.Get());
    TW_BODY_save_to_file(strip.Get(), "discardgeom");
    strip.Release();
  }
  return status;
}

int TWSMCreateBendReliefWire(int body, int referenceFace, int baseFace, int forceStart, int forceEnd, double P1[3],
                             double P2[3], double thickness, int *status1, int *status2, int reliefType, double width,
                             double depth, int secondNamingTag, int kind, int variant, TAG_LIST *reliefs,
                             int discardFlag, TAG_LIST *discards, double bendAngle, int firstNamingTag,
                             int endReference1, int endReference2, int featureType, unsigned computeVersion,
                             int reliefVersion, int reachFlag, int sourceEntity, int extendFlag, int endSwapFlag) {
  // The two arrays are checked here because they are read before the other overload can test its
  // pointers. They are written back whatever the status, and hold their old values when that
  // overload failed before updating the points.
  if (!P1 || !P2) return TW_E_INVALIDARG;
  TWPoint3 p1 = TWPointFrom(P1), p2 = TWPointFrom(P2);
  const int status = TWSMCreateBendReliefWire(TWSMBendReliefWireRequest{.body = body,
                                                                        .referenceFace = referenceFace,
                                                                        .baseFace = baseFace,
                                                                        .forceStart = forceStart,
                                                                        .forceEnd = forceEnd,
                                                                        .P1 = &p1,
                                                                        .P2 = &p2,
                                                                        .thickness = thickness,
                                                                        .status1 = status1,
                                                                        .status2 = status2,
                                                                        .reliefType = reliefType,
                                                                        .width = width,
                                                                        .depth = depth,
                                                                        .secondNamingTag = secondNamingTag,
                                                                        .kind = kind,
                                                                        .variant = variant,
                                                                        .reliefs = reliefs,
                                                                        .discardFlag = discardFlag,
                                                                        .discards = discards,
                                                                        .bendAngle = bendAngle,
                                                                        .firstNamingTag = firstNamingTag,
                                                                        .endReference1 = endReference1,
                                                                        .endReference2 = endReference2,
                                                                        .featureType = featureType,
                                                                        .computeVersion = computeVersion,
                                                                        .reliefVersion = reliefVersion,
                                                                        .reachFlag = reachFlag,
                                                                        .sourceEntity = sourceEntity,
                                                                        .extendFlag = extendFlag,
                                                                        .endSwapFlag = endSwapFlag});
  TWWrite(p1, P1);
  TWWrite(p2, P2);
  return status;
}
