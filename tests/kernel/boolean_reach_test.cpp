// One subtraction of many tools from a plate where faces of two arguments lie parallel a few
// microns apart: the reach the boolean takes must stay below such gaps (or a quarter of a slot's),
// or the modeller closes them. The search for those pairs looks only at faces near each other's
// planes; with the general paths on it compares every pair. Each row runs both ways: status,
// volume, counts, kept tags, attributes and tracking must agree, and the volume must be the one
// the layout leaves.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "boolean_outcome.h"
#include "kernel_fixtures.h"

namespace boolean_reach_test {

namespace {

using kbt::Block;

// The plate x -20..20, y -20..20, z 0..2.
constexpr double kPlate = 40 * 40 * 2;
// 25 square holes of side 1 through the plate, left of x = -3 and below y = -3: their caps lie in
// two planes, coincident with each other and well off the plate's faces.
constexpr double kHoles = 25 * 1 * 2;

std::vector<QZ_tag_t> Holes() {
  std::vector<QZ_tag_t> out;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) out.push_back(Block(1, 1, 4, -16 + 3 * i, -16 + 3 * j, -1));
  return out;
}

// The tool for the plate's side x = 20 cut back by `depth` over y 6..10, turned about z by `radians`.
QZ_tag_t SideCut(double depth, double radians) {
  return kbt::Turned(Block(10, 4, 4, 0, 0, -1), 0, 0, 1, radians * 180 / std::numbers::pi, 25 - depth, 8, 0);
}

struct Row {
  const char *what;
  std::function<std::vector<QZ_tag_t>()> tools;  // put among the holes
  double removed;                                // besides the holes; NaN when only the two ways are compared
  double within = 1e-7;                          // how near the volume must come to the layout's
  double plate_turn = 0;                         // radians about z
};

kbool::Outcome Cut(const Row &row, QZ_tag_t mark, bool general) {
  const QZ_tag_t plate = Block(40, 40, 2, 0, 0, 0);
  if (row.plate_turn != 0) kbt::Turned(plate, 0, 0, 1, row.plate_turn * 180 / std::numbers::pi);
  std::vector<QZ_tag_t> tools = Holes();
  const std::vector<QZ_tag_t> own = row.tools();
  tools.insert(tools.begin() + 12, own.begin(), own.end());
  std::vector<QZ_tag_t> bodies{plate};
  bodies.insert(bodies.end(), tools.begin(), tools.end());
  const kbool::Marked marked = kbool::MarkAll(bodies, mark);
  QZ_TOPOL_track_r_t tracking{};
  QZ_boolean_r_t r{};
  EXPECT_EQ(kbool::Run(plate, tools, kbool::Options(QZ_boolean_subtract_c), general, nullptr, 0, &tracking, &r), 0);
  const kbool::Outcome out = kbool::Read(plate, marked, mark, &r, &tracking);
  EXPECT_EQ(out.status, QZ_boolean_result_success_c);
  kfix::ExpectValid(plate);
  if (!std::isnan(row.removed)) {
    EXPECT_NEAR(out.target.volume, kPlate - kHoles - row.removed, row.within);
  }
  kbool::DeleteAlive(bodies);
  return out;
}

TEST(BooleanReach, GapsBetweenParallelFacesStayOpenWhicheverWayTheyAreFound) {
  const double nan = std::nan("");
  constexpr double kSliver = 0.4 * 4e-6 * 4 * 2;
  const Row rows[] = {
      // a pocket from below, its top (+z, as the plate's) 4e-6 under the plate's: the reach halves the gap
      {"a skin of 4e-6 over a pocket", [] { return std::vector<QZ_tag_t>{Block(4, 4, 3 - 4e-6, 8, 8, -1)}; },
       16 * (2 - 4e-6)},
      {"a skin of 9e-6, just inside the reach", [] { return std::vector<QZ_tag_t>{Block(4, 4, 3 - 9e-6, 8, 8, -1)}; },
       16 * (2 - 9e-6)},
      {"a skin of 3.9e-5, a slot just inside four reaches",
       [] { return std::vector<QZ_tag_t>{Block(4, 4, 3 - 3.9e-5, 8, 8, -1)}; }, 16 * (2 - 3.9e-5)},
      {"a skin of 4.5e-5, past four reaches", [] { return std::vector<QZ_tag_t>{Block(4, 4, 3 - 4.5e-5, 8, 8, -1)}; },
       16 * (2 - 4.5e-5)},
      // the tool's face (-x) against the plate's side (+x); the modeller leaves the cut face within
      // the narrowed reach of where it was (2/3 of the sliver goes), the full reach closes the gap
      {"a sliver of 4e-6 off the side", [] { return std::vector<QZ_tag_t>{SideCut(4e-6, 0)}; }, 4e-6 * 4 * 2, kSliver},
      // still parallel within the angular precision
      {"a sliver of 4e-6, its tool turned by 1e-13", [] { return std::vector<QZ_tag_t>{SideCut(4e-6, 1e-13)}; },
       4e-6 * 4 * 2, kSliver},
      // the side's normal just past a cell's edge (y 5e-10), the tool's 1e-13 short of it
      {"a sliver of 4e-6, the normals in neighbouring cells",
       [] { return std::vector<QZ_tag_t>{SideCut(4e-6, 5e-10 + 2e-14 - 1e-13)}; }, 4e-6 * 4 * 2, kSliver,
       5e-10 + 2e-14},
      {"a sliver of 4e-6, its tool turned by 1e-9", [] { return std::vector<QZ_tag_t>{SideCut(4e-6, 1e-9)}; }, nan},
      // two tools (x 6..10 and 9..13) whose tops step 4e-6: the pocket's floor keeps the step
      {"two tools' tops 4e-6 apart",
       [] {
         return std::vector<QZ_tag_t>{Block(4, 4, 2.5, 8, -8, -1), Block(4, 4, 2.5 + 4e-6, 11, -8, -1)};
       },
       3 * 4 * 1.5 + 4 * 4 * (1.5 + 4e-6)},
      // two pockets through, facing each other across a wall 2e-5 thick
      {"a wall of 2e-5 between two tools",
       [] { return std::vector<QZ_tag_t>{Block(4, 4, 4, 8, 8, -1), Block(4, 4, 4, 12 + 2e-5, 8, -1)}; }, 2 * 4 * 4 * 2},
  };
  const QZ_tag_t mark = kbt::Def("test/reach_mark");
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const kbool::Outcome near_only = Cut(row, mark, false);
    const kbool::Outcome every_pair = Cut(row, mark, true);
    kbool::ExpectSame(near_only, every_pair);
  }
}

}  // namespace

}  // namespace boolean_reach_test
