#include "unfold/faces_on_bends.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal_fixtures.h"

namespace faces_on_bends_test {

namespace {

constexpr double kBendVolume = 7.5 * 3.141592653589793;

TEST(FacesOnBends, WithoutMarkedFacesNothingChanges) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const std::size_t faces = kfix::Ask(QZ_BODY_ask_faces, l.body).size();
  TAG_LIST bends;
  bends.add(l.outerBend);
  int stationary = l.outerFlat1;
  ASSERT_EQ(TWSMHandleFacesOnBend(0, 0, l.body, &stationary, &bends), TW_OK);
  EXPECT_EQ(stationary, l.outerFlat1);
  EXPECT_EQ(bends.to_vector(), (std::vector<int>{l.outerBend}));
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, l.body).size(), faces);
  EXPECT_NEAR(kfix::Volume(l.body), 200.0 + kBendVolume, 1e-6);
}

TEST(FacesOnBends, AListedFaceThatIsNoBendFails) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TAG_LIST bends;
  bends.add(l.outerFlat1);
  int stationary = l.outerFlat1;
  EXPECT_EQ(TWSMHandleFacesOnBend(0, 0, l.body, &stationary, &bends), TW_E_FAIL);
}

TEST(FacesOnBends, APocketAtTheBendLineIsRemovedAndHealed) {
  const smfix::LBracket l = smfix::MakeLBracket();
  // A pocket x from -4 to 0, y from 3 to 7, z from 0 to 0.5, reaching the outer bend line.
  QZ_tag_t pocket = kbt::Block(4, 4, 0.5, -2, 5, 0);
  ASSERT_EQ(QZ_TEST_boolean(l.body, 1, &pocket, QZ_TEST_subtract_c, QZ_LOGICAL_true), 0);
  std::vector<QZ_tag_t> marked;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, l.body)) {
    const QZ_BOX_t b = ktest::Box(f);
    if (b.coord[0] > -4 - 1e-9 && b.coord[3] < 1e-9 && b.coord[1] > 3 - 1e-9 && b.coord[4] < 7 + 1e-9 &&
        b.coord[5] < 0.5 + 1e-9)
      marked.push_back(f);
  }
  ASSERT_EQ(marked.size(), 5u);
  for (QZ_tag_t f : marked) {
    QZ_tag_t a = 0;
    ASSERT_EQ(QZ_ATTRIB_create_empty(f, KrGetFaceOnBendAttributeDef(), &a), 0);
  }
  TAG_LIST bends;
  bends.add(l.outerBend);
  int stationary = l.outerFlat1;
  ASSERT_EQ(TWSMHandleFacesOnBend(0, 0, l.body, &stationary, &bends), TW_OK);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, l.body).size(), 10u);
  EXPECT_NEAR(kfix::Volume(l.body), 200.0 + kBendVolume, 1e-6);
  EXPECT_EQ(bends.to_vector(), (std::vector<int>{l.outerBend}));
  EXPECT_TRUE(kfix::Alive(stationary));
  for (QZ_tag_t f : marked) EXPECT_FALSE(kfix::Alive(f));
}

}  // namespace

}  // namespace faces_on_bends_test
