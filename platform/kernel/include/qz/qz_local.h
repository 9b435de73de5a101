/* Local changes of faces, edges and vertices inside a body, and the Euler operations of the
 * QZ_ kernel.
 *
 * A local change gives some faces new surfaces (offset, moved, tapered or replaced); the edges
 * between a changed face and its neighbours are re-intersected and their vertices moved, so
 * the body stays closed. Every face, edge and vertex keeps its tag. A change whose result is
 * not valid leaves the body as it was and answers a failed local status. */
#ifndef QZ_QZ_LOCAL_H
#define QZ_QZ_LOCAL_H
#include "qz_sweep.h"
#ifdef __cplusplus
extern "C" {
#endif

/* ---- taper ---- */
typedef struct QZ_FACE_taper_o_s {
  int o_t_version;          /* 9 */
  int words[17];            /* option tokens (accepted, not used) */
} QZ_FACE_taper_o_t;
/* Turns each planar face about the line of its reference edge (a straight edge of that face)
 * so that it makes the angle with the direction: angle 0 leaves the face parallel to the
 * direction; a positive angle turns the face's normal towards minus the direction. */
QZ_error_t QZ_FACE_taper(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *references, const QZ_VECTOR_t *direction,
                         double angle, double tolerance, const QZ_FACE_taper_o_t *options,
                         QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);

/* ---- moving faces ---- */
/* Moves each face by its transform (rigid). QZ_ERROR_faces_unmoved when no face would move. */
QZ_error_t QZ_FACE_transform(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *transfs, double tolerance,
                             QZ_logical_t local_check);
typedef struct QZ_FACE_transform_o_s {
  int o_t_version;          /* 5 */
  QZ_logical_t flag;        /* accepted, not used */
  int check_fa_fa;          /* QZ_check_fa_fa_* */
  int tokens[4];            /* accepted, not used */
} QZ_FACE_transform_o_t;
/* The same with tracking and a local status; a transform that moves nothing answers ok. */
QZ_error_t QZ_FACE_transform_2(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *transfs, double tolerance,
                               const QZ_FACE_transform_o_t *options, QZ_TOPOL_track_r_t *tracking,
                               QZ_local_r_t *results);

/* ---- moving whole bodies ---- */
typedef struct QZ_BODY_transform_o_s {
  int o_t_version;          /* 2 */
  QZ_logical_t flag;        /* accepted, not used */
  int check_fa_fa;          /* QZ_check_fa_fa_* */
  int token;                /* accepted, not used */
} QZ_BODY_transform_o_t;
/* QZ_BODY_transform with a local status (ok, or failed with the body unchanged and code 0);
 * every tag is kept, so the tracking has no records. */
QZ_error_t QZ_BODY_transform_2(QZ_tag_t body, QZ_tag_t transf, double tolerance, const QZ_BODY_transform_o_t *options,
                               QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);

/* ---- replacing surfaces ---- */
/* Gives each face the matching surface; the face keeps the side it faced. local_check_result
 * is QZ_local_check_ok_c or QZ_local_check_failed_c (body unchanged); may be NULL. */
QZ_error_t QZ_FACE_replace_surfs(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *surfs, double tolerance,
                                 QZ_logical_t local_check, int *local_check_result);
typedef struct QZ_FACE_replace_surfs_o_s {
  int o_t_version;          /* 6 */
  int check_fa_fa;          /* QZ_check_fa_fa_* */
  int tokens[5];            /* accepted, not used */
  int n_edge_data;          /* edges given their curve with the change */
  const QZ_tag_t *edge_data_edges;
  const QZ_tag_t *edge_data_curves;
  const double *edge_data_tolerances;
} QZ_FACE_replace_surfs_o_t;
/* senses[i] true: face i's normal is its new surface's normal. */
QZ_error_t QZ_FACE_replace_surfs_2(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *surfs,
                                   const QZ_logical_t *senses, double tolerance,
                                   const QZ_FACE_replace_surfs_o_t *options, QZ_TOPOL_track_r_t *tracking);
QZ_error_t QZ_FACE_replace_surfs_3(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *surfs,
                                   const QZ_logical_t *senses, double tolerance,
                                   const QZ_FACE_replace_surfs_o_t *options, QZ_TOPOL_track_r_t *tracking,
                                   QZ_local_r_t *results);
typedef struct QZ_FACE_replace_with_sheet_o_s {
  int o_t_version;          /* 2 */
  double tolerance;
  int check_fa_fa;          /* QZ_check_fa_fa_* */
  int token;                /* accepted, not used */
} QZ_FACE_replace_with_sheet_o_t;
/* Gives the faces the surface of the sheet's face (the sheet is left as it is); the faces
 * keep the side they faced. Tracking: derive records face -> face. */
QZ_error_t QZ_FACE_replace_with_sheet(int n_faces, const QZ_tag_t *faces, QZ_tag_t sheet,
                                      const QZ_FACE_replace_with_sheet_o_t *options, QZ_TOPOL_track_r_t *tracking,
                                      QZ_local_r_t *results);

/* ---- changes of several kinds at once ---- */
enum { QZ_FACE_change_offset_c = 22062, QZ_FACE_change_transform_c = 22063, QZ_FACE_change_surf_c = 22064 };
typedef struct QZ_FACE_change_s {
  int type;                 /* QZ_FACE_change_* */
  double offset;            /* offset */
  QZ_tag_t transf;          /* transform */
  QZ_tag_t surf;            /* surface */
  QZ_logical_t sense;       /* surface: the face normal is the surface normal */
} QZ_FACE_change_t;
typedef struct QZ_FACE_change_o_s {
  int o_t_version;          /* 9 */
  int check_fa_fa;          /* QZ_check_fa_fa_* */
} QZ_FACE_change_o_t;
/* Face i changes as changes[change_index[i]] says, all in one step.
 * Test support: arming QZ_TEST_fail_next("QZ_FACE_change:status", status) with
 * QZ_local_status_ok_c or QZ_local_status_nocheck_c reports that status for the next change that
 * succeeds (the change made); with any other status the next call reports it and changes nothing. */
QZ_error_t QZ_FACE_change(int n_faces, const QZ_tag_t *faces, const int *change_index, int n_changes,
                          const QZ_FACE_change_t *changes, double tolerance, const QZ_FACE_change_o_t *options,
                          QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);

/* ---- geometry of topology ---- */
/* Detaching marks geometry as gone until new geometry is attached; the shape keeps its old
 * geometry meanwhile, so enquiries still answer. Attaching moves the topology onto the new
 * geometry (neighbouring edges and vertices follow, tags are kept). */
QZ_error_t QZ_TOPOL_detach_geom(int n_topols, const QZ_tag_t *topols);
QZ_error_t QZ_EDGE_attach_curves(int n_edges, const QZ_tag_t *edges, const QZ_tag_t *curves);
QZ_error_t QZ_VERTEX_attach_points(int n_vertices, const QZ_tag_t *vertices, const QZ_tag_t *points);
/* true when the topology's geometry was detached and nothing attached since. */
QZ_error_t QZ_TOPOL_is_detached(QZ_tag_t topol, QZ_logical_t *detached);

/* ---- precision ---- */
enum {
  QZ_ERROR_precision_too_tight = 1063,    /* the edge's geometry needs a looser precision */
  QZ_ERROR_precision_below_session = 1064 /* below the tightest precision the kernel keeps, 1e-8 */
};
/* Sets the edge's precision (its vertices are raised to it when tighter). A precision the edge's
 * curves and vertices do not meet answers QZ_ERROR_precision_too_tight, one below 1e-8
 * QZ_ERROR_precision_below_session, and the edge is unchanged. n_faults/faults (either
 * may be NULL; kernel memory) name the edge's vertices whose precision still does not cover their
 * edges afterwards. */
QZ_error_t QZ_EDGE_set_precision(QZ_tag_t edge, double precision, int *n_faults, QZ_tag_t **faults);
QZ_error_t QZ_VERTEX_set_precision(QZ_tag_t vertex, double precision);
enum { QZ_reset_prec_ok_c = 17201, QZ_reset_prec_not_reset_c = 17202 };
/* Lowers the precision to what the geometry needs, at least the session precision. */
QZ_error_t QZ_EDGE_reset_precision(QZ_tag_t edge, int *state);
QZ_error_t QZ_VERTEX_reset_precision(QZ_tag_t vertex, int *state);
/* The same without the state: the precision comes down to what the geometry needs. */
QZ_error_t QZ_EDGE_optimise(QZ_tag_t edge);
QZ_error_t QZ_VERTEX_optimise(QZ_tag_t vertex);
typedef struct QZ_EDGE_repair_o_s {
  int o_t_version;          /* 3 */
  int max_passes;           /* accepted, not used */
  double max_tolerance;     /* an edge needing more stays faulty */
  QZ_logical_t flag_1, flag_2; /* accepted, not used */
} QZ_EDGE_repair_o_t;
enum { QZ_EDGE_repair_ok_c = 23900, QZ_EDGE_repair_failed_c = 23901 };
/* Recomputes the edges' curves on their faces and their precision. */
QZ_error_t QZ_EDGE_repair(int n_edges, const QZ_tag_t *edges, const QZ_EDGE_repair_o_t *options, int *status);

/* ---- face check ---- */
enum {
  QZ_FACE_state_bad_loops_c = 13803  /* the loops do not bound a proper region */
};
typedef struct QZ_FACE_check_o_s {
  int o_t_version;          /* 2 */
  int max_faults;           /* 0: no limit */
  int tokens[8];            /* accepted, not used */
} QZ_FACE_check_o_t;
/* Faults of one face: 13823 for a bad edge, 13826 when the loops run the wrong way for the
 * face's sense, 13803 when the loops do not bound a region; none when the face is sound. */
QZ_error_t QZ_FACE_check(QZ_tag_t face, const QZ_FACE_check_o_t *options, int *n_faults, QZ_check_fault_t **faults);

/* ---- construction geometry ---- */
QZ_error_t QZ_PART_ask_construction_curves(QZ_tag_t part, int *n_curves, QZ_tag_t **curves);
QZ_error_t QZ_PART_ask_construction_surfs(QZ_tag_t part, int *n_surfs, QZ_tag_t **surfs);

/* ---- simplification ----
 * Free-form faces that lie in a plane become planes and free-form edges that are straight
 * become lines (within 1e-7); tags are kept. The faces and edges changed come back (kernel
 * memory; the array may be NULL). */
QZ_error_t QZ_BODY_simplify_geom(QZ_tag_t body, QZ_logical_t flag, int *n_simplified, QZ_tag_t **simplified);
typedef struct QZ_FACE_simplify_geom_o_s {
  int o_t_version;          /* 1 */
  QZ_logical_t flag;        /* accepted, not used */
} QZ_FACE_simplify_geom_o_t;
/* The faces (all of one body) and their edges only. */
QZ_error_t QZ_FACE_simplify_geom(int n_faces, const QZ_tag_t *faces, const QZ_FACE_simplify_geom_o_t *options,
                                 int *n_simplified, QZ_tag_t **simplified);

/* ---- Euler operations (every entity that survives keeps its tag) ---- */
/* Deletes an edge between two different faces and one of them: with delete_positive true the
 * face of the edge's positive fin goes and its area joins the other face, else the face of
 * the negative fin goes. The surviving face keeps its tag and its surface, which must be a
 * plane, or a cylinder that the absorbed face lies on too (then the deleted edge must be the
 * only one the faces share); QZ_ERROR_modelling_failure otherwise. The absorbed face's edges
 * keep their tags. The joined loop is not checked against a plane. */
QZ_error_t QZ_EDGE_euler_delete_with_face(QZ_tag_t edge, QZ_logical_t delete_positive);
/* Splits an edge at a new vertex half way along it. The edge keeps its tag on one piece;
 * new_edge is the other piece. Both pieces keep the edge's curve until another is attached. */
QZ_error_t QZ_EDGE_euler_split(QZ_tag_t edge, QZ_tag_t *new_edge, QZ_tag_t *new_vertex);
/* Deletes the edge and merges its other vertex into the given one, which must be an end of
 * it: the other edges at the vanishing vertex end at the kept one, on their own curves. */
QZ_error_t QZ_EDGE_euler_merge_vertices(QZ_tag_t edge, QZ_tag_t vertex);
/* Deletes a vertex with exactly two edges, one ending and one starting there; the edge that
 * ends there keeps its tag and runs on to the far end of the other (on its own curve when
 * that curve reaches it, else straight). */
QZ_error_t QZ_VERTEX_euler_merge_edges(QZ_tag_t vertex);

/* Splits a face across its loop by a new straight edge from the end vertex of fin_1 to the
 * end vertex of fin_2 (two fins of the loop ending at different vertices): the fins after
 * fin_1 up to fin_2 go to the new face with the new edge, the rest stay with the face. The new
 * face shares the face's surface; callers attach the geometry they want afterwards. */
QZ_error_t QZ_LOOP_euler_make_edge_face(QZ_tag_t loop, QZ_tag_t fin_1, QZ_tag_t fin_2, QZ_tag_t *new_edge,
                                        QZ_tag_t *new_face);
/* A new face on the face's surface bounded by one ring edge, lying inside the face, which gets
 * the ring as a new inner loop. The ring is a small circle about a point inside the face; callers
 * attach the curve they want. */
QZ_error_t QZ_FACE_euler_make_ring_face(QZ_tag_t face, QZ_tag_t *new_face);
/* A new loop of the face holding one new vertex, at the middle of the face's parameter box
 * (QZ_ERROR_modelling_failure when that lies outside the face or on one of its loops). */
QZ_error_t QZ_FACE_euler_make_loop(QZ_tag_t face, QZ_tag_t *new_loop);
/* A new edge in the loop from the end vertex of the fin (fin 0 for a loop of one vertex: from that
 * vertex) to a new vertex, with both its fins in the loop right after the fin; new_fin is the one
 * running out to the new vertex, so that the next edge can follow it. The loop keeps its tag. The
 * edge is straight on the face's surface, turning left off the fin, and at most half as long;
 * callers attach the geometry they want. Until another edge closes such a loop into a face it
 * runs out and back along the same edges, which OpenCASCADE's analyser reports as a bad loop. */
QZ_error_t QZ_LOOP_euler_make_edge(QZ_tag_t loop, QZ_tag_t fin, QZ_tag_t *new_edge, QZ_tag_t *new_fin);
/* Deletes a vertex at the free end of its only edge (a wire edge, or a spur inside a face: an
 * edge whose two fins lie in one loop, or alone in a loop as an imprint leaves it), and the edge
 * with it. */
QZ_error_t QZ_VERTEX_euler_delete(QZ_tag_t vertex);
/* Deletes a vertex that has no edge (an acorn) from a body that holds something else. */
QZ_error_t QZ_VERTEX_delete_acorn(QZ_tag_t vertex);

/* Deletes edges that have one face on both sides: a spur or a slit inside the face, or a bridge
 * between two of its loops. The edge leaves its loop: a loop that ran along it both ways falls
 * into the runs on either side (a bridge leaves two loops, a spur's tip nothing) and a loop of the
 * edge alone goes; vertices that only the edge held go with it. The face and every other entity
 * keep their tags. Tracking: one delete record per edge (the edge, then its vanished vertices).
 * results->status is QZ_local_status_ok_c when done. An edge between two faces, a wire edge or
 * a dead tag fails (QZ_ERROR_bad_argument, or the tag's error) with the body unchanged, status
 * QZ_local_status_failed_c and no tracking. Either output may be NULL. */
typedef struct QZ_EDGE_delete_o_s {
  int o_t_version;          /* 2 */
  int token;                /* accepted, not used */
} QZ_EDGE_delete_o_t;
QZ_error_t QZ_EDGE_delete(int n_edges, const QZ_tag_t *edges, const QZ_EDGE_delete_o_t *options,
                          QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);

/* Rounds the corner of a planar wire at the vertex (two wire edges meeting there, not in one
 * line) with an arc of the radius, tangent to both: each edge is cut back to where the arc
 * touches it, keeping its tag, attributes, curve and far vertex. The vertex keeps its tag and
 * moves to the arc's end on the edge that starts there; the arc's other vertex is new. *new_edge
 * is the arc: a circle, running the way the wire runs, its parameters within one turn. arc_count must be 1 (one arc at the vertex).
 * A radius that does not fit within either edge, a vertex with other than two wire edges and
 * edges that leave a plane fail (QZ_ERROR_modelling_failure or QZ_ERROR_bad_argument) and
 * change nothing; a radius that is not a good length, or another arc_count, answers
 * QZ_ERROR_bad_argument. */
QZ_error_t QZ_VERTEX_make_blend(QZ_tag_t vertex, double radius, int arc_count, QZ_tag_t *new_edge);

/* Reverses the sense of an edge: its vertices swap and its curve runs the other way; the
 * faces, the tag and the attributes stay. */
QZ_error_t QZ_EDGE_reverse(QZ_tag_t edge);

#ifdef __cplusplus
}
#endif
#endif
