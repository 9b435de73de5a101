// The steps of the fixed-length radius resize on the L-bracket: the ids beyond a bend, the
// reference face and mold edge found again by the bend's id, and the far side's transforms moved.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "fold_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/sm_id_array.h"
#include "sheetmetal_fixtures.h"
#include "unfold/fixed_length_radius_resize.h"

namespace resize_far_side_test {

namespace {

std::vector<TWSMID> Ids(const TWSMIDArray &a) {
  std::vector<TWSMID> out;
  for (int i = 0; i < a.size; ++i) out.push_back(*a.ElementAt(i));
  return out;
}

// TWSMIsSameSMID answers with an int, nonzero for a match; the comparison turns it into a bool
// that EXPECT_TRUE can take.
bool Same(const TWSMID &a, const TWSMID &b) { return TWSMIsSameSMID(&a, &b) != 0; }

TEST(ResizeFarSide, IdsBeyondTheBend) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const TWSMID flat1 = foldfix::IdOf(l.outerFlat1), bend = foldfix::IdOf(l.outerBend),
               flat2 = foldfix::IdOf(l.outerFlat2), none{0, 0};
  struct Row {
    const char *name;
    TWSMID from, excluded;
    std::vector<TWSMID> expected;
  };
  // The walk leaves the id it starts from out of the result and does not cross the excluded one.
  // From the bend with flange 1 excluded only flange 2 remains; from flange 1 with {0, 0}, which
  // excludes nothing, the bend comes first and flange 2 after it. The loop compares by index, so
  // this order is checked too.
  const Row rows[] = {
      {"from the bend away from flange 1", bend, flat1, {flat2}},
      {"from the bend away from flange 2", bend, flat2, {flat1}},
      {"from flange 1, nothing excluded: the bend, then beyond it", flat1, none, {bend, flat2}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    TWSMIDArray ids;
    ASSERT_EQ(TWSMCollectSMIDsBeyond(l.body, r.from, r.excluded, &ids), 0);
    const std::vector<TWSMID> got = Ids(ids);
    // The sizes must match before the loop, which indexes the expected list by the position in the
    // result.
    ASSERT_EQ(got.size(), r.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(Same(got[i], r.expected[i])) << i;
  }
  TWSMIDArray ids;
  // Only the sign is pinned for an id the walk cannot start from.
  EXPECT_LT(TWSMCollectSMIDsBeyond(l.body, TWSMID{777, 777}, none, &ids), 0);
}

TEST(ResizeFarSide, TheReferenceFaceAndMoldEdgeFoundAgain) {
  const smfix::LBracket l = smfix::MakeLBracket();
  int stationary = 0, edge = 0, reference = 0;
  ASSERT_EQ(TWSMRefreshBendReferenceFaceAndEdge(l.body, &stationary, 1, foldfix::IdOf(l.outerBend), &edge, &reference),
            0);
  EXPECT_EQ(reference, l.outerFlat1);
  EXPECT_EQ(edge, smfix::CommonEdge(l.outerFlat1, l.outerBend));
  // The one stationary entry went in as 0 and comes back as the edge just found: the call rewrites
  // the caller's array.
  EXPECT_EQ(stationary, edge);
  EXPECT_EQ(TWSMRefreshBendReferenceFaceAndEdge(l.body, &stationary, 1, TWSMID{777, 777}, &edge, &reference),
            TW_E_FAIL);
}

TEST(ResizeFarSide, TheFarSideTakesTheMoveAndTheNearSideKeepsItsOwn) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TWTmat nearBefore{}, farBefore{}, bendBefore{};
  ASSERT_EQ(TWSMGetSMTmat(l.outerFlat1, &nearBefore), 0);
  ASSERT_EQ(TWSMGetSMTmat(l.outerFlat2, &farBefore), 0);
  ASSERT_EQ(TWSMGetSMTmat(l.outerBend, &bendBefore), 0);
  // Tfar and Tref the identity, RM a shift by (1, 2, 3): the bend and flange 2 shift.
  const TWTmat identity = TWMathIdentityTmat();
  TWTmat shift = identity;
  shift.translation[0] = 1, shift.translation[1] = 2, shift.translation[2] = 3;
  // With the other two transforms the identity, the combined move is the shift alone, whatever
  // order they are multiplied in. The expectations below put it on the left of each old transform.
  ASSERT_EQ(TWSMRetransformFarSide(l.outerFlat1, l.body, foldfix::IdOf(l.outerBend), &identity, &shift, &identity), 0);
  TWTmat nearAfter{}, farAfter{}, bendAfter{};
  ASSERT_EQ(TWSMGetSMTmat(l.outerFlat1, &nearAfter), 0);
  ASSERT_EQ(TWSMGetSMTmat(l.outerFlat2, &farAfter), 0);
  ASSERT_EQ(TWSMGetSMTmat(l.outerBend, &bendAfter), 0);
  EXPECT_TRUE(TWMathTmatsEqual(nearAfter, nearBefore));
  EXPECT_TRUE(TWMathTmatsEqual(farAfter, TWMathTmatProduct(shift, farBefore)));
  EXPECT_TRUE(TWMathTmatsEqual(bendAfter, TWMathTmatProduct(shift, bendBefore)));
  // The arguments are those that just succeeded except for the first transform, so the null alone
  // causes the refusal.
  EXPECT_EQ(TWSMRetransformFarSide(l.outerFlat1, l.body, foldfix::IdOf(l.outerBend), nullptr, &shift, &identity),
            TW_E_INVALIDARG);
}

}  // namespace

}  // namespace resize_far_side_test
