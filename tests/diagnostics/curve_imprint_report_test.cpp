// The curve-imprint report when no wire body can be made.
#include "diagnostics/curve_imprint_report.h"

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

namespace curve_imprint_report_test {

namespace {

using namespace reports_test;

// Writes the curve-imprint problem report for a line and a box, first with an interval that gives
// no wire body and then with a good one. The report must be written even without the wire body,
// and the kernel's body count must stay the same, since that body is made just for saving. The
// result writer runs last, under the same name, and its line is looked for in the same report
// file.
TEST_F(ProblemReportMisc, CurveWithoutWireBodyStillReportsAndLeavesNoBody) {
  QZ_LINE_sf_t line{};
  // With the rest zero, this is the x axis.
  line.basis_set.axis.coord[0] = 1;
  QZ_tag_t curve = 0;
  ASSERT_EQ(QZ_LINE_create(&line, &curve), 0);
  const int bodies = BodyCount();
  // An empty interval makes no wire body.
  TWWriteImprintCurveProblemReport(box_, curve, 1, 1, &name_, nullptr);
  EXPECT_EQ(BodyCount(), bodies);
  const std::string report = ReadTemp("mBODYIMPRINT.REP");
  EXPECT_NE(report.find("FAILED TO CREATE A WIRE BODY OUT OF THE CURVE. INVESTIGATE. \n\n"), std::string::npos);
  EXPECT_NE(report.find("Interval 1.0000000000000000 1.0000000000000000\n\n"), std::string::npos);
  EXPECT_NE(ReadTemp("mBODYIMPRINT.LSP").find("\n(qz_body_imprint_curve (b0 tag) (cv0 tag) '(1.0000000000000000 "
                                              "1.0000000000000000))\n"),
            std::string::npos);
  // A good interval makes the wire body for the file only.
  TWWriteImprintCurveProblemReport(box_, curve, 0, 2, &name_, nullptr);
  EXPECT_EQ(BodyCount(), bodies);
  EXPECT_EQ(TempFiles().count("mcurvebody.BREP"), 1u);
  const TWWideString api("QZ_BODY_imprint_curve_2");
  TWWriteImprintCurveProblemResult(4, &name_, &api);
  EXPECT_NE(ReadTemp("mBODYIMPRINT.REP").find("QZ_BODY_imprint_curve_2 Api Name Result : 4\n"), std::string::npos);
  // The failure file has a fixed API name, so it shows QZ_BODY_imprint_curve although
  // QZ_BODY_imprint_curve_2 was passed in.
  EXPECT_EQ(ReadTemp("mBODYIMPRINT.REP_FAILED"), "\t QZ_BODY_imprint_curve Api Result : 4\n");
  QZ_ENTITY_delete(1, &curve);
}

}  // namespace

}  // namespace curve_imprint_report_test
