#include "sheetmetal/patch_block.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <numbers>

#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/close_corner_roles.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal_fixtures.h"

namespace patch_block_test {

namespace {

constexpr double kPi = std::numbers::pi;
// The L-bracket's volume: two flanges 10 x 10 x 1 and a quarter tube of radii 1 and 2, 10 wide.
constexpr double kBracket = 200 + 7.5 * kPi;

void Subtract(QZ_tag_t target, QZ_tag_t tool) {
  QZ_BODY_boolean_o_t options;
  QZ_BODY_boolean_o_m(&options);
  options.function = QZ_boolean_subtract_c;
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  ASSERT_EQ(QZ_BODY_boolean(target, 1, &tool, &options, &n, &bodies), 0);
  QZ_MEMORY_free(bodies);
}

QZ_tag_t FaceAlong(QZ_tag_t body, double x, double y, double z) {
  const double r = std::sqrt(x * x + y * y + z * z);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    TWVector3 n;
    if (TWGetFaceUnitNormal(f, &n) && std::fabs(n.x - x / r) < 1e-9 && std::fabs(n.y - y / r) < 1e-9 &&
        std::fabs(n.z - z / r) < 1e-9)
      return f;
  }
  return 0;
}

// The L-bracket (bend axis y-wise through (0, *, 2), outer radius 2, T 1) whose outer bend is
// cut back to its chord from (0, *, 0) to (2, *, 2) for y from 6 to 10, or (slanted) up to the
// plane x + 2y = 20, which the chord's edge on the vertical flange meets at y = 9: the corner a
// rip leaves. C, the chord face, is the corner face (role 14, its point on the bend axis); R the
// side face y = 10.
struct ChordedBracket {
  smfix::LBracket l;
  QZ_tag_t C = 0, R = 0;
};
ChordedBracket MakeChordedBracket(bool slanted = false) {
  ChordedBracket b;
  b.l = smfix::MakeLBracket();
  // The segment: the bend's cylinder for y 6..10 within the triangle 0 <= z <= x <= 2.
  QZ_AXIS2_sf_t basis{{{0, 6, 2}}, {{0, 1, 0}}, {{1, 0, 0}}};
  QZ_tag_t segment = 0;
  EXPECT_EQ(QZ_BODY_create_solid_cyl(2, 4, &basis, &segment), 0);
  QZ_tag_t below = kbt::Block(20, 20, 10, 0, 8, -10), turn = 0;  // z <= 0, turned to z <= x
  const QZ_VECTOR_t at{{0, 0, 0}}, axis{{0, 1, 0}};
  EXPECT_EQ(QZ_TRANSF_create_rotation(&at, &axis, -kPi / 4, &turn), 0);
  EXPECT_EQ(QZ_BODY_transform(below, turn, 1e-8), 0);
  segment = kbt::Combine(segment, below, QZ_boolean_intersect_c);
  if (slanted) {
    // y <= 0 turned to x + 2y <= 0 and moved to x + 2y <= 20.
    const QZ_tag_t keep = kbt::Turned(kbt::Block(40, 40, 40, 0, -20, -20), 0, 0, 1, -std::atan(0.5) * 180 / kPi, 0, 10);
    segment = kbt::Combine(segment, keep, QZ_boolean_intersect_c);
  }
  Subtract(b.l.body, segment);
  b.C = FaceAlong(b.l.body, 1, 0, -1);
  b.R = kbt::FaceAt(b.l.body, 1, 10);
  const double onAxis[3] = {0, 8, 2};
  if (b.C) { EXPECT_EQ(TWSMPutCloseCornerRole14(b.C, onAxis), 0); }
  return b;
}

// The block is the bend's shell over the cut, its far end from the flange's edge end to the
// chord's far corner: the part gets its bend back whole.
TEST(PatchBlock, ABlockBringsTheBendBackOverACutCorner) {
  // The segment between the chord and the arc is pi - 2 in section, its x-moment 8/3 - 4/3 (the
  // quarter disc less the triangle above the chord); slanted, it runs y 6..10 - x / 2.
  for (const bool slanted : {false, true}) {
    SCOPED_TRACE(slanted ? "slanted" : "straight");
    const ChordedBracket b = MakeChordedBracket(slanted);
    ASSERT_TRUE(b.C && b.R);
    EXPECT_NEAR(kBracket - kfix::Volume(b.l.body), 4 * (kPi - 2) - (slanted ? 0.5 * 4 / 3.0 : 0), 1e-6);
    ASSERT_EQ(TWSMCreatePatchBlock(0, 7, 125, 4, b.l.body, b.l.outerBend, b.l.outerFlat1, b.R, b.C, 1.0), 0);
    kfix::ExpectValid(b.l.body);
    EXPECT_NEAR(kfix::Volume(b.l.body), kBracket, 1e-6);
    EXPECT_EQ(kfix::SolidRegions(b.l.body), 1);
    EXPECT_EQ(FaceAlong(b.l.body, 1, 0, -1), 0);  // the chord is gone
    const QZ_BOX_t box = ktest::Box(b.l.body);
    EXPECT_NEAR(box.coord[4], 10, 1e-9);  // the far face was where the block ends: not moved
  }
}

// A flange that meets the corner face in no edge, or a corner face without its point, is a
// failure the callers take as no block; a block that would cut into a bend of another id is
// dropped. The part is left as it was.
TEST(PatchBlock, NoBlockWhereItIsNotNeededOrWouldCutAnotherBend) {
  {
    const ChordedBracket b = MakeChordedBracket();
    const double before = kfix::Volume(b.l.body);
    EXPECT_EQ(TWSMCreatePatchBlock(0, 7, 125, 4, b.l.body, b.l.outerBend, b.l.end2, b.R, b.C, 1.0),
              static_cast<int>(0x80004005u));
    EXPECT_EQ(TWSMCreatePatchBlock(0, 7, 125, 4, b.l.body, b.l.outerBend, b.l.outerFlat1, b.R, b.R, 1.0),
              static_cast<int>(0x80004005u));
    EXPECT_NEAR(kfix::Volume(b.l.body), before, 1e-9);
  }
  {
    const ChordedBracket b = MakeChordedBracket();
    const double before = kfix::Volume(b.l.body);
    // The chord face made a bend of another id: the block would cut into it.
    int attribute = 0;
    ASSERT_TRUE(TWSMPlaceSMBendAttribute(b.C, &attribute).Success());
    TWSMID id{}, chordId{};
    ASSERT_GE(TWSMGetSMID(b.l.outerBend, &id), 0);
    ASSERT_GE(TWSMGetSMID(b.C, &chordId), 0);
    ASSERT_FALSE(chordId.word0 == id.word0 && chordId.word1 == id.word1);
    EXPECT_EQ(TWSMCreatePatchBlock(0, 7, 125, 4, b.l.body, b.l.outerBend, b.l.outerFlat1, b.R, b.C, 1.0), 0);
    kfix::ExpectValid(b.l.body);
    EXPECT_NEAR(kfix::Volume(b.l.body), before, 1e-9);
  }
}

}  // namespace

}  // namespace patch_block_test
