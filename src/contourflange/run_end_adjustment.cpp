/*
 * Keeps the ends of a flange run off the vertices of its connect edge. The main routine orders the
 * edge's vertices to match the run's direction, drops both run points onto the edge, and finds
 * which vertices a neighbouring connect edge passes through smoothly; then it moves the ends that
 * still sit on a vertex. A curved edge on a non-planar layer face normally gets the small arc
 * nudge, other edges the general end-point adjustment. The small helpers clear a shared ok flag on
 * failure and never set it, so a group of calls can be tested once.
 */
#include "contourflange/run_end_adjustment.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "contourflange/contour_geometry.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/flange_edge_points.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal/temp_index_attribute.h"

namespace {

// 10 x 200 x the linear tolerance: how far a point steps into a circular edge.
constexpr double kNudgeLength = 2e-5;

TWPoint3 P(const double p[3]) { return TWPoint3{p[0], p[1], p[2]}; }
double Dist(const TWPoint3 &a, const TWPoint3 &b) { return TWMathLength(TWMathPointDifference(a, b)); }

// The unit tangent leaving the vertex along the edge; the zero vector when it
// cannot be had.
TWVector3 TangentLeaving(int edge, int vertex, bool *ok) {
  double t[3] = {0, 0, 0};
  if (TWSMGetEdgeTangentAwayFromVertex(edge, vertex, t) != 0) *ok = false;
  return TWVector3{t[0], t[1], t[2]};
}

TWPoint3 Foot(int edge, const TWPoint3 &p, bool *ok) {
  double out[3];
  if (TWGetClosestPointOnTopol(edge, p.x, p.y, p.z, out) != 0) *ok = false;
  return P(out);
}

TWPoint3 FootOnLine(const TWPoint3 &p, const TWPoint3 &origin, const TWVector3 &direction) {
  double out[3];
  TWProjectPointOntoLine(p, origin, direction, out);
  return P(out);
}

}  // namespace

int TWSMGetEdgeTangentTowardsPoint(int edge, const TWPoint3 &s, const TWPoint3 &e, TWVector3 *tangent) {
  double foot[3], mid[3];
  if (const int st = TWGetClosestPointOnTopol(edge, s.x, s.y, s.z, foot); st != 0) return st;
  TWVector3 t{};
  if (const int st = TWSMGetEdgeCurveDirectionAtPoint(edge, P(foot), &t); st != 0) return st;
  if (const int st = TWSMGetEdgeMidPointBetweenPoints(edge, s.x, s.y, s.z, e.x, e.y, e.z, mid); st != 0) return st;
  // The curve's own direction may run either way, so the chord from the foot to the mid point
  // settles the sign: with t = (1,0,0) and a chord of (-3,1,0) the product is -3 and t becomes
  // (-1,0,0).
  if (TWDot(t, TWMathPointDifference(P(mid), P(foot))) < 0) t = TWVector3{-t.x, -t.y, -t.z};
  *tangent = t;
  return TW_OK;
}

int TWSMIsPointOnLayerFaceJunction(const TWPoint3 &point, int edge, int *onJunction) {
  *onJunction = 0;
  const int face = TWSMGetLayerFaceOfEdge(edge);
  TAG_LIST neighbours;
  if (!face || TWSMGetSMNeighbourEdgesOfFace(face, &neighbours) != 0) return 0;
  for (int i = 0; i < neighbours.count(); ++i) {
    int other = 0;
    // A neighbour edge counts when the face across it carries the layer attribute too; others are
    // passed over without ending the search.
    if (!TWSMFindOtherFaceAcrossEdge(face, neighbours[i], &other) || !TWSMHasSMLayerFaceAttribute(other, nullptr))
      continue;
    double a[3], b[3];
    if (!TW_EDGE_ask_end_points(neighbours[i], a, b)) return 0;
    const int where = TWSMClassifyPointOnSegment(P(a), P(b), point);
    // Collinearity alone does not tell where along the line the point lies, so its position on the
    // segment is tested as well.
    if (TWSMArePointsCollinear(P(a), P(b), point) && (where == 0 || where == 1)) {
      *onJunction = 1;
      break;
    }
  }
  return 1;
}

int TWSMNudgePointIntoCircularEdge(int edge, TWPoint3 *point, int *moved) {
  int onJunction = 0;
  const int result = TWSMIsPointOnLayerFaceJunction(*point, edge, &onJunction);
  // *moved is written only when the point really moves, so the caller has to clear it beforehand.
  if (!result || !onJunction) return result;
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 1;
  if (QZ_EDGE_ask_geometry(edge, 1, &curve, &klass, ends, &interval, &sense) != QZ_ERROR_no_errors) return 0;
  if (klass != QZ_CLASS_circle) return result;
  QZ_CIRCLE_sf_t circle{};
  if (QZ_CIRCLE_ask(curve, &circle) != QZ_ERROR_no_errors) return 0;
  // A degenerate circle is left alone, since the division below would give a huge or infinite
  // angle.
  if (circle.radius < tw::kLinearTolerance) return result;
  // Angle is arc length over radius: with a radius of 0.01 the step is 0.002 rad, which is 2e-5
  // along the arc.
  const double step = kNudgeLength / circle.radius;
  double t = 0;
  if (Dist(*point, P(ends[0].coord)) < tw::kLinearTolerance) {
    t = interval.value[0] + step;
  } else if (Dist(*point, P(ends[1].coord)) < tw::kLinearTolerance) {
    t = interval.value[1] - step;
  } else {
    return result;
  }
  if (t > 2 * tw::kPi) t -= 2 * tw::kPi;
  QZ_VECTOR_t p[1];
  if (QZ_CURVE_eval(curve, t, 0, p) != QZ_ERROR_no_errors) return 0;
  *point = P(p[0].coord);
  *moved = 1;
  return result;
}

int AdjustProfileBasedOnCornerReliefAndConcavity(TWPoint3 *start, int edge, int profile, const TAG_LIST *connectEdges,
                                                 int flangeType, int reliefMode, int *straightConnectEdge,
                                                 TWPoint3 *end, int *startMoved, int *endMoved) {
  QZ_tag_t vertices[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, vertices) != QZ_ERROR_no_errors) return 0;
  // An edge without two end vertices, such as a closed ring, has no corner to clear and succeeds
  // with nothing changed.
  if (!vertices[0] || !vertices[1]) return 1;
  double pa[3], pb[3];
  if (TWGetVertexPoint(vertices[0], pa) != 0 || TWGetVertexPoint(vertices[1], pb) != 0) return 0;
  TWPoint3 a = P(pa), b = P(pb);
  int va = vertices[0], vb = vertices[1];
  const bool straight = TWVYIsLinearEdge(edge);
  bool ok = true;
  TWPoint3 s, e;
  TWVector3 line{};
  if (!straight) {
    const TWVector3 ta = TangentLeaving(edge, va, &ok), tb = TangentLeaving(edge, vb, &ok);
    TWVector3 m{};
    if (TWSMGetEdgeTangentTowardsPoint(edge, *start, *end, &m) != 0) ok = false;
    // Both tangents point from their vertex into the edge, so the one at the run's start agrees
    // with m. On a shallow arc run from a to b, m·ta is about 1 and m·tb about -1; the test
    // compares 2 with 0 and swaps nothing. From here on a and va belong to the start side.
    if (std::fabs(1 - TWDot(m, tb)) < std::fabs(1 - TWDot(m, ta))) {
      std::swap(a, b);
      std::swap(va, vb);
    }
    s = Foot(edge, *start, &ok);
    e = Foot(edge, *end, &ok);
  } else {
    if (TWDot(TWMathPointDifference(*end, *start), TWMathPointDifference(b, a)) < 0) {
      std::swap(a, b);
      std::swap(va, vb);
    }
    TWDirection3 l{};
    const TWVector3 ab = TWMathPointDifference(b, a);
    TWSMGetSnappedUnitVector(&l, &ab);
    line = TWVector3{l.x, l.y, l.z};
    s = FootOnLine(*start, a, line);
    e = FootOnLine(*end, a, line);
  }
  if (!ok) return 0;

  bool sharedA = false, sharedB = false;
  for (int i = 0; connectEdges && i < connectEdges->count(); ++i) {
    const int other = (*connectEdges)[i];
    int v = 0;
    if (!other || other == edge || !TWFindVertexSharedByEdges(edge, other, &v) || (v != va && v != vb)) continue;
    const TWVector3 t1 = TangentLeaving(edge, v, &ok), t2 = TangentLeaving(other, v, &ok);
    if (!ok) return 0;
    // Both tangents leave the shared vertex, so a smooth continuation makes them opposite: the
    // product is -1 and the sum 0. A right-angled corner gives a sum of 1, and that end stays
    // adjustable.
    if (std::fabs(TWDot(t1, t2) + 1) < tw::kLinearTolerance) {
      *straightConnectEdge = 0;
      (v == va ? sharedA : sharedB) = true;
      // The index stays on the neighbour so that a call made for that edge finds it in the check
      // after this loop.
      if (!straight && TWSMPutTemporarySMIndexAttribute(other, kTWSMSmoothChainEdgeIndex) != 0) return 0;
    }
  }
  if (TWSMHasTemporarySMIndexAttributeValue(edge, kTWSMSmoothChainEdgeIndex)) *straightConnectEdge = 0;

  const bool adjustStart = !sharedA && Dist(s, a) < tw::kLinearTolerance;
  const bool adjustEnd = !sharedB && Dist(e, b) < tw::kLinearTolerance;
  if (!adjustStart && !adjustEnd) return 1;
  if (!*straightConnectEdge) flangeType = 56;
  const int face = TWSMGetLayerFaceOfEdge(edge);
  if (!face) return 0;
  // Kept because s is overwritten below, while the profile's displacement is measured from this
  // foot.
  const TWPoint3 oldS = s;
  int moved[2] = {0, 0};
  if (!straight && !TWVYIsPlanar(face) && reliefMode != 9) {
    // Both ends are tried here; adjustStart and adjustEnd decide below whether each result is
    // used.
    if (!TWSMNudgePointIntoCircularEdge(edge, &s, &moved[0]) || !TWSMNudgePointIntoCircularEdge(edge, &e, &moved[1]))
      return 0;
  } else {
    double sa[3] = {s.x, s.y, s.z}, eb[3] = {e.x, e.y, e.z};
    if (!TWSMAdjustFlangeEdgeEndPoints(edge, face, flangeType, reliefMode, kTWSMOptionNone, 0, sa, eb, oldS, &moved[0],
                                       &moved[1], 0))
      return 0;
    s = P(sa);
    e = P(eb);
  }
  if (adjustStart && moved[0]) {
    if (straight) {
      // The profile shifts by the same step as the foot, and the start slides parallel to the
      // edge, keeping its offset. On an edge along x, a start at (0,0,3) whose foot moves by 2
      // becomes (2,0,3).
      if (!TWSMTranslateBody(profile, TWMathPointDifference(s, oldS))) return 0;
      *start = FootOnLine(s, *start, line);
    } else {
      const TWPoint3 newStart = Foot(edge, s, &ok);
      if (!ok || TWSMCarryProfileAlongEdge(profile, edge, oldS, newStart) != 0) return 0;
      *start = newStart;
    }
    *startMoved = 1;
  }
  // The profile follows the start, so a moved end changes just the reported point and its flag.
  if (adjustEnd && moved[1]) {
    *end = straight ? FootOnLine(e, a, line) : Foot(edge, e, &ok);
    if (!ok) return 0;
    *endMoved = 1;
  }
  return 1;
}
