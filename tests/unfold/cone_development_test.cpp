#include "unfold/cone_development.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "cone_fixtures.h"
#include "sheetmetal_fixtures.h"
#include "kernel_fixtures.h"
#include "base/tw_vectors.h"
#include "moniker/fab_accessors.h"

namespace cone_development_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kAlpha = kPi / 6;
constexpr double kTight = 1e-9;

void ExpectPoint(const TWPoint3 &p, double x, double y, double z, double tol = kTight) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

TEST(ConeApex, ASemiAngleBelowTheLimitIsACylinder) {
  const TWPoint3 P{1, 0, 5}, O{0, 0, 0};
  const TWVector3 D{0, 0, 1};
  TWPoint3 apex{7, 7, 7};
  ASSERT_EQ(TWSMComputeConeApex(P, O, D, 1e-8, &apex), 1);
  ExpectPoint(apex, 0, 0, 5 - 1 / std::tan(1e-8), 1e-3);
  TWPoint3 untouched{7, 7, 7};
  EXPECT_EQ(TWSMComputeConeApex(P, O, D, 0.99e-8, &untouched), 0);
  ExpectPoint(untouched, 7, 7, 7);
  // A 30 degree cone through (1, 0, 5): the apex sqrt 3 below the foot.
  ASSERT_EQ(TWSMComputeConeApex(P, O, D, kAlpha, &apex), 1);
  ExpectPoint(apex, 0, 0, 5 - std::sqrt(3.0));
}

// The cone of the local development frame: apex at the origin, touching the flat z = 0 along +y,
// its axis in the y-z plane at the semi-angle from y.
struct LocalCone {
  TWPoint3 apex{0, 0, 0};
  TWVector3 axis{0, std::cos(kAlpha), std::sin(kAlpha)};
};

TEST(ConeDevelopment, GeneratorsKeepTheirLengthAndTurnsScaleBySine) {
  const LocalCone c;
  TWPoint3 flat{};
  // On the touching generator: x = apex.x at the slant distance.
  const TWPoint3 onReference{0, 10, 0};
  ASSERT_EQ(TWSMDevelopPointOfCone(onReference, c.apex, c.axis, kAlpha, &flat), 1);
  ExpectPoint(flat, 0, 10, 0);
  // Half a turn round the axis: phi = pi sin(alpha) = pi / 2, on the +x side.
  const TWPoint3 opposite{0, 10 * std::cos(2 * kAlpha), 10 * std::sin(2 * kAlpha)};
  ASSERT_EQ(TWSMDevelopPointOfCone(opposite, c.apex, c.axis, kAlpha, &flat), 1);
  ExpectPoint(flat, 10, 0, 0);
  // Turns run counter-clockwise from the reference generator up to a full turn: a quarter turn
  // develops at pi / 4, three quarters at 3 pi / 4.
  for (double turn : {kPi / 2, 3 * kPi / 2}) {
    // Rotate the reference point about the axis by the turn.
    const double a[3] = {c.axis.x, c.axis.y, c.axis.z};
    const double p[3] = {0, 10, 0};
    const double along = p[1] * a[1];
    const double foot[3] = {along * a[0], along * a[1], along * a[2]};
    const double r[3] = {p[0] - foot[0], p[1] - foot[1], p[2] - foot[2]};
    const double ax[3] = {a[1] * r[2] - a[2] * r[1], a[2] * r[0] - a[0] * r[2], a[0] * r[1] - a[1] * r[0]};
    const TWPoint3 q{foot[0] + std::cos(turn) * r[0] + std::sin(turn) * ax[0],
                     foot[1] + std::cos(turn) * r[1] + std::sin(turn) * ax[1],
                     foot[2] + std::cos(turn) * r[2] + std::sin(turn) * ax[2]};
    ASSERT_EQ(TWSMDevelopPointOfCone(q, c.apex, c.axis, kAlpha, &flat), 1);
    const double phi = std::atan2(flat.x, flat.y);
    EXPECT_NEAR(phi, turn * std::sin(kAlpha), kTight) << turn;
    EXPECT_NEAR(std::hypot(flat.x, flat.y), 10, kTight);
    EXPECT_EQ(flat.z, 0.0);
  }
}

TEST(ConeDevelopment, BendPointsAreTakenOnTheNeutralCone) {
  const LocalCone c;
  // A point of the outer face 10 up the generator: moved t - t k toward the axis first, it
  // develops at the neutral cone's slant distance from the neutral apex.
  const TWPoint3 outer{0, 10, 0};
  TWPoint3 flat{}, moved{}, neutralApex{};
  ASSERT_EQ(TWSMUnfoldConeBendPoint(outer, c.apex, c.axis, kAlpha, 1.0, 0.5, &flat), 1);
  ASSERT_EQ(TWSMOffsetPointTowardConeAxis(outer, c.apex, c.axis, kAlpha, 0.5, &moved), 1);
  ExpectPoint(moved, 0, 10, 0.5);
  ASSERT_EQ(TWSMComputeConeApex(moved, c.apex, c.axis, kAlpha, &neutralApex), 1);
  const double slant = std::sqrt(std::pow(moved.y - neutralApex.y, 2) + std::pow(moved.z - neutralApex.z, 2));
  EXPECT_NEAR(std::hypot(flat.x - neutralApex.x, flat.y - neutralApex.y), slant, kTight);
  const TWVector3 flatCylinder{0, 0, 1};
  EXPECT_EQ(TWSMUnfoldConeBendPoint(outer, c.apex, flatCylinder, 0.5e-8, 1.0, 0.5, &flat), 0);
}

// The refold frame: the apex 10 back along -y from the frame origin, which lies on the touching
// generator; a flat angle theta is a turn of theta / sin(alpha) = 2 theta about the axis.
TEST(ConeMap, FlatAnglesTurnTwiceAsFarThenOffTheNeutralCone) {
  const TWPoint3 apex{0, -10, 0};
  const TWVector3 axis{0, std::cos(kAlpha), std::sin(kAlpha)};
  const double T = 1.0, K = 0.25, off = T - K * T;
  for (double theta : {0.0, 0.3, -0.3}) {
    SCOPED_TRACE(theta);
    const double L = 7;
    const TWPoint3 p{L * std::sin(theta), -10 + L * std::cos(theta), 0};
    TWPoint3 out{};
    ASSERT_NE(TWSMMapFlatPointOntoCone(p, apex, axis, kAlpha, T, K, &out), 0);
    const TWTmat turn = TWMathRotationTmat(TWPoint3{0, -10, 0}, axis, 2 * theta);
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

namespace {

TEST(ConeBracket, FixtureShape) {
  const conefix::ConeBracket c = conefix::MakeConeBracket();
  EXPECT_NEAR(kfix::Volume(c.body), 150 * kPi + 800, 1e-5);
  for (QZ_tag_t f : {c.outerFlat1, c.innerFlat1, c.outerBend, c.innerBend, c.outerFlat2, c.innerFlat2}) EXPECT_NE(f, 0);
  int props = 0;
  EXPECT_EQ(TWSMGetSMProps(c.outerBend, &props), 0);
  EXPECT_TRUE(props & TWSMFABPropOuter) << props;
}

}  // namespace

namespace {

TWPoint3 At(double s, double psi, double n) {
  double p[3];
  conefix::ConePoint(s, psi, n, p);
  return TWPoint3{p[0], p[1], p[2]};
}

void ExpectNear(const TWPoint3 &a, const TWPoint3 &b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// From flange 1 the developed bend is a sector of pi / 2 sin(pi / 6) = pi / 4 about the apex:
// flange 2's neutral bend line lands in flange 1's neutral plane turned by pi / 4 towards +y,
// and the flange itself beyond it.
TEST(ConicalUnfold, LaysFlangeTwoIntoFlangeOnesPlaneAboutTheApex) {
  const conefix::ConeBracket c = conefix::MakeConeBracket();
  TAG_LIST stationary, moving, bends;
  stationary.add(c.outerFlat1);
  moving.add(c.outerFlat2);
  bends.add(c.outerBend);
  const TWTmat identity = TWMathIdentityTmat();
  double angle = 0;
  TWTmat M;
  PartOutcome out;
  ASSERT_TRUE(
      TWSMComputeConicalBendUnfoldTransform(&out, &stationary, &moving, &bends, &identity, 1.0, 0.5, &angle, &M)
          .Success());
  EXPECT_TRUE(out.Success());
  EXPECT_NEAR(angle, kPi / 2, 1e-9);
  const TWVector3 g0 = TWMathPointDifference(At(1, 0, 0), TWPoint3{0, 0, 0}), y{0, 1, 0};
  const double h = std::sqrt(0.5);
  for (double s : {20.0, 30.0, 40.0}) {
    SCOPED_TRACE(s);
    // The neutral bend line of flange 2 and a point 20 out on flange 2's neutral plane.
    const TWPoint3 line = TWMathTransformPoint(M, At(s, kPi / 2, 0));
    ExpectNear(line, TWPoint3{s * (h * g0.x + h * y.x), s * (h * g0.y + h * y.y), s * (h * g0.z + h * y.z)});
    const TWPoint3 onFlange = At(s, kPi / 2, 0);
    const TWPoint3 out20 = TWMathTransformPoint(M, TWPoint3{onFlange.x - 20, onFlange.y, onFlange.z});
    const TWVector3 onward{-h * g0.x + h * y.x, -h * g0.y + h * y.y, -h * g0.z + h * y.z};
    ExpectNear(out20, TWPoint3{line.x + 20 * onward.x, line.y + 20 * onward.y, line.z + 20 * onward.z});
  }
  // Flange 2's outer face lands on flange 1's outer plane: its normal turns onto flange 1's.
  const TWVector3 n2 = TWMathTransformVector(M, TWVector3{0, std::cos(kAlpha), -std::sin(kAlpha)});
  EXPECT_NEAR(n2.x, std::cos(kAlpha), 1e-9);
  EXPECT_NEAR(n2.y, 0, 1e-9);
  EXPECT_NEAR(n2.z, -std::sin(kAlpha), 1e-9);
}

TEST(ConicalUnfold, ABendOffTheConeFails) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TAG_LIST stationary, moving, bends;
  stationary.add(l.outerFlat1);
  moving.add(l.outerFlat2);
  bends.add(l.outerBend);  // a cylinder
  const TWTmat identity = TWMathIdentityTmat();
  double angle = 0;
  TWTmat M;
  PartOutcome out;
  EXPECT_EQ(TWSMComputeConicalBendUnfoldTransform(&out, &stationary, &moving, &bends, &identity, 1.0, 0.5, &angle, &M)
                .GetStatus(),
            static_cast<int32_t>(0x80004005));
  EXPECT_EQ(out.GetStatus(), static_cast<int32_t>(0x80004005));
}

// After the set-up the cone and its apex are in the refold frame, slid along it until the apex
// lies on its y axis; the apex is the one of the carried cone.
TEST(ConeRefold, SetUpPutsTheApexOnTheFramesYAxis) {
  const conefix::ConeBracket c = conefix::MakeConeBracket();
  int attribute = 0, props = 0;
  ASSERT_TRUE(TWSMHasSMBendAttribute(c.outerBend, &attribute));
  ASSERT_EQ(TWSMGetSMProps(c.outerBend, &props), 0);
  const TWTmat identity = TWMathIdentityTmat();
  ASSERT_EQ(TWSMSetBendConeData(c.outerBend, attribute, props, 1.0, 0.5, &identity), 1);
  const TWTmat frame = TWMathTmatProduct(TWMathRotationTmat(TWPoint3{1, 2, 3}, TWVector3{0, 1, 1}, 0.7),
                                         TWTmat{TWMathIdentityMatrix3(), {4, -2, 1}, 1.0, 0, 0, 0, {}});
  QZ_CONE_sf_t cone{};
  TWPoint3 apex{9, 9, 9};
  ASSERT_NE(TWSMSetupConicalBendRefold(c.outerBend, &frame, &cone, &apex), 0);
  EXPECT_NEAR(apex.x, 0, 1e-9);
  EXPECT_NEAR(apex.z, 0, 1e-9);
  // The neutral apex at the origin, carried by the frame, keeps its y.
  EXPECT_NEAR(apex.y, TWMathTransformPoint(frame, TWPoint3{0, 0, 0}).y, 1e-9);
  const TWPoint3 location = TWPointFrom(cone.basis_set.location);
  const TWPoint3 onCone = location + cone.radius * TWVectorFrom(cone.basis_set.ref_direction);
  TWPoint3 again{};
  ASSERT_EQ(TWSMComputeConeApex(onCone, location, TWVectorFrom(cone.basis_set.axis), cone.semi_angle, &again), 1);
  ExpectPoint(again, apex.x, apex.y, apex.z);
}

TEST(ConeData, StoredConeFollowsThePlacementButKeepsItsSize) {
  const conefix::ConeBracket c = conefix::MakeConeBracket();
  int attribute = 0, props = 0;
  ASSERT_TRUE(TWSMHasSMBendAttribute(c.innerBend, &attribute));
  ASSERT_EQ(TWSMGetSMProps(c.innerBend, &props), 0);
  TWPoint3 location{};
  TWVector3 axis{}, reference{};
  double radius = 0, semi = 0;
  ASSERT_EQ(TWSMGetConeOfFace(c.innerBend, &location, &axis, &reference, &radius, &semi), 1);
  // The inner face with t k no more than 1e-8 stores its own cone; a placement turning a
  // quarter about x and shifting moves location and directions only.
  const TWTmat placement = TWMathTmatProduct(TWMathRotationTmat(TWPoint3{0, 0, 0}, TWVector3{1, 0, 0}, kPi / 2),
                                             TWTmat{TWMathIdentityMatrix3(), {5, 6, 7}, 1.0, 0, 0, 0, {}});
  ASSERT_EQ(TWSMSetBendConeData(c.innerBend, attribute, props, 1.0, 1e-8, &placement), 1);
  TWSMConeData stored{};
  ASSERT_EQ(TWSMFABAttrGetConeData(&attribute, &stored), 0);
  EXPECT_NEAR(stored.halfAngle, semi, 1e-12);
  EXPECT_NEAR(stored.baseRadius, radius, 1e-12);
  const TWPoint3 loc = TWMathTransformPoint(placement, location);
  const TWVector3 ax = TWMathTransformVector(placement, axis);
  ExpectNear(TWPoint3{stored.apex[0], stored.apex[1], stored.apex[2]}, loc);
  ExpectNear(TWPoint3{stored.axis[0], stored.axis[1], stored.axis[2]}, TWPoint3{ax.x, ax.y, ax.z});
  // The outer face's stored cone is the neutral one: half the thickness toward the axis.
  ASSERT_TRUE(TWSMHasSMBendAttribute(c.outerBend, &attribute));
  ASSERT_EQ(TWSMGetSMProps(c.outerBend, &props), 0);
  const TWTmat identity = TWMathIdentityTmat();
  ASSERT_EQ(TWSMSetBendConeData(c.outerBend, attribute, props, 1.0, 0.5, &identity), 1);
  ASSERT_EQ(TWSMFABAttrGetConeData(&attribute, &stored), 0);
  // The neutral cone through the neutral apex at the origin: its radius at its location.
  const double along = stored.apex[2];
  EXPECT_NEAR(stored.baseRadius, along * std::tan(kAlpha), 1e-9);
  EXPECT_NEAR(stored.apex[0], 0, 1e-9);
  EXPECT_NEAR(stored.apex[1], 0, 1e-9);
}

}  // namespace

}  // namespace cone_development_test
