// Fold transforms of an angle edit, measured on the 50/30 bracket: where the flat far flange
// lands at the current and at the requested angle, and what the attribute writes leave.
#include <gtest/gtest.h>

#include <cmath>

#include "fold_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal_fixtures.h"
#include "unfold/bend_angle_transforms.h"
#include "unfold/fin_direction.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The 50/30 bracket: flange x from -48 to 0 (outer face z = 0), bend about x = 0, z = 2 (radii 1
// and 2), flange x from 1 to 2 up to z = 30; thickness 1, neutral factor 0.5, width 20.
smfix::LBracket Bracket() { return smfix::MakeLBracket(48, 28, 20); }

void SetAngle(QZ_tag_t bend, double angle) {
  int attribute = 0;
  ASSERT_TRUE(TWGetSMBendAttributeTag(bend, &attribute));
  ASSERT_EQ(TWSMFABAttrSetBendAngle(&attribute, angle, 1), 0);
}

void ExpectPoint(const TWPoint3 &got, const TWPoint3 &want, double tol = 1e-9) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}
void ExpectVector(const TWVector3 &got, const TWVector3 &want) {
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
  EXPECT_NEAR(got.z, want.z, 1e-9);
}

double RadiusOf(QZ_tag_t bend) {
  double r = 0, k = 0, a = 0;
  int props = 0, kind = 0;
  EXPECT_TRUE(TWSMGetBendParams(bend, &r, &k, &a, &props, &kind));
  return r;
}
double AngleOf(QZ_tag_t bend) {
  double r = 0, k = 0, a = 0;
  int props = 0, kind = 0;
  EXPECT_TRUE(TWSMGetBendParams(bend, &r, &k, &a, &props, &kind));
  return a;
}

// The flat far flange starts on the neutral plane of the reference flange, the neutral arc
// length N beyond the bend line; folded at angle b with neutral radius rn (inward normal +z,
// neutral plane z = zn) it starts where the new arc ends and runs on along the arc's tangent.
struct Landing {
  TWPoint3 start;
  TWVector3 direction;
};
Landing FoldedStart(double b, double rn, double zn, bool upwards) {
  const double sweep = std::fabs(kPi - b), s = upwards ? 1 : -1;
  return {{rn * std::sin(sweep), 10, zn + s * (rn - rn * std::cos(sweep))}, {std::cos(sweep), 0, s * std::sin(sweep)}};
}

TEST(BendAngleEditTransforms, BothTransformsFoldTheFlatFlangeOntoItsArcAndKeepTheNeutralLength) {
  const smfix::LBracket l = Bracket();
  const double N = 0.75 * kPi;  // Rn 1.5 over a quarter turn
  const struct {
    const char *name;
    QZ_tag_t bend, reference;
    double radius;  // of the face given
  } cases[] = {{"outer face given", l.outerBend, l.outerFlat1, 2.75}, {"inner face given", l.innerBend, l.innerFlat1, 1.75}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TWSMBendAngleEditTransforms t{};
    ASSERT_EQ(TWSMComputeBendAngleEditTransforms(c.bend, c.reference, 1.0, 2 * kPi / 3, &t), 1);
    EXPECT_NEAR(t.newRadius, c.radius, 1e-12);
    const TWPoint3 flatStart{N, 10, 0.5};
    const TWVector3 flatDirection{1, 0, 0};
    // At the present right angle: the vertical flange's neutral plane x = 1.5 from z = 2.
    ExpectPoint(TWMathTransformPoint(t.current, flatStart), {1.5, 10, 2});
    ExpectVector(TWMathTransformVector(t.current, flatDirection), {0, 0, 1});
    // At 120 degrees the new neutral radius N / (pi / 3) = 2.25 carries the same arc length.
    const Landing want = FoldedStart(2 * kPi / 3, 2.25, 0.5, true);
    ExpectPoint(TWMathTransformPoint(t.requested, flatStart), want.start);
    ExpectVector(TWMathTransformVector(t.requested, flatDirection), want.direction);
  }
}

TEST(BendAngleEditTransforms, AFlatRequestGivesRadiusZeroAndTheIdentity) {
  const smfix::LBracket l = Bracket();
  TWSMBendAngleEditTransforms t{};
  t.newRadius = -1;
  ASSERT_EQ(TWSMComputeBendAngleEditTransforms(l.outerBend, l.outerFlat1, 1.0, kPi, &t), 1);
  EXPECT_EQ(t.newRadius, 0);
  EXPECT_TRUE(foldfix::TmatsNear(t.requested, TWMathIdentityTmat()));
}

// Near pi and near 0 the tangent formula degenerates: a turn about the middle of the arc, and
// for a fold right through, the turn and then a shift of twice the neutral radius.
TEST(BendAngleEditTransforms, DegenerateCurrentAnglesTurnAboutTheArcMiddle) {
  const double eps = 1e-6;
  const struct {
    const char *name;
    double angle;
    bool shifted;
  } cases[] = {{"nearly flat", kPi - eps, false}, {"folded through", eps, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const smfix::LBracket l = Bracket();
    SetAngle(l.outerBend, c.angle);
    TWSMBendAngleEditTransforms t{};
    ASSERT_EQ(TWSMComputeBendAngleEditTransforms(l.outerBend, l.outerFlat1, 1.0, kPi / 2, &t), 1);
    const double N = 1.5 * (kPi - c.angle);
    double d[3];
    ASSERT_TRUE(TWSMGetFinDirectionOfEdgeOnFace(smfix::CommonEdge(l.outerBend, l.outerFlat1), l.outerBend, d));
    TWTmat want = TWMathRotationTmat({N / 2, 10, 0.5}, {d[0], d[1], d[2]}, c.angle - kPi);
    if (c.shifted) {
      TWTmat shift = TWMathIdentityTmat();
      shift.translation[2] = 2 * 1.5;  // -2 Rn along the outward normal (0, 0, -1)
      want = TWMathTmatProduct(want, shift);
    }
    EXPECT_TRUE(foldfix::TmatsNear(t.current, want));
  }
}

// Past pi the flange folds the other way; the neutral plane then lies K T from the old outer
// face, so the axis moves by T (1 - 2K) along the normal.
TEST(BendAngleEditTransforms, ARequestPastPiFoldsTheOtherWayAboutTheShiftedNeutralPlane) {
  const smfix::LBracket l = Bracket();
  ASSERT_EQ(TWSMSetSMNeutralFactor(l.outerBend, 0.3), 0);
  TWSMBendAngleEditTransforms t{};
  ASSERT_EQ(TWSMComputeBendAngleEditTransforms(l.outerBend, l.outerFlat1, 1.0, 4 * kPi / 3, &t), 1);
  const double rn = 2 - 0.7, N = rn * kPi / 2, rnNew = N / (kPi / 3);
  EXPECT_NEAR(t.newRadius, rnNew + 0.7, 1e-12);
  const Landing want = FoldedStart(4 * kPi / 3, rnNew, 0.3, false);
  ExpectPoint(TWMathTransformPoint(t.requested, {N, 10, 0.3}), want.start);
  ExpectVector(TWMathTransformVector(t.requested, {1, 0, 0}), want.direction);
}

TEST(BendAngleEditTransforms, AFaceThatIsNoBendOrSharesNoEdgeWithTheReferenceFails) {
  const smfix::LBracket l = Bracket();
  TWSMBendAngleEditTransforms t{};
  EXPECT_EQ(TWSMComputeBendAngleEditTransforms(l.outerFlat1, l.outerFlat2, 1.0, 2.0, &t), 0);
  EXPECT_EQ(TWSMComputeBendAngleEditTransforms(l.outerBend, l.end1, 1.0, 2.0, &t), 0);
}

TEST(ApplyBendAngleEdit, WritesAngleAndRadiiAndMovesTheFarSideOnlyForAMotion) {
  const struct {
    const char *name;
    double angle;
    bool motion;
    double outerRadius, innerRadius, writtenAngle;
    int outerRole, innerRole, flatBit;
  } cases[] = {
      {"opened, attributes only", 2 * kPi / 3, false, 2.75, 1.75, 2 * kPi / 3, TWSMFABPropOuter, TWSMFABPropInner, 0},
      {"opened and moved", 2 * kPi / 3, true, 2.75, 1.75, 2 * kPi / 3, TWSMFABPropOuter, TWSMFABPropInner, 0},
      {"flat", kPi, false, 2.75, 1.75, kPi, TWSMFABPropOuter, TWSMFABPropInner, TWSMFABPropUnfolded},
      // Turned over, the given outer face becomes the inner one.
      {"turned over", 4 * kPi / 3, false, 1.75, 2.75, 2 * kPi / 3, TWSMFABPropInner, TWSMFABPropOuter, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const smfix::LBracket l = Bracket();
    const TWTmat before = foldfix::TmatOf(l.outerFlat2);
    const TWTmat motion = c.motion ? foldfix::SomeMotion(0.3, 2.0) : TWMathIdentityTmat();
    ASSERT_GE(TWSMApplyBendAngleEdit(l.outerBend, c.angle, 2.75, 1.0, motion), 0);
    EXPECT_NEAR(RadiusOf(l.outerBend), c.outerRadius, 1e-12);
    EXPECT_NEAR(RadiusOf(l.innerBend), c.innerRadius, 1e-12);
    EXPECT_NEAR(AngleOf(l.outerBend), c.writtenAngle, 1e-12);
    EXPECT_NEAR(AngleOf(l.innerBend), c.writtenAngle, 1e-12);
    const int outer = foldfix::PropsOf(l.outerBend), inner = foldfix::PropsOf(l.innerBend);
    EXPECT_EQ(outer & (TWSMFABPropInner | TWSMFABPropOuter), c.outerRole);
    EXPECT_EQ(inner & (TWSMFABPropInner | TWSMFABPropOuter), c.innerRole);
    EXPECT_EQ(outer & TWSMFABPropUnfolded, c.flatBit);
    EXPECT_EQ(inner & TWSMFABPropUnfolded, c.flatBit);
    const TWTmat want = c.motion ? TWMathTmatProduct(before, motion) : before;
    EXPECT_TRUE(foldfix::TmatsNear(foldfix::TmatOf(l.outerFlat2), want));
    EXPECT_TRUE(foldfix::TmatsNear(foldfix::TmatOf(l.outerFlat1), TWMathIdentityTmat())) << "the near side stays";
  }
}

TEST(ApplyBendAngleEdit, AFaceWithoutTwinOrBendAttributeFails) {
  const smfix::LBracket l = Bracket();
  EXPECT_LT(TWSMApplyBendAngleEdit(l.end1, 2.0, 2.0, 1.0, TWMathIdentityTmat()), 0);
  EXPECT_EQ(TWSMApplyBendAngleEdit(l.outerFlat1, 2.0, 2.0, 1.0, TWMathIdentityTmat()), static_cast<int>(0x80004005));
}

TEST(ResetRefoldMatrix, CarriesTheTransformAcrossTheFirstBendsFace2Side) {
  const smfix::LBracket l = Bracket();
  const TWTmat motion = foldfix::SomeMotion(0.7, -1.0);
  TAG_LIST bends;
  bends.add(l.outerBend);
  EXPECT_NE(TWSMResetRefoldMatrix(0, &bends, motion), 0);
  EXPECT_TRUE(foldfix::TmatsNear(foldfix::TmatOf(l.outerFlat2), motion));
  EXPECT_TRUE(foldfix::TmatsNear(foldfix::TmatOf(l.outerBend), motion));
  EXPECT_TRUE(foldfix::TmatsNear(foldfix::TmatOf(l.outerFlat1), TWMathIdentityTmat()));
  TAG_LIST none, notBend;
  notBend.add(l.outerFlat1);
  EXPECT_EQ(TWSMResetRefoldMatrix(0, &none, motion), 0);
  EXPECT_EQ(TWSMResetRefoldMatrix(0, &notBend, motion), 0);
}

// The refold matrix of a flat bend takes the folded far side back into the flat: the inverse of
// the transform that folds the developed flange up.
TEST(RefoldMatrixFromFace1Edge, UnfoldsTheFoldedFlangeOfADevelopedBend) {
  const smfix::LBracket l = smfix::MakeDevelopedLBracket();
  const double L = smfix::DevelopedBendLength();
  TWTmat t;
  ASSERT_NE(TWSMComputeRefoldMatrixFromFace1Edge(l.outerBend, 1.0, &t), 0);
  ExpectPoint(TWMathTransformPoint(t, {2, 5, 12}), {10 + L, 5, 0});
  ExpectPoint(TWMathTransformPoint(t, {2, 3, 2}), {L, 3, 0});
  // A bend whose Face1 faces do not touch it has no edge to build on.
  int attribute = 0;
  ASSERT_TRUE(TWGetSMBendAttributeTag(l.outerBend, &attribute));
  const TWSMID none{};
  ASSERT_EQ(TWSMFABAttrSetFace1Id(&attribute, &none, 1), 0);
  EXPECT_EQ(TWSMComputeRefoldMatrixFromFace1Edge(l.outerBend, 1.0, &t), 0);
}

}  // namespace

namespace {

// The record edit writes the bend's radius and angle and moves its far side; the refold matrices
// are reset first, and those the move then leaves on layer 1 take the given matrix.
TEST(EditBendAndSetRefoldMatrices, WritesTheBendMovesTheFarSideAndSetsTheMovedRefoldMatrices) {
  const smfix::LBracket l = Bracket();
  const TWTmat before = foldfix::TmatOf(l.outerFlat2);
  const TWTmat motion = foldfix::SomeMotion(0.3, 2.0), refold = foldfix::SomeMotion(-0.4, 1.5);
  foldfix::SetRefoldMatOf(l.outerFlat1, foldfix::SomeMotion(0.1, 0.5));  // reset by the edit
  TAG_LIST bends;
  bends.add(l.outerBend);
  ASSERT_NE(TWSMEditBendAndSetRefoldMatrices(l.body, &bends, 2.75, 2 * kPi / 3, motion, refold), 0);
  EXPECT_NEAR(RadiusOf(l.outerBend), 2.75, 1e-12);
  EXPECT_NEAR(AngleOf(l.outerBend), 2 * kPi / 3, 1e-12);
  EXPECT_TRUE(foldfix::TmatsNear(foldfix::TmatOf(l.outerFlat2), TWMathTmatProduct(before, motion)));
  EXPECT_TRUE(foldfix::TmatsNear(foldfix::RefoldMatOf(l.outerFlat2), refold));
  EXPECT_TRUE(foldfix::TmatsNear(foldfix::RefoldMatOf(l.outerFlat1), TWMathIdentityTmat()));
  // The other layer's matrices are the move's.
  EXPECT_FALSE(foldfix::TmatsNear(foldfix::RefoldMatOf(l.innerFlat2), refold));
}

TEST(EditBendAndSetRefoldMatrices, AListWithoutABendFailsAndMovesNothing) {
  const smfix::LBracket l = Bracket();
  const TWTmat before = foldfix::TmatOf(l.outerFlat2);
  TAG_LIST notBend, none;
  notBend.add(l.outerFlat1);
  for (TAG_LIST *list : {&notBend, &none}) {
    EXPECT_EQ(TWSMEditBendAndSetRefoldMatrices(l.body, list, 2.75, 2.0, foldfix::SomeMotion(0.3, 2.0),
                                               TWMathIdentityTmat()),
              0);
    EXPECT_TRUE(foldfix::TmatsNear(foldfix::TmatOf(l.outerFlat2), before));
    EXPECT_NEAR(RadiusOf(l.outerBend), 2.0, 1e-12);
  }
}

}  // namespace
