/*
 * Exercises the rebend around its refold step: holding a stationary face or edge in place,
 * cleaning up after failure, uniting pieces into the body, and refusing input that cannot be
 * refolded. Capturing a stationary entity yields an id, an edge flag and a pose, which the restore
 * needs after the body has moved; for an edge it also leaves a mark that has to be gone at the
 * end. The failure tests compare the model before and after, through snapshots, marked edges or a
 * count of bodies, because an error status alone would not show leftovers.
 */
#include "unfold/rebend_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "moniker/rebend_marks.h"
#include "moniker/sm_transforms.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"
#include "unfold/bend_face_set_refold.h"
#include "unfold/cylinder_refold.h"

namespace rebend_driver_test {

namespace {

constexpr double kPi = 3.141592653589793;

std::vector<QZ_tag_t> MarkedEdges(QZ_tag_t body) {
  std::vector<QZ_tag_t> marked;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body))
    if (TWSMHasRebendStationaryEdgeAttribute(e)) marked.push_back(e);
  return marked;
}

// The points come in the order the kernel lists the vertices, and ExpectSamePoints compares them
// index by index, so both lists must be taken from the same body with its topology unchanged.
std::vector<std::vector<double>> Vertices(QZ_tag_t body) {
  return foldfix::PointsOf(kfix::Ask(QZ_BODY_ask_vertices, body));
}

void ExpectSamePoints(const std::vector<std::vector<double>> &a, const std::vector<std::vector<double>> &b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[i][k], b[i][k], 1e-8) << i << " " << k;
}

// What a rebend does to a body as a whole: it moves it, and the stored transforms with it.
void MoveWholeBody(QZ_tag_t body, const TWTmat &move) {
  // The transforms stored on the model and the body's geometry are moved separately, by the same
  // matrix. Leaving out either step would put the stored transforms out of step with the shape.
  ASSERT_TRUE(TWSMApplyTmatOnEntireModel(body, move));
  QZ_TRANSF_sf_t sf;
  QZ_tag_t transform = 0;
  ASSERT_EQ(TWToCorvexTransf(&move, &sf), 0);
  ASSERT_EQ(QZ_TRANSF_create(&sf, &transform), 0);
  ASSERT_EQ(QZ_BODY_transform(body, transform, 1e-8), 0);
  QZ_ENTITY_delete(1, &transform);
}

// A stationary face or edge is put back where it was, whatever the rebend did to the body.
TEST(RebendStationary, TheCapturedFaceOrEdgeIsPutBack) {
  for (bool edge : {false, true}) {
    const smfix::LBracket l = smfix::MakeLBracket();
    // The edge lies between the first outer flat and a side face, so it is held through the flat
    // and not through a bend.
    const QZ_tag_t entity = edge ? smfix::CommonEdge(l.outerFlat1, smfix::LBracketSideFace(l)) : l.outerFlat1;
    const auto before = Vertices(l.body);
    TWSMID id{};
    int isEdge = 0;
    TWTmat pose;
    ASSERT_TRUE(TWSMCaptureStationaryEntity(entity, &id, &isEdge, &pose)) << edge;
    EXPECT_EQ(isEdge, edge ? 1 : 0);
    MoveWholeBody(l.body, foldfix::SomeMotion(0.7, 3));
    ASSERT_TRUE(TWSMRestoreStationaryEntity(l.body, id, isEdge, pose)) << edge;
    ExpectSamePoints(Vertices(l.body), before);
    // The stored transform must return to identity as well; matching vertices alone would not
    // reveal a restore that moved only the geometry.
    EXPECT_TRUE(foldfix::TmatsNear(foldfix::TmatOf(l.outerFlat1), TWMathIdentityTmat())) << edge;
    EXPECT_TRUE(MarkedEdges(l.body).empty()) << edge;
  }
}

// The rebend works on the outer layer: an edge held through the inner face of a bend is marked
// on its twin, and the outer bend's id is remembered.
TEST(RebendStationary, AnEdgeOfAnInnerBendFaceIsMarkedOnTheOuterLayer) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t inner = smfix::CommonEdge(l.innerBend, l.innerFlat2),
                 outer = smfix::CommonEdge(l.outerBend, l.outerFlat2);
  int face = 0;
  // An edge has a face on either side, and here both a flat and a bend qualify. The id expected
  // below is the bend's, so the test first makes sure that the lookup picks the bend.
  ASSERT_TRUE(TWSMGetSMFaceOrBendOfEdge(inner, &face));
  ASSERT_EQ(face, l.innerBend) << "the edge must be held through the bend";
  TWSMID id{};
  int isEdge = 0;
  TWTmat pose;
  ASSERT_TRUE(TWSMCaptureStationaryEntity(inner, &id, &isEdge, &pose));
  EXPECT_EQ(isEdge, 1);
  // Comparing the whole list also proves that the inner edge itself carries no mark.
  EXPECT_EQ(MarkedEdges(l.body), std::vector<QZ_tag_t>{outer});
  const TWSMID outerId = foldfix::IdOf(l.outerBend);
  EXPECT_TRUE(TWSMIsSameSMID(&id, &outerId));
}

TEST(RebendStationary, AFailedRebendTakesTheMarkOffAgain) {
  const smfix::LBracket l = smfix::MakeLBracket();
  // An edge is held here because capturing one leaves a mark on the body, which a stationary face
  // would not put to the test.
  const QZ_tag_t edge = smfix::CommonEdge(l.outerFlat1, smfix::LBracketSideFace(l));
  TAG_LIST bends;
  bends.add(l.outerBend);
  int body = l.body;
  PartOutcome outcome;
  TWSMRebend(TWSMRebendArgs{&outcome, &bends, edge, 1.0, 0, kTWSMRebendFeatureType, 2, 0, 0, &body, 0, 0});
  ASSERT_FALSE(outcome.Success()) << "the refold of the bend faces is not built yet";
  EXPECT_TRUE(MarkedEdges(l.body).empty());
}

TEST(RebendExport, AFailedRebendLeavesTheModelAsItWas) {
  const smfix::LBracket l = smfix::MakeLBracket(48, 28, 20);
  const snap::Part before = snap::Take(l.body);
  const int32_t bends[1] = {l.outerBend};
  // The next body transform is made to fail, so the export gives up partway through its work and
  // not on its arguments.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_transform", QZ_ERROR_bad_argument), 0);
  EXPECT_EQ(ZB_api_rebend(bends, 1, l.outerFlat1, 1.0, l.body, 2, 1, 0, 0), 900);
  // The injected failure is cleared before the second snapshot, so it cannot disturb the
  // comparison or a later test.
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(l.body)), "");
}

// ---- pieces --------------------------------------------------------------------------------

TEST(RebendPieces, NothingToUniteKeepsTheBodyAndSucceeds) {
  const QZ_tag_t block = kbt::Block(1, 1, 1, 0, 0, 0);
  int body = block;
  TAG_LIST none, alsoNone;
  EXPECT_TRUE(TWSMUnitePiecesIntoBody(&none, &alsoNone, 1, &body).Success());
  EXPECT_EQ(body, block);
  EXPECT_NEAR(kfix::Volume(block), 1, 1e-12);
  // With both lists empty, only the body decides the result: an existing one is kept under its own
  // tag, while a null one is an invalid argument.
  int noBody = 0;
  EXPECT_EQ(TWSMUnitePiecesIntoBody(&none, &alsoNone, 1, &noBody).GetStatus(), TW_E_INVALIDARG);
}

TEST(RebendPieces, PiecesAndRefoldedBodiesBecomeTheBody) {
  // The three unit blocks are placed one unit apart in x, so neighbours touch without overlapping
  // and the union has volume 1 + 1 + 1 = 3. One block comes from each list, which shows that both
  // are united and that the first body's tag survives.
  const QZ_tag_t block = kbt::Block(1, 1, 1, 0.5, 0.5, 0);
  TAG_LIST pieces, refolded;
  pieces.add(kbt::Block(1, 1, 1, 1.5, 0.5, 0));
  refolded.add(kbt::Block(1, 1, 1, 2.5, 0.5, 0));
  int body = block;
  ASSERT_TRUE(TWSMUnitePiecesIntoBody(&pieces, &refolded, 1, &body).Success());
  EXPECT_EQ(body, block);
  EXPECT_NEAR(kfix::Volume(block), 3, 1e-9);
}

TEST(RebendPieces, APieceNeedsALayerOneSheetMetalFaceForItsFoldMatrix) {
  TWTmat fold;
  EXPECT_EQ(TWSMGetPieceFoldMatrix(0, &fold).GetStatus(), TW_E_INVALIDARG);
  // A null piece is an invalid argument, whereas a real body without sheet metal data is a plain
  // failure; callers can tell the two apart by status.
  EXPECT_EQ(TWSMGetPieceFoldMatrix(kbt::Block(1, 1, 1, 0, 0, 0), &fold).GetStatus(), TW_E_FAIL);
  PartOutcome none;
  TAG_LIST out;
  EXPECT_EQ(TWSMRefoldBend(&none, 0, 0, 1.0, 0, 31, 0, &out, 0, 2, 0, 0).GetStatus(), TW_E_INVALIDARG);
}

// ---- refold of a bend's faces ---------------------------------------------------------------

TEST(BendFaceSetRefold, AdjoiningFacesThatShareNoEdgeAreRefusedBeforeAnyRefold) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const snap::Part before = snap::Take(l.body);
  TAG_LIST bends, adjoining, out;
  bends.add(l.outerBend);
  // The end face of the second flange does not touch the bend, so there is no common edge to
  // refold from.
  adjoining.add(l.end2);
  EXPECT_EQ(TWSMRefoldBendFaceSet(&bends, &adjoining, 2, 0.5, kPi / 2, 1, 0, 31, 3, l.body, 0, 0, &out, 0, 0)
                .GetStatus(),
            TW_E_FAIL);
  EXPECT_EQ(out.valid_count(), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(l.body)), "");
  // An empty bend list must fail in the same way, even though an adjoining face is given.
  TAG_LIST none;
  EXPECT_EQ(TWSMRefoldBendFaceSet(&none, &adjoining, 2, 0.5, kPi / 2, 1, 0, 31, 3, l.body, 0, 0, &out, 0, 0)
                .GetStatus(),
            TW_E_FAIL);
}

// A null face fails at the first kernel question, before any sheet is made.
TEST(RefoldLyingFace, ANullFaceFailsAndLeavesNothingBehind) {
  const smfix::LBracket l = smfix::MakeLBracket(48, 28, 20);
  QZ_tag_t partition = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  // Bodies are counted across the whole partition because a sheet left behind would be a separate
  // body, which looking at the bracket alone would miss.
  const std::size_t bodies = kfix::Ask(QZ_PARTITION_ask_bodies, partition).size();
  const TWTmat frame = TWMathIdentityTmat();
  TAG_LIST out;
  EXPECT_EQ(TWSMRefoldFaceLyingOnBend(0, l.outerBend, 1, &frame, 2, 1.5, 3.141592653589793 / 2, 1, -1, 31, 1, l.body,
                                      0, &out)
                .GetStatus(),
            TW_E_FAIL);
  EXPECT_EQ(out.valid_count(), 0);
  EXPECT_EQ(kfix::Ask(QZ_PARTITION_ask_bodies, partition).size(), bodies);
}

}  // namespace

}  // namespace rebend_driver_test
