// Face-set helpers: the nearest candidate sets of a through-all cut, the capacity of the marked
// edge collection, and the boolean status mapping.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include <set>
#include <string>

#include "base/debug_switches.h"
#include "kernel_fixtures.h"
#include "material/imprint_boolean.h"
#include "os/os.h"
#include "report_fixtures.h"
#include "material/face_sets.h"
#include "moniker/sm_attribute_defs.h"

namespace face_sets_test {

namespace {

using namespace kfix;

// A horizontal 4 x 4 sheet at the height; its face.
QZ_tag_t SheetFaceAt(double z, double cx) {
  const QZ_AXIS2_sf_t basis{{{cx, 0, z}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(4, 4, &basis, &sheet), 0);
  return Ask(QZ_BODY_ask_faces, sheet)[0];
}

// Candidate sets at the heights above a keep-marked reference face in z = 0: the sets whose
// edges come within 1e-8 of the nearest are chosen, each by its first face.
TEST(NearestFaceSets, SetsWithinTheToleranceOfTheNearestAreChosen) {
  struct Case {
    std::vector<double> heights;
    std::vector<int> chosen;
  } cases[] = {
      {{2.0, 2.0 + 5e-9, 2.1}, {0, 1}}, {{2.0 + 5e-9, 2.0, 2.1}, {0, 1}}, {{2.0, 2.1}, {0}}, {{2.1, 2.0}, {1}}};
  for (const Case &k : cases) {
    const QZ_tag_t reference = SheetFaceAt(0, 0);
    QZ_tag_t keep = 0;
    ASSERT_EQ(QZ_ATTRIB_create_empty(reference, TW_get_keep_attribute_definition(), &keep), 0);
    std::vector<QZ_tag_t> faces;
    std::vector<QZ_tag_t> edges;
    for (size_t i = 0; i < k.heights.size(); ++i) {
      faces.push_back(SheetFaceAt(k.heights[i], 10.0 * (i + 1)));
      for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, faces.back())) edges.push_back(e);
    }
    std::vector<QZ_faceset_t> sets;
    for (QZ_tag_t &f : faces) sets.push_back({&f, 1});
    QZ_BODY_identify_facesets_r_t result{};
    result.n_tool_kept = static_cast<int>(sets.size());
    result.tool_kept = sets.data();
    result.tool_coincident = edges.data();
    result.n_tool_coincident = static_cast<int>(edges.size());
    TAG_LIST marked;
    marked.add(reference);
    std::vector<int> candidates;
    for (size_t i = 0; i < faces.size(); ++i) candidates.push_back(static_cast<int>(i));
    int count = 0, *out = nullptr;
    ASSERT_EQ(KrMSelectNearestFaceSets(marked, candidates, std::vector<char>(faces.size(), 0), &result, &count, &out),
              0);
    std::vector<QZ_tag_t> expected;
    for (int i : k.chosen) expected.push_back(faces[static_cast<size_t>(i)]);
    EXPECT_EQ(std::vector<QZ_tag_t>(out, out + count), expected);
    QZ_MEMORY_free(out);
  }
}

// A candidate set that is adjacent to the marked faces itself wins over every distance.
TEST(NearestFaceSets, DirectSetsWin) {
  QZ_tag_t near = SheetFaceAt(2.0, 0), far = SheetFaceAt(5.0, 10);
  std::vector<QZ_faceset_t> sets{{&near, 1}, {&far, 1}};
  QZ_BODY_identify_facesets_r_t result{};
  result.n_tool_kept = 2;
  result.tool_kept = sets.data();
  int count = 0, *out = nullptr;
  ASSERT_EQ(KrMSelectNearestFaceSets(TAG_LIST(), {0, 1}, {0, 1}, &result, &count, &out), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(out[0], far);
  QZ_MEMORY_free(out);
}

// The marked edges go into the caller's array up to its capacity; one more is 948.
TEST(MarkedEdges, CapacityIsRespected) {
  const QZ_tag_t face = SheetFaceAt(0, 0);
  QZ_tag_t body = 0;
  ASSERT_EQ(QZ_FACE_ask_body(face, &body), 0);
  const std::vector<QZ_tag_t> edges = Ask(QZ_FACE_ask_edges, face);
  ASSERT_EQ(edges.size(), 4u);
  ASSERT_EQ(KrMPutAttributeOnEntities(4, edges.data(), TW_get_mark_attribute_definition()), 0);
  int out[4] = {0, 0, 0, 0}, count = 0;
  EXPECT_EQ(KrMCollectMarkedEdges(body, 3, out, &count), KrMTooManyMarkedEdges);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(KrMCollectMarkedEdges(body, 4, out, &count), 0);
  EXPECT_EQ(count, 4);
}

TEST(BooleanStatus, NoResultByFunction) {
  EXPECT_EQ(KrMMapBooleanStatus(215, QZ_boolean_intersect_c), 207);
  EXPECT_EQ(KrMMapBooleanStatus(215, QZ_boolean_subtract_c), 206);
  EXPECT_EQ(KrMMapBooleanStatus(215, QZ_boolean_unite_c), 215);
  EXPECT_EQ(KrMMapBooleanStatus(3, QZ_boolean_subtract_c), 3);
}

}  // namespace

namespace {

using reports_test::ClearTempFolder;
using reports_test::ReadTemp;
using reports_test::TempFiles;

// With the switch that saves intermediate bodies on, the input of a face-set identification is
// written into the private temporary folder under a name the library builds.
TEST(FaceSetDump, WrittenIntoTheTemporaryFolder) {
  ClearTempFolder();
  ASSERT_TRUE(TWSetDebugSwitchValue(SWITCH_SAVE_TEMP_FILES, 1));
  const QZ_tag_t target = kbt::Block(10, 10, 10, 0, 0, 0), tool = kbt::Block(4, 4, 20, 0, 0, -5);
  KrMImprint imprint;
  bool noCommon = true;
  ASSERT_EQ(KrMImprintToolOnTarget(target, tool, &imprint, &noCommon), 0);
  ASSERT_FALSE(noCommon);
  KrMFaceSets sets;
  EXPECT_EQ(KrMIdentifyImprintedFaceSets(target, tool, *imprint, QZ_boolean_subtract_c, &sets), 0);
  TWSetDebugSwitchValue(SWITCH_SAVE_TEMP_FILES, 0);
  const std::set<std::string> files = TempFiles();
  std::string dump;
  for (const std::string &f : files)
    if (f.rfind("BodyFsets", 0) == 0 && f.size() > 4 && f.substr(f.size() - 4) == ".txt") dump = f;
  ASSERT_FALSE(dump.empty());
  const std::string text = ReadTemp(dump);
  EXPECT_NE(text.find("FEATURE : AMRM Features"), std::string::npos);
  EXPECT_NE(text.find("Function Called : QZ_BODY_identify_facesets"), std::string::npos);
  EXPECT_NE(text.find("\t Options.function : 15902\n"), std::string::npos);
  EXPECT_EQ(KrMFaceSetDumpPath(0).find(TWOsGetTempFolder()), 0u);
  ClearTempFolder();
}

}  // namespace

namespace {

// Candidate sets of a through-all cut kept by their markers: a set whose only keep face is a
// neighbour is kept with the neighbour flag and dropped without it, unless one of its edges carries
// mark; a set with a delete face is never kept.
TEST(FaceSetsToKeep, MarkersDecide) {
  struct Case {
    const char *name;
    bool neighbourKeep, edgeMark, ownMark, ownDelete, neighbourFlag;
    int extent;
    bool kept;
  } cases[] = {
      {"neighbour keep, flag", true, false, false, false, true, KrMExtentThrough, true},
      {"neighbour keep, no flag", true, false, false, false, false, KrMExtentThrough, false},
      {"marked edge, no flag", false, true, false, false, false, KrMExtentThrough, true},
      {"mark face, finite", false, false, true, false, false, KrMExtentFinite, true},
      {"mark and delete faces, finite", false, false, true, true, false, KrMExtentFinite, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    // Two faces of one block: the candidate's and its neighbour.
    const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
    QZ_tag_t top = kbt::FaceAt(block, 2, 10.0), side = kbt::FaceAt(block, 0, 5.0);
    QZ_tag_t attrib = 0;
    if (k.neighbourKeep) {
      ASSERT_EQ(QZ_ATTRIB_create_empty(side, TW_get_keep_attribute_definition(), &attrib), 0);
    }
    if (k.edgeMark) {
      ASSERT_EQ(QZ_ATTRIB_create_empty(Ask(QZ_FACE_ask_edges, top)[0], TW_get_mark_attribute_definition(), &attrib),
                0);
    }
    if (k.ownMark) {
      ASSERT_EQ(QZ_ATTRIB_create_empty(top, TW_get_mark_attribute_definition(), &attrib), 0);
    }
    QZ_tag_t second = k.ownDelete ? kbt::FaceAt(block, 2, 0.0) : 0;
    if (k.ownDelete) {
      ASSERT_EQ(QZ_ATTRIB_create_empty(second, TW_get_delete_attribute_definition(), &attrib), 0);
    }
    QZ_tag_t faces[2] = {top, second};
    QZ_faceset_t set{faces, k.ownDelete ? 2 : 1};
    QZ_BODY_identify_facesets_r_t result{};
    result.n_tool_kept = 1;
    result.tool_kept = &set;
    int count = 0, *out = nullptr;
    ASSERT_EQ(KrMSelectFaceSetsToKeep(&result, k.extent, k.neighbourFlag, &count, &out), 0);
    EXPECT_EQ(count > 0, k.kept);
    if (k.kept) {
      EXPECT_EQ(out[0], top);
    }
    QZ_MEMORY_free(out);
  }
}

}  // namespace

}  // namespace face_sets_test
