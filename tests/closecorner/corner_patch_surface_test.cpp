// The two-bend corner patch: bends it refuses, the split angle the solver falls back on, and the
// patch surface for data in and out of range.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "closecorner/corner_control_2.h"
#include "closecorner/corner_geometry.h"
#include "kernel_fixtures.h"

namespace corner_patch_surface_test {

namespace {

constexpr double kPi = 3.141592653589793;

// Neither the patches nor the mitred layer sheets are made for bends of other radii or angles
// (beyond 1e-5), or for bends on different layers.
TEST(CornerPatches, BendsOfOtherRadiiAnglesOrLayersAreRefused) {
  const struct {
    double radiusB, angleB;
    int differentLayers;
  } cases[] = {{2 + 2e-5, kPi / 2, 0}, {2, kPi / 2 + 2e-5, 0}, {2, kPi / 2, 1}};
  for (const auto &c : cases) {
    CCloseCornerControl_2 control;
    control.RadiusA = 2;
    control.AngleA = kPi / 2;
    control.RadiusB = c.radiusB;
    control.AngleB = c.angleB;
    control.BendsOnDifferentLayers = c.differentLayers;
    EXPECT_EQ(control.CutCornerPatches(), TW_E_FAIL);
    EXPECT_EQ(control.BuildCornerLayerSheets(), TW_E_FAIL);
  }
}

TEST(CornerPatches, SplitAngleOutsideTheSweepFallsBack) {
  double phi = -1;
  TWSMSolveCornerPatchSplitAngle(2, 0.4, kPi / 4, kPi / 2, 4.71, &phi);
  EXPECT_GT(phi, 0);
  EXPECT_LT(phi, kPi / 2);
  // A width far beyond the bend puts the solver's answer past the sweep.
  TWSMSolveCornerPatchSplitAngle(2, 50, kPi / 4, kPi / 2, 4.71, &phi);
  EXPECT_DOUBLE_EQ(phi, 0.99 * kPi / 2);
}

TEST(CornerPatches, SurfaceOnlyForDataInRange) {
  TWSMCornerPatchSurfaceArgs args{.p0 = TWMathMakePoint(0, 0, 10),
                                  .p1 = TWMathMakePoint(0, 0, 0),
                                  .x = TWMathMakeVector(1, 0, 0),
                                  .y = TWMathMakeVector(0, 1, 0),
                                  .r0 = 2,
                                  .r1 = 4,
                                  .alpha = -kPi / 4,
                                  .beta = kPi / 2,
                                  .length = 3 * kPi / 2,
                                  .w = 0.4,
                                  .reference = TWMathMakePoint(0.2, 0, 0)};
  int surface = 0;
  ASSERT_EQ(TWSMCreateCornerPatchSurface(args, &surface), 0);
  EXPECT_TRUE(kfix::Alive(surface));
  QZ_ENTITY_delete(1, &surface);
  // No sweep (the bent curves would have no arcs), no width, a tilt out of range.
  for (auto change : {+[](TWSMCornerPatchSurfaceArgs *a) { a->beta = 0; },
                      +[](TWSMCornerPatchSurfaceArgs *a) { a->w = 0; },
                      +[](TWSMCornerPatchSurfaceArgs *a) { a->alpha = -2; }}) {
    TWSMCornerPatchSurfaceArgs bad = args;
    change(&bad);
    int none = 0;
    EXPECT_EQ(TWSMCreateCornerPatchSurface(bad, &none), 900);
    EXPECT_EQ(none, 0);
  }
}

}  // namespace

}  // namespace corner_patch_surface_test
