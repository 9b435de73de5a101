// Helpers of the thickness cut on a sheet-metal plate: which thickness edges are tagged for the
// tool, which face of an edge is the side face, and when a layer face set reaches a list of tool
// faces through the imprint's edge pairs, which layer sheets pair up; and the end points of an
// edge.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "material/closed_profile.h"
#include "material/layer_sheets.h"
#include "material/protrusion_records.h"
#include "moniker/material_services.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal_fixtures.h"

namespace layer_sheets_test {

namespace {

using namespace kfix;
using kbt::Block;
using kbt::FaceAt;

// The layer faces of the 100 x 60 x 2 plate and a tool standing on the top one: every edge where
// that face meets a side face is tagged, each with its own tag; the bottom face lies off the tool
// and keeps its edges untagged.
TEST(LayerSheets, ThicknessEdgesNearTheToolAreTagged) {
  smfix::Plate p = smfix::MakePlate(100, 60, 2);
  const QZ_tag_t tool = Block(4, 4, 8, 48, 0, 2);
  const int faces[2] = {p.top, p.bottom};
  ASSERT_EQ(KrMTagThicknessEdgesNearTool(2, faces, tool), 0);
  const int track = KrMGetThickenTrackAttdef();
  ASSERT_NE(track, 0);
  for (QZ_tag_t face : {p.top, p.bottom}) {
    const std::vector<QZ_tag_t> edges = Ask(QZ_FACE_ask_edges, face);
    ASSERT_EQ(edges.size(), 4u);
    for (QZ_tag_t e : edges) {
      SCOPED_TRACE(face == p.top ? "top face" : "bottom face");
      QZ_tag_t attrib = 0;
      ASSERT_EQ(QZ_ENTITY_ask_first_attrib(e, track, &attrib), 0);
      EXPECT_EQ(attrib != 0, face == p.top);
      if (!attrib) continue;
      int value = 0;
      ASSERT_EQ(KrMGetThickenTrackValue(attrib, &value), 0);
      EXPECT_EQ(value, e);
    }
  }
}

// Three layer-1 sheets (normal +z, z = 2) over two layer-2 sheets (normal -z, z = 0): the one
// with no layer-2 sheet the thickness behind it is deleted, the rest kept, layer 1 first. Layers
// with as many sheets are left alone unless asked to pair them even so.
TEST(LayerSheets, UnpairedLayerSheetIsDeleted) {
  const double t = 2.0;
  const std::vector<int> layer1{kbt::SheetZ(4, 4, 0, 0, t), kbt::SheetZ(4, 4, 10, 0, t), kbt::SheetZ(4, 4, 20, 0, t)};
  const std::vector<int> layer2{kbt::SheetZ(4, 4, 0, 0, 0, true), kbt::SheetZ(4, 4, 10, 0, 0, true)};
  std::vector<int> sheets;
  ASSERT_EQ(KrMPairLayerSheets(layer1, layer2, t, false, &sheets), 0);
  EXPECT_EQ(sheets, (std::vector<int>{layer1[0], layer1[1], layer2[0], layer2[1]}));
  EXPECT_FALSE(Alive(layer1[2]));

  std::vector<int> same{7};
  const std::vector<int> pair1{layer1[0]}, pair2{kbt::SheetZ(4, 4, 40, 0, 0, true)};
  ASSERT_EQ(KrMPairLayerSheets(pair1, pair2, t, false, &same), 0);
  EXPECT_EQ(same, std::vector<int>{7});
  EXPECT_TRUE(Alive(pair2[0]));
  ASSERT_EQ(KrMPairLayerSheets(pair1, pair2, t, true, &same), 0);
  EXPECT_TRUE(same.empty());
  EXPECT_FALSE(Alive(pair2[0]));
}

// Of an edge's two faces the one without a sheet-metal face attribute is the side face; an edge
// between two such faces, or two without, is undecidable (5076).
TEST(LayerSheets, SideFaceOfAnEdge) {
  smfix::Plate p = smfix::MakePlate(100, 60, 2);
  const QZ_tag_t front = FaceAt(p.body, 1, -30.0), back = FaceAt(p.body, 1, 30.0), end = FaceAt(p.body, 0, 50.0);
  int attribute = 0;
  ASSERT_TRUE(TWSMPlaceSMFaceAttribute(front, &attribute).Success());
  struct Case {
    const char *name;
    QZ_tag_t a, b;
    int status;
    QZ_tag_t side;
  } cases[] = {{"top and plain side", p.top, back, 0, back},
               {"two plain sides", back, end, KrMSideFaceUndecidable, 0},
               {"top and marked side", p.top, front, KrMSideFaceUndecidable, 0}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const QZ_tag_t edge = smfix::CommonEdge(k.a, k.b);
    ASSERT_NE(edge, 0);
    int face = -1;
    EXPECT_EQ(KrMGetNonSheetMetalFaceOfEdge(edge, &face), k.status);
    EXPECT_EQ(face, k.side);
  }
}

// A set of the block's top face and a list of faces: the pair (top's edge to the front, the
// front's edge to the right) touches the list when it holds a face of the second edge.
TEST(LayerSheets, FaceSetTouchesListThroughEdgePairs) {
  const QZ_tag_t block = Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t top = FaceAt(block, 2, 10.0), bottom = FaceAt(block, 2, 0.0), front = FaceAt(block, 1, -5.0),
                 right = FaceAt(block, 0, 5.0), back = FaceAt(block, 1, 5.0);
  const int edgesA[1] = {smfix::CommonEdge(top, front)}, edgesB[1] = {smfix::CommonEdge(front, right)};
  ASSERT_TRUE(edgesA[0] && edgesB[0]);
  struct Case {
    const char *name;
    QZ_tag_t setFace, listFace;
    int flag;
  } cases[] = {{"second edge's face listed", top, right, 1},
               {"no face of the second edge listed", top, back, 0},
               {"first edge not on the set", bottom, right, 0}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    TAG_LIST list;
    list.add(k.listFace);
    const int set[1] = {k.setFace};
    int flag = -1;
    ASSERT_EQ(KrMDoesFaceSetTouchList(1, set, 1, list, edgesA, edgesB, &flag), 0);
    EXPECT_EQ(flag, k.flag);
  }
}

// The end points of a block's edge are its two vertices; a circle's closed edge has none.
TEST(ClosedProfileHelpers, EdgeEndPoints) {
  const QZ_tag_t block = Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t edge = smfix::CommonEdge(FaceAt(block, 2, 10.0), FaceAt(block, 1, -5.0));
  TWPoint3 a{}, b{};
  ASSERT_EQ(KrMGetEdgeEndPoints(&a, &b, edge), 1);
  EXPECT_NEAR(std::fabs(a.x - b.x), 10.0, 1e-9);
  for (const TWPoint3 &p : {a, b}) {
    EXPECT_NEAR(p.y, -5.0, 1e-9);
    EXPECT_NEAR(p.z, 10.0, 1e-9);
  }
  const QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t disc = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_circle(2.0, &basis, &disc), 0);
  EXPECT_EQ(KrMGetEdgeEndPoints(&a, &b, Ask(QZ_BODY_ask_edges, disc)[0]), 0);
}

}  // namespace

}  // namespace layer_sheets_test
