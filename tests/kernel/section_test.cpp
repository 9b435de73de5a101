// Sections of solids, sheets and wires by sheets and surfaces.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <algorithm>
#include <cmath>

#include "kernel_fixtures.h"
#include "model_snapshot.h"

namespace section_test {

namespace {

using namespace kbt;
using kfix::Alive;
using kfix::ExpectValid;
using kfix::Volume;

std::vector<double> Measures(int n, const QZ_tag_t *bodies, bool solid) {
  std::vector<double> out;
  for (int i = 0; i < n; ++i) {
    ExpectValid(bodies[i]);
    out.push_back(std::round((solid ? Volume(bodies[i]) : Area(bodies[i])) * 1e6) / 1e6);
  }
  return out;
}

TEST(KernelSection, SolidBySheetKeepsTheChosenSides) {
  struct Case {
    const char *name;
    int fence;
    std::vector<double> front, back;
  } cases[] = {
      {"both sides", QZ_section_keep_both_c, {1200}, {800}},
      {"front only", QZ_section_keep_front_c, {1200}, {}},
      {"back only", QZ_section_keep_back_c, {}, {800}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_tag_t box = Block(10, 20, 10, 0, 0, 0), sheet = SheetZ(40, 40, 0, 0, 4, false);
    QZ_tag_t top = FaceAt(box, 2, 10);
    QZ_BODY_section_o_t o{4, c.fence, 0, 0, 0, 21811, 1e-7, 0, 0, 0};
    QZ_TOPOL_track_r_t t{};
    QZ_section_r_t r{};
    ASSERT_EQ(QZ_BODY_section_with_sheet_2(box, sheet, &o, &t, &r), 0);
    EXPECT_EQ(r.status, QZ_section_result_success_c);
    EXPECT_EQ(Measures(r.n_front, r.front, true), c.front);
    EXPECT_EQ(Measures(r.n_back, r.back, true), c.back);
    // The target keeps its tag on the first kept piece; the sheet stays.
    EXPECT_EQ(r.n_front ? r.front[0] : r.back[0], box);
    EXPECT_TRUE(Alive(sheet));
    EXPECT_EQ(Alive(top), !c.front.empty());
    // One section face per kept piece, each 10 x 20.
    EXPECT_EQ(r.n_section_faces, r.n_front + r.n_back);
    for (int i = 0; i < r.n_section_faces; ++i) EXPECT_NEAR(Area(r.section_faces[i]), 200, 1e-6);
    EXPECT_GT(t.n_track_records, 0);
    for (int i = 0; i < r.n_front; ++i) QZ_ENTITY_delete(1, &r.front[i]);
    for (int i = 0; i < r.n_back; ++i) QZ_ENTITY_delete(1, &r.back[i]);
    QZ_section_r_f(&r);
    QZ_TOPOL_track_r_f(&t);
    QZ_ENTITY_delete(1, &sheet);
  }
}

TEST(KernelSection, SheetAndWireBySurface) {
  QZ_tag_t plane = 0;
  QZ_PLANE_sf_t pl{{{{2, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}};  // x = 2, front towards +x
  ASSERT_EQ(QZ_PLANE_create(&pl, &plane), 0);
  QZ_BODY_section_o_t o{4, QZ_section_keep_both_c, 0, 0, 0, 21811, 1e-5, 0, 0, 0};
  QZ_section_r_t r{};
  QZ_tag_t sheet = SheetZ(20, 10, 0, 0, 0, false);  // x -10..10
  ASSERT_EQ(QZ_BODY_section_with_surf(sheet, plane, &o, &r), 0);
  EXPECT_EQ(Measures(r.n_front, r.front, false), std::vector<double>{80});
  EXPECT_EQ(Measures(r.n_back, r.back, false), std::vector<double>{120});
  for (int i = 0; i < r.n_front; ++i) QZ_ENTITY_delete(1, &r.front[i]);
  for (int i = 0; i < r.n_back; ++i) QZ_ENTITY_delete(1, &r.back[i]);
  QZ_section_r_f(&r);

  QZ_tag_t line = 0, wire = 0;
  QZ_LINE_sf_t l{{{{0, 0, 0}}, {{1, 0, 0}}}};
  ASSERT_EQ(QZ_LINE_create(&l, &line), 0);
  QZ_INTERVAL_t iv{{-10, 10}};
  ASSERT_EQ(QZ_CURVE_make_wire_body(1, &line, &iv, &wire), 0);
  ASSERT_EQ(QZ_BODY_section_with_surf(wire, plane, &o, &r), 0);
  ASSERT_EQ(r.n_front, 1);
  ASSERT_EQ(r.n_back, 1);
  EXPECT_EQ(r.front[0], wire);  // the target keeps its tag on the first kept piece
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, r.back[0]).size(), 1u);
  QZ_ENTITY_delete(1, &r.front[0]);
  QZ_ENTITY_delete(1, &r.back[0]);
  QZ_section_r_f(&r);

  // Refusals: a solid as the sheet, a bad fence, a sheet that does not divide the target.
  QZ_tag_t box = Block(10, 10, 10, 0, 0, 0), solid = Block(1, 1, 1, 0, 0, 0), small = SheetZ(2, 2, 0, 0, 5, false);
  EXPECT_EQ(QZ_BODY_section_with_sheet_2(box, solid, &o, nullptr, &r), QZ_ERROR_bad_body_type);
  QZ_BODY_section_o_t bad = o;
  bad.fence = 5;
  EXPECT_EQ(QZ_BODY_section_with_sheet(box, small, &bad, &r), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_BODY_section_with_sheet(box, small, &o, &r), QZ_ERROR_sheet_not_through);
  EXPECT_NEAR(Volume(box), 1000, 1e-9);
  QZ_tag_t all[] = {box, solid, small, plane, line};
  QZ_ENTITY_delete(5, all);
}

// A solid unit sphere made from its surface over the whole parameter box.
QZ_tag_t SolidSphere() {
  QZ_tag_t sphere = 0, sheet = 0;
  const QZ_SPHERE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 1};
  EXPECT_EQ(QZ_SPHERE_create(&sf, &sphere), 0);
  const double pi = std::acos(-1.0);
  const QZ_UVBOX_t box{{0, -pi / 2, 2 * pi, pi / 2}};
  EXPECT_EQ(QZ_SURF_make_sheet_body(sphere, &box, &sheet), 0);
  std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, sheet);
  int n = 0;
  QZ_tag_t *solids = nullptr;
  EXPECT_EQ(QZ_FACE_make_solid_bodies(static_cast<int>(faces.size()), faces.data(), QZ_FACE_heal_no_c,
                                      QZ_LOGICAL_false, &n, &solids, nullptr),
            0);
  EXPECT_EQ(n, 1);
  const QZ_tag_t solid = n ? solids[0] : 0;
  QZ_MEMORY_free(solids);
  QZ_ENTITY_delete(1, &sheet);
  QZ_ENTITY_delete(1, &sphere);
  return solid;
}

// A plane that misses the target does not divide it: the target stays whole on its side, kept
// unchanged when the fence keeps that side and deleted when it does not.
TEST(KernelSection, ASurfaceMissingTheTargetKeepsOrDropsItWhole) {
  const double pi = std::acos(-1.0);
  struct Case {
    const char *name;
    double plane_z;  // the plane's normal is +z
    int fence;
    bool kept;
    bool in_front;  // the side whose list holds the target when kept
  } cases[] = {
      {"behind, keep back", 3, QZ_section_keep_back_c, true, false},
      {"behind, keep front", 3, QZ_section_keep_front_c, false, false},
      {"behind, keep both", 3, QZ_section_keep_both_c, true, false},
      {"in front, keep front", -3, QZ_section_keep_front_c, true, true},
      {"in front, keep back", -3, QZ_section_keep_back_c, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t ball = SolidSphere();
    ASSERT_NE(ball, 0);
    const double before = Volume(ball);
    ASSERT_NEAR(before, 4 * pi / 3, 1e-6);
    QZ_tag_t plane = 0;
    const QZ_PLANE_sf_t pl{{{{0, 0, c.plane_z}}, {{0, 0, 1}}, {{1, 0, 0}}}};
    ASSERT_EQ(QZ_PLANE_create(&pl, &plane), 0);
    QZ_BODY_section_o_t o{4, c.fence, 0, 0, 0, 21811, 1e-5, 0, 0, 0};
    QZ_section_r_t r{};
    ASSERT_EQ(QZ_BODY_section_with_surf(ball, plane, &o, &r), 0);
    EXPECT_EQ(r.status, QZ_section_result_success_c);
    EXPECT_EQ(r.n_section_faces, 0);
    EXPECT_EQ(r.n_front, c.kept && c.in_front ? 1 : 0);
    EXPECT_EQ(r.n_back, c.kept && !c.in_front ? 1 : 0);
    EXPECT_EQ(Alive(ball), c.kept);
    if (c.kept) {
      EXPECT_EQ(c.in_front ? r.front[0] : r.back[0], ball);
      EXPECT_NEAR(Volume(ball), before, 1e-9);
      ExpectValid(ball);
      QZ_ENTITY_delete(1, &ball);
    }
    QZ_section_r_f(&r);
    QZ_ENTITY_delete(1, &plane);
  }
}

// A refolded bend's corner (a relief wrapped on the bend, faces swept along the bend) cut by a
// two-face sheet whose fold runs across one of those faces. On one corner the splitter leaves
// that face with a stray loop, turned: the section fails and the corner stays as it was. Its
// mirror image cuts into valid pieces that add up to it.
TEST(KernelSection, APieceTheSplitterBreaksFailsTheSectionUnchanged) {
  struct Case {
    const char *name;
    const char *corner, *sheet;
    int fence;
    bool cut;
  } cases[] = {
      {"keep back", KERNEL_TEST_DATA "/refolded_relief_corner.brep",
       KERNEL_TEST_DATA "/refolded_relief_corner_sheet.brep", QZ_section_keep_back_c, false},
      {"keep both", KERNEL_TEST_DATA "/refolded_relief_corner.brep",
       KERNEL_TEST_DATA "/refolded_relief_corner_sheet.brep", QZ_section_keep_both_c, false},
      {"mirrored, keep both", KERNEL_TEST_DATA "/refolded_relief_corner_mirrored.brep",
       KERNEL_TEST_DATA "/refolded_relief_corner_mirrored_sheet.brep", QZ_section_keep_both_c, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_tag_t corner = kfix::ReceiveBody(c.corner), sheet = kfix::ReceiveBody(c.sheet);
    ASSERT_NE(corner, 0);
    ASSERT_NE(sheet, 0);
    ExpectValid(corner);
    const snap::Part before = snap::Take(corner);
    const QZ_tag_t since = snap::HighestTag();
    QZ_BODY_section_o_t o{4, c.fence, 0, 0, 0, 21811, 1e-7, 0, 0, 0};
    QZ_section_r_t r{};
    ASSERT_EQ(QZ_BODY_section_with_sheet_2(corner, sheet, &o, nullptr, &r), 0);
    if (!c.cut) {
      EXPECT_EQ(r.status, QZ_section_result_failed_c);
      EXPECT_EQ(r.n_front + r.n_back + r.n_section_faces, 0);
      EXPECT_EQ(snap::Diff(before, snap::Take(corner)), "");
      EXPECT_TRUE(snap::AliveSince(since).empty());
      ExpectValid(corner);
    } else {
      EXPECT_EQ(r.status, QZ_section_result_success_c);
      ASSERT_EQ(r.n_front, 1);
      ASSERT_EQ(r.n_back, 1);
      ExpectValid(r.front[0]);
      ExpectValid(r.back[0]);
      EXPECT_NEAR(Volume(r.back[0]), 406.826524, 1e-5);
      // The measure of these swept faces holds to about 3e-5 here.
      EXPECT_NEAR(Volume(r.front[0]) + Volume(r.back[0]), before.volume, 1e-7 * before.volume);
      EXPECT_GT(r.n_section_faces, 0);
      QZ_ENTITY_delete(1, &r.front[0]);
      QZ_ENTITY_delete(1, &r.back[0]);
    }
    QZ_section_r_f(&r);
    if (Alive(corner)) QZ_ENTITY_delete(1, &corner);
    QZ_ENTITY_delete(1, &sheet);
  }
}

TEST(KernelIntersect, CurvesWithCurves) {
  QZ_tag_t x_axis = Line(0, 0, 0, 1, 0, 0), across = Line(3, -5, 0, 0, 1, 0), along = Line(5, 0, 0, 1, 0, 0);
  QZ_tag_t circle = 0;
  QZ_CIRCLE_sf_t ci{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 5};
  ASSERT_EQ(QZ_CIRCLE_create(&ci, &circle), 0);
  QZ_INTERVAL_t iv{{-10, 10}};
  struct Case {
    const char *name;
    QZ_tag_t other;
    std::vector<int> types;
    std::vector<double> params;  // on the x axis
  } cases[] = {
      {"crossing lines", across, {QZ_intersect_simple_c}, {3}},
      {"overlapping lines", along, {QZ_intersect_coincide_start_c, QZ_intersect_coincide_end_c}, {-5, 10}},
      {"a line through a circle", circle, {QZ_intersect_simple_c, QZ_intersect_simple_c}, {-5, 5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int n = 0;
    QZ_VECTOR_t *pts = nullptr;
    double *t1 = nullptr, *t2 = nullptr;
    int *types = nullptr;
    const QZ_INTERVAL_t *other_iv = c.other == circle ? nullptr : &iv;
    ASSERT_EQ(QZ_CURVE_intersect_curve(x_axis, &iv, c.other, other_iv, nullptr, &n, &pts, &t1, &t2, &types), 0);
    ASSERT_EQ(n, static_cast<int>(c.types.size()));
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(types[i], c.types[i]);
      EXPECT_NEAR(t1[i], c.params[i], 1e-7);
      EXPECT_NEAR(pts[i].coord[0], c.params[i], 1e-7);
    }
    QZ_MEMORY_free(pts);
    QZ_MEMORY_free(t1);
    QZ_MEMORY_free(t2);
    QZ_MEMORY_free(types);
  }
  QZ_tag_t all[] = {x_axis, across, along, circle};
  QZ_ENTITY_delete(4, all);
}

TEST(KernelIntersect, CurvesAndSurfacesWithFaces) {
  QZ_tag_t box = Block(20, 20, 10, 0, 0, 0);
  QZ_tag_t top = FaceAt(box, 2, 10);
  QZ_tag_t surf = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(top, &surf), 0);
  QZ_tag_t up = Line(0, 0, 0, 0, 0, 1), up_far = Line(50, 0, 0, 0, 0, 1);
  QZ_INTERVAL_t long_iv{{0, 20}}, short_iv{{0, 5}};
  int n = -1;
  QZ_UV_t *uvs = nullptr;
  double *t = nullptr;
  ASSERT_EQ(QZ_SURF_intersect_curve(surf, up_far, &long_iv, nullptr, &n, nullptr, &uvs, &t, nullptr), 0);
  ASSERT_EQ(n, 1);  // the surface is unbounded
  EXPECT_NEAR(t[0], 10, 1e-9);
  QZ_MEMORY_free(uvs);
  QZ_MEMORY_free(t);
  ASSERT_EQ(QZ_SURF_intersect_curve(surf, up, &short_iv, nullptr, &n, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(QZ_FACE_intersect_curve(top, up, &long_iv, nullptr, &n, nullptr, nullptr, &t, nullptr), 0);
  ASSERT_EQ(n, 1);
  EXPECT_NEAR(t[0], 10, 1e-9);
  QZ_MEMORY_free(t);
  ASSERT_EQ(QZ_FACE_intersect_curve(top, up_far, &long_iv, nullptr, &n, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(n, 0);  // the face is bounded

  QZ_tag_t plane = 0;
  QZ_PLANE_sf_t pl{{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}};
  ASSERT_EQ(QZ_PLANE_create(&pl, &plane), 0);
  QZ_tag_t *curves = nullptr;
  QZ_INTERVAL_t *ivs = nullptr;
  ASSERT_EQ(QZ_FACE_intersect_surf(top, plane, nullptr, &n, &curves, &ivs, nullptr), 0);
  ASSERT_EQ(n, 1);
  double len = 0;
  ASSERT_EQ(QZ_CURVE_find_length(curves[0], &ivs[0], &len), 0);
  EXPECT_NEAR(len, 20, 1e-7);
  QZ_ENTITY_delete(1, curves);
  QZ_MEMORY_free(curves);
  QZ_MEMORY_free(ivs);
  ASSERT_EQ(QZ_FACE_intersect_face(top, FaceAt(box, 2, 0), nullptr, &n, &curves, nullptr, nullptr), 0);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(QZ_SURF_intersect_surf(surf, plane, nullptr, &n, &curves, nullptr, nullptr), 0);
  ASSERT_EQ(n, 1);
  QZ_class_t cls = 0;
  QZ_ENTITY_ask_class(curves[0], &cls);
  EXPECT_EQ(cls, QZ_CLASS_line);
  QZ_ENTITY_delete(1, curves);
  QZ_MEMORY_free(curves);
  EXPECT_EQ(QZ_FACE_intersect_curve(box, up, &long_iv, nullptr, &n, nullptr, nullptr, nullptr, nullptr),
            QZ_ERROR_wrong_class);
  QZ_tag_t all[] = {box, up, up_far, plane};
  QZ_ENTITY_delete(4, all);
}

// A line lying in a face gives a start and an end point per stretch on the face, in curve order:
// the plate x 0..200, y 0..150, z 0..2 and lines along y on its top at x = 100, ending on the
// boundary, inside, beyond it, and the plate with a hole of radius 10 crossed through the hole.
TEST(KernelIntersect, LineInAFaceGivesItsStretches) {
  const QZ_tag_t plate = Block(200, 150, 2, 100, 75, 0), top = FaceAt(plate, 2, 2);
  const QZ_tag_t holed = kfix::MakePlateWithHole(100, 60, 2, 10), holed_top = FaceAt(holed, 2, 2);
  const QZ_tag_t along_y = Line(100, 0, 2, 0, 1, 0), along_x = Line(0, 0, 2, 1, 0, 0);
  struct Case {
    const char *name;
    QZ_tag_t face, line;
    double t0, t1;
    std::vector<double> params;  // start, end, start, end ...
  };
  const Case cases[] = {
      {"edge to edge", top, along_y, 0, 150, {0, 150}},
      {"inside", top, along_y, 20, 100, {20, 100}},
      {"beyond both edges", top, along_y, -50, 200, {0, 150}},
      {"from inside out", top, along_y, 100, 170, {100, 150}},
      {"across the hole", holed_top, along_x, -80, 80, {-50, -10, 10, 50}},
      {"off the face", top, along_y, 160, 170, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_INTERVAL_t iv{{c.t0, c.t1}};
    int n = -1;
    QZ_VECTOR_t *points = nullptr;
    double *t = nullptr;
    int *types = nullptr;
    ASSERT_EQ(QZ_FACE_intersect_curve(c.face, c.line, &iv, nullptr, &n, &points, nullptr, &t, &types), 0);
    ASSERT_EQ(n, static_cast<int>(c.params.size()));
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(t[i], c.params[i], 1e-7) << i;
      EXPECT_EQ(types[i], i % 2 ? QZ_intersect_coincide_end_c : QZ_intersect_coincide_start_c) << i;
      QZ_VECTOR_t at{};
      ASSERT_EQ(QZ_CURVE_eval(c.line, t[i], 0, &at), 0);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(points[i].coord[k], at.coord[k], 1e-9);
    }
    QZ_MEMORY_free(points);
    QZ_MEMORY_free(t);
    QZ_MEMORY_free(types);
  }
  // A line through the top meets it once, crossing; a line grazing a cylinder's side (r 5 about
  // z) touches it once; both are face kinds, not the kinds of a curve against a surface.
  const QZ_tag_t down = Line(100, 75, 5, 0, 0, -1), grazing = Line(5, -20, 3, 0, 1, 0);
  const QZ_AXIS2_sf_t axis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t cylinder = 0;
  ASSERT_EQ(QZ_BODY_create_solid_cyl(5, 10, &axis, &cylinder), 0);
  QZ_tag_t side = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, cylinder)) {
    QZ_tag_t surf = 0;
    QZ_class_t cls = 0;
    QZ_FACE_ask_surf(f, &surf);
    QZ_ENTITY_ask_class(surf, &cls);
    if (cls == QZ_CLASS_cyl) side = f;
  }
  ASSERT_NE(side, 0);
  struct Hit {
    const char *name;
    QZ_tag_t face, line;
    double t0, t1;
    int type;
    QZ_VECTOR_t at;
  };
  for (const Hit &h : {Hit{"through the top", top, down, 0, 10, QZ_intersect_face_cross_c, {{100, 75, 2}}},
                       Hit{"grazing the side", side, grazing, 0, 40, QZ_intersect_face_touch_c, {{5, 0, 3}}}}) {
    SCOPED_TRACE(h.name);
    QZ_INTERVAL_t iv{{h.t0, h.t1}};
    int n = -1, *types = nullptr;
    QZ_VECTOR_t *points = nullptr;
    ASSERT_EQ(QZ_FACE_intersect_curve(h.face, h.line, &iv, nullptr, &n, &points, nullptr, nullptr, &types), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(types[0], h.type);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(points[0].coord[k], h.at.coord[k], 1e-6) << k;
    QZ_MEMORY_free(types);
    QZ_MEMORY_free(points);
  }
  const QZ_tag_t all[] = {plate, holed, along_y, along_x, down, grazing, cylinder};
  QZ_ENTITY_delete(7, all);
}

}  // namespace

}  // namespace section_test
