// The flange export on a tab 200 x 150 x 2 (x 0..200, y 0..150, z 0..2): the request record, the
// sync data it makes and hands back, and what a failed flange leaves.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/debug_switches.h"
#include "flange/flange_builder.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "moniker/monikers.h"
#include "moniker/sync_attributes.h"
#include "moniker/sync_data.h"
#include "report_fixtures.h"
#include "sheetmetal/marker_attributes.h"
#include "tinsmith/zb_api.h"

namespace flange_export_test {

namespace {

constexpr double kPi = 3.141592653589793;

struct TabPart {
  QZ_tag_t body = 0;
  QZ_tag_t sideFace = 0;  // y = 0
  QZ_tag_t edge = 0;      // its edge on the bottom face (z = 0)
};

TabPart MakeTab() {
  TabPart tab;
  const QZ_AXIS2_sf_t basis{{{100, 75, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(200, 150, &basis, &sheet), 0);
  EXPECT_EQ(ZB_api_create_tab(sheet, 0, 0, 1, 2.0, 1), 0);
  tab.body = sheet;
  tab.sideFace = kbt::FaceAt(sheet, 1, 0.0);
  const QZ_tag_t bottom = kbt::FaceAt(sheet, 2, 0.0);
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, tab.sideFace))
    if (kbt::Contains(kfix::Ask(QZ_FACE_ask_edges, bottom), e)) tab.edge = e;
  return tab;
}

// The flange outline in the plane y = 2 (the thickness inside the side face): from (x0, 2, 0) up
// to z = top, across to x1 and down again; its two end edges carry segment ids 7 and 9.
QZ_tag_t Profile(double x0, double x1, double top = 30) {
  const QZ_tag_t wire = kbt::PolylineWire({{x0, 2, 0}, {x0, 2, top}, {x1, 2, top}, {x1, 2, 0}});
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, wire)) {
    QZ_VECTOR_t a{}, b{};
    EXPECT_EQ(QZ_EDGE_find_end_tangents(e, &a, nullptr, &b, nullptr), 0);
    const bool bottomEnd = a.coord[2] < 1e-9 || b.coord[2] < 1e-9;
    const bool first = a.coord[0] < (x0 + x1) / 2 && b.coord[0] < (x0 + x1) / 2;
    if (bottomEnd) { EXPECT_EQ(KrMMNKRSetSegmentId(0, e, first ? 7 : 9, 0), 0); }
  }
  return wire;
}

TWSMFlangeParams Request(const TabPart &tab, QZ_tag_t profile, TWSMSyncData **sync = nullptr, int want = 0) {
  TWSMFlangeParams p{};
  p.body = tab.body;
  p.profile = profile;
  p.sideFace = tab.sideFace;
  p.edge = tab.edge;
  p.thickness = 2.0;
  p.positionCode = 3;
  p.bendRadius = 2.0;
  p.neutralFactor = 0.5;
  p.bendAngle = kPi / 2;
  p.reliefType = 51;
  p.reliefWidth = 2.0;
  p.reliefDepth = 1.0;
  p.extentCode = 13;
  p.offsetCode = 44;
  p.offset = 0.0;
  p.secondNamingTag = 0;
  p.computeVersion = 7;
  p.extendRelief = 0;
  p.wantSyncData = want;
  p.syncData = sync;
  return p;
}

TEST(FlangeExport, TabFixtureIsTheSheet) {
  const TabPart tab = MakeTab();
  ASSERT_TRUE(tab.body && tab.sideFace && tab.edge);
  EXPECT_NEAR(kfix::Volume(tab.body), 60000.0, 1e-6);
  QZ_tag_t body = tab.body;
  QZ_ENTITY_delete(1, &body);
}

TEST(FlangeExport, AFailedFlangeGivesBackTheRecordItMadeAndLeavesThePart) {
  const TabPart tab = MakeTab();
  QZ_tag_t profile = Profile(0, 200);
  const snap::Part before = snap::Take(tab.body);
  // A profile that is not a wire cannot become a flange.
  TWSMSyncData *sync = reinterpret_cast<TWSMSyncData *>(0x1);  // what the host left there is not read
  EXPECT_EQ(ZB_api_create_flange(Request(tab, tab.sideFace, &sync, 1)), 900);
  EXPECT_EQ(sync, nullptr);
  EXPECT_EQ(snap::Diff(before, snap::Take(tab.body)), "");

  // Without wantSyncData the record the pointer designates goes to the builder and stays the
  // host's whatever the outcome.
  TWSMSyncData *mine = new TWSMSyncData();
  TWSMSyncData *held = mine;
  EXPECT_EQ(ZB_api_create_flange(Request(tab, tab.sideFace, &held, 0)), 900);
  EXPECT_EQ(held, mine);
  EXPECT_TRUE(mine->plateTriples.empty());
  ZBFreeSyncData(&held);
  EXPECT_EQ(snap::Diff(before, snap::Take(tab.body)), "");
  QZ_tag_t bodies[2] = {tab.body, profile};
  QZ_ENTITY_delete(2, bodies);
}

double CylinderRadius(QZ_tag_t face) {
  QZ_tag_t surf = 0;
  QZ_class_t k = 0;
  QZ_CYL_sf_t cyl{};
  if (QZ_FACE_ask_surf(face, &surf) || QZ_ENTITY_ask_class(surf, &k) || k != QZ_CLASS_cyl || QZ_CYL_ask(surf, &cyl))
    return 0.0;
  return cyl.radius;
}

std::vector<int> FlangeRoles(QZ_tag_t face) {
  std::vector<KrMBindDataRecord> records;
  std::vector<int> roles;
  if (KrMGetBindData(face, &records) < 0) return roles;
  for (const KrMBindDataRecord &r : records)
    if (r.bindFunction == "KrMFlangeBpFunc" && r.words.size() >= 4) roles.push_back(r.words[3]);
  return roles;
}

TEST(FlangeExport, FullWidthFlangeIsOneSheetMetalSolidWithARealBend) {
  const TabPart tab = MakeTab();
  const QZ_tag_t bottom = kbt::FaceAt(tab.body, 2, 0.0);
  int bottomLayer = 0;
  ASSERT_EQ(TWSMGetSMLayer(bottom, &bottomLayer), 0);
  const QZ_tag_t profile = Profile(0, 200);
  ASSERT_EQ(ZB_api_create_flange(Request(tab, profile)), 0);
  EXPECT_EQ(kfix::TypeOf(tab.body), QZ_BODY_type_solid_c);
  EXPECT_NEAR(kfix::Volume(tab.body), 70684.956, 0.01);
  kfix::ExpectValid(tab.body);

  QZ_tag_t outer = 0, inner = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, tab.body)) {
    const double r = CylinderRadius(f);
    if (std::fabs(r - 4) < 1e-9) outer = f;
    else if (std::fabs(r - 2) < 1e-9) inner = f;
    else EXPECT_EQ(r, 0.0) << "another cylinder";
  }
  ASSERT_TRUE(outer && inner);
  struct Bend {
    QZ_tag_t face;
    int props, role;
  } bends[] = {{outer, 0x4, 102}, {inner, 0x2, 101}};
  for (const Bend &b : bends) {
    double radius = 0, nf = 0, angle = 0;
    int props = 0, kind = 0;
    ASSERT_NE(TWSMGetBendParams(b.face, &radius, &nf, &angle, &props, &kind), 0);
    EXPECT_EQ(props & 0x6, b.props);
    EXPECT_NEAR(angle, kPi / 2, 1e-9);
    EXPECT_NEAR(nf, 0.5, 1e-12);
    const std::vector<int> roles = FlangeRoles(b.face);
    EXPECT_NE(std::find(roles.begin(), roles.end(), b.role), roles.end()) << b.role;
  }
  TWSMID outerId{}, innerId{}, outerOther{}, innerOther{};
  ASSERT_EQ(TWSMGetSMID(outer, &outerId), 0);
  ASSERT_EQ(TWSMGetSMID(inner, &innerId), 0);
  ASSERT_EQ(TWSMGetOtherLayerSMID(outer, &outerOther), 0);
  ASSERT_EQ(TWSMGetOtherLayerSMID(inner, &innerOther), 0);
  EXPECT_TRUE(outerOther.word0 == innerId.word0 && outerOther.word1 == innerId.word1);
  EXPECT_TRUE(innerOther.word0 == outerId.word0 && innerOther.word1 == outerId.word1);

  // The flange's outer face (y = 0, above the bend) lies on the bottom's layer.
  int flangeLayer = 0;
  for (QZ_tag_t f : kbt::FacesAt(tab.body, 1, 0.0)) {
    QZ_BOX_t box = ktest::Box(f);
    if (box.coord[2] > 3.9) { ASSERT_EQ(TWSMGetSMLayer(f, &flangeLayer), 0); }
  }
  EXPECT_EQ(flangeLayer, bottomLayer);

  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, tab.body)) {
    EXPECT_NE(KrMHasMoniker(f), 0) << "face " << f;
    TAG_LIST markers;
    (void)KrMSMGetAttributes(f, &markers);
    EXPECT_EQ(markers.valid_count(), 0) << "face " << f;
  }
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, tab.body)) {
    EXPECT_NE(KrMHasMoniker(e), 0) << "edge " << e;
    TAG_LIST markers;
    (void)KrMSMGetAttributes(e, &markers);
    EXPECT_EQ(markers.valid_count(), 0) << "edge " << e;
  }
  QZ_tag_t bodies[2] = {tab.body, profile};
  QZ_ENTITY_delete(2, bodies);
}

// The part's volume after one flange on the tab, by profile, relief and offset.
TEST(FlangeExport, VolumesByProfileReliefAndOffset) {
  struct Case {
    const char *what;
    double x0, x1;
    int reliefType, offsetCode;
    double offset, volume;
    int positionCode = 3;
  } cases[] = {
      {"as wide as the edge", 0, 200, 51, 44, 0, 68800 + 600 * kPi},
      {"x 20..180, rectangular reliefs", 20, 180, 51, 44, 0, 67000 + 480 * kPi},
      // The half circle bulges away from the edge: each of the two base reliefs takes pi more.
      {"x 20..180, round reliefs", 20, 180, 52, 44, 0, 67000 + 478 * kPi},
      {"full width, offset 3 outwards", 0, 200, 51, 2, 3, 70000 + 600 * kPi},
      {"full width, code 1 reverses offset 2", 0, 200, 51, 1, 2, 68000 + 600 * kPi},
      // Position 1: the profile is the flange's outer face, the plate lies a thickness inside it.
      {"full width, position 1", 0, 200, 51, 44, 0, 68000 + 600 * kPi, 1},
  };
  for (const Case &c : cases) {
    const TabPart tab = MakeTab();
    const QZ_tag_t profile = Profile(c.x0, c.x1);
    TWSMFlangeParams p = Request(tab, profile);
    p.reliefType = c.reliefType;
    p.offsetCode = c.offsetCode;
    p.offset = c.offset;
    p.positionCode = c.positionCode;
    EXPECT_EQ(ZB_api_create_flange(p), 0) << c.what;
    EXPECT_NEAR(kfix::Volume(tab.body), c.volume, 0.01) << c.what;
    EXPECT_EQ(kfix::TypeOf(tab.body), QZ_BODY_type_solid_c) << c.what;
    QZ_tag_t bodies[2] = {tab.body, profile};
    QZ_ENTITY_delete(2, bodies);
  }
}

// A zero radius is built at the minimum radius 2e-6: the flange stands setback 2 in from the
// edge and the bend is a quarter disc of radius 2. Which bend was built shows in the bodies the
// build saves for diagnosis: "bgeom0" is the legacy bend's, "newbnd" the new bend's.
TEST(FlangeExport, ZeroRadiusAndTheLegacyBend) {
  struct Case {
    const char *what;
    unsigned version;
    int position, extendRelief;
    double depth;
    bool legacy;
  } cases[] = {
      {"new bend", 7, 3, 0, 1.0, false},
      {"version 2, position 2: legacy bend", 2, 2, 0, 1.0, true},
      {"extended relief without depth keeps the new bend", 2, 2, 1, 0.0, false},
      {"extended relief with depth: legacy bend", 2, 2, 1, 1.0, true},
      {"version 1: legacy bend for every position", 1, 3, 0, 1.0, true},
  };
  for (const Case &c : cases) {
    const TabPart tab = MakeTab();
    const QZ_tag_t profile = Profile(0, 200);
    TWSMFlangeParams p = Request(tab, profile);
    p.bendRadius = 0.0;
    p.computeVersion = c.version;
    p.positionCode = c.position;
    p.extendRelief = c.extendRelief;
    p.reliefDepth = c.depth;
    reports_test::ClearTempFolder();
    ASSERT_TRUE(TWSetDebugSwitchValue(SWITCH_SAVE_TEMP_FILES, 1));
    EXPECT_EQ(ZB_api_create_flange(p), 0) << c.what;
    TWSetDebugSwitchValue(SWITCH_SAVE_TEMP_FILES, 0);
    bool legacy = false, newBend = false;
    for (const std::string &f : reports_test::TempFiles()) {
      legacy = legacy || f.rfind("bgeom0", 0) == 0;
      newBend = newBend || f.rfind("newbnd", 0) == 0;
    }
    EXPECT_EQ(legacy, c.legacy) << c.what;
    EXPECT_EQ(newBend, !c.legacy) << c.what;
    EXPECT_NEAR(kfix::Volume(tab.body), 70400 + 200 * kPi, 0.01) << c.what;
    EXPECT_EQ(kfix::TypeOf(tab.body), QZ_BODY_type_solid_c) << c.what;
    QZ_tag_t bodies[2] = {tab.body, profile};
    QZ_ENTITY_delete(2, bodies);
  }
  reports_test::ClearTempFolder();
}

bool HasZeroTag(const TWSMGRLPlate &p) { return p.set0.count(0) || p.set1.count(0) || p.set2.count(0) || p.set3.count(0); }

TEST(FlangeExport, SyncDataHoldsTheBendFlangeAndBasePlates) {
  for (double x0 : {0.0, 20.0}) {
    const TabPart tab = MakeTab();
    const QZ_tag_t profile = Profile(x0, 200 - x0);
    TWSMSyncData *sync = nullptr;
    ASSERT_EQ(ZB_api_create_flange(Request(tab, profile, &sync, 1)), 0) << x0;
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->words[TWSMSyncFeatureCodeWord], 23);
    ASSERT_EQ(sync->plateTriples.size(), 1u);
    const TWSMGRLPlateTriple &t = *sync->plateTriples.begin();
    ASSERT_EQ(t.plate0.set0.size(), 1u);
    ASSERT_EQ(t.plate0.set1.size(), 1u);
    const int K1 = *t.plate0.set0.begin(), K2 = *t.plate0.set1.begin();
    EXPECT_EQ(t.plate0.set2, (TWSMFaceSet{K1, K2}));
    int layer = 0;
    ASSERT_EQ(TWSMGetSMLayer(K1, &layer), 0);
    EXPECT_EQ(layer, 1);
    for (int k : {K1, K2}) {
      int kind = 0;
      double width = 0, depth = 0;
      EXPECT_EQ(TWSMBendHasBendReliefAttribute(k, &kind, &width, &depth), 1);
      EXPECT_EQ(kind, 51);
      EXPECT_EQ(width, 2.0);
      EXPECT_EQ(depth, 1.0);
      EXPECT_GT(CylinderRadius(k), 1.0);
    }
    ASSERT_EQ(t.plate1.set0.size(), 1u);
    ASSERT_EQ(t.plate1.set1.size(), 1u);
    EXPECT_EQ(t.plate1.set2, (TWSMFaceSet{*t.plate1.set0.begin(), *t.plate1.set1.begin()}));
    ASSERT_EQ(t.plate2.set1.size(), 1u);
    ASSERT_EQ(TWSMGetSMLayer(*t.plate2.set1.begin(), &layer), 0);
    EXPECT_EQ(layer, 2);
    EXPECT_EQ(t.plate2.set2.size(), 2u);
    for (const TWSMGRLPlate *p : {&t.plate0, &t.plate1, &t.plate2}) EXPECT_FALSE(HasZeroTag(*p));
    for (const TWSMFaceSetRecord &r : t.records) {
      EXPECT_EQ(r.faces.count(0), 0u);
      EXPECT_EQ(r.kind, 51);
    }
    // Reliefs only where the flange is narrower than the edge.
    if (x0 == 0.0) EXPECT_TRUE(t.records.empty());
    else EXPECT_FALSE(t.records.empty());
    for (const TWSMGRLFaceSets &f : sync->faceSets) {
      EXPECT_EQ(f.FaceSet0.count(0), 0u);
      EXPECT_EQ(f.FaceSet1.count(0), 0u);
    }
    EXPECT_NEAR(kfix::Volume(tab.body), x0 == 0.0 ? 68800 + 600 * kPi : 67000 + 480 * kPi, 0.01);
    ZBFreeSyncData(&sync);
    EXPECT_EQ(sync, nullptr);
    ZBFreeSyncData(&sync);
    QZ_tag_t bodies[2] = {tab.body, profile};
    QZ_ENTITY_delete(2, bodies);
  }
}

TWSMFlangeRequest Inner(const TWSMFlangeParams &p) {
  return TWSMFlangeRequest{p.profile,      p.sideFace,      p.edge,         p.thickness,     p.positionCode,
                           p.bendRadius,   p.neutralFactor, p.bendAngle,    p.reliefType,    p.reliefWidth,
                           p.reliefDepth,  p.extentCode,    p.offsetCode,   p.offset,        p.secondNamingTag,
                           p.computeVersion, p.extendRelief, p.wantSyncData};
}

// A flange 3 high is all inside its relief: only the bend is left to join, which the sync data
// refuses; without sync data the bend alone is built.
TEST(FlangeBuilder, APlateEatenByItsReliefEndsTheSyncData) {
  const TabPart tab = MakeTab();
  const QZ_tag_t profile = Profile(20, 180, 3);
  TWSMSyncData sync;
  int body = tab.body;
  const PartOutcome outcome = TWSMCreateFlange(&body, Inner(Request(tab, profile, nullptr, 1)), &sync);
  EXPECT_EQ(static_cast<unsigned>(outcome.GetStatus()), 0x807B0087u);
  EXPECT_TRUE(sync.plateTriples.empty());
  QZ_tag_t bodies[2] = {body, profile};
  QZ_ENTITY_delete(2, bodies);
}

// The build takes a mark for the sync data's roll-back and deletes it at the end, whether it
// succeeded or not: the partition's current mark is the one it had before.
TEST(FlangeBuilder, TheSyncDataMarkGoesAtTheEnd) {
  for (double top : {30.0, 3.0}) {
    const TabPart tab = MakeTab();
    const QZ_tag_t profile = Profile(20, 180, top);
    QZ_tag_t partition = 0, before = 0, after = 0;
    QZ_logical_t at = QZ_LOGICAL_false;
    ASSERT_EQ(QZ_ENTITY_ask_partition(tab.body, &partition), 0);
    ASSERT_EQ(QZ_PARTITION_ask_pmark(partition, &before, &at), 0);
    TWSMSyncData sync;
    int body = tab.body;
    const PartOutcome outcome = TWSMCreateFlange(&body, Inner(Request(tab, profile, nullptr, 1)), &sync);
    EXPECT_EQ(static_cast<unsigned>(outcome.GetStatus()), top > 10 ? 0u : 0x807B0087u) << top;
    ASSERT_EQ(QZ_PARTITION_ask_pmark(partition, &after, &at), 0);
    EXPECT_EQ(after, before) << top;
    QZ_tag_t bodies[2] = {body, profile};
    QZ_ENTITY_delete(2, bodies);
  }
}

TEST(FlangeBuilder, ZeroBodyIsAnInvalidArgument) {
  int body = 0;
  TWSMFlangeRequest request{};
  EXPECT_EQ(static_cast<unsigned>(TWSMCreateFlange(&body, request, nullptr).GetStatus()), 0x80070057u);
}

// A second flange on the x = 0 edge of a part with a full-width flange on y = 0: its end cap
// cuts the first flange's bend back to x = 4, and its relief at y = 100 frees the rest.
TEST(FlangeExport, SecondFlangeCapsTheFirstBend) {
  const TabPart tab = MakeTab();
  const QZ_tag_t profileA = Profile(0, 200);
  ASSERT_EQ(ZB_api_create_flange(Request(tab, profileA)), 0);
  TabPart part = tab;
  part.sideFace = 0;
  for (QZ_tag_t f : kbt::FacesAt(tab.body, 0, 0.0)) part.sideFace = f;
  const QZ_tag_t bottom = kbt::FaceAt(tab.body, 2, 0.0);
  part.edge = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, part.sideFace))
    if (kbt::Contains(kfix::Ask(QZ_FACE_ask_edges, bottom), e)) part.edge = e;
  ASSERT_TRUE(part.sideFace && part.edge);
  const QZ_tag_t profileB = kbt::PolylineWire({{2, 4, 0}, {2, 4, 30}, {2, 100, 30}, {2, 100, 0}});
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, profileB)) EXPECT_EQ(KrMMNKRSetSegmentId(0, e, 11, 0), 0);
  TWSMFlangeParams p = Request(part, profileB);
  p.extentCode = 54;
  EXPECT_EQ(ZB_api_create_flange(p), 0);
  EXPECT_NEAR(kfix::Volume(tab.body), 73004 + 876 * kPi, 0.01);
  EXPECT_EQ(kfix::TypeOf(tab.body), QZ_BODY_type_solid_c);
  QZ_tag_t bodies[3] = {tab.body, profileA, profileB};
  QZ_ENTITY_delete(3, bodies);
}

TEST(FlangeExport, RipReliefsAreMarked) {
  const TabPart tab = MakeTab();
  const QZ_tag_t profile = Profile(20, 180);
  TWSMFlangeParams p = Request(tab, profile);
  p.reliefType = 53;
  ASSERT_EQ(ZB_api_create_flange(p), 0);
  EXPECT_EQ(kfix::TypeOf(tab.body), QZ_BODY_type_solid_c);
  int body = tab.body;
  TAG_LIST rip;
  ASSERT_EQ(TWSMGetRipReliefFaces(&body, &rip), 0);
  EXPECT_GT(rip.valid_count(), 0);
  QZ_tag_t bodies[2] = {tab.body, profile};
  QZ_ENTITY_delete(2, bodies);
}

// A tab turned by 2e-6 about z: its side face's normal is off the y axis by less than 1e-5, so
// the build runs in the side face's own frame and moves back; the flange comes out where it would
// have been built without the move.
TEST(FlangeExport, NearlyAxisAlignedSideFaceBuildsInItsOwnFrame) {
  const double a = 2e-6, c = std::cos(a), s = std::sin(a);
  const auto turned = [&](double x, double y, double z) { return std::array<double, 3>{c * x - s * y, s * x + c * y, z}; };
  const QZ_AXIS2_sf_t basis{{{turned(100, 75, 0)[0], turned(100, 75, 0)[1], 0}}, {{0, 0, 1}}, {{c, s, 0}}};
  QZ_tag_t body = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(200, 150, &basis, &body), 0);
  ASSERT_EQ(ZB_api_create_tab(body, 0, 0, 1, 2.0, 1), 0);
  TabPart tab;
  tab.body = body;
  const QZ_tag_t bottom = kbt::FaceAt(body, 2, 0.0);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    double n[3];
    QZ_tag_t surf = 0;
    QZ_PLANE_sf_t plane{};
    if (QZ_FACE_ask_surf(f, &surf) || QZ_PLANE_ask(surf, &plane)) continue;
    for (int i = 0; i < 3; ++i) n[i] = plane.basis_set.axis.coord[i];
    if (std::fabs(std::fabs(n[1]) - 1) < 1e-9 && ktest::Box(f).coord[4] < 1) tab.sideFace = f;
  }
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, tab.sideFace))
    if (kbt::Contains(kfix::Ask(QZ_FACE_ask_edges, bottom), e)) tab.edge = e;
  ASSERT_TRUE(tab.sideFace && tab.edge);
  const QZ_tag_t profile = kbt::PolylineWire({turned(0, 2, 0), turned(0, 2, 30), turned(200, 2, 30), turned(200, 2, 0)});
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, profile)) EXPECT_EQ(KrMMNKRSetSegmentId(0, e, 5, 0), 0);
  ASSERT_EQ(ZB_api_create_flange(Request(tab, profile)), 0);
  EXPECT_NEAR(kfix::Volume(body), 68800 + 600 * kPi, 0.01);
  // Back in place: the flange's top edge runs along the turned x axis at z = 30.
  const QZ_BOX_t box = ktest::Box(body);
  EXPECT_NEAR(box.coord[5], 30, 1e-6);
  EXPECT_NEAR(box.coord[2], 0, 1e-6);
  EXPECT_NEAR(box.coord[0], turned(0, 150, 0)[0], 1e-5);
  EXPECT_NEAR(box.coord[3], turned(200, 0, 0)[0], 1e-5);
  EXPECT_NEAR(box.coord[1], 0, 1e-5);
  QZ_tag_t bodies[2] = {body, profile};
  QZ_ENTITY_delete(2, bodies);
}

// Requests no flange can come of: each answers 900 and leaves the part as it was.
TEST(FlangeExport, BadRequestsLeaveThePartAsItWas) {
  const TabPart tab = MakeTab();
  const QZ_tag_t profile = Profile(0, 200);
  const snap::Part before = snap::Take(tab.body);
  const double nan = std::nan("");
  struct Case {
    const char *what;
    void (*change)(TWSMFlangeParams *, double);
  } cases[] = {
      {"NaN thickness", [](TWSMFlangeParams *p, double n) { p->thickness = n; }},
      {"NaN bend angle", [](TWSMFlangeParams *p, double n) { p->bendAngle = n; }},
      {"NaN radius", [](TWSMFlangeParams *p, double n) { p->bendRadius = n; }},
      {"NaN neutral factor", [](TWSMFlangeParams *p, double n) { p->neutralFactor = n; }},
      {"NaN offset", [](TWSMFlangeParams *p, double n) { p->offsetCode = 2, p->offset = n; }},
      {"negative thickness", [](TWSMFlangeParams *p, double) { p->thickness = -2; }},
      {"absurd thickness", [](TWSMFlangeParams *p, double) { p->thickness = 1e30; }},
      {"absurd radius", [](TWSMFlangeParams *p, double) { p->bendRadius = 1e30; }},
      {"dead edge", [](TWSMFlangeParams *p, double) { p->edge = 999999; }},
      {"no side face", [](TWSMFlangeParams *p, double) { p->sideFace = 0; }},
      {"the body as profile", [](TWSMFlangeParams *p, double) { p->profile = p->body; }},
      {"zero body", [](TWSMFlangeParams *p, double) { p->body = 0; }},
      {"angle 2 pi", [](TWSMFlangeParams *p, double) { p->bendAngle = 2 * kPi; }},
      {"angle -1", [](TWSMFlangeParams *p, double) { p->bendAngle = -1; }},
      // The profile stays in the side face's plane while the flange turns through 60 degrees:
      // its plane is not the flange's, at either position.
      {"obtuse, profile in the side face, position 1",
       [](TWSMFlangeParams *p, double) { p->bendAngle = 2 * kPi / 3, p->positionCode = 1; }},
      {"obtuse, profile in the side face, position 3", [](TWSMFlangeParams *p, double) { p->bendAngle = 2 * kPi / 3; }},
      {"acute, profile in the side face", [](TWSMFlangeParams *p, double) { p->bendAngle = kPi / 3; }},
  };
  for (const Case &c : cases) {
    TWSMFlangeParams p = Request(tab, profile);
    c.change(&p, nan);
    EXPECT_EQ(ZB_api_create_flange(p), 900) << c.what;
    EXPECT_EQ(snap::Diff(before, snap::Take(tab.body)), "") << c.what;
  }
  QZ_tag_t bodies[2] = {tab.body, profile};
  QZ_ENTITY_delete(2, bodies);
}

// The body check reports a fault: the sync data refuses the flange and the part goes back to the
// build's mark.
TEST(FlangeBuilder, AFaultyBodyRollsBackToTheMark) {
  const TabPart tab = MakeTab();
  const QZ_tag_t profile = Profile(0, 200);
  TWSMSyncData sync;
  int body = tab.body;
  // The bend fill checks its two bodies first; the fault is for the sync data's check of the part.
  ASSERT_EQ(QZ_TEST_fail_after("QZ_BODY_check:fault", 2, QZ_check_state_other_c), 0);
  const PartOutcome outcome = TWSMCreateFlange(&body, Inner(Request(tab, profile, nullptr, 1)), &sync);
  EXPECT_EQ(static_cast<unsigned>(outcome.GetStatus()), 0x807B0051u);
  EXPECT_NEAR(kfix::Volume(tab.body), 60000.0, 1e-6);
  EXPECT_TRUE(sync.plateTriples.empty());
  QZ_tag_t bodies[2] = {tab.body, profile};
  QZ_ENTITY_delete(2, bodies);
}

// References of the flange's bind data on the faces at x = 0 and x = 200.
std::pair<std::vector<int>, std::vector<int>> EndReferences(QZ_tag_t body) {
  std::pair<std::vector<int>, std::vector<int>> refs;
  for (double x : {0.0, 200.0})
    for (QZ_tag_t f : kbt::FacesAt(body, 0, x)) {
      std::vector<KrMBindDataRecord> records;
      if (KrMGetBindData(f, &records) < 0) continue;
      for (const KrMBindDataRecord &r : records)
        if (r.bindFunction == "KrMFlangeBpFunc" && r.words.size() >= 6 && r.words[5])
          (x == 0.0 ? refs.first : refs.second).push_back(r.words[5]);
    }
  return refs;
}

// A profile drawn against the edge is turned round before the bend: the same flange, and its end
// faces keep the segment ids of their own ends.
TEST(FlangeExport, ProfileAgainstTheEdgeIsTurnedRound) {
  std::pair<std::vector<int>, std::vector<int>> refs[2];
  for (int reversed = 0; reversed < 2; ++reversed) {
    const TabPart tab = MakeTab();
    const QZ_tag_t profile = reversed ? kbt::PolylineWire({{200, 2, 0}, {200, 2, 30}, {0, 2, 30}, {0, 2, 0}})
                                      : Profile(0, 200);
    if (reversed)
      for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, profile)) {
        QZ_VECTOR_t a{}, b{};
        ASSERT_EQ(QZ_EDGE_find_end_tangents(e, &a, nullptr, &b, nullptr), 0);
        if (a.coord[2] < 1e-9 || b.coord[2] < 1e-9) {
          ASSERT_EQ(KrMMNKRSetSegmentId(0, e, a.coord[0] < 100 ? 7 : 9, 0), 0);
        }
      }
    ASSERT_EQ(ZB_api_create_flange(Request(tab, profile)), 0) << reversed;
    EXPECT_NEAR(kfix::Volume(tab.body), 68800 + 600 * kPi, 0.01) << reversed;
    refs[reversed] = EndReferences(tab.body);
    QZ_tag_t bodies[2] = {tab.body, profile};
    QZ_ENTITY_delete(2, bodies);
  }
  for (int i = 0; i < 2; ++i) {
    ASSERT_FALSE(refs[i].first.empty()) << i;
    ASSERT_FALSE(refs[i].second.empty()) << i;
    for (int r : refs[i].first) EXPECT_EQ(r, 7) << i;
    for (int r : refs[i].second) EXPECT_EQ(r, 9) << i;
  }
}

// An obtuse flange: included angle 3 pi / 4, the flange leaning out at 45 degrees. The profile is
// the flange's inner face (its outer face runs through the bottom edge), from the bottom face's
// plane up to z = 30. Part cut back by the setback 4 tan(pi / 8), a bend of pi / 4, and the plate
// from its bend line (2 + 4 tan(pi / 8) up the inner face) to the top.
TEST(FlangeExport, ObtuseFlange) {
  const TabPart tab = MakeTab();
  const double r2 = std::sqrt(2.0), s = 4 * std::tan(kPi / 8);
  const QZ_tag_t profile = kbt::PolylineWire(
      {{0, 2 * r2, 0}, {0, 2 * r2 - 30, 30}, {200, 2 * r2 - 30, 30}, {200, 2 * r2, 0}});
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, profile)) EXPECT_EQ(KrMMNKRSetSegmentId(0, e, 3, 0), 0);
  TWSMFlangeParams p = Request(tab, profile);
  p.bendAngle = 3 * kPi / 4;
  ASSERT_EQ(ZB_api_create_flange(p), 0);
  const double expected = 60000 - 400 * s + 300 * kPi + 400 * (30 * r2 - 2 - s);
  EXPECT_NEAR(kfix::Volume(tab.body), expected, 0.01);
  EXPECT_EQ(kfix::TypeOf(tab.body), QZ_BODY_type_solid_c);
  QZ_tag_t bodies[2] = {tab.body, profile};
  QZ_ENTITY_delete(2, bodies);
}

// An acute flange: included angle pi / 3, leaning back over the tab. Its outer face runs through
// the bottom edge; the profile is the inner face from the bottom face's plane up to z = 30.
TEST(FlangeExport, AcuteFlange) {
  const TabPart tab = MakeTab();
  const double r3 = std::sqrt(3.0), s = 4 * std::tan(kPi / 3);
  const double y0 = r3 + 1 / r3, y1 = r3 + 31 / r3;
  const QZ_tag_t profile = kbt::PolylineWire({{0, y0, 0}, {0, y1, 30}, {200, y1, 30}, {200, y0, 0}});
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, profile)) EXPECT_EQ(KrMMNKRSetSegmentId(0, e, 3, 0), 0);
  TWSMFlangeParams p = Request(tab, profile);
  p.bendAngle = kPi / 3;
  ASSERT_EQ(ZB_api_create_flange(p), 0);
  const double expected = 60000 - 400 * s + 800 * kPi + 400 * (62 / r3 - s);
  EXPECT_NEAR(kfix::Volume(tab.body), expected, 0.01);
  EXPECT_EQ(kfix::TypeOf(tab.body), QZ_BODY_type_solid_c);
  QZ_tag_t bodies[2] = {tab.body, profile};
  QZ_ENTITY_delete(2, bodies);
}

// The flange plate's flags: from comparing the bend radii (1 when the layer-2 bend is the
// smaller), taken as they are for position 1 and the other way round otherwise.
TEST(FlangeExport, SyncFlagsFollowTheBendRadiiAndThePosition) {
  for (int position : {3, 1}) {
    const TabPart tab = MakeTab();
    const QZ_tag_t profile = Profile(0, 200);
    TWSMSyncData *sync = nullptr;
    TWSMFlangeParams p = Request(tab, profile, &sync, 1);
    p.positionCode = position;
    ASSERT_EQ(ZB_api_create_flange(p), 0) << position;
    ASSERT_EQ(sync->plateTriples.size(), 1u);
    const TWSMGRLPlateTriple &t = *sync->plateTriples.begin();
    const int K1 = *t.plate0.set0.begin(), K2 = *t.plate0.set1.begin();
    const int k = CylinderRadius(K2) < CylinderRadius(K1) ? 1 : 2;
    int layer = 0;
    ASSERT_EQ(TWSMGetSMLayer(*t.plate2.set0.begin(), &layer), 0);
    EXPECT_EQ(layer, 1);
    EXPECT_EQ(t.plate1.flags, position == 1 ? k : 3 - k) << position;
    EXPECT_EQ(t.plate0.flags, 0);
    ZBFreeSyncData(&sync);
    QZ_tag_t bodies[2] = {tab.body, profile};
    QZ_ENTITY_delete(2, bodies);
  }
}

// The offset moves the host's profile and the move stays: code 1 with offset 2 takes it 2 against
// the side face's outward normal (y = 2 to y = 4); a flange that fails after the move puts it back.
TEST(FlangeExport, TheOffsetStaysOnTheProfile) {
  const TabPart tab = MakeTab();
  const QZ_tag_t profile = Profile(0, 200);
  TWSMFlangeParams p = Request(tab, profile);
  p.offsetCode = 1;
  p.offset = 2;
  ASSERT_EQ(ZB_api_create_flange(p), 0);
  QZ_BOX_t box = ktest::Box(profile);
  EXPECT_NEAR(box.coord[1], 4, 1e-9);
  EXPECT_NEAR(box.coord[4], 4, 1e-9);
  // A flange 3 high is eaten by its relief, which the sync data refuses after the profile moved.
  const TabPart other = MakeTab();
  const QZ_tag_t low = Profile(20, 180, 3);
  TWSMSyncData *sync = nullptr;
  TWSMFlangeParams q = Request(other, low, &sync, 1);
  q.offsetCode = 1;
  q.offset = 2;
  EXPECT_EQ(ZB_api_create_flange(q), 900);
  box = ktest::Box(low);
  EXPECT_NEAR(box.coord[1], 2, 1e-9);
  EXPECT_NEAR(box.coord[4], 2, 1e-9);
  EXPECT_EQ(sync, nullptr);
  QZ_tag_t bodies[4] = {tab.body, profile, other.body, low};
  QZ_ENTITY_delete(4, bodies);
}

}  // namespace

}  // namespace flange_export_test
