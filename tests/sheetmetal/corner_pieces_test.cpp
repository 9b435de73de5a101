/*
 * Checks the solids that fill a box corner and the helpers they rest on: the inner corner point,
 * the point-in-quad test, the vertex lookup and the split of a patch face. The corner tests start
 * from one fixture, hand its faces A, B and C to a builder, then judge the result by validity,
 * volume, box and face attributes. Return codes differ between calls: the corner builders give 1
 * on success, the eight-point block gives 0.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "corner_fixtures.h"
#include "kernel_fixtures.h"
#include "session_sweep.h"
#include "sheetmetal/close_corner_roles.h"
#include "sheetmetal/corner_block_body.h"
#include "sheetmetal/corner_solids.h"
#include "sheetmetal/corner_patch_body.h"
#include "sheetmetal/patch_face_split.h"

namespace corner_pieces_test {

namespace {

using cornerfix::BoxCorner;
using cornerfix::MakeBoxCorner;

// The want array follows the kernel's box order: least x, y, z, then greatest x, y, z.
void ExpectBox(QZ_tag_t body, const double (&want)[6]) {
  QZ_BOX_t box{};
  ASSERT_EQ(QZ_TOPOL_find_box(body, &box), 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], want[i], 1e-7) << i;
}

int FacesWith(QZ_tag_t body, int (*has)(int)) {
  int n = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) n += has(f) ? 1 : 0;
  return n;
}

TEST(CornerPatch, ARightAngledInnerCornerGivesACubeOfSideD) {
  const BoxCorner c = MakeBoxCorner();
  ASSERT_TRUE(c.A && c.B && c.C);
  int patch = 0, extra = 0;
  ASSERT_EQ(TWSMBuildCornerPatchBody(c.A, c.B, c.C, 0.5, 126, 2, &patch, &extra), 1);
  EXPECT_EQ(extra, 0);
  kfix::ExpectValid(patch);
  // The cube runs from -1 to 0.5 on each axis, so its volume is 1.5 cubed, 3.375.
  EXPECT_NEAR(kfix::Volume(patch), 3.375, 1e-9);
  ExpectBox(patch, {-1, -1, -1, 0.5, 0.5, 0.5});
  EXPECT_EQ(FacesWith(patch, TWSMHasCloseCornerRole12), 6);
}

TEST(CornerPatch, LayersOfAnotherThicknessBuildNothing) {
  const BoxCorner c = MakeBoxCorner(1.0001);
  // Counted after the fixture is made, so a difference at the end can only come from bodies the
  // failed build left behind.
  const size_t bodies = benchfix::SessionSweep::Bodies().size();
  int patch = 0, extra = 0;
  EXPECT_EQ(TWSMBuildCornerPatchBody(c.A, c.B, c.C, 0.5, 126, 2, &patch, &extra), 0);
  EXPECT_EQ(patch, 0);
  EXPECT_EQ(benchfix::SessionSweep::Bodies().size(), bodies);
}

TEST(CornerPatch, InnerCornerIsWhereTwoPlanesLineMeetsTheThird) {
  const BoxCorner c = MakeBoxCorner();
  TWPoint3 p{};
  ASSERT_EQ(TWSMFindInnerCornerPoint(kbt::FaceAt(c.body, 0, -1), kbt::FaceAt(c.body, 1, -1),
                                     kbt::FaceAt(c.body, 2, -1), &p),
            1);
  EXPECT_NEAR(p.x, -1, 1e-12);
  EXPECT_NEAR(p.y, -1, 1e-12);
  EXPECT_NEAR(p.z, -1, 1e-12);
  // Two parallel planes have no line.
  EXPECT_EQ(TWSMFindInnerCornerPoint(c.A, kbt::FaceAt(c.body, 0, -1), c.C, &p), 0);
}

TEST(CornerBlock, ARightAngledInnerCornerGivesTheBlockOfTheOtherLayer) {
  const BoxCorner c = MakeBoxCorner();
  int block = 0;
  ASSERT_EQ(TWSMBuildCornerBlockBody(c.A, c.B, c.C, 0.5, &block), 1);
  kfix::ExpectValid(block);
  // The box below measures 2 by 2 by 1.5, which gives 6.
  EXPECT_NEAR(kfix::Volume(block), 6.0, 1e-9);
  ExpectBox(block, {-1.5, -1.5, -1, 0.5, 0.5, 0.5});
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, block);
  EXPECT_EQ(faces.size(), 6u);  // unsplit
  for (QZ_tag_t f : faces) {
    // Zeros here make a getter that reports success without writing fail the checks below.
    double v[3] = {0, 0, 0};
    ASSERT_EQ(TWSMGetCloseCornerRole14Vector(f, v), 1);
    EXPECT_NEAR(v[0], -1, 1e-12);
    EXPECT_NEAR(v[1], -1, 1e-12);
    EXPECT_NEAR(v[2], -1, 1e-12);
  }
}

TEST(CornerBlock, LayersOfAnotherThicknessBuildNothing) {
  const BoxCorner c = MakeBoxCorner(1.0001);
  const size_t bodies = benchfix::SessionSweep::Bodies().size();
  int block = 0;
  EXPECT_EQ(TWSMBuildCornerBlockBody(c.A, c.B, c.C, 0.5, &block), 0);
  EXPECT_EQ(block, 0);
  EXPECT_EQ(benchfix::SessionSweep::Bodies().size(), bodies);
}

TEST(CornerBlock, PointInsideQuadIsTheFullTurnOfItsCorners) {
  const TWPoint3 D{0, 0, 0}, G{2, 0, 0}, M{2, 2, 0}, U{0, 2, 0};
  // Seen from (1, 1) the corners lie a quarter turn apart and add up to a full turn; from (3, 1),
  // outside the quad, they do not.
  EXPECT_EQ(TWSMIsPointInsideQuad({1, 1, 0}, D, G, M, U), 1);
  EXPECT_EQ(TWSMIsPointInsideQuad({3, 1, 0}, D, G, M, U), 0);
}

TEST(PatchFaceSplit, VertexAtPointClearsItsAnswerWhenNoneMatches) {
  const QZ_tag_t box = kbt::Block(2, 2, 2, 0, 0, 0);
  const TWPoint3 corner{1, 1, 2}, off{1, 1, 1};
  // The return value is 0 for a hit and for a miss alike, so a caller has to look at the vertex;
  // the odd seed proves that a miss resets it to 0.
  int vertex = 12345;
  ASSERT_EQ(KrMFindVertexAtPoint(box, corner, &vertex), 0);
  ASSERT_NE(vertex, 0);
  vertex = 12345;
  EXPECT_EQ(KrMFindVertexAtPoint(box, off, &vertex), 0);
  EXPECT_EQ(vertex, 0);
  EXPECT_EQ(KrMFindVertexAtPoint(0, off, &vertex), static_cast<int>(0x80004005u));
}

TEST(PatchFaceSplit, ParallelPlanesAreLeftAlone) {
  // Points 0, 1, 2 and 4, 5, 6 in parallel planes z = 0 and z = 1.
  const TWPoint3 p[8] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}};
  int block = 0;
  ASSERT_EQ(TWSMBuildBlockFromEightPoints(p, &block), 0);
  const QZ_tag_t face = kfix::Ask(QZ_BODY_ask_faces, block)[0];
  // A result of 1 does not mean the face was split: here the block keeps its six faces and its
  // volume of 2 x 2 x 1.
  EXPECT_EQ(TWSMSplitAndRotatePatchFace(face, p), 1);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, block).size(), 6u);
  EXPECT_NEAR(kfix::Volume(block), 4.0, 1e-9);
}

TEST(PatchFaceSplit, TheTopIsSplitAlongItsDiagonalAndTurnedIntoTheBottomsTilt) {
  // The top plane (points 4, 5, 6) is level, the bottom (0, 1, 2) leans: the half of the top at
  // point 5 turns about the diagonal from 4 to 6.
  const TWPoint3 p[8] = {{0, 0, 0}, {2, 0, 0.5}, {2, 2, 0.5}, {0, 2, 0}, {0, 0, 3}, {2, 0, 3}, {2, 2, 3}, {0, 2, 3}};
  int block = 0;
  ASSERT_EQ(TWSMBuildBlockFromEightPoints(p, &block), 0);
  const int face = TWSMFaceBesideTopOfBlock(block, p);
  ASSERT_NE(face, 0);
  EXPECT_EQ(TWSMSplitAndRotatePatchFace(face, p), 1);
  // One of the six faces became two, hence seven.
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, block).size(), 7u);
}

}  // namespace

}  // namespace corner_pieces_test
