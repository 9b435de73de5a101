/*
 * Exercises two operations on bodies: removing faces marked as lying on a bend, and carrying
 * strike line attributes over to faces through a map from curves to edges. The first runs on an L
 * bracket and is judged by face count, volume, and the stationary face and bend list it is handed
 * by address. The second runs on a plain block and is judged by reading the attributes back from
 * the body in groups.
 */
#include "unfold/faces_on_bends.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/strike_lines.h"
#include "sheetmetal_fixtures.h"

namespace {

// A quarter ring between radii 1 and 2, 10 long: pi / 4 * (4 - 1) * 10 = 7.5 pi. The two flats
// make up the other 200 of the bracket's volume.
constexpr double kBendVolume = 7.5 * 3.141592653589793;

TEST(FacesOnBends, WithoutMarkedFacesNothingChanges) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const std::size_t faces = kfix::Ask(QZ_BODY_ask_faces, l.body).size();
  TAG_LIST bends;
  bends.add(l.outerBend);
  int stationary = l.outerFlat1;
  ASSERT_EQ(TWSMHandleFacesOnBend(0, 0, l.body, &stationary, &bends), TW_OK);
  EXPECT_EQ(stationary, l.outerFlat1);
  EXPECT_EQ(bends.to_vector(), (std::vector<int>{l.outerBend}));
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, l.body).size(), faces);
  EXPECT_NEAR(kfix::Volume(l.body), 200.0 + kBendVolume, 1e-6);
}

TEST(FacesOnBends, AListedFaceThatIsNoBendFails) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TAG_LIST bends;
  // A flat face stands in the bend list; the call fails on it although no face of the body is
  // marked.
  bends.add(l.outerFlat1);
  int stationary = l.outerFlat1;
  EXPECT_EQ(TWSMHandleFacesOnBend(0, 0, l.body, &stationary, &bends), TW_E_FAIL);
}

TEST(FacesOnBends, APocketAtTheBendLineIsRemovedAndHealed) {
  const smfix::LBracket l = smfix::MakeLBracket();
  // A pocket x from -4 to 0, y from 3 to 7, z from 0 to 0.5, reaching the outer bend line.
  QZ_tag_t pocket = kbt::Block(4, 4, 0.5, -2, 5, 0);
  ASSERT_EQ(QZ_TEST_boolean(l.body, 1, &pocket, QZ_TEST_subtract_c, QZ_LOGICAL_true), 0);
  std::vector<QZ_tag_t> marked;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, l.body)) {
    const QZ_BOX_t b = ktest::Box(f);
    // Picks faces whose whole box lies within the pocket: its floor at z = 0.5 and its four walls.
    // The bracket's own faces reach past at least one of these limits, and the pocket's open side
    // at z = 0 has no face.
    if (b.coord[0] > -4 - 1e-9 && b.coord[3] < 1e-9 && b.coord[1] > 3 - 1e-9 && b.coord[4] < 7 + 1e-9 &&
        b.coord[5] < 0.5 + 1e-9)
      marked.push_back(f);
  }
  ASSERT_EQ(marked.size(), 5u);
  for (QZ_tag_t f : marked) {
    QZ_tag_t a = 0;
    // The attribute is created without field values; its presence on the face is the mark.
    ASSERT_EQ(QZ_ATTRIB_create_empty(f, KrGetFaceOnBendAttributeDef(), &a), 0);
  }
  TAG_LIST bends;
  bends.add(l.outerBend);
  int stationary = l.outerFlat1;
  ASSERT_EQ(TWSMHandleFacesOnBend(0, 0, l.body, &stationary, &bends), TW_OK);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, l.body).size(), 10u);
  // The pocket took away 4 * 4 * 0.5 = 8, so getting the full volume back shows that it was filled
  // and not just stripped of its faces.
  EXPECT_NEAR(kfix::Volume(l.body), 200.0 + kBendVolume, 1e-6);
  EXPECT_EQ(bends.to_vector(), (std::vector<int>{l.outerBend}));
  // The stationary face is only required to be alive, so its tag may differ from the one passed
  // in, while the bend must keep its tag.
  EXPECT_TRUE(kfix::Alive(stationary));
  for (QZ_tag_t f : marked) EXPECT_FALSE(kfix::Alive(f));
}

// Strike lines carried through a map of curve copies to edges, on a block 4 x 2 x 1 (faces of
// areas 8, 4 and 2): each line goes to the smallest face of each of its curves' edges, once per
// face; a curve the map does not hold carries nothing.
TEST(FacesOnBends, StrikeLinesGoToTheSmallestFaceOfTheirEdges) {
  const QZ_tag_t block = kbt::Block(4, 2, 1, 0, 0, 0);
  // The block is centred in x and y and stands on z = 0, which puts its faces at x = -2 and 2, y =
  // -1 and 1, z = 0 and 1.
  const QZ_tag_t top = kbt::FaceAt(block, 2, 1), bottom = kbt::FaceAt(block, 2, 0);
  const QZ_tag_t xPlus = kbt::FaceAt(block, 0, 2), xMinus = kbt::FaceAt(block, 0, -2);
  const QZ_tag_t yPlus = kbt::FaceAt(block, 1, 1), yMinus = kbt::FaceAt(block, 1, -1);
  const std::map<int, int> edgeOfCurve = {{101, static_cast<int>(smfix::CommonEdge(top, xPlus))},
                                          {102, static_cast<int>(smfix::CommonEdge(top, yPlus))},
                                          {103, static_cast<int>(smfix::CommonEdge(bottom, yPlus))},
                                          {105, static_cast<int>(smfix::CommonEdge(xMinus, yMinus))}};
  for (const auto &[curve, edge] : edgeOfCurve) ASSERT_NE(edge, 0) << curve;
  KrStrikeLineInfo first, second;
  first.featureId = 1;
  second.featureId = 2;
  TWSMStrikeLineCurves lines;
  lines[first] = {101};
  // Curve 104 is left out of the map on purpose. Curves 102 and 103 reach yPlus through different
  // edges, area 4 against 8 both times, so that face is named twice but listed once; 105 picks
  // xMinus, 2 against 4.
  lines[second] = {102, 103, 104, 105};
  ASSERT_EQ(KrMTransferStrikeLineAttributesToImprintedFaces(static_cast<int>(block), lines, edgeOfCurve), TW_OK);
  KrStrikeLineGroups groups;
  ASSERT_EQ(KrGetStrikeLineAttributesFromBodyInGroups(static_cast<int>(block), &groups), 0);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[first].entities, (std::set<int>{static_cast<int>(xPlus)}));
  EXPECT_EQ(groups[second].entities, (std::set<int>{static_cast<int>(yPlus), static_cast<int>(xMinus)}));
}

TEST(FacesOnBends, StrikeLinesThroughADeadEdgeAreRefusedAndSetNothing) {
  const QZ_tag_t block = kbt::Block(4, 2, 1, 0, 0, 0);
  const QZ_tag_t top = kbt::FaceAt(block, 2, 1), xPlus = kbt::FaceAt(block, 0, 2);
  const int edge = static_cast<int>(smfix::CommonEdge(top, xPlus));
  KrStrikeLineInfo line;
  line.featureId = 3;
  TWSMStrikeLineCurves lines;
  lines[line] = {1, 2};
  // Curve 1 leads to a good edge and curve 2 to a tag that names none; the good one must not leave
  // an attribute behind when the call fails.
  EXPECT_NE(KrMTransferStrikeLineAttributesToImprintedFaces(static_cast<int>(block), lines,
                                                            {{1, edge}, {2, edge + 100000}}),
            TW_OK);
  KrStrikeLineGroups groups;
  // Reading a body that has no strike lines still succeeds and gives no groups.
  ASSERT_EQ(KrGetStrikeLineAttributesFromBodyInGroups(static_cast<int>(block), &groups), 0);
  EXPECT_TRUE(groups.empty());
}

}  // namespace
