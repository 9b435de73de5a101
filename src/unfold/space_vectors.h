// Short names over the library's vector vocabulary for the developed-surface and cone code,
// whose formulas read more plainly with them: unit vectors kept as vectors, and the copies to
// and from the three-double arrays of the kernel records and the attributes.
#pragma once

#include <cmath>

#include "base/tw_vectors.h"

namespace tw::sv {

inline TWPoint3 Pt(const double v[3]) { return TWPointFrom(v); }
inline TWVector3 Vec(const double v[3]) { return TWVectorFrom(v); }
inline TWPoint3 Pt(const QZ_VECTOR_t &v) { return TWPointFrom(v); }
inline TWVector3 Vec(const QZ_VECTOR_t &v) { return TWVectorFrom(v); }
inline QZ_VECTOR_t Kv(const TWPoint3 &p) { return TWToKernel(p); }
inline QZ_VECTOR_t Kv(const TWVector3 &v) { return TWToKernel(v); }
inline void Put(double out[3], const TWPoint3 &p) { TWWrite(p, out); }
inline void Put(double out[3], const TWVector3 &v) { TWWrite(v, out); }

inline double Dot(const TWVector3 &a, const TWVector3 &b) { return TWDot(a, b); }
inline TWVector3 Cross(const TWVector3 &a, const TWVector3 &b) { return TWCross(a, b); }
inline double Length(const TWVector3 &v) { return TWLength(v); }
inline double Distance(const TWPoint3 &a, const TWPoint3 &b) { return TWDistance(a, b); }
// The unit vector along v; the zero vector for one no longer than the linear tolerance.
inline TWVector3 Unit(const TWVector3 &v) { return TWAsVector(TWUnit(v)); }
inline TWPoint3 Mid(const TWPoint3 &a, const TWPoint3 &b) { return a + 0.5 * (b - a); }
// acos clamped to its domain, so rounding past +-1 gives 0 or pi rather than NaN.
inline double SafeAcos(double c) { return std::acos(c > 1 ? 1 : (c < -1 ? -1 : c)); }

}  // namespace tw::sv
