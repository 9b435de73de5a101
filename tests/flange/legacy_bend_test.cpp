// The older bend of a flange between a part cut back to y = 4 (x 0..200, y 4..150, z 0..2, its
// face y = 4 the side face the bend meets) and a plate x 0..200, y 0..2, z 4..30 (its faces y = 0
// and y = 2 the layers, z = 4 the face toward the bend): r 2, t 2, a 90 degree turn, the bend
// line at y = 4 on the bottom and at z = 4 on the plate.
#include "flange/legacy_bend.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal_fixtures.h"

namespace legacy_bend_test {

namespace {

constexpr double kPi = 3.141592653589793;

struct Parts {
  QZ_tag_t body = 0, bottom = 0, side = 0, plate = 0;
};

Parts MakeParts() {
  Parts p;
  p.body = kbt::Block(200, 146, 2, 100, 77, 0);
  p.bottom = kbt::FaceAt(p.body, 2, 0);
  p.side = kbt::FaceAt(p.body, 1, 4);
  EXPECT_EQ(TWSMPairLayerFaces(p.bottom, kbt::FaceAt(p.body, 2, 2)), 0);
  EXPECT_TRUE(TWSMPlaceSMPartAttribute(p.body, 2));
  EXPECT_EQ(KrMSMPutAttribute(p.side, 10004), 0);
  EXPECT_EQ(KrMSMPutAttribute(p.bottom, 10011), 0);
  p.plate = kbt::Block(200, 2, 26, 100, 1, 4);
  EXPECT_EQ(TWSMPairLayerFaces(kbt::FaceAt(p.plate, 1, 0), kbt::FaceAt(p.plate, 1, 2)), 0);
  EXPECT_EQ(KrMSMPutAttribute(kbt::FaceAt(p.plate, 2, 4), 10004), 0);
  return p;
}

TWSMLegacyBendArgs Args(Parts &p, int *bend) {
  TWSMLegacyBendArgs a{};
  a.body = reinterpret_cast<int *>(&p.body);
  a.plate = reinterpret_cast<int *>(&p.plate);
  a.baseFace = p.bottom;
  a.bendAngle = kPi / 2;
  a.bendRadius = 2;
  a.neutralFactor = 0.5;
  a.thickness = 2;
  a.S1 = {0, 4, 0};
  a.S2 = {200, 4, 0};
  a.P1 = {0, 4, 0};
  a.P2 = {200, 4, 0};
  a.Q1 = {0, 0, 4};
  a.Q2 = {200, 0, 4};
  a.developedLength = 1.5 * kPi;
  a.chord = {1, 0, 0};
  a.segmentId1 = 7;
  a.segmentId2 = 9;
  a.featureType = 23;
  a.computeVersion = 1;
  a.bend = bend;
  return a;
}

TEST(LegacyBend, OneSheetOverTheWholeAngle) {
  Parts p = MakeParts();
  int bend = 0;
  EXPECT_GE(TWSMCreateLegacyBendGeometry(Args(p, &bend)), 0);
  ASSERT_NE(bend, 0);
  EXPECT_NEAR(kfix::Volume(bend), 600 * kPi, 0.01);
  QZ_BOX_t box = ktest::Box(bend);
  // The quarter tube between the part's side face and the plate's face toward the bend.
  const double expected[6] = {0, 0, 0, 200, 4, 4};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], expected[i], 1e-4) << i;
  QZ_tag_t bodies[3] = {p.body, p.plate, static_cast<QZ_tag_t>(bend)};
  QZ_ENTITY_delete(3, bodies);
}

// A plate face that meets the bend only at edges across the thickness gives no bend line.
TEST(LegacyBend, PlateWithoutLayersMakesNoBody) {
  Parts p = MakeParts();
  const QZ_tag_t bare = kbt::Block(200, 2, 26, 100, 1, 4);
  ASSERT_EQ(KrMSMPutAttribute(kbt::FaceAt(bare, 2, 4), 10004), 0);
  QZ_tag_t layered = p.plate;
  p.plate = bare;
  int bend = 0;
  EXPECT_EQ(static_cast<unsigned>(TWSMCreateLegacyBendGeometry(Args(p, &bend))), 0x80004005u);
  EXPECT_EQ(bend, 0);
  QZ_tag_t bodies[3] = {p.body, bare, layered};
  QZ_ENTITY_delete(3, bodies);
}

TEST(LegacyBend, SideFacesMarkedTwiceMakeNoBody) {
  Parts p = MakeParts();
  ASSERT_EQ(KrMSMPutAttribute(kbt::FaceAt(p.body, 1, 150), 10004), 0);
  int bend = 0;
  EXPECT_EQ(static_cast<unsigned>(TWSMCreateLegacyBendGeometry(Args(p, &bend))), 0x80004005u);
  EXPECT_EQ(bend, 0);
  // The same for the plate.
  Parts q = MakeParts();
  ASSERT_EQ(KrMSMPutAttribute(kbt::FaceAt(q.plate, 2, 30), 10004), 0);
  EXPECT_EQ(static_cast<unsigned>(TWSMCreateLegacyBendGeometry(Args(q, &bend))), 0x80004005u);
  EXPECT_EQ(bend, 0);
  QZ_tag_t bodies[4] = {p.body, p.plate, q.body, q.plate};
  QZ_ENTITY_delete(4, bodies);
}

}  // namespace

}  // namespace legacy_bend_test
