#include "unfold/unbend_propagation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/common.h"
#include "fold_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal_fixtures.h"

namespace unbend_propagation_test {

namespace {

using foldfix::FoldedExtent;
using foldfix::IdOf;
using foldfix::PropsOf;
using foldfix::TmatOf;
using foldfix::TmatsNear;

constexpr double kPi = 3.141592653589793;
constexpr double kTight = 1e-9;

PartOutcome Propagate(QZ_tag_t body, QZ_tag_t from, TAG_LIST *bends) {
  return TWSMPropagateBendTransform(nullptr, body, TWSMPropagationArgs{from, 1.0, bends, 0});
}

bool IsUnfolded(QZ_tag_t bend) { return (PropsOf(bend) & TWSMFABPropUnfolded) != 0; }

// Every layer-1 face of the bracket in the plane z = 0, and the far flange laid out beyond the
// bend: far end - near end = leg + leg + allowance.
void ExpectBracketLaidFlat(const smfix::LBracket &l) {
  for (QZ_tag_t f : {l.outerFlat1, l.outerFlat2}) {
    const foldfix::Extent e = FoldedExtent(f);
    EXPECT_NEAR(e.lo[2], 0, kTight) << f;
    EXPECT_NEAR(e.hi[2], 0, kTight) << f;
  }
  const foldfix::Extent far = FoldedExtent(l.outerFlat2);
  EXPECT_NEAR(far.hi[0] - (-10.0), 10 + 10 + foldfix::RightAngleAllowance(), kTight);
  EXPECT_NEAR(far.hi[0] - far.lo[0], 10, kTight);
}

TEST(UnbendTransform, CylindricalBendDevelopsTheFarFlange) {
  const smfix::LBracket l = smfix::MakeLBracket();
  double angle = 0;
  const TWTmat M = foldfix::DevelopBend(l.outerFlat1, l.outerFlat2, l.outerBend, TWMathIdentityTmat(), &angle);
  EXPECT_NEAR(angle, kPi / 2, kTight);
  const foldfix::Extent far = foldfix::MovedExtent(l.end2, M);
  EXPECT_NEAR(far.hi[0] - (-10.0), 20 + foldfix::RightAngleAllowance(), kTight);
  EXPECT_NEAR(far.lo[2], 0, kTight);
  EXPECT_NEAR(far.hi[2], 1, kTight);

  TAG_LIST stationary, moving, none;
  const TWTmat U = TWMathIdentityTmat();
  TWTmat out;
  EXPECT_EQ(TWSMComputeUnbendTransform(nullptr, &stationary, &moving, &none, &U, 1.0, 0.5, 0, &angle, &out).GetStatus(),
            TW_E_INVALIDARG);
}

// The geometry is taken in the frame U: developing in U's frame is moving by U and developing
// there, so U.MU = M0.U.
TEST(UnbendTransform, GeometryIsCarriedByTheFrame) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const TWTmat U = foldfix::SomeMotion(0.8, 2);
  const TWTmat M0 = foldfix::DevelopBend(l.outerFlat1, l.outerFlat2, l.outerBend, TWMathIdentityTmat());
  const TWTmat MU = foldfix::DevelopBend(l.outerFlat1, l.outerFlat2, l.outerBend, U);
  EXPECT_TRUE(TmatsNear(TWMathTmatProduct(U, MU), TWMathTmatProduct(M0, U)));
}

TEST(UnbendPropagation, LaysTheBracketFlatFromEitherLayer) {
  for (bool fromLayer2 : {false, true}) {
    SCOPED_TRACE(fromLayer2 ? "from layer 2" : "from layer 1");
    const smfix::LBracket l = smfix::MakeLBracket();
    TAG_LIST bends;
    bends.add(l.outerBend);
    ASSERT_TRUE(Propagate(l.body, fromLayer2 ? l.innerFlat1 : l.outerFlat1, &bends).Success());
    EXPECT_EQ(bends.valid_count(), 0);
    EXPECT_TRUE(IsUnfolded(l.outerBend));
    EXPECT_TRUE(IsUnfolded(l.innerBend));
    // The layer-1 twin stayed; its id is the bend's stationary side.
    EXPECT_TRUE(TmatsNear(TmatOf(l.outerFlat1), TWMathIdentityTmat()));
    int a = 0;
    TWSMID face1{};
    ASSERT_TRUE(TWGetSMBendAttributeTag(l.outerBend, &a));
    ASSERT_EQ(TWSMFABAttrGetFace1Id(&a, &face1), 0);
    const TWSMID want = IdOf(l.outerFlat1);
    EXPECT_TRUE(TWSMIsSameSMID(&face1, &want));
    ExpectBracketLaidFlat(l);
  }
}

// The channel, unfolded from its base or from one end: every layer-1 face in the stationary
// face's plane and the whole sheet 10 + 2 (10 + allowance) long.
TEST(UnbendPropagation, LaysTheChannelFlatThroughBothBends) {
  const double allowance = foldfix::RightAngleAllowance();
  {
    const foldfix::UChannel u = foldfix::MakeUChannel();
    TAG_LIST bends;
    bends.add(u.outerBendA);
    bends.add(u.outerBendB);
    ASSERT_TRUE(Propagate(u.body, u.outerBase, &bends).Success());
    EXPECT_EQ(bends.valid_count(), 0);
    for (QZ_tag_t f : {u.outerBase, u.outerFlatA, u.outerFlatB}) {
      const foldfix::Extent e = FoldedExtent(f);
      EXPECT_NEAR(e.lo[2], 0, kTight);
      EXPECT_NEAR(e.hi[2], 0, kTight);
    }
    EXPECT_NEAR(FoldedExtent(u.outerFlatA).hi[0] - FoldedExtent(u.outerFlatB).lo[0], 30 + 2 * allowance, kTight);
    EXPECT_NEAR(FoldedExtent(u.outerFlatA).lo[0], allowance, kTight);
  }
  {
    // From flange A the transforms compose through the base: flange B's is its own bend's
    // transform followed by the base's.
    const foldfix::UChannel u = foldfix::MakeUChannel();
    TAG_LIST bends;
    bends.add(u.outerBendB);
    bends.add(u.outerBendA);
    ASSERT_TRUE(Propagate(u.body, u.outerFlatA, &bends).Success());
    for (QZ_tag_t f : {u.outerFlatA, u.outerBase, u.outerFlatB}) {
      const foldfix::Extent e = FoldedExtent(f);
      EXPECT_NEAR(e.lo[0], 2, kTight) << f;
      EXPECT_NEAR(e.hi[0], 2, kTight) << f;
    }
    EXPECT_NEAR(FoldedExtent(u.outerFlatA).hi[2] - FoldedExtent(u.outerFlatB).lo[2], 30 + 2 * allowance, kTight);
    EXPECT_TRUE(TmatsNear(TmatOf(u.outerFlatA), TWMathIdentityTmat()));
    EXPECT_TRUE(TmatsNear(TmatOf(u.outerBendB), TmatOf(u.outerFlatB)));
  }
}

TEST(UnbendPropagation, BendOutsideTheListIsNotCrossed) {
  {
    const foldfix::UChannel u = foldfix::MakeUChannel();
    TAG_LIST bends;
    bends.add(u.outerBendA);
    ASSERT_TRUE(Propagate(u.body, u.outerBase, &bends).Success());
    EXPECT_TRUE(IsUnfolded(u.outerBendA));
    EXPECT_FALSE(IsUnfolded(u.outerBendB));
    EXPECT_FALSE(TmatsNear(TmatOf(u.outerFlatA), TWMathIdentityTmat()));
    EXPECT_TRUE(TmatsNear(TmatOf(u.outerFlatB), TWMathIdentityTmat()));
  }
  {
    // Bend B lies beyond bend A, which is not listed: nothing is reached.
    const foldfix::UChannel u = foldfix::MakeUChannel();
    TAG_LIST bends;
    bends.add(u.outerBendB);
    ASSERT_TRUE(Propagate(u.body, u.outerFlatA, &bends).Success());
    EXPECT_EQ(bends.valid_count(), 1);
    EXPECT_FALSE(IsUnfolded(u.outerBendB));
    for (QZ_tag_t e : {u.outerBase, u.outerBendB, u.outerFlatB})
      EXPECT_TRUE(TmatsNear(TmatOf(e), TWMathIdentityTmat())) << e;
  }
}

TEST(UnbendPropagation, EachBendIsUnfoldedOnce) {
  const foldfix::UChannel u = foldfix::MakeUChannel();
  TAG_LIST bends;
  // Listed twice, once through its layer-1 face and once as a plain duplicate.
  bends.add_no_check(u.outerBendA);
  bends.add_no_check(u.outerBendA);
  bends.add(u.outerBendB);
  ASSERT_TRUE(Propagate(u.body, u.outerBase, &bends).Success());
  EXPECT_EQ(bends.valid_count(), 0);
  // A second development would have composed the bend's transform with itself.
  const TWTmat M = foldfix::DevelopBend(u.outerBase, u.outerFlatA, u.outerBendA, TWMathIdentityTmat());
  EXPECT_TRUE(TmatsNear(TmatOf(u.outerBendA), M));
  EXPECT_TRUE(TmatsNear(TmatOf(u.outerFlatA), M));
}

// A bend already unfolded from elsewhere names sides that are not the caller: the walk does not
// go on past it, neither to its own sides nor to the far side of an earlier bend.
TEST(UnbendPropagation, BendWhoseSidesDoNotNameTheCallerEndsThatBranch) {
  for (bool bFirst : {false, true}) {
    SCOPED_TRACE(bFirst ? "B listed first" : "A listed first");
    const foldfix::UChannel u = foldfix::MakeUChannel();
    int a = 0;
    ASSERT_TRUE(TWGetSMBendAttributeTag(u.outerBendB, &a));
    const TWSMID flatB = IdOf(u.outerFlatB), none = TWSMNullSMID();
    ASSERT_EQ(TWSMFABAttrSetFace1Id(&a, &flatB, 1), 0);
    ASSERT_EQ(TWSMFABAttrSetFace2Id(&a, &none, 1), 0);
    ASSERT_EQ(TWSMFABAttrSetProps(&a, PropsOf(u.outerBendB) | TWSMFABPropUnfolded, 1), 0);
    TAG_LIST bends;
    bends.add(bFirst ? u.outerBendB : u.outerBendA);
    bends.add(bFirst ? u.outerBendA : u.outerBendB);
    ASSERT_TRUE(Propagate(u.body, u.outerBase, &bends).Success());
    EXPECT_EQ(bends.valid_count(), 0);
    EXPECT_TRUE(TmatsNear(TmatOf(u.outerFlatB), TWMathIdentityTmat()));
    EXPECT_TRUE(TmatsNear(TmatOf(u.outerBendB), TWMathIdentityTmat()));
    const foldfix::Extent e = FoldedExtent(u.outerFlatA);
    EXPECT_NEAR(e.hi[2], 0, kTight);
  }
}

TEST(UnbendPropagation, StationaryEntityIsBroughtToLayerOne) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TAG_LIST bends;
  TWSMPropagationArgs args{l.innerFlat2, 1.0, &bends, 0};
  ASSERT_TRUE(TWSMNormaliseStationaryEntity(&args));
  EXPECT_EQ(args.entity, l.outerFlat2);
  args.entity = l.outerFlat1;
  ASSERT_TRUE(TWSMNormaliseStationaryEntity(&args));
  EXPECT_EQ(args.entity, l.outerFlat1);
  // A face outside the sheet has no layer.
  args.entity = l.end1;
  EXPECT_FALSE(TWSMNormaliseStationaryEntity(&args));
  // Propagation from such a face changes nothing and answers success.
  bends.add(l.outerBend);
  EXPECT_TRUE(Propagate(l.body, l.end1, &bends).Success());
  EXPECT_FALSE(IsUnfolded(l.outerBend));
}

TEST(UnbendPropagation, BendListQueries) {
  const foldfix::UChannel u = foldfix::MakeUChannel();
  TAG_LIST bends;
  bends.add(u.outerBase);
  bends.add(u.outerBendA);
  bends.next();
  const int position = bends.position();
  EXPECT_TRUE(TWSMIsBendInList(u.outerBendA, &bends));
  EXPECT_FALSE(TWSMIsBendInList(u.outerBendB, &bends));
  EXPECT_FALSE(TWSMIsBendInList(u.outerBase, &bends));
  EXPECT_EQ(bends.position(), position);
  EXPECT_EQ(TWSMRemoveBendFromList(u.outerBendA, &bends, u.body), 1);
  EXPECT_EQ(bends.find(u.outerBendA), -1);
  EXPECT_EQ(TWSMRemoveBendFromList(u.outerBase, &bends, u.body), 0);

  TWSMIDArray ids;
  int two = -1;
  ASSERT_TRUE(TWSMGetBendIdsAtEdge(smfix::CommonEdge(u.outerBase, u.outerBendA), &two, &ids));
  EXPECT_EQ(two, 0);
  ASSERT_EQ(ids.size, 1);
  const TWSMID bendA = IdOf(u.outerBendA);
  EXPECT_TRUE(TWSMIsSameSMID(&ids.data[0], &bendA));

  int attribute = 0;
  ASSERT_TRUE(TWSMGetFaceAttributeWithId(IdOf(u.outerBase), u.body, &attribute));
  EXPECT_NE(attribute, 0);
  ASSERT_TRUE(TWSMGetFaceAttributeWithId(bendA, u.body, &attribute));
  EXPECT_EQ(attribute, 0);
}

}  // namespace

}  // namespace unbend_propagation_test
