// The spline library's B-surface: evaluation and the side extension, checked by measurement.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geomlib/geomlib.h"

namespace bsurface_test {

namespace {

// A profile in (y, z) from (2, 0) to (0, 2), swept along x over [0, 2]: a quarter of the cylinder
// of radius 2 about x when rational, a parabolic trough otherwise. Its cross derivatives do not
// change along any side, so every extension piece of a side has the same direction and length.
TWGBSurface Trough(bool rational) {
  TWGBSurface s;
  s.uDegree = s.vDegree = 2;
  s.nu = 4;
  s.nv = 3;
  s.rational = rational;
  s.uKnots = {0, 0, 0, 1, 2, 2, 2};
  s.vKnots = {0, 0, 0, 1, 1, 1};
  const double xs[4] = {0, 0.5, 1.5, 2};
  const double w = rational ? std::sqrt(0.5) : 1.0;
  const double profile[3][3] = {{2, 0, 1}, {2, 2, w}, {0, 2, 1}};
  for (const auto &p : profile)
    for (double x : xs) s.vertices.insert(s.vertices.end(), {x * p[2], p[0] * p[2], p[1] * p[2], p[2]});
  return s;
}

// A flat bilinear patch whose u high side runs from (1, 0, 0) to (3, 1, 0).
TWGBSurface Trapezoid() {
  TWGBSurface s;
  s.uDegree = s.vDegree = 1;
  s.nu = s.nv = 2;
  s.uKnots = s.vKnots = {0, 0, 1, 1};
  s.vertices = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 3, 1, 0, 1};
  return s;
}

std::vector<double> At(const TWGBSurface &s, double u, double v) {
  double p[3] = {0, 0, 0};
  EXPECT_EQ(TWGEvalBSurface(s, u, v, p), TWG_OK) << u << ", " << v;
  return {p[0], p[1], p[2]};
}

void ExpectNear(const std::vector<double> &a, const std::vector<double> &b, double tol) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tol) << "coordinate " << k;
}

TEST(BSurface, RationalTroughLiesOnItsCylinder) {
  const TWGBSurface s = Trough(true);
  for (double u : {0.0, 0.7, 2.0})
    for (double v : {0.0, 0.3, 0.5, 1.0}) {
      const std::vector<double> p = At(s, u, v);
      EXPECT_NEAR(p[1] * p[1] + p[2] * p[2], 4.0, 1e-12);
    }
  ExpectNear(At(s, 0.7, 0.5), {At(s, 0.7, 0.5)[0], std::sqrt(2.0), std::sqrt(2.0)}, 1e-12);
  double p[3];
  EXPECT_EQ(TWGEvalBSurface(s, 2.5, 0.5, p), TWG_BAD_INPUT);
}

TEST(BSurface, EachSideGrowsByTheLengthAndTheRestStays) {
  struct Row {
    int side;
    double outward[3];
  } rows[] = {
      {TWG_SIDE_U_LOW, {-1, 0, 0}},
      {TWG_SIDE_U_HIGH, {1, 0, 0}},
      {TWG_SIDE_V_LOW, {0, 0, -1}},
      {TWG_SIDE_V_HIGH, {0, -1, 0}},
  };
  const double length = 0.75;
  for (bool rational : {false, true})
    for (const Row &r : rows) {
      SCOPED_TRACE(::testing::Message() << "side " << r.side << (rational ? " rational" : " polynomial"));
      const TWGBSurface before = Trough(rational);
      TWGBSurface s = before;
      ASSERT_EQ(TWGExtendBSurfaceSide(&s, r.side, length), TWG_OK);
      ASSERT_EQ(TWGCheckBSurface(s), TWG_OK);
      EXPECT_EQ(s.rational, rational);
      // Only the extended side's parameter bound moves, outward.
      const double oldBox[4] = {0, 2, 0, 1};
      const double newBox[4] = {s.uKnots.front(), s.uKnots.back(), s.vKnots.front(), s.vKnots.back()};
      for (int b = 0; b < 4; ++b) {
        if (b != r.side) EXPECT_EQ(newBox[b], oldBox[b]) << "bound " << b;
        else EXPECT_GT(std::fabs(newBox[b] - oldBox[b]), 0.0);
      }
      for (double u : {0.0, 0.5, 1.0, 1.5, 2.0})
        for (double v : {0.0, 0.25, 0.5, 0.75, 1.0}) ExpectNear(At(s, u, v), At(before, u, v), 1e-12);
      // Along the side, the new boundary is the old one moved by the length along the outward
      // tangent, and the piece between them is straight.
      const bool alongV = r.side <= TWG_SIDE_U_HIGH;
      for (double t : {0.0, 0.3, 0.5, 1.0}) {
        const double along = alongV ? t : 2 * t;
        auto on = [&](const TWGBSurface &x, double across) {
          return alongV ? At(x, across, along) : At(x, along, across);
        };
        const std::vector<double> old = on(before, oldBox[r.side]);
        std::vector<double> moved = old;
        for (int k = 0; k < 3; ++k) moved[k] += length * r.outward[k];
        ExpectNear(on(s, newBox[r.side]), moved, 1e-9);
        const std::vector<double> mid = on(s, 0.5 * (oldBox[r.side] + newBox[r.side]));
        double d[3], along2 = 0, off = 0;
        for (int k = 0; k < 3; ++k) along2 += (d[k] = mid[k] - old[k]) * r.outward[k];
        for (int k = 0; k < 3; ++k) off += std::pow(d[k] - along2 * r.outward[k], 2);
        EXPECT_GT(along2, 0.0);
        EXPECT_LT(along2, length);
        EXPECT_NEAR(std::sqrt(off), 0.0, 1e-9);
      }
      // Equal first derivatives across the join.
      const double b = oldBox[r.side], h = 1e-6 * (newBox[r.side] > b ? 1 : -1);
      auto cross = [&](double across) { return alongV ? At(s, across, 0.4) : At(s, 0.8, across); };
      const std::vector<double> inside = cross(b - h), join = cross(b), outside = cross(b + h);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR((outside[k] - join[k]) / h, (join[k] - inside[k]) / h, 1e-4);
    }
}

TEST(BSurface, LongestPieceOfAnUnevenSideIsTheLength) {
  TWGBSurface s = Trapezoid();
  ASSERT_EQ(TWGExtendBSurfaceSide(&s, TWG_SIDE_U_HIGH, 0.6), TWG_OK);
  const double u = s.uKnots.back();
  // The side's cross speed is 1 at v = 0 and 3 at v = 1.
  ExpectNear(At(s, u, 0), {1.2, 0, 0}, 1e-12);
  ExpectNear(At(s, u, 1), {3.6, 1, 0}, 1e-12);
  ExpectNear(At(s, 1, 1), {3, 1, 0}, 1e-12);
}

TEST(BSurface, RefusedExtensionsLeaveTheSurface) {
  TWGBSurface broken = Trapezoid();
  broken.uKnots = {0, 1, 0.5, 1};
  TWGBSurface collapsed = Trough(false);
  for (int j = 0; j < collapsed.nv; ++j)  // the last two u vertices of every row coincide
    for (int k = 0; k < 3; ++k)
      collapsed.vertices[4 * (j * collapsed.nu + 3) + k] = collapsed.vertices[4 * (j * collapsed.nu + 2) + k];
  TWGBSurface weightless = Trapezoid();
  weightless.vertices[3] = 0;
  const struct {
    TWGBSurface surface;
    int side;
    double length;
    int code;
  } rows[] = {
      {Trapezoid(), TWG_SIDE_U_HIGH, -0.5, TWG_BAD_INPUT}, {Trapezoid(), TWG_SIDE_U_HIGH, 0.0, TWG_BAD_INPUT},
      {Trapezoid(), -1, 0.5, TWG_BAD_INPUT},               {Trapezoid(), 4, 0.5, TWG_BAD_INPUT},
      {broken, TWG_SIDE_U_LOW, 0.5, TWG_BAD_INPUT},        {weightless, TWG_SIDE_V_LOW, 0.5, TWG_BAD_INPUT},
      {collapsed, TWG_SIDE_U_HIGH, 0.5, TWG_DEGENERATE},
  };
  for (const auto &r : rows) {
    TWGBSurface s = r.surface;
    EXPECT_EQ(TWGExtendBSurfaceSide(&s, r.side, r.length), r.code) << r.side << " " << r.length;
    EXPECT_EQ(s.vertices, r.surface.vertices);
    EXPECT_EQ(s.uKnots, r.surface.uKnots);
    EXPECT_EQ(s.nu, r.surface.nu);
  }
}

}  // namespace

}  // namespace bsurface_test
