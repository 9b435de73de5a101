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
// measures each face's nearest point: the same parts again.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <string>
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
  long taken = 0, endsTold = 0;
};

// The tray (t 1, 100 x 70, walls 20) closed at its four corners (gap 0.2, overlap 0.5), its bends
// unbent and rebent through the exports, each stage read.
Stages RoundTrip(const Row &row) {
  Stages out;
  const long taken = TWLibraryShortcutsTaken(TWLibraryShortcut::CutLeavesOnePiece);
  const long endsTold = TWLibraryShortcutsTaken(TWLibraryShortcut::EndFacesByVerticesAndBoxes);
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
  return out;
}

}  // namespace

// A circle, slots and a rectangle, at R/t 0.5, 1 and 3 and the three closures.
TEST(CornerCutShortcut, ReliefsCutAtOnceLeaveThePartsOfTheGeneralWay) {
  const Row rows[] = {{103, 107, 1, 1}, {105, 221, 0.5, 1}, {104, 222, 0.5, 1}, {104, 220, 3, 1}};
  ways::ShortcutsBackOn backOn;
  for (const Row &row : rows) {
    SCOPED_TRACE(Name(row));
    TWSetLibraryShortcuts(true);
    const Stages fast = RoundTrip(row);
    TWSetLibraryShortcuts(false);
    const Stages general = RoundTrip(row);
    EXPECT_EQ(fast.back.status, 0) << "the round trip";
    EXPECT_GT(fast.taken, 0) << "the row takes the library's way";
    EXPECT_EQ(general.taken, 0);
    EXPECT_GT(fast.endsTold, 0) << "the row's sections tell bend ends by vertices and boxes";
    EXPECT_EQ(general.endsTold, 0);
    {
      SCOPED_TRACE("closed");
      ways::ExpectSame(general.closed, fast.closed);
    }
    {
      SCOPED_TRACE("unbent");
      ways::ExpectSame(general.flat, fast.flat);
    }
    {
      SCOPED_TRACE("rebent");
      ways::ExpectSame(general.back, fast.back);
    }
  }
}

}  // namespace corner_cut_shortcut_test
