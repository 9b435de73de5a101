/*
 * Records a sheet-thickening call so that it can be rerun: the sheet goes to its own body file, a
 * text report lists the arguments, and a Lisp script receives the sheet, repeats the call if it
 * knows its name, and times it. A second entry point appends the outcome to the same report,
 * finding it by rebuilding the base path from the report name. Both calls therefore need the same
 * report name, the problem writer first. Neither does anything while problem reports are disabled.
 */
#include "diagnostics/thicken_report.h"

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

// The format must hold exactly one int conversion; text beyond 127 characters is cut off.
std::string ResultLine(const char *format, int result) {
  char line[128];
  std::snprintf(line, sizeof line, format, result);
  return line;
}

}  // namespace

// A null apiName stands for the plain QZ_BODY_thicken call and is the only case in which
// checkFaceFace is written; with a name, the check setting appears through options instead. If the
// report cannot be opened, the script is not attempted either.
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
    // The flag may arrive as a plain 1 or as the kernel's yes token; both print as true, any other
    // value as false.
    const bool check = options->check_fa_fa == 1 || options->check_fa_fa == QZ_check_fa_fa_yes_c;
    std::fprintf(f, "\t check_fa_fa : %s\n", check ? "QZ_LOGICAL_true" : "QZ_LOGICAL_false");
    const int method = options->repair;  // the method slot of the record
    std::fprintf(f, "\t method : %s\n", method == 22040   ? "QZ_thicken_method_offset_c"
                                        : method == 22041 ? "QZ_thicken_method_punch_c"
                                                          : "");
    // The direction is the first three extra values, printed for the punch method alone.
    if (method == 22041)
      std::fprintf(f, "\t punch_dir : %.16f %.16f %.16f\n", options->extra[0], options->extra[1], options->extra[2]);
    std::fprintf(f, "\t offset_method : %s\n", options->offset_method == 22150   ? "QZ_offset_method_accurate_c"
                                               : options->offset_method == 22151 ? "QZ_offset_method_approximate_c"
                                                                                 : "");
  }
  std::fclose(f);

  FILE *s = TWOpenReportFile(TWReportPath(base, "BODYTHICKEN.LSP"), "w");
  if (!s) return;
  std::fprintf(s, "--- col : define the sheet body\n(redefine b0 body)\n\n--- col : receive the sheet body\n");
  // The path lands inside a quoted script string, so it is escaped here, while the report shows it
  // raw.
  std::fprintf(s, "(b0 receive \"%s\")\n", TWEscapeLispString(sheetFile.c_str()).c_str());
  std::fprintf(s, "\n--- col : check the sheet body\n(b0 check)\n\n--- col : call the thicken api\n");
  std::fprintf(s, "(setq start_time (ctime))\n");
  if (apiName) {
    // The script needs the lower-case function name, so only these two API names are mapped; any
    // other leaves call null and the script goes on without a thicken line.
    const char *call = api == "QZ_BODY_thicken_3" ? "qz_body_thicken_3" : api == "QZ_BODY_thicken" ? "qz_body_thicken"
                                                                                                  : nullptr;
    if (call) {
      std::fprintf(s, "\n--- col : need to dump out options in future\n");
      std::fprintf(s, "(setq result (%s (b0 tag) %.16f %.16f %.16f nil))\n", call, front, back, tolerance);
    }
  } else {
    std::fprintf(s, "(setq result (qz_body_thicken (b0 tag) %.16f %.16f %.16f %s))\n", front, back, tolerance,
                 checkFaceFace ? "t" : "nil");
  }
  std::fprintf(s, "(setq end_time (ctime))\n\n");
  std::fprintf(s, "--- calculate time taken\n(setq time_taken (difference end_time start_time))\n");
  std::fprintf(s, "(printc \"--- *** ---\")\n(printc \"Thicken took : \" time_taken \" ms\")\n");
  std::fprintf(s, "(printc \"--- *** ---\")\n\n");
  // The same two variables are set again here, so the thicken time has to be computed and printed
  // before this point.
  std::fprintf(s, "(setq start_time (ctime))\n(b0 check)\n(setq end_time (ctime))\n\n");
  std::fprintf(s, "--- calculate time taken\n(setq time_taken (difference end_time start_time))\n");
  std::fprintf(s, "(printc \"--- *** ---\")\n(printc \"Body Check took : \" time_taken \" ms\")\n");
  std::fprintf(s, "(printc \"--- *** ---\")\n\n");
  std::fprintf(s, "\n--- col : graphics\n(graphics ar)\n(graphics para_hatch '(0.2 0.2); hid '(b0); ar)\n");
  std::fclose(s);
}

void TWWriteBodyThickenProblemResult(int result, const TWWideString *reportName, const TWWideString *apiName) {
  if (!TWProblemReportsEnabled()) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  std::string line;
  if (apiName)
    line = TWReportNarrowName(apiName) + " Api Name Result : " + std::to_string(result) + "\n";
  else
    line = ResultLine("\t QZ_BODY_thicken Api Result : %d\n", result);
  // Result 5 under the name QZ_BODY_thicken_3 gives the line "QZ_BODY_thicken_3 Api Name Result :
  // 5", while this failure text keeps the fixed QZ_BODY_thicken wording. For result 0 a null
  // pointer is passed in its place.
  const std::string failed = ResultLine("\t QZ_BODY_thicken Api Result : %d\n", result);
  TWAppendProblemResult(TWReportPath(base, "BODYTHICKEN.REP"), line, result != 0 ? failed.c_str() : nullptr);
}
