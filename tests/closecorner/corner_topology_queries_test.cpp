// The corner topology queries on the demo's tray before its corners are closed: at each corner the
// vertical end edges of the two walls (inner and outer layer) are the thickness edges a corner is
// closed along; their corner and side faces, the base's corner edge as the side edge, the other
// wall's inner end edge, the bend and flange at an outer edge, and the bend's axis at the corner.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "closecorner/corner_topology_queries.h"
#include "edge_between.h"
#include "kernel_fixtures.h"
#include "sm_parts.h"

namespace corner_topology_queries_test {

namespace {

using ktest::EdgeBetween;

// The face lies in the plane axis = value.
bool InPlane(int face, int axis, double value) {
  const QZ_BOX_t box = ktest::Box(face);
  return std::fabs(box.coord[axis] - value) < 1e-9 && std::fabs(box.coord[axis + 3] - value) < 1e-9;
}

double Radius(int face) {
  QZ_tag_t surf = 0;
  QZ_CYL_sf_t cyl{};
  EXPECT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
  EXPECT_EQ(QZ_CYL_ask(surf, &cyl), 0);
  return cyl.radius;
}

class CornerTopologyQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    tray_ = smparts::MakeFlangedTray();
    ASSERT_EQ(tray_.status, 0);
  }
  void TearDown() override {
    if (kfix::Alive(tray_.body)) QZ_ENTITY_delete(1, &tray_.body);
  }
  // The vertical end edge of a wall at the corner (sx, sy): the wall along y (x = 102 inner,
  // 104 outer) ends at y = 75, the wall along x (y = 77 inner, 79 outer) at x = 100.
  QZ_tag_t EndEdge(double sx, double sy, bool alongY, bool outer) const {
    const double x = alongY ? sx * (outer ? 104 : 102) : sx * 100;
    const double y = alongY ? sy * 75 : sy * (outer ? 79 : 77);
    return EdgeBetween(tray_.body, {x, y, 4}, {x, y, 40});
  }
  smparts::FlangedTray tray_;
};

TEST_F(CornerTopologyQueries, TheWallsEndEdgesAreCornerThicknessEdges) {
  for (double sx : {-1.0, 1.0})
    for (double sy : {-1.0, 1.0})
      for (bool alongY : {false, true})
        for (bool outer : {false, true}) {
          SCOPED_TRACE(testing::Message() << sx << " " << sy << " " << alongY << " " << outer);
          const QZ_tag_t edge = EndEdge(sx, sy, alongY, outer);
          ASSERT_NE(edge, 0);
          TAG_LIST faces, sides;
          ASSERT_EQ(TWSMCheckCloseCornerThicknessEdge(edge, &faces, &sides), 0);
          // The corner face is the wall's own end face, the side face the other bend's end face,
          // which holds the base's corner edge.
          ASSERT_EQ(faces.count(), 1);
          ASSERT_EQ(sides.count(), 1);
          EXPECT_TRUE(alongY ? InPlane(faces[0], 1, sy * 75) : InPlane(faces[0], 0, sx * 100));
          EXPECT_TRUE(alongY ? InPlane(sides[0], 0, sx * 100) : InPlane(sides[0], 1, sy * 75));

          int inner = 0, side = 0;
          ASSERT_EQ(TWSMFindCornerSideEdgeAndInnerEdge(edge, &inner, &side), 0);
          EXPECT_EQ(side, static_cast<int>(EdgeBetween(tray_.body, {sx * 100, sy * 75, 0}, {sx * 100, sy * 75, 2})));
          EXPECT_EQ(inner, static_cast<int>(EndEdge(sx, sy, !alongY, false)));

          int twin = 0;
          ASSERT_EQ(TWSMGetInnerThicknessEdgeOfCorner(edge, &twin), 0);
          EXPECT_EQ(twin, static_cast<int>(EndEdge(sx, sy, alongY, false)));

          // The bend at the corner's end face points its axis at the corner.
          TWVector3 axis{};
          ASSERT_EQ(TWSMGetCornerBendAxisDirection(faces[0], &axis), 0);
          EXPECT_NEAR(axis.x, alongY ? 0 : sx, 1e-12);
          EXPECT_NEAR(axis.y, alongY ? sy : 0, 1e-12);
          EXPECT_NEAR(axis.z, 0, 1e-12);

          // The end face's part of the edge's smooth chain: the edge alone (the bend arc below it
          // is the corner arc).
          TAG_LIST chain;
          ASSERT_EQ(TWSMGetCornerFaceEdgeChain(edge, &chain), 0);
          EXPECT_EQ(chain.to_vector(), std::vector<int>{static_cast<int>(edge)});

          if (!outer) continue;
          // From the outer edge: the outer bend (radius 4), the outer wall, the outer arc.
          int arc = 0, bend = 0, flange = 0;
          ASSERT_EQ(TWSMFindCornerBendAndFlange(edge, faces[0], &arc, &bend, &flange), 0);
          EXPECT_NEAR(Radius(bend), 4, 1e-9);
          EXPECT_TRUE(alongY ? InPlane(flange, 0, sx * 104) : InPlane(flange, 1, sy * 79));
          const QZ_BOX_t a = ktest::Box(arc);
          EXPECT_NEAR(a.coord[5] - a.coord[2], 4, 1e-9);
        }
}

// Edges and faces that close no corner: a mold edge and a wall's top edge are no corner thickness
// edges; the base has no corner arc to give a bend axis.
TEST_F(CornerTopologyQueries, OtherEdgesAndFacesAreRefused) {
  const QZ_tag_t mold = EdgeBetween(tray_.body, {100, -75, 2}, {100, 75, 2});
  const QZ_tag_t top = EdgeBetween(tray_.body, {102, -75, 40}, {102, 75, 40});
  ASSERT_NE(mold, 0);
  ASSERT_NE(top, 0);
  for (QZ_tag_t e : {mold, top}) {
    TAG_LIST faces, sides;
    EXPECT_EQ(TWSMCheckCloseCornerThicknessEdge(e, &faces, &sides), static_cast<int>(0x80004005));
    EXPECT_EQ(faces.count() + sides.count(), 0);
  }
  TWVector3 axis{7, 7, 7};
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, tray_.body))
    if (InPlane(f, 2, 0) || InPlane(f, 2, 2)) {
      EXPECT_EQ(TWSMGetCornerBendAxisDirection(f, &axis), static_cast<int>(0x80004005));
    }
  EXPECT_EQ(axis.x, 7);
  int inner = 0, side = 0;
  EXPECT_EQ(TWSMFindCornerSideEdgeAndInnerEdge(top, &inner, &side), static_cast<int>(0x80004005));
}

}  // namespace

}  // namespace corner_topology_queries_test
