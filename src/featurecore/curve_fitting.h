// Cubic B-curves of the geometry library through or near a run of points, made by the kernel.
#pragma once

#include <qz/qz.h>

#include "geomlib/geomlib_curves.h"
#include "math/tw_math.h"

// The kernel B-curve as a record of the geometry library: 0 or the kernel's code (0x80004005 for
// data the library does not take); *out is written only on success.
[[nodiscard]] int TWReadKernelBCurve(QZ_tag_t curve, TWGBCurve *out);

// The order-4 B-curve through every point (at least two, no two consecutive ones equal): 0 or
// the kernel's code; *out is written only on success.
[[nodiscard]] int TWInterpolateBCurve(int n, const TWPoint3 *points, TWGBCurve *out);
// An order-4 B-curve that passes within the tolerance of every point: points closer than the
// tolerance to the last one kept are left out (the last point always stays), the rest are
// interpolated. 0 or the kernel's code.
[[nodiscard]] int TWFitBCurve(int n, const TWPoint3 *points, double tolerance, TWGBCurve *out);
