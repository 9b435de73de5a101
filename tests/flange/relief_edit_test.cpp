// History-free relief edits on a tab with a flange x 20..180 and a relief at each end of its
// bend: volumes before and after, the reliefs read back, and what a refused edit leaves.
#include "flange/relief_edit.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <set>

#include "flange/relief_recognition.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/relief_sync_attribute.h"
#include "moniker/sync_attributes.h"
#include "relief_fixtures.h"

namespace relief_edit_test {

namespace {

using relieftest::FlangedTab;
using relieftest::MakeFlangedTab;

constexpr double kPi = 3.141592653589793;
constexpr double kRectangularVolume = 67000 + 480 * kPi;  // the flange with two 2 x 1 reliefs
constexpr double kRoundVolume = 67000 + 478 * kPi;        // the same with round ends

struct Read {
  int count = 0, kind = 0;
  double length1 = 0, length2 = 0;
  int endFaces[2] = {0, 0}, farFaces[2] = {0, 0}, walls[2] = {0, 0};
};
Read Recognise(QZ_tag_t bend) {
  Read r;
  EXPECT_EQ(TWSMGetBendReliefInfo(bend, &r.count, &r.kind, &r.length1, &r.length2, r.endFaces, r.farFaces, r.walls), 0);
  return r;
}

TEST(ReliefEdit, DepthWidthAndKindChangesMeasured) {
  struct Case {
    const char *what;
    int fromKind, kind;
    double depth, width, volume;
    int readKind;
    double readDepth, readWidth;
  } cases[] = {
      {"depth 1 to 3: each wall moves 2", 51, 51, 3.0, 2.0, kRectangularVolume - 16, 51, 3.0, 2.0},
      {"width 2 to 4: each far face moves 2", 51, 51, 1.0, 4.0, kRectangularVolume - 40, 51, 1.0, 4.0},
      {"a change of 1e-5 moves nothing", 51, 51, 1.0 + 1e-5, 2.0 - 1e-5, kRectangularVolume, 51, 1.0, 2.0},
      {"rectangular to round", 51, 52, 1.0, 2.0, kRoundVolume, 52, -1, 2.0},
      {"round to rectangular: the bottom is squared before the walls move", 52, 51, 1.0, 2.0, kRectangularVolume, 51,
       1.0, 2.0},
  };
  for (const Case &c : cases) {
    FlangedTab t = MakeFlangedTab(20, 180, c.fromKind);
    ASSERT_TRUE(t.outerBend && t.innerBend) << c.what;
    TAG_LIST bends;
    bends.add(t.outerBend);
    EXPECT_EQ(TWSTSMModifyBendRelief(&bends, c.kind, c.depth, c.width), 0) << c.what;
    EXPECT_NEAR(kfix::Volume(t.body), c.volume, 1e-3) << c.what;
    kfix::ExpectValid(t.body);
    const Read r = Recognise(t.outerBend);
    EXPECT_EQ(r.count, 2) << c.what;
    EXPECT_EQ(r.kind, c.readKind) << c.what;
    if (c.readDepth > 0) {
      EXPECT_NEAR(r.length1, c.readDepth, 1e-6) << c.what;
    }
    EXPECT_NEAR(r.length2, c.readWidth, 1e-6) << c.what;
    // Both layers carry the relief asked for, and the relief faces are named for history-free
    // editing with it.
    for (QZ_tag_t bend : {t.outerBend, t.innerBend}) {
      int kind = 0;
      double width = 0, depth = 0;
      ASSERT_EQ(TWSMBendHasBendReliefAttribute(bend, &kind, &width, &depth), 1) << c.what;
      EXPECT_EQ(kind, c.kind);
      EXPECT_EQ(width, c.width);
      EXPECT_EQ(depth, c.depth);
    }
    for (int i = 0; i < r.count; ++i) {
      EXPECT_TRUE(TWSMIsSTSMBendReliefEntity(r.farFaces[i], 0)) << c.what;
      EXPECT_TRUE(TWSMIsSTSMBendReliefEntity(r.walls[i], 0)) << c.what;
      std::set<TWSMFaceSetRecord> records;
      TAG_LIST recorded;
      ASSERT_EQ(KrMGetSTSMBendReliefAttributeInfo(r.farFaces[i], &records, &recorded, 0), 0);
      ASSERT_EQ(records.size(), 1u) << c.what;
      EXPECT_EQ(records.begin()->kind, c.kind);
      EXPECT_EQ(recorded.find(t.outerBend), 0) << c.what;
    }
    // The history-free relief faces of the bends: those of the outer bend, once each; the inner
    // bend adds none.
    TAG_LIST both, collected;
    both.add(t.outerBend);
    both.add(t.innerBend);
    collected.add(12345);  // the output starts empty
    EXPECT_EQ(TWSMCollectSyncBendReliefFaces(&both, &collected), 0) << c.what;
    EXPECT_EQ(collected.find(12345), -1);
    for (int i = 0; i < r.count; ++i) {
      EXPECT_GE(collected.find(r.farFaces[i]), 0) << c.what;
      EXPECT_GE(collected.find(r.walls[i]), 0) << c.what;
    }
    relieftest::Delete(t);
  }
}

TEST(ReliefEdit, ABendWithoutReliefsOnlyGetsTheAttribute) {
  FlangedTab t = MakeFlangedTab(0, 200);
  const snap::Part before = snap::Take(t.body);
  TAG_LIST bends;
  bends.add(t.outerBend);
  bends.add(t.innerBend);  // the inner bend is passed over: it is reached through the outer one
  ASSERT_EQ(TWSTSMModifyBendRelief(&bends, 52, 3.0, 4.0), 0);
  EXPECT_NEAR(kfix::Volume(t.body), 68800 + 600 * kPi, 1e-3);
  for (QZ_tag_t bend : {t.outerBend, t.innerBend}) {
    int kind = 0;
    double width = 0, depth = 0;
    ASSERT_EQ(TWSMBendHasBendReliefAttribute(bend, &kind, &width, &depth), 1);
    EXPECT_EQ(kind, 52);
    EXPECT_EQ(width, 4.0);
    EXPECT_EQ(depth, 3.0);
  }
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, t.body)) EXPECT_FALSE(TWSMIsSTSMBendReliefEntity(f, 0));
  EXPECT_EQ(bends.valid_count(), 2);
  relieftest::Delete(t);
}

TEST(ReliefEdit, AFailedOffsetIsAFailure) {
  FlangedTab t = MakeFlangedTab(20, 180);
  TAG_LIST bends;
  bends.add(t.outerBend);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_offset_2", QZ_ERROR_modelling_failure), 0);
  EXPECT_EQ(TWSTSMModifyBendRelief(&bends, 51, 3.0, 2.0), static_cast<int>(0x80004005));
  QZ_TEST_clear_failures();
  relieftest::Delete(t);
}

TEST(ReliefEdit, BottomChangeOfADeadFaceFailsWithoutAChange) {
  FlangedTab t = MakeFlangedTab(20, 180);
  const Read r = Recognise(t.outerBend);
  ASSERT_EQ(r.count, 2);
  int edge = 0, vertex = 0;
  ASSERT_EQ(TWSMFindOuterBendMoldEdgeAtFace(r.endFaces[0], &edge, &vertex), 0);
  ASSERT_TRUE(edge && vertex);
  const snap::Part before = snap::Take(t.body);
  EXPECT_EQ(ChangeBRBottomFace(edge, vertex, 51, 2.0, 1.0, 999999), static_cast<int>(0x80004005));
  EXPECT_EQ(snap::Diff(before, snap::Take(t.body)), "");
  relieftest::Delete(t);
}

// A relief recorded for a bend that does not run along this one is not this bend's to restore.
TEST(ReliefRestore, AReliefOfAnotherBendStays) {
  FlangedTab t = MakeFlangedTab(20, 180);
  const Read r = Recognise(t.outerBend);
  ASSERT_EQ(r.count, 2);
  const QZ_tag_t cylinder = kfix::MakeCylinder(5, 20);  // axis along z, square to the bend's
  const QZ_tag_t side = ktest::FaceOfClass(cylinder, QZ_CLASS_cyl);
  TAG_LIST recordedBends;
  recordedBends.add(side);
  TWSMFaceSetRecord record;
  record.faces = {r.farFaces[0], r.farFaces[1]};
  record.kind = 51;
  record.width = 1.0;
  record.depth = 1.0;
  ASSERT_EQ(KrMCreateSTSMBendReliefAttribute(&recordedBends, &record), 0);
  const snap::Part before = snap::Take(t.body);
  TAG_LIST faces;
  faces.add(t.outerBend);
  faces.add(kbt::FaceAt(t.body, 2, 0.0));
  int moved = 7;
  EXPECT_EQ(TWSTSMRestoreBendReliefDepth(&faces, &moved), 0);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(t.body)), "");
  // A list without an outer bend has no axis to restore along.
  TAG_LIST flats;
  flats.add(kbt::FaceAt(t.body, 2, 0.0));
  EXPECT_EQ(TWSTSMRestoreBendReliefDepth(&flats, &moved), static_cast<int>(0x80004005));
  EXPECT_EQ(moved, 0);
  QZ_tag_t c = cylinder;
  QZ_ENTITY_delete(1, &c);
  relieftest::Delete(t);
}

}  // namespace

}  // namespace relief_edit_test
