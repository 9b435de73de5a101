// Distances and containment on a 20 x 20 x 10 box standing on the origin; ray picks, edge
// deviations and extreme points.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <array>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace range_test {

namespace {

using kbt::Block;
using kbt::FaceAt;
using kfix::Ask;

// The return code is dropped, so a failed ask can show only through c, which starts at 0. The case
// tables below use that same 0 for "on nothing".
QZ_class_t ClassOf(QZ_tag_t t) {
  QZ_class_t c = 0;
  QZ_ENTITY_ask_class(t, &c);
  return c;
}

// Read-only and shared by the range tests. A test that needs a bound works on its own copy, as
// TopologyToPosition does, so one test's limit cannot leak into the next.
const QZ_range_o_t kOpts{2, QZ_range_opt_minimum_c, QZ_range_report_entities_c, 0, 0, 0, 0, 0};

// The box spans x and y from -10 to 10 and z from 0 to 10. One result struct r is reused by most
// of the later calls, so each check speaks of the call just before it.
TEST(KernelRange, TopologyToPosition) {
  QZ_tag_t box = Block(20, 20, 10, 0, 0, 0);
  // The offsets from the box give the distances: (15, 15, 5) is 5 off in x and y, hence sqrt(25 +
  // 25), and (15, 15, 15) is 5 off in all three, hence sqrt(75). The expected class is that of the
  // smallest entity holding the nearest point: a point over a face's interior ends on the face,
  // one off a corner on the vertex.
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
  // From an edge alone: the foot lies 2e-6 inside the edge from its vertex, so the range ends on
  // the edge at the foot, not on the vertex 5e-13 further away.
  QZ_tag_t top_edge = 0;
  // Finds the edge along y at x = 10, z = 10. Indices 0 to 2 of a box are its low corner and 3 to
  // 5 its high one, so a low x and a low z both at 10 leave out the edges that only end there.
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, box)) {
    const QZ_BOX_t b = ktest::Box(e);
    if (b.coord[0] > 10 - 1e-9 && b.coord[2] > 10 - 1e-9 && b.coord[4] - b.coord[1] > 1) top_edge = e;
  }
  ASSERT_NE(top_edge, 0);
  // With 2e-6 the vertex is sqrt(4.000002^2 + (2e-6)^2) away, about 4.000002 + 5e-13. The distance
  // check, at 1e-12, cannot tell edge from vertex, so the class and the y of the end point decide.
  // With 0 the foot is the vertex itself and the vertex must be named.
  for (const double inside : {2e-6, 0.0}) {
    SCOPED_TRACE(inside);
    const QZ_VECTOR_t beside{{14.000002, -10 + inside, 10}};
    QZ_range_r_t r{};
    ASSERT_EQ(QZ_TOPOL_range_vector(top_edge, &beside, &kOpts, &r), 0);
    EXPECT_NEAR(r.distance, 4.000002, 1e-12);
    EXPECT_EQ(ClassOf(r.end[0].entity), inside > 0 ? QZ_CLASS_edge : QZ_CLASS_vertex);
    EXPECT_NEAR(r.end[0].vector.coord[1], -10 + inside, 1e-12);
  }
  // A bound shorter than the range: not found.
  QZ_range_o_t bounded = kOpts;
  // The copy moves from version 2 to version 3 together with setting the bound fields.
  bounded.o_t_version = 3;
  bounded.bound_type = QZ_range_bound_upper_c;
  bounded.bound = 1;
  QZ_range_r_t r{};
  QZ_VECTOR_t above{{0, 0, 20}};
  // The top is 10 away and the bound is 1. That is no error: the call still answers 0, and only
  // r.result says that nothing lies within the bound. Callers must read it before they use the
  // distance.
  ASSERT_EQ(QZ_TOPOL_range_vector(box, &above, &bounded, &r), 0);
  EXPECT_EQ(r.result, QZ_range_result_not_found_c);
  // The nearest of several faces, and the face parameters of the nearest point.
  auto faces = Ask(QZ_BODY_ask_faces, box);
  // From (0, 0, 20) the top is 10 away, a side face sqrt(10^2 + 10^2), about 14.1, and the bottom
  // 20. The end must name the winning face itself, not its place in the array.
  ASSERT_EQ(QZ_TOPOL_range_array_vector(static_cast<int>(faces.size()), faces.data(), &above, &kOpts, &r), 0);
  EXPECT_EQ(r.end[0].entity, FaceAt(box, 2, 10));
  EXPECT_NEAR(r.distance, 10, 1e-9);
  // Local ranges from a corner: the vertex, its three edges and three faces all at zero.
  QZ_VECTOR_t corner{{10, 10, 10}};
  int n = 0;
  QZ_range_r_t *local = nullptr;
  ASSERT_EQ(QZ_TOPOL_range_local_vector(box, &corner, &kOpts, &n, &local), 0);
  // At least seven, not exactly seven: the list may also hold local ranges that are further off.
  // The count of those at zero is the exact check: 1 vertex + 3 edges + 3 faces.
  ASSERT_GE(n, 7);
  // Seven entries tie at distance zero, and the vertex must come first among them.
  EXPECT_EQ(ClassOf(local[0].end[0].entity), QZ_CLASS_vertex);
  int at_zero = 0;
  for (int i = 0; i < n; ++i) at_zero += local[i].distance < 1e-9;
  EXPECT_EQ(at_zero, 7);
  // The kernel allocates the array of local ranges and the caller frees it.
  QZ_MEMORY_free(local);
  // Topology to topology.
  QZ_tag_t top = FaceAt(box, 2, 10), bottom = FaceAt(box, 2, 0);
  // Null options are accepted here; the answer is still the plain minimum, the 10 between top and
  // bottom.
  ASSERT_EQ(QZ_TOPOL_range(top, bottom, nullptr, &r), 0);
  EXPECT_NEAR(r.distance, 10, 1e-9);
  QZ_tag_t other = Block(2, 2, 2, 20, 0, 0);  // x 19..21
  // The gap is along x alone: the small block starts at x = 19 and the box ends at x = 10, while
  // their y and z spans overlap.
  ASSERT_EQ(QZ_TOPOL_range(box, other, &kOpts, &r), 0);
  EXPECT_NEAR(r.distance, 9, 1e-9);
  // Only the top face takes part, so the box's side no longer helps: 19 - 10 = 9 in x and 10 - 2 =
  // 8 down to the small block's top, hence sqrt(81 + 64), about 12.04.
  ASSERT_EQ(QZ_TOPOL_range_array(1, &top, other, &kOpts, &r), 0);
  EXPECT_NEAR(r.distance, std::sqrt(81.0 + 64.0), 1e-9);
  // Refusals.
  QZ_tag_t loop = 0;
  ASSERT_EQ(QZ_FACE_ask_first_loop(top, &loop), 0);
  // A loop is a live topological entity but not one that can be ranged from, so it answers
  // wrong_class, whereas tag 0 answers not_an_entity.
  EXPECT_EQ(QZ_TOPOL_range_vector(loop, &above, &kOpts, &r), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_TOPOL_range_vector(box, &above, &kOpts, nullptr), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_TOPOL_range_vector(0, &above, &kOpts, &r), QZ_ERROR_not_an_entity);
  QZ_tag_t bodies[] = {box, other};
  QZ_ENTITY_delete(2, bodies);
}

TEST(KernelRange, GeometryToPosition) {
  QZ_tag_t plane = 0, line = 0, circle = 0;
  // The frame is origin, normal, then x axis. The plane's parameters are measured from that origin
  // along its x and y axes, which is why the point (100, 200, 30) must come back as parameters 100
  // and 200.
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
  // The direction is a unit vector and the line starts at the origin, so the parameter is simply
  // x: 3 for the first point, which is 4 off the line, and -7 for the second. A negative parameter
  // is valid because the line runs both ways.
  ASSERT_EQ(QZ_GEOM_range_vector_many(line, 2, pts, &kOpts, many), 0);
  EXPECT_NEAR(many[0].distance, 4, 1e-9);
  EXPECT_NEAR(many[0].end[0].parameters[0], 3, 1e-9);
  EXPECT_NEAR(many[1].end[0].parameters[0], -7, 1e-9);
  // A point inside a circle has two local ranges: the near and the far side.
  QZ_VECTOR_t inside{{2, 0, 0}};
  int n = 0;
  QZ_range_r_t *local = nullptr;
  ASSERT_EQ(QZ_GEOM_range_local_vector(circle, &inside, &kOpts, &n, &local), 0);
  // The point is 2 from the centre of a circle of radius 5, so the near side is 5 - 2 = 3 away and
  // the far side 5 + 2 = 7. The checks below also fix the order, nearest first.
  ASSERT_EQ(n, 2);
  EXPECT_NEAR(local[0].distance, 3, 1e-9);
  EXPECT_NEAR(local[1].distance, 7, 1e-9);
  QZ_MEMORY_free(local);
  // The line runs through the circle's centre in the circle's own plane and so crosses it at x =
  // -5 and x = 5.
  ASSERT_EQ(QZ_GEOM_range(line, circle, &kOpts, &r), 0);
  EXPECT_NEAR(r.distance, 0, 1e-9);
  QZ_tag_t geoms[] = {plane, line, circle};
  QZ_ENTITY_delete(3, geoms);
}

// Many positions against one bounded surface answer as one position at a time: inside and
// outside a sphere and a torus, at a pole, above a wavy bicubic patch and beyond its bounds.
TEST(KernelRange, ManyPositionsAnswerAsOneAtATime) {
  // The sphere's axis is z and the torus's is y, so the torus's ring of radius 10 lies in the xz
  // plane. The points below are chosen against these frames.
  QZ_SPHERE_sf_t ssf{{{{1, 2, 3}}, {{0, 0, 1}}, {{1, 0, 0}}}, 4};
  QZ_TORUS_sf_t tsf{{{{0, 0, 0}}, {{0, 1, 0}}, {{1, 0, 0}}}, 10, 2};
  QZ_tag_t sphere = 0, torus = 0, patch = 0;
  ASSERT_EQ(QZ_SPHERE_create(&ssf, &sphere), 0);
  ASSERT_EQ(QZ_TORUS_create(&tsf, &torus), 0);
  std::vector<double> poles;
  // A 4 x 4 grid of control points 3 apart, covering x and y from 0 to 9. The heights cycle
  // through 0, 1 and 2 with i + j, which makes the wave.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) poles.insert(poles.end(), {3.0 * i, 3.0 * j, ((i + j) % 3) * 1.0});
  // Degree 3 with 4 control points needs 4 + 3 + 1 = 8 knots each way. Two knots of multiplicity 4
  // give exactly that, a single Bezier piece that ends on its corner control points.
  int mult[] = {4, 4};
  double knots[] = {0, 1};
  QZ_BSURF_sf_t bsf{};
  // Both directions share the same degree, counts and knot arrays. The struct only points at
  // poles, mult and knots, so these must stay alive until the surface is created.
  bsf.u_degree = bsf.v_degree = 3;
  bsf.n_u_vertices = bsf.n_v_vertices = 4;
  bsf.vertex_dim = 3;
  bsf.vertex = poles.data();
  bsf.n_u_knots = bsf.n_v_knots = 2;
  bsf.u_knot_mult = bsf.v_knot_mult = mult;
  bsf.u_knot = bsf.v_knot = knots;
  ASSERT_EQ(QZ_BSURF_create(&bsf, &patch), 0);
  // Several points have no unique answer on one of the surfaces. (0, 0, 0) is 8 from every point
  // of the torus's inner ring, and (1, 2, 3.5), (1, 2, 7) and (1, 2, 40) lie on the sphere's axis,
  // where the longitude at the pole is arbitrary. The others include points on, inside and outside
  // the surfaces and past the patch's borders.
  const QZ_VECTOR_t pts[] = {{{1, 2, 3.5}}, {{9, 2, 3}},   {{1, 2, 7}},   {{1, 2, 40}}, {{1, 6, 3}},
                             {{0, 0, 0}},   {{12, 0, 0}},  {{10, 1, 0}},  {{-3, -4, 5}}, {{0, 30, -2}},
                             {{4, 5, 3}},   {{2.5, 7, -1}}, {{8.9, 0.2, 2}}};
  const int n = static_cast<int>(std::size(pts));
  for (QZ_tag_t surface : {sphere, torus, patch}) {
    SCOPED_TRACE(surface == sphere ? "sphere" : surface == torus ? "torus" : "patch");
    std::vector<QZ_range_r_t> many(n);
    ASSERT_EQ(QZ_GEOM_range_vector_many(surface, n, pts, &kOpts, many.data()), 0);
    // The single call is the reference; no absolute distance is checked here. Because end point
    // and parameters are compared to 1e-12, both entry points must also settle ties and the free
    // longitude at a pole in the same way.
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      QZ_range_r_t one{};
      ASSERT_EQ(QZ_GEOM_range_vector(surface, &pts[i], &kOpts, &one), 0);
      EXPECT_EQ(many[i].result, one.result);
      EXPECT_NEAR(many[i].distance, one.distance, 1e-12);
      EXPECT_EQ(many[i].end[0].entity, one.end[0].entity);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(many[i].end[0].vector.coord[k], one.end[0].vector.coord[k], 1e-12);
      for (int k = 0; k < 2; ++k) EXPECT_NEAR(many[i].end[0].parameters[k], one.end[0].parameters[k], 1e-12);
    }
  }
  QZ_tag_t geoms[] = {sphere, torus, patch};
  QZ_ENTITY_delete(3, geoms);
}

TEST(KernelRange, Containment) {
  QZ_tag_t box = Block(20, 20, 10, 0, 0, 0);
  QZ_tag_t top = FaceAt(box, 2, 10);
  // In order: the middle of the top, the middle of its x = 10 side, a corner, a point in the
  // face's plane but outside it, and a point 1 above it. The last two must both give tag 0.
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
  // Takes the edge the face call named and asks it directly: it must hold the same point and
  // refuse the middle of the face.
  ASSERT_EQ(QZ_EDGE_contains_vector(got[1], &pts[1], &on), 0);
  EXPECT_EQ(on, got[1]);
  ASSERT_EQ(QZ_EDGE_contains_vector(got[1], &pts[0], &on), 0);
  EXPECT_EQ(on, 0);
  // For a point in or out of the body the entity is 0 in both cases, so only the containment value
  // tells them apart. An entity comes back just for a point on the boundary.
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
  // A body is not accepted in place of a face, and a count of 0 is refused rather than answered
  // with an empty list.
  EXPECT_EQ(QZ_FACE_contains_vectors(box, nullptr, 1, pts, &held), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_FACE_contains_vectors(top, nullptr, 0, pts, &held), QZ_ERROR_bad_argument);
  QZ_ENTITY_delete(1, &box);
}

// Positions on, near and off the edges of faces with straight, circular and B-curve edges, inside
// and outside them: the answer is the one the exact distances and the face classifier give,
// whether or not edges are passed over by box and plane faces told by the crossings of a ray.
TEST(KernelRange, FaceContainmentNearEveryKindOfEdge) {
  const QZ_tag_t plate = kfix::MakePlateWithHole(100, 60, 2, 10);  // x -50..50, y -30..30, hole r 10
  QZ_tag_t bulged = 0, flat = 0;
  const QZ_tag_t end_plate = kbt::BSurfaceEndPlate(&bulged, &flat);
  // The B-curve where the bulged end meets z = 2, at its middle parameter.
  const double bx = 2.5, by = -0.625 + 7.5 / 144;
  // A 20 x 20 x 2 block (x, y -10..10) with a rod of radius 5 taken out round its corner (10, 10):
  // its top is bounded by lines and a quarter circle.
  const QZ_tag_t notched = kbt::Combine(Block(20, 20, 2, 0, 0, 0), kbt::Rod(5, 4, 10, 10, -1), QZ_boolean_subtract_c);
  // The same mirrored in x: its faces' planes have left-handed frames.
  const QZ_TRANSF_sf_t mirror{{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  // Mirroring in x moves the cut corner from (10, 10) to (-10, 10). The mirrored rows below are
  // therefore the notched ones with x negated, and each must give the same answer as its twin.
  const QZ_tag_t mirrored = kbt::Transformed(
      kbt::Combine(Block(20, 20, 2, 0, 0, 0), kbt::Rod(5, 4, 10, 10, -1), QZ_boolean_subtract_c), mirror);
  // A position whose first ray in the plane would run through the plate's corner (50, 30).
  const double ray = 0.37, cx = 50 - 20 * std::cos(ray), cy = 30 - 20 * std::sin(ray);
  // Rows come in pairs around the containment tolerance. An offset of 5e-7 to either side of an
  // edge still counts as on the edge, while 3e-6 gives the face on the material side and 0 on the
  // other. For the hole the material is outside the circle, so there 10 + 3e-6 is on the face and
  // 10 - 3e-6 is not. The same two offsets are used for height above the face.
  struct Case {
    QZ_tag_t face;
    // For the notch the distance to (10, 10) decides, against the rod's radius 5: (4, 4) is 8.49
    // away and (9, 4) 6.08, so both are on the face; (7, 7) is 4.24 away and (9, 6) 4.12, so both
    // are cut off. A test on the block's outline alone would wrongly accept the last two. The
    // point (cx, cy) is 20 before the plate's corner along the ray, where a crossing could be
    // counted twice or missed.
    QZ_VECTOR_t p;
    QZ_class_t on;  // 0: not on the face
  } cases[] = {
      {FaceAt(plate, 2, 2), {{20, 5, 2}}, QZ_CLASS_face},
      {FaceAt(plate, 2, 2), {{50, 5, 2}}, QZ_CLASS_edge},
      {FaceAt(plate, 2, 2), {{50 - 5e-7, 5, 2}}, QZ_CLASS_edge},
      {FaceAt(plate, 2, 2), {{50 + 5e-7, 5, 2}}, QZ_CLASS_edge},
      {FaceAt(plate, 2, 2), {{50 - 3e-6, 5, 2}}, QZ_CLASS_face},
      {FaceAt(plate, 2, 2), {{50 + 3e-6, 5, 2}}, 0},
      {FaceAt(plate, 2, 2), {{50, 30, 2}}, QZ_CLASS_vertex},
      {FaceAt(plate, 2, 2), {{10, 0, 2}}, QZ_CLASS_edge},
      {FaceAt(plate, 2, 2), {{0, 10 + 5e-7, 2}}, QZ_CLASS_edge},
      {FaceAt(plate, 2, 2), {{0, 10 - 5e-7, 2}}, QZ_CLASS_edge},
      {FaceAt(plate, 2, 2), {{0, 10 + 3e-6, 2}}, QZ_CLASS_face},
      {FaceAt(plate, 2, 2), {{0, 10 - 3e-6, 2}}, 0},
      {FaceAt(plate, 2, 2), {{0, 0, 2}}, 0},
      {FaceAt(end_plate, 2, 2), {{bx, by, 2}}, QZ_CLASS_edge},
      {FaceAt(end_plate, 2, 2), {{bx, by + 5e-7, 2}}, QZ_CLASS_edge},
      {FaceAt(end_plate, 2, 2), {{bx, by - 5e-7, 2}}, QZ_CLASS_edge},
      {FaceAt(end_plate, 2, 2), {{bx, by + 3e-6, 2}}, QZ_CLASS_face},
      {FaceAt(end_plate, 2, 2), {{bx, by - 3e-6, 2}}, 0},
      {FaceAt(end_plate, 2, 2), {{bx, 10, 2}}, QZ_CLASS_face},
      {FaceAt(plate, 2, 2), {{cx, cy, 2}}, QZ_CLASS_face},
      {FaceAt(plate, 2, 2), {{20, 5, 2 + 5e-7}}, QZ_CLASS_face},
      {FaceAt(plate, 2, 2), {{20, 5, 2 + 3e-6}}, 0},
      {FaceAt(notched, 2, 2), {{4, 4, 2}}, QZ_CLASS_face},
      {FaceAt(notched, 2, 2), {{7, 7, 2}}, 0},
      {FaceAt(notched, 2, 2), {{9, 4, 2}}, QZ_CLASS_face},
      {FaceAt(notched, 2, 2), {{9, 6, 2}}, 0},
      {FaceAt(notched, 2, 2), {{10 - 5 / std::sqrt(2.0), 10 - 5 / std::sqrt(2.0), 2}}, QZ_CLASS_edge},
      {FaceAt(notched, 2, 2), {{-9.9, 9.9, 2}}, QZ_CLASS_face},
      {FaceAt(notched, 2, 2), {{-10.1, 9.9, 2}}, 0},
      {FaceAt(mirrored, 2, 2), {{-4, 4, 2}}, QZ_CLASS_face},
      {FaceAt(mirrored, 2, 2), {{-7, 7, 2}}, 0},
      {FaceAt(mirrored, 2, 2), {{-9, 4, 2}}, QZ_CLASS_face},
      {FaceAt(mirrored, 2, 0), {{-4, 4, 0}}, QZ_CLASS_face},
      {FaceAt(mirrored, 2, 0), {{-7, 7, 0}}, 0},
      {FaceAt(mirrored, 2, 0), {{-9, 4, 0}}, QZ_CLASS_face},
  };
  std::vector<QZ_VECTOR_t> all;
  for (const Case &c : cases) all.push_back(c.p);
  for (int general = 0; general < 2; ++general) {
    SCOPED_TRACE(general ? "general paths" : "edges passed over by box");
    // The same table runs under both settings, with the same expected answers, so a shortcut that
    // changes a result fails in the first pass only.
    ASSERT_EQ(QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(i);
      QZ_tag_t *held = nullptr;
      ASSERT_EQ(QZ_FACE_contains_vectors(cases[i].face, nullptr, 1, &cases[i].p, &held), 0);
      const QZ_tag_t on = kfix::Take(1, held)[0];
      EXPECT_EQ(on ? ClassOf(on) : 0, cases[i].on);
      // For a face hit the class is not enough: the tag must be the face that was asked.
      if (cases[i].on == QZ_CLASS_face) {
        EXPECT_EQ(on, cases[i].face);
      }
      // Cross-checks the two entry points: an edge named by the face call must also claim the
      // point when asked directly, including the points 5e-7 off it.
      if (cases[i].on == QZ_CLASS_edge) {
        QZ_tag_t again = 0;
        ASSERT_EQ(QZ_EDGE_contains_vector(on, &cases[i].p, &again), 0);
        EXPECT_EQ(again, on);
      }
    }
  }
  // The switch takes no body or face, so its setting outlasts the loop. It is put back so that
  // later tests run the default paths.
  QZ_TEST_general_paths_only(QZ_LOGICAL_false);
  QZ_tag_t bodies[] = {plate, end_plate, notched, mirrored};
  QZ_ENTITY_delete(4, bodies);
}

// Ray picks, edge deviations and extreme points on a 10 x 20 x 30 box (x in [-5, 5], y in
// [-10, 10], z in [0, 30]) and a cylinder of radius 5 and height 20 along z.
// z of an entity's box (both ends).
std::pair<double, double> ZOf(QZ_tag_t t) {
  QZ_BOX_t b;
  EXPECT_EQ(QZ_TOPOL_find_box(t, &b), 0);
  // Index 2 is the low z of the box and index 5 the high z.
  return {b.coord[2], b.coord[5]};
}

TEST(KernelPick, RayDownOntoABoxHitsTheNearFaceFirst) {
  QZ_tag_t box = kfix::MakeBox();
  // A limit of 0 asks for no hits of that kind, and each row that hits has hits of one kind only.
  // Down the side at y = -10 the ray meets the top and bottom edges, down x = 5, y = 10 the two
  // end vertices. From inside, only the face ahead counts, not the one behind the start.
  struct Case {
    const char *name;
    QZ_AXIS1_sf_t ray;
    int max_faces, max_edges, max_vertices;
    int n_faces, n_edges, n_vertices;
    double first;  // distance of the nearest hit
  } cases[] = {
      {"through the middle", {{{0, 0, 50}}, {{0, 0, -1}}}, 10, 10, 10, 2, 0, 0, 20},
      {"one face only", {{{0, 0, 50}}, {{0, 0, -1}}}, 1, 0, 0, 1, 0, 0, 20},
      {"along a side face", {{{0, -10, 50}}, {{0, 0, -1}}}, 0, 10, 0, 0, 2, 0, 20},
      {"down a vertical edge", {{{5, 10, 50}}, {{0, 0, -1}}}, 0, 0, 10, 0, 0, 2, 20},
      {"from inside", {{{0, 0, 10}}, {{0, 0, 1}}}, 10, 0, 0, 1, 0, 0, 20},
      {"pointing away", {{{0, 0, 50}}, {{0, 0, 1}}}, 10, 10, 10, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_BODY_pick_topols_o_t o{1, c.max_faces, c.max_edges, c.max_vertices, 1e-5, 0, nullptr};
    QZ_BODY_pick_topols_r_t r{};
    ASSERT_EQ(QZ_BODY_pick_topols(1, &box, nullptr, &c.ray, &o, &r), 0);
    EXPECT_EQ(r.n_faces, c.n_faces);
    EXPECT_EQ(r.n_edges, c.n_edges);
    EXPECT_EQ(r.n_vertices, c.n_vertices);
    // Rows with hits fill just one of the three arrays, so this picks that one. The row pointing
    // away leaves it null and skips the checks on position and distance.
    const QZ_pick_t *first = r.n_faces ? r.faces : r.n_edges ? r.edges : r.n_vertices ? r.vertices : nullptr;
    if (first) {
      EXPECT_NEAR(first->distance, c.first, 1e-6);
      // Rows starting at z = 50 go down 20 and the one from inside goes up 20 from z = 10, so the
      // first hit is at z = 30 each time. The low z of the entity must be 30 too, which rules out
      // a vertical face or edge that merely reaches the top.
      EXPECT_NEAR(first->position.coord[2], 30, 1e-6);
      EXPECT_EQ(first->body_index, 0);
      EXPECT_EQ(ZOf(first->topol).first, 30);
    }
    if (r.n_faces > 0) { EXPECT_EQ(r.faces[0].topol, FaceAt(box, 2, 30)); }
    // Frees the arrays of the result and clears the pointers, so every successful pick with hits
    // needs this call once its values have been read.
    QZ_BODY_pick_topols_r_f(&r);
    EXPECT_EQ(r.faces, nullptr);
  }
  QZ_ENTITY_delete(1, &box);
}

TEST(KernelPick, TransformsFiltersAndRefusals) {
  QZ_tag_t box = kfix::MakeBox();
  QZ_tag_t move = 0;
  QZ_VECTOR_t shift{{100, 0, 0}};
  ASSERT_EQ(QZ_TRANSF_create_translation(&shift, &move), 0);
  QZ_AXIS1_sf_t ray{{{100, 0, 50}}, {{0, 0, -1}}};
  QZ_BODY_pick_topols_r_t r{};
  // The transform places the box at x = 95..105 for this pick only. The hit position is reported
  // where the moved box is, at x = 100, not in the box's own coordinates.
  ASSERT_EQ(QZ_BODY_pick_topols(1, &box, &move, &ray, nullptr, &r), 0);
  ASSERT_EQ(r.n_faces, 2);
  EXPECT_NEAR(r.faces[0].position.coord[0], 100, 1e-9);
  QZ_BODY_pick_topols_r_f(&r);
  ASSERT_EQ(QZ_BODY_pick_topols(1, &box, nullptr, &ray, nullptr, &r), 0);
  EXPECT_EQ(r.n_faces, 0);  // the box itself stays where it is

  // The filter lists surface classes. The ray goes straight through the box, but its faces are all
  // planes, so a filter of cylinders leaves nothing, and that is success with no hits, not an
  // error.
  const int cylinders[] = {QZ_CLASS_cyl};
  QZ_BODY_pick_topols_o_t o{1, 10, 0, 0, 0, 1, cylinders};
  QZ_AXIS1_sf_t down{{{0, 0, 50}}, {{0, 0, -1}}};
  ASSERT_EQ(QZ_BODY_pick_topols(1, &box, nullptr, &down, &o, &r), 0);
  EXPECT_EQ(r.n_faces, 0);

  // A direction of length zero, an empty body list and a face in place of a body are each refused.
  QZ_AXIS1_sf_t nowhere{{{0, 0, 50}}, {{0, 0, 0}}};
  EXPECT_EQ(QZ_BODY_pick_topols(1, &box, nullptr, &nowhere, nullptr, &r), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_BODY_pick_topols(0, &box, nullptr, &down, nullptr, &r), QZ_ERROR_bad_argument);
  QZ_tag_t face = FaceAt(box, 2, 30);
  EXPECT_EQ(QZ_BODY_pick_topols(1, &face, nullptr, &down, nullptr, &r), QZ_ERROR_wrong_class);
  QZ_ENTITY_delete(1, &move);
  QZ_ENTITY_delete(1, &box);
}

// Edges of the box along x (y = -10) at the top and the bottom.
std::pair<QZ_tag_t, QZ_tag_t> TopAndBottomXEdges(QZ_tag_t box) {
  // Either tag stays 0 if no edge matches, so callers should check before using them.
  QZ_tag_t top = 0, bottom = 0;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, box)) {
    QZ_BOX_t b;
    QZ_TOPOL_find_box(e, &b);
    // Both the low and high y must be -10, which keeps the edges in the front plane. Of those, the
    // ones with a constant z run along x, and the upright ones, spanning 0 to 30, match neither
    // test below.
    if (std::fabs(b.coord[1] + 10) > 1e-9 || std::fabs(b.coord[4] + 10) > 1e-9) continue;
    if (std::fabs(b.coord[2] - 30) < 1e-9 && std::fabs(b.coord[5] - 30) < 1e-9) top = e;
    if (std::fabs(b.coord[2]) < 1e-9 && std::fabs(b.coord[5]) < 1e-9) bottom = e;
  }
  return {top, bottom};
}

TEST(KernelDeviation, EdgesOfABox) {
  QZ_tag_t box = kfix::MakeBox();
  auto [top, bottom] = TopAndBottomXEdges(box);
  ASSERT_TRUE(top && bottom);
  QZ_tag_t copy = 0;
  ASSERT_EQ(QZ_ENTITY_copy(box, &copy), 0);
  // The copy lies exactly on the box but has its own tags, so a deviation of 0 for this pair has
  // to come from the geometry and not from equal tags.
  QZ_tag_t twin = TopAndBottomXEdges(copy).first;
  QZ_tag_t upright = 0;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, box)) {
    QZ_BOX_t b;
    QZ_TOPOL_find_box(e, &b);
    if (std::fabs(b.coord[0] - 5) < 1e-9 && std::fabs(b.coord[3] - 5) < 1e-9 && std::fabs(b.coord[1] + 10) < 1e-9 &&
        std::fabs(b.coord[4] + 10) < 1e-9)
      upright = e;
  }
  const QZ_tag_t cyl = kfix::MakeCylinder(5, 20);
  QZ_tag_t cyl_top = 0, cyl_bottom = 0;
  // The conditional picks which variable to assign: the circle at z = 20 goes to cyl_top, the one
  // at z = 0 to cyl_bottom.
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, cyl)) (ZOf(e).first > 19 ? cyl_top : cyl_bottom) = e;
  ASSERT_TRUE(upright && cyl_top && cyl_bottom);
  struct Case {
    const char *name;
    QZ_tag_t a, b;
    double deviation;
  } cases[] = {{"a line edge with itself", top, top, 0},
               {"a line edge with its copy", top, twin, 0},
               {"parallel edges 30 apart", top, bottom, 30},
               // Farthest from each other's ends, not along a common normal: the upright edge's
               // foot is 30 below the top edge, whose far end is 10 from the upright one.
               {"a top edge and an upright edge at its end", top, upright, 30},
               {"the top and bottom circles of a cylinder 20 high", cyl_top, cyl_bottom, 20}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int n = 0;
    double *dev = nullptr;
    QZ_VECTOR_t *p1 = nullptr, *p2 = nullptr;
    ASSERT_EQ(QZ_EDGE_find_deviation(c.a, c.b, nullptr, &n, &dev, &p1, &p2), 0);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(dev[0], c.deviation, 1e-9);
    // In every row the farthest separation is along z, so the z difference of the two reported
    // points must equal the deviation itself. This ties the points to the number.
    EXPECT_NEAR(std::fabs(p1[0].coord[2] - p2[0].coord[2]), c.deviation, 1e-9);
    QZ_MEMORY_free(dev);
    QZ_MEMORY_free(p1);
    QZ_MEMORY_free(p2);
  }
  int n = 0;
  // The first passes a body for an edge; the second passes two good edges but nowhere to write the
  // count.
  EXPECT_EQ(QZ_EDGE_find_deviation(top, box, nullptr, &n, nullptr, nullptr, nullptr), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_EDGE_find_deviation(top, bottom, nullptr, nullptr, nullptr, nullptr, nullptr), QZ_ERROR_bad_argument);
  QZ_tag_t all[] = {box, copy, cyl};
  QZ_ENTITY_delete(3, all);
}

TEST(KernelExtreme, CylinderAndBox) {
  QZ_tag_t cyl = kfix::MakeCylinder(5, 20);
  QZ_tag_t side = 0;
  // The side is found by the class of its surface, as the two flat ends have planes.
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, cyl)) {
    QZ_tag_t surf = 0;
    QZ_FACE_ask_surf(f, &surf);
    if (ClassOf(surf) == QZ_CLASS_cyl) side = f;
  }
  ASSERT_TRUE(side);
  QZ_tag_t box = kfix::MakeBox();
  QZ_tag_t top_edge = 0;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, cyl))
    if (ZOf(e).first > 19) top_edge = e;
  auto [box_top_x, box_bottom_x] = TopAndBottomXEdges(box);
  (void)box_bottom_x;
  // The directions need not be unit vectors: diag has length sqrt(3) and is accepted. Only the
  // zero vector is refused, further down.
  const QZ_VECTOR_t x{{1, 0, 0}}, y{{0, 1, 0}}, z{{0, 0, 1}}, mz{{0, 0, -1}}, diag{{1, 1, 1}};
  // d1 decides, and d2 and then d3 break ties. Along z the whole top of the box ties at 30; x
  // narrows that to the edge at x = 5 and y to the corner (5, 10, 30). On the cylinder x leaves
  // the line x = 5, y = 0 over the full height, so z or -z chooses which circle the point ends on.
  struct Case {
    const char *name;
    QZ_tag_t topol;
    QZ_VECTOR_t d1, d2, d3;
    QZ_VECTOR_t at;
    QZ_class_t on;
  } cases[] = {
      {"cylinder along x, then up", cyl, x, z, y, {{5, 0, 20}}, QZ_CLASS_edge},
      {"cylinder along x, then down", cyl, x, mz, y, {{5, 0, 0}}, QZ_CLASS_edge},
      {"side face along y, then up", side, y, z, x, {{0, 5, 20}}, QZ_CLASS_edge},
      {"top circle along -x", top_edge, {{-1, 0, 0}}, y, z, {{-5, 0, 20}}, QZ_CLASS_edge},
      {"box corner", box, diag, x, y, {{5, 10, 30}}, QZ_CLASS_vertex},
      {"box top along z, ties broken by x then y", box, z, x, y, {{5, 10, 30}}, QZ_CLASS_vertex},
      {"box edge along x", box_top_x, x, y, z, {{5, -10, 30}}, QZ_CLASS_vertex},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_VECTOR_t at;
    QZ_tag_t on = 0;
    const QZ_class_t cls = ClassOf(c.topol);
    // Each class has its own entry point with the same arguments. Anything that is neither body
    // nor face falls to the edge call, so a new row must use one of these three classes.
    QZ_error_t e = cls == QZ_CLASS_body   ? QZ_BODY_find_extreme(c.topol, &c.d1, &c.d2, &c.d3, &at, &on)
                   : cls == QZ_CLASS_face ? QZ_FACE_find_extreme(c.topol, &c.d1, &c.d2, &c.d3, &at, &on)
                                          : QZ_EDGE_find_extreme(c.topol, &c.d1, &c.d2, &c.d3, &at, &on);
    ASSERT_EQ(e, 0);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(at.coord[k], c.at.coord[k], 1e-7);
    EXPECT_EQ(ClassOf(on), c.on);
  }
  QZ_VECTOR_t at;
  QZ_tag_t on = 0;
  const QZ_VECTOR_t zero{{0, 0, 0}};
  // A zero first direction, a body given to the face call, and no place for the position.
  EXPECT_EQ(QZ_BODY_find_extreme(cyl, &zero, &y, &z, &at, &on), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_FACE_find_extreme(cyl, &x, &y, &z, &at, &on), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_EDGE_find_extreme(top_edge, &x, &y, &z, nullptr, &on), QZ_ERROR_bad_argument);
  QZ_tag_t both[] = {cyl, box};
  QZ_ENTITY_delete(2, both);
}

}  // namespace

namespace {

// A line lying across a face and out past both sides: the local ranges include the two points
// where it crosses the face's boundary, each at distance 0 on an edge of the face.
TEST(KernelRangeLocal, LineAcrossAFaceMeetsItsBoundaryTwice) {
  const QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t top = kbt::FaceAt(box, 2, 30);
  const auto top_edges = kfix::Ask(QZ_FACE_ask_edges, top);
  QZ_LINE_sf_t sf{{{{-20, 0, 30}}, {{1, 0, 0}}}};
  QZ_tag_t line = 0, wire = 0;
  ASSERT_EQ(QZ_LINE_create(&sf, &line), 0);
  // The direction is a unit vector, so the span is a length: the wire runs from x = -20 to x = 20
  // and meets the top's sides, at x = -5 and 5, after 15 and 25.
  const QZ_INTERVAL_t span{{0, 40}};
  ASSERT_EQ(QZ_CURVE_make_wire_body(1, &line, &span, &wire), 0);
  int n = 0;
  QZ_range_r_t *ranges = nullptr;
  ASSERT_EQ(QZ_TOPOL_range_local(top, wire, nullptr, &n, &ranges), 0);
  bool at[2] = {false, false};
  for (int i = 0; i < n; ++i) {
    // The line lies in the face, so other zero ranges can end on the face itself. Only those whose
    // first end is one of the top's own edges are looked at.
    if (ranges[i].distance > 1e-9 || !kbt::Contains(top_edges, ranges[i].end[0].entity)) continue;
    const QZ_VECTOR_t &p = ranges[i].end[0].vector;
    EXPECT_NEAR(p.coord[1], 0, 1e-9);
    EXPECT_NEAR(p.coord[2], 30, 1e-9);
    // Index 0 stands for x = -5 and index 1 for x = 5. The flags only ever turn on, so the order
    // of the ranges and repeated reports of one point do not matter.
    for (int k = 0; k < 2; ++k) at[k] = at[k] || std::fabs(p.coord[0] - (k ? 5 : -5)) < 1e-9;
  }
  QZ_MEMORY_free(ranges);
  EXPECT_TRUE(at[0]);
  EXPECT_TRUE(at[1]);
  QZ_tag_t all[] = {box, line, wire};
  QZ_ENTITY_delete(3, all);
}

}  // namespace

namespace {

// Lines in the bottom face's plane of a 20 x 10 x 1 plate (x -10..10, y -5..5): the ranges that
// end on the face itself are the points where the line crosses or touches its boundary, each
// with the wire's edge or vertex there.
TEST(KernelRangeLocal, FaceFirstRangesAreTheBoundaryCrossings) {
  const QZ_tag_t plate = kbt::Block(20, 10, 1, 0, 0, 0);
  const QZ_tag_t bottom = kbt::FaceAt(plate, 2, 0);
  struct Case {
    const char *name;
    QZ_VECTOR_t from, to;
    std::vector<std::array<double, 2>> crossings;
  };
  // A start inside the face is not a crossing, so "from inside" has only its exit. A wire that
  // stops on the boundary counts once, and the line at y = 6 passes 1 outside the side at y = 5.
  // Through the corners, the slope 15/30 meets (-10, -5) and (10, 5).
  const Case cases[] = {
      {"across", {{-30, 0, 0}}, {{30, 0, 0}}, {{-10, 0}, {10, 0}}},
      {"from inside", {{0, 0, 0}}, {{30, 0, 0}}, {{10, 0}}},
      {"through two corners", {{-30, -15, 0}}, {{30, 15, 0}}, {{-10, -5}, {10, 5}}},
      {"ending on the boundary", {{-30, 1, 0}}, {{-10, 1, 0}}, {{-10, 1}}},
      {"passing by", {{-30, 6, 0}}, {{30, 6, 0}}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Dividing by the length gives a unit direction, so the span 0 to len ends the wire exactly at
    // c.to. The z difference is left out because all the lines lie in z = 0.
    const double len = std::hypot(c.to.coord[0] - c.from.coord[0], c.to.coord[1] - c.from.coord[1]);
    QZ_LINE_sf_t sf{{c.from, {{(c.to.coord[0] - c.from.coord[0]) / len, (c.to.coord[1] - c.from.coord[1]) / len, 0}}}};
    QZ_tag_t line = 0, wire = 0;
    ASSERT_EQ(QZ_LINE_create(&sf, &line), 0);
    const QZ_INTERVAL_t span{{0, len}};
    ASSERT_EQ(QZ_CURVE_make_wire_body(1, &line, &span, &wire), 0);
    const auto wire_edges = kfix::Ask(QZ_BODY_ask_edges, wire);
    const auto wire_vertices = kfix::Ask(QZ_BODY_ask_vertices, wire);
    int n = 0;
    QZ_range_r_t *ranges = nullptr;
    ASSERT_EQ(QZ_TOPOL_range_local(bottom, wire, nullptr, &n, &ranges), 0);
    std::vector<std::array<double, 2>> got;
    for (int i = 0; i < n; ++i) {
      // Ranges that end on an edge or vertex of the face are passed over; this test is about those
      // that name the face itself as the first end.
      if (ranges[i].end[0].entity != bottom) continue;
      if (ranges[i].distance > 1e-9) continue;  // the face's own nearest point is not a crossing
      const QZ_VECTOR_t &p = ranges[i].end[0].vector;
      EXPECT_NEAR(p.coord[2], 0, 1e-9);
      EXPECT_TRUE(kbt::Contains(wire_edges, ranges[i].end[1].entity) ||
                  kbt::Contains(wire_vertices, ranges[i].end[1].entity));
      // Keeps a contact only if it lies on x = -10 or 10 or on y = -5 or 5. A zero range within
      // the face, such as one at the wire's start at (0, 0), is in contact but crosses nothing.
      const bool on_boundary = std::fabs(std::fabs(p.coord[0]) - 10) < 1e-7 || std::fabs(std::fabs(p.coord[1]) - 5) < 1e-7;
      if (on_boundary) got.push_back({p.coord[0], p.coord[1]});
    }
    QZ_MEMORY_free(ranges);
    // Equal counts together with every wanted point being found mean no crossing is reported
    // twice. This matters at the corners, where two sides meet but one point is expected.
    ASSERT_EQ(got.size(), c.crossings.size());
    for (const auto &want : c.crossings) {
      bool hit = false;
      for (const auto &g : got) hit = hit || (std::fabs(g[0] - want[0]) < 1e-7 && std::fabs(g[1] - want[1]) < 1e-7);
      EXPECT_TRUE(hit) << want[0] << " " << want[1];
    }
    // The line and wire are made anew for each row and deleted here; the plate serves all rows and
    // goes last.
    QZ_tag_t both[] = {line, wire};
    QZ_ENTITY_delete(2, both);
  }
  QZ_ENTITY_delete(1, &plate);
}

}  // namespace

}  // namespace range_test
