// Tiny gaps cut between coplanar side faces, and the relief cut afresh at the end of a bend edge
// by the history-free rebuild, measured on small plates.
#include "flange/relief_rebuild.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "moniker/relief_sync_attribute.h"
#include "moniker/sync_attributes.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal_fixtures.h"

namespace relief_rebuild_test {

namespace {

constexpr double kTiny = 1e-6;

bool Near(double a, double b, double tolerance = 1e-9) { return std::fabs(a - b) <= tolerance; }

// Whether the face's box is the one given (min x, y, z then max x, y, z).
bool BoxIs(QZ_tag_t face, std::array<double, 6> expected, double tolerance = 1e-9) {
  const QZ_BOX_t b = ktest::Box(face);
  for (int i = 0; i < 6; ++i)
    if (!Near(b.coord[i], expected[i], tolerance)) return false;
  return true;
}

bool HasNoMerge(QZ_tag_t edge) {
  QZ_tag_t def = 0, attribute = 0;
  return QZ_ATTDEF_find(tw::kNoMergeAttributeName, &def) == QZ_ERROR_no_errors && def &&
         QZ_ENTITY_ask_first_attrib(edge, def, &attribute) == QZ_ERROR_no_errors && attribute;
}

// smfix::MakePlate(20, 10, 1) (x -10..10, y -5..5, z 0..1) with its side face y = -5 split at
// x = 0: the two coplanar halves, and the top edge of the half x >= 0, which runs from the split.
struct SplitSide {
  smfix::Plate p;
  QZ_tag_t left = 0, right = 0, rightTop = 0, split = 0;
};
SplitSide MakeSplitSide() {
  SplitSide s;
  s.p = smfix::MakePlate(20, 10, 1);
  kbt::Imprint(kbt::FaceAt(s.p.body, 1, -5), kbt::Line(0, -5, 0, 0, 0, 1), 0, 1);
  for (QZ_tag_t f : kbt::FacesAt(s.p.body, 1, -5)) (ktest::Box(f).coord[0] < -1 ? s.left : s.right) = f;
  s.rightTop = smfix::CommonEdge(s.right, s.p.top);
  s.split = smfix::CommonEdge(s.left, s.right);
  return s;
}

std::vector<QZ_tag_t> RipMarkedFaces(QZ_tag_t body) {
  std::vector<QZ_tag_t> marked;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body))
    if (SMSMFaceHasRipReliefAttribute(f)) marked.push_back(f);
  return marked;
}

TEST(TinyGap, AMicrometreNotchKeepsTheSplitHalvesApart) {
  SplitSide s = MakeSplitSide();
  ASSERT_TRUE(s.left && s.right && s.rightTop && s.split);
  ASSERT_EQ(TWSMCreateTinyGapBetweenCoplanarFaces(s.rightTop, s.left), 0);
  kfix::ExpectValid(s.p.body);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, s.p.body).size(), 10u);
  // The notch runs past the edge's end into the half it touches: 1e-6 along the side, 1e-6 deep,
  // through the thickness; the half the edge belongs to keeps its place.
  EXPECT_TRUE(BoxIs(s.left, {-10, -5, 0, -kTiny, -5, 1}));
  EXPECT_TRUE(BoxIs(s.right, {0, -5, 0, 10, -5, 1}));
  const std::vector<QZ_tag_t> marked = RipMarkedFaces(s.p.body);
  ASSERT_EQ(marked.size(), 3u);
  int walls = 0, bottoms = 0;
  for (QZ_tag_t f : marked) {
    walls += BoxIs(f, {-kTiny, -5, 0, -kTiny, -5 + kTiny, 1}) || BoxIs(f, {0, -5, 0, 0, -5 + kTiny, 1});
    bottoms += BoxIs(f, {-kTiny, -5 + kTiny, 0, 0, -5 + kTiny, 1});
  }
  EXPECT_EQ(walls, 2);
  EXPECT_EQ(bottoms, 1);
  QZ_ENTITY_delete(1, &s.p.body);
}

TEST(TinyGap, AnEdgeNotReachingTheFaceChangesNothing) {
  SplitSide s = MakeSplitSide();
  const QZ_tag_t end = kbt::FaceAt(s.p.body, 0, -10);
  ASSERT_TRUE(end && s.rightTop);
  const snap::Part before = snap::Take(s.p.body);
  EXPECT_EQ(TWSMCreateTinyGapBetweenCoplanarFaces(s.rightTop, end), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(s.p.body)), "");
  QZ_ENTITY_delete(1, &s.p.body);
}

// The split edge is held from merging before the cut; a refused cut is a failure, not a notch
// reported as made.
TEST(TinyGap, ARefusedCutIsAFailureWithTheSplitHeld) {
  SplitSide s = MakeSplitSide();
  ASSERT_FALSE(HasNoMerge(s.split));
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2", QZ_ERROR_modelling_failure), 0);
  EXPECT_EQ(TWSMCreateTinyGapBetweenCoplanarFaces(s.rightTop, s.left), static_cast<int>(0x80004005));
  QZ_TEST_clear_failures();
  EXPECT_TRUE(HasNoMerge(s.split));
  EXPECT_TRUE(RipMarkedFaces(s.p.body).empty());
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, s.p.body).size(), 7u);
  QZ_ENTITY_delete(1, &s.p.body);
}

// A plate x -10..10, y -5..0 with a tongue x -5..5, y 0..5 standing out of it, z 0..1, one top and
// one bottom face paired as layers. The edge is the top edge of the shoulder y = 0, x 5..10: its
// end at (5, 0, 1) meets the tongue's side x = 5 in a concave corner.
struct Shoulder {
  QZ_tag_t body = 0, top = 0, shoulder = 0, tongueSide = 0, edge = 0;
};
Shoulder MakeShoulder() {
  Shoulder s;
  s.body = kbt::Block(20, 10, 1, 0, 0, 0);
  for (double x : {7.5, -7.5}) s.body = kbt::Combine(s.body, kbt::Block(5, 6, 3, x, 3, -1), QZ_boolean_subtract_c);
  s.top = kbt::FaceAt(s.body, 2, 1);
  EXPECT_EQ(TWSMPairLayerFaces(kbt::FaceAt(s.body, 2, 0), s.top), 0);
  EXPECT_TRUE(TWSMPlaceSMPartAttribute(s.body, 1.0));
  for (QZ_tag_t f : kbt::FacesAt(s.body, 1, 0))
    if (ktest::Box(f).coord[0] > 4) s.shoulder = f;
  s.tongueSide = kbt::FaceAt(s.body, 0, 5);
  s.edge = smfix::CommonEdge(s.shoulder, s.top);
  return s;
}

// The relief values of the bend's attribute: the tongue's side goes back by the width and a notch
// as deep as asked is cut beside it into the plate; the relief is recorded on the bend.
TEST(ReliefRebuild, TheBendsReliefIsCutAfreshAtTheConcaveCorner) {
  Shoulder s = MakeShoulder();
  ASSERT_TRUE(s.edge && s.tongueSide);
  ASSERT_NEAR(kfix::Volume(s.body), 150, 1e-9);
  smfix::LBracket bend = smfix::MakeLBracket();
  ASSERT_NE(TWSMBendPostBendReliefAttribute(bend.outerBend, 51, 2.0, 1.0), 0);
  int edge = s.edge;
  ASSERT_EQ(TWSTSMRebuildBendReliefAtEdge(&edge, bend.outerBend), 0);
  EXPECT_EQ(edge, static_cast<int>(s.edge));
  kfix::ExpectValid(s.body);
  // 2 x 5 off the tongue, 2 x 1 notched out of the plate (the tool's 2e-6 overlap past the
  // shoulder is within the kernel's point tolerance).
  EXPECT_NEAR(kfix::Volume(s.body), 150 - 10 - 2, 1e-4);
  // The side went back by the width and runs on down the notch's far wall, in its plane.
  EXPECT_TRUE(BoxIs(s.tongueSide, {3, -1, 0, 3, 5, 1}, 1e-5));
  QZ_tag_t bottom = 0;
  for (QZ_tag_t f : kbt::FacesAt(s.body, 1, -1)) bottom = f;
  ASSERT_TRUE(bottom);
  EXPECT_TRUE(BoxIs(bottom, {3, -1, 0, 5, -1, 1}, 1e-5));
  std::set<TWSMFaceSetRecord> records;
  TAG_LIST bends;
  ASSERT_EQ(KrMGetSTSMBendReliefAttributeInfo(s.tongueSide, &records, &bends, 0), 0);
  ASSERT_EQ(records.size(), 1u);
  const TWSMFaceSetRecord &r = *records.begin();
  EXPECT_EQ(r.kind, 51);
  EXPECT_EQ(r.width, 2.0);
  EXPECT_EQ(r.depth, 1.0);
  EXPECT_EQ(r.faces.size(), 3u) << "the side, the notch's wall at the corner and its bottom";
  EXPECT_EQ(r.faces.count(s.tongueSide), 1u);
  EXPECT_EQ(r.faces.count(bottom), 1u);
  EXPECT_EQ(bends.find(bend.outerBend), 0);
  QZ_tag_t bodies[2] = {s.body, bend.body};
  QZ_ENTITY_delete(2, bodies);
}

}  // namespace

}  // namespace relief_rebuild_test
