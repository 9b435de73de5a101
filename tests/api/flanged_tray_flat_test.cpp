// The flat-pattern curves export on the tray a host builds with the tab and flange exports, left
// folded and flattened by the export itself.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "flat_svg.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace flanged_tray_flat_test {

namespace {

// Each flange's leg (36) and bend allowance (3 pi / 2 at K 0.5) beyond the tab's edge.
const double kDeveloped = 36 + 1.5 * M_PI;

// The folded tray's curves, asked by the top face's edge along y = -75 from (-100, -75, 2) with
// makeFlat 1; the export's arrays are freed and the body deleted at the end.
struct FoldedTrayCurves {
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  int32_t status = -1, detail = 0, count = 0, transform = 0;
  int32_t *curves = nullptr, *kinds = nullptr, *codes = nullptr;
  double *intervals = nullptr;
  std::vector<flatsvg::Curve> flat;
  FoldedTrayCurves() {
    const double from[3] = {-100, -75, 2}, to[3] = {100, -75, 2};
    const smparts::EdgeAndVertex ref = smparts::EdgeBetween(tray.body, from, to);
    if (tray.status || !ref.edge) return;
    status = ZB_api_get_flat_pattern_curves(tray.body, ref.edge, ref.vertex, 1, &detail, &curves, &intervals, &kinds,
                                            &codes, &count, &transform);
    if (status == 0) flat = flatsvg::FromArrays(count, curves, intervals, kinds, codes);
  }
  ~FoldedTrayCurves() {
    EXPECT_EQ(ZB_api_free_flat_pattern_curves_memory(reinterpret_cast<void **>(&curves),
                                                     reinterpret_cast<void **>(&intervals),
                                                     reinterpret_cast<void **>(&kinds),
                                                     reinterpret_cast<void **>(&codes)),
              0);
    if (tray.body) QZ_ENTITY_delete(1, &tray.body);
  }
};

TEST(FlangedTrayFlatCurves, TheFoldedTrayIsFlattenedByTheExport) {
  const FoldedTrayCurves t;
  ASSERT_EQ(t.status, 0) << t.detail;
  int centre = 0;
  for (const flatsvg::Curve &c : t.flat) centre += c.kind == flatsvg::kBendCentre;
  EXPECT_EQ(centre, 4);
  const flatsvg::Box box = flatsvg::BoxOf(t.flat, flatsvg::IsOutline);
  EXPECT_NEAR(box.x1 - box.x0, 200 + 2 * kDeveloped, 1e-5);
  EXPECT_NEAR(box.y1 - box.y0, 150 + 2 * kDeveloped, 1e-5);
  EXPECT_NEAR(flatsvg::OutlineArea(t.flat), 200 * 150 + 700 * kDeveloped, 1e-3);
}

// The bend centre lines and the outline come back in one frame: each centre line runs along the
// tab's edge, half the bend allowance (3 pi / 4) beyond it, inside the developed flange. The flat is
// placed by a transform, so this also holds the renderer to drawing a moved body where it stands.
TEST(FlangedTrayFlatCurves, TheCentreLinesLieOnTheOutlinesFrame) {
  const FoldedTrayCurves t;
  ASSERT_EQ(t.status, 0) << t.detail;
  const flatsvg::Box box = flatsvg::BoxOf(t.flat, flatsvg::IsOutline);
  const double inside = kDeveloped - 0.75 * M_PI;
  int centre = 0;
  for (const flatsvg::Curve &c : t.flat) {
    if (c.kind != flatsvg::kBendCentre) continue;
    ++centre;
    flatsvg::Point a{}, b{};
    ASSERT_TRUE(flatsvg::Eval(c, c.t0, &a) && flatsvg::Eval(c, c.t1, &b));
    const bool alongX = std::fabs(a[1] - b[1]) < 1e-6;
    const int across = alongX ? 1 : 0, along = alongX ? 0 : 1;
    const double lo = alongX ? box.y0 : box.x0, hi = alongX ? box.y1 : box.x1;
    EXPECT_TRUE(std::fabs(a[across] - lo - inside) < 1e-5 || std::fabs(hi - a[across] - inside) < 1e-5) << a[across];
    EXPECT_NEAR(std::min(a[along], b[along]), (alongX ? box.x0 : box.y0) + kDeveloped, 1e-5);
    EXPECT_NEAR(std::fabs(b[along] - a[along]), alongX ? 200 : 150, 1e-5);
  }
  EXPECT_EQ(centre, 4);
}

}  // namespace

}  // namespace flanged_tray_flat_test
