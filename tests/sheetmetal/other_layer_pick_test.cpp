/*
 * Checks how the face on the far side of a part's material is found, and that empty space between
 * two faces does not count as material. Each test builds its own bodies, compares the returned
 * tags and thicknesses with the known geometry, and deletes the bodies at its end. The calls do
 * not share one success value: the pick is compared with 1, while the others are only told apart
 * as zero or non-zero.
 */
#include "sheetmetal/other_layer_pick.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"

namespace other_layer_pick_test {

namespace {

TEST(OtherLayerPick, PlateFaceFindsTheOppositeFaceAndTheThickness) {
  const smfix::Plate plate = smfix::MakePlate(20, 10, 1.5);
  struct Case {
    QZ_tag_t face, expected;
  };
  // Both directions are asked, so the answer must not depend on which side is picked first.
  for (const Case &c : {Case{plate.bottom, plate.top}, Case{plate.top, plate.bottom}}) {
    int other = 0;
    double thickness = 0;
    ASSERT_EQ(TWSMPickOtherLayerFaceNew(plate.body, c.face, &other, &thickness), 1);
    EXPECT_EQ(other, c.expected);
    EXPECT_NEAR(thickness, 1.5, 1e-9);
  }
  int other = 0;
  double thickness = 0;
  ASSERT_NE(TWSMFindOpposedPlanarLayerFace(plate.body, plate.top, nullptr, &other, &thickness), 0);
  EXPECT_EQ(other, plate.bottom);
  QZ_tag_t body = plate.body;
  QZ_ENTITY_delete(1, &body);
}

TEST(OtherLayerPick, BendFaceFindsTheCoaxialBend) {
  const smfix::LBracket l = smfix::MakeLBracketSolid();
  int other = 0;
  double thickness = 0;
  ASSERT_EQ(TWSMPickOtherLayerFaceNew(l.body, l.outerBend, &other, &thickness), 1);
  EXPECT_EQ(other, l.innerBend);
  // For coaxial bends the thickness is the difference of the two radii, 1 here.
  EXPECT_NEAR(thickness, 1.0, 1e-6);
  QZ_tag_t body = l.body;
  QZ_ENTITY_delete(1, &body);
}

TEST(OtherLayerPick, TwoPlatesAcrossAGapAreNoLayerPair) {
  const QZ_tag_t a = smfix::MakePlateSolid(20, 10, 1);  // z 0..1
  const QZ_tag_t b = smfix::MakePlateSolid(20, 10, 1);
  QZ_VECTOR_t shift = {{0, 0, 3}};
  QZ_tag_t move = 0;
  ASSERT_EQ(QZ_TRANSF_create_translation(&shift, &move), 0);
  ASSERT_EQ(QZ_BODY_transform(b, move, 1e-8), 0);  // z 3..4
  QZ_tag_t upper = 0, lower = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, a)) {
    QZ_BOX_t box{};
    ASSERT_EQ(QZ_TOPOL_find_box(f, &box), 0);
    // Entries 2 and 5 are the box's lowest and highest z. Both equal 1 only for a face lying flat
    // at z = 1; the side faces run from 0 to 1 and fail the first test.
    if (std::fabs(box.coord[2] - 1) < 1e-9 && std::fabs(box.coord[5] - 1) < 1e-9) upper = f;
  }
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, b)) {
    QZ_BOX_t box{};
    ASSERT_EQ(QZ_TOPOL_find_box(f, &box), 0);
    if (std::fabs(box.coord[2] - 3) < 1e-9 && std::fabs(box.coord[5] - 3) < 1e-9) lower = f;
  }
  ASSERT_TRUE(upper && lower);
  // The two faces are parallel and look at each other, but z 1..3 between them is empty.
  EXPECT_EQ(TWSMIsLayerPairAcrossMaterial(upper, lower), 0);
  QZ_tag_t bodies[2] = {a, b};
  QZ_ENTITY_delete(2, bodies);

  const smfix::Plate plate = smfix::MakePlate(20, 10, 1);
  EXPECT_NE(TWSMIsLayerPairAcrossMaterial(plate.top, plate.bottom), 0);
  QZ_tag_t body = plate.body;
  QZ_ENTITY_delete(1, &body);
}

TEST(OtherLayerPick, AcrossThicknessWalkFindsThePlateTwin) {
  const smfix::Plate plate = smfix::MakePlate(20, 10, 1);
  int other = 0;
  double thickness = 0;
  ASSERT_NE(TWSMFindOtherLayerFaceAcrossThickness(plate.top, &other, &thickness), 0);
  EXPECT_EQ(other, plate.bottom);
  EXPECT_NEAR(thickness, 1.0, 1e-9);
  QZ_tag_t body = plate.body;
  QZ_ENTITY_delete(1, &body);
}

}  // namespace

}  // namespace other_layer_pick_test
