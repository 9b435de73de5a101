// The redundant-topology deletion at given edges and vertices only: a round's own edges leave a
// line imprinted elsewhere on the body, the imprinted line's edge merges the faces it split, and
// the whole-body deletion merges both.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace redundant_at_test {
namespace {

using kbt::Block;
using kfix::Alive;
using kfix::Ask;
using kfix::ExpectValid;
using kfix::Volume;

QZ_tag_t EdgeBetween(QZ_tag_t f1, QZ_tag_t f2) {
  int n = 0;
  QZ_tag_t *edges = nullptr;
  EXPECT_EQ(QZ_FACE_find_edges_common(f1, f2, &n, &edges), 0);
  const std::vector<QZ_tag_t> v = kfix::Take(n, edges);
  return v.size() == 1 ? v[0] : 0;
}

// A block 20 x 20 x 10 whose top is split by a line imprinted along y = 0 and whose front top
// edge (y = -10) is rounded r 2: 8 faces, volume 4000 - 20 (4 - pi).
struct RoundedSplitBlock {
  QZ_tag_t body = 0, front_top = 0, back_top = 0, line = 0, round = 0;
};

RoundedSplitBlock MakeRoundedSplitBlock() {
  RoundedSplitBlock b;
  b.body = Block(20, 20, 10, 0, 0, 0);
  const QZ_tag_t front = kbt::FaceAt(b.body, 1, -10), top = kbt::FaceAt(b.body, 2, 10);
  const QZ_tag_t edge = EdgeBetween(front, top);
  int n = 0;
  QZ_tag_t *done = nullptr;
  EXPECT_EQ(QZ_EDGE_set_blend_constant(1, &edge, 2, nullptr, &n, &done), 0);
  QZ_MEMORY_free(done);
  QZ_tag_t *blends = nullptr, *topols = nullptr, fault_edge = 0, fault_topol = 0;
  QZ_FACE_array_t *unders = nullptr;
  int fault = 0;
  EXPECT_EQ(QZ_BODY_fix_blends(b.body, nullptr, &n, &blends, &unders, &topols, &fault, &fault_edge, &fault_topol), 0);
  QZ_FACE_array_f(n, unders);
  const std::vector<QZ_tag_t> made = kfix::Take(n, blends);
  QZ_MEMORY_free(topols);
  EXPECT_EQ(made.size(), 1u);
  b.round = made.empty() ? 0 : made[0];
  kbt::Imprint(kbt::FaceAt(b.body, 2, 10), kbt::Line(-10, 0, 10, 1, 0, 0), 0, 20);
  for (QZ_tag_t f : kbt::FacesAt(b.body, 2, 10)) {
    const QZ_BOX_t box = ktest::Box(f);
    (box.coord[1] < -1 ? b.front_top : b.back_top) = f;
  }
  if (b.front_top && b.back_top) b.line = EdgeBetween(b.front_top, b.back_top);
  return b;
}

// Both ways: with the look that leaves the merge out where nothing given can merge, and without.
TEST(KernelRedundantAt, OnlyTheGivenEdgesAndVerticesGo) {
  const double volume = 4000 - 20 * (4 - M_PI);
  struct GeneralPathsOff {
    ~GeneralPathsOff() { QZ_TEST_general_paths_only(QZ_LOGICAL_false); }
  } off;
  for (QZ_logical_t general : {QZ_LOGICAL_false, QZ_LOGICAL_true}) {
    SCOPED_TRACE(general ? "general paths only" : "with the shortcuts");
    ASSERT_EQ(QZ_TEST_general_paths_only(general), 0);
    {
      SCOPED_TRACE("the round's own edges and vertices: nothing of them is redundant");
      RoundedSplitBlock b = MakeRoundedSplitBlock();
      ASSERT_TRUE(b.round && b.line);
      const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, b.body), edges = Ask(QZ_BODY_ask_edges, b.body);
      ASSERT_EQ(faces.size(), 8u);
      ASSERT_NEAR(Volume(b.body), volume, 1e-9);
      std::vector<QZ_tag_t> given = Ask(QZ_FACE_ask_edges, b.round);
      for (QZ_tag_t v : Ask(QZ_FACE_ask_vertices, b.round)) given.push_back(v);
      ASSERT_EQ(QZ_TOPOL_delete_redundant_2(static_cast<int>(given.size()), given.data()), 0);
      EXPECT_EQ(Ask(QZ_BODY_ask_faces, b.body), faces);
      EXPECT_EQ(Ask(QZ_BODY_ask_edges, b.body), edges);
      EXPECT_TRUE(Alive(b.line));
      // The whole-body deletion merges the top across the line.
      ASSERT_EQ(QZ_TOPOL_delete_redundant(b.body), 0);
      EXPECT_EQ(Ask(QZ_BODY_ask_faces, b.body).size(), 7u);
      EXPECT_FALSE(Alive(b.line));
      EXPECT_NEAR(Volume(b.body), volume, 1e-9);
      QZ_ENTITY_delete(1, &b.body);
    }
    {
      SCOPED_TRACE("the imprinted line's edge: the two tops merge, the first keeping its tag");
      RoundedSplitBlock b = MakeRoundedSplitBlock();
      ASSERT_TRUE(b.round && b.line);
      const std::vector<QZ_tag_t> before = Ask(QZ_BODY_ask_faces, b.body);
      const QZ_tag_t first = *std::find_if(before.begin(), before.end(),
                                           [&](QZ_tag_t f) { return f == b.front_top || f == b.back_top; });
      QZ_tag_t dead = Block(1, 1, 1, 50, 50, 0);
      QZ_ENTITY_delete(1, &dead);
      const QZ_tag_t given[] = {dead, b.line};  // a dead tag is passed over
      ASSERT_EQ(QZ_TOPOL_delete_redundant_2(2, given), 0);
      const std::vector<QZ_tag_t> after = Ask(QZ_BODY_ask_faces, b.body);
      EXPECT_EQ(after.size(), 7u);
      EXPECT_FALSE(Alive(b.line));
      EXPECT_TRUE(kbt::Contains(after, first));
      EXPECT_TRUE(kbt::Contains(after, b.round));
      EXPECT_NEAR(kbt::Area(first), 20 * 18, 1e-9);
      EXPECT_NEAR(Volume(b.body), volume, 1e-9);
      ExpectValid(b.body);
      QZ_ENTITY_delete(1, &b.body);
    }
    {
      SCOPED_TRACE("a face given: refused, nothing changed");
      RoundedSplitBlock b = MakeRoundedSplitBlock();
      const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, b.body);
      const QZ_tag_t given[] = {b.line, b.front_top};
      EXPECT_EQ(QZ_TOPOL_delete_redundant_2(2, given), QZ_ERROR_bad_argument);
      EXPECT_EQ(Ask(QZ_BODY_ask_faces, b.body), faces);
      EXPECT_TRUE(Alive(b.line));
      QZ_ENTITY_delete(1, &b.body);
    }
  }
}

}  // namespace

}  // namespace redundant_at_test
