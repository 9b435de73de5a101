// Subtractions by tools that only touch the target from outside, on a face, along an edge or
// within the boolean's reach of its edges: the answer is the target's own volume, measured, and
// where the modeller grows the target by the contact, the boolean refuses cleanly rather than
// report that as success.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>
#include <qz/qz_test.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace boolean_touching_tool_test {

namespace {

using kbt::Block;
using kfix::Alive;
using kfix::Ask;
using kfix::ExpectValid;
using kfix::Volume;

// A thin L 20 deep cut from a block: a base x 0..50, z 0..2 and a leg x 48..50 up to z = 30.
// Volume 3120, 8 faces; the cut leaves some of its edges with the boolean's wider precision.
QZ_tag_t ThinL() { return kbt::Combine(Block(50, 20, 30, 25, 10, 0), Block(48, 22, 29, 24, 10, 2), QZ_boolean_subtract_c); }

double TotalArea(QZ_tag_t body) {
  double a = 0;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) a += kbt::Area(f);
  return a;
}

struct TouchCase {
  const char *name;
  double x0, x1, y0, y1, z0, z1;  // the tool's box
  double tilt;                    // then turned by this (radians) about the line x = 50, z = 1 along y
};

QZ_tag_t Tool(const TouchCase &c) {
  QZ_tag_t tool = Block(c.x1 - c.x0, c.y1 - c.y0, c.z1 - c.z0, (c.x0 + c.x1) / 2, (c.y0 + c.y1) / 2, c.z0);
  if (c.tilt != 0) {
    const double rx = 50 * std::cos(c.tilt) + std::sin(c.tilt), rz = -50 * std::sin(c.tilt) + std::cos(c.tilt);
    kbt::Turned(tool, 0, 1, 0, c.tilt * 180 / M_PI, 50 - rx, 0, 1 - rz);
  }
  return tool;
}

QZ_BODY_boolean_o_t Subtract() {
  QZ_BODY_boolean_o_t o;
  EXPECT_EQ(QZ_BODY_boolean_o_m(&o), 0);
  o.function = QZ_boolean_subtract_c;
  return o;
}

TEST(KernelBooleanTouch, AToolTouchingFromOutsideNeverGrowsTheTarget) {
  const TouchCase cases[] = {
      // A 2e-5 slab against the side y = 0 ending 1e-5 past the end x = 50, whose edges the cut
      // that made the L left 5.1e-6 wide: the modeller took the slab's end for the L's, exact
      // reach or not, and grew the side by 1e-5 x 2 (volume +6.7e-5).
      {"thin slab on the side, 1e-5 past the end", 46, 50.00001, -2e-5, 0, 0, 2, 0},
      {"thin slab on the side, 9.5e-6 past the end", 46, 50.0000095, -2e-5, 0, 0, 2, 0},
      {"thin slab on the side, end turned by 1e-7", 46, 50.00001, -2e-5, 0, 0, 2, 1e-7},
      {"thin slab on the side, end turned by 3e-7", 46, 50.0000095, -2e-5, 0, 0, 2, 3e-7},
      {"thick block on the side, 1e-5 past the end", 46, 50.00001, -1, 0, 0, 2, 0},
      {"thin slab on the side, 1.1e-5 past the end", 46, 50.000011, -2e-5, 0, 0, 2, 0},
      {"thin slab on the side, inside the end", 46, 49, -2e-5, 0, 0, 2, 0},
      {"slab on the side of base and leg, 1e-4 past", 40, 50.0001, -2e-5, 0, 0, 30, 0},
      {"block on the side, flush with the end", 46, 50, -4, 0, 0, 2, 0},
      {"block standing on the base past its end", -1, 10, 5, 15, 2, 6, 0},
      {"block against the leg's outer face", 50, 55, 5, 15, 10, 20, 0},
      {"block along the base's bottom edge", 10, 20, -4, 0, -3, 0, 0},
      {"slab 4e-6 off the side", 46, 50.00001, -2.4e-5, -4e-6, 0, 2, 0},
  };
  for (const TouchCase &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_tag_t l = ThinL();
    ASSERT_NEAR(Volume(l), 3120, 1e-9);
    const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, l), edges = Ask(QZ_BODY_ask_edges, l);
    ASSERT_EQ(faces.size(), 8u);
    const double area = TotalArea(l);
    const QZ_BOX_t box = ktest::Box(l);
    QZ_tag_t tool = Tool(c);
    const QZ_BODY_boolean_o_t o = Subtract();
    QZ_boolean_r_t r{};
    ASSERT_EQ(QZ_BODY_boolean_2(l, 1, &tool, &o, nullptr, &r), 0);
    EXPECT_TRUE(r.result == QZ_boolean_result_success_c || r.result == QZ_boolean_result_no_clash_c) << r.result;
    QZ_boolean_r_f(&r);
    ASSERT_TRUE(Alive(l));
    EXPECT_FALSE(Alive(tool));
    EXPECT_NEAR(Volume(l), 3120, 1e-12 * 3120);
    // The contact may be imprinted, but the faces cover what they covered and no more.
    EXPECT_NEAR(TotalArea(l), area, 1e-12 * area);
    const QZ_BOX_t after = ktest::Box(l);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(after.coord[k], box.coord[k], 1e-9) << k;
    ExpectValid(l);
    QZ_ENTITY_delete(1, &l);
  }
}

// The grown result itself, as the modeller builds it with the precisions the L carries and the
// default reach across the slab (which the boolean now narrows there): refused with the L as it
// was, by either entry, never reported as success.
TEST(KernelBooleanTouch, AGrownResultIsRefusedWithNothingChanged) {
  const TouchCase slab{"thin slab on the side, 1e-5 past the end", 46, 50.00001, -2e-5, 0, 0, 2, 0};
  QZ_tag_t l = ThinL();
  const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, l), edges = Ask(QZ_BODY_ask_edges, l);
  const double volume = Volume(l);
  ASSERT_NEAR(volume, 3120, 1e-12 * 3120);
  QZ_tag_t tool = Tool(slab);
  const QZ_BODY_boolean_o_t o = Subtract();
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:tightened", 1), 0);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:slot_reach", 1), 0);
  QZ_boolean_r_t r{};
  ASSERT_EQ(QZ_BODY_boolean_2(l, 1, &tool, &o, nullptr, &r), 0);
  EXPECT_EQ(r.result, QZ_boolean_result_failed_c);
  ASSERT_EQ(r.n_problems, 1);
  EXPECT_EQ(r.problems[0], QZ_boolean_problem_modeller_c);
  QZ_boolean_r_f(&r);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:tightened", 1), 0);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:slot_reach", 1), 0);
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  EXPECT_EQ(QZ_BODY_boolean(l, 1, &tool, &o, &n, &bodies), QZ_ERROR_modelling_failure);
  EXPECT_EQ(n, 0);
  QZ_MEMORY_free(bodies);
  EXPECT_TRUE(Alive(tool));
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, l), faces);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, l), edges);
  EXPECT_EQ(Volume(l), volume);
  ExpectValid(l);
  // Unarmed, the run on tight copies cuts it exactly: the side imprinted, nothing added.
  r = QZ_boolean_r_t{};
  ASSERT_EQ(QZ_BODY_boolean_2(l, 1, &tool, &o, nullptr, &r), 0);
  EXPECT_EQ(r.result, QZ_boolean_result_success_c);
  QZ_boolean_r_f(&r);
  EXPECT_NEAR(Volume(l), 3120, 1e-12 * 3120);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, l).size(), 10u);
  ExpectValid(l);
  QZ_ENTITY_delete(1, &l);
}

}  // namespace

}  // namespace boolean_touching_tool_test
