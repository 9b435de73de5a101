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

/* A new free B-surface ruled between the two B-curves: its v = 0 and v = 1 iso-curves are the
 * first and the second curve, u running along them. */
QZ_error_t QZ_BCURVE_make_bsurf_lofted(QZ_tag_t bcurve_1, QZ_tag_t bcurve_2, QZ_tag_t *bsurf);

/* A new free B-curve running through the B-curves one after the other: each curve starts where
 * the one before ends, within 1e-6 (a curve given the other way round is taken reversed); each
 * piece keeps its shape. The result starts at the first curve's start
 * parameter; *interval (may be NULL) is its whole parameter range. Fewer than one curve, or a
 * missing out-pointer: QZ_ERROR_bad_argument; a curve of another class: QZ_ERROR_wrong_class;
 * curves that do not meet: QZ_ERROR_not_connected. */
QZ_error_t QZ_BCURVE_join(int n_bcurves, const QZ_tag_t *bcurves, QZ_tag_t *bcurve, QZ_INTERVAL_t *interval);

/* ---- piecewise form ---- */
enum { QZ_BCURVE_piecewise_bezier_c = 18500 };
/* The Bezier pieces of a B-curve, in order: piece i has control points
 * control[i * (degree + 1)] .. control[i * (degree + 1) + degree]; consecutive pieces share their
 * end points. Read back, control is kernel memory (QZ_BCURVE_piecewise_f releases it). */
typedef struct QZ_BCURVE_piecewise_s {
  int form;              /* QZ_BCURVE_piecewise_bezier_c */
  int degree;
  int n_pieces;
  QZ_VECTOR_t *control;
} QZ_BCURVE_piecewise_t;
/* The pieces of a polynomial B-curve (a rational one answers QZ_ERROR_not_splinewise). */
QZ_error_t QZ_BCURVE_ask_piecewise(QZ_tag_t bcurve, int form, QZ_BCURVE_piecewise_t *pieces);
QZ_error_t QZ_BCURVE_piecewise_f(QZ_BCURVE_piecewise_t *pieces);
/* A new free B-curve of the pieces over [0, 1], piece i over [i / n, (i + 1) / n]; a knot goes
 * down to the multiplicity the joint's smoothness in that parameterisation allows. Pieces that do not meet end to end (within 1e-8)
 * answer QZ_ERROR_not_connected. */
QZ_error_t QZ_BCURVE_create_piecewise(const QZ_BCURVE_piecewise_t *pieces, QZ_tag_t *bcurve);

/* ---- splines through points ---- */
enum {
  QZ_ERROR_spline_points = 977,  /* too few points, or two consecutive points coincide */
  QZ_ERROR_not_splinewise = 978  /* a rational B-curve has no splinewise form */
};
/* A cubic curve through points, point i at params[i], with the first derivatives at its two ends.
 * Read back by QZ_BCURVE_ask_splinewise the arrays are kernel memory that
 * QZ_BCURVE_splinewise_f releases (and zeroes the record). */
typedef struct QZ_BCURVE_splinewise_s {
  int n_points;
  QZ_VECTOR_t *points;
  double *params;                /* increasing; NULL: from the chord lengths */
  QZ_logical_t has_tangents;     /* the two derivatives below are to be met */
  QZ_VECTOR_t start_derivative, end_derivative;
  QZ_logical_t is_periodic;      /* the curve closes smoothly; the first point is not repeated */
} QZ_BCURVE_splinewise_t;
/* The B-curve's knot points (its positions at its distinct knots) with their parameters and its
 * end derivatives: a cubic with simple knots is rebuilt exactly from them; for any other degree or
 * repeated knots points inside each span are added, so that the rebuilt cubic follows the curve.
 * A rational B-curve answers QZ_ERROR_not_splinewise. */
QZ_error_t QZ_BCURVE_ask_splinewise(QZ_tag_t bcurve, QZ_BCURVE_splinewise_t *data);
QZ_error_t QZ_BCURVE_splinewise_f(QZ_BCURVE_splinewise_t *data);

enum { QZ_BCURVE_spline_tangents_given_c = 23110, QZ_BCURVE_spline_tangents_free_c = 23111 };
enum { QZ_BCURVE_spline_params_given_c = 24010, QZ_BCURVE_spline_params_chord_c = 24011 };
typedef struct QZ_BCURVE_create_spline_o_s {
  int o_t_version;  /* 3 */
  double exponent;  /* parameters not given: chord lengths raised to it (1 chord length, 0.5 centripetal) */
  int tangents;     /* QZ_BCURVE_spline_tangents_given_c honours the data's derivatives when it has them */
  int params;       /* QZ_BCURVE_spline_params_given_c uses the data's parameters when it has them */
} QZ_BCURVE_create_spline_o_t;
enum { QZ_BCURVE_spline_ok_c = 0, QZ_BCURVE_spline_missed_point_c = 24020 };
/* A new free B-curve through the data's points. *status is QZ_BCURVE_spline_ok_c, or
 * QZ_BCURVE_spline_missed_point_c when no curve passes every point within 1e-8
 * (nothing is made). NULL options: version 3, exponent 1, both given. */
QZ_error_t QZ_BCURVE_create_spline(const QZ_BCURVE_splinewise_t *data, const QZ_BCURVE_create_spline_o_t *options,
                                   QZ_tag_t *bcurve, int *status);

enum { QZ_BCURVE_end_periodic_c = 18510, QZ_BCURVE_end_open_c = 18511 };
enum { QZ_BCURVE_fit_interpolate_c = 18520 };
typedef struct QZ_BCURVE_splinewise_o_s {
  int o_t_version;          /* 1 */
  int n_positions;
  QZ_VECTOR_t *positions;   /* the caller's points, not repeated at the end of a periodic curve */
  int start_condition;      /* both QZ_BCURVE_end_periodic_c (closed smoothly) or both */
  int end_condition;        /*   QZ_BCURVE_end_open_c (natural ends) */
  int fit;                  /* QZ_BCURVE_fit_interpolate_c: through every point */
} QZ_BCURVE_splinewise_o_t;
/* A new free cubic B-curve through the positions, parameterised by chord length from 0. Two
 * consecutive equal positions (within 1e-8; the last and the first of a periodic curve too) or fewer than two (three when periodic) answer QZ_ERROR_spline_points. */
QZ_error_t QZ_BCURVE_create_splinewise(const QZ_BCURVE_splinewise_o_t *options, QZ_tag_t *bcurve);

#ifdef __cplusplus
}
#endif
#endif
