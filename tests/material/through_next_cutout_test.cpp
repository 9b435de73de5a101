// A sheet-metal cutout "through the next" (extent 14) cuts the first sheet its profile meets on
// the side it goes (on each side when it goes both ways) and no other: a hole through the flange
// of a tray or a channel that the profile sits on leaves the flange opposite whole; a profile
// inside a sheet's material starts in that sheet, which through the next takes alone and through
// all (16) besides the sheets beyond. Measured
// through the export: the volume removed against pi r^2 t per sheet cut, and the faces of each
// sheet (their count and area, which a round hole changes by 2 pi r (t - r)); a profile that meets
// no sheet on its side answers 900 with the part as it was, as does any through cut that misses the
// part, with or without the sheet-metal mode.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "sheetmetal_fixtures.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace through_next_cutout_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kVolumeTol = 1e-9;
constexpr double kAreaTol = 1e-6;
constexpr int32_t kThroughNext = 14, kThroughAll = 16;
constexpr int32_t kAgainstNormal = 1, kAlongNormal = 2, kBothWays = 6;
constexpr int32_t kFailed = 900;

// The slab of one sheet: coordinate `axis` between lo and hi.
struct Slab {
  int axis;
  double lo, hi;
};

enum class Fixture { Tray, Channel, Plate };

struct Part {
  QZ_tag_t body = 0;
  double thickness = 0;
  std::vector<Slab> sheets;
};

// The tray's flanges across x (t 2): the one at +x first. The channel's flanges (t 1): flange A
// at +x first. The plate (t 1) is one sheet.
Part Make(Fixture f) {
  switch (f) {
    case Fixture::Tray: {
      const smparts::FlangedTray tray = smparts::MakeFlangedTray();
      EXPECT_EQ(tray.status, 0);
      return {tray.body, 2.0, {{0, 102, 104}, {0, -104, -102}}};
    }
    case Fixture::Channel:
      return {foldfix::MakeUChannel().body, 1.0, {{0, 1, 2}, {0, -12, -11}}};
    case Fixture::Plate:
      return {smfix::MakePlate().body, 1.0, {{2, 0, 1}}};
  }
  return {};
}

// The faces lying within the slab: their count and total area.
std::pair<int, double> FacesIn(QZ_tag_t body, const Slab &s) {
  int count = 0;
  double area = 0;
  for (QZ_tag_t face : kfix::Ask(QZ_BODY_ask_faces, body)) {
    const QZ_BOX_t box = ktest::Box(face);
    if (box.coord[s.axis] < s.lo - kAreaTol || box.coord[s.axis + 3] > s.hi + kAreaTol) continue;
    ++count;
    area += kbt::Area(face);
  }
  return {count, area};
}

QZ_tag_t Circle(double r, const std::array<double, 3> &c, const std::array<double, 3> &n) {
  const std::array<double, 3> x = std::fabs(n[2]) > 0.5 ? std::array<double, 3>{1, 0, 0} : std::array<double, 3>{0, 0, 1};
  const QZ_AXIS2_sf_t basis{{{c[0], c[1], c[2]}}, {{n[0], n[1], n[2]}}, {{x[0], x[1], x[2]}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_circle(r, &basis, &sheet), 0);
  return sheet;
}

struct Row {
  const char *name;
  Fixture fixture;
  double r;
  std::array<double, 3> centre, normal;
  int32_t side;
  int32_t status;
  std::vector<bool> cut;  // per sheet of the fixture, whether the hole goes through it
  int32_t extent = kThroughNext;
};

const Row kRows[] = {
    // The tray's +x flange runs x 102..104; its outer face is x = 104, its inner face x = 102.
    {"TrayOuterFaceInwards", Fixture::Tray, 3, {104, 0, 20}, {1, 0, 0}, kAgainstNormal, 0, {true, false}},
    {"TrayOuterFaceBothWays", Fixture::Tray, 3, {104, 0, 20}, {1, 0, 0}, kBothWays, 0, {true, false}},
    {"TrayOuterFaceOutwards", Fixture::Tray, 3, {104, 0, 20}, {1, 0, 0}, kAlongNormal, kFailed, {false, false}},
    {"TrayInnerFaceIntoFlange", Fixture::Tray, 3, {102, 0, 20}, {1, 0, 0}, kAlongNormal, 0, {true, false}},
    {"TrayInnerFaceAcross", Fixture::Tray, 3, {102, 0, 20}, {1, 0, 0}, kAgainstNormal, 0, {false, true}},
    {"TrayInnerFaceBothWays", Fixture::Tray, 3, {102, 0, 20}, {1, 0, 0}, kBothWays, 0, {true, true}},
    {"TrayInsideBothWays", Fixture::Tray, 3, {101, 0, 20}, {1, 0, 0}, kBothWays, 0, {true, true}},
    {"TrayOutsideInwards", Fixture::Tray, 3, {110, 0, 20}, {1, 0, 0}, kAgainstNormal, 0, {true, false}},
    // The channel's flange A runs x 1..2 (outer face x = 2), flange B x -12..-11.
    {"ChannelOuterFaceInwards", Fixture::Channel, 1.5, {2, 5, 7}, {1, 0, 0}, kAgainstNormal, 0, {true, false}},
    {"ChannelOuterFaceBothWays", Fixture::Channel, 1.5, {2, 5, 7}, {1, 0, 0}, kBothWays, 0, {true, false}},
    {"ChannelOuterFaceOutwards", Fixture::Channel, 1.5, {2, 5, 7}, {1, 0, 0}, kAlongNormal, kFailed, {false, false}},
    {"ChannelInnerFaceBothWays", Fixture::Channel, 1.5, {1, 5, 7}, {1, 0, 0}, kBothWays, 0, {true, true}},
    // One sheet: the plate z 0..1.
    {"PlateTopDown", Fixture::Plate, 2, {0, 0, 1}, {0, 0, 1}, kAgainstNormal, 0, {true}},
    {"PlateTopBothWays", Fixture::Plate, 2, {0, 0, 1}, {0, 0, 1}, kBothWays, 0, {true}},
    {"PlateAboveDown", Fixture::Plate, 2, {0, 0, 5}, {0, 0, 1}, kAgainstNormal, 0, {true}},
    {"PlateTopUp", Fixture::Plate, 2, {0, 0, 1}, {0, 0, 1}, kAlongNormal, kFailed, {false}},
    // Mid-thickness of the +x flange: the tool starts in that flange, so whichever way it goes that
    // flange is the next sheet and the only one cut, though one way the tool reaches only one of its
    // faces (and, inwards, the far flange's outer face first on the other layer).
    {"TrayWithinFlangeInwards", Fixture::Tray, 3, {103, 0, 20}, {1, 0, 0}, kAgainstNormal, 0, {true, false}},
    {"TrayWithinFlangeOutwards", Fixture::Tray, 3, {103, 0, 20}, {1, 0, 0}, kAlongNormal, 0, {true, false}},
    {"TrayWithinFlangeBothWays", Fixture::Tray, 3, {103, 0, 20}, {1, 0, 0}, kBothWays, 0, {true, false}},
    {"ChannelWithinFlangeInwards", Fixture::Channel, 1.5, {1.5, 5, 7}, {1, 0, 0}, kAgainstNormal, 0, {true, false}},
    {"PlateWithinDown", Fixture::Plate, 2, {0, 0, 0.5}, {0, 0, 1}, kAgainstNormal, 0, {true}},
    {"PlateWithinUp", Fixture::Plate, 2, {0, 0, 0.5}, {0, 0, 1}, kAlongNormal, 0, {true}},
    // Through all takes the flange it starts in besides those it passes through.
    {"TrayWithinFlangeInwardsThroughAll", Fixture::Tray, 3, {103, 0, 20}, {1, 0, 0}, kAgainstNormal, 0, {true, true},
     kThroughAll},
    {"TrayWithinFlangeOutwardsThroughAll", Fixture::Tray, 3, {103, 0, 20}, {1, 0, 0}, kAlongNormal, 0, {true, false},
     kThroughAll},
    {"TrayWithinFlangeBothWaysThroughAll", Fixture::Tray, 3, {103, 0, 20}, {1, 0, 0}, kBothWays, 0, {true, true},
     kThroughAll},
    {"TrayOuterFaceInwardsThroughAll", Fixture::Tray, 3, {104, 0, 20}, {1, 0, 0}, kAgainstNormal, 0, {true, true},
     kThroughAll},
};

class ThroughCutout : public ::testing::TestWithParam<Row> {};

TEST_P(ThroughCutout, CutsTheSheetsItsExtentReaches) {
  const Row &row = GetParam();
  Part part = Make(row.fixture);
  ASSERT_NE(part.body, 0);
  ASSERT_EQ(row.cut.size(), part.sheets.size());
  const snap::Part before = snap::Take(part.body);
  std::vector<std::pair<int, double>> sheetsBefore;
  for (const Slab &s : part.sheets) sheetsBefore.push_back(FacesIn(part.body, s));

  QZ_tag_t profile = Circle(row.r, row.centre, row.normal);
  const double plane[6] = {row.centre[0], row.centre[1], row.centre[2], row.normal[0], row.normal[1], row.normal[2]};
  int32_t body = part.body;
  const int32_t status = ZB_api_create_normal_cutout(&body, 1, &profile, plane, 4, 1, 0, 0, nullptr, nullptr, nullptr,
                                                     nullptr, row.extent, row.side, 0.0, 0, 0, 0.0, 0.0, 44, 0.0, 44,
                                                     nullptr, nullptr, 20, -1);
  ASSERT_EQ(status, row.status);
  if (status) {
    EXPECT_EQ(snap::Diff(before, snap::Take(part.body)), "");
    return;
  }
  ASSERT_EQ(body, part.body);
  kfix::ExpectValid(body);
  int sheetsCut = 0;
  for (bool c : row.cut) sheetsCut += c;
  const double hole = kPi * row.r * row.r * part.thickness;
  EXPECT_NEAR(before.volume - kfix::Volume(body), sheetsCut * hole, kVolumeTol);
  // A round hole takes 2 pi r^2 from the two faces of the sheet and adds its wall, 2 pi r t.
  const double wallMinusDiscs = 2 * kPi * row.r * (part.thickness - row.r);
  for (std::size_t i = 0; i < part.sheets.size(); ++i) {
    const auto [count, area] = FacesIn(body, part.sheets[i]);
    SCOPED_TRACE("sheet " + std::to_string(i));
    if (row.cut[i]) {
      EXPECT_NEAR(area - sheetsBefore[i].second, wallMinusDiscs, kAreaTol);
    } else {
      EXPECT_EQ(count, sheetsBefore[i].first);
      EXPECT_NEAR(area, sheetsBefore[i].second, kAreaTol);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ThroughCutout, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row> &info) { return std::string(info.param.name); });

// Cuts whose tools meet no material: the profile off the part, swept away from it (or past it
// both ways). A through extent promises to cut, so it refuses (900) with the part as it was, in
// the sheet-metal mode and in the plain one; a finite depth promises no material, so it answers 0
// and leaves the part as it was too. Among several profiles one that misses does not stop the
// others' holes.
struct MissRow {
  const char *name;
  Fixture fixture;
  double r;
  std::vector<std::array<double, 3>> centres;  // the profiles, in the plane through the first
  std::array<double, 3> normal;
  int32_t extent, side;
  double distance;
  int32_t status;
  int holes;  // the profiles that cut through the sheet
};

constexpr int32_t kFinite = 13, kSymmetric = 72, kSymmetricSide = 3;

const MissRow kMisses[] = {
    // The tray's +x flange ends at x = 104; the profile at x = 110 goes on along +x.
    {"TrayAwayThroughNext", Fixture::Tray, 3, {{110, 0, 20}}, {1, 0, 0}, kThroughNext, kAlongNormal, 0, kFailed, 0},
    {"TrayAwayThroughAll", Fixture::Tray, 3, {{110, 0, 20}}, {1, 0, 0}, kThroughAll, kAlongNormal, 0, kFailed, 0},
    {"TrayAwayFinite", Fixture::Tray, 3, {{110, 0, 20}}, {1, 0, 0}, kFinite, kAlongNormal, 5, 0, 0},
    {"TrayAwaySymmetric", Fixture::Tray, 3, {{110, 0, 20}}, {1, 0, 0}, kSymmetric, kSymmetricSide, 5, 0, 0},
    // The plate lies at z 0..1, x -10..10; the profile at z = 5 goes on up.
    {"PlateAboveUpThroughNext", Fixture::Plate, 2, {{0, 0, 5}}, {0, 0, 1}, kThroughNext, kAlongNormal, 0, kFailed, 0},
    {"PlateAboveUpThroughAll", Fixture::Plate, 2, {{0, 0, 5}}, {0, 0, 1}, kThroughAll, kAlongNormal, 0, kFailed, 0},
    {"PlateAboveUpFinite", Fixture::Plate, 2, {{0, 0, 5}}, {0, 0, 1}, kFinite, kAlongNormal, 3, 0, 0},
    // On the plate's top face, going up: the tool only touches it.
    {"PlateOnTopUpThroughNext", Fixture::Plate, 2, {{0, 0, 1}}, {0, 0, 1}, kThroughNext, kAlongNormal, 0, kFailed, 0},
    {"PlateOnTopUpThroughAll", Fixture::Plate, 2, {{0, 0, 1}}, {0, 0, 1}, kThroughAll, kAlongNormal, 0, kFailed, 0},
    // Beside the plate: both ways pass it by.
    {"PlateBesideBothWaysThroughNext", Fixture::Plate, 2, {{50, 0, 1}}, {0, 0, 1}, kThroughNext, kBothWays, 0, kFailed, 0},
    {"PlateBesideBothWaysThroughAll", Fixture::Plate, 2, {{50, 0, 1}}, {0, 0, 1}, kThroughAll, kBothWays, 0, kFailed, 0},
    {"PlateBesideDownThroughAll", Fixture::Plate, 2, {{50, 0, 1}}, {0, 0, 1}, kThroughAll, kAgainstNormal, 0, kFailed, 0},
    // Several profiles in one cutout: each miss in either order, before or after a hole.
    {"PlateBesideTwiceThroughNext", Fixture::Plate, 2, {{50, 0, 1}, {-50, 0, 1}}, {0, 0, 1}, kThroughNext, kAgainstNormal,
     0, kFailed, 0},
    {"PlateMissThenHoleThroughNext", Fixture::Plate, 2, {{50, 0, 1}, {0, 0, 1}}, {0, 0, 1}, kThroughNext,
     kAgainstNormal, 0, 0, 1},
    {"PlateHoleThenMissThroughNext", Fixture::Plate, 2, {{0, 0, 1}, {50, 0, 1}}, {0, 0, 1}, kThroughNext,
     kAgainstNormal, 0, 0, 1},
};

struct MissCase {
  MissRow row;
  int32_t sheetMetalMode;
};

class CutMissingThePart : public ::testing::TestWithParam<MissCase> {};

TEST_P(CutMissingThePart, ThroughRefusesWhenNothingIsCut) {
  const MissRow &row = GetParam().row;
  Part part = Make(row.fixture);
  ASSERT_NE(part.body, 0);
  snap::Part before = snap::Take(part.body);
  std::vector<QZ_tag_t> profiles;
  for (const auto &centre : row.centres) profiles.push_back(Circle(row.r, centre, row.normal));
  const std::array<double, 3> &on = row.centres.front();
  const double plane[6] = {on[0], on[1], on[2], row.normal[0], row.normal[1], row.normal[2]};
  int32_t body = part.body;
  EXPECT_EQ(ZB_api_create_normal_cutout(&body, static_cast<int32_t>(profiles.size()), profiles.data(), plane, 4,
                                        GetParam().sheetMetalMode, 0, 0, nullptr, nullptr, nullptr, nullptr, row.extent,
                                        row.side, row.distance, 0, 0, 0.0, 0.0, 44, 0.0, 44, nullptr, nullptr, 20, -1),
            row.status);
  EXPECT_EQ(body, part.body);
  if (row.holes > 0) {
    kfix::ExpectValid(body);
    EXPECT_NEAR(before.volume - kfix::Volume(body), row.holes * kPi * row.r * row.r * part.thickness, kVolumeTol);
    return;
  }
  snap::Part after = snap::Take(part.body);
  // A request that succeeds completes the names of the part's faces (the plate is built without
  // them); everything else stays.
  if (row.status == 0)
    for (snap::Part *p : {&after, &before})
      std::erase_if(p->attributes, [](const std::string &a) { return a.find("Tinsmith/Moniker ") != std::string::npos; });
  EXPECT_EQ(snap::Diff(before, after), "");
}

std::vector<MissCase> MissCases() {
  std::vector<MissCase> cases;
  for (const MissRow &row : kMisses)
    for (int32_t mode : {0, 1}) cases.push_back({row, mode});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Rows, CutMissingThePart, ::testing::ValuesIn(MissCases()),
                         [](const ::testing::TestParamInfo<MissCase> &info) {
                           return std::string(info.param.row.name) + (info.param.sheetMetalMode ? "SheetMetal" : "Solid");
                         });

// A finite cut drawn inside the plate's material (z 0..1) and stopping in it reaches neither face:
// the sheet-metal mode cuts only through the thickness, so it refuses with the plate as it was, as
// it does for a cut from the top face that stops halfway, instead of leaving a void inside.
TEST(FiniteCutout, PocketInsideTheSheetRefuses) {
  for (double z : {0.8, 1.0}) {
    SCOPED_TRACE(z);
    Part part = Make(Fixture::Plate);
    const snap::Part before = snap::Take(part.body);
    QZ_tag_t profile = Circle(2, {0, 0, z}, {0, 0, 1});
    const double plane[6] = {0, 0, z, 0, 0, 1};
    int32_t body = part.body;
    EXPECT_EQ(ZB_api_create_normal_cutout(&body, 1, &profile, plane, 4, 1, 0, 0, nullptr, nullptr, nullptr, nullptr,
                                          kFinite, kAgainstNormal, 0.5, 0, 0, 0.0, 0.0, 44, 0.0, 44, nullptr, nullptr,
                                          20, -1),
              kFailed);
    EXPECT_EQ(snap::Diff(before, snap::Take(part.body)), "");
  }
}

}  // namespace

}  // namespace through_next_cutout_test
