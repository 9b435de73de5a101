#include "contourflange/flange_unite.h"

#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/matched_face_unite.h"

namespace {

TAG_LIST &Pending() {
  static TAG_LIST list;
  return list;
}

QZ_BODY_boolean_o_t UniteOptions() {
  QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
  options.function = QZ_boolean_unite_c;
  options.merge_imprinted = QZ_LOGICAL_false;
  options.fence = QZ_boolean_fence_none_c;
  options.check_fa = QZ_boolean_check_fa_yes_c;
  options.default_tol = tw::kPointTolerance;
  options.max_tol = tw::kPointTolerance;
  return options;
}

// Unites the tools into the target: 0, or 0x80004005 when the boolean fails or reports failure.
int Unite(int target, const std::vector<QZ_tag_t> &tools) {
  const QZ_BODY_boolean_o_t options = UniteOptions();
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  if (TW_QZ_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(), &options, tracking.Out(),
                           results.Out()) != QZ_ERROR_no_errors ||
      results->result == QZ_boolean_result_failed_c)
    return TW_E_FAIL;
  return TW_OK;
}

}  // namespace

const TAG_LIST &TWSMPendingFlangeBodies() { return Pending(); }
void TWSMClearPendingFlangeBodies() { Pending().purge(); }
void TWSMAddPendingFlangeBody(int body) { Pending().add(body); }
int TWSMGetFirstPendingFlangeBody() {
  for (int body : Pending().to_vector())
    if (body) return body;
  return 0;
}

bool TWSMBodiesClash(int bodyA, int bodyB) {
  // Bodies that only abut count: a flange is joined to the part along faces it lies on.
  const QZ_TOPOL_clash_o_t options{2, QZ_LOGICAL_false, QZ_LOGICAL_true, {0, 0, 0, 0}};
  const QZ_tag_t a[1] = {bodyA}, b[1] = {bodyB};
  int n = 0;
  TWKernelArray<QZ_clash_t> found;
  return TW_QZ_TOPOL_clash(1, a, 1, b, &options, &n, found.out()) == QZ_ERROR_no_errors && n > 0;
}

int TWSMUniteOrDeferFlangeBody(int partBody, int flangeBody) {
  if (!TWSMBodiesClash(partBody, flangeBody)) {
    TWSMAddPendingFlangeBody(flangeBody);
    return 1;
  }
  std::vector<QZ_tag_t> held;
  for (int body : Pending().to_vector())
    if (body && body != flangeBody) held.push_back(body);
  if (!held.empty()) {
    if (Unite(flangeBody, held) != TW_OK) return TW_E_FAIL;
    TWSMClearPendingFlangeBodies();
  }
  const int joined = TWSMUniteBodiesAtCoincidentFaces(partBody, flangeBody);
  if (joined != TW_E_INVALIDARG) return joined;
  return Unite(partBody, {flangeBody});
}
