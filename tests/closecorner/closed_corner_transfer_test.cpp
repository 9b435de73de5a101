// Closed-corner markings carried through the unfold and refold of one bend, on the L-bracket
// (flat 40, flange 30, width 20, radius 2, thickness 2) with an edge map built from its own edges.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "closecorner/pending.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sm_parts.h"
#include "unfold/pair_arrays.h"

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

// Role-4 markings are copied to the new edges; a closed corner's edge of any compute version (none
// stored, an older one, a newer one) then sends the bend to the corners' re-creation and the
// entry answers 0, in both directions.
class CornerTransferOfVersion : public CornerTransfer, public ::testing::WithParamInterface<int> {};

TEST_P(CornerTransferOfVersion, RoleFourCopiesThenCornersAreHandedOn) {
  const int version = GetParam();
  ASSERT_EQ(TWSMPutCloseCornerAttributeWithVectors(edges_[0], 4, 1, 2, 3, 4, 5, 6), 0);
  ASSERT_EQ(TWSMPutCloseCornerAttributeWithVectors(edges_[2], 1, 1, 0, 0, 0, 1, 0), 0);
  if (version) ASSERT_EQ(TWSMSetCloseCornerVersion(edges_[2], version), 0);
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

}  // namespace
