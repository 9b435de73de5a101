// Problem reports of the face boolean, body offset, body imprint, thicken and wire body from
// edges: the texts they write, their edge cases and the debug switches that gate them.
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
#include "report_fixtures.h"


namespace {

using namespace reports_test;

class ProblemReportFamilies : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearTempFolder();
    TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 1);
    target_ = kfix::MakeBox(10, 10, 10);
    tool_ = kfix::MakeCylinder(2, 5);
    targetFaces_ = kfix::Ask(QZ_BODY_ask_faces, target_);
    toolFaces_ = kfix::Ask(QZ_BODY_ask_faces, tool_);
    std::memset(&options_, 0, sizeof options_);
    options_.function = QZ_boolean_subtract_c;
    options_.extend_face_list = QZ_imprint_face_list_target_c;
    options_.tracking = QZ_LOGICAL_true;
    options_.fence = QZ_boolean_fence_front_c;
    options_.check_fa = QZ_boolean_check_fa_no_c;
    options_.default_tol = 0.5;
    options_.max_tol = 0.25;
    values_ = {{"F", TWOsGetTempFolder()},
               {"V", VersionText()},
               {"T1", std::to_string(Id(targetFaces_[0]))},
               {"T2", std::to_string(Id(targetFaces_[1]))},
               {"S1", std::to_string(Id(toolFaces_[0]))}};
  }
  void TearDown() override {
    TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 0);
    TWSetDebugSwitchValue(kTWSwitchCorvexProblemReports, 0);
    TWClearCurrentApiName();
    QZ_ENTITY_delete(1, &target_);
    QZ_ENTITY_delete(1, &tool_);
  }
  void WriteFaceBoolean() {
    const int targets[] = {targetFaces_[0], targetFaces_[1]};
    TWWriteFaceBooleanProblemReport(2, targets, 1, &toolFaces_[0], &options_, &name_);
  }
  int target_ = 0, tool_ = 0;
  std::vector<QZ_tag_t> targetFaces_, toolFaces_;
  QZ_FACE_boolean_o_t options_;
  TWWideString name_{"fb"};
  std::vector<std::pair<std::string, std::string>> values_;
};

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

const char *const kFaceBooleanTail =
    "Options.matched_region: NULL\n"
    "Options.extend_face_list: QZ_imprint_face_list_target_c\n"
    "Options.stop_self_intersection: QZ_LOGICAL_false\n"
    "Options.tracking: QZ_LOGICAL_true\n"
    "Options.merge_imprinted: QZ_LOGICAL_false\n"
    "Options.fence: QZ_boolean_fence_front_c\n"
    "Options.allow_disjoint: QZ_LOGICAL_false\n";

TEST_F(ProblemReportFamilies, FaceBooleanWithoutSelectRegion) {
  WriteFaceBoolean();
  EXPECT_EQ(TempFiles(), (std::set<std::string>{"fbFACEBOOLEAN.REP", "fbFACEBOOLEAN_TARGET.BREP",
                                                "fbFACEBOOLEAN_TOOL.BREP", "fbFACEBOOLEAN.LSP"}));
  EXPECT_EQ(ReadTemp("fbFACEBOOLEAN.REP"),
            Fill(std::string(kFaceBooleanHead) + "Options.select_region: NULL\n" + kFaceBooleanTail, values_));
  const std::string script = ReadTemp("fbFACEBOOLEAN.LSP");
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

TEST_F(ProblemReportFamilies, FaceBooleanWithSelectRegion) {
  const int types[] = {QZ_boolean_select_adjacent_c};
  const QZ_boolean_select_region_t select = {1, QZ_boolean_include_c, 1, &toolFaces_[0], types, 0, nullptr};
  options_.select_region = &select;
  WriteFaceBoolean();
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

TEST_F(ProblemReportFamilies, FaceBooleanEdgeCases) {
  // No faces on one side: nothing at all.
  TWWriteFaceBooleanProblemReport(0, nullptr, 1, &toolFaces_[0], &options_, &name_);
  EXPECT_TRUE(TempFiles().empty());
  // Help points: the report stops after the selector types and there is no script.
  const QZ_VECTOR_t help = {{0, 0, 0}};
  const QZ_boolean_select_region_t select = {1, QZ_boolean_exclude_c, 1, &toolFaces_[0], nullptr, 1, &help};
  options_.select_region = &select;
  WriteFaceBoolean();
  EXPECT_EQ(TempFiles().count("fbFACEBOOLEAN.LSP"), 0u);
  const std::string report = ReadTemp("fbFACEBOOLEAN.REP");
  const std::string end = "Options.select_region.selector_types:   *UNKNOWN*\n";
  EXPECT_EQ(report.substr(report.size() - end.size()), end);
  // The result appender of the frame.
  TWWriteFaceBooleanProblemResult(42, &name_);
  EXPECT_EQ(ReadTemp("fbFACEBOOLEAN.REP_FAILED"), "\t Boolean Result : 42\n");
}

TEST_F(ProblemReportFamilies, ThickenReportAndScript) {
  const int sheet = target_;
  TWWriteBodyThickenProblemReport(sheet, 1.5, 0.25, 1e-5, true, &name_, nullptr, nullptr);
  EXPECT_EQ(ReadTemp("fbBODYTHICKEN.REP"), Fill("TARNWICK REFERENCE NUMBER : TR\n\nCORVEX DLL VERSION : @V@\n\n\n"
                                                "Corvex Api Name : QZ_BODY_thicken\n\n"
                                                "Sheet Body is in @F@fbThickensheet.BREP\n\n"
                                                "front     : 1.5000000000000000\n"
                                                "back      : 0.2500000000000000\n"
                                                "tolerance : 0.0000100000000000\n"
                                                "face_face_check is set to QZ_LOGICAL_true\n",
                                                values_));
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
  TWWriteBodyThickenProblemResult(7, &name_, nullptr);
  EXPECT_NE(ReadTemp("fbBODYTHICKEN.REP").find("\t QZ_BODY_thicken Api Result : 7\n"), std::string::npos);
  EXPECT_EQ(ReadTemp("fbBODYTHICKEN.REP_FAILED"), "\t QZ_BODY_thicken Api Result : 7\n");
}

TEST_F(ProblemReportFamilies, ThickenWithOtherApiNameHasNoCall) {
  const TWWideString api("QZ_BODY_thicken_2");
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
  EXPECT_EQ(ReadTemp("fbBODYTHICKEN.LSP").find("(setq result"), std::string::npos);
  TWWriteBodyThickenProblemResult(0, &name_, &api);
  EXPECT_NE(ReadTemp("fbBODYTHICKEN.REP").find("QZ_BODY_thicken_2 Api Name Result : 0\n"), std::string::npos);
  EXPECT_EQ(TempFiles().count("fbBODYTHICKEN.REP_FAILED"), 0u);
}

TEST_F(ProblemReportFamilies, WireBodyFromEdgesOfTwoBodies) {
  const std::vector<QZ_tag_t> boxEdges = kfix::Ask(QZ_BODY_ask_edges, target_);
  const std::vector<QZ_tag_t> cylEdges = kfix::Ask(QZ_BODY_ask_edges, tool_);
  const int edges[] = {boxEdges[0], cylEdges[0], boxEdges[1]};
  QZ_EDGE_make_wire_body_o_t options{1, QZ_LOGICAL_true, 0.5};
  TWSetCurrentApiName(TWWideString("api"));
  TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 0);
  TWSetDebugSwitchValue(kTWSwitchCorvexProblemReports, 1);  // the loft's switch alone suffices
  TWWriteEdgeMakeWireBodyProblemReport(3, edges, &options, &name_);
  values_.push_back({"E1", std::to_string(Id(edges[0]))});
  values_.push_back({"E2", std::to_string(Id(edges[1]))});
  values_.push_back({"E3", std::to_string(Id(edges[2]))});
  EXPECT_EQ(ReadTemp("apifbQZ_EDGE_make_wire_body.REP"),
            Fill("TARNWICK REFERENCE NUMBER : TR\n\nCORVEX DLL VERSION : @V@\n\n\n"
                 "Corvex Api Name : QZ_EDGE_make_wire_body\n"
                 "Edge Bodies are in @F@apifbQZ_EDGE_make_wire_body.BREP\n"
                 "\n---\nEdge Bodies File = @F@apifbQZ_EDGE_make_wire_body.BREP"
                 "\n\nQZ_EDGE_make_wire_body Options:\n\nallow_disjoint = TRUE"
                 "\ncopy_dep_geom = FALSE\nuse_nmnl_geom = FALSE\ntolerance = 0.500000"
                 "\nEdgeId(BodyIndex)\n@E1@(0)  \n@E2@(1)  \n@E3@(0)  ",
                 values_));
  EXPECT_EQ(ReadTemp("apifbQZ_EDGE_make_wire_body.LSP"),
            Fill("--- col : define the base body\n(redefine b0 body)\n"
                 "\n--- col : receive the base body\n(b0 receive \"@F@apifbQZ_EDGE_make_wire_body.BREP\")\n"
                 "\n--- col : Collect the edges from the appropriate bodies\n(setq edgelist (list))"
                 "\n(setq edgelist (append edgelist (list (qz_part_find_entity_by_ident (element 1 (b0 ltag)) "
                 "'QZ_CLASS_edge @E1@))))"
                 "\n(setq edgelist (append edgelist (list (qz_part_find_entity_by_ident (element 2 (b0 ltag)) "
                 "'QZ_CLASS_edge @E2@))))"
                 "\n(setq edgelist (append edgelist (list (qz_part_find_entity_by_ident (element 1 (b0 ltag)) "
                 "'QZ_CLASS_edge @E3@))))"
                 "\n\n--- col : Set up the options\n(setq options (list '(allow_disjoint . t) "
                 "'(copy_dep_geom . nil) '(use_nmnl_geom . nil) '(tolerance . 0.500000)))\n"
                 "\n\n--- col : call the api\n(setq result (qz_edge_make_wire_body edgelist options))"
                 "\n\n--- col : validate the body after creation\n((redefine b1 body) tag (car result))\n"
                 "(b1 check)(graphics sketch 'b1;ar)",
                 values_));
  // Both bodies went into the one transmit file.
  int n = 0;
  QZ_tag_t *parts = nullptr;
  const std::string path = std::string(TWOsGetTempFolder()) + "apifbQZ_EDGE_make_wire_body.BREP";
  QZ_PART_transmit_o_t options2;
  TWInitReportTransmitOptions(&options2);
  ASSERT_EQ(QZ_PART_receive(path.c_str(), &options2, &n, &parts), 0);
  EXPECT_EQ(n, 2);
  QZ_ENTITY_delete(n, parts);
  QZ_MEMORY_free(parts);
  TWWideString api;
  EXPECT_EQ(TWWideString_length(TWGetCurrentApiName(&api)), 0);
}

TEST_F(ProblemReportFamilies, BodyOffsetAndImprintBody) {
  TWWriteBodyOffsetProblemReport(target_, 2, 1e-5, false, &name_, nullptr, nullptr);
  const std::string offset = ReadTemp("fbBODYOFFSET.REP");
  EXPECT_NE(offset.find("\n\nCorvex Api Name : QZ_BODY_offset\n\nOffset Body : "), std::string::npos);
  EXPECT_NE(offset.find("Offset Distance : 2.000000000000000\nTolerance : 0.000010000000000\n"
                        "Face Face Check : QZ_LOGICAL_false\n"),
            std::string::npos);
  TWWriteBodyOffsetProblemResult(3, &name_);
  EXPECT_EQ(ReadTemp("fbBODYOFFSET.REP_FAILED"), "\t Body Offset Result : 3\n");

  // Without switch 1 the bodies are not checked, so no "fails checks" line appears.
  TWWriteImprintBodyProblemReport(target_, tool_, TWImprintBodyOptions{1, QZ_LOGICAL_true, QZ_LOGICAL_false, 0});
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
  EXPECT_TRUE(TempFiles().empty());
}

}  // namespace
