// The merge of imprinted faces after a boolean goes only over the faces it could change; armed,
// it goes over the whole result. On holed plates with faces left unmerged far from the tool (a
// split top, a split boss wall, the edges those splits leave on the sides), both must give the
// same bodies: volume, faces by surface class and area, edge count, validity, kept tags.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "kernel_fixtures.h"
#include "math/tolerances.h"

namespace boolean_merge_part_test {

namespace {

using kbt::Block;
using kfix::Ask;

// One boolean, the merge on or off; the tool is consumed.
void Apply(QZ_tag_t target, QZ_tag_t tool, int function, bool merge) {
  QZ_BODY_boolean_o_t o;
  ASSERT_EQ(QZ_BODY_boolean_o_m(&o), 0);
  o.function = function;
  o.merge_imprinted = merge ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  QZ_boolean_r_t r{};
  ASSERT_EQ(QZ_BODY_boolean_2(target, 1, &tool, &o, nullptr, &r), 0);
  ASSERT_EQ(r.result, QZ_boolean_result_success_c);
  QZ_boolean_r_f(&r);
}

// The plate x -30..30, y -20..20, z 0..4 with a 5 x 3 grid of holes r 2, 12 apart, and what
// each case leaves unmerged in it: 0 nothing, 1 its top and sides split at x = 10 (two blocks
// joined without the merge), 2 a boss r 3 on top in place of the hole at (24, -12), its wall
// split at z 6 (two cylinders joined without the merge).
QZ_tag_t MakePlate(int unmerged) {
  QZ_tag_t plate = 0;
  if (unmerged == 1) {
    plate = Block(40, 40, 4, -10, 0, 0);
    Apply(plate, Block(20, 40, 4, 20, 0, 0), QZ_boolean_unite_c, false);
  } else {
    plate = Block(60, 40, 4, 0, 0, 0);
  }
  for (double x : {-24.0, -12.0, 0.0, 12.0, 24.0})
    for (double y : {-12.0, 0.0, 12.0})
      if (unmerged != 2 || x != 24 || y != -12) Apply(plate, kbt::Rod(2, 4, x, y, 0), QZ_boolean_subtract_c, false);
  if (unmerged == 2) {
    Apply(plate, kbt::Rod(3, 2, 24, -12, 4), QZ_boolean_unite_c, false);
    Apply(plate, kbt::Rod(3, 2, 24, -12, 6), QZ_boolean_unite_c, false);
  }
  return plate;
}

struct Face {
  int klass;
  long long area;  // in 1e-6 units
  std::vector<int> marks;
  bool operator<(const Face &o) const { return std::tie(klass, area, marks) < std::tie(o.klass, o.area, o.marks); }
  bool operator==(const Face &o) const { return klass == o.klass && area == o.area && marks == o.marks; }
};

struct Outcome {
  double volume = 0;
  int edges = 0;
  std::vector<Face> faces;
};

// The boolean with the merge on a fresh plate, the plate's faces marked by their order first.
Outcome MergeOn(int unmerged, QZ_tag_t (*tool)(), int function, bool whole, QZ_tag_t mark) {
  const QZ_tag_t plate = MakePlate(unmerged);
  const std::vector<QZ_tag_t> before = Ask(QZ_BODY_ask_faces, plate);
  for (size_t i = 0; i < before.size(); ++i) kbt::Put(before[i], mark, static_cast<int>(i));
  if (whole) {
    EXPECT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:whole_merge", 1), 0);
  }
  Apply(plate, tool(), function, true);
  QZ_TEST_clear_failures();
  Outcome out;
  kfix::ExpectValid(plate);
  out.volume = kfix::Volume(plate);
  out.edges = static_cast<int>(Ask(QZ_BODY_ask_edges, plate).size());
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, plate))
    out.faces.push_back({static_cast<int>(ktest::SurfaceClass(f)), std::llround(kbt::Area(f) * 1e6), kbt::Values(f, mark)});
  std::sort(out.faces.begin(), out.faces.end());
  QZ_ENTITY_delete(1, &plate);
  return out;
}

// Tools: a block flush with the plate's top, bottom and far side, joined at x = -30 (its faces
// merge with the plate's); a block cutting a notch between the holes into the near side; a
// cylinder r 4 cutting through the middle hole's rim.
QZ_tag_t FlushBlock() { return Block(10, 40, 4, -35, 0, 0); }
QZ_tag_t Notch() { return Block(4, 8, 6, 6, -19, -1); }
QZ_tag_t Rim() { return kbt::Rod(4, 6, 3, 0, -1); }

TEST(BooleanMergePart, MergingWhereItCouldChangeGivesWhatTheWholeMergeGives) {
  const QZ_tag_t mark = kbt::Def("test/merge_part_mark");
  struct Case {
    const char *name;
    QZ_tag_t (*tool)();
    int function;
  };
  const Case cases[] = {{"flush block", FlushBlock, QZ_boolean_unite_c},
                        {"notch", Notch, QZ_boolean_subtract_c},
                        {"rim", Rim, QZ_boolean_subtract_c}};
  for (int unmerged = 0; unmerged <= 2; ++unmerged)
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", unmerged " + std::to_string(unmerged));
      const Outcome part = MergeOn(unmerged, c.tool, c.function, false, mark);
      const Outcome whole = MergeOn(unmerged, c.tool, c.function, true, mark);
      EXPECT_NEAR(part.volume, whole.volume, 1e-9 * whole.volume);
      EXPECT_EQ(part.edges, whole.edges);
      EXPECT_EQ(part.faces.size(), whole.faces.size());
      EXPECT_TRUE(part.faces == whole.faces);
    }
}

// The flush block on the plate split at x = 10: the merge joins the block's top with the
// plate's, and the far split as well (volume 60 x 40 x 4 + 10 x 40 x 4 less fifteen holes).
TEST(BooleanMergePart, AFarSplitIsMergedToo) {
  const QZ_tag_t mark = kbt::Def("test/merge_part_mark");
  const Outcome o = MergeOn(1, FlushBlock, QZ_boolean_unite_c, false, mark);
  EXPECT_NEAR(o.volume, 70 * 40 * 4 - 15 * tw::kPi * 4 * 4, 1e-9 * o.volume);
  // Top, bottom, four sides and fifteen hole walls.
  EXPECT_EQ(o.faces.size(), 21u);
}

}  // namespace

}  // namespace boolean_merge_part_test
