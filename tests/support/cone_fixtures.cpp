/*
 * Builds a conical bend between two flanges by spinning and sweeping one cross-section, so the
 * pieces share their end faces exactly and unite into one solid. The boolean leaves the faces in
 * no known order, so they are then found by surface class, normal and midpoint before the
 * attributes are placed.
 */
#include "cone_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "bend_pair_fixtures.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "sm_parts.h"

namespace conefix {
namespace {

constexpr double kPi = 3.141592653589793;

bool Near(double a, double b) { return std::fabs(a - b) < 1e-6; }

// The bend's cross-section at the azimuth as a sheet: slant 20 to 40, normal offset -0.5 to 0.5.
QZ_tag_t Profile(double psi) {
  std::vector<std::array<double, 3>> corners;
  for (const auto &[s, n] : {std::pair{20.0, -0.5}, {40.0, -0.5}, {40.0, 0.5}, {20.0, 0.5}}) {
    double p[3];
    ConePoint(s, psi, n, p);
    corners.push_back({p[0], p[1], p[2]});
  }
  return kbt::MakePolygonSheet(corners).sheet;
}

QZ_tag_t Swept(QZ_tag_t sheet, double x, double y, double z) {
  const QZ_VECTOR_t path{{x, y, z}};
  EXPECT_EQ(QZ_BODY_sweep(sheet, &path, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr), 0);
  return sheet;
}

}  // namespace

// The cone normal used is (ca cos psi, ca sin psi, -sa), pointing away from the axis. With s = 20,
// psi = 0, n = 0.5 the point is (10 + 0.433, 0, 17.321 - 0.25).
void ConePoint(double s, double psi, double n, double out[3]) {
  const double sa = std::sin(kSemiAngle), ca = std::cos(kSemiAngle);
  out[0] = s * sa * std::cos(psi) + n * ca * std::cos(psi);
  out[1] = s * sa * std::sin(psi) + n * ca * std::sin(psi);
  out[2] = s * ca - n * sa;
}

ConeBracket MakeConeBracket() {
  ConeBracket c;
  c.body = Profile(0);
  const QZ_AXIS1_sf_t axis{{{0, 0, 0}}, {{0, 0, 1}}};
  EXPECT_EQ(QZ_BODY_spin(c.body, &axis, kPi / 2, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr), 0);
  // The sweep turns the sheet itself into the flange, so each flange needs a fresh profile at its
  // end of the bend.
  const std::vector<QZ_tag_t> flanges = {Swept(Profile(0), 0, -20, 0), Swept(Profile(kPi / 2), -20, 0, 0)};
  EXPECT_EQ(smparts::Boolean(c.body, flanges, QZ_boolean_unite_c), 0);

  // sa = 0.5 and ca = 0.866 separate the faces. The bend's ends at slant 20 and 40 are cones too,
  // but their normals have |n[2]| = ca; a flange's ends across the generator have 0.5 where its
  // layers have ca.
  const double sa = std::sin(kSemiAngle), ca = std::cos(kSemiAngle);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, c.body)) {
    double p[3], n[3];
    QZ_tag_t surface = 0;
    int klass = 0;
    if (TWGetFaceMidPointAndNormal(f, p, n) != 0 || QZ_FACE_ask_surf(f, &surface) ||
        QZ_ENTITY_ask_class(surface, &klass))
      continue;
    // Outer and inner cones: their normal tilts down (outer) or up (inner) by the semi-angle.
    if (klass == QZ_CLASS_cone && Near(std::fabs(n[2]), sa)) {
      (n[2] < 0 ? c.outerBend : c.innerBend) = f;
    } else if (klass == QZ_CLASS_plane && Near(n[1], 0) && Near(std::fabs(n[0]), ca) && p[1] < 0) {
      (n[0] > 0 ? c.outerFlat1 : c.innerFlat1) = f;
    } else if (klass == QZ_CLASS_plane && Near(n[0], 0) && Near(std::fabs(n[1]), ca) && p[0] < 0) {
      (n[1] > 0 ? c.outerFlat2 : c.innerFlat2) = f;
    }
  }

  bendfix::PlaceBendPairAttributes({c.body, c.outerFlat1, c.innerFlat1, c.outerBend, c.innerBend, c.outerFlat2, c.innerFlat2},
                                   kPi / 2);
  return c;
}

}  // namespace conefix
