/*
 * Takes faces out of a body while leaving the gaps open, and runs a boolean that can be tried a
 * second time after a failure. The deletion goes through stages for solid, sheet and general
 * bodies and asks the body type anew between them, because a stage can change it and so lead into
 * the next. Both entry points can put a partition mark into the caller's slot before a step that
 * may fail, go back to it when the step does, and leave it there on return.
 */
#include "featurecore/face_delete_retry.h"

#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "base/debug_switches.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "diagnostics/problem_report.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/model_checks.h"
#include "kernelaccess/scoped_kernel_state.h"

namespace {

constexpr int kRetryWithoutMark = 9999;

int BodyType(int body, int *type) { return QZ_BODY_ask_type(body, type); }

void DeleteBodies(int n, const QZ_tag_t *bodies) {
  for (int i = 0; i < n; ++i) {
    QZ_tag_t b = bodies[i];
    TWDeleteScratch(b);
  }
}

// Takes the faces out of a general body without closing the gaps; bodies that part company go
// into *rest.
int DeleteFacesUnhealed(int *body, TAG_LIST *facesToDelete, std::vector<int> *rest) {
  const std::vector<int> faces = facesToDelete->to_vector();
  // An empty list counts as success: the sheet stage purges it, so a body that comes on from there
  // as general has nothing left to delete.
  if (faces.empty()) return 0;
  int n = 0;
  TWKernelArray<QZ_tag_t> bodies;
  const int err = TW_QZ_FACE_delete(static_cast<int>(faces.size()), faces.data(), QZ_FACE_heal_no_c, QZ_LOGICAL_true,
                                    QZ_LOGICAL_false, &n, bodies.out());
  if (err) return err;
  facesToDelete->purge();
  // The kernel may list the body itself among the results; only the others are pieces that split
  // off.
  for (int i = 0; i < n; ++i)
    if (bodies[i] != *body) rest->push_back(bodies[i]);
  return 0;
}

}  // namespace

// Traces and returns a kernel code; the exits for a result of other than one body return without a
// trace.
#define TW_DELETE_FAIL(code)                                                          \
  do {                                                                                \
    TWTraceError(0, 0, (code), nullptr, "utility", __LINE__, "KrMDeleteFacesNoHeal"); \
    return (code);                                                                    \
  } while (false)

int KrMDeleteFacesNoHeal(int *body, TAG_LIST *allFaces, TAG_LIST *facesToDelete, int *pmark, int *failureCode) {
  if (!body || !allFaces || !facesToDelete || !pmark || !failureCode) return TW_E_INVALIDARG;
  QZ_tag_t partition = 0;
  int err = QZ_ENTITY_ask_partition(*body, &partition);
  if (err) TW_DELETE_FAIL(err);
  int type = 0;
  err = BodyType(*body, &type);
  if (err) TW_DELETE_FAIL(err);

  // Voiding the solid regions stops the body from being a solid, so that a later stage can take
  // it. This comes before the first mark, so going back to a mark below does not bring the solid
  // back.
  if (type == QZ_BODY_type_solid_c) {
    int n = 0;
    TWKernelArray<QZ_tag_t> regions;
    err = QZ_BODY_ask_regions(*body, &n, regions.out());
    if (err) TW_DELETE_FAIL(err);
    for (int i = 0; i < n; ++i) {
      QZ_logical_t solid = QZ_LOGICAL_false;
      err = QZ_REGION_is_solid(regions[i], &solid);
      if (!err && solid) err = QZ_REGION_make_void(regions[i]);
      if (err) TW_DELETE_FAIL(err);
    }
    err = BodyType(*body, &type);
    if (err) TW_DELETE_FAIL(err);
  }

  if (type == QZ_BODY_type_sheet_c) {
    err = TWRenewMarkInSlot(partition, pmark);
    if (err) TW_DELETE_FAIL(err);
    bool deleted = true;
    // Faces go one by one, so a refusal can come halfway: if the second of three fails, the first
    // is already gone, and only the mark restores it.
    for (int face : facesToDelete->to_vector()) {
      if (QZ_FACE_delete_from_sheet_body(face) != 0) {
        deleted = false;
        break;
      }
    }
    if (!deleted) {
      err = TWPmarkGoto(*pmark, 0);
      if (err) TW_DELETE_FAIL(err);
      // The fallback builds a new sheet from the faces to keep, say four when two of six go. A
      // face missing from allFaces would be lost here.
      std::vector<int> kept;
      for (int face : allFaces->to_vector())
        if (facesToDelete->find(face) < 0) kept.push_back(face);
      QZ_FACE_make_sheet_bodies_o_t options{2};
      int n = 0;
      TWKernelArray<QZ_tag_t> bodies;
      err = QZ_FACE_make_sheet_bodies(static_cast<int>(kept.size()), kept.data(), &options, &n, bodies.out());
      if (err) TW_DELETE_FAIL(err);
      if (n != 1) {
        DeleteBodies(n, bodies.get());
        return TW_REBUILD_NOT_ONE_BODY;
      }
      // The old body goes only once its single replacement exists; if it cannot be deleted, the
      // replacement is dropped and *body keeps its tag.
      QZ_tag_t old = *body;
      err = QZ_ENTITY_delete(1, &old);
      if (err) {
        DeleteBodies(n, bodies.get());
        TW_DELETE_FAIL(err);
      }
      *body = bodies[0];
    }
    facesToDelete->purge();
  }

  err = BodyType(*body, &type);
  if (err) TW_DELETE_FAIL(err);
  if (type == QZ_BODY_type_general_c) {
    std::vector<int> rest;
    err = DeleteFacesUnhealed(body, facesToDelete, &rest);
    if (err) TW_DELETE_FAIL(err);
    // The caller holds one tag, so pieces that split off are united with the body again, all as
    // tools of one boolean that must give exactly one body.
    if (!rest.empty()) {
      const QZ_BODY_boolean_o_t options = TWBooleanOptions(QZ_boolean_unite_c, false, true, tw::kPointTolerance);
      int n = 0;
      TWKernelArray<QZ_tag_t> bodies;
      err = QZ_BODY_boolean(*body, static_cast<int>(rest.size()), rest.data(), &options, &n, bodies.out());
      if (err) {
        DeleteBodies(static_cast<int>(rest.size()), rest.data());
        TW_DELETE_FAIL(err);
      }
      if (n != 1) {
        // The caller's own body is spared, since *body still names it.
        for (int i = 0; i < n; ++i)
          if (bodies[i] != *body) DeleteBodies(1, &bodies[i]);
        return TW_REBUILD_NOT_ONE_BODY;
      }
      *body = bodies[0];
    }
  }

  err = BodyType(*body, &type);
  if (err) TW_DELETE_FAIL(err);
  if (type == QZ_BODY_type_sheet_c) {
    // The new mark replaces that of the sheet stage, so on return it stands for the body after the
    // deletion and before the conversion.
    err = TWRenewMarkInSlot(partition, pmark);
    if (err) TW_DELETE_FAIL(err);
    int code = 0;
    // Becoming a solid is optional: a failed conversion is undone, its code is not passed on, and
    // the sheet is a valid result.
    if (TWConvertClosedSheetToSolid(*body, &code) != 0) {
      err = TWPmarkGoto(*pmark, 0);
      if (err) TW_DELETE_FAIL(err);
    }
    err = BodyType(*body, &type);
    if (err) TW_DELETE_FAIL(err);
  }
  if (type == QZ_BODY_type_general_c) {
    *failureCode = kTWDeleteLeftGeneralBody;
    return TW_REBUILD_NOT_ONE_BODY;
  }
  return 0;
}

int TW_BODY_boolean_with_retry(int target, int toolCount, const int *tools, const QZ_BODY_boolean_o_t *options,
                               QZ_TOPOL_track_r_t *tracking, QZ_boolean_r_t *results, const bool *merge,
                               const TWWideString *reportName, const bool *retry, int *pmark) {
  QZ_BODY_boolean_o_t opts =
      options ? *options : TWBooleanOptions(QZ_boolean_unite_c, false, false, tw::kPointTolerance);
  if (merge && *merge) {
    opts.merge_imprinted = QZ_LOGICAL_true;
    opts.allow_disjoint = QZ_LOGICAL_true;
  }
  const bool retrying = retry && *retry;
  const bool report = TWGetDebugSwitchValue(SWITCH_GENERATE_ATP) != 0;

  QZ_boolean_matched_region_t matched;
  int result = 0;
  // The body runs once; each break leads to the report below, so a failure to set the mark is
  // reported as well.
  do {
    if (retrying) {
      if (!pmark) {
        result = kRetryWithoutMark;
        break;
      }
      QZ_tag_t partition = 0;
      result = QZ_ENTITY_ask_partition(target, &partition);
      if (result) break;
      result = TWRenewMarkInSlot(partition, pmark);
      if (result) break;
    }
    if (report) TWWriteBodyBooleanProblemReportMultiTool(&target, toolCount, tools, &opts, reportName);

    result = TW_QZ_BODY_boolean_2(target, toolCount, tools, &opts, tracking, results);
    // A call that returns 0 can still carry a failed status in results. Without a retry that 0 is
    // returned as it is, so the caller has to look at the status too.
    const bool failed = result != 0 || (results && results->result == QZ_boolean_result_failed_c);
    if (!retrying || !failed) break;

    // From here result holds the code of the rollback, then of the releases, and at last of the
    // second boolean; the first failure's code is not kept.
    result = TWPmarkGoto(*pmark, 0);
    // The first attempt's records are released before the second fills them, or they would leak.
    if (!result && results) result = QZ_boolean_r_f(results);
    if (!result && tracking) result = QZ_TOPOL_track_r_f(tracking);
    if (result) break;
    opts.matched_region = TWInitBooleanMatchOptions(&matched);
    result = TW_QZ_BODY_boolean_2(target, toolCount, tools, &opts, tracking, results);
  } while (false);

  if (report) TWWriteBodyBooleanProblemResult(result, reportName);
  return result;
}
