/*
 * Records a body offset in two steps: the inputs and the body before the operation, then the
 * result code as a line appended to the same report. Both calls need the same report name, because
 * the file's path is derived from it.
 */
#include "diagnostics/body_offset_report.h"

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

void TWWriteBodyOffsetProblemReport(int body, double offset, double tolerance, bool checkFaceFace,
                                    const TWWideString *reportName, const TWWideString *apiName,
                                    const QZ_BODY_offset_o_t *options) {
  if (!TWProblemReportsEnabled()) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  const std::string bodyFile = TWReportPath(base, "BODYOFFSET.BREP");
  // Transmitted before the report is opened, so the body is handed over even if the report cannot
  // be created.
  TWTransmitReportBody(body, bodyFile);
  FILE *f = TWOpenReportFile(TWReportPath(base, "BODYOFFSET.REP"), "w");
  if (!f) return;
  TWWriteProblemReportHeader(f);
  // Only an exact match selects the second name; a null or different name is reported as
  // QZ_BODY_offset.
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
  // The suffix must stay equal to the one used for the report above, or the result line would land
  // in another file.
  TWAppendReportResult(reportName, "BODYOFFSET.REP", "\t Body Offset Result : %d\n", result);
}
