// Bend-angle edits of the 50/30 bracket, measured on the edited solid and on its later flat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bend_edit_fixtures.h"
#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"
#include "unfold/bend_angle_edit.h"

namespace bend_angle_edit_test {

namespace {

constexpr double kPi = 3.141592653589793;

smfix::LBracket Bracket() { return smfix::MakeLBracket(48, 28, 20); }

// The normal of the body's planar face of largest area whose normal is not the y axis and which
// lies on the far side of the bend (x > 0.5): the 30 leg's outer or inner face.
std::vector<std::vector<double>> FarLegNormals(QZ_tag_t body) {
  std::vector<std::vector<double>> normals;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    double p[3], n[3];
    if (TWGetFaceMidPointAndNormal(f, p, n) != 0 || std::fabs(n[1]) > 0.5 || p[0] < 3) continue;
    if (kbt::Area(f) > 20 * 20) normals.push_back({n[0], n[1], n[2]});
  }
  return normals;
}

TEST(DirectAngleEdit, OpensTheBendKeepingItsNeutralArcAndTheFlatLength) {
  const smfix::LBracket l = Bracket();
  const int32_t bends[1] = {l.outerBend};
  ASSERT_EQ(ZB_api_DirectAngleEdit(l.body, l.outerFlat1, 1.0, 100 * kPi / 180, bends, 1, 0, 0), 0);
  kfix::ExpectValid(l.body);
  // Rn' = 1.5 * 90 / 80 = 1.6875, the inner and outer faces T/2 either side.
  const std::vector<double> radii = bendfix::CylinderRadii(l.body);
  ASSERT_EQ(radii.size(), 2u);
  EXPECT_NEAR(radii[0], 1.1875, 1e-8);
  EXPECT_NEAR(radii[1], 2.1875, 1e-8);
  // The far leg now leans 10 degrees back from the vertical.
  for (const auto &n : FarLegNormals(l.body)) EXPECT_NEAR(std::fabs(n[0]), std::cos(10 * kPi / 180), 1e-8);
  EXPECT_NEAR(kfix::Volume(l.body), 20 * (76 + 0.75 * kPi), 1e-6);
  // The side faces of the bend zone merged back into the legs': ten faces, as before.
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, l.body).size(), 10u);
  EXPECT_NEAR(bendfix::FlatLength(l.body, l.outerFlat1), bendfix::kBracketFlatLength, 1e-6);
}

// The caller's compute version is not used: version 1 is what every call runs.
TEST(DirectAngleEdit, AnyComputeVersionGivesTheSameSolid) {
  const smfix::LBracket a = Bracket(), b = Bracket();
  const int32_t bendsA[1] = {a.outerBend}, bendsB[1] = {b.outerBend};
  ASSERT_EQ(ZB_api_DirectAngleEdit(a.body, a.outerFlat1, 1.0, 1.9, bendsA, 1, 1, 0), 0);
  ASSERT_EQ(ZB_api_DirectAngleEdit(b.body, b.outerFlat1, 1.0, 1.9, bendsB, 1, 7, 0), 0);
  EXPECT_EQ(bendfix::CylinderRadii(a.body), bendfix::CylinderRadii(b.body));
  const QZ_BOX_t boxA = ktest::Box(a.body), boxB = ktest::Box(b.body);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(boxA.coord[i], boxB.coord[i], 1e-12) << i;
}

// Flat is the end of the edit's range: no cylinder is left and the bend faces are marked flat.
TEST(DirectAngleEdit, AFlatRequestLaysTheLegsInOnePlane) {
  const smfix::LBracket l = Bracket();
  const TWSMID bendId = foldfix::IdOf(l.outerBend);
  const int32_t bends[1] = {l.outerBend};
  ASSERT_EQ(ZB_api_DirectAngleEdit(l.body, l.outerFlat1, 1.0, kPi, bends, 1, 0, 0), 0);
  EXPECT_TRUE(bendfix::CylinderRadii(l.body).empty());
  const QZ_BOX_t box = ktest::Box(l.body);
  EXPECT_NEAR(box.coord[3] - box.coord[0], bendfix::kBracketFlatLength, 1e-6);
  EXPECT_NEAR(box.coord[5] - box.coord[2], 1, 1e-6);
  TAG_LIST flat;
  ASSERT_TRUE(TWSMConvertIDtoFace(l.body, bendId, &flat));
  ASSERT_GT(flat.valid_count(), 0);
  for (QZ_tag_t f : flat.to_vector()) EXPECT_NE(foldfix::PropsOf(f) & TWSMFABPropUnfolded, 0) << f;
}

TEST(DirectAngleEdit, TheBendsOwnAngleLeavesThePartUntouched) {
  const smfix::LBracket l = Bracket();
  const snap::Part before = snap::Take(l.body);
  const int32_t bends[1] = {l.outerBend};
  const TWTmat far = foldfix::TmatOf(l.outerFlat2);
  ASSERT_EQ(ZB_api_DirectAngleEdit(l.body, l.outerFlat1, 1.0, kPi / 2 + 1e-9, bends, 1, 0, 0), 0);
  // The export names the result; the topology, its tags and the sheet-metal state stay.
  const snap::Part after = snap::Take(l.body);
  EXPECT_EQ(after.faces, before.faces);
  EXPECT_EQ(after.edges, before.edges);
  EXPECT_EQ(after.volume, before.volume);
  EXPECT_EQ(bendfix::CylinderRadii(l.body), (std::vector<double>{1, 2}));
  EXPECT_TRUE(foldfix::TmatsNear(foldfix::TmatOf(l.outerFlat2), far));
}

TEST(DirectAngleEdit, BadRequestsFailAndLeaveThePartAsItWas) {
  const smfix::LBracket l = Bracket();
  const snap::Part before = snap::Take(l.body);
  const int32_t bend[1] = {l.outerBend}, dead[1] = {l.outerBend + 100000};
  const struct {
    const char *name;
    const int32_t *bends;
    double thickness, angle;
  } cases[] = {{"dead bend", dead, 1.0, 2.0}, {"NaN angle", bend, 1.0, std::nan("")}, {"zero thickness", bend, 0, 2.0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ZB_api_DirectAngleEdit(l.body, l.outerFlat1, c.thickness, c.angle, c.bends, 1, 0, 0), 900);
    EXPECT_EQ(snap::Diff(before, snap::Take(l.body)), "");
  }
}

// A bare stationary face gets the reference-thickness marker; when it cannot, the edit fails
// instead of answering success with nothing done.
TEST(DirectAngleEdit, AStationaryFaceThatCannotBeMarkedFailsTheEdit) {
  const smfix::LBracket l = Bracket();
  PartOutcome outcome;
  TAG_LIST bends;
  bends.add(l.outerBend);
  int body = l.body, slot = 0, warning = 0;
  ASSERT_EQ(QZ_TEST_fail_next("QZ_ATTRIB_create_empty", QZ_ERROR_bad_argument), 0);
  const PartOutcome result = TWSMDirectAngleEdit(
      &outcome, {.body = &body, .stationaryEntity = l.end1, .bends = &bends, .thickness = 1.0, .angle = 2.0,
                 .namingFeatureId = 0, .namingFlag = 0, .resultSlot = &slot, .computeVersion = 1,
                 .warning = &warning, .featureType = 132});
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  EXPECT_EQ(result.GetStatus(), static_cast<int>(0x80004005));
  EXPECT_EQ(outcome.GetStatus(), static_cast<int>(0x80004005));
  EXPECT_EQ(bendfix::CylinderRadii(l.body), (std::vector<double>{1, 2}));
}

// A developed strip with no stored angle has no present angle to keep the arc length of.
TEST(DirectAngleEdit, ABendWhoseAngleCannotBeMeasuredFailsTheEdit) {
  const smfix::LBracket l = smfix::MakeDevelopedLBracket();
  for (QZ_tag_t bend : {l.outerBend, l.innerBend}) {
    int attribute = 0;
    ASSERT_TRUE(TWGetSMBendAttributeTag(bend, &attribute));
    ASSERT_EQ(TWSMFABAttrSetBendAngle(&attribute, 0, 1), 0);
  }
  PartOutcome outcome;
  TAG_LIST bends;
  bends.add(l.outerBend);
  int body = l.body, slot = 0, warning = 0;
  const PartOutcome result = TWSMDirectAngleEdit(
      &outcome, {.body = &body, .stationaryEntity = l.outerFlat1, .bends = &bends, .thickness = 1.0, .angle = 2.0,
                 .namingFeatureId = 0, .namingFlag = 0, .resultSlot = &slot, .computeVersion = 1,
                 .warning = &warning, .featureType = 132});
  EXPECT_EQ(result.GetStatus(), static_cast<int>(0x80004005));
}

}  // namespace

}  // namespace bend_angle_edit_test
