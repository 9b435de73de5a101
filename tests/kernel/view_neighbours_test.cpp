// A face's edges and vertices, an edge's faces and a vertex's faces are lists of distinct
// entities in the order the body's fins first meet them. Short lists and long ones (a plate face
// with many holes) are gathered differently and must both read as that definition.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel_fixtures.h"

namespace view_neighbours_test {

namespace {

using kfix::Ask;

// Appends each tag not yet in `out`, in order.
void AddOnce(std::vector<QZ_tag_t> &out, QZ_tag_t t) {
  if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
}

QZ_tag_t One(QZ_error_t (*ask)(QZ_tag_t, QZ_tag_t *), QZ_tag_t of) {
  QZ_tag_t t = 0;
  EXPECT_EQ(ask(of, &t), 0);
  return t;
}

class NeighbourLists : public ::testing::TestWithParam<int> {};

TEST_P(NeighbourLists, ReadAsDistinctEntitiesInFinOrder) {
  const QZ_tag_t plate = kfix::MakePlateWithHoleGrid(GetParam());
  size_t longest = 0;
  for (QZ_tag_t face : Ask(QZ_BODY_ask_faces, plate)) {
    std::vector<QZ_tag_t> edges, vertices;
    for (QZ_tag_t loop : Ask(QZ_FACE_ask_loops, face)) {
      for (QZ_tag_t fin : Ask(QZ_LOOP_ask_fins, loop)) AddOnce(edges, One(QZ_FIN_ask_edge, fin));
      for (QZ_tag_t vertex : Ask(QZ_LOOP_ask_vertices, loop)) AddOnce(vertices, vertex);
    }
    EXPECT_EQ(Ask(QZ_FACE_ask_edges, face), edges) << "face " << face;
    EXPECT_EQ(Ask(QZ_FACE_ask_vertices, face), vertices) << "face " << face;
    longest = std::max(longest, edges.size());
  }
  for (QZ_tag_t edge : Ask(QZ_BODY_ask_edges, plate)) {
    std::vector<QZ_tag_t> faces;
    for (QZ_tag_t fin : Ask(QZ_EDGE_ask_fins, edge)) AddOnce(faces, One(QZ_FIN_ask_face, fin));
    EXPECT_EQ(Ask(QZ_EDGE_ask_faces, edge), faces) << "edge " << edge;
  }
  for (QZ_tag_t vertex : Ask(QZ_BODY_ask_vertices, plate)) {
    int n = 0;
    QZ_tag_t *edges = nullptr;
    ASSERT_EQ(QZ_VERTEX_ask_oriented_edges(vertex, &n, &edges, nullptr), 0);
    std::vector<QZ_tag_t> faces;
    for (QZ_tag_t edge : kfix::Take(n, edges))
      for (QZ_tag_t face : Ask(QZ_EDGE_ask_faces, edge)) AddOnce(faces, face);
    EXPECT_EQ(Ask(QZ_VERTEX_ask_faces, vertex), faces) << "vertex " << vertex;
  }
  // The grid decides which way the lists are gathered: a plate of one hole has only short ones.
  if (GetParam() >= 5) {
    EXPECT_GT(longest, 16u);
  }
  QZ_ENTITY_delete(1, &plate);
}

INSTANTIATE_TEST_SUITE_P(HoleGrids, NeighbourLists, ::testing::Values(1, 5),
                         [](const auto &info) { return "grid" + std::to_string(info.param); });

}  // namespace

}  // namespace view_neighbours_test
