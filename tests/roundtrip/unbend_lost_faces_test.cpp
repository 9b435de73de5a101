// A part whose unbend would lose faces is refused whole. The host builds a wall up from the tab's
// edge y = 30 (R 2, t 1, to z = 30) and a flange on the wall's end edge whose profile reaches down
// past the wall's flat (z 0..30, not 3..30): the flange export builds it, and developing that part
// dropped the wall and the flange (6392.7 left of 9570.5) while answering 0.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "roundtrip_support.h"
#include "sm_parts.h"

namespace unbend_lost_faces_test {

namespace {

constexpr double kT = 1, kR = 2, kHalfX = 50, kHalfY = 30, kHeight = 30;

QZ_tag_t EndFace(QZ_tag_t body) {
  return smparts::FirstFace(body, QZ_CLASS_plane, [&](QZ_tag_t face, QZ_tag_t) {
    QZ_BOX_t b{};
    return QZ_TOPOL_find_box(face, &b) == 0 && std::fabs(b.coord[0] - kHalfX) < 1e-7 &&
           std::fabs(b.coord[3] - kHalfX) < 1e-7 && std::fabs(b.coord[5] - kHeight) < 1e-7;
  });
}

TEST(UnbendLostFaces, APartWhoseFlatWouldLackFacesIsRefusedAndLeftAsItWas) {
  const QZ_tag_t body = roundtrip::Tab(-kHalfX, -kHalfY, kHalfX, kHalfY, kT);
  ASSERT_TRUE(body);
  TWSMFlangeParams wall{};
  ASSERT_EQ(smparts::SideFlangeRequest(body, {1, kHalfY, kHalfX}, kR, kT, kHeight, 0.5, &wall), 0);
  ASSERT_EQ(ZB_api_create_flange(wall), 0);
  QZ_ENTITY_delete(1, &wall.profile);

  const double in = kHalfY + kR, out = in + kT, far = out + kR + 12;
  const QZ_tag_t edge = smparts::CommonEdge(EndFace(body), roundtrip::PlaneFaceAt(body, 1, out));
  ASSERT_TRUE(edge);
  TWSMFlangeParams b{};
  b.body = body;
  b.profile = roundtrip::Polyline({{kHalfX, in, 0}, {kHalfX, far, 0}, {kHalfX, far, kHeight}, {kHalfX, in, kHeight}},
                                  true);
  b.sideFace = EndFace(body);
  b.edge = edge;
  b.thickness = kT;
  b.positionCode = 9;
  b.bendRadius = kR;
  b.neutralFactor = 0.5;
  b.bendAngle = roundtrip::kPi / 2;
  b.reliefType = 51;
  b.extentCode = 13;
  b.offsetCode = 44;
  b.computeVersion = 7;
  ASSERT_TRUE(b.profile);
  ASSERT_EQ(ZB_api_create_flange(b), 0);
  QZ_ENTITY_delete(1, &b.profile);

  const roundtrip::Measure folded = roundtrip::Take(body);
  const std::vector<int32_t> bends = roundtrip::AllBends(body);
  ASSERT_EQ(bends.size(), 4u);
  EXPECT_EQ(ZB_api_unbend(body, roundtrip::PlaneFaceAt(body, 2, 0), kT, bends.data(),
                          static_cast<uint32_t>(bends.size()), 7, 1, 0, 0),
            900);
  roundtrip::ExpectSame(folded, roundtrip::Take(body), 1e-9, "after the refused unbend");
  kfix::ExpectValid(body);
  QZ_tag_t doomed = body;
  QZ_ENTITY_delete(1, &doomed);
}

}  // namespace

}  // namespace unbend_lost_faces_test
