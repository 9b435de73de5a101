/* Geometry and transforms of the QZ_ kernel. Geometry attached to topology (a face's
 * surface, an edge's curve, a vertex's point) has its own tag, kept while the owner lives;
 * geometry made by the *_create functions is free until attached or added to a part. */
#ifndef QZ_QZ_GEOM_H
#define QZ_QZ_GEOM_H
#include "qz_base.h"
#ifdef __cplusplus
extern "C" {
#endif

typedef struct QZ_POINT_sf_s { QZ_VECTOR_t position; } QZ_POINT_sf_t;
typedef struct QZ_LINE_sf_s { QZ_AXIS1_sf_t basis_set; } QZ_LINE_sf_t;
typedef struct QZ_CIRCLE_sf_s { QZ_AXIS2_sf_t basis_set; double radius; } QZ_CIRCLE_sf_t;
/* R1 along the reference direction, R2 across it. */
typedef struct QZ_ELLIPSE_sf_s { QZ_AXIS2_sf_t basis_set; double R1; double R2; } QZ_ELLIPSE_sf_t;
typedef struct QZ_PLANE_sf_s { QZ_AXIS2_sf_t basis_set; } QZ_PLANE_sf_t;
typedef struct QZ_CYL_sf_s { QZ_AXIS2_sf_t basis_set; double radius; } QZ_CYL_sf_t;
/* radius at the location; the radius grows along the axis by tan(semi_angle). */
typedef struct QZ_CONE_sf_s { QZ_AXIS2_sf_t basis_set; double radius; double semi_angle; } QZ_CONE_sf_t;
typedef struct QZ_SPHERE_sf_s { QZ_AXIS2_sf_t basis_set; double radius; } QZ_SPHERE_sf_t;
typedef struct QZ_TORUS_sf_s { QZ_AXIS2_sf_t basis_set; double major_radius; double minor_radius; } QZ_TORUS_sf_t;

enum { QZ_BCURVE_form_unset_c = 8650, QZ_BCURVE_form_arbitrary_c = 8651 };
enum {
  QZ_knot_unset_c = 8500, QZ_knot_non_uniform_c = 8501, QZ_knot_uniform_c = 8502, QZ_knot_quasi_uniform_c = 8503,
  QZ_knot_piecewise_bezier_c = 8504, QZ_knot_bezier_ends_c = 8505
};
/* Standard form of a B-curve: vertex_dim is 3, or 4 for a rational curve whose vertices are
 * (x.w, y.w, z.w, w); knots are the distinct values with their multiplicities. Arrays read
 * back by QZ_BCURVE_ask are kernel memory. */
typedef struct QZ_BCURVE_sf_s {
  int degree;
  int n_vertices;
  int vertex_dim;
  QZ_logical_t is_rational;
  double *vertex;
  int form;
  int n_knots;
  int *knot_mult;
  double *knot;
  int knot_type;
  QZ_logical_t is_periodic;
  QZ_logical_t is_closed;
  QZ_logical_t self_intersecting;
} QZ_BCURVE_sf_t;
/* Vertices run with u fastest: vertex (i_u, i_v) starts at ((i_v * n_u_vertices) + i_u) * vertex_dim. */
typedef struct QZ_BSURF_sf_s {
  int u_degree, v_degree;
  int n_u_vertices, n_v_vertices;
  int vertex_dim;
  QZ_logical_t is_rational;
  double *vertex;
  int form;
  int n_u_knots, n_v_knots;
  int *u_knot_mult, *v_knot_mult;
  double *u_knot, *v_knot;
  int u_knot_type, v_knot_type;
  QZ_logical_t is_u_periodic, is_v_periodic;
  QZ_logical_t is_u_closed, is_v_closed;
  QZ_logical_t self_intersecting;
  QZ_logical_t convexity;
} QZ_BSURF_sf_t;

QZ_error_t QZ_POINT_create(const QZ_POINT_sf_t *sf, QZ_tag_t *point);
QZ_error_t QZ_POINT_ask(QZ_tag_t point, QZ_POINT_sf_t *sf);
QZ_error_t QZ_LINE_create(const QZ_LINE_sf_t *sf, QZ_tag_t *line);
QZ_error_t QZ_LINE_ask(QZ_tag_t line, QZ_LINE_sf_t *sf);
QZ_error_t QZ_CIRCLE_create(const QZ_CIRCLE_sf_t *sf, QZ_tag_t *circle);
QZ_error_t QZ_CIRCLE_ask(QZ_tag_t circle, QZ_CIRCLE_sf_t *sf);
QZ_error_t QZ_ELLIPSE_create(const QZ_ELLIPSE_sf_t *sf, QZ_tag_t *ellipse);
QZ_error_t QZ_ELLIPSE_ask(QZ_tag_t ellipse, QZ_ELLIPSE_sf_t *sf);
QZ_error_t QZ_BCURVE_create(const QZ_BCURVE_sf_t *sf, QZ_tag_t *bcurve);
/* The arrays of sf are kernel memory: release each with QZ_MEMORY_free. */
QZ_error_t QZ_BCURVE_ask(QZ_tag_t bcurve, QZ_BCURVE_sf_t *sf);
QZ_error_t QZ_PLANE_create(const QZ_PLANE_sf_t *sf, QZ_tag_t *plane);
QZ_error_t QZ_PLANE_ask(QZ_tag_t plane, QZ_PLANE_sf_t *sf);
QZ_error_t QZ_CYL_create(const QZ_CYL_sf_t *sf, QZ_tag_t *cyl);
QZ_error_t QZ_CYL_ask(QZ_tag_t cyl, QZ_CYL_sf_t *sf);
QZ_error_t QZ_CONE_create(const QZ_CONE_sf_t *sf, QZ_tag_t *cone);
QZ_error_t QZ_CONE_ask(QZ_tag_t cone, QZ_CONE_sf_t *sf);
QZ_error_t QZ_SPHERE_create(const QZ_SPHERE_sf_t *sf, QZ_tag_t *sphere);
QZ_error_t QZ_SPHERE_ask(QZ_tag_t sphere, QZ_SPHERE_sf_t *sf);
QZ_error_t QZ_TORUS_create(const QZ_TORUS_sf_t *sf, QZ_tag_t *torus);
QZ_error_t QZ_TORUS_ask(QZ_tag_t torus, QZ_TORUS_sf_t *sf);
QZ_error_t QZ_BSURF_create(const QZ_BSURF_sf_t *sf, QZ_tag_t *bsurf);
QZ_error_t QZ_BSURF_ask(QZ_tag_t bsurf, QZ_BSURF_sf_t *sf);

/* ---- curves ---- */
enum { QZ_PARAM_periodic_no_c = 18020, QZ_PARAM_periodic_yes_c = 18021 };
enum { QZ_PARAM_open_c = 18002, QZ_PARAM_closed_c = 18003 };
typedef struct QZ_PARAM_sf_s {
  QZ_INTERVAL_t range;
  int periodic; /* QZ_PARAM_periodic_no_c or _yes_c */
  int closure;  /* QZ_PARAM_open_c or _closed_c */
} QZ_PARAM_sf_t;
/* p[0] is the position, p[k] the k-th derivative; p holds n_derivs + 1 vectors. */
QZ_error_t QZ_CURVE_eval(QZ_tag_t curve, double t, int n_derivs, QZ_VECTOR_t *p);
QZ_error_t QZ_CURVE_eval_with_tangent(QZ_tag_t curve, double t, int n_derivs, QZ_VECTOR_t *p, QZ_VECTOR_t *tangent);
QZ_error_t QZ_CURVE_ask_interval(QZ_tag_t curve, QZ_INTERVAL_t *interval);
QZ_error_t QZ_CURVE_ask_param(QZ_tag_t curve, QZ_PARAM_sf_t *param);
/* QZ_ERROR_not_on_surface when the position is farther than the session precision. */
QZ_error_t QZ_CURVE_parameterise_vector(QZ_tag_t curve, const QZ_VECTOR_t *position, double *t);
QZ_error_t QZ_CURVE_find_length(QZ_tag_t curve, const QZ_INTERVAL_t *interval, double *length);
/* The interval between two positions on the curve (each must lie on it). */
QZ_error_t QZ_CURVE_find_vector_interval(QZ_tag_t curve, const QZ_VECTOR_t *start, const QZ_VECTOR_t *end,
                                         QZ_INTERVAL_t *interval);

/* ---- trimmed curves ----
 * A trimmed curve (class QZ_CLASS_trcurve) is a piece of a basis curve between two parameters;
 * it evaluates with the basis curve's parameters over [parm_1, parm_2]. */
typedef struct QZ_TRCURVE_sf_s {
  QZ_tag_t basis_curve;
  QZ_VECTOR_t point_1;  /* the basis curve at parm_1 and at parm_2 (read back; not used to make one) */
  QZ_VECTOR_t point_2;
  double parm_1;
  double parm_2;        /* above parm_1; a periodic basis may be taken across its seam */
} QZ_TRCURVE_sf_t;
/* A new free trimmed curve of a copy of the basis curve (a bounded curve, trimmed curves excepted).
 * An interval outside a bounded basis or not increasing: QZ_ERROR_bad_argument. */
QZ_error_t QZ_TRCURVE_create(const QZ_TRCURVE_sf_t *sf, QZ_tag_t *trcurve);
/* The basis (a new free copy), the trim parameters and the points there. */
QZ_error_t QZ_TRCURVE_ask(QZ_tag_t trcurve, QZ_TRCURVE_sf_t *sf);

/* ---- points along curves and their boxes ---- */
typedef struct QZ_CURVE_output_vectors_o_s {
  int flag;                 /* accepted: parameters come back whenever params is given */
  double chord_tolerance;   /* largest gap between the curve and a chord; <= 0: a thousandth of its length */
  double angle_tolerance;   /* largest turn of the tangent along a chord, radians; <= 0: no limit */
  double max_chord_length;  /* <= 0: no limit */
} QZ_CURVE_output_vectors_o_t;
/* Points along the curve over the interval, in order, with their parameters (kernel memory; each
 * array may be NULL): every chord keeps the limits, and the first and last points are the curve's
 * points at the interval's ends exactly. NULL options: the default chordal tolerance alone. */
QZ_error_t QZ_CURVE_output_vectors(QZ_tag_t curve, const QZ_INTERVAL_t *interval,
                                   const QZ_CURVE_output_vectors_o_t *options, int *n_vectors, QZ_VECTOR_t **vectors,
                                   double **params);
/* The smallest radius of curvature of the curve over the interval (inside the curve's range) and
 * the parameter t where it is reached (t may be NULL). *found is false, with radius and t 0, when
 * the curve does not bend there: a line, or a straight stretch of a spline (a radius above 1e9
 * counts as straight). A B-curve is searched span by span between its knots, so a sharp bend
 * inside one span is found; the ends of the interval count. */
QZ_error_t QZ_CURVE_find_min_radius(QZ_tag_t curve, const QZ_INTERVAL_t *interval, QZ_logical_t *found,
                                    double *radius, double *t);
/* A box around the curve over the interval, aligned with the curve rather than the axes: its centre
 * is the location, ref_direction the side of the largest half-size, axis that of the smallest. */
typedef struct QZ_NABOX_sf_s {
  QZ_AXIS2_sf_t basis_set;
  double half_sizes[3];     /* along ref_direction, axis x ref_direction, axis */
} QZ_NABOX_sf_t;
QZ_error_t QZ_CURVE_find_non_aligned_box(QZ_tag_t curve, const QZ_INTERVAL_t *interval, QZ_NABOX_sf_t *box);

/* ---- surfaces ---- */
/* p holds (n_u_derivs + 1) * (n_v_derivs + 1) vectors, u fastest: p[i_v * (n_u_derivs + 1) + i_u].
 * triangular is accepted but the whole rectangle is always written, so p must hold all of it. */
QZ_error_t QZ_SURF_eval(QZ_tag_t surf, QZ_UV_t uv, int n_u_derivs, int n_v_derivs, QZ_logical_t triangular,
                        QZ_VECTOR_t *p);
QZ_error_t QZ_SURF_eval_with_normal(QZ_tag_t surf, QZ_UV_t uv, int n_u_derivs, int n_v_derivs,
                                    QZ_logical_t triangular, QZ_VECTOR_t *p, QZ_VECTOR_t *normal);
/* Principal directions d1, d2 with curvatures k1 >= k2 (signed: positive when the surface
 * bends away from its normal). */
QZ_error_t QZ_SURF_eval_curvature(QZ_tag_t surf, QZ_UV_t uv, QZ_VECTOR_t *normal, QZ_VECTOR_t *d1, QZ_VECTOR_t *d2,
                                  double *k1, double *k2);
QZ_error_t QZ_SURF_parameterise_vector(QZ_tag_t surf, const QZ_VECTOR_t *position, QZ_UV_t *uv);
QZ_error_t QZ_SURF_ask_uvbox(QZ_tag_t surf, QZ_UVBOX_t *uvbox);
/* A new free curve: the surface's line of constant u (running in v) or of constant v (running
 * in u), parameterised as the surface is along it. Unbounded surfaces give unbounded curves. */
QZ_error_t QZ_SURF_make_curve_u_isoparam(QZ_tag_t surf, double u, QZ_tag_t *curve);
QZ_error_t QZ_SURF_make_curve_v_isoparam(QZ_tag_t surf, double v, QZ_tag_t *curve);

/* ---- curves on surfaces ----
 * An SP-curve (class QZ_CLASS_spcurve) is a 2-D curve in a surface's (u, v) together with the
 * 3-D curve it traces there; it evaluates, is parameterised and measures like a B-curve with
 * the 2-D curve's parameters. A 2-D B-curve is a B-curve in the plane z = 0 whose x and y are
 * u and v. Copies of free SP-curves stay SP-curves; transforms and edges get their 3-D form. */
typedef struct QZ_SPCURVE_sf_s {
  QZ_tag_t surface;
  QZ_tag_t curve;           /* the 2-D B-curve */
} QZ_SPCURVE_sf_t;
/* The 3-D form is approximated within 1e-7 where the surface allows it, else within 1e-5
 * (QZ_ERROR_modelling_failure when neither is reached). The curve must lie in z = 0
 * (QZ_ERROR_bad_argument). */
QZ_error_t QZ_SPCURVE_create(const QZ_SPCURVE_sf_t *sf, QZ_tag_t *spcurve);
/* New free copies of the surface and of the 2-D curve as a B-curve in z = 0. */
QZ_error_t QZ_SPCURVE_ask(QZ_tag_t spcurve, QZ_SPCURVE_sf_t *sf);

typedef struct QZ_CURVE_make_spcurves_o_s {
  int o_t_version;          /* 1 */
  double tolerance;         /* how far the curve may lie off the surface and the result off the curve; 0: 1e-5 */
} QZ_CURVE_make_spcurves_o_t;
/* The curve over the interval laid on the surface: its 2-D curve in (u, v) is the projection of
 * the curve, its 3-D form the approximation of that, both within the tolerance. Either one
 * SP-curve over the interval results, or none (n_spcurves 0, success) when the curve leaves the
 * surface or no approximation reaches the tolerance. spcurves and intervals (each may be NULL)
 * are kernel memory of n_spcurves entries; the interval is the SP-curve's, which runs as the
 * curve does. An interval outside a bounded curve's, reversed or empty: QZ_ERROR_bad_argument.
 * NULL options: the default tolerance. */
QZ_error_t QZ_CURVE_make_spcurves(QZ_tag_t curve, const QZ_INTERVAL_t *interval, QZ_tag_t surf,
                                  const QZ_CURVE_make_spcurves_o_t *options, int *n_spcurves, QZ_tag_t **spcurves,
                                  QZ_INTERVAL_t **intervals);

/* ---- transforms ----
 * matrix[i][j]: row i, column j, applied to column vectors; matrix[0..2][3] is the
 * translation and row 3 is (0, 0, 0, 1). */
typedef struct QZ_TRANSF_sf_s { double matrix[4][4]; } QZ_TRANSF_sf_t;
QZ_error_t QZ_TRANSF_create(const QZ_TRANSF_sf_t *sf, QZ_tag_t *transf);
QZ_error_t QZ_TRANSF_ask(QZ_tag_t transf, QZ_TRANSF_sf_t *sf);
QZ_error_t QZ_TRANSF_create_translation(const QZ_VECTOR_t *translation, QZ_tag_t *transf);
/* Right-hand rotation by angle about the axis through the position. */
QZ_error_t QZ_TRANSF_create_rotation(const QZ_VECTOR_t *position, const QZ_VECTOR_t *axis, double angle,
                                     QZ_tag_t *transf);
QZ_error_t QZ_TRANSF_create_reflection(const QZ_VECTOR_t *position, const QZ_VECTOR_t *normal, QZ_tag_t *transf);
QZ_error_t QZ_TRANSF_create_equal_scale(const QZ_VECTOR_t *position, double scale, QZ_tag_t *transf);
/* The rotation from model coordinates into those of a viewer looking along the direction: the
 * direction becomes -z, model +z (or +y when looking along z) comes out upwards. */
QZ_error_t QZ_VECTOR_make_view_transf(const QZ_VECTOR_t *view_direction, QZ_tag_t *transf);
/* The transform that applies first, then second. */
QZ_error_t QZ_TRANSF_transform(QZ_tag_t first, QZ_tag_t second, QZ_tag_t *transf);
/* Moves a position. */
QZ_error_t QZ_VECTOR_transform(const QZ_VECTOR_t *vector, QZ_tag_t transf, QZ_VECTOR_t *transformed);
/* A new free geometry: the given one moved by the transform. */
QZ_error_t QZ_GEOM_transform(QZ_tag_t geom, QZ_tag_t transf, double tolerance, QZ_tag_t *transformed);
/* Deletes one free geometry (construction geometry leaves its part); geometry attached to
 * topology answers QZ_ERROR_wrong_class. */
QZ_error_t QZ_GEOM_delete_single(QZ_tag_t geom);

/* ---- vectors ---- */
QZ_error_t QZ_VECTOR_normalise(const QZ_VECTOR_t *vector, QZ_VECTOR_t *unit);
/* A unit vector square to the first; when the second is given, square to both when they are
 * not parallel. */
QZ_error_t QZ_VECTOR_perpendicular(const QZ_VECTOR_t *vector1, const QZ_VECTOR_t *vector2, QZ_VECTOR_t *perp);
QZ_error_t QZ_VECTOR_is_equal(const QZ_VECTOR_t *vector1, const QZ_VECTOR_t *vector2, QZ_logical_t *is_equal);
QZ_error_t QZ_VECTOR_is_parallel(const QZ_VECTOR_t *vector1, const QZ_VECTOR_t *vector2, QZ_logical_t *is_parallel);

/* ---- construction geometry of a part (a body) ---- */
QZ_error_t QZ_PART_add_geoms(QZ_tag_t part, int n_geoms, const QZ_tag_t *geoms);
QZ_error_t QZ_PART_remove_geoms(QZ_tag_t part, int n_geoms, const QZ_tag_t *geoms);
QZ_error_t QZ_PART_ask_geoms(QZ_tag_t part, int *n_geoms, QZ_tag_t **geoms);

#ifdef __cplusplus
}
#endif
#endif
