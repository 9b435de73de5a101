// Closed-corner markings carried through the unfold and refold of one bend, on the L-bracket
// (flat 40, flange 30, width 20, radius 2, thickness 2) with an edge map built from its own edges.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "closecorner/older_corner_transfer.h"
#include "closecorner/pending.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sm_parts.h"
#include "unfold/pair_arrays.h"

namespace closed_corner_transfer_test {

namespace {

class CornerTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    b_ = smparts::MakeBracket(40, 30, 20, 2, 2, 0.5);
    ASSERT_NE(b_.body, 0);
    edges_ = kfix::Ask(QZ_BODY_ask_edges, b_.body);
    ASSERT_GE(edges_.size(), 8u);
    for (int i = 0; i < 4; ++i) map_.Add(edges_[2 * i], edges_[2 * i + 1]);
  }
  void TearDown() override {
    if (kfix::Alive(b_.body)) QZ_ENTITY_delete(1, &b_.body);
  }
  std::vector<TWIntPair> Pairs() const {
    std::vector<TWIntPair> out;
    for (int i = 0; i < map_.GetSize(); ++i) out.push_back(*map_.ElementAt(i));
    return out;
  }
  int Role(QZ_tag_t entity) const {
    int role = 0;
    return TWSMHasCloseCornerAttribute(entity, &role) ? role : 0;
  }
  smparts::Bracket b_;
  std::vector<QZ_tag_t> edges_;
  TWTagPairArray map_;
};

bool SamePairs(const std::vector<TWIntPair> &a, const std::vector<TWIntPair> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].first != b[i].first || a[i].second != b[i].second) return false;
  return true;
}

TEST_F(CornerTransfer, NoAttributedEdgeLeavesMapAndFaces) {
  const std::vector<TWIntPair> before = Pairs();
  int a = b_.outerFlat1, b = b_.outerFlat2;
  EXPECT_EQ(TWSMRecreateCloseCornersAfterUnfold(b_.outerBend, &a, &b, &map_, 0, 7), 0);
  EXPECT_EQ(TWSMRecreateCloseCornersAfterRefold(b_.outerBend, 2, 0, 7, &a, &b, &map_), 0);
  EXPECT_TRUE(SamePairs(before, Pairs()));
  EXPECT_EQ(a, b_.outerFlat1);
  EXPECT_EQ(b, b_.outerFlat2);
}

// Role-4 markings are copied to the new edges; a closed corner's edge then sends the bend on (a
// newer one to the corners' re-creation, an older one or one without a version to the older
// corners' own cut, which finds no flange with closed corners beside this bend) and the entry
// answers 0, in both directions.
class CornerTransferOfVersion : public CornerTransfer, public ::testing::WithParamInterface<int> {};

TEST_P(CornerTransferOfVersion, RoleFourCopiesThenCornersAreHandedOn) {
  const int version = GetParam();
  ASSERT_EQ(TWSMPutCloseCornerAttributeWithVectors(edges_[0], 4, 1, 2, 3, 4, 5, 6), 0);
  ASSERT_EQ(TWSMPutCloseCornerAttributeWithVectors(edges_[2], 1, 1, 0, 0, 0, 1, 0), 0);
  if (version) {
    ASSERT_EQ(TWSMSetCloseCornerVersion(edges_[2], version), 0);
  }
  ASSERT_EQ(Role(edges_[1]), 0);
  int a = b_.outerFlat1, b = b_.outerFlat2;
  EXPECT_EQ(TWSMRecreateCloseCornersAfterUnfold(b_.outerBend, &a, &b, &map_, 0, 7), 0);
  EXPECT_EQ(Role(edges_[1]), 4);
  double v[6];
  ASSERT_TRUE(TWSMReadCloseCornerVectors(edges_[1], v));
  EXPECT_EQ(v[5], 6);
  EXPECT_EQ(Role(edges_[3]), 0);  // the role-1 edge's marking is the re-creation's to carry
  EXPECT_EQ(TWSMRecreateCloseCornersAfterRefold(b_.outerBend, 2, 0, 7, &a, &b, &map_), 0);
}
INSTANTIATE_TEST_SUITE_P(StoredVersions, CornerTransferOfVersion, ::testing::Values(0, 6, 7));

// A bend developed straight to an edited angle carries only the opened corner's role-4 marks:
// the closed corners' own roles stay with the corner re-creation, which such a bend does not run.
TEST_F(CornerTransfer, ReopenedMarksAloneAreCarried) {
  EXPECT_EQ(TWSMCarryReopenedCornerMarks(nullptr), TW_E_INVALIDARG);
  ASSERT_EQ(TWSMPutCloseCornerAttributeWithVectors(edges_[0], 4, 1, 2, 3, 4, 5, 6), 0);
  ASSERT_EQ(TWSMPutCloseCornerAttributeWithVectors(edges_[2], 1, 1, 0, 0, 0, 1, 0), 0);
  const std::vector<TWIntPair> before = Pairs();
  EXPECT_EQ(TWSMCarryReopenedCornerMarks(&map_), 0);
  EXPECT_TRUE(SamePairs(before, Pairs()));
  EXPECT_EQ(Role(edges_[1]), 4);
  double v[6];
  ASSERT_TRUE(TWSMReadCloseCornerVectors(edges_[1], v));
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[5], 6);
  EXPECT_EQ(Role(edges_[3]), 0);
  EXPECT_EQ(Role(edges_[5]), 0);
}

// A role-3 corner without role-1 edges only has its face centred (nothing here to centre).
TEST_F(CornerTransfer, RoleThreeWithoutRoleOneOnlyCentres) {
  ASSERT_EQ(TWSMPutCloseCornerAttribute(edges_[4], 3), 0);
  const double volume = kfix::Volume(b_.body);
  int a = b_.outerFlat1, b = b_.outerFlat2;
  EXPECT_EQ(TWSMRecreateCloseCornersAfterUnfold(b_.outerBend, &a, &b, &map_, 0, 7), 0);
  EXPECT_EQ(a, b_.outerFlat1);
  EXPECT_EQ(b, b_.outerFlat2);
  EXPECT_NEAR(kfix::Volume(b_.body), volume, 1e-9 * volume);
}

TEST_F(CornerTransfer, RefoldOfADeadFaceFails) {
  int a = b_.outerFlat1 + 1000000, b = b_.outerFlat2;
  EXPECT_EQ(TWSMRecreateCloseCornersAfterRefold(b_.outerBend, 2, 0, 7, &a, &b, &map_), TW_E_FAIL);
}

// ---- the older corners' own steps ----

// The markings round the bend face are walked onto the matching loop of a new face (here the same
// face of a copy of the part, so every new edge lies where its old edge does): a pair whose new
// edge is unknown gets the edge met at the same place, and each marking goes with its edge. With
// one pair more in the map than the new face has edges, only the corner's two edges and the bend
// line are carried.
struct WalkCase {
  bool extraPair;
  bool farLineFound;
};
class CornerMarkingWalk : public CornerTransfer, public ::testing::WithParamInterface<WalkCase> {};

QZ_class_t CurveClass(QZ_tag_t edge) {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  return QZ_EDGE_ask_curve(edge, &curve) || QZ_ENTITY_ask_class(curve, &klass) ? 0 : klass;
}

bool SamePlace(QZ_tag_t a, QZ_tag_t b) {
  TWPoint3 a0{}, a1{}, b0{}, b1{};
  if (!TWSMGetEdgeVertexPoints(a, &a0, &a1) || !TWSMGetEdgeVertexPoints(b, &b0, &b1)) return false;
  return (TWMathPointsEqual(a0, b0) && TWMathPointsEqual(a1, b1)) || (TWMathPointsEqual(a0, b1) && TWMathPointsEqual(a1, b0));
}

TEST_P(CornerMarkingWalk, CarriesPairsAndMarkings) {
  const WalkCase c = GetParam();
  QZ_tag_t copy = 0;
  ASSERT_EQ(QZ_ENTITY_copy(b_.body, &copy), 0);
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, b_.body), copied = kfix::Ask(QZ_BODY_ask_faces, copy);
  ASSERT_EQ(faces.size(), copied.size());
  QZ_tag_t newBend = 0;
  for (size_t i = 0; i < faces.size(); ++i)
    if (faces[i] == static_cast<QZ_tag_t>(b_.outerBend)) newBend = copied[i];
  ASSERT_NE(newBend, 0);
  const std::vector<QZ_tag_t> old = kfix::Ask(QZ_FACE_ask_edges, static_cast<QZ_tag_t>(b_.outerBend));
  const std::vector<QZ_tag_t> made = kfix::Ask(QZ_FACE_ask_edges, newBend);
  ASSERT_EQ(old.size(), 4u);
  ASSERT_EQ(made.size(), 4u);
  int line = 0;
  ASSERT_GE(TWSMFindCommonEdgeOfFaces(b_.outerFlat1, b_.outerBend, &line), 0);
  QZ_tag_t lineNew = 0, farLine = 0;
  for (QZ_tag_t e : made)
    if (SamePlace(e, line)) lineNew = e;
  ASSERT_NE(lineNew, 0);
  // The corner edges (the arcs beside the bend line) and the far bend line carry markings.
  for (QZ_tag_t e : old) {
    if (e == static_cast<QZ_tag_t>(line)) continue;
    if (CurveClass(e) == QZ_CLASS_line) {
      farLine = e;
      ASSERT_EQ(TWSMPutCloseCornerAttribute(e, 4), 0);
    } else {
      ASSERT_EQ(TWSMPutCloseCornerAttributeWithVectors(e, 1, 1, 0, 0, 0, 1, 0), 0);
    }
  }
  TWTagPairArray map;
  for (QZ_tag_t e : old) map.Add(e, e == static_cast<QZ_tag_t>(line) ? lineNew : 0);
  if (c.extraPair) map.Add(edges_[0], 0);

  ASSERT_EQ(TWSMTransferCloseCornersAroundFace(newBend, b_.outerBend, b_.outerFlat1, 1, &map), 0);
  for (int i = 0; i < 4; ++i) {
    const TWIntPair p = *map.ElementAt(i);
    if (p.first == static_cast<int>(farLine) && !c.farLineFound) {
      EXPECT_EQ(p.second, 0);
      continue;
    }
    ASSERT_NE(p.second, 0) << i;
    EXPECT_TRUE(SamePlace(p.first, p.second)) << i;
    EXPECT_EQ(Role(p.second), Role(p.first)) << i;
  }
  EXPECT_EQ(Role(lineNew), 0);
  QZ_ENTITY_delete(1, &copy);
}
INSTANTIATE_TEST_SUITE_P(MapSizes, CornerMarkingWalk,
                         ::testing::Values(WalkCase{false, true}, WalkCase{true, false}));

// Which sheet cuts an older corner after the unfold: stored vectors of equal length (or nearly so
// on a blunt corner, or a bend past a right angle) the mitre; a shorter first vector the sheet
// along it; a longer one the bent sheet of both. A corner whose face already stands square to the
// new bend line, or whose edge runs within its half angle of it, is left as it is.
TEST(OlderCornerSheet, ChoiceFollowsVectorsAndAngles) {
  constexpr double kHalfPi = 1.5707963267948966;
  const TWVector3 three = TWMathMakeVector(3, 0, 0), four = TWMathMakeVector(0, 0, 4);
  const TWVector3 almostThree = TWMathMakeVector(3.05, 0, 0);
  // A corner that no skip rule holds: its face leans off the bend line, its edge crosses it.
  const TWSMOlderCornerMeasures open{.u = three, .w = three, .beta = kHalfPi, .radius = 2, .alpha = kHalfPi,
                                     .toG1 = 2.3, .toG2 = 2.3, .toEdge = 2.4};
  struct Row {
    const char *what;
    TWSMOlderCornerMeasures m;
    TWSMOlderCornerSheet want;
  };
  auto with = [&](auto change) {
    TWSMOlderCornerMeasures m = open;
    change(m);
    return m;
  };
  const Row rows[] = {
      {"equal lengths", open, TWSMOlderCornerSheet::Planar},
      {"shorter first vector", with([&](auto &m) { m.w = four; }), TWSMOlderCornerSheet::AlongVector},
      {"longer first vector", with([&](auto &m) { m.u = four; }), TWSMOlderCornerSheet::FromVectors},
      {"longer, bend past a right angle", with([&](auto &m) { m.u = four; m.alpha = 1.55; }),
       TWSMOlderCornerSheet::Planar},
      {"nearly equal on a blunt corner", with([&](auto &m) { m.u = almostThree; m.beta = 2.6; }),
       TWSMOlderCornerSheet::Planar},
      {"nearly equal on a square corner", with([&](auto &m) { m.u = almostThree; }),
       TWSMOlderCornerSheet::FromVectors},
      {"face square to the new line", with([&](auto &m) { m.toG1 = m.toG2 = 0.7; }), TWSMOlderCornerSheet::Skip},
      {"face square at one end only", with([&](auto &m) { m.toG1 = 0.7; }), TWSMOlderCornerSheet::Planar},
      {"square face, longer first vector", with([&](auto &m) { m.toG1 = m.toG2 = 0.7; m.u = four; }),
       TWSMOlderCornerSheet::FromVectors},
      {"edge beyond the half angle, acute", with([&](auto &m) { m.toEdge = 1.0; }), TWSMOlderCornerSheet::Skip},
      {"edge within the half angle, acute", with([&](auto &m) { m.toEdge = 0.8; }), TWSMOlderCornerSheet::Planar},
      {"edge within the slack, obtuse", with([&](auto &m) { m.toEdge = 2.3; }), TWSMOlderCornerSheet::Skip},
  };
  for (const Row &r : rows) EXPECT_EQ(TWSMChooseOlderCornerSheet(r.m), r.want) << r.what;
}

}  // namespace

}  // namespace closed_corner_transfer_test
