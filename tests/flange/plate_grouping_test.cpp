#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "flange/plate_face_grouping.h"
#include "flange/plate_records.h"
#include "kernel_fixtures.h"
#include "moniker/sync_attributes.h"
#include "sheetmetal_fixtures.h"

namespace plate_grouping_test {

namespace {

constexpr double kPi = 3.141592653589793;

std::vector<QZ_tag_t> Faces(QZ_tag_t body) { return kfix::Ask(QZ_BODY_ask_faces, body); }

double EdgeLength(QZ_tag_t edge) {
  QZ_VECTOR_t a{}, b{};
  EXPECT_EQ(QZ_EDGE_find_end_tangents(edge, &a, nullptr, &b, nullptr), 0);
  return std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]);
}

// The L-bracket with its two L-shaped side walls split where the bend meets the flats.
smfix::LBracket SplitBracket() {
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
  EXPECT_EQ(Faces(l.body).size(), 14u);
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
  EXPECT_EQ(Faces(l.body).size(), 14u);
  QZ_ENTITY_delete(1, &l.body);
}

TEST(PlateFaces, GroupsAtTheEndsOfABend) {
  smfix::LBracket l = SplitBracket();
  TWSMPlateFaceGroups groups;
  TWSMCollectPlateFaceGroups(l.outerBend, l.outerFlat1, 1.0, &groups);
  ASSERT_EQ(groups.size(), 2u);
  for (const auto &[key, lists] : groups) {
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
  TWSMPlateFaceGroups none;
  TWSMCollectPlateFaceGroups(bare.outerBend, bare.outerFlat1, 1.0, &none);
  EXPECT_TRUE(none.empty());
  QZ_ENTITY_delete(1, &l.body);
  QZ_ENTITY_delete(1, &bare.body);
}

TEST(PlateFaces, ReliefRecordsByChainLength) {
  smfix::LBracket l = SplitBracket();
  struct Case {
    const char *what;
    int extend, type;
    double depth;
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
    EXPECT_TRUE(cuts.empty()) << c.what;
    EXPECT_TRUE(sync.faceSets.empty()) << c.what;
  }
  QZ_ENTITY_delete(1, &l.body);
}

TEST(PlateFaces, EdgeEndsAndMinimumWidth) {
  const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {0, 0, 1}});
  const QZ_tag_t e = kfix::Ask(QZ_BODY_ask_edges, wire).at(0);
  EXPECT_EQ(TWSMEdgeTouchesWhichPoint(TWPoint3{0, 0, 1}, TWPoint3{0, 0, 0}, e), 1);
  EXPECT_EQ(TWSMEdgeTouchesWhichPoint(TWPoint3{0, 0, 1}, TWPoint3{5, 0, 0}, e), 2);
  EXPECT_EQ(TWSMEdgeTouchesWhichPoint(TWPoint3{0, 0, 1 + 2e-8}, TWPoint3{5, 0, 0}, e), 0);
  QZ_tag_t slit = kbt::Block(2e-6, 10, 2, 0, 0, 0);
  const QZ_tag_t wall = kbt::FaceAt(slit, 1, -5);
  EXPECT_TRUE(TWSMIsMinimumWidthFace(wall, 2.0));
  EXPECT_FALSE(TWSMIsMinimumWidthFace(wall, 2.5));
  EXPECT_TRUE(TWSMIsNewLinearThicknessFace(wall));
  QZ_tag_t bodies[2] = {wire, slit};
  QZ_ENTITY_delete(2, bodies);
}

}  // namespace

}  // namespace plate_grouping_test
