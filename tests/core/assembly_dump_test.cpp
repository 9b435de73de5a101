// Assembly dump of a single body, its invalid arguments and a summary that cannot be written.
#include "core/assembly_dump.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <filesystem>
#include <set>
#include <string>

#include "core/common.h"
#include "core/wide_string.h"
#include "kernel_fixtures.h"
#include "os/os.h"

namespace reports_test {
// Runs TW_ASSEMBLY_dump on one 10 x 10 x 10 box and compares the return code and the text left in
// the temporary folder. The fixture empties that folder and makes a new box before each test, and
// deletes the box afterwards, so the folder listing shows what the test's own calls wrote. The
// cases go from a complete dump, through rejected arguments, to a summary that cannot be written
// and a root that cannot be walked.
void ClearTempFolder();
std::set<std::string> TempFiles();
std::string ReadTemp(const std::string &name);
}  // namespace reports_test

namespace {

using namespace reports_test;

class AssemblyDump : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearTempFolder();
    box_ = kfix::MakeBox(10, 10, 10);
  }
  void TearDown() override { QZ_ENTITY_delete(1, &box_); }
  int box_ = 0;
  TWWideString name_{"dump.txt"};
};

TEST_F(AssemblyDump, SingleBodyIsOnePartWithItsTopology) {
  EXPECT_EQ(TW_ASSEMBLY_dump(box_, 3, &name_), TW_OK);
  EXPECT_EQ(ReadTemp("dump.txt"), "Version: 3\nTotal Unique Parts: 1\nTotal Instances: 0\nLevels: 0\n\n---\n"
                                  "Part name: body_bodytype5601_faces6_edges12_vertices8\n"
                                  "Number of Instances of this Part: 0\n"
                                  "Part Class: BODY \n"
                                  "Topology: BodyType - 5601; Faces - 6; Edges - 12; Vertices - 8\n---\n");
}

TEST_F(AssemblyDump, InvalidArgumentsLeaveAnEmptyFile) {
  EXPECT_EQ(TW_ASSEMBLY_dump(box_, 0, &name_), TW_E_INVALIDARG);
  EXPECT_EQ(TempFiles(), std::set<std::string>{"dump.txt"});
  // A rejected version of 0 still leaves dump.txt behind with no text, so the file's existence is
  // no sign of success.
  EXPECT_EQ(ReadTemp("dump.txt"), "");
  EXPECT_EQ(TW_ASSEMBLY_dump(0, 1, &name_), TW_E_INVALIDARG);
  EXPECT_EQ(ReadTemp("dump.txt"), "");
  const TWWideString empty("");
  EXPECT_EQ(TW_ASSEMBLY_dump(box_, 1, &empty), TW_E_INVALIDARG);
  EXPECT_EQ(TW_ASSEMBLY_dump(box_, 1, nullptr), TW_E_INVALIDARG);
}

TEST_F(AssemblyDump, UnwritableSummaryIsAFailure) {
  // A directory that already has the file's name keeps the summary from being opened for writing.
  std::filesystem::create_directory(std::string(TWOsGetTempFolder()) + "dump.txt");
  EXPECT_EQ(TW_ASSEMBLY_dump(box_, 1, &name_), TW_E_FAIL);
}

TEST_F(AssemblyDump, RootThatIsNeitherBodyNorAssemblyFailsTheWalk) {
  const int face = kfix::Ask(QZ_BODY_ask_faces, box_).at(0);
  EXPECT_EQ(TW_ASSEMBLY_dump(face, 1, &name_), TW_E_FAIL);
  // The version line is written before the root is examined, so it survives the failed walk.
  EXPECT_EQ(ReadTemp("dump.txt"), "Version: 1\n");
}

TEST_F(AssemblyDump, CallerPathStaysInTheTemporaryFolder) {
  const TWWideString escaping("../../x/dump");
  EXPECT_EQ(TW_ASSEMBLY_dump(box_, 1, &escaping), TW_OK);
  const std::set<std::string> files = TempFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.begin()->find('/'), std::string::npos);
}

}  // namespace
