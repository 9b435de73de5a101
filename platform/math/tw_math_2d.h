// Points and vectors of a plane's own coordinates.
#pragma once

#include <cmath>

#include "math/tolerances.h"

struct TWPoint2 {
  double x = 0.0;
  double y = 0.0;
};
struct TWVector2 {
  double x = 0.0;
  double y = 0.0;
};

// Equal when both components differ by less than the linear tolerance, as the 3-D equality.
inline bool TWMathPoints2DEqual(const TWPoint2 &a, const TWPoint2 &b) {
  return std::fabs(a.x - b.x) < tw::kLinearTolerance && std::fabs(a.y - b.y) < tw::kLinearTolerance;
}
