/*
 * Checks when an edge or curve counts as straight, and what builds on that: collinearity of two
 * edges, their separation, chains of collinear edges around a face and the search for an edge
 * covering another. Many cases sit just inside and just outside a limit, so they bracket the
 * tolerances without naming them. The chain and covering tests also use solid bodies, whose edges
 * are picked by position or by their two faces.
 */
#include "sheetmetal/edge_linearity.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal_fixtures.h"
#include "sheetmetal/other_layer_faces.h"

namespace edge_linearity_test {

namespace {

using kfix::Ask;

using kbt::LineEdge;
using kbt::WireEdge;

// The quadratic Bezier curve from (0, 0, 0) to (10, 0, 0) through the control point (5, h, 0).
QZ_tag_t Bow(double h) { return kbt::BCurve(2, {0, 0, 0, 5, h, 0, 10, 0, 0}, {0, 1}, {3, 3}); }

// How much longer the curve is than its chord, as a fraction: 0.0005 means 0.05 %. The divisor is
// the fixed chord of Bow, so this holds only for curves whose ends lie 10 apart.
double LengthExcess(QZ_tag_t curve) {
  QZ_INTERVAL_t interval{};
  double length = 0;
  EXPECT_EQ(QZ_CURVE_ask_interval(curve, &interval), 0);
  EXPECT_EQ(QZ_CURVE_find_length(curve, &interval, &length), 0);
  return length / 10.0 - 1.0;
}

TEST(EdgeLinearity, FreeFormEdgesAndCurvesWithinTheirFactors) {
  // Bow heights giving a length 0.05 % and 0.2 % above the chord.
  struct Case {
    double h, excessLo, excessHi;
    int asEdge, asCurve;
  } cases[] = {{0.2739, 0.0004, 0.0006, 1, 0}, {0.5478, 0.0015, 0.0025, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.h);
    const QZ_tag_t curve = Bow(c.h);
    const double excess = LengthExcess(curve);
    // The bow peaks at h / 2, so the excess is close to 8/3 * (h / 20)^2: about 0.0005 for 0.2739
    // and 0.002 for 0.5478. Asserting the band first ties the answers below to the factors.
    ASSERT_GT(excess, c.excessLo);
    ASSERT_LT(excess, c.excessHi);
    EXPECT_EQ(TWSMIsEdgeEffectivelyLinear(WireEdge(curve, 0, 1)), c.asEdge);
    EXPECT_EQ(TWSMIsCurveEffectivelyLinear(curve), c.asCurve);
  }
  // However flat, an arc is never a line.
  QZ_CIRCLE_sf_t sf{{{{5, -1e4, 0}}, {{0, 0, 1}}, {{0, 1, 0}}}, 1e4};
  QZ_tag_t circle = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  // The arc is 20 long and rises only 0.005, an excess near 1.7e-7 and far below the bow accepted
  // above, so its refusal comes from the kind of curve.
  const QZ_tag_t arc = WireEdge(circle, -1e-3, 1e-3);
  EXPECT_EQ(TWSMIsEdgeEffectivelyLinear(arc), 0);
  EXPECT_EQ(TWSMIsCurveEffectivelyLinear(circle), 0);
  const QZ_tag_t line = LineEdge(0, 0, 0, 10, 0, 0);
  EXPECT_EQ(TWSMIsEdgeEffectivelyLinear(line), 1);
}

TEST(EdgeLinearity, CollinearByTheNearlyAndTheStrictTests) {
  const QZ_tag_t a = LineEdge(0, 0, 0, 10, 0, 0);
  // The offsets put the limit of the nearly test between 5e-7 and 2e-6, and that of the strict
  // test below 2e-8. The tilted edge touches the first one's end but is 1e-3 off its line at the
  // far end.
  struct Case {
    const char *what;
    QZ_tag_t b;
    int nearly, strict;
  } cases[] = {
      {"end to end", LineEdge(10, 0, 0, 20, 0, 0), 1, 1},
      {"opposite", LineEdge(20, 0, 0, 10, 0, 0), 1, 1},
      {"2e-8 apart", LineEdge(10, 2e-8, 0, 20, 2e-8, 0), 1, 0},
      {"5e-7 apart", LineEdge(10, 5e-7, 0, 20, 5e-7, 0), 1, 0},
      {"2e-6 apart", LineEdge(10, 2e-6, 0, 20, 2e-6, 0), 0, 0},
      {"tilted", LineEdge(10, 0, 0, 20, 1e-3, 0), 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TWSMAreNearlyLinearEdgesCollinear(a, c.b), c.nearly);
    EXPECT_EQ(TWSMAreLinearEdgesCollinear(a, c.b), c.strict);
  }
  // The nearly-collinear test takes a straight B-curve as a line; the strict one does not.
  const QZ_tag_t bow = WireEdge(Bow(0.0), 0, 1);
  EXPECT_EQ(TWSMAreNearlyLinearEdgesCollinear(a, bow), 1);
  EXPECT_EQ(TWSMAreLinearEdgesCollinear(a, bow), 0);
}

TEST(EdgeLinearity, SeparationOfAlmostParallelEdges) {
  const QZ_tag_t a = LineEdge(0, 0, 0, 10, 0, 0);
  double separation = -1;
  ASSERT_EQ(TWSMGetMaxSeparationOfParallelEdges(a, LineEdge(0, 3e-7, 0, 10, 3e-7, 0), &separation), TW_OK);
  EXPECT_NEAR(separation, 3e-7, 1e-12);
  const double small = 0.001, large = 0.01;
  EXPECT_EQ(TWSMGetMaxSeparationOfParallelEdges(
                a, LineEdge(0, 1, 0, 10 * std::cos(small), 1 + 10 * std::sin(small), 0), &separation),
            TW_OK);
  // The edges drift apart, so the larger end gap counts: 1 + 10 * sin(0.001), about 1.01. A tilt
  // of 0.01 is already refused.
  EXPECT_NEAR(separation, 1 + 10 * std::sin(small), 1e-6);
  EXPECT_EQ(TWSMGetMaxSeparationOfParallelEdges(
                a, LineEdge(0, 1, 0, 10 * std::cos(large), 1 + 10 * std::sin(large), 0), &separation),
            TW_E_FAIL);
  QZ_CIRCLE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 5};
  QZ_tag_t circle = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  EXPECT_EQ(TWSMGetMaxSeparationOfParallelEdges(a, WireEdge(circle, 0, 1), &separation), TW_E_FAIL);
}

TEST(EdgeLinearity, CollinearChainAroundAFace) {
  // Two blocks united without merging, their top faces then joined: the joined top's long sides
  // are two collinear edges each.
  QZ_tag_t body = kbt::Block(10, 20, 30, 0, 0, 0);
  QZ_tag_t other = kbt::Block(10, 20, 30, 10, 0, 0);
  ASSERT_EQ(QZ_TEST_boolean(body, 1, &other, QZ_TEST_unite_c, QZ_LOGICAL_false), 0);
  TAG_LIST top;
  for (QZ_tag_t f : kbt::FacesAt(body, 2, 30)) top.add(f);
  ASSERT_EQ(TWSMMergeFacesAcrossSingleCommonEdge(&top), TW_OK);
  ASSERT_EQ(top.valid_count(), 1);
  const QZ_tag_t face = top[0];
  std::vector<QZ_tag_t> longSide, end;
  for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, face)) {
    // Box coordinates 0 to 2 are the minimum and 3 to 5 the maximum; where both agree, the edge
    // lies in the plane y = -10 or x = -5.
    const QZ_BOX_t b = ktest::Box(e);
    if (std::fabs(b.coord[1] + 10) < 1e-9 && std::fabs(b.coord[4] + 10) < 1e-9) longSide.push_back(e);
    if (std::fabs(b.coord[0] + 5) < 1e-9 && std::fabs(b.coord[3] + 5) < 1e-9) end.push_back(e);
  }
  ASSERT_EQ(longSide.size(), 2u);
  ASSERT_EQ(end.size(), 1u);
  TAG_LIST chain;
  ASSERT_EQ(TWSMCollectCollinearEdgeChain(face, longSide[0], &chain), TW_OK);
  // The starting edge comes first, then its neighbour across the vertex at x = 5; the comparison
  // depends on that order.
  EXPECT_EQ(chain.to_vector(), (std::vector<int>{longSide[0], longSide[1]}));
  TAG_LIST single;
  ASSERT_EQ(TWSMCollectCollinearEdgeChain(face, end[0], &single), TW_OK);
  EXPECT_EQ(single.to_vector(), (std::vector<int>{end[0]}));
  // A curved edge adds nothing.
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t side = smfix::LBracketSideFace(l);
  const QZ_tag_t arc = smfix::CommonEdge(side, l.outerBend);
  TAG_LIST none;
  EXPECT_EQ(TWSMCollectCollinearEdgeChain(side, arc, &none), TW_OK);
  EXPECT_EQ(none.valid_count(), 0);
}

TEST(EdgeLinearity, CoveringEdgeOfTheFirstBodyWins) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t bottomEdge = smfix::CommonEdge(l.outerFlat1, smfix::LBracketSideFace(l));
  const QZ_tag_t inner = LineEdge(-8, 0, 0, -2, 0, 0);
  // This edge coincides with inner and covers it too, yet the bracket's longer edge, x -10 to 0,
  // must be returned.
  QZ_tag_t exact = LineEdge(-8, 0, 0, -2, 0, 0), exactBody = 0;
  ASSERT_EQ(QZ_EDGE_ask_body(exact, &exactBody), 0);
  TAG_LIST later;
  later.add(exactBody);
  int found = 0;
  ASSERT_EQ(TWSMFindCollinearCoveringEdge(inner, l.body, later, &found), TW_OK);
  EXPECT_EQ(found, bottomEdge);
  // When the first body has none, a later body's edge is found.
  ASSERT_EQ(TWSMFindCollinearCoveringEdge(inner, kbt::Block(1, 1, 1, 50, 50, 50), later, &found), TW_OK);
  EXPECT_EQ(found, exact);
  // Parallel to both candidates but on another line, so neither body has an edge that covers it.
  const QZ_tag_t lost = LineEdge(-8, 3, -1, -2, 3, -1);
  EXPECT_EQ(TWSMFindCollinearCoveringEdge(lost, l.body, later, &found), TW_E_FAIL);
}

}  // namespace

}  // namespace edge_linearity_test
