// The face-boolean report with and without a select region, and its edge cases.
#include "diagnostics/face_boolean_report.h"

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

namespace face_boolean_report_test {

namespace {

using namespace reports_test;

// Expected .REP text up to the point where the select region is reported. The names between @
// signs are placeholders: Fill replaces them with the pairs in values_, because the folder, kernel
// version and face identifiers are known only at run time. The text is cut here since the select
// region is the one part that differs between the tests, so each test puts its own lines between
// this head and the tail.
const char *const kFaceBooleanHead =
    "TARNWICK REFERENCE NUMBER : TR\n\nCORVEX DLL VERSION : @V@\n\n"
    "Corvex Api Name : QZ_FACE_boolean\n\n"
    "Target Body : @F@fbFACEBOOLEAN_TARGET.BREP\n\n"
    "Tool Body : @F@fbFACEBOOLEAN_TOOL.BREP\n\n"
    "Number of target faces: 2\n\n"
    "Target faces identifiers: @T1@  @T2@  \n\n"
    "Number of tool faces: 1\n\n"
    "Tool faces identifiers: @S1@  \n\n\n"
    "Boolean Options :\n\n"
    "Options.configuration: NULL\n";

// Expected .REP text after the select region. The report ends with allow_disjoint, although the
// script also sets selective merge, face check, the tolerances and merge attributes; a new option
// line in the report belongs here, so that both full comparisons pick it up.
const char *const kFaceBooleanTail =
    "Options.matched_region: NULL\n"
    "Options.extend_face_list: QZ_imprint_face_list_target_c\n"
    "Options.stop_self_intersection: QZ_LOGICAL_false\n"
    "Options.tracking: QZ_LOGICAL_true\n"
    "Options.merge_imprinted: QZ_LOGICAL_false\n"
    "Options.fence: QZ_boolean_fence_front_c\n"
    "Options.allow_disjoint: QZ_LOGICAL_false\n";

// Compares both text files in full with no select region set, so a changed blank line or tab in
// the writer fails here.
TEST_F(ProblemReportFamilies, FaceBooleanWithoutSelectRegion) {
  WriteFaceBoolean();
  // Comparing the whole set also catches stray files: one body file for each side, the report and
  // the script, and nothing else.
  EXPECT_EQ(TempFiles(), (std::set<std::string>{"fbFACEBOOLEAN.REP", "fbFACEBOOLEAN_TARGET.BREP",
                                                "fbFACEBOOLEAN_TOOL.BREP", "fbFACEBOOLEAN.LSP"}));
  // Without a region a single NULL line stands between head and tail.
  EXPECT_EQ(ReadTemp("fbFACEBOOLEAN.REP"),
            Fill(std::string(kFaceBooleanHead) + "Options.select_region: NULL\n" + kFaceBooleanTail, values_));
  const std::string script = ReadTemp("fbFACEBOOLEAN.LSP");
  // The script spells the same options in its own syntax: QZ_LOGICAL_true for tracking becomes t,
  // and QZ_LOGICAL_false for merge_imprinted becomes f. Doubles are printed with sixteen decimals,
  // so 0.5 reads 0.5000000000000000. The boolean function shows up only here, not in the report.
  const std::string expected = Fill(
      "--- Readin the target\n((redefine target body) receive \"@F@fbFACEBOOLEAN_TARGET.BREP\")\n\n"
      "--- Readin the tool\n((redefine tool body) receive \"@F@fbFACEBOOLEAN_TOOL.BREP\")\n\n"
      "--- pick the target faces\n((redefine tarfaces face) pick_node '( @T1@  @T2@  ) target)\n\n"
      "--- pick the tool faces\n((redefine toolfaces face) pick_node '( @S1@  ) tool)\n\n"
      "--- There is no configuration information.\n\n"
      "--- boolean operation\n(setq function 'QZ_boolean_subtract_c)\n\n"
      "--- set the extend_face_list option\n(setq extfacelist 'QZ_imprint_face_list_target_c)\n\n"
      "--- set the stop_self_intersection option\n(setq stopselfint f)\n\n"
      "--- set the tracking option\n(setq trackingopt t)\n\n"
      "--- set the merge imprinted option\n(setq mergeimprint f)\n\n"
      "(setq fenceopt 'QZ_boolean_fence_front_c)\n\n"
      "--- set the allow disjoint option\n(setq disjointopt f)\n\n"
      "--- set the selective merge option\n(setq selmerge f)\n\n"
      "--- set the check face option\n(setq checkfa 'QZ_boolean_check_fa_no_c)\n\n"
      "--- set the default tolerance\n(setq defaultol 0.5000000000000000)\n\n"
      "--- set the max tolerance\n(setq maxtol 0.2500000000000000)\n\n"
      "--- set the merge attributes option\n(setq mergeatt f)\n\n"
      "--- create the options structure\n(setq bOpts\n\t(list\n\t\t(cons 'function function)\n"
      "\t\t(cons 'select_region selist)\n"
      "\t\t(cons 'extend_face_list extfacelist)\n"
      "\t\t(cons 'stop_self_intersection stopselfint)\n"
      "\t\t(cons 'tracking trackingopt)\n"
      "\t\t(cons 'merge_imprinted mergeimprint)\n"
      "\t\t(cons 'fence fenceopt)\n"
      "\t\t(cons 'allow_disjoint disjointopt)\n"
      "\t\t(cons 'selective_merge selmerge)\n"
      "\t\t(cons 'check_fa checkfa)\n"
      "\t\t(cons 'default_tol defaultol)\n"
      "\t\t(cons 'max_tol maxtol)\n"
      "\t\t(cons 'merge_attributes mergeatt)\n"
      "\t)\n)\n\n"
      "--- face boolean\n(setq start_time (ctime))\n"
      "(setq result (qz_face_boolean (tarfaces ltag) (toolfaces ltag) bOpts))\n"
      "(setq end_time (ctime))\n\n"
      "--- calculate time taken\n(setq time_taken (difference end_time start_time))\n"
      "(printc \"--- *** ---\")\n(printc \"Face Boolean took : \" time_taken \" ms\")\n(printc \"--- *** ---\")\n\n",
      values_);
  EXPECT_EQ(script, expected);
}

// Same run with a region of one selector, the first tool face. The report is compared in full, the
// script only for the block that the region adds.
TEST_F(ProblemReportFamilies, FaceBooleanWithSelectRegion) {
  const int types[] = {QZ_boolean_select_adjacent_c};
  // In the order the report prints them: version 1, include, one selector, the selector face, its
  // type, then zero help points with a null array.
  const QZ_boolean_select_region_t select = {1, QZ_boolean_include_c, 1, &toolFaces_[0], types, 0, nullptr};
  // options_ holds only a pointer to this local, so the report has to be written before the test
  // body ends.
  options_.select_region = &select;
  WriteFaceBoolean();
  // Seven lines replace the single NULL line. The selector prints as @S1@, the same identifier as
  // the tool face in the head, because both are toolFaces_[0].
  EXPECT_EQ(ReadTemp("fbFACEBOOLEAN.REP"),
            Fill(std::string(kFaceBooleanHead) +
                     "Options.select_region.o_t_version: 1\n"
                     "Options.select_region.select_type: QZ_boolean_include_c\n"
                     "Options.select_region.n_region_selectors: 1\n"
                     "Options.select_region.selectors: @S1@  \n"
                     "Options.select_region.selector_types:   QZ_boolean_select_adjacent_c\n"
                     "Options.select_region.n_help_points: 0\n"
                     "Options.select_region.help_points: NULL\n" +
                     kFaceBooleanTail,
                 values_));
  // The selector belongs to the tool, so the script must pick it from the tool body and pass it on
  // as selist. Version and help points have no entry in this list.
  EXPECT_NE(ReadTemp("fbFACEBOOLEAN.LSP")
                .find(Fill("--- select regions\n--- pick the select faces from the tool body\n"
                           "((redefine selfaces face) pick_node '(@S1@  ) tool)\n\n"
                           "--- now set the options for the selector structure\n(setq selist\n\t(list\n"
                           "\t\t(cons 'select_type 'QZ_boolean_include_c)\n"
                           "\t\t(cons 'selectors (selfaces ltag))\n"
                           "\t\t(cons 'selector_types (list 'QZ_boolean_select_adjacent_c ))\n\t)\n)\n\n",
                           values_)),
            std::string::npos);
}

// Three cases share one temp folder, and their order matters: the first expects an empty folder,
// so it must run before the others write their files.
TEST_F(ProblemReportFamilies, FaceBooleanEdgeCases) {
  // No faces on one side: nothing at all.
  TWWriteFaceBooleanProblemReport(0, nullptr, 1, &toolFaces_[0], &options_, &name_);
  // Zero target faces with a null array must end the call before even the body file of the valid
  // tool side is written.
  EXPECT_TRUE(TempFiles().empty());
  // Help points: the report stops after the selector types and there is no script.
  const QZ_VECTOR_t help = {{0, 0, 0}};
  // A null type array together with one help point covers two cases in one report.
  const QZ_boolean_select_region_t select = {1, QZ_boolean_exclude_c, 1, &toolFaces_[0], nullptr, 1, &help};
  options_.select_region = &select;
  WriteFaceBoolean();
  // The help point alone suppresses the script; the report is still written and is read next.
  EXPECT_EQ(TempFiles().count("fbFACEBOOLEAN.LSP"), 0u);
  const std::string report = ReadTemp("fbFACEBOOLEAN.REP");
  // The null type array prints *UNKNOWN* for the one selector. As this is the end of the file,
  // neither the help point lines nor the tail of the options follow.
  const std::string end = "Options.select_region.selector_types:   *UNKNOWN*\n";
  // Compares only the last end.size() characters. A report shorter than that would wrap the
  // unsigned subtraction and make substr throw, which fails the test as well.
  EXPECT_EQ(report.substr(report.size() - end.size()), end);
  // The result appender of the frame.
  TWWriteFaceBooleanProblemResult(42, &name_);
  // The result goes to a file of its own, named after the report with _FAILED added, and holds
  // this one line.
  EXPECT_EQ(ReadTemp("fbFACEBOOLEAN.REP_FAILED"), "\t Boolean Result : 42\n");
}

}  // namespace

}  // namespace face_boolean_report_test
