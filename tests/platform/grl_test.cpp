// The relations and plate toolkit stand-in: its modelling calls measured on a pocketed block, the
// roll-back of model and interaction, plates, features, relations, operations.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "grl/grl.h"
#include "grl/grl_test.h"
#include "kernel_fixtures.h"

namespace grl_test {

namespace {

using kfix::Ask;
using kfix::Volume;

// Relative: each use multiplies it by the expected volume, so 120000 allows an error of 0.12.
constexpr double kVolumeTol = 1e-6;

// Lets a test write a face list in place as A({top, side}); A({}) gives an empty array.
GRL::Array<int> A(std::initializer_list<int> v) {
  GRL::Array<int> a;
  for (int x : v) a.Add(x);
  return a;
}

// Copies back into a standard vector, keeping the order, so that whole lists can be compared with
// one EXPECT_EQ.
std::vector<int> V(const GRL::Array<int> &a) {
  std::vector<int> v;
  for (int i = 0; i < a.GetSize(); ++i) v.push_back(a[i]);
  return v;
}

// A block 100 x 60 x 20 on z = 0 with a pocket 10 x 10 x 5 sunk into its top at the centre.
struct PocketBlock {
  QZ_tag_t body = 0, top = 0;
  std::vector<QZ_tag_t> pocket;  // four walls and the floor
};

// The cutter starts at z = 15 and is 5 high, so it ends flush with the top at z = 20. The cut
// takes 500 from 120000 and leaves 119500.
PocketBlock MakePocketBlock() {
  PocketBlock p;
  p.body = kbt::Block(100, 60, 20, 0, 0, 0);
  QZ_tag_t cut = kbt::Block(10, 10, 5, 0, 0, 15);
  EXPECT_EQ(QZ_TEST_boolean(p.body, 1, &cut, QZ_TEST_subtract_c, QZ_LOGICAL_true), 0);
  // The top is looked up after the cut, so the tag belongs to the finished body.
  p.top = kbt::FaceAt(p.body, 2, 20);
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, p.body)) {
    QZ_BOX_t b = ktest::Box(f);
    // The box holds the minimum corner in 0..2 and the maximum in 3..5. A face belongs to the
    // pocket if it stays within 5 of the centre in x and y and does not go below z = 15; the
    // pierced top fails because it spans the whole block.
    if (b.coord[0] > -5 - 1e-6 && b.coord[3] < 5 + 1e-6 && b.coord[1] > -5 - 1e-6 && b.coord[4] < 5 + 1e-6 &&
        b.coord[2] > 15 - 1e-6)
      p.pocket.push_back(f);
  }
  return p;
}

TEST(GrlStandIn, DeleteAndOffsetChangeTheModelAndRollBackRestoresItWithItsTags) {
  PocketBlock p = MakePocketBlock();
  // The five entries are indexed one by one further down, so a wrong count has to stop the test
  // here.
  ASSERT_EQ(p.pocket.size(), 5u);
  ASSERT_NE(p.top, 0);
  EXPECT_NEAR(Volume(p.body), 119500, kVolumeTol * 119500);
  const std::vector<QZ_tag_t> facesBefore = Ask(QZ_BODY_ask_faces, p.body);

  GRL::ResultType r = -1;
  const int it = GRL::CreateInteraction(&r);
  ASSERT_EQ(r, 0);
  const QZ_tag_t side = kbt::FaceAt(p.body, 0, 50), other = kbt::FaceAt(p.body, 0, -50);
  // This plate is made before the mark and must outlive the roll-back; the plate, feature and
  // relation made after the mark must not.
  const int kept = GRL::MakePlate(it, 7, A({side}), A({other}), 100, A({}), 0, &r);
  ASSERT_EQ(r, 0);
  const int mark = GRL::CreateMark(it, &r);
  ASSERT_EQ(r, 0);

  const int plate = GRL::MakePlate(it, 8, A({p.top}), A({kbt::FaceAt(p.body, 2, 0)}), 20, A({}), 0, &r);
  ASSERT_EQ(r, 0);
  const int feature = GRL::MakeFeature(it, A({p.top}), A({1}), 1, 3, 0, &r);
  ASSERT_EQ(r, 0);
  const int ref = GRL::CreateReference(it, p.top, 0, &r);
  GRL::CreateRelation(it, 2, A({ref}), &r);
  ASSERT_EQ(r, 0);

  // Removing the walls and the floor closes the top again, which gives back the 500 the pocket
  // took: 119500 becomes 120000.
  GRL::DeleteFaces(it, A({p.pocket[0], p.pocket[1], p.pocket[2], p.pocket[3], p.pocket[4]}), p.body, &r);
  ASSERT_EQ(r, 0);
  EXPECT_NEAR(Volume(p.body), 120000, kVolumeTol * 120000);
  kfix::ExpectValid(p.body);

  GRL::Array<GRL::Array<int>> first, second;
  // Each entry of first is a group of faces moved together, and d has one distance per group.
  // Raising the 100 x 60 top by 2 gives 100 * 60 * 22 = 132000.
  first.Add(A({p.top}));
  GRL::Array<double> d;
  d.Add(2.0);
  GRL::MakeOffset(it, p.body, first, second, d, 0, &r);
  ASSERT_EQ(r, 0);
  EXPECT_NEAR(Volume(p.body), 132000, kVolumeTol * 132000);
  kfix::ExpectValid(p.body);

  // One roll undoes both model changes, the deletion and the offset, together with the
  // interaction's own records.
  GRL::RollToMark(it, mark, &r);
  ASSERT_EQ(r, 0);
  EXPECT_NEAR(Volume(p.body), 119500, kVolumeTol * 119500);
  // The comparison covers tags and their order, so rebuilding an equal shape with new tags would
  // not pass.
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, p.body), facesBefore);
  for (QZ_tag_t f : p.pocket) EXPECT_TRUE(kfix::Alive(f));

  GRL::Array<int> plates;
  GRL::BodyGetPlates(it, p.body, 0, plates, &r);
  EXPECT_EQ(V(plates), std::vector<int>{kept});
  // Handles made after the mark are dead now, and using one reports a bad handle instead of
  // finding another object.
  GRL::PlateGetIdentifier(it, plate, &r);
  EXPECT_EQ(r, GRL::kResultBadHandle);
  GRL::FeatureGetType(it, feature, &r);
  EXPECT_EQ(r, GRL::kResultBadHandle);
  EXPECT_EQ(GRL::GetRelationCount(it, &r), 0);
  // The mark stays and can be gone to again.
  GRL::RollToMark(it, mark, &r);
  EXPECT_EQ(r, 0);
  GRL::DestroyInteraction(it, &r);
  EXPECT_EQ(r, 0);
}

TEST(GrlStandIn, OffsetRefusesAFaceBothMovedAndHeldAndLeavesTheModel) {
  const QZ_tag_t body = kbt::Block(100, 60, 20, 0, 0, 0);
  const QZ_tag_t top = kbt::FaceAt(body, 2, 20), side = kbt::FaceAt(body, 0, 50);
  GRL::ResultType r = -1;
  const int it = GRL::CreateInteraction(&r);
  GRL::Array<GRL::Array<int>> first, second;
  first.Add(A({top}));
  // The top is asked both to move and to stay, which cannot be met. The volume check then shows
  // that the refusal came without changing the body.
  second.Add(A({top, side}));
  GRL::Array<double> d;
  d.Add(2.0);
  GRL::MakeOffset(it, body, first, second, d, 0, &r);
  EXPECT_EQ(r, GRL::kResultConflict);
  EXPECT_NEAR(Volume(body), 120000, kVolumeTol * 120000);

  // Held faces next to a moved one keep their planes: the side face still lies on x = 50.
  second.RemoveAll();
  // Only the held group is replaced; first and d still carry the top and its distance of 2 from
  // the refused call.
  second.Add(A({side}));
  GRL::MakeOffset(it, body, first, second, d, 0, &r);
  EXPECT_EQ(r, 0);
  // Equal minimum and maximum in x show a flat face still on x = 50, while its upper edge follows
  // the top from 20 to 22.
  QZ_BOX_t b = ktest::Box(side);
  EXPECT_NEAR(b.coord[0], 50, 1e-9);
  EXPECT_NEAR(b.coord[3], 50, 1e-9);
  EXPECT_NEAR(b.coord[5], 22, 1e-9);
  GRL::DestroyInteraction(it, &r);
}

TEST(GrlStandIn, AFaceIsInOnePlateAtMostAndLeavesItWhenRemoved) {
  const QZ_tag_t body = kbt::Block(100, 60, 2, 0, 0, 0);
  const QZ_tag_t top = kbt::FaceAt(body, 2, 2), bottom = kbt::FaceAt(body, 2, 0), side = kbt::FaceAt(body, 0, 50);
  GRL::ResultType r = -1;
  const int it = GRL::CreateInteraction(&r);
  const int plate = GRL::MakePlate(it, 1, A({top}), A({bottom}), 2, A({}), 0, &r);
  ASSERT_EQ(r, 0);
  // The top already belongs to the first plate, so a second plate cannot claim it, even though the
  // side face is still free.
  GRL::MakePlate(it, 2, A({top}), A({side}), 2, A({}), 0, &r);
  EXPECT_EQ(r, GRL::kResultConflict);
  GRL::PlateAddThicknessFaces(it, plate, A({side}), &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(GRL::FaceGetPlate(it, side, &r), plate);
  // The rule also holds inside one plate: the bottom is already a layer face of it and cannot
  // become a thickness face as well.
  GRL::PlateAddThicknessFaces(it, plate, A({bottom}), &r);
  EXPECT_EQ(r, GRL::kResultConflict);

  GRL::FaceRemoveFromPlate(it, A({top, bottom}), &r);
  EXPECT_EQ(r, 0);
  // Zero means that the face is in no plate.
  EXPECT_EQ(GRL::FaceGetPlate(it, top, &r), 0);
  GRL::Array<int> one, two, connectors;
  // The plate itself survives the loss of its layer faces: its handle still answers, with two
  // empty lists.
  GRL::PlateGetLayerFaces(it, plate, one, two, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(one.GetSize() + two.GetSize(), 0);
  GRL::PlateGetConnectors(it, plate, connectors, &r);
  EXPECT_EQ(connectors.GetSize(), 0);
  GRL::DestroyInteraction(it, &r);
}

TEST(GrlStandIn, AFeatureStopsBeingPristineWhenItsFaceMovesNamingTheMovedEdges) {
  const QZ_tag_t body = kbt::Block(100, 60, 20, 0, 0, 0);
  const QZ_tag_t top = kbt::FaceAt(body, 2, 20);
  GRL::ResultType r = -1;
  const int it = GRL::CreateInteraction(&r);
  const int feature = GRL::MakeFeature(it, A({top}), A({1}), 1, 9, 0, &r);
  ASSERT_EQ(r, 0);
  GRL::Array<int> edges;
  // An untouched feature is pristine and names no edges; the same array is passed again after the
  // move to receive the changed ones.
  EXPECT_TRUE(GRL::FeatureIsPristine(it, feature, edges, &r));
  EXPECT_EQ(edges.GetSize(), 0);

  GRL::Array<GRL::Array<int>> first, second;
  first.Add(A({top}));
  GRL::Array<double> d;
  d.Add(3.0);
  GRL::MakeOffset(it, body, first, second, d, 0, &r);
  ASSERT_EQ(r, 0);
  EXPECT_FALSE(GRL::FeatureIsPristine(it, feature, edges, &r));
  std::vector<int> moved = V(edges);
  std::vector<int> topEdges;
  for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, top)) topEdges.push_back(e);
  // Only the expected edges are sorted, so the call itself has to return its edges in ascending
  // order.
  std::sort(topEdges.begin(), topEdges.end());
  EXPECT_EQ(moved, topEdges);

  // Editing runs the procedure and takes the model as it stands.
  GRL::EditFeature(it, feature, &r);
  // Without a procedure set there is nothing to run, so the edit is refused.
  EXPECT_EQ(r, GRL::kResultNotAvailable);
  // Static, so that the lambda can count its runs without a capture.
  static int runs = 0;
  GRL::FeatureProcedureCallback procedure;
  procedure.function = [](int, int, void *) -> GRL::ResultType {
    ++runs;
    return 0;
  };
  GRL::SetFeatureProcedureCallback(it, procedure, &r);
  GRL::EditFeature(it, feature, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(runs, 1);
  // The successful edit takes the moved top as the new reference state, so the feature is pristine
  // again although the face is still 3 higher.
  EXPECT_TRUE(GRL::FeatureIsPristine(it, feature, edges, &r));
  GRL::DestroyInteraction(it, &r);
}

TEST(GrlStandIn, FeaturesDependingOnEachOtherThroughUndersFormACycle) {
  const QZ_tag_t body = kbt::Block(100, 60, 20, 0, 0, 0);
  const QZ_tag_t top = kbt::FaceAt(body, 2, 20), bottom = kbt::FaceAt(body, 2, 0), side = kbt::FaceAt(body, 0, 50);
  GRL::ResultType r = -1;
  const int it = GRL::CreateInteraction(&r);
  // Makes a feature on the face topol that rests on the face under. A feature depends on whichever
  // feature has its under face as topol, and the chains below are built from that.
  auto make = [&](int topol, int under) {
    const int o = GRL::CreateMakeFeatureOptions(it, &r);
    GRL::MakeFeatureOptionsSetUnders(it, o, A({under}), A({1}), 1, &r);
    return GRL::MakeFeature(it, A({topol}), A({1}), 1, 1, o, &r);
  };
  // a rests on the bottom, which is b's face, so a depends on b. b rests on the side, which no
  // feature owns yet, so the chain ends there and no cycle is found.
  const int a = make(top, bottom), b = make(bottom, side);
  GRL::Array<int> deps, features;
  GRL::Array<GRL::Array<int>> cycles;
  GRL::FeatureGetDependentFeatures(it, b, deps, &r);
  EXPECT_EQ(V(deps), std::vector<int>{a});
  GRL::BodyFindFeatureCycle(it, body, features, cycles, &r);
  EXPECT_EQ(features.GetSize(), 0);

  // c owns the side and rests on the top, which closes the ring: a needs b, b needs c, c needs a.
  const int c = make(side, top);
  GRL::BodyFindFeatureCycle(it, body, features, cycles, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(V(features), (std::vector<int>{a, b, c}));
  ASSERT_EQ(cycles.GetSize(), 1);
  // Starting from a alone must reach the same three features as the search over the whole body.
  GRL::FeatureFindCycle(it, a, features, cycles, &r);
  EXPECT_EQ(features.GetSize(), 3);
  GRL::DestroyInteraction(it, &r);
}

TEST(GrlStandIn, OperationsKeepTheirTypeAndMappingEntries) {
  const QZ_tag_t body = kbt::Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t face = kbt::FaceAt(body, 2, 10);
  QZ_PLANE_sf_t sf{{{{0, 0, 10}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  GRL::ResultType r = -1;
  const int op = GRL::CreateOperation(12, &r);
  EXPECT_EQ(GRL::OperationGetType(op, &r), 12);
  const int data = GRL::CreateMappingData(op, &r);
  // The order is plane first, then face; the swapped call below is refused because the kinds of
  // entity are checked.
  GRL::MappingDataAddEntry(op, data, plane, face, &r);
  EXPECT_EQ(r, 0);
  GRL::MappingDataAddEntry(op, data, face, plane, &r);
  EXPECT_EQ(r, GRL::kResultBadArgument);
  GRL::Array<int> planes, faces;
  // The two arrays run in parallel, one pair per index. Each holds a single entry, so the refused
  // call stored nothing.
  GRL::MappingDataGetEntries(op, data, planes, faces, &r);
  EXPECT_EQ(V(planes), std::vector<int>{plane});
  EXPECT_EQ(V(faces), std::vector<int>{face});
  // An operation is an interaction with a type: a plain interaction reports 0, and both are
  // destroyed by the same call.
  EXPECT_EQ(GRL::OperationGetType(GRL::CreateInteraction(&r), &r), 0);
  GRL::DestroyInteraction(op, &r);
  GRL::OperationGetType(op, &r);
  EXPECT_EQ(r, GRL::kResultBadHandle);
}

TEST(GrlStandIn, RollingBackRestoresOptionsSelectionsMappingsAndFoundRelations) {
  const QZ_tag_t body = kbt::Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t face = kbt::FaceAt(body, 2, 10);
  QZ_PLANE_sf_t sf{{{{0, 0, 10}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  GRL::ResultType r = -1;
  const int op = GRL::CreateOperation(3, &r);
  const int data = GRL::CreateMappingData(op, &r);
  // The reference, relation and mapping data exist before the mark, so their handles must survive
  // and only what is changed later may be undone.
  const int ref = GRL::CreateReference(op, face, 0, &r);
  const int rel = GRL::CreateRelation(op, 1, A({ref}), &r);
  const int mark = GRL::CreateMark(op, &r);
  ASSERT_EQ(r, 0);

  // One change of each kind after the mark: an option, a selection, a mapping entry, the found
  // relations and a relation's value.
  GRL::OptionSetModellingTolerance(op, 2e-5, &r);
  GRL::AddSelection(op, ref, &r);
  GRL::MappingDataAddEntry(op, data, plane, face, &r);
  GRL::TestSetFoundRelations(op, A({rel}), &r);
  GRL::RelationSetValue(op, rel, 4.5, &r);
  ASSERT_EQ(r, 0);

  GRL::RollToMark(op, mark, &r);
  ASSERT_EQ(r, 0);
  // Exact comparison is right here, because the earlier value is put back and not computed again.
  EXPECT_EQ(GRL::OptionGetModellingTolerance(op, &r), 1e-6);
  EXPECT_EQ(GRL::GetSelectionCount(op, &r), 0);
  GRL::Array<int> planes, faces, found;
  GRL::MappingDataGetEntries(op, data, planes, faces, &r);
  EXPECT_EQ(planes.GetSize(), 0);
  GRL::GetFoundRelations(op, found, &r);
  EXPECT_EQ(found.GetSize(), 0);
  EXPECT_EQ(GRL::RelationGetValue(op, rel, &r), 0.0);
  // The relation predates the mark, so it is still counted although its value went back from 4.5
  // to 0.
  EXPECT_EQ(GRL::GetRelationCount(op, &r), 1);
  GRL::DestroyInteraction(op, &r);
}

TEST(GrlStandIn, ARolledBackHandleIsNeverHandedOutAgain) {
  GRL::ResultType r = -1;
  const int it = GRL::CreateInteraction(&r);
  const QZ_tag_t body = kbt::Block(10, 10, 10, 0, 0, 0);
  const int mark = GRL::CreateMark(it, &r);
  const int ref = GRL::CreateReference(it, body, 0, &r);
  GRL::RollToMark(it, mark, &r);
  const int again = GRL::CreateReference(it, body, 0, &r);
  // Handing out the old number again would let a stale handle silently name the new reference.
  EXPECT_NE(again, ref);
  EXPECT_EQ(GRL::ReferenceGetEntity(it, ref, &r), 0);
  EXPECT_EQ(r, GRL::kResultBadHandle);
  GRL::DestroyInteraction(it, &r);
}

}  // namespace

}  // namespace grl_test
