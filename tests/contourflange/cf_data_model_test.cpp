// The history-free data the contour flanges hand the host, through their exports: the base
// flange's seed plate and bend triple, the secondary flange's single bend without a corner, and
// the chained flange's triples.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "contour_test_parts.h"
#include "kernel_fixtures.h"
#include "moniker/sync_data.h"
#include "tinsmith/zb_api.h"

namespace cf_data_model_test {

namespace {

using cftest::EdgeBetween;
using cftest::Tab;

constexpr int kFlagWord = 4;

// Frees the host's record whatever the test's way out.
struct Record {
  TWSMSyncData *data = nullptr;
  ~Record() { ZBFreeSyncData(&data); }
};

TEST(ContourFlangeDataModel, BaseFlangeOfTwoSegmentsGivesOnePlateAndOneTriple) {
  const QZ_tag_t profile = kbt::PolylineWire({{0, 0, 0}, {50, 0, 0}, {50, 0, 30}});
  Record record;
  int message = 0;
  ASSERT_EQ(ZB_api_base_contour_flange(profile, 2, 2, 2, 0, 1, 0, 100, 13, 2, 0, 0.5, 44, 77, 44, 0, 0, 0, 0, 0, 0, 0,
                                       0, &message, 1, &record.data),
            0);
  ASSERT_NE(record.data, nullptr);
  EXPECT_EQ(record.data->words[TWSMSyncFeatureCodeWord], 25);
  EXPECT_EQ(record.data->words[kFlagWord] & 0x2, 0);
  ASSERT_EQ(record.data->plates.size(), 1u);
  ASSERT_EQ(record.data->plateTriples.size(), 1u);
  // The seed is the face the profile starts on; the triple's bend lies between it and the wall.
  const TWSMGRLPlate &seed = *record.data->plates.begin();
  const TWSMGRLPlateTriple &triple = *record.data->plateTriples.begin();
  EXPECT_EQ(seed.set0.size(), 1u);
  EXPECT_EQ(seed.set1.size(), 1u);
  EXPECT_EQ(triple.plate2.set0, seed.set0);
  QZ_tag_t surf = 0;
  QZ_class_t kind = 0;
  ASSERT_EQ(triple.plate0.set0.size(), 1u);
  ASSERT_EQ(QZ_FACE_ask_surf(*triple.plate0.set0.begin(), &surf), 0);
  ASSERT_EQ(QZ_ENTITY_ask_class(surf, &kind), 0);
  EXPECT_EQ(kind, QZ_CLASS_cyl);
  EXPECT_EQ(triple.plate1.set0.size(), 1u);
}

TEST(ContourFlangeDataModel, SecondaryFlangeWithOneBendRecordsNoCorner) {
  const QZ_tag_t tab = Tab();
  const QZ_tag_t edge = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
  const QZ_tag_t profile = cftest::SegmentedProfile({{-100, -75, 2}, {-100, -75, 40}});
  Record record;
  ASSERT_EQ(ZB_api_secondary_contour_flange(tab, profile, edge, 2, 2, 0, 2, 1, 0, 0, 200, 13, 0, 0.5, 51, 2, 2, 56, 44,
                                            76, 76, 0, 0, 0, 0, 0, 0, 0, 8, 0, nullptr, 1, &record.data),
            0);
  ASSERT_NE(record.data, nullptr);
  EXPECT_EQ(record.data->words[TWSMSyncFeatureCodeWord], 25);
  EXPECT_EQ(record.data->words[kFlagWord] & 0x6, 0);
  EXPECT_TRUE(record.data->faceSets.empty());
  EXPECT_EQ(record.data->plateTriples.size(), 1u);
  EXPECT_NEAR(kfix::Volume(tab), 73600 + 600 * M_PI, 1e-6);
}

}  // namespace

}  // namespace cf_data_model_test
