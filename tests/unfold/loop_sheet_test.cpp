#include "unfold/loop_sheet.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal_fixtures.h"
#include "unfold/pair_arrays.h"

namespace loop_sheet_test {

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

TEST(LoopSheet, SpursAndSlitsAreLeftOut) {
  QZ_tag_t face = 0;
  TopSheet(&face);
  const QZ_tag_t loop = Ask(QZ_FACE_ask_loops, face).front();
  // A spur from the middle of one side into the face: the side is split at its foot, and the
  // spur itself is no part of the sheet of the boundary.
  int nEdges = 0;
  QZ_tag_t *made = nullptr;
  ASSERT_EQ(QZ_FACE_imprint_curve(face, kbt::Line(0, -5, 1, 0, 1, 0), 0, 5, &nEdges, &made, nullptr, nullptr), 0);
  ASSERT_EQ(nEdges, 1);
  const QZ_tag_t spur = made[0];
  QZ_MEMORY_free(made);
  const std::size_t boundary = LoopEdgesInOrder(loop).size();
  TWTagPairArray pairs;
  QZ_tag_t sheet = 0;
  ASSERT_TRUE(TWSMMakeSheetBodyFromLoop(nullptr, loop, &sheet, &pairs).Success());
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, sheet).size(), boundary);
  EXPECT_EQ(static_cast<std::size_t>(pairs.GetSize()), boundary);
  EXPECT_EQ(TWPairArrayFindByFirst(&pairs, spur), -1);
  EXPECT_NEAR(kbt::Area(Ask(QZ_BODY_ask_faces, sheet).front()), 200.0, 1e-9);

  // A slit runs out and back along one edge, both its fins in the loop: dropped at both places,
  // it leaves nothing to make a sheet of.
  QZ_tag_t other = 0, slitLoop = 0, slit = 0, slitFin = 0;
  TopSheet(&other);
  ASSERT_EQ(QZ_FACE_euler_make_loop(other, &slitLoop), 0);
  ASSERT_EQ(QZ_LOOP_euler_make_edge(slitLoop, 0, &slit, &slitFin), 0);
  ASSERT_EQ(LoopEdgesInOrder(slitLoop), (std::vector<QZ_tag_t>{slit, slit}));
  TWTagPairArray none;
  QZ_tag_t nothing = 5;
  EXPECT_EQ(TWSMMakeSheetBodyFromLoop(nullptr, slitLoop, &nothing, &none).GetStatus(), TW_E_FAIL);
  EXPECT_EQ(nothing, 0);
  EXPECT_EQ(none.GetSize(), 0);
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

}  // namespace loop_sheet_test
