// A corner of two flanges leaning outwards: the tab x -100..100, y -75..75, z 0..2 with flanges on
// its x = 100 and y = 75 edges at an included angle of 120 degrees (inner radius 2, thickness 2,
// NF 0.5). Closing it moves each flange's end face along its bend line and tapers it to stand
// parallel to the other flange, the gap short of it.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <memory>

#include "closecorner/corner_control_2.h"
#include "kernel_fixtures.h"
#include "moniker/material_services.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace angled_corner_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kT = 2, kR = 2;

bool Near(double a, double b) { return std::fabs(a - b) < 1e-6; }

// A flange on the tab's top edge at x = 100 (axis 0) or y = 75 (axis 1) at the included angle.
int AddFlange(QZ_tag_t body, int axis, double at, double half, double included) {
  const double theta = kPi - included;
  const double top = kT + kR * (1 - std::cos(theta)) + 30 * std::sin(theta);
  const auto point = [&](double along, double z) {
    std::array<double, 3> p{0, 0, z};
    p[axis] = at + (z - kT) * std::cos(theta) / std::sin(theta);
    p[1 - axis] = along;
    return p;
  };
  const QZ_tag_t profile = kbt::PolylineWire({point(-half, 0), point(-half, top), point(half, top), point(half, 0)});
  int id = 1;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, profile))
    if (KrMMNKRSetSegmentId(0, e, id++, 0)) return 1;
  const QZ_tag_t side = smparts::PlaneFace(body, axis, at), topFace = smparts::PlaneFace(body, 2, kT);
  QZ_tag_t edge = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, side))
    if (kbt::Contains(kfix::Ask(QZ_FACE_ask_edges, topFace), e)) edge = e;
  TWSMFlangeParams p{};
  p.body = body;
  p.profile = profile;
  p.sideFace = side;
  p.edge = edge;
  p.thickness = kT;
  p.positionCode = 9;
  p.bendRadius = kR;
  p.neutralFactor = 0.5;
  p.bendAngle = included;
  p.reliefType = 51;
  p.extentCode = 13;
  p.offsetCode = 44;
  p.computeVersion = 7;
  const int status = ZB_api_create_flange(p);
  QZ_tag_t doomed = profile;
  QZ_ENTITY_delete(1, &doomed);
  return status;
}

TEST(AngledCorner, SideFacesLeanWithTheOtherFlange) {
  QZ_tag_t body = 0;
  const QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(200, 150, &basis, &body), 0);
  ASSERT_EQ(ZB_api_create_tab(body, 0, 0, 1, kT, 1), 0);
  const double included = 2 * kPi / 3;
  ASSERT_EQ(AddFlange(body, 0, 100, 75, included), 0);
  ASSERT_EQ(AddFlange(body, 1, 75, 100, included), 0);
  QZ_tag_t corner = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    const QZ_BOX_t b = ktest::Box(e);
    if (Near(b.coord[0], 100) && Near(b.coord[3], 100) && Near(b.coord[1], 75) && Near(b.coord[4], 75) &&
        Near(b.coord[2], 0) && Near(b.coord[5], 2))
      corner = e;
  }
  ASSERT_NE(corner, 0);
  const double volume = kfix::Volume(body);
  auto control = std::make_unique<CCloseCornerControl_2>(
      TWSMCornerControl2Args{.body = body, .cornerEdge = corner, .closureCode = 103, .thickness = kT, .gap = 0.2, .version = 7});
  ASSERT_EQ(control->SetupDataMemberThroughCornerEdge(), 0);
  EXPECT_NEAR(control->AngleA, included, 1e-9);
  EXPECT_NEAR(control->AngleB, included, 1e-9);
  ASSERT_EQ(control->PrepareSideFlanges(), 0);
  ASSERT_EQ(control->BuildCornerBodies(), 0);
  // The corner points: the flanges' inner tangent points (100 + 2 sin 60, 3) moved along the bend
  // line to 0.2 short of the other flange's inner face.
  const double tangent = 100 + kR * std::sin(kPi / 3), reach = 75 + kR * std::sin(kPi / 3) - 0.2;
  const bool aIsX = Near(control->DirA.y, 1);
  const TWPoint3 onX = aIsX ? control->CornerPointA : control->CornerPointB;
  const TWPoint3 onY = aIsX ? control->CornerPointB : control->CornerPointA;
  EXPECT_NEAR(onX.x, tangent, 1e-9);
  EXPECT_NEAR(onX.y, reach, 1e-9);
  EXPECT_NEAR(onX.z, 3, 1e-9);
  EXPECT_NEAR(onY.x, 100 + reach - 75, 1e-9);
  EXPECT_NEAR(onY.y, tangent - 25, 1e-9);
  ASSERT_EQ(control->MergeCornerPieces(), 0);
  // Each end face turns about its bottom edge to pass 0.2 short of the other flange at both ends
  // of its inner edge: across the flange (30 long, 2 thick) it reaches 75 + 2 sin 60 - 0.2 + s / 2
  // at s along the flange, which adds 2 (30 (2 sin 60 - 0.2) + 225) to each.
  EXPECT_NEAR(kfix::Volume(body) - volume, 4 * (30 * (std::sqrt(3.0) - 0.2) + 225), 1e-6);
  EXPECT_EQ(kfix::TypeOf(body), QZ_BODY_type_solid_c);
  kfix::ExpectValid(body);
  QZ_ENTITY_delete(1, &body);
}

}  // namespace

}  // namespace angled_corner_test
