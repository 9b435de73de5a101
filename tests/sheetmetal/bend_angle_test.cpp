/*
 * Checks how a bend face's angle is found: a stored value wins, and a stored 0 means unknown, so
 * the angle is measured and written back to the bend attribute. The two small helpers read and
 * overwrite that attribute, which lets a test force either path on the same kind of geometry.
 */
#include "sheetmetal/bend_angle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "math/tw_math.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal_fixtures.h"

namespace bend_angle_test {

namespace {

constexpr double kPi = 3.141592653589793;

// Gives -1 if the attribute can't be read, a value no test expects.
double StoredAngle(QZ_tag_t bend) {
  int attribute = 0;
  double angle = -1;
  EXPECT_TRUE(TWGetSMBendAttributeTag(bend, &attribute));
  EXPECT_EQ(TWSMFABAttrGetBendAngle(&attribute, &angle), 0);
  return angle;
}

void SetStoredAngle(QZ_tag_t bend, double angle) {
  int attribute = 0;
  ASSERT_TRUE(TWGetSMBendAttributeTag(bend, &attribute));
  ASSERT_EQ(TWSMFABAttrSetBendAngle(&attribute, angle, 1), 0);
}

// A sheet of the cylinder about z through the origin over u from 0 to sweep.
QZ_tag_t CylinderStrip(double radius, double sweep) {
  QZ_CYL_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, radius};
  QZ_tag_t cyl = 0, sheet = 0;
  EXPECT_EQ(QZ_CYL_create(&sf, &cyl), 0);
  // The box holds both low parameters before both high ones: u runs 0 to sweep, v 0 to 10 along
  // the axis.
  const QZ_UVBOX_t box{{0, 0, sweep, 10}};
  EXPECT_EQ(QZ_SURF_make_sheet_body(cyl, &box, &sheet), 0);
  QZ_tag_t face = 0;
  EXPECT_EQ(QZ_BODY_ask_first_face(sheet, &face), 0);
  return face;
}

TEST(BendAngle, StoredAngleIsReturnedWhateverTheGeometry) {
  const smfix::LBracket l = smfix::MakeLBracket();
  // This differs from pi/2 by about 3e-8, far more than EXPECT_DOUBLE_EQ allows, so a freshly
  // measured angle would fail here.
  SetStoredAngle(l.outerBend, 1.5707963);
  double angle = 0;
  EXPECT_EQ(TWSMFindBendAngle(l.outerBend, &angle), 0);
  EXPECT_DOUBLE_EQ(angle, 1.5707963);
}

TEST(BendAngle, UnknownAngleIsMeasuredBetweenMoldEdgesAndStored) {
  const smfix::LBracket l = smfix::MakeLBracket();
  SetStoredAngle(l.innerBend, 0);
  double angle = 0;
  EXPECT_EQ(TWSMFindBendAngle(l.innerBend, &angle), 0);
  EXPECT_NEAR(angle, kPi / 2, 1e-9);
  EXPECT_NEAR(StoredAngle(l.innerBend), kPi / 2, 1e-9);
}

TEST(BendAngle, ThirtyDegreeStripWithoutMoldEdgesUsesItsStraightEdges) {
  const QZ_tag_t outer = CylinderStrip(2, kPi / 6), inner = CylinderStrip(1, kPi / 6);
  TWTmat identity = TWMathIdentityTmat();
  ASSERT_TRUE(TWSMPlaceSMBendAttributesOnBendFacePair(outer, inner, 0.5, 1.0, &identity));
  // Clears any angle the pairing may have stored, or the measurement would be skipped.
  SetStoredAngle(outer, 0);
  double angle = 0;
  EXPECT_EQ(TWSMFindBendAngle(outer, &angle), 0);
  // The result is the opening between the flanges, not the sweep: pi - pi/6 = 5 * pi/6.
  EXPECT_NEAR(angle, 5 * kPi / 6, 1e-9);
  EXPECT_NEAR(StoredAngle(outer), 5 * kPi / 6, 1e-9);
}

TEST(BendAngle, FaceWithoutBendOrCylinderFails) {
  const smfix::LBracket l = smfix::MakeLBracket();
  double angle = 0;
  EXPECT_EQ(TWSMFindBendAngle(l.outerFlat1, &angle), static_cast<int>(0x80004005u));
  EXPECT_EQ(TWSMFindBendAngle(0, &angle), static_cast<int>(0x80004005u));
}

}  // namespace

}  // namespace bend_angle_test
