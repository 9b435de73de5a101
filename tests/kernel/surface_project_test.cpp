// The nearest point of a plane, cylinder, cone, sphere or torus answered in closed form: the same
// parameters and point as the general projection gives, on the seam, at poles and apexes, on
// surfaces moved or mirrored by a transform, and the same local changes built from them; the face
// check's sense of a plane face's loops from their closed-form area.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "boolean_outcome.h"
#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"

namespace surface_project_test {

namespace {

const double kPi = std::acos(-1.0);

struct Answer {
  int error = -1;
  QZ_UV_t uv{};
  QZ_VECTOR_t at{};  // the surface's point at uv
};

Answer Parameterise(QZ_tag_t surf, const QZ_VECTOR_t &p, bool general) {
  QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false);
  Answer a;
  a.error = QZ_SURF_parameterise_vector(surf, &p, &a.uv);
  QZ_TEST_general_paths_only(QZ_LOGICAL_false);
  if (a.error == 0) {
    EXPECT_EQ(QZ_SURF_eval(surf, a.uv, 0, 0, QZ_LOGICAL_false, &a.at), 0);
  }
  return a;
}

double Distance(const QZ_VECTOR_t &a, const QZ_VECTOR_t &b) {
  return std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]);
}

// A point off the surface at (u, v) along its normal (along z where it has none: a cone's apex).
QZ_VECTOR_t Off(QZ_tag_t surf, double u, double v, double by) {
  QZ_VECTOR_t p{}, n{{0, 0, 1}};
  if (QZ_SURF_eval_with_normal(surf, QZ_UV_t{{u, v}}, 0, 0, QZ_LOGICAL_false, &p, &n) != 0) {
    n = QZ_VECTOR_t{{0, 0, 1}};
    EXPECT_EQ(QZ_SURF_eval(surf, QZ_UV_t{{u, v}}, 0, 0, QZ_LOGICAL_false, &p), 0);
  }
  for (int i = 0; i < 3; ++i) p.coord[i] += by * n.coord[i];
  return p;
}

struct Surface {
  const char *name;
  std::function<QZ_tag_t()> make;
  // Parameters of the points tried: the seam, just short of a full turn, poles, apexes, the tube's
  // inner and outer equators...
  std::vector<QZ_UV_t> places;
};

// Tilted frame through (1, -2, 3).
const QZ_AXIS2_sf_t kFrame{{{1, -2, 3}}, {{0, 0.6, 0.8}}, {{1, 0, 0}}};

std::vector<Surface> Surfaces() {
  const double turn = 2 * kPi, apex = -2 / std::sin(0.3);
  return {
      {"plane", [] { QZ_PLANE_sf_t sf{kFrame}; QZ_tag_t t = 0; EXPECT_EQ(QZ_PLANE_create(&sf, &t), 0); return t; },
       {{{0, 0}}, {{-3.5, 7.25}}, {{1e3, -2e3}}}},
      {"cylinder", [] { QZ_CYL_sf_t sf{kFrame, 2}; QZ_tag_t t = 0; EXPECT_EQ(QZ_CYL_create(&sf, &t), 0); return t; },
       {{{0, 0}}, {{0, -4}}, {{turn - 1e-13, 1}}, {{turn - 1e-7, 1}}, {{kPi, 2.5}}, {{1e-13, -1}}, {{4.5, 30}}}},
      {"cone", [] { QZ_CONE_sf_t sf{kFrame, 2, 0.3}; QZ_tag_t t = 0; EXPECT_EQ(QZ_CONE_create(&sf, &t), 0); return t; },
       {{{0, 0}}, {{turn - 1e-13, 1}}, {{kPi, 3}}, {{1.2, apex}}, {{1.2, apex - 2}}, {{5, apex + 1e-3}}}},
      {"sphere", [] { QZ_SPHERE_sf_t sf{kFrame, 3}; QZ_tag_t t = 0; EXPECT_EQ(QZ_SPHERE_create(&sf, &t), 0); return t; },
       {{{0, 0}}, {{0, kPi / 2}}, {{0, -kPi / 2}}, {{turn - 1e-13, 0.4}}, {{2, kPi / 2 - 1e-9}}, {{4, -1.2}}}},
      {"torus", [] { QZ_TORUS_sf_t sf{kFrame, 5, 1.5}; QZ_tag_t t = 0; EXPECT_EQ(QZ_TORUS_create(&sf, &t), 0); return t; },
       {{{0, 0}}, {{0, kPi}}, {{turn - 1e-13, turn - 1e-13}}, {{1, kPi / 2}}, {{3, 3 * kPi / 2}}, {{5.5, 1e-13}}}},
  };
}

// The surface itself, moved by a rotation and translation, and mirrored (its frame turns left-handed).
std::vector<std::pair<std::string, QZ_tag_t>> Placements(const Surface &s) {
  std::vector<std::pair<std::string, QZ_tag_t>> out{{"as made", s.make()}};
  const QZ_VECTOR_t at{{0.5, 1, -1}}, axis{{1, 2, 2}}, normal{{0.3, -1, 0.2}};
  QZ_tag_t turn = 0, mirror = 0, moved = 0, mirrored = 0;
  EXPECT_EQ(QZ_TRANSF_create_rotation(&at, &axis, 0.7, &turn), 0);
  EXPECT_EQ(QZ_TRANSF_create_reflection(&at, &normal, &mirror), 0);
  EXPECT_EQ(QZ_GEOM_transform(out[0].second, turn, 1e-8, &moved), 0);
  EXPECT_EQ(QZ_GEOM_transform(out[0].second, mirror, 1e-8, &mirrored), 0);
  out.emplace_back("moved", moved);
  out.emplace_back("mirrored", mirrored);
  return out;
}

// Each place on, just off (inside the session precision) and well off each surface: the status,
// parameters and point match the projection's, and a point accepted is found where it lies.
TEST(SurfaceProjectTest, ClosedFormMatchesTheProjection) {
  int accepted = 0, refused = 0;
  for (const Surface &s : Surfaces())
    for (const auto &[placement, surf] : Placements(s))
      for (const QZ_UV_t &uv : s.places)
        for (double by : {0.0, 4e-7, -4e-7, 1e-3, -0.5}) {
          SCOPED_TRACE(testing::Message() << s.name << " " << placement << " at (" << uv.param[0] << ", "
                                          << uv.param[1] << ") off by " << by);
          const QZ_VECTOR_t p = Off(surf, uv.param[0], uv.param[1], by);
          const Answer general = Parameterise(surf, p, true), direct = Parameterise(surf, p, false);
          ASSERT_EQ(direct.error, general.error);
          if (general.error != 0) {
            EXPECT_EQ(general.error, QZ_ERROR_not_on_surface);
            EXPECT_GT(std::fabs(by), 1e-6);
            ++refused;
            continue;
          }
          ++accepted;
          EXPECT_NEAR(direct.uv.param[0], general.uv.param[0], 1e-12);
          EXPECT_NEAR(direct.uv.param[1], general.uv.param[1], 1e-12);
          EXPECT_LT(Distance(direct.at, general.at), 1e-12);
          EXPECT_LT(Distance(direct.at, p), 1e-6);
        }
  // Both outcomes were met: points near enough are accepted, the others refused.
  EXPECT_GT(accepted, 100);
  EXPECT_GT(refused, 100);
}

// Lines and circles the same way through the curve's parameterisation: on, just off and well off,
// at the circle's seam and just short of a turn, plain, moved and mirrored; an ellipse keeps the
// projection and a circle's centre has no one nearest point.
TEST(SurfaceProjectTest, ClosedFormMatchesTheProjectionOnCurves) {
  const double turn = 2 * kPi;
  const struct Curve {
    const char *name;
    std::function<QZ_tag_t()> make;
    std::vector<double> places;
  } curves[] = {
      {"line", [] { QZ_LINE_sf_t sf{{{{1, -2, 3}}, {{0, 0.6, 0.8}}}}; QZ_tag_t t = 0; EXPECT_EQ(QZ_LINE_create(&sf, &t), 0); return t; },
       {0, -7.5, 1e4}},
      {"circle", [] { QZ_CIRCLE_sf_t sf{kFrame, 2}; QZ_tag_t t = 0; EXPECT_EQ(QZ_CIRCLE_create(&sf, &t), 0); return t; },
       {0, 1e-13, kPi, turn - 1e-13, turn - 1e-7, 4}},
      {"ellipse", [] { QZ_ELLIPSE_sf_t sf{kFrame, 3, 2}; QZ_tag_t t = 0; EXPECT_EQ(QZ_ELLIPSE_create(&sf, &t), 0); return t; },
       {0, 2}},
  };
  auto find = [](QZ_tag_t curve, const QZ_VECTOR_t &p, bool general, double *t) {
    QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false);
    const int e = QZ_CURVE_parameterise_vector(curve, &p, t);
    QZ_TEST_general_paths_only(QZ_LOGICAL_false);
    return e;
  };
  int accepted = 0, refused = 0;
  for (const Curve &c : curves) {
    const QZ_VECTOR_t at{{0.5, 1, -1}}, axis{{1, 2, 2}}, normal{{0.3, -1, 0.2}};
    QZ_tag_t turned = 0, mirror = 0;
    ASSERT_EQ(QZ_TRANSF_create_rotation(&at, &axis, 0.7, &turned), 0);
    ASSERT_EQ(QZ_TRANSF_create_reflection(&at, &normal, &mirror), 0);
    const QZ_tag_t made = c.make();
    QZ_tag_t moved = 0, mirrored = 0;
    ASSERT_EQ(QZ_GEOM_transform(made, turned, 1e-8, &moved), 0);
    ASSERT_EQ(QZ_GEOM_transform(made, mirror, 1e-8, &mirrored), 0);
    for (QZ_tag_t curve : {made, moved, mirrored})
      for (double t : c.places)
        for (const QZ_VECTOR_t &off : {QZ_VECTOR_t{{0, 0, 0}}, QZ_VECTOR_t{{3e-7, -2e-7, 1e-7}}, QZ_VECTOR_t{{1e-3, 0, 0}},
                                       QZ_VECTOR_t{{0.3, 0.4, -0.2}}}) {
          SCOPED_TRACE(testing::Message() << c.name << " " << curve << " at " << t << " off by " << off.coord[0]);
          QZ_VECTOR_t p{};
          ASSERT_EQ(QZ_CURVE_eval(curve, t, 0, &p), 0);
          for (int i = 0; i < 3; ++i) p.coord[i] += off.coord[i];
          double direct = 0, general = 0;
          const int e = find(curve, p, false, &direct);
          ASSERT_EQ(e, find(curve, p, true, &general));
          if (e != 0) {
            EXPECT_EQ(e, QZ_ERROR_not_on_surface);
            ++refused;
            continue;
          }
          ++accepted;
          EXPECT_NEAR(direct, general, 1e-12);
          QZ_VECTOR_t q{};
          ASSERT_EQ(QZ_CURVE_eval(curve, direct, 0, &q), 0);
          EXPECT_LT(Distance(q, p), 1e-6);
        }
  }
  EXPECT_GT(accepted, 40);
  EXPECT_GT(refused, 40);
  // The circle's centre is equally near all of it: neither way calls it on the circle.
  QZ_CIRCLE_sf_t sf{kFrame, 1e-7};
  QZ_tag_t small = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&sf, &small), 0);
  double t = 0;
  EXPECT_EQ(find(small, kFrame.location, false, &t), find(small, kFrame.location, true, &t));
}

// Points with no single nearest point (on a cylinder's or torus's axis, at a sphere's centre)
// are off those surfaces: both ways refuse them, and a B-surface keeps the projection.
TEST(SurfaceProjectTest, PointsWithoutOneNearestPointAndOtherSurfaces) {
  const Surface cases[] = {Surfaces()[1], Surfaces()[3], Surfaces()[4]};
  for (const Surface &s : cases) {
    SCOPED_TRACE(s.name);
    const QZ_tag_t surf = s.make();
    for (const QZ_VECTOR_t &p : {kFrame.location, QZ_VECTOR_t{{1, -2 + 0.6 * 7, 3 + 0.8 * 7}}}) {
      EXPECT_EQ(Parameterise(surf, p, false).error, QZ_ERROR_not_on_surface);
      EXPECT_EQ(Parameterise(surf, p, true).error, QZ_ERROR_not_on_surface);
    }
  }
  const double poles[] = {0, 0, 0, 1, 0, 0.5, 0, 1, 0, 1, 1, 0.2};
  QZ_BSURF_sf_t sf{};
  sf.u_degree = sf.v_degree = 1;
  sf.n_u_vertices = sf.n_v_vertices = 2;
  sf.vertex_dim = 3;
  sf.vertex = const_cast<double *>(poles);
  const double knots[] = {0, 1};
  const int mult[] = {2, 2};
  sf.n_u_knots = sf.n_v_knots = 2;
  sf.u_knot = sf.v_knot = const_cast<double *>(knots);
  sf.u_knot_mult = sf.v_knot_mult = const_cast<int *>(mult);
  QZ_tag_t bsurf = 0;
  ASSERT_EQ(QZ_BSURF_create(&sf, &bsurf), 0);
  const QZ_VECTOR_t on = Off(bsurf, 0.3, 0.6, 0);
  const Answer direct = Parameterise(bsurf, on, false), general = Parameterise(bsurf, on, true);
  ASSERT_EQ(direct.error, 0);
  EXPECT_EQ(direct.uv.param[0], general.uv.param[0]);
  EXPECT_EQ(direct.uv.param[1], general.uv.param[1]);
  EXPECT_NEAR(direct.uv.param[0], 0.3, 1e-9);
  EXPECT_NEAR(direct.uv.param[1], 0.6, 1e-9);
}

// Local changes whose vertices, references and sides are found on planes, cylinders and cones:
// run both ways on fresh bodies, the same status, volume, counts, kept tags, tracking and the
// precisions fitted to the new edges and vertices.
using Run = std::function<int(QZ_TOPOL_track_r_t *)>;  // makes the change; the local status or the error
struct Change {
  const char *name;
  std::function<std::pair<QZ_tag_t, Run>()> make;  // a fresh body and its change
};

int Status(QZ_error_t e, QZ_local_r_t *res) {
  const int status = e ? e : res->status;
  QZ_local_r_f(res);
  return status;
}

std::vector<Change> Changes() {
  return {
      // The upright flange moves by (1, 0, 1), the bend faces take cylinders about the raised axis.
      {"bend faces onto new cylinders while the flange moves",
       [] {
         const smfix::LBracket l = smfix::MakeLBracketSolid();
         return std::pair{l.body, Run([l](QZ_TOPOL_track_r_t *tracking) {
                            QZ_VECTOR_t d{{1, 0, 1}};
                            QZ_tag_t move = 0, outer = 0, inner = 0;
                            EXPECT_EQ(QZ_TRANSF_create_translation(&d, &move), 0);
                            const QZ_AXIS2_sf_t axis{{{0, 0, 3}}, {{0, 1, 0}}, {{1, 0, 0}}};
                            const QZ_CYL_sf_t outer_sf{axis, 3}, inner_sf{axis, 2};
                            EXPECT_EQ(QZ_CYL_create(&outer_sf, &outer), 0);
                            EXPECT_EQ(QZ_CYL_create(&inner_sf, &inner), 0);
                            const QZ_FACE_change_t changes[3] = {
                                {QZ_FACE_change_transform_c, 0, move, 0, 0},
                                {QZ_FACE_change_surf_c, 0, 0, outer, QZ_LOGICAL_true},
                                {QZ_FACE_change_surf_c, 0, 0, inner, QZ_LOGICAL_false}};
                            const QZ_tag_t faces[5] = {l.outerFlat2, l.innerFlat2, l.end2, l.outerBend, l.innerBend};
                            const int index[5] = {0, 0, 0, 1, 2};
                            QZ_local_r_t res{};
                            return Status(QZ_FACE_change(5, faces, index, 3, changes, 1e-8, nullptr, tracking, &res),
                                          &res);
                          })};
       }},
      {"a round wall tapered to a cone",
       [] {
         const QZ_tag_t body = kfix::MakeCylinder(2.5, 2);
         return std::pair{body, Run([body](QZ_TOPOL_track_r_t *tracking) {
                            const QZ_tag_t wall = ktest::FaceOfClass(body, QZ_CLASS_cyl);
                            QZ_tag_t hinge = 0;
                            for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, wall))
                              if (std::fabs(ktest::Box(e).coord[5]) < 1e-6) hinge = e;
                            const QZ_VECTOR_t d{{0, 0, 1}};
                            QZ_local_r_t res{};
                            return Status(QZ_FACE_taper(1, &wall, &hinge, &d, 0.2, 1e-6, nullptr, tracking, &res), &res);
                          })};
       }},
      // The face keeps the side it faced: found from its surface's normal at its middle.
      {"a hole's wall given a wider cylinder",
       [] {
         const QZ_tag_t body = kfix::MakePlateWithHole(100, 60, 2, 10);
         return std::pair{body, Run([body](QZ_TOPOL_track_r_t *tracking) {
                            const QZ_tag_t wall = ktest::FaceOfClass(body, QZ_CLASS_cyl);
                            QZ_tag_t surf = 0, wider = 0;
                            QZ_CYL_sf_t sf{};
                            EXPECT_EQ(QZ_FACE_ask_surf(wall, &surf), 0);
                            EXPECT_EQ(QZ_CYL_ask(surf, &sf), 0);
                            sf.radius = 12.5;
                            EXPECT_EQ(QZ_CYL_create(&sf, &wider), 0);
                            (void)tracking;  // this form keeps no records
                            int result = -1;
                            const QZ_error_t e = QZ_FACE_replace_surfs(1, &wall, &wider, 1e-6, QZ_LOGICAL_true, &result);
                            return e ? e : result;
                          })};
       }},
  };
}

TEST(SurfaceProjectTest, LocalChangesBothWays) {
  const QZ_tag_t mark = kbt::Def("test/surface_project_mark");
  for (const Change &c : Changes()) {
    SCOPED_TRACE(c.name);
    kbool::Outcome out[2];
    std::vector<double> precisions[2];  // of the edges and vertices, sorted: fitted the same
    for (bool general : {true, false}) {
      const auto [body, run] = c.make();
      const kbool::Marked before = kbool::MarkAll({body}, mark);
      const double was = kfix::Volume(body);
      QZ_TOPOL_track_r_t tracking{};
      QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false);
      const int status = run(&tracking);
      QZ_TEST_general_paths_only(QZ_LOGICAL_false);
      kbool::Outcome &o = out[general ? 0 : 1];
      o.status = status;
      o.target = kbool::SignatureOf(body, before, mark);
      o.tracks = kbool::TracksOf(&tracking);
      std::vector<double> &p = precisions[general ? 0 : 1];
      for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
        double x = 0;
        EXPECT_EQ(QZ_EDGE_ask_precision(e, &x), 0);
        p.push_back(x);
      }
      for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, body)) {
        double x = 0;
        EXPECT_EQ(QZ_VERTEX_ask_precision(v, &x), 0);
        p.push_back(-x);
      }
      std::sort(p.begin(), p.end());
      // The change was made: refusals both ways would compare nothing.
      EXPECT_TRUE(status == QZ_local_status_ok_c || status == QZ_local_status_nocheck_c ||
                  status == QZ_local_check_ok_c)
          << status;
      EXPECT_GT(std::fabs(o.target.volume - was), 1e-3);
      kfix::ExpectValid(body);
      QZ_ENTITY_delete(1, &body);
    }
    kbool::ExpectSame(out[1], out[0]);
    EXPECT_EQ(precisions[1], precisions[0]);
  }
}

// The faults the face check finds, in order.
std::vector<std::pair<int, QZ_tag_t>> Faults(QZ_tag_t face, bool general) {
  QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false);
  int n = 0;
  QZ_check_fault_t *faults = nullptr;
  EXPECT_EQ(QZ_FACE_check(face, nullptr, &n, &faults), 0);
  QZ_TEST_general_paths_only(QZ_LOGICAL_false);
  std::vector<std::pair<int, QZ_tag_t>> out;
  for (int i = 0; i < n; ++i) out.emplace_back(faults[i].state, faults[i].entity_1);
  QZ_MEMORY_free(faults);
  return out;
}

// A loop in z = 0 run anticlockwise about +z, its face given the plane z = 0 (or a B-surface there)
// with the sense asked (true: wrongly): loops running clockwise about the face's normal bound a
// negative area. The loop is a 10 x 6 rectangle, or a disc of radius 3 about (5, 3) bounded by two
// half circles: the analyser takes a loop of two edges running back to back for a thin one and
// passes its sense, so there only the area's sign finds the fault.
QZ_tag_t Loop(bool disc, QZ_logical_t sense, bool bsurf) {
  std::vector<QZ_tag_t> lines;
  std::vector<QZ_INTERVAL_t> ranges;
  if (disc) {
    QZ_CIRCLE_sf_t sf{{{{5, 3, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 3};
    QZ_tag_t circle = 0;
    EXPECT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
    lines = {circle, circle}, ranges = {QZ_INTERVAL_t{{0, kPi}}, QZ_INTERVAL_t{{kPi, 2 * kPi}}};
  }
  const double c[5][2] = {{0, 0}, {10, 0}, {10, 6}, {0, 6}, {0, 0}};
  for (int i = 0; !disc && i < 4; ++i) {
    const double dx = c[i + 1][0] - c[i][0], dy = c[i + 1][1] - c[i][1], len = std::hypot(dx, dy);
    QZ_LINE_sf_t sf{{{{c[i][0], c[i][1], 0}}, {{dx / len, dy / len, 0}}}};
    QZ_tag_t line = 0;
    EXPECT_EQ(QZ_LINE_create(&sf, &line), 0);
    lines.push_back(line), ranges.push_back(QZ_INTERVAL_t{{0, len}});
  }
  QZ_CURVE_make_wire_body_o_t o{1, 1e-6, QZ_LOGICAL_false};
  QZ_tag_t wire = 0, *edges = nullptr, face = 0, plane = 0;
  int n = 0, *index = nullptr;
  EXPECT_EQ(QZ_CURVE_make_wire_body_2(static_cast<int>(lines.size()), lines.data(), ranges.data(), &o, &wire, &n,
                                      &edges, &index),
            0);
  const QZ_logical_t along = QZ_LOGICAL_false;  // the face's normal -z by the wire's run
  EXPECT_EQ(QZ_EDGE_make_faces_from_wire(1, &edges[0], &along, nullptr, &face), 0);
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(index);
  if (bsurf) {
    // Bilinear over x in [-1, 11], y in [-1, 7], u along x: its normal +z as the plane's.
    double poles[] = {-1, -1, 0, 11, -1, 0, -1, 7, 0, 11, 7, 0};
    double knots[] = {0, 1};
    int mult[] = {2, 2};
    QZ_BSURF_sf_t sf{};
    sf.u_degree = sf.v_degree = 1, sf.n_u_vertices = sf.n_v_vertices = 2, sf.vertex_dim = 3;
    sf.vertex = poles, sf.n_u_knots = sf.n_v_knots = 2;
    sf.u_knot_mult = sf.v_knot_mult = mult, sf.u_knot = sf.v_knot = knots;
    EXPECT_EQ(QZ_BSURF_create(&sf, &plane), 0);
  } else {
    QZ_PLANE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}};
    EXPECT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  }
  EXPECT_EQ(QZ_FACE_attach_surfs(1, &face, &plane, &sense), 0);
  return face;
}

// Every face of solids of planes and cylinders, forward and reversed in their shells, and a loose
// face on a plane or a B-surface attached either way: the same faults both ways, and the wrongly
// attached face reported (the disc by the area's sign alone).
TEST(SurfaceProjectTest, FaceCheckSenseBothWays) {
  const std::vector<QZ_tag_t> bodies = {kfix::MakeBox(), kfix::MakePlateWithHole(100, 60, 2, 10),
                                        kfix::MakeCylinder(2.5, 2), smfix::MakeLBracketSolid().body};
  int faces = 0;
  for (QZ_tag_t b : bodies)
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, b)) {
      const auto general = Faults(f, true);
      EXPECT_EQ(Faults(f, false), general) << "face " << f;
      EXPECT_TRUE(general.empty()) << "face " << f;
      ++faces;
    }
  EXPECT_GT(faces, 20);
  // (An arc laid on the B-surface is not its own edge's curve there: no disc on it.)
  for (const auto &[disc, bsurf] : {std::pair{false, false}, {false, true}, {true, false}}) {
    SCOPED_TRACE(std::string(disc ? "disc" : "rectangle") + (bsurf ? " on a B-surface" : " on a plane"));
    const QZ_tag_t wrong = Loop(disc, QZ_LOGICAL_true, bsurf), right = Loop(disc, QZ_LOGICAL_false, bsurf);
    const std::vector<std::pair<int, QZ_tag_t>> bad{{QZ_check_state_bad_orient_c, wrong}};
    EXPECT_EQ(Faults(wrong, true), bad);
    EXPECT_EQ(Faults(wrong, false), bad);
    EXPECT_TRUE(Faults(right, true).empty());
    EXPECT_TRUE(Faults(right, false).empty());
  }
}

}  // namespace

}  // namespace surface_project_test
