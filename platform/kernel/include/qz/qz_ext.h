/* Calls of the QZ_ kernel added for history-free bends, lofts, rounds and thin walls. They stand
 * apart from qz.h, which every unit of the library includes, so that adding them does not rebuild
 * the library; a caller includes this header beside qz.h. Each belongs to the topic of the header
 * named at its section. */
#ifndef QZ_QZ_EXT_H
#define QZ_QZ_EXT_H
#include "qz.h"
#ifdef __cplusplus
extern "C" {
#endif

/* ---- geometry (qz_geom.h) ---- */

/* Whether two geometries are the same point set within the session precision, whatever their
 * sense or parametrisation: points, lines, circles, ellipses, planes, cylinders, cones, spheres
 * and tori by their defining values (directions within 1e-9 radians), other curves by samples of
 * each lying on the other, other surfaces only as one surface. Geometries of different kinds (a
 * curve and a surface, a line and a circle) are not coincident; a transform is wrong class. */
QZ_error_t QZ_GEOM_is_coincident(QZ_tag_t geom_1, QZ_tag_t geom_2, QZ_logical_t *coincident);

/* The parameter at an arc length along the curve over the interval, measured from its start
 * (from_start true) or back from its end. A length beyond the interval's own length, an interval
 * not increasing or outside a bounded curve: QZ_ERROR_bad_argument. */
QZ_error_t QZ_CURVE_find_param_at_length(QZ_tag_t curve, const QZ_INTERVAL_t *interval, QZ_logical_t from_start,
                                         double length, double *t);

/* A new free B-curve of the curve over the interval, parametrised by its arc length within the
 * tolerance (0: the session precision): over approx_interval, whose width is that length. */
enum { QZ_approx_arc_length_c = 22120 };
typedef struct QZ_CURVE_make_approx_o_s {
  int o_t_version;     /* 1 */
  int parametrisation; /* QZ_approx_arc_length_c */
  double tolerance;
} QZ_CURVE_make_approx_o_t;
QZ_error_t QZ_CURVE_make_approx(QZ_tag_t curve, const QZ_INTERVAL_t *interval, const QZ_CURVE_make_approx_o_t *options,
                                QZ_tag_t *approx, QZ_INTERVAL_t *approx_interval);

/* The edges the curve is attached to (kernel memory; may be NULL): one for an edge's curve,
 * none for a free curve. */
QZ_error_t QZ_CURVE_ask_edges(QZ_tag_t curve, int *n_edges, QZ_tag_t **edges);

/* A new free B-surface of the surface over the box: exact where the surface converts (planes,
 * quadrics, tori, B-surfaces, extrusions and revolutions of curves that convert), else fitted
 * within the tolerance. A box empty, not finite or outside a bounded surface, a tolerance not
 * positive: QZ_ERROR_bad_argument; a fit that misses the tolerance: QZ_ERROR_modelling_failure. */
QZ_error_t QZ_SURF_make_bsurf(QZ_tag_t surf, const QZ_UVBOX_t *uvbox, double tolerance, QZ_tag_t *bsurf);

/* ---- B-curves (qz_bcurve.h) ---- */

/* New free B-curves, one per curve in order (matched: room for n_curves tags), of unchanged shape
 * that share degree and knots, parametrised over [0, 1]: the columns of a loft through them join
 * like points. When one is rational all are in weights, but a curve whose weights are all 1 reads
 * back polynomial (QZ_BCURVE_ask), its weights being 1. Each curve must be bounded (lines and other
 * unbounded curves: QZ_ERROR_bad_argument); a periodic one is opened at its start. */
typedef struct QZ_BCURVE_make_matched_o_s {
  int o_t_version; /* 1 */
} QZ_BCURVE_make_matched_o_t;
QZ_error_t QZ_BCURVE_make_matched(int n_curves, const QZ_tag_t *curves, const QZ_BCURVE_make_matched_o_t *options,
                                  QZ_tag_t *matched);

/* ---- bodies (qz_topol.h) ---- */

/* A number standing for the body's shape as it is now. Every change of its topology or geometry (a
 * boolean, a transform, a local operation, an imprint, a repair ...) gives the body a number no
 * body has had before in this process; a roll-back to a partition mark brings back the number of
 * the state it brings back. Enquiries and attributes coming and going keep it; a few changes that
 * leave the shape as it was (construction geometry added to the part) renew it. What a caller read
 * of the body and kept with the number holds for the body while the number stays. */
QZ_error_t QZ_BODY_ask_stamp(QZ_tag_t body, unsigned long long *stamp);

/* ---- attributes (qz_attrib.h) ---- */

/* QZ_ENTITY_ask_first_attrib of each entity in one call: attribs (the caller's, n_entities long)
 * gets each entity's first attribute of the definition (of any, when attdef is 0), 0 when it has
 * none. A tag that names no entity answers QZ_ERROR_not_an_entity and writes nothing. */
QZ_error_t QZ_ENTITY_ask_first_attribs(int n_entities, const QZ_tag_t *entities, QZ_tag_t attdef, QZ_tag_t *attribs);

/* ---- parameters of faces and fins (qz_topol.h) ---- */

/* Whether the face's surface is periodic in u and in v: QZ_PARAM_periodic_yes_c or _no_c each. */
QZ_error_t QZ_FACE_is_periodic(QZ_tag_t face, int *periodic_u, int *periodic_v);

/* The box of the fin's curve in its face's parameters (u low, v low, u high, v high); a fin of a
 * seam gives the curve on its own side. */
QZ_error_t QZ_FIN_find_uvbox(QZ_tag_t fin, QZ_UVBOX_t *uvbox);

/* ---- wires (qz_local.h) ---- */

/* Reverses, as QZ_EDGE_reverse does, every other edge of the edge's wire that runs against the
 * chain leaving the edge: afterwards each edge starts where the one before it ends, the given
 * edge's sense setting the way. Tags and attributes stay. An edge with faces, or a wire that
 * branches: QZ_ERROR_bad_argument, nothing changed. */
QZ_error_t QZ_EDGE_propagate_orientation(QZ_tag_t edge);

/* QZ_VERTEX_make_blend (qz_local.h) also rounds a vertex where two free edges of one loop of a
 * planar face meet (a one-face section sheet, say): the arc lies in the face, runs the way the
 * loop runs, and the face keeps its tag, attributes and other loops; its region loses the corner
 * (or, at a reflex corner, gains the round). Edges held by two faces, or a face not planar:
 * QZ_ERROR_bad_argument, nothing changed. */

/* ---- faces turned to an isocline (qz_local.h) ---- */

/* Each face of a solid gets the surface through its curve on its reference plane (references[i]:
 * a plane, or a face on one) at the angle (radians, below a right angle) to the direction, the
 * solid widening against the direction (a draft with the reference as neutral plane: planes turn,
 * cylinders become cones); the neighbours follow and every tag stays. tolerance and flag are
 * accepted, not used. Input it cannot take (an angle not finite or not below a right angle, a zero
 * direction, a reference that is no plane, faces of several bodies): QZ_ERROR_bad_argument; a
 * result the modeller cannot build or that fails the check: QZ_ERROR_modelling_failure. Either way
 * the body is left as it was. */
QZ_error_t QZ_FACE_install_surfs_isocline(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *references,
                                          const QZ_VECTOR_t *direction, double angle, double tolerance,
                                          QZ_logical_t flag);

/* ---- checks (qz_local.h, qz_part.h) ---- */

enum { QZ_check_state_curve_reversed_c = 13819 }; /* an edge's curve runs against the edge */
/* Faults of one edge: QZ_check_state_curve_reversed_c when its curve runs against the edge (it
 * starts nearer the edge's end vertex than its start vertex). */
typedef QZ_FACE_check_o_t QZ_EDGE_check_o_t;
QZ_error_t QZ_EDGE_check(QZ_tag_t edge, const QZ_EDGE_check_o_t *options, int *n_faults, QZ_check_fault_t **faults);
/* Whether two faces of one body clash: a fault of state 13821 (entity_1 and entity_2 the faces)
 * when they meet other than along the edges and vertices they share; none when they do not, or
 * when the faces are one. Faces of two bodies: QZ_ERROR_bad_argument. */
QZ_error_t QZ_FACE_check_pair(QZ_tag_t face_1, QZ_tag_t face_2, const QZ_FACE_check_o_t *options, int *n_faults,
                              QZ_check_fault_t **faults);

/* ---- sheets and general bodies (qz_boolean.h) ---- */

/* QZ_FACE_delete_from_sheet_body's answer for a face whose going would part the sheet into more
 * pieces of faces than it has: nothing changes. */
enum { QZ_ERROR_sheet_would_part = 73 };

/* Under the general-topology switch (QZ_SESSION_set_general_topology) QZ_BODY_boolean_2 uniting a
 * solid target (or a general body of such cells) with sheet tools (QZ_boolean_unite_c) makes one
 * general body whatever
 * allow_disjoint says: the sheets cut the target into cells, each a solid region, the cells meeting
 * on the faces between them (QZ_FACE_ask_shells answers the two cells' shells); a volume outside
 * the target that sheet pieces close (with the target's faces, maybe) is a void cell, a void region
 * of its own behind those faces (QZ_REGION_make_solid turns it into a solid cell); the sheets' other
 * pieces outside the target stay as faces with the void region on both sides; pieces of a sheet
 * inside the target that divide nothing go. The tools are consumed as by any union.
 * QZ_FACE_delete_from_gen_body of faces between two solid cells merges the cells into one solid
 * region without them (also when the cells alone make the body, of type solid). */

/* ---- intersections (qz_boolean.h) ---- */

/* Kinds of the points where QZ_FACE_intersect_curve finds a curve meeting a face (the coincident
 * stretches keep their own kinds). */
enum {
  QZ_intersect_face_cross_c = 14801, /* the curve crosses the face */
  QZ_intersect_face_touch_c = 14802  /* the curve touches the face without crossing */
};

/* ---- blends (qz_blend.h) ---- */

/* The blend recorded on the edge. */
enum { QZ_blend_none_c = 18400 };
typedef struct QZ_EDGE_blend_sf_s {
  int kind;              /* QZ_blend_none_c, QZ_blend_constant_c, _chamfer_c or _variable_c */
  double radius;         /* constant: the radius; variable: the largest radius at its points */
  double range1, range2; /* chamfer: its ranges */
  QZ_tag_t range1_face;  /* chamfer: the face range1 is measured on */
  int n_points;          /* variable: its points */
} QZ_EDGE_blend_sf_t;
QZ_error_t QZ_EDGE_ask_blend(QZ_tag_t edge, QZ_EDGE_blend_sf_t *blend);
/* QZ_BODY_fix_blends: a variable blend's radius runs linearly in arc length between its points. */

/* ---- booleans and repairs (qz_boolean.h) ---- */

/* QZ_BODY_boolean_2 of solids: a subtraction or an intersection never adds to the target's
 * volume and a union never takes from it, measured over the faces the boolean changed. A run that
 * breaks this (the modeller taking a tool's edge just outside the target for the target's own,
 * where earlier booleans widened the target's precision) is run again exactly on copies whose
 * edges and vertices claim only the room their geometry needs; if that breaks it too, the result
 * is failed with nothing changed. Test support: arming
 * QZ_TEST_fail_next("QZ_BODY_boolean_2:tightened", any code) skips the run on the copies for the
 * next boolean. */

/* QZ_BODY_boolean_2 and QZ_BODY_boolean with function QZ_boolean_subtract_direct_c: the
 * subtraction, made only when the kernel cuts it directly, its tools being straight prisms that
 * each cross two parallel plane faces of the target along their normal and come near nothing else
 * of the target or of each other (the result is then the one QZ_boolean_subtract_c gives). Any
 * other such subtraction, and every one under QZ_TEST_general_paths_only, answers before the
 * modeller runs: result QZ_boolean_result_failed_c with the one problem
 * QZ_boolean_problem_not_direct_c (the older boolean: QZ_ERROR_modelling_failure), target and
 * tools as they were; the face booleans refuse the token (QZ_ERROR_bad_argument). For a caller
 * that tries a cut before it knows whether the cut is such. */
enum { QZ_boolean_subtract_direct_c = 15904 };
enum { QZ_boolean_problem_not_direct_c = 21621 };

/* QZ_FACE_delete with a heal level and the local check's answer. A heal closes the gap, or it
 * cannot: it finds no closure, or its closure does not keep the other faces where they were
 * (facing the same way). The heal level says what then: QZ_FACE_heal_level_whole_c answers
 * QZ_ERROR_modelling_failure and changes nothing (QZ_FACE_delete's way); levels 0, 1 and 2 delete
 * each connected group of the faces on its own and leave a group whose gap cannot be closed in
 * place as faces without surface (QZ_FACE_ask_surf answers 0): holes that a later call heals
 * another way. Levels 1 and 2 close a gap the neighbours cannot grow over with its plane where it
 * is planar, as QZ_FACE_heal_cap_c does. With local_check the result is checked: status (may be
 * NULL) answers QZ_local_check_ok_c, or QZ_local_check_failed_c with nothing changed; without it
 * QZ_local_check_no_c. */
enum { QZ_FACE_heal_level_whole_c = -1 };
QZ_error_t QZ_FACE_delete_2(int n_faces, const QZ_tag_t *faces, int heal, int heal_level, QZ_logical_t allow_disjoint,
                            QZ_logical_t local_check, int *n_bodies, QZ_tag_t **bodies, int *status);

/* QZ_TOPOL_delete_redundant: two wire edges on one curve meeting at a vertex no other edge uses
 * become one edge on the first one's curve (a closed wire of one curve keeps one vertex: where the
 * curve does not start over, when it may). */

/* QZ_TOPOL_delete_redundant at the given edges and vertices alone: an edge whose two faces lie on
 * one surface goes (the faces merge, the first keeps its tag); a vertex between just two edges on
 * one curve goes (the edges merge, the first keeps its tag; their faces merge as at a given
 * edge); every other edge and vertex of the body stays. An edge with the no-merge attribute or
 * one that is not redundant is left; a tag that no longer names an entity is passed over; a tag of
 * another class: QZ_ERROR_bad_argument, nothing changed. The entities may lie in several bodies. */
QZ_error_t QZ_TOPOL_delete_redundant_2(int n_topols, const QZ_tag_t *topols);

/* ---- extension (qz_sweep.h) ---- */

enum { QZ_extension_box_c = 22032 };
enum {
  QZ_extension_status_extended_c = 22010, /* the surface grew (a face's: the face has the grown one) */
  QZ_extension_status_unchanged_c = 22011 /* the surface covers the bound already */
};
/* Grows the surface, free or a face's, tangentially until it covers the box: each side by its own
 * length (an unbounded surface covers it already); a face keeps its boundary. status (may be NULL)
 * answers 22010 or 22011. A surface that cannot grow so far fails with QZ_ERROR_modelling_failure,
 * nothing changed, and QZ_ERROR_ask_last_passable says the caller may pass over the failure. */
QZ_error_t QZ_SURF_extend_to_box(QZ_tag_t surf, const QZ_BOX_t *bound, int *status);

/* ---- errors (qz_base.h) ---- */

/* Whether the last failure (QZ_ERROR_ask_last) leaves nothing the caller needs, so that it may go
 * on: a surface extension that did not reach its bound. */
QZ_error_t QZ_ERROR_ask_last_passable(QZ_logical_t *may_pass_over);

/* ---- twist and scale laws of sweeps (qz_sweep.h) ----
 * QZ_BODY_make_swept_body and QZ_BODY_make_swept_body_2 follow a twist or scale law over the
 * path's length (0 at its first vertex, 1 at its end):
 * - QZ_sweep_law_at_vertices_c: values at path vertices, straight between them along the length,
 *   constant beyond the outermost (the first vertex of a closed path stands at both 0 and 1);
 * - QZ_sweep_law_function_c: a B-spline law (degree, n_law_values values of dimension components,
 *   the first one read; n_knots distinct knots with knot_mult), its knot range laid over the path.
 * A twist turns each profile about the path by the law's value (radians, right hand about the way
 * the path runs) where it lies and between; a scale multiplies the profile's size, about where it
 * meets the path or, with scale_type QZ_sweep_scale_about_point_c, about scale_point (values
 * above 0). A scale takes one profile; a twist takes a path whose edges meet tangent, and with the
 * parallel alignment a straight one;
 * a scale about a point off the path takes no twist and a frame that does not turn (the parallel
 * alignment or a straight path). Outside those: QZ_sweep_status_unsupported_c. A law vertex not on
 * the path: QZ_sweep_status_bad_vertex_c with that vertex the fault; a law that cannot be read
 * (arrays missing, counts or knots out of step, values not finite): QZ_ERROR_bad_argument. */
enum { QZ_sweep_scale_about_point_c = 22541 };

/* ---- lofts and sweeps (qz_sweep.h) ----
 * QZ_BODY_make_lofted_body tracks one derive record per lofted face, that face its only product and
 * its originals the edge of each profile it joins in profile order, and one per cap face of sheet
 * profiles, its original the profile's face; a minimum body first or last is a point the loft
 * closes to (the other profiles then closed).
 * Test support: arming QZ_TEST_fail_next("QZ_BODY_make_lofted_body:status", status) makes the next
 * loft, its arguments checked, refuse with that status and no body, as a real refusal does; the
 * sweeps take "QZ_BODY_make_swept_body:status" and "QZ_BODY_make_swept_body_2:status" alike. */

/* ---- changes of several kinds at once (qz_local.h) ----
 * QZ_FACE_change_2 is QZ_FACE_change with records that may carry a value record, and both take
 * two more kinds:
 * - QZ_FACE_change_distance_c: the face offset by `offset`, as QZ_FACE_change_offset_c;
 * - QZ_FACE_change_value_c: a cylindrical face between two tangent neighbours whose surfaces are
 *   planes (as the same change leaves them) is remade tangent to both; their surfaces stay and its
 *   axis moves. With a value record of type QZ_FACE_value_radius_c its radius becomes the value;
 *   without one (value_options NULL, and always through QZ_FACE_change) it keeps its radius: a
 *   blend face remade between its moved neighbours. The edges it shares with them and its other
 *   edges follow by intersection. A face of another surface: QZ_ERROR_wrong_class; a value not
 *   positive or of another type: QZ_ERROR_bad_argument; a face without two such neighbours, or
 *   neighbours that are parallel: status QZ_local_status_failed_c, nothing changed.
 * The statuses are QZ_FACE_change's (QZ_local_status_ok_c, QZ_local_status_nocheck_c on success). */
enum { QZ_FACE_change_distance_c = 22061, QZ_FACE_change_value_c = 22065 };
enum { QZ_FACE_value_radius_c = 22201 };
typedef struct QZ_FACE_change_value_o_s {
  int o_t_version;  /* 5 */
  int value_type;   /* QZ_FACE_value_radius_c: value is the face's new radius */
  double value;
  int reserved[4];  /* 0 */
  int smoothness;   /* accepted (18441) */
} QZ_FACE_change_value_o_t;
typedef struct QZ_FACE_change_2_s {
  int type;                                       /* QZ_FACE_change_* */
  double offset;                                  /* offset, distance */
  QZ_tag_t transf;                                /* transform */
  QZ_tag_t surf;                                  /* surface */
  QZ_logical_t sense;                             /* surface: the face normal is the surface normal */
  const QZ_FACE_change_value_o_t *value_options;  /* value: the record, or NULL */
} QZ_FACE_change_2_t;
QZ_error_t QZ_FACE_change_2(int n_faces, const QZ_tag_t *faces, const int *change_index, int n_changes,
                            const QZ_FACE_change_2_t *changes, double tolerance, const QZ_FACE_change_o_t *options,
                            QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);

/* ---- geometry of topology, sections (qz_local.h, qz_boolean.h) ----
 * A body rebuilt piece by piece: while any of its faces, edges or vertices is detached
 * (QZ_TOPOL_detach_geom), a vertex given its point by QZ_VERTEX_attach_points stays at that point
 * when a curve is attached to one of its edges, a detached vertex goes to the nearest point of the
 * new curve, and a new curve is not fitted to the stale surface of a detached face (the face takes
 * its curves when it gets its own surface, e.g. by QZ_FACE_attach_surf_fitting).
 * QZ_BODY_section_with_surf with a surface that misses the target (clear of it by more than the
 * tolerance) answers success: the target, unchanged, is in the list of its side when the fence
 * keeps that side, and is deleted otherwise (both lists empty).
 * QZ_BODY_spin with local_check: a revolution that cannot be built (a profile across the axis)
 * answers success with QZ_local_check_failed_c, the body unchanged; without it,
 * QZ_ERROR_modelling_failure as before. */

#ifdef __cplusplus
}
#endif
#endif
