// Named wrappers of the kernel's sweeps, spins and thickens (see kernel_wrappers.h for the rules
// every wrapper follows).
#pragma once

#include <qz/qz.h>
#include <qz/qz_sweep.h>

#include "base/wide_string.h"
#include "kernelaccess/face_normals.h"  // TW_E_NOTIMPL

[[nodiscard]] int TW_QZ_BODY_thicken(QZ_tag_t sheet, double front, double back, double tolerance, QZ_logical_t check_fa_fa,
                       int *n_faces, QZ_tag_t **sheet_faces, QZ_tag_t **back_faces);
// The kernel receives a copy of the options with the version-dependent option applied.
[[nodiscard]] int TW_QZ_BODY_thicken_2(QZ_tag_t sheet, double front, double back, double tolerance,
                         const QZ_BODY_thicken_o_t *options, QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);
[[nodiscard]] int TW_QZ_BODY_thicken_3(QZ_tag_t sheet, double front, double back, double tolerance,
                         const QZ_BODY_thicken_o_t *options, QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);
[[nodiscard]] int TW_QZ_BODY_spin(QZ_tag_t body, const QZ_AXIS1_sf_t *axis, double angle, QZ_logical_t local_check,
                    int *n_laterals, QZ_tag_t **laterals, QZ_tag_t **bases, int *local_check_result);
[[nodiscard]] int TW_QZ_BODY_sweep(QZ_tag_t body, const QZ_VECTOR_t *path, QZ_logical_t local_check, int *n_laterals,
                     QZ_tag_t **laterals, QZ_tag_t **bases, int *local_check_result);

// ---- sweeps along a path, swept tools and lofts -----------------------------------------------

// Checked when the status is ok: the swept body of the result record.
[[nodiscard]] int TW_QZ_BODY_make_swept_body(QZ_tag_t profile, QZ_tag_t path, QZ_tag_t path_vertex,
                               const QZ_BODY_make_swept_body_o_t *options, QZ_BODY_swept_r_t *results);
[[nodiscard]] int TW_QZ_BODY_make_swept_body_2(int n_profiles, const QZ_tag_t *profiles, QZ_tag_t path,
                                 const QZ_tag_t *path_vertices, const QZ_BODY_make_swept_body_2_o_t *options,
                                 QZ_BODY_swept_r_t *results);
// The kernel receives a copy of the caller's options (null stays null) with the
// version-dependent option applied; the lofted body is checked when the status is ok.
[[nodiscard]] int TW_QZ_BODY_make_lofted_body(int n_profiles, const QZ_tag_t *profiles, const QZ_tag_t *start_vertices,
                                const QZ_BODY_make_lofted_body_o_t *options, QZ_BODY_lofted_r_t *results);
// The one wrapper whose result can differ from the kernel's code: when the result record lists
// statuses, the first of them is the result. The tool body is checked when the result is 0.
[[nodiscard]] int TW_QZ_BODY_make_swept_tool(QZ_tag_t tool, QZ_tag_t path, const QZ_BODY_make_swept_tool_o_t *options,
                               QZ_BODY_swept_tool_r_t *results);
// The swept tool's rule on its own: the first listed status, else the kernel's code.
[[nodiscard]] int TWSweptToolResultCode(int code, int n_statuses, const int *statuses);

// The call name a fix-blends call without a name of its own journals under; each call advances
// the module counter (kept to six digits).
TWWideString TWNextFixBlendsCallName();
