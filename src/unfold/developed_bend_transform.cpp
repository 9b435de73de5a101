#include "unfold/developed_bend_transform.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/kernel_array.h"
#include "base/vector_values.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/axis_snapping.h"
#include "unfold/frame_sequence.h"
#include "base/tw_vectors.h"
#include "unfold/tangency_solver.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "diagnostics/services.h"

namespace {

// Far ends closer than this with near ends over ten times as far apart meet at the far end.
constexpr double kConvergingEnds = 0.005;
// A first cross curve this short (and under a twelfth of the other) is not sampled.
constexpr double kTinyCrossCurve = 0.01;
// Parallel tangent planes past the middle of more samples than this skip the sample.
constexpr int kSkippableSamples = 50;

void Report(const char *call) { TWPrintMessage("%s \n", call); }

// The nearest points of the surface to the positions. The kernel can hand back a nearest point
// whose parameters belong to another point of the surface (seen on the offset of a lofted
// patch: the position right, v at the far end of its range), and everything read at those
// parameters (an iso line, a normal) would be read elsewhere. So each found point is evaluated
// at its parameters and, where that lands off it, parameterised afresh. False when the kernel
// cannot range, evaluate or parameterise.
bool RangeOnSurface(int surface, int n, const QZ_VECTOR_t *positions, const QZ_range_o_t *options,
                    QZ_range_r_t *ranges) {
  if (QZ_GEOM_range_vector_many(surface, n, positions, options, ranges)) {
    Report("QZ_GEOM_range_vector_many");
    return false;
  }
  for (int i = 0; i < n; ++i) {
    QZ_range_end_t &end = ranges[i].end[0];
    if (ranges[i].result != QZ_range_result_found_c) continue;
    QZ_VECTOR_t at;
    if (QZ_SURF_eval(surface, QZ_UV_t{{end.parameters[0], end.parameters[1]}}, 0, 0, QZ_LOGICAL_false, &at)) {
      Report("QZ_SURF_eval");
      return false;
    }
    if (TWDistance(TWPointFrom(at), TWPointFrom(end.vector)) <= tw::kPointTolerance) continue;
    QZ_UV_t uv;
    if (QZ_SURF_parameterise_vector(surface, &end.vector, &uv)) {
      Report("QZ_SURF_parameterise_vector");
      return false;
    }
    end.parameters[0] = uv.param[0];
    end.parameters[1] = uv.param[1];
  }
  return true;
}

// The two cross curves, deleted when the build ends.
struct CurvePair {
  TWSMCrossCurve c1, c2;
  ~CurvePair() {
    for (int *t : {&c1.curve, &c2.curve})
      if (*t) TWDeleteScratch(*t);
  }
};

}  // namespace

void TWSMMergeCloseSamples(const std::vector<QZ_VECTOR_t> &samples, const std::vector<double> &sampleParams,
                           std::vector<QZ_VECTOR_t> *points, std::vector<double> *params) {
  points->clear();
  params->clear();
  for (size_t i = 0; i < samples.size(); ++i) {
    if (!points->empty() && TWDistance(TWPointFrom(points->back()), TWPointFrom(samples[i])) < tw::kLinearTolerance)
      continue;
    points->push_back(samples[i]);
    params->push_back(sampleParams[i]);
  }
}

void TWSMPrepareBendSides(TWSMBendSides *s) {
  if (TWDot(s->Q2 - s->Q1, s->Q4 - s->Q3) < 0) std::swap(s->Q3, s->Q4);
  const double far = TWDistance(s->Q2, s->Q4);
  if (far < kConvergingEnds && TWDistance(s->Q1, s->Q3) > 10 * far) {
    s->Q2 = TWMidpoint(s->Q1, s->Q2);
    s->Q4 = TWMidpoint(s->Q3, s->Q4);
  }
}

namespace {

double LengthOf(const TWSMCrossCurve &c, bool *ok) {
  const QZ_INTERVAL_t i{{c.interval[0], c.interval[1]}};
  double length = 0;
  if (QZ_CURVE_find_length(c.curve, &i, &length)) *ok = false;
  return length;
}

// Samples of the curve with those closer than 1e-8 to the one before dropped.
bool MergedSamples(const TWSMCrossCurve &c, std::vector<QZ_VECTOR_t> *points, std::vector<double> *params) {
  std::vector<QZ_VECTOR_t> p;
  std::vector<double> t;
  if (TWSMSampleCurve(c.curve, c.interval, &p, &t)) {
    Report("QZ_CURVE_output_vectors");
    return false;
  }
  TWSMMergeCloseSamples(p, t, points, params);
  return true;
}

// The curve's arc lengths between consecutive sample parameters: the strip's rungs go there.
bool RailArcs(int curve, const std::vector<double> &params, TWDoubleArray *arcs) {
  arcs->FreeData();
  for (std::size_t i = 0; i + 1 < params.size(); ++i) {
    const QZ_INTERVAL_t step{{params[i], params[i + 1]}};
    double length = 0;
    if (QZ_CURVE_find_length(curve, &step, &length)) {
      Report("QZ_CURVE_find_length");
      return false;
    }
    arcs->Add(length);
  }
  return true;
}

bool Eval(int curve, double t, TWPoint3 *p, TWVector3 *tangent = nullptr) {
  QZ_VECTOR_t v[2];
  if (QZ_CURVE_eval(curve, t, tangent ? 1 : 0, v)) {
    Report("QZ_CURVE_eval");
    return false;
  }
  *p = TWPointFrom(v[0]);
  if (tangent) *tangent = TWUnitVector(TWVectorFrom(v[1]));
  return true;
}

}  // namespace

int TWSMReadBendSides(int bend, TWSMBendSides *sides) {
  int attribute = 0;
  TWSMDRSData data{};
  if (!TWSMHasSMBendAttribute(bend, &attribute) || TWSMFABAttrGetDRSData(&attribute, &data) != 0) return 0;
  sides->surface = data.surface;
  sides->Q1 = TWPointFrom(data.points[0]);
  sides->Q2 = TWPointFrom(data.points[1]);
  sides->Q3 = TWPointFrom(data.points[2]);
  sides->Q4 = TWPointFrom(data.points[3]);
  sides->dir1 = TWVectorFrom(data.vectors[0]);
  sides->dir2 = TWVectorFrom(data.vectors[1]);
  return 1;
}

int TWSMBuildDRSFrameSequenceByVersion(const TWSMBendSides &sides, unsigned version, TWFrameSequence *sequence) {
  return version < kTWSMIsoparamFramesVersion ? TWSMBuildRulingFrameSequence(sides, version, sequence)
                                              : TWSMBuildIsoparamFrameSequence(sides, version, sequence);
}

namespace {

// The unit normal of the surface at the point, on the side of the given normal; false when
// the surface cannot be asked.
bool TangentPlaneNormal(int surface, const TWPoint3 &p, const TWVector3 &side, TWVector3 *out) {
  const QZ_VECTOR_t v = TWToKernel(p);
  const QZ_range_o_t options{2, QZ_range_opt_minimum_c, QZ_range_report_entities_c, 0, 0, 0, 0, 0};
  QZ_range_r_t range{};
  QZ_VECTOR_t at, normal;
  if (!RangeOnSurface(surface, 1, &v, &options, &range) ||
      QZ_SURF_eval_with_normal(surface, QZ_UV_t{{range.end[0].parameters[0], range.end[0].parameters[1]}}, 0, 0,
                               QZ_LOGICAL_false, &at, &normal))
    return false;
  *out = TWUnitVector(TWVectorFrom(normal));
  if (TWDot(*out, side) < 0) *out = -*out;
  return true;
}

// The turn about the line a-b that takes the normal `from` onto `to`.
TWTmat TurnAbout(const TWPoint3 &a, const TWPoint3 &b, const TWVector3 &from, const TWVector3 &to) {
  const TWVector3 axis = TWUnitVector(b - a);
  return TWMathRotationTmat(a, axis, std::atan2(TWDot(TWCross(from, to), axis), TWDot(from, to)));
}

// The unbend transform of a triangle strip. Its triangles are chord planes half a sample step
// off the surface's tangent planes along the first and the last ruling, where the faces beside
// the bend are attached, and its final transform lays the strip on the x-y plane wherever the
// stationary face lies. So the last frame is taken as stored (into the plane of triangle 0,
// which stays), turned about the developed last ruling until the tangent plane there lies in
// that plane, and then about the first ruling onto the tangent plane there: the stationary
// face's plane. 1, or 0 when the surface cannot be asked.
int TriangleStripUnbendTransform(const TWFrameSequence &sequence, int surface, TWTmat *out) {
  const int n = sequence.n, count = sequence.GetFrameCount();
  TWTmat last, first;
  if (count <= 0 || !sequence.GetStoredFrame(count - 1, &last) || !TWSMFirstRungTangentTurn(sequence, surface, &first))
    return 0;
  const TWPoint3 An = sequence.first.data[n - 1], Bn = sequence.second.data[n - 1];
  const TWVector3 chordN = sequence.normals.data[count - 1];
  TWVector3 tangentN;
  if (!TangentPlaneNormal(surface, An, chordN, &tangentN)) return 0;
  const TWTmat end = TurnAbout(TWMathTransformPoint(last, An), TWMathTransformPoint(last, Bn),
                               TWMathTransformVector(last, tangentN), TWMathTransformVector(last, chordN));
  *out = TWMathTmatProduct(TWMathTmatProduct(last, end), first);
  return 1;
}

}  // namespace

int TWSMFirstRungTangentTurn(const TWFrameSequence &sequence, int surface, TWTmat *out) {
  if (sequence.mode != TWFrameModeTriangles || sequence.n < 2 || sequence.normals.size < 1) return 0;
  const TWPoint3 A0 = sequence.first.data[0], B0 = sequence.second.data[0];
  const TWVector3 chord0 = sequence.normals.data[0];
  TWVector3 tangent0;
  if (!TangentPlaneNormal(surface, A0, chord0, &tangent0)) return 0;
  *out = TurnAbout(A0, B0, chord0, tangent0);
  return 1;
}

int TWSMLayTriangleStripOnTangentPlane(TWFrameSequence *sequence, int surface) {
  if (sequence->mode != TWFrameModeTriangles) return 1;
  return TWSMFirstRungTangentTurn(*sequence, surface, &sequence->finalTransform);
}

int TWSMGetBendDRSFrameSequence(int bend, unsigned version, TWTmat *out) {
  TWSMBendSides sides;
  if (!out || !TWSMReadBendSides(bend, &sides)) return 0;
  TWFrameSequence sequence;
  if (!TWSMBuildDRSFrameSequenceByVersion(sides, version, &sequence)) return 0;
  if (sequence.mode == TWFrameModeTriangles) return TriangleStripUnbendTransform(sequence, sides.surface, out);
  return sequence.GetLastFrame(out);
}

int TWSMBuildRulingFrameSequence(TWSMBendSides s, unsigned version, TWFrameSequence *sequence) {
  TWSMPrepareBendSides(&s);
  CurvePair c;
  if (!TWSMGetBendCrossCurves(s, version, &c.c1, &c.c2)) return 0;
  bool ok = true;
  const double L1 = LengthOf(c.c1, &ok), L2 = LengthOf(c.c2, &ok);
  if (!ok) return 0;
  if (L1 < kTinyCrossCurve && L1 < L2 / 12) std::swap(c.c1, c.c2);
  std::vector<QZ_VECTOR_t> points;
  std::vector<double> params;
  if (!MergedSamples(c.c1, &points, &params)) return 0;
  const int n = static_cast<int>(params.size());
  sequence->mode = TWFrameModeHinged;
  TWPoint3 prevA{}, prevB{};
  TWVector3 prevN{};
  bool havePrev = false;
  std::vector<double> rulingParams;
  for (int i = 0; i < n; ++i) {
    TWPoint3 A, B;
    TWVector3 T;
    if (!Eval(c.c1.curve, params[i], &A, &T)) return 0;
    if (i == 0 || i == n - 1) {
      if (!Eval(c.c2.curve, params[i], &B)) return 0;
    } else {
      int found = 0, atEnd = 0;
      double t = 0, at[3], a[3], d[3];
      TWWrite(A, a);
      TWWrite(T, d);
      if (!TWSMFindCorrespondingTangencyPoint(a, d, 1, params[i], c.c2.curve, c.c2.interval, 1, &found, &t, at, &atEnd))
        return 0;
      // An interior ruling without a far end has nothing to develop along.
      if (!found) return 0;
      B = TWPointFrom(at);
    }
    const TWVector3 N = TWUnitVector(TWCross(TWUnitVector(B - A), T));
    if (havePrev) {
      double linePoint[3], lineDirection[3];
      if (TWSMIntersectPlanes(A, N, prevA, prevN, linePoint, lineDirection)) {
        const bool current = TWDistance(A, B) >= TWDistance(prevA, prevB);
        const TWPoint3 a = current ? A : prevA, b = current ? B : prevB;
        double ha[3], hb[3];
        TWProjectPointOntoLine(a, TWPointFrom(linePoint), TWVectorFrom(lineDirection), ha);
        TWProjectPointOntoLine(b, TWPointFrom(linePoint), TWVectorFrom(lineDirection), hb);
        sequence->AddRung(TWPointFrom(ha), TWPointFrom(hb));
      } else if (n != 2 && i != n - 1) {
        if (n <= kSkippableSamples || i <= n / 2) return 0;
        continue;
      }
    }
    sequence->AddRung(A, B);
    rulingParams.push_back(params[i]);
    prevA = A;
    prevB = B;
    prevN = N;
    havePrev = true;
  }
  if (!RailArcs(c.c1.curve, rulingParams, &sequence->firstRailArcs)) return 0;
  return sequence->Build();
}

int TWSMGetAsymptoticDirections(int surface, double u, double v, double dirs[4][3]) {
  QZ_VECTOR_t normal, d1, d2;
  double k1 = 0, k2 = 0;
  if (QZ_SURF_eval_curvature(surface, QZ_UV_t{{u, v}}, &normal, &d1, &d2, &k1, &k2)) {
    Report("QZ_SURF_eval_curvature");
    return 0;
  }
  // A surface point whose principal curvatures multiply to more than this is elliptic: it has no
  // asymptotic directions.
  if (k1 * k2 > tw::kPointTolerance) return 0;
  const double a = std::sqrt(std::fabs(k2)), b = std::sqrt(std::fabs(k1));
  double g1[3], g2[3];
  TWWrite(a * TWVectorFrom(d1) + b * TWVectorFrom(d2), g1);
  TWWrite(a * TWVectorFrom(d1) - b * TWVectorFrom(d2), g2);
  TWNormaliseVector(g1, g1);
  TWNormaliseVector(g2, g2);
  for (int i = 0; i < 3; ++i) {
    dirs[0][i] = g1[i];
    dirs[1][i] = g2[i];
    dirs[2][i] = -g1[i];
    dirs[3][i] = -g2[i];
  }
  return 1;
}

// The surface parameters of the samples of a cross curve, an iso line of the surface: along it
// the surface's parameters are an affine function of the line's own, so the two end samples and
// the middle one are ranged onto the surface and the others placed between the ends. Ranging a
// point onto a general surface costs tens of milliseconds; a line that the middle sample shows
// not to be affine (off by more than the point tolerance) has every sample ranged. False when
// the kernel cannot range.
namespace {

bool IsoLineSampleParameters(int surface, const std::vector<QZ_VECTOR_t> &points, const std::vector<double> &params,
                             const QZ_range_o_t *options, std::vector<QZ_range_r_t> *ranges) {
  const int n = static_cast<int>(points.size());
  const auto rangeAll = [&] {
    return RangeOnSurface(surface, n, points.data(), options, ranges->data());
  };
  const int mid = n / 2;
  if (n < 3 || params[static_cast<std::size_t>(n - 1)] == params[0]) return rangeAll();
  const QZ_VECTOR_t probe[3] = {points[0], points[static_cast<std::size_t>(mid)], points[static_cast<std::size_t>(n - 1)]};
  QZ_range_r_t found[3]{};
  if (!RangeOnSurface(surface, 3, probe, options, found)) return false;
  const double t0 = params[0], t1 = params[static_cast<std::size_t>(n - 1)];
  const auto between = [&](double t, int j) {
    const double f = (t - t0) / (t1 - t0);
    return found[0].end[0].parameters[j] + f * (found[2].end[0].parameters[j] - found[0].end[0].parameters[j]);
  };
  for (int j = 0; j < 2; ++j)
    if (std::fabs(between(params[static_cast<std::size_t>(mid)], j) - found[1].end[0].parameters[j]) >
        tw::kPointTolerance)
      return rangeAll();
  // Only the parameters of the first ends are read.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < 2; ++j)
      (*ranges)[static_cast<std::size_t>(i)].end[0].parameters[j] = between(params[static_cast<std::size_t>(i)], j);
  return true;
}

}  // namespace

// One iso-parameter scheme serves every version that reaches it.
int TWSMBuildIsoparamFrameSequence(TWSMBendSides s, unsigned /*version*/, TWFrameSequence *sequence) {
  TWSMPrepareBendSides(&s);
  CurvePair c;
  if (!TWSMGetBendCrossCurvesByIsoparams(s, &c.c1, &c.c2)) return 0;
  bool ok = true;
  const double L1 = LengthOf(c.c1, &ok), L2 = LengthOf(c.c2, &ok);
  if (!ok) return 0;
  // Cross curves as long as each other within the linear tolerance keep their order: the rungs
  // are placed at the sampled curve's arc lengths, and the unbend and the rebend of one bend must
  // sample the same curve, which a rounding of their lengths would otherwise choose.
  if (L1 < L2 - tw::kLinearTolerance) std::swap(c.c1, c.c2);
  std::vector<QZ_VECTOR_t> points;
  std::vector<double> params;
  if (!MergedSamples(c.c1, &points, &params)) return 0;
  const int n = static_cast<int>(points.size());
  if (n < 2) return 0;
  sequence->mode = TWFrameModeTriangles;
  const QZ_range_o_t options{2, QZ_range_opt_minimum_c, QZ_range_report_entities_c, 0, 0, 0, 0, 0};
  std::vector<QZ_range_r_t> ranges(n);
  if (!IsoLineSampleParameters(s.surface, points, params, &options, &ranges)) return 0;
  double Su = 0, Sv = 0;
  for (int i = 0; i + 1 < n; ++i) {
    Su += std::fabs(ranges[i + 1].end[0].parameters[0] - ranges[i].end[0].parameters[0]);
    Sv += std::fabs(ranges[i + 1].end[0].parameters[1] - ranges[i].end[0].parameters[1]);
  }
  const bool constantV = Su <= Sv;
  const int p = constantV ? 0 : 1;  // the parameter that runs along a ruling

  QZ_VECTOR_t ends[2];
  QZ_range_r_t endRanges[2]{};
  if (QZ_CURVE_eval(c.c2.curve, c.c2.interval[0], 0, &ends[0]) || QZ_CURVE_eval(c.c2.curve, c.c2.interval[1], 0, &ends[1])) {
    Report("QZ_CURVE_eval");
    return 0;
  }
  if (!RangeOnSurface(s.surface, 2, ends, &options, endRanges)) return 0;
  double meanSamples = 0;
  for (const auto &r : ranges) meanSamples += r.end[0].parameters[p];
  meanSamples /= n;
  const double pFar = (endRanges[0].end[0].parameters[p] + endRanges[1].end[0].parameters[p]) / 2;
  const bool far = pFar > meanSamples;

  for (int i = 0; i < n; ++i) {
    const double u = ranges[i].end[0].parameters[0], v = ranges[i].end[0].parameters[1];
    int line = 0;
    if (constantV ? QZ_SURF_make_curve_v_isoparam(s.surface, v, &line) : QZ_SURF_make_curve_u_isoparam(s.surface, u, &line)) {
      Report("QZ_SURF_make_curve_u_isoparam");
      return 0;
    }
    const CTWScratchEntity held(line);
    QZ_INTERVAL_t interval;
    if (QZ_CURVE_ask_interval(line, &interval)) {
      Report("QZ_CURVE_ask_interval");
      return 0;
    }
    // The ruling ends where the iso line meets the far cross curve, itself an iso line of the
    // other family; the line's own end on that side stands in when it stops short. (A surface
    // reaching far past the bend, an unbounded one above all, would otherwise give rulings
    // whose triangles are too thin to have a normal.)
    const double pSample = ranges[i].end[0].parameters[p];
    const double lineEnd = far ? interval.value[1] : interval.value[0];
    const double pEnd = (pFar - interval.value[0]) * (pFar - interval.value[1]) <= 0 ? pFar : lineEnd;
    QZ_VECTOR_t E;
    if (QZ_CURVE_eval(line, pEnd, 0, &E)) {
      Report("QZ_CURVE_eval");
      return 0;
    }
    const TWPoint3 A = TWPointFrom(points[i]);
    TWPoint3 B = TWPointFrom(E);
    int straight = 0;
    const double range[2] = {std::fmin(pSample, pEnd), std::fmax(pSample, pEnd)};
    if (!TWSMIsCurveSegmentStraight(line, range, kTWSMStraightIsoExcess, &straight)) return 0;
    double dirs[4][3];
    if (!straight && TWSMGetAsymptoticDirections(s.surface, u, v, dirs)) {
      const TWVector3 toB = TWUnitVector(B - A);
      int best = 0;
      for (int j = 1; j < 4; ++j)
        if (TWDot(TWVectorFrom(dirs[j]), toB) > TWDot(TWVectorFrom(dirs[best]), toB)) best = j;
      B = A + TWDistance(B, A) * TWVectorFrom(dirs[best]);
    }
    sequence->AddRung(A, B);
  }
  if (!RailArcs(c.c1.curve, params, &sequence->firstRailArcs)) return 0;
  return sequence->Build();
}
