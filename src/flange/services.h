// The flange folder's functions that folders below it call: small auxiliary bodies from point
// lists.
#pragma once

#include "math/tw_math.h"

// Fewer than three distinct points or a null array.
inline constexpr int TW_TOO_FEW_POINTS = 61;

// A one-face planar sheet bounded by the polygon; a last point within 1e-11 of the first is
// dropped. The plane passes through p0 with normal unit((p1 - p0) x (p[n-1] - p0)), so a polygon
// whose first corner is convex runs counter-clockwise about it. 0 or the kernel's code.
[[nodiscard]] int TWCreatePlanarSheetFromPoints(int count, const TWPoint3 points[], int *sheet);
