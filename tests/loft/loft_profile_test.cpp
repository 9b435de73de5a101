// Loft profiles as walks over section wires: start points, relative arc-length positions, points
// imprinted at fractions of edges (a second point on one edge landing on the piece the first
// made), and the two ways of giving wires of 3 and 5 edges equal counts.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <vector>

#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "loft/loft_profile.h"
#include "loft/wire_compatibility.h"
#include "math/status_codes.h"

namespace loft_profile_test {

namespace {

// A profile of the wire's edges in walking order from the wire's first point.
struct WireProfile {
  QZ_tag_t wire = 0;
  KrMLoftProfile profile;
  ~WireProfile() { KrMReleaseLoftProfile(&profile); }
};

// The straight wire through the points, its profile walking them in order (direction -1 walks
// the edges stored back to front).
void MakeWireProfile(const std::vector<std::array<double, 3>> &points, int direction, WireProfile *out) {
  out->wire = kbt::PolylineWire(points);
  std::vector<int> walk;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, out->wire)) {
      QZ_BOX_t b = ktest::Box(e);
      const double mx = 0.5 * (points[i][0] + points[i + 1][0]), my = 0.5 * (points[i][1] + points[i + 1][1]);
      if (b.coord[0] - 1e-9 <= mx && mx <= b.coord[3] + 1e-9 && b.coord[1] - 1e-9 <= my && my <= b.coord[4] + 1e-9)
        walk.push_back(e);
    }
  }
  ASSERT_EQ(walk.size(), points.size() - 1);
  if (direction == -1) std::reverse(walk.begin(), walk.end());
  ASSERT_EQ(KrMMakeLoftProfile(static_cast<int>(walk.size()), walk.data(), direction, &out->profile), 0);
}

std::vector<double> FractionsOf(const KrMLoftProfile &p) {
  std::vector<double> f(p.count + 1);
  EXPECT_EQ(KrMGetProfileLengthFractions(&p, f.data()), 0);
  return f;
}

void ExpectFractions(const KrMLoftProfile &p, const std::vector<double> &expected) {
  const std::vector<double> f = FractionsOf(p);
  ASSERT_EQ(f.size(), expected.size());
  for (size_t i = 0; i < f.size(); ++i) EXPECT_NEAR(f[i], expected[i], 1e-7) << i;
}

// The walk's vertices in order stay joined end to end.
void ExpectJoined(const KrMLoftProfile &p) {
  int vertex = 0;
  TWPoint3 start;
  ASSERT_EQ(KrMGetProfileStartPoint(&p, &start, &vertex), 0);
  for (int i = 0; i < p.count; ++i) {
    int edge = 0, entry = 0;
    ASSERT_EQ(KrMGetProfileEdge(i, &p, &edge), 0);
    ASSERT_EQ(KrMFromVertex(edge, &p, &entry, nullptr), 0);
    EXPECT_EQ(entry, vertex) << i;
    vertex = KrMGetEdgeFirstVertex(edge) == vertex ? KrMGetEdgeSecondVertex(edge) : KrMGetEdgeFirstVertex(edge);
  }
}

TEST(LoftProfile, FractionsAndStartOfAWalk) {
  for (int direction : {1, -1}) {
    WireProfile w;
    MakeWireProfile({{0, 0, 0}, {10, 0, 0}, {30, 0, 0}, {40, 0, 0}}, direction, &w);
    ExpectFractions(w.profile, {0, 0.25, 0.75, 1});
    TWPoint3 start;
    int vertex = 0;
    ASSERT_EQ(KrMGetProfileStartPoint(&w.profile, &start, &vertex), 0);
    EXPECT_NEAR(start.x, 0, 1e-12);
    ExpectJoined(w.profile);
    int edge = 0;
    EXPECT_EQ(KrMGetProfileEdge(3, &w.profile, &edge), KrMLoftBadInput);
    EXPECT_EQ(KrMGetProfileEdge(-1, &w.profile, &edge), KrMLoftBadInput);
  }
}

TEST(LoftProfile, ImprintsLandInWalkingOrder) {
  for (int direction : {1, -1}) {
    WireProfile w;
    MakeWireProfile({{0, 0, 0}, {10, 0, 0}, {30, 0, 0}, {40, 0, 0}}, direction, &w);
    int middle = 0;
    ASSERT_EQ(KrMGetProfileEdge(1, &w.profile, &middle), 0);
    // Two points on the middle edge (x 10..30): at a quarter and at three quarters of it. The
    // second is refused by the shortened edge and lands on the piece the first split off.
    const int edges[2] = {middle, middle};
    const double fractions[2] = {0.25, 0.75};
    ASSERT_EQ(KrMImprintPointsOnProfile(&w.profile, 2, edges, fractions), 0);
    ASSERT_EQ(w.profile.count, 5);
    ExpectFractions(w.profile, {0, 0.25, 0.375, 0.625, 0.75, 1});
    ExpectJoined(w.profile);
    // A fraction of 1 is refused.
    int last = 0;
    ASSERT_EQ(KrMGetProfileEdge(4, &w.profile, &last), 0);
    const double whole = 1.0;
    EXPECT_EQ(KrMImprintPointsOnProfile(&w.profile, 1, &last, &whole), KrMLoftBadInput);
    EXPECT_EQ(w.profile.count, 5);
  }
}

TEST(LoftProfile, ZeroLengthHasNoFractions) {
  KrMLoftProfile empty;
  double f[1] = {0};
  EXPECT_EQ(KrMGetProfileLengthFractions(&empty, f), KrMLoftBadInput);
}

struct TwoProfiles {
  WireProfile three, five;
  TwoProfiles() {
    MakeWireProfile({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}}, 1, &three);
    MakeWireProfile({{0, 10, 0}, {6, 10, 0}, {12, 10, 0}, {18, 10, 0}, {24, 10, 0}, {30, 10, 0}}, 1, &five);
  }
};

TEST(LoftWireCompatibility, NearestToMiddlesTiesToTheLowerIndex) {
  TwoProfiles p;
  KrMLoftProfile both[2] = {p.three.profile, p.five.profile};
  ASSERT_EQ(KrMMakeWiresCompatible(2, both), 0);
  p.three.profile = both[0];
  EXPECT_EQ(both[0].count, 5);
  ExpectFractions(both[0], {0, 0.2, 1.0 / 3, 2.0 / 3, 0.8, 1});
  ExpectJoined(both[0]);
  EXPECT_EQ(both[1].count, 5);
}

TEST(LoftWireCompatibility, BothWaysGivesTheUnionOfPositions) {
  TwoProfiles p;
  KrMLoftProfile both[2] = {p.three.profile, p.five.profile};
  ASSERT_EQ(KrMMakeWiresCompatibleBothWays(2, both, false), 0);
  p.three.profile = both[0];
  p.five.profile = both[1];
  const std::vector<double> expected{0, 0.2, 1.0 / 3, 0.4, 0.6, 2.0 / 3, 0.8, 1};
  for (const KrMLoftProfile &profile : both) {
    EXPECT_EQ(profile.count, 7);
    ExpectFractions(profile, expected);
    ExpectJoined(profile);
  }
}

TEST(LoftWireCompatibility, EqualCountsAndBadInput) {
  WireProfile a, b;
  MakeWireProfile({{0, 0, 0}, {10, 0, 0}, {30, 0, 0}}, 1, &a);
  MakeWireProfile({{0, 10, 0}, {20, 10, 0}, {30, 10, 0}}, 1, &b);
  KrMLoftProfile both[2] = {a.profile, b.profile};
  EXPECT_EQ(KrMMakeWiresCompatible(2, both), 0);
  EXPECT_EQ(KrMMakeWiresCompatibleBothWays(2, both, false), 0);
  EXPECT_EQ(both[0].count, 2);
  EXPECT_EQ(both[1].count, 2);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, a.wire).size(), 2u);
  EXPECT_EQ(KrMMakeWiresCompatible(0, both), TW_E_INVALIDARG);
  EXPECT_EQ(KrMMakeWiresCompatibleBothWays(0, nullptr, false), TW_E_INVALIDARG);
}

}  // namespace

}  // namespace loft_profile_test
