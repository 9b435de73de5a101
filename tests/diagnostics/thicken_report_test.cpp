// The thicken report, its script, and the API name that decides the call.
#include "diagnostics/thicken_report.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/debug_switches.h"
#include "base/wide_string.h"
#include "diagnostics/kernel_call_names.h"
#include "diagnostics/problem_report.h"
#include "kernel_fixtures.h"
#include "os/os.h"
#include "report_family_fixtures.h"
#include "report_fixtures.h"

namespace thicken_report_test {

namespace {

using namespace reports_test;

// Both files are compared as whole text, so a change in wording, blank lines or number format
// fails here. Fill puts the run's own values in place of the @V@ and @F@ marks, which keeps the
// expected text free of machine paths.
TEST_F(ProblemReportFamilies, ThickenReportAndScript) {
  const int sheet = target_;
  // The two null pointers stand for the API name and the options: the report then names
  // QZ_BODY_thicken and prints no option lines. The true argument shows up twice, as
  // QZ_LOGICAL_true in the report and as the final t of the scripted call.
  TWWriteBodyThickenProblemReport(sheet, 1.5, 0.25, 1e-5, true, &name_, nullptr, nullptr);
  EXPECT_EQ(ReadTemp("fbBODYTHICKEN.REP"), Fill("TARNWICK REFERENCE NUMBER : TR\n\nCORVEX DLL VERSION : @V@\n\n\n"
                                                "Corvex Api Name : QZ_BODY_thicken\n\n"
                                                "Sheet Body is in @F@fbThickensheet.BREP\n\n"
                                                "front     : 1.5000000000000000\n"
                                                "back      : 0.2500000000000000\n"
                                                "tolerance : 0.0000100000000000\n"
                                                "face_face_check is set to QZ_LOGICAL_true\n",
                                                values_));
  // The script carries 1.5, 0.25 and 1e-5 with the same 16 decimals as the report, so a replay
  // calls the kernel with the values that were reported.
  EXPECT_EQ(ReadTemp("fbBODYTHICKEN.LSP"),
            Fill("--- col : define the sheet body\n(redefine b0 body)\n"
                 "\n--- col : receive the sheet body\n(b0 receive \"@F@fbThickensheet.BREP\")\n"
                 "\n--- col : check the sheet body\n(b0 check)\n"
                 "\n--- col : call the thicken api\n(setq start_time (ctime))\n"
                 "(setq result (qz_body_thicken (b0 tag) 1.5000000000000000 0.2500000000000000 0.0000100000000000 t))\n"
                 "(setq end_time (ctime))\n\n"
                 "--- calculate time taken\n(setq time_taken (difference end_time start_time))\n"
                 "(printc \"--- *** ---\")\n(printc \"Thicken took : \" time_taken \" ms\")\n(printc \"--- *** ---\")\n\n"
                 "(setq start_time (ctime))\n(b0 check)\n(setq end_time (ctime))\n\n"
                 "--- calculate time taken\n(setq time_taken (difference end_time start_time))\n"
                 "(printc \"--- *** ---\")\n(printc \"Body Check took : \" time_taken \" ms\")\n(printc \"--- *** ---\")\n\n"
                 "\n--- col : graphics\n(graphics ar)\n(graphics para_hatch '(0.2 0.2); hid '(b0); ar)\n",
                 values_));
  // A non-zero result goes to two places: a line within the report, and a REP_FAILED file that
  // holds nothing but that line.
  TWWriteBodyThickenProblemResult(7, &name_, nullptr);
  EXPECT_NE(ReadTemp("fbBODYTHICKEN.REP").find("\t QZ_BODY_thicken Api Result : 7\n"), std::string::npos);
  EXPECT_EQ(ReadTemp("fbBODYTHICKEN.REP_FAILED"), "\t QZ_BODY_thicken Api Result : 7\n");
}

TEST_F(ProblemReportFamilies, ThickenWithOtherApiNameHasNoCall) {
  const TWWideString api("QZ_BODY_thicken_2");
  // The options start zeroed, so extra[2] = 1.0 alone makes the punch_dir line read 0 0 1.
  QZ_BODY_thicken_o_t options{};
  options.check_fa_fa = QZ_check_fa_fa_yes_c;
  options.repair = 22041;
  options.extra[2] = 1.0;
  options.offset_method = 22150;
  TWWriteBodyThickenProblemReport(target_, 1, 0, 1e-5, false, &name_, &api, &options);
  const std::string report = ReadTemp("fbBODYTHICKEN.REP");
  EXPECT_NE(report.find("Corvex Api Name : QZ_BODY_thicken_2\nSheet Body"), std::string::npos);
  EXPECT_NE(report.find("\t check_fa_fa : QZ_LOGICAL_true\n\t method : QZ_thicken_method_punch_c\n"
                        "\t punch_dir : 0.0000000000000000 0.0000000000000000 1.0000000000000000\n"
                        "\t offset_method : QZ_offset_method_accurate_c\n"),
            std::string::npos);
  // With the default name the script's kernel call begins with "(setq result", so its absence
  // means that this script sets up the body but calls nothing.
  EXPECT_EQ(ReadTemp("fbBODYTHICKEN.LSP").find("(setq result"), std::string::npos);
  // With an explicit name the result line reads "Api Name Result" rather than "Api Result", so a
  // search for one wording misses the other.
  TWWriteBodyThickenProblemResult(0, &name_, &api);
  EXPECT_NE(ReadTemp("fbBODYTHICKEN.REP").find("QZ_BODY_thicken_2 Api Name Result : 0\n"), std::string::npos);
  // A result of 0 creates no REP_FAILED file, which lets the presence of that file mark a failed
  // call.
  EXPECT_EQ(TempFiles().count("fbBODYTHICKEN.REP_FAILED"), 0u);
}

}  // namespace

}  // namespace thicken_report_test
