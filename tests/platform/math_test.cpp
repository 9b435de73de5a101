/*
 * Checks the transform type, its matrix conversions and the vector helpers against small cases
 * that can be followed by hand. A transform is built from a rotation, a translation or two frames,
 * then combined, inverted or converted, and mostly judged by where it sends a point. Points count
 * as rows, so in a product the first transform acts first. Functions that can fail report a status
 * or an error flag, which is checked before the result is used. Near the tolerances, values on
 * both sides of the limit are tried.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "math/status_codes.h"
#include "math/tolerances.h"
#include "math/tw_math.h"

namespace math_test {

namespace {

constexpr double kEps = 1e-12;

void ExpectPoint(const TWPoint3 &p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, kEps);
  EXPECT_NEAR(p.y, y, kEps);
  EXPECT_NEAR(p.z, z, kEps);
}

// Starts from the identity so that the matrix and scale are already valid and only the offset is
// set.
TWTmat Translation(double x, double y, double z) {
  TWTmat t = TWMathIdentityTmat();
  t.translation[0] = x;
  t.translation[1] = y;
  t.translation[2] = z;
  return t;
}

TEST(MathTmat, RecordLayoutIsFixed) {
  // All the values tell their places apart. Nine matrix doubles fill bytes 0 to 71, three
  // translation doubles 72 to 95, the scale 96 to 103, and the three flags take one byte each from
  // 104.
  TWTmat t = TWMathMakeTmat(TWMathIdentityMatrix3(), {7.0, 8.0, 9.0}, 2.5, 1, 2, 3);
  unsigned char bytes[sizeof(TWTmat)];
  std::memcpy(bytes, &t, sizeof t);
  double d;
  // Copying the bytes out avoids reading a double through a pointer of another type.
  std::memcpy(&d, bytes + 32, sizeof d);  // fifth matrix value
  EXPECT_EQ(d, 1.0);
  std::memcpy(&d, bytes + 72, sizeof d);
  EXPECT_EQ(d, 7.0);
  std::memcpy(&d, bytes + 88, sizeof d);
  EXPECT_EQ(d, 9.0);
  std::memcpy(&d, bytes + 96, sizeof d);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(bytes[104], 1);
  EXPECT_EQ(bytes[105], 2);
  EXPECT_EQ(bytes[106], 3);
}

TEST(MathTmat, ProductAppliesFirstArgumentFirst) {
  const TWTmat rot = TWMathRotationTmat({0, 0, 0}, {0, 0, 1}, tw::kPi / 2);
  const TWTmat move = Translation(1, 0, 0);
  // Rotate (1,0,0) to (0,1,0), then translate: (1,1,0).
  ExpectPoint(TWMathTransformPoint(TWMathTmatProduct(rot, move), {1, 0, 0}), 1, 1, 0);
  // Translate to (2,0,0), then rotate: (0,2,0).
  ExpectPoint(TWMathTransformPoint(TWMathTmatProduct(move, rot), {1, 0, 0}), 0, 2, 0);
  // A vector ignores the translation.
  const TWVector3 v = TWMathTransformVector(TWMathTmatProduct(rot, move), {1, 0, 0});
  EXPECT_NEAR(v.x, 0, kEps);
  EXPECT_NEAR(v.y, 1, kEps);
}

TEST(MathTmat, RotationAboutOffsetAxisIsRightHanded) {
  // The axis passes through x = 1 and has length 2: a half turn must take (2, 0, 0) to the origin
  // whatever that length is.
  const TWTmat r = TWMathRotationTmat({1, 0, 0}, {0, 0, 2}, tw::kPi);
  ExpectPoint(TWMathTransformPoint(r, {2, 0, 0}), 0, 0, 0);
  ExpectPoint(TWMathTransformPoint(r, {1, 0, 5}), 1, 0, 5);  // points on the axis stay
  const TWTmat q = TWMathRotationTmat({0, 0, 0}, {1, 0, 0}, tw::kPi / 2);
  ExpectPoint(TWMathTransformPoint(q, {0, 1, 0}), 0, 0, 1);  // y to z about x
  EXPECT_EQ(q.rotate, 1);
  EXPECT_EQ(q.reflect, 0);
  EXPECT_EQ(q.shear, 0);
  // An axis of zero length names no direction, so the result is the identity and not a matrix of
  // invalid numbers.
  EXPECT_TRUE(TWMathTmatIsIdentity(TWMathRotationTmat({0, 0, 0}, {0, 0, 0}, 1.0)));
}

TEST(MathTmat, InverseUndoesTransform) {
  TWTmat t = TWMathTmatProduct(TWMathRotationTmat({1, 2, 3}, {1, 1, 0}, 0.7), Translation(4, -5, 6));
  // Setting the scale after the product makes the inverse undo rotation, translation and scale
  // together.
  t.scale = 2.0;
  TWTmat inv{};
  ASSERT_EQ(TWMathTmatInverse(t, &inv), TW_OK);
  // Both orders are tried, since an error in the inverse translation could show in one product and
  // not as clearly in the other.
  EXPECT_TRUE(TWMathTmatIsIdentity(TWMathTmatProduct(t, inv)));
  EXPECT_TRUE(TWMathTmatIsIdentity(TWMathTmatProduct(inv, t)));
  const TWPoint3 p{0.3, -1.2, 9.0};
  const TWPoint3 back = TWMathTransformPoint(inv, TWMathTransformPoint(t, p));
  ExpectPoint(back, p.x, p.y, p.z);
}

TEST(MathTmat, InverseRefusesSingularTransforms) {
  TWTmat zeroScale = TWMathIdentityTmat();
  zeroScale.scale = 0.0;
  TWTmat flat = TWMathIdentityTmat();
  flat.matrix.m[2][2] = 0.0;
  // The offset 3 put in beforehand is what the last check looks for, to prove that a refused call
  // does not write its output.
  TWTmat out = Translation(1, 2, 3);
  EXPECT_EQ(TWMathTmatInverse(zeroScale, &out), TW_E_INVALIDARG);
  EXPECT_EQ(TWMathTmatInverse(flat, &out), TW_E_INVALIDARG);
  EXPECT_EQ(TWMathTmatInverse(TWMathIdentityTmat(), nullptr), TW_E_INVALIDARG);
  EXPECT_EQ(out.translation[2], 3.0);  // untouched on refusal
}

TEST(MathTmat, EqualityUsesPointTolerance) {
  const TWTmat a = Translation(1, 2, 3);
  EXPECT_TRUE(TWMathTmatsEqual(a, Translation(1 + 0.5 * tw::kPointTolerance, 2, 3)));
  EXPECT_FALSE(TWMathTmatsEqual(a, Translation(1 + 2 * tw::kPointTolerance, 2, 3)));
  // The flags do not take part in the comparison: transforms with the same numbers are equal
  // whatever their flags say.
  TWTmat flagged = a;
  flagged.shear = 1;
  EXPECT_TRUE(TWMathTmatsEqual(a, flagged));
  EXPECT_FALSE(TWMathTmatIsIdentity(a));
}

TEST(MathTmat, FrameToFrameCarriesOriginAndAxes) {
  int err = -1;
  // Each frame is given as an origin, an x direction and a vector in the xy plane. B has x along
  // world y and y along world -x, so its z is still world z, and (1, 2, 1), one step along A's y,
  // lands at (5 - 1, 0, 0).
  const TWTmat t = TWMathFrameToFrameTmat({1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {0, 1, 0}, {-1, 0, 0}, &err);
  EXPECT_EQ(err, 0);
  ExpectPoint(TWMathTransformPoint(t, {1, 1, 1}), 5, 0, 0);
  ExpectPoint(TWMathTransformPoint(t, {2, 1, 1}), 5, 1, 0);   // +x of A goes to +x of B
  ExpectPoint(TWMathTransformPoint(t, {1, 2, 1}), 4, 0, 0);   // +y of A goes to +y of B
  ExpectPoint(TWMathTransformPoint(t, {1, 1, 2}), 5, 0, 1);   // z follows the right hand
  // The xy vector need not be perpendicular to x.
  TWMathFrameToFrameTmat({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, &err);
  EXPECT_EQ(err, 0);
}

TEST(MathTmat, FrameToFrameReportsDegenerateFrames) {
  int err = 0;
  // The xy vector (2, 0, 0) is parallel to x and fixes no plane, so the error is set and the
  // identity returned; the second call fails on a zero x direction.
  const TWTmat t = TWMathFrameToFrameTmat({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, &err);
  EXPECT_EQ(err, 1);
  EXPECT_TRUE(TWMathTmatIsIdentity(t));
  TWMathFrameToFrameTmat({0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, &err);
  EXPECT_EQ(err, 1);
}

TEST(MathTmat, Matrix4RoundTripsAndKernelFormIsTranspose) {
  TWTmat t = TWMathTmatProduct(TWMathRotationTmat({0, 0, 0}, {0, 1, 1}, 1.1), Translation(3, 4, 5));
  t.scale = 0.5;
  double m[16], k[16];
  TWMathTmatToMatrix4(t, m);
  // The translation sits in the last row and is not multiplied by the scale: it is still 3, 4, 5
  // although the scale is 0.5.
  EXPECT_EQ(m[12], 3.0);
  EXPECT_EQ(m[13], 4.0);
  EXPECT_EQ(m[14], 5.0);
  EXPECT_EQ(m[15], 1.0);
  TWMathTmatToKernelMatrix(t, k);
  // The kernel form has rows and columns exchanged, so its translation lies in k[3], k[7] and
  // k[11].
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(k[4 * i + j], m[4 * j + i]);
  TWTmat back{}, kback{};
  ASSERT_EQ(TWMathTmatFromMatrix4(m, &back), TW_OK);
  ASSERT_EQ(TWMathTmatFromKernelMatrix(k, &kback), TW_OK);
  EXPECT_TRUE(TWMathTmatsEqual(back, t));
  EXPECT_TRUE(TWMathTmatsEqual(kback, t));
  // The scale is not stored apart in a 4 x 4 matrix and has to be recovered from its entries.
  EXPECT_NEAR(back.scale, 0.5, kEps);
  // Row form: p' = [p 1] m.
  const TWPoint3 p = TWMathTransformPoint(t, {1, 2, 3});
  EXPECT_NEAR(p.x, 1 * m[0] + 2 * m[4] + 3 * m[8] + m[12], kEps);
}

TEST(MathTmat, Matrix4RefusesProjectiveInput) {
  // The 0.5 in m[3] would make w depend on x, which this transform type cannot hold. A zero m[15]
  // is refused next, since w could not be divided out.
  double m[16] = {1, 0, 0, 0.5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  TWTmat out{};
  EXPECT_EQ(TWMathTmatFromMatrix4(m, &out), TW_E_INVALIDARG);
  m[3] = 0.0;
  m[15] = 0.0;
  EXPECT_EQ(TWMathTmatFromMatrix4(m, &out), TW_E_INVALIDARG);
  // With w = 2 the point (2, 0, 0) becomes (2 + 4) / 2 = 3 in x.
  m[15] = 2.0;
  m[12] = 4.0;
  ASSERT_EQ(TWMathTmatFromMatrix4(m, &out), TW_OK);
  ExpectPoint(TWMathTransformPoint(out, {2, 0, 0}), 3, 0, 0);  // w divided out
}

TEST(MathTmat, Matrix4RefusesNonFiniteEntriesAndSingularMatrices) {
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  struct Row {
    int at;
    double value;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // Entries 0, 5 and 10 lie on the diagonal, 12 and 14 in the translation, and 15 is w. The last
  // two rows are finite but flatten one axis, and 1e-13 counts as flat just as 0 does.
  for (Row r : {Row{0, nan}, {5, inf}, {10, -inf}, {12, nan}, {14, inf}, {15, inf}, {0, 0.0}, {5, 1e-13}}) {
    SCOPED_TRACE(r.at);
    double m[16];
    std::copy(identity, identity + 16, m);
    m[r.at] = r.value;
    TWTmat out = TWMathIdentityTmat();
    EXPECT_EQ(TWMathTmatFromMatrix4(m, &out), TW_E_INVALIDARG);
  }
  double mirrored[16];
  std::copy(identity, identity + 16, mirrored);
  // A mirror has a negative determinant but can be inverted, so a singularity test must look at
  // the size of the determinant and not its sign.
  mirrored[0] = -1;
  TWTmat out{};
  ASSERT_EQ(TWMathTmatFromMatrix4(mirrored, &out), TW_OK);
  ExpectPoint(TWMathTransformPoint(out, {2, 1, 0}), -2, 1, 0);
}

TEST(MathVector, ProductsLengthsAndAngles) {
  const TWVector3 x{1, 0, 0}, y{0, 2, 0};
  EXPECT_EQ(TWDot(x, y), 0.0);
  const TWVector3 z = TWCross(x, y);
  // The cross product is not normalised: lengths 1 and 2 at a right angle give 2.
  EXPECT_EQ(z.z, 2.0);
  EXPECT_EQ(TWMathLength({3, 4, 12}), 13.0);
  EXPECT_NEAR(TWMathAngle(x, y), tw::kPi / 2, kEps);
  EXPECT_NEAR(TWMathAngle(x, {-3, 0, 0}), tw::kPi, kEps);
  // An arc cosine would fail here: the cosine differs from 1 by about 5e-19, which a double cannot
  // hold, and the angle would come out as 0.
  EXPECT_NEAR(TWMathAngle(x, {1, 1e-9, 0}), 1e-9, 1e-15);  // accurate near 0
  EXPECT_EQ(TWMathAngle(x, {0, 0, 0}), 0.0);
}

TEST(MathVector, DirectionsAreUnitOrZero) {
  const TWDirection3 d = TWMathMakeDirection(0, 3, 4);
  EXPECT_NEAR(d.y, 0.6, kEps);
  EXPECT_NEAR(d.z, 0.8, kEps);
  // Squaring 1e-200 gives 1e-400, which underflows to 0, so a plain sum of squares would take this
  // vector for a zero one.
  const TWDirection3 tiny = TWMathMakeDirection(1e-200, 0, 0);  // no underflow to a zero length
  EXPECT_NEAR(tiny.x, 1.0, kEps);
  const TWDirection3 zero = TWMathMakeDirection(0, 0, 0);
  EXPECT_EQ(zero.x, 0.0);
  EXPECT_EQ(zero.y, 0.0);
  EXPECT_EQ(zero.z, 0.0);
}

TEST(MathVector, EqualityAndZeroTestsUseLinearTolerance) {
  struct Case {
    double dx;
    // The limit itself is outside: a difference of exactly 1e-8 already counts as unequal.
    int equal;
  } cases[] = {{0.0, 1}, {0.5e-8, 1}, {-0.9e-8, 1}, {1e-8, 0}, {2e-8, 0}};
  for (const Case &c : cases) {
    // Differences taken from 0 so that the boundary value is exact.
    EXPECT_EQ(TWMathVectorsEqual({0, 2, 3}, {c.dx, 2, 3}), c.equal) << c.dx;
    EXPECT_EQ(TWMathPointsEqual({1, 2, c.dx}, {1, 2, 0}), c.equal) << c.dx;
  }
  EXPECT_TRUE(TWMathIsZeroVector({1e-9, 0, 0}));
  EXPECT_FALSE(TWMathIsZeroVector({2e-8, 0, 0}));
}

}  // namespace

}  // namespace math_test
