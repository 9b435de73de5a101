// Value makers, converters and the few vector computations the library writes out itself.
// The value types come from the math library; kernel positions are plain three-double arrays
// laid out like them. Every maker writes into the caller's `out` and returns `out`; outputs may
// alias inputs.
#pragma once

#include "math/tw_math.h"

// Coordinate of the unset point: a point not computed yet. No geometry lies there.
inline constexpr double kTWUnsetCoordinate = 1e30;

TWDirection3 *TWMakeDirectionFromXYZ(TWDirection3 *out, const double xyz[3]);
TWPoint3 *TWMakeUnsetPoint(TWPoint3 *out);
// a - b: the vector pointing from b to a.
TWVector3 *TWVectorBetweenPoints(TWVector3 *out, const double a[3], const double b[3]);
TWVector3 *TWScaleVector(TWVector3 *out, double s, const TWVector3 *v);
TWVector3 *TWScaleVectorBy(TWVector3 *out, const TWVector3 *v, double s);
double *TWScaleXYZ(double out[3], const double v[3], double s);
double *TWNegateXYZ(double out[3], const double v[3]);
double *TWZeroXYZ(double out[3]);
TWVector3 *TWAssignVector3(TWVector3 *dst, const TWVector3 *src);
TWDirection3 *TWAssignDirection3(TWDirection3 *dst, const TWDirection3 *src);
double *TWAssignXYZ(double dst[3], const double src[3]);

TWMatrix3 *TWMakeZeroMatrix3(TWMatrix3 *out);
TWMatrix3 *TWInitIdentityMatrix3(TWMatrix3 *m);
// The default-made transform: every value 0, the double at offset 96 included. Not an identity.
TWTmat *TWMakeDefaultTmat(TWTmat *out);
// The identity: unit matrix, zero translation, the double 1.0, flags 0.
TWTmat *TWInitIdentityTmat(TWTmat *t);

double TWVectorLength(const double v[3]);
// a . b of two kernel positions or directions.
inline double TWDotProductXYZ(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// v / |v| when |v| > 1e-8; otherwise v unchanged (such a vector is neither scaled nor reported).
double *TWNormaliseVector(double out[3], const double v[3]);
// Non-zero when the two vectors agree within the linear tolerance in every component.
[[nodiscard]] int TWVectorsEqual(const TWVector3 *a, const TWVector3 *b);
double TWDistanceBetweenPoints(double x1, double y1, double z1, double x2, double y2, double z2);
// Writes the foot of the perpendicular from p onto the line through origin along direction
// into out and returns the distance from p to it. When p is the origin: out = origin, 0.0.
// The foot is exact for a unit direction, which is how callers pass it.
double TWProjectPointOntoLine(TWPoint3 p, TWPoint3 origin, TWVector3 direction, double out[3]);
