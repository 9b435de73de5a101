/*
 * Builds the solids with kernel booleans, then names their faces by measuring them: flat ones by
 * their boxes, cylindrical ones by radius and axis. The measuring has to follow the last
 * subtraction, as the cuts make the faces it looks for.
 */
#include "relation_solids.h"

#include <gtest/gtest.h>
#include <qz/qz_test.h>

#include <cmath>

#include "kernel_fixtures.h"

namespace relfix {

namespace {

constexpr double kTol = 1e-6;

QZ_tag_t Cylinder(double r, double x, double y, double z0, double h) {
  QZ_AXIS2_sf_t at{{{x, y, z0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_BODY_create_solid_cyl(r, h, &at, &body), 0);
  return body;
}

void Subtract(QZ_tag_t body, QZ_tag_t tool) {
  EXPECT_EQ(QZ_TEST_boolean(body, 1, &tool, QZ_TEST_subtract_c, QZ_LOGICAL_true), 0);
}

}  // namespace

SlotBlock MakeSlotBlock(double zShift) {
  SlotBlock s;
  s.body = kbt::Block(100, 40, 20, 0, 0, zShift);
  // The tool is 50 long against the block's 40, so it runs 5 past either side, and its top is
  // level with the block's.
  Subtract(s.body, kbt::Block(20, 50, 10, 0, 0, 10 + zShift));
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, s.body)) {
    const QZ_BOX_t b = ktest::Box(f);
    const bool flatZ = std::fabs(b.coord[5] - b.coord[2]) < kTol;
    const bool flatX = std::fabs(b.coord[3] - b.coord[0]) < kTol;
    // The slot splits the top into x -50..-10 and 10..50, so the sign of the low x tells the
    // halves apart.
    if (flatZ && std::fabs(b.coord[2] - (20 + zShift)) < kTol) (b.coord[0] < 0 ? s.topLeft : s.topRight) = f;
    if (flatZ && std::fabs(b.coord[2] - (10 + zShift)) < kTol) s.floor = f;
    if (flatZ && std::fabs(b.coord[2] - zShift) < kTol) s.bottom = f;
    if (flatX && std::fabs(b.coord[0] + 10) < kTol) s.wallLeft = f;
    if (flatX && std::fabs(b.coord[0] - 10) < kTol) s.wallRight = f;
    if (!flatZ) s.vertical.push_back(f);
  }
  return s;
}

QZ_tag_t CylinderFace(QZ_tag_t body, double radius, double x, double y) {
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    QZ_class_t c = 0;
    if (QZ_FACE_ask_surf(f, &surf) || QZ_ENTITY_ask_class(surf, &c) || c != QZ_CLASS_cyl) continue;
    QZ_CYL_sf_t sf{};
    if (QZ_CYL_ask(surf, &sf)) continue;
    // A point on the axis is compared in x and y alone, which suits axes along z, as Cylinder
    // makes them.
    const auto &p = sf.basis_set.location.coord;
    if (std::fabs(sf.radius - radius) < kTol && std::fabs(p[0] - x) < kTol && std::fabs(p[1] - y) < kTol) return f;
  }
  return 0;
}

CounterboredBlock MakeCounterboredBlock() {
  CounterboredBlock c;
  c.body = kbt::Block(100, 60, 20, 0, 0, 0);
  Subtract(c.body, Cylinder(5, -20, 0, -1, 22));
  // Runs from z 12 to 21, past the top at 20: 8 deep, with the r 5 bore left below.
  Subtract(c.body, Cylinder(8, -20, 0, 12, 9));
  Subtract(c.body, Cylinder(5, 25, 0, -1, 22));
  c.bore = CylinderFace(c.body, 5, -20, 0);
  c.counterbore = CylinderFace(c.body, 8, -20, 0);
  c.plainHole = CylinderFace(c.body, 5, 25, 0);
  return c;
}

}  // namespace relfix
