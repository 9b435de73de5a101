#include "unfold/frame_sequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace frame_sequence_test {

namespace {

constexpr double kPi = 3.141592653589793;

double Dist(const TWPoint3 &a, const TWPoint3 &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

TEST(FrameSequence, HingedWithOneOrTwoRungsIsOneIdentityFrame) {
  for (int n : {1, 2}) {
    TWFrameSequence s;
    s.mode = TWFrameModeHinged;
    for (int i = 0; i < n; ++i) s.AddRung(TWPoint3{double(i), 0, 0}, TWPoint3{double(i), 5, 0});
    ASSERT_EQ(s.Build(), 1);
    ASSERT_EQ(s.GetFrameCount(), 1);
    TWTmat last;
    ASSERT_EQ(s.GetLastFrame(&last), 1);
    EXPECT_TRUE(TWMathTmatIsIdentity(last));
  }
  TWFrameSequence empty;
  empty.mode = TWFrameModeHinged;
  ASSERT_EQ(empty.Build(), 1);
  TWTmat none;
  EXPECT_EQ(empty.GetLastFrame(&none), 0);
}

// Two facets that fold almost flat back onto each other: the turn is the small angle between
// them, not nearly pi.
TEST(FrameSequence, NearlyOppositeFacetNormalsTurnALittle) {
  const double fold = 0.02;  // the facets' normals are pi - 0.02 apart
  TWFrameSequence s;
  s.mode = TWFrameModeHinged;
  s.AddRung(TWPoint3{-1, 0, 0}, TWPoint3{-1, 5, 0});
  s.AddRung(TWPoint3{0, 0, 0}, TWPoint3{0, 5, 0});
  s.AddRung(TWPoint3{-std::cos(fold), 0, std::sin(fold)}, TWPoint3{-std::cos(fold), 5, std::sin(fold)});
  ASSERT_EQ(s.Build(), 1);
  ASSERT_EQ(s.GetFrameCount(), 2);
  TWTmat last;
  ASSERT_EQ(s.GetLastFrame(&last), 1);
  // The turn about the hinge is 0.02 (either way): the far rung moves by twice sin(0.01).
  const TWPoint3 moved = TWMathTransformPoint(last, TWPoint3{-std::cos(fold), 0, std::sin(fold)});
  EXPECT_NEAR(Dist(moved, TWPoint3{-std::cos(fold), 0, std::sin(fold)}), 2 * std::sin(fold / 2), 1e-12);
}

TEST(FrameSequence, TwoTrianglesStayAndTheFinalRotationLaysThemOnXY) {
  // A tilted strip whose first triangle's normal points down (negative z).
  TWFrameSequence s;
  s.mode = TWFrameModeTriangles;
  const TWPoint3 f0{0, 0, 0}, f1{1, 0, 1}, s0{0, 2, 0}, s1{1, 2, 1};
  s.AddRung(f0, s0);
  s.AddRung(f1, s1);
  ASSERT_EQ(s.Build(), 1);
  ASSERT_EQ(s.GetFrameCount(), 2);
  TWTmat stored, frame;
  ASSERT_EQ(s.GetStoredFrame(0, &stored), 1);
  for (const TWPoint3 &p : {f0, f1, s0}) EXPECT_LT(Dist(TWMathTransformPoint(stored, p), p), 1e-12);
  ASSERT_EQ(s.GetFrame(0, &frame), 1);
  EXPECT_TRUE(TWMathTmatsEqual(frame, TWMathTmatProduct(stored, s.finalTransform)));
  // Normal of triangle 0 is (f1 - f0) x (s0 - f0) = (1, 0, 1) x (0, 2, 0): (-2, 0, 2) / |.|, z
  // positive here; either way the laid-out strip is flat on z = 0 with its normal on +z.
  for (const TWPoint3 &p : {f0, f1, s0, s1}) EXPECT_NEAR(TWMathTransformPoint(frame, p).z, 0, 1e-12);
  const TWVector3 n = TWMathTransformVector(s.finalTransform, TWVector3{-1 / std::sqrt(2.0), 0, 1 / std::sqrt(2.0)});
  EXPECT_NEAR(n.z, 1, 1e-12);

  // Turned over, the first normal points down; the final transform still lands it on +z.
  TWFrameSequence down;
  down.mode = TWFrameModeTriangles;
  down.AddRung(f0, TWPoint3{1, 0, 1});
  down.AddRung(s0, s1);
  ASSERT_EQ(down.Build(), 1);
  ASSERT_LT(down.normals.data[0].z, 0);
  const TWVector3 flipped{-down.normals.data[0].x, -down.normals.data[0].y, -down.normals.data[0].z};
  EXPECT_NEAR(TWMathTransformVector(down.finalTransform, flipped).z, 1, 1e-12);
  TWTmat laid;
  ASSERT_EQ(down.GetFrame(1, &laid), 1);
  for (const TWPoint3 &p : {f0, s0, s1}) EXPECT_NEAR(TWMathTransformPoint(laid, p).z, 0, 1e-12);
}

TEST(FrameSequence, AStripSquareToYGetsXForItsFirstAxis) {
  // The first triangle lies in the plane y = 0: Z along y, so y x Z gives no direction.
  TWFrameSequence s;
  s.mode = TWFrameModeTriangles;
  s.AddRung(TWPoint3{0, 0, 0}, TWPoint3{1, 0, 0});
  s.AddRung(TWPoint3{0, 0, 1}, TWPoint3{1, 0, 1});
  ASSERT_EQ(s.Build(), 1);
  const TWVector3 x = TWMathTransformVector(s.finalTransform, TWVector3{1, 0, 0});
  EXPECT_NEAR(x.x, 1, 1e-12);
  TWTmat frame;
  ASSERT_EQ(s.GetLastFrame(&frame), 1);
  for (const TWPoint3 &p : {TWPoint3{0, 0, 1}, TWPoint3{1, 0, 1}}) {
    const TWPoint3 q = TWMathTransformPoint(frame, p);
    EXPECT_NEAR(q.z, 0, 1e-12);
    EXPECT_FALSE(std::isnan(q.x));
  }
}

TEST(FrameSequence, RailsOnACylinderLayFlatKeepingTheirChords) {
  // Radius 2 over 90 degrees every 10 degrees, the rails 5 apart along the axis y.
  TWFrameSequence s;
  s.mode = TWFrameModeTriangles;
  std::vector<TWPoint3> first, second;
  for (int i = 0; i <= 9; ++i) {
    const double a = i * kPi / 18;
    first.push_back(TWPoint3{2 * std::sin(a), 0, 2 * std::cos(a)});
    second.push_back(TWPoint3{2 * std::sin(a), 5, 2 * std::cos(a)});
    s.AddRung(first.back(), second.back());
  }
  ASSERT_EQ(s.Build(), 1);
  ASSERT_EQ(s.GetFrameCount(), 18);
  // Rung j + 1 of each rail is the new vertex of triangles 2j and 2j + 1.
  std::vector<TWPoint3> flatFirst{}, flatSecond{};
  TWTmat f;
  ASSERT_EQ(s.GetFrame(0, &f), 1);
  flatFirst.push_back(TWMathTransformPoint(f, first[0]));
  flatSecond.push_back(TWMathTransformPoint(f, second[0]));
  for (int j = 0; j < 9; ++j) {
    ASSERT_EQ(s.GetFrame(2 * j, &f), 1);
    flatFirst.push_back(TWMathTransformPoint(f, first[j + 1]));
    ASSERT_EQ(s.GetFrame(2 * j + 1, &f), 1);
    flatSecond.push_back(TWMathTransformPoint(f, second[j + 1]));
  }
  const double z = flatFirst[0].z;
  for (int j = 0; j < 10; ++j) {
    EXPECT_NEAR(flatFirst[j].z, z, 1e-9);
    EXPECT_NEAR(flatSecond[j].z, z, 1e-9);
    EXPECT_NEAR(Dist(flatFirst[j], flatSecond[j]), 5, 1e-9);
  }
  for (int j = 0; j + 1 < 10; ++j) {
    EXPECT_NEAR(Dist(flatFirst[j], flatFirst[j + 1]), 4 * std::sin(5 * kPi / 180), 1e-9) << j;
    EXPECT_NEAR(Dist(flatSecond[j], flatSecond[j + 1]), 0.34862297, 1e-8) << j;
  }
  // Laid out straight: the first rail is one line.
  const double run = Dist(flatFirst[0], flatFirst[9]);
  EXPECT_NEAR(run, 9 * 4 * std::sin(5 * kPi / 180), 1e-9);
}

TEST(FrameSequence, NearestFrameCountsDegenerateTrianglesAsZeroAndKeepsTies) {
  TWFrameSequence s;
  s.mode = TWFrameModeTriangles;
  s.AddRung(TWPoint3{0, 0, 0}, TWPoint3{0, 1, 0});
  s.AddRung(TWPoint3{1, 0, 0}, TWPoint3{1, 1, 0});
  s.AddRung(TWPoint3{2, 0, 0}, TWPoint3{2, 1, 0});
  ASSERT_EQ(s.Build(), 1);
  int index = -2;
  // Above the shared diagonal of triangles 0 and 1: equally near both, the first is kept.
  const TWPoint3 onDiagonal{0.5, 0.5, 3};
  ASSERT_EQ(TWFindNearestFrame(onDiagonal, &s, &index), 1);
  EXPECT_EQ(index, 0);
  const TWPoint3 overThird{1.8, 0.2, 1};
  ASSERT_EQ(TWFindNearestFrame(overThird, &s, &index), 1);
  EXPECT_EQ(index, 2);
  double d = -1;
  ASSERT_EQ(s.GetDistanceToTriangle(overThird, 2, &d), 1);
  EXPECT_NEAR(d, 1, 1e-12);

  // Collapse the last triangle: its distance counts as 0.0 and it wins, the answer then 0.
  s.second.data[2] = TWPoint3{1, 1, 0};
  int degenerate = -2;
  const TWPoint3 far{0.2, 0.8, 5};
  EXPECT_EQ(TWFindNearestFrame(far, &s, &degenerate), 0);
  EXPECT_EQ(degenerate, 3);
}

}  // namespace

}  // namespace frame_sequence_test
