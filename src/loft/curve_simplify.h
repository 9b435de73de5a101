// Splines that are really lines or circles, recognised from samples so that edges can carry
// the exact curve.
#pragma once

// 1 with a new line or circle in *simple that replaces the curve over the interval (the caller
// owns it), else 0 with *simple 0.
[[nodiscard]] int KrMSimplifyCurveToLineOrCircle(int curve, const double interval[2], int *simple);
