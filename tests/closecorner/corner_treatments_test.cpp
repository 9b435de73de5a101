// The closed and relieved bend corners of the flanged tray through the export: volumes, validity
// and the close-corner roles on the corner edges.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"
#include "tray_corners.h"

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
};

int32_t Close(int32_t body, const std::vector<int32_t> &edges, Treatment t) {
  return ZB_api_close_corner(body, edges.data(), static_cast<uint32_t>(edges.size()), t.closure, 2.0, t.treatment,
                             &t.diameter, t.gap, 0, 7, t.reliefOnly, 0, t.reliefAtVertex, 0, 0, 0, 0, 0, nullptr, 0);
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

}  // namespace
