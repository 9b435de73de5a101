// Lofts between arcs: coaxial arcs give a cylinder or a cone, arcs off one axis a free form.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <cmath>

#include "kernel_fixtures.h"

namespace lofted_arcs_test {

namespace {

const double kPi = 3.14159265358979323846;

// A wire of one arc of radius r about the z axis at height z, from angle 0 to a.
QZ_tag_t ArcWire(double r, double z, double a) {
  QZ_CIRCLE_sf_t sf{{{{0, 0, z}}, {{0, 0, 1}}, {{1, 0, 0}}}, r};
  QZ_tag_t c = 0, wire = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &c), 0);
  const QZ_INTERVAL_t i{{0, a}};
  EXPECT_EQ(QZ_CURVE_make_wire_body(1, &c, &i, &wire), 0);
  return wire;
}

QZ_tag_t LoftOf(QZ_tag_t a, QZ_tag_t b) {
  const QZ_tag_t profiles[2] = {a, b};
  QZ_BODY_lofted_r_t r{};
  EXPECT_EQ(QZ_BODY_make_lofted_body(2, profiles, nullptr, nullptr, &r), 0);
  EXPECT_EQ(r.status, QZ_loft_status_ok_c);
  const QZ_tag_t body = r.body;
  QZ_BODY_lofted_r_f(&r);
  return body;
}

QZ_tag_t SurfOf(QZ_tag_t body, QZ_class_t *cls) {
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, body);
  EXPECT_EQ(faces.size(), 1u);
  QZ_tag_t surf = 0;
  EXPECT_EQ(QZ_FACE_ask_surf(faces.at(0), &surf), 0);
  EXPECT_EQ(QZ_ENTITY_ask_class(surf, cls), 0);
  return surf;
}

TEST(KernelLoftedArcs, ALoftBetweenArcsOfOneRadiusIsACylinder) {
  const QZ_tag_t body = LoftOf(ArcWire(10, 0, kPi / 2), ArcWire(10, 20, kPi / 2));
  ASSERT_NE(body, 0);
  QZ_class_t cls = 0;
  const QZ_tag_t surf = SurfOf(body, &cls);
  ASSERT_EQ(cls, QZ_CLASS_cyl);
  QZ_CYL_sf_t cyl{};
  ASSERT_EQ(QZ_CYL_ask(surf, &cyl), 0);
  EXPECT_NEAR(cyl.radius, 10, 1e-7);
  EXPECT_NEAR(std::fabs(cyl.basis_set.axis.coord[2]), 1, 1e-9);
  EXPECT_NEAR(std::hypot(cyl.basis_set.location.coord[0], cyl.basis_set.location.coord[1]), 0, 1e-7);
  EXPECT_NEAR(kbt::Area(body), 10 * kPi / 2 * 20, 1e-5);
  kfix::ExpectValid(body);
  // The two arcs stay circles of radius 10.
  int circles = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_tag_t curve = 0;
    QZ_class_t c = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(e, &curve), 0);
    ASSERT_EQ(QZ_ENTITY_ask_class(curve, &c), 0);
    if (c != QZ_CLASS_circle) continue;
    QZ_CIRCLE_sf_t sf{};
    ASSERT_EQ(QZ_CIRCLE_ask(curve, &sf), 0);
    EXPECT_NEAR(sf.radius, 10, 1e-9);
    ++circles;
  }
  EXPECT_EQ(circles, 2);
}

TEST(KernelLoftedArcs, ALoftBetweenArcsOfTwoRadiiIsACone) {
  const QZ_tag_t body = LoftOf(ArcWire(10, 0, kPi / 2), ArcWire(5, 20, kPi / 2));
  ASSERT_NE(body, 0);
  QZ_class_t cls = 0;
  const QZ_tag_t surf = SurfOf(body, &cls);
  ASSERT_EQ(cls, QZ_CLASS_cone);
  QZ_CONE_sf_t cone{};
  ASSERT_EQ(QZ_CONE_ask(surf, &cone), 0);
  EXPECT_NEAR(std::fabs(std::tan(cone.semi_angle)), 5.0 / 20, 1e-7);
  // A quarter of the frustum's side: pi (R + r) s / 4 with slant s = sqrt(20^2 + 5^2).
  EXPECT_NEAR(kbt::Area(body), kPi * 15 * std::sqrt(425.0) / 4, 1e-5);
  kfix::ExpectValid(body);
}

TEST(KernelLoftedArcs, AFreeFormThatIsNoneOfThemStays) {
  // Arcs of one radius whose centres drift sideways: the surface between is no cylinder.
  QZ_CIRCLE_sf_t sf{{{{3, 0, 20}}, {{0, 0, 1}}, {{1, 0, 0}}}, 10};
  QZ_tag_t c = 0, top = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&sf, &c), 0);
  const QZ_INTERVAL_t i{{0, kPi / 2}};
  ASSERT_EQ(QZ_CURVE_make_wire_body(1, &c, &i, &top), 0);
  const QZ_tag_t body = LoftOf(ArcWire(10, 0, kPi / 2), top);
  ASSERT_NE(body, 0);
  QZ_class_t cls = 0;
  SurfOf(body, &cls);
  EXPECT_EQ(cls, QZ_CLASS_bsurf);
  kfix::ExpectValid(body);
}

}  // namespace

}  // namespace lofted_arcs_test
