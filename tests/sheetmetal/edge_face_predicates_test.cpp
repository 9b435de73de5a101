#include "sheetmetal/edge_face_predicates.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>

#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_comparisons.h"
#include "sheetmetal/fab_id_setters.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal_fixtures.h"
#include "unfold/fin_direction.h"

namespace edge_face_predicates_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr QZ_tag_t kNoSuchTag = 999;  // below the first tag the kernel hands out

// The L-bracket with the edges the tests measure: the straight edges where the flat meets the
// bend on each layer, the two arcs of the bend on the side face y = 0, and the outer edge at the
// far end of the horizontal flange.
struct Bracket {
  smfix::LBracket l;
  QZ_tag_t side = 0;
  QZ_tag_t outerTangent = 0, innerTangent = 0;  // x 0: z 0 and z 1
  QZ_tag_t outerArc = 0, innerArc = 0;          // radius 2 and 1
  QZ_tag_t outerEnd = 0;                        // x -10, z 0
};

Bracket MakeBracket() {
  Bracket b;
  b.l = smfix::MakeLBracket();
  b.side = smfix::LBracketSideFace(b.l);
  b.outerTangent = smfix::CommonEdge(b.l.outerFlat1, b.l.outerBend);
  b.innerTangent = smfix::CommonEdge(b.l.innerFlat1, b.l.innerBend);
  b.outerArc = smfix::CommonEdge(b.l.outerBend, b.side);
  b.innerArc = smfix::CommonEdge(b.l.innerBend, b.side);
  b.outerEnd = smfix::CommonEdge(b.l.outerFlat1, b.l.end1);
  EXPECT_TRUE(b.side && b.outerTangent && b.innerTangent && b.outerArc && b.innerArc && b.outerEnd);
  return b;
}

void MidPoint(QZ_tag_t edge, double p[3]) {
  double s[3], e[3];
  ASSERT_TRUE(TW_EDGE_ask_end_points(edge, s, e));
  for (int i = 0; i < 3; ++i) p[i] = (s[i] + e[i]) / 2;
}

TEST(EdgeLength, MeasuresStraightEdgesAndBendArcs) {
  const Bracket b = MakeBracket();
  const struct {
    const char *name;
    QZ_tag_t edge;
    double length;
  } cases[] = {{"straight bend edge", b.outerTangent, 10.0},
               {"outer arc, radius 2", b.outerArc, kPi},
               {"inner arc, radius 1", b.innerArc, kPi / 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    double length = -1;
    ASSERT_EQ(TWSMGetEdgeLength(c.edge, &length), 0);
    EXPECT_NEAR(length, c.length, 1e-7);
  }
  double untouched = -1;
  EXPECT_NE(TWSMGetEdgeLength(kNoSuchTag, &untouched), 0);
}

TEST(FaceNormals, CoincideOnlyForPlanesFacingTheSameWay) {
  const Bracket b = MakeBracket();
  // The same tag twice answers without asking the kernel, so even a tag that names nothing does.
  int out = -1;
  EXPECT_EQ(TWSMFaceNormalsCoincide(kNoSuchTag, kNoSuchTag, &out), 1);
  EXPECT_EQ(out, 1);
  out = -1;
  EXPECT_EQ(TWSMFaceNormalsCoincide(b.l.outerFlat1, b.l.innerFlat1, &out), 1);
  EXPECT_EQ(out, 0);
  out = -1;
  EXPECT_EQ(TWSMFaceNormalsCoincide(b.l.innerFlat1, b.l.end2, &out), 1);  // z = 1 and z = 12, both up
  EXPECT_EQ(out, 1);
  out = -1;
  EXPECT_EQ(TWSMFaceNormalsCoincide(b.l.outerBend, b.l.outerFlat1, &out), 0);
  EXPECT_EQ(out, -1);

  EXPECT_NE(TWSMArePlanarFaceNormalsParallel(b.l.outerFlat1, b.l.innerFlat1), 0);
  EXPECT_EQ(TWSMArePlanarFaceNormalsParallel(b.l.outerFlat1, b.l.outerFlat2), 0);
  EXPECT_EQ(TWSMArePlanarFaceNormalsParallel(b.l.outerFlat1, b.l.outerBend), 0);
}

TEST(FaceTangency, FlatRunsIntoItsBendButNotIntoItsEnd) {
  const Bracket b = MakeBracket();
  int tangent = -1;
  ASSERT_EQ(TWSMAreFacesTangentAlongEdge(b.l.outerFlat1, b.l.outerBend, b.outerTangent, &tangent), 1);
  EXPECT_EQ(tangent, 1);
  tangent = -1;
  ASSERT_EQ(TWSMAreFacesTangentAlongEdge(b.l.end1, b.l.outerFlat1, b.outerEnd, &tangent), 1);
  EXPECT_EQ(tangent, 0);
}

TEST(OppositeEdgePick, FindsTheInnerEdgeAcrossTheSheet) {
  const Bracket b = MakeBracket();
  int opposite = 0;
  ASSERT_EQ(TWSMFindOppositeLinearEdgeByPicking(b.outerTangent, &opposite), 1);
  EXPECT_EQ(opposite, b.innerTangent);
  double p[3], q[3];
  MidPoint(b.outerTangent, p);
  MidPoint(opposite, q);
  EXPECT_NEAR(std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]), 1.0, 1e-9);

  // Across from the far end's outer edge lies only the edge of the end face itself.
  opposite = 12345;
  EXPECT_EQ(TWSMFindOppositeLinearEdgeByPicking(b.outerEnd, &opposite), 1);
  EXPECT_EQ(opposite, 12345);
  EXPECT_EQ(TWSMFindOppositeLinearEdgeByPicking(kNoSuchTag, &opposite), 0);
}

TEST(OuterEdges, LinearEdgesOfInnerLoopsAreLeftOut) {
  // A plate with a square hole: the top face has four outer and four inner linear edges.
  const QZ_tag_t plate = kbt::Block(20, 10, 1, 0, 0, 0);
  const QZ_tag_t hole = kbt::Block(2, 2, 3, 0, 0, -1);
  ASSERT_EQ(QZ_TEST_boolean(plate, 1, &hole, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
  const QZ_tag_t top = kbt::FaceAt(plate, 2, 1.0);
  ASSERT_NE(top, 0);
  TAG_LIST outer;
  ASSERT_NE(TWSMGetOuterLinearEdgesOfFace(top, &outer), 0);
  ASSERT_EQ(outer.valid_count(), 4);
  int longest = 0;
  EXPECT_EQ(TWSMFindLongestEdgeOfKind(&longest, outer, 1), 1);
  double length = 0;
  ASSERT_EQ(TWSMGetEdgeLength(longest, &length), 0);
  EXPECT_NEAR(length, 20.0, 1e-9);
  // No curved edge among them: the choice stays as it was.
  int none = 77;
  EXPECT_EQ(TWSMFindLongestEdgeOfKind(&none, outer, 0), 1);
  EXPECT_EQ(none, 77);
}

TEST(LineCurveIntersection, NearestCrossingOfTheArc) {
  const Bracket b = MakeBracket();
  // The line z = 2 - sqrt(2) crosses the radius-2 arc (x >= 0, z <= 2) once; the full circle
  // would be crossed again on the far side.
  const double z = 2 - std::sqrt(2.0);
  const TWPoint3 from{-5, 0, z};
  const TWVector3 along{1, 0, 0};
  TWPoint3 hit{};
  ASSERT_EQ(TWSMNearestLineCurveIntersection(&from, &along, b.outerArc, &hit), 1);
  EXPECT_NEAR(hit.x, std::sqrt(2.0), 1e-7);
  EXPECT_NEAR(hit.z, z, 1e-7);
  const TWPoint3 above{-5, 0, 5};
  EXPECT_EQ(TWSMNearestLineCurveIntersection(&above, &along, b.outerArc, &hit), 0);
}

TEST(BendBoundaryEdges, MoldEdgesAndEdgesOffBendsDoNotBound) {
  const Bracket b = MakeBracket();
  int bounds = -1;
  EXPECT_EQ(TWSMIsBendBoundaryEdge(b.outerTangent, &bounds), 0);  // a mold edge
  EXPECT_EQ(bounds, 0);
  EXPECT_EQ(TWSMIsBendBoundaryEdge(b.outerEnd, &bounds), 0);
  EXPECT_EQ(bounds, 0);
  int joins = -1;
  EXPECT_EQ(TWSMEdgeJoinsBendsAtSMFace(b.outerTangent, &joins), 0);
  EXPECT_EQ(joins, 0);
  int count = -1, *edges = nullptr;
  EXPECT_EQ(TWSMCollectBendBoundaryEdges(b.l.body, &count, &edges), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(edges, nullptr);
}

TEST(BendBoundaryEdges, EdgeBetweenTwoBendsMeetingAtASheetFace) {
  // A block whose sides x = 10 and y = 5 are marked bends and whose top is a sheet face: the
  // corner edge between the two sides bounds both, and the top touches its upper vertex.
  const QZ_tag_t block = kbt::Block(20, 10, 1, 0, 0, 0);
  const QZ_tag_t sideX = kbt::FaceAt(block, 0, 10), sideY = kbt::FaceAt(block, 1, 5);
  const QZ_tag_t top = kbt::FaceAt(block, 2, 1);
  int attribute = 0;
  ASSERT_TRUE(TWSMPlaceSMBendAttribute(sideX, &attribute).Success());
  ASSERT_TRUE(TWSMPlaceSMBendAttribute(sideY, &attribute).Success());
  ASSERT_TRUE(TWSMPlaceSMFaceAttribute(top, &attribute).Success());
  const QZ_tag_t corner = smfix::CommonEdge(sideX, sideY);
  ASSERT_NE(corner, 0);
  int joins = -1, bounds = -1;
  EXPECT_NE(TWSMEdgeJoinsBendsAtSMFace(corner, &joins), 0);
  EXPECT_EQ(joins, 1);
  EXPECT_EQ(TWSMIsBendBoundaryEdge(corner, &bounds), 0);
  EXPECT_EQ(bounds, 1);
  EXPECT_EQ(TWSMIsBendBoundaryEdge(smfix::CommonEdge(sideX, top), &bounds), 0);  // a mold edge
  EXPECT_EQ(bounds, 0);
  int count = 0, *edges = nullptr;
  ASSERT_EQ(TWSMCollectBendBoundaryEdges(block, &count, &edges), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(edges[0], corner);
  QZ_MEMORY_free(edges);
}

TEST(EdgeIdentity, SameCurvePieceInAnotherBodyIsIdentical) {
  const Bracket b = MakeBracket();
  const Bracket copy = MakeBracket();
  const struct {
    const char *name;
    QZ_tag_t a, b;
    int identical, parallel;
  } cases[] = {
      {"itself", b.outerTangent, b.outerTangent, 1, 1},
      {"same edge of another body", b.outerTangent, copy.outerTangent, 1, 1},
      {"same arc of another body", b.outerArc, copy.outerArc, 1, 0},
      {"parallel, one apart", b.outerTangent, b.innerTangent, 0, 1},
      {"straight against square", b.outerTangent, b.outerEnd, 0, 1},
      {"arcs of different radius", b.outerArc, b.innerArc, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TWSMAreEdgesIdentical(c.a, c.b), c.identical);
    EXPECT_EQ(TWSMAreEdgesIdentical(c.b, c.a), c.identical);
    EXPECT_EQ(TWSMAreLinearEdgesParallel(c.a, c.b), c.parallel);
  }
  // The edge where the vertical flange meets the bend runs along y as well; the edge of the side
  // face along the horizontal flange runs along x.
  const QZ_tag_t alongX = smfix::CommonEdge(b.l.outerFlat1, b.side);
  EXPECT_EQ(TWSMAreLinearEdgesParallel(b.outerTangent, alongX), 0);
  EXPECT_EQ(TWSMAreEdgesIdentical(b.outerTangent, kNoSuchTag), 0);
}

TEST(FABIdSetters, WriteTheFieldsOfTheEntitysAttribute) {
  const Bracket b = MakeBracket();
  const TWSMID id{4711, 1}, other{4712, 2};
  ASSERT_EQ(TWSMSetFABIdOnEntity(b.l.outerFlat1, id), 0);
  ASSERT_EQ(TWSMSetFABOtherIdOnEntity(b.l.outerFlat1, other), 0);
  TWSMID got{}, gotOther{};
  ASSERT_EQ(TWSMGetSMID(b.l.outerFlat1, &got), 0);
  ASSERT_EQ(TWSMGetOtherLayerSMID(b.l.outerFlat1, &gotOther), 0);
  EXPECT_EQ(got.word0, 4711);
  EXPECT_EQ(got.word1, 1);
  EXPECT_EQ(gotOther.word0, 4712);
  EXPECT_EQ(gotOther.word1, 2);

  EXPECT_EQ(TWSMSetFABIdOnEntity(0, id), static_cast<int>(0x80070057u));
  EXPECT_EQ(TWSMSetFABOtherIdOnEntity(0, id), static_cast<int>(0x80070057u));
  EXPECT_EQ(TWSMSetFABIdOnEntity(b.l.end1, id), static_cast<int>(0x80004005u));  // no attribute
  EXPECT_EQ(TWSMSetFABOtherIdOnEntity(b.l.end1, id), static_cast<int>(0x80004005u));
  EXPECT_EQ(TWSMHasSMFaceAttribute(b.l.end1, nullptr), 0);
}

TEST(LayerFaceOfEdge, OnlyAnEdgeBetweenALayerAndASideFaceHasOne) {
  const Bracket b = MakeBracket();
  EXPECT_EQ(TWSMGetLayerFaceOfEdge(b.outerEnd), b.l.outerFlat1);
  EXPECT_EQ(TWSMGetLayerFaceOfEdge(b.outerArc), b.l.outerBend);
  EXPECT_EQ(TWSMGetLayerFaceOfEdge(b.outerTangent), 0);  // flat and bend both lie on layer 1
  const QZ_tag_t sheet = kbt::SheetZ(4, 4, 0, 0, 0);
  const auto sheetEdges = kfix::Ask(QZ_BODY_ask_edges, sheet);
  ASSERT_FALSE(sheetEdges.empty());
  EXPECT_EQ(TWSMGetLayerFaceOfEdge(sheetEdges[0]), 0);  // one face only
}

TEST(FinDirection, EachFaceSeesTheEdgeRunItsOwnWay) {
  const Bracket b = MakeBracket();
  double onFlat[3], onBend[3];
  ASSERT_EQ(TWSMGetFinDirectionOfEdgeOnFace(b.outerTangent, b.l.outerFlat1, onFlat), 1);
  ASSERT_EQ(TWSMGetFinDirectionOfEdgeOnFace(b.outerTangent, b.l.outerBend, onBend), 1);
  EXPECT_NEAR(std::fabs(onFlat[1]), 1.0, 1e-12);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(onFlat[i], -onBend[i], 1e-12);
  // The face lies on the left of its fins seen from outside: normal x direction points into the
  // flat, which extends toward -x from the edge at x = 0.
  double n[3], in[3];
  ASSERT_TRUE(TWGetFaceNormalAtPoint(b.l.outerFlat1, nullptr, n));
  TWCrossProductXYZ(in, n, onFlat);
  EXPECT_NEAR(in[0], -1.0, 1e-12);
  double unused[3];
  EXPECT_EQ(TWSMGetFinDirectionOfEdgeOnFace(b.outerTangent, b.l.end1, unused), 0);
}

}  // namespace

}  // namespace edge_face_predicates_test
