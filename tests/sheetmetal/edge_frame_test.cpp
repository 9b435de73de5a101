#include "sheetmetal/edge_frame.h"

#include <gtest/gtest.h>

#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"

namespace edge_frame_test {

namespace {

struct Frame {
  QZ_tag_t transform = 0, inverse = 0;
  ~Frame() {
    for (QZ_tag_t *t : {&transform, &inverse})
      if (*t) QZ_ENTITY_delete(1, t);
  }
};

void ExpectMaps(QZ_tag_t transform, const double from[3], const double to[3]) {
  const QZ_VECTOR_t in{{from[0], from[1], from[2]}};
  QZ_VECTOR_t out{};
  ASSERT_EQ(QZ_VECTOR_transform(&in, transform, &out), 0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(out.coord[i], to[i], 1e-9) << from[0] << " " << from[1] << " " << from[2];
}

// The plate's x = 10 side meets its bottom (a planar sheet-metal face, normal -z) along y: the
// frame is built on the bottom, x pointing out of the plate, z the bottom's normal.
TEST(EdgeFrame, BuiltOnTheSheetMetalNeighbourWithItsAxesAndOrigin) {
  const smfix::Plate p = smfix::MakePlate();
  const QZ_tag_t side = kbt::FaceAt(p.body, 0, 10);
  const QZ_tag_t edge = smfix::CommonEdge(side, p.bottom);
  struct Case {
    int flip;
    double origin[3], alongY[3], alongZ[3];
  };
  const Case cases[] = {
      {0, {10, 5, 0}, {10, 4, 0}, {10, 5, -1}},
      {1, {10, -5, 0}, {10, -4, 0}, {10, -5, 1}},
  };
  for (const Case &c : cases) {
    Frame f;
    ASSERT_TRUE(TWSMGetEdgeFrameTransform(side, edge, c.flip, &f.transform, &f.inverse)) << c.flip;
    const double zero[3] = {0, 0, 0}, ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0}, ez[3] = {0, 0, 1};
    const double alongX[3] = {c.origin[0] + 1, c.origin[1], c.origin[2]};
    ExpectMaps(f.transform, c.origin, zero);
    ExpectMaps(f.transform, alongX, ex);
    ExpectMaps(f.transform, c.alongY, ey);
    ExpectMaps(f.transform, c.alongZ, ez);
    ExpectMaps(f.inverse, zero, c.origin);
  }
}

// Seen from the bottom itself the neighbour is a side face without attributes: the frame stays
// on the bottom, x pointing into it.
TEST(EdgeFrame, BuiltOnTheGivenFaceWhenTheNeighbourIsNoSheetMetalFace) {
  const smfix::Plate p = smfix::MakePlate();
  const QZ_tag_t edge = smfix::CommonEdge(kbt::FaceAt(p.body, 0, 10), p.bottom);
  Frame f;
  ASSERT_TRUE(TWSMGetEdgeFrameTransform(p.bottom, edge, 0, &f.transform, &f.inverse));
  const double origin[3] = {10, -5, 0}, inward[3] = {9, -5, 0}, ex[3] = {1, 0, 0};
  const double zero[3] = {0, 0, 0};
  ExpectMaps(f.transform, origin, zero);
  ExpectMaps(f.transform, inward, ex);
}

TEST(EdgeFrame, AnEdgeWithoutTwoFacesHasNone) {
  const QZ_tag_t sheet = kbt::SheetZ(10, 10, 0, 0, 0);
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, sheet);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, sheet);
  Frame f;
  EXPECT_FALSE(TWSMGetEdgeFrameTransform(faces[0], edges[0], 0, &f.transform, &f.inverse));
  EXPECT_EQ(f.transform, 0);
}

}  // namespace

}  // namespace edge_frame_test
