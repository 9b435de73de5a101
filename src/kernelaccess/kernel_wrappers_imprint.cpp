/*
 * Passes imprint calls to the kernel and, for three of them, has the affected bodies checked when
 * the code is 0. The calls without a check go through TWUncheckedCall. The other three use
 * CheckedOnSuccess, which takes the kernel call and the check as separate lambdas, so each wrapper
 * states only where its bodies come from: the tracking record, the region, or the target and tool.
 * Output arrays are filled through the caller's pointers and are not released here.
 */
#include "kernelaccess/kernel_wrappers_imprint.h"

#include "kernelaccess/kernel_wrappers.h"

namespace {

// Calls whose bodies are checked after success; an error keeps the journal.
template <class Kernel, class Check>
int CheckedOnSuccess(const char *name, Kernel kernel, Check check) {
  // The call object is opened before kernel() runs and is handed to check, so that the kernel call
  // and its body checks belong to the same wrapped call. Finish comes last on both paths.
  TWWrappedCall call(name);
  const int code = kernel();
  // check runs only on code 0, so its lambda may rely on outputs that the kernel fills on success.
  // Its own outcome does not alter code, which reaches Finish as the kernel returned it.
  if (code) call.Fail();
  else check(call);
  return call.Finish(code);
}

}  // namespace

// ---- no body check ------------------------------------------------------------------------------

int TW_QZ_FACE_imprint_cus_normal(int n_faces, const QZ_tag_t *faces, int n_curves, const QZ_tag_t *curves,
                                  const QZ_INTERVAL_t *intervals, double tolerance,
                                  const QZ_imprint_cus_normal_o_t *options, QZ_TOPOL_track_r_t *tracking) {
  return TWUncheckedCall("QZ_FACE_imprint_cus_normal", [&] {
    return QZ_FACE_imprint_cus_normal(n_faces, faces, n_curves, curves, intervals, tolerance, options, tracking);
  });
}

int TW_QZ_BODY_imprint_curves_normal(QZ_tag_t body, int n_curves, const QZ_tag_t *curves,
                                     const QZ_INTERVAL_t *intervals, double tolerance, int *n_new_edges,
                                     QZ_tag_t **new_edges) {
  // New edges come back as a count and an array here, not as a tracking record. Both pointers go
  // straight to the kernel, and the array is left to the caller.
  return TWUncheckedCall("QZ_BODY_imprint_curves_normal", [&] {
    return QZ_BODY_imprint_curves_normal(body, n_curves, curves, intervals, tolerance, n_new_edges, new_edges);
  });
}

int TW_QZ_FACE_imprint_cus_vec(int n_faces, const QZ_tag_t *faces, int n_curves, const QZ_tag_t *curves,
                               const QZ_INTERVAL_t *intervals, const QZ_VECTOR_t *direction, double tolerance,
                               const QZ_imprint_cus_vec_o_t *options, QZ_TOPOL_track_r_t *tracking) {
  return TWUncheckedCall("QZ_FACE_imprint_cus_vec", [&] {
    return QZ_FACE_imprint_cus_vec(n_faces, faces, n_curves, curves, intervals, direction, tolerance, options,
                                   tracking);
  });
}

int TW_QZ_BODY_imprint_cus_vec(QZ_tag_t body, int n_curves, const QZ_tag_t *curves, const QZ_INTERVAL_t *intervals,
                               const QZ_VECTOR_t *direction, double tolerance, const QZ_imprint_cus_vec_o_t *options,
                               QZ_TOPOL_track_r_t *tracking) {
  return TWUncheckedCall("QZ_BODY_imprint_cus_vec", [&] {
    return QZ_BODY_imprint_cus_vec(body, n_curves, curves, intervals, direction, tolerance, options, tracking);
  });
}

int TW_QZ_FACE_imprint_cus_isoclin(int n_faces, const QZ_tag_t *faces, const QZ_VECTOR_t *direction, double angle,
                                   double tolerance, const QZ_imprint_cus_isoclin_o_t *options,
                                   QZ_TOPOL_track_r_t *tracking) {
  // No curve list is passed: direction and angle take its place. Neither is tested here before the
  // kernel gets it.
  return TWUncheckedCall("QZ_FACE_imprint_cus_isoclin", [&] {
    return QZ_FACE_imprint_cus_isoclin(n_faces, faces, direction, angle, tolerance, options, tracking);
  });
}

int TW_QZ_FACE_imprint_cus_vector(int n_faces, const QZ_tag_t *faces, int n_curves, const QZ_tag_t *curves,
                                  const QZ_INTERVAL_t *intervals, const QZ_VECTOR_t *direction, double tolerance,
                                  int *n_new_edges, QZ_tag_t **new_edges) {
  // The null name belongs with TWCallNaming::None: the call sets no name and leaves the current
  // ones in force. The two-argument form used above leaves the naming to the helper, so None has
  // to be spelled out.
  return TWUncheckedCall(
      nullptr,
      [&] {
        return QZ_FACE_imprint_cus_vector(n_faces, faces, n_curves, curves, intervals, direction, tolerance,
                                          n_new_edges, new_edges);
      },
      TWCallNaming::None);
}

int TW_QZ_BODY_imprint_curves_vector(QZ_tag_t body, int n_curves, const QZ_tag_t *curves,
                                     const QZ_INTERVAL_t *intervals, const QZ_VECTOR_t *direction, double tolerance,
                                     int *n_new_edges, QZ_tag_t **new_edges) {
  // The same pairing as in the face wrapper above; keep nullptr and None together when changing
  // either.
  return TWUncheckedCall(
      nullptr,
      [&] {
        return QZ_BODY_imprint_curves_vector(body, n_curves, curves, intervals, direction, tolerance, n_new_edges,
                                             new_edges);
      },
      TWCallNaming::None);
}

// ---- checked when the call succeeds -------------------------------------------------------------

int TW_QZ_BODY_imprint_cus_normal(QZ_tag_t body, int n_curves, const QZ_tag_t *curves,
                                  const QZ_INTERVAL_t *intervals, double tolerance,
                                  const QZ_imprint_cus_normal_o_t *options, QZ_TOPOL_track_r_t *tracking) {
  // The second lambda reads the tracking record that the first one has filled, so it depends on
  // CheckedOnSuccess running them in this order.
  return CheckedOnSuccess(
      "QZ_BODY_imprint_cus_normal",
      [&] { return QZ_BODY_imprint_cus_normal(body, n_curves, curves, intervals, tolerance, options, tracking); },
      [&](TWWrappedCall &call) { call.CheckTracked(tracking); });
}

int TW_QZ_REGION_imprint_curve(QZ_tag_t region, QZ_tag_t curve, double start, double end, int *n_new_edges,
                               QZ_tag_t **new_edges, int *n_new_faces, QZ_tag_t **new_faces) {
  return CheckedOnSuccess(
      "QZ_REGION_imprint_curve",
      [&] {
        return QZ_REGION_imprint_curve(region, curve, start, end, n_new_edges, new_edges, n_new_faces, new_faces);
      },
      [&](TWWrappedCall &call) {
        // The caller passes only a region, so the body to check has to be asked for, and this
        // happens after the imprint.
        QZ_tag_t body = 0;
        // If the query fails, the check is skipped without a call to Fail: the imprint itself
        // succeeded, and its code 0 still goes to Finish.
        if (QZ_REGION_ask_body(region, &body) == 0) call.CheckBody(body);
      });
}

int TW_QZ_BODY_imprint_body(QZ_tag_t target, QZ_tag_t tool, const QZ_BODY_imprint_o_t *options,
                            QZ_imprint_r_t *results) {
  return CheckedOnSuccess(
      "QZ_BODY_imprint_body", [&] { return QZ_BODY_imprint_body(target, tool, options, results); },
      [&](TWWrappedCall &call) {
        // With null options or imprint_tool unset there is one check, of the target; with it set
        // there are two, target first and tool second.
        call.CheckBody(target);
        if (options && options->imprint_tool) call.CheckBody(tool);
      });
}
