// Lofts between profiles: the frustum between two squares by volume, start vertices and vertex
// matches deciding which corners the side edges join, and the refusals.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace loft_test {

namespace {

using kfix::Ask;
using kfix::Volume;

QZ_VECTOR_t V(double x, double y, double z) { return QZ_VECTOR_t{{x, y, z}}; }

// The square is centred on the z axis: side 4 at z = 0 has its corners at (±2, ±2, 0), which is
// what the corner lookups below rely on.
QZ_tag_t Square(double a, double z) {
  QZ_AXIS2_sf_t basis{V(0, 0, z), V(0, 0, 1), V(1, 0, 0)};
  QZ_tag_t sheet = 0;
  // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns
  // a value. A failed creation is recorded and the caller goes on with whatever tag it gets.
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(a, a, &basis, &sheet), 0);
  return sheet;
}

// Finds a corner by position, so the tests don't depend on the order in which the vertices are
// listed. The three coordinate differences are summed and must stay under 1e-9; 0 means that no
// vertex lies there.
QZ_tag_t VertexAt(QZ_tag_t body, QZ_VECTOR_t p) {
  for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, body)) {
    QZ_tag_t pt = 0;
    QZ_POINT_sf_t sf{};
    QZ_VERTEX_ask_point(v, &pt);
    QZ_POINT_ask(pt, &sf);
    if (std::fabs(sf.position.coord[0] - p.coord[0]) + std::fabs(sf.position.coord[1] - p.coord[1]) +
            std::fabs(sf.position.coord[2] - p.coord[2]) < 1e-9)
      return v;
  }
  return 0;
}

// Bottom 4 x 4 at z = 0, top 2 x 2 at z = 3.
struct Frustum {
  QZ_tag_t bottom = Square(4, 0), top = Square(2, 3);
  // Keep this after bottom and top: members are initialised in the order of their declaration, and
  // this array copies the two tags.
  QZ_tag_t profiles[2] = {bottom, top};
  // Takes real coordinates, not signs, so bottom corners are at ±2 here and top corners at ±1 in
  // t(). A wrong pair gives tag 0.
  QZ_tag_t b(double x, double y) const { return VertexAt(bottom, V(x, y, 0)); }
  QZ_tag_t t(double x, double y) const { return VertexAt(top, V(x, y, 3)); }
};

// The result holds the pointer m and not a copy, so the matches, and the pairs they point to, must
// outlive the loft call. Fields not set here stay zero from the braces.
QZ_BODY_make_lofted_body_o_t Options(int n_matches, const QZ_vertex_matches_t *m) {
  QZ_BODY_make_lofted_body_o_t o{};
  o.o_t_version = 15;
  o.periodic = QZ_PARAM_periodic_no_c;
  // Simplifying is the default for these tests; the test that needs spline sides switches it off
  // afterwards.
  o.simplify = QZ_sweep_simplify_yes_c;
  o.n_matches = n_matches;
  o.matches = m;
  o.tolerance = 1e-6;
  o.update = 22523;
  return o;
}

TEST(Loft, FrustumBetweenTwoSquares) {
  Frustum f;
  // Both starts lie on the same diagonal, so (2, 2, 0) joins (1, 1, 3) and the sides don't twist.
  // The exact volume below depends on that.
  QZ_tag_t starts[2] = {f.b(2, 2), f.t(1, 1)};
  QZ_BODY_lofted_r_t r{};
  ASSERT_EQ(QZ_BODY_make_lofted_body(2, f.profiles, starts, nullptr, &r), 0);
  ASSERT_EQ(r.status, QZ_loft_status_ok_c);
  ASSERT_NE(r.body, 0);
  // h / 3 (A1 + A2 + sqrt(A1 A2)) = 1 * (16 + 4 + 8).
  EXPECT_NEAR(Volume(r.body), 28, 1e-6);
  // Four sides and two caps; the eight vertices are the four corners of each profile.
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, r.body).size(), 6u);
  EXPECT_EQ(Ask(QZ_BODY_ask_vertices, r.body).size(), 8u);
  // The side faces are planes once simplified.
  for (QZ_tag_t face : Ask(QZ_BODY_ask_faces, r.body)) {
    QZ_tag_t surf = 0;
    QZ_class_t c = 0;
    QZ_FACE_ask_surf(face, &surf);
    QZ_ENTITY_ask_class(surf, &c);
    EXPECT_EQ(c, QZ_CLASS_plane);
  }
  kfix::ExpectValid(r.body);
  // One record per face: each side from its bottom and top edge, each cap from its profile's face.
  ASSERT_EQ(r.tracking.n_track_records, 6);
  // Edges of the input profiles, not of the new body: the records must point back to what the loft
  // was given.
  const std::vector<QZ_tag_t> bottom_edges = Ask(QZ_BODY_ask_edges, f.bottom), top_edges = Ask(QZ_BODY_ask_edges, f.top);
  std::vector<QZ_tag_t> products;
  for (int i = 0; i < r.tracking.n_track_records; ++i) {
    const QZ_TOPOL_track_record_t &rec = r.tracking.track_records[i];
    EXPECT_EQ(rec.track, QZ_TOPOL_track_derive_c);
    // Fatal, since the next line reads the first product.
    ASSERT_EQ(rec.n_product_topols, 1);
    products.push_back(rec.product_topols[0]);
    // Records come in a fixed order: 0 to 3 are the sides, 4 is the bottom cap and 5 the top cap.
    // A side lists its bottom edge first.
    if (i < 4) {
      ASSERT_EQ(rec.n_original_topols, 2);
      EXPECT_TRUE(kbt::Contains(bottom_edges, rec.original_topols[0]));
      EXPECT_TRUE(kbt::Contains(top_edges, rec.original_topols[1]));
      EXPECT_EQ(rec.original_classes[1], QZ_CLASS_edge);
    } else {
      ASSERT_EQ(rec.n_original_topols, 1);
      EXPECT_EQ(rec.original_classes[0], QZ_CLASS_face);
      const QZ_tag_t profile = i == 4 ? f.bottom : f.top;
      EXPECT_EQ(rec.original_topols[0], Ask(QZ_BODY_ask_faces, profile)[0]);
      QZ_BOX_t box;
      ASSERT_EQ(QZ_TOPOL_find_box(rec.product_topols[0], &box), 0);
      // Entries 2 and 5 are the low and high z of the box. Both must equal the profile's height,
      // which shows the cap is flat and at the right end.
      EXPECT_NEAR(box.coord[2], i == 4 ? 0 : 3, 1e-9);
      EXPECT_NEAR(box.coord[5], i == 4 ? 0 : 3, 1e-9);
    }
  }
  // Both lists are sorted because records and faces may be listed in different orders. Equality
  // then means that each face is the product of exactly one record, with none missing or repeated.
  std::sort(products.begin(), products.end());
  std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, r.body);
  std::sort(faces.begin(), faces.end());
  EXPECT_EQ(products, faces);
  EXPECT_EQ(QZ_BODY_lofted_r_f(&r), 0);
}

TEST(Loft, APointClosesTheLoft) {
  // A pyramid: the 4 x 4 square at z = 0 up to the point (0, 0, 3); volume 16 x 3 / 3.
  const QZ_tag_t base = Square(4, 0);
  QZ_POINT_sf_t apex_sf{V(0, 0, 3)};
  QZ_tag_t apex_point = 0, apex = 0;
  ASSERT_EQ(QZ_POINT_create(&apex_sf, &apex_point), 0);
  // A loft profile is a body, so the point is wrapped in one before it can close the loft.
  ASSERT_EQ(QZ_POINT_make_minimum_body(apex_point, &apex), 0);
  // The same base and apex serve both rounds, so the point is tried at either end, and the second
  // round also needs the first to have left the profiles usable.
  for (bool point_first : {false, true}) {
    SCOPED_TRACE(point_first);
    const QZ_tag_t profiles[2] = {point_first ? apex : base, point_first ? base : apex};
    QZ_BODY_lofted_r_t r{};
    ASSERT_EQ(QZ_BODY_make_lofted_body(2, profiles, nullptr, nullptr, &r), 0);
    ASSERT_EQ(r.status, QZ_loft_status_ok_c);
    kfix::ExpectValid(r.body);
    EXPECT_NEAR(Volume(r.body), 16, 1e-6);
    // Four triangles and the base; the point end gets no cap.
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, r.body).size(), 5u);
    ASSERT_EQ(r.tracking.n_track_records, 5);
    int caps = 0;
    for (int i = 0; i < r.tracking.n_track_records; ++i) {
      const QZ_TOPOL_track_record_t &rec = r.tracking.track_records[i];
      // One original even for a side, unlike the frustum's two, because the apex has no edge to
      // contribute.
      ASSERT_EQ(rec.n_original_topols, 1);
      // Adds 1 for each record that comes from a face, so the total must be the base cap alone.
      caps += rec.original_classes[0] == QZ_CLASS_face;
      if (rec.original_classes[0] == QZ_CLASS_face) {
        EXPECT_EQ(rec.original_topols[0], Ask(QZ_BODY_ask_faces, base)[0]);
      }
    }
    EXPECT_EQ(caps, 1);
    QZ_BODY_lofted_r_f(&r);
  }
}

TEST(Loft, StatusHooksRefuseLikeTheModeller) {
  Frustum f;
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_make_lofted_body:status", QZ_loft_status_failed_c), 0);
  QZ_BODY_lofted_r_t r{};
  // The call itself still returns 0; the armed failure shows up in the status, with no body made.
  ASSERT_EQ(QZ_BODY_make_lofted_body(2, f.profiles, nullptr, nullptr, &r), 0);
  EXPECT_EQ(r.status, QZ_loft_status_failed_c);
  EXPECT_EQ(r.body, 0);
  // Armed once: the next loft is made.
  ASSERT_EQ(QZ_BODY_make_lofted_body(2, f.profiles, nullptr, nullptr, &r), 0);
  EXPECT_EQ(r.status, QZ_loft_status_ok_c);
  EXPECT_NEAR(Volume(r.body), 28, 1e-6);
  QZ_BODY_lofted_r_f(&r);
  // The plain sweep's hook: a square swept up a line refuses with the armed status.
  const QZ_tag_t path = kbt::PolylineWire({{2, 2, 0}, {2, 2, 5}});
  // The sweep starts at the wire's first listed vertex. The wire rises 5 from (2, 2, 0), a corner
  // of the bottom square.
  const QZ_tag_t start = Ask(QZ_BODY_ask_vertices, path)[0];
  // This hook has its own name, so arming it concerns the sweep and not the loft.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_make_swept_body:status", QZ_sweep_status_failed_c), 0);
  QZ_BODY_swept_r_t sr{};
  ASSERT_EQ(QZ_BODY_make_swept_body(f.bottom, path, start, nullptr, &sr), 0);
  EXPECT_EQ(sr.status, QZ_sweep_status_failed_c);
  EXPECT_EQ(sr.body, 0);
  QZ_BODY_swept_r_f(&sr);
}

TEST(Loft, MatchesTurnTheTopProfile) {
  Frustum f;
  // Each bottom corner joined to the top corner a quarter turn on: the sides twist.
  QZ_vertex_pair_t pairs[2] = {{f.b(2, 2), f.t(-1, 1)}, {f.b(-2, 2), f.t(-1, -1)}};
  // Two pairs settle four corners: (2, 2) to (-2, 2) below and (-1, 1) to (-1, -1) above are both
  // one corner on in the same direction, so the rest follow in step.
  QZ_vertex_matches_t m{f.bottom, 2, pairs};
  // The 1 counts sets of matches, not pairs; the single set holds two pairs.
  QZ_BODY_make_lofted_body_o_t o = Options(1, &m);
  QZ_BODY_lofted_r_t r{};
  ASSERT_EQ(QZ_BODY_make_lofted_body(2, f.profiles, nullptr, &o, &r), 0);
  ASSERT_EQ(r.status, QZ_loft_status_ok_c);
  kfix::ExpectValid(r.body);
  // A side edge runs from (2, 2, 0) to (-1, 1, 3).
  bool found = false;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, r.body)) {
    QZ_VECTOR_t ends[2];
    QZ_tag_t curve = 0;
    QZ_class_t cls = 0;
    QZ_INTERVAL_t iv{};
    QZ_logical_t sense = 0;
    ASSERT_EQ(QZ_EDGE_ask_geometry(e, QZ_LOGICAL_true, &curve, &cls, ends, &iv, &sense), 0);
    // An edge may run either way. With k = 0, ends[0] is tested against (2, 2, 0) and ends[1]
    // against (-1, 1, 3); k = 1 swaps them.
    for (int k = 0; k < 2; ++k)
      found |= std::fabs(ends[k].coord[0] - 2) + std::fabs(ends[k].coord[1] - 2) + std::fabs(ends[k].coord[2]) < 1e-6 &&
               std::fabs(ends[1 - k].coord[0] + 1) + std::fabs(ends[1 - k].coord[1] - 1) +
                       std::fabs(ends[1 - k].coord[2] - 3) < 1e-6;
  }
  EXPECT_TRUE(found);
  // With straight rulings the section at half height has a corner at (0.5, 1.5) and area 5,
  // against 9 without the twist, so the volume falls well away from 28.
  EXPECT_GT(std::fabs(Volume(r.body) - 28), 1e-3);  // twisted sides are not planes
  QZ_BODY_lofted_r_f(&r);
}

TEST(Loft, Refusals) {
  Frustum f;
  QZ_tag_t triangle = 0;
  QZ_VECTOR_t tri[3] = {V(-1, -1, 3), V(1, -1, 3), V(0, 1, 3)};
  QZ_BODY_sheet_planar_o_t po{1, {V(0, 0, 3), V(0, 0, 1)}};
  ASSERT_EQ(QZ_BODY_create_sheet_planar(3, tri, &po, &triangle), 0);
  // Four vertices below and three above, with no matches to say how they should pair.
  QZ_tag_t unequal[2] = {f.bottom, triangle};
  QZ_vertex_pair_t stranger{f.b(2, 2), f.b(-2, 2)};  // second vertex is not on the top
  QZ_vertex_matches_t bad_vertex{f.bottom, 1, &stranger};
  // The bottom corners are two steps apart but the top ones are neighbours, so no single shift
  // round the square satisfies both pairs.
  QZ_vertex_pair_t crossed[2] = {{f.b(2, 2), f.t(1, 1)}, {f.b(-2, -2), f.t(1, -1)}};
  QZ_vertex_matches_t inconsistent{f.bottom, 2, crossed};
  // The second start should be on the top profile but is another bottom corner.
  QZ_tag_t wrong_start[2] = {f.b(2, 2), f.b(-2, -2)};
  struct Case {
    const char *what;
    const QZ_tag_t *profiles;
    const QZ_tag_t *starts;
    const QZ_vertex_matches_t *matches;
    int status;
  } cases[] = {
      {"unequal vertex counts", unequal, nullptr, nullptr, QZ_loft_status_unmatched_c},
      {"match off its profile", f.profiles, nullptr, &bad_vertex, QZ_loft_status_bad_vertex_c},
      {"inconsistent matches", f.profiles, nullptr, &inconsistent, QZ_loft_status_unmatched_c},
      {"start vertex off its profile", f.profiles, wrong_start, nullptr, QZ_loft_status_bad_vertex_c},
  };
  for (const Case &c : cases) {
    QZ_BODY_make_lofted_body_o_t o = Options(c.matches ? 1 : 0, c.matches);
    QZ_BODY_lofted_r_t r{};
    // These refusals still return 0 and report through the status, so the return code alone
    // doesn't show that a body was made.
    ASSERT_EQ(QZ_BODY_make_lofted_body(2, c.profiles, c.starts, &o, &r), 0) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.body, 0) << c.what;
    EXPECT_NE(r.fault, 0) << c.what;
  }
  QZ_BODY_lofted_r_t r{};
  // Too few profiles is a bad argument, so here the error comes back as the return code.
  EXPECT_EQ(QZ_BODY_make_lofted_body(1, f.profiles, nullptr, nullptr, &r), QZ_ERROR_bad_argument);
}


// Asks the face for its surface afresh on each call, because simplifying can replace the surface
// while the face keeps its tag.
int SurfClass(QZ_tag_t face) {
  QZ_tag_t surf = 0;
  QZ_class_t c = 0;
  QZ_FACE_ask_surf(face, &surf);
  QZ_ENTITY_ask_class(surf, &c);
  return c;
}

TEST(SimplifyGeom, PlanarSplineFacesBecomePlanesKeepingTags) {
  Frustum f;
  QZ_BODY_make_lofted_body_o_t o = Options(0, nullptr);
  // Without this the flat sides would already be planes and there would be nothing to simplify.
  o.simplify = QZ_sweep_simplify_no_c;
  QZ_BODY_lofted_r_t r{};
  ASSERT_EQ(QZ_BODY_make_lofted_body(2, f.profiles, nullptr, &o, &r), 0);
  ASSERT_EQ(r.status, QZ_loft_status_ok_c);
  // Kept from before any change, to compare tags and their order at the end.
  const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, r.body);
  std::vector<QZ_tag_t> free_form;
  for (QZ_tag_t face : faces)
    if (SurfClass(face) != QZ_CLASS_plane) free_form.push_back(face);
  ASSERT_FALSE(free_form.empty());

  // One face alone first, then the rest of the body.
  int n = 0;
  QZ_tag_t *changed = nullptr;
  ASSERT_EQ(QZ_FACE_simplify_geom(1, &free_form[0], nullptr, &n, &changed), 0);
  std::vector<QZ_tag_t> got = kfix::Take(n, changed);
  EXPECT_NE(std::find(got.begin(), got.end(), free_form[0]), got.end());
  EXPECT_EQ(SurfClass(free_form[0]), QZ_CLASS_plane);
  // The neighbour must still be a spline: simplifying one face leaves the others alone.
  if (free_form.size() > 1) { EXPECT_NE(SurfClass(free_form[1]), QZ_CLASS_plane); }

  ASSERT_EQ(QZ_BODY_simplify_geom(r.body, QZ_LOGICAL_false, &n, &changed), 0);
  kfix::Take(n, changed);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, r.body), faces);
  for (QZ_tag_t face : faces) EXPECT_EQ(SurfClass(face), QZ_CLASS_plane);
  EXPECT_NEAR(Volume(r.body), 28, 1e-6);
  kfix::ExpectValid(r.body);
  // Nothing left to simplify.
  ASSERT_EQ(QZ_BODY_simplify_geom(r.body, QZ_LOGICAL_false, &n, nullptr), 0);
  EXPECT_EQ(n, 0);
  QZ_BODY_lofted_r_f(&r);
}

// A face filled from a wire of two lines and two B-curves through points on z = 0, simplified
// before and after its plane is attached: both calls answer 0 (a B-curve with fewer poles than a
// guess once threw), the straight B-curve becomes a line once and the bowed one stays, the
// face's area and tags unchanged.
TEST(SimplifyGeom, FaceFilledFromAWireBeforeAndAfterItsPlane) {
  auto spline = [](std::vector<QZ_VECTOR_t> pts) {
    QZ_BCURVE_splinewise_o_t o{1, static_cast<int>(pts.size()), pts.data(), QZ_BCURVE_end_open_c,
                               QZ_BCURVE_end_open_c, QZ_BCURVE_fit_interpolate_c};
    QZ_tag_t c = 0;
    EXPECT_EQ(QZ_BCURVE_create_splinewise(&o, &c), 0);
    return c;
  };
  // The four curves run head to tail round a closed loop. Curve 3 passes through points that all
  // have x = 0, so it is straight; curve 1 bows out to x = 12.
  const QZ_tag_t curves[4] = {kbt::Line(0, 0, 0, 1, 0, 0), spline({{{10, 0, 0}}, {{12, 5, 0}}, {{10, 10, 0}}}),
                              kbt::Line(10, 10, 0, -1, 0, 0), spline({{{0, 10, 0}}, {{0, 4, 0}}, {{0, 0, 0}}})};
  // The lines have unit directions, so 0 to 10 is their length. The splines' ranges aren't known
  // beforehand and are asked for below.
  QZ_INTERVAL_t bounds[4] = {{{0, 10}}, {}, {{0, 10}}, {}};
  ASSERT_EQ(QZ_CURVE_ask_interval(curves[1], &bounds[1]), 0);
  ASSERT_EQ(QZ_CURVE_ask_interval(curves[3], &bounds[3]), 0);
  QZ_CURVE_make_wire_body_o_t wo{1, 0, QZ_LOGICAL_false};
  QZ_tag_t body = 0, *edges = nullptr;
  int n_edges = 0, *index = nullptr;
  ASSERT_EQ(QZ_CURVE_make_wire_body_2(4, curves, bounds, &wo, &body, &n_edges, &edges, &index), 0);
  ASSERT_EQ(n_edges, 4);
  std::vector<QZ_tag_t> by_curve(4);
  // index[i] is the curve that edge i came from. Reordering by it lets the checks below name edges
  // by curve whatever order the wire lists them in.
  for (int i = 0; i < 4; ++i) by_curve[index[i]] = edges[i];
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(index);
  const QZ_logical_t sense = QZ_LOGICAL_true;
  const int own = -1;
  QZ_tag_t face = 0;
  ASSERT_EQ(QZ_EDGE_make_faces_from_wire(1, &by_curve[0], &sense, &own, &face), 0);
  ASSERT_NE(face, 0);
  const double area = kbt::Area(face);
  int n = -1;
  QZ_tag_t *changed = nullptr;
  ASSERT_EQ(QZ_BODY_simplify_geom(body, QZ_LOGICAL_false, &n, &changed), 0);
  std::vector<QZ_tag_t> got = kfix::Take(n, changed);
  QZ_tag_t plane = 0;
  const QZ_PLANE_sf_t pl{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  ASSERT_EQ(QZ_PLANE_create(&pl, &plane), 0);
  ASSERT_EQ(QZ_FACE_attach_surfs(1, &face, &plane, &sense), 0);
  ASSERT_EQ(QZ_BODY_simplify_geom(body, QZ_LOGICAL_false, &n, &changed), 0);
  // Both calls' changes go into one list, so it doesn't matter which call makes the line, but a
  // second report of the same edge would fail.
  for (QZ_tag_t t : kfix::Take(n, changed)) got.push_back(t);
  // The straight B-curve's edge, once over both calls.
  EXPECT_EQ(got, std::vector<QZ_tag_t>{by_curve[3]});
  for (int i = 0; i < 4; ++i) {
    QZ_tag_t curve = 0;
    QZ_class_t cls = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(by_curve[i], &curve), 0);
    ASSERT_EQ(QZ_ENTITY_ask_class(curve, &cls), 0);
    // True for every curve except number 1, the bowed one.
    EXPECT_EQ(cls == QZ_CLASS_line, i != 1) << i;
  }
  EXPECT_NEAR(kbt::Area(face), area, 1e-6);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, body), std::vector<QZ_tag_t>{face});
  QZ_ENTITY_delete(1, &body);
}

}  // namespace

namespace {

// A ruled saddle between the segment p0-p1 (v = 0) and q0-q1 (v = 1), cubic along them (each
// segment's vertices evenly spaced, as a matched straight section curve has them).
QZ_tag_t RuledSaddle(const QZ_VECTOR_t &p0, const QZ_VECTOR_t &p1, const QZ_VECTOR_t &q0, const QZ_VECTOR_t &q1) {
  // Eight poles of three coordinates, the p row before the q row. From x = -10 to 10 a row has x =
  // -10, -3.33, 3.33, 10; such even spacing makes the cubic run at constant speed along a straight
  // line.
  std::vector<double> vertices;
  for (const auto &[a, b] : {std::pair{p0, p1}, std::pair{q0, q1}})
    for (int i = 0; i <= 3; ++i)
      for (int k = 0; k < 3; ++k) vertices.push_back(a.coord[k] + (b.coord[k] - a.coord[k]) * i / 3);
  const QZ_tag_t surface = kbt::BezierPatch(3, 1, 3, vertices);
  QZ_UVBOX_t box{};
  EXPECT_EQ(QZ_SURF_ask_uvbox(surface, &box), 0);
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_SURF_make_sheet_body(surface, &box, &sheet), 0);
  return sheet;
}

// Each edge of the sheet given the line through its curve's ends, running as the curve runs.
void StraightenEdges(QZ_tag_t sheet) {
  // The checks here leave only this helper when they fail; the calling test carries on.
  for (QZ_tag_t edge : Ask(QZ_BODY_ask_edges, sheet)) {
    QZ_tag_t curve = 0;
    QZ_INTERVAL_t t{};
    ASSERT_EQ(QZ_EDGE_ask_curve(edge, &curve), 0);
    ASSERT_EQ(QZ_EDGE_find_interval(edge, &t), 0);
    QZ_VECTOR_t a, b;
    // Derivative order 0 writes just the position, so a single vector is room enough.
    ASSERT_EQ(QZ_CURVE_eval(curve, t.value[0], 0, &a), 0);
    ASSERT_EQ(QZ_CURVE_eval(curve, t.value[1], 0, &b), 0);
    const double d[3] = {b.coord[0] - a.coord[0], b.coord[1] - a.coord[1], b.coord[2] - a.coord[2]};
    // Divides the direction to unit length below, so the edge's two ends must be distinct.
    const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const QZ_tag_t line = kbt::Line(a.coord[0], a.coord[1], a.coord[2], d[0] / n, d[1] / n, d[2] / n);
    ASSERT_EQ(QZ_TOPOL_detach_geom(1, &edge), 0);
    ASSERT_EQ(QZ_EDGE_attach_curves(1, &edge, &line), 0);
    QZ_tag_t now = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(edge, &now), 0);
    EXPECT_EQ(ktest::ClassOf(now), QZ_CLASS_line);
  }
}

// Squares 20 x 20 at z 0 and 30, the top turned 45°: four ruled saddles, their straight B-curve
// edges made lines as the loft makes them, each stays valid, and with the two squares they sew
// into one valid solid of 8000 + 2000√2 (the prismatoid's (h/6)(A1 + 4 Am + A2)).
TEST(Loft, TurnedSquaresSaddlesKeepTheirEdgesOnTheSurfaceWhenMadeLines) {
  // Half the diagonal of a 20 x 20 square, about 14.14: turned by 45°, its corners land on the
  // axes at this distance.
  const double r = 10 * std::sqrt(2.0);
  const QZ_VECTOR_t low[4] = {V(-10, -10, 0), V(10, -10, 0), V(10, 10, 0), V(-10, 10, 0)};
  const QZ_VECTOR_t high[4] = {V(0, -r, 30), V(r, 0, 30), V(0, r, 30), V(-r, 0, 30)};
  std::vector<QZ_tag_t> sheets;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Both corner lists run the same way round, and the modulo joins corner 3 back to corner 0.
    // Neighbouring saddles share the edge from low[i + 1] to high[i + 1], which is what lets them
    // sew.
    const QZ_tag_t saddle = RuledSaddle(low[i], low[(i + 1) % 4], high[i], high[(i + 1) % 4]);
    StraightenEdges(saddle);
    kfix::ExpectValid(saddle);
    sheets.push_back(saddle);
  }
  sheets.push_back(Square(20, 0));
  sheets.push_back(kbt::Turned(Square(20, 30), 0, 0, 1, 45));
  const QZ_BODY_sew_bodies_o_t o{6, 0, QZ_BODY_sewing_solid_c, QZ_BODY_sewing_remove_poss_c, 0, 24190, 24240, 1,
                                 nullptr};
  int n = 0;
  QZ_tag_t *sewn = nullptr;
  ASSERT_EQ(QZ_BODY_sew_bodies(6, sheets.data(), 1e-5, &o, &n, &sewn), 0);
  const std::vector<QZ_tag_t> out = kfix::Take(n, sewn);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(kfix::TypeOf(out[0]), QZ_BODY_type_solid_c);
  kfix::ExpectValid(out[0]);
  // End areas are 400 each and the middle section is 200 + 100√2, about 341.42, so 30 / 6 x (400 +
  // 4 x 341.42 + 400) is about 10828.43.
  EXPECT_NEAR(Volume(out[0]), 8000 + 2000 * std::sqrt(2.0), 1e-6);
}

}  // namespace

}  // namespace loft_test
