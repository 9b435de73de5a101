// Relations through the access layer: creation with subtypes, the created relations read back,
// and (lightly) the readers of found relations and instances.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <map>
#include <vector>

#include "grl/grl.h"
#include "grl/grl_test.h"
#include "grl_fixtures.h"
#include "kernel_fixtures.h"
#include "relations/grl_relations.h"

namespace relations_test {

namespace {

using Faces = GrlBlock;

// Creates one relation over three faces with a subtype, then walks its references by index to
// check that each holds the entity given at that position and carries the subtype with a false
// flag.
TEST(GrlRelations, ASubtypeIsSetOnEveryReferenceWithFlagFalse) {
  Faces f = MakeGrlBlock();
  const int entities[] = {f.zHigh, f.zLow, f.xHigh};
  const GRL::RelationSubtype subtype = 2;
  // Clears the call counts so that the 3 expected below comes from this creation alone, one call
  // per entity.
  GRL::TestResetCalls();
  int relation = 0;
  EXPECT_EQ(TW_GRL_create_relation(3, entities, f.interaction, 11, &subtype, &relation), 0);
  EXPECT_EQ(GRL::TestCallCount("RelationSetSubtype"), 3);
  GRL::ResultType r = -1;
  ASSERT_EQ(GRL::RelationGetReferenceCount(f.interaction, relation, &r), 3);
  for (int i = 0; i < 3; ++i) {
    const int ref = GRL::RelationGetReference(f.interaction, relation, i, &r);
    EXPECT_EQ(GRL::ReferenceGetEntity(f.interaction, ref, &r), entities[i]);
    // Starts true so that the false expected below can only come from the call writing it.
    bool flag = true;
    EXPECT_EQ(GRL::RelationGetSubtype(f.interaction, relation, ref, &flag, &r), 2);
    EXPECT_FALSE(flag);
  }
  // Without a subtype nothing is set; a dead entity is refused and reported.
  GRL::TestResetCalls();
  EXPECT_EQ(TW_GRL_create_relation(2, entities, f.interaction, 9, nullptr, &relation), 0);
  EXPECT_EQ(GRL::TestCallCount("RelationSetSubtype"), 0);
  // One live entity and one dead: a single bad tag is enough to refuse the whole relation.
  const int dead[] = {f.zHigh, 999999};
  EXPECT_EQ(TW_GRL_create_relation(2, dead, f.interaction, 9, nullptr, &relation), GRL::kResultBadArgument);
  // The variable still held the relation created just above, so zero shows that a refused call
  // clears its output.
  EXPECT_EQ(relation, 0);
  EXPECT_EQ(TW_GRL_create_relation(2, entities, 0, 9, nullptr, &relation), 1);
}

TEST(GrlRelations, CreatedRelationsComeBackWithTheirEntitiesByType) {
  Faces f = MakeGrlBlock();
  // The two relations share zLow, which tells the merged entity list apart from the sets kept by
  // type.
  const int ab[] = {f.zHigh, f.zLow}, bc[] = {f.zLow, f.xHigh};
  int r1 = 0, r2 = 0;
  ASSERT_EQ(TW_GRL_create_relation(2, ab, f.interaction, 4, nullptr, &r1), 0);
  ASSERT_EQ(TW_GRL_create_relation(2, bc, f.interaction, 7, nullptr, &r2), 0);
  std::map<int, TWGRLTagSet> byType;
  TAG_LIST entities, relations;
  EXPECT_EQ(TW_GRL_get_entities_from_create_relation(f.interaction, &byType, &entities, &relations), 0);
  EXPECT_EQ(relations.to_vector(), (std::vector<int>{r1, r2}));
  // Entities come in order of first appearance, with the shared zLow listed once, while the map
  // below has it under both 4 and 7.
  EXPECT_EQ(entities.to_vector(), (std::vector<int>{f.zHigh, f.zLow, f.xHigh}));
  EXPECT_EQ(byType, (std::map<int, TWGRLTagSet>{{4, {f.zHigh, f.zLow}}, {7, {f.zLow, f.xHigh}}}));
}

TEST(GrlRelations, FoundRelationsKeepEachEntitysFirstRecordAndInstances) {
  Faces f = MakeGrlBlock();
  GRL::ResultType r = -1;
  // Identity rotation with a translation of 5 along x: element 3 of the flat array is read back
  // below as transform[0][3].
  double t[16] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const int instance = GRL::CreateInstance(f.interaction, f.body, t, &r);
  const int placed = GRL::CreateReference(f.interaction, f.zHigh, instance, &r);
  const int plain = GRL::CreateReference(f.interaction, f.zLow, 0, &r);
  GRL::Array<int> refs;
  refs.Add(placed);
  refs.Add(plain);
  const int first = GRL::CreateRelation(f.interaction, 3, refs, &r);
  GRL::Array<int> refs2;
  // zHigh again, now without an instance, so a later record replacing the first would show as
  // instance 0.
  refs2.Add(GRL::CreateReference(f.interaction, f.zHigh, 0, &r));
  const int second = GRL::CreateRelation(f.interaction, 3, refs2, &r);
  GRL::Array<int> found;
  found.Add(first);
  found.Add(second);
  GRL::TestSetFoundRelations(f.interaction, found, &r);
  ASSERT_EQ(r, 0);

  std::map<int, TWGRLInstanceRecord> records;
  TAG_LIST relations;
  EXPECT_EQ(TW_GRL_get_entities_from_found_relation(f.interaction, 0, &records, &relations), 0);
  EXPECT_EQ(relations.to_vector(), (std::vector<int>{first, second}));
  // Checked before the lookups, since operator[] on a map adds a default record for a missing key.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[f.zHigh].instance, instance);  // the first relation's record
  EXPECT_EQ(records[f.zHigh].body, f.body);
  EXPECT_EQ(records[f.zHigh].transform[0][3], 5.0);
  EXPECT_EQ(records[f.zLow].instance, 0);
  EXPECT_EQ(records[f.zLow].body, 0);

  TAG_LIST entities;
  std::map<int, std::vector<TWGRLTagSet>> byType;
  EXPECT_EQ(TW_GRL_get_entities_from_found_relation(f.interaction, &entities, nullptr, &byType), 0);
  EXPECT_EQ(entities.to_vector(), (std::vector<int>{f.zHigh, f.zLow}));
  // Relations of one type keep a set each, in found order, so zHigh appears in both.
  EXPECT_EQ(byType[3], (std::vector<TWGRLTagSet>{{f.zHigh, f.zLow}, {f.zHigh}}));

  std::map<int, int> instances;
  EXPECT_EQ(TW_GRL_get_grl_instances(f.interaction, &instances), 0);
  EXPECT_EQ(instances, (std::map<int, int>{{f.body, instance}}));
}

}  // namespace

}  // namespace relations_test
