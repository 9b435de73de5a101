#include "unfold/corner_open_close.h"

#include <gtest/gtest.h>

#include "base/common.h"
#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "sheetmetal/close_corner_attribute.h"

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

// A corner that cannot be reopened yet must stop the unbend rather than be unfolded closed.
TEST(CornerOpenClose, ABendNextToAClosedCornerFails) {
  const foldfix::UChannel u = foldfix::MakeChannel(56, 28, 18, 20);
  const QZ_tag_t side = kbt::FaceAt(u.body, 1, 0);  // the y = 0 side touches every bend
  ASSERT_NE(side, 0);
  TAG_LIST bends;
  bends.add(u.outerBendA);
  int changed = 0;
  ASSERT_EQ(TWSMPutCloseCornerAttribute(side, 3), 0);
  EXPECT_EQ(TWSMOpenCloseCornersOfBends(&bends, 1, &changed), 0) << "another role closes nothing";
  ASSERT_EQ(TWSMSetCloseCornerRoleAndValue(side, 8, 0), 0);
  EXPECT_EQ(TWSMOpenCloseCornersOfBends(&bends, 1, &changed), TW_E_FAIL);
  EXPECT_EQ(changed, 0);
}

}  // namespace
