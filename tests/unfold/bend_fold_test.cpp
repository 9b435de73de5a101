/*
 * Unfolds, refolds and moves single bends of a bracket and a channel, then checks what the part
 * stores. A bend record is read from the bend's attribute; the tests call Unfold, Refold or
 * MoveFace2Side on it and then read the part again, because the stored state is what counts. The
 * result shows in the property flags of both faces of the bend, in the transforms on bend and
 * flanges, and in the two side identities. Refold fails on a folded bend, so the tests that expect
 * it to succeed unfold first.
 */
#include "unfold/bend_fold.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/common.h"
#include "fold_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal_fixtures.h"
#include "unfold/unbend_propagation.h"

namespace bend_fold_test {

namespace {

using foldfix::IdOf;
using foldfix::PropsOf;
using foldfix::RefoldMatOf;
using foldfix::TmatOf;
using foldfix::TmatsNear;

constexpr double kPi = 3.141592653589793;

// A failed read is recorded but does not stop the test, so the record is returned even then. The
// version is set to 0 after the read, whatever the attribute held.
TWSMBendRecord BendRecord(QZ_tag_t bend) {
  TWSMBendRecord r;
  EXPECT_TRUE(TWSMGetSMBendRecordFromBend(bend, 0, &r));
  r.SetVersion(0);
  return r;
}

bool IsIdentity(const TWTmat &t) { return TmatsNear(t, TWMathIdentityTmat()); }

TEST(BendUnfold, CallerSideStaysAndTheOtherMoves) {
  for (bool fromFlat2 : {false, true}) {
    SCOPED_TRACE(fromFlat2 ? "from flange 2" : "from flange 1");
    const smfix::LBracket l = smfix::MakeLBracket();
    const QZ_tag_t stays = fromFlat2 ? l.outerFlat2 : l.outerFlat1;
    const QZ_tag_t moves = fromFlat2 ? l.outerFlat1 : l.outerFlat2;
    TWSMBendRecord bend = BendRecord(l.outerBend);
    // Bit 0x1 goes with the unfold.
    bend.Props |= 0x1;
    ASSERT_TRUE(bend.Unfold(nullptr, IdOf(stays), 1.0).Success());

    const TWSMID stationary = IdOf(stays), moving = IdOf(moves);
    const TWSMBendRecord after = BendRecord(l.outerBend);
    EXPECT_TRUE(TWSMIsSameSMID(&after.Face1Id, &stationary));
    EXPECT_TRUE(TWSMIsSameSMID(&after.Face2Id, &moving));
    // Masking with both bits checks two things at once: the unfolded flag is set, and bit 0x1, put
    // into the record above, is gone.
    EXPECT_EQ(PropsOf(l.outerBend) & (TWSMFABPropUnfolded | 0x1), TWSMFABPropUnfolded);
    // Only the outer face's record was unfolded, yet the inner face of the pair has to be flagged
    // too.
    EXPECT_TRUE(PropsOf(l.innerBend) & TWSMFABPropUnfolded);
    EXPECT_NEAR(after.BendAngle, kPi / 2, 1e-9);

    // One expected motion serves three checks: the bend, the moved flange and the flange's refold
    // matrix must all hold it, while the stationary side keeps the identity.
    const TWTmat M = foldfix::DevelopBend(stays, moves, l.outerBend, TWMathIdentityTmat());
    EXPECT_TRUE(TmatsNear(after.Tmat, M));
    EXPECT_TRUE(TmatsNear(TmatOf(moves), M));
    EXPECT_TRUE(TmatsNear(RefoldMatOf(moves), M));
    EXPECT_TRUE(IsIdentity(TmatOf(stays)));
    // The moved flange lies in the stationary one's plane.
    const foldfix::Extent e = foldfix::FoldedExtent(moves);
    // Flange 1 lies in the plane z = 0 and flange 2 in x = 2, so the direction to check is axis 2
    // when flange 1 stays and axis 0 when flange 2 stays. Equal low and high values mean the moved
    // flange is flat in that plane.
    const int across = fromFlat2 ? 0 : 2;
    EXPECT_NEAR(e.lo[across], fromFlat2 ? 2 : 0, 1e-9);
    EXPECT_NEAR(e.hi[across], fromFlat2 ? 2 : 0, 1e-9);
  }
}

TEST(BendUnfold, UnfoldedBendIsLeftAlone) {
  const smfix::LBracket l = smfix::MakeLBracket();
  int a = 0;
  ASSERT_TRUE(TWGetSMBendAttributeTag(l.outerBend, &a));
  ASSERT_EQ(TWSMFABAttrSetProps(&a, PropsOf(l.outerBend) | TWSMFABPropUnfolded, 1), 0);
  TWSMBendRecord bend = BendRecord(l.outerBend);
  // Flange 2 is passed because a real unfold from that side would make it Face1Id. Finding flange
  // 1 there afterwards shows that the call succeeded without changing anything.
  ASSERT_TRUE(bend.Unfold(nullptr, IdOf(l.outerFlat2), 1.0).Success());
  const TWSMBendRecord after = BendRecord(l.outerBend);
  const TWSMID flat1 = IdOf(l.outerFlat1);
  EXPECT_TRUE(TWSMIsSameSMID(&after.Face1Id, &flat1));
  EXPECT_TRUE(IsIdentity(TmatOf(l.outerFlat1)));
  EXPECT_FALSE(PropsOf(l.innerBend) & TWSMFABPropUnfolded);
}

TEST(BendUnfold, UnfoldWithoutCallerBetweenTwoFacesFails) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TWSMBendRecord bend = BendRecord(l.outerBend);
  PartOutcome out;
  // With two faces to choose from, a null caller id does not say which side stays, so the call
  // fails and puts the same status into the outcome passed in.
  EXPECT_EQ(bend.Unfold(&out, TWSMNullSMID(), 1.0).GetStatus(), TW_E_FAIL);
  EXPECT_EQ(out.GetStatus(), TW_E_FAIL);
  // A caller that is not a side of the bend fails as well.
  EXPECT_EQ(bend.Unfold(nullptr, IdOf(l.innerFlat1), 1.0).GetStatus(), TW_E_FAIL);
  EXPECT_FALSE(PropsOf(l.outerBend) & TWSMFABPropUnfolded);
}

// A bend with a sheet-metal face on one side only: nothing moves, and the angle the part knows
// is kept (no development computed it again).
TEST(BendUnfold, NothingToMoveKeepsTheKnownAngle) {
  const smfix::LBracket l = smfix::MakeLBracket();
  int a = 0;
  ASSERT_TRUE(TWGetSMFaceAttributeTag(l.outerFlat2, &a));
  // Without its face attribute flange 2 no longer counts as a side of the bend, which is why
  // Face2Id reads null below.
  ASSERT_EQ(QZ_ENTITY_delete(1, &a), 0);
  TWSMBendRecord bend = BendRecord(l.outerBend);
  ASSERT_TRUE(bend.Unfold(nullptr, IdOf(l.outerFlat1), 1.0).Success());
  const TWSMBendRecord after = BendRecord(l.outerBend);
  EXPECT_NEAR(after.BendAngle, kPi / 2, 1e-12);
  EXPECT_TRUE(IsIdentity(after.Tmat));
  EXPECT_TRUE(TWSMIsSMIDNull(after.Face2Id));
  EXPECT_TRUE(after.Props & TWSMFABPropUnfolded);
}

TEST(BendRefold, RefoldAfterUnfoldRestoresIdentities) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TWSMBendRecord bend = BendRecord(l.outerBend);
  ASSERT_TRUE(bend.Unfold(nullptr, IdOf(l.outerFlat1), 1.0).Success());
  TWSMBendRecord unfolded = BendRecord(l.outerBend);
  // The outcome starts from 1, so the status of 0 below shows that Refold writes its success into
  // it.
  PartOutcome out(1);
  ASSERT_TRUE(unfolded.Refold(&out).Success());
  EXPECT_EQ(out.GetStatus(), 0);
  for (QZ_tag_t e : {l.outerBend, l.outerFlat1, l.outerFlat2}) {
    EXPECT_TRUE(IsIdentity(TmatOf(e))) << e;
    EXPECT_TRUE(IsIdentity(RefoldMatOf(e))) << e;
  }
  for (QZ_tag_t b : {l.outerBend, l.innerBend}) {
    EXPECT_FALSE(PropsOf(b) & TWSMFABPropUnfolded);
    EXPECT_TRUE(PropsOf(b) & TWSMFABPropRefolded);
  }
  // Refolding a folded bend fails.
  TWSMBendRecord folded = BendRecord(l.outerBend);
  EXPECT_EQ(folded.Refold(nullptr).GetStatus(), TW_E_FAIL);
}

// The channel unfolded from one end (transforms composed through the base), refolded in either
// order: every transform is the identity again.
TEST(BendRefold, ChannelRefoldsInEitherOrder) {
  for (bool nearFirst : {true, false}) {
    SCOPED_TRACE(nearFirst ? "near bend first" : "far bend first");
    const foldfix::UChannel u = foldfix::MakeUChannel();
    TAG_LIST bends;
    bends.add(u.outerBendA);
    bends.add(u.outerBendB);
    ASSERT_TRUE(
        TWSMPropagateBendTransform(nullptr, u.body, TWSMPropagationArgs{u.outerFlatA, 1.0, &bends, 0}).Success());
    // Flange B must really have moved, or the identity checks after the refold would pass without
    // proving anything.
    ASSERT_FALSE(IsIdentity(TmatOf(u.outerFlatB)));
    TAG_LIST order;
    order.add(nearFirst ? u.outerBendA : u.outerBendB);
    order.add(nearFirst ? u.outerBendB : u.outerBendA);
    ASSERT_TRUE(TWSMRefoldUnfoldedBends(nullptr, u.body, &order, 0.0).Success());
    for (QZ_tag_t e : {u.outerBase, u.outerBendA, u.outerFlatA, u.outerBendB, u.outerFlatB})
      EXPECT_TRUE(IsIdentity(TmatOf(e))) << e;
    for (QZ_tag_t b : {u.outerBendA, u.innerBendA, u.outerBendB, u.innerBendB})
      EXPECT_EQ(PropsOf(b) & (TWSMFABPropUnfolded | TWSMFABPropRefolded), TWSMFABPropRefolded) << b;
  }
}

TEST(BendRefold, RefoldListEdgeCases) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TAG_LIST none;
  EXPECT_TRUE(TWSMRefoldUnfoldedBends(nullptr, l.body, &none, 0.0).Success());
  TAG_LIST folded;
  folded.add(l.outerBend);
  // A folded bend in the list is passed over with success and gets no refolded flag, whereas
  // calling Refold on its record directly is an error.
  EXPECT_TRUE(TWSMRefoldUnfoldedBends(nullptr, l.body, &folded, 0.0).Success());
  EXPECT_FALSE(PropsOf(l.outerBend) & TWSMFABPropRefolded);
  PartOutcome out;
  EXPECT_EQ(TWSMRefoldUnfoldedBends(&out, 0, &folded, 0.0).GetStatus(), TW_E_FAIL);
  EXPECT_EQ(out.GetStatus(), TW_E_FAIL);
}

TEST(BendMoveFace2Side, MovesTheMovingSideAndComposesTheBend) {
  const TWTmat T = foldfix::SomeMotion(0.3, 1.5);
  {
    const smfix::LBracket l = smfix::MakeLBracket();
    TWSMBendRecord bend = BendRecord(l.outerBend);
    ASSERT_NE(bend.MoveFace2Side(const_cast<TWTmat *>(&T)), 0);
    EXPECT_TRUE(TmatsNear(TmatOf(l.outerFlat2), T));
    EXPECT_TRUE(TmatsNear(TmatOf(l.outerBend), T));
    EXPECT_TRUE(IsIdentity(TmatOf(l.outerFlat1)));
  }
  {
    const smfix::LBracket l = smfix::MakeLBracket();
    int a = 0;
    ASSERT_TRUE(TWGetSMBendAttributeTag(l.outerBend, &a));
    const TWSMID none = TWSMNullSMID();
    // With no second side recorded, the bend itself still takes the motion but flange 2 must stay
    // where it is.
    ASSERT_EQ(TWSMFABAttrSetFace2Id(&a, &none, 1), 0);
    TWSMBendRecord bend = BendRecord(l.outerBend);
    TWTmat t = T;
    ASSERT_NE(bend.MoveFace2Side(&t), 0);
    EXPECT_TRUE(TmatsNear(TmatOf(l.outerBend), T));
    EXPECT_TRUE(IsIdentity(TmatOf(l.outerFlat2)));
  }
}

// A sharp bend is owned by an edge: its body is the edge's.
TEST(BendMoveFace2Side, SharpBendOwnedByAnEdge) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t edge = smfix::CommonEdge(l.innerFlat1, l.end1);
  ASSERT_NE(edge, 0);
  int attribute = 0;
  ASSERT_TRUE(TWSMPlaceSMBendAttribute(edge, &attribute).Success());
  TWSMBendRecord bend;
  ASSERT_TRUE(TWSMGetSMBendRecordFromBend(edge, 0, &bend));
  TWTmat T = foldfix::SomeMotion(0.3, 1.5);
  // The expected value is copied first because MoveFace2Side takes a pointer to non-const and
  // could change T.
  const TWTmat want = T;
  EXPECT_EQ(bend.MoveFace2Side(&T), attribute);
  EXPECT_TRUE(TmatsNear(TmatOf(edge), want));
}

}  // namespace

}  // namespace bend_fold_test
