// The wire-body report of edges from two bodies.
#include "diagnostics/wire_body_report.h"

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

namespace wire_body_report_test {

namespace {

using namespace reports_test;

TEST_F(ProblemReportFamilies, WireBodyFromEdgesOfTwoBodies) {
  const std::vector<QZ_tag_t> boxEdges = kfix::Ask(QZ_BODY_ask_edges, target_);
  const std::vector<QZ_tag_t> cylEdges = kfix::Ask(QZ_BODY_ask_edges, tool_);
  // The edges alternate box, cylinder, box, so the expected body indices are 0, 1, 0. A writer
  // that numbered bodies by edge position would give 0, 1, 2 and fail.
  const int edges[] = {boxEdges[0], cylEdges[0], boxEdges[1]};
  QZ_EDGE_make_wire_body_o_t options{1, QZ_LOGICAL_true, 0.5};
  // The current API name becomes the prefix of the output names, hence "apifb" at the front of the
  // report, script and transmit file.
  TWSetCurrentApiName(TWWideString("api"));
  TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 0);
  TWSetDebugSwitchValue(kTWSwitchCorvexProblemReports, 1);  // the loft's switch alone suffices
  TWWriteEdgeMakeWireBodyProblemReport(3, edges, &options, &name_);
  // Entity identifiers are known only at run time, so they join the substitution list as E1 to E3
  // before the expected texts are filled in.
  values_.push_back({"E1", std::to_string(Id(edges[0]))});
  values_.push_back({"E2", std::to_string(Id(edges[1]))});
  values_.push_back({"E3", std::to_string(Id(edges[2]))});
  // The two options left unset print as FALSE. The number in brackets after an edge is its body's
  // position counted from zero, so the cylinder's edge shows (1).
  EXPECT_EQ(ReadTemp("apifbQZ_EDGE_make_wire_body.REP"),
            Fill("TARNWICK REFERENCE NUMBER : TR\n\nCORVEX DLL VERSION : @V@\n\n\n"
                 "Corvex Api Name : QZ_EDGE_make_wire_body\n"
                 "Edge Bodies are in @F@apifbQZ_EDGE_make_wire_body.BREP\n"
                 "\n---\nEdge Bodies File = @F@apifbQZ_EDGE_make_wire_body.BREP"
                 "\n\nQZ_EDGE_make_wire_body Options:\n\nallow_disjoint = TRUE"
                 "\ncopy_dep_geom = FALSE\nuse_nmnl_geom = FALSE\ntolerance = 0.500000"
                 "\nEdgeId(BodyIndex)\n@E1@(0)  \n@E2@(1)  \n@E3@(0)  ",
                 values_));
  // The script counts bodies from one, because it picks them with the list function element:
  // report index 0 becomes element 1, and index 1 becomes element 2. The edges keep their input
  // order, and the box is named twice without being received twice.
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
  // Reading the file back proves that it holds two bodies for three edges, so the box that owns
  // two of them was written once.
  ASSERT_EQ(QZ_PART_receive(path.c_str(), &options2, &n, &parts), 0);
  EXPECT_EQ(n, 2);
  // The received parts are new bodies in the session and the array is a separate kernel
  // allocation, so each needs its own release.
  QZ_ENTITY_delete(n, parts);
  QZ_MEMORY_free(parts);
  TWWideString api;
  // Writing the report clears the current API name. A caller that wants the prefix on a later
  // report has to set the name again.
  EXPECT_EQ(TWWideString_length(TWGetCurrentApiName(&api)), 0);
}

}  // namespace

}  // namespace wire_body_report_test
