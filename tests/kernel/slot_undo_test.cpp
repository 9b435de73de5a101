// A change that fails after its edits puts back what it edited, and only that: the records of
// what a change edited are kept from change to change, so a stale one would undo an earlier
// change's kept edits or miss a chunk of a change that edits many.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <string>
#include <vector>

#include "kernel_fixtures.h"

namespace slot_undo_test {

namespace {

using kfix::Alive;

QZ_tag_t IntDefinition() { return kbt::Def("test/slot_undo_int"); }

std::vector<int> Ints(QZ_tag_t attrib) {
  int n = 0;
  int *values = nullptr;
  EXPECT_EQ(QZ_ATTRIB_ask_ints(attrib, 0, &n, &values), 0);
  std::vector<int> out(values, values + n);
  QZ_MEMORY_free(values);
  return out;
}

size_t AttribCount(QZ_tag_t owner, QZ_tag_t attdef) { return kbt::Attribs(owner, attdef).size(); }

// Failing calls between kept ones, each editing one or two slots.
TEST(SlotUndo, FailedChangePutsBackOnlyItsOwnEdits) {
  const QZ_tag_t d = IntDefinition();
  const QZ_tag_t box = kfix::MakeBox();
  QZ_tag_t a = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(box, d, &a), 0);
  for (int value : {1, 2}) ASSERT_EQ(QZ_ATTRIB_set_ints(a, 0, 1, &value), 0);
  const int three = 3;
  ASSERT_EQ(QZ_TEST_fail_next("QZ_TEST:undo", QZ_ERROR_exception), 0);
  EXPECT_EQ(QZ_ATTRIB_set_ints(a, 0, 1, &three), QZ_ERROR_exception);
  EXPECT_EQ(Ints(a), std::vector<int>{2});

  QZ_tag_t b = 0;
  ASSERT_EQ(QZ_TEST_fail_next("QZ_TEST:undo", QZ_ERROR_exception), 0);
  EXPECT_EQ(QZ_ATTRIB_create_empty(box, d, &b), QZ_ERROR_exception);
  EXPECT_EQ(AttribCount(box, d), 1u);
  EXPECT_EQ(Ints(a), std::vector<int>{2});

  // The calls after them start from the kept state.
  ASSERT_EQ(QZ_ATTRIB_set_ints(a, 0, 1, &three), 0);
  ASSERT_EQ(QZ_ATTRIB_create_empty(box, d, &b), 0);
  EXPECT_EQ(AttribCount(box, d), 2u);
  EXPECT_EQ(Ints(a), std::vector<int>{3});
  QZ_ENTITY_delete(1, &box);
}

// A delete that fails after its edits, of bodies spanning fewer and more chunks of the table
// than a change lists without a set, then a small failing change and a kept one.
class SlotUndoSpan : public ::testing::TestWithParam<int> {};

TEST_P(SlotUndoSpan, FailedDeleteBringsEveryBodyBack) {
  const int n = GetParam();
  const QZ_tag_t d = IntDefinition();
  std::vector<QZ_tag_t> boxes;
  for (int i = 0; i < n; ++i) boxes.push_back(kfix::MakeBox(1 + i % 5, 2, 3));
  QZ_tag_t a = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(boxes.back(), d, &a), 0);
  // The boxes' slots span more chunks than a change lists without a set.
  if (n >= 14) {
    ASSERT_GT(a - boxes.front(), 16 * 64);
  }
  const int seven = 7, eight = 8;
  ASSERT_EQ(QZ_ATTRIB_set_ints(a, 0, 1, &seven), 0);

  ASSERT_EQ(QZ_TEST_fail_next("QZ_TEST:undo", QZ_ERROR_exception), 0);
  EXPECT_EQ(QZ_ENTITY_delete(n, boxes.data()), QZ_ERROR_exception);
  for (int i = 0; i < n; ++i) {
    ASSERT_TRUE(Alive(boxes[i])) << i;
    ASSERT_NEAR(kfix::Volume(boxes[i]), 6.0 * (1 + i % 5), 1e-9) << i;
    ASSERT_EQ(kfix::Ask(QZ_BODY_ask_faces, boxes[i]).size(), 6u) << i;
  }
  EXPECT_EQ(Ints(a), std::vector<int>{7});

  ASSERT_EQ(QZ_TEST_fail_next("QZ_TEST:undo", QZ_ERROR_exception), 0);
  EXPECT_EQ(QZ_ATTRIB_set_ints(a, 0, 1, &eight), QZ_ERROR_exception);
  EXPECT_EQ(Ints(a), std::vector<int>{7});
  ASSERT_EQ(QZ_ATTRIB_set_ints(a, 0, 1, &eight), 0);
  EXPECT_EQ(Ints(a), std::vector<int>{8});

  ASSERT_EQ(QZ_ENTITY_delete(n, boxes.data()), 0);
  for (QZ_tag_t b : boxes) EXPECT_FALSE(Alive(b));
  EXPECT_FALSE(Alive(a));
}

// A box takes more than one chunk of slots (about 80 tags): 14 boxes edit more chunks than the
// sixteen a change lists without a set, 30 well over them.
INSTANTIATE_TEST_SUITE_P(Bodies, SlotUndoSpan, ::testing::Values(1, 8, 14, 30));

// A change kept inside another hands what it edited to the outer change: the outer one failing
// after it puts back the inner one's edits too.
struct NestedCase {
  const char *name;
  bool scale;  // a scale makes new sub-shapes for every face, a move keeps them
};

class SlotUndoNested : public ::testing::TestWithParam<NestedCase> {};

TEST_P(SlotUndoNested, FailedOuterChangePutsBackKeptInnerOne) {
  const QZ_tag_t plate = kfix::MakePlateWithHoleGrid(4);
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, plate);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, plate);
  const std::vector<QZ_tag_t> vertices = kfix::Ask(QZ_BODY_ask_vertices, plate);
  const double volume = kfix::Volume(plate);
  // Each face's box, read through the face's own slot.
  auto boxes = [&] {
    std::vector<double> out;
    for (QZ_tag_t x : faces) {
      QZ_BOX_t b{};
      EXPECT_EQ(QZ_TOPOL_find_box(x, &b), 0);
      out.insert(out.end(), b.coord, b.coord + 6);
    }
    return out;
  };
  const std::vector<double> before = boxes();
  QZ_tag_t t = 0;
  const QZ_VECTOR_t origin{{0, 0, 0}}, shift{{0, 0, 7}};
  ASSERT_EQ(GetParam().scale ? QZ_TRANSF_create_equal_scale(&origin, 2, &t) : QZ_TRANSF_create_translation(&shift, &t),
            0);

  // The outer call keeps the transform it runs, then fails.
  ASSERT_EQ(QZ_TEST_fail_after("QZ_TEST:undo", 1, QZ_ERROR_exception), 0);
  EXPECT_EQ(QZ_BODY_transform_2(plate, t, 1e-5, nullptr, nullptr, nullptr), QZ_ERROR_exception);
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  EXPECT_NEAR(kfix::Volume(plate), volume, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, plate), faces);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, plate), edges);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_vertices, plate), vertices);
  const std::vector<double> after = boxes();
  ASSERT_EQ(after.size(), before.size());
  for (size_t k = 0; k < after.size(); ++k) ASSERT_NEAR(after[k], before[k], 1e-9) << k;
  for (const auto *list : {&edges, &vertices})
    for (QZ_tag_t x : *list) ASSERT_TRUE(Alive(x)) << x;

  // And the next change starts from there.
  ASSERT_EQ(QZ_BODY_transform(plate, t, 1e-5), 0);
  EXPECT_NEAR(kfix::Volume(plate), GetParam().scale ? 8 * volume : volume, 1e-6 * volume);
  QZ_ENTITY_delete(1, &plate);
  QZ_ENTITY_delete(1, &t);
}

INSTANTIATE_TEST_SUITE_P(Transforms, SlotUndoNested,
                         ::testing::Values(NestedCase{"move", false}, NestedCase{"scale", true}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

}  // namespace slot_undo_test
