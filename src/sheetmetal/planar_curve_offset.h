// The offset of a planar curve inside its plane.
#pragma once

// Status when the offset gives no curve.
inline constexpr int TWSM_OFFSET_NO_CURVE = 1037;

// *out: a new curve, the curve offset by the distance in the plane of the normal, to the side
// that sense chooses (1: towards tangent x normal, the right of the curve's direction seen from
// the normal; 0: the left).
// 0, 1037 when the offset makes no curve, else the kernel's code; nothing else is left behind.
[[nodiscard]] int TWSMOffsetPlanarCurve(int curve, const double normal[3], int sense, double distance, int *out);
