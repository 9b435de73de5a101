// A finite open-profile protrusion drawn on a face of a block grows out of that face, continuing
// the faces across the profile face's other edges.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_local.h>
#include <qz/qz_test.h>

#include <array>
#include <cmath>
#include <vector>

#include "featurecore/whole_body_operations.h"
#include "edge_between.h"
#include "kernel_fixtures.h"
#include "material/open_profile.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"
#include "material/open_profile_sweep.h"
#include "moniker/material_services.h"
#include "moniker/monikers.h"
#include "open_extrusion.h"

namespace open_profile_sweep_test {

namespace {

using namespace kfix;
using kbt::Block;
using kbt::PolylineWire;
using Points = std::vector<std::array<double, 3>>;

// The open profile on the top face z = 20, swept 5 up as a protrusion.
struct OnTop : OpenExtrusion {
  OnTop(int body, const Points &points) : OpenExtrusion(body, points, 1, 5) { r.operation = 1; }
};

// A block 100 x 60 x 20 whose top face is split in two along x = 0.
QZ_tag_t BlockWithSplitTop() {
  const QZ_tag_t block = Block(100, 60, 20, 0, 0, 0);
  const QZ_tag_t line = kbt::Line(0, -40, 20, 0, 1, 0);
  int ne = 0, nf = 0;
  QZ_tag_t *edges = nullptr, *faces = nullptr;
  EXPECT_EQ(QZ_BODY_imprint_curve(block, line, 0, 80, &ne, &edges, &nf, &faces), 0);
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(faces);
  return block;
}

// The faces of the body lying in the plane coordinate[axis] == value, and how high they reach.
double HighestInPlane(QZ_tag_t body, int axis, double value, int *count) {
  const std::vector<QZ_tag_t> faces = kbt::FacesAt(body, axis, value);
  *count = static_cast<int>(faces.size());
  double top = -1e9;
  for (QZ_tag_t f : faces) top = std::max(top, ktest::Box(f).coord[5]);
  return top;
}

// A U enclosing 20 x 20 at the front edge (one neighbour, the front face) or an L enclosing the
// corner (two neighbours, front and right): 20 x 20 x 5 more, and the faces the profile face
// borders grow up with it, each one face in its own plane.
TEST(OpenProfileOnFace, GrowsOutOfTheFaceContinuingItsNeighbours) {
  struct Case {
    Points profile;
    std::vector<std::pair<int, double>> planes;  // (axis, value) of the neighbours' planes
  } cases[] = {{{{-10, -30, 20}, {-10, -10, 20}, {10, -10, 20}, {10, -30, 20}}, {{1, -30}}},
               {{{30, -30, 20}, {30, -10, 20}, {50, -10, 20}}, {{1, -30}, {0, 50}}}};
  for (const Case &c : cases) {
    OnTop x(Block(100, 60, 20, 0, 0, 0), c.profile);
    ASSERT_EQ(KrMExtrudeOpenProfile(x.r), 0);
    EXPECT_NEAR(Volume(x.target), 122000, 1e-6);
    ExpectValid(x.target);
    EXPECT_EQ(x.tool, 0);  // the tool was used up
    for (const auto &[axis, value] : c.planes) {
      int n = 0;
      EXPECT_NEAR(HighestInPlane(x.target, axis, value, &n), 25, 1e-9) << axis;
      EXPECT_EQ(n, 1) << axis;
    }
  }
}

// A front face leaning back (y = -30 + z / 4, the block's top front edge at y = -25): the one
// neighbour's surface trims the swept profile face, so the new material leans with it:
// 20 * integral_20^25 (20 - z / 4) dz = 1437.5 rather than 20 x 15 x 5 = 1500.
TEST(OpenProfileOnFace, OneNeighbourTrimsTheSweepByItsSurface) {
  const QZ_tag_t block = Block(100, 60, 20, 0, 0, 0);
  const QZ_tag_t front = kbt::FaceAt(block, 1, -30);
  QZ_tag_t bottomEdge = 0;
  for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, front))
    if (ktest::Box(e).coord[5] < 1e-9) bottomEdge = e;
  ASSERT_NE(bottomEdge, 0);
  const QZ_VECTOR_t down{{0, 0, -1}};
  QZ_local_r_t taper{};
  ASSERT_EQ(QZ_FACE_taper(1, &front, &bottomEdge, &down, std::atan(0.25), 1e-6, nullptr, nullptr, &taper), 0);
  ASSERT_EQ(taper.status, QZ_local_status_ok_c);
  ASSERT_NEAR(Volume(block), 115000, 1e-6);
  OnTop x(block, {{-10, -25, 20}, {-10, -10, 20}, {10, -10, 20}, {10, -25, 20}});
  ASSERT_EQ(KrMExtrudeOpenProfile(x.r), 0);
  EXPECT_NEAR(Volume(x.target), 115000 + 1437.5, 1e-6);
  ExpectValid(x.target);
}

// A riser leaning out over the lower step (y = -10 - (z - 10) / 4 above z = 10): the profile
// face on the step meets it at a concave edge, and its surface trims the swept profile face so
// that what stays is the part in front of it: 20 * integral_10^15 (15 - (z - 10) / 4) dz = 1437.5.
TEST(OpenProfileOnFace, ConcaveNeighbourTrimsTheOtherSide) {
  const QZ_tag_t body = Block(100, 60, 10, 0, 0, 0);
  const QZ_tag_t upper = Block(100, 40, 10, 0, 10, 10);
  ASSERT_EQ(QZ_TEST_boolean(body, 1, &upper, QZ_TEST_unite_c, QZ_LOGICAL_true), 0);
  const QZ_tag_t riser = kbt::FaceAt(body, 1, -10);
  ASSERT_NE(riser, 0);
  QZ_tag_t foot = 0;
  for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, riser))
    if (ktest::Box(e).coord[5] < 10 + 1e-9) foot = e;
  ASSERT_NE(foot, 0);
  const QZ_VECTOR_t up{{0, 0, 1}};
  QZ_local_r_t taper{};
  ASSERT_EQ(QZ_FACE_taper(1, &riser, &foot, &up, std::atan(0.25), 1e-6, nullptr, nullptr, &taper), 0);
  ASSERT_EQ(taper.status, QZ_local_status_ok_c);
  ASSERT_NEAR(Volume(body), 101250, 1e-6);
  OpenExtrusion x(body, {{-10, -10, 10}, {-10, -25, 10}, {10, -25, 10}, {10, -10, 10}}, 1, 5);
  x.r.operation = 1;
  ASSERT_EQ(KrMExtrudeOpenProfile(x.r), 0);
  EXPECT_NEAR(Volume(x.target), 101250 + 1437.5, 1e-6);
  ExpectValid(x.target);
}

// With a naming id and a compute version the sweep's side faces are bound by the record
// {1, 1, 1, -1}; the two walls the corner profile raises keep theirs through the union.
TEST(OpenProfileOnFace, SideFacesCarryTheirBindData) {
  OnTop x(Block(100, 60, 20, 0, 0, 0), {{30, -30, 20}, {30, -10, 20}, {50, -10, 20}});
  x.r.namingId = 7;
  x.r.computeVersion = 20;
  ASSERT_EQ(KrMExtrudeOpenProfile(x.r), 0);
  int bound = 0;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, x.target)) {
    std::vector<KrMBindDataRecord> records;
    if (KrMGetBindData(f, &records) != 0) continue;
    for (const KrMBindDataRecord &b : records)
      if (b.bindFunction == "OpenProfileNonProfileEdgeFaceBndFunc") {
        EXPECT_EQ(b.words, (std::vector<int>{1, 1, 1, -1}));
        EXPECT_EQ(b.namingOwner, 7);
        ++bound;
      }
  }
  EXPECT_GE(bound, 2);
}

// A target already in two pieces stays in two after the final union: feature type 1 accepts it
// from compute version 16, feature type 3 at no version (914).
TEST(OpenProfileOnFace, FinalUnionInTwoPiecesByFeatureType) {
  struct Case {
    int featureType;
    unsigned version;
    int expected;
  } cases[] = {{1, 16, 0}, {3, 16, KrMPlanarCutNotThrough}, {3, 20, KrMPlanarCutNotThrough}};
  for (const Case &c : cases) {
    const QZ_tag_t block = Block(100, 60, 20, 0, 0, 0);
    const QZ_tag_t apart = Block(10, 10, 10, 200, 0, 0);
    ASSERT_EQ(QZ_TEST_boolean(block, 1, &apart, QZ_TEST_unite_c, QZ_LOGICAL_false), 0);
    OnTop x(block, {{30, -30, 20}, {30, -10, 20}, {50, -10, 20}});
    x.featureType = c.featureType;
    x.r.computeVersion = c.version;
    EXPECT_EQ(KrMExtrudeOpenProfile(x.r), c.expected) << c.featureType << " " << c.version;
  }
}

// Two coplanar pieces of the profile face sharing an edge become one face before the sweep.
TEST(OpenProfileOnFace, CoplanarPiecesOfTheProfileFaceMerge) {
  const QZ_tag_t block = BlockWithSplitTop();
  const std::vector<QZ_tag_t> halves = kbt::FacesAt(block, 2, 20);
  ASSERT_EQ(halves.size(), 2u);
  KrMProfileFacePair pair{static_cast<int>(halves[0]), static_cast<int>(halves[1])};
  ASSERT_EQ(KrMMergeProfileFacePair(&pair), 0);
  EXPECT_EQ(pair.partner, 0);
  ASSERT_EQ(kbt::FacesAt(block, 2, 20).size(), 1u);
  EXPECT_EQ(pair.face, static_cast<int>(kbt::FacesAt(block, 2, 20)[0]));
  EXPECT_NEAR(kbt::Area(pair.face), 6000, 1e-6);
}

// A side face facing against its neighbour takes a negated copy of the neighbour's plane; one
// facing with it takes the plane itself.
TEST(OpenProfileOnFace, ReplacementSurfaceFacesTheSideFace) {
  const QZ_tag_t a = Block(10, 10, 10, 0, 0, 0), b = Block(10, 10, 10, 10, 0, 0);
  const QZ_tag_t neighbour = kbt::FaceAt(a, 0, 5);  // outward +x
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(neighbour, &plane), 0);
  QZ_PLANE_sf_t own{};
  ASSERT_EQ(QZ_PLANE_ask(plane, &own), 0);
  struct Case {
    QZ_tag_t side;
    bool negated;
  } cases[] = {{kbt::FaceAt(b, 0, 5), true}, {kbt::FaceAt(Block(10, 10, 10, 0, 20, 0), 0, 5), false}};
  for (const Case &c : cases) {
    QZ_tag_t surface = 0;
    CTWScratchEntity negated;
    ASSERT_EQ(KrMReplacementSurface(c.side, neighbour, &surface, &negated), 0);
    EXPECT_EQ(static_cast<bool>(negated), c.negated);
    QZ_PLANE_sf_t got{};
    ASSERT_EQ(QZ_PLANE_ask(surface, &got), 0);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(got.basis_set.axis.coord[k], (c.negated ? -1 : 1) * own.basis_set.axis.coord[k], 1e-12);
    EXPECT_EQ(surface == plane, !c.negated);
  }
}

// Every slot's surface at once, in slot order: the side facing against the neighbour (x = 5 of
// the block beyond) a negated copy, the one facing with it the plane itself; lists that do not
// run together, or a slot whose side face is gone, give nothing.
TEST(OpenProfileOnFace, ReplacementSurfacesOfEverySlot) {
  const QZ_tag_t a = Block(10, 10, 10, 0, 0, 0), b = Block(10, 10, 10, 10, 0, 0), c = Block(10, 10, 10, 0, 20, 0);
  const int neighbour = static_cast<int>(kbt::FaceAt(a, 0, 5));
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(neighbour, &plane), 0);
  const std::vector<int> sides = {static_cast<int>(kbt::FaceAt(b, 0, 5)), static_cast<int>(kbt::FaceAt(c, 0, 5))};
  KrMReplacementSurfaces got;
  ASSERT_EQ(KrMGetReplacementSurfaces(sides, {neighbour, neighbour}, &got), 0);
  ASSERT_EQ(got.surfaces.size(), 2u);
  ASSERT_EQ(got.negated.size(), 1u);
  EXPECT_EQ(got.surfaces[0], got.negated[0].Get());
  EXPECT_EQ(got.surfaces[1], plane);
  QZ_PLANE_sf_t own{}, flipped{};
  ASSERT_EQ(QZ_PLANE_ask(plane, &own), 0);
  ASSERT_EQ(QZ_PLANE_ask(got.surfaces[0], &flipped), 0);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(flipped.basis_set.axis.coord[k], -own.basis_set.axis.coord[k], 1e-12);

  KrMReplacementSurfaces none;
  EXPECT_EQ(KrMGetReplacementSurfaces(sides, {neighbour}, &none), static_cast<int>(0x80070057));
  EXPECT_TRUE(none.surfaces.empty());
  EXPECT_NE(KrMGetReplacementSurfaces({sides[0], 999999}, {neighbour, neighbour}, &none), 0);
  EXPECT_TRUE(none.surfaces.empty());
  EXPECT_TRUE(none.negated.empty());
}

// A selected tool edge lying along an edge of the profile face (the top z = 10 of a block x, y
// -5..5) gives that face edge its segment id; a selected edge whose middle is inside the face, or
// that is no edge of the tool, names nothing; the first selected edge on a face edge wins. The
// tool is two blocks on the face, x -5..-1 and x 1..5, both y -5..-1.
TEST(OpenProfileOnFace, SelectedToolEdgesNameTheProfileFaceEdges) {
  const struct {
    const char *name;
    std::vector<int> selected;  // indexes into the candidate edges below
    int front;                  // the segment id the face's front edge y = -5 ends with (0: none)
  } rows[] = {
      {"nothing selected", {}, 0},
      {"an edge along the front edge", {0}, 7},
      {"an edge inside the face", {1}, 0},
      {"the first of two on the front edge wins", {2, 0}, 9},
      {"an edge of another body", {3}, 0},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const QZ_tag_t block = Block(10, 10, 10, 0, 0, 0);
    const int top = static_cast<int>(kbt::FaceAt(block, 2, 10));
    const QZ_tag_t front = ktest::EdgeBetween(block, {-5, -5, 10}, {5, -5, 10});
    const QZ_tag_t tool = Block(4, 4, 2, -3, -3, 10), right = Block(4, 4, 2, 3, -3, 10);
    ASSERT_EQ(QZ_TEST_boolean(tool, 1, &right, QZ_TEST_unite_c, QZ_LOGICAL_false), 0);
    const QZ_tag_t other = Block(4, 4, 2, 20, 0, 0);
    const QZ_tag_t candidates[4] = {ktest::EdgeBetween(tool, {-5, -5, 10}, {-1, -5, 10}),
                                    ktest::EdgeBetween(tool, {-5, -1, 10}, {-1, -1, 10}),
                                    ktest::EdgeBetween(tool, {1, -5, 10}, {5, -5, 10}),
                                    ktest::EdgeBetween(other, {18, -2, 0}, {22, -2, 0})};
    const int ids[4] = {7, 8, 9, 5};
    ASSERT_NE(front, 0);
    for (int i = 0; i < 4; ++i) {
      ASSERT_NE(candidates[i], 0) << i;
      ASSERT_EQ(KrMMNKRSetSegmentId(0, static_cast<int>(candidates[i]), ids[i], 0), 0);
    }
    std::vector<int> selected;
    for (int i : row.selected) selected.push_back(static_cast<int>(candidates[i]));
    EXPECT_EQ(KrMPassToolEdgeNamesToFace(static_cast<int>(tool), top, selected), 0);
    int id = 0;
    const int read = KrMMNKRGetSegmentId(static_cast<int>(front), &id);
    EXPECT_EQ(read == 0 ? id : 0, row.front);
    EXPECT_EQ(kfix::Ask(QZ_FACE_ask_edges, top).size(), 4u);  // the face itself is not touched
    QZ_tag_t bodies[3] = {block, tool, other};
    QZ_ENTITY_delete(3, bodies);
  }
  EXPECT_NE(KrMPassToolEdgeNamesToFace(999999, 1, {}), 0);
}

// Through the export as a host makes it: an open U drawn on the plate's top face at its front
// edge, and an L at its corner, each raise 20 x 20 by the thickness; the plate stays one body.
TEST(OpenProfileOnFace, SecondaryTabFromAProfileOnTheFace) {
  const Points profiles[] = {{{-10, -30, 2}, {-10, -10, 2}, {10, -10, 2}, {10, -30, 2}},
                             {{30, -30, 2}, {30, -10, 2}, {50, -10, 2}}};
  for (const Points &points : profiles) {
    smfix::Plate p = smfix::MakePlate(100, 60, 2);
    const double before = Volume(p.body);
    int32_t body = p.body;
    ASSERT_EQ(ZB_api_sec_tab_open_profile(&body, PolylineWire(points), p.top, 0, 0, 1, 2.0, 4, 20), 0);
    EXPECT_NEAR(Volume(body) - before, 800.0, 1e-6);
    EXPECT_EQ(Ask(QZ_BODY_ask_regions, body).size(), 2u);
    ExpectValid(body);
  }
}

// The profile face and its neighbours: the faces across the profile edges are no neighbours;
// points that lie on no face's edges find nothing.
TEST(OpenProfileOnFace, ProfileFaceAndNeighbours) {
  // The top face split along x = 0: the two halves share the profile edge.
  const QZ_tag_t block = BlockWithSplitTop();
  KrMFaceSetList sets;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, block)) sets.push_back({static_cast<int>(f)});
  TAG_LIST neighbours;
  KrMProfileFacePair pair;
  ASSERT_EQ(KrMFindProfileFaceAndNeighbours(sets, {{0, 0, 20}}, &neighbours, &pair), 0);
  ASSERT_NE(pair.face, 0);
  EXPECT_NEAR(ktest::Box(pair.face).coord[2], 20, 1e-9);
  // Front, back and one end: the other half of the top is across the profile edge.
  EXPECT_EQ(neighbours.valid_count(), 3);
  ASSERT_EQ(KrMFindProfileFaceAndNeighbours(sets, {{0, 0, 25}}, &neighbours, &pair), 0);
  EXPECT_EQ(pair.face, 0);
  EXPECT_EQ(neighbours.valid_count(), 0);
}

}  // namespace

}  // namespace open_profile_sweep_test
