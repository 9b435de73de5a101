// Named wrappers of the kernel's imprints: curves projected onto faces along their normals or
// along a vector, isoclines of faces, curves imprinted into a region, and one body imprinted on
// another (see kernel_wrappers.h for the rules every wrapper follows).
#pragma once

#include <qz/qz.h>
#include <qz/qz_boolean.h>

// ---- no body check: the journal stays exactly when the call returns an error ----------------

[[nodiscard]] int TW_QZ_FACE_imprint_cus_normal(int n_faces, const QZ_tag_t *faces, int n_curves, const QZ_tag_t *curves,
                                  const QZ_INTERVAL_t *intervals, double tolerance,
                                  const QZ_imprint_cus_normal_o_t *options, QZ_TOPOL_track_r_t *tracking);
[[nodiscard]] int TW_QZ_BODY_imprint_curves_normal(QZ_tag_t body, int n_curves, const QZ_tag_t *curves,
                                     const QZ_INTERVAL_t *intervals, double tolerance, int *n_new_edges,
                                     QZ_tag_t **new_edges);
[[nodiscard]] int TW_QZ_FACE_imprint_cus_vec(int n_faces, const QZ_tag_t *faces, int n_curves, const QZ_tag_t *curves,
                               const QZ_INTERVAL_t *intervals, const QZ_VECTOR_t *direction, double tolerance,
                               const QZ_imprint_cus_vec_o_t *options, QZ_TOPOL_track_r_t *tracking);
[[nodiscard]] int TW_QZ_BODY_imprint_cus_vec(QZ_tag_t body, int n_curves, const QZ_tag_t *curves, const QZ_INTERVAL_t *intervals,
                               const QZ_VECTOR_t *direction, double tolerance, const QZ_imprint_cus_vec_o_t *options,
                               QZ_TOPOL_track_r_t *tracking);
[[nodiscard]] int TW_QZ_FACE_imprint_cus_isoclin(int n_faces, const QZ_tag_t *faces, const QZ_VECTOR_t *direction, double angle,
                                   double tolerance, const QZ_imprint_cus_isoclin_o_t *options,
                                   QZ_TOPOL_track_r_t *tracking);
// These two journal under whatever names are current.
[[nodiscard]] int TW_QZ_FACE_imprint_cus_vector(int n_faces, const QZ_tag_t *faces, int n_curves, const QZ_tag_t *curves,
                                  const QZ_INTERVAL_t *intervals, const QZ_VECTOR_t *direction, double tolerance,
                                  int *n_new_edges, QZ_tag_t **new_edges);
[[nodiscard]] int TW_QZ_BODY_imprint_curves_vector(QZ_tag_t body, int n_curves, const QZ_tag_t *curves,
                                     const QZ_INTERVAL_t *intervals, const QZ_VECTOR_t *direction, double tolerance,
                                     int *n_new_edges, QZ_tag_t **new_edges);

// ---- checked when the call succeeds -----------------------------------------------------------

// The tracked bodies are checked.
[[nodiscard]] int TW_QZ_BODY_imprint_cus_normal(QZ_tag_t body, int n_curves, const QZ_tag_t *curves,
                                  const QZ_INTERVAL_t *intervals, double tolerance,
                                  const QZ_imprint_cus_normal_o_t *options, QZ_TOPOL_track_r_t *tracking);
// The body of the region is checked.
[[nodiscard]] int TW_QZ_REGION_imprint_curve(QZ_tag_t region, QZ_tag_t curve, double start, double end, int *n_new_edges,
                               QZ_tag_t **new_edges, int *n_new_faces, QZ_tag_t **new_faces);
// The target is checked, and the tool as well when options are given with imprint_tool set.
[[nodiscard]] int TW_QZ_BODY_imprint_body(QZ_tag_t target, QZ_tag_t tool, const QZ_BODY_imprint_o_t *options,
                            QZ_imprint_r_t *results);
