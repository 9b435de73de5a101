// Lisp replay scripts: the body-boolean script with and without matched regions, the matched
// region exchange, the partition-merge script's partition order, and quoting of script strings.
#include "diagnostics/replay_scripts.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/debug_switches.h"
#include "base/wide_string.h"
#include "diagnostics/problem_report.h"
#include "kernel_fixtures.h"
#include "os/os.h"
#include "report_fixtures.h"

namespace replay_scripts_test {

namespace {

using namespace reports_test;

// Checks the Lisp text that replays a body boolean or a partition merge. The fixture fills one
// option structure, and Write() passes it to the script writer with the two bodies; tests change
// options_, toolFile_ or the switch first, then call Write() and read BB.LSP. The expected boolean
// script is assembled from a head, an options part and a tail, with the matched-region text
// slotted in at the joints and placeholders such as @F@ replaced by Fill. The partition tests call
// their own writer directly.
class ReplayScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearTempFolder();
    TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 1);
    target_ = kfix::MakeBox(10, 10, 10);
    tool_ = kfix::MakeCylinder(2, 5);
    // Zeroing comes first because the tests rely on the fields not set below: the prune, disjoint
    // and selective options must print as f, and a null matched_region must produce no region
    // text.
    std::memset(&options_, 0, sizeof options_);
    options_.o_t_version = 14;
    options_.function = QZ_boolean_unite_c;
    options_.merge_imprinted = QZ_LOGICAL_true;
    options_.fence = QZ_boolean_fence_none_c;
    options_.check_fa = QZ_boolean_check_fa_yes_c;
    // The script prints this with sixteen decimals, as 0.0000100000000000.
    options_.default_tol = 1e-5;
    options_.max_tol = 1e-3;
    options_.tracking = QZ_LOGICAL_true;
    folder_ = TWOsGetTempFolder();
    script_ = folder_ + "BB.LSP";
    // No test creates this file or the target file; the paths only have to appear in the script.
    toolFile_ = folder_ + "BB_TOOL1.BREP";
  }
  void TearDown() override {
    TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 0);
    QZ_ENTITY_delete(1, &target_);
    QZ_ENTITY_delete(1, &tool_);
  }
  void Write() {
    // The path pointer is taken anew on each call, so a test may assign toolFile_ before calling
    // Write().
    const char *tools[] = {toolFile_.c_str()};
    TWWriteBodyBooleanLisp(&options_, (folder_ + "BB_TARGET.BREP").c_str(), target_, tools, 1, &tool_,
                           script_.c_str());
  }
  int target_ = 0, tool_ = 0;
  QZ_BODY_boolean_o_t options_;
  std::string folder_, script_, toolFile_;
};

// Ends exactly where the matched-region block goes, ahead of the option settings.
const char *const kBodyBooleanHead =
    "--- Readin the target\n"
    "((redefine target body) receive \"@F@BB_TARGET.BREP\")\n\n"
    "--- Readin the tool(s)\n"
    "((redefine tool1 body) receive \"@F@BB_TOOL1.BREP\")\n\n"
    "--- creat the tool list\n(setq toollist\n\t(list\n\t\t(tool1 tag)\n\t)\n)\n\n"
    "--- boolean operation\n(setq function 'QZ_boolean_unite_c)\n\n"
    "--- no configuration information.\n\n";

// Stops inside the boolopt list, right after the function pair, because the matched-region pair
// comes between that one and merge_imprinted. The parentheses balance only once the tail is added.
const char *const kBodyBooleanOptions =
    "--- set the merge imprinted option\n(setq mergeimprint t)\n\n"
    "--- set the prune solid option\n(setq prunesolid f)\n\n"
    "--- set the prune void option\n(setq prunevoid f)\n\n"
    "(setq fenceopt 'QZ_boolean_fence_none_c)\n\n"
    "--- set the allow disjoint option\n(setq disjointopt f)\n\n"
    "--- set the selective merge option\n(setq selmerge f)\n\n"
    "--- set the check face option\n(setq checkfa 'QZ_boolean_check_fa_yes_c)\n\n"
    "--- set the default tolerance\n(setq defaulttol 0.0000100000000000)\n\n"
    "--- set the max tolerance\n(setq maxtol 0.0010000000000000)\n\n"
    "--- set the tracking option\n(setq trackingopt t)\n\n"
    "--- set the merge attributes option\n(setq mergeatt f)\n\n"
    "--- set the boolean option structure.\n(setq boolopt\n\t(list\n\t\t(cons 'function function)\n";

// Completes the list left open above, then makes the call. The replay checks the target only when
// the result is success or no clash, and prints a failure message otherwise.
const char *const kBodyBooleanTail =
    "\t\t(cons 'merge_imprinted mergeimprint)\n"
    "\t\t(cons 'prune_in_solid prunesolid)\n"
    "\t\t(cons 'prune_in_void prunevoid)\n"
    "\t\t(cons 'fence fenceopt)\n"
    "\t\t(cons 'allow_disjoint disjointopt)\n"
    "\t\t(cons 'selective_merge selmerge)\n"
    "\t\t(cons 'check_fa checkfa)\n"
    "\t\t(cons 'default_tol defaulttol)\n"
    "\t\t(cons 'max_tol maxtol)\n"
    "\t\t(cons 'tracking trackingopt)\n"
    "\t\t(cons 'merge_attributes mergeatt)\n"
    "\t)\n)\n\n"
    "--- call QZ_BODY_boolean_2\n"
    "(setq start_time (ctime))\n"
    "(setq result (qz_body_boolean_2 (target tag) toollist boolopt))\n"
    "(setq end_time (ctime))\n\n"
    "--- calculate time taken\n"
    "(setq time_taken (difference end_time start_time))\n"
    "(printc \"--- *** ---\")\n"
    "(printc \"Boolean took : \" time_taken \" ms\")\n"
    "(printc \"--- *** ---\")\n\n"
    "--- results\n"
    "(cond\n"
    "    (\n"
    "\t\t   (or (eq (caadr result) 'QZ_boolean_result_success_c) (eq (caadr result) "
    "'QZ_boolean_result_no_clash_c))\n"
    "\t\t   (setq start_time (ctime))\n"
    "\t       (target check)\n"
    "           (setq end_time (ctime))\n\n"
    "           --- calculate time taken\n"
    "           (setq time_taken (difference end_time start_time))\n"
    "           (printc \"--- *** ---\")\n"
    "           (printc \"Body Check took : \" time_taken \" ms\")\n"
    "           (printc \"--- *** ---\")\n\n"
    "--- graphics\n"
    "           (graphics ar)\n"
    "           (graphics para_hatch '(0.2 0.2); hid '(target); ar)\n"
    "\t)\n"
    "\t(t\n"
    "\t      (printc \"--- *** ---\")\n"
    "\t      (printc \"boolean failed\")\n"
    "\t      (printc \"--- *** ---\")\n"
    "    )\n"
    ")\n";

TEST_F(ReplayScripts, BodyBooleanWithoutMatchedRegion) {
  Write();
  // The whole file is compared, spaces and tabs included, so any change to the writer's layout has
  // to be repeated in these constants.
  const std::string expected =
      Fill(std::string(kBodyBooleanHead) + kBodyBooleanOptions + kBodyBooleanTail, {{"F", folder_}});
  EXPECT_EQ(ReadTemp("BB.LSP"), expected);
}

TEST_F(ReplayScripts, BodyBooleanWithMatchedRegionPutsTargetEntityFirst) {
  // The script finds faces by identifier, so these two tags are turned into identifiers when the
  // expected text is filled.
  const int targetFace = kfix::Ask(QZ_BODY_ask_faces, target_).at(0);
  const int toolFace = kfix::Ask(QZ_BODY_ask_faces, tool_).at(0);
  // The second region names the tool's face first; the script exchanges it back.
  const QZ_boolean_match_region_t regions[] = {
      {1, {targetFace, toolFace}, QZ_boolean_match_exact_c, 1e-6},
      {1, {toolFace, targetFace}, QZ_boolean_match_imprinted_c, 0.5},
  };
  // The options hold a pointer to this structure, which in turn points to the regions, so both
  // must live until Write() returns. The count of 2 has to match the array.
  const QZ_boolean_matched_region_t matched = {1, 2, regions, QZ_LOGICAL_false, 0.25, QZ_boolean_match_style_relax_c};
  options_.matched_region = &matched;
  Write();
  // Elements 1 and 2 of a row are looked up in the target and elements 3 and 4 in tool1. Without
  // the exchange, the second row would search the target for the tool's identifier. Automatic
  // matching is off, so the script shows 0.0 and not the 0.25 given above.
  const std::string block =
      "(setq list0 '(\n"
      "\t(QZ_CLASS_face @A@ QZ_CLASS_face @B@ QZ_boolean_match_exact_c 0.0000010000000000)\n"
      "\t(QZ_CLASS_face @A@ QZ_CLASS_face @B@ QZ_boolean_match_imprinted_c 0.5000000000000000)\n"
      "))\n\n"
      "(setq reglist\n\t(mapc list0\n\t\t'(lambda(x)\n\t\t\t(list\n\t\t\t\t(cons 'regions\n\t\t\t\t\t(list\n"
      "\t\t\t\t\t\t(qz_part_find_entity_by_ident (target tag) (element 1 x) (element 2 x))\n"
      "\t\t\t\t\t\t(qz_part_find_entity_by_ident (tool1 tag) (element 3 x) (element 4 x))\n"
      "\t\t\t\t\t)\n\t\t\t\t)\n"
      "\t\t\t\t(cons 'match_type (element 5 x))\n"
      "\t\t\t\t(cons 'tolerance (element 6 x))\n"
      "\t\t\t)\n\t\t)\n\t)\n)\n"
      "--- set the automatch option\n(setq automatch f)\n(setq automatchtol 0.0)\n\n"
      "--- set the match style option\n(setq matchstyle 'QZ_boolean_match_style_relax_c)\n\n";
  // These pairs refer to reglist, automatch, automatchtol and matchstyle, which the block sets
  // earlier in the script.
  const std::string pairs =
      "\t\t(cons 'matched_region\n\t\t\t(list\n"
      "\t\t\t\t(cons 'match_regions reglist)\n"
      "\t\t\t\t(cons 'auto_match automatch)\n"
      "\t\t\t\t(cons 'auto_match_tol automatchtol)\n"
      "\t\t\t\t(cons 'match_style matchstyle)\n"
      "\t\t\t)\n\t\t)\n";
  // The block goes before the options and the pairs go inside the option list, between the
  // function and merge_imprinted pairs.
  const std::string expected =
      Fill(std::string(kBodyBooleanHead) + block + kBodyBooleanOptions + pairs + kBodyBooleanTail,
           {{"F", folder_}, {"A", std::to_string(Id(targetFace))}, {"B", std::to_string(Id(toolFace))}});
  EXPECT_EQ(ReadTemp("BB.LSP"), expected);
}

TEST_F(ReplayScripts, PathsAreQuotedForLisp) {
  const struct {
    const char *text, *quoted;
  } cases[] = {{"plain", "plain"}, {"a\"b", "a\\\"b"}, {"c\\d", "c\\\\d"}, {"e\nf", "e f"}, {"", ""}};
  // Quotes and backslashes gain a backslash and a newline turns into a space, so a string cannot
  // end early or spread over two lines.
  for (const auto &c : cases) EXPECT_EQ(TWEscapeLispString(c.text), c.quoted) << c.text;
  // Puts a quote into a real path to show that the script writer applies the escaping itself, not
  // just the helper.
  toolFile_ = folder_ + "to\"ol.BREP";
  Write();
  EXPECT_NE(ReadTemp("BB.LSP").find("((redefine tool1 body) receive \"" + folder_ + "to\\\"ol.BREP\")\n"),
            std::string::npos);
}

TEST_F(ReplayScripts, PartitionsListedInAscendingTagOrder) {
  QZ_tag_t first = 0, second = 0, mark = 0;
  ASSERT_EQ(QZ_PARTITION_create_empty(&first), 0);
  ASSERT_EQ(QZ_PARTITION_create_empty(&second), 0);
  // The order check below means something only if the first partition has the lower tag.
  ASSERT_LT(first, second);
  ASSERT_EQ(QZ_PARTITION_make_pmark(first, &mark), 0);
  const int partitions[] = {second, first};  // given out of tag order
  const TWWideString name("merge");
  TWWritePartitionMergeLisp(2, partitions, 1, &mark, &name);
  const std::string script = ReadTemp("merge.lsp");
  // The part number follows the position in the argument array, so part0 is the second partition
  // and part1 the first. The caller's name prefixes the partition files as well as naming the
  // script.
  EXPECT_NE(script.find("(setq part0 \n    (qz_partition_receive \"mergePartition0\" \n"), std::string::npos);
  EXPECT_NE(script.find("(qz_partition_receive_deltas part1)\n\n"), std::string::npos);
  // The mark was made in the first partition, which the array places at index 1, so it has to be
  // looked up in part1.
  EXPECT_NE(script.find("        (find_pmark part1 " + std::to_string(Id(mark)) + ")\n))\n"), std::string::npos);
  // The list is sorted by tag while the part names are kept: the lower tag belongs to part1, so
  // part1 comes before part0.
  EXPECT_NE(script.find("\n(setq partn_list (list part1 part0 ))\n\n(qz_partition_merge partn_list pmarks_list)\n"),
            std::string::npos);
  QZ_PMARK_delete(mark);
}

TEST_F(ReplayScripts, PartitionScriptDefaultsItsName) {
  // Zero counts with null arrays still produce a script, and a null name falls back to Rep.
  TWWritePartitionMergeLisp(0, nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(TempFiles(), std::set<std::string>{"Rep.lsp"});
}

TEST_F(ReplayScripts, NothingWithSwitchOff) {
  // SetUp turned the switch on, so it has to be cleared here before either writer runs.
  TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 0);
  Write();
  TWWritePartitionMergeLisp(0, nullptr, 0, nullptr, nullptr);
  EXPECT_TRUE(TempFiles().empty());
}

}  // namespace

}  // namespace replay_scripts_test
