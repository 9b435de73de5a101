/*
 * Checks where a bend's two mold edges lie in its angular parameter, which loop bounds a face from
 * outside, and how flattened loop curves are moved back by whole turns. The first two run on
 * kernel solids, the third on free lines whose starting point StartX evaluates. Flags and tags get
 * known values beforehand, so that a write, or its absence, can be seen.
 */
#include "unfold/mold_edge_parameters.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"

namespace mold_edge_parameters_test {

namespace {

constexpr double kPi = 3.141592653589793;

TEST(MoldEdgeParameters, TheBracketBendSpansARightAngleBetweenItsMoldEdges) {
  const smfix::LBracket l = smfix::MakeLBracket();
  for (QZ_tag_t bend : {l.outerBend, l.innerBend}) {
    double p1 = 0, p2 = 0;
    // Starting at 7 tells a written flag from an untouched one: the two flanges must answer 0 and
    // 1 in some order, which makes the sum 1.
    int first = 7, second = 7, apart = 7;
    ASSERT_EQ(TWSMGetBendMoldEdgeParameters(bend, bend == l.outerBend ? l.outerFlat1 : l.innerFlat1, &p1, &p2, &first),
              1);
    EXPECT_NEAR(kPi - std::fabs(p2 - p1), kPi / 2, 1e-8);
    ASSERT_EQ(TWSMGetBendMoldEdgeParameters(bend, bend == l.outerBend ? l.outerFlat2 : l.innerFlat2, &p1, &p2, &second),
              1);
    // One flange meets the bend at p1, the other at p2.
    EXPECT_EQ(first + second, 1);
    // A face that shares no edge with the bend leaves the flag as the caller set it.
    ASSERT_EQ(TWSMGetBendMoldEdgeParameters(bend, l.end1, &p1, &p2, &apart), 1);
    EXPECT_EQ(apart, 7);
  }
  double p1 = 0, p2 = 0;
  int flag = 0;
  EXPECT_EQ(TWSMGetBendMoldEdgeParameters(l.outerFlat1, 0, &p1, &p2, &flag), 0);  // no bend
}

TEST(MoldEdgeParameters, OuterLoopOfAFace) {
  // The hole gives the top face an inner loop as well, so the loop type checked below really tells
  // the two apart.
  const QZ_tag_t body = kfix::MakePlateWithHole(100, 60, 2, 10);
  const QZ_tag_t top = kbt::FaceAt(body, 2, 2);
  int loop = 0, type = 0;
  ASSERT_TRUE(TWSMGetOuterLoopOfFace(top, &loop));
  ASSERT_EQ(QZ_LOOP_ask_type(loop, &type), 0);
  EXPECT_EQ(type, QZ_LOOP_type_outer_c);
  const smfix::LBracket l = smfix::MakeLBracket();
  ASSERT_TRUE(TWSMGetOuterLoopOfFace(l.outerFlat1, &loop));
  EXPECT_EQ(kfix::Ask(QZ_FACE_ask_loops, l.outerFlat1).front(), loop);
}

double StartX(QZ_tag_t curve, double t) {
  QZ_VECTOR_t p{};
  EXPECT_EQ(QZ_CURVE_eval(curve, t, 0, &p), 0);
  return p.coord[0];
}

TEST(MoldEdgeParameters, CurvesMoveBackByWholeDevelopedTurns) {
  // With x = 2 a turn is 12.566 long. The second curve starts at 13.566 and moves back one turn to
  // 1, where the first one ends. The third, three turns beyond 2, keeps its tag although the call
  // answers TW_OK.
  const double x = 2.0, turn = 2 * kPi * x;
  // The start curve, one a turn beyond its end, and one three turns beyond that.
  int curves[3] = {kbt::Line(0, 0, 0, 1, 0, 0), kbt::Line(1 + turn, 0, 0, 1, 0, 0),
                   kbt::Line(2 + 3 * turn, 0, 0, 1, 0, 0)};
  const double intervals[6] = {0, 1, 0, 1, 0, 1};
  const int keys[3] = {11, 12, 13};
  const int original[3] = {curves[0], curves[1], curves[2]};
  ASSERT_EQ(TWSMShiftLoopCurvesByPeriod(3, curves, intervals, keys, 11, x), TW_OK);
  EXPECT_EQ(curves[0], original[0]);
  EXPECT_NE(curves[1], original[1]);
  EXPECT_NEAR(StartX(curves[1], 0), 1.0, 1e-9);
  EXPECT_EQ(curves[2], original[2]);

  int again[3] = {original[0], original[1], original[2]};
  // No curve has the key 99, so there is no start curve to work from: the call fails and leaves
  // the second curve's tag alone.
  EXPECT_EQ(TWSMShiftLoopCurvesByPeriod(3, again, intervals, keys, 99, x), TW_E_FAIL);
  EXPECT_EQ(again[1], original[1]);
}

}  // namespace

}  // namespace mold_edge_parameters_test
