#include "unfold/bend_sweeps.h"

#include <gtest/gtest.h>

#include <qz/qz_test.h>

#include <cmath>

#include "unfold/bend_plug_markers.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal_fixtures.h"
#include "unfold/pair_arrays.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kStrip = 2.35619449;

// The developed strip of the bracket's bend: x 0..2.356, y 0..10 on z = 0, normal +z.
QZ_tag_t Strip() {
  QZ_AXIS2_sf_t basis{{{kStrip / 2, 5, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(kStrip, 10, &basis, &sheet), 0);
  return sheet;
}

// Pairs each edge of the old face with an edge of the sheet, in order.
TWTagPairArray PairEdges(QZ_tag_t oldFace, QZ_tag_t sheet) {
  TWTagPairArray pairs;
  const std::vector<QZ_tag_t> olds = kfix::Ask(QZ_FACE_ask_edges, oldFace), news = kfix::Ask(QZ_BODY_ask_edges, sheet);
  for (size_t i = 0; i < olds.size() && i < news.size(); ++i) pairs.Add(olds[i], news[i]);
  return pairs;
}

int LayerOf(QZ_tag_t face) {
  int layer = 0;
  return TWSMGetSMLayer(face, &layer) < 0 ? 0 : layer;
}

// The cap of the slab at z = level.
QZ_tag_t CapAt(QZ_tag_t slab, double level) { return kbt::FaceAt(slab, 2, level); }

TEST(BendSweeps, SweptSlabCarriesTheBendOnItsSheetCap) {
  const smfix::LBracket l = smfix::MakeLBracket();
  QZ_tag_t sheet = Strip();
  TWTagPairArray pairs = PairEdges(l.outerBend, sheet);
  const double up[3] = {0, 0, 1};
  PartOutcome outcome;
  ASSERT_EQ(TWSMSweepUnfoldedSheetToSolid(&outcome, l.outerBend, &sheet, 1.0, up, 0, -1, 30, 1, l.body, 0, 0, &pairs,
                                          0, 0)
                .GetStatus(),
            0);
  EXPECT_NEAR(kfix::Volume(sheet), kStrip * 10, 1e-6);
  EXPECT_EQ(LayerOf(CapAt(sheet, 0)), 1);
  EXPECT_EQ(LayerOf(CapAt(sheet, 1)), 2);
  TWTagPairArray last;
  TWSMGetLastSweepEdgeMap(&last);
  EXPECT_EQ(last.size, 4);
}

TEST(BendSweeps, PlugEdgesStayOutOfTheLastSweepMap) {
  const smfix::LBracket l = smfix::MakeLBracket();
  QZ_tag_t sheet = Strip();
  TWTagPairArray pairs = PairEdges(l.outerBend, sheet);
  ASSERT_EQ(TWSMPutMapCurveAttribute(pairs.data[0].first, 7), 0);
  ASSERT_EQ(TWSMPutMapCurveAttribute(pairs.data[1].first, 9), 0);
  const double up[3] = {0, 0, 1};
  ASSERT_EQ(TWSMSweepUnfoldedSheetToSolid(nullptr, l.outerBend, &sheet, 1.0, up, 0, -1, 30, 1, l.body, 0, 0, &pairs,
                                          0, 0)
                .GetStatus(),
            0);
  TWTagPairArray last;
  TWSMGetLastSweepEdgeMap(&last);
  ASSERT_EQ(last.size, 2);
  for (int i = 0; i < last.size; ++i) EXPECT_FALSE(TWSMIsBendPlugMapCurveKind9(last.data[i].first));
}

// The bevelled plate of the flat-face tests: its bottom face's edge at x = 8.59 meets a 45
// degree bevel reaching 1 further out at the top.
QZ_tag_t LeaningFace(smfix::Plate *p) {
  *p = smfix::MakePlate();
  QZ_tag_t cutter = kbt::Block(2, 20, 2, 10, 0, -1);
  const QZ_VECTOR_t at{{10, 0, 0}}, axis{{0, 1, 0}};
  QZ_tag_t turn = 0;
  EXPECT_EQ(QZ_TRANSF_create_rotation(&at, &axis, kPi / 4, &turn), 0);
  EXPECT_EQ(QZ_BODY_transform(cutter, turn, 1e-8), 0);
  EXPECT_EQ(QZ_TEST_boolean(p->body, 1, &cutter, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
  return p->bottom;
}

// The strip's edge standing for the bevelled edge is its far one, x = 2.356: from version 2
// the strip reaches out by the bevel's 1 there and the slab, swept 2 thick, gets the bevel back
// as a 1 by 1 chamfer on the sheet's side (volume (2.356 + 1) 20 - 5); earlier versions sweep
// the strip as it is.
TEST(BendSweeps, OnlyNewerVersionsExtendAndChamferAtBendEdges) {
  smfix::Plate p;
  const QZ_tag_t face = LeaningFace(&p);
  QZ_tag_t bevelled = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, face)) {
    QZ_BOX_t box{};
    ASSERT_EQ(QZ_TOPOL_find_box(e, &box), 0);
    if (std::fabs(box.coord[0] - box.coord[3]) < 1e-9 && box.coord[0] > 8 && box.coord[0] < 9) bevelled = e;
  }
  ASSERT_NE(bevelled, 0);
  const double up[3] = {0, 0, 1};
  for (unsigned version : {0u, 1u, 2u}) {
    QZ_tag_t sheet = Strip();
    TWTagPairArray pairs;
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, sheet)) {
      QZ_BOX_t box{};
      ASSERT_EQ(QZ_TOPOL_find_box(e, &box), 0);
      if (std::fabs(box.coord[0] - kStrip) < 1e-9 && std::fabs(box.coord[3] - kStrip) < 1e-9) pairs.Add(bevelled, e);
    }
    ASSERT_EQ(pairs.size, 1);
    ASSERT_EQ(
        TWSMSweepUnfoldedSheetToSolid(nullptr, face, &sheet, 2.0, up, 0, -1, 30, version, p.body, 0, 0, &pairs, 0, 0)
            .GetStatus(),
        0)
        << version;
    QZ_BOX_t box{};
    ASSERT_EQ(QZ_TOPOL_find_box(sheet, &box), 0);
    const bool newer = version >= 2;
    EXPECT_NEAR(box.coord[3], kStrip + (newer ? 1 : 0), 1e-6) << version;
    EXPECT_NEAR(kfix::Volume(sheet), newer ? (kStrip + 1) * 20 - 5 : kStrip * 20, 1e-6) << version;
  }
}

TEST(BendSweeps, ThickenedSlabSwapsItsCapsAtAHalfTurn) {
  for (double angle : {kPi / 2, kPi}) {
    const smfix::LBracket l = smfix::MakeLBracket();
    QZ_tag_t sheet = Strip();
    TWTagPairArray pairs;
    ASSERT_EQ(TWSMThickenUnfoldedSheetToSolid(nullptr, l.outerBend, &sheet, 1.0, angle, -1, 31, 10, l.body, 0, 0,
                                              &pairs)
                  .GetStatus(),
              0);
    // The sheet's own face stays at z = 0, its thickened counterpart lies at z = -1.
    const QZ_tag_t own = CapAt(sheet, 0), far = CapAt(sheet, -1);
    EXPECT_EQ(LayerOf(own), angle < kPi ? 1 : 2) << angle;
    EXPECT_EQ(LayerOf(far), angle < kPi ? 2 : 1) << angle;
  }
}

TEST(BendSweeps, ImprintWantsOneFacedToolsAndKeepsTheLaminarFace) {
  QZ_tag_t sheet = Strip();
  // A hole sheet inside the strip is imprinted and cut away.
  QZ_AXIS2_sf_t basis{{{1, 5, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t hole = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(0.5, 1, &basis, &hole), 0);
  TAG_LIST tools;
  tools.add(hole);
  ASSERT_NE(TWSMImprintOnOriginalBendFace(sheet, tools, nullptr), 0);
  ASSERT_EQ(kfix::Ask(QZ_BODY_ask_faces, sheet).size(), 1u);
  EXPECT_NEAR(kbt::Area(sheet), kStrip * 10 - 0.5, 1e-6);

  const QZ_tag_t block = kbt::Block(1, 1, 1, 1, 5, -0.5);
  TAG_LIST twoFaced;
  twoFaced.add(block);
  EXPECT_EQ(TWSMImprintOnOriginalBendFace(Strip(), twoFaced, nullptr), 0);
}

// The map of old edges to the tool's edges follows the imprint: each tool edge's place goes to the
// sheet edge made on it, and a tool edge's map-curve kind goes with it.
TEST(BendSweeps, ImprintHandsTheToolEdgesPlacesToTheSheetEdges) {
  QZ_tag_t sheet = Strip();
  QZ_AXIS2_sf_t basis{{{1, 5, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t hole = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(0.5, 1, &basis, &hole), 0);
  const std::vector<QZ_tag_t> toolEdges = kfix::Ask(QZ_BODY_ask_edges, hole);
  ASSERT_EQ(toolEdges.size(), 4u);
  ASSERT_EQ(TWSMPutMapCurveAttribute(toolEdges[1], 3), 0);
  TWTagPairArray map;
  std::vector<QZ_BOX_t> boxes;
  for (size_t i = 0; i < toolEdges.size(); ++i) {
    map.Add(static_cast<int>(900 + i), toolEdges[i]);
    boxes.push_back(ktest::Box(toolEdges[i]));
  }
  TAG_LIST tools;
  tools.add(hole);
  ASSERT_NE(TWSMImprintOnOriginalBendFace(sheet, tools, &map), 0);
  ASSERT_EQ(map.GetSize(), 4);
  for (int i = 0; i < 4; ++i) {
    const int edge = map.GetAt(i).second;
    EXPECT_EQ(map.GetAt(i).first, 900 + i);
    QZ_tag_t body = 0;
    ASSERT_EQ(QZ_EDGE_ask_body(edge, &body), 0) << i;
    EXPECT_EQ(body, sheet) << i;
    const QZ_BOX_t box = ktest::Box(edge);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(box.coord[k], boxes[i].coord[k], 1e-9) << i;
    int kind = 0;
    if (i == 1) {
      ASSERT_EQ(TWSMGetMapCurveKind(edge, &kind), 0);
      EXPECT_EQ(kind, 3);
    } else {
      EXPECT_FALSE(TWSMGetMapCurveAttribute(edge, nullptr)) << i;
    }
  }
}

// A tool edge the map does not hold is a failure; the pairs met before it keep their new edges.
TEST(BendSweeps, EdgeMapRefusesAToolEdgeItDoesNotHold) {
  QZ_tag_t sheet = Strip();
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, sheet);
  ASSERT_EQ(edges.size(), 4u);
  QZ_tag_t target[2] = {edges[0], edges[1]}, tool[2] = {edges[2], edges[3]};
  QZ_imprint_r_t tracking{};
  tracking.target_edges = target;
  tracking.tool_edges = tool;
  tracking.n_target_edges = tracking.n_tool_edges = 2;
  TWTagPairArray kinds;
  TWTagPairArray map;
  map.Add(7, edges[2]);
  EXPECT_EQ(TWSMUpdateEdgeMapFromImprint(tracking, kinds, &map), TW_E_FAIL);
  EXPECT_EQ(map.GetAt(0).second, static_cast<int>(edges[0]));
  EXPECT_EQ(TWSMUpdateEdgeMapFromImprint(tracking, kinds, nullptr), 0);
}

}  // namespace
