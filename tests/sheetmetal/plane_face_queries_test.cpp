// Edges held by an entity, vertices on a plane, points moved onto a face's plane and a face's
// point with its normal.
#include "sheetmetal/plane_face_queries.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"

namespace plane_face_queries_test {

namespace {

using kfix::Ask;

TEST(PlaneFaceQueries, EdgesVerticesAndPlanes) {
  // The box x -5..5, y -10..10, z 0..30.
  const QZ_tag_t box = kfix::MakeBox();
  // The arguments are the axis index and the position on it: 2 and 30 mean the face at z = 30.
  const QZ_tag_t top = kbt::FaceAt(box, 2, 30), bottom = kbt::FaceAt(box, 2, 0);
  ASSERT_TRUE(top && bottom);
  const QZ_tag_t topEdge = Ask(QZ_FACE_ask_edges, top).front();
  EXPECT_TRUE(TWSMEntityContainsEdge(top, topEdge));
  EXPECT_TRUE(TWSMEntityContainsEdge(box, topEdge));
  EXPECT_FALSE(TWSMEntityContainsEdge(bottom, topEdge));
  EXPECT_FALSE(TWSMEntityContainsEdge(top, 0));

  int onTop = 0;
  // The plane is given by a point and a normal. The point (1, 2, 30) is no vertex of the box; it
  // only has to lie on the plane. Four of the eight vertices are at z = 30.
  for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, box)) onTop += TWIsVertexOnPlane(v, 1, 2, 30, 0, 0, 1);
  EXPECT_EQ(onTop, 4);
  EXPECT_FALSE(TWIsVertexOnPlane(0, 0, 0, 0, 0, 0, 1));

  struct Case {
    QZ_tag_t face;
    double point[3];
    double expected[3];
    int status;
  } cases[] = {
      {top, {1, 2, 7}, {1, 2, 30}, 0},
      {top, {1, 2, 30}, {1, 2, 30}, 0},  // already on the plane
      {bottom, {-3, 4, -6}, {-3, 4, 0}, 0},
  };
  for (const Case &k : cases) {
    double p[3] = {k.point[0], k.point[1], k.point[2]};
    // The same array is input and output, so the call must work in place. Despite its name, what
    // it delivers here is the point moved along the normal: (1, 2, 7) becomes (1, 2, 30).
    ASSERT_EQ(TWSMGetOrientedPlaneNormal(k.face, p, p), k.status);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], k.expected[i], 1e-12);
  }
  double out[3];
  const double p[3] = {0, 0, 0};
  EXPECT_EQ(TWSMGetOrientedPlaneNormal(ktest::FaceOfClass(kfix::MakeCylinder(), QZ_CLASS_cyl), p, out),
            static_cast<int>(0x80070057));

  double point[3], normal[3];
  // Success is 1 here, not 0 as for the call above.
  ASSERT_EQ(TWSMGetFacePointAndNormal(top, point, normal), 1);
  EXPECT_NEAR(point[2], 30, 1e-12);
  EXPECT_NEAR(normal[2], 1, 1e-12);
}

}  // namespace

}  // namespace plane_face_queries_test
