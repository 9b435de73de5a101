// The louver on the +x flange of the flanged tray through the export: the lanced flap and the
// formed hood measured against their sections, the flap faces on their layers, the refusals, the
// round sizes, and the test-input file.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/debug_switches.h"
#include "formed/louver_curves.h"
#include "formed/louver_driver.h"
#include "kernel_fixtures.h"
#include "refusal_rows.h"
#include "moniker/fab_accessors.h"
#include "os/os.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/sm_face_bend.h"
#include "taglist/tag_list.h"
#include "formed_figures.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"
#include "tinsmith/zb_platform.h"
#include "tray_round_trip.h"

namespace louver_test {

namespace {

constexpr double kPi = 3.141592653589793;

// The slit on the +x flange's outer face (x = 104, t 2) at height z, from y -30 to 30, named
// segment 1.
QZ_tag_t Slit(double z, double x = 104) {
  const QZ_tag_t wire = kbt::PolylineWire({{x, -30, z}, {x, 30, z}});
  EXPECT_EQ(ZB_SetSegmentId(kfix::Ask(QZ_BODY_ask_edges, wire)[0], 1, 0), 0);
  return wire;
}

struct LouverRequest {
  int type = kKrMLancedLouver;
  double depth = 10;
  int depthDirection = 0;
  double height = 6;
  int heightDirection = 0;
  int round = kKrMLouverSharp;
  double punch = 0, die = 0;
  double z = 20;
};

int32_t Louver(QZ_tag_t body, QZ_tag_t wire, const LouverRequest &q) {
  const double first[3] = {104, -30, q.z}, second[3] = {104, 30, q.z}, normal[3] = {1, 0, 0};
  return ZB_api_place_louver(body, wire, first, second, normal, q.type, q.depth, q.depthDirection, q.height,
                             q.heightDirection, q.round, q.punch, q.die, 2.0);
}

// Lanced, d 10, h 6: the flap's section (10, 0), (10, -2), (9.333333, -2), (2, 3.5), (2, 6) in
// (D, H) from the slit has the area 19.833333 and replaces the 10 x 2 strip along 60.
// Formed, d 8, h 4 (rho 6, q 6.928203): the hood A (60 - 2d) + pi M with A 18.710846 and M 80
// (the section's first moment about the apex line) less the footprint 44 d + 32 pi by t.
TEST(Louver, OnTheTraysFlange) {
  struct Case {
    const char *what;
    LouverRequest q;
    double delta;
  };
  const Case cases[] = {
      {"lanced", {}, 60 * (19.833333333333333 - 20)},
      {"formed", {.type = kKrMFormedLouver, .depth = 8, .height = 4}, 18.710845722327 * 44 + 80 * kPi - 2 * (44 * 8 + 32 * kPi)},
      // Die 1 (r 1, R 3): the hinge's die round r adds and its punch round R takes off
      // rho^2 (tan(b/2) - b/2) each, b = asin(h/d) the flap's rise (tan(b/2) = 1/3); the section's
      // setback sb past the hinge lies in the footprint, which grows by it.
      {"lanced, rounded", {.round = kKrMLouverRounded, .die = 1}, 60 * (19.833333333333333 - 20 - 8 * (1.0 / 3 - std::atan(1.0 / 3)))},
      {"formed, rounded",
       {.type = kKrMFormedLouver, .depth = 8, .height = 4, .round = kKrMLouverRounded, .die = 1},
       18.710845722327 * 44 + 80 * kPi - 2 * (44 * 8 + 32 * kPi) + formedfig::RoundedHoodChange(8, 4, 2, 1, 60)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    smparts::FlangedTray tray = smparts::MakeFlangedTray();
    ASSERT_EQ(tray.status, 0);
    const double before = kfix::Volume(tray.body);
    ASSERT_EQ(Louver(tray.body, Slit(20), c.q), 0);
    EXPECT_NEAR(kfix::Volume(tray.body) - before, c.delta, 1e-5);
    EXPECT_EQ(kfix::SolidRegions(tray.body), 1);
    kfix::ExpectValid(tray.body);
  }
}

// The rounded hinge: the die round (r = die radius) and the punch round (R = r + t) run along the
// slit as cylinders about lines parallel to it, each a deform face naming the other; a formed
// hood's ends turn them into tori.
TEST(Louver, RoundedHingeFacesPairAcrossTheLayers) {
  const struct {
    const char *what;
    LouverRequest q;
  } cases[] = {
      {"lanced", {.round = kKrMLouverRounded, .die = 1}},
      {"formed", {.type = kKrMFormedLouver, .depth = 8, .height = 4, .round = kKrMLouverRounded, .die = 1}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    smparts::FlangedTray tray = smparts::MakeFlangedTray();
    ASSERT_EQ(tray.status, 0);
    ASSERT_EQ(Louver(tray.body, Slit(20), c.q), 0);
    EXPECT_EQ(kfix::SolidRegions(tray.body), 1);
    kfix::ExpectValid(tray.body);
    std::map<int, QZ_tag_t> byRadius;  // the hinge round of each radius, in tenths
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, tray.body)) {
      QZ_tag_t surf = 0;
      QZ_CYL_sf_t cyl{};
      if (QZ_FACE_ask_surf(f, &surf) || ktest::ClassOf(surf) != QZ_CLASS_cyl || QZ_CYL_ask(surf, &cyl) ||
          std::fabs(std::fabs(cyl.basis_set.axis.coord[1]) - 1) > 1e-9)
        continue;
      // Of the rounds' radii only: the tray's bends along y are of radii 2 and 4, the hood's arcs 8
      // and 10.
      const int tenths = static_cast<int>(std::lround(cyl.radius * 10));
      if (tenths != 10 && tenths != 30) continue;
      EXPECT_TRUE(byRadius.emplace(tenths, f).second) << "two hinge rounds of radius " << cyl.radius;
    }
    ASSERT_EQ(byRadius.size(), 2u);
    for (const auto &[tenths, f] : byRadius) {
      int a = 0;
      EXPECT_TRUE(TWSMHasSMDeformFaceAttribute(f, &a)) << tenths;
      TAG_LIST twins;
      ASSERT_TRUE(TWSMGetOtherLayerFaces(f, &twins).Success());
      ASSERT_EQ(twins.valid_count(), 1);
      EXPECT_EQ(twins[0], byRadius.at(tenths == 10 ? 30 : 10));
    }
  }
}

// The lanced flap's upper face carries the layer of the face the louver rises from, the lower
// face the other layer, each naming the other.
TEST(Louver, FlapFacesOnTheirLayers) {
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  const QZ_tag_t outer = kbt::FaceAt(tray.body, 0, 104);
  int outerLayer = 0;
  ASSERT_TRUE(outer);
  ASSERT_EQ(TWSMGetSMLayer(outer, &outerLayer), 0);
  ASSERT_EQ(Louver(tray.body, Slit(20), {}), 0);
  int flaps = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, tray.body)) {
    int a = 0;
    if (!TWSMHasSMDeformFaceAttribute(f, &a)) continue;
    int layer = 0;
    ASSERT_EQ(TWSMFABAttrGetLayer(&a, &layer), 0);
    // The upper face runs from the hinge (x 104, z 10) out to (110, z 18); the lower one is
    // under it.
    const QZ_BOX_t box = ktest::Box(f);
    const bool upper = box.coord[3] > 110 - 1e-6;
    EXPECT_EQ(layer, upper ? outerLayer : 3 - outerLayer) << "face " << f;
    TAG_LIST twins;
    ASSERT_TRUE(TWSMGetOtherLayerFaces(f, &twins).Success());
    EXPECT_EQ(twins.valid_count(), 1);
    ++flaps;
  }
  EXPECT_EQ(flaps, 2);
}

TEST(Louver, RoundSizes) {
  KrMLouverParams p{.louverType = kKrMLancedLouver, .depth = 10, .height = 6, .louverRound = kKrMLouverRounded,
                    .punchRadius = 2, .dieRadius = 0, .sheetThickness = 1};
  KrMLouverRoundSizes s = KrMLouverRoundSizesOf(p);
  EXPECT_EQ(s.r, 1.0);
  EXPECT_EQ(s.R, 2.0);
  EXPECT_NEAR(s.sb, std::tan(std::asin(0.6) / 2), 1e-12);
  p.punchRadius = 1;  // the punch radius equal to the thickness
  s = KrMLouverRoundSizesOf(p);
  EXPECT_EQ(s.r, 2e-6);
  // A formed louver's setback is at least r; no rounds, no sizes.
  p.louverType = kKrMFormedLouver;
  p.dieRadius = 3;
  EXPECT_EQ(KrMLouverRoundSizesOf(p).sb, 3.0);
  p.louverRound = kKrMLouverSharp;
  s = KrMLouverRoundSizesOf(p);
  EXPECT_EQ(s.r + s.R + s.sb, 0.0);
}

// The driver's refusals, each with its status; through the export every one is 900 and leaves
// the tray as it was.
TEST(Louver, Refusals) {
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  const double before = kfix::Volume(tray.body);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, tray.body).size();
  const auto request = [&](QZ_tag_t wire, double z) {
    return KrMLouverParams{.baseBody = static_cast<int>(tray.body),
                           .wireBody = static_cast<int>(wire),
                           .profilePlaneNormal = {1, 0, 0},
                           .startPoint = {104, -30, z},
                           .endPoint = {104, 30, z},
                           .louverType = kKrMLancedLouver,
                           .depth = 10,
                           .height = 6,
                           .louverRound = kKrMLouverSharp,
                           .sheetThickness = 2};
  };
  const auto status = [](const KrMLouverParams &p) { return KrMPlaceLouver(p).GetStatus(); };
  {
    KrMLouverParams p = request(Slit(20), 20);
    p.louverRound = 97;  // no section for that round
    EXPECT_EQ(status(p), static_cast<int>(0x80004005u));
    p = request(Slit(20), 20);
    p.sectionOnly = 1;
    EXPECT_EQ(status(p), static_cast<int>(0x80070057u));
    // With a place for it: the section alone, the part untouched and no layer read.
    int section = 0;
    KrMLouverLayerResult layer;
    p.sectionResult = &section;
    p.layerResult = &layer;
    EXPECT_EQ(status(p), 0);
    EXPECT_NEAR(kfix::Volume(section), 60 * 19.833333333333333, 1e-6);
    EXPECT_EQ(layer.layer, 0);
    EXPECT_EQ(kfix::Volume(tray.body), before);
    QZ_ENTITY_delete(1, &section);
    // A height not below the depth, a formed slit no longer than twice the depth.
    p = request(Slit(20), 20);
    p.height = 10;
    EXPECT_EQ(status(p), static_cast<int>(0x80070057u));
    p = request(Slit(20), 20);
    p.louverType = kKrMFormedLouver;
    p.depth = 30;
    p.height = 4;
    EXPECT_EQ(status(p), static_cast<int>(0x80070057u));
  }
  // Validated: a slit along the flange's top edge touches it.
  {
    KrMLouverParams p = request(Slit(40), 40);
    p.validate = true;
    EXPECT_EQ(status(p), static_cast<int>(0x807B0086u));
  }
  // The footprint past the flange's top (depth upwards from z 36) leaves no far edge: nothing is
  // united.
  const auto export_ = [&](QZ_tag_t wire, LouverRequest q) { return Louver(tray.body, wire, q); };
  EXPECT_EQ(export_(Slit(36), {.depthDirection = 1, .z = 36}), 900);
  {
    smparts::FlangedTray other = smparts::MakeFlangedTray();
    KrMLouverParams p = request(Slit(36), 36);
    p.baseBody = static_cast<int>(other.body);
    p.depthDirection = 1;
    EXPECT_EQ(status(p), static_cast<int>(0x80004005u));
  }
  EXPECT_EQ(export_(Slit(20), {.round = 97}), 900);
  EXPECT_EQ(export_(Slit(20), {.height = 12}), 900);
  EXPECT_EQ(kfix::Volume(tray.body), before);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, tray.body).size(), faces);
}

// On the tray's +x flange the wall's outer face runs from its bend, at z = R + T = 4, up: a flap
// hanging 10 down from a slit at z = 14 meets the bend. Every louver whose footprint reaches within
// 2e-5 of the bend, or into it, is refused with the tray and the session as they were (each was
// built: at z 14 the rebend then answered 900, at 14 + 1e-5 and 13 the unbend). At 14 + 1e-4 the
// flap is built, 60 (19.833333 - 2 x 10) by its section, and the tray unbends and rebends to the
// same volume, faces and box.
TEST(Louver, AFootprintReachingTheBendIsRefused) {
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  std::vector<refusals::Row> rows;
  for (const double z : {14.0, 14 + 1e-5, 13.0}) {
    const QZ_tag_t slit = Slit(z);
    rows.push_back({"lanced at z " + std::to_string(z), [&tray, slit, z] { return Louver(tray.body, slit, {.z = z}); }});
  }
  const QZ_tag_t low = Slit(12);
  rows.push_back({"formed at z 12", [&tray, low] {
                    return Louver(tray.body, low, {.type = kKrMFormedLouver, .depth = 8, .height = 4, .z = 12});
                  }});
  refusals::ExpectRefused(tray.body, rows);

  const double before = kfix::Volume(tray.body);
  ASSERT_EQ(Louver(tray.body, Slit(14 + 1e-4), {.z = 14 + 1e-4}), 0);
  EXPECT_NEAR(kfix::Volume(tray.body) - before, 60 * (19.833333333333333 - 20), 1e-6);
  formedtest::ExpectTrayRoundTrip(tray, 2);
}

std::vector<std::string> Lines(const std::string &path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Under switch 5 the request goes to "LEN1.in" with its two bodies, the next to "LEN2"; a type the
// library does not know to "JUNK".
TEST(Louver, TestInputFile) {
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  const QZ_tag_t wire = Slit(20);
  KrMLouverParams p{.baseBody = static_cast<int>(tray.body),
                    .wireBody = static_cast<int>(wire),
                    .profilePlaneNormal = {1, 0, 0},
                    .startPoint = {104, -30, 20},
                    .endPoint = {104, 30, 20},
                    .louverType = kKrMLancedLouver,
                    .depth = 10,
                    .height = 6,
                    .louverRound = kKrMLouverSharp,
                    .sheetThickness = 2};
  EXPECT_EQ(KrMWriteLouverTestInput(p), 1);  // switch off: nothing written
  const std::string folder = TWOsGetTempFolder();
  EXPECT_TRUE(Lines(folder + "LEN1.in").empty());
  ASSERT_TRUE(TWSetDebugSwitchValue(5, 1));
  EXPECT_EQ(KrMWriteLouverTestInput(p), 1);
  EXPECT_EQ(KrMWriteLouverTestInput(p), 1);
  p.louverType = 99;
  EXPECT_EQ(KrMWriteLouverTestInput(p), 1);
  ASSERT_TRUE(TWSetDebugSwitchValue(5, 0));
  const std::vector<std::string> lines = Lines(folder + "LEN1.in");
  const std::vector<std::string> expected = {"[DATA]",
                                             "base_body: BODIES\\LEN1BASE.BREP",
                                             "wire_body: BODIES\\LEN1WIRE.BREP",
                                             "profile_plane_normal: 1.000000 0.000000 0.000000",
                                             "start_point: 104.000000 -30.000000 20.000000",
                                             "end_point: 104.000000 30.000000 20.000000",
                                             "louver_type: 94",
                                             "depth: 10.000000",
                                             "depth_direction: 0",
                                             "height: 6.000000",
                                             "height_direction: 0",
                                             "louver_round: 96",
                                             "punch_radius: 0.000000",
                                             "die_radius: 0.000000",
                                             "sheet_thickness: 2.000000",
                                             "",
                                             "",
                                             "",
                                             "[COMMENTS]"};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(Lines(folder + "LEN2.in").size(), expected.size());
  EXPECT_EQ(Lines(folder + "JUNK.in").size(), expected.size());
  for (const char *name : {"LEN1", "LEN2", "JUNK"})
    for (const char *suffix : {".in", "BASE.BREP", "WIRE.BREP"}) {
      const std::string path = folder + name + suffix;
      EXPECT_EQ(std::remove(path.c_str()), 0) << path;
    }
}

}  // namespace

}  // namespace louver_test
