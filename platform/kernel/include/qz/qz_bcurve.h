/* B-curve construction, enquiry and editing of the QZ_ kernel. */
#ifndef QZ_QZ_BCURVE_H
#define QZ_QZ_BCURVE_H
#include "qz_base.h"
#ifdef __cplusplus
extern "C" {
#endif

/* A new free B-curve of the curve over the interval (interval[0] < interval[1], inside the
 * curve's range; a periodic curve may be taken across its seam). With exact_if_possible the
 * curve is represented exactly when it can be (lines, conics, B-curves; a conic needs
 * allow_rational); otherwise it is approximated by a polynomial B-curve within the tolerance.
 * *exact tells which happened. The result is clamped and never periodic. */
QZ_error_t QZ_CURVE_make_bcurve(QZ_tag_t curve, const QZ_INTERVAL_t *interval, QZ_logical_t exact_if_possible,
                                QZ_logical_t allow_rational, double tolerance, QZ_tag_t *bcurve,
                                QZ_logical_t *exact);

/* A new free curve of the same class and shape running the other way: the point at t on the
 * original is at -t on the reversed curve for lines, circles and ellipses, and at
 * (first + last - t) for B-curves. */
QZ_error_t QZ_CURVE_make_curve_reversed(QZ_tag_t curve, QZ_tag_t *reversed);

/* Inserts the knot value once more into a free B-curve (its shape does not change): a new knot
 * inside the range gets multiplicity 1, an existing one goes up by one. A knot already at full
 * multiplicity (degree + 1 at a clamped end, degree elsewhere), a value outside the range or a
 * curve attached to an edge answers QZ_ERROR_bad_argument; the curve keeps its tag. */
QZ_error_t QZ_BCURVE_add_knot(QZ_tag_t bcurve, double knot);

#ifdef __cplusplus
}
#endif
#endif
