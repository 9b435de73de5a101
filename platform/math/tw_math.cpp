/*
 * Does the arithmetic behind the shared transform record: 3 x 3 matrix helpers first, then the
 * vector functions, then transforms built, combined, inverted, compared and converted to 4 x 4
 * forms. Products, inverses, rotations, frame changes and transforms read from 4 x 4 arrays all
 * end in makeComputed, which derives the flag bytes from the finished matrix; TWMathMakeTmat
 * stores flags as given. The functions keep no state between calls. The inverse and the 4 x 4
 * readers write their output only after every check has passed.
 */
#include "math/tw_math.h"

#include <cmath>

#include "math/status_codes.h"
#include "math/tolerances.h"

namespace {

// With row vectors the left factor acts first: v (A B) equals (v A) B, which is why the transform
// product passes its matrices in reading order.
TWMatrix3 multiply(const TWMatrix3 &a, const TWMatrix3 &b) {
  TWMatrix3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return r;
}

TWMatrix3 transpose(const TWMatrix3 &a) {
  TWMatrix3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[j][i];
  return r;
}

// Expanded along the first row. Its sign tells a reflection, and a size near zero tells a matrix
// that flattens space.
double determinant(const TWMatrix3 &a) {
  const auto &m = a.m;
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Row vector times matrix.
TWVector3 rowTimes(const TWVector3 &v, const TWMatrix3 &a) {
  return {v.x * a.m[0][0] + v.y * a.m[1][0] + v.z * a.m[2][0],
          v.x * a.m[0][1] + v.y * a.m[1][1] + v.z * a.m[2][1],
          v.x * a.m[0][2] + v.y * a.m[1][2] + v.z * a.m[2][2]};
}

// The comparison is strict, so a difference of exactly tol is not near, and a NaN is near nothing.
bool near(double a, double b, double tol) { return std::fabs(a - b) < tol; }

// The flag bytes describe the matrix part; computed results keep them true to it.
TWTmat withFlags(TWTmat t) {
  const TWMatrix3 id = TWMathIdentityMatrix3();
  bool identity = true;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!near(t.matrix.m[i][j], id.m[i][j], tw::kPointTolerance)) identity = false;
  // M times its transpose is the identity exactly when the rows are unit length and square to each
  // other. A matrix diag(2,1,1) gives 4 in the first place, so it counts as sheared.
  const TWMatrix3 mmt = multiply(t.matrix, transpose(t.matrix));
  bool orthogonal = true;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!near(mmt.m[i][j], id.m[i][j], tw::kPointTolerance)) orthogonal = false;
  // The flags are independent: the mirror diag(-1,1,1) gets rotate 1, reflect 1 and shear 0, since
  // rotate only says that the matrix is not the identity.
  t.rotate = identity ? 0 : 1;
  t.reflect = determinant(t.matrix) < 0.0 ? 1 : 0;
  t.shear = orthogonal ? 0 : 1;
  return t;
}

TWTmat makeComputed(const TWMatrix3 &m, const TWVector3 &t, double s) {
  return withFlags(TWMathMakeTmat(m, t, s, 0, 0, 0));
}

// Works through tmp so that in and out may be the same array, which TWMathTmatToKernelMatrix
// relies on.
void transpose16(const double in[16], double out[16]) {
  double tmp[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) tmp[4 * j + i] = in[4 * i + j];
  for (int k = 0; k < 16; ++k) out[k] = tmp[k];
}

}  // namespace

TWPoint3 TWMathMakePoint(double x, double y, double z) { return {x, y, z}; }
TWVector3 TWMathMakeVector(double x, double y, double z) { return {x, y, z}; }

TWDirection3 TWMathMakeDirection(double x, double y, double z) {
  const double d = std::hypot(x, y, z);  // no underflow for tiny components
  // Only an exact zero is refused, so even (3e-200, 4e-200, 0) becomes (0.6, 0.8, 0). Callers that
  // want a tolerance test the vector first, as frameAxes does.
  if (d == 0.0) return {0.0, 0.0, 0.0};
  return {x / d, y / d, z / d};
}

TWMatrix3 TWMathMakeMatrix3(const TWVector3 &a, const TWVector3 &b, const TWVector3 &c, int rows) {
  TWMatrix3 r{{{a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z}}};
  return rows ? r : transpose(r);
}

TWTmat TWMathMakeTmat(const TWMatrix3 &matrix, const TWVector3 &translation, double scale,
                      std::uint8_t rotate, std::uint8_t reflect, std::uint8_t shear) {
  // Value initialisation also zeroes the reserved bytes, which go out with the record when it is
  // exchanged byte for byte.
  TWTmat t{};
  t.matrix = matrix;
  t.translation[0] = translation.x;
  t.translation[1] = translation.y;
  t.translation[2] = translation.z;
  t.scale = scale;
  t.rotate = rotate;
  t.reflect = reflect;
  t.shear = shear;
  return t;
}

TWMatrix3 TWMathIdentityMatrix3() { return TWMatrix3{{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}}; }

TWTmat TWMathIdentityTmat() { return TWMathMakeTmat(TWMathIdentityMatrix3(), {0.0, 0.0, 0.0}, 1.0, 0, 0, 0); }

TWVector3 TWMathDirectionComponents(const TWDirection3 &d) { return {d.x, d.y, d.z}; }

TWVector3 TWMathPointDifference(const TWPoint3 &a, const TWPoint3 &b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

TWPoint3 TWMathPointPlusVector(const TWPoint3 &p, const TWVector3 &v) {
  return {p.x + v.x, p.y + v.y, p.z + v.z};
}

double TWMathLength(const TWVector3 &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The lengths of a and b scale both atan2 arguments alike, so neither needs to be a unit vector:
// (1,0,0) and (-2,0,0) give atan2(0, -2), which is pi.
double TWMathAngle(const TWVector3 &a, const TWVector3 &b) {
  // atan2 of |a x b| and a.b stays accurate near 0 and pi, where acos loses digits.
  const double s = TWMathLength(TWCross(a, b));
  const double c = TWDot(a, b);
  if (s == 0.0 && c == 0.0) return 0.0;
  return std::atan2(s, c);
}

int TWMathVectorsEqual(const TWVector3 &a, const TWVector3 &b) {
  return near(a.x, b.x, tw::kLinearTolerance) && near(a.y, b.y, tw::kLinearTolerance) &&
                 near(a.z, b.z, tw::kLinearTolerance)
             ? 1
             : 0;
}

// Points are held to the vector test's 1e-8 here, not to the 1e-5 that TWMathTmatsEqual uses for
// translations.
int TWMathPointsEqual(const TWPoint3 &a, const TWPoint3 &b) {
  return TWMathVectorsEqual({a.x, a.y, a.z}, {b.x, b.y, b.z});
}

int TWMathIsZeroVector(const TWVector3 &v) { return TWMathLength(v) <= tw::kLinearTolerance ? 1 : 0; }

TWVector3 TWMathTransformVector(const TWTmat &t, const TWVector3 &v) {
  const TWVector3 r = rowTimes(v, t.matrix);
  return {t.scale * r.x, t.scale * r.y, t.scale * r.z};
}

TWPoint3 TWMathTransformPoint(const TWTmat &t, const TWPoint3 &p) {
  const TWVector3 r = TWMathTransformVector(t, {p.x, p.y, p.z});
  return {r.x + t.translation[0], r.y + t.translation[1], r.z + t.translation[2]};
}

// The translation of a is carried through b like a vector, then b's own is added. If a moves by
// (1,0,0) and b scales by 2 and moves by (0,3,0), the result scales by 2 and moves by (2,3,0).
TWTmat TWMathTmatProduct(const TWTmat &a, const TWTmat &b) {
  const TWVector3 ta{a.translation[0], a.translation[1], a.translation[2]};
  const TWVector3 moved = TWMathTransformVector(b, ta);
  const TWVector3 t{moved.x + b.translation[0], moved.y + b.translation[1], moved.z + b.translation[2]};
  return makeComputed(multiply(a.matrix, b.matrix), t, a.scale * b.scale);
}

int TWMathTmatInverse(const TWTmat &t, TWTmat *out) {
  if (!out) return TW_E_INVALIDARG;
  const double det = determinant(t.matrix);
  // The determinant is that of the matrix alone, so the scale needs its own test; the isfinite
  // calls catch NaN, which passes the comparisons.
  if (t.scale == 0.0 || !std::isfinite(t.scale) || std::fabs(det) < tw::kParallelTolerance || !std::isfinite(det))
    return TW_E_INVALIDARG;
  const auto &m = t.matrix.m;
  TWMatrix3 inv{};
  // Cofactors over the determinant, not a plain transpose, because the matrix may hold shear.
  inv.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
  inv.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  inv.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  inv.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
  inv.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  inv.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  inv.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
  inv.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  inv.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
  const double s = 1.0 / t.scale;
  // Solving p' = s (p M) + t for p gives the translation -(1/s) t M^-1. Scale 2 with translation
  // (4,0,0) and the identity matrix inverts to scale 0.5 and translation (-2,0,0).
  const TWVector3 r = rowTimes({t.translation[0], t.translation[1], t.translation[2]}, inv);
  *out = makeComputed(inv, {-s * r.x, -s * r.y, -s * r.z}, s);
  return TW_OK;
}

int TWMathTmatsEqual(const TWTmat &a, const TWTmat &b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!near(a.matrix.m[i][j], b.matrix.m[i][j], tw::kPointTolerance)) return 0;
  for (int i = 0; i < 3; ++i)
    if (!near(a.translation[i], b.translation[i], tw::kPointTolerance)) return 0;
  // Scale and matrix are compared apart, so scale 2 with the identity matrix differs from scale 1
  // with diag(2,2,2), though both move points alike.
  return near(a.scale, b.scale, tw::kPointTolerance) ? 1 : 0;
}

int TWMathTmatIsIdentity(const TWTmat &t) { return TWMathTmatsEqual(t, TWMathIdentityTmat()); }

TWTmat TWMathRotationTmat(const TWPoint3 &origin, const TWVector3 &axis, double angle) {
  const TWDirection3 u = TWMathMakeDirection(axis.x, axis.y, axis.z);
  if (u.x == 0.0 && u.y == 0.0 && u.z == 0.0) return TWMathIdentityTmat();
  const double c = std::cos(angle), s = std::sin(angle), k = 1.0 - c;
  // Rodrigues' matrix for column vectors, stored transposed for the row-vector convention.
  const double col[3][3] = {{c + k * u.x * u.x, k * u.x * u.y - s * u.z, k * u.x * u.z + s * u.y},
                            {k * u.y * u.x + s * u.z, c + k * u.y * u.y, k * u.y * u.z - s * u.x},
                            {k * u.z * u.x - s * u.y, k * u.z * u.y + s * u.x, c + k * u.z * u.z}};
  TWMatrix3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.m[i][j] = col[j][i];
  // p' = (p - o) M + o
  const TWVector3 om = rowTimes({origin.x, origin.y, origin.z}, m);
  return makeComputed(m, {origin.x - om.x, origin.y - om.y, origin.z - om.z}, 1.0);
}

namespace {

// Rows are the frame's x, y and z axes, so p_local * R + origin is the world point.
bool frameAxes(const TWVector3 &x, const TWVector3 &xy, TWMatrix3 *r) {
  if (TWMathIsZeroVector(x)) return false;
  const TWDirection3 ux = TWMathMakeDirection(x.x, x.y, x.z);
  const TWVector3 vx = TWMathDirectionComponents(ux);
  // Takes the part of xy along x away, leaving the y axis: x (2,0,0) and xy (3,4,0) give d = 3, a
  // remainder (0,4,0) and the y axis (0,1,0). A remainder of no length means that xy is zero or
  // parallel to x.
  const double d = TWDot(xy, vx);
  const TWVector3 yRaw{xy.x - d * vx.x, xy.y - d * vx.y, xy.z - d * vx.z};
  if (TWMathIsZeroVector(yRaw)) return false;
  const TWVector3 vy = TWMathDirectionComponents(TWMathMakeDirection(yRaw.x, yRaw.y, yRaw.z));
  *r = TWMathMakeMatrix3(vx, vy, TWCross(vx, vy), 1);
  return true;
}

}  // namespace

TWTmat TWMathFrameToFrameTmat(const TWPoint3 &originA, const TWVector3 &xA, const TWVector3 &xyA,
                              const TWPoint3 &originB, const TWVector3 &xB, const TWVector3 &xyB,
                              int *error) {
  TWMatrix3 ra{}, rb{};
  if (!frameAxes(xA, xyA, &ra) || !frameAxes(xB, xyB, &rb)) {
    if (error) *error = 1;
    return TWMathIdentityTmat();
  }
  if (error) *error = 0;
  // p' = (p - oA) RA^T RB + oB
  const TWMatrix3 m = multiply(transpose(ra), rb);
  // The rows of ra are orthonormal, so its transpose undoes it, and m turns A's axes into B's.
  // Taking the turned originA off originB makes originA land on originB.
  const TWVector3 oa = rowTimes({originA.x, originA.y, originA.z}, m);
  return makeComputed(m, {originB.x - oa.x, originB.y - oa.y, originB.z - oa.z}, 1.0);
}

// Scale and matrix are merged here and the flags are dropped; TWMathTmatFromMatrix4 has to
// separate and derive them again.
void TWMathTmatToMatrix4(const TWTmat &t, double out[16]) {
  if (!out) return;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out[4 * i + j] = t.scale * t.matrix.m[i][j];
    out[4 * i + 3] = 0.0;
  }
  for (int j = 0; j < 3; ++j) out[12 + j] = t.translation[j];
  out[15] = 1.0;
}

int TWMathTmatFromMatrix4(const double m[16], TWTmat *out) {
  if (!m || !out) return TW_E_INVALIDARG;
  for (int i = 0; i < 16; ++i)
    if (!std::isfinite(m[i])) return TW_E_INVALIDARG;
  const double w = m[15];
  // The last column is compared with exact zeros, so even a tiny perspective term is refused.
  if (m[3] != 0.0 || m[7] != 0.0 || m[11] != 0.0 || w == 0.0) return TW_E_INVALIDARG;
  TWMatrix3 a{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a.m[i][j] = m[4 * i + j] / w;
  // A matrix that flattens space has no inverse and so is no motion of a part.
  const double det = determinant(a);
  if (!std::isfinite(det) || std::fabs(det) < tw::kParallelTolerance) return TW_E_INVALIDARG;
  // The 4 x 4 form holds scale * matrix; take the uniform scale out of it so that a rigid
  // motion with a scale comes back with an orthogonal matrix.
  const double s = std::cbrt(std::fabs(det));
  for (auto &row : a.m)
    for (double &v : row) v /= s;
  *out = makeComputed(a, {m[12] / w, m[13] / w, m[14] / w}, s);
  return TW_OK;
}

void TWMathTmatToKernelMatrix(const TWTmat &t, double out[16]) {
  if (!out) return;
  TWMathTmatToMatrix4(t, out);
  transpose16(out, out);
}

int TWMathTmatFromKernelMatrix(const double m[16], TWTmat *out) {
  // The null test must come before transpose16, which reads m at once.
  if (!m || !out) return TW_E_INVALIDARG;
  double rowForm[16];
  transpose16(m, rowForm);
  return TWMathTmatFromMatrix4(rowForm, out);
}

TWDirection3 TWMathPerpendicularDirection(const TWDirection3 &d) {
  const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
  // Crossing with the axis of the smallest component keeps the product well away from zero length.
  // Ties go to x, then y: (0,0,1) picks the x axis and gives (0,1,0).
  const TWVector3 axis =
      ax <= ay && ax <= az ? TWVector3{1, 0, 0} : (ay <= az ? TWVector3{0, 1, 0} : TWVector3{0, 0, 1});
  const TWVector3 c = TWCross(TWVector3{d.x, d.y, d.z}, axis);
  return TWMathMakeDirection(c.x, c.y, c.z);
}
