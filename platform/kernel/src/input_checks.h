// Argument checks shared by every call that takes lengths, distances, angles, tolerances, vectors
// or transforms. NaN passes no comparison and infinities pass most, so each kind is checked once,
// here, and a value outside the kernel's size box is as absurd as an infinite one.
#pragma once

#include "kernel_internal.h"

#include <Precision.hxx>
#include <gp_Trsf.hxx>

#include <cmath>

namespace qzk {

// Every position and length of a model lies within it.
inline constexpr double kSizeBox = 1.0e6;

// A size: finite, above the linear precision, within the size box.
inline bool good_length(double x) { return std::isfinite(x) && x > Precision::Confusion() && x <= kSizeBox; }
// A signed distance: finite and within the size box.
inline bool good_distance(double x) { return std::isfinite(x) && std::fabs(x) <= kSizeBox; }
// An angle in radians: finite and within a few turns.
inline bool good_angle(double a) { return std::isfinite(a) && std::fabs(a) <= 8 * M_PI; }
// A tolerance: finite and not negative (zero asks for the call's default).
inline bool good_tolerance(double t) { return std::isfinite(t) && t >= 0 && t <= kSizeBox; }
// A position or direction: finite coordinates within the size box.
inline bool good_vector(const QZ_VECTOR_t &v) {
  return good_distance(v.coord[0]) && good_distance(v.coord[1]) && good_distance(v.coord[2]);
}
// A transform: finite throughout, its move within the size box.
inline bool good_transf(const gp_Trsf &t) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 4; ++j)
      if (!std::isfinite(t.Value(i, j))) return false;
  return t.TranslationPart().Modulus() <= kSizeBox && std::isfinite(t.ScaleFactor());
}

}  // namespace qzk
