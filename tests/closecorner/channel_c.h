// Channel C, a three-bend corner built with kernel calls: base x 0..100, y 0..60, z 0..2; a wall
// bent up outside the outline along y = 60 (axis y = 60, z = 4) to z = 40; flange A bent down
// along the base's x = 100 edge (axis x = 100, z = -2) to z = -20; flange B bent out along the
// wall's x = 100 edge (axis x = 100, y = 66, z from 4 to 40) to y = 84. Inner radius 2,
// thickness 2, neutral factor 0.5; both flanges on x 102..104. Layer 1 runs over the base's
// bottom, the wall's y = 64 face and both flanges' x = 102 faces.
#pragma once

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <vector>

#include "kernel_fixtures.h"

namespace channelc {

struct ChannelC {
  QZ_tag_t body = 0;
  QZ_tag_t wallOuter = 0, wallInner = 0;    // the wall bend: radius 4 (layer 1) and 2
  QZ_tag_t bendA1 = 0, bendA2 = 0;          // flange A's bend: radius 2 (layer 1) and 4
  QZ_tag_t bendB1 = 0, bendB2 = 0;          // flange B's bend: radius 2 (layer 1) and 4
  QZ_tag_t flangeA1 = 0, flangeB1 = 0;      // the flanges' x = 102 faces
  QZ_tag_t outerArc = 0, innerArc = 0;      // arcs of the wall bend's end face at x = 100
};

// 0 members when a step fails.
ChannelC MakeChannelC();

// Closes the three-bend corner at the wall bend's outer arc with treatment 106, option set, as the
// corner driver runs it (compute version 7); the driver's status.
int CloseCornerWith106(const ChannelC &c);

// The host's close-corner request on the wall bend's outer arc, as ZB_api_close_corner takes it
// (closure 103, thickness 2, compute version 7, nothing else set); its status.
int HostCloseCorner(const ChannelC &c, int treatment, double *diameter);

// The base's bottom face (z = 0 over x 0..100, y 0..60), the face held still by unbends; 0 when
// the body has none.
QZ_tag_t BaseBottom(QZ_tag_t body);

// A flange end face turned square to (0, 1, 1): its level y + z and its corner points.
struct MitredEnd {
  double level = 0;
  std::vector<std::array<double, 3>> corners;
};
// The body's mitred end faces, lowest level first.
std::vector<MitredEnd> MitredEnds(QZ_tag_t body);

// The wall bend's outer corner arc at x = 100 cut at 30 and 60 degrees from the base into three
// edges: from the base's corner (100, 60, 0), the middle one, and the one ending at the wall's
// mold line (100, 64, 4). 0 members when a cut fails.
struct WallArcPieces {
  QZ_tag_t atBase = 0, middle = 0, atWall = 0;
};
WallArcPieces SplitWallCornerArc(const ChannelC &c);

// A fresh channel C for each test, deleted after it. A derived set-up calls this one first and
// returns on its fatal failure.
class ChannelCTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = MakeChannelC();
    ASSERT_NE(c_.body, 0);
  }
  void TearDown() override {
    if (kfix::Alive(c_.body)) QZ_ENTITY_delete(1, &c_.body);
  }
  ChannelC c_;
};

}  // namespace channelc
