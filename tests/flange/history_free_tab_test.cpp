// The history-free tab through its export and directly: a profile x 0..100, y 0..60 swept by 2,
// the plate it hands back for history-free editing, and a second plate joined at x 100..150.
#include "flange/history_free_tab.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <string>

#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/sync_data.h"
#include "sheetmetal/temp_index_attribute.h"
#include "tinsmith/zb_api.h"

namespace history_free_tab_test {

namespace {

QZ_tag_t Profile(double x0, double x1, double y0 = 0, double y1 = 60) {
  const QZ_AXIS2_sf_t basis{{{(x0 + x1) / 2, (y0 + y1) / 2, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(x1 - x0, y1 - y0, &basis, &sheet), 0);
  return sheet;
}

bool Alive(QZ_tag_t tag) {
  QZ_logical_t alive = QZ_LOGICAL_false;
  return QZ_ENTITY_is(tag, &alive) == 0 && alive;
}

TEST(HistoryFreeTab, ExportStartsAPartAndDescribesItsPlate) {
  const QZ_tag_t profile = Profile(0, 100);
  TWSMSyncData *sync = nullptr;
  ASSERT_EQ(ZB_api_createSyncTab(1, profile, 0, 0, 1, 2.0, 1, &sync), 0);
  ASSERT_NE(sync, nullptr);
  // The profile became the part in place.
  EXPECT_EQ(kfix::TypeOf(profile), QZ_BODY_type_solid_c);
  EXPECT_NEAR(kfix::Volume(profile), 12000.0, 1e-6);
  kfix::ExpectValid(profile);
  const QZ_tag_t top = kbt::FaceAt(profile, 2, 2.0), bottom = kbt::FaceAt(profile, 2, 0.0);
  int topLayer = 0, bottomLayer = 0;
  ASSERT_EQ(TWSMGetSMLayer(top, &topLayer), 0);
  ASSERT_EQ(TWSMGetSMLayer(bottom, &bottomLayer), 0);
  EXPECT_EQ(topLayer, 1);  // the far cap
  EXPECT_EQ(bottomLayer, 2);
  EXPECT_EQ(sync->words[TWSMSyncFeatureCodeWord], 18);
  ASSERT_EQ(sync->plates.size(), 1u);
  const TWSMGRLPlate &plate = *sync->plates.begin();
  EXPECT_EQ(plate.set0, TWSMFaceSet{top});
  EXPECT_EQ(plate.set1, TWSMFaceSet{bottom});
  EXPECT_EQ(plate.set2.size(), 4u);
  for (int side : plate.set2) EXPECT_EQ(TWSMHasSMLayerFaceAttribute(side, nullptr), 0);
  EXPECT_EQ(plate.flags, 1);
  double thickness = 0;
  EXPECT_EQ(TWSMGetPartThickness(profile, &thickness), 0);
  EXPECT_EQ(thickness, 2.0);
  ZBFreeSyncData(&sync);
  QZ_tag_t body = profile;
  QZ_ENTITY_delete(1, &body);

  // Without an out pointer the tab is built and no record is made.
  const QZ_tag_t second = Profile(0, 100);
  EXPECT_EQ(ZB_api_createSyncTab(1, second, 0, 0, 1, 2.0, 1, nullptr), 0);
  EXPECT_NEAR(kfix::Volume(second), 12000.0, 1e-6);
  body = second;
  QZ_ENTITY_delete(1, &body);
}

// A refused tab leaves no record and no profile.
TEST(HistoryFreeTab, RefusedTabsConsumeTheProfile) {
  struct Case {
    const char *what;
    int count;
    double thickness;
  } cases[] = {{"too thin", 1, 1e-6}, {"two profiles", 2, 2.0}, {"no profile", 0, 2.0}};
  for (const Case &c : cases) {
    const QZ_tag_t profile = Profile(0, 100);
    TWSMSyncData *sync = reinterpret_cast<TWSMSyncData *>(0x1);  // what the host left there is not read
    EXPECT_EQ(ZB_api_createSyncTab(c.count, profile, 0, 0, 1, c.thickness, 1, &sync), 900) << c.what;
    EXPECT_EQ(sync, nullptr) << c.what;
    EXPECT_FALSE(Alive(profile)) << c.what;
  }
}

// A body that is no sheet is no profile: refused and left as it was.
TEST(HistoryFreeTab, ASolidIsNoProfile) {
  const QZ_tag_t block = kbt::Block(10, 10, 2, 0, 0, 0);
  EXPECT_EQ(ZB_api_createSyncTab(1, block, 0, 0, 1, 2.0, 1, nullptr), 900);
  EXPECT_TRUE(Alive(block));
  EXPECT_NEAR(kfix::Volume(block), 200.0, 1e-9);
  QZ_tag_t b = block;
  QZ_ENTITY_delete(1, &b);
}

TEST(HistoryFreeTab, TooThinCalledDirectly) {
  const QZ_tag_t profile = Profile(0, 100);
  KrMProfileRecord record;
  record.sheet = profile;
  int part = 0, status = 0;
  TWSyncTabRequest request{.profileCount = 1,
                           .profiles = &record,
                           .direction = {0, 0, 1},
                           .thickness = 1e-6,
                           .part = &part,
                           .status = &status,
                           .newPart = 1};
  testing::internal::CaptureStderr();
  EXPECT_EQ(api_create_tab_sync(request), static_cast<int>(0x80004005));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Failed in api_create_tab_sync=>MaterialThickness < TWSMGetSheetMetalGapDistanceDistance\n");
  EXPECT_EQ(status, 51);
  EXPECT_EQ(part, 0);
  EXPECT_EQ(record.sheet, profile);
  QZ_tag_t p = profile;
  QZ_ENTITY_delete(1, &p);
}

// A plate 50 x 60 joined at x 100..150 to the tab: one part, one plate, each cap one face.
TEST(HistoryFreeTab, APlateJoinedToThePart) {
  const QZ_tag_t profile = Profile(0, 100);
  ASSERT_EQ(ZB_api_createSyncTab(1, profile, 0, 0, 1, 2.0, 1, nullptr), 0);
  int part = profile;
  KrMProfileRecord record;
  record.sheet = Profile(100, 150);
  int status = 0;
  TWSMSyncData sync;
  TWSyncTabRequest request{.profileCount = 1,
                           .profiles = &record,
                           .direction = {0, 0, 1},
                           .thickness = 2.0,
                           .part = &part,
                           .status = &status,
                           .newPart = 0,
                           .syncData = &sync};
  ASSERT_EQ(api_create_tab_sync(request), 0);
  EXPECT_EQ(part, profile);
  EXPECT_EQ(record.sheet, 0);
  EXPECT_EQ(kfix::TypeOf(part), QZ_BODY_type_solid_c);
  EXPECT_NEAR(kfix::Volume(part), 18000.0, 1e-6);
  kfix::ExpectValid(part);
  ASSERT_EQ(sync.plates.size(), 1u);
  const TWSMGRLPlate &plate = *sync.plates.begin();
  EXPECT_EQ(plate.set0.size() + plate.set1.size(), 2u);
  EXPECT_EQ(sync.words[TWSMSyncFeatureCodeWord], 18);
  QZ_tag_t body = part;
  QZ_ENTITY_delete(1, &body);
}

}  // namespace

}  // namespace history_free_tab_test
