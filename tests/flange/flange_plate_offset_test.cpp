// The flange plate and the offset slab, measured on a tab 200 x 150 x 2 (x 0..200, y 0..150,
// z 0..2) whose side face is y = 0 and whose base face is the bottom.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/common.h"
#include "flange/bend_relief.h"
#include "flange/end_caps.h"
#include "flange/flange_offset.h"
#include "flange/flange_plate.h"
#include "flange_tool_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal_fixtures.h"

namespace flange_plate_offset_test {

namespace {

using flangetest::ExpectBox;
using flangetest::MakeTab;
using flangetest::SessionBodies;
using flangetest::TabPart;

using Points = std::vector<std::array<double, 3>>;
constexpr double kTol = 1e-6;



// The flange profile in y = 2 with its open ends on z = 0 and its top at z = 30.
QZ_tag_t FlangeProfile(double y = 2) { return kbt::PolylineWire({{0, y, 0}, {0, y, 30}, {200, y, 30}, {200, y, 0}}); }

// The base transform handed to the plate: a shift, so that it is told from a default one.
TWTmat BaseTmat() {
  // Only the translation differs from the identity, so the base transform is (7, 0, -3) with no
  // rotation. A cap that carried a default transform would fail the comparison in the plate test.
  TWTmat t = TWMathIdentityTmat();
  t.translation[0] = 7, t.translation[2] = -3;
  return t;
}

// Both normals point to -y, so with no shift a profile at y = 2 is swept one thickness of 2
// towards the tab's side and fills y 0..2.
int Plate(QZ_tag_t profile, int positionCode, int *plate, double bendAngle = M_PI / 2) {
  const double nP[3] = {0, -1, 0}, nS[3] = {0, -1, 0};
  return TWSMCreateFlangePlateBody(profile, nP, nS, positionCode, 2.0, bendAngle, BaseTmat(), 4.0, plate, 0, 0, 0);
}

// The fixture's TearDown deletes the bodies made during a test, so the tests here leave their
// wires, plates and tabs undeleted.
class FlangeTools : public flangetest::ToolTest {};

TEST_F(FlangeTools, PlateIsTheProfileClosedAndSweptWithMarksAndLayers) {
  const QZ_tag_t profile = FlangeProfile();
  int plate = 0;
  ASSERT_EQ(Plate(profile, 0, &plate), 0);
  EXPECT_TRUE(kfix::Alive(profile));  // the caller's profile is untouched
  // The open profile encloses 200 x 30 once its ends are joined, and the sweep is 2 deep: 200 * 30
  // * 2 = 12000.
  EXPECT_NEAR(kfix::Volume(plate), 12000, 1e-6);
  ExpectBox(plate, {0, 0, 0, 200, 2, 30});

  // The profile has no edge between its ends (0, 2, 0) and (200, 2, 0). The plate has to add one,
  // and the marker must be on that edge alone.
  TAG_LIST closing;
  ASSERT_EQ(KrMSMFindEdgesWithAttributeValue(plate, kTWSMClosingEdgeMarker, &closing), 0);
  ASSERT_EQ(closing.valid_count(), 1);
  ExpectBox(closing[0], {0, 2, 0, 200, 2, 0});
  // The attach face is what the closing edge sweeps out: at z = 0, 200 long and one thickness
  // wide. The caps are the two large faces, told apart by id: 10002 on the profile's plane with
  // layer 1, 10003 at the far end of the sweep with layer 2.
  TAG_LIST attach, cap1, cap2;
  ASSERT_EQ(KrMSMFindAttributeWithThisId(plate, kTWSMFlangeReferenceFallbackMarker, &attach), 0);
  ASSERT_EQ(attach.valid_count(), 1);
  ExpectBox(attach[0], {0, 0, 0, 200, 2, 0});
  ASSERT_EQ(KrMSMFindAttributeWithThisId(plate, 10002, &cap1), 0);
  ASSERT_EQ(KrMSMFindAttributeWithThisId(plate, 10003, &cap2), 0);
  ASSERT_EQ(cap1.valid_count(), 1);
  ASSERT_EQ(cap2.valid_count(), 1);
  ExpectBox(cap1[0], {0, 2, 0, 200, 2, 30});  // the profile's own plane
  ExpectBox(cap2[0], {0, 0, 0, 200, 0, 30});
  int layer1 = 0, layer2 = 0;
  ASSERT_EQ(TWSMGetSMLayer(cap1[0], &layer1), 0);
  ASSERT_EQ(TWSMGetSMLayer(cap2[0], &layer2), 0);
  EXPECT_EQ(layer1, 1);
  EXPECT_EQ(layer2, 2);
  for (int cap : {cap1[0], cap2[0]}) {
    TWTmat t{};
    ASSERT_EQ(TWSMGetSMTmat(cap, &t), 0);
    EXPECT_TRUE(TWMathTmatsEqual(t, BaseTmat()));
  }
}

TEST_F(FlangeTools, PlatePositionCodesShiftTheProfile) {
  struct Case {
    int code;
    double yLow, yHigh;
  };
  // 1: one thickness behind the profile; 9 at a right angle: setback - thickness along the side
  // normal; any other code: no shift.
  for (const Case &c : {Case{1, 2, 4}, Case{9, -2, 0}, Case{5, 0, 2}}) {
    // Unshifted, the plate fills y 0..2. Code 1 moves it by +2 to 2..4. Code 9 moves it along the
    // side normal by 4 - 2 = 2, a setback of 4 less the thickness, to -2..0. The shift is rigid,
    // so the volume stays 12000.
    int plate = 0;
    ASSERT_EQ(Plate(FlangeProfile(), c.code, &plate), 0) << c.code;
    ExpectBox(plate, {0, c.yLow, 0, 200, c.yHigh, 30});
    EXPECT_NEAR(kfix::Volume(plate), 12000, 1e-6);
  }
}

TEST_F(FlangeTools, PlateOfAProfileThatCannotCloseLeavesNoBody) {
  // Both ends at one point: the closing edge has no length.
  const QZ_tag_t profile = kbt::PolylineWire({{0, 2, 0}, {0, 2, 30}, {200, 2, 30}, {0, 2, 0.0}});
  // Counted after the wire is made, so the wire is included. An equal count afterwards shows that
  // the failed call left neither a working copy nor a partial plate behind.
  const int before = static_cast<int>(SessionBodies().size());
  int plate = 0;
  EXPECT_LT(Plate(profile, 0, &plate), 0);
  EXPECT_EQ(plate, 0);
  EXPECT_EQ(static_cast<int>(SessionBodies().size()), before);
  // A null profile tag must fail in the same way, again without adding a body to the session.
  EXPECT_LT(Plate(0, 0, &plate), 0);
  EXPECT_EQ(static_cast<int>(SessionBodies().size()), before);
}

TEST_F(FlangeTools, ProfileGapIsTheDistanceOfTheNearestTopologyToTheEdge) {
  const TabPart tab = MakeTab();
  // The wire stands in the side plane y = 0, straight above the bottom edge at z = 0. Its lowest
  // points are z above that edge, so the gap is 0 for the first wire and 2 for the second.
  for (double z : {0.0, 2.0}) {
    const QZ_tag_t profile = kbt::PolylineWire({{0, 0, z}, {0, 0, z + 30}, {200, 0, z + 30}, {200, 0, z}});
    // Starting at -1 shows that a gap of 0 was written by the call and not merely left over.
    double gap = -1;
    ASSERT_TRUE(TWSMMeasureProfileGap(tab.edge, tab.side, profile, &gap)) << z;
    EXPECT_NEAR(gap, z, 1e-9);
  }
  // A first edge lying along the edge line itself.
  double along = -1;
  const QZ_tag_t onLine = kbt::PolylineWire({{0, 0, 0}, {200, 0, 0}, {200, 0, 30}});
  ASSERT_TRUE(TWSMMeasureProfileGap(tab.edge, tab.side, onLine, &along));
  EXPECT_NEAR(along, 0, 1e-9);
  double gap = -1;
  // With no edge the measurement fails, yet the output is still set: the -1 put in before the call
  // must come back as 0.
  EXPECT_FALSE(TWSMMeasureProfileGap(0, tab.side, FlangeProfile(), &gap));
  EXPECT_EQ(gap, 0.0);
}

TEST_F(FlangeTools, ProfilePlaneNormalTurnsToTheReference) {
  const QZ_tag_t profile = FlangeProfile();
  double n[3];
  const double up[3] = {0, 1, 0}, down[3] = {0, -1, 0};
  // This function returns 1 on success and 0 on failure, unlike the status calls around it, where
  // 0 is success.
  ASSERT_EQ(TWSMGetProfilePlaneNormal(n, up, &profile), 1);
  EXPECT_NEAR(n[1], 1, 1e-12);
  // The profile is the same and only the reference is reversed, so the sign of the normal comes
  // from the reference and not from the order of the wire's points.
  ASSERT_EQ(TWSMGetProfilePlaneNormal(n, down, &profile), 1);
  EXPECT_NEAR(n[1], -1, 1e-12);
  // A single straight edge lies in infinitely many planes, so it has no normal to return.
  const QZ_tag_t line = kbt::PolylineWire({{0, 0, 0}, {1, 0, 0}});
  EXPECT_EQ(TWSMGetProfilePlaneNormal(n, up, &line), 0);
}

// ---- offset ---------------------------------------------------------------------------------

struct OffsetResult {
  int status = 0;
  int edge = 0, side = 0, base = 0;
};

// The body goes in by address and may come back as another tag, so callers must read tab->body
// again after the call. A and B are the ends of the tab's bottom edge at y = 0.
OffsetResult Offset(TabPart *tab, const Points &profile, int code, double offset, int seg1 = 0, int seg2 = 0) {
  OffsetResult r;
  const double A[3] = {0, 0, 0}, B[3] = {200, 0, 0};
  r.status = TWSMOffsetFlangeBase(&tab->body, kbt::PolylineWire(profile), tab->edge, tab->side, A, B, 2.0, code, offset,
                                  &r.edge, &r.side, &r.base, 0, 0, 0, 0, seg1, seg2);
  return r;
}

// The ends at x = 0 and x = 200 match the ends of the tab's edge, so the slab runs over its whole
// length.
const Points kFullProfile = {{0, 2, 0}, {0, 2, 30}, {200, 2, 30}, {200, 2, 0}};

TEST_F(FlangeTools, OffsetAddsOrRemovesTheSlabAndFindsTheNewBase) {
  struct Case {
    int code;
    double offset, volume, edgeY;
  };
  // The slab is 200 x 3 x 2 = 1200. Code 2 adds it, giving 60000 + 1200 = 61200 with the edge at y
  // = -3; code 3 cuts it away, giving 58800 with the edge at y = 3.
  for (const Case &c : {Case{2, 3, 61200, -3}, Case{3, -3, 58800, 3}}) {
    TabPart tab = MakeTab();
    const OffsetResult r = Offset(&tab, kFullProfile, c.code, c.offset);
    ASSERT_GE(r.status, 0) << c.code;
    EXPECT_NEAR(kfix::Volume(tab.body), c.volume, 1e-6);
    ExpectBox(r.edge, {0, c.edgeY, 0, 200, c.edgeY, 0});
    ExpectBox(r.base, {0, std::min(c.edgeY, 150.0), 0, 200, 150, 0});
    ExpectBox(r.side, {0, c.edgeY, 0, 200, c.edgeY, 2});
  }
}

TEST_F(FlangeTools, NoOffsetChangesNothing) {
  TabPart tab = MakeTab();
  // The offset of 3 is not zero, so it is the code alone that turns the operation off. The edge
  // tag stays 0 because no new base is looked up.
  const OffsetResult r = Offset(&tab, kFullProfile, kTWSMOptionNone, 3);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.edge, 0);
  EXPECT_NEAR(kfix::Volume(tab.body), 60000, 1e-6);
}

TEST_F(FlangeTools, OffsetSlabEndsSnapOntoTheEdgeOnlyWithinThePullOut) {
  struct Case {
    double x0;       // the profile's first end
    int code;
    double edgeX0;   // the new base edge's start
  };
  // 2e-6 from the edge's end (within 1e-8) lands on it; 1e-6 does not; with code 1 an end inside
  // the edge is pulled out by 2e-6.
  for (const Case &c : {Case{-2e-6 + 5e-9, 2, 0.0}, Case{-1e-6, 2, -1e-6}, Case{20, 1, 20 - 2e-6}}) {
    TabPart tab = MakeTab();
    const double offset = c.code == 2 ? 3 : -3;
    const OffsetResult r = Offset(&tab, {{c.x0, 2, 0}, {c.x0, 2, 30}, {200, 2, 30}, {200, 2, 0}}, c.code, offset);
    ASSERT_GE(r.status, 0) << c.x0;
    const QZ_BOX_t box = ktest::Box(r.edge);
    // The tolerance of 1e-10 is far below the 1e-6 and 2e-6 being told apart; the usual 1e-6 would
    // let a wrong snap pass.
    EXPECT_NEAR(box.coord[0], c.edgeX0, 1e-10) << c.x0;
    // The far end already sits on the edge's end, so it must stay at 200 in all three cases, with
    // no pull-out even for code 1.
    EXPECT_NEAR(box.coord[3], 200, 1e-10) << c.x0;
  }
}

TEST_F(FlangeTools, OffsetSlabFacesCarryTheirPositionCodes) {
  TabPart tab = MakeTab();
  // The ids 31 and 32 differ so that a swap of the two ends shows: 31 must appear as the last word
  // at x = 0 and 32 at x = 200.
  const OffsetResult r = Offset(&tab, kFullProfile, 2, 3, 31, 32);
  ASSERT_GE(r.status, 0);
  struct Expect {
    int axis;
    double value;
    std::vector<int> words;
  };
  // The slab spans x 0..200, y -3..0, z 0..2; its face y = 0 is inside the part now.
  for (const Expect &e : {Expect{1, -3, {1, 1, 6, 118, 0}}, Expect{0, 0, {1, 1, 6, 116, 31}},
                          Expect{0, 200, {1, 1, 6, 117, 32}}}) {
    // The tab's own end faces share the planes x = 0 and x = 200 with the slab's ends, so the
    // faces on the plane are searched until one carries the record.
    bool found = false;
    for (QZ_tag_t face : kbt::FacesAt(tab.body, e.axis, e.value)) {
      std::vector<KrMBindDataRecord> records;
      ASSERT_EQ(KrMGetBindData(face, &records), 0);
      for (const auto &rec : records)
        if (rec.bindFunction == std::string("KrMFlangeOffsetBpFunc") && rec.words == e.words) found = true;
    }
    EXPECT_TRUE(found) << e.axis << " " << e.value;
  }
  // The inward code on a slab of its own.
  const QZ_tag_t slab = kbt::Block(10, 10, 10, 0, 0, 0);
  // The side normal is -y, so the block's face at y = 5 looks the opposite way and gets 119 where
  // the outward face gets 118.
  const double nS[3] = {0, -1, 0}, f[3] = {1, 0, 0};
  ASSERT_EQ(TWSMNameFlangeOffsetFaces(slab, nS, f, 0, slab, 0, 1, 2), 0);
  std::vector<KrMBindDataRecord> records;
  ASSERT_EQ(KrMGetBindData(kbt::FaceAt(slab, 1, 5), &records), 0);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].words, (std::vector<int>{1, 1, 6, 119, 0}));
  // The faces along z fit no row and get no record.
  ASSERT_EQ(KrMGetBindData(kbt::FaceAt(slab, 2, 10), &records), 0);
  // The vector still held the record of the previous face, so this also relies on the query
  // emptying it.
  EXPECT_TRUE(records.empty());
}

TEST_F(FlangeTools, OffsetRefusedByTheKernelReports547AsItsOwnCode) {
  TabPart tab = MakeTab();
  // Arms the next kernel boolean to fail with 547, which the offset must turn into its own status
  // instead of passing the number through.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean", 547), 0);
  const OffsetResult r = Offset(&tab, kFullProfile, 2, 3);
  // Disarmed before the volume is measured, so that a failure left unused cannot disturb later
  // kernel calls.
  QZ_TEST_clear_failures();
  EXPECT_EQ(r.status, static_cast<int>(0x807B0015u));
  EXPECT_NEAR(kfix::Volume(tab.body), 60000, 1e-6);
}

TEST_F(FlangeTools, OffsetOfAClosedProfileFails) {
  TabPart tab = MakeTab();
  // The last point repeats the first, which leaves no two open ends for the slab to span.
  const OffsetResult r = Offset(&tab, {{0, 2, 0}, {0, 2, 30}, {200, 2, 30}, {0, 2, 0}}, 2, 3);
  EXPECT_EQ(r.status, TW_E_FAIL);
  EXPECT_NEAR(kfix::Volume(tab.body), 60000, 1e-6);
}

}  // namespace

namespace {

TEST_F(FlangeTools, ToolsRefuseNonFiniteInputAndLeaveThePart) {
  TabPart tab = MakeTab();
  const double nan = std::nan("");
  // Each call below gets a single NaN coordinate among otherwise finite points and normals, so one
  // bad component must be enough for a refusal.
  double P1[3] = {20, nan, 0}, P2[3] = {180, 4, 0};
  const double A[3] = {0, 0, 0}, B[3] = {nan, 0, 0}, nP[3] = {0, nan, 0}, nS[3] = {0, -1, 0};
  // The tab is already counted here, while the two profiles are made later, inside the calls.
  const int before = static_cast<int>(SessionBodies().size());
  int plate = 0, edge = 0, side = 0, base = 0, c1 = 1, c2 = 1;
  TAG_LIST list, discards;
  EXPECT_EQ(TWSMCreateFlangePlateBody(FlangeProfile(), nP, nS, 0, 2.0, M_PI / 2, TWMathIdentityTmat(), 4.0, &plate, 0, 0,
                                      0),
            TW_E_INVALIDARG);
  EXPECT_EQ(TWSMOffsetFlangeBase(&tab.body, FlangeProfile(), tab.edge, tab.side, A, B, 2.0, 2, 3, &edge, &side, &base, 0,
                                 0, 0, 0, 0, 0),
            TW_E_INVALIDARG);
  EXPECT_EQ(TWSMCreateBendRelief(tab.body, tab.side, tab.bottom, P1, P2, 2.0, &c1, &c2, 51, 2, 1, 0, 0, 0, 2, &list,
                                 M_PI / 2, 0, 0, 0, 0, 0, 0, 0),
            TW_E_INVALIDARG);
  EXPECT_EQ(TWSMCreateBendReliefWire(tab.body, tab.side, tab.bottom, 0, 0, P1, P2, 2.0, &c1, &c2, 0, 2, 1, 0, 1, 2, &list,
                                     1, &discards, M_PI / 2, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0),
            TW_E_INVALIDARG);
  EXPECT_EQ(TWSMCreateEndCapsOnPlanarFace(tab.body, tab.bottom, tab.side, P1, P2, 2.0, 0, 54, &list, 0, 0),
            TW_E_INVALIDARG);
  // The relief and end cap calls share these lists, so a sum of 0 shows that none of them reported
  // an entity before refusing.
  EXPECT_EQ(list.valid_count() + discards.valid_count(), 0);
  EXPECT_NEAR(kfix::Volume(tab.body), 60000, 1e-6);
  EXPECT_EQ(static_cast<int>(SessionBodies().size()), before + 2);  // only the two profiles made here
}

}  // namespace

}  // namespace flange_plate_offset_test
