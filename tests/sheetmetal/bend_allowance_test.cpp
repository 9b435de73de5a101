/*
 * Checks the numbers behind unfolding a bend, first as plain arithmetic and then on a modelled
 * bracket. The bracket test reads the bend's props, derives directions, axis and angle from the
 * faces, builds the develop transform from them and applies it to the far flange's vertices. The
 * distance those land at is compared with the allowance from the function that the table test
 * checks on its own. Refusals are tested by filling the outputs beforehand and finding them
 * unchanged.
 */
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/bend_region_geometry.h"
#include "sheetmetal_fixtures.h"

namespace bend_allowance_test {

namespace {

constexpr double kPi = 3.141592653589793;

// The angle is the opening between the flanges, so the sheet turns through pi - angle. The arc is
// (pi - angle) * (R + NF * T) and the setback tan((pi - angle) / 2) * (R + T): the obtuse row
// gives pi/3 * 2.4 and tan(pi/6) * 3. At angle 0 that tangent has no bound, and the row expects a
// setback of 0 instead.
struct AllowanceCase {
  const char *name;
  double R, NF, T, angle;
  double setback, arc;
};

TEST(BendAllowance, AllowanceAndSetbackTable) {
  const AllowanceCase cases[] = {
      {"right angle", 1, 0.5, 1, kPi / 2, 2.0, 2.35619449019},
      {"flat sheet", 1, 0.5, 1, kPi, 0.0, 0.0},
      {"folded back", 1, 0.5, 1, 0.0, 0.0, kPi * 1.5},
      {"zero radius", 0, 0.3, 2, kPi / 2, 2.0, kPi / 2 * 0.6},
      {"obtuse", 2, 0.4, 1, 2 * kPi / 3, std::tan(kPi / 6) * 3, kPi / 3 * 2.4},
  };
  for (const AllowanceCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Starting at -1 makes an output that was never written fail even in the rows that expect 0.
    double setback = -1, arc = -1;
    ASSERT_TRUE(TWSMComputeBendAllowanceAndSetback({.radius = c.R, .thickness = c.T, .neutralFactor = c.NF, .angle = c.angle}, &setback, &arc));
    EXPECT_NEAR(setback, c.setback, 1e-9);
    EXPECT_NEAR(arc, c.arc, 1e-9);
  }
}

TEST(BendAllowance, NegativeRadiusRefusedOutputsUntouched) {
  double setback = 42, arc = 43;
  // Zero is a valid radius in the table above, and the refusal has no tolerance below it: -1e-12
  // is enough.
  EXPECT_FALSE(TWSMComputeBendAllowanceAndSetback({.radius = -1e-12, .thickness = 1, .neutralFactor = 0.5, .angle = kPi / 2}, &setback, &arc));
  EXPECT_EQ(setback, 42);
  EXPECT_EQ(arc, 43);
}

TEST(BendAllowance, MinimumLengthClamp) {
  EXPECT_EQ(TWSMClampToMinimumLength(1e-8), 2e-6);
  EXPECT_EQ(TWSMClampToMinimumLength(0.0), 2e-6);
  EXPECT_EQ(TWSMClampToMinimumLength(-3.0), 2e-6);
  // Between the tolerance and the minimum length: folded as asked, the kernel makes the bend sharp.
  EXPECT_EQ(TWSMClampToMinimumLength(1.5e-8), 2e-6);
  EXPECT_EQ(TWSMClampToMinimumLength(1.999e-6), 2e-6);
  EXPECT_EQ(TWSMClampToMinimumLength(2e-6), 2e-6);
  EXPECT_EQ(TWSMClampToMinimumLength(5.0), 5.0);
}

// The x extent of a face's vertices after the transform.
void MovedExtent(QZ_tag_t face, const TWTmat &t, double *lo, double *hi, double *zlo, double *zhi) {
  *lo = *zlo = 1e9;
  *hi = *zhi = -1e9;
  for (QZ_tag_t v : kfix::Ask(QZ_FACE_ask_vertices, face)) {
    double p[3];
    // A gtest ASSERT can stand only in a function returning void, which is why the extents go out
    // through pointers.
    ASSERT_EQ(TWGetVertexPoint(v, p), 0);
    const TWPoint3 q = TWMathTransformPoint(t, TWPoint3{p[0], p[1], p[2]});
    *lo = std::min(*lo, q.x);
    *hi = std::max(*hi, q.x);
    *zlo = std::min(*zlo, q.z);
    *zhi = std::max(*zhi, q.z);
  }
}

TEST(BendDevelop, LBracketFlatLengthIsLegsPlusAllowance) {
  const smfix::LBracket l = smfix::MakeLBracket();
  int props = 0;
  // The props go into the geometry call by address and on into the transform, so they have to be
  // read from the bend first.
  ASSERT_EQ(TWSMGetSMProps(l.innerBend, &props), 0);
  ASSERT_TRUE(props & TWSM_PROPS_INNER_FACE);

  TAG_LIST side1, side2, bends;
  side1.add(l.innerFlat1);
  side2.add(l.innerFlat2);
  bends.add(l.innerBend);
  TWSMLinearEdgeSpan *S1 = nullptr, *S2 = nullptr, *S3 = nullptr;
  double D1[3], D2[3], N1[3], N2[3], P[3], A[3], angle = 0;
  ASSERT_EQ(TWSMComputeBendRegionGeometry(&side1, &side2, &bends, &props, &S1, &S2, &S3, D1, D2, N1, N2, P, A,
                                          &angle),
            0);
  // The bend lines lie where the inner cylinder meets the flats; the axis is their virtual sharp.
  EXPECT_NEAR(S1->start[0], 0, 1e-9);
  EXPECT_NEAR(S1->start[2], 1, 1e-9);
  EXPECT_NEAR(S2->start[0], 1, 1e-9);
  EXPECT_NEAR(S2->start[2], 2, 1e-9);
  EXPECT_NEAR(P[0], 1, 1e-9);
  EXPECT_NEAR(P[2], 1, 1e-9);
  EXPECT_NEAR(std::fabs(A[1]), 1, 1e-12);
  EXPECT_NEAR(angle, kPi / 2, 1e-9);
  EXPECT_NEAR(std::fabs(S3->end[1] - S3->start[1]), 10, 1e-9);

  const double R = 1, T = 1, NF = 0.5;
  TWTmat develop{};
  const TWDirection3 d1{D1[0], D1[1], D1[2]}, d2{D2[0], D2[1], D2[2]}, axis{A[0], A[1], A[2]};
  const TWPoint3 axisPoint{P[0], P[1], P[2]};
  // This call answers 1 for success, unlike the geometry call's 0. With the inner-face bit set in
  // props, R is taken as the inner radius.
  ASSERT_EQ(TWSMCreateBendDevelopTransform(&d1, &d2, &axisPoint, &axis, T, angle, R, props, NF, &develop), 1);

  double setback = 0, allowance = 0;
  ASSERT_TRUE(TWSMComputeBendAllowanceAndSetback({.radius = R, .thickness = T, .neutralFactor = NF, .angle = kPi / 2}, &setback, &allowance));
  double lo, hi, zlo, zhi;
  // The upright's end stands at z = 12, a leg of 10 above its bend line at z = 2. Unfolded it lies
  // at x = 2.356 + 10, which is 22.356 from the near end.
  MovedExtent(l.end2, develop, &lo, &hi, &zlo, &zhi);
  // The far end lands at leg + leg + allowance from the near end (x = -10), lying flat.
  EXPECT_NEAR(hi - (-10.0), 10 + 10 + allowance, 1e-9);
  EXPECT_NEAR(lo, hi, 1e-9);
  EXPECT_NEAR(zlo, 0, 1e-9);
  EXPECT_NEAR(zhi, 1, 1e-9);
  // The far flange's faces lie in the near flange's layers.
  MovedExtent(l.outerFlat2, develop, &lo, &hi, &zlo, &zhi);
  EXPECT_NEAR(zlo, 0, 1e-9);
  EXPECT_NEAR(zhi, 0, 1e-9);
  MovedExtent(l.innerFlat2, develop, &lo, &hi, &zlo, &zhi);
  EXPECT_NEAR(zlo, 1, 1e-9);
  // The far flange begins one allowance after the near bend line at x = 0.
  EXPECT_NEAR(lo, allowance, 1e-9);

  // The spans belong to the caller once the geometry call returns, and deleting one also clears
  // its pointer.
  TWSMDeleteLinearEdgeSpan(&S1);
  TWSMDeleteLinearEdgeSpan(&S2);
  TWSMDeleteLinearEdgeSpan(&S3);
  EXPECT_EQ(S1, nullptr);
}

TEST(BendDevelop, RefusesNegativeInnerRadius) {
  // An outer-face radius smaller than the thickness gives a negative inner radius.
  const TWDirection3 d1{-1, 0, 0}, d2{0, 0, 1}, axis{0, -1, 0};
  const TWPoint3 p{0, 0, 0};
  TWTmat out{};
  out.scale = 7;
  // Props of 0 mark an outer face, so the inner radius is 0.5 - 1.0 = -0.5.
  EXPECT_EQ(TWSMCreateBendDevelopTransform(&d1, &d2, &p, &axis, 1.0, kPi / 2, 0.5, 0, 0.5, &out), 0);
  EXPECT_EQ(out.scale, 7);
}

}  // namespace

}  // namespace bend_allowance_test
