// A part with many holes imprinted on a pin, as a cutout's straight-through test does it: the part
// is the tool and is not imprinted, and the part's edges the pin meets are named by tag. Each case
// is asked both ways (the shortcuts turned off through the kernel's test switch), again on the same
// part (what was worked out for its faces the first time serves), and after the part has changed.
#include <gtest/gtest.h>

#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace imprint_holed_plate_test {

namespace {

using kfix::Ask;

QZ_tag_t Pin(double r, double x, double y, double z0, double h) { return kbt::Rod(r, h, x, y, z0); }

struct Outcome {
  QZ_error_t status = 0;
  int pin_edges = 0, pin_faces = 0;
  std::vector<QZ_tag_t> part_edges;     // the part's edge named for each common edge, in turn
  std::vector<double> part_edge_sizes;  // their lengths (0 where none is named)
  double pin_volume = 0;
};

// The part imprinted on a copy of the pin; the part itself is left as it was.
Outcome ImprintPin(QZ_tag_t pin, QZ_tag_t part, bool general) {
  Outcome out;
  QZ_tag_t target = 0;
  EXPECT_EQ(QZ_ENTITY_copy(pin, &target), 0);
  const int part_faces = static_cast<int>(Ask(QZ_BODY_ask_faces, part).size());
  QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false);
  QZ_BODY_imprint_o_t o{3, QZ_LOGICAL_false, QZ_LOGICAL_false, nullptr, {}};
  QZ_imprint_r_t r{};
  out.status = QZ_BODY_imprint_body(target, part, &o, &r);
  QZ_TEST_general_paths_only(QZ_LOGICAL_false);
  out.part_edges.assign(r.tool_edges, r.tool_edges + r.n_tool_edges);
  QZ_imprint_r_f(&r);
  std::sort(out.part_edges.begin(), out.part_edges.end());
  for (QZ_tag_t e : out.part_edges) out.part_edge_sizes.push_back(e ? kbt::Area(e) : 0);
  out.pin_edges = static_cast<int>(Ask(QZ_BODY_ask_edges, target).size());
  out.pin_faces = static_cast<int>(Ask(QZ_BODY_ask_faces, target).size());
  out.pin_volume = kfix::Volume(target);
  kfix::ExpectValid(target);
  EXPECT_EQ(static_cast<int>(Ask(QZ_BODY_ask_faces, part).size()), part_faces);
  EXPECT_EQ(QZ_ENTITY_delete(1, &target), 0);
  return out;
}

void ExpectSame(const Outcome &fast, const Outcome &general) {
  EXPECT_EQ(fast.status, general.status);
  EXPECT_EQ(fast.pin_edges, general.pin_edges);
  EXPECT_EQ(fast.pin_faces, general.pin_faces);
  EXPECT_EQ(fast.part_edges, general.part_edges);
  EXPECT_NEAR(fast.pin_volume, general.pin_volume, 1e-9 * general.pin_volume);
}

TEST(ImprintHoledPlate, PinsMeetThePartsEdgesAsTheGeneralPathFindsThem) {
  // Nine holes of radius 2 about x, y in {-10, 0, 10} through the plate x, y -15..15, z 0..1.
  const QZ_tag_t part = kfix::MakePlateWithHoleGrid(3);
  const double kPi = std::acos(-1.0), hole = 2 * kPi * 2;
  struct Case {
    const char *what;
    double r, x, y, z0, h;
    int named;  // common edges naming a circle of the part's holes
  } cases[] = {
      {"in a hole, through the plate", 2, 10, 10, -2, 5, 2},
      {"in a hole, ending on the top face", 2, 0, -10, -2, 3, 2},
      {"in a hole, standing on the bottom face's circle", 2, -10, 0, -3, 3, 1},
      {"between the holes, through the plate", 1, 5, 5, -2, 5, 0},
      {"round a hole, through the plate", 3, 0, 0, -2, 5, 0},
      {"clear of the plate", 2, 40, 0, -2, 5, 0},
  };
  const auto named = [&](const Outcome &o) {
    return static_cast<int>(std::count_if(o.part_edge_sizes.begin(), o.part_edge_sizes.end(),
                                          [&](double l) { return std::abs(l - hole) < 1e-6; }));
  };
  // The part as made, asked twice; then with one more hole beside the pins, so that its top and
  // bottom faces are new and its other faces are as they were.
  for (int round = 0; round < 3; ++round) {
    if (round == 2) {
      const QZ_tag_t drill = Pin(1, -5, -5, -1, 3);
      ASSERT_EQ(QZ_TEST_boolean(part, 1, &drill, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
    }
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", round " << round);
      const QZ_tag_t pin = Pin(c.r, c.x, c.y, c.z0, c.h);
      const Outcome fast = ImprintPin(pin, part, false), general = ImprintPin(pin, part, true);
      ExpectSame(fast, general);
      EXPECT_EQ(named(fast), c.named);
      EXPECT_NEAR(fast.pin_volume, kPi * c.r * c.r * c.h, 1e-9 * fast.pin_volume);
      EXPECT_EQ(QZ_ENTITY_delete(1, &pin), 0);
    }
  }
  EXPECT_EQ(static_cast<int>(Ask(QZ_BODY_ask_faces, part).size()), 6 + 9 + 1);
  kfix::ExpectValid(part);
}

}  // namespace

}  // namespace imprint_holed_plate_test
