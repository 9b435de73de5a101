/*
 * Drives the unfold pass and the steps around it one at a time, so that a failure points at a step
 * and not at a whole unbend. The first tests read a folded channel: what the pass refuses, which
 * face it holds still, the bends' ids and the marks on their mold edges. The later ones need no
 * sheet metal part and use plain points, frames and unit blocks, whose moved places and joined
 * volumes can be worked out by hand. Tests share no bodies, since each builds its own, and a
 * refusal is checked by its status and, for most, by what it left untouched.
 */
#include "unfold/unfold_pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <set>
#include <vector>

#include "base/common.h"
#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "base/query_topology.h"
#include "moniker/material_services.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/temp_index_attribute.h"
#include "sheetmetal_fixtures.h"

namespace unfold_pass_test {

namespace {

foldfix::UChannel Channel() { return foldfix::MakeChannel(56, 28, 18, 20); }

TEST(UnfoldPass, RefusesAnEmptyListAndAThicknessBelowTheLinearTolerance) {
  const foldfix::UChannel u = Channel();
  int body = u.body;
  TAG_LIST none;
  // The thickness is a good one here, so the empty list alone accounts for the refusal.
  EXPECT_EQ(TWSMUnfoldPass(&body, u.outerBase, 1.0, &none, -1, 30, 0, 0, 0, nullptr, 1, nullptr, 0, 0, 0).GetStatus(),
            TW_E_INVALIDARG);
  struct Case {
    double thickness;
    bool refused;
  };
  // The limit itself is accepted: 9.9e-9 is refused and 1e-8 is not.
  for (const Case c : {Case{9.9e-9, true}, Case{1e-8, false}, Case{1.0, false}}) {
    TAG_LIST bends;
    bends.add(u.outerBendA);
    const int status =
        TWSMUnfoldPass(&body, u.outerBase, c.thickness, &bends, -1, 30, 0, 0, 0, nullptr, 1, nullptr, 0, 0, 0)
            .GetStatus();
    // Only the invalid-argument status is looked at: a thickness let through may still end in
    // another status without failing this row.
    EXPECT_EQ(status == TW_E_INVALIDARG, c.refused) << c.thickness;
  }
  // The pass takes the body by address and could put another tag there; after all the calls it
  // still names the channel.
  EXPECT_EQ(body, u.body);
}

TEST(UnfoldPass, StationaryGroupIsTheLayerOneFaceOfEitherLayer) {
  const foldfix::UChannel u = Channel();
  // Starting from the inner base must give the outer one, the same single face as starting from
  // the outer base itself.
  for (QZ_tag_t from : {u.outerBase, u.innerBase}) {
    TAG_LIST group;
    EXPECT_EQ(TWSMGetStationaryFaceGroup(from, 0, &group, nullptr), 0);
    EXPECT_EQ(group.to_vector(), std::vector<int>{u.outerBase});
  }
}

TEST(UnfoldPass, IdsOfTheBendsInListOrder) {
  const foldfix::UChannel u = Channel();
  TAG_LIST bends;
  // B goes in before A, so ids gathered A first would fail the comparisons below.
  bends.add(u.outerBendB);
  bends.add(u.outerBendA);
  TWSMIDArray ids;
  ASSERT_EQ(TWSMGetSMIdsOfBends(&ids, &bends), 1);
  ASSERT_EQ(ids.size, 2);
  const TWSMID b = foldfix::IdOf(u.outerBendB), a = foldfix::IdOf(u.outerBendA);
  EXPECT_TRUE(TWSMIsSameSMID(&ids.data[0], &b));
  EXPECT_TRUE(TWSMIsSameSMID(&ids.data[1], &a));
  TAG_LIST plain;
  // A list whose only face is an end face of the sheet yields no ids, and the answer is 0 instead
  // of 1.
  plain.add(u.endA);
  TWSMIDArray none;
  EXPECT_EQ(TWSMGetSMIdsOfBends(&none, &plain), 0);
}

// The tagged mold edges among the edges of the faces.
int TaggedMoldEdges(std::initializer_list<QZ_tag_t> faces) {
  // A set, because two of the faces may share an edge and it must count once.
  std::set<int> edges;
  for (QZ_tag_t face : faces) {
    TAG_LIST list;
    EXPECT_TRUE(query_topology(face, TWEdgeClass, &list));
    for (int e : list.to_vector()) {
      int tagged = 0;
      EXPECT_EQ(TWSMIsTaggedMoldEdge(e, &tagged), 0);
      if (TWSMIsMoldEdge(e) && tagged) edges.insert(e);
    }
  }
  return static_cast<int>(edges.size());
}

TEST(UnfoldPass, MoldEdgesOfTheListedBendsAreMarkedAgainOnBothLayers) {
  const foldfix::UChannel u = Channel();
  // Nothing is marked beforehand, so the counts that follow come from the renewal alone.
  ASSERT_EQ(TaggedMoldEdges({u.outerBendA, u.innerBendA, u.outerBendB, u.innerBendB}), 0);
  TWSMIDArray ids;
  // Only the outer face's id is given; the inner face's edges must be marked through it, while
  // bend B, left out, stays at 0.
  ids.Add(foldfix::IdOf(u.outerBendA));
  ASSERT_EQ(TWSMRenewMoldEdgeAttributes(u.body, &ids), 1);
  // Each bend face meets a flat of its layer along two straight edges.
  EXPECT_EQ(TaggedMoldEdges({u.outerBendA}), 2);
  EXPECT_EQ(TaggedMoldEdges({u.innerBendA}), 2);
  EXPECT_EQ(TaggedMoldEdges({u.outerBendB, u.innerBendB}), 0);
  // Marked once: a second renewal adds no second mark and still succeeds.
  EXPECT_EQ(TWSMRenewMoldEdgeAttributes(u.body, &ids), 1);
  EXPECT_EQ(TaggedMoldEdges({u.outerBendA, u.innerBendA}), 4);
  // An id no face carries is passed over.
  TWSMIDArray unknown;
  unknown.Add(TWSMID{987654, 321});
  EXPECT_EQ(TWSMRenewMoldEdgeAttributes(u.body, &unknown), 1);
}

// ---- added geometry ---------------------------------------------------------------------------

QZ_tag_t Translation(double x, double y, double z) {
  const QZ_VECTOR_t by{{x, y, z}};
  QZ_tag_t t = 0;
  EXPECT_EQ(QZ_TRANSF_create_translation(&by, &t), 0);
  return t;
}

TEST(UnfoldPass, AddedGeometryFollowsTheMoveAndAFrameMovesAsAFrame) {
  // A quarter turn about the z axis.
  const QZ_VECTOR_t origin{{0, 0, 0}}, z{{0, 0, 1}};
  QZ_tag_t turn = 0;
  ASSERT_EQ(QZ_TRANSF_create_rotation(&origin, &z, 3.141592653589793 / 2, &turn), 0);
  // The quarter turn takes (x, y, z) to (-y, x, z), so this point lands on (-5, 4, 6).
  const QZ_POINT_sf_t at{{{4, 5, 6}}};
  QZ_tag_t point = 0;
  ASSERT_EQ(QZ_POINT_create(&at, &point), 0);
  // A frame at (10, 0, 0) turned a quarter back about z: the turn brings it to the world axes.
  QZ_TRANSF_sf_t sf{};
  // Rows hold the rotation, the fourth column the origin. Applying the turn after the frame
  // cancels the rotation and carries the origin (10, 0, 0) to (0, 10, 0). In the other order the
  // rotation would cancel too but the origin would stay at (10, 0, 0), so the last column is what
  // tells the two apart.
  const double placed[3][4] = {{0, 1, 0, 10}, {-1, 0, 0, 0}, {0, 0, 1, 0}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) sf.matrix[i][j] = placed[i][j];
  sf.matrix[3][3] = 1;
  QZ_tag_t frame = 0;
  ASSERT_EQ(QZ_TRANSF_create(&sf, &frame), 0);

  // The null tag in the middle must keep its slot, so that results line up with inputs by index.
  const int geometries[3] = {point, 0, frame};
  int *moved = nullptr;
  ASSERT_EQ(TWSMTransformGeometryList(turn, 3, geometries, &moved), 0);
  ASSERT_NE(moved, nullptr);
  QZ_POINT_sf_t p{};
  ASSERT_EQ(QZ_POINT_ask(moved[0], &p), 0);
  EXPECT_NEAR(p.position.coord[0], -5, 1e-12);
  EXPECT_NEAR(p.position.coord[1], 4, 1e-12);
  EXPECT_NEAR(p.position.coord[2], 6, 1e-12);
  EXPECT_EQ(moved[1], 0);
  QZ_TRANSF_sf_t f{};
  ASSERT_EQ(QZ_TRANSF_ask(moved[2], &f), 0);
  const double expected[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 10}, {0, 0, 1, 0}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(f.matrix[i][j], expected[i][j], 1e-12) << i << j;
  // The list is allocated by the call and is the caller's to free, with the array form.
  delete[] moved;
}

TEST(UnfoldPass, NoAddedGeometryIsNothingToDoAndADeadMoveFails) {
  // A junk non-null start shows that the call itself writes null when there is nothing to move.
  int *moved = reinterpret_cast<int *>(1);
  EXPECT_EQ(TWSMTransformGeometryList(0, 0, nullptr, &moved), 0);
  EXPECT_EQ(moved, nullptr);
  QZ_tag_t dead = Translation(1, 0, 0);
  ASSERT_EQ(QZ_ENTITY_delete(1, &dead), 0);
  // The geometry is alive, so the failure can only come from the deleted move.
  const int geometries[1] = {Translation(0, 1, 0)};
  EXPECT_EQ(TWSMTransformGeometryList(dead, 1, geometries, &moved), TW_E_FAIL);
  EXPECT_EQ(moved, nullptr);
}

// ---- joining pieces the union left apart ----------------------------------------------------

struct Gap {
  double width;
  bool touching;
};

TEST(UnfoldPass, FacesTouchWhenOppositeAndWithinTheirGap) {
  for (const Gap g : {Gap{0, true}, Gap{1e-6, true}, Gap{1e-5, false}}) {
    // Block a spans x 0 to 1 and b starts at 1 + width, so the two faces compared are exactly the
    // gap apart.
    const QZ_tag_t a = kbt::Block(1, 1, 1, 0.5, 0.5, 0), b = kbt::Block(1, 1, 1, 1.5 + g.width, 0.5, 0);
    const QZ_tag_t right = kbt::FaceAt(a, 0, 1), left = kbt::FaceAt(b, 0, 1 + g.width);
    EXPECT_EQ(TWSMAreFacesOppositeAndTouching(right, left) != 0, g.touching) << g.width;
    EXPECT_FALSE(TWSMAreFacesOppositeAndTouching(right, kbt::FaceAt(b, 0, 2 + g.width))) << "same way";
  }
}

TEST(UnfoldPass, TwoPiecesAcrossAHairlineGapAreJoinedIntoOne) {
  const QZ_tag_t a = kbt::Block(1, 1, 1, 0.5, 0.5, 0), b = kbt::Block(1, 1, 1, 1.5 + 1e-6, 0.5, 0);
  ASSERT_EQ(TWSMJoinTwoUnfoldedPieces(a, b), 0);
  EXPECT_TRUE(kfix::Alive(a));
  // The slack covers whatever material fills the gap, about 1e-6 on a unit face.
  EXPECT_NEAR(kfix::Volume(a), 2, 1e-5);
  kfix::ExpectValid(a);
}

// Pieces cut apart further than touching: the edge that names its partner pairs the faces.
TEST(UnfoldPass, PiecesWhoseEdgesNameEachOtherAreJoinedAcrossTheirGap) {
  // Ten times the widest gap of the touching test, which already counts as apart, so closeness
  // cannot pair these faces.
  const double gap = 1e-4;
  const QZ_tag_t a = kbt::Block(1, 1, 1, 0.5, 0.5, 0), b = kbt::Block(1, 1, 1, 1.5 + gap, 0.5, 0);
  for (QZ_tag_t piece : {a, b}) ASSERT_EQ(TWSMPairLayerFaces(kbt::FaceAt(piece, 2, 0), kbt::FaceAt(piece, 2, 1)), 0);
  const QZ_tag_t edgeA = smfix::CommonEdge(kbt::FaceAt(a, 0, 1), kbt::FaceAt(a, 2, 0));
  const QZ_tag_t edgeB = smfix::CommonEdge(kbt::FaceAt(b, 0, 1 + gap), kbt::FaceAt(b, 2, 0));
  const QZ_tag_t apart = kbt::Block(1, 1, 1, 0.5, 0.5, 0), other = kbt::Block(1, 1, 1, 1.5 + gap, 0.5, 0);
  EXPECT_EQ(TWSMJoinTwoUnfoldedPieces(apart, other), TW_E_INVALIDARG) << "no edge names a partner";
  // The mark goes on b's edge alone and names a's; one direction is enough for the join.
  ASSERT_EQ(TWSMPutTemporarySMIndexAttribute(edgeB, edgeA), 0);
  ASSERT_EQ(TWSMJoinTwoUnfoldedPieces(a, b), 0);
  EXPECT_NEAR(kfix::Volume(a), 2, 1e-3);
  kfix::ExpectValid(a);
}

TEST(UnfoldPass, PiecesWithNothingFacingEachOtherAreNotJoined) {
  // Block b spans x 4.5 to 5.5, which leaves 3.5 of clear space and no marked edges to pair.
  const QZ_tag_t a = kbt::Block(1, 1, 1, 0.5, 0.5, 0), b = kbt::Block(1, 1, 1, 5, 0.5, 0);
  EXPECT_EQ(TWSMJoinTwoUnfoldedPieces(a, b), TW_E_INVALIDARG);
  EXPECT_NEAR(kfix::Volume(a), 1, 1e-9);
  EXPECT_NEAR(kfix::Volume(b), 1, 1e-9);
}

// A deformed bend's body that runs into the part or lies clear of it is refused with everything as
// it was; bodies that touch the part are united into it with their volumes summed.
TEST(UnfoldPass, DeformedBendBodiesAreUnitedOnlyWhenThePartHoldsThemAll) {
  struct Case {
    const char *what;
    std::vector<double> toolCentres;  // unit blocks beside the unit block at x 0..1
    bool refused;
  };
  // A centre c puts a tool at c - 0.5 to c + 0.5: 1.5 meets the part's face at x 1, 1.0 overlaps
  // it from 0.5 to 1, and -0.25 reaches 0.25 into it. In the last row one bad body must refuse the
  // good one too.
  const Case cases[] = {
      {"touching", {1.5}, false},
      {"touching on both sides", {1.5, -0.5}, false},
      {"clear of it", {5}, true},
      {"half a block into it", {1.0}, true},
      {"a sliver 1e-3 deep into it", {1.5 - 1e-3}, true},
      {"one touching, one into it", {1.5, -0.25}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QZ_tag_t body = kbt::Block(1, 1, 1, 0.5, 0.5, 0);
    TAG_LIST tools;
    for (double x : c.toolCentres) tools.add(kbt::Block(1, 1, 1, x, 0.5, 0));
    const int status = TWSMUniteDeformedBendBodies(body, tools);
    if (c.refused) {
      EXPECT_EQ(status, TW_E_FAIL);
      for (int piece : tools.to_vector()) {
        ASSERT_TRUE(kfix::Alive(piece)) << "a refused union keeps its bodies";
        EXPECT_NEAR(kfix::Volume(piece), 1, 1e-9);
      }
      EXPECT_NEAR(kfix::Volume(body), 1, 1e-9);
      // Six faces show that a refused union left no imprint or half-united tool on the block.
      EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body).size(), 6u);
      // After a refusal the part and its tools are all still alive and must be deleted; after a
      // union only the part is left.
      std::vector<QZ_tag_t> gone{body};
      for (int piece : tools.to_vector()) gone.push_back(piece);
      QZ_ENTITY_delete(static_cast<int>(gone.size()), gone.data());
      continue;
    }
    EXPECT_EQ(status, TW_OK);
    const double pieces = 1.0 + static_cast<double>(c.toolCentres.size());
    // Touching blocks lose nothing to overlap, so two tools give exactly 3; the 1e-3 sliver would
    // already show as 1.999 against 2.
    EXPECT_NEAR(kfix::Volume(body), pieces, 1e-9 * pieces) << "the body holds them all";
    for (int piece : tools.to_vector()) EXPECT_FALSE(kfix::Alive(piece)) << "united into the body";
    kfix::ExpectValid(body);
    QZ_tag_t gone = body;
    QZ_ENTITY_delete(1, &gone);
  }
}

}  // namespace

}  // namespace unfold_pass_test
