// The body-offset and body-imprint reports together, and every family of this group silent while
// reports are off.
#include "diagnostics/problem_report_families.h"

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

namespace problem_report_families_test {

namespace {

using namespace reports_test;

// Calls the body-offset and body-imprint report writers directly on fixture bodies and compares
// the files they leave with expected text. Each report call is followed by its result call, which
// finds the report again through the same caller name or, for imprint, the same two bodies. The
// second test clears the switch, calls writers of several families in turn, and fails if a single
// file appears.
TEST_F(ProblemReportFamilies, BodyOffsetAndImprintBody) {
  // The distance 2 and tolerance 1e-5 come back with fifteen decimals, and the false flag comes
  // back as the Face Face Check line.
  TWWriteBodyOffsetProblemReport(target_, 2, 1e-5, false, &name_, nullptr, nullptr);
  const std::string offset = ReadTemp("fbBODYOFFSET.REP");
  EXPECT_NE(offset.find("\n\nCorvex Api Name : QZ_BODY_offset\n\nOffset Body : "), std::string::npos);
  EXPECT_NE(offset.find("Offset Distance : 2.000000000000000\nTolerance : 0.000010000000000\n"
                        "Face Face Check : QZ_LOGICAL_false\n"),
            std::string::npos);
  TWWriteBodyOffsetProblemResult(3, &name_);
  // A non-zero result leaves a separate marker file that holds the result line alone.
  EXPECT_EQ(ReadTemp("fbBODYOFFSET.REP_FAILED"), "\t Body Offset Result : 3\n");

  // Without switch 1 the bodies are not checked, so no "fails checks" line appears.
  TWWriteImprintBodyProblemReport(target_, tool_, TWImprintBodyOptions{1, QZ_LOGICAL_true, QZ_LOGICAL_false, 0});
  // This result must land in the existing report: the expected text runs from the API name to the
  // result line without a gap.
  TWWriteImprintBodyProblemResult(0, target_, tool_);
  const std::string imprint = ReadTemp("imprintbody.rep");
  EXPECT_NE(imprint.find(Fill("CORVEX API NAME : QZ_BODY_imprint_body\n\nTarget Body : @F@imprinttarget.brep\n"
                              "Tool Body : @F@imprinttool.brep\n"
                              "\t imprint_tool : QZ_LOGICAL_true.\n\t imprint_overlapping : QZ_LOGICAL_false.\n"
                              "\t Imprint Body Result : 0\n",
                              values_)),
            std::string::npos);
  EXPECT_EQ(imprint.find("fails checks"), std::string::npos);
}

TEST_F(ProblemReportFamilies, NothingWithSwitchOff) {
  TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 0);
  WriteFaceBoolean();
  TWWriteFaceBooleanProblemResult(1, &name_);
  TWWriteBodyOffsetProblemReport(target_, 1, 1e-5, true, &name_, nullptr, nullptr);
  TWWriteBodyOffsetProblemResult(1, &name_);
  TWWriteImprintBodyProblemReport(target_, tool_, TWImprintBodyOptions{});
  TWWriteImprintBodyProblemResult(1, target_, tool_);
  TWWriteBodyThickenProblemReport(target_, 1, 0, 1e-5, true, &name_, nullptr, nullptr);
  TWWriteBodyThickenProblemResult(1, &name_, nullptr);
  const int edge = kfix::Ask(QZ_BODY_ask_edges, target_).at(0);
  TWWriteEdgeMakeWireBodyProblemReport(1, &edge, nullptr, &name_);
  // One check at the end covers every call above, so a failure does not tell which writer left the
  // file.
  EXPECT_TRUE(TempFiles().empty());
}

}  // namespace

}  // namespace problem_report_families_test
