/*
 * Writes Lisp scripts that replay a body boolean, a face boolean or a partition merge from the
 * arguments of the kernel call. Each of the three script writers returns early when problem
 * reports are off, opens its own file and emits text in the order the script will run: receive the
 * inputs, bind values to script variables, then make the call. The pieces are tied together by the
 * spelling of those variables, so a setq written by one helper must come before, and match, the
 * cons pair written by another. Both booleans share the small helpers and the matched-region
 * writer, which append to a file their caller has opened and will close.
 */
#include "diagnostics/replay_scripts.h"

#include <cstdarg>
#include <cstring>
#include <map>

#include "base/debug_switches.h"
#include "base/wide_string.h"
#include "diagnostics/kernel_call_names.h"
#include "diagnostics/report_files.h"
#include "os/os.h"


namespace {

// The text goes out through fputs, so a percent sign in it is literal and no newline is added;
// callers put every line break in the string themselves.
void Line(FILE *f, const char *text) { std::fputs(text, f); }

// The comment argument must bring its own dashes and final newline, because the setq follows it
// directly. With variable "mergeatt" and value true the last line reads (setq mergeatt t); false
// is written as f, not nil.
void Logical(FILE *f, const char *comment, const char *variable, bool value) {
  std::fprintf(f, "%s(setq %s %s)\n\n", comment, variable, value ? "t" : "f");
}

// Null means a value outside the three known functions, which lets the caller choose the fallback
// text.
const char *BooleanFunctionName(int function) {
  switch (function) {
    case QZ_boolean_intersect_c: return "QZ_boolean_intersect_c";
    case QZ_boolean_subtract_c: return "QZ_boolean_subtract_c";
    case QZ_boolean_unite_c: return "QZ_boolean_unite_c";
    default: return nullptr;
  }
}

// Binds the script variable function, which both option lists later read in their 'function pair.
// The quote before the name makes it a symbol in Lisp instead of a variable to evaluate.
void WriteFunction(FILE *f, int function) {
  if (const char *name = BooleanFunctionName(function))
    std::fprintf(f, "(setq function '%s)\n\n", name);
  else
    Line(f, "(setq function 'UNKNOWN)\n");
}

// Binds fenceopt, the variable that WriteFenceToCheckPairs refers to. An unrecognised value still
// produces a setq, so the variable is bound in every case.
void WriteFence(FILE *f, int fence) {
  const char *name = fence == QZ_boolean_fence_front_c  ? "QZ_boolean_fence_front_c"
                     : fence == QZ_boolean_fence_back_c ? "QZ_boolean_fence_back_c"
                     : fence == QZ_boolean_fence_none_c ? "QZ_boolean_fence_none_c"
                                                        : "UNKNOWN";
  std::fprintf(f, "(setq fenceopt '%s)\n\n", name);
}

// Binds checkfa for the check_fa pair, with UNKNOWN for a value that is neither yes nor no.
void WriteCheckFace(FILE *f, int checkFa) {
  const char *name = checkFa == QZ_boolean_check_fa_no_c    ? "QZ_boolean_check_fa_no_c"
                     : checkFa == QZ_boolean_check_fa_yes_c ? "QZ_boolean_check_fa_yes_c"
                                                            : "UNKNOWN";
  std::fprintf(f, "--- set the check face option\n(setq checkfa '%s)\n\n", name);
}

// Disjoint, selective merge and check face, shared by both boolean scripts.
void WriteDisjointMergeCheck(FILE *f, bool disjoint, bool selective, int checkFa) {
  // The variable names disjointopt and selmerge are repeated in WriteFenceToCheckPairs; rename
  // them in both places or the option list will read an unbound variable.
  Logical(f, "--- set the allow disjoint option\n", "disjointopt", disjoint);
  Logical(f, "--- set the selective merge option\n", "selmerge", selective);
  WriteCheckFace(f, checkFa);
}

// The default tolerance variable is a parameter because the two boolean scripts spell it
// differently, while maxtol is common to both. Tolerances are printed in fixed notation with
// sixteen decimals, so 0.00001 appears as 0.0000100000000000 and no exponent is ever written.
void WriteTolerances(FILE *f, const char *defaultVariable, double defaultTol, double maxTol) {
  std::fprintf(f, "--- set the default tolerance\n(setq %s %.16f)\n\n", defaultVariable, defaultTol);
  std::fprintf(f, "--- set the max tolerance\n(setq maxtol %.16f)\n\n", maxTol);
}

// The option pairs from the fence to the face check, shared by both boolean structures.
void WriteFenceToCheckPairs(FILE *f) {
  // These pairs evaluate fenceopt, disjointopt, selmerge and checkfa, so WriteFence and
  // WriteDisjointMergeCheck must have written their setq lines earlier in the same script.
  Line(f, "\t\t(cons 'fence fenceopt)\n");
  Line(f, "\t\t(cons 'allow_disjoint disjointopt)\n");
  Line(f, "\t\t(cons 'selective_merge selmerge)\n");
  Line(f, "\t\t(cons 'check_fa checkfa)\n");
}

// Reads reglist, automatch, automatchtol and matchstyle, which are bound by
// TWWriteMatchedRegionsLispForTool. Both callers therefore test options->matched_region before the
// bindings and again before this nested list.
void WriteMatchedRegionPairs(FILE *f) {
  Line(f, "\t\t(cons 'matched_region\n");
  Line(f, "\t\t\t(list\n");
  Line(f, "\t\t\t\t(cons 'match_regions reglist)\n");
  Line(f, "\t\t\t\t(cons 'auto_match automatch)\n");
  Line(f, "\t\t\t\t(cons 'auto_match_tol automatchtol)\n");
  Line(f, "\t\t\t\t(cons 'match_style matchstyle)\n");
  Line(f, "\t\t\t)\n");
  Line(f, "\t\t)\n");
}

// Expects the script to have set start_time and end_time around the timed call. The label is
// inserted into a quoted Lisp string without escaping, so pass plain text such as "Boolean".
void WriteTiming(FILE *f, const char *what) {
  Line(f, "--- calculate time taken\n");
  Line(f, "(setq time_taken (difference end_time start_time))\n");
  Line(f, "(printc \"--- *** ---\")\n");
  std::fprintf(f, "(printc \"%s took : \" time_taken \" ms\")\n", what);
  Line(f, "(printc \"--- *** ---\")\n\n");
}

// The path is escaped because it lands inside a quoted Lisp string. The variable becomes a body
// object, and later lines get its tag with forms such as (target tag).
void WriteReceive(FILE *f, const char *variable, const char *path) {
  std::fprintf(f, "((redefine %s body) receive \"%s\")\n\n", variable, TWEscapeLispString(path).c_str());
}

}  // namespace

// Uses "tool" as the tool variable, the name under which the face boolean script receives its
// single tool body.
void TWWriteMatchedRegionsLisp(FILE *script, const QZ_boolean_matched_region_t *matched, int targetBody,
                               int toolBody) {
  TWWriteMatchedRegionsLispForTool(script, matched, targetBody, toolBody, "tool");
}

// Emits the region table, the code that turns it into reglist, and the automatch and match style
// settings. Nothing is written for a null file or null structure. The script must already have
// bound target and the variable named by toolVariable, since the entity lookups use their tags.
void TWWriteMatchedRegionsLispForTool(FILE *f, const QZ_boolean_matched_region_t *matched, int targetBody,
                                      int toolBody, const char *toolVariable) {
  if (!f || !matched) return;
  // The whole table is quoted, so its rows are plain data and the class and match type symbols in
  // them need no quotes of their own.
  Line(f, "(setq list0 '(\n");
  // The pointer test in the condition makes a null region array give an empty table even if the
  // count is positive.
  for (int i = 0; i < matched->n_match_regions && matched->match_regions; ++i) {
    const QZ_boolean_match_region_t &r = matched->match_regions[i];
    int klass[2], id[2], owner[2];
    for (int j = 0; j < 2; ++j) TWAskEntityClassIdAndBody(r.regions[j], &klass[j], &id[j], &owner[j]);
    // The script looks the first entity up in the target and the second in the tool.
    if (owner[0] == toolBody || owner[1] == targetBody) {
      // Puts the target entity first whichever way round the region was given. For target body 10
      // and tool body 20, owners (20, 10) cause a swap and (10, 20) do not. The owner array is
      // left as it was because nothing reads it after the test.
      std::swap(klass[0], klass[1]);
      std::swap(id[0], id[1]);
    }
    // Each name ends in a space because the row format prints the tolerance straight after it.
    const char *type = r.match_type == QZ_boolean_match_exact_c        ? "QZ_boolean_match_exact_c "
                       : r.match_type == QZ_boolean_match_contains_c   ? "QZ_boolean_match_contains_c "
                       : r.match_type == QZ_boolean_match_overlap_c    ? "QZ_boolean_match_overlap_c "
                       : r.match_type == QZ_boolean_match_imprinted_c  ? "QZ_boolean_match_imprinted_c "
                                                                       : "UNKNOWN ";
    // A row has six elements, for example (QZ_CLASS_face 12 QZ_CLASS_edge 34
    // QZ_boolean_match_exact_c 0.0000100000000000). The lambda below picks them by position
    // counting from 1, so the order here and the element numbers there must change together. Any
    // class other than face is written as edge.
    std::fprintf(f, "\t(%s%d %s%d %s%.16f)\n", klass[0] == QZ_CLASS_face ? "QZ_CLASS_face " : "QZ_CLASS_edge ", id[0],
                 klass[1] == QZ_CLASS_face ? "QZ_CLASS_face " : "QZ_CLASS_edge ", id[1], type, r.tolerance);
  }
  Line(f, "))\n\n");
  Line(f, "(setq reglist\n");
  // Each row x becomes one option list: elements 1 and 2 find the target entity by class and
  // identifier, 3 and 4 the tool entity, 5 is the match type and 6 the tolerance.
  Line(f, "\t(mapc list0\n");
  Line(f, "\t\t'(lambda(x)\n");
  Line(f, "\t\t\t(list\n");
  Line(f, "\t\t\t\t(cons 'regions\n");
  Line(f, "\t\t\t\t\t(list\n");
  Line(f, "\t\t\t\t\t\t(qz_part_find_entity_by_ident (target tag) (element 1 x) (element 2 x))\n");
  // This lookup is formatted separately because the tool variable differs between scripts: tool
  // for faces, tool1 for bodies.
  std::fprintf(f, "\t\t\t\t\t\t(qz_part_find_entity_by_ident (%s tag) (element 3 x) (element 4 x))\n", toolVariable);
  Line(f, "\t\t\t\t\t)\n");
  Line(f, "\t\t\t\t)\n");
  Line(f, "\t\t\t\t(cons 'match_type (element 5 x))\n");
  Line(f, "\t\t\t\t(cons 'tolerance (element 6 x))\n");
  Line(f, "\t\t\t)\n");
  Line(f, "\t\t)\n");
  Line(f, "\t)\n");
  Line(f, ")\n");
  Line(f, "--- set the automatch option\n");
  // Both variables are set in either branch, since WriteMatchedRegionPairs refers to automatchtol
  // even when automatic matching is off.
  if (matched->auto_match)
    std::fprintf(f, "(setq automatch t)\n(setq automatchtol %.16f)\n\n", matched->auto_match_tol);
  else
    Line(f, "(setq automatch f)\n(setq automatchtol 0.0)\n\n");
  const char *style = matched->match_style == QZ_boolean_match_style_basic_c   ? "QZ_boolean_match_style_basic_c"
                      : matched->match_style == QZ_boolean_match_style_relax_c ? "QZ_boolean_match_style_relax_c"
                                                                              : "UNKNOWN";
  std::fprintf(f, "--- set the match style option\n(setq matchstyle '%s)\n\n", style);
}

// Writes to the exact path given, replacing an existing file, and does nothing if reports are off,
// the options are null, the path is null or empty, or the file cannot be opened. toolFiles and
// toolBodies are parallel arrays of toolCount entries; of the bodies just the first is used, to
// orient matched regions.
void TWWriteBodyBooleanLisp(const QZ_BODY_boolean_o_t *options, const char *targetFile, int targetBody,
                            const char *const *toolFiles, int toolCount, const int *toolBodies,
                            const char *scriptPath) {
  if (!TWProblemReportsEnabled() || !options || !scriptPath || !scriptPath[0]) return;
  FILE *f = std::fopen(scriptPath, "w");
  if (!f) return;
  Line(f, "--- Readin the target\n");
  WriteReceive(f, "target", targetFile);
  Line(f, "--- Readin the tool(s)\n");
  // Script variables count from 1 while the array counts from 0, so three tools become tool1,
  // tool2 and tool3 from entries 0, 1 and 2. A null toolFiles gives an empty path for each tool.
  for (int k = 1; k <= toolCount; ++k)
    std::fprintf(f, "((redefine tool%d body) receive \"%s\")\n\n", k,
                 TWEscapeLispString(toolFiles ? toolFiles[k - 1] : "").c_str());
  // Collects the tool tags into toollist, which is passed as the second argument of the boolean
  // call.
  Line(f, "--- creat the tool list\n(setq toollist\n\t(list\n");
  for (int k = 1; k <= toolCount; ++k) std::fprintf(f, "\t\t(tool%d tag)\n", k);
  Line(f, "\t)\n)\n\n");
  Line(f, "--- boolean operation\n");
  WriteFunction(f, options->function);
  // Records just whether a configuration was supplied; its contents are not written to the script.
  Line(f, options->configuration ? "--- contact Tarnwick to get the configuration information into lisp file.\n"
                                 : "--- no configuration information.\n\n");
  // The regions' second entities lie in the first tool, which the script reads as "tool1".
  if (options->matched_region)
    TWWriteMatchedRegionsLispForTool(f, options->matched_region, targetBody,
                                     toolCount > 0 && toolBodies ? toolBodies[0] : 0, "tool1");
  Logical(f, "--- set the merge imprinted option\n", "mergeimprint", options->merge_imprinted);
  Logical(f, "--- set the prune solid option\n", "prunesolid", options->prune_in_solid);
  Logical(f, "--- set the prune void option\n", "prunevoid", options->prune_in_void);
  WriteFence(f, options->fence);
  WriteDisjointMergeCheck(f, options->allow_disjoint, options->selective_merge, options->check_fa);
  // The name defaulttol must match the 'default_tol pair further down in this function.
  WriteTolerances(f, "defaulttol", options->default_tol, options->max_tol);
  Logical(f, "--- set the tracking option\n", "trackingopt", options->tracking);
  Logical(f, "--- set the merge attributes option\n", "mergeatt", options->merge_attributes);
  // Opens the boolopt list, which stays open across the following calls until the closing
  // parentheses after merge_attributes. Every pair in between must be a complete form.
  Line(f, "--- set the boolean option structure.\n(setq boolopt\n\t(list\n\t\t(cons 'function function)\n");
  if (options->matched_region) WriteMatchedRegionPairs(f);
  Line(f, "\t\t(cons 'merge_imprinted mergeimprint)\n");
  Line(f, "\t\t(cons 'prune_in_solid prunesolid)\n");
  Line(f, "\t\t(cons 'prune_in_void prunevoid)\n");
  WriteFenceToCheckPairs(f);
  Line(f, "\t\t(cons 'default_tol defaulttol)\n");
  Line(f, "\t\t(cons 'max_tol maxtol)\n");
  Line(f, "\t\t(cons 'tracking trackingopt)\n");
  Line(f, "\t\t(cons 'merge_attributes mergeatt)\n");
  Line(f, "\t)\n)\n\n");
  Line(f, "--- call QZ_BODY_boolean_2\n");
  Line(f, "(setq start_time (ctime))\n");
  Line(f, "(setq result (qz_body_boolean_2 (target tag) toollist boolopt))\n");
  Line(f, "(setq end_time (ctime))\n\n");
  WriteTiming(f, "Boolean");
  Line(f, "--- results\n");
  Line(f, "(cond\n");
  Line(f, "    (\n");
  // The form caadr takes the first item of the second element of result, which is compared with
  // the status symbols. Both success and no clash lead to the body check; any other status falls
  // to the t branch and prints a failure message.
  Line(f, "\t\t   (or (eq (caadr result) 'QZ_boolean_result_success_c) (eq (caadr result) "
          "'QZ_boolean_result_no_clash_c))\n");
  // The timer variables are reused for the body check, which works because the boolean's own time
  // has been printed by then.
  Line(f, "\t\t   (setq start_time (ctime))\n");
  Line(f, "\t       (target check)\n");
  Line(f, "           (setq end_time (ctime))\n\n");
  Line(f, "           --- calculate time taken\n");
  Line(f, "           (setq time_taken (difference end_time start_time))\n");
  Line(f, "           (printc \"--- *** ---\")\n");
  Line(f, "           (printc \"Body Check took : \" time_taken \" ms\")\n");
  Line(f, "           (printc \"--- *** ---\")\n\n");
  Line(f, "--- graphics\n");
  Line(f, "           (graphics ar)\n");
  Line(f, "           (graphics para_hatch '(0.2 0.2); hid '(target); ar)\n");
  Line(f, "\t)\n");
  Line(f, "\t(t\n");
  Line(f, "\t      (printc \"--- *** ---\")\n");
  Line(f, "\t      (printc \"boolean failed\")\n");
  Line(f, "\t      (printc \"--- *** ---\")\n");
  Line(f, "    )\n");
  Line(f, ")\n");
  std::fclose(f);
}

// Unlike the body version, this one derives its file path from the report name and takes one file
// per side, with the faces given as tags within those bodies. The tags are turned into identifiers
// so the script can pick the same faces from the received bodies.
void TWWriteFaceBooleanLisp(const char *targetFile, int targetFaceCount, const int *targetFaces,
                            const char *toolFile, int toolFaceCount, const int *toolFaces,
                            const QZ_FACE_boolean_o_t *options, const TWWideString *reportName) {
  if (!TWProblemReportsEnabled() || !options) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  FILE *f = TWOpenReportFile(TWReportPath(base, "FACEBOOLEAN.LSP"), "w");
  if (!f) return;
  Line(f, "--- Readin the target\n");
  WriteReceive(f, "target", targetFile);
  Line(f, "--- Readin the tool\n");
  WriteReceive(f, "tool", toolFile);
  // Writes identifiers separated by spaces for a pick_node list. A null array writes nothing,
  // which leaves the list empty.
  auto faceIds = [f](int count, const int *faces) {
    for (int i = 0; i < count && faces; ++i) {
      std::fprintf(f, "%d  ", TWReportEntityIdentifier(faces[i]));
    }
  };
  Line(f, "--- pick the target faces\n((redefine tarfaces face) pick_node '( ");
  faceIds(targetFaceCount, targetFaces);
  Line(f, ") target)\n\n");
  Line(f, "--- pick the tool faces\n((redefine toolfaces face) pick_node '( ");
  faceIds(toolFaceCount, toolFaces);
  Line(f, ") tool)\n\n");
  Line(f, options->configuration ? "Contact Tarnwick to get the configuration information.\n\n"
                                 : "--- There is no configuration information.\n\n");
  // The selector faces are picked from the tool body, so this block has to follow the receive of
  // tool. It binds selfaces and then selist, which the options structure refers to.
  if (const QZ_boolean_select_region_t *s = options->select_region) {
    Line(f, "--- select regions\n--- pick the select faces from the tool body\n((redefine selfaces face) pick_node '(");
    faceIds(s->n_region_selectors, s->selectors);
    Line(f, ") tool)\n\n");
    Line(f, "--- now set the options for the selector structure\n(setq selist\n\t(list\n");
    const char *type = s->select_type == QZ_boolean_exclude_c   ? "QZ_boolean_exclude_c"
                       : s->select_type == QZ_boolean_include_c ? "QZ_boolean_include_c"
                                                             : "UNKNOWN";
    std::fprintf(f, "\t\t(cons 'select_type '%s)\n", type);
    Line(f, "\t\t(cons 'selectors (selfaces ltag))\n");
    Line(f, "\t\t(cons 'selector_types (list ");
    // One type is written per selector, in the same order as the faces picked above. Without a
    // type array each selector is looked up as type 0, and a type that has no name is written as
    // UNKNOWN.
    for (int i = 0; i < s->n_region_selectors; ++i) {
      const int t = s->selector_types ? s->selector_types[i] : 0;
      std::fprintf(f, "'%s ", TWSelectorTypeName(t) ? TWSelectorTypeName(t) : "UNKNOWN");
    }
    Line(f, "))\n\t)\n)\n\n");
  }
  if (options->matched_region) {
    // The owner of the first face stands for the whole side, and 0 is used when that side has no
    // faces. The two bodies serve to put each matched pair in target and tool order.
    const int targetBody = targetFaceCount > 0 && targetFaces ? TWReportOwningBody(targetFaces[0]) : 0;
    const int toolBody = toolFaceCount > 0 && toolFaces ? TWReportOwningBody(toolFaces[0]) : 0;
    Line(f, "--- matched regions\n");
    TWWriteMatchedRegionsLisp(f, options->matched_region, targetBody, toolBody);
  }
  Line(f, "--- boolean operation\n");
  WriteFunction(f, options->function);
  // The lookup can return null, which must be replaced before it reaches the %s format.
  const char *extend = TWExtendFaceListName(options->extend_face_list);
  std::fprintf(f, "--- set the extend_face_list option\n(setq extfacelist '%s)\n\n", extend ? extend : "UNKNOWN");
  Logical(f, "--- set the stop_self_intersection option\n", "stopselfint", options->stop_self_intersection);
  Logical(f, "--- set the tracking option\n", "trackingopt", options->tracking);
  Logical(f, "--- set the merge imprinted option\n", "mergeimprint", options->merge_imprinted);
  WriteFence(f, options->fence);
  WriteDisjointMergeCheck(f, options->allow_disjoint, options->selective_merge, options->check_fa);
  // The spelling defaultol is local to this script and is repeated in its 'default_tol pair; it
  // differs from the body script's defaulttol.
  WriteTolerances(f, "defaultol", options->default_tol, options->max_tol);
  Logical(f, "--- set the merge attributes option\n", "mergeatt", options->merge_attributes);
  Line(f, "--- create the options structure\n(setq bOpts\n\t(list\n\t\t(cons 'function function)\n");
  Line(f, "\t\t(cons 'select_region selist)\n");
  if (options->matched_region) WriteMatchedRegionPairs(f);
  Line(f, "\t\t(cons 'extend_face_list extfacelist)\n");
  Line(f, "\t\t(cons 'stop_self_intersection stopselfint)\n");
  Line(f, "\t\t(cons 'tracking trackingopt)\n");
  Line(f, "\t\t(cons 'merge_imprinted mergeimprint)\n");
  WriteFenceToCheckPairs(f);
  Line(f, "\t\t(cons 'default_tol defaultol)\n");
  Line(f, "\t\t(cons 'max_tol maxtol)\n");
  Line(f, "\t\t(cons 'merge_attributes mergeatt)\n");
  Line(f, "\t)\n)\n\n");
  // The clock is read immediately before and after the call, so loading and picking are left out
  // of the reported time.
  Line(f, "--- face boolean\n(setq start_time (ctime))\n");
  Line(f, "(setq result (qz_face_boolean (tarfaces ltag) (toolfaces ltag) bOpts))\n");
  Line(f, "(setq end_time (ctime))\n\n");
  WriteTiming(f, "Face Boolean");
  std::fclose(f);
}

// Replays a merge in three stages: receive every partition with its deltas, find the pmarks in
// them, then merge. The partition files themselves are not written here; the script just refers to
// them by name.
void TWWritePartitionMergeLisp(int partitionCount, const int *partitions, int pmarkCount, const int *pmarks,
                               const TWWideString *scriptName) {
  if (!TWProblemReportsEnabled()) return;
  std::string name = TWReportNarrowName(scriptName);
  // An empty report name falls back to a fixed one, so the base path is always built from some
  // text.
  if (name.empty()) name = "Rep";
  char base[kTWReportPathSize];
  TWGetReportFolderBasePath(name.c_str(), base, sizeof base);
  FILE *f = TWOpenReportFile(TWReportPath(base, ".lsp"), "w");
  if (!f) return;
  // The script is run from the temporary folder, so the partitions are named without it.
  const std::string fileName = TWReportFileNamePart(base);
  Line(f, "--- Important : For this lisp code to work, rename *.ptn to *.ptn_bin and *.dlt to *.dlt_bin \n\n");
  Line(f, "--- Function to find pmark tag in a partition from its identifier\n");
  // A linear search from index 1. On a match inx is set to listsize, so the add1 that follows
  // pushes it past the end and stops the loop: with five pmarks and a match at 2, inx goes to 5
  // and then 6. Without a match the result stays nil.
  Line(f, "(defun find_pmark (partn pmark_id) \n"
          "    (setq pmarks (qz_partition_ask_pmarks partn)) \n"
          "    (setq inx 1) (setq res nil) (setq listsize (abs pmarks))\n"
          "    (loop \n"
          "        (until (greaterp inx listsize)) \n"
          "            (cond\n"
          "               ((eq pmark_id (qz_pmark_ask_identifier (element inx pmarks))) (setq res (element inx "
          "pmarks)) (setq inx listsize))\n"
          "               ( t  )\n"
          "            )\n"
          "        (setq inx (add1 inx)) \n"
          "    ) \n"
          "    res \n"
          ") \n\n");
  Line(f, "--- Load the partitions and deltas\n");
  // Links a partition tag to its script variable so that a pmark can be written against the right
  // one. Partitions 90 and 40 become part0 and part1, yet the final list reads part1 part0 because
  // the map iterates by tag. A repeated tag keeps its last variable.
  std::map<int, std::string> variables;  // ordered by partition tag
  for (int i = 0; i < partitionCount && partitions; ++i) {
    // Large enough for "part" and the digits of any index.
    char variable[32];
    std::snprintf(variable, sizeof variable, "part%d", i);
    char file[kTWReportPathSize];
    // The index is the position in the partitions array, so the files must be numbered in that
    // same order. A base name of Rep would give RepPartition0, then RepPartition1.
    std::snprintf(file, sizeof file, "%sPartition%d", fileName.c_str(), i);
    // Deltas are requested for later, which is why a separate qz_partition_receive_deltas call
    // follows for the same variable.
    std::fprintf(f,
                 "(setq %s \n    (qz_partition_receive \"%s\" \n"
                 "        (list (cons 'transmit_format 'QZ_transmit_format_binary_c) \n"
                 "            (cons 'receive_user_fields t) \n"
                 "            (cons 'receive_deltas 'QZ_PARTITION_rcv_deltas_later_c) \n"
                 "            (cons 'receive_prev_version_deltas t) \n"
                 "        ) \n    ) \n ) \n",
                 variable, TWEscapeLispString(file).c_str());
    std::fprintf(f, "(qz_partition_receive_deltas %s)\n\n", variable);
    variables[partitions[i]] = variable;
  }
  // Pmarks are written as find_pmark calls that resolve identifiers when the script runs, so this
  // list must come after the receives and the function definition.
  Line(f, "(setq pmarks_list (list \n");
  for (int i = 0; i < pmarkCount && pmarks; ++i) {
    QZ_tag_t partition = 0;
    if (QZ_PMARK_ask_partition(pmarks[i], &partition) != QZ_ERROR_no_errors) partition = 0;
    std::fprintf(f, "        (find_pmark %s %d)\n", variables[partition].c_str(), TWReportEntityIdentifier(pmarks[i]));
  }
  Line(f, "))\n");
  Line(f, "\n(setq partn_list (list ");
  for (const auto &entry : variables) std::fprintf(f, "%s ", entry.second.c_str());
  Line(f, "))\n");
  // Takes the two lists built just above, partitions first and pmarks second.
  Line(f, "\n(qz_partition_merge partn_list pmarks_list)\n");
  std::fclose(f);
}
