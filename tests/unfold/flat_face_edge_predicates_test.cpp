// The edge predicates of the flat-face bend-edge analysis: nearly straight edges with their
// chord ratio, parallel neighbours at an edge's ends, and the values a hole's edges share.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "unfold/bend_edge_treatments.h"

namespace flat_face_edge_predicates_test {

namespace {

// The edge of the polyline from its second to its third point.
QZ_tag_t MiddleEdge(const std::vector<std::array<double, 3>> &points) {
  const QZ_tag_t wire = kbt::PolylineWire(points);
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, wire)) {
    const std::vector<QZ_VECTOR_t> p = kbt::EdgePoints(e, 2);
    const double mx = (points[1][0] + points[2][0]) / 2, my = (points[1][1] + points[2][1]) / 2;
    if (std::fabs(p[1].coord[0] - mx) < 1e-9 && std::fabs(p[1].coord[1] - my) < 1e-9) return e;
  }
  return 0;
}

TEST(FlatFaceEdgePredicates, NearlyStraightEdgesAndTheirRatio) {
  // A quadratic B-curve from (0, 0) to (10, 0) through the control point (5, h): its length by
  // the closed form of a parabolic arc.
  const auto parabola = [](double h) {
    return kbt::WireEdge(kbt::BCurve(2, {0, 0, 0, 5, h, 0, 10, 0, 0}, {0, 1}, {3, 3}), 0, 1);
  };
  const auto parabolaLength = [](double h) {
    // y = h x (10 - x) / 50 over 0..10: the integral of sqrt(1 + y'^2), y' = (h / 25)(5 - x).
    const double k = h / 25, a = 5 * k;
    return (a * std::sqrt(1 + a * a) + std::asinh(a)) / k;
  };
  QZ_CIRCLE_sf_t circle{};
  circle.basis_set = QZ_AXIS2_sf_t{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  circle.radius = 5;
  QZ_tag_t arc = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&circle, &arc), 0);
  struct Row {
    const char *name;
    QZ_tag_t edge;
    bool straight;
    double ratio;
  };
  const double shallow = 10 / parabolaLength(0.3);
  const Row rows[] = {
      {"a line", kbt::LineEdge(0, 0, 0, 3, 4, 0), true, 1},
      {"a shallow B-curve", parabola(0.3), true, shallow},
      {"a B-curve bowed too far", parabola(3), false, 10 / parabolaLength(3)},
      {"a circular arc", kbt::WireEdge(arc, 0, 1), false, 1},
  };
  ASSERT_LT(shallow, 1 / 1.00001);  // longer than its chord by more than the hair
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    double ratio = -1;
    EXPECT_EQ(TWSMIsEdgeNearlyStraight(r.edge, &ratio), r.straight);
    EXPECT_NEAR(ratio, r.ratio, 1e-6);
  }
}

TEST(FlatFaceEdgePredicates, ParallelNeighboursAtTheEnds) {
  struct Row {
    const char *name;
    std::vector<std::array<double, 3>> points;
    bool parallel;
  };
  const Row rows[] = {
      {"a U: both legs run down", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, true},
      {"a Z: legs down and on", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1.5, 0}}, false},
      {"a step: legs down and up", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 2, 0}}, true},
  };
  for (const Row &r : rows) EXPECT_EQ(TWSMAreEndNeighbourEdgesParallel(MiddleEdge(r.points)), r.parallel) << r.name;
}

TEST(FlatFaceEdgePredicates, AHolesEdgeTakesTheCommonLargerValueOfItsNeighbours) {
  // A plate 20 x 20 x 2 with a square hole 4 x 4 in its middle; its top face.
  QZ_tag_t plate = kbt::Combine(kbt::Block(20, 20, 2, 0, 0, 0), kbt::Block(4, 4, 4, 0, 0, -1), QZ_boolean_subtract_c);
  const QZ_tag_t top = kbt::FaceAt(plate, 2, 2);
  ASSERT_NE(top, 0);
  std::vector<int> hole;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, top)) {
    const std::vector<QZ_VECTOR_t> p = kbt::EdgePoints(e, 2);
    if (std::fabs(p[1].coord[0]) <= 2 + 1e-9 && std::fabs(p[1].coord[1]) <= 2 + 1e-9) hole.push_back(static_cast<int>(e));
  }
  ASSERT_EQ(hole.size(), 4u);
  // The first hole edge low; its two neighbours agree and are larger; the last one agrees too.
  // Order the rest so that hole[2] is the edge opposite hole[0].
  const auto touches = [](int a, int b) {
    QZ_tag_t va[2] = {0, 0}, vb[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(a, va) || QZ_EDGE_ask_vertices(b, vb)) return false;
    return va[0] == vb[0] || va[0] == vb[1] || va[1] == vb[0] || va[1] == vb[1];
  };
  for (std::size_t i = 1; i < 4; ++i)
    if (!touches(hole[0], hole[i])) std::swap(hole[i], hole[2]);
  std::vector<double> d{1, 2, 2, 2}, angle{0.1, 0.5, 0.5, 0.5};
  ASSERT_EQ(TWSMEqualiseHoleEdgeValues(top, 4, hole.data(), d.data(), angle.data()), 1);
  EXPECT_EQ(d, (std::vector<double>{2, 2, 2, 2}));
  EXPECT_EQ(angle, (std::vector<double>{0.5, 0.5, 0.5, 0.5}));
  // Neighbours that disagree leave an edge as it was; a hole not wholly recorded is left alone.
  d = {1, 2, 2, 3};
  angle = {0.1, 0.5, 0.5, 0.5};
  ASSERT_EQ(TWSMEqualiseHoleEdgeValues(top, 4, hole.data(), d.data(), angle.data()), 1);
  EXPECT_EQ(d[0], 1);
  d = {1, 2, 2};
  ASSERT_EQ(TWSMEqualiseHoleEdgeValues(top, 3, hole.data(), d.data(), angle.data()), 1);
  EXPECT_EQ(d[0], 1);
  QZ_ENTITY_delete(1, &plate);
}

}  // namespace

}  // namespace flat_face_edge_predicates_test
