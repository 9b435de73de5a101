#include "kernel_fixtures.h"

#include <gtest/gtest.h>
#include <qz/qz_test.h>

namespace kfix {

namespace {
QZ_AXIS2_sf_t Frame(double x, double y, double z) {
  return QZ_AXIS2_sf_t{{{x, y, z}}, {{0, 0, 1}}, {{1, 0, 0}}};
}
}  // namespace

QZ_tag_t MakeBox(double x, double y, double z) {
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_BODY_create_solid_block(x, y, z, nullptr, &body), 0);
  return body;
}

QZ_tag_t MakePlateWithHole(double w, double d, double t, double r) {
  QZ_tag_t plate = MakeBox(w, d, t);
  QZ_tag_t pin = MakeCylinder(r, 3 * t);
  QZ_tag_t tr = 0;
  QZ_VECTOR_t down{{0, 0, -t}};
  EXPECT_EQ(QZ_TRANSF_create_translation(&down, &tr), 0);
  EXPECT_EQ(QZ_BODY_transform(pin, tr, 1e-8), 0);
  EXPECT_EQ(QZ_ENTITY_delete(1, &tr), 0);
  EXPECT_EQ(QZ_TEST_boolean(plate, 1, &pin, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
  return plate;
}

QZ_tag_t MakeCylinder(double r, double h) {
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_BODY_create_solid_cyl(r, h, nullptr, &body), 0);
  return body;
}

QZ_tag_t MakeLSolid() {
  QZ_tag_t base = 0, upright = 0;
  QZ_AXIS2_sf_t at_base = Frame(0, 0, 0), at_upright = Frame(17.5, 0, 0);
  EXPECT_EQ(QZ_BODY_create_solid_block(40, 20, 5, &at_base, &base), 0);
  EXPECT_EQ(QZ_BODY_create_solid_block(5, 20, 30, &at_upright, &upright), 0);
  EXPECT_EQ(QZ_TEST_boolean(base, 1, &upright, QZ_TEST_unite_c, QZ_LOGICAL_true), 0);
  return base;
}

QZ_tag_t MakePlateWithHoleGrid(int n) {
  QZ_tag_t plate = MakeBox(10.0 * n, 10.0 * n, 1);
  std::vector<QZ_tag_t> pins;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      QZ_tag_t pin = 0;
      QZ_AXIS2_sf_t at = Frame(10.0 * i - 5.0 * n + 5, 10.0 * j - 5.0 * n + 5, -1);
      EXPECT_EQ(QZ_BODY_create_solid_cyl(2, 3, &at, &pin), 0);
      pins.push_back(pin);
    }
  EXPECT_EQ(QZ_TEST_boolean(plate, static_cast<int>(pins.size()), pins.data(), QZ_TEST_subtract_c, QZ_LOGICAL_false),
            0);
  return plate;
}

std::vector<QZ_tag_t> Take(int n, QZ_tag_t *tags) {
  std::vector<QZ_tag_t> out(tags, tags + n);
  QZ_MEMORY_free(tags);
  return out;
}

std::vector<QZ_tag_t> Ask(Enquiry enquiry, QZ_tag_t entity) {
  int n = 0;
  QZ_tag_t *tags = nullptr;
  QZ_error_t e = enquiry(entity, &n, &tags);
  EXPECT_EQ(e, 0);
  if (e) return {};
  return Take(n, tags);
}

double Volume(QZ_tag_t body) {
  double v = 0;
  EXPECT_EQ(QZ_TOPOL_eval_mass_props(1, &body, 1.0, nullptr, &v, nullptr, nullptr, nullptr, nullptr), 0);
  return v;
}

void ExpectValid(QZ_tag_t body) {
  int n = -1;
  QZ_check_fault_t *faults = nullptr;
  ASSERT_EQ(QZ_BODY_check(body, nullptr, &n, &faults), 0);
  EXPECT_EQ(n, 0);
  QZ_MEMORY_free(faults);
}

}  // namespace kfix
