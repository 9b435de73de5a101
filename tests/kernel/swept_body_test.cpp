// Sweeps of profiles along path wires, swept tools and lofts: shape by measurement, the path
// vertex the profile lies at, vertex matching between profiles, and every refusal.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>

#include "kernel_fixtures.h"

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
