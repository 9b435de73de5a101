/* Distances and containment of the QZ_ kernel. */
#ifndef QZ_QZ_RANGE_H
#define QZ_QZ_RANGE_H
#include "qz_base.h"
#ifdef __cplusplus
extern "C" {
#endif

/* Range options. Version 2 fills opt_level and result_kind; version 3 also opt_level_2,
 * bound_type and bound. Tokens other than the bound are accepted as the library passes them. */
enum { QZ_range_opt_minimum_c = 18260 };
enum { QZ_range_bound_none_c = 22820, QZ_range_bound_upper_c = 22821 };
enum { QZ_range_report_entities_c = 23760 };
typedef struct QZ_range_o_s {
  int o_t_version;
  int opt_level;           /* QZ_range_opt_minimum_c */
  int result_kind;         /* QZ_range_report_entities_c */
  int opt_level_2;
  int bound_type;          /* QZ_range_bound_upper_c: ranges longer than bound are not found */
  double bound;
  double tolerance;        /* accepted, not used: ranges are exact to the session precision */
  QZ_logical_t have_tolerance;
} QZ_range_o_t;

enum { QZ_range_result_found_c = 18270, QZ_range_result_not_found_c = 18273 };
/* One end of a range: the entity it lies on (the lowest-dimensional topology or the geometry
 * itself, 0 for a given position), the position and its parameters there (curve t in
 * parameters[0], surface u and v, nothing for a vertex or point). */
typedef struct QZ_range_end_s {
  QZ_tag_t entity;
  QZ_VECTOR_t vector;
  double parameters[2];
} QZ_range_end_t;
typedef struct QZ_range_r_s {
  int result;              /* QZ_range_result_*_c */
  double distance;
  QZ_range_end_t end[2];   /* on the first entity, on the second (or the given position) */
} QZ_range_r_t;

/* Minimum distance between two topologies (bodies, faces, edges, vertices). NULL options are
 * version 2 without a bound. */
QZ_error_t QZ_TOPOL_range(QZ_tag_t topol_1, QZ_tag_t topol_2, const QZ_range_o_t *options, QZ_range_r_t *range);
QZ_error_t QZ_TOPOL_range_vector(QZ_tag_t topol, const QZ_VECTOR_t *vector, const QZ_range_o_t *options,
                                 QZ_range_r_t *range);
/* The nearest of the topologies to the other topology or to the position; end[0].entity lies
 * in the nearest one. */
QZ_error_t QZ_TOPOL_range_array(int n_topols, const QZ_tag_t *topols, QZ_tag_t topol, const QZ_range_o_t *options,
                                QZ_range_r_t *range);
QZ_error_t QZ_TOPOL_range_array_vector(int n_topols, const QZ_tag_t *topols, const QZ_VECTOR_t *vector,
                                       const QZ_range_o_t *options, QZ_range_r_t *range);
/* Local ranges: the distance from the position (or from the other topology) to every face,
 * edge and vertex of the topology, nearest first (vertices before edges before faces at equal
 * distance); ranges is kernel memory. */
QZ_error_t QZ_TOPOL_range_local_vector(QZ_tag_t topol, const QZ_VECTOR_t *vector, const QZ_range_o_t *options,
                                       int *n_ranges, QZ_range_r_t **ranges);
/* Ranging from a face to another topology adds, after those, one range per point where the other
 * topology crosses or touches the face's boundary (a point at a face vertex once): distance 0,
 * end[0].entity the face itself with the point and its surface parameters, end[1] on the other
 * topology's edge or vertex there. */
QZ_error_t QZ_TOPOL_range_local(QZ_tag_t topol_1, QZ_tag_t topol_2, const QZ_range_o_t *options, int *n_ranges,
                                QZ_range_r_t **ranges);

/* The same for geometry (points, curves over their whole interval, surfaces over their whole
 * parameter box; unbounded ones are clamped to the kernel's size box). */
QZ_error_t QZ_GEOM_range(QZ_tag_t geom_1, QZ_tag_t geom_2, const QZ_range_o_t *options, QZ_range_r_t *range);
QZ_error_t QZ_GEOM_range_vector(QZ_tag_t geom, const QZ_VECTOR_t *vector, const QZ_range_o_t *options,
                                QZ_range_r_t *range);
/* The nearest of the geometries to the other geometry or to the position; end[0].entity is the
 * nearest one. With an upper bound, only ranges within it count: result
 * QZ_range_result_not_found_c when none does. */
QZ_error_t QZ_GEOM_range_array(int n_geoms, const QZ_tag_t *geoms, QZ_tag_t geom, const QZ_range_o_t *options,
                               QZ_range_r_t *range);
QZ_error_t QZ_GEOM_range_array_vector(int n_geoms, const QZ_tag_t *geoms, const QZ_VECTOR_t *vector,
                                      const QZ_range_o_t *options, QZ_range_r_t *range);
/* One range per position into the caller's array of n_vectors records. */
QZ_error_t QZ_GEOM_range_vector_many(QZ_tag_t geom, int n_vectors, const QZ_VECTOR_t *vectors,
                                     const QZ_range_o_t *options, QZ_range_r_t *ranges);
/* Every local minimum from the position to the geometry, nearest first; kernel memory. */
QZ_error_t QZ_GEOM_range_local_vector(QZ_tag_t geom, const QZ_VECTOR_t *vector, const QZ_range_o_t *options,
                                      int *n_ranges, QZ_range_r_t **ranges);

/* ---- containment ---- */
typedef struct QZ_FACE_contains_vectors_o_s {
  int o_t_version;   /* 2 */
  double tolerance;  /* 0: the session precision */
} QZ_FACE_contains_vectors_o_t;
/* For each position, the topology of the face that holds it: a vertex, an edge (on the
 * boundary), the face itself (inside), or 0 (outside the face or off its surface). topols is
 * kernel memory of n_vectors tags. */
QZ_error_t QZ_FACE_contains_vectors(QZ_tag_t face, const QZ_FACE_contains_vectors_o_t *options, int n_vectors,
                                    const QZ_VECTOR_t *vectors, QZ_tag_t **topols);
/* The vertex or the edge that holds the position, or 0. */
QZ_error_t QZ_EDGE_contains_vector(QZ_tag_t edge, const QZ_VECTOR_t *vector, QZ_tag_t *topol);
enum { QZ_containment_in_c = 5701, QZ_containment_out_c = 5702, QZ_containment_on_c = 5703 };
/* Where the position lies: inside a solid region, outside, or on the body's topology (topol is
 * then the vertex, edge or face holding it; else 0). */
QZ_error_t QZ_BODY_contains_vector(QZ_tag_t body, const QZ_VECTOR_t *vector, int *containment, QZ_tag_t *topol);

/* ---- ray picks ---- */
typedef struct QZ_BODY_pick_topols_o_s {
  int o_t_version;             /* 1 */
  int max_faces;               /* at most this many of each kind come back; 0: none of that kind */
  int max_edges;
  int max_vertices;
  double distance_tolerance;   /* edges and vertices this close to the ray are hit; 0: 1e-6 */
  int n_surf_classes;          /* faces only on surfaces of these classes; 0: any surface */
  const int *surf_classes;
} QZ_BODY_pick_topols_o_t;
typedef struct QZ_pick_s {
  QZ_tag_t topol;
  int body_index;              /* position of its body in the picked bodies */
  QZ_VECTOR_t position;        /* where the ray meets the face; the point of the edge or vertex nearest the ray */
  double distance;             /* of that point along the ray from its origin */
} QZ_pick_t;
typedef struct QZ_BODY_pick_topols_r_s {
  int n_faces;
  QZ_pick_t *faces;
  int n_edges;
  QZ_pick_t *edges;
  int n_vertices;
  QZ_pick_t *vertices;
} QZ_BODY_pick_topols_r_t;
/* Releases the arrays and zeroes the record; NULL is fine. */
QZ_error_t QZ_BODY_pick_topols_r_f(QZ_BODY_pick_topols_r_t *results);
/* Faces, edges and vertices of the bodies (each moved by its transform; transfs or an entry of
 * it may be 0) that the ray from ray->location along ray->axis meets, nearest first, each once.
 * Nothing behind the origin is hit. NULL options pick up to 100 faces and no edges or vertices. */
QZ_error_t QZ_BODY_pick_topols(int n_bodies, const QZ_tag_t *bodies, const QZ_tag_t *transfs, const QZ_AXIS1_sf_t *ray,
                               const QZ_BODY_pick_topols_o_t *options, QZ_BODY_pick_topols_r_t *results);

/* ---- deviation and extremes ---- */
enum { QZ_ERROR_degenerate_edge = 5046 }; /* an edge shorter than the session precision */
typedef struct QZ_EDGE_find_deviation_o_s {
  int o_t_version;  /* 1 */
} QZ_EDGE_find_deviation_o_t;
/* How far the edges stray from each other: deviations[0] is the largest distance from a point of
 * either edge to the other edge, reached between positions_1[0] and positions_2[0]. One
 * deviation comes back; arrays are kernel memory and may be NULL. */
QZ_error_t QZ_EDGE_find_deviation(QZ_tag_t edge_1, QZ_tag_t edge_2, const QZ_EDGE_find_deviation_o_t *options,
                                  int *n_deviations, double **deviations, QZ_VECTOR_t **positions_1,
                                  QZ_VECTOR_t **positions_2);
/* The point of the topology furthest along direction_1; where several are as far (within the
 * session precision) the one furthest along direction_2, then direction_3. topol is the vertex,
 * edge or face that holds it, the lowest in dimension. */
QZ_error_t QZ_BODY_find_extreme(QZ_tag_t body, const QZ_VECTOR_t *direction_1, const QZ_VECTOR_t *direction_2,
                                const QZ_VECTOR_t *direction_3, QZ_VECTOR_t *position, QZ_tag_t *topol);
QZ_error_t QZ_FACE_find_extreme(QZ_tag_t face, const QZ_VECTOR_t *direction_1, const QZ_VECTOR_t *direction_2,
                                const QZ_VECTOR_t *direction_3, QZ_VECTOR_t *position, QZ_tag_t *topol);
QZ_error_t QZ_EDGE_find_extreme(QZ_tag_t edge, const QZ_VECTOR_t *direction_1, const QZ_VECTOR_t *direction_2,
                                const QZ_VECTOR_t *direction_3, QZ_VECTOR_t *position, QZ_tag_t *topol);

#ifdef __cplusplus
}
#endif
#endif
