// The formed features, conversion and rip, bend radius edits, the lofted flange and the
// history-free bend and corner operations, tried as a host tries them: on a tray the host made
// through the exports (a tab and four flanges, sizes no other test uses), each request with one
// thing wrong. Every row answers 900 and leaves the model as it was: the part's volume, its
// faces, edges and vertices by tag, every attribute on them, and no new entity alive.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "refusal_rows.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"
#include "tinsmith/zb_platform.h"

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
  // A taper not above 1e-8 is no taper; a positive one needs walls at an angle this kernel does
  // not make.
  for (double v : {kNaN, kInf, 0.1}) add("taper " + std::to_string(v), [v](DimpleRequest &q) { q.taper = v; });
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

// The outer faces of the tray's bends are layer 1 (the tab's bottom is); each bend's inner face
// is its twin.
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

}  // namespace

}  // namespace last_third_refusals_test
