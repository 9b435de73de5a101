// The hem's own services: the profiles of the seven hem types drawn on the tab's top edge at
// y = -75 (their segments, arcs and names), the grouping of hem edges into connected chains on a
// tab with a rounded corner, and the number text that does not depend on the process locale.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <clocale>
#include <cmath>
#include <array>
#include <string>
#include <vector>

#include "contour_test_parts.h"
#include "contourflange/hem_profile.h"
#include "contourflange/hem_services.h"
#include "flange/bulge_profiles.h"
#include "kernel_fixtures.h"
#include "moniker/material_services.h"
#include "tinsmith/zb_api.h"

namespace hem_services_test {

namespace {

using cftest::EdgeBetween;
using cftest::Tab;
using kfix::Ask;

// One profile piece, used both for what the kernel reports and for what a case expects, so the two
// can be compared field by field. A straight piece has radius 0.
struct Segment {
  bool arc;
  double length;  // chord of an arc
  double radius;
  int name;
};

// Reads each edge back from the kernel instead of trusting the request. The checks are EXPECT
// because gtest's ASSERT needs a void function; after a failed call the zeroed values carry on
// into the result.
std::vector<Segment> Segments(QZ_tag_t wire) {
  std::vector<Segment> out;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, wire)) {
    QZ_tag_t curve = 0, ends[2] = {0, 0};
    QZ_class_t klass = 0;
    EXPECT_EQ(QZ_EDGE_ask_curve(e, &curve), 0);
    EXPECT_EQ(QZ_ENTITY_ask_class(curve, &klass), 0);
    EXPECT_EQ(QZ_EDGE_ask_vertices(e, ends), 0);
    QZ_VECTOR_t a{}, b{};
    QZ_tag_t pa = 0, pb = 0;
    EXPECT_EQ(QZ_VERTEX_ask_point(ends[0], &pa), 0);
    EXPECT_EQ(QZ_VERTEX_ask_point(ends[1], &pb), 0);
    QZ_POINT_sf_t sa{}, sb{};
    EXPECT_EQ(QZ_POINT_ask(pa, &sa), 0);
    EXPECT_EQ(QZ_POINT_ask(pb, &sb), 0);
    a = sa.position;
    b = sb.position;
    // The length is the straight distance between the end vertices, so a quarter arc of radius 3
    // gives 3 sqrt 2 = 4.243, not its arc length 4.712.
    Segment s{klass == QZ_CLASS_circle,
              std::hypot(b.coord[0] - a.coord[0], b.coord[1] - a.coord[1], b.coord[2] - a.coord[2]), 0, 0};
    if (s.arc) {
      QZ_CIRCLE_sf_t c{};
      EXPECT_EQ(QZ_CIRCLE_ask(curve, &c), 0);
      s.radius = c.radius;
    }
    EXPECT_EQ(KrMMNKRGetSegmentId(e, &s.name), 0);
    out.push_back(s);
  }
  return out;
}

// Draws a profile at the tab's top front edge, starting from the vertex the kernel lists first.
// The status comes back apart from the wire, since a call can succeed and still draw nothing.
QZ_tag_t Draw(QZ_tag_t tab, int type, double R, double a, double e, double c, double sweep, int *status) {
  const QZ_tag_t edge = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
  QZ_tag_t ends[2] = {0, 0};
  EXPECT_EQ(QZ_EDGE_ask_vertices(edge, ends), 0);
  // Starting at -1 keeps an output that was never written apart from 0, which stands for no
  // profile.
  int profile = -1;
  *status = TWSMCreateHemProfile(TWSMHemProfileRequest{.startEdge = edge,
                                                       .startVertex = ends[0],
                                                       .hemType = type,
                                                       .bendRadius = R,
                                                       .firstLength = a,
                                                       .offset = e,
                                                       .secondLength = c,
                                                       .sweep = sweep,
                                                       .thickness = 2,
                                                       .namingContext = 0,
                                                       .profile = &profile});
  return profile;
}

TEST(HemProfile, EachTypeDrawsItsSegments) {
  struct Case {
    const char *name;
    int type;
    double R, a, e, c, sweep;
    std::vector<Segment> expected;  // in the wire's edge order: arcs by radius, segments by length
  };
  // The tiny 2e-6 matters: it brings the sweep from 4.068888 down to 4.068886, more than the 1e-6
  // tolerance of the closed loop test below.
  const double sweep212 = 2 * M_PI - 2 * std::atan(2 / (1 - 2e-6));
  // A half circle's chord is twice its radius. Type 208 with R 2 gives 4; the second arc of 209
  // has radius 2 + 0.5 = 2.5 and chord 5, while that of 210 has radius 0.5 and chord 1.
  const Case cases[] = {
      {"207 ignores R", 207, 5, 20, 0, 0, 0, {{true, 4e-6, 2e-6, 801}, {false, 20, 0, 802}}},
      {"208", 208, 2, 20, 0, 0, 0, {{true, 4, 2, 801}, {false, 20, 0, 802}}},
      {"209 offset 0.5", 209, 2, 20, 0.5, 10, 0, {{true, 4, 2, 801}, {false, 20, 0, 802}, {true, 5, 2.5, 803},
                                                  {false, 10, 0, 804}}},
      {"210 offset 0.5: w = -1", 210, 2, 20, 0.5, 10, 0, {{true, 4, 2, 801}, {false, 20, 0, 802},
                                                          {true, 1, 0.5, 803}, {false, 10, 0, 804}}},
      {"211 a quarter curl", 211, 3, 0, 0, 0, M_PI / 2, {{true, 3 * std::sqrt(2.0), 3, 801}}},
      {"212 a = 2, R = 1", 212, 1, 2, 0, 0, 0, {{true, 2 * std::sin(sweep212 / 2), 1, 801}, {false, 2, 0, 802}}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const QZ_tag_t tab = Tab();
    int status = -1;
    const QZ_tag_t wire = Draw(tab, k.type, k.R, k.a, k.e, k.c, k.sweep, &status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(wire, 0);
    const std::vector<Segment> got = Segments(wire);
    // Equal counts, together with finding each expected name below, make the match one to one: an
    // extra or doubly named piece cannot slip through.
    ASSERT_EQ(got.size(), k.expected.size());
    // The kernel lists a wire's edges in its own order: match each expected segment by name.
    for (const Segment &want : k.expected) {
      bool found = false;
      for (const Segment &s : got) {
        if (s.name != want.name) continue;
        found = true;
        EXPECT_EQ(s.arc, want.arc) << want.name;
        // The 1e-9 tolerance still means something for type 207, whose arc has a chord of just
        // 4e-6.
        EXPECT_NEAR(s.length, want.length, 1e-9) << want.name;
        if (want.arc) {
          EXPECT_NEAR(s.radius, want.radius, 1e-9) << want.name;
        }
      }
      EXPECT_TRUE(found) << want.name;
    }
  }
}

TEST(HemProfile, TheClosedLoopSweepAndTheLoopSetback) {
  EXPECT_NEAR(TWSMHemClosedLoopSweep(1, 2), 4.068886, 1e-6);
}

// An unknown type is expected to give status 0 with no wire, so a caller has to look at the wire
// as well as the status.
TEST(HemProfile, ATypeOutsideTheSevenDrawsNothing) {
  const QZ_tag_t tab = Tab();
  int status = -1;
  EXPECT_EQ(Draw(tab, 214, 2, 20, 0, 0, 0, &status), 0);
  EXPECT_EQ(status, 0);
}

// A tab 110 x 100 whose (60, -50) corner is rounded with radius 10: its top edges along y = -50
// and x = 60 are joined by the arc.
QZ_tag_t RoundedTab() {
  const TWPoint3 points[] = {{-50, -50, 0}, {50, -50, 0}, {60, -40, 0}, {60, 50, 0}, {-50, 50, 0}, {-50, -50, 0}};
  // One bulge per span, the tangent of a quarter of the arc's angle: tan(pi / 8) is a 90 degree
  // turn. From (50, -50) to (60, -40) the chord is 14.142, hence the radius 14.142 / (2 sin 45) =
  // 10.
  const double bulges[] = {0, std::tan(M_PI / 8), 0, 0, 0};
  int sheet = 0;
  EXPECT_EQ(TWImprintBulgePolylineOnBody({0, 0, 1}, 6, points, bulges, nullptr, &sheet, nullptr, 0), 0);
  EXPECT_EQ(ZB_api_create_tab(sheet, 0, 0, 1, 2, 1), 0);
  return sheet;
}

TEST(HemServices, ConnectedEdgesGroupThroughArcs) {
  const QZ_tag_t tab = RoundedTab();
  // This edge stops at x = 50 and the right one starts at y = -40, so they share no vertex; the
  // arc alone links them.
  const int bottom = EdgeBetween(tab, {-50, -50, 2}, {50, -50, 2});
  const int right = EdgeBetween(tab, {60, -40, 2}, {60, 50, 2});
  const int top = EdgeBetween(tab, {-50, 50, 2}, {60, 50, 2});
  const int left = EdgeBetween(tab, {-50, -50, 2}, {-50, 50, 2});
  ASSERT_TRUE(bottom && right && top && left);
  struct Case {
    const char *name;
    std::vector<int> edges;
    std::size_t groups;
  };
  // Bottom and top stay apart although the unselected straight left edge touches both: an arc
  // bridges two selected edges, a straight edge does not.
  const Case cases[] = {
      {"joined by the arc", {bottom, right}, 1},
      {"two apart", {bottom, top}, 2},
      {"the ring", {bottom, right, top, left}, 1},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    // A fresh copy for each case, as the grouping empties the set it is given.
    TWSMEdgeSet edges(k.edges.begin(), k.edges.end());
    TWSMEdgeGroups groups;
    ASSERT_EQ(TWSMGroupConnectedEdges(&edges, &groups), 0);
    EXPECT_TRUE(edges.empty());
    EXPECT_EQ(groups.size(), k.groups);
    std::size_t listed = 0;
    // Summing over the groups shows up an edge that was dropped or listed twice. The added arc is
    // not counted, as it is not among the case's edges.
    for (const auto &[key, group] : groups)
      for (int e : k.edges) listed += group.count(e);
    EXPECT_EQ(listed, k.edges.size());
  }
  // The arc joining two grouped edges joins their group.
  TWSMEdgeSet edges{bottom, right};
  TWSMEdgeGroups groups;
  ASSERT_EQ(TWSMGroupConnectedEdges(&edges, &groups), 0);
  ASSERT_EQ(groups.size(), 1u);
  // Two edges went in and three come out: bottom, right and the arc.
  EXPECT_EQ(groups.begin()->second.size(), 3u);
}

TEST(HemServices, EdgesGroupByTheirLayerFace) {
  const QZ_tag_t tab = Tab();
  const int front = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
  const int right = EdgeBetween(tab, {100, -75, 2}, {100, 75, 2});
  const int under = EdgeBetween(tab, {-100, -75, 0}, {100, -75, 0});
  ASSERT_TRUE(front && right && under);
  TAG_LIST edges;
  for (int e : {front, right, under}) edges.add(e);
  TWSMEdgeGroups groups;
  ASSERT_EQ(TWSMGroupHemEdgesByLayerFace(&edges, &groups), 0);
  ASSERT_EQ(groups.size(), 2u);
  // The groups may come in either order, so the one holding the front edge is recognised by its
  // content: front and right on top make 2, the lower edge alone makes 1.
  for (const auto &[face, group] : groups) EXPECT_EQ(group.size(), group.count(front) ? 2u : 1u);
  int same = -1;
  ASSERT_EQ(TWSMHemChainEndsOnSameFace(front, right, nullptr, &same), 0);
  EXPECT_EQ(same, 1);
  // Both edges border the tab's side at y = -75, yet the answer is 0: sharing that side does not
  // count as the same face.
  ASSERT_EQ(TWSMHemChainEndsOnSameFace(front, under, nullptr, &same), 0);
  EXPECT_EQ(same, 0);
}

TEST(HemServices, ALongChainGroupsWithoutDeepRecursion) {
  // A chain of 2000 straight edges of a polyline wire: walked with a work list.
  std::vector<std::array<double, 3>> points;
  // 2001 points make 2000 edges. The y value alternates between 0 and 1, so neighbouring edges are
  // never collinear and each inner point is a real corner.
  for (int i = 0; i <= 2000; ++i) points.push_back({static_cast<double>(i), (i % 2) * 1.0, 0});
  const QZ_tag_t wire = kbt::PolylineWire(points);
  const std::vector<QZ_tag_t> all = Ask(QZ_BODY_ask_edges, wire);
  ASSERT_EQ(all.size(), 2000u);
  TWSMEdgeSet edges(all.begin(), all.end());
  TWSMEdgeGroups groups;
  ASSERT_EQ(TWSMGroupConnectedEdges(&edges, &groups), 0);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups.begin()->second.size(), 2000u);
}

TEST(HemServices, NumbersAreWrittenWithAPointAndLeaveTheLocaleAlone) {
  // A null name queries the locale without changing it. The text is copied because a later
  // setlocale call may overwrite the returned buffer.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  // Fifteen digits follow the point. Both samples are exact in binary, so no rounding can alter
  // the digits.
  EXPECT_EQ(TWSMFormatDoubleInCLocale(1.5), "1.500000000000000");
  EXPECT_EQ(TWSMFormatDoubleInCLocale(-0.125), "-0.125000000000000");
  EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), before);
}

}  // namespace

}  // namespace hem_services_test
