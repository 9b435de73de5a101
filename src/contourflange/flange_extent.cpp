/*
 * Works out where a contour flange starts and ends. Both ends begin at the profile point, and the
 * extent type then moves one or both, using a record of the connect edge read once up front. A
 * straight run that misses its edge is refused; the ends are then copied, and only after that may
 * the corner-relief step move them. Symmetric runs also move the profile body, and on a circle the
 * caller's direction, before later checks that can still fail.
 */
#include "contourflange/flange_extent.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "base/kernel_array.h"
#include "contourflange/contour_geometry.h"
#include "contourflange/run_end_adjustment.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/sm_queries.h"
#include "diagnostics/services.h"

namespace {

constexpr double kTwoPi = 2 * tw::kPi;
constexpr double kArcLengthTolerance = 1e-9;
constexpr double kSpanTolerance = 1e-7;

PartOutcome Fail(PartOutcome *outcome, int status) {
  outcome->SetStatus(status);
  return *outcome;
}

TWPoint3 P(const double p[3]) { return TWPoint3{p[0], p[1], p[2]}; }
TWPoint3 Along(const TWPoint3 &p, double s, const TWVector3 &d) {
  return TWPoint3{p.x + s * d.x, p.y + s * d.y, p.z + s * d.z};
}
TWVector3 Unit(const TWVector3 &v) {
  const double n = TWMathLength(v);
  return n > 0 ? TWVector3{v.x / n, v.y / n, v.z / n} : v;
}

// ok can only go from true to false, so several calls may share one flag and be tested once. While
// it is false the returned point has no meaning.
TWPoint3 CurvePoint(int curve, double t, bool *ok) {
  QZ_VECTOR_t p[1];
  *ok = *ok && QZ_CURVE_eval(curve, t, 0, p) == QZ_ERROR_no_errors;
  return TWPoint3{p[0].coord[0], p[0].coord[1], p[0].coord[2]};
}

// Corrects by one turn at most, so t must lie within a turn of [0, kTwoPi]: -0.5 becomes about
// 5.783.
double Wrap(double t) {
  if (t > kTwoPi) return t - kTwoPi;
  if (t < 0) return t + kTwoPi;
  return t;
}

// What the run needs of its connect edge.
struct ConnectEdge {
  int curve = 0;
  QZ_class_t klass = 0;
  TWPoint3 ends[2]{};  // as the kernel lists them
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 1;
  int vertices[2] = {0, 0};
  TWPoint3 a{}, b{};  // the vertices' positions, else the curve's ends
  TWVector3 t{};      // unit(B - A), or the tangent at the profile point along the edge
  bool straight() const { return klass == QZ_CLASS_line; }
};

bool ReadConnectEdge(int edge, const TWPoint3 &p, ConnectEdge *c) {
  QZ_VECTOR_t ends[2];
  if (QZ_EDGE_ask_geometry(edge, 1, &c->curve, &c->klass, ends, &c->interval, &c->sense) != QZ_ERROR_no_errors ||
      QZ_EDGE_ask_vertices(edge, c->vertices) != QZ_ERROR_no_errors)
    return false;
  c->ends[0] = P(ends[0].coord);
  c->ends[1] = P(ends[1].coord);
  c->a = c->ends[0];
  c->b = c->ends[1];
  if (c->vertices[0] && c->vertices[1]) {
    double q[3], r[3];
    if (TWGetVertexPoint(c->vertices[0], q) != 0 || TWGetVertexPoint(c->vertices[1], r) != 0) return false;
    c->a = P(q);
    c->b = P(r);
  }
  if (c->straight()) {
    c->t = Unit(TWMathPointDifference(c->b, c->a));
    return true;
  }
  TWVector3 tangent{};
  if (TWSMCurveTangentAtPoint(c->curve, p, &tangent) != 0) return false;
  c->t = c->sense ? tangent : TWVector3{-tangent.x, -tangent.y, -tangent.z};
  return true;
}

// Uses the curve's own tangent, without the sense flip that t gets: callers pick a parameter
// direction by the sign, so positive must mean that d runs towards growing parameters.
double CurveTangentDot(const ConnectEdge &c, const TWVector3 &d, const TWPoint3 &p, bool *ok) {
  TWVector3 tangent{};
  *ok = *ok && TWSMCurveTangentAtPoint(c.curve, p, &tangent) == 0;
  return TWDot(d, tangent);
}

}  // namespace

int TWSMFindPointAtArcLength(int curve, const TWPoint3 &p, double length, double tolerance, bool towardsEnd,
                             TWPoint3 *out) {
  QZ_INTERVAL_t range{};
  double t = 0;
  const QZ_VECTOR_t at{{p.x, p.y, p.z}};
  if (const QZ_error_t e = QZ_CURVE_ask_interval(curve, &range); e != QZ_ERROR_no_errors) return e;
  if (const QZ_error_t e = QZ_CURVE_parameterise_vector(curve, &at, &t); e != QZ_ERROR_no_errors) return e;
  // farT starts at the limit of the curve, not of the edge, so the point may lie past a vertex. If
  // the parameter equals length on [0, 10], with P at 2 and length 3 towards the end, the
  // midpoints are 6 (length 4, too far), 4 (length 2, too near) and 5, which stops the loop. A
  // length the curve cannot hold closes in on its limit and still returns 0.
  double nearT = t, farT = towardsEnd ? range.value[1] : range.value[0];
  for (int i = 0; i < 50; ++i) {
    const double o = (nearT + farT) / 2;
    const QZ_INTERVAL_t span{{std::min(t, o), std::max(t, o)}};
    double l = 0;
    if (const QZ_error_t e = QZ_CURVE_find_length(curve, &span, &l); e != QZ_ERROR_no_errors) return e;
    if (std::fabs(l - length) <= tolerance) break;
    (l > length ? farT : nearT) = o;
  }
  // The break leaves both bounds alone, so their midpoint is again the one just accepted.
  bool ok = true;
  *out = CurvePoint(curve, (nearT + farT) / 2, &ok);
  return ok ? TW_OK : TW_E_FAIL;
}

bool TWSMIsPointOnCurveSpan(int curve, double t0, double t1, const TWPoint3 &point) {
  // The wire is built on a copy, which keeps the edge's own curve out of the scratch body deleted
  // below. A failed copy or wire answers false, just like a point off the span.
  QZ_tag_t copy = 0, wire = 0;
  if (QZ_ENTITY_copy(curve, &copy) != QZ_ERROR_no_errors) return false;
  const QZ_INTERVAL_t span{{t0, t1}};
  if (QZ_CURVE_make_wire_body(1, &copy, &span, &wire) != QZ_ERROR_no_errors) return false;
  const bool on = TWSMGetDistanceFromPointToTopol(point, wire) < kSpanTolerance;
  TWDeleteScratch(wire);
  return on;
}

PartOutcome TWSMComputeContourFlangeExtent(PartOutcome *outcome, int profile,
                                           const TWSMContourFlangeExtentRequest &request, const TWPoint3 &profilePoint,
                                           TWVector3 *direction, int *straightConnectEdge, TWSMContourFlangeRun *run) {
  outcome->SetStatus(TW_OK);
  const int edge = request.connectEdge;
  const TWPoint3 p = profilePoint;
  const TWVector3 d = *direction;
  const double dist = request.distance;
  ConnectEdge c;
  if (edge && !ReadConnectEdge(edge, p, &c)) return Fail(outcome, TW_E_FAIL);
  bool ok = true;
  TWPoint3 start = p, end = p;

  switch (request.extentType) {
    case TWSMExtentFinite:
      if (!edge || c.straight()) {
        if (request.extentSide == TWSMExtentForward) {
          end = Along(p, dist, d);
        } else if (request.extentSide == TWSMExtentBackward) {
          end = Along(p, -dist, d);
        } else if (request.extentSide == TWSMExtentSymmetric) {
          start = Along(p, -dist / 2, d);
          end = Along(p, dist / 2, d);
          // The profile must sit at the new start, so it moves back by half the distance: with P
          // at 0 and a distance of 10, the run goes from -5 to 5.
          if (!TWSMTranslateBody(profile, TWVector3{-dist / 2 * d.x, -dist / 2 * d.y, -dist / 2 * d.z}))
            return Fail(outcome, TW_E_FAIL);
        } else {
          return Fail(outcome, TW_E_FAIL);
        }
        break;
      }
      {
        const bool s = CurveTangentDot(c, d, p, &ok) > 0;
        if (!ok) return Fail(outcome, TW_E_FAIL);
        if (request.extentSide != TWSMExtentForward && request.extentSide != TWSMExtentBackward &&
            request.extentSide != TWSMExtentSymmetric)
          return Fail(outcome, TW_E_FAIL);
        // Here forward means towards growing curve parameters, so a backward run whose d opposes
        // the tangent is forward. Symmetric runs do not use it.
        const bool forward = request.extentSide == TWSMExtentForward ? s : !s;
        if (c.klass != QZ_CLASS_circle) {
          // A symmetric run along a free curve has no rule for its ends: refused.
          if (request.extentSide == TWSMExtentSymmetric) return Fail(outcome, TW_E_FAIL);
          if (TWSMFindPointAtArcLength(c.curve, p, dist, kArcLengthTolerance, forward, &end) != 0)
            return Fail(outcome, TW_E_FAIL);
          break;
        }
        const double t0 = c.interval.value[0], t1 = c.interval.value[1];
        const bool fullTurn = std::fabs(kTwoPi - (t1 - t0)) < tw::kLinearTolerance;
        int bend = 0;
        if (fullTurn) {
          // A full circle gets a bend attribute on its connect edge; the branches below store the
          // swept angle in it, negative when a one-sided run goes against the parameter.
          if (!TWSMPlaceSMBendAttribute(edge, &bend).Success() || TWSMFABAttrSetLayer(&bend, 0, 1))
            return Fail(outcome, TW_E_FAIL);
        }
        double u = 0;
        const QZ_VECTOR_t at{{p.x, p.y, p.z}};
        if (QZ_CURVE_parameterise_vector(c.curve, &at, &u) != QZ_ERROR_no_errors) return Fail(outcome, TW_E_FAIL);
        // The swept parameters, unwrapped: [lo, hi] with lo the smaller.
        double lo = 0, hi = 0;
        if (request.extentSide == TWSMExtentSymmetric) {
          lo = u - dist / 2;
          hi = lo + dist;
          start = CurvePoint(c.curve, Wrap(lo), &ok);
          end = CurvePoint(c.curve, Wrap(hi), &ok);
          if (fullTurn && TWSMFABAttrSetBendAngle(&bend, dist, 1)) return Fail(outcome, TW_E_FAIL);
          TWVector3 tangent{};
          if (!ok || TWSMCarryProfileAlongEdge(profile, edge, p, start) != 0 ||
              TWSMCurveTangentAtPoint(c.curve, start, &tangent) != 0)
            return Fail(outcome, TW_E_FAIL);
          // The run's direction follows the edge at the new start, the way it went at P.
          *direction = s ? tangent : TWVector3{-tangent.x, -tangent.y, -tangent.z};
        } else {
          // lo stays below hi whichever way the run goes. With u = 0.5 and dist = 1, a backward
          // run has lo = -0.5 and hi = 0.5, and its end is evaluated at the wrapped 5.783.
          lo = forward ? u : u - dist;
          hi = forward ? u + dist : u;
          end = CurvePoint(c.curve, Wrap(forward ? hi : lo), &ok);
          if (fullTurn && TWSMFABAttrSetBendAngle(&bend, forward ? dist : -dist, 1)) return Fail(outcome, TW_E_FAIL);
          if (!ok) return Fail(outcome, TW_E_FAIL);
        }
        // The limits shift by a full turn together and hi is left unwrapped, since wrapping it
        // alone could put it below lo.
        if (!fullTurn && c.vertices[0] && c.vertices[1]) {
          // A run that passes the point opposite the middle of the arc leaves the edge.
          if (lo < 0) lo += kTwoPi, hi += kTwoPi;
          bool okPoint = true;
          // For an arc from 0 to 1.571 the middle is 0.785 and the opposite point lies at 3.927. A
          // run from 0 over 4 radians contains it and is refused; one over 3 radians passes this
          // test, though it ends beyond the arc.
          const TWPoint3 opposite = CurvePoint(c.curve, Wrap((t0 + t1) / 2 + tw::kPi), &okPoint);
          if (!okPoint || TWSMIsPointOnCurveSpan(c.curve, lo, hi, opposite)) return Fail(outcome, TW_E_FAIL);
        }
      }
      break;

    case TWSMExtentToEdgeEnd:
      if (!edge) return Fail(outcome, TW_E_INVALIDARG);
      if (request.wholeEdge) {
        end = TWMathPointsEqual(p, c.a) ? c.b : c.a;
      } else if (c.straight()) {
        if (request.extentSide != TWSMExtentForward && request.extentSide != TWSMExtentBackward)
          return Fail(outcome, TW_E_FAIL);
        const double sign = request.extentSide == TWSMExtentForward ? 1 : -1;
        const TWVector3 w{sign * d.x, sign * d.y, sign * d.z};
        const bool nearB = TWMathLength(TWMathPointDifference(c.b, p)) < tw::kLinearTolerance;
        const bool nearA = TWMathLength(TWMathPointDifference(c.a, p)) < tw::kLinearTolerance;
        if (nearA && nearB) return Fail(outcome, TW_E_FAIL);
        // With P at B, only A gives a usable direction; otherwise B is the reference. On an edge
        // from A = 0 to B = 10 with P at 4, a run towards smaller values has k = -1 and so ends at
        // A.
        const TWPoint3 target = nearB ? c.a : c.b, other = nearB ? c.b : c.a;
        const double k = TWDot(Unit(TWMathPointDifference(target, p)), w);
        // A run square to its edge points to neither end: refused.
        if (k == 0) return Fail(outcome, TW_E_FAIL);
        end = k > 0 ? target : other;
      } else if (c.vertices[0] && c.vertices[1]) {
        const double k = CurveTangentDot(c, d, p, &ok);
        if (!ok) return Fail(outcome, TW_E_FAIL);
        // Any side other than forward counts as backward here. A curved edge lacking a vertex
        // skips this branch, so its end stays at the profile point.
        const bool second = request.extentSide == TWSMExtentForward ? k > 0 : k <= 0;
        end = second ? c.ends[1] : c.ends[0];
      }
      break;

    case TWSMExtentFromFirstEnd:
    case TWSMExtentFromSecondEnd: {
      if (!edge) return Fail(outcome, TW_E_INVALIDARG);
      // Type 64 with end condition 29, or type 65 without it, measures from A; the other two
      // pairings measure from B. On a straight edge from 0 to 100, a distance of 20 ends the run
      // at 20 or at 80, while the start stays at P.
      const bool fromA = (request.extentType == TWSMExtentFromFirstEnd) == (request.endCondition == 29);
      end = fromA ? Along(c.a, dist, c.t) : Along(c.b, -dist, c.t);
      break;
    }
    default:
      return Fail(outcome, TW_E_FAIL);
  }

  // Both ends off the edge are refused only when they lie on the same side of A. On an edge from 0
  // to 10, a run from 12 to 15 misses it and fails, while one from -2 to 12 covers it and passes,
  // because the two directions from A oppose each other.
  if (edge && c.straight() && TWSMClassifyPointOnSegment(c.a, c.b, start) == 2 &&
      TWSMClassifyPointOnSegment(c.a, c.b, end) == 2 &&
      TWDot(Unit(TWMathPointDifference(c.a, start)), Unit(TWMathPointDifference(c.a, end))) > 0) {
    TWPrintMessage("Contour Flange Extent Outside Connect Edge");
    return Fail(outcome, TW_E_FAIL);
  }
  run->startCopy = start;
  run->endCopy = end;
  run->startMoved = run->endMoved = 0;
  if (edge && (c.straight() || c.vertices[0] || c.vertices[1])) {
    if (!AdjustProfileBasedOnCornerReliefAndConcavity(&start, edge, profile, request.connectEdges, request.flangeType,
                                                      request.reliefMode ? 9 : 0, straightConnectEdge, &end,
                                                      &run->startMoved, &run->endMoved)) {
      TWPrintMessage("AdjustProfileBasedOnCornerReliefAndConcavity");
      return Fail(outcome, TW_E_FAIL);
    }
  }
  run->start = start;
  run->end = end;
  return *outcome;
}
