// Mass properties of bodies whose curved faces are bounded by curves the modeller fits on their
// surfaces (the ellipse a slanted plane cuts from a cylinder): volume, area and centre to 1e-11 of
// their closed forms, whichever way the cylinder is parametrised.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace fitted_region_mass_test {
namespace {

using kbt::Block;
using kfix::Ask;
using kfix::ExpectValid;

constexpr double kR = 2, kH = 5;  // the cylinder's radius; its cut's height on the axis

struct Props {
  double volume = 0, area = 0;
  QZ_VECTOR_t centre{};
};

Props Measure(QZ_tag_t body) {
  Props p;
  QZ_TOPOL_eval_mass_props_o_t o{2, QZ_mass_yes_c, QZ_c_of_g_yes_c, QZ_inertia_no_c, QZ_periphery_yes_c};
  double mass = 0;
  EXPECT_EQ(QZ_TOPOL_eval_mass_props(1, &body, 1.0, &o, &p.volume, &mass, &p.centre, nullptr, &p.area), 0);
  return p;
}

// The face of the body on a cylinder (there is one).
QZ_tag_t CylinderFace(QZ_tag_t body) {
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body))
    if (ktest::SurfaceClass(f) == QZ_CLASS_cyl) return f;
  ADD_FAILURE() << "no cylindrical face";
  return 0;
}

// A round bar of radius 2 along z standing on z = 0 (made upside down and turned over when
// flipped, so that its surface runs the other way), cut by the plane z = 5 + k x; with a quarter
// only, the part x >= 0, y >= 0 of it.
QZ_tag_t SlantedBar(double k, bool flipped, bool quarter) {
  QZ_tag_t bar = kfix::MakeCylinder(kR, 20);
  if (flipped) kbt::Turned(bar, 1, 0, 0, 180, 0, 0, 20);
  const double a = std::atan(k) * 180 / M_PI;
  // A block above the plane: its bottom on z = 5 before it is turned about the line x = 0, z = 5.
  QZ_tag_t cap = Block(40, 40, 40, 0, 0, kH);
  kbt::Turned(cap, 0, 1, 0, -a, kH * std::sin(a * M_PI / 180), 0, kH - kH * std::cos(a * M_PI / 180));
  bar = kbt::Combine(bar, cap, QZ_boolean_subtract_c);
  if (quarter) bar = kbt::Combine(bar, Block(10, 10, 40, 5, 5, -10), QZ_boolean_intersect_c);
  return bar;
}

TEST(KernelFittedRegionMass, ASlantedCutOfACylinderMeasuresAsItsClosedForm) {
  struct Case {
    const char *name;
    double k;
    bool flipped, quarter;
  } cases[] = {
      {"a whole bar, slope 0.4", 0.4, false, false},
      {"a whole bar turned over, slope 0.4", 0.4, true, false},
      {"a quarter bar, slope 0.7", 0.7, false, true},
      {"a quarter bar turned over, slope 0.7", 0.7, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_tag_t bar = SlantedBar(c.k, c.flipped, c.quarter);
    ExpectValid(bar);
    const double R = kR, h = kH, k = c.k, pi = M_PI;
    // Over the angle range [t0, t1] of the bar: the height h + k R cos t above each point of the
    // circle; volume, lateral area and first moments integrate it in closed form.
    const double t0 = 0, t1 = c.quarter ? pi / 2 : 2 * pi;
    const double dt = t1 - t0, ds = std::sin(t1) - std::sin(t0), dc = std::cos(t1) - std::cos(t0);
    // Sector integrals: int r dr dt of 1, x, y, x^2 and x y over the disc's part.
    const double a1 = R * R / 2 * dt, ax = R * R * R / 3 * ds, ay = -R * R * R / 3 * dc;
    const double axx = std::pow(R, 4) / 4 * (dt / 2 + (std::sin(2 * t1) - std::sin(2 * t0)) / 4);
    const double axy = std::pow(R, 4) / 4 * (std::pow(std::sin(t1), 2) - std::pow(std::sin(t0), 2)) / 2;
    const double volume = h * a1 + k * ax;
    const double lateral = R * (h * dt + k * R * ds);
    const double mx = h * ax + k * axx, my = h * ay + k * axy;
    const double mz = (h * h * a1 + 2 * h * k * ax + k * k * axx) / 2;
    const Props p = Measure(bar);
    EXPECT_NEAR(p.volume, volume, 1e-11 * volume);
    EXPECT_NEAR(p.centre.coord[0], mx / volume, 1e-11 * R);
    EXPECT_NEAR(p.centre.coord[1], my / volume, 1e-11 * R);
    EXPECT_NEAR(p.centre.coord[2], mz / volume, 1e-11 * h);
    const QZ_tag_t side = CylinderFace(bar);
    ASSERT_NE(side, 0);
    EXPECT_NEAR(kbt::Area(side), lateral, 1e-11 * lateral);
    QZ_ENTITY_delete(1, &bar);
  }
}

}  // namespace
}  // namespace fitted_region_mass_test
