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
QZ_error_t QZ_TOPOL_range_local(QZ_tag_t topol_1, QZ_tag_t topol_2, const QZ_range_o_t *options, int *n_ranges,
                                QZ_range_r_t **ranges);

/* The same for geometry (points, curves over their whole interval, surfaces over their whole
 * parameter box; unbounded ones are clamped to the kernel's size box). */
QZ_error_t QZ_GEOM_range(QZ_tag_t geom_1, QZ_tag_t geom_2, const QZ_range_o_t *options, QZ_range_r_t *range);
QZ_error_t QZ_GEOM_range_vector(QZ_tag_t geom, const QZ_VECTOR_t *vector, const QZ_range_o_t *options,
                                QZ_range_r_t *range);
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

#ifdef __cplusplus
}
#endif
#endif
