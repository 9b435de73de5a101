// A part with a deformed bend unbent and rebent through the exports, as a host does it.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "deformed_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "tinsmith/zb_api.h"

namespace {

std::vector<QZ_tag_t> DeformBendFaces(QZ_tag_t body) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body))
    if (TWSMHasSMDeformBendAttribute(f, nullptr)) out.push_back(f);
  return out;
}

TEST(DeformedBendExports, UnbendThenRebendRoundTrip) {
  const dfix::DeformedPart d = dfix::MakeDeformedPart();
  const double volume = 300 + dfix::DeformedBendVolume();
  const int32_t bends[1] = {d.outerBend};
  ASSERT_EQ(ZB_api_unbend(d.body, d.outerPlate, 1.0, bends, 1, 2, 0, 0, 0), 0);
  EXPECT_NEAR(kfix::Volume(d.body), volume, 1e-6);
  QZ_BOX_t box{};
  ASSERT_EQ(QZ_TOPOL_find_box(d.body, &box), 0);
  EXPECT_NEAR(box.coord[3], dfix::DeformedBendDevelopedLength() + 10, 1e-6);
  EXPECT_NEAR(box.coord[5], 1, 1e-6);
  std::vector<int32_t> developed;
  for (QZ_tag_t f : DeformBendFaces(d.body)) {
    int props = 0;
    ASSERT_EQ(TWSMGetSMProps(f, &props), 0);
    EXPECT_TRUE(props & TWSMFABPropUnfolded);
    developed.push_back(f);
  }
  ASSERT_EQ(developed.size(), 2u);

  ASSERT_EQ(ZB_api_rebend(developed.data(), 1, d.outerPlate, 1.0, d.body, 2, 0, 0, 0), 0);
  EXPECT_NEAR(kfix::Volume(d.body), volume, 1e-4);
  ASSERT_EQ(QZ_TOPOL_find_box(d.body, &box), 0);
  EXPECT_NEAR(box.coord[3], 3, 1e-6);
  EXPECT_NEAR(box.coord[5], 13, 1e-6);
  std::vector<double> radii;
  for (QZ_tag_t f : DeformBendFaces(d.body)) {
    QZ_tag_t surface = 0;
    QZ_CYL_sf_t sf{};
    ASSERT_EQ(QZ_FACE_ask_surf(f, &surface), 0);
    ASSERT_EQ(QZ_CYL_ask(surface, &sf), 0);
    radii.push_back(sf.radius);
    EXPECT_NEAR(sf.basis_set.location.coord[0], 0, 1e-8);
    EXPECT_NEAR(sf.basis_set.location.coord[2], 3, 1e-8);
  }
  std::sort(radii.begin(), radii.end());
  ASSERT_EQ(radii.size(), 2u);
  EXPECT_NEAR(radii[0], 2, 1e-8);
  EXPECT_NEAR(radii[1], 3, 1e-8);
}

// Two bends chained in one group cannot be developed: the unbend answers 900 and the part is as it was.
TEST(DeformedBendExports, UnbendOfAChainOfTwoBendsFailsAndLeavesThePart) {
  const dfix::BendChainPart d = dfix::MakeBendChainPart();
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, d.body);
  const int32_t bends[1] = {d.outerFirst};
  EXPECT_EQ(ZB_api_unbend(d.body, d.outerPlate, 1.0, bends, 1, 2, 0, 0, 0), 900);
  EXPECT_NEAR(kfix::Volume(d.body), dfix::BendChainVolume(), 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, d.body), faces);
  for (QZ_tag_t f : DeformBendFaces(d.body)) {
    int props = 0;
    ASSERT_EQ(TWSMGetSMProps(f, &props), 0);
    EXPECT_FALSE(props & TWSMFABPropUnfolded);
  }
  kfix::ExpectValid(d.body);
}

}  // namespace
