// The successors the tracked cut records for the bend lines it runs along: the edge that stands
// in a line's place on the flange or base beside it, whichever piece kept the line's own tag;
// and the cut by face removal, which must not heal a bend between two sides back into the flat.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "drs_fixtures.h"
#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "unfold/bend_cut.h"
#include "unfold/bend_line_slicers.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"

namespace tracked_cut_successors_test {

namespace {

// A bend line, a flat face beside it and where the line lies.
struct Line {
  QZ_tag_t edge, flat;
  double ends[6];
};

bool SamePlace(const double a[6], const double b[6]) {
  const auto gap = [](const double *p, const double *q) { return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]); };
  return (gap(a, b) < 1e-9 && gap(a + 3, b + 3) < 1e-9) || (gap(a, b + 3) < 1e-9 && gap(a + 3, b) < 1e-9);
}

TEST(TrackedCut, EachBendLineLeadsToTheEdgeInItsPlaceOnTheFlatBesideIt) {
  const foldfix::UChannel u = foldfix::MakeChannel(10, 10, 10, 10);
  std::vector<Line> lines;
  for (QZ_tag_t bend : {u.outerBendA, u.innerBendA, u.outerBendB, u.innerBendB}) {
    TAG_LIST n1, n2, g1, g2;
    ASSERT_TRUE(TWSMGroupCollinearEdgesOfFace(nullptr, bend, &n1, &n2, &g1, &g2).Success());
    ASSERT_EQ(TWSMImprintLinesAtBendEdgeVertices(bend, g1, g2, 1.0, nullptr), TW_OK);
  }
  for (QZ_tag_t bend : {u.outerBendA, u.innerBendA, u.outerBendB, u.innerBendB})
    for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, bend)) {
      const int flat = TWSMGetOtherFaceOfEdge(e, bend);
      if (!flat || !TWSMHasSMFaceAttribute(flat, nullptr)) continue;
      Line l{e, static_cast<QZ_tag_t>(flat), {}};
      ASSERT_TRUE(TWSMGetEdgeEndPoints(e, l.ends));
      lines.push_back(l);
    }
  ASSERT_EQ(lines.size(), 8u);  // two lines on each layer of each bend

  TAG_LIST bends, cut;
  bends.add(u.outerBendA);
  bends.add(u.outerBendB);
  TWSMSplitEdgeMap split;
  ASSERT_EQ(TWSMSliceBodyAtBendLinesTracked(u.body, bends, 1.0, 30, 4, &cut, &split), TW_OK);
  ASSERT_EQ(cut.valid_count(), 5);
  int moved = 0;  // lines whose own tag went with the bend's piece
  for (const Line &l : lines) {
    if (kfix::Alive(l.edge) && TWSMIsFaceOfEdge(l.edge, l.flat)) continue;
    ++moved;
    ASSERT_TRUE(split.count(l.edge)) << l.edge;
    const int successor = split.at(l.edge);
    EXPECT_TRUE(TWSMIsFaceOfEdge(successor, l.flat)) << l.edge;
    double ends[6];
    ASSERT_TRUE(TWSMGetEdgeEndPoints(successor, ends));
    EXPECT_TRUE(SamePlace(ends, l.ends)) << l.edge;
  }
  // The kernel keeps some lines' tags on the bends' pieces: the case this looks after arises.
  EXPECT_GT(moved, 0);
}

}  // namespace

namespace {

// When the part's own tag went with a bend's piece, the piece kept beside it takes the tag over
// and comes back with new edge tags: a developed piece's mark that named one of its edges then
// names the edge in its place on the part.
TEST(TrackedCut, MarksNamingTheKeptPieceFollowItOntoThePart) {
  const foldfix::UChannel u = foldfix::MakeChannel(56, 28, 18, 20);
  std::vector<TWSMID> ids;
  TAG_LIST bends, cut, layer1;
  for (QZ_tag_t bend : {u.outerBendA, u.innerBendA, u.outerBendB, u.innerBendB}) {
    TAG_LIST n1, n2, g1, g2;
    ASSERT_TRUE(TWSMGroupCollinearEdgesOfFace(nullptr, bend, &n1, &n2, &g1, &g2).Success());
    ASSERT_EQ(TWSMImprintLinesAtBendEdgeVertices(bend, g1, g2, 1.0, nullptr), TW_OK);
    layer1.add(static_cast<int>(bend));
  }
  ASSERT_EQ(TWSMBendIdsOfFaces(layer1, &ids), TW_OK);
  bends.add(u.outerBendA);
  bends.add(u.outerBendB);
  TWSMSplitEdgeMap split;
  ASSERT_EQ(TWSMSliceBodyAtBendLinesTracked(u.body, bends, 1.0, 30, 4, &cut, &split), TW_OK);
  TAG_LIST onPart;
  ASSERT_TRUE(TWSMConvertIDtoFace(u.body, ids.front(), &onPart));
  TAG_LIST onPartB;
  ASSERT_TRUE(TWSMConvertIDtoFace(u.body, ids.back(), &onPartB));
  ASSERT_GT(onPart.valid_count() + onPartB.valid_count(), 0) << "the part's tag stayed off the bends' pieces";
  // The piece that takes the tag over is the first kept one; a developed piece names its edges.
  QZ_tag_t kept = 0;
  for (int piece : cut.to_vector()) {
    if (piece == static_cast<int>(u.body)) continue;
    bool bend = false;
    for (const TWSMID &id : ids) {
      TAG_LIST faces;
      ASSERT_TRUE(TWSMConvertIDtoFace(piece, id, &faces));
      bend = bend || faces.valid_count() > 0;
    }
    if (!bend) {
      kept = piece;
      break;
    }
  }
  ASSERT_NE(kept, 0);
  // Every edge of the kept piece is named by a mark of the developed piece.
  const std::vector<QZ_tag_t> keptEdges = kfix::Ask(QZ_BODY_ask_edges, kept);
  const QZ_tag_t developed = kbt::Block(1, 1, 1, 100, 100, 100);
  const QZ_tag_t owner = kfix::Ask(QZ_BODY_ask_edges, developed).front();
  TAG_LIST marked;
  marked.add(static_cast<int>(developed));
  std::vector<std::vector<double>> places;
  std::vector<QZ_tag_t> marks;
  for (QZ_tag_t e : keptEdges) {
    double ends[6];
    ASSERT_TRUE(TWSMGetEdgeEndPoints(e, ends));
    places.emplace_back(ends, ends + 6);
    const int ints[4] = {static_cast<int>(e), 0, 0, 7};
    QZ_tag_t mark = 0;
    ASSERT_EQ(QZ_ATTRIB_create_empty(owner, TWGetTemporarySMIndexAttributeDef(), &mark), 0);
    ASSERT_EQ(QZ_ATTRIB_set_ints(mark, 0, 4, ints), 0);
    marks.push_back(mark);
  }
  ASSERT_EQ(TWSMSetBendPiecesAside(u.body, ids, &cut, 0, &marked), TW_OK);
  ASSERT_FALSE(kfix::Alive(kept));
  int renamed = 0;  // edges the take-over gave new tags
  for (std::size_t i = 0; i < marks.size(); ++i) {
    int n = 0;
    int *ints = nullptr;
    ASSERT_EQ(QZ_ATTRIB_ask_ints(marks[i], 0, &n, &ints), 0);
    const std::vector<int> now(ints, ints + n);
    QZ_MEMORY_free(ints);
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(now[3], 7);  // only the partner changes
    renamed += now[0] != static_cast<int>(keptEdges[i]);
    QZ_tag_t body = 0;
    ASSERT_EQ(QZ_EDGE_ask_body(now[0], &body), 0) << "mark " << i << " names no live edge";
    EXPECT_EQ(body, u.body);
    double ends[6];
    ASSERT_TRUE(TWSMGetEdgeEndPoints(now[0], ends));
    EXPECT_TRUE(SamePlace(ends, places[i].data()));
  }
  EXPECT_GT(renamed, 0);
}

}  // namespace

namespace {

// The line of the edge as a straight degree-1 B-curve over [0, 1].
QZ_tag_t StraightSpline(QZ_tag_t edge) {
  double ends[6];
  EXPECT_TRUE(TWSMGetEdgeEndPoints(edge, ends));
  return kbt::BCurve(1, std::vector<double>(ends, ends + 6), {0, 1}, {2, 2});
}

// The flat of the bracket on a general surface (version 4), its bend's lines on the moving
// flange's side made straight free-form curves, as a development may leave them. Removing the
// bend's faces healed the gap back into one piece holding the whole flat, which was reported as
// the cut (and the rebend then united the refolded bend with the flat). The bend lies between two
// sides, so it is sliced instead; whatever comes of that, the flat is not handed on uncut.
TEST(SplitAtFaces, ABendBetweenTwoSidesOnFreeFormLinesIsNotHealedBackIntoOnePiece) {
  const smfix::LBracket l = drsfix::MakeDRSLBracket();
  TWSMID bendId{}, otherId{};
  ASSERT_EQ(TWSMGetSMID(l.outerBend, &bendId), 0);
  ASSERT_EQ(TWSMGetSMID(l.innerBend, &otherId), 0);
  const int32_t bends[1] = {l.outerBend};
  ASSERT_EQ(ZB_api_unbend(l.body, l.outerFlat1, 1.0, bends, 1, 4, 1, 0, 0), 0);
  TAG_LIST layer1, layer2;
  ASSERT_TRUE(TWSMConvertIDtoFace(l.body, bendId, &layer1));
  ASSERT_TRUE(TWSMConvertIDtoFace(l.body, otherId, &layer2));
  ASSERT_EQ(layer1.valid_count(), 1);
  ASSERT_EQ(layer2.valid_count(), 1);
  int replaced = 0;
  for (const TAG_LIST *layer : {&layer1, &layer2})
    for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, layer->to_vector().front())) {
      const int across = TWSMGetOtherFaceOfEdge(e, layer->to_vector().front());
      if (!across || !TWSMHasSMFaceAttribute(across, nullptr)) continue;
      double ends[6];
      ASSERT_TRUE(TWSMGetEdgeEndPoints(e, ends));
      if (ends[0] < 1) continue;  // the stationary side's line stays a line
      const QZ_tag_t curve = StraightSpline(e);
      ASSERT_EQ(QZ_TOPOL_detach_geom(1, &e), 0);
      ASSERT_EQ(QZ_EDGE_attach_curves(1, &e, &curve), 0);
      ++replaced;
    }
  ASSERT_EQ(replaced, 2);
  TAG_LIST pieces, removed;
  const int status = TWSMSplitBodiesAtFaces(l.body, layer1, layer2, &pieces, 0, 1.0, 30, 1, &removed);
  if (status != TW_OK) return;  // refused: the rebend fails and its export restores the part
  double total = 0;
  for (int piece : pieces.to_vector()) total += kfix::Volume(piece);
  EXPECT_EQ(pieces.valid_count(), 2);
  EXPECT_NEAR(total, 200, 1e-4);  // the two flanges without the developed bend
}

}  // namespace

}  // namespace tracked_cut_successors_test
