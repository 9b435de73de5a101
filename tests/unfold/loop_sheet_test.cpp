#include "unfold/loop_sheet.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal_fixtures.h"
#include "unfold/pair_arrays.h"

namespace {

using kfix::Ask;

// The sheet of the plate's top face, so that the loop can be changed without touching a solid.
QZ_tag_t TopSheet(QZ_tag_t *face) {
  const smfix::Plate plate = smfix::MakePlate(20, 10, 1);
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_FACE_make_sheet_body(1, &plate.top, &sheet), 0);
  *face = Ask(QZ_BODY_ask_faces, sheet).front();
  return sheet;
}

std::vector<QZ_tag_t> LoopEdgesInOrder(QZ_tag_t loop) {
  std::vector<QZ_tag_t> edges;
  for (QZ_tag_t fin : Ask(QZ_LOOP_ask_fins, loop)) {
    QZ_tag_t e = 0;
    EXPECT_EQ(QZ_FIN_ask_edge(fin, &e), 0);
    edges.push_back(e);
  }
  return edges;
}

TEST(LoopSheet, FourLinesGiveAFourEdgeSheetPairedInLoopOrder) {
  QZ_tag_t face = 0;
  TopSheet(&face);
  const QZ_tag_t loop = Ask(QZ_FACE_ask_loops, face).front();
  const std::vector<QZ_tag_t> order = LoopEdgesInOrder(loop);
  TWTagPairArray pairs;
  QZ_tag_t sheet = 0;
  const PartOutcome outcome = TWSMMakeSheetBodyFromLoop(nullptr, loop, &sheet, &pairs);
  ASSERT_TRUE(outcome.Success());
  ASSERT_NE(sheet, 0);
  const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, sheet);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, sheet).size(), 4u);
  ASSERT_EQ(pairs.GetSize(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pairs.ElementAt(i)->first, order[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(TWSMAreEdgesCoincident(pairs.ElementAt(i)->first, pairs.ElementAt(i)->second));
  }
}

TEST(LoopSheet, ASpurIsLeftOut) {
  QZ_tag_t face = 0;
  TopSheet(&face);
  const QZ_tag_t loop = Ask(QZ_FACE_ask_loops, face).front();
  const QZ_tag_t fin = Ask(QZ_LOOP_ask_fins, loop).front();
  QZ_tag_t spur = 0, spurFin = 0;
  ASSERT_EQ(QZ_LOOP_euler_make_edge(loop, fin, &spur, &spurFin), 0);
  ASSERT_EQ(LoopEdgesInOrder(loop).size(), 6u);
  TWTagPairArray pairs;
  QZ_tag_t sheet = 0;
  ASSERT_TRUE(TWSMMakeSheetBodyFromLoop(nullptr, loop, &sheet, &pairs).Success());
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, sheet).size(), 4u);
  EXPECT_EQ(pairs.GetSize(), 4);
  EXPECT_EQ(TWPairArrayFindByFirst(&pairs, spur), -1);
}

TEST(LoopSheet, ANullLoopIsRefused) {
  TWTagPairArray pairs;
  QZ_tag_t sheet = 77;
  PartOutcome out;
  EXPECT_EQ(TWSMMakeSheetBodyFromLoop(&out, 0, &sheet, &pairs).GetStatus(), TW_E_INVALIDARG);
  EXPECT_EQ(out.GetStatus(), TW_E_INVALIDARG);
  EXPECT_EQ(sheet, 0);
  EXPECT_EQ(pairs.GetSize(), 0);
}

}  // namespace
