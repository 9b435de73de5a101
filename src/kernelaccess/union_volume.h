// The summed volume of solids about to be united, held against what the union made of them.
// Solids that run into each other are fused into less than their sum, and a solid clear of the
// others stays out of the united body: either way the body is not the one asked for. Solids that
// only touch keep their sum to the integration's rounding.
#pragma once

#include <qz/qz.h>

#include <vector>

class CTWUnionVolume {
 public:
  // Measures the solids now, before the union consumes them.
  explicit CTWUnionVolume(const std::vector<QZ_tag_t> &solids);
  // Whether the kernel could integrate the solids' volume.
  [[nodiscard]] bool Measured() const { return measured_; }
  // True when the united body holds less than the sum by more than the share of it, and when
  // either volume cannot be integrated: the union's own answer does not tell solids that only
  // touch from solids fused into each other, so a loss not ruled out is taken as one.
  [[nodiscard]] bool Lost(QZ_tag_t united, double share) const;
  // True only when both volumes were measured and the united body's is the sum to within the
  // share of it, either way.
  [[nodiscard]] bool Kept(QZ_tag_t united, double share) const;

 private:
  // The united body's volume less the sum; false when either cannot be integrated.
  [[nodiscard]] bool Change(QZ_tag_t united, double *change) const;
  double sum_ = 0;
  bool measured_ = false;
};
