// Every family of this group writes nothing while reports are off.
#include "diagnostics/problem_report_misc.h"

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

namespace problem_report_misc_test {

namespace {

using namespace reports_test;

// Calls the report and result writers of each family in this group with the switch cleared and
// expects the temporary folder to stay empty.
TEST_F(ProblemReportMisc, NothingWithSwitchOff) {
  TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 0);
  // A real face of the box serves every call that takes a face, including both sides of the
  // face-face intersection.
  const int face = kfix::Ask(QZ_BODY_ask_faces, box_).at(0);
  const double offset = 0.5;
  const QZ_AXIS1_sf_t axis = {{{0, 0, 0}}, {{0, 0, 1}}};
  // Value-initialised options are enough here, because the test looks only for files and not at
  // option text.
  const TWFacePatternOptions pattern{};
  const TWSweepOptions sweep{};
  TWWriteSewBodiesProblemReport(1, &box_, 0.01, nullptr, &name_);
  // Results are passed as 1, a failure, since that is the case in which a marker file could appear
  // as well.
  TWWriteSewBodiesProblemResult(1, &name_);
  TWWriteHelixProblemReport(&box_, nullptr, &axis, kTWHandLeft, 0, 1, 1, 0, 1e-5, &name_);
  TWWriteHelixProblemResult(1, &name_);
  TWWriteFaceFaceIntersectProblemReport(face, face, nullptr, &name_);
  TWWriteFaceFaceIntersectProblemResult(1, &name_);
  TWWriteImprintCurveProblemReport(box_, 0, 0, 1, &name_, nullptr);
  TWWriteImprintCurveProblemResult(1, &name_, nullptr);
  TWWriteFacePatternProblemReport(&box_, 1, &face, 0, nullptr, &pattern, &name_);
  TWWriteFacePatternProblemResult(1, nullptr, &name_);
  TWWriteSweepProblemReport(box_, box_, 0, 0, &sweep, &name_);
  TWWriteSweepProblemResult(1, nullptr, &name_);
  TWWriteFaceOffsetProblemReport(1, 2, box_, 1, &face, &offset, 1e-5, true);
  EXPECT_TRUE(TempFiles().empty());
}

}  // namespace

}  // namespace problem_report_misc_test
