/*
 * Joins several bodies into one, by a boolean unite or by sewing followed by a unite of the sewn
 * pieces. The first body in the list is the target of a direct unite and the rest are its tools.
 * The sewing and the face replacement work under a partition mark that is committed once the last
 * kernel step has succeeded, so a return before that leaves it uncommitted.
 */
#include "sheetmetal/region_bodies.h"

#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/sm_id_array.h"

namespace {

// Twenty times the linear tolerance, reached in three passes.
constexpr double kSewGap = 20 * tw::kLinearTolerance;
// The bounds grow by factors 1, 5 and 20 of the linear tolerance. Their number has to agree with
// number_of_iterations, and the last one equals the gap given to the sew call.
constexpr double kSewPasses[3] = {tw::kLinearTolerance, 5 * tw::kLinearTolerance, kSewGap};
constexpr int kSewCheck = 24190;
constexpr int kSewRepair = 24240;

// Unites the tools into the target in one boolean; 0 or 0x80004005.
int Unite(int target, const std::vector<int> &tools, bool mergeImprinted) {
  if (tools.empty()) return TW_OK;
  QZ_BODY_boolean_o_t options = TWBooleanOptions(QZ_boolean_unite_c, mergeImprinted, true, tw::kPointTolerance);
  options.tracking = QZ_LOGICAL_true;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  // The call can return without an error code and still report an unsuccessful boolean, so both
  // the code and the result field are tested.
  const int err = QZ_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(), &options, tracking.Out(),
                                    results.Out());
  return err == QZ_ERROR_no_errors && results->result == QZ_boolean_result_success_c ? TW_OK : TW_E_FAIL;
}

int ShellCount(int body) {
  bool ok = true;
  const std::vector<int> shells = TWAskKernelList(QZ_BODY_ask_shells, body, &ok);
  // The -1 for a failed query reads differently at the two callers: "more than 1" takes it as not
  // multi-shell, "not 1" takes it as a failure.
  return ok ? static_cast<int>(shells.size()) : -1;
}

std::vector<int> Faces(int body, bool *ok) { return TWAskKernelList(QZ_BODY_ask_faces, body, ok); }

// The sewing the regions need; the result is the first sewn body.
int SewAndUnite(const std::vector<int> &bodies, int *out) {
  QZ_BODY_sew_bodies_o_t options{};
  options.o_t_version = 6;
  options.set_global_tolerance = QZ_LOGICAL_false;
  options.prefered_body_type = QZ_BODY_sewing_sheet_c;
  options.duplicate_removal = QZ_BODY_sewing_remove_poss_c;
  options.allow_disjoint_result = QZ_LOGICAL_true;
  options.sew_check = kSewCheck;
  options.sew_repair = kSewRepair;
  options.number_of_iterations = 3;
  options.iteration_bounds = kSewPasses;
  TWKernelArray<QZ_tag_t> sewn;
  const int err = QZ_BODY_sew_bodies(static_cast<int>(bodies.size()), bodies.data(), kSewGap, &options,
                                     sewn.count_out(), sewn.out());
  // Being unable to sew is not treated as a failure: the bodies are united as they stand, with the
  // first as target.
  if (err == QZ_ERROR_cant_sew) {
    *out = bodies[0];
    return Unite(bodies[0], std::vector<int>(bodies.begin() + 1, bodies.end()), false);
  }
  const std::vector<int> pieces = sewn.take();
  if (err || pieces.empty()) return TW_E_FAIL;
  *out = pieces[0];
  // With a single sewn piece the tool list is empty and Unite answers success without a boolean.
  return Unite(pieces[0], std::vector<int>(pieces.begin() + 1, pieces.end()), false);
}

}  // namespace

int TWSMUniteAndSewBodies(TAG_LIST solids, TAG_LIST sheets, int *out) {
  const std::vector<int> s = solids.to_vector(), h = sheets.to_vector();
  // A lone body is returned before the mark is taken, because nothing in the model changes.
  if (s.size() + h.size() == 1) {
    *out = s.empty() ? h[0] : s[0];
    return TW_OK;
  }
  if (s.empty() && h.empty()) return 1;
  std::vector<int> all(s);
  all.insert(all.end(), h.begin(), h.end());

  CTWPartitionMark mark = CTWPartitionMark::OnEntity(all[0]);
  if (!mark.Valid()) return TW_E_FAIL;
  bool multiShell = false;
  for (int solid : s) multiShell = multiShell || ShellCount(solid) > 1;
  int result = 0;
  int status = TW_OK;
  // Two solids of which one has two shells are united directly; add one sheet to them and all
  // three go through sewing instead.
  if (multiShell && h.empty() && s.size() > 1) {
    result = s[0];
    status = Unite(s[0], std::vector<int>(s.begin() + 1, s.end()), false);
  } else {
    status = SewAndUnite(all, &result);
  }
  if (status != TW_OK) return status;
  mark.Commit();
  *out = result;
  return TW_OK;
}

int TWSMReplaceFacesBySMIDAndUnite(int body, int newBody) {
  bool ok = true;
  const std::vector<int> faces = Faces(body, &ok);
  if (!ok) return TW_E_FAIL;
  const std::vector<int> newFaces = Faces(newBody, &ok);
  if (!ok) return TW_E_FAIL;
  TAG_LIST older;
  for (int nf : newFaces) {
    if (!TWSMGetFABAttributeTag(nf, nullptr)) continue;  // no id to match
    TWSMID id{};
    const int status = TWSMGetSMID(nf, &id);
    if (status != 0) return status;
    for (int f : faces) {
      TWSMID other{};
      // An older face whose id cannot be read just counts as no match, whereas a failed read on a
      // new face ends the call with its status.
      if (TWSMGetFABAttributeTag(f, nullptr) && TWSMGetSMID(f, &other) == 0 && TWSMIsSameSMID(&id, &other))
        older.add(f);
    }
  }
  // The id comparison above only reads, so the mark is needed from here on, where faces are
  // deleted and bodies united.
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(body);
  if (!mark.Valid()) return TW_E_FAIL;
  // All at once: one by one, an older face between two others would part the sheet on the way
  // although the set leaves it whole.
  const std::vector<int> gone = older.to_vector();
  // When no id matched there is nothing to part, so the shell count is checked only after a real
  // deletion. A failed count (-1) is rejected as well.
  if (TWDeleteSheetFaces(static_cast<int>(gone.size()), gone.data(), true) != 0 ||
      (!gone.empty() && ShellCount(body) != 1))
    return TW_E_FAIL;
  if (Unite(body, {newBody}, false) != TW_OK) return TW_E_FAIL;
  mark.Commit();
  return TW_OK;
}

int TWSMUniteBodyList(TAG_LIST a, TAG_LIST b, int *out) {
  std::vector<int> all = a.to_vector();
  const std::vector<int> more = b.to_vector();
  all.insert(all.end(), more.begin(), more.end());
  if (all.empty()) return 1;
  *out = all[0];
  if (all.size() == 1) return TW_OK;
  // This is the one unite here that asks for merging of imprinted edges. The target tag is already
  // in *out at this point, also if the boolean then fails.
  return Unite(all[0], std::vector<int>(all.begin() + 1, all.end()), true);
}
