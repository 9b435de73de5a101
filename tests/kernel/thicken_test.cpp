// Thickening sheets into solids: volume and position by measurement, sheet faces paired with
// their back faces, side faces traced to boundary edges, and failures that leave the sheet.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>

#include "kernel_fixtures.h"

namespace thicken_test {

using namespace ktest;
using kfix::ExpectValid;

namespace {

using kfix::Ask;
using kfix::Take;
using kfix::Volume;

static_assert(sizeof(QZ_BODY_thicken_o_t) == 112, "the thicken options record is 112 bytes");

// Front moves the sheet face up along its normal, back goes below: the solid spans
// [-back, front] in z, the sheet face keeps its tag on top and its pair is the bottom.
TEST(ThickenTest, BothWaysPairsSheetFacesWithBackFaces) {
  struct Case {
    double front, back;
  } cases[] = {{0.0, 1.5}, {1.0, 0.5}, {2.0, 0.0}};
  for (const Case &c : cases) {
    QZ_tag_t sheet = kfix::MakeSheetRectangle();
    QZ_tag_t face = Ask(QZ_BODY_ask_faces, sheet)[0];
    int n = 0;
    QZ_tag_t *src = nullptr, *back = nullptr;
    ASSERT_EQ(QZ_BODY_thicken(sheet, c.front, c.back, 1e-8, QZ_LOGICAL_false, &n, &src, &back), 0);
    std::vector<QZ_tag_t> sources = Take(n, src), backs = Take(n, back);
    EXPECT_NEAR(Volume(sheet), 40.0 * (c.front + c.back), 1e-6);
    QZ_BOX_t b = Box(sheet);
    EXPECT_NEAR(b.coord[2], -c.back, 1e-6);
    EXPECT_NEAR(b.coord[5], c.front, 1e-6);
    ExpectValid(sheet);
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0], face);
    EXPECT_NEAR(Box(face).coord[2], c.front, 1e-6);
    EXPECT_NEAR(Box(backs[0]).coord[5], -c.back, 1e-6);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, sheet).size(), 6u);
  }
}

TEST(ThickenTest, NewerThickenTracksFacesAndSides) {
  QZ_tag_t sheet = kfix::MakeSheetRectangle();
  QZ_tag_t face = Ask(QZ_BODY_ask_faces, sheet)[0];
  std::vector<QZ_tag_t> edges = Ask(QZ_BODY_ask_edges, sheet);
  QZ_BODY_thicken_o_t o{};
  o.o_t_version = 9;
  o.check_fa_fa = QZ_check_fa_fa_yes_c;
  QZ_TOPOL_track_r_t track{};
  QZ_local_r_t res{};
  ASSERT_EQ(QZ_BODY_thicken_3(sheet, 0.0, 1.0, 1e-8, &o, &track, &res), 0);
  EXPECT_EQ(res.status, QZ_local_status_ok_c);
  int face_pairs = 0, sides = 0;
  for (int i = 0; i < track.n_track_records; ++i) {
    const QZ_TOPOL_track_record_t &r = track.track_records[i];
    ASSERT_EQ(r.track, QZ_TOPOL_track_derive_c);
    ASSERT_EQ(r.n_original_topols, 1);
    ASSERT_EQ(r.n_product_topols, 1);
    if (r.original_classes[0] == QZ_CLASS_face) {
      EXPECT_EQ(r.original_topols[0], face);
      ++face_pairs;
    } else {
      EXPECT_NE(std::find(edges.begin(), edges.end(), r.original_topols[0]), edges.end());
      // The side face holds the boundary edge it grew from.
      std::vector<QZ_tag_t> fe = Ask(QZ_FACE_ask_edges, r.product_topols[0]);
      EXPECT_NE(std::find(fe.begin(), fe.end(), r.original_topols[0]), fe.end());
      ++sides;
    }
  }
  EXPECT_EQ(face_pairs, 1);
  EXPECT_EQ(sides, 4);
  QZ_TOPOL_track_r_f(&track);
  QZ_local_r_f(&res);
  EXPECT_EQ(track.n_track_records, 0);
}

// A half cylinder sheet of radius 2 thickened inward by more than its radius cannot be made.
TEST(ThickenTest, FailureLeavesTheSheet) {
  QZ_CYL_sf_t cyl{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 2.0};
  QZ_tag_t surf = 0, sheet = 0;
  ASSERT_EQ(QZ_CYL_create(&cyl, &surf), 0);
  QZ_UVBOX_t uv{{0, 0, M_PI, 5}};
  ASSERT_EQ(QZ_SURF_make_sheet_body(surf, &uv, &sheet), 0);
  std::vector<QZ_tag_t> before = Ask(QZ_BODY_ask_faces, sheet);
  int n = 0;
  QZ_error_t e = QZ_BODY_thicken(sheet, 0.0, 3.0, 1e-8, QZ_LOGICAL_false, &n, nullptr, nullptr);
  EXPECT_TRUE(e == QZ_ERROR_offset_failed || e == QZ_ERROR_thicken_failed) << e;
  int type = 0;
  ASSERT_EQ(QZ_BODY_ask_type(sheet, &type), 0);
  EXPECT_EQ(type, QZ_BODY_type_sheet_c);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, sheet), before);
  // The newer thicken answers through its status.
  QZ_local_r_t res{};
  ASSERT_EQ(QZ_BODY_thicken_3(sheet, 0.0, 3.0, 1e-8, nullptr, nullptr, &res), 0);
  EXPECT_EQ(res.status, QZ_local_status_bad_thicken_c);
  QZ_local_r_f(&res);
  ASSERT_EQ(QZ_BODY_ask_type(sheet, &type), 0);
  EXPECT_EQ(type, QZ_BODY_type_sheet_c);
  // Outward it works: a half tube of radii 2 and 3.
  ASSERT_EQ(QZ_BODY_thicken(sheet, 1.0, 0.0, 1e-8, QZ_LOGICAL_false, &n, nullptr, nullptr), 0);
  EXPECT_NEAR(Volume(sheet), M_PI / 2 * (9 - 4) * 5, 1e-4);
  ExpectValid(sheet);
}

// A quarter-turn bend surface round a circle of radius ~48 as a sheet whose outer bound has a
// 3-D curve only (no curve on the face): the offset builder read the missing curve and took the
// process down. The bound is given its curve on the face first; this sheet still does not
// thicken, and says so with the sheet left as it was.
// A ring-shaped bend sheet: a quarter-turn profile of radius 4/pi about the circle of radius 48
// at z = 1 - 4/pi, swept once round the z axis (a B-surface closed, not periodic, that way),
// kept between profile angles 0 and 1 rad; its bounds are two closed edges with no seam between
// them, and the outer one has no curve on the face. Thickened 2 - 4/pi outwards and 4/pi - 1
// inwards, it is the ring whose section is the annular sector of radii 1 and 2 about the
// profile's centre.
TEST(ThickenTest, ARingBandWithoutASeamThickensIntoItsSolid) {
  const QZ_tag_t sheet = kfix::ReceiveBody(KERNEL_TEST_DATA "/ring_bend_sheet.brep");
  ASSERT_NE(sheet, 0);
  QZ_tag_t original = 0;
  ASSERT_EQ(QZ_ENTITY_copy(sheet, &original), 0);
  const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, sheet);
  ASSERT_EQ(faces.size(), 1u);
  const double front = 0.72676045526483701, back = 0.27323954473516299;  // 2 - 4/pi, 4/pi - 1
  QZ_TOPOL_track_r_t track{};
  QZ_local_r_t res{};
  ASSERT_EQ(QZ_BODY_thicken_3(sheet, front, back, 1e-5, nullptr, &track, &res), 0);
  EXPECT_EQ(res.status, QZ_local_status_ok_c);
  QZ_local_r_f(&res);
  QZ_tag_t back_face = 0;
  for (int i = 0; i < track.n_track_records; ++i) {
    const QZ_TOPOL_track_record_t &r = track.track_records[i];
    if (r.n_original_topols == 1 && r.original_topols[0] == faces[0] && r.n_product_topols == 1)
      back_face = r.product_topols[0];
  }
  QZ_TOPOL_track_r_f(&track);
  EXPECT_EQ(kfix::TypeOf(sheet), QZ_BODY_type_solid_c);
  ExpectValid(sheet);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, sheet).size(), 4u);  // front, back and a wall on each bound
  ASSERT_NE(back_face, 0);
  // Points of the sheet (the nearest to points of the ring it stands for) lie front from the
  // sheet's face and back from its back face.
  const double R = 48, zc = 1 - 4 / M_PI, rho = 4 / M_PI;
  QZ_tag_t sheet_surface = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(Ask(QZ_BODY_ask_faces, original)[0], &sheet_surface), 0);
  for (double theta : {0.0, 0.7, 2.0, 3.1, 4.4, 5.9})
    for (double phi : {0.1, 0.5, 0.9}) {
      const QZ_VECTOR_t ring{{(R + rho * std::cos(phi)) * std::cos(theta), (R + rho * std::cos(phi)) * std::sin(theta),
                              zc + rho * std::sin(phi)}};
      QZ_range_r_t on{};
      ASSERT_EQ(QZ_GEOM_range_vector(sheet_surface, &ring, nullptr, &on), 0);
      ASSERT_LT(on.distance, 1e-5);
      for (auto [face, distance] : {std::pair{faces[0], front}, std::pair{back_face, back}}) {
        QZ_range_r_t r{};
        ASSERT_EQ(QZ_TOPOL_range_vector(face, &on.end[0].vector, nullptr, &r), 0);
        EXPECT_NEAR(r.distance, distance, 1e-6) << theta << " " << phi;
      }
    }
  // Pappus: the annular sector of radii 1 and 2 over profile angles 0..1 about the circle of
  // radius 48 sweeps 2 pi (48 * 3/2 + 7/3 sin 1). The sheet lies 5.2e-6 off that ring, which
  // moves the volume by about its area times that.
  EXPECT_NEAR(Volume(sheet), 2 * M_PI * (72 + 7.0 / 3 * std::sin(1.0)), 1e-5 * 464.73);
  for (QZ_tag_t gone : {sheet, original}) QZ_ENTITY_delete(1, &gone);
}

TEST(ThickenTest, StatusesThroughTheFaultHook) {
  // 5035, 1037 and 5032 are the codes callers retry on; each comes back unchanged.
  for (QZ_error_t code : {QZ_ERROR_thicken_failed, QZ_ERROR_offset_failed, QZ_ERROR_face_face_clash}) {
    QZ_tag_t sheet = kfix::MakeSheetRectangle();
    ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_thicken", code), 0);
    int n = 0;
    EXPECT_EQ(QZ_BODY_thicken(sheet, 0, 1, 1e-8, QZ_LOGICAL_true, &n, nullptr, nullptr), code);
    int type = 0;
    ASSERT_EQ(QZ_BODY_ask_type(sheet, &type), 0);
    EXPECT_EQ(type, QZ_BODY_type_sheet_c);
  }
  QZ_tag_t box = kfix::MakeBox();
  int n = 0;
  EXPECT_EQ(QZ_BODY_thicken(box, 0, 1, 1e-8, QZ_LOGICAL_false, &n, nullptr, nullptr), QZ_ERROR_bad_body_type);
  QZ_tag_t sheet = kfix::MakeSheetRectangle();
  EXPECT_EQ(QZ_BODY_thicken(sheet, 0, 0, 1e-8, QZ_LOGICAL_false, &n, nullptr, nullptr), QZ_ERROR_bad_size);
}

}  // namespace

// The walls a thickened bend strip stands on its arcs lie on the arcs' own planes: a fitted plane
// a hair off (1e-11 rad) keeps a wall apart from the coplanar faces beside it when faces merge.
TEST(ThickenTest, WallsOnArcsLieOnTheArcsPlanes) {
  for (double width : {10.0, 20.0, 7.3}) {
    SCOPED_TRACE(width);
    QZ_CYL_sf_t cyl{{{{0, 0, 2}}, {{0, 1, 0}}, {{0, 0, -1}}}, 2.0};
    QZ_tag_t surf = 0, sheet = 0;
    ASSERT_EQ(QZ_CYL_create(&cyl, &surf), 0);
    const QZ_UVBOX_t uv{{0, 0, M_PI / 2, width}};
    ASSERT_EQ(QZ_SURF_make_sheet_body(surf, &uv, &sheet), 0);
    int n = 0;
    ASSERT_EQ(QZ_BODY_thicken(sheet, 0.0, 1.0, 1e-8, QZ_LOGICAL_false, &n, nullptr, nullptr), 0);
    ExpectValid(sheet);
    EXPECT_NEAR(Volume(sheet), M_PI / 4 * (4 - 1) * width, 1e-7);
    int walls = 0;
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, sheet)) {
      const QZ_BOX_t b = Box(f);
      if (b.coord[4] - b.coord[1] > 1e-6) continue;  // not a wall across y
      QZ_tag_t s = 0;
      QZ_PLANE_sf_t plane{};
      ASSERT_EQ(QZ_FACE_ask_surf(f, &s), 0);
      ASSERT_EQ(QZ_PLANE_ask(s, &plane), 0);
      const double y = b.coord[1] < 1 ? 0.0 : width;
      EXPECT_EQ(plane.basis_set.location.coord[1], y);
      EXPECT_EQ(plane.basis_set.axis.coord[0], 0.0);
      EXPECT_EQ(plane.basis_set.axis.coord[2], 0.0);
      ++walls;
    }
    EXPECT_EQ(walls, 2);
  }
}

// A quarter cylinder of radius 2.5 about the y-wise line x 0, z 3, continued by the plane x 2.5 it
// touches along y from z 3 to 13, 10 long in y, turned about the z-wise line through (0, 5, 0).
// Its thickened edges lie where offset planes meet offset cylinders, touching (along the web) or
// crossing (the walls at the ends of the arc). Turned off the axes, the kernel once never returned
// there (OpenCASCADE's general intersector spins on such a pair); each turn now gives the solid of
// the annular quarter of radii 2 and 3 and the 10 x 10 x 1 slab on it, 100 + 12.5 pi, with every
// edge made exact.
TEST(ThickenTest, ACylinderTouchedByAPlaneThickensTurnedAnyWay) {
  for (double degrees : {0.0, 30.0, -30.0, 90.0, 17.0}) {
    SCOPED_TRACE(degrees);
    QZ_tag_t curves[2] = {};
    const QZ_CIRCLE_sf_t arc{{{{0, 0, 3}}, {{0, -1, 0}}, {{0, 0, -1}}}, 2.5};  // from (0, 0, 0.5) to (2.5, 0, 3)
    ASSERT_EQ(QZ_CIRCLE_create(&arc, &curves[0]), 0);
    const QZ_LINE_sf_t web{{{{2.5, 0, 3}}, {{0, 0, 1}}}};
    ASSERT_EQ(QZ_LINE_create(&web, &curves[1]), 0);
    const QZ_INTERVAL_t bounds[2] = {{0, M_PI / 2}, {0, 10}};
    QZ_tag_t profile = 0, sheet = 0;
    ASSERT_EQ(QZ_CURVE_make_wire_body(2, curves, bounds, &profile), 0);
    const QZ_VECTOR_t along{{0, 1, 0}};
    const QZ_BODY_extrude_o_t o{1, {QZ_bound_type_distance_c, QZ_LOGICAL_true, 0.0},
                                {QZ_bound_type_distance_c, QZ_LOGICAL_true, 10.0}};
    ASSERT_EQ(QZ_BODY_extrude(profile, &along, &o, &sheet, nullptr, nullptr), 0);
    QZ_tag_t turn = 0;
    const QZ_VECTOR_t pivot{{0, 5, 0}}, up{{0, 0, 1}};
    ASSERT_EQ(QZ_TRANSF_create_rotation(&pivot, &up, degrees * M_PI / 180, &turn), 0);
    ASSERT_EQ(QZ_BODY_transform(sheet, turn, 1e-8), 0);
    ASSERT_EQ(Ask(QZ_BODY_ask_faces, sheet).size(), 2u);
    QZ_TOPOL_track_r_t track{};
    QZ_local_r_t res{};
    ASSERT_EQ(QZ_BODY_thicken_3(sheet, 0.5, 0.5, 1e-8, nullptr, &track, &res), 0);
    EXPECT_EQ(res.status, QZ_local_status_ok_c);
    QZ_TOPOL_track_r_f(&track);
    QZ_local_r_f(&res);
    EXPECT_EQ(kfix::TypeOf(sheet), QZ_BODY_type_solid_c);
    ExpectValid(sheet);
    EXPECT_NEAR(Volume(sheet), 100 + 12.5 * M_PI, 1e-9 * (100 + 12.5 * M_PI));
    // The footprint x 0..3, y 0..10 turned about (0, 5), from z 0 to 13.
    const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
    double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
    for (double x : {0.0, 3.0})
      for (double y : {-5.0, 5.0}) {
        const double at[2] = {c * x - s * y, 5 + s * x + c * y};
        for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], at[k]), hi[k] = std::max(hi[k], at[k]);
      }
    const QZ_BOX_t b = Box(sheet);
    const double want[6] = {lo[0], lo[1], 0, hi[0], hi[1], 13};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(b.coord[k], want[k], 1e-6) << k;
    // Every edge of the solid is a line or a circle: the fitted edges were all made exact.
    for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, sheet)) {
      QZ_tag_t curve = 0;
      ASSERT_EQ(QZ_EDGE_ask_curve(e, &curve), 0);
      QZ_class_t cls = 0;
      ASSERT_EQ(QZ_ENTITY_ask_class(curve, &cls), 0);
      EXPECT_TRUE(cls == QZ_CLASS_line || cls == QZ_CLASS_circle) << cls;
    }
    QZ_ENTITY_delete(1, &sheet);
    QZ_ENTITY_delete(1, &profile);
  }
}

namespace {

using ktest::ClassOf;
using ktest::SurfaceClass;

}  // namespace

// A whole-round band of a torus thickened: the offsets of a torus are tori and the walls on its
// two bounding circles are the cylinder and the plane of those circles, so the solid is exact and
// its edges are circles (or seams). Its start wall is the very cylinder of a disc of that radius,
// so disc and band unite into one solid.
TEST(ThickenTest, AWholeRoundTorusBandThickensIntoAnExactSolid) {
  // Tube centre circle r 48, z -1; minor 4/pi; from the top of the tube a quarter turn outwards.
  QZ_TORUS_sf_t tsf{{{{0, 0, -1}}, {{0, 0, 1}}, {{1, 0, 0}}}, 48, 4 / M_PI};
  QZ_tag_t torus = 0, band = 0, disc = 0;
  ASSERT_EQ(QZ_TORUS_create(&tsf, &torus), 0);
  const QZ_UVBOX_t uv{{0, 0, 2 * M_PI, M_PI / 2}};
  ASSERT_EQ(QZ_SURF_make_sheet_body(torus, &uv, &band), 0);
  const std::vector<QZ_tag_t> sheet_faces = Ask(QZ_BODY_ask_faces, band);
  ASSERT_EQ(sheet_faces.size(), 1u);
  QZ_TOPOL_track_r_t track{};
  QZ_local_r_t res{};
  ASSERT_EQ(QZ_BODY_thicken_3(band, 2 - 4 / M_PI, 4 / M_PI - 1, 1e-5, nullptr, &track, &res), 0);
  ASSERT_EQ(res.status, QZ_local_status_ok_c);
  QZ_local_r_f(&res);
  QZ_tag_t back_face = 0;
  int sides = 0;
  for (int i = 0; i < track.n_track_records; ++i) {
    const QZ_TOPOL_track_record_t &r = track.track_records[i];
    if (r.n_original_topols != 1 || r.n_product_topols != 1) continue;
    if (r.original_topols[0] == sheet_faces[0]) back_face = r.product_topols[0];
    else if (ClassOf(r.original_topols[0]) == QZ_CLASS_edge) ++sides;
  }
  QZ_TOPOL_track_r_f(&track);
  ExpectValid(band);
  // The quarter annulus 1..2 about the tube centre, by Pappus: area 3 pi / 4, centroid 28 / (9 pi)
  // out from the tube centre.
  EXPECT_NEAR(Volume(band), 72 * M_PI * M_PI + 14 * M_PI / 3, 1e-9);
  const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, band);
  ASSERT_EQ(faces.size(), 4u);
  std::vector<QZ_class_t> kinds;
  for (QZ_tag_t f : faces) kinds.push_back(SurfaceClass(f));
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<QZ_class_t>{QZ_CLASS_plane, QZ_CLASS_cyl, QZ_CLASS_torus, QZ_CLASS_torus}));
  // The sheet face keeps its tag on the outer torus; its back face is the inner one.
  ASSERT_NE(back_face, 0);
  EXPECT_EQ(sides, 2);
  for (auto [face, minor] : {std::pair{sheet_faces[0], 2.0}, std::pair{back_face, 1.0}}) {
    QZ_tag_t s = 0;
    QZ_TORUS_sf_t t{};
    ASSERT_EQ(QZ_FACE_ask_surf(face, &s), 0);
    ASSERT_EQ(QZ_TORUS_ask(s, &t), 0);
    EXPECT_NEAR(t.major_radius, 48, 1e-12);
    EXPECT_NEAR(t.minor_radius, minor, 1e-12);
  }
  // Four bounding circles: r 48 at z 0 and 1, r 49 and 50 at z -1.
  std::vector<std::pair<double, double>> circles;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, band)) {
    QZ_tag_t c = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(e, &c), 0);
    if (ClassOf(c) == QZ_CLASS_line) continue;  // a seam
    QZ_CIRCLE_sf_t circle{};
    ASSERT_EQ(QZ_CIRCLE_ask(c, &circle), 0) << "edge " << e << " is not a circle";
    EXPECT_NEAR(circle.basis_set.location.coord[0], 0, 1e-12);
    EXPECT_NEAR(circle.basis_set.location.coord[1], 0, 1e-12);
    circles.emplace_back(circle.radius, circle.basis_set.location.coord[2]);
  }
  std::sort(circles.begin(), circles.end());
  ASSERT_EQ(circles.size(), 4u);
  const std::pair<double, double> want[] = {{48, 0}, {48, 1}, {49, -1}, {50, -1}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(circles[i].first, want[i].first, 1e-12) << i;
    EXPECT_NEAR(circles[i].second, want[i].second, 1e-12) << i;
  }
  // United with the disc it rims.
  ASSERT_EQ(QZ_BODY_create_solid_cyl(48, 1, nullptr, &disc), 0);
  QZ_BODY_boolean_o_t options{};
  ASSERT_EQ(QZ_BODY_boolean_o_m(&options), 0);
  options.function = QZ_boolean_unite_c;
  QZ_boolean_r_t results{};
  ASSERT_EQ(QZ_BODY_boolean_2(disc, 1, &band, &options, nullptr, &results), 0);
  EXPECT_EQ(results.result, QZ_boolean_result_success_c);
  QZ_boolean_r_f(&results);
  ExpectValid(disc);
  EXPECT_NEAR(Volume(disc), 2304 * M_PI + 72 * M_PI * M_PI + 14 * M_PI / 3, 1e-9);
  QZ_ENTITY_delete(1, &disc);
}

// A whole-round band of a cylinder thickened inwards: a tube whose end annuli are bounded by their
// circles alone, which unites with a lid standing on one of them (the builder's tube had a seam
// line across each annulus, and that union came back empty).
TEST(ThickenTest, AWholeRoundCylinderBandThickensIntoATubeThatUnites) {
  QZ_CYL_sf_t csf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 50};
  QZ_tag_t cyl = 0, band = 0, lid = 0;
  ASSERT_EQ(QZ_CYL_create(&csf, &cyl), 0);
  const QZ_UVBOX_t uv{{0, 0, 2 * M_PI, 36}};
  ASSERT_EQ(QZ_SURF_make_sheet_body(cyl, &uv, &band), 0);
  QZ_local_r_t res{};
  ASSERT_EQ(QZ_BODY_thicken_3(band, 0, 1, 1e-5, nullptr, nullptr, &res), 0);
  ASSERT_EQ(res.status, QZ_local_status_ok_c);
  QZ_local_r_f(&res);
  ExpectValid(band);
  EXPECT_NEAR(Volume(band), 99 * M_PI * 36, 1e-9);
  // Each face is bounded by its two circles: no seam edge across an annulus.
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, band)) EXPECT_EQ(Ask(QZ_FACE_ask_loops, f).size(), 2u) << SurfaceClass(f);
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, band)) {
    QZ_tag_t c = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(e, &c), 0);
    EXPECT_EQ(ClassOf(c), QZ_CLASS_circle);
  }
  const QZ_AXIS2_sf_t at{{{0, 0, 36}}, {{0, 0, 1}}, {{1, 0, 0}}};
  ASSERT_EQ(QZ_BODY_create_solid_cyl(50, 1, &at, &lid), 0);
  QZ_BODY_boolean_o_t options{};
  ASSERT_EQ(QZ_BODY_boolean_o_m(&options), 0);
  options.function = QZ_boolean_unite_c;
  QZ_boolean_r_t results{};
  ASSERT_EQ(QZ_BODY_boolean_2(lid, 1, &band, &options, nullptr, &results), 0);
  EXPECT_EQ(results.result, QZ_boolean_result_success_c);
  QZ_boolean_r_f(&results);
  ExpectValid(lid);
  EXPECT_NEAR(Volume(lid), 99 * M_PI * 36 + 2500 * M_PI, 1e-9);
  QZ_ENTITY_delete(1, &lid);
}

// The same for a band of a cone: a section 4 along the generator by 1.5 across it, revolved.
// Every face is a cone (the walls stand along the normals, at the cone's angle) and every bound a
// circle.
TEST(ThickenTest, AWholeRoundConeBandThickensIntoAnExactSolid) {
  QZ_CONE_sf_t csf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 10, M_PI / 4};
  QZ_tag_t cone = 0, band = 0;
  ASSERT_EQ(QZ_CONE_create(&csf, &cone), 0);
  const QZ_UVBOX_t uv{{0, 0, 2 * M_PI, 4}};
  ASSERT_EQ(QZ_SURF_make_sheet_body(cone, &uv, &band), 0);
  QZ_local_r_t res{};
  ASSERT_EQ(QZ_BODY_thicken_3(band, 1, 0.5, 1e-5, nullptr, nullptr, &res), 0);
  ASSERT_EQ(res.status, QZ_local_status_ok_c);
  QZ_local_r_f(&res);
  ExpectValid(band);
  // Pappus: area 6, centroid at the generator's middle (r 10 + sqrt 2) moved 0.25 along the
  // outward normal (cos 45 degrees of it outwards).
  EXPECT_NEAR(Volume(band), 12 * M_PI * (10 + 9 * std::sqrt(2.0) / 8), 1e-9);
  const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, band);
  ASSERT_EQ(faces.size(), 4u);
  for (QZ_tag_t f : faces) EXPECT_EQ(SurfaceClass(f), QZ_CLASS_cone);
  int circles = 0;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, band)) {
    QZ_tag_t c = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(e, &c), 0);
    const QZ_class_t k = ClassOf(c);
    EXPECT_TRUE(k == QZ_CLASS_circle || k == QZ_CLASS_line) << k;
    circles += k == QZ_CLASS_circle;
  }
  EXPECT_EQ(circles, 4);
  QZ_ENTITY_delete(1, &band);
}

// A torus band (the rounded corner of a profile swept round a circle: major radius 79, minor 1,
// the quarter below and outside the tube's centre) turned about its axis and thickened, out by 1 or
// across its middle (half each way, as a sheet offset before it is thickened): the section's arcs
// must be circles in the seam's half-plane, or the revolved faces are surfaces of revolution and
// the volume misses by 6.8e-6 relative. Pappus on the quarter annulus r1..r2 about the tube's
// centre: 79 (pi^2 / 2)(r2^2 - r1^2) + (2 pi / 3)(r2^3 - r1^3).
TEST(ThickenTest, ATurnedTorusBandRevolvesIntoExactTori) {
  const auto pappus = [](double r1, double r2) {
    return 79 * M_PI * M_PI / 2 * (r2 * r2 - r1 * r1) + 2 * M_PI / 3 * (r2 * r2 * r2 - r1 * r1 * r1);
  };
  const struct {
    double turn, front, back;
  } rows[] = {{0.0, 1, 0}, {0.3, 1, 0}, {1.3, 1, 0}, {2.9, 1, 0}, {0.0, 0.5, 0.5}, {1.3, 0.5, 0.5}};
  for (const auto &row : rows) {
    SCOPED_TRACE(testing::Message() << row.turn << " " << row.front << " " << row.back);
    QZ_TORUS_sf_t tsf{{{{0, 0, 2}}, {{0, 0, 1}}, {{1, 0, 0}}}, 79, 1};
    QZ_tag_t torus = 0, band = 0, spin = 0;
    ASSERT_EQ(QZ_TORUS_create(&tsf, &torus), 0);
    const QZ_UVBOX_t uv{{0, -M_PI / 2, 2 * M_PI, 0}};
    ASSERT_EQ(QZ_SURF_make_sheet_body(torus, &uv, &band), 0);
    const QZ_VECTOR_t at{{0, 0, 0}}, axis{{0, 0, 1}};
    ASSERT_EQ(QZ_TRANSF_create_rotation(&at, &axis, row.turn, &spin), 0);
    ASSERT_EQ(QZ_BODY_transform(band, spin, 1e-8), 0);
    QZ_local_r_t res{};
    ASSERT_EQ(QZ_BODY_thicken_3(band, row.front, row.back, 1e-5, nullptr, nullptr, &res), 0);
    ASSERT_EQ(res.status, QZ_local_status_ok_c);
    QZ_local_r_f(&res);
    ExpectValid(band);
    const double want = pappus(1 - row.back, 1 + row.front);
    EXPECT_NEAR(Volume(band), want, 1e-9 * want);
    std::vector<QZ_class_t> kinds;
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, band)) kinds.push_back(SurfaceClass(f));
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<QZ_class_t>{QZ_CLASS_plane, QZ_CLASS_cyl, QZ_CLASS_torus, QZ_CLASS_torus}));
    QZ_ENTITY_delete(1, &band);
  }
}

// The torus band moved off the origin before it is thickened: the rebuilt section is placed as
// the moved face is, so the solid is as exact as at home.
TEST(ThickenTest, AMovedTorusBandThickensIntoTheSameExactSolid) {
  QZ_TORUS_sf_t tsf{{{{0, 0, -1}}, {{0, 0, 1}}, {{1, 0, 0}}}, 48, 4 / M_PI};
  QZ_tag_t torus = 0, band = 0, move = 0;
  ASSERT_EQ(QZ_TORUS_create(&tsf, &torus), 0);
  const QZ_UVBOX_t uv{{0, 0, 2 * M_PI, M_PI / 2}};
  ASSERT_EQ(QZ_SURF_make_sheet_body(torus, &uv, &band), 0);
  const QZ_VECTOR_t by{{5, -3, 2}};
  ASSERT_EQ(QZ_TRANSF_create_translation(&by, &move), 0);
  ASSERT_EQ(QZ_BODY_transform(band, move, 1e-8), 0);
  QZ_local_r_t res{};
  ASSERT_EQ(QZ_BODY_thicken_3(band, 2 - 4 / M_PI, 4 / M_PI - 1, 1e-5, nullptr, nullptr, &res), 0);
  ASSERT_EQ(res.status, QZ_local_status_ok_c);
  QZ_local_r_f(&res);
  ExpectValid(band);
  EXPECT_NEAR(Volume(band), 72 * M_PI * M_PI + 14 * M_PI / 3, 1e-9);
  std::vector<QZ_class_t> kinds;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, band)) kinds.push_back(SurfaceClass(f));
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<QZ_class_t>{QZ_CLASS_plane, QZ_CLASS_cyl, QZ_CLASS_torus, QZ_CLASS_torus}));
  const QZ_BOX_t b = Box(band);
  const double want[6] = {5 - 50, -3 - 50, 1, 5 + 50, -3 + 50, 3};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(b.coord[k], want[k], 1e-6) << k;
  QZ_ENTITY_delete(1, &band);
}

// A flat sheet 20 x 20 with a disc of radius 2 cut out, thickened by 2 either way: the wall of the
// hole is the cylinder of the hole's circle (the builder fits a B-surface round it), and the
// solid holds exactly 2 (400 - 4 pi).
TEST(ThickenTest, TheWallOfAHoleInAFlatSheetIsItsCylinder) {
  for (const double front : {2.0, 0.0}) {
    SCOPED_TRACE(front);
    const QZ_tag_t sheet = kbt::SheetZ(20, 20, 0, 0, 0);
    QZ_tag_t pin = kfix::MakeCylinder(2, 2), down = 0;
    const QZ_VECTOR_t by{{0, 0, -1}};
    ASSERT_EQ(QZ_TRANSF_create_translation(&by, &down), 0);
    ASSERT_EQ(QZ_BODY_transform(pin, down, 1e-8), 0);
    ASSERT_EQ(QZ_TEST_boolean(sheet, 1, &pin, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
    ASSERT_EQ(Ask(QZ_BODY_ask_edges, sheet).size(), 5u);
    QZ_local_r_t res{};
    ASSERT_EQ(QZ_BODY_thicken_3(sheet, front, 2 - front, 1e-5, nullptr, nullptr, &res), 0);
    ASSERT_EQ(res.status, QZ_local_status_ok_c);
    QZ_local_r_f(&res);
    ExpectValid(sheet);
    EXPECT_NEAR(Volume(sheet), 2 * (400 - 4 * M_PI), 1e-9 * 800);
    int cylinders = 0;
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, sheet)) {
      const QZ_class_t kind = SurfaceClass(f);
      EXPECT_TRUE(kind == QZ_CLASS_plane || kind == QZ_CLASS_cyl) << kind;
      cylinders += kind == QZ_CLASS_cyl ? 1 : 0;
    }
    EXPECT_EQ(cylinders, 1);
    for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, sheet)) {
      QZ_tag_t curve = 0;
      ASSERT_EQ(QZ_EDGE_ask_curve(e, &curve), 0);
      const QZ_class_t kind = ktest::ClassOf(curve);
      EXPECT_TRUE(kind == QZ_CLASS_line || kind == QZ_CLASS_circle) << kind;
    }
    QZ_ENTITY_delete(1, &sheet);
  }
}

}  // namespace thicken_test
