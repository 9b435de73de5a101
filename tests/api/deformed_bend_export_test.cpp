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

namespace deformed_bend_export_test {

namespace {

std::vector<QZ_tag_t> DeformBendFaces(QZ_tag_t body) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body))
    if (TWSMHasSMDeformBendAttribute(f, nullptr)) out.push_back(f);
  return out;
}

// The deformed-bend faces after an unbend, each of which must carry the unfolded property.
std::vector<int32_t> UnfoldedDeformBendFaces(QZ_tag_t body) {
  std::vector<int32_t> out;
  for (QZ_tag_t f : DeformBendFaces(body)) {
    int props = 0;
    EXPECT_EQ(TWSMGetSMProps(f, &props), 0);
    EXPECT_TRUE(props & TWSMFABPropUnfolded) << f;
    out.push_back(f);
  }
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
  const std::vector<int32_t> developed = UnfoldedDeformBendFaces(d.body);
  ASSERT_EQ(developed.size(), 2u);

  ASSERT_EQ(ZB_api_rebend(developed.data(), 1, d.outerPlate, 1.0, d.body, 2, 0, 0, 0), 0);
  EXPECT_NEAR(kfix::Volume(d.body), volume, 1e-9);
  ASSERT_EQ(QZ_TOPOL_find_box(d.body, &box), 0);
  EXPECT_NEAR(box.coord[3], 3, 1e-6);
  EXPECT_NEAR(box.coord[5], 13, 1e-6);
  EXPECT_EQ(dfix::FoldedCylinders(d.body), (std::vector<std::pair<double, double>>{{0, 2}, {0, 3}}));
}

// Two bends chained in one group, unbent and rebent as a host does it: the flat part keeps its
// volume with both strips laid out beside the plate, and the rebend stands the bends up again.
TEST(DeformedBendExports, UnbendThenRebendAChainOfTwoBends) {
  const dfix::BendChainPart d = dfix::MakeBendChainPart();
  const double L = dfix::DeformedBendDevelopedLength();
  const int32_t bends[1] = {d.outerFirst};
  ASSERT_EQ(ZB_api_unbend(d.body, d.outerPlate, 1.0, bends, 1, 2, 0, 0, 0), 0);
  EXPECT_NEAR(kfix::Volume(d.body), dfix::BendChainVolume(), 1e-9);
  QZ_BOX_t box{};
  ASSERT_EQ(QZ_TOPOL_find_box(d.body, &box), 0);
  EXPECT_NEAR(box.coord[3], 2 * L + 10, 1e-6);
  EXPECT_NEAR(box.coord[5], 1, 1e-6);
  const std::vector<int32_t> developed = UnfoldedDeformBendFaces(d.body);
  ASSERT_EQ(developed.size(), 4u);
  kfix::ExpectValid(d.body);

  ASSERT_EQ(ZB_api_rebend(developed.data(), 1, d.outerPlate, 1.0, d.body, 2, 0, 0, 0), 0);
  EXPECT_NEAR(kfix::Volume(d.body), dfix::BendChainVolume(), 1e-9);
  ASSERT_EQ(QZ_TOPOL_find_box(d.body, &box), 0);
  EXPECT_NEAR(box.coord[3], 3, 1e-6);
  EXPECT_NEAR(box.coord[5], 6, 1e-6);
  EXPECT_EQ(dfix::FoldedCylinders(d.body), (std::vector<std::pair<double, double>>{{0, 2}, {0, 2}, {0, 3}, {0, 3}}));
  kfix::ExpectValid(d.body);
}

}  // namespace

namespace {

// A sweep the kernel refuses at a vertex fails the unbend as a host sees it, with the part as it was.
TEST(DeformedBendExports, UnbendWithARefusedSweepFailsAndLeavesThePart) {
  const dfix::DeformedPart d = dfix::MakeDeformedPart();
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, d.body);
  const int32_t bends[1] = {d.outerBend};
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_make_swept_body_2:status", QZ_sweep_status_bad_vertex_c), 0);
  EXPECT_EQ(ZB_api_unbend(d.body, d.outerPlate, 1.0, bends, 1, 2, 0, 0, 0), 900);
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, d.body), faces);
  EXPECT_NEAR(kfix::Volume(d.body), 300 + dfix::DeformedBendVolume(), 1e-9);
  for (QZ_tag_t f : DeformBendFaces(d.body)) {
    int props = 0;
    ASSERT_EQ(TWSMGetSMProps(f, &props), 0);
    EXPECT_FALSE(props & TWSMFABPropUnfolded);
  }
  kfix::ExpectValid(d.body);
}

}  // namespace

namespace {

// Whichever of the unbend's two sweeps the kernel refuses (the bend's new surface, or the web
// carried after it), the host gets 900, the part stays as it was and no scratch body is left in the
// partition.
TEST(DeformedBendExports, UnbendRefusedAtEitherSweepLeavesThePart) {
  QZ_tag_t partition = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  for (int passes : {0, 1}) {
    SCOPED_TRACE(passes);
    const dfix::DeformedPart d = dfix::MakeDeformedPart();
    const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, d.body);
    const size_t bodies = kfix::Ask(QZ_PARTITION_ask_bodies, partition).size();
    const int32_t bends[1] = {d.outerBend};
    ASSERT_EQ(QZ_TEST_fail_after("QZ_BODY_make_swept_body_2:status", passes, QZ_sweep_status_failed_c), 0);
    EXPECT_EQ(ZB_api_unbend(d.body, d.outerPlate, 1.0, bends, 1, 2, 0, 0, 0), 900);
    ASSERT_EQ(QZ_TEST_clear_failures(), 0);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, d.body), faces);
    EXPECT_NEAR(kfix::Volume(d.body), 300 + dfix::DeformedBendVolume(), 1e-9);
    EXPECT_EQ(kfix::Ask(QZ_PARTITION_ask_bodies, partition).size(), bodies);
    kfix::ExpectValid(d.body);
  }
}

}  // namespace

}  // namespace deformed_bend_export_test
