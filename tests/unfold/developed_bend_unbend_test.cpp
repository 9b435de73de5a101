// Bends on general surfaces through the unbend and the rebend exports, measured on the flat and
// on the part folded back.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "drs_fixtures.h"
#include "kernel_fixtures.h"
#include "tinsmith/zb_api.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDRSBracketVolume = 10 * (20 + 0.75 * kPi);
constexpr double kFlatLength = 20 + 0.75 * kPi;

class DevelopedBendUnbend : public ::testing::TestWithParam<int> {};

TEST_P(DevelopedBendUnbend, TheBracketLiesFlatWithTheDevelopedLengthBetweenItsEnds) {
  const smfix::LBracket l = drsfix::MakeDRSLBracket();
  const int32_t bends[1] = {l.outerBend};
  ASSERT_EQ(ZB_api_unbend(l.body, l.outerFlat1, 1.0, bends, 1, GetParam(), 1, 0, 0), 0);
  EXPECT_EQ(kfix::TypeOf(l.body), QZ_BODY_type_solid_c);
  kfix::ExpectValid(l.body);
  EXPECT_NEAR(kfix::Volume(l.body), kDRSBracketVolume, 1e-4);
  const QZ_BOX_t b = ktest::Box(l.body);
  EXPECT_NEAR(b.coord[3] - b.coord[0], kFlatLength, 1e-4);
  EXPECT_NEAR(b.coord[5] - b.coord[2], 1.0, 1e-6);
  // The bend's boundary sheet is filled from a wire; the gap of its fitted stand-in surface (7e-4)
  // must not stay in the flat's vertices.
  for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, l.body)) {
    double precision = 0;
    ASSERT_EQ(QZ_VERTEX_ask_precision(v, &precision), 0);
    EXPECT_LE(precision, 1e-5) << "vertex " << v;
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, DevelopedBendUnbend, ::testing::Values(3, 4));

}  // namespace
