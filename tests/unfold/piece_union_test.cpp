#include "unfold/piece_union.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "kernel_fixtures.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal_fixtures.h"
#include "unfold/bend_line_slicers.h"

namespace {

constexpr double kBendVolume = 7.5 * 3.141592653589793;

void PutMark(QZ_tag_t entity, std::vector<int> ints) {
  QZ_tag_t a = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(entity, TWGetTemporarySMIndexAttributeDef(), &a), 0);
  ASSERT_EQ(QZ_ATTRIB_set_ints(a, 0, static_cast<int>(ints.size()), ints.data()), 0);
}

// The body's edge along y at (x, z), 0 when none.
QZ_tag_t EdgeAlongY(QZ_tag_t body, double x, double z) {
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    const QZ_BOX_t b = ktest::Box(e);
    if (std::fabs(b.coord[0] - x) < 1e-7 && std::fabs(b.coord[3] - x) < 1e-7 && std::fabs(b.coord[2] - z) < 1e-7 &&
        std::fabs(b.coord[5] - z) < 1e-7 && b.coord[4] - b.coord[1] > 9.9)
      return e;
  }
  return 0;
}

// The bracket cut at both bend lines: the flange at z = 0, the bend, the flange at x = 2, and the
// outer edges on either side of each cut.
struct Sliced {
  smfix::LBracket l;
  QZ_tag_t flange1 = 0, bend = 0, flange2 = 0;
  QZ_tag_t cut1OnFlange = 0, cut1OnBend = 0, cut2OnBend = 0, cut2OnFlange = 0;
};
Sliced MakeSliced() {
  Sliced s;
  s.l = smfix::MakeLBracket();
  TAG_LIST bends, pieces;
  bends.add(s.l.outerBend);
  EXPECT_EQ(TWSMSliceBodyAtBendLines(bends, s.l.body, 1.0, 30, 1, &pieces), TW_OK);
  for (int piece : pieces.to_vector()) {
    const double v = kfix::Volume(piece);
    if (std::fabs(v - kBendVolume) < 1e-6) s.bend = piece;
    else if (EdgeAlongY(piece, 0, 0)) s.flange1 = piece;
    else s.flange2 = piece;
  }
  s.cut1OnFlange = EdgeAlongY(s.flange1, 0, 0);
  s.cut1OnBend = EdgeAlongY(s.bend, 0, 0);
  s.cut2OnBend = EdgeAlongY(s.bend, 2, 2);
  s.cut2OnFlange = EdgeAlongY(s.flange2, 2, 2);
  return s;
}

// The sliced bracket joined again by its paired faces: all pieces in one union glued along every
// pair, or, when that union is refused, one join at a time, each glued along its pairs first and
// in full when that fails. Whichever way, the bracket comes back the same.
TEST(PieceUnion, TheSlicedBracketIsJoinedAgainByFaces) {
  const struct {
    const char *name;
    bool unionRefused;        // the one union of all pieces
    int passesBeforeFailure;  // calls of the face join that run before one fails; -1: none fails
    int failures;             // face joins refused from then on
  } cases[] = {{"in one union, no face join needed", false, 0, 4},
               {"one join at a time, glued", true, -1, 0},
               {"first join in full", true, 0, 1},
               {"second join in full", true, 1, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Sliced s = MakeSliced();
    ASSERT_TRUE(s.flange1 && s.bend && s.flange2 && s.cut1OnFlange && s.cut1OnBend && s.cut2OnBend && s.cut2OnFlange);
    PutMark(s.cut1OnBend, {s.cut1OnFlange});
    PutMark(s.cut2OnFlange, {s.cut2OnBend});
    int base = s.flange1;
    TAG_LIST bendPieces, detached;
    detached.add(s.bend);
    detached.add(s.flange2);
    if (c.unionRefused) {
      ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2", QZ_ERROR_modelling_failure), 0);
    }
    if (c.passesBeforeFailure >= 0) {
      ASSERT_EQ(QZ_TEST_fail_after("QZ_FACE_boolean_2", c.passesBeforeFailure, QZ_ERROR_modelling_failure), 0);
    }
    for (int i = 1; i < c.failures; ++i)
      ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_boolean_2", QZ_ERROR_modelling_failure), 0);
    const int status = TWSMUniteUnfoldedPiecesByFaces(&base, &bendPieces, &detached, 0);
    ASSERT_EQ(QZ_TEST_clear_failures(), 0);
    ASSERT_EQ(status, TW_OK);
    EXPECT_NEAR(kfix::Volume(base), 200.0 + kBendVolume, 1e-9);
    // The L whole again: each piece's two layer faces stay apart (their ids differ), the side
    // faces at y = 0 and y = 10 are one each, and the two ends.
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, base).size(), 10u);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, base).size(), 24u);
    EXPECT_FALSE(kfix::Alive(s.bend));
    EXPECT_FALSE(kfix::Alive(s.flange2));
  }
}

TEST(PieceUnion, APieceWithoutAPairedFaceFailsAndLeavesTheModel) {
  Sliced s = MakeSliced();
  PutMark(s.cut1OnBend, {s.cut1OnFlange});
  const std::vector<QZ_tag_t> bodies = {s.flange1, s.bend, s.flange2};
  std::vector<double> volumes;
  std::vector<std::size_t> faces;
  for (QZ_tag_t b : bodies) {
    volumes.push_back(kfix::Volume(b));
    faces.push_back(kfix::Ask(QZ_BODY_ask_faces, b).size());
  }
  int base = s.flange1;
  TAG_LIST bendPieces, detached;
  detached.add(s.bend);
  detached.add(s.flange2);
  EXPECT_EQ(TWSMUniteUnfoldedPiecesByFaces(&base, &bendPieces, &detached, 0), TW_E_FAIL);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    ASSERT_TRUE(kfix::Alive(bodies[i]));
    EXPECT_NEAR(kfix::Volume(bodies[i]), volumes[i], 1e-9);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, bodies[i]).size(), faces[i]);
  }
  int n = 0;
  QZ_tag_t *marks = nullptr;
  ASSERT_EQ(QZ_ENTITY_ask_attribs(s.cut1OnBend, TWGetTemporarySMIndexAttributeDef(), &n, &marks), 0);
  QZ_MEMORY_free(marks);
  EXPECT_EQ(n, 1);
}

TEST(PieceUnion, AlignedPiecesAreUnitedWithTheBase) {
  // Both edges of each cut are marked with their partner, the alignment reading either.
  Sliced s = MakeSliced();
  PutMark(s.cut1OnBend, {s.cut1OnFlange});
  PutMark(s.cut1OnFlange, {s.cut1OnBend});
  PutMark(s.cut2OnFlange, {s.cut2OnBend});
  PutMark(s.cut2OnBend, {s.cut2OnFlange});
  int base = s.flange1;
  TAG_LIST bendPieces, detached;
  detached.add(s.bend);
  detached.add(s.flange2);
  ASSERT_EQ(TWSMUniteUnfoldedPieces(&base, &bendPieces, &detached), TW_OK);
  EXPECT_EQ(base, s.flange1);
  EXPECT_NEAR(kfix::Volume(base), 200.0 + kBendVolume, 1e-6);
}

void Shift(QZ_tag_t body, double x, double y, double z) {
  const QZ_VECTOR_t by{{x, y, z}};
  QZ_tag_t move = 0;
  ASSERT_EQ(QZ_TRANSF_create_translation(&by, &move), 0);
  ASSERT_EQ(QZ_BODY_transform(body, move, 1e-8), 0);
  (void)QZ_ENTITY_delete(1, &move);  // a transform left behind costs nothing
}

// As the unfold marks them: only the developed piece's edges name their partners on the cut
// pieces, which carry no marks. The partners' side of each pair is matched from the piece's mark
// or by the edges' run, and the pieces, set off their places, are snapped back.
TEST(PieceUnion, MarksOnTheDevelopedPieceAloneAlignBothNeighbours) {
  Sliced s = MakeSliced();
  QZ_BOX_t was = ktest::Box(s.flange1);
  for (QZ_tag_t piece : {s.bend, s.flange2}) {
    const QZ_BOX_t b = ktest::Box(piece);
    for (int k = 0; k < 3; ++k) {
      was.coord[k] = std::min(was.coord[k], b.coord[k]);
      was.coord[k + 3] = std::max(was.coord[k + 3], b.coord[k + 3]);
    }
  }
  PutMark(s.cut1OnBend, {s.cut1OnFlange, 0, 0, 0});
  PutMark(s.cut2OnBend, {s.cut2OnFlange, 0, 0, 0});
  Shift(s.bend, 1e-3, 0, 2e-3);
  Shift(s.flange2, 0.5, 0, -0.25);
  int base = s.flange1;
  TAG_LIST bendPieces, detached;
  bendPieces.add(s.flange2);
  detached.add(s.bend);
  ASSERT_EQ(TWSMUniteUnfoldedPieces(&base, &bendPieces, &detached), TW_OK);
  EXPECT_EQ(base, s.flange1);
  EXPECT_EQ(kfix::SolidRegions(base), 1);
  EXPECT_NEAR(kfix::Volume(base), 200.0 + kBendVolume, 1e-9);
  const QZ_BOX_t now = ktest::Box(base);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(now.coord[k], was.coord[k], 1e-6) << k;
}

// A cut piece no mark ties to a placed piece is united where it lies: with its neighbour it makes
// the part whole; set apart it would leave a second lump, and the union fails rather than drop it
// or hand the lumps on as the flat.
TEST(PieceUnion, APieceTiedToNoneIsUnitedWhereItLies) {
  const struct {
    const char *name;
    double shift;
    int status;
  } cases[] = {{"in place", 0, TW_OK}, {"set apart", 5, TW_E_FAIL}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Sliced s = MakeSliced();
    PutMark(s.cut1OnBend, {s.cut1OnFlange, 0, 0, 0});
    Shift(s.flange2, c.shift, 0, 0);
    int base = s.flange1;
    TAG_LIST bendPieces, detached;
    bendPieces.add(s.flange2);
    detached.add(s.bend);
    ASSERT_EQ(TWSMUniteUnfoldedPieces(&base, &bendPieces, &detached), c.status);
    if (c.status != TW_OK) continue;
    EXPECT_EQ(kfix::SolidRegions(base), 1);
    EXPECT_NEAR(kfix::Volume(base), 200.0 + kBendVolume, 1e-9);
  }
}

TEST(PieceUnion, ALoneDetachedPieceBecomesTheBase) {
  const smfix::Plate plate = smfix::MakePlate();
  int base = 0;
  TAG_LIST bendPieces, detached;
  detached.add(plate.body);
  ASSERT_EQ(TWSMUniteUnfoldedPieces(&base, &bendPieces, &detached), TW_OK);
  EXPECT_EQ(base, plate.body);
  int none = 0;
  TAG_LIST empty1, empty2;
  EXPECT_EQ(TWSMUniteUnfoldedPieces(&none, &empty1, &empty2), TW_OK);
  EXPECT_EQ(none, 0);
}

}  // namespace

namespace {

// Two 10 by 10 plates whose cut faces (at x = 5) stand `gap` apart; the bottom edges of the cut.
struct Gap {
  smfix::Plate target, piece;
  QZ_tag_t targetSide = 0, pieceSide = 0, targetEdge = 0, pieceEdge = 0;
};
Gap MakeGap(double gap) {
  Gap g;
  g.target = smfix::MakePlate(10, 10, 1);
  g.piece = smfix::MakePlate(10, 10, 1);
  QZ_tag_t move = 0;
  const QZ_VECTOR_t shift{{10 + gap, 0, 0}};
  EXPECT_EQ(QZ_TRANSF_create_translation(&shift, &move), 0);
  EXPECT_EQ(QZ_BODY_transform(g.piece.body, move, 1e-8), 0);
  g.targetSide = kbt::FaceAt(g.target.body, 0, 5);
  g.pieceSide = kbt::FaceAt(g.piece.body, 0, 5 + gap);
  g.targetEdge = smfix::CommonEdge(g.target.bottom, g.targetSide);
  g.pieceEdge = smfix::CommonEdge(g.piece.bottom, g.pieceSide);
  return g;
}

TEST(PieceKnit, EdgePrecisionsCoverSmallGapsOnly) {
  for (const auto &[gap, widened] : {std::pair{5e-7, true}, std::pair{2e-6, false}}) {
    SCOPED_TRACE(gap);
    Gap g = MakeGap(gap);
    ASSERT_NE(g.pieceEdge, 0);
    ASSERT_GE(TWSMMatchEdgePrecisionsAlongLoops(g.targetSide, g.pieceSide, g.targetEdge, g.pieceEdge), 0);
    for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, g.pieceSide)) {
      double precision = 0;
      ASSERT_EQ(QZ_EDGE_ask_precision(e, &precision), 0);
      if (widened) EXPECT_NEAR(precision, gap, 1e-9);
      else EXPECT_LT(precision, 1e-6);
    }
  }
}

// The preparation: both side faces of a marked cut lose their geometry and are listed, and the
// kernel pairs the cut's four edges; a mark whose partner is gone lists its own side face only,
// which keeps its geometry (the knit then refuses the pieces).
TEST(PieceKnit, PreparationDetachesTheFacingSidesAndPairsTheirEdges) {
  const struct {
    const char *name;
    bool partnerAlive;
    size_t sides;
    int pairs;
  } cases[] = {{"partner alive", true, 2, 4}, {"partner gone", false, 1, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Gap g = MakeGap(0.0);
    PutMark(g.pieceEdge, {c.partnerAlive ? static_cast<int>(g.targetEdge) : static_cast<int>(g.targetEdge) + 100000});
    TAG_LIST bodies, marked, sides;
    bodies.add(g.target.body);
    marked.add(g.piece.body);
    QZ_knit_pattern_t pattern{};
    int problems = -1;
    ASSERT_EQ(TWSMPrepareKnitAcrossMarkedEdges(bodies, marked, &sides, &pattern, &problems), TW_OK);
    TWKernelArray<QZ_tag_t> edges1(pattern.edges_1), edges2(pattern.edges_2);
    EXPECT_EQ(problems, 0);
    EXPECT_EQ(pattern.n_pairs, c.pairs);
    ASSERT_EQ(static_cast<size_t>(sides.count()), c.sides);
    EXPECT_EQ(sides[0], static_cast<int>(g.pieceSide));
    if (c.sides == 2) {
      EXPECT_EQ(sides[1], static_cast<int>(g.targetSide));
    }
    // The pattern pairs the edges of the two detached side faces, each with its counterpart.
    for (int i = 0; i < pattern.n_pairs; ++i) {
      const std::vector<QZ_tag_t> own = kfix::Ask(QZ_FACE_ask_edges, g.pieceSide),
                                  facing = kfix::Ask(QZ_FACE_ask_edges, g.targetSide);
      const bool first = kbt::Contains(own, edges1[i]) || kbt::Contains(facing, edges1[i]);
      const bool second = kbt::Contains(own, edges2[i]) || kbt::Contains(facing, edges2[i]);
      EXPECT_TRUE(first && second) << i;
      EXPECT_NE(kbt::Contains(own, edges1[i]), kbt::Contains(own, edges2[i])) << i;
    }
    if (!c.partnerAlive) {
      TAG_LIST pieces, more;
      more.add(g.piece.body);
      EXPECT_EQ(TWSMKnitUnfoldedPieces(g.target.body, &pieces, &more), TW_E_FAIL);
      EXPECT_NEAR(kfix::Volume(g.piece.body), 100.0, 1e-9);
      EXPECT_NEAR(kfix::Volume(g.target.body), 100.0, 1e-9);
    }
  }
}

TEST(PieceKnit, AFailedKnitLeavesTheModelAndThePieceList) {
  Gap g = MakeGap(0.0);
  PutMark(g.pieceEdge, {g.targetEdge});
  TAG_LIST pieces, more;
  more.add(g.piece.body);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_find_knit_pattern", QZ_ERROR_modelling_failure), 0);
  EXPECT_EQ(TWSMKnitUnfoldedPieces(g.target.body, &pieces, &more), TW_E_FAIL);
  QZ_TEST_clear_failures();
  EXPECT_EQ(pieces.valid_count(), 0);
  // The side faces got their geometry back with the rollback.
  for (QZ_tag_t f : {g.targetSide, g.pieceSide}) {
    QZ_tag_t surface = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(f, &surface), 0);
    EXPECT_NE(surface, 0);
  }
  EXPECT_NEAR(kfix::Volume(g.piece.body), 100.0, 1e-9);
}

TEST(PieceKnit, TheSlicedBracketIsKnitAcrossSmallGapsOnly) {
  for (const auto &[gap, knits] : {std::pair{5e-7, true}, std::pair{2e-6, false}}) {
    SCOPED_TRACE(gap);
    Sliced s = MakeSliced();
    PutMark(s.cut1OnBend, {s.cut1OnFlange});
    PutMark(s.cut2OnFlange, {s.cut2OnBend});
    QZ_tag_t move = 0;
    const QZ_VECTOR_t shift{{0, 0, gap}};
    ASSERT_EQ(QZ_TRANSF_create_translation(&shift, &move), 0);
    ASSERT_EQ(QZ_BODY_transform(s.flange2, move, 1e-8), 0);
    double before = 0;
    ASSERT_EQ(QZ_EDGE_ask_precision(s.cut2OnFlange, &before), 0);
    TAG_LIST pieces, more;
    more.add(s.bend);
    more.add(s.flange2);
    const int status = TWSMKnitUnfoldedPieces(s.flange1, &pieces, &more);
    if (knits) {
      ASSERT_EQ(status, TW_OK);
      EXPECT_NEAR(kfix::Volume(s.flange1), 200.0 + kBendVolume, 1e-4);
      EXPECT_EQ(kfix::TypeOf(s.flange1), QZ_BODY_type_solid_c);
    } else {
      EXPECT_EQ(status, TW_E_FAIL);
      EXPECT_EQ(pieces.valid_count(), 0);
      double after = 0;
      ASSERT_EQ(QZ_EDGE_ask_precision(s.cut2OnFlange, &after), 0);
      EXPECT_EQ(after, before);
      for (QZ_tag_t b : {s.flange1, s.bend, s.flange2}) ASSERT_TRUE(kfix::Alive(b));
      EXPECT_NEAR(kfix::Volume(s.flange2), 100.0, 1e-9);
    }
  }
}

TEST(PieceKnit, TheSheetOrientationCheck) {
  const smfix::Plate plate = smfix::MakePlate();
  int ok = 1;
  ASSERT_EQ(TWSMCheckSheetOrientation(plate.body, &ok), TW_OK);
  EXPECT_EQ(ok, 1);
}

}  // namespace
