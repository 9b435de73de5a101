// Distances and containment on a 20 x 20 x 10 box standing on the origin.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"

namespace kbt {
QZ_tag_t Block(double x, double y, double z, double cx, double cy, double cz);
QZ_tag_t FaceAt(QZ_tag_t body, int axis, double value);
}  // namespace kbt

namespace {

using kbt::Block;
using kbt::FaceAt;
using kfix::Ask;

QZ_class_t ClassOf(QZ_tag_t t) {
  QZ_class_t c = 0;
  QZ_ENTITY_ask_class(t, &c);
  return c;
}

const QZ_range_o_t kOpts{2, QZ_range_opt_minimum_c, QZ_range_report_entities_c, 0, 0, 0, 0, 0};

TEST(KernelRange, TopologyToPosition) {
  QZ_tag_t box = Block(20, 20, 10, 0, 0, 0);
  struct Case {
    const char *name;
    QZ_VECTOR_t p;
    double distance;
    QZ_class_t on;
    QZ_VECTOR_t nearest;
  } cases[] = {
      {"above the top", {{0, 0, 20}}, 10, QZ_CLASS_face, {{0, 0, 10}}},
      {"beside a vertical edge", {{15, 15, 5}}, std::sqrt(50.0), QZ_CLASS_edge, {{10, 10, 5}}},
      {"off a corner", {{15, 15, 15}}, std::sqrt(75.0), QZ_CLASS_vertex, {{10, 10, 10}}},
      {"on the top", {{1, 2, 10}}, 0, QZ_CLASS_face, {{1, 2, 10}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_range_r_t r{};
    ASSERT_EQ(QZ_TOPOL_range_vector(box, &c.p, &kOpts, &r), 0);
    EXPECT_EQ(r.result, QZ_range_result_found_c);
    EXPECT_NEAR(r.distance, c.distance, 1e-9);
    EXPECT_EQ(ClassOf(r.end[0].entity), c.on);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.end[0].vector.coord[k], c.nearest.coord[k], 1e-9);
  }
  // A bound shorter than the range: not found.
  QZ_range_o_t bounded = kOpts;
  bounded.o_t_version = 3;
  bounded.bound_type = QZ_range_bound_upper_c;
  bounded.bound = 1;
  QZ_range_r_t r{};
  QZ_VECTOR_t above{{0, 0, 20}};
  ASSERT_EQ(QZ_TOPOL_range_vector(box, &above, &bounded, &r), 0);
  EXPECT_EQ(r.result, QZ_range_result_not_found_c);
  // The nearest of several faces, and the face parameters of the nearest point.
  auto faces = Ask(QZ_BODY_ask_faces, box);
  ASSERT_EQ(QZ_TOPOL_range_array_vector(static_cast<int>(faces.size()), faces.data(), &above, &kOpts, &r), 0);
  EXPECT_EQ(r.end[0].entity, FaceAt(box, 2, 10));
  EXPECT_NEAR(r.distance, 10, 1e-9);
  // Local ranges from a corner: the vertex, its three edges and three faces all at zero.
  QZ_VECTOR_t corner{{10, 10, 10}};
  int n = 0;
  QZ_range_r_t *local = nullptr;
  ASSERT_EQ(QZ_TOPOL_range_local_vector(box, &corner, &kOpts, &n, &local), 0);
  ASSERT_GE(n, 7);
  EXPECT_EQ(ClassOf(local[0].end[0].entity), QZ_CLASS_vertex);
  int at_zero = 0;
  for (int i = 0; i < n; ++i) at_zero += local[i].distance < 1e-9;
  EXPECT_EQ(at_zero, 7);
  QZ_MEMORY_free(local);
  // Topology to topology.
  QZ_tag_t top = FaceAt(box, 2, 10), bottom = FaceAt(box, 2, 0);
  ASSERT_EQ(QZ_TOPOL_range(top, bottom, nullptr, &r), 0);
  EXPECT_NEAR(r.distance, 10, 1e-9);
  QZ_tag_t other = Block(2, 2, 2, 20, 0, 0);  // x 19..21
  ASSERT_EQ(QZ_TOPOL_range(box, other, &kOpts, &r), 0);
  EXPECT_NEAR(r.distance, 9, 1e-9);
  ASSERT_EQ(QZ_TOPOL_range_array(1, &top, other, &kOpts, &r), 0);
  EXPECT_NEAR(r.distance, std::sqrt(81.0 + 64.0), 1e-9);
  // Refusals.
  QZ_tag_t loop = 0;
  ASSERT_EQ(QZ_FACE_ask_first_loop(top, &loop), 0);
  EXPECT_EQ(QZ_TOPOL_range_vector(loop, &above, &kOpts, &r), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_TOPOL_range_vector(box, &above, &kOpts, nullptr), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_TOPOL_range_vector(0, &above, &kOpts, &r), QZ_ERROR_not_an_entity);
  QZ_tag_t bodies[] = {box, other};
  QZ_ENTITY_delete(2, bodies);
}

TEST(KernelRange, GeometryToPosition) {
  QZ_tag_t plane = 0, line = 0, circle = 0;
  QZ_PLANE_sf_t pl{{{{0, 0, 10}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  ASSERT_EQ(QZ_PLANE_create(&pl, &plane), 0);
  QZ_LINE_sf_t ln{{{{0, 0, 0}}, {{1, 0, 0}}}};
  ASSERT_EQ(QZ_LINE_create(&ln, &line), 0);
  QZ_CIRCLE_sf_t ci{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 5};
  ASSERT_EQ(QZ_CIRCLE_create(&ci, &circle), 0);
  QZ_range_r_t r{};
  QZ_VECTOR_t far{{100, 200, 30}};
  ASSERT_EQ(QZ_GEOM_range_vector(plane, &far, &kOpts, &r), 0);  // the plane is unbounded
  EXPECT_EQ(r.result, QZ_range_result_found_c);
  EXPECT_NEAR(r.distance, 20, 1e-9);
  EXPECT_NEAR(r.end[0].parameters[0], 100, 1e-9);
  EXPECT_NEAR(r.end[0].parameters[1], 200, 1e-9);
  QZ_VECTOR_t pts[2] = {{{3, 4, 0}}, {{-7, 0, 1}}};
  QZ_range_r_t many[2];
  ASSERT_EQ(QZ_GEOM_range_vector_many(line, 2, pts, &kOpts, many), 0);
  EXPECT_NEAR(many[0].distance, 4, 1e-9);
  EXPECT_NEAR(many[0].end[0].parameters[0], 3, 1e-9);
  EXPECT_NEAR(many[1].end[0].parameters[0], -7, 1e-9);
  // A point inside a circle has two local ranges: the near and the far side.
  QZ_VECTOR_t inside{{2, 0, 0}};
  int n = 0;
  QZ_range_r_t *local = nullptr;
  ASSERT_EQ(QZ_GEOM_range_local_vector(circle, &inside, &kOpts, &n, &local), 0);
  ASSERT_EQ(n, 2);
  EXPECT_NEAR(local[0].distance, 3, 1e-9);
  EXPECT_NEAR(local[1].distance, 7, 1e-9);
  QZ_MEMORY_free(local);
  ASSERT_EQ(QZ_GEOM_range(line, circle, &kOpts, &r), 0);
  EXPECT_NEAR(r.distance, 0, 1e-9);
  QZ_tag_t geoms[] = {plane, line, circle};
  QZ_ENTITY_delete(3, geoms);
}

TEST(KernelRange, Containment) {
  QZ_tag_t box = Block(20, 20, 10, 0, 0, 0);
  QZ_tag_t top = FaceAt(box, 2, 10);
  QZ_VECTOR_t pts[5] = {{{0, 0, 10}}, {{10, 0, 10}}, {{10, 10, 10}}, {{20, 0, 10}}, {{0, 0, 11}}};
  QZ_tag_t *held = nullptr;
  ASSERT_EQ(QZ_FACE_contains_vectors(top, nullptr, 5, pts, &held), 0);
  auto got = kfix::Take(5, held);
  EXPECT_EQ(got[0], top);
  EXPECT_EQ(ClassOf(got[1]), QZ_CLASS_edge);
  EXPECT_EQ(ClassOf(got[2]), QZ_CLASS_vertex);
  EXPECT_EQ(got[3], 0);
  EXPECT_EQ(got[4], 0);
  QZ_tag_t on = 0;
  ASSERT_EQ(QZ_EDGE_contains_vector(got[1], &pts[1], &on), 0);
  EXPECT_EQ(on, got[1]);
  ASSERT_EQ(QZ_EDGE_contains_vector(got[1], &pts[0], &on), 0);
  EXPECT_EQ(on, 0);
  struct Case {
    QZ_VECTOR_t p;
    int containment;
    QZ_class_t on;
  } cases[] = {{{{0, 0, 5}}, QZ_containment_in_c, 0},
               {{{0, 0, 10}}, QZ_containment_on_c, QZ_CLASS_face},
               {{{10, 10, 0}}, QZ_containment_on_c, QZ_CLASS_vertex},
               {{{50, 0, 0}}, QZ_containment_out_c, 0}};
  for (const Case &c : cases) {
    int where = 0;
    QZ_tag_t t = -1;
    ASSERT_EQ(QZ_BODY_contains_vector(box, &c.p, &where, &t), 0);
    EXPECT_EQ(where, c.containment);
    EXPECT_EQ(t ? ClassOf(t) : 0, c.on);
  }
  EXPECT_EQ(QZ_FACE_contains_vectors(box, nullptr, 1, pts, &held), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_FACE_contains_vectors(top, nullptr, 0, pts, &held), QZ_ERROR_bad_argument);
  QZ_ENTITY_delete(1, &box);
}

}  // namespace
