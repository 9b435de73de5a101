// The tray closed with treatment 106 (gap 0.2) at an older compute version (6) and at a newer one
// (7): both corners carry the same roles and vectors, and the unbend, as the export runs it,
// develops both into the same flat, the older corners through their own cut (a mitre sheet, the
// stored vectors being of equal length) and the newer ones through their re-creation.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sm_parts.h"
#include "taglist/tag_list.h"
#include "tinsmith/zb_api.h"
#include "tray_corners.h"
#include "unfold/unbend_driver.h"

namespace closed_tray_older_corners_test {

namespace {


class ClosedTrayOfVersion : public ::testing::TestWithParam<int> {};

// Before, a version-6 corner was left open in the flat of the first bend: its flat piece then
// overlapped the neighbouring bends, the join left empty loops on their faces, and the unbend
// failed at the second bend (0x80004005).
TEST_P(ClosedTrayOfVersion, UnbendDevelopsTheClosedCorners) {
  const int version = GetParam();
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  std::vector<TWSMID> ids;
  for (QZ_tag_t b : tray.bends) ids.push_back(foldfix::IdOf(b));
  const TWSMID bottomId = foldfix::IdOf(tray.bottom);
  const std::vector<int32_t> edges = TrayCornerEdges(tray);
  ASSERT_EQ(edges.size(), 4u);
  double diameter = 0;
  ASSERT_EQ(ZB_api_close_corner(tray.body, edges.data(), 4, 103, 2.0, 106, &diameter, 0.2, 0, version, 0, 0, 0, 0, 0, 0,
                                0, 0, nullptr, 0),
            0);
  // 60000 + 700 (72 + 3 pi) + 4 x 1.8 (144 + 56/3 - 12 sqrt 3 + 16 pi / 3): the bent strips' fill.
  EXPECT_NEAR(kfix::Volume(tray.body), 118139.53254066, 1e-6);
  TAG_LIST bends, bottom;
  for (const TWSMID &id : ids) {
    TAG_LIST found;
    ASSERT_TRUE(TWSMConvertIDtoFace(tray.body, id, &found));
    ASSERT_EQ(found.valid_count(), 1);
    bends.add(found.to_vector().front());
  }
  ASSERT_TRUE(TWSMConvertIDtoFace(tray.body, bottomId, &bottom));
  ASSERT_EQ(bottom.valid_count(), 1);

  int body = tray.body, slot = 0;
  const PartOutcome done = TWSMUnbendDriver(&body, bottom.to_vector().front(), 2.0, &bends, 0, kTWSMUnbendFeatureType,
                                            0, 1, &slot, version, 0, 0, 0);
  ASSERT_EQ(done.GetStatus(), 0);
  EXPECT_NEAR(kfix::Volume(body), 118143.94137517, 1e-6);
  const QZ_BOX_t box = ktest::Box(body);
  EXPECT_NEAR(box.coord[3] - box.coord[0], 281.42477796, 1e-6);
  EXPECT_NEAR(box.coord[4] - box.coord[1], 231.42477796, 1e-6);
  EXPECT_NEAR(box.coord[2], 0.0, 1e-9);
  EXPECT_NEAR(box.coord[5], 2.0, 1e-9);
  kfix::ExpectValid(body);
  EXPECT_EQ(kfix::SolidRegions(body), 1);
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, body);
  EXPECT_EQ(faces.size(), 30u);
  for (QZ_tag_t f : faces) EXPECT_EQ(ktest::SurfaceClass(f), QZ_CLASS_plane) << f;
  QZ_ENTITY_delete(1, &body);
}

INSTANTIATE_TEST_SUITE_P(ComputeVersions, ClosedTrayOfVersion, ::testing::Values(6, 7));

}  // namespace

}  // namespace closed_tray_older_corners_test
