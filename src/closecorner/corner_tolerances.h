// Tolerances of the close-corner steps that are not the module's point and linear tolerances,
// each named once with its reason.
#pragma once

#include "math/tolerances.h"

// Local face changes (offsets, tapers) of corner faces: their edges are intersected again, which
// the linear tolerance would refuse.
inline constexpr double kTWCornerFaceChangeTolerance = tw::kKernelFitTolerance;
// The boolean of the corner bodies of newer corners, for the same reason.
inline constexpr double kTWCornerBooleanTolerance = tw::kKernelFitTolerance;
// Two bend radii read from attributes are the same within twice the point tolerance.
inline constexpr double kTWCornerRadiusMatch = 2 * tw::kPointTolerance;
// Solids that only touch keep their summed volume in a union to the measurement's own rounding
// (as the kernel holds its glued unions to).
inline constexpr double kTWCornerVolumesAddUp = 1e-9;
