// Enquiries in surface parameters (a face's periodicity, a fin's box on its face), the B-surface
// of a surface over a box, and a curve attached through an edge's vertices leaving them in place.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "kernel_fixtures.h"

namespace parameter_queries_test {

namespace {

const double kPi = 3.14159265358979323846;

TEST(KernelParameterQueries, FacesArePeriodicAsTheirSurfaces) {
  const QZ_tag_t rod = kbt::Rod(5, 20, 0, 0, 0);
  const QZ_tag_t side = ktest::FaceOfClass(rod, QZ_CLASS_cyl), end = kbt::FaceAt(rod, 2, 0);
  ASSERT_NE(side, 0);
  ASSERT_NE(end, 0);
  const struct Case {
    QZ_tag_t face;
    int u, v;
  } cases[] = {{side, QZ_PARAM_periodic_yes_c, QZ_PARAM_periodic_no_c},
               {end, QZ_PARAM_periodic_no_c, QZ_PARAM_periodic_no_c}};
  for (const Case &c : cases) {
    int u = 0, v = 0;
    ASSERT_EQ(QZ_FACE_is_periodic(c.face, &u, &v), 0);
    EXPECT_EQ(u, c.u) << c.face;
    EXPECT_EQ(v, c.v) << c.face;
  }
  int u = 0, v = 0;
  EXPECT_EQ(QZ_FACE_is_periodic(rod, &u, &v), QZ_ERROR_wrong_class);
  QZ_ENTITY_delete(1, &rod);
}

TEST(KernelParameterQueries, AFinsBoxIsItsCurvesOnItsFace) {
  // The rod's side (r 5, height 20): each fin on its end circles spans the turn at one height.
  const QZ_tag_t rod = kbt::Rod(5, 20, 0, 0, 0);
  const QZ_tag_t side = ktest::FaceOfClass(rod, QZ_CLASS_cyl);
  QZ_UVBOX_t face_box{};
  ASSERT_EQ(QZ_FACE_find_uvbox(side, &face_box), 0);
  int n_circles = 0;
  for (QZ_tag_t loop : kfix::Ask(QZ_FACE_ask_loops, side))
    for (QZ_tag_t fin : kfix::Ask(QZ_LOOP_ask_fins, loop)) {
      QZ_UVBOX_t b{};
      ASSERT_EQ(QZ_FIN_find_uvbox(fin, &b), 0);
      if (std::fabs(b.param[3] - b.param[1]) > 1e-9) continue;  // not a circle: one v
      ++n_circles;
      EXPECT_NEAR(b.param[2] - b.param[0], 2 * kPi, 1e-7);
      const bool at_an_end =
          std::fabs(b.param[1] - face_box.param[1]) < 1e-7 || std::fabs(b.param[1] - face_box.param[3]) < 1e-7;
      EXPECT_TRUE(at_an_end) << b.param[1];
    }
  EXPECT_EQ(n_circles, 2);
  // A block's top: its four fins' boxes are sides of the face's box, which they cover together.
  const QZ_tag_t block = kbt::Block(10, 20, 5, 0, 0, 0);
  const QZ_tag_t top = kbt::FaceAt(block, 2, 5);
  QZ_UVBOX_t top_box{}, joined{{INFINITY, INFINITY, -INFINITY, -INFINITY}};
  ASSERT_EQ(QZ_FACE_find_uvbox(top, &top_box), 0);
  int n_fins = 0;
  for (QZ_tag_t loop : kfix::Ask(QZ_FACE_ask_loops, top))
    for (QZ_tag_t fin : kfix::Ask(QZ_LOOP_ask_fins, loop)) {
      QZ_UVBOX_t b{};
      ASSERT_EQ(QZ_FIN_find_uvbox(fin, &b), 0);
      ++n_fins;
      EXPECT_TRUE(std::fabs(b.param[2] - b.param[0]) < 1e-9 || std::fabs(b.param[3] - b.param[1]) < 1e-9);
      for (int k = 0; k < 2; ++k) {
        joined.param[k] = std::min(joined.param[k], b.param[k]);
        joined.param[k + 2] = std::max(joined.param[k + 2], b.param[k + 2]);
      }
    }
  EXPECT_EQ(n_fins, 4);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(joined.param[k], top_box.param[k], 1e-9) << k;
  QZ_UVBOX_t b{};
  EXPECT_EQ(QZ_FIN_find_uvbox(side, &b), QZ_ERROR_wrong_class);
  QZ_tag_t all[] = {rod, block};
  QZ_ENTITY_delete(2, all);
}

TEST(KernelParameterQueries, ABSurfaceOfASurfaceOverABox) {
  QZ_tag_t cyl = 0;
  const QZ_CYL_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 10};
  ASSERT_EQ(QZ_CYL_create(&sf, &cyl), 0);
  const QZ_UVBOX_t box{{0, 0, kPi / 2, 5}};
  QZ_tag_t b = 0;
  ASSERT_EQ(QZ_SURF_make_bsurf(cyl, &box, 1e-6, &b), 0);
  ASSERT_NE(b, 0);
  EXPECT_EQ(ktest::ClassOf(b), QZ_CLASS_bsurf);
  // Its points lie on the cylinder, and its box's corners are the box's.
  QZ_UVBOX_t over{};
  ASSERT_EQ(QZ_SURF_ask_uvbox(b, &over), 0);
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j) {
      const QZ_UV_t uv{{over.param[0] + (over.param[2] - over.param[0]) * i / 4,
                        over.param[1] + (over.param[3] - over.param[1]) * j / 4}};
      QZ_VECTOR_t p{};
      ASSERT_EQ(QZ_SURF_eval(b, uv, 0, 0, QZ_LOGICAL_false, &p), 0);
      EXPECT_NEAR(std::hypot(p.coord[0], p.coord[1]), 10, 1e-9);
      EXPECT_GE(p.coord[0], -1e-9);
      EXPECT_GE(p.coord[1], -1e-9);
      EXPECT_GE(p.coord[2], -1e-9);
      EXPECT_LE(p.coord[2], 5 + 1e-9);
    }
  const QZ_UVBOX_t empty{{1, 0, 1, 5}}, endless{{0, 0, kPi, INFINITY}};
  QZ_tag_t none = 0;
  EXPECT_EQ(QZ_SURF_make_bsurf(cyl, &empty, 1e-6, &none), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_SURF_make_bsurf(cyl, &endless, 1e-6, &none), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_SURF_make_bsurf(cyl, &box, 0, &none), QZ_ERROR_bad_argument);
  EXPECT_EQ(none, 0);
  QZ_tag_t all[] = {cyl, b};
  QZ_ENTITY_delete(2, all);
}

// A line and a tangent quarter arc given their exact B-curves one after the other: both pass
// through the shared vertex, which stays where it is (found again where the two tangent curves
// meet, it slid along them).
TEST(KernelParameterQueries, ACurveThroughAnEdgesVerticesLeavesThemInPlace) {
  QZ_tag_t curves[2];
  const QZ_LINE_sf_t line{{{{0, 0, 0}}, {{1, 0, 0}}}};
  const QZ_CIRCLE_sf_t arc{{{{10, 5, 0}}, {{0, 0, 1}}, {{0, -1, 0}}}, 5};
  ASSERT_EQ(QZ_LINE_create(&line, &curves[0]), 0);
  ASSERT_EQ(QZ_CIRCLE_create(&arc, &curves[1]), 0);
  const QZ_INTERVAL_t bounds[2] = {{{0, 10}}, {{0, kPi / 2}}};
  QZ_tag_t wire = 0;
  ASSERT_EQ(QZ_CURVE_make_wire_body(2, curves, bounds, &wire), 0);
  std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, wire);
  ASSERT_EQ(edges.size(), 2u);
  // The line first.
  QZ_tag_t first = 0;
  ASSERT_EQ(QZ_EDGE_ask_curve(edges[0], &first), 0);
  if (ktest::ClassOf(first) != QZ_CLASS_line) std::swap(edges[0], edges[1]);
  for (QZ_tag_t e : edges) {
    QZ_tag_t c = 0;
    QZ_INTERVAL_t iv{};
    QZ_class_t cls = 0;
    QZ_VECTOR_t ends[2];
    ASSERT_EQ(QZ_EDGE_ask_geometry(e, QZ_LOGICAL_true, &c, &cls, ends, &iv, nullptr), 0);
    QZ_tag_t b = 0;
    QZ_logical_t exact = 0;
    ASSERT_EQ(QZ_CURVE_make_bcurve(c, &iv, QZ_LOGICAL_true, QZ_LOGICAL_true, 1e-8, &b, &exact), 0);
    ASSERT_TRUE(exact);
    ASSERT_EQ(QZ_TOPOL_detach_geom(1, &e), 0);
    ASSERT_EQ(QZ_EDGE_attach_curves(1, &e, &b), 0);
  }
  int joints = 0;
  for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, wire)) {
    const QZ_BOX_t at = ktest::Box(v);
    if (std::fabs(at.coord[0] - 10) > 1e-3) continue;
    ++joints;
    EXPECT_NEAR(at.coord[0], 10, 1e-9);
    EXPECT_NEAR(at.coord[1], 0, 1e-9);
    EXPECT_NEAR(at.coord[2], 0, 1e-9);
  }
  EXPECT_EQ(joints, 1);
  kfix::ExpectValid(wire);
  QZ_ENTITY_delete(1, &wire);
  QZ_ENTITY_delete(2, curves);
}

}  // namespace

}  // namespace parameter_queries_test
