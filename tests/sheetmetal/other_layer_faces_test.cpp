/*
 * Checks the queries that relate the two layers of a folded sheet: a face's twin, its side faces,
 * the edges and fins between faces, the kind of a bend and the reference face to work from. Most
 * tests build an L bracket or U channel whose faces are known by role, so answers are compared
 * with exact tags. Plain blocks, which carry no sheet-metal attributes, serve for merging coplanar
 * faces and for the neighbour test by angle. Failure codes differ between the functions: some
 * answer TW_OK on success, others 1 or non-zero.
 */
#include "sheetmetal/other_layer_faces.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"
#include "unfold/fin_direction.h"
#include "unfold/twin_distance.h"

namespace other_layer_faces_test {

namespace {

using kfix::Ask;
using smfix::CommonEdge;

// Outer face first, inner face second, in every pair; the overload for the channel keeps the same
// order.
std::vector<std::pair<QZ_tag_t, QZ_tag_t>> LayerPairs(const smfix::LBracket &l) {
  return {{l.outerFlat1, l.innerFlat1}, {l.outerBend, l.innerBend}, {l.outerFlat2, l.innerFlat2}};
}
std::vector<std::pair<QZ_tag_t, QZ_tag_t>> LayerPairs(const foldfix::UChannel &u) {
  return {{u.outerBase, u.innerBase},   {u.outerBendA, u.innerBendA}, {u.outerFlatA, u.innerFlatA},
          {u.outerBendB, u.innerBendB}, {u.outerFlatB, u.innerFlatB}};
}

// Asks for each twin by two separate searches, through the attributes and by distance, which must
// agree. Both fixtures are sheets of thickness 1, hence the expected distance.
void ExpectTwinsBothWays(const std::vector<std::pair<QZ_tag_t, QZ_tag_t>> &pairs) {
  for (const auto &[outer, inner] : pairs) {
    for (const auto &[face, expected] : {std::pair{outer, inner}, std::pair{inner, outer}}) {
      SCOPED_TRACE(face);
      int twin = 0;
      EXPECT_EQ(TWSMFindCorrespondingFaceOnOtherLayer(face, &twin), TW_OK);
      EXPECT_EQ(twin, expected);
      // Reset, so that the second search cannot pass on the answer of the first.
      twin = 0;
      EXPECT_EQ(TWSMFindCorrespondingFaceOnOtherLayerByDistance(face, &twin), TW_OK);
      EXPECT_EQ(twin, expected);
      double distance = 0;
      EXPECT_EQ(TWSMGetDistanceToOtherLayerFace(face, &distance), 1);
      EXPECT_NEAR(distance, 1.0, 1e-9);
    }
  }
}

TEST(OtherLayerFaces, EveryLayerFaceFindsItsTwinBothWays) {
  ExpectTwinsBothWays(LayerPairs(smfix::MakeLBracket()));
  ExpectTwinsBothWays(LayerPairs(foldfix::MakeUChannel()));
}

TEST(OtherLayerFaces, FacesWithoutTwinOrAttribute) {
  const smfix::LBracket l = smfix::MakeLBracket();
  int twin = 0;
  // A side face has no attribute: the lookup of its OtherId fails.
  EXPECT_EQ(TWSMFindCorrespondingFaceOnOtherLayer(l.end1, &twin), TW_E_FAIL);
  EXPECT_EQ(twin, 0);
  double distance = 0;
  EXPECT_EQ(TWSMGetDistanceToOtherLayerFace(l.end1, &distance), 0);
}

TEST(OtherLayerFaces, AFailedRangeFailsTheDistanceSearch) {
  const smfix::LBracket l = smfix::MakeLBracket();
  int twin = 0;
  // The search by distance measures with this kernel call, so its failure must come out as an
  // error and not as a face without a twin.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_TOPOL_range_vector", QZ_ERROR_modelling_failure), 0);
  EXPECT_EQ(TWSMFindCorrespondingFaceOnOtherLayerByDistance(l.outerFlat1, &twin), TW_E_FAIL);
  // There is no fixture here to do it: a failure left armed would hit a later test.
  QZ_TEST_clear_failures();
}

TEST(OtherLayerFaces, FinsOfAnEdgeOnItsFaces) {
  const smfix::LBracket l = smfix::MakeLBracket();
  // The edge between the flat and the bend; innerFlat1 does not touch it and serves as the wrong
  // face below.
  const QZ_tag_t mold = CommonEdge(l.outerFlat1, l.outerBend);
  ASSERT_NE(mold, 0);
  int fin = 0;
  // A face the edge does not bound answers 10.
  EXPECT_EQ(TWSMGetFinOfEdgeOnFace(mold, l.innerFlat1, &fin), 10);
  EXPECT_TRUE(TWSMEdgeHasFace(mold, l.outerBend));
  EXPECT_FALSE(TWSMEdgeHasFace(mold, l.innerFlat1));
  // The two fins of a manifold edge run opposite ways, each as its face's loop runs.
  double onFlat[3], onBend[3], start[3], along[3];
  ASSERT_EQ(TWSMGetFinDirectionOfEdgeOnFace(mold, l.outerFlat1, onFlat), 1);
  ASSERT_EQ(TWSMGetFinDirectionOfEdgeOnFace(mold, l.outerBend, onBend), 1);
  EXPECT_NEAR(std::fabs(onFlat[1]), 1.0, 1e-12);  // the mold edge runs along y
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(onFlat[i], -onBend[i], 1e-12);
  ASSERT_EQ(TWSMGetEdgeStartAndDirectionOnFace(mold, l.outerFlat1, start, along), 1);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(along[i], onFlat[i], 1e-12);
  // The edge spans y = 0 to 10 and the start follows the fin, not the edge: a fin running towards
  // +y starts at 0, one running towards -y at 10.
  EXPECT_NEAR(start[1], onFlat[1] > 0 ? 0.0 : 10.0, 1e-9);
  EXPECT_EQ(TWSMGetFinDirectionOfEdgeOnFace(mold, l.innerFlat1, onFlat), 0);
}

TEST(OtherLayerFaces, SideFacesAreTheNeighboursWithoutAttributes) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TAG_LIST sides;
  // The bend is a neighbour too, but it has a layer attribute and is therefore left out.
  ASSERT_EQ(TWSMGetSideFacesOfFace(&sides, l.outerFlat1), TW_OK);
  // The end face and the two L-shaped side faces.
  EXPECT_EQ(sides.valid_count(), 3);
  EXPECT_GE(sides.find(l.end1), 0);
  EXPECT_GE(sides.find(smfix::LBracketSideFace(l)), 0);
  EXPECT_TRUE(TWSMIsSideFaceOf(l.outerFlat1, l.end1));
  EXPECT_FALSE(TWSMIsSideFaceOf(l.outerFlat1, l.outerBend));
}

TEST(OtherLayerFaces, BendSurfaceKind) {
  const smfix::LBracket l = smfix::MakeLBracket();
  int kind = -1;
  EXPECT_EQ(TWSMGetBendSurfaceKind(l.outerBend, &kind), 1);
  EXPECT_EQ(kind, 1);

  QZ_tag_t cone = 0;
  ASSERT_EQ(QZ_BODY_create_solid_cone(5, 10, 0.3, nullptr, &cone), 0);
  EXPECT_EQ(TWSMGetBendSurfaceKind(ktest::FaceOfClass(cone, QZ_CLASS_cone), &kind), 1);
  EXPECT_EQ(kind, 2);

  // A plane reads its sheet-metal props: the conical flag wins over the general one.
  const smfix::Plate plate = smfix::MakePlate();
  // The props decide for a plane: 0 gives kind 1, 0x100 gives 2, 0x200 gives 3, and 0x300, with
  // both bits set, gives 2. The third row also needs the props replaced, not added to: a 0x100
  // left from the row before would turn its 3 into 2.
  for (const auto &[props, expected] : {std::pair{0, 1}, {0x100, 2}, {0x200, 3}, {0x300, 2}}) {
    int attribute = 0;
    ASSERT_TRUE(TWSMHasSMFaceAttribute(plate.bottom, &attribute));
    ASSERT_EQ(TWSMFABAttrSetProps(&attribute, props, 1), 0);
    EXPECT_EQ(TWSMGetBendSurfaceKind(plate.bottom, &kind), 1);
    EXPECT_EQ(kind, expected) << props;
  }

  // Multiplicity 2 at both ends clamps a degree 1 direction: 2 + 2 knots = 2 vertices + degree 1 +
  // 1.
  int umult[2] = {2, 2};
  // One corner is raised to z = 0.2 while the other three stay at 0, so the patch is twisted and
  // cannot pass for a plane.
  double knot[2] = {0, 1}, vertices[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0.2, 1, 1, 0};
  QZ_BSURF_sf_t sf{};
  sf.u_degree = sf.v_degree = 1;
  sf.n_u_vertices = sf.n_v_vertices = 2;
  sf.vertex_dim = 3;
  sf.vertex = vertices;
  sf.form = QZ_BCURVE_form_unset_c;
  sf.n_u_knots = sf.n_v_knots = 2;
  sf.u_knot_mult = sf.v_knot_mult = umult;
  sf.u_knot = sf.v_knot = knot;
  sf.u_knot_type = sf.v_knot_type = QZ_knot_unset_c;
  QZ_tag_t surface = 0, sheet = 0;
  ASSERT_EQ(QZ_BSURF_create(&sf, &surface), 0);
  const QZ_UVBOX_t box{{0, 0, 1, 1}};
  ASSERT_EQ(QZ_SURF_make_sheet_body(surface, &box, &sheet), 0);
  EXPECT_EQ(TWSMGetBendSurfaceKind(Ask(QZ_BODY_ask_faces, sheet).front(), &kind), 1);
  EXPECT_EQ(kind, 3);
}

TEST(OtherLayerFaces, ReferenceEdgeAndFace) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t mold = CommonEdge(l.outerFlat1, l.outerBend);
  const QZ_tag_t side = CommonEdge(l.outerFlat1, smfix::LBracketSideFace(l));  // along x
  TAG_LIST edges, faces;
  // Added first on purpose: the order decides the unmarked case, and this edge runs along x while
  // the mold edge runs along y.
  edges.add(side);
  edges.add(mold);
  faces.add(l.outerFlat1);
  int edge = 0, face = 0;
  // Unmarked: the edge along the span of all end points (the first edge sets it here).
  ASSERT_NE(TWSMPickReferenceEdgeAndFace(edges, faces, &edge, &face), 0);
  EXPECT_EQ(edge, side);
  EXPECT_EQ(face, l.outerFlat1);
  // A marked edge wins however it is aligned.
  ASSERT_EQ(KrMSMPutAttribute(mold, 10009), 0);
  ASSERT_NE(TWSMPickReferenceEdgeAndFace(edges, faces, &edge, &face), 0);
  EXPECT_EQ(edge, mold);
  EXPECT_EQ(face, l.outerFlat1);
  // The reference edge must have a face in the list.
  TAG_LIST elsewhere;
  elsewhere.add(l.innerFlat2);
  EXPECT_EQ(TWSMPickReferenceEdgeAndFace(edges, elsewhere, &edge, &face), 0);
  EXPECT_EQ(TWSMPickReferenceEdgeAndFace(TAG_LIST{}, faces, &edge, &face), 0);
}

TEST(OtherLayerFaces, NeighbourReferenceFaceOfABend) {
  const foldfix::UChannel u = foldfix::MakeUChannel();
  // The answer touches the first face of each row, not the second: in row two the second is an
  // inner face, yet outerBase, on the layer of the reference, comes back.
  struct Case {
    QZ_tag_t reference, bend;
  } cases[] = {{u.outerBendB, u.outerFlatA}, {u.outerBendA, u.innerBase}};
  for (const Case &c : cases) {
    int result = 0;
    EXPECT_EQ(TWSMFindNeighbourRefFaceForBend(c.reference, c.bend, &result), TW_OK);
    EXPECT_EQ(result, u.outerBase);
    int32_t exported = 0;
    EXPECT_EQ(ZB_api_FindNeighbourRefFaceForBend(c.reference, c.bend, &exported), 0);
    EXPECT_EQ(exported, u.outerBase);
  }
  int32_t exported = 0;
  // An end face as reference has no such neighbour: the exported call answers 900 and the result
  // is 0.
  EXPECT_EQ(ZB_api_FindNeighbourRefFaceForBend(u.endA, u.outerFlatA, &exported), 900);
  EXPECT_EQ(exported, 0);
  int32_t twin = 0;
  EXPECT_EQ(ZB_api_TWSMFindCorrespondingFaceOnOtherLayer(u.outerFlatB, &twin), 0);
  EXPECT_EQ(twin, u.innerFlatB);
}

TEST(OtherLayerFaces, ConnectedRegionStopsAtTheStopListAndSideFaces) {
  const foldfix::UChannel u = foldfix::MakeUChannel();
  TAG_LIST stop, region;
  // Blocking one bend also cuts off the flat behind it. The region is the base given at the start,
  // bend A and flat A: 3 faces.
  stop.add(u.outerBendB);
  region.add(u.outerBase);
  ASSERT_EQ(TWSMCollectConnectedSheetRegion(u.outerBase, stop, &region), TW_OK);
  EXPECT_EQ(region.valid_count(), 3);
  EXPECT_GE(region.find(u.outerBendA), 0);
  EXPECT_GE(region.find(u.outerFlatA), 0);
}

TEST(OtherLayerFaces, LoopsAndTheirOuterEdges) {
  // A plate with a hole: its top face has an outer and an inner loop.
  const QZ_tag_t body = kfix::MakePlateWithHole(100, 60, 2, 10);
  const QZ_tag_t top = kbt::FaceAt(body, 2, 2);
  ASSERT_NE(top, 0);
  QZ_tag_t inner = 0, outer = 0;
  for (QZ_tag_t loop : Ask(QZ_FACE_ask_loops, top)) {
    // Starts at -1, which would count as true, so the return code is asserted before the flag is
    // used.
    int isOuter = -1;
    ASSERT_EQ(TWSMIsOuterBoundaryLoop(loop, &isOuter), 1);
    (isOuter ? outer : inner) = loop;
  }
  ASSERT_NE(inner, 0);
  ASSERT_NE(outer, 0);
  const QZ_tag_t holeEdge = Ask(QZ_LOOP_ask_edges, inner).front();
  const QZ_tag_t outerEdge = Ask(QZ_LOOP_ask_edges, outer).front();
  int found = 0, innerFlag = 0;
  // The flag tells which loop the given edge lies on, while the edge found comes from the outer
  // loop even when a hole edge is given.
  EXPECT_EQ(TWSMFindOuterLoopMoldOrLinearEdge(top, outerEdge, &found, &innerFlag), 1);
  EXPECT_EQ(innerFlag, 0);
  EXPECT_EQ(TWSMFindOuterLoopMoldOrLinearEdge(top, holeEdge, &found, &innerFlag), 1);
  EXPECT_EQ(innerFlag, 1);
  EXPECT_EQ(found, outerEdge);  // the outer loop's first edge is a line
}

// The top of two blocks united without merging: two coplanar faces sharing one edge.
QZ_tag_t SplitTopBody() {
  // The blocks are centred in x at 0 and 10, each 10 wide, so they meet at x = 5; z runs from 0 to
  // 30.
  QZ_tag_t body = kbt::Block(10, 20, 30, 0, 0, 0);
  QZ_tag_t other = kbt::Block(10, 20, 30, 10, 0, 0);
  // The last argument turns merging off; with it on, the two tops would become one face and the
  // tests would have nothing to work on.
  EXPECT_EQ(QZ_TEST_boolean(body, 1, &other, QZ_TEST_unite_c, QZ_LOGICAL_false), 0);
  return body;
}

TEST(OtherLayerFaces, CoplanarFacesSharingOneEdgeMerge) {
  const QZ_tag_t body = SplitTopBody();
  TAG_LIST faces;
  for (QZ_tag_t f : kbt::FacesAt(body, 2, 30)) faces.add(f);
  ASSERT_EQ(faces.valid_count(), 2);
  const std::size_t before = Ask(QZ_BODY_ask_faces, body).size();
  // Rewrites the list as well as the body: the merged face stands alone in it, with area 2 * 10 *
  // 20 = 400.
  ASSERT_EQ(TWSMMergeFacesAcrossSingleCommonEdge(&faces), TW_OK);
  ASSERT_EQ(faces.valid_count(), 1);
  EXPECT_NEAR(kbt::Area(faces[0]), 400, 1e-6);
  // One face fewer: the split side walls are coplanar too but were not in the list, so they stay.
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, body).size(), before - 1);
  EXPECT_NEAR(kfix::Volume(body), 12000, 1e-6);
}

TEST(OtherLayerFaces, CoplanarFacesSharingTwoEdgesStay) {
  // An L-shaped top and the square that completes it: they share two edges.
  QZ_tag_t body = kbt::Block(20, 10, 10, 0, -5, 0);
  QZ_tag_t arm = kbt::Block(10, 10, 10, -5, 5, 0);
  // Merging on, so that the two blocks have a single L-shaped top; the corner block is then united
  // with merging off to keep its square apart. They share the edges at x = 0 and y = 0.
  ASSERT_EQ(QZ_TEST_boolean(body, 1, &arm, QZ_TEST_unite_c, QZ_LOGICAL_true), 0);
  QZ_tag_t corner = kbt::Block(10, 10, 10, 5, 5, 0);
  ASSERT_EQ(QZ_TEST_boolean(body, 1, &corner, QZ_TEST_unite_c, QZ_LOGICAL_false), 0);
  TAG_LIST faces;
  for (QZ_tag_t f : kbt::FacesAt(body, 2, 10)) faces.add(f);
  ASSERT_EQ(faces.valid_count(), 2);
  int n = 0;
  QZ_tag_t *common = nullptr;
  ASSERT_EQ(QZ_FACE_find_edges_common(faces[0], faces[1], &n, &common), 0);
  QZ_MEMORY_free(common);
  // Confirms the setup: with one common edge the faces would merge and the test would prove
  // nothing.
  ASSERT_EQ(n, 2);
  ASSERT_EQ(TWSMMergeFacesAcrossSingleCommonEdge(&faces), TW_OK);
  EXPECT_EQ(faces.valid_count(), 2);
  EXPECT_TRUE(kfix::Alive(faces[0]) && kfix::Alive(faces[1]));
}

TEST(OtherLayerFaces, NeighbourWithoutLayerAttributeAtAShallowAngle) {
  const smfix::LBracket l = smfix::MakeLBracket();
  // The flange's end and side faces stand square to it (normals at right angles).
  EXPECT_FALSE(TWSMHasSteepNonLayerNeighbour(l.outerFlat1));
  // A coplanar neighbour without attributes: the normals agree.
  const QZ_tag_t body = SplitTopBody();
  const std::vector<QZ_tag_t> top = kbt::FacesAt(body, 2, 30);
  ASSERT_EQ(top.size(), 2u);
  // The walls around this top have no attributes either but stand at right angles, so the coplanar
  // top beside it is what makes the answer true.
  EXPECT_TRUE(TWSMHasSteepNonLayerNeighbour(top[0]));
}

}  // namespace

}  // namespace other_layer_faces_test
