// Channel C's three-bend corner (see channel_c.h) under the circular relief treatment whose relief
// does not fit: the corner is closed as by the plain closing treatment, the size value Diameter/2
// goes on the corner's bend-end edges and corner edge, and a cone is cut into the closed corner.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "channel_c.h"
#include "closecorner/close_corner_driver.h"
#include "closecorner/closed_corner_fold.h"
#include "kernel_fixtures.h"
#include "sheetmetal/close_corner_attribute.h"
#include "taglist/tag_list.h"

namespace corner_cone_cut_test {

namespace {

constexpr double kPi = 3.141592653589793;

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
// The cone is then cut through the closed corner: its faces take role 9, and the wider cone
// splits two of the corner faces.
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
    EXPECT_EQ(WithRole(kfix::Ask(QZ_BODY_ask_faces, c_.body), TWSMCornerRoleCornerFace).size(), k.cornerFaces);
    EXPECT_EQ(WithRole(kfix::Ask(QZ_BODY_ask_faces, c_.body), TWSMCornerRoleFillFace).size(), k.coneFaces);
    const std::vector<QZ_tag_t> ends = WithRole(kfix::Ask(QZ_BODY_ask_edges, c_.body), TWSMCornerRolePatchEdge);
    // The two bend ends run out from the corner (x 100..102); the rest are the corner edge, the
    // wall bend's arc on x = 100, in the pieces the cone leaves of it.
    size_t arcPieces = 0;
    for (QZ_tag_t e : ends) {
      QZ_BOX_t box{};
      ASSERT_EQ(QZ_TOPOL_find_box(e, &box), 0);
      if (box.coord[3] - box.coord[0] < 1e-9 && std::fabs(box.coord[0] - 100) < 1e-9) ++arcPieces;
    }
    EXPECT_EQ(ends.size() - arcPieces, 2u);
    EXPECT_GE(arcPieces, 1u);
    for (QZ_tag_t e : ends) {
      double size = -1;
      EXPECT_EQ(TWSMGetCloseCornerSize(static_cast<int>(e), &size), 0);
      EXPECT_NEAR(size, k.half, 1e-9) << "edge " << e;
    }
    EXPECT_EQ(BodiesInSession(), bodies_);
  }
}

// The cone of the closing fallback: its apex where the corner's last face meets the bend's other
// layer (for channel C the middle of the corner, (102, 62, 2)), opened to the corner's size over
// one height h: the cone face's half angle has tan = size / h, one h for every size, along one
// axis. What it takes from the closed corner is more than nothing and less than the whole cone,
// pi / 3 (1.05 size)^2 (1.05 h).
TEST_F(CornerConeCut, ConeOpensToTheCornerSize) {
  ASSERT_EQ(Close(106, 0, 1), 0);
  const double closed = kfix::Volume(c_.body);
  double height = 0;
  QZ_VECTOR_t axis{};
  for (const auto &[diameter, half] : {std::pair{6.0, 3 * kPi / 4 - 1e-8}, std::pair{0.5, 0.25}}) {
    SCOPED_TRACE(diameter);
    TearDown();
    SetUp();
    ASSERT_EQ(Close(107, diameter, 1), 0);
    int cones = 0;
    for (QZ_tag_t f : WithRole(kfix::Ask(QZ_BODY_ask_faces, c_.body), TWSMCornerRoleFillFace)) {
      QZ_tag_t surf = 0;
      QZ_class_t klass = 0;
      QZ_CONE_sf_t cone{};
      ASSERT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
      ASSERT_EQ(QZ_ENTITY_ask_class(surf, &klass), 0);
      if (klass != QZ_CLASS_cone) continue;
      ++cones;
      ASSERT_EQ(QZ_CONE_ask(surf, &cone), 0);
      EXPECT_NEAR(cone.radius, 0, 1e-12);
      const double apex[3] = {102, 62, 2};
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(cone.basis_set.location.coord[i], apex[i], 1e-9) << i;
      const double h = half / std::tan(cone.semi_angle);
      if (height == 0) {
        height = h;
        axis = cone.basis_set.axis;
      }
      EXPECT_NEAR(h, height, 1e-9);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(cone.basis_set.axis.coord[i], axis.coord[i], 1e-12) << i;
    }
    EXPECT_EQ(cones, 1);
    const double taken = closed - kfix::Volume(c_.body);
    EXPECT_GT(taken, 1e-3);
    EXPECT_LT(taken, kPi / 3 * (1.05 * half) * (1.05 * half) * 1.05 * height);
    kfix::ExpectValid(c_.body);
  }
}

// The cone is built from the corner faces' geometry and subtracted; when the subtraction is
// refused the body is as it was and the cone is not left behind in the session. The armed
// refusal must be used up by the cone's subtraction: a cut that stops before it (a projection
// handed a face instead of its surface, say) leaves it armed for the next boolean.
TEST_F(CornerConeCut, RefusedConeLeavesTheClosedCornerAsItWas) {
  ASSERT_EQ(channelc::CloseCornerWith106(c_), 0);
  const std::vector<QZ_tag_t> ends = WithRole(kfix::Ask(QZ_BODY_ask_edges, c_.body), TWSMCornerRolePatchEdge);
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

}  // namespace corner_cone_cut_test
