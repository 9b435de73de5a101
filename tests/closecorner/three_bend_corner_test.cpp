// Channel C's three-bend corner (see channel_c.h): the control's reading of the corner from the
// outer and the inner arc of the wall bend's end face, the dividing sheet and the extensions
// measured to it, and the close-corner driver's choice of control.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include "base/common.h"
#include "channel_c.h"
#include "closecorner/close_corner_driver.h"
#include "closecorner/three_bend_corner_control.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/name_pairs.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/face_edge_relations.h"
#include "moniker/sync_data.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace three_bend_corner_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kChannelVolume = 22656 + 588 * kPi;

void ExpectPoint(const TWPoint3 &p, double x, double y, double z, double tol = 1e-9) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

void ExpectDirection(const TWDirection3 &d, double x, double y, double z) {
  EXPECT_NEAR(d.x, x, 1e-9);
  EXPECT_NEAR(d.y, y, 1e-9);
  EXPECT_NEAR(d.z, z, 1e-9);
}

class ThreeBendCorner : public channelc::ChannelCTest {
 protected:
  TWSMCornerControl3Args Args(QZ_tag_t edge, int treatment) const {
    return {.owner = 5, .body = c_.body, .cornerEdge = edge, .closureCode = 103, .thickness = 2,
            .treatmentCode = treatment, .diameter = 3, .bindOwnerId = 9, .version = 7};
  }
  // Close from the outer arc with the option set.
  [[nodiscard]] int CloseWithOption(int treatment, int *status = nullptr) {
    TAG_LIST edges;
    edges.add(c_.outerArc);
    TWSMCloseCornerParams params;
    params.Thickness = 2;
    params.TreatmentCode = treatment;
    params.Version = 7;
    params.Option = 1;
    params.Status = status;
    const int result = TWSMCloseCorners(5, c_.body, &edges, params);
    edgesLeft_ = edges.valid_count();
    return result;
  }
  // A control on the outer arc, set up, that fills the record (marked -1 until it does).
  std::unique_ptr<CCloseCornerControl_3> Recording(int treatment, int sync, TWSMGRLFaceSets *record) const {
    record->CornerCode = -1;
    TWSMCornerControl3Args args = Args(c_.outerArc, treatment);
    args.syncMode = sync;
    args.mapOut = record;
    auto c = std::make_unique<CCloseCornerControl_3>(args);
    EXPECT_EQ(c->SetupDataMemberThroughCornerEdge(), 0);
    return c;
  }
  int edgesLeft_ = 0;
};

// Each vertex tag of the body with its place.
std::vector<std::pair<QZ_tag_t, TWPoint3>> VertexPlaces(QZ_tag_t body) {
  std::vector<std::pair<QZ_tag_t, TWPoint3>> places;
  for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, body)) {
    QZ_tag_t point = 0;
    QZ_POINT_sf_t sf{};
    if (QZ_VERTEX_ask_point(v, &point) || QZ_POINT_ask(point, &sf)) continue;
    places.push_back({v, {sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]}});
  }
  return places;
}

TEST_F(ThreeBendCorner, ChannelIsOneSolidOfTheSummedVolume) {
  EXPECT_NEAR(kfix::Volume(c_.body), kChannelVolume, 1e-6 * kChannelVolume);
}

// From the outer arc: the layer-1 bends (the finder reads flange B's bend, across the z = 4 end,
// first), flanges, corner vertices and the end faces split at the thickness, so each flange
// keeps one end face of its own.
TEST_F(ThreeBendCorner, SetUpFromTheOuterArc) {
  CCloseCornerControl_3 c(Args(c_.outerArc, 106));
  ASSERT_EQ(c.SetupDataMemberThroughCornerEdge(), 0);
  EXPECT_EQ(c.BendA, c_.bendB1);
  EXPECT_EQ(c.BendB, c_.bendA1);
  EXPECT_EQ(c.BaseFace, c_.wallOuter);
  EXPECT_EQ(c.FlangeA, c_.flangeB1);
  EXPECT_EQ(c.FlangeB, c_.flangeA1);
  EXPECT_NE(c.BaseFaceIsOuter, 0);
  EXPECT_EQ(c.SharpBend, 0);
  EXPECT_NEAR(c.RadiusA, 2, 1e-12);
  EXPECT_NEAR(c.NeutralFactor, 0.5, 1e-12);
  EXPECT_NEAR(c.CornerAngle, kPi / 2, 1e-9);
  ExpectDirection(c.DirA, 0, 0, -1);
  ExpectDirection(c.DirB, 0, 1, 0);
  ExpectPoint(c.VertexPointA, 100, 64, 4);
  ExpectPoint(c.VertexPointB, 100, 60, 0);
  ExpectPoint(c.EndPointA, 102, 66, 4);
  ExpectPoint(c.EndPointB, 102, 60, -2);
  ASSERT_EQ(c.FlangeEndFacesA.valid_count(), 1);
  ASSERT_EQ(c.FlangeEndFacesB.valid_count(), 1);
  // The end faces are the bends' own, cut off from the flanges' ends at the thickness.
  QZ_BOX_t box{};
  ASSERT_EQ(QZ_TOPOL_find_box(c.EndFaceB, &box), 0);
  EXPECT_NEAR(box.coord[3], 104, 1e-9);
  EXPECT_NEAR(box.coord[2], -2, 1e-9);
  ASSERT_EQ(QZ_TOPOL_find_box(c.FlangeEndFacesB.to_vector().front(), &box), 0);
  EXPECT_NEAR(box.coord[0], 102, 1e-9);
  EXPECT_NEAR(box.coord[5], -2, 1e-9);
  ASSERT_EQ(QZ_TOPOL_find_box(c.FlangeEndFacesA.to_vector().front(), &box), 0);
  EXPECT_NEAR(box.coord[1], 66, 1e-9);
  EXPECT_NEAR(box.coord[4], 84, 1e-9);
  EXPECT_NEAR(kfix::Volume(c_.body), kChannelVolume, 1e-6 * kChannelVolume);
}

TEST_F(ThreeBendCorner, SetUpFromTheInnerArcReadsTheOtherLayer) {
  CCloseCornerControl_3 c(Args(c_.innerArc, 106));
  ASSERT_EQ(c.SetupDataMemberThroughCornerEdge(), 0);
  EXPECT_EQ(c.BaseFace, c_.wallInner);
  EXPECT_EQ(c.BendA, c_.bendB2);
  EXPECT_EQ(c.BendB, c_.bendA2);
  EXPECT_EQ(c.BaseFaceIsOuter, 0);
  ExpectPoint(c.VertexPointA, 100, 62, 4);
  ExpectPoint(c.VertexPointB, 100, 60, 2);
}

// Option set: the extensions are measured (to the sheet y + z = 64 from the points one thickness
// inside the bends, 2e-5 short), nothing moves, the end faces are named and their bend edges
// take role 6.
TEST_F(ThreeBendCorner, OptionNamesTheEndFacesAndMovesNothing) {
  CCloseCornerControl_3 c(Args(c_.outerArc, 106));
  ASSERT_EQ(c.SetupDataMemberThroughCornerEdge(), 0);
  c.SetControlOption(1);
  ASSERT_EQ(c.BuildCornerBodies(), 0);
  EXPECT_NEAR(c.ExtensionA, 6 - 2e-5, 1e-9);
  EXPECT_NEAR(c.ExtensionB, 6 - 2e-5, 1e-9);
  double n[3];
  ASSERT_TRUE(TWGetFaceNormalAtPoint(c.DividingFace, nullptr, n));
  EXPECT_NEAR(std::fabs(n[1]), std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(n[1] * n[2], 0.5, 1e-9);
  const int endFaces[2] = {c.EndFaceA, c.EndFaceB}, bends[2] = {c.BendA, c.BendB};
  for (int k = 0; k < 2; ++k) {
    std::vector<KrMBindDataRecord> records;
    ASSERT_EQ(KrMGetBindData(endFaces[k], &records), 0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].bindFunction, "KrMCloseCornerBpFun");
    EXPECT_EQ(records[0].words[3], 601);
    int edge = 0, role = 0;
    ASSERT_EQ(TWSMFindCommonEdgeOfFaces(bends[k], endFaces[k], &edge), 0);
    ASSERT_TRUE(TWSMHasCloseCornerAttribute(edge, &role));
    EXPECT_EQ(role, 6);
  }
  EXPECT_NEAR(kfix::Volume(c_.body), kChannelVolume, 1e-6 * kChannelVolume);
}

// On the inner layer the extensions run from the bends' end points themselves.
TEST_F(ThreeBendCorner, InnerCornerMeasuresFromTheEndPoints) {
  CCloseCornerControl_3 c(Args(c_.innerArc, 106));
  ASSERT_EQ(c.SetupDataMemberThroughCornerEdge(), 0);
  c.SetControlOption(1);
  ASSERT_EQ(c.BuildCornerBodies(), 0);
  // The inner arc's mid point also lies on y + z = 64.
  ExpectPoint(c.EndPointA, 104, 66, 4);
  ExpectPoint(c.EndPointB, 104, 60, -2);
  EXPECT_NEAR(c.ExtensionA, 6 - 2e-5, 1e-9);
  EXPECT_NEAR(c.ExtensionB, 6 - 2e-5, 1e-9);
}

// The inner-layer corner's treatment 105 keeps the status word; 106 sets 2171.
TEST_F(ThreeBendCorner, InnerCornerStatusWord) {
  for (int treatment : {105, 106}) {
    CCloseCornerControl_3 c(Args(c_.innerArc, treatment));
    ASSERT_EQ(c.SetupDataMemberThroughCornerEdge(), 0);
    (void)c.ApplyCornerTreatment();  // the word is set whatever the treatment's own outcome
    EXPECT_EQ(c.GetControlStatus(), treatment == 106 ? 2171 : 0) << treatment;
  }
}

}  // namespace

namespace {

// A curved first corner edge goes to the three-bend control: with the option set and no
// treatment step (44) the driver only names the end faces, leaving the list holding the body's
// edges.
TEST_F(ThreeBendCorner, DriverTakesACurvedCornerEdgeToTheThreeBendControl) {
  int status = 7;  // the word a corner before this one left
  ASSERT_EQ(CloseWithOption(44, &status), 0);
  EXPECT_EQ(status, 7);
  EXPECT_EQ(edgesLeft_, static_cast<int>(kfix::Ask(QZ_BODY_ask_edges, c_.body).size()));
  int named = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, c_.body)) {
    std::vector<KrMBindDataRecord> records;
    if (KrMGetBindData(f, &records) == 0 && !records.empty()) ++named;
  }
  EXPECT_EQ(named, 2);
  EXPECT_NEAR(kfix::Volume(c_.body), kChannelVolume, 1e-6 * kChannelVolume);
}

}  // namespace

namespace {

// The control's flange A (flange B of the channel) given flange A's bend as its other layer, which
// shares an edge with the control's flange B: the flanges count as crashed and the set-up stops
// with 0x80070057 before it changes anything.
TEST_F(ThreeBendCorner, CrashedFlangesStopTheSetUp) {
  ZB_SheetMetalId bendA{};
  ASSERT_EQ(ZB_api_FABAttrGetId(static_cast<int32_t>(c_.bendA1), &bendA), 0);
  ASSERT_EQ(ZB_api_FABAttrSetOtherId(static_cast<int32_t>(c_.flangeB1), bendA), 0);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, c_.body).size();
  CCloseCornerControl_3 c(Args(c_.outerArc, 106));
  EXPECT_EQ(c.SetupDataMemberThroughCornerEdge(), TW_E_INVALIDARG);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, c_.body).size(), faces);
  EXPECT_EQ(c.EndFaceA, 0);
}

}  // namespace

namespace {

// The relief's size step: a half diameter inside the band above its middle grows to the band's
// top, dmax + 1e-8 with dmax = 3 pi / 4 sqrt 10 on both sides of channel C, and the relief cuts.
TEST_F(ThreeBendCorner, ReliefSizeTakesTheTopOfTheBand) {
  const double dmax = 3 * kPi / 4 * std::sqrt(10.0);
  TWSMCornerControl3Args args = Args(c_.outerArc, 107);
  args.diameter = 2 * 0.9 * dmax;
  CCloseCornerControl_3 c(args);
  ASSERT_EQ(c.SetupDataMemberThroughCornerEdge(), 0);
  (void)c.ApplyCircularRelief();  // the size is settled before any cut is tried
  EXPECT_EQ(c.ReliefCut, 1);
  EXPECT_NEAR(c.Diameter, 2 * (dmax + 1e-8), 1e-9);
}

// The corner cone needs two bend-end (role 6) edges at the corner edge; without them nothing is cut.
TEST_F(ThreeBendCorner, ConeWithoutTwoBendEndEdgesIsRefused) {
  CCloseCornerControl_3 c(Args(c_.outerArc, 107));
  ASSERT_EQ(c.SetupDataMemberThroughCornerEdge(), 0);
  const double volume = kfix::Volume(c_.body);
  EXPECT_EQ(c.CutReliefCone(), TW_E_FAIL);
  EXPECT_NEAR(kfix::Volume(c_.body), volume, 1e-9 * volume);
}

}  // namespace

namespace {

// In history-free mode the control lists the corner's faces for the host: the three bends with
// their other-layer faces in the last three sets and, for an open corner, the thickness faces at
// the corner one per set; a corner that is not open (here none closed yet) lists its role-8 faces
// in the first set. Outside history-free mode the record stays as it was.
TEST_F(ThreeBendCorner, HistoryFreeRecordOfTheCornerFaces) {
  const QZ_tag_t endA = smparts::PlaneFace(c_.body, 1, 60), endB = smparts::PlaneFace(c_.body, 2, 4),
                 wallEnd = smparts::PlaneFace(c_.body, 0, 100);
  for (const auto &[treatment, sync, open] : {std::tuple{105, 1, true}, std::tuple{44, 1, true},
                                              std::tuple{106, 1, false}, std::tuple{105, 0, false}}) {
    SCOPED_TRACE(treatment);
    TWSMGRLFaceSets record;
    const std::unique_ptr<CCloseCornerControl_3> control = Recording(treatment, sync, &record);
    CCloseCornerControl_3 &c = *control;
    ASSERT_EQ(c.FillThreeBendFaceSets(), 0);
    if (!sync) {
      EXPECT_EQ(record.CornerCode, -1);
      EXPECT_TRUE(record.FaceSet6.empty());
      continue;
    }
    EXPECT_EQ(record.CornerCode, 103);
    EXPECT_EQ(record.Kind, 2);
    EXPECT_EQ(record.FaceSet6, (TWSMFaceSet{c.BendA, c.BendA == c_.bendB1 ? c_.bendB2 : c_.bendA2}));
    EXPECT_EQ(record.FaceSet7, (TWSMFaceSet{c.BendB, c.BendB == c_.bendB1 ? c_.bendB2 : c_.bendA2}));
    EXPECT_EQ(record.FaceSet8, (TWSMFaceSet{c_.wallOuter, c_.wallInner}));
    if (open) {
      TWSMFaceSet ends = record.FaceSet0;
      ends.insert(record.FaceSet1.begin(), record.FaceSet1.end());
      EXPECT_EQ(record.FaceSet0.size(), 1u);
      EXPECT_EQ(record.FaceSet1.size(), 1u);
      EXPECT_EQ(ends, (TWSMFaceSet{endA, endB}));
      EXPECT_EQ(record.FaceSet2, TWSMFaceSet{wallEnd});
    } else {
      EXPECT_TRUE(record.FaceSet0.empty());
      EXPECT_TRUE(record.FaceSet2.empty());
    }
  }
}

// The end-face record: the third bend with its other layer, the corner's thickness face for an
// open corner only, each flange's first end face, then the two bends as the base class lists
// them. Outside history-free mode the record stays as it was.
TEST_F(ThreeBendCorner, HistoryFreeRecordOfTheEndFaces) {
  const QZ_tag_t wallEnd = smparts::PlaneFace(c_.body, 0, 100);
  for (const auto &[treatment, sync] : {std::tuple{105, 1}, std::tuple{106, 1}, std::tuple{105, 0}}) {
    SCOPED_TRACE(testing::Message() << treatment << " sync " << sync);
    TWSMGRLFaceSets record;
    const std::unique_ptr<CCloseCornerControl_3> control = Recording(treatment, sync, &record);
    CCloseCornerControl_3 &c = *control;
    ASSERT_EQ(c.FillEndFaceSets(), 0);
    if (!sync) {
      EXPECT_EQ(record.CornerCode, -1);
      EXPECT_TRUE(record.FaceSet8.empty() && record.FaceSet3.empty() && record.FaceSet6.empty());
      continue;
    }
    EXPECT_EQ(record.CornerCode, 103);
    EXPECT_EQ(record.FaceSet8, (TWSMFaceSet{c_.wallOuter, c_.wallInner}));
    EXPECT_EQ(record.FaceSet2, treatment == 105 ? TWSMFaceSet{wallEnd} : TWSMFaceSet{});
    EXPECT_EQ(record.FaceSet3, TWSMFaceSet{c.FlangeEndFacesA.to_vector().front()});
    EXPECT_EQ(record.FaceSet4, TWSMFaceSet{c.FlangeEndFacesB.to_vector().front()});
    EXPECT_EQ(record.FaceSet6, (TWSMFaceSet{c_.bendB1, c_.bendB2}));
    EXPECT_EQ(record.FaceSet7, (TWSMFaceSet{c_.bendA1, c_.bendA2}));
    EXPECT_TRUE(record.FaceSet0.empty() && record.FaceSet1.empty());
  }
}

// A relief is cut only from a corner size of four thicknesses up.
TEST_F(ThreeBendCorner, ReliefCutFromFourThicknesses) {
  for (const auto &[diameter, cut] : {std::pair{8.0, 1}, std::pair{7.999, 0}, std::pair{12.0, 1}, std::pair{0.0, 0}}) {
    TWSMCornerControl3Args args = Args(c_.outerArc, 107);
    args.diameter = diameter;
    CCloseCornerControl_3 c(args);
    c.ReliefCut = 1 - cut;
    EXPECT_EQ(c.UpdateReliefCut(), 0);
    EXPECT_EQ(c.ReliefCut, cut) << diameter;
  }
}

}  // namespace

namespace {

// With the option set nothing moves, and 106 closes the corner across the flange ends: the end
// faces and the corner's thickness face become one planar corner face through the flanges' four
// outer end corners (the plane y - z = 62) and two fitted side faces, all role 8, the new faces
// named 601 into the third set; the solid gains the wedge between the flange ends.
TEST_F(ThreeBendCorner, ClosedAcrossTheFlangeEndsWithTheOptionSet) {
  const auto before = VertexPlaces(c_.body);
  QZ_BOX_t boxBefore{};
  ASSERT_EQ(QZ_TOPOL_find_box(c_.body, &boxBefore), 0);
  ASSERT_EQ(CloseWithOption(106), 0);
  // Only faces change: every vertex keeps its tag and its place, and none is added.
  const auto after = VertexPlaces(c_.body);
  ASSERT_EQ(after.size(), before.size());
  for (const auto &[v, p] : before) {
    const auto kept = std::find_if(after.begin(), after.end(), [v = v](const auto &e) { return e.first == v; });
    ASSERT_NE(kept, after.end()) << v;
    ExpectPoint(kept->second, p.x, p.y, p.z);
  }
  QZ_BOX_t boxAfter{};
  ASSERT_EQ(QZ_TOPOL_find_box(c_.body, &boxAfter), 0);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(boxAfter.coord[k], boxBefore.coord[k], 1e-9) << k;
  std::vector<QZ_tag_t> cornerFaces, planar;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, c_.body)) {
    int role = 0;
    if (!TWSMHasCloseCornerAttribute(f, &role) || role != 8) continue;
    cornerFaces.push_back(f);
    double n[3];
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    if (QZ_FACE_ask_surf(f, &surf) == 0 && QZ_ENTITY_ask_class(surf, &klass) == 0 && klass == QZ_CLASS_plane &&
        TWGetFaceNormalAtPoint(f, nullptr, n)) {
      planar.push_back(f);
      EXPECT_NEAR(n[0], 0, 1e-9);
      EXPECT_NEAR(n[1], std::sqrt(0.5), 1e-9);
      EXPECT_NEAR(n[2], -std::sqrt(0.5), 1e-9);
    }
  }
  EXPECT_EQ(cornerFaces.size(), 3u);
  ASSERT_EQ(planar.size(), 1u);
  QZ_BOX_t box{};
  ASSERT_EQ(QZ_TOPOL_find_box(planar[0], &box), 0);
  EXPECT_NEAR(box.coord[0], 102, 1e-9);
  EXPECT_NEAR(box.coord[3], 104, 1e-9);
  EXPECT_NEAR(box.coord[1], 60, 1e-9);
  EXPECT_NEAR(box.coord[4], 66, 1e-9);
  std::vector<KrMBindDataRecord> records;
  ASSERT_EQ(KrMGetBindData(planar[0], &records), 0);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().words[3], 601);
  kfix::ExpectValid(c_.body);
  // The side faces are free-form fits, so the wedge has no closed form; it holds at least the
  // prism between the flange ends (the triangle of legs 6 in y and z, 2 deep in x, empty before)
  // and lies in the corner's box 4 x 6 x 6.
  const double wedge = kfix::Volume(c_.body) - kChannelVolume;
  EXPECT_GT(wedge, 36);
  EXPECT_LT(wedge, 144);
}

}  // namespace

}  // namespace three_bend_corner_test
