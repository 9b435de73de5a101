/* Test-only entry points of the QZ_ kernel: not for the library. */
#ifndef QZ_QZ_TEST_H
#define QZ_QZ_TEST_H
#include "qz_base.h"
#ifdef __cplusplus
extern "C" {
#endif

enum { QZ_TEST_unite_c = 1, QZ_TEST_subtract_c = 2 };
/* A plain OpenCASCADE boolean of the target with the tools, rebound through the kernel's
 * history rebinding: the target keeps its tag and the tools are consumed. With simplify, faces
 * and edges lying on one surface or curve are merged afterwards. Lets tests build parts with
 * holes and exercise rebinding before the kernel has its own booleans. */
QZ_error_t QZ_TEST_boolean(QZ_tag_t target, int n_tools, const QZ_tag_t *tools, int operation,
                           QZ_logical_t simplify);

/* A group of the part (a body or an assembly) naming the given entities of it: the kernel's own
 * operations make none, so tests make them here. */
QZ_error_t QZ_TEST_create_group(QZ_tag_t part, int n_members, const QZ_tag_t *members, QZ_tag_t *group);

/* On, the imprint, the coincidence test, the subtraction of straight prisms through a slab, the
 * split by sheets that span a solid's section, the glued union of solids that only touch, the
 * closed-form face checks (plane faces, and cylinder faces bounded by lines along the axis and
 * circles round it; the body check and the operations' result checks use them), the inside-out
 * test of solids of planes and cylinders, curve pieces on plane faces, the booleans' search for
 * narrow gaps by sorted planes and the closed-form mass properties of plane faces leave their
 * direct shortcuts and take the general paths (the modeller's analyser, common, pairwise
 * comparison and integration rule), so tests can compare the two answers. */
QZ_error_t QZ_TEST_general_paths_only(QZ_logical_t on);

/* A face on the plane z = 0 built from rows of 7 numbers per edge (loop_edges[i] edges in loop i;
 * a row: start x y, end x y, bulge, lift of the curve off the plane, shift of a stored 2-D curve),
 * judged three ways: *direct is 1 when the closed-form check shows it sound (0 when the analyser
 * must judge), *analyser is the modeller's analyser's verdict, *checked the check operations use. */
QZ_error_t QZ_TEST_check_plane_face(int n_loops, const int *loop_edges, const double *rows, int *direct,
                                    int *analyser, int *checked);

/* Whether (x, y) lies inside the one loop built from rows as QZ_TEST_check_plane_face builds a
 * face (n_edges rows of 7 numbers): *direct 1 or 0 by the closed-form count on lines and arcs, -1
 * when the classifier must tell; *classifier the face classifier's answer (1 in, 0 out, -1 on).
 * The face is also judged moved by a motion, turned over and with its edges stored the other way:
 * both answers are -2 when any of these answers otherwise. */
QZ_error_t QZ_TEST_inside_plane_loop(int n_edges, const double *rows, double x, double y, int *direct,
                                     int *classifier);

/* Whether (x, y) lies in the face of loops built from rows as QZ_TEST_check_plane_face builds one
 * (loop_edges[i] edges in loop i): *direct 1 in, 0 out by the closed-form count over all its loops,
 * -1 when the classifier must tell; *classifier the face classifier's answer (1 in, 0 out, -1 on).
 * The face is also judged moved by a motion, turned over and with its edges stored the other way:
 * both answers are -2 when any of these answers otherwise. */
QZ_error_t QZ_TEST_inside_plane_face(int n_loops, const int *loop_edges, const double *rows, double x, double y,
                                     int *direct, int *classifier);

/* How many thickenings have taken the closed form in this process. */
QZ_error_t QZ_TEST_thicken_closed_forms(int *count);

/* How many merges after a boolean have left out the pass over their part's edges in this process. */
QZ_error_t QZ_TEST_merge_edge_pass_skips(int *count);

/* How many faces a direct prism cut grew have been judged by their outer and new loops alone in
 * this process. */
QZ_error_t QZ_TEST_grown_faces_judged(long *count);

/* How many faces a direct split by sheets rebuilt round vertices that stayed as they were have
 * been passed by the result check as the target's own in this process. */
QZ_error_t QZ_TEST_faces_passed_as_before(long *count);

/* Whether some solid of the body is inside out, as the booleans ask it before they run: solids of
 * planes and cylinders in closed form, others (or all, with the general paths on) by the modeller's
 * classification. */
QZ_error_t QZ_TEST_body_inside_out(QZ_tag_t body, QZ_logical_t *inside_out);

/* A face on the cylinder of the given radius about z from rows of 7 numbers per edge (start u v,
 * end u v: a line along the axis when the u are equal, an arc round it when the v are; a change of
 * the edge curve's radius; a shift along the axis of its stored 2-D curve; the fraction of the edge
 * its curve is trimmed to, 0 for an untrimmed curve; a line running back along one a turn away is
 * that edge again, a seam), judged as QZ_TEST_check_plane_face judges a plane face. */
QZ_error_t QZ_TEST_check_cylinder_face(double radius, int n_edges, const double *rows, int *direct,
                                       int *analyser, int *checked);

/* How many faces of the topologies read so far (in this process) took what was known of a face
 * they grew from by more loops: *records what the face holds, *walks the order of its loops' fins. */
QZ_error_t QZ_TEST_view_stats(long *records, long *walks);

/* Walks the body's shape (as it is, turned over and moved, and deep in compounds beside loose
 * pieces of itself) by every pair of sought and avoided types, and maps its sub-shapes and their
 * ancestors, both by the kernel's own walks and by the modeller's, and counts the steps
 * compared and those that differ (sub-shape, sense, place or depth). */
QZ_error_t QZ_TEST_explorer_check(QZ_tag_t body, int *compared, int *differing);

/* Shells that follow a body's shell as a cut through its first two faces leaves them: those faces
 * rebuilt with their loops and a new loop each, new faces after the rest. */
enum {
  QZ_TEST_shell_as_is_c = 0,          /* the shell itself again */
  QZ_TEST_shell_hole_c,               /* a hole: a side face with a seam joining the two new loops */
  QZ_TEST_shell_hole_two_sides_c,     /* the hole's side in two faces, joined on two new edges */
  QZ_TEST_shell_side_missing_c,       /* the new loops with no side face: open */
  QZ_TEST_shell_side_turned_c,        /* the side face turned over */
  QZ_TEST_shell_side_edge_turned_c,   /* the side face runs one loop's edge as the loop does */
  QZ_TEST_shell_side_twice_c,         /* the side face in the shell twice */
  QZ_TEST_shell_second_side_c,        /* another side face on the same edges: edges on three faces */
  QZ_TEST_shell_loose_pillow_c,       /* the hole, and two new faces closed on edges of their own */
  QZ_TEST_shell_pillow_only_c,        /* nothing rebuilt, only the two closed faces added */
  QZ_TEST_shell_old_loops_dropped_c,  /* the hole, its first face without its old loops */
  QZ_TEST_shell_old_edge_borrowed_c,  /* the hole, one of its loops borrowing an edge of that face */
  QZ_TEST_shell_old_edge_shared_c,    /* the hole, its new faces running an edge of that face once each way */
  QZ_TEST_shell_rebuilt_turned_c      /* the hole, its first face turned over */
};
/* Judges the body's first shell as the result checks do (kept for later checks, unless the general
 * paths are on), then that shell changed as `change` says: *sound is the verdict on the changed
 * one, *shortcut whether it came from the shell kept before without a walk of the whole. */
QZ_error_t QZ_TEST_shell_check(QZ_tag_t body, int change, QZ_logical_t *sound, QZ_logical_t *shortcut);

/* The body's solid given round holes through its faces facing up and down, one after another
 * (holes: x, y and radius of each), each judged as an operation's result from the shape before it;
 * a hole judged valid is kept for the next. valid and from_kept (judged from the shell kept by the
 * check before) are set per hole. */
QZ_error_t QZ_TEST_hole_check(QZ_tag_t body, int n_holes, const double *holes, QZ_logical_t *valid,
                              QZ_logical_t *from_kept);

/* The box a boolean keeps for a face between calls (lo x y z, hi x y z). */
QZ_error_t QZ_TEST_kept_face_box(QZ_tag_t face, double box[6]);
/* Raises in place the tolerance of a face, or of an edge and its vertices. */
QZ_error_t QZ_TEST_raise_tolerance(QZ_tag_t topol, double tolerance);

/* The modeller's own mass properties of a solid body, every face integrated adaptively to the
 * relative error eps: volume, centre (3), inertia about the centre (9, as QZ_TOPOL_eval_mass_props
 * gives it) and surface area, into props[14]. */
QZ_error_t QZ_TEST_rule_mass_props(QZ_tag_t body, double eps, double props[14]);
/* How many plane faces the mass properties have measured in closed form in this process. */
QZ_error_t QZ_TEST_plane_face_closed_forms(int *count);

#ifdef __cplusplus
}
#endif
#endif
