// Channel C's closed three-bend corner (see channel_c.h) through a change of flange A's bend
// angle, as the host asks for it: the edit opens the corner, develops the bend to its new angle
// and must close the corner again from the marks the opening left.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "channel_c.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/close_corner_attribute.h"
#include "tinsmith/zb_api.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kOpenVolume = 22656 + 588 * kPi;  // the channel before its corner was closed

size_t FacesWithRole(QZ_tag_t body, int wanted) {
  size_t n = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    int role = 0;
    if (TWSMHasCloseCornerAttribute(f, &role) && role == wanted) ++n;
  }
  return n;
}

// The corner of a bend developed to a new angle cannot be closed yet (its patch is not built):
// the edit is refused with the part as it was. Before, the developed bend lost the corner's marks,
// the corner was left open and the edit answered 0.
TEST(ClosedCornerAngleEdit, IsRefusedWhileTheCornerCannotBeClosedAgain) {
  channelc::ChannelC c = channelc::MakeChannelC();
  ASSERT_NE(c.body, 0);
  ASSERT_EQ(channelc::CloseCornerWith106(c), 0);
  const double closed = kfix::Volume(c.body);
  ASSERT_GT(closed, kOpenVolume + 1);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, c.body).size();
  const int32_t bends[1] = {static_cast<int32_t>(c.bendA1)};
  EXPECT_NE(ZB_api_DirectAngleEdit(c.body, channelc::BaseBottom(c.body), 2.0, 100 * kPi / 180, bends, 1, 7, 0), 0);
  EXPECT_NEAR(kfix::Volume(c.body), closed, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, c.body).size(), faces);
  EXPECT_EQ(FacesWithRole(c.body, 8), 3u);
  EXPECT_EQ(FacesWithRole(c.body, 10), 0u);
  kfix::ExpectValid(c.body);
  QZ_ENTITY_delete(1, &c.body);
}

}  // namespace
