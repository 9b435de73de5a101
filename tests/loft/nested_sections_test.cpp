// Nested loft sections made one sheet with holes: concentric circles give the annulus, profiles
// in parallel planes or side by side give nothing; and the inner region of a two-region body.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"
#include "loft/nested_sections.h"
#include "math/tolerances.h"

namespace {

QZ_tag_t CircleWire(double r, double cx, double cz) {
  QZ_CIRCLE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{cx, 0, cz}};
  sf.basis_set.axis = QZ_VECTOR_t{{0, 0, 1}};
  sf.basis_set.ref_direction = QZ_VECTOR_t{{1, 0, 0}};
  sf.radius = r;
  QZ_tag_t c = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &c), 0);
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_EDGE_ask_body(kbt::WireEdge(c, 0, 2 * tw::kPi), &body), 0);
  return body;
}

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
