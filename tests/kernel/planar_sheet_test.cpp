// Planar sheets from polygons: small ones far from the origin are made, polygons narrower than the
// precision are refused.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace planar_sheet_test {
namespace {

TEST(KernelPlanarSheet, SmallPolygonsAreMadeAndOnlyDegenerateOnesRefused) {
  const struct Case {
    const char *name;
    // Both runs of the small rectangle are given, so the result can be seen not to depend on which
    // way the points turn.
    std::vector<QZ_VECTOR_t> points;  // in z = 0
    double area;                      // 0: refused
  } cases[] = {
      {"1e-6 by 3e-6, 180 from the origin",
       {{{180, 3.999998, 0}}, {{180.000001, 3.999998, 0}}, {{180.000001, 4.000001, 0}}, {{180, 4.000001, 0}}},
       3e-12},
      {"the same run clockwise",
       {{{180, 4.000001, 0}}, {{180.000001, 4.000001, 0}}, {{180.000001, 3.999998, 0}}, {{180, 3.999998, 0}}},
       3e-12},
      {"a strip 1e-6 wide and 10 long", {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 1e-6, 0}}, {{0, 1e-6, 0}}}, 1e-5},
      {"a strip 2e-8 wide and 10 long", {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 2e-8, 0}}, {{0, 2e-8, 0}}}, 0},
      {"three points on a line", {{{1000, 0, 0}}, {{1001, 1, 0}}, {{1003, 3, 0}}}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Every case shares this plane, with its normal along +z, so the clockwise polygon too must
    // give a face looking up.
    const QZ_BODY_sheet_planar_o_t o{1, {{{0, 0, 0}}, {{0, 0, 1}}}};
    QZ_tag_t sheet = 0;
    const QZ_error_t e = QZ_BODY_create_sheet_planar(static_cast<int>(c.points.size()), c.points.data(), &o, &sheet);
    // Zero is a marker, not the true area: the strip 2e-8 by 10 covers 2e-7. It comes straight
    // from the table, so comparing exactly is sound.
    if (c.area == 0) {
      EXPECT_EQ(e, QZ_ERROR_bad_argument);
      // A refused call must leave the tag at the 0 it was set to above.
      EXPECT_EQ(sheet, 0);
      continue;
    }
    ASSERT_EQ(e, QZ_ERROR_no_errors);
    ASSERT_NE(sheet, 0);
    kfix::ExpectValid(sheet);
    // 180.000001 - 180 is 1e-6 to about 3e-8 of itself in doubles.
    EXPECT_NEAR(kbt::Area(sheet), c.area, 1e-7 * c.area);
    // The face lies in the polygon, facing the plane's normal.
    int n = 0;
    QZ_tag_t *faces = nullptr;
    ASSERT_EQ(QZ_BODY_ask_faces(sheet, &n, &faces), 0);
    ASSERT_EQ(n, 1);
    const QZ_BOX_t box = ktest::Box(faces[0]);
    // The first point has the least x in each case that gets here: 0 for the strip, 180 for the
    // small rectangles.
    EXPECT_NEAR(box.coord[0], c.points[0].coord[0] < 100 ? 0 : 180, 1e-9);
    QZ_UVBOX_t uv{};
    ASSERT_EQ(QZ_FACE_find_uvbox(faces[0], &uv), 0);
    QZ_tag_t surf = 0;
    QZ_logical_t along = QZ_LOGICAL_false;
    ASSERT_EQ(QZ_FACE_ask_oriented_surf(faces[0], &surf, &along), 0);
    const QZ_UV_t mid{{(uv.param[0] + uv.param[2]) / 2, (uv.param[1] + uv.param[3]) / 2}};
    QZ_VECTOR_t at{}, normal{};
    ASSERT_EQ(QZ_SURF_eval_with_normal(surf, mid, 0, 0, QZ_LOGICAL_false, &at, &normal), 0);
    // When the face runs against its surface, the surface's normal is turned round: -1 with along
    // false becomes 1. Only z is checked, so only z is flipped.
    if (!along) normal.coord[2] = -normal.coord[2];
    EXPECT_NEAR(normal.coord[2], 1, 1e-12);
    QZ_MEMORY_free(faces);
    QZ_ENTITY_delete(1, &sheet);
  }
}

}  // namespace
}  // namespace planar_sheet_test
