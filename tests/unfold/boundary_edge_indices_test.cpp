/*
 * Checks the temporary index marks that tie the edges of developed bend pieces together. A mark
 * holds four integers: the edge it is keyed to, one vertex for each end, and the bend face across
 * the edge or 0. Marking writes them from an array of old and new edge pairs, linking turns a key
 * shared by two pieces into a direct reference from one piece's edge to the other's, and remapping
 * swaps keys found in a split map. Only the marking tests run that first step; the others write
 * marks by hand with PutMark, so linking and remapping are tried on their own. Marks reads the
 * outcome back.
 */
#include "unfold/boundary_edge_indices.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "moniker/flat_pattern_marker.h"
#include "sheetmetal/layer_edge_geometry.h"
#include "unfold/bend_cut.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal_fixtures.h"
#include "unfold/pair_arrays.h"

namespace boundary_edge_indices_test {

namespace {

using kfix::Ask;
using smfix::CommonEdge;

// The integers of every temporary index mark on the entity, mark by mark.
std::vector<std::vector<int>> Marks(QZ_tag_t entity) {
  std::vector<std::vector<int>> out;
  // The lambda copies the tags into a vector so that the kernel's array can be freed before the
  // loop starts. An entity without marks gives n = 0 and an empty result.
  for (QZ_tag_t a : [&] {
         int n = 0;
         QZ_tag_t *attributes = nullptr;
         EXPECT_EQ(QZ_ENTITY_ask_attribs(entity, TWGetTemporarySMIndexAttributeDef(), &n, &attributes), 0);
         std::vector<QZ_tag_t> v(attributes, attributes + n);
         QZ_MEMORY_free(attributes);
         return v;
       }()) {
    int n = 0;
    int *ints = nullptr;
    EXPECT_EQ(QZ_ATTRIB_ask_ints(a, 0, &n, &ints), 0);
    // Copied before the free below, since the integers belong to a kernel allocation.
    out.emplace_back(ints, ints + n);
    QZ_MEMORY_free(ints);
  }
  return out;
}

// A failed ASSERT here leaves only this helper; the calling test carries on without the mark.
void PutMark(QZ_tag_t entity, std::vector<int> ints) {
  QZ_tag_t a = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(entity, TWGetTemporarySMIndexAttributeDef(), &a), 0);
  ASSERT_EQ(QZ_ATTRIB_set_ints(a, 0, static_cast<int>(ints.size()), ints.data()), 0);
}

TEST(BoundaryEdgeIndices, AnEmptyPairArrayMarksNothing) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TWTagPairArray none;
  EXPECT_EQ(TWSMMarkBoundaryEdgeIndices(l.outerBend, &none), TW_OK);
  // Looks at the edges of the whole body, not just the bend's, so a stray mark elsewhere would
  // show too.
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, l.body)) EXPECT_TRUE(Marks(e).empty());
}

TEST(BoundaryEdgeIndices, PieceEdgesAreKeyedToTheEdgesTheyStandFor) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t mold1 = CommonEdge(l.outerFlat1, l.outerBend), mold2 = CommonEdge(l.outerFlat2, l.outerBend);
  // The developed piece stands in for the bend face: a sheet of it, its edges paired.
  TWTagPairArray pairs;
  // The 0 is a placeholder: building the sheet fills in the new edge as the second of each pair.
  for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, l.outerBend)) pairs.Add(e, 0);
  QZ_tag_t piece = 0;
  ASSERT_EQ(TWSMMakeSheetFromFaceWithEdgeMap(l.outerBend, &piece, &pairs), 1);
  // The values 2 and 1 lie on either side of the limit for carrying the marker over, so one mold
  // edge passes it on and the other does not.
  ASSERT_EQ(TWSMPutFlatPatternAttribute(mold1, 2), 0);
  ASSERT_EQ(TWSMPutFlatPatternAttribute(mold2, 1), 0);
  ASSERT_EQ(TWSMMarkBoundaryEdgeIndices(l.outerBend, &pairs), TW_OK);
  for (std::int32_t i = 0; i < pairs.GetSize(); ++i) {
    const TWIntPair p = *pairs.ElementAt(i);
    const auto marks = Marks(p.second);
    int value = 0;
    if (p.first == mold1 || p.first == mold2) {
      // Keyed to the mold edge, the flange across it not a bend, each end matched to the mold
      // edge's vertex at that end.
      ASSERT_EQ(marks.size(), 1u);
      ASSERT_EQ(marks[0].size(), 4u);
      EXPECT_EQ(marks[0][0], p.first);
      EXPECT_EQ(marks[0][3], 0);
      QZ_tag_t oldEnds[2], newEnds[2];
      ASSERT_EQ(QZ_EDGE_ask_vertices(p.first, oldEnds), 0);
      ASSERT_EQ(QZ_EDGE_ask_vertices(p.second, newEnds), 0);
      for (int s = 0; s < 2; ++s) {
        QZ_POINT_sf_t a{}, b{};
        QZ_tag_t pa = 0, pb = 0;
        // Integer 1 belongs to the new edge's start and integer 2 to its end. The old edge may run
        // the other way, so either old vertex is accepted here and the positions below decide
        // whether it is the right one.
        ASSERT_TRUE(marks[0][static_cast<std::size_t>(s) + 1] == oldEnds[0] ||
                    marks[0][static_cast<std::size_t>(s) + 1] == oldEnds[1]);
        ASSERT_EQ(QZ_VERTEX_ask_point(marks[0][static_cast<std::size_t>(s) + 1], &pa), 0);
        ASSERT_EQ(QZ_VERTEX_ask_point(newEnds[s], &pb), 0);
        ASSERT_EQ(QZ_POINT_ask(pa, &a), 0);
        ASSERT_EQ(QZ_POINT_ask(pb, &b), 0);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.position.coord[k], b.position.coord[k], 1e-9);
      }
      // The flat-pattern marker goes across only above 1.
      EXPECT_EQ(TWSMHasFlatPatternAttribute(p.second, &value) != 0, p.first == mold1);
    } else {
      // The arcs meet side faces only.
      EXPECT_TRUE(marks.empty());
    }
  }
}

// Two pieces whose mold edges both name the mold edge of the uncut bracket.
struct LinkSetup {
  // The uncut bracket supplies the key and is never itself a piece; a, b and c are separate bodies
  // of the same shape.
  smfix::LBracket uncut, a, b, c;
  QZ_tag_t key = 0, edgeA = 0, edgeB = 0, edgeC = 0;
  TAG_LIST pieces;
};
LinkSetup MakeLinkSetup() {
  LinkSetup s;
  s.uncut = smfix::MakeLBracket();
  s.a = smfix::MakeLBracket();
  s.b = smfix::MakeLBracket();
  s.c = smfix::MakeLBracket();
  s.key = CommonEdge(s.uncut.outerFlat1, s.uncut.outerBend);
  s.edgeA = CommonEdge(s.a.outerFlat1, s.a.outerBend);
  s.edgeB = CommonEdge(s.b.outerFlat1, s.b.outerBend);
  s.edgeC = CommonEdge(s.c.outerFlat1, s.c.outerBend);
  // Only a and b are listed. A test that wants c as a third owner adds it itself.
  s.pieces.add(s.a.body);
  s.pieces.add(s.b.body);
  return s;
}

TEST(BoundaryEdgeIndices, TwoPiecesOfOneKeyAreLinked) {
  LinkSetup s = MakeLinkSetup();
  QZ_tag_t keyEnds[2], bEnds[2];
  ASSERT_EQ(QZ_EDGE_ask_vertices(s.key, keyEnds), 0);
  ASSERT_EQ(QZ_EDGE_ask_vertices(s.edgeB, bEnds), 0);
  // The second vertex is left at 0 to show that an unset end stays unset through the linking.
  PutMark(s.edgeA, {s.key, keyEnds[0], 0, s.uncut.outerBend});
  PutMark(s.edgeB, {s.key, keyEnds[0], keyEnds[1], s.uncut.outerBend});
  ASSERT_EQ(TWSMLinkBendPieceEdgeIndices(s.pieces), TW_OK);
  ASSERT_EQ(Marks(s.edgeA).size(), 1u);
  // The key gives way to edgeB. The vertex keyEnds[0] stands at the start of B's mark, so it
  // becomes B's own start vertex bEnds[0]; the 0 and the bend face stay. The link is kept on one
  // side only, so B's mark goes.
  EXPECT_EQ(Marks(s.edgeA)[0], (std::vector<int>{s.edgeB, bEnds[0], 0, s.uncut.outerBend}));
  EXPECT_TRUE(Marks(s.edgeB).empty());
}

TEST(BoundaryEdgeIndices, AKeyWithThreeOwnersIsNotLinked) {
  LinkSetup s = MakeLinkSetup();
  s.pieces.add(s.c.body);
  // With three owners there is no single partner to name, so the marks keep their key and the call
  // still succeeds.
  for (QZ_tag_t e : {s.edgeA, s.edgeB, s.edgeC}) PutMark(e, {s.key, 0, 0, s.uncut.outerBend});
  ASSERT_EQ(TWSMLinkBendPieceEdgeIndices(s.pieces), TW_OK);
  for (QZ_tag_t e : {s.edgeA, s.edgeB, s.edgeC}) {
    ASSERT_EQ(Marks(e).size(), 1u);
    EXPECT_EQ(Marks(e)[0][0], s.key);
  }
}

TEST(BoundaryEdgeIndices, MarksOnTheOtherLayerThanTheirKeyGo) {
  LinkSetup s = MakeLinkSetup();
  // An inner-layer edge keyed to an outer-layer one, with 0 in the last place because no bend lies
  // across it.
  const QZ_tag_t inner = CommonEdge(s.a.innerFlat1, s.a.innerBend);
  PutMark(inner, {s.key, 0, 0, 0});
  PutMark(s.edgeB, {s.key, 0, 0, 0});
  ASSERT_EQ(TWSMLinkBendPieceEdgeIndices(s.pieces), TW_OK);
  EXPECT_TRUE(Marks(inner).empty());
  EXPECT_EQ(Marks(s.edgeB).size(), 1u);  // a flat neighbour on the key's layer stays as it is
}

TEST(BoundaryEdgeIndices, ALinkAcrossTheLayersWithoutCounterpartIsSkipped) {
  LinkSetup s = MakeLinkSetup();
  // Across the layers: the outer mold edge's key and the inner one's, each with one owner. The
  // layer-1 owner lies on a plate whose other layer has no attribute: it has no counterpart.
  // The lines across the thickness at the bend-line ends let the key find its counterpart.
  for (QZ_tag_t bend : {s.uncut.outerBend, s.uncut.innerBend}) {
    TAG_LIST n1, n2, g1, g2;
    ASSERT_TRUE(TWSMGroupCollinearEdgesOfFace(nullptr, bend, &n1, &n2, &g1, &g2).Success());
    ASSERT_EQ(TWSMImprintLinesAtBendEdgeVertices(bend, g1, g2, 1.0, nullptr), TW_OK);
  }
  const QZ_tag_t innerKey = CommonEdge(s.uncut.innerFlat1, s.uncut.innerBend);
  int other = 0;
  // Makes sure the key does have a counterpart, so that the skip below comes from the plate's edge
  // and not from the key.
  ASSERT_GE(TWSMFindCorrespondingEdgeOnOtherLayerByDistance(s.key, &other), 0);
  ASSERT_EQ(other, innerKey);
  const smfix::Plate plate = smfix::MakePlate(10, 10, 1);
  int deleted = 0;
  // Without this attribute the top face no longer counts as the other layer, which leaves the
  // bottom edge at x = 5 with no counterpart.
  ASSERT_EQ(QZ_ENTITY_delete_attribs(plate.top, TWGetSMFABAttributeDef(), &deleted), 0);
  const QZ_tag_t lone = CommonEdge(plate.bottom, kbt::FaceAt(plate.body, 0, 5));
  const QZ_tag_t inner = CommonEdge(s.a.innerFlat1, s.a.innerBend);
  PutMark(lone, {s.key, 0, 0, s.uncut.outerBend});
  PutMark(inner, {innerKey, 0, 0, s.uncut.innerBend});
  // And a pair within one layer, which is still linked.
  const QZ_tag_t key2 = CommonEdge(s.uncut.outerFlat2, s.uncut.outerBend);
  const QZ_tag_t b2 = CommonEdge(s.b.outerFlat2, s.b.outerBend), c2 = CommonEdge(s.c.outerFlat2, s.c.outerBend);
  PutMark(b2, {key2, 0, 0, s.uncut.outerBend});
  PutMark(c2, {key2, 0, 0, s.uncut.outerBend});
  TAG_LIST pieces;
  for (QZ_tag_t body : {plate.body, s.a.body, s.b.body, s.c.body}) pieces.add(body);
  ASSERT_EQ(TWSMLinkBendPieceEdgeIndices(pieces), TW_OK);
  // Both marks come back unchanged, and TW_OK above shows that a skipped link is not an error.
  EXPECT_EQ(Marks(lone), (std::vector<std::vector<int>>{{s.key, 0, 0, s.uncut.outerBend}}));
  EXPECT_EQ(Marks(inner), (std::vector<std::vector<int>>{{innerKey, 0, 0, s.uncut.innerBend}}));
  ASSERT_EQ(Marks(b2).size(), 1u);
  // The skip does not end the pass: b2 now names c2. Body b comes before c in the list, and the
  // mark on its edge is the one that stays.
  EXPECT_EQ(Marks(b2)[0][0], c2);
  EXPECT_TRUE(Marks(c2).empty());
}

TEST(BoundaryEdgeIndices, AShortMarkFailsTheLinking) {
  LinkSetup s = MakeLinkSetup();
  // Three integers instead of four: the place for the bend face is missing.
  PutMark(s.edgeA, {s.key, 0, 0});
  EXPECT_EQ(TWSMLinkBendPieceEdgeIndices(s.pieces), TW_E_FAIL);
}

TEST(BoundaryEdgeIndices, RemappingReplacesSplitKeysOnly) {
  LinkSetup s = MakeLinkSetup();
  const QZ_tag_t other = CommonEdge(s.uncut.outerFlat2, s.uncut.outerBend);
  // The integers after the key are plain fillers, there to show that remapping leaves them alone.
  PutMark(s.edgeA, {s.key, 1, 2, 3});
  PutMark(s.edgeB, {other, 4, 5, 6});
  // An empty map changes nothing and still succeeds.
  ASSERT_EQ(TWSMRemapSplitEdgeIndices(TWSMSplitEdgeMap{}, s.pieces), TW_OK);
  EXPECT_EQ(Marks(s.edgeA)[0], (std::vector<int>{s.key, 1, 2, 3}));
  TWSMSplitEdgeMap split;
  split[s.key] = 4242;
  ASSERT_EQ(TWSMRemapSplitEdgeIndices(split, s.pieces), TW_OK);
  EXPECT_EQ(Marks(s.edgeA)[0], (std::vector<int>{4242, 1, 2, 3}));
  // This key is not in the map, so the mark stays whole although its piece was visited.
  EXPECT_EQ(Marks(s.edgeB)[0], (std::vector<int>{other, 4, 5, 6}));
}

}  // namespace

}  // namespace boundary_edge_indices_test
