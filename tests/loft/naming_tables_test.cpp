// Names of lofted faces: name keys matched as sets, the bind data of a face made from named
// edges word by word, segment ids beyond the query buffer, the variants of the lofted-sheet
// naming (an unnamed face left alone, an unknown variant refused with the sheet's edges still
// cleared), and the tracking record of a face list with a fin among its origins.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "kernel_fixtures.h"
#include "math/status_codes.h"
#include "loft/loft_profile.h"
#include "loft/naming_tables.h"
#include "loft/track_record.h"
#include "moniker/material_services.h"
#include "moniker/moniker_table.h"
#include "moniker/monikers.h"

namespace naming_tables_test {

namespace {

using kbt::Block;
using kbt::FaceAt;

void Tokenize(int entity, int token) {
  QZ_tag_t attrib = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(entity, KrMMonikerTableGetAttribDef(), &attrib), 0);
  const int values[2] = {entity, token};
  ASSERT_EQ(QZ_ATTRIB_set_ints(attrib, 0, 2, values), 0);
}

void Segment(int entity, int id) { ASSERT_EQ(KrMMNKRAddSegmentId(0, entity, id, 0), 0); }

std::vector<int> Edges(QZ_tag_t body) { return kfix::Ask(QZ_BODY_ask_edges, body); }

// The words of the loft bind data filed on the entity (empty when none).
std::vector<int> LoftWords(int entity) {
  std::vector<KrMBindDataRecord> records;
  EXPECT_EQ(KrMGetBindData(entity, &records), 0);
  for (const auto &r : records)
    if (r.bindFunction == KrMLoftAndSweepBindFunc) return r.words;
  return {};
}

TEST(LoftNameKeys, ReferenceKeysCountOnceAndKindsNeverMix) {
  const QZ_tag_t block = Block(100, 50, 20, 0, 0, 0);
  const std::vector<int> e = Edges(block);
  ASSERT_GE(e.size(), 8u);
  // References (1,7), (1,7), (2,9): two edges with segment 7, one with token 9.
  Segment(e[0], 7);
  Segment(e[1], 7);
  Tokenize(e[2], 9);
  // Candidates: token 9 on e[3], segment 7 on e[4] and e[5]; a (2,5) and a (1,5).
  Tokenize(e[3], 9);
  Segment(e[4], 7);
  Segment(e[5], 7);
  Tokenize(e[6], 5);
  Segment(e[7], 5);
  TAG_LIST references;
  references.add(e[0]), references.add(e[1]), references.add(e[2]);
  struct Case {
    std::vector<int> candidates;
    int expected;
  } cases[] = {{{e[3], e[4]}, 0}, {{e[4], e[3]}, 0}, {{e[4], e[5], e[3]}, 1}, {{e[3]}, 1}};
  for (const Case &c : cases) {
    TAG_LIST candidates;
    for (int x : c.candidates) candidates.add(x);
    EXPECT_EQ(KrMCompareNameKeys(&candidates, &references), c.expected);
  }
  TAG_LIST five, segmentFive;
  five.add(e[6]);
  segmentFive.add(e[7]);
  EXPECT_EQ(KrMCompareNameKeys(&five, &segmentFive), 1);
  EXPECT_EQ(KrMCompareNameKeys(&segmentFive, &segmentFive), 0);
  // A token wins over segment ids in an entity's key.
  Segment(e[3], 11);
  char kind = 0;
  int value = 0;
  EXPECT_EQ(KrMGetEntityNameKey(e[3], &kind, &value), 0);
  EXPECT_EQ(kind, KrMNameKeyToken);
  EXPECT_EQ(value, 9);
}

TEST(LoftFaceBindData, TokensFirstThenEverySegmentId) {
  const QZ_tag_t block = Block(100, 50, 20, 0, 0, 0);
  const std::vector<int> e = Edges(block);
  Tokenize(e[0], 30);
  Segment(e[0], 4);
  Segment(e[0], 5);
  Segment(e[1], 6);
  const int face = FaceAt(block, 2, 20);
  const int origins[3] = {e[0], 0, e[1]};
  EXPECT_GE(KrMBindFaceToOrigins(0, face, 3, origins, -1, 0), 0);
  const std::vector<int> words = LoftWords(face);
  EXPECT_EQ(words, (std::vector<int>{1, 2, 30, 1, 4, 1, 5, 1, 6}));
  EXPECT_EQ(words.size() * sizeof(int), 36u);

  // Seventeen ids on one origin: more than the query buffer holds, every one recorded.
  const int other = FaceAt(block, 2, 0);
  std::vector<int> expected{1};
  for (int id = 100; id < 117; ++id) {
    Segment(e[2], id);
    expected.insert(expected.end(), {1, id});
  }
  const int one[1] = {e[2]};
  EXPECT_GE(KrMBindFaceToOrigins(0, other, 1, one, -1, 0), 0);
  EXPECT_EQ(LoftWords(other), expected);

  // Nothing to name: refused, nothing filed.
  const int side = FaceAt(block, 0, 50);
  const int unnamed[1] = {e[5]};
  EXPECT_EQ(KrMBindFaceToOrigins(0, side, 1, unnamed, -1, 0), TW_E_FAIL);
  EXPECT_TRUE(LoftWords(side).empty());
}

// A record of two faces: the first made from a named edge, the second from an unnamed one.
struct TwoFaceRecord {
  KrMLoftSweepTrackRecord *record = nullptr;
  ~TwoFaceRecord() { KrMFreeLoftSweepTrackRecord(&record); }
};

TEST(LoftSheetNaming, VariantZeroLeavesUnnamedFacesAndUnknownVariantStillClearsEdges) {
  const QZ_tag_t block = Block(100, 50, 20, 0, 0, 0);
  const std::vector<int> e = Edges(block);
  Tokenize(e[0], 41);
  TwoFaceRecord r;
  r.record = KrMNewLoftSweepTrackRecord(2);
  ASSERT_NE(r.record, nullptr);
  const int named = FaceAt(block, 2, 20), rounded = FaceAt(block, 2, 0);
  r.record->count = 2;
  r.record->newFaces[0] = named, r.record->newFaces[1] = rounded;
  r.record->originCounts[0] = r.record->originCounts[1] = 1;
  r.record->origins[0] = new int[1]{e[0]};
  r.record->origins[1] = new int[1]{e[1]};
  // Variant 0 names the first and goes on past the second, whose origin has no name.
  EXPECT_GE(KrMMonikerTableAttributeSecondarySolid(0, block, r.record, 0, 0, nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(LoftWords(named), (std::vector<int>{1, 2, 41}));
  EXPECT_TRUE(LoftWords(rounded).empty());
  // The sheet's edges lost their tokens with the naming.
  int token = 0;
  EXPECT_EQ(KrMGetMonikerTableAttribute(e[0], &token, nullptr), 1);

  Tokenize(e[2], 42);
  EXPECT_EQ(KrMMonikerTableAttributeSecondarySolid(0, block, r.record, 2, 0, nullptr, 0, nullptr, 0), TW_E_FAIL);
  EXPECT_EQ(KrMGetMonikerTableAttribute(e[2], &token, nullptr), 1);
}

TEST(LoftSheetNaming, CapModesMarkOrMatch) {
  const QZ_tag_t block = Block(100, 50, 20, 0, 0, 0);
  const std::vector<int> e = Edges(block);
  Tokenize(e[0], 7);
  Tokenize(e[1], 7);
  const int face = FaceAt(block, 2, 20);
  TAG_LIST caps;
  caps.add(e[1]);
  const int origins[1] = {e[0]};
  EXPECT_EQ(KrMNameCapFaceIfMatching(1, 0, 0, face, origins, -1, 0, &caps, KrMTopCap), 1);
  EXPECT_EQ(KrMNameCapFaceIfMatching(1, 1, 0, face, origins, -1, 0, nullptr, KrMTopCap), TW_E_FAIL);
  EXPECT_EQ(KrMNameCapFaceIfMatching(1, 1, 0, face, origins, -1, 0, &caps, 7), TW_E_FAIL);
  EXPECT_EQ(KrMNameCapFaceIfMatching(1, 1, 0, face, origins, -1, 0, &caps, KrMTopCap), 0);
  KrMMonikerName name{};
  ASSERT_EQ(KrMGetMoniker(face, &name), 0);
  EXPECT_EQ(name.kind, KrMMonikerTopCap);
  Tokenize(e[2], 8);
  TAG_LIST other;
  other.add(e[2]);
  EXPECT_EQ(KrMNameCapFaceIfMatching(1, 1, 0, FaceAt(block, 2, 0), origins, -1, 0, &other, KrMBottomCap), 1);
}

TEST(LoftTrackRecord, CapsGoToTheirListsAndAFinIsRecordedAsItsEdge) {
  const QZ_tag_t block = Block(100, 50, 20, 0, 0, 0);
  const int top = FaceAt(block, 2, 20), bottom = FaceAt(block, 2, 0), side = FaceAt(block, 0, 50);
  const std::vector<int> e = Edges(block);
  QZ_tag_t fin = 0;
  ASSERT_EQ(QZ_EDGE_ask_first_fin(e[3], &fin), 0);
  QZ_tag_t entities[2] = {static_cast<QZ_tag_t>(e[2]), fin};
  const KrMLoftProfile profile{.count = 2, .entities = entities, .direction = 1, .reserved = {0, 0, 0}};
  const KrMLoftOriginTable table{1, &profile};
  const KrMLoftFaceOrigin fromFin[1] = {{1, 0, 1}}, fromEdge[1] = {{1, 0, 0}}, outside[1] = {{1, 0, 2}};
  const KrMLoftFaceRecord end{bottom, KrMLoftFaceEndCap, 0, nullptr, nullptr};
  const KrMLoftFaceRecord lofted{side, KrMLoftFaceLofted, 1, fromFin, &end};
  const KrMLoftFaceRecord start{top, KrMLoftFaceStartCap, 1, fromEdge, &lofted};
  TAG_LIST starts, ends;
  KrMLoftSweepTrackRecord *record = nullptr;
  ASSERT_EQ(KrMMakeLoftSweepTrackRecord(&table, nullptr, &start, &record, &starts, &ends), 0);
  ASSERT_EQ(record->count, 1);
  EXPECT_EQ(record->newFaces[0], side);
  ASSERT_EQ(record->originCounts[0], 1);
  EXPECT_EQ(record->origins[0][0], e[3]);
  EXPECT_EQ(starts.to_vector(), std::vector<int>{top});
  EXPECT_EQ(ends.to_vector(), std::vector<int>{bottom});
  EXPECT_EQ(KrMFreeLoftSweepTrackRecord(&record), 0);
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(KrMFreeLoftSweepTrackRecord(&record), 0);
  EXPECT_EQ(KrMFreeLoftSweepTrackRecord(nullptr), 0);
  // An origin outside its entry, or in a table not given, is refused with nothing handed out.
  const KrMLoftFaceRecord bad{side, KrMLoftFaceLofted, 1, outside, nullptr};
  EXPECT_EQ(KrMMakeLoftSweepTrackRecord(&table, nullptr, &bad, &record, nullptr, nullptr), KrMLoftBadInput);
  EXPECT_EQ(record, nullptr);
  const KrMLoftFaceOrigin second[1] = {{2, 0, 0}};
  const KrMLoftFaceRecord missing{side, KrMLoftFaceLofted, 1, second, nullptr};
  EXPECT_EQ(KrMMakeLoftSweepTrackRecord(&table, nullptr, &missing, &record, nullptr, nullptr), KrMLoftBadInput);
  EXPECT_EQ(KrMMakeLoftSweepTrackRecord(&table, nullptr, nullptr, &record, nullptr, nullptr), KrMLoftBadInput);
}

}  // namespace

}  // namespace naming_tables_test
