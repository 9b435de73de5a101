/*
 * Checks that a close-corner attribute written to a plate face reads back as two vectors, and that
 * the read fails before the attribute exists.
 */
#include "closecorner/corner_vectors.h"

#include <gtest/gtest.h>

#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal_fixtures.h"

namespace corner_vectors_test {

namespace {

TEST(CloseCornerVectors, TheFirstSixStoredDoublesAreTheTwoVectors) {
  const smfix::Plate p = smfix::MakePlate();
  TWVector3 a{}, b{};
  EXPECT_FALSE(TWSMGetCloseCornerVectors(p.bottom, &a, &b));
  ASSERT_EQ(TWSMPutCloseCornerAttributeWithVectors(p.bottom, 1, 1, 2, 3, 4, 5, 6), 0);
  ASSERT_TRUE(TWSMGetCloseCornerVectors(p.bottom, &a, &b));
  // The doubles 1 to 6 split as (1,2,3) and (4,5,6), so a.z and b.x pin the boundary between the
  // vectors.
  EXPECT_EQ(a.z, 3);
  EXPECT_EQ(b.x, 4);
  EXPECT_EQ(b.z, 6);
}

}  // namespace

}  // namespace corner_vectors_test
