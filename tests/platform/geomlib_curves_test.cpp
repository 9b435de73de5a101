/*
 * Checks projection of 3D curves into a plane, and cutting and copying of 2D curves. Curves travel
 * in holders that pair a raw pointer with a type letter, and the letter selects how the pointer is
 * read. Copying a holder shares its curve, so each curve is released exactly once, through a
 * single holder.
 */
#include "geomlib/geomlib_curves.h"

#include <gtest/gtest.h>

#include <cmath>

namespace geomlib_curves_test {

namespace {

TWPlaneFrame XYPlane() {
  TWPlaneFrame p{};
  p.normal[2] = 1;
  p.xdir[0] = 1;
  return p;
}

// The returned holder owns the new conic, and the caller must pass it to TWGRelease3DCurve.
TWG3DCurveHolder Circle(const double axis[3], const double xaxis[3]) {
  auto *c = new TWGConic{};
  const double o[3] = {1, 2, 3};
  EXPECT_EQ(TWGMakeClosedConic(o, axis, xaxis, 5, 1, c), TWG_OK);
  return {c, TWG_CURVE_CLOSED_CONIC};
}

TEST(GeomlibCurves, ACircleProjectsToAClosedConicOrDegeneratesEdgeOn) {
  // With y as its axis the circle stands upright on the XY plane, so its projection collapses to a
  // segment.
  const double z[3] = {0, 0, 1}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  TWG3DCurveHolder flat = Circle(z, x), edgeOn = Circle(y, x);
  TWG2DCurveHolder out{};
  int degenerate = 0;
  ASSERT_EQ(TWGProject3DCurveTo2D(flat, XYPlane(), &out, &degenerate), TWG_OK);
  EXPECT_EQ(degenerate, 0);
  ASSERT_EQ(out.type, TWG_2D_CLOSED_CONIC);
  double p[2];
  ASSERT_EQ(TWG2DCurveEval(out, M_PI / 2, p), TWG_OK);
  // A quarter turn from the center (1, 2, 3) with radius 5 gives (1, 7); the height of 3 is
  // dropped.
  EXPECT_NEAR(p[0], 1, 1e-12);
  EXPECT_NEAR(p[1], 7, 1e-12);
  TWGRelease2DCurve(&out);
  ASSERT_EQ(TWGProject3DCurveTo2D(edgeOn, XYPlane(), &out, &degenerate), TWG_OK);
  // An edge-on circle is reported through the flag, not the return code, and leaves no curve to
  // release.
  EXPECT_EQ(degenerate, 1);
  EXPECT_EQ(out.curve, nullptr);
  TWGRelease3DCurve(&flat);
  TWGRelease3DCurve(&edgeOn);
}

TEST(GeomlibCurves, CutsKeepTheCurveBetweenTheirParametersAndRefuseOthers) {
  struct Case {
    TWG2DCurveHolder curve;
    double t0, t1;
    bool ok;
  };
  auto *line = new TWG2DLine{{0, 0}, {1, 0}, 0, 10};
  auto *conic = new TWG2DConic{{0, 0}, {2, 0}, {0, 1}, 0, 2 * M_PI};
  auto *poly = new TWG2DPolyline{{0, 0, 1, 0, 1, 1, 2, 1}};
  TWG2DCurveHolder l{line, TWG_2D_LINE}, c{conic, TWG_2D_CLOSED_CONIC}, p{poly, TWG_2D_POLYLINE};
  // A cut of the closed conic may cross its seam: 5 to 7 passes 2 pi, about 6.28, but sweeps only
  // 2. From 0 to 7 is more than a full turn and is refused, as are an empty range and one running
  // past the line's end at 10.
  const Case cases[] = {{l, 2, 5, true},   {l, 5, 11, false},        {l, 3, 3, false},
                        {c, 5, 7, true},   {c, 0, 7, false},         {p, 0.5, 2.5, true},
                        {p, -1, 1, false}};
  for (const Case &k : cases) {
    TWG2DCurveHolder cut{};
    const int err = TWGCut2DCurve(k.curve, k.t0, k.t1, &cut);
    EXPECT_EQ(err == TWG_OK, k.ok) << int(k.curve.type) << " " << k.t0;
    if (err != TWG_OK) continue;
    double r0, r1, a[2], b[2], q[2];
    // The cut is asked for its own range, because it need not keep the parameters of the original.
    ASSERT_EQ(TWG2DCurveRange(cut, &r0, &r1), TWG_OK);
    ASSERT_EQ(TWG2DCurveEval(cut, r0, a), TWG_OK);
    ASSERT_EQ(TWG2DCurveEval(k.curve, k.t0, q), TWG_OK);
    EXPECT_NEAR(a[0], q[0], 1e-12);
    EXPECT_NEAR(a[1], q[1], 1e-12);
    ASSERT_EQ(TWG2DCurveEval(cut, r1, b), TWG_OK);
    ASSERT_EQ(TWG2DCurveEval(k.curve, k.t1, q), TWG_OK);
    EXPECT_NEAR(b[0], q[0], 1e-12);
    EXPECT_NEAR(b[1], q[1], 1e-12);
    TWGRelease2DCurve(&cut);
  }
  for (auto *h : {&l, &c, &p}) TWGRelease2DCurve(h);
}

TEST(GeomlibCurves, CopiesOfEveryLetterAreIndependent) {
  auto *poly = new TWG2DPolyline{{0, 0, 1, 0}};
  auto *closed = new TWG2DConic{{0, 0}, {1, 0}, {0, 1}, 0, 2 * M_PI};
  auto *b = new TWG2DBCurve{2, {0, 0, 1, 1}, {}, {0, 0, 1, 1}, 0, 1};
  for (TWG2DCurveHolder h : {TWG2DCurveHolder{poly, TWG_2D_POLYLINE}, TWG2DCurveHolder{closed, TWG_2D_CLOSED_CONIC},
                             TWG2DCurveHolder{b, TWG_2D_BCURVE}}) {
    TWG2DCurveHolder copy{};
    ASSERT_EQ(TWGCopy2DCurve(h, &copy), TWG_OK) << int(h.type);
    EXPECT_EQ(copy.type, h.type);
    EXPECT_NE(copy.curve, h.curve);
    double a[2], e[2];
    // The source is released before the copy is evaluated, so a copy that still shared its storage
    // would be reading freed memory.
    TWGRelease2DCurve(&h);
    ASSERT_EQ(TWG2DCurveEval(copy, 0.5, a), TWG_OK);
    ASSERT_EQ(TWG2DCurveEnds(copy, a, e), TWG_OK);
    TWGRelease2DCurve(&copy);
  }
  TWG2DCurveHolder unknown{poly, 'z'};
  TWG2DCurveHolder out{};
  EXPECT_NE(TWGCopy2DCurve(unknown, &out), TWG_OK);
}

}  // namespace

}  // namespace geomlib_curves_test
