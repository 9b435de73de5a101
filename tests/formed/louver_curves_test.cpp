#include "formed/louver_curves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"

namespace louver_curves_test {

namespace {

constexpr double kPi = 3.141592653589793;

double EdgeLength(QZ_tag_t edge) {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  double length = -1;
  EXPECT_EQ(QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense), 0);
  EXPECT_EQ(QZ_CURVE_find_length(curve, &interval, &length), 0);
  return length;
}

std::vector<double> SortedEdgeLengths(QZ_tag_t body) {
  std::vector<double> lengths;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) lengths.push_back(EdgeLength(e));
  std::sort(lengths.begin(), lengths.end());
  return lengths;
}

// The slit from (0, 0, 0) to (10, 0, 0), depth 2 along +y (or -y): formed, the slit, two quarter
// circles of radius 2 and the far side 2 x 2 shorter; lanced, the 10 x 2 rectangle.
TEST(LouverCurves, FootprintOutlines) {
  struct Case {
    int type;
    double dy;
    std::vector<double> lengths;
  };
  const Case cases[] = {{kKrMFormedLouver, 1, {kPi, kPi, 6, 10}},
                        {kKrMFormedLouver, -1, {kPi, kPi, 6, 10}},
                        {kKrMLancedLouver, 1, {2, 2, 10, 10}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " dy " << c.dy);
    const TWVector3 l{1, 0, 0}, d{0, c.dy, 0};
    const KrMFootprintCorners corners = KrMFootprintCornersOf({0, 0, 0}, {10, 0, 0}, l, d, 2.0, c.type);
    int outline = 0;
    ASSERT_EQ(KrMMakeLouverFootprintOutline(corners, c.type, 2.0, l, d, &outline), 0);
    const std::vector<double> lengths = SortedEdgeLengths(outline);
    ASSERT_EQ(lengths.size(), c.lengths.size());
    for (size_t i = 0; i < lengths.size(); ++i) EXPECT_NEAR(lengths[i], c.lengths[i], 1e-9);
    // Closed: every vertex joins two edges.
    for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, outline)) {
      int n = 0;
      QZ_tag_t *edges = nullptr;
      QZ_logical_t *senses = nullptr;
      ASSERT_EQ(QZ_VERTEX_ask_oriented_edges(v, &n, &edges, &senses), 0);
      EXPECT_EQ(n, 2);
      QZ_MEMORY_free(edges);
      QZ_MEMORY_free(senses);
    }
  }
}

TEST(LouverCurves, LineAndArcWires) {
  int line = 0, arc = 0;
  ASSERT_EQ(KrMMakeLineWireBody({0, 0, 0}, {3, 4, 0}, &line), 0);
  EXPECT_EQ(SortedEdgeLengths(line), std::vector<double>{5.0});
  ASSERT_EQ(KrMMakeArcWireBody({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}, &arc), 0);
  const std::vector<double> a = SortedEdgeLengths(arc);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_NEAR(a[0], kPi, 1e-9);
}

// The plate 20 x 10 x 1 (x -10..10, y -5..5): a wire along its top edge at y = -5 touches; one
// lifted off does not; a wire of more than one edge (the lanced outline on that edge) never
// counts.
TEST(LouverCurves, WireTouchingAnEdgeOfThePart) {
  const smfix::Plate p = smfix::MakePlate();
  int along = 0, lifted = 0, two = 0;
  ASSERT_EQ(KrMMakeLineWireBody({-2, -5, 1}, {2, -5, 1}, &along), 0);
  ASSERT_EQ(KrMMakeLineWireBody({-2, -5, 3}, {2, -5, 3}, &lifted), 0);
  EXPECT_TRUE(KrMLouverWireTouchesBodyEdge(p.body, along));
  EXPECT_FALSE(KrMLouverWireTouchesBodyEdge(p.body, lifted));
  const KrMFootprintCorners corners = KrMFootprintCornersOf({-2, -5, 1}, {2, -5, 1}, {1, 0, 0}, {0, 1, 0}, 1.0,
                                                            kKrMLancedLouver);
  ASSERT_EQ(KrMMakeLouverFootprintOutline(corners, kKrMLancedLouver, 1.0, {1, 0, 0}, {0, 1, 0}, &two), 0);
  EXPECT_FALSE(KrMLouverWireTouchesBodyEdge(p.body, two));
}

}  // namespace

}  // namespace louver_curves_test
