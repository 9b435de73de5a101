// The tray a host builds with the flange export: a tab 200 x 150 x 2 and a flange outside each of
// its four top edges (inner radius 2, up to z = 40, open corners), measured.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include "kernel_fixtures.h"
#include "sm_parts.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTrayVolume = 60000 + 700 * (72 + 3 * kPi);  // 116997.345

TEST(FlangedTray, FourFlangesOutsideTheOutline) {
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  ASSERT_NE(tray.body, 0);
  EXPECT_EQ(kfix::TypeOf(tray.body), QZ_BODY_type_solid_c);
  EXPECT_EQ(tray.bends.size(), 4u);
  // The bends' end-wall arcs come back from the refold as curves about 4e-5 off their
  // cylinders, which takes some 0.004 off each flange.
  EXPECT_NEAR(kfix::Volume(tray.body), kTrayVolume, 0.02);
  const QZ_BOX_t box = ktest::Box(tray.body);
  const double expected[6] = {-104, -79, 0, 104, 79, 40};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], expected[i], 1e-6) << i;
  kfix::ExpectValid(tray.body);
  QZ_ENTITY_delete(1, &tray.body);
}

// Unbent whole from the bottom face: the flat of the bend allowance, its volume kept by NF 0.5.
TEST(FlangedTray, UnbendsWholeToItsFlat) {
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  ASSERT_EQ(ZB_api_unbend(tray.body, tray.bottom, 2.0, tray.bends.data(), static_cast<uint32_t>(tray.bends.size()), 4,
                          1, 0, 0),
            0);
  EXPECT_NEAR(kfix::Volume(tray.body), kTrayVolume, 0.01);
  const QZ_BOX_t box = ktest::Box(tray.body);
  EXPECT_NEAR(box.coord[3] - box.coord[0], 281.424778, 1e-5);
  EXPECT_NEAR(box.coord[4] - box.coord[1], 231.424778, 1e-5);
  EXPECT_NEAR(box.coord[5] - box.coord[2], 2.0, 1e-9);
  QZ_ENTITY_delete(1, &tray.body);
}

}  // namespace
