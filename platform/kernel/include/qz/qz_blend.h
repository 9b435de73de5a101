/* Blends, hollowing, face patterns and embossing of the QZ_ kernel. */
#ifndef QZ_QZ_BLEND_H
#define QZ_QZ_BLEND_H
#include "qz_base.h"
#include "qz_sweep.h"
#ifdef __cplusplus
extern "C" {
#endif

/* The call exists for its callers but this kernel does not provide the operation. */
enum { QZ_ERROR_not_implemented = 5090 };

/* ---- edge blends ----
 * Setting a blend only records it on the edge (an attribute of the definition named
 * QZ_blend_attdef_name, which follows the edge through splits, copies and transforms);
 * QZ_BODY_fix_blends then makes the blend faces of every recorded edge of a body at once.
 * An edge takes a blend only when it lies between two faces; setting a blend replaces the
 * edge's earlier one. */
#define QZ_blend_attdef_name "QZ_EDGE_BLEND"
enum { QZ_blend_constant_c = 1, QZ_blend_chamfer_c = 2, QZ_blend_variable_c = 3 };
typedef struct QZ_blend_o_s {
  int o_t_version;          /* 1 (constant, chamfer) or 2 (variable) */
  int properties;           /* accepted, not used */
  int propagate, vary, render_rib; /* accepted, not used */
  QZ_logical_t draw_fix;    /* accepted, not used */
  int ov_smooth, ov_cliff, ov_cliff_end, ov_notch; /* accepted, not used */
  double tolerance;         /* accepted, not used */
  double aux_value;         /* accepted, not used */
  int variable_token;       /* version 2 only; accepted, not used */
} QZ_blend_o_t;
/* The edges that received the blend come back (kernel memory; the array may be NULL). */
QZ_error_t QZ_EDGE_set_blend_constant(int n_edges, const QZ_tag_t *edges, double radius, const QZ_blend_o_t *options,
                                      int *n_blended, QZ_tag_t **blended);
/* range1 is measured on faces[i] (one face of edge i) when faces is given, else on the
 * edge's first face; range2 on its other face. */
QZ_error_t QZ_EDGE_set_blend_chamfer(int n_edges, const QZ_tag_t *edges, double range1, double range2,
                                     const QZ_tag_t *faces, const QZ_blend_o_t *options, int *n_blended,
                                     QZ_tag_t **blended);
/* A radius varying along the edge through the points at the positions (projected on the
 * edge). Both radius arrays must agree (one radius per point) and every shape value must be 0
 * (circular cross-section); at least two points. */
QZ_error_t QZ_EDGE_set_blend_variable(QZ_tag_t edge, int n_points, const double *radii1, const double *radii2,
                                      const double *shapes, const QZ_VECTOR_t *positions, const QZ_blend_o_t *options,
                                      int *n_blended, QZ_tag_t **blended);
/* Removes the blend recorded on the edge (none is fine). */
QZ_error_t QZ_EDGE_remove_blend(QZ_tag_t edge);

/* ---- making the blends ---- */
enum {
  QZ_blend_fault_no_fault_c = 18391, /* every blend was made */
  QZ_blend_fault_failed_c = 18392,   /* the modeller could not make the blends; body unchanged */
  QZ_blend_fault_invalid_c = 18393   /* the blended body was not valid; body unchanged */
};
/* The fields stand in the order callers fill them. Blends are made as recorded on the edges:
 * setbacks, tolerances, fixed entities and the tokens are accepted and not used. */
typedef struct QZ_BODY_fix_blends_o_s {
  int o_t_version;                      /* 22 */
  unsigned char flags_1[2];
  int tokens_1[3];                      /* trim, walls, cliff edges */
  int n_setbacks;
  const QZ_tag_t *setback_edges;
  const int *setback_ends;
  const double *setback_distances;
  int token_2;
  unsigned char flag_2;
  double angular_tolerance;
  int words_1[2];
  unsigned char flag_3;
  int words_2[2];
  unsigned char flag_4;
  int words_3[2];
  unsigned char flag_5;
  int version_token;
  double tolerance;
  int tokens_3[3];
  int words_4[6];
  int tokens_4[2];
  int words_5[3];
  int token_5;
  int words_6[3];
  int tokens_6[4];                      /* overflow, notch, unnamed-edge handling */
  int unnamed_edges;
  int n_fixed;
  const QZ_tag_t *fixed_entities;
  const int *fixed_tokens;
  int words_7[4];
  int tokens_7[2];
} QZ_BODY_fix_blends_o_t;
typedef struct QZ_FACE_array_s {
  int length;
  QZ_tag_t *array;
} QZ_FACE_array_t;
/* Makes the blend faces of every edge of the body that carries a blend, in one step; options
 * may be NULL. For blend face i: unders[i] lists the faces it runs between (three or more for
 * the patch at a vertex where blends meet) and topols[i] is the edge (or vertex) it replaced,
 * which no longer exists. Faults do not fail the call: fault says what happened and, with a
 * fault, fault_edge is the first edge whose blend could not be made (or 0) and nothing
 * changes. Release unders with QZ_FACE_array_f. Any output array pointer may be NULL.
 * With QZ_fix_blends_separate_c in place of QZ_fix_blends_attached_c as the third of tokens_3, the
 * body and its edges stay as they were (the blends stay recorded) and each blend face comes in a
 * new sheet body of its own; topols[i] is then the body's edge, still alive, and unders[i] the
 * body's faces the blend runs between.
 * Test support: arming QZ_TEST_fail_next("QZ_BODY_fix_blends:blend_edges", n) with n 3 or 5 makes
 * the next separate blend give its first blend face with n edges (a triangle on its surface, or
 * one edge split at its middle). */
enum { QZ_fix_blends_attached_c = 22720, QZ_fix_blends_separate_c = 22721 };
QZ_error_t QZ_BODY_fix_blends(QZ_tag_t body, const QZ_BODY_fix_blends_o_t *options, int *n_blends, QZ_tag_t **blends,
                              QZ_FACE_array_t **unders, QZ_tag_t **topols, int *fault, QZ_tag_t *fault_edge,
                              QZ_tag_t *fault_topol);
/* Releases the arrays of n face arrays and the outer array. */
QZ_error_t QZ_FACE_array_f(int n, QZ_FACE_array_t *arrays);

/* Face-face blends are not provided: QZ_ERROR_not_implemented, status QZ_make_blend_failed_c. */
enum { QZ_make_blend_ok_c = 17451, QZ_make_blend_failed_c = 17452 };
typedef struct QZ_FACE_make_blend_r_s {
  int status;               /* QZ_make_blend_* */
  int n_sheets;
  QZ_tag_t *sheets;
} QZ_FACE_make_blend_r_t;
QZ_error_t QZ_FACE_make_blend(int n_walls_1, const QZ_tag_t *walls_1, int n_walls_2, const QZ_tag_t *walls_2,
                              double radius, const void *options, QZ_FACE_make_blend_r_t *results);
QZ_error_t QZ_FACE_make_blend_r_f(QZ_FACE_make_blend_r_t *results);

/* ---- finding and removing blends ----
 * A blend face is a cylindrical, conical, toroidal, spherical or free-form face that meets
 * neighbours tangentially along at least two of its edges; blend faces that share an edge form
 * one blend (one result entry). */
enum {
  QZ_identify_blends_of_faces_c = 22240,    /* the blends among the faces */
  QZ_identify_blends_dependent_c = 22244    /* the blends next to the faces */
};
typedef struct QZ_FACE_identify_blends_o_s {
  int o_t_version;          /* 4 */
  int token_1, token_2;     /* accepted, not used */
  QZ_logical_t flag;        /* accepted, not used */
  double tolerance;         /* angle (radians) within which neighbours meet tangentially; 0: 1e-5 */
  int token_3, token_4;     /* accepted, not used */
} QZ_FACE_identify_blends_o_t;
typedef struct QZ_blend_faces_s {
  QZ_tag_t *faces;
  int n_faces;
} QZ_blend_faces_t;
typedef struct QZ_FACE_identify_blends_r_s {
  int n_blends;
  QZ_blend_faces_t *blends;
} QZ_FACE_identify_blends_r_t;
QZ_error_t QZ_FACE_identify_blends(int n_faces, const QZ_tag_t *faces, int identify,
                                   const QZ_FACE_identify_blends_o_t *options, QZ_FACE_identify_blends_r_t *results);
QZ_error_t QZ_FACE_identify_blends_r_f(QZ_FACE_identify_blends_r_t *results);

typedef struct QZ_FACE_delete_blends_o_s {
  int o_t_version;          /* 1 */
  int check_fa_fa;          /* QZ_check_fa_fa_* */
} QZ_FACE_delete_blends_o_t;
/* Removes the blend faces (all of one body); the faces around them grow back to meet. A result
 * that cannot be made leaves the body and answers status QZ_local_status_failed_c. Tracking:
 * one delete record of the faces. */
QZ_error_t QZ_FACE_delete_blends(int n_faces, const QZ_tag_t *faces, const QZ_FACE_delete_blends_o_t *options,
                                 QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);

/* ---- hollowing ----
 * The faces (all of one solid body) become the walls of a hollow solid: each keeps its tag
 * and gets an inner wall face at its offset (a negative offset puts the wall inside the old
 * solid) that carries copies of its attributes; every face of the body not listed is removed
 * and leaves an opening. The offsets of all faces must have one sign. */
typedef struct QZ_FACE_hollow_o_s {
  int o_t_version;          /* 7 */
  int check_fa_fa;          /* QZ_check_fa_fa_* */
  int tokens[4];            /* accepted, not used */
  QZ_logical_t flag;        /* accepted, not used */
} QZ_FACE_hollow_o_t;
/* wall_faces[i] is the inner face of faces[i] (0 when it was absorbed); the caller gives room
 * for n_faces tags. Failure: QZ_ERROR_offset_failed, body unchanged. */
QZ_error_t QZ_FACE_hollow(int n_faces, const QZ_tag_t *faces, const double *offsets, double tolerance,
                          const QZ_FACE_hollow_o_t *options, QZ_tag_t *wall_faces);
/* Pairs of each listed face and its inner face (kernel memory). */
QZ_error_t QZ_FACE_hollow_2(int n_faces, const QZ_tag_t *faces, const double *offsets, double tolerance,
                            const QZ_FACE_hollow_o_t *options, int *n_tracked, QZ_tag_t **sources,
                            QZ_tag_t **products);
/* A failure answers a local status other than ok (body unchanged); tracking: one derive record
 * per wall. */
QZ_error_t QZ_FACE_hollow_3(int n_faces, const QZ_tag_t *faces, const double *offsets, double tolerance,
                            const QZ_FACE_hollow_o_t *options, QZ_TOPOL_track_r_t *tracking,
                            QZ_local_r_t *results);

/* ---- face patterns ----
 * The faces (of one solid body) bound a feature standing on the rest of the body (a boss) or
 * cut into it (a pocket): the feature, closed by plane faces across its open edges, is placed
 * again at each transform and united with (or cut from) the body. */
enum {
  QZ_pattern_check_fa_fa_no_c = 21300, QZ_pattern_check_fa_fa_yes_c = 21301,
  QZ_pattern_check_loops_no_c = 21310, QZ_pattern_check_loops_yes_c = 21311,
  QZ_pattern_status_ok_c = 21320, QZ_pattern_status_failed_c = 21321,
  QZ_pattern_same_face_no_c = 21340, QZ_pattern_same_face_yes_c = 21341,
  QZ_pattern_coi_face_unknown_c = 21350, QZ_pattern_coi_face_yes_c = 21351,
  QZ_pattern_result_ok_c = 21360, QZ_pattern_result_merged_c = 21361, QZ_pattern_result_failed_c = 21362
};
typedef struct QZ_FACE_pattern_o_s {
  int o_t_version;          /* 6 */
  int check_loops;          /* accepted, not used */
  int check_fa_fa;          /* QZ_pattern_check_fa_fa_* */
  int same_face;            /* accepted, not used */
  int coi_face;             /* accepted, not used */
  int tokens[3];            /* accepted, not used */
} QZ_FACE_pattern_o_t;
typedef struct QZ_FACE_pattern_entry_s {
  int status;               /* QZ_pattern_status_* */
  int n_faces;
  QZ_tag_t *faces;          /* the faces of this copy in the body */
} QZ_FACE_pattern_entry_t;
typedef struct QZ_FACE_pattern_r_s {
  int result;               /* QZ_pattern_result_* */
  int n_patterns;           /* one per transform */
  QZ_FACE_pattern_entry_t *patterns;
} QZ_FACE_pattern_r_t;
/* The body changes only when every copy can be placed; otherwise result is failed and the
 * entries say which copies could not be. */
QZ_error_t QZ_FACE_pattern(int n_faces, const QZ_tag_t *faces, int n_transfs, const QZ_tag_t *transfs,
                           const QZ_FACE_pattern_o_t *options, QZ_FACE_pattern_r_t *results);
QZ_error_t QZ_FACE_pattern_r_f(QZ_FACE_pattern_r_t *results);

/* ---- embossing (not provided: QZ_ERROR_not_implemented, status failed) ---- */
typedef struct QZ_emboss_o_s {
  int o_t_version;          /* 1 */
  int tokens[4];            /* accepted, not used */
} QZ_emboss_o_t;
QZ_error_t QZ_BODY_emboss(QZ_tag_t body, QZ_tag_t tool, const QZ_emboss_o_t *options, QZ_TOPOL_track_r_t *tracking,
                          QZ_local_r_t *results);
QZ_error_t QZ_FACE_emboss(int n_faces, const QZ_tag_t *faces, QZ_tag_t tool, const QZ_emboss_o_t *options,
                          QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);

/* ---- manifold pieces and knitting ---- */
/* The separate lumps of the body (its solids, sheets and wires) as bodies: the body keeps its
 * tag on the first piece; the others are new bodies. */
QZ_error_t QZ_BODY_make_manifold_bodies(QZ_tag_t body, int *n_bodies, QZ_tag_t **bodies);

/* Knitting bodies across faces whose geometry was detached (QZ_TOPOL_detach_geom): the pattern
 * pairs the edges of such faces lying on one another in different bodies; applying it removes
 * those faces and sews the rest into one solid. */
enum { QZ_knit_status_ok_c = 15701, QZ_knit_status_failed_c = 15702 };
typedef struct QZ_knit_pattern_s {
  int n_pairs;
  QZ_tag_t *edges_1;
  QZ_tag_t *edges_2;
} QZ_knit_pattern_t;
typedef struct QZ_BODY_find_knit_pattern_o_s {
  int o_t_version;          /* 1 */
} QZ_BODY_find_knit_pattern_o_t;
/* Pairs (edges_1[i] with edges_2[i], kernel memory) the edges of the bodies' detached faces that lie on
 * an edge of another body's detached face within the sum of their precisions; *n_problems counts
 * the edges of detached faces left without a partner. */
QZ_error_t QZ_BODY_find_knit_pattern(int n_bodies, const QZ_tag_t *bodies,
                                     const QZ_BODY_find_knit_pattern_o_t *options, QZ_knit_pattern_t *pattern,
                                     int *n_problems);
typedef struct QZ_BODY_apply_knit_pattern_o_s {
  int o_t_version;          /* 2 */
  int body_type;            /* accepted, not used */
  QZ_logical_t flag_1, flag_2; /* accepted, not used */
} QZ_BODY_apply_knit_pattern_o_t;
typedef struct QZ_BODY_knit_r_s {
  int n_problems;
  QZ_tag_t *problems;
  int status;               /* QZ_knit_status_* */
} QZ_BODY_knit_r_t;
/* Removes the detached faces along the pattern's edges and sews the faces left of the body and of
 * every body the pattern names, at the largest sum of paired precisions, into one solid that keeps
 * the body's tag; the other bodies are consumed. Faces and edges that live on keep their tags
 * (paired edges merge into the first). status QZ_knit_status_ok_c, or QZ_knit_status_failed_c with
 * the edges left free in problems (kernel memory; the body itself when no single shell results)
 * and nothing changed. */
QZ_error_t QZ_BODY_apply_knit_pattern(QZ_tag_t body, const QZ_knit_pattern_t *pattern,
                                      const QZ_BODY_apply_knit_pattern_o_t *options, QZ_BODY_knit_r_t *results);

#ifdef __cplusplus
}
#endif
#endif
