// The toolkit call frame: interactions made and destroyed for a call, the current-interaction
// cell, missing arguments, and the mark a failing call rolls back.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include "grl/grl.h"
#include "grl/grl_test.h"
#include "kernel_fixtures.h"
#include "relations/grl_frame.h"
#include "relations/grl_plates.h"

namespace frame_test {

namespace {

// Tests compare the answer before and after a call: the same tag means that the call left no mark
// behind, a different one that its mark is still there.
QZ_tag_t CurrentPmark() {
  QZ_tag_t partition = 0, pmark = 0;
  QZ_logical_t at = QZ_LOGICAL_false;
  EXPECT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  EXPECT_EQ(QZ_PARTITION_ask_pmark(partition, &pmark, &at), 0);
  return pmark;
}

// The top and bottom are the layers of plate, the side face belongs to other, and end is on no
// plate. The failing test needs the taken side face and the succeeding one the free end face.
struct Plated {
  QZ_tag_t body = 0, top = 0, bottom = 0, side = 0, end = 0;
  int interaction = 0, plate = 0, other = 0;
};

// A plate 100 x 60 x 2 with one toolkit plate of its layers and another holding one side face.
Plated MakePlated() {
  Plated p;
  p.body = kbt::Block(100, 60, 2, 0, 0, 0);
  p.top = kbt::FaceAt(p.body, 2, 2);
  p.bottom = kbt::FaceAt(p.body, 2, 0);
  p.side = kbt::FaceAt(p.body, 0, 50);
  p.end = kbt::FaceAt(p.body, 0, -50);
  // Making it through the access layer also puts it in the current-interaction cell, which the
  // first test relies on.
  EXPECT_EQ(TW_GRL_CreateInteraction(&p.interaction), 0);
  EXPECT_EQ(TW_GRL_make_plate(1, 1, &p.top, 1, &p.bottom, 0, nullptr, 2.0, &p.plate, p.interaction, false), 0);
  // The block is centred in y, so its 60 width puts this face at 30. It only serves as the second
  // layer of the other plate.
  const int y = kbt::FaceAt(p.body, 1, 30);
  EXPECT_EQ(TW_GRL_make_plate(2, 1, &p.side, 1, &y, 0, nullptr, 2.0, &p.other, p.interaction, false), 0);
  return p;
}

TEST(GrlFrame, ACallWithoutInteractionMakesOneAndLeavesTheCellAtZero) {
  Plated p = MakePlated();
  ASSERT_EQ(TWGRLActiveInteraction, p.interaction);  // another interaction is current
  // The set-up made an interaction too, so the counters are cleared here for the counts of 1 to
  // belong to the call under test.
  GRL::TestResetCalls();
  int plate = -1;
  // An interaction of 0 asks the call to make its own. The answer starts at -1, so the 0 checked
  // below must have been written by the call.
  EXPECT_EQ(TW_GRL_face_get_plate_tag(p.top, &plate, 0), 0);
  EXPECT_EQ(plate, 0);  // the new interaction has no plates
  EXPECT_EQ(GRL::TestCallCount("CreateInteraction"), 1);
  EXPECT_EQ(GRL::TestCallCount("DestroyInteraction"), 1);
  // The cell is not put back to the interaction that was current before the call, so a caller who
  // needs that one must set it again.
  EXPECT_EQ(TWGRLActiveInteraction, 0);
}

TEST(GrlFrame, ACallWithTheCallersInteractionMakesNoneAndLeavesTheCell) {
  Plated p = MakePlated();
  // The value matches no interaction in use, so setting, clearing or replacing the cell during the
  // call would show.
  TW_GRL_SetActiveInteraction(12345);
  GRL::TestResetCalls();
  int plate = 0;
  EXPECT_EQ(TW_GRL_face_get_plate_tag(p.top, &plate, p.interaction), 0);
  EXPECT_EQ(plate, p.plate);
  EXPECT_EQ(GRL::TestCallCount("CreateInteraction"), 0);
  EXPECT_EQ(GRL::TestCallCount("DestroyInteraction"), 0);
  EXPECT_EQ(TWGRLActiveInteraction, 12345);
  TW_GRL_SetActiveInteraction(0);
}

TEST(GrlFrame, AMissingRequiredArgumentAnswersOneWithoutInteractionOrMark) {
  GRL::TestResetCalls();
  int identifier = -1;
  // The answer is cleared to 0 even though the call is refused, so a caller never reads its old
  // value of -1.
  EXPECT_EQ(TW_GRL_face_get_plate_identifier(0, &identifier, 0), 1);
  EXPECT_EQ(identifier, 0);
  const int face = 5;
  // The plate, and in the next call the face array, is missing while the rest is filled in, so
  // each is refused on its own account.
  EXPECT_EQ(TW_GRL_plate_add_thickness_faces(0, 1, &face, 0), 1);
  EXPECT_EQ(TW_GRL_plate_add_thickness_faces(3, 1, nullptr, 0), 1);
  EXPECT_EQ(GRL::TestCallCount(nullptr), 0);
}

TEST(GrlFrame, AFailingCallUnderAMarkRollsBackAndDeletesItAndAnswersTheCallsResult) {
  Plated p = MakePlated();
  // Read after the set-up, which makes plates of its own, so that the comparison covers the
  // failing call alone.
  const QZ_tag_t before = CurrentPmark();
  GRL::TestResetCalls();
  // The other plate holds the side face already.
  EXPECT_EQ(TW_GRL_plate_add_thickness_faces(p.plate, 1, &p.side, p.interaction), GRL::kResultConflict);
  EXPECT_EQ(GRL::TestCallCount("RollToMark"), 1);
  EXPECT_EQ(GRL::TestCallCount("DeleteMark"), 1);
  EXPECT_EQ(CurrentPmark(), before);

  // The rollback's own failure does not change the answer.
  GRL::TestFailNext("RollToMark", GRL::kResultInternal);
  // The plate must still answer the conflict and not the internal error that the rollback was told
  // to give.
  EXPECT_EQ(TW_GRL_plate_add_thickness_faces(p.plate, 1, &p.side, p.interaction), GRL::kResultConflict);
}

TEST(GrlFrame, ASucceedingCallKeepsItsMark) {
  Plated p = MakePlated();
  const QZ_tag_t before = CurrentPmark();
  GRL::TestResetCalls();
  // The end face is on no plate yet, so nothing conflicts and the call runs through.
  EXPECT_EQ(TW_GRL_plate_add_thickness_faces(p.plate, 1, &p.end, p.interaction), 0);
  // Neither count can be negative, so a sum of 0 means that the mark was neither rolled to nor
  // deleted.
  EXPECT_EQ(GRL::TestCallCount("RollToMark") + GRL::TestCallCount("DeleteMark"), 0);
  EXPECT_NE(CurrentPmark(), before);
  int plate = 0;
  EXPECT_EQ(TW_GRL_face_get_plate_tag(p.end, &plate, p.interaction), 0);
  EXPECT_EQ(plate, p.plate);
}

TEST(GrlFrame, DestroyingAnyInteractionClearsTheCellAndAFailedCreationLeavesIt) {
  int a = 0, b = 0;
  ASSERT_EQ(TW_GRL_CreateInteraction(&a), 0);
  ASSERT_EQ(TW_GRL_CreateInteraction(&b), 0);
  EXPECT_EQ(TWGRLActiveInteraction, b);
  // The interaction destroyed is a while b is current, and the cell is cleared all the same. Code
  // that still works with b has to make it current again.
  EXPECT_EQ(TW_GRL_DestroyInteraction(a), 0);
  EXPECT_EQ(TWGRLActiveInteraction, 0);

  TW_GRL_SetActiveInteraction(b);
  GRL::TestFailNext("CreateInteraction", GRL::kResultInternal);
  int c = -1;
  // The failure clears the output, yet the cell keeps b, because only a creation that succeeds
  // changes it.
  EXPECT_EQ(TW_GRL_CreateInteraction(&c), GRL::kResultInternal);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(TWGRLActiveInteraction, b);
  // The second destruction of a fails, and a failed one leaves the cell alone, in contrast to the
  // successful one above.
  EXPECT_EQ(TW_GRL_DestroyInteraction(a), GRL::kResultBadHandle);
  EXPECT_EQ(TWGRLActiveInteraction, b);
  EXPECT_EQ(TW_GRL_DestroyInteraction(b), 0);
  int current = -1;
  // The current interaction is read through the pointer that the call returns.
  EXPECT_EQ(*TW_GRL_GetActiveInteraction(&current), 0);
}

}  // namespace

}  // namespace frame_test
