// Test-input files of flat and unbend cases: written only under switch 5, free names, the exact
// text of a case, and no partial file when an identifier cannot be read or a write is refused.
#include "diagnostics/test_input_file.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/debug_switches.h"
#include "kernel_fixtures.h"
#include "os/os.h"

namespace test_input_file_test {

namespace fs = std::filesystem;

namespace {

class TestInputFile : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto &e : fs::directory_iterator(TWOsGetTempFolder())) fs::remove_all(e.path());
    box_ = kfix::MakeBox();
  }
  void TearDown() override {
    TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 0);
    QZ_TEST_clear_failures();
    QZ_ENTITY_delete(1, &box_);
  }
  static std::string Read(const std::string &name) {
    std::ifstream in(std::string(TWOsGetTempFolder()) + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static int Id(int entity) {
    int id = 0;
    EXPECT_EQ(QZ_ENTITY_ask_identifier(entity, &id), 0);
    return id;
  }
  int box_ = 0;
};

TEST_F(TestInputFile, NothingWrittenWhileSwitchIsOff) {
  TWSMFlatTestInput in;
  in.body = box_;
  EXPECT_EQ(TWSMWriteFlatTestInputFile(in), 1);
  EXPECT_EQ(TWSMWriteUnbendTestInputFile(box_, 1.0, 0, nullptr), 1);
  EXPECT_TRUE(fs::is_empty(TWOsGetTempFolder()));
}

TEST_F(TestInputFile, FlatCaseTextAndBodyNextToIt) {
  TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 1);
  std::ofstream(std::string(TWOsGetTempFolder()) + "FLT001.IN") << "";
  std::ofstream(std::string(TWOsGetTempFolder()) + "FLT002.in") << "";
  const auto edge = kfix::Ask(QZ_BODY_ask_edges, box_);
  const auto vertex = kfix::Ask(QZ_BODY_ask_vertices, box_);
  const double frame[9] = {1, 2, 3, 0, 0, 1, 1, 0, 0};
  TWSMFlatTestInput in{box_, 0, frame, edge[0], vertex[0], 39, 1.5, 40, 0.25, 26, 44, 0.1, 0.001};
  ASSERT_EQ(TWSMWriteFlatTestInputFile(in), 1);
  const std::string expected =
      "[DATA]\ntest_type: flat\nbase_body: BODIES\\FLT003.BREP\nref_identifier: 0\n"
      "root_pt: 1.000000000000 2.000000000000 3.000000000000\n"
      "normal: 0.000000000000 0.000000000000 1.000000000000\n"
      "u_direction: 1.000000000000 0.000000000000 0.000000000000\nVersion: 1\n"
      "ref_edge: " + std::to_string(Id(edge[0])) + "\nref_vertex: " + std::to_string(Id(vertex[0])) +
      "\nouter_corner_treatment_type: Round\nouter_corner_treatment_value: 1.500000000000\n"
      // Code 40 has no name: the type line goes, the value line stays.
      "inner_corner_treatment_value: 0.250000000000\nremove_rip_relief: All\nsimplify_bsplines: None\n"
      "min_arc_length: 0.100000000000\ndev_tol: 0.001000000000\n\n\n[COMMENTS]\n"
      "You can put in comments about the file here.\n";
  EXPECT_EQ(Read("FLT003.IN"), expected);
  EXPECT_TRUE(fs::exists(std::string(TWOsGetTempFolder()) + "FLT003"));  // the transmitted body
}

TEST_F(TestInputFile, UnbendCaseListsBendsInOrder) {
  TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 1);
  const auto face = kfix::Ask(QZ_BODY_ask_faces, box_);
  TAG_LIST bends;
  bends.add(face[1]);
  bends.add(face[2]);
  ASSERT_EQ(TWSMWriteUnbendTestInputFile(box_, 2.0, face[0], &bends), 1);
  EXPECT_EQ(Read("UNB001.IN"), "[DATA]\ntest_type: unbend\nbase_body: BODIES\\UNB001.BREP\n"
                               "sheet_thickness: 2.000000000000\nref_identifier: " +
                                   std::to_string(Id(face[0])) + "\nno_bends_to_unfold: 2\nbend_id#0 " +
                                   std::to_string(Id(face[1])) + "\nbend_id#1 " + std::to_string(Id(face[2])) +
                                   "\n\n\n[COMMENTS]\nYou can put in comments about the file here.\n");
}

TEST_F(TestInputFile, FailuresAnswerZeroAndLeaveTheModel) {
  TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 1);
  TWSMFlatTestInput in;
  in.body = box_;
  in.identifierEntity = kfix::Ask(QZ_BODY_ask_faces, box_)[0];
  QZ_TEST_fail_next("QZ_ENTITY_ask_identifier", 11);
  EXPECT_EQ(TWSMWriteFlatTestInputFile(in), 0);
  // Neither the lines before the failed identifier nor a case without its body stay behind.
  EXPECT_TRUE(fs::is_empty(TWOsGetTempFolder()));
  QZ_TEST_fail_next("QZ_PART_transmit", 968);
  EXPECT_EQ(TWSMWriteFlatTestInputFile(in), 0);
  EXPECT_TRUE(fs::is_empty(TWOsGetTempFolder()));
  QZ_TEST_fail_next("QZ_ENTITY_ask_identifier", 11);
  EXPECT_EQ(TWSMWriteUnbendTestInputFile(box_, 1.0, in.identifierEntity, nullptr), 0);
  EXPECT_TRUE(fs::is_empty(TWOsGetTempFolder()));
  EXPECT_NEAR(kfix::Volume(box_), 6000, 1e-6);
  // Once the failure is gone the first name is free again and the case is written whole.
  ASSERT_EQ(TWSMWriteFlatTestInputFile(in), 1);
  EXPECT_NE(Read("FLT001.IN").find("[COMMENTS]"), std::string::npos);
}

// A file system that refuses writes: a file-size limit, with the signal it raises ignored so
// that writes fail with EFBIG. Whether the body's write is refused (a limit below both files) or
// only the case text's (a long case over a limit the body fits under), the writer answers 0 and
// leaves neither file.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &before_), 0);
    rlimit small = before_;
    small.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, handler_);
  }

 private:
  rlimit before_{};
  void (*handler_)(int);
};

TEST_F(TestInputFile, RefusedWritesLeaveNoPartialFiles) {
  TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 1);
  const std::string folder = TWOsGetTempFolder();
  TWSMFlatTestInput in;
  in.body = box_;
  {
    FileSizeLimit limit(64);
    EXPECT_EQ(TWSMWriteFlatTestInputFile(in), 0);
  }
  EXPECT_TRUE(fs::is_empty(folder));

  // An unbend case of 3000 bend lines: its text outgrows the body beside it.
  const int face = kfix::Ask(QZ_BODY_ask_faces, box_)[0];
  TAG_LIST bends;
  for (int i = 0; i < 3000; ++i) bends.add_no_check(face);
  ASSERT_EQ(TWSMWriteUnbendTestInputFile(box_, 1.0, face, &bends), 1);
  const auto bodySize = fs::file_size(folder + "UNB001"), caseSize = fs::file_size(folder + "UNB001.IN");
  ASSERT_GT(caseSize, bodySize + 4096);
  fs::remove(folder + "UNB001");
  fs::remove(folder + "UNB001.IN");
  {
    FileSizeLimit limit(bodySize + 4096);
    EXPECT_EQ(TWSMWriteUnbendTestInputFile(box_, 1.0, face, &bends), 0);
  }
  EXPECT_TRUE(fs::is_empty(folder));

  // With the limit gone the same case is written whole under the first name.
  ASSERT_EQ(TWSMWriteFlatTestInputFile(in), 1);
  EXPECT_NE(Read("FLT001.IN").find("[COMMENTS]"), std::string::npos);
}

// The case file is created, never opened over or through what is there: a link left where the
// first case would go (dangling, so the name looks free) is passed over and its target untouched.
TEST_F(TestInputFile, CaseFileIsCreatedExclusively) {
  TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 1);
  const std::string folder = TWOsGetTempFolder();
  const fs::path outside = fs::path(folder) / "outside";
  fs::create_directory(outside);
  fs::create_symlink(outside / "victim", fs::path(folder) / "UNB001.IN");
  ASSERT_EQ(TWSMWriteUnbendTestInputFile(box_, 1.0, 0, nullptr), 1);
  EXPECT_FALSE(fs::exists(outside / "victim"));
  EXPECT_TRUE(fs::is_symlink(fs::path(folder) / "UNB001.IN"));
  EXPECT_NE(Read("UNB002.IN").find("test_type: unbend"), std::string::npos);
  EXPECT_EQ(fs::status(fs::path(folder) / "UNB002.IN").permissions() & fs::perms::others_all, fs::perms::none);
}

TEST_F(TestInputFile, NamesRunOutAfter999) {
  for (int n = 1; n <= 999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "UNB%03d.in", n);
    std::ofstream(std::string(TWOsGetTempFolder()) + name) << "";
  }
  std::string name;
  EXPECT_EQ(TWSMFindFreeTestInputName("UNB", &name), 0);
  EXPECT_EQ(TWSMFindFreeTestInputName("FLT", &name), 1);
  EXPECT_EQ(name, "FLT001");
}

}  // namespace

}  // namespace test_input_file_test
