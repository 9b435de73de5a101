/*
 * Runs a kernel boolean and, when the caller asks for it, a second attempt with region matching
 * after rolling back to a partition mark set just before the first. The function works on its own
 * copy of the options, taken from the caller or from the defaults, so the caller's struct is not
 * altered. With the debug switch on, the inputs are reported before the first attempt and the
 * final code after the last one. The caller's mark variable carries the rollback point from one
 * call to the next.
 */
#include "core/face_delete_retry.h"

#include <qz/qz.h>

#include "core/common.h"
#include "core/debug_switches.h"
#include "core/kernel_wrappers.h"
#include "core/model_checks.h"
#include "core/problem_report.h"

namespace {

constexpr int kRetryWithoutMark = 9999;

}  // namespace

QZ_BODY_boolean_o_t *TWInitDefaultBooleanOptions(QZ_BODY_boolean_o_t *o, bool allowDisjoint) {
  *o = QZ_BODY_boolean_o_t{};
  o->o_t_version = 14;
  o->function = QZ_boolean_unite_c;
  o->configuration = nullptr;
  o->matched_region = nullptr;
  o->merge_imprinted = QZ_LOGICAL_false;
  o->prune_in_solid = QZ_LOGICAL_false;
  o->prune_in_void = QZ_LOGICAL_false;
  o->fence = QZ_boolean_fence_none_c;
  o->allow_disjoint = allowDisjoint ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  o->selective_merge = QZ_LOGICAL_false;
  o->check_fa = QZ_boolean_check_fa_yes_c;
  o->default_tol = tw::kPointTolerance;
  o->max_tol = 0.0;
  o->tracking = QZ_LOGICAL_false;
  o->merge_attributes = QZ_LOGICAL_false;
  o->keep_tools = QZ_LOGICAL_false;
  o->imprint_complete_targ = 22780;
  o->imprint_complete_tool = 22780;
  o->blend_repair_targ = 22832;
  o->blend_repair_tool = 22832;
  o->nm_edge_repair = 22922;
  o->empty_result = QZ_boolean_empty_result_success_c;
  o->sheet_mode = 23470;
  o->repair_tol = tw::kPointTolerance;
  o->repair_mode = 23540;
  return o;
}

int TW_BODY_boolean_with_retry(int target, int toolCount, const int *tools, const QZ_BODY_boolean_o_t *options,
                               QZ_TOPOL_track_r_t *tracking, QZ_boolean_r_t *results, const bool *merge,
                               const TWWideString *reportName, const bool *retry, int *pmark) {
  QZ_BODY_boolean_o_t opts;
  if (options)
    opts = *options;
  else
    TWInitDefaultBooleanOptions(&opts, false);
  // A set merge flag overrides these two options even when the caller passed its own.
  if (merge && *merge) {
    opts.merge_imprinted = QZ_LOGICAL_true;
    opts.allow_disjoint = QZ_LOGICAL_true;
  }
  const bool retrying = retry && *retry;
  const bool report = TWGetDebugSwitchValue(SWITCH_GENERATE_ATP) != 0;

  // Declared outside the loop body because opts may point at it during the second attempt.
  QZ_boolean_matched_region_t matched;
  int result = 0;
  do {
    if (retrying) {
      if (!pmark) {
        result = kRetryWithoutMark;
        break;
      }
      QZ_tag_t partition = 0, mark = 0;
      result = QZ_ENTITY_ask_partition(target, &partition);
      if (result) break;
      result = QZ_PARTITION_make_pmark(partition, &mark);
      if (result) break;
      // The mark kept from an earlier call is deleted once a new one replaces it; a zero mark or
      // an unchanged tag is left alone.
      if (mark != 0 && *pmark != 0 && *pmark != mark) QZ_PMARK_delete(*pmark);
      *pmark = mark;
    }
    if (report) TWWriteBodyBooleanProblemReportMultiTool(&target, toolCount, tools, &opts, reportName);

    result = TW_QZ_BODY_boolean_2(target, toolCount, tools, &opts, tracking, results);
    // The kernel can return 0 and still record a failure in results, so both are tested. Without
    // results the code alone decides.
    const bool failed = result != 0 || (results && results->result == QZ_boolean_result_failed_c);
    if (!retrying || !failed) break;

    // The rollback must come before the second attempt, which would otherwise start from whatever
    // the first left behind. If it fails, its code becomes the answer and no second attempt is
    // made.
    result = TWPmarkGoto(*pmark, 0);
    if (result) break;
    // The first attempt's records would leak under the second's.
    if (results) QZ_boolean_r_f(results);
    if (tracking) QZ_TOPOL_track_r_f(tracking);
    opts.matched_region = TWInitBooleanMatchOptions(&matched);
    result = TW_QZ_BODY_boolean_2(target, toolCount, tools, &opts, tracking, results);
  } while (false);

  if (report) TWWriteBodyBooleanProblemResult(result, reportName);
  return result;
}
