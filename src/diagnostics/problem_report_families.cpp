/*
 * Writes replay material for face booleans, body offsets, body imprints, body thickens and wire
 * bodies made from edges. Once reports are enabled, a report writer transmits the input bodies and
 * writes a text report of the arguments; face booleans, thickens and wire bodies also get a Lisp
 * script that repeats the call. The result writers append the kernel's code under the same file
 * name, so they belong after the report writer, which opens that file with "w". Faces and edges
 * are printed as identifiers, by which the wire body script finds its edges again in the received
 * bodies.
 */
#include "diagnostics/problem_report_families.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/debug_switches.h"
#include "base/module_values.h"
#include "base/wide_string.h"
#include "diagnostics/body_check.h"
#include "diagnostics/kernel_call_names.h"
#include "diagnostics/replay_scripts.h"
#include "diagnostics/report_files.h"

namespace {

// Only the value 1 prints as true.
const char *LogicalName(QZ_logical_t value) { return value == 1 ? "QZ_LOGICAL_true" : "QZ_LOGICAL_false"; }

// Leaves the line open, so the caller has to write the line end. A null array prints nothing,
// whatever the count.
void WriteIdentifiers(FILE *f, int count, const int *entities) {
  for (int i = 0; i < count && entities; ++i) std::fprintf(f, "%d  ", TWReportEntityIdentifier(entities[i]));
}

// The format must contain exactly one %d, for the result. Text beyond 127 characters is cut off by
// snprintf.
std::string ResultLine(const char *format, int result) {
  char line[128];
  std::snprintf(line, sizeof line, format, result);
  return line;
}

// Selectors and their types go on two parallel lines, matched by position. Help points are
// mentioned only when there are none; with a positive count both lines are left out, and
// WriteFaceBooleanOptions ends the block right after this function.
void WriteSelectRegion(FILE *f, const QZ_boolean_select_region_t *s) {
  std::fprintf(f, "Options.select_region.o_t_version: %d\n", s->o_t_version);
  const char *type = s->select_type == QZ_boolean_exclude_c   ? "QZ_boolean_exclude_c"
                     : s->select_type == QZ_boolean_include_c ? "QZ_boolean_include_c"
                                                           : "UNKNOWN";
  std::fprintf(f, "Options.select_region.select_type: %s\n", type);
  std::fprintf(f, "Options.select_region.n_region_selectors: %d\n", s->n_region_selectors);
  // The two lists are treated as one: without selectors the types are reported as NULL too, even
  // if a type array exists.
  if (s->n_region_selectors <= 0 || !s->selectors) {
    std::fprintf(f, "Options.select_region.selectors: %s\n", "NULL");
    std::fprintf(f, "Options.select_region.selector_types: %s\n", "NULL");
  } else {
    std::fprintf(f, "Options.select_region.selectors: ");
    WriteIdentifiers(f, s->n_region_selectors, s->selectors);
    std::fprintf(f, "\n");
    std::fprintf(f, "Options.select_region.selector_types: ");
    for (int i = 0; i < s->n_region_selectors; ++i) {
      // A null type array still yields one entry per selector, so the types line keeps the same
      // length as the selectors line.
      if (!s->selector_types) {
        std::fprintf(f, "  %s", "*UNKNOWN*");
      } else if (const char *name = TWSelectorTypeName(s->selector_types[i])) {
        std::fprintf(f, "  %s", name);
      } else {
        // Reached when TWSelectorTypeName returns null, which must not be handed to %s.
        std::fprintf(f, "UNKNOWN");
      }
    }
    std::fprintf(f, "\n");
  }
  if (s->n_help_points <= 0) {
    std::fprintf(f, "Options.select_region.n_help_points: %d\n", 0);
    std::fprintf(f, "Options.select_region.help_points: %s\n", "NULL");
  }
}

// Each region is printed by its index with identifiers alone; unlike TWDumpBooleanOptions, this
// does not say whether a region belongs to the tool or the target.
void WriteMatchedRegion(FILE *f, const QZ_boolean_matched_region_t *m) {
  std::fprintf(f, "Options.matched_region.o_t_version: %d\n", m->o_t_version);
  std::fprintf(f, "Options.matched_region.n_match_regions: %d\n", m->n_match_regions);
  // Count and pointer must both hold before a region is read. When only the count does, the number
  // printed above is the sole trace of the regions.
  if (m->n_match_regions > 0 && m->match_regions) {
    std::fprintf(f, "Options.matched_region.match_regions: \n");
    for (int j = 0; j < m->n_match_regions; ++j) {
      const QZ_boolean_match_region_t &r = m->match_regions[j];
      std::fprintf(f, "Options.matched_region.match_regions[%d].o_t_version: %d\n", j, r.o_t_version);
      std::fprintf(f, "Options.matched_region.match_regions[%d].regions[0]: %d\n", j, TWReportEntityIdentifier(r.regions[0]));
      std::fprintf(f, "Options.matched_region.match_regions[%d].regions[1]: %d\n", j, TWReportEntityIdentifier(r.regions[1]));
      switch (r.match_type) {
        case QZ_boolean_match_exact_c:
          std::fprintf(f, "Options.matched_region.match_regions[%d].match_type: %s\n ", j, "QZ_boolean_match_exact_c");
          break;
        // These three types share one print. The last branch of the choice below can only mean
        // imprinted, because the case labels let no other value in.
        case QZ_boolean_match_contains_c:
        case QZ_boolean_match_overlap_c:
        case QZ_boolean_match_imprinted_c: {
          const char *name = r.match_type == QZ_boolean_match_contains_c  ? "QZ_boolean_match_contains_c"
                             : r.match_type == QZ_boolean_match_overlap_c ? "QZ_boolean_match_overlap_c"
                                                                          : "QZ_boolean_match_imprinted_c";
          std::fprintf(f, "Options.matched_region.match_regions[%d].match_type: %s\n", j, name);
          break;
        }
        default: std::fprintf(f, "Options.matched_region.match_regions[%d].match_type: UNKNOWN\n", j); break;
      }
      std::fprintf(f, "Options.matched_region.match_regions[%d].tolerance: %.16f\n", j, r.tolerance);
    }
  }
  std::fprintf(f, "Options.matched_region.auto_match: %s\n", LogicalName(m->auto_match));
  std::fprintf(f, "Options.matched_region.auto_match_tol: %.16f\n", m->auto_match_tol);
  if (m->match_style == QZ_boolean_match_style_basic_c)
    std::fprintf(f, "\t\t match_style : QZ_boolean_match_style_basic_c\n");
  else if (m->match_style == QZ_boolean_match_style_relax_c)
    std::fprintf(f, "\t\t match_style : QZ_boolean_match_style_relax_c\n");
  else
    std::fprintf(f, "\t\t match_style : UNKNOWN\n");
}

// The report's options block; false when the select region has help points, which the replay
// script cannot carry (the report then ends there).
bool WriteFaceBooleanOptions(FILE *f, const QZ_FACE_boolean_o_t *o) {
  std::fprintf(f, "Boolean Options :\n\n");
  if (const QZ_boolean_config_t *c = o->configuration) {
    std::fprintf(f, "Options.configuration.o_t_version: %d\n", c->o_t_version);
    std::fprintf(f, "Options.configuration.no_tool_intersect: %s\n", LogicalName(c->no_tool_intersect));
    std::fprintf(f, "Options.configuration.no_loop_intersect: %s\n", LogicalName(c->no_loop_intersect));
    std::fprintf(f, "Options.configuration.identical_intersect: %s\n", LogicalName(c->identical_intersect));
    std::fprintf(f, "Options.configuration.one_in_all_in: %s\n", LogicalName(c->one_in_all_in));
  } else {
    std::fprintf(f, "Options.configuration: %s\n", "NULL");
  }
  if (o->select_region) {
    WriteSelectRegion(f, o->select_region);
    // Leaves before the matched region, the fence and the other options are printed. With 2 help
    // points, for example, the text stops after the select region and the caller writes no script.
    if (o->select_region->n_help_points > 0) return false;
  } else {
    std::fprintf(f, "Options.select_region: %s\n", "NULL");
  }
  if (o->matched_region)
    WriteMatchedRegion(f, o->matched_region);
  else
    std::fprintf(f, "Options.matched_region: %s\n", "NULL");
  // The name is null for a value without one and has to be replaced before printing, since a null
  // argument to %s is undefined.
  const char *extend = TWExtendFaceListName(o->extend_face_list);
  std::fprintf(f, "Options.extend_face_list: %s\n", extend ? extend : "UNKNOWN");
  std::fprintf(f, "Options.stop_self_intersection: %s\n", LogicalName(o->stop_self_intersection));
  std::fprintf(f, "Options.tracking: %s\n", LogicalName(o->tracking));
  std::fprintf(f, "Options.merge_imprinted: %s\n", LogicalName(o->merge_imprinted));
  switch (o->fence) {
    case QZ_boolean_fence_front_c: std::fprintf(f, "Options.fence: %s\n", "QZ_boolean_fence_front_c"); break;
    case QZ_boolean_fence_back_c: std::fprintf(f, "Options.fence: %s\n", "QZ_boolean_fence_back_c"); break;
    case QZ_boolean_fence_none_c: std::fprintf(f, "Options.fence: %s\n", "QZ_boolean_fence_none_c"); break;
    default: std::fprintf(f, "Options.fence: UNKNOWN\n"); break;
  }
  std::fprintf(f, "Options.allow_disjoint: %s\n", LogicalName(o->allow_disjoint));
  return true;
}

// Writes the body's check failure (only when switch 1 is on) in the given form.
void WriteBodyCheck(FILE *f, int body, const char *format) {
  // A result of 0 leaves no line in the report. The format must take exactly one %d, for the check
  // code.
  const int check = TWCheckBodyDefault(body, 0);
  if (check != 0) std::fprintf(f, format, check);
}

}  // namespace


// The arguments are all tested up front because the first face of each list and the options are
// read below without a further test. Both face lists must be non-empty, or nothing is written at
// all.
void TWWriteFaceBooleanProblemReport(int targetFaceCount, const int *targetFaces, int toolFaceCount,
                                     const int *toolFaces, const QZ_FACE_boolean_o_t *options,
                                     const TWWideString *reportName) {
  if (!TWProblemReportsEnabled() || targetFaceCount <= 0 || toolFaceCount <= 0 || !targetFaces || !toolFaces ||
      !options)
    return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  const std::string targetFile = TWReportPath(base, "FACEBOOLEAN_TARGET.BREP");
  const std::string toolFile = TWReportPath(base, "FACEBOOLEAN_TOOL.BREP");
  int targetBody = 0, toolBody = 0;
  (void)QZ_FACE_ask_body(targetFaces[0], &targetBody);  // a failed query leaves the default in place
  (void)QZ_FACE_ask_body(toolFaces[0], &toolBody);  // a failed query leaves the default in place
  // The whole owning body is transmitted, and it is found from the first face alone. The faces of
  // one list are therefore expected to share a body, as the report names a single file for each
  // list.
  TWTransmitReportBody(targetBody, targetFile);
  TWTransmitReportBody(toolBody, toolFile);
  // Decided before the report is opened, so that the script is written, or held back because of
  // help points, even when the text file cannot be opened.
  bool script = !(options->select_region && options->select_region->n_help_points > 0);
  FILE *f = TWOpenReportFile(TWReportPath(base, "FACEBOOLEAN.REP"), "w");
  if (f) {
    TWWriteInlineReportHeader(f);
    std::fprintf(f, "Corvex Api Name : QZ_FACE_boolean\n\n");
    std::fprintf(f, "Target Body : %s\n\n", targetFile.c_str());
    std::fprintf(f, "Tool Body : %s\n\n", toolFile.c_str());
    std::fprintf(f, "Number of target faces: %d\n\n", targetFaceCount);
    std::fprintf(f, "Target faces identifiers: ");
    WriteIdentifiers(f, targetFaceCount, targetFaces);
    std::fprintf(f, "\n\n");
    std::fprintf(f, "Number of tool faces: %d\n\n", toolFaceCount);
    std::fprintf(f, "Tool faces identifiers: ");
    WriteIdentifiers(f, toolFaceCount, toolFaces);
    std::fprintf(f, "\n\n\n");
    // The call stands to the left of && so that the options are printed even if script is already
    // false; the reverse order would skip the printing.
    script = WriteFaceBooleanOptions(f, options) && script;
  }
  // Comes after both transmits, since the script is given those two files by path.
  if (script)
    TWWriteFaceBooleanLisp(targetFile.c_str(), targetFaceCount, targetFaces, toolFile.c_str(), toolFaceCount,
                           toolFaces, options, reportName);
  if (f) std::fclose(f);
}

// The suffix has to be the same as in the report writer, or the result would land in a different
// file.
void TWWriteFaceBooleanProblemResult(int result, const TWWideString *reportName) {
  TWAppendReportResult(reportName, "FACEBOOLEAN.REP", "\t Boolean Result : %d\n", result);
}

// The body is transmitted before the text file is opened, so it is left for replay even when the
// report cannot be written.
void TWWriteBodyOffsetProblemReport(int body, double offset, double tolerance, bool checkFaceFace,
                                    const TWWideString *reportName, const TWWideString *apiName,
                                    const QZ_BODY_offset_o_t *options) {
  if (!TWProblemReportsEnabled()) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  const std::string bodyFile = TWReportPath(base, "BODYOFFSET.BREP");
  TWTransmitReportBody(body, bodyFile);
  FILE *f = TWOpenReportFile(TWReportPath(base, "BODYOFFSET.REP"), "w");
  if (!f) return;
  TWWriteProblemReportHeader(f);
  // A null name, or one that does not match QZ_BODY_offset_2, is reported as QZ_BODY_offset.
  const bool offset2 = apiName && TWWideString_equals_text(apiName, u"QZ_BODY_offset_2");
  std::fprintf(f, "Corvex Api Name : %s\n\n", offset2 ? "QZ_BODY_offset_2" : "QZ_BODY_offset");
  std::fprintf(f, "Offset Body : %s\n\n", bodyFile.c_str());
  std::fprintf(f, "Offset Distance : %2.15f\n", offset);
  std::fprintf(f, "Tolerance : %2.15f\n", tolerance);
  std::fprintf(f, "Face Face Check : %s\n", checkFaceFace ? "QZ_LOGICAL_true" : "QZ_LOGICAL_false");
  if (options) std::fprintf(f, "Options : Need to dump out options data\n");
  std::fclose(f);
}

void TWWriteBodyOffsetProblemResult(int result, const TWWideString *reportName) {
  TWAppendReportResult(reportName, "BODYOFFSET.REP", "\t Body Offset Result : %d\n", result);
}

// There is no report name here, so this writer and its result writer both ask for the base path
// with null and thereby meet at the same imprintbody.rep. The body checks below record the state
// of the inputs before the imprint, which gives the checks of the result writer something to be
// compared with.
void TWWriteImprintBodyProblemReport(int target, int tool, TWImprintBodyOptions options) {
  if (!TWProblemReportsEnabled()) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(nullptr, base, sizeof base);
  const std::string toolFile = TWReportPath(base, "imprinttool.brep");
  const std::string targetFile = TWReportPath(base, "imprinttarget.brep");
  TWTransmitReportBody(tool, toolFile);
  TWTransmitReportBody(target, targetFile);
  FILE *f = TWOpenReportFile(TWReportPath(base, "imprintbody.rep"), "w");
  if (!f) return;
  TWWriteInlineReportHeader(f);
  std::fprintf(f, "CORVEX API NAME : QZ_BODY_imprint_body\n\n");
  std::fprintf(f, "Target Body : %s\n", targetFile.c_str());
  WriteBodyCheck(f, target, "Target body fails checks - error code %d");
  std::fprintf(f, "Tool Body : %s\n", toolFile.c_str());
  WriteBodyCheck(f, tool, "Tool body fails checks - error code %d");
  std::fprintf(f, "\t imprint_tool : %s.\n", options.imprint_tool ? "QZ_LOGICAL_true" : "QZ_LOGICAL_false");
  std::fprintf(f, "\t imprint_overlapping : %s.\n",
               options.imprint_overlapping ? "QZ_LOGICAL_true" : "QZ_LOGICAL_false");
  if (options.further != 0) std::fprintf(f, "NEED TO PRINT OUT DATA BEFORE SENDING TO CORVEX.\n");
  std::fclose(f);
}

// Both bodies are checked again, so they must still exist when this is called. A check failure
// that appears here but not in the first part of the report points to the imprint itself.
void TWWriteImprintBodyProblemResult(int result, int target, int tool) {
  if (!TWProblemReportsEnabled()) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(nullptr, base, sizeof base);
  const std::string report = TWReportPath(base, "imprintbody.rep");
  if (FILE *f = TWOpenReportFile(report, "a+")) {
    std::fprintf(f, "\t Imprint Body Result : %d\n", result);
    WriteBodyCheck(f, target, "After imprint, target body fails checks - error code %d");
    WriteBodyCheck(f, tool, "After imprint, tool body fails checks - error code %d");
    std::fclose(f);
  }
  // The path is tested before the suffix is added, because report + "_FAILED" is never empty and
  // would create a file of that bare name.
  if (result == 0 || report.empty()) return;
  if (FILE *f = TWOpenReportFile(report + "_FAILED", "w")) {
    std::fprintf(f, "\t imprint body Result : %d\n", result);
    std::fclose(f);
  }
}

// Writes a text report and a script around one transmitted sheet; if the report cannot be opened,
// the script is not written either. apiName selects the form of both files. Without it,
// checkFaceFace is printed and passed on in the script; with it, that argument is not used at all.
void TWWriteBodyThickenProblemReport(int sheet, double front, double back, double tolerance, bool checkFaceFace,
                                     const TWWideString *reportName, const TWWideString *apiName,
                                     const QZ_BODY_thicken_o_t *options) {
  if (!TWProblemReportsEnabled()) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  const std::string sheetFile = TWReportPath(base, "Thickensheet.BREP");
  TWTransmitReportBody(sheet, sheetFile);
  FILE *f = TWOpenReportFile(TWReportPath(base, "BODYTHICKEN.REP"), "w");
  if (!f) return;
  // Narrowed once, then used both for the report line and for choosing the call in the script.
  const std::string api = TWReportNarrowName(apiName);
  TWWriteProblemReportHeader(f);
  if (apiName)
    std::fprintf(f, "Corvex Api Name : %s\n", api.c_str());
  else
    std::fprintf(f, "Corvex Api Name : QZ_BODY_thicken\n\n");
  std::fprintf(f, "Sheet Body is in %s\n\n", sheetFile.c_str());
  std::fprintf(f, "front     : %.16f\n", front);
  std::fprintf(f, "back      : %.16f\n", back);
  std::fprintf(f, "tolerance : %.16f\n", tolerance);
  if (!apiName)
    std::fprintf(f, "face_face_check is set to %s\n", checkFaceFace ? "QZ_LOGICAL_true" : "QZ_LOGICAL_false");
  if (options) {
    // The kernel's record carries no per-face offsets, so no face has non-default ones.
    std::fprintf(f, "\n--- col : thicken options\n");
    std::fprintf(f, "\t number of non default faces : %d\n", 0);
    std::fprintf(f, "\t non default faces :");
    std::fprintf(f, "\n");
    // The field may hold a plain logical 1 or the kernel's own "yes" value, so both count as true.
    const bool check = options->check_fa_fa == 1 || options->check_fa_fa == QZ_check_fa_fa_yes_c;
    std::fprintf(f, "\t check_fa_fa : %s\n", check ? "QZ_LOGICAL_true" : "QZ_LOGICAL_false");
    const int method = options->repair;  // the method slot of the record
    // A value other than these two prints an empty name, so the line itself is present in either
    // case.
    std::fprintf(f, "\t method : %s\n", method == 22040   ? "QZ_thicken_method_offset_c"
                                        : method == 22041 ? "QZ_thicken_method_punch_c"
                                                          : "");
    // The extra values are read as a direction only for the punch method; for 22040 they are not
    // printed.
    if (method == 22041)
      std::fprintf(f, "\t punch_dir : %.16f %.16f %.16f\n", options->extra[0], options->extra[1], options->extra[2]);
    std::fprintf(f, "\t offset_method : %s\n", options->offset_method == 22150   ? "QZ_offset_method_accurate_c"
                                               : options->offset_method == 22151 ? "QZ_offset_method_approximate_c"
                                                                                 : "");
  }
  // Closed before the script is opened, so the report is complete whatever happens to the script.
  std::fclose(f);

  FILE *s = TWOpenReportFile(TWReportPath(base, "BODYTHICKEN.LSP"), "w");
  if (!s) return;
  std::fprintf(s, "--- col : define the sheet body\n(redefine b0 body)\n\n--- col : receive the sheet body\n");
  // The path sits inside a Lisp string literal, where a raw backslash from a Windows path could be
  // read as an escape character.
  std::fprintf(s, "(b0 receive \"%s\")\n", TWEscapeLispString(sheetFile.c_str()).c_str());
  std::fprintf(s, "\n--- col : check the sheet body\n(b0 check)\n\n--- col : call the thicken api\n");
  std::fprintf(s, "(setq start_time (ctime))\n");
  if (apiName) {
    // Picks the script function that corresponds to the api name. With a name that matches
    // neither, call stays null and the script keeps its receive, check and timing steps but
    // contains no thicken call.
    const char *call = api == "QZ_BODY_thicken_3" ? "qz_body_thicken_3" : api == "QZ_BODY_thicken" ? "qz_body_thicken"
                                                                                                  : nullptr;
    if (call) {
      std::fprintf(s, "\n--- col : need to dump out options in future\n");
      std::fprintf(s, "(setq result (%s (b0 tag) %.16f %.16f %.16f nil))\n", call, front, back, tolerance);
    }
  } else {
    // The last argument is the face check flag as a Lisp truth value. Front 2, back 0.5, tolerance
    // 0.25 and a set flag give "2.0000000000000000 0.5000000000000000 0.2500000000000000 t".
    std::fprintf(s, "(setq result (qz_body_thicken (b0 tag) %.16f %.16f %.16f %s))\n", front, back, tolerance,
                 checkFaceFace ? "t" : "nil");
  }
  std::fprintf(s, "(setq end_time (ctime))\n\n");
  std::fprintf(s, "--- calculate time taken\n(setq time_taken (difference end_time start_time))\n");
  std::fprintf(s, "(printc \"--- *** ---\")\n(printc \"Thicken took : \" time_taken \" ms\")\n");
  std::fprintf(s, "(printc \"--- *** ---\")\n\n");
  // The second timing, of the body check, reuses start_time, end_time and time_taken, so the
  // thicken time has to be printed before this point.
  std::fprintf(s, "(setq start_time (ctime))\n(b0 check)\n(setq end_time (ctime))\n\n");
  std::fprintf(s, "--- calculate time taken\n(setq time_taken (difference end_time start_time))\n");
  std::fprintf(s, "(printc \"--- *** ---\")\n(printc \"Body Check took : \" time_taken \" ms\")\n");
  std::fprintf(s, "(printc \"--- *** ---\")\n\n");
  std::fprintf(s, "\n--- col : graphics\n(graphics ar)\n(graphics para_hatch '(0.2 0.2); hid '(b0); ar)\n");
  std::fclose(s);
}

// The line for the report carries the caller's api name when there is one, while the failure text
// has a fixed form. With the name QZ_BODY_thicken_3 and result 5, the report line is
// "QZ_BODY_thicken_3 Api Name Result : 5" and the failure text is "QZ_BODY_thicken Api Result : 5"
// after a tab and a blank.
void TWWriteBodyThickenProblemResult(int result, const TWWideString *reportName, const TWWideString *apiName) {
  if (!TWProblemReportsEnabled()) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  std::string line;
  if (apiName)
    line = TWReportNarrowName(apiName) + " Api Name Result : " + std::to_string(result) + "\n";
  else
    line = ResultLine("\t QZ_BODY_thicken Api Result : %d\n", result);
  const std::string failed = ResultLine("\t QZ_BODY_thicken Api Result : %d\n", result);
  // A null failure text marks success. The failure text is held in a local string so that its
  // pointer stays valid during the call.
  TWAppendProblemResult(TWReportPath(base, "BODYTHICKEN.REP"), line, result != 0 ? failed.c_str() : nullptr);
}

// Either of two switches is enough to get this report. The edges may come from several bodies,
// which all go into one transmit file; an edge is then found again by the position of its body in
// that file and its own identifier.
void TWWriteEdgeMakeWireBodyProblemReport(int edgeCount, const int *edges, const QZ_EDGE_make_wire_body_o_t *options,
                                          const TWWideString *reportName) {
  if (!TWProblemReportsEnabled() && !TWGetDebugSwitchValue(kTWSwitchCorvexProblemReports)) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  const std::string bodyFile = TWReportPath(base, "QZ_EDGE_make_wire_body.BREP");
  FILE *f = TWOpenReportFile(TWReportPath(base, "QZ_EDGE_make_wire_body.REP"), "w");
  if (!f) return;
  TWWriteProblemReportHeader(f);
  std::fprintf(f, "Corvex Api Name : QZ_EDGE_make_wire_body\n");
  std::fprintf(f, "Edge Bodies are in %s\n", bodyFile.c_str());
  // Each owning body once, in the order first met; the script picks edges by its position.
  std::vector<int> bodies, position(edgeCount > 0 ? edgeCount : 0, 0);
  // Edges owned by bodies 50, 60 and 50 give bodies {50, 60} and positions {0, 1, 0}.
  for (int i = 0; i < edgeCount && edges; ++i) {
    int body = 0;
    (void)QZ_EDGE_ask_body(edges[i], &body);  // a failed query leaves the default in place
    std::size_t k = 0;
    while (k < bodies.size() && bodies[k] != body) ++k;
    // Reaching the end of the list means the body is new, and k is then already the index at which
    // it is stored, so the next line holds for old and new bodies alike.
    if (k == bodies.size()) bodies.push_back(body);
    position[i] = static_cast<int>(k);
  }
  // Has to follow the loop, because the positions refer to the order of this finished array.
  TWTransmitReportBodies(static_cast<int>(bodies.size()), bodies.data(), bodyFile, true);
  // Null options are reported as not disjoint with tolerance 0. Both values are also written to
  // the script, so the report and the replay agree.
  const bool disjoint = options && options->allow_disjoint;
  const double tolerance = options ? options->tolerance : 0.0;
  // The kernel's wire options have no copy_dep_geom or use_nmnl_geom; both are off.
  std::fprintf(f, "\n---\nEdge Bodies File = %s", bodyFile.c_str());
  std::fprintf(f, "\n\nQZ_EDGE_make_wire_body Options:\n\nallow_disjoint = %s", disjoint ? "TRUE" : "FALSE");
  std::fprintf(f, "\ncopy_dep_geom = %s", "FALSE");
  std::fprintf(f, "\nuse_nmnl_geom = %s", "FALSE");
  std::fprintf(f, "\ntolerance = %lf", tolerance);
  std::fprintf(f, "\nEdgeId(BodyIndex)");
  // The number in brackets counts bodies from 0: an edge with identifier 41 in the second body
  // prints as 41(1).
  for (int i = 0; i < edgeCount && edges; ++i) std::fprintf(f, "\n%d(%d)  ", TWReportEntityIdentifier(edges[i]), position[i]);
  std::fclose(f);

  if (FILE *s = TWOpenReportFile(TWReportPath(base, "QZ_EDGE_make_wire_body.LSP"), "w")) {
    std::fprintf(s, "--- col : define the base body\n(redefine b0 body)\n\n--- col : receive the base body\n");
    std::fprintf(s, "(b0 receive \"%s\")\n", TWEscapeLispString(bodyFile.c_str()).c_str());
    std::fprintf(s, "\n--- col : Collect the edges from the appropriate bodies\n(setq edgelist (list))");
    // Appends the edges one by one, in the order of the input array. The position is written plus
    // 1, so the script counts bodies from 1 where the report counts from 0: the edge shown there
    // as 41(1) is looked up here as identifier 41 in element 2.
    for (int i = 0; i < edgeCount && edges; ++i)
      std::fprintf(s,
                   "\n(setq edgelist (append edgelist (list (qz_part_find_entity_by_ident (element %d (b0 ltag)) "
                   "'QZ_CLASS_edge %d))))",
                   position[i] + 1, TWReportEntityIdentifier(edges[i]));
    // The options become a list of name and value pairs, opened here and closed after the
    // tolerance, so the four prints have to stay together and in sequence.
    std::fprintf(s, "\n\n--- col : Set up the options\n(setq options (list '(allow_disjoint . %s) ",
                 disjoint ? "t" : "nil");
    std::fprintf(s, "'(copy_dep_geom . %s) ", "nil");
    std::fprintf(s, "'(use_nmnl_geom . %s) ", "nil");
    std::fprintf(s, "'(tolerance . %lf)))\n", tolerance);
    std::fprintf(s, "\n\n--- col : call the api\n(setq result (qz_edge_make_wire_body edgelist options))");
    // The first item of the result is taken as the tag of the new wire body, which b1 then checks
    // and draws.
    std::fprintf(s, "\n\n--- col : validate the body after creation\n((redefine b1 body) tag (car result))\n");
    std::fprintf(s, "(b1 check)(graphics sketch 'b1;ar)");
    std::fclose(s);
  }
  TWClearCurrentApiName();
}
