/*
 * Puts the kernel's thicken, spin and sweep calls inside a TWWrappedCall, which is opened before
 * the kernel runs, told of the outcome through CheckBody or Fail, and closed by Finish, whose
 * value is returned. The two thickens that take options share one helper, which receives the
 * kernel function as an argument. Where the caller leaves out the result record or the local check
 * output, a local variable takes its place so that the outcome can still be judged.
 */
#include "core/kernel_wrappers_sweep.h"

#include "core/kernel_wrappers.h"
#include "core/version_options.h"

namespace {

constexpr int kLocalOk = 21450;
constexpr int kLocalCheckFailed = 18103;

// Both kernel functions passed in must have the signature of QZ_BODY_thicken_2.
int Thicken(decltype(&QZ_BODY_thicken_2) kernel, QZ_tag_t sheet, double front, double back, double tolerance,
            const QZ_BODY_thicken_o_t *options, QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  TWWrappedCall call(nullptr, TWCallNaming::None);
  QZ_BODY_thicken_o_t copy;
  const QZ_BODY_thicken_o_t *passed = nullptr;
  // The version option is applied to a copy because the caller's options are const. Null options
  // stay null, and no version option is applied.
  if (options) {
    copy = *options;
    TWApplyThickenVersionOption(&copy);
    passed = &copy;
  }
  QZ_local_r_t local{};
  QZ_local_r_t *r = results ? results : &local;
  const int code = kernel(sheet, front, back, tolerance, passed, tracking, r);
  // Code 0 alone is not success: the status must also be kLocalOk. The status is read only when
  // the code is 0.
  if (code == 0 && r->status == kLocalOk)
    call.CheckBody(sheet);
  else
    call.Fail();
  // Only the local record is freed, and only after its status was read; a record supplied by the
  // caller remains the caller's to free.
  if (!results) QZ_local_r_f(&local);
  return call.Finish(code);
}

}  // namespace

static_assert(sizeof(QZ_BODY_thicken_o_t) == 112, "the thicken option word sits at byte 92 of 112");

int TW_QZ_BODY_thicken(QZ_tag_t sheet, double front, double back, double tolerance, QZ_logical_t check_fa_fa,
                       int *n_faces, QZ_tag_t **sheet_faces, QZ_tag_t **back_faces) {
  TWWrappedCall call(nullptr, TWCallNaming::None);
  const int code = QZ_BODY_thicken(sheet, front, back, tolerance, check_fa_fa, n_faces, sheet_faces, back_faces);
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
  // Only a failing code together with a failed local check skips the body check. With code 0 and a
  // failed check, the body is still checked here, whereas the sweep below calls Fail.
  if (code && *checkOut == kLocalCheckFailed) {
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
  // Either a nonzero code or a failed local check counts as failure, and the body is then not
  // checked.
  if (code == 0 && *checkOut != kLocalCheckFailed)
    call.CheckBody(body);
  else
    call.Fail();
  return call.Finish(code);
}
