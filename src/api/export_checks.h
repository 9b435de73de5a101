// The numbers and tags a host hands to an export, checked where they enter and before any work:
// a value that is not finite or that no sheet of metal can have, or a tag that names no entity of
// the expected class, makes the export answer 900 with the model untouched. Past this point the
// library trusts its numbers, so an absurd one must not get in (a neutral factor of -1e308 once
// reached the kernel as NaN points).
#pragma once

#include <cmath>
#include <initializer_list>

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
// A sheet thickness: finite and above zero.
[[nodiscard]] inline bool TWIsThicknessValue(double t) { return std::isfinite(t) && t > 0; }
// A length, width, depth, radius or tolerance: finite and not negative. A bend radius from 0 to
// 1e-8 stays accepted: it asks for a sharp bend.
[[nodiscard]] inline bool TWIsLengthValue(double x) { return std::isfinite(x) && x >= 0; }
// A neutral factor puts the neutral layer within the sheet: 0 (inner face) to 1 (outer face).
[[nodiscard]] inline bool TWIsNeutralFactorValue(double k) { return std::isfinite(k) && k >= 0 && k <= 1; }

// A live body.
[[nodiscard]] bool TWIsBodyTag(int tag);
// Every tag of the array a live body (false for a null array).
[[nodiscard]] bool TWAreBodyTags(const int *tags, int count);
// A live entity of the class (a face, edge or vertex) that belongs to the body.
[[nodiscard]] bool TWIsTopolOfBody(int tag, int klass, int body);
// What an unbend or rebend holds still: a face or an edge of the body, which is a live body.
[[nodiscard]] bool TWIsStationaryOfBody(int tag, int body);
