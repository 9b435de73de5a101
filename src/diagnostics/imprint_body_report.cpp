/*
 * One writer saves the tool and target bodies and reports the options and any check failure before
 * the imprint; the other appends the result and checks the same two bodies again. Comparing the
 * two sets of checks shows whether a body was already bad or went bad during the imprint. Both ask
 * for the base path with a null name, which is how they reach the same report.
 */
#include "diagnostics/imprint_body_report.h"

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

// Writes the body's check failure (only when switch 1 is on) in the given form.
void WriteBodyCheck(FILE *f, int body, const char *format) {
  // The format must take one int. Zero prints nothing, so a missing line can mean a body that
  // passed or a check that did not run.
  const int check = TWCheckBodyDefault(body, 0);
  if (check != 0) std::fprintf(f, format, check);
}

}  // namespace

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
  // A nonzero value leaves only this reminder; the options behind it are not written.
  if (options.further != 0) std::fprintf(f, "NEED TO PRINT OUT DATA BEFORE SENDING TO CORVEX.\n");
  std::fclose(f);
}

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
  // Only the imprint's own result decides on the marker file: a result of 0 with a failed body
  // check leaves just the line in the report.
  if (result == 0 || report.empty()) return;
  // Opened for write, so the marker holds the latest failure alone.
  if (FILE *f = TWOpenReportFile(report + "_FAILED", "w")) {
    std::fprintf(f, "\t imprint body Result : %d\n", result);
    std::fclose(f);
  }
}
