#include "sheetmetal/planar_curve_offset.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"
#include "model_snapshot.h"

namespace planar_curve_offset_test {

namespace {

// The point of the curve at parameter t.
QZ_VECTOR_t At(QZ_tag_t curve, double t) {
  QZ_VECTOR_t p{};
  EXPECT_EQ(QZ_CURVE_eval(curve, t, 0, &p), 0);
  return p;
}

TEST(OffsetPlanarCurve, ALineMovesToTheSideTheSenseChoosesAndNothingIsLeftBehind) {
  const double up[3] = {0, 0, 1};
  const struct {
    int sense;
    double y;
  } cases[] = {{1, -2.5}, {0, 2.5}};  // tangent x normal: +x times +z is -y
  for (const auto &c : cases) {
    const QZ_tag_t line = kbt::Line(0, 0, 0, 1, 0, 0);
    const QZ_tag_t before = snap::HighestTag();
    int out = 0;
    ASSERT_EQ(TWSMOffsetPlanarCurve(line, up, c.sense, 2.5, &out), 0);
    ASSERT_NE(out, 0);
    EXPECT_NEAR(At(out, 0).coord[1], c.y, 1e-9);
    EXPECT_NEAR(At(out, 7).coord[1], c.y, 1e-9);
    EXPECT_NEAR(At(out, 7).coord[2], 0, 1e-9);
    // Only the offset curve is new.
    const std::vector<QZ_tag_t> alive = snap::AliveSince(before);
    EXPECT_EQ(alive, std::vector<QZ_tag_t>{static_cast<QZ_tag_t>(out)});
  }
}

TEST(OffsetPlanarCurve, ACircleGrowsOrShrinks) {
  QZ_CIRCLE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 5};
  QZ_tag_t circle = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  const double up[3] = {0, 0, 1};
  int out = 0;
  // The circle runs anticlockwise about +z: tangent x normal points away from the centre.
  ASSERT_EQ(TWSMOffsetPlanarCurve(circle, up, 0, 2, &out), 0);
  QZ_INTERVAL_t interval{};
  ASSERT_EQ(QZ_CURVE_ask_interval(out, &interval), 0);
  for (double f : {0.0, 0.3, 0.7}) {
    const QZ_VECTOR_t p = At(out, interval.value[0] + f * (interval.value[1] - interval.value[0]));
    EXPECT_NEAR(std::hypot(p.coord[0], p.coord[1]), 3, 1e-7);
  }
}

}  // namespace

}  // namespace planar_curve_offset_test
