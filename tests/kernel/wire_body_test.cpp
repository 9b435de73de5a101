// Wire bodies made from curves and from edges: separate loops make one body only when the caller
// allows disjoint pieces.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace wire_body_test {

using kfix::Ask;

namespace {

// The four sides of a unit square with its lower corner at (x0, 0, 0), listed out of order
// so that the makers must find the chain themselves.
void AddSquare(double x0, std::vector<QZ_tag_t> *lines, std::vector<QZ_INTERVAL_t> *bounds) {
  const double c[4][2] = {{x0, 0}, {x0 + 1, 0}, {x0 + 1, 1}, {x0, 1}};
  for (int i : {0, 2, 1, 3}) {
    const double *a = c[i], *b = c[(i + 1) % 4];
    QZ_LINE_sf_t l{{{{a[0], a[1], 0}}, {{b[0] - a[0], b[1] - a[1], 0}}}};
    QZ_tag_t line = 0;
    ASSERT_EQ(QZ_LINE_create(&l, &line), 0);
    lines->push_back(line);
    bounds->push_back(QZ_INTERVAL_t{{0, 1}});
  }
}

struct TwoSquares {
  std::vector<QZ_tag_t> lines;
  std::vector<QZ_INTERVAL_t> bounds;
  TwoSquares() {
    AddSquare(0, &lines, &bounds);
    AddSquare(5, &lines, &bounds);
  }
};

double Length(QZ_tag_t body) {
  double length = 0;
  EXPECT_EQ(QZ_TOPOL_eval_mass_props(1, &body, 1, nullptr, &length, nullptr, nullptr, nullptr, nullptr), 0);
  return length;
}

void ExpectTwoSquareLoops(QZ_tag_t body) {
  int type = 0;
  ASSERT_EQ(QZ_BODY_ask_type(body, &type), 0);
  EXPECT_EQ(type, QZ_BODY_type_wire_c);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, body).size(), 8u);
  EXPECT_EQ(Ask(QZ_BODY_ask_vertices, body).size(), 8u);
  EXPECT_NEAR(Length(body), 8.0, 1e-9);
  QZ_BOX_t box{};
  ASSERT_EQ(QZ_TOPOL_find_box(body, &box), 0);
  EXPECT_NEAR(box.coord[0], 0, 1e-6);
  EXPECT_NEAR(box.coord[3], 6, 1e-6);
  kfix::ExpectValid(body);
}

TEST(WireBodyTest, DisjointCurveLoopsMakeOneBodyWhenAllowed) {
  TwoSquares sq;
  QZ_CURVE_make_wire_body_o_t options{1, 0, QZ_LOGICAL_true};
  QZ_tag_t body = 0;
  int n_new = 0;
  QZ_tag_t *new_edges = nullptr;
  int *index = nullptr;
  ASSERT_EQ(QZ_CURVE_make_wire_body_2(8, sq.lines.data(), sq.bounds.data(), &options, &body, &n_new, &new_edges,
                                      &index),
            0);
  ExpectTwoSquareLoops(body);
  // Every curve gave exactly one edge.
  ASSERT_EQ(n_new, 8);
  std::vector<int> seen(8, 0);
  for (int i = 0; i < n_new; ++i) ++seen.at(index[i]);
  EXPECT_EQ(seen, std::vector<int>(8, 1));
  QZ_MEMORY_free(new_edges);
  QZ_MEMORY_free(index);
}

TEST(WireBodyTest, DisjointCurveLoopsFailWithoutPermission) {
  TwoSquares sq;
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_CURVE_make_wire_body(8, sq.lines.data(), sq.bounds.data(), &body), QZ_ERROR_not_connected);
  EXPECT_EQ(body, 0);
  QZ_CURVE_make_wire_body_o_t options{1, 0, QZ_LOGICAL_false};
  EXPECT_EQ(QZ_CURVE_make_wire_body_2(8, sq.lines.data(), sq.bounds.data(), &options, &body, nullptr, nullptr, nullptr),
            QZ_ERROR_not_connected);
  EXPECT_EQ(body, 0);
  // One square alone is connected, even out of order.
  ASSERT_EQ(QZ_CURVE_make_wire_body(4, sq.lines.data(), sq.bounds.data(), &body), 0);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, body).size(), 4u);
  EXPECT_EQ(Ask(QZ_BODY_ask_vertices, body).size(), 4u);
  EXPECT_NEAR(Length(body), 4.0, 1e-9);
  kfix::ExpectValid(body);
}

TEST(WireBodyTest, DisjointEdgeLoopsFromAnotherBody) {
  TwoSquares sq;
  QZ_CURVE_make_wire_body_o_t curve_options{1, 0, QZ_LOGICAL_true};
  QZ_tag_t source = 0;
  ASSERT_EQ(QZ_CURVE_make_wire_body_2(8, sq.lines.data(), sq.bounds.data(), &curve_options, &source, nullptr, nullptr,
                                      nullptr),
            0);
  std::vector<QZ_tag_t> edges = Ask(QZ_BODY_ask_edges, source);
  ASSERT_EQ(edges.size(), 8u);

  QZ_EDGE_make_wire_body_o_t together{1, QZ_LOGICAL_false, 0};
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_EDGE_make_wire_body(8, edges.data(), &together, &body, nullptr, nullptr), QZ_ERROR_not_connected);

  QZ_EDGE_make_wire_body_o_t apart{1, QZ_LOGICAL_true, 0};
  int n_new = 0;
  QZ_tag_t *new_edges = nullptr;
  ASSERT_EQ(QZ_EDGE_make_wire_body(8, edges.data(), &apart, &body, &n_new, &new_edges), 0);
  EXPECT_EQ(n_new, 8);
  QZ_MEMORY_free(new_edges);
  ExpectTwoSquareLoops(body);
  // The source is untouched.
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, source), edges);
  kfix::ExpectValid(source);
}

// A triangle of lines joined with a reach of 1e-5: each vertex keeps only the tolerance its ends
// need, the precision where they meet exactly, the gap where they do not.
TEST(WireBodyTest, JoinedEndsGiveVerticesOnlyTheToleranceTheyNeed) {
  constexpr double kPrecision = 1e-7;
  for (const double gap : {0.0, 4e-6}) {  // of the second line's start from the first line's end, along y
    SCOPED_TRACE(gap);
    const double from[3][3] = {{0, 0, 0}, {10, gap, 0}, {10, 5, 0}}, to[3][3] = {{10, 0, 0}, {10, 5, 0}, {0, 0, 0}};
    std::vector<QZ_tag_t> lines;
    std::vector<QZ_INTERVAL_t> bounds;
    for (int i = 0; i < 3; ++i) {
      const double d[3] = {to[i][0] - from[i][0], to[i][1] - from[i][1], to[i][2] - from[i][2]};
      const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      QZ_LINE_sf_t l{{{{from[i][0], from[i][1], from[i][2]}}, {{d[0] / length, d[1] / length, d[2] / length}}}};
      QZ_tag_t line = 0;
      ASSERT_EQ(QZ_LINE_create(&l, &line), 0);
      lines.push_back(line);
      bounds.push_back(QZ_INTERVAL_t{{0, length}});
    }
    QZ_CURVE_make_wire_body_o_t options{2, 1e-5, QZ_LOGICAL_false};
    QZ_tag_t body = 0;
    ASSERT_EQ(QZ_CURVE_make_wire_body_2(3, lines.data(), bounds.data(), &options, &body, nullptr, nullptr, nullptr), 0);
    kfix::ExpectValid(body);
    EXPECT_EQ(Ask(QZ_BODY_ask_edges, body).size(), 3u);
    const std::vector<QZ_tag_t> vertices = Ask(QZ_BODY_ask_vertices, body);
    ASSERT_EQ(vertices.size(), 3u);
    for (QZ_tag_t v : vertices) {
      QZ_tag_t point = 0;
      QZ_POINT_sf_t at{};
      ASSERT_EQ(QZ_VERTEX_ask_point(v, &point), 0);
      ASSERT_EQ(QZ_POINT_ask(point, &at), 0);
      double precision = 0;
      ASSERT_EQ(QZ_VERTEX_ask_precision(v, &precision), 0);
      const bool joint = std::fabs(at.position.coord[0] - 10) < 1e-3 && std::fabs(at.position.coord[1]) < 1e-3;
      if (!joint || gap == 0) {
        EXPECT_LE(precision, kPrecision);
        continue;
      }
      // Both ends lie within the joint's precision, which is not much more than the gap.
      EXPECT_GE(precision, std::fabs(at.position.coord[1] - 0));
      EXPECT_GE(precision, std::fabs(at.position.coord[1] - gap));
      EXPECT_LE(precision, gap * 1.01);
    }
    for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, body)) {
      double precision = 0;
      ASSERT_EQ(QZ_EDGE_ask_precision(e, &precision), 0);
      EXPECT_LE(precision, kPrecision);
    }
    QZ_ENTITY_delete(1, &body);
    QZ_ENTITY_delete(3, lines.data());
  }
}

}  // namespace

}  // namespace wire_body_test
