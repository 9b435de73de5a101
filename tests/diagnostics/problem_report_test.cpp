// Problem reports of the body boolean: files written under switch 5, the result appender and
// its "_FAILED" marker, and caller names kept inside the temporary folder.
#include "diagnostics/problem_report.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "base/debug_switches.h"
#include "base/wide_string.h"
#include "kernel_fixtures.h"
#include "kernelaccess/body_boolean_version.h"
#include "os/os.h"

namespace problem_report_test {

namespace fs = std::filesystem;

namespace {

// Runs body booleans through TW_BODY_boolean and checks which files the diagnostics leave behind
// and what they say. The fixture empties the temporary folder before each test, so Files() can be
// compared with an exact set and Read() sees only text from the current test. Failures are planned
// with QZ_TEST_fail_next before the call, which reaches the failure path with ordinary bodies. The
// last test skips the boolean and feeds awkward caller names straight to the path builder and the
// result writer.
std::set<std::string> Files() {
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(TWOsGetTempFolder())) names.insert(e.path().filename().string());
  return names;
}

std::string Read(const std::string &name) {
  std::ifstream in(std::string(TWOsGetTempFolder()) + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test an empty temporary folder and two fresh bodies, a box as target and a cylinder
// as tool. TearDown resets the switch and any planned failure, so neither carries over into the
// next test.
class ProblemReport : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto &e : fs::directory_iterator(TWOsGetTempFolder())) fs::remove_all(e.path());
    target_ = kfix::MakeBox(10, 10, 10);
    tool_ = kfix::MakeCylinder(2, 5);
  }
  void TearDown() override {
    TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 0);
    QZ_TEST_clear_failures();
    for (int b : {target_, tool_}) {
      // A boolean can use up a body, so each tag is asked whether it still names an entity before
      // it is deleted.
      QZ_logical_t is = 0;
      QZ_ENTITY_is(b, &is);
      if (is) QZ_ENTITY_delete(1, &b);
    }
  }
  int target_ = 0, tool_ = 0;
};

TEST_F(ProblemReport, FailingBooleanLeavesReportBodiesAndMarker) {
  TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 1);
  QZ_TEST_fail_next("QZ_BODY_boolean", 926);
  // The tool is passed first and the target second; the volume check further down would notice a
  // swap.
  EXPECT_EQ(TW_BODY_boolean(&tool_, &target_, 15903, "cut1", 1, nullptr), 926);
  const std::set<std::string> expected = {"cut1BODYBOOLEAN.REP", "cut1BODYBOOLEAN_TARGET.BREP",
                                          "cut1BODYBOOLEAN_TOOL.BREP", "cut1BODYBOOLEAN.REP_FAILED",
                                          "cut1BODYBOOLEAN.LSP"};
  EXPECT_EQ(Files(), expected);
  // The replay script reads back the very files the report wrote.
  const std::string script = Read("cut1BODYBOOLEAN.LSP");
  EXPECT_NE(script.find("cut1BODYBOOLEAN_TARGET.BREP"), std::string::npos);
  EXPECT_NE(script.find("cut1BODYBOOLEAN_TOOL.BREP"), std::string::npos);
  const std::string report = Read("cut1BODYBOOLEAN.REP");
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // report begins with the header.
  EXPECT_EQ(report.rfind("TARNWICK REFERENCE NUMBER : TR\n\nCORVEX DLL VERSION : ", 0), 0u);
  EXPECT_NE(report.find("Corvex Api Name : QZ_BODY_boolean\n\n"), std::string::npos);
  EXPECT_NE(report.find("\tBoolean Function : QZ_boolean_unite_c\n"), std::string::npos);
  EXPECT_NE(report.find("\t fence : QZ_boolean_fence_none_c\n"), std::string::npos);
  EXPECT_NE(report.find("\t Boolean Result : 926\n"), std::string::npos);
  // The marker repeats just the result line, while the report carries the same line after its
  // other content.
  EXPECT_EQ(Read("cut1BODYBOOLEAN.REP_FAILED"), "\t Boolean Result : 926\n");
  // The target file reads back as the box.
  int n = 0;
  QZ_tag_t *parts = nullptr;
  QZ_PART_transmit_o_t options;
  TWInitReportTransmitOptions(&options);
  const std::string path = std::string(TWOsGetTempFolder()) + "cut1BODYBOOLEAN_TARGET.BREP";
  ASSERT_EQ(QZ_PART_receive(path.c_str(), &options, &n, &parts), 0);
  ASSERT_EQ(n, 1);
  // The box measures 10 by 10 by 10, hence 1000; the cylinder could not give that volume, so this
  // also proves the target file does not hold the tool.
  EXPECT_NEAR(kfix::Volume(parts[0]), 1000, 1e-6);
  QZ_ENTITY_delete(n, parts);
  // The array of received parts is released separately from the entities it lists.
  QZ_MEMORY_free(parts);
}

TEST_F(ProblemReport, SuccessAppendsZeroWithoutMarker) {
  TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 1);
  EXPECT_EQ(TW_BODY_boolean(&tool_, &target_, 15903, "ok1", 1, nullptr), 0);
  EXPECT_EQ(Files().count("ok1BODYBOOLEAN.REP_FAILED"), 0u);
  EXPECT_NE(Read("ok1BODYBOOLEAN.REP").find("\t Boolean Result : 0\n"), std::string::npos);
}

TEST_F(ProblemReport, NothingWithoutSwitchFive) {
  // The same planned failure as in the first test, but with the switch left off: the error code
  // still reaches the caller and no file is written.
  QZ_TEST_fail_next("QZ_BODY_boolean", 926);
  EXPECT_EQ(TW_BODY_boolean(&tool_, &target_, 15903, "cut1", 1, nullptr), 926);
  EXPECT_TRUE(Files().empty());
}

TEST_F(ProblemReport, CallerNamesStayInsideTheTemporaryFolder) {
  const std::string folder = TWOsGetTempFolder();
  const std::string longName(600, 'x');
  // The names cover steps to a parent folder, an absolute path, a backslash, and a length of 600
  // characters that cannot fit the 260-byte buffer.
  for (const char *name : {"../../escape", "/etc/passwd", "a\\b", longName.c_str()}) {
    const TWWideString wide(name);
    char base[260];
    TWGetProblemReportBasePath(&wide, base, sizeof base);
    const std::string b = base;
    ASSERT_EQ(b.rfind(folder, 0), 0u) << name;
    // The folder prefix is cut off first, because its own separators would otherwise trip the
    // checks below.
    const std::string rest = b.substr(folder.size());
    EXPECT_EQ(rest.find('/'), std::string::npos) << name;
    EXPECT_EQ(rest.find(".."), std::string::npos) << name;
    // The limit of 259 is the 260-byte buffer less its terminator, so a suffix can still be
    // appended to the longest base.
    EXPECT_LE(b.size() + kTWReportSuffixRoom, 259u) << name;
    TWWriteBodyBooleanProblemResult(5, &wide);
  }
  // Every file landed in the folder itself.
  for (const auto &e : fs::recursive_directory_iterator(folder)) EXPECT_EQ(e.path().parent_path().string() + "/", folder);
  // Four names times two files, a report and its marker, since result 5 is a failure. A lower
  // count would mean that two names had been reduced to the same base.
  EXPECT_EQ(Files().size(), 8u);
}

}  // namespace

}  // namespace problem_report_test
