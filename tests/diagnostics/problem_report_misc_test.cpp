// Problem reports of sewing, helices, face-face intersections, curve imprints, face patterns,
// sweeps and face offsets: their texts, edge cases and the switch that gates them.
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
#include "report_fixtures.h"
#include "taglist/tag_list.h"


namespace {

using namespace reports_test;

// Bodies of the session, to see that a writer leaves none of its own behind.
int BodyCount() {
  QZ_tag_t partition = 0;
  QZ_SESSION_ask_curr_partition(&partition);
  return static_cast<int>(kfix::Ask(QZ_PARTITION_ask_bodies, partition).size());
}

class ProblemReportMisc : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearTempFolder();
    TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 1);
    box_ = kfix::MakeBox(10, 10, 10);
    values_ = {{"F", TWOsGetTempFolder()},
               {"V", VersionText()}};
  }
  void TearDown() override {
    TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 0);
    QZ_ENTITY_delete(1, &box_);
  }
  int box_ = 0;
  TWWideString name_{"m"};
  std::vector<std::pair<std::string, std::string>> values_;
};

TEST_F(ProblemReportMisc, SewingWithOneIteration) {
  QZ_BODY_sew_bodies_o_t options{};
  options.o_t_version = 6;
  options.allow_disjoint_result = QZ_LOGICAL_true;
  options.prefered_body_type = QZ_BODY_sewing_sheet_c;
  options.duplicate_removal = QZ_BODY_sewing_remove_none_c;
  options.number_of_iterations = 1;
  TWWriteSewBodiesProblemReport(1, &box_, 0.01, &options, &name_);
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
  EXPECT_EQ(TempFiles().count("mSEWBODIES_1.BREP"), 1u);
  TWWriteSewBodiesProblemResult(9, &name_);
  EXPECT_EQ(ReadTemp("mSEWBODIES.REP_FAILED"), "\t Sew Bodies Result : 9\n");
}

TEST_F(ProblemReportMisc, FacePatternReportScriptAndResults) {
  const int face = kfix::Ask(QZ_BODY_ask_faces, box_).at(0);
  QZ_TRANSF_sf_t sf{};
  for (int i = 0; i < 4; ++i) sf.matrix[i][i] = 1;
  sf.matrix[0][3] = 5;
  QZ_tag_t transform = 0;
  ASSERT_EQ(QZ_TRANSF_create(&sf, &transform), 0);
  const TWFacePatternOptions options = {1, kTWPatternCheckLoopsYes, kTWPatternCheckFaFaNo, kTWPatternSameFaceNo,
                                        kTWPatternCoiFaceUnknown};
  TWWriteFacePatternProblemReport(&box_, 1, &face, 1, &transform, &options, &name_);
  values_.push_back({"ID", std::to_string(Id(face))});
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
  const TWFacePatternResults success = {kTWPatternResultOkMerged, 2, ok};
  TWWriteFacePatternProblemResult(0, &success, &name_);
  EXPECT_EQ(TempFiles().count("m_FastPtrn.Rep_FAILED"), 0u);
  const int mixed[] = {kTWPatternStatusOk, 21322};
  const TWFacePatternResults warning = {kTWPatternResultOk, 2, mixed};
  TWWriteFacePatternProblemResult(0, &warning, &name_);
  const std::string report = ReadTemp("m_FastPtrn.Rep");
  EXPECT_EQ(report.substr(report.size() - 37), "pattern_results.patterns[2] : 21322\n\n");
  EXPECT_EQ(ReadTemp("m_FastPtrn.Rep_FAILED"), "QZ_FACE_pattern either failed or returned a warning. Evaluate. \n");
  QZ_ENTITY_delete(1, &transform);
}

TEST_F(ProblemReportMisc, CurveWithoutWireBodyStillReportsAndLeavesNoBody) {
  QZ_LINE_sf_t line{};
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
  EXPECT_EQ(ReadTemp("mBODYIMPRINT.REP_FAILED"), "\t QZ_BODY_imprint_curve Api Result : 4\n");
  QZ_ENTITY_delete(1, &curve);
}

TEST_F(ProblemReportMisc, HelixWithUnknownHand) {
  TAG_LIST edges;
  for (int e : kfix::Ask(QZ_BODY_ask_edges, box_)) edges.add(e);
  const QZ_AXIS1_sf_t axis = {{{0, 0, 0}}, {{0, 0, 1}}};
  TWWriteHelixProblemReport(&box_, &edges, &axis, 7, 0, 2, 1, 0, 1e-5, &name_);
  EXPECT_NE(ReadTemp("mHELIX.REP").find("Helix Rotation Direction : UNKNOWN\n"), std::string::npos);
  const std::string script = ReadTemp("mHELIX.LSP");
  EXPECT_NE(script.find("\t (setq helixdirection 'UNKNOWN)\n"), std::string::npos);
  EXPECT_NE(script.find("\t\t" + std::string(45, ' ') + "heltol))\n"), std::string::npos);
  EXPECT_NE(script.find("\t(graphics ske '( helbody1 helbody2 helbody3 helbody4 helbody5 helbody6 helbody7 helbody8 "
                        "helbody9 helbody10 helbody11 helbody12);ar)\n"),
            std::string::npos);
}

TEST_F(ProblemReportMisc, FaceFaceIntersectLeavesNoSheetBehind) {
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, box_);
  const int bodies = BodyCount();
  TWFaceFaceIntersectOptions options{};
  options.have_vector = QZ_LOGICAL_true;
  options.vector.coord[2] = 1;
  TWWriteFaceFaceIntersectProblemReport(faces[0], faces[1], &options, &name_);
  EXPECT_EQ(BodyCount(), bodies);
  const std::string report = ReadTemp("mFACEFACEINT.REP");
  EXPECT_NE(report.find("Intersect Options :\n\thave_box is QZ_LOGICAL_false.\n\thave_uvbox_1 is QZ_LOGICAL_false.\n"
                        "\thave_uvbox_2 is QZ_LOGICAL_false.\n"
                        "\thave_vector is QZ_LOGICAL_true. 0.0000000000000000 0.0000000000000000 1.0000000000000000\n"),
            std::string::npos);
  EXPECT_EQ(TempFiles().count("mFACE2BODY.BREP"), 1u);
}

TEST_F(ProblemReportMisc, SweepWithoutLawsAndItsResult) {
  TWSweepOptions options{};
  options.alignment = kTWSweepAlignParallel;
  options.twist.law_type = kTWSweepLawNone;
  options.scale.law_type = kTWSweepLawNone;
  TWWriteSweepProblemReport(box_, box_, 0, 0, &options, &name_);
  const std::string script = ReadTemp("msweep.lsp");
  EXPECT_NE(script.find("\t(setq alignment 'QZ_BODY_sweep_align_parallel_c)\n\t(setq simplify 'UNKNOWN)\n"),
            std::string::npos);
  EXPECT_EQ(script.find("data_"), std::string::npos);
  EXPECT_NE(ReadTemp("msweep.rep").find("\tTwist Options : \n\t\tlaw_type : QZ_BODY_sweep_law_none_c\n"),
            std::string::npos);
  // The result goes to the report the writer made.
  const int status = 21581;
  TWWriteSweepProblemResult(0, &status, &name_);
  EXPECT_NE(ReadTemp("msweep.rep").find("QZ_BODY_make_swept_body FAILED with ERROR code : 21581\n\n"),
            std::string::npos);
  EXPECT_EQ(ReadTemp("msweep.rep_FAILED"), "QZ_BODY_make_swept_body failed.\n");
}

TEST_F(ProblemReportMisc, SweepCurveLawScript) {
  const double vertices[] = {1, 2};
  const int mult[] = {2, 2};
  const double knots[] = {0, 1};
  TWSweepLaw law{};
  law.law_type = kTWSweepLawCurve;
  law.curve = {1, 2, 1, QZ_LOGICAL_false, vertices, 2, mult, knots, 8501, QZ_LOGICAL_false, QZ_LOGICAL_true};
  TWSweepOptions options{};
  options.twist = law;
  options.scale.law_type = kTWSweepLawNone;
  TWWriteSweepProblemReport(box_, box_, 0, 0, &options, &name_);
  EXPECT_NE(ReadTemp("msweep.lsp").find("\n--- col : set the data for Twist\n\t(setq data_Twist\n\t\t(list\n"
                                        "\t\t\t'QZ_BODY_sweep_law_curve_c\n\t\t\tnil\n\t\t\t(list\n\t\t\t\t1\n\t\t\t\t1\n"
                                        "\t\t\t\tnil\n\t\t\t\t'(1.0000000000000000 2.0000000000000000 )\n\t\t\t\t'(2 2 )\n"
                                        "\t\t\t\t'(0.0000000000000000 1.0000000000000000 )\n"
                                        "\t\t\t\t'QZ_knot_non_uniform_c\n\t\t\t\tnil\n\t\t\t\t1\n\t\t\t)\n\t\t)\n\t)\n\n"),
            std::string::npos);
  EXPECT_NE(ReadTemp("msweep.lsp").find("\t    (cons 'twist          data_Twist)\n\t  )\n"), std::string::npos);
}

TEST_F(ProblemReportMisc, FaceOffsetNamesItsBodyWithoutFolderAndCanBeDeleted) {
  const int face = kfix::Ask(QZ_BODY_ask_faces, box_).at(0);
  const double offset = 0.5;
  TWWriteFaceOffsetProblemReport(3, 4, box_, 1, &face, &offset, 1e-5, true);
  EXPECT_EQ(TempFiles(),
            (std::set<std::string>{"QZ_FACE_offset3_4.Rep", "QZ_FACE_offset3_4.Lsp", "QZ_FACE_offset3_4.brep"}));
  const std::string script = ReadTemp("QZ_FACE_offset3_4.Lsp");
  EXPECT_EQ(script.rfind("--- Readin the body to be hollowed\n((redefine b0 body) receive \"QZ_FACE_offset3_4.brep\")\n"
                         "(b0 check)\n\n",
                         0),
            0u);
  EXPECT_NE(script.find("(setq offsetvaluelist '(0.5000000000000000 ))\n\n"), std::string::npos);
  EXPECT_NE(ReadTemp("QZ_FACE_offset3_4.Rep").find("CORVEX BODY FILE NAME : QZ_FACE_offset3_4.brep\n\n"),
            std::string::npos);
  TWDeleteFaceOffsetProblemReport(3, 4);
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(ProblemReportMisc, NothingWithSwitchOff) {
  TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 0);
  const int face = kfix::Ask(QZ_BODY_ask_faces, box_).at(0);
  const double offset = 0.5;
  const QZ_AXIS1_sf_t axis = {{{0, 0, 0}}, {{0, 0, 1}}};
  const TWFacePatternOptions pattern{};
  const TWSweepOptions sweep{};
  TWWriteSewBodiesProblemReport(1, &box_, 0.01, nullptr, &name_);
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
