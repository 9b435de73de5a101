// Changing a bend's angle through the export on the 50/30 bracket (flange x -48..0, bend of inner
// radius 1 and thickness 1 about x = 0, z = 2, flange up to z = 30, width 20): opening cuts the
// bend at the new angle and unbends the far part, closing makes a strip of the far flange a bend.
// Either way the sheet keeps its developed length, so the volume and the later flat do not change.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bend_edit_fixtures.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "kernelaccess/face_normals.h"
#include "sheetmetal_fixtures.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"
#include "base/kernel_array.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/sm_id_array.h"
#include "unfold/change_bend_angle.h"

namespace change_bend_angle_test {

namespace {

constexpr double kPi = 3.141592653589793;
const double kBracketVolume = 20 * (76 + 0.75 * kPi);

// The normals of the large planar faces of the far leg (the near one's are along z).
std::vector<std::vector<double>> FarLegNormals(QZ_tag_t body) {
  std::vector<std::vector<double>> normals;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    double p[3], n[3];
    if (TWGetFaceMidPointAndNormal(f, p, n) != 0 || std::fabs(n[1]) > 0.5 || std::fabs(n[2]) > 0.99) continue;
    if (kbt::Area(f) > 20 * 20) normals.push_back({n[0], n[1], n[2]});
  }
  return normals;
}

TEST(ChangeBendAngle, OpensAndClosesKeepingTheDevelopedLength) {
  struct Case {
    const char *name;
    double degrees;
  };
  for (const Case &c : {Case{"open to 100", 100}, Case{"close to 80", 80}}) {
    SCOPED_TRACE(c.name);
    const smfix::LBracket l = smfix::MakeLBracket(48, 28, 20);
    const int32_t bends[1] = {l.outerBend};
    ASSERT_EQ(ZB_api_ChangeBendAngle(l.body, l.outerFlat1, 1.0, c.degrees * kPi / 180, bends, 1, 0, 0), 0);
    kfix::ExpectValid(l.body);
    EXPECT_NEAR(kfix::Volume(l.body), kBracketVolume, 1e-6);
    const std::vector<std::vector<double>> normals = FarLegNormals(l.body);
    EXPECT_FALSE(normals.empty());
    // The far leg leans |90 - new angle| degrees from the vertical.
    for (const auto &n : normals) EXPECT_NEAR(std::fabs(n[0]), std::cos((c.degrees - 90) * kPi / 180), 1e-8);
    EXPECT_NEAR(bendfix::FlatLength(l.body, l.outerFlat1), bendfix::kBracketFlatLength, 1e-6);
  }
}

TEST(ChangeBendAngle, BadRequestsFailAndLeaveThePartAsItWas) {
  const smfix::LBracket l = smfix::MakeLBracket(48, 28, 20);
  const int32_t bend[1] = {l.outerBend}, flat[1] = {static_cast<int32_t>(l.outerFlat2)};
  struct Case {
    const char *name;
    double thickness, angle;
    const int32_t *bends;
  };
  for (const Case &c : {Case{"NaN angle", 1.0, std::nan(""), bend}, Case{"no thickness", 0.0, 1.9, bend},
                        Case{"a flat face listed", 1.0, 1.9, flat}}) {
    SCOPED_TRACE(c.name);
    const snap::Part before = snap::Take(l.body);
    EXPECT_EQ(ZB_api_ChangeBendAngle(l.body, l.outerFlat1, c.thickness, c.angle, c.bends, 1, 0, 0), 900);
    EXPECT_EQ(snap::Diff(before, snap::Take(l.body)), "");
  }
}

// A bare stationary face gets the reference-thickness marker; when it cannot, the edit fails
// instead of answering success with nothing done.
TEST(ChangeBendAngle, AStationaryFaceThatCannotBeMarkedFailsTheEdit) {
  const smfix::LBracket l = smfix::MakeLBracket(48, 28, 20);
  TAG_LIST bends;
  bends.add(l.outerBend);
  int body = l.body, slot = 0, warning = 0;
  ASSERT_EQ(QZ_TEST_fail_next("QZ_ATTRIB_create_empty", QZ_ERROR_bad_argument), 0);
  const PartOutcome result = TWSMChangeBendAngle(
      nullptr, {.body = &body, .stationaryEntity = l.end1, .bends = &bends, .thickness = 1.0, .angle = 2.0,
                .namingFeatureId = 0, .namingFlag = 0, .resultSlot = &slot, .computeVersion = 1,
                .warning = &warning, .featureType = 132});
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  EXPECT_EQ(result.GetStatus(), static_cast<int>(0x80004005));
  EXPECT_EQ(bendfix::CylinderRadii(l.body), (std::vector<double>{1, 2}));
  EXPECT_NEAR(kfix::Volume(l.body), kBracketVolume, 1e-6);
}

// The faces given a new id pair keep one face-and-bend attribute each, with the new ids crossed
// between the layers: an old attribute left beside it would keep the old id.
TEST(ChangeBendAngle, NewIdPairReplacesTheOldAttribute) {
  const smfix::LBracket l = smfix::MakeLBracket(48, 28, 20);
  TAG_LIST outer, inner;
  outer.add(l.outerBend);
  inner.add(l.innerBend);
  TWSMID before{};
  ASSERT_EQ(TWSMGetSMID(l.outerBend, &before), 0);
  ASSERT_EQ(TWSMGiveFacesNewSMIDPair(outer, inner), 0);
  TWSMID own{}, other{}, innerOwn{}, innerOther{};
  ASSERT_EQ(TWSMGetSMID(l.outerBend, &own), 0);
  ASSERT_EQ(TWSMGetOtherLayerSMID(l.outerBend, &other), 0);
  ASSERT_EQ(TWSMGetSMID(l.innerBend, &innerOwn), 0);
  ASSERT_EQ(TWSMGetOtherLayerSMID(l.innerBend, &innerOther), 0);
  EXPECT_FALSE(TWSMIsSameSMID(&own, &before));
  EXPECT_TRUE(TWSMIsSameSMID(&own, &innerOther));
  EXPECT_TRUE(TWSMIsSameSMID(&other, &innerOwn));
  for (QZ_tag_t f : {l.outerBend, l.innerBend}) {
    int n = 0;
    TWKernelArray<QZ_tag_t> attributes;
    ASSERT_EQ(QZ_ENTITY_ask_attribs(f, TWGetSMFABAttributeDef(), &n, attributes.out()), 0);
    EXPECT_EQ(n, 1);
  }
}

// One flange of the tray a host builds (a 200 x 150 tab, four flanges of height 40, R 2, T 2)
// opened and closed by 10 degrees: the volume stays, and the later flat is the plain tray's.
TEST(ChangeBendAngle, OneFlangeOfTheTray) {
  const double r = 2, t = 2, height = 40, leg = height - (r + t), allowance = (r + 0.5 * t) * kPi / 2;
  for (double degrees : {100.0, 80.0}) {
    SCOPED_TRACE(degrees);
    smparts::FlangedTray tray = smparts::MakeFlangedTray(r, t, height, 0.5);
    ASSERT_EQ(tray.status, 0);
    ASSERT_EQ(tray.bends.size(), 4u);
    const double volume = kfix::Volume(tray.body);
    const int32_t bend[1] = {static_cast<int32_t>(tray.bends[0])};
    ASSERT_EQ(ZB_api_ChangeBendAngle(tray.body, tray.bottom, t, degrees * kPi / 180, bend, 1, 0, 0), 0);
    EXPECT_NEAR(kfix::Volume(tray.body), volume, 1e-6);
    std::vector<int32_t> bends;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, tray.body)) {
      int attribute = 0, props = 0;
      if (TWSMHasSMBendAttribute(f, &attribute) && TWSMFABAttrGetProps(&attribute, &props) == 0 && (props & 0x4))
        bends.push_back(f);
    }
    ASSERT_EQ(ZB_api_unbend(tray.body, tray.bottom, t, bends.data(), static_cast<uint32_t>(bends.size()), 4, 1, 0, 0),
              0);
    const QZ_BOX_t box = ktest::Box(tray.body);
    EXPECT_NEAR(box.coord[3] - box.coord[0], 200 + 2 * (leg + allowance), 1e-5);
    EXPECT_NEAR(box.coord[4] - box.coord[1], 150 + 2 * (leg + allowance), 1e-5);
    EXPECT_NEAR(box.coord[5] - box.coord[2], t, 1e-9);
  }
}

}  // namespace

}  // namespace change_bend_angle_test
