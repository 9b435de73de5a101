// Tangency data of loft sections: the directions the model leaves a picked loop in, one normal
// for every vertex of a planar section, and the faces along the edges, copied for the section or
// read from the edges' thicken-track attribute.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "loft/cross_section.h"
#include "loft_wires.h"
#include "math/status_codes.h"
#include "moniker/material_services.h"

namespace section_tangency_test {

namespace {

// The top loop of a 20 x 20 x 10 block picked on the model with the faces round it: a sheet
// section of the top face and the four sides.
struct TopLoop {
  QZ_tag_t block = kbt::Block(20, 20, 10, 0, 0, 0);
  KrMLoftCrossSection section;
  TopLoop() {
    TAG_LIST loop;
    for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, kbt::FaceAt(block, 2, 10))) loop.add(e);
    EXPECT_EQ(section.SetCrossSection(&loop, KrMLoftAnyVersion, 0, true), 0);
    EXPECT_EQ(section.PlaceStartVertex(TWPoint3{10, 10, 10}, true), 1);
    EXPECT_EQ(section.OrientFromStartVertex(), 1);
  }
};

QZ_tag_t BodyOfFace(int face) {
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_FACE_ask_body(face, &body), 0);
  return body;
}

TEST(LoftSectionTangency, DisabledAnswersOneAndLeavesTheArrays) {
  TopLoop t;
  t.section.tangencyEnabled = 0;
  int count = -1;
  const TWVector3 *directions = nullptr;
  const int *faces = nullptr;
  std::vector<int> vertices;
  EXPECT_EQ(t.section.GetSideEdgeDirections(&count, &directions), 1);
  EXPECT_EQ(t.section.SetPlanarVertexDirections(false, &count, &directions, nullptr, &vertices), 1);
  EXPECT_EQ(t.section.GetTangentFaces(&count, &faces, nullptr, false, nullptr, nullptr), 1);
  EXPECT_EQ(directions, nullptr);
  EXPECT_TRUE(t.section.vertexDirections.empty());
  EXPECT_TRUE(t.section.tangentFaces.empty());
}

TEST(LoftSectionTangency, SideEdgesAndPlanarDirections) {
  TopLoop t;
  int count = 0;
  const TWVector3 *directions = nullptr;
  ASSERT_EQ(t.section.GetSideEdgeDirections(&count, &directions), 0);
  ASSERT_EQ(count, 4);
  // Every corner is left by a vertical edge; the direction is the way the loft carries on, up.
  for (int i = 0; i < count; ++i) EXPECT_NEAR(TWLength(directions[i] - TWVector3{0, 0, 1}), 0, 1e-9) << i;

  std::vector<int> vertices;
  TAG_LIST leaveOut;
  leaveOut.add(t.section.GetStartVertex());
  ASSERT_EQ(t.section.SetPlanarVertexDirections(true, &count, &directions, &leaveOut, &vertices), 0);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(vertices.size(), 3u);
  for (int i = 0; i < count; ++i) {
    EXPECT_NE(vertices[static_cast<size_t>(i)], t.section.GetStartVertex());
    EXPECT_NEAR(TWLength(directions[i] + t.section.normal), 0, 1e-12) << i;
  }
  EXPECT_NEAR(std::fabs(t.section.normal.z), TWLength(t.section.normal), 1e-9);

  // A loop picked on a lone sheet: its corners have two edges only.
  const QZ_tag_t sheet = kbt::SheetZ(20, 20, 0, 0, 0);
  TAG_LIST rim;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, sheet)) rim.add(e);
  KrMLoftCrossSection flat;
  ASSERT_EQ(flat.SetCrossSection(&rim, KrMLoftAnyVersion, 0, false), 0);
  ASSERT_NE(flat.sheetBody, 0);
  EXPECT_EQ(flat.GetSideEdgeDirections(&count, &directions), TW_E_FAIL);
}

TEST(LoftSectionTangency, FacesAlongASheetSectionAreCopiesInReverseWalkOrder) {
  for (bool neighbour : {false, true}) {
    TopLoop t;
    int count = 0, side = -1;
    const int *faces = nullptr;
    ASSERT_EQ(t.section.GetTangentFaces(&count, &faces, nullptr, neighbour, &side, nullptr), 0);
    ASSERT_EQ(count, 4);
    std::vector<QZ_tag_t> bodies;
    for (int i = 0; i < count; ++i) {
      ASSERT_NE(faces[i], 0);
      const QZ_tag_t body = BodyOfFace(faces[i]);
      EXPECT_NE(body, t.block);
      EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body).size(), 1u);
      bodies.push_back(body);
      // The top face itself, or the side across each edge.
      const QZ_BOX_t box = ktest::Box(faces[i]);
      if (neighbour)
        EXPECT_NEAR(box.coord[5] - box.coord[2], 10, 1e-9);
      else
        EXPECT_NEAR(box.coord[5] - box.coord[2], 0, 1e-9);
    }
    if (neighbour) {
      // Walked from the start corner (10, 10) round the loop and handed out backwards: the first
      // face handed out is the one along the last edge walked, which ends at the start corner.
      const QZ_BOX_t last = ktest::Box(faces[0]);
      EXPECT_TRUE(std::fabs(last.coord[3] - 10) < 1e-9 || std::fabs(last.coord[4] - 10) < 1e-9);
      EXPECT_EQ(side, 0);
    } else {
      EXPECT_NE(side, -1);
    }
    // The copies go with the section.
    t.section.Reset();
    for (QZ_tag_t b : bodies) {
      QZ_logical_t alive = 1;
      ASSERT_EQ(QZ_ENTITY_is(b, &alive), 0);
      EXPECT_FALSE(alive);
    }
  }
}

TEST(LoftSectionTangency, AWireSectionReadsThickenTrackFacesAndNeverDeletesThem) {
  const QZ_tag_t block = kbt::Block(20, 20, 10, 0, 0, 0);
  const QZ_tag_t side = kbt::FaceAt(block, 0, 10);
  KrMLoftCrossSection s;
  ASSERT_EQ(s.SetCrossSectionFromBody(loftwires::SquareWire(10, 10), false, KrMLoftAnyVersion, KrMLoftAnyVersion),
            0);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, s.wireBody);
  QZ_tag_t attrib = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(edges[1], KrMGetThickenTrackAttdef(), &attrib), 0);
  const int value = static_cast<int>(side);
  ASSERT_EQ(QZ_ATTRIB_set_ints(attrib, 0, 1, &value), 0);
  int count = 0;
  const int *faces = nullptr, *along = nullptr;
  ASSERT_EQ(s.GetTangentFaces(&count, &faces, &along, false, nullptr, nullptr), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(faces[0], static_cast<int>(side));
  EXPECT_EQ(along[0], static_cast<int>(edges[1]));
  EXPECT_EQ(s.ownsTangentFaceBodies, 0);
  s.Reset();
  QZ_logical_t alive = 0;
  ASSERT_EQ(QZ_ENTITY_is(block, &alive), 0);
  EXPECT_TRUE(alive);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, block).size(), 6u);
}

}  // namespace

}  // namespace section_tangency_test
