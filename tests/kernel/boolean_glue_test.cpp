// Unions of solids that only touch, glued, against the same unions through the general
// boolean: status, volume, counts, which faces and edges keep their tags, the attributes they
// carry and the tracking must agree, and the result must be valid. With the general run made to
// fail, the rows that are glued still succeed and the others fail cleanly, leaving the bodies as
// they were, so each row also shows which way it went.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "boolean_outcome.h"
#include "kernel_fixtures.h"
#include "math/tolerances.h"

namespace boolean_glue_test {

namespace {

using kbt::Block;
using kfix::Ask;

// The target: x -10..10, y -10..10, z 0..10.
QZ_tag_t Target() { return Block(20, 20, 10, 0, 0, 0); }

// The body turned by the angle (degrees) about the z axis.
QZ_tag_t Turned(QZ_tag_t body, double degrees) {
  const double a = degrees * tw::kPi / 180, c = std::cos(a), s = std::sin(a);
  const QZ_TRANSF_sf_t turn{{{c, -s, 0, 0}, {s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  return kbt::Transformed(body, turn);
}

// A block x -7..2, y -5..5, z 10..15 with a roller of radius 2 along y through it whose lowest
// line, x = 3, z = 10, lies beyond the block: standing on the target's top, it touches it in the
// block's bottom and along that line.
QZ_tag_t BlockWithRoller() {
  const QZ_tag_t block = Block(9, 10, 5, -2.5, 0, 10);
  const QZ_AXIS2_sf_t at{{{3, -5, 12}}, {{0, 1, 0}}, {{1, 0, 0}}};
  QZ_tag_t roller = 0;
  EXPECT_EQ(QZ_BODY_create_solid_cyl(2, 10, &at, &roller), 0);
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  EXPECT_EQ(QZ_BODY_unite_bodies(block, 1, &roller, &n, &bodies), 0);
  QZ_MEMORY_free(bodies);
  return block;
}

// A U: base z 0..2, legs x -10..-6 up to z 10 and x 6..10 up to z 20, y -10..10.
QZ_tag_t UWithATallLeg() {
  const QZ_tag_t u = kbt::Combine(Target(), Block(4, 20, 10, 8, 0, 10), QZ_boolean_unite_c);
  return kbt::Combine(u, Block(12, 22, 9, 0, 0, 2), QZ_boolean_subtract_c);
}

// An L: foot x -10..10, z 0..4, upright x -10..-6 up to z 20, y -10..10.
QZ_tag_t LFootAndUpright() { return kbt::Combine(Block(20, 20, 4, 0, 0, 0), Block(4, 20, 16, -8, 0, 4), QZ_boolean_unite_c); }

struct Row {
  const char *what;
  std::function<std::vector<QZ_tag_t>()> tools;
  bool glued;    // the union is glued
  double added;  // volume the union adds to the target
  int regions;   // solid regions of the result
  std::function<QZ_tag_t()> target = Target;
};

// The row's union on fresh bodies, every face and edge marked with its own value, and the
// solid regions of its result (0 when it failed).
std::pair<kbool::Outcome, int> Unite(const Row &row, QZ_tag_t mark, bool general, bool general_fails) {
  const QZ_tag_t target = row.target();
  const std::vector<QZ_tag_t> tools = row.tools();
  std::vector<QZ_tag_t> bodies{target};
  bodies.insert(bodies.end(), tools.begin(), tools.end());
  const kbool::Marked before = kbool::MarkAll(bodies, mark);
  const double volume = kfix::Volume(target);
  QZ_BODY_boolean_o_t o = kbool::Options(QZ_boolean_unite_c);
  o.merge_imprinted = QZ_LOGICAL_true;
  QZ_TOPOL_track_r_t tracking{};
  QZ_boolean_r_t r{};
  EXPECT_EQ(kbool::Run(target, tools, o, general, "QZ_BODY_boolean_2:general", general_fails ? 1 : 0, &tracking, &r), 0);
  int regions = 0;
  if (r.result == QZ_boolean_result_failed_c) {
    EXPECT_NEAR(kfix::Volume(target), volume, 1e-9 * volume);  // the target as it was, the tools still there
    for (QZ_tag_t t : tools) EXPECT_TRUE(kfix::Alive(t));
  } else {
    kfix::ExpectValid(target);
    EXPECT_NEAR(kfix::Volume(target), volume + row.added, 1e-9 * volume);
    regions = kfix::SolidRegions(target);
  }
  const kbool::Outcome out = kbool::Read(target, before, mark, &r, &tracking);
  kbool::DeleteAlive(bodies);
  return {out, regions};
}

TEST(GluedUnite, SolidsThatOnlyTouchUniteAsTheGeneralBooleanUnitesThem) {
  const double peg = tw::kPi * 9 * 5;
  const std::vector<Row> rows = {
      {"block on the middle of the top", [] { return std::vector<QZ_tag_t>{Block(10, 10, 5, 0, 0, 10)}; }, true, 500, 1},
      {"block covering the top exactly", [] { return std::vector<QZ_tag_t>{Block(20, 20, 5, 0, 0, 10)}; }, true, 2000,
       1},
      {"block sharing a whole side", [] { return std::vector<QZ_tag_t>{Block(20, 20, 10, 20, 0, 0)}; }, true, 4000, 1},
      {"block overhanging the top's edge", [] { return std::vector<QZ_tag_t>{Block(10, 10, 5, 10, 0, 10)}; }, true, 500,
       1},
      {"block touching the side along half of it", [] { return std::vector<QZ_tag_t>{Block(10, 10, 10, 15, 5, 5)}; },
       true, 1000, 1},
      {"peg standing on the top", [] { return std::vector<QZ_tag_t>{kbt::Rod(3, 5, 2, 1, 10)}; }, true, peg, 1},
      {"blocks on the top and against a side",
       [] { return std::vector<QZ_tag_t>{Block(10, 10, 5, 0, 0, 10), Block(10, 10, 10, 15, 0, 0)}; }, true, 1500, 1},
      {"block turned on the top", [] { return std::vector<QZ_tag_t>{Turned(Block(10, 10, 5, 0, 0, 10), 30)}; }, true,
       500, 1},
      {"block turned over the top's edge", [] { return std::vector<QZ_tag_t>{Turned(Block(10, 10, 5, 8, 0, 10), 30)}; },
       true, 500, 1},
      {"peg overhanging the top's corner", [] { return std::vector<QZ_tag_t>{kbt::Rod(3, 5, 9, 9, 10)}; }, true, peg, 1},
      {"block apart", [] { return std::vector<QZ_tag_t>{Block(4, 4, 4, 30, 0, 0)}; }, true, 64, 2},
      // No one plane parts these, yet their faces meet only in planes they share.
      {"block on a U's low leg, its tall leg across the plane",
       [] { return std::vector<QZ_tag_t>{Block(4, 10, 5, -8, 0, 10)}; }, true, 200, 1, UWithATallLeg},
      {"block in the inner corner of an L", [] { return std::vector<QZ_tag_t>{Block(6, 10, 4, -3, 0, 4)}; }, true,
       240, 1, LFootAndUpright},
      {"blocks on an L's foot and against its upright",
       [] { return std::vector<QZ_tag_t>{Block(10, 10, 4, 5, 0, 4), Block(2, 10, 6, -5, 0, 12)}; }, true, 520, 1,
       LFootAndUpright},
      // Those the general boolean must unite.
      {"block sunk into the top", [] { return std::vector<QZ_tag_t>{Block(10, 10, 10, 0, 0, 5)}; }, false, 500, 1},
      {"block sunk into a corner", [] { return std::vector<QZ_tag_t>{Block(10, 10, 10, 10, 10, 8)}; }, false,
       1000 - 5 * 5 * 2, 1},
      {"block with a roller lying on the top", [] { return std::vector<QZ_tag_t>{BlockWithRoller()}; }, false,
       450 + tw::kPi * 4 * 10 - (4 * std::acos(0.5) - std::sqrt(3.0)) * 10, 1},
      {"peg standing in a hollow of the top", [] { return std::vector<QZ_tag_t>{kbt::Rod(3, 5, 2, 1, 9)}; }, false,
       tw::kPi * 9 * 4, 1},
      {"block on a U's low leg reaching into its tall one",
       [] { return std::vector<QZ_tag_t>{Block(18, 10, 5, 0, 0, 10)}; }, false, 18 * 10 * 5 - 3 * 10 * 5, 1,
       UWithATallLeg},
      {"block in the inner corner of an L, dipping into its foot",
       [] { return std::vector<QZ_tag_t>{Block(6, 10, 4, -3, 0, 3.5)}; }, false, 6 * 10 * 3.5, 1, LFootAndUpright},
  };
  const QZ_tag_t mark = kbt::Def("test/glued_unite_mark");
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const auto [general, general_regions] = Unite(row, mark, true, false);
    const auto [glued, glued_regions] = Unite(row, mark, false, false);
    EXPECT_EQ(general.status, QZ_boolean_result_success_c);
    EXPECT_EQ(general_regions, row.regions);
    EXPECT_EQ(glued_regions, general_regions);
    kbool::ExpectSame(glued, general);
    EXPECT_EQ(Unite(row, mark, false, true).first.status,
              row.glued ? QZ_boolean_result_success_c : QZ_boolean_result_failed_c);
  }
}

}  // namespace

}  // namespace boolean_glue_test
