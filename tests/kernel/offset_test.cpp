// Offsets: one face of a box moved with its neighbours following, whole bodies, surfaces and
// planar wires; every tag stays and the bodies stay sound.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>

#include "kernel_fixtures.h"

namespace offset_test {

using namespace ktest;
using kfix::ExpectValid;

namespace {

using kfix::Ask;
using kfix::Take;
using kfix::Volume;

// The face of the body whose box has the given high z.
QZ_tag_t FaceAtTop(QZ_tag_t body, double z) {
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
    QZ_BOX_t b = Box(f);
    if (std::fabs(b.coord[2] - z) < 1e-6 && std::fabs(b.coord[5] - z) < 1e-6) return f;
  }
  return 0;
}

// Box 10 x 20 x 30: the top face moves up by 5 (or down by 5); the four side faces grow with
// it and keep their tags.
TEST(FaceOffsetTest, TopOfBoxMovesAndSidesFollow) {
  for (double d : {5.0, -5.0}) {
    QZ_tag_t box = kfix::MakeBox();
    std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, box);
    std::vector<QZ_tag_t> edges = Ask(QZ_BODY_ask_edges, box);
    QZ_tag_t top = FaceAtTop(box, 30);
    ASSERT_NE(top, 0);
    QZ_TOPOL_track_r_t track{};
    QZ_local_r_t res{};
    QZ_FACE_offset_o_t o{};
    o.o_t_version = 10;
    ASSERT_EQ(QZ_FACE_offset_2(1, &top, &d, 1e-6, &o, &track, &res), 0);
    EXPECT_EQ(res.status, QZ_local_status_ok_c);
    EXPECT_NEAR(Volume(box), 10 * 20 * (30 + d), 1e-6);
    EXPECT_NEAR(Box(top).coord[2], 30 + d, 1e-9);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, box), faces);
    EXPECT_EQ(Ask(QZ_BODY_ask_edges, box), edges);
    for (QZ_tag_t f : faces) {
      if (f != top && Box(f).coord[5] > 1e-6) {
        EXPECT_NEAR(Box(f).coord[5], 30 + d, 1e-9);
      }
    }
    ASSERT_EQ(track.n_track_records, 1);
    EXPECT_EQ(track.track_records[0].product_topols[0], top);
    ExpectValid(box);
    QZ_TOPOL_track_r_f(&track);
    QZ_local_r_f(&res);
  }
}

// Moving the top below the bottom cannot give a solid: the body stays as it was.
TEST(FaceOffsetTest, ImpossibleOffsetLeavesTheBody) {
  QZ_tag_t box = kfix::MakeBox();
  QZ_tag_t top = FaceAtTop(box, 30);
  double d = -40;
  QZ_local_r_t res{};
  ASSERT_EQ(QZ_FACE_offset_2(1, &top, &d, 1e-6, nullptr, nullptr, &res), 0);
  EXPECT_NE(res.status, QZ_local_status_ok_c);
  QZ_local_r_f(&res);
  EXPECT_NEAR(Volume(box), 6000, 1e-6);
  EXPECT_EQ(QZ_FACE_offset(1, &top, &d, 1e-6, QZ_LOGICAL_false), QZ_ERROR_modelling_failure);
  EXPECT_NEAR(Volume(box), 6000, 1e-6);
}

TEST(FaceOffsetTest, HoleOfPlateGrows) {
  QZ_tag_t plate = kfix::MakePlateWithHole(100, 60, 2, 10);
  QZ_tag_t hole = FaceOfClass(plate, QZ_CLASS_cyl);
  ASSERT_NE(hole, 0);
  // The hole's face looks into the hole, so a positive offset makes the hole smaller.
  double d = -2;
  ASSERT_EQ(QZ_FACE_offset(1, &hole, &d, 1e-6, QZ_LOGICAL_false), 0);
  EXPECT_NEAR(Volume(plate), 100 * 60 * 2 - M_PI * 144 * 2, 1e-4);
  ExpectValid(plate);
}

TEST(BodyOffsetTest, SolidAndSheet) {
  QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  ASSERT_EQ(QZ_BODY_offset(box, 1.0, 1e-8, QZ_LOGICAL_false), 0);
  EXPECT_NEAR(Volume(box), 12 * 22 * 32, 1e-6);
  ExpectValid(box);
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(4, 2, nullptr, &sheet), 0);
  QZ_tag_t face = Ask(QZ_BODY_ask_faces, sheet)[0];
  QZ_TOPOL_track_r_t track{};
  QZ_local_r_t res{};
  ASSERT_EQ(QZ_BODY_offset_2(sheet, -3.0, 1e-8, nullptr, &track, &res), 0);
  EXPECT_EQ(res.status, QZ_local_status_ok_c);
  EXPECT_NEAR(Box(face).coord[2], -3.0, 1e-9);
  EXPECT_NEAR(Box(face).coord[3] - Box(face).coord[0], 4.0, 1e-9);
  ExpectValid(sheet);
  QZ_TOPOL_track_r_f(&track);
  QZ_local_r_f(&res);
}

TEST(SurfOffsetTest, AnalyticSurfacesKeepTheirClass) {
  QZ_CYL_sf_t cyl{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 5.0};
  QZ_tag_t c = 0, o = 0;
  ASSERT_EQ(QZ_CYL_create(&cyl, &c), 0);
  ASSERT_EQ(QZ_SURF_offset(c, 2.0, &o), 0);
  QZ_CYL_sf_t got{};
  ASSERT_EQ(QZ_CYL_ask(o, &got), 0);
  EXPECT_NEAR(got.radius, 7.0, 1e-12);
  EXPECT_EQ(QZ_SURF_offset(c, -6.0, &o), QZ_ERROR_offset_failed);
  QZ_CONE_sf_t cone{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 5.0, M_PI / 6};
  ASSERT_EQ(QZ_CONE_create(&cone, &c), 0);
  ASSERT_EQ(QZ_SURF_offset(c, 1.0, &o), 0);
  QZ_class_t k = 0;
  ASSERT_EQ(QZ_ENTITY_ask_class(o, &k), 0);
  EXPECT_EQ(k, QZ_CLASS_cone);
  // The offset cone lies at distance 1 from the original everywhere: check one point.
  QZ_CONE_sf_t oc{};
  ASSERT_EQ(QZ_CONE_ask(o, &oc), 0);
  EXPECT_NEAR((oc.radius - 5.0) * std::cos(M_PI / 6), 1.0, 1e-12);
}

TEST(PlanarWireOffsetTest, LineMovesToTheLeft) {
  QZ_LINE_sf_t lsf{{{{0, 0, 0}}, {{1, 0, 0}}}};
  QZ_tag_t line = 0, wire = 0;
  ASSERT_EQ(QZ_LINE_create(&lsf, &line), 0);
  QZ_INTERVAL_t iv{{0, 5}};
  ASSERT_EQ(QZ_CURVE_make_wire_body(1, &line, &iv, &wire), 0);
  QZ_VECTOR_t z{{0, 0, 1}};
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  QZ_tag_t edge = Ask(QZ_BODY_ask_edges, wire)[0];
  ASSERT_EQ(QZ_BODY_offset_planar_wire(wire, 2.0, &z, edge, &n, &bodies), 0);
  std::vector<QZ_tag_t> out = Take(n, bodies);
  ASSERT_EQ(out.size(), 1u);
  QZ_BOX_t b = Box(out[0]);
  EXPECT_NEAR(b.coord[1], 2.0, 1e-9);
  EXPECT_NEAR(b.coord[3], 5.0, 1e-9);
}

TEST(SurfExtendTest, BoundedSurfaceGrows) {
  double vertex[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  int mult[2] = {2, 2};
  double knot[2] = {0, 1};
  QZ_BSURF_sf_t sf{};
  sf.u_degree = sf.v_degree = 1;
  sf.n_u_vertices = sf.n_v_vertices = 2;
  sf.vertex_dim = 3;
  sf.vertex = vertex;
  sf.form = QZ_BCURVE_form_unset_c;
  sf.n_u_knots = sf.n_v_knots = 2;
  sf.u_knot_mult = sf.v_knot_mult = mult;
  sf.u_knot = sf.v_knot = knot;
  sf.u_knot_type = sf.v_knot_type = QZ_knot_unset_c;
  QZ_tag_t s = 0;
  ASSERT_EQ(QZ_BSURF_create(&sf, &s), 0);
  QZ_SURF_extend_o_t o{2, QZ_extension_values_c, {0.5, 0.5, 0.5, 0.5}, {{0, 0, 0}}, QZ_LOGICAL_true, 0};
  ASSERT_EQ(QZ_SURF_extend(s, &o), 0);
  QZ_UVBOX_t uv{};
  ASSERT_EQ(QZ_SURF_ask_uvbox(s, &uv), 0);
  QZ_VECTOR_t lo{}, hi{};
  ASSERT_EQ(QZ_SURF_eval(s, QZ_UV_t{{uv.param[0], uv.param[1]}}, 0, 0, QZ_LOGICAL_false, &lo), 0);
  ASSERT_EQ(QZ_SURF_eval(s, QZ_UV_t{{uv.param[2], uv.param[3]}}, 0, 0, QZ_LOGICAL_false, &hi), 0);
  EXPECT_NEAR(lo.coord[0], -0.5, 1e-6);
  EXPECT_NEAR(hi.coord[1], 1.5, 1e-6);
}

}  // namespace

namespace {

double AreaOf(QZ_tag_t t) {
  double a = 0;
  EXPECT_EQ(QZ_TOPOL_eval_mass_props(1, &t, 1.0, nullptr, &a, nullptr, nullptr, nullptr, nullptr), 0);
  return a;
}

// One-face sheets lying on a bend or holding a hole move by the distance along their normal as a
// whole: a quarter cylinder r 2 (width 10) grows to r 3 (area 10 pi / 2 * 3), the holed top face
// of a plate moves up, and the face, its edges and its vertices keep their tags.
TEST(FaceOffsetTest, OneFaceSheetsMoveWhole) {
  QZ_CYL_sf_t cyl_sf{{{{0, 0, 0}}, {{0, 1, 0}}, {{1, 0, 0}}}, 2.0};
  QZ_tag_t cyl = 0, bend = 0;
  ASSERT_EQ(QZ_CYL_create(&cyl_sf, &cyl), 0);
  const QZ_UVBOX_t quarter{{0, 0, 3.14159265358979323846 / 2, 10}};
  ASSERT_EQ(QZ_SURF_make_sheet_body(cyl, &quarter, &bend), 0);
  const QZ_tag_t plate = kfix::MakePlateWithHole(100, 60, 2, 10);
  QZ_tag_t top = FaceAtTop(plate, 2), holed = 0;
  ASSERT_EQ(QZ_FACE_make_sheet_body(1, &top, &holed), 0);
  struct Case {
    const char *name;
    QZ_tag_t sheet;
    double offset, area;
  };
  const double pi = 3.14159265358979323846;
  const Case cases[] = {{"bend face", bend, 1.0, 10 * pi / 2 * 3},
                        {"bend face inwards", bend, -0.5, 10 * pi / 2 * 1.5},
                        {"holed face", holed, 2.0, 100 * 60 - pi * 100}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_tag_t copy = 0;
    ASSERT_EQ(QZ_ENTITY_copy(c.sheet, &copy), 0);
    const QZ_tag_t face = Ask(QZ_BODY_ask_faces, copy)[0];
    auto edges = Ask(QZ_BODY_ask_edges, copy), vertices = Ask(QZ_BODY_ask_vertices, copy);
    std::sort(edges.begin(), edges.end());
    std::sort(vertices.begin(), vertices.end());
    const QZ_BOX_t before = Box(face);
    QZ_TOPOL_track_r_t track{};
    QZ_local_r_t res{};
    ASSERT_EQ(QZ_FACE_offset_2(1, &face, &c.offset, 1e-8, nullptr, &track, &res), 0);
    EXPECT_EQ(res.status, QZ_local_status_ok_c);
    EXPECT_NEAR(AreaOf(face), c.area, 1e-6);
    auto edges_after = Ask(QZ_BODY_ask_edges, copy), vertices_after = Ask(QZ_BODY_ask_vertices, copy);
    std::sort(edges_after.begin(), edges_after.end());
    std::sort(vertices_after.begin(), vertices_after.end());
    EXPECT_EQ(edges_after, edges);
    EXPECT_EQ(vertices_after, vertices);
    if (c.sheet == holed) EXPECT_NEAR(Box(face).coord[2], before.coord[2] + 2, 1e-9);
    else EXPECT_NEAR(Box(face).coord[3], 2 + c.offset, 1e-6);  // the arc's x reach is its radius
    ExpectValid(copy);
    QZ_TOPOL_track_r_f(&track);
    QZ_local_r_f(&res);
    QZ_ENTITY_delete(1, &copy);
  }
  QZ_tag_t all[] = {cyl, bend, plate, holed};
  QZ_ENTITY_delete(4, all);
}

// An L-shaped sheet: a face on z = 0 (x 0..10) and a face on x = 10 (z 0..10), both y 0..5. Some
// of its faces, or all by several distances: each moved face takes its free edges with it, the
// other face grows or shrinks to meet it, every tag stays.
TEST(FaceOffsetTest, SomeFacesOfASheetTakeTheirFreeEdgesAlong) {
  struct Case {
    const char *name;
    double floor, wall;  // the faces' offsets (0: not moved)
  };
  for (const Case &c : {Case{"the floor by 1", 1, 0}, Case{"the wall by 2", 0, 2}, Case{"floor 1, wall 2", 1, 2},
                        Case{"floor -1.5, wall 0.5", -1.5, 0.5}}) {
    SCOPED_TRACE(c.name);
    std::vector<QZ_tag_t> lines;
    const QZ_LINE_sf_t along_x{{{{0, 0, 0}}, {{1, 0, 0}}}}, up{{{{10, 0, 0}}, {{0, 0, 1}}}};
    QZ_tag_t a = 0, b = 0, sheet = 0;
    ASSERT_EQ(QZ_LINE_create(&along_x, &a), 0);
    ASSERT_EQ(QZ_LINE_create(&up, &b), 0);
    const QZ_tag_t curves[2] = {a, b};
    const QZ_INTERVAL_t bounds[2] = {{{0, 10}}, {{0, 10}}};
    ASSERT_EQ(QZ_CURVE_make_wire_body(2, curves, bounds, &sheet), 0);
    const QZ_VECTOR_t across{{0, 5, 0}};
    ASSERT_EQ(QZ_BODY_sweep(sheet, &across, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr), 0);
    QZ_tag_t floor = 0, wall = 0;
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, sheet)) {
      const QZ_BOX_t bx = Box(f);
      if (std::fabs(bx.coord[5] - bx.coord[2]) < 1e-9) floor = f;
      if (std::fabs(bx.coord[3] - bx.coord[0]) < 1e-9) wall = f;
    }
    ASSERT_NE(floor, 0);
    ASSERT_NE(wall, 0);
    auto sorted = [](std::vector<QZ_tag_t> v) {
      std::sort(v.begin(), v.end());
      return v;
    };
    const auto faces = sorted(Ask(QZ_BODY_ask_faces, sheet)), edges = sorted(Ask(QZ_BODY_ask_edges, sheet));
    std::vector<QZ_tag_t> moved;
    std::vector<double> by;
    if (c.floor != 0) moved.push_back(floor), by.push_back(c.floor);
    if (c.wall != 0) moved.push_back(wall), by.push_back(c.wall);
    QZ_local_r_t res{};
    ASSERT_EQ(QZ_FACE_offset_2(static_cast<int>(moved.size()), moved.data(), by.data(), 1e-8, nullptr, nullptr, &res),
              0);
    EXPECT_EQ(res.status, QZ_local_status_ok_c);
    QZ_local_r_f(&res);
    // Where the faces went (along their normals, either way round): each stays flat, and the sheet
    // still spans y 0..5 with the floor running x 0 to the wall and the wall z from the floor to 10.
    const QZ_BOX_t f = Box(floor), w = Box(wall);
    EXPECT_NEAR(f.coord[2], f.coord[5], 1e-9);
    EXPECT_NEAR(w.coord[0], w.coord[3], 1e-9);
    const double z = f.coord[2], x = w.coord[0];
    EXPECT_NEAR(std::fabs(z), std::fabs(c.floor), 1e-9);
    EXPECT_NEAR(std::fabs(x - 10), std::fabs(c.wall), 1e-9);
    const double want_floor[6] = {0, 0, z, x, 5, z}, want_wall[6] = {x, 0, z, x, 5, 10};
    for (int k = 0; k < 6; ++k) {
      EXPECT_NEAR(f.coord[k], want_floor[k], 1e-9) << k;
      EXPECT_NEAR(w.coord[k], want_wall[k], 1e-9) << k;
    }
    EXPECT_NEAR(AreaOf(floor) + AreaOf(wall), 5 * x + 5 * (10 - z), 1e-9);
    EXPECT_EQ(sorted(Ask(QZ_BODY_ask_faces, sheet)), faces);
    EXPECT_EQ(sorted(Ask(QZ_BODY_ask_edges, sheet)), edges);
    ExpectValid(sheet);
    QZ_ENTITY_delete(1, &sheet);
  }
}

}  // namespace

}  // namespace offset_test
