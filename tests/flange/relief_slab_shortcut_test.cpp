// A flange whose plate relief takes a whole slab off the plate's end: the library moves the end
// face up to the relief's top and gives it (and its edges) the relief tool's attributes, where the
// general way subtracts the tool (a boolean whose faces coincide on five sides). Both ways must
// leave the same part through the export: status, volume, faces, edges, vertices, which of the
// tab's faces kept their tags, and every face's and edge's attributes by place.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "kernelaccess/library_shortcuts.h"
#include "moniker/sync_data.h"
#include "shortcut_ways.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"
#include "tinsmith/zb_platform.h"

namespace relief_slab_shortcut_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr TWLibraryShortcut kShortcut = TWLibraryShortcut::ReliefSlabAsFaceMove;

struct Flange {
  double radius = 2, thickness = 2, angle = kPi / 2, height = 30;
  int positionCode = 3, reliefType = 51;
  double reliefWidth = 2, reliefDepth = 1;
  int computeVersion = 7;
  bool sync = false;
  double from = 0, to = 200;  // the profile's span along the edge
};

// The flange's parameters on the side face along its edge with the face beside it, the profile's
// edges numbered as the export wants them; the rest as the caller sets it.
TWSMFlangeParams OnEdge(QZ_tag_t body, QZ_tag_t profile, QZ_tag_t side, QZ_tag_t beside, double t) {
  int id = 1;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, profile)) EXPECT_EQ(ZB_SetSegmentId(e, id++, 0), 0);
  TWSMFlangeParams p{};
  p.body = body;
  p.profile = profile;
  p.sideFace = side;
  p.edge = smparts::CommonEdge(side, beside);
  p.thickness = t;
  p.extentCode = 13;
  p.offsetCode = 44;
  return p;
}

// The tab 200 x 150 x t (x 0..200, y 0..150) and the flange on its edge y = 0, bottom, from a
// profile in the plane y = t from the bottom face up to the height, across the edge's span asked.
ways::MakeFn OnTab(const Flange &f) {
  return [f](QZ_tag_t *body, std::vector<QZ_tag_t> *before) -> int32_t {
    const QZ_AXIS2_sf_t basis{{{100, 75, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    if (QZ_BODY_create_sheet_rectangle(200, 150, &basis, body) ||
        ZB_api_create_tab(*body, 0, 0, 1, f.thickness, 1))
      return -1;
    *before = kfix::Ask(QZ_BODY_ask_faces, *body);
    const double t = f.thickness;
    QZ_tag_t profile = kbt::PolylineWire({{f.from, t, 0}, {f.from, t, f.height}, {f.to, t, f.height}, {f.to, t, 0}});
    TWSMSyncData *data = nullptr;
    TWSMFlangeParams p =
        OnEdge(*body, profile, smparts::PlaneFace(*body, 1, 0), smparts::PlaneFace(*body, 2, 0), t);
    p.positionCode = f.positionCode;
    p.bendRadius = f.radius;
    p.neutralFactor = 0.5;
    p.bendAngle = f.angle;
    p.reliefType = f.reliefType;
    p.reliefWidth = f.reliefWidth;
    p.reliefDepth = f.reliefDepth;
    p.computeVersion = f.computeVersion;
    if (f.sync) {
      p.wantSyncData = 1;
      p.syncData = &data;
    }
    const int32_t status = ZB_api_create_flange(p);
    ZBFreeSyncData(&data);
    EXPECT_EQ(QZ_ENTITY_delete(1, &profile), 0);
    return status;
  };
}

// A tab 100 x 60 x 1.5 (x -50..50, y -30..30) and a flange on its top edge x = 50, leg 20, at the
// included angle with inner radius R, its profile moved out by position code 9 so that the bend
// stands outside the tab: the relief's tool carries the flange's reference and base-edge marks,
// which the subtraction hands on to the plate.
ways::MakeFn OnTopEdge(double includedDegrees, double R, double K) {
  return [=](QZ_tag_t *body, std::vector<QZ_tag_t> *before) -> int32_t {
    constexpr double T = 1.5, W = 60, kLeg = 20, kEdgeX = 50;
    const QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    if (QZ_BODY_create_sheet_rectangle(100, W, &basis, body) || ZB_api_create_tab(*body, 0, 0, 1, T, 1)) return -1;
    *before = kfix::Ask(QZ_BODY_ask_faces, *body);
    const double theta = kPi - includedDegrees * kPi / 180;
    double top = T + R * (1 - std::cos(theta)) + kLeg * std::sin(theta);
    if (includedDegrees < 90) top += R * std::tan(theta / 2) * std::sin(theta) * std::cos(theta);
    const auto at = [&](double y, double z) {
      return std::array<double, 3>{kEdgeX + (z - T) * std::cos(theta) / std::sin(theta), y, z};
    };
    QZ_tag_t profile = kbt::PolylineWire({at(-W / 2, 0), at(-W / 2, top), at(W / 2, top), at(W / 2, 0)});
    TWSMFlangeParams p =
        OnEdge(*body, profile, smparts::PlaneFace(*body, 0, kEdgeX), smparts::PlaneFace(*body, 2, T), T);
    p.positionCode = 9;
    p.bendRadius = R;
    p.neutralFactor = K;
    p.bendAngle = includedDegrees * kPi / 180;
    p.reliefType = 51;
    p.computeVersion = 7;
    const int32_t status = ZB_api_create_flange(p);
    EXPECT_EQ(QZ_ENTITY_delete(1, &profile), 0);
    return status;
  };
}

}  // namespace

TEST(ReliefSlabAsFaceMove, FlangesLeaveTheGeneralWaysPart) {
  const struct {
    const char *name;
    Flange flange;
    bool taken;  // every row's relief takes a whole slab off the plate's end
  } rows[] = {
      {"right angle", {}, true},
      {"with sync data", {.sync = true}, true},
      {"R 6 = 3T", {.radius = 6}, true},
      {"thin, R 1", {.radius = 1, .thickness = 1}, true},
      {"low, 12 high", {.height = 12}, true},
      {"wide relief", {.reliefWidth = 5, .reliefDepth = 3}, true},
      {"compute version 5", {.computeVersion = 5}, true},
      {"compute version 4", {.computeVersion = 4}, true},
      {"position 1", {.positionCode = 1}, true},
      {"position 2", {.positionCode = 2}, true},
      {"relief 52", {.reliefType = 52}, true},
      {"relief 0", {.reliefType = 0}, true},
      {"part of the edge, 50..150", {.from = 50, .to = 150}, true},
      {"part of the edge, relief 52", {.reliefType = 52, .from = 50, .to = 150}, true},
  };
  ways::ShortcutsBackOn backOn;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    TWSetLibraryShortcuts(true);
    const ways::Run fast = ways::BuildAndRead(OnTab(row.flange), kShortcut);
    TWSetLibraryShortcuts(false);
    const ways::Run general = ways::BuildAndRead(OnTab(row.flange), kShortcut);
    EXPECT_EQ(fast.built.status, 0);
    EXPECT_EQ(fast.taken > 0, row.taken);  // the row takes the library's way
    EXPECT_EQ(general.taken, 0);
    ways::ExpectSame(general.built, fast.built);
  }
}

TEST(ReliefSlabAsFaceMove, MarkedReliefsHandTheirMarksOn) {
  const struct {
    double includedDegrees, R, K;
  } rows[] = {{45, 1, 0.33}, {45, 4, 0.5}, {90, 1, 0.33}, {90, 4, 0.5}, {135, 1, 0.5}, {135, 4, 0.33}};
  ways::ShortcutsBackOn backOn;
  for (const auto &row : rows) {
    SCOPED_TRACE(::testing::Message() << row.includedDegrees << " degrees, R " << row.R << ", K " << row.K);
    TWSetLibraryShortcuts(true);
    const ways::Run fast = ways::BuildAndRead(OnTopEdge(row.includedDegrees, row.R, row.K), kShortcut);
    TWSetLibraryShortcuts(false);
    const ways::Run general = ways::BuildAndRead(OnTopEdge(row.includedDegrees, row.R, row.K), kShortcut);
    EXPECT_EQ(fast.built.status, 0);
    EXPECT_GT(fast.taken, 0);
    EXPECT_EQ(general.taken, 0);
    ways::ExpectSame(general.built, fast.built);
  }
}

}  // namespace relief_slab_shortcut_test
