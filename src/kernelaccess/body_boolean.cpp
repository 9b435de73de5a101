/*
 * Runs body booleans through one of two kernel calls, chosen by the version number: 2 takes the
 * newer call, any other value the older. The one-tool entries share a routine that fixes the
 * options and clears the tool's tag once the body is consumed, while the many-tool entry takes the
 * caller's options and hands back the result bodies. The rest prepares and releases kernel result
 * records; a record has to be initialised before the call that fills it, since the free routines
 * read its pointers.
 */
#include <qz/qz.h>

#include <utility>
#include <qz/qz_boolean.h>

#include "base/common.h"
#include "base/debug_switches.h"
#include "base/kernel_array.h"
#include "base/wide_string.h"
#include "diagnostics/kernel_call_names.h"
#include "diagnostics/problem_report.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"

namespace {

// The kernel changed nothing (a subtraction that misses); the tool is consumed all the same.
constexpr int kNoChange = 5072;


// Serves both public one-tool forms, which differ only in merge. The tool tag is zeroed on success
// or when nothing changed; on any other outcome it stays with the caller. hasResult is written
// only by version 2 on code 0, so a caller should preset it.
int OneToolBoolean(int *tool, int *target, int function, const char *reportName, int version, bool *hasResult,
                   bool merge) {
  if (!tool || !target) return TW_E_INVALIDARG;
  // Disjoint results are not allowed: this kernel would hand the separate pieces back as bodies
  // of their own, and a one-tool boolean answers with the target alone, so every piece but the
  // first would be lost. Refused, they all stay in the target.
  QZ_BODY_boolean_o_t options = TWBooleanOptions(function, merge, false, tw::kPointTolerance);
  if (version == 2) {
    // Replaces the point tolerance set just above, which only the older call runs with.
    options.default_tol = 0.0;
    // An empty result is reported only when the caller can receive the answer; otherwise it counts
    // as plain success.
    if (hasResult) options.empty_result = QZ_boolean_empty_result_report_c;
    CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
    CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
    const int code = TW_QZ_BODY_boolean_2(*target, 1, tool, &options, tracking.Out(), results.Out());
    // The newer call can return code 0 and still have failed, so the result status is checked
    // before the tool counts as consumed.
    if (code == 0 && results->result == QZ_boolean_result_failed_c) return TW_BOOLEAN_FAILED;
    if (code == 0) {
      if (hasResult) *hasResult = results->result != QZ_boolean_result_no_result_c;
      *tool = 0;
      return 0;
    }
    if (code == kNoChange) {
      *tool = 0;
      return 0;
    }
    return code;
  }

  const TWWideString name(reportName ? reportName : "");
  if (TWGetDebugSwitchValue(SWITCH_GENERATE_ATP))
    TWWriteBodyBooleanProblemReport(target, tool, &options, reportName ? &name : nullptr);
  if (reportName) TWSetCurrentFeatureName(TWWideString("_TW_BODY_BOOLEAN"));
  int n = 0;
  // The temporary holding the body array lasts until the end of this statement, so the array is
  // released at once; the result is reached through the target tag.
  const int code = TW_QZ_BODY_boolean(*target, 1, tool, &options, &n, TWKernelArray<QZ_tag_t>().out());
  if (TWGetDebugSwitchValue(SWITCH_GENERATE_ATP)) TWWriteBodyBooleanProblemResult(code, reportName ? &name : nullptr);
  if (reportName) TWClearCurrentFeatureName();
  if (code == 0 || code == kNoChange) {
    *tool = 0;
    return 0;
  }
  return code;
}

}  // namespace

QZ_BODY_boolean_o_t TWBooleanOptions(int function, bool merge, bool allowDisjoint, double defaultTol) {
  QZ_BODY_boolean_o_t o = TWDefaultBooleanOptions();
  o.function = function;
  o.configuration = nullptr;
  o.matched_region = nullptr;
  o.merge_imprinted = merge;
  o.prune_in_solid = o.prune_in_void = o.selective_merge = QZ_LOGICAL_false;
  o.fence = QZ_boolean_fence_none_c;
  o.allow_disjoint = allowDisjoint;
  o.check_fa = QZ_boolean_check_fa_yes_c;
  o.default_tol = defaultTol;
  o.max_tol = 0.0;
  o.tracking = o.merge_attributes = QZ_LOGICAL_false;
  o.empty_result = QZ_boolean_empty_result_success_c;
  return o;
}

int TW_BODY_boolean(int *tool, int *target, int function, const char *reportName, int booleanVersion,
                    bool *hasResult) {
  return OneToolBoolean(tool, target, function, reportName, booleanVersion, hasResult, true);
}

int TW_BODY_boolean_no_merge(int *tool, int *target, int function, const char *reportName, int booleanVersion,
                             bool *hasResult) {
  return OneToolBoolean(tool, target, function, reportName, booleanVersion, hasResult, false);
}

int TW_QZ_BODY_boolean_by_version(int target, int toolCount, const int tools[], const QZ_BODY_boolean_o_s *options,
                                  int booleanVersion, int *resultCount, int **resultBodies) {
  if (booleanVersion != 2) return TW_QZ_BODY_boolean(target, toolCount, tools, options, resultCount, resultBodies);
  QZ_BODY_boolean_o_t o = options ? *options : TWBooleanOptions(QZ_boolean_unite_c, false, false, 0.0);
  // Set on a local copy, so the caller's options keep their own tolerance.
  o.default_tol = 0.0;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  const int code = TW_QZ_BODY_boolean_2(target, toolCount, tools, &o, tracking.Out(), results.Out());
  // On this path neither output is written. Code 5072 is returned as it is here, unlike in the
  // one-tool form.
  if (code == 0 && results->result == QZ_boolean_result_failed_c) return TW_BOOLEAN_FAILED;
  if (code == 0) {
    if (resultCount) *resultCount = results->n_bodies;
    if (resultBodies) {
      *resultBodies = std::exchange(results.Get().bodies, nullptr);  // now the caller's
      // With pointer and count both cleared, the record no longer refers to the array handed over.
      results.Get().n_bodies = 0;
    }
  }
  return code;
}

void TWInitImprintResult(QZ_imprint_r_t *result) { *result = QZ_imprint_r_t{}; }

int TWFreeImprintResult(QZ_imprint_r_t *result) {
  TWReleaseKernelArrays(result->target_edges, result->tool_edges, result->target_vertices, result->tool_vertices);
  *result = QZ_imprint_r_t{};
  return 0;
}

void TWInitIdentifyFacesetsOptions(QZ_BODY_identify_facesets_o_t *options) {
  options->o_t_version = 2;
  options->function = QZ_boolean_unite_c;
  options->fence = QZ_boolean_fence_none_c;
  options->check_manifold = QZ_LOGICAL_false;
}

void TWInitIdentifyFacesetsResult(QZ_BODY_identify_facesets_r_t *result) { *result = QZ_BODY_identify_facesets_r_t{}; }

int TWFreeIdentifyFacesetsResult(QZ_BODY_identify_facesets_r_t *result) {
  for (auto [count, sets] : {std::pair{&result->n_target_kept, &result->target_kept},
                             std::pair{&result->n_tool_kept, &result->tool_kept},
                             std::pair{&result->n_target_dropped, &result->target_dropped},
                             std::pair{&result->n_tool_dropped, &result->tool_dropped}}) {
    // Each set has its own face array, released before the array of sets that points to it; a null
    // array skips the loop whatever its count.
    for (int i = 0; *sets && i < *count; ++i) TWReleaseKernelArrays((*sets)[i].faces);
    TWReleaseKernelArrays(*sets);
  }
  TWReleaseKernelArrays(result->target_coincident, result->tool_coincident);
  *result = QZ_BODY_identify_facesets_r_t{};
  return 0;
}

int TW_BODY_subtract_stub(int *, int *, int, const char *, int, bool *, const void *, int, int *, int **) { return 0; }
