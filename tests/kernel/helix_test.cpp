// The helix wire: a quarter turn of pitch 16 on radius 2, both hands, checked by evaluation of its
// edge's curve against the cylinder and the pitch.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"

namespace helix_test {

namespace {

// Checks the helix wire against the closed formula for a helix: points at the radius, height
// growing evenly with the angle, and length from the unrolled cylinder. Both hands go through the
// same checks with y mirrored. A second test spoils one input at a time and expects no wire.
const double kPi = 3.14159265358979323846;

TEST(KernelHelix, QuarterTurnOfBothHands) {
  for (QZ_logical_t right : {QZ_LOGICAL_true, QZ_LOGICAL_false}) {
    SCOPED_TRACE(right ? "right" : "left");
    // Height 4 out of a pitch of 16 is a quarter turn, from (2, 0, 0) to (0, 2, 4) or,
    // left-handed, (0, -2, 4).
    QZ_HELIX_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}}, {{1, 0, 0}}, 2.0, 16.0, 4.0, right};
    QZ_tag_t wire = 0;
    ASSERT_EQ(QZ_BODY_create_wire_helix(&sf, &wire), 0);
    const auto edges = kfix::Ask(QZ_BODY_ask_edges, wire);
    ASSERT_EQ(edges.size(), 1u);
    QZ_tag_t curve = 0;
    QZ_class_t cls = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t range{};
    QZ_logical_t sense = 0;
    ASSERT_EQ(QZ_EDGE_ask_geometry(edges[0], QZ_LOGICAL_true, &curve, &cls, ends, &range, &sense), 0);
    const double side = right ? 1 : -1;
    EXPECT_NEAR(ends[0].coord[0], 2, 1e-8);
    EXPECT_NEAR(ends[0].coord[1], 0, 1e-8);
    EXPECT_NEAR(ends[0].coord[2], 0, 1e-8);
    EXPECT_NEAR(ends[1].coord[0], 0, 1e-8);
    EXPECT_NEAR(ends[1].coord[1], 2 * side, 1e-8);
    EXPECT_NEAR(ends[1].coord[2], 4, 1e-8);
    for (int i = 0; i <= 32; ++i) {
      QZ_VECTOR_t p{};
      ASSERT_EQ(QZ_CURVE_eval(curve, range.value[0] + (range.value[1] - range.value[0]) * i / 32, 0, &p), 0);
      EXPECT_NEAR(std::hypot(p.coord[0], p.coord[1]), 2, 1e-8);
      // Mirroring y for the left hand lets the angle run from 0 to pi / 2 for both, clear of the
      // jump of atan2 at pi.
      const double angle = std::atan2(side * p.coord[1], p.coord[0]);
      EXPECT_NEAR(p.coord[2], 16 * angle / (2 * kPi), 1e-7);
    }
    double length = 0;
    ASSERT_EQ(QZ_CURVE_find_length(curve, &range, &length), 0);
    // Unrolled, the helix is the slope of a right triangle: arc 2 * pi / 2 = pi by height 4, about
    // 5.086.
    EXPECT_NEAR(length, std::hypot(kPi, 4.0), 1e-7);
    kfix::ExpectValid(wire);
    QZ_ENTITY_delete(1, &wire);
  }
}

TEST(KernelHelix, Refusals) {
  QZ_tag_t wire = 0;
  QZ_HELIX_sf_t good{{{{0, 0, 0}}, {{0, 0, 1}}}, {{1, 0, 0}}, 2.0, 16.0, 4.0, QZ_LOGICAL_true};
  // Each case starts again from the good form, so just one field is wrong at a time.
  QZ_HELIX_sf_t bad = good;
  bad.radius = 0;
  EXPECT_EQ(QZ_BODY_create_wire_helix(&bad, &wire), QZ_ERROR_bad_size);
  bad = good;
  bad.pitch = NAN;
  EXPECT_EQ(QZ_BODY_create_wire_helix(&bad, &wire), QZ_ERROR_bad_size);
  bad = good;
  // Parallel to the axis, it gives no side of the cylinder to start from. Any error code is
  // accepted here.
  bad.start_direction = QZ_VECTOR_t{{0, 0, 1}};
  EXPECT_NE(QZ_BODY_create_wire_helix(&bad, &wire), 0);
  EXPECT_EQ(QZ_BODY_create_wire_helix(nullptr, &wire), QZ_ERROR_bad_argument);
  EXPECT_EQ(wire, 0);
}

}  // namespace

}  // namespace helix_test
