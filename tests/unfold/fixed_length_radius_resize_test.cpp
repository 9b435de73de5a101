// The radius resize that keeps the flat size, on the 50/30 bracket: measured on the rebent solid
// and on its flat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bend_edit_fixtures.h"
#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"
#include "unfold/bend_zone_reshape.h"
#include "unfold/fixed_length_radius_resize.h"

namespace fixed_length_radius_resize_test {

namespace {

constexpr double kPi = 3.141592653589793;

smfix::LBracket Bracket() { return smfix::MakeLBracket(48, 28, 20); }

// The bend's two cylinders: the inner radius and one thickness more.
void ExpectBendRadii(QZ_tag_t body, double inner) {
  const std::vector<double> radii = bendfix::CylinderRadii(body);
  ASSERT_EQ(radii.size(), 2u);
  EXPECT_NEAR(radii[0], inner, 1e-9);
  EXPECT_NEAR(radii[1], inner + 1, 1e-9);
}

TEST(FixedLengthRadiusResize, ALargerRadiusTakesItsArcFromTheFarLeg) {
  const smfix::LBracket l = Bracket();
  const int32_t bends[1] = {l.outerBend};
  int32_t noFarFace = -1;
  int32_t body = l.body;
  ASSERT_EQ(ZB_api_ResizeBendRadius_FixedUnfoldedLength(body, l.outerFlat1, bends, 1, 3.0, 0, &noFarFace), 0);
  EXPECT_EQ(noFarFace, 0);
  kfix::ExpectValid(l.body);
  ExpectBendRadii(l.body, 3);
  // The 50 leg keeps its place: outside 48 + 4; the 30 leg gives up the longer arc: 28 - pi + 4.
  const QZ_BOX_t box = ktest::Box(l.body);
  EXPECT_NEAR(box.coord[3] - box.coord[0], 52, 1e-6);
  EXPECT_NEAR(box.coord[5] - box.coord[2], 28 - kPi + 4, 1e-6);
  EXPECT_NEAR(box.coord[0], -48, 1e-6);
  EXPECT_NEAR(kfix::Volume(l.body), 1567.12388980, 1e-6);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, l.body).size(), 10u);
  EXPECT_NEAR(bendfix::FlatLength(l.body, l.outerFlat1), bendfix::kBracketFlatLength, 1e-6);
}

// The radius is an inner radius whichever layer's face is listed; a smaller one gives the far
// leg the arc length it no longer needs.
TEST(FixedLengthRadiusResize, EitherLayersFaceTakesTheInnerRadiusAndASmallerOneLengthensTheLeg) {
  const struct {
    const char *name;
    bool inner;
    double radius;
  } cases[] = {{"outer face listed, larger", false, 3.0},
               {"inner face listed, larger", true, 3.0},
               {"outer face listed, smaller", false, 0.5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const smfix::LBracket l = Bracket();
    const int32_t bends[1] = {c.inner ? l.innerBend : l.outerBend};
    ASSERT_EQ(ZB_api_ResizeBendRadius_FixedUnfoldedLength(l.body, l.outerFlat1, bends, 1, c.radius, 0, nullptr), 0);
    ExpectBendRadii(l.body, c.radius);
    const QZ_BOX_t box = ktest::Box(l.body);
    const double arc = (c.radius + 0.5) * kPi / 2;
    EXPECT_NEAR(box.coord[3] - box.coord[0], 48 + c.radius + 1, 1e-6);
    EXPECT_NEAR(box.coord[5] - box.coord[2], 28 + 0.75 * kPi - arc + c.radius + 1, 1e-6);
    EXPECT_NEAR(kfix::Volume(l.body), 1567.12388980, 1e-6);
    EXPECT_NEAR(bendfix::FlatLength(l.body, l.outerFlat1), bendfix::kBracketFlatLength, 1e-6);
  }
}

TEST(FixedLengthRadiusResize, TheBendsOwnRadiusLeavesThePartUntouched) {
  const smfix::LBracket l = Bracket();
  const snap::Part before = snap::Take(l.body);
  const int32_t bends[1] = {l.outerBend};
  ASSERT_EQ(ZB_api_ResizeBendRadius_FixedUnfoldedLength(l.body, l.outerFlat1, bends, 1, 1.0 + 1e-9, 0, nullptr), 0);
  const snap::Part after = snap::Take(l.body);
  EXPECT_EQ(after.faces, before.faces);
  EXPECT_EQ(after.edges, before.edges);
  EXPECT_EQ(after.volume, before.volume);
}

TEST(FixedLengthRadiusResize, BadRequestsFailAndLeaveThePartAsItWas) {
  const smfix::LBracket l = Bracket();
  const snap::Part before = snap::Take(l.body);
  const int32_t bend[1] = {l.outerBend}, dead[1] = {l.outerBend + 100000};
  const struct {
    const char *name;
    const int32_t *bends;
    int32_t stationary;
    double radius;
  } cases[] = {{"dead bend", dead, static_cast<int32_t>(l.outerFlat1), 3.0},
               {"NaN radius", bend, static_cast<int32_t>(l.outerFlat1), std::nan("")},
               {"negative radius", bend, static_cast<int32_t>(l.outerFlat1), -1.0},
               {"no stationary entity", bend, 0, 3.0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    int32_t flag = -1;
    EXPECT_EQ(ZB_api_ResizeBendRadius_FixedUnfoldedLength(l.body, c.stationary, c.bends, 1, c.radius, 0, &flag), 900);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(snap::Diff(before, snap::Take(l.body)), "");
  }
}

// The bracket cut off where the bend ends (z = 2): the bend runs out at the part's edge, with no
// face beyond it; its end face spans the thickness. The cut leaves 48 x 20 and the bend's quarter.
smfix::LBracket BendEndingAtThePartsEdge() {
  smfix::LBracket l = Bracket();
  EXPECT_TRUE(TWSMDeleteSMFABAttribute(l.outerFlat2));
  EXPECT_TRUE(TWSMDeleteSMFABAttribute(l.innerFlat2));
  kbt::Combine(l.body, kbt::Block(4, 22, 40, 1.5, 10, 2), QZ_boolean_subtract_c);
  l.outerFlat2 = l.innerFlat2 = l.end2 = 0;
  EXPECT_NEAR(kfix::Volume(l.body), 48 * 20 + 1.5 * kPi / 2 * 20, 1e-6);
  return l;
}

// A larger radius on a bend with no face beyond: no flange gives the zone its wider arc, so the
// zone keeps its flat length (1.5 pi / 2) and, rolled at the new neutral radius 3.5, turns through
// 3 pi / 14 instead of a right angle; the caller hears of it and the bend's Face2 side is cleared.
TEST(FixedLengthRadiusResize, ABendWithNoFaceBeyondIsReported) {
  const smfix::LBracket l = BendEndingAtThePartsEdge();
  const TWSMID bendId = foldfix::IdOf(l.outerBend);
  const int32_t bends[1] = {l.outerBend};
  int32_t flag = -1;
  ASSERT_EQ(ZB_api_ResizeBendRadius_FixedUnfoldedLength(l.body, l.outerFlat1, bends, 1, 3.0, 0, &flag), 0);
  EXPECT_EQ(flag, 1);
  kfix::ExpectValid(l.body);
  ExpectBendRadii(l.body, 3);
  EXPECT_NEAR(kfix::Volume(l.body), 48 * 20 + 1.5 * kPi / 2 * 20, 1e-6);
  // Axis at x = 0, z = 4: the outer arc's end reaches x = 4 sin a, the inner one z = 4 - 3 cos a.
  const double a = 3 * kPi / 14;
  const QZ_BOX_t box = ktest::Box(l.body);
  EXPECT_NEAR(box.coord[3], 4 * std::sin(a), 1e-6);
  EXPECT_NEAR(box.coord[5], 4 - 3 * std::cos(a), 1e-6);
  EXPECT_NEAR(box.coord[0], -48, 1e-6);
  TAG_LIST bend;
  ASSERT_TRUE(TWSMConvertIDtoFace(l.body, bendId, &bend));
  ASSERT_GT(bend.valid_count(), 0);
  int attribute = 0;
  TWSMID face2{1, 1};
  ASSERT_TRUE(TWGetSMBendAttributeTag(bend.to_vector()[0], &attribute));
  ASSERT_EQ(TWSMFABAttrGetFace2Id(&attribute, &face2), 0);
  EXPECT_TRUE(TWSMIsSMIDNull(face2));
  EXPECT_NEAR(bendfix::FlatLength(l.body, l.outerFlat1), 48 + 1.5 * kPi / 2, 1e-6);
}

// A smaller radius on a bend with no sheet face beyond: the far strip the narrower zone no longer
// needs becomes a sheet face of its own on each layer, with a new id pair, and the bend's Face2
// side names it.
TEST(FixedLengthRadiusResize, ASmallerRadiusWithNoFaceBeyondSplitsOffTheFarStrip) {
  const smfix::LBracket l = BendEndingAtThePartsEdge();
  const TWSMID bendId = foldfix::IdOf(l.outerBend), otherId = foldfix::IdOf(l.innerBend);
  const int32_t bends[1] = {l.outerBend};
  int32_t flag = -1;
  ASSERT_EQ(ZB_api_ResizeBendRadius_FixedUnfoldedLength(l.body, l.outerFlat1, bends, 1, 0.5, 0, &flag), 0);
  EXPECT_EQ(flag, 0);
  kfix::ExpectValid(l.body);
  ExpectBendRadii(l.body, 0.5);
  // The zone's flat length 1.5 pi / 2 is kept: the new bend (arc pi / 2 at the neutral radius 1)
  // and the strip of pi / 4 beyond it, standing on the new bend's end from z = 1.5 (axis x = 0,
  // z = 1.5).
  EXPECT_NEAR(kfix::Volume(l.body), 48 * 20 + 1.5 * kPi / 2 * 20, 1e-6);
  const QZ_BOX_t box = ktest::Box(l.body);
  EXPECT_NEAR(box.coord[3], 1.5, 1e-6);
  EXPECT_NEAR(box.coord[5], 1.5 + kPi / 4, 1e-6);
  std::vector<QZ_tag_t> split;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, l.body)) {
    if (!TWSMHasSMFaceAttribute(f, nullptr)) continue;
    const TWSMID id = foldfix::IdOf(f);
    if (foldfix::SameId(id, foldfix::IdOf(l.outerFlat1)) || foldfix::SameId(id, foldfix::IdOf(l.innerFlat1))) continue;
    EXPECT_FALSE(TWSMHasSMBendAttribute(f, nullptr));
    EXPECT_FALSE(foldfix::SameId(id, bendId) || foldfix::SameId(id, otherId));
    EXPECT_EQ(foldfix::PropsOf(f), 0);
    split.push_back(f);
  }
  ASSERT_EQ(split.size(), 2u);
  EXPECT_TRUE(foldfix::SameId(foldfix::OtherIdOf(split[0]), foldfix::IdOf(split[1])));
  TAG_LIST bend;
  ASSERT_TRUE(TWSMConvertIDtoFace(l.body, bendId, &bend));
  ASSERT_GT(bend.valid_count(), 0);
  int attribute = 0;
  TWSMID face2{};
  ASSERT_TRUE(TWGetSMBendAttributeTag(bend.to_vector()[0], &attribute));
  ASSERT_EQ(TWSMFABAttrGetFace2Id(&attribute, &face2), 0);
  EXPECT_TRUE(foldfix::SameId(face2, foldfix::IdOf(split[0])) || foldfix::SameId(face2, foldfix::IdOf(split[1])));
  EXPECT_NEAR(bendfix::FlatLength(l.body, l.outerFlat1), 48 + 1.5 * kPi / 2, 1e-6);
}

// A far leg that has lost its sheet-metal attributes still continues the sheet past the bend:
// no cut at the bend keeps it and nothing could lay it flat, so the unbend, and the resize built
// on it, refuse and leave the part whole (they used to answer 0 with the leg gone: 1007.12 of
// 1567.12).
TEST(FixedLengthRadiusResize, AFarLegWithoutAttributesIsRefusedNotDropped) {
  const struct {
    const char *name;
    double radius;  // 0: the plain unbend
  } cases[] = {{"larger radius", 3.0}, {"smaller radius", 0.5}, {"unbend", 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const smfix::LBracket l = Bracket();
    ASSERT_TRUE(TWSMDeleteSMFABAttribute(l.outerFlat2));
    ASSERT_TRUE(TWSMDeleteSMFABAttribute(l.innerFlat2));
    const snap::Part before = snap::Take(l.body);
    const int32_t bends[1] = {l.outerBend};
    int32_t flag = -1;
    const int32_t status =
        c.radius > 0 ? ZB_api_ResizeBendRadius_FixedUnfoldedLength(l.body, l.outerFlat1, bends, 1, c.radius, 0, &flag)
                     : ZB_api_unbend(l.body, l.outerFlat1, 1.0, bends, 1, 1, 1, 0, 0);
    EXPECT_EQ(status, 900);
    EXPECT_EQ(snap::Diff(before, snap::Take(l.body)), "");
    EXPECT_NEAR(kfix::Volume(l.body), 1567.12388980, 1e-6);
    if (c.radius > 0) { EXPECT_EQ(flag, 0); }
  }
}

// A bend that runs out at the part's edge still unbends: its end face is no sheet beyond it.
TEST(FixedLengthRadiusResize, ABendEndingAtThePartsEdgeUnbendsToItsFlatLength) {
  const smfix::LBracket l = BendEndingAtThePartsEdge();
  const int32_t bends[1] = {l.outerBend};
  ASSERT_EQ(ZB_api_unbend(l.body, l.outerFlat1, 1.0, bends, 1, 1, 1, 0, 0), 0);
  kfix::ExpectValid(l.body);
  const QZ_BOX_t box = ktest::Box(l.body);
  EXPECT_NEAR(box.coord[3] - box.coord[0], 48 + 1.5 * kPi / 2, 1e-6);
  EXPECT_NEAR(box.coord[5] - box.coord[2], 1, 1e-6);
  EXPECT_NEAR(kfix::Volume(l.body), 48 * 20 + 1.5 * kPi / 2 * 20, 1e-6);
}

// The pieces kept as not touching, on a 10-block: with faces G, those sharing no edge with them;
// with no G, those without the given edge; no candidate at all is refused.
TEST(FixedLengthRadiusResize, PiecesNotTouchingTheFaceOneSide) {
  const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t top = kbt::FaceAt(block, 2, 10), back = kbt::FaceAt(block, 1, 5);
  const QZ_tag_t front = kbt::FaceAt(block, 1, -5), right = kbt::FaceAt(block, 0, 5);
  const int edge = static_cast<int>(smfix::CommonEdge(top, front));
  TAG_LIST candidates;
  for (QZ_tag_t f : {top, back, right}) candidates.add(f);
  const struct {
    const char *name;
    std::vector<QZ_tag_t> g;
    std::vector<int> kept;
  } cases[] = {{"faces G: the back shares no edge with the front, top and right do", {front}, {static_cast<int>(back)}},
               {"no G: the candidates without the edge", {}, {static_cast<int>(back), static_cast<int>(right)}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TAG_LIST g, out;
    for (QZ_tag_t f : c.g) g.add(f);
    ASSERT_EQ(TWSMFacesNotTouching(g, candidates, edge, &out), 0);
    EXPECT_EQ(out.to_vector(), c.kept);
  }
  TAG_LIST none, out;
  EXPECT_EQ(TWSMFacesNotTouching(none, none, edge, &out), static_cast<int>(0x80004005u));
  EXPECT_EQ(out.count(), 0);
}

}  // namespace

}  // namespace fixed_length_radius_resize_test
