// Rebends and unbends that cannot give back the part asked for: pieces that would run into each
// other (a union would fuse the overlap away) and a thickness other than the sheet's. Each answers
// 900 and leaves the part as it was.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "kernel_fixtures.h"
#include "part_ids.h"
#include "rimmed_box.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace rebend_refusals_test {

namespace {

// What a host compares a part by: volume, box, face count and the faces' sheet-metal ids.
struct Figures {
  double volume;
  QZ_BOX_t box;
  size_t faces;
  std::vector<std::pair<int32_t, int32_t>> ids;
};
Figures FiguresOf(QZ_tag_t body) {
  return {kfix::Volume(body), ktest::Box(body), kfix::Ask(QZ_BODY_ask_faces, body).size(), partids::FaceIds(body)};
}
void ExpectSame(QZ_tag_t body, const Figures &was) {
  kfix::ExpectValid(body);
  const Figures now = FiguresOf(body);
  EXPECT_NEAR(now.volume, was.volume, 1e-6);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(now.box.coord[i], was.box.coord[i], 1e-6);
  EXPECT_EQ(now.faces, was.faces);
  EXPECT_EQ(now.ids, was.ids);
}

// The faces now carrying the ids, in their order.
std::vector<int32_t> FacesWithIds(QZ_tag_t body, const std::vector<ZB_SheetMetalId> &ids) {
  std::vector<int32_t> faces;
  for (const ZB_SheetMetalId &id : ids) faces.push_back(static_cast<int32_t>(partids::FaceWithId(body, id)));
  return faces;
}

// The rim box (rimbox::Converted) laid flat about its bottom with all eight bends. Rebent with its
// four bottom bends only, the rims stay in their walls' planes: each front or back rim runs 10 past
// the box's corner, through the end of the side rim there (2 x 2 x 10 at each corner, 160 in all).
// The union of the folded pieces fused those overlaps (answer 0, 159.998 and 9 faces lost, every id
// still on some face): now refused, the flat unchanged. Folding the rims first stands them on the
// flat walls clear of each other; the bottom bends after them give the part back as it was bent.
TEST(RebendOverlap, PiecesFoldedIntoEachOtherAreRefusedWithTheFlatUnchanged) {
  for (const auto &[hostRips, radius] : {std::pair{false, 2.0}, {true, 2.0}, {false, 6.0}}) {
    SCOPED_TRACE(std::string(hostRips ? "ripped by the host" : "ripped by the conversion") + ", R " +
                 std::to_string(radius));
    double thickness = 0;
    const QZ_tag_t box = rimbox::Converted(hostRips, &thickness, radius);
    ASSERT_NE(box, 0);
    const Figures bent = FiguresOf(box);
    const QZ_tag_t bottom = kbt::FaceAt(box, 2, 0);
    const ZB_SheetMetalId bottomId = partids::IdOf(bottom);
    // The outer bend faces: the bottom bends (below z 10) listed before the rim bends.
    std::vector<ZB_SheetMetalId> bottomBends, rimBends;
    for (int32_t f : partids::AllBends(box)) {
      int32_t props = 0;
      ASSERT_EQ(ZB_api_FABAttrGetProps(f, &props), 0);
      if (!(props & 0x4)) continue;  // the outer face of the bend
      (ktest::Box(f).coord[5] < 10 ? bottomBends : rimBends).push_back(partids::IdOf(f));
    }
    ASSERT_EQ(bottomBends.size(), 4u);
    ASSERT_EQ(rimBends.size(), 4u);
    std::vector<ZB_SheetMetalId> all = bottomBends;
    all.insert(all.end(), rimBends.begin(), rimBends.end());
    std::vector<int32_t> unbend = FacesWithIds(box, all);
    ASSERT_EQ(ZB_api_unbend(static_cast<int32_t>(box), static_cast<int32_t>(bottom), thickness, unbend.data(), 8, 4, 1,
                            0, 0),
              0);
    const Figures flat = FiguresOf(box);
    EXPECT_NEAR(flat.volume, bent.volume, 1e-6);
    EXPECT_NEAR(flat.box.coord[5] - flat.box.coord[2], 2, 1e-9);

    std::vector<int32_t> bottomOnly = FacesWithIds(box, bottomBends);
    EXPECT_EQ(ZB_api_rebend(bottomOnly.data(), 4, static_cast<int32_t>(partids::FaceWithId(box, bottomId)), thickness,
                            static_cast<int32_t>(box), 4, 1, 0, 0),
              900);
    ExpectSame(box, flat);

    std::vector<int32_t> rimOnly = FacesWithIds(box, rimBends);
    ASSERT_EQ(ZB_api_rebend(rimOnly.data(), 4, static_cast<int32_t>(partids::FaceWithId(box, bottomId)), thickness,
                            static_cast<int32_t>(box), 4, 1, 0, 0),
              0);
    kfix::ExpectValid(box);
    EXPECT_NEAR(kfix::Volume(box), bent.volume, 1e-6);
    bottomOnly = FacesWithIds(box, bottomBends);
    ASSERT_EQ(ZB_api_rebend(bottomOnly.data(), 4, static_cast<int32_t>(partids::FaceWithId(box, bottomId)), thickness,
                            static_cast<int32_t>(box), 4, 1, 0, 0),
              0);
    ExpectSame(box, bent);
    QZ_tag_t drop = box;
    QZ_ENTITY_delete(1, &drop);
  }
}

// A plate 100 x 100 x 2 with a window x 40..60, y 30..60 and a wall 10 wide (x 45..55), 2 thick and
// h high standing on the window's far edge, its outer face flush with the window's (y = 60),
// converted (R 2, K 0.5): one bend. *outer: its outer face.
QZ_tag_t WallInAWindow(double height, int32_t *outer) {
  QZ_tag_t part =
      kbt::Combine(kbt::Block(100, 100, 2, 50, 50, 0), kbt::Block(20, 30, 4, 50, 45, -1), QZ_boolean_subtract_c);
  part = kbt::Combine(part, kbt::Block(10, 2, height, 50, 61, 0), QZ_boolean_unite_c);
  double thickness = 0;
  EXPECT_EQ(ZB_api_convert_to_SM(static_cast<int32_t>(part), nullptr, 0, static_cast<int32_t>(kbt::FaceAt(part, 2, 0)),
                                 &thickness, 44, 1, 1, 2, 0.5, 4, 9, 0, 0),
            0);
  EXPECT_NEAR(thickness, 2, 1e-9);
  std::vector<int32_t> faces;
  for (int32_t f : partids::AllBends(part)) {
    int32_t props = 0;
    EXPECT_EQ(ZB_api_FABAttrGetProps(f, &props), 0);
    if (props & 0x4) faces.push_back(f);
  }
  EXPECT_EQ(faces.size(), 1u);
  *outer = faces.empty() ? 0 : faces.front();
  return part;
}

// The wall in the window unbent about the plate's underside lies in the window: the bend from y 64
// down by 3 pi / 2, then the wall's h - 4, so the flat ends at y 64 - 3 pi / 2 - (h - 4) and runs into
// the plate past the window's near edge (y 30) once h passes 33.29. Short of it the unbend answers 0
// with the volume kept; past it, 900 with the part as it was.
TEST(UnbendOverlap, AFlatRunningIntoThePlateIsRefusedWithThePartUnchanged) {
  const double kPi = 3.141592653589793;
  for (const double height : {31.0, 35.0}) {
    SCOPED_TRACE(height);
    int32_t bend = 0;
    QZ_tag_t part = WallInAWindow(height, &bend);
    ASSERT_NE(bend, 0);
    const Figures bent = FiguresOf(part);
    const double end = 64 - 3 * kPi / 2 - (height - 4);
    const int32_t bottom = static_cast<int32_t>(kbt::FaceAt(part, 2, 0));
    const int answer = ZB_api_unbend(static_cast<int32_t>(part), bottom, 2, &bend, 1, 4, 1, 0, 0);
    if (end < 30) {
      EXPECT_EQ(answer, 900);
      ExpectSame(part, bent);
    } else {
      ASSERT_EQ(answer, 0);
      kfix::ExpectValid(part);
      EXPECT_NEAR(kfix::Volume(part), bent.volume, 1e-6);
      EXPECT_NEAR(ktest::Box(part).coord[5], 2, 1e-9);
      double lowest = 100;  // the flat wall's end: the least y of the faces within the window's width
      for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, part)) {
        const QZ_BOX_t b = ktest::Box(f);
        if (b.coord[0] > 40 + 1e-6 && b.coord[3] < 60 - 1e-6) lowest = std::min(lowest, b.coord[1]);
      }
      EXPECT_NEAR(lowest, end, 1e-6);
    }
    QZ_ENTITY_delete(1, &part);
  }
}

// The flat is developed, and the bend folded, with the thickness the host passes. Given 3 for the
// 2-thick wall in the window, the unbend answered 0 with a flat 3 thick (volume 19354.247 ->
// 19377.809, faces 22 -> 24); given 2.001 (or 1.999) after an unbend with 2, the rebend answered 0
// with 25 faces and the volume off by 0.031; the two angle edits (to 2 rad) given 3 or 2.001
// answered 0 with the volume off (up to 19377.809) and 24 or 26 faces. A thickness other than the
// sheet's is refused with the part as it was (the rebend's rows: the flat); the sheet's own goes
// through: the unbend lays a flat 2 thick, the rebend gives back the part as it was bent, the
// edits keep the volume.
TEST(SheetThickness, AThicknessOtherThanTheSheetsIsRefusedWithThePartUnchanged) {
  enum Op { kUnbend, kRebend, kChangeAngle, kDirectAngle };
  const struct {
    Op op;
    double thickness;
    int answer;
  } rows[] = {{kUnbend, 3, 900},       {kUnbend, 1, 900},        {kUnbend, 2.001, 900},     {kUnbend, 2, 0},
              {kRebend, 2.001, 900},   {kRebend, 1.999, 900},    {kRebend, 2.5, 900},       {kRebend, 2, 0},
              {kChangeAngle, 3, 900},  {kChangeAngle, 2.001, 900}, {kChangeAngle, 2, 0},
              {kDirectAngle, 3, 900},  {kDirectAngle, 2.001, 900}, {kDirectAngle, 2, 0}};
  const char *names[] = {"unbend", "rebend", "change angle", "direct angle edit"};
  for (const auto &row : rows) {
    SCOPED_TRACE(testing::Message() << names[row.op] << " " << row.thickness);
    int32_t bend = 0;
    QZ_tag_t part = WallInAWindow(31, &bend);
    ASSERT_NE(bend, 0);
    const ZB_SheetMetalId bendId = partids::IdOf(bend), undersideId = partids::IdOf(kbt::FaceAt(part, 2, 0));
    const int32_t body = static_cast<int32_t>(part), underside = static_cast<int32_t>(kbt::FaceAt(part, 2, 0));
    const Figures bent = FiguresOf(part);
    Figures before = bent;
    int answer = 0;
    switch (row.op) {
      case kUnbend: answer = ZB_api_unbend(body, underside, row.thickness, &bend, 1, 4, 1, 0, 0); break;
      case kChangeAngle: answer = ZB_api_ChangeBendAngle(body, underside, row.thickness, 2.0, &bend, 1, 4, 0); break;
      case kDirectAngle: answer = ZB_api_DirectAngleEdit(body, underside, row.thickness, 2.0, &bend, 1, 4, 0); break;
      case kRebend: {
        ASSERT_EQ(ZB_api_unbend(body, underside, 2, &bend, 1, 4, 1, 0, 0), 0);
        before = FiguresOf(part);
        int32_t flatBend = static_cast<int32_t>(partids::FaceWithId(part, bendId));
        answer = ZB_api_rebend(&flatBend, 1, static_cast<int32_t>(partids::FaceWithId(part, undersideId)),
                               row.thickness, body, 4, 1, 0, 0);
        break;
      }
    }
    EXPECT_EQ(answer, row.answer);
    if (row.answer != 0) {
      ExpectSame(part, before);
    } else if (row.op == kRebend) {
      ExpectSame(part, bent);
    } else {
      kfix::ExpectValid(part);
      EXPECT_NEAR(kfix::Volume(part), bent.volume, 1e-6);
      if (row.op == kUnbend) {
        EXPECT_NEAR(ktest::Box(part).coord[5], 2, 1e-9);
      }
    }
    QZ_ENTITY_delete(1, &part);
  }
}

// A hole r 2.5 cut straight down through the start of the bend of a flanged tab (200 x 150 x 2,
// flange 40 up along x = 100, R 2): cut in plain mode its wall in the bend stands off square to
// the sheet, which the development laid flat as a square one: the unbend answered 0 with the flat
// 6.04 over the part, the rebend 0 with it and one face more. Now the unbend is refused with the
// part as it was. Cut in sheet-metal mode the wall stands square: it lays flat and folds back.
TEST(UnbendSlantedCut, AWallCutOffSquareAcrossABendIsRefusedWithThePartUnchanged) {
  for (const int sheetMetalMode : {0, 1}) {
    SCOPED_TRACE(sheetMetalMode ? "sheet-metal mode" : "plain mode");
    QZ_tag_t part = kbt::SheetZ(200, 150, 0, 0, 0);
    ASSERT_EQ(ZB_api_create_tab(part, 0, 0, 1, 2, 1), 0);
    TWSMFlangeParams flange{};
    ASSERT_EQ(smparts::SideFlangeRequest(part, {0, 100, 75}, 2, 2, 40, 0.5, &flange), 0);
    ASSERT_EQ(ZB_api_create_flange(flange), 0);
    QZ_ENTITY_delete(1, &flange.profile);
    const QZ_AXIS2_sf_t at{{{100, 0, 2}}, {{0, 0, 1}}, {{1, 0, 0}}};
    QZ_tag_t disc = 0;
    ASSERT_EQ(QZ_BODY_create_sheet_circle(2.5, &at, &disc), 0);
    int32_t body = static_cast<int32_t>(part), profile = static_cast<int32_t>(disc);
    const double plane[6] = {0, 0, 2, 0, 0, 1}, from[6] = {0, 0, 3, 0, 0, 1}, to[6] = {0, 0, -1, 0, 0, 1};
    const double before = kfix::Volume(part);
    ASSERT_EQ(ZB_api_create_normal_cutout(&body, 1, &profile, plane, 4, sheetMetalMode, 0, 0, nullptr, nullptr, from,
                                          to, 15, 1, 0.0, 0, 0, 0.0, 0.0, 0, 0.0, 0, nullptr, nullptr, 20, -1),
              0);
    ASSERT_GT(before - kfix::Volume(part), 40);
    QZ_logical_t alive = 0;
    if (QZ_ENTITY_is(disc, &alive) == QZ_ERROR_no_errors && alive) QZ_ENTITY_delete(1, &disc);

    const Figures cut = FiguresOf(part);
    int32_t *listed = nullptr, count = 0;
    ASSERT_EQ(ZB_api_TWSMGetAllBends(body, &listed, &count), 0);
    std::vector<int32_t> bends(listed, listed + count);
    std::free(listed);
    ASSERT_FALSE(bends.empty());
    std::vector<ZB_SheetMetalId> bendIds;
    for (int32_t b : bends) bendIds.push_back(partids::IdOf(b));
    const QZ_tag_t bottom = kbt::FaceAt(part, 2, 0);
    const ZB_SheetMetalId bottomId = partids::IdOf(bottom);
    const int answer = ZB_api_unbend(body, static_cast<int32_t>(bottom), 2, bends.data(),
                                     static_cast<uint32_t>(bends.size()), 4, 1, 0, 0);
    if (!sheetMetalMode) {
      EXPECT_EQ(answer, 900);
      ExpectSame(part, cut);
    } else {
      ASSERT_EQ(answer, 0);
      EXPECT_NEAR(kfix::Volume(part), cut.volume, 1e-9 * cut.volume);
      std::vector<int32_t> flat = FacesWithIds(part, bendIds);
      ASSERT_EQ(ZB_api_rebend(flat.data(), static_cast<int32_t>(flat.size()),
                              static_cast<int32_t>(partids::FaceWithId(part, bottomId)), 2, body, 4, 1, 0, 0),
                0);
      ExpectSame(part, cut);
    }
    QZ_ENTITY_delete(1, &part);
  }
}

}  // namespace

}  // namespace rebend_refusals_test
