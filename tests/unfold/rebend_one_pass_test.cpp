// Plain bends rebent together fold in one pass with one union; the bends one at a time (the
// library's shortcuts off) give the same part, names by place and kept faces too, whether the host
// lists its bends' outer faces or every face, and the held face keeps its name either way; a set
// whose pieces fold into each other is refused either way with the flat as it was; one at a time
// finds an order of the part's where the host's fails, and the one pass keeps the part's tag
// whichever bend the host lists first. So do the bends of a tray whose closed corners each
// bend's refold cuts again (reliefs), while corners the unbend opened wait for the bends one at a
// time; a corner that cannot be cut again fails the rebend either way, not tried again.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "feature_tray.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "part_ids.h"
#include "rimmed_box.h"
#include "shortcut_ways.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"
#include "unfold/rebend_driver.h"

namespace rebend_one_pass_test {

namespace {

// A part laid flat about its held face with all its bends, and the bends a row rebends.
struct Flat {
  QZ_tag_t body = 0;
  ZB_SheetMetalId held{};
  std::vector<ZB_SheetMetalId> rebent;
  double thickness = 0;
  int version = 4;
  std::vector<long> heldPlace;                  // the held face's box, in units of 1e-6
  std::vector<std::string> heldNames;           // the held face's own names in the folded part
};

// The face's own names (not its edges') among the attribute lines of its place.
std::vector<std::string> OwnNames(const std::vector<std::string> &lines) {
  std::vector<std::string> names;
  for (const std::string &line : lines)
    if (line.rfind("Tinsmith/Moniker", 0) == 0) names.push_back(line);
  return names;
}

// The outer faces of the part's bends.
std::vector<ZB_SheetMetalId> OuterBendIds(QZ_tag_t body) {
  std::vector<ZB_SheetMetalId> ids;
  for (int32_t f : partids::AllBends(body)) {
    int32_t props = 0;
    EXPECT_EQ(ZB_api_FABAttrGetProps(f, &props), 0);
    if (props & 0x4) ids.push_back(partids::IdOf(f));
  }
  return ids;
}

std::vector<int32_t> FacesWithIds(QZ_tag_t body, const std::vector<ZB_SheetMetalId> &ids) {
  std::vector<int32_t> faces;
  for (const ZB_SheetMetalId &id : ids) faces.push_back(static_cast<int32_t>(partids::FaceWithId(body, id)));
  return faces;
}

// Lays the part flat about the held face with the bends given (their outer faces); body 0 when it
// will not lie flat. The row rebends them all unless it says otherwise.
Flat LaidFlat(QZ_tag_t body, QZ_tag_t held, double thickness, const std::vector<ZB_SheetMetalId> &all,
              int version = 4) {
  Flat flat{body, partids::IdOf(held), {}, thickness, version, {}, {}};
  for (double c : ktest::Box(held).coord) flat.heldPlace.push_back(std::lround(c * 1e6));
  flat.heldNames = OwnNames(ways::Read(body, {}, 0, true).byPlace[flat.heldPlace]);
  EXPECT_FALSE(flat.heldNames.empty());
  std::vector<int32_t> bends = FacesWithIds(body, all);
  if (bends.empty() || ZB_api_unbend(static_cast<int32_t>(body), static_cast<int32_t>(held), thickness, bends.data(),
                                     static_cast<uint32_t>(bends.size()), version, 1, 0, 0) != 0)
    flat.body = 0;
  flat.rebent = all;
  return flat;
}

// The rim box's four bottom bends (below z 10) or its four rim bends, before it is laid flat.
std::vector<ZB_SheetMetalId> RimBoxBends(QZ_tag_t box, bool bottom) {
  std::vector<ZB_SheetMetalId> ids;
  for (const ZB_SheetMetalId &id : OuterBendIds(box))
    if ((ktest::Box(partids::FaceWithId(box, id)).coord[5] < 10) == bottom) ids.push_back(id);
  return ids;
}

struct Row {
  const char *name;
  Flat (*make)();
  int32_t answer;
  bool onePass;  // whether the bends go back in one pass with the shortcuts on
  // Faces of the flat the one pass keeps and one at a time builds afresh, in the same place with
  // the same names: one bend at a time, the last bend's cut splits a face of its flange that
  // runs across its developed bend, and the tag stays with the piece the cut sets aside.
  int keptOnlyInOnePass = 0;
};

Flat Tray() {
  const smparts::FlangedTray tray = smparts::MakeFlangedTray();
  EXPECT_EQ(tray.status, 0);
  return LaidFlat(tray.body, tray.bottom, 2, OuterBendIds(tray.body));
}

Flat RimBox(bool keepBottom, bool keepRims) {
  double thickness = 0;
  const QZ_tag_t box = rimbox::Converted(false, &thickness, 2.0);
  const std::vector<ZB_SheetMetalId> bottom = RimBoxBends(box, true), rims = RimBoxBends(box, false);
  EXPECT_EQ(bottom.size(), 4u);
  EXPECT_EQ(rims.size(), 4u);
  std::vector<ZB_SheetMetalId> all = bottom;
  all.insert(all.end(), rims.begin(), rims.end());
  Flat flat = LaidFlat(box, kbt::FaceAt(box, 2, 0), thickness, all);
  flat.rebent.clear();
  // The rims listed first: one at a time, each stands on its wall while the walls are flat.
  if (keepRims) flat.rebent.insert(flat.rebent.end(), rims.begin(), rims.end());
  if (keepBottom) flat.rebent.insert(flat.rebent.end(), bottom.begin(), bottom.end());
  return flat;
}

// Every bend face of the part, as the export lists them.
std::vector<ZB_SheetMetalId> AllBendIds(QZ_tag_t body) {
  std::vector<ZB_SheetMetalId> ids;
  for (int32_t f : partids::AllBends(body)) ids.push_back(partids::IdOf(f));
  return ids;
}

// A tab w x d x t (about the origin, z 0..t) with a hem of the type on its front top edge: bend
// radius R, first length a, offset e, second length c, sweep g.
QZ_tag_t HemOnTab(double w, double d, double t, int type, double R, double a, double e, double c, double g) {
  const QZ_tag_t body = snap::MakeTab(w, d, t);
  const double from[3] = {-w / 2, -d / 2, t}, to[3] = {w / 2, -d / 2, t};
  const int32_t edge = static_cast<int32_t>(smparts::EdgeBetween(body, from, to).edge);
  EXPECT_NE(edge, 0);
  EXPECT_EQ(ZB_api_CreateHemFlange(static_cast<int32_t>(body), &edge, 1, type, R, a, e, c, g, 0, 44, 0, 0, 44, 0, 0,
                                   0.5, 8, nullptr, 0, nullptr),
            0);
  return body;
}

// A tab 100 x 60 x 1.5 with a hem of the type on its front top edge (R 2, first length 20, offset
// 0.5, second length 10), laid flat about its bottom with its bends' outer faces or all of them.
Flat HemmedTab(int type, bool allFaces) {
  const bool loop = type == 213;
  const QZ_tag_t body =
      HemOnTab(100, 60, 1.5, type, 2, loop ? 0 : 20, loop ? 1 : 0.5, loop ? 0 : 10, loop ? M_PI : 0);
  return LaidFlat(body, smparts::PlaneFace(body, 2, 0), 1.5, allFaces ? AllBendIds(body) : OuterBendIds(body));
}

// A loop (hem 213, R 3, offset 0.5) swept by g on a tab 200 x 150 x 2, laid flat with every bend
// face and rebent with the flat's as the export lists them, a face of its reverse arc (the one of
// radius 0.5 or 2.5 beside the tab) first. The near-first cut leaves the part's own tag on no piece.
Flat LoopOnTab(double sweep) {
  constexpr double kReverseArcOuterRadius = 2.5;
  const QZ_tag_t body = HemOnTab(200, 150, 2, 213, 3, 0, 0.5, 0, sweep);
  std::vector<ZB_SheetMetalId> reverseArc;
  for (int32_t f : partids::AllBends(body)) {
    QZ_tag_t surface = 0;
    QZ_CYL_sf_t cylinder{};
    EXPECT_EQ(QZ_FACE_ask_surf(f, &surface), QZ_ERROR_no_errors);
    EXPECT_EQ(QZ_CYL_ask(surface, &cylinder), QZ_ERROR_no_errors);
    if (cylinder.radius <= kReverseArcOuterRadius) reverseArc.push_back(partids::IdOf(f));
  }
  EXPECT_EQ(reverseArc.size(), 2u);
  Flat flat = LaidFlat(body, smparts::PlaneFace(body, 2, 0), 2, AllBendIds(body));
  if (!flat.body) return flat;
  flat.rebent = AllBendIds(flat.body);
  const auto first = std::find_if(flat.rebent.begin(), flat.rebent.end(), [&](const ZB_SheetMetalId &id) {
    return std::any_of(reverseArc.begin(), reverseArc.end(), [&](const ZB_SheetMetalId &r) {
      return r.word0 == id.word0 && r.word1 == id.word1;
    });
  });
  EXPECT_NE(first, flat.rebent.end());
  if (first != flat.rebent.end()) std::rotate(flat.rebent.begin(), first, first + 1);
  return flat;
}

// The rim box laid flat with every bend face, rebent with the flat's bend faces as the export
// lists them then: rims first.
Flat RimBoxEveryFace() {
  double thickness = 0;
  const QZ_tag_t box = rimbox::Converted(false, &thickness, 2.0);
  Flat flat = LaidFlat(box, kbt::FaceAt(box, 2, 0), thickness, AllBendIds(box));
  if (flat.body) flat.rebent = AllBendIds(flat.body);
  return flat;
}

// A flange of inner radius 2 on the edge of the side face, its profile the polyline drawn in
// that face's plane (segment ids 1, 2, 3), 90 degrees at position 9, version 7.
int32_t FlangeOn(QZ_tag_t body, QZ_tag_t side, QZ_tag_t edge, const std::vector<std::array<double, 3>> &profile) {
  QZ_tag_t wire = kbt::PolylineWire(profile);
  int id = 1;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, wire)) EXPECT_EQ(ZB_SetSegmentId(static_cast<int32_t>(e), id++, 0), 0);
  // Position 9 (outside the edge), open corners (relief 51, extent 13, no offset).
  const TWSMFlangeParams request{
      .body = static_cast<int32_t>(body), .profile = static_cast<int32_t>(wire), .sideFace = static_cast<int32_t>(side),
      .edge = static_cast<int32_t>(edge), .thickness = 1, .positionCode = 9, .bendRadius = 2, .neutralFactor = 0.5,
      .bendAngle = M_PI / 2, .reliefType = 51, .reliefWidth = 0, .reliefDepth = 0, .extentCode = 13, .offsetCode = 44,
      .offset = 0, .secondNamingTag = 0, .computeVersion = 7, .extendRelief = 0, .wantSyncData = 0, .syncData = nullptr};
  const int32_t status = ZB_api_create_flange(request);
  QZ_ENTITY_delete(1, &wire);
  return status;
}

// The face in x = 50 that reaches the wall's top (z 30): the tab's, the wall bend's and the wall's
// ends in one.
QZ_tag_t EndFace(QZ_tag_t body) {
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    const QZ_BOX_t b = ktest::Box(f);
    if (std::fabs(b.coord[0] - 50) < 1e-7 && std::fabs(b.coord[3] - 50) < 1e-7 && std::fabs(b.coord[5] - 30) < 1e-7)
      return f;
  }
  return 0;
}

// An open three-bend corner: the tab 100 x 60 x 1 (x -50..50, y -30..30), a wall up outside its
// edge y = 30 (R 2, to z 30), a flange bent down along the tab's end x = 50 (13 beyond its bend)
// and one bent out (+y) along the wall's end (12 beyond); the three bends meet at the corner. Laid
// flat about the tab's bottom with every bend face.
Flat ThreeBendCorner() {
  const QZ_tag_t body = snap::MakeTab(100, 60, 1);
  TWSMFlangeParams wall{};
  EXPECT_EQ(smparts::SideFlangeRequest(body, {1, 30, 50}, 2, 1, 30, 0.5, &wall), 0);
  EXPECT_EQ(ZB_api_create_flange(wall), 0);
  QZ_ENTITY_delete(1, &wall.profile);
  EXPECT_EQ(FlangeOn(body, EndFace(body), smparts::CommonEdge(EndFace(body), smparts::PlaneFace(body, 2, 0)),
                     {{50, -30, 1}, {50, -30, -15}, {50, 30, -15}, {50, 30, 1}}),
            0);
  // The wall's flat: z 3 up to 30, its faces at y 32 and 33.
  EXPECT_EQ(FlangeOn(body, EndFace(body), smparts::CommonEdge(EndFace(body), smparts::PlaneFace(body, 1, 33)),
                     {{50, 32, 3}, {50, 47, 3}, {50, 47, 30}, {50, 32, 30}}),
            0);
  const std::vector<ZB_SheetMetalId> ids = AllBendIds(body);
  EXPECT_EQ(ids.size(), 6u);
  return LaidFlat(body, smparts::PlaneFace(body, 2, 0), 1, ids, 7);
}

// The rim box's bottom bends alone stand its rims in their walls' planes, each front or back rim
// running through the end of the side rim at its corner: a union would fuse those overlaps away.
const Row kRows[] = {
    {"tray of four flanges", Tray, 0, true},
    {"rim box, all eight bends", [] { return RimBox(true, true); }, 0, true},
    {"rim box, rims only", [] { return RimBox(false, true); }, 0, true},
    {"rim box, bottom only: rims folded into each other", [] { return RimBox(true, false); }, 900, false},
    {"rim box, every face as the flat lists them", RimBoxEveryFace, 0, true},
    {"S-fold 209", [] { return HemmedTab(209, false); }, 0, true},
    {"S-fold 209, all faces", [] { return HemmedTab(209, true); }, 0, true},
    {"loop 213", [] { return HemmedTab(213, false); }, 0, true},
    {"loop 213, all faces", [] { return HemmedTab(213, true); }, 0, true},
    {"loop 213 of a quarter turn, its reverse arc first", [] { return LoopOnTab(M_PI / 2); }, 0, true},
    {"loop 213 of half a turn, its reverse arc first", [] { return LoopOnTab(M_PI); }, 0, true},
    {"open three-bend corner", ThreeBendCorner, 0, true, 1},
};

TEST(RebendOnePass, PlainBendsFoldTogetherIntoThePartTheyGiveOneAtATime) {
  ways::ShortcutsBackOn restore;
  for (const Row &row : kRows) {
    SCOPED_TRACE(row.name);
    ways::Built built[2];
    for (const bool on : {false, true}) {
      // The flat is laid the same way for both: only the rebend differs.
      TWSetLibraryShortcuts(true);
      const Flat flat = row.make();
      ASSERT_NE(flat.body, 0);
      TWSetLibraryShortcuts(on);
      const std::vector<QZ_tag_t> before = kfix::Ask(QZ_BODY_ask_faces, flat.body);
      // The flat as a refusal must leave it. Names are read once per place: one at a time, each
      // bend's union gives the edges it joins a second, identical copy of theirs.
      const ways::Built was = ways::Read(flat.body, before, row.answer, true);
      std::vector<int32_t> bends = FacesWithIds(flat.body, flat.rebent);
      const long taken = TWLibraryShortcutsTaken(TWLibraryShortcut::RebendInOnePass);
      const int32_t answer = ZB_api_rebend(bends.data(), static_cast<uint32_t>(bends.size()),
                                           static_cast<int32_t>(partids::FaceWithId(flat.body, flat.held)),
                                           flat.thickness, static_cast<int32_t>(flat.body), flat.version, 1, 0,
                                           0);
      EXPECT_EQ(answer, row.answer) << (on ? "one pass" : "one at a time");
      EXPECT_EQ(TWLibraryShortcutsTaken(TWLibraryShortcut::RebendInOnePass) - taken, on && row.onePass ? 1 : 0);
      built[on] = ways::ReadAndDelete(flat.body, before, answer, true);
      if (row.answer != 0) ways::ExpectSame(was, built[on]);
      // The rebend does not move the held face against itself, whatever it moves first: the face
      // keeps the names it had before the unbend.
      if (row.answer == 0) {
        EXPECT_EQ(OwnNames(built[on].byPlace[flat.heldPlace]), flat.heldNames);
      }
    }
    int keptOnlyInOnePass = 0;
    for (size_t k = 0; k < built[0].kept.size() && k < built[1].kept.size(); ++k) {
      EXPECT_FALSE(built[0].kept[k] && !built[1].kept[k]) << "face " << k << " kept only one at a time";
      if (built[1].kept[k] && !built[0].kept[k]) ++keptOnlyInOnePass;
    }
    EXPECT_EQ(keptOnlyInOnePass, row.keptOnlyInOnePass);
    built[0].kept = built[1].kept;
    ways::ExpectSame(built[0], built[1]);
  }
}

// ---- closed corners ------------------------------------------------------------------------------

struct CornerRow {
  int closure, treatment;
  double rt;
};

std::string CornerName(const ::testing::TestParamInfo<CornerRow> &info) {
  const CornerRow &r = info.param;
  return "closure" + std::to_string(r.closure) + "_treatment" + std::to_string(r.treatment);
}

// The tray (t 1, 100 x 70, walls 20) with its four corners closed (gap 0.2, overlap 0.5, a
// circle of diameter t, slots at 0.3 rad), unbent about its bottom with all its bends.
struct ClosedFlat {
  QZ_tag_t body = 0;
  ZB_SheetMetalId held{};
  std::vector<ZB_SheetMetalId> bends;
};

ClosedFlat ClosedTrayLaidFlat(const CornerRow &row) {
  const double t = 1;
  const smparts::FlangedTray tray = smparts::MakeFlangedTray(row.rt * t, t, 20, 0.5, 50, 35);
  EXPECT_EQ(tray.status, 0);
  const std::vector<int32_t> edges = featuretray::CornerEdgesBetween(tray.bends);
  EXPECT_EQ(edges.size(), 4u);
  double diameter = t;
  EXPECT_EQ(ZB_api_close_corner(tray.body, edges.data(), 4, row.closure, t, row.treatment, &diameter, 0.2, 0.5, 7, 0, 0,
                                0, 0.3, 0.3, t, t, 0, nullptr, 0),
            0);
  const QZ_tag_t held = kbt::FaceAt(tray.body, 2, 0);
  std::vector<int32_t> bends = partids::AllBends(tray.body);
  ClosedFlat flat{tray.body, partids::IdOf(held), {}};
  for (int32_t b : bends) flat.bends.push_back(partids::IdOf(b));
  EXPECT_EQ(ZB_api_unbend(tray.body, static_cast<int32_t>(held), t, bends.data(), static_cast<uint32_t>(bends.size()),
                          7, 1, 0, 0),
            0);
  return flat;
}

int32_t RebendClosed(QZ_tag_t body, const ClosedFlat &flat) {
  std::vector<int32_t> bends;
  for (int32_t f : FacesWithIds(body, flat.bends))
    if (f && std::find(bends.begin(), bends.end(), f) == bends.end()) bends.push_back(f);
  return ZB_api_rebend(bends.data(), static_cast<uint32_t>(bends.size()),
                       static_cast<int32_t>(partids::FaceWithId(body, flat.held)), 1, static_cast<int32_t>(body), 7, 1,
                       0, 0);
}

class ClosedCornerRows : public ::testing::TestWithParam<CornerRow> {};

TEST_P(ClosedCornerRows, BendsFoldTogetherIntoThePartTheyGiveOneAtATime) {
  const CornerRow &row = GetParam();
  ways::ShortcutsBackOn restore;
  // The flat is laid once, with the shortcuts on; each way rebends a copy of it.
  TWSetLibraryShortcuts(true);
  const ClosedFlat flat = ClosedTrayLaidFlat(row);
  ASSERT_NE(flat.body, 0);
  ways::Built built[2];
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "one pass" : "one at a time");
    QZ_tag_t copy = 0;
    ASSERT_EQ(QZ_ENTITY_copy(flat.body, &copy), 0);
    TWSetLibraryShortcuts(on);
    const std::vector<QZ_tag_t> before = kfix::Ask(QZ_BODY_ask_faces, copy);
    const ways::Built was = ways::Read(copy, before, 900, true);
    // A corner whose section fails when the fourth is cut: the rebend refuses with the flat as it
    // was, the one pass not tried again one bend at a time.
    ASSERT_EQ(QZ_TEST_fail_after("QZ_BODY_section_with_sheet_2", 3, QZ_ERROR_modelling_failure), QZ_ERROR_no_errors);
    const int32_t refused = RebendClosed(copy, flat);
    ASSERT_EQ(QZ_TEST_clear_failures(), QZ_ERROR_no_errors);
    EXPECT_EQ(refused, 900);
    ways::ExpectSame(was, ways::Read(copy, before, refused, true));

    const long taken = TWLibraryShortcutsTaken(TWLibraryShortcut::ClosedCornersRebentInOnePass);
    const int32_t answer = RebendClosed(copy, flat);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(TWLibraryShortcutsTaken(TWLibraryShortcut::ClosedCornersRebentInOnePass) - taken, on ? 1 : 0);
    built[on] = ways::ReadAndDelete(copy, before, answer, true);
  }
  QZ_tag_t doomed = flat.body;
  QZ_ENTITY_delete(1, &doomed);
  // The relief's wrapped walls are trimmed out of their cylinder with the shortcuts on, fitted with
  // them off: within 1e-7 of each other, so a face's place may round a unit apart.
  ways::ExpectSame(built[0], ways::PlacesMatched(built[0], built[1]));
}

// A circle (107), tapered slots (221) and closed bends (106, their plugs), cut again by each
// bend's refold. (Corners the unbend opened wait for the bends one at a time: the three-bend
// corner's round trips hold that.)
INSTANTIATE_TEST_SUITE_P(RebendOnePass, ClosedCornerRows,
                         ::testing::Values(CornerRow{103, 107, 1}, CornerRow{104, 221, 1}, CornerRow{103, 106, 1}),
                         CornerName);

}  // namespace

}  // namespace rebend_one_pass_test
