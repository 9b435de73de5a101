// Round trips of formed features: a dimple pressed into the tab of a flanged part through the
// dimple export, then the flange's bend unbent and rebent as a host does it.
#include <gtest/gtest.h>

#include <cmath>

#include "roundtrip_support.h"
#include "sm_parts.h"

namespace formed_roundtrip_test {

namespace {

using roundtrip::kPi;
using roundtrip::Part;
using roundtrip::Row;

struct Forming {
  int dimple = 1;  // 0: drawn cutout
  int roundsCode = 0;
  double punch = 0, die = 0;
};

// The tab x -100..100, y -75..75, z 0..2 with a 90 degree flange up outside its edge x = 100
// (R 2, up to z = 40), and a dimple or drawn cutout of radius r, depth d pressed down (-z) out of a
// circle on the tab's top face about (x, 0), dimensioned outside.
Part DimpledTab(double r, double d, double x, const Forming &f = {}) {
  Part p;
  p.body = roundtrip::Tab(-100, -75, 100, 75, 2);
  if (!p.body) return {0, 0, 1};
  TWSMFlangeParams params{};
  if ((p.status = smparts::SideFlangeRequest(p.body, {0, 100, 75}, 2, 2, 40, 0.5, &params)) != 0) return p;
  p.status = ZB_api_create_flange(params);
  QZ_ENTITY_delete(1, &params.profile);
  if (p.status) return p;
  const QZ_AXIS2_sf_t basis{{{x, 0, 2}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t circle = 0;
  if (QZ_BODY_create_sheet_circle(r, &basis, &circle)) return {p.body, 0, 1};
  const double down[3] = {0, 0, -1};
  p.status = ZB_api_create_DimpleDrawnCutout(f.dimple, p.body, circle, down, 0, 2, d, 0, f.punch, f.die, 0, 4, 0, 0,
                                             f.roundsCode, 0, 2);
  p.stationary = roundtrip::PlaneFaceAt(p.body, 2, 0);
  return p;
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
  // The flat exports do not take formed features yet: the curves and the flat solid answer 900.
  const Row rows[] = {
      {.name = "dimple r 20 d 8",
       .build = [] { return DimpledTab(20, 8, -20); },
       .thickness = 2,
       .volume = flanged + kPi * 6 * 2 * 38,
       .formula = "flanged tab 60000 + 150 (72 + 3 pi) + dimple pi (d - t) t (2r - t)",
       .flat = {236 + 1.5 * kPi, 150, 8},
       .flatExports = false},
      {.name = "drawn cutout r 20 d 8",
       .build = [] { return DimpledTab(20, 8, -20, {.dimple = 0}); },
       .thickness = 2,
       .volume = flanged + kPi * 2 * 38 * 8 - kPi * 400 * 2,
       .formula = "flanged tab + the ring pi t (2r - t) d less the hole pi r^2 t",
       .flat = {236 + 1.5 * kPi, 150, 8},
       .flatExports = false},
      {.name = "dimple r 20 d 8, die 1, punch 1",
       .build = [] { return DimpledTab(20, 8, -20, {.roundsCode = 101, .punch = 1, .die = 1}); },
       .thickness = 2,
       .volume = flanged + kPi * 6 * 2 * 38 + rounds,
       .formula = "the dimple + the die and punch rings by Pappus",
       .flat = {236 + 1.5 * kPi, 150, 8},
       .flatExports = false},
  };
  for (const Row &row : rows) roundtrip::Run(row);
}

}  // namespace

}  // namespace formed_roundtrip_test
