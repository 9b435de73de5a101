/*
 * Adds or removes material by sweeping a profile into a tool body and combining it with the
 * target. After the sweep, a sheet-metal cut goes to the thickness cut; otherwise tool and target
 * are imprinted on each other, their face sets identified, the extent turned into a face selection
 * and the result made by a face boolean. The imprint's paired edges and vertices feed both the
 * identification and the matched regions, so its record has to outlive the boolean. One box kept
 * between calls spares later cuts of the same part a fresh measurement.
 */
#include "material/imprint_boolean.h"

#include <qz/qz_ext.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "kernelaccess/body_boolean_version.h"
#include "base/common.h"
#include "base/kernel_array.h"
#include "featurecore/curve_surface_geometry.h"
#include "diagnostics/debug_body_save.h"
#include "base/debug_switches.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_imprint.h"
#include "kernelaccess/library_shortcuts.h"
#include "kernelaccess/model_checks.h"
#include "diagnostics/problem_report_families.h"
#include "featurecore/profile_extension.h"
#include "base/query_topology.h"
#include "featurecore/sweep_output.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "kernelaccess/version_options.h"
#include "base/wide_string.h"
#include "featurecore/working_attributes.h"
#include "material/closed_profile.h"
#include "material/face_sets.h"
#include "material/kernel_lists.h"
#include "material/thickness_cut.h"
#include "material/treatments.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"

namespace {

constexpr int kFaceBooleanVersion = 16;
// The one status that makes KrMFaceBooleanWithSelection run again without matched regions when
// retryAnyFailure is false.
constexpr int kMatchedRetry = 5060;
// Returned when the sheet-metal question itself fails, as distinct from a target that answers no.
constexpr int kTargetNotSheetMetalQuery = 51;

// For one feature type, the lowest compute version at which each switch comes on. A type without a
// row has all three off.
struct SwitchRow {
  int type, newer, analysis, strict;
};
// The thresholds rise within each row, so a version that reaches strict has the other two as well.
// Type 2 at version 7 has newer (7 >= 4) and analysis (7 >= 6) but not strict (7 < 9).
constexpr SwitchRow kSwitchRows[] = {{1, 8, 11, 17},  {2, 4, 6, 9},    {3, 7, 11, 17},  {4, 3, 5, 8},
                                     {5, 3, 5, 12},   {51, 9, 13, 22}, {52, 9, 13, 22}, {55, 4, 7, 11}};


QZ_BODY_imprint_o_t ImprintOptions() {
  return QZ_BODY_imprint_o_t{3, QZ_LOGICAL_true, QZ_LOGICAL_false, nullptr, {22780, 22790, 22780, 22790}};
}

// The return value says whether the query worked. On failure *answer is left as it was, so callers
// initialise it first.
bool IsSheetMetalPart(int body, bool *answer) {
  int flag = 0;
  if (!TWSMIsSheetMetalPart(body, &flag)) return false;
  *answer = flag != 0;
  return true;
}

}  // namespace

// The failure analysis is tied to newer because the problem list it reads comes from the newer
// kernel call alone.
KrMFaceBooleanSwitches KrMFaceBooleanSwitchesFor(int featureType, int computeVersion) {
  for (const SwitchRow &row : kSwitchRows) {
    if (row.type != featureType) continue;
    const bool newer = computeVersion >= row.newer;
    return {newer, newer && computeVersion >= row.analysis, computeVersion >= row.strict};
  }
  return {false, false, false};
}

// Runs one of two kernel calls. The older one fills the result arguments itself and its status
// goes back unchanged; the newer one can succeed with a result code, which is translated here into
// a status. The newer path also writes to call.options, so a second run with the same options
// starts from the changed values.
int KrMFaceBooleanByVersion(const KrMFaceBooleanCall &call) {
  int type = call.featureType, version = call.computeVersion;
  // The lookup gets both pointers, so with type 0 the version given in the call may be replaced
  // too. KrMFaceBooleanWithSelection leaves the type at 0 and comes this way.
  if (type == 0) TWGetFeatureTypeAndComputeVersion(&type, &version);
  const KrMFaceBooleanSwitches sw = KrMFaceBooleanSwitchesFor(type, version);
  const bool report = TWGetDebugSwitchValue(SWITCH_GENERATE_ATP) != 0;
  // Written before anything below changes the options or the bodies.
  if (report)
    TWWriteFaceBooleanProblemReport(call.targetCount, call.targets, call.toolCount, call.tools, call.options, nullptr);
  int status = 0;
  if (!sw.newer) {
    status = TW_QZ_FACE_boolean(call.targetCount, call.targets, call.toolCount, call.tools, call.options,
                                call.resultCount, call.resultBodies);
  } else {
    // Overrides the caller's setting: the yes that KrMFaceBooleanWithSelection asks for holds for
    // the older call only.
    call.options->check_fa = QZ_boolean_check_fa_no_c;
    // The hasResult pointer is only tested here, not written; it tells that the caller wants to
    // know about an empty result.
    if (call.hasResult && sw.strict && call.options->empty_result == QZ_boolean_empty_result_success_c)
      call.options->empty_result = QZ_boolean_empty_result_report_c;
    // Both records release their kernel arrays at the end of this block, so whatever the caller is
    // to keep must be taken out before.
    CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
    CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
    status = TW_QZ_FACE_boolean_2(call.targetCount, call.targets, call.toolCount, call.tools, call.options, tracking.Out(),
                                  results.Out());
    if (status == 0) {
      // The kernel counts a miss as success. The separate status lets callers tell it from a real
      // change.
      if (results->result == QZ_boolean_result_no_clash_c) {
        status = KrMFaceBooleanNoChange;
      } else if (results->result == QZ_boolean_result_no_result_c && sw.strict) {
        status = QZ_boolean_result_no_result_c;
      } else if (results->result == QZ_boolean_result_failed_c) {
        status = QZ_boolean_result_failed_c;
        // The count is tested first because all_of is true for an empty list. Two not-through
        // problems give KrMCoincidentBooleanFailure; one problem of another kind among them keeps
        // the plain failure.
        if (sw.failureAnalysis && results->n_problems > 0) {
          const bool allNotThrough = std::all_of(results->problems, results->problems + results->n_problems,
                                                 [](int p) { return p == QZ_boolean_problem_not_through_c; });
          if (allNotThrough) status = KrMCoincidentBooleanFailure;
        }
      }
      // The two failure statuses hand out no bodies; no change and no result still do.
      if (status != QZ_boolean_result_failed_c && status != KrMCoincidentBooleanFailure) {
        if (call.resultCount) *call.resultCount = results->n_bodies;
        if (call.resultBodies) {
          *call.resultBodies = results->bodies;
          // The array now belongs to the caller. Clearing pointer and count keeps the record from
          // freeing it; without resultBodies it stays in the record and is freed there.
          results.Get().bodies = nullptr;
          results.Get().n_bodies = 0;
        }
      }
    }
  }
  if (report) TWWriteFaceBooleanProblemResult(status, nullptr);
  return status;
}

namespace {

// The part's box as its last sheet-metal cut through all read it, with the part's stamp after that
// cut. While the stamp holds, the part is what that cut left, which lies inside the box read
// before it (a cut only takes material away): the box bounds the part with no walk of its faces.
// A bound serves both readers: the sweep only needs a length past the part, and the
// straight-through try only whether the tool stays inside the part's outline (a looser box lets
// through a try that the kernel's direct cut refuses at once).
struct CutPartBox {
  // 0 while nothing is kept, as after a cut whose stamp could not be read.
  int part = 0;
  unsigned long long stamp = 0;
  QZ_BOX_t box{};
};

// A single record for all callers, so parts cut in turn replace each other's box.
CutPartBox &LastCutPartBox() {
  static CutPartBox kept;
  return kept;
}

// The part's box, kept from its last cut while its stamp holds (with the shortcuts on), else read.
int PartBox(int part, QZ_BOX_t *box) {
  const CutPartBox &kept = LastCutPartBox();
  unsigned long long stamp = 0;
  // The tag alone would not do, since the same part can change between two cuts. The kernel is
  // asked for the stamp only after the tag has matched.
  if (TWLibraryShortcutsOn() && kept.part == part && QZ_BODY_ask_stamp(part, &stamp) == 0 && stamp == kept.stamp) {
    *box = kept.box;
    TWNoteLibraryShortcutTaken(TWLibraryShortcut::PartBoxKeptFromItsLastCut);
    return 0;
  }
  return QZ_TOPOL_find_box(part, box);
}

// After a cut that only took material from the part: the box read before it, with the stamp now.
void KeepPartBox(int part, const QZ_BOX_t &before) {
  CutPartBox &kept = LastCutPartBox();
  unsigned long long stamp = 0;
  // The record is overwritten even when no new box can be kept, so an outdated one does not stay
  // behind.
  kept = TWLibraryShortcutsOn() && QZ_BODY_ask_stamp(part, &stamp) == 0 ? CutPartBox{part, stamp, before}
                                                                        : CutPartBox{};
}

}  // namespace

// Operation 1 unites, operation 0 cuts. The profile sheet in *r.tool is swept in place and becomes
// the tool. Exits after the profile has been copied go through finish, which deletes the copy,
// except the one where the thickness cut has taken it over.
int KrMImprintBooleanThroughAll(const KrMBuildRecord &r) {
  if (!r.target || !r.tool || !r.direction || !r.plane || !r.start) return TW_E_INVALIDARG;
  bool sheetMetalTarget = false;
  int profileCopy = 0;
  // The copy has to be taken here, while *r.tool is still the bare profile. When it is deferred,
  // the thickness cut is given the sweep's two caps instead. A failed copy does not stop the cut;
  // the copy is then passed on as 0.
  const bool deferCopy = r.sheetMetalMode && r.operation == 0 && KrMProfileCopyDeferred(r);
  if (r.sheetMetalMode && IsSheetMetalPart(*r.target, &sheetMetalTarget) && sheetMetalTarget && !deferCopy &&
      QZ_ENTITY_copy(*r.tool, &profileCopy))
    profileCopy = 0;
  auto finish = [&](int status) {
    if (profileCopy) TWDeleteScratch(profileCopy);  // unused copy
    return status;
  };
  // The sweep runs the length of the diagonal of the tool's and the part's boxes: past the part.
  QZ_BOX_t toolBox{}, targetBox{};
  // Read before the sweep, so this box bounds just the profile.
  int status = QZ_TOPOL_find_box(*r.tool, &toolBox);
  if (!status) status = PartBox(*r.target, &targetBox);
  if (status) return finish(status);
  const double diagonal = TWDiagonalOfTwoBoxes(toolBox, targetBox);

  if (r.operation == 0) {
    if (r.extensionMode != KrMNoProfileExtension) {
      const double start6[6] = {r.start->point[0],   r.start->point[1],   r.start->point[2],
                                r.start->tangent[0], r.start->tangent[1], r.start->tangent[2]};
      int replaced = 0;
      status = TWExtendProfileSheetIfNeeded(*r.target, r.tool, r.extensionMode, start6, r.plane->normal, r.direction,
                                            r.namingId, r.oid, &replaced);
      if (status) return finish(status);
    }
    // The extension gets the tool by pointer and may put another sheet in its place, so the edges
    // are marked after it.
    status = KrMMarkProfileEdges(*r.tool, nullptr);
    if (status) return finish(status);
  }

  char flags[2];
  KrMSweepFlags(r.faceTrackFlags, flags);
  int endCap = 0, startCap = 0, nLaterals = 0;
  TWKernelArray<int> laterals;
  // The caps are needed later: endCap becomes the excluded selector of a through-all extent, and
  // both go to the thickness cut when the profile copy was deferred.
  status = TW_SHEET_sweep(*r.tool, r.direction, diagonal, r.namingId, r.oid, *r.target, &endCap, &startCap, &nLaterals,
                          laterals.out(), nullptr, nullptr, true, true, flags, false);
  // Treatments work on the side faces the sweep has just made. They need the side cell and both
  // ends' treatments; otherwise the tool stays a plain sweep.
  if (status == 0 && r.sideCell && r.startTreatment && r.endTreatment) {
    TAG_LIST sides;
    sides.add(laterals.get(), nLaterals);
    status = TWAddTreatment(*r.tool, &sides, r.plane, *r.sideCell, r.startTreatment, r.endTreatment, r.start);
  }
  if (status) return finish(status);
  TWTidyRedundantTopology(*r.tool);
  TW_BODY_save_to_file(*r.tool, "body2");

  if (r.operation == 0 && r.sheetMetalMode) {
    // Also reached when the sheet-metal question failed above, since the answer then stayed false.
    if (!sheetMetalTarget) return finish(KrMNotSheetMetal);
    const int copy = profileCopy;
    profileCopy = 0;  // the thickness cut deletes it
    // The caller's record is const, so the box goes into a copy, which still points at the
    // caller's tool and target.
    KrMBuildRecord boxed = r;
    boxed.targetBox = &targetBox;
    status = KrMCutSheetMetalByTool(boxed, copy, r.extent, r.extent == KrMExtentThrough && r.extensionMode != KrMSideBoth,
                                    static_cast<int>(r.computeVersion), false, deferCopy ? startCap : 0,
                                    deferCopy ? endCap : 0);
    if (status == 0) KeepPartBox(*r.target, targetBox);
    return status;
  }

  const int function = r.operation == 1 ? QZ_boolean_unite_c : QZ_boolean_subtract_c;
  KrMImprint imprinted;
  bool noCommon = false;
  status = KrMImprintToolOnTarget(*r.target, *r.tool, &imprinted, &noCommon);
  // Refers into imprinted, whose arrays are read until the final boolean and the tidy-up after it
  // are done.
  const QZ_imprint_r_t &imprint = *imprinted;
  TW_BODY_save_to_file(*r.target, "blank_after_imprint");
  TW_BODY_save_to_file(*r.tool, "tool_after_imprint");
  // Tested ahead of the status: a miss comes back with status 0 and would otherwise run on into
  // the face-set steps with nothing to match.
  if (noCommon) {
    // A protrusion without common topology leaves the target as it was.
    return finish(r.operation == 0 ? KrMSubtractUntouchedTool(r) : KrMUniteNoResult);
  }
  if (status) return finish(status);

  bool sheetMetal = false;
  // The earlier question was asked in sheetMetalMode only. Here the answer decides on moving
  // mold-edge attributes, merging attributes and the final tidy-up.
  if (!IsSheetMetalPart(*r.target, &sheetMetal)) return finish(kTargetNotSheetMetalQuery);
  KrMFaceSets sets;
  status = KrMFaceSetsAfterImprint(r, imprint, function, sheetMetal, &sets);
  if (status) return finish(status);
  // Only the tool's faces inside the part take material away: a through tool with none there only
  // touches the part or runs along its faces, and cuts nothing.
  const bool through = r.extent == KrMExtentThrough || r.extent == KrMExtentThroughAll;
  if (r.operation == 0 && through && sets->n_tool_kept == 0) return finish(KrMSubtractNoResult);

  int selectedCount = 0;
  TWKernelArray<int> selected;
  int selectKind = QZ_boolean_include_c;
  std::vector<int> selectors;
  if (r.extent == KrMExtentThrough) {
    int selectStatus = 0;
    // A unite picks by KrMSelectImprintFacesToKeep, and so does a cut whose version is 0 or the
    // unsigned form of -1. Other cut versions go by the marked edges.
    if (r.operation == 1)
      status = KrMSelectImprintFacesToKeep(&sets.Get(), true, &selectedCount, selected.out(), &selectStatus);
    else if (r.computeVersion != 0 && r.computeVersion != static_cast<unsigned>(-1))
      status = KrMSelectFaceSetsByMarkedEdges(&sets.Get(), KrMExtentThrough, false, &selectedCount, selected.out(), true);
    else
      status = KrMSelectImprintFacesToKeep(&sets.Get(), false, &selectedCount, selected.out(), &selectStatus);
    selectors.assign(selected.get(), selected.get() + selectedCount);
    if (status) return finish(status);
    if (selectStatus) return finish(selectStatus);
    if (r.operation == 1 && selectors.empty()) return finish(KrMUniteNoResult);
    if (r.operation == 1) {
      int all = 0;
      // A failed query counts as not all marked, so the unite stops with KrMNoFaceSet.
      if (KrMAreAllFaceSetsMarked(&sets.Get(), &all)) all = 0;
      if (!all) return finish(KrMNoFaceSet);
    }
  } else if (r.extent == KrMExtentThroughAll) {
    if (r.operation == 1 && !*r.tool) return finish(KrMUniteNoResult);
    // Works the other way round from a through extent: the regions next to the end cap are left
    // out. A sweep that gave no end cap leaves the selector list empty.
    selectKind = QZ_boolean_exclude_c;
    if (endCap) selectors.push_back(endCap);
  } else if (r.operation == 1) {
    // With any other extent no selection is used, but a unite still demands that all face sets are
    // marked.
    int all = 0;
    if (KrMAreAllFaceSetsMarked(&sets.Get(), &all)) all = 0;
    if (!all) return finish(KrMNoFaceSet);
  }

  // When through is false, selection.used is false and the boolean ignores kind and selectors.
  KrMSelection selection{through, selectKind, selectors};
  return finish(KrMFinishImprintBoolean(r, function, imprint, selection, sheetMetal));
}

// Goes by the classification of the target's regions: 0 means nothing would remain, and 2 with
// several regions is worth a real body boolean. Whatever else, including 2 with a single region,
// changes nothing and ends in KrMSubtractNoResult.
int KrMSubtractUntouchedTool(const KrMBuildRecord &r) {
  bool several = false;
  const int classification = KrMClassifyBodyRegionsAgainstTool(*r.tool, *r.target, &several);
  if (classification == 0) return KrMNoBodyLeft;
  if (classification != 2 || !several) return KrMSubtractNoResult;
  const int version = KrMBooleanVersion(r.featureType, r.computeVersion);
  const int status = TW_BODY_boolean(r.tool, r.target, QZ_boolean_subtract_c, nullptr, version, nullptr);
  // The warning goes beside a status of 0, so the cut still counts as done. From version 2 on the
  // error code is left alone.
  if (status == 0 && version < 2 && r.errorCode) *r.errorCode = KrMNoChangeWarning;
  return status;
}

// A failed attribute transfer ends the step before any face set is identified, leaving *sets
// unfilled.
int KrMFaceSetsAfterImprint(const KrMBuildRecord &r, const QZ_imprint_r_t &imprint, int function,
                            bool transferMoldEdges, KrMFaceSets *sets) {
  if (transferMoldEdges) {
    const int status = TWSMTransferMoldEdgeAttributes(
        {imprint.target_edges, imprint.n_target_edges, imprint.tool_edges, imprint.n_tool_edges});
    if (status) return status;
  }
  return KrMIdentifyImprintedFaceSets(*r.target, *r.tool, imprint, function, sets);
}

// The imprint's edge tags are used once more after the boolean, so the caller must still hold the
// record. The tidy-up looks at these edges alone and runs only after status 0.
int KrMFinishImprintBoolean(const KrMBuildRecord &r, int function, const QZ_imprint_r_t &imprint,
                            const KrMSelection &selection, bool sheetMetal) {
  const int status = KrMFaceBooleanWithSelection(r.target, r.tool, function, imprint, selection, r.pmarkSlot,
                                                 r.computeVersion, r.modified, sheetMetal);
  // An imprinted edge the tidy-up leaves only splits a face; the boolean's answer stands.
  if (status == 0 && sheetMetal)
    (void)KrMDeleteRedundantUntaggedEdges(
        {imprint.target_edges, imprint.n_target_edges, imprint.tool_edges, imprint.n_tool_edges});
  return status;
}

// One common vertex without any edge is already contact, so both counts must be 0 for a miss. A
// real failure leaves *noCommon false and comes back as the status.
int KrMImprintToolOnTarget(int target, int tool, KrMImprint *imprint, bool *noCommon) {
  QZ_BODY_imprint_o_t options = ImprintOptions();
  int status = TW_QZ_BODY_imprint_body(target, tool, &options, imprint->Out());
  *noCommon = status == KrMFaceBooleanNoChange ||
              (status == 0 && imprint->Get().n_target_edges == 0 && imprint->Get().n_target_vertices == 0);
  return *noCommon ? 0 : status;
}

int KrMIdentifyImprintedFaceSets(int target, int tool, const QZ_imprint_r_t &imprint, int function, KrMFaceSets *sets) {
  if (TWGetDebugSwitchValue(SWITCH_SAVE_TEMP_FILES))
    KrMDumpFaceSetsInput(target, tool, imprint, function, QZ_boolean_fence_none_c, false);
  QZ_BODY_identify_facesets_o_t options{};
  TWInitIdentifyFacesetsOptions(&options);
  options.function = function;
  // Edges and vertices are paired by index, so the shorter list sets the count: 5 target edges and
  // 4 tool edges give 4 pairs, and the fifth edge is not passed on.
  return TW_QZ_BODY_identify_facesets(target, tool, std::min(imprint.n_target_edges, imprint.n_tool_edges),
                                      imprint.target_edges, imprint.tool_edges,
                                      std::min(imprint.n_target_vertices, imprint.n_tool_vertices),
                                      imprint.target_vertices, imprint.tool_vertices, &options, sets->Out());
}

// Takes all faces of both bodies as input, sets a partition mark, and runs the boolean. If the
// matched regions seem to blame, it rolls back to the mark and runs once more without them. *tool
// is cleared unless a failure is returned.
int KrMFaceBooleanWithSelection(int *target, int *tool, int function, const QZ_imprint_r_t &imprint,
                                const KrMSelection &selection, int *pmarkSlot, unsigned computeVersion,
                                unsigned char *modified, bool sheetMetal) {
  int status = 0;
  const std::vector<int> targetFaces = KrMAskTags(QZ_BODY_ask_faces, *target, &status);
  const std::vector<int> toolFaces = KrMAskTags(QZ_BODY_ask_faces, *tool, &status);
  std::vector<QZ_boolean_match_region_t> matched = KrMBuildMatchedTopologyRecords(imprint);
  TWDropWorkingMarkers(*tool);
  const std::vector<int> selectorTypes(selection.selectors.size(), QZ_boolean_select_adjacent_c);
  // The select and match records only point into the vectors around them, and options points at
  // the records, so all of them must stay alive and unchanged in size until the last boolean call.
  QZ_boolean_select_region_t select{3, selection.kind, static_cast<int>(selection.selectors.size()),
                                    selection.selectors.data(), selectorTypes.data(), 0, nullptr};
  QZ_boolean_matched_region_t match{1, static_cast<int>(matched.size()), matched.data(), QZ_LOGICAL_false, 0.0,
                                    QZ_boolean_match_style_basic_c};
  QZ_FACE_boolean_o_t options{};
  options.o_t_version = kFaceBooleanVersion;
  options.function = function;
  // An unused selection or an empty match list goes in as a null pointer, not as a record with no
  // entries.
  options.select_region = selection.used ? &select : nullptr;
  options.matched_region = matched.empty() ? nullptr : &match;
  options.fence = QZ_boolean_fence_none_c;
  options.check_fa = QZ_boolean_check_fa_yes_c;
  options.default_tol = tw::kPointTolerance;
  options.imprint_complete_targ = options.imprint_complete_tool = 22780;
  options.blend_repair_targ = options.blend_repair_tool = 22832;
  options.nm_edge_repair = 22922;
  options.empty_result = QZ_boolean_empty_result_success_c;
  options.repair_mode = 23540;
  options.merge_attributes = sheetMetal ? QZ_LOGICAL_false : QZ_LOGICAL_true;

  QZ_tag_t partition = 0;
  int mark = 0;
  // Taken directly before the boolean, as the state the retry returns to. When no mark can be had
  // the boolean still runs, but mark stays 0 and rules out the retry.
  if (QZ_ENTITY_ask_partition(*target, &partition) == 0 && TWRenewMarkInSlot(partition, &mark) == 0 && pmarkSlot)
    TWReplaceMarkInSlot(pmarkSlot, mark);
  const KrMFaceBooleanCall call{.computeVersion = static_cast<int>(computeVersion),
                                .targetCount = static_cast<int>(targetFaces.size()),
                                .targets = targetFaces.data(),
                                .toolCount = static_cast<int>(toolFaces.size()),
                                .tools = toolFaces.data(),
                                .options = &options,
                                .hasResult = modified};
  status = KrMFaceBooleanByVersion(call);
  const bool retry = selection.retryAnyFailure ? status != 0 && status != KrMFaceBooleanNoChange : status == kMatchedRetry;
  if (retry && mark) {
    // The call holds a pointer to options, so clearing the field changes what the second run sees.
    // If the rollback fails, the first status stands.
    options.matched_region = nullptr;
    if (TWPmarkGoto(mark, 0) == 0) status = KrMFaceBooleanByVersion(call);
  }
  // No change also counts as done: the tool is given up and the target checked, but *modified is
  // set for status 0 alone.
  if (status != 0 && status != KrMFaceBooleanNoChange) return status;
  *tool = 0;
  if (modified && status == 0) *modified = 1;
  return KrMTargetGoneStatus(*target);
}

// Stops at the first edge that carries the attribute. An edge whose query fails counts as not
// carrying it, while a failure to list the edges is returned.
int KrMFaceHasEdgeWithAttribute(int face, int definition, int *flag) {
  *flag = 0;
  int status = 0;
  for (int edge : KrMAskTags(QZ_FACE_ask_edges, face, &status)) {
    QZ_tag_t attrib = 0;
    if (QZ_ENTITY_ask_first_attrib(edge, definition, &attrib) == 0 && attrib) {
      *flag = 1;
      break;
    }
  }
  return status;
}

// Each component is read before the same one is written, so out may be a or b itself.
double *KrMVec3Subtract(double out[3], const double a[3], const double b[3]) {
  for (int k = 0; k < 3; ++k) out[k] = a[k] - b[k];
  return out;
}

// Splits the sheet along the given face, keeps the pieces that have an edge with the mark
// attribute and deletes the others. The marks must therefore be on the edges before the call. Kept
// pieces get their edge monikers here.
int KrMTrimProfileSheetByFace(int sheet, int face, int namingContext, int id) {
  int status = 0;
  const std::vector<int> faces = KrMAskTags(QZ_BODY_ask_faces, sheet, &status);
  if (status) return status;
  QZ_BODY_imprint_o_t options{3, QZ_LOGICAL_false, QZ_LOGICAL_true, nullptr, {22780, 22790, 22780, 22790}};
  CTWResultRecord<QZ_imprint_r_t, QZ_imprint_r_f> imprint;
  status = QZ_FACE_imprint_faces(static_cast<int>(faces.size()), faces.data(), 1, &face, &options, imprint.Out());
  // No change means the face did not split the sheet; its faces still go through the filter below.
  if (status && status != KrMFaceBooleanNoChange) return status;
  const int mark = TW_get_mark_attribute_definition();
  // Listed again because the imprint may have split faces. The loop runs over a copied list, so
  // deleting a face from the sheet does not disturb it.
  for (int f : KrMAskTags(QZ_BODY_ask_faces, sheet, &status)) {
    int flag = 0;
    if (KrMFaceHasEdgeWithAttribute(f, mark, &flag)) return TW_E_FAIL;
    status = flag ? TWCreateEdgeMonikersOfFace(f, namingContext, id) : QZ_FACE_delete_from_sheet_body(f);
    if (status) return status;
  }
  return 0;
}
