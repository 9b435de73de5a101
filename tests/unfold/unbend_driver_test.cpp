/*
 * Checks the unbend and the helper steps around it on small bent parts. The helper tests cover
 * which bends can be reached, how the bend list is thinned, and how a picked edge becomes a
 * stationary face. The driver and export tests make an unbend fail and compare snapshots of the
 * body from before and after. Inner calls answer with their own status codes while the export
 * answers 900, so several tests go through both.
 */
#include "unfold/unbend_driver.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/common.h"
#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/ref_thickness.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"

namespace unbend_driver_test {

namespace {

// The channel of the unbend checks: outside base 60, flanges 30 and 20, width 20.
foldfix::UChannel Channel() { return foldfix::MakeChannel(56, 28, 18, 20); }

TAG_LIST ListOf(std::initializer_list<QZ_tag_t> tags) {
  TAG_LIST list;
  for (QZ_tag_t t : tags) list.add_no_check(t);
  return list;
}

// ---- chaining -------------------------------------------------------------------------------

struct ChainCase {
  const char *name;
  // A pointer to member, not a tag, because each case builds its own channel and the tags exist
  // only after that.
  QZ_tag_t foldfix::UChannel::*reference;
  std::vector<QZ_tag_t foldfix::UChannel::*> bends;
  int status;
};

TEST(UnbendChaining, BendsReachedAcrossFlatFacesAndListedBendsOnly) {
  using U = foldfix::UChannel;
  // From flange A the way to bend B leads over bend A and the base. With both bends listed the
  // answer is 0; with only B listed the way ends at bend A. The last row also leaves A out, yet
  // answers 0 because its one entry is an inner-layer face.
  const ChainCase cases[] = {
      {"both bends from the base", &U::outerBase, {&U::outerBendA, &U::outerBendB}, 0},
      {"far bend through the listed near bend", &U::outerFlatA, {&U::outerBendA, &U::outerBendB}, 0},
      {"far bend behind an unlisted bend", &U::outerFlatA, {&U::outerBendB}, TWSM_E_BENDS_NOT_CHAINED},
      {"reference on the inner layer", &U::innerBase, {&U::outerBendA, &U::outerBendB}, 0},
      {"inner-layer bends are not asked for", &U::outerFlatA, {&U::innerBendB}, 0},
  };
  for (const ChainCase &c : cases) {
    const U u = Channel();
    TAG_LIST bends;
    for (auto member : c.bends) bends.add(u.*member);
    EXPECT_EQ(TWSMCheckUnfoldBendChaining(u.*(c.reference), &bends, nullptr), c.status) << c.name;
  }
}

TEST(UnbendChaining, ExportAnswersZeroOrFailure) {
  const foldfix::UChannel u = Channel();
  const int32_t both[2] = {u.outerBendA, u.outerBendB};
  EXPECT_EQ(ZB_api_CheckUnfoldBendChaining(u.outerBase, 2, both, nullptr), 0);
  const int32_t farOnly[1] = {u.outerBendB};
  EXPECT_EQ(ZB_api_CheckUnfoldBendChaining(u.outerFlatA, 1, farOnly, nullptr), 900);
}

// Only the sign of the status is fixed here, not a particular code.
TEST(UnbendChaining, AReferenceFaceWithoutSheetMetalAttributesFails) {
  const foldfix::UChannel u = Channel();
  TAG_LIST bends = ListOf({u.outerBendA});
  EXPECT_LT(TWSMCheckUnfoldBendChaining(u.endA, &bends, nullptr), 0);
}

// ---- bend list ------------------------------------------------------------------------------

TEST(UnbendBendList, EachBendOnceByItsLayerOneFace) {
  const foldfix::UChannel u = Channel();
  // Bend A comes by both its faces, bend B by its outer face twice and its inner face once. Five
  // entries leave two, and their order is compared too.
  TAG_LIST bends = ListOf({u.innerBendA, u.outerBendA, u.outerBendB, u.outerBendB, u.innerBendB});
  EXPECT_EQ(TWSMKeepUniqueLayerOneBends(&bends), 0);
  EXPECT_EQ(bends.to_vector(), (std::vector<int>{u.outerBendA, u.outerBendB}));
}

TEST(UnbendBendList, DeformedBendsLeaveTheListWithTheirGroupOnce) {
  const foldfix::UChannel u = Channel();
  const TWSMID group{77, 78};
  // Two end faces get deform attributes with one shared group id, so they act as two deformed
  // bends of one group. Three list entries leave outerBendA alone.
  for (QZ_tag_t face : {u.endA, u.endB}) {
    int attribute = 0;
    ASSERT_TRUE(TWSMPlaceSMDeformBendAttribute(face, &attribute).Success());
    ASSERT_EQ(TWSMFABAttrSetGroupId(&attribute, &group, 1), 0);
  }
  TAG_LIST bends = ListOf({u.endA, u.outerBendA, u.endB});
  TWSMIDArray groups;
  EXPECT_EQ(TWSMTakeDeformedBendGroups(&bends, &groups), 0);
  EXPECT_EQ(bends.to_vector(), (std::vector<int>{u.outerBendA}));
  ASSERT_EQ(groups.size, 1);
  EXPECT_TRUE(TWSMIsSameSMID(&groups.data[0], &group));
}

// ---- stationary edge ------------------------------------------------------------------------

TEST(UnbendStationaryEdge, AnEdgeBesideAFlangeMakesTheFlangeStationary) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t edge = smfix::CommonEdge(l.outerFlat1, l.outerBend);
  TAG_LIST bends = ListOf({l.outerBend});
  // entity goes in as the picked edge and comes back as the flat beside it; face receives the
  // stationary face.
  int entity = edge, face = 0;
  EXPECT_TRUE(TWSMFindStationaryFaceForEdge(edge, &bends, &entity, &face));
  EXPECT_EQ(entity, l.outerFlat1);
  EXPECT_EQ(face, l.outerFlat1);
}

TEST(UnbendStationaryEdge, AnEdgeBetweenABendAndASideFaceKeepsTheEdgeAndMarksTheSide) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t side = smfix::LBracketSideFace(l);
  const QZ_tag_t edge = smfix::CommonEdge(side, l.outerBend);
  TAG_LIST bends = ListOf({l.outerBend});
  // Neither neighbour of this edge is a flat, so entity stays the edge and only face names the
  // side. The call also changes the model, leaving a reference-thickness mark on the side face.
  int entity = edge, face = 0, marked = 0;
  EXPECT_TRUE(TWSMFindStationaryFaceForEdge(edge, &bends, &entity, &face));
  EXPECT_EQ(entity, edge);
  EXPECT_EQ(face, side);
  ASSERT_TRUE(TWSMHasRefThkFaceAttribute(side, &marked));
  EXPECT_EQ(marked, 1);
}

TEST(UnbendStationaryEdge, AnEdgeOfNoSheetMetalFaceIsRefused) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t edge = smfix::CommonEdge(smfix::LBracketSideFace(l), l.end1);
  TAG_LIST bends = ListOf({l.outerBend});
  int entity = edge, face = 0;
  // Refusal must leave entity as the caller set it; what face holds afterwards is not checked.
  EXPECT_FALSE(TWSMFindStationaryFaceForEdge(edge, &bends, &entity, &face));
  EXPECT_EQ(entity, edge);
}

TEST(UnbendStationaryEdge, TheEdgeBecomesTheBendAxisOfACylindricalBend) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t edge = smfix::CommonEdge(l.outerFlat1, l.outerBend);
  ASSERT_TRUE(TWSMSetBendAxisFromStationaryEdge(l.outerBend, edge, 0));
  int attribute = 0;
  ASSERT_TRUE(TWGetSMBendAttributeTag(l.outerBend, &attribute));
  TWSMConeData cone{};
  ASSERT_EQ(TWSMFABAttrGetConeData(&attribute, &cone), 0);
  // The edge runs along y at x = 0, z = 0.
  EXPECT_NEAR(cone.apex[0], 0, 1e-9);
  EXPECT_NEAR(cone.apex[2], 0, 1e-9);
  // Absolute values accept either direction along y. The apex's y is left unchecked, since every
  // point of the edge has x = 0 and z = 0.
  EXPECT_NEAR(std::fabs(cone.axis[1]), 1, 1e-12);
  EXPECT_NEAR(std::fabs(cone.base[1]), 1, 1e-12);
}

// ---- the driver ---------------------------------------------------------------------------

TEST(UnbendDriver, AnEdgeInTheBendListIsRefusedBeforeAnythingChanges) {
  const smfix::LBracket l = smfix::MakeLBracket(48, 28, 20);
  const snap::Part before = snap::Take(l.body);
  // The edge stands behind a valid bend, so looking at the first entry alone would miss it.
  TAG_LIST bends = ListOf({l.outerBend, smfix::CommonEdge(l.outerFlat1, l.outerBend)});
  int body = l.body, slot = 0;
  EXPECT_EQ(TWSMUnbend(&body, l.outerFlat1, 1.0, &bends, 0, 0, &slot, 1, 0, 0).GetStatus(),
            TWSM_E_BEND_LIST_HAS_EDGE);
  EXPECT_EQ(body, l.body);
  EXPECT_EQ(snap::Diff(before, snap::Take(l.body)), "");
  const int32_t ids[2] = {l.outerBend, smfix::CommonEdge(l.outerFlat1, l.outerBend)};
  EXPECT_EQ(ZB_api_unbend(l.body, l.outerFlat1, 1.0, ids, 2, 1, 1, 0, 0), 900);
}

// A stationary face that cannot be held as the reference has unbent nothing: the driver must
// not answer success.
TEST(UnbendDriver, AStationaryFaceThatCannotBeMarkedFails) {
  const smfix::LBracket l = smfix::MakeLBracket(48, 28, 20);
  const QZ_tag_t side = smfix::LBracketSideFace(l);
  const snap::Part before = snap::Take(l.body);
  TAG_LIST bends = ListOf({l.outerBend});
  int body = l.body, slot = 0;
  // Holding the side face as reference needs a new mark on it, and this makes the creation of that
  // attribute fail.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_ATTRIB_create_empty", QZ_ERROR_bad_argument), 0);
  EXPECT_EQ(TWSMUnbend(&body, side, 1.0, &bends, 0, 0, &slot, 1, 0, 0).GetStatus(), TW_E_FAIL);
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(l.body)), "");
}

// A piece that would move but holds no layer-1 sheet-metal face has no fold matrix to move by:
// the unbend fails (inner E_FAIL, export 900) and the model stays as it was.
TEST(UnbendDriver, APieceWithOnlyLayerTwoFacesFails) {
  const smfix::LBracket l = smfix::MakeLBracket(48, 28, 20);
  int attribute = 0;
  ASSERT_TRUE(TWSMGetFABAttributeTag(l.outerFlat2, &attribute));
  ASSERT_EQ(TWSMFABAttrSetLayer(&attribute, 2, 1), 0);
  // Taken after the layer change, so the comparison shows only what the unbend does, not the
  // setup.
  const snap::Part before = snap::Take(l.body);
  const int32_t ids[1] = {l.outerBend};
  EXPECT_EQ(ZB_api_unbend(l.body, l.outerFlat1, 1.0, ids, 1, 1, 1, 0, 0), 900);
  EXPECT_EQ(snap::Diff(before, snap::Take(l.body)), "");
  TAG_LIST bends = ListOf({l.outerBend});
  int body = l.body, slot = 0;
  // This call comes after the comparison, so the rollback is checked for the export only.
  EXPECT_EQ(TWSMUnbend(&body, l.outerFlat1, 1.0, &bends, 0, 0, &slot, 1, 0, 0).GetStatus(), TW_E_FAIL);
}

// ---- the export -----------------------------------------------------------------------------

// A failing step anywhere in the unbend leaves the model exactly as it was.
TEST(UnbendExport, AFailedMoveRollsTheBracketBack) {
  const smfix::LBracket l = smfix::MakeLBracket(48, 28, 20);
  const snap::Part before = snap::Take(l.body);
  const int32_t bends[1] = {l.outerBend};
  // The request itself is valid and the failure strikes when a piece is moved, so equal snapshots
  // show that work was undone, not that the request was refused at the start.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_transform", QZ_ERROR_bad_argument), 0);
  EXPECT_EQ(ZB_api_unbend(l.body, l.outerFlat1, 1.0, bends, 1, 1, 1, 0, 0), 900);
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(l.body)), "");
}

}  // namespace

}  // namespace unbend_driver_test
