// Named wrappers of the kernel's hole filling, solid making and partition calls (see
// kernel_wrappers.h for the rules every wrapper follows).
#pragma once

#include <qz/qz.h>

// The kernel receives a copy of the options (null stays null) with the fill method of the
// current feature context; the tracked bodies are checked when the fill status is ok, whatever
// the code.
[[nodiscard]] int TW_QZ_BODY_fill_hole(QZ_tag_t body, int n_edges, const QZ_tag_t *edges, double tolerance,
                         const QZ_BODY_fill_hole_o_t *options, QZ_TOPOL_track_r_t *tracking, int *status,
                         int *n_faults, QZ_tag_t **faults);
// The new bodies are checked after success. The last argument is accepted for callers that
// pass one and is not used.
[[nodiscard]] int TW_QZ_FACE_make_solid_bodies(int n_faces, const QZ_tag_t *faces, int heal, QZ_logical_t local_check,
                                 int *n_bodies, QZ_tag_t **bodies, int **check_results, int unused = 0);
// Both sets of new bodies are checked after success.
[[nodiscard]] int TW_QZ_FACE_remove_to_solid_bodies(int n_faces, const QZ_tag_t *faces, int heal_faces, int heal_rest,
                                      QZ_logical_t local_check, int *n_face_bodies, QZ_tag_t **face_bodies,
                                      int *n_rest_bodies, QZ_tag_t **rest_bodies);
// Journals under its own name in every case and clears the name at the end.
[[nodiscard]] int TW_QZ_PARTITION_merge(QZ_tag_t partition, QZ_tag_t other);
[[nodiscard]] int TW_QZ_PARTITION_receive(const char *path, const QZ_PARTITION_receive_o_t *options, QZ_tag_t *partition);
