// The closed-form count that places a point inside or outside a plane face's lone loop of lines
// and arcs (the check of a face with many holes places each kept hole by it) agrees with the face
// classifier wherever it answers, answers for points clear of the loop, and leaves to the
// classifier a loop run clockwise, a point within the margin of the loop, and a point whose ray
// passes through a vertex or grazes an arc. The count over all loops of a face (which places held
// features back after a boolean) agrees with it likewise. Both answer alike for the face moved,
// turned over, or with its edges stored the other way (the hooks answer -2 where they differ).
#include <gtest/gtest.h>

#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>
#include <string>
#include <vector>

namespace check_inside_loop_test {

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

// A face of several loops: a point is in when inside every counter-clockwise loop and outside
// every clockwise one.
struct FaceRow {
  std::string what;
  std::vector<std::vector<Edge>> loops;
  std::vector<Probe> probes;
};

std::vector<FaceRow> FaceRows() {
  const double quarter = std::tan(M_PI / 8);  // the bulge of a quarter turn
  const std::vector<Edge> square = {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}};
  // Holes run clockwise: a square 4..6 and a circle of radius 1 about (8, 2) starting at (9, 2).
  const std::vector<Edge> square_hole = {{4, 4, 4, 6}, {4, 6, 6, 6}, {6, 6, 6, 4}, {6, 4, 4, 4}};
  const std::vector<Edge> round_hole = {{9, 2, 9, 2, -1}};
  // A square whose top right corner is rounded by a quarter arc of radius 3 about (7, 7).
  const std::vector<Edge> rounded = {{0, 0, 10, 0}, {10, 0, 10, 7}, {10, 7, 7, 10, quarter}, {7, 10, 0, 10},
                                     {0, 10, 0, 0}};
  return {
      {"square with a square and a round hole",
       {square, square_hole, round_hole},
       {{2, 7, 1},           // clear of both holes
        {5, 7, 1},           // above the square hole, its ray clear of both
        {5, 5, 0},           // in the square hole
        {8, 2.5, 0},         // in the round hole
        {12, 5, 0},          // beyond the outer loop
        {-1, 2.5, 0},        // before it, the ray through both sides and the round hole
        {2, 2, 1},           // level with the round hole's vertex, clear of its box
        {7.2, 2, -1},        // in that box, the ray through the vertex
        {7.1, 3, -1},        // the ray grazing the round hole's top
        {8.9, 1, -1},        // and its bottom
        {5, 6 + 1e-8, -1},   // within the margin of the square hole
        {10 - 1e-8, 8, -1}}},  // within the margin of the outer loop
      {"square rounded at a corner, with a square hole",
       {rounded, square_hole},
       {{9, 9, 1},        // inside the arc
        {9.5, 9.5, 0},    // beyond it, still within the square
        {2, 8, 1},        // the ray crossing the arc
        {2, 7, -1},       // the ray through the arc's start
        {11, 8.5, 0},     // beyond the outer loop's box
        {2, 9.99, 1}}},   // near the top, clear of the arc's end
      {"square with a sliver hole too thin to tell its sense: every point is the classifier's",
       {square, {{4, 4, 6, 4}, {6, 4, 5, 4 + 1e-8}, {5, 4 + 1e-8, 4, 4}}},
       {{2, 7, -1}, {12, 5, -1}}},
      {"a hole alone, run clockwise: the face is all but the hole",
       {round_hole},
       {{8, 2.5, 0}, {20, 2.5, 1}, {8.5, 5, 1}, {2, 2.5, 1}, {7.1, 3, -1}, {8.2, 2, -1}}},
  };
}

TEST(InsideLoop, CountOverAFacesLoopsAgreesWithTheClassifier) {
  for (const FaceRow &row : FaceRows()) {
    std::vector<double> rows;
    std::vector<int> loop_edges;
    for (const std::vector<Edge> &loop : row.loops) {
      loop_edges.push_back(static_cast<int>(loop.size()));
      for (const Edge &e : loop) rows.insert(rows.end(), {e.x0, e.y0, e.x1, e.y1, e.bulge, 0, 0});
    }
    for (const Probe &p : row.probes) {
      SCOPED_TRACE(row.what + " at " + std::to_string(p.x) + ", " + std::to_string(p.y));
      int direct = -2, classifier = -2;
      ASSERT_EQ(QZ_TEST_inside_plane_face(static_cast<int>(loop_edges.size()), loop_edges.data(), rows.data(), p.x,
                                          p.y, &direct, &classifier),
                0);
      EXPECT_EQ(direct, p.direct);
      // The classifier may call a point out of the face on where it passes near an edge.
      if (direct >= 0) {
        EXPECT_EQ(classifier == 1, direct == 1);
      }
    }
  }
}

}  // namespace

}  // namespace check_inside_loop_test
