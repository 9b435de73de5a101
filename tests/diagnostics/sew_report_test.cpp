// The sewing report.
#include "diagnostics/sew_report.h"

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

namespace sew_report_test {

namespace {

using namespace reports_test;

// Writes a sewing report for a single box, compares its whole text, and then adds a failing result
// to check the marker file.
TEST_F(ProblemReportMisc, SewingWithOneIteration) {
  // Value initialisation matters to the expected text: it leaves set_global_tolerance and
  // treat_as_manifold false and the iteration bounds null.
  QZ_BODY_sew_bodies_o_t options{};
  options.o_t_version = 6;
  options.allow_disjoint_result = QZ_LOGICAL_true;
  options.prefered_body_type = QZ_BODY_sewing_sheet_c;
  options.duplicate_removal = QZ_BODY_sewing_remove_none_c;
  // One iteration is requested without a bounds array, so the report must say that the bounds are
  // NULL and not list any.
  options.number_of_iterations = 1;
  TWWriteSewBodiesProblemReport(1, &box_, 0.01, &options, &name_);
  // The report is read before the result call, so this text is the report writer's work alone. The
  // gap of 0.01 is printed with fifteen decimals.
  EXPECT_EQ(ReadTemp("mSEWBODIES.REP"), Fill("TARNWICK REFERENCE NUMBER : TR\n\nCORVEX DLL VERSION : @V@\n\n"
                                             "Corvex Api Name : QZ_BODY_sew_bodies\n\nBody List : \n"
                                             "\t Sew Body 1 : @F@mSEWBODIES_1.BREP\n\n"
                                             "gap_width_bound : 0.010000000000000\n"
                                             "Sew Options : \n"
                                             "\t o_t_version : 6\n"
                                             "\t set_global_tolerance : QZ_LOGICAL_false\n"
                                             "\t allow_disjoint_result : QZ_LOGICAL_true\n"
                                             "\t treat_as_manifold : QZ_LOGICAL_false\n"
                                             "\t prefered_body_type : QZ_BODY_sewing_sheet_c\n"
                                             "\t duplicate_removal : QZ_BODY_sewing_remove_none_c\n"
                                             "\t number_of_iterations : 1\n"
                                             "\t\t iteration_bounds is NULL.\n",
                                             values_));
  // Body files are numbered from 1, so the box at index 0 is saved with the suffix _1, the same
  // name the report lists.
  EXPECT_EQ(TempFiles().count("mSEWBODIES_1.BREP"), 1u);
  // A non-zero result is needed here for the marker file to be written.
  TWWriteSewBodiesProblemResult(9, &name_);
  EXPECT_EQ(ReadTemp("mSEWBODIES.REP_FAILED"), "\t Sew Bodies Result : 9\n");
}

}  // namespace

}  // namespace sew_report_test
