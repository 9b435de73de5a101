// The library's shortcuts in joining a flange body to the part (the coincidence test told by the
// surfaces, the clash told by a shared vertex) build what the general path builds: hems of every
// kind and chained contour flanges, each built with the shortcuts on and off through the exports,
// give the same status, volume, faces, kept tags and attributes (persistent names among them).
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "contour_test_parts.h"
#include "contourflange/coincident_flange.h"
#include "contourflange/flange_unite.h"
#include "kernel_fixtures.h"
#include "kernelaccess/library_shortcuts.h"
#include "model_snapshot.h"
#include "tinsmith/zb_api.h"

namespace join_shortcuts_test {

namespace {

using cftest::EdgeBetween;
using kfix::Ask;

// What a build left: its status, the part's volume and faces, which of the tab's faces kept
// their tags (by their place in the tab's list), and every face keyed by its box (to 1e-6) with
// its own and its edges' attributes.
struct Outcome {
  int32_t status = -1;
  double volume = 0;
  size_t faces = 0;
  std::vector<bool> kept;
  std::map<std::vector<long>, std::vector<std::string>> byPlace;
  long shortcuts = 0;
};

Outcome Build(const std::function<int32_t(QZ_tag_t)> &build, const std::function<QZ_tag_t()> &makeTab = cftest::Tab) {
  Outcome out;
  const QZ_tag_t tab = makeTab();
  EXPECT_NE(tab, 0);
  const std::vector<QZ_tag_t> before = Ask(QZ_BODY_ask_faces, tab);
  const long taken = TWLibraryShortcutsTaken();
  out.status = build(tab);
  out.shortcuts = TWLibraryShortcutsTaken() - taken;
  out.volume = kfix::Volume(tab);
  const std::vector<QZ_tag_t> after = Ask(QZ_BODY_ask_faces, tab);
  out.faces = after.size();
  for (QZ_tag_t f : before) out.kept.push_back(std::find(after.begin(), after.end(), f) != after.end());
  out.byPlace = snap::FacesByPlace(tab);
  kfix::ExpectValid(tab);
  return out;
}

struct ShortcutsBackOn {
  ~ShortcutsBackOn() { TWSetLibraryShortcuts(true); }
};

// How many times plane faces were told coincident by measure.
long MeasuredOverlaps() { return TWLibraryShortcutsTaken(TWLibraryShortcut::CoplanarOverlapByMeasure); }

// The row built with the shortcuts on and off, the two outcomes compared.
void ExpectSameBothWays(const std::function<int32_t(QZ_tag_t)> &build, double volume,
                        const std::function<QZ_tag_t()> &makeTab = cftest::Tab) {
  ShortcutsBackOn backOn;
  const Outcome fast = Build(build, makeTab);
  TWSetLibraryShortcuts(false);
  const Outcome general = Build(build, makeTab);
  TWSetLibraryShortcuts(true);
  EXPECT_EQ(fast.status, 0);
  EXPECT_EQ(general.status, fast.status);
  EXPECT_NEAR(fast.volume, volume, 1e-9 * volume);
  EXPECT_NEAR(general.volume, fast.volume, 1e-9 * fast.volume);
  EXPECT_EQ(general.faces, fast.faces);
  EXPECT_EQ(general.kept, fast.kept);
  EXPECT_EQ(general.byPlace, fast.byPlace);
  EXPECT_GT(fast.shortcuts, 0);  // the row takes a shortcut
  EXPECT_EQ(general.shortcuts, 0);
}

struct Hem {
  int type = 208;
  double radius = 2, first = 20, offset = 0, second = 0, sweep = 0;
};

int32_t BuildHem(QZ_tag_t tab, const Hem &h) {
  const int32_t edge = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
  return ZB_api_CreateHemFlange(tab, &edge, 1, h.type, h.radius, h.first, h.offset, h.second, h.sweep, 0, 44, 0, 0,
                                44, 0, 0, 0.5, 8, nullptr, 0, nullptr);
}

// The chain of the first `edges` of the front, right and back top edges, a profile 38 high from
// the front edge's start, each edge named by the host.
int32_t BuildChain(QZ_tag_t tab, int edges) {
  const std::array<double, 3> ends[3][2] = {{{-100, -75, 2}, {100, -75, 2}}, {{100, -75, 2}, {100, 75, 2}},
                                            {{-100, 75, 2}, {100, 75, 2}}};
  std::vector<int32_t> named, tokens;
  for (int i = 0; i < edges; ++i) {
    named.push_back(EdgeBetween(tab, ends[i][0], ends[i][1]));
    tokens.push_back(600 + i);
  }
  if (ZB_api_TokenizeEntities(named.data(), edges, tokens.data(), 0) != 0) return -1;
  const QZ_tag_t profile = cftest::SegmentedProfile({{-100, -75, 2}, {-100, -75, 40}});
  const std::vector<int32_t> rest(named.begin() + 1, named.end());
  return ZB_api_chained_contour_flange(tab, profile, named[0], rest.data(), static_cast<uint32_t>(rest.size()), 2, 2,
                                       0, 2, 1, 0, 0, 200, 13, 0, 0.5, 51, 2, 2, 56, 44, 76, 76, 0, 0, 0, 0, 0, 0, 0,
                                       175, 0, 8, 0, 2, 0, nullptr, 0, nullptr);
}

// A regular polygon tab of `sides` sides (circumradius 100, thickness 2) with the profile run round
// its first `edges` top edges: each joint turns by 2 pi / sides, not a right angle.
QZ_tag_t Polygon(int sides) {
  const QZ_tag_t tab = kbt::RegularPolygonSheet(sides);
  return tab && ZB_api_create_tab(tab, 0, 0, 1, 2, 1) == 0 ? tab : 0;
}

int32_t BuildPolygonChain(QZ_tag_t tab, int sides, int edges) {
  std::vector<std::array<double, 3>> corners;
  for (int i = 0; i <= edges; ++i) corners.push_back(kbt::RegularPolygonCorner(sides, i, 2));
  std::vector<int32_t> named, tokens;
  for (int i = 0; i < edges; ++i) {
    named.push_back(EdgeBetween(tab, corners[i], corners[i + 1]));
    tokens.push_back(700 + i);
  }
  if (ZB_api_TokenizeEntities(named.data(), edges, tokens.data(), 0) != 0) return -1;
  const std::array<double, 3> top = {corners[0][0], corners[0][1], 40};
  const QZ_tag_t profile = cftest::SegmentedProfile({corners[0], top});
  const std::vector<int32_t> rest(named.begin() + 1, named.end());
  const double side = 200 * std::sin(M_PI / sides);
  return ZB_api_chained_contour_flange(tab, profile, named[0], rest.data(), static_cast<uint32_t>(rest.size()), 2, 2,
                                       0, 2, 1, 0, 0, side, 13, 0, 0.5, 51, 2, 2, 56, 44, 76, 76, 0, 0, 0, 0, 0, 0, 0,
                                       175, 0, 8, 0, 2, 0, nullptr, 0, nullptr);
}

// A chain of flanges round a tab (t 2) by hand: the profile stands 38 high, so each flange is a wall
// t thick from z = t + R (R 2) to 40 just outside its edge and a bend (a quarter annulus R..R + t
// about an axis R inside the edge), mitred at each joint in the plane halving the turn there. A
// prism cut by planes is as long as its section's centroid line, which a joint turning by theta
// lengthens by 2 d tan(theta / 2) at the offset d outside the edge: the wall's mid-thickness (t/2),
// the bend's centroid (4/(3 pi) ((R + t)^3 - R^3)/((R + t)^2 - R^2) from its axis). The tab loses its
// material within R of the chain's edges: the two bands overlap at a joint by R^2 tan(theta / 2),
// and at an open end whose next tab edge leaves at the inner angle beta the band takes the tab's
// corner beyond the flange's square end, R^2/2 tan(beta - pi/2).
struct ChainShape {
  double tabArea;
  std::vector<double> lengths;  // of the chain's edges
  double turn;                  // at each joint
  double endAngle;              // the tab's inner angle at both open ends
};

double ChainVolume(const ChainShape &c) {
  constexpr double t = 2, r = 2, top = 40;
  const double wall = t * (top - t - r), bend = M_PI / 4 * ((r + t) * (r + t) - r * r);
  const double centroid = 4 / (3 * M_PI) * (std::pow(r + t, 3) - std::pow(r, 3)) / ((r + t) * (r + t) - r * r);
  const double joints = static_cast<double>(c.lengths.size() - 1), half = std::tan(c.turn / 2);
  double run = 0;
  for (double length : c.lengths) run += length;
  const double bands = run * r - joints * r * r * half + 2 * r * r / 2 * std::tan(c.endAngle - M_PI / 2);
  return c.tabArea * t - bands * t + wall * (run + joints * 2 * (t / 2) * half) +
         bend * (run + joints * 2 * (centroid - r) * half);
}

// The tab 200 x 150 with its front, right and back top edges, in that order.
ChainShape RoundTheTab(int edges) {
  const std::vector<double> lengths = {200, 150, 200};
  return {200 * 150, std::vector<double>(lengths.begin(), lengths.begin() + edges), M_PI / 2, M_PI / 2};
}

// The regular polygon of circumradius 100.
ChainShape RoundThePolygon(int sides, int edges) {
  const double turn = 2 * M_PI / sides;
  return {sides * 5000 * std::sin(turn), std::vector<double>(edges, 200 * std::sin(M_PI / sides)), turn, M_PI - turn};
}

}  // namespace

TEST(JoinShortcuts, HemsBuildAsTheGeneralPath) {
  const double pi = M_PI;
  struct Case {
    const char *name;
    Hem hem;
    double volume;
  } cases[] = {
      {"open hem", Hem{}, 60000 + 200 * (6 * pi + 40)},
      {"S-fold", Hem{.type = 209, .offset = 0.5, .second = 10}, 72000 + 1800 * pi},
      {"flat hem", Hem{.type = 207, .radius = 7}, 68000 + 400.0008 * pi},
      {"curl", Hem{.type = 211, .radius = 3, .first = 0, .sweep = pi / 2}, 60000 + 800 * pi},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSameBothWays([&](QZ_tag_t tab) { return BuildHem(tab, c.hem); }, c.volume);
  }
}

TEST(JoinShortcuts, ChainedContourFlangesBuildAsTheGeneralPath) {
  for (int edges : {2, 3}) {
    SCOPED_TRACE(std::to_string(edges) + " edges");
    ShortcutsBackOn backOn;
    const long rounded = TWLibraryShortcutsTaken(TWLibraryShortcut::PlaneFillRoundedPrecision);
    const long squared = TWLibraryShortcutsTaken(TWLibraryShortcut::MitredStripEndSquared);
    const long told = MeasuredOverlaps();
    const Outcome fast = Build([&](QZ_tag_t tab) { return BuildChain(tab, edges); });
    ASSERT_EQ(fast.status, 0);
    // The bend bodies' end sheets are made on their planes, not imprinted.
    EXPECT_GT(TWLibraryShortcutsTaken(TWLibraryShortcut::PlaneFillRoundedPrecision) - rounded, 0);
    // A later flange's bend strip starts past the joint's mitre with an end square to its run.
    EXPECT_EQ(TWLibraryShortcutsTaken(TWLibraryShortcut::MitredStripEndSquared) - squared, edges - 1);
    // Each flange's side face is found on the part's by measure.
    const long measured = MeasuredOverlaps() - told;
    EXPECT_EQ(measured, edges);
    ExpectSameBothWays([&](QZ_tag_t tab) { return BuildChain(tab, edges); }, ChainVolume(RoundTheTab(edges)));
    EXPECT_EQ(MeasuredOverlaps() - told, 2 * measured);  // the general way measured none
  }
}

// Joints of 45, 30 and 15 degrees (an octagon, a dodecagon, a 24-gon): the later flanges' bend
// strips end square past their mitres too. At 30 degrees a strip end left slanted lagged short of
// its mitre where it meets the tab, and the general way left a notch there. At 15 degrees a later
// flange starts R / sin 15 past the corner (where the flange before cut its edge back), 7.5 ahead
// of the mitre's pivot: a run reaching out only by the tilt over the section stopped short of the
// mitre plane, which then had nothing to cut.
TEST(JoinShortcuts, ChainedFlangesRoundRegularPolygonsBuildAsTheGeneralPath) {
  for (int sides : {8, 12, 24})
    for (int edges : {2, 3}) {
      SCOPED_TRACE(std::to_string(sides) + " sides, " + std::to_string(edges) + " edges");
      ShortcutsBackOn backOn;
      const auto tab = [sides] { return Polygon(sides); };
      const auto chain = [&](QZ_tag_t body) { return BuildPolygonChain(body, sides, edges); };
      const long squared = TWLibraryShortcutsTaken(TWLibraryShortcut::MitredStripEndSquared);
      const Outcome fast = Build(chain, tab);
      ASSERT_EQ(fast.status, 0);
      EXPECT_EQ(TWLibraryShortcutsTaken(TWLibraryShortcut::MitredStripEndSquared) - squared, edges - 1);
      ExpectSameBothWays(chain, ChainVolume(RoundThePolygon(sides, edges)), tab);
    }
}

// Plane faces told coincident by measure answer as the kernel's test does, and the measure
// stands back wherever it cannot be sure: the top face of a block 10 x 10 x 10 against a face
// of a second block in the plane z = 10 (back to back its bottom, side by side its top).
TEST(JoinShortcuts, CoplanarFacesToldByMeasureAnswerAsTheKernel) {
  const QZ_tag_t base = kbt::Block(10, 10, 10, 0, 0, 0);
  // A block with a corner notched out through its height: its top face is an L.
  const QZ_tag_t ell = kbt::Combine(kbt::Block(10, 10, 10, 20, 0, 0), kbt::Block(5, 5, 12, 22.5, 2.5, -1),
                                    QZ_boolean_subtract_c);
  struct Case {
    const char *what;
    QZ_tag_t on;           // the body whose top face is compared, 0 for the plain block
    double x, y, z, size;  // the second block: its centre in x and y, its bottom, its side
    bool top;              // its top face (side by side), else its bottom (back to back)
    int result;            // the kernel's answer
    bool measured;
  } cases[] = {
      {"back to back, a quarter shared", 0, 5, 5, 10, 10, false, QZ_FACE_coi_opposed_c, true},
      {"back to back, one inside the other", 0, 0, 0, 10, 4, false, QZ_FACE_coi_opposed_c, true},
      {"side by side, overlapping", 0, 3, 0, 0, 10, true, QZ_FACE_coi_same_c, true},
      {"side by side, meeting along an edge", 0, 10, 0, 0, 10, true, QZ_FACE_coi_no_c, false},
      {"back to back, a sliver of 5e-6 shared", 0, 10 - 5e-6, 0, 10, 10, false, QZ_FACE_coi_opposed_c, false},
      {"back to back, 5e-7 apart", 0, 5, 5, 10 + 5e-7, 10, false, QZ_FACE_coi_opposed_c, false},
      {"back to back, 1e-3 apart", 0, 5, 5, 10 + 1e-3, 10, false, QZ_FACE_coi_no_c, false},
      {"back to back on an L-shaped face", ell, 17, -2, 10, 4, false, QZ_FACE_coi_opposed_c, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QZ_tag_t other = kbt::Block(c.size, c.size, c.size, c.x, c.y, c.z);
    const QZ_tag_t a = kbt::FaceAt(c.on ? c.on : base, 2, 10), b = kbt::FaceAt(other, 2, c.top ? c.z + c.size : c.z);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    int kernel = -1;
    const QZ_FACE_is_coincident_o_t options{2, {0, 0}};
    ASSERT_EQ(QZ_FACE_is_coincident(a, b, 1e-6, &options, &kernel), 0);
    EXPECT_EQ(kernel, c.result);
    const long before = MeasuredOverlaps();
    int measured = -1;
    EXPECT_EQ(TWSMCoplanarOverlap(a, b, &measured), c.measured);
    EXPECT_EQ(MeasuredOverlaps() - before, c.measured ? 1 : 0);
    if (c.measured) {
      EXPECT_EQ(measured, kernel);
      int back = -1;
      EXPECT_TRUE(TWSMCoplanarOverlap(b, a, &back));
      EXPECT_EQ(back, kernel);
    } else {
      EXPECT_EQ(measured, -1);  // left for the kernel, untouched
    }
    QZ_tag_t doomed = other;
    EXPECT_EQ(QZ_ENTITY_delete(1, &doomed), 0);
  }
}

// The clash told by boxes and shared vertices answers as the kernel's range does: blocks 10 x 10 x
// 10 placed against the first one, each pair asked with the shortcuts on and off.
TEST(JoinShortcuts, ClashToldByBoxesAndVerticesAnswersAsTheRange) {
  ShortcutsBackOn backOn;
  const QZ_tag_t base = kbt::Block(10, 10, 10, 0, 0, 0);
  struct Case {
    const char *what;
    double x, y, z;  // where the second block stands (its centre in x and y, its bottom in z)
    bool clash, shortcut;
  } cases[] = {
      {"on top, corner to corner", 0, 0, 10, true, true},
      {"beside it, sharing an edge", 10, 10, 0, true, true},
      {"on top, 5e-7 above", 0, 0, 10 + 5e-7, true, true},
      {"on top, 3e-6 above", 0, 0, 10 + 3e-6, false, true},
      {"far off", 40, 0, 0, false, true},
      {"on top, shifted by a third: no vertex shared", 10.0 / 3, 10.0 / 3, 10, true, false},
      {"half into it", 5, 0, 3, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QZ_tag_t other = kbt::Block(10, 10, 10, c.x, c.y, c.z);
    long before = TWLibraryShortcutsTaken();
    const bool fast = TWSMBodiesClash(base, other), back = TWSMBodiesClash(other, base);
    const long taken = TWLibraryShortcutsTaken() - before;
    TWSetLibraryShortcuts(false);
    before = TWLibraryShortcutsTaken();
    const bool general = TWSMBodiesClash(base, other);
    EXPECT_EQ(TWLibraryShortcutsTaken(), before);
    TWSetLibraryShortcuts(true);
    EXPECT_EQ(general, c.clash);
    EXPECT_EQ(fast, general);
    EXPECT_EQ(back, general);
    EXPECT_EQ(taken, c.shortcut ? 2 : 0);
    QZ_tag_t doomed = other;
    EXPECT_EQ(QZ_ENTITY_delete(1, &doomed), 0);
  }
}

}  // namespace join_shortcuts_test
