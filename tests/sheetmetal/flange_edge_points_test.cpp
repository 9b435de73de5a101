#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/flange_edge_points.h"
#include "sheetmetal_fixtures.h"

namespace flange_edge_points_test {

namespace {

constexpr double kPi = 3.141592653589793;

// The plate's top edge at x = 10 (z = 1, y from -5 to 5).
QZ_tag_t TopEdgeAtPlusX(const smfix::Plate &p) {
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, p.top)) {
    double s[3], t[3];
    if (TW_EDGE_ask_end_points(e, s, t) && std::fabs(s[0] - 10) < 1e-9 && std::fabs(t[0] - 10) < 1e-9) return e;
  }
  return 0;
}

struct LineCase {
  const char *name;
  double R;
  bool construction;
  double z;  // height of the line; it runs along the whole edge at x = 10
};

TEST(FlangeEdgePoints, HotAndConstructionEdgesOnAPlate) {
  const smfix::Plate plate = smfix::MakePlate();
  const QZ_tag_t edge = TopEdgeAtPlusX(plate);
  ASSERT_NE(edge, 0);
  double setback = 0, arc = 0;
  ASSERT_TRUE(TWSMComputeBendAllowanceAndSetback({.radius = 1, .thickness = 1, .neutralFactor = 0.5, .angle = kPi / 2}, &setback, &arc));
  const LineCase cases[] = {
      {"hot edge: back by setback less half the allowance", 1, false, 1 - (setback - arc / 2)},
      {"construction edge: back by the setback", 1, true, 1 - setback},
      {"construction edge with radius 0 uses the minimum radius", 0, true, 1 - (1 + 2e-6)},
  };
  for (const LineCase &c : cases) {
    SCOPED_TRACE(c.name);
    TWGCurve line{};
    const int status = c.construction ? KrMComputeConstructionEdgeGLine(edge, c.R, 1, 0.5, kPi / 2, 0, 0, 0, 0, &line)
                                      : KrMCreateRAThroughEdge(edge, c.R, 1, 0.5, kPi / 2, 0, 0, 0, 0, &line);
    ASSERT_GE(status, 0);
    EXPECT_EQ(line.kind, TWG_CURVE_LINE);
    for (const double *p : {line.start, line.end}) {
      EXPECT_NEAR(p[0], 10, 1e-9);
      EXPECT_NEAR(p[2], c.z, 1e-9);
    }
    EXPECT_NEAR(std::fabs(line.end[1] - line.start[1]), 10, 1e-9);
  }
}

TEST(FlangeEdgePoints, StartPointAndDirection) {
  const smfix::Plate plate = smfix::MakePlate();
  const QZ_tag_t edge = TopEdgeAtPlusX(plate);
  double s[3], t[3];
  ASSERT_TRUE(TW_EDGE_ask_end_points(edge, s, t));
  double point[3], dir[3];
  // Right-angle flange: the start point lies the setback (less half the arc) below the edge.
  ASSERT_GE(TWSMComputeFlangeStartPoint(edge, 2.0, 1.0, kPi / 2, 1.0, 0, point, dir), 0);
  EXPECT_NEAR(point[0], 10, 1e-12);
  EXPECT_NEAR(point[1], s[1], 1e-12);
  EXPECT_NEAR(point[2], 1 - 1.5, 1e-12);
  EXPECT_EQ(std::fabs(dir[1]), 1.0);  // snapped exactly onto the axis
  // At 135 degrees: c = tan(pi/2 - angle) T = -1 along the side-face normal; position type 2
  // also takes c back along the flange direction, the sheet normal turned by 45 degrees.
  ASSERT_GE(TWSMComputeFlangeStartPoint(edge, 0.0, 0.0, 3 * kPi / 4, 1.0, 2, point, dir), 0);
  EXPECT_NEAR(point[0], 10 - 1 + std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(point[2], 1 - std::sqrt(0.5), 1e-9);
  ASSERT_GE(TWSMComputeFlangeStartPoint(edge, 0.0, 0.0, 3 * kPi / 4, 1.0, 0, point, dir), 0);
  EXPECT_NEAR(point[0], 10 - 1, 1e-9);
  EXPECT_NEAR(point[2], 1, 1e-9);
  // An edge of no sheet-metal face has no start point.
  const QZ_tag_t box = kfix::MakeBox();
  EXPECT_EQ(TWSMComputeFlangeStartPoint(kfix::Ask(QZ_BODY_ask_edges, box)[0], 2, 0, kPi / 2, 1, 0, point, dir),
            TW_E_FAIL);
}

TEST(FlangeEdgePoints, LoopNeighboursAndProjections) {
  const smfix::Plate plate = smfix::MakePlate();
  const QZ_tag_t edge = TopEdgeAtPlusX(plate);
  int previous = 0, next = 0;
  ASSERT_EQ(TWGetAdjacentEdgesInFaceLoop(edge, plate.top, &previous, &next), 0);
  double a[3], b[3];
  ASSERT_TRUE(TWGetSharedVertexPoint(edge, previous, a));
  ASSERT_TRUE(TWGetSharedVertexPoint(edge, next, b));
  EXPECT_NEAR(std::fabs(a[1] - b[1]), 10, 1e-9);
  EXPECT_EQ(TWGetAdjacentEdgesInFaceLoop(edge, plate.bottom, &previous, &next), TW_E_FAIL);

  int in1 = -1, in2 = -1;
  (void)TWSMClassifyProjectionsOnSegment({0, 0, 0}, {4, 0, 0}, {2, 3, 0}, {5, -1, 0}, &in1, &in2);
  EXPECT_EQ(in1, 1);
  EXPECT_EQ(in2, 0);
}

}  // namespace

}  // namespace flange_edge_points_test
