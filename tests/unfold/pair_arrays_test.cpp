/*
 * Checks the pair arrays that link old edges to new ones, and the unfolding steps that depend on
 * them. The lookups come first, then a sheet made from a face fills in the second values of its
 * pairs. Later tests hand over ready pairs to place a flat boundary on the XY plane, to carry
 * marks from old edges to new ones, and to move bodies until paired edges meet. Throughout, first
 * is the old edge and second its counterpart.
 */
#include "unfold/pair_arrays.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/flat_pattern_marker.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal_fixtures.h"
#include "unfold/kernel_transform.h"
#include "unfold/sheet_face_repair.h"

namespace pair_arrays_test {

namespace {

using kfix::Ask;

TEST(PairArrays, LookupsAnswerTheFirstMatch) {
  TWTagPairArray pairs;
  EXPECT_EQ(TWPairArrayFindByFirst(&pairs, 5), -1);
  pairs.Add(5, 50);
  pairs.Add(6, 60);
  pairs.Add(5, 51);
  EXPECT_EQ(TWPairArrayFindByFirst(&pairs, 5), 0);
  EXPECT_EQ(TWPairArrayFindBySecond(&pairs, 51), 2);
  // Here 5 was stored as a first value only, so a search among the second values must miss it.
  EXPECT_EQ(TWPairArrayFindBySecond(&pairs, 5), -1);
  TWIdentPairArray idents;
  idents.Add(7, 70);
  EXPECT_EQ(TWPairArrayFindBySecond(&idents, 70), 0);
}

TEST(PairArrays, SheetOfAFaceMatchesEveryEdge) {
  const smfix::Plate plate = smfix::MakePlate();
  std::vector<QZ_tag_t> edges = Ask(QZ_FACE_ask_edges, plate.top);
  ASSERT_EQ(edges.size(), 4u);
  TWTagPairArray pairs;
  // Adding the edges backwards, with 0 as their counterpart, shows that they are matched by where
  // they lie and not by their order in the list.
  for (auto it = edges.rbegin(); it != edges.rend(); ++it) pairs.Add(*it, 0);
  QZ_tag_t sheet = 0;
  ASSERT_EQ(TWSMMakeSheetFromFaceWithEdgeMap(plate.top, &sheet, &pairs), 1);
  const std::vector<QZ_tag_t> sheetEdges = Ask(QZ_BODY_ask_edges, sheet);
  for (std::int32_t i = 0; i < pairs.GetSize(); ++i) {
    const TWIntPair p = *pairs.ElementAt(i);
    EXPECT_TRUE(kbt::Contains(sheetEdges, p.second));
    EXPECT_TRUE(TWSMAreEdgesCoincident(p.first, p.second));
  }
  // One pair more than the sheet has edges: no match is tried.
  pairs.Add(edges.front(), 0);
  QZ_tag_t second = 0;
  EXPECT_EQ(TWSMMakeSheetFromFaceWithEdgeMap(plate.top, &second, &pairs), 0);
  // Index 4 is the surplus fifth pair; its second value must remain 0 when the call gives up.
  EXPECT_EQ(pairs.ElementAt(4)->second, 0);
}

TEST(PairArrays, AWireMadeFaceIsPlacedOnTheXYPlane) {
  // Counter-clockwise and clockwise about +z: the second is turned over, not mended.
  for (bool clockwise : {false, true}) {
    SCOPED_TRACE(clockwise);
    std::vector<std::array<double, 3>> square = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}};
    if (clockwise) std::reverse(square.begin(), square.end());
    const kbt::PolygonSheet w = kbt::MakePolygonSheet(square);
    // Set to -1 so that the 0 read back is known to be the kernel's answer: the face has no
    // surface until it is placed.
    QZ_tag_t surface = -1;
    ASSERT_EQ(QZ_FACE_ask_surf(w.face, &surface), 0);
    EXPECT_EQ(surface, 0);
    TWTagPairArray pairs;
    for (QZ_tag_t e : w.edges) pairs.Add(e, e);
    ASSERT_NE(TWSMPlaceFlatBoundaryOnXYPlane(w.sheet, &pairs), 0);
    EXPECT_EQ(pairs.GetSize(), 4);
    QZ_logical_t orientation = QZ_LOGICAL_true;
    ASSERT_EQ(QZ_FACE_ask_oriented_surf(w.face, &surface, &orientation), 0);
    QZ_PLANE_sf_t plane{};
    ASSERT_EQ(QZ_PLANE_ask(surface, &plane), 0);
    EXPECT_NEAR(plane.basis_set.location.coord[2], 0.0, 1e-12);
    EXPECT_NEAR(plane.basis_set.axis.coord[2], 1.0, 1e-12);
    // The plane's axis points to +z in both cases, so a clockwise boundary shows in the face's
    // orientation flag instead. The area must come out as 4 * 3 = 12 either way.
    EXPECT_EQ(orientation, clockwise ? QZ_LOGICAL_false : QZ_LOGICAL_true);
    TWSheetFaceFaults faults;
    ASSERT_EQ(TWSMCheckSheetFace(w.face, &faults), 0);
    EXPECT_TRUE(faults.Empty());
    EXPECT_NEAR(kbt::Area(w.face), 12.0, 1e-9);
  }
}

// Gathers the integers in field 0 of the temporary index attributes on an entity, joined into one
// list. An entity without such attributes gives an empty list.
std::vector<int> IndexValues(QZ_tag_t entity) {
  std::vector<int> values;
  int n = 0;
  QZ_tag_t *attributes = nullptr;
  EXPECT_EQ(QZ_ENTITY_ask_attribs(entity, TWGetTemporarySMIndexAttributeDef(), &n, &attributes), 0);
  for (int i = 0; i < n; ++i) {
    int count = 0;
    int *ints = nullptr;
    EXPECT_EQ(QZ_ATTRIB_ask_ints(attributes[i], 0, &count, &ints), 0);
    values.insert(values.end(), ints, ints + count);
    QZ_MEMORY_free(ints);
  }
  QZ_MEMORY_free(attributes);
  return values;
}

TEST(PairArrays, EdgeMarksFollowTheNewEdges) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t mold = smfix::CommonEdge(l.outerFlat1, l.outerBend);
  const QZ_tag_t end = smfix::CommonEdge(l.outerFlat1, l.end1);
  // A mark of 1 stays behind on the old edge, while a mark of 2 is copied to the new one. The
  // bracket serves both passes, so the second puts 2 on an edge already given 1; the plate is made
  // anew, so its edges start without index values.
  for (const auto &[value, copied] : {std::pair{1, false}, std::pair{2, true}}) {
    SCOPED_TRACE(value);
    const smfix::Plate plate = smfix::MakePlate();
    const std::vector<QZ_tag_t> fresh = Ask(QZ_FACE_ask_edges, plate.top);
    ASSERT_EQ(TWSMPutFlatPatternAttribute(mold, value), 0);
    TWTagPairArray pairs;
    pairs.Add(mold, fresh[0]);
    pairs.Add(end, fresh[1]);
    ASSERT_EQ(TWSMCarryEdgeMarksToNewEdges(l.outerFlat1, &pairs), TW_OK);
    int read = 0;
    EXPECT_EQ(TWSMHasFlatPatternAttribute(fresh[0], &read) != 0, copied);
    if (copied) {
      EXPECT_EQ(read, value);
    }
    // The mold edge meets the bend across the face: its chain there is itself. The end edge
    // meets a side face, which gets nothing.
    EXPECT_EQ(IndexValues(fresh[0]), (std::vector<int>{mold}));
    EXPECT_TRUE(IndexValues(fresh[1]).empty());
  }
}

QZ_BOX_t Box(QZ_tag_t body) {
  QZ_BOX_t b{};
  EXPECT_EQ(QZ_TOPOL_find_box(body, &b), 0);
  return b;
}

// The moved bracket must return to where the fixed one stands, judged by its bounding box. The old
// edge is always on the outer layer; in the second pass its partner is on the inner layer, so
// laying the two edges on each other would leave the body off by the sheet's thickness.
TEST(PairArrays, BodiesAreAlignedByAnEdgePair) {
  const smfix::LBracket fixed = smfix::MakeLBracket();
  const QZ_tag_t oldEdge = smfix::CommonEdge(fixed.outerFlat1, fixed.outerBend);
  const QZ_BOX_t target = Box(fixed.body);
  // The moved copy is found by its edge on the same layer, and by its other-layer edge.
  for (bool otherLayer : {false, true}) {
    SCOPED_TRACE(otherLayer);
    const smfix::LBracket moved = smfix::MakeLBracket();
    ASSERT_EQ(TWTransformBodyByTmat(moved.body, foldfix::SomeMotion(0.8, 4.0)), 0);
    TWTagPairArray pairs;
    pairs.Add(oldEdge, otherLayer ? smfix::CommonEdge(moved.innerFlat1, moved.innerBend)
                                  : smfix::CommonEdge(moved.outerFlat1, moved.outerBend));
    TAG_LIST bodies;
    bodies.add(moved.body);
    ASSERT_NE(TWSMAlignBodiesByEdgePair(oldEdge, &pairs, bodies), 0);
    const QZ_BOX_t box = Box(moved.body);
    // Six coordinates within 1e-7 fix the box's place and extent, which also catches a body
    // brought back with the wrong turn.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], target.coord[i], 1e-7);
  }
  TWTagPairArray none;
  TAG_LIST bodies;
  // With neither a pair for the edge nor a body to move, the answer is 0, which is failure here,
  // unlike the calls above that return TW_OK.
  EXPECT_EQ(TWSMAlignBodiesByEdgePair(oldEdge, &none, bodies), 0);
}

}  // namespace

}  // namespace pair_arrays_test
