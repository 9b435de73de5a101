// Plain bends rebent together fold in one pass with one union; the bends one at a time (the
// library's shortcuts off) give the same part, and a set whose pieces fold into each other is
// refused either way with the flat as it was.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kernel_fixtures.h"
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
  std::map<std::vector<long>, std::vector<std::string>> bentNames;  // the folded part's, by place
};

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
Flat LaidFlat(QZ_tag_t body, QZ_tag_t held, double thickness, const std::vector<ZB_SheetMetalId> &all) {
  Flat flat{body, partids::IdOf(held), {}, thickness, {}};
  std::vector<int32_t> bends = FacesWithIds(body, all);
  if (bends.empty() || ZB_api_unbend(static_cast<int32_t>(body), static_cast<int32_t>(held), thickness, bends.data(),
                                     static_cast<uint32_t>(bends.size()), 4, 1, 0, 0) != 0)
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
  bool onePass;     // whether the bends go back in one pass with the shortcuts on
  bool renamesHeld;  // whether one at a time renames the held bottom's two faces
};

// A face's own name among its attribute lines.
std::string FaceName(const std::vector<std::string> &lines) {
  for (const std::string &line : lines)
    if (line.rfind("Tinsmith/Moniker", 0) == 0) return line;
  return "";
}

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
  std::map<std::vector<long>, std::vector<std::string>> bent = ways::Read(box, {}, 0, true).byPlace;
  std::vector<ZB_SheetMetalId> all = bottom;
  all.insert(all.end(), rims.begin(), rims.end());
  Flat flat = LaidFlat(box, kbt::FaceAt(box, 2, 0), thickness, all);
  flat.bentNames = std::move(bent);
  flat.rebent.clear();
  // The rims listed first: one at a time, each stands on its wall while the walls are flat.
  if (keepRims) flat.rebent.insert(flat.rebent.end(), rims.begin(), rims.end());
  if (keepBottom) flat.rebent.insert(flat.rebent.end(), bottom.begin(), bottom.end());
  return flat;
}

// The rim box's bottom bends alone stand its rims in their walls' planes, each front or back rim
// running through the end of the side rim at its corner: a union would fuse those overlaps away.
const Row kRows[] = {
    {"tray of four flanges", Tray, 0, true, false},
    {"rim box, all eight bends", [] { return RimBox(true, true); }, 0, true, true},
    {"rim box, rims only", [] { return RimBox(false, true); }, 0, true, false},
    {"rim box, bottom only: rims folded into each other", [] { return RimBox(true, false); }, 900, false, false},
};

TEST(RebendOnePass, PlainBendsFoldTogetherIntoThePartTheyGiveOneAtATime) {
  ways::ShortcutsBackOn restore;
  for (const Row &row : kRows) {
    SCOPED_TRACE(row.name);
    ways::Built built[2];
    std::map<std::vector<long>, std::vector<std::string>> bentNames;
    for (const bool on : {false, true}) {
      // The flat is laid the same way for both: only the rebend differs.
      TWSetLibraryShortcuts(true);
      const Flat flat = row.make();
      ASSERT_NE(flat.body, 0);
      TWSetLibraryShortcuts(on);
      bentNames = flat.bentNames;
      const std::vector<QZ_tag_t> before = kfix::Ask(QZ_BODY_ask_faces, flat.body);
      // The flat as a refusal must leave it. Names are read once per place: one at a time, each
      // bend's union gives the edges it joins a second, identical copy of theirs.
      const ways::Built was = ways::Read(flat.body, before, row.answer, true);
      std::vector<int32_t> bends = FacesWithIds(flat.body, flat.rebent);
      const long taken = TWLibraryShortcutsTaken(TWLibraryShortcut::RebendInOnePass);
      const int32_t answer = ZB_api_rebend(bends.data(), static_cast<uint32_t>(bends.size()),
                                           static_cast<int32_t>(partids::FaceWithId(flat.body, flat.held)),
                                           flat.thickness, static_cast<int32_t>(flat.body), 4, 1, 0, 0);
      EXPECT_EQ(answer, row.answer) << (on ? "one pass" : "one at a time");
      EXPECT_EQ(TWLibraryShortcutsTaken(TWLibraryShortcut::RebendInOnePass) - taken, on && row.onePass ? 1 : 0);
      built[on] = ways::ReadAndDelete(flat.body, before, answer, true);
      if (row.answer != 0) ways::ExpectSame(was, built[on]);
    }
    if (row.renamesHeld) {
      // One at a time, the held bottom's faces take new names; in one pass they keep the folded
      // part's. Nowhere else do the ways differ.
      int renamed = 0;
      for (auto &[place, lines] : built[0].byPlace) {
        auto &fast = built[1].byPlace[place];
        if (fast == lines) continue;
        ++renamed;
        ASSERT_EQ(bentNames.count(place), 1u);
        EXPECT_EQ(FaceName(fast), FaceName(bentNames[place]));
        EXPECT_NE(FaceName(lines), FaceName(bentNames[place]));
        fast = lines;
      }
      EXPECT_EQ(renamed, 2);
    }
    ways::ExpectSame(built[0], built[1]);
  }
}

}  // namespace

}  // namespace rebend_one_pass_test
