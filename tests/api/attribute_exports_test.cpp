// Attribute exports that write a sheet-metal face's layer, neutral factor and transform, each read
// back through its getter.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "kernel_fixtures.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"

namespace attribute_exports_test {

namespace {

constexpr int32_t kFailed = 900;

TEST(AttributeExports, LayerNeutralFactorAndTransformAreWrittenAndReadBack) {
  const smfix::LBracket l = smfix::MakeLBracket();
  int32_t layer = 0;
  ASSERT_EQ(ZB_api_SetSMLayer(l.innerFlat1, 1, 1), 0);
  ASSERT_EQ(ZB_api_GetSMLayer(l.innerFlat1, &layer), 0);
  EXPECT_EQ(layer, 1);

  ASSERT_EQ(ZB_api_TWSMSetSMNeutralFactor(l.innerBend, 0.33), 0);
  double r = 0, nf = 0, angle = 0;
  int props = 0, kind = 0;
  ASSERT_TRUE(TWSMGetBendParams(l.innerBend, &r, &nf, &angle, &props, &kind));
  EXPECT_EQ(nf, 0.33);

  // A translation by (1, 2, 3) in the library's row-vector form (translation in the last row).
  const double moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  ASSERT_EQ(ZB_api_TWSMSetSMTmat(l.outerFlat2, moved), 0);
  double back[16] = {};
  ASSERT_EQ(ZB_api_TWSMGetSMTmat(l.outerFlat2, back), 0);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(back[i], moved[i], 1e-12) << i;
  // A matrix that is no transform is refused and the stored one stays.
  const double skewed[16] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  EXPECT_NE(ZB_api_TWSMSetSMTmat(l.outerFlat2, skewed), 0);
  ASSERT_EQ(ZB_api_TWSMGetSMTmat(l.outerFlat2, back), 0);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(back[i], moved[i], 1e-12) << i;
  QZ_tag_t body = l.body;
  QZ_ENTITY_delete(1, &body);
}

// An entity without the sheet-metal attribute, or none at all, is refused and nothing is written.
TEST(AttributeExports, EntitiesWithoutTheAttributeAreRefused) {
  QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t face = kfix::Ask(QZ_BODY_ask_faces, box).front();
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(ZB_api_SetSMLayer(face, 1, 1), kFailed);
  EXPECT_EQ(ZB_api_TWSMSetSMNeutralFactor(face, 0.5), kFailed);
  EXPECT_EQ(ZB_api_TWSMSetSMNeutralFactor(0, 0.5), kFailed);
  EXPECT_NE(ZB_api_TWSMSetSMTmat(face, identity), 0);
  int32_t layer = 7;
  EXPECT_NE(ZB_api_GetSMLayer(face, &layer), 0);
  QZ_ENTITY_delete(1, &box);
}

// Each marker placed through its export is read back by its own reader only; a dead tag reads 0.
TEST(AttributeExports, EachPanelAndRipMarkerIsReadBackByItsOwnReader) {
  using Post = int32_t (*)(int32_t);
  using Has = int32_t (*)(int32_t, int32_t *);
  const Post posts[] = {ZB_api_TWSMPostRipReliefAttribute, ZB_api_TWSMPostPanelRectReliefAttribute,
                        ZB_api_TWSMPostPanelCornerAttribute, ZB_api_TWSMPostPanelCornerDoglegAttribute};
  const Has reads[] = {ZB_api_HasRipReliefAttribute, ZB_api_HasPanelRectReliefAttribute,
                       ZB_api_HasPanelCornerAttribute, ZB_api_HasPanelCornerDoglegAttribute};
  QZ_tag_t box = kfix::MakeBox();
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, box);
  ASSERT_GE(faces.size(), 4u);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(posts[i](faces[i]), 0) << i;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      int32_t has = -1;
      ASSERT_EQ(reads[j](faces[i], &has), 0);
      EXPECT_EQ(has, i == j ? 1 : 0) << "face " << i << " reader " << j;
    }
    int32_t has = -1;
    ASSERT_EQ(reads[i](0, &has), 0);
    EXPECT_EQ(has, 0);
  }
  QZ_ENTITY_delete(1, &box);
}

}  // namespace

}  // namespace attribute_exports_test
