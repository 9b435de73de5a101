// Relation finding through the access layer: the kind tables, searches from faces of the slotted
// and counterbored blocks, a placed copy, the search from one face, and the found-relation
// readers on relations a search found.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <map>
#include <set>
#include <vector>

#include "grl/grl.h"
#include "grl/grl_test.h"
#include "kernel_fixtures.h"
#include "relation_solids.h"
#include "relations/grl_finding.h"

namespace finding_test {

namespace {

using Pairs = std::set<std::pair<int, int>>;

// Every ordered pair of the types, (0, 0) only when asked for.
Pairs AllPairs(const std::vector<int> &types, bool planePair) {
  // For the types {0, 1, 2} without the plane pair this gives eight of the nine combinations: (0,
  // 1) and (1, 0) both stay, and just (0, 0) goes. A list that has no 0 gives the same set
  // whatever planePair says.
  Pairs p;
  for (int a : types)
    for (int b : types)
      if (planePair || a != 0 || b != 0) p.insert({a, b});
  return p;
}

// Ten types make 10 x 10 = 100 ordered pairs. The list has no 0, so a set built from it never
// pairs anything with the type that p0 stands on.
const std::vector<int> kP1Types = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12};

// The check on the ask does not stop the test: after a failed ask the zeroed form is returned as
// {0, 0, 0}, which equals none of the unit axes the callers compare with.
std::vector<double> PlaneAxis(int plane) {
  QZ_PLANE_sf_t sf{};
  EXPECT_EQ(QZ_PLANE_ask(plane, &sf), 0);
  return {sf.basis_set.axis.coord[0], sf.basis_set.axis.coord[1], sf.basis_set.axis.coord[2]};
}

// Reduces the records to their entities, so that a whole search result can be compared with a set
// of faces; an unexpected extra face then fails the comparison just as a missing one does.
std::set<int> Keys(const std::map<int, TWGRLInstanceRecord> &records) {
  std::set<int> keys;
  for (const auto &[entity, record] : records) keys.insert(entity);
  return keys;
}

TEST(GrlFinding, KindTablesGiveFindTypesAndPairSets) {
  struct Case {
    std::vector<int> kinds;
    bool fromTo;
    TWGRLFindOptionMap expected;
  };
  const Pairs p0 = {{0, 0}}, p1 = AllPairs(kP1Types, false);
  // Each case lists its kinds in the order they are fed in. Kinds with different find types add
  // up, as {1, 2} gives entries 2 and 3, while from-to kinds 1 and 18 share find type 2 and the
  // later call overwrites the earlier one's pairs.
  const std::vector<Case> cases = {
      {{16}, false, {{0, p0}}},
      {{3}, false, {{1, p1}}},
      {{1, 2}, false, {{2, p0}, {3, p0}}},
      {{4}, false, {{6, AllPairs({0, 1, 2, 3, 4, 5, 6, 7, 8, 12}, false)}}},
      {{14}, false, {{5, AllPairs({0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12}, false)}}},
      {{9}, false, {{7, AllPairs({0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12}, true)}}},
      {{6}, false, {{9, {}}}},
      {{5}, true, {{8, p1}}},
      {{17}, true, {{4, p1}}},
      {{20, 21, 22}, true, {{4, p1}}},
      {{19}, true, {{3, p1}}},
      {{1, 18}, true, {{2, p1}}},   // the higher kind's pairs replace the lower one's
      {{18, 1}, true, {{2, p0}}},   // in the order given, the last one's
      {{6}, true, {{9, {}}}},
  };
  for (const Case &c : cases) {
    // The map is new for each case but shared by the kinds inside it, because what a second kind
    // does to the first one's entry is part of what is checked.
    TWGRLFindOptionMap map;
    for (int kind : c.kinds) {
      if (c.fromTo)
        TW_GRL_get_find_relation_geometry_types_fromto(0, kind, &map);
      else
        TW_GRL_get_find_relation_geometry_types(0, kind, nullptr, nullptr, &map);
    }
    // The comparison covers keys and pair sets, so an expected {9, {}} asks for an entry 9 with an
    // empty set and not for a missing entry.
    EXPECT_EQ(map, c.expected) << c.kinds.front() << (c.fromTo ? " from-to" : "");
  }
  EXPECT_EQ(p1.size(), 100u);
  EXPECT_TRUE(p1.count({1, 12}) && p1.count({12, 1}));
}

TEST(GrlFinding, PlaneKindsAppendCopiesOfTheBasePlanes) {
  GRL::ResultType r = GRL::kResultOk;
  const int in = GRL::CreateInteraction(&r);
  TAG_LIST principal, symmetry;
  TWGRLFindOptionMap map;
  // All six kinds write to the same two lists. Kinds 7, 8 and 9 fill the symmetry list and 11, 12
  // and 13 the principal one, each in call order, so position i in either list belongs to the same
  // base plane.
  for (int kind : {7, 8, 9, 11, 12, 13}) TW_GRL_get_find_relation_geometry_types(in, kind, &principal, &symmetry, &map);
  const std::vector<std::vector<double>> axes = {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}};
  for (TAG_LIST *list : {&symmetry, &principal}) {
    // This has to stop the test, since the loop below reads three elements by index.
    ASSERT_EQ(list->count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(PlaneAxis((*list)[i]), axes[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(map.size(), 1u);  // only the symmetry kinds fill a find type
  // Kind 10 asks for the exact symmetry match.
  TW_GRL_get_find_relation_geometry_types(in, 10, nullptr, nullptr, &map);
  GRL::TestFindOptions options;
  GRL::TestGetFindOptions(in, &options, &r);
  EXPECT_TRUE(options.symmetryMatchExact);
}

struct SearchCase {
  const char *name;
  int kind;
  // An empty set means that no record at all is expected, not even one for the face searched from.
  std::set<int> found;  // besides the face searched from
};

TEST(GrlFinding, SearchesFromATopFaceOfTheSlottedBlockByKind) {
  // The left top face has one coplanar partner, the other top; the floor and the bottom are
  // parallel to it at other heights, so they appear for kind 1 and not for kind 16.
  relfix::SlotBlock s = relfix::MakeSlotBlock();
  std::set<int> vertical(s.vertical.begin(), s.vertical.end());
  const std::vector<SearchCase> cases = {
      {"coplanar", 16, {s.topRight}},
      {"parallel", 1, {s.topRight, s.floor, s.bottom}},
      {"perpendicular", 2, vertical},
      {"symmetric without a plane", 8, {}},
  };
  TW_GRL_SetActiveInteraction(77);  // a search in its own interaction leaves the cell alone
  for (const SearchCase &c : cases) {
    std::map<int, TWGRLInstanceRecord> records;
    const int from[] = {s.topLeft};
    // A null interaction pointer makes the search work in an interaction of its own, and kind 8
    // with no plane to mirror about still answers 0 with nothing found.
    EXPECT_EQ(TW_GRL_find_entities_by_relations(1, from, {c.kind}, {}, nullptr, &records), 0) << c.name;
    std::set<int> expected = c.found;
    // The face searched from gets a record as a member of a found relation, so it is expected only
    // when the search ties it to something.
    if (!expected.empty()) expected.insert(s.topLeft);
    EXPECT_EQ(Keys(records), expected) << c.name;
  }
  EXPECT_EQ(TWGRLActiveInteraction, 77);
  // The cell is global and outlives the test, so the made-up value must not stay in it for the
  // tests that follow.
  TW_GRL_SetActiveInteraction(0);
}

TEST(GrlFinding, CoaxialSearchFromTheBoreFindsItsCounterboreOnly) {
  relfix::CounterboredBlock c = relfix::MakeCounterboredBlock();
  // The block must really have the other hole: the exact key set below shows that it is left out,
  // which would mean nothing if it were not there.
  ASSERT_NE(c.plainHole, 0);
  std::map<int, TWGRLInstanceRecord> records;
  const int from[] = {c.bore};
  EXPECT_EQ(TW_GRL_find_entities_by_relations(1, from, {3}, {}, nullptr, &records), 0);
  EXPECT_EQ(Keys(records), (std::set<int>{c.bore, c.counterbore}));
}

TEST(GrlFinding, ASearchInTheCallersInteractionLeavesNothingBehind) {
  relfix::SlotBlock s = relfix::MakeSlotBlock();
  GRL::ResultType r = GRL::kResultOk;
  const int in = GRL::CreateInteraction(&r);
  // A reference and a selection made beforehand give the search something of the caller's to
  // disturb; the selection count must still be 1 afterwards.
  const int kept = GRL::CreateReference(in, s.floor, 0, &r);
  GRL::AddSelection(in, kept, &r);
  TWGRLInstanceEntry placed;
  placed.isDefault = true;
  std::map<int, TWGRLInstanceRecord> records;
  const int from[] = {s.topLeft};
  // The search is given an instance for the body and two kinds, so it needs instances, options and
  // relations on its way. The checks below look for leftovers of each in the caller's interaction.
  EXPECT_EQ(TW_GRL_find_entities_by_relations(1, from, {1, 16}, {{s.body, placed}}, &in, &records), 0);
  EXPECT_EQ(records.count(s.topRight), 1u);
  EXPECT_EQ(GRL::GetInstanceCount(in, &r), 0);
  EXPECT_EQ(GRL::GetSelectionCount(in, &r), 1);
  GRL::Array<int> found;
  GRL::GetFoundRelations(in, found, &r);
  EXPECT_EQ(found.GetSize(), 0);
  GRL::TestFindOptions options;
  GRL::TestGetFindOptions(in, &options, &r);
  EXPECT_TRUE(options.pairs.empty());
  // The next handle follows the search's: a reference it made would still answer.
  const int after = GRL::CreateReference(in, s.floor, 0, &r);
  // With kept at 1 and after at 8, handles 2 to 7 were given out by the search, and each must now
  // answer as a bad handle.
  for (int h = kept + 1; h < after; ++h) {
    GRL::ReferenceGetEntity(in, h, &r);
    EXPECT_EQ(r, GRL::kResultBadHandle) << h;
  }
  // Missing entities.
  EXPECT_EQ(TW_GRL_find_entities_by_relations(0, from, {16}, {}, &in, &records), 1);
}

TEST(GrlFinding, APlacedCopyIsCoplanarOnlyThroughItsInstance) {
  relfix::SlotBlock s = relfix::MakeSlotBlock();
  relfix::SlotBlock high = relfix::MakeSlotBlock(10);
  // The list names one face of each block. The bottom is coplanar with neither top of its block,
  // so the tops of s can only be tied in through high.topLeft.
  const int from[] = {high.topLeft, s.bottom};
  for (bool placed : {false, true}) {
    std::map<int, TWGRLInstanceEntry> instances;
    if (placed) {
      TWGRLInstanceEntry down;
      // Row 2, column 3 is the shift in z: the second block is built 10 higher, and -10 brings its
      // top faces into the plane of the first block's tops. The other elements keep their
      // defaults.
      down.transform[2][3] = -10;
      down.isDefault = true;
      instances[high.body] = down;
    }
    std::map<int, TWGRLInstanceRecord> records;
    EXPECT_EQ(TW_GRL_find_entities_by_relations(2, from, {16}, instances, nullptr, &records), 0);
    // The two counts are added, so with the instance both tops must be found and without it
    // neither; one alone fails in either round.
    EXPECT_EQ(records.count(s.topLeft) + records.count(s.topRight), placed ? 2u : 0u) << placed;
    // Both tops of the second block move together, so they are coplanar with or without the
    // instance.
    EXPECT_EQ(records.count(high.topRight), 1u);
    if (placed) {
      // The record must carry the instance's body and transform back. If the face had no record,
      // the index would insert a default one and these checks would fail on its values.
      EXPECT_EQ(records[high.topLeft].body, high.body);
      EXPECT_EQ(records[high.topLeft].transform[2][3], -10.0);
    }
  }
}

TEST(GrlFinding, TheSearchFromOneFaceKeepsTheSelectionsAndSetsOptionsByType) {
  relfix::SlotBlock s = relfix::MakeSlotBlock();
  GRL::ResultType r = GRL::kResultOk;
  const int in = GRL::CreateInteraction(&r);
  const int refs[] = {GRL::CreateReference(in, s.floor, 0, &r), GRL::CreateReference(in, s.bottom, 0, &r),
                      GRL::CreateReference(in, s.topRight, 0, &r)};
  // The selection order differs from the order in which the references were made, so a list
  // rebuilt by handle would be noticed by the index checks at the end of each round.
  for (int ref : {refs[2], refs[0], refs[1]}) GRL::AddSelection(in, ref, &r);
  TAG_LIST bodies;
  bodies.add(s.body);
  struct Case {
    int findType;
    size_t options;
    std::set<int> related;
  };
  // The cases run in one interaction, so the count of 0 for find type 4 also shows that the pair
  // set for find type 0 just before is gone again. Find types 4 and 9 set no pairs and still
  // answer 0.
  const std::vector<Case> cases = {{0, 1, {s.topRight}}, {4, 0, {}}, {9, 0, {}}, {1, 4, {}}, {6, 8, {}}};
  for (const Case &c : cases) {
    EXPECT_EQ(TW_GRL_find_entity_relation(in, c.findType, s.topLeft, bodies), 0) << c.findType;
    GRL::TestFindOptions options;
    GRL::TestGetFindOptions(in, &options, &r);
    EXPECT_EQ(options.pairs.size(), c.options) << c.findType;  // tangent keeps the pairs it takes
    TAG_LIST entities;
    // With no relation found the reader still answers 0 and leaves the list empty, which is what
    // the cases with an empty related set rely on.
    EXPECT_EQ(TW_GRL_get_entities_from_found_relation(in, &entities, nullptr, nullptr), 0);
    const std::vector<int> all = entities.to_vector();
    std::set<int> related(all.begin(), all.end());
    related.erase(s.topLeft);
    EXPECT_EQ(related, c.related) << c.findType;
    ASSERT_EQ(GRL::GetSelectionCount(in, &r), 3);
    EXPECT_EQ(GRL::GetSelection(in, 0, &r), refs[2]);
    EXPECT_EQ(GRL::GetSelection(in, 1, &r), refs[0]);
    EXPECT_EQ(GRL::GetSelection(in, 2, &r), refs[1]);
  }
}

TEST(GrlFinding, FoundRecordsWithoutAnyInstanceAndTheFirstRecordOfAnEntity) {
  relfix::SlotBlock s = relfix::MakeSlotBlock();
  GRL::ResultType r = GRL::kResultOk;
  const int in = GRL::CreateInteraction(&r);
  TAG_LIST bodies;
  bodies.add(s.body);
  // The search is given a body and no instance, which is the condition for the empty instance data
  // checked below.
  ASSERT_EQ(TW_GRL_find_entity_relation(in, 2, s.topLeft, bodies), 0);  // three parallel faces
  std::map<int, TWGRLInstanceRecord> records;
  TAG_LIST relations;
  ASSERT_EQ(TW_GRL_get_entities_from_found_relation(in, 0, &records, &relations), 0);
  ASSERT_EQ(relations.count(), 3);
  // Three relations of two faces name six members, but the records are keyed by entity: the shared
  // face counts once, which leaves 1 + 3 = 4.
  ASSERT_EQ(records.size(), 4u);
  for (const auto &[entity, record] : records) {
    // Without an instance the record's transform is all zeros and not the identity, so a reader
    // must look at the instance before applying it.
    EXPECT_EQ(record.instance, 0);
    EXPECT_EQ(record.body, 0);
    for (const auto &row : record.transform)
      for (double v : row) EXPECT_EQ(v, 0.0);
  }
  // The face searched from is in every relation; its record is the first one's.
  const int firstReference = GRL::RelationGetReference(in, relations[0], 0, &r);
  // Confirms that member 0 of the first relation is the shared face, so that the next check
  // compares references to one and the same entity. Records overwritten by later relations would
  // hold another reference.
  EXPECT_EQ(GRL::ReferenceGetEntity(in, firstReference, &r), s.topLeft);
  EXPECT_EQ(records[s.topLeft].reference, firstReference);
}

}  // namespace

}  // namespace finding_test
