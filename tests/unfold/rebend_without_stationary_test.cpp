// The rebend with nothing held still, on the demo's tray unbent through the export.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sm_parts.h"
#include "taglist/tag_list.h"
#include "tinsmith/zb_api.h"
#include "unfold/rebend_driver.h"

namespace rebend_without_stationary_test {

namespace {

constexpr double kTrayVolume = 116997.344573;  // 60000 + 700 (72 + 3 pi)

// The flat bend faces of the unbent tray, found again by the ids its folded bends had.
struct UnbentTray {
  QZ_tag_t body = 0;
  QZ_tag_t bottom = 0;
  TAG_LIST bends;
};
UnbentTray Unbent() {
  UnbentTray out;
  smparts::Tray tray = smparts::MakeTray(0);
  std::vector<TWSMID> ids;
  for (QZ_tag_t b : tray.bends) ids.push_back(foldfix::IdOf(b));
  const TWSMID bottomId = foldfix::IdOf(tray.bottom);
  if (!tray.body || ZB_api_unbend(tray.body, tray.bottom, 2.0, tray.bends.data(),
                                  static_cast<uint32_t>(tray.bends.size()), 4, 0, 0, 0))
    return out;
  for (const TWSMID &id : ids) {
    TAG_LIST found;
    if (!TWSMConvertIDtoFace(tray.body, id, &found) || found.valid_count() == 0) return out;
    out.bends.add(found.to_vector().front());
  }
  TAG_LIST bottom;
  if (!TWSMConvertIDtoFace(tray.body, bottomId, &bottom) || bottom.valid_count() == 0) return out;
  out.bottom = bottom.to_vector().front();
  out.body = tray.body;
  return out;
}

TEST(RebendWithoutStationaryEntity, TheUnbentTrayFoldsBackAboutWhereItLies) {
  for (unsigned version : {1u, 4u}) {
    SCOPED_TRACE(testing::Message() << "version " << version);
    UnbentTray tray = Unbent();
    ASSERT_NE(tray.body, 0);
    ASSERT_EQ(tray.bends.valid_count(), 4);
    int body = tray.body;
    ASSERT_EQ(TWSMRebendWithoutStationaryEntity(&tray.bends, 2.0, 0, 31, version, 0, 0, &body, 0, 0), TW_OK);
    EXPECT_NEAR(kfix::Volume(body), kTrayVolume, 1e-9 * kTrayVolume);
    // The tab stayed where the unbend left it (its own frame), the flanges stand up 40 from it.
    const QZ_BOX_t box = ktest::Box(body);
    const double expected[6] = {-104, -79, 0, 104, 79, 40};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], expected[i], 1e-7) << i;
    kfix::ExpectValid(body);
    QZ_ENTITY_delete(1, &body);
  }
}

// A host that undoes a rebend (back to a mark made on the flat) and rebends again gets the same
// tray every time: nothing the rebend builds may outlive the undo.
TEST(RebendAfterUndo, TheFlatRebendsAgainAfterEachUndo) {
  UnbentTray tray = Unbent();
  ASSERT_NE(tray.body, 0);
  ASSERT_NE(tray.bottom, 0);
  const std::vector<int> bends = tray.bends.to_vector();
  const double flat = kfix::Volume(tray.body);
  QZ_tag_t partition = 0, mark = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), QZ_ERROR_no_errors);
  ASSERT_EQ(QZ_PARTITION_make_pmark(partition, &mark), QZ_ERROR_no_errors);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(ZB_api_rebend(bends.data(), static_cast<uint32_t>(bends.size()), tray.bottom, 2.0, tray.body, 4, 1, 0, 0),
              0);
    EXPECT_NEAR(kfix::Volume(tray.body), kTrayVolume, 1e-9 * kTrayVolume);
    EXPECT_NEAR(ktest::Box(tray.body).coord[5] - ktest::Box(tray.body).coord[2], 40, 1e-7);
    ASSERT_EQ(QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), QZ_ERROR_no_errors);
    EXPECT_NEAR(kfix::Volume(tray.body), flat, 1e-9 * flat);
  }
}

TEST(RebendWithoutStationaryEntity, NoBendsOrNoBodyFail) {
  UnbentTray tray = Unbent();
  ASSERT_NE(tray.body, 0);
  const double flat = kfix::Volume(tray.body);
  TAG_LIST none;
  int body = tray.body;
  EXPECT_EQ(TWSMRebendWithoutStationaryEntity(&none, 2.0, 0, 31, 1, 0, 0, &body, 0, 0), TW_E_FAIL);
  EXPECT_EQ(TWSMRebendWithoutStationaryEntity(&tray.bends, 2.0, 0, 31, 4, 0, 0, nullptr, 0, 0), TW_E_FAIL);
  EXPECT_EQ(TWSMRebendWithoutStationaryEntity(nullptr, 2.0, 0, 31, 4, 0, 0, &body, 0, 0), TW_E_FAIL);
  EXPECT_EQ(body, tray.body);
  EXPECT_NEAR(kfix::Volume(tray.body), flat, 1e-9 * flat);
  QZ_ENTITY_delete(1, &tray.body);
}

}  // namespace

}  // namespace rebend_without_stationary_test
