// The flange export on a tab 200 x 150 x 2 (x 0..200, y 0..150, z 0..2): the request record, the
// sync data it makes and hands back, and what a failed flange leaves.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <vector>

#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/material_services.h"
#include "moniker/sync_data.h"
#include "tinsmith/zb_api.h"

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
    if (bottomEnd) EXPECT_EQ(KrMMNKRSetSegmentId(0, e, first ? 7 : 9, 0), 0);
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

}  // namespace
