// Assembly dump of a single body and of assemblies, its invalid arguments and a summary that
// cannot be written.
#include "diagnostics/assembly_dump.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <filesystem>
#include <set>
#include <string>

#include "base/common.h"
#include "base/wide_string.h"
#include "kernel_fixtures.h"
#include "os/os.h"
#include "report_fixtures.h"

namespace assembly_dump_test {

namespace {

using namespace reports_test;

// Checks the text summary that TW_ASSEMBLY_dump writes for a lone body and for assemblies. Every
// test starts with an emptied temporary folder and one box. The content tests compare dump.txt in
// full, header counts first and then one entry per distinct part. Assemblies are filled with Place
// and deleted by the test that made them, while TearDown deletes the box. The remaining tests
// cover refused arguments, a file that cannot be written and a name holding path parts.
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
  // The file is created before the version is refused, which is why the folder holds an empty
  // dump.txt.
  EXPECT_EQ(TempFiles(), std::set<std::string>{"dump.txt"});
  EXPECT_EQ(ReadTemp("dump.txt"), "");
  EXPECT_EQ(TW_ASSEMBLY_dump(0, 1, &name_), TW_E_INVALIDARG);
  EXPECT_EQ(ReadTemp("dump.txt"), "");
  const TWWideString empty("");
  EXPECT_EQ(TW_ASSEMBLY_dump(box_, 1, &empty), TW_E_INVALIDARG);
  EXPECT_EQ(TW_ASSEMBLY_dump(box_, 1, nullptr), TW_E_INVALIDARG);
}

TEST_F(AssemblyDump, UnwritableSummaryIsAFailure) {
  // The summary cannot be opened for writing while a directory holds its name.
  std::filesystem::create_directory(std::string(TWOsGetTempFolder()) + "dump.txt");
  EXPECT_EQ(TW_ASSEMBLY_dump(box_, 1, &name_), TW_E_FAIL);
}

TEST_F(AssemblyDump, RootThatIsNeitherBodyNorAssemblyFailsTheWalk) {
  const int face = kfix::Ask(QZ_BODY_ask_faces, box_).at(0);
  EXPECT_EQ(TW_ASSEMBLY_dump(face, 1, &name_), TW_E_FAIL);
  // The version line goes out before the root's class turns out to be unusable.
  EXPECT_EQ(ReadTemp("dump.txt"), "Version: 1\n");
}

TEST_F(AssemblyDump, CallerPathStaysInTheTemporaryFolder) {
  const TWWideString escaping("../../x/dump");
  EXPECT_EQ(TW_ASSEMBLY_dump(box_, 1, &escaping), TW_OK);
  const std::set<std::string> files = TempFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.begin()->find('/'), std::string::npos);
}

// Each call adds a further instance, even of a part already placed, which is how the tests get
// repeated parts.
QZ_tag_t Place(QZ_tag_t assembly, QZ_tag_t part) {
  QZ_tag_t instance = 0;
  EXPECT_EQ(QZ_ASSEMBLY_add_instance(assembly, part, 0, &instance), 0);
  return instance;
}

// The tail shared by the box entries; the instance count stays with the caller because it differs:
// 2 in the flat assembly, 1 in the nested one.
const char *const kBoxEntry =
    "Part Class: BODY \n"
    "Topology: BodyType - 5601; Faces - 6; Edges - 12; Vertices - 8\n---\n";

TEST_F(AssemblyDump, AssemblyOfTwoPartsListsEachOnceByName) {
  QZ_tag_t cyl = kfix::MakeCylinder(2, 5), assembly = 0;
  ASSERT_EQ(QZ_ASSEMBLY_create_empty(&assembly), 0);
  Place(assembly, box_);
  Place(assembly, cyl);
  Place(assembly, box_);
  EXPECT_EQ(TW_ASSEMBLY_dump(assembly, 2, &name_), TW_OK);
  // The cylinder's counts are asked from the kernel rather than written out; a null array asks for
  // the number alone.
  int faces = 0, edges = 0, vertices = 0;
  ASSERT_EQ(QZ_BODY_ask_faces(cyl, &faces, nullptr), 0);
  ASSERT_EQ(QZ_BODY_ask_edges(cyl, &edges, nullptr), 0);
  ASSERT_EQ(QZ_BODY_ask_vertices(cyl, &vertices, nullptr), 0);
  const std::string counts = "faces" + std::to_string(faces) + "_edges" + std::to_string(edges) + "_vertices" +
                             std::to_string(vertices);
  const std::string cylEntry = "Part name: body_bodytype5601_" + counts +
                               "\nNumber of Instances of this Part: 1\nPart Class: BODY \nTopology: BodyType - 5601; "
                               "Faces - " +
                               std::to_string(faces) + "; Edges - " + std::to_string(edges) + "; Vertices - " +
                               std::to_string(vertices) + "\n---\n";
  const std::string boxEntry = std::string("Part name: body_bodytype5601_faces6_edges12_vertices8\n"
                                           "Number of Instances of this Part: 2\n") +
                               kBoxEntry;
  // Three placements of two distinct parts give 2 unique parts and 3 instances.
  const std::string head = "Version: 2\nTotal Unique Parts: 2\nTotal Instances: 3\nLevels: 1\n\n---\n";
  // Names in order: the cylinder's face count is below the box's six.
  ASSERT_LT(faces, 6);
  EXPECT_EQ(ReadTemp("dump.txt"), head + cylEntry + boxEntry);
  QZ_tag_t both[] = {assembly, cyl};
  QZ_ENTITY_delete(2, both);
}

TEST_F(AssemblyDump, NestedAssemblyIsAPartAndALevel) {
  QZ_tag_t root = 0, inner = 0;
  ASSERT_EQ(QZ_ASSEMBLY_create_empty(&root), 0);
  ASSERT_EQ(QZ_ASSEMBLY_create_empty(&inner), 0);
  Place(inner, box_);
  Place(root, inner);
  Place(root, inner);
  EXPECT_EQ(TW_ASSEMBLY_dump(root, 1, &name_), TW_OK);
  // Root holds inner twice and inner holds the box once, so there are 2 + 1 = 3 instances and the
  // box counts 1. Levels is 3 although the nesting is two deep: it fits one for root and one for
  // each of the two placements of inner.
  EXPECT_EQ(ReadTemp("dump.txt"),
            std::string("Version: 1\nTotal Unique Parts: 2\nTotal Instances: 3\nLevels: 3\n\n---\n"
                        "Part name: body_bodytype5601_faces6_edges12_vertices8\n"
                        "Number of Instances of this Part: 1\n") +
                kBoxEntry +
                "Part name: parts1_instances1\nNumber of Instances of this Part: 2\nPart Class: ASSEMBLY \n"
                "Number of child instances: 1\n---\n");
  QZ_tag_t both[] = {root, inner};
  QZ_ENTITY_delete(2, both);
}

TEST_F(AssemblyDump, EmptyAssembly) {
  QZ_tag_t assembly = 0;
  ASSERT_EQ(QZ_ASSEMBLY_create_empty(&assembly), 0);
  EXPECT_EQ(TW_ASSEMBLY_dump(assembly, 0, &name_), TW_E_INVALIDARG);
  EXPECT_EQ(ReadTemp("dump.txt"), "");
  EXPECT_EQ(TW_ASSEMBLY_dump(assembly, 1, &name_), TW_OK);
  // An assembly without parts still counts as one level, whereas a lone body gives 0.
  EXPECT_EQ(ReadTemp("dump.txt"), "Version: 1\nTotal Unique Parts: 0\nTotal Instances: 0\nLevels: 1\n\n---\n");
  QZ_ENTITY_delete(1, &assembly);
}

}  // namespace

}  // namespace assembly_dump_test
