// The tray a host builds with the library (a tab and four flanges through the flange export),
// unbent whole about its bottom face and measured against the bend allowance.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace flanged_tray_unbend_test {

namespace {

constexpr double kPi = 3.141592653589793;

// The flanges' bends carry fitted end-wall arcs a little off their cylinders: the unbend must
// still take them (the convexity test at their edges) and develop them into lines, not into
// sampled splines.
TEST(FlangedTrayUnbend, TheFlatIsTheTabWithEachFlangeDevelopedBeyondItsEdge) {
  const double r = 2, t = 2, height = 40;
  for (double k : {0.5, 0.3}) {
    SCOPED_TRACE(k);
    smparts::FlangedTray tray = smparts::MakeFlangedTray(r, t, height, k);
    ASSERT_EQ(tray.status, 0);
    ASSERT_EQ(tray.bends.size(), 4u);
    ASSERT_EQ(ZB_api_unbend(tray.body, tray.bottom, t, tray.bends.data(), static_cast<uint32_t>(tray.bends.size()), 4,
                            1, 0, 0),
              0);
    // Each flange: its straight leg above the bend, then the bend allowance (R + K T) theta. At
    // K 0.5 the flat keeps the folded tray's analytic volume (the folded one measures some 0.015
    // less: its bends' fitted end walls).
    const double leg = height - (r + t), allowance = (r + k * t) * kPi / 2;
    EXPECT_NEAR(kfix::Volume(tray.body), t * (200 * 150 + 2 * (200 + 150) * (leg + allowance)), 1e-3);
    if (k == 0.5) { EXPECT_NEAR(kfix::Volume(tray.body), 60000 + 700 * (72 + 3 * kPi), 1e-3); }
    const QZ_BOX_t box = ktest::Box(tray.body);
    EXPECT_NEAR(box.coord[3] - box.coord[0], 200 + 2 * (leg + allowance), 1e-5);
    EXPECT_NEAR(box.coord[4] - box.coord[1], 150 + 2 * (leg + allowance), 1e-5);
    EXPECT_NEAR(box.coord[2], 0, 1e-9);
    EXPECT_NEAR(box.coord[5], t, 1e-9);
    // The tab stays where it was.
    EXPECT_NEAR(box.coord[0] + box.coord[3], 0, 1e-6);
    EXPECT_NEAR(box.coord[1] + box.coord[4], 0, 1e-6);
    int n = 0;
    QZ_tag_t *edges = nullptr;
    ASSERT_EQ(QZ_BODY_ask_edges(tray.body, &n, &edges), 0);
    int lines = 0;
    for (int i = 0; i < n; ++i) {
      QZ_tag_t curve = 0;
      QZ_class_t klass = 0;
      QZ_VECTOR_t ends[2];
      QZ_INTERVAL_t interval;
      QZ_logical_t sense = QZ_LOGICAL_true;
      lines += QZ_EDGE_ask_geometry(edges[i], QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense) == 0 &&
               klass == QZ_CLASS_line;
    }
    QZ_MEMORY_free(edges);
    EXPECT_EQ(lines, n);
    kfix::ExpectValid(tray.body);
    QZ_ENTITY_delete(1, &tray.body);
  }
}

}  // namespace

}  // namespace flanged_tray_unbend_test
