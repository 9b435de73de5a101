// The sweep report with and without laws.
#include "diagnostics/sweep_report.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/debug_switches.h"
#include "base/wide_string.h"
#include "kernel_fixtures.h"
#include "os/os.h"
#include "report_family_fixtures.h"
#include "report_fixtures.h"
#include "taglist/tag_list.h"

namespace sweep_report_test {

namespace {

using namespace reports_test;

// Checks the two files a sweep report consists of, the text in msweep.rep and the replay script in
// msweep.lsp. The first test gives neither twist nor scale a law and then adds a failed result;
// the second gives twist a curve law and follows its data into the script.
TEST_F(ProblemReportMisc, SweepWithoutLawsAndItsResult) {
  TWSweepOptions options{};
  // Alignment is set but simplify stays zero, which the script prints as UNKNOWN.
  options.alignment = kTWSweepAlignParallel;
  options.twist.law_type = kTWSweepLawNone;
  options.scale.law_type = kTWSweepLawNone;
  TWWriteSweepProblemReport(box_, box_, 0, 0, &options, &name_);
  const std::string script = ReadTemp("msweep.lsp");
  EXPECT_NE(script.find("\t(setq alignment 'QZ_BODY_sweep_align_parallel_c)\n\t(setq simplify 'UNKNOWN)\n"),
            std::string::npos);
  // With both laws set to none, the script must not define or mention any law data variable.
  EXPECT_EQ(script.find("data_"), std::string::npos);
  EXPECT_NE(ReadTemp("msweep.rep").find("\tTwist Options : \n\t\tlaw_type : QZ_BODY_sweep_law_none_c\n"),
            std::string::npos);
  // The result goes to the report the writer made.
  const int status = 21581;
  // The status value reaches the report as the error code, and the marker gets a plain failure
  // line.
  TWWriteSweepProblemResult(0, &status, &name_);
  EXPECT_NE(ReadTemp("msweep.rep").find("QZ_BODY_make_swept_body FAILED with ERROR code : 21581\n\n"),
            std::string::npos);
  EXPECT_EQ(ReadTemp("msweep.rep_FAILED"), "QZ_BODY_make_swept_body failed.\n");
}

TEST_F(ProblemReportMisc, SweepCurveLawScript) {
  // Two vertices of a degree 1 curve need 2 + 1 + 1 = 4 knots, which the two multiplicities of 2
  // add up to.
  const double vertices[] = {1, 2};
  const int mult[] = {2, 2};
  const double knots[] = {0, 1};
  TWSweepLaw law{};
  law.law_type = kTWSweepLawCurve;
  // The law keeps pointers to the local arrays, so they must outlive the writer call.
  law.curve = {1, 2, 1, QZ_LOGICAL_false, vertices, 2, mult, knots, 8501, QZ_LOGICAL_false, QZ_LOGICAL_true};
  TWSweepOptions options{};
  options.twist = law;
  options.scale.law_type = kTWSweepLawNone;
  TWWriteSweepProblemReport(box_, box_, 0, 0, &options, &name_);
  // The vertex and knot counts are not printed, as the lists show their own length. A false flag
  // becomes nil and a true one becomes 1.
  EXPECT_NE(ReadTemp("msweep.lsp").find("\n--- col : set the data for Twist\n\t(setq data_Twist\n\t\t(list\n"
                                        "\t\t\t'QZ_BODY_sweep_law_curve_c\n\t\t\tnil\n\t\t\t(list\n\t\t\t\t1\n\t\t\t\t1\n"
                                        "\t\t\t\tnil\n\t\t\t\t'(1.0000000000000000 2.0000000000000000 )\n\t\t\t\t'(2 2 )\n"
                                        "\t\t\t\t'(0.0000000000000000 1.0000000000000000 )\n"
                                        "\t\t\t\t'QZ_knot_non_uniform_c\n\t\t\t\tnil\n\t\t\t\t1\n\t\t\t)\n\t\t)\n\t)\n\n"),
            std::string::npos);
  // The option list closes right after twist, since a scale without a law adds no pair.
  EXPECT_NE(ReadTemp("msweep.lsp").find("\t    (cons 'twist          data_Twist)\n\t  )\n"), std::string::npos);
}

}  // namespace

}  // namespace sweep_report_test
