// Round trips of closed corners: the tray (tab 100 x 70 x t, four 90 degree flanges of inner
// radius R outside its sides, up to z = 20, K 1/2) with its four corners closed in one call
// (gap 0.2, overlap ratio 0.5, version 7), through the exports as a host makes it. Every closure
// code and the radii R/t 0.5, 1, 3 and 5 appear in some row, with the trimmed bends of treatment
// 105, whose volume has a closed form. Corners with patches (44) and closed bends (106) have no
// rows here: their flat is not the folded volume and has no closed form. The reliefs' corners
// (107, 220, 221, 222) and the closed bends have a table of their own below, the round trip only.
// Corners with patches (44) round-trip too (measured at 103 R/t 0.5, 1, 3; 104 R/t 3; 105 R/t 5)
// but take minutes each to unbend and rebend: no row of a test program.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <string>
#include <vector>

#include "feature_tray.h"
#include "roundtrip_support.h"
#include "sm_parts.h"

namespace corner_roundtrip_test {

namespace {

using roundtrip::kPi;
using roundtrip::Part;
using roundtrip::Row;

constexpr double kHalfX = 50, kHalfY = 35, kHeight = 20, kGap = 0.2, kOverlap = 0.5;

struct Corner {
  int closure, treatment;
  double t, rt;
};

Part ClosedTray(const Corner &c) {
  const double r = c.rt * c.t;
  const smparts::FlangedTray tray = smparts::MakeFlangedTray(r, c.t, kHeight, 0.5, kHalfX, kHalfY);
  Part p{tray.body, tray.bottom, tray.status};
  if (p.status) return p;
  const std::vector<int32_t> edges = featuretray::CornerEdgesBetween(tray.bends);
  if (edges.size() != 4) return {p.body, p.stationary, 1};
  // The relief's size: a circle (107) of diameter t, slots (221) at 0.3 rad, a rectangle (222) t x t.
  double diameter = c.t;
  p.status = ZB_api_close_corner(p.body, edges.data(), 4, c.closure, c.t, c.treatment, &diameter, kGap, kOverlap, 7, 0,
                                 0, 0, 0.3, 0.3, c.t, c.t, 0, nullptr, 0);
  p.stationary = roundtrip::PlaneFaceAt(p.body, 2, 0);
  return p;
}

// The open tray: the tab, and along its four sides (4 (hx + hy) in all) a quarter ring of radii R
// and R + t and a wall from z = t + R up to the height.
double OpenVolume(double r, double t) {
  return 4 * kHalfX * kHalfY * t + 4 * (kHalfX + kHalfY) * (kPi / 4 * (2 * r * t + t * t) + t * (kHeight - t - r));
}

// Treatment 105 trims the bends flush at the corner and adds nothing there; each wall runs on to
// the other flange: 103 both to its inner face less the gap, 104 and 105 one of them so and the
// other past that face by the overlap.
double TrimmedVolume(const Corner &c) {
  const double r = c.rt * c.t, wall = c.t * (kHeight - c.t - r);
  const double run = c.closure == 103 ? 2 * (r - kGap) : (r - kGap) + (r + kOverlap * c.t);
  return OpenVolume(r, c.t) + 4 * wall * run;
}

// The flat: the tab with, on each side, the developed bend (R + t/2) pi/2 and the wall.
std::array<double, 3> FlatBox(const Corner &c) {
  const double r = c.rt * c.t, run = (r + c.t / 2) * kPi / 2 + kHeight - c.t - r;
  return {2 * (kHalfX + run), 2 * (kHalfY + run), c.t};
}

std::string Name(const Corner &c) {
  return "closure " + std::to_string(c.closure) + " treatment " + std::to_string(c.treatment) + " t " +
         std::to_string(c.t) + " R/t " + std::to_string(c.rt);
}

Row TrimmedRow(const Corner &c, bool flatExports) {
  return {.name = Name(c),
          .build = [c] { return ClosedTray(c); },
          .thickness = c.t,
          .volume = TrimmedVolume(c),
          .formula = "open tray + 4 walls t (20 - t - R) run on by R - gap (103: twice; 104/105: and R + t/2)",
          .flat = FlatBox(c),
          .version = 7,
          .flatExports = flatExports};
}

// Corners closed with a relief that reaches the material (the circle 107 of diameter t, the slots
// 221), with closed bends (106) or with corner patches (44): the unbend and the rebend give the folded part back (volume,
// box, faces and their ids), or the export that cannot answers 900 with the part as it had it.
// Each row says which, and why.
// (The flat is the closed corner's, larger than the folded part by a volume with no closed form,
// so these rows have no hand formula for it.) One case per row, so that the shards share them.
struct ReliefRow {
  Corner corner;
  int expected;
  const char *why;
};

class ReliefCornerRoundTrip : public ::testing::TestWithParam<ReliefRow> {};

TEST_P(ReliefCornerRoundTrip, RoundTripsOrIsRefused) {
  const ReliefRow &row = GetParam();
  SCOPED_TRACE(Name(row.corner) + ": " + row.why);
  const Part p = ClosedTray(row.corner);
  ASSERT_EQ(p.status, 0);
  const std::vector<int32_t> bends = roundtrip::AllBends(p.body);
  ASSERT_EQ(bends.size(), 8u);
  EXPECT_EQ(roundtrip::UnbendOrRefuse(p.body, p.stationary, bends, row.corner.t, 7), row.expected);
  QZ_tag_t body = p.body;
  QZ_ENTITY_delete(1, &body);
}

INSTANTIATE_TEST_SUITE_P(
    Reliefs, ReliefCornerRoundTrip,
    ::testing::Values(
        ReliefRow{{103, 107, 1, 0.5}, 0, "the rebend cuts the circle again, wrapped on the refolded bend"},
        ReliefRow{{105, 221, 1, 0.5}, 0, "the slots' tool cuts again where its far face cannot be pushed on"},
        ReliefRow{{103, 106, 1, 3}, 0, "the closed bends at R/t 3: their plugs come back with the bends"},
        ReliefRow{{103, 107, 1, 3}, 0, "the refolded bends' ends pushed along them, the far ones measured where moved to"},
        ReliefRow{{103, 221, 1, 1}, 0, "the slotted bend's ends pushed along it before the corner is sectioned again"},
        ReliefRow{{103, 220, 1, 1}, 0, "the slot relief (220) at R/t 1, both walls short of the other by the gap"},
        ReliefRow{{105, 220, 1, 3}, 0, "the slot relief (220) at R/t 3, one wall over the other"},
        ReliefRow{{104, 222, 1, 0.5}, 0, "the rectangle relief t x t (222, turned 45 degrees) at R/t 0.5"},
        ReliefRow{{105, 222, 1, 3}, 0, "the rectangle relief t x t (222) at R/t 3"},
        ReliefRow{{103, 44, 1, 0.5}, 0, "the corner patches (44) at R/t 0.5, both walls short of the other"},
        ReliefRow{{104, 44, 1, 3}, 0, "the corner patches (44) at R/t 3, one wall over the other"},
        ReliefRow{{105, 44, 1, 5}, 0, "the corner patches (44) at R/t 5"}));

TEST(CornerRoundTrip, TrimmedCornersAtEveryRadiusAndClosure) {
  const Corner corners[] = {{103, 105, 1, 0.5}, {104, 105, 1.5, 1}, {105, 105, 1, 3}, {103, 105, 1, 5}};
  for (const Corner &c : corners) roundtrip::Run(TrimmedRow(c, c.rt == 3));
}

}  // namespace

}  // namespace corner_roundtrip_test
