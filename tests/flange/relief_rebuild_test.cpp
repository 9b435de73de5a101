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
#include "base/tw_vectors.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "moniker/relief_sync_attribute.h"
#include "moniker/sync_attributes.h"
#include "relief_fixtures.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/planar_sheets.h"
#include "sheetmetal/temp_index_attribute.h"
#include "sheetmetal_fixtures.h"
#include "sm_parts.h"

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


// The tiny relief beside a face that is not planar is not cut: nothing changes.
TEST(TinyGap, NoReliefBesideACurvedFace) {
  smfix::LBracket l = smfix::MakeLBracket();
  const snap::Part before = snap::Take(l.body);
  int side = 12345;
  EXPECT_EQ(TWSMCutTinyReliefAndOffsetFace(l.outerFlat1, l.outerBend, &side), 0);
  EXPECT_EQ(side, 12345);
  EXPECT_EQ(snap::Diff(before, snap::Take(l.body)), "");
  QZ_ENTITY_delete(1, &l.body);
}

// A tiny gap puts rip-marked faces beside the side it cuts into: the part then has a face next
// to a relief.
TEST(TinyGap, ThePartHasAFaceBesideAReliefOnlyAfterTheGap) {
  SplitSide s = MakeSplitSide();
  EXPECT_EQ(TWSMHasAdjacentReliefFace(s.p.body), 0);
  ASSERT_EQ(TWSMCreateTinyGapBetweenCoplanarFaces(s.rightTop, s.left), 0);
  EXPECT_EQ(TWSMHasAdjacentReliefFace(s.p.body), 1);
  EXPECT_EQ(TWSMHasAdjacentReliefFace(s.left), 1);
  QZ_ENTITY_delete(1, &s.p.body);
}

// A plate z 0..1 on the outline (anticlockwise, z = 0), one top and one bottom face paired as
// layers, each side one face. The edge is the top edge of the side y = 0 that ends at x = end.
struct Shoulder {
  QZ_tag_t body = 0, top = 0, shoulder = 0, edge = 0;
};
Shoulder MakeOutlinePlate(const std::vector<TWPoint3> &outline, double end = 10) {
  Shoulder s;
  int sheet = 0;
  EXPECT_EQ(TWCreatePlanarSheetFromPoints(static_cast<int>(outline.size()), outline.data(), &sheet), 0);
  const QZ_VECTOR_t up{{0, 0, 1}};
  const QZ_BODY_extrude_o_t o{1, {QZ_bound_type_distance_c, QZ_LOGICAL_true, 0.0},
                              {QZ_bound_type_distance_c, QZ_LOGICAL_true, 1.0}};
  EXPECT_EQ(QZ_BODY_extrude(sheet, &up, &o, &s.body, nullptr, nullptr), 0);
  QZ_tag_t profile = sheet;
  QZ_ENTITY_delete(1, &profile);
  s.top = kbt::FaceAt(s.body, 2, 1);
  EXPECT_EQ(TWSMPairLayerFaces(kbt::FaceAt(s.body, 2, 0), s.top), 0);
  EXPECT_TRUE(TWSMPlaceSMPartAttribute(s.body, 1.0));
  for (QZ_tag_t f : kbt::FacesAt(s.body, 1, 0))
    if (Near(ktest::Box(f).coord[3], end)) s.shoulder = f;
  s.edge = smfix::CommonEdge(s.shoulder, s.top);
  return s;
}
// A plate x -10..10, y -5..0 with a tongue x -5..5, y 0..5 standing out of it: the shoulder's
// edge runs from (5, 0, 1), where the shoulder meets the tongue's side x = 5 in a concave corner.
Shoulder MakeShoulder() {
  return MakeOutlinePlate({{-10, -5, 0}, {10, -5, 0}, {10, 0, 0}, {5, 0, 0}, {5, 5, 0}, {-5, 5, 0}, {-5, 0, 0}, {-10, 0, 0}});
}


// The corner predicates of the relief rebuild on the shoulder plate: the shoulder meets the
// tongue's side in a concave edge and the plate's end in a convex one.
TEST(ReliefPredicates, ConcaveAndConvexEdgesOfTheShoulder) {
  Shoulder s = MakeShoulder();
  const QZ_tag_t tongueSide = kbt::FaceAt(s.body, 0, 5), end = kbt::FaceAt(s.body, 0, 10);
  struct Case {
    const char *what;
    QZ_tag_t edge;
    int concave, convexOrReversed;
  } cases[] = {
      {"shoulder into the tongue", smfix::CommonEdge(s.shoulder, tongueSide), 1, 0},
      {"shoulder round the end", smfix::CommonEdge(s.shoulder, end), 0, 1},
      {"top onto the shoulder", s.edge, 0, 1},
  };
  for (const Case &c : cases) {
    ASSERT_NE(c.edge, 0) << c.what;
    EXPECT_EQ(TWSMIsEdgeConcave(c.edge), c.concave) << c.what;
    EXPECT_EQ(TWSMIsEdgeConvexOrReversed(c.edge), c.convexOrReversed) << c.what;
  }
  QZ_ENTITY_delete(1, &s.body);
}

// On the flanged tab whose end sides are cut at the bend's mold lines, the one side piece across
// the bend's end, between its two cylinders, is the thickness face between bends; the pieces
// beside the tab and the flange touch their layer faces, and the bend itself is a layer face.
TEST(ReliefPredicates, TheSidePieceAcrossABendsEndIsBetweenBends) {
  relieftest::FlangedTab t = relieftest::MakeFlangedTab(0, 200);
  ASSERT_TRUE(t.outerBend && t.innerBend);
  relieftest::CutSidesAtTheMoldLines(t.body, 0.0, 200.0);
  std::vector<QZ_tag_t> between;
  for (QZ_tag_t f : kbt::FacesAt(t.body, 0, 0))
    if (TWSMIsThicknessFaceBetweenBends(f)) between.push_back(f);
  ASSERT_EQ(between.size(), 1u);
  EXPECT_NE(smfix::CommonEdge(between[0], t.outerBend), 0u);
  EXPECT_NE(smfix::CommonEdge(between[0], t.innerBend), 0u);
  EXPECT_EQ(TWSMIsThicknessFaceBetweenBends(t.outerBend), 0);
  EXPECT_EQ(kbt::FacesAt(t.body, 0, 0).size(), 3u);
  relieftest::Delete(t);
}

// The relief values of the bend's attribute: the tongue's side goes back by the width and a notch
// as deep as asked is cut beside it into the plate; the relief is recorded on the bend.
TEST(ReliefRebuild, TheBendsReliefIsCutAfreshAtTheConcaveCorner) {
  Shoulder s = MakeShoulder();
  const QZ_tag_t tongueSide = kbt::FaceAt(s.body, 0, 5);
  ASSERT_TRUE(s.edge && tongueSide);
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
  EXPECT_TRUE(BoxIs(tongueSide, {3, -1, 0, 3, 5, 1}, 1e-5));
  QZ_tag_t bottom = 0;
  for (QZ_tag_t f : kbt::FacesAt(s.body, 1, -1)) bottom = f;
  ASSERT_TRUE(bottom);
  EXPECT_TRUE(BoxIs(bottom, {3, -1, 0, 5, -1, 1}, 1e-5));
  std::set<TWSMFaceSetRecord> records;
  TAG_LIST bends;
  ASSERT_EQ(KrMGetSTSMBendReliefAttributeInfo(tongueSide, &records, &bends, 0), 0);
  ASSERT_EQ(records.size(), 1u);
  const TWSMFaceSetRecord &r = *records.begin();
  EXPECT_EQ(r.kind, 51);
  EXPECT_EQ(r.width, 2.0);
  EXPECT_EQ(r.depth, 1.0);
  EXPECT_EQ(r.faces.size(), 3u) << "the side, the notch's wall at the corner and its bottom";
  EXPECT_EQ(r.faces.count(tongueSide), 1u);
  EXPECT_EQ(r.faces.count(bottom), 1u);
  EXPECT_EQ(bends.find(bend.outerBend), 0);
  QZ_tag_t bodies[2] = {s.body, bend.body};
  QZ_ENTITY_delete(2, bodies);
}

// The plate on the outline with a notch y -1..0 in its shoulder, the notch's sides at x = nearX
// (the edge's end) and x = farX, all three faces rip-marked; rebuilt at the edge for a bend whose
// relief attribute asks 51 / 1 / 0.5. The bodies stay for the caller to measure and delete.
struct RebuiltRipNotch {
  Shoulder s;
  smfix::LBracket bend;
  QZ_tag_t bottom = 0;
};
void RebuildRipNotch(const std::vector<TWPoint3> &outline, double nearX, double farX, RebuiltRipNotch *r) {
  r->s = MakeOutlinePlate(outline);
  ASSERT_TRUE(r->s.edge);
  ASSERT_NEAR(kfix::Volume(r->s.body), 148, 1e-9);
  r->bottom = kbt::FaceAt(r->s.body, 1, -1);
  const QZ_tag_t near = kbt::FaceAt(r->s.body, 0, nearX), far = kbt::FaceAt(r->s.body, 0, farX);
  for (int f : {near, r->bottom, far}) ASSERT_EQ(TWSMPlaceRipReliefAttribute(&f), 0);
  r->bend = smfix::MakeLBracket();
  ASSERT_NE(TWSMBendPostBendReliefAttribute(r->bend.outerBend, 51, 1.0, 0.5), 0);
  int edge = r->s.edge;
  ASSERT_EQ(TWSTSMRebuildBendReliefAtEdge(&edge, r->bend.outerBend), 0);
  kfix::ExpectValid(r->s.body);
}
void DeleteBodies(RebuiltRipNotch *r) {
  QZ_tag_t bodies[2] = {r->bend.body, r->s.body};
  QZ_ENTITY_delete(2, bodies);
}

// A rip relief at the edge's end whose sides differ: the shorter side and the bottom go, the
// longer side takes the shorter one's place and the rip markers go with them.
TEST(ReliefRebuild, ARipReliefOfUnequalSidesLosesTheShorterSide) {
  // The notch x 5..7, y -1..0 beside the tongue: its side at the edge's end (x = 7) is 1 long on
  // the top face, its far side runs on up the tongue (x = 5, 6 long).
  RebuiltRipNotch r;
  ASSERT_NO_FATAL_FAILURE(RebuildRipNotch({{-10, -5, 0}, {10, -5, 0}, {10, 0, 0}, {7, 0, 0}, {7, -1, 0}, {5, -1, 0},
                                           {5, 5, 0}, {-5, 5, 0}, {-5, 0, 0}, {-10, 0, 0}},
                                          7, 5, &r));
  const Shoulder &s = r.s;
  // The notch closed and the tongue widened to x = 7 (150 + 10); the relief then cut afresh at
  // the corner from the attribute takes 1 x 5 off the tongue and 1 x 0.5 out of the plate.
  EXPECT_NEAR(kfix::Volume(s.body), 160 - 5 - 0.5, 1e-4);
  const QZ_tag_t side = kbt::FaceAt(s.body, 0, 6);
  ASSERT_TRUE(side);
  EXPECT_TRUE(BoxIs(side, {6, -0.5, 0, 6, 5, 1}, 1e-5));
  EXPECT_TRUE(RipMarkedFaces(s.body).empty());
  DeleteBodies(&r);
}

// A rip relief at the edge's end whose sides are as long as each other: its bottom moves out by
// the notch's depth, the notch closes and the shoulder is whole again before the relief is cut
// afresh from the attribute.
TEST(ReliefRebuild, ARipReliefOfEqualSidesClosesByMovingItsBottomOut) {
  // The notch x 6..8, y -1..0 in the shoulder: both its sides are 1 long on the top face.
  RebuiltRipNotch r;
  ASSERT_NO_FATAL_FAILURE(RebuildRipNotch({{-10, -5, 0}, {10, -5, 0}, {10, 0, 0}, {8, 0, 0}, {8, -1, 0}, {6, -1, 0},
                                           {6, 0, 0}, {5, 0, 0}, {5, 5, 0}, {-5, 5, 0}, {-5, 0, 0}, {-10, 0, 0}},
                                          8, 6, &r));
  const Shoulder &s = r.s;
  const QZ_tag_t bottom = r.bottom;
  EXPECT_NEAR(kfix::Volume(s.body), 150, 1e-6);
  // The bottom, its tag kept, lies in the shoulder's plane; the walls are gone with the markers.
  ASSERT_TRUE(kfix::Alive(bottom));
  EXPECT_TRUE(BoxIs(bottom, {6, 0, 0, 8, 0, 1}, 1e-9));
  EXPECT_TRUE(kbt::FacesAt(s.body, 1, -1).empty());
  EXPECT_TRUE(kbt::FacesAt(s.body, 0, 6).empty());
  EXPECT_TRUE(kbt::FacesAt(s.body, 0, 8).empty());
  EXPECT_TRUE(RipMarkedFaces(s.body).empty());
  // No concave corner at the edge's end once the notch is closed: no relief is cut there.
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, s.body).size(), 14u);
  DeleteBodies(&r);
}


// A bend without relief values gets a relief 2e-6 wide and no deeper than the shoulder: the
// tongue's side goes back by the width and the notch's bottom, cut 1e-6 deep, is pushed back
// level with the shoulder, held apart from it by a no-merge edge.
TEST(ReliefRebuild, ABendWithoutReliefValuesGetsAMicrometreRelief) {
  constexpr double kWidth = 2e-6;
  Shoulder s = MakeShoulder();
  const QZ_tag_t tongueSide = kbt::FaceAt(s.body, 0, 5);
  ASSERT_TRUE(s.edge && tongueSide);
  smfix::LBracket bend = smfix::MakeLBracket();
  ASSERT_EQ(TWSMBendHasBendReliefAttribute(bend.outerBend, nullptr, nullptr, nullptr), 0);
  int edge = s.edge;
  ASSERT_EQ(TWSTSMRebuildBendReliefAtEdge(&edge, bend.outerBend), 0);
  EXPECT_EQ(edge, static_cast<int>(s.edge));
  kfix::ExpectValid(s.body);
  // 2e-6 x 5 off the tongue; the notch closed again by its bottom.
  EXPECT_NEAR(kfix::Volume(s.body), 150 - 5 * kWidth, 1e-9);
  // The side stays one plane, moved back by the width.
  EXPECT_TRUE(BoxIs(tongueSide, {5 - kWidth, 0, 0, 5 - kWidth, 5, 1}, 1e-10));
  // The notch's bottom lies in the shoulder's plane across the width, a face of its own.
  QZ_tag_t bottom = 0;
  for (QZ_tag_t f : kbt::FacesAt(s.body, 1, 0))
    if (BoxIs(f, {5 - kWidth, 0, 0, 5, 0, 1}, 1e-10)) bottom = f;
  ASSERT_TRUE(bottom);
  const QZ_tag_t held = smfix::CommonEdge(bottom, s.shoulder);
  ASSERT_TRUE(held);
  EXPECT_TRUE(HasNoMerge(held)) << "the relief's bottom is held apart from the shoulder";
  std::set<TWSMFaceSetRecord> records;
  TAG_LIST bends;
  ASSERT_EQ(KrMGetSTSMBendReliefAttributeInfo(tongueSide, &records, &bends, 0), 0);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records.begin()->kind, 51);
  EXPECT_EQ(records.begin()->width, kWidth);
  EXPECT_EQ(records.begin()->depth, 0.0);
  EXPECT_EQ(records.begin()->faces.count(bottom), 1u);
  QZ_tag_t bodies[2] = {s.body, bend.body};
  QZ_ENTITY_delete(2, bodies);
}

// A shoulder between two tongues: both ends of its edge are concave corners and each gets a
// relief from the attribute. When the second end's side cannot be moved back, the first end's relief goes
// too: the part comes back as it was.
TEST(ReliefRebuild, ARefusalAtTheSecondEndTakesBackTheFirstEndsRelief) {
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "second cut refused" : "both cut");
    Shoulder s = MakeOutlinePlate({{-10, -5, 0}, {10, -5, 0}, {10, 5, 0}, {8, 5, 0}, {8, 0, 0}, {5, 0, 0}, {5, 5, 0},
                                   {-10, 5, 0}},
                                  8);
    ASSERT_TRUE(s.edge);
    ASSERT_NEAR(kfix::Volume(s.body), 185, 1e-9);
    smfix::LBracket bend = smfix::MakeLBracket();
    ASSERT_NE(TWSMBendPostBendReliefAttribute(bend.outerBend, 51, 1.0, 0.5), 0);
    const snap::Part before = snap::Take(s.body);
    if (refuse) {
      ASSERT_EQ(QZ_TEST_fail_after("QZ_FACE_offset", 1, QZ_ERROR_modelling_failure), 0);
    }
    int edge = s.edge;
    const int status = TWSTSMRebuildBendReliefAtEdge(&edge, bend.outerBend);
    QZ_TEST_clear_failures();
    kfix::ExpectValid(s.body);
    if (refuse) {
      EXPECT_EQ(status, static_cast<int>(0x80004005));
      EXPECT_EQ(edge, static_cast<int>(s.edge));
      EXPECT_EQ(snap::Diff(before, snap::Take(s.body)), "");
    } else {
      EXPECT_EQ(status, 0);
      // Each tongue's side back by 1 over its 5, and a 1 x 0.5 notch beside each.
      EXPECT_NEAR(kfix::Volume(s.body), 185 - 2 * (5 + 0.5), 1e-4);
    }
    QZ_tag_t bodies[2] = {s.body, bend.body};
    QZ_ENTITY_delete(2, bodies);
  }
}

// The L-bracket with its horizontal flange widened past the bend's end to y = -3: the flange's
// side beyond the bend is the plane x = 0, the bend line, so the bend's end has no relief of any
// depth and the flange's face meets it at the bend line's end (0, 0, 0) alone.
struct WidenedBracket {
  smfix::LBracket l;
  QZ_tag_t beyondBend = 0, bendSide = 0;
};
WidenedBracket MakeWidenedBracket() {
  WidenedBracket w;
  w.l = smfix::MakeLBracket();
  EXPECT_EQ(smparts::Boolean(w.l.body, {kbt::Block(10, 3, 1, -5, -1.5, 0)}, QZ_boolean_unite_c), 0);
  w.beyondBend = kbt::FaceAt(w.l.body, 0, 0);
  w.bendSide = kbt::FaceAt(w.l.body, 1, 0);
  return w;
}

// The tiny relief beside the bend's end: the flange's side beyond the bend goes back by 1e-6
// past the bend line and the bend's side face, running on to it, is the face handed back and
// marked as beside a tiny gap. When the side cannot be moved, the notch already cut goes too.
TEST(TinyGap, TheFaceBeyondTheBendsEndGoesBackAMicrometre) {
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "the face's offset refused" : "cut and moved");
    WidenedBracket w = MakeWidenedBracket();
    ASSERT_TRUE(w.beyondBend && w.bendSide);
    ASSERT_TRUE(BoxIs(w.beyondBend, {0, -3, 0, 0, 0, 1}));
    ASSERT_TRUE(BoxIs(w.bendSide, {0, 0, 0, 2, 0, 12}));
    ASSERT_TRUE(kfix::Alive(w.l.outerFlat1));
    const double volume = kfix::Volume(w.l.body);
    const snap::Part before = snap::Take(w.l.body);
    if (refuse) {
      ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_offset_2", QZ_ERROR_modelling_failure), 0);
    }
    int side = 12345;
    const int status = TWSMCutTinyReliefAndOffsetFace(w.l.outerBend, w.beyondBend, &side);
    QZ_TEST_clear_failures();
    kfix::ExpectValid(w.l.body);
    if (refuse) {
      EXPECT_EQ(status, static_cast<int>(0x80004005));
      EXPECT_EQ(side, 0);
      EXPECT_EQ(snap::Diff(before, snap::Take(w.l.body)), "");
    } else {
      ASSERT_EQ(status, 0);
      // The 3 x 1 side moved in by 1e-6; the notch lies inside the slab it left.
      EXPECT_NEAR(kfix::Volume(w.l.body), volume - 3 * kTiny, 1e-12);
      EXPECT_TRUE(BoxIs(w.beyondBend, {-kTiny, -3, 0, -kTiny, -kTiny, 1}, 1e-12));
      EXPECT_EQ(side, static_cast<int>(w.bendSide));
      EXPECT_TRUE(BoxIs(w.bendSide, {-kTiny, 0, 0, 2, 0, 12}, 1e-12));
      EXPECT_EQ(TWSMHasTemporarySMIndexAttributeValue(side, kTWSMTinyGapMarker), 1);
    }
    QZ_ENTITY_delete(1, &w.l.body);
  }
}

}  // namespace

}  // namespace relief_rebuild_test
