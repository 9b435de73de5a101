// The closed and relieved bend corners of the flanged tray through the export: volumes, validity
// and the close-corner roles on the corner edges.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "closecorner/close_corner_test.h"
#include "closecorner/corner_control_2.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/map_curves.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"
#include "tray_corners.h"

namespace corner_treatments_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTrayVolume = 116997.34457254;

struct Treatment {
  int32_t closure = 103;
  int32_t treatment = 106;
  double diameter = 0;
  double gap = 0.2;
  int32_t reliefOnly = 0;
  int32_t reliefAtVertex = 0;
  int32_t version = 7;
};

int32_t Close(int32_t body, const std::vector<int32_t> &edges, Treatment t) {
  return ZB_api_close_corner(body, edges.data(), static_cast<uint32_t>(edges.size()), t.closure, 2.0, t.treatment,
                             &t.diameter, t.gap, 0, t.version, t.reliefOnly, 0, t.reliefAtVertex, 0, 0, 0, 0, 0, nullptr, 0);
}

// {role, version} of every edge of the body with a close-corner attribute.
std::vector<std::pair<int, int>> RolesOnEdges(QZ_tag_t body) {
  std::vector<std::pair<int, int>> out;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    int role = 0, version = 0;
    if (!TWSMHasCloseCornerAttribute(e, &role)) continue;
    if (!TWSMGetCloseCornerVersion(e, &version)) version = -1;
    out.emplace_back(role, version);
  }
  return out;
}

class TrayTreatment : public ::testing::Test {
 protected:
  void SetUp() override {
    tray_ = smparts::MakeFlangedTray();
    ASSERT_EQ(tray_.status, 0);
    edges_ = TrayCornerEdges(tray_);
    ASSERT_EQ(edges_.size(), 4u);
  }
  void TearDown() override {
    if (kfix::Alive(tray_.body)) QZ_ENTITY_delete(1, &tray_.body);
  }
  smparts::FlangedTray tray_;
  std::vector<int32_t> edges_;
};

TEST_F(TrayTreatment, ClosedBendCornersFillTheQuarterAnnulusToTheBentSheet) {
  const double g = 0.2;
  const double annulus = 56.0 / 3 - 12 * std::sqrt(3.0) + 16 * kPi / 3;
  EXPECT_NEAR(annulus, 14.63721779, 1e-8);
  ASSERT_EQ(Close(tray_.body, edges_, {}), 0);
  EXPECT_EQ(kfix::TypeOf(tray_.body), QZ_BODY_type_solid_c);
  EXPECT_NEAR(kfix::Volume(tray_.body), kTrayVolume + 4 * (2 - g) * (144 + annulus), 2e-5);
  kfix::ExpectValid(tray_.body);
  // Each side's two sheet faces meet the bend's inner and outer faces: the first sheet's edges
  // carry role 1, the second's role 2, all of version 7.
  int first = 0, second = 0;
  for (auto [role, version] : RolesOnEdges(tray_.body)) {
    EXPECT_EQ(version, 7) << role;
    first += role == 1;
    second += role == 2;
  }
  EXPECT_EQ(first, 16);
  EXPECT_EQ(second, 16);
}

// With the corner patch the bend ends are cut by the patch surface instead of the bent strips:
// the corners close (they answered 900 when the corner edge, split by the layer sheets, no longer
// ended at the corner vertex), the tray keeps its box, and the fill differs from the strips' only
// by the patch's own shape (118115.32755413 against the strips' 118139.53254066).
TEST_F(TrayTreatment, CornerPatchClosesTheBendCorners) {
  const double strips = kTrayVolume + 4 * (2 - 0.2) * (144 + 56.0 / 3 - 12 * std::sqrt(3.0) + 16 * kPi / 3);
  ASSERT_EQ(ZB_api_close_corner(tray_.body, edges_.data(), 4, 103, 2.0, 106, nullptr, 0.2, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0,
                                nullptr, 1),
            0);
  EXPECT_EQ(kfix::TypeOf(tray_.body), QZ_BODY_type_solid_c);
  kfix::ExpectValid(tray_.body);
  const QZ_BOX_t box = ktest::Box(tray_.body);
  const double expected[6] = {-104, -79, 0, 104, 79, 40};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(box.coord[k], expected[k], 1e-6) << k;
  const double volume = kfix::Volume(tray_.body);
  EXPECT_GT(volume, kTrayVolume + 4 * (2 - 0.2) * 144);
  EXPECT_NEAR(volume, strips, 3e-4 * strips);
}

// The centres of the circular edges of the role, in x and y.
std::vector<std::pair<double, double>> ArcCentres(QZ_tag_t body, int wanted) {
  std::vector<std::pair<double, double>> out;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    int role = 0;
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_CIRCLE_sf_t circle{};
    if (!TWSMHasCloseCornerAttribute(e, &role) || role != wanted || QZ_EDGE_ask_curve(e, &curve) || !curve ||
        QZ_ENTITY_ask_class(curve, &klass) || klass != QZ_CLASS_circle || QZ_CIRCLE_ask(curve, &circle))
      continue;
    out.emplace_back(circle.basis_set.location.coord[0], circle.basis_set.location.coord[1]);
  }
  return out;
}

TEST_F(TrayTreatment, CircularReliefOnlyCutsBendsBaseAndFlanges) {
  const double before = kfix::Volume(tray_.body);
  ASSERT_EQ(Close(tray_.body, edges_, {.treatment = 107, .diameter = 8, .reliefOnly = 1}), 0);
  EXPECT_EQ(kfix::TypeOf(tray_.body), QZ_BODY_type_solid_c);
  kfix::ExpectValid(tray_.body);
  // The flanges are not moved: the tray keeps its box.
  const QZ_BOX_t box = ktest::Box(tray_.body);
  const double expected[6] = {-104, -79, 0, 104, 79, 40};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(box.coord[k], expected[k], 1e-6) << k;
  // One base cut per corner (role 19), a circle of radius 4 about the relief centre beyond the
  // corner vertex; cut edges on the bends and flanges carry role 3, those on the bends also the
  // corner-curve map kind 3 and the relief's centre and direction in the corner frame.
  const double t = (kPi / 2) * 3 / 2;
  const auto centres = ArcCentres(tray_.body, 19);
  ASSERT_EQ(centres.size(), 4u);
  for (auto [x, y] : centres) {
    EXPECT_NEAR(std::fabs(x), 100 + t, 1e-6);
    EXPECT_NEAR(std::fabs(y), 75 + t, 1e-6);
  }
  int onBends = 0, onFlanges = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, tray_.body)) {
    int role = 0;
    if (!TWSMHasCloseCornerAttribute(e, &role) || role != 3) continue;
    int kind = 0;
    TWPoint3 a{};
    TWVector3 b{};
    double s1 = 0, s2 = 0, s3 = 0;
    if (TWSMGetMapCurveKind(e, &kind) == 0) {
      ++onBends;
      EXPECT_EQ(kind, 3);
      ASSERT_TRUE(TWSMGetCloseCornerAttributeExtended(e, &a, &b, &s1, &s2, &s3));
      EXPECT_NEAR(s1, 8, 1e-12);
      // In the frame (along the bend, the base normal, across): the centre lies t beyond the corner
      // and t across the bend line, the direction on the bisector.
      EXPECT_NEAR(a.x, t, 1e-6);
      EXPECT_NEAR(a.y, 0, 1e-9);
      EXPECT_NEAR(std::fabs(a.z), t, 1e-6);
      EXPECT_NEAR(b.x, std::sqrt(0.5), 1e-9);
      EXPECT_NEAR(std::fabs(b.z), std::sqrt(0.5), 1e-9);
    } else {
      ++onFlanges;
    }
  }
  EXPECT_GE(onBends, 8);
  EXPECT_GE(onFlanges, 8);
  // Each corner loses the thickness times the disc (r 4, centre (t, t) beyond the corner vertex in
  // the flat) less the open corner square: 0.42378623 of it in the base and in each flange,
  // 6.59093191 in each bend (developed), integrated in the flat.
  EXPECT_NEAR(before - kfix::Volume(tray_.body), 4 * 2 * (3 * 0.42378623 + 2 * 6.59093191), 1e-5);
}

TEST_F(TrayTreatment, ReliefAtTheCornerVertexIsCentredOnIt) {
  ASSERT_EQ(Close(tray_.body, edges_, {.treatment = 107, .diameter = 8, .reliefOnly = 1, .reliefAtVertex = 1}), 0);
  kfix::ExpectValid(tray_.body);
  const auto centres = ArcCentres(tray_.body, 19);
  ASSERT_EQ(centres.size(), 4u);
  for (auto [x, y] : centres) {
    EXPECT_NEAR(std::fabs(x), 100, 1e-6);
    EXPECT_NEAR(std::fabs(y), 75, 1e-6);
  }
}

// Older versions trim the pushed-out bend ends with the strip sheets of the corner trim at bends
// instead of the bent section sheet: the same closed corners.
TEST_F(TrayTreatment, OlderVersionsCloseTheSameCornersThroughTheStripTrims) {
  const double closed = kTrayVolume + 4 * 1.8 * (144 + 56.0 / 3 - 12 * std::sqrt(3.0) + 16 * kPi / 3);
  for (int32_t version : {6, 5}) {
    smparts::FlangedTray tray = smparts::MakeFlangedTray();
    const std::vector<int32_t> edges = TrayCornerEdges(tray);
    ASSERT_EQ(edges.size(), 4u);
    ASSERT_EQ(Close(tray.body, edges, {.version = version}), 0) << version;
    EXPECT_NEAR(kfix::Volume(tray.body), closed, 2e-5) << version;
    kfix::ExpectValid(tray.body);
    int first = 0, second = 0;
    for (auto [role, v] : RolesOnEdges(tray.body)) {
      EXPECT_EQ(v, version);
      first += role == 1;
      second += role == 2;
    }
    EXPECT_EQ(first + second, 32) << version;
    QZ_ENTITY_delete(1, &tray.body);
  }
}

// The older circular relief, cut on each corner's control once its side flanges are split (the
// control's own treatment is then told there is nothing left to do), against the relief of
// treatment 107 cut at the same point: each corner's base loses the disc's part over the corner
// (2 x 0.42378623) and each bend the disc wrapped onto it (2 x 6.59093191), and the whole tray
// the same as with the newer relief.
struct ReliefCut {
  bool older = true;
  std::vector<int> statuses;
  std::vector<double> base, bendA, bendB;
};
ReliefCut gReliefCut;
int CutReliefOnControl(int, CCloseCornerControl_2 *control, int status) {
  if (status < 0) return status;
  const double base = kfix::Volume(control->BaseBody), bendA = kfix::Volume(control->BendBodyA),
               bendB = kfix::Volume(control->BendBodyB);
  gReliefCut.statuses.push_back(gReliefCut.older ? control->CutCircularRelief() : control->CutCornerRelief());
  gReliefCut.base.push_back(base - kfix::Volume(control->BaseBody));
  gReliefCut.bendA.push_back(bendA - kfix::Volume(control->BendBodyA));
  gReliefCut.bendB.push_back(bendB - kfix::Volume(control->BendBodyB));
  control->TreatmentCode = 1;  // no treatment code: slot 3 passes
  return status;
}

TEST_F(TrayTreatment, OlderCircularReliefCutsWhatTheNewerCuts) {
  double volumes[2] = {0, 0};
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "older" : "newer");
    smparts::FlangedTray tray = smparts::MakeFlangedTray();
    const std::vector<int32_t> edges = TrayCornerEdges(tray);
    ASSERT_EQ(edges.size(), 4u);
    gReliefCut = ReliefCut{.older = older, .statuses = {}, .base = {}, .bendA = {}, .bendB = {}};
    TWSMTestObserveCloseCorners(&CutReliefOnControl);
    const int32_t status = Close(tray.body, edges, {.treatment = 107, .diameter = 8, .reliefOnly = 1});
    TWSMTestObserveCloseCorners(nullptr);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(gReliefCut.statuses, std::vector<int>(4, 0));
    for (size_t i = 0; i < gReliefCut.base.size(); ++i) {
      EXPECT_NEAR(gReliefCut.base[i], 2 * 0.42378623, 1e-6) << i;
      EXPECT_NEAR(gReliefCut.bendA[i], 2 * 6.59093191, 1e-6) << i;
      EXPECT_NEAR(gReliefCut.bendB[i], 2 * 6.59093191, 1e-6) << i;
    }
    kfix::ExpectValid(tray.body);
    volumes[older ? 1 : 0] = kfix::Volume(tray.body);
    if (older) {
      // The bends' cut edges carry role 3 with the corner-curve kind, as the newer relief's do.
      int onBends = 0;
      for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, tray.body)) {
        int role = 0, kind = 0;
        if (TWSMHasCloseCornerAttribute(e, &role) && role == 3 && TWSMGetMapCurveKind(e, &kind) == 0) {
          ++onBends;
          EXPECT_EQ(kind, 3);
        }
      }
      EXPECT_GE(onBends, 8);
    }
    QZ_ENTITY_delete(1, &tray.body);
  }
  // The older bend tools are thickened a hair (1e-6) past both layers: 2e-6 a corner at most.
  EXPECT_NEAR(volumes[1], volumes[0], 1e-5);
}

// The relief's corner distance says how far along the bend its cut starts from the corner point; a
// relief that reaches the corner point reads it at a rounding's length (3e-15 at R/t 3) and must
// store none: read as a set-off corner, the refold would cut that corner a second time.
TEST(ReliefCornerDistance, IsNoneOrAMeasurableLength) {
  for (const double rt : {0.5, 1.0, 3.0}) {
    SCOPED_TRACE(rt);
    const double t = 1;
    smparts::FlangedTray tray = smparts::MakeFlangedTray(rt * t, t, 20, 0.5, 50, 35);
    ASSERT_EQ(tray.status, 0);
    std::vector<int32_t> edges = TrayCornerEdges(tray);
    ASSERT_EQ(edges.size(), 4u);
    double diameter = t;
    ASSERT_EQ(ZB_api_close_corner(tray.body, edges.data(), 4, 103, t, 107, &diameter, 0.2, 0.5, 7, 0, 0, 0, 0.3, 0.3,
                                  t, t, 0, nullptr, 0),
              0);
    int onBends = 0;
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, tray.body)) {
      int role = 0, kind = 0;
      if (!TWSMHasCloseCornerAttribute(e, &role) || role != 3 || TWSMGetMapCurveKind(e, &kind) != 0) continue;
      ++onBends;
      double distance = -1;
      ASSERT_TRUE(TWSMGetCloseCornerDistance(e, &distance));
      EXPECT_TRUE(distance == 0 || distance > 1e-8) << "distance " << distance;
    }
    EXPECT_GE(onBends, 8);
    QZ_ENTITY_delete(1, &tray.body);
  }
}

}  // namespace

}  // namespace corner_treatments_test
