// The tray the export fuzz program runs on with the newer features: each feature is on it where
// it was asked for, and the part is a valid solid.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cstdint>
#include <cstdlib>

#include "feature_tray.h"
#include "kernel_fixtures.h"
#include "tinsmith/zb_api.h"

namespace feature_tray_test {

namespace {

TEST(FeatureTray, CarriesClosedCornersAHemAndAContourFlange) {
  const featuretray::FeatureTray f = featuretray::MakeFeatureTray();
  ASSERT_EQ(f.status, 0);
  kfix::ExpectValid(f.body);
  // The tray is 208 x 158 over its flanges' outer faces and 40 high; the hem folds out 2R + T
  // from the -x flange and rises R + T above it, the contour flange runs out 30 from the +x
  // flange at its full length, its bend's outer face R + T above the flange's top.
  const QZ_BOX_t box = ktest::Box(f.body);
  const double expected[6] = {-110, -79, 0, 134, 79, 44};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], expected[i], 1e-6) << i;
  // Four side flanges, the hem's fold and the contour flange's bend, each on both layers.
  EXPECT_EQ(f.bends.size(), 6u);
  int32_t *bends = nullptr, count = 0;
  ASSERT_EQ(ZB_api_TWSMGetAllBends(f.body, &bends, &count), 0);
  std::free(bends);
  EXPECT_EQ(count, 12);
  QZ_tag_t body = f.body;
  QZ_ENTITY_delete(1, &body);
}

}  // namespace

}  // namespace feature_tray_test
