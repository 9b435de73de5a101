#include "unfold/bend_plug_markers.h"
#include "unfold/bend_plug_steps.h"
#include "unfold/pair_arrays.h"

#include <gtest/gtest.h>

#include "kernel_fixtures.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal_fixtures.h"

namespace bend_plug_markers_test {

namespace {

TEST(BendPlugMarkers, MapCurveKindsOfPlugEdges) {
  const QZ_tag_t body = smfix::MakePlateSolid();
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, body);
  ASSERT_GE(edges.size(), 7u);
  const struct {
    int kind;  // 0: no attribute
    bool plug, kind9;
  } cases[] = {{0, false, false}, {3, false, false}, {5, false, false}, {6, true, false},
               {7, true, false},  {8, true, false},  {9, false, true}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].kind) { ASSERT_EQ(TWSMPutMapCurveAttribute(edges[i], cases[i].kind), 0); }
    EXPECT_EQ(TWSMIsBendPlugMapCurve(edges[i]), cases[i].plug) << "kind " << cases[i].kind;
    EXPECT_EQ(TWSMIsBendPlugMapCurveKind9(edges[i]), cases[i].kind9) << "kind " << cases[i].kind;
  }
}

TEST(BendPlugMarkers, FacesTakeTheMarkOfTheirFirstPlugEdge) {
  const QZ_tag_t body = smfix::MakePlateSolid();
  const QZ_tag_t top = kbt::FaceAt(body, 2, 1.0), bottom = kbt::FaceAt(body, 2, 0.0);
  const std::vector<QZ_tag_t> topEdges = kfix::Ask(QZ_FACE_ask_edges, top);
  // The top face's first edge carries an unrelated marker, the second 10610, the third 10601:
  // 10610 comes first in the face's walk.
  ASSERT_EQ(KrMSMPutAttribute(topEdges[0], 10099), 0);
  ASSERT_EQ(KrMSMPutAttribute(topEdges[1], kTWSMPlugArc), 0);
  ASSERT_EQ(KrMSMPutAttribute(topEdges[2], kTWSMPlugLineToFirstVertex), 0);
  TAG_LIST skip;
  skip.add(bottom);
  ASSERT_EQ(TWSMMarkFacesFromTemporaryEdgeMarkers(body, &skip), 0);

  EXPECT_EQ(KrMSMHasAttributeValue(top, kTWSMPlugFaceOfArc), 1);
  int value = 0;
  EXPECT_FALSE(KrMSMGetAttribute(bottom, &value));
  // Each side face takes the mark of the one plug edge it shares with the top.
  for (QZ_tag_t e : {topEdges[1], topEdges[2]}) {
    const int expected = e == topEdges[1] ? kTWSMPlugFaceOfArc : kTWSMPlugFaceOfLineToFirstVertex;
    for (QZ_tag_t f : kfix::Ask(QZ_EDGE_ask_faces, e))
      if (f != top) { EXPECT_EQ(KrMSMHasAttributeValue(f, expected), 1); }
  }
  for (QZ_tag_t f : kfix::Ask(QZ_EDGE_ask_faces, topEdges[0]))
    if (f != top) { EXPECT_FALSE(KrMSMGetAttribute(f, &value)); }
}

TEST(BendPlugMarkers, FaceWithPlugMarks) {
  const smfix::LBracket l = smfix::MakeLBracket();
  EXPECT_FALSE(TWSMFaceHasBendPlugMarks(l.outerBend));
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_FACE_ask_edges, l.outerBend);
  ASSERT_EQ(TWSMPutMapCurveAttribute(edges[0], 9), 0);
  EXPECT_TRUE(TWSMFaceHasBendPlugMarks(l.outerBend));
  const std::vector<QZ_tag_t> vertices = kfix::Ask(QZ_FACE_ask_vertices, l.innerBend);
  ASSERT_EQ(KrMSMPutAttribute(vertices[0], 10606), 0);
  EXPECT_TRUE(TWSMFaceHasBendPlugMarks(l.innerBend));
}

// The unfold names the plug faces of a developed bend only when the edge map holds a kind-8 plug
// edge; such an edge without the plug's side edge (marker 10603) on the bend's body cannot be named.
TEST(BendPlugMarkers, UnfoldNamesPlugFacesOnlyForAKindEightEdge) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t piece = smfix::MakePlateSolid();
  const QZ_tag_t pieceEdge = kfix::Ask(QZ_BODY_ask_edges, piece).front();
  ASSERT_EQ(KrMSMPutAttribute(pieceEdge, kTWSMPlugLineToFirstVertex), 0);
  const QZ_tag_t bendEdge = kfix::Ask(QZ_FACE_ask_edges, l.innerBend).front();
  TWTagPairArray pairs;
  pairs.Add(bendEdge, pieceEdge);
  EXPECT_EQ(TWSMUnfoldBendPlugs(l.outerBend, piece, 0, -1, 0, 4, nullptr), 0);
  ASSERT_EQ(TWSMPutMapCurveAttribute(bendEdge, 7), 0);
  EXPECT_EQ(TWSMUnfoldBendPlugs(l.innerBend, piece, 0, -1, 0, 4, &pairs), 0);
  const QZ_tag_t kind8 = kfix::Ask(QZ_FACE_ask_edges, l.innerBend).back();
  ASSERT_EQ(TWSMPutMapCurveAttribute(kind8, 8), 0);
  pairs.Add(kind8, pieceEdge);
  EXPECT_EQ(TWSMUnfoldBendPlugs(l.innerBend, piece, 0, -1, 0, 4, &pairs), static_cast<int>(0x80004005u));
}

}  // namespace

}  // namespace bend_plug_markers_test
