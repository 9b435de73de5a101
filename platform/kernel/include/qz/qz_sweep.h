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

/* Sweeps one face of a solid in place along the path vector: the face moves by the vector (keeping
 * its tag) and the body grows by the prism it sweeps where the path leaves the body, or loses it
 * where the path enters the body. laterals[i] is the side face swept from the face's edge bases[i].
 * Check results as for QZ_BODY_sweep: with QZ_local_check_failed_c the body is unchanged. A face
 * of a sheet, a path not finite or shorter than the session precision, or a path in the face's
 * surface: QZ_ERROR_bad_argument; more than one face: QZ_ERROR_not_implemented (qz_blend.h). */
QZ_error_t QZ_FACE_sweep(int n_faces, const QZ_tag_t *faces, const QZ_VECTOR_t *path, QZ_logical_t local_check,
                         int *n_laterals, QZ_tag_t **laterals, QZ_tag_t **bases, int *local_check_result);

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
/* Tracking: derive records old face -> offset face (the same tag). A sheet whose faces all move
 * by one distance (the whole sheet, or every face of it through QZ_FACE_offset_2) is offset as a
 * whole, its free edges re-made on the offset faces; this is how the face of a one-face sheet
 * lying on a plane or a cylinder moves. */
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

typedef struct QZ_BODY_extend_o_s {
  int o_t_version;          /* 8 */
  QZ_logical_t flag;        /* accepted, not used */
  int extension_type;       /* accepted, not used */
  int extension_shape;      /* accepted, not used */
  double distance;          /* how far each edge moves out along its face */
  double value;             /* accepted, not used */
  int tokens[7];            /* accepted, not used */
} QZ_BODY_extend_o_t;
/* Extends a sheet body's faces across the listed boundary edges (all of them when n_edges is
 * 0; edges between two faces are passed over): each edge moves out along its face by the
 * distance and its neighbours follow, every tag is kept. Faces of planes and cylinders only;
 * others answer the failed local status with the body unchanged. Tracking: a derive record
 * edge -> edge per extended edge. */
QZ_error_t QZ_BODY_extend(QZ_tag_t body, int n_edges, const QZ_tag_t *edges, const QZ_BODY_extend_o_t *options,
                          QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);


/* ---- sweeps along a path and lofts ----
 * Profiles are wire bodies (open or closed chains of edges) or sheet bodies of one face with
 * one loop; a sheet profile gives a solid, a wire profile a sheet. The profiles are left as
 * they are and the result is a new body. A refusal answers 0 with its status in the results
 * record and makes no body. */
enum {
  QZ_sweep_status_ok_c = 21580,
  QZ_sweep_status_bad_path_c = 21581,     /* the path is not one chain of edges */
  QZ_sweep_status_bad_profile_c = 21582,  /* a profile is not a chain or a one-loop sheet */
  QZ_sweep_status_failed_c = 21583,       /* the swept geometry could not be built */
  QZ_sweep_status_invalid_c = 21584,      /* the result failed the validity check */
  QZ_sweep_status_unsupported_c = 21586,  /* guides, some uses of laws (qz_ext.h): not provided */
  QZ_sweep_status_bad_vertex_c = 21587,   /* a path or matched vertex is not on its path or profile */
  QZ_sweep_status_unmatched_c = 21588     /* the profiles' vertices cannot be matched */
};
enum {
  QZ_loft_status_ok_c = 21550,
  QZ_loft_status_failed_c = 21551,        /* the lofted geometry could not be built */
  QZ_loft_status_bad_profile_c = 21552,   /* a profile is not a chain or a one-loop sheet */
  QZ_loft_status_invalid_c = 21553,       /* the result failed the validity check */
  QZ_loft_status_unsupported_c = 21554,   /* periodic lofts, guides, clamps: not provided */
  QZ_loft_status_bad_vertex_c = 21555,    /* a start or matched vertex is not on its profile */
  QZ_loft_status_unmatched_c = 21556      /* the profiles' vertices cannot be matched */
};
/* Alignment: normal turns the profile with the path; parallel keeps its orientation. */
enum { QZ_sweep_alignment_normal_c = 21560, QZ_sweep_alignment_parallel_c = 21561 };
enum { QZ_sweep_simplify_yes_c = 21520, QZ_sweep_simplify_no_c = 21521 };
enum { QZ_sweep_law_none_c = 21570, QZ_sweep_law_at_vertices_c = 21571, QZ_sweep_law_function_c = 21572 };

/* A vertex of one profile and the vertex of the next profile that it joins along the sides. */
typedef struct QZ_vertex_pair_s { QZ_tag_t vertex, matched_vertex; } QZ_vertex_pair_t;
/* The pairs of one gap: profile is the first profile of the gap. */
typedef struct QZ_vertex_matches_s {
  QZ_tag_t profile;
  int n_pairs;
  QZ_vertex_pair_t *pairs;
} QZ_vertex_matches_t;

/* A twist or scale law; how the sweeps follow them: qz_ext.h. */
typedef struct QZ_sweep_law_s {
  int law_type;               /* QZ_sweep_law_*_c */
  int n_vertices;
  const QZ_tag_t *vertices;
  const double *values;
  int degree, n_law_values, dimension;  /* the law function as a B-spline law */
  QZ_logical_t law_flag;
  const double *law_values;
  int n_knots;
  const int *knot_mult;
  const double *knots;
  int knot_type;              /* 8500 */
  QZ_logical_t closed, periodic;
} QZ_sweep_law_t;

typedef struct QZ_BODY_make_swept_body_o_s {
  int o_t_version;            /* 8 */
  int alignment;              /* QZ_sweep_alignment_*_c */
  int simplify;               /* QZ_sweep_simplify_*_c: analytic faces where they fit */
  int topology_form;          /* 21830..21832: accepted, not used */
  QZ_sweep_law_t twist, scale;
  int update;                 /* 22210..22213: accepted, not used */
  double tolerance;
  QZ_logical_t flag_1, flag_2; /* accepted, not used */
  int scale_type;             /* 22542, or 22541 with a scale law */
  QZ_VECTOR_t scale_point;
  int n_path_vertices;        /* vertices the path keeps: accepted, not used */
  const QZ_tag_t *path_vertices;
} QZ_BODY_make_swept_body_o_t;

typedef struct QZ_BODY_make_swept_body_2_o_s {
  int o_t_version;            /* 12 */
  int alignment, simplify, topology_form;
  int n_path_vertices;        /* vertices where the path bends: accepted, not used */
  const QZ_tag_t *path_vertices;
  int n_matches;              /* one entry per gap between consecutive profiles */
  const QZ_vertex_matches_t *matches;
  QZ_sweep_law_t twist;
  QZ_logical_t twist_flag;
  QZ_VECTOR_t twist_direction;
  QZ_sweep_law_t scale;
  int scale_type;
  QZ_VECTOR_t scale_point;
  int token_1;                /* 24310 */
  double tolerance;
  QZ_logical_t flag_1, flag_2, flag_3;
  QZ_logical_t have_lock_direction; /* the profile's binormal stays along lock_direction */
  QZ_VECTOR_t lock_direction;
  int token_2, token_3;       /* 23600, 23150 */
  int n_guides;               /* guides are not provided: a non-zero count refuses */
  const QZ_tag_t *guides;
  const void *guide_records;
  int n_conditions;           /* profile end conditions: accepted, not used */
  const void *conditions;
  const int *condition_profiles;
  int reserved[8];
} QZ_BODY_make_swept_body_2_o_t;

/* Tracking: a derive record per profile edge (the faces swept from it) and per sheet profile
 * face (the start cap, then the end cap). faults names the entities at fault on a refusal. */
typedef struct QZ_BODY_swept_r_s {
  int status;                 /* QZ_sweep_status_*_c */
  int n_faults;
  QZ_tag_t *faults;
  QZ_tag_t body;
  QZ_TOPOL_track_r_t tracking;
  int reserved[3];
} QZ_BODY_swept_r_t;
QZ_error_t QZ_BODY_swept_r_f(QZ_BODY_swept_r_t *results);

/* Sweeps the profile along the path wire. The profile stays where it is and is taken to lie
 * at path_vertex, a vertex of the path; the whole path is swept, corners mitred. */
QZ_error_t QZ_BODY_make_swept_body(QZ_tag_t profile, QZ_tag_t path, QZ_tag_t path_vertex,
                                   const QZ_BODY_make_swept_body_o_t *options, QZ_BODY_swept_r_t *results);
/* Several profiles, profile i at path_vertices[i]; the profiles' vertices are joined in order
 * from their first vertices unless the matches say otherwise. */
QZ_error_t QZ_BODY_make_swept_body_2(int n_profiles, const QZ_tag_t *profiles, QZ_tag_t path,
                                     const QZ_tag_t *path_vertices, const QZ_BODY_make_swept_body_2_o_t *options,
                                     QZ_BODY_swept_r_t *results);

typedef struct QZ_BODY_make_swept_tool_o_s {
  int o_t_version;            /* 1 */
  QZ_logical_t have_lock_direction;
  QZ_VECTOR_t lock_direction;
  double tolerance;
} QZ_BODY_make_swept_tool_o_t;
/* statuses is empty when the tool was made. */
typedef struct QZ_BODY_swept_tool_r_s {
  int n_statuses;
  int *statuses;              /* QZ_sweep_status_*_c */
  QZ_tag_t body;
} QZ_BODY_swept_tool_r_t;
QZ_error_t QZ_BODY_swept_tool_r_f(QZ_BODY_swept_tool_r_t *results);
/* The volume a tool profile (wire or one-loop sheet) covers when it moves along the path
 * without turning, starting from where it lies; a solid tool refuses (bad profile). */
QZ_error_t QZ_BODY_make_swept_tool(QZ_tag_t tool, QZ_tag_t path, const QZ_BODY_make_swept_tool_o_t *options,
                                   QZ_BODY_swept_tool_r_t *results);

/* Record of 288 bytes; update sits at byte 268. */
typedef struct QZ_BODY_make_lofted_body_o_s {
  int o_t_version;            /* 15 */
  int periodic;               /* QZ_PARAM_periodic_no_c (yes refuses) */
  int start_derivative, start_clamp;  /* 21531, 21540 (no clamp); clamps refuse */
  int end_derivative, end_clamp;
  int simplify;               /* QZ_sweep_simplify_*_c */
  int topology_form;          /* 21831: accepted, not used */
  int n_guide_wires;          /* guides refuse */
  const QZ_tag_t *guide_wires;
  int n_matches;
  const QZ_vertex_matches_t *matches;
  double tolerance;
  QZ_logical_t minimise_tolerance;
  int reserved[48];
  int update;                 /* 22520..22523: accepted, not used */
  int version_token;          /* 22770 or 22771 */
  int token;                  /* 23020 */
  int reserved_2[2];
} QZ_BODY_make_lofted_body_o_t;
/* Tracking: a derive record per edge of the first profile (the side faces lofted from it). */
typedef struct QZ_BODY_lofted_r_s {
  int status;                 /* QZ_loft_status_*_c */
  QZ_tag_t fault;
  QZ_tag_t body;
  QZ_TOPOL_track_r_t tracking;
  int reserved[3];
} QZ_BODY_lofted_r_t;
QZ_error_t QZ_BODY_lofted_r_f(QZ_BODY_lofted_r_t *results);
/* Lofts through the profiles in order, each from its start vertex (NULL: its first vertex);
 * vertices are joined in order from the start vertices unless the matches say otherwise.
 * Sheet profiles give a solid. */
QZ_error_t QZ_BODY_make_lofted_body(int n_profiles, const QZ_tag_t *profiles, const QZ_tag_t *start_vertices,
                                    const QZ_BODY_make_lofted_body_o_t *options, QZ_BODY_lofted_r_t *results);

#ifdef __cplusplus
}
#endif
#endif
