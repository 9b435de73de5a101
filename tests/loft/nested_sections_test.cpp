// Nested loft sections made one sheet with holes: concentric circles give the annulus, profiles
// in parallel planes or side by side give nothing; and the inner region of a two-region body.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"
#include "loft_wires.h"
#include "loft/nested_sections.h"
#include "math/tolerances.h"

namespace nested_sections_test {

namespace {

using loftwires::CircleWire;

TEST(LoftNestedSections, ConcentricCirclesGiveTheAnnulus) {
  const int sections[2] = {static_cast<int>(CircleWire(10, 0, 0)), static_cast<int>(CircleWire(20, 0, 0))};
  int sheet = 0;
  ASSERT_EQ(KrMHandleNestedSections(2, sections, &sheet), 0);
  ASSERT_NE(sheet, 0);
  EXPECT_EQ(kfix::TypeOf(sheet), QZ_BODY_type_sheet_c);
  EXPECT_NEAR(kbt::Area(sheet), 300 * tw::kPi, 1e-6);
  // The sections themselves are untouched.
  for (int s : sections) EXPECT_EQ(kfix::TypeOf(s), QZ_BODY_type_wire_c);
}

TEST(LoftNestedSections, ParallelPlanesSideBySideAndOpenProfilesGiveNothing) {
  struct Case {
    int a, b;
  } cases[] = {
      {static_cast<int>(CircleWire(20, 0, 0)), static_cast<int>(CircleWire(10, 0, 1e-3))},
      {static_cast<int>(CircleWire(10, 0, 1e-3)), static_cast<int>(CircleWire(20, 0, 0))},
      {static_cast<int>(CircleWire(5, 0, 0)), static_cast<int>(CircleWire(5, 30, 0))},
      {static_cast<int>(CircleWire(20, 0, 0)), static_cast<int>(kbt::PolylineWire({{0, 0, 0}, {1, 0, 0}}))},
  };
  for (const Case &c : cases) {
    const int sections[2] = {c.a, c.b};
    int sheet = -1;
    EXPECT_EQ(KrMHandleNestedSections(2, sections, &sheet), 0);
    EXPECT_EQ(sheet, 0);
  }
}

TEST(LoftNestedSections, InnerRegionNeedsExactlyTwoRegions) {
  const QZ_tag_t pieces =
      kbt::Combine(kbt::Block(10, 10, 10, 0, 0, 0), kbt::Block(10, 10, 10, 50, 0, 0), QZ_boolean_unite_c);
  ASSERT_EQ(kfix::SolidRegions(pieces), 2);
  EXPECT_EQ(KrMMakeInnerRegionSolid(pieces), KrMNotTwoRegions);
}

}  // namespace

}  // namespace nested_sections_test
