/*
 * Forwards kernel calls that blend, hollow, pattern, emboss, split and knit, and decides after
 * each whether it failed and which bodies to check. The plain calls go to TWUncheckedCall as a
 * name and a lambda; calls with a QZ_local_r_t record go to TWLocalStatusCall, where further
 * lambdas can add a check and a rule for good statuses. Where other outputs decide, the function
 * opens a TWWrappedCall, calls the kernel, picks Fail or a check, and ends with Finish.
 * TWFixBlends sits on top of one such wrapper and turns its kernel arrays into vectors.
 */
#include "kernelaccess/kernel_wrappers_blend.h"

#include "base/kernel_array.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"  // TWDropFaceArrays
#include "kernelaccess/kernel_wrappers_sweep.h"  // TWNextFixBlendsCallName

// ---- no body check ------------------------------------------------------------------------------

int TW_QZ_EDGE_set_blend_constant(int n_edges, const QZ_tag_t *edges, double radius, const QZ_blend_o_t *options,
                                  int *n_blended, QZ_tag_t **blended) {
  // The kernel call is wrapped in a lambda so that the helper controls what happens around it. The
  // arguments are captured by reference, so the lambda must not be kept beyond this call.
  return TWUncheckedCall("QZ_EDGE_set_blend_constant", [&] {
    return QZ_EDGE_set_blend_constant(n_edges, edges, radius, options, n_blended, blended);
  });
}

int TW_QZ_EDGE_set_blend_chamfer(int n_edges, const QZ_tag_t *edges, double range1, double range2,
                                 const QZ_tag_t *faces, const QZ_blend_o_t *options, int *n_blended,
                                 QZ_tag_t **blended) {
  return TWUncheckedCall("QZ_EDGE_set_blend_chamfer", [&] {
    return QZ_EDGE_set_blend_chamfer(n_edges, edges, range1, range2, faces, options, n_blended, blended);
  });
}

int TW_QZ_EDGE_set_blend_variable(QZ_tag_t edge, int n_points, const double *radii1, const double *radii2,
                                  const double *shapes, const QZ_VECTOR_t *positions, const QZ_blend_o_t *options,
                                  int *n_blended, QZ_tag_t **blended) {
  return TWUncheckedCall("QZ_EDGE_set_blend_variable", [&] {
    return QZ_EDGE_set_blend_variable(edge, n_points, radii1, radii2, shapes, positions, options, n_blended, blended);
  });
}

int TW_QZ_FACE_hollow(int n_faces, const QZ_tag_t *faces, const double *offsets, double tolerance,
                      const QZ_FACE_hollow_o_t *options, QZ_tag_t *wall_faces) {
  return TWUncheckedCall("QZ_FACE_hollow", [&] {
    return QZ_FACE_hollow(n_faces, faces, offsets, tolerance, options, wall_faces);
  });
}

int TW_QZ_FACE_pattern(int n_faces, const QZ_tag_t *faces, int n_transfs, const QZ_tag_t *transfs,
                       const QZ_FACE_pattern_o_t *options, QZ_FACE_pattern_r_t *results) {
  return TWUncheckedCall("QZ_FACE_pattern", [&] {
    return QZ_FACE_pattern(n_faces, faces, n_transfs, transfs, options, results);
  });
}

// ---- status decides, no body check ----------------------------------------------------------------

int TW_QZ_FACE_make_blend(int n_walls_1, const QZ_tag_t *walls_1, int n_walls_2, const QZ_tag_t *walls_2,
                          double radius, const void *options, QZ_FACE_make_blend_r_t *results) {
  TWWrappedCall call(nullptr, TWCallNaming::None);
  // Without the caller's record the wrapper's own is filled and released on return.
  CTWResultRecord<QZ_FACE_make_blend_r_t, QZ_FACE_make_blend_r_f> own;
  // The status is read through r below, so r has to point at a record even when the caller passes
  // null. A record passed by the caller remains the caller's to release.
  QZ_FACE_make_blend_r_t *r = results ? results : own.Out();
  const int code = QZ_FACE_make_blend(n_walls_1, walls_1, n_walls_2, walls_2, radius, options, r);
  // The status is read only when the code is 0, so a record left unfilled by an error is not
  // looked at. Code 0 with another status calls Fail, yet Finish still gets 0: the caller has to
  // read the status to notice.
  if (code != 0 || r->status != QZ_make_blend_ok_c) call.Fail();
  return call.Finish(code);
}

int TW_QZ_FACE_delete_blends(int n_faces, const QZ_tag_t *faces, const QZ_FACE_delete_blends_o_t *options,
                             QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  // The lambda must write to r and not to results, because the helper chooses the record and takes
  // the status from it.
  return TWLocalStatusCall("QZ_FACE_delete_blends", results, [&](QZ_local_r_t *r) {
    return QZ_FACE_delete_blends(n_faces, faces, options, tracking, r);
  });
}

// ---- checked after success ------------------------------------------------------------------------

int TW_QZ_FACE_identify_blends(int n_faces, const QZ_tag_t *faces, int identify,
                               const QZ_FACE_identify_blends_o_t *options, QZ_FACE_identify_blends_r_t *results) {
  TWWrappedCall call("qz_face_identify_blends");
  const int code = QZ_FACE_identify_blends(n_faces, faces, identify, options, results);
  if (code) call.Fail();
  else call.CheckFirstFaceBody(n_faces, faces);
  return call.Finish(code);
}

int TW_QZ_BODY_make_manifold_bodies(QZ_tag_t body, int *n_bodies, QZ_tag_t **bodies) {
  TWWrappedCall call("make_manifold");
  const int code = QZ_BODY_make_manifold_bodies(body, n_bodies, bodies);
  // Both pointers are tested before they are dereferenced. If either is null, a successful call
  // gets neither a check nor Fail and goes straight to Finish.
  if (code) call.Fail();
  else if (n_bodies && bodies) call.CheckBodies(*n_bodies, *bodies);
  return call.Finish(code);
}

int TW_QZ_FACE_hollow_2(int n_faces, const QZ_tag_t *faces, const double *offsets, double tolerance,
                        const QZ_FACE_hollow_o_t *options, int *n_tracked, QZ_tag_t **sources, QZ_tag_t **products) {
  TWWrappedCall call("qz_face_hollow_2");
  const int code = QZ_FACE_hollow_2(n_faces, faces, offsets, tolerance, options, n_tracked, sources, products);
  // This call returns faces and no bodies, so the check starts from the faces in products; sources
  // is not looked at.
  if (code) call.Fail();
  else if (n_tracked && products) call.CheckOwning(*n_tracked, *products);
  return call.Finish(code);
}

// ---- checked after success with the given status -----------------------------------------------------

int TW_QZ_FACE_hollow_3(int n_faces, const QZ_tag_t *faces, const double *offsets, double tolerance,
                        const QZ_FACE_hollow_o_t *options, QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  // The last lambda narrows the good statuses to this single one. The two emboss wrappers below
  // leave it out and so take the helper's own rule.
  return TWLocalStatusCall(
      "QZ_FACE_hollow_3", results,
      [&](QZ_local_r_t *r) { return QZ_FACE_hollow_3(n_faces, faces, offsets, tolerance, options, tracking, r); },
      [&](TWWrappedCall &call) { call.CheckTracked(tracking); },
      [](int status) { return status == QZ_local_status_ok_c; });
}

int TW_QZ_BODY_emboss(QZ_tag_t body, QZ_tag_t tool, const QZ_emboss_o_t *options, QZ_TOPOL_track_r_t *tracking,
                      QZ_local_r_t *results) {
  // Only body is checked afterwards; tool is just handed to the kernel.
  return TWLocalStatusCall(
      "qz_body_emboss", results, [&](QZ_local_r_t *r) { return QZ_BODY_emboss(body, tool, options, tracking, r); },
      [&](TWWrappedCall &call) { call.CheckBody(body); });
}

int TW_QZ_FACE_emboss(int n_faces, const QZ_tag_t *faces, QZ_tag_t tool, const QZ_emboss_o_t *options,
                      QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  return TWLocalStatusCall(
      "qz_face_emboss", results,
      [&](QZ_local_r_t *r) { return QZ_FACE_emboss(n_faces, faces, tool, options, tracking, r); },
      [&](TWWrappedCall &call) { call.CheckFirstFaceBody(n_faces, faces); });
}

int TW_QZ_BODY_fix_blends(TWWideString apiName, QZ_tag_t body, const QZ_BODY_fix_blends_o_t *options, int *n_blends,
                          QZ_tag_t **blends, QZ_FACE_array_t **unders, QZ_tag_t **topols, int *fault,
                          QZ_tag_t *fault_edge, QZ_tag_t *fault_topol) {
  // The conditional evaluates one side only, so a named call does not use up a number: unnamed,
  // named, unnamed gives the suffixes 0 and 1 to the unnamed ones.
  TWWrappedCall call(TWWideString_length(&apiName) ? apiName : TWNextFixBlendsCallName(), TWCallNaming::Always);
  const int code =
      QZ_BODY_fix_blends(body, options, n_blends, blends, unders, topols, fault, fault_edge, fault_topol);
  // All four conditions must hold for the check. Code 0 without a fault but with *n_blends at 0
  // counts as a failure, and so does a null fault or n_blends, so pass both to get the body
  // checked.
  if (code == 0 && fault && *fault == QZ_blend_fault_no_fault_c && n_blends && *n_blends != 0) call.CheckBody(body);
  else call.Fail();
  return call.Finish(code);
}

// A returned 0 does not prove that blends were made: read made->fault and the size of faces as
// well. The fault edge and fault topology are received but not passed on. made must not be null,
// and its earlier contents are discarded first.
int TWFixBlends(TWWideString apiName, QZ_tag_t body, const QZ_BODY_fix_blends_o_t &options, TWFixedBlends *made) {
  *made = TWFixedBlends{};
  int n = 0;
  QZ_tag_t faultEdge = 0, faultTopol = 0;
  TWKernelArray<QZ_tag_t> blends, topols;
  QZ_FACE_array_t *unders = nullptr;
  const int status = TW_QZ_BODY_fix_blends(apiName, body, &options, &n, blends.out(), &unders, topols.out(),
                                           &made->fault, &faultEdge, &faultTopol);
  // The lengths have to be read before TWDropFaceArrays gets the block. A corner patch over three
  // faces adds a 3 here.
  for (int i = 0; unders && i < n; ++i) made->underCounts.push_back(unders[i].length);
  TWDropFaceArrays(n, unders);
  // The tags are copied while the kernel arrays still exist. A null array leaves its vector empty,
  // so test the sizes before using one index across faces, topols and underCounts.
  if (blends.get()) made->faces.assign(blends.get(), blends.get() + n);
  if (topols.get()) made->topols.assign(topols.get(), topols.get() + n);
  return status;
}

// ---- own rules ---------------------------------------------------------------------------------------

int TW_QZ_BODY_apply_knit_pattern(QZ_tag_t body, const QZ_knit_pattern_t *pattern,
                                  const QZ_BODY_apply_knit_pattern_o_t *options, QZ_BODY_knit_r_t *results) {
  TWWrappedCall call("QZ_BODY_apply_knit_pattern");
  const int code = QZ_BODY_apply_knit_pattern(body, pattern, options, results);
  // Three outcomes: code 0 checks the body whatever the knit status says; an error with the ok
  // status calls Fail and still checks; an error with another status, or without a result record,
  // only calls Fail.
  if (code == 0 || (results && results->status == QZ_knit_status_ok_c)) {
    if (code) call.Fail();  // an error keeps its journal, checked or not
    call.CheckBody(body);
  } else {
    call.Fail();
  }
  return call.Finish(code);
}
