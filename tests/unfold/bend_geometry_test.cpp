/*
 * Measures bend angles on folded and developed bends, folds a developed flange back up, and places
 * paired attributes on the two skins of a sheet. The angle and refold tests use fixtures that
 * already carry attributes, whereas the pairing tests start from a bare solid and build them
 * through lists matched by index. Several calls are also run through their exported counterparts,
 * which report failure as 900 instead of the internal status. Outputs are preset to -1 where a
 * test must show that a failing call leaves them alone.
 */
#include "unfold/bend_geometry.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <tinsmith/zb_api.h>

#include <cmath>

#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "math/tw_math.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal_fixtures.h"

namespace bend_geometry_test {

namespace {

constexpr double kPi = 3.141592653589793;
// This is the standard E_FAIL code. The literal is too large for a 32-bit int, so it is cast to
// the negative value that the functions return, -2147467259.
constexpr int kFail = static_cast<int>(0x80004005u);

// A bend region alone: the rectangle x 1..2, y 0..10 spun about the y axis by the angle, its
// outer (radius 2) and inner (radius 1) faces a bend pair on layers 1 and 2.
struct Sector {
  QZ_tag_t body = 0, outer = 0, inner = 0;
};
Sector MakeSector(double angle) {
  Sector s;
  s.body = kbt::SheetZ(1, 10, 1.5, 5, 0);
  QZ_AXIS1_sf_t axis{{{0, 0, 0}}, {{0, 1, 0}}};
  EXPECT_EQ(QZ_BODY_spin(s.body, &axis, angle, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr), 0);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, s.body)) {
    double r = 0;
    // Faces that are not cylinders give a nonzero status and are skipped. Of the two cylinders,
    // the one of radius 2 is the outer face and the other is taken as the inner.
    if (TWSMGetCylinderFaceRadius(f, &r) == 0) (std::fabs(r - 2) < 1e-9 ? s.outer : s.inner) = f;
  }
  EXPECT_TRUE(s.outer && s.inner);
  TWTmat identity = TWMathIdentityTmat();
  EXPECT_TRUE(TWSMPlaceSMBendAttributesOnBendFacePair(s.outer, s.inner, 0.5, 1.0, &identity));
  return s;
}

using foldfix::IdOf;
using foldfix::OtherIdOf;
int LayerOf(QZ_tag_t f) {
  int layer = 0;
  EXPECT_EQ(TWSMGetSMLayer(f, &layer), 0);
  return layer;
}
bool Same(const TWSMID &a, const TWSMID &b) { return foldfix::SameId(a, b); }

// The whole property word is replaced, so callers must pass every bit they want to keep. A failed
// ASSERT here leaves only this helper, and the calling test runs on.
void SetProps(QZ_tag_t face, int props) {
  int attribute = 0;
  ASSERT_TRUE(TWGetSMBendAttributeTag(face, &attribute));
  ASSERT_EQ(TWSMFABAttrSetProps(&attribute, props, 1), 0);
}

TEST(CylindricalBendAngle, SpanOfTheBendFacesAboutTheAxis) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const Sector sixty = MakeSector(kPi / 3);
  const struct {
    const char *name;
    QZ_tag_t face;
    double angle;
  } cases[] = {{"bracket, outer face", l.outerBend, kPi / 2},
               {"bracket, inner face", l.innerBend, kPi / 2},
               {"60 degree sector, outer face", sixty.outer, 2 * kPi / 3},
               {"60 degree sector, inner face", sixty.inner, 2 * kPi / 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    double angle = -1;
    ASSERT_EQ(TWSMComputeAngleFromBend(c.face, &angle), 0);
    EXPECT_NEAR(angle, c.angle, 1e-9);
  }
  double untouched = -1;
  EXPECT_EQ(TWSMComputeAngleFromBend(l.end1, &untouched), kFail);  // a plane without bend attribute
  EXPECT_EQ(TWSMComputeAngleOfCylindricalBend(0, &untouched), kFail);
  // Neither failing call may write to its output, so the preset value has to survive both.
  EXPECT_EQ(untouched, -1);

  double exported = -1;
  EXPECT_EQ(ZB_api_ComputeAngleFromBend(l.outerBend, &exported), 0);
  EXPECT_NEAR(exported, kPi / 2, 1e-9);
  EXPECT_EQ(ZB_api_ComputeAngleFromBend(l.end1, &exported), 900);
}

TEST(FlatBendAngle, DevelopedStripMeasuredAcrossItsWidth) {
  const smfix::LBracket l = smfix::MakeDevelopedLBracket();
  double angle = -1;
  SetProps(l.outerBend, TWSMFABPropOuter);  // no longer marked developed
  // A flat bend face is measured only while it is flagged as unfolded; without the flag the call
  // fails even though the strip's geometry is unchanged.
  EXPECT_EQ(TWSMComputeAngleFromBend(l.outerBend, &angle), kFail);
  EXPECT_EQ(angle, -1);
  SetProps(l.outerBend, TWSMFABPropOuter | TWSMFABPropUnfolded);
  for (QZ_tag_t face : {l.outerBend, l.innerBend}) {
    angle = -1;
    ASSERT_EQ(TWSMComputeAngleFromBend(face, &angle), 0);
    // The strip's width divided by the neutral radius 1.5 is the turn. With a width of 1.5 pi / 2
    // that is pi / 2, and pi minus it is again pi / 2.
    EXPECT_NEAR(angle, kPi - smfix::DevelopedBendLength() / 1.5, 1e-9);
    EXPECT_NEAR(angle, kPi / 2, 1e-9);
  }
}

TEST(FlatBendAngle, StripWithoutSheetNeighboursHasNoAngle) {
  const smfix::LBracket l = smfix::MakeDevelopedLBracket();
  // With the flanges no longer sheet faces the strip meets only side faces.
  for (QZ_tag_t f : {l.outerFlat1, l.outerFlat2}) {
    int attribute = 0;
    ASSERT_TRUE(TWGetSMFaceAttributeTag(f, &attribute));
    // Deleting the attributes leaves the geometry alone, so the failure below comes from the
    // missing sheet neighbours and not from a changed strip.
    ASSERT_EQ(QZ_ENTITY_delete(1, &attribute), 0);
  }
  double angle = -1;
  EXPECT_EQ(TWSMComputeAngleFromBend(l.outerBend, &angle), kFail);
  EXPECT_EQ(angle, -1);
}

TEST(RefoldTransform, FoldsTheDevelopedFlangeBackUp) {
  const smfix::LBracket l = smfix::MakeDevelopedLBracket();
  const double L = smfix::DevelopedBendLength();
  const struct {
    const char *name;
    // Flange 2 begins at x = L in the flat and its far end is 10 further on. Folded up, it starts
    // at z = 2, so that end reaches z = 12, at x = 2 on the outer skin and x = 1 on the inner.
    QZ_tag_t bend;
    TWPoint3 developed, folded;
  } cases[] = {{"outer strip", l.outerBend, {10 + L, 5, 0}, {2, 5, 12}},
               {"inner strip", l.innerBend, {10 + L, 5, 1}, {1, 5, 12}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TWTmat t;
    ASSERT_EQ(TWSMComputeRefoldMatrixOfBend(c.bend, 1.0, &t), 1);
    const TWPoint3 p = TWMathTransformPoint(t, c.developed);
    EXPECT_NEAR(p.x, c.folded.x, 1e-9);
    EXPECT_NEAR(p.y, c.folded.y, 1e-9);
    EXPECT_NEAR(p.z, c.folded.z, 1e-9);
    // The bend line itself stays where it is.
    const TWPoint3 hinge = TWMathTransformPoint(t, {L, 3, c.developed.z});
    EXPECT_NEAR(hinge.x, c.developed.z == 0 ? 2 : 1, 1e-9);
    EXPECT_NEAR(hinge.z, 2, 1e-9);
  }
  TWTmat unused;
  EXPECT_EQ(TWSMComputeRefoldMatrixOfBend(l.outerFlat1, 1.0, &unused), 0);  // not a bend
}

TEST(LayerPairing, BareFacesShareTheFirstPairsIds) {
  const smfix::LBracket l = smfix::MakeLBracketSolid();
  TAG_LIST a, b;
  for (QZ_tag_t f : {l.outerFlat1, l.outerBend, l.outerFlat2}) a.add(f);
  for (QZ_tag_t f : {l.innerFlat1, l.innerBend, l.innerFlat2}) b.add(f);
  // Pairs are formed by position, so both lists must run in the same order. Bend faces get plain
  // face attributes here too, since the call does not look at the shape of a face.
  ASSERT_EQ(TWSMPlaceFaceAttrsOnFacePairs(&a, &b), 1);
  const TWSMID idA = IdOf(l.outerFlat1), idB = IdOf(l.innerFlat1);
  EXPECT_FALSE(Same(idA, idB));
  for (QZ_tag_t f : a.to_vector()) {
    EXPECT_TRUE(TWSMHasSMFaceAttribute(f, nullptr));
    EXPECT_TRUE(Same(IdOf(f), idA));
    EXPECT_TRUE(Same(OtherIdOf(f), idB));
    EXPECT_EQ(LayerOf(f), 1);
  }
  for (QZ_tag_t f : b.to_vector()) {
    EXPECT_TRUE(Same(IdOf(f), idB));
    EXPECT_TRUE(Same(OtherIdOf(f), idA));
    EXPECT_EQ(LayerOf(f), 2);
  }
}

TEST(LayerPairing, BendPairsGetNeutralFactorAndIdentityTransform) {
  const smfix::LBracket l = smfix::MakeLBracketSolid();
  TAG_LIST a, b;
  a.add(l.outerBend);
  a.add(l.outerFlat2);
  b.add(l.innerBend);
  b.add(l.innerFlat2);
  // Vectors made by to_vector live until the end of the full expression, so the raw pointers stay
  // valid during the call.
  ASSERT_EQ(ZB_api_PlaceSMBendAttrsOnBothFaces(2, a.to_vector().data(), b.to_vector().data(), 1.0, 0.4), 0);
  const TWSMID idA = IdOf(l.outerBend), idB = IdOf(l.innerBend);
  for (QZ_tag_t f : {l.outerBend, l.outerFlat2, l.innerBend, l.innerFlat2}) {
    SCOPED_TRACE(f);
    // The flat faces carry bend attributes as well, because the list they were passed in decides
    // the kind of attribute and not their geometry.
    EXPECT_TRUE(TWSMHasSMBendAttribute(f, nullptr));
    double r = 0, nf = 0, angle = 0;
    int props = 0, kind = 0;
    ASSERT_TRUE(TWSMGetBendParams(f, &r, &nf, &angle, &props, &kind));
    EXPECT_DOUBLE_EQ(nf, 0.4);
    TWTmat t;
    ASSERT_EQ(TWSMGetSMTmat(f, &t), 0);
    EXPECT_TRUE(TWMathTmatIsIdentity(t));
  }
  EXPECT_TRUE(Same(IdOf(l.outerFlat2), idA));
  EXPECT_TRUE(Same(IdOf(l.innerFlat2), idB));
  EXPECT_TRUE(Same(OtherIdOf(l.outerFlat2), idB));
  EXPECT_EQ(LayerOf(l.innerFlat2), 2);
}

TEST(LayerPairing, ListsOfDifferentLengthChangeNothing) {
  const smfix::LBracket l = smfix::MakeLBracketSolid();
  TAG_LIST a, b;
  a.add(l.outerFlat1);
  a.add(l.outerFlat2);
  b.add(l.innerFlat1);
  EXPECT_EQ(TWSMPlaceFaceAttrsOnFacePairs(&a, &b), 0);
  EXPECT_EQ(TWSMPlaceBendAttrsOnFacePairs(&a, &b, 0.0, 0.5), 0);
  const int faces[1] = {l.outerFlat1}, others[1] = {l.innerFlat1};
  EXPECT_EQ(ZB_api_PlaceSMBendAttrsOnBothFaces(0, faces, others, 0.0, 0.5), 900);
  EXPECT_EQ(ZB_api_PlaceSMFaceAttrsOnBothFaces(0, faces, others), 900);
  // A zero result means that a face has no attribute at all, so the rejected calls must not have
  // treated even the first, complete pair.
  for (QZ_tag_t f : {l.outerFlat1, l.outerFlat2, l.innerFlat1}) EXPECT_EQ(TWSMGetFABAttributeTag(f, nullptr), 0);
}

TEST(LayerPairing, FacesWithAttributesPassTheirIdsOn) {
  const smfix::LBracket l = smfix::MakeLBracketSolid();
  TAG_LIST a, b;
  a.add(l.outerFlat1);
  b.add(l.innerFlat1);
  ASSERT_EQ(TWSMPlaceFaceAttrsOnFacePairs(&a, &b), 1);
  // A second call with a new pair behind the paired one: the new pair takes over those ids.
  a.add(l.outerFlat2);
  b.add(l.innerFlat2);
  // The first pair is already attributed and serves as the source of the ids; the call still
  // counts as a success.
  ASSERT_EQ(TWSMPlaceFaceAttrsOnFacePairs(&a, &b), 1);
  EXPECT_TRUE(Same(IdOf(l.outerFlat2), IdOf(l.outerFlat1)));
  EXPECT_TRUE(Same(IdOf(l.innerFlat2), IdOf(l.innerFlat1)));
  EXPECT_TRUE(Same(OtherIdOf(l.innerFlat2), IdOf(l.outerFlat1)));
}

}  // namespace

}  // namespace bend_geometry_test
