/* Booleans, imprints, sections, repairs and intersections of the QZ_ kernel.
 *
 * Every changing operation keeps tags as the history rebinding does: the target body keeps its
 * tag and is changed in place, tools are consumed, an entity that survives unchanged keeps its
 * tag, a split entity keeps it on one piece and the other pieces carry its attributes as their
 * definition's split behaviour says, and merged entities keep the first one's tag. */
#ifndef QZ_QZ_BOOLEAN_H
#define QZ_QZ_BOOLEAN_H
#include "qz_base.h"
#ifdef __cplusplus
extern "C" {
#endif

/* Error codes of the operations below. */
enum {
  QZ_ERROR_missed_face = 54,           /* an imprinted curve or point does not touch the face */
  QZ_ERROR_sheet_not_through = 547,    /* a fenced sheet tool does not divide the target */
  QZ_ERROR_bad_boolean_tool = 1058,    /* a tool cannot take part (empty, minimum or wire body) */
  QZ_ERROR_cant_sew = 1041,            /* no two of the bodies share a boundary to sew along */
  QZ_ERROR_at_vertex = 957,           /* an imprinted point lies on a vertex already */
  QZ_ERROR_not_in_sheet = 1061,        /* the loop or face cannot be taken out of the sheet */
  QZ_ERROR_imprint_degenerate = 1018,  /* an imprinted cut too short for an edge (below 1e-6) */
  QZ_ERROR_no_change = 5072            /* the older boolean changed nothing (the tools are consumed) */
};

/* ---- results common to the changing operations ---- */

/* Tracking records (QZ_TOPOL_track_r_t, qz_base.h) of these operations list for faces and
 * edges: splits, merges, derived (changed) entities, deletions and creations. */

/* ---- body boolean ---- */
enum { QZ_boolean_intersect_c = 15901, QZ_boolean_subtract_c = 15902, QZ_boolean_unite_c = 15903 };
/* Fence of sheet tools on a solid target: the side of the sheet (front = its face normal side)
 * whose pieces of the target are kept; none keeps every piece. */
enum { QZ_boolean_fence_front_c = 18210, QZ_boolean_fence_back_c = 18211, QZ_boolean_fence_none_c = 18212 };
enum { QZ_boolean_check_fa_no_c = 21800, QZ_boolean_check_fa_yes_c = 21801 };
enum {
  QZ_boolean_match_exact_c = 18250, QZ_boolean_match_contains_c = 18251, QZ_boolean_match_overlap_c = 18252,
  QZ_boolean_match_imprinted_c = 18253
};
/* glued_only: a union of solids the caller glues is their glued union or fails (see below). */
enum {
  QZ_boolean_match_style_basic_c = 21990, QZ_boolean_match_style_relax_c = 21991,
  QZ_boolean_match_style_glued_only_c = 21992
};
/* How an empty result is reported: as success with no body, or as QZ_boolean_result_no_result_c. */
enum { QZ_boolean_empty_result_success_c = 23160, QZ_boolean_empty_result_report_c = 23161 };
/* Result statuses. */
enum {
  QZ_boolean_result_success_c = 21650,
  QZ_boolean_result_no_clash_c = 21651,  /* a subtraction whose tools miss the target */
  QZ_boolean_result_no_result_c = 21652, /* nothing is left: target and tools are deleted */
  QZ_boolean_result_failed_c = 21653     /* nothing changed; problems say why */
};
/* Problems listed with a failed result. */
enum {
  QZ_boolean_problem_modeller_c = 21601,   /* the modeller could not build the result */
  QZ_boolean_problem_disjoint_c = 21602,   /* reserved */
  QZ_boolean_problem_not_through_c = 21605, /* a fenced sheet tool does not divide the target */
  QZ_boolean_problem_glue_not_kept_c = 21620 /* a union glued only: the solids are not just glued */
};

typedef struct QZ_boolean_config_s {
  int o_t_version; /* 1 */
  QZ_logical_t no_tool_intersect, no_loop_intersect, identical_intersect, one_in_all_in; /* accepted, not used */
} QZ_boolean_config_t;
typedef struct QZ_boolean_match_region_s {
  int o_t_version;
  QZ_tag_t regions[2]; /* a face or an edge of the target and of a tool */
  int match_type;      /* QZ_boolean_match_*_c */
  double tolerance;
} QZ_boolean_match_region_t;
/* Matched regions glue the bodies along faces known to coincide (the boolean then runs in its
 * glue mode with the largest region tolerance as its fuzzy value). A union of solids is glued only
 * where they meet in planes their faces share and nowhere else, and its result is kept only when
 * its volume is theirs added up (to within that tolerance over the matched faces): solids that
 * also overlap elsewhere are united as without matched regions. With match_style
 * QZ_boolean_match_style_glued_only_c such a union fails instead (QZ_boolean_result_failed_c,
 * problem QZ_boolean_problem_glue_not_kept_c, nothing changed): a union that succeeds so is the
 * glue of the solids, its volume checked to be their sum, and the caller need not measure it. */
typedef struct QZ_boolean_matched_region_s {
  int o_t_version;
  int n_match_regions;
  const QZ_boolean_match_region_t *match_regions;
  QZ_logical_t auto_match;
  double auto_match_tol;
  int match_style; /* QZ_boolean_match_style_*_c */
} QZ_boolean_matched_region_t;

/* Option version 14. Fields after max_tol other than empty_result are accepted and not used. */
typedef struct QZ_BODY_boolean_o_s {
  int o_t_version;
  int function;                                 /* QZ_boolean_*_c */
  const QZ_boolean_config_t *configuration;     /* may be NULL */
  const QZ_boolean_matched_region_t *matched_region; /* may be NULL */
  QZ_logical_t merge_imprinted; /* coplanar and collinear pieces the boolean leaves are merged, except
                                   across edges that carry the no-merge attribute */
  QZ_logical_t prune_in_solid, prune_in_void;
  int fence;                    /* QZ_boolean_fence_*_c */
  QZ_logical_t allow_disjoint;  /* separate pieces become separate bodies (else one body holds them) */
  QZ_logical_t selective_merge;
  int check_fa;                 /* QZ_boolean_check_fa_*_c */
  double default_tol;           /* gaps up to it are closed (fuzzy boolean); 0: the session precision */
  double max_tol;
  QZ_logical_t tracking;        /* fill the tracking record */
  QZ_logical_t merge_attributes;
  QZ_logical_t keep_tools;      /* reserved */
  int imprint_complete_targ, imprint_complete_tool;
  int blend_repair_targ, blend_repair_tool;
  int nm_edge_repair;
  int empty_result;             /* QZ_boolean_empty_result_*_c; 0: success */
  int sheet_mode;
  double repair_tol;
  int repair_mode;
  int reserved[3];
} QZ_BODY_boolean_o_t;
/* Fills the options with version 14, unite, fence none, face check yes, default_tol 1e-5 and the
 * usual tokens. */
QZ_error_t QZ_BODY_boolean_o_m(QZ_BODY_boolean_o_t *options);

typedef struct QZ_boolean_r_s {
  int result;        /* QZ_boolean_result_*_c */
  int n_bodies;
  QZ_tag_t *bodies;  /* the target first when it lives on */
  int n_problems;
  int *problems;     /* QZ_boolean_problem_*_c, with a failed result */
} QZ_boolean_r_t;
QZ_error_t QZ_boolean_r_f(QZ_boolean_r_t *results);

/* The boolean of the target with the tools. With a failed result nothing changes; otherwise the
 * tools are consumed and the target holds the result (or is deleted when nothing is left).
 * Tracking and results may be NULL. A subtraction with sheet tools gives every face of the result
 * that a tool face cut into the target a copy of each attribute of that tool face whose definition
 * copies on split (the tool is consumed; the cut faces on both sides of the sheet get them).
 * Tools in another partition answer
 * QZ_ERROR_different_partitions; a fenced sheet that does not divide a solid target answers
 * QZ_ERROR_sheet_not_through; wire and minimum tools answer QZ_ERROR_bad_boolean_tool.
 * Test support: arming QZ_TEST_fail_next("QZ_BODY_boolean_2:status", status) makes the next
 * boolean end with that result status and no change; arming "QZ_BODY_boolean_2:whole_body" (any
 * code) makes the next boolean run on the whole target, holding no far features out; arming
 * "QZ_BODY_boolean_2:nothing" (any code) makes the next boolean's modeller answer an empty result;
 * arming "QZ_BODY_boolean_2:modeller" (any code) makes the next boolean that needs the modeller
 * fail (a subtraction of straight prisms through a slab of the target, cut directly, does not);
 * arming "QZ_BODY_boolean_2:splitter" (any code) makes the next cut by sheets that needs the
 * modeller's splitter fail (sheets that each span exactly a solid's section, split directly, do
 * not); arming "QZ_BODY_boolean_2:general" (any code) makes the next boolean that takes the
 * general path fail (a union of solids that only touch, glued directly, does not); arming
 * "QZ_BODY_boolean_2:glue" (any code) makes the next union of solids that only touch, but not
 * only on faces that coincide exactly (those are united directly), skip the glued run; arming
 * "QZ_BODY_boolean_2:whole_run" (any code) makes the next run on the whole target fail, so a
 * boolean that holds far features out still succeeds; arming "QZ_BODY_boolean_2:unglued" (any
 * code) makes the next union of solids the caller glues, whose glued result is refused for a
 * volume other than the solids' sum, fail rather than be built unglued.
 * A unite whose result holds nothing fails (QZ_boolean_result_failed_c) and changes nothing. */
QZ_error_t QZ_BODY_boolean_2(QZ_tag_t target, int n_tools, const QZ_tag_t *tools, const QZ_BODY_boolean_o_t *options,
                             QZ_TOPOL_track_r_t *tracking, QZ_boolean_r_t *results);
/* The older boolean: the same work, reported by code. A subtraction whose tools miss the target
 * answers QZ_ERROR_no_change (tools consumed, target unchanged); a failed result answers
 * QZ_ERROR_modelling_failure. bodies (kernel memory) are the result bodies. NULL options are the
 * defaults of QZ_BODY_boolean_o_m. */
QZ_error_t QZ_BODY_boolean(QZ_tag_t target, int n_tools, const QZ_tag_t *tools, const QZ_BODY_boolean_o_t *options,
                           int *n_bodies, QZ_tag_t **bodies);
/* Unites the bodies into the target with the default options and allow_disjoint; bodies are
 * the results (the target first). */
QZ_error_t QZ_BODY_unite_bodies(QZ_tag_t target, int n_tools, const QZ_tag_t *tools, int *n_bodies,
                                QZ_tag_t **bodies);
/* The common part of the target and the tools with the default options and allow_disjoint: solids
 * give the common solid, sheets lying on one surface the shared region. The tools are consumed; the
 * target keeps its tag when something is left, and when nothing is common target and tools are
 * deleted and *n_bodies is 0 (still success). bodies (kernel memory) may be NULL. Refusals as
 * QZ_BODY_boolean; the modeller failing: QZ_ERROR_modelling_failure, nothing changed. */
QZ_error_t QZ_BODY_intersect_bodies(QZ_tag_t target, int n_tools, const QZ_tag_t *tools, int *n_bodies,
                                    QZ_tag_t **bodies);

/* ---- imprints ---- */
/* Imprints the curve over [start, end] on the face: the face is split where the curve crosses it
 * and an edge that does not divide it stays inside it. The face keeps its tag on one piece. A
 * piece lying along one of the face's edges is that edge already and adds nothing (a curve wholly
 * along an edge succeeds with no new edge). Outputs (each may be NULL) list the new edges and the new faces. QZ_ERROR_not_on_surface
 * when the curve does not lie on the face's surface, QZ_ERROR_missed_face when it lies on the
 * surface but outside the face. A curve in another partition than the face answers
 * QZ_ERROR_different_partitions. */
QZ_error_t QZ_FACE_imprint_curve(QZ_tag_t face, QZ_tag_t curve, double start, double end, int *n_new_edges,
                                 QZ_tag_t **new_edges, int *n_new_faces, QZ_tag_t **new_faces);
/* Splits the face along its surface's iso-parameter line at param: u = param (running in v) when
 * constant_u, else v = param. The line is imprinted where it lies on the face, as
 * QZ_FACE_imprint_curve does: the face keeps its tag on one piece, every other piece is a new
 * face; outputs (each may be NULL) list the new faces and the new edges. A param outside the open
 * parameter range of the face (or not finite) answers QZ_ERROR_bad_argument; a line lying along
 * the face's edges only splits nothing. */
QZ_error_t QZ_FACE_split_at_param(QZ_tag_t face, QZ_logical_t constant_u, double param, int *n_new_faces,
                                  QZ_tag_t **new_faces, int *n_new_edges, QZ_tag_t **new_edges);
/* The same on every face of a solid or sheet body that the curve lies on; on a wire, minimum or
 * general body the piece of curve is added as edges, joined where it meets the body's edges and
 * vertices. QZ_ERROR_missed_face when the curve lies on no face of a solid or sheet. */
QZ_error_t QZ_BODY_imprint_curve(QZ_tag_t body, QZ_tag_t curve, double start, double end, int *n_new_edges,
                                 QZ_tag_t **new_edges, int *n_new_faces, QZ_tag_t **new_faces);
/* Splits the edge at the point. new_edge is the piece that did not keep the edge's tag.
 * QZ_ERROR_at_vertex (new_vertex is that vertex, new_edge 0) when the point is at one of the
 * edge's vertices; QZ_ERROR_not_on_surface when it is not on the edge. */
QZ_error_t QZ_EDGE_imprint_point(QZ_tag_t edge, QZ_tag_t point, QZ_tag_t *new_vertex, QZ_tag_t *new_edge);

/* Imprints the curve over [start, end] into the body of the region, as QZ_BODY_imprint_curve
 * does (a wire frame or minimum body grows by the new edges). */
QZ_error_t QZ_REGION_imprint_curve(QZ_tag_t region, QZ_tag_t curve, double start, double end, int *n_new_edges,
                                   QZ_tag_t **new_edges, int *n_new_faces, QZ_tag_t **new_faces);
/* Imprints the point on the face: a point on one of the face's edges splits that edge, a point
 * inside the face becomes a vertex of its own in the face. QZ_ERROR_at_vertex (new_vertex is that
 * vertex) when the point is at a vertex of the face already, QZ_ERROR_not_on_surface when it is off
 * the face's surface and QZ_ERROR_missed_face when it lies on the surface outside the face. */
QZ_error_t QZ_FACE_imprint_point(QZ_tag_t face, QZ_tag_t point, QZ_tag_t *new_vertex);

/* ---- curves projected onto faces ----
 * The curves, each over its interval, are projected onto the faces (along the faces' normals or
 * along a direction) and the faces are split along the projections. Faces keep their tags on one
 * piece. Tracking lists one derive record per imprinted edge: its originals are the curve and the
 * face it was projected onto, its one product the edge. Curves whose projections miss every face
 * add nothing; when nothing at all is imprinted the answer is QZ_ERROR_missed_face and the body is
 * unchanged. The faces of one call belong to one body. */
enum { QZ_imprint_complete_no_c = 22780, QZ_imprint_complete_yes_c = 22781 };
typedef struct QZ_imprint_cus_normal_o_s {
  int o_t_version;                /* 6 */
  int complete;                   /* QZ_imprint_complete_*_c; accepted */
  int token_2, token_3;           /* 23330 or 23331, 23430 or 23431; accepted */
  double max_distance;            /* with use_max_distance: curve pieces farther than this from a face
                                     are not projected onto it */
  QZ_logical_t use_max_distance;
  int token_4;                    /* 23151 or 23153; accepted */
} QZ_imprint_cus_normal_o_t;
/* Projection along the faces' normals; the tolerance bounds the deviation of the projected edges.
 * NULL options: no distance bound. */
QZ_error_t QZ_FACE_imprint_cus_normal(int n_faces, const QZ_tag_t *faces, int n_curves, const QZ_tag_t *curves,
                                      const QZ_INTERVAL_t *intervals, double tolerance,
                                      const QZ_imprint_cus_normal_o_t *options, QZ_TOPOL_track_r_t *tracking);
/* The same onto every face of a solid or sheet body. */
QZ_error_t QZ_BODY_imprint_cus_normal(QZ_tag_t body, int n_curves, const QZ_tag_t *curves,
                                      const QZ_INTERVAL_t *intervals, double tolerance,
                                      const QZ_imprint_cus_normal_o_t *options, QZ_TOPOL_track_r_t *tracking);
/* The older form: no options, the imprinted edges listed (kernel memory). */
QZ_error_t QZ_BODY_imprint_curves_normal(QZ_tag_t body, int n_curves, const QZ_tag_t *curves,
                                         const QZ_INTERVAL_t *intervals, double tolerance, int *n_new_edges,
                                         QZ_tag_t **new_edges);

/* How pieces of projected curves join one another: accepted; pieces always join where they meet. */
enum { QZ_imprint_connect_none_c = 22810, QZ_imprint_connect_side_c = 22811, QZ_imprint_connect_all_c = 22812 };
typedef struct QZ_imprint_cus_vec_o_s {
  int o_t_version; /* 1 */
  int connect;     /* QZ_imprint_connect_*_c */
} QZ_imprint_cus_vec_o_t;
/* Projection along the direction (not necessarily unit; a zero direction answers
 * QZ_ERROR_bad_argument): each curve reaches the faces it meets moving forward along the direction
 * from where it lies, a curve lying on a face included. NULL options are fine. */
QZ_error_t QZ_FACE_imprint_cus_vec(int n_faces, const QZ_tag_t *faces, int n_curves, const QZ_tag_t *curves,
                                   const QZ_INTERVAL_t *intervals, const QZ_VECTOR_t *direction, double tolerance,
                                   const QZ_imprint_cus_vec_o_t *options, QZ_TOPOL_track_r_t *tracking);
QZ_error_t QZ_BODY_imprint_cus_vec(QZ_tag_t body, int n_curves, const QZ_tag_t *curves, const QZ_INTERVAL_t *intervals,
                                   const QZ_VECTOR_t *direction, double tolerance, const QZ_imprint_cus_vec_o_t *options,
                                   QZ_TOPOL_track_r_t *tracking);
/* The older forms: no options, the imprinted edges listed (kernel memory). */
QZ_error_t QZ_FACE_imprint_cus_vector(int n_faces, const QZ_tag_t *faces, int n_curves, const QZ_tag_t *curves,
                                      const QZ_INTERVAL_t *intervals, const QZ_VECTOR_t *direction, double tolerance,
                                      int *n_new_edges, QZ_tag_t **new_edges);
QZ_error_t QZ_BODY_imprint_curves_vector(QZ_tag_t body, int n_curves, const QZ_tag_t *curves,
                                         const QZ_INTERVAL_t *intervals, const QZ_VECTOR_t *direction,
                                         double tolerance, int *n_new_edges, QZ_tag_t **new_edges);

/* ---- isoclines ----
 * An isocline of a face is where the face's normal makes the angle (radians, 0 to pi) with the
 * direction; at pi/2 it is the face's silhouette seen along the direction. The faces (of one body)
 * are split along their isoclines and keep their tags on one piece, every piece carrying the
 * face's attributes. Isoclines of planes, cylinders and cones are exact (none, or rulings);
 * isoclines of other surfaces are traced within the tolerance. A face whose normal only touches
 * the angle, or keeps it everywhere, is not split. When no face is split the call succeeds and
 * nothing changes. A missing or zero direction, an angle outside 0 to pi or a negative tolerance
 * answer QZ_ERROR_bad_argument; QZ_ERROR_modelling_failure (the body unchanged) when an isocline
 * cannot be traced or imprinted, among them one running along the seam of a closed face, whose
 * pieces would meet there without an edge of the body's topology. */
/* The pieces of the split faces, by side: over, where the normal makes more than the angle with
 * the direction, and under, where it makes less. Faces left whole are in neither list. Each
 * output may be NULL (kernel memory). */
QZ_error_t QZ_FACE_imprint_curves_isocline(int n_faces, const QZ_tag_t *faces, const QZ_VECTOR_t *direction,
                                           double angle, double tolerance, int *n_faces_over, QZ_tag_t **faces_over,
                                           int *n_faces_under, QZ_tag_t **faces_under);
typedef struct QZ_imprint_cus_isoclin_o_s {
  int o_t_version; /* 1 */
} QZ_imprint_cus_isoclin_o_t;
/* The same with tracking: one split record per split face (the piece that kept the face's tag
 * first) and one derive record per isocline edge, its original the face it was traced on. NULL
 * options are fine. */
QZ_error_t QZ_FACE_imprint_cus_isoclin(int n_faces, const QZ_tag_t *faces, const QZ_VECTOR_t *direction, double angle,
                                       double tolerance, const QZ_imprint_cus_isoclin_o_t *options,
                                       QZ_TOPOL_track_r_t *tracking);

/* ---- imprint of one body on another ---- */
typedef struct QZ_BODY_imprint_o_s {
  int o_t_version;                 /* 3 */
  QZ_logical_t imprint_tool;       /* the tool is imprinted with the target's faces as well */
  QZ_logical_t imprint_overlapping; /* accepted: where faces overlap, the boundary of the overlap
                                       is always imprinted */
  const QZ_boolean_matched_region_t *matched_region; /* accepted, not used */
  int tokens[4];                   /* accepted, not used */
} QZ_BODY_imprint_o_t;
/* Common edges and vertices of an imprint, pairwise: target_edges[i] and tool_edges[i] lie on
 * one curve piece, target_vertices[i] and tool_vertices[i] at one position. A tool entry is 0
 * when the tool was not imprinted and has no entity there. */
typedef struct QZ_imprint_r_s {
  QZ_tag_t *target_edges;
  int n_target_edges;
  QZ_tag_t *tool_edges;
  int n_tool_edges;
  QZ_tag_t *target_vertices;   /* where the bodies touch at isolated points */
  int n_target_vertices;
  QZ_tag_t *tool_vertices;
  int n_tool_vertices;
} QZ_imprint_r_t;
/* Releases the four arrays and zeroes the record; NULL is fine. */
QZ_error_t QZ_imprint_r_f(QZ_imprint_r_t *results);
/* Imprints the curves where the tool's boundary meets the target's faces on the target (and on
 * the tool with imprint_tool): faces are split along them, both bodies keep their tags and
 * their faces keep theirs on one piece. Both bodies must have faces (QZ_ERROR_bad_body_type)
 * and share a partition. Bodies that do not meet answer QZ_ERROR_no_change and stay as they
 * were. Where the bodies' boundaries cross along a cut shorter than 1e-6, too short for an edge
 * (the imprint would make such an edge, or only a vertex), the answer is
 * QZ_ERROR_imprint_degenerate and both bodies stay as they were. NULL options are version 3 with imprint_tool set. */
QZ_error_t QZ_BODY_imprint_body(QZ_tag_t target, QZ_tag_t tool, const QZ_BODY_imprint_o_t *options,
                                QZ_imprint_r_t *results);

/* The same restricted to faces: the curves where the tool faces meet the target faces are
 * imprinted on the target faces (and, with imprint_tool, on the tool faces). Targets lie in one
 * body and tools in another. */
QZ_error_t QZ_FACE_imprint_faces(int n_targets, const QZ_tag_t *targets, int n_tools, const QZ_tag_t *tools,
                                 const QZ_BODY_imprint_o_t *options, QZ_imprint_r_t *results);

/* Face sets of an imprinted pair: the faces of one body joined across every edge that is not
 * a common edge. Each set lies inside or outside the other body (a sheet has no inside); the
 * boolean function keeps outside sets of both for a unite, outside target and inside tool sets
 * for a subtraction, inside sets of both for an intersection. A set lying on the other body's
 * boundary is kept by none. The groups come in the record's order: target kept, tool kept,
 * target dropped, tool dropped; then the edges between sets of the target and of the tool. */
typedef struct QZ_BODY_identify_facesets_o_s {
  int o_t_version;            /* 2 */
  int function;               /* QZ_boolean_*_c */
  int fence;                  /* accepted */
  QZ_logical_t check_manifold; /* accepted */
} QZ_BODY_identify_facesets_o_t;
typedef struct QZ_faceset_s {
  QZ_tag_t *faces;
  int n_faces;
} QZ_faceset_t;
typedef struct QZ_BODY_identify_facesets_r_s {
  int n_target_kept;
  QZ_faceset_t *target_kept;       /* target sets the function keeps */
  int n_tool_kept;
  QZ_faceset_t *tool_kept;         /* tool sets the function keeps */
  int n_target_dropped;
  QZ_faceset_t *target_dropped;
  int n_tool_dropped;
  QZ_faceset_t *tool_dropped;
  QZ_tag_t *target_coincident;     /* the target's common edges that part two of its sets */
  int n_target_coincident;
  QZ_tag_t *tool_coincident;       /* the tool's common edges that part two of its sets */
  int n_tool_coincident;
} QZ_BODY_identify_facesets_r_t;
/* Releases every array of the record and zeroes it; NULL is fine. */
QZ_error_t QZ_BODY_identify_facesets_r_f(QZ_BODY_identify_facesets_r_t *results);
/* The common edges and vertices are those of QZ_BODY_imprint_body (each must be an edge or
 * vertex of its body, or 0). */
QZ_error_t QZ_BODY_identify_facesets(QZ_tag_t target, QZ_tag_t tool, int n_edges, const QZ_tag_t *target_edges,
                                     const QZ_tag_t *tool_edges, int n_vertices, const QZ_tag_t *target_vertices,
                                     const QZ_tag_t *tool_vertices, const QZ_BODY_identify_facesets_o_t *options,
                                     QZ_BODY_identify_facesets_r_t *results);

/* ---- repairs ---- */
/* Merges faces of the topology's body that lie on one surface and edges on one curve, except
 * across or along edges that carry the no-merge attribute. Attributes of merged entities follow
 * their definitions' merge behaviour; the survivor keeps the first one's tag. */
QZ_error_t QZ_TOPOL_delete_redundant(QZ_tag_t topol);

/* How QZ_FACE_delete closes the gap a deleted face leaves in a solid: every heal token lets the
 * neighbouring faces grow over it; QZ_FACE_heal_cap_c first closes each gap whose loop is planar
 * with a face on its plane (unless the body has a face on that plane already); QZ_FACE_heal_no_c
 * leaves the gap open (the solid becomes a sheet). Faces of sheets are always taken out without
 * healing. */
enum {
  QZ_FACE_heal_yes_c = 18080, QZ_FACE_heal_cap_c = 18081, QZ_FACE_heal_no_c = 18082,
  QZ_FACE_heal_parent_c = 18083, QZ_FACE_heal_grow_c = 18084, QZ_FACE_heal_loops_c = 18085
};
/* Deletes faces of one body; bodies (kernel memory) are the resulting bodies, the original
 * first. allow_disjoint lets separate pieces become separate bodies; local_check is accepted.
 * A heal that cannot close the gap, or whose closure does not keep the other faces where they
 * were (facing the same way), answers QZ_ERROR_modelling_failure and changes nothing. */
QZ_error_t QZ_FACE_delete(int n_faces, const QZ_tag_t *faces, int heal, QZ_logical_t allow_disjoint,
                          QZ_logical_t local_check, int *n_bodies, QZ_tag_t **bodies);
/* Takes a face out of a sheet body; the last face leaves its edges as a wire body. */
QZ_error_t QZ_FACE_delete_from_sheet_body(QZ_tag_t face);
/* Fills a hole of a sheet face by deleting its inner loop; an outer loop answers
 * QZ_ERROR_not_in_sheet. */
QZ_error_t QZ_LOOP_delete_from_sheet_body(QZ_tag_t loop);

/* A solid region becomes void (its boundary stays as sheet faces); an enclosed void region
 * becomes solid. The outside region cannot change (QZ_ERROR_bad_argument). */
QZ_error_t QZ_REGION_make_void(QZ_tag_t region);
QZ_error_t QZ_REGION_make_solid(QZ_tag_t region);

/* Puts the bodies (all of the region's partition) into a void region of another body: their
 * solids, sheets and wires become part of that body with their tags, and the bodies themselves
 * are deleted. A body of solids and sheet faces comes out general. A solid region answers
 * QZ_ERROR_bad_argument. */
QZ_error_t QZ_REGION_combine_bodies(QZ_tag_t region, int n_bodies, const QZ_tag_t *bodies);
/* Deletes faces (all of one general body) without healing: pieces of the body that lose none
 * stay as they were, the rest of a piece that loses some is left as sheet faces. Deleting every
 * face answers QZ_ERROR_bad_argument; a body that is not general QZ_ERROR_bad_body_type. */
QZ_error_t QZ_FACE_delete_from_gen_body(int n_faces, const QZ_tag_t *faces);

/* Splits a body into one body per connected piece; the body keeps its tag on the first. bodies
 * (kernel memory) are all of them, the original first. */
QZ_error_t QZ_BODY_disjoin(QZ_tag_t body, int *n_bodies, QZ_tag_t **bodies);

/* Sewing of sheets along boundaries closer than the gap bound. */
enum {
  QZ_BODY_sewing_solid_c = 18070, QZ_BODY_sewing_sheet_c = 18071, QZ_BODY_sewing_general_c = 18072,
  QZ_BODY_sewing_any_c = 18073
};
enum { QZ_BODY_sewing_remove_none_c = 18075, QZ_BODY_sewing_remove_poss_c = 18076 };
typedef struct QZ_BODY_sew_bodies_o_s {
  int o_t_version;                   /* 6 */
  QZ_logical_t set_global_tolerance; /* accepted */
  int prefered_body_type;            /* QZ_BODY_sewing_*_c: a closed result becomes a solid unless sheet */
  int duplicate_removal;             /* accepted */
  QZ_logical_t allow_disjoint_result; /* separate pieces become separate bodies */
  int sew_check, sew_repair;         /* accepted */
  int number_of_iterations;          /* accepted; one pass at gap_width_bound */
  const double *iteration_bounds;
} QZ_BODY_sew_bodies_o_t;
/* Sews the sheet bodies into as few bodies as they allow; the first body keeps its tag on the
 * first result and the others are consumed. QZ_ERROR_cant_sew (nothing changes) when no two
 * of them meet within the bound. */
QZ_error_t QZ_BODY_sew_bodies(int n_bodies, const QZ_tag_t *bodies, double gap_width_bound,
                              const QZ_BODY_sew_bodies_o_t *options, int *n_sewn, QZ_tag_t **sewn);

/* ---- sections ---- */
/* Which pieces of a sectioned body are kept: those in front of the sheet (its face normal
 * side), those behind it, or both. */
enum { QZ_section_keep_front_c = 18200, QZ_section_keep_back_c = 18201, QZ_section_keep_both_c = 18202 };
enum { QZ_section_result_success_c = 21750, QZ_section_result_failed_c = 21753 };
typedef struct QZ_BODY_section_o_s {
  int o_t_version;                 /* 4 */
  int fence;                       /* QZ_section_keep_*_c */
  QZ_logical_t prune_front, prune_back, merge_imprinted; /* accepted */
  int check_fa;                    /* accepted */
  double tolerance;                /* gaps up to it are closed; 0: the session precision */
  double max_tol;                  /* accepted */
  QZ_logical_t tracking, reserved;
} QZ_BODY_section_o_t;
/* front and back list the kept pieces on each side (the target keeps its tag on the first kept
 * piece); section_faces are the faces of the pieces that lie on the sheet or surface. */
typedef struct QZ_section_r_s {
  int status;                      /* QZ_section_result_*_c */
  int n_front;
  QZ_tag_t *front;
  int n_back;
  QZ_tag_t *back;
  int n_section_faces;
  QZ_tag_t *section_faces;
} QZ_section_r_t;
QZ_error_t QZ_section_r_f(QZ_section_r_t *results);
/* Cuts a solid, sheet or wire body by a sheet body (which stays as it was); pieces not kept are
 * deleted. A sheet that does not divide the target answers QZ_ERROR_sheet_not_through. NULL
 * options keep both sides. */
QZ_error_t QZ_BODY_section_with_sheet_2(QZ_tag_t target, QZ_tag_t sheet, const QZ_BODY_section_o_t *options,
                                        QZ_TOPOL_track_r_t *tracking, QZ_section_r_t *results);
QZ_error_t QZ_BODY_section_with_sheet(QZ_tag_t target, QZ_tag_t sheet, const QZ_BODY_section_o_t *options,
                                      QZ_section_r_t *results);
/* The same with a surface; its unbounded directions reach well beyond the target. */
QZ_error_t QZ_BODY_section_with_surf(QZ_tag_t target, QZ_tag_t surf, const QZ_BODY_section_o_t *options,
                                     QZ_section_r_t *results);

/* ---- intersections ----
 * Points come with their kind; curves made by an intersection are new free geometry that the
 * caller deletes, each with the interval it covers. */
enum {
  QZ_intersect_simple_c = 14611,       /* the curve crosses */
  QZ_intersect_tangent_c = 14612,      /* the curve touches without crossing */
  QZ_intersect_coincide_start_c = 14613, /* start of a stretch where the two coincide */
  QZ_intersect_coincide_end_c = 14614
};
typedef struct QZ_intersect_o_s {
  int o_t_version;  /* 1 */
  double tolerance; /* 0: the session precision */
} QZ_intersect_o_t;
/* Points where the curves, each over its interval, meet; params_1 and params_2 are the curve
 * parameters there. Outputs other than n_points may be NULL. */
QZ_error_t QZ_CURVE_intersect_curve(QZ_tag_t curve_1, const QZ_INTERVAL_t *interval_1, QZ_tag_t curve_2,
                                    const QZ_INTERVAL_t *interval_2, const QZ_intersect_o_t *options, int *n_points,
                                    QZ_VECTOR_t **points, double **params_1, double **params_2, int **types);
/* Points where the curve over its interval meets the surface: surface parameters and curve
 * parameters. */
QZ_error_t QZ_SURF_intersect_curve(QZ_tag_t surf, QZ_tag_t curve, const QZ_INTERVAL_t *interval,
                                   const QZ_intersect_o_t *options, int *n_points, QZ_VECTOR_t **points,
                                   QZ_UV_t **uvs, double **params, int **types);
/* The same restricted to the face (its boundary included). A curve lying in the face's surface
 * over the whole interval gives, per stretch of it on the face, a QZ_intersect_coincide_start_c
 * point and a QZ_intersect_coincide_end_c point, in curve order; a stretch runs between the face's
 * edges or the interval's ends when those lie inside the face. The topology at each point is
 * what QZ_FACE_contains_vectors answers there. */
QZ_error_t QZ_FACE_intersect_curve(QZ_tag_t face, QZ_tag_t curve, const QZ_INTERVAL_t *interval,
                                   const QZ_intersect_o_t *options, int *n_points, QZ_VECTOR_t **points,
                                   QZ_UV_t **uvs, double **params, int **types);
/* Curves where the face meets the surface, the two faces meet, or the two surfaces meet
 * (unbounded curves of unbounded surfaces clamped to the kernel's size box). types holds
 * QZ_intersect_simple_c, or QZ_intersect_tangent_c where the two only touch. */
QZ_error_t QZ_FACE_intersect_surf(QZ_tag_t face, QZ_tag_t surf, const QZ_intersect_o_t *options, int *n_curves,
                                  QZ_tag_t **curves, QZ_INTERVAL_t **intervals, int **types);
QZ_error_t QZ_FACE_intersect_face(QZ_tag_t face_1, QZ_tag_t face_2, const QZ_intersect_o_t *options, int *n_curves,
                                  QZ_tag_t **curves, QZ_INTERVAL_t **intervals, int **types);
QZ_error_t QZ_SURF_intersect_surf(QZ_tag_t surf_1, QZ_tag_t surf_2, const QZ_intersect_o_t *options, int *n_curves,
                                  QZ_tag_t **curves, QZ_INTERVAL_t **intervals, int **types);

/* ---- face boolean ---- */
enum { QZ_boolean_exclude_c = 15905, QZ_boolean_include_c = 15906 };
enum { QZ_boolean_select_specific_c = 21000, QZ_boolean_select_adjacent_c = 21001, QZ_boolean_select_propagate_c = 21002 };
enum { QZ_imprint_face_list_no_c = 0, QZ_imprint_face_list_target_c = 1, QZ_imprint_face_list_tool_c = 2 };
typedef struct QZ_boolean_select_region_s {
  int o_t_version;
  int select_type; /* QZ_boolean_exclude_c or QZ_boolean_include_c */
  int n_region_selectors;
  const QZ_tag_t *selectors;
  const int *selector_types;
  int n_help_points;
  const QZ_VECTOR_t *help_points;
} QZ_boolean_select_region_t;
/* Option version 16. */
typedef struct QZ_FACE_boolean_o_s {
  int o_t_version;
  int function;
  const QZ_boolean_config_t *configuration;
  const QZ_boolean_select_region_t *select_region; /* NULL: every region of the tool takes part */
  const QZ_boolean_matched_region_t *matched_region;
  int extend_face_list;
  QZ_logical_t stop_self_intersection, tracking, merge_imprinted;
  int fence;
  QZ_logical_t allow_disjoint, selective_merge;
  int check_fa;
  double default_tol, max_tol;
  QZ_logical_t merge_attributes;
  int imprint_complete_targ, imprint_complete_tool, blend_repair_targ, blend_repair_tool, nm_edge_repair;
  int empty_result;
  int sheet_mode;
  double repair_tol;
  int repair_mode;
} QZ_FACE_boolean_o_t;
/* The boolean of the body owning the target faces with the body owning the tool faces, the
 * faces naming where the two meet (the whole bodies take part). The tool body is consumed.
 * A select region picks the parts of the tool that take part: the tool is divided by the target's
 * boundary into regions, and QZ_boolean_include_c keeps the regions next to (bounded by a face or
 * a piece of a face of) a selector, QZ_boolean_exclude_c those next to none; every selector type
 * is taken as QZ_boolean_select_adjacent_c, help points are not used. Selectors are faces of the
 * target or tool body (else QZ_ERROR_bad_argument); selectors of the target pick the solids of
 * the result the same way. No selectors: every region takes part. When the selectors pick no
 * region the call answers QZ_ERROR_no_region_selected and nothing changes. */
enum { QZ_ERROR_no_region_selected = 1067 };
QZ_error_t QZ_FACE_boolean_2(int n_targets, const QZ_tag_t *targets, int n_tools, const QZ_tag_t *tools,
                             const QZ_FACE_boolean_o_t *options, QZ_TOPOL_track_r_t *tracking, QZ_boolean_r_t *results);
/* The older face boolean: QZ_ERROR_modelling_failure for a failed result; bodies (kernel
 * memory) are the results. */
QZ_error_t QZ_FACE_boolean(int n_targets, const QZ_tag_t *targets, int n_tools, const QZ_tag_t *tools,
                           const QZ_FACE_boolean_o_t *options, int *n_bodies, QZ_tag_t **bodies);

/* ---- face coincidence ---- */
enum { QZ_FACE_coi_same_c = 21880, QZ_FACE_coi_opposed_c = 21881, QZ_FACE_coi_no_c = 21882 };
typedef struct QZ_FACE_is_coincident_o_s {
  int o_t_version; /* 2 */
  int reserved[2];
} QZ_FACE_is_coincident_o_t;
/* Whether the faces share an area within the tolerance, and whether their normals agree
 * there (QZ_FACE_coi_same_c) or oppose (QZ_FACE_coi_opposed_c, faces touching back to back). */
QZ_error_t QZ_FACE_is_coincident(QZ_tag_t face_1, QZ_tag_t face_2, double tolerance,
                                 const QZ_FACE_is_coincident_o_t *options, int *result);

/* ---- clash ---- */
enum {
  QZ_clash_a_in_b_c = 1,      /* the first lies inside the second (solids) */
  QZ_clash_b_in_a_c = 2,      /* the second lies inside the first (solids) */
  QZ_clash_interfere_c = 3,   /* they share volume, or faces cross each other */
  QZ_clash_abut_c = 4,        /* faces coincide back to back (touching solids) */
  QZ_clash_coincide_c = 5,    /* faces coincide facing the same way */
  QZ_clash_touch_c = 6,       /* they touch along edges or at points only */
  QZ_clash_cross_c = 7        /* an edge meets the other topology */
};
typedef struct QZ_TOPOL_clash_o_s {
  int o_t_version;           /* 2 */
  QZ_logical_t find_all;     /* report every clashing pair, not only the first */
  QZ_logical_t report_touch; /* report abutting, coincident and touching pairs too; with it, faces
                                touching along an edge also report that edge of the first face */
  int reserved[4];
} QZ_TOPOL_clash_o_t;
typedef struct QZ_clash_s {
  int type;        /* QZ_clash_*_c */
  QZ_tag_t topol_1, topol_2;  /* the clashing entities (an edge of a first face, see above) */
  int index_1, index_2;       /* positions of the given topologies in their arrays */
} QZ_clash_t;
/* Clashes between each of the first topologies and each of the second (bodies, faces, edges).
 * clashes is kernel memory. */
QZ_error_t QZ_TOPOL_clash(int n_topols_1, const QZ_tag_t *topols_1, int n_topols_2, const QZ_tag_t *topols_2,
                          const QZ_TOPOL_clash_o_t *options, int *n_clashes, QZ_clash_t **clashes);

#ifdef __cplusplus
}
#endif
#endif
