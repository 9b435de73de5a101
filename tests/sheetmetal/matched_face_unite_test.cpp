#include "sheetmetal/matched_face_unite.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include "kernel_fixtures.h"

namespace matched_face_unite_test {

namespace {

TEST(FlangeUnite, BackToBackFacesAreFoundAndTheBodiesUnited) {
  // Two blocks meeting at x = 0: the first's face x = 0 and the second's lie back to back.
  const QZ_tag_t left = kbt::Block(10, 4, 2, -5, 0, 0), right = kbt::Block(6, 4, 2, 3, 0, 0);
  const QZ_tag_t a = kbt::FaceAt(left, 0, 0), b = kbt::FaceAt(right, 0, 0);
  int same = -1;
  EXPECT_EQ(TWSMAreFacesCoincidentOrOpposed(a, b, 1e-8, &same), 1);
  EXPECT_EQ(same, 0);
  EXPECT_EQ(TWSMAreFacesCoincidentOrOpposed(a, kbt::FaceAt(right, 0, 6), 1e-8, &same), 0);
  ASSERT_EQ(TWSMUniteWithMatchedFaces(left, right, 0, 0, 0), 0);
  EXPECT_NEAR(kfix::Volume(left), 16 * 4 * 2, 1e-9);
  EXPECT_FALSE(kfix::Alive(right));  // consumed: one body holds both
}

TEST(FlangeUnite, GivenFacesThatDoNotMeetStillUnite) {
  const QZ_tag_t left = kbt::Block(10, 4, 2, -5, 0, 0), right = kbt::Block(6, 4, 2, 3, 0, 0);
  // The given pair is not back to back: no matched region, a plain union.
  ASSERT_EQ(TWSMUniteWithMatchedFaces(left, right, kbt::FaceAt(left, 0, -10), kbt::FaceAt(right, 0, 6), 1), 0);
  EXPECT_NEAR(kfix::Volume(left), 16 * 4 * 2, 1e-9);
}

// Faces that meet back to back are the face boolean's pairs; bodies that do not meet have none
// and are left as they were.
TEST(FlangeUnite, UniteAtCoincidentFaces) {
  const QZ_tag_t left = kbt::Block(10, 4, 2, -5, 0, 0), right = kbt::Block(6, 4, 2, 3, 0, 0);
  ASSERT_EQ(TWSMUniteBodiesAtCoincidentFaces(left, right), 0);
  EXPECT_NEAR(kfix::Volume(left), 16 * 4 * 2, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, left).size(), 10u);  // one solid: the meeting faces gone, the sides kept split
  kfix::ExpectValid(left);

  const QZ_tag_t a = kbt::Block(10, 4, 2, -5, 0, 0), b = kbt::Block(6, 4, 2, 4, 0, 0);
  EXPECT_EQ(TWSMUniteBodiesAtCoincidentFaces(a, b), static_cast<int>(0x80070057));
  EXPECT_NEAR(kfix::Volume(a), 80, 1e-9);
  EXPECT_NEAR(kfix::Volume(b), 48, 1e-9);
}

}  // namespace

}  // namespace matched_face_unite_test
