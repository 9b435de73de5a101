// The extent drivers of one profile: revolves checked by Pappus' rule, the groove a revolve cuts,
// and how a two-sided through extent combines and rolls back its passes.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "material/extent_drivers.h"
#include "material/protrusion_records.h"

namespace extent_drivers_test {

namespace {

using namespace kfix;

constexpr double kPi = 3.141592653589793;

// A w (along x) by h (along z) rectangle in the plane y = 0 centred at (cx, 0, cz), normal -y.
QZ_tag_t UprightRectangle(double w, double h, double cx, double cz) {
  const QZ_AXIS2_sf_t basis{{{cx, 0, cz}}, {{0, -1, 0}}, {{1, 0, 0}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(w, h, &basis, &sheet), 0);
  return sheet;
}


const double kAxisPoint[3] = {0, 0, 0}, kAxis[3] = {0, 0, 1}, kNormal[3] = {0, -1, 0};

// Pappus: the rectangle 10 x 20 (area 200) at radius 25..35 sweeps 200 x 30 x angle.
TEST(BaseRevolve, VolumeFollowsPappus) {
  struct Case {
    const char *name;
    double angle;
    int side;
    double expected;
  } cases[] = {{"quarter turn", kPi / 2, KrMSideAlong, 3000 * kPi},
               {"quarter turn, symmetric", kPi / 2, KrMSideSymmetric, 3000 * kPi},
               {"quarter turn, other side", kPi / 2, KrMSideAgainst, 3000 * kPi},
               {"full turn", 2 * kPi, KrMSideAlong, 12000 * kPi}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const QZ_tag_t profile = UprightRectangle(10, 20, 30, 0);
    ASSERT_EQ(base_revolve_finite(profile, k.angle, kNormal, kAxisPoint, kAxis, k.side, 0, -1), 0);
    EXPECT_EQ(TypeOf(profile), QZ_BODY_type_solid_c);
    EXPECT_NEAR(Volume(profile), k.expected, 1e-3);
  }
}

// The symmetric quarter turn spans -45 to 45 degrees about the axis.
TEST(BaseRevolve, SymmetricTurnIsCentredOnTheProfile) {
  const QZ_tag_t profile = UprightRectangle(10, 20, 30, 0);
  ASSERT_EQ(base_revolve_finite(profile, kPi / 2, kNormal, kAxisPoint, kAxis, KrMSideSymmetric, 0, -1), 0);
  const QZ_BOX_t box = ktest::Box(profile);
  EXPECT_NEAR(box.coord[1], -35 * std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(box.coord[4], 35 * std::sqrt(0.5), 1e-6);
}

// An open profile with both ends on the axis is closed along it: the cup turns into a cylinder of
// radius 10 and height 20.
TEST(BaseRevolve, OpenProfileClosedAlongTheAxis) {
  const QZ_tag_t cup = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {10, 0, 20}, {0, 0, 20}});
  ASSERT_EQ(base_revolve_finite(cup, 2 * kPi, kNormal, kAxisPoint, kAxis, KrMSideAlong, 0, -1), 0);
  EXPECT_EQ(TypeOf(cup), QZ_BODY_type_solid_c);
  EXPECT_NEAR(Volume(cup), 2000 * kPi, 1e-3);
}

// An open profile with an end off the axis is refused and stays a wire.
TEST(BaseRevolve, OpenProfileEndOffAxisIsRefused) {
  const QZ_tag_t off = kbt::PolylineWire({{1, 0, 0}, {10, 0, 0}, {10, 0, 20}, {0, 0, 20}});
  EXPECT_EQ(base_revolve_finite(off, 2 * kPi, kNormal, kAxisPoint, kAxis, KrMSideAlong, 0, -1),
            KrMOpenProfileOffAxis);
  EXPECT_EQ(TypeOf(off), QZ_BODY_type_wire_c);
}

// A groove 18..22 wide and 10 high revolved out of a cylinder of radius 20 removes the ring
// between radii 18 and 20.
TEST(Revolve, GrooveCutFromCylinder) {
  const QZ_AXIS2_sf_t basis{{{0, 0, -20}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t cylinder = 0;
  ASSERT_EQ(QZ_BODY_create_solid_cyl(20, 40, &basis, &cylinder), 0);
  const double before = Volume(cylinder);
  int target = cylinder, tool = UprightRectangle(4, 10, 20, 0);
  int featureType = 55;
  KrMRevolveExtent v{};
  v.build.target = &target;
  v.build.tool = &tool;
  v.build.side = KrMSideAlong;
  v.build.operation = 0;
  v.build.featureType = &featureType;
  std::copy(kNormal, kNormal + 3, v.normal);
  std::copy(kAxisPoint, kAxisPoint + 3, v.axisPoint);
  std::copy(kAxis, kAxis + 3, v.axisDirection);
  v.angle = 2 * kPi;
  ASSERT_EQ(revolve_finite(v), 0);
  EXPECT_EQ(target, cylinder);
  EXPECT_NEAR(before - Volume(cylinder), 760 * kPi, 1e-3);
}

// Both sides of a through extent: a pass that did something wins, equal soft statuses stand, 217
// outweighs another soft status.
TEST(ThroughExtent, PassesCombine) {
  struct Case {
    int first, second, expected;
  } cases[] = {{206, 0, 0}, {0, 206, 0}, {206, 206, 206}, {206, 217, 217}, {217, 206, 217}, {206, 215, 0}};
  for (const Case &k : cases) EXPECT_EQ(KrMCombineThroughPasses(k.first, k.second), k.expected) << k.first << "/" << k.second;
  EXPECT_TRUE(KrMIsSoftThroughStatus(216, true));
  EXPECT_FALSE(KrMIsSoftThroughStatus(216, false));
  EXPECT_FALSE(KrMIsSoftThroughStatus(3, true));
}

// Unknown side codes are refused before anything moves.
TEST(FiniteExtent, UnknownSideRefusedBeforeTheProfileMoves) {
  const QZ_tag_t profile = UprightRectangle(10, 20, 30, 0);
  const QZ_BOX_t before = ktest::Box(profile);
  KrMProfilePlane plane{{30, 0, 0}, {0, -1, 0}, {1, 0, 0}};
  EXPECT_EQ(base_extrude_finite(profile, 5, &plane, 5, 0, -1, nullptr, nullptr, nullptr),
            static_cast<int>(0x80070057u));
  EXPECT_EQ(TypeOf(profile), QZ_BODY_type_sheet_c);
  EXPECT_NEAR(ktest::Box(profile).coord[1], before.coord[1], 1e-12);
}

// Side 6 in a finite extent is symmetric like side 3.
TEST(FiniteExtent, BothSidesAreSymmetric) {
  for (int side : {KrMSideSymmetric, KrMSideBoth}) {
    const QZ_tag_t profile = UprightRectangle(10, 20, 30, 0);
    KrMProfilePlane plane{{30, 0, 0}, {0, -1, 0}, {1, 0, 0}};
    ASSERT_EQ(base_extrude_finite(profile, 8, &plane, side, 0, -1, nullptr, nullptr, nullptr), 0);
    const QZ_BOX_t box = ktest::Box(profile);
    EXPECT_NEAR(box.coord[1], -4, 1e-6) << side;
    EXPECT_NEAR(box.coord[4], 4, 1e-6) << side;
  }
}

}  // namespace

}  // namespace extent_drivers_test
