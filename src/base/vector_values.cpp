#include "base/vector_values.h"

#include <cmath>

#include "base/common.h"

TWDirection3 *TWMakeDirectionFromXYZ(TWDirection3 *out, const double xyz[3]) {
  *out = TWMathMakeDirection(xyz[0], xyz[1], xyz[2]);
  return out;
}

TWPoint3 *TWMakeUnsetPoint(TWPoint3 *out) {
  *out = TWMathMakePoint(kTWUnsetCoordinate, kTWUnsetCoordinate, kTWUnsetCoordinate);
  return out;
}

TWVector3 *TWVectorBetweenPoints(TWVector3 *out, const double a[3], const double b[3]) {
  *out = TWMathMakeVector(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
  return out;
}

TWVector3 *TWScaleVector(TWVector3 *out, double s, const TWVector3 *v) {
  *out = TWMathMakeVector(s * v->x, s * v->y, s * v->z);
  return out;
}

TWVector3 *TWScaleVectorBy(TWVector3 *out, const TWVector3 *v, double s) { return TWScaleVector(out, s, v); }

double *TWScaleXYZ(double out[3], const double v[3], double s) {
  const double r[3] = {v[0] * s, v[1] * s, v[2] * s};
  return TWAssignXYZ(out, r);
}

double *TWNegateXYZ(double out[3], const double v[3]) {
  const double r[3] = {-v[0], -v[1], -v[2]};
  return TWAssignXYZ(out, r);
}

double *TWZeroXYZ(double out[3]) {
  out[0] = out[1] = out[2] = 0.0;
  return out;
}

TWVector3 *TWAssignVector3(TWVector3 *dst, const TWVector3 *src) {
  const TWVector3 tmp = *src;
  *dst = tmp;
  return dst;
}

TWDirection3 *TWAssignDirection3(TWDirection3 *dst, const TWDirection3 *src) {
  const TWDirection3 tmp = *src;
  *dst = tmp;
  return dst;
}

double *TWAssignXYZ(double dst[3], const double src[3]) {
  const double tmp[3] = {src[0], src[1], src[2]};
  dst[0] = tmp[0];
  dst[1] = tmp[1];
  dst[2] = tmp[2];
  return dst;
}

TWMatrix3 *TWMakeZeroMatrix3(TWMatrix3 *out) {
  const TWVector3 zero = TWMathMakeVector(0.0, 0.0, 0.0);
  *out = TWMathMakeMatrix3(zero, zero, zero, 1);
  return out;
}

TWMatrix3 *TWInitIdentityMatrix3(TWMatrix3 *m) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m->m[i][j] = i == j ? 1.0 : 0.0;
  return m;
}

TWTmat *TWMakeDefaultTmat(TWTmat *out) {
  TWMatrix3 zero;
  TWMakeZeroMatrix3(&zero);
  *out = TWMathMakeTmat(zero, TWMathMakeVector(0.0, 0.0, 0.0), 0.0, 0, 0, 0);
  return out;
}

TWTmat *TWInitIdentityTmat(TWTmat *t) {
  *t = TWTmat{};
  TWInitIdentityMatrix3(&t->matrix);
  t->scale = 1.0;
  return t;
}

double TWVectorLength(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

double *TWNormaliseVector(double out[3], const double v[3]) {
  const double d = TWVectorLength(v);
  if (d > tw::kLinearTolerance) return TWScaleXYZ(out, v, 1.0 / d);
  return TWAssignXYZ(out, v);
}

int TWVectorsEqual(const TWVector3 *a, const TWVector3 *b) { return TWMathVectorsEqual(*a, *b); }

double TWDistanceBetweenPoints(double x1, double y1, double z1, double x2, double y2, double z2) {
  return TWMathLength(TWMathMakeVector(x2 - x1, y2 - y1, z2 - z1));
}

double TWProjectPointOntoLine(TWPoint3 p, TWPoint3 origin, TWVector3 direction, double out[3]) {
  const TWVector3 v = TWMathPointDifference(p, origin);
  if (TWMathIsZeroVector(v)) {
    const double o[3] = {origin.x, origin.y, origin.z};
    TWAssignXYZ(out, o);
    return 0.0;
  }
  const TWDirection3 d = TWMathMakeDirection(direction.x, direction.y, direction.z);
  const double t = TWDot(direction, v);
  const TWVector3 dv = TWMathDirectionComponents(d);
  const TWPoint3 foot = TWMathPointPlusVector(origin, TWMathMakeVector(t * dv.x, t * dv.y, t * dv.z));
  out[0] = foot.x;
  out[1] = foot.y;
  out[2] = foot.z;
  return TWDistanceBetweenPoints(foot.x, foot.y, foot.z, p.x, p.y, p.z);
}
