// From-to extents through the protrusion driver on a block B 100 x 60 x 20 (z from 0 to 20) and
// on S, the block with a slot x from -10 to 10 down to z = 5, through in y: between two planes
// (parallel and tilted), between a face and a plane, between construction sheets, between a
// plane and a body that misses the tool, and between the two walls of the slot. Volumes are
// checked against their closed forms.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <array>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "material/protrusion_driver.h"

namespace fromto_drivers_test {

namespace {

using namespace kfix;
using kbt::Block;
using kbt::FaceAt;

constexpr double kPi = 3.141592653589793;
constexpr double kVolumeTol = 1e-3;

QZ_tag_t Disc(double r, double cx, double cy, double z) {
  const QZ_AXIS2_sf_t basis{{{cx, cy, z}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_circle(r, &basis, &sheet), 0);
  return sheet;
}

// B with the slot cut: 100 x 60 x 20 less 20 x 60 x 15.
QZ_tag_t SlottedBlock() {
  QZ_tag_t b = Block(100, 60, 20, 0, 0, 0);
  QZ_tag_t slot = Block(20, 80, 15, 0, 0, 5);
  QZ_BODY_boolean_o_t options{};
  EXPECT_EQ(QZ_BODY_boolean_o_m(&options), 0);
  options.function = QZ_boolean_subtract_c;
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  EXPECT_EQ(QZ_BODY_boolean(b, 1, &slot, &options, &n, &bodies), 0);
  QZ_MEMORY_free(bodies);
  return b;
}

// The 10 x 10 square on the plane x = 0, z from 8 to 18.
QZ_tag_t WallSquare() {
  const QZ_AXIS2_sf_t basis{{{0, 0, 13}}, {{1, 0, 0}}, {{0, 1, 0}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(10, 10, &basis, &sheet), 0);
  return sheet;
}

KrMProfilePlane Plane(double ox, double oy, double oz, double nx, double ny, double nz) {
  const double l = std::sqrt(nx * nx + ny * ny + nz * nz);
  KrMProfilePlane p{{ox, oy, oz}, {nx / l, ny / l, nz / l}, {0, 0, 0}};
  if (std::fabs(p.normal[0]) < 0.9) {
    p.xDirection[0] = 1;
  } else {
    p.xDirection[1] = 1;
  }
  // Make the x axis square to the normal.
  const double d = p.xDirection[0] * p.normal[0] + p.xDirection[1] * p.normal[1] + p.xDirection[2] * p.normal[2];
  double len = 0;
  for (int k = 0; k < 3; ++k) {
    p.xDirection[k] -= d * p.normal[k];
    len += p.xDirection[k] * p.xDirection[k];
  }
  for (double &x : p.xDirection) x /= std::sqrt(len);
  return p;
}

struct FromTo {
  std::vector<KrMProfileRecord> profiles;
  KrMProfilePlane plane;
  KrMFromToReferences refs;
  KrMExtentOffset fromOffset, toOffset;
  int target = 0;
  int errorCode = 0;
  KrMProtrusionData q;

  FromTo(int body, QZ_tag_t profile, const KrMProfilePlane &profilePlane, int operation) : plane(profilePlane) {
    profiles.resize(1);
    profiles[0].sheet = profile;
    target = body;
    q.target = &target;
    q.profileCount = 1;
    q.profiles = profiles.data();
    q.plane = &plane;
    q.extent = KrMExtentFromTo;
    q.side = KrMSideAlong;
    q.extensionMode = 4;
    q.sheetMetalMode = 0;
    q.operation = operation;
    q.errorCode = &errorCode;
    q.fromTo = &refs;
    q.fromOffset = &fromOffset;
    q.toOffset = &toOffset;
  }
  int Run() { return KrMProtrusionFunction(q); }
};

class FromToDrivers : public ::testing::Test {
 protected:
  void TearDown() override { QZ_TEST_clear_failures(); }
};

// Between two planes: parallel (one boolean) or with the to plane tilted 30 degrees about x
// through (0, 0, 5) (two booleans): the mean depth under the disc is 10 both times.
TEST_F(FromToDrivers, PlaneToPlaneCutoutRemovesTheSlabUnderTheDisc) {
  const double s30 = std::sin(kPi / 6), c30 = std::cos(kPi / 6);
  const struct {
    KrMProfilePlane to;
    const char *name;
  } cases[] = {{Plane(0, 0, 5, 0, 0, 1), "parallel"}, {Plane(0, 0, 5, 0, -s30, c30), "tilted"}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    QZ_tag_t b = Block(100, 60, 20, 0, 0, 0);
    KrMProfilePlane from = Plane(0, 0, 15, 0, 0, 1), to = k.to;
    FromTo f(b, Disc(5, 0, 0, 20), Plane(0, 0, 20, 0, 0, 1), 0);
    f.refs = {KrMLimitPlane, &from, KrMLimitPlane, &to};
    ASSERT_EQ(f.Run(), 0) << f.errorCode;
    EXPECT_EQ(f.errorCode, 0);
    EXPECT_NEAR(120000 - Volume(b), kPi * 25 * 10, kVolumeTol);
    ExpectValid(b);
    QZ_ENTITY_delete(1, &b);
  }
}

TEST_F(FromToDrivers, IdenticalPlanesAnswer19AndLeaveTheBlock) {
  QZ_tag_t b = Block(100, 60, 20, 0, 0, 0);
  KrMProfilePlane from = Plane(0, 0, 10, 0, 0, 1), to = from;
  FromTo f(b, Disc(5, 0, 0, 20), Plane(0, 0, 20, 0, 0, 1), 0);
  f.refs = {KrMLimitPlane, &from, KrMLimitPlane, &to};
  EXPECT_NE(f.Run(), 0);
  EXPECT_EQ(f.errorCode, 19);
  EXPECT_NEAR(Volume(b), 120000, 1e-6);
  QZ_ENTITY_delete(1, &b);
}

// From B's top face to the plane z = 8: pi 25 x 12.
TEST_F(FromToDrivers, FaceToPlaneCutoutReachesThePlane) {
  QZ_tag_t b = Block(100, 60, 20, 0, 0, 0);
  int top = FaceAt(b, 2, 20);
  KrMProfilePlane to = Plane(0, 0, 8, 0, 0, 1);
  FromTo f(b, Disc(5, 0, 0, 20), Plane(0, 0, 20, 0, 0, 1), 0);
  f.refs = {KrMLimitTargetFace, &top, KrMLimitPlane, &to};
  f.q.fromBody = b;
  ASSERT_EQ(f.Run(), 0) << f.errorCode;
  EXPECT_NEAR(120000 - Volume(b), kPi * 25 * 12, kVolumeTol);
  ExpectValid(b);
  QZ_ENTITY_delete(1, &b);
}

// Construction sheets at z = 15 and z = 5 as body references: pi 25 x 10.
TEST_F(FromToDrivers, BodyToBodyCutoutBetweenConstructionSheets) {
  QZ_tag_t b = Block(100, 60, 20, 0, 0, 0);
  QZ_tag_t upper = kbt::SheetZ(200, 200, 0, 0, 15), lower = kbt::SheetZ(200, 200, 0, 0, 5);
  FromTo f(b, Disc(5, 0, 0, 20), Plane(0, 0, 20, 0, 0, 1), 0);
  f.refs = {KrMLimitTargetFace, nullptr, KrMLimitTargetFace, nullptr};
  int upperFace = FaceAt(upper, 2, 15), lowerFace = FaceAt(lower, 2, 5);
  f.refs.fromEntity = &upperFace;
  f.refs.toEntity = &lowerFace;
  f.q.fromBody = upper;
  f.q.toBody = lower;
  ASSERT_EQ(f.Run(), 0) << f.errorCode;
  EXPECT_NEAR(120000 - Volume(b), kPi * 25 * 10, kVolumeTol);
  EXPECT_TRUE(Alive(upper));  // the references are copied, never consumed
  EXPECT_TRUE(Alive(lower));
  ExpectValid(b);
  for (QZ_tag_t t : {b, upper, lower}) QZ_ENTITY_delete(1, &t);
}

// A plane along the sweep that never meets the tool: 219 as the from reference, 220 as the to.
TEST_F(FromToDrivers, PlaneMissingTheToolNamesWhichReferenceMissed) {
  for (bool planeIsFrom : {true, false}) {
    SCOPED_TRACE(planeIsFrom);
    QZ_tag_t b = Block(100, 60, 20, 0, 0, 0);
    QZ_tag_t sheet = kbt::SheetZ(200, 200, 0, 0, 5);
    int sheetFace = FaceAt(sheet, 2, 5);
    KrMProfilePlane side = Plane(30, 0, 0, 1, 0, 0);
    FromTo f(b, Disc(5, 0, 0, 20), Plane(0, 0, 20, 0, 0, 1), 0);
    if (planeIsFrom) {
      f.refs = {KrMLimitPlane, &side, KrMLimitTargetFace, &sheetFace};
      f.q.toBody = sheet;
    } else {
      f.refs = {KrMLimitTargetFace, &sheetFace, KrMLimitPlane, &side};
      f.q.fromBody = sheet;
    }
    EXPECT_NE(f.Run(), 0);
    EXPECT_EQ(f.errorCode, planeIsFrom ? 219 : 220);
    EXPECT_NEAR(Volume(b), 120000, 1e-6);
    for (QZ_tag_t t : {b, sheet}) QZ_ENTITY_delete(1, &t);
  }
}

// A protrusion of the square from wall x = -10 to wall x = 10 fills 10 x 10 x 20 of the slot and
// nothing outside the walls.
TEST_F(FromToDrivers, FaceToFaceProtrusionFillsOnlyBetweenTheWalls) {
  QZ_tag_t s = SlottedBlock();
  ASSERT_NEAR(Volume(s), 102000, 1e-6);
  int left = FaceAt(s, 0, -10), right = FaceAt(s, 0, 10);
  ASSERT_TRUE(left && right);
  FromTo f(s, WallSquare(), Plane(0, 0, 13, 1, 0, 0), 1);
  f.refs = {KrMLimitTargetFace, &left, KrMLimitTargetFace, &right};
  f.q.fromBody = f.q.toBody = s;
  ASSERT_EQ(f.Run(), 0) << f.errorCode;
  EXPECT_NEAR(Volume(s), 104000, kVolumeTol);
  const QZ_BOX_t box = ktest::Box(s);
  EXPECT_NEAR(box.coord[0], -50, 1e-6);
  EXPECT_NEAR(box.coord[3], 50, 1e-6);
  ExpectValid(s);
  QZ_ENTITY_delete(1, &s);
}

}  // namespace

namespace {

// An open profile across the slot at z = 12 (a line from y = -30 to y = 30 on the plane x = 0).
QZ_tag_t SlotLine(double z, double y0 = -30, double y1 = 30) { return kbt::PolylineWire({{0, y0, z}, {0, y1, z}}); }

// An open cutout whose line lies above the block, outside the region between the walls, selects
// no face set: 204, S unchanged.
TEST_F(FromToDrivers, OpenCutoutOutsideTheFacesSelectsNothing) {
  QZ_tag_t s = SlottedBlock();
  int left = FaceAt(s, 0, -10), right = FaceAt(s, 0, 10);
  FromTo f(s, SlotLine(30, -30, 30), Plane(0, 0, 30, 1, 0, 0), 0);
  f.refs = {KrMLimitTargetFace, &left, KrMLimitTargetFace, &right};
  f.q.fromBody = f.q.toBody = s;
  EXPECT_NE(f.Run(), 0);
  EXPECT_EQ(f.errorCode, KrMNoFaceSet);
  EXPECT_NEAR(Volume(s), 102000, 1e-6);
  ExpectValid(s);
  QZ_ENTITY_delete(1, &s);
}

// An open U standing on the slot floor between the walls (legs at y = -+10, top at z = 12), swept
// from wall x = -10 to wall x = 10. Drawn so that its material side faces into the U, the U's
// region closes against the floor: the one tool face set between the walls is chosen by its
// samples and fills 20 x 20 x 7, nothing outside the walls. Drawn the other way, the material
// side is the open slot beyond the U, which reaches past the walls' ends into the tool's caps:
// no set qualifies, 204, S unchanged.
TEST_F(FromToDrivers, OpenProtrusionBetweenTheWallsStaysInsideThem) {
  const struct {
    const char *name;
    std::vector<std::array<double, 3>> points;
    int status;
    double volume;
  } cases[] = {{"material inside the U", {{0, 10, 5}, {0, 10, 12}, {0, -10, 12}, {0, -10, 5}}, 0, 104800},
               {"material outside the U", {{0, -10, 5}, {0, -10, 12}, {0, 10, 12}, {0, 10, 5}}, KrMNoFaceSet, 102000}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    QZ_tag_t s = SlottedBlock();
    int left = FaceAt(s, 0, -10), right = FaceAt(s, 0, 10);
    FromTo f(s, kbt::PolylineWire(k.points), Plane(0, 0, 12, 1, 0, 0), 1);
    f.refs = {KrMLimitTargetFace, &left, KrMLimitTargetFace, &right};
    f.q.fromBody = f.q.toBody = s;
    EXPECT_EQ(f.Run() != 0, k.status != 0);
    EXPECT_EQ(f.errorCode, k.status);
    EXPECT_NEAR(Volume(s), k.volume, kVolumeTol);
    const QZ_BOX_t box = ktest::Box(s);
    EXPECT_NEAR(box.coord[0], -50, 1e-6);
    EXPECT_NEAR(box.coord[3], 50, 1e-6);
    // The U's top lies between the walls and nowhere else.
    const QZ_tag_t top = FaceAt(s, 2, 12);
    if (k.status == 0) {
      ASSERT_NE(top, 0);
      const QZ_BOX_t topBox = ktest::Box(top);
      EXPECT_NEAR(topBox.coord[0], -10, 1e-6);
      EXPECT_NEAR(topBox.coord[3], 10, 1e-6);
      EXPECT_NEAR(topBox.coord[1], -10, 1e-6);
      EXPECT_NEAR(topBox.coord[4], 10, 1e-6);
    } else {
      EXPECT_EQ(top, 0);
    }
    ExpectValid(s);
    QZ_ENTITY_delete(1, &s);
  }
}

}  // namespace

}  // namespace fromto_drivers_test
