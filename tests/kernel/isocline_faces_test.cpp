// Faces turned to an isocline about a reference plane: a block's sides and a cylinder's side drafted
// 5 degrees about the top's plane along +z widen the solid below it, by measurement; tags stay; what
// cannot be built or read leaves the body as it was.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace isocline_faces_test {

namespace {

using kbt::FaceAt;
using kfix::Ask;
using kfix::Volume;

QZ_tag_t SurfOf(QZ_tag_t face) {
  QZ_tag_t surf = 0;
  EXPECT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
  return surf;
}

QZ_tag_t CylinderSide(QZ_tag_t body) { return ktest::FaceOfClass(body, QZ_CLASS_cyl); }

std::vector<QZ_tag_t> Sorted(std::vector<QZ_tag_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// 6 tan 5 degrees: how far the sides stand out at the bottom, 6 below the top's plane.
const double kWiden = 6 * std::tan(5 * M_PI / 180);

TEST(IsoclineFaces, SidesTurnAboutTheReferencePlaneWideningBelowIt) {
  struct Case {
    const char *what;
    bool cylinder;
    double volume;
  };
  for (const Case &c : {Case{"a 20 x 20 x 6 block's four sides", false, 2528.188104},
                        Case{"a cylinder r 10 h 6's side", true, 1985.634294}}) {
    SCOPED_TRACE(c.what);
    const QZ_tag_t body = c.cylinder ? kfix::MakeCylinder(10, 6) : kbt::Block(20, 20, 6, 0, 0, 0);
    std::vector<QZ_tag_t> sides;
    if (c.cylinder) sides = {CylinderSide(body)};
    else sides = {FaceAt(body, 0, -10), FaceAt(body, 0, 10), FaceAt(body, 1, -10), FaceAt(body, 1, 10)};
    const QZ_tag_t top = FaceAt(body, 2, 6), bottom = FaceAt(body, 2, 0);
    for (QZ_tag_t f : sides) ASSERT_NE(f, 0);
    const std::vector<QZ_tag_t> faces = Sorted(Ask(QZ_BODY_ask_faces, body));
    const std::vector<QZ_tag_t> references(sides.size(), SurfOf(top));
    const QZ_VECTOR_t up{{0, 0, 1}};
    ASSERT_EQ(QZ_FACE_install_surfs_isocline(static_cast<int>(sides.size()), sides.data(), references.data(), &up,
                                             5 * M_PI / 180, 1e-6, QZ_LOGICAL_true),
              0);
    EXPECT_NEAR(Volume(body), c.volume, 1e-6);
    kfix::ExpectValid(body);
    EXPECT_EQ(Sorted(Ask(QZ_BODY_ask_faces, body)), faces);
    // The top stays where it was; the bottom is the top widened by 6 tan 5 degrees all round.
    const QZ_BOX_t t = ktest::Box(top), b = ktest::Box(bottom);
    const double wide = 10 + kWiden;
    const double want_top[6] = {-10, -10, 6, 10, 10, 6}, want_bottom[6] = {-wide, -wide, 0, wide, wide, 0};
    for (int k = 0; k < 6; ++k) {
      EXPECT_NEAR(t.coord[k], want_top[k], 1e-6) << k;
      EXPECT_NEAR(b.coord[k], want_bottom[k], 1e-6) << k;
    }
    QZ_ENTITY_delete(1, &body);
  }
}

// Input the call cannot take, and a draft so steep the sides would cross: a clear answer, the
// block as it was.
TEST(IsoclineFaces, WhatCannotBeBuiltLeavesTheBody) {
  const QZ_tag_t block = kbt::Block(20, 20, 6, 0, 0, 0), other = kbt::Block(5, 5, 5, 50, 0, 0);
  const QZ_tag_t side = FaceAt(block, 0, 10), top = FaceAt(block, 2, 6);
  const QZ_tag_t round = CylinderSide(kfix::MakeCylinder(3, 3));
  const QZ_VECTOR_t up{{0, 0, 1}}, none{{0, 0, 0}};
  struct Case {
    const char *what;
    std::vector<QZ_tag_t> faces;
    QZ_tag_t reference;
    QZ_VECTOR_t direction;
    double angle;
    QZ_error_t error;
  };
  const Case cases[] = {
      {"a right angle", {side}, SurfOf(top), up, M_PI / 2, QZ_ERROR_bad_argument},
      {"an angle not finite", {side}, SurfOf(top), up, NAN, QZ_ERROR_bad_argument},
      {"no direction", {side}, SurfOf(top), none, 0.1, QZ_ERROR_bad_argument},
      {"a reference that is no plane", {side}, SurfOf(round), up, 0.1, QZ_ERROR_bad_argument},
      {"faces of two bodies", {side, FaceAt(other, 2, 5)}, SurfOf(top), up, 0.1, QZ_ERROR_bad_argument},
      {"sides crossing below the top", {FaceAt(block, 0, -10), side}, SurfOf(top), up, -80 * M_PI / 180,
       QZ_ERROR_modelling_failure},
  };
  const std::vector<QZ_tag_t> faces = Sorted(Ask(QZ_BODY_ask_faces, block));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<QZ_tag_t> references(c.faces.size(), c.reference);
    EXPECT_EQ(QZ_FACE_install_surfs_isocline(static_cast<int>(c.faces.size()), c.faces.data(), references.data(),
                                             &c.direction, c.angle, 1e-6, QZ_LOGICAL_true),
              c.error);
    EXPECT_NEAR(Volume(block), 2400, 1e-9);
    EXPECT_EQ(Sorted(Ask(QZ_BODY_ask_faces, block)), faces);
  }
}

}  // namespace

}  // namespace isocline_faces_test
