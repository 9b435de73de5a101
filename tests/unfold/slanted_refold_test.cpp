// A flat bend strip with a slanted end refolded onto its cylinder and thickened: the slanted end
// becomes a helix on each layer, the solid keeps the flat volume scaled by the neutral-layer law,
// and every edge of it is the exact image of the flat boundary.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "unfold/cylinder_refold.h"

namespace {

constexpr double kPi = 3.141592653589793;

using Point2 = std::array<double, 2>;

double DistanceToSegment(const Point2 &p, const Point2 &a, const Point2 &b) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  const double t = std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}

// The refold puts the strip's start line x = 0 at z = 0 on the cylinder about the line x = 0,
// z = -R (along y); a point of it carried back to the flat is (rho * angle from +z, y).
Point2 Developed(const double p[3], double R, double rho) {
  return {rho * std::atan2(p[0], p[2] + R), p[1]};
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
// The fold carries (s, t) to radius R, angle s / rho, height t; the layer of radius r takes a
// flat length ds to r / rho ds. So the solid between radii 2 and 4 holds the flat area A times
// the integral of r / rho dr: A * (4^2 - 2^2) / (2 rho) = A * T * 3 / rho, whatever the outline.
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

  // Every edge, sampled, lies on a layer (radius 2 or 4) over the flat outline, or is a radial
  // thickness edge over one of its corners.
  double offOutline = 0, offLayer = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, solid)) {
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t range{};
    QZ_logical_t sense = QZ_LOGICAL_true;
    ASSERT_EQ(QZ_EDGE_ask_geometry(e, QZ_LOGICAL_true, &curve, &klass, ends, &range, &sense), 0);
    for (int i = 0; i <= 32; ++i) {
      QZ_VECTOR_t p[1];
      ASSERT_EQ(QZ_CURVE_eval(curve, range.value[0] + (range.value[1] - range.value[0]) * i / 32, 0, p), 0);
      const Point2 d = Developed(p[0].coord, R, rho);
      double onOutline = 1e300, atCorner = 1e300;
      for (std::size_t k = 0; k < outline.size(); ++k) {
        onOutline = std::min(onOutline, DistanceToSegment(d, outline[k], outline[(k + 1) % outline.size()]));
        atCorner = std::min(atCorner, std::hypot(d[0] - outline[k][0], d[1] - outline[k][1]));
      }
      const double r = std::hypot(p[0].coord[0], p[0].coord[2] + R);
      offOutline = std::max(offOutline, onOutline);
      if (atCorner > 1e-7) offLayer = std::max(offLayer, std::min(std::fabs(r - R), std::fabs(r - (R - T))));
    }
  }
  EXPECT_LT(offOutline, 1e-7);
  EXPECT_LT(offLayer, 1e-7);
}

INSTANTIATE_TEST_SUITE_P(Ends, SlantedEndRefold,
                         ::testing::Values(SlantCase{"Slant45", kPi / 4, kPi / 2}, SlantCase{"Slant30", kPi / 6, kPi / 2},
                                           SlantCase{"Slant45OtherWay", -kPi / 4, kPi / 2},
                                           SlantCase{"Slant60Over2", kPi / 3, 2.0}),
                         [](const ::testing::TestParamInfo<SlantCase> &info) { return std::string(info.param.name); });

}  // namespace
