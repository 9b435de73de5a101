// The module's tolerances and constants, shared by the platform and the library.
//
// Three module values, and below them one table of the roles the code compares by. A unit takes
// the role it compares by (tw::kCoincidenceTolerance, not a local copy of 1e-8); a tolerance that
// is not one of the three values stands here once, with the reason it differs.
#pragma once

namespace tw {

inline constexpr double kPointTolerance = 1e-5;      // points and transforms
inline constexpr double kLinearTolerance = 1e-8;     // lengths, coincidence, linearity
inline constexpr double kParallelTolerance = 1e-11;  // unit vectors, axis snapping
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kMinLengthFactor = 200.0;  // a length never taken below 200 * 1e-8

// ---- positions and lengths (model units) -------------------------------------------------
// Two points, curve ends or vertices are one; a point lies on a curve, a face or a plane.
inline constexpr double kCoincidenceTolerance = kLinearTolerance;
// A length, offset, extension, radius or move is none; two lengths are equal.
inline constexpr double kLengthTolerance = kLinearTolerance;
// Points and distances measured on kernel geometry after an operation (read back, sampled,
// carried through a transform) agree within the point tolerance.
inline constexpr double kMeasuredPointTolerance = kPointTolerance;
// A size the caller gives (gap, corner size, relief size, thickness) this small is none.
inline constexpr double kSmallestSize = kPointTolerance;
// Squared linear tolerance, compared with squared coordinate differences.
inline constexpr double kSquaredLinearTolerance = kLinearTolerance * kLinearTolerance;

// ---- directions and angles ----------------------------------------------------------------
// Two unit vectors are square (|a . b|) or parallel (1 - |a . b|).
inline constexpr double kDotTolerance = kLinearTolerance;
// Radians: an angle is none, two angles are equal.
inline constexpr double kAngleTolerance = kLinearTolerance;
// Directions taken from faces, edges or stored vectors agree as their points do.
inline constexpr double kMeasuredDirectionTolerance = kPointTolerance;
// Components of a unit vector, axis snapping, the cross product of two parallel unit vectors.
inline constexpr double kUnitVectorTolerance = kParallelTolerance;
// Curve and surface parameters.
inline constexpr double kParameterTolerance = kParallelTolerance;

// ---- tolerances handed to kernel operations ------------------------------------------------
// Booleans, unites, sweeps and the corner and face tools between bodies of one part.
inline constexpr double kOperationTolerance = kPointTolerance;
// Thickenings, wire joins and surface swaps that must stay exact on the part's own edges.
inline constexpr double kExactOperationTolerance = kLinearTolerance;
// Differs on purpose: the kernel fits offsets, intersections, tapers and curved sheets only to
// about 1e-6, so a fitting call given 1e-8 refuses them. It says how closely to fit, not when
// two of our values count as equal.
inline constexpr double kKernelFitTolerance = 1e-6;
// Differs on purpose: a section and its fall-back leave the cut edges looser than the linear
// tolerance, and the next step must accept them.
inline constexpr double kSectionTolerance = 10.0 * kLinearTolerance;

}  // namespace tw
