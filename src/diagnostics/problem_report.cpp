/*
 * Writes the files that describe one body boolean: the input bodies as transmit files, a text dump
 * of the options, a Lisp replay script and, afterwards, the kernel's return code. The writers for
 * one tool and for many tools build their file names from the base path of the report name and
 * share the options dump. The result writer builds the same report path, so it has to run after
 * the report writer, whose "w" mode would wipe out a result line already appended.
 */
#include "diagnostics/problem_report.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/module_values.h"
#include "base/wide_string.h"
#include "diagnostics/kernel_call_names.h"
#include "diagnostics/replay_scripts.h"
#include "diagnostics/report_files.h"
#include "os/os.h"

namespace {

// base + suffix into a 260-character buffer; empty when the base is.
std::string WithSuffix(const char *base, const char *suffix) {
  // An empty base stays empty, so a bare suffix never turns into a file name in the current
  // directory.
  if (!base[0]) return std::string();
  return std::string(base) + suffix;
}

// A class other than face or edge still gets a label, so the match line keeps its shape.
const char *EntityKind(int klass) {
  return klass == QZ_CLASS_face ? "Face" : klass == QZ_CLASS_edge ? "Edge" : "Entity";
}

}  // namespace


// The file stays open for the caller to close. toolBody serves only to label the matched regions:
// a region whose owning body equals it reads as tool, and one with a different owner reads as
// target. With a null file or null options nothing is written, not even the heading.
void TWDumpBooleanOptions(FILE *file, const QZ_BODY_boolean_o_t *options, int toolBody) {
  if (!file || !options) return;
  std::fprintf(file, "Boolean Options :\n\n");
  std::fprintf(file, "Options.o_t_version: %d\n", options->o_t_version);
  switch (options->function) {
    case QZ_boolean_intersect_c: std::fprintf(file, "\tBoolean Function : QZ_boolean_intersect_c\n"); break;
    case QZ_boolean_subtract_c: std::fprintf(file, "\tBoolean Function : QZ_boolean_subtract_c\n"); break;
    case QZ_boolean_unite_c: std::fprintf(file, "\tBoolean Function : QZ_boolean_unite_c\n"); break;
    default: std::fprintf(file, "\tBoolean Function : UNKNOWN\n"); break;
  }
  // The configuration is optional, and a null pointer gets its own line so that it can be told
  // from a record whose flags are all 0.
  if (const QZ_boolean_config_t *c = options->configuration) {
    std::fprintf(file, "\tConfiguration : \n");
    std::fprintf(file, "\t\t o_t_version: %d\n", c->o_t_version);
    std::fprintf(file, "\t\t no_tool_intersect : %d\n", c->no_tool_intersect);
    std::fprintf(file, "\t\t no_loop_intersect : %d\n", c->no_loop_intersect);
    std::fprintf(file, "\t\t identical_intersect : %d\n", c->identical_intersect);
    std::fprintf(file, "\t\t one_in_all_in : %d\n", c->one_in_all_in);
  } else {
    std::fprintf(file, "\tConfiguration : NULL\n");
  }
  if (const QZ_boolean_matched_region_t *m = options->matched_region) {
    std::fprintf(file, "\tMatched Regions : \n");
    std::fprintf(file, "\t\tNumber of match regions:\t\t%d\n", m->n_match_regions);
    // A null array ends the loop at once, even when the count printed above is positive.
    for (int i = 0; i < m->n_match_regions && m->match_regions; ++i) {
      const QZ_boolean_match_region_t &r = m->match_regions[i];
      int k[2], id[2], owner[2];
      // Slot 0 is printed to the left of "maps to" and slot 1 to the right. With toolBody 7 and
      // owners 3 and 7, the left region reads "in target" and the right one "in tool".
      for (int j = 0; j < 2; ++j) TWAskEntityClassIdAndBody(r.regions[j], &k[j], &id[j], &owner[j]);
      const char *type = r.match_type == QZ_boolean_match_exact_c      ? "EXACT"
                         : r.match_type == QZ_boolean_match_contains_c ? "CONTAINS"
                         : r.match_type == QZ_boolean_match_overlap_c  ? "OVERLAP"
                                                                       : "*OTHER*";
      std::fprintf(file, "%s: %d (in %s) maps to %s: %d (in %s) with Type: %s & Tolerance of %.16f\n", EntityKind(k[0]),
                   id[0], owner[0] == toolBody ? "tool" : "target", EntityKind(k[1]), id[1],
                   owner[1] == toolBody ? "tool" : "target", type, r.tolerance);
    }
    std::fprintf(file, "\t\t auto_match : %d\n", m->auto_match);
    std::fprintf(file, "\t\t auto_match_tol : %.16f\n", m->auto_match_tol);
    if (m->match_style == QZ_boolean_match_style_basic_c)
      std::fprintf(file, "\t\t match_style : QZ_boolean_match_style_basic_c\n");
    else if (m->match_style == QZ_boolean_match_style_relax_c)
      std::fprintf(file, "\t\t match_style : QZ_boolean_match_style_relax_c\n");
    else
      std::fprintf(file, "\t\t match_style : UNKNOWN\n");
  } else {
    std::fprintf(file, "\tNO Matched Regions\n");
  }
  std::fprintf(file, "\t merge_imprinted : %d\n", options->merge_imprinted);
  std::fprintf(file, "\t prune_in_solid : %d\n", options->prune_in_solid);
  std::fprintf(file, "\t prune_in_void : %d\n", options->prune_in_void);
  switch (options->fence) {
    case QZ_boolean_fence_front_c: std::fprintf(file, "\t fence : QZ_boolean_fence_front_c\n"); break;
    case QZ_boolean_fence_back_c: std::fprintf(file, "\t fence : QZ_boolean_fence_back_c\n"); break;
    case QZ_boolean_fence_none_c: std::fprintf(file, "\t fence : QZ_boolean_fence_none_c\n"); break;
    default: std::fprintf(file, "\t fence : UNKNOWN\n"); break;
  }
  std::fprintf(file, "\t allow_disjoint : %d\n", options->allow_disjoint);
  std::fprintf(file, "\t selective_merge : %d\n", options->selective_merge);
  if (options->check_fa == QZ_boolean_check_fa_no_c)
    std::fprintf(file, "\t check_fa : QZ_boolean_check_fa_no_c\n");
  else if (options->check_fa == QZ_boolean_check_fa_yes_c)
    std::fprintf(file, "\t check_fa : QZ_boolean_check_fa_yes_c\n");
  else
    std::fprintf(file, "\t check_fa : UNKNOWN\n");
  std::fprintf(file, "\t default_tol : %.16f\n", options->default_tol);
  std::fprintf(file, "\t max_tol : %.16f\n", options->max_tol);
  std::fprintf(file, "\t tracking : %d\n", options->tracking);
}

// The bodies are transmitted before the text file is opened, so a report that cannot be opened
// still leaves the transmit files and the script. A null target or tool is not transmitted, but
// its file name is printed all the same.
void TWWriteBodyBooleanProblemReport(const int *target, const int *tool, const QZ_BODY_boolean_o_t *options,
                                     const TWWideString *reportName) {
  const std::string version = TWReportKernelVersionText();
  char base[260];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  const std::string report = WithSuffix(base, "BODYBOOLEAN.REP");
  const std::string targetFile = WithSuffix(base, "BODYBOOLEAN_TARGET.BREP");
  const std::string toolFile = WithSuffix(base, "BODYBOOLEAN_TOOL.BREP");
  if (target) TWTransmitReportBody(*target, targetFile);
  if (tool) TWTransmitReportBody(*tool, toolFile);
  if (FILE *file = TWOpenReportFile(report, "w")) {
    std::fprintf(file, "TARNWICK REFERENCE NUMBER : TR\n\n");
    std::fprintf(file, "CORVEX DLL VERSION : %s\n\n", version.c_str());
    std::fprintf(file, "Corvex Api Name : QZ_BODY_boolean\n\n");
    std::fprintf(file, "Target Body : %s\n\n", targetFile.c_str());
    std::fprintf(file, "Tool Body : %s\n\n", toolFile.c_str());
    TWDumpBooleanOptions(file, options, tool ? *tool : 0);
    std::fclose(file);
  }
  // The script writer takes arrays of tools, so the single tool is wrapped in arrays of one entry.
  // A null tool is expressed by the count of 0, not by empty arrays.
  const char *toolFiles[] = {toolFile.c_str()};
  const int toolBodies[] = {tool ? *tool : 0};
  TWWriteBodyBooleanLisp(options, targetFile.c_str(), target ? *target : 0, toolFiles, tool ? 1 : 0, toolBodies,
                         WithSuffix(base, "BODYBOOLEAN.LSP").c_str());
}

// Here the text file is opened first, and without it neither the bodies nor the script are
// written. File names count the tools from 1: tools[0] goes to BODYBOOLEAN_TOOL1.BREP and tools[1]
// to BODYBOOLEAN_TOOL2.BREP.
void TWWriteBodyBooleanProblemReportMultiTool(const int *target, int toolCount, const int *tools,
                                              const QZ_BODY_boolean_o_t *options, const TWWideString *reportName) {
  char base[260];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  FILE *file = TWOpenReportFile(WithSuffix(base, "BODYBOOLEAN.REP"), "w");
  if (!file) return;
  TWWriteProblemReportHeader(file);
  std::fprintf(file, "Corvex Api Name : QZ_BODY_boolean\n\n");
  const std::string targetFile = WithSuffix(base, "BODYBOOLEAN_TARGET.BREP");
  std::fprintf(file, "Target Body : %s\n\n", targetFile.c_str());
  if (target) TWTransmitReportBody(*target, targetFile);
  std::vector<std::string> toolFiles;
  for (int k = 1; k <= toolCount && tools; ++k) {
    // The longest name fits: 16 characters before the number, at most 10 digits, 5 for the
    // extension and the terminator make 32.
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, "BODYBOOLEAN_TOOL%d.BREP", k);
    toolFiles.push_back(WithSuffix(base, suffix));
    std::fprintf(file, "Tool Body : %s\n\n", toolFiles.back().c_str());
    TWTransmitReportBody(tools[k - 1], toolFiles.back());
  }
  TWDumpBooleanOptions(file, options, 0);
  std::fclose(file);
  // The pointers are collected only once toolFiles is complete, because a later push_back could
  // move the strings and leave earlier c_str() pointers dangling.
  std::vector<const char *> names;
  for (const std::string &f : toolFiles) names.push_back(f.c_str());
  // The count comes from names, not from toolCount, so it is 0 when tools is null.
  TWWriteBodyBooleanLisp(options, targetFile.c_str(), target ? *target : 0, names.data(),
                         static_cast<int>(names.size()), tools, WithSuffix(base, "BODYBOOLEAN.LSP").c_str());
}

void TWWriteBodyBooleanProblemResult(int result, const TWWideString *reportName) {
  char base[260];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  const std::string report = WithSuffix(base, "BODYBOOLEAN.REP");
  // "a+" keeps the report text already there and creates the file when it is missing.
  if (FILE *file = TWOpenReportFile(report, "a+")) {
    std::fprintf(file, "\t Boolean Result : %d\n", result);
    std::fclose(file);
  }
  if (result == 0) return;
  // The suffix follows the extension, giving BODYBOOLEAN.REP_FAILED. An empty path is passed on as
  // it is, since adding the suffix would turn it into a real file name. With "w" the file holds
  // only the latest failure.
  if (FILE *file = TWOpenReportFile(report.empty() ? report : report + "_FAILED", "w")) {
    std::fprintf(file, "\t Boolean Result : %d\n", result);
    std::fclose(file);
  }
}
