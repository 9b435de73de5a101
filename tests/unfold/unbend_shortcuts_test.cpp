// The unbend and the rebend with the library's shortcuts on give the parts they give with them off:
// a bend face's loop developed from its wire (no face made on its cylinder, the precision its
// vertices would take given to the development), a developed piece beside a flat that stays put
// not moved by its identity fold, and a part held by a face that came back where it was not set
// back. Each row lays a part flat and folds it again both ways and compares the flat and the
// part: status, volume, faces, edges, vertices, the part's first faces kept, every attribute by
// place.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kernel_fixtures.h"
#include "part_ids.h"
#include "rimmed_box.h"
#include "sheetmetal_fixtures.h"
#include "shortcut_ways.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"
#include "unfold/kernel_transform.h"

namespace unbend_shortcuts_test {

namespace {

// A folded part, the face it is held by and the bends a host lists.
struct Folded {
  QZ_tag_t body = 0, held = 0;
  std::vector<QZ_tag_t> bends;
  double thickness = 0;
};

Folded FromTray(const smparts::Tray &tray) { return {tray.body, tray.bottom, tray.bends, 2}; }

Folded RimBox() {
  Folded part;
  part.body = rimbox::Converted(false, &part.thickness, 2.0);
  part.held = kbt::FaceAt(part.body, 2, 0);
  // The outer faces, the rims' (above z 10) first: folded back bottom first, a rim laid flat on
  // its standing wall would run into the next wall's rim.
  std::vector<QZ_tag_t> bottom;
  for (int32_t f : partids::AllBends(part.body)) {
    int32_t props = 0;
    EXPECT_EQ(ZB_api_FABAttrGetProps(f, &props), 0);
    if (props & 0x4) (ktest::Box(f).coord[5] < 10 ? bottom : part.bends).push_back(f);
  }
  part.bends.insert(part.bends.end(), bottom.begin(), bottom.end());
  return part;
}

// How often each shortcut answers with the shortcuts on.
struct Row {
  const char *name;
  Folded (*make)();
  int wires;        // bend loops developed from their wires
  int stillPieces;  // developed pieces beside a flat that stays put, left unmoved by the unbend
  int heldStill;    // rebends whose held face came back where it was, the part not set back
};

const Row kRows[] = {
    {"tray", [] { return FromTray(smparts::MakeTray(0)); }, 4, 4, 1},
    {"tray with a grid of holes in its tab", [] { return FromTray(smparts::MakeTray(3)); }, 4, 4, 1},
    {"tray of the exports", [] {
       const smparts::FlangedTray tray = smparts::MakeFlangedTray();
       EXPECT_EQ(tray.status, 0);
       return Folded{tray.body, tray.bottom, tray.bends, 2};
     }, 4, 4, 1},
    // Each pass develops its bend beside the flange on the held side, whichever flange is held.
    {"L-bracket held by its second flange", [] {
       const smfix::LBracket l = smfix::MakeLBracket(48, 28, 20);
       return Folded{l.body, l.outerFlat2, {l.outerBend}, 1};
     }, 1, 1, 1},
    {"L-bracket held by its first flange", [] {
       const smfix::LBracket l = smfix::MakeLBracket(48, 28, 20);
       return Folded{l.body, l.outerFlat1, {l.outerBend}, 1};
     }, 1, 1, 1},
    {"rim box, all eight bends", RimBox, 8, 8, 1},
};

// The precisions of the body's vertices, smallest first: a development built at another precision
// than the general way's shows here, however alike the solids measure.
std::vector<double> VertexPrecisions(QZ_tag_t body) {
  std::vector<double> precisions;
  for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, body)) {
    double p = 0;
    EXPECT_EQ(QZ_VERTEX_ask_precision(v, &p), 0);
    precisions.push_back(p);
  }
  std::sort(precisions.begin(), precisions.end());
  return precisions;
}

// The two ways' vertex precisions, one by one: a vertex's precision is measured from the ends of
// its edges' curves, which the two ways compute in other orders, a few 1e-14 apart; a development
// at a wire's own precision (7.2e-6 on the tray) against the sheet's (1e-6) is far beyond that.
constexpr double kPrecisionNoise = 1e-12;
void ExpectPrecisionsAlike(const std::vector<double> &general, const std::vector<double> &fast) {
  ASSERT_EQ(general.size(), fast.size());
  for (size_t k = 0; k < general.size(); ++k) EXPECT_NEAR(general[k], fast[k], kPrecisionNoise) << "vertex " << k;
}

// The part laid flat and folded again, read at each stage, with how often each shortcut answered.
struct RoundTrip {
  ways::Built flat, back;
  std::vector<double> flatPrecisions, backPrecisions;
  long wires = 0, stillPieces = 0, heldStill = 0;
  double folded = 0;
};

RoundTrip LayFlatAndFold(const Row &row) {
  RoundTrip trip;
  const Folded part = row.make();
  EXPECT_NE(part.body, 0);
  if (!part.body) return trip;
  trip.folded = kfix::Volume(part.body);
  const std::vector<QZ_tag_t> before = kfix::Ask(QZ_BODY_ask_faces, part.body);
  std::vector<ZB_SheetMetalId> ids;
  for (QZ_tag_t b : part.bends) ids.push_back(partids::IdOf(b));
  const ZB_SheetMetalId held = partids::IdOf(part.held);
  const long wires = TWLibraryShortcutsTaken(TWLibraryShortcut::BendLoopDevelopedAsWire);
  const long identities = TWLibraryShortcutsTaken(TWLibraryShortcut::IdentityMoveSkipped);
  std::vector<int32_t> bends(part.bends.begin(), part.bends.end());
  const int32_t unbent = ZB_api_unbend(static_cast<int32_t>(part.body), static_cast<int32_t>(part.held),
                                       part.thickness, bends.data(), static_cast<uint32_t>(bends.size()), 4, 1, 0, 0);
  trip.stillPieces = TWLibraryShortcutsTaken(TWLibraryShortcut::IdentityMoveSkipped) - identities;
  trip.flat = ways::Read(part.body, before, unbent, true);
  trip.flatPrecisions = VertexPrecisions(part.body);
  bends.clear();
  for (const ZB_SheetMetalId &id : ids) bends.push_back(static_cast<int32_t>(partids::FaceWithId(part.body, id)));
  const int32_t rebent =
      ZB_api_rebend(bends.data(), static_cast<uint32_t>(bends.size()),
                    static_cast<int32_t>(partids::FaceWithId(part.body, held)), part.thickness,
                    static_cast<int32_t>(part.body), 4, 1, 0, 0);
  trip.wires = TWLibraryShortcutsTaken(TWLibraryShortcut::BendLoopDevelopedAsWire) - wires;
  trip.heldStill = TWLibraryShortcutsTaken(TWLibraryShortcut::IdentityMoveSkipped) - identities - trip.stillPieces;
  // Kept tags are those of the folded part's faces, through the whole round trip.
  trip.backPrecisions = VertexPrecisions(part.body);
  trip.back = ways::ReadAndDelete(part.body, before, rebent, true);
  return trip;
}

TEST(UnbendShortcuts, RoundTripsGiveThePartsOfTheGeneralWays) {
  ways::ShortcutsBackOn restore;
  for (const Row &row : kRows) {
    SCOPED_TRACE(row.name);
    RoundTrip trips[2];
    for (const bool on : {false, true}) {
      TWSetLibraryShortcuts(on);
      trips[on] = LayFlatAndFold(row);
    }
    const RoundTrip &general = trips[0], &fast = trips[1];
    EXPECT_EQ(general.wires + general.stillPieces + general.heldStill, 0);
    EXPECT_EQ(fast.wires, row.wires);
    EXPECT_EQ(fast.stillPieces, row.stillPieces);
    EXPECT_EQ(fast.heldStill, row.heldStill);
    ASSERT_EQ(general.flat.status, 0);
    ASSERT_EQ(general.back.status, 0);
    // The flat is the folded part's material; the part comes back as it was folded.
    EXPECT_NEAR(general.flat.volume, general.folded, 1e-9 * general.folded);
    EXPECT_NEAR(general.back.volume, general.folded, 1e-9 * general.folded);
    ways::ExpectSame(general.flat, fast.flat);
    ways::ExpectSame(general.back, fast.back);
    ExpectPrecisionsAlike(general.flatPrecisions, fast.flatPrecisions);
    ExpectPrecisionsAlike(general.backPrecisions, fast.backPrecisions);
  }
}

// A move is left out only when it is the identity to the last bit: a move the toleranced test
// calls the identity (1e-9 here, inside its 1e-5) still moves the body.
struct MoveRow {
  const char *name;
  double shift, turn;  // along x, and about z through the origin
};

const MoveRow kMoves[] = {
    {"the identity", 0, 0},
    {"a shift of 1e-9", 1e-9, 0},
    {"a turn of 1e-9 rad", 0, 1e-9},
    {"a shift of 1", 1, 0},
};

TEST(UnbendShortcuts, OnlyTheExactIdentityLeavesABodyUnmoved) {
  ways::ShortcutsBackOn restore;
  for (const MoveRow &row : kMoves) {
    SCOPED_TRACE(row.name);
    QZ_BOX_t boxes[2];
    for (const bool on : {false, true}) {
      TWSetLibraryShortcuts(on);
      const QZ_tag_t block = kbt::Block(10, 20, 30, 5, 10, 0);  // x 0..10, y 0..20
      const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, block);
      TWTmat move = TWMathRotationTmat(TWMathMakePoint(0, 0, 0), TWMathMakeVector(0, 0, 1), row.turn);
      move.translation[0] = row.shift;
      const long taken = TWLibraryShortcutsTaken(TWLibraryShortcut::IdentityMoveSkipped);
      EXPECT_EQ(TWTransformBodyByTmat(static_cast<int>(block), move), 0);
      EXPECT_EQ(TWLibraryShortcutsTaken(TWLibraryShortcut::IdentityMoveSkipped) - taken,
                on && row.shift == 0 && row.turn == 0 ? 1 : 0);
      EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, block), faces);  // a move keeps every tag
      boxes[on] = ktest::Box(block);
      QZ_tag_t doomed = block;
      QZ_ENTITY_delete(1, &doomed);
      // A body that is gone is no body to move, identity or not.
      EXPECT_NE(TWTransformBodyByTmat(static_cast<int>(block), move), 0);
    }
    for (int k = 0; k < 6; ++k) EXPECT_EQ(boxes[0].coord[k], boxes[1].coord[k]) << "coordinate " << k;
    // The block's low x moves by the shift, and by the turn of its corner at y 20 about the origin.
    const QZ_tag_t unmoved = kbt::Block(10, 20, 30, 5, 10, 0);
    EXPECT_NEAR(boxes[1].coord[0] - ktest::Box(unmoved).coord[0], row.shift - 20 * std::sin(row.turn), 1e-13);
    QZ_tag_t doomed = unmoved;
    QZ_ENTITY_delete(1, &doomed);
  }
}

}  // namespace

}  // namespace unbend_shortcuts_test
