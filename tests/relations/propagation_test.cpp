// Propagation through the access layer: the search set-up from the selection or between face
// sets, the plane copies attached to the bodies, and an offset that the found relations carry
// to the tied faces of the slotted block, measured by volume.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <set>
#include <vector>

#include "grl/grl.h"
#include "grl/grl_test.h"
#include "kernel_fixtures.h"
#include "relation_solids.h"
#include "relations/grl_modelling.h"
#include "relations/grl_propagation.h"

namespace propagation_test {

namespace {

// Used in two ways: multiplied by the block's volume for volumes, which allows 0.072, and as it is
// for heights.
constexpr double kVolumeTol = 1e-6;
constexpr double kSlotBlockVolume = 72000;
constexpr double kTopArea = 40 * 40;

// An error from the question counts as not alive, so a tag that was never given out is false and
// not a failure.
bool Alive(int tag) {
  QZ_logical_t alive = QZ_LOGICAL_false;
  return QZ_ENTITY_is(tag, &alive) == QZ_ERROR_no_errors && alive;
}

// Makes a plane and deletes it again just to learn its tag. Tags are taken to rise, so whatever is
// created between two such calls lies strictly between the two answers.
int NewestTag() {
  QZ_PLANE_sf_t sf{};
  sf.basis_set.axis = QZ_VECTOR_t{{0, 0, 1}};
  sf.basis_set.ref_direction = QZ_VECTOR_t{{1, 0, 0}};
  QZ_tag_t probe = 0;
  EXPECT_EQ(QZ_PLANE_create(&sf, &probe), 0);
  EXPECT_EQ(QZ_ENTITY_delete(1, &probe), 0);
  return probe;
}

TEST(GrlPropagation, WithoutASelectionNothingIsSet) {
  relfix::SlotBlock s = relfix::MakeSlotBlock();
  GRL::ResultType r = GRL::kResultOk;
  const int in = GRL::CreateInteraction(&r);
  // The body starts with an empty set of planes. Kind 7 would add a copy to it, so an empty set at
  // the end shows that the call stopped before making any.
  TWGRLBodyPlanes bodies{{s.body, {}}};
  GRL::TestResetCalls();
  EXPECT_EQ(TW_GRL_apply_propagation(in, &bodies, {7, 16}), 0);
  EXPECT_EQ(GRL::TestCallCount("OptionSetFindRelationsData"), 0);
  EXPECT_EQ(GRL::TestCallCount("OptionResetAllFindRelationsData"), 0);
  EXPECT_EQ(GRL::TestCallCount("FindGeometricRelations"), 0);
  EXPECT_TRUE(bodies[s.body].empty());
}

TEST(GrlPropagation, EachBodyGetsItsOwnPlaneCopiesAndTheListCopiesGo) {
  relfix::SlotBlock s = relfix::MakeSlotBlock();
  relfix::SlotBlock t = relfix::MakeSlotBlock(50);
  GRL::ResultType r = GRL::kResultOk;
  const int in = GRL::CreateInteraction(&r);
  // The selection is what the search starts from; without one the call sets nothing, as the test
  // above shows.
  GRL::AddSelection(in, GRL::CreateReference(in, s.topLeft, 0, &r), &r);
  // Two bodies and the two plane kinds 7 and 11 make four copies, two on each body.
  TWGRLBodyPlanes bodies{{s.body, {}}, {t.body, {}}};
  const int before = NewestTag();
  EXPECT_EQ(TW_GRL_apply_propagation(in, &bodies, {7, 11}), 0);
  const int after = NewestTag();
  GRL::TestFindOptions options;
  GRL::TestGetFindOptions(in, &options, &r);
  std::set<int> referenced;
  for (const std::vector<int> *refs : {&options.principalPlanes, &options.symmetryPlanes}) {
    // Kind 7 fills the symmetry list and kind 11 the principal one, each with a separate reference
    // for each body.
    EXPECT_EQ(refs->size(), 2u);  // one per body
    for (int ref : *refs) referenced.insert(GRL::ReferenceGetEntity(in, ref, &r));
  }
  std::set<int> attached;
  for (const auto &[body, copies] : bodies) {
    const std::vector<QZ_tag_t> geoms = kfix::Ask(QZ_PART_ask_geoms, body);
    // The map handed back must name exactly the geometry now attached to the body, since it is the
    // caller's only record of the copies.
    EXPECT_EQ(std::set<int>(geoms.begin(), geoms.end()), copies);
    ASSERT_EQ(copies.size(), 2u);
    for (int plane : copies) {
      QZ_PLANE_sf_t sf{};
      ASSERT_EQ(QZ_PLANE_ask(plane, &sf), 0);
      // Both kinds stand for the base plane with its axis along z, so the two copies on a body
      // have the same direction.
      EXPECT_EQ(sf.basis_set.axis.coord[2], 1.0);
      attached.insert(plane);
    }
  }
  // Every reference in the options has to lead to an attached copy. One leading to a list copy
  // would point at a plane that is deleted by the end of the call.
  EXPECT_EQ(referenced, attached);
  // Every plane made on the way is either attached to a body or gone.
  for (int tag = before + 1; tag < after; ++tag) {
    QZ_class_t c = 0;
    // Other live entities made between the probes, such as those that are not planes, are passed
    // over.
    if (Alive(tag) && QZ_ENTITY_ask_class(tag, &c) == QZ_ERROR_no_errors && c == QZ_CLASS_plane) {
      EXPECT_EQ(attached.count(tag), 1u) << tag;
    }
  }
}

TEST(GrlPropagation, FromToSetsPerpendicularPairsWithOneAndOthersWithNinetyNine) {
  GRL::ResultType r = GRL::kResultOk;
  const int in = GRL::CreateInteraction(&r);
  EXPECT_EQ(TW_GRL_apply_propagation_fromto(in, {1, 2, 16}, {}, {}, nullptr), 0);
  GRL::TestFindOptions options;
  GRL::TestGetFindOptions(in, &options, &r);
  // Each key is the find type followed by the two geometry types. Kind 16 gives find type 0, kind
  // 1 gives 2 and kind 2 gives 3, and only the last, the perpendicular one, is set with 1.
  EXPECT_EQ(options.pairs, (std::map<std::tuple<int, int, int>, int>{{{0, 0, 0}, 99}, {{2, 0, 0}, 99}, {{3, 0, 0}, 1}}));
  EXPECT_EQ(options.orthoLockingMode, 1);
}

TEST(GrlPropagation, FromToOptionsAreSetAndTheLockWithoutPlanesLocksToTheAxes) {
  relfix::SlotBlock s = relfix::MakeSlotBlock();
  GRL::ResultType r = GRL::kResultOk;
  const int in = GRL::CreateInteraction(&r);
  TWGRLPropagationOptions o;
  const int axisRef = GRL::CreateReference(in, s.floor, 0, &r);
  o.coAxisReferences.Add(axisRef);
  o.exactSymmetryMatch = true;
  o.similarGeometryMatchAxes = true;
  o.lockToPrincipalPlanes = true;
  GRL::TestResetCalls();
  EXPECT_EQ(TW_GRL_apply_propagation_fromto(in, {16}, {}, {}, &o), 0);
  // The mode is set twice within the one call and ends at 2; without the lock it ends at 1, as in
  // the test above.
  EXPECT_EQ(GRL::TestCallCount("OptionSetFindOrthoLockingMode"), 2);
  GRL::TestFindOptions options;
  GRL::TestGetFindOptions(in, &options, &r);
  EXPECT_EQ(options.orthoLockingMode, 2);
  EXPECT_EQ(options.coPlaxisReferences, std::vector<int>{axisRef});
  EXPECT_TRUE(options.symmetryMatchExact);
  EXPECT_TRUE(options.similarGeometryMatchAxes);
  // With principal planes the lock names them and the mode stays unlocked.
  o.principalPlanes.Add(axisRef);
  // The same interaction is used again, so the mode has to come down from the 2 left by the first
  // call.
  EXPECT_EQ(TW_GRL_apply_propagation_fromto(in, {16}, {}, {}, &o), 0);
  GRL::TestGetFindOptions(in, &options, &r);
  EXPECT_EQ(options.orthoLockingMode, 1);
  EXPECT_EQ(options.principalPlanes, std::vector<int>{axisRef});
}

TEST(GrlPropagation, AnOffsetOfOneTopFaceCarriesToTheFacesTheSearchTied) {
  struct Case {
    const char *name;
    std::set<int> kinds;
    bool holdOther;
    double added;
  };
  // Each top face rising 2 adds 2 x 40 x 40.
  const std::vector<Case> cases = {
      {"no propagation", {}, false, 2 * kTopArea},
      {"coplanar", {16}, false, 4 * kTopArea},
      {"symmetric about the YZ plane", {8}, false, 4 * kTopArea},
      {"coplanar, the other top held", {16}, true, 2 * kTopArea},
  };
  for (const Case &c : cases) {
    // The offset changes the solid, so each case needs a new block to start again from a volume of
    // 72000 and tops at 20.
    relfix::SlotBlock s = relfix::MakeSlotBlock();
    GRL::ResultType r = GRL::kResultOk;
    const int in = GRL::CreateInteraction(&r);
    GRL::AddSelection(in, GRL::CreateReference(in, s.topLeft, 0, &r), &r);
    TWGRLBodyPlanes bodies{{s.body, {}}};
    // Without kinds the search is not run at all, so the interaction holds no relations and only
    // the named face can move.
    if (!c.kinds.empty()) {
      EXPECT_EQ(TW_GRL_apply_propagation(in, &bodies, c.kinds), 0) << c.name;
    }
    // Holding the other top must win over the coplanar relation found for it, so the volume grows
    // by 3200 and not by 6400.
    const TWGRLTagSet held = c.holdOther ? TWGRLTagSet{s.topRight} : TWGRLTagSet{};
    // Only the left top is named here. The other one can move solely through relations that the
    // search left in the interaction, which is why the same interaction is passed.
    EXPECT_EQ(TW_GRL_MakeOffset(s.body, {s.topLeft}, held, 2, in, 0), 0) << c.name;
    // One top rising by 2 gives 72000 + 3200 = 75200, and both give 72000 + 6400 = 78400.
    EXPECT_NEAR(kfix::Volume(s.body), kSlotBlockVolume + c.added, kVolumeTol * kSlotBlockVolume) << c.name;
    kfix::ExpectValid(s.body);
    // The slot floor stays at 10 and the tied top faces stand at 22.
    EXPECT_NEAR(ktest::Box(s.floor).coord[2], 10, kVolumeTol) << c.name;
    // An added volume of 6400 is above 3200, so the right top is expected at 22; the cases that
    // add 3200 expect it still at 20.
    EXPECT_NEAR(ktest::Box(s.topRight).coord[2], c.added > 2 * kTopArea ? 22 : 20, kVolumeTol) << c.name;
  }
}

}  // namespace

}  // namespace propagation_test
