// The corner toolbox on small bodies, the corner bind data, and the bend and frame questions of
// the corner code on the flanged tray.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "closecorner/corner_bind_data.h"
#include "closecorner/corner_toolbox.h"
#include "kernel_fixtures.h"
#include "moniker/moniker_table.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/bend_corner_edges.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sm_parts.h"

namespace corner_toolbox_test {

namespace {

constexpr double kPi = 3.141592653589793;

QZ_BOX_t BoxOf(QZ_tag_t topol) {
  QZ_BOX_t box{};
  QZ_TOPOL_find_box(topol, &box);
  return box;
}

TWPoint3 PointOf(QZ_tag_t vertex) {
  QZ_tag_t point = 0;
  QZ_POINT_sf_t sf{};
  QZ_VERTEX_ask_point(vertex, &point);
  QZ_POINT_ask(point, &sf);
  return TWPoint3{sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]};
}

class Box : public ::testing::Test {
 protected:
  void TearDown() override {
    if (kfix::Alive(body_)) QZ_ENTITY_delete(1, &body_);
  }
  QZ_tag_t body_ = kfix::MakeBox();  // x -5..5, y -10..10, z 0..30
};

TEST_F(Box, CornerVertexLiesWithin6e7OfThePoint) {
  const QZ_tag_t top = kbt::FaceAt(body_, 2, 30);
  ASSERT_NE(top, 0);
  TWDirection3 d[2];
  ASSERT_EQ(TWSMGetCornerEdgeDirections(top, TWPoint3{5 + 5e-7, 10, 30}, d), 0);
  EXPECT_NEAR(std::fabs(d[0].x) + std::fabs(d[1].x), 1.0, 1e-12);  // the two edges run along x and y
  EXPECT_EQ(TWSMGetCornerEdgeDirections(top, TWPoint3{5 + 7e-7, 10, 30}, d), TW_E_FAIL);
  // At the exact corner the directions run along the edges toward it.
  ASSERT_EQ(TWSMGetCornerEdgeDirections(top, TWPoint3{5, 10, 30}, d), 0);
  for (const TWDirection3 &dir : d) EXPECT_NEAR(dir.x + dir.y, 1.0, 1e-12);
}

TEST_F(Box, OnlySixFaceToolBodiesAreMoved) {
  // Seven faces: the box with its top split in two.
  const QZ_tag_t top = kbt::FaceAt(body_, 2, 30);
  QZ_tag_t line = kbt::Line(0, -10, 30, 0, 1, 0);
  int nEdges = 0, nFaces = 0;
  QZ_tag_t *newEdges = nullptr, *newFaces = nullptr;
  ASSERT_EQ(QZ_FACE_imprint_curve(top, line, 0, 20, &nEdges, &newEdges, &nFaces, &newFaces), 0);
  QZ_MEMORY_free(newEdges);
  QZ_MEMORY_free(newFaces);
  ASSERT_EQ(kfix::Ask(QZ_BODY_ask_faces, body_).size(), 7u);
  EXPECT_EQ(TWSMTranslateCornerBodyFaces(body_, TWVector3{0, 0, 1}), 0);
  EXPECT_NEAR(kfix::Volume(body_), 6000, 1e-9);
  // Six planar faces: nothing curved to move either.
  QZ_tag_t box = kfix::MakeBox();
  EXPECT_EQ(TWSMTranslateCornerBodyFaces(box, TWVector3{0, 0, 1}), 0);
  EXPECT_NEAR(kfix::Volume(box), 6000, 1e-9);
  QZ_ENTITY_delete(1, &box);
}

TEST_F(Box, AtMostTwoRoleOneCornerEdgesAreRecorded) {
  const QZ_tag_t top = kbt::FaceAt(body_, 2, 30), side = kbt::FaceAt(body_, 0, 5);
  int marked = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, side))
    if (!kbt::Contains(kfix::Ask(QZ_FACE_ask_edges, top), e)) {
      ASSERT_EQ(TWSMPutCloseCornerAttribute(e, 1), 0);
      ++marked;
    }
  ASSERT_EQ(marked, 3);
  int vertices[2] = {0, 0}, edges[2] = {0, 0}, count = 0, found = 0;
  EXPECT_EQ(TWSMFindClosedCornersOfSideFace(top, side, vertices, edges, 0, &count, &found), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(found, 1);
  for (int i = 0; i < 2; ++i) {
    // Each a vertical edge of the side face at a vertex of the top.
    const QZ_BOX_t b = BoxOf(edges[i]);
    EXPECT_NEAR(b.coord[5] - b.coord[2], 30, 1e-9);
    EXPECT_NEAR(PointOf(vertices[i]).z, 30, 1e-9);
  }
  EXPECT_NE(vertices[0], vertices[1]);
}

TEST_F(Box, BindDataOfAnUnnamedSourceIsTwentyBytes) {
  const QZ_tag_t face = kbt::FaceAt(body_, 2, 30), source = kbt::FaceAt(body_, 2, 0);
  ASSERT_EQ(KrMRegisterCloseCornerBindData(3, source, 77, body_, 5, 2, 604, face), 0);
  std::vector<KrMBindDataRecord> records;
  ASSERT_EQ(KrMGetBindData(face, &records), 0);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].bindFunction, "KrMCloseCornerBpFun");
  EXPECT_EQ(records[0].words, (std::vector<int>{1, 5, 2, 604, 0}));
  EXPECT_EQ(records[0].namingTag, 77);
  // A named source brings its name's pair.
  ASSERT_EQ(KrMReplaceMonikerName(source, 3, 41, 0), 0);
  ASSERT_EQ(KrMRegisterCloseCornerBindData(3, source, 77, body_, 0, 1, 601, face), 0);
  records.clear();
  ASSERT_EQ(KrMGetBindData(face, &records), 0);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].words, (std::vector<int>{1, 0, 1, 601, 1, 3, 41}));
}

TEST_F(Box, HolderWithoutTableValueNamesNothing) {
  QZ_tag_t face = kbt::FaceAt(body_, 0, -5);
  const QZ_tag_t holder = kbt::FaceAt(body_, 1, -10), source = kbt::FaceAt(body_, 1, 10);
  EXPECT_EQ(KrMBindFaceFromMonikerTable(&face, 3, 9, body_, source, holder), TW_E_FAIL);
  std::vector<KrMBindDataRecord> records;
  EXPECT_EQ(KrMGetBindData(face, &records), 0);
  EXPECT_TRUE(records.empty());
  // With a table value the face is named and the holder's value is used up.
  QZ_tag_t attribute = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(holder, KrMMonikerTableGetAttribDef(), &attribute), 0);
  const int table[2] = {4, 123};
  ASSERT_EQ(QZ_ATTRIB_set_ints(attribute, 0, 2, table), 0);
  ASSERT_EQ(KrMBindFaceFromMonikerTable(&face, 3, 9, body_, source, holder), 0);
  ASSERT_EQ(KrMGetBindData(face, &records), 0);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].words, (std::vector<int>{1, 123, 1, 601, 0}));
  EXPECT_EQ(KrMBindFaceFromMonikerTable(&face, 3, 9, body_, source, holder), TW_E_FAIL);
}

class TrayBends : public ::testing::Test {
 protected:
  void SetUp() override {
    tray_ = smparts::MakeFlangedTray();
    ASSERT_EQ(tray_.status, 0);
    for (QZ_tag_t b : tray_.bends) {
      const QZ_BOX_t box = BoxOf(b);
      if (std::fabs(box.coord[0] - 100) < 1e-6 && std::fabs(box.coord[3] - 104) < 1e-6) bendX_ = b;
    }
    ASSERT_NE(bendX_, 0);
  }
  void TearDown() override { QZ_ENTITY_delete(1, &tray_.body); }
  smparts::FlangedTray tray_;
  QZ_tag_t bendX_ = 0;
};

// The outer bend (radius 4, thickness 2, NF 0.5, a right angle) develops along its neutral
// radius 3: the flange's tangent line lands 3 pi / 2 from the bend line.
TEST_F(TrayBends, TransformAcrossTheNeutralArc) {
  TWTmat t{};
  const TWPoint3 b{100, 0, 0}, c{104, 0, 4};
  ASSERT_EQ(TWSMBuildTransformAcrossBendNeutralArc(bendX_, 2.0, TWDirection3{0, 1, 0}, b, c, &t), 0);
  const TWPoint3 moved = TWMathTransformPoint(t, c);
  EXPECT_NEAR(moved.x, 100 + 3 * kPi / 2, 1e-9);
  EXPECT_NEAR(moved.y, 0, 1e-9);
  EXPECT_NEAR(moved.z, 0, 1e-9);
  // The flange's outer normal (+x) turns into the tab bottom's (-z).
  const TWVector3 n = TWMathTransformVector(t, TWVector3{1, 0, 0});
  EXPECT_NEAR(n.z, -1, 1e-9);
}

TEST_F(TrayBends, FrameWriterAndTheTabCornerAngle) {
  const QZ_tag_t edge = kfix::Ask(QZ_FACE_ask_edges, tray_.bottom).front();
  const TWSMCornerFrame frame{.origin = {100, 75, 0}, .x = {0, 1, 0}, .y = {0, 0, 1}};
  ASSERT_EQ(TWSMPutCloseCornerAttributeWithVectorsInFrame(edge, 1, frame, TWPoint3{102, 76.8, 4},
                                                          TWPoint3{100, 75, 0}),
            0);
  double v[6];
  ASSERT_TRUE(TWSMReadCloseCornerVectors(edge, v));
  EXPECT_NEAR(v[0], 1.8, 1e-12);
  EXPECT_NEAR(v[1], 4, 1e-12);
  EXPECT_NEAR(v[2], 2, 1e-12);
  EXPECT_NEAR(v[3], 0, 1e-12);
  QZ_tag_t corner = 0;
  for (QZ_tag_t vertex : kfix::Ask(QZ_FACE_ask_vertices, tray_.bottom)) {
    const TWPoint3 p = PointOf(vertex);
    if (std::fabs(p.x - 100) < 1e-9 && std::fabs(p.y - 75) < 1e-9) corner = vertex;
  }
  ASSERT_NE(corner, 0);
  double angle = 0;
  ASSERT_EQ(TWSMGetAngleBetweenFaceEdgesAtVertex(tray_.bottom, corner, &angle), 1);
  EXPECT_NEAR(angle, kPi / 2, 1e-12);
  // The bend at the bottom's edge along x = 100, and the face across it.
  int bend = 0, twin = 0, across = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, tray_.bottom))
    if (kbt::Contains(kfix::Ask(QZ_FACE_ask_edges, bendX_), e)) {
      ASSERT_EQ(TWSMGetBendAndFacesAtEdge(e, &bend, &twin, &across), 1);
    }
  EXPECT_EQ(bend, bendX_);
  EXPECT_EQ(across, tray_.bottom);
  EXPECT_NE(twin, 0);
}

}  // namespace

}  // namespace corner_toolbox_test
