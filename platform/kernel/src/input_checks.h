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
// Points or directions, all of them good; a null array with a positive count is not.
inline bool good_vectors(int n, const QZ_VECTOR_t *v) {
  if (n > 0 && !v) return false;
  for (int i = 0; i < n; ++i)
    if (!good_vector(v[i])) return false;
  return true;
}
// Finite coordinates of any size: a nearly flat arc has its centre far outside the size box.
inline bool finite_vector(const QZ_VECTOR_t &v) {
  return std::isfinite(v.coord[0]) && std::isfinite(v.coord[1]) && std::isfinite(v.coord[2]);
}
// A frame (absent is the default frame) or an axis: finite throughout.
inline bool good_frame(const QZ_AXIS2_sf_t *f) {
  return !f || (finite_vector(f->location) && finite_vector(f->axis) && finite_vector(f->ref_direction));
}
inline bool good_axis(const QZ_AXIS1_sf_t &a) { return finite_vector(a.location) && finite_vector(a.axis); }
// A radius of a curve or surface: finite and above zero, of any size.
inline bool good_radius(double r) { return std::isfinite(r) && r > 0; }
// Numbers stored or used as parameters: finite, of any size.
inline bool all_finite(int n, const double *x) {
  if (n > 0 && !x) return false;
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(x[i])) return false;
  return true;
}

// A refusal before any work, journalled and reported like any other failure of the call.
inline QZ_error_t refuse(const char *function, QZ_error_t code) {
  journal_call(function, code);
  report_failure(function, code);
  return code;
}

// A transform: finite throughout, its move within the size box.
inline bool good_transf(const gp_Trsf &t) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 4; ++j)
      if (!std::isfinite(t.Value(i, j))) return false;
  return t.TranslationPart().Modulus() <= kSizeBox && std::isfinite(t.ScaleFactor());
}

}  // namespace qzk
