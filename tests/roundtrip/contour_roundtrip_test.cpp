// Round trips of the contour flanges built through their exports: the base contour flange from an
// L profile, the secondary one on a tab's top edge, and chains round a tab's top edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "roundtrip_support.h"

namespace contour_roundtrip_test {

namespace {

using roundtrip::kPi;
using roundtrip::Part;
using roundtrip::Row;
using Point = std::array<double, 3>;

// The base contour flange of the L profile: a along +x on z = 0, then b up at x = a, run w along
// +y; material outside the profile (below and beyond x = a), inner radius r, thickness t, K 1/2.
Part BaseFlange(double a, double b, double w, double r, double t) {
  Part p;
  p.body = roundtrip::Polyline({{0, 0, 0}, {a, 0, 0}, {a, 0, b}}, false);
  if (!p.body) return {0, 0, 1};
  p.status = ZB_api_base_contour_flange(p.body, t, r, 2, 0, 1, 0, w, 13, 2, 0, 0.5, 44, 77, 44, 0, 0, 0, 0, 0, 0, 0,
                                        0, nullptr, 0, nullptr);
  p.stationary = roundtrip::PlaneFaceAt(p.body, 2, -t);
  return p;
}

// The tab 200 x 150 x 2 about the origin and its top front edge y = -75, z = 2.
struct FrontEdge {
  QZ_tag_t tab, edge;
};
FrontEdge TabFront() {
  const QZ_tag_t tab = roundtrip::Tab(-100, -75, 100, 75, 2);
  return {tab, tab ? roundtrip::EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2}) : 0};
}

// The secondary contour flange on the front edge, the whole 200, R 2, T 2, neutral factor k (1/2
// unless asked), from the profile drawn at the edge's left end.
Part SecondaryFlange(const std::vector<Point> &profile, double k = 0.5) {
  const FrontEdge f = TabFront();
  const QZ_tag_t wire = roundtrip::Polyline(profile, true);
  if (!f.tab || !f.edge || !wire) return {f.tab, 0, 1};
  Part p{f.tab, 0, 0};
  p.status = ZB_api_secondary_contour_flange(f.tab, wire, f.edge, 2, 2, 0, 2, 1, 0, 0, 200, 13, 0, k, 51, 2, 2, 56,
                                             44, 76, 76, 0, 0, 0, 0, 0, 0, 0, 8, 0, nullptr, 0, nullptr);
  p.stationary = roundtrip::PlaneFaceAt(f.tab, 2, 0);
  return p;
}

// The chained contour flange from a profile standing 38 high on the front edge's left end, round
// the chain of top edges (each named by the host first), R 2, T 2, K 1/2, open corners.
Part Chain(const std::vector<std::array<Point, 2>> &chain, int version, const std::vector<double> &splits = {},
           const std::array<Point, 2> &connect = {Point{-100, -75, 2}, Point{100, -75, 2}}) {
  FrontEdge f = TabFront();
  if (!f.tab || !f.edge) return {f.tab, 0, 1};
  // The host's points imprinted on the front edge, from the left.
  for (const double x : splits) {
    const QZ_POINT_sf_t sf{{{x, -75, 2}}};
    QZ_tag_t point = 0, vertex = 0, piece = 0;
    const QZ_tag_t edge = roundtrip::EdgeBetween(f.tab, {x < 0 ? -100.0 : splits.front(), -75, 2}, {100, -75, 2});
    if (!edge || QZ_POINT_create(&sf, &point) || QZ_EDGE_imprint_point(edge, point, &vertex, &piece))
      return {f.tab, 0, 1};
  }
  f.edge = roundtrip::EdgeBetween(f.tab, connect[0], connect[1]);
  if (!f.edge) return {f.tab, 0, 1};
  std::vector<int32_t> ids;
  for (const auto &[a, b] : chain) ids.push_back(roundtrip::EdgeBetween(f.tab, a, b));
  std::vector<int32_t> named = ids, tokens;
  named.push_back(f.edge);
  for (size_t i = 0; i < named.size(); ++i) tokens.push_back(static_cast<int32_t>(500 + i));
  const QZ_tag_t wire = roundtrip::Polyline({{-100, -75, 2}, {-100, -75, 40}}, true);
  if (!wire || ZB_api_TokenizeEntities(named.data(), static_cast<int32_t>(named.size()), tokens.data(), 0))
    return {f.tab, 0, 1};
  Part p{f.tab, 0, 0};
  p.status = ZB_api_chained_contour_flange(f.tab, wire, f.edge, ids.data(), static_cast<uint32_t>(ids.size()), 2, 2,
                                           0, 2, 1, 0, 0, 200, 13, 0, 0.5, 51, 2, 2, 56, 44, 76, 76, 0, 0, 0, 0, 0, 0,
                                           0, 175, 0, version, 0, 2, 0, nullptr, 0, nullptr);
  p.stationary = roundtrip::PlaneFaceAt(f.tab, 2, 0);
  return p;
}

const std::array<Point, 2> kFront = {Point{-100, -75, 2}, Point{100, -75, 2}};
const std::array<Point, 2> kRight = {Point{100, -75, 2}, Point{100, 75, 2}};
const std::array<Point, 2> kBack = {Point{-100, 75, 2}, Point{100, 75, 2}};

TEST(ContourRoundTrip, BaseAndSecondaryContourFlanges) {
  const Row rows[] = {
      {.name = "base L 50 x 30, R 2 T 2",
       .build = [] { return BaseFlange(50, 30, 100, 2, 2); },
       .thickness = 2,
       .volume = 100 * (48 * 2 + 28 * 2 + 3 * kPi),
       .formula = "100 ((a - R) T + (b - R) T + pi/4 T (2R + T)), a 50, b 30",
       .flat = {76 + 1.5 * kPi, 100, 2},
       .outline = 2 * (176 + 1.5 * kPi)},
      {.name = "base L 60 x 40, R 3 T 1.5",
       .build = [] { return BaseFlange(60, 40, 80, 3, 1.5); },
       .thickness = 1.5,
       .volume = 80 * (57 * 1.5 + 37 * 1.5 + kPi / 4 * 1.5 * 7.5),
       .formula = "80 ((a - R) T + (b - R) T + pi/4 T (2R + T)), a 60, b 40",
       .flat = {94 + 3.75 * kPi / 2, 80, 1.5},
       .outline = 2 * (174 + 3.75 * kPi / 2)},
      {.name = "secondary straight up",
       .build = [] { return SecondaryFlange({{-100, -75, 2}, {-100, -75, 40}}); },
       .thickness = 2,
       .volume = 200 * (148 * 2 + 36 * 2 + 3 * kPi),
       .formula = "200 (tab 148 x 2 + wall 36 x 2 + bend pi/4 (4^2 - 2^2))",
       .flat = {200, 184 + 1.5 * kPi, 2},
       .outline = 2 * (384 + 1.5 * kPi)},
      {.name = "secondary up and over",
       .build = [] { return SecondaryFlange({{-100, -75, 2}, {-100, -75, 40}, {-100, -55, 40}}); },
       .thickness = 2,
       .volume = 200 * (200 * 2 + 2 * 3 * kPi),
       .formula = "200 (legs 150 + 38 + 20 - 8 of 2 + two bends pi/4 (4^2 - 2^2))",
       .flat = {200, 200 + 3 * kPi, 2},
       .outline = 2 * (400 + 3 * kPi)},
      {.name = "secondary up and over, K 0.44",
       .build = [] { return SecondaryFlange({{-100, -75, 2}, {-100, -75, 40}, {-100, -55, 40}}, 0.44); },
       .thickness = 2,
       .volume = 200 * (200 * 2 + 2 * 3 * kPi),
       .formula = "200 (legs 150 + 38 + 20 - 8 of 2 + two bends pi/4 (4^2 - 2^2)), the fold keeps no K",
       .flat = {200, 200 + 2.88 * kPi, 2},
       .outline = 2 * (400 + 2.88 * kPi),
       .flatVolume = 200 * 2 * (200 + 2.88 * kPi)},
      {.name = "secondary leaning 30 degrees out",
       .build = [] { return SecondaryFlange({{-100, -75, 2}, {-100, -95, 2 + 20 * std::sqrt(3.0)}}); },
       .thickness = 2,
       .volume = 76000 + 400 * kPi - 1600 / std::sqrt(3.0),
       .formula = "200 ((150 + 40 - 4 / sqrt 3) x 2 + bend pi/6 (4^2 - 2^2)): tab and 40 leg less the setbacks",
       .flat = {200, 190 - 4 / std::sqrt(3.0) + kPi, 2},
       .outline = 2 * (390 - 4 / std::sqrt(3.0) + kPi)},
  };
  for (const Row &row : rows) roundtrip::Run(row);
}

TEST(ContourRoundTrip, ChainsRoundATab) {
  const Row rows[] = {
      {.name = "chain straight on over the front edge split at x -30 and 30",
       .build = [] {
         return Chain({{Point{-30, -75, 2}, Point{30, -75, 2}}, {Point{30, -75, 2}, Point{100, -75, 2}}}, 8, {-30, 30},
                      {Point{-100, -75, 2}, Point{-30, -75, 2}});
       },
       .thickness = 2,
       .volume = 200 * (148 * 2 + 36 * 2 + 3 * kPi),
       .formula = "one flange: 200 (tab 148 x 2 + wall 36 x 2 + bend pi/4 (4^2 - 2^2))",
       .flat = {200, 184 + 1.5 * kPi, 2},
       .outline = 2 * (384 + 1.5 * kPi)},
      {.name = "chain of the connect edge alone",
       .build = [] { return Chain({kFront}, 8); },
       .thickness = 2,
       .volume = 200 * (148 * 2 + 36 * 2 + 3 * kPi),
       .formula = "200 (tab 148 x 2 + wall 36 x 2 + bend pi/4 (4^2 - 2^2))",
       .flat = {200, 184 + 1.5 * kPi, 2},
       .outline = 2 * (384 + 1.5 * kPi)},
  };
  for (const Row &row : rows) roundtrip::Run(row);
}

// Chains that turn round the tab's corners: neighbouring flanges meet in a mitre with no gap. The
// flat leaves out each joint's plug, the flanges' material beyond both bend lines (developed, the
// two bends' ends would overlap there: the sheet outside the neutral surface is longer folded than
// flat), so its flanges end square at the bend lines; the rebend grows them back to the mitre.
// Per joint the plug is, on each flange, the bend's end out to the mitre (4^3 - 2^3)/3 and the
// wall's 36 x 2 x 3 (the wall's middle runs 3 past the other flange's bend line).
TEST(ContourRoundTrip, MitredChainsRoundTheTabsCorners) {
  constexpr double kPlug = 2 * (56.0 / 3 + 36 * 2 * 3);
  const double run = 36 + 1.5 * kPi;  // a flange's developed length past its bend line
  const Row rows[] = {
      {.name = "chain front and right, one mitre",
       .build = [] { return Chain({kRight}, 8); },
       .thickness = 2,
       .volume = 198 * 148 * 2 + (198 + 148) * 3 * kPi + 2 * 56.0 / 3 + 36 * 2 * (201 + 151),
       .formula = "tab 198 x 148 x 2 + bends (198 + 148) 3 pi + their ends to the mitre 2 (4^3 - 2^3)/3 + walls "
                  "36 x 2 x (201 + 151), the walls' middles running 3 past the tab's corner",
       .flat = {198 + run, 148 + run, 2},
       .outline = 2 * (198 + run + 148 + run),
       .flatVolume = 198 * 148 * 2 + (198 + 148) * 3 * kPi + 2 * 56.0 / 3 + 36 * 2 * (201 + 151) - kPlug,
       // The joint's plug comes out of the flat: its mitre face parts into the two bends' and
       // the two walls' own ends (13 faces folded).
       .flatFaces = 16},
      {.name = "chain front, right and back, two mitres",
       .build = [] { return Chain({kRight, kBack}, 8); },
       .thickness = 2,
       .volume = 198 * 146 * 2 + (198 + 146 + 198) * 3 * kPi + 4 * 56.0 / 3 + 36 * 2 * (201 + 152 + 201),
       .formula = "tab 198 x 146 x 2 + bends (198 + 146 + 198) 3 pi + their ends to the mitres 4 (4^3 - 2^3)/3 + "
                  "walls 36 x 2 x (201 + 152 + 201)",
       .flat = {198 + run, 146 + 2 * run, 2},
       .outline = 2 * (198 + run + 146 + 2 * run),
       .flatVolume =
           198 * 146 * 2 + (198 + 146 + 198) * 3 * kPi + 4 * 56.0 / 3 + 36 * 2 * (201 + 152 + 201) - 2 * kPlug,
       .flatFaces = 22},
  };
  for (const Row &row : rows) roundtrip::Run(row);
}

// An open hem (208, R 2, a 20) on the front and right top edges: the hem's chain, mitred where
// the two hems meet in the plane x + y = 25.
Part HemmedChain() {
  const FrontEdge f = TabFront();
  const QZ_tag_t right = f.tab ? roundtrip::EdgeBetween(f.tab, kRight[0], kRight[1]) : 0;
  std::vector<int32_t> ids{static_cast<int32_t>(f.edge), static_cast<int32_t>(right)}, tokens{500, 501};
  if (!f.edge || !right || ZB_api_TokenizeEntities(ids.data(), 2, tokens.data(), 0)) return {f.tab, 0, 1};
  Part p{f.tab, 0, 0};
  p.status = ZB_api_CreateHemFlange(f.tab, ids.data(), 2, 208, 2, 20, 0, 0, 0, 0, 44, 0, 0, 44, 0, 0, 0.5, 8, nullptr,
                                    0, nullptr);
  p.stationary = roundtrip::PlaneFaceAt(f.tab, 2, 0);
  return p;
}

// The quarter-disc tab (r 50, z 0..2: a line spun a quarter turn about z, mirrored across x = y
// for right-handed frames) with a chain of its arc edge, the profile standing 38 high at (50, 0).
Part ArcChain() {
  const QZ_tag_t tab = roundtrip::Polyline({{0, 0, 0}, {50, 0, 0}}, false);
  const QZ_AXIS1_sf_t axis{QZ_VECTOR_t{{0, 0, 0}}, QZ_VECTOR_t{{0, 0, 1}}};
  QZ_tag_t mirror = 0;
  const QZ_VECTOR_t at{{0, 0, 0}}, normal{{M_SQRT1_2, -M_SQRT1_2, 0}};
  if (!tab || QZ_BODY_spin(tab, &axis, kPi / 2, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr) ||
      QZ_TRANSF_create_reflection(&at, &normal, &mirror) || QZ_BODY_transform(tab, mirror, 1e-8) ||
      ZB_api_create_tab(tab, 0, 0, 1, 2, 1))
    return {tab, 0, 1};
  int32_t arc = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, tab)) {
    QZ_BOX_t b{};
    if (QZ_TOPOL_find_box(e, &b) == 0 && std::fabs(b.coord[3] - 50) < 1e-9 && std::fabs(b.coord[4] - 50) < 1e-9 &&
        std::fabs(b.coord[2] - 2) < 1e-9)
      arc = static_cast<int32_t>(e);
  }
  int32_t token = 900;
  const QZ_tag_t wire = roundtrip::Polyline({{50, 0, 2}, {50, 0, 40}}, true);
  if (!arc || !wire || ZB_api_TokenizeEntities(&arc, 1, &token, 0)) return {tab, 0, 1};
  Part p{tab, 0, 0};
  p.status = ZB_api_chained_contour_flange(tab, wire, arc, &arc, 1, 2, 2, 0, 2, 0, 1, 0, kPi / 2, 13, 0, 0.5, 51, 2, 2,
                                           56, 44, 76, 76, 0, 0, 0, 0, 0, 0, 0, 175, 0, 8, 0, 2, 0, nullptr, 0,
                                           nullptr);
  p.stationary = roundtrip::PlaneFaceAt(tab, 2, 0);
  return p;
}

// Unbends every bend about the tab and rebends them about the front wall's inner face: the same
// part comes back in another place, so its volume, its box's extents and each face's id and area
// are compared (not the faces' centres).
void ExpectBackTurned(QZ_tag_t body) {
  const roundtrip::Measure folded = roundtrip::Take(body);
  std::vector<int32_t> bends = roundtrip::AllBends(body);
  std::vector<ZB_SheetMetalId> ids;
  for (int32_t b : bends) ids.push_back(roundtrip::IdOf(b));
  const ZB_SheetMetalId wall = roundtrip::IdOf(roundtrip::PlaneFaceAt(body, 1, -75));
  ASSERT_EQ(ZB_api_unbend(body, roundtrip::PlaneFaceAt(body, 2, 0), 2, bends.data(),
                          static_cast<uint32_t>(bends.size()), 4, 1, 0, 0),
            0);
  ASSERT_EQ(roundtrip::RebendByIds(body, ids, wall, 2, 4), 0) << "rebent about the wall";
  const roundtrip::Measure back = roundtrip::Take(body);
  EXPECT_NEAR(back.volume, folded.volume, 1e-9 * folded.volume);
  const auto extents = [](const QZ_BOX_t &b) {
    std::array<double, 3> e{b.coord[3] - b.coord[0], b.coord[4] - b.coord[1], b.coord[5] - b.coord[2]};
    std::sort(e.begin(), e.end());
    return e;
  };
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(extents(back.box)[k], extents(folded.box)[k], 1e-9) << "extent " << k;
  const auto byIdAndArea = [](std::vector<roundtrip::FaceRecord> faces) {
    std::sort(faces.begin(), faces.end(), [](const roundtrip::FaceRecord &x, const roundtrip::FaceRecord &y) {
      return std::tie(x.named, x.id.word0, x.id.word1, x.area) < std::tie(y.named, y.id.word0, y.id.word1, y.area);
    });
    return faces;
  };
  const std::vector<roundtrip::FaceRecord> was = byIdAndArea(folded.faces), now = byIdAndArea(back.faces);
  ASSERT_EQ(now.size(), was.size());
  for (size_t i = 0; i < was.size(); ++i) {
    EXPECT_EQ(now[i].named, was[i].named);
    EXPECT_EQ(now[i].id.word0, was[i].id.word0);
    EXPECT_EQ(now[i].id.word1, was[i].id.word1);
    EXPECT_NEAR(now[i].area, was[i].area, 1e-8 * was[i].area);
  }
}

// The chain round the first `edges` top edges of a regular polygon tab (`sides` sides,
// circumradius 100, T 2) from a profile standing 38 high on the first edge's start: each joint
// turns by 2 pi / sides, at most a quarter.
Part PolygonChain(int sides, int edges) {
  const auto corner = [sides](int i, double z) {
    const std::array<double, 3> c = kbt::RegularPolygonCorner(sides, i, z);
    return Point{c[0], c[1], c[2]};
  };
  const QZ_tag_t tab = kbt::RegularPolygonSheet(sides);
  if (!tab || ZB_api_create_tab(tab, 0, 0, 1, 2, 1)) return {tab, 0, 1};
  std::vector<int32_t> named, tokens;
  for (int i = 0; i < edges; ++i) {
    named.push_back(roundtrip::EdgeBetween(tab, corner(i, 2), corner(i + 1, 2)));
    tokens.push_back(500 + i);
  }
  const QZ_tag_t wire = roundtrip::Polyline({corner(0, 2), corner(0, 40)}, true);
  if (std::count(named.begin(), named.end(), 0) || !wire ||
      ZB_api_TokenizeEntities(named.data(), edges, tokens.data(), 0))
    return {tab, 0, 1};
  Part p{tab, 0, 0};
  p.status = ZB_api_chained_contour_flange(tab, wire, named[0], named.data() + 1, static_cast<uint32_t>(edges - 1), 2,
                                           2, 0, 2, 1, 0, 0, 200 * std::sin(kPi / sides), 13, 0, 0.5, 51, 2, 2, 56, 44,
                                           76, 76, 0, 0, 0, 0, 0, 0, 0, 175, 0, 8, 0, 2, 0, nullptr, 0, nullptr);
  p.stationary = roundtrip::PlaneFaceAt(tab, 2, 0);
  return p;
}

// Chains with mitred joints, two and three edges round the tab, the hem's chain and a chain round
// an arc: every unbend asked of them (all bends, or each bend alone; about the tab or a wall)
// either gives the part back through the rebend or is refused with 900 and the part as it was,
// never answered 0 with the part changed. The chains of quarter-turn flanges come back from every
// ask, whether their joints are square or slanted (round a polygon), also rebent about another
// face than the unbend held, and so does the chain round the arc; the hems' mitre, between bends
// of half a turn, cannot be taken apart at its bend lines.
TEST(ContourRoundTrip, ChainsRoundTripOrAreRefusedWithThePartAsItWas) {
  const struct {
    const char *name;
    std::function<Part()> build;
    size_t bends;      // bend faces, two per bend
    bool frontWall;    // a wall stands on the front edge, its inner face at y = -75
    bool comesBack;    // every ask gives the part back
  } chains[] = {{"front and right", [] { return Chain({kRight}, 8); }, 4, true, true},
                {"front, right and back", [] { return Chain({kRight, kBack}, 8); }, 6, true, true},
                {"hemmed front and right", HemmedChain, 4, false, false},
                {"the quarter disc's arc", ArcChain, 2, false, true},
                {"an octagon's two edges, a joint of 45 degrees", [] { return PolygonChain(8, 2); }, 4, false, true},
                {"an octagon's three edges", [] { return PolygonChain(8, 3); }, 6, false, true},
                {"a dodecagon's two edges, a joint of 30 degrees", [] { return PolygonChain(12, 2); }, 4, false, true},
                {"a dodecagon's three edges", [] { return PolygonChain(12, 3); }, 6, false, true}};
  for (const auto &c : chains) {
    SCOPED_TRACE(c.name);
    const Part p = c.build();
    ASSERT_EQ(p.status, 0);
    // A round trip gives the bends new faces: each ask takes the part's bends and tab afresh.
    for (size_t k = 0; k <= c.bends; ++k) {
      const std::vector<int32_t> now = roundtrip::AllBends(p.body);
      ASSERT_EQ(now.size(), c.bends);
      const std::vector<int32_t> ask = k == 0 ? now : std::vector<int32_t>{now[k - 1]};
      const int answer = roundtrip::UnbendOrRefuse(p.body, roundtrip::PlaneFaceAt(p.body, 2, 0), ask, 2, 4);
      if (c.comesBack) {
        EXPECT_EQ(answer, 0) << (k == 0 ? "all bends" : "one bend face");
      }
    }
    // Held by the front wall's inner face instead of the tab.
    if (c.frontWall) {
      const QZ_tag_t wall = roundtrip::PlaneFaceAt(p.body, 1, -75);
      ASSERT_TRUE(wall);
      const int answer = roundtrip::UnbendOrRefuse(p.body, wall, roundtrip::AllBends(p.body), 2, 4);
      if (c.comesBack) {
        EXPECT_EQ(answer, 0) << "held by the front wall";
      }
    }
    // Unbent about the tab and rebent about the front wall, which the flat holds in the tab's
    // plane: the part comes back turned a quarter about the front bend's line.
    if (c.frontWall && c.comesBack) ExpectBackTurned(p.body);
    QZ_tag_t body = p.body;
    QZ_ENTITY_delete(1, &body);
  }
}

// Chains round regular polygons unbent about the tab: a joint turning by theta keeps its plug out
// of the flat, the flanges' material beyond the two planes through the crossing of the bends' axes
// square to each axis. Each flange's share reaches from its plane to the mitre, tan(theta/2) times
// as far as it stands out of its bend line, so the plug is 2 tan(theta/2) times the flange
// section's first moment about its bend line: the bend's ((R + T)^3 - R^3)/3, the wall's
// 36 T (R + T/2). Every strip runs its developed length (R + T/2) pi/2 + 36 past its bend line,
// R inside the polygon's edge. The rebend gives the part back.
TEST(ContourRoundTrip, ChainsRoundAPolygonLeaveTheirJointsPlugsOutOfTheFlat) {
  constexpr double r = 2, t = 2, wall = 40 - t - r;
  const double moment = (std::pow(r + t, 3) - std::pow(r, 3)) / 3 + wall * t * (r + t / 2);
  const double run = (r + t / 2) * kPi / 2 + wall;
  for (const auto &[sides, edges] : {std::pair{4, 3}, {6, 2}, {8, 2}, {8, 3}, {12, 2}, {12, 3}, {24, 3}}) {
    SCOPED_TRACE(std::to_string(sides) + " sides, " + std::to_string(edges) + " edges");
    const Part p = PolygonChain(sides, edges);
    ASSERT_EQ(p.status, 0);
    const roundtrip::Measure folded = roundtrip::Take(p.body);
    roundtrip::Measure flat;
    ASSERT_EQ(roundtrip::UnbendOrRefuse(p.body, p.stationary, folded, roundtrip::AllBends(p.body), t, 4, &flat), 0);
    const double turn = 2 * kPi / sides, plugs = (edges - 1) * 2 * std::tan(turn / 2) * moment;
    EXPECT_NEAR(flat.volume, folded.volume - plugs, 1e-9 * folded.volume);
    EXPECT_NEAR(flat.box.coord[2], 0, 1e-9);
    EXPECT_NEAR(flat.box.coord[5], t, 1e-9);
    // The far end of edge k's strip: the farthest face along the edge's outward normal.
    for (int k = 0; k < edges; ++k) {
      const double nx = std::cos(turn * (k + 1)), ny = std::sin(turn * (k + 1));
      double farthest = -1e300;
      for (const roundtrip::FaceRecord &f : flat.faces)
        farthest = std::max(farthest, f.centre[0] * nx + f.centre[1] * ny);
      EXPECT_NEAR(farthest, 100 * std::cos(kPi / sides) - r + run, 1e-9) << "edge " << k;
    }
    QZ_tag_t body = p.body;
    QZ_ENTITY_delete(1, &body);
  }
}

// The chain round the quarter disc's arc unbent about the tab: the wall (cylinder) develops with
// the bend (torus) into a quarter annulus, so the flat is the quarter disc of radius
// 48 + (R + T/2) pi/2 + 36 = 88.712389 and thickness 2, each layer on its own side (the tab's top
// and the flat's top carry layer 1). The flange stretches in the flat, so its volume is not the
// folded one. The developed rim is the circle itself, so the flat meets the disc exactly, and the
// rebend gives the part back. The flat exports make the same flat.
TEST(ContourRoundTrip, ChainRoundAnArcUnbendsIntoAQuarterDisc) {
  const double radius = 48 + 3 * kPi / 2 + 36;
  roundtrip::Run({.name = "the quarter disc's arc",
                  .build = ArcChain,
                  .thickness = 2,
                  .volume = 2988 * kPi + 28 * kPi / 3 + 72 * kPi * kPi,
                  .formula = "tab pi/4 48^2 2 + wall pi/4 (52^2 - 50^2) 36 + bend 3 pi (pi/2) (48 + 56 / (9 pi))",
                  .flat = {radius, radius, 2},
                  .outline = (2 + kPi / 2) * radius,
                  .flatVolume = kPi / 4 * radius * radius * 2});
  const Part p = ArcChain();
  ASSERT_EQ(p.status, 0);
  const std::vector<int32_t> bends = roundtrip::AllBends(p.body);
  ASSERT_EQ(ZB_api_unbend(p.body, p.stationary, 2, bends.data(), static_cast<uint32_t>(bends.size()), 4, 1, 0, 0), 0);
  // Every face of layer 1 lies on the top (z = 2), every face of layer 2 on the bottom.
  for (QZ_tag_t face : kfix::Ask(QZ_BODY_ask_faces, p.body)) {
    int layer = 0;
    if (TWSMGetSMLayer(face, &layer) != 0 || layer == 0) continue;
    QZ_BOX_t box{};
    ASSERT_EQ(QZ_TOPOL_find_box(face, &box), 0);
    EXPECT_NEAR(box.coord[2], layer == 1 ? 2 : 0, 1e-6) << "layer " << layer;
    EXPECT_NEAR(box.coord[5], layer == 1 ? 2 : 0, 1e-6) << "layer " << layer;
  }
  QZ_tag_t body = p.body;
  QZ_ENTITY_delete(1, &body);
}

}  // namespace

}  // namespace contour_roundtrip_test
