// Relief profiles and their tools, measured: the slot extruded either side of its plane, the
// tapered slot with untilted legs the same, the rectangle's corner and sides, a body mirrored.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "closecorner/corner_profiles.h"
#include "closecorner/pending.h"
#include "kernel_fixtures.h"

namespace corner_profiles_test {

namespace {

constexpr double kPi = 3.141592653589793;

const TWPoint3 kP{1, 2, 0};
const TWVector3 kV1{1, 0, 0}, kV2{0, 0, 1};

double ExtrudedVolume(unsigned type, double r, double a, double b) {
  int wire = 0, solid = 0;
  if (TWSMMakeCornerTreatmentProfile(type, kP, kV1, kV2, r, a, b, &wire) != 0 || !wire) return -1;
  if (TWSMExtrudeProfileWire(wire, kV2, -5, 5, &solid) != 0) return -2;
  const double v = kfix::Volume(solid);
  QZ_tag_t doomed[2] = {wire, solid};
  QZ_ENTITY_delete(2, doomed);
  return v;
}

TEST(CornerProfiles, ToolVolumes) {
  // Half circle r 1 and a pocket 2 x 20, 10 deep: 10 (pi / 2 + 40).
  EXPECT_NEAR(ExtrudedVolume(TWSMCornerProfileSlot, 1, 0, 0), 415.70796327, 1e-6);
  EXPECT_NEAR(ExtrudedVolume(TWSMCornerProfileTaperedSlot, 1, 0, 0), 415.70796327, 1e-6);
  EXPECT_NEAR(ExtrudedVolume(TWSMCornerProfileCircle, 1, 0, 0), 10 * kPi, 1e-6);
  EXPECT_NEAR(ExtrudedVolume(TWSMCornerProfileRectangle, 0, 2, 3), 60, 1e-6);
}

TEST(CornerProfiles, UnknownTypeMakesNoWire) {
  int wire = 77;
  EXPECT_EQ(TWSMMakeCornerTreatmentProfile(5, kP, kV1, kV2, 1, 0, 0, &wire), 0);
  EXPECT_EQ(wire, 77);
}

TEST(CornerProfiles, RectangleCornerAtTheCentreSidesAt45Degrees) {
  int wire = 0;
  ASSERT_EQ(TWSMMakeCornerTreatmentProfile(TWSMCornerProfileRectangle, kP, kV1, kV2, 0, 2, 3, &wire), 0);
  // Corners P, P + 2 w1, + 3 w2, with w1, w2 at +-45 degrees from V1.
  const double s = std::sqrt(0.5);
  const double corners[4][2] = {{1, 2}, {1 + 2 * s, 2 + 2 * s}, {1 + 5 * s, 2 - s}, {1 + 3 * s, 2 - 3 * s}};
  const std::vector<QZ_tag_t> vertices = kfix::Ask(QZ_BODY_ask_vertices, wire);
  ASSERT_EQ(vertices.size(), 4u);
  for (const auto &c : corners) {
    bool found = false;
    for (QZ_tag_t v : vertices) {
      QZ_tag_t point = 0;
      QZ_POINT_sf_t sf{};
      QZ_VERTEX_ask_point(v, &point);
      QZ_POINT_ask(point, &sf);
      found = found || (std::fabs(sf.position.coord[0] - c[0]) < 1e-9 && std::fabs(sf.position.coord[1] - c[1]) < 1e-9);
    }
    EXPECT_TRUE(found) << c[0] << " " << c[1];
  }
  QZ_ENTITY_delete(1, &wire);
}

TEST(CornerProfiles, ReflectedBodyKeepsItsVolumeOnTheOtherSide) {
  QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  ASSERT_EQ(TWSMReflectBody(box, TWPoint3{0, 0, -1}, TWVector3{0, 0, 2}), 0);
  const QZ_BOX_t b = ktest::Box(box);
  EXPECT_NEAR(b.coord[2], -32, 1e-9);
  EXPECT_NEAR(b.coord[5], -2, 1e-9);
  EXPECT_NEAR(kfix::Volume(box), 6000, 1e-6);
  EXPECT_EQ(TWSMReflectBody(box, TWPoint3{0, 0, 0}, TWVector3{0, 0, 0}), TW_E_FAIL);
  QZ_ENTITY_delete(1, &box);
}

}  // namespace

}  // namespace corner_profiles_test
