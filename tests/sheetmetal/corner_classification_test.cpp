#include "sheetmetal/corner_classification.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/tw_vectors.h"
#include "corner_fixtures.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "sheetmetal/close_corner_roles.h"
#include "sheetmetal/corner_face_queries.h"
#include "sheetmetal_fixtures.h"

namespace corner_classification_test {

namespace {

constexpr double kPi = 3.141592653589793;

using cornerfix::BoxCorner;
using cornerfix::MakeBoxCorner;

struct Classified {
  int ok = 0, kind = 0, third = 0, fourth = 0;
};
Classified Classify(const BoxCorner &c) {
  Classified r;
  r.ok = TWSMClassifyCornerAtEdge(0, c.vertex, c.edge, c.A, c.B, &r.kind, &r.third, &r.fourth);
  return r;
}

TEST(CornerClassification, KindsAtTheInnerCornerOfABox) {
  {
    const BoxCorner c = MakeBoxCorner();
    ASSERT_TRUE(c.A && c.B && c.C && c.edge && c.vertex);
    EXPECT_EQ(TWSMIsConcaveThreeFaceVertex(c.vertex), 1);
    const Classified r = Classify(c);
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.kind, TWSM_CORNER_PATCH);  // three concave edges
    EXPECT_EQ(r.third, static_cast<int>(c.C));
  }
  {
    // A third face that is a corner patch already, whatever its geometry.
    const BoxCorner c = MakeBoxCorner();
    ASSERT_EQ(TWSMPutCloseCornerRole12(c.C), 0);
    const Classified r = Classify(c);
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.kind, TWSM_CORNER_PIECE);
  }
  {
    // A third face whose other layer lies at another thickness.
    const BoxCorner c = MakeBoxCorner(1.0, 1.5);
    const Classified r = Classify(c);
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.kind, TWSM_CORNER_OTHER_THICKNESS);
  }
}

TEST(CornerClassification, FourFacesAtAVertexAreNeverThreeConcave) {
  BoxCorner c = MakeBoxCorner();
  // A line from the corner across C splits it: four faces meet at the corner.
  kbt::Imprint(c.C, kbt::Line(0, 0, 0, std::sqrt(0.5), std::sqrt(0.5), 0), 0, std::sqrt(200.0));
  ASSERT_EQ(kfix::Ask(QZ_VERTEX_ask_faces, c.vertex).size(), 4u);
  EXPECT_EQ(TWSMIsConcaveThreeFaceVertex(c.vertex), 0);
}

// A 10 cube at the origin with its x = 5 side leaning by `lean` about its bottom edge: the faces
// bottom (A), front y = -5 (B) and the leaning side (C).
struct LeaningBlock {
  QZ_tag_t body = 0, A = 0, B = 0, C = 0;
};
LeaningBlock MakeLeaningBlock(double lean) {
  LeaningBlock b;
  b.body = kbt::Block(10, 10, 10, 0, 0, 0);
  b.A = kbt::FaceAt(b.body, 2, 0);
  b.B = kbt::FaceAt(b.body, 1, -5);
  b.C = kbt::FaceAt(b.body, 0, 5);
  if (lean != 0) {
    QZ_tag_t edge = smfix::CommonEdge(b.A, b.C);
    const QZ_VECTOR_t up{{0, 0, 1}};
    QZ_FACE_taper_o_t options{};
    options.o_t_version = 9;
    QZ_local_r_t results{};
    EXPECT_EQ(QZ_FACE_taper(1, &b.C, &edge, &up, lean, 1e-6, &options, nullptr, &results), 0);
    QZ_local_r_f(&results);
  }
  return b;
}

// The angles the fitting compares: between the corner's edge directions d1 (A, C) and d3 (A, B),
// and d2 (B, C) and d3; the smaller of the two.
double SmallerCornerAngle(const LeaningBlock &b) {
  double a[3], bb[3], c[3];
  EXPECT_TRUE(TWGetFaceNormalAtPoint(b.A, nullptr, a) && TWGetFaceNormalAtPoint(b.B, nullptr, bb) &&
              TWGetFaceNormalAtPoint(b.C, nullptr, c));
  const TWVector3 nA{a[0], a[1], a[2]}, nB{bb[0], bb[1], bb[2]}, nC{c[0], c[1], c[2]};
  auto towards = [](TWVector3 v, const TWVector3 &w) { v = TWUnitVector(v); return TWDot(v, w) >= 0 ? v : -v; };
  const TWVector3 d1 = towards(TWCross(nA, nC), nB), d2 = towards(TWCross(nB, nC), nA), d3 = towards(TWCross(nA, nB), nC);
  return std::min(std::acos(TWDot(d1, d3)), std::acos(TWDot(d2, d3)));
}

TEST(CornerClassification, BlocksAtRightAndAcuteCornersAreLeftAsTheyAre) {
  int acute = 0;
  for (double lean : {0.0, 0.3, -0.3}) {
    const LeaningBlock faces = MakeLeaningBlock(lean);
    const double smaller = SmallerCornerAngle(faces);
    if (lean != 0 && !(smaller < kPi / 2 - 1e-6)) continue;  // the obtuse side is fitted
    acute += lean != 0;
    int block = kbt::Block(2, 2, 2, 20, 20, 0);
    const double before = kfix::Volume(block);
    const size_t n = kfix::Ask(QZ_BODY_ask_faces, block).size();
    EXPECT_EQ(TWSMFitCornerBlockToFaces(faces.A, faces.B, faces.C, &block), 1) << lean;
    EXPECT_NEAR(kfix::Volume(block), before, 1e-9) << lean;
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, block).size(), n) << lean;
  }
  EXPECT_EQ(acute, 1);
}

TEST(CornerFaceQueries, OnlyEdgesBetweenTwoTurningFacesAreSharp) {
  const QZ_tag_t box = kbt::Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t top = kbt::FaceAt(box, 2, 10);
  EXPECT_EQ(TWSMIsSharpEdge(smfix::CommonEdge(top, kbt::FaceAt(box, 0, 5))), 1);
  // A line across the top splits it into two faces of one plane.
  kbt::Imprint(top, kbt::Line(0, -5, 10, 0, 1, 0), 0, 10);
  const std::vector<QZ_tag_t> halves = kbt::FacesAt(box, 2, 10);
  ASSERT_EQ(halves.size(), 2u);
  EXPECT_EQ(TWSMIsSharpEdge(smfix::CommonEdge(halves[0], halves[1])), 0);
  // Laminar and wire edges.
  const QZ_tag_t sheet = kbt::SheetZ(10, 10, 0, 0, 0);
  EXPECT_EQ(TWSMIsSharpEdge(kfix::Ask(QZ_BODY_ask_edges, sheet)[0]), 0);
  EXPECT_EQ(TWSMIsSharpEdge(kbt::LineEdge(0, 0, 0, 1, 0, 0)), 0);
}

TEST(CornerFaceQueries, AFreeEdgeFindsThePlanarFaceThatHoldsIt) {
  const QZ_tag_t box = kbt::Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t edge = kbt::LineEdge(-2, 0, 10, 3, 0, 10);
  int face = 0;
  ASSERT_NE(TWSMFindPlanarFaceContainingEdgeEnds(box, edge, &face), 0);
  EXPECT_EQ(face, static_cast<int>(kbt::FaceAt(box, 2, 10)));
  // Off every face, and an edge of the body itself (not free): none.
  face = 0;
  EXPECT_EQ(TWSMFindPlanarFaceContainingEdgeEnds(box, kbt::LineEdge(-2, 0, 11, 3, 0, 11), &face), 0);
  EXPECT_EQ(TWSMFindPlanarFaceContainingEdgeEnds(box, kfix::Ask(QZ_BODY_ask_edges, box)[0], &face), 0);
  EXPECT_EQ(face, 0);
}

TEST(CornerFaceQueries, AFaceOfSixEdgesLosesNoNeighbour) {
  const QZ_tag_t l = kfix::MakeLSolid();
  const QZ_tag_t side = kbt::FaceAt(l, 1, -10);
  ASSERT_NE(side, 0);
  ASSERT_EQ(kfix::Ask(QZ_FACE_ask_edges, side).size(), 6u);
  EXPECT_EQ(TWSMRemoveSliverTriangleNextToFace(side), 0);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, l).size(), 8u);
  EXPECT_NEAR(kfix::Volume(l), 6500, 1e-6);
}

}  // namespace

}  // namespace corner_classification_test
