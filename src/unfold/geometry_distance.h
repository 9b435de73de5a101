// The distance from a point to a curve or surface.
#pragma once

#include "math/tw_math.h"

// The kernel's code of the range (0 on success); *distance the distance when a range was found,
// else -10000.
[[nodiscard]] int TWSMGetPointToGeometryDistance(const double point[3], int geometry, double *distance);
// The distance alone, for callers that read a failure as its -10000.
[[nodiscard]] double TWSMPointToGeometryDistance(const TWPoint3 &point, int geometry);
