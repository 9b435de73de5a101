/* Hidden-line rendering of the QZ_ kernel: the lines of bodies as a viewer sees them, reported
 * through the session's graphical-output functions (QZ_SESSION_register_callbacks). */
#ifndef QZ_QZ_RENDER_H
#define QZ_QZ_RENDER_H
#include "qz_base.h"
#ifdef __cplusplus
extern "C" {
#endif

/* Segment types, geometry kinds and visibility tokens of the output. */
enum {
  QZ_render_segment_entity_c = 2003,     /* around the lines of one rendered entity */
  QZ_render_segment_edge_c = 2006,       /* a line along an edge */
  QZ_render_segment_outline_c = 2007,    /* the outline of a curved face seen from the viewer */
  QZ_render_segment_visibility_c = 2023  /* where a line is visible and hidden */
};
enum {
  QZ_render_line_straight_c = 3001, QZ_render_line_circle_arc_c = 3002, QZ_render_line_circle_c = 3003,
  QZ_render_line_ellipse_arc_c = 3004, QZ_render_line_ellipse_c = 3005, QZ_render_line_points_c = 3006,
  QZ_render_line_bcurve_c = 3013, QZ_render_line_rational_bcurve_c = 3014
};
enum {
  QZ_render_visible_c = 1006, QZ_render_not_drawn_c = 1007, QZ_render_hidden_by_self_c = 1009,
  QZ_render_hidden_by_other_c = 1022
};
enum { QZ_render_overlap_no_c = 21871, QZ_render_overlap_yes_c = 21872 };

/* Options. The switch tokens, the bounds and the tokens below are accepted as callers fill them
 * and do not change the output: hidden parts are always reported (with their visibility) and
 * outlines of curved faces always drawn. */
typedef struct QZ_TOPOL_render_line_o_s {
  int o_t_version;              /* 16 */
  int switches[16];             /* 20101, 20122, ... 20460 or 20461 */
  QZ_logical_t has_curve_tolerance;
  double curve_tolerance;       /* chord tolerance of 3006 point lines when set and above 0 */
  double bounds[5];
  int viewport;                 /* 21820 */
  int overlap;                  /* QZ_render_overlap_*_c or 21873, 21874 */
  int smoothness;               /* 22160 */
  QZ_logical_t has_precision;
  double precision;             /* accepted */
  int n_indices;
  int *indices;
  int hierarchy;                /* 20240 or 20241 */
  int output_kind;              /* 20243 */
  int n_overlap_indices;
  int *overlap_indices;
  int *overlap_indices_2;
  int n_overlap_indices_2;
  int transform_kind;           /* 23750 */
} QZ_TOPOL_render_line_o_t;

/* Renders the bodies (each placed by its transform when transfs and its entry are not 0) as seen
 * along the view transform's -z (QZ_VECTOR_make_view_transf), by OpenCASCADE's hidden-line
 * removal, and reports the lines through the session's graphical-output functions:
 * - per entity, in order: open/close 2003 tagged with the body, line-type entry 0 its 1-based
 *   position; between them its lines;
 * - per line: open 2006 tagged with its edge (every edge of the body), or 2007 tagged with the
 *   face whose outline it is; output of its geometry in model coordinates (line-type entry 1 the
 *   kind): 3001 two points (6 doubles); 3002 centre, axis, radius, start, end (13; the arc runs
 *   about the axis from start to end); 3003 centre, axis, radius (7); 3004 centre, axis, major
 *   direction, major radius, minor radius, start, end (17); 3005 the same without the ends (11);
 *   3013 with the degree in line-type entry 8 and n in entry 9: n control points (3n doubles)
 *   then the n + degree + 1 knots; 3014 the same with (x, y, z, weight) points; otherwise 3006
 *   points along the line; then output 2023 with n + 1 points dividing it into n pieces and 2n
 *   line-type entries: entry i the visibility of piece i (QZ_render_visible_c,
 *   QZ_render_hidden_by_self_c, QZ_render_hidden_by_other_c), entries n to 2n - 1 repeating
 *   them; then close.
 * The model does not change. No entities: nothing is reported. A dead or non-body entity,
 * a bad transform or missing output functions answer before anything is reported
 * (QZ_ERROR_not_an_entity, QZ_ERROR_wrong_class, QZ_ERROR_bad_argument); a function setting
 * *failure stops the render with QZ_ERROR_memory_full for -1011, else QZ_ERROR_modelling_failure. */
QZ_error_t QZ_TOPOL_render_line(int n_entities, const QZ_tag_t *entities, const QZ_tag_t *transfs,
                                QZ_tag_t view_transf, const QZ_TOPOL_render_line_o_t *options);

#ifdef __cplusplus
}
#endif
#endif
