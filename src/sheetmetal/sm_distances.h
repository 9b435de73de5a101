// Distances between points, topologies and geometry.
#pragma once

#include <qz/qz_range.h>

// The Euclidean distance of the two points; it cannot fail.
double TWGetDistanceBetweenPoints(double x1, double y1, double z1, double x2, double y2, double z2);
// The minimum distance between two topological entities, unbounded; 0.0 when the range cannot
// be had.
double TWGetMinimumDistance(int entityA, int entityB);
// The point of the geometry nearest to (x, y, z) in out; 0, the kernel's code, or 0x80004005
// when the range was not found (out is then untouched).
[[nodiscard]] int TWGetClosestPointOnGeom(int geometry, double x, double y, double z, double out[3]);
// Range options (version 3) of a minimum distance between topologies; boundType is
// QZ_range_bound_none_c or QZ_range_bound_upper_c with the bound.
QZ_range_o_t TWSMMinimumRangeOptions(int boundType, double bound);
