// A body changed again and again carries what the kernel read of its faces from one topology to
// the next. Whatever a change did to a face, an edge or a vertex, and whatever was rolled back in
// between, the topology must read exactly as that of a fresh copy, which is read from scratch:
// faces, loops, fins, each edge's vertices and each shell's faces, all by their places in the body.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fresh_copy.h"
#include "kernel_fixtures.h"

namespace view_chain_test {

namespace {

using kfix::Ask;
using kfresh::ExpectReadsAsFreshCopy;
using kfresh::Topology;
using kfresh::TopologyOf;

struct Change {
  const char *name;
  std::function<void(QZ_tag_t)> apply;
  int faces_gained;  // by the change, on the 3 x 3 plate as made
};

void PrintTo(const Change &c, std::ostream *os) { *os << c.name; }

void Subtract(QZ_tag_t plate, QZ_tag_t tool) {
  ASSERT_EQ(QZ_TEST_boolean(plate, 1, &tool, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
}

// The plate is 30 x 30 x 1 about the axis, top at z = 1, with holes of radius 2 at -10, 0, 10. A
// block stands on the point given, centred on it in x and y.
const std::vector<Change> &Changes() {
  static const std::vector<Change> changes = {
      // The top face is split in two and the two side edges the line ends on are split.
      {"top_and_two_edges_split",
       [](QZ_tag_t plate) {
         const auto tops = kbt::FacesAt(plate, 2, 1);  // the largest is the one the line crosses
         const QZ_tag_t top = *std::max_element(tops.begin(), tops.end(),
                                                [](QZ_tag_t a, QZ_tag_t b) { return kbt::Area(a) < kbt::Area(b); });
         QZ_tag_t line = kbt::Line(-15, 5, 1, 1, 0, 0);
         ASSERT_EQ(QZ_FACE_imprint_curve(top, line, 0, 30, nullptr, nullptr, nullptr, nullptr), 0);
       },
       1},
      // A square hole swallows a round one: its face and both its circles are deleted.
      {"hole_face_deleted", [](QZ_tag_t plate) { Subtract(plate, kbt::Block(6, 6, 3, 10, 10, -1)); }, 3},
      // A block standing on the top at a corner, flush with two sides: the corner vertex is both
      // the plate's and the block's.
      {"boss_sharing_a_corner",
       [](QZ_tag_t plate) {
         QZ_tag_t boss = kbt::Block(4, 4, 2, 13, 13, 1);
         ASSERT_EQ(QZ_TEST_boolean(plate, 1, &boss, QZ_TEST_unite_c, QZ_LOGICAL_false), 0);
       },
       6},
      // A slot through the plate between the holes: both big faces gain a loop.
      {"slot_through", [](QZ_tag_t plate) { Subtract(plate, kbt::Block(2, 8, 3, -5, 0, -1)); }, 4},
  };
  return changes;
}

class ViewChain : public ::testing::TestWithParam<Change> {};

// The change on its own, then every other change after it in turn, each on what the last left.
TEST_P(ViewChain, EachChangeInARowReadsAsAFreshCopy) {
  const QZ_tag_t plate = kfix::MakePlateWithHoleGrid(3);
  const int faces_before = static_cast<int>(Ask(QZ_BODY_ask_faces, plate).size());
  GetParam().apply(plate);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(static_cast<int>(Ask(QZ_BODY_ask_faces, plate).size()), faces_before + GetParam().faces_gained);
  ExpectReadsAsFreshCopy(plate, GetParam().name);
  for (const Change &next : Changes()) {
    if (std::string(next.name) == GetParam().name) continue;
    next.apply(plate);
    ASSERT_FALSE(HasFatalFailure());
    ExpectReadsAsFreshCopy(plate, std::string(GetParam().name) + " then " + next.name);
  }
  QZ_ENTITY_delete(1, &plate);
}

// The change, rolled back, and another change made on the body as it was: nothing read of the
// rolled-back topology may show in the next one.
TEST_P(ViewChain, ChangeAfterARollBackReadsAsAFreshCopy) {
  const QZ_tag_t plate = kfix::MakePlateWithHoleGrid(3);
  const Topology before = TopologyOf(plate);
  QZ_tag_t partition = 0, mark = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  ASSERT_EQ(QZ_PARTITION_make_pmark(partition, &mark), 0);
  GetParam().apply(plate);
  ASSERT_FALSE(HasFatalFailure());
  int n_new = 0, n_mod = 0, n_del = 0;
  QZ_tag_t *added = nullptr, *changed = nullptr, *removed = nullptr;
  ASSERT_EQ(QZ_PMARK_goto(mark, &n_new, &added, &n_mod, &changed, &n_del, &removed), 0);
  kfix::Take(n_new, added), kfix::Take(n_mod, changed), kfix::Take(n_del, removed);
  EXPECT_TRUE(TopologyOf(plate) == before);
  for (const Change &next : Changes()) {
    if (std::string(next.name) == GetParam().name) continue;
    next.apply(plate);
    ASSERT_FALSE(HasFatalFailure());
    ExpectReadsAsFreshCopy(plate, std::string("rolled back ") + GetParam().name + ", then " + next.name);
    break;
  }
  ASSERT_EQ(QZ_PMARK_delete(mark), 0);
  QZ_ENTITY_delete(1, &plate);
}

INSTANTIATE_TEST_SUITE_P(Changes, ViewChain, ::testing::ValuesIn(Changes()),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

}  // namespace view_chain_test
