// The numbers and tags a host hands to an export, checked where they enter and before any work:
// a value that is not finite or that no sheet of metal can have, or a tag that names no entity of
// the expected class, makes the export answer 900 with the model untouched. Past this point the
// library trusts its numbers, so an absurd one must not get in (a neutral factor of -1e308 once
// reached the kernel as NaN points).
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "base/tw_vectors.h"
#include "math/tolerances.h"

// Every value finite: offsets, angles, coordinates, stored values.
[[nodiscard]] inline bool TWAllFinite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}
[[nodiscard]] inline bool TWAllFinite(const double *values, int count) {
  if (!values) return false;
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}
// No length of a sheet-metal part comes near this: a size past it is refused, not attempted (a
// round of radius 1e308 once reached the kernel and built).
inline constexpr double kTWLargestSize = 1e6;
// A sheet thickness, or a size that must be above zero (a depth, a gusset's size): finite, above
// zero and below the largest size.
[[nodiscard]] inline bool TWIsThicknessValue(double t) { return std::isfinite(t) && t > 0 && t < kTWLargestSize; }
// A length, width, depth, radius or tolerance: finite, not negative and below the largest size. A
// bend radius from 0 to 1e-8 stays accepted: it asks for a sharp bend.
[[nodiscard]] inline bool TWIsLengthValue(double x) { return std::isfinite(x) && x >= 0 && x < kTWLargestSize; }
// A neutral factor puts the neutral layer within the sheet: 0 (inner face) to 1 (outer face).
[[nodiscard]] inline bool TWIsNeutralFactorValue(double k) { return std::isfinite(k) && k >= 0 && k <= 1; }

// A bend angle in radians, the included angle of a bend that has one (pi is flat): a bend of no
// angle, or one folded through itself, has no meaning.
[[nodiscard]] inline bool TWIsBendAngleValue(double a) { return std::isfinite(a) && a > 0 && a <= tw::kPi; }
// A code the contract lists.
[[nodiscard]] inline bool TWIsOneOf(int code, std::initializer_list<int> listed) {
  for (int c : listed)
    if (c == code) return true;
  return false;
}

// A direction the host gives: finite, and of a length that is neither zero nor past the largest
// double once squared (1e308 components made an infinite length and a direction of NaN).
[[nodiscard]] inline bool TWIsDirectionValue(const TWVector3 &v) {
  const double squared = v.x * v.x + v.y * v.y + v.z * v.z;
  return std::isfinite(squared) && squared > tw::kSquaredLinearTolerance;
}

// A live body.
[[nodiscard]] bool TWIsBodyTag(int tag);
// Every tag of the array a live body (false for a null array).
[[nodiscard]] bool TWAreBodyTags(const int *tags, int count);
// A live entity of the class (a face, edge or vertex) that belongs to the body.
[[nodiscard]] bool TWIsTopolOfBody(int tag, int klass, int body);
// What an unbend or rebend holds still: a face or an edge of the body, which is a live body.
[[nodiscard]] bool TWIsStationaryOfBody(int tag, int body);
// Every id of the host's array (count entries, not null) a live entity of the class that belongs
// to the body; a dead tag in a list would otherwise be skipped and the export answer 0 for
// nothing done.
[[nodiscard]] bool TWAreTopolsOfBody(const int32_t *ids, uint32_t count, int klass, int body);
// Every id of the host's array (count entries, not null) a live entity of the class, on any body.
[[nodiscard]] bool TWAreTagsOfClass(const int32_t *ids, int32_t count, int klass);
// A point of the topology (a body, face, edge or vertex), within the point tolerance.
[[nodiscard]] bool TWIsPointOnTopol(int topol, const TWPoint3 &point);
// The direction runs along the sheet's normal where the profile (a wire, sheet or point body)
// lies on the part: false when the part's face at the middle of the profile's first edge (at
// its point, for a point body) is a plane the direction crosses at a slant. A profile off the
// part, or on its edge or a curved face, is left to the feature to judge.
[[nodiscard]] bool TWIsSquareToSheetAt(int body, int profile, const TWVector3 &direction);
// A feature of the toolkit's interaction (an operation) whose topologies lie on the body, a live
// body: a history-free edit names the part and the feature apart, and the feature's faces are the
// ones it changes.
[[nodiscard]] bool TWIsToolkitFeatureOfBody(int interaction, int feature, int body);
// A feature of the toolkit's interaction, on a live body.
[[nodiscard]] bool TWIsToolkitFeature(int interaction, int feature);
// Mapping data the toolkit's operation made.
[[nodiscard]] bool TWIsToolkitMappingData(int operation, int mappingData);
// A live entity, of any class.
[[nodiscard]] bool TWIsLiveEntity(int tag);
// A live wire body whose edges lie in one plane square to the direction (x, y, z), the way a
// contour flange runs: a straight profile square to it, any other in the plane it spans.
[[nodiscard]] bool TWIsProfileSquareTo(int wire, double x, double y, double z);
