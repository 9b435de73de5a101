// Boxes of a plate asked after each change of a run of cuts: the body's box and each face's must
// be, to the last bit, the boxes of a fresh copy of the plate found the general way, whether the
// change left the faces' old edges in place (a hole inside), took some away (a cut across a side,
// which shrinks the plate), added height (a boss) or was rolled back.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <functional>
#include <string>
#include <vector>

#include "kernel_fixtures.h"

namespace topology_boxes_test {

namespace {

using kfix::Ask;

QZ_tag_t Peg(double r, double x, double y, double z0, double h) { return kbt::Rod(r, h, x, y, z0); }

QZ_BOX_t BoxOf(QZ_tag_t topol) {
  QZ_BOX_t b{};
  EXPECT_EQ(QZ_TOPOL_find_box(topol, &b), 0);
  return b;
}

void ExpectSameBox(const QZ_BOX_t &got, const QZ_BOX_t &want, const std::string &what) {
  for (int k = 0; k < 6; ++k) EXPECT_EQ(got.coord[k], want.coord[k]) << what << " coordinate " << k;
}

// The body's and its faces' boxes against those of a fresh copy (new shapes and geometry, so
// nothing kept for the body serves it) boxed with every shortcut off.
void ExpectBoxesAsFresh(QZ_tag_t body) {
  const QZ_BOX_t whole = BoxOf(body);
  std::vector<QZ_BOX_t> faces;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) faces.push_back(BoxOf(f));
  QZ_tag_t copy = 0;
  ASSERT_EQ(QZ_ENTITY_copy(body, &copy), 0);
  ASSERT_EQ(QZ_TEST_general_paths_only(QZ_LOGICAL_true), 0);
  const QZ_BOX_t fresh = BoxOf(copy);
  const std::vector<QZ_tag_t> copied = Ask(QZ_BODY_ask_faces, copy);
  std::vector<QZ_BOX_t> fresh_faces;
  for (QZ_tag_t f : copied) fresh_faces.push_back(BoxOf(f));
  ASSERT_EQ(QZ_TEST_general_paths_only(QZ_LOGICAL_false), 0);
  ExpectSameBox(whole, fresh, "body");
  ASSERT_EQ(faces.size(), fresh_faces.size());
  for (size_t i = 0; i < faces.size(); ++i) ExpectSameBox(faces[i], fresh_faces[i], "face " + std::to_string(i));
  QZ_ENTITY_delete(1, &copy);
}

struct Step {
  const char *what;
  std::function<void(QZ_tag_t plate)> change;
  double x_max, z_max;  // of the plate's box after the change
};

TEST(TopologyBoxes, EveryCutOfARunBoxesAsAFreshCopy) {
  QZ_tag_t mark = 0;
  const std::vector<Step> steps = {
      {"a hole inside", [](QZ_tag_t p) { kbt::Combine(p, Peg(2.5, 0, 0, -1, 4), QZ_boolean_subtract_c); }, 100, 2},
      {"another hole inside", [](QZ_tag_t p) { kbt::Combine(p, Peg(2.5, 30, 20, -1, 4), QZ_boolean_subtract_c); },
       100, 2},
      {"a boss on top, through a hole's rim",
       [](QZ_tag_t p) { kbt::Combine(p, Peg(5, -40, 10, 2, 8), QZ_boolean_unite_c); }, 100, 10},
      {"a side cut off, with the face edges boxed before",
       [](QZ_tag_t p) { kbt::Combine(p, kbt::Block(40, 200, 10, 100, 0, -4), QZ_boolean_subtract_c); }, 80, 10},
      {"a tab flush with the plate's sides, beyond the cut",
       [](QZ_tag_t p) { kbt::Combine(p, kbt::Block(30, 40, 2, 90, 0, 0), QZ_boolean_unite_c); }, 105, 10},
      {"a hole by the cut side, marked first",
       [&mark](QZ_tag_t p) {
         QZ_tag_t partition = 0;
         EXPECT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
         EXPECT_EQ(QZ_PARTITION_make_pmark(partition, &mark), 0);
         kbt::Combine(p, Peg(2.5, 70, -30, -1, 4), QZ_boolean_subtract_c);
       },
       105, 10},
      {"rolled back to the mark",
       [&mark](QZ_tag_t) {
         EXPECT_EQ(QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
         EXPECT_EQ(QZ_PMARK_delete(mark), 0);
       },
       105, 10},
      {"a hole after the roll back", [](QZ_tag_t p) { kbt::Combine(p, Peg(2.5, -70, -30, -1, 4), QZ_boolean_subtract_c); },
       105, 10},
  };
  const QZ_tag_t plate = kbt::Block(200, 150, 2, 0, 0, 0);
  ExpectBoxesAsFresh(plate);
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    step.change(plate);
    ExpectBoxesAsFresh(plate);
    const QZ_BOX_t b = BoxOf(plate);
    EXPECT_NEAR(b.coord[3], step.x_max, 1e-6);
    EXPECT_NEAR(b.coord[5], step.z_max, 1e-6);
  }
}

}  // namespace

}  // namespace topology_boxes_test
