// An edge inside a plane face (a curve imprinted wholly inside it) bounds nothing: the face's
// check measures its area in closed form with that edge left out, as the general measure leaves it
// out, and so reports what it reports with the general paths forced. The face is the far end of a
// long plate, far from its plane's origin, where such an edge counted as bounding would sweep an
// area many times the face's own, of either sign as it runs.
#include <gtest/gtest.h>

#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>
#include <string>
#include <vector>

#include "kernel_fixtures.h"

namespace check_internal_edge_test {

namespace {

// The faults QZ_FACE_check reports on the face, as (state, entity) pairs.
std::vector<std::pair<int, QZ_tag_t>> Faults(QZ_tag_t face) {
  int n = 0;
  QZ_check_fault_t *faults = nullptr;
  EXPECT_EQ(QZ_FACE_check(face, nullptr, &n, &faults), 0);
  std::vector<std::pair<int, QZ_tag_t>> out;
  for (int i = 0; i < n; ++i) out.emplace_back(faults[i].state, faults[i].entity_1);
  if (faults) QZ_MEMORY_free(faults);
  return out;
}

TEST(InternalEdge, FaceCheckLeavesAnEdgeInsideTheFaceOutOfItsArea) {
  struct Row {
    std::string what;
    double y0, dy;  // the imprinted line: from (495, y0) on the top face, along y by dy
  };
  const Row rows[] = {
      {"an edge inside the face running +y", -4, 8},
      {"an edge inside the face running -y", 4, -8},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    // A plate 1000 long cut down to its last 10: the top face keeps the long plate's plane.
    const QZ_tag_t plate = kbt::Combine(kbt::Block(1000, 10, 2, 0, 0, 0), kbt::Block(990, 20, 4, -5, 0, -1),
                                        QZ_boolean_subtract_c);
    const QZ_tag_t top = kbt::FaceAt(plate, 2, 2);
    ASSERT_NE(top, 0);
    const size_t edges_before = kfix::Ask(QZ_FACE_ask_edges, top).size();
    kbt::Imprint(top, kbt::Line(495, row.y0, 2, 0, row.dy > 0 ? 1 : -1, 0), 0, std::abs(row.dy));
    // The edge stays inside the face, which it does not divide.
    ASSERT_EQ(kfix::Ask(QZ_BODY_ask_faces, plate).size(), 6u);
    ASSERT_EQ(kfix::Ask(QZ_FACE_ask_edges, top).size(), edges_before + 1);
    const auto direct = Faults(top);
    ASSERT_EQ(QZ_TEST_general_paths_only(QZ_LOGICAL_true), 0);
    const auto general = Faults(top);
    ASSERT_EQ(QZ_TEST_general_paths_only(QZ_LOGICAL_false), 0);
    EXPECT_EQ(direct, general);
    EXPECT_TRUE(general.empty());
    EXPECT_EQ(QZ_ENTITY_delete(1, &plate), 0);
  }
}

}  // namespace

}  // namespace check_internal_edge_test
