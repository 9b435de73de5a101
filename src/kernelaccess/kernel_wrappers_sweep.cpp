/*
 * Wraps the kernel's thickening, spinning, sweeping and lofting so that each call ends in a body
 * check or in Fail before Finish returns the code. What counts as success differs by call: some go
 * by the code alone, others also need an ok status in the result record or look at the local check
 * result. Thickening and lofting hand the kernel a copy of the options adjusted by a version
 * function, leaving the caller's record untouched. A small counter also supplies numbered call
 * names for blend fixing.
 */
#include "kernelaccess/kernel_wrappers_sweep.h"

#include <cstdio>
#include <string>

#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/version_options.h"

namespace {

// Shared body of the two newer thicken wrappers, which differ only in the kernel function they
// pass. The pointer type is taken from QZ_BODY_thicken_2, so any function passed must have that
// exact signature.
int Thicken(decltype(&QZ_BODY_thicken_2) kernel, QZ_tag_t sheet, double front, double back, double tolerance,
            const QZ_BODY_thicken_o_t *options, QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  TWWrappedCall call(nullptr, TWCallNaming::None);
  QZ_BODY_thicken_o_t copy;
  // Stays null when no options came in, so the kernel sees null and not an uninitialised copy.
  const QZ_BODY_thicken_o_t *passed = nullptr;
  if (options) {
    copy = *options;
    TWApplyThickenVersionOption(&copy);
    passed = &copy;
  }
  // Without the caller's record the wrapper's own is filled and released on return.
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> own;
  QZ_local_r_t *r = results ? results : own.Out();
  const int code = kernel(sheet, front, back, tolerance, passed, tracking, r);
  // A zero code is not enough: the local status must be ok as well, which is why a record is
  // needed even when the caller wants none.
  if (code == 0 && r->status == QZ_local_status_ok_c)
    call.CheckBody(sheet);
  else
    call.Fail();
  return call.Finish(code);
}

}  // namespace

// Stops the build when the record's size changes, since the position of the option word would then
// have to be confirmed again.
static_assert(sizeof(QZ_BODY_thicken_o_t) == 112, "the thicken option word sits at byte 92 of 112");

int TW_QZ_BODY_thicken(QZ_tag_t sheet, double front, double back, double tolerance, QZ_logical_t check_fa_fa,
                       int *n_faces, QZ_tag_t **sheet_faces, QZ_tag_t **back_faces) {
  TWWrappedCall call(nullptr, TWCallNaming::None);
  const int code = QZ_BODY_thicken(sheet, front, back, tolerance, check_fa_fa, n_faces, sheet_faces, back_faces);
  // This form returns no status record, so the code alone decides.
  if (code) call.Fail();
  else call.CheckBody(sheet);
  return call.Finish(code);
}

int TW_QZ_BODY_thicken_2(QZ_tag_t sheet, double front, double back, double tolerance,
                         const QZ_BODY_thicken_o_t *options, QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  return Thicken(QZ_BODY_thicken_2, sheet, front, back, tolerance, options, tracking, results);
}

int TW_QZ_BODY_thicken_3(QZ_tag_t sheet, double front, double back, double tolerance,
                         const QZ_BODY_thicken_o_t *options, QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  return Thicken(QZ_BODY_thicken_3, sheet, front, back, tolerance, options, tracking, results);
}

int TW_QZ_BODY_spin(QZ_tag_t body, const QZ_AXIS1_sf_t *axis, double angle, QZ_logical_t local_check,
                    int *n_laterals, QZ_tag_t **laterals, QZ_tag_t **bases, int *local_check_result) {
  TWWrappedCall call("QZ_BODY_spin");
  int check = 0;
  int *checkOut = local_check_result ? local_check_result : &check;
  const int code = QZ_BODY_spin(body, axis, angle, local_check, n_laterals, laterals, bases, checkOut);
  // Three outcomes: a nonzero code with a failed local check only calls Fail; a nonzero code with
  // any other check result calls Fail and still checks the body; a zero code checks the body
  // whatever the local check says.
  if (code && *checkOut == QZ_local_check_failed_c) {
    call.Fail();
  } else {
    if (code) call.Fail();  // a failed spin keeps its journal, checked or not
    call.CheckBody(body);
  }
  return call.Finish(code);
}

int TW_QZ_BODY_sweep(QZ_tag_t body, const QZ_VECTOR_t *path, QZ_logical_t local_check, int *n_laterals,
                     QZ_tag_t **laterals, QZ_tag_t **bases, int *local_check_result) {
  TWWrappedCall call("qz_body_sweep");
  int check = 0;
  int *checkOut = local_check_result ? local_check_result : &check;
  const int code = QZ_BODY_sweep(body, path, local_check, n_laterals, laterals, bases, checkOut);
  // Stricter than the spin: a failed local check leads to Fail even when the code is zero, and no
  // failing case checks the body. The returned value is still built from the code alone.
  if (code == 0 && *checkOut != QZ_local_check_failed_c)
    call.CheckBody(body);
  else
    call.Fail();
  return call.Finish(code);
}

namespace {

// Number for the next name, shared by all callers in the process and kept within 0 to 999999.
int fixBlendsCounter = 0;

}  // namespace

// The first status, when there is one, replaces the code; later entries are ignored. With code 0
// and statuses 7, 0 the result is 7; with no statuses it is the code.
int TWSweptToolResultCode(int code, int n_statuses, const int *statuses) {
  return n_statuses > 0 && statuses ? statuses[0] : code;
}

TWWideString TWNextFixBlendsCallName() {
  char suffix[8];  // "_" and up to six digits
  std::snprintf(suffix, sizeof suffix, "_%d", fixBlendsCounter);
  // Wrapping after 999999 keeps the suffix at seven characters plus the terminator, which exactly
  // fills the buffer. The first name ends in _0.
  fixBlendsCounter = (fixBlendsCounter + 1) % 1000000;
  return TWWideString((std::string("QZ_BODY_fix_blends") + suffix).c_str());
}

int TW_QZ_BODY_make_swept_body(QZ_tag_t profile, QZ_tag_t path, QZ_tag_t path_vertex,
                               const QZ_BODY_make_swept_body_o_t *options, QZ_BODY_swept_r_t *results) {
  TWWrappedCall call("vy_sweep");
  const int code = QZ_BODY_make_swept_body(profile, path, path_vertex, options, results);
  // The body to check is known only through the result record, so a null record takes the Fail
  // branch even after a zero code.
  if (code == 0 && results && results->status == QZ_sweep_status_ok_c) call.CheckBody(results->body);
  else call.Fail();
  return call.Finish(code);
}

int TW_QZ_BODY_make_swept_body_2(int n_profiles, const QZ_tag_t *profiles, QZ_tag_t path,
                                 const QZ_tag_t *path_vertices, const QZ_BODY_make_swept_body_2_o_t *options,
                                 QZ_BODY_swept_r_t *results) {
  TWWrappedCall call("vy_sweep2");
  const int code = QZ_BODY_make_swept_body_2(n_profiles, profiles, path, path_vertices, options, results);
  if (code == 0 && results && results->status == QZ_sweep_status_ok_c) call.CheckBody(results->body);
  else call.Fail();
  return call.Finish(code);
}

// Same guard as for the thicken options: a record of another size must not compile unnoticed.
static_assert(sizeof(QZ_BODY_make_lofted_body_o_t) == 288, "the loft option word sits at byte 268 of 288");

int TW_QZ_BODY_make_lofted_body(int n_profiles, const QZ_tag_t *profiles, const QZ_tag_t *start_vertices,
                                const QZ_BODY_make_lofted_body_o_t *options, QZ_BODY_lofted_r_t *results) {
  TWWrappedCall call("vy_loft");
  // Null options stay null (the kernel's defaults): there is no record to copy.
  QZ_BODY_make_lofted_body_o_t copy{};
  if (options) {
    copy = *options;
    TWApplyLoftVersionOption(&copy);
  }
  const int code = QZ_BODY_make_lofted_body(n_profiles, profiles, start_vertices, options ? &copy : nullptr, results);
  // Lofting has its own ok constant, separate from the one the sweeps compare with.
  if (code == 0 && results && results->status == QZ_loft_status_ok_c) call.CheckBody(results->body);
  else call.Fail();
  return call.Finish(code);
}

int TW_QZ_BODY_make_swept_tool(QZ_tag_t tool, QZ_tag_t path, const QZ_BODY_make_swept_tool_o_t *options,
                               QZ_BODY_swept_tool_r_t *results) {
  TWWrappedCall call("QZ_BODY_make_swept_tool");
  int value = QZ_BODY_make_swept_tool(tool, path, options, results);
  // From here on the merged value stands for the outcome: it picks the branch and is what Finish
  // receives, so a nonzero first status reaches Finish even when the kernel returned zero.
  if (results) value = TWSweptToolResultCode(value, results->n_statuses, results->statuses);
  // With a zero value but no record there is no body to name, so neither branch runs and the call
  // goes straight to Finish.
  if (value == 0 && results) call.CheckBody(results->body);
  else if (value != 0) call.Fail();
  return call.Finish(value);
}
