/*
 * Turns vectors into unit directions snapped onto principal axes, and finds the line in which two
 * planes meet. The array forms all end in TWSMGetSnappedUnitVector, which normalises first and
 * then picks the loose or the strict test by the length of the raw input, so callers pass the
 * vector before normalising it. The plane routine does no snapping.
 */
#include "sheetmetal/axis_snapping.h"

#include <cmath>

#include "base/common.h"
#include "kernelaccess/face_normals.h"

namespace {

constexpr double kStrictUnitTolerance = tw::kParallelTolerance / 100.0;  // 1e-13
constexpr double kStrictOffAxisTolerance = 5e-8;  // stricter than the point tolerance: only nearly exact axes snap

void SetAxis(double v[3], int axis) {
  const double sign = v[axis] > 0.0 ? 1.0 : -1.0;
  v[0] = v[1] = v[2] = 0.0;
  v[axis] = sign;
}

}  // namespace

void TWSMSnapToAxisLoose(double v[3]) {
  for (int i = 0; i < 3; ++i) {
    // For a unit vector this lets the other coordinates reach about 4.5e-6 (the root of 2e-11);
    // they are not tested here.
    if (std::fabs(1.0 - std::fabs(v[i])) < tw::kParallelTolerance) {
      SetAxis(v, i);
      return;
    }
  }
}

void TWSMSnapToAxisStrict(double v[3]) {
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(1.0 - std::fabs(v[i])) < kStrictUnitTolerance &&
        std::fabs(v[(i + 1) % 3]) < kStrictOffAxisTolerance && std::fabs(v[(i + 2) % 3]) < kStrictOffAxisTolerance) {
      SetAxis(v, i);
      return;
    }
  }
}

TWDirection3 *TWSMGetSnappedUnitVector(TWDirection3 *out, const TWVector3 *v) {
  const TWVector3 input = *v;  // out may alias v
  *out = TWMathMakeDirection(input.x, input.y, input.z);
  double xyz[3] = {out->x, out->y, out->z};
  if (TWMathLength(input) < tw::kMeasuredPointTolerance)
    TWSMSnapToAxisLoose(xyz);
  else
    TWSMSnapToAxisStrict(xyz);
  out->x = xyz[0];
  out->y = xyz[1];
  out->z = xyz[2];
  return out;
}

double *TWSMSnappedUnitXYZ(double out[3], const double v[3]) {
  const TWVector3 in{v[0], v[1], v[2]};
  TWDirection3 d;
  TWSMGetSnappedUnitVector(&d, &in);
  out[0] = d.x;
  out[1] = d.y;
  out[2] = d.z;
  return out;
}

double *TWSMSnappedDirectionBetween(double out[3], const double a[3], const double b[3]) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return TWSMSnappedUnitXYZ(out, d);
}

bool TWSMIntersectPlanes(TWPoint3 p1, TWVector3 n1, TWPoint3 p2, TWVector3 n2, double point[3],
                         double direction[3]) {
  // The normals must be unit vectors, or the dot product says nothing about the angle.
  if (std::fabs(TWDot(n1, n2)) > 1.0 - tw::kParallelTolerance) return false;
  const double d1 = -(n1.x * p1.x + n1.y * p1.y + n1.z * p1.z);
  const double d2 = -(n2.x * p2.x + n2.y * p2.y + n2.z * p2.z);
  const TWVector3 c = TWCross(n1, n2);
  const TWDirection3 u = TWMathMakeDirection(c.x, c.y, c.z);
  direction[0] = u.x;
  direction[1] = u.y;
  direction[2] = u.z;
  // Fix the coordinate along which the line certainly runs at 0 and solve the other two.
  double x = 0.0, y = 0.0, z = 0.0;
  // Each denominator is, up to sign, the component of the cross product just tested, so it is not
  // zero. Planes z = 2 and y = 3 with normals (0,0,1) and (0,1,0) give d1 = -2, d2 = -3, u =
  // (-1,0,0), then y = 3, z = 2 and the point (0,3,2).
  if (std::fabs(u.x) > tw::kLinearTolerance) {
    y = (n1.z * d2 - n2.z * d1) / (n1.y * n2.z - n2.y * n1.z);
    z = (d2 * n1.y - d1 * n2.y) / (n2.y * n1.z - n1.y * n2.z);
  } else if (std::fabs(u.y) > tw::kLinearTolerance) {
    x = (n1.z * d2 - n2.z * d1) / (n1.x * n2.z - n2.x * n1.z);
    z = (d2 * n1.x - d1 * n2.x) / (n2.x * n1.z - n1.x * n2.z);
  } else {
    x = (n1.y * d2 - n2.y * d1) / (n1.x * n2.y - n2.x * n1.y);
    y = (n2.x * d1 - n1.x * d2) / (n1.x * n2.y - n2.x * n1.y);
  }
  point[0] = x;
  point[1] = y;
  point[2] = z;
  return true;
}
