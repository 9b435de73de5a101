// A part's holder face rebuilt on its old surface with one loop changed (a hole grown, a hole
// filled), then imprinted on a pin: what was worked out for the old face's loops may serve only
// the loops the new face still has as they were. Each pin is asked with the shortcuts on and off
// (the kernel's test switch), and must meet the part where its loops now are.
#include <gtest/gtest.h>

#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace imprint_rebuilt_face_test {

namespace {

using kfix::Ask;

struct Meeting {
  QZ_error_t status = 0;
  int common_edges = 0, pin_faces = 0;
  std::vector<QZ_tag_t> part_edges;
  double pin_volume = 0;
};

// The part imprinted on a copy of the pin (the part is not imprinted).
Meeting Meet(QZ_tag_t pin, QZ_tag_t part, bool general) {
  Meeting m;
  QZ_tag_t copy = 0;
  EXPECT_EQ(QZ_ENTITY_copy(pin, &copy), 0);
  QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false);
  QZ_BODY_imprint_o_t o{3, QZ_LOGICAL_false, QZ_LOGICAL_false, nullptr, {}};
  QZ_imprint_r_t r{};
  m.status = QZ_BODY_imprint_body(copy, part, &o, &r);
  QZ_TEST_general_paths_only(QZ_LOGICAL_false);
  m.common_edges = r.n_target_edges;
  m.part_edges.assign(r.tool_edges, r.tool_edges + r.n_tool_edges);
  std::sort(m.part_edges.begin(), m.part_edges.end());
  QZ_imprint_r_f(&r);
  m.pin_faces = static_cast<int>(Ask(QZ_BODY_ask_faces, copy).size());
  m.pin_volume = kfix::Volume(copy);
  kfix::ExpectValid(copy);
  EXPECT_EQ(QZ_ENTITY_delete(1, &copy), 0);
  return m;
}

TEST(ImprintRebuiltFace, PinsMeetTheLoopsTheFaceHasNowBothWays) {
  const double kPi = std::acos(-1.0);
  struct Case {
    const char *what;
    double r, x, y;  // the pin, through the plate (z -2..3)
    int common[2];   // edges it has in common with the part after each change; -1: pieces of rims
  } cases[] = {
      // Hole (10, 10) grows from radius 2 to 3: the pin crosses only the new rim.
      {"across the grown hole's rim", 0.4, 12.8, 10, {-1, -1}},
      {"inside the grown hole, clear of it", 0.5, 10, 10, {0, 0}},
      // Hole (0, 0) is filled next: the pin stands where it was.
      {"through the filled hole", 1, 0, 0, {0, 2}},
      // Untouched holes and plain plate either side of the changed loops.
      {"in an untouched hole", 1.5, -10, -10, {0, 0}},
      {"through plain plate beside them", 1, 5, 5, {2, 2}},
  };
  // Nine holes of radius 2 about x, y in {-10, 0, 10} through the plate x, y -15..15, z 0..1.
  const QZ_tag_t part = kfix::MakePlateWithHoleGrid(3);
  // Every pin asked once against the part as made, so that its faces' loops are worked out.
  for (const Case &c : cases) {
    const QZ_tag_t pin = kbt::Rod(c.r, 5, c.x, c.y, -2);
    Meet(pin, part, false);
    EXPECT_EQ(QZ_ENTITY_delete(1, &pin), 0);
  }
  for (int change = 0; change < 2; ++change) {
    if (change == 0) {
      const QZ_tag_t grow = kbt::Rod(3, 3, 10, 10, -1);
      ASSERT_EQ(QZ_TEST_boolean(part, 1, &grow, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
    } else {
      const QZ_tag_t fill = kbt::Rod(2, 1, 0, 0, 0);
      ASSERT_EQ(QZ_TEST_boolean(part, 1, &fill, QZ_TEST_unite_c, QZ_LOGICAL_true), 0);  // merged into the plate's faces
    }
    ASSERT_EQ(static_cast<int>(Ask(QZ_BODY_ask_faces, part).size()), 6 + 9 - change);
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", after change " << change);
      const QZ_tag_t pin = kbt::Rod(c.r, 5, c.x, c.y, -2);
      const Meeting fast = Meet(pin, part, false), general = Meet(pin, part, true);
      EXPECT_EQ(fast.status, general.status);
      EXPECT_EQ(fast.common_edges, general.common_edges);
      EXPECT_EQ(fast.pin_faces, general.pin_faces);
      EXPECT_EQ(fast.part_edges, general.part_edges);
      EXPECT_NEAR(fast.pin_volume, general.pin_volume, 1e-9 * general.pin_volume);
      EXPECT_NEAR(fast.pin_volume, kPi * c.r * c.r * 5, 1e-9 * fast.pin_volume);
      if (c.common[change] >= 0) EXPECT_EQ(fast.common_edges, c.common[change]);
      else EXPECT_GT(fast.common_edges, 2);
      EXPECT_EQ(QZ_ENTITY_delete(1, &pin), 0);
    }
  }
  kfix::ExpectValid(part);
}

}  // namespace

}  // namespace imprint_rebuilt_face_test
