// Round trips of formed features: a dimple, a bead or a louver pressed into the tab of a flanged
// part through its export, then the flange's bend unbent and rebent as a host does it.
#include <gtest/gtest.h>

#include <cmath>

#include "formed_figures.h"
#include "roundtrip_support.h"
#include "sm_parts.h"

namespace formed_roundtrip_test {

namespace {

using formedfig::Frustum;
using roundtrip::kPi;
using roundtrip::Part;
using roundtrip::Row;

// The blank the flanged tab develops into: the tab and the flange, 236 + 1.5 pi by 150.
constexpr double kBlankArea = (236 + 1.5 * kPi) * 150, kBlankOutline = 2 * (236 + 1.5 * kPi + 150);

struct Forming {
  int dimple = 1;  // 0: drawn cutout
  int roundsCode = 0;
  double punch = 0, die = 0;
  double taper = 0;  // radians
  int dimensionSide = 4;  // 5: the circle gives the inside of the wall
  double flangeRadius = 2;
};

// The tab x -100..100, y -75..75, z 0..2 with a 90 degree flange up outside its edge x = 100 (R 2
// unless asked, up to z = 40).
Part FlangedTab(double radius = 2) {
  Part p;
  p.body = roundtrip::Tab(-100, -75, 100, 75, 2);
  if (!p.body) return {0, 0, 1};
  TWSMFlangeParams params{};
  if ((p.status = smparts::SideFlangeRequest(p.body, {0, 100, 75}, radius, 2, 40, 0.5, &params)) != 0) return p;
  p.status = ZB_api_create_flange(params);
  QZ_ENTITY_delete(1, &params.profile);
  return p;
}

// The flanged tab with a dimple or drawn cutout of radius r, depth d pressed down (-z) out of a
// circle on the tab's top face about (x, 0), dimensioned outside.
Part DimpledTab(double r, double d, double x, const Forming &f = {}) {
  Part p = FlangedTab(f.flangeRadius);
  if (p.status) return p;
  const QZ_AXIS2_sf_t basis{{{x, 0, 2}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t circle = 0;
  if (QZ_BODY_create_sheet_circle(r, &basis, &circle)) return {p.body, 0, 1};
  const double down[3] = {0, 0, -1};
  p.status = ZB_api_create_DimpleDrawnCutout(f.dimple, p.body, circle, down, 0, 2, d, 0, f.punch, f.die, f.taper,
                                             f.dimensionSide, 0, 0, f.roundsCode, 0, 2);
  p.stationary = roundtrip::PlaneFaceAt(p.body, 2, 0);
  return p;
}

// The flanged tab with an open-profile dimple or drawn cutout pressed down (-z) by d: a U from
// y = ends (the tab's edge, -75, or short of it) round x x0 - 10..x0 + 10 to y = -45, run on to
// that edge, its walls drawn by the taper (radians).
Part OpenDimpledTab(double d, double x0, int dimple, double ends = -75, double taper = 0) {
  Part p = FlangedTab();
  if (p.status) return p;
  const QZ_tag_t u =
      roundtrip::Polyline({{x0 - 10, ends, 2}, {x0 - 10, -45, 2}, {x0 + 10, -45, 2}, {x0 + 10, ends, 2}}, false);
  if (!u) return {p.body, 0, 1};
  const double down[3] = {0, 0, -1};
  p.status = ZB_api_create_DimpleDrawnCutout(dimple, p.body, u, down, 0, 2, d, 0, 0, 0, taper, 4, 0, 0, 0, 0, 2);
  p.stationary = roundtrip::PlaneFaceAt(p.body, 2, 0);
  return p;
}

// The flanged tab with a bead of height h pressed up (+z) along the line x = x0 across the tab's
// top face from edge to edge, so that the path ends on the tab's thickness faces: a U (section
// 121, bottom width 6, upright sides) or a circular one (120, radius r); sharp edges 102, formed
// ends 125.
Part BeadedTab(double h, double x0, int section = 121, double radius = 0) {
  Part p = FlangedTab();
  if (p.status) return p;
  const QZ_tag_t path = roundtrip::Polyline({{x0, -75, 2}, {x0, 75, 2}}, true);
  if (!path || ZB_api_BeadPostProcessWire(path, 0, 1, 1)) return {p.body, 0, 1};
  const double up[3] = {0, 0, 1};
  p.status = ZB_api_create_bead(p.body, 1, path, up, 2, section, h, 6, 0, radius, 102, 0, 0, 7, 125, 0, 7);
  p.stationary = roundtrip::PlaneFaceAt(p.body, 2, 0);
  return p;
}

// The circular segment of radius rho, h high.
double Seg(double rho, double h) { return rho * rho * std::acos((rho - h) / rho) - (rho - h) * std::sqrt(2 * rho * h - h * h); }

// The flanged tab with a louver (lanced 94 or formed 93; sharp 96 or rounded 95 with the die
// radius) of depth d and height h rising up (+z) from the slit x = x0, y -30..30 on the tab's top
// face.
Part LouveredTab(int type, double d, double h, double x0, int round = 96, double die = 0) {
  Part p = FlangedTab();
  if (p.status) return p;
  const QZ_tag_t slit = roundtrip::Polyline({{x0, -30, 2}, {x0, 30, 2}}, true);
  if (!slit) return {p.body, 0, 1};
  const double first[3] = {x0, -30, 2}, second[3] = {x0, 30, 2}, up[3] = {0, 0, 1};
  p.status = ZB_api_place_louver(p.body, slit, first, second, up, type, d, 0, h, 0, round, 0, die, 2);
  p.stationary = roundtrip::PlaneFaceAt(p.body, 2, 0);
  return p;
}

TEST(FormedRoundTrip, BeadsAndLouversOnTheTabSurviveTheFlangesUnbendAndRebend) {
  const double flanged = 60000 + 150 * (72 + 3 * kPi);
  // The flat keeps the formed feature as it stands (its edges are formed-region lines of the
  // curves): the flat solid is the folded volume, and the curves' outline is the blank's. A bead
  // that runs out to the blank's edges raises the tab's side faces with its section: seen from
  // above the outline runs on along them over the bead (its section's top edge). The lance's
  // sides, where the cut meets the flap, are lines of the formed region, not of the outline.
  const Row rows[] = {
      {.name = "U bead h 3 across the tab",
       .build = [] { return BeadedTab(3, -20); },
       .thickness = 2,
       .volume = flanged + 2 * 2 * 3 * 150,
       .formula = "flanged tab 60000 + 150 (72 + 3 pi) + the upright U's two walls 2 t h L",
       .flat = {236 + 1.5 * kPi, 150, 5},
       .outline = kBlankOutline,
       .outlineArea = kBlankArea},
      {.name = "circular bead h 2 r 5 across the tab",
       .build = [] { return BeadedTab(2, -20, 120, 5); },
       .thickness = 2,
       .volume = flanged + 150 * (Seg(7, 2) - Seg(5, 2)),
       .formula = "flanged tab + L [seg(t + r, h) - seg(r, h)]: the outer arc's segment over the tab less the "
                  "hollow's over its bottom face",
       .flat = {236 + 1.5 * kPi, 150, 4},
       // Seen from the stationary face, the sides run on over the hollow's arcs (chords 8 wide),
       // which the view sees edge-on.
       .outline = kBlankOutline,
       .outlineArea = kBlankArea},
      {.name = "lanced louver d 10 h 6",
       .build = [] { return LouveredTab(94, 10, 6, -20); },
       .thickness = 2,
       .volume = flanged + 60 * (59.5 / 3 - 20),
       .formula = "flanged tab + 60 (the flap's section (10, 0) (10, -2) (28/3, -2) (2, 3.5) (2, 6): 59.5/3 "
                  "less the 10 x 2 strip it leaves)",
       .flat = {236 + 1.5 * kPi, 150, 8},
       .outline = kBlankOutline,
       .outlineArea = kBlankArea},
      {.name = "lanced louver d 10 h 6, rounded, die 1",
       .build = [] { return LouveredTab(94, 10, 6, -20, 95, 1); },
       .thickness = 2,
       .volume = flanged + 60 * (59.5 / 3 - 20 - 8 * (1.0 / 3 - std::atan(1.0 / 3))),
       .formula = "the lanced louver + 60 (r^2 - R^2)(tan(b/2) - b/2): the hinge's die round r 1 added, its "
                  "punch round R 3 taken off, b = asin(6/10)",
       .flat = {236 + 1.5 * kPi, 150, 8},
       .outline = kBlankOutline,
       .outlineArea = kBlankArea},
      {.name = "formed louver d 8 h 4",
       .build = [] { return LouveredTab(93, 8, 4, -20); },
       .thickness = 2,
       .volume = flanged + 18.710845722327 * 44 + 80 * kPi - 2 * (44 * 8 + 32 * kPi),
       .formula = "flanged tab + the hood A (60 - 2d) + pi M (A 18.710846 its section, M 80 the section's moment "
                  "about the apex line) less its footprint t (44 d + 32 pi)",
       .flat = {236 + 1.5 * kPi, 150, 6},
       .outline = kBlankOutline,
       .outlineArea = kBlankArea},
      {.name = "formed louver d 8 h 4, rounded, die 1",
       .build = [] { return LouveredTab(93, 8, 4, -20, 95, 1); },
       .thickness = 2,
       .volume = flanged + 18.710845722327 * 44 + 80 * kPi - 2 * (44 * 8 + 32 * kPi) +
                 formedfig::RoundedHoodChange(8, 4, 2, 1, 60),
       .formula = "the formed louver + its die round's corner less its punch round's, each swept along 44 and "
                  "turned at both ends (Pappus)",
       .flat = {236 + 1.5 * kPi, 150, 6},
       .outline = kBlankOutline,
       .outlineArea = kBlankArea},
  };
  for (const Row &row : rows) roundtrip::Run(row);
}

// What a round of radius rho at a corner of the cup's section adds (concave) or takes off
// (convex) at radius c from the axis: the corner less its quarter disc, swept about the axis, the
// centroid rho (10 - 3 pi) / (3 (4 - pi)) from the corner towards the side (+1 outward).
double Ring(double rho, double c, double side) {
  return 2 * kPi * (1 - kPi / 4) * rho * rho * (c + side * rho * (10 - 3 * kPi) / (3 * (4 - kPi)));
}

TEST(FormedRoundTrip, DimplesAndDrawnCutoutsOnTheTabSurviveTheFlangesUnbendAndRebend) {
  const double flanged = 60000 + 150 * (72 + 3 * kPi);
  // r 20, d 8, t 2 into the face: the cup's wall r 18..20 from z -6 up to the tab, its bottom
  // z -6..-4. The die rounds of the rounded dimple (1 and 3 about r 21, z -1) and its punch rounds
  // (1 and 3 about r 17, z -3).
  const double rounds = Ring(1, 20, 1) - Ring(3, 18, 1) + Ring(1, 18, -1) - Ring(3, 20, -1);
  // Drawn 10 degrees about the bottom (z -6): the outer wall 20 + (z + 6) k wide, the inner one
  // 2 sec a inside it, the dimple's inner bottom at z -4.
  const double a = 10 * kPi / 180, k = std::tan(a), s = 1 / std::cos(a);
  // The flat keeps the cup as it stands: the flat solid is the folded volume, and the curves'
  // outline is the blank's rectangle, the cup's and the cutout's edges formed-region lines in it.
  const Row rows[] = {
      {.name = "dimple r 20 d 8",
       .build = [] { return DimpledTab(20, 8, -20); },
       .thickness = 2,
       .volume = flanged + kPi * 6 * 2 * 38,
       .formula = "flanged tab 60000 + 150 (72 + 3 pi) + dimple pi (d - t) t (2r - t)",
       .flat = {236 + 1.5 * kPi, 150, 8},
       .outline = kBlankOutline,
       .outlineArea = kBlankArea},
      // The everyday radius R = 3T: the flange's wall 40 - t - 6 = 32 high, its bend ring 7 pi, the
      // developed bend (6 + t/2) pi/2.
      {.name = "dimple r 20 d 8, the flange's bend R 6 = 3 t",
       .build = [] { return DimpledTab(20, 8, -20, {.flangeRadius = 6}); },
       .thickness = 2,
       .volume = 60000 + 150 * (64 + 7 * kPi) + kPi * 6 * 2 * 38,
       .formula = "tab 60000 + 150 (wall 2 x 32 + ring pi/4 (8^2 - 6^2)) + dimple pi (d - t) t (2r - t)",
       .flat = {232 + 3.5 * kPi, 150, 8},
       .outline = 2 * (232 + 3.5 * kPi + 150),
       .outlineArea = (232 + 3.5 * kPi) * 150},
      {.name = "drawn cutout r 20 d 8",
       .build = [] { return DimpledTab(20, 8, -20, {.dimple = 0}); },
       .thickness = 2,
       .volume = flanged + kPi * 2 * 38 * 8 - kPi * 400 * 2,
       .formula = "flanged tab + the ring pi t (2r - t) d less the hole pi r^2 t",
       .flat = {236 + 1.5 * kPi, 150, 8},
       .outline = kBlankOutline,
       .outlineArea = kBlankArea},
      {.name = "open dimple d 8 from the tab's edge",
       .build = [] { return OpenDimpledTab(8, -20, 1); },
       .thickness = 2,
       .volume = flanged + (2 * 30 + 16) * 2 * 6.0,
       .formula = "flanged tab + the channel's walls (two 30 long, one 16 between them) t thick, d - t high",
       .flat = {236 + 1.5 * kPi, 150, 8},
       .outlineArea = -1},
      {.name = "open dimple d 8 ending short of the tab's edge",
       .build = [] { return OpenDimpledTab(8, -20, 1, -60); },
       .thickness = 2,
       .volume = flanged + (2 * 30 + 16) * 2 * 6.0,
       .formula = "the same channel: the run-on from y -60 to the edge is walled like the profile",
       .flat = {236 + 1.5 * kPi, 150, 8},
       .outlineArea = -1},
      {.name = "open drawn cutout d 8 from the tab's edge",
       .build = [] { return OpenDimpledTab(8, -20, 0); },
       .thickness = 2,
       .volume = flanged + (2 * 30 + 16) * 2 * 8.0 - 20 * 30 * 2,
       .formula = "flanged tab + the channel's walls (two 30 long, one 16 between them) t thick, d high, less "
                  "the 20 x 30 region the tool took from the tab",
       .flat = {236 + 1.5 * kPi, 150, 8},
       .outlineArea = -1},
      {.name = "open dimple d 8 from the tab's edge, taper 10 degrees",
       .build = [a] { return OpenDimpledTab(8, -20, 1, -75, a); },
       .thickness = 2,
       .volume = flanged + formedfig::Prismoid(20, 2 * k, 30, k, 0, 6) -
                 formedfig::Prismoid(20 - 4 * s, 2 * k, 30 - 2 * s, k, 2, 8),
       .formula = "flanged tab + the channel u below its bottom (20 + 2 k u by 30 + k u) over the 6 below the "
                  "tab, less the inside 2 sec a in from the drawn walls over the 6 from the inner bottom up",
       .flat = {236 + 1.5 * kPi, 150, 8},
       .outlineArea = -1},
      {.name = "dimple r 20 d 8, die 1, punch 1",
       .build = [] { return DimpledTab(20, 8, -20, {.roundsCode = 101, .punch = 1, .die = 1}); },
       .thickness = 2,
       .volume = flanged + kPi * 6 * 2 * 38 + rounds,
       .formula = "the dimple + the die and punch rings by Pappus",
       .flat = {236 + 1.5 * kPi, 150, 8},
       .outline = kBlankOutline,
       .outlineArea = kBlankArea},
      {.name = "dimple r 20 d 8, taper 10 degrees",
       .build = [a] { return DimpledTab(20, 8, -20, {.taper = a}); },
       .thickness = 2,
       .volume = flanged + Frustum(6, 20, 20 + 6 * k) - Frustum(6, 20 + 2 * k - 2 * s, 20 + 8 * k - 2 * s),
       .formula = "flanged tab + the outer frustum below the tab (z -6..0) less the inner one (z -4..2), "
                  "frustum pi h (a^2 + a b + b^2) / 3",
       .flat = {236 + 1.5 * kPi, 150, 8},
       .outline = kBlankOutline,
       .outlineArea = kBlankArea},
      {.name = "dimple r 20 d 8, taper 10 degrees, dimensioned inside",
       .build = [a] { return DimpledTab(20, 8, -20, {.taper = a, .dimensionSide = 5}); },
       .thickness = 2,
       .volume = flanged + Frustum(6, 20 - 2 * k + 2 * s, 20 + 4 * k + 2 * s) - Frustum(6, 20, 20 + 6 * k),
       .formula = "flanged tab + the outer frustum below the tab (2 sec a outside the inner wall) less the inner "
                  "one, which keeps r 20 at the inner bottom z -4 and widens to the tab's top",
       .flat = {236 + 1.5 * kPi, 150, 8},
       .outline = kBlankOutline,
       .outlineArea = kBlankArea},
      {.name = "dimple r 20 d 8, taper 10 degrees, die 1, punch 1",
       .build = [a] { return DimpledTab(20, 8, -20, {.roundsCode = 101, .punch = 1, .die = 1, .taper = a}); },
       .thickness = 2,
       .volume = flanged + formedfig::TaperedCupChange(2, 20, 8, a, 1, 1, true),
       .formula = "flanged tab + the cup's rounded section turned about its axis (Pappus) less the tab's disc",
       .flat = {236 + 1.5 * kPi, 150, 8},
       .outline = kBlankOutline,
       .outlineArea = kBlankArea},
      {.name = "drawn cutout r 20 d 8, taper 10 degrees, die 1",
       .build = [a] { return DimpledTab(20, 8, -20, {.dimple = 0, .roundsCode = 101, .die = 1, .taper = a}); },
       .thickness = 2,
       .volume = flanged + formedfig::TaperedCupChange(2, 20, 8, a, 1, 0, false),
       .formula = "flanged tab + the wall's rounded section turned about its axis (Pappus) less the tab's disc",
       .flat = {236 + 1.5 * kPi, 150, 8},
       .outline = kBlankOutline,
       .outlineArea = kBlankArea},
      {.name = "drawn cutout r 20 d 8, taper 10 degrees",
       .build = [a] { return DimpledTab(20, 8, -20, {.dimple = 0, .taper = a}); },
       .thickness = 2,
       .volume = flanged + Frustum(8, 20, 20 + 8 * k) - Frustum(8, 20 - 2 * s, 20 + 8 * k - 2 * s) -
                 Frustum(2, 20 + 6 * k, 20 + 8 * k),
       .formula = "flanged tab + the outer frustum (z -6..2) less the inner one over the same span, less the "
                  "tab's disc the tool took (z 0..2)",
       .flat = {236 + 1.5 * kPi, 150, 8},
       .outline = kBlankOutline,
       .outlineArea = kBlankArea},
  };
  for (const Row &row : rows) roundtrip::Run(row);
}

}  // namespace

}  // namespace formed_roundtrip_test
