// A one-face sheet spun by a quarter, a half and a whole turn, and a closed wire cut by a plane:
// what the louver's sections ask of the kernel.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace spin_turns_test {

namespace {

const double kPi = 3.14159265358979323846;

// The strip x in [10, 12], z in [0, 5] in the plane y = 0, spun about the z axis.
TEST(KernelSpinTurns, TheStartFaceStaysAndEachEdgeSweepsItsFace) {
  const struct Case {
    double angle;
    size_t faces;  // the start face, one end face unless closed, and the faces swept
  } cases[] = {{kPi / 2, 6}, {kPi, 6}, {2 * kPi, 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.angle);
    const QZ_VECTOR_t pts[4] = {{{10, 0, 0}}, {{12, 0, 0}}, {{12, 0, 5}}, {{10, 0, 5}}};
    const QZ_BODY_sheet_planar_o_t po{1, {{{0, 0, 0}}, {{0, -1, 0}}}};
    QZ_tag_t strip = 0;
    ASSERT_EQ(QZ_BODY_create_sheet_planar(4, pts, &po, &strip), 0);
    const QZ_tag_t start = kfix::Ask(QZ_BODY_ask_faces, strip)[0];
    const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, strip);
    const QZ_AXIS1_sf_t axis{{{0, 0, 0}}, {{0, 0, 1}}};
    int n = 0, check = 0;
    QZ_tag_t *lat = nullptr, *bas = nullptr;
    ASSERT_EQ(QZ_BODY_spin(strip, &axis, c.angle, QZ_LOGICAL_true, &n, &lat, &bas, &check), 0);
    const std::vector<QZ_tag_t> laterals = kfix::Take(n, lat), bases = kfix::Take(n, bas);
    EXPECT_EQ(check, QZ_local_check_ok_c);
    kfix::ExpectValid(strip);
    EXPECT_EQ(kfix::TypeOf(strip), QZ_BODY_type_solid_c);
    EXPECT_NEAR(kfix::Volume(strip), c.angle / 2 * (144 - 100) * 5, 1e-4);
    const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, strip);
    EXPECT_EQ(faces.size(), c.faces);
    // Each profile edge sweeps one face, the start face keeps its tag unless the turn closes.
    ASSERT_EQ(laterals.size(), 4u);
    for (size_t i = 0; i < laterals.size(); ++i) {
      EXPECT_TRUE(kbt::Contains(edges, bases[i])) << i;
      EXPECT_TRUE(kbt::Contains(faces, laterals[i])) << i;
      for (size_t k = 0; k < i; ++k) EXPECT_NE(laterals[k], laterals[i]);
    }
    if (c.faces == 6) {
      EXPECT_TRUE(kbt::Contains(faces, start));
    }
    QZ_ENTITY_delete(1, &strip);
  }
}

// A strip across the axis would sweep through itself: the check fails and the sheet stays.
TEST(KernelSpinTurns, AStripAcrossTheAxisFailsItsCheckAndStays) {
  const QZ_VECTOR_t pts[4] = {{{-1, 0, 0}}, {{2, 0, 0}}, {{2, 0, 5}}, {{-1, 0, 5}}};
  const QZ_BODY_sheet_planar_o_t po{1, {{{0, 0, 0}}, {{0, -1, 0}}}};
  QZ_tag_t strip = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_planar(4, pts, &po, &strip), 0);
  const QZ_tag_t start = kfix::Ask(QZ_BODY_ask_faces, strip)[0];
  const QZ_AXIS1_sf_t axis{{{0, 0, 0}}, {{0, 0, 1}}};
  int n = 0, check = 0;
  const QZ_error_t e = QZ_BODY_spin(strip, &axis, kPi / 2, QZ_LOGICAL_true, &n, nullptr, nullptr, &check);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(check, QZ_local_check_failed_c);
  EXPECT_EQ(kfix::TypeOf(strip), QZ_BODY_type_sheet_c);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, strip), std::vector<QZ_tag_t>{start});
  EXPECT_NEAR(kbt::Area(strip), 15, 1e-9);
  QZ_ENTITY_delete(1, &strip);
}

// A closed polygon wire cut by a plane across it: one piece on each side.
TEST(KernelSpinTurns, AClosedWireCutByAPlaneLeavesAPieceEachSide) {
  const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {10, 6, 0}, {0, 6, 0}, {0, 0, 0}});
  ASSERT_EQ(kfix::Ask(QZ_BODY_ask_edges, wire).size(), 4u);
  QZ_tag_t plane = 0;
  const QZ_PLANE_sf_t pl{{{{4, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}};  // x = 4, front towards +x
  ASSERT_EQ(QZ_PLANE_create(&pl, &plane), 0);
  const QZ_BODY_section_o_t o{4, QZ_section_keep_both_c, 0, 0, 0, 21811, 1e-5, 0, 0, 0};
  QZ_section_r_t r{};
  ASSERT_EQ(QZ_BODY_section_with_surf(wire, plane, &o, &r), 0);
  EXPECT_EQ(r.status, QZ_section_result_success_c);
  ASSERT_EQ(r.n_front, 1);
  ASSERT_EQ(r.n_back, 1);
  const auto length = [](QZ_tag_t body) {
    double total = 0;
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
      const QZ_BOX_t b = ktest::Box(e);
      total += std::hypot(b.coord[3] - b.coord[0], b.coord[4] - b.coord[1]);
    }
    return total;
  };
  // Behind: x in [0, 4] (4 + 6 + 4); in front: x in [4, 10] (6 + 6 + 6).
  EXPECT_NEAR(length(r.back[0]), 14, 1e-9);
  EXPECT_NEAR(length(r.front[0]), 18, 1e-9);
  for (QZ_tag_t piece : {r.front[0], r.back[0]}) {
    EXPECT_EQ(kfix::TypeOf(piece), QZ_BODY_type_wire_c);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, piece).size(), 3u);
    const QZ_BOX_t b = ktest::Box(piece);
    EXPECT_TRUE(std::fabs(b.coord[0] - 4) < 1e-9 || std::fabs(b.coord[3] - 4) < 1e-9);
  }
  EXPECT_EQ(r.front[0] == wire || r.back[0] == wire, true);  // the target keeps its tag on a piece
  QZ_tag_t all[] = {r.front[0], r.back[0], plane};
  QZ_section_r_f(&r);
  QZ_ENTITY_delete(3, all);
}

// The louver's hood in three pieces, united as the louver unites them: a section (x in [0, 4],
// z in [0, 6] in the plane y = 0, its corner at the origin rounded 1) spun a quarter turn about
// the line x = 4 along z for one end; the section turned with it and swept 10 along x for the
// middle; the end mirrored in x = 9 for the other. The union matches each of the middle's caps
// exactly to the end face it lies on. With A the section's area and M its first moment about the
// axis, the hood holds 10 A + π M (Pappus), caps gone, one valid solid.
TEST(KernelSpinTurns, ThreePiecesMatchedOnTheirCapsUniteIntoOneHood) {
  const double d = 4, h = 6, rho = 1, m = 10;
  const double spandrel = rho * rho * (1 - kPi / 4);
  const double area = d * h - spandrel;
  const double moment = h * d * d / 2 - (spandrel * d - rho * rho * rho * (5.0 / 6 - kPi / 4));
  const QZ_VECTOR_t pts[4] = {{{0, 0, 0}}, {{d, 0, 0}}, {{d, 0, h}}, {{0, 0, h}}};
  const QZ_BODY_sheet_planar_o_t po{1, {{{0, 0, 0}}, {{0, -1, 0}}}};
  QZ_tag_t section = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_planar(4, pts, &po, &section), 0);
  QZ_tag_t corner = 0;
  for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, section)) {
    const QZ_BOX_t b = ktest::Box(v);
    if (std::fabs(b.coord[0]) + std::fabs(b.coord[2]) < 1e-9) corner = v;
  }
  QZ_tag_t round = 0;
  ASSERT_EQ(QZ_VERTEX_make_blend(corner, rho, 1, &round), 0);
  ASSERT_NEAR(kbt::Area(section), area, 1e-9);

  const QZ_AXIS1_sf_t axis{{{d, 0, 0}}, {{0, 0, 1}}};
  QZ_tag_t first = 0, middle = 0, second = 0;
  ASSERT_EQ(QZ_ENTITY_copy(section, &first), 0);
  ASSERT_EQ(QZ_ENTITY_copy(section, &middle), 0);
  int n = 0;
  ASSERT_EQ(QZ_BODY_spin(first, &axis, kPi / 2, QZ_LOGICAL_false, &n, nullptr, nullptr, nullptr), 0);
  EXPECT_NEAR(kfix::Volume(first), kPi / 2 * moment, 1e-9);
  QZ_tag_t turn = 0;
  ASSERT_EQ(QZ_TRANSF_create_rotation(&axis.location, &axis.axis, kPi / 2, &turn), 0);
  ASSERT_EQ(QZ_BODY_transform(middle, turn, 1e-8), 0);
  const QZ_VECTOR_t path{{m, 0, 0}};
  ASSERT_EQ(QZ_BODY_sweep(middle, &path, QZ_LOGICAL_false, &n, nullptr, nullptr, nullptr), 0);
  EXPECT_NEAR(kfix::Volume(middle), m * area, 1e-9);
  ASSERT_EQ(QZ_ENTITY_copy(first, &second), 0);
  const QZ_VECTOR_t mid{{d + m / 2, 0, 0}}, normal{{1, 0, 0}};
  QZ_tag_t mirror = 0;
  ASSERT_EQ(QZ_TRANSF_create_reflection(&mid, &normal, &mirror), 0);
  ASSERT_EQ(QZ_BODY_transform(second, mirror, 1e-8), 0);

  const QZ_tag_t start_cap = kbt::FaceAt(middle, 0, d), end_cap = kbt::FaceAt(middle, 0, d + m);
  const QZ_tag_t first_end = kbt::FaceAt(first, 0, d), second_end = kbt::FaceAt(second, 0, d + m);
  ASSERT_NE(start_cap, 0);
  ASSERT_NE(end_cap, 0);
  ASSERT_NE(first_end, 0);
  ASSERT_NE(second_end, 0);
  const QZ_tag_t top = kbt::FaceAt(middle, 2, h);
  const QZ_boolean_match_region_t regions[2] = {
      {1, {start_cap, first_end}, QZ_boolean_match_exact_c, 1e-8},
      {1, {end_cap, second_end}, QZ_boolean_match_exact_c, 1e-8}};
  const QZ_boolean_matched_region_t matched{1, 2, regions, QZ_LOGICAL_false, 0, QZ_boolean_match_style_basic_c};
  QZ_BODY_boolean_o_t o;
  ASSERT_EQ(QZ_BODY_boolean_o_m(&o), 0);
  o.function = QZ_boolean_unite_c;
  o.matched_region = &matched;
  const QZ_tag_t tools[2] = {first, second};
  QZ_boolean_r_t r{};
  ASSERT_EQ(QZ_BODY_boolean_2(middle, 2, tools, &o, nullptr, &r), 0);
  EXPECT_EQ(r.result, QZ_boolean_result_success_c);
  ASSERT_EQ(r.n_bodies, 1);
  EXPECT_EQ(r.bodies[0], middle);
  QZ_boolean_r_f(&r);
  kfix::ExpectValid(middle);
  EXPECT_EQ(kfix::SolidRegions(middle), 1);
  EXPECT_NEAR(kfix::Volume(middle), m * area + kPi * moment, 1e-9);
  EXPECT_TRUE(kbt::FacesAt(middle, 0, d).empty());
  EXPECT_TRUE(kbt::FacesAt(middle, 0, d + m).empty());
  EXPECT_TRUE(kbt::Contains(kfix::Ask(QZ_BODY_ask_faces, middle), top));
  QZ_tag_t all[] = {middle, section, turn, mirror};
  QZ_ENTITY_delete(4, all);
}

}  // namespace

}  // namespace spin_turns_test
