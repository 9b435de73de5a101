// Three-double vector arithmetic for the flange tool builders, which work point by point on
// profile corners (kernel positions convert to and from it).
#pragma once

#include <qz/qz.h>

#include <cmath>
#include <utility>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "math/tw_math.h"
#include "sheetmetal/axis_snapping.h"

namespace flangetools {

struct V3 {
  double x = 0, y = 0, z = 0;
  V3() = default;
  V3(double a, double b, double c) : x(a), y(b), z(c) {}
  explicit V3(const double p[3]) : x(p[0]), y(p[1]), z(p[2]) {}
  explicit V3(const QZ_VECTOR_t &p) : x(p.coord[0]), y(p.coord[1]), z(p.coord[2]) {}
  explicit V3(const TWPoint3 &p) : x(p.x), y(p.y), z(p.z) {}
  explicit V3(const TWVector3 &p) : x(p.x), y(p.y), z(p.z) {}
  void Write(double out[3]) const { out[0] = x, out[1] = y, out[2] = z; }
  [[nodiscard]] QZ_VECTOR_t Kernel() const { return QZ_VECTOR_t{{x, y, z}}; }
  [[nodiscard]] TWPoint3 Point() const { return TWPoint3{x, y, z}; }
  [[nodiscard]] TWVector3 Vector() const { return TWVector3{x, y, z}; }
};

// True when every coordinate is a finite number.
inline bool Finite(const double p[3]) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

inline V3 operator+(const V3 &a, const V3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(const V3 &a, const V3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator-(const V3 &a) { return {-a.x, -a.y, -a.z}; }
inline V3 operator*(double s, const V3 &a) { return {s * a.x, s * a.y, s * a.z}; }
inline double Dot(const V3 &a, const V3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(const V3 &a, const V3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(const V3 &a) { return std::sqrt(Dot(a, a)); }
inline double Distance(const V3 &a, const V3 &b) { return Length(a - b); }
// The unit vector; a vector too short to have a direction stays as it is.
inline TWVector3 Unit(const TWVector3 &a) {
  const double l = TWLength(a);
  return l > tw::kLinearTolerance ? (1.0 / l) * a : a;
}
inline V3 Unit(const V3 &a) {
  const double l = Length(a);
  return l > tw::kLinearTolerance ? (1.0 / l) * a : a;
}
// The unit vector snapped onto a principal axis where it lies within tolerance of one.
inline TWVector3 Snap(const TWVector3 &v) {
  TWDirection3 d{};
  TWSMGetSnappedUnitVector(&d, &v);
  return TWAsVector(d);
}
inline V3 Snap(const V3 &a) { return V3(Snap(a.Vector())); }
// The foot of p on the line through origin along the unit direction.
inline TWPoint3 Foot(const TWPoint3 &p, const TWPoint3 &origin, const TWVector3 &direction) {
  double out[3];
  TWProjectPointOntoLine(p, origin, direction, out);
  return TWPointFrom(out);
}
inline V3 Foot(const V3 &p, const V3 &origin, const V3 &direction) {
  return V3(Foot(p.Point(), origin.Point(), direction.Vector()));
}


}  // namespace flangetools
