// The formed features, conversion and rip, bend radius edits, the lofted flange and the
// history-free bend and corner operations, tried as a host tries them: on a tray the host made
// through the exports (a tab and four flanges, sizes no other test uses), each request with one
// thing wrong. Every row answers 900 and leaves the model as it was: the part's volume, its
// faces, edges and vertices by tag, every attribute on them, and no new entity alive.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "feature_tray.h"
#include "grl/grl.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "part_ids.h"
#include "moniker/sync_data.h"
#include "refusal_rows.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"
#include "tinsmith/zb_platform.h"
#include "toolkit_features.h"

namespace last_third_refusals_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The host's tray: tab 160 x 120 x 1.5, flanges 34 high at inner radius 2.5. Its top face lies
// at z = T, the +x flange's outer face at x = 80 + R + T.
constexpr double T = 1.5, R = 2.5, kHeight = 34, kHalfX = 80, kHalfY = 60;
constexpr double kOuterX = kHalfX + R + T;

using refusals::ExpectRefused;
using refusals::Row;

struct Tray {
  smparts::FlangedTray tray;
  QZ_tag_t top = 0, edge = 0;  // the tab's top face and one of its edges
};

Tray MakeTray() {
  Tray t;
  t.tray = smparts::MakeFlangedTray(R, T, kHeight, 0.5, kHalfX, kHalfY);
  EXPECT_EQ(t.tray.status, 0);
  t.top = kbt::FaceAt(t.tray.body, 2, T);
  t.edge = kfix::Ask(QZ_FACE_ask_edges, t.top).front();
  return t;
}

QZ_tag_t CircleOn(double r, double cx, double cy, double z) {
  const QZ_AXIS2_sf_t basis{{{cx, cy, z}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_circle(r, &basis, &sheet), 0);
  return sheet;
}

// ---- formed features ---------------------------------------------------------------------------

struct DimpleRequest {
  int32_t dimple = 1;
  double direction[3] = {0, 0, 1};
  int32_t profileSide = 0;
  double thickness = T, depth = 6;
  int32_t reverse = 0;
  double punch = 0, die = 0, taper = 0;
  int32_t dimensionSide = 4;
  double cornerRadius = 0;
  int32_t depthReference = 0, rounds = 0, treatment = 0, version = 2;
};

int32_t Dimple(QZ_tag_t body, QZ_tag_t profile, const DimpleRequest &q) {
  return ZB_api_create_DimpleDrawnCutout(q.dimple, body, profile, q.direction, q.profileSide, q.thickness, q.depth,
                                         q.reverse, q.punch, q.die, q.taper, q.dimensionSide, q.cornerRadius,
                                         q.depthReference, q.rounds, q.treatment, q.version);
}

TEST(LastThirdRefusals, Dimple) {
  const Tray t = MakeTray();
  const QZ_tag_t body = t.tray.body;
  const QZ_tag_t circle = CircleOn(9, -30, 0, T);
  std::vector<Row> rows;
  auto add = [&](const std::string &name, std::function<void(DimpleRequest &)> spoil, QZ_tag_t profile = 0) {
    rows.push_back({name, [=] {
                      DimpleRequest q;
                      spoil(q);
                      return Dimple(body, profile ? profile : circle, q);
                    }});
  };
  for (double d : {kNaN, kInf, 0.0, -6.0, 1e308}) add("depth " + std::to_string(d), [d](DimpleRequest &q) { q.depth = d; });
  for (double v : {kNaN, 0.0, -1.5, 1e308}) add("thickness " + std::to_string(v), [v](DimpleRequest &q) { q.thickness = v; });
  for (double v : {kNaN, -1.0, 1e308}) {
    add("punch " + std::to_string(v), [v](DimpleRequest &q) { q.punch = v, q.rounds = 101; });
    add("die " + std::to_string(v), [v](DimpleRequest &q) { q.die = v, q.rounds = 101; });
    add("corner radius " + std::to_string(v), [v](DimpleRequest &q) { q.cornerRadius = v; });
  }
  // A taper not above 1e-8 is no taper; from a right angle on no wall can be drawn, and at 84
  // degrees the opening (radius 9 + 7.5 tan a = 80 about x = -30) runs past the tab's edges.
  for (double v : {kNaN, kInf, kPi / 2, 2.0, 84 * kPi / 180})
    add("taper " + std::to_string(v), [v](DimpleRequest &q) { q.taper = v; });
  add("direction NaN", [](DimpleRequest &q) { q.direction[2] = kNaN; });
  add("direction zero", [](DimpleRequest &q) { q.direction[2] = 0; });
  add("direction 1e308", [](DimpleRequest &q) { q.direction[0] = 1e308, q.direction[2] = 1e308; });
  add("direction oblique", [](DimpleRequest &q) { q.direction[0] = 1; });
  for (int32_t code : {-1, 3, 6, INT_MAX}) add("dimension side " + std::to_string(code), [code](DimpleRequest &q) { q.dimensionSide = code; });
  for (int32_t code : {-1, 2, INT_MIN}) add("reverse " + std::to_string(code), [code](DimpleRequest &q) { q.reverse = code; });
  for (int32_t code : {-1, 98, INT_MAX}) add("depth reference " + std::to_string(code), [code](DimpleRequest &q) { q.depthReference = code; });
  for (int32_t code : {-1, 100, INT_MIN}) add("rounds " + std::to_string(code), [code](DimpleRequest &q) { q.rounds = code; });
  for (int32_t code : {-1, 110, INT_MIN}) add("treatment " + std::to_string(code), [code](DimpleRequest &q) { q.treatment = code; });
  rows.push_back({"dead body", [=] { return Dimple(0, circle, {}); }});
  rows.push_back({"a face for the body", [=] { return Dimple(t.top, circle, {}); }});
  rows.push_back({"dead profile", [=] { return Dimple(body, 0, {}); }});
  rows.push_back({"the part for the profile", [=] { return Dimple(body, body, {}); }});
  rows.push_back({"null direction", [=] {
                    DimpleRequest q;
                    return ZB_api_create_DimpleDrawnCutout(1, body, circle, nullptr, 0, T, 6, 0, 0, 0, 0, 4, 0, 0, 0,
                                                           0, 2);
                  }});
  // A profile off the sheet, above it: no face holds it.
  const QZ_tag_t floating = CircleOn(9, -30, 0, T + 20);
  rows.push_back({"profile off the sheet", [=] { return Dimple(body, floating, {}); }});
  // A closed profile that is not planar.
  const QZ_tag_t warped = kbt::PolylineWire({{-40, -10, T}, {-20, -10, T}, {-20, 10, T + 5}, {-40, 10, T}, {-40, -10, T}});
  rows.push_back({"profile in no plane", [=] { return Dimple(body, warped, {}); }});
  ExpectRefused(body, rows);
  // Each row was refused for what it spoilt: the request as it stands builds.
  EXPECT_EQ(Dimple(body, circle, {}), 0);
}


// The slit on the +x flange's outer face at height 18, from y -25 to 25, named segment 1.
QZ_tag_t Slit(double y0 = -25, double y1 = 25, double x = kOuterX) {
  const QZ_tag_t wire = kbt::PolylineWire({{x, y0, 18}, {x, y1, 18}});
  EXPECT_EQ(ZB_SetSegmentId(kfix::Ask(QZ_BODY_ask_edges, wire)[0], 1, 0), 0);
  return wire;
}

struct LouverRequest {
  double first[3] = {kOuterX, -25, 18}, second[3] = {kOuterX, 25, 18}, normal[3] = {1, 0, 0};
  int32_t type = 94;
  double depth = 8;
  int32_t depthDirection = 0;
  double height = 5;
  int32_t heightDirection = 0, round = 96;
  double punch = 0, die = 0, thickness = T;
};

int32_t Louver(QZ_tag_t body, QZ_tag_t wire, const LouverRequest &q) {
  return ZB_api_place_louver(body, wire, q.first, q.second, q.normal, q.type, q.depth, q.depthDirection, q.height,
                             q.heightDirection, q.round, q.punch, q.die, q.thickness);
}

TEST(LastThirdRefusals, Louver) {
  const Tray t = MakeTray();
  const QZ_tag_t body = t.tray.body;
  const QZ_tag_t slit = Slit();
  std::vector<Row> rows;
  auto add = [&](const std::string &name, std::function<void(LouverRequest &)> spoil, QZ_tag_t wire = 0) {
    rows.push_back({name, [=] {
                      LouverRequest q;
                      spoil(q);
                      return Louver(body, wire ? wire : slit, q);
                    }});
  };
  for (double v : {kNaN, kInf, 0.0, -8.0, 1e308}) add("depth " + std::to_string(v), [v](LouverRequest &q) { q.depth = v; });
  for (double v : {kNaN, -5.0, 8.0, 1e308}) add("height " + std::to_string(v), [v](LouverRequest &q) { q.height = v; });
  for (double v : {kNaN, 0.0, -1.5, 1e308}) add("thickness " + std::to_string(v), [v](LouverRequest &q) { q.thickness = v; });
  for (double v : {kNaN, -1.0, 1e308}) {
    add("punch " + std::to_string(v), [v](LouverRequest &q) { q.punch = v, q.round = 95; });
    add("die " + std::to_string(v), [v](LouverRequest &q) { q.die = v, q.round = 95; });
  }
  for (int32_t code : {0, 92, 95, -1, INT_MAX}) add("type " + std::to_string(code), [code](LouverRequest &q) { q.type = code; });
  for (int32_t code : {0, 94, 97, INT_MIN}) add("round " + std::to_string(code), [code](LouverRequest &q) { q.round = code; });
  for (int32_t code : {-1, 2, 8, INT_MAX}) add("depth direction " + std::to_string(code), [code](LouverRequest &q) { q.depthDirection = code; });
  for (int32_t code : {-1, 1, 9, INT_MIN}) add("height direction " + std::to_string(code), [code](LouverRequest &q) { q.heightDirection = code; });
  add("normal NaN", [](LouverRequest &q) { q.normal[0] = kNaN; });
  add("normal zero", [](LouverRequest &q) { q.normal[0] = 0; });
  add("normal along the slit", [](LouverRequest &q) { q.normal[0] = 0, q.normal[1] = 1; });
  add("normal oblique", [](LouverRequest &q) { q.normal[2] = 1; });
  add("normal 1e308", [](LouverRequest &q) { q.normal[0] = 1e308, q.normal[2] = 1e308; });
  add("first point NaN", [](LouverRequest &q) { q.first[1] = kNaN; });
  add("second point inf", [](LouverRequest &q) { q.second[2] = kInf; });
  add("points the same", [](LouverRequest &q) { q.second[1] = q.first[1]; });
  add("points 1e308 apart", [](LouverRequest &q) { q.first[1] = -1e308, q.second[1] = 1e308; });
  add("points off the slit", [](LouverRequest &q) { q.first[2] = q.second[2] = 25; });
  add("dead wire", [](LouverRequest &) {}, INT_MAX);
  add("the part for the wire", [](LouverRequest &) {}, body);
  add("a face for the wire", [](LouverRequest &) {}, t.top);
  // The slit off the flange, in the air beside it.
  add("slit off the sheet", [](LouverRequest &q) { q.first[0] = q.second[0] = kOuterX + 30; }, Slit(-25, 25, kOuterX + 30));
  rows.push_back({"dead body", [=] { return Louver(0, slit, {}); }});
  rows.push_back({"a face for the body", [=] { return Louver(t.top, slit, {}); }});
  rows.push_back({"null points", [=] {
                    LouverRequest q;
                    return ZB_api_place_louver(body, slit, nullptr, q.second, q.normal, 94, 8, 0, 5, 0, 96, 0, 0, T);
                  }});
  rows.push_back({"null normal", [=] {
                    LouverRequest q;
                    return ZB_api_place_louver(body, slit, q.first, q.second, nullptr, 94, 8, 0, 5, 0, 96, 0, 0, T);
                  }});
  ExpectRefused(body, rows);
  EXPECT_EQ(Louver(body, slit, {}), 0);
}

// A one-line bead path on the tab's top face from (x, y0) to (x, y1), named and marked as the
// host marks it.
QZ_tag_t BeadPath(double x, double y0, double y1) {
  const QZ_tag_t wire = kbt::PolylineWire({{x, y0, T}, {x, y1, T}});
  EXPECT_EQ(ZB_SetSegmentId(kfix::Ask(QZ_BODY_ask_edges, wire)[0], 1, 0), 0);
  EXPECT_EQ(ZB_api_BeadPostProcessWire(wire, 0, 1, 1), 0);
  return wire;
}

struct BeadRequest {
  int32_t pathCount = 1;
  double direction[3] = {0, 0, 1};
  double thickness = T;
  int32_t type = 121;
  double height = 3, bottomWidth = 7, sideAngle = 0, radius = 0;
  int32_t rounds = 102;
  double punch = 0, die = 0;
  int32_t directionCode = 7, endType = 125;
  double punchLength = 0;
  int32_t version = 7;
};

int32_t Bead(QZ_tag_t body, QZ_tag_t path, const BeadRequest &q) {
  return ZB_api_create_bead(body, q.pathCount, path, q.direction, q.thickness, q.type, q.height, q.bottomWidth,
                            q.sideAngle, q.radius, q.rounds, q.punch, q.die, q.directionCode, q.endType, q.punchLength,
                            q.version);
}

TEST(LastThirdRefusals, Bead) {
  const Tray t = MakeTray();
  const QZ_tag_t body = t.tray.body;
  const QZ_tag_t path = BeadPath(30, -35, 35);
  std::vector<Row> rows;
  auto add = [&](const std::string &name, std::function<void(BeadRequest &)> spoil, QZ_tag_t wire = 0) {
    rows.push_back({name, [=] {
                      BeadRequest q;
                      spoil(q);
                      return Bead(body, wire ? wire : path, q);
                    }});
  };
  for (double v : {kNaN, kInf, 0.0, -3.0, 1e308}) add("height " + std::to_string(v), [v](BeadRequest &q) { q.height = v; });
  for (double v : {kNaN, 0.0, -7.0, 1e308}) add("bottom width " + std::to_string(v), [v](BeadRequest &q) { q.bottomWidth = v; });
  for (double v : {kNaN, -0.1, kPi / 2, 4.0}) add("side angle " + std::to_string(v), [v](BeadRequest &q) { q.sideAngle = v; });
  for (double v : {kNaN, 0.0, -4.0, 1e308})
    add("circular, radius " + std::to_string(v), [v](BeadRequest &q) { q.type = 120, q.radius = v; });
  for (double v : {kNaN, 0.0, -1.5, 1e308}) add("thickness " + std::to_string(v), [v](BeadRequest &q) { q.thickness = v; });
  for (double v : {kNaN, -1.0, 1e308}) {
    add("punch " + std::to_string(v), [v](BeadRequest &q) { q.punch = v, q.die = 0.5, q.rounds = 0; });
    add("die " + std::to_string(v), [v](BeadRequest &q) { q.die = v, q.punch = 0.5, q.rounds = 0; });
  }
  for (double v : {kNaN, -2.0, 1e308})
    add("punch length " + std::to_string(v), [v](BeadRequest &q) { q.punchLength = v, q.endType = 123; });
  for (int32_t code : {0, 119, 123, -1, INT_MAX}) add("section " + std::to_string(code), [code](BeadRequest &q) { q.type = code; });
  for (int32_t code : {0, 122, 126, INT_MIN}) add("end " + std::to_string(code), [code](BeadRequest &q) { q.endType = code; });
  for (int32_t n : {0, 2, -1, INT_MAX}) add("path count " + std::to_string(n), [n](BeadRequest &q) { q.pathCount = n; });
  add("direction NaN", [](BeadRequest &q) { q.direction[2] = kNaN; });
  add("direction zero", [](BeadRequest &q) { q.direction[2] = 0; });
  add("direction along the sheet", [](BeadRequest &q) { q.direction[2] = 0, q.direction[0] = 1; });
  add("direction oblique", [](BeadRequest &q) { q.direction[0] = 1; });
  add("direction 1e308", [](BeadRequest &q) { q.direction[0] = 1e308, q.direction[2] = 1e308; });
  add("dead path", [](BeadRequest &) {}, INT_MAX);
  add("the part for the path", [](BeadRequest &) {}, body);
  add("a face for the path", [](BeadRequest &) {}, t.top);
  add("path off the sheet", [](BeadRequest &) {}, [] {
    const QZ_tag_t wire = kbt::PolylineWire({{30, -35, T + 20}, {30, 35, T + 20}});
    EXPECT_EQ(ZB_SetSegmentId(kfix::Ask(QZ_BODY_ask_edges, wire)[0], 1, 0), 0);
    EXPECT_EQ(ZB_api_BeadPostProcessWire(wire, 0, 1, 1), 0);
    return wire;
  }());
  rows.push_back({"dead body", [=] { return Bead(0, path, {}); }});
  rows.push_back({"a face for the body", [=] { return Bead(t.top, path, {}); }});
  rows.push_back({"null direction", [=] {
                    return ZB_api_create_bead(body, 1, path, nullptr, T, 121, 3, 7, 0, 0, 102, 0, 0, 7, 125, 0, 7);
                  }});
  ExpectRefused(body, rows);
  EXPECT_EQ(Bead(body, path, {}), 0);
}

TEST(LastThirdRefusals, Gusset) {
  const Tray t = MakeTray();
  const QZ_tag_t body = t.tray.body;
  int32_t picks[1] = {0};
  TWGussetRequest sound{};
  ASSERT_EQ(smparts::TrayGussetRequest(t.tray, 9, 5, 71, picks, &sound), 0);
  const int32_t deadPicks[1] = {0}, edgePicks[1] = {static_cast<int32_t>(t.edge)},
                topPicks[1] = {static_cast<int32_t>(t.top)};
  std::vector<Row> rows;
  auto add = [&](const std::string &name, std::function<void(TWGussetRequest &)> spoil) {
    rows.push_back({name, [=] {
                      TWGussetRequest q = sound;
                      spoil(q);
                      return ZB_api_CreateGusset(&q, 0);
                    }});
  };
  for (double v : {kNaN, kInf, 0.0, -9.0, 1e308}) add("size " + std::to_string(v), [v](TWGussetRequest &q) { q.size = v; });
  for (double v : {kNaN, 0.0, -5.0, 1e308}) add("width " + std::to_string(v), [v](TWGussetRequest &q) { q.width = v; });
  for (double v : {kNaN, -kPi, kPi / 2, 1e308}) add("taper " + std::to_string(v), [v](TWGussetRequest &q) { q.taperAngle = v; });
  for (double v : {kNaN, -1.0, 1e308}) {
    add("formed radius " + std::to_string(v), [v](TWGussetRequest &q) { q.formedRadius = v; });
    add("round radius " + std::to_string(v), [v](TWGussetRequest &q) { q.roundType = 5, q.roundRadius1 = v, q.roundRadius2 = 0.5; });
    add("offset " + std::to_string(v), [v](TWGussetRequest &q) { q.offset = v; });
  }
  for (double v : {kNaN, -3.0, 0.0})
    add("pattern spacing " + std::to_string(v), [v](TWGussetRequest &q) { q.patternType = 7, q.patternCount = 3, q.patternSpacing = v; });
  for (int32_t n : {-1, 0, INT_MAX})
    add("pattern count " + std::to_string(n), [n](TWGussetRequest &q) { q.patternType = 7, q.patternCount = n, q.patternSpacing = 10; });
  add("pattern spacing 1e308", [](TWGussetRequest &q) { q.patternType = 7, q.patternCount = 3, q.patternSpacing = 1e308; });
  for (int32_t code : {-1, 0, 3, INT_MAX}) add("kind " + std::to_string(code), [code](TWGussetRequest &q) { q.kind = code; });
  for (int32_t code : {-1, 9, INT_MIN}) add("pattern type " + std::to_string(code), [code](TWGussetRequest &q) { q.patternType = code; });
  for (int32_t code : {-1, 2, INT_MAX}) add("shape " + std::to_string(code), [code](TWGussetRequest &q) { q.shape = code; });
  for (int32_t code : {-1, 6, INT_MAX}) add("round type " + std::to_string(code), [code](TWGussetRequest &q) { q.roundType = code; });
  add("no entities", [](TWGussetRequest &q) { q.entityCount = 0, q.entities = nullptr; });
  add("count without array", [](TWGussetRequest &q) { q.entities = nullptr; });
  add("negative count", [](TWGussetRequest &q) { q.entityCount = -1; });
  add("dead bend", [deadPicks](TWGussetRequest &q) { q.entities = deadPicks; });
  add("an edge for the bend", [edgePicks](TWGussetRequest &q) { q.entities = edgePicks; });
  add("a flat for the bend", [topPicks](TWGussetRequest &q) { q.entities = topPicks; });
  add("dead start edge", [](TWGussetRequest &q) { q.extraEntity = 0; });
  add("a face for the start edge", [topPicks](TWGussetRequest &q) { q.extraEntity = topPicks[0]; });
  add("dead body", [](TWGussetRequest &q) { q.body = 0; });
  add("a face for the body", [topPicks](TWGussetRequest &q) { q.body = topPicks[0]; });
  add("drawn, no profile", [](TWGussetRequest &q) { q.kind = 2, q.sectionWire = 0, q.sectionNormal[1] = 1; });
  add("drawn, the part for the profile", [body](TWGussetRequest &q) { q.kind = 2, q.sectionWire = body, q.sectionNormal[1] = 1; });
  const QZ_tag_t drawn = kbt::PolylineWire({{kHalfX + 10, 0, 10}, {kHalfX - 3, 0, -3}});
  add("drawn, zero normal", [drawn](TWGussetRequest &q) { q.kind = 2, q.sectionWire = drawn; });
  rows.push_back({"null request", [] { return ZB_api_CreateGusset(nullptr, 0); }});
  ExpectRefused(body, rows);

  int32_t count = -7, *edges = nullptr;
  double point[3] = {0, 0, 0}, axis[3] = {0, 0, 0};
  ExpectRefused(body, {
      {"start edges, dead face", [&] { return ZB_api_GetGussetStartEdgeCandidates(0, &count, &edges); }},
      {"start edges, a flat", [&] { return ZB_api_GetGussetStartEdgeCandidates(t.top, &count, &edges); }},
      {"start edges, the part", [&] { return ZB_api_GetGussetStartEdgeCandidates(body, &count, &edges); }},
      {"start edges, null count", [&] { return ZB_api_GetGussetStartEdgeCandidates(picks[0], nullptr, &edges); }},
      {"start edges, null array", [&] { return ZB_api_GetGussetStartEdgeCandidates(picks[0], &count, nullptr); }},
      {"origin, dead face", [&] { return ZB_api_GetGussetOriginAndAxis(0, sound.extraEntity, point, axis); }},
      {"origin, a flat", [&] { return ZB_api_GetGussetOriginAndAxis(t.top, sound.extraEntity, point, axis); }},
      {"origin, dead edge", [&] { return ZB_api_GetGussetOriginAndAxis(picks[0], 0, point, axis); }},
      {"origin, an edge of another body",
       [&] { return ZB_api_GetGussetOriginAndAxis(picks[0], kfix::Ask(QZ_BODY_ask_edges, drawn)[0], point, axis); }},
      {"origin, null point", [&] { return ZB_api_GetGussetOriginAndAxis(picks[0], sound.extraEntity, nullptr, axis); }},
      {"origin, null axis", [&] { return ZB_api_GetGussetOriginAndAxis(picks[0], sound.extraEntity, point, nullptr); }},
  });
  EXPECT_EQ(edges, nullptr);
  EXPECT_EQ(point[0], 0);
  EXPECT_EQ(ZB_api_GetGussetOriginAndAxis(picks[0], sound.extraEntity, point, axis), 0);
  EXPECT_EQ(ZB_api_CreateGusset(&sound, 0), 0);
}

// ---- bend radius edits and bend queries -----------------------------------------------------------

// The tray's bends listed by their outer faces (layer 2 on this tray; each bend's inner face is
// its twin).
TEST(LastThirdRefusals, BendRadiusEditsAndQueries) {
  const Tray t = MakeTray();
  const QZ_tag_t body = t.tray.body;
  const std::vector<int32_t> bends(t.tray.bends.begin(), t.tray.bends.end());
  const int32_t dead[2] = {0, 0}, edges[1] = {static_cast<int32_t>(t.edge)}, mixed[2] = {bends[0], 0};
  const QZ_tag_t other = snap::MakeTab(20, 10, 2);
  const int32_t foreign[1] = {static_cast<int32_t>(kfix::Ask(QZ_BODY_ask_faces, other).front())};
  int32_t noFarFace = 7;
  std::vector<Row> rows;
  for (double r : {kNaN, kInf, -1.0, 1e308}) {
    rows.push_back({"resize, radius " + std::to_string(r),
                    [=] { return ZB_api_ResizeBendRadius(body, bends.data(), 1, r, 0, 0); }});
    rows.push_back({"fixed length, radius " + std::to_string(r), [=, &noFarFace] {
                      return ZB_api_ResizeBendRadius_FixedUnfoldedLength(body, t.tray.bottom, bends.data(), 1, r, 0,
                                                                         &noFarFace);
                    }});
  }
  struct List {
    const char *what;
    const int32_t *ids;
    uint32_t count;
  };
  for (const List &l : {List{"dead bends", dead, 2}, List{"one dead among them", mixed, 2}, List{"an edge", edges, 1},
                        List{"a face of another body", foreign, 1}, List{"no ids", nullptr, 1},
                        List{"count 0", bends.data(), 0}}) {
    rows.push_back({std::string("resize, ") + l.what,
                    [=] { return ZB_api_ResizeBendRadius(body, l.ids, l.count, 4.0, 0, 0); }});
    rows.push_back({std::string("fixed length, ") + l.what, [=, &noFarFace] {
                      return ZB_api_ResizeBendRadius_FixedUnfoldedLength(body, t.tray.bottom, l.ids, l.count, 4.0, 0,
                                                                         &noFarFace);
                    }});
  }
  rows.push_back({"resize, dead body", [=] { return ZB_api_ResizeBendRadius(0, bends.data(), 1, 4.0, 0, 0); }});
  rows.push_back({"resize, a face for the body", [=] { return ZB_api_ResizeBendRadius(t.top, bends.data(), 1, 4.0, 0, 0); }});
  const int32_t vertex = static_cast<int32_t>(kfix::Ask(QZ_BODY_ask_vertices, body).front());
  for (auto [what, stationary] : {std::pair<std::string, int32_t>{"dead stationary", 0}, {"a vertex stationary", vertex},
                                  {"stationary of another body", foreign[0]}})
    rows.push_back({"fixed length, " + what, [=, &noFarFace] {
                      return ZB_api_ResizeBendRadius_FixedUnfoldedLength(body, stationary, bends.data(), 1, 4.0, 0,
                                                                         &noFarFace);
                    }});
  double radius = -1;
  uint8_t valid = 7;
  rows.push_back({"bend radius, dead face", [&] { return ZB_api_TWSMFABGetRadius(0, &radius); }});
  rows.push_back({"bend radius, an edge", [&] { return ZB_api_TWSMFABGetRadius(t.edge, &radius); }});
  rows.push_back({"bend radius, the body", [&] { return ZB_api_TWSMFABGetRadius(body, &radius); }});
  rows.push_back({"bend radius, null out", [&] { return ZB_api_TWSMFABGetRadius(bends[0], nullptr); }});
  rows.push_back({"planar face, null out", [&] { return ZB_api_IsValidPlanarSMFace(t.top, nullptr); }});
  rows.push_back({"common regions, dead body", [&] { return ZB_api_GlobalRecognizeCommonBendRegions(0, 0); }});
  rows.push_back({"common regions, a face", [&] { return ZB_api_GlobalRecognizeCommonBendRegions(t.top, 0); }});
  ExpectRefused(body, rows);
  EXPECT_EQ(noFarFace, 0);
  EXPECT_EQ(radius, -1);
  // A dead face is no planar sheet face: the answer no, not a failure.
  EXPECT_EQ(ZB_api_IsValidPlanarSMFace(0, &valid), 0);
  EXPECT_EQ(valid, 0);
  QZ_ENTITY_delete(1, &other);
}

// ---- conversion and rip ---------------------------------------------------------------------------

// The host's box to convert: a 100 x 70 x 40 box 2 thick, open at the top, its four vertical outer
// edges ripped on the way (the walls cannot be unfolded otherwise).
struct OpenBox {
  QZ_tag_t body = 0, base = 0;
  std::vector<int32_t> corners;  // the four vertical outer edges
};

OpenBox MakeOpenBox() {
  OpenBox b;
  b.body = kbt::Block(100, 70, 40, 0, 0, 0);
  const QZ_tag_t hollow = kbt::Block(96, 66, 40, 0, 0, 2);
  b.body = kbt::Combine(b.body, hollow, QZ_boolean_subtract_c);
  b.base = kbt::FaceAt(b.body, 2, 0);
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, b.body)) {
    const QZ_BOX_t box = ktest::Box(e);
    if (std::fabs(std::fabs(box.coord[0]) - 50) < 1e-9 && std::fabs(std::fabs(box.coord[1]) - 35) < 1e-9 &&
        box.coord[5] - box.coord[2] > 1)
      b.corners.push_back(static_cast<int32_t>(e));
  }
  return b;
}

TEST(LastThirdRefusals, ConversionAndRip) {
  OpenBox box = MakeOpenBox();
  ASSERT_EQ(box.corners.size(), 4u);
  const QZ_tag_t body = box.body;
  const QZ_tag_t other = snap::MakeTab(20, 10, 2);
  const int32_t dead[2] = {0, 0}, foreignFace = static_cast<int32_t>(kfix::Ask(QZ_BODY_ask_faces, other).front());
  const int32_t foreignEdge[1] = {static_cast<int32_t>(kfix::Ask(QZ_BODY_ask_edges, other).front())};
  const int32_t faces[1] = {static_cast<int32_t>(box.base)};
  double thickness = -1;
  struct Convert {
    double radius = 2, factor = 0.5, reliefDepth = 1, reliefWidth = 1;
    int32_t reliefType = 44, version = 4, recogniseOnly = 0, base = 0;
    const int32_t *edges = nullptr;
    uint32_t count = 4;
  };
  auto convert = [&](Convert c) {
    return ZB_api_convert_to_SM(body, c.edges ? c.edges : box.corners.data(), c.count, c.base ? c.base : box.base,
                                &thickness, c.reliefType, c.reliefDepth, c.reliefWidth, c.radius, c.factor, c.version,
                                9, 0, c.recogniseOnly);
  };
  std::vector<Row> rows;
  for (double v : {kNaN, -2.0, 1e308}) {
    rows.push_back({"convert, radius " + std::to_string(v), [=] { return convert({.radius = v}); }});
    rows.push_back({"convert, relief depth " + std::to_string(v), [=] { return convert({.reliefDepth = v}); }});
    rows.push_back({"convert, relief width " + std::to_string(v), [=] { return convert({.reliefWidth = v}); }});
  }
  for (double v : {kNaN, -0.1, 1.5})
    rows.push_back({"convert, neutral factor " + std::to_string(v), [=] { return convert({.factor = v}); }});
  for (int32_t v : {-1, 2, INT_MAX})
    rows.push_back({"convert, recognise-only " + std::to_string(v), [=] { return convert({.recogniseOnly = v}); }});
  rows.push_back({"convert, dead base face", [=] { return convert({.base = INT_MAX}); }});
  rows.push_back({"convert, a base face of another body", [=] { return convert({.base = foreignFace}); }});
  rows.push_back({"convert, an edge for the base face", [=] { return convert({.base = box.corners[0]}); }});
  rows.push_back({"convert, dead rip edges", [=] { return convert({.edges = dead, .count = 2}); }});
  rows.push_back({"convert, a face to rip", [=] { return convert({.edges = faces, .count = 1}); }});
  rows.push_back({"convert, an edge of another body", [=] { return convert({.edges = foreignEdge, .count = 1}); }});
  rows.push_back({"convert, dead body", [=, &thickness] {
                    return ZB_api_convert_to_SM(0, box.corners.data(), 4, box.base, &thickness, 44, 1, 1, 2, 0.5, 4, 9,
                                                0, 0);
                  }});
  rows.push_back({"convert, a face for the body", [=, &thickness] {
                    return ZB_api_convert_to_SM(box.base, box.corners.data(), 4, box.base, &thickness, 44, 1, 1, 2, 0.5,
                                                4, 9, 0, 0);
                  }});
  for (double gap : {kNaN, kInf, -0.5, 0.0, 1e308})
    rows.push_back({"rip, gap " + std::to_string(gap), [=] { return ZB_api_EdgeRip(body, box.corners.data(), 4, gap, 2, 7); }});
  rows.push_back({"rip, dead edges", [=] { return ZB_api_EdgeRip(body, dead, 2, 0.5, 2, 7); }});
  rows.push_back({"rip, no edges", [=] { return ZB_api_EdgeRip(body, box.corners.data(), 0, 0.5, 2, 7); }});
  rows.push_back({"rip, null edges", [=] { return ZB_api_EdgeRip(body, nullptr, 4, 0.5, 2, 7); }});
  rows.push_back({"rip, a face", [=] { return ZB_api_EdgeRip(body, faces, 1, 0.5, 2, 7); }});
  rows.push_back({"rip, an edge of another body", [=] { return ZB_api_EdgeRip(body, foreignEdge, 1, 0.5, 2, 7); }});
  rows.push_back({"rip, dead body", [=] { return ZB_api_EdgeRip(0, box.corners.data(), 4, 0.5, 2, 7); }});
  ExpectRefused(body, rows);
  EXPECT_EQ(thickness, -1);
  // The requests as they stand: the walls ripped apart, then the box converted about its base.
  EXPECT_EQ(ZB_api_EdgeRip(body, box.corners.data(), 4, 0.5, 2, 7), 0);
  EXPECT_EQ(convert({.edges = box.corners.data(), .count = 0}), 0);
  EXPECT_NEAR(thickness, 2, 1e-9);
  QZ_ENTITY_delete(1, &other);
}

// ---- lofted flange --------------------------------------------------------------------------------

// An open wire through the points, its edges named 1, 2, ... in order as a host names a profile.
QZ_tag_t NamedWire(const std::vector<std::array<double, 3>> &points) {
  const QZ_tag_t wire = kbt::PolylineWire(points);
  int32_t id = 1;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, wire)) EXPECT_EQ(ZB_SetSegmentId(e, id++, 0), 0);
  return wire;
}

// A wire section starting at start, its plane square to direction.
TWLoftedFlangeSectionRequest WireSection(QZ_tag_t wire, const std::array<double, 3> &start,
                                         const std::array<double, 3> &direction) {
  TWLoftedFlangeSectionRequest s{};
  s.kind = 48;
  s.wireBody = wire;
  s.segmentId = 1;
  for (size_t i = 0; i < 3; ++i) {
    s.point[i] = s.startPoint[i] = s.planeOrigin[i] = start[i];
    s.direction[i] = direction[i];
  }
  return s;
}

// The lofted flange's request as the export takes it.
struct LoftRequest {
  std::vector<TWLoftedFlangeSectionRequest> sections;
  double radius = 3, thickness = T, factor = 0.5;
  int32_t reliefValue = 0, side = 1, base = 0, withBend = 1;
  double relief1 = 1, relief2 = 2;
  int32_t code = 0, type = 0, id = 7, builder = 1, divisions = 0;
  double division = 0.5;
};

int32_t Loft(int32_t *body, const LoftRequest &q, int32_t *status = nullptr) {
  return ZB_api_place_loftfl(body, static_cast<int32_t>(q.sections.size()), q.sections.data(), q.radius, q.thickness,
                             q.factor, q.reliefValue, q.side, q.base, q.withBend, q.relief1, q.relief2, q.code, q.type,
                             q.id, status, q.builder, q.divisions, q.division);
}

// A secondary flange on the top of the +x wall (z = kHeight): 20 out from its outer face along x,
// between y -30 and 30, joined by a bend of inner radius 3 with reliefs 1 wide and 2 deep.
constexpr double kLoftY = 30, kLoftLeg = 20, kLoftRadius = 3;
std::vector<TWLoftedFlangeSectionRequest> WallTopSections() {
  std::vector<TWLoftedFlangeSectionRequest> s;
  for (double y : {-kLoftY, kLoftY})
    s.push_back(WireSection(NamedWire({{kOuterX, y, kHeight}, {kOuterX + kLoftLeg, y, kHeight}}), {kOuterX, y, kHeight},
                            {0, 1, 0}));
  return s;
}

TEST(LastThirdRefusals, LoftedFlange) {
  const Tray t = MakeTray();
  int32_t body = t.tray.body;
  const std::vector<TWLoftedFlangeSectionRequest> sound = WallTopSections();
  std::vector<Row> rows;
  // Each row's request on the part, and (unless it spoils what only a flange on a part reads) as
  // a new part (body 0); neither hands a body back.
  auto add = [&](const std::string &name, std::function<void(LoftRequest &)> spoil, bool asNewPart = true) {
    rows.push_back({name, [=] {
                      LoftRequest q;
                      q.sections = sound;
                      spoil(q);
                      int32_t part = body;
                      const int32_t onPart = Loft(&part, q);
                      EXPECT_EQ(part, body);
                      if (!asNewPart) return onPart;
                      q.base = 1;
                      int32_t made = 0;
                      const int32_t asNew = Loft(&made, q);
                      EXPECT_EQ(made, 0);
                      return onPart == asNew ? onPart : -1;
                    }});
  };
  for (double v : {kNaN, kInf, -1.0, 1e308}) add("radius " + std::to_string(v), [v](LoftRequest &q) { q.radius = v; });
  for (double v : {kNaN, 0.0, -1.5, 1e308}) add("thickness " + std::to_string(v), [v](LoftRequest &q) { q.thickness = v; });
  for (double v : {kNaN, -0.1, 1.5}) add("neutral factor " + std::to_string(v), [v](LoftRequest &q) { q.factor = v; });
  for (double v : {kNaN, -1.0, 1e308}) {
    add("relief width " + std::to_string(v), [v](LoftRequest &q) { q.relief1 = v; }, false);
    add("relief depth " + std::to_string(v), [v](LoftRequest &q) { q.relief2 = v; }, false);
  }
  for (int32_t code : {0, 3, -1, INT_MAX}) add("material side " + std::to_string(code), [code](LoftRequest &q) { q.side = code; });
  for (int32_t n : {-1, INT_MAX}) add("divisions " + std::to_string(n), [n](LoftRequest &q) { q.divisions = n; });
  add("division value NaN", [](LoftRequest &q) { q.divisions = 3, q.division = kNaN; });
  add("one section", [](LoftRequest &q) { q.sections.pop_back(); });
  add("no sections", [](LoftRequest &q) { q.sections.clear(); });
  for (int32_t kind : {0, 47, 50, -1}) add("section kind " + std::to_string(kind), [kind](LoftRequest &q) { q.sections[1].kind = kind; });
  add("dead wire", [](LoftRequest &q) { q.sections[1].wireBody = INT_MAX; });
  add("no wire", [](LoftRequest &q) { q.sections[1].wireBody = 0; });
  add("the part for the wire", [body](LoftRequest &q) { q.sections[1].wireBody = body; });
  add("a face for the wire", [&t](LoftRequest &q) { q.sections[1].wireBody = t.top; });
  add("segment id on no edge", [](LoftRequest &q) { q.sections[1].segmentId = 99; });
  add("start point NaN", [](LoftRequest &q) { q.sections[1].startPoint[0] = kNaN; });
  add("start point on no vertex", [](LoftRequest &q) { q.sections[1].startPoint[0] += kLoftLeg / 2; });
  add("reference point NaN", [](LoftRequest &q) { q.sections[1].point[2] = kNaN; });
  add("direction NaN", [](LoftRequest &q) { q.sections[1].direction[1] = kNaN; });
  add("direction zero", [](LoftRequest &q) { q.sections[1].direction[1] = 0; });
  add("direction 1e308", [](LoftRequest &q) { q.sections[1].direction[0] = q.sections[1].direction[1] = 1e308; });
  add("direction in the section's plane", [](LoftRequest &q) { q.sections[1].direction[0] = 1, q.sections[1].direction[1] = 0; });
  add("plane origin inf", [](LoftRequest &q) { q.sections[1].planeOrigin[0] = kInf; });
  add("both sections in one place", [](LoftRequest &q) { q.sections[1] = q.sections[0]; });
  const QZ_tag_t square =
      NamedWire({{kOuterX, kLoftY, kHeight}, {kOuterX + 10, kLoftY, kHeight}, {kOuterX + 10, kLoftY, kHeight + 10},
                 {kOuterX, kLoftY, kHeight + 10}, {kOuterX, kLoftY, kHeight}});
  add("an open section then a closed one", [square](LoftRequest &q) { q.sections[1].wireBody = square; });
  const QZ_tag_t bent = NamedWire({{kOuterX, kLoftY, kHeight}, {kOuterX + 10, kLoftY, kHeight}, {kOuterX + 20, kLoftY + 5, kHeight + 5}});
  add("a section in no plane", [bent](LoftRequest &q) { q.sections[1].wireBody = bent; });
  const int32_t dead[2] = {0, 0}, faces[1] = {static_cast<int32_t>(t.top)};
  for (auto [what, ids, n] : {std::tuple<std::string, const int32_t *, int32_t>{"dead edges", dead, 2},
                              {"faces for edges", faces, 1}, {"no edges", dead, 0}, {"null edges", nullptr, 1}})
    add("edge section, " + what, [ids, n](LoftRequest &q) {
      q.sections[1].kind = 49, q.sections[1].edges = ids, q.sections[1].edgeCount = n;
    });
  rows.push_back({"null sections", [=] {
                    int32_t part = body;
                    return ZB_api_place_loftfl(&part, 2, nullptr, 3, T, 0.5, 0, 1, 0, 1, 1, 2, 0, 0, 7, nullptr, 1, 0, 0);
                  }});
  rows.push_back({"null body", [=] {
                    LoftRequest q;
                    q.sections = sound;
                    return Loft(nullptr, q);
                  }});
  for (auto [what, part] : {std::pair<std::string, int32_t>{"no part", 0}, {"dead part", INT_MAX}, {"a face for the part", t.top}})
    rows.push_back({"secondary flange on " + what, [=] {
                      LoftRequest q;
                      q.sections = sound;
                      int32_t p = part;
                      return Loft(&p, q);
                    }});
  ExpectRefused(body, rows);
  // Nothing of the refused requests went: the caller's wires are whole and the request builds.
  LoftRequest q;
  q.sections = sound;
  int32_t status = -1;
  ASSERT_EQ(Loft(&body, q, &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(body, t.tray.body);
}

// ---- history-free bend and corner operations ------------------------------------------------------

using Toolkit = toolkitfix::ToolkitFeature;

// A host's bend feature (type 7) of the faces.
Toolkit BendToolkit(const std::vector<int> &faces) { return toolkitfix::MakeToolkitFeature(faces, {}, 7); }

int RelationCount(int interaction) {
  GRL::ResultType r = GRL::kResultOk;
  return GRL::GetRelationCount(interaction, &r);
}

int MappingEntries(const Toolkit &k) {
  GRL::ResultType r = GRL::kResultOk;
  GRL::Array<int> planes, faces;
  GRL::MappingDataGetEntries(k.operation, k.mapping, planes, faces, &r);
  return planes.GetSize();
}

QZ_tag_t CurrentPartition() {
  QZ_tag_t partition = 0;
  EXPECT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  return partition;
}

// The inner face of the bend whose outer face is given: the cylinder of radius R about its axis.
// The axis must match in direction too: the outer face's axis point is where two bends' axes cross,
// and the first cylinder through it was the neighbouring bend's, which made the feature hold faces
// of two bends.
QZ_tag_t InnerFaceOf(QZ_tag_t body, QZ_tag_t outer) {
  QZ_tag_t surf = 0;
  QZ_CYL_sf_t o{};
  EXPECT_EQ(QZ_FACE_ask_surf(outer, &surf), 0);
  EXPECT_EQ(QZ_CYL_ask(surf, &o), 0);
  // A point of the axis one unit in from its location: the location itself, at a tray corner, also
  // lies on the neighbouring bend's axis.
  const double *at = o.basis_set.location.coord, *a = o.basis_set.axis.coord;
  const double inside[3] = {at[0] + a[0], at[1] + a[1], at[2] + a[2]};
  return smparts::CylinderFace(body, R, inside);
}

// The removal request of the toolkit feature's bend, its sheet going to a partition of its own.
TWSTSMRemoveBendData BendRemoval(QZ_tag_t body, const Toolkit &k) {
  QZ_tag_t partition = 0;
  EXPECT_EQ(QZ_PARTITION_create_empty(&partition), 0);
  TWSTSMRemoveBendData removal{};
  removal.sheetPartition = static_cast<int32_t>(partition);
  removal.body = body;
  removal.operation = k.operation;
  removal.feature = k.feature;
  removal.mappingData = k.mapping;
  return removal;
}

// Rows that must also leave the toolkit as it was: no relation made, no mapping entry.
void ExpectToolkitUnchanged(const Toolkit &k, const std::function<void()> &rows) {
  const int relations = RelationCount(k.operation), entries = MappingEntries(k);
  rows();
  EXPECT_EQ(RelationCount(k.operation), relations);
  EXPECT_EQ(MappingEntries(k), entries);
}

// The +x bend of the host's tray, taken out and put back without history: the constraint set,
// the removal and the re-creation, each refused for what one field spoils, then built: the tray
// as it was, face for face and id for id (the side faces the removal cut at the mold lines stayed
// cut: 32 faces came back for 30).
TEST(LastThirdRefusals, HistoryFreeBend) {
  const Tray t = MakeTray();
  const QZ_tag_t body = t.tray.body;
  QZ_tag_t outer = 0;
  for (QZ_tag_t f : t.tray.bends)
    if (ktest::Box(f).coord[3] > kOuterX - 1e-6) outer = f;
  ASSERT_NE(outer, 0);
  const QZ_tag_t inner = InnerFaceOf(body, outer);
  ASSERT_NE(inner, 0);
  const Toolkit k = BendToolkit({static_cast<int>(outer), static_cast<int>(inner)});
  const QZ_tag_t other = snap::MakeTab(20, 10, 2);
  const Toolkit foreign = BendToolkit({static_cast<int>(kfix::Ask(QZ_BODY_ask_faces, other).front())});
  GRL::Array<int> relations;
  GRL::Array<GRL::Array<GRL::IntegerDoublePair>> equations;
  TWSTSMBendCPFData sound{};
  sound.context = 1;
  sound.interaction = k.operation;
  sound.feature = k.feature;
  std::vector<Row> rows;
  auto addConstraint = [&](const std::string &name, std::function<void(TWSTSMBendCPFData &)> spoil) {
    rows.push_back({"constraints, " + name, [=, &relations, &equations] {
                      TWSTSMBendCPFData d = sound;
                      spoil(d);
                      const int32_t c = ZB_api_TWSTSMBendCPFConstruction(&d, 0, &relations);
                      const int32_t cpp = ZB_api_TWSTSMBendCPFConstruction(&d, &relations, &equations);
                      return c == cpp ? c : -1;
                    }});
  };
  addConstraint("no context", [](TWSTSMBendCPFData &d) { d.context = 0; });
  for (int v : {0, INT_MAX, -1}) {
    addConstraint("interaction " + std::to_string(v), [v](TWSTSMBendCPFData &d) { d.interaction = v; });
    addConstraint("feature " + std::to_string(v), [v](TWSTSMBendCPFData &d) { d.feature = v; });
  }
  addConstraint("a feature of another operation", [&foreign](TWSTSMBendCPFData &d) { d.feature = foreign.feature; });
  addConstraint("neutral factor NaN", [](TWSTSMBendCPFData &d) { d.hasNeutralFactor = 1, d.neutralFactor = kNaN; });
  addConstraint("neutral factor 1.5", [](TWSTSMBendCPFData &d) { d.hasNeutralFactor = 1, d.neutralFactor = 1.5; });
  rows.push_back({"constraints, null record", [&] { return ZB_api_TWSTSMBendCPFConstruction(nullptr, 0, &relations); }});
  rows.push_back({"constraints, null array", [&] {
                    TWSTSMBendCPFData d = sound;
                    return ZB_api_TWSTSMBendCPFConstruction(&d, 0, nullptr);
                  }});
  rows.push_back({"constraints, null equations", [&] {
                    TWSTSMBendCPFData d = sound;
                    return ZB_api_TWSTSMBendCPFConstruction(&d, &relations, nullptr);
                  }});
  ExpectToolkitUnchanged(k, [&] { ExpectRefused(body, rows); });
  EXPECT_EQ(relations.GetSize(), 0);
  ASSERT_EQ(ZB_api_TWSTSMBendCPFConstruction(&sound, 0, &relations), 0);
  EXPECT_GT(relations.GetSize(), 0);

  TWSTSMRemoveBendData removal = BendRemoval(body, k);
  rows.clear();
  auto addRemoval = [&](const std::string &name, std::function<void(TWSTSMRemoveBendData &)> spoil) {
    rows.push_back({"removal, " + name, [=] {
                      TWSTSMRemoveBendData d = removal;
                      spoil(d);
                      const int32_t status = ZB_api_TWSTSMRemoveBend(&d);
                      EXPECT_EQ(d.sheetBody, 0);
                      return status;
                    }});
  };
  for (int v : {0, INT_MAX}) {
    addRemoval("body " + std::to_string(v), [v](TWSTSMRemoveBendData &d) { d.body = v; });
    addRemoval("operation " + std::to_string(v), [v](TWSTSMRemoveBendData &d) { d.operation = v; });
    addRemoval("feature " + std::to_string(v), [v](TWSTSMRemoveBendData &d) { d.feature = v; });
    addRemoval("mapping data " + std::to_string(v), [v](TWSTSMRemoveBendData &d) { d.mappingData = v; });
  }
  addRemoval("dead partition", [](TWSTSMRemoveBendData &d) { d.sheetPartition = INT_MAX; });
  addRemoval("a face for the body", [&t](TWSTSMRemoveBendData &d) { d.body = t.top; });
  addRemoval("another body", [other](TWSTSMRemoveBendData &d) { d.body = other; });
  addRemoval("a feature of another operation", [&foreign](TWSTSMRemoveBendData &d) { d.feature = foreign.feature; });
  rows.push_back({"removal, null request", [] { return ZB_api_TWSTSMRemoveBend(nullptr); }});
  ExpectToolkitUnchanged(k, [&] { ExpectRefused(body, rows); });
  const double bent = kfix::Volume(body);
  const std::size_t faces = kfix::Ask(QZ_BODY_ask_faces, body).size();
  const std::vector<std::pair<int32_t, int32_t>> ids = partids::FaceIds(body);
  const QZ_BOX_t box = ktest::Box(body);
  ASSERT_EQ(ZB_api_TWSTSMRemoveBend(&removal), 0);
  ASSERT_NE(removal.sheetBody, 0);

  rows.clear();
  auto addRecreation = [&](const std::string &name, std::function<void(TWSTSMRecreateBendData &)> spoil) {
    rows.push_back({"re-creation, " + name, [=] {
                      TWSTSMRecreateBendData d{};
                      d.sheetBody = removal.sheetBody;
                      d.body = body;
                      spoil(d);
                      const int32_t status = ZB_api_TWSTSMRecreateBend(&d);
                      EXPECT_TRUE(d.newFaces.empty());
                      return status;
                    }});
  };
  for (int v : {0, INT_MAX}) {
    addRecreation("body " + std::to_string(v), [v](TWSTSMRecreateBendData &d) { d.body = v; });
    addRecreation("sheet " + std::to_string(v), [v](TWSTSMRecreateBendData &d) { d.sheetBody = v; });
  }
  addRecreation("a face for the body", [&t](TWSTSMRecreateBendData &d) { d.body = t.top; });
  addRecreation("the part for the sheet", [body](TWSTSMRecreateBendData &d) { d.sheetBody = body; });
  addRecreation("another body", [other](TWSTSMRecreateBendData &d) { d.body = other; });
  addRecreation("sheet and part swapped", [body](TWSTSMRecreateBendData &d) { std::swap(d.body, d.sheetBody); });
  for (int32_t kind : {0, 50, 54, -1, INT_MAX})
    addRecreation("relief kind " + std::to_string(kind), [kind](TWSTSMRecreateBendData &d) {
      d.changeRelief = 1, d.reliefKind = kind, d.reliefLength1 = 1, d.reliefLength2 = 1;
    });
  for (double v : {kNaN, kInf, -1.0, 1e308}) {
    addRecreation("relief width " + std::to_string(v), [v](TWSTSMRecreateBendData &d) {
      d.changeRelief = 1, d.reliefKind = 51, d.reliefLength1 = v, d.reliefLength2 = 1;
    });
    addRecreation("relief depth " + std::to_string(v), [v](TWSTSMRecreateBendData &d) {
      d.changeRelief = 1, d.reliefKind = 51, d.reliefLength1 = 1, d.reliefLength2 = v;
    });
  }
  rows.push_back({"re-creation, null request", [] { return ZB_api_TWSTSMRecreateBend(nullptr); }});
  ExpectRefused(body, rows);
  TWSTSMRecreateBendData again{};
  again.sheetBody = removal.sheetBody;
  again.body = body;
  ASSERT_EQ(ZB_api_TWSTSMRecreateBend(&again), 0);
  EXPECT_NEAR(kfix::Volume(body), bent, 1e-6);
  kfix::ExpectValid(body);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body).size(), faces);
  EXPECT_EQ(partids::FaceIds(body), ids);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(ktest::Box(body).coord[i], box.coord[i], 1e-6) << i;
  EXPECT_GT(again.newFaceCount, 0);
  QZ_ENTITY_delete(1, &other);
}

// One corner of the host's tray closed (gap 0.3, circular relief of diameter 8) and handed to the
// toolkit as a feature of its corner faces with its bends as unders.
struct ClosedCorner {
  int32_t edge = 0;
  Toolkit toolkit;
};

ClosedCorner CloseCorner(const Tray &t, int32_t edge) {
  ClosedCorner c;
  c.edge = edge;
  double diameter = 8;
  TWSMSyncCornerData *data = nullptr;
  EXPECT_EQ(ZB_api_close_corner(t.tray.body, &c.edge, 1, 103, T, 107, &diameter, 0.3, 0, 7, 0, 0, 0, 0, 0, 0, 0, 1,
                                &data, 0),
            0);
  if (!data || data->corners.size() != 1) return c;
  const TWSMGRLFaceSets &r = *data->corners.begin();
  std::vector<int> faces, unders;
  for (const TWSMFaceSet *s : {&r.FaceSet0, &r.FaceSet1, &r.FaceSet2, &r.FaceSet3, &r.FaceSet4, &r.FaceSet5})
    for (int f : *s)
      if (std::find(faces.begin(), faces.end(), f) == faces.end()) faces.push_back(f);
  for (const TWSMFaceSet *s : {&r.FaceSet6, &r.FaceSet7, &r.FaceSet8})
    for (int f : *s)
      if (std::find(unders.begin(), unders.end(), f) == unders.end()) unders.push_back(f);
  ZBFreeSyncCornerData(&data);
  c.toolkit = toolkitfix::MakeToolkitFeature(faces, unders, 54);
  return c;
}

TEST(LastThirdRefusals, HistoryFreeCorner) {
  const Tray t = MakeTray();
  const QZ_tag_t body = t.tray.body;
  const double open = kfix::Volume(body);
  const std::vector<int32_t> corners = featuretray::CornerEdgesBetween(t.tray.bends);
  ASSERT_EQ(corners.size(), 4u);
  const ClosedCorner c = CloseCorner(t, corners[0]);
  ASSERT_NE(c.toolkit.feature, 0);
  const double closed = kfix::Volume(body);
  const QZ_tag_t other = snap::MakeTab(20, 10, 2);
  const Toolkit foreign = BendToolkit({static_cast<int>(kfix::Ask(QZ_BODY_ask_faces, other).front())});
  GRL::Array<int> relations;
  const TWSTSMCornerFeatureRecord feature{body, c.toolkit.feature, c.toolkit.operation};
  std::vector<Row> rows;
  auto addConstraint = [&](const std::string &name, std::function<void(TWSTSMCornerFeatureRecord &)> spoil) {
    rows.push_back({"constraints, " + name, [=, &relations] {
                      TWSTSMCornerFeatureRecord r = feature;
                      spoil(r);
                      return ZB_api_TWSTSMCloseCornerCPFConstruction(&r, &relations, 0);
                    }});
  };
  for (int v : {0, INT_MAX}) {
    addConstraint("body " + std::to_string(v), [v](TWSTSMCornerFeatureRecord &r) { r.body = v; });
    addConstraint("feature " + std::to_string(v), [v](TWSTSMCornerFeatureRecord &r) { r.feature = v; });
    addConstraint("interaction " + std::to_string(v), [v](TWSTSMCornerFeatureRecord &r) { r.interaction = v; });
  }
  addConstraint("another body", [other](TWSTSMCornerFeatureRecord &r) { r.body = other; });
  addConstraint("a feature of another operation", [&foreign](TWSTSMCornerFeatureRecord &r) { r.feature = foreign.feature; });
  rows.push_back({"constraints, null record", [&] { return ZB_api_TWSTSMCloseCornerCPFConstruction(nullptr, &relations, 0); }});
  rows.push_back({"constraints, null array", [&] {
                    TWSTSMCornerFeatureRecord r = feature;
                    return ZB_api_TWSTSMCloseCornerCPFConstruction(&r, nullptr, 0);
                  }});
  ExpectToolkitUnchanged(c.toolkit, [&] { ExpectRefused(body, rows); });
  EXPECT_EQ(relations.GetSize(), 0);
  {
    TWSTSMCornerFeatureRecord r = feature;
    ASSERT_EQ(ZB_api_TWSTSMCloseCornerCPFConstruction(&r, &relations, 0), 0);
  }

  const TWSTSMCornerRemoveRecord removal{0, static_cast<int32_t>(CurrentPartition()), body, c.toolkit.feature,
                                         c.toolkit.operation, c.toolkit.mapping};
  rows.clear();
  auto addRemoval = [&](const std::string &name, std::function<void(TWSTSMCornerRemoveRecord &)> spoil) {
    rows.push_back({"removal, " + name, [=] {
                      TWSTSMCornerRemoveRecord r = removal;
                      spoil(r);
                      const int32_t status = ZB_api_TWSTSMRemoveCloseCorner(&r);
                      EXPECT_EQ(r.sheetBody, 0);
                      return status;
                    }});
  };
  for (int v : {0, INT_MAX}) {
    addRemoval("body " + std::to_string(v), [v](TWSTSMCornerRemoveRecord &r) { r.body = v; });
    addRemoval("feature " + std::to_string(v), [v](TWSTSMCornerRemoveRecord &r) { r.feature = v; });
    addRemoval("interaction " + std::to_string(v), [v](TWSTSMCornerRemoveRecord &r) { r.interaction = v; });
  }
  addRemoval("dead partition", [](TWSTSMCornerRemoveRecord &r) { r.partition = INT_MAX; });
  addRemoval("dead mapping data", [](TWSTSMCornerRemoveRecord &r) { r.mappingData = INT_MAX; });
  addRemoval("a face for the body", [&t](TWSTSMCornerRemoveRecord &r) { r.body = t.top; });
  addRemoval("another body", [other](TWSTSMCornerRemoveRecord &r) { r.body = other; });
  addRemoval("a feature of another operation", [&foreign](TWSTSMCornerRemoveRecord &r) { r.feature = foreign.feature; });
  rows.push_back({"removal, null record", [] { return ZB_api_TWSTSMRemoveCloseCorner(nullptr); }});
  ExpectToolkitUnchanged(c.toolkit, [&] { ExpectRefused(body, rows); });
  TWSTSMCornerRemoveRecord taken = removal;
  ASSERT_EQ(ZB_api_TWSTSMRemoveCloseCorner(&taken), 0);
  ASSERT_NE(taken.sheetBody, 0);
  // The open corner with the two flanges' closing lengths, R - gap by T by the flanges' flat height.
  const double removed = kfix::Volume(body);
  EXPECT_NEAR(removed - open, 2 * (R - 0.3) * T * (kHeight - R - T), 1e-6);

  auto stored = [&] {
    TWSTSMCornerRecreateRecord r{};
    r.storedEntity = taken.sheetBody;
    r.closureCode = 103;
    r.treatmentCode = 107;
    r.version = 7;
    r.gap = 0.3;
    r.diameter = 8;
    r.body = body;
    return r;
  };
  rows.clear();
  auto addRecreation = [&](const std::string &name, std::function<void(TWSTSMCornerRecreateRecord &)> spoil) {
    rows.push_back({"re-creation, " + name, [=] {
                      TWSTSMCornerRecreateRecord r = stored();
                      spoil(r);
                      const int32_t status = ZB_api_TWSTSMRecreateCorner(&r);
                      EXPECT_TRUE(r.cornerFaces.empty());
                      return status;
                    }});
  };
  for (int v : {0, INT_MAX}) {
    addRecreation("body " + std::to_string(v), [v](TWSTSMCornerRecreateRecord &r) { r.body = v; });
    addRecreation("stored sheet " + std::to_string(v), [v](TWSTSMCornerRecreateRecord &r) { r.storedEntity = v; });
  }
  addRecreation("a face for the body", [&t](TWSTSMCornerRecreateRecord &r) { r.body = t.top; });
  addRecreation("another body", [other](TWSTSMCornerRecreateRecord &r) { r.body = other; });
  for (int32_t code : {0, -1, 102, INT_MIN}) addRecreation("closure " + std::to_string(code), [code](TWSTSMCornerRecreateRecord &r) { r.closureCode = code; });
  for (int32_t code : {0, -1, 108, INT_MAX}) addRecreation("treatment " + std::to_string(code), [code](TWSTSMCornerRecreateRecord &r) { r.treatmentCode = code; });
  for (double v : {kNaN, kInf, -0.3, 1e308}) addRecreation("gap " + std::to_string(v), [v](TWSTSMCornerRecreateRecord &r) { r.gap = v; });
  for (double v : {kNaN, -8.0, 1e308}) addRecreation("diameter " + std::to_string(v), [v](TWSTSMCornerRecreateRecord &r) { r.diameter = v; });
  addRecreation("overlap NaN", [](TWSTSMCornerRecreateRecord &r) { r.overlapRatio = kNaN; });
  addRecreation("relief offset NaN", [](TWSTSMCornerRecreateRecord &r) { r.reliefOffset = kNaN; });
  addRecreation("slot angle inf", [](TWSTSMCornerRecreateRecord &r) { r.slotAngle1 = kInf; });
  addRecreation("rectangle side NaN", [](TWSTSMCornerRecreateRecord &r) { r.rectangleSide2 = kNaN; });
  rows.push_back({"re-creation, null record", [] { return ZB_api_TWSTSMRecreateCorner(nullptr); }});
  ExpectRefused(body, rows);
  TWSTSMCornerRecreateRecord again = stored();
  ASSERT_EQ(ZB_api_TWSTSMRecreateCorner(&again), 0);
  EXPECT_NEAR(kfix::Volume(body), closed, 1e-6);
  EXPECT_GT(again.cornerFaceCount, 0);

  // The re-created corner taken out at its bends, at the corner edge its faces give.
  int32_t edge = 0;
  ASSERT_EQ(ZB_api_TWSMFindCornerEdgeFromFaces(again.cornerFaces, &edge), 0);
  ASSERT_NE(edge, 0);
  int32_t first[2] = {7, 7}, last[2] = {7, 7};
  ExpectRefused(body, {
      {"at bends, dead edge", [&] { return ZB_api_TWSMRemoveClosedCornerAtBends(INT_MAX, first, last); }},
      {"at bends, no edge", [&] { return ZB_api_TWSMRemoveClosedCornerAtBends(0, first, last); }},
      {"at bends, a face", [&] { return ZB_api_TWSMRemoveClosedCornerAtBends(t.top, first, last); }},
      {"at bends, an edge of the top", [&] { return ZB_api_TWSMRemoveClosedCornerAtBends(t.edge, first, last); }},
      {"at bends, an edge of another body",
       [&] { return ZB_api_TWSMRemoveClosedCornerAtBends(kfix::Ask(QZ_BODY_ask_edges, other).front(), first, last); }},
      {"at bends, null first", [&] { return ZB_api_TWSMRemoveClosedCornerAtBends(edge, nullptr, last); }},
      {"at bends, null last", [&] { return ZB_api_TWSMRemoveClosedCornerAtBends(edge, first, nullptr); }},
  });
  ASSERT_EQ(ZB_api_TWSMRemoveClosedCornerAtBends(edge, first, last), 0);
  EXPECT_NEAR(kfix::Volume(body), removed, 1e-6);
  EXPECT_TRUE(first[0] && first[1] && last[0] && last[1]);
  QZ_ENTITY_delete(1, &other);
}

// ---- natural routes -----------------------------------------------------------------------------

// The four formed features on the one tray the host made, each where a host would put it: a
// dimple on the tab, a lanced louver on the +y flange, a U bead right across the -y flange and a
// gusset at the middle of the +x bend. Each adds what its section says:
// - dimple r 9, depth 6, out of its face: pi d T (2r - T);
// - louver d 8, h 5 along 50: the flap's section (P0 (8, 0), P1 (8, -T), P2 (8 - k, -T),
//   P3 (8 - s, h - 8T/s), P4 (8 - s, h); s = sqrt(d^2 - h^2), k = T / |tan(pi - phi/2)|, phi the
//   angle of P4 - P0) less the d x T strip it leaves, times 50;
// - bead h 3, upright sides, across the flange's 160: 2 T h 160;
// - gusset size 9, width 5 on R, T: w A_rib - (w - 2T) A_cav with d = s - R - T,
//   A_rib = (2R + d sqrt 2)^2 / 2 - R^2 (1 - pi/4), A_cav = (2(R + T) + (d - T) sqrt 2)^2 / 2 -
//   (R + T)^2 (1 - pi/4).
TEST(LastThirdRoutes, FormedFeaturesOnTheHostsTray) {
  const Tray t = MakeTray();
  const QZ_tag_t body = t.tray.body;
  const double s = std::sqrt(64.0 - 25.0), phi = std::atan2(5.0, -s), k = T / std::fabs(std::tan(kPi - phi / 2));
  const std::array<std::array<double, 2>, 5> flap = {{{8, 0}, {8, -T}, {8 - k, -T}, {8 - s, 5 - 8 * T / s}, {8 - s, 5}}};
  double twice = 0;
  for (size_t i = 0; i < flap.size(); ++i) {
    const auto &a = flap[i], &b = flap[(i + 1) % flap.size()];
    twice += a[0] * b[1] - b[0] * a[1];
  }
  const double d = 9 - R - T;
  const double rib = std::pow(2 * R + d * std::sqrt(2.0), 2) / 2 - R * R * (1 - kPi / 4);
  const double cav = std::pow(2 * (R + T) + (d - T) * std::sqrt(2.0), 2) / 2 - (R + T) * (R + T) * (1 - kPi / 4);

  int32_t picks[1] = {0};
  TWGussetRequest gusset{};
  ASSERT_EQ(smparts::TrayGussetRequest(t.tray, 9, 5, 71, picks, &gusset), 0);
  LouverRequest louver;
  louver.first[0] = -25, louver.first[1] = kHalfY + R + T;
  louver.second[0] = 25, louver.second[1] = kHalfY + R + T;
  louver.normal[0] = 0, louver.normal[1] = 1;
  const QZ_tag_t slit = kbt::PolylineWire({{-25, kHalfY + R + T, 18}, {25, kHalfY + R + T, 18}});
  ASSERT_EQ(ZB_SetSegmentId(kfix::Ask(QZ_BODY_ask_edges, slit)[0], 1, 0), 0);
  BeadRequest bead;
  bead.direction[1] = -1, bead.direction[2] = 0;
  const QZ_tag_t path = kbt::PolylineWire({{-kHalfX, -kHalfY - R - T, 18}, {kHalfX, -kHalfY - R - T, 18}});
  ASSERT_EQ(ZB_SetSegmentId(kfix::Ask(QZ_BODY_ask_edges, path)[0], 1, 0), 0);
  ASSERT_EQ(ZB_api_BeadPostProcessWire(path, 0, 1, 1), 0);

  struct Step {
    const char *what;
    std::function<int32_t()> call;
    double added;
  };
  const Step steps[] = {
      {"dimple", [&] { return Dimple(body, CircleOn(9, -30, 0, T), {}); }, kPi * 6 * T * (18 - T)},
      {"louver", [&] { return Louver(body, slit, louver); }, 50 * (std::fabs(twice) / 2 - 8 * T)},
      {"bead", [&] { return Bead(body, path, bead); }, 2 * T * 3 * 2 * kHalfX},
      {"gusset", [&] { return ZB_api_CreateGusset(&gusset, 0); }, 5 * rib - (5 - 2 * T) * cav},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    const double before = kfix::Volume(body);
    const size_t faces = kfix::Ask(QZ_BODY_ask_faces, body).size();
    ASSERT_EQ(step.call(), 0);
    EXPECT_NEAR(kfix::Volume(body) - before, step.added, 1e-6);
    EXPECT_GT(kfix::Ask(QZ_BODY_ask_faces, body).size(), faces);
    EXPECT_EQ(kfix::SolidRegions(body), 1);
    kfix::ExpectValid(body);
  }
}


// The outer face of the tray's +x bend (the one reaching the +x wall's outer face).
QZ_tag_t PlusXBend(const Tray &t) {
  for (QZ_tag_t f : t.tray.bends)
    if (ktest::Box(f).coord[3] > kOuterX - 1e-6) return f;
  return 0;
}

// The part unbent about its bottom through every bend it reports: 0 or the export's status.
int32_t UnbendAll(const Tray &t) {
  std::vector<int32_t> bends = partids::AllBends(t.tray.body);
  return ZB_api_unbend(t.tray.body, t.tray.bottom, T, bends.data(), static_cast<uint32_t>(bends.size()), 4, 1, 0, 0);
}

std::array<double, 6> BoxOf(QZ_tag_t topol) {
  const QZ_BOX_t b = ktest::Box(topol);
  return {b.coord[0], b.coord[1], b.coord[2], b.coord[3], b.coord[4], b.coord[5]};
}

void ExpectSameBox(const std::array<double, 6> &a, const std::array<double, 6> &b, double tolerance) {
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << i;
}

// The +x bend's inner radius made 3.7 (from 2.5) both ways a host has:
// - in place, the walls staying where they are: named by its layer-1 (inner) face, the kernel's
//   move of the bend faces fails its check on this tray and the export says so (900, the part as
//   it was; the kernel's 21453 reached the host): at each corner the moved bend's surface stands
//   proud of the neighbouring wall's end (up to 0.2 at 3.7), a step the move cannot add a face for.
//   A bend without neighbouring walls takes the radius in place (tests/surfacing). Named by its
//   layer-2 face alone, nothing changes, by design. Built, the section round the corner would lose 2 T (1 - pi/4) per unit of
//   radius along the bend's 120;
// - keeping the flat: the wall's flat gives the neutral arc's growth (pi / 2)(R' - R), so the
//   volume (K 0.5) stays, the wall's outer face moves out to kHalfX + R' + T and its top comes
//   down to kHeight + (R' - R)(1 - pi / 2); the part unbends to the flat it had.
TEST(LastThirdRoutes, BendRadiusResizedInPlaceAndKeepingTheFlat) {
  constexpr double R2 = 3.7;
  {
    const Tray t = MakeTray();
    const QZ_tag_t body = t.tray.body;
    const QZ_tag_t outer = PlusXBend(t);
    ASSERT_NE(outer, 0u);
    for (const auto &[face, status] : {std::pair<int32_t, int32_t>{static_cast<int32_t>(InnerFaceOf(body, outer)), 900},
                                        {static_cast<int32_t>(outer), 0}}) {
      const snap::Part before = snap::Take(body);
      EXPECT_EQ(ZB_api_ResizeBendRadius(body, &face, 1, R2, 0, 0), status);
      EXPECT_EQ(snap::Diff(before, snap::Take(body)), "");
    }
  }
  Tray flatOf = MakeTray();
  ASSERT_EQ(UnbendAll(flatOf), 0);
  const std::array<double, 6> flat = BoxOf(flatOf.tray.body);

  const Tray t = MakeTray();
  const QZ_tag_t body = t.tray.body;
  const double before = kfix::Volume(body);
  const int32_t bend = static_cast<int32_t>(PlusXBend(t));
  int32_t noFarFace = 7;
  ASSERT_EQ(ZB_api_ResizeBendRadius_FixedUnfoldedLength(body, t.tray.bottom, &bend, 1, R2, 0, &noFarFace), 0);
  EXPECT_EQ(noFarFace, 0);
  EXPECT_NEAR(kfix::Volume(body), before, 1e-6);
  const QZ_tag_t wall = smparts::PlaneFace(body, 0, kHalfX + R2 + T);
  ASSERT_NE(wall, 0u);
  EXPECT_NEAR(ktest::Box(wall).coord[5], kHeight + (R2 - R) * (1 - kPi / 2), 1e-6);
  const double axis[3] = {kHalfX, 0, T + R2};
  EXPECT_NE(smparts::CylinderFace(body, R2 + T, axis), 0u);
  kfix::ExpectValid(body);
  ASSERT_EQ(UnbendAll(t), 0);
  EXPECT_NEAR(kfix::Volume(body), before, 1e-6);
  ExpectSameBox(BoxOf(body), flat, 1e-6);
}

// Lofted flanges a host places: (1) on the tray, the secondary flange on top of the +x wall
// (20 out, 60 wide, inner radius 3, reliefs 1 by 2): the wall and the new leg each set back by
// the radius, a quarter annulus between, and two reliefs of 1 by (R + 2) through the wall,
//   2 L w T - 2 R T w + (pi / 4)((R + T)^2 - R^2) w - 2 (R + 2) T;
// the part unbends and rebends to the same volume, box and faces. (2) A new part lofted between
// two open U sections (legs 25, 40, 25; 70 apart; R 4, T 1.5): with the material on the corners'
// inner side every leg loses R + T at each corner it has, on the outer side R; two quarter
// annuli; on either side (one puts the material inside, the other outside) the flange unbends to
// the U's developed length.
TEST(LastThirdRoutes, LoftedFlangesOnTheTrayAndAsANewPart) {
  {
    const Tray t = MakeTray();
    int32_t body = t.tray.body;
    const double before = kfix::Volume(body);
    LoftRequest q;
    q.sections = WallTopSections();
    int32_t status = -1;
    ASSERT_EQ(Loft(&body, q, &status), 0);
    EXPECT_EQ(status, 0);
    const double Rl = kLoftRadius, w = 2 * kLoftY;
    const double added = kLoftLeg * T * w - 2 * Rl * T * w + kPi / 4 * ((Rl + T) * (Rl + T) - Rl * Rl) * w - 2 * (Rl + 2) * T;
    EXPECT_NEAR(kfix::Volume(body) - before, added, 1e-6);
    const std::array<double, 6> box = BoxOf(body);
    EXPECT_NEAR(box[3], kOuterX + kLoftLeg, 1e-6);
    EXPECT_NEAR(box[5], kHeight + T, 1e-6);
    kfix::ExpectValid(body);
    const double volume = kfix::Volume(body);
    const size_t faces = kfix::Ask(QZ_BODY_ask_faces, body).size();
    ASSERT_EQ(UnbendAll(t), 0);
    EXPECT_NEAR(kfix::Volume(body), volume, 1e-6);
    std::vector<int32_t> bends = partids::AllBends(body);
    ASSERT_EQ(ZB_api_rebend(bends.data(), static_cast<uint32_t>(bends.size()), t.tray.bottom, T, body, 4, 1, 0, 0), 0);
    EXPECT_NEAR(kfix::Volume(body), volume, 1e-6);
    ExpectSameBox(BoxOf(body), box, 1e-6);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body).size(), faces);
  }
  constexpr double Ru = 4, Tu = 1.5, kGap = 70, kSide = 25, kBottom = 40;
  const double bends = 2 * kPi / 4 * ((Ru + Tu) * (Ru + Tu) - Ru * Ru);
  const double legs = 2 * kSide + kBottom;
  const double inside = kGap * (Tu * (legs - 4 * (Ru + Tu)) + bends), outside = kGap * (Tu * (legs - 4 * Ru) + bends);
  std::vector<double> volumes;
  for (int32_t side : {1, 2}) {
    SCOPED_TRACE(side);
    auto u = [](double y) {
      return WireSection(NamedWire({{kSide, y, 0}, {0, y, 0}, {0, y, kBottom}, {kSide, y, kBottom}}), {kSide, y, 0},
                         {0, 1, 0});
    };
    LoftRequest q;
    q.sections = {u(0), u(kGap)};
    q.radius = Ru, q.thickness = Tu, q.side = side, q.base = 1, q.withBend = 0;
    int32_t body = 0, status = -1;
    ASSERT_EQ(Loft(&body, q, &status), 0);
    EXPECT_EQ(status, 0);
    const double volume = kfix::Volume(body);
    volumes.push_back(volume);
    const bool materialInside = std::fabs(volume - inside) < 1e-6;
    EXPECT_TRUE(materialInside || std::fabs(volume - outside) < 1e-6) << volume;
    kfix::ExpectValid(body);
    // Unbent about the bottom leg's layer face: the straight legs and two quarter arcs at the
    // neutral radius R + T / 2.
    const double developed = legs - 4 * (materialInside ? Ru + Tu : Ru) + kPi * (Ru + Tu / 2);
    QZ_tag_t stationary = 0;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
      const QZ_BOX_t b = ktest::Box(f);
      if (!stationary && std::fabs(b.coord[0] - b.coord[3]) < 1e-9 && b.coord[5] - b.coord[2] > 10) stationary = f;
    }
    ASSERT_NE(stationary, 0u);
    std::vector<int32_t> all = partids::AllBends(body);
    ASSERT_EQ(ZB_api_unbend(body, stationary, Tu, all.data(), static_cast<uint32_t>(all.size()), 4, 1, 0, 0), 0);
    EXPECT_NEAR(kfix::Volume(body), volume, 1e-6);
    std::array<double, 6> flat = BoxOf(body);
    std::array<double, 3> extents = {flat[3] - flat[0], flat[4] - flat[1], flat[5] - flat[2]};
    std::sort(extents.begin(), extents.end());
    EXPECT_NEAR(extents[0], Tu, 1e-6);
    EXPECT_NEAR(extents[1], kGap, 1e-6);
    EXPECT_NEAR(extents[2], developed, 1e-6);
  }
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_GT(std::fabs(volumes[0] - volumes[1]), 1);
}

// The +x bend taken out without history and put back, at the tray's sizes: the removal takes the
// quarter annulus (pi / 4)((R + T)^2 - R^2) along the bend's 120 away and leaves the wall a body
// of its own; the re-creation gives the part back with its volume and box.
TEST(LastThirdRoutes, HistoryFreeBendRemovedAndRecreated) {
  const Tray t = MakeTray();
  const QZ_tag_t body = t.tray.body;
  const QZ_tag_t outer = PlusXBend(t);
  const Toolkit k = BendToolkit({static_cast<int>(outer), static_cast<int>(InnerFaceOf(body, outer))});
  TWSTSMBendCPFData constraints{};
  constraints.context = 1;
  constraints.interaction = k.operation;
  constraints.feature = k.feature;
  GRL::Array<int> relations;
  ASSERT_EQ(ZB_api_TWSTSMBendCPFConstruction(&constraints, 0, &relations), 0);
  const double volume = kfix::Volume(body);
  const std::array<double, 6> box = BoxOf(body);
  TWSTSMRemoveBendData removal = BendRemoval(body, k);
  ASSERT_EQ(ZB_api_TWSTSMRemoveBend(&removal), 0);
  const double annulus = kPi / 4 * ((R + T) * (R + T) - R * R) * 2 * kHalfY;
  double wall = 0;
  QZ_tag_t home = 0;
  ASSERT_EQ(QZ_ENTITY_ask_partition(body, &home), 0);
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  ASSERT_EQ(QZ_PARTITION_ask_bodies(home, &n, &bodies), 0);
  for (QZ_tag_t b : kfix::Take(n, bodies))
    if (b != body && ktest::Box(b).coord[3] > kOuterX - 1e-6) wall = kfix::Volume(b);
  EXPECT_NEAR(volume - kfix::Volume(body) - wall, annulus, 1e-6);
  TWSTSMRecreateBendData again{};
  again.sheetBody = removal.sheetBody;
  again.body = body;
  ASSERT_EQ(ZB_api_TWSTSMRecreateBend(&again), 0);
  EXPECT_NEAR(kfix::Volume(body), volume, 1e-6);
  ExpectSameBox(BoxOf(body), box, 1e-6);
  EXPECT_EQ(kfix::SolidRegions(body), 1);
  kfix::ExpectValid(body);
}

}  // namespace

}  // namespace last_third_refusals_test
