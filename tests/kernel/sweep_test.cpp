// Sweeps along vectors, spins and extrusions: shape by measurement, lateral faces traced to the
// profile edges that made them, caps, and the refusals.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "kernel_fixtures.h"

namespace sweep_test {

namespace {

using kfix::Ask;
using kfix::Take;
using kfix::Volume;
using ktest::Box;
using kfix::ExpectValid;

// Edges x and y long. A failed creation is recorded but doesn't stop the test, so the caller then
// gets tag 0.
QZ_tag_t Rectangle(double x, double y) {
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(x, y, nullptr, &sheet), 0);
  return sheet;
}

// Two steps, because the class wanted is that of the surface under the face, not of the face
// itself.
int SurfClass(QZ_tag_t face) {
  QZ_tag_t surf = 0;
  QZ_class_t c = 0;
  EXPECT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
  EXPECT_EQ(QZ_ENTITY_ask_class(surf, &c), 0);
  return c;
}

// laterals and bases run in parallel: bases[i] is the profile edge that laterals[i] grew from.
struct Sweep {
  std::vector<QZ_tag_t> laterals, bases;
  int check = 0;
};

// Sweeps the body in place: the tag passed in names the swept result afterwards, so whatever a
// test needs to know of the profile must be read before this call. The check is asked for and its
// verdict handed back rather than judged here; only the call's status is expected to be 0.
Sweep DoSweep(QZ_tag_t body, QZ_VECTOR_t v) {
  Sweep out;
  int n = 0;
  QZ_tag_t *lat = nullptr, *bas = nullptr;
  EXPECT_EQ(QZ_BODY_sweep(body, &v, QZ_LOGICAL_true, &n, &lat, &bas, &out.check), 0);
  out.laterals = Take(n, lat);
  out.bases = Take(n, bas);
  return out;
}

TEST(SweepTest, RectangleSweptIntoPlate) {
  QZ_tag_t sheet = Rectangle(10, 4);
  // Read before the sweep, since the same tag is a solid of six faces afterwards and the profile's
  // own face and edges could no longer be told from the new ones.
  std::vector<QZ_tag_t> profile_faces = Ask(QZ_BODY_ask_faces, sheet);
  std::vector<QZ_tag_t> profile_edges = Ask(QZ_BODY_ask_edges, sheet);
  ASSERT_EQ(profile_faces.size(), 1u);
  Sweep sw = DoSweep(sheet, QZ_VECTOR_t{{0, 0, 2}});
  EXPECT_EQ(sw.check, QZ_local_check_ok_c);
  int type = 0;
  ASSERT_EQ(QZ_BODY_ask_type(sheet, &type), 0);
  EXPECT_EQ(type, QZ_BODY_type_solid_c);
  // 10 x 4 swept by 2 gives 80.
  EXPECT_NEAR(Volume(sheet), 80.0, 1e-6);
  std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, sheet);
  // The kept profile face, four sides and the end cap.
  EXPECT_EQ(faces.size(), 6u);
  ExpectValid(sheet);

  // One lateral face per profile edge, each touching the edge it grew from.
  ASSERT_EQ(sw.laterals.size(), 4u);
  // Compared as sets because the order of the sides isn't fixed; the loop below then checks the
  // pairing by index, which the sets can't show.
  EXPECT_EQ(std::set<QZ_tag_t>(sw.bases.begin(), sw.bases.end()),
            std::set<QZ_tag_t>(profile_edges.begin(), profile_edges.end()));
  for (size_t i = 0; i < sw.laterals.size(); ++i) {
    std::vector<QZ_tag_t> lat_edges = Ask(QZ_FACE_ask_edges, sw.laterals[i]);
    EXPECT_NE(std::find(lat_edges.begin(), lat_edges.end(), sw.bases[i]), lat_edges.end());
  }
  // Start cap: the profile face keeps its tag and faces down; the end cap is the one left.
  QZ_tag_t start = profile_faces[0];
  // What remains after taking away the profile face and the sides; exactly one face must be left
  // for it to be the end cap.
  std::vector<QZ_tag_t> rest;
  for (QZ_tag_t f : faces)
    if (f != start && std::find(sw.laterals.begin(), sw.laterals.end(), f) == sw.laterals.end()) rest.push_back(f);
  ASSERT_EQ(rest.size(), 1u);
  // Boxes hold the low x, y, z and then the high x, y, z. The start cap's highest z is 0 and the
  // end cap's lowest z is 2, which places the two flat caps at opposite ends of the path.
  QZ_BOX_t sbox{}, ebox{};
  ASSERT_EQ(QZ_TOPOL_find_box(start, &sbox), 0);
  ASSERT_EQ(QZ_TOPOL_find_box(rest[0], &ebox), 0);
  EXPECT_NEAR(sbox.coord[5], 0.0, 1e-6);
  EXPECT_NEAR(ebox.coord[2], 2.0, 1e-6);
}

TEST(SweepTest, WireSweptIntoSheet) {
  QZ_LINE_sf_t lsf{{{{0, 0, 0}}, {{1, 0, 0}}}};
  QZ_tag_t line = 0, wire = 0;
  ASSERT_EQ(QZ_LINE_create(&lsf, &line), 0);
  // The line's direction has unit length, so the parameters 0 to 5 cut a piece 5 long; swept by 3
  // square to itself it covers 15.
  QZ_INTERVAL_t iv{{0, 5}};
  ASSERT_EQ(QZ_CURVE_make_wire_body(1, &line, &iv, &wire), 0);
  Sweep sw = DoSweep(wire, QZ_VECTOR_t{{0, 3, 0}});
  int type = 0;
  ASSERT_EQ(QZ_BODY_ask_type(wire, &type), 0);
  EXPECT_EQ(type, QZ_BODY_type_sheet_c);
  ASSERT_EQ(sw.laterals.size(), 1u);
  double area = 0;
  // Mass, centre of gravity, inertia and periphery are all switched off, so their outputs can be
  // null; the amount that is left is the area, as the entity measured is a face.
  QZ_TOPOL_eval_mass_props_o_t o{2, QZ_mass_no_c, QZ_c_of_g_no_c, QZ_inertia_no_c, QZ_periphery_no_c};
  ASSERT_EQ(QZ_TOPOL_eval_mass_props(1, &sw.laterals[0], 1.0, &o, &area, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_NEAR(area, 15.0, 1e-6);
}

// The same sheet is refused first and swept last, so the final call also shows that the refused
// zero path left it fit to sweep. The box is refused for being a solid already.
TEST(SweepTest, RefusesBadArguments) {
  QZ_tag_t sheet = Rectangle(2, 2);
  QZ_VECTOR_t zero{{0, 0, 0}};
  int n = 0, check = 0;
  EXPECT_EQ(QZ_BODY_sweep(sheet, &zero, QZ_LOGICAL_true, &n, nullptr, nullptr, &check), QZ_ERROR_bad_argument);
  QZ_tag_t box = kfix::MakeBox();
  QZ_VECTOR_t up{{0, 0, 1}};
  EXPECT_EQ(QZ_BODY_sweep(box, &up, QZ_LOGICAL_true, &n, nullptr, nullptr, &check), QZ_ERROR_bad_body_type);
  EXPECT_EQ(QZ_BODY_sweep(0, &up, QZ_LOGICAL_true, &n, nullptr, nullptr, &check), QZ_ERROR_not_an_entity);
  // Without a local check the answer says so.
  ASSERT_EQ(QZ_BODY_sweep(sheet, &up, QZ_LOGICAL_false, &n, nullptr, nullptr, &check), 0);
  EXPECT_EQ(check, QZ_local_check_no_c);
  // The count of sides comes back even when the arrays of sides and edges aren't asked for.
  EXPECT_EQ(n, 4);
}

// The failure is armed by function name for the next sweep, whose arguments are otherwise good.
// The profile must come through untouched: the same face tags in the same order, and still a
// sheet.
TEST(SweepTest, FailedKernelCallLeavesTheProfile) {
  QZ_tag_t sheet = Rectangle(2, 2);
  std::vector<QZ_tag_t> before = Ask(QZ_BODY_ask_faces, sheet);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_sweep", QZ_ERROR_modelling_failure), 0);
  QZ_VECTOR_t up{{0, 0, 1}};
  int n = 0, check = 0;
  EXPECT_EQ(QZ_BODY_sweep(sheet, &up, QZ_LOGICAL_true, &n, nullptr, nullptr, &check), QZ_ERROR_modelling_failure);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, sheet), before);
  int type = 0;
  ASSERT_EQ(QZ_BODY_ask_type(sheet, &type), 0);
  EXPECT_EQ(type, QZ_BODY_type_sheet_c);
}

// A strip in the xz plane from x = 10 to 12, spun a quarter turn about z: the solid has two
// cylinders of radii 10 and 12 and volume (pi/4)(12^2 - 10^2) * height.
struct FaceSweep {
  // Holds the call's status, 0 for success; -1 until DoFaceSweep stores it.
  QZ_error_t code = -1;
  std::vector<QZ_tag_t> laterals, bases;
  int check = 0;
};
// Unlike DoSweep it returns the status instead of expecting 0, so the refusal test can use it too.
// The count and pointers start at 0 and null, which gives empty lists when a refused call leaves
// them alone. The face's body is changed in place.
FaceSweep DoFaceSweep(QZ_tag_t face, QZ_VECTOR_t v) {
  FaceSweep out;
  int n = 0;
  QZ_tag_t *lat = nullptr, *bas = nullptr;
  out.code = QZ_FACE_sweep(1, &face, &v, QZ_LOGICAL_true, &n, &lat, &bas, &out.check);
  out.laterals = Take(n, lat);
  out.bases = Take(n, bas);
  return out;
}

// One face of the 10 x 20 x 30 box swept out of it, along its normal or aslant, and into it.
TEST(FaceSweepTest, FaceMovesAndTheBodyGrowsOrShrinksByItsPrism) {
  // Each row names a face by the axis it is square to and its place on that axis, and moved_to is
  // that place plus the path's part along the axis. Only that part changes the 6000 of the box:
  // the top is 10 x 20, so both (0, 0, 5) and (3, 0, 5) add 200 x 5 = 1000, while the 20 x 30 side
  // moved by 2 adds 1200.
  const struct Case {
    int axis;
    double at;
    QZ_VECTOR_t path;
    double volume, moved_to;
    size_t laterals;
  } cases[] = {
      {2, 30, {{0, 0, 5}}, 7000, 35, 4},
      {2, 30, {{3, 0, 5}}, 7000, 35, 4},
      {0, 5, {{2, 0, 0}}, 7200, 7, 4},
      {2, 30, {{0, 0, -5}}, 5000, 25, 0},  // the prism's sides lie in the box's sides
  };
  for (const Case &c : cases) {
    const QZ_tag_t box = kfix::MakeBox();
    const QZ_tag_t face = kbt::FaceAt(box, c.axis, c.at);
    // Taken before the sweep, because the bases are edges of the face in its old place and the
    // face has moved on afterwards.
    const std::vector<QZ_tag_t> edges = Ask(QZ_FACE_ask_edges, face);
    FaceSweep s = DoFaceSweep(face, c.path);
    ASSERT_EQ(s.code, 0);
    EXPECT_EQ(s.check, QZ_local_check_ok_c);
    ExpectValid(box);
    EXPECT_NEAR(Volume(box), c.volume, 1e-6);
    EXPECT_EQ(kbt::FaceAt(box, c.axis, c.moved_to), face);  // the face keeps its tag in its new place
    ASSERT_EQ(s.laterals.size(), c.laterals);
    ASSERT_EQ(s.bases.size(), c.laterals);
    for (size_t i = 0; i < s.laterals.size(); ++i) {
      EXPECT_TRUE(kbt::Contains(edges, s.bases[i]));
      EXPECT_TRUE(kbt::Contains(Ask(QZ_FACE_ask_edges, s.laterals[i]), s.bases[i]));
      // A parallelogram: the edge's length times the path's reach square to the edge.
      const QZ_BOX_t b = Box(s.bases[i]);
      // The box's edges run along the axes, so the diagonal of an edge's box is the edge itself,
      // up to direction. A slanting edge would lose the signs of its components here.
      const double d[3] = {b.coord[3] - b.coord[0], b.coord[4] - b.coord[1], b.coord[5] - b.coord[2]};
      const double length = std::hypot(d[0], d[1], d[2]);
      const double *p = c.path.coord;
      // The length of the cross product of path and edge, which is the parallelogram's area. For
      // the path (3, 0, 5), an edge of 20 along y gives (-100, 0, 60), about 116.6, and an edge of
      // 10 along x gives 50.
      const double across = std::hypot(p[1] * d[2] - p[2] * d[1], p[2] * d[0] - p[0] * d[2], p[0] * d[1] - p[1] * d[0]);
      EXPECT_NEAR(kbt::Area(s.laterals[i]), across, 1e-5) << i << " of length " << length;
    }
    QZ_ENTITY_delete(1, &box);
  }
}

// The calls on the box's faces share one box, and its volume and face count are checked at the
// end, so a refusal that had altered it would show there.
TEST(FaceSweepTest, RefusesBadArguments) {
  const QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t top = kbt::FaceAt(box, 2, 30);
  const double nan = std::nan("");
  EXPECT_EQ(DoFaceSweep(top, {{nan, 0, 1}}).code, QZ_ERROR_bad_argument);
  EXPECT_EQ(DoFaceSweep(top, {{0, 0, 0}}).code, QZ_ERROR_bad_argument);
  EXPECT_EQ(DoFaceSweep(top, {{1, 0, 0}}).code, QZ_ERROR_bad_argument);  // in the face's plane
  EXPECT_EQ(DoFaceSweep(999, {{0, 0, 1}}).code, QZ_ERROR_not_an_entity);
  EXPECT_EQ(DoFaceSweep(box, {{0, 0, 1}}).code, QZ_ERROR_wrong_class);
  const QZ_tag_t sheet = Rectangle(4, 4);
  // A good path, but the face belongs to a sheet body, not a solid.
  EXPECT_EQ(DoFaceSweep(Ask(QZ_BODY_ask_faces, sheet)[0], {{0, 0, 1}}).code, QZ_ERROR_bad_argument);
  const QZ_tag_t two[] = {top, kbt::FaceAt(box, 2, 0)};
  const QZ_VECTOR_t up{{0, 0, 1}};
  int n = 0;
  // Two faces at once are turned down as not implemented, whereas a count of zero is a bad
  // argument even with a good array behind it.
  EXPECT_EQ(QZ_FACE_sweep(2, two, &up, QZ_LOGICAL_true, &n, nullptr, nullptr, nullptr), QZ_ERROR_not_implemented);
  EXPECT_EQ(QZ_FACE_sweep(0, two, &up, QZ_LOGICAL_true, &n, nullptr, nullptr, nullptr), QZ_ERROR_bad_argument);
  EXPECT_NEAR(Volume(box), 6000, 1e-6);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, box).size(), 6u);
}

TEST(SpinTest, StripSpunQuarterTurn) {
  QZ_VECTOR_t pts[4] = {{{10, 0, 0}}, {{12, 0, 0}}, {{12, 0, 5}}, {{10, 0, 5}}};
  // The plane's normal is -y because the points run along +x and then +z, which is anticlockwise
  // seen from -y.
  QZ_BODY_sheet_planar_o_t po{1, {{{0, 0, 0}}, {{0, -1, 0}}}};
  QZ_tag_t strip = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_planar(4, pts, &po, &strip), 0);
  QZ_AXIS1_sf_t axis{{{0, 0, 0}}, {{0, 0, 1}}};
  int n = 0, check = 0;
  QZ_tag_t *lat = nullptr, *bas = nullptr;
  ASSERT_EQ(QZ_BODY_spin(strip, &axis, M_PI / 2, QZ_LOGICAL_true, &n, &lat, &bas, &check), 0);
  std::vector<QZ_tag_t> laterals = Take(n, lat);
  Take(n, bas);
  EXPECT_EQ(check, QZ_local_check_ok_c);
  // One face per edge of the strip: the two upright edges sweep the cylinders, the two level ones
  // flat ring sectors at z = 0 and z = 5. The two caps bring the body to six faces.
  EXPECT_EQ(laterals.size(), 4u);
  EXPECT_NEAR(Volume(strip), M_PI / 4 * (144 - 100) * 5, 1e-5);
  ExpectValid(strip);
  std::vector<double> radii;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, strip)) {
    if (SurfClass(f) != QZ_CLASS_cyl) continue;
    QZ_tag_t surf = 0;
    QZ_CYL_sf_t cyl{};
    ASSERT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
    ASSERT_EQ(QZ_CYL_ask(surf, &cyl), 0);
    radii.push_back(cyl.radius);
  }
  // Sorted so that the order in which the body lists its faces doesn't matter.
  std::sort(radii.begin(), radii.end());
  ASSERT_EQ(radii.size(), 2u);
  EXPECT_NEAR(radii[0], 10, 1e-9);
  EXPECT_NEAR(radii[1], 12, 1e-9);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, strip).size(), 6u);
}

// A full turn closes on itself: no caps remain, only the faces swept from the edges.
TEST(SpinTest, FullTurnLeavesNoCaps) {
  QZ_VECTOR_t pts[4] = {{{10, 0, 0}}, {{12, 0, 0}}, {{12, 0, 5}}, {{10, 0, 5}}};
  QZ_BODY_sheet_planar_o_t po{1, {{{0, 0, 0}}, {{0, -1, 0}}}};
  // Just short of a full turn must still count as open: 1e-6 of angle leaves a gap about 1.2e-5
  // wide at radius 12, and both caps stay. A new strip is made for each angle because the spin
  // turns the sheet itself into the solid.
  for (double angle : {2 * M_PI, 2 * M_PI - 1e-6}) {
    QZ_tag_t strip = 0;
    ASSERT_EQ(QZ_BODY_create_sheet_planar(4, pts, &po, &strip), 0);
    QZ_AXIS1_sf_t axis{{{0, 0, 0}}, {{0, 0, 1}}};
    int n = 0, check = 0;
    ASSERT_EQ(QZ_BODY_spin(strip, &axis, angle, QZ_LOGICAL_true, &n, nullptr, nullptr, &check), 0);
    // Exact comparison works here, as the angle is the very value of the same expression in the
    // list above.
    const bool full = angle == 2 * M_PI;
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, strip).size(), full ? 4u : 6u) << angle;
    EXPECT_NEAR(Volume(strip), angle / 2 * (144 - 100) * 5, 1e-4);
    ExpectValid(strip);
  }
}

TEST(ExtrudeTest, BoundsBothWaysMakeANewBody) {
  QZ_tag_t sheet = Rectangle(4, 3);
  QZ_tag_t face = Ask(QZ_BODY_ask_faces, sheet)[0];
  QZ_VECTOR_t up{{0, 0, 1}};
  // The first bound lies 5 against the path and the second 5 along it, so the prism runs from z =
  // -5 to z = 5 and holds 4 x 3 x 10 = 120.
  QZ_BODY_extrude_o_t o{1, {QZ_bound_type_distance_c, QZ_LOGICAL_false, 5.0},
                        {QZ_bound_type_distance_c, QZ_LOGICAL_true, 5.0}};
  QZ_tag_t prism = 0;
  QZ_TOPOL_track_r_t track{};
  QZ_local_r_t res{};
  ASSERT_EQ(QZ_BODY_extrude(sheet, &up, &o, &prism, &track, &res), 0);
  EXPECT_EQ(res.status, QZ_local_status_ok_c);
  EXPECT_NE(prism, sheet);
  EXPECT_NEAR(Volume(prism), 120.0, 1e-6);
  QZ_BOX_t box{};
  ASSERT_EQ(QZ_TOPOL_find_box(prism, &box), 0);
  EXPECT_NEAR(box.coord[2], -5, 1e-6);
  EXPECT_NEAR(box.coord[5], 5, 1e-6);
  ExpectValid(prism);
  // The profile stays a sheet; the tracking names the caps of its face and a face per edge.
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, sheet).size(), 1u);
  // The record whose original is the profile face yields the caps, and the products of the
  // remaining records are added up as sides.
  int edges = 0, caps = 0;
  for (int i = 0; i < track.n_track_records; ++i) {
    const QZ_TOPOL_track_record_t &r = track.track_records[i];
    EXPECT_EQ(r.track, QZ_TOPOL_track_derive_c);
    if (r.original_topols[0] == face) caps = r.n_product_topols;
    else edges += r.n_product_topols;
  }
  EXPECT_EQ(caps, 2);
  EXPECT_EQ(edges, 4);
  QZ_TOPOL_track_r_f(&track);
  QZ_local_r_f(&res);
  // Both bounds now lie 5 behind the profile, so the prism would have no height.
  o.end_bound.forward = QZ_LOGICAL_false;
  EXPECT_EQ(QZ_BODY_extrude(sheet, &up, &o, &prism, nullptr, nullptr), QZ_ERROR_bad_size);
}

TEST(CurveSweepTest, LineSweepsIntoPlaneThroughIt) {
  QZ_LINE_sf_t lsf{{{{1, 2, 3}}, {{1, 0, 0}}}};
  QZ_tag_t line = 0, surf = 0;
  ASSERT_EQ(QZ_LINE_create(&lsf, &line), 0);
  QZ_VECTOR_t down{{0, 0, -1}};
  ASSERT_EQ(QZ_CURVE_sweep(line, &down, &surf), 0);
  QZ_PLANE_sf_t pl{};
  ASSERT_EQ(QZ_PLANE_ask(surf, &pl), 0);
  // The plane holds the x and z directions, so its normal is along y, but either sign will do. Of
  // its location only y is fixed, at the line's 2; x and z may be anywhere in the plane.
  EXPECT_NEAR(std::fabs(pl.basis_set.axis.coord[1]), 1.0, 1e-12);
  EXPECT_NEAR(pl.basis_set.location.coord[1], 2.0, 1e-12);
  QZ_CIRCLE_sf_t csf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 2.0};
  QZ_tag_t circle = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&csf, &circle), 0);
  ASSERT_EQ(QZ_CURVE_sweep(circle, &down, &surf), 0);
  QZ_class_t c = 0;
  ASSERT_EQ(QZ_ENTITY_ask_class(surf, &c), 0);
  // Although the circle is swept along its own axis, the result is a swept surface and not a
  // cylinder.
  EXPECT_EQ(c, QZ_CLASS_swept);
  QZ_VECTOR_t along{{1, 0, 0}};
  // A line moved along itself covers no surface.
  EXPECT_EQ(QZ_CURVE_sweep(line, &along, &surf), QZ_ERROR_bad_argument);
}

}  // namespace

}  // namespace sweep_test
