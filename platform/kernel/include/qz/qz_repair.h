/* Hole filling, faces from wires, surface attachment and solids from faces of the QZ_ kernel. */
#ifndef QZ_QZ_REPAIR_H
#define QZ_QZ_REPAIR_H
#include "qz_base.h"
#ifdef __cplusplus
extern "C" {
#endif

enum {
  QZ_ERROR_cant_fit = 77 /* no surface can be fitted to the face's boundary */
};

/* ---- faces from wires ----
 * The wire body becomes a sheet (its tag, edges and vertices keep their tags): for each given
 * edge, a face bounded by the closed loop of the wire through that edge. With senses[i] true
 * the face's normal follows the right-hand rule along edge i's direction; false turns it over
 * (NULL senses: all true). shared_loop[i] >= 0 puts the loop of edge i into the face made for
 * edge shared_loop[i] (an earlier index) as a hole; -1 (or NULL shared_loop) gives the loop a
 * face of its own. The surface is the loop's plane, or a fitted surface when the loop is not
 * planar; the face has no surface (QZ_FACE_ask_surf answers 0) until QZ_FACE_attach_surfs or
 * QZ_FACE_attach_surf_fitting gives it one, though enquiries of its shape answer meanwhile. new_faces (room for n_edges tags, may be NULL) receives each edge's face; an edge of
 * a loop handled earlier in the call receives that loop's face. A loop that is not closed
 * answers QZ_ERROR_not_connected. */
QZ_error_t QZ_EDGE_make_faces_from_wire(int n_edges, const QZ_tag_t *edges, const QZ_logical_t *senses,
                                        const int *shared_loop, QZ_tag_t *new_faces);

/* ---- surfaces of faces ----
 * Each face moves onto a copy of its surface (the free surface stays free); with senses[i]
 * true the face's normal is the surface's normal, false the opposite (NULL senses: all true).
 * A face with a surface is turned over as the sense needs. A face without one (made from a wire,
 * or whose geometry was detached) keeps the way its loops run: a sense that makes them run
 * clockwise about the normal leaves a face that QZ_FACE_check reports with 13826.
 * The face's edges and vertices follow, and every tag is kept. */
QZ_error_t QZ_FACE_attach_surfs(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *surfs, const QZ_logical_t *senses);
/* The face moves onto a surface fitted to its edges: their plane when they lie in one, else a
 * smooth surface spanning its loop (a face with holes then answers QZ_ERROR_cant_fit). The
 * face's loops run as they did and every tag is kept; its normal takes the side they give by the
 * right-hand rule when they run with the rest of its shell (each edge it shares with another face
 * used once each way), else it keeps its side. With local_check
 * the face is checked afterwards: *local_check_result is QZ_local_check_ok_c or
 * QZ_local_check_failed_c (qz_sweep.h; the fit is kept either way), without it
 * QZ_local_check_no_c. QZ_ERROR_cant_fit when no surface can be made. */
QZ_error_t QZ_FACE_attach_surf_fitting(QZ_tag_t face, QZ_logical_t local_check, int *local_check_result);
/* A fit of the face (three or four sides, or more where a run of sides held by no face makes one
 * side) held tangent, along each of its edges that runs on edges[i] (an edge of any body), to
 * faces[i], a face of that edge: the face's normal there is the support's, up to sign. Its edges
 * stay where they are. QZ_ERROR_cant_fit when no such surface holds the edges. */
QZ_error_t QZ_FACE_attach_surf_fitting_tangent(QZ_tag_t face, int n_supports, const QZ_tag_t *edges,
                                              const QZ_tag_t *faces);

/* ---- hole filling ---- */
enum {
  QZ_fill_hole_style_auto_c = 22102,      /* the loop's plane when planar, else a fitted surface */
  QZ_fill_hole_method_0_c = 22610,        /* fill methods of successive releases: */
  QZ_fill_hole_method_1_c = 22611,        /*   accepted, this kernel has one method */
  QZ_fill_hole_method_3_c = 22613,
  QZ_fill_hole_method_4_c = 22614,
  QZ_fill_hole_method_5_c = 22615,
  QZ_fill_hole_boundary_0_c = 22740,      /* boundary handling of successive releases: */
  QZ_fill_hole_boundary_1_c = 22741       /*   accepted, not used */
};
/* Fill statuses. */
enum {
  QZ_fill_hole_ok_c = 22080,
  QZ_fill_hole_failed_c = 22090,
  QZ_fill_hole_not_closed_c = 22091,      /* the edges do not form closed loops */
  QZ_fill_hole_not_boundary_c = 22092,    /* an edge is not on the sheet's open boundary */
  QZ_fill_hole_no_surface_c = 22093,      /* no surface spans a loop */
  QZ_fill_hole_bad_result_c = 22094       /* the filled body fails the kernel's check */
};
typedef struct QZ_BODY_fill_hole_o_s {
  int o_t_version;                /* 4 */
  int fill_style;                 /* QZ_fill_hole_style_auto_c (the only style) */
  int max_faces;                  /* accepted, not used (0: no limit) */
  int check_fa_fa;                /* QZ_check_fa_fa_yes_c: the filled body must have no clashing faces */
  QZ_logical_t match_tangents;    /* accepted, not used: fills meet the sheet at position only */
  const QZ_tag_t *support_edges;  /* accepted, not used */
  int n_support_edges;
  int vertex_handling;            /* accepted, not used (22370) */
  int fill_method;                /* QZ_fill_hole_method_*_c */
  int boundary_method;            /* QZ_fill_hole_boundary_*_c */
} QZ_BODY_fill_hole_o_t;
/* Fills the holes of a sheet bounded by the edges (laminar edges forming closed loops): a new
 * body is made, a copy of the sheet with one new face per loop; the sheet itself is unchanged.
 * *status is QZ_fill_hole_ok_c or the reason nothing was made (the call still succeeds). The
 * tracking (may be NULL) has one QZ_TOPOL_track_derive_c record per loop: the loop's edges as
 * originals, the new face as product. On a failure status, n_faults/faults (may be NULL; kernel
 * memory) name the edges that could not be filled. NULL options are the defaults. */
QZ_error_t QZ_BODY_fill_hole(QZ_tag_t body, int n_edges, const QZ_tag_t *edges, double tolerance,
                             const QZ_BODY_fill_hole_o_t *options, QZ_TOPOL_track_r_t *tracking, int *status,
                             int *n_faults, QZ_tag_t **faults);

/* ---- solids from faces ----
 * heal is one of QZ_FACE_heal_*_c (qz_boolean.h): QZ_FACE_heal_no_c accepts only faces that
 * close up by themselves; QZ_FACE_heal_cap_c closes each open loop with a planar face; the
 * other tokens close it with its plane or, when not planar, a fitted surface. A loop that
 * cannot be closed answers QZ_ERROR_modelling_failure and nothing is made. */

/* New solid bodies from copies of the faces (all of one body; their attributes are copied),
 * one per connected set. With local_check each body is checked: check_results[i] (kernel
 * memory, may be NULL) is QZ_local_check_ok_c or QZ_local_check_failed_c (the body is still
 * made), without it QZ_local_check_no_c. */
QZ_error_t QZ_FACE_make_solid_bodies(int n_faces, const QZ_tag_t *faces, int heal, QZ_logical_t local_check,
                                     int *n_bodies, QZ_tag_t **bodies, int **check_results);
/* Takes the faces out of their body: they become new solid bodies (healed by heal_faces) and
 * the rest of the body closes its gap as QZ_FACE_delete does with heal_rest (its pieces are
 * the remaining bodies, the first keeping the body's tag). Either array may be NULL. */
QZ_error_t QZ_FACE_remove_to_solid_bodies(int n_faces, const QZ_tag_t *faces, int heal_faces, int heal_rest,
                                          QZ_logical_t local_check, int *n_face_bodies, QZ_tag_t **face_bodies,
                                          int *n_rest_bodies, QZ_tag_t **rest_bodies);

/* ---- gaps and mending ---- */
enum {
  QZ_LOOP_close_gaps_join_c = 23681,      /* accepted: the kernel's loops always share their vertices */
  QZ_LOOP_close_gaps_geometry_c = 23690,  /* edge curves are brought to their vertices */
  QZ_LOOP_close_gaps_keep_tags_c = 24200  /* edges and vertices keep their tags (always) */
};
typedef struct QZ_LOOP_close_gaps_o_s {
  int o_t_version;   /* 4 */
  int join;          /* QZ_LOOP_close_gaps_join_c */
  int geometry;      /* QZ_LOOP_close_gaps_geometry_c */
  double tolerance;  /* largest gap closed */
  int tags;          /* QZ_LOOP_close_gaps_keep_tags_c */
} QZ_LOOP_close_gaps_o_t;
/* Closes the gaps between consecutive fins of the loop in place: an edge whose curve stops short of
 * its vertex gets a B-curve running exactly from vertex to vertex. Edges and vertices keep their
 * tags; tracking (may be NULL) has a QZ_TOPOL_track_derive_c record per edge re-made (the edge as
 * original and product). A gap wider than the tolerance answers QZ_ERROR_not_connected and nothing
 * changes. NULL options: tolerance 1e-6. */
QZ_error_t QZ_LOOP_close_gaps(QZ_tag_t loop, const QZ_LOOP_close_gaps_o_t *options, QZ_TOPOL_track_r_t *tracking);

enum { QZ_BODY_mend_ok_c = 0, QZ_BODY_mend_faults_left_c = 24301 };
/* Mends the body with OpenCASCADE's shape healing (loops, edge curves on faces, tolerances, face
 * orientation): the entities it keeps keep their tags and attributes, those it merges or removes go
 * as a change does. *status is QZ_BODY_mend_ok_c when the body then passes the kernel's check,
 * else QZ_BODY_mend_faults_left_c (the mended body stays). */
QZ_error_t QZ_BODY_mend(QZ_tag_t body, int *status);
/* Mends one face with OpenCASCADE's face healing (its loops' orientation, order and gaps, edge
 * curves on its surface, small edges), leaving the body's other faces alone. The face, and the
 * edges and vertices it keeps, keep their tags and attributes. *status is QZ_BODY_mend_ok_c when
 * the face then passes the kernel's check, else QZ_BODY_mend_faults_left_c (the mend stays). */
QZ_error_t QZ_FACE_mend(QZ_tag_t face, int *status);

#ifdef __cplusplus
}
#endif
#endif
