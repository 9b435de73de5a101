// The module's tolerances and constants, shared by the platform and the library.
#pragma once

namespace tw {

inline constexpr double kPointTolerance = 1e-5;      // points and transforms
inline constexpr double kLinearTolerance = 1e-8;     // lengths, coincidence, linearity
inline constexpr double kParallelTolerance = 1e-11;  // unit vectors, axis snapping
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kMinLengthFactor = 200.0;  // a length never taken below 200 * 1e-8

}  // namespace tw
