// Whether two geometries coincide: the same point set within the session precision, whatever
// their sense, placement of frame or parametrisation.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>

#include "kernel_fixtures.h"

namespace geometry_compare_test {

namespace {

QZ_AXIS2_sf_t Frame(double x, double y, double z, double ax, double ay, double az, double rx, double ry, double rz) {
  return {{{x, y, z}}, {{ax, ay, az}}, {{rx, ry, rz}}};
}
QZ_tag_t Plane(const QZ_AXIS2_sf_t &f) {
  QZ_PLANE_sf_t sf{f};
  QZ_tag_t t = 0;
  EXPECT_EQ(QZ_PLANE_create(&sf, &t), 0);
  return t;
}
QZ_tag_t Cyl(const QZ_AXIS2_sf_t &f, double r) {
  QZ_CYL_sf_t sf{f, r};
  QZ_tag_t t = 0;
  EXPECT_EQ(QZ_CYL_create(&sf, &t), 0);
  return t;
}
QZ_tag_t Point(double x, double y, double z) {
  QZ_POINT_sf_t sf{{{x, y, z}}};
  QZ_tag_t t = 0;
  EXPECT_EQ(QZ_POINT_create(&sf, &t), 0);
  return t;
}
bool Coincide(QZ_tag_t a, QZ_tag_t b) {
  QZ_logical_t c = QZ_LOGICAL_true;
  EXPECT_EQ(QZ_GEOM_is_coincident(a, b, &c), 0);
  QZ_logical_t back = QZ_LOGICAL_true;
  EXPECT_EQ(QZ_GEOM_is_coincident(b, a, &back), 0);
  EXPECT_EQ(c, back) << "the answer depends on the order";
  return c == QZ_LOGICAL_true;
}

TEST(KernelGeomCoincident, PlanesCylindersLinesAndPoints) {
  // The plane z = 4 as a connector plane placed through (100, 1, 4) and as one placed elsewhere
  // on it, facing down with another reference direction.
  const QZ_tag_t z4 = Plane(Frame(100, 1, 4, 0, 0, 1, 1, 0, 0));
  const QZ_tag_t z4_down = Plane(Frame(-3, 70, 4, 0, 0, -1, 0, 1, 0));
  const QZ_tag_t z4_off = Plane(Frame(100, 1, 4 + 1e-5, 0, 0, 1, 1, 0, 0));
  const QZ_tag_t z4_near = Plane(Frame(100, 1, 4 + 1e-9, 0, 0, 1, 1, 0, 0));
  const QZ_tag_t y4 = Plane(Frame(100, 4, 1, 0, 1, 0, 1, 0, 0));
  // The bend's cylinder r 4 about y = 4, z = 4 along x, from two places on its axis.
  const QZ_tag_t c4 = Cyl(Frame(0, 4, 4, 1, 0, 0, 0, 1, 0), 4);
  const QZ_tag_t c4_back = Cyl(Frame(200, 4, 4, -1, 0, 0, 0, 0, 1), 4);
  const QZ_tag_t c2 = Cyl(Frame(0, 4, 4, 1, 0, 0, 0, 1, 0), 2);
  const QZ_tag_t c4_shift = Cyl(Frame(0, 4, 4 + 1e-4, 1, 0, 0, 0, 1, 0), 4);
  const QZ_tag_t l1 = kbt::Line(0, 4, 4, 1, 0, 0);
  const QZ_tag_t l2 = kbt::Line(50, 4, 4, -1, 0, 0);
  const QZ_tag_t l3 = kbt::Line(0, 4, 4, 1, 1e-6, 0);
  const QZ_tag_t p = Point(1, 2, 3), q = Point(1, 2, 3 + 1e-9), r = Point(1, 2, 3.001);
  struct {
    QZ_tag_t a, b;
    bool same;
  } cases[] = {
      {z4, z4_down, true},  {z4, z4_near, true}, {z4, z4_off, false}, {z4, y4, false},   {c4, c4_back, true},
      {c4, c2, false},      {c4, c4_shift, false}, {l1, l2, true},    {l1, l3, false},   {p, q, true},
      {p, r, false},        {z4, c4, false},     {l1, c4, false},     {p, z4, false},    {z4, z4, true},
  };
  for (const auto &c : cases) EXPECT_EQ(Coincide(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST(KernelGeomCoincident, AttachedGeometryOfABlockAgainstFreeGeometry) {
  // The block's top face lies on z = 30; its side on x = 5; one of its edges on the line x = 5, z = 30.
  const QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  const QZ_tag_t top = kbt::FaceAt(box, 2, 30);
  ASSERT_NE(top, 0);
  QZ_tag_t top_surf = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(top, &top_surf), 0);
  EXPECT_TRUE(Coincide(top_surf, Plane(Frame(7, -2, 30, 0, 0, -1, 1, 0, 0))));
  EXPECT_FALSE(Coincide(top_surf, Plane(Frame(7, -2, 0, 0, 0, 1, 1, 0, 0))));
  const QZ_tag_t side = kbt::FaceAt(box, 0, 5);
  std::vector<QZ_tag_t> edges = kfix::Ask(QZ_FACE_ask_edges, side);
  int on_line = 0;
  for (QZ_tag_t e : edges) {
    QZ_tag_t curve = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(e, &curve), 0);
    on_line += Coincide(curve, kbt::Line(5, 100, 30, 0, 1, 0)) ? 1 : 0;
  }
  EXPECT_EQ(on_line, 1);
}

TEST(KernelGeomCoincident, FreeFormCurvesBySamples) {
  // One quadratic arc as a B-curve and as the same B-curve run backwards; a bent copy is not it.
  const QZ_tag_t a = kbt::BCurve(2, {0, 0, 0, 5, 10, 0, 10, 0, 0}, {0, 1}, {3, 3});
  const QZ_tag_t b = kbt::BCurve(2, {10, 0, 0, 5, 10, 0, 0, 0, 0}, {0, 1}, {3, 3});
  const QZ_tag_t c = kbt::BCurve(2, {0, 0, 0, 5, 10.01, 0, 10, 0, 0}, {0, 1}, {3, 3});
  EXPECT_TRUE(Coincide(a, b));
  EXPECT_FALSE(Coincide(a, c));
}

TEST(KernelGeomCoincident, RefusesWhatIsNotGeometry) {
  const QZ_tag_t pl = Plane(Frame(0, 0, 0, 0, 0, 1, 1, 0, 0));
  const QZ_tag_t box = kfix::MakeBox();
  QZ_tag_t tr = 0;
  const QZ_VECTOR_t shift{{1, 0, 0}};
  ASSERT_EQ(QZ_TRANSF_create_translation(&shift, &tr), 0);
  QZ_logical_t c = QZ_LOGICAL_true;
  EXPECT_EQ(QZ_GEOM_is_coincident(pl, 0, &c), QZ_ERROR_not_an_entity);
  EXPECT_EQ(QZ_GEOM_is_coincident(pl, 123, &c), QZ_ERROR_not_an_entity);
  EXPECT_EQ(QZ_GEOM_is_coincident(pl, box, &c), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_GEOM_is_coincident(tr, pl, &c), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_GEOM_is_coincident(pl, pl, nullptr), QZ_ERROR_bad_argument);
  const QZ_tag_t gone = Plane(Frame(0, 0, 0, 0, 0, 1, 1, 0, 0));
  ASSERT_EQ(QZ_GEOM_delete_single(gone), 0);
  EXPECT_EQ(QZ_GEOM_is_coincident(pl, gone, &c), QZ_ERROR_not_an_entity);
}

}  // namespace

}  // namespace geometry_compare_test
