/*
 * Writes a text report, two body files and, where possible, a replay script for one face-boolean
 * call. The report writer saves the owning bodies first, then records the faces and options, and
 * finally passes the same data to the script writer. Help points in the select region cut the
 * options block short and suppress the script. The result function later appends the kernel's code
 * to the same report, so it must be called after the writer and with the same report name.
 */
#include "diagnostics/face_boolean_report.h"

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

// Only the value 1 reads as true; any other value prints as false.
const char *LogicalName(QZ_logical_t value) { return value == 1 ? "QZ_LOGICAL_true" : "QZ_LOGICAL_false"; }

// Prints what TWReportEntityIdentifier gives for each entity, not the raw tag. The null test sits
// in the loop condition, so a null list or a count of 0 or less prints nothing.
void WriteIdentifiers(FILE *f, int count, const int *entities) {
  for (int i = 0; i < count && entities; ++i) std::fprintf(f, "%d  ", TWReportEntityIdentifier(entities[i]));
}

// Prints the selector count as given, even when the array is null, so a count of 3 followed by
// "NULL" shows that the caller passed no selectors.
void WriteSelectRegion(FILE *f, const QZ_boolean_select_region_t *s) {
  std::fprintf(f, "Options.select_region.o_t_version: %d\n", s->o_t_version);
  const char *type = s->select_type == QZ_boolean_exclude_c   ? "QZ_boolean_exclude_c"
                     : s->select_type == QZ_boolean_include_c ? "QZ_boolean_include_c"
                                                           : "UNKNOWN";
  std::fprintf(f, "Options.select_region.select_type: %s\n", type);
  std::fprintf(f, "Options.select_region.n_region_selectors: %d\n", s->n_region_selectors);
  if (s->n_region_selectors <= 0 || !s->selectors) {
    std::fprintf(f, "Options.select_region.selectors: %s\n", "NULL");
    std::fprintf(f, "Options.select_region.selector_types: %s\n", "NULL");
  } else {
    std::fprintf(f, "Options.select_region.selectors: ");
    WriteIdentifiers(f, s->n_region_selectors, s->selectors);
    std::fprintf(f, "\n");
    std::fprintf(f, "Options.select_region.selector_types: ");
    for (int i = 0; i < s->n_region_selectors; ++i) {
      // The types array may be missing although selectors are present; each selector then gets a
      // marker, which keeps one entry per selector.
      if (!s->selector_types) {
        std::fprintf(f, "  %s", "*UNKNOWN*");
      } else if (const char *name = TWSelectorTypeName(s->selector_types[i])) {
        std::fprintf(f, "  %s", name);
      } else {
        std::fprintf(f, "UNKNOWN");
      }
    }
    std::fprintf(f, "\n");
  }
  // Only the case without help points is printed here, and a negative count is shown as 0. With
  // help points nothing is written, because WriteFaceBooleanOptions ends the block right after
  // this call.
  if (s->n_help_points <= 0) {
    std::fprintf(f, "Options.select_region.n_help_points: %d\n", 0);
    std::fprintf(f, "Options.select_region.help_points: %s\n", "NULL");
  }
}

// The region count is printed as given, but the regions are read only when the count is positive
// and the array is non-null. The automatic matching settings and the style are printed in either
// case.
void WriteMatchedRegion(FILE *f, const QZ_boolean_matched_region_t *m) {
  std::fprintf(f, "Options.matched_region.o_t_version: %d\n", m->o_t_version);
  std::fprintf(f, "Options.matched_region.n_match_regions: %d\n", m->n_match_regions);
  if (m->n_match_regions > 0 && m->match_regions) {
    std::fprintf(f, "Options.matched_region.match_regions: \n");
    for (int j = 0; j < m->n_match_regions; ++j) {
      const QZ_boolean_match_region_t &r = m->match_regions[j];
      std::fprintf(f, "Options.matched_region.match_regions[%d].o_t_version: %d\n", j, r.o_t_version);
      // A match pairs two entities, and both are written as report identifiers, the same form used
      // for the face lists.
      std::fprintf(f, "Options.matched_region.match_regions[%d].regions[0]: %d\n", j, TWReportEntityIdentifier(r.regions[0]));
      std::fprintf(f, "Options.matched_region.match_regions[%d].regions[1]: %d\n", j, TWReportEntityIdentifier(r.regions[1]));
      switch (r.match_type) {
        case QZ_boolean_match_exact_c:
          std::fprintf(f, "Options.matched_region.match_regions[%d].match_type: %s\n ", j, "QZ_boolean_match_exact_c");
          break;
        case QZ_boolean_match_contains_c:
        case QZ_boolean_match_overlap_c:
        case QZ_boolean_match_imprinted_c: {
          const char *name = r.match_type == QZ_boolean_match_contains_c  ? "QZ_boolean_match_contains_c"
                             : r.match_type == QZ_boolean_match_overlap_c ? "QZ_boolean_match_overlap_c"
                                                                          : "QZ_boolean_match_imprinted_c";
          std::fprintf(f, "Options.matched_region.match_regions[%d].match_type: %s\n", j, name);
          break;
        }
        // A match type outside the four known ones is still reported, and its tolerance follows as
        // usual, so one odd entry does not hide the rest.
        default: std::fprintf(f, "Options.matched_region.match_regions[%d].match_type: UNKNOWN\n", j); break;
      }
      // Fixed notation with 16 decimals keeps small tolerances visible: 0.00001 prints as
      // 0.0000100000000000, where the default six decimals would leave one digit.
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
  // The three nested records are optional, and a null one is written as "NULL", which tells an
  // absent record from one filled with zeros.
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
    // Returning here leaves out the matched region and all the settings below it, so a report that
    // stops after the select region is complete for this case.
    if (o->select_region->n_help_points > 0) return false;
  } else {
    std::fprintf(f, "Options.select_region: %s\n", "NULL");
  }
  if (o->matched_region)
    WriteMatchedRegion(f, o->matched_region);
  else
    std::fprintf(f, "Options.matched_region: %s\n", "NULL");
  // The name lookup can give null for a value it does not know, and null must not reach %s.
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

}  // namespace

void TWWriteFaceBooleanProblemReport(int targetFaceCount, const int *targetFaces, int toolFaceCount,
                                     const int *toolFaces, const QZ_FACE_boolean_o_t *options,
                                     const TWWideString *reportName) {
  // Both face lists must be non-empty, because the first face of each is read below to find its
  // body.
  if (!TWProblemReportsEnabled() || targetFaceCount <= 0 || toolFaceCount <= 0 || !targetFaces || !toolFaces ||
      !options)
    return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  const std::string targetFile = TWReportPath(base, "FACEBOOLEAN_TARGET.BREP");
  const std::string toolFile = TWReportPath(base, "FACEBOOLEAN_TOOL.BREP");
  // Only the first face on each side decides which body is saved. The identifiers listed later
  // therefore fit the saved file only when all faces of that side belong to the same body.
  const int targetBody = TWReportOwningBody(targetFaces[0]);
  const int toolBody = TWReportOwningBody(toolFaces[0]);
  TWTransmitReportBody(targetBody, targetFile);
  TWTransmitReportBody(toolBody, toolFile);
  // Decided from the options before the report file is opened, so that help points also stop the
  // script when the file cannot be opened and WriteFaceBooleanOptions never runs.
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
    // The call stands on the left of && on purpose: with script first, a false value would skip
    // the call and the options block would be missing from the report.
    script = WriteFaceBooleanOptions(f, options) && script;
  }
  // Does not depend on f, so the replay script is still attempted when the report file could not
  // be opened.
  if (script)
    TWWriteFaceBooleanLisp(targetFile.c_str(), targetFaceCount, targetFaces, toolFile.c_str(), toolFaceCount,
                           toolFaces, options, reportName);
  if (f) std::fclose(f);
}

// The file name must match the one the report writer uses. That writer opens its file with "w" and
// starts it afresh, so a result appended before it would be lost.
void TWWriteFaceBooleanProblemResult(int result, const TWWideString *reportName) {
  TWAppendReportResult(reportName, "FACEBOOLEAN.REP", "\t Boolean Result : %d\n", result);
}
