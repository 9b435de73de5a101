// The faces of channel C's three-bend corner (see channel_c.h) by their places round the wall
// bend, the wall bend found as the middle one of the three, and the corner's faces sorted by
// their neighbours, open and closed.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <vector>

#include "base/common.h"
#include "bendedit/bend_removal.h"
#include "bendedit/history_free_corners.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/monikers.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/face_edge_relations.h"
#include "channel_c.h"
#include "kernel_fixtures.h"
#include "sheetmetal/three_bend_corner_faces.h"
#include "sm_parts.h"

namespace three_bend_corner_faces_test {

namespace {

class ThreeBendCornerFaces : public channelc::ChannelCTest {
 protected:
  void SetUp() override {
    channelc::ChannelCTest::SetUp();
    if (HasFatalFailure()) return;
    wallEnd_ = smparts::PlaneFace(c_.body, 0, 100);
    endA_ = smparts::PlaneFace(c_.body, 1, 60);
    endB_ = smparts::PlaneFace(c_.body, 2, 4);
    ASSERT_NE(wallEnd_, 0);
    ASSERT_NE(endA_, 0);
    ASSERT_NE(endB_, 0);
  }
  QZ_tag_t wallEnd_ = 0, endA_ = 0, endB_ = 0;  // the thickness faces at x = 100, y = 60, z = 4
};

// Open corner: the faces across the bends' end arcs and across the wall bend's corner arc.
TEST_F(ThreeBendCornerFaces, OpenCornerFacesRoundTheWallBend) {
  int roleEight[4] = {1, 1, 1, 1}, corner[3] = {0, 0, 0}, side[4] = {0, 0, 0, 0}, planar[2] = {0, 0};
  ASSERT_EQ(TWSMFindCloseCornerFacesAtBend(c_.bendA1, c_.bendB1, c_.wallOuter, roleEight, corner, side, planar), 0);
  EXPECT_EQ(corner[0], endA_);
  EXPECT_EQ(corner[1], endB_);
  EXPECT_EQ(corner[2], wallEnd_);
  for (int f : roleEight) EXPECT_EQ(f, 0);
}

// A second bend with no sheet face of its own next to the middle bend is no three-bend corner:
// every output is zero.
TEST_F(ThreeBendCornerFaces, OneSidedMiddleBendIsRefused) {
  int roleEight[4] = {1, 1, 1, 1}, corner[3] = {1, 1, 1}, side[4] = {1, 1, 1, 1}, planar[2] = {1, 1};
  EXPECT_EQ(TWSMFindCloseCornerFacesAtBend(c_.bendA1, c_.bendA1, c_.wallOuter, roleEight, corner, side, planar),
            TW_E_INVALIDARG);
  for (int f : roleEight) EXPECT_EQ(f, 0);
  for (int f : corner) EXPECT_EQ(f, 0);
  for (int f : side) EXPECT_EQ(f, 0);
  for (int f : planar) EXPECT_EQ(f, 0);
}

// The wall bend is the one whose sheet faces touch both others; the flanges' layer-1 bends are
// inner bends, so all three answer on the other layer.
TEST_F(ThreeBendCornerFaces, MiddleBendOfTheThree) {
  TAG_LIST faces;
  faces.add(wallEnd_);
  faces.add(endA_);
  faces.add(endB_);
  int middle = 0, others[2] = {0, 0};
  ASSERT_EQ(TWSMFindMiddleBendOf3BendCorner(&faces, &middle, others), 0);
  EXPECT_EQ(middle, c_.wallInner);
  EXPECT_EQ(others[0], c_.bendA2);
  EXPECT_EQ(others[1], c_.bendB2);
  TAG_LIST two;
  two.add(endA_);
  EXPECT_EQ(TWSMFindMiddleBendOf3BendCorner(&two, &middle, others), TW_E_INVALIDARG);
}

// The outputs of one collection, zero-filled apart from what the call writes.
struct Collected {
  int atBends[3] = {9, 9, 9}, bends[3] = {9, 9, 9}, atFaces[4] = {9, 9, 9, 9}, layerFaces[4] = {9, 9, 9, 9};
  int outer = 9, inner = 9, planarJoin = 9, curvedJoin = 9, sides[2] = {9, 9};
  int Run(TAG_LIST *faces) {
    return TWSMCollect3BendCornerFaces(
        {faces, atBends, bends, atFaces, layerFaces, &outer, &inner, &planarJoin, &curvedJoin, sides});
  }
};

int CommonEdge(QZ_tag_t a, QZ_tag_t b) {
  int edge = 0;
  EXPECT_EQ(TWSMFindCommonEdgeOfFaces(static_cast<int>(a), static_cast<int>(b), &edge), 0);
  return edge;
}

// Open corner: each thickness face touches two bends and pairs with the outer one; the flange
// bends' end faces, planar between two plain flange faces, are the side faces. Marked as corner
// edges, the wall end's inner arc pairs it with the inner wall bend, and flange A's end meets
// its flange at a corner edge: that face pairs with the layer-1 flange face instead.
TEST_F(ThreeBendCornerFaces, CollectedFacesOfTheOpenCorner) {
  TAG_LIST faces;
  for (QZ_tag_t f : {wallEnd_, endA_, endB_}) faces.add(f);
  Collected open;
  ASSERT_EQ(open.Run(&faces), 0);
  EXPECT_THAT(open.atBends, testing::ElementsAre(wallEnd_, endA_, endB_));
  EXPECT_THAT(open.bends, testing::ElementsAre(c_.wallOuter, c_.bendA2, c_.bendB2));
  EXPECT_THAT(open.atFaces, testing::ElementsAre(0, 0, 0, 0));
  EXPECT_THAT(open.sides, testing::ElementsAre(endA_, endB_));
  EXPECT_EQ(open.outer + open.inner + open.planarJoin + open.curvedJoin, 0);

  ASSERT_EQ(TWSMPutCloseCornerAttribute(static_cast<int>(c_.innerArc), 3), 0);
  ASSERT_EQ(TWSMPutCloseCornerAttribute(CommonEdge(endA_, c_.flangeA1), 3), 0);
  Collected marked;
  ASSERT_EQ(marked.Run(&faces), 0);
  EXPECT_THAT(marked.atBends, testing::ElementsAre(wallEnd_, endB_, 0));
  EXPECT_THAT(marked.bends, testing::ElementsAre(c_.wallInner, c_.bendB2, 0));
  EXPECT_THAT(marked.atFaces, testing::ElementsAre(endA_, 0, 0, 0));
  EXPECT_THAT(marked.layerFaces, testing::ElementsAre(c_.flangeA1, 0, 0, 0));
  EXPECT_THAT(marked.sides, testing::ElementsAre(endB_, 0));
}

// Closed with 106 (option set): of the three role-8 faces, the curved one on the flanges' outer
// bends and the inner wall bend is the outer corner face (its outer bends become the bends), the
// one whose last bend read is inner is the inner corner face and keeps them, and the planar one
// joins the two. A dead face in the list fails the walk; a missing output is refused.
TEST_F(ThreeBendCornerFaces, CollectedFacesOfTheClosedCorner) {
  ASSERT_EQ(channelc::CloseCornerWith106(c_), 0);
  TAG_LIST faces;
  int planar = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, c_.body)) {
    int role = 0;
    if (!TWSMHasCloseCornerAttribute(static_cast<int>(f), &role) || role != 8) continue;
    faces.add(f);
    if (TWVYIsPlanar(static_cast<int>(f))) planar = static_cast<int>(f);
  }
  ASSERT_EQ(faces.valid_count(), 3);
  Collected closed;
  ASSERT_EQ(closed.Run(&faces), 0);
  EXPECT_NE(closed.outer, 0);
  EXPECT_NE(closed.inner, 0);
  EXPECT_NE(TWSMIsFaceOfEntity(closed.outer, static_cast<int>(c_.bendB2)), 0);
  EXPECT_NE(TWSMIsFaceOfEntity(closed.inner, static_cast<int>(c_.bendA1)), 0);
  EXPECT_THAT(closed.bends, testing::ElementsAre(c_.bendB2, c_.bendA2, 0));
  EXPECT_EQ(closed.planarJoin, planar);
  EXPECT_EQ(closed.curvedJoin, 0);
  EXPECT_THAT(closed.atBends, testing::ElementsAre(0, 0, 0));
  EXPECT_THAT(closed.sides, testing::ElementsAre(0, 0));

  TAG_LIST withDead = faces;
  withDead.add(999999);
  EXPECT_EQ(Collected().Run(&withDead), TW_E_FAIL);
  Collected missing;
  EXPECT_EQ(TWSMCollect3BendCornerFaces({&faces, missing.atBends, missing.bends, missing.atFaces, missing.layerFaces,
                                         &missing.outer, nullptr, &missing.planarJoin, &missing.curvedJoin,
                                         missing.sides}),
            TW_E_INVALIDARG);
}

// A sheet copy of the closed corner and the faces beside it carries the corner faces' names: with
// the names taken off the corner faces in the part, the copy puts each one's own name back.
TEST_F(ThreeBendCornerFaces, NamesComeBackFromTheSheetCopy) {
  ASSERT_EQ(channelc::CloseCornerWith106(c_), 0);
  std::vector<int> corner, around;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, c_.body)) {
    int role = 0;
    if (TWSMHasCloseCornerAttribute(static_cast<int>(f), &role) && role == 8) corner.push_back(static_cast<int>(f));
  }
  ASSERT_EQ(corner.size(), 3u);
  // The channel's faces carry no names: each corner face gets one of its own.
  for (size_t i = 0; i < corner.size(); ++i) ASSERT_EQ(KrMReplaceMonikerName(corner[i], 3, 700 + static_cast<int>(i), 0), 0);
  for (int f : corner) {
    if (std::find(around.begin(), around.end(), f) == around.end()) around.push_back(f);
    for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, f))
      for (QZ_tag_t g : kfix::Ask(QZ_EDGE_ask_faces, e))
        if (std::find(around.begin(), around.end(), static_cast<int>(g)) == around.end())
          around.push_back(static_cast<int>(g));
  }
  CTWScratchBody sheet;
  ASSERT_EQ(TWSMMakeOneSheetOfFaces(around, "TWSTSMRemoveCloseCorner", &sheet), 0);
  TAG_LIST sheetCorner, bodyCorner;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, sheet.Get())) {
    int role = 0;
    if (TWSMHasCloseCornerAttribute(static_cast<int>(f), &role) && role == 8) sheetCorner.add(static_cast<int>(f));
  }
  ASSERT_EQ(sheetCorner.valid_count(), 3);
  std::map<int, std::vector<int>> before;
  for (int f : corner) {
    bodyCorner.add(f);
    KrMMonikerName name{};
    ASSERT_GE(KrMGetMoniker(f, &name), 0) << f;
    before[f] = {name.kind, name.value, name.extra};
    ASSERT_EQ(KrMRemoveMoniker(f, 0), 0);
  }
  ASSERT_EQ(CopyMonikeAttributesUsingSheetBodyForCorner(1, &sheetCorner, &bodyCorner, TWSMCornerBendMap{}), 0);
  for (const auto &[face, name] : before) {
    KrMMonikerName now{};
    EXPECT_GE(KrMGetMoniker(face, &now), 0) << face;
    EXPECT_EQ((std::vector<int>{now.kind, now.value, now.extra}), name) << face;
  }
}

}  // namespace

}  // namespace three_bend_corner_faces_test
