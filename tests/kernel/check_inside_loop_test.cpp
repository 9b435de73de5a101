// The closed-form count that places a point inside or outside a plane face's lone loop of lines
// and arcs (the check of a face with many holes places each kept hole by it) agrees with the face
// classifier wherever it answers, answers for points clear of the loop, and leaves to the
// classifier a loop run clockwise, a point within the margin of the loop, and a point whose ray
// passes through a vertex or grazes an arc. It answers alike for the face moved, turned over, or
// with its edges stored the other way (the hook answers -2 where they differ).
#include <gtest/gtest.h>

#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// An edge from (x0, y0) to (x1, y1), bulge the tangent of a quarter of its arc's signed turn (0 a
// line; an edge ending where it starts is a whole circle of radius |bulge| left of its start,
// clockwise when negative).
struct Edge {
  double x0, y0, x1, y1, bulge = 0;
};

struct Probe {
  double x, y;
  int direct;  // 1 in, 0 out, -1 left to the classifier
};

struct Row {
  std::string what;
  std::vector<Edge> loop;
  std::vector<Probe> probes;
};

std::vector<Row> Rows() {
  const double half = std::tan(M_PI / 4);  // the bulge of a half turn
  // A keyhole: a circle of radius 3 about the origin, opened below onto a slot 2 wide; its arc
  // runs all but the slot's mouth.
  const double mouth = std::sqrt(8.0), keyhole = std::tan((2 * M_PI - 2 * std::asin(1.0 / 3)) / 4);
  return {
      {"square",
       {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}},
       {{5, 5, 1}, {9.99, 0.01, 1}, {15, 5, 0}, {-3, 5, 0}, {5, 10.001, 0}, {5, -0.001, 0},
        {-5, 10, -1}, {3, 0, -1}, {10 + 1e-8, 5, -1}, {10 - 1e-8, 5, -1}, {-1e-8, 3, -1}}},
      {"square with a round bite from its top (an arc run clockwise)",
       {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 7, 10}, {7, 10, 3, 10, -half}, {3, 10, 0, 10}, {0, 10, 0, 0}},
       {{5, 9, 0}, {5, 8.5, 0}, {3.5, 9.5, 0}, {6.9, 9.9, 0}, {5, 7.5, 1}, {2.5, 9.5, 1}, {8, 9, 1}, {1, 5, 1},
        {5, 8 - 1e-8, -1}, {1, 8, -1}}},
      {"keyhole",
       {{-1, -6, 1, -6}, {1, -6, 1, -mouth}, {1, -mouth, -1, -mouth, keyhole}, {-1, -mouth, -1, -6}},
       {{0, 0, 1}, {0, 2.5, 1}, {-2, -1, 1}, {2.5, 1, 1}, {0, -4, 1}, {0.5, -5.5, 1}, {2, -4, 0}, {-2, -5, 0},
        {2.2, -2.2, 0}, {0, 3.5, 0}, {-3.5, 0, 0}, {5, -4, 0}, {0, -3, -1}, {4, 3, -1}, {3, -6, -1}}},
      {"square run clockwise",
       {{0, 0, 0, 10}, {0, 10, 10, 10}, {10, 10, 10, 0}, {10, 0, 0, 0}},
       {{5, 5, -1}, {15, 5, -1}}},
      {"slot with half-round ends",
       {{0, 0, 10, 0}, {10, 0, 10, 4, half}, {10, 4, 0, 4}, {0, 4, 0, 0, half}},
       {{5, 2, 1}, {11.5, 2, 1}, {-1.5, 2.1, 1}, {11.9, 3.9, 0}, {-1.9, 0.1, 0}, {13, 2, 0}, {-5, 2, 0},
        {5, 5, 0}, {5, 4, -1}, {-5, 0, -1}}},
      {"whole circle",
       {{3, 0, 3, 0, 3}},
       {{0, 1, 1}, {2, 2, 1}, {-2, -2, 1}, {2.2, 2.2, 0}, {-5, 1, 0}, {5, -1, 0}, {-10, 3, -1}, {1, -3, -1},
        {-1, 0, -1}}},
      {"whole circle run clockwise", {{3, 0, 3, 0, -3}}, {{0, 1, -1}}},
  };
}

TEST(InsideLoop, ClosedFormCountAgreesWithTheClassifier) {
  for (const Row &row : Rows()) {
    std::vector<double> rows;
    for (const Edge &e : row.loop) rows.insert(rows.end(), {e.x0, e.y0, e.x1, e.y1, e.bulge, 0, 0});
    for (const Probe &p : row.probes) {
      SCOPED_TRACE(row.what + " at " + std::to_string(p.x) + ", " + std::to_string(p.y));
      int direct = -2, classifier = -2;
      ASSERT_EQ(QZ_TEST_inside_plane_loop(static_cast<int>(row.loop.size()), rows.data(), p.x, p.y, &direct,
                                          &classifier),
                0);
      EXPECT_EQ(direct, p.direct);
      if (direct >= 0) {
        EXPECT_EQ(classifier, direct);
      }
    }
  }
}

}  // namespace
