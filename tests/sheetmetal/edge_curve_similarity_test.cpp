/*
 * Checks the similarity test on pairs of straight and circular edges: lines must share a
 * direction, arcs an axis direction, and an arc does not match a line when the last argument is 1.
 */
#include "sheetmetal/edge_curve_similarity.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"

namespace edge_curve_similarity_test {

namespace {

using kbt::LineEdge;
using kbt::WireEdge;

// The axis is the unit vector (0, sqrt(1 - nz * nz), nz): nz = 1 gives z, nz = 0.6 gives (0, 0.8,
// 0.6), still square to the x reference direction.
QZ_tag_t Arc(double cx, double cy, double nz, double r, double t0, double t1) {
  QZ_CIRCLE_sf_t sf{{{{cx, cy, 0}}, {{0, std::sqrt(1 - nz * nz), nz}}, {{1, 0, 0}}}, r};
  QZ_tag_t c = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &c), 0);
  return WireEdge(c, t0, t1);
}

TEST(EdgeCurveSimilarity, LinesCirclesAndClasses) {
  const QZ_tag_t a = LineEdge(0, 0, 0, 10, 0, 0);
  EXPECT_EQ(TWSMAreEdgeCurvesSimilar(a, LineEdge(0, 1, 0, 5, 1, 0), 1), 1);
  EXPECT_EQ(TWSMAreEdgeCurvesSimilar(a, LineEdge(0, 1, 0, 5, 2, 0), 1), 0);
  // Circles compare their axes only.
  EXPECT_EQ(TWSMAreEdgeCurvesSimilar(Arc(0, 0, 1, 2, 0, 1), Arc(5, 5, 1, 7, 0, 2), 1), 1);
  EXPECT_EQ(TWSMAreEdgeCurvesSimilar(Arc(0, 0, 1, 2, 0, 1), Arc(5, 5, 0.6, 7, 0, 2), 1), 0);
  // With the class test, a circle and a line never are.
  EXPECT_EQ(TWSMAreEdgeCurvesSimilar(Arc(0, 0, 1, 2, 0, 1), a, 1), 0);
}

}  // namespace

}  // namespace edge_curve_similarity_test
