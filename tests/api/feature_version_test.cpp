// The algorithm version of the feature that made an entity, as the host recorded it, and the
// registration of the part's attribute definitions, through the exports.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include "kernel_fixtures.h"
#include "moniker/monikers.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"
#include "tinsmith/zb_platform.h"

namespace feature_version_test {

namespace {

constexpr int32_t kFlangeFeature = 31;

// The demo's tab with one flange up along its side x = 100, made at compute version 8.
QZ_tag_t TabWithFlangeAtVersion8() {
  const QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t body = 0;
  if (QZ_BODY_create_sheet_rectangle(200, 150, &basis, &body) || ZB_api_create_tab(body, 0, 0, 1, 2, 1)) return 0;
  TWSMFlangeParams p{};
  if (smparts::SideFlangeRequest(body, smparts::TraySide{0, 100, 75}, 2, 2, 40, 0.5, &p)) return 0;
  p.computeVersion = 8;
  const int32_t status = ZB_api_create_flange(p);
  QZ_ENTITY_delete(1, &p.profile);
  return status ? 0 : body;
}

TEST(FeatureAlgorithmVersion, TheFlangesFacesAnswerTheVersionItWasMadeAt) {
  ASSERT_EQ(ZB_SetFeatureAlgorithmVersion(kFlangeFeature, 8), 0);
  const QZ_tag_t body = TabWithFlangeAtVersion8();
  ASSERT_NE(body, 0);
  // The flange's outer face (x = 104) and its top edge, and the feature by its id.
  const QZ_tag_t face = smparts::PlaneFace(body, 0, 104);
  ASSERT_NE(face, 0);
  const QZ_tag_t top = smparts::CommonEdge(face, smparts::PlaneFace(body, 2, 40));
  ASSERT_NE(top, 0);
  // The flange names its faces with no feature of the host's: the stand-in stores none for them.
  int32_t none = -7;
  EXPECT_EQ(ZB_api_getFeatureAlgorithmVersion(face, &none), 900);
  EXPECT_EQ(none, -7);
  // The host's feature takes the flange's faces; their entities answer its version.
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body))
    if (smparts::PlaneFace(body, 2, 0) != f) {
      ASSERT_EQ(KrMAssociateFaceWithFeature(f, kFlangeFeature), 0);
    }
  for (QZ_tag_t entity : {face, top}) {
    int32_t version = -7;
    EXPECT_EQ(ZB_api_getFeatureAlgorithmVersion(entity, &version), 0);
    EXPECT_EQ(version, 8);
  }
  int32_t version = -7;
  EXPECT_EQ(ZB_api_getFeatureAlgorithmVersionFromFeatureId(kFlangeFeature, &version), 0);
  EXPECT_EQ(version, 8);
  QZ_ENTITY_delete(1, &body);
}

TEST(FeatureAlgorithmVersion, RefusalsOfTheExports) {
  // A null out pointer: -1 without a call; no recorded version or no feature: 900, nothing written.
  EXPECT_EQ(ZB_api_getFeatureAlgorithmVersion(1, nullptr), -1);
  EXPECT_EQ(ZB_api_getFeatureAlgorithmVersionFromFeatureId(kFlangeFeature, nullptr), -1);
  int32_t version = -7;
  EXPECT_EQ(ZB_api_getFeatureAlgorithmVersionFromFeatureId(987654, &version), 900);
  QZ_tag_t box = kfix::MakeBox();
  EXPECT_EQ(ZB_api_getFeatureAlgorithmVersion(kfix::Ask(QZ_BODY_ask_faces, box)[0], &version), 900);
  EXPECT_EQ(ZB_api_getFeatureAlgorithmVersion(0, &version), 900);
  EXPECT_EQ(version, -7);
  EXPECT_EQ(ZB_SetFeatureAlgorithmVersion(0, 3), 900);
  EXPECT_EQ(ZB_SetFeatureAlgorithmVersion(kFlangeFeature, -1), 900);
  QZ_ENTITY_delete(1, &box);
}

TEST(RegisterPartAttributes, MakesThePartsDefinitionsOnceForTheSession) {
  const char *const names[] = {"Tinsmith/SMCloseCorner", "Tinsmith/SMMapCurve"};
  ASSERT_EQ(ZB_api_RegisterPartAttributes(), 0);
  QZ_tag_t first[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(QZ_ATTDEF_find(names[i], &first[i]), 0);
    EXPECT_NE(first[i], 0) << names[i];
  }
  // Again: the same definitions, none made twice.
  ASSERT_EQ(ZB_api_RegisterPartAttributes(), 0);
  for (int i = 0; i < 2; ++i) {
    QZ_tag_t again = 0;
    ASSERT_EQ(QZ_ATTDEF_find(names[i], &again), 0);
    EXPECT_EQ(again, first[i]);
  }
}

}  // namespace

}  // namespace feature_version_test
