// Named wrappers of the kernel's local changes (offsets, tapers, moved and replaced faces),
// imprints, sections, sewing, intersections and face deletion (see kernel_wrappers.h for the
// rules every wrapper follows).
#pragma once

#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_ext.h>
#include <qz/qz_local.h>
#include <qz/qz_sweep.h>

// ---- no body check: the journal stays exactly when the call returns an error ----------------

[[nodiscard]] int TW_QZ_FACE_delete(int n_faces, const QZ_tag_t *faces, int heal, QZ_logical_t allow_disjoint,
                      QZ_logical_t local_check, int *n_bodies, QZ_tag_t **bodies);
// Takes faces out of one sheet body in one change, so that faces whose going one by one would
// part the sheet on the way may go when the rest stays whole; a face listed twice goes once. The
// pieces left stay in the one body; with keepWhole a sheet that would come apart answers
// QZ_ERROR_sheet_would_part and stays as it was. No face: 0.
[[nodiscard]] int TWDeleteSheetFaces(int n_faces, const QZ_tag_t *faces, bool keepWhole);
// Takes faces out of a sheet body one at a time, in passes: a face whose going would part the
// sheet waits for a later pass. 0 when all went; QZ_ERROR_sheet_would_part when a pass took none
// (those left stay); another kernel code ends at once (so does a face listed twice, dead when its
// second turn comes).
[[nodiscard]] int TWDeleteSheetFacesInPasses(int n_faces, const QZ_tag_t *faces);
[[nodiscard]] int TW_QZ_BODY_imprint_curve(QZ_tag_t body, QZ_tag_t curve, double start, double end, int *n_new_edges,
                             QZ_tag_t **new_edges, int *n_new_faces, QZ_tag_t **new_faces);
[[nodiscard]] int TW_QZ_FACE_imprint_curve(QZ_tag_t face, QZ_tag_t curve, double start, double end, int *n_new_edges,
                             QZ_tag_t **new_edges, int *n_new_faces, QZ_tag_t **new_faces);
[[nodiscard]] int TW_QZ_BODY_sew_bodies(int n_bodies, const QZ_tag_t *bodies, double gap_width_bound,
                          const QZ_BODY_sew_bodies_o_t *options, int *n_sewn, QZ_tag_t **sewn);
[[nodiscard]] int TW_QZ_FACE_replace_surfs(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *surfs, double tolerance,
                             QZ_logical_t local_check, int *local_check_result);
[[nodiscard]] int TW_QZ_BODY_section_with_surf(QZ_tag_t target, QZ_tag_t surf, const QZ_BODY_section_o_t *options,
                                 QZ_section_r_t *results);
[[nodiscard]] int TW_QZ_BODY_section_with_sheet(QZ_tag_t target, QZ_tag_t sheet, const QZ_BODY_section_o_t *options,
                                  QZ_section_r_t *results);
[[nodiscard]] int TW_QZ_FACE_intersect_surf(QZ_tag_t face, QZ_tag_t surf, const QZ_intersect_o_t *options, int *n_curves,
                              QZ_tag_t **curves, QZ_INTERVAL_t **intervals, int **types);
[[nodiscard]] int TW_QZ_FACE_intersect_curve(QZ_tag_t face, QZ_tag_t curve, const QZ_INTERVAL_t *interval,
                               const QZ_intersect_o_t *options, int *n_points, QZ_VECTOR_t **points, QZ_UV_t **uvs,
                               double **params, int **types);
[[nodiscard]] int TW_QZ_SURF_intersect_curve(QZ_tag_t surf, QZ_tag_t curve, const QZ_INTERVAL_t *interval,
                               const QZ_intersect_o_t *options, int *n_points, QZ_VECTOR_t **points, QZ_UV_t **uvs,
                               double **params, int **types);
[[nodiscard]] int TW_QZ_EDGE_attach_curves(int n_edges, const QZ_tag_t *edges, const QZ_tag_t *curves);
[[nodiscard]] int TW_QZ_BODY_offset(QZ_tag_t body, double offset, double tolerance, QZ_logical_t check_fa_fa);
[[nodiscard]] int TW_QZ_FACE_offset(int n_faces, const QZ_tag_t *faces, const double *offsets, double tolerance,
                      QZ_logical_t check_fa_fa);
[[nodiscard]] int TW_QZ_FACE_offset_2(int n_faces, const QZ_tag_t *faces, const double *offsets, double tolerance,
                        const QZ_FACE_offset_o_t *options, QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);

// ---- no body check: the journal goes only when the call succeeds with an ok local status ------

[[nodiscard]] int TW_QZ_BODY_offset_2(QZ_tag_t body, double offset, double tolerance, const QZ_BODY_offset_o_t *options,
                        QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);
[[nodiscard]] int TW_QZ_FACE_transform_2(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *transfs, double tolerance,
                           const QZ_FACE_transform_o_t *options, QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);
[[nodiscard]] int TW_QZ_BODY_transform_2(QZ_tag_t body, QZ_tag_t transf, double tolerance, const QZ_BODY_transform_o_t *options,
                           QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);
[[nodiscard]] int TW_QZ_BODY_extend(QZ_tag_t body, int n_edges, const QZ_tag_t *edges, const QZ_BODY_extend_o_t *options,
                      QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);

// ---- checked when the call succeeds with an ok local status ------------------------------------

// The body of the first face is checked.
[[nodiscard]] int TW_QZ_FACE_taper(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *references, const QZ_VECTOR_t *direction,
                     double angle, double tolerance, const QZ_FACE_taper_o_t *options, QZ_TOPOL_track_r_t *tracking,
                     QZ_local_r_t *results);
// The kernel receives a copy of the options with the version-dependent option applied; the
// body of the first face is checked.
[[nodiscard]] int TW_QZ_FACE_change(int n_faces, const QZ_tag_t *faces, const int *change_index, int n_changes,
                      const QZ_FACE_change_t *changes, double tolerance, const QZ_FACE_change_o_t *options,
                      QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);
// The same with records that may carry a value record (a face given a radius).
[[nodiscard]] int TW_QZ_FACE_change(int n_faces, const QZ_tag_t *faces, const int *change_index, int n_changes,
                      const QZ_FACE_change_2_t *changes, double tolerance, const QZ_FACE_change_o_t *options,
                      QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);
// The tracked bodies are checked. Under switch 5 the call is first described in
// "Replace_Face.REP" and the body, with the new surfaces as its construction geometry, written
// to "target.brep" in the temporary folder; the dump works on copies, so the model is untouched.
[[nodiscard]] int TW_QZ_FACE_replace_surfs_3(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *surfs, const QZ_logical_t *senses,
                               double tolerance, const QZ_FACE_replace_surfs_o_t *options,
                               QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);
[[nodiscard]] int TW_QZ_FACE_replace_with_sheet(int n_faces, const QZ_tag_t *faces, QZ_tag_t sheet,
                                  const QZ_FACE_replace_with_sheet_o_t *options, QZ_TOPOL_track_r_t *tracking,
                                  QZ_local_r_t *results);
// The tracked bodies are checked unless the section reports failure.
[[nodiscard]] int TW_QZ_BODY_section_with_sheet_2(QZ_tag_t target, QZ_tag_t sheet, const QZ_BODY_section_o_t *options,
                                    QZ_TOPOL_track_r_t *tracking, QZ_section_r_t *results);
