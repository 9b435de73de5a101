/*
 * Checks where the centre line of a flattened bend strip is placed, and how its second boundary
 * line is found when only one borders sheet metal. The tests build a fresh developed bracket or
 * slab, rewrite the bend attributes where a case needs them, ask for the line and compare its ends
 * with hand-computed coordinates. The strip runs from x = 0 to x = 1.5 pi / 2 on z = 0, with y
 * from 0 to 10. The last two tests cover the choice of the two boundary edges from a list.
 */
#include "flatpattern/bend_centre_line.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal_fixtures.h"

namespace bend_centre_line_test {

namespace {

constexpr double kPi = 3.141592653589793;

struct Ends {
  double s[3], e[3];
};
// Puts the ends in a fixed order, so the expectations don't depend on the direction the line was
// built in. The comparison is exact: x decides only when both y values are identical.
Ends EndsOf(const TWSMLineRecord &line) {
  Ends r;
  TWGLineRecordEnds(line, r.s, r.e);
  // Either way round: the lower y first.
  if (r.s[1] > r.e[1] || (r.s[1] == r.e[1] && r.s[0] > r.e[0])) std::swap(r.s, r.e);
  return r;
}

void ExpectPoint(const double p[3], double x, double y, double z) {
  EXPECT_NEAR(p[0], x, 1e-6);
  EXPECT_NEAR(p[1], y, 1e-6);
  EXPECT_NEAR(p[2], z, 1e-6);
}

// The developed L-bracket with the flange beyond the bend no longer sheet metal: its bend strip
// keeps one boundary line, at x = 0.
smfix::LBracket OneSidedBend() {
  smfix::LBracket l = smfix::MakeDevelopedLBracket();
  int n = 0;
  EXPECT_EQ(QZ_ENTITY_delete_attribs(l.outerFlat2, TWGetSMFABAttributeDef(), &n), 0);
  return l;
}

// The bend must already carry its attribute, since this only overwrites values. It returns void
// because the ASSERT macros need that; a failed one leaves this helper but not the calling test.
void SetBend(QZ_tag_t bend, double radius, double nf, int props, double angle) {
  int attribute = 0;
  ASSERT_TRUE(TWGetSMBendAttributeTag(bend, &attribute));
  ASSERT_EQ(TWSMFABAttrSetRadius(&attribute, radius, 1), 0);
  ASSERT_EQ(TWSMFABAttrSetNF(&attribute, nf, 1), 0);
  ASSERT_EQ(TWSMFABAttrSetProps(&attribute, props, 1), 0);
  ASSERT_EQ(TWSMFABAttrSetBendAngle(&attribute, angle, 1), 0);
}

TEST(BendFaceCenterLine, MidwayBetweenTheTwoBoundaryLinesAcrossTheStrip) {
  const smfix::LBracket l = smfix::MakeDevelopedLBracket();
  TWSMLineRecord line{};
  int hasLine = 0;
  ASSERT_TRUE(TWSMGetBendFaceCenterLine(l.outerBend, l.body, &line, &hasLine));
  ASSERT_EQ(hasLine, 1);
  const Ends ends = EndsOf(line);
  const double half = smfix::DevelopedBendLength() / 2;  // 1.178097
  ExpectPoint(ends.s, half, 0, 0);
  ExpectPoint(ends.e, half, 10, 0);
}

// The bisector of slopes 0 and 0.2 has slope tan(atan(0.2) / 2) = 0.0990195, hence y = 0.990195 at
// x = 10. Averaging the two lines' y values would give 1.0 there, so the expected numbers tell the
// two constructions apart.
TEST(BendFaceCenterLine, BoundaryLinesThatMeetGiveTheBisectorThroughTheirMeetingPoint) {
  // The bottom of a slab split by y = 0 and y = 0.2 x into three faces, the middle one a
  // developed conical bend between two flat faces.
  const QZ_tag_t body = kbt::Block(10, 15, 1, 15, 2.5, 0);
  for (double slope : {0.0, 0.2}) {
    const double len = std::hypot(1, slope);
    // The direction has unit length, so the parameter is a distance from the origin: 10 len to 20
    // len covers x from 10 to 20 for either slope.
    const QZ_tag_t line = kbt::Line(0, 0, 0, 1 / len, slope / len, 0);
    ASSERT_EQ(QZ_BODY_imprint_curve(body, line, 10 * len, 20 * len, nullptr, nullptr, nullptr, nullptr), 0);
  }
  QZ_tag_t strip = 0;
  for (QZ_tag_t f : kbt::FacesAt(body, 2, 0)) {
    double p[3], n[3];
    ASSERT_EQ(TWGetFaceMidPointAndNormal(f, p, n), 0);
    int attribute = 0;
    // A face is told by its mid-point: only the middle one has it between the two cutting lines,
    // and only that one gets a bend attribute.
    const bool middle = p[1] > 0 && p[1] < 0.2 * p[0];
    if (middle) strip = f;
    ASSERT_TRUE((middle ? TWSMPlaceSMBendAttribute(f, &attribute) : TWSMPlaceSMFaceAttribute(f, &attribute)).Success());
  }
  ASSERT_NE(strip, 0);
  TWSMLineRecord line{};
  int hasLine = 0;
  ASSERT_TRUE(TWSMGetBendFaceCenterLine(strip, body, &line, &hasLine));
  ASSERT_EQ(hasLine, 1);
  const Ends ends = EndsOf(line);
  ExpectPoint(ends.s, 10, 0.990195, 0);
  ExpectPoint(ends.e, 20, 1.980390, 0);
  EXPECT_NEAR(line.t1 - line.t0, 10.048905, 1e-6);
  // The line runs through where the boundary lines meet.
  const double t = -line.point[0] / line.direction[0];
  EXPECT_NEAR(line.point[1] + t * line.direction[1], 0, 1e-6);
}

TEST(BendFaceCenterLine, OneBoundaryLineOfAConicalOrGeneralBendGivesNoLine) {
  const smfix::LBracket l = OneSidedBend();
  for (int props : {TWSMFABPropConical, TWSMFABPropGeneral}) {
    SetBend(l.outerBend, 2, 0.4, TWSMFABPropInner | props, kPi / 2);
    TWSMLineRecord line{};
    // Starts at 1 so that the check for 0 proves the call wrote the flag; the call itself still
    // succeeds.
    int hasLine = 1;
    EXPECT_TRUE(TWSMGetBendFaceCenterLine(l.outerBend, l.body, &line, &hasLine));
    EXPECT_EQ(hasLine, 0) << props;
  }
}

// The attributes give 2.4 pi / 2 = 3.769911, deliberately not the strip's real width of 2.356194,
// so the result can only come from radius, factor and angle, not from the far edge.
TEST(BendFaceCenterLine, OneBoundaryLineGivesTheSecondOneByTheDevelopedLength) {
  const smfix::LBracket l = OneSidedBend();
  SetBend(l.outerBend, 2, 0.4, TWSMFABPropInner | TWSMFABPropUnfolded, kPi / 2);
  const double L = 2.4 * kPi / 2;  // (R + NF T) (pi - angle), T 1
  TWPoint3 s{}, e{};
  ASSERT_TRUE(TWSMGetSecondBendLine(smfix::CommonEdge(l.outerFlat1, l.outerBend), l.outerBend, TWMathMakePoint(0, 0, 0),
                                    TWMathMakePoint(0, 10, 0), &s, &e));
  EXPECT_NEAR(s.x, L, 1e-6);
  EXPECT_NEAR(e.x, L, 1e-6);
  EXPECT_NEAR(e.y - s.y, 10, 1e-9);

  TWSMLineRecord line{};
  int hasLine = 0;
  ASSERT_TRUE(TWSMGetBendFaceCenterLine(l.outerBend, l.body, &line, &hasLine));
  ASSERT_EQ(hasLine, 1);
  const Ends ends = EndsOf(line);
  ExpectPoint(ends.s, L / 2, 0, 0);  // 1.884956
  ExpectPoint(ends.e, L / 2, 10, 0);
}

// Radius 2 on the outer side less the thickness 1 leaves an inner radius of 1.
TEST(BendFaceCenterLine, OnTheOuterSideTheDevelopedLengthUsesTheInnerRadius) {
  const smfix::LBracket l = OneSidedBend();
  SetBend(l.outerBend, 2, 0.5, TWSMFABPropOuter | TWSMFABPropUnfolded, kPi / 2);
  TWPoint3 s{}, e{};
  ASSERT_TRUE(TWSMGetSecondBendLine(smfix::CommonEdge(l.outerFlat1, l.outerBend), l.outerBend, TWMathMakePoint(0, 0, 0),
                                    TWMathMakePoint(0, 10, 0), &s, &e));
  EXPECT_NEAR(s.x, smfix::DevelopedBendLength(), 1e-6);  // (2 - 1 + 0.5) pi / 2
}

TEST(BendFaceCenterLine, ABendWithoutAngleTakesItsParallelEdgeOrStaysOnItsBoundary) {
  smfix::LBracket l = OneSidedBend();
  SetBend(l.outerBend, 2, 0.5, TWSMFABPropOuter | TWSMFABPropUnfolded, 0);
  int twin = 0;
  ASSERT_TRUE(TWGetSMBendAttributeTag(l.innerBend, &twin));
  // The angle is cleared on both faces of the bend, so neither can supply one. Putting angle 0
  // into the developed length would give 1.5 pi = 4.712389, twice the distance expected below.
  ASSERT_EQ(TWSMFABAttrSetBendAngle(&twin, 0, 1), 0);
  const QZ_tag_t edge = smfix::CommonEdge(l.outerFlat1, l.outerBend);
  TWPoint3 s{}, e{};
  ASSERT_TRUE(TWSMGetSecondBendLine(edge, l.outerBend, TWMathMakePoint(0, 0, 0), TWMathMakePoint(0, 10, 0), &s, &e));
  // The strip's far edge, x = L.
  EXPECT_NEAR(s.x, smfix::DevelopedBendLength(), 1e-9);
  EXPECT_NEAR(e.x, smfix::DevelopedBendLength(), 1e-9);
  // The parallel edge may run against the given line, so only the size of the y difference is
  // checked.
  EXPECT_NEAR(std::fabs(e.y - s.y), 10, 1e-9);
}

TEST(ChooseBendBoundaryEdges, FewerThanTwoEdgesChooseNothing) {
  const smfix::LBracket l = smfix::MakeDevelopedLBracket();
  TAG_LIST one, chosen;
  one.add(smfix::CommonEdge(l.outerFlat1, l.outerBend));
  EXPECT_EQ(TWSMChooseBendBoundaryEdges(&one, &chosen), 0);
  EXPECT_EQ(chosen.valid_count(), 0);
}

TEST(ChooseBendBoundaryEdges, TheLongestLineAndItsParallelPartner) {
  const smfix::LBracket l = smfix::MakeDevelopedLBracket();
  const QZ_tag_t a = smfix::CommonEdge(l.outerFlat1, l.outerBend), b = smfix::CommonEdge(l.outerFlat2, l.outerBend);
  QZ_tag_t side = 0;
  // Either of the strip's two side edges will do; the loop keeps the last one it meets.
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, l.outerBend))
    if (e != a && e != b) side = e;
  ASSERT_NE(side, 0);
  TAG_LIST edges, chosen;
  // Added first, so that taking edges in list order would fail the test.
  edges.add(side);  // shorter (L) and across the others
  edges.add(a);
  edges.add(b);
  ASSERT_EQ(TWSMChooseBendBoundaryEdges(&edges, &chosen), 1);
  const std::vector<int> got = chosen.to_vector();
  ASSERT_EQ(got.size(), 2u);
  // Both bend lines are 10 long; the one added first is expected first.
  EXPECT_EQ(got[0], a);
  EXPECT_EQ(got[1], b);
}

}  // namespace

}  // namespace bend_centre_line_test
