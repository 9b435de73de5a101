/*
 * Decides how points, lines, segments and arcs lie to each other. Lengths are judged against the
 * linear tolerance and directions, first made unit and snapped, against the parallel tolerance.
 * Coincidence is usually tested before a direction is formed, because equal points have none. The
 * segment classifier serves both the edge search and the segment-edge intersection, and the
 * three-point arc finds its centre with the coplanar line intersection.
 */
#include "sheetmetal/points_lines_arcs.h"

#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "geomlib/geomlib.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "diagnostics/services.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The direction runs from the second argument to the first; swapping them reverses it.
TWVector3 Snapped(const TWPoint3 &to, const TWPoint3 &from) {
  const TWVector3 d{to.x - from.x, to.y - from.y, to.z - from.z};
  TWDirection3 u;
  TWSMGetSnappedUnitVector(&u, &d);
  return TWVector3{u.x, u.y, u.z};
}

TWVector3 SnappedUnit(const TWVector3 &v) {
  TWDirection3 u;
  TWSMGetSnappedUnitVector(&u, &v);
  return TWVector3{u.x, u.y, u.z};
}


double Distance(const TWPoint3 &a, const TWPoint3 &b) {
  return TWDistanceBetweenPoints(a.x, a.y, a.z, b.x, b.y, b.z);
}

// This is a macro so that __LINE__ gives the place of the failing call.
#define TWSM_PRINT_FAILED(call, code) TWPrintMessage("Error: failed " call " in %s: %d\n", __FILE__, __LINE__), (void)(code)

}  // namespace

bool TWSMArePointsCoincident(TWPoint3 a, TWPoint3 b) { return Distance(a, b) < tw::kLinearTolerance; }

bool TWSMArePointsCollinear(TWPoint3 a, TWPoint3 b, TWPoint3 c) {
  // Two equal points share a line with any third, and returning here keeps zero-length directions
  // out of the test below.
  if (TWSMArePointsCoincident(a, b) || TWSMArePointsCoincident(a, c) || TWSMArePointsCoincident(b, c)) return true;
  const TWVector3 u = Snapped(b, a), v = Snapped(c, a);
  // The inner absolute value accepts opposite directions too, so a may lie between b and c.
  return std::fabs(1.0 - std::fabs(TWDot(u, v))) < tw::kParallelTolerance;
}

int TWSMClassifyPointOnSegment(TWPoint3 a, TWPoint3 b, TWPoint3 p) {
  if (TWSMArePointsCoincident(p, a) || TWSMArePointsCoincident(p, b)) return TWSM_AT_END;
  // Seen from a point between them, the ends lie in opposite directions. For ends at x = 0 and x =
  // 10, x = 4 gives a product of -1 (inside) and x = 12 gives 1 (outside). The point is assumed to
  // be on the line; nothing here checks its distance from it.
  return TWDot(Snapped(a, p), Snapped(b, p)) < 0.0 ? TWSM_INSIDE : TWSM_OUTSIDE;
}

int TWSMFindEdgesContainingPoint(TAG_LIST *edges, TWPoint3 p, TAG_LIST *out) {
  edges->reset();
  out->reset();
  for (int edge = edges->next(); edge; edge = edges->next()) {
    double s[3], t[3];
    // One unreadable edge ends the search, and out keeps the edges found before it.
    if (!TW_EDGE_ask_end_points(edge, s, t)) return TW_E_FAIL;
    const TWVector3 d = Snapped(TWPointFrom(t), TWPointFrom(s));
    double foot[3];
    // The distance is to the unbounded line, so the foot must also be classified against the
    // edge's ends; a foot at an end still counts as contained.
    const double dist = TWProjectPointOntoLine(p, TWPointFrom(s), d, foot);
    if (dist <= tw::kLinearTolerance && TWSMClassifyPointOnSegment(TWPointFrom(s), TWPointFrom(t), TWPointFrom(foot)) != TWSM_OUTSIDE)
      out->add(edge);
  }
  return TW_OK;
}

bool TWSMIntersectCoplanarLines(const TWPoint3 *p0, const TWDirection3 *d0, const TWPoint3 *p1,
                                const TWDirection3 *d1, double out[3]) {
  const TWVector3 u0{d0->x, d0->y, d0->z}, u1{d1->x, d1->y, d1->z};
  const TWVector3 c = TWCross(u0, u1);
  const double cLength = TWMathLength(c);
  // For unit directions this length is the sine of the angle between them, so lines running the
  // same or opposite ways are refused before the division by its square.
  if (cLength < tw::kParallelTolerance) return false;
  const TWVector3 w{p1->x - p0->x, p1->y - p0->y, p1->z - p0->z};
  // The part of w along the common normal is the gap between the lines; a gap means they are skew
  // and do not meet.
  if (std::fabs(TWDot(w, c)) >= tw::kLinearTolerance) return false;
  // p1 + t u1 = p0 + s u0: crossing with u0 leaves t (u1 x u0) = u0 x w, signed, so the point
  // may lie either way along the second line.
  const double t = -TWDot(TWCross(u0, w), c) / (cLength * cLength);
  // With p0 at the origin along (1,0,0) and p1 = (3,4,0) along (0,1,0), t is -4 and the point is
  // (3,0,0).
  out[0] = p1->x + t * u1.x;
  out[1] = p1->y + t * u1.y;
  out[2] = p1->z + t * u1.z;
  return true;
}

void TWSMIntersectLines2D(TWSMLines2DArgs args) {
  if (Distance(args.p0, args.q0) < tw::kLinearTolerance || Distance(args.p1, args.q1) < tw::kLinearTolerance) {
    *args.failed = 1;
    return;
  }
  const double a1[3] = {args.p0.x, args.p0.y, args.p0.z}, a2[3] = {args.q0.x, args.q0.y, args.q0.z};
  const double b1[3] = {args.p1.x, args.p1.y, args.p1.z}, b2[3] = {args.q1.x, args.q1.y, args.q1.z};
  double point[3];
  const int status = TWGIntersectLines(a1, a2, b1, b2, point);
  // On a status other than these two, failed and out keep the caller's values, so failed must be
  // set before the call.
  if (status == TWG_OK) {
    TWAssignXYZ(args.out, point);
    *args.failed = 0;
  } else if (status == TWG_PARALLEL) {
    *args.failed = 1;
  }
}

int TWSMOrderPointsAlongLine(int n, const TWPoint3 *points, int *order) {
  // A negative count is treated as zero, which keeps the size conversion from wrapping to a huge
  // value.
  std::vector<double> xyz(3 * static_cast<size_t>(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) {
    xyz[3 * i] = points[i].x;
    xyz[3 * i + 1] = points[i].y;
    xyz[3 * i + 2] = points[i].z;
  }
  return TWGOrderPointsAlongLine(n, reinterpret_cast<const double(*)[3]>(xyz.data()), order) == TWG_OK;
}

bool TWSMArePointsOnSameSide(TWSMSameSideArgs args) {
  if (TWSMArePointsCollinear(args.p0, args.p1, args.p2)) return true;
  // Both directions are turned a quarter turn in the plane, so for points in that plane the sign
  // compares the directions themselves. With p0 at the origin, normal z and p1 = (1,0,0), the
  // point (1,1,0) gives about 0.71 (true) and (-1,1,0) about -0.71 (false).
  const TWVector3 c1 = SnappedUnit(TWCross(args.normal, Snapped(args.p1, args.p0)));
  const TWVector3 c2 = SnappedUnit(TWCross(args.normal, Snapped(args.p2, args.p0)));
  return TWDot(c1, c2) >= 0.0;
}

bool TWSMIntersectSegmentWithEdge(TWPoint3 p0, TWPoint3 p1, int edge, double point[3], int *segmentClass,
                                  int *edgeClass, int mode, int preferStart) {
  const TWVector3 d = Snapped(p1, p0);
  QZ_LINE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{p0.x, p0.y, p0.z}};
  sf.basis_set.axis = QZ_VECTOR_t{{d.x, d.y, d.z}};
  int line = 0;
  QZ_INTERVAL_t lineInterval{};
  int err = QZ_LINE_create(&sf, &line);
  // The line keeps its own full interval, so a crossing beyond p0 or p1 is still found and then
  // classified as outside.
  if (!err) err = QZ_CURVE_ask_interval(line, &lineInterval);
  if (err) {
    TWSM_PRINT_FAILED("TW_LINE_create", err);
    if (line) TWDeleteScratch(line);
    return false;
  }
  // From here the line is deleted on each way out; the failure above has to do it by hand.
  const CTWScratchEntity lineOwner(line);
  TWKernelArray<QZ_VECTOR_t> points;

  int curve = 0, curveClass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 0;
  if ((err = QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &curveClass, ends, &interval, &sense))) {
    TWSM_PRINT_FAILED("QZ_EDGE_ask_geometry", err);
    return false;
  }
  const bool linear = TWVYIsLinearEdge(edge) == 1;
  // A straight edge is searched along its whole curve for the same reason, while a curved edge
  // keeps the interval of the edge.
  if (linear && (err = QZ_CURVE_ask_interval(curve, &interval))) {
    TWSM_PRINT_FAILED("QZ_CURVE_ask_interval", err);
    return false;
  }
  QZ_intersect_o_t options{};
  options.o_t_version = 1;
  int n = 0;
  if ((err = QZ_CURVE_intersect_curve(line, &lineInterval, curve, &interval, &options, &n, points.out(), nullptr,
                                      nullptr, nullptr))) {
    TWSM_PRINT_FAILED("QZ_CURVE_intersect_curve", err);
    return false;
  }
  if (n == 0) {
    // Only straight edges report the miss through the classes; for curved edges they stay
    // untouched, so callers must go by the return value.
    if (linear) *segmentClass = *edgeClass = TWSM_NO_INTERSECTION;
    return false;
  }
  int chosen = 0;
  if (n > 1 && !linear && mode >= 2) {
    // The last crossing is the fallback when none is nearer to the preferred end.
    chosen = n - 1;
    for (int i = 0; i < n; ++i) {
      const TWPoint3 q = TWPointFrom(points[i].coord);
      const double toStart = Distance(q, p0), toEnd = Distance(q, p1);
      // Takes the first crossing nearer to the preferred end than to the other, not the nearest of
      // all. With p0 at 0, p1 at 10 and crossings at 8 then 2, preferring the start picks 2.
      if (preferStart ? toEnd > toStart : toEnd < toStart) {
        chosen = i;
        break;
      }
    }
  }
  TWAssignXYZ(point, points[chosen].coord);
  const TWPoint3 q = TWPointFrom(point);
  *segmentClass = TWSMClassifyPointOnSegment(p0, p1, q);
  if (linear) {
    *edgeClass = TWSMClassifyPointOnSegment(TWPointFrom(ends[0].coord), TWPointFrom(ends[1].coord), q);
  } else if (mode >= 2) {
    int topol = 0;
    const QZ_VECTOR_t v{{q.x, q.y, q.z}};
    // The kernel names the topology at the point: a vertex means an end, the edge itself means
    // inside, and none means outside.
    if ((err = QZ_EDGE_contains_vector(edge, &v, &topol))) {
      TWSM_PRINT_FAILED("QZ_EDGE_contains_vector", err);
      return false;
    }
    int klass = 0;
    if (topol && QZ_ENTITY_ask_class(topol, &klass) != QZ_ERROR_no_errors) klass = 0;
    *edgeClass = klass == QZ_CLASS_vertex ? TWSM_AT_END : (topol == edge ? TWSM_INSIDE : TWSM_OUTSIDE);
  } else {
    *edgeClass = TWSM_OUTSIDE;
  }
  return true;
}

bool TWSMCircleThroughPoints(const TWPoint3 &a, const TWPoint3 &b, const TWPoint3 &c, QZ_CIRCLE_sf_t *sf) {
  const TWVector3 u = b - a, v = c - a;
  const TWVector3 n = TWCross(u, v);
  const double nn = TWDot(n, n);
  // Written as a negation so that a NaN is refused along with collinear points.
  if (!(nn > 0)) return false;
  // The centre a + (|u|^2 (v x n) + |v|^2 (n x u)) / (2 |n|^2).
  const TWPoint3 centre = a + (TWDot(u, u) * TWCross(v, n) + TWDot(v, v) * TWCross(n, u)) / (2 * nn);
  // The points (1,0,0), (0,1,0), (-1,0,0) give n = (0,0,2), the centre at the origin and radius 1.
  // The reference direction is towards a, and a, b, c run counter-clockwise about the axis.
  const TWVector3 radius = a - centre;
  sf->basis_set.location = TWToKernel(centre);
  sf->basis_set.axis = TWToKernel(TWUnit(n));
  sf->basis_set.ref_direction = TWToKernel(TWUnit(radius));
  sf->radius = TWLength(radius);
  return sf->radius > 0;
}

int api_arc_3pt(TWPoint3 p1, TWPoint3 p2, TWPoint3 p3, char closed, int *circle, double interval[2]) {
  auto refuse = [] {
    TWPrintMessage("api_arc_3pt");
    return TW_E_INVALIDARG;
  };
  if (!circle) return refuse();
  const TWVector3 e1{p1.x - p2.x, p1.y - p2.y, p1.z - p2.z}, e2{p3.x - p2.x, p3.y - p2.y, p3.z - p2.z};
  if (TWMathLength(e1) < tw::kLinearTolerance || TWMathLength(e2) < tw::kLinearTolerance) return refuse();
  const TWVector3 u1 = SnappedUnit(e1), u2 = SnappedUnit(e2);
  // This also catches p1 equal to p3, since both directions from p2 are then the same.
  if (1.0 - std::fabs(TWDot(u1, u2)) < tw::kParallelTolerance) return refuse();

  // Taken in this order, the cross product makes p1, p2, p3 run counter-clockwise about n, so the
  // arc from p1 to p3 passes through p2.
  const TWVector3 n = SnappedUnit(TWCross(u2, u1));
  // These are the directions of the chords' perpendicular bisectors, which meet at the centre.
  // Their signs do not matter, because the intersection accepts negative parameters.
  const TWVector3 b1 = SnappedUnit(TWCross(u1, n)), b2 = SnappedUnit(TWCross(n, u2));
  const TWPoint3 m1{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2, (p1.z + p2.z) / 2};
  const TWPoint3 m2{(p2.x + p3.x) / 2, (p2.y + p3.y) / 2, (p2.z + p3.z) / 2};
  const TWDirection3 db1{b1.x, b1.y, b1.z}, db2{b2.x, b2.y, b2.z};
  double c[3];
  if (!TWSMIntersectCoplanarLines(&m1, &db1, &m2, &db2, c)) return TW_E_FAIL;
  const TWPoint3 centre = TWPointFrom(c);
  const TWVector3 x = Snapped(p1, centre), w = Snapped(p3, centre);
  const double r = Distance(p1, centre);

  QZ_CIRCLE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{c[0], c[1], c[2]}};
  sf.basis_set.ref_direction = QZ_VECTOR_t{{x.x, x.y, x.z}};
  sf.radius = r;
  const TWVector3 axis = SnappedUnit(n);
  sf.basis_set.axis = QZ_VECTOR_t{{axis.x, axis.y, axis.z}};
  *circle = 0;
  if (QZ_CIRCLE_create(&sf, circle) || !*circle) {
    // The axis and reference direction were snapped separately and may not be quite perpendicular;
    // the retry takes an axis that is perpendicular to x by construction.
    const TWDirection3 alt = TWMathMakeDirection(TWCross(x, w).x, TWCross(x, w).y, TWCross(x, w).z);
    sf.basis_set.axis = QZ_VECTOR_t{{alt.x, alt.y, alt.z}};
    *circle = 0;
    if (QZ_CIRCLE_create(&sf, circle) || !*circle) return TW_E_FAIL;
  }
  if (!interval) return TW_OK;
  if (closed) {
    // The reference direction points at p1, so the full turn starts there.
    interval[0] = 0.0;
    interval[1] = kTwoPi;
    return TW_OK;
  }
  const QZ_VECTOR_t start{{p1.x, p1.y, p1.z}}, end{{p3.x, p3.y, p3.z}};
  QZ_INTERVAL_t found{};
  if (QZ_CURVE_find_vector_interval(*circle, &start, &end, &found)) return TW_E_FAIL;
  interval[0] = found.value[0];
  interval[1] = found.value[1];
  return TW_OK;
}
