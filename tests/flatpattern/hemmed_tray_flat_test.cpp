// The flat pattern of the tray a host builds (tab, four flanges, corners closed) with an open hem
// on the +x flange's outer top edge: as curves, as a flat solid, and as curves only, which must
// leave the folded part exactly as it was.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "flat_svg.h"
#include "model_snapshot.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace hemmed_tray_flat_test {

namespace {

// Each flange's leg (36) and bend allowance (3 pi / 2 at K 0.5) beyond the tab; the hem adds its
// half turn's neutral arc (radius 3) and its return of 20 across the +x side.
const double kDeveloped = 36 + 1.5 * M_PI;
const double kFlatWidth = 200 + 2 * kDeveloped + 3 * M_PI + 20, kFlatDepth = 150 + 2 * kDeveloped;

double Volume(QZ_tag_t body) {
  double v = 0;
  QZ_TOPOL_eval_mass_props(1, &body, 1.0, nullptr, &v, nullptr, nullptr, nullptr, nullptr);
  return v;
}

QZ_tag_t OuterTopEdgeAtX(QZ_tag_t body, double x, double z) {
  for (QZ_tag_t e : snap::Listed(QZ_BODY_ask_edges, body)) {
    QZ_BOX_t box{};
    if (QZ_TOPOL_find_box(e, &box) == 0 && std::fabs(box.coord[0] - x) < 1e-9 && std::fabs(box.coord[3] - x) < 1e-9 &&
        std::fabs(box.coord[2] - z) < 1e-9 && std::fabs(box.coord[5] - z) < 1e-9 && box.coord[4] - box.coord[1] > 100)
      return e;
  }
  return 0;
}

// The tray as the demo host makes it: corners closed (gap 0.2), then the +x flange's outer top
// edge hemmed (open hem, R 2, return 20). 0 when a step fails.
QZ_tag_t HemmedTray() {
  const smparts::FlangedTray tray = smparts::MakeFlangedTray();
  if (!tray.body || tray.bends.size() != 4) return 0;
  int32_t corners[4] = {0, 0, 0, 0};
  int found = 0;
  for (size_t i = 0; i < tray.bends.size(); ++i)
    for (size_t j = i + 1; j < tray.bends.size() && found < 4; ++j) {
      const int32_t pair[2] = {tray.bends[i], tray.bends[j]};
      if (ZB_api_FindCornerEdge(pair, 0, &corners[found], nullptr, nullptr) == 0 && corners[found]) ++found;
    }
  double diameter = 0;
  if (found != 4 || ZB_api_close_corner(tray.body, corners, 4, 103, 2.0, 105, &diameter, 0.2, 0.0, 7, 0, 0.0, 0, 0.0,
                                        0.0, 0.0, 0.0, 0, nullptr, 0) != 0)
    return 0;
  const int32_t hem = OuterTopEdgeAtX(tray.body, 104, 40);
  if (!hem || ZB_api_CreateHemFlange(tray.body, &hem, 1, 208, 2.0, 20.0, 0, 0, 0, 0, 44, 0, 0, 44, 0, 0, 0.5, 8,
                                     nullptr, 0, nullptr) != 0)
    return 0;
  return tray.body;
}

struct Curves {
  int32_t status = -1, detail = 0, count = 0, transform = 0;
  int32_t *curves = nullptr, *kinds = nullptr, *codes = nullptr;
  double *intervals = nullptr;
  // Laid on the reference given, else on the tab's top edge along its front.
  Curves(QZ_tag_t body, int makeFlat, smparts::EdgeAndVertex ref = {}) {
    const double from[3] = {-100, -75, 2}, to[3] = {100, -75, 2};
    if (!ref.edge) ref = smparts::EdgeBetween(body, from, to);
    if (ref.edge)
      status = ZB_api_get_flat_pattern_curves(body, ref.edge, ref.vertex, makeFlat, &detail, &curves, &intervals,
                                              &kinds, &codes, &count, &transform);
  }
  ~Curves() {
    // The curves and the transform are the host's: deleted here, as a host does once drawn.
    if (curves && count > 0) QZ_ENTITY_delete(count, curves);
    if (transform) QZ_ENTITY_delete(1, &transform);
    EXPECT_EQ(ZB_api_free_flat_pattern_curves_memory(reinterpret_cast<void **>(&curves),
                                                     reinterpret_cast<void **>(&intervals),
                                                     reinterpret_cast<void **>(&kinds),
                                                     reinterpret_cast<void **>(&codes)),
              0);
  }
};

TEST(HemmedTrayFlat, CurvesOnlyLeaveThePartAsItWas) {
  QZ_tag_t body = HemmedTray();
  ASSERT_TRUE(body);
  const snap::Part before = snap::Take(body);
  {
    const Curves c(body, 0);
    EXPECT_EQ(c.status, 0) << c.detail;
    EXPECT_GT(c.count, 0);
  }
  EXPECT_EQ(snap::Diff(before, snap::Take(body)), "");
  QZ_ENTITY_delete(1, &body);
}

// The curves asked without make-flat through each edge of the tab's two layer faces (each edge a
// reference a host may name, most of them joining the face to a bend): every one answers, leaves
// the folded part exactly as it was, and lists the outline the other edges of its face give.
TEST(HemmedTrayFlat, CurvesOnlyAnswerThroughEveryEdgeOfTheTab) {
  const struct {
    const char *what;
    QZ_tag_t (*build)();
  } parts[] = {{"open tray", [] { return smparts::MakeFlangedTray().body; }}, {"hemmed tray", HemmedTray}};
  for (const auto &part : parts) {
    SCOPED_TRACE(part.what);
    QZ_tag_t body = part.build();
    ASSERT_TRUE(body);
    const snap::Part before = snap::Take(body);
    int asked = 0;
    for (const double z : {0.0, 2.0}) {
      std::vector<double> first;
      const QZ_tag_t face = smparts::PlaneFace(body, 2, z);
      ASSERT_TRUE(face);
      for (QZ_tag_t edge : snap::Listed(QZ_FACE_ask_edges, face)) {
        SCOPED_TRACE(testing::Message() << "z " << z << ", edge " << edge);
        QZ_tag_t ends[2] = {0, 0};
        ASSERT_EQ(QZ_EDGE_ask_vertices(edge, ends), 0);
        const Curves c(body, 0, {edge, ends[0]});
        ++asked;
        ASSERT_EQ(c.status, 0) << c.detail;
        ASSERT_GT(c.count, 0);
        const flatsvg::Box box =
            flatsvg::BoxOf(flatsvg::FromArrays(c.count, c.curves, c.intervals, c.kinds, c.codes), flatsvg::IsOutline);
        std::vector<double> extents{box.x1 - box.x0, box.y1 - box.y0};
        std::sort(extents.begin(), extents.end());
        if (first.empty()) first = extents;
        EXPECT_NEAR(extents[0], first[0], 1e-9);
        EXPECT_NEAR(extents[1], first[1], 1e-9);
        EXPECT_EQ(snap::Diff(before, snap::Take(body)), "");
      }
    }
    EXPECT_GE(asked, 8);
    QZ_ENTITY_delete(1, &body);
  }
}

// Both flats of the hemmed tray: the curves' outline and the flat solid span the developed
// widths, and the solid keeps the folded part's volume.
TEST(HemmedTrayFlat, CurvesAndSolidSpanTheDevelopedTray) {
  for (const bool solid : {false, true}) {
    SCOPED_TRACE(solid ? "flat solid" : "curves");
    QZ_tag_t body = HemmedTray();
    ASSERT_TRUE(body);
    const double folded = Volume(body);
    if (solid) {
      const double from[3] = {-100, -75, 2}, to[3] = {100, -75, 2};
      const smparts::EdgeAndVertex ref = smparts::EdgeBetween(body, from, to);
      ASSERT_EQ(ZB_api_FlattenAsSolid(body, ref.edge, ref.vertex, 0, 0, 8, 44, 44, 0, 0, 44, 44, 0, 0, 1, 0, 0), 0);
      QZ_BOX_t box{};
      ASSERT_EQ(QZ_TOPOL_find_box(body, &box), 0);
      EXPECT_NEAR(box.coord[3] - box.coord[0], kFlatWidth, 1e-5);
      EXPECT_NEAR(box.coord[4] - box.coord[1], kFlatDepth, 1e-5);
      EXPECT_NEAR(box.coord[5] - box.coord[2], 2, 1e-9);
      EXPECT_NEAR(Volume(body), folded, 1e-9 * folded);
    } else {
      const Curves c(body, 1);
      ASSERT_EQ(c.status, 0) << c.detail;
      const std::vector<flatsvg::Curve> flat = flatsvg::FromArrays(c.count, c.curves, c.intervals, c.kinds, c.codes);
      const flatsvg::Box box = flatsvg::BoxOf(flat, flatsvg::IsOutline);
      EXPECT_NEAR(box.x1 - box.x0, kFlatWidth, 1e-5);
      EXPECT_NEAR(box.y1 - box.y0, kFlatDepth, 1e-5);
      int centre = 0;
      for (const flatsvg::Curve &k : flat) centre += k.kind == flatsvg::kBendCentre;
      EXPECT_EQ(centre, 5);  // one line for each bend: the four flanges and the hem
    }
    QZ_ENTITY_delete(1, &body);
  }
}

}  // namespace

}  // namespace hemmed_tray_flat_test
