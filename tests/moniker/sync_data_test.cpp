/*
 * Checks the ordering, equality and release rules of the sync records. The records are kept in
 * std::set, where two that compare as neither smaller nor larger collapse into one, so the
 * comparison decides what counts as a duplicate. Most checks therefore vary a single field and
 * compare in both directions. The last test uses real kernel bodies to tell live tags from deleted
 * ones.
 */
#include "moniker/sync_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <qz/qz.h>

#include "kernel_fixtures.h"
#include "tinsmith/zb_api.h"

namespace sync_data_test {

namespace {

// The faces are fixed because they are compared first; with equal faces, the width, depth, kind
// and mark decide.
TWSMFaceSetRecord Record(double width, double depth, int kind, int mark) {
  TWSMFaceSetRecord r;
  r.faces = {3, 7};
  r.width = width;
  r.depth = depth;
  r.kind = kind;
  r.mark = mark;
  return r;
}

// Exactly one of a < b, b < a, or neither (equivalent).
void ExpectStrict(const TWSMFaceSetRecord &a, const TWSMFaceSetRecord &b) { EXPECT_FALSE(a < b && b < a); }

TEST(SyncRecords, FaceSetRecordOrder) {
  const TWSMFaceSetRecord base = Record(2.0, 1.0, 51, 1);
  struct Case {
    const char *what;
    TWSMFaceSetRecord other;
    bool baseFirst, otherFirst;
  } cases[] = {
      // Within 1e-8 in width and depth the kind decides, even against the sizes' own order.
      {"5e-9 wider, smaller kind", Record(2.0 + 5e-9, 1.0 + 5e-9, 50, 1), false, true},
      {"5e-9 narrower, larger kind", Record(2.0 - 5e-9, 1.0 - 5e-9, 52, 1), true, false},
      {"same kind, larger mark", Record(2.0 + 5e-9, 1.0, 51, 2), true, false},
      {"mark compared unsigned", Record(2.0, 1.0, 51, -1), true, false},
      {"wider by 2e-8", Record(2.0 + 2e-8, 1.0, 1, 0), true, false},
      {"deeper by 2e-8 outranks kind", Record(2.0, 1.0 + 2e-8, 1, 0), true, false},
  };
  // Each row is compared both ways round, since an order that called both records smaller would
  // corrupt a set.
  for (const Case &c : cases) {
    EXPECT_EQ(base < c.other, c.baseFirst) << c.what;
    EXPECT_EQ(c.other < base, c.otherFirst) << c.what;
    ExpectStrict(base, c.other);
  }
  // The side-face tags take no part: such records are one element of a set.
  TWSMFaceSetRecord tagged = base;
  tagged.firstSideFace = 11;
  tagged.reliefFace = 12;
  std::set<TWSMFaceSetRecord> set{base, tagged};
  EXPECT_EQ(set.size(), 1u);
  // Faces come first: a prefix is smaller.
  TWSMFaceSetRecord fewer = Record(9.0, 9.0, 99, 9);
  // Every other field of this record is larger than in base, so only the shorter face list can put
  // it first.
  fewer.faces = {3};
  EXPECT_TRUE(fewer < base);
  EXPECT_FALSE(base < fewer);
}

TEST(SyncRecords, PlateOrderAndEquality) {
  TWSMGRLPlate a, b;
  a.set0 = b.set0 = {1};
  a.set1 = b.set1 = {2};
  a.set2 = b.set2 = {1, 2};
  a.set3 = {4};
  b.set3 = {5};
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
  b.set3 = {4};
  EXPECT_TRUE(a == b);
  a.flags = 2;
  b.flags = -1;  // compared unsigned: the largest
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(a == b);
  TWSMGRLPlate c;
  c.CopyFrom(b);
  EXPECT_TRUE(c == b);
  // A destroyed plate equals a freshly made one, so its flags are reset along with its sets.
  c.Destroy();
  EXPECT_TRUE(c == TWSMGRLPlate());

  TWSMGRLPlateTriple t1, t2;
  t1.plate0 = t2.plate0 = a;
  t1.records.insert(Record(1, 1, 51, 1));
  t2.records.insert(Record(1, 1, 52, 1));
  EXPECT_TRUE(t1 < t2);
  EXPECT_FALSE(t2 < t1);
  const TWSMGRLPlateTriple copy(t2);
  // Neither is smaller, which is how a set would recognise the copy as the same element.
  EXPECT_FALSE(copy < t2);
  EXPECT_FALSE(t2 < copy);
}

TEST(SyncRecords, FaceSetsOrder) {
  TWSMGRLFaceSets a, b, c;
  a.FaceSet0 = {5};
  b.FaceSet0 = {5, 9};
  // Sets compare element by element: 4 against 5 settles it, although this set is longer and holds
  // 100.
  c.FaceSet0 = {4, 100};
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(c < a);
  EXPECT_FALSE(a < c);
  std::set<TWSMGRLFaceSets> defaults{TWSMGRLFaceSets(), TWSMGRLFaceSets()};
  EXPECT_EQ(defaults.size(), 1u);
  EXPECT_EQ(defaults.begin()->Kind, 1);
  TWSMGRLFaceSets coded;
  // Its face sets are empty and would sort before b's, so only the code can place it after.
  coded.CornerCode = 1;
  EXPECT_TRUE(b < coded);  // the code comes before the sets
}

TEST(SyncRecords, FreeingTwiceFreesOnce) {
  TWSMSyncData *sync = new TWSMSyncData();
  EXPECT_EQ(sync->words[TWSMSyncFeatureCodeWord], 0);
  sync->faceSets.insert(TWSMGRLFaceSets());
  // Takes the address of the pointer so it can null the caller's copy, which makes the repeated
  // call harmless. A null address is accepted too.
  ZBFreeSyncData(&sync);
  EXPECT_EQ(sync, nullptr);
  ZBFreeSyncData(&sync);
  ZBFreeSyncData(nullptr);

  TWSMSyncCornerData *corners = new TWSMSyncCornerData();
  corners->corners.insert(TWSMGRLFaceSets());
  ZBFreeSyncCornerData(&corners);
  EXPECT_EQ(corners, nullptr);
  ZBFreeSyncCornerData(&corners);
  ZBFreeSyncCornerData(nullptr);
}

TEST(SyncRecords, DeadTagsLeaveTheSetsInOrder) {
  QZ_tag_t box = kfix::MakeBox();
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, box);
  ASSERT_GE(faces.size(), 3u);
  QZ_tag_t gone = kfix::MakeBox();
  // Keeps the number of the deleted body, a tag that was once valid but no longer names anything.
  const QZ_tag_t dead = gone;
  QZ_ENTITY_delete(1, &gone);
  TWSMGRLFaceSets record;
  record.FaceSet0 = {faces[0], dead, faces[2]};
  record.FaceSet8 = {dead};
  TWSMDropDeadTagsFromFaceSets(&record);
  EXPECT_EQ(record.FaceSet0, (TWSMFaceSet{faces[0], faces[2]}));
  EXPECT_TRUE(record.FaceSet8.empty());
  TAG_LIST list;
  TWSMAddSetTagsToList(&list, record.FaceSet0);
  // The list is expected in ascending tag order; min and max avoid assuming which face the kernel
  // numbered lower.
  EXPECT_EQ(list.to_vector(), (std::vector<int>{std::min(faces[0], faces[2]), std::max(faces[0], faces[2])}));
  QZ_ENTITY_delete(1, &box);
}

}  // namespace

}  // namespace sync_data_test
