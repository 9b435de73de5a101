// A flange profile that reaches past its edge into a bend. The host builds a wall up from the
// tab's edge y = 30 (R 2, t 1, to z = 30) and a flange on the wall's end edge x = 50, whose flat
// runs from z = 3 to the top; a profile drawn down to z = 0 stands beside the wall's bend with
// nothing to fold from. The flange export refuses it; the builder itself still makes such a
// part, and its unbend (which dropped the wall and the flange, 6392.7 left of 9570.5, answering
// 0) is refused whole.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "flange/flange_builder.h"
#include "kernel_fixtures.h"
#include "roundtrip_support.h"
#include "sm_parts.h"

namespace unbend_lost_faces_test {

namespace {

constexpr double kT = 1, kR = 2, kHalfX = 50, kHalfY = 30, kHeight = 30;
constexpr double kIn = kHalfY + kR, kOut = kIn + kT, kFar = kOut + kR + 12, kWallFlat = kT + kR;

QZ_tag_t EndFace(QZ_tag_t body) {
  return smparts::FirstFace(body, QZ_CLASS_plane, [&](QZ_tag_t face, QZ_tag_t) {
    QZ_BOX_t b{};
    return QZ_TOPOL_find_box(face, &b) == 0 && std::fabs(b.coord[0] - kHalfX) < 1e-7 &&
           std::fabs(b.coord[3] - kHalfX) < 1e-7 && std::fabs(b.coord[5] - kHeight) < 1e-7;
  });
}

QZ_tag_t Walled() {
  const QZ_tag_t body = roundtrip::Tab(-kHalfX, -kHalfY, kHalfX, kHalfY, kT);
  if (!body) return 0;
  TWSMFlangeParams wall{};
  if (smparts::SideFlangeRequest(body, {1, kHalfY, kHalfX}, kR, kT, kHeight, 0.5, &wall) != 0) return 0;
  const int status = ZB_api_create_flange(wall);
  QZ_ENTITY_delete(1, &wall.profile);
  return status == 0 ? body : 0;
}

// The flange on the wall's outer end edge, its profile from z0 to z1 in the plane x = 50.
TWSMFlangeParams EndFlange(QZ_tag_t body, double z0, double z1) {
  TWSMFlangeParams b{};
  b.body = body;
  b.profile = roundtrip::Polyline({{kHalfX, kIn, z0}, {kHalfX, kFar, z0}, {kHalfX, kFar, z1}, {kHalfX, kIn, z1}}, true);
  b.sideFace = EndFace(body);
  b.edge = smparts::CommonEdge(b.sideFace, roundtrip::PlaneFaceAt(body, 1, kOut));
  b.thickness = kT;
  b.positionCode = 9;
  b.bendRadius = kR;
  b.neutralFactor = 0.5;
  b.bendAngle = roundtrip::kPi / 2;
  b.reliefType = 51;
  b.extentCode = 13;
  b.offsetCode = 44;
  b.computeVersion = 7;
  return b;
}

// The profile's reach along the edge decides: within the edge's flat, or past its top where
// there is nothing, it is built and comes back from its flat; past the wall's bend, even by
// 1e-3, it is refused with the part and the profile as they were.
TEST(FlangeProfilePastABend, IsRefusedByTheExportWithThePartAsItWas) {
  struct Case {
    const char *name;
    double z0, z1;
    int expected;
  };
  const Case cases[] = {
      {"the edge's flat exactly", kWallFlat, kHeight, 0},
      {"down into the wall's bend", 0, kHeight, 900},
      {"1e-3 into the wall's bend", kWallFlat - 1e-3, kHeight, 900},
      {"past the wall's top, into free space", kWallFlat, kHeight + 4, 0},
      {"drawn the other way, down into the bend", kHeight, 1, 900},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t body = Walled();
    ASSERT_TRUE(body);
    TWSMFlangeParams b = EndFlange(body, c.z0, c.z1);
    ASSERT_TRUE(b.profile && b.sideFace && b.edge);
    const roundtrip::Measure before = roundtrip::Take(body);
    const QZ_BOX_t profileBox = ktest::Box(b.profile);
    EXPECT_EQ(ZB_api_create_flange(b), c.expected);
    if (c.expected != 0) {
      roundtrip::ExpectSame(before, roundtrip::Take(body), 1e-9, "the refused flange's part");
      const QZ_BOX_t now = ktest::Box(b.profile);
      for (int k = 0; k < 6; ++k) EXPECT_NEAR(now.coord[k], profileBox.coord[k], 1e-9) << "the profile, box " << k;
    } else {
      // What is built is a part of the flat: it unbends and folds back.
      EXPECT_GT(kfix::Volume(body), before.volume + 1) << "the flange built";
      EXPECT_EQ(roundtrip::UnbendOrRefuse(body, roundtrip::PlaneFaceAt(body, 2, 0), roundtrip::AllBends(body), kT, 7), 0);
    }
    kfix::ExpectValid(body);
    QZ_tag_t doomed[2] = {body, b.profile};
    QZ_ENTITY_delete(2, doomed);
  }
}

TEST(UnbendLostFaces, APartWhoseFlatWouldLackFacesIsRefusedAndLeftAsItWas) {
  QZ_tag_t body = Walled();
  ASSERT_TRUE(body);
  const TWSMFlangeParams b = EndFlange(body, 0, kHeight);
  ASSERT_TRUE(b.profile && b.sideFace && b.edge);
  const TWSMFlangeRequest request{.profile = b.profile,
                                  .sideFace = b.sideFace,
                                  .edge = b.edge,
                                  .thickness = b.thickness,
                                  .positionCode = b.positionCode,
                                  .bendRadius = b.bendRadius,
                                  .neutralFactor = b.neutralFactor,
                                  .bendAngle = b.bendAngle,
                                  .reliefType = b.reliefType,
                                  .extentCode = b.extentCode,
                                  .offsetCode = b.offsetCode,
                                  .computeVersion = b.computeVersion};
  int built = body;
  ASSERT_EQ(TWSMCreateFlange(&built, request, nullptr).GetStatus(), 0);
  body = built;
  QZ_tag_t profile = b.profile;
  QZ_ENTITY_delete(1, &profile);

  const roundtrip::Measure folded = roundtrip::Take(body);
  const std::vector<int32_t> bends = roundtrip::AllBends(body);
  ASSERT_EQ(bends.size(), 4u);
  EXPECT_EQ(ZB_api_unbend(body, roundtrip::PlaneFaceAt(body, 2, 0), kT, bends.data(),
                          static_cast<uint32_t>(bends.size()), 7, 1, 0, 0),
            900);
  roundtrip::ExpectSame(folded, roundtrip::Take(body), 1e-9, "after the refused unbend");
  kfix::ExpectValid(body);
  QZ_ENTITY_delete(1, &body);
}

}  // namespace

}  // namespace unbend_lost_faces_test
