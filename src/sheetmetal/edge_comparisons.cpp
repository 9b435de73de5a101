/*
 * Compares two edges by geometry alone, without regard to their tags or direction. The identity
 * test goes from length to end points to the kernel's deviation, and each step can only reject
 * what the earlier ones let through. The parallel test reduces both lines to unit chords and
 * compares those. A failed query answers 0, so callers cannot tell it from a real mismatch.
 */
#include "sheetmetal/edge_comparisons.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/vector_values.h"
#include "kernelaccess/face_normals.h"
#include "moniker/sm_finders.h"

namespace {

// Relative to the two lengths, so long and short edges are judged alike.
constexpr double kRelativeLengthTolerance = 2e-5;
constexpr double kEndTolerance = 2e-8;  // tuned value: the linear tolerance would change which ends count as the same
constexpr double kShortLine = 1e-6;  // a length below which a line is treated as a sliver, not a comparison tolerance

struct EdgeShape {
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  double length = 0.0;
};

bool AskShape(int edge, EdgeShape *shape) {
  QZ_tag_t curve = 0;
  QZ_INTERVAL_t interval;
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &shape->klass, shape->ends, &interval, &sense)) return false;
  return QZ_CURVE_find_length(curve, &interval, &shape->length) == QZ_ERROR_no_errors;
}

double Distance(const QZ_VECTOR_t &a, const QZ_VECTOR_t &b) {
  return TWDistanceBetweenPoints(a.coord[0], a.coord[1], a.coord[2], b.coord[0], b.coord[1], b.coord[2]);
}

// The direction runs from start to end point, which describes the whole edge only when it is
// straight, so callers check that first.
bool UnitDirection(int edge, double d[3]) {
  double s[3], e[3];
  if (!TW_EDGE_ask_end_points(edge, s, e)) return false;
  const double v[3] = {e[0] - s[0], e[1] - s[1], e[2] - s[2]};
  TWNormaliseVector(d, v);
  return true;
}

}  // namespace

int TWSMAreEdgesIdentical(int edgeA, int edgeB) {
  EdgeShape a, b;
  if (!AskShape(edgeA, &a) || !AskShape(edgeB, &b)) return 0;
  // Two edges of about 0.1 may differ by 2e-5 * 0.2 = 4e-6.
  if (std::fabs(a.length - b.length) > kRelativeLengthTolerance * (a.length + b.length)) return 0;
  // Either end of B will do, so edges running in opposite senses still match. Two different arcs
  // between the same points also pass here and are left to the deviation check.
  for (const QZ_VECTOR_t &end : a.ends)
    if (Distance(end, b.ends[0]) > kEndTolerance && Distance(end, b.ends[1]) > kEndTolerance) return 0;
  int n = 0;
  TWKernelArray<double> deviations;
  const QZ_error_t err = QZ_EDGE_find_deviation(edgeA, edgeB, nullptr, &n, deviations.out(), nullptr, nullptr);
  if (err == QZ_ERROR_degenerate_edge)
    return a.klass == QZ_CLASS_line && b.klass == QZ_CLASS_line && a.length < kShortLine ? 1 : 0;
  if (err) return 0;
  return n > 0 && deviations[0] > tw::kPointTolerance ? 0 : 1;
}

int TWSMAreLinearEdgesParallel(int edgeA, int edgeB) {
  if (!TWVYIsLinearEdge(edgeA) || !TWVYIsLinearEdge(edgeB)) return 0;
  double a[3], b[3];
  if (!UnitDirection(edgeA, a) || !UnitDirection(edgeB, b)) return 0;
  // The inner fabs accepts opposite directions. Since 1 - cos is about half the angle squared, a
  // limit of 1e-8 allows roughly 1.4e-4 radians.
  return std::fabs(1.0 - std::fabs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2])) < tw::kLinearTolerance ? 1 : 0;
}
