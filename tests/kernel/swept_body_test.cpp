// Sweeps of profiles along path wires, swept tools and lofts: shape by measurement, the path
// vertex the profile lies at, vertex matching between profiles, and every refusal.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>
#include <qz/qz_test.h>

#include <cmath>
#include <functional>

#include "kernel_fixtures.h"
#include "twist_probe.h"

namespace swept_body_test {

namespace {

using kfix::Ask;
using kfix::Volume;
using ktest::Box;
using kfix::ExpectValid;

QZ_VECTOR_t V(double x, double y, double z) { return QZ_VECTOR_t{{x, y, z}}; }

// A square sheet of side a centred at c, its normal along n and one side along r.
QZ_tag_t Square(double a, QZ_VECTOR_t c, QZ_VECTOR_t n, QZ_VECTOR_t r) {
  QZ_AXIS2_sf_t basis{c, n, r};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(a, a, &basis, &sheet), 0);
  return sheet;
}

// A wire body through the points, straight between them.
QZ_tag_t Polyline(std::vector<QZ_VECTOR_t> pts) {
  std::vector<QZ_tag_t> lines;
  std::vector<QZ_INTERVAL_t> bounds;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    QZ_VECTOR_t d{};
    double len = 0;
    for (int k = 0; k < 3; ++k) d.coord[k] = pts[i + 1].coord[k] - pts[i].coord[k], len += d.coord[k] * d.coord[k];
    len = std::sqrt(len);
    for (double &x : d.coord) x /= len;
    QZ_LINE_sf_t sf{{pts[i], d}};
    QZ_tag_t line = 0;
    EXPECT_EQ(QZ_LINE_create(&sf, &line), 0);
    lines.push_back(line);
    bounds.push_back(QZ_INTERVAL_t{{0, len}});
  }
  QZ_tag_t wire = 0;
  EXPECT_EQ(QZ_CURVE_make_wire_body(static_cast<int>(lines.size()), lines.data(), bounds.data(), &wire), 0);
  return wire;
}

// The vertex of the body at the position; 0 when none.
QZ_tag_t VertexAt(QZ_tag_t body, QZ_VECTOR_t p) {
  for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, body)) {
    QZ_tag_t pt = 0;
    QZ_POINT_sf_t sf{};
    QZ_VERTEX_ask_point(v, &pt);
    QZ_POINT_ask(pt, &sf);
    double d = 0;
    for (int k = 0; k < 3; ++k) d += std::fabs(sf.position.coord[k] - p.coord[k]);
    if (d < 1e-9) return v;
  }
  return 0;
}

void ExpectBox(QZ_tag_t topol, std::initializer_list<double> want) {
  QZ_BOX_t b = Box(topol);
  int k = 0;
  for (double w : want) EXPECT_NEAR(b.coord[k++], w, 1e-6) << "box coordinate " << k - 1;
}

// The L path: 10 along x, then 6 along y; the 2 x 2 profile stands square to the first leg.
struct LSweep {
  QZ_tag_t profile = Square(2, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
  QZ_tag_t path = Polyline({V(0, 0, 0), V(10, 0, 0), V(10, 6, 0)});
  QZ_tag_t start = VertexAt(path, V(0, 0, 0));
};

TEST(SweptBody, SquareAlongLShapedPathGivesMitredSolid) {
  LSweep l;
  ASSERT_NE(l.start, 0);
  QZ_BODY_swept_r_t r{};
  ASSERT_EQ(QZ_BODY_make_swept_body(l.profile, l.path, l.start, nullptr, &r), 0);
  ASSERT_EQ(r.status, QZ_sweep_status_ok_c);
  ASSERT_NE(r.body, 0);
  int type = 0;
  QZ_BODY_ask_type(r.body, &type);
  EXPECT_EQ(type, QZ_BODY_type_solid_c);
  // The mitre adds and removes equal triangles: the volume is the section times the path length.
  EXPECT_NEAR(Volume(r.body), 4 * 16, 1e-6);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, r.body).size(), 10u);
  ExpectBox(r.body, {0, -1, -1, 11, 6, 1});
  ExpectValid(r.body);
  // Each of the profile's four edges made one face per leg; the caps trace to the profile face.
  int edge_records = 0, cap_records = 0;
  for (int i = 0; i < r.tracking.n_track_records; ++i) {
    const QZ_TOPOL_track_record_t &t = r.tracking.track_records[i];
    ASSERT_EQ(t.n_original_topols, 1);
    if (t.original_classes[0] == QZ_CLASS_edge) {
      ++edge_records;
      EXPECT_EQ(t.n_product_topols, 2);
    }
    if (t.original_classes[0] == QZ_CLASS_face) {
      ++cap_records;
      ASSERT_EQ(t.n_product_topols, 2);
      ExpectBox(t.product_topols[0], {0, -1, -1, 0, 1, 1});  // the start cap lies on the profile
    }
  }
  EXPECT_EQ(edge_records, 4);
  EXPECT_EQ(cap_records, 1);
  // The profile is left as it was.
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, l.profile).size(), 1u);
  EXPECT_EQ(QZ_BODY_swept_r_f(&r), 0);
}

TEST(SweptBody, WireProfileGivesSheet) {
  QZ_tag_t profile = Polyline({V(0, -1, 0), V(0, 1, 0)});
  QZ_tag_t path = Polyline({V(0, 0, 0), V(0, 0, 5)});
  QZ_BODY_swept_r_t r{};
  ASSERT_EQ(QZ_BODY_make_swept_body(profile, path, VertexAt(path, V(0, 0, 0)), nullptr, &r), 0);
  ASSERT_EQ(r.status, QZ_sweep_status_ok_c);
  int type = 0;
  QZ_BODY_ask_type(r.body, &type);
  EXPECT_EQ(type, QZ_BODY_type_sheet_c);
  double area = 0;
  QZ_TOPOL_eval_mass_props(1, &r.body, 1.0, nullptr, &area, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NEAR(area, 10, 1e-6);
  QZ_BODY_swept_r_f(&r);
}

TEST(SweptBody, Refusals) {
  LSweep l;
  QZ_tag_t block = kfix::MakeBox(1, 1, 1);
  QZ_tag_t other_vertex = VertexAt(block, V(0.5, 0.5, 0));
  QZ_tag_t sheet_path = Square(5, V(0, 0, 0), V(0, 0, 1), V(1, 0, 0));
  struct Case {
    const char *what;
    QZ_tag_t profile, path, vertex;
    int status;
  } cases[] = {
      {"vertex not on the path", l.profile, l.path, other_vertex, QZ_sweep_status_bad_vertex_c},
      {"path is not a chain", l.profile, sheet_path, VertexAt(sheet_path, V(2.5, 2.5, 0)), QZ_sweep_status_bad_path_c},
      {"solid profile", block, l.path, l.start, QZ_sweep_status_bad_profile_c},
  };
  for (const Case &c : cases) {
    QZ_BODY_swept_r_t r{};
    ASSERT_EQ(QZ_BODY_make_swept_body(c.profile, c.path, c.vertex, nullptr, &r), 0) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.body, 0) << c.what;
    EXPECT_GE(r.n_faults, 1) << c.what;
    QZ_BODY_swept_r_f(&r);
  }
  QZ_BODY_swept_r_t r{};
  EXPECT_EQ(QZ_BODY_make_swept_body(0, l.path, l.start, nullptr, &r), QZ_ERROR_not_an_entity);
  EXPECT_EQ(QZ_BODY_make_swept_body(l.profile, l.path, l.start, nullptr, nullptr), QZ_ERROR_bad_argument);
}

// The test switch makes the next sweep, its arguments checked, refuse with the armed status and
// no body; a call refused for its arguments leaves it armed, and it is used up by one call.
TEST(SweptBody, ArmedStatusRefusesOneSweep) {
  for (int status : {QZ_sweep_status_bad_vertex_c, QZ_sweep_status_unmatched_c}) {
    SCOPED_TRACE(status);
    LSweep l;
    const std::vector<QZ_tag_t> edges = Ask(QZ_BODY_ask_edges, l.profile);
    ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_make_swept_body_2:status", status), 0);
    QZ_BODY_swept_r_t r{};
    EXPECT_EQ(QZ_BODY_make_swept_body_2(1, &l.profile, 0, &l.start, nullptr, &r), QZ_ERROR_not_an_entity);
    ASSERT_EQ(QZ_BODY_make_swept_body_2(1, &l.profile, l.path, &l.start, nullptr, &r), 0);
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.body, 0);
    EXPECT_EQ(Ask(QZ_BODY_ask_edges, l.profile), edges);
    QZ_BODY_swept_r_f(&r);
    ASSERT_EQ(QZ_BODY_make_swept_body_2(1, &l.profile, l.path, &l.start, nullptr, &r), 0);
    EXPECT_EQ(r.status, QZ_sweep_status_ok_c);
    EXPECT_NE(r.body, 0);
    QZ_BODY_swept_r_f(&r);
  }
}

TEST(SweptBody, TwoProfilesMustMatch) {
  QZ_tag_t path = Polyline({V(0, 0, 0), V(0, 0, 4)});
  QZ_tag_t ends[2] = {VertexAt(path, V(0, 0, 0)), VertexAt(path, V(0, 0, 4))};
  QZ_tag_t bottom = Square(2, V(0, 0, 0), V(0, 0, 1), V(1, 0, 0));
  QZ_tag_t top = Square(2, V(0, 0, 4), V(0, 0, 1), V(1, 0, 0));
  QZ_tag_t triangle = 0;
  QZ_VECTOR_t tri[3] = {V(-1, -1, 4), V(1, -1, 4), V(0, 1, 4)};
  QZ_BODY_sheet_planar_o_t po{1, {V(0, 0, 4), V(0, 0, 1)}};
  ASSERT_EQ(QZ_BODY_create_sheet_planar(3, tri, &po, &triangle), 0);

  QZ_tag_t same[2] = {bottom, top};
  QZ_BODY_swept_r_t r{};
  ASSERT_EQ(QZ_BODY_make_swept_body_2(2, same, path, ends, nullptr, &r), 0);
  ASSERT_EQ(r.status, QZ_sweep_status_ok_c);
  EXPECT_NEAR(Volume(r.body), 16, 1e-6);
  ExpectValid(r.body);
  QZ_BODY_swept_r_f(&r);

  QZ_tag_t unequal[2] = {bottom, triangle};
  ASSERT_EQ(QZ_BODY_make_swept_body_2(2, unequal, path, ends, nullptr, &r), 0);
  EXPECT_EQ(r.status, QZ_sweep_status_unmatched_c);
  EXPECT_EQ(r.body, 0);
  QZ_BODY_swept_r_f(&r);

  // A match naming a vertex of neither profile.
  QZ_vertex_pair_t pair{VertexAt(bottom, V(1, 1, 0)), VertexAt(triangle, V(0, 1, 4))};
  QZ_vertex_matches_t m{bottom, 1, &pair};
  QZ_BODY_make_swept_body_2_o_t o{};
  o.o_t_version = 12;
  o.n_matches = 1;
  o.matches = &m;
  ASSERT_EQ(QZ_BODY_make_swept_body_2(2, same, path, ends, &o, &r), 0);
  EXPECT_EQ(r.status, QZ_sweep_status_bad_vertex_c);
  ASSERT_EQ(r.n_faults, 1);
  EXPECT_EQ(r.faults[0], pair.matched_vertex);
  QZ_BODY_swept_r_f(&r);
}

// ---- twist and scale laws ----

// A 4 x 1 rectangle sheet centred at c, its normal along n, its long side along r.
QZ_tag_t Rect(QZ_VECTOR_t c, QZ_VECTOR_t n, QZ_VECTOR_t r) {
  QZ_AXIS2_sf_t basis{c, n, r};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(4, 1, &basis, &sheet), 0);
  return sheet;
}

QZ_sweep_law_t AtVertices(int n, const QZ_tag_t *vertices, const double *values) {
  QZ_sweep_law_t l{};
  l.law_type = QZ_sweep_law_at_vertices_c;
  l.n_vertices = n;
  l.vertices = vertices;
  l.values = values;
  return l;
}

// A straight B-spline law through the two values over the knots.
struct LinearLaw {
  double values[2], knots[2];
  int mult[2] = {2, 2};
  QZ_sweep_law_t law() const {
    QZ_sweep_law_t l{};
    l.law_type = QZ_sweep_law_function_c;
    l.degree = 1;
    l.n_law_values = 2;
    l.dimension = 1;
    l.law_values = values;
    l.n_knots = 2;
    l.knot_mult = mult;
    l.knots = knots;
    return l;
  }
};

QZ_BODY_make_swept_body_2_o_t SweepOptions(int alignment = QZ_sweep_alignment_normal_c) {
  QZ_BODY_make_swept_body_2_o_t o{};
  o.o_t_version = 12;
  o.alignment = alignment;
  o.simplify = QZ_sweep_simplify_yes_c;
  o.twist.law_type = o.scale.law_type = QZ_sweep_law_none_c;
  return o;
}

// The caps traced to the profile face: the start cap, then the end cap.
std::vector<QZ_tag_t> Caps(const QZ_BODY_swept_r_t &r) {
  for (int i = 0; i < r.tracking.n_track_records; ++i) {
    const QZ_TOPOL_track_record_t &t = r.tracking.track_records[i];
    if (t.n_original_topols == 1 && t.original_classes[0] == QZ_CLASS_face)
      return {t.product_topols, t.product_topols + t.n_product_topols};
  }
  return {};
}

int BodyCount() {
  QZ_tag_t partition = 0;
  QZ_SESSION_ask_curr_partition(&partition);
  return static_cast<int>(Ask(QZ_PARTITION_ask_bodies, partition).size());
}

// A 4 x 1 rectangle swept 50 up z turns about the path as the twist law says, at every point of
// its side edges: values at the ends or a B-spline law over any knot range, either hand, a start
// value turning the profile where it lies. Its section stays the rectangle: volume 200.
TEST(SweptBodyLaws, TwistTurnsTheProfileAboutThePathAsTheLawRuns) {
  struct Case {
    const char *what;
    bool function;
    double from, to;
  };
  for (const Case &c : {Case{"values at the ends, 0 to 2 pi", false, 0, 2 * M_PI},
                        Case{"values at the ends, 0 to -pi / 2", false, 0, -M_PI / 2},
                        Case{"a law function over knots 3 to 7, pi / 4 to pi / 2", true, M_PI / 4, M_PI / 2}}) {
    SCOPED_TRACE(c.what);
    const QZ_tag_t profile = Rect(V(0, 0, 0), V(0, 0, 1), V(1, 0, 0));
    const QZ_tag_t path = Polyline({V(0, 0, 0), V(0, 0, 50)});
    const QZ_tag_t ends[2] = {VertexAt(path, V(0, 0, 0)), VertexAt(path, V(0, 0, 50))};
    const double values[2] = {c.from, c.to};
    const LinearLaw fn{{c.from, c.to}, {3, 7}};
    QZ_BODY_make_swept_body_2_o_t o = SweepOptions();
    o.twist = c.function ? fn.law() : AtVertices(2, ends, values);
    QZ_BODY_swept_r_t r{};
    ASSERT_EQ(QZ_BODY_make_swept_body_2(1, &profile, path, ends, &o, &r), 0);
    ASSERT_EQ(r.status, QZ_sweep_status_ok_c);
    ExpectValid(r.body);
    EXPECT_NEAR(Volume(r.body), 200, 1e-3);
    double radius = 0;
    int sides = 0;
    const auto law = [](double z, const void *c) {
      const Case &k = *static_cast<const Case *>(c);
      return k.from + (k.to - k.from) * z / 50;
    };
    EXPECT_LT(kfix::WorstTwistAboutZ(r.body, law, &c, std::hypot(2, 0.5), &radius, &sides), 1e-4);
    EXPECT_LT(radius, 1e-4);
    EXPECT_EQ(sides, 4);
    // The start cap is the profile turned by the start value.
    const std::vector<QZ_tag_t> caps = Caps(r);
    ASSERT_EQ(caps.size(), 2u);
    const double hx = 2 * std::fabs(std::cos(c.from)) + 0.5 * std::fabs(std::sin(c.from));
    const double hy = 2 * std::fabs(std::sin(c.from)) + 0.5 * std::fabs(std::cos(c.from));
    ExpectBox(caps[0], {-hx, -hy, 0, hx, hy, 0});
    QZ_BODY_swept_r_f(&r);
    const QZ_tag_t made[3] = {r.body, profile, path};
    QZ_ENTITY_delete(3, made);
  }
}

// Round the quarter arc (r 10) of a path 20 up z, round to +x, 20 along x, the frame is carried
// without turning: the untwisted rectangle ends long along z; a quarter turn over the path ends it
// long along y. The section's centre stays on the path: volume 4 x (40 + 5 pi) either way.
TEST(SweptBodyLaws, TwistCarriesRoundTheBendOfThePath) {
  for (const double turn : {0.0, M_PI / 2}) {
    SCOPED_TRACE(turn);
    const QZ_tag_t profile = Rect(V(0, 0, 0), V(0, 0, 1), V(1, 0, 0));
    QZ_tag_t lines[2] = {0, 0}, arc = 0;
    const QZ_LINE_sf_t up{{V(0, 0, 0), V(0, 0, 1)}}, along{{V(10, 0, 30), V(1, 0, 0)}};
    const QZ_CIRCLE_sf_t round{{V(10, 0, 20), V(0, 1, 0), V(-1, 0, 0)}, 10};
    ASSERT_EQ(QZ_LINE_create(&up, &lines[0]), 0);
    ASSERT_EQ(QZ_LINE_create(&along, &lines[1]), 0);
    ASSERT_EQ(QZ_CIRCLE_create(&round, &arc), 0);
    const QZ_tag_t curves[3] = {lines[0], arc, lines[1]};
    const QZ_INTERVAL_t bounds[3] = {{{0, 20}}, {{0, M_PI / 2}}, {{0, 20}}};
    QZ_tag_t path = 0;
    ASSERT_EQ(QZ_CURVE_make_wire_body(3, curves, bounds, &path), 0);
    const QZ_tag_t ends[2] = {VertexAt(path, V(0, 0, 0)), VertexAt(path, V(30, 0, 30))};
    ASSERT_NE(ends[1], 0);
    const double values[2] = {0, turn};
    QZ_BODY_make_swept_body_2_o_t o = SweepOptions();
    o.twist = AtVertices(2, ends, values);
    QZ_BODY_swept_r_t r{};
    ASSERT_EQ(QZ_BODY_make_swept_body_2(1, &profile, path, ends, &o, &r), 0);
    ASSERT_EQ(r.status, QZ_sweep_status_ok_c);
    ExpectValid(r.body);
    EXPECT_NEAR(Volume(r.body), 4 * (40 + 5 * M_PI), 1e-3);
    const std::vector<QZ_tag_t> caps = Caps(r);
    ASSERT_EQ(caps.size(), 2u);
    const double hy = turn == 0 ? 0.5 : 2, hz = turn == 0 ? 2 : 0.5;
    QZ_BOX_t b = Box(caps[1]);
    const double want[6] = {30, -hy, 30 - hz, 30, hy, 30 + hz};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(b.coord[k], want[k], 1e-4) << k;
    QZ_BODY_swept_r_f(&r);
    const QZ_tag_t made[3] = {r.body, profile, path};
    QZ_ENTITY_delete(3, made);
  }
}

// A scale law multiplies the profile's size along the path about where it meets the path, or
// about the scale point: the 4 x 1 rectangle 50 up z scaled 1 to 2 has volume 4 x 50 x 7 / 3.
TEST(SweptBodyLaws, ScaleGrowsTheProfileAboutItsPoint) {
  struct Case {
    const char *what;
    bool function, about_point;
    double from, to;
    std::vector<double> box;  // of the whole body
  };
  const double grown = 4 * 50 * 7 / 3.0;
  for (const Case &c : {Case{"values at the ends, 1 to 2", false, false, 1, 2, {-4, -1, 0, 4, 1, 50}},
                        Case{"a law function, 2 to 1", true, false, 2, 1, {-4, -1, 0, 4, 1, 50}},
                        Case{"about the corner (2, 0.5), 1 to 2", false, true, 1, 2, {-6, -1.5, 0, 2, 0.5, 50}}}) {
    SCOPED_TRACE(c.what);
    const QZ_tag_t profile = Rect(V(0, 0, 0), V(0, 0, 1), V(1, 0, 0));
    const QZ_tag_t path = Polyline({V(0, 0, 0), V(0, 0, 50)});
    const QZ_tag_t ends[2] = {VertexAt(path, V(0, 0, 0)), VertexAt(path, V(0, 0, 50))};
    const double values[2] = {c.from, c.to};
    const LinearLaw fn{{c.from, c.to}, {0, 1}};
    QZ_BODY_make_swept_body_2_o_t o = SweepOptions();
    o.scale = c.function ? fn.law() : AtVertices(2, ends, values);
    if (c.about_point) o.scale_type = QZ_sweep_scale_about_point_c, o.scale_point = V(2, 0.5, 0);
    QZ_BODY_swept_r_t r{};
    ASSERT_EQ(QZ_BODY_make_swept_body_2(1, &profile, path, ends, &o, &r), 0);
    ASSERT_EQ(r.status, QZ_sweep_status_ok_c);
    ExpectValid(r.body);
    EXPECT_NEAR(Volume(r.body), grown, 1e-3);
    QZ_BOX_t b = Box(r.body);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(b.coord[k], c.box[k], 1e-4) << k;
    QZ_BODY_swept_r_f(&r);
    const QZ_tag_t made[3] = {r.body, profile, path};
    QZ_ENTITY_delete(3, made);
  }
}

// Laws the sweep cannot follow or read: a clear answer, no body made, nothing else touched.
TEST(SweptBodyLaws, LawsItCannotFollowAreRefused) {
  const QZ_tag_t profile = Rect(V(0, 0, 0), V(0, 0, 1), V(1, 0, 0));
  const QZ_tag_t second = Rect(V(0, 0, 30), V(0, 0, 1), V(1, 0, 0));
  const QZ_tag_t path = Polyline({V(0, 0, 0), V(0, 0, 30), V(20, 0, 30)});
  const QZ_tag_t block = kfix::MakeBox(1, 1, 1);
  const QZ_tag_t start = VertexAt(path, V(0, 0, 0)), corner = VertexAt(path, V(0, 0, 30));
  const QZ_tag_t ends[2] = {start, VertexAt(path, V(20, 0, 30))};
  const QZ_tag_t stray[2] = {start, VertexAt(block, V(0.5, 0.5, 0))};
  const double zero_to_one[2] = {0, 1}, one_to_two[2] = {1, 2}, not_finite[2] = {1, NAN};
  LinearLaw backwards{{1, 2}, {1, 0}};
  struct Case {
    const char *what;
    std::function<void(QZ_BODY_make_swept_body_2_o_t &)> set;
    int n_profiles;
    QZ_error_t error;
    int status;
    QZ_tag_t fault;
  };
  const Case cases[] = {
      {"scale to 0", [&](auto &o) { o.scale = AtVertices(2, ends, zero_to_one); }, 1, QZ_ERROR_bad_argument, 0, 0},
      {"a twist value not finite", [&](auto &o) { o.twist = AtVertices(2, ends, not_finite); }, 1,
       QZ_ERROR_bad_argument, 0, 0},
      {"knots running backwards", [&](auto &o) { o.twist = backwards.law(); }, 1, QZ_ERROR_bad_argument, 0, 0},
      {"a law vertex off the path", [&](auto &o) { o.twist = AtVertices(2, stray, one_to_two); }, 1,
       QZ_ERROR_no_errors, QZ_sweep_status_bad_vertex_c, stray[1]},
      {"a twist held parallel round a corner",
       [&](auto &o) {
         o.alignment = QZ_sweep_alignment_parallel_c;
         o.twist = AtVertices(2, ends, one_to_two);
       },
       1, QZ_ERROR_no_errors, QZ_sweep_status_unsupported_c, 0},
      {"a twist round a corner of the path", [&](auto &o) { o.twist = AtVertices(2, ends, one_to_two); }, 1,
       QZ_ERROR_no_errors, QZ_sweep_status_unsupported_c, 0},
      {"a scale about a point off a turning path",
       [&](auto &o) {
         o.scale = AtVertices(2, ends, one_to_two);
         o.scale_type = QZ_sweep_scale_about_point_c;
         o.scale_point = V(2, 0.5, 0);
       },
       1, QZ_ERROR_no_errors, QZ_sweep_status_unsupported_c, 0},
      {"a scale of two profiles", [&](auto &o) { o.scale = AtVertices(2, ends, one_to_two); }, 2, QZ_ERROR_no_errors,
       QZ_sweep_status_unsupported_c, second},
  };
  const QZ_tag_t profiles[2] = {profile, second}, at[2] = {start, corner};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const int before = BodyCount();
    QZ_BODY_make_swept_body_2_o_t o = SweepOptions();
    c.set(o);
    QZ_BODY_swept_r_t r{};
    ASSERT_EQ(QZ_BODY_make_swept_body_2(c.n_profiles, profiles, path, at, &o, &r), c.error);
    EXPECT_EQ(r.body, 0);
    EXPECT_EQ(BodyCount(), before);
    if (c.error) continue;
    EXPECT_EQ(r.status, c.status);
    if (c.fault) {
      ASSERT_EQ(r.n_faults, 1);
      EXPECT_EQ(r.faults[0], c.fault);
    }
    QZ_BODY_swept_r_f(&r);
  }
  // The first sweep call reads the same laws.
  QZ_BODY_make_swept_body_o_t o{};
  o.o_t_version = 8;
  o.alignment = QZ_sweep_alignment_normal_c;
  o.scale = AtVertices(2, ends, zero_to_one);
  QZ_BODY_swept_r_t r{};
  EXPECT_EQ(QZ_BODY_make_swept_body(profile, path, start, &o, &r), QZ_ERROR_bad_argument);
  EXPECT_EQ(r.body, 0);
  const QZ_tag_t made[4] = {profile, second, path, block};
  QZ_ENTITY_delete(4, made);
}

TEST(SweptTool, ProfileKeepsItsOrientation) {
  // A 2 x 2 square turned 45 degrees from the path moves along it without turning: the volume
  // is the square's area times the path's length across it.
  QZ_tag_t tool = Square(2, V(0, 0, 0), V(std::sqrt(0.5), std::sqrt(0.5), 0), V(0, 0, 1));
  QZ_tag_t path = Polyline({V(0, 0, 0), V(10, 0, 0)});
  QZ_BODY_swept_tool_r_t r{};
  ASSERT_EQ(QZ_BODY_make_swept_tool(tool, path, nullptr, &r), 0);
  EXPECT_EQ(r.n_statuses, 0);
  ASSERT_NE(r.body, 0);
  ExpectValid(r.body);
  EXPECT_NEAR(Volume(r.body), 4 * 10 * std::sqrt(0.5), 1e-6);
  const double h = std::sqrt(0.5);
  ExpectBox(r.body, {-h, -h, -1, 10 + h, h, 1});
  QZ_BODY_swept_tool_r_f(&r);

  QZ_tag_t block = kfix::MakeBox(1, 1, 1);
  ASSERT_EQ(QZ_BODY_make_swept_tool(block, path, nullptr, &r), 0);
  ASSERT_EQ(r.n_statuses, 1);
  EXPECT_EQ(r.statuses[0], QZ_sweep_status_bad_profile_c);
  EXPECT_EQ(r.body, 0);
  QZ_BODY_swept_tool_r_f(&r);
}

}  // namespace

}  // namespace swept_body_test
