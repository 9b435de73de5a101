// A corner closed again after a bend-angle edit. Channel C's closed three-bend corner (see
// channel_c.h) through a change of flange A's bend angle, as the host asks for it: the edit opens
// the corner, develops the bend to its new angle and must close the corner again from the marks
// the opening left. And a flat notched corner, whose patch the rebuild can fill exactly.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "channel_c.h"
#include "closecorner/corner_angle_edit.h"
#include "base/common.h"
#include "kernel_fixtures.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sm_parts.h"
#include "taglist/tag_list.h"
#include "tinsmith/zb_api.h"

namespace corner_angle_edit_test {

namespace {

using tw::kPi;
constexpr double kOpenVolume = 22656 + 588 * kPi;  // the channel before its corner was closed

size_t FacesWithRole(QZ_tag_t body, int wanted) {
  size_t n = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    int role = 0;
    if (TWSMHasCloseCornerAttribute(f, &role) && role == wanted) ++n;
  }
  return n;
}

// The corner of flange A's bend developed to 100 degrees cannot be closed again: the fit held
// tangent to the bends cannot hold the side that kinks at the corner point, and the plain fit leaves
// the wall bend's end arc 17.7 degrees off its tangent (united as it stands, the kernel refuses it). The edit is refused with the part as it was. Before, the developed bend lost
// the corner's marks, the corner was left open and the edit answered 0.
TEST(ClosedCornerAngleEdit, IsRefusedWhileTheCornerCannotBeClosedAgain) {
  channelc::ChannelC c = channelc::MakeChannelC();
  ASSERT_NE(c.body, 0);
  ASSERT_EQ(channelc::CloseCornerWith106(c), 0);
  const double closed = kfix::Volume(c.body);
  ASSERT_GT(closed, kOpenVolume + 1);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, c.body).size();
  const int32_t bends[1] = {static_cast<int32_t>(c.bendA1)};
  EXPECT_NE(ZB_api_DirectAngleEdit(c.body, channelc::BaseBottom(c.body), 2.0, 100 * kPi / 180, bends, 1, 7, 0), 0);
  EXPECT_NEAR(kfix::Volume(c.body), closed, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, c.body).size(), faces);
  EXPECT_EQ(FacesWithRole(c.body, 8), 3u);
  EXPECT_EQ(FacesWithRole(c.body, 10), 0u);
  kfix::ExpectValid(c.body);
  QZ_ENTITY_delete(1, &c.body);
}

// A flat corner the patch fills exactly: a 10 x 10 x 2 plate whose corner (10, 10) is notched
// by x > 8, y > 8, x + y > 17. The corner edges on the top face are A (x = 8, y 9..10), C (the
// chamfer) and B (y = 8, x 9..10); the top face's side edges beside A and B meet at K = (10, 10, 2).
constexpr double kNotched = 200 - 2 * 3.5;  // the notch: 2 x 2 less the 1/2 triangle, 2 deep

struct Notch {
  QZ_tag_t body = 0, a = 0, b = 0, c = 0;
};

// The top face's edge in the box x0..x1, y0..y1; 0 when none.
QZ_tag_t EdgeOfFace(QZ_tag_t face, double x0, double y0, double x1, double y1) {
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, face)) {
    const QZ_BOX_t box = ktest::Box(e);
    if (std::fabs(box.coord[0] - x0) < 1e-9 && std::fabs(box.coord[1] - y0) < 1e-9 &&
        std::fabs(box.coord[3] - x1) < 1e-9 && std::fabs(box.coord[4] - y1) < 1e-9)
      return e;
  }
  return 0;
}

// Members 0 when a step fails.
Notch MakeNotch() {
  using smparts::Block;
  Notch n;
  QZ_tag_t body = Block(0, 0, 0, 10, 10, 2), corner = Block(8, 8, 0, 9, 9, 2), halfSpace = 0;
  // A block turned 45 degrees whose face lies on x + y = 17 takes the triangle's far side off.
  const double u = std::sqrt(0.5), along = 17 * u + 2;
  const QZ_AXIS2_sf_t basis{{{along * u, along * u, -1}}, {{0, 0, 1}}, {{u, u, 0}}};
  if (!body || !corner || QZ_BODY_create_solid_block(4, 20, 4, &basis, &halfSpace) ||
      smparts::Boolean(corner, {halfSpace}, QZ_boolean_subtract_c) ||
      smparts::Boolean(body, {Block(8, 8, 0, 10, 10, 2)}, QZ_boolean_subtract_c) ||
      smparts::Boolean(body, {corner}, QZ_boolean_unite_c) || !TWSMPlaceSMPartAttribute(static_cast<int>(body), 2.0))
    return n;
  const QZ_tag_t top = smparts::PlaneFace(body, 2, 2);
  if (smparts::PairLayers(top, smparts::PlaneFace(body, 2, 0))) return n;
  n.a = EdgeOfFace(top, 8, 9, 8, 10);
  n.c = EdgeOfFace(top, 8, 8, 9, 9);
  n.b = EdgeOfFace(top, 9, 8, 10, 8);
  // The corner's edges as an opening leaves them: role 4, size 0.
  for (QZ_tag_t e : {n.a, n.b, n.c})
    if (!e || TWSMSetCloseCornerRoleAndValue(static_cast<int>(e), 4, 0)) return n;
  n.body = body;
  return n;
}

// The patch is the notch's own outline in the top face; thickened to the sheet and united it fills
// the notch, keeping a quarter disc of the corner size round K open. A size that reaches past
// half the distance of A and B (sqrt 2) is held at half of it less 1e-5.
TEST(FlatCornerAngleEdit, TheCornerIsFilledToTheSheetLessTheDiscOfItsSize) {
  // Faces: the plate's six (its top, bottom and the four sides' pieces) and of the patch its top,
  // its bottom and the sides along x = 10 and y = 10 (those along A, C and B fall inside); the disc
  // adds its quarter cylinder.
  struct Case {
    double size, radius;
    int made, faces;
  };
  const double half = std::sqrt(2.0) / 2;
  for (const Case &k : {Case{0, 0, 4, 10}, Case{0.5, 0.5, 5, 11}, Case{1, half - 1e-5, 5, 11}}) {
    SCOPED_TRACE(k.size);
    Notch n = MakeNotch();
    ASSERT_NE(n.body, 0);
    ASSERT_NEAR(kfix::Volume(n.body), kNotched, 1e-9);
    ASSERT_EQ(TWSMSetCloseCornerSize(static_cast<int>(n.a), k.size), 0);
    TAG_LIST made;
    ASSERT_EQ(TWSMRebuildCornerForAngleEdit(static_cast<int>(n.a), static_cast<int>(n.b), static_cast<int>(n.c), 0, 7,
                                            &made),
              0);
    EXPECT_NEAR(kfix::Volume(n.body), 200 - kPi * k.radius * k.radius / 2, 1e-9);
    const QZ_BOX_t box = ktest::Box(n.body);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(box.coord[i], 0, 1e-9);
      EXPECT_NEAR(box.coord[i + 3], i == 2 ? 2 : 10, 1e-9);
    }
    kfix::ExpectValid(n.body);
    // Each listed face is marked for closing again; the patch and the face behind it carry the
    // sheet's face attribute.
    size_t sheetFaces = 0;
    for (int f : made.to_vector()) {
      int role = 0;
      EXPECT_TRUE(TWSMHasCloseCornerAttribute(f, &role) && role == 10);
      if (TWSMHasSMFaceAttribute(f, nullptr)) ++sheetFaces;
    }
    EXPECT_EQ(sheetFaces, 2u);
    EXPECT_EQ(made.valid_count(), k.made);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, n.body).size(), static_cast<size_t>(k.faces));
    QZ_ENTITY_delete(1, &n.body);
  }
}

// Bad requests change nothing: no list, a missing edge, an edge that is no longer there.
TEST(FlatCornerAngleEdit, BadRequestsLeaveThePlateAsItWas) {
  Notch n = MakeNotch();
  ASSERT_NE(n.body, 0);
  const int a = static_cast<int>(n.a), b = static_cast<int>(n.b), c = static_cast<int>(n.c);
  QZ_tag_t gone = 0;
  ASSERT_EQ(QZ_BODY_create_solid_block(1, 1, 1, nullptr, &gone), 0);
  const int dead = static_cast<int>(kfix::Ask(QZ_BODY_ask_edges, gone).front());
  QZ_ENTITY_delete(1, &gone);
  TAG_LIST made;
  struct Case {
    int a, b, c;
    TAG_LIST *list;
    int status;
  };
  for (const Case &k : {Case{a, b, c, nullptr, TW_E_INVALIDARG}, Case{0, b, c, &made, TW_E_INVALIDARG},
                        Case{dead, b, c, &made, TW_E_FAIL}}) {
    EXPECT_EQ(TWSMRebuildCornerForAngleEdit(k.a, k.b, k.c, 0, 7, k.list), k.status);
    EXPECT_NEAR(kfix::Volume(n.body), kNotched, 1e-9);
    EXPECT_EQ(made.valid_count(), 0);
  }
  QZ_ENTITY_delete(1, &n.body);
}

}  // namespace

}  // namespace corner_angle_edit_test
