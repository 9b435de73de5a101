// The face-pattern report, its script and its results.
#include "diagnostics/face_pattern_report.h"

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

namespace face_pattern_report_test {

namespace {

using namespace reports_test;

// Patterns one face of a box with one transform, compares report and script in full, then feeds
// two results to the appender: one with all patterns placed and one with a failed pattern.
TEST_F(ProblemReportMisc, FacePatternReportScriptAndResults) {
  const int face = kfix::Ask(QZ_BODY_ask_faces, box_).at(0);
  QZ_TRANSF_sf_t sf{};
  // Identity first, then a 5 at the end of the first row. That single value off the diagonal shows
  // in the output whether rows and columns were swapped: it must be the last number of the first
  // printed row.
  for (int i = 0; i < 4; ++i) sf.matrix[i][i] = 1;
  sf.matrix[0][3] = 5;
  QZ_tag_t transform = 0;
  // Asserted rather than expected, because the rest of the test is pointless without a valid
  // transform.
  ASSERT_EQ(QZ_TRANSF_create(&sf, &transform), 0);
  // Report and script show these choices differently. The report prints the numbers, such as 21311
  // for check_loops, while the script prints the names, such as QZ_pattern_check_loops_yes_c.
  const TWFacePatternOptions options = {1, kTWPatternCheckLoopsYes, kTWPatternCheckFaFaNo, kTWPatternSameFaceNo,
                                        kTWPatternCoiFaceUnknown};
  TWWriteFacePatternProblemReport(&box_, 1, &face, 1, &transform, &options, &name_);
  // The expected texts use the identifier of the face, not its tag. The pair must be added before
  // the first Fill below, or @ID@ would have no value.
  values_.push_back({"ID", std::to_string(Id(face))});
  // The report separates matrix entries with commas and counts transforms from 1.
  EXPECT_EQ(ReadTemp("m_FastPtrn.Rep"),
            Fill("TARNWICK REFERENCE NUMBER : TR\n\nCORVEX DLL VERSION : @V@\n\n"
                 "CORVEX BASE BODY FILE NAME : @F@m_basebody.brep\n\n"
                 "FEATURE : FAST PATTERN\n\nFUNCTION NAME : QZ_FACE_pattern\n\n"
                 "No of faces to be patterned : 1\nFace ids to be patterned : \n @ID@\n\n"
                 "Transformations : \nTransform 1 : \n"
                 "\t1.0000000000000000, 0.0000000000000000, 0.0000000000000000, 5.0000000000000000\n"
                 "\t0.0000000000000000, 1.0000000000000000, 0.0000000000000000, 0.0000000000000000\n"
                 "\t0.0000000000000000, 0.0000000000000000, 1.0000000000000000, 0.0000000000000000\n"
                 "\t0.0000000000000000, 0.0000000000000000, 0.0000000000000000, 1.0000000000000000\n\n"
                 "\n\nOptions : \noptions.o_t_version : 1,\noptions.check_loops : 21311,\n"
                 "options.check_fa_fa : 21300,\noptions.same_face   : 21340,\noptions.coi_face    : 21350,\n\n\n",
                 values_));
  // The script holds the same matrix without commas and counts from 0, so Transform 1 of the
  // report is t0 here and the face is f0. The base body is checked before and after the call.
  EXPECT_EQ(ReadTemp("m_FastPtrn.Lsp"),
            Fill("--- Read in the base body\n\t((define basebody body) receive \"@F@m_basebody.brep\")\n\n"
                 "--- do a check on the base body\n\t(basebody check)\n\n"
                 "--- define the faces that are going to be patterned\n\t((define f0 face) pick_node '( @ID@) 'basebody)\n\n"
                 "--- define the transformations\n"
                 "\t((define t0 transformation) tag\n\t (qz_transf_create '(\n"
                 "\t\t1.0000000000000000 0.0000000000000000 0.0000000000000000 5.0000000000000000\n"
                 "\t\t0.0000000000000000 1.0000000000000000 0.0000000000000000 0.0000000000000000\n"
                 "\t\t0.0000000000000000 0.0000000000000000 1.0000000000000000 0.0000000000000000\n"
                 "\t\t0.0000000000000000 0.0000000000000000 0.0000000000000000 1.0000000000000000\n"
                 "\t   )\n\t )\n\t)\n\n"
                 "--- col : create a list for the transformations\n\t(setq transfslist\n\t  (list\n"
                 "\t     (t0 tag)\n\t  )\n\t)\n\n"
                 "--- set the loop check flag\n\t(setq loopcheck 'QZ_pattern_check_loops_yes_c)\n\n"
                 "--- set the face-face check flag\n\t(setq facefacecheck 'QZ_pattern_check_fa_fa_no_c)\n\n"
                 "--- set the same-face check flag\n\t(setq samefacecheck 'QZ_pattern_same_face_no_c)\n\n"
                 "--- set the coi-face check flag\n\t(setq coifacecheck 'QZ_pattern_coi_face_unknown_c)\n\n"
                 "--- set the options structure\n\t(setq options\n\t  (list\n"
                 "\t    (cons 'check_loops loopcheck)\n\t    (cons 'check_fa_fa facefacecheck)\n"
                 "\t    (cons 'same_face samefacecheck)\n\t    (cons 'coi_face coifacecheck)\n\t  )\n\t)\n\n"
                 "--- now the actual api call to do the bull work\n"
                 "\t(setq result (qz_face_pattern (f0 ltag) transfslist options))\n\n"
                 "--- do a check on the patterned base body\n\t(basebody check)\n\n"
                 "--- col : graphics\n\t(graphics ar)\n\t(graphics para_hatch '(0.2 0.2); hid '(basebody); ar)\n\n",
                 values_));
  // All patterns placed: no line, no marker. A failed pattern: its line and the marker.
  const int ok[] = {kTWPatternStatusOk, kTWPatternStatusOk};
  // Both result calls pass 0 as the first argument, so only the results structure can make the
  // difference between them.
  const TWFacePatternResults success = {kTWPatternResultOkMerged, 2, ok};
  TWWriteFacePatternProblemResult(0, &success, &name_);
  // The marker file must be missing now, or its presence after the second call would prove
  // nothing.
  EXPECT_EQ(TempFiles().count("m_FastPtrn.Rep_FAILED"), 0u);
  // The failing status is at index 1, but the report counts from 1 and names it patterns[2].
  const int mixed[] = {kTWPatternStatusOk, 21322};
  const TWFacePatternResults warning = {kTWPatternResultOk, 2, mixed};
  TWWriteFacePatternProblemResult(0, &warning, &name_);
  const std::string report = ReadTemp("m_FastPtrn.Rep");
  // 37 is the length of the expected line with its two newlines, so the two must change together.
  // Looking only at the end shows that the line was appended to the existing report.
  EXPECT_EQ(report.substr(report.size() - 37), "pattern_results.patterns[2] : 21322\n\n");
  // The marker is a separate file next to the report, with one fixed sentence and no details.
  EXPECT_EQ(ReadTemp("m_FastPtrn.Rep_FAILED"), "QZ_FACE_pattern either failed or returned a warning. Evaluate. \n");
  // The test made this transform itself, so it also has to delete it.
  QZ_ENTITY_delete(1, &transform);
}

}  // namespace

}  // namespace face_pattern_report_test
