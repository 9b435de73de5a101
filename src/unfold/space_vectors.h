// Arithmetic on the math library's points and vectors for the developed-surface and cone code,
// and the copies between them and the three-double arrays of the kernel and the attributes.
#pragma once

#include <cmath>

#include "math/tw_math.h"

namespace tw::sv {

inline TWPoint3 Pt(const double v[3]) { return TWPoint3{v[0], v[1], v[2]}; }
inline TWVector3 Vec(const double v[3]) { return TWVector3{v[0], v[1], v[2]}; }
inline void Put(double out[3], const TWPoint3 &p) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}
inline void Put(double out[3], const TWVector3 &v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

inline TWVector3 operator-(const TWPoint3 &a, const TWPoint3 &b) { return TWVector3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline TWPoint3 operator+(const TWPoint3 &p, const TWVector3 &v) { return TWPoint3{p.x + v.x, p.y + v.y, p.z + v.z}; }
inline TWPoint3 operator-(const TWPoint3 &p, const TWVector3 &v) { return TWPoint3{p.x - v.x, p.y - v.y, p.z - v.z}; }
inline TWVector3 operator+(const TWVector3 &a, const TWVector3 &b) { return TWVector3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline TWVector3 operator-(const TWVector3 &a, const TWVector3 &b) { return TWVector3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline TWVector3 operator-(const TWVector3 &a) { return TWVector3{-a.x, -a.y, -a.z}; }
inline TWVector3 operator*(double s, const TWVector3 &v) { return TWVector3{s * v.x, s * v.y, s * v.z}; }

inline double Dot(const TWVector3 &a, const TWVector3 &b) { return TWMathDot(a, b); }
inline TWVector3 Cross(const TWVector3 &a, const TWVector3 &b) { return TWMathCross(a, b); }
inline double Length(const TWVector3 &v) { return TWMathLength(v); }
inline double Distance(const TWPoint3 &a, const TWPoint3 &b) { return Length(a - b); }
// The unit vector along v; the zero vector for a zero vector.
inline TWVector3 Unit(const TWVector3 &v) { return TWMathDirectionComponents(TWMathMakeDirection(v.x, v.y, v.z)); }
inline TWPoint3 Mid(const TWPoint3 &a, const TWPoint3 &b) {
  return TWPoint3{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}
// acos clamped to its domain, so rounding past +-1 gives 0 or pi rather than NaN.
inline double SafeAcos(double c) { return std::acos(c > 1 ? 1 : (c < -1 ? -1 : c)); }

}  // namespace tw::sv
