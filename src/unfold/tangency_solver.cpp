/*
 * Solves for the curve parameter at which the tangent, a direction D and the chord to a point P
 * are coplanar. TWSMFindCorrespondingTangencyPoint drives the search: it tries the given t, then
 * gathers the interval ends, a Newton solution and, on circles, the opposite point, and lets
 * orientation and distance decide. FindBestInitialParameter supplies the start when t lies outside
 * the interval. In the solver functions a return of 0 means a failed evaluation, while a missing
 * solution shows only in *found. D has to be a unit vector, since its dot products are read as
 * cosines.
 */
#include "unfold/tangency_solver.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/kernel_array.h"
#include "math/tolerances.h"
#include "base/tw_vectors.h"
#include "diagnostics/services.h"

namespace {


// Newton tolerance on f, and the looser one of the planar retry.
constexpr double kNewtonTolerance = tw::kLinearTolerance * tw::kLinearTolerance;
constexpr double kPlanarRetryTolerance = 1e-14;
constexpr int kNewtonSteps = 25;

void Report(const char *call) { TWPrintMessage("%s \n", call); }


bool Inside(double t, const double interval[2]) { return t >= interval[0] && t <= interval[1]; }

// The curve's point and unit tangent at t; false when the evaluation fails (reported).
bool PointAndTangent(int curve, double t, TWPoint3 *C, TWVector3 *T) {
  QZ_VECTOR_t p[2];
  if (QZ_CURVE_eval(curve, t, 1, p)) {
    Report("QZ_CURVE_eval");
    return false;
  }
  *C = TWPointFrom(p[0]);
  *T = TWUnitVector(TWVectorFrom(p[1]));
  return true;
}

}  // namespace

int TWSMSampleCurve(int curve, const double interval[2], std::vector<QZ_VECTOR_t> *points, std::vector<double> *params) {
  const QZ_INTERVAL_t range{{interval[0], interval[1]}};
  const QZ_CURVE_output_vectors_o_t options{1, tw::kPointTolerance, -1.0, -1.0};
  int n = 0;
  TWKernelArray<QZ_VECTOR_t> vectors;
  TWKernelArray<double> ts;
  if (int err = QZ_CURVE_output_vectors(curve, &range, &options, &n, vectors.out(), ts.out())) return err;
  points->assign(vectors.get(), vectors.get() + n);
  params->assign(ts.get(), ts.get() + n);
  return 0;
}

void TWSMGetUnitTangentDerivative(const double d1[3], const double d2[3], double out[3]) {
  const TWVector3 a = TWVectorFrom(d1), b = TWVectorFrom(d2);
  // d1 must not be zero, as L is a divisor. With d1 = (2, 0, 0) and d2 = (2, 4, 0), L is 2 and the
  // dot product 4, giving (1, 2, 0) - 0.5 * (2, 0, 0) = (0, 2, 0): the part along the tangent
  // drops out.
  const double L = TWLength(a);
  TWWrite((1.0 / L) * b - (TWDot(a, b) / (L * L * L)) * a, out);
}

int EvaluateTangentFunc(const double P[3], const double D[3], int curve, double t, double point[3], double *f,
                        double *df) {
  QZ_VECTOR_t p[3];
  if (QZ_CURVE_eval(curve, t, 2, p)) {
    Report("QZ_CURVE_eval");
    return 0;
  }
  double dT[3];
  TWSMGetUnitTangentDerivative(p[1].coord, p[2].coord, dT);
  // As t advances, r changes by minus the raw first derivative, which gives the second term of df;
  // the first term comes from the turning of T.
  const TWVector3 T = TWUnitVector(TWVectorFrom(p[1])), d = TWVectorFrom(D), r = TWPointFrom(P) - TWPointFrom(p[0]);
  *f = TWDot(r, TWCross(d, T));
  *df = TWDot(r, TWCross(d, TWVectorFrom(dT))) - TWDot(TWVectorFrom(p[1]), TWCross(d, T));
  TWWrite(TWPointFrom(p[0]), point);
  return 1;
}

int CheckTangencyCondition(const double P[3], const double D[3], int curve, double t, double *cosine, int *ok,
                           double point[3]) {
  *ok = 0;
  TWPoint3 C;
  TWVector3 T;
  if (!PointAndTangent(curve, t, &C, &T)) return 0;
  const TWVector3 d = TWVectorFrom(D), W = TWUnitVector(TWPointFrom(P) - C);
  const double m = std::fabs(TWDot(d, T));
  // A D along the tangent spans no plane with it, and the cross product below would have no
  // direction, so this case passes on its own.
  if (std::fabs(1 - m) < tw::kParallelTolerance) {
    *ok = 1;
    TWWrite(C, point);
    return 1;
  }
  // The unit normal of the plane of T and D is perpendicular to the chord exactly when the chord
  // lies in that plane.
  if (std::fabs(TWDot(TWUnitVector(TWCross(T, d)), W)) < tw::kParallelTolerance) {
    *ok = 1;
    TWWrite(C, point);
  }
  *cosine = m;
  return 1;
}

int TWSMIsCurvePlanarWithDirection(const double D[3], int curve, const double interval[2]) {
  int linear = 0;
  // Collinear ends and middle fix no plane, so straight curves are turned away before the cross
  // product is taken.
  if (TWIsCurveLinear(curve, interval, &linear) || linear) return 0;
  QZ_VECTOR_t a, b, m;
  if (QZ_CURVE_eval(curve, interval[0], 0, &a) || QZ_CURVE_eval(curve, interval[1], 0, &b) ||
      QZ_CURVE_eval(curve, (interval[0] + interval[1]) * 0.5, 0, &m))
    return 0;
  const TWVector3 N = TWUnitVector(TWCross(TWUnitVector(TWPointFrom(a) - TWPointFrom(m)), TWUnitVector(TWPointFrom(b) - TWPointFrom(m))));
  return std::fabs(TWDot(N, TWVectorFrom(D))) < tw::kLinearTolerance ? 1 : 0;
}

int KrMFindCorrespondingTangencyPtOnOtherCurveAdvanced(const double P[3], const double D[3], double t, int curve,
                                                       const double interval[2], int *found, double *t_out,
                                                       double point[3]) {
  *found = 0;
  double e = kNewtonTolerance;
  int steps = 0;
  for (;;) {
    bool stop = !Inside(t, interval);
    if (!stop) {
      double f = 0, df = 0;
      if (!EvaluateTangentFunc(P, D, curve, t, point, &f, &df)) {
        Report("EvaluateTangentFunc");
        return 0;
      }
      if (std::fabs(f) <= e) {
        *found = 1;
        *t_out = t;
        return 1;
      }
      // With a slope this flat the step f / df could land anywhere, so the solve gives up with
      // *found still 0, which is not an error.
      if (std::fabs(df) < e) return 1;
      t -= f / df;
      stop = ++steps >= kNewtonSteps;
    }
    if (stop) {
      // One retry at a looser tolerance for a planar curve whose plane holds D: f is then
      // small everywhere and rounding keeps it above the tight tolerance.
      if (e != kNewtonTolerance || !TWSMIsCurvePlanarWithDirection(D, curve, interval)) return 1;
      // The step count starts afresh but t carries on from where it stopped. As e no longer equals
      // kNewtonTolerance, a second stop ends the solve.
      e = kPlanarRetryTolerance;
      steps = 0;
    }
  }
}

int FindBestInitialParameter(const double P[3], const double D[3], int curve, const double interval[2], int *found,
                             double *t_out, double point[3]) {
  std::vector<QZ_VECTOR_t> points;
  std::vector<double> params;
  if (TWSMSampleCurve(curve, interval, &points, &params)) {
    Report("QZ_CURVE_output_vectors");
    return 0;
  }
  *found = 0;
  bool passed = false;
  // Two rankings run side by side: among samples that pass, the one nearest to P; when none
  // passes, the one whose tangent is closest to parallel with D. Cosines of 0.2, 0.7 and 0.5
  // without a pass make the second sample the start.
  double nearest = 0, bestCosine = 0, bestCosineT = params.empty() ? interval[0] : params.front();
  for (size_t i = 0; i < params.size(); ++i) {
    double cosine = 0, at[3];
    if (!CheckTangencyCondition(P, D, curve, params[i], &cosine, found, at)) {
      Report("CheckTangencyCondition");
      return 0;
    }
    if (*found) {
      const double d = TWDistance(TWPointFrom(P), TWPointFrom(at));
      if (!passed || d < nearest) {
        passed = true;
        nearest = d;
        *t_out = params[i];
        TWWrite(TWPointFrom(at), point);
      }
    }
    if (cosine > bestCosine) {
      bestCosine = cosine;
      bestCosineT = params[i];
    }
  }
  if (!passed) *t_out = bestCosineT;
  return 1;
}

int TWSMFindCorrespondingTangencyPoint(const double P[3], const double D[3], int keepD, double t, int curve,
                                       const double interval[2], int keepT, int *found, double *t_out,
                                       double point[3], int *atEnd) {
  *found = 0;
  *atEnd = 0;
  std::vector<double> candidates;
  double cosine = 0, at[3];
  int ok = 0;
  const bool inside = Inside(t, interval);
  if (inside) {
    if (!CheckTangencyCondition(P, D, curve, t, &cosine, &ok, at)) {
      Report("CheckTangencyCondition");
      return 0;
    }
    // A given t that already passes is taken as it is, ahead of the ends and without the
    // orientation test.
    if (ok) {
      TWWrite(TWPointFrom(at), point);
      *t_out = t;
      *found = 1;
      return 1;
    }
  }
  for (double end : {interval[0], interval[1]}) {
    if (!CheckTangencyCondition(P, D, curve, end, &cosine, &ok, at)) {
      Report("CheckTangencyCondition");
      return 0;
    }
    if (ok) candidates.push_back(end);
  }
  int klass = 0;
  if (QZ_ENTITY_ask_class(curve, &klass)) {
    Report("QZ_ENTITY_ask_class");
    return 0;
  }
  // On a line T is constant and parallel to the first derivative, so df is zero and Newton has no
  // slope to follow; the ends remain its only candidates.
  if (klass != QZ_CLASS_line) {
    double start = t, solved = 0;
    int direct = 0, solvedFound = 0;
    if (!inside) {
      if (!FindBestInitialParameter(P, D, curve, interval, &direct, &start, at)) {
        Report("FindBestInitialParameter");
        return 0;
      }
    }
    if (direct) {
      solvedFound = 1;
      solved = start;
    } else if (!KrMFindCorrespondingTangencyPtOnOtherCurveAdvanced(P, D, start, curve, interval, &solvedFound, &solved,
                                                                   at)) {
      Report("KrMFindCorrespondingTangencyPtOnOtherCurveAdvanced");
      return 0;
    }
    if (solvedFound) {
      candidates.push_back(solved);
      if (klass == QZ_CLASS_circle) {
        // Half a turn on, a circle's tangent is reversed, which may suit the orientation test
        // where the first solution does not. On [0, 5] a solution at 1 adds about 4.14, and one at
        // 4 adds about 0.86, because 7.14 is out of range.
        if (interval[0] < solved + tw::kPi && solved + tw::kPi < interval[1])
          candidates.push_back(solved + tw::kPi);
        else if (interval[0] < solved - tw::kPi && solved - tw::kPi < interval[1])
          candidates.push_back(solved - tw::kPi);
      }
    }
  }
  const TWVector3 d = keepD ? TWVectorFrom(D) : -TWVectorFrom(D);
  bool taken = false;
  TWPoint3 best{};
  double bestT = 0;
  for (double c : candidates) {
    TWPoint3 C;
    TWVector3 T;
    if (!PointAndTangent(curve, c, &C, &T)) return 0;
    if (!keepT) T = -T;
    if (TWDot(d, T) < 0) continue;
    // The ends come first in the list, so a solved point that coincides with a chosen end does not
    // displace the end's exact parameter. Otherwise the point nearer to P wins.
    if (!taken || (TWDistance(C, best) >= tw::kLinearTolerance && TWDistance(C, TWPointFrom(P)) < TWDistance(best, TWPointFrom(P)))) {
      taken = true;
      best = C;
      bestT = c;
    }
  }
  if (taken) {
    *found = 1;
    *t_out = bestT;
    TWWrite(best, point);
    *atEnd = std::fabs(bestT - interval[0]) < tw::kLinearTolerance || std::fabs(bestT - interval[1]) < tw::kLinearTolerance;
  }
  return 1;
}

int TWIsCurveLinear(int curve, const double interval[2], int *linear) {
  *linear = 0;
  int klass = 0;
  if (int err = QZ_ENTITY_ask_class(curve, &klass)) return err;
  if (klass == QZ_CLASS_line) {
    *linear = 1;
    return 0;
  }
  std::vector<QZ_VECTOR_t> points;
  std::vector<double> params;
  if (int err = TWSMSampleCurve(curve, interval, &points, &params)) return err;
  const int n = static_cast<int>(points.size());
  if (n < 2) return 0;
  const TWPoint3 a = TWPointFrom(points[0]), b = TWPointFrom(points[n - 1]);
  // Ends that meet leave no chord to measure against, so a closed curve counts as not linear.
  if (TWDistance(a, b) < tw::kLinearTolerance) return 0;
  // Every sample within the linear tolerance of the chord; the samples keep the chordal
  // tolerance, so nothing between them strays further than that.
  const TWVector3 along = TWUnitVector(b - a);
  for (int i = 1; i + 1 < n; ++i) {
    const TWVector3 r = TWPointFrom(points[i]) - a;
    if (TWLength(r - TWDot(r, along) * along) > tw::kLinearTolerance) return 0;
  }
  *linear = 1;
  return 0;
}

int TWSMIsCurveSegmentStraight(int curve, const double interval[2], double tolerance, int *straight) {
  *straight = 0;
  QZ_VECTOR_t a, b;
  const QZ_INTERVAL_t range{{interval[0], interval[1]}};
  double length = 0;
  // With a tolerance of 1e-4 and a chord of 100, the length must stay below 100.01. A closed span
  // has a chord of 0 and cannot pass.
  if (QZ_CURVE_eval(curve, interval[0], 0, &a) || QZ_CURVE_eval(curve, interval[1], 0, &b) ||
      QZ_CURVE_find_length(curve, &range, &length))
    return 0;
  *straight = length < (tolerance + 1.0) * TWDistance(TWPointFrom(a), TWPointFrom(b)) ? 1 : 0;
  return 1;
}
