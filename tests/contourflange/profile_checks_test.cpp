// Profile checks and markers of the contour flange: corner classes, collinear
// and folded segments, setbacks against segment lengths, arcs on the material
// side and corner rounding.
#include "contourflange/profile_checks.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <vector>

#include "contourflange/wire_corner.h"
#include "kernel_fixtures.h"
#include "sheetmetal/marker_attributes.h"

namespace profile_checks_test {

namespace {

using Points = std::vector<std::array<double, 3>>;
using kfix::Ask;

// Returns the first vertex within 1e-9 of the point, or 0 when none is that close, so callers can
// use the result as a plain yes or no. A vertex whose point cannot be read is skipped.
QZ_tag_t VertexAt(QZ_tag_t body, double x, double y, double z) {
  for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, body)) {
    QZ_tag_t point = 0;
    QZ_POINT_sf_t sf{};
    if (QZ_VERTEX_ask_point(v, &point) || QZ_POINT_ask(point, &sf)) continue;
    if (std::hypot(sf.position.coord[0] - x, sf.position.coord[1] - y, sf.position.coord[2] - z) < 1e-9) return v;
  }
  return 0;
}

// A missing attribute and a stored 0 both come back as 0, so a vertex that was left unmarked is
// expected to give 0.
int Marker(QZ_tag_t entity) {
  int value = 0;
  return KrMSMGetAttribute(entity, &value) ? value : 0;
}

TEST(ProfileChecks, CornerClassFollowsTheRunDirection) {
  // The wire turns from +x to +z, and the cross product of those two is -y. A run along +y is
  // opposed to that, which gives the negative class; a run along -y agrees with it, which gives
  // the positive one.
  struct Case {
    TWVector3 direction;
    int expected;
  } cases[] = {{{0, 1, 0}, TWSMProfileCornerNegative}, {{0, -1, 0}, TWSMProfileCornerPositive}};
  for (const Case &k : cases) {
    const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {50, 0, 0}, {50, 0, 30}});
    PartOutcome outcome;
    ASSERT_EQ(TWSMClassifyProfileVertices(&outcome, wire, k.direction, true).GetStatus(), 0);
    EXPECT_EQ(Marker(VertexAt(wire, 50, 0, 0)), k.expected);
    EXPECT_EQ(Marker(VertexAt(wire, 0, 0, 0)),
              0);  // free ends are not classified here
    double angle = 0;
    EXPECT_TRUE(TWSMGetProfileCornerAngle(&angle, VertexAt(wire, 50, 0, 0)));
    EXPECT_NEAR(angle, M_PI / 2, 1e-12);
  }
}

TEST(ProfileChecks, RefusedProfiles) {
  struct Case {
    Points points;
    int status;
  } cases[] = {
      {{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, static_cast<int>(0x807B006B)},  // collinear segments
      {{{0, 0, 0}, {10, 0, 0}, {5, 0, 0}}, static_cast<int>(0x80004005)},   // folds back
  };
  for (const Case &k : cases) {
    const QZ_tag_t wire = kbt::PolylineWire(k.points);
    PartOutcome outcome;
    EXPECT_EQ(TWSMClassifyProfileVertices(&outcome, wire, TWVector3{0, 1, 0}, true).GetStatus(), k.status);
  }
}

TEST(ProfileChecks, SetbacksAgainstSegmentLengths) {
  // R 1, T 1: a corner gets R or R + T by its class and the side; 90 degree
  // corners set back by their radius.
  struct Case {
    Points points;
    int radiiSwapped;
    int status;
  } cases[] = {
      {{{0, 0, 30}, {0, 0, 0}, {4, 0, 0}, {4, 0, 30}}, 0, static_cast<int>(0x807B0001)},   // 2 + 2 = 4
      {{{0, 0, 30}, {0, 0, 0}, {4, 0, 0}, {4, 0, 30}}, 1, 0},                              // 1 + 1
      {{{0, 0, 10}, {0, 0, 0}, {3, 0, 0}, {3, 0, -10}}, 0, static_cast<int>(0x807B0001)},  // 1 + 2
      {{{0, 0, 10}, {0, 0, 0}, {3, 0, 0}, {3, 0, -10}}, 1, static_cast<int>(0x807B0001)},  // 2 + 1
      {{{0, 0, 10}, {0, 0, 0}, {3.5, 0, 0}, {3.5, 0, -10}}, 1, 0},
  };
  // The middle segment has a corner at both ends, so two setbacks are added. In the U shape both
  // corners are of one class: 2 + 2 uses up the length of 4 and is refused, while 1 + 1 fits. In
  // the Z shape the classes differ, so the sum is 3 either way; a length of 3 is refused and 3.5
  // passes. The sum must stay below the length, not just reach it.
  for (const Case &k : cases) {
    const QZ_tag_t wire = kbt::PolylineWire(k.points);
    PartOutcome outcome;
    // Classification comes first because the setback of a corner depends on the class it is given
    // here.
    ASSERT_EQ(TWSMClassifyProfileVertices(&outcome, wire, TWVector3{0, 1, 0}, true).GetStatus(), 0);
    EXPECT_EQ(TWSMCheckProfileSegmentsForBends(&outcome, wire, 1, 1, k.radiiSwapped, 1, 0).GetStatus(), k.status);
  }
}

TEST(ProfileChecks, RoundedCornerTrimsBothEdgesAndKeepsTheirTags) {
  const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {50, 0, 0}, {50, 0, 30}});
  const std::vector<QZ_tag_t> before = Ask(QZ_BODY_ask_edges, wire);
  const QZ_tag_t corner = VertexAt(wire, 50, 0, 0);
  int arc = 0;
  // A 90 degree corner is set back by the radius, so the edges shrink from 50 to 48 and from 30 to
  // 28, and the arc's centre lies at x = 48, z = 2.
  ASSERT_EQ(TWSMRoundWireCorner(corner, 2, &arc), 0);
  const std::vector<QZ_tag_t> after = Ask(QZ_BODY_ask_edges, wire);
  ASSERT_EQ(after.size(), 3u);
  for (QZ_tag_t e : before) EXPECT_TRUE(kbt::Contains(after, e));
  EXPECT_FALSE(kbt::Contains(before, arc));
  EXPECT_TRUE(VertexAt(wire, 48, 0, 0));
  EXPECT_TRUE(VertexAt(wire, 50, 0, 2));
  QZ_tag_t curve = 0;
  QZ_CIRCLE_sf_t circle{};
  ASSERT_EQ(QZ_EDGE_ask_curve(arc, &curve), 0);
  ASSERT_EQ(QZ_CIRCLE_ask(curve, &circle), 0);
  EXPECT_NEAR(circle.radius, 2, 1e-12);
  EXPECT_NEAR(circle.basis_set.location.coord[0], 48, 1e-12);
  EXPECT_NEAR(circle.basis_set.location.coord[2], 2, 1e-12);
  double length = 0;
  for (QZ_tag_t e : after) {
    // The length is taken over the edge's own interval of its curve. The quarter arc of radius 2
    // adds pi to 48 + 28.
    QZ_INTERVAL_t interval{};
    ASSERT_EQ(QZ_EDGE_find_interval(e, &interval), 0);
    QZ_tag_t c = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(e, &c), 0);
    double l = 0;
    ASSERT_EQ(QZ_CURVE_find_length(c, &interval, &l), 0);
    length += l;
  }
  EXPECT_NEAR(length, 48 + 28 + M_PI, 1e-9);

  // A radius whose setback does not fit fails and changes nothing.
  const QZ_tag_t other = kbt::PolylineWire({{0, 0, 0}, {3, 0, 0}, {3, 0, 30}});
  // The setback would be 3.5 on a first edge of only 3.
  ASSERT_NE(TWSMRoundWireCorner(VertexAt(other, 3, 0, 0), 3.5, &arc), 0);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, other).size(), 2u);
  EXPECT_TRUE(VertexAt(other, 3, 0, 0));
}

}  // namespace

}  // namespace profile_checks_test
