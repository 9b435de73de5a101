/*
 * Checks the vector, point, matrix and transform helpers against values worked out by hand.
 * Results are mostly compared exactly, and a tolerance is used just where a projection is
 * computed. Several outputs are filled with junk first, so a helper that leaves part of its result
 * unwritten is noticed. Some calls pass the same array as input and output, which the helpers have
 * to support.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/common.h"
#include "base/vector_values.h"

namespace vector_values_test {

namespace {

TEST(VectorValues, NormaliseLeavesShortVectorsUnchanged) {
  struct Case {
    double in[3];
    double out[3];
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{1e-9, 0, 0}, {1e-9, 0, 0}},
      {{1e-8, 0, 0}, {1e-8, 0, 0}},  // exactly the tolerance: not scaled
      {{3, 0, 4}, {0.6, 0, 0.8}},
      {{0, -2e-8, 0}, {0, -1, 0}},
  };
  for (const Case &c : cases) {
    // The nines show whether the helper writes its output even when it does not scale, as for the
    // zero vector.
    double out[3] = {9, 9, 9};
    EXPECT_EQ(TWNormaliseVector(out, c.in), out);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(out[i], c.out[i]) << c.in[0] << "," << c.in[1] << " [" << i << "]";
  }
  double v[3] = {0, 5, 0};
  TWNormaliseVector(v, v);  // in place
  EXPECT_EQ(v[1], 1.0);
}

// The return value is the distance from the point to its foot on the line, not the parameter along
// it: (3, 4, 7) lands on (3, 0, 7), which is 4 away.
TEST(VectorValues, ProjectionOntoLine) {
  double foot[3];
  EXPECT_NEAR(TWProjectPointOntoLine({3, 4, 7}, {0, 0, 7}, {1, 0, 0}, foot), 4.0, 1e-12);
  EXPECT_NEAR(foot[0], 3.0, 1e-12);
  EXPECT_NEAR(foot[1], 0.0, 1e-12);
  EXPECT_NEAR(foot[2], 7.0, 1e-12);
  // P on the origin: the origin and 0, whatever the direction (even a zero one).
  EXPECT_EQ(TWProjectPointOntoLine({1, 2, 3}, {1, 2, 3}, {0, 0, 0}, foot), 0.0);
  EXPECT_EQ(foot[0], 1.0);
  EXPECT_EQ(foot[1], 2.0);
  EXPECT_EQ(foot[2], 3.0);
  // A point behind the origin projects to a negative parameter.
  EXPECT_NEAR(TWProjectPointOntoLine({-2, 1, 0}, {0, 0, 0}, {0.6, 0.8, 0}, foot), 2.2, 1e-12);
  // The parameter is -2 * 0.6 + 1 * 0.8 = -0.4, so the foot is (-0.24, -0.32, 0). The point is
  // then (1.76, 1.32) away from it, which gives the 2.2.
  EXPECT_NEAR(foot[0], -0.24, 1e-12);
  EXPECT_NEAR(foot[1], -0.32, 1e-12);
}

TEST(VectorValues, VectorBetweenPointsIsAMinusB) {
  const double a[3] = {5, 1, 0}, b[3] = {2, 3, -1};
  TWVector3 v;
  EXPECT_EQ(TWVectorBetweenPoints(&v, a, b), &v);
  EXPECT_EQ(v.x, 3.0);
  EXPECT_EQ(v.y, -2.0);
  EXPECT_EQ(v.z, 1.0);
  EXPECT_EQ(TWDistanceBetweenPoints(2, 3, -1, 5, 1, 0), TWVectorLength(&v.x));
}

TEST(VectorValues, IdentityTmatDiffersFromDefaultMade) {
  TWTmat id, def;
  // The fill pattern makes any byte that the initialisers skip show up as non-zero below.
  std::memset(&id, 0xAB, sizeof id);
  std::memset(&def, 0xAB, sizeof def);
  TWInitIdentityTmat(&id);
  TWMakeDefaultTmat(&def);
  unsigned char bytes[sizeof(TWTmat)];
  double d;
  std::memcpy(bytes, &id, sizeof id);
  // Offset 96 is the value after twelve 8-byte doubles, and it has to be 1 for an identity.
  std::memcpy(&d, bytes + 96, sizeof d);
  EXPECT_EQ(d, 1.0);
  std::memcpy(&d, bytes + 0, sizeof d);
  EXPECT_EQ(d, 1.0);
  std::memcpy(&d, bytes + 64, sizeof d);  // ninth matrix value
  EXPECT_EQ(d, 1.0);
  EXPECT_EQ(bytes[104] | bytes[105] | bytes[106], 0);
  EXPECT_TRUE(TWMathTmatIsIdentity(id));

  std::memcpy(bytes, &def, sizeof def);
  // The check ends at byte 106, the last one the identity test above also reads; nothing is
  // claimed about bytes after it.
  for (int i = 0; i < 107; ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
  EXPECT_FALSE(TWMathTmatIsIdentity(def));
}

TEST(VectorValues, MakersAndCopies) {
  TWPoint3 unset;
  TWMakeUnsetPoint(&unset);
  EXPECT_EQ(unset.x, 1e30);
  EXPECT_EQ(unset.z, 1e30);

  const double xyz[3] = {0, 0, -7};
  TWDirection3 d;
  TWMakeDirectionFromXYZ(&d, xyz);
  EXPECT_EQ(d.z, -1.0);

  TWVector3 v{1, -2, 3}, s1, s2;
  TWScaleVector(&s1, 2.0, &v);
  TWScaleVectorBy(&s2, &v, 2.0);
  EXPECT_EQ(s1.y, -4.0);
  EXPECT_TRUE(TWVectorsEqual(&s1, &s2));
  // Equality allows for the linear tolerance, so half of it in one coordinate still counts as
  // equal.
  TWVector3 close{s1.x, s1.y, s1.z + 0.5 * tw::kLinearTolerance};
  EXPECT_TRUE(TWVectorsEqual(&s1, &close));
  EXPECT_FALSE(TWVectorsEqual(&s1, &v));

  double a[3] = {1, 2, 3};
  TWScaleXYZ(a, a, 3.0);
  EXPECT_EQ(a[2], 9.0);
  TWNegateXYZ(a, a);
  EXPECT_EQ(a[0], -3.0);
  double c[3];
  TWAssignXYZ(c, a);
  EXPECT_EQ(c[1], -6.0);
  TWZeroXYZ(c);
  EXPECT_EQ(c[0] + c[1] + c[2], 0.0);

  TWMatrix3 z, id;
  TWMakeZeroMatrix3(&z);
  TWInitIdentityMatrix3(&id);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(z.m[i][j], 0.0);
      EXPECT_EQ(id.m[i][j], i == j ? 1.0 : 0.0);
    }
}

}  // namespace

}  // namespace vector_values_test
