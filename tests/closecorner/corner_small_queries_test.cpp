// The corner code's small questions on the L-bracket and a box, and its two numeric ones by hand.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <map>
#include <set>

#include "closecorner/corner_control_2.h"
#include "closecorner/corner_small_queries.h"
#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"

namespace corner_small_queries_test {

namespace {

TEST(CornerSmallQueries, SameNormalsAndTheLayerFaceAlongAnEdge) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t side = smfix::LBracketSideFace(l);
  struct NormalRow {
    QZ_tag_t a, b;
    bool same;
  };
  // The two flange layers face apart; a face and itself agree; flange 1 and flange 2 are square.
  for (const NormalRow &r : {NormalRow{l.outerFlat1, l.innerFlat1, false}, NormalRow{l.outerFlat1, l.outerFlat1, true},
                             NormalRow{l.outerFlat1, l.outerFlat2, false}, NormalRow{l.end1, 0, false}})
    EXPECT_EQ(TWSMFacesHaveSameNormal(r.a, r.b), r.same);
  // The edge between the outer flange face and the side face: the flange face; between the two
  // layers' end face and the side face: none carries the layer mark.
  EXPECT_EQ(TWSMGetLayerFaceOfTwoFaceEdge(smfix::CommonEdge(l.outerFlat1, side)), l.outerFlat1);
  EXPECT_EQ(TWSMGetLayerFaceOfTwoFaceEdge(smfix::CommonEdge(l.end1, side)), 0);
  EXPECT_EQ(TWSMGetLayerFaceOfTwoFaceEdge(0), 0);
}

TEST(CornerSmallQueries, ToleranceAndSineSlope) {
  EXPECT_TRUE(TWSMIsWithinTolerance(1.0, 1.0 + 1e-6, 1e-5));
  EXPECT_FALSE(TWSMIsWithinTolerance(1.0, 1.0 + 1e-5, 1e-5));
  EXPECT_FALSE(TWSMIsWithinTolerance(-2.0, 2.0, 3.9));
  // d/dx of c sin(a x / b) = c (a / b) cos(a x / b).
  struct Row {
    double a, b, c, x, slope;
  };
  const double kPi = 3.141592653589793;
  for (const Row &r : {Row{1, 1, 1, 0, 1}, Row{2, 4, 3, kPi, 0}, Row{kPi, 2, 2, 2, -kPi}})
    EXPECT_NEAR(TWSMSineSlope(r.a, r.b, r.c, r.x), r.slope, 1e-12);
}

// Pieces of a face traced through two maps: only keys of the second map that the first holds
// carry over, under the first map's key; entries without a hit add nothing, not even a key.
TEST(CornerSmallQueries, TagSetMapsComposeThroughTheSecondMapsKeys) {
  const std::map<int, std::set<int>> a{{1, {10, 11}}, {2, {12}}, {3, {99}}};
  const std::map<int, std::set<int>> b{{10, {100, 101}}, {11, {101, 102}}, {12, {103}}, {13, {104}}};
  std::map<int, std::set<int>> c{{2, {7}}};
  CCloseCornerControl_2::ComposeTagSetMaps(a, b, &c);
  const std::map<int, std::set<int>> expected{{1, {100, 101, 102}}, {2, {7, 103}}};
  EXPECT_EQ(c, expected);
}

}  // namespace

}  // namespace corner_small_queries_test
