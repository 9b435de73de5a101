// The library's one vocabulary for points and vectors: TWPoint3 (a position), TWVector3 (a
// displacement) and TWDirection3 (a unit vector), with their arithmetic and the converters to
// the kernel's QZ_VECTOR_t and to the three-double arrays that kernel records and the named
// signatures still carry. Positions and displacements are kept apart on purpose: a point minus a
// point is a vector, a point plus a vector is a point, and two points do not add.
#pragma once

#include <qz/qz.h>

#include <cmath>

#include "math/tolerances.h"
#include "math/tw_math.h"

// ---- arithmetic -----------------------------------------------------------------------------
inline TWVector3 operator-(const TWPoint3 &a, const TWPoint3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline TWPoint3 operator+(const TWPoint3 &p, const TWVector3 &v) { return {p.x + v.x, p.y + v.y, p.z + v.z}; }
inline TWPoint3 operator-(const TWPoint3 &p, const TWVector3 &v) { return {p.x - v.x, p.y - v.y, p.z - v.z}; }
inline TWVector3 operator+(const TWVector3 &a, const TWVector3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline TWVector3 operator-(const TWVector3 &a, const TWVector3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline TWVector3 operator-(const TWVector3 &v) { return {-v.x, -v.y, -v.z}; }
inline TWVector3 operator*(double s, const TWVector3 &v) { return {s * v.x, s * v.y, s * v.z}; }
inline TWVector3 operator*(const TWVector3 &v, double s) { return s * v; }
inline TWVector3 operator/(const TWVector3 &v, double s) { return {v.x / s, v.y / s, v.z / s}; }
inline TWPoint3 &operator+=(TWPoint3 &p, const TWVector3 &v) { return p = p + v; }
inline TWVector3 &operator+=(TWVector3 &a, const TWVector3 &b) { return a = a + b; }
inline TWVector3 &operator-=(TWVector3 &a, const TWVector3 &b) { return a = a - b; }

// A direction used as a displacement of unit length, and scaled.
inline TWVector3 TWAsVector(const TWDirection3 &d) { return {d.x, d.y, d.z}; }
inline TWVector3 operator*(double s, const TWDirection3 &d) { return s * TWAsVector(d); }
inline TWVector3 operator-(const TWDirection3 &d) { return {-d.x, -d.y, -d.z}; }

inline double TWDot(const TWDirection3 &a, const TWVector3 &b) { return TWDot(TWAsVector(a), b); }
inline double TWDot(const TWVector3 &a, const TWDirection3 &b) { return TWDot(a, TWAsVector(b)); }
inline double TWDot(const TWDirection3 &a, const TWDirection3 &b) { return TWDot(TWAsVector(a), TWAsVector(b)); }
inline TWVector3 TWCross(const TWDirection3 &a, const TWDirection3 &b) { return TWCross(TWAsVector(a), TWAsVector(b)); }
inline double TWLength(const TWVector3 &v) { return std::sqrt(TWDot(v, v)); }
inline double TWDistance(const TWPoint3 &a, const TWPoint3 &b) { return TWLength(a - b); }
// The unit direction of v; the zero direction for a vector no longer than the linear
// tolerance, which callers test with TWIsZeroDirection rather than dividing by a tiny length.
inline TWDirection3 TWUnit(const TWVector3 &v) {
  const double length = TWLength(v);
  if (!(length > tw::kLinearTolerance)) return {0.0, 0.0, 0.0};
  return {v.x / length, v.y / length, v.z / length};
}
// The unit vector for builders that go on with whatever they have: a vector no longer than the
// linear tolerance is kept as it is, neither scaled up nor zeroed.
inline TWVector3 TWUnitOrUnchanged(const TWVector3 &v) {
  const double length = TWLength(v);
  return length > tw::kLinearTolerance ? (1.0 / length) * v : v;
}
// TWUnit kept as a displacement, for formulas that go on scaling and adding it.
inline TWVector3 TWUnitVector(const TWVector3 &v) { return TWAsVector(TWUnit(v)); }
inline TWPoint3 TWMidpoint(const TWPoint3 &a, const TWPoint3 &b) { return a + 0.5 * (b - a); }
// acos clamped to its domain, so a cosine rounded past +-1 gives 0 or pi rather than NaN.
inline double TWSafeAcos(double c) { return std::acos(c > 1 ? 1 : (c < -1 ? -1 : c)); }
inline bool TWIsZeroDirection(const TWDirection3 &d) { return d.x == 0.0 && d.y == 0.0 && d.z == 0.0; }
inline bool TWIsFinite(const TWVector3 &v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool TWIsFinite(const TWPoint3 &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The transform that shifts by v.
inline TWTmat TWTranslationTmat(const TWVector3 &v) {
  TWTmat t = TWMathIdentityTmat();
  t.translation[0] = v.x;
  t.translation[1] = v.y;
  t.translation[2] = v.z;
  return t;
}

// ---- converters -----------------------------------------------------------------------------
inline TWPoint3 TWPointFrom(const double xyz[3]) { return {xyz[0], xyz[1], xyz[2]}; }
inline TWVector3 TWVectorFrom(const double xyz[3]) { return {xyz[0], xyz[1], xyz[2]}; }
inline TWPoint3 TWPointFrom(const QZ_VECTOR_t &k) { return {k.coord[0], k.coord[1], k.coord[2]}; }
inline TWVector3 TWVectorFrom(const QZ_VECTOR_t &k) { return {k.coord[0], k.coord[1], k.coord[2]}; }
inline TWVector3 TWVectorFrom(const TWPoint3 &p) { return {p.x, p.y, p.z}; }  // position from the origin
inline QZ_VECTOR_t TWToKernel(const TWPoint3 &p) { return QZ_VECTOR_t{{p.x, p.y, p.z}}; }
inline QZ_VECTOR_t TWToKernel(const TWVector3 &v) { return QZ_VECTOR_t{{v.x, v.y, v.z}}; }
inline QZ_VECTOR_t TWToKernel(const TWDirection3 &d) { return QZ_VECTOR_t{{d.x, d.y, d.z}}; }
inline QZ_VECTOR_t TWToKernel(const double xyz[3]) { return QZ_VECTOR_t{{xyz[0], xyz[1], xyz[2]}}; }
inline void TWWrite(const TWPoint3 &p, double out[3]) { out[0] = p.x, out[1] = p.y, out[2] = p.z; }
inline void TWWrite(const TWVector3 &v, double out[3]) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }
inline void TWWrite(const TWDirection3 &d, double out[3]) { out[0] = d.x, out[1] = d.y, out[2] = d.z; }
inline void TWWrite(const QZ_VECTOR_t &k, double out[3]) { out[0] = k.coord[0], out[1] = k.coord[1], out[2] = k.coord[2]; }
