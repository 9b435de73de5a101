// Named wrappers of the kernel's sweeps, spins and thickens (see kernel_wrappers.h for the rules
// every wrapper follows).
#pragma once

#include <qz/qz.h>
#include <qz/qz_sweep.h>

int TW_QZ_BODY_thicken(QZ_tag_t sheet, double front, double back, double tolerance, QZ_logical_t check_fa_fa,
                       int *n_faces, QZ_tag_t **sheet_faces, QZ_tag_t **back_faces);
// The kernel receives a copy of the options with the version-dependent option applied.
int TW_QZ_BODY_thicken_2(QZ_tag_t sheet, double front, double back, double tolerance,
                         const QZ_BODY_thicken_o_t *options, QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);
int TW_QZ_BODY_thicken_3(QZ_tag_t sheet, double front, double back, double tolerance,
                         const QZ_BODY_thicken_o_t *options, QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results);
int TW_QZ_BODY_spin(QZ_tag_t body, const QZ_AXIS1_sf_t *axis, double angle, QZ_logical_t local_check,
                    int *n_laterals, QZ_tag_t **laterals, QZ_tag_t **bases, int *local_check_result);
int TW_QZ_BODY_sweep(QZ_tag_t body, const QZ_VECTOR_t *path, QZ_logical_t local_check, int *n_laterals,
                     QZ_tag_t **laterals, QZ_tag_t **bases, int *local_check_result);
