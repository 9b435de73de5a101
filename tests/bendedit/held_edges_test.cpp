// Edges held from the unites' merges: each held edge carries the no-merge marker and the hold's
// mark until the release, which takes both off the listed edges and off every edge of the body a
// boolean re-made from a held one; an edge someone else marked keeps its marker.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/kernel_array.h"
#include "bendedit/bend_bookkeeping.h"
#include "kernel_fixtures.h"

namespace held_edges_test {

namespace {

// How many attributes of the definition the body's edges carry, and on how many edges.
struct Count {
  int attributes = 0, edges = 0;
};

Count Carried(QZ_tag_t body, QZ_tag_t def) {
  Count c;
  if (!def) return c;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    TWKernelArray<QZ_tag_t> attributes;
    EXPECT_EQ(QZ_ENTITY_ask_attribs(e, def, attributes.count_out(), attributes.out()), 0);
    c.attributes += attributes.count();
    c.edges += attributes.count() > 0 ? 1 : 0;
  }
  return c;
}

QZ_tag_t Definition(const char *name) {
  QZ_tag_t def = 0;
  EXPECT_EQ(QZ_ATTDEF_find(name, &def), 0);
  return def;
}

// The block's edge along x at (y, z).
QZ_tag_t EdgeAlongX(QZ_tag_t body, double y, double z) {
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_VECTOR_t a{}, b{};
    if (QZ_EDGE_find_end_tangents(e, &a, nullptr, &b, nullptr)) continue;
    if (std::fabs(a.coord[1] - y) < 1e-9 && std::fabs(b.coord[1] - y) < 1e-9 && std::fabs(a.coord[2] - z) < 1e-9 &&
        std::fabs(b.coord[2] - z) < 1e-9 && std::fabs(a.coord[0] - b.coord[0]) > 1)
      return e;
  }
  return 0;
}

TEST(HeldEdges, TheReleaseTakesOffEveryMarkerTheHoldPutOn) {
  const struct {
    const char *what;
    bool cut;          // a slot cut across the held top edge splits it: one piece under a new tag
    bool markedFirst;  // the second edge carries a marker of someone else's before the hold
    bool markFails;    // the hold's mark of its first edge cannot be made: the hold fails
  } rows[] = {
      {"held and released", false, false, false},
      {"a held edge split by a cut", true, false, false},
      {"an edge marked for good stays marked", false, true, false},
      {"split, beside one marked for good", true, true, false},
      {"the hold's mark refused", false, false, true},
  };
  const QZ_tag_t noMerge = Definition(QZ_ATTDEF_no_merge_name);
  ASSERT_NE(noMerge, 0);
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    // 20 x 10 x 2, x -10..10, y -5..5, z 0..2.
    QZ_tag_t block = kbt::Block(20, 10, 2, 0, 0, 0);
    const QZ_tag_t top = EdgeAlongX(block, -5, 2), bottom = EdgeAlongX(block, 5, 0);
    ASSERT_TRUE(top && bottom);
    if (row.markedFirst) {
      QZ_tag_t own = 0;
      ASSERT_EQ(QZ_ATTRIB_create_empty(bottom, noMerge, &own), 0);
    }
    TAG_LIST lines, held;
    lines.add(top);
    lines.add(bottom);
    if (row.markFails) {
      ASSERT_EQ(QZ_TEST_fail_after("QZ_ATTRIB_create_empty", 1, QZ_ERROR_modelling_failure), 0);
    }
    const int status = TWSMHoldEdgesFromMerge(lines, &held);
    ASSERT_EQ(QZ_TEST_clear_failures(), 0);
    const QZ_tag_t mark = Definition(kTWSMHeldFromMergeMarkName);
    ASSERT_NE(mark, 0);
    if (row.markFails) {
      EXPECT_LT(status, 0);
    } else {
      ASSERT_EQ(status, 0);
      EXPECT_EQ(held.valid_count(), row.markedFirst ? 1 : 2) << "an edge marked before is not the hold's";
      const int ours = row.markedFirst ? 1 : 2;
      EXPECT_EQ(Carried(block, mark).edges, ours);
      EXPECT_EQ(Carried(block, noMerge).edges, 2);
    }
    if (row.cut) {
      block = kbt::Combine(block, kbt::Block(2, 4, 3, 0, -5, 1), QZ_boolean_subtract_c);
      ASSERT_EQ(Carried(block, mark).edges, row.markedFirst ? 2 : 3) << "the split edge's two pieces carry the mark";
    }
    TWSMReleaseHeldEdges(block, &held);
    EXPECT_EQ(held.valid_count(), 0);
    EXPECT_EQ(Carried(block, mark).attributes, 0);
    const Count left = Carried(block, noMerge);
    EXPECT_EQ(left.attributes, row.markedFirst ? 1 : 0);
    if (row.markedFirst) {
      TWKernelArray<QZ_tag_t> own;
      ASSERT_EQ(QZ_ENTITY_ask_attribs(bottom, noMerge, own.count_out(), own.out()), 0);
      EXPECT_EQ(own.count(), 1) << "someone else's marker stays where it was put";
    }
    QZ_ENTITY_delete(1, &block);
  }
}

}  // namespace

}  // namespace held_edges_test
