// The hem's face services on the 200 x 150 x 2 tab: the edge and layer face a face list meets,
// the comparison of face normals, and the removal of a side face that an imprint left coplanar
// with its neighbour.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "contour_test_parts.h"
#include "contourflange/hem_face_services.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/edge_face_geometry.h"

namespace hem_face_services_test {

namespace {

using cftest::EdgeBetween;
using kfix::Ask;

QZ_tag_t FaceWithCentre(QZ_tag_t body, double x, double y, double z) {
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
    QZ_BOX_t b{};
    EXPECT_EQ(QZ_TOPOL_find_box(f, &b), 0);
    if (std::fabs((b.coord[0] + b.coord[3]) / 2 - x) < 1e-9 && std::fabs((b.coord[1] + b.coord[4]) / 2 - y) < 1e-9 &&
        std::fabs((b.coord[2] + b.coord[5]) / 2 - z) < 1e-9)
      return f;
  }
  return 0;
}

// The tab's side face at y = -75 split by a vertical line at x = 40: 7 faces.
QZ_tag_t TabWithSplitSide() {
  const QZ_tag_t tab = cftest::Tab();
  QZ_LINE_sf_t sf{{{{40, -75, 0}}, {{0, 0, 1}}}};
  QZ_tag_t line = 0;
  EXPECT_EQ(QZ_LINE_create(&sf, &line), 0);
  EXPECT_EQ(QZ_BODY_imprint_curve(tab, line, 0.0, 2.0, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, tab).size(), 7u);
  return tab;
}

double Length(int edge) {
  TWPoint3 s, e;
  EXPECT_EQ(TWSMGetEdgeVertexPoints(edge, &s, &e), 1);
  return std::hypot(e.x - s.x, e.y - s.y, e.z - s.z);
}

}  // namespace

TEST(HemFaceServices, TheFirstListedFaceGivesItsListedEdgeAndTheLayerFaceBesideIt) {
  const QZ_tag_t tab = cftest::Tab();
  const int top = FaceWithCentre(tab, 0, 0, 2);
  const int side = FaceWithCentre(tab, 0, -75, 1);
  const int far = FaceWithCentre(tab, 0, 75, 1);
  const int bottom = FaceWithCentre(tab, 0, 0, 0);
  ASSERT_TRUE(top && side && far && bottom);
  const int topEdge = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
  const int bottomEdge = EdgeBetween(tab, {-100, -75, 0}, {100, -75, 0});
  ASSERT_TRUE(topEdge && bottomEdge);
  ASSERT_TRUE(TWSMHasSMFaceAttribute(top, nullptr));
  ASSERT_FALSE(TWSMHasSMFaceAttribute(side, nullptr));

  struct Case {
    std::vector<int> faces, edges;
    int edge, face;
  };
  const Case cases[] = {
      {{far, side}, {topEdge}, topEdge, top},         // the far side meets no listed edge
      {{side, far}, {bottomEdge}, bottomEdge, bottom},  // the layer face below
      {{far}, {topEdge, bottomEdge}, 0, 0},           // nothing met: both stay 0
  };
  for (const Case &c : cases) {
    TAG_LIST faces, edges;
    for (int f : c.faces) faces.add(f);
    for (int e : c.edges) edges.add(e);
    int edge = -1, face = -1;
    ASSERT_EQ(GetAssociatedEdgeAndLayerFace(&faces, &edges, &edge, &face), 0);
    EXPECT_EQ(edge, c.edge);
    EXPECT_EQ(face, c.face);
  }
}

TEST(HemFaceServices, FaceNormalsCompareByDirectionOnly) {
  const QZ_tag_t tab = cftest::Tab();
  const int top = FaceWithCentre(tab, 0, 0, 2);
  const int bottom = FaceWithCentre(tab, 0, 0, 0);
  const int side = FaceWithCentre(tab, 0, -75, 1);
  const QZ_tag_t other = cftest::Tab();  // a second part: the same normal away from this one
  const int otherTop = FaceWithCentre(other, 0, 0, 2);
  EXPECT_EQ(TWSMCompareFaceNormals(top, otherTop), 1);
  EXPECT_EQ(TWSMCompareFaceNormals(top, bottom), 0);
  EXPECT_EQ(TWSMCompareFaceNormals(top, side), 0);
  EXPECT_EQ(TWSMCompareFaceNormals(top, 0), 0);
}

TEST(HemFaceServices, ACoplanarSideFaceGoesAndTheEdgeBecomesTheWholeSideOnItsLine) {
  const QZ_tag_t tab = TabWithSplitSide();
  const double volume = kfix::Volume(tab);
  int edge = EdgeBetween(tab, {40, -75, 2}, {100, -75, 2});
  ASSERT_TRUE(edge);
  ASSERT_NEAR(Length(edge), 60, 1e-9);

  ASSERT_EQ(TWSMDeleteCoplanarSideFaceAtEdge(&edge), 0);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, tab).size(), 6u);
  EXPECT_NEAR(kfix::Volume(tab), volume, 1e-9);
  EXPECT_NEAR(Length(edge), 200, 1e-9);
  TWPoint3 s1, e1;
  ASSERT_EQ(TWSMGetEdgeVertexPoints(edge, &s1, &e1), 1);
  for (const TWPoint3 &p : {s1, e1}) {  // on the old edge's line
    EXPECT_NEAR(p.y, -75, 1e-9);
    EXPECT_NEAR(p.z, 2, 1e-9);
  }
  kfix::ExpectValid(tab);
}

TEST(HemFaceServices, TheSideFaceRemovalRefusesEdgesItCannotServeAndChangesNothing) {
  const QZ_tag_t tab = TabWithSplitSide();
  const int top = FaceWithCentre(tab, 0, 0, 2);
  int dead = 0;
  EXPECT_EQ(TWSMDeleteCoplanarSideFaceAtEdge(&dead), static_cast<int>(0x80070057));
  EXPECT_EQ(TWSMDeleteCoplanarSideFaceAtEdge(nullptr), static_cast<int>(0x80070057));
  int notAnEdge = top;
  EXPECT_EQ(TWSMDeleteCoplanarSideFaceAtEdge(&notAnEdge), static_cast<int>(0x80004005));
  EXPECT_EQ(notAnEdge, top);
  // The far side has no coplanar neighbour: nothing is deleted and the edge stays.
  int lone = EdgeBetween(tab, {-100, 75, 2}, {100, 75, 2});
  const int before = lone;
  EXPECT_EQ(TWSMDeleteCoplanarSideFaceAtEdge(&lone), 0);
  EXPECT_EQ(lone, before);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, tab).size(), 7u);
}

}  // namespace hem_face_services_test
