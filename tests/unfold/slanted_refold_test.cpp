// Flat bends whose end is slanted to the bend axis, refolded: the slanted end becomes a helix on
// each layer, the solid keeps the flat volume scaled by the neutral-layer law, and every edge of
// the bend is the exact image of the flat outline. Measured on the refold core and on an unbent
// bracket cut slanted and rebent through the exports.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"
#include "unfold/cylinder_refold.h"

namespace slanted_refold_test {

namespace {

constexpr double kPi = 3.141592653589793;

using Point2 = std::array<double, 2>;

double DistanceToSegment(const Point2 &p, const Point2 &a, const Point2 &b) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  const double t = std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}

// A point of the folded bend carried back to the flat: its developed point and its radius about
// the bend axis; false for a point outside the bend.
using Develop = std::function<bool(const double p[3], Point2 *flat, double *radius)>;

struct Deviation {
  double offOutline = 0;  // of a developed edge point from the flat outline
  double offLayer = 0;    // of an edge point away from the outline's corners from the two layers
};

// Every edge of the body sampled at 33 points: a bend edge lies on a layer over the flat outline,
// or is a radial thickness edge over one of its corners.
Deviation MeasureBendEdges(QZ_tag_t body, const Develop &develop, const std::vector<Point2> &outline, double inner,
                           double outer) {
  Deviation d;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t range{};
    QZ_logical_t sense = QZ_LOGICAL_true;
    EXPECT_EQ(QZ_EDGE_ask_geometry(e, QZ_LOGICAL_true, &curve, &klass, ends, &range, &sense), 0);
    for (int i = 0; i <= 32; ++i) {
      QZ_VECTOR_t p[1];
      EXPECT_EQ(QZ_CURVE_eval(curve, range.value[0] + (range.value[1] - range.value[0]) * i / 32, 0, p), 0);
      Point2 flat{};
      double r = 0;
      if (!develop(p[0].coord, &flat, &r)) continue;
      double onOutline = 1e300, atCorner = 1e300;
      for (std::size_t k = 0; k < outline.size(); ++k) {
        onOutline = std::min(onOutline, DistanceToSegment(flat, outline[k], outline[(k + 1) % outline.size()]));
        atCorner = std::min(atCorner, std::hypot(flat[0] - outline[k][0], flat[1] - outline[k][1]));
      }
      d.offOutline = std::max(d.offOutline, onOutline);
      if (atCorner > 1e-7) d.offLayer = std::max(d.offLayer, std::min(std::fabs(r - inner), std::fabs(r - outer)));
    }
  }
  return d;
}

struct SlantCase {
  const char *name;
  double slant;  // the end's angle to the bend axis, signed: which way it leans
  double angle;  // the bend angle
};

class SlantedEndRefold : public ::testing::TestWithParam<SlantCase> {};

// Flat strip (refold frame: bend axis along y, developed along x from 0 to L = rho * angle), its
// far end at y = 12 square, its near end the line from (0, y0) to (L, y1), rising L / tan(slant)
// over the strip. R 4 on the sheet's layer, T 2, rho 2.6 (inner radius 2, neutral factor 0.3).
// The fold carries (s, t) to radius r, angle s / rho, height t, so a layer of radius r takes a
// flat length ds to r / rho ds: the solid between radii 2 and 4 holds the flat area A times the
// integral of r / rho dr, A * (4^2 - 2^2) / (2 rho) = A * T * 3 / rho, whatever the outline.
TEST_P(SlantedEndRefold, VolumeFollowsTheNeutralLayerAndEdgesTheFlatOutline) {
  const SlantCase c = GetParam();
  const double R = 4, T = 2, rho = 2.6, L = rho * c.angle, rise = L / std::tan(c.slant);
  const double y0 = std::max(0.0, -rise), y1 = y0 + rise, far = 12;
  const std::vector<Point2> outline{{0, y0}, {L, y1}, {L, far}, {0, far}};
  std::vector<std::array<double, 3>> corners;
  for (const Point2 &p : outline) corners.push_back({p[0], p[1], 0});
  const kbt::PolygonSheet flat = kbt::MakePolygonSheet(corners);
  ASSERT_NE(flat.sheet, 0);
  const double area = L * far - L * (y0 + y1) / 2;

  int solid = 0;
  ASSERT_TRUE(TWSMRefoldBoundaryBodyAndThicken(nullptr, flat.sheet, R, rho, c.angle, T, nullptr, nullptr, 0, 25, 8, 0,
                                               nullptr, &solid)
                  .Success());
  ASSERT_NE(solid, 0);
  kfix::ExpectValid(solid);
  const double volume = area * T * (R - T / 2) / rho;
  EXPECT_NEAR(kfix::Volume(solid), volume, 1e-9 * volume);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, solid).size(), 6u);
  // The refold puts the start line x = 0 at z = 0 on the cylinder about the line x = 0, z = -R.
  const Deviation d = MeasureBendEdges(
      solid,
      [&](const double p[3], Point2 *developed, double *radius) {
        *developed = {rho * std::atan2(p[0], p[2] + R), p[1]};
        *radius = std::hypot(p[0], p[2] + R);
        return true;
      },
      outline, R - T, R);
  EXPECT_LT(d.offOutline, 1e-7);
  EXPECT_LT(d.offLayer, 1e-7);
}

INSTANTIATE_TEST_SUITE_P(Ends, SlantedEndRefold,
                         ::testing::Values(SlantCase{"Slant45", kPi / 4, kPi / 2}, SlantCase{"Slant30", kPi / 6, kPi / 2},
                                           SlantCase{"Slant45OtherWay", -kPi / 4, kPi / 2},
                                           SlantCase{"Slant60Over2", kPi / 3, 2.0}),
                         [](const ::testing::TestParamInfo<SlantCase> &info) { return std::string(info.param.name); });

// The bracket (T 1, radii 1 and 2, NF 0.5, 10 wide) unbent through the export, cut in the flat
// along y = x / 2 from the start of the bend (the bend strip 0 <= x <= L = 1.5 pi / 2 and the far
// flange beyond lose the part below the line), and rebent through the export at each version.
// With the neutral layer at mid-thickness the fold keeps the flat volume:
// 100 + (10 L - L^2 / 4) + (75 - 5 L) = 175 + 5 L - L^2 / 4. The y = 0 side gives way to the
// helical cut across the bend and the plane cut on the far flange: 12 faces.
TEST(SlantedEndRebend, ABracketCutSlantedInTheFlatFoldsBackByTheExports) {
  const double L = 1.5 * kPi / 2, volume = 175 + 5 * L - L * L / 4;
  for (int version : {1, 2, 3}) {
    SCOPED_TRACE(version);
    const smfix::LBracket l = smfix::MakeLBracket();
    const foldfix::UnbentBracket u = foldfix::UnbendBracket(l, version);
    ASSERT_EQ(u.status, 0);
    // A block standing on the side y < x / 2 of the line.
    const double s = std::sqrt(5.0);
    const QZ_AXIS2_sf_t basis{{{100 / s, -200 / s, -5}}, {{0, 0, 1}}, {{2 / s, 1 / s, 0}}};
    QZ_tag_t block = 0;
    ASSERT_EQ(QZ_BODY_create_solid_block(200, 200, 20, &basis, &block), 0);
    QZ_BODY_boolean_o_t options;
    ASSERT_EQ(QZ_BODY_boolean_o_m(&options), 0);
    options.function = QZ_boolean_subtract_c;
    QZ_boolean_r_t result{};
    ASSERT_EQ(QZ_BODY_boolean_2(l.body, 1, &block, &options, nullptr, &result), 0);
    ASSERT_EQ(result.result, QZ_boolean_result_success_c);
    ASSERT_EQ(QZ_boolean_r_f(&result), 0);
    ASSERT_NEAR(kfix::Volume(l.body), volume, 1e-9 * volume);
    // The cut trims the flat bend and leaves the stationary flange alone: both keep their tags.
    ASSERT_TRUE(kfix::Alive(u.bend) && kfix::Alive(u.stationary));
    const int32_t flatBends[1] = {u.bend};
    ASSERT_EQ(ZB_api_rebend(flatBends, 1, u.stationary, 1.0, l.body, version, 1, 0, 0), 0);
    kfix::ExpectValid(l.body);
    EXPECT_NEAR(kfix::Volume(l.body), volume, 1e-9 * volume);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, l.body).size(), 12u);
    const QZ_BOX_t box = ktest::Box(l.body);
    const double lo[3] = {-10, 0, 0}, hi[3] = {2, 10, 12};
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(box.coord[k], lo[k], 1e-6) << k;
      EXPECT_NEAR(box.coord[3 + k], hi[k], 1e-6) << k;
    }
    // The bend: about the line x = 0, z = 2, angle from straight down, developed at radius 1.5.
    const std::vector<Point2> outline{{0, 0}, {L, L / 2}, {L, 10}, {0, 10}};
    const Deviation d = MeasureBendEdges(
        l.body,
        [&](const double p[3], Point2 *developed, double *radius) {
          if (p[0] < 1e-9 || p[2] > 2 - 1e-9) return false;
          *developed = {1.5 * std::atan2(p[0], 2 - p[2]), p[1]};
          *radius = std::hypot(p[0], 2 - p[2]);
          return true;
        },
        outline, 1, 2);
    EXPECT_LT(d.offOutline, 1e-7);
    EXPECT_LT(d.offLayer, 1e-7);
  }
}

}  // namespace

}  // namespace slanted_refold_test
