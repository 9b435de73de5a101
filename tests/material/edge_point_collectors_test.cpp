// The middle, curve and interval, and the two ends of profile edges, measured on a polyline and
// an arc.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "kernel_fixtures.h"
#include "material/edge_point_collectors.h"

namespace {

TEST(EdgePointCollectors, MiddlesCurvesAndEndsOfProfileEdges) {
  // A straight edge from (0, 0, 0) to (4, 0, 0), and the quarter of the unit circle about (0, 0, 1)
  // from angle 0 to pi / 2.
  QZ_CIRCLE_sf_t sf{};
  sf.basis_set = QZ_AXIS2_sf_t{{{0, 0, 1}}, {{0, 0, 1}}, {{1, 0, 0}}};
  sf.radius = 1;
  QZ_tag_t circle = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  const int edges[2] = {static_cast<int>(kbt::LineEdge(0, 0, 0, 4, 0, 0)),
                        static_cast<int>(kbt::WireEdge(circle, 0, 3.141592653589793 / 2))};
  const double s = std::sqrt(0.5);
  struct Row {
    TWPoint3 middle, start, end;
  };
  const Row rows[2] = {{{2, 0, 0}, {0, 0, 0}, {4, 0, 0}}, {{s, s, 1}, {1, 0, 1}, {0, 1, 1}}};
  std::vector<TWPoint3> middles;
  std::vector<int> curves;
  std::vector<QZ_INTERVAL_t> intervals;
  ASSERT_EQ(KrMGetEdgeMidPointsAndCurves(2, edges, &middles, &curves, &intervals), 0);
  TWPointArray ends;
  ASSERT_EQ(KrMCollectEdgeEndPoints(2, edges, &ends), 0);
  ASSERT_EQ(middles.size(), 2u);
  ASSERT_EQ(ends.GetSize(), 4);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const Row &r = rows[i];
    EXPECT_NEAR(TWDistance(middles[static_cast<std::size_t>(i)], r.middle), 0, 1e-9);
    EXPECT_NEAR(TWDistance(ends.GetAt(2 * i), r.start), 0, 1e-9);
    EXPECT_NEAR(TWDistance(ends.GetAt(2 * i + 1), r.end), 0, 1e-9);
    QZ_tag_t curve = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(edges[i], &curve), 0);
    EXPECT_EQ(curves[static_cast<std::size_t>(i)], static_cast<int>(curve));
  }
  EXPECT_NEAR(intervals[1].value[1] - intervals[1].value[0], 3.141592653589793 / 2, 1e-9);
  // Without curves and intervals only the middles; a dead edge stops with the kernel's code.
  ASSERT_EQ(KrMGetEdgeMidPointsAndCurves(2, edges, &middles, nullptr, nullptr), 0);
  EXPECT_EQ(middles.size(), 2u);
  const int dead[1] = {12345};
  EXPECT_NE(KrMCollectEdgeEndPoints(1, dead, &ends), 0);
  EXPECT_EQ(ends.GetSize(), 4);
}

}  // namespace
