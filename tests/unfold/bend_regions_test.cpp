/*
 * Develops bends of a bracket and a channel into flat slabs and checks their position, size,
 * attributes and failure behaviour. The tests that develop from a side face first run
 * PropagateFrom, which puts the fold transforms on the part, then call the region function, mostly
 * through Develop, and measure the pieces it returns. Failure tests take a snapshot of the body
 * after the propagation, because that step itself changes the part, and compare it with the body
 * after the call.
 */
#include "unfold/bend_regions.h"

#include <gtest/gtest.h>

#include <qz/qz_test.h>

#include <cmath>

#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal_fixtures.h"
#include "unfold/bend_sweeps.h"
#include "unfold/pair_arrays.h"
#include "unfold/unbend_propagation.h"

namespace bend_regions_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kStrip = 2.35619449;  // Rn pi / 2 with Rn = 1.5

// Bends are named by their outer faces, and the face given as the start is the one that stays. A
// failed ASSERT here returns from the helper only, so the test would carry on without the
// transforms.
void PropagateFrom(QZ_tag_t body, QZ_tag_t from, std::initializer_list<QZ_tag_t> bendFaces) {
  TAG_LIST bends;
  for (QZ_tag_t b : bendFaces) bends.add(b);
  ASSERT_TRUE(TWSMPropagateBendTransform(nullptr, body, TWSMPropagationArgs{from, 1.0, &bends, 0}).Success());
}

struct Region {
  PartOutcome outcome;
  TAG_LIST pieces;
};

Region Develop(QZ_tag_t body, QZ_tag_t bend, QZ_tag_t face1, unsigned version) {
  Region r;
  r.outcome = TWSMUnfoldBendRegionFromFace1(bend, face1, 1.0, &r.pieces, -1, body, 0, 0, 0, version, 30, 0, 0);
  return r;
}

QZ_BOX_t BoxOf(QZ_tag_t body) { return ktest::Box(body); }

void ExpectStrip(const Region &r, double x0, double x1) {
  ASSERT_EQ(r.outcome.GetStatus(), 0);
  ASSERT_EQ(r.pieces.valid_count(), 1);
  const QZ_tag_t slab = r.pieces[0];
  const QZ_BOX_t b = BoxOf(slab);
  EXPECT_NEAR(b.coord[0], x0, 1e-6);
  EXPECT_NEAR(b.coord[3], x1, 1e-6);
  EXPECT_NEAR(b.coord[1], 0, 1e-6);
  EXPECT_NEAR(b.coord[4], 10, 1e-6);
  EXPECT_NEAR(b.coord[2], 0, 1e-6);
  EXPECT_NEAR(b.coord[5], 1, 1e-6);
  // The slab is 10 long and 1 thick, so its volume is its width times 10. Together with the box
  // this shows that the slab fills its box and has no gaps.
  EXPECT_NEAR(kfix::Volume(slab), (x1 - x0) * 10, 1e-5);
}

int LayerOf(QZ_tag_t face) {
  int layer = 0;
  // A negative status is turned into 0, a value that matches neither of the expected layers 1 and
  // 2.
  return TWSMGetSMLayer(face, &layer) < 0 ? 0 : layer;
}

TEST(BendRegions, OuterBendBecomesTheDevelopedSlab) {
  for (unsigned version : {1u, 4u}) {
    const smfix::LBracket l = smfix::MakeLBracket();
    PropagateFrom(l.body, l.outerFlat1, {l.outerBend});
    const Region r = Develop(l.body, l.outerBend, l.outerFlat1, version);
    ExpectStrip(r, 0, kStrip);
    // The flat volume, 1.5 pi / 2 × 10 × 1 = 7.5 pi, equals that of the folded bend, (2² - 1²) pi
    // / 4 × 10, because the neutral radius lies midway between 1 and 2.
    EXPECT_NEAR(kfix::Volume(r.pieces[0]), 7.5 * kPi, 1e-5);
    // The caps carry the bend's attributes, its layer 1 on the z = 0 cap.
    const QZ_tag_t bottom = kbt::FaceAt(r.pieces[0], 2, 0), top = kbt::FaceAt(r.pieces[0], 2, 1);
    EXPECT_TRUE(TWSMHasSMBendAttribute(bottom, nullptr));
    EXPECT_TRUE(TWSMHasSMBendAttribute(top, nullptr));
    EXPECT_EQ(LayerOf(bottom), 1);
    EXPECT_EQ(LayerOf(top), 2);
    TWTagPairArray last;
    // The map belongs to the most recent sweep and not to a given piece, so it has to be read
    // before anything else is developed. The rectangular strip gives four edge pairs.
    TWSMGetLastSweepEdgeMap(&last);
    EXPECT_EQ(last.size, 4);
  }
}

TEST(BendRegions, NewerDevelopmentLeavesTheMoveToThePass) {
  // The bend's fold matrix moves nothing here, so the slab lies where the older scheme puts it.
  const smfix::LBracket l = smfix::MakeLBracket();
  PropagateFrom(l.body, l.outerFlat1, {l.outerBend});
  Region r;
  // The call is written out because Develop fixes the argument before the version at 0, and this
  // case needs 1.
  r.outcome = TWSMUnfoldBendRegionFromFace1(l.outerBend, l.outerFlat1, 1.0, &r.pieces, -1, l.body, 0, 0, 1, 4, 30, 0, 0);
  ExpectStrip(r, 0, kStrip);
}

TEST(BendRegions, GraphicBendPointsFollowTheBendIntoTheFlat) {
  const smfix::LBracket l = smfix::MakeLBracket();
  PropagateFrom(l.body, l.outerFlat1, {l.outerBend});
  int def = 0;
  ASSERT_EQ(KrMGetGraphicBendAttributeDef(&def), 0);
  QZ_tag_t attribute = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(l.outerBend, def, &attribute), 0);
  // An eighth of a turn round the outer cylinder (axis x = 0, z = 2) from the first flange.
  const QZ_VECTOR_t point{{2 * std::sin(kPi / 4), 5, 2 - 2 * std::cos(kPi / 4)}};
  ASSERT_EQ(QZ_ATTRIB_set_vectors(attribute, 2, 1, &point), 0);
  ExpectStrip(Develop(l.body, l.outerBend, l.outerFlat1, 1), 0, kStrip);
  int n = 0;
  QZ_VECTOR_t *developed = nullptr;
  // The same attribute on the original bend is read again, since the developed position replaces
  // the folded one there.
  ASSERT_EQ(QZ_ATTRIB_ask_vectors(attribute, 2, &n, &developed), 0);
  ASSERT_EQ(n, 1);
  // An eighth of a turn is measured at the neutral radius 1.5 and not at the outer radius 2, which
  // gives about 1.178, half the strip's width.
  EXPECT_NEAR(developed[0].coord[0], 1.5 * kPi / 4, 1e-8);
  EXPECT_NEAR(developed[0].coord[1], 5, 1e-8);
  EXPECT_NEAR(developed[0].coord[2], 0, 1e-8);
  QZ_MEMORY_free(developed);
}

TEST(BendRegions, InnerBendGivenDevelopsItsOuterTwin) {
  const smfix::LBracket l = smfix::MakeLBracket();
  PropagateFrom(l.body, l.outerFlat1, {l.outerBend});
  ExpectStrip(Develop(l.body, l.innerBend, l.innerFlat1, 1), 0, kStrip);
}

TEST(BendRegions, NeutralFactorSetsTheStripWidth) {
  const smfix::LBracket l = smfix::MakeLBracket();
  // Both faces of the pair get the factor so that they agree on the neutral radius: 1 + 0.3 = 1.3,
  // and a strip about 2.042 wide instead of 2.356.
  for (QZ_tag_t b : {l.outerBend, l.innerBend}) ASSERT_EQ(TWSMSetSMNeutralFactor(b, 0.3), 0);
  PropagateFrom(l.body, l.outerFlat1, {l.outerBend});
  ExpectStrip(Develop(l.body, l.outerBend, l.outerFlat1, 1), 0, 1.3 * kPi / 2);
}

// Bend B's loop sheet: the kernel's edge wire keeps only one of its four edges, so the sheet is
// made from the edges' curves.
TEST(BendRegions, ChannelBendTowardsMinusX) {
  const foldfix::UChannel u = foldfix::MakeUChannel();
  PropagateFrom(u.body, u.outerBase, {u.outerBendA, u.outerBendB});
  // Bend B sits at the end of the base at x = -10 and unrolls away from it, so the strip covers
  // about -12.356 to -10.
  ExpectStrip(Develop(u.body, u.outerBendB, u.outerBase, 1), -10 - kStrip, -10);
}

TEST(BendRegions, FailureLeavesTheModelAndNoPieces) {
  const smfix::LBracket l = smfix::MakeLBracket();
  PropagateFrom(l.body, l.outerFlat1, {l.outerBend});
  const snap::Part before = snap::Take(l.body);
  // The highest tag is noted before the call, so an entity with a later tag that is still alive
  // afterwards was left behind by the failed development.
  const QZ_tag_t since = snap::HighestTag();
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_sweep", QZ_ERROR_modelling_failure), 0);
  Region r = Develop(l.body, l.outerBend, l.outerFlat1, 1);
  // The injected failure is cleared before the checks, so that it cannot strike a later sweep.
  QZ_TEST_clear_failures();
  EXPECT_NE(r.outcome.GetStatus(), 0);
  EXPECT_EQ(r.pieces.valid_count(), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(l.body)), "");
  EXPECT_TRUE(snap::AliveSince(since).empty());
}

TEST(BendRegions, WithoutASideFaceTheBendIsDevelopedFromItsCylinder) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TAG_LIST pieces;
  ASSERT_EQ(TWSMUnfoldBendRegionWithoutFace1(l.outerBend, 1.0, &pieces, -1, l.body, 0, 0, 0, 1, 30).GetStatus(), 0);
  ASSERT_EQ(pieces.valid_count(), 1);
  EXPECT_NEAR(kfix::Volume(pieces[0]), 7.5 * kPi, 1e-5);
  int bendCaps = 0;
  // Two faces with bend attributes are the two skins of the slab; its narrow side faces must carry
  // none.
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, pieces[0])) bendCaps += TWSMHasSMBendAttribute(f, nullptr) ? 1 : 0;
  EXPECT_EQ(bendCaps, 2);
}

TEST(BendRegions, SideFaceWithoutABendLineAsksForTheOtherVariant) {
  const foldfix::UChannel u = foldfix::MakeUChannel();
  PropagateFrom(u.body, u.outerBase, {u.outerBendA});
  const snap::Part before = snap::Take(u.body);
  Region r = Develop(u.body, u.outerBendA, u.outerFlatB, 1);
  // Flange B does not touch bend A. This has a status of its own, which lets a caller tell it from
  // a real failure and turn to the variant without a side face.
  EXPECT_EQ(r.outcome.GetStatus(), kTWSMNoBendLineToFace1);
  EXPECT_EQ(r.pieces.valid_count(), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(u.body)), "");
}

TEST(BendRegions, NullBendIsAnInvalidArgument) {
  TAG_LIST pieces;
  // The expected value is the standard E_INVALIDARG code, distinct from the general failure
  // status.
  EXPECT_EQ(TWSMUnfoldBendRegionFromFace1(0, 0, 1, &pieces, -1, 0, 0, 0, 0, 1, 30, 0, 0).GetStatus(),
            static_cast<int>(0x80070057u));
}

}  // namespace

}  // namespace bend_regions_test
