/*
 * Asks the kernel for the range from a point to a geometry, with -10000 standing for no distance;
 * the second function wraps the first and folds a kernel error into that same value.
 */
#include "unfold/geometry_distance.h"

#include <qz/qz.h>

namespace {
constexpr double kNoDistance = -10000;
}

int TWSMGetPointToGeometryDistance(const double point[3], int geometry, double *distance) {
  *distance = kNoDistance;
  const QZ_VECTOR_t v{{point[0], point[1], point[2]}};
  QZ_range_r_t range{};
  const int err = QZ_GEOM_range_vector(geometry, &v, nullptr, &range);
  if (!err && range.result == QZ_range_result_found_c) *distance = range.distance;
  return err;
}

double TWSMPointToGeometryDistance(const TWPoint3 &point, int geometry) {
  const double xyz[3] = {point.x, point.y, point.z};
  double distance = kNoDistance;
  return TWSMGetPointToGeometryDistance(xyz, geometry, &distance) == 0 ? distance : kNoDistance;
}
