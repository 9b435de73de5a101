// Trays of everyday radii closed through the export. The bend end faces are ring sectors about the
// bend axes; once the inner radius passed (1 + sqrt 2) t, the middle of such a face's parameter box
// fell inside its inner arc, the side-flange split lost the bend ends, and every corner answered
// 900 (R/t 2.4 closed, 2.45 did not).
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"
#include "tray_corners.h"

namespace closed_tray_radius_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfX = 50, kHalfY = 35, kHeight = 20, kGap = 0.2;

// The open tray: the tab, and along its four sides (perimeter 4 (hx + hy)) a quarter ring of
// radii R and R + t and a wall from z = t + R up to the height.
double OpenVolume(double r, double t) {
  return 4 * kHalfX * kHalfY * t + 4 * (kHalfX + kHalfY) * (kPi / 4 * (2 * r * t + t * t) + t * (kHeight - t - r));
}

TEST(ClosedTrayRadius, CornersCloseAtEveryRadius) {
  struct Row {
    double t, rt;
  };
  // Either side of (1 + sqrt 2) = 2.414..., and the everyday radii beyond it.
  for (const Row &row : {Row{1, 2.4}, Row{1, 2.45}, Row{1.5, 2.5}, Row{2, 3}, Row{1, 5}, Row{1.5, 0.5}}) {
    const double t = row.t, r = row.rt * row.t;
    smparts::FlangedTray tray = smparts::MakeFlangedTray(r, t, kHeight, 0.5, kHalfX, kHalfY);
    ASSERT_EQ(tray.status, 0) << row.rt;
    ASSERT_NEAR(kfix::Volume(tray.body), OpenVolume(r, t), 1e-9 * OpenVolume(r, t)) << row.rt;
    const std::vector<int32_t> edges = TrayCornerEdges(tray);
    ASSERT_EQ(edges.size(), 4u) << row.rt;
    double diameter = 0;
    ASSERT_EQ(ZB_api_close_corner(tray.body, edges.data(), 4, 103, t, 105, &diameter, kGap, 0, 7, 0, 0, 0, 0, 0, 0, 0,
                                  0, nullptr, 0),
              0)
        << "t " << t << " R/t " << row.rt;
    // Each flange's wall runs on to the other's inner face, short of it by the gap; the bends are
    // trimmed flush at the corner and add nothing.
    const double closed = OpenVolume(r, t) + 8 * t * (kHeight - t - r) * (r - kGap);
    EXPECT_NEAR(kfix::Volume(tray.body), closed, 1e-9 * closed) << "t " << t << " R/t " << row.rt;
    const QZ_BOX_t box = ktest::Box(tray.body);
    EXPECT_NEAR(box.coord[3] - box.coord[0], 2 * (kHalfX + r + t), 1e-9) << row.rt;
    EXPECT_NEAR(box.coord[4] - box.coord[1], 2 * (kHalfY + r + t), 1e-9) << row.rt;
    kfix::ExpectValid(tray.body);
    QZ_ENTITY_delete(1, &tray.body);
  }
}

}  // namespace

}  // namespace closed_tray_radius_test
