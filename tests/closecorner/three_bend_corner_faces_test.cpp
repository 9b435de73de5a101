// The faces of channel C's open three-bend corner (see channel_c.h) by their places round the
// wall bend, and the wall bend found as the middle one of the three.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include "base/common.h"
#include "channel_c.h"
#include "kernel_fixtures.h"
#include "sheetmetal/three_bend_corner_faces.h"
#include "sm_parts.h"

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

}  // namespace
