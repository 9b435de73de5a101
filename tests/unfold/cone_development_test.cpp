#include "unfold/cone_development.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kAlpha = kPi / 6;
constexpr double kTight = 1e-9;

void ExpectPoint(const double p[3], double x, double y, double z, double tol = kTight) {
  EXPECT_NEAR(p[0], x, tol);
  EXPECT_NEAR(p[1], y, tol);
  EXPECT_NEAR(p[2], z, tol);
}

TEST(ConeApex, ASemiAngleBelowTheLimitIsACylinder) {
  const double P[3] = {1, 0, 5}, O[3] = {0, 0, 0}, D[3] = {0, 0, 1};
  double apex[3] = {7, 7, 7};
  ASSERT_EQ(TWSMComputeConeApex(P, O, D, 1e-8, apex), 1);
  ExpectPoint(apex, 0, 0, 5 - 1 / std::tan(1e-8), 1e-3);
  double untouched[3] = {7, 7, 7};
  EXPECT_EQ(TWSMComputeConeApex(P, O, D, 0.99e-8, untouched), 0);
  ExpectPoint(untouched, 7, 7, 7);
  // A 30 degree cone through (1, 0, 5): the apex sqrt 3 below the foot.
  ASSERT_EQ(TWSMComputeConeApex(P, O, D, kAlpha, apex), 1);
  ExpectPoint(apex, 0, 0, 5 - std::sqrt(3.0));
}

// The cone of the local development frame: apex at the origin, touching the flat z = 0 along +y,
// its axis in the y-z plane at the semi-angle from y.
struct LocalCone {
  double apex[3] = {0, 0, 0};
  double axis[3] = {0, std::cos(kAlpha), std::sin(kAlpha)};
};

TEST(ConeDevelopment, GeneratorsKeepTheirLengthAndTurnsScaleBySine) {
  const LocalCone c;
  double flat[3];
  // On the touching generator: x = apex.x at the slant distance.
  const double onReference[3] = {0, 10, 0};
  ASSERT_EQ(TWSMDevelopPointOfCone(onReference, c.apex, c.axis, kAlpha, flat), 1);
  ExpectPoint(flat, 0, 10, 0);
  // Half a turn round the axis: phi = pi sin(alpha) = pi / 2, on the +x side.
  const double opposite[3] = {0, 10 * std::cos(2 * kAlpha), 10 * std::sin(2 * kAlpha)};
  ASSERT_EQ(TWSMDevelopPointOfCone(opposite, c.apex, c.axis, kAlpha, flat), 1);
  ExpectPoint(flat, 10, 0, 0);
  // Turns run counter-clockwise from the reference generator up to a full turn: a quarter turn
  // develops at pi / 4, three quarters at 3 pi / 4.
  for (double turn : {kPi / 2, 3 * kPi / 2}) {
    // Rotate the reference point about the axis by the turn.
    const double a[3] = {c.axis[0], c.axis[1], c.axis[2]};
    const double p[3] = {0, 10, 0};
    const double along = p[1] * a[1];
    const double foot[3] = {along * a[0], along * a[1], along * a[2]};
    const double r[3] = {p[0] - foot[0], p[1] - foot[1], p[2] - foot[2]};
    const double ax[3] = {a[1] * r[2] - a[2] * r[1], a[2] * r[0] - a[0] * r[2], a[0] * r[1] - a[1] * r[0]};
    const double q[3] = {foot[0] + std::cos(turn) * r[0] + std::sin(turn) * ax[0],
                         foot[1] + std::cos(turn) * r[1] + std::sin(turn) * ax[1],
                         foot[2] + std::cos(turn) * r[2] + std::sin(turn) * ax[2]};
    ASSERT_EQ(TWSMDevelopPointOfCone(q, c.apex, c.axis, kAlpha, flat), 1);
    const double phi = std::atan2(flat[0], flat[1]);
    EXPECT_NEAR(phi, turn * std::sin(kAlpha), kTight) << turn;
    EXPECT_NEAR(std::hypot(flat[0], flat[1]), 10, kTight);
    EXPECT_EQ(flat[2], 0.0);
  }
}

TEST(ConeDevelopment, BendPointsAreTakenOnTheNeutralCone) {
  const LocalCone c;
  // A point of the outer face 10 up the generator: moved t - t k toward the axis first, it
  // develops at the neutral cone's slant distance from the neutral apex.
  const double outer[3] = {0, 10, 0};
  double flat[3], moved[3], neutralApex[3];
  ASSERT_EQ(TWSMUnfoldConeBendPoint(outer, c.apex, c.axis, kAlpha, 1.0, 0.5, flat), 1);
  ASSERT_EQ(TWSMOffsetPointTowardConeAxis(outer, c.apex, c.axis, kAlpha, 0.5, moved), 1);
  ExpectPoint(moved, 0, 10, 0.5);
  ASSERT_EQ(TWSMComputeConeApex(moved, c.apex, c.axis, kAlpha, neutralApex), 1);
  const double slant = std::sqrt(std::pow(moved[1] - neutralApex[1], 2) + std::pow(moved[2] - neutralApex[2], 2));
  EXPECT_NEAR(std::hypot(flat[0] - neutralApex[0], flat[1] - neutralApex[1]), slant, kTight);
  const double flatCylinder[3] = {0, 0, 1};
  EXPECT_EQ(TWSMUnfoldConeBendPoint(outer, c.apex, flatCylinder, 0.5e-8, 1.0, 0.5, flat), 0);
}

// The refold frame: the apex 10 back along -y from the frame origin, which lies on the touching
// generator; a flat angle theta is a turn of theta / sin(alpha) = 2 theta about the axis.
TEST(ConeMap, FlatAnglesTurnTwiceAsFarThenOffTheNeutralCone) {
  const double apex[3] = {0, -10, 0}, axis[3] = {0, std::cos(kAlpha), std::sin(kAlpha)};
  const double T = 1.0, K = 0.25, off = T - K * T;
  for (double theta : {0.0, 0.3, -0.3}) {
    SCOPED_TRACE(theta);
    const double L = 7;
    const double p[3] = {L * std::sin(theta), -10 + L * std::cos(theta), 0};
    double out[3];
    ASSERT_NE(TWSMMapFlatPointOntoCone(p, apex, axis, kAlpha, T, K, out), 0);
    const TWTmat turn = TWMathRotationTmat(TWPoint3{0, -10, 0}, TWVector3{axis[0], axis[1], axis[2]}, 2 * theta);
    const TWPoint3 q = TWMathTransformPoint(turn, TWPoint3{0, -10 + L, 0});
    // The outward normal on the touching generator is -z; it turns with the generator.
    const TWVector3 n = TWMathTransformVector(turn, TWVector3{0, 0, -1});
    ExpectPoint(out, q.x + off * n.x, q.y + off * n.y, q.z + off * n.z);
  }
}

TEST(ConeForm, OffsetMovesTheSurfaceAwayFromTheAxis) {
  for (double semi : {kAlpha, -kAlpha}) {
    SCOPED_TRACE(semi);
    const QZ_CONE_sf_t form{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 5, semi};
    QZ_CONE_sf_t out{};
    ASSERT_EQ(TWSMOffsetConeForm(&form, 0.5, &out), 1);
    EXPECT_NEAR(out.semi_angle, semi, kTight);
    // The reference point moves 0.5 along the outward normal: the radius at the location grows
    // by 0.5 / cos(semi).
    const double atOldLocation = out.radius - out.basis_set.location.coord[2] * std::tan(out.semi_angle);
    EXPECT_NEAR(atOldLocation, 5 + 0.5 / std::cos(semi), 1e-7);
  }
}

}  // namespace
