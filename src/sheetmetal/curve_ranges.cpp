/*
 * Parameter ranges of a curve between points on it are worked out by projecting the points to
 * parameters and putting the parameters in rising order. On an open curve that order decides the
 * sense. On a closed curve there are two candidate arcs, so one is built as a temporary wire and
 * the distance of R from it decides.
 */
#include "sheetmetal/curve_ranges.h"

#include <qz/qz.h>

#include "base/common.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/geometric_predicates.h"

namespace {

bool ParameterOf(int curve, const TWPoint3 &p, double *t) {
  const QZ_VECTOR_t v{{p.x, p.y, p.z}};
  return QZ_CURVE_parameterise_vector(curve, &v, t) == QZ_ERROR_no_errors;
}

// Minimum distance of a point still on a curve piece.
constexpr double kOnPiece = 10 * tw::kLinearTolerance;

}  // namespace

bool TWSMIsCurveClosed(int curve) {
  QZ_INTERVAL_t interval{};
  QZ_VECTOR_t a{}, b{};
  if (QZ_CURVE_ask_interval(curve, &interval) || QZ_CURVE_eval(curve, interval.value[0], 0, &a) ||
      QZ_CURVE_eval(curve, interval.value[1], 0, &b))
    return false;
  const double d[3] = {a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]};
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < tw::kLinearTolerance * tw::kLinearTolerance;
}

bool TWSMGetCurveParamRangeBetweenPoints(int curve, TWPoint3 p, TWPoint3 q, TWPoint3 r, double range[2],
                                         char *sense) {
  QZ_INTERVAL_t interval{};
  double tp = 0, tq = 0;
  if (QZ_CURVE_ask_interval(curve, &interval) || !ParameterOf(curve, p, &tp) || !ParameterOf(curve, q, &tq))
    return false;
  if (!TWSMIsCurveClosed(curve)) {
    const bool forward = tp < tq;
    *sense = forward ? 1 : 0;
    range[0] = forward ? tp : tq;
    range[1] = forward ? tq : tp;
    return true;
  }
  // One full turn is added when Q's parameter comes before P's, so that lo to hi runs the curve's
  // way across the seam. On a circle from 0 to 6.283 with P at 5 and Q at 1 the piece is 5 to
  // 7.283, and the other arc is 1 to 5.
  const double w = interval.value[1] - interval.value[0];
  const double lo = tp, hi = tp > tq ? tq + w : tq;
  QZ_tag_t copy = 0, wire = 0;
  if (QZ_ENTITY_copy(curve, &copy)) return false;
  const QZ_INTERVAL_t piece{{lo, hi}};
  const int err = QZ_CURVE_make_wire_body(1, &copy, &piece, &wire);
  TWDeleteScratch(copy);  // the wire holds its own curve
  if (err) return false;
  const bool holdsR = TWSMGetDistanceFromPointToTopol(r, wire) < kOnPiece;
  TWDeleteScratch(wire);  // a temporary wire left behind changes no result
  if (holdsR) {
    *sense = 1;
    range[0] = lo;
    range[1] = hi;
  } else {
    *sense = 0;
    range[0] = tq;
    range[1] = tq > tp ? tp + w : tp;
  }
  return true;
}
