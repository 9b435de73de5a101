// Iso-parameter curves of surfaces: class, placement and parameterisation measured against the
// surface, freedom of the new curve, refused arguments.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"

namespace isoparam_test {

namespace {

const double kPi = 3.14159265358979323846;

void ExpectVec(const QZ_VECTOR_t &v, double x, double y, double z, double tol = 1e-9) {
  EXPECT_NEAR(v.coord[0], x, tol);
  EXPECT_NEAR(v.coord[1], y, tol);
  EXPECT_NEAR(v.coord[2], z, tol);
}

QZ_class_t ClassOf(QZ_tag_t tag) {
  QZ_class_t cls = 0;
  EXPECT_EQ(QZ_ENTITY_ask_class(tag, &cls), 0);
  return cls;
}

// The curve at t is the surface at (u, v) for every sample.
void ExpectOnSurfaceAt(QZ_tag_t curve, QZ_tag_t surf, bool constantU, double fixed) {
  for (double t : {-7.5, -1.0, 0.0, 0.3, 2.0, 6.0}) {
    QZ_VECTOR_t c[1], s[1];
    ASSERT_EQ(QZ_CURVE_eval(curve, t, 0, c), 0);
    QZ_UV_t uv{{constantU ? fixed : t, constantU ? t : fixed}};
    ASSERT_EQ(QZ_SURF_eval(surf, uv, 0, 0, QZ_LOGICAL_false, s), 0);
    ExpectVec(c[0], s[0].coord[0], s[0].coord[1], s[0].coord[2], 1e-9);
  }
}

TEST(KernelIsoparam, CylinderUCurveIsAnAxisLineAtTheRadius) {
  QZ_CYL_sf_t sf{{{{1, 2, 3}}, {{0, 0, 1}}, {{1, 0, 0}}}, 2.5};
  QZ_tag_t cyl = 0, line = 0, circle = 0;
  ASSERT_EQ(QZ_CYL_create(&sf, &cyl), 0);
  ASSERT_EQ(QZ_SURF_make_curve_u_isoparam(cyl, kPi / 2, &line), 0);
  ASSERT_NE(line, 0);
  EXPECT_EQ(ClassOf(line), QZ_CLASS_line);
  QZ_LINE_sf_t l;
  ASSERT_EQ(QZ_LINE_ask(line, &l), 0);
  ExpectVec(l.basis_set.axis, 0, 0, 1);
  // At angle pi/2 the line stands 2.5 along y from the axis through (1, 2).
  for (double t : {-4.0, 0.0, 9.0}) {
    QZ_VECTOR_t p[2];
    ASSERT_EQ(QZ_CURVE_eval(line, t, 1, p), 0);
    ExpectVec(p[0], 1, 4.5, 3 + t);
    ExpectVec(p[1], 0, 0, 1);
    EXPECT_NEAR(std::hypot(p[0].coord[0] - 1, p[0].coord[1] - 2), 2.5, 1e-12);
  }
  ExpectOnSurfaceAt(line, cyl, true, kPi / 2);

  // The v iso-curve is the circle of the cross-section at height v.
  ASSERT_EQ(QZ_SURF_make_curve_v_isoparam(cyl, 4.0, &circle), 0);
  EXPECT_EQ(ClassOf(circle), QZ_CLASS_circle);
  QZ_CIRCLE_sf_t c;
  ASSERT_EQ(QZ_CIRCLE_ask(circle, &c), 0);
  EXPECT_NEAR(c.radius, 2.5, 1e-12);
  ExpectVec(c.basis_set.location, 1, 2, 7);
  ExpectOnSurfaceAt(circle, cyl, false, 4.0);
  QZ_PARAM_sf_t param;
  ASSERT_EQ(QZ_CURVE_ask_param(circle, &param), 0);
  EXPECT_EQ(param.periodic, QZ_PARAM_periodic_yes_c);

  // Each call makes its own free curve, which deleting removes.
  QZ_tag_t all[] = {line, circle, cyl};
  EXPECT_NE(line, circle);
  EXPECT_EQ(QZ_ENTITY_delete(3, all), 0);
  EXPECT_FALSE(kfix::Alive(line));
  EXPECT_FALSE(kfix::Alive(circle));
}

TEST(KernelIsoparam, PlaneVCurveIsALineAlongTheReferenceDirection) {
  // A plane through (1, 2, 3) with normal x and reference direction y: u runs along y and v
  // along x ^ y = z.
  QZ_PLANE_sf_t sf{{{{1, 2, 3}}, {{1, 0, 0}}, {{0, 1, 0}}}};
  QZ_tag_t plane = 0, vline = 0, uline = 0;
  ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  ASSERT_EQ(QZ_SURF_make_curve_v_isoparam(plane, 1.5, &vline), 0);
  EXPECT_EQ(ClassOf(vline), QZ_CLASS_line);
  QZ_VECTOR_t p[2];
  // Constant v, running in u: along y, offset 1.5 along z.
  ASSERT_EQ(QZ_CURVE_eval(vline, 4.0, 1, p), 0);
  ExpectVec(p[0], 1, 6, 4.5);
  ExpectVec(p[1], 0, 1, 0);
  ExpectOnSurfaceAt(vline, plane, false, 1.5);

  // Constant u, running in v: along z, offset along y.
  ASSERT_EQ(QZ_SURF_make_curve_u_isoparam(plane, -2.0, &uline), 0);
  EXPECT_EQ(ClassOf(uline), QZ_CLASS_line);
  ASSERT_EQ(QZ_CURVE_eval(uline, 3.0, 1, p), 0);
  ExpectVec(p[0], 1, 0, 6);
  ExpectVec(p[1], 0, 0, 1);
  ExpectOnSurfaceAt(uline, plane, true, -2.0);
  QZ_tag_t all[] = {vline, uline, plane};
  EXPECT_EQ(QZ_ENTITY_delete(3, all), 0);
}

TEST(KernelIsoparam, FaceSurfaceGivesAFreeCurveThatOutlivesTheBody) {
  QZ_tag_t body = kfix::MakeCylinder(5, 20);
  QZ_tag_t side = ktest::FaceOfClass(body, QZ_CLASS_cyl);
  ASSERT_NE(side, 0);
  QZ_tag_t surf = 0, curve = 0, partition = 0, current = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(side, &surf), 0);
  ASSERT_EQ(QZ_SURF_make_curve_u_isoparam(surf, 0.0, &curve), 0);
  ASSERT_EQ(QZ_ENTITY_ask_partition(curve, &partition), 0);
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&current), 0);
  EXPECT_EQ(partition, current);
  ASSERT_EQ(QZ_ENTITY_delete(1, &body), 0);
  ASSERT_TRUE(kfix::Alive(curve));
  QZ_VECTOR_t p[1];
  ASSERT_EQ(QZ_CURVE_eval(curve, 0.0, 0, p), 0);
  EXPECT_NEAR(std::hypot(p[0].coord[0], p[0].coord[1]), 5.0, 1e-9);
  EXPECT_EQ(QZ_ENTITY_delete(1, &curve), 0);
}

TEST(KernelIsoparam, RefusedArguments) {
  QZ_PLANE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  QZ_tag_t plane = 0, line = 0, curve = 77;
  ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  ASSERT_EQ(QZ_SURF_make_curve_u_isoparam(plane, 0.0, &line), 0);

  EXPECT_EQ(QZ_SURF_make_curve_u_isoparam(0, 0.0, &curve), QZ_ERROR_not_an_entity);
  EXPECT_EQ(curve, 0);
  curve = 77;
  EXPECT_EQ(QZ_SURF_make_curve_v_isoparam(987654, 0.0, &curve), QZ_ERROR_not_an_entity);
  EXPECT_EQ(curve, 0);
  EXPECT_EQ(QZ_SURF_make_curve_u_isoparam(line, 0.0, &curve), QZ_ERROR_wrong_class);
  QZ_tag_t box = kfix::MakeBox();
  EXPECT_EQ(QZ_SURF_make_curve_v_isoparam(box, 0.0, &curve), QZ_ERROR_wrong_class);
  QZ_tag_t face = 0;
  ASSERT_EQ(QZ_BODY_ask_first_face(box, &face), 0);
  EXPECT_EQ(QZ_SURF_make_curve_u_isoparam(face, 0.0, &curve), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_SURF_make_curve_u_isoparam(plane, std::nan(""), &curve), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_SURF_make_curve_v_isoparam(plane, 0.0, nullptr), QZ_ERROR_bad_argument);
  EXPECT_EQ(curve, 0);

  QZ_tag_t all[] = {line, plane, box};
  EXPECT_EQ(QZ_ENTITY_delete(3, all), 0);
}

}  // namespace

}  // namespace isoparam_test
