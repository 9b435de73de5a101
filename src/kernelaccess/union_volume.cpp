/*
 * Compares a united body's volume with the sum taken at construction; a failed measurement counts
 * against the union in both verdicts.
 */
#include "kernelaccess/union_volume.h"

#include <cmath>

#include "kernelaccess/kernel_wrappers.h"

CTWUnionVolume::CTWUnionVolume(const std::vector<QZ_tag_t> &solids) : measured_(TWSolidsVolume(solids, &sum_)) {}

bool CTWUnionVolume::Change(QZ_tag_t united, double *change) const {
  double after = 0;
  if (!measured_ || !TWSolidsVolume({united}, &after)) return false;
  *change = after - sum_;
  return true;
}

bool CTWUnionVolume::Lost(QZ_tag_t united, double share) const {
  double change = 0;
  // With sum 100 and share 0.01, a united volume of 98.5 is lost, 99.5 is not.
  return !Change(united, &change) || -change > share * sum_;
}

bool CTWUnionVolume::Kept(QZ_tag_t united, double share) const {
  double change = 0;
  return Change(united, &change) && std::abs(change) <= share * std::abs(sum_);
}
