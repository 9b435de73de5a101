// The flat-pattern curves export on the tray a host builds with the tab and flange exports, left
// folded and flattened by the export itself.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "flat_svg.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace {

TEST(FlangedTrayFlatCurves, TheFoldedTrayIsFlattenedByTheExport) {
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  const double from[3] = {-100, -75, 2}, to[3] = {100, -75, 2};
  const smparts::EdgeAndVertex ref = smparts::EdgeBetween(tray.body, from, to);
  ASSERT_NE(ref.edge, 0);
  int32_t detail = 0, count = 0, transform = 0;
  int32_t *curves = nullptr, *kinds = nullptr, *codes = nullptr;
  double *intervals = nullptr;
  ASSERT_EQ(ZB_api_get_flat_pattern_curves(tray.body, ref.edge, ref.vertex, 1, &detail, &curves, &intervals, &kinds,
                                           &codes, &count, &transform),
            0)
      << detail;
  const std::vector<flatsvg::Curve> flat = flatsvg::FromArrays(count, curves, intervals, kinds, codes);
  int centre = 0;
  for (const flatsvg::Curve &c : flat) centre += c.kind == flatsvg::kBendCentre;
  EXPECT_EQ(centre, 4);
  // The tab with each flange's leg (36) and bend allowance (3 pi / 2 at K 0.5) beyond its edge.
  const double developed = 36 + 1.5 * 3.141592653589793;
  const flatsvg::Box box = flatsvg::BoxOf(flat, flatsvg::IsOutline);
  EXPECT_NEAR(box.x1 - box.x0, 200 + 2 * developed, 1e-5);
  EXPECT_NEAR(box.y1 - box.y0, 150 + 2 * developed, 1e-5);
  EXPECT_NEAR(flatsvg::OutlineArea(flat), 200 * 150 + 700 * developed, 1e-3);
  EXPECT_EQ(ZB_api_free_flat_pattern_curves_memory(reinterpret_cast<void **>(&curves),
                                                   reinterpret_cast<void **>(&intervals),
                                                   reinterpret_cast<void **>(&kinds), reinterpret_cast<void **>(&codes)),
            0);
  QZ_ENTITY_delete(1, &tray.body);
}

}  // namespace
