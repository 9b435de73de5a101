/*
 * Checks that a piece cut from a body is moved back against it by the marks on their edges, and
 * that a loop of edges can be collected from a starting point. MakeCut sets two plates side by
 * side and turns one slightly away. Each alignment test then ties edges together through PutMark,
 * runs the alignment and uses Gap to measure how far paired vertices lie apart. The tests differ
 * in what the marks hold and which layer carries them, since that decides whether and how the
 * piece moves.
 */
#include "unfold/piece_alignment.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal_fixtures.h"
#include "unfold/kernel_transform.h"

namespace piece_alignment_test {

namespace {

// The first integer is the partner edge's tag; two more, where given, name the partner vertices
// for this edge's first and second vertex.
void PutMark(QZ_tag_t entity, std::vector<int> ints) {
  QZ_tag_t a = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(entity, TWGetTemporarySMIndexAttributeDef(), &a), 0);
  ASSERT_EQ(QZ_ATTRIB_set_ints(a, 0, static_cast<int>(ints.size()), ints.data()), 0);
}

double Gap(QZ_tag_t u, QZ_tag_t v) {
  double a[3], b[3];
  EXPECT_EQ(TWGetVertexPoint(u, a), 0);
  EXPECT_EQ(TWGetVertexPoint(v, b), 0);
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// A 10 by 10 plate and a second one beside it at x = 5, cut apart there and turned a little
// off; the bottom edges of the two cut faces.
struct Cut {
  smfix::Plate target, piece;
  QZ_tag_t targetSide = 0, pieceSide = 0, targetEdge = 0, pieceEdge = 0;
  QZ_tag_t v[2] = {0, 0}, w[2] = {0, 0};
};
Cut MakeCut(double turn) {
  Cut c;
  c.target = smfix::MakePlate(10, 10, 1);
  c.piece = smfix::MakePlate(10, 10, 1);
  // Each plate spans -5 to 5 in x, so the shift by 10 puts the piece at 5 to 15, with its low side
  // on the target's high side.
  EXPECT_EQ(
      TWTransformBodyByTmat(c.piece.body, TWMathMakeTmat(TWMathIdentityMatrix3(), TWVector3{10, 0, 0}, 1.0, 0, 0, 0)),
      0);
  c.targetSide = kbt::FaceAt(c.target.body, 0, 5);
  c.pieceSide = kbt::FaceAt(c.piece.body, 0, 5);
  c.targetEdge = smfix::CommonEdge(c.target.bottom, c.targetSide);
  c.pieceEdge = smfix::CommonEdge(c.piece.bottom, c.pieceSide);
  EXPECT_EQ(QZ_EDGE_ask_vertices(c.targetEdge, c.v), 0);
  EXPECT_EQ(QZ_EDGE_ask_vertices(c.pieceEdge, c.w), 0);
  // Which piece vertex lies at which target vertex, before the turn.
  if (Gap(c.v[0], c.w[0]) > Gap(c.v[0], c.w[1])) std::swap(c.w[0], c.w[1]);
  // The skewed axis moves the two ends of the cut edge by different amounts: a turn of 1e-4 shifts
  // the end at y = 5 by about 2e-4 and the end at y = -5 by about 1.5e-4.
  const TWTmat off = TWMathRotationTmat(TWPoint3{5, 0, 0.5}, TWVector3{0.3, 1, 0.2}, turn);
  EXPECT_EQ(TWTransformBodyByTmat(c.piece.body, off), 0);
  return c;
}

TEST(PieceAlignment, APieceTurnedOffItsPartnerIsSnappedBack) {
  // The target edge's mark names the piece's vertices in its own order, or crosswise.
  for (bool crosswise : {false, true}) {
    SCOPED_TRACE(crosswise);
    Cut c = MakeCut(1e-4);
    ASSERT_GT(Gap(c.v[0], c.w[0]), 1e-5);
    // v[i] meets w[i]; the slots follow the target edge's own vertex order.
    QZ_tag_t tv[2];
    ASSERT_EQ(QZ_EDGE_ask_vertices(c.targetEdge, tv), 0);
    const QZ_tag_t partnerOf0 = tv[0] == c.v[0] ? c.w[0] : c.w[1];
    const QZ_tag_t partnerOf1 = tv[0] == c.v[0] ? c.w[1] : c.w[0];
    // Crosswise, tv[0] is paired with the vertex from the far end, 10 away, so the piece passes
    // only if the slots outweigh nearness.
    if (crosswise)
      PutMark(c.targetEdge, {c.pieceEdge, partnerOf1, partnerOf0});
    else
      PutMark(c.targetEdge, {c.pieceEdge, partnerOf0, partnerOf1});
    PutMark(c.pieceEdge, {c.targetEdge, 0, 0});
    TAG_LIST pieces;
    pieces.add(c.piece.body);
    ASSERT_GE(TWSMAlignPiecesToBody(c.target.body, &pieces), 0);
    // The vertices the marks pair up meet.
    EXPECT_LT(Gap(tv[0], crosswise ? partnerOf1 : partnerOf0), 1e-9);
    EXPECT_LT(Gap(tv[1], crosswise ? partnerOf0 : partnerOf1), 1e-9);
    // The volume stays 10 * 10 * 1, so the piece was moved rigidly and not joined to the target.
    EXPECT_NEAR(kfix::Volume(c.piece.body), 100.0, 1e-9);
  }
}

TEST(PieceAlignment, WithoutVertexMarksTheEdgesOrientationDecides) {
  Cut c = MakeCut(1e-4);
  PutMark(c.targetEdge, {c.pieceEdge});
  PutMark(c.pieceEdge, {c.targetEdge});
  TAG_LIST pieces;
  pieces.add(c.piece.body);
  ASSERT_GE(TWSMAlignPiecesToBody(c.target.body, &pieces), 0);
  // MakeCut ordered w against v before the turn, so equal indices are the ends that once
  // coincided.
  EXPECT_LT(Gap(c.v[0], c.w[0]), 1e-9);
  EXPECT_LT(Gap(c.v[1], c.w[1]), 1e-9);
}

TEST(PieceAlignment, APieceMarkedOnLayerTwoOnlyStays) {
  Cut c = MakeCut(1e-4);
  const QZ_tag_t topTarget = smfix::CommonEdge(c.target.top, c.targetSide);
  const QZ_tag_t topPiece = smfix::CommonEdge(c.piece.top, c.pieceSide);
  PutMark(topTarget, {topPiece});
  PutMark(topPiece, {topTarget});
  // The gap left by the turn is kept as the reference: the call must succeed and still not close
  // it.
  const double before = Gap(c.v[0], c.w[0]);
  TAG_LIST pieces;
  pieces.add(c.piece.body);
  ASSERT_EQ(TWSMAlignPiecesToBody(c.target.body, &pieces), TW_OK);
  EXPECT_NEAR(Gap(c.v[0], c.w[0]), before, 1e-12);
}

TEST(PieceAlignment, LoopWalkedFromAPointAlongAnEdge) {
  const smfix::Plate plate = smfix::MakePlate(10, 10, 1);
  // q0 and `along` are the two ends of one bottom edge, while `nowhere` is the middle of the face,
  // where no edge from q0 leads. That case counts as success with both lists empty.
  const double q0[3] = {-5, -5, 0}, along[3] = {5, -5, 0}, nowhere[3] = {0, 0, 0};
  TAG_LIST edges, vertices;
  ASSERT_EQ(TWSMCollectLoopFromPointAndDirection(plate.bottom, q0, along, 1e-5, &edges, &vertices), TW_OK);
  EXPECT_EQ(edges.valid_count(), 4);
  EXPECT_EQ(vertices.valid_count(), 4);
  TAG_LIST none, noVertices;
  ASSERT_EQ(TWSMCollectLoopFromPointAndDirection(plate.bottom, q0, nowhere, 1e-5, &none, &noVertices), TW_OK);
  EXPECT_EQ(none.valid_count(), 0);
  EXPECT_EQ(noVertices.valid_count(), 0);
}

}  // namespace

}  // namespace piece_alignment_test
