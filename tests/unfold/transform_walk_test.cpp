/*
 * Checks how a transform spreads through the faces and bends of a folded part, from the record of
 * one face or bend to its neighbours. The fixtures build an L bracket or a U channel, a record
 * read from a face or bend starts the walk, and the results are read back from the entities'
 * stored transforms. Each walk takes the id of the caller it comes from, null at an outside start,
 * and a list of the entities already visited. That list carries state through a walk, so every new
 * walk here is given a fresh one.
 */
#include "unfold/transform_walk.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/common.h"
#include "fold_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal_fixtures.h"

namespace transform_walk_test {

namespace {

using foldfix::IdOf;
using foldfix::RefoldMatOf;
using foldfix::TmatOf;
using foldfix::TmatsNear;

// A failed read is recorded without stopping the test, which then goes on with the record as it
// was built.
TWSMFaceRecord FaceRecord(QZ_tag_t face) {
  TWSMFaceRecord r;
  EXPECT_TRUE(TWSMGetSMFaceRecordFromFace(face, 0, &r));
  return r;
}

TWSMBendRecord BendRecord(QZ_tag_t bend) {
  TWSMBendRecord r;
  EXPECT_TRUE(TWSMGetSMBendRecordFromBend(bend, 0, &r));
  return r;
}

// Two starts that must stop at once: a face already in the visited list, and a face whose caller
// id is its own.
TEST(TransformWalk, IdentityOrOwnCallerChangesNothing) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const TWTmat identity = TWMathIdentityTmat();
  const TWTmat T = foldfix::SomeMotion(0.7, 3);
  TWSMFaceRecord f1 = FaceRecord(l.outerFlat1);

  // Already reached: an identity transform still answers success.
  TAG_LIST visited;
  visited.add(l.outerFlat1);
  EXPECT_TRUE(f1.ApplyTransform(nullptr, TWSMNullSMID(), &identity, &visited, 1, 0).Success());
  TAG_LIST fresh;
  // Starting from 123 makes the 0 expected below prove that the call itself wrote the status.
  PartOutcome out(123);
  EXPECT_TRUE(f1.ApplyTransform(&out, f1.GetId(), &T, &fresh, 1, 0).Success());
  EXPECT_EQ(out.GetStatus(), 0);
  EXPECT_EQ(visited.valid_count(), 1);
  // The early stop comes before the face is listed, so the list stays empty although T is no
  // identity.
  EXPECT_EQ(fresh.valid_count(), 0);
  for (QZ_tag_t e : {l.outerFlat1, l.outerBend, l.outerFlat2}) {
    EXPECT_TRUE(TmatsNear(TmatOf(e), identity));
    EXPECT_TRUE(TmatsNear(RefoldMatOf(e), identity));
  }
}

// F1 - bend - F2 walked from F1: each Tmat composed with T on the chosen side, RefoldMat on the
// right when asked, and every face reached listed once.
TEST(TransformWalk, ComposesAlongFaceBendFaceInProductOrder) {
  // The fields run preMultiply then alsoRefold, while ApplyTransform takes them the other way
  // round.
  struct Case {
    const char *name;
    int preMultiply, alsoRefold;
  } cases[] = {{"post, no refold", 0, 0}, {"post, refold", 0, 1}, {"pre, refold", 1, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const smfix::LBracket l = smfix::MakeLBracket();
    const QZ_tag_t chain[3] = {l.outerFlat1, l.outerBend, l.outerFlat2};
    // Distinct starting transforms, so that the order of every product shows.
    TWTmat before[3], refoldBefore[3];
    for (int i = 0; i < 3; ++i) {
      // The three entities start from SomeMotion(0.2, 1), (0.4, 2) and (0.6, 3), so a transform
      // written to the wrong one would show as well.
      before[i] = foldfix::SomeMotion(0.2 * (i + 1), i + 1.0);
      refoldBefore[i] = foldfix::SomeMotion(-0.3 * (i + 1), 2.0 - i);
      foldfix::SetTmatOf(chain[i], before[i]);
      foldfix::SetRefoldMatOf(chain[i], refoldBefore[i]);
    }
    const TWTmat layer2Before = TmatOf(l.innerFlat2);
    const TWTmat T = foldfix::SomeMotion(0.9, -4);
    TWSMFaceRecord f1 = FaceRecord(l.outerFlat1);
    TAG_LIST visited;
    ASSERT_TRUE(f1.ApplyTransform(nullptr, TWSMNullSMID(), &T, &visited, c.alsoRefold, c.preMultiply)
                    .Success());
    for (int i = 0; i < 3; ++i) {
      const TWTmat want = c.preMultiply ? TWMathTmatProduct(T, before[i]) : TWMathTmatProduct(before[i], T);
      EXPECT_TRUE(TmatsNear(TmatOf(chain[i]), want)) << i;
      // The refold product keeps T on the right even in the "pre" case, where the Tmat has it on
      // the left.
      const TWTmat refold = c.alsoRefold ? TWMathTmatProduct(refoldBefore[i], T) : refoldBefore[i];
      EXPECT_TRUE(TmatsNear(RefoldMatOf(chain[i]), refold)) << i;
      EXPECT_GE(visited.find(chain[i]), 0);
    }
    EXPECT_EQ(visited.valid_count(), 3);
    // The walk stays on the layer it started on; the inner face of the far flange keeps its
    // transform.
    EXPECT_TRUE(TmatsNear(TmatOf(l.innerFlat2), layer2Before));
  }
}

// Starting in the middle, the walk must branch over both bends. The Tmats start as identity, so
// one visit leaves exactly T, and a second would leave T.T.
TEST(TransformWalk, ReachesEveryLayerOneFaceOfTheChannel) {
  const foldfix::UChannel u = foldfix::MakeUChannel();
  const TWTmat T = foldfix::SomeMotion(0.4, 1);
  TWSMFaceRecord base = FaceRecord(u.outerBase);
  TAG_LIST visited;
  ASSERT_TRUE(base.ApplyTransform(nullptr, TWSMNullSMID(), &T, &visited, 0, 0).Success());
  for (QZ_tag_t e : {u.outerBase, u.outerBendA, u.outerFlatA, u.outerBendB, u.outerFlatB})
    EXPECT_TRUE(TmatsNear(TmatOf(e), T)) << e;
  for (QZ_tag_t e : {u.innerBase, u.innerBendA, u.innerFlatA, u.innerBendB, u.innerFlatB})
    EXPECT_TRUE(TmatsNear(TmatOf(e), TWMathIdentityTmat())) << e;
  EXPECT_EQ(visited.valid_count(), 5);
}

// ParentSubTmat stops at the first bend while Tmat goes on to the far flange, which ends with Tmat
// T and ParentSubTmat identity.
TEST(TransformWalk, SubTmatChangesOnlyWhereTheWalkStartsAndTheBendsNextToIt) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const TWTmat identity = TWMathIdentityTmat();
  for (QZ_tag_t e : {l.outerFlat1, l.outerBend, l.outerFlat2})
    ASSERT_EQ(TWSMPlaceParentSubTmatAttribute(e, &identity, nullptr), 0);
  const TWTmat T = foldfix::SomeMotion(0.5, 2);
  TWSMFaceRecord f1 = FaceRecord(l.outerFlat1);
  TAG_LIST visited;
  ASSERT_TRUE(f1.ApplyTransformWithSubTmat(nullptr, TWSMNullSMID(), &T, &visited, 1, 0).Success());
  // The records are read after the walk, and the start face is read again below, so that the
  // checks see what was stored on the entities.
  TWSMBendRecord bend = BendRecord(l.outerBend);
  TWSMFaceRecord f2 = FaceRecord(l.outerFlat2);
  EXPECT_TRUE(TmatsNear(FaceRecord(l.outerFlat1).ParentSubTmat, T));
  EXPECT_TRUE(TmatsNear(bend.ParentSubTmat, T));
  EXPECT_TRUE(TmatsNear(f2.ParentSubTmat, identity));
  EXPECT_TRUE(TmatsNear(f2.Tmat, T));
}

TEST(TransformWalk, BendReachedFromNeitherSideFails) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const TWTmat T = foldfix::SomeMotion(0.5, 2);
  TWSMBendRecord bend = BendRecord(l.outerBend);
  TAG_LIST visited;
  // The caller is the inner face of the first flange, which is neither side of the outer bend, so
  // the walk cannot tell which way to cross and must leave the far flange alone.
  EXPECT_EQ(bend.ApplyTransform(nullptr, IdOf(l.innerFlat1), &T, &visited, 0, 0).GetStatus(), TW_E_FAIL);
  EXPECT_TRUE(TmatsNear(TmatOf(l.outerFlat2), TWMathIdentityTmat()));
  // From its stationary side the walk crosses it to the far flange.
  foldfix::SetTmatOf(l.outerBend, TWMathIdentityTmat());
  // The bend's Tmat has just been set to identity, and the record is read again to match it; the
  // product expected below is then I.T = T.
  bend = BendRecord(l.outerBend);
  TAG_LIST fresh;
  EXPECT_EQ(bend.ApplyTransform(nullptr, IdOf(l.outerFlat1), &T, &fresh, 0, 0).GetStatus(), 0);
  EXPECT_TRUE(TmatsNear(TmatOf(l.outerBend), T));
  EXPECT_TRUE(TmatsNear(TmatOf(l.outerFlat2), T));
  // The side the walk came from is not changed by the bend; that is left to the caller.
  EXPECT_TRUE(TmatsNear(TmatOf(l.outerFlat1), TWMathIdentityTmat()));
}

// Flange B carrying flange A's id closes the channel into a ring (a face split in two pieces):
// the walk from flange A comes back to it.
TEST(TransformWalk, CycleFailsApplyAndLeavesSecondArrivalToFrameChange) {
  const TWTmat T = foldfix::SomeMotion(0.6, 1);
  {
    const foldfix::UChannel u = foldfix::MakeUChannel();
    int a = 0;
    ASSERT_TRUE(TWGetSMFaceAttributeTag(u.outerFlatB, &a));
    const TWSMID ring = IdOf(u.outerFlatA);
    // With the ids equal, the walk runs flange A, bend A, base, bend B and then meets A's id again
    // on flange B.
    ASSERT_EQ(TWSMFABAttrSetId(&a, &ring, 1), 0);
    TWSMFaceRecord start = FaceRecord(u.outerFlatA);
    TAG_LIST visited;
    EXPECT_EQ(start.ApplyTransform(nullptr, TWSMNullSMID(), &T, &visited, 0, 0).GetStatus(), TW_E_FAIL);
  }
  {
    // A new channel is needed because the failed walk above is not checked for what it left on the
    // first one.
    const foldfix::UChannel u = foldfix::MakeUChannel();
    int a = 0;
    ASSERT_TRUE(TWGetSMFaceAttributeTag(u.outerFlatB, &a));
    const TWSMID ring = IdOf(u.outerFlatA);
    ASSERT_EQ(TWSMFABAttrSetId(&a, &ring, 1), 0);
    const TWTmat U = foldfix::SomeMotion(-0.2, 5);
    TWTmat inverseU;
    ASSERT_EQ(TWMathTmatInverse(U, &inverseU), 0);
    TWSMFaceRecord start = FaceRecord(u.outerFlatA);
    TAG_LIST visited;
    // Unlike ApplyTransform, whose status is 0 on success, this call answers non-zero when it
    // succeeds. A second change of the same entity would give inv(U).(inv(U).T).T, which the
    // comparison below would catch.
    EXPECT_NE(start.ChangeTransformFrame(TWSMNullSMID(), &T, &U, &visited), 0);
    // Each reached once: inv(U).(I.T).
    const TWTmat once = TWMathTmatProduct(inverseU, T);
    for (QZ_tag_t e : {u.outerFlatA, u.outerBendA, u.outerBase, u.outerBendB})
      EXPECT_TRUE(TmatsNear(TmatOf(e), once)) << e;
    // The second piece of the ring was never changed on its own account.
    EXPECT_TRUE(TmatsNear(TmatOf(u.outerFlatB), TWMathIdentityTmat()));
  }
}

// With the same T as both transform and frame, each entity gets inv(T).(I.T) = I.
TEST(TransformWalk, FrameChangeByTheWalkedTransformKeepsIdentity) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const TWTmat T = foldfix::SomeMotion(1.1, -2);
  TWSMFaceRecord f1 = FaceRecord(l.outerFlat1);
  TAG_LIST visited;
  EXPECT_NE(f1.ChangeTransformFrame(TWSMNullSMID(), &T, &T, &visited), 0);
  for (QZ_tag_t e : {l.outerFlat1, l.outerBend, l.outerFlat2})
    EXPECT_TRUE(TmatsNear(TmatOf(e), TWMathIdentityTmat())) << e;
  // Identity transforms alone would also pass if the walk had done nothing; the three listed
  // entities show that it reached the whole chain.
  EXPECT_EQ(visited.valid_count(), 3);
}

}  // namespace

}  // namespace transform_walk_test
