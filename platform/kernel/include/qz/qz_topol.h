/* Topology enquiries, body makers and whole-body changes of the QZ_ kernel.
 *
 * The topology seen here is the kernel's: the seam edges of periodic faces and degenerate
 * edges never appear; a full cylindrical face has two winding loops of one circular edge
 * each; a closed edge whose vertex touches no other edge is a ring edge without vertices.
 * Bodies of solid type have one void region outside and one solid region per solid piece;
 * each solid boundary gives two shells, one facing the void and one facing the solid.
 * Lists come in a deterministic order that stays the same for the same shape. */
#ifndef QZ_QZ_TOPOL_H
#define QZ_QZ_TOPOL_H
#include "qz_base.h"
#ifdef __cplusplus
extern "C" {
#endif

enum {
  QZ_BODY_type_solid_c = 5601, QZ_BODY_type_sheet_c = 5602, QZ_BODY_type_minimum_c = 5603,
  QZ_BODY_type_wire_c = 5604, QZ_BODY_type_general_c = 5605, QZ_BODY_type_empty_c = 5606
};
enum {
  QZ_LOOP_type_outer_c = 5412, QZ_LOOP_type_inner_c = 5413, QZ_LOOP_type_winding_c = 5414,
  QZ_LOOP_type_vertex_c = 5415, QZ_LOOP_type_likely_outer_c = 5416, QZ_LOOP_type_likely_inner_c = 5417
};
/* Edge types: topology is open (two vertices), closed (one vertex at both ends) or ring (no
 * vertex); fins tells how many faces use the edge. */
enum { QZ_EDGE_open_c = 3650, QZ_EDGE_closed_c = 3651, QZ_EDGE_ring_c = 3652 };
enum { QZ_EDGE_wire_c = 3700, QZ_EDGE_laminar_c = 3701, QZ_EDGE_normal_c = 3702, QZ_EDGE_general_c = 3703 };
typedef struct QZ_EDGE_type_s {
  int topology; /* QZ_EDGE_open_c, closed_c, ring_c */
  int n_fins;
  int fins;     /* QZ_EDGE_wire_c, laminar_c, normal_c, general_c */
} QZ_EDGE_type_t;

/* ---- body ---- */
QZ_error_t QZ_BODY_ask_type(QZ_tag_t body, int *body_type);
QZ_error_t QZ_BODY_ask_faces(QZ_tag_t body, int *n_faces, QZ_tag_t **faces);
QZ_error_t QZ_BODY_ask_edges(QZ_tag_t body, int *n_edges, QZ_tag_t **edges);
QZ_error_t QZ_BODY_ask_vertices(QZ_tag_t body, int *n_vertices, QZ_tag_t **vertices);
QZ_error_t QZ_BODY_ask_loops(QZ_tag_t body, int *n_loops, QZ_tag_t **loops);
QZ_error_t QZ_BODY_ask_fins(QZ_tag_t body, int *n_fins, QZ_tag_t **fins);
QZ_error_t QZ_BODY_ask_shells(QZ_tag_t body, int *n_shells, QZ_tag_t **shells);
QZ_error_t QZ_BODY_ask_regions(QZ_tag_t body, int *n_regions, QZ_tag_t **regions);
/* 0 when the body has none. */
QZ_error_t QZ_BODY_ask_first_face(QZ_tag_t body, QZ_tag_t *face);
QZ_error_t QZ_BODY_ask_first_edge(QZ_tag_t body, QZ_tag_t *edge);

/* ---- region, shell ---- */
QZ_error_t QZ_REGION_ask_body(QZ_tag_t region, QZ_tag_t *body);
QZ_error_t QZ_REGION_ask_shells(QZ_tag_t region, int *n_shells, QZ_tag_t **shells);
QZ_error_t QZ_REGION_is_solid(QZ_tag_t region, QZ_logical_t *is_solid);
QZ_error_t QZ_SHELL_ask_body(QZ_tag_t shell, QZ_tag_t *body);
QZ_error_t QZ_SHELL_ask_region(QZ_tag_t shell, QZ_tag_t *region);
/* orients[i] is true when face i's front faces away from the shell's region. */
QZ_error_t QZ_SHELL_ask_oriented_faces(QZ_tag_t shell, int *n_faces, QZ_tag_t **faces, QZ_logical_t **orients);

/* ---- face ---- */
QZ_error_t QZ_FACE_ask_body(QZ_tag_t face, QZ_tag_t *body);
QZ_error_t QZ_FACE_ask_edges(QZ_tag_t face, int *n_edges, QZ_tag_t **edges);
QZ_error_t QZ_FACE_ask_vertices(QZ_tag_t face, int *n_vertices, QZ_tag_t **vertices);
QZ_error_t QZ_FACE_ask_loops(QZ_tag_t face, int *n_loops, QZ_tag_t **loops);
QZ_error_t QZ_FACE_ask_first_loop(QZ_tag_t face, QZ_tag_t *loop);
/* The shells on the front (normal side) and on the back of the face. */
QZ_error_t QZ_FACE_ask_shells(QZ_tag_t face, QZ_tag_t *front, QZ_tag_t *back);
QZ_error_t QZ_FACE_ask_next_in_body(QZ_tag_t face, QZ_tag_t *next);
QZ_error_t QZ_FACE_ask_surf(QZ_tag_t face, QZ_tag_t *surf);
/* orientation is true when the face normal is the surface normal. */
QZ_error_t QZ_FACE_ask_oriented_surf(QZ_tag_t face, QZ_tag_t *surf, QZ_logical_t *orientation);
QZ_error_t QZ_FACE_find_uvbox(QZ_tag_t face, QZ_UVBOX_t *uvbox);
/* The faces that lie on the surface: the face it is attached to, none for a free surface. */
QZ_error_t QZ_SURF_ask_faces(QZ_tag_t surf, int *n_faces, QZ_tag_t **faces);
/* Edges shared by the two faces, in the first face's order. */
QZ_error_t QZ_FACE_find_edges_common(QZ_tag_t face1, QZ_tag_t face2, int *n_edges, QZ_tag_t **edges);

/* ---- loop ---- */
QZ_error_t QZ_LOOP_ask_body(QZ_tag_t loop, QZ_tag_t *body);
QZ_error_t QZ_LOOP_ask_face(QZ_tag_t loop, QZ_tag_t *face);
QZ_error_t QZ_LOOP_ask_fins(QZ_tag_t loop, int *n_fins, QZ_tag_t **fins);
QZ_error_t QZ_LOOP_ask_edges(QZ_tag_t loop, int *n_edges, QZ_tag_t **edges);
QZ_error_t QZ_LOOP_ask_vertices(QZ_tag_t loop, int *n_vertices, QZ_tag_t **vertices);
QZ_error_t QZ_LOOP_ask_type(QZ_tag_t loop, int *loop_type);
QZ_error_t QZ_LOOP_ask_first_fin(QZ_tag_t loop, QZ_tag_t *fin);
/* 0 after the face's last loop. */
QZ_error_t QZ_LOOP_ask_next_in_face(QZ_tag_t loop, QZ_tag_t *next);

/* ---- fin ---- */
QZ_error_t QZ_FIN_ask_body(QZ_tag_t fin, QZ_tag_t *body);
QZ_error_t QZ_FIN_ask_edge(QZ_tag_t fin, QZ_tag_t *edge);
QZ_error_t QZ_FIN_ask_face(QZ_tag_t fin, QZ_tag_t *face);
QZ_error_t QZ_FIN_ask_loop(QZ_tag_t fin, QZ_tag_t *loop);
/* true when the fin runs along its edge. */
QZ_error_t QZ_FIN_is_positive(QZ_tag_t fin, QZ_logical_t *is_positive);
/* Loops are cyclic: the next of the last fin is the first. */
QZ_error_t QZ_FIN_ask_next_in_loop(QZ_tag_t fin, QZ_tag_t *next);
QZ_error_t QZ_FIN_ask_previous_in_loop(QZ_tag_t fin, QZ_tag_t *previous);
/* The edge's fins are cyclic too. */
QZ_error_t QZ_FIN_ask_next_of_edge(QZ_tag_t fin, QZ_tag_t *next);
/* The edge's curve with the ends and interval of the edge, in curve order; sense is true
 * when the fin runs along the curve. */
QZ_error_t QZ_FIN_ask_geometry(QZ_tag_t fin, QZ_logical_t want_interval, QZ_tag_t *curve, QZ_class_t *curve_class,
                               QZ_VECTOR_t ends[2], QZ_INTERVAL_t *interval, QZ_logical_t *sense);

/* ---- edge ---- */
QZ_error_t QZ_EDGE_ask_body(QZ_tag_t edge, QZ_tag_t *body);
QZ_error_t QZ_EDGE_ask_faces(QZ_tag_t edge, int *n_faces, QZ_tag_t **faces);
QZ_error_t QZ_EDGE_ask_fins(QZ_tag_t edge, int *n_fins, QZ_tag_t **fins);
QZ_error_t QZ_EDGE_ask_first_fin(QZ_tag_t edge, QZ_tag_t *fin);
QZ_error_t QZ_EDGE_ask_shells(QZ_tag_t edge, int *n_shells, QZ_tag_t **shells);
/* Start and end vertex in the edge's direction; both 0 for a ring edge, the same vertex twice
 * for a closed edge. */
QZ_error_t QZ_EDGE_ask_vertices(QZ_tag_t edge, QZ_tag_t vertices[2]);
QZ_error_t QZ_EDGE_ask_type(QZ_tag_t edge, QZ_EDGE_type_t *edge_type);
QZ_error_t QZ_EDGE_ask_curve(QZ_tag_t edge, QZ_tag_t *curve);
/* orientation is true when the edge runs along its curve. */
QZ_error_t QZ_EDGE_ask_oriented_curve(QZ_tag_t edge, QZ_tag_t *curve, QZ_logical_t *orientation);
/* The curve, its class, the edge's end positions and interval in curve order (ends[0] at
 * interval.value[0]) and the sense (true when the edge runs along the curve). */
QZ_error_t QZ_EDGE_ask_geometry(QZ_tag_t edge, QZ_logical_t want_interval, QZ_tag_t *curve, QZ_class_t *curve_class,
                                QZ_VECTOR_t ends[2], QZ_INTERVAL_t *interval, QZ_logical_t *sense);
/* The edge's nominal geometry, as QZ_EDGE_ask_geometry answers it. This kernel keeps no nominal
 * curves: *curve is always 0 (the other outputs zero), and callers read QZ_EDGE_ask_geometry. */
QZ_error_t QZ_EDGE_ask_geometry_nmnl(QZ_tag_t edge, QZ_logical_t want_interval, QZ_tag_t *curve,
                                     QZ_class_t *curve_class, QZ_VECTOR_t ends[2], QZ_INTERVAL_t *interval,
                                     QZ_logical_t *sense);
/* Whether a body may carry nominal curves on its edges: QZ_BODY_curve_nmnl_off_c when made. The
 * state goes with the body through its changes and copies and marks restore it; this kernel
 * still keeps no nominal curves (see above), so it changes no edge. Another state:
 * QZ_ERROR_bad_argument. */
enum { QZ_BODY_curve_nmnl_off_c = 21200, QZ_BODY_curve_nmnl_on_c = 21201 };
QZ_error_t QZ_BODY_ask_curve_nmnl_state(QZ_tag_t body, int *state);
QZ_error_t QZ_BODY_set_curve_nmnl_state(QZ_tag_t body, int state);
QZ_error_t QZ_EDGE_find_interval(QZ_tag_t edge, QZ_INTERVAL_t *interval);
/* The edge's end positions and unit tangents in its own sense (a ring edge starts and ends at one
 * point). Each output may be NULL. */
QZ_error_t QZ_EDGE_find_end_tangents(QZ_tag_t edge, QZ_VECTOR_t *start, QZ_VECTOR_t *start_tangent, QZ_VECTOR_t *end,
                                     QZ_VECTOR_t *end_tangent);
QZ_error_t QZ_EDGE_ask_precision(QZ_tag_t edge, double *precision);

/* ---- vertex ---- */
QZ_error_t QZ_VERTEX_ask_body(QZ_tag_t vertex, QZ_tag_t *body);
/* orients[i] is true when the vertex is edge i's start. */
QZ_error_t QZ_VERTEX_ask_oriented_edges(QZ_tag_t vertex, int *n_edges, QZ_tag_t **edges, QZ_logical_t **orients);
QZ_error_t QZ_VERTEX_ask_faces(QZ_tag_t vertex, int *n_faces, QZ_tag_t **faces);
QZ_error_t QZ_VERTEX_ask_shells(QZ_tag_t vertex, int *n_shells, QZ_tag_t **shells);
QZ_error_t QZ_VERTEX_ask_point(QZ_tag_t vertex, QZ_tag_t *point);
QZ_error_t QZ_VERTEX_ask_precision(QZ_tag_t vertex, double *precision);

/* ---- body makers ----
 * A block is centred on the basis location in x (reference direction) and y (axis x
 * reference direction) and stands on it along the axis; a cylinder and a cone stand on the
 * location along the axis, the cone's radius being the one at the location. A NULL basis set
 * is the world frame. */
QZ_error_t QZ_BODY_create_solid_block(double x, double y, double z, const QZ_AXIS2_sf_t *basis_set, QZ_tag_t *body);
QZ_error_t QZ_BODY_create_solid_cyl(double radius, double height, const QZ_AXIS2_sf_t *basis_set, QZ_tag_t *body);
/* A solid cylinder on the cylinder surface, between the axis positions interval[0] < interval[1]
 * measured from its location along its axis (QZ_ERROR_wrong_class for another surface). */
QZ_error_t QZ_CYL_make_solid_body(QZ_tag_t cyl, const QZ_INTERVAL_t *interval, QZ_tag_t *body);
QZ_error_t QZ_BODY_create_solid_cone(double radius, double height, double semi_angle, const QZ_AXIS2_sf_t *basis_set,
                                     QZ_tag_t *body);
/* A helix round the axis through its location: it starts at location + radius * start_direction
 * (a unit vector square to the axis) and rises along the axis by pitch per turn up to height,
 * turning anticlockwise seen from the axis' tip when right_handed, else clockwise. */
typedef struct QZ_HELIX_sf_s {
  QZ_AXIS1_sf_t axis;
  QZ_VECTOR_t start_direction;
  double radius;
  double pitch;
  double height;
  QZ_logical_t right_handed;
} QZ_HELIX_sf_t;
/* A wire body of one edge, the helix: a line in the parameters of the cylinder of the radius about
 * the axis, its 3-D curve within 1e-8 of the cylinder. Sizes not positive or outside the size box:
 * QZ_ERROR_bad_size; a start direction not square to the axis: QZ_ERROR_not_perpendicular. */
QZ_error_t QZ_BODY_create_wire_helix(const QZ_HELIX_sf_t *sf, QZ_tag_t *body);
/* Sheets centred on the location, their face normal along the axis. */
QZ_error_t QZ_BODY_create_sheet_rectangle(double x, double y, const QZ_AXIS2_sf_t *basis_set, QZ_tag_t *body);
QZ_error_t QZ_BODY_create_sheet_circle(double radius, const QZ_AXIS2_sf_t *basis_set, QZ_tag_t *body);
typedef struct QZ_BODY_sheet_planar_o_s {
  int o_t_version;       /* 1 */
  QZ_AXIS1_sf_t plane;   /* the face normal is the plane's axis */
} QZ_BODY_sheet_planar_o_t;
/* A one-face sheet bounded by the closed polygon through the points. */
QZ_error_t QZ_BODY_create_sheet_planar(int n_points, const QZ_VECTOR_t *points, const QZ_BODY_sheet_planar_o_t *options,
                                       QZ_tag_t *body);
QZ_error_t QZ_SURF_make_sheet_body(QZ_tag_t surf, const QZ_UVBOX_t *uvbox, QZ_tag_t *body);
enum {
  QZ_SURF_trim_ok_c = 16401,
  QZ_SURF_trim_not_closed_c = 16402,     /* the bounds do not close into loops */
  QZ_SURF_trim_not_on_surf_c = 16403,    /* a bound does not lie on the surface */
  QZ_SURF_trim_invalid_c = 16404         /* the face made is not valid */
};
/* A one-face sheet on a copy of the surface bounded by the curves, each over its interval: SP-curves
 * on the surface (their 2-D curves are used) or curves lying on it within the tolerance. The
 * pieces, in any order and sense, must close into loops; the loop holding the others is the outer
 * one. *status says whether the sheet was made (QZ_SURF_trim_ok_c; *body is then the sheet, else
 * 0). Bad counts, intervals or tolerance: QZ_ERROR_bad_argument. */
QZ_error_t QZ_SURF_make_sheet_trimmed(QZ_tag_t surf, int n_bounds, const QZ_tag_t *bounds,
                                      const QZ_INTERVAL_t *intervals, double tolerance, QZ_tag_t *body, int *status);
/* One sheet body holding copies of the faces, which must form one connected set. */
QZ_error_t QZ_FACE_make_sheet_body(int n_faces, const QZ_tag_t *faces, QZ_tag_t *body);
typedef struct QZ_FACE_make_sheet_bodies_o_s { int o_t_version; } QZ_FACE_make_sheet_bodies_o_t;
/* One sheet body per connected set of the faces, in the order of the first face of each set. */
QZ_error_t QZ_FACE_make_sheet_bodies(int n_faces, const QZ_tag_t *faces, const QZ_FACE_make_sheet_bodies_o_t *options,
                                     int *n_bodies, QZ_tag_t **bodies);
/* A wire body of the curves bounded by the intervals; the pieces must join end to end. */
QZ_error_t QZ_CURVE_make_wire_body(int n_curves, const QZ_tag_t *curves, const QZ_INTERVAL_t *bounds, QZ_tag_t *body);
typedef struct QZ_CURVE_make_wire_body_o_s {
  int o_t_version;          /* 1 */
  double tolerance;         /* gaps up to it are closed; 0 means the session precision */
  QZ_logical_t allow_disjoint;
} QZ_CURVE_make_wire_body_o_t;
/* new_edges[i] is the edge made from curve edge_index[i]. */
QZ_error_t QZ_CURVE_make_wire_body_2(int n_curves, const QZ_tag_t *curves, const QZ_INTERVAL_t *bounds,
                                     const QZ_CURVE_make_wire_body_o_t *options, QZ_tag_t *body, int *n_new_edges,
                                     QZ_tag_t **new_edges, int **edge_index);
typedef struct QZ_EDGE_make_wire_body_o_s {
  int o_t_version; /* 1 */
  QZ_logical_t allow_disjoint;
  double tolerance;
} QZ_EDGE_make_wire_body_o_t;
QZ_error_t QZ_EDGE_make_wire_body(int n_edges, const QZ_tag_t *edges, const QZ_EDGE_make_wire_body_o_t *options,
                                  QZ_tag_t *body, int *n_new_edges, QZ_tag_t **new_edges);
QZ_error_t QZ_POINT_make_minimum_body(QZ_tag_t point, QZ_tag_t *body);

/* ---- whole-body changes (every tag and attribute is kept) ---- */
QZ_error_t QZ_BODY_transform(QZ_tag_t body, QZ_tag_t transf, double tolerance);
QZ_error_t QZ_BODY_reverse_orientation(QZ_tag_t body);

/* ---- enquiries on any topology ---- */
QZ_error_t QZ_TOPOL_find_box(QZ_tag_t topol, QZ_BOX_t *box);
enum {
  QZ_mass_no_c = 14001, QZ_mass_yes_c = 14002, QZ_c_of_g_yes_c = 14005, QZ_c_of_g_no_c = 14006,
  QZ_inertia_no_c = 14007, QZ_inertia_yes_c = 14008, QZ_periphery_no_c = 14009, QZ_periphery_yes_c = 14010
};
typedef struct QZ_TOPOL_eval_mass_props_o_s {
  int o_t_version; /* 2 */
  int mass;        /* QZ_mass_yes_c or QZ_mass_no_c */
  int c_of_g;
  int inertia;
  int periphery;   /* perimeter of faces and sheets, area of solids */
} QZ_TOPOL_eval_mass_props_o_t;
/* amount: volume of solids, area of faces and sheets, length of edges and wires, summed over
 * the topologies (all of one dimension). accuracy in [0, 1] picks the integration tolerance.
 * The outputs asked for by the options are written when their pointers are given. */
QZ_error_t QZ_TOPOL_eval_mass_props(int n_topols, const QZ_tag_t *topols, double accuracy,
                                    const QZ_TOPOL_eval_mass_props_o_t *options, double *amount, double *mass,
                                    QZ_VECTOR_t *c_of_g, double m_of_i[9], double *periphery);

#ifdef __cplusplus
}
#endif
#endif
