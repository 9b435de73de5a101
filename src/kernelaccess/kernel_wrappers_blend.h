// Named wrappers of the kernel's blends, hollows, face patterns, embossing, manifold splitting
// and knitting (see kernel_wrappers.h for the rules every wrapper follows).
#pragma once

#include <qz/qz.h>
#include <qz/qz_blend.h>

#include <vector>

#include "base/wide_string.h"

// ---- edge blends ------------------------------------------------------------------------------

[[nodiscard]] int TW_QZ_EDGE_set_blend_constant(int n_edges, const QZ_tag_t *edges, double radius, const QZ_blend_o_t *options,
                                  int *n_blended, QZ_tag_t **blended);
[[nodiscard]] int TW_QZ_EDGE_set_blend_chamfer(int n_edges, const QZ_tag_t *edges, double range1, double range2,
                                 const QZ_tag_t *faces, const QZ_blend_o_t *options, int *n_blended,
                                 QZ_tag_t **blended);
[[nodiscard]] int TW_QZ_EDGE_set_blend_variable(QZ_tag_t edge, int n_points, const double *radii1, const double *radii2,
                                  const double *shapes, const QZ_VECTOR_t *positions, const QZ_blend_o_t *options,
                                  int *n_blended, QZ_tag_t **blended);
// Journals under the caller's name, or under "QZ_BODY_fix_blends_<n>" (n counting such calls from
// 0) when the name is empty; the name is cleared at the end in every case. The body is checked
// when the call made blends without a fault.
[[nodiscard]] int TW_QZ_BODY_fix_blends(TWWideString apiName, QZ_tag_t body, const QZ_BODY_fix_blends_o_t *options, int *n_blends,
                          QZ_tag_t **blends, QZ_FACE_array_t **unders, QZ_tag_t **topols, int *fault,
                          QZ_tag_t *fault_edge, QZ_tag_t *fault_topol);
// What a blend fix made: its fault word and, per blend face, the topology it replaced and how many
// faces lie under it (a corner patch has three or more).
struct TWFixedBlends {
  int fault = QZ_blend_fault_no_fault_c;
  std::vector<int> faces, topols, underCounts;
};
// TW_QZ_BODY_fix_blends with its kernel arrays copied into `made` and released: its status.
[[nodiscard]] int TWFixBlends(TWWideString apiName, QZ_tag_t body, const QZ_BODY_fix_blends_o_t &options,
                              TWFixedBlends *made);
// Journals under the current names; the journal stays unless the status is ok.
[[nodiscard]] int TW_QZ_FACE_make_blend(int n_walls_1, const QZ_tag_t *walls_1, int n_walls_2, const QZ_tag_t *walls_2,
                          double radius, const void *options, QZ_FACE_make_blend_r_t *results);
[[nodiscard]] int TW_QZ_FACE_delete_blends(int n_faces, const QZ_tag_t *faces, const QZ_FACE_delete_blends_o_t *options,
                             QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);
// The body of the first face is checked after success.
[[nodiscard]] int TW_QZ_FACE_identify_blends(int n_faces, const QZ_tag_t *faces, int identify,
                               const QZ_FACE_identify_blends_o_t *options, QZ_FACE_identify_blends_r_t *results);

// ---- hollows ----------------------------------------------------------------------------------

[[nodiscard]] int TW_QZ_FACE_hollow(int n_faces, const QZ_tag_t *faces, const double *offsets, double tolerance,
                      const QZ_FACE_hollow_o_t *options, QZ_tag_t *wall_faces);
// The bodies of the returned new faces are checked after success.
[[nodiscard]] int TW_QZ_FACE_hollow_2(int n_faces, const QZ_tag_t *faces, const double *offsets, double tolerance,
                        const QZ_FACE_hollow_o_t *options, int *n_tracked, QZ_tag_t **sources, QZ_tag_t **products);
// The tracked bodies are checked after success with the ok status (21450 only).
[[nodiscard]] int TW_QZ_FACE_hollow_3(int n_faces, const QZ_tag_t *faces, const double *offsets, double tolerance,
                        const QZ_FACE_hollow_o_t *options, QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);

// ---- patterns, embossing, manifold pieces, knitting -------------------------------------------

[[nodiscard]] int TW_QZ_FACE_pattern(int n_faces, const QZ_tag_t *faces, int n_transfs, const QZ_tag_t *transfs,
                       const QZ_FACE_pattern_o_t *options, QZ_FACE_pattern_r_t *results);
[[nodiscard]] int TW_QZ_BODY_emboss(QZ_tag_t body, QZ_tag_t tool, const QZ_emboss_o_t *options, QZ_TOPOL_track_r_t *tracking,
                      QZ_local_r_t *results);
[[nodiscard]] int TW_QZ_FACE_emboss(int n_faces, const QZ_tag_t *faces, QZ_tag_t tool, const QZ_emboss_o_t *options,
                      QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);
// The new bodies are checked after success (when the caller asked for them).
[[nodiscard]] int TW_QZ_BODY_make_manifold_bodies(QZ_tag_t body, int *n_bodies, QZ_tag_t **bodies);
// The body is checked after success, or when the knit status is done despite an error.
[[nodiscard]] int TW_QZ_BODY_apply_knit_pattern(QZ_tag_t body, const QZ_knit_pattern_t *pattern,
                                  const QZ_BODY_apply_knit_pattern_o_t *options, QZ_BODY_knit_r_t *results);
