/*
 * Makes the two curves that cross a bend surface from one side to the other, each with the
 * interval that is used of it. TWSMGetBendCrossCurves prefers an isoparametric curve through an
 * end point of a side, cut where it meets the opposite side's line, and falls back to one placed
 * by a single side point. TWSMGetBendCrossCurvesByIsoparams instead works from the surface
 * parameters of all four side points. Curves are turned against the given side direction by their
 * tangent, and a holder keeps each tag until the curve is complete and passes to the caller.
 */
#include "unfold/cross_curves.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>
#include <utility>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/vector_values.h"
#include "sheetmetal/points_lines_arcs.h"
#include "unfold/geometry_distance.h"
#include "base/tw_vectors.h"
#include "unfold/tangency_solver.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "diagnostics/services.h"

namespace {


// A parameter this near 0, 1 or -1 is taken as that value.
constexpr double kUnitSnap = 1e-6;
// A side point with a coordinate this large was never computed.
constexpr double kUnsetCoordinate = 1e100;
// From this compute version on the fallback tests straightness by length against chord.
constexpr unsigned kLengthStraightnessVersion = 4;

void Report(const char *call) { TWPrintMessage("%s \n", call); }


// The tag is zeroed so that a holder whose curve was deleted or replaced early does not delete it
// again when it goes out of scope.
void Delete(int *tag) {
  if (*tag) TWDeleteScratch(*tag);
  *tag = 0;
}

// A curve owned until handed out.
struct HeldCurve {
  int tag = 0;
  ~HeldCurve() { Delete(&tag); }
  int release() { return std::exchange(tag, 0); }
};

bool IsUnset(const TWPoint3 &p) {
  return std::fabs(p.x) >= kUnsetCoordinate || std::fabs(p.y) >= kUnsetCoordinate || std::fabs(p.z) >= kUnsetCoordinate;
}

// The surface parameters of X, moved to the nearest surface point when the kernel finds X off
// the surface; false on any other failure.
bool ParametersOf(int surface, TWPoint3 *X, double uv[2]) {
  const QZ_VECTOR_t v = TWToKernel(*X);
  QZ_UV_t p;
  const int err = QZ_SURF_parameterise_vector(surface, &v, &p);
  if (err == QZ_ERROR_not_on_surface) {
    double near[3];
    // Moving X onto the surface matters to the callers, which go on to use it as a point of the
    // isoparametric curve.
    if (TWSMGetNearestSurfacePoint(surface, &X->x, near, uv)) return false;
    *X = TWPointFrom(near);
    return true;
  }
  if (err) return false;
  uv[0] = p.param[0];
  uv[1] = p.param[1];
  return true;
}

// The unit tangent of the curve at the position on it; false on a failure.
bool TangentAt(int curve, const TWPoint3 &p, TWVector3 *T, double *t = nullptr) {
  const QZ_VECTOR_t v = TWToKernel(p);
  double at = 0;
  QZ_VECTOR_t d[2];
  if (QZ_CURVE_parameterise_vector(curve, &v, &at) || QZ_CURVE_eval(curve, at, 1, d)) return false;
  *T = TWUnitVector(TWVectorFrom(d[1]));
  if (t) *t = at;
  return true;
}

// Replaces the curve by its reversal; false on a failure (the curve is kept).
bool Reverse(int *curve) {
  // Parameters and intervals found on the old curve do not hold for the new one, so they have to
  // be found again after this.
  int reversed = 0;
  if (QZ_CURVE_make_curve_reversed(*curve, &reversed)) return false;
  Delete(curve);
  *curve = reversed;
  return true;
}

bool IntervalBetween(int curve, const TWPoint3 &a, const TWPoint3 &b, double interval[2]) {
  const QZ_VECTOR_t va = TWToKernel(a), vb = TWToKernel(b);
  QZ_INTERVAL_t i;
  if (QZ_CURVE_find_vector_interval(curve, &va, &vb, &i)) return false;
  interval[0] = i.value[0];
  interval[1] = i.value[1];
  return true;
}

bool WholeInterval(int curve, double interval[2]) {
  QZ_INTERVAL_t i;
  if (QZ_CURVE_ask_interval(curve, &i)) return false;
  interval[0] = i.value[0];
  interval[1] = i.value[1];
  return true;
}

int IsoCurve(int surface, bool constantU, double value, int *curve) {
  return constantU ? QZ_SURF_make_curve_u_isoparam(surface, value, curve)
                   : QZ_SURF_make_curve_v_isoparam(surface, value, curve);
}

// Curve from the side (Pa, Pb) on one attempt; 1 made, 0 failed, -1 missed (try the next).
int ThroughSideAttempt(int surface, TWPoint3 Pa, TWPoint3 Pb, TWPoint3 Pc, TWPoint3 Pd, TWVector3 d, int attempt,
                       TWSMCrossCurve *out) {
  double foot[3];
  TWProjectPointOntoLine(Pc, Pa, TWUnitVector(Pb - Pa), foot);
  const TWPoint3 F1 = TWPointFrom(foot);
  const int klass = TWSMClassifyPointOnSegment(Pa, Pb, F1);
  // The curve goes through the end lying farther out, and the other side's line is extended to
  // meet it. With Pa (0,0), Pb (10,0), Pc (3,5) and Pd (10,5) the foot of Pc is (3,0), inside the
  // side, so X is Pa and F is (0,5); with Pc at (-2,5) the foot is outside and X stays Pc. The
  // first attempt also switches for a foot at an end, the second only for one inside, the third
  // not at all.
  const bool otherSide = attempt != 3 && (klass == TWSM_INSIDE || (klass == TWSM_AT_END && attempt == 1));
  TWPoint3 F = F1, X = Pc, S = Pb;
  if (otherSide) {
    TWProjectPointOntoLine(Pa, Pc, TWUnitVector(Pd - Pc), foot);
    F = TWPointFrom(foot);
    X = Pa;
    S = Pd;
  }
  double uv[2];
  QZ_UVBOX_t box;
  if (!ParametersOf(surface, &X, uv) || QZ_SURF_ask_uvbox(surface, &box)) return 0;
  TWSMSnapParametersToBox(box.param, uv);

  HeldCurve chosen, other;
  double interval[2], otherInterval[2];
  int linear = 0;
  if (IsoCurve(surface, true, uv[0], &chosen.tag) || !WholeInterval(chosen.tag, interval) ||
      TWIsCurveLinear(chosen.tag, interval, &linear))
    return 0;
  if (linear) {
    int otherLinear = 0;
    // Both queries must answer: a family picked on a failed query could run along the bend.
    if (IsoCurve(surface, false, uv[1], &other.tag) || !WholeInterval(other.tag, otherInterval) ||
        TWIsCurveLinear(other.tag, otherInterval, &otherLinear))
      return 0;
    // A straight curve is taken to run along the bend, so a curved constant-v line replaces a
    // straight constant-u one. If both are straight the one closer to F wins, and constant u is
    // kept on a tie.
    bool useOther = !otherLinear;
    if (otherLinear) {
      useOther = TWSMPointToGeometryDistance(F, other.tag) < TWSMPointToGeometryDistance(F, chosen.tag);
    }
    if (useOther) {
      // Tag and interval must move together; other then holds the rejected curve and frees it.
      std::swap(chosen.tag, other.tag);
      std::swap(interval, otherInterval);
    }
  }

  HeldCurve line;
  const TWVector3 along = TWUnitVector(S - F);
  const QZ_LINE_sf_t lsf{{TWToKernel(F), QZ_VECTOR_t{{along.x, along.y, along.z}}}};
  if (QZ_LINE_create(&lsf, &line.tag)) return 0;
  // The line reaches well past both sides of the bend.
  const double reach = 10 * (TWDistance(F, S) + TWDistance(F, X)) + 1;
  // The line's direction has unit length, so its parameters are distances from F: with S 10 away
  // and X 5 away the range is -151 to 151.
  const QZ_INTERVAL_t lineRange{{-reach, reach}}, curveRange{{interval[0], interval[1]}};
  int n = 0;
  TWKernelArray<QZ_VECTOR_t> points;
  if (QZ_CURVE_intersect_curve(line.tag, &lineRange, chosen.tag, &curveRange, nullptr, &n, points.out(), nullptr,
                               nullptr, nullptr))
    return 0;
  // A miss is worth another attempt because the next one may choose the other side; a kernel
  // failure returns 0, which ends the attempts at once.
  if (n < 1) return attempt < 3 ? -1 : 0;
  const TWPoint3 Y = TWPointFrom(points[0]);
  // Whichever side X came from, the curve starts on the Pa-Pb side and ends on the Pc-Pd side.
  const TWPoint3 start = otherSide ? X : Y, end = otherSide ? Y : X;
  TWVector3 T;
  if (!IntervalBetween(chosen.tag, start, end, out->interval) || !TangentAt(chosen.tag, start, &T)) return 0;
  if (TWDot(T, d) > 0 && (!Reverse(&chosen.tag) || !IntervalBetween(chosen.tag, start, end, out->interval))) return 0;
  // The curve is handed out only here, so a failed or missed attempt leaves out->curve as it was,
  // though out->interval may have changed.
  out->curve = chosen.release();
  return 1;
}

// The reversed curve over its whole interval.
bool Reversed(TWSMCrossCurve *c) {
  if (!Reverse(&c->curve)) return false;
  return WholeInterval(c->curve, c->interval);
}

}  // namespace

int TWSMGetNearestSurfacePoint(int surface, const double point[3], double out[3], double uv[2]) {
  const QZ_VECTOR_t v{{point[0], point[1], point[2]}};
  const QZ_range_o_t options{2, QZ_range_opt_minimum_c, QZ_range_report_entities_c, 0, 0, 0, 0, 0};
  QZ_range_r_t range{};
  if (QZ_GEOM_range_vector(surface, &v, &options, &range)) return TW_E_FAIL;
  for (int i = 0; i < 3; ++i) out[i] = range.end[0].vector.coord[i];
  uv[0] = range.end[0].parameters[0];
  uv[1] = range.end[0].parameters[1];
  return 0;
}

void TWSMSnapParametersToBox(const double box[4], double uv[2]) {
  // The box holds the lower u and v, then the upper u and v: with {0, 0, 1, 2} a v next to 2
  // becomes box[3]. A value a rounding error off a limit then gives the boundary curve itself.
  for (int i = 0; i < 2; ++i) {
    if (std::fabs(uv[i] - box[i]) < tw::kLinearTolerance)
      uv[i] = box[i];
    else if (std::fabs(uv[i] - box[i + 2]) < tw::kLinearTolerance)
      uv[i] = box[i + 2];
  }
}

int TWSMMakeCrossCurveThroughSide(int surface, TWPoint3 Pa, TWPoint3 Pb, TWPoint3 Pc, TWPoint3 Pd, TWVector3 d,
                                  TWSMCrossCurve *out) {
  for (int attempt = 1; attempt <= 3; ++attempt) {
    const int made = ThroughSideAttempt(surface, Pa, Pb, Pc, Pd, d, attempt, out);
    if (made >= 0) return made;
  }
  return 0;
}

int TWSMMakeCrossIsoCurve(int surface, TWPoint3 Pa, TWPoint3 Pb, TWVector3 d, unsigned version, TWSMCrossCurve *out) {
  double uv[2];
  if (!ParametersOf(surface, &Pa, uv)) return 0;
  for (double &p : uv)
    for (double snap : {0.0, 1.0, -1.0})
      if (std::fabs(p - snap) < kUnitSnap) p = snap;
  HeldCurve c;
  double interval[2];
  int straight = 0;
  if (QZ_SURF_make_curve_u_isoparam(surface, uv[0], &c.tag) || !WholeInterval(c.tag, interval)) return 0;
  // The two helpers report failure in opposite ways: TWIsCurveLinear with non-zero,
  // TWSMIsCurveSegmentStraight with 0.
  if (version < kLengthStraightnessVersion ? TWIsCurveLinear(c.tag, interval, &straight) != 0
                                           : !TWSMIsCurveSegmentStraight(c.tag, interval, kTWSMStraightIsoExcess, &straight))
    return 0;
  // The constant-v curve through Pa takes over without a straightness test of its own.
  if (straight) {
    Delete(&c.tag);
    if (QZ_SURF_make_curve_v_isoparam(surface, uv[1], &c.tag)) return 0;
  }
  const QZ_range_o_t options{2, QZ_range_opt_minimum_c, QZ_range_report_entities_c, 0, 0, 0, 0, 0};
  QZ_range_r_t range{};
  QZ_VECTOR_t a = TWToKernel(Pa);
  if (QZ_GEOM_range_vector(c.tag, &a, &options, &range)) return 0;
  if (range.result == QZ_range_result_found_c) {
    TWVector3 T;
    double ta = range.end[0].parameters[0];
    QZ_VECTOR_t dv[2];
    if (QZ_CURVE_eval(c.tag, ta, 1, dv)) return 0;
    T = TWUnitVector(TWVectorFrom(dv[1]));
    if (TWDot(T, d) > 0) {
      // Reversal changes the parameters, so the point nearest Pa is looked up again before tb is
      // found on the final curve.
      if (!Reverse(&c.tag) || QZ_GEOM_range_vector(c.tag, &a, &options, &range)) return 0;
      ta = range.end[0].parameters[0];
    }
    double tb = 0;
    QZ_range_r_t rb{};
    const QZ_VECTOR_t b = TWToKernel(Pb);
    if (QZ_GEOM_range_vector(c.tag, &b, &options, &rb)) return 0;
    if (rb.result == QZ_range_result_found_c) tb = rb.end[0].parameters[0];
    int klass = 0;
    if (QZ_ENTITY_ask_class(c.tag, &klass)) return 0;
    const bool closedKind = klass == QZ_CLASS_circle || klass == QZ_CLASS_ellipse || klass == QZ_CLASS_spcurve;
    // On these classes the stretch may cross the seam: ta = 6.0 and tb = 0.5 become 6.0 to 6.78,
    // so the interval still rises.
    if (tb < ta && closedKind) tb += 2 * tw::kPi;
    out->interval[0] = ta;
    out->interval[1] = tb;
  } else {
    TWVector3 T;
    if (!TangentAt(c.tag, Pa, &T)) return 0;
    if (TWDot(T, d) > 0 && !Reverse(&c.tag)) return 0;
    if (!WholeInterval(c.tag, out->interval)) return 0;
  }
  out->curve = c.release();
  return 1;
}

int TWSMGetBendCrossCurves(const TWSMBendSides &s, unsigned version, TWSMCrossCurve *curve1, TWSMCrossCurve *curve2) {
  int way = 0;
  // The first curve joins the Q1 and Q3 ends, the second the Q2 and Q4 ends. Each is tried from
  // the first side and then from the second; the latter runs the other way and is reversed, which
  // also widens its interval to the whole curve.
  if (TWSMMakeCrossCurveThroughSide(s.surface, s.Q1, s.Q2, s.Q3, s.Q4, s.dir1, curve1)) {
    way = 1;
  } else if (TWSMMakeCrossCurveThroughSide(s.surface, s.Q3, s.Q4, s.Q1, s.Q2, s.dir2, curve1)) {
    if (!Reversed(curve1)) return 0;
    way = 2;
  } else if (TWSMMakeCrossIsoCurve(s.surface, s.Q1, s.Q3, s.dir1, version, curve1)) {
    way = 3;
  } else {
    return 0;
  }
  if (TWSMMakeCrossCurveThroughSide(s.surface, s.Q2, s.Q1, s.Q4, s.Q3, s.dir1, curve2)) return 1;
  if (TWSMMakeCrossCurveThroughSide(s.surface, s.Q4, s.Q3, s.Q2, s.Q1, s.dir2, curve2)) return Reversed(curve2) ? 1 : 0;
  // The value of way counts only here: the last resort starts from the second side if the first
  // curve was made from there, otherwise from the first side.
  return way == 2 ? TWSMMakeCrossIsoCurve(s.surface, s.Q4, s.Q2, s.dir2, version, curve2)
                  : TWSMMakeCrossIsoCurve(s.surface, s.Q2, s.Q4, s.dir1, version, curve2);
}

int TWSMGetBendCrossCurvesByIsoparams(const TWSMBendSides &s, TWSMCrossCurve *curve1, TWSMCrossCurve *curve2) {
  const TWPoint3 Q[4] = {s.Q1, s.Q2, s.Q3, s.Q4};
  QZ_VECTOR_t vs[4];
  for (int i = 0; i < 4; ++i) vs[i] = TWToKernel(Q[i]);
  const QZ_range_o_t options{2, QZ_range_opt_minimum_c, QZ_range_report_entities_c, 0, 0, 0, 0, 0};
  QZ_range_r_t ranges[4]{};
  if (QZ_GEOM_range_vector_many(s.surface, 4, vs, &options, ranges)) {
    Report("QZ_GEOM_range_vector_many");
    return 0;
  }
  QZ_UVBOX_t box;
  if (QZ_SURF_ask_uvbox(s.surface, &box)) {
    Report("QZ_SURF_ask_uvbox");
    return 0;
  }
  double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
  double uv[4][2];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 2; ++j) {
      uv[i][j] = ranges[i].end[0].parameters[j];
      lo[j] = std::fmin(lo[j], uv[i][j]);
      hi[j] = std::fmax(hi[j], uv[i][j]);
    }
  // The family that crosses the bend is the more curved one: chord over length lower.
  double score[2] = {0, 0};  // [0] constant-u lines, [1] constant-v lines
  for (int family = 0; family < 2; ++family) {
    for (int j = 1; j <= 3; ++j) {
      // The samples lie at a quarter, a half and three quarters of the range, so 0 to 2 gives 0.5,
      // 1 and 1.5, away from the limits where a curve may shrink to a point.
      const double at = box.param[family] + (box.param[family + 2] - box.param[family]) * 0.25 * j;
      HeldCurve line;
      QZ_INTERVAL_t i;
      double length = 0;
      if (IsoCurve(s.surface, family == 0, at, &line.tag)) {
        Report(family == 0 ? "QZ_SURF_make_curve_u_isoparam" : "QZ_SURF_make_curve_v_isoparam");
        return 0;
      }
      if (QZ_CURVE_ask_interval(line.tag, &i)) {
        Report("QZ_CURVE_ask_interval");
        return 0;
      }
      if (QZ_CURVE_find_length(line.tag, &i, &length)) {
        Report("QZ_CURVE_find_length");
        return 0;
      }
      QZ_VECTOR_t a, b;
      if (QZ_CURVE_eval(line.tag, i.value[0], 0, &a) || QZ_CURVE_eval(line.tag, i.value[1], 0, &b)) {
        Report("QZ_CURVE_eval");
        return 0;
      }
      // A straight line adds 1 and a half circle 2/pi, about 0.64, so the three samples add up to
      // 3 against about 1.91. A curve without length counts as straight, which avoids a division
      // by zero.
      score[family] += length > 0 ? TWDistance(TWPointFrom(a), TWPointFrom(b)) / length : 1.0;
    }
  }
  const bool constantU = score[0] < score[1];
  const int k = constantU ? 0 : 1, other = 1 - k;
  // The first curve goes to the extreme on Q1's side: with 0.9 at Q1 and 0.1 at Q2 it is placed at
  // hi and the second at lo. As lo and hi span all four points, the two curves enclose every side
  // point's parameter.
  const double kNear = uv[1][k] <= uv[0][k] ? hi[k] : lo[k];
  const double kFar = kNear == hi[k] ? lo[k] : hi[k];
  TWSMCrossCurve *outs[2] = {curve1, curve2};
  const double ks[2] = {kNear, kFar};
  for (int c = 0; c < 2; ++c) {
    HeldCurve held;
    if (IsoCurve(s.surface, constantU, ks[c], &held.tag)) {
      Report(constantU ? "QZ_SURF_make_curve_u_isoparam" : "QZ_SURF_make_curve_v_isoparam");
      return 0;
    }
    // The surface point at (k, the other parameter of each side point).
    TWPoint3 at[4];
    for (int i = 0; i < 4; ++i) {
      QZ_UV_t p;
      p.param[k] = ks[c];
      // Only the held parameter is replaced, so the four points lie on the new curve and the
      // kernel can find their parameters on it.
      p.param[other] = uv[i][other];
      QZ_VECTOR_t v;
      if (QZ_SURF_eval(s.surface, p, 0, 0, QZ_LOGICAL_false, &v)) {
        Report("QZ_SURF_eval");
        return 0;
      }
      at[i] = TWPointFrom(v);
    }
    double t = 0;
    QZ_VECTOR_t d[2];
    const QZ_VECTOR_t v0 = TWToKernel(at[0]);
    if (QZ_CURVE_parameterise_vector(held.tag, &v0, &t)) {
      Report("QZ_CURVE_parameterise_vector");
      return 0;
    }
    if (QZ_CURVE_eval(held.tag, t, 1, d)) {
      Report("QZ_CURVE_eval");
      return 0;
    }
    if (TWDot(TWUnitVector(TWVectorFrom(d[1])), s.dir1) > 0 && !Reverse(&held.tag)) {
      Report("QZ_CURVE_make_curve_reversed");
      return 0;
    }
    double whole[2];
    if (!WholeInterval(held.tag, whole)) {
      Report("QZ_CURVE_ask_interval");
      return 0;
    }
    QZ_VECTOR_t endPoint;
    // Evaluated after any reversal, this is the end in the final direction; it stands in for
    // second-side points that were never computed.
    if (QZ_CURVE_eval(held.tag, whole[1], 0, &endPoint)) {
      Report("QZ_CURVE_eval");
      return 0;
    }
    for (int i = 2; i < 4; ++i)
      if (IsUnset(Q[i])) at[i] = TWPointFrom(endPoint);
    // Among the pairings of a first-side point with a second-side point the longest stretch wins,
    // so the curve is not cut short at the nearer ends: spans of 0.8, 1.0, 0.9 and 1.1 give the
    // last.
    double best[2] = {0, 0};
    for (int a = 0; a < 2; ++a)
      for (int b = 2; b < 4; ++b) {
        double interval[2];
        if (!IntervalBetween(held.tag, at[a], at[b], interval)) {
          Report("QZ_CURVE_find_vector_interval");
          return 0;
        }
        if (std::fabs(interval[1] - interval[0]) > std::fabs(best[1] - best[0])) {
          best[0] = interval[0];
          best[1] = interval[1];
        }
      }
    // The first curve is already handed over while the second is built, so a result of 0 can come
    // with curve1 filled.
    outs[c]->curve = held.release();
    outs[c]->interval[0] = best[0];
    outs[c]->interval[1] = best[1];
  }
  return 1;
}
