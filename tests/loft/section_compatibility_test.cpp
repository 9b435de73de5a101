// Compatible loft sections: vertices imprinted at the arc-length fractions of every section's
// vertices with a map for each, seam vertices of free-seam sections from their fixed neighbours
// (twisted, and turned for an ellipse), maps completed at seams, maps made between maps by equal
// edge counts, the point entities of maps that meet at one vertex, and the open end of an
// open-to-closed set.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <list>
#include <utility>
#include <vector>

#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "loft/cross_section.h"
#include "loft/loft_profile.h"
#include "loft/lofted_body.h"
#include "loft/position_queries.h"
#include "loft_wires.h"
#include "math/status_codes.h"
#include "math/tolerances.h"

namespace section_compatibility_test {

namespace {

using P = std::array<double, 3>;
constexpr double kDeg = tw::kPi / 180;

TWPoint3 At(int vertex) {
  double xyz[3] = {0, 0, 0};
  EXPECT_EQ(TWGetVertexPoint(vertex, xyz), 0);
  return TWPointFrom(xyz);
}

int VertexAt(int body, const TWPoint3 &p) {
  int v = 0;
  EXPECT_EQ(KrMGetVertexOnBody(body, p, &v), 0);
  EXPECT_NE(v, 0) << p.x << " " << p.y << " " << p.z;
  return v;
}

size_t VertexCount(int body) { return kfix::Ask(QZ_BODY_ask_vertices, body).size(); }
size_t EdgeCount(int body) { return kfix::Ask(QZ_BODY_ask_edges, body).size(); }

// The angle in degrees of the vertex about the z axis through (0, 0).
double AngleOf(int vertex) {
  const TWPoint3 p = At(vertex);
  double a = std::atan2(p.y, p.x) / kDeg;
  return a < -1e-9 ? a + 360 : a;
}

TWPoint3 OnCircle(double r, double degrees, double z) {
  return TWPoint3{r * std::cos(degrees * kDeg), r * std::sin(degrees * kDeg), z};
}

// Section k of the set from the wire, started at the position (a vertex there, or imprinted).
void SetSection(KrMLoftCrossSections *set, int k, int wire, const TWPoint3 &start) {
  KrMLoftCrossSection *s = set->GetSection(k);
  ASSERT_EQ(s->SetCrossSectionFromBody(wire, false, KrMLoftAnyVersion, KrMLoftAnyVersion), 0);
  ASSERT_EQ(s->PlaceStartVertex(start, true), 1);
}

// A circle section with vertices imprinted at the angles as well as its seam at 0 degrees: no
// longer free to start anywhere.
void SetSplitCircle(KrMLoftCrossSections *set, int k, double r, double z, const std::vector<double> &angles) {
  SetSection(set, k, loftwires::CircleWire(r, 0, z), OnCircle(r, 0, z));
  KrMLoftCrossSection *s = set->GetSection(k);
  for (double a : angles) {
    int v = 0;
    ASSERT_EQ(s->ImprintPoint(OnCircle(r, a, z), true, &v, false, false, 1e-8), 0);
  }
  s->freeSeam = 0;
}

int PointSection(KrMLoftCrossSections *set, int k, const TWPoint3 &p) {
  const QZ_tag_t block = kbt::PolylineWire({{p.x, p.y, p.z}, {p.x + 1, p.y, p.z}});
  TAG_LIST vertex;
  vertex.add(VertexAt(block, p));
  KrMLoftCrossSection *s = set->GetSection(k);
  EXPECT_EQ(s->SetCrossSection(&vertex, KrMLoftAnyVersion, 0, false), 0);
  EXPECT_EQ(s->pointSection, 1);
  return s->GetStartVertex();
}

int Start(KrMLoftCrossSections *set, int k) { return set->GetSection(k)->GetStartVertex(); }

TEST(LoftSectionCompatibility, OneMapAndFixedSectionsChangeNothing) {
  KrMLoftCrossSections set;
  ASSERT_EQ(set.SetSize(2), 1);
  SetSection(&set, 0, loftwires::SquareWire(10, 0), TWPoint3{-10, -10, 0});
  SetSection(&set, 1, loftwires::PolygonWire({{-20, -10, 10}, {20, -10, 10}, {20, 10, 10}, {-20, 10, 10}}),
             TWPoint3{-20, -10, 10});
  set.vertexMaps = {KrMVertexMap{Start(&set, 0), Start(&set, 1)}};
  ASSERT_EQ(set.MakeSectionsCompatible(), TW_OK);
  EXPECT_EQ(VertexCount(set.GetSection(0)->GetBody()), 4u);
  EXPECT_EQ(VertexCount(set.GetSection(1)->GetBody()), 4u);
  ASSERT_EQ(set.vertexMaps.size(), 1u);
  EXPECT_EQ(set.vertexMaps.front(), (KrMVertexMap{Start(&set, 0), Start(&set, 1)}));
}

TEST(LoftSectionCompatibility, EverySectionGetsEveryFractionWithAMapEach) {
  // Circles r 10 with vertices at 0 and 90 degrees (fractions 0, .25) and r 20 with vertices at
  // 0, 180 and 270 (0, .5, .75). The half maps of the starts make the list worth working on.
  KrMLoftCrossSections set;
  ASSERT_EQ(set.SetSize(2), 1);
  SetSplitCircle(&set, 0, 10, 0, {90});
  SetSplitCircle(&set, 1, 20, 30, {180, 270});
  set.vertexMaps = {KrMVertexMap{Start(&set, 0), 0}, KrMVertexMap{0, Start(&set, 1)}};
  ASSERT_EQ(set.MakeSectionsCompatible(), TW_OK);
  EXPECT_EQ(VertexCount(set.GetSection(0)->GetBody()), 4u);
  EXPECT_EQ(VertexCount(set.GetSection(1)->GetBody()), 4u);
  // The full map of the starts took the half map's place at the head; the other half map stays.
  std::vector<double> full;
  for (const KrMVertexMap &m : set.vertexMaps) {
    if (!m[0] || !m[1]) continue;
    EXPECT_NEAR(TWDistance(At(m[0]), OnCircle(10, AngleOf(m[0]), 0)), 0, 1e-7);
    EXPECT_NEAR(TWDistance(At(m[1]), OnCircle(20, AngleOf(m[0]), 30)), 0, 1e-7);
    full.push_back(AngleOf(m[0]));
  }
  ASSERT_EQ(full.size(), 4u);
  for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(full[k], 90.0 * static_cast<double>(k), 1e-6);
  EXPECT_EQ(set.vertexMaps.size(), 5u);
  EXPECT_EQ(set.vertexMaps.front()[0], Start(&set, 0));
}

TEST(LoftSectionCompatibility, APointSectionTakesPartAtItsPoint) {
  // A square 20 x 20 (fractions 0, 1/4, 1/2, 3/4) and a rectangle 40 x 20 (0, 1/3, 1/2, 5/6), both
  // from their lower left corners, and an apex: six places on both, the apex in every map.
  KrMLoftCrossSections set;
  ASSERT_EQ(set.SetSize(3), 1);
  SetSection(&set, 0, loftwires::SquareWire(10, 0), TWPoint3{-10, -10, 0});
  SetSection(&set, 1, loftwires::PolygonWire({{-20, -10, 10}, {20, -10, 10}, {20, 10, 10}, {-20, 10, 10}}),
             TWPoint3{-20, -10, 10});
  const int apex = PointSection(&set, 2, TWPoint3{0, 0, 20});
  const int a = set.GetSection(0)->GetBody(), b = set.GetSection(1)->GetBody();
  set.vertexMaps = {KrMVertexMap{Start(&set, 0), Start(&set, 1), apex},
                    KrMVertexMap{VertexAt(a, TWPoint3{10, 10, 0}), VertexAt(b, TWPoint3{20, 10, 10}), apex}};
  ASSERT_EQ(set.MakeSectionsCompatible(), TW_OK);
  EXPECT_EQ(VertexCount(a), 6u);
  EXPECT_EQ(VertexCount(b), 6u);
  const std::vector<std::array<P, 2>> want = {
      {P{-10, -10, 0}, P{-20, -10, 10}},         {P{10, -10, 0}, P{10, -10, 10}},
      {P{10, -10.0 / 3, 0}, P{20, -10, 10}},     {P{10, 10, 0}, P{20, 10, 10}},
      {P{-10, 10, 0}, P{-10, 10, 10}},           {P{-10, 10.0 / 3, 0}, P{-20, 10, 10}}};
  ASSERT_EQ(set.vertexMaps.size(), want.size());
  size_t k = 0;
  for (const KrMVertexMap &m : set.vertexMaps) {
    for (int c = 0; c < 2; ++c)
      EXPECT_NEAR(TWDistance(At(m[c]), TWPointFrom(want[k][c].data())), 0, 1e-7) << k << " " << c;
    EXPECT_EQ(m[2], apex) << k;
    ++k;
  }
}

TEST(LoftSectionCompatibility, FractionsRunTheWayEachSectionRuns) {
  // A 40 x 20 rectangle at z 10 walked one way or the other from its lower left corner: the
  // square's corners a quarter and three quarters of the way round meet the rectangle's points 30
  // and 90 along its own walk.
  // The rectangle is a wire, the wire turned round, or the loop of a block's bottom face (a sheet
  // walked by its fins, clockwise seen from above).
  enum Kind { kWire, kReversedWire, kBottomFace };
  struct Case {
    Kind kind;
    P quarter, threeQuarters;
  };
  for (const Case c : {Case{kWire, {10, -10, 10}, {-10, 10, 10}}, Case{kReversedWire, {-10, 10, 10}, {10, -10, 10}},
                       Case{kBottomFace, {-10, 10, 10}, {10, -10, 10}}}) {
    KrMLoftCrossSections set;
    ASSERT_EQ(set.SetSize(2), 1);
    SetSection(&set, 0, loftwires::SquareWire(10, 0), TWPoint3{-10, -10, 0});
    if (c.kind == kBottomFace) {
      const QZ_tag_t block = kbt::Block(40, 20, 10, 0, 0, 10);
      TAG_LIST loop;
      for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, kbt::FaceAt(block, 2, 10))) loop.add(e);
      ASSERT_EQ(set.GetSection(1)->SetCrossSection(&loop, KrMLoftAnyVersion, 0, false), 0);
      ASSERT_NE(set.GetSection(1)->sheetBody, 0);
      ASSERT_EQ(set.GetSection(1)->PlaceStartVertex(TWPoint3{-20, -10, 10}, true), 1);
    } else {
      SetSection(&set, 1, loftwires::PolygonWire({{-20, -10, 10}, {20, -10, 10}, {20, 10, 10}, {-20, 10, 10}}),
                 TWPoint3{-20, -10, 10});
      if (c.kind == kReversedWire) set.GetSection(1)->Reverse();
    }
    const int a = set.GetSection(0)->GetBody(), b = set.GetSection(1)->GetBody();
    set.vertexMaps = {KrMVertexMap{Start(&set, 0), Start(&set, 1)},
                      KrMVertexMap{VertexAt(a, TWPoint3{10, 10, 0}), VertexAt(b, TWPoint3{20, 10, 10})}};
    ASSERT_EQ(set.MakeSectionsCompatible(), TW_OK) << c.kind;
    for (const auto &[corner, want] : {std::pair{P{10, -10, 0}, c.quarter}, std::pair{P{-10, 10, 0}, c.threeQuarters}}) {
      const int onSquare = VertexAt(a, TWPointFrom(corner.data()));
      int partner = 0;
      for (const KrMVertexMap &m : set.vertexMaps)
        if (m[0] == onSquare) partner = m[1];
      ASSERT_NE(partner, 0) << c.kind;
      EXPECT_NEAR(TWDistance(At(partner), TWPointFrom(want.data())), 0, 1e-7) << c.kind;
    }
    EXPECT_EQ(VertexCount(b), 6u) << c.kind;
  }
}

TEST(LoftSectionCompatibility, TheKernelLoftsThroughTheCompatibleVertices) {
  // A 20 x 20 sheet at z 0 and a 40 x 20 one at z 30, both from their lower left corners, made
  // compatible: six vertices each, paired by the maps. The ruled loft's cross-section area is
  // quadratic in height, so its volume is h / 6 (A0 + 4 Am + A1) with Am the area of the polygon
  // through the midpoints of the paired vertices: 5 (400 + 4 * 583.333 + 800) = 17666.667
  // (corners paired as they were would give 18000).
  KrMLoftCrossSections set;
  ASSERT_EQ(set.SetSize(2), 1);
  SetSection(&set, 0, kbt::SheetZ(20, 20, 0, 0, 0), TWPoint3{-10, -10, 0});
  SetSection(&set, 1, kbt::SheetZ(40, 20, 0, 0, 30), TWPoint3{-20, -10, 30});
  const int a = set.GetSection(0)->GetBody(), b = set.GetSection(1)->GetBody();
  set.vertexMaps = {KrMVertexMap{Start(&set, 0), Start(&set, 1)},
                    KrMVertexMap{VertexAt(a, TWPoint3{10, 10, 0}), VertexAt(b, TWPoint3{20, 10, 30})}};
  ASSERT_EQ(set.MakeSectionsCompatible(), TW_OK);
  ASSERT_EQ(VertexCount(a), 6u);
  ASSERT_EQ(VertexCount(b), 6u);
  KrMLoftVertexMatchSets matches;
  ASSERT_EQ(set.MakeLoftVertexMatches(&matches), 1);
  ASSERT_EQ(matches.count, 1);
  EXPECT_EQ(matches.sets[0].n_pairs, 6);
  QZ_BODY_make_lofted_body_o_t options{};
  options.o_t_version = 15;
  options.periodic = QZ_PARAM_periodic_no_c;
  options.start_derivative = options.end_derivative = 21531;
  options.start_clamp = options.end_clamp = 21540;
  options.simplify = QZ_sweep_simplify_yes_c;
  options.topology_form = 21831;
  options.token = 23020;
  options.n_matches = matches.count;
  options.matches = matches.sets;
  const QZ_tag_t profiles[2] = {static_cast<QZ_tag_t>(a), static_cast<QZ_tag_t>(b)};
  const QZ_tag_t starts[2] = {static_cast<QZ_tag_t>(Start(&set, 0)), static_cast<QZ_tag_t>(Start(&set, 1))};
  QZ_BODY_lofted_r_t loft{};
  ASSERT_EQ(QZ_BODY_make_lofted_body(2, profiles, starts, &options, &loft), 0);
  KrMFreeLoftVertexMatchSets(&matches);
  ASSERT_NE(loft.body, 0);
  EXPECT_EQ(kfix::TypeOf(loft.body), QZ_BODY_type_solid_c);
  EXPECT_NEAR(kfix::Volume(loft.body), 5 * (400 + 4 * 1750.0 / 3 + 800), 1e-6);
  (void)QZ_BODY_lofted_r_f(&loft);
}

TEST(LoftSectionCompatibility, FreeSeamCirclesWithoutMapsGetTheirFirstMap) {
  KrMLoftCrossSections set;
  ASSERT_EQ(set.SetSize(2), 1);
  SetSection(&set, 0, loftwires::CircleWire(10, 0, 0), TWPoint3{10, 0, 0});
  SetSection(&set, 1, loftwires::CircleWire(20, 0, 30), TWPoint3{20, 0, 30});
  ASSERT_EQ(set.GetSection(0)->freeSeam, 1);
  ASSERT_EQ(set.MakeSectionsCompatible(), TW_OK);
  ASSERT_EQ(set.vertexMaps.size(), 1u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(set.GetSection(k)->freeSeam, 0) << k;
    EXPECT_EQ(set.vertexMaps.front()[k], Start(&set, k)) << k;
    EXPECT_NEAR(AngleOf(Start(&set, k)), 0, 1e-9) << k;
  }
}

TEST(LoftSectionCompatibility, AFreeSeamFollowsTheTwistOfItsNeighbours) {
  // Circles r 10 at z 0 (start at 0 degrees) and z 20 (start at 60): the free circle at z 10
  // starts a third of the way, at 30 degrees.
  KrMLoftCrossSections set;
  ASSERT_EQ(set.SetSize(3), 1);
  SetSection(&set, 0, loftwires::CircleWire(10, 0, 0), OnCircle(10, 0, 0));
  SetSection(&set, 1, loftwires::CircleWire(10, 0, 10), OnCircle(10, 0, 10));
  SetSection(&set, 2, loftwires::CircleWire(10, 0, 20), OnCircle(10, 60, 20));
  set.GetSection(0)->freeSeam = set.GetSection(2)->freeSeam = 0;
  ASSERT_EQ(set.OrientSections(false), 1);
  set.vertexMaps = {KrMVertexMap{Start(&set, 0), 0, Start(&set, 2)}};
  ASSERT_EQ(set.PlaceSeamVertices(), TW_OK);
  const int seam = set.vertexMaps.front()[1];
  ASSERT_NE(seam, 0);
  EXPECT_NEAR(AngleOf(seam), 30, 1e-6);
  EXPECT_NEAR(At(seam).z, 10, 1e-9);
  EXPECT_EQ(Start(&set, 1), seam);
  EXPECT_EQ(set.GetSection(1)->freeSeam, 0);
  // An empty list has no first map to start from.
  set.vertexMaps.clear();
  EXPECT_EQ(set.PlaceSeamVertices(), TW_E_FAIL);
}

TEST(LoftSectionCompatibility, AnEllipseSeamTurnsTowardsItsMajorAxis) {
  // The neighbour's seam at the angle; an ellipse of axis ratio q turns it by
  // (1 - q) pi / 8 times its angle from the nearer axis over a quarter turn: 30 degrees by
  // 7.5 towards the major axis, 120 by 7.5 the other way; a circle not at all.
  struct Case {
    double minor;  // of major 20; 20 is a circle
    double neighbour;
    double seam;
  };
  for (const Case c : {Case{20, 30, 30}, Case{10, 30, 22.5}, Case{10, 120, 127.5}}) {
    KrMLoftCrossSections set;
    ASSERT_EQ(set.SetSize(2), 1);
    SetSection(&set, 0, loftwires::CircleWire(10, 0, 0), OnCircle(10, c.neighbour, 0));
    set.GetSection(0)->freeSeam = 0;
    const int wire = c.minor == 20 ? loftwires::CircleWire(20, 0, 10) : loftwires::EllipseWire(20, c.minor, 10);
    ASSERT_EQ(set.GetSection(1)->SetCrossSectionFromBody(wire, false, KrMLoftAnyVersion, KrMLoftAnyVersion), 0);
    ASSERT_EQ(set.GetSection(1)->freeSeam, 1);
    ASSERT_EQ(set.OrientSections(false), 1);
    KrMVertexMap map{Start(&set, 0), 0};
    ASSERT_EQ(set.PlaceSeamVertex(1, &map, false, false), 1) << c.minor << " " << c.neighbour;
    ASSERT_NE(map[1], 0);
    EXPECT_NEAR(AngleOf(map[1]), c.seam, 1e-6) << c.minor << " " << c.neighbour;
    // Not made the start: the old seam went, the new vertex is the wire's only one.
    EXPECT_EQ(VertexCount(set.GetSection(1)->wireBody), 1u);
  }
}

TEST(LoftSectionCompatibility, CompletedMapsPlaceSeamsAndPoints) {
  // A square from (10, 10), a free circle r 5 and an apex: the first map puts the circle's start
  // at 45 degrees (its old seam gone), the later one adds 225 and keeps it; the apex fills both.
  KrMLoftCrossSections set;
  ASSERT_EQ(set.SetSize(3), 1);
  SetSection(&set, 0, loftwires::SquareWire(10, 0), TWPoint3{10, 10, 0});
  ASSERT_EQ(set.GetSection(1)->SetCrossSectionFromBody(loftwires::CircleWire(5, 0, 10), false, KrMLoftAnyVersion,
                                                       KrMLoftAnyVersion),
            0);
  const int apex = PointSection(&set, 2, TWPoint3{0, 0, 20});
  ASSERT_EQ(set.OrientSections(false), 1);
  const int square = set.GetSection(0)->GetBody(), circle = set.GetSection(1)->GetBody();
  set.vertexMaps = {KrMVertexMap{VertexAt(square, TWPoint3{10, 10, 0}), 0, 0},
                    KrMVertexMap{VertexAt(square, TWPoint3{-10, -10, 0}), 0, 0}};
  ASSERT_EQ(set.CompleteVertexMaps(), 1);
  const KrMVertexMap &first = set.vertexMaps.front(), &later = set.vertexMaps.back();
  EXPECT_EQ(first[2], apex);
  EXPECT_EQ(later[2], apex);
  EXPECT_NEAR(AngleOf(first[1]), 45, 1e-6);
  EXPECT_NEAR(AngleOf(later[1]), 225, 1e-6);
  EXPECT_EQ(Start(&set, 1), first[1]);
  EXPECT_EQ(VertexCount(circle), 2u);
  // Nothing left to fill: every map answers at once.
  EXPECT_EQ(set.CompleteVertexMaps(), 1);
  EXPECT_EQ(VertexCount(circle), 2u);
}

TEST(LoftSectionCompatibility, MapsBetweenMapsFromEqualEdgeCounts) {
  // Open sections of 2 edges (10 + 10) and 3 (10 + 10 + 10) between their end maps: the first
  // gains a vertex at a third (6.667 along its first edge), two new maps go between the two.
  KrMLoftCrossSections set;
  ASSERT_EQ(set.SetSize(2), 1);
  SetSection(&set, 0, kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}), TWPoint3{0, 0, 0});
  SetSection(&set, 1, kbt::PolylineWire({{0, 0, 10}, {10, 0, 10}, {10, 10, 10}, {0, 10, 10}}), TWPoint3{0, 0, 10});
  const int a = set.GetSection(0)->GetBody(), b = set.GetSection(1)->GetBody();
  const KrMVertexMap starts{Start(&set, 0), Start(&set, 1)};
  const KrMVertexMap ends{VertexAt(a, TWPoint3{10, 10, 0}), VertexAt(b, TWPoint3{0, 10, 10})};
  set.vertexMaps = {starts, ends};
  ASSERT_EQ(set.MakeVertexMapsCompatible(false), TW_OK);
  EXPECT_EQ(EdgeCount(a), 3u);
  EXPECT_EQ(EdgeCount(b), 3u);
  ASSERT_EQ(set.vertexMaps.size(), 4u);
  const std::vector<std::array<P, 2>> middle = {{P{20.0 / 3, 0, 0}, P{10, 0, 10}}, {P{10, 0, 0}, P{10, 10, 10}}};
  auto it = set.vertexMaps.begin();
  EXPECT_EQ(*it++, starts);
  for (const auto &want : middle) {
    for (int c = 0; c < 2; ++c) EXPECT_NEAR(TWDistance(At((*it)[c]), TWPointFrom(want[c].data())), 0, 1e-7);
    ++it;
  }
  EXPECT_EQ(*it, ends);
}

TEST(LoftSectionCompatibility, AColumnWhoseMapsMeetPartsTheRuns) {
  // Sections of 2 and 3 edges on either side of one whose two maps hold one vertex: two runs of
  // one section each, so neither gains a vertex; one map from the first, two from the last.
  KrMLoftCrossSections set;
  ASSERT_EQ(set.SetSize(3), 1);
  SetSection(&set, 0, kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}), TWPoint3{0, 0, 0});
  SetSection(&set, 1, kbt::PolylineWire({{0, 0, 5}, {10, 0, 5}}), TWPoint3{0, 0, 5});
  SetSection(&set, 2, kbt::PolylineWire({{0, 0, 10}, {10, 0, 10}, {10, 10, 10}, {0, 10, 10}}), TWPoint3{0, 0, 10});
  const int a = set.GetSection(0)->GetBody(), c = set.GetSection(2)->GetBody();
  const KrMVertexMap from{Start(&set, 0), Start(&set, 1), Start(&set, 2)};
  const KrMVertexMap to{VertexAt(a, TWPoint3{10, 10, 0}), Start(&set, 1), VertexAt(c, TWPoint3{0, 10, 10})};
  std::list<KrMVertexMap> made;
  ASSERT_EQ(set.MakeVertexMapsBetween(from, to, false, false, &made), TW_OK);
  EXPECT_EQ(EdgeCount(a), 2u);
  EXPECT_EQ(EdgeCount(c), 3u);
  const std::vector<KrMVertexMap> want = {KrMVertexMap{VertexAt(a, TWPoint3{10, 0, 0}), 0, 0},
                                          KrMVertexMap{0, 0, VertexAt(c, TWPoint3{10, 0, 10})},
                                          KrMVertexMap{0, 0, VertexAt(c, TWPoint3{10, 10, 10})}};
  EXPECT_EQ(std::vector<KrMVertexMap>(made.begin(), made.end()), want);
  // A map without a vertex on a section it must walk is refused.
  KrMVertexMap broken = to;
  broken[2] = 0;
  EXPECT_EQ(set.MakeVertexMapsBetween(from, broken, false, false, &made), TW_E_FAIL);
}

TEST(LoftSectionCompatibility, OneMapWalksEachSectionOnceRound) {
  // A square and a triangle from one map: the triangle gains a vertex, three maps follow the one.
  KrMLoftCrossSections set;
  ASSERT_EQ(set.SetSize(2), 1);
  SetSection(&set, 0, loftwires::SquareWire(10, 0), TWPoint3{-10, -10, 0});
  SetSection(&set, 1, loftwires::PolygonWire({{-10, -10, 10}, {10, -10, 10}, {0, 10, 10}}), TWPoint3{-10, -10, 10});
  set.vertexMaps = {KrMVertexMap{Start(&set, 0), Start(&set, 1)}};
  ASSERT_EQ(set.MakeVertexMapsCompatible(false), TW_OK);
  EXPECT_EQ(VertexCount(set.GetSection(1)->GetBody()), 4u);
  ASSERT_EQ(set.vertexMaps.size(), 4u);
  // Both columns list their section's vertices once each, in walking order from the start.
  for (int col = 0; col < 2; ++col) {
    std::vector<int> walk, column;
    ASSERT_EQ(set.GetSection(col)->GetOrderedVertices(&walk), 0);
    for (const KrMVertexMap &m : set.vertexMaps) column.push_back(m[col]);
    EXPECT_EQ(column, walk) << col;
  }
}

TEST(LoftSectionCompatibility, MissingColumnsFilledFromAReferenceSection) {
  // A square's four corners are mapped; a triangle is in the first map only and an apex in none.
  // The triangle's loop is matched to the square's, gaining a vertex half way round (by arc
  // length), and its vertices fill the later maps in walking order; the apex fills every map.
  KrMLoftCrossSections set;
  ASSERT_EQ(set.SetSize(3), 1);
  SetSection(&set, 0, loftwires::SquareWire(10, 0), TWPoint3{-10, -10, 0});
  SetSection(&set, 1, loftwires::PolygonWire({{-10, -10, 10}, {10, -10, 10}, {0, 10, 10}}), TWPoint3{-10, -10, 10});
  const int apex = PointSection(&set, 2, TWPoint3{0, 0, 20});
  std::vector<int> corners;
  ASSERT_EQ(set.GetSection(0)->GetOrderedVertices(&corners), 0);
  ASSERT_EQ(corners.size(), 4u);
  for (int k = 0; k < 4; ++k) set.vertexMaps.push_back(KrMVertexMap{corners[k], k == 0 ? Start(&set, 1) : 0, 0});
  ASSERT_EQ(set.FillSectionColumns(false), TW_OK);
  std::vector<int> walk, column;
  ASSERT_EQ(set.GetSection(1)->GetOrderedVertices(&walk), 0);
  ASSERT_EQ(walk.size(), 4u);
  for (const KrMVertexMap &m : set.vertexMaps) {
    column.push_back(m[1]);
    EXPECT_EQ(m[2], apex);
  }
  EXPECT_EQ(column, walk);
  const double side = std::sqrt(500.0), along = (20 + 2 * side) / 2 - 20;
  const TWPoint3 half = TWPoint3{10, -10, 10} + (along / side) * TWVector3{-10, 20, 0};
  EXPECT_NEAR(TWDistance(At(column[2]), half), 0, 1e-7);
}

TEST(LoftSectionCompatibility, MultiMapVerticesGainPointEntities) {
  // The middle vertex of an open two-edge section ends three maps: two of its points follow the
  // edge that ends there, and the column's entries counted are cleared.
  KrMLoftCrossSections set;
  ASSERT_EQ(set.SetSize(1), 1);
  SetSection(&set, 0, kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}), TWPoint3{0, 0, 0});
  const int body = set.GetSection(0)->GetBody();
  const int start = Start(&set, 0), middle = VertexAt(body, TWPoint3{10, 0, 0}),
            far = VertexAt(body, TWPoint3{10, 10, 0});
  set.vertexMaps = {KrMVertexMap{start}, KrMVertexMap{middle}, KrMVertexMap{middle}, KrMVertexMap{middle},
                    KrMVertexMap{far}};
  int e1 = 0, e2 = 0;
  (void)set.GetSection(0)->GetNextVertex(start, &e1, nullptr);
  (void)set.GetSection(0)->GetNextVertex(middle, &e2, nullptr);
  QZ_tag_t *entities = nullptr;
  ASSERT_EQ(QZ_MEMORY_alloc(2 * sizeof(QZ_tag_t), reinterpret_cast<void **>(&entities)), 0);
  entities[0] = e1;
  entities[1] = e2;
  int count = 2;
  ASSERT_EQ(set.InsertMultiMapPoints(0, &count, &entities), TW_OK);
  QZ_tag_t point = 0;
  ASSERT_EQ(QZ_VERTEX_ask_point(middle, &point), 0);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(std::vector<QZ_tag_t>(entities, entities + count), (std::vector<QZ_tag_t>{
                                                                    static_cast<QZ_tag_t>(e1), point, point,
                                                                    static_cast<QZ_tag_t>(e2)}));
  // The walk's first vertex is not counted: its map keeps it.
  for (const KrMVertexMap &m : set.vertexMaps) EXPECT_EQ(m[0], &m == &set.vertexMaps.front() ? start : 0);
  EXPECT_EQ(QZ_MEMORY_free(entities), 0);
  // Outside the set's columns: bad input, nothing touched.
  EXPECT_EQ(set.InsertMultiMapPoints(1, &count, &entities), KrMLoftBadInput);
}

TEST(LoftSectionCompatibility, AnOpenEndTakesTheVertexOnItsNeighboursSide) {
  // A shallow open U at z 0 joined to a square at z 10: each square corner's map gets the U's
  // vertex on its side of the plane through the U's centre, the nearest in the U's plane; a
  // single-edge U gets its end on that side.
  struct Case {
    std::vector<P> u;
    std::vector<std::array<P, 2>> want;  // square corner, U vertex
  };
  const std::vector<Case> cases = {
      {{{-10, 0, 0}, {-5, -3, 0}, {5, -3, 0}, {10, 0, 0}},
       {{P{-10, -10, 10}, P{-5, -3, 0}}, {P{-10, 10, 10}, P{-10, 0, 0}}, {P{10, -10, 10}, P{5, -3, 0}},
        {P{10, 10, 10}, P{10, 0, 0}}}},
      {{{-10, 0, 0}, {10, 0, 0}},
       {{P{-10, -10, 10}, P{-10, 0, 0}}, {P{-10, 10, 10}, P{-10, 0, 0}}, {P{10, -10, 10}, P{10, 0, 0}},
        {P{10, 10, 10}, P{10, 0, 0}}}}};
  for (const Case &c : cases) {
    KrMLoftCrossSections set;
    ASSERT_EQ(set.SetSize(2), 1);
    SetSection(&set, 0, kbt::PolylineWire(c.u), TWPoint3{-10, 0, 0});
    SetSection(&set, 1, loftwires::SquareWire(10, 10), TWPoint3{-10, -10, 10});
    ASSERT_EQ(set.GetSection(0)->GetUseSheet(), 0);
    set.openClosedJoin = 1;
    const int square = set.GetSection(1)->GetBody(), u = set.GetSection(0)->GetBody();
    for (const auto &w : c.want) set.vertexMaps.push_back(KrMVertexMap{0, VertexAt(square, TWPointFrom(w[0].data()))});
    ASSERT_EQ(set.GenerateVertexMapsForOpenToClosed(), TW_OK);
    size_t k = 0;
    for (const KrMVertexMap &m : set.vertexMaps) {
      EXPECT_EQ(m[0], VertexAt(u, TWPointFrom(c.want[k][1].data()))) << c.u.size() << " " << k;
      ++k;
    }
  }
}

}  // namespace

}  // namespace section_compatibility_test
