// Local face changes inside solids: taper, moves, surface replacement, attaching geometry,
// precision and the face check. Shapes are measured; every tag must survive.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"

namespace local_ops_test {

using namespace ktest;
using kfix::ExpectValid;

namespace {

using kfix::Ask;
using kfix::Volume;

// Box 10 x 20 x 30 centred in x and y: the face at x = +5 and the edge it shares with the bottom.
struct BoxSide {
  QZ_tag_t box, side, bottom, hinge;
};
BoxSide MakeBoxSide() {
  BoxSide b{kfix::MakeBox(), 0, 0, 0};
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, b.box)) {
    QZ_BOX_t x = Box(f);
    if (std::fabs(x.coord[0] - 5) < 1e-9 && std::fabs(x.coord[3] - 5) < 1e-9) b.side = f;
    if (std::fabs(x.coord[5]) < 1e-9) b.bottom = f;
  }
  int n = 0;
  QZ_tag_t *common = nullptr;
  EXPECT_EQ(QZ_FACE_find_edges_common(b.side, b.bottom, &n, &common), 0);
  EXPECT_EQ(n, 1);
  b.hinge = n ? common[0] : 0;
  QZ_MEMORY_free(common);
  return b;
}

// Tapering the side about its bottom edge by a positive angle from the up direction: the top
// of the side moves out by 30 tan(angle), so the volume grows by the wedge
// 20 * 30 * 30 tan(angle) / 2.
TEST(TaperTest, SideOfBoxLeansAboutItsBottomEdge) {
  const double angle = 0.1;
  BoxSide b = MakeBoxSide();
  std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, b.box);
  QZ_VECTOR_t up{{0, 0, 1}};
  QZ_local_r_t res{};
  ASSERT_EQ(QZ_FACE_taper(1, &b.side, &b.hinge, &up, angle, 1e-6, nullptr, nullptr, &res), 0);
  EXPECT_EQ(res.status, QZ_local_status_ok_c);
  QZ_local_r_f(&res);
  EXPECT_NEAR(Volume(b.box), 6000 + 20 * 30 * 30 * std::tan(angle) / 2, 1e-6);
  EXPECT_NEAR(Box(b.side).coord[3], 5 + 30 * std::tan(angle), 1e-6);
  EXPECT_NEAR(Box(b.side).coord[0], 5, 1e-9);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, b.box), faces);
  ExpectValid(b.box);
  // Angle 0 brings it back square.
  ASSERT_EQ(QZ_FACE_taper(1, &b.side, &b.hinge, &up, 0.0, 1e-6, nullptr, nullptr, &res), 0);
  EXPECT_NEAR(Volume(b.box), 6000, 1e-6);
  QZ_local_r_f(&res);
}

TEST(TaperTest, Refusals) {
  BoxSide b = MakeBoxSide();
  QZ_VECTOR_t along{{0, 1, 0}};  // the hinge's own direction
  QZ_local_r_t res{};
  EXPECT_EQ(QZ_FACE_taper(1, &b.side, &b.hinge, &along, 0.1, 1e-6, nullptr, nullptr, &res), QZ_ERROR_bad_argument);
  QZ_tag_t round = FaceOfClass(kfix::MakeCylinder(), QZ_CLASS_cyl);
  QZ_VECTOR_t up{{0, 0, 1}};
  EXPECT_EQ(QZ_FACE_taper(1, &round, &b.hinge, &up, 0.1, 1e-6, nullptr, nullptr, &res), QZ_ERROR_wrong_class);
}

// A face or a surface as reference. The bottom face shares the side's straight bottom edge: the
// side leans about it, as about the edge itself. The plane z = 0 meets the side's plane in that
// line: the same. The plane z = 30 meets it along the top: the side leans in at the bottom by
// 30 tan(a) and the box loses the wedge. The far side x = -5 shares no edge and its plane never
// meets the side's; the cylinder's round face has no hinge on a face: both fail locally, the body
// unchanged.
TEST(TaperTest, AFaceOrASurfaceAsReferenceHingesAPlanarFace) {
  const double a = 0.1, wedge = 20 * 30 * 30 * std::tan(a) / 2;
  enum Ref { kBottomFace, kPlaneAtZ0, kPlaneAtZ30, kFarSide, kRoundFace };
  const struct Case {
    const char *name;
    Ref ref;
    double volume;  // 0: fails locally
  } cases[] = {{"bottom face", kBottomFace, 6000 + wedge},
               {"plane z = 0", kPlaneAtZ0, 6000 + wedge},
               {"plane z = 30", kPlaneAtZ30, 6000 - wedge},
               {"far side", kFarSide, 0},
               {"round face against the bottom", kRoundFace, 0}};
  const QZ_VECTOR_t up{{0, 0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    BoxSide b = MakeBoxSide();
    QZ_tag_t face = b.side, ref = b.bottom, body = b.box, plane = 0;
    if (c.ref == kPlaneAtZ0 || c.ref == kPlaneAtZ30) {
      const QZ_PLANE_sf_t sf{{{{0, 0, c.ref == kPlaneAtZ0 ? 0.0 : 30.0}}, {{0, 0, 1}}, {{1, 0, 0}}}};
      ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
      ref = plane;
    }
    if (c.ref == kFarSide) ref = kbt::FaceAt(b.box, 0, -5);
    if (c.ref == kRoundFace) {
      body = kfix::MakeCylinder();
      face = FaceOfClass(body, QZ_CLASS_cyl);
      ref = kbt::FaceAt(body, 2, 0);
    }
    ASSERT_NE(ref, 0);
    const double before = Volume(body);
    const size_t faces = Ask(QZ_BODY_ask_faces, body).size();
    QZ_local_r_t res{};
    ASSERT_EQ(QZ_FACE_taper(1, &face, &ref, &up, a, 1e-6, nullptr, nullptr, &res), 0);
    EXPECT_EQ(res.status, c.volume ? QZ_local_status_ok_c : QZ_local_status_failed_c);
    QZ_local_r_f(&res);
    EXPECT_NEAR(Volume(body), c.volume ? c.volume : before, 1e-6);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, body).size(), faces);
    ExpectValid(body);
    if (c.ref == kPlaneAtZ30) {
      EXPECT_NEAR(Box(b.side).coord[0], 5 - 30 * std::tan(a), 1e-6);
      EXPECT_NEAR(Box(b.side).coord[3], 5, 1e-9);
    }
    if (plane) QZ_ENTITY_delete(1, &plane);
    QZ_ENTITY_delete(1, &b.box);
    if (body != b.box) QZ_ENTITY_delete(1, &body);
  }
}

// The round side of a cylinder or of a hole hinged on its circle at z = 0 becomes a cone whose
// face normal turned towards minus the direction: a frustum of radii r and r -+ t tan a.
TEST(TaperTest, RoundFacesLeanAboutTheirCircles) {
  const double pi = std::acos(-1.0), a = 10 * pi / 180, k = 2 * std::tan(a);
  auto frustum = [&](double r0, double r1) { return pi * 2 / 3 * (r0 * r0 + r0 * r1 + r1 * r1); };
  const struct Case {
    bool hole;        // the wall of a hole of radius 10 in a 100 x 60 x 2 plate, else a cylinder r 2.5 t 2
    double dz;        // the direction along z
    double volume;
  } cases[] = {
      {false, -1, frustum(2.5, 2.5 - k)},
      {false, 1, frustum(2.5, 2.5 + k)},
      {true, -1, 12000 - frustum(10, 10 + k)},
      {true, 1, 12000 - frustum(10, 10 - k)},
  };
  for (const Case &c : cases) {
    const QZ_tag_t body = c.hole ? kfix::MakePlateWithHole(100, 60, 2, 10) : kfix::MakeCylinder(2.5, 2);
    const QZ_tag_t wall = FaceOfClass(body, QZ_CLASS_cyl);
    QZ_tag_t hinge = 0;
    for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, wall))
      if (std::fabs(Box(e).coord[5]) < 1e-6) hinge = e;
    ASSERT_NE(hinge, 0);
    const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, body);
    const QZ_VECTOR_t d{{0, 0, c.dz}};
    QZ_local_r_t res{};
    // Angle 0 leaves the face upright.
    const double before = Volume(body);
    ASSERT_EQ(QZ_FACE_taper(1, &wall, &hinge, &d, 0.0, 1e-6, nullptr, nullptr, &res), 0);
    EXPECT_EQ(res.status, QZ_local_status_ok_c);
    QZ_local_r_f(&res);
    EXPECT_NEAR(Volume(body), before, 1e-9);
    ASSERT_EQ(QZ_FACE_taper(1, &wall, &hinge, &d, a, 1e-6, nullptr, nullptr, &res), 0);
    EXPECT_EQ(res.status, QZ_local_status_ok_c);
    QZ_local_r_f(&res);
    EXPECT_NEAR(Volume(body), c.volume, 1e-6) << c.hole << " " << c.dz;
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, body), faces);
    QZ_tag_t surf = 0;
    QZ_class_t cls = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(wall, &surf), 0);
    ASSERT_EQ(QZ_ENTITY_ask_class(surf, &cls), 0);
    EXPECT_EQ(cls, QZ_CLASS_cone);
    ExpectValid(body);
    QZ_ENTITY_delete(1, &body);
  }
  const QZ_tag_t cyl = kfix::MakeCylinder(2.5, 2), other = kfix::MakeCylinder(3, 2);
  const QZ_tag_t wall = FaceOfClass(cyl, QZ_CLASS_cyl);
  const QZ_tag_t hinge = Ask(QZ_FACE_ask_edges, wall)[0], stranger = Ask(QZ_FACE_ask_edges, FaceOfClass(other, QZ_CLASS_cyl))[0];
  const QZ_VECTOR_t across{{1, 0, 0}}, up{{0, 0, 1}};
  QZ_local_r_t res{};
  EXPECT_EQ(QZ_FACE_taper(1, &wall, &hinge, &across, a, 1e-6, nullptr, nullptr, &res), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_FACE_taper(1, &wall, &stranger, &up, a, 1e-6, nullptr, nullptr, &res), QZ_ERROR_bad_argument);
  EXPECT_NEAR(Volume(cyl), pi * 2.5 * 2.5 * 2, 1e-6);
}

TEST(FaceTransformTest, TranslateAndRotateFaces) {
  BoxSide b = MakeBoxSide();
  QZ_VECTOR_t d{{3, 0, 0}};
  QZ_tag_t t = 0;
  ASSERT_EQ(QZ_TRANSF_create_translation(&d, &t), 0);
  ASSERT_EQ(QZ_FACE_transform(1, &b.side, &t, 1e-8, QZ_LOGICAL_false), 0);
  EXPECT_NEAR(Volume(b.box), 13 * 20 * 30, 1e-6);
  ExpectValid(b.box);
  // Turning about the hinge by the taper's angle gives the same wedge as the taper.
  QZ_VECTOR_t at{{5, 0, 0}}, axis{{0, 1, 0}};
  BoxSide c = MakeBoxSide();
  QZ_tag_t r = 0;
  ASSERT_EQ(QZ_TRANSF_create_rotation(&at, &axis, 0.1, &r), 0);
  QZ_TOPOL_track_r_t track{};
  QZ_local_r_t res{};
  ASSERT_EQ(QZ_FACE_transform_2(1, &c.side, &r, 1e-8, nullptr, &track, &res), 0);
  EXPECT_EQ(res.status, QZ_local_status_ok_c);
  EXPECT_NEAR(Volume(c.box), 6000 + 20 * 30 * 30 * std::tan(0.1) / 2, 1e-6);
  ASSERT_EQ(track.n_track_records, 1);
  QZ_TOPOL_track_r_f(&track);
  QZ_local_r_f(&res);
}

// A rotation by nothing moves no face: 5034, and the body is as it was.
TEST(FaceTransformTest, NothingToMoveAnswers5034) {
  BoxSide b = MakeBoxSide();
  QZ_VECTOR_t at{{5, 0, 0}}, axis{{0, 1, 0}};
  QZ_tag_t r = 0;
  ASSERT_EQ(QZ_TRANSF_create_rotation(&at, &axis, 0.0, &r), 0);
  EXPECT_EQ(QZ_FACE_transform(1, &b.side, &r, 1e-8, QZ_LOGICAL_false), QZ_ERROR_faces_unmoved);
  EXPECT_EQ(QZ_ERROR_faces_unmoved, 5034);
  EXPECT_NEAR(Volume(b.box), 6000, 1e-9);
}

// The side's plane replaced by one 2 further out, with either sense: the face keeps facing out.
TEST(ReplaceSurfsTest, SensesAndSheets) {
  for (QZ_logical_t sense : {QZ_LOGICAL_true, QZ_LOGICAL_false}) {
    BoxSide b = MakeBoxSide();
    QZ_PLANE_sf_t pl{{{{7, 0, 0}}, {{sense ? 1.0 : -1.0, 0, 0}}, {{0, 1, 0}}}};
    QZ_tag_t plane = 0;
    ASSERT_EQ(QZ_PLANE_create(&pl, &plane), 0);
    QZ_local_r_t res{};
    ASSERT_EQ(QZ_FACE_replace_surfs_3(1, &b.side, &plane, &sense, 1e-8, nullptr, nullptr, &res), 0);
    EXPECT_EQ(res.status, QZ_local_status_ok_c) << sense;
    QZ_local_r_f(&res);
    EXPECT_NEAR(Volume(b.box), 12 * 20 * 30, 1e-6);
    ExpectValid(b.box);
  }
  // The wrong sense would turn the face inside out: refused, body kept.
  BoxSide b = MakeBoxSide();
  QZ_PLANE_sf_t pl{{{{7, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}};
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_PLANE_create(&pl, &plane), 0);
  QZ_logical_t wrong = QZ_LOGICAL_false;
  QZ_local_r_t res{};
  ASSERT_EQ(QZ_FACE_replace_surfs_3(1, &b.side, &plane, &wrong, 1e-8, nullptr, nullptr, &res), 0);
  EXPECT_NE(res.status, QZ_local_status_ok_c);
  QZ_local_r_f(&res);
  EXPECT_NEAR(Volume(b.box), 6000, 1e-9);
  // The older call keeps the side by itself.
  int check = 0;
  ASSERT_EQ(QZ_FACE_replace_surfs(1, &b.side, &plane, 1e-8, QZ_LOGICAL_true, &check), 0);
  EXPECT_EQ(check, QZ_local_check_ok_c);
  EXPECT_NEAR(Volume(b.box), 12 * 20 * 30, 1e-6);
  // A sheet's surface: the plane at x = 4.
  QZ_AXIS2_sf_t frame{{{4, 0, 0}}, {{-1, 0, 0}}, {{0, 1, 0}}};
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(1, 1, &frame, &sheet), 0);
  QZ_TOPOL_track_r_t track{};
  ASSERT_EQ(QZ_FACE_replace_with_sheet(1, &b.side, sheet, nullptr, &track, &res), 0);
  EXPECT_EQ(res.status, QZ_local_status_ok_c);
  EXPECT_NEAR(Volume(b.box), 9 * 20 * 30, 1e-6);
  ASSERT_EQ(track.n_track_records, 1);
  EXPECT_EQ(track.track_records[0].product_topols[0], b.side);
  QZ_TOPOL_track_r_f(&track);
  QZ_local_r_f(&res);
}

TEST(FaceChangeTest, OffsetAndMoveInOneStep) {
  QZ_tag_t box = kfix::MakeBox();
  QZ_tag_t top = 0, side = 0;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, box)) {
    QZ_BOX_t x = Box(f);
    if (std::fabs(x.coord[2] - 30) < 1e-9) top = f;
    if (std::fabs(x.coord[0] - 5) < 1e-9 && std::fabs(x.coord[3] - 5) < 1e-9) side = f;
  }
  QZ_VECTOR_t d{{5, 0, 0}};
  QZ_tag_t t = 0;
  ASSERT_EQ(QZ_TRANSF_create_translation(&d, &t), 0);
  QZ_FACE_change_t changes[2] = {{QZ_FACE_change_offset_c, 10.0, 0, 0, 0}, {QZ_FACE_change_transform_c, 0, t, 0, 0}};
  QZ_tag_t faces[2] = {top, side};
  int index[2] = {0, 1};
  QZ_local_r_t res{};
  ASSERT_EQ(QZ_FACE_change(2, faces, index, 2, changes, 1e-8, nullptr, nullptr, &res), 0);
  EXPECT_EQ(res.status, QZ_local_status_ok_c);
  QZ_local_r_f(&res);
  EXPECT_NEAR(Volume(box), 15 * 20 * 40, 1e-6);
  ExpectValid(box);
}

// The status seam: done-unchecked armed is reported for a change that is made; another status
// armed is a refusal that changes nothing.
TEST(FaceChangeTest, AnArmedStatusIsReported) {
  const struct Case {
    int armed;
    double volume;
  } cases[] = {{QZ_local_status_nocheck_c, 1100}, {QZ_local_status_invalid_c, 1000}};
  for (const Case &c : cases) {
    const QZ_tag_t cube = kbt::Block(10, 10, 10, 0, 0, 0);
    QZ_tag_t side = kbt::FaceAt(cube, 0, 5);
    QZ_VECTOR_t d{{1, 0, 0}};
    QZ_tag_t t = 0;
    ASSERT_EQ(QZ_TRANSF_create_translation(&d, &t), 0);
    const QZ_FACE_change_t change{QZ_FACE_change_transform_c, 0, t, 0, 0};
    const int index = 0;
    ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_change:status", c.armed), 0);
    QZ_local_r_t res{};
    ASSERT_EQ(QZ_FACE_change(1, &side, &index, 1, &change, 1e-8, nullptr, nullptr, &res), 0);
    QZ_TEST_clear_failures();
    EXPECT_EQ(res.status, c.armed);
    QZ_local_r_f(&res);
    EXPECT_NEAR(Volume(cube), c.volume, 1e-6);
    ExpectValid(cube);
    QZ_tag_t gone[2] = {cube, t};
    QZ_ENTITY_delete(2, gone);
  }
}

// A 90 degree bend of radii 1 and 2 opened to radii 2 and 3 in one step: the upright flange's
// faces move by (1, 0, 1) and the bend faces take new cylinders about the raised axis (y-wise
// through x = 0, z = 3), the inner one facing its axis. Flanges 10 x 10 x 1 each and the bend
// (pi / 4)(9 - 4) 10 give 200 + 12.5 pi.
TEST(FaceChangeTest, BendFacesTakeNewCylindersWhileTheFlangeMoves) {
  const smfix::LBracket l = smfix::MakeLBracketSolid();
  ASSERT_NE(l.outerBend, 0);
  ASSERT_NE(l.innerBend, 0);
  QZ_VECTOR_t d{{1, 0, 1}};
  QZ_tag_t move = 0, outer = 0, inner = 0;
  ASSERT_EQ(QZ_TRANSF_create_translation(&d, &move), 0);
  const QZ_AXIS2_sf_t axis{{{0, 0, 3}}, {{0, 1, 0}}, {{1, 0, 0}}};
  const QZ_CYL_sf_t outer_sf{axis, 3}, inner_sf{axis, 2};
  ASSERT_EQ(QZ_CYL_create(&outer_sf, &outer), 0);
  ASSERT_EQ(QZ_CYL_create(&inner_sf, &inner), 0);
  const QZ_FACE_change_t changes[3] = {{QZ_FACE_change_transform_c, 0, move, 0, 0},
                                       {QZ_FACE_change_surf_c, 0, 0, outer, QZ_LOGICAL_true},
                                       {QZ_FACE_change_surf_c, 0, 0, inner, QZ_LOGICAL_false}};
  const QZ_tag_t faces[5] = {l.outerFlat2, l.innerFlat2, l.end2, l.outerBend, l.innerBend};
  const int index[5] = {0, 0, 0, 1, 2};
  QZ_local_r_t res{};
  ASSERT_EQ(QZ_FACE_change(5, faces, index, 3, changes, 1e-8, nullptr, nullptr, &res), 0);
  EXPECT_TRUE(res.status == QZ_local_status_ok_c || res.status == QZ_local_status_nocheck_c);
  QZ_local_r_f(&res);
  EXPECT_NEAR(Volume(l.body), 200 + 12.5 * M_PI, 1e-6);
  for (auto [face, radius] : {std::pair{l.outerBend, 3.0}, std::pair{l.innerBend, 2.0}}) {
    QZ_tag_t surf = 0;
    QZ_CYL_sf_t got{};
    ASSERT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
    ASSERT_EQ(QZ_CYL_ask(surf, &got), 0);
    EXPECT_NEAR(got.radius, radius, 1e-9);
    EXPECT_NEAR(got.basis_set.location.coord[0], 0, 1e-9);
    EXPECT_NEAR(got.basis_set.location.coord[2], 3, 1e-9);
  }
  const QZ_BOX_t box = Box(l.body);
  const double want[6] = {-10, 0, 0, 3, 10, 13};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], want[i], 1e-6) << i;
  ExpectValid(l.body);
}

// Detach, attach points, attach a line through them: the top edge of the box's side moves.
TEST(AttachTest, VertexPointsThenEdgeCurve) {
  BoxSide b = MakeBoxSide();
  QZ_tag_t top_edge = 0;
  for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, b.side))
    if (std::fabs(Box(e).coord[2] - 30) < 1e-9) top_edge = e;
  ASSERT_NE(top_edge, 0);
  QZ_tag_t verts[2];
  ASSERT_EQ(QZ_EDGE_ask_vertices(top_edge, verts), 0);
  ASSERT_EQ(QZ_TOPOL_detach_geom(1, &top_edge), 0);
  QZ_logical_t gone = 0;
  ASSERT_EQ(QZ_TOPOL_is_detached(top_edge, &gone), 0);
  EXPECT_TRUE(gone);
  QZ_tag_t pts[2];
  for (int i = 0; i < 2; ++i) {
    QZ_tag_t p = 0;
    QZ_POINT_sf_t old{};
    ASSERT_EQ(QZ_VERTEX_ask_point(verts[i], &p), 0);
    ASSERT_EQ(QZ_POINT_ask(p, &old), 0);
    old.position.coord[2] = 25;  // down the side face's plane
    ASSERT_EQ(QZ_POINT_create(&old, &pts[i]), 0);
  }
  ASSERT_EQ(QZ_VERTEX_attach_points(2, verts, pts), 0);
  QZ_LINE_sf_t lsf{{{{5, 0, 25}}, {{0, 1, 0}}}};
  QZ_tag_t line = 0;
  ASSERT_EQ(QZ_LINE_create(&lsf, &line), 0);
  ASSERT_EQ(QZ_EDGE_attach_curves(1, &top_edge, &line), 0);
  ASSERT_EQ(QZ_TOPOL_is_detached(top_edge, &gone), 0);
  EXPECT_FALSE(gone);
  EXPECT_NEAR(Box(top_edge).coord[5], 25, 1e-9);
  QZ_tag_t curve = 0;
  ASSERT_EQ(QZ_EDGE_ask_curve(top_edge, &curve), 0);
  QZ_class_t c = 0;
  ASSERT_EQ(QZ_ENTITY_ask_class(curve, &c), 0);
  EXPECT_EQ(c, QZ_CLASS_line);
}

// A detached face gets a new surface: it is no longer detached, and the box follows the plane.
// A box's top edge split in two at its middle: the two halves run on along one line. The top,
// tilted about that edge, keeps the middle vertex where it was (the halves' lines fix no point
// where they meet) and gives the wedge-topped box its exact volume.
TEST(AttachTest, TopTiltedAboutAnEdgeSplitAlongItsLine) {
  QZ_tag_t box = kbt::Block(20, 20, 10, 0, 0, 0);
  const QZ_tag_t top = kbt::FaceAt(box, 2, 10), back = kbt::FaceAt(box, 1, 10);
  QZ_tag_t edge = 0;
  for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, back))
    if (Box(e).coord[2] > 10 - 1e-9) edge = e;
  ASSERT_NE(edge, 0);
  QZ_POINT_sf_t mid{{{0, 10, 10}}};
  QZ_tag_t point = 0, vertex = 0, half = 0;
  ASSERT_EQ(QZ_POINT_create(&mid, &point), 0);
  ASSERT_EQ(QZ_EDGE_imprint_point(edge, point, &vertex, &half), 0);
  ASSERT_NE(half, 0);
  // z = 10 + (10 - y) / 10: through the back edge, 2 higher at the front.
  const double n = std::hypot(0.1, 1.0);
  QZ_PLANE_sf_t sf{{{{0, 10, 10}}, {{0, 0.1 / n, 1 / n}}, {{1, 0, 0}}}};
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  const QZ_logical_t sense = QZ_LOGICAL_true;
  ASSERT_EQ(QZ_FACE_attach_surfs(1, &top, &plane, &sense), 0);
  ExpectValid(box);
  EXPECT_NEAR(Volume(box), 20 * (20 * 10 + 0.1 * 200), 1e-6);
  const QZ_BOX_t at = Box(vertex);
  EXPECT_NEAR(at.coord[0], 0, 1e-9);
  EXPECT_NEAR(at.coord[1], 10, 1e-9);
  EXPECT_NEAR(at.coord[2], 10, 1e-9);
  QZ_ENTITY_delete(1, &box);
}

TEST(AttachTest, FaceSurfaceEndsDetachment) {
  BoxSide b = MakeBoxSide();
  ASSERT_EQ(QZ_TOPOL_detach_geom(1, &b.side), 0);
  QZ_logical_t gone = 0;
  ASSERT_EQ(QZ_TOPOL_is_detached(b.side, &gone), 0);
  EXPECT_TRUE(gone);
  QZ_PLANE_sf_t sf{{{{7, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}};
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  const QZ_logical_t sense = QZ_LOGICAL_true;
  ASSERT_EQ(QZ_FACE_attach_surfs(1, &b.side, &plane, &sense), 0);
  ASSERT_EQ(QZ_TOPOL_is_detached(b.side, &gone), 0);
  EXPECT_FALSE(gone);
  EXPECT_NEAR(Box(b.side).coord[0], 7, 1e-9);
  EXPECT_NEAR(Volume(b.box), 12 * 20 * 30, 1e-6);
  kfix::ExpectValid(b.box);
}

TEST(PrecisionTest, SetResetAndAsk) {
  QZ_tag_t box = kfix::MakeBox();
  std::vector<QZ_tag_t> edges = Ask(QZ_BODY_ask_edges, box);
  QZ_tag_t e = edges[0];
  ASSERT_EQ(QZ_EDGE_set_precision(e, 1e-4, nullptr, nullptr), 0);
  double p = 0;
  ASSERT_EQ(QZ_EDGE_ask_precision(e, &p), 0);
  EXPECT_NEAR(p, 1e-4, 1e-12);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, box), edges);
  int state = 0;
  ASSERT_EQ(QZ_EDGE_reset_precision(e, &state), 0);
  EXPECT_EQ(state, QZ_reset_prec_ok_c);
  ASSERT_EQ(QZ_EDGE_ask_precision(e, &p), 0);
  EXPECT_LT(p, 1e-6);
  QZ_tag_t v = Ask(QZ_BODY_ask_vertices, box)[0];
  ASSERT_EQ(QZ_VERTEX_set_precision(v, 1e-5), 0);
  ASSERT_EQ(QZ_VERTEX_ask_precision(v, &p), 0);
  EXPECT_NEAR(p, 1e-5, 1e-12);
  EXPECT_EQ(QZ_EDGE_set_precision(e, -1, nullptr, nullptr), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_EDGE_set_precision(box, 1e-5, nullptr, nullptr), QZ_ERROR_wrong_class);
  int status = 0;
  ASSERT_EQ(QZ_EDGE_repair(1, &e, nullptr, &status), 0);
  EXPECT_EQ(status, QZ_EDGE_repair_ok_c);
  ExpectValid(box);
}

// A sound face has no faults; a failing check passes its code back.
TEST(FaceCheckTest, SoundFaceAndHookedFailure) {
  QZ_tag_t box = kfix::MakeBox();
  QZ_tag_t f = Ask(QZ_BODY_ask_faces, box)[0];
  int n = -1;
  QZ_check_fault_t *faults = nullptr;
  ASSERT_EQ(QZ_FACE_check(f, nullptr, &n, &faults), 0);
  EXPECT_EQ(n, 0);
  QZ_MEMORY_free(faults);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_check", QZ_ERROR_exception), 0);
  EXPECT_EQ(QZ_FACE_check(f, nullptr, &n, &faults), QZ_ERROR_exception);
  EXPECT_EQ(QZ_FACE_check(box, nullptr, &n, &faults), QZ_ERROR_wrong_class);
}

TEST(ConstructionTest, CurvesAndSurfacesOfThePart) {
  QZ_tag_t box = kfix::MakeBox();
  QZ_LINE_sf_t lsf{{{{0, 0, 0}}, {{1, 0, 0}}}};
  QZ_PLANE_sf_t psf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  QZ_POINT_sf_t ptsf{{{1, 2, 3}}};
  QZ_tag_t g[3];
  ASSERT_EQ(QZ_LINE_create(&lsf, &g[0]), 0);
  ASSERT_EQ(QZ_PLANE_create(&psf, &g[1]), 0);
  ASSERT_EQ(QZ_POINT_create(&ptsf, &g[2]), 0);
  ASSERT_EQ(QZ_PART_add_geoms(box, 3, g), 0);
  EXPECT_EQ(Ask(QZ_PART_ask_construction_curves, box), std::vector<QZ_tag_t>{g[0]});
  EXPECT_EQ(Ask(QZ_PART_ask_construction_surfs, box), std::vector<QZ_tag_t>{g[1]});
  ASSERT_EQ(QZ_PART_remove_geoms(box, 1, &g[1]), 0);
  EXPECT_TRUE(Ask(QZ_PART_ask_construction_surfs, box).empty());
  int id = 0;
  QZ_tag_t found = 0;
  ASSERT_EQ(QZ_ENTITY_ask_identifier(g[0], &id), 0);
  ASSERT_EQ(QZ_PART_find_entity_by_ident(box, QZ_CLASS_curve, id, &found), 0);
  EXPECT_EQ(found, g[0]);
}

}  // namespace

// Side faces of a 20 x 20 x 10 block (x, y in [-10, 10], z in [0, 10]) given cylinders that pass
// through the bottom edges and lean out to 1 beyond the block at the top: the neighbours' edges
// are re-intersected (lines on the bottom, arcs on the top, ellipses where two cylinders meet).
namespace {
// How far a side bulges out at height z.
double Bulge(double z) { return std::sqrt(50.5 * 50.5 - (10 - z) * (10 - z)) - 49.5; }
// Simpson's rule over z in [0, 10] of a cross-section area.
template <class F>
double OverHeight(F area) {
  constexpr int n = 2000;
  double sum = area(0) + area(10);
  for (int i = 1; i < n; ++i) sum += (i % 2 ? 4 : 2) * area(10.0 * i / n);
  return sum * 10.0 / n / 3;
}
// The side whose outward normal is `out` and the cylinder that replaces it.
struct Crowned {
  QZ_tag_t face, surf;
};
Crowned CrownSide(QZ_tag_t block, int axis, int sign) {
  Crowned c{0, 0};
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, block)) {
    QZ_BOX_t x = Box(f);
    if (std::fabs(x.coord[axis] - sign * 10) < 1e-9 && std::fabs(x.coord[axis + 3] - sign * 10) < 1e-9) c.face = f;
  }
  QZ_VECTOR_t at{{0, 0, 10}}, along{{0, 0, 0}}, ref{{0, 0, 1}};
  at.coord[axis] = -sign * 39.5;
  along.coord[1 - axis] = 1;
  QZ_CYL_sf_t csf{{at, along, ref}, 50.5};
  EXPECT_EQ(QZ_CYL_create(&csf, &c.surf), 0);
  return c;
}
}  // namespace

TEST(ReplaceSurfsTest, CylindersCrossingPlanarNeighbours) {
  const double one = OverHeight([](double z) { return 20 * (20 + Bulge(z)); });
  const double four = OverHeight([](double z) { return std::pow(20 + 2 * Bulge(z), 2); });
  EXPECT_NEAR(four, 4555.793, 1e-3);
  struct Case {
    std::vector<std::pair<int, int>> sides;
    double volume;
  };
  for (const Case &k : {Case{{{0, -1}}, one}, Case{{{0, -1}, {0, 1}, {1, -1}, {1, 1}}, four}}) {
    QZ_tag_t block = 0;
    ASSERT_EQ(QZ_BODY_create_solid_block(20, 20, 10, nullptr, &block), 0);
    const std::vector<QZ_tag_t> faces_before = Ask(QZ_BODY_ask_faces, block);
    std::vector<QZ_tag_t> faces, surfs;
    for (auto [axis, sign] : k.sides) {
      Crowned c = CrownSide(block, axis, sign);
      faces.push_back(c.face);
      surfs.push_back(c.surf);
    }
    std::vector<QZ_logical_t> senses(faces.size(), QZ_LOGICAL_true);
    QZ_local_r_t res{};
    ASSERT_EQ(QZ_FACE_replace_surfs_3(static_cast<int>(faces.size()), faces.data(), surfs.data(), senses.data(), 1e-8,
                                      nullptr, nullptr, &res),
              0);
    EXPECT_EQ(res.status, QZ_local_status_ok_c) << faces.size();
    QZ_local_r_f(&res);
    EXPECT_NEAR(Volume(block), k.volume, 1e-4) << faces.size();
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, block), faces_before);
    ExpectValid(block);
  }
  // The retry form: the top edge of the side given its new line outright.
  QZ_tag_t block = 0;
  ASSERT_EQ(QZ_BODY_create_solid_block(20, 20, 10, nullptr, &block), 0);
  Crowned side = CrownSide(block, 0, -1);
  QZ_tag_t top_edge = 0;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, block))
    if (std::fabs(Box(f).coord[2] - 10) < 1e-9) {
      int n = 0;
      QZ_tag_t *common = nullptr;
      ASSERT_EQ(QZ_FACE_find_edges_common(side.face, f, &n, &common), 0);
      ASSERT_EQ(n, 1);
      top_edge = common[0];
      QZ_MEMORY_free(common);
    }
  QZ_LINE_sf_t lsf{{{{-11, 0, 10}}, {{0, 1, 0}}}};
  QZ_tag_t line = 0;
  ASSERT_EQ(QZ_LINE_create(&lsf, &line), 0);
  QZ_FACE_replace_surfs_o_t options{};
  options.o_t_version = 6;
  options.n_edge_data = 1;
  options.edge_data_edges = &top_edge;
  options.edge_data_curves = &line;
  const QZ_logical_t sense = QZ_LOGICAL_true;
  QZ_local_r_t res{};
  ASSERT_EQ(QZ_FACE_replace_surfs_3(1, &side.face, &side.surf, &sense, 1e-8, &options, nullptr, &res), 0);
  EXPECT_EQ(res.status, QZ_local_status_ok_c);
  QZ_local_r_f(&res);
  EXPECT_NEAR(Volume(block), one, 1e-4);
  ExpectValid(block);
  // The older call on the single side, checked.
  block = 0;
  ASSERT_EQ(QZ_BODY_create_solid_block(20, 20, 10, nullptr, &block), 0);
  Crowned c = CrownSide(block, 0, -1);
  int check = 0;
  ASSERT_EQ(QZ_FACE_replace_surfs(1, &c.face, &c.surf, 1e-8, QZ_LOGICAL_true, &check), 0);
  EXPECT_EQ(check, QZ_local_check_ok_c);
  EXPECT_NEAR(Volume(block), one, 1e-4);
  ExpectValid(block);
}

// The developed flat piece of a tray bend whose corner was closed: one end face lies on a swept
// surface (the developed corner curve extruded through the thickness, z 0..2), its neighbour on
// the plane y = -76.8. Both pushed 100 along -y sweep the end profile (4.712389 across) that far;
// the swept face stays on its surface moved along, the neighbours reach out to them.
TEST(FaceTransformTest, AFaceOnASweptSurfaceMovesWithItsPlanarNeighbour) {
  const QZ_tag_t piece = kfix::ReceiveBody(KERNEL_TEST_DATA "/pushed_corner.brep");
  ASSERT_NE(piece, 0);
  const double before = Volume(piece);
  ASSERT_NEAR(before, 1442.12386378, 1e-6);
  const QZ_tag_t swept = FaceOfClass(piece, QZ_CLASS_swept), plane = kbt::FaceAt(piece, 1, -76.8);
  ASSERT_NE(swept, 0);
  ASSERT_NE(plane, 0);
  const QZ_BOX_t swept_was = ktest::Box(swept);
  const QZ_VECTOR_t by{{0, -100, 0}};
  QZ_tag_t t = 0;
  ASSERT_EQ(QZ_TRANSF_create_translation(&by, &t), 0);
  const QZ_tag_t faces[2] = {swept, plane}, transfs[2] = {t, t};
  QZ_FACE_transform_o_t options{};
  options.o_t_version = 5;
  QZ_local_r_t res{};
  ASSERT_EQ(QZ_FACE_transform_2(2, faces, transfs, 1e-6, &options, nullptr, &res), 0);
  EXPECT_EQ(res.status, QZ_local_status_ok_c);
  QZ_local_r_f(&res);
  ExpectValid(piece);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, piece).size(), 8u);
  EXPECT_NEAR(Volume(piece), before + 2 * 100 * (104.71238898038469 - 100), 1e-9);
  int cls = 0;
  ASSERT_EQ(QZ_ENTITY_ask_class(swept, &cls), 0);
  EXPECT_EQ(cls, QZ_CLASS_face);
  QZ_tag_t surf = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(swept, &surf), 0);
  ASSERT_EQ(QZ_ENTITY_ask_class(surf, &cls), 0);
  EXPECT_EQ(cls, QZ_CLASS_swept);
  const QZ_BOX_t swept_now = ktest::Box(swept);
  for (int k : {0, 2, 3, 5}) EXPECT_NEAR(swept_now.coord[k], swept_was.coord[k], 1e-6) << k;
  for (int k : {1, 4}) EXPECT_NEAR(swept_now.coord[k], swept_was.coord[k] - 100, 1e-6) << k;
  EXPECT_EQ(kbt::FaceAt(piece, 1, -176.8), plane);
  QZ_tag_t gone = piece;
  QZ_ENTITY_delete(1, &gone);
}

// Faces moved by one translation keep the curves of the edges between them on their surfaces, and
// an edge's new curve on a swept (extruded) face is found by the ruling through each point: both
// shortcuts give what the general route gives (every intersection and projection made again): the
// same status, volume, faces with their tags and places. Moves of the developed corner piece: the
// swept end face with its planar neighbour (edge between them moved with both), and each alone
// (new curves on the swept face where it meets faces that stay). The general route takes some 150
// ms an edge on the swept face (the projection samples the whole surface for every point).
TEST(FaceTransformTest, MovedFacesGiveWhatTheGeneralRouteGives) {
  struct Move {
    const char *name;
    bool swept, plane;
    double dx, dy;
    int status;
  };
  const Move moves[] = {{"swept and plane along -y", true, true, 0, -100, QZ_local_status_ok_c},
                        {"swept and plane along -y, little", true, true, 0, -0.5, QZ_local_status_ok_c},
                        {"swept alone along -y", true, false, 0, -0.5, QZ_local_status_ok_c},
                        // The plane alone leaves an invalid piece: refused alike.
                        {"plane alone along -y", false, true, 0, -0.5, QZ_local_status_invalid_c}};
  for (const Move &m : moves) {
    SCOPED_TRACE(m.name);
    struct Outcome {
      int status = -1;
      double volume = 0;
      std::vector<QZ_tag_t> faces;
      std::vector<QZ_BOX_t> boxes;
    } got[2];
    for (int general : {0, 1}) {
      ASSERT_EQ(QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false), 0);
      const QZ_tag_t piece = kfix::ReceiveBody(KERNEL_TEST_DATA "/pushed_corner.brep");
      ASSERT_NE(piece, 0);
      const QZ_tag_t swept = FaceOfClass(piece, QZ_CLASS_swept), plane = kbt::FaceAt(piece, 1, -76.8);
      ASSERT_TRUE(swept && plane);
      std::vector<QZ_tag_t> faces;
      if (m.swept) faces.push_back(swept);
      if (m.plane) faces.push_back(plane);
      const QZ_VECTOR_t by{{m.dx, m.dy, 0}};
      QZ_tag_t t = 0;
      ASSERT_EQ(QZ_TRANSF_create_translation(&by, &t), 0);
      const std::vector<QZ_tag_t> transfs(faces.size(), t);
      QZ_FACE_transform_o_t options{};
      options.o_t_version = 5;
      QZ_local_r_t res{};
      ASSERT_EQ(QZ_FACE_transform_2(static_cast<int>(faces.size()), faces.data(), transfs.data(), 1e-6, &options,
                                    nullptr, &res),
                0);
      Outcome &o = got[general];
      o.status = res.status;
      QZ_local_r_f(&res);
      if (o.status == QZ_local_status_ok_c) ExpectValid(piece);
      o.volume = Volume(piece);
      o.faces = Ask(QZ_BODY_ask_faces, piece);
      for (QZ_tag_t f : o.faces) o.boxes.push_back(ktest::Box(f));
      QZ_tag_t gone = piece;
      QZ_ENTITY_delete(1, &gone);
    }
    ASSERT_EQ(QZ_TEST_general_paths_only(QZ_LOGICAL_false), 0);
    EXPECT_EQ(got[0].status, got[1].status);
    EXPECT_EQ(got[0].status, m.status);
    EXPECT_NEAR(got[0].volume, got[1].volume, 1e-9);
    // Tags count on from where the piece was received: the two runs name its faces alike.
    ASSERT_EQ(got[0].faces.size(), got[1].faces.size());
    const QZ_tag_t shift = got[1].faces[0] - got[0].faces[0];
    for (size_t k = 0; k < got[0].faces.size(); ++k) {
      EXPECT_EQ(got[0].faces[k] + shift, got[1].faces[k]) << k;
      for (int c = 0; c < 6; ++c) EXPECT_NEAR(got[0].boxes[k].coord[c], got[1].boxes[k].coord[c], 1e-7) << k << " " << c;
    }
  }
}

// A plate whose top, bottom and end x = 0 are each split in two along y = 5 (the end's split
// line running up z): both end faces put on the plane x = y / 2. The vertices on the split line
// have two faces on one plane each side; they go where the new plane meets the unchanged split
// lines of the top and bottom, at x = 2.5, and the wedge x < y / 2 is gone.
TEST(ReplaceSurfsTest, VerticesBetweenCoplanarFacesFollowTheirUnchangedEdge) {
  for (const bool with_sheet : {false, true}) {
    SCOPED_TRACE(with_sheet ? "replaced with a sheet" : "surfaces replaced");
    const QZ_tag_t plate = kbt::Block(10, 10, 2, 5, 5, 0);
    const QZ_tag_t top = kbt::FaceAt(plate, 2, 2), bottom = kbt::FaceAt(plate, 2, 0), end = kbt::FaceAt(plate, 0, 0);
    ASSERT_NE(end, 0);
    for (const auto &[face, z] : {std::pair{top, 2.0}, std::pair{bottom, 0.0}})
      kbt::Imprint(face, kbt::Line(0, 5, z, 1, 0, 0), 0, 10);
    kbt::Imprint(end, kbt::Line(0, 5, 0, 0, 0, 1), 0, 2);
    const std::vector<QZ_tag_t> ends = kbt::FacesAt(plate, 0, 0);
    ASSERT_EQ(ends.size(), 2u);
    ASSERT_EQ(Ask(QZ_BODY_ask_faces, plate).size(), 9u);
    const double k = 1 / std::sqrt(5.0);
    QZ_PLANE_sf_t sf{{{{0, 0, 0}}, {{-2 * k, k, 0}}, {{k, 2 * k, 0}}}};
    QZ_tag_t plane = 0;
    ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
    if (with_sheet) {
      QZ_tag_t sheet = 0;
      const QZ_UVBOX_t uv{{-20, -20, 20, 20}};
      ASSERT_EQ(QZ_SURF_make_sheet_body(plane, &uv, &sheet), 0);
      QZ_FACE_replace_with_sheet_o_t options{2, 1e-6, QZ_check_fa_fa_no_c, 0};
      QZ_local_r_t res{};
      ASSERT_EQ(QZ_FACE_replace_with_sheet(2, ends.data(), sheet, &options, nullptr, &res), 0);
      EXPECT_EQ(res.status, QZ_local_status_ok_c);
      QZ_local_r_f(&res);
      QZ_ENTITY_delete(1, &sheet);
    } else {
      const QZ_tag_t planes[2] = {plane, plane};
      int check = 0;
      ASSERT_EQ(QZ_FACE_replace_surfs(2, ends.data(), planes, 1e-6, QZ_LOGICAL_true, &check), 0);
      EXPECT_EQ(check, QZ_local_check_ok_c);
    }
    EXPECT_NEAR(Volume(plate), 150, 1e-9);
    ExpectValid(plate);
    int at_split = 0;
    for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, plate)) {
      const QZ_BOX_t b = ktest::Box(v);
      if (std::fabs(b.coord[1] - 5) < 1e-9 && std::fabs(b.coord[0] - 2.5) < 1e-9) ++at_split;
    }
    EXPECT_EQ(at_split, 2);
    QZ_tag_t gone = plate;
    QZ_ENTITY_delete(1, &gone);
  }
}

// A plate x 0..10, y 0..20, z 0..2 whose end y = 0 is split at x = 5; the half x 0..5 is put on a
// vertical quadratic B-surface crossing the plane y = 0 along x = 5, so the edge it shares with the
// planar half is a bounded B-curve. Both halves pushed 100 along -y sweep the end profile (10 x 2)
// that far: exactly 2000 more, the edge between them moved along with them.
TEST(FaceTransformTest, AFaceOnABSurfaceMovesWithItsPlanarNeighbour) {
  std::vector<QZ_tag_t> ends(2);
  const QZ_tag_t plate = kbt::BSurfaceEndPlate(&ends[0], &ends[1]);
  ASSERT_NE(plate, 0);
  ExpectValid(plate);
  const QZ_tag_t shared = smfix::CommonEdge(ends[0], ends[1]);
  ASSERT_NE(shared, 0);
  QZ_tag_t curve = 0;
  ASSERT_EQ(QZ_EDGE_ask_curve(shared, &curve), 0);
  ASSERT_EQ(ktest::ClassOf(curve), QZ_CLASS_bcurve);
  // The bulge adds twice the area between the B-curve and y = 0 over x 0..5: 400 + 1475 / 252.
  const double before = Volume(plate);
  EXPECT_NEAR(before, 102275.0 / 252, 1e-6);  // its edges are intersection fits, to 1e-7
  const QZ_VECTOR_t by{{0, -100, 0}};
  QZ_tag_t t = 0;
  ASSERT_EQ(QZ_TRANSF_create_translation(&by, &t), 0);
  const QZ_tag_t transfs[2] = {t, t};
  QZ_FACE_transform_o_t options{};
  options.o_t_version = 5;
  QZ_local_r_t res{};
  ASSERT_EQ(QZ_FACE_transform_2(2, ends.data(), transfs, 1e-6, &options, nullptr, &res), 0);
  EXPECT_EQ(res.status, QZ_local_status_ok_c);
  QZ_local_r_f(&res);
  ExpectValid(plate);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, plate).size(), 7u);
  EXPECT_NEAR(Volume(plate), before + 2000, 1e-9);
  EXPECT_EQ(ktest::SurfaceClass(ends[0]), QZ_CLASS_bsurf);
  EXPECT_EQ(kbt::FaceAt(plate, 1, -100), ends[1]);
  QZ_tag_t gone = plate;
  QZ_ENTITY_delete(1, &gone);
}

namespace {

// The flange end face of the mitred channel below: planar, on y + z = 58, over x 102..104,
// y 60..78, z -20..-2.
QZ_tag_t MitredFlangeEnd(QZ_tag_t body) {
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
    const QZ_BOX_t b = ktest::Box(f);
    if (std::fabs(b.coord[1] - 60) < 1e-6 && std::fabs(b.coord[4] - 78) < 1e-6 && std::fabs(b.coord[2] + 20) < 1e-6 &&
        std::fabs(b.coord[5] + 2) < 1e-6)
      return f;
  }
  return 0;
}

}  // namespace

// A sheet-metal channel whose flange ends at a bend patch: the flange (x 102..104, below z = -2)
// ends on the plane y + z = 58; above it the patch filling its bend's end runs on to y = 66 and is
// closed underneath by a radial strip on z = -2 (x 102..104, y 60..66 - 2e-5). Moving the end
// face along +y slides its top edge along that strip: the flange's sides x = 102 and x = 104 must
// meet the patch's cylinders over the distance moved, and moved 6 - 2e-5 the strip is swept to
// nothing and goes. The prism the face sweeps, 2 x 18 x d, is added.
TEST(FaceTransformTest, AFlangeEndMovedUnderABendPatchSweepsItsStripAway) {
  for (const double d : {1.0, 6 - 2e-5}) {
    SCOPED_TRACE(d);
    const QZ_tag_t body = kfix::ReceiveBody(KERNEL_TEST_DATA "/mitred_channel_end.brep");
    ASSERT_NE(body, 0);
    const double before = Volume(body);
    ASSERT_NEAR(before, 25423.798502783582, 1e-6);
    const size_t faces = Ask(QZ_BODY_ask_faces, body).size();
    QZ_tag_t end = MitredFlangeEnd(body);
    ASSERT_NE(end, 0);
    const QZ_VECTOR_t by{{0, d, 0}};
    QZ_tag_t t = 0;
    ASSERT_EQ(QZ_TRANSF_create_translation(&by, &t), 0);
    EXPECT_EQ(QZ_FACE_transform(1, &end, &t, 1e-8, QZ_LOGICAL_false), 0);
    ExpectValid(body);
    // The patch's free-form faces are integrated to 1e-9 relative.
    EXPECT_NEAR(Volume(body), before + 36 * d, 1e-9 * before);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, body).size(), d < 6 - 1e-3 ? faces : faces - 1);
    // The face keeps its tag and lies where it was moved to.
    ASSERT_TRUE(kfix::Alive(end));
    const QZ_BOX_t moved = ktest::Box(end);
    EXPECT_NEAR(moved.coord[1], 60 + d, 1e-6);
    EXPECT_NEAR(moved.coord[4], 78 + d, 1e-6);
    QZ_tag_t gone[2] = {body, t};
    QZ_ENTITY_delete(2, gone);
  }
}

namespace {

// The face of the body of the area whose centre is nearest the point (0 when none within 1e-6).
QZ_tag_t FaceByAreaAndCentre(QZ_tag_t body, double area, const std::array<double, 3> &centre) {
  QZ_tag_t best = 0;
  double off = 1e-6;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
    const QZ_TOPOL_eval_mass_props_o_t o{2, QZ_mass_yes_c, QZ_c_of_g_yes_c, QZ_inertia_no_c, QZ_periphery_no_c};
    double amount = 0, mass = 0;
    QZ_VECTOR_t c{};
    if (QZ_TOPOL_eval_mass_props(1, &f, 1.0, &o, &amount, &mass, &c, nullptr, nullptr)) continue;
    const double d = std::fabs(amount - area) + std::hypot(c.coord[0] - centre[0], c.coord[1] - centre[1], c.coord[2] - centre[2]);
    if (d < off) off = d, best = f;
  }
  return best;
}

}  // namespace

// A bend's end faces moved together along the bend's axis, as a corner pushes them beyond the
// part before sectioning it again: every neighbour (the bend's cylinders, the flats) runs along
// the move, but the faces' own surfaces cannot be carried on (a refolded bend's ends on
// B-surfaces beside a plane; an unbent bend's ends on an extruded B-curve, two cylinders and a
// plane). The prism the end's edges would sweep folds over itself where a wrapped relief's edge
// turns back along the axis, so the bend is stretched: it grows by its section 7 pi / 4 (R 3,
// t 1, a quarter turn) per unit moved, the box by the move, it keeps its faces (as many, the ends
// with their tags where they were moved to), and the far end, so moved, sections at the corner
// into two sound pieces.
TEST(FaceTransformTest, ABendsEndFacesMoveTogetherAlongItsAxis) {
  const double section = 7 * std::acos(-1.0) / 4;
  const struct Case {
    const char *name, *file;
    std::vector<std::pair<double, std::array<double, 3>>> faces;  // area and centre
    std::array<double, 3> along;
    std::vector<double> moves;
    double off;           // how far the growth per unit moved may be from the section
    const char *sheet;    // the corner's sheet, sectioning the part moved by the last move
  } cases[] = {
      {"refolded, two B-surfaces and a plane", KERNEL_TEST_DATA "/refolded_bend_end.brep",
       {{3.3904097160467126, {-51.155554642148104, -36.19767009064882, 0.75592320162110915}},
        {1.229796657026254, {-52.590208766508624, -37.402778030197631, 1.6420979949525518}},
        {2.2515122967602781, {-53.285751218866125, -37.799999999999997, 2.9051363517404987}}},
       {0, -1, 0}, {30, 150}, 1e-7, nullptr},
      {"refolded, the far end", KERNEL_TEST_DATA "/refolded_bend_end.brep",
       {{3.3904097160467126, {-51.155554642148104, 36.19767009064882, 0.75592320162110915}},
        {1.229796657026254, {-52.590208766508624, 37.402778030197631, 1.6420979949525518}},
        {2.2515122967602781, {-53.285751218866125, 37.799999999999997, 2.9051363517404987}}},
       {0, 1, 0}, {150}, 1e-7, KERNEL_TEST_DATA "/refolded_relief_corner_sheet.brep"},
      // The same ends on the bend of the next side, far from the origin once moved: measured there
      // by the fixed rule, the bend's volume is 0.009 off, beyond the stretch's bound.
      {"refolded, an end moved far off", KERNEL_TEST_DATA "/refolded_bend_far_end.brep",
       {{2.2515122966798033, {52.799999999999997, -38.28575121885568, 2.9051363517012092}},
        {1.2297966504963675, {52.402778030847244, -37.590208766607788, 1.6420979944232468}},
        {3.3904097160476163, {51.197670090649133, -36.155554642148374, 0.75592320162124882}}},
       {1, 0, 0}, {150}, 1e-7, nullptr},
      {"unbent, a swept B-curve, two cylinders and a plane", KERNEL_TEST_DATA "/unbent_relief_end.brep",
       {{3.3907785511071258, {51.213667349768265, -36.183091236362387, 0.5}},
        {0.7580713211998793, {52.29559488478354, -37.761283883348661, 0.5}},
        {0.44389486595761163, {52.58688690390354, -38.204699364268137, 0.5}},
        {2.2515124430544944, {52.800000000280143, -39.372030922447131, 0.5}}},
       {1, 0, 0}, {150}, 1e-9, nullptr},
  };
  for (const Case &c : cases) {
    for (const double d : c.moves) {
      SCOPED_TRACE(testing::Message() << c.name << ", moved " << d);
      const QZ_tag_t body = kfix::ReceiveBody(c.file);
      ASSERT_NE(body, 0);
      const double before = Volume(body);
      const QZ_BOX_t box = ktest::Box(body);
      const size_t n_faces = Ask(QZ_BODY_ask_faces, body).size();
      std::vector<QZ_tag_t> ends;
      for (const auto &[area, centre] : c.faces) ends.push_back(FaceByAreaAndCentre(body, area, centre));
      ASSERT_EQ(std::count(ends.begin(), ends.end(), 0), 0);
      const QZ_VECTOR_t by{{d * c.along[0], d * c.along[1], d * c.along[2]}};
      QZ_tag_t t = 0;
      ASSERT_EQ(QZ_TRANSF_create_translation(&by, &t), 0);
      const std::vector<QZ_tag_t> transforms(ends.size(), t);
      const QZ_FACE_transform_o_t o{5, QZ_LOGICAL_false, 0, {0, 0, 0, 0}};
      QZ_local_r_t r{};
      ASSERT_EQ(QZ_FACE_transform_2(static_cast<int>(ends.size()), ends.data(), transforms.data(), 1e-6, &o, nullptr, &r),
                0);
      EXPECT_EQ(r.status, QZ_local_status_ok_c);
      ExpectValid(body);
      EXPECT_NEAR((Volume(body) - before) / d, section, c.off);
      EXPECT_EQ(Ask(QZ_BODY_ask_faces, body).size(), n_faces);
      const QZ_BOX_t after = ktest::Box(body);
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(after.coord[k], box.coord[k] + std::min(0.0, by.coord[k]), 1e-6) << k;
        EXPECT_NEAR(after.coord[k + 3], box.coord[k + 3] + std::max(0.0, by.coord[k]), 1e-6) << k;
      }
      for (size_t i = 0; i < ends.size(); ++i) {
        ASSERT_TRUE(kfix::Alive(ends[i]));
        std::array<double, 3> moved = c.faces[i].second;
        for (int k = 0; k < 3; ++k) moved[k] += by.coord[k];
        EXPECT_EQ(FaceByAreaAndCentre(body, c.faces[i].first, moved), ends[i]) << i;
      }
      QZ_local_r_f(&r);
      QZ_tag_t gone[2] = {body, t};
      if (c.sheet) {
        // Its mirror image cut so: 406.826524 behind the sheet (the measure of its swept faces
        // holds to about 3e-5).
        const QZ_tag_t sheet = kfix::ReceiveBody(c.sheet);
        ASSERT_NE(sheet, 0);
        const double whole = Volume(body);
        QZ_BODY_section_o_t so{4, QZ_section_keep_both_c, 0, 0, 0, 21811, 1e-7, 0, 0, 0};
        QZ_section_r_t sr{};
        ASSERT_EQ(QZ_BODY_section_with_sheet_2(body, sheet, &so, nullptr, &sr), 0);
        EXPECT_EQ(sr.status, QZ_section_result_success_c);
        ASSERT_EQ(sr.n_front, 1);
        ASSERT_EQ(sr.n_back, 1);
        ExpectValid(sr.front[0]);
        ExpectValid(sr.back[0]);
        EXPECT_NEAR(Volume(sr.back[0]), 406.826524, 1e-5);
        EXPECT_NEAR(Volume(sr.front[0]) + Volume(sr.back[0]), whole, 1e-9 * whole);
        QZ_ENTITY_delete(1, &sr.front[0]);
        gone[0] = sr.back[0];
        QZ_section_r_f(&sr);
        QZ_ENTITY_delete(1, &sheet);
      }
      QZ_ENTITY_delete(2, gone);
    }
  }
}

// A step: a slab x 0..10, y 0..10, z 0..2 under a block x 0..10, y 0..6, z 2..4, so the slab's top
// shows as a strip y 6..10 beyond the block's end y = 6. Moving that end along +y by d slides it
// over the strip: the sides must run on past the strip's old corner, and at d = 4 the strip is
// swept to nothing and goes. A move across the end with a part along it counts by its part across.
TEST(FaceTransformTest, AnEndMovedOverAStripSweepsItAway) {
  struct Row {
    double dy, dz;
    int fewer_faces;
  };
  for (const Row &row : {Row{2, 0, 0}, Row{4, 0, 1}, Row{4, 3, 1}}) {
    SCOPED_TRACE(testing::Message() << row.dy << " " << row.dz);
    const QZ_tag_t step = kbt::Block(10, 10, 2, 5, 5, 0), upper = kbt::Block(10, 6, 2, 5, 3, 2);
    kbt::Combine(step, upper, QZ_boolean_unite_c);
    ASSERT_NEAR(Volume(step), 320, 1e-9);
    const size_t faces = Ask(QZ_BODY_ask_faces, step).size();
    QZ_tag_t end = 0;
    for (QZ_tag_t f : kbt::FacesAt(step, 1, 6)) end = f;
    ASSERT_NE(end, 0);
    const QZ_VECTOR_t by{{0, row.dy, row.dz}};
    QZ_tag_t t = 0;
    ASSERT_EQ(QZ_TRANSF_create_translation(&by, &t), 0);
    QZ_TOPOL_track_r_t track{};
    QZ_local_r_t res{};
    ASSERT_EQ(QZ_FACE_transform_2(1, &end, &t, 1e-8, nullptr, &track, &res), 0);
    EXPECT_EQ(res.status, QZ_local_status_ok_c);
    EXPECT_EQ(track.n_track_records, 1);
    QZ_TOPOL_track_r_f(&track);
    QZ_local_r_f(&res);
    ExpectValid(step);
    EXPECT_NEAR(Volume(step), 320 + 20 * row.dy, 1e-9);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, step).size(), faces - row.fewer_faces);
    EXPECT_TRUE(kbt::Contains(kbt::FacesAt(step, 1, 6 + row.dy), end));
    const QZ_BOX_t box = ktest::Box(step);
    EXPECT_NEAR(box.coord[4], 10, 1e-9);
    EXPECT_NEAR(box.coord[5], 4, 1e-9);
    QZ_tag_t gone[2] = {step, t};
    QZ_ENTITY_delete(2, gone);
  }
}

}  // namespace local_ops_test
