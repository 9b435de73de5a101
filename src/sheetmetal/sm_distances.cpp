/*
 * Wraps the kernel's range queries for the distance between two entities and for the nearest point
 * on a geometry, and holds the option record for minimum distances.
 */
#include "sheetmetal/sm_distances.h"

#include <qz/qz.h>

#include "base/common.h"
#include "base/vector_values.h"

double TWGetDistanceBetweenPoints(double x1, double y1, double z1, double x2, double y2, double z2) {
  return TWDistanceBetweenPoints(x1, y1, z1, x2, y2, z2);
}

// The record is zeroed first, so fields not set here stay 0. The bound is stored even when
// boundType says there is none.
QZ_range_o_t TWSMMinimumRangeOptions(int boundType, double bound) {
  QZ_range_o_t options{};
  options.o_t_version = 3;
  options.opt_level = QZ_range_opt_minimum_c;
  options.opt_level_2 = QZ_range_opt_minimum_c;
  options.result_kind = QZ_range_report_entities_c;
  options.bound_type = boundType;
  options.bound = bound;
  return options;
}

double TWGetMinimumDistance(int entityA, int entityB) {
  const QZ_range_o_t options = TWSMMinimumRangeOptions(QZ_range_bound_none_c, 0.0);
  QZ_range_r_t range{};
  // 0.0 stands for a failed query as well as for entities that touch, so a caller cannot tell the
  // two apart by the result.
  if (QZ_TOPOL_range(entityA, entityB, &options, &range) != 0) return 0.0;
  if (range.result != QZ_range_result_found_c) return 0.0;
  return range.distance;
}

int TWGetClosestPointOnGeom(int geometry, double x, double y, double z, double out[3]) {
  if (!out) return TW_E_INVALIDARG;
  const QZ_VECTOR_t position{{x, y, z}};
  QZ_range_r_t range{};
  const int err = QZ_GEOM_range_vector(geometry, &position, nullptr, &range);
  if (err) return err;
  // A range that was not found has no point to report.
  if (range.result != QZ_range_result_found_c) return TW_E_FAIL;
  TWAssignXYZ(out, range.end[0].vector.coord);
  return TW_OK;
}
