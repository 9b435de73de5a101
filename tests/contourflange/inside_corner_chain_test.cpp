// Giving a flange's end faces the surface of a relief slot's wall, as the trim round an inside
// corner does in the flat: the new end is measured, and a surface the body cannot take is refused
// with the body left as it was. And the chain round an inside corner through its export.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "contour_test_parts.h"
#include "contourflange/relief_trim.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "tinsmith/zb_api.h"

namespace inside_corner_chain_test {

namespace {

// The plate x 0..10, y 0..10, z 0..2 has its end face x = 0 given the plane of a face of another
// block: inside the plate the end moves there; past the far end x = 10 the plate would be turned
// inside out, which the kernel's check refuses on both of the trim's ways.
TEST(ReliefSurfaceReplacement, EndFaceTakesTheWallPlaneOrIsRefused) {
  const struct {
    const char *name;
    double wallAt;  // the other block's face x = wallAt
    int status;
    double volume;
  } cases[] = {
      {"inside the plate", 4, TW_OK, 120},
      {"past the far end", 20, TW_E_FAIL, 200},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t plate = kbt::Block(10, 10, 2, 5, 5, 0);
    const QZ_tag_t wall = kbt::Block(2, 2, 2, c.wallAt - 1, 5, 0);
    const QZ_tag_t end = kbt::FaceAt(plate, 0, 0), relief = kbt::FaceAt(wall, 0, c.wallAt);
    ASSERT_TRUE(end && relief);
    const snap::Part before = snap::Take(plate);
    EXPECT_EQ(TWSMReplaceFacesWithSurfaceOf({static_cast<int>(end)}, static_cast<int>(relief)), c.status);
    EXPECT_NEAR(kfix::Volume(plate), c.volume, 1e-9 * c.volume);
    kfix::ExpectValid(plate);
    if (c.status != TW_OK) {
      EXPECT_EQ(snap::Diff(before, snap::Take(plate)), "");
    }
  }
}

// A chain round the inside corner of the L tab (T 2, R 2, NF 0.5, version 8, data-model code 175):
// the profile straight up 38 from (50, 0, 2), the connect edge y = 0 to the corner, then x = 0.
// The chain cuts a square slot at the corner (W 2, depth 2 past the setback 2 / sin(pi / 4)) and
// trims each flange in the flat along the slot's wall, so that the two flat flanges do not overlap:
// folded, each wall ends on a plane slanted 45 degrees up and away from the corner (x - z = sqrt 2
// less the developed bend and wall start). Volume by the flat: a flange's section at developed
// length s (from the bend's start y = -2) runs from x = sqrt 2 - 2 + s to 50; the bend (3 pi / 2
// developed) takes T ds of volume for every ds as a flat strip does, as NF is 0.5.
TEST(InsideCornerChain, MeasuredThroughTheExport) {
  const QZ_tag_t tab = cftest::LTab();
  ASSERT_TRUE(tab);
  const QZ_tag_t a = cftest::EdgeBetween(tab, {50, 0, 2}, {0, 0, 2}), b = cftest::EdgeBetween(tab, {0, 0, 2}, {0, 50, 2});
  ASSERT_TRUE(a && b);
  std::vector<int32_t> ids{static_cast<int32_t>(a), static_cast<int32_t>(b)}, tokens{500, 501};
  ASSERT_EQ(ZB_api_TokenizeEntities(ids.data(), 2, tokens.data(), 0), 0);
  const QZ_tag_t profile = cftest::SegmentedProfile({{50, 0, 2}, {50, 0, 40}});
  const int32_t chain[1] = {static_cast<int32_t>(b)};
  ASSERT_EQ(ZB_api_chained_contour_flange(tab, profile, a, chain, 1, 2, 2, 0, 2, 1, 0, 0, 50, 13, 0, 0.5, 51, 2, 2, 56,
                                          44, 76, 76, 0, 0, 0, 0, 0, 0, 0, 175, 0, 8, 0, 2, 0, nullptr, 0, nullptr),
            0);
  kfix::ExpectValid(tab);
  const double r2 = std::sqrt(2.0);
  // The integral of (c - y) dy from y0 to y1.
  const auto run = [](double c, double y0, double y1) { return c * (y1 - y0) - (y1 * y1 - y0 * y0) / 2; };
  const double bend = 3 * M_PI / 2;
  const double flange = 2 * (-run(50 - r2, -2, 0) + run(52 - r2, 0, bend) + run(50 - r2, bend - 2, bend + 34));
  const double slot = 2 * (3 + 4 * r2 + 4e-6);
  EXPECT_NEAR(kfix::Volume(tab), 15000 - slot + 2 * flange, 1e-9 * 19508.9);
  const QZ_BOX_t box = ktest::Box(tab);
  EXPECT_NEAR(box.coord[3], 50, 1e-6);
  EXPECT_NEAR(box.coord[4], 50, 1e-6);
  EXPECT_NEAR(box.coord[5], 40, 1e-6);
  // The slanted wall ends: the first wall's top (developed y = -2 + 3 pi / 2 + 36) runs from
  // x = sqrt 2 + 3 pi / 2 + 34 to 50.
  bool slanted = false;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, tab)) {
    const QZ_BOX_t fb = ktest::Box(f);
    if (std::fabs(fb.coord[2] - 40) < 1e-7 && std::fabs(fb.coord[5] - 40) < 1e-7 && fb.coord[1] > -1e-7 &&
        fb.coord[3] > 45)
      slanted = std::fabs(fb.coord[0] - (r2 + bend + 34)) < 1e-6;
  }
  EXPECT_TRUE(slanted);
}

}  // namespace

}  // namespace inside_corner_chain_test
