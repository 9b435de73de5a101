// Arc ends of a rib profile: a single closed arc becomes a full circle, and a continuation of an
// arc end stops 2e-6 short of closing its circle (further, by the clearance, from the versions that
// keep it).
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <vector>

#include "featurecore/whole_body_operations.h"
#include "kernel_fixtures.h"
#include "moniker/thin_feature_defs.h"
#include "surfacing/rib_profile_extension.h"
#include "surfacing/rib_state.h"

namespace rib_profile_extension_test {

namespace {

using namespace kfix;

QZ_tag_t Circle(double r) {
  const QZ_CIRCLE_sf_t circle{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, r};
  QZ_tag_t curve = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&circle, &curve), 0);
  return curve;
}

TEST(RibProfileExtension, SingleArcBecomesFullCircle) {
  const QZ_tag_t arc = kbt::WireEdge(Circle(3), 0, 4);
  QZ_tag_t profile = 0;
  ASSERT_EQ(QZ_EDGE_ask_body(arc, &profile), 0);
  int wire = profile, closed = 0;
  ASSERT_EQ(KrMExtendSingleEdgeWire(&wire, MakeBox(), &closed), 1);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(TypeOf(wire), QZ_BODY_type_sheet_c);
  const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, wire);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_NEAR(kbt::Area(faces[0]), 9 * M_PI, 1e-6);
  int linked = 0;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, wire)) linked += !kbt::Values(e, KrMGetPTDAttributeDef()).empty();
  EXPECT_EQ(linked, 1);
}

TEST(RibProfileExtension, ArcContinuationStopsShort) {
  const QZ_tag_t arc = kbt::WireEdge(Circle(3), 0, 1);
  const QZ_VECTOR_t arcStart{{3, 0, 0}}, arcEnd{{3 * std::cos(1.0), 3 * std::sin(1.0), 0}};
  for (bool atStart : {false, true}) {
    int continuation = 0;
    ASSERT_EQ(KrMExtendArcEnd(arc, atStart, &continuation), 1);
    const QZ_tag_t edge = Ask(QZ_BODY_ask_edges, continuation)[0];
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t interval;
    QZ_logical_t sense;
    ASSERT_EQ(QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense), 0);
    EXPECT_NEAR(interval.value[1] - interval.value[0], 2 * M_PI - 1 - KrMArcContinuationGap, 1e-12);
    // One end joins the arc; the other stops 3 x 2e-6 short of the arc's far end.
    const QZ_VECTOR_t &joined = atStart ? arcStart : arcEnd, &far = atStart ? arcEnd : arcStart;
    const QZ_VECTOR_t &meets = atStart ? ends[1] : ends[0], &stops = atStart ? ends[0] : ends[1];
    auto dist = [](const QZ_VECTOR_t &a, const QZ_VECTOR_t &b) {
      return std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]);
    };
    EXPECT_NEAR(dist(meets, joined), 0.0, 1e-9);
    EXPECT_NEAR(dist(stops, far), 3 * KrMArcContinuationGap, 1e-9);
  }
}

// Ends of a wire of several edges, in the plane y 0 (the target a 10 box well away): two ends
// whose continuations cross close the profile there, into the pentagon (5,10) (2,4) (0,0) (10,0)
// (8,4) of area 50; a continuation that runs into the profile stops 5e-5 short of it.
TEST(RibProfileExtension, WireEnds) {
  const QZ_tag_t target = kbt::Block(10, 10, 10, 100, 100, 100);
  {
    int profile = kbt::PolylineWire({{2, 0, 4}, {0, 0, 0}, {10, 0, 0}, {8, 0, 4}}), closed = 0;
    ASSERT_EQ(KrMExtendProfileWire(&profile, target, &closed), 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(TypeOf(profile), QZ_BODY_type_sheet_c);
    const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, profile);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_NEAR(kbt::Area(faces[0]), 50, 1e-6);
    int linked = 0;
    for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, profile)) linked += !kbt::Values(e, KrMGetPTDAttributeDef()).empty();
    EXPECT_EQ(linked, 2);
  }
  {
    int profile = kbt::PolylineWire({{0, 0, 5}, {0, 0, 0}, {10, 0, 0}, {10, 0, 3}, {5, 0, 3}}), closed = 0;
    ASSERT_EQ(KrMExtendProfileWire(&profile, target, &closed), 1);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(TypeOf(profile), QZ_BODY_type_wire_c);
    const std::vector<QZ_tag_t> edges = Ask(QZ_BODY_ask_edges, profile);
    ASSERT_EQ(edges.size(), 6u);
    // The continuation of the end (5,0,3) along -x: to 5e-5 short of the first edge at x 0.
    bool found = false;
    for (QZ_tag_t e : edges) {
      const std::vector<QZ_VECTOR_t> ends = kbt::EdgePoints(e, 1);
      for (int k = 0; k < 2; ++k) {
        const QZ_VECTOR_t &a = ends[k], &b = ends[1 - k];
        if (std::fabs(a.coord[0] - 5) < 1e-9 && std::fabs(a.coord[2] - 3) < 1e-9 && b.coord[0] < 5 - 1e-9) {
          found = true;
          EXPECT_NEAR(b.coord[0], 5e-5, 1e-9);
          EXPECT_NEAR(b.coord[2], 3, 1e-9);
        }
      }
    }
    EXPECT_TRUE(found);
  }
}

// The continuation of the end (5,0,3) along -x runs into the profile's first edge at x 0. A web
// astride its profile ends it on the tool's near side wall instead, half the thickness before the
// edge (then 5e-5 clear of it): x 0.5 for thickness 1, 1.5 for 3. A web on one side of its
// profile, a rib to a depth and a rib to next keep the cut at the profile.
TEST(RibProfileExtension, ContinuationEndsOnTheSideWall) {
  const QZ_tag_t target = kbt::Block(10, 10, 10, 100, 100, 100);
  const double one = 1, three = 3, depth = 2;
  struct Case {
    const char *what;
    int kind, thicknessSide, finite;
    const double *distance;
    double stopX;
  } cases[] = {
      {"web astride, 1 thick", KrMWebKind, 0, 1, &one, 0.5},
      {"web astride, 3 thick", KrMWebKind, 0, 0, &three, 1.5},
      {"web on one side", KrMWebKind, 1, 1, &one, 0},
      {"rib to a depth", KrMRibKind, 0, 1, &depth, 0},
      {"rib to next", KrMRibKind, 0, 0, nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    KrMStartRibRequest(c.kind, 1, c.thicknessSide, 0, c.finite);
    int profile = kbt::PolylineWire({{0, 0, 5}, {0, 0, 0}, {10, 0, 0}, {10, 0, 3}, {5, 0, 3}}), closed = 0;
    ASSERT_EQ(KrMExtendProfileWire(&profile, target, &closed, c.distance, TWVector3{0, 5, 0}), 1);
    EXPECT_EQ(closed, 0);
    const std::vector<QZ_tag_t> edges = Ask(QZ_BODY_ask_edges, profile);
    ASSERT_EQ(edges.size(), 6u);
    int found = 0;
    for (QZ_tag_t e : edges) {
      const std::vector<QZ_VECTOR_t> ends = kbt::EdgePoints(e, 1);
      for (int k = 0; k < 2; ++k) {
        const QZ_VECTOR_t &a = ends[k], &b = ends[1 - k];
        if (std::fabs(a.coord[0] - 5) < 1e-9 && std::fabs(a.coord[2] - 3) < 1e-9 && b.coord[0] < 5 - 1e-9) {
          ++found;
          EXPECT_NEAR(b.coord[0], c.stopX + 5e-5, 1e-9);
          EXPECT_NEAR(b.coord[2], 3, 1e-9);
        }
      }
    }
    EXPECT_EQ(found, 1);
    QZ_ENTITY_delete(1, reinterpret_cast<QZ_tag_t *>(&profile));
  }
}

// An arc r 3 in y 0 from (3,0,0) round by 1 radian to P, then a line from P. Straight out from the
// centre to 2P: the arc's free end carries on round its circle and meets nothing, ending 3 x 2e-6
// short of P; from compute version 1 for a rib (extension option 1), 2 for a web (option 0), it
// keeps the clearance of a cut continuation as well, 5e-5 further back. Through the centre to
// -4P/3: the continuation is cut where the line crosses the circle at -P and kept 5e-5 (along the
// arc, not 5e-5 radians) clear of it whatever the version.
TEST(RibProfileExtension, AnArcContinuationKeepsTheClearanceAlongTheArc) {
  const QZ_tag_t target = kbt::Block(10, 10, 10, 100, 100, 100);
  const TWPoint3 P{3 * std::cos(1.0), 0, 3 * std::sin(1.0)};
  const double gap = 3 * KrMArcContinuationGap;
  struct Case {
    double lineEnd;  // the line runs from P to lineEnd x P
    int option, version;
    TWPoint3 stop;  // where the continuation would close or is cut
    double short_;  // how far along the circle its end stops from there
  } cases[] = {{2, 1, 0, P, gap},
               {2, 1, 1, P, gap + 5e-5},
               {2, 0, 1, P, gap},
               {2, 0, 2, P, gap + 5e-5},
               {-4.0 / 3, 1, 0, {-P.x, 0, -P.z}, 5e-5},
               {-4.0 / 3, 0, 2, {-P.x, 0, -P.z}, 5e-5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "line to " << c.lineEnd << " P, option " << c.option << " version "
                                    << c.version);
    KrMStartRibRequest(KrMRibKind, 1, 0, 0, 0);
    const QZ_CIRCLE_sf_t circle{{{{0, 0, 0}}, {{0, -1, 0}}, {{1, 0, 0}}}, 3};
    const double sign = c.lineEnd > 0 ? 1 : -1;
    const QZ_LINE_sf_t line{{{{P.x, 0, P.z}}, {{sign * P.x / 3, 0, sign * P.z / 3}}}};
    QZ_tag_t curves[2] = {0, 0};
    ASSERT_EQ(QZ_CIRCLE_create(&circle, &curves[0]), 0);
    ASSERT_EQ(QZ_LINE_create(&line, &curves[1]), 0);
    const QZ_INTERVAL_t intervals[2] = {{{0, 1}}, {{0, 3 * std::fabs(c.lineEnd - 1)}}};
    int profile = 0, closed = 0;
    ASSERT_EQ(QZ_CURVE_make_wire_body(2, curves, intervals, &profile), 0);
    ASSERT_EQ(KrMExtendProfileWire(&profile, target, &closed, nullptr, TWVector3{0, 5, 0}, c.option, c.version), 1);
    EXPECT_EQ(closed, 0);
    int arcs = 0;
    for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, profile)) {
      if (kbt::Values(e, KrMGetPTDAttributeDef()).empty()) continue;
      QZ_tag_t curve = 0;
      QZ_class_t klass = 0;
      QZ_VECTOR_t ends[2];
      QZ_INTERVAL_t interval;
      QZ_logical_t sense;
      ASSERT_EQ(QZ_EDGE_ask_geometry(e, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense), 0);
      if (klass != QZ_CLASS_circle) continue;
      ++arcs;
      // The end away from (3,0,0), and its distance along the circle from where it stops.
      const QZ_VECTOR_t &far = std::hypot(ends[0].coord[0] - 3, ends[0].coord[2]) < 1e-9 ? ends[1] : ends[0];
      const double chord = std::hypot(far.coord[0] - c.stop.x, far.coord[2] - c.stop.z);
      EXPECT_NEAR(6 * std::asin(chord / 6), c.short_, 1e-9);
    }
    EXPECT_EQ(arcs, 1);
    QZ_ENTITY_delete(1, reinterpret_cast<QZ_tag_t *>(&profile));
  }
}

// An arc end and a line end whose continuations cross twice, in the plane y 0: the arc (3,0,0) to
// (0,0,3) about the origin carries on clockwise from (3,0,0) round the rest of its circle of radius
// 3; the line from (-8,0,-1.5) to (-6,0,-1.5) carries on along +x and crosses that circle at
// x = -s and x = s (s = sqrt 6.75), z -1.5. The continuation that meets the target sooner says at
// which crossing the two are cut: the line's (the target a slab by x -5) closes the profile at -s,
// the arc's (a slab by the circle at about 345 degrees, also when the line meets it, further on)
// at s. Closed areas by the boundary: 36 - 0.75 s + 6 pi and 36 + 0.75 s + 3 pi.
TEST(RibProfileExtension, CrossingContinuationsCloseWhereTheSideNearerTheTargetCrosses) {
  const double s = std::sqrt(6.75);
  struct Row {
    const char *name;
    double x0, x1, z0, z1;  // the target slab, y -5..5
    double area;
  } rows[] = {{"line meets the target", -5, -4, -1.6, -1.4, 36 - 0.75 * s + 6 * M_PI},
              {"arc meets the target", 2.5, 3.5, -1.0, -0.5, 36 + 0.75 * s + 3 * M_PI},
              {"both, the arc sooner", 2.5, 3.5, -1.6, -0.5, 36 + 0.75 * s + 3 * M_PI}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    const QZ_tag_t target = kbt::Block(r.x1 - r.x0, 10, r.z1 - r.z0, 0.5 * (r.x0 + r.x1), 0, r.z0);
    const QZ_CIRCLE_sf_t circle{{{{0, 0, 0}}, {{0, -1, 0}}, {{1, 0, 0}}}, 3};
    QZ_tag_t curves[4] = {0, 0, 0, 0};
    ASSERT_EQ(QZ_CIRCLE_create(&circle, &curves[0]), 0);
    const QZ_LINE_sf_t lines[3] = {{{{{0, 0, 3}}, {{-1, 0, 0}}}}, {{{{-8, 0, 3}}, {{0, 0, -1}}}}, {{{{-8, 0, -1.5}}, {{1, 0, 0}}}}};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(QZ_LINE_create(&lines[i], &curves[i + 1]), 0);
    const QZ_INTERVAL_t intervals[4] = {{{0, M_PI / 2}}, {{0, 8}}, {{0, 4.5}}, {{0, 2}}};
    int profile = 0, closed = 0;
    ASSERT_EQ(QZ_CURVE_make_wire_body(4, curves, intervals, &profile), 0);
    KrMStartRibRequest(KrMRibKind, 1, 0, 0, 0);
    ASSERT_EQ(KrMExtendProfileWire(&profile, target, &closed), 1);
    EXPECT_EQ(closed, 1);
    const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, profile);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_NEAR(kbt::Area(faces[0]), r.area, 1e-6);
  }
}

// The two ends of (3,0,3) (0,0,3) (0,0,0) (10,0,0) (10,0,3) (7,0,3) carry on along one line towards
// each other: each is cut where it meets the profile (x 7, x 3), then both at the middle of the
// first (x 5), where they join and close the profile: the 10 x 3 rectangle, area 30.
TEST(RibProfileExtension, OverlappingContinuationsMeetHalfWay) {
  const QZ_tag_t target = kbt::Block(10, 10, 10, 100, 100, 100);
  int profile = kbt::PolylineWire({{3, 0, 3}, {0, 0, 3}, {0, 0, 0}, {10, 0, 0}, {10, 0, 3}, {7, 0, 3}}), closed = 0;
  ASSERT_EQ(KrMExtendProfileWire(&profile, target, &closed), 1);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(TypeOf(profile), QZ_BODY_type_sheet_c);
  const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, profile);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_NEAR(kbt::Area(faces[0]), 30, 1e-6);
  // The continuations: (3,0,3)-(5,0,3) and (7,0,3)-(5,0,3), each linked to its end edge.
  std::vector<double> junction;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, profile)) {
    if (kbt::Values(e, KrMGetPTDAttributeDef()).empty()) continue;
    const std::vector<QZ_VECTOR_t> ends = kbt::EdgePoints(e, 1);
    const double a = ends[0].coord[0], b = ends[1].coord[0];
    EXPECT_NEAR(std::fabs(a - b), 2, 1e-9);
    junction.push_back(std::fabs(a - 5) < std::fabs(b - 5) ? a : b);
  }
  ASSERT_EQ(junction.size(), 2u);
  for (double x : junction) EXPECT_NEAR(x, 5, 1e-9);
}

// The free ends of (2,0,4) (0,0,0) (10,0,0) (8,0,4): the wire starts at the first, its last edge
// ends at the second; a vertex between two edges is no free end.
TEST(RibProfileExtension, EndEdgeOfEachFreeEnd) {
  const int profile = kbt::PolylineWire({{2, 0, 4}, {0, 0, 0}, {10, 0, 0}, {8, 0, 4}});
  int open = 0, first = 0, second = 0;
  ASSERT_EQ(TWisOpenWire(profile, &open, &first, &second), 0);
  ASSERT_TRUE(open);
  int inner = 0;
  for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, profile))
    if (static_cast<int>(v) != first && static_cast<int>(v) != second) inner = v;
  struct Row {
    const char *what;
    int vertex;
    int answer, atWireStart;
    std::array<double, 3> otherEnd;  // of the end edge
  } rows[] = {{"the wire's start", first, 1, 1, {0, 0, 0}},
              {"the wire's end", second, 1, 0, {10, 0, 0}},
              {"between two edges", inner, 0, -1, {}},
              {"no vertex", 0, 0, -1, {}}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    int edge = -1, atWireStart = -1, klass = -1;
    ASSERT_EQ(KrMGetEndEdgeGeometry(r.vertex, &edge, &atWireStart, &klass), r.answer);
    EXPECT_EQ(atWireStart, r.atWireStart);
    if (!r.answer) {
      EXPECT_EQ(edge, -1);
      continue;
    }
    EXPECT_EQ(klass, QZ_CLASS_line);
    const std::vector<QZ_VECTOR_t> ends = kbt::EdgePoints(edge, 1);
    const QZ_VECTOR_t &other = r.atWireStart ? ends[1] : ends[0];
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(other.coord[k], r.otherEnd[k], 1e-12);
  }
}

// The line end (8,0,4) of that wire carries on along (-1,0,2)/sqrt 5 past the far corner (-1,y,12)
// of the 8 x 4 x 4 block x -1..7, y -2..2, z 8..12 (25 / sqrt 5 along) by the box's diagonal
// sqrt 96; the wire's start (2,0,4) along (1,0,2)/sqrt 5 (its edge runs from it towards (0,0,0))
// past the corner (7,y,12) (21 / sqrt 5 along).
TEST(RibProfileExtension, LineEndRunsPastTheTargetsBox) {
  const int profile = kbt::PolylineWire({{2, 0, 4}, {0, 0, 0}, {10, 0, 0}, {8, 0, 4}});
  const QZ_tag_t target = kbt::Block(8, 4, 4, 3, 0, 8);
  const std::vector<QZ_tag_t> edges = Ask(QZ_BODY_ask_edges, profile);
  ASSERT_EQ(edges.size(), 3u);
  struct Row {
    const char *what;
    bool atWireStart;
    QZ_tag_t edge;
    std::array<double, 3> from, along;
    double reach;  // the far corner along the direction
  } rows[] = {{"the wire's end", false, 0, {8, 0, 4}, {-1, 0, 2}, 25},
              {"the wire's start", true, 0, {2, 0, 4}, {1, 0, 2}, 21}};
  for (Row &r : rows)
    for (QZ_tag_t e : edges) {
      const std::vector<QZ_VECTOR_t> ends = kbt::EdgePoints(e, 1);
      const QZ_VECTOR_t &at = r.atWireStart ? ends[0] : ends[1];
      if (std::hypot(at.coord[0] - r.from[0], at.coord[2] - r.from[2]) < 1e-12) r.edge = e;
    }
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(r.edge);
    KrMContinuation c;
    ASSERT_EQ(KrMExtendLineEnd(r.edge, r.atWireStart, target, &c), 1);
    EXPECT_EQ(c.joint, 0.0);
    EXPECT_EQ(c.t0, 0.0);
    EXPECT_NEAR(c.t1, r.reach / std::sqrt(5.0) + std::sqrt(96.0), 1e-9);
    EXPECT_EQ(c.endEdge, static_cast<int>(r.edge));
    QZ_VECTOR_t p[2]{};
    ASSERT_EQ(QZ_CURVE_eval(c.curve, 1.0, 0, p), 0);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[0].coord[k], r.from[k] + r.along[k] / std::sqrt(5.0), 1e-12);
    QZ_ENTITY_delete(1, reinterpret_cast<QZ_tag_t *>(&c.curve));
  }
  KrMContinuation untouched;
  EXPECT_EQ(KrMExtendLineEnd(0, false, target, &untouched), 0);
  EXPECT_EQ(untouched.curve, 0);
}

// The continuation of the end (8,0,4) along (-1,0,2)/sqrt 5 for 20: the first meeting going out,
// with the faces of a solid or the edges of a wire; the profile it continues meets it only at the
// joint.
TEST(RibProfileExtension, FirstMeetingWithABody) {
  const int profile = kbt::PolylineWire({{2, 0, 4}, {0, 0, 0}, {10, 0, 0}, {8, 0, 4}});
  const QZ_LINE_sf_t sf{{{{8, 0, 4}}, {{-1 / std::sqrt(5.0), 0, 2 / std::sqrt(5.0)}}}};
  QZ_tag_t line = 0;
  ASSERT_EQ(QZ_LINE_create(&sf, &line), 0);
  const KrMContinuation c{.curve = static_cast<int>(line), .t0 = 0, .t1 = 20, .joint = 0, .endEdge = 0};
  struct Row {
    const char *what;
    int body;
    int answer, hit;
    double t;
  } rows[] = {{"a block's face z 8", static_cast<int>(kbt::Block(8, 4, 4, 3, 0, 8)), 1, 1, 2 * std::sqrt(5.0)},
              {"a wire across at z 10", static_cast<int>(kbt::PolylineWire({{0, 0, 10}, {10, 0, 10}})), 1, 1,
               3 * std::sqrt(5.0)},
              {"a wire beside it", static_cast<int>(kbt::PolylineWire({{0, 5, 10}, {10, 5, 10}})), 1, 0, -1},
              {"the profile it continues", profile, 1, 0, -1},
              {"no body", 0, 0, 0, -1}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    int hit = -1;
    double t = -1;
    ASSERT_EQ(KrMIntersectWireWithBody(c, r.body, &hit, &t), r.answer);
    EXPECT_EQ(hit, r.hit);
    EXPECT_NEAR(t, r.t, 1e-9);
  }
}

// A continuation joined at t0 (a line, the arc at the wire's end) and one joined at t1 (the arc at
// the wire's start): the far end moves, the joint stays; the farther parameter from the joint is
// kept; the sphere at the far end takes 5e-5 off along the curve (5e-5 / 3 radians on r 3).
TEST(RibProfileExtension, FarEndTrimmedPickedAndKeptClear) {
  const QZ_tag_t circle = Circle(3);
  const QZ_LINE_sf_t sf{{{{0, 0, 0}}, {{1, 0, 0}}}};
  QZ_tag_t line = 0;
  ASSERT_EQ(QZ_LINE_create(&sf, &line), 0);
  struct Row {
    const char *what;
    KrMContinuation c;
    double cut, kept, picked, clearedFar;
  } rows[] = {{"line joined at t0", {static_cast<int>(line), 0, 10, 0, 0}, 6, 2, 6, 6 - 5e-5},
              {"arc joined at t0", {static_cast<int>(circle), 1, 5, 1, 0}, 4, 4.5, 4.5, 4 - 5e-5 / 3},
              {"arc joined at t1", {static_cast<int>(circle), 1, 5, 5, 0}, 2, 3, 2, 2 + 5e-5 / 3}};
  for (Row r : rows) {
    SCOPED_TRACE(r.what);
    const double joint = r.c.joint;
    EXPECT_EQ(KrMPickExtremeParameter(r.c, r.kept, r.cut), r.picked);
    EXPECT_EQ(KrMPickExtremeParameter(r.c, joint, r.kept), r.kept);
    EXPECT_EQ(KrMTrimWireAtParameter(&r.c, r.cut), 1);
    EXPECT_EQ(r.c.joint, joint);
    EXPECT_EQ(r.c.Far(), r.cut);
    ASSERT_EQ(KrMTrimExtensionBySphere(&r.c), 1);
    EXPECT_EQ(r.c.joint, joint);
    EXPECT_NEAR(r.c.Far(), r.clearedFar, 1e-12);
  }
  KrMContinuation dead{0, 0, 10, 0, 0};
  EXPECT_EQ(KrMTrimExtensionBySphere(&dead), 0);
  EXPECT_EQ(dead.Far(), 10);
}

// The several-edge steps refuse what they cannot extend: a wire whose end is a B-curve gains
// nothing; the join needs two continuations, and drops the curves it was given either way.
TEST(RibProfileExtension, WireEndsOfAnotherCurveOrOneContinuationAreRefused) {
  const QZ_tag_t target = kbt::Block(10, 10, 10, 100, 100, 100);
  const QZ_tag_t bcurve = kbt::BCurve(2, {0, 0, 0, 1, 0, 1, 2, 0, 0}, {0, 1}, {3, 3});
  const QZ_tag_t lineEdge = kbt::LineEdge(2, 0, 0, 6, 0, 0);
  QZ_tag_t wire = 0;
  ASSERT_EQ(QZ_EDGE_ask_body(lineEdge, &wire), 0);
  const QZ_LINE_sf_t sf{{{{2, 0, 0}}, {{1, 0, 0}}}};
  QZ_tag_t curves[2] = {bcurve, 0};
  ASSERT_EQ(QZ_LINE_create(&sf, &curves[1]), 0);
  const QZ_INTERVAL_t intervals[2] = {{{0, 1}}, {{0, 4}}};
  int profile = 0, closed = 7;
  ASSERT_EQ(QZ_CURVE_make_wire_body(2, curves, intervals, &profile), 0);
  ASSERT_EQ(Ask(QZ_BODY_ask_edges, profile).size(), 2u);
  EXPECT_EQ(KrMExtendWireEnds(&profile, target, &closed, nullptr, TWVector3{0, 5, 0}, 1, 0), 0);
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, profile).size(), 2u);

  const QZ_LINE_sf_t free{{{{0, 0, 9}}, {{1, 0, 0}}}};
  QZ_tag_t one = 0;
  ASSERT_EQ(QZ_LINE_create(&free, &one), 0);
  std::vector<KrMContinuation> single{{static_cast<int>(one), 0, 5, 0, 0}};
  int wireTag = static_cast<int>(wire);
  EXPECT_EQ(KrMTrimAndJoinExtensions(&wireTag, target, &single, false, nullptr, TWVector3{0, 5, 0}, 1, 0, &closed), 0);
  EXPECT_TRUE(single.empty());
  EXPECT_FALSE(Alive(one));
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, wire).size(), 1u);
}

}  // namespace

}  // namespace rib_profile_extension_test
