#include "sheetmetal/common_bend_regions.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/fab_id_setters.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal_fixtures.h"

namespace common_bend_regions_test {

namespace {

void Drop(QZ_tag_t body) { QZ_ENTITY_delete(1, &body); }

bool SameId(const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; }

TWSMID IdOf(int entity) {
  TWSMID id{};
  EXPECT_GE(TWSMGetSMID(entity, &id), 0);
  return id;
}

TWSMID OtherIdOf(int entity) {
  TWSMID id{};
  EXPECT_GE(TWSMGetOtherLayerSMID(entity, &id), 0);
  return id;
}

// The cylindrical faces of the body of the radius.
std::vector<QZ_tag_t> BendPieces(QZ_tag_t body, double radius) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surface = 0;
    QZ_class_t klass = 0;
    QZ_CYL_sf_t cyl{};
    if (QZ_FACE_ask_surf(f, &surface) == 0 && QZ_ENTITY_ask_class(surface, &klass) == 0 && klass == QZ_CLASS_cyl &&
        QZ_CYL_ask(surface, &cyl) == 0 && std::fabs(cyl.radius - radius) < 1e-9)
      out.push_back(f);
  }
  return out;
}

// The L-bracket with a slot through its bend (x -3..5, y 4..6, z -1..5): each bend face falls
// in two pieces, which the cut leaves with one id. One piece of each layer is given a new id pair
// of its own, as a recognition that reached them separately would.
TEST(CommonBendRegions, PiecesOfOneBendShareTheirIdsAgain) {
  smfix::LBracket l = smfix::MakeLBracket();
  l.body = kbt::Combine(l.body, kbt::Block(8, 2, 6, 1, 5, -1), QZ_boolean_subtract_c);
  const std::vector<QZ_tag_t> outer = BendPieces(l.body, 2), inner = BendPieces(l.body, 1);
  ASSERT_EQ(outer.size(), 2u);
  ASSERT_EQ(inner.size(), 2u);
  // The inner piece on the same side of the slot as outer[1].
  QZ_BOX_t box{};
  ASSERT_EQ(QZ_TOPOL_find_box(outer[1], &box), 0);
  const double side = box.coord[1];
  ASSERT_EQ(QZ_TOPOL_find_box(inner[1], &box), 0);
  const QZ_tag_t twin = std::fabs(box.coord[1] - side) < 1e-6 ? inner[1] : inner[0];
  const QZ_tag_t firstTwin = twin == inner[1] ? inner[0] : inner[1];
  TWSMID a{}, b{};
  ASSERT_TRUE(TWGetNewSMIDForBody(l.body, &a));
  ASSERT_TRUE(TWGetNewSMIDForBody(l.body, &b));
  ASSERT_EQ(TWSMSetFABIdOnEntity(outer[1], a), 0);
  ASSERT_EQ(TWSMSetFABOtherIdOnEntity(outer[1], b), 0);
  ASSERT_EQ(TWSMSetFABIdOnEntity(twin, b), 0);
  ASSERT_EQ(TWSMSetFABOtherIdOnEntity(twin, a), 0);
  ASSERT_FALSE(SameId(IdOf(outer[0]), IdOf(outer[1])));

  ASSERT_NE(TWSMGlobalRecognizeCommonBendRegions(l.body), 0);
  EXPECT_TRUE(SameId(IdOf(outer[0]), IdOf(outer[1])));
  EXPECT_TRUE(SameId(IdOf(firstTwin), IdOf(twin)));
  EXPECT_FALSE(SameId(IdOf(outer[0]), IdOf(twin)));
  for (QZ_tag_t o : outer) EXPECT_TRUE(SameId(OtherIdOf(o), IdOf(twin)));
  for (QZ_tag_t i : inner) EXPECT_TRUE(SameId(OtherIdOf(i), IdOf(outer[0])));
  Drop(l.body);
}

TEST(CommonBendRegions, BodyWithoutAttributesIsLeftAsItWas) {
  const smfix::LBracket l = smfix::MakeLBracketSolid();
  const double volume = kfix::Volume(l.body);
  EXPECT_NE(TWSMGlobalRecognizeCommonBendRegions(l.body), 0);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, l.body)) {
    int attribute = 0;
    EXPECT_FALSE(TWSMGetFABAttributeTag(f, &attribute) && attribute);
  }
  EXPECT_DOUBLE_EQ(kfix::Volume(l.body), volume);
  Drop(l.body);
}

// A quarter bend tube with a wedge of the given angle (radians) cut off its vertical end.
QZ_tag_t TrimmedTube(double wedge) {
  QZ_tag_t tube = smfix::QuarterBendTube(0, 10, true);
  if (wedge == 0) return tube;
  // The half-space x < 0, turned about the tube's axis (y through x = 0, z = 2) into the tube.
  QZ_tag_t cut = kbt::Block(6, 20, 14, -3, 5, -7);
  cut = kbt::Turned(cut, 0, 1, 0, -wedge * 180 / std::numbers::pi, 0, 0, 2);
  return kbt::Combine(tube, cut, QZ_boolean_subtract_c);
}

TEST(CommonBendRegions, BendsAreAlikeOnlyWithinTheAngleTolerance) {
  const QZ_tag_t base = TrimmedTube(0);
  const QZ_tag_t outerBase = BendPieces(base, 2).at(0);
  struct Case {
    double wedge;
    bool alike;
  };
  for (const Case &c : {Case{0, true}, Case{2e-5, false}, Case{1e-4, false}}) {
    const QZ_tag_t tube = TrimmedTube(c.wedge);
    const QZ_tag_t outer = BendPieces(tube, 2).at(0);
    double a = 0, b = 0;
    ASSERT_NE(TWSMMeasureBendFaceAngle(outerBase, &a), 0);
    ASSERT_NE(TWSMMeasureBendFaceAngle(outer, &b), 0);
    EXPECT_NEAR(b - a, c.wedge, 1e-7) << c.wedge;
    EXPECT_EQ(TWSMAreCoaxialBendFacesAlike(outerBase, outer) != 0, c.alike) << c.wedge;
    Drop(tube);
  }
  // Another radius is never alike.
  EXPECT_EQ(TWSMAreCoaxialBendFacesAlike(outerBase, BendPieces(base, 1).at(0)), 0);
  Drop(base);
}

TEST(CommonBendRegions, LoopSearchFindsTheWayRoundAndKeepsThePathWithoutOne) {
  smfix::LBracket l = smfix::MakeLBracket();
  l.body = kbt::Combine(l.body, kbt::Block(8, 2, 6, 1, 5, -1), QZ_boolean_subtract_c);
  const std::vector<QZ_tag_t> outer = BendPieces(l.body, 2);
  ASSERT_EQ(outer.size(), 2u);
  EXPECT_EQ(TWSMShareFaceLoops(outer[0], outer[1]), 1);
  TAG_LIST path;
  path.add(outer[0]);
  const QZ_tag_t flat = kbt::FaceAt(l.body, 2, 0);
  ASSERT_EQ(TWSMFindSheetMetalFaceLoop(outer[0], flat, &path), 1);
  EXPECT_EQ(path.valid_count(), 4);  // the piece, a flange, the other piece, the other flange
  EXPECT_GE(path.find(outer[1]), 0);
  // The unslotted bracket has no loop: the path stays as it was.
  const smfix::LBracket plain = smfix::MakeLBracket();
  TAG_LIST single;
  single.add(plain.outerBend);
  ASSERT_EQ(TWSMFindSheetMetalFaceLoop(plain.outerBend, plain.outerFlat1, &single), 1);
  EXPECT_EQ(single.valid_count(), 1);
  Drop(l.body);
  Drop(plain.body);
}

}  // namespace

}  // namespace common_bend_regions_test
