// The completion of a rib or web with a tool body: the face sets the working attributes select
// are united with the target; a tool that leaves no face set fails with reason 18.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <vector>

#include "kernel_fixtures.h"
#include "moniker/sm_attribute_defs.h"
#include "surfacing/rib_completion.h"
#include "surfacing/rib_state.h"

namespace rib_completion_test {

namespace {

using namespace kfix;
using kbt::Block;

// A finite rib block standing on a 10 box, its top kept: united, 1000 + 10 x 2 x 5.
TEST(RibCompletion, KeptToolUnited) {
  KrMStartRibRequest(KrMRibKind, 0, 1, 0, 1);
  const QZ_tag_t target = Block(10, 10, 10, 0, 0, 0);
  int tool = Block(10, 2, 5, 0, 0, 10);
  QZ_tag_t a = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(kbt::FaceAt(tool, 2, 15), TW_get_keep_attribute_definition(), &a), 0);
  ASSERT_EQ(create_web_or_rib(target, &tool, 140, 7), 1);
  EXPECT_NEAR(Volume(target), 1100.0, 1e-6);
  ExpectValid(target);
  EXPECT_TRUE(kbt::PartWideAttribs(target, TW_get_keep_attribute_definition()).empty());
}

// A tool without kept faces is not selected (reason 17); one inside the target leaves no tool
// face set for a unite (reason 18): it stands inside the target up to its top.
TEST(RibCompletion, NothingSelected) {
  struct Case {
    double z;
    int reason;
  } cases[] = {{10, 17}, {5, 18}};
  for (const Case &c : cases) {
    KrMStartRibRequest(KrMRibKind, 0, 1, 0, 1);
    const QZ_tag_t target = Block(10, 10, 10, 0, 0, 0);
    int tool = Block(4, 2, 5, 0, 0, c.z);
    EXPECT_EQ(create_web_or_rib(target, &tool, 140, 7), 0);
    EXPECT_EQ(KrMGetRibState().failureReason, c.reason);
    EXPECT_NEAR(Volume(target), 1000.0, 1e-6);
  }
}

// The side sheet joined to the cells round the target (a 10 box): a sheet in y = 0 of three faces
// along x (0..10, 10..15, 15..25; z -1..11) and one cell, the block x 5..15 beside the box. A
// marked face with no kept neighbour leaves the sheet; one beside a kept face stays. Kept face
// 0..10: the last face goes, and the sheet outside the box crosses the cell, which falls in two
// halves of 500. Kept face 15..25: the first face goes, and the rest dangles in the cell, which
// stays whole. The target is not touched.
TEST(RibCompletion, SideSheetDividesTheCells) {
  struct Case {
    double keptFrom;
    std::vector<double> sheetLeft;  // where the faces left on the sheet start
    std::vector<double> cells;      // the cells' volumes, sorted
  } cases[] = {{0, {0, 10}, {500, 500}}, {15, {10, 15}, {1000}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keptFrom);
    const QZ_tag_t target = Block(10, 10, 10, 0, 0, 0);
    QZ_tag_t sheet = kbt::PolylineWire({{0, 0, -1}, {10, 0, -1}, {15, 0, -1}, {25, 0, -1}});
    const QZ_VECTOR_t up{{0, 0, 12}};
    int n = 0, check = 0;
    QZ_tag_t *laterals = nullptr, *bases = nullptr;
    ASSERT_EQ(QZ_BODY_sweep(sheet, &up, QZ_LOGICAL_true, &n, &laterals, &bases, &check), 0);
    QZ_MEMORY_free(laterals);
    QZ_MEMORY_free(bases);
    ASSERT_EQ(Ask(QZ_BODY_ask_faces, sheet).size(), 3u);
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, sheet)) {
      const bool kept = std::abs(ktest::Box(f).coord[0] - c.keptFrom) < 1e-9;
      QZ_tag_t a = 0;
      ASSERT_EQ(QZ_ATTRIB_create_empty(f, kept ? TW_get_keep_attribute_definition() : TW_get_mark_attribute_definition(), &a), 0);
    }
    std::vector<int> cells = {Block(10, 10, 10, 10, 0, 0)};
    int side = sheet;
    ASSERT_EQ(KrMImprintAndUniteToolSheet(target, &side, 7, 140, &cells), 1);
    EXPECT_EQ(side, sheet);
    std::vector<double> left, volumes;
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, sheet)) left.push_back(ktest::Box(f).coord[0]);
    std::sort(left.begin(), left.end());
    ASSERT_EQ(left.size(), c.sheetLeft.size());
    for (size_t i = 0; i < left.size(); ++i) EXPECT_NEAR(left[i], c.sheetLeft[i], 1e-9);
    for (int cell : cells) volumes.push_back(Volume(cell));
    std::sort(volumes.begin(), volumes.end());
    ASSERT_EQ(volumes.size(), c.cells.size());
    for (size_t i = 0; i < volumes.size(); ++i) EXPECT_NEAR(volumes[i], c.cells[i], 1e-6);
    EXPECT_NEAR(Volume(target), 1000.0, 1e-9);
    std::vector<QZ_tag_t> dead(cells.begin(), cells.end());
    dead.push_back(sheet);
    dead.push_back(target);
    ASSERT_EQ(QZ_ENTITY_delete(static_cast<int>(dead.size()), dead.data()), 0);
  }
}

}  // namespace

}  // namespace rib_completion_test
