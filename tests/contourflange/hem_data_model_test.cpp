// The history-free data of a hem written from a hem built on the tab's top or bottom edge: one
// plate triple per fold, its plates holding the layer-1 face first whatever layer the hem's base
// lies on, the hem's layer number on the plate beyond the fold, and the record's flag and code.
#include "contourflange/hem_data_model.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "contour_test_parts.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/sync_data.h"
#include "flange/relief_recognition.h"
#include "relief_fixtures.h"
#include "tinsmith/zb_api.h"

namespace hem_data_model_test {

namespace {

using cftest::EdgeBetween;
using cftest::Tab;
using kfix::Ask;

int LayerOf(int face) {
  int layer = 0;
  EXPECT_EQ(TWSMGetSMLayer(face, &layer), 0);
  return layer;
}

QZ_tag_t FlatFaceAtZ(QZ_tag_t body, double z) {
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
    const QZ_BOX_t box = ktest::Box(f);
    if (std::fabs(box.coord[2] - z) < 1e-9 && std::fabs(box.coord[5] - z) < 1e-9 && box.coord[4] - box.coord[1] > 100)
      return f;
  }
  return 0;
}

TEST(HemDataModel, PlatesHoldTheLayerOneFaceFirst) {
  struct Case {
    const char *name;
    double edgeZ;  // the hemmed edge: top (layer 1) or bottom (layer 2)
    int layerNumber;
  };
  const Case cases[] = {{"hem on the top face", 2, 1}, {"hem on the bottom face", 0, 2}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const QZ_tag_t tab = Tab();
    const std::vector<QZ_tag_t> before = Ask(QZ_BODY_ask_faces, tab);
    const int32_t edge = EdgeBetween(tab, {-100, -75, k.edgeZ}, {100, -75, k.edgeZ});
    ASSERT_EQ(ZB_api_CreateHemFlange(tab, &edge, 1, 208, 2, 20, 0, 0, 0, 0, 44, 0, 0, 44, 0, 0, 0.5, 8, nullptr, 0,
                                     nullptr),
              0);
    const int base = FlatFaceAtZ(tab, k.edgeZ);
    ASSERT_NE(base, 0);
    ASSERT_EQ(LayerOf(base), k.layerNumber);
    TAG_LIST bases, added;
    bases.add(base);
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, tab))
      if (std::find(before.begin(), before.end(), f) == before.end() && TWSMHasSMLayerFaceAttribute(f, nullptr))
        added.add(f);
    TWSMSyncData data;
    ASSERT_EQ(TWSMGenerateGRLDataModel(bases, added, 44, 56, 0, 0, 150, k.layerNumber, &data), 0);
    EXPECT_EQ(data.words[TWSMSyncFeatureCodeWord], 150);
    EXPECT_NE(data.words[4] & 0x4, 0);
    ASSERT_EQ(data.plateTriples.size(), 1u);
    const TWSMGRLPlateTriple &t = *data.plateTriples.begin();
    for (const TWSMGRLPlate *plate : {&t.plate0, &t.plate1, &t.plate2}) {
      ASSERT_EQ(plate->set0.size(), 1u);
      ASSERT_EQ(plate->set1.size(), 1u);
      EXPECT_EQ(LayerOf(*plate->set0.begin()), 1);
      EXPECT_EQ(LayerOf(*plate->set1.begin()), 2);
    }
    // The fold's pair, the return beyond it with the hem's layer number, the base behind it.
    EXPECT_TRUE(TWSMHasSMBendAttribute(*t.plate0.set0.begin(), nullptr));
    EXPECT_EQ(t.plate1.flags, k.layerNumber);
    EXPECT_TRUE(t.plate2.set0.count(base) || t.plate2.set1.count(base));
    EXPECT_TRUE(t.records.empty());
  }
}

TEST(HemDataModel, ANullRecordFails) {
  TAG_LIST none;
  EXPECT_EQ(TWSMGenerateGRLDataModel(none, none, 44, 56, 0, 0, 150, 1, nullptr), static_cast<int>(0x80004005u));
}

TEST(HemDataModel, AReliefIsRecordedUpToItsGivenSize) {
  // A flange standing on the tab with rectangular reliefs 2 wide and 1 deep at both ends of its
  // bend: the first bend of the chain records them while they are no wider and no deeper than
  // given (to 1e-8), and not once they measure 2e-8 over.
  relieftest::FlangedTab t = relieftest::MakeFlangedTab(20, 180, 51, 2.0, 1.0);
  int count = 0, kind = 0, ends[2], fars[2], walls[2];
  double depth = 0, width = 0;
  ASSERT_EQ(TWSMGetBendReliefInfo(t.outerBend, &count, &kind, &depth, &width, ends, fars, walls), 0);
  ASSERT_EQ(count, 2);
  ASSERT_EQ(kind, 51);
  ASSERT_NEAR(width, 2, 1e-12);
  ASSERT_NEAR(depth, 1, 1e-12);
  TAG_LIST bases, added;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, t.body)) {
    if (!TWSMHasSMLayerFaceAttribute(f, nullptr)) continue;
    const QZ_BOX_t box = ktest::Box(f);
    const bool tabFace = box.coord[3] - box.coord[0] > 199 && box.coord[4] - box.coord[1] > 149;
    (tabFace ? bases : added).add(f);
  }
  ASSERT_EQ(bases.count(), 2);
  struct Case {
    const char *name;
    int type;
    double width, depth;
    std::size_t records;
  };
  const Case cases[] = {
      {"exactly the measured size", 51, width, depth, 2},
      {"given wider and deeper: the test is one-sided", 51, width + 1, depth + 1, 2},
      {"relief 2e-8 wider than given", 51, width - 2e-8, depth, 0},
      {"relief 2e-8 deeper than given", 51, width, depth - 2e-8, 0},
      {"another relief type", 52, width, depth, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    TWSMSyncData data;
    ASSERT_EQ(TWSMGenerateGRLDataModel(bases, added, k.type, 56, k.width, k.depth, 150, 1, &data), 0);
    ASSERT_EQ(data.plateTriples.size(), 1u);
    EXPECT_EQ(data.plateTriples.begin()->records.size(), k.records);
  }
}
}  // namespace

}  // namespace hem_data_model_test
