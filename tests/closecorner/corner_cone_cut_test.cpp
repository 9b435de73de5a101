// Channel C's three-bend corner (see channel_c.h) under the circular relief treatment whose relief
// does not fit: the corner is closed as by the plain closing treatment, the size value Diameter/2
// goes on the corner's bend-end edges and corner edge, and a cone is cut into the closed corner.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <vector>

#include "base/common.h"
#include "channel_c.h"
#include "closecorner/close_corner_driver.h"
#include "closecorner/closed_corner_fold.h"
#include "kernel_fixtures.h"
#include "sheetmetal/close_corner_attribute.h"
#include "taglist/tag_list.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kBendEndRole = 6, kCornerFaceRole = 8, kConeFaceRole = 9;

int Role(QZ_tag_t entity) {
  int role = 0, value = 0;
  return TWSMGetCloseCornerRoleAndValue(static_cast<int>(entity), &role, &value) ? role : 0;
}

std::vector<QZ_tag_t> WithRole(const std::vector<QZ_tag_t> &entities, int role) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t e : entities)
    if (Role(e) == role) out.push_back(e);
  return out;
}

int BodiesInSession() {
  QZ_tag_t partition = 0;
  if (QZ_SESSION_ask_curr_partition(&partition)) return -1;
  return static_cast<int>(kfix::Ask(QZ_PARTITION_ask_bodies, partition).size());
}

class CornerConeCut : public channelc::ChannelCTest {
 protected:
  void SetUp() override {
    channelc::ChannelCTest::SetUp();
    if (HasFatalFailure()) return;
    bodies_ = BodiesInSession();
  }
  void TearDown() override {
    QZ_TEST_clear_failures();
    channelc::ChannelCTest::TearDown();
  }
  [[nodiscard]] int Close(int treatment, double diameter, int sync) {
    TAG_LIST edges;
    edges.add(static_cast<int>(c_.outerArc));
    TWSMCloseCornerParams params;
    params.Thickness = 2;
    params.TreatmentCode = treatment;
    params.Diameter = &diameter;
    params.Version = 7;
    params.Option = 1;
    params.SyncMode = sync;
    return TWSMCloseCorners(5, static_cast<int>(c_.body), &edges, params);
  }
  int bodies_ = 0;
};

// The relief's size step clears the relief flag (a half diameter inside the band falls to its
// bottom, 3 pi / 4 - 1e-8 for channel C, in history-free mode and in the band's lower half; one
// below the band stays). The corner is closed by the three role-8 faces of the closing treatment
// and the size value goes on both bend-end edges and on the corner edge, which is marked as an
// edge of the corner's bodies to hold it (it had no close-corner record, and the size was lost).
// The cone is then cut through the closed corner: its faces take role 9, and the wider cone splits
// two of the corner faces.
TEST_F(CornerConeCut, ClosingFallbackWritesTheHalfDiameter) {
  const struct {
    int sync;
    double diameter, half;
    size_t cornerFaces, coneFaces;
  } cases[] = {{1, 6, 3 * kPi / 4 - 1e-8, 5, 2}, {0, 6, 3 * kPi / 4 - 1e-8, 5, 2}, {1, 0.5, 0.25, 3, 1}};
  for (const auto &k : cases) {
    SCOPED_TRACE(testing::Message() << "sync " << k.sync << ", diameter " << k.diameter);
    TearDown();
    SetUp();
    EXPECT_EQ(Close(107, k.diameter, k.sync), 0);
    kfix::ExpectValid(c_.body);
    EXPECT_EQ(WithRole(kfix::Ask(QZ_BODY_ask_faces, c_.body), kCornerFaceRole).size(), k.cornerFaces);
    EXPECT_EQ(WithRole(kfix::Ask(QZ_BODY_ask_faces, c_.body), kConeFaceRole).size(), k.coneFaces);
    const std::vector<QZ_tag_t> ends = WithRole(kfix::Ask(QZ_BODY_ask_edges, c_.body), kBendEndRole);
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_EQ(std::count(ends.begin(), ends.end(), c_.outerArc), 1);
    for (QZ_tag_t e : ends) {
      double size = -1;
      EXPECT_EQ(TWSMGetCloseCornerSize(static_cast<int>(e), &size), 0);
      EXPECT_NEAR(size, k.half, 1e-9) << "edge " << e;
    }
    EXPECT_EQ(BodiesInSession(), bodies_);
  }
}

// The cone is built from the corner faces' geometry and subtracted; when the subtraction is
// refused the body is as it was and the cone is not left behind in the session. The armed
// refusal must be used up by the cone's subtraction: a cut that stops before it (a projection
// handed a face instead of its surface, say) leaves it armed for the next boolean.
TEST_F(CornerConeCut, RefusedConeLeavesTheClosedCornerAsItWas) {
  ASSERT_EQ(channelc::CloseCornerWith106(c_), 0);
  const std::vector<QZ_tag_t> ends = WithRole(kfix::Ask(QZ_BODY_ask_edges, c_.body), kBendEndRole);
  ASSERT_EQ(ends.size(), 2u);
  for (QZ_tag_t e : ends)
    ASSERT_EQ(TWSMSetCloseCornerSize(static_cast<int>(e), 3 * kPi / 4), 0);
  const double volume = kfix::Volume(c_.body);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, c_.body).size();

  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:status", QZ_boolean_result_failed_c), 0);
  TAG_LIST cone;
  EXPECT_EQ(TWSMCutCornerCone(static_cast<int>(ends[0]), static_cast<int>(ends[1]), static_cast<int>(c_.outerArc),
                              &cone),
            TW_E_FAIL);
  EXPECT_EQ(cone.valid_count(), 0);
  EXPECT_NEAR(kfix::Volume(c_.body), volume, 1e-9 * volume);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, c_.body).size(), faces);
  EXPECT_EQ(BodiesInSession(), bodies_);

  // Two overlapping blocks unite only when the refusal was used up above.
  QZ_tag_t a = kbt::Block(2, 2, 2, 0, 0, 0), b = kbt::Block(2, 2, 2, 1, 0, 0);
  QZ_BODY_boolean_o_t o{};
  ASSERT_EQ(QZ_BODY_boolean_o_m(&o), 0);
  QZ_boolean_r_t r{};
  ASSERT_EQ(QZ_BODY_boolean_2(a, 1, &b, &o, nullptr, &r), 0);
  EXPECT_EQ(r.result, QZ_boolean_result_success_c);
  QZ_boolean_r_f(&r);
  QZ_ENTITY_delete(1, &a);
  if (kfix::Alive(b)) QZ_ENTITY_delete(1, &b);
}

}  // namespace
