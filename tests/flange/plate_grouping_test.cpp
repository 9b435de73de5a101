/*
 * Checks how the narrow side walls around a bend are classified, split and gathered into records
 * for bend reliefs. The walls must first be split where the bend meets the flats; the grouping
 * then walks from the ends of the bend along these walls and turns the chains into face sets.
 * TWSMGroupPlateFaces takes the relief's kind and sizes from its caller, while
 * TWSMFlangeRecognizeBendAndCornerReliefs reads them from the model, and one test holds the two
 * results against each other. The last tests cover refused input and the tolerances of the small
 * geometric helpers.
 */
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/query_topology.h"
#include "flange/plate_face_grouping.h"
#include "flange/relief_recognition.h"
#include "flange/plate_records.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "relief_fixtures.h"
#include "sheetmetal/face_edge_relations.h"
#include "moniker/sync_attributes.h"
#include "sheetmetal_fixtures.h"

namespace plate_grouping_test {

namespace {

constexpr double kPi = 3.141592653589793;

std::vector<QZ_tag_t> Faces(QZ_tag_t body) { return kfix::Ask(QZ_BODY_ask_faces, body); }

// Measures the straight distance between the end points, which is the length only for a straight
// edge. The tangents are not needed, so null is passed for them.
double EdgeLength(QZ_tag_t edge) {
  QZ_VECTOR_t a{}, b{};
  EXPECT_EQ(QZ_EDGE_find_end_tangents(edge, &a, nullptr, &b, nullptr), 0);
  return std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]);
}

// The L-bracket with its two L-shaped side walls split where the bend meets the flats.
smfix::LBracket SplitBracket() {
  // The grouping tests start from this state, because an unsplit wall spans the bend and both
  // flats and offers no straight wall at which a walk could stop.
  smfix::LBracket l = smfix::MakeLBracket();
  EXPECT_EQ(TWSMSyncSplitBendThicknessFaces(l.body, 1.0, nullptr), 0);
  return l;
}

TEST(PlateFaces, SideWallsSplitAtTheTangentLines) {
  smfix::LBracket l = smfix::MakeLBracket();
  const std::vector<QZ_tag_t> wallsBefore = kbt::FacesAt(l.body, 1, 0.0);
  ASSERT_EQ(wallsBefore.size(), 1u);
  // One L-shaped wall borders the bend and both flats: a bend wall, not a straight one.
  EXPECT_TRUE(TWSMIsThicknessFace(wallsBefore[0]));
  EXPECT_TRUE(TWSMIsBendThicknessFace(wallsBefore[0]));
  EXPECT_FALSE(TWSMIsLinearThicknessFace(wallsBefore[0]));
  EXPECT_FALSE(TWSMIsThicknessFace(l.outerBend));
  EXPECT_FALSE(TWSMIsThicknessFace(l.innerFlat1));

  ASSERT_EQ(TWSMSyncSplitBendThicknessFaces(l.body, 1.0, nullptr), 0);
  // The bracket has ten faces at first: four on the flats, two on the bend, two ends and two side
  // walls. Each side wall becomes three, which adds four.
  EXPECT_EQ(Faces(l.body).size(), 14u);
  // Splitting only draws edges on the walls, so the volume stays that of two flats of 100 each and
  // a quarter ring of radii 1 and 2 over the width 10: 0.75 pi * 10.
  EXPECT_NEAR(kfix::Volume(l.body), 200 + 7.5 * kPi, 1e-6);
  kfix::ExpectValid(l.body);
  for (double y : {0.0, 10.0}) {
    const std::vector<QZ_tag_t> walls = kbt::FacesAt(l.body, 1, y);
    ASSERT_EQ(walls.size(), 3u) << y;
    int bendWalls = 0, straight = 0;
    for (QZ_tag_t w : walls) {
      bendWalls += TWSMIsBendThicknessFace(w) ? 1 : 0;
      straight += TWSMIsLinearThicknessFace(w) ? 1 : 0;
    }
    EXPECT_EQ(bendWalls, 1) << y;
    EXPECT_EQ(straight, 2) << y;
  }
  // Nothing is left to split.
  EXPECT_EQ(TWSMSyncSplitBendThicknessFaces(l.body, 1.0, nullptr), 0);
  // A second run succeeds and adds no faces, so the split can be repeated on a body that already
  // has it.
  EXPECT_EQ(Faces(l.body).size(), 14u);
  QZ_ENTITY_delete(1, &l.body);
}

TEST(PlateFaces, GroupsAtTheEndsOfABend) {
  smfix::LBracket l = SplitBracket();
  TWSMPlateFaceGroups groups;
  TWSMCollectPlateFaceGroups(l.outerBend, l.outerFlat1, 1.0, &groups);
  ASSERT_EQ(groups.size(), 2u);
  for (const auto &[key, lists] : groups) {
    // Each group is keyed by an edge as long as the sheet is thick, one for each end of the bend;
    // its two lists are the walks that set out from there.
    EXPECT_NEAR(EdgeLength(key), 1.0, 1e-9);
    ASSERT_EQ(lists.size(), 2u);
    for (const std::vector<int> &chain : lists) {
      ASSERT_EQ(chain.size(), 2u);  // each walk stops at the first straight wall
      EXPECT_TRUE(TWSMIsLinearThicknessFace(chain.back()));
    }
  }
  TWSMFaceSet around;
  TWSMCollectAdjacentThicknessFaces(l.outerFlat1, &around);
  EXPECT_EQ(around.size(), 3u);  // the end and the two flat walls

  // Without sheet-metal attributes there is nothing to group.
  smfix::LBracket bare = smfix::MakeLBracketSolid();
  // The same shape without attributes gives an empty map rather than an error, so callers must be
  // ready for no groups.
  TWSMPlateFaceGroups none;
  TWSMCollectPlateFaceGroups(bare.outerBend, bare.outerFlat1, 1.0, &none);
  EXPECT_TRUE(none.empty());
  QZ_ENTITY_delete(1, &l.body);
  QZ_ENTITY_delete(1, &bare.body);
}

// The depth and the extend flag decide how many walls a record takes in. The kind is copied into
// each record, and no record may contain the null tag 0.
TEST(PlateFaces, ReliefRecordsByChainLength) {
  smfix::LBracket l = SplitBracket();
  struct Case {
    const char *what;
    int extend, type;
    double depth;
    // These flags say for each end point whether it lies inside the edge; an end with 0 yields no
    // record, as the last case shows.
    unsigned char inside1, inside2;
    size_t records, faces;
  } cases[] = {
      {"depth 0, extended: two faces beside the bend wall", 1, 51, 0.0, 1, 1, 2, 2},
      {"depth 2, not extended: four", 0, 51, 2.0, 1, 1, 2, 4},
      // Three faces from either end are the same walls: one record.
      {"depth 0, not extended: three", 0, 52, 0.0, 1, 1, 1, 3},
      {"rip relief: none", 1, 53, 0.0, 1, 1, 0, 0},
      {"second end not inside the edge", 1, 51, 0.0, 1, 0, 1, 2},
  };
  // The bracket is shared by the cases, but the result holders are new each time, so the counts
  // belong to one request alone.
  for (const Case &c : cases) {
    const TWSMPlateFaceGroupRequest request{l.outerBend, l.outerFlat1, 1.0, c.extend, c.type, 2.0, c.depth, 13,
                                            TWPoint3{0, 0, 0}, c.inside1, TWPoint3{0, 10, 0}, c.inside2};
    TWSMFaceSet cuts;
    TWSMGRLPlateTriple triple;
    TWSMSyncData sync;
    EXPECT_EQ(TWSMGroupPlateFaces(request, &cuts, &triple, &sync), 0) << c.what;
    EXPECT_EQ(triple.records.size(), c.records) << c.what;
    for (const TWSMFaceSetRecord &r : triple.records) {
      EXPECT_EQ(r.faces.size(), c.faces) << c.what;
      EXPECT_EQ(r.kind, c.type) << c.what;
      EXPECT_EQ(r.faces.count(0), 0u) << c.what;
      for (int f : r.faces) EXPECT_TRUE(TWSMIsThicknessFace(f)) << c.what;
    }
    // Plain grouping fills only the records here; the cut faces and the sync face sets stay empty
    // in every case.
    EXPECT_TRUE(cuts.empty()) << c.what;
    EXPECT_TRUE(sync.faceSets.empty()) << c.what;
  }
  QZ_ENTITY_delete(1, &l.body);
}

// The layer face beside the bend on the tab (its plane z = 0 or z = 2).
QZ_tag_t TabFaceBeside(QZ_tag_t bend) {
  // Both the tab and the flange border the bend. A box with no height in z picks out a horizontal
  // face, and the attribute test drops walls and other faces that are not sheet-metal layers. The
  // first match is returned, or 0 if there is none, which the callers assert against.
  TAG_LIST around;
  EXPECT_TRUE(query_topology(static_cast<int>(bend), TWFaceClass, &around));
  for (int f : around.to_vector()) {
    const QZ_BOX_t box = ktest::Box(f);
    if (TWSMHasSMFaceAttribute(f, nullptr) && box.coord[5] - box.coord[2] < 1e-9) return f;
  }
  return 0;
}

// The reliefs read from the model give the records the flange's own sizes give: a flanged tab
// whose flange stops short of both ends (reliefs at both ends of the bend), against the grouping
// handed the kind, width and depth the flange was made with.
TEST(PlateFaces, ReliefsReadFromTheModelGroupAsTheFlangesOwnSizes) {
  // With the tab's edge running from x = 0 to 200, a flange from 20 to 180 leaves 20 free at
  // either end, hence two reliefs. One from 0 to 200 leaves no room for any.
  const struct {
    const char *what;
    double x0, x1;
    int kind;
    size_t records;
  } cases[] = {{"rectangular reliefs", 20, 180, 51, 2},
               {"round reliefs", 20, 180, 52, 2},
               {"full-width flange: no relief", 0, 200, 51, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The last two numbers are the relief's width 2 and depth 1, which the recognition has to find
    // again from the faces alone.
    relieftest::FlangedTab t = relieftest::MakeFlangedTab(c.x0, c.x1, c.kind, 2.0, 1.0);
    ASSERT_TRUE(t.outerBend);
    // The side walls split where the bend meets the flats, as the history-free flange leaves them.
    ASSERT_EQ(TWSMSyncSplitBendThicknessFaces(t.body, 2.0, nullptr), 0);
    const QZ_tag_t tab = TabFaceBeside(t.outerBend);
    ASSERT_TRUE(tab);
    TWSMFaceSet cuts;
    TWSMGRLPlateTriple read;
    TWSMSyncData sync;
    // Passes the thickness but neither the kind, width nor depth of the relief; the three pointers
    // receive the results.
    const TWSMReliefRecognitionParams params{2.0, 0, 13, &cuts, &read, &sync};
    ASSERT_EQ(TWSMFlangeRecognizeBendAndCornerReliefs(tab, t.outerBend, &params), 0);
    ASSERT_EQ(read.records.size(), c.records);
    for (const TWSMFaceSetRecord &r : read.records) {
      EXPECT_EQ(r.kind, c.kind);
      EXPECT_NEAR(r.width, 2.0, 1e-9);
      EXPECT_NEAR(r.depth, 1.0, 1e-9);
      EXPECT_EQ(r.faces.size(), 4u);  // depth 1, not extended
      for (int f : r.faces) EXPECT_TRUE(TWSMIsThicknessFace(f));
    }
    // The request below would describe reliefs that a full-width flange doesn't have, so there is
    // nothing to compare. The body must be deleted before moving on.
    if (c.records == 0) {
      relieftest::Delete(t);
      continue;
    }
    int edge = 0;
    // The ends of the edge between tab and bend are the places where the reliefs sit, and they
    // serve as the two end points of the request.
    ASSERT_EQ(TWSMFindCommonEdgeOfFaces(tab, t.outerBend, &edge), 0);
    QZ_VECTOR_t a{}, b{};
    ASSERT_EQ(QZ_EDGE_find_end_tangents(edge, &a, nullptr, &b, nullptr), 0);
    // Repeats the sizes the flange was made with and marks both end points as inside, so this
    // result depends on no recognition.
    const TWSMPlateFaceGroupRequest given{static_cast<int>(t.outerBend), static_cast<int>(tab), 2.0, 0, c.kind, 2.0,
                                          1.0, 13, TWPoint3{a.coord[0], a.coord[1], a.coord[2]}, 1,
                                          TWPoint3{b.coord[0], b.coord[1], b.coord[2]}, 1};
    TWSMFaceSet givenCuts;
    TWSMGRLPlateTriple expected;
    TWSMSyncData expectedSync;
    ASSERT_EQ(TWSMGroupPlateFaces(given, &givenCuts, &expected, &expectedSync), 0);
    // Must hold before the loop, which steps through both record lists together and would
    // otherwise run past the end of the expected one.
    ASSERT_EQ(expected.records.size(), read.records.size());
    auto e = expected.records.begin();
    // Compares the actual face tags, not just their number, so both ways must choose the same
    // walls in the same record order.
    for (const TWSMFaceSetRecord &r : read.records) EXPECT_EQ(r.faces, (e++)->faces);
    EXPECT_EQ(cuts, givenCuts);
    EXPECT_EQ(sync.faceSets.size(), expectedSync.faceSets.size());
    relieftest::Delete(t);
  }
}

TEST(PlateFaces, ReliefRecognitionRefusesWhatIsNoFaceBesideABend) {
  relieftest::FlangedTab t = relieftest::MakeFlangedTab(20, 180, 51, 2.0, 1.0);
  const QZ_tag_t tab = TabFaceBeside(t.outerBend);
  ASSERT_TRUE(tab);
  TWSMGRLPlateTriple triple;
  const TWSMReliefRecognitionParams params{2.0, 0, 13, nullptr, &triple, nullptr};
  const QZ_tag_t far = kbt::FaceAt(t.body, 0, 200.0);  // the tab's end, away from the bend
  // Missing parameters give an invalid-argument status. The other two cases have valid pointers
  // but unsuitable faces, and give the general failure instead: the second swaps tab and bend, the
  // third takes a face that doesn't touch the bend.
  const struct {
    const char *what;
    int face, adjacent;
    const TWSMReliefRecognitionParams *params;
    int status;
  } cases[] = {{"no parameters", static_cast<int>(tab), static_cast<int>(t.outerBend), nullptr,
                static_cast<int>(0x80070057u)},
               {"the adjacent face is no bend", static_cast<int>(t.outerBend), static_cast<int>(tab), &params,
                static_cast<int>(0x80004005u)},
               {"no edge shared with the bend", static_cast<int>(far), static_cast<int>(t.outerBend), &params,
                static_cast<int>(0x80004005u)}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TWSMFlangeRecognizeBendAndCornerReliefs(c.face, c.adjacent, c.params), c.status);
    // The triple is shared by the cases, so a record left behind by one refused call would also
    // show in those after it.
    EXPECT_TRUE(triple.records.empty());
  }
  relieftest::Delete(t);
}

TEST(PlateFaces, EdgeEndsAndMinimumWidth) {
  const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {0, 0, 1}});
  const QZ_tag_t e = kfix::Ask(QZ_BODY_ask_edges, wire).at(0);
  // With both points at ends of the edge the answer is 1; with only the first argument at an end
  // it is 2. A point 2e-8 beyond the end no longer counts as touching, which gives 0.
  EXPECT_EQ(TWSMEdgeTouchesWhichPoint(TWPoint3{0, 0, 1}, TWPoint3{0, 0, 0}, e), 1);
  EXPECT_EQ(TWSMEdgeTouchesWhichPoint(TWPoint3{0, 0, 1}, TWPoint3{5, 0, 0}, e), 2);
  EXPECT_EQ(TWSMEdgeTouchesWhichPoint(TWPoint3{0, 0, 1 + 2e-8}, TWPoint3{5, 0, 0}, e), 0);
  // A block only 2e-6 wide in x, reaching from y = -5 to 5 and 2 high. Its wall at y = -5
  // therefore measures 2e-6 by 2.
  QZ_tag_t slit = kbt::Block(2e-6, 10, 2, 0, 0, 0);
  const QZ_tag_t wall = kbt::FaceAt(slit, 1, -5);
  EXPECT_TRUE(TWSMIsMinimumWidthFace(wall, 2.0));
  // Being narrow is not enough: the wall's height 2 must also agree with the thickness asked for,
  // and 2.5 does not.
  EXPECT_FALSE(TWSMIsMinimumWidthFace(wall, 2.5));
  EXPECT_TRUE(TWSMIsNewLinearThicknessFace(wall));
  QZ_tag_t bodies[2] = {wire, slit};
  QZ_ENTITY_delete(2, bodies);
}

}  // namespace

}  // namespace plate_grouping_test
