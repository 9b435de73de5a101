/* Sweeps, spins, lofts, thickening and offsets of the QZ_ kernel.
 *
 * Operations that change a body in place keep its tag and the tags of everything that
 * survives; new faces, edges and vertices get new tags. A failed operation leaves every body
 * as it was. Tracking results (QZ_TOPOL_track_r_t, qz_base.h) and local results are kernel
 * memory released with QZ_TOPOL_track_r_f and QZ_local_r_f. */
#ifndef QZ_QZ_SWEEP_H
#define QZ_QZ_SWEEP_H
#include "qz_base.h"
#ifdef __cplusplus
extern "C" {
#endif

/* ---- error codes of these operations ---- */
enum {
  QZ_ERROR_offset_failed = 1037,     /* a surface could not be offset (e.g. a radius collapses) */
  QZ_ERROR_face_face_clash = 5032,   /* faces of the result clash (face-face check) */
  QZ_ERROR_faces_unmoved = 5034,     /* the change would leave every face where it is */
  QZ_ERROR_thicken_failed = 5035     /* the result failed the kernel's validity check */
};

/* ---- local results ---- */
enum { QZ_local_check_ok_c = 18100, QZ_local_check_no_c = 18101, QZ_local_check_failed_c = 18103 };
enum { QZ_check_fa_fa_no_c = 18340, QZ_check_fa_fa_yes_c = 18341 };
enum {
  QZ_local_status_ok_c = 21450,
  QZ_local_status_nocheck_c = 21451,   /* done without the result's validity check */
  QZ_local_status_failed_c = 21452,    /* the geometry could not be built */
  QZ_local_status_invalid_c = 21453,   /* the result failed the validity check */
  QZ_local_status_bad_thicken_c = 21460 /* the sheet could not be thickened */
};
/* A local operation's outcome: status, and the topology at fault when it is not ok. Only the
 * ok statuses mean that the bodies changed. */
typedef struct QZ_local_r_s {
  int status;
  int n_topols;
  QZ_tag_t *topols;
} QZ_local_r_t;
QZ_error_t QZ_local_r_f(QZ_local_r_t *results);

/* ---- sweep, extrude, spin ---- */
/* Sweeps a wire body into a sheet or a sheet body into a solid, in place, along the path
 * vector. laterals[i] is the face swept from the profile edge bases[i]; the profile's faces stay
 * as the start cap and the faces at the far end are new. local_check_result is
 * QZ_local_check_ok_c, QZ_local_check_failed_c (the body is then unchanged and the call still
 * answers 0) or QZ_local_check_no_c when no check was asked for. Any output may be NULL. */
QZ_error_t QZ_BODY_sweep(QZ_tag_t body, const QZ_VECTOR_t *path, QZ_logical_t local_check, int *n_laterals,
                         QZ_tag_t **laterals, QZ_tag_t **bases, int *local_check_result);

/* Spins a wire or sheet body in place about the axis by the angle (radians, right hand). A
 * full turn (|angle| within 1e-11 of 2 pi) closes on itself and leaves no caps; a profile edge
 * on the axis makes no lateral face. Outputs as for QZ_BODY_sweep. */
QZ_error_t QZ_BODY_spin(QZ_tag_t body, const QZ_AXIS1_sf_t *axis, double angle, QZ_logical_t local_check,
                        int *n_laterals, QZ_tag_t **laterals, QZ_tag_t **bases, int *local_check_result);

enum { QZ_bound_type_distance_c = 21850 };
typedef struct QZ_bound_def_s {
  int type;              /* QZ_bound_type_distance_c */
  QZ_logical_t forward;  /* false: the distance is measured against the path */
  double distance;
} QZ_bound_def_t;
typedef struct QZ_BODY_extrude_o_s {
  int o_t_version;       /* 1 */
  QZ_bound_def_t start_bound, end_bound;
} QZ_BODY_extrude_o_t;
/* A new body: the profile (wire or sheet, left unchanged) extruded along the unit path from
 * the start bound to the end bound. Tracking: one derive record per profile edge (its lateral
 * face) and per profile face (its two caps). */
QZ_error_t QZ_BODY_extrude(QZ_tag_t profile, const QZ_VECTOR_t *path, const QZ_BODY_extrude_o_t *options,
                           QZ_tag_t *body, QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);

/* A new free surface: the curve swept along the vector (a ruled surface of linear extrusion;
 * a plane for a line). */
QZ_error_t QZ_CURVE_sweep(QZ_tag_t curve, const QZ_VECTOR_t *path, QZ_tag_t *surf);

/* ---- thicken ----
 * A sheet becomes a solid in place: its faces move front along their normals and keep their
 * tags, each gets a new back face (front + back behind it) and every boundary edge a side
 * face. With the face-face check the result must not clash with itself (5032). */
QZ_error_t QZ_BODY_thicken(QZ_tag_t sheet, double front, double back, double tolerance, QZ_logical_t check_fa_fa,
                           int *n_faces, QZ_tag_t **sheet_faces, QZ_tag_t **back_faces);
/* Record of 112 bytes; only o_t_version and check_fa_fa are acted on. */
typedef struct QZ_BODY_thicken_o_s {
  int o_t_version;          /* 9 */
  int reserved_1[4];
  int check_fa_fa;          /* QZ_check_fa_fa_no_c or _yes_c */
  int repair;               /* 22040 */
  double extra[3];
  int offset_method;        /* 22150 */
  int reserved_2[4];
  int allow_disjoint;       /* 22640 */
  double blend_tolerance;
  QZ_logical_t keep_edges;
  int update;               /* 24330 */
  int self_int;             /* 22310 */
  int reserved_3[2];
  int tracking_style;       /* 24120 */
} QZ_BODY_thicken_o_t;
/* NULL options: no face-face check. Tracking: derive records face -> back face and boundary
 * edge -> side face. A thicken that fails answers 0 with a failed status and leaves the sheet. */
QZ_error_t QZ_BODY_thicken_2(QZ_tag_t sheet, double front, double back, double tolerance,
                             const QZ_BODY_thicken_o_t *options, QZ_TOPOL_track_r_t *tracking,
                             QZ_local_r_t *results);
QZ_error_t QZ_BODY_thicken_3(QZ_tag_t sheet, double front, double back, double tolerance,
                             const QZ_BODY_thicken_o_t *options, QZ_TOPOL_track_r_t *tracking,
                             QZ_local_r_t *results);

/* ---- offsets ---- */
/* Offsets a sheet or solid body in place: every face along its normal by the distance. */
QZ_error_t QZ_BODY_offset(QZ_tag_t body, double offset, double tolerance, QZ_logical_t check_fa_fa);
typedef struct QZ_BODY_offset_o_s {
  int o_t_version;          /* 11 */
  int check_fa_fa;          /* QZ_check_fa_fa_* */
  int offset_step;          /* 22150 or 22151 (accepted, not used) */
  int self_int;             /* 22310 or 22311 (accepted, not used) */
  QZ_logical_t flag;        /* accepted, not used */
  int update;               /* accepted, not used */
  int allow_disjoint;       /* accepted, not used */
  double step_tolerance;    /* accepted, not used */
  int tracking_style;       /* accepted, not used */
  int blend_style;          /* accepted, not used */
  int report;               /* accepted, not used */
  int version_token;        /* accepted, not used */
} QZ_BODY_offset_o_t;
/* Tracking: derive records old face -> offset face (the same tag). */
QZ_error_t QZ_BODY_offset_2(QZ_tag_t body, double offset, double tolerance, const QZ_BODY_offset_o_t *options,
                            QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);
/* Offsets a planar wire body (one edge or a chain) in its plane: a new wire body at the
 * distance to the left of the edge's direction seen from the normal. */
QZ_error_t QZ_BODY_offset_planar_wire(QZ_tag_t wire, double offset, const QZ_VECTOR_t *normal, QZ_tag_t edge,
                                      int *n_bodies, QZ_tag_t **bodies);
/* Moves faces of a body along their normals by their offsets; the neighbours are
 * re-intersected so the body stays closed. */
QZ_error_t QZ_FACE_offset(int n_faces, const QZ_tag_t *faces, const double *offsets, double tolerance,
                          QZ_logical_t check_fa_fa);
typedef QZ_BODY_offset_o_t QZ_FACE_offset_o_t;
QZ_error_t QZ_FACE_offset_2(int n_faces, const QZ_tag_t *faces, const double *offsets, double tolerance,
                            const QZ_FACE_offset_o_t *options, QZ_TOPOL_track_r_t *tracking,
                            QZ_local_r_t *results);
/* A new free surface at the distance along the surface normal; planes, cylinders, cones,
 * spheres and tori stay of their class. QZ_ERROR_offset_failed when a radius collapses. */
QZ_error_t QZ_SURF_offset(QZ_tag_t surf, double offset, QZ_tag_t *offset_surf);

/* ---- extension ---- */
enum { QZ_extension_distance_c = 22031, QZ_extension_values_c = 22034 };
typedef struct QZ_SURF_extend_o_s {
  int o_t_version;          /* 2 */
  int extension;            /* QZ_extension_values_c: by the four values; _distance_c: to the target */
  double values[4];         /* u low, v low, u high, v high, in model length */
  QZ_VECTOR_t target;
  QZ_logical_t flag;        /* accepted, not used */
  int shape;                /* accepted, not used */
} QZ_SURF_extend_o_t;
/* Extends a free surface in place (bounded surfaces only; unbounded ones are unchanged). */
QZ_error_t QZ_SURF_extend(QZ_tag_t surf, const QZ_SURF_extend_o_t *options);

#ifdef __cplusplus
}
#endif
#endif
