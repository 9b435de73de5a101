// The tray a host builds with the flange export: a tab 200 x 150 x 2 and a flange outside each of
// its four top edges (inner radius 2, up to z = 40, open corners), measured.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <vector>

#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sm_parts.h"
#include "taglist/tag_list.h"

namespace flanged_tray_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTrayVolume = 60000 + 700 * (72 + 3 * kPi);  // 116997.3445725

constexpr double kPrecision = 1e-7 * (1 + 1e-6);  // the kernel's, as the modeller rounds it

// Every edge a line or a circle, its tolerance within `precision`.
void ExpectExactEdges(QZ_tag_t body, double precision = kPrecision) {
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t range{};
    QZ_logical_t sense = QZ_LOGICAL_true;
    ASSERT_EQ(QZ_EDGE_ask_geometry(e, QZ_LOGICAL_false, &curve, &klass, ends, &range, &sense), 0);
    EXPECT_TRUE(klass == QZ_CLASS_line || klass == QZ_CLASS_circle) << e << " " << klass;
    double tolerance = 0;
    ASSERT_EQ(QZ_EDGE_ask_precision(e, &tolerance), 0);
    EXPECT_LE(tolerance, precision) << e;
  }
}

TEST(FlangedTray, FourFlangesOutsideTheOutline) {
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  ASSERT_NE(tray.body, 0);
  EXPECT_EQ(kfix::TypeOf(tray.body), QZ_BODY_type_solid_c);
  EXPECT_EQ(tray.bends.size(), 4u);
  EXPECT_NEAR(kfix::Volume(tray.body), kTrayVolume, 1e-9 * kTrayVolume);
  const QZ_BOX_t box = ktest::Box(tray.body);
  const double expected[6] = {-104, -79, 0, 104, 79, 40};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], expected[i], 1e-6) << i;
  ExpectExactEdges(tray.body);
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
  EXPECT_NEAR(kfix::Volume(tray.body), kTrayVolume, 1e-9 * kTrayVolume);
  const QZ_BOX_t box = ktest::Box(tray.body);
  EXPECT_NEAR(box.coord[3] - box.coord[0], 281.424778, 1e-5);
  EXPECT_NEAR(box.coord[4] - box.coord[1], 231.424778, 1e-5);
  EXPECT_NEAR(box.coord[5] - box.coord[2], 2.0, 1e-9);
  QZ_ENTITY_delete(1, &tray.body);
}

// Unbent whole and rebent: the folded tray comes back, its volume, faces and edges exact.
TEST(FlangedTray, RoundTripGivesTheTrayBack) {
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, tray.body).size();
  std::vector<TWSMID> ids;
  for (QZ_tag_t b : tray.bends) ids.push_back(foldfix::IdOf(b));
  const TWSMID bottomId = foldfix::IdOf(tray.bottom);
  ASSERT_EQ(ZB_api_unbend(tray.body, tray.bottom, 2.0, tray.bends.data(), static_cast<uint32_t>(tray.bends.size()), 4,
                          1, 0, 0),
            0);
  std::vector<int32_t> flat;
  for (const TWSMID &id : ids) {
    TAG_LIST found;
    ASSERT_TRUE(TWSMConvertIDtoFace(tray.body, id, &found));
    ASSERT_GT(found.valid_count(), 0);
    flat.push_back(found.to_vector().front());
  }
  TAG_LIST bottom;
  ASSERT_TRUE(TWSMConvertIDtoFace(tray.body, bottomId, &bottom));
  ASSERT_GT(bottom.valid_count(), 0);
  ASSERT_EQ(ZB_api_rebend(flat.data(), static_cast<uint32_t>(flat.size()), bottom.to_vector().front(), 2.0, tray.body,
                          4, 1, 0, 0),
            0);
  EXPECT_NEAR(kfix::Volume(tray.body), kTrayVolume, 1e-9 * kTrayVolume);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, tray.body).size(), faces);
  const QZ_BOX_t box = ktest::Box(tray.body);
  const double expected[6] = {-104, -79, 0, 104, 79, 40};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], expected[i], 1e-9) << i;
  // The flat bend pieces' wires join exactly meeting ends, so their vertices, and the tab's
  // corner edges after the round trip, keep the kernel's precision like every other edge.
  ExpectExactEdges(tray.body);
  kfix::ExpectValid(tray.body);
  QZ_ENTITY_delete(1, &tray.body);
}

}  // namespace

}  // namespace flanged_tray_test
