// Twist and scale laws of sweeps along a path: a law read as values over the path's length, and
// the guide that turns a sweep's profile by a twist law about the path.
#pragma once

#include "profile_chains.h"

#include <Law_Function.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Dir.hxx>

#include <optional>
#include <utility>
#include <vector>

namespace qzk {

// Where each vertex of the chain lies along it, as a fraction of its length (the first vertex 0;
// a closed chain gets 1 for its first vertex again at the end).
std::vector<double> length_fractions(const Chain &path);

// A law over the path, read at a fraction of its length.
class PathLaw {
 public:
  bool active() const { return !points_.empty() || !function_.IsNull(); }
  double at(double fraction) const;
  // The least value the law takes (a bound for a B-spline law: its least pole).
  double least() const;
  // The law as a function over [0, 1].
  Handle(Law_Function) function() const;

  // Values at fractions of the path, straight between them and constant beyond the outermost.
  void set_points(std::vector<std::pair<double, double>> points);
  void set_function(Handle(Law_Function) f, double first, double last, double least);

 private:
  std::vector<std::pair<double, double>> points_;
  Handle(Law_Function) function_;
  double first_ = 0, last_ = 1, least_ = 0;
};

// Reads a law of the sweep's options. QZ_ERROR_bad_argument for a law that cannot be read (arrays
// missing, counts or knots out of step, values not finite); *stray gets a law vertex that is not
// on the path (the answer is then QZ_ERROR_no_errors with the law inactive).
QZ_error_t read_law(const QZ_sweep_law_t &law, const Chain &path, const std::vector<double> &fractions, PathLaw *out,
                    QZ_tag_t *stray);

// Whether two edges of the path meet at an angle.
bool path_has_corner(const Chain &path);
// Whether the path's edges are lines along one direction.
bool path_is_straight(const Chain &path);

// A guide wire running round the path at a fixed distance, turned about it by the twist law from
// a frame carried along the path without turning (held square to lock when given). A sweep
// guided by it (the guide met in each plane square to the path) turns its profile by
// twist(f) - twist(0) at fraction f. Null when the path's frame cannot be carried, or at a corner
// of the path (where such a guide would break).
TopoDS_Wire twist_guide(const Chain &path, const PathLaw &twist, const std::optional<gp_Dir> &lock);

}  // namespace qzk
