// The ruling of a developable strip between two curves: for a point P of the first curve with
// its tangent D, the parameter of the second curve where that curve's tangent, D and the chord
// to P lie in one plane. A coarse search over samples, a Newton solve on the scalar tangency
// function, lines offering only their ends and circles a second solution half a turn away, and
// a choice among candidates by orientation and distance. Also the straightness tests of curves
// that the developed-bend code shares.
#pragma once

#include <qz/qz.h>

#include <vector>

// f(t) = (P - C) . (D x T) and its derivative; the curve point at t. 1, or 0 when the
// evaluation fails.
[[nodiscard]] int EvaluateTangentFunc(const double P[3], const double D[3], int curve, double t, double point[3],
                                      double *f, double *df);
// Whether the curve meets the tangency condition at t (*ok), with |D . T| in *cosine unless D
// runs along the tangent. 1, or 0 when the evaluation fails.
[[nodiscard]] int CheckTangencyCondition(const double P[3], const double D[3], int curve, double t, double *cosine,
                                         int *ok, double point[3]);
// Newton solve from t inside the interval; *found and *t_out. 1, or 0 when an evaluation fails.
[[nodiscard]] int KrMFindCorrespondingTangencyPtOnOtherCurveAdvanced(const double P[3], const double D[3], double t,
                                                                     int curve, const double interval[2], int *found,
                                                                     double *t_out, double point[3]);
// The best sample of the curve to start from; *found only when the last sample passes.
[[nodiscard]] int FindBestInitialParameter(const double P[3], const double D[3], int curve, const double interval[2],
                                           int *found, double *t_out, double point[3]);
// The tangency point on the curve for P and D, starting from t; keepD 0 or keepT 0 reverse D or
// the curve's tangent for the orientation test. *atEnd when the answer is an interval end.
// 1 (also when nothing is found, *found 0), or 0 when a kernel query fails.
[[nodiscard]] int TWSMFindCorrespondingTangencyPoint(const double P[3], const double D[3], int keepD, double t,
                                                     int curve, const double interval[2], int keepT, int *found,
                                                     double *t_out, double point[3], int *atEnd);
// The derivative of the unit tangent from the first and second derivatives.
void TWSMGetUnitTangentDerivative(const double d1[3], const double d2[3], double out[3]);
// 1 when the curve is not straight on the interval and D lies in the plane of its ends and
// middle; 0 otherwise or on a failure.
[[nodiscard]] int TWSMIsCurvePlanarWithDirection(const double D[3], int curve, const double interval[2]);

// Whether the curve is straight on the interval within the linear tolerance (a line always is);
// 0, or the kernel's code.
[[nodiscard]] int TWIsCurveLinear(int curve, const double interval[2], int *linear);
// The relative excess of length over chord below which an iso curve counts as straight.
inline constexpr double kTWSMStraightIsoExcess = 1e-4;
// *straight when the curve's length over the interval is below (1 + tolerance) times its chord;
// 1, or 0 when a kernel query fails.
[[nodiscard]] int TWSMIsCurveSegmentStraight(int curve, const double interval[2], double tolerance, int *straight);
// Points of the curve over the interval within the chordal tolerance 1e-5, ends exact, with
// their parameters; the kernel's code.
[[nodiscard]] int TWSMSampleCurve(int curve, const double interval[2], std::vector<QZ_VECTOR_t> *points,
                                  std::vector<double> *params);
