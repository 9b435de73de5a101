#include "unfold/corner_open_close.h"

#include <gtest/gtest.h>

#include "base/common.h"
#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "sheetmetal/close_corner_attribute.h"

namespace corner_open_close_test {

namespace {

TEST(CornerOpenClose, BendsWithoutAClosedCornerHaveNothingToOpen) {
  const foldfix::UChannel u = foldfix::MakeChannel(56, 28, 18, 20);
  TAG_LIST bends;
  bends.add(u.outerBendA);
  bends.add(u.outerBendB);
  int changed = 0;
  EXPECT_EQ(TWSMOpenCloseCornersOfBends(&bends, 1, &changed), 0);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(bends.valid_count(), 2);
}

// A role-8 face whose neighbours hold no second role-8 face has no corner to open: nothing
// changes, but the bends across it are reached and join the list with their other-layer faces.
TEST(CornerOpenClose, ARoleEightFaceWithoutItsOppositeOnlyReachesBends) {
  const foldfix::UChannel u = foldfix::MakeChannel(56, 28, 18, 20);
  const QZ_tag_t side = kbt::FaceAt(u.body, 1, 0);  // the y = 0 side touches every bend
  ASSERT_NE(side, 0);
  TAG_LIST bends;
  bends.add(u.outerBendA);
  int changed = 0;
  ASSERT_EQ(TWSMPutCloseCornerAttribute(side, 3), 0);
  EXPECT_EQ(TWSMOpenCloseCornersOfBends(&bends, 1, &changed), 0) << "another role closes nothing";
  EXPECT_EQ(bends.valid_count(), 1);
  ASSERT_EQ(TWSMSetCloseCornerRoleAndValue(side, 8, 0), 0);
  EXPECT_EQ(TWSMOpenCloseCornersOfBends(&bends, 1, &changed), 0);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(bends.valid_count(), 3);
  EXPECT_GE(bends.find(u.outerBendB), 0);
  EXPECT_GE(bends.find(u.innerBendB), 0);
  EXPECT_LT(bends.find(u.innerBendA), 0) << "the other layer of a listed bend is not reached again";
}

}  // namespace

}  // namespace corner_open_close_test
