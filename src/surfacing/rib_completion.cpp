/*
 * Merges a rib or web tool body into its target. create_web_or_rib imprints the two bodies on each
 * other, has the kernel sort the tool's faces into kept and dropped sets, picks tool faces and
 * region selectors from those sets, and passes them to complete_boolean_using_selected_faces. The
 * imprint's edge pairs serve both the face-set step and the boolean, so the result holder must
 * outlive both. For some finite webs a partition mark set before the imprint allows a return to
 * the untouched bodies and one plain unite of the whole tool instead.
 */
#include "surfacing/rib_completion.h"

#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/kernel_call_names.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_imprint.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "surfacing/rib_face_sets.h"
#include "surfacing/thin_cap_wires.h"
#include "surfacing/rib_state.h"

namespace {

// Frees the kernel's arrays on every return path; r starts zeroed, so a return before the kernel
// fills it hands over an empty record.
struct FacesetResult {
  QZ_BODY_identify_facesets_r_t r{};
  ~FacesetResult() { (void)TWFreeIdentifyFacesetsResult(&r); }
};

struct ImprintResult {
  QZ_imprint_r_t r{};
  ~ImprintResult() { (void)TWFreeImprintResult(&r); }
};

// One list per face set, in the kernel's order; a negative count gives an empty vector.
std::vector<TAG_LIST> SetsOf(int n, const QZ_faceset_t *sets) {
  std::vector<TAG_LIST> out(static_cast<size_t>(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) out[static_cast<size_t>(i)].add(sets[i].faces, sets[i].n_faces);
  return out;
}

// Succeeds only when exactly one body comes back, and clears *tool only then, so after a failure
// the caller still holds the tag.
int UniteWhole(int target, int *tool, int version) {
  QZ_BODY_boolean_o_t options = TWBooleanOptions(QZ_boolean_unite_c, true, true, tw::kPointTolerance);
  int count = 0;
  TWKernelArray<int> results;
  TWSetCurrentFeatureName(TWWideString("_QZ_BODY_boolean"));
  const int tools[] = {*tool};
  const int err = TW_QZ_BODY_boolean_by_version(target, 1, tools, &options, version, &count, results.out());
  // Cleared before the result is judged, so that a failed boolean does not leave the name set.
  TWClearCurrentFeatureName();
  if (err || count != 1) {
    std::printf("Failed to do boolean\n");
    return 0;
  }
  *tool = 0;
  return 1;
}

}  // namespace

int complete_boolean_using_selected_faces(int target, const QZ_imprint_r_t &imprint, TAG_LIST *toolFaces,
                                          TAG_LIST *regionSelectFaces) {
  std::vector<int> targets;
  if (TWAskKernelList(QZ_BODY_ask_faces, target, &targets) != QZ_ERROR_no_errors) {
    std::printf("Could not get faces of body\n");
    return 0;
  }
  const std::vector<int> tools = toolFaces->to_vector(), selectors = regionSelectFaces->to_vector();
  // A list that yields fewer tags than it counts as valid is refused, rather than uniting with
  // part of the tool.
  if (static_cast<int>(tools.size()) < toolFaces->valid_count()) {
    std::printf("Invalid number of tool faces\n");
    return 0;
  }
  // Runs parallel to selectors, one type for each. The option records below hold bare pointers
  // into these vectors, which must therefore stay alive and unchanged until the boolean returns.
  const std::vector<int> selectorTypes(selectors.size(), QZ_boolean_select_adjacent_c);
  const QZ_boolean_select_region_t select{.o_t_version = 3,
                                          .select_type = QZ_boolean_include_c,
                                          .n_region_selectors = static_cast<int>(selectors.size()),
                                          .selectors = selectors.data(),
                                          .selector_types = selectorTypes.data(),
                                          .n_help_points = 0,
                                          .help_points = nullptr};
  std::vector<QZ_boolean_match_region_t> matches;
  // Entry k of the two edge arrays is one pair: the same imprinted edge as seen on the target and
  // on the tool.
  for (int k = 0; k < imprint.n_target_edges; ++k)
    matches.push_back({.o_t_version = 1,
                       .regions = {imprint.target_edges[k], imprint.tool_edges[k]},
                       .match_type = QZ_boolean_match_imprinted_c,
                       .tolerance = tw::kPointTolerance});
  QZ_boolean_matched_region_t matched{};
  TWInitBooleanMatchOptions(&matched);
  matched.n_match_regions = static_cast<int>(matches.size());
  matched.match_regions = matches.data();
  QZ_FACE_boolean_o_t options{};
  options.o_t_version = 16;
  options.function = QZ_boolean_unite_c;
  options.select_region = &select;
  // Without common edges the option stays null, so no empty match record is handed over.
  options.matched_region = matches.empty() ? nullptr : &matched;
  options.stop_self_intersection = QZ_LOGICAL_true;
  options.merge_imprinted = QZ_LOGICAL_true;
  options.fence = QZ_boolean_fence_none_c;
  options.allow_disjoint = QZ_LOGICAL_true;
  options.check_fa = QZ_boolean_check_fa_yes_c;
  options.default_tol = tw::kPointTolerance;
  options.empty_result = QZ_boolean_empty_result_success_c;
  TWKernelArray<QZ_tag_t> bodies;
  int n = 0;
  if (TW_QZ_FACE_boolean(static_cast<int>(targets.size()), targets.data(), static_cast<int>(tools.size()), tools.data(),
                         &options, &n, bodies.out()) != QZ_ERROR_no_errors) {
    std::printf("QZ_FACE_boolean failed\n");
    return 0;
  }
  // No body at all fails here as well, which matters because the options let the kernel report an
  // empty result as success.
  if (n != 1) {
    std::printf("QZ_FACE_boolean resulted in multiple bodies\n");
    return 0;
  }
  return 1;
}

int create_web_or_rib(int target, int *tool, unsigned computeVersion, int featureType) {
  const KrMRibState &state = KrMGetRibState();
  const int version = TWGetBooleanVersionForFeature(&featureType, &computeVersion, 0);
  // The state's extend is read, not the request's: KrMCreateRibOrWebBody clears it for a closed
  // profile, so a finite web on a closed wire counts here even if extension was asked for.
  const bool finiteWeb = state.kind == KrMWebKind && state.finite && !state.extend;
  CTWPartitionMark mark;
  // The mark has to come before the imprint, which changes both bodies; a later one could not give
  // the fallback clean input.
  if (finiteWeb && computeVersion >= 2) {
    mark = CTWPartitionMark::OnEntity(target);
    if (!mark.Valid()) {
      std::printf("create_web_or_rib:  QZ_PARTITION_make_pmark failed");
      return 0;
    }
  }
  ImprintResult imprint;
  const QZ_BODY_imprint_o_t imprintOptions = KrMImprintBothOptions();
  if (TW_QZ_BODY_imprint_body(target, *tool, &imprintOptions, &imprint.r) != QZ_ERROR_no_errors) return 0;
  FacesetResult sets;
  QZ_BODY_identify_facesets_o_t setOptions{};
  TWInitIdentifyFacesetsOptions(&setOptions);
  if (TW_QZ_BODY_identify_facesets(target, *tool, imprint.r.n_target_edges, imprint.r.target_edges,
                                   imprint.r.tool_edges, imprint.r.n_target_vertices, imprint.r.target_vertices,
                                   imprint.r.tool_vertices, &setOptions, &sets.r) != QZ_ERROR_no_errors)
    return 0;
  // The two failure reasons differ: this one means that the kernel kept no tool set, the later one
  // that sets existed but none was selected.
  if (sets.r.n_tool_kept == 0) {
    KrMSetRibFailureReason(KrMRibReasonNoFacesets);
    return 0;
  }
  std::vector<TAG_LIST> candidates = SetsOf(sets.r.n_tool_kept, sets.r.tool_kept);
  std::vector<TAG_LIST> companions = SetsOf(sets.r.n_tool_dropped, sets.r.tool_dropped);
  TAG_LIST toolFaces, regionSelect;
  // A finite web takes every kept set whole, with one face of each as its region selector. Kept
  // sets {11, 12, 13} and {21, 22} give five tool faces and the selectors 11 and 21.
  if (finiteWeb) {
    for (TAG_LIST &set : candidates) {
      toolFaces.add(set);
      if (set.valid_count() > 0) regionSelect.add(set.to_vector().front());
    }
  } else if (!get_selected_tool_faces_for_boolean({static_cast<int>(companions.size()), companions.data()},
                                                  {static_cast<int>(candidates.size()), candidates.data()},
                                                  &toolFaces, &regionSelect)) {
    std::printf("Failed in get_selected_tool_faces_for_boolean\n");
    return 0;
  }
  if (regionSelect.valid_count() == 0) {
    KrMSetRibFailureReason(KrMRibReasonNothingKept);
    return 0;
  }
  // The selection depends on the working attributes, so they may be deleted only after it.
  if (!KrMDeleteRibWorkingAttributes(*tool)) return 0;
  if (complete_boolean_using_selected_faces(target, imprint.r, &toolFaces, &regionSelect)) {
    TW_BODY_save_to_file(target, "output");
    (void)mark.Commit();  // the boolean is kept; the mark only guarded the fallback
    return 1;
  }
  // Without a mark there is no way back to the bodies before the imprint, so the failure is final.
  if (!mark.Valid()) {
    std::printf("Failed in complete_boolean_using_selected_faces\n");
    return 0;
  }
  if (mark.GoBack() != QZ_ERROR_no_errors) return 0;
  (void)mark.Commit();  // back at the mark; the fallback's result is kept
  // The mark is older than the first deletion, so going back can restore the working attributes;
  // they are deleted again before the whole tool is united.
  if (!KrMDeleteRibWorkingAttributes(*tool) || !UniteWhole(target, tool, version)) return 0;
  TW_BODY_save_to_file(target, "output");
  return 1;
}
