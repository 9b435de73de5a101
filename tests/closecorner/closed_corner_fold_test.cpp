// The corner point and gap limit of channel C's corner (see channel_c.h), measured against the
// developed geometry, and the unite that merges imprints.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>

#include "base/common.h"
#include "channel_c.h"
#include "closecorner/closed_corner_fold.h"
#include "closecorner/pending.h"
#include "moniker/fab_accessors.h"
#include "closecorner/three_bend_corner_control.h"
#include "kernel_fixtures.h"
#include "sheetmetal/bend_corner_edges.h"
#include "sheetmetal/close_corner_attribute.h"
#include "unfold/corner_open_close.h"
#include "sheetmetal/sync_mode.h"
#include "sm_parts.h"

namespace closed_corner_fold_test {

namespace {


double Length(const TWPoint3 &a, const TWPoint3 &b) { return TWMathLength(TWMathPointDifference(a, b)); }

class CornerGapLimit : public channelc::ChannelCTest {
 protected:
  void SetUp() override {
    channelc::ChannelCTest::SetUp();
    if (HasFatalFailure()) return;
    control_ = std::make_unique<CCloseCornerControl_3>(TWSMCornerControl3Args{
        .body = c_.body, .cornerEdge = c_.outerArc, .thickness = 2, .treatmentCode = 107, .version = 7});
    ASSERT_EQ(control_->SetupDataMemberThroughCornerEdge(), 0);
  }
  void TearDown() override {
    TWSMSetSyncModeFlag(0);
    control_.reset();
    channelc::ChannelCTest::TearDown();
  }
  // Side A as the relief treatment asks it.
  int Ask(double *limit, int *side, TWPoint3 *corner) const {
    const CCloseCornerControl_3 &c = *control_;
    return TWSMComputeCornerPointAndGapLimit({.bendA = c.BendA, .bendB = c.BaseFace, .third = c.CornerEdge,
                                              .thickness = 2, .d1 = c.DirA, .p2 = c.VertexPointA,
                                              .p3 = c.EndPointA, .limit = limit, .side = side, .corner = corner});
  }
  std::unique_ptr<CCloseCornerControl_3> control_;
};

// Side A is flange B's bend (corner vertex (100, 64, 4), down along z); the wall bend runs off
// along -x. Both neutral arcs are 3 pi / 2 (radius 3), so I lies 3 pi / 4 from the vertex along
// both; P3 develops 3 pi / 2 beyond the bend line in the wall's plane.
TEST_F(CornerGapLimit, CornerPointAndBandFromTheDevelopedCorner) {
  double limit = 1e9;
  int side = -1;
  TWPoint3 i{};
  ASSERT_EQ(Ask(&limit, &side, &i), 0);
  EXPECT_EQ(side, 1);
  EXPECT_EQ(limit, 1e9);
  const double q = 3 * tw::kPi / 4;
  EXPECT_NEAR(i.x, 100 - q, 1e-9);
  EXPECT_NEAR(i.y, 64, 1e-9);
  EXPECT_NEAR(i.z, 4 - q, 1e-9);

  TWTmat develop{};
  ASSERT_EQ(TWSMBuildTransformAcrossBendNeutralArc(control_->BendA, 2, control_->DirA, control_->VertexPointA,
                                                   control_->EndPointA, &develop),
            0);
  const TWPoint3 p3 = TWMathTransformPoint(develop, control_->EndPointA);
  EXPECT_NEAR(p3.x, 100 + 3 * tw::kPi / 2, 1e-9);
  const double dmax = std::max(Length(i, control_->VertexPointA), Length(i, p3));
  const double dmin = q;

  // A limit of exactly dmax cuts and stays.
  limit = dmax;
  ASSERT_EQ(Ask(&limit, &side, &i), 0);
  EXPECT_EQ(side, 1);
  EXPECT_EQ(limit, dmax);
  // Below the band: short, unchanged.
  limit = dmin - 1e-3;
  ASSERT_EQ(Ask(&limit, &side, &i), 0);
  EXPECT_EQ(side, 0);
  EXPECT_EQ(limit, dmin - 1e-3);
  // In the band: the nearer end, the upper one above its middle...
  limit = 0.9 * dmax;
  ASSERT_EQ(Ask(&limit, &side, &i), 0);
  EXPECT_EQ(side, 1);
  EXPECT_NEAR(limit, dmax + 1e-8, 1e-12);
  limit = dmin + 1e-3;
  ASSERT_EQ(Ask(&limit, &side, &i), 0);
  EXPECT_EQ(side, 0);
  EXPECT_NEAR(limit, dmin - 1e-8, 1e-12);
  // ... but always the lower one in history-free mode.
  TWSMSetSyncModeFlag(1);
  limit = 0.9 * dmax;
  ASSERT_EQ(Ask(&limit, &side, &i), 0);
  EXPECT_EQ(side, 0);
  EXPECT_NEAR(limit, dmin - 1e-8, 1e-12);
}

// The corner point alone is the measure's I, with no limit or side to read; the offset from the
// corner vertex is (-3 pi / 4, 0, -3 pi / 4).
TEST_F(CornerGapLimit, CornerPointAloneIsTheMeasuresCorner) {
  const CCloseCornerControl_3 &c = *control_;
  TWPoint3 i{};
  ASSERT_EQ(TWSMComputeCornerPointOfBends({.bendA = c.BendA, .bendB = c.BaseFace, .third = c.CornerEdge,
                                           .thickness = 2, .d1 = c.DirA, .p2 = c.VertexPointA,
                                           .p3 = c.EndPointA, .corner = &i}),
            0);
  const double q = 3 * tw::kPi / 4;
  TWVector3 offset{};
  EXPECT_EQ(TWSubtractPoints(&offset, &i, &c.VertexPointA), &offset);
  EXPECT_NEAR(offset.x, -q, 1e-9);
  EXPECT_NEAR(offset.y, 0, 1e-9);
  EXPECT_NEAR(offset.z, -q, 1e-9);

  // Bend B has no mold edge at side A's vertex; without an out-pointer nothing is asked.
  TWPoint3 untouched{7, 7, 7};
  EXPECT_EQ(TWSMComputeCornerPointOfBends({.bendA = c.BendA, .bendB = c.BendB, .thickness = 2, .d1 = c.DirA,
                                           .p2 = c.VertexPointA, .p3 = c.EndPointA, .corner = &untouched}),
            TW_E_FAIL);
  EXPECT_EQ(untouched.x, 7);
  EXPECT_EQ(TWSMComputeCornerPointOfBends({.bendA = c.BendA, .bendB = c.BaseFace, .d1 = c.DirA}), TW_E_INVALIDARG);
}

TEST_F(CornerGapLimit, BendWithoutAMoldEdgeAtTheVertexFails) {
  double limit = 1;
  int side = -1;
  TWPoint3 i{};
  const CCloseCornerControl_3 &c = *control_;
  EXPECT_EQ(TWSMComputeCornerPointAndGapLimit({.bendA = c.BendA, .bendB = c.BendB, .thickness = 2, .d1 = c.DirA,
                                               .p2 = c.VertexPointA, .p3 = c.EndPointA, .limit = &limit,
                                               .side = &side, .corner = &i}),
            TW_E_FAIL);
  EXPECT_EQ(side, -1);
  EXPECT_EQ(limit, 1);
}

// Two blocks sharing a face unite into one solid of both volumes.
TEST(UniteMergingImprints, TouchingBlocksBecomeOne) {
  QZ_tag_t a = smparts::Block(0, 0, 0, 10, 10, 2), b = smparts::Block(10, 0, 0, 14, 10, 2);
  ASSERT_EQ(TWSMUniteMergingImprints(a, b), 0);
  EXPECT_NEAR(kfix::Volume(a), 280, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, a).size(), 6u);
  QZ_ENTITY_delete(1, &a);
}

// A disc of radius 3 about x = 10 in the xz plane spun half a turn about the z axis, cut off at
// z = 1: the flat cut and the torus face share the inner and the outer semicircle, two edges with
// no vertex in common (the half-plane ends lie between them). Such a pair is no doubled edge: the
// face is left as it was (a curved edge straightened into a line broke the solid). Pappus: pi x 10
// times the disc's part below z = 1, 9 pi - (9 acos(1/3) - sqrt 8).
TEST(MergeDoubledEdges, TwoSeparateCommonCurvesStayAsTheyAre) {
  const QZ_AXIS2_sf_t frame{{{10, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}};  // the seam is cut away
  QZ_tag_t body = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_circle(3, &frame, &body), 0);
  const QZ_AXIS1_sf_t axis{{{0, 0, 0}}, {{0, 0, 1}}};
  ASSERT_EQ(QZ_BODY_spin(body, &axis, tw::kPi, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(smparts::Boolean(body, {kbt::Block(40, 40, 10, 0, 0, 1)}, QZ_boolean_subtract_c), 0);
  const double volume = tw::kPi * 10 * (9 * tw::kPi - (9 * std::acos(1.0 / 3) - std::sqrt(8.0)));
  ASSERT_NEAR(kfix::Volume(body), volume, 1e-9 * volume);
  const QZ_tag_t cut = kbt::FaceAt(body, 2, 1);
  ASSERT_NE(cut, 0);
  QZ_tag_t torus = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body))
    if (ktest::SurfaceClass(f) != QZ_CLASS_plane) torus = f;
  ASSERT_NE(torus, 0);
  int n = 0;
  QZ_tag_t *common = nullptr;
  ASSERT_EQ(QZ_FACE_find_edges_common(cut, torus, &n, &common), 0);
  const std::vector<QZ_tag_t> pair = kfix::Take(n, common);
  ASSERT_EQ(pair.size(), 2u);
  const auto curveClass = [](QZ_tag_t e) {
    QZ_tag_t curve = 0;
    return QZ_EDGE_ask_curve(e, &curve) ? QZ_class_t{0} : ktest::ClassOf(curve);
  };
  const QZ_class_t classes[2] = {curveClass(pair[0]), curveClass(pair[1])};
  ASSERT_NE(classes[0], QZ_CLASS_line);

  EXPECT_EQ(TWSMMergeDoubledEdgesOfFace(cut), 1);
  kfix::ExpectValid(body);
  EXPECT_NEAR(kfix::Volume(body), volume, 1e-9 * volume);
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(kfix::Alive(pair[k]));
    EXPECT_EQ(curveClass(pair[k]), classes[k]) << pair[k];
  }
  QZ_ENTITY_delete(1, &body);
}

}  // namespace

namespace {

// Channel C with role 8 on the base's top face (next to flange A's radius-4 bend and the wall
// bend's radius-2 face) and on the wall's y = 64 face (next to the wall bend's radius-4 face and
// flange B's radius-2 bend); neither has a second role-8 neighbour, so no corner opens.
class CornerWalk : public channelc::ChannelCTest {
 protected:
  void SetUp() override {
    channelc::ChannelCTest::SetUp();
    if (HasFatalFailure()) return;
    const QZ_tag_t top = smparts::PlaneFace(c_.body, 2, 2), wall = smparts::PlaneFace(c_.body, 1, 64);
    ASSERT_NE(top, 0);
    ASSERT_NE(wall, 0);
    for (QZ_tag_t f : {top, wall}) ASSERT_EQ(TWSMPutCloseCornerAttribute(f, role_), 0);
  }
  TAG_LIST StartAtFlangeA() const {
    TAG_LIST bends;
    bends.add(c_.bendA1);
    bends.add(c_.bendA2);
    return bends;
  }
  int role_ = 8;
};

// One pass reaches the wall bend across the base's top; repeating goes on across the wall to
// flange B's bend. Every reached bend comes with its other-layer face.
TEST_F(CornerWalk, RepeatReachesTheBendsBeyondTheFirstPass) {
  TAG_LIST once = StartAtFlangeA(), repeated = StartAtFlangeA();
  int changed = -7;
  ASSERT_EQ(TWSMOpenCloseCornersOfBends(&once, 0, &changed), 0);
  EXPECT_EQ(once.valid_count(), 4);
  EXPECT_GE(once.find(c_.wallInner), 0);
  EXPECT_GE(once.find(c_.wallOuter), 0);
  ASSERT_EQ(TWSMOpenCloseCornersOfBends(&repeated, 1, &changed), 0);
  EXPECT_EQ(repeated.valid_count(), 6);
  EXPECT_GE(repeated.find(c_.bendB1), 0);
  EXPECT_GE(repeated.find(c_.bendB2), 0);
  EXPECT_EQ(changed, -7) << "no corner was opened";
  EXPECT_NEAR(kfix::Volume(c_.body), 22656 + 588 * tw::kPi, 1e-6 * 24503);
}

class OpenedCornerWalk : public CornerWalk {
 protected:
  OpenedCornerWalk() { role_ = 10; }
};

// The closer walks the opened corners (role 10) the same way, always repeating.
TEST_F(OpenedCornerWalk, CloserReachesEveryBendAcrossOpenedFaces) {
  TAG_LIST bends = StartAtFlangeA();
  int changed = 0;
  ASSERT_EQ(TWSMRecloseCornersOfBends(&bends, 0, 7, &changed), 0);
  EXPECT_EQ(bends.valid_count(), 6);
  EXPECT_EQ(changed, 0);
}

}  // namespace

namespace {

QZ_tag_t CommonEdgeOf(QZ_tag_t f, QZ_tag_t g) { return smparts::CommonEdge(f, g); }

int RoleOf(QZ_tag_t entity) {
  int role = 0;
  return TWSMHasCloseCornerAttribute(entity, &role) ? role : 0;
}

// The wall bend's corner arc between the two flange bends' end arcs, marked role 4: the arc is
// the corner edge C, the end arcs A and B; all three and their other-layer edges are taken
// (role 6), so a second pass over the body finds no role-4 edge to rebuild.
TEST(CornerEdgeTriple, CornerArcBetweenTwoRebuiltEdges) {
  channelc::ChannelC c = channelc::MakeChannelC();
  ASSERT_NE(c.body, 0);
  const QZ_tag_t endA = CommonEdgeOf(c.bendA1, smparts::PlaneFace(c.body, 1, 60));
  const QZ_tag_t endB = CommonEdgeOf(c.bendB1, smparts::PlaneFace(c.body, 2, 4));
  ASSERT_NE(endA, 0);
  ASSERT_NE(endB, 0);
  for (QZ_tag_t e : {endA, endB}) ASSERT_EQ(TWSMSetCloseCornerRoleAndValue(e, 4, 0), 0);
  int a = 0, b = 0, corner = 0;
  ASSERT_EQ(TWSMFindCornerEdgeTriple(c.outerArc, &a, &b, &corner), 0);
  EXPECT_EQ(corner, c.outerArc);
  EXPECT_TRUE((a == endA && b == endB) || (a == endB && b == endA));
  for (QZ_tag_t e : {endA, endB, c.outerArc}) EXPECT_EQ(RoleOf(e), 6);
  EXPECT_EQ(RoleOf(c.innerArc), 6);
  TAG_LIST made;
  EXPECT_EQ(TWSMRebuildClosedCornersAtCornerEdges(c.body, &made), 0);
  EXPECT_EQ(made.valid_count(), 0);
  int x = 0, y = 0, z = 0;
  EXPECT_EQ(TWSMFindCornerEdgeTriple(c.innerArc, &x, &y, &z), TW_E_FAIL) << "no rebuilt edge at its ends";
  QZ_ENTITY_delete(1, &c.body);
}

}  // namespace

}  // namespace closed_corner_fold_test
