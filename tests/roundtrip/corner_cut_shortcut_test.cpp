// A corner relief's tool cut out of the part at once, kept when the part comes out of the cut one
// solid (TWLibraryShortcut::CutLeavesOnePiece); the general way first cuts copies to find pieces the
// cut would split off and hands those to the tool. The closing, the unbend (the reliefs cut again
// on the flat) and the rebend (cut again on the refolded bends) must leave the same part both ways:
// status, volume, faces, edges and vertices, which faces kept their tags, every face's and edge's
// attributes by place (each place's names read once: the general way's unions give the edges they
// join a second, identical copy). No relief of these trays splits the part, whatever its size (a
// circle of diameter 4 to 16 measured): a cut that would goes back to its mark and the general way.
// The corner sections of these stages also tell the faces beside a bend end in or out of the end by
// their vertices and boxes (TWLibraryShortcut::EndFacesByVerticesAndBoxes) where the general way
// measures each face's nearest point: the same parts again. And each corner's five pieces (the
// base, both bend pieces, both sides) are glued in one union where the general way unites each
// bend piece with its side and the sides with the base: the same parts, trimmed bends (105) and
// closed bends (106) among the rows. Every row's corners also imprint the lines across a bend's
// side faces at their own end of the bend only, leaving the far end to the cut that slices the bend
// off, where the general way imprints both ends: the same parts. And each relief tool's wrapped
// face with a developed arc is trimmed at once out of its cylinder by the refolded curves
// (TWLibraryShortcut::WrappedFaceTrimmedOnCylinder), where the general way makes it on a surface
// fitted to its wire and then puts the cylinder in: the same parts, their faces' places matched to
// a rounding unit (the walls of the tools run within 1e-7 of the general way's).
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "feature_tray.h"
#include "kernel_fixtures.h"
#include "roundtrip_support.h"
#include "shortcut_ways.h"
#include "sm_parts.h"

namespace corner_cut_shortcut_test {

namespace {

struct Row {
  int closure, treatment;
  double rt, diameter;
};

std::string Name(const Row &row) {
  return "closure " + std::to_string(row.closure) + " treatment " + std::to_string(row.treatment) + " R/t " +
         std::to_string(row.rt) + " diameter " + std::to_string(row.diameter);
}

struct Stages {
  ways::Built closed, flat, back;
  long taken = 0, endsTold = 0, unitedAtOnce = 0, farEndsLeft = 0, trimmedOnCylinder = 0;
};

// The tray (t 1, 100 x 70, walls 20) closed at its four corners (gap 0.2, overlap 0.5), its bends
// unbent and rebent through the exports, each stage read.
Stages RoundTrip(const Row &row) {
  Stages out;
  const long taken = TWLibraryShortcutsTaken(TWLibraryShortcut::CutLeavesOnePiece);
  const long endsTold = TWLibraryShortcutsTaken(TWLibraryShortcut::EndFacesByVerticesAndBoxes);
  const long unitedAtOnce = TWLibraryShortcutsTaken(TWLibraryShortcut::CornerPiecesUnitedAtOnce);
  const long farEndsLeft = TWLibraryShortcutsTaken(TWLibraryShortcut::CornerFarEndLinesLeftToTheCut);
  const long trimmedOnCylinder = TWLibraryShortcutsTaken(TWLibraryShortcut::WrappedFaceTrimmedOnCylinder);
  const double t = 1;
  const smparts::FlangedTray tray = smparts::MakeFlangedTray(row.rt * t, t, 20, 0.5, 50, 35);
  EXPECT_EQ(tray.status, 0);
  const std::vector<int32_t> edges = featuretray::CornerEdgesBetween(tray.bends);
  EXPECT_EQ(edges.size(), 4u);
  const std::vector<QZ_tag_t> open = kfix::Ask(QZ_BODY_ask_faces, tray.body);
  double diameter = row.diameter;
  const int32_t closed = ZB_api_close_corner(tray.body, edges.data(), 4, row.closure, t, row.treatment, &diameter, 0.2,
                                             0.5, 7, 0, 0, 0, 0.3, 0.3, t, t, 0, nullptr, 0);
  out.closed = ways::Read(tray.body, open, closed, true);
  const std::vector<QZ_tag_t> folded = kfix::Ask(QZ_BODY_ask_faces, tray.body);
  const QZ_tag_t stationary = roundtrip::PlaneFaceAt(tray.body, 2, 0);
  const std::vector<int32_t> bends = roundtrip::AllBends(tray.body);
  std::vector<ZB_SheetMetalId> bendIds;
  for (int32_t b : bends) bendIds.push_back(roundtrip::IdOf(b));
  const ZB_SheetMetalId stationaryId = roundtrip::IdOf(stationary);
  const int32_t unbent =
      ZB_api_unbend(tray.body, stationary, t, bends.data(), static_cast<uint32_t>(bends.size()), 7, 1, 0, 0);
  out.flat = ways::Read(tray.body, folded, unbent, true);
  const std::vector<QZ_tag_t> flat = kfix::Ask(QZ_BODY_ask_faces, tray.body);
  const int32_t rebent = roundtrip::RebendByIds(tray.body, bendIds, stationaryId, t, 7);
  out.back = ways::ReadAndDelete(tray.body, flat, rebent, true);
  out.taken = TWLibraryShortcutsTaken(TWLibraryShortcut::CutLeavesOnePiece) - taken;
  out.endsTold = TWLibraryShortcutsTaken(TWLibraryShortcut::EndFacesByVerticesAndBoxes) - endsTold;
  out.unitedAtOnce = TWLibraryShortcutsTaken(TWLibraryShortcut::CornerPiecesUnitedAtOnce) - unitedAtOnce;
  out.farEndsLeft = TWLibraryShortcutsTaken(TWLibraryShortcut::CornerFarEndLinesLeftToTheCut) - farEndsLeft;
  out.trimmedOnCylinder =
      TWLibraryShortcutsTaken(TWLibraryShortcut::WrappedFaceTrimmedOnCylinder) - trimmedOnCylinder;
  return out;
}

// The row's round trip with the library's shortcuts on (fast) and off (general), the two compared
// stage by stage; the shortcuts on again after.
struct Ways {
  Stages fast, general;
};

Ways BothWays(const Row &row) {
  Ways out;
  ways::ShortcutsBackOn backOn;
  TWSetLibraryShortcuts(true);
  out.fast = RoundTrip(row);
  TWSetLibraryShortcuts(false);
  out.general = RoundTrip(row);
  EXPECT_EQ(out.fast.back.status, 0) << "the round trip";
  EXPECT_EQ(out.general.unitedAtOnce, 0);
  // The closing's first corner leaves both bends' far ends to the cut, and the unbend and the
  // rebend cut the corners again.
  EXPECT_GT(out.fast.farEndsLeft, 0) << "the far ends' lines left to the cut";
  EXPECT_EQ(out.general.farEndsLeft, 0);
  const std::pair<const char *, ways::Built Stages::*> stages[] = {
      {"closed", &Stages::closed}, {"unbent", &Stages::flat}, {"rebent", &Stages::back}};
  for (const auto &[what, stage] : stages) {
    SCOPED_TRACE(what);
    ways::ExpectSame(out.general.*stage, ways::PlacesMatched(out.general.*stage, out.fast.*stage));
  }
  return out;
}

// A circle, slots and a rectangle, at R/t 0.5, 1 and 3 and the three closures; a case per row, so
// that the program's shards share them.
class ReliefRows : public ::testing::TestWithParam<Row> {};

TEST_P(ReliefRows, ReliefsCutAtOnceLeaveThePartsOfTheGeneralWay) {
  const Row &row = GetParam();
  SCOPED_TRACE(Name(row));
  const Ways both = BothWays(row);
  EXPECT_GT(both.fast.taken, 0) << "the row takes the library's way";
  EXPECT_EQ(both.general.taken, 0);
  EXPECT_GT(both.fast.endsTold, 0) << "the row's sections tell bend ends by vertices and boxes";
  EXPECT_EQ(both.general.endsTold, 0);
  EXPECT_EQ(both.fast.unitedAtOnce, 4) << "the row's corners glue their pieces at once";
  // The rectangle's profile is lines alone: its wrapped faces are made the general way either way.
  if (row.treatment == 222) {
    EXPECT_EQ(both.fast.trimmedOnCylinder, 0);
  } else {
    EXPECT_GT(both.fast.trimmedOnCylinder, 0) << "the relief tools' wrapped faces trimmed out of their cylinders";
  }
  EXPECT_EQ(both.general.trimmedOnCylinder, 0);
}

INSTANTIATE_TEST_SUITE_P(CornerCutShortcut, ReliefRows,
                         ::testing::Values(Row{103, 107, 1, 1}, Row{105, 221, 0.5, 1}, Row{104, 222, 0.5, 1},
                                           Row{104, 220, 3, 1}));

// Trimmed bends (105) at R/t 1 and 3 and closed bends (106) at R/t 3: the corners' pieces glued
// in one union (the relief rows above glue theirs so too).
class UnitedAtOnceRows : public ::testing::TestWithParam<Row> {};

TEST_P(UnitedAtOnceRows, CornerPiecesUnitedAtOnceLeaveThePartsOfTheGeneralWay) {
  const Row &row = GetParam();
  SCOPED_TRACE(Name(row));
  EXPECT_EQ(BothWays(row).fast.unitedAtOnce, 4) << "every corner's pieces glued at once";
}

INSTANTIATE_TEST_SUITE_P(CornerCutShortcut, UnitedAtOnceRows,
                         ::testing::Values(Row{103, 105, 1, 1}, Row{104, 105, 3, 1}, Row{105, 106, 3, 1}));

}  // namespace

}  // namespace corner_cut_shortcut_test
