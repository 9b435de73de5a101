// Round trips of closed corners: the tray (tab 100 x 70 x t, four 90 degree flanges of inner
// radius R outside its sides, up to z = 20, K 1/2) with its four corners closed in one call
// (gap 0.2, overlap ratio 0.5, version 7), through the exports as a host makes it: every closure
// code with every treatment at R/t 0.5, 1, 3 and 5, one case per cell so that the shards share them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "corner_layout.h"
#include "feature_tray.h"
#include "kernel_fixtures.h"
#include "kernelaccess/library_shortcuts.h"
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

// The corner in the flat: 103 runs both walls on to the other's inner face less the gap, 104 and
// 105 one of them past that face by the overlap (which one is alike for the measures here); a
// closed bend (106 and the reliefs) runs on as far as its wall short of the gap.
cornerlayout::Layout LayoutOf(const Corner &c, bool bendsRunOn) {
  const double r = c.rt * c.t, developed = (r + c.t / 2) * kPi / 2, bend = bendsRunOn ? r - kGap : 0;
  return {.r = r,
          .t = c.t,
          .developed = developed,
          .run = developed + kHeight - c.t - r,
          .a = {bend, r - kGap},
          .b = {bend, c.closure == 103 ? r - kGap : r + kOverlap * c.t}};
}

// The flat's outline: the box's, longer at each corner by the notch's steps.
double Outline(const Corner &c, double cornerExtra) {
  const std::array<double, 3> box = FlatBox(c);
  return 2 * (box[0] + box[1]) + 4 * cornerExtra;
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
          // The bends' corner square left open: 2 (run-on A + run-on B) more per corner.
          .outline = Outline(c, cornerlayout::CornerOutlineExtra(LayoutOf(c, false))),
          .version = 7,
          .flatExports = flatExports};
}

// Treatment 44 closes each corner with a patch across the bends: each wall's run-on, as far as the
// bend's own radius, is carried over half the bend's developed width (R + t/2) pi/4, t thick. The
// patch develops with the bends, so the flat keeps the folded volume. (Where one wall runs over
// the other, 104 and 105, its patch stops 2e-6 short of R: measured 1.93e-6 to 1.96e-6 at R/t 3
// and 5, the closing's fit; left out, the volume would be 1.5e-9 to 2.2e-9 over.)
constexpr double kOverlappedPatchShort = 2e-6;

// The developed patch ends are flat free-form faces: the unbend and the rebend take them onto their
// planes before uniting the pieces.
long DevelopedEndsTaken() { return TWLibraryShortcutsTaken(TWLibraryShortcut::DevelopedFacesAsPlanes); }

// Each patch's run-on, A's and B's.
std::array<double, 2> PatchRuns(const Corner &c) {
  const double r = c.rt * c.t;
  return {r - kGap, c.closure == 103 ? r - kGap : r - kOverlappedPatchShort};
}

double PatchedVolume(const Corner &c) {
  const std::array<double, 2> runs = PatchRuns(c);
  return TrimmedVolume(c) + 4 * c.t * (c.rt * c.t + c.t / 2) * kPi / 4 * (runs[0] + runs[1]);
}

// In the flat each patch is the triangle from the tab's corner to the ends of its run-on across the
// developed bend: the outline runs along its long side, and a wall that runs on further steps out.
double PatchedOutline(const Corner &c) {
  const cornerlayout::Layout l = LayoutOf(c, false);
  const std::array<double, 2> runs = PatchRuns(c);
  const double walls[2] = {l.a.wall, l.b.wall};
  double extra = 0;
  for (int k = 0; k < 2; ++k) extra += walls[k] - runs[k] + std::hypot(l.developed, runs[k]) - l.developed + walls[k];
  return Outline(c, extra);
}

Row PatchedRow(const Corner &c) {
  return {.name = Name(c),
          .build = [c] { return ClosedTray(c); },
          .thickness = c.t,
          .volume = PatchedVolume(c),
          .formula = "the trimmed corners + 4 patches t (R + t/2) pi/4 (run A + run B), runs R - gap (104/105: and R)",
          .flat = FlatBox(c),
          .outline = PatchedOutline(c),
          // Where one wall runs over the other the patch's edges keep the closing's precision into
          // the flat (its vertices lie in the flat's faces).
          .edgePrecision = c.closure == 103 ? 0 : 1e-7,
          .version = 7,
          .taken = DevelopedEndsTaken};
}

// A closed-bend or relief cell by hand: the folded volume, the flat's area and outline length,
// and what the relief takes at each corner.
struct Closed {
  double folded, flatArea, outline;
  cornerlayout::ReliefCut relief;
};

Closed ClosedByHand(const Corner &c) {
  const cornerlayout::Layout l = LayoutOf(c, true);
  cornerlayout::ReliefCut relief;
  if (c.treatment != 106) relief = cornerlayout::CutOf(cornerlayout::ProfileOf(c.treatment, l), l);
  const double runOns = cornerlayout::RunOnVolume(l.r, c.t, l.a.bend) + cornerlayout::RunOnVolume(l.r, c.t, l.b.bend);
  return {.folded = TrimmedVolume(c) + 4 * (runOns - relief.folded),
          // With K 1/2 the open tray's flat keeps its volume.
          .flatArea = OpenVolume(l.r, c.t) / c.t + 4 * (cornerlayout::CornerArea(l) - relief.flatArea),
          .outline = Outline(c, cornerlayout::CornerOutlineExtra(l) + relief.outlineChange),
          .relief = relief};
}

// Every closure, treatment and radius R/t 0.5, 1, 3 and 5, at t 1. Trimmed bends (105) and corner
// patches (44): the whole round trip of a row. The closed bends (106) and the reliefs cut through
// them (107 a circle of diameter t, 220 and 221 slots, 222 a rectangle t x t) by the corner's
// layout (corner_layout.h): the folded part, the trimmed corners with each bend run on to its
// section and the relief taken out; the flat, larger than the folded part by the run-ons laid out
// whole, less the relief; its outline, the box's with the notches and the relief's sides. A cell an
// export cannot take answers 900 there, with the part as it was.
enum class Refused { kNone, kClose, kUnbend, kRebend };

struct GridCell {
  Corner corner;
  Refused refused = Refused::kNone;
  const char *why = "";
};

// The circle of diameter t lies inside the bends' developed width at R/t 5: the flat holds it as
// a hole, and at one corner the refolded bend's end comes back as four faces, two beyond the two
// the corner's section starts from: the whole end is pushed along the bend before the section.
constexpr const char *kCircleAtRt5 = "the circle at R/t 5: a hole of the flat, the refolded end in four faces";

// The cells that need a word: what a round trip must get right there, or why an export refuses.
const GridCell kNotes[] = {
    {{103, 107, 1, 0.5}, Refused::kNone, "the rebend cuts the circle again, wrapped on the refolded bend"},
    {{105, 221, 1, 0.5}, Refused::kNone, "the slots' tool cuts again where its far face cannot be pushed on"},
    {{103, 106, 1, 3}, Refused::kNone, "the closed bends at R/t 3: their plugs come back with the bends"},
    {{103, 107, 1, 3}, Refused::kNone, "the refolded bends' ends pushed along them, the far ones measured where moved"},
    {{103, 221, 1, 1}, Refused::kNone, "the slotted bend's ends pushed along it before the corner is sectioned again"},
    {{103, 220, 1, 1}, Refused::kNone, "the slot relief (220) at R/t 1, both walls short of the other by the gap"},
    {{105, 220, 1, 3}, Refused::kNone, "the slot relief (220) at R/t 3, one wall over the other"},
    {{104, 222, 1, 0.5}, Refused::kNone, "the rectangle relief t x t (222, turned 45 degrees) at R/t 0.5"},
    {{105, 222, 1, 3}, Refused::kNone, "the rectangle relief t x t (222) at R/t 3"},
    {{103, 44, 1, 0.5}, Refused::kNone, "the corner patches (44) at R/t 0.5, both walls short of the other"},
    {{104, 44, 1, 3}, Refused::kNone, "the corner patches (44) at R/t 3, one wall over the other"},
    {{103, 107, 1, 5}, Refused::kNone, kCircleAtRt5},
    {{104, 107, 1, 5}, Refused::kNone, kCircleAtRt5},
    {{105, 107, 1, 5}, Refused::kNone, kCircleAtRt5},
    // The slots' edges are fitted (precision 5e-6), so the volume read depends on how the bend
    // cylinders are parametrised: a refolded cylinder run the other way read 1.0e-9 less.
    {{103, 221, 1, 3}, Refused::kNone, "the slots at R/t 3, both walls short of the other by the gap"},
};

std::vector<GridCell> Grid() {
  std::vector<GridCell> cells;
  for (int closure : {103, 104, 105})
    for (int treatment : {44, 105, 106, 107, 220, 221, 222})
      for (double rt : {0.5, 1.0, 3.0, 5.0}) {
        GridCell cell{{closure, treatment, 1, rt}};
        for (const GridCell &note : kNotes)
          if (note.corner.closure == closure && note.corner.treatment == treatment && note.corner.rt == rt) cell = note;
        cells.push_back(cell);
      }
  return cells;
}

std::string CellName(const ::testing::TestParamInfo<GridCell> &info) {
  const Corner &c = info.param.corner;
  std::string rt = std::to_string(c.rt);
  rt = rt.substr(0, rt.find('.') + 2);
  rt[rt.find('.')] = '_';
  return "closure" + std::to_string(c.closure) + "_treatment" + std::to_string(c.treatment) + "_RT" + rt;
}

class CornerGrid : public ::testing::TestWithParam<GridCell> {};

TEST_P(CornerGrid, ClosesFlattensAndFoldsBackOrIsRefused) {
  const GridCell &cell = GetParam();
  const Corner &c = cell.corner;
  if (c.treatment == 105 && cell.refused == Refused::kNone) return roundtrip::Run(TrimmedRow(c, true));
  if (c.treatment == 44 && cell.refused == Refused::kNone) return roundtrip::Run(PatchedRow(c));
  SCOPED_TRACE(Name(c) + ": " + cell.why);
  const double r = c.rt * c.t, size = 130;
  // The open tray first: a refused closing leaves it as it was.
  const smparts::FlangedTray tray = smparts::MakeFlangedTray(r, c.t, kHeight, 0.5, kHalfX, kHalfY);
  ASSERT_EQ(tray.status, 0);
  EXPECT_NEAR(kfix::Volume(tray.body), OpenVolume(r, c.t), 1e-9 * OpenVolume(r, c.t)) << "the open tray";
  QZ_tag_t body = tray.body;
  const roundtrip::Measure open = roundtrip::Take(body);
  const std::vector<int32_t> edges = featuretray::CornerEdgesBetween(tray.bends);
  ASSERT_EQ(edges.size(), 4u);
  double diameter = c.t;
  const int closed = ZB_api_close_corner(body, edges.data(), 4, c.closure, c.t, c.treatment, &diameter, kGap, kOverlap,
                                         7, 0, 0, 0, 0.3, 0.3, c.t, c.t, 0, nullptr, 0);
  if (cell.refused == Refused::kClose) {
    EXPECT_EQ(closed, 900);
    roundtrip::ExpectSame(open, roundtrip::Take(body), 1e-9 * size, "after the refused closing");
    QZ_ENTITY_delete(1, &body);
    return;
  }
  ASSERT_EQ(closed, 0);
  // The closed part measured once: the round trip and the copies the exports refuse are held to it.
  const roundtrip::Measure closedPart = roundtrip::Take(body);
  const Closed hand = ClosedByHand(c);
  EXPECT_NEAR(closedPart.volume, hand.folded, 1e-9 * hand.folded)
      << "the trimmed corners + 4 (run-on(A) + run-on(B)) - 4 relief, run-on the bend's section (RunOnVolume), "
         "relief cut square to the layers through both bends (" << hand.relief.folded << " a corner)";

  const QZ_tag_t stationary = roundtrip::PlaneFaceAt(body, 2, 0);
  const std::vector<int32_t> bends = roundtrip::AllBends(body);
  ASSERT_EQ(bends.size(), 8u);
  // The flat exports change the body they are given: each takes a copy of the closed part, as a
  // host keeps its folded part and flattens a copy (the closing is the costly step of a cell).
  const roundtrip::Part copies[2] = {roundtrip::CopyOf({body, stationary}), roundtrip::CopyOf({body, stationary})};
  for (const roundtrip::Part &copy : copies) ASSERT_TRUE(copy.body && copy.stationary) << "copy";
  const auto deleteCopies = [&copies] {
    for (const roundtrip::Part &copy : copies) {
      QZ_tag_t doomed = copy.body;
      QZ_ENTITY_delete(1, &doomed);
    }
  };
  roundtrip::Measure flat;
  flat.volume = -1;
  int curvesAlone = -1;
  const int answer = roundtrip::UnbendOrRefuse(body, stationary, closedPart, bends, c.t, 7, &flat, 1e-9, &curvesAlone);
  // A part the unbend lays flat is drawn flat without make-flat too.
  if (flat.volume >= 0) {
    EXPECT_EQ(curvesAlone, 0) << "flat-pattern curves without make-flat";
  }
  const Refused at = answer == 0 ? Refused::kNone : flat.volume < 0 ? Refused::kUnbend : Refused::kRebend;
  EXPECT_EQ(static_cast<int>(at), static_cast<int>(cell.refused)) << "refused at (0 none, 2 unbend, 3 rebend)";
  QZ_ENTITY_delete(1, &body);
  if (flat.volume < 0) {
    // No flat: the flat exports refuse the part too, each leaving its copy as it was.
    for (int ask = 0; ask < 2; ++ask) {
      const roundtrip::Part &copy = copies[ask];
      const roundtrip::Reference ref = roundtrip::ReferenceOn(copy.stationary);
      const int refused = ask == 0 ? roundtrip::CurvesOf(copy.body, copy.stationary).status
                                   : ZB_api_FlattenAsSolid(copy.body, ref.edge, ref.vertex, 0, 0, 13, 44, 44, 0, 0, 44,
                                                           44, 0, 0, 1, 0, 0);
      EXPECT_EQ(refused, 900) << (ask == 0 ? "flat-pattern curves" : "flat solid");
      roundtrip::ExpectSame(closedPart, roundtrip::Take(copy.body), 1e-9 * size,
                            ask == 0 ? "refused curves" : "refused solid");
    }
    deleteCopies();
    return;
  }

  // The flat laid out by the bend allowance, the corners' run-ons laid out whole less the relief.
  const std::array<double, 3> want = FlatBox(c);
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(flat.box.coord[k + 3] - flat.box.coord[k], want[k], 1e-9 * size) << "flat extent " << k;
  EXPECT_NEAR(flat.volume, hand.flatArea * c.t, 1e-9 * flat.volume)
      << "the open tray's flat + 4 (corner strips - relief) t, the relief " << hand.relief.flatArea << " a corner";

  // The flat exports lay out that flat: the outline by hand, the flat solid its volume and box.
  const roundtrip::Part &forCurves = copies[0];
  const roundtrip::FlatCurves curves = roundtrip::CurvesOf(forCurves.body, forCurves.stationary);
  EXPECT_EQ(curves.status, 0) << "flat-pattern curves";
  if (curves.status == 0) {
    EXPECT_NEAR(curves.area - curves.holes, hand.flatArea, 1e-9 * hand.flatArea) << "outline area less inner loops";
    EXPECT_NEAR(curves.holes, 4 * hand.relief.hole, 1e-9 * hand.flatArea) << "the reliefs the flat holds whole";
    EXPECT_NEAR(curves.length, hand.outline, 1e-9 * hand.outline)
        << "the box's outline + 4 (notch steps + relief's sides in the flat - notch's sides it covers), the relief "
        << hand.relief.outlineChange << " a corner";
    std::array<double, 2> got = curves.extents, box = {want[0], want[1]};
    std::sort(got.begin(), got.end());
    std::sort(box.begin(), box.end());
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(got[k], box[k], 1e-9 * size) << "outline extent " << k;
  }
  const roundtrip::Part &forSolid = copies[1];
  const roundtrip::Reference ref = roundtrip::ReferenceOn(forSolid.stationary);
  const int solid =
      ZB_api_FlattenAsSolid(forSolid.body, ref.edge, ref.vertex, 0, 0, 13, 44, 44, 0, 0, 44, 44, 0, 0, 1, 0, 0);
  EXPECT_EQ(solid, 0) << "flat solid";
  if (solid == 0) {
    EXPECT_NEAR(kfix::Volume(forSolid.body), flat.volume, 1e-9 * flat.volume) << "flat solid volume";
    QZ_BOX_t box{};
    ASSERT_EQ(QZ_TOPOL_find_box(forSolid.body, &box), 0);
    std::array<double, 3> got = {box.coord[3] - box.coord[0], box.coord[4] - box.coord[1], box.coord[5] - box.coord[2]},
                          laid = want;
    std::sort(got.begin(), got.end());
    std::sort(laid.begin(), laid.end());
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], laid[k], 1e-9 * size) << "flat solid extent " << k;
  }
  deleteCopies();
}

INSTANTIATE_TEST_SUITE_P(Corners, CornerGrid, ::testing::ValuesIn(Grid()), CellName);

// Trimmed corners of another gauge than the grid's t 1, which runs every closure and radius.
TEST(CornerRoundTrip, TrimmedCornersOfAnotherGauge) { roundtrip::Run(TrimmedRow({104, 105, 1.5, 1}, true)); }

}  // namespace

}  // namespace corner_roundtrip_test
