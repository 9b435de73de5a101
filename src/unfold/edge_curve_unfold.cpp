#include "unfold/edge_curve_unfold.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/vector_values.h"
#include "featurecore/curve_surface_geometry.h"
#include "unfold/kernel_transform.h"

namespace {

// The edge's curve, its interval and whether it runs along its curve.
bool EdgeCurve(int edge, int *curve, QZ_INTERVAL_t *interval, QZ_VECTOR_t ends[2], bool *sense) {
  QZ_class_t klass = 0;
  QZ_logical_t s = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, curve, &klass, ends, interval, &s) || !*curve) return false;
  *sense = s != QZ_LOGICAL_false;
  return true;
}

}  // namespace

int TWSMCreateLineBetweenPoints(const double a[3], const double b[3], int *curve, double interval[2]) {
  const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  QZ_INTERVAL_t i;
  if (TW_LINE_create(a, d, curve, &i)) return 0;
  const QZ_VECTOR_t va{{a[0], a[1], a[2]}}, vb{{b[0], b[1], b[2]}};
  if (QZ_CURVE_find_vector_interval(*curve, &va, &vb, &i)) return 0;
  interval[0] = i.value[0];
  interval[1] = i.value[1];
  return 1;
}

double TWSMGetPointAngleAboutBendAxis(double x, double y, double z, double R) {
  double foot[3];
  TWProjectPointOntoLine(TWMathMakePoint(x, y, z), TWMathMakePoint(0, 0, -R), TWMathMakeVector(0, 1, 0), foot);
  TWVector3 radial = TWMathMakeVector(x - foot[0], y - foot[1], z - foot[2]);
  const double l = TWMathLength(radial);
  if (l > 0) radial = TWMathMakeVector(radial.x / l, radial.y / l, radial.z / l);
  const double c = radial.z;
  const double angle = std::acos(std::fmax(-1.0, std::fmin(1.0, c)));
  if (angle < tw::kLinearTolerance || std::fabs(1 - c) < tw::kParallelTolerance) return 0;
  if (std::fabs(angle - tw::kPi) < tw::kLinearTolerance || std::fabs(c + 1) < tw::kParallelTolerance) return tw::kPi;
  // (0, 0, 1) x radial against the axis (0, 1, 0): the far side of the turn.
  return radial.x < 0 ? 2 * tw::kPi - angle : angle;
}

int TWSMComputeSeamRotation(int edge, double R, TWTmat *rotation, int *applied, double *shift) {
  int curve = 0;
  QZ_INTERVAL_t interval;
  QZ_VECTOR_t ends[2];
  bool sense = true;
  if (!EdgeCurve(edge, &curve, &interval, ends, &sense)) return 0;
  const double a0 = TWSMGetPointAngleAboutBendAxis(ends[0].coord[0], ends[0].coord[1], ends[0].coord[2], R);
  const double a1 = TWSMGetPointAngleAboutBendAxis(ends[1].coord[0], ends[1].coord[1], ends[1].coord[2], R);
  QZ_VECTOR_t p, tangent;
  if (std::fabs(a0) < tw::kLinearTolerance) {
    if (QZ_CURVE_eval_with_tangent(curve, interval.value[0], 0, &p, &tangent)) return 0;
    if (tangent.coord[0] > tw::kLinearTolerance) return 1;
  }
  if (a1 < tw::kLinearTolerance) {
    if (QZ_CURVE_eval_with_tangent(curve, interval.value[1], 0, &p, &tangent)) return 0;
    if (tangent.coord[0] < tw::kLinearTolerance) return 1;
  }

  QZ_PLANE_sf_t sf{{{{0, 0, -R}}, {{1, 0, 0}}, {{0, 1, 0}}}};
  int plane = 0;
  if (QZ_PLANE_create(&sf, &plane)) return 0;
  int n = 0;
  TWKernelArray<QZ_VECTOR_t> points;
  TWKernelArray<int> types;
  const int err = QZ_SURF_intersect_curve(plane, curve, &interval, nullptr, &n, points.out(), nullptr, nullptr,
                                          types.out());
  (void)QZ_ENTITY_delete(1, &plane);  // a free plane made for this question only
  if (err) return 0;
  const auto onSeam = [&](int i) {
    return types[i] == QZ_intersect_simple_c && std::fabs(points[i].coord[2]) < tw::kParallelTolerance;
  };
  double s = 0;
  if (n == 1 && onSeam(0)) {
    if (a0 < a1 && a1 > tw::kPi) s = 2 * tw::kPi - a1;
    else if (a0 > a1 && a0 > tw::kPi) s = 2 * tw::kPi - a0;
  } else if (n == 2 && (onSeam(0) || onSeam(1))) {
    s = 2 * tw::kPi - std::fmax(a0, a1);
  }
  if (shift) *shift = s;
  if (std::fabs(s) <= tw::kLinearTolerance) return 1;
  const QZ_VECTOR_t axisPoint{{0, 0, -R}}, axis{{0, 1, 0}};
  int transform = 0;
  if (QZ_TRANSF_create_rotation(&axisPoint, &axis, s, &transform)) return 0;
  const int read = TWReadKernelTransform(transform, rotation);
  (void)QZ_ENTITY_delete(1, &transform);  // read back, no longer needed
  if (read) return 0;
  if (applied) *applied = 1;
  return 1;
}

