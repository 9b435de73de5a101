// A vertex put at a point: the end of a straight wire edge moved along its line, and a move the
// kernel refuses part way leaving the vertex where it was, its point attached.
#include "sheetmetal/vertex_moves.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <array>
#include <cmath>

#include "kernel_fixtures.h"

namespace vertex_moves_test {

namespace {

constexpr int kFail = static_cast<int>(0x80004005);

bool Detached(QZ_tag_t vertex) {
  QZ_logical_t detached = QZ_LOGICAL_true;
  EXPECT_EQ(QZ_TOPOL_is_detached(vertex, &detached), 0);
  return detached == QZ_LOGICAL_true;
}

// The edge (0, 0, 0)-(10, 0, 0) of a wire body, its far end moved to x = 12: the edge follows, 12
// long. Where the kernel refuses the new point or its attachment, the move fails and the vertex
// stays at x = 10 with its point attached (a vertex left detached is one the next attachment of a
// curve on its body treats as being rebuilt); a tag that is no vertex is refused.
TEST(VertexMoves, TheEndOfAWireEdgeMovesOrStaysAttached) {
  struct Row {
    const char *what;
    const char *refused;  // the kernel call made to fail, or none
    int status;
    double x;  // where the far end is after
  };
  const Row rows[] = {
      {"moved", nullptr, 0, 12},
      {"the new point refused", "QZ_POINT_create", kFail, 10},
      {"its attachment refused", "QZ_VERTEX_attach_points", kFail, 10},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const QZ_tag_t edge = kbt::LineEdge(0, 0, 0, 10, 0, 0);
    QZ_tag_t ends[2] = {0, 0};
    ASSERT_EQ(QZ_EDGE_ask_vertices(edge, ends), 0);
    const QZ_tag_t far = kbt::VertexAt(ends[0])[0] > 5 ? ends[0] : ends[1];
    ASSERT_NEAR(kbt::VertexAt(far)[0], 10, 1e-12);
    if (row.refused) {
      ASSERT_EQ(QZ_TEST_fail_next(row.refused, QZ_ERROR_modelling_failure), 0);
    }
    EXPECT_EQ(TWSMMoveVertexTo(static_cast<int>(far), TWPoint3{12, 0, 0}), row.status);
    QZ_TEST_clear_failures();
    const std::array<double, 3> at = kbt::VertexAt(far);
    EXPECT_NEAR(at[0], row.x, 1e-12);
    EXPECT_NEAR(at[1], 0, 1e-12);
    EXPECT_NEAR(at[2], 0, 1e-12);
    EXPECT_FALSE(Detached(far));
    const QZ_BOX_t box = ktest::Box(edge);
    EXPECT_NEAR(box.coord[3] - box.coord[0], row.x, 1e-9);
    QZ_tag_t body = 0;
    ASSERT_EQ(QZ_EDGE_ask_body(edge, &body), 0);
    kfix::ExpectValid(body);
    QZ_ENTITY_delete(1, &body);
  }
  // An edge is no vertex: refused, the edge as it was.
  const QZ_tag_t edge = kbt::LineEdge(0, 0, 0, 10, 0, 0);
  EXPECT_EQ(TWSMMoveVertexTo(static_cast<int>(edge), TWPoint3{12, 0, 0}), kFail);
  EXPECT_NEAR(ktest::Box(edge).coord[3], 10, 1e-12);
  EXPECT_FALSE(Detached(edge));
  QZ_tag_t body = 0;
  ASSERT_EQ(QZ_EDGE_ask_body(edge, &body), 0);
  QZ_ENTITY_delete(1, &body);
}

}  // namespace

}  // namespace vertex_moves_test
