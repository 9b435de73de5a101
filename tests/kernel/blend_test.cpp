// Edge blends recorded on edges and made all at once: removed volume by measurement, the blend
// faces traced to their edges and the faces they run between, faults that leave the body, and
// the recognition and removal of blend faces.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "kernel_fixtures.h"

namespace blend_test {

using namespace ktest;
using kfix::ExpectValid;

namespace {

using kbt::FaceAt;
using kfix::Alive;
using kfix::Ask;
using kfix::Take;
using kfix::Volume;

constexpr double kPi = 3.14159265358979323846;

QZ_tag_t CommonEdge(QZ_tag_t f1, QZ_tag_t f2) {
  int n = 0;
  QZ_tag_t *edges = nullptr;
  EXPECT_EQ(QZ_FACE_find_edges_common(f1, f2, &n, &edges), 0);
  std::vector<QZ_tag_t> e = Take(n, edges);
  return e.empty() ? 0 : e[0];
}

struct Fix {
  int code = -1, fault = 0;
  QZ_tag_t fault_edge = 0;
  std::vector<QZ_tag_t> blends, topols;
  std::vector<std::vector<QZ_tag_t>> unders;
};

Fix FixBlends(QZ_tag_t body, const QZ_BODY_fix_blends_o_t *options = nullptr) {
  Fix f;
  int n = 0;
  QZ_tag_t *blends = nullptr, *topols = nullptr, fault_topol = 0;
  QZ_FACE_array_t *unders = nullptr;
  f.code = QZ_BODY_fix_blends(body, options, &n, &blends, &unders, &topols, &f.fault, &f.fault_edge, &fault_topol);
  for (int i = 0; i < n && unders; ++i) f.unders.emplace_back(unders[i].array, unders[i].array + unders[i].length);
  QZ_FACE_array_f(n, unders);
  f.blends = Take(n, blends);
  f.topols = Take(n, topols);
  return f;
}

// The 10 x 20 x 30 box: its top (z = 30) and side (x = 5) and the 20 long edge between them.
struct BoxEdge {
  QZ_tag_t body, top, side, edge;
};
BoxEdge MakeBoxEdge() {
  BoxEdge b;
  b.body = kfix::MakeBox();
  b.top = FaceAt(b.body, 2, 30);
  b.side = FaceAt(b.body, 0, 5);
  b.edge = CommonEdge(b.top, b.side);
  return b;
}

QZ_error_t SetConstant(QZ_tag_t edge, double r) {
  int n = 0;
  QZ_tag_t *done = nullptr;
  QZ_error_t e = QZ_EDGE_set_blend_constant(1, &edge, r, nullptr, &n, &done);
  QZ_MEMORY_free(done);
  return e;
}

TEST(BlendTest, OneEdgeRoundsAndChamfersByVolume) {
  enum Kind { kRound, kChamfer };
  const struct Case {
    Kind kind;
    double a, b;
    bool range1_on_side;
    double removed;
  } cases[] = {
      {kRound, 2, 2, false, (4 - kPi) * 20},
      {kChamfer, 2, 2, false, 0.5 * 2 * 2 * 20},
      {kChamfer, 1, 3, true, 0.5 * 1 * 3 * 20},
  };
  for (const Case &c : cases) {
    BoxEdge b = MakeBoxEdge();
    int n = 0;
    QZ_tag_t *done = nullptr;
    if (c.kind == kRound) {
      ASSERT_EQ(QZ_EDGE_set_blend_constant(1, &b.edge, c.a, nullptr, &n, &done), 0);
    } else {
      QZ_tag_t on = c.range1_on_side ? b.side : b.top;
      ASSERT_EQ(QZ_EDGE_set_blend_chamfer(1, &b.edge, c.a, c.b, &on, nullptr, &n, &done), 0);
    }
    EXPECT_EQ(Take(n, done), std::vector<QZ_tag_t>{b.edge});
    Fix f = FixBlends(b.body);
    ASSERT_EQ(f.code, 0);
    EXPECT_EQ(f.fault, QZ_blend_fault_no_fault_c);
    ExpectValid(b.body);
    EXPECT_NEAR(Volume(b.body), 6000 - c.removed, 1e-4);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, b.body).size(), 7u);
    ASSERT_EQ(f.blends.size(), 1u);
    EXPECT_EQ(f.topols[0], b.edge);
    EXPECT_FALSE(Alive(b.edge));
    std::vector<QZ_tag_t> unders = f.unders[0];
    std::sort(unders.begin(), unders.end());
    EXPECT_EQ(unders, (std::vector<QZ_tag_t>{std::min(b.top, b.side), std::max(b.top, b.side)}));
    // The blend face spans the ranges: range 1 on the chosen face, range 2 on the other.
    QZ_BOX_t box = Box(f.blends[0]);
    const double on_side = c.kind == kRound ? c.a : (c.range1_on_side ? c.a : c.b);
    const double on_top = c.kind == kRound ? c.a : (c.range1_on_side ? c.b : c.a);
    EXPECT_NEAR(box.coord[0], 5 - on_top, 1e-6);
    EXPECT_NEAR(box.coord[2], 30 - on_side, 1e-6);
    QZ_ENTITY_delete(1, &b.body);
  }
}

// With the separate token each blend face comes in a sheet of its own and the body is untouched.
TEST(BlendTest, SeparateBlendsLeaveTheBodyAndHandOutSheets) {
  QZ_BODY_fix_blends_o_t options{};
  options.o_t_version = 22;
  options.tokens_3[2] = QZ_fix_blends_separate_c;
  const struct Case {
    int armed_edges;  // the test hook's edge count for the first blend face; 0: not armed
    size_t edges;
    double area;
  } cases[] = {{0, 4, 20 * kPi}, {3, 3, -1}, {5, 5, 20 * kPi}};
  for (const Case &c : cases) {
    BoxEdge b = MakeBoxEdge();
    ASSERT_EQ(SetConstant(b.edge, 2), 0);
    const size_t n_edges = Ask(QZ_BODY_ask_edges, b.body).size();
    if (c.armed_edges) {
      ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_fix_blends:blend_edges", c.armed_edges), 0);
    }
    Fix f = FixBlends(b.body, &options);
    ASSERT_EQ(f.code, 0);
    EXPECT_EQ(f.fault, QZ_blend_fault_no_fault_c);
    EXPECT_NEAR(Volume(b.body), 6000, 1e-6);
    EXPECT_EQ(Ask(QZ_BODY_ask_edges, b.body).size(), n_edges);
    ASSERT_EQ(f.blends.size(), 1u);
    EXPECT_EQ(f.topols[0], b.edge);
    EXPECT_TRUE(Alive(b.edge));
    std::vector<QZ_tag_t> unders = f.unders[0];
    std::sort(unders.begin(), unders.end());
    EXPECT_EQ(unders, (std::vector<QZ_tag_t>{std::min(b.top, b.side), std::max(b.top, b.side)}));
    QZ_tag_t sheet = 0;
    ASSERT_EQ(QZ_FACE_ask_body(f.blends[0], &sheet), 0);
    EXPECT_NE(sheet, b.body);
    EXPECT_EQ(kfix::TypeOf(sheet), QZ_BODY_type_sheet_c);
    EXPECT_EQ(Ask(QZ_FACE_ask_edges, f.blends[0]).size(), c.edges);
    // A quarter cylinder of radius 2 along the 20 long edge (the triangle covers less).
    if (c.area > 0) EXPECT_NEAR(kbt::Area(f.blends[0]), c.area, 1e-4);
    else EXPECT_LT(kbt::Area(f.blends[0]), 20 * kPi - 1);
    // The blend stays recorded: fixing it in place still works.
    Fix in_place = FixBlends(b.body);
    ASSERT_EQ(in_place.code, 0);
    EXPECT_NEAR(Volume(b.body), 6000 - (4 - kPi) * 20, 1e-4);
    QZ_ENTITY_delete(1, &b.body);
  }
  QZ_TEST_clear_failures();
}

TEST(BlendTest, CornerOfThreeRoundsMakesAPatchOnThreeFaces) {
  QZ_tag_t box = kfix::MakeBox();
  QZ_tag_t top = FaceAt(box, 2, 30), side = FaceAt(box, 0, 5), back = FaceAt(box, 1, 10);
  const QZ_tag_t edges[] = {CommonEdge(top, side), CommonEdge(top, back), CommonEdge(side, back)};
  int n = 0;
  QZ_tag_t *done = nullptr;
  ASSERT_EQ(QZ_EDGE_set_blend_constant(3, edges, 1.0, nullptr, &n, &done), 0);
  EXPECT_EQ(Take(n, done).size(), 3u);
  Fix f = FixBlends(box);
  ASSERT_EQ(f.code, 0);
  ASSERT_EQ(f.fault, QZ_blend_fault_no_fault_c);
  ExpectValid(box);
  EXPECT_EQ(f.blends.size(), 4u);
  int patches = 0;
  for (size_t i = 0; i < f.blends.size(); ++i)
    if (f.unders[i].size() >= 3) {
      ++patches;
      std::vector<QZ_tag_t> u = f.unders[i];
      for (QZ_tag_t face : {top, side, back}) EXPECT_NE(std::find(u.begin(), u.end(), face), u.end());
    } else {
      EXPECT_NE(std::find(std::begin(edges), std::end(edges), f.topols[i]), std::end(edges));
    }
  EXPECT_EQ(patches, 1);
  // Three quarter-round edges less the overlap at the corner, plus the corner's sphere eighth.
  const double edge_cut = (1 - kPi / 4);
  const double expected = 6000 - edge_cut * (19 + 9 + 29) - (1 - kPi / 6);
  EXPECT_NEAR(Volume(box), expected, 1e-3);
  QZ_ENTITY_delete(1, &box);
}

// The box's upright edge at x 5, y 10 rounded first (r 3) leaves the top's edges along x 5 and
// y 10 running on tangentially round the quarter circle. A round of the one along y 10 rolls on
// round the circle and along the other: every face it makes is reported, each traced to the edge
// it replaced, none left in the body unreported.
TEST(BlendTest, ARoundRollingOnAlongTangentEdgesReportsEveryFace) {
  QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t side = FaceAt(box, 0, 5), back = FaceAt(box, 1, 10);
  ASSERT_EQ(SetConstant(CommonEdge(side, back), 3.0), 0);
  Fix upright = FixBlends(box);
  ASSERT_EQ(upright.fault, QZ_blend_fault_no_fault_c);
  ASSERT_EQ(upright.blends.size(), 1u);
  const std::vector<QZ_tag_t> before = Ask(QZ_BODY_ask_faces, box);
  const QZ_tag_t top = FaceAt(box, 2, 30), edge = CommonEdge(top, back);
  ASSERT_NE(edge, 0);
  ASSERT_EQ(SetConstant(edge, 1.0), 0);
  Fix f = FixBlends(box);
  ASSERT_EQ(f.code, 0);
  ASSERT_EQ(f.fault, QZ_blend_fault_no_fault_c);
  ExpectValid(box);
  // Along y 10, round the quarter circle, along x 5.
  EXPECT_EQ(f.blends.size(), 3u);
  EXPECT_NE(std::find(f.topols.begin(), f.topols.end(), edge), f.topols.end());
  for (QZ_tag_t t : f.topols) EXPECT_FALSE(Alive(t));
  for (QZ_tag_t face : Ask(QZ_BODY_ask_faces, box)) {
    const bool old = std::find(before.begin(), before.end(), face) != before.end();
    const bool reported = std::find(f.blends.begin(), f.blends.end(), face) != f.blends.end();
    EXPECT_NE(old, reported) << face;
  }
  QZ_ENTITY_delete(1, &box);
}

TEST(BlendTest, VariableRoundGrowsAlongTheEdge) {
  BoxEdge b = MakeBoxEdge();
  // The edge runs along y from -10 to 10 at x = 5, z = 30.
  const double radii[] = {1, 3};
  const QZ_VECTOR_t at[] = {{{5, -10, 30}}, {{5, 10, 30}}};
  int n = 0;
  QZ_tag_t *done = nullptr;
  ASSERT_EQ(QZ_EDGE_set_blend_variable(b.edge, 2, radii, radii, nullptr, at, nullptr, &n, &done), 0);
  EXPECT_EQ(Take(n, done), std::vector<QZ_tag_t>{b.edge});
  Fix f = FixBlends(b.body);
  ASSERT_EQ(f.code, 0);
  ASSERT_EQ(f.fault, QZ_blend_fault_no_fault_c);
  ExpectValid(b.body);
  ASSERT_EQ(f.blends.size(), 1u);
  QZ_BOX_t box = Box(f.blends[0]);
  EXPECT_NEAR(box.coord[0], 2, 1e-3);  // 3 from the side at the big end
  EXPECT_NEAR(box.coord[2], 27, 1e-3);
  const double removed = 6000 - Volume(b.body);
  EXPECT_GT(removed, (1 - kPi / 4) * 20 * 1);
  EXPECT_LT(removed, (1 - kPi / 4) * 20 * 9);
  QZ_ENTITY_delete(1, &b.body);
}

TEST(BlendTest, RefusalsAndFaultsLeaveTheBody) {
  BoxEdge b = MakeBoxEdge();
  int n = 0;
  QZ_tag_t *done = nullptr;
  EXPECT_EQ(QZ_EDGE_set_blend_constant(1, &b.edge, 0.0, nullptr, &n, &done), QZ_ERROR_bad_size);
  EXPECT_EQ(QZ_EDGE_set_blend_constant(1, &b.top, 1.0, nullptr, &n, &done), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_EDGE_set_blend_constant(1, &b.edge, 1.0, nullptr, nullptr, &done), QZ_ERROR_bad_argument);
  const QZ_tag_t other = FaceAt(b.body, 2, 0);
  EXPECT_EQ(QZ_EDGE_set_blend_chamfer(1, &b.edge, 1, 1, &other, nullptr, &n, &done), QZ_ERROR_bad_argument);
  const double one[] = {1, 1}, two[] = {1, 2};
  const QZ_VECTOR_t at[] = {{{5, -10, 30}}, {{5, 10, 30}}};
  EXPECT_EQ(QZ_EDGE_set_blend_variable(b.edge, 2, one, two, nullptr, at, nullptr, &n, &done), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_EDGE_set_blend_variable(b.edge, 1, one, one, nullptr, at, nullptr, &n, &done), QZ_ERROR_bad_argument);

  // No blend recorded: nothing to make and no fault.
  Fix none = FixBlends(b.body);
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(none.fault, QZ_blend_fault_no_fault_c);
  EXPECT_TRUE(none.blends.empty());

  // A boundary edge of a sheet has one face.
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(10, 4, nullptr, &sheet), 0);
  QZ_tag_t rim = Ask(QZ_BODY_ask_edges, sheet)[0];
  EXPECT_EQ(QZ_EDGE_set_blend_constant(1, &rim, 1.0, nullptr, &n, &done), QZ_ERROR_bad_argument);

  // A radius wider than the box cannot be made: fault, the edge named, nothing changed.
  ASSERT_EQ(SetConstant(b.edge, 50), 0);
  Fix big = FixBlends(b.body);
  EXPECT_EQ(big.code, 0);
  EXPECT_EQ(big.fault, QZ_blend_fault_failed_c);
  EXPECT_EQ(big.fault_edge, b.edge);
  EXPECT_TRUE(Alive(b.edge));
  EXPECT_NEAR(Volume(b.body), 6000, 1e-6);
  ExpectValid(b.body);

  // Setting again replaces the blend; removing it leaves nothing to make.
  ASSERT_EQ(SetConstant(b.edge, 1), 0);
  ASSERT_EQ(QZ_EDGE_remove_blend(b.edge), 0);
  EXPECT_TRUE(FixBlends(b.body).blends.empty());
  ASSERT_EQ(SetConstant(b.edge, 1), 0);
  Fix ok = FixBlends(b.body);
  EXPECT_EQ(ok.blends.size(), 1u);
  EXPECT_NEAR(Volume(b.body), 6000 - (1 - kPi / 4) * 20, 1e-4);
  ExpectValid(b.body);
  QZ_tag_t gone[] = {b.body, sheet};
  QZ_ENTITY_delete(2, gone);
}

// A box with one rounded edge: the blend face, found and removed again.
TEST(BlendTest, BlendFacesAreIdentifiedAndDeleted) {
  BoxEdge b = MakeBoxEdge();
  ASSERT_EQ(SetConstant(b.edge, 2), 0);
  Fix f = FixBlends(b.body);
  ASSERT_EQ(f.blends.size(), 1u);
  const QZ_tag_t blend = f.blends[0];

  std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, b.body);
  const struct Case {
    std::vector<QZ_tag_t> given;
    int identify;
    size_t found;
  } cases[] = {
      {faces, QZ_identify_blends_of_faces_c, 1},
      {{b.top}, QZ_identify_blends_dependent_c, 1},
      {{b.top}, QZ_identify_blends_of_faces_c, 0},
      {{FaceAt(b.body, 2, 0)}, QZ_identify_blends_dependent_c, 0},
  };
  for (const Case &c : cases) {
    QZ_FACE_identify_blends_r_t r{};
    ASSERT_EQ(QZ_FACE_identify_blends(static_cast<int>(c.given.size()), c.given.data(), c.identify, nullptr, &r), 0);
    ASSERT_EQ(static_cast<size_t>(r.n_blends), c.found);
    if (c.found) {
      EXPECT_EQ(std::vector<QZ_tag_t>(r.blends[0].faces, r.blends[0].faces + r.blends[0].n_faces),
                std::vector<QZ_tag_t>{blend});
    }
    QZ_FACE_identify_blends_r_f(&r);
  }
  // A cylinder's side meets its caps at sharp edges: not a blend.
  QZ_tag_t cyl = kfix::MakeCylinder();
  std::vector<QZ_tag_t> cyl_faces = Ask(QZ_BODY_ask_faces, cyl);
  QZ_FACE_identify_blends_r_t r{};
  ASSERT_EQ(QZ_FACE_identify_blends(static_cast<int>(cyl_faces.size()), cyl_faces.data(), QZ_identify_blends_of_faces_c,
                                    nullptr, &r), 0);
  EXPECT_EQ(r.n_blends, 0);
  EXPECT_EQ(QZ_FACE_identify_blends(1, &blend, 12345, nullptr, &r), QZ_ERROR_bad_argument);

  QZ_TOPOL_track_r_t tracking{};
  QZ_local_r_t local{};
  ASSERT_EQ(QZ_FACE_delete_blends(1, &blend, nullptr, &tracking, &local), 0);
  EXPECT_EQ(local.status, QZ_local_status_ok_c);
  ExpectValid(b.body);
  EXPECT_NEAR(Volume(b.body), 6000, 1e-4);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, b.body).size(), 6u);
  EXPECT_TRUE(Alive(b.top));
  EXPECT_TRUE(Alive(b.side));
  EXPECT_FALSE(Alive(blend));
  ASSERT_EQ(tracking.n_track_records, 1);
  EXPECT_EQ(tracking.track_records[0].track, QZ_TOPOL_track_delete_c);
  QZ_TOPOL_track_r_f(&tracking);
  QZ_local_r_f(&local);

  // The top of a box cannot go: its neighbours never meet.
  ASSERT_EQ(QZ_FACE_delete_blends(1, &b.top, nullptr, nullptr, &local), 0);
  EXPECT_EQ(local.status, QZ_local_status_failed_c);
  QZ_local_r_f(&local);
  EXPECT_TRUE(Alive(b.top));
  EXPECT_NEAR(Volume(b.body), 6000, 1e-4);
  QZ_tag_t gone[] = {b.body, cyl};
  QZ_ENTITY_delete(2, gone);
}

TEST(BlendTest, FaceFaceBlendsAreNotProvided) {
  QZ_tag_t box = kfix::MakeBox();
  QZ_tag_t top = FaceAt(box, 2, 30), side = FaceAt(box, 0, 5);
  QZ_FACE_make_blend_r_t r{};
  EXPECT_EQ(QZ_FACE_make_blend(1, &top, 1, &side, 1.0, nullptr, &r), QZ_ERROR_not_implemented);
  EXPECT_EQ(r.status, QZ_make_blend_failed_c);
  QZ_ENTITY_delete(1, &box);
}

// A plate x 0..200, y 4..150, z 0..2 with a bend (radii 2 and 4 about the line y = 4, z = 4)
// and an upright standing on its edge over x 20..100, and the plate running on to y = 0 past
// x = 102: the concave edge (100, 4, 0)-(100, 4, 2) lies between the upright's end x = 100, which
// runs on past both ends of the edge round the bend, and the wall y = 4 of the gap.
QZ_tag_t BentCorner() {
  const auto cylinder = [](double radius) {
    const QZ_AXIS2_sf_t axis{{{20, 4, 4}}, {{1, 0, 0}}, {{0, 1, 0}}};
    QZ_tag_t c = 0;
    EXPECT_EQ(QZ_BODY_create_solid_cyl(radius, 80, &axis, &c), 0);
    return c;
  };
  const QZ_tag_t bend = kbt::Block(80, 4, 4, 60, 2, 0);
  kbt::Combine(bend, cylinder(4), QZ_boolean_intersect_c);
  kbt::Combine(bend, cylinder(2), QZ_boolean_subtract_c);
  const QZ_tag_t plate = kbt::Block(200, 146, 2, 100, 77, 0);
  kbt::Combine(plate, kbt::Block(98, 4, 2, 151, 2, 0), QZ_boolean_unite_c);
  kbt::Combine(plate, bend, QZ_boolean_unite_c);
  kbt::Combine(plate, kbt::Block(80, 2, 26, 60, 1, 4), QZ_boolean_unite_c);
  return plate;
}

// A blend of that edge keeps to the edge: the round fills the corner by (1 - pi/4) r^2 per unit
// length, the chamfer by a half square, each between z = 0 and 2; separate, the blend face comes
// with two edges through the thickness and one in each of the planes z = 0 and z = 2.
TEST(BlendTest, AConcaveEdgeWhoseFaceRunsOnIsBlendedAlongItsLengthOnly) {
  for (bool chamfer : {false, true}) {
    for (bool separate : {false, true}) {
      SCOPED_TRACE(std::string(chamfer ? "chamfer" : "round") + (separate ? " separate" : ""));
      const QZ_tag_t body = BentCorner();
      const double volume = Volume(body);
      ASSERT_NEAR(volume, 200 * 146 * 2 + 98 * 4 * 2 + 80 * 26 * 2 + 80 * kPi / 4 * (16 - 4), 1e-6);
      QZ_tag_t side = 0, wall = 0, edge = 0;
      for (QZ_tag_t x : kbt::FacesAt(body, 0, 100))
        for (QZ_tag_t y : kbt::FacesAt(body, 1, 4))
          if (QZ_tag_t e = CommonEdge(x, y)) side = x, wall = y, edge = e;
      ASSERT_TRUE(edge);
      const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, body);
      int n = 0;
      QZ_tag_t *done = nullptr;
      if (chamfer) {
        ASSERT_EQ(QZ_EDGE_set_blend_chamfer(1, &edge, 1, 1, &wall, nullptr, &n, &done), 0);
      } else {
        ASSERT_EQ(QZ_EDGE_set_blend_constant(1, &edge, 1, nullptr, &n, &done), 0);
      }
      QZ_MEMORY_free(done);
      QZ_BODY_fix_blends_o_t options{};
      options.o_t_version = 22;
      if (separate) options.tokens_3[2] = QZ_fix_blends_separate_c;
      Fix f = FixBlends(body, &options);
      ASSERT_EQ(f.code, 0);
      EXPECT_EQ(f.fault, QZ_blend_fault_no_fault_c);
      ASSERT_EQ(f.blends.size(), 1u);
      EXPECT_EQ(f.topols[0], edge);
      std::vector<QZ_tag_t> unders = f.unders[0];
      std::sort(unders.begin(), unders.end());
      EXPECT_EQ(unders, (std::vector<QZ_tag_t>{std::min(side, wall), std::max(side, wall)}));
      const QZ_BOX_t box = Box(f.blends[0]);
      const double want[6] = {100, 3, 0, 101, 4, 2};
      for (int k = 0; k < 6; ++k) EXPECT_NEAR(box.coord[k], want[k], 1e-7) << k;
      ExpectValid(body);
      if (separate) {
        EXPECT_NEAR(Volume(body), volume, 1e-9 * volume);
        EXPECT_EQ(Ask(QZ_BODY_ask_faces, body), faces);
        int through = 0, at_zero = 0, at_two = 0;
        for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, f.blends[0])) {
          const QZ_BOX_t eb = Box(e);
          through += eb.coord[2] < 1e-7 && eb.coord[5] > 2 - 1e-7 ? 1 : 0;
          at_zero += eb.coord[5] < 1e-7 ? 1 : 0;
          at_two += eb.coord[2] > 2 - 1e-7 ? 1 : 0;
        }
        EXPECT_EQ(std::vector<int>({through, at_zero, at_two}), std::vector<int>({2, 1, 1}));
        QZ_tag_t sheet = 0;
        ASSERT_EQ(QZ_FACE_ask_body(f.blends[0], &sheet), 0);
        QZ_ENTITY_delete(1, &sheet);
      } else {
        const double fill = chamfer ? 0.5 * 2 : (1 - kPi / 4) * 2;
        EXPECT_NEAR(Volume(body), volume + fill, 1e-9 * volume);
        // The caps joined the plate's faces. Two faces more: the blend's, and the fill's side in
        // x = 100 where it shows below the bend's outer face.
        EXPECT_EQ(Ask(QZ_BODY_ask_faces, body).size(), faces.size() + 2);
        EXPECT_FALSE(Alive(edge));
      }
      QZ_tag_t b = body;
      QZ_ENTITY_delete(1, &b);
    }
  }
}

// An L whose inner corner runs along y from an end face y = t (x - 15) to y = 20: base x -20..20,
// z 0..5, upright x 15..20, z 0..30. A round or chamfer of the corner ends in that face, slanted
// or square: it adds its section A times its length at the section's centre of area, c r from
// each wall, 20 + c r t, and leaves the box and every face but its own.
TEST(BlendTest, AConcaveEdgeEndsInTheSlantedFaceItRunsInto) {
  const double r = 1;
  struct Row {
    bool chamfer;
    double t;
  };
  for (const Row row : {Row{false, 0}, Row{false, 0.5}, Row{false, -0.5}, Row{true, 0.5}, Row{true, -0.5}}) {
    SCOPED_TRACE(testing::Message() << (row.chamfer ? "chamfer" : "round") << ", end y = " << row.t << " (x - 15)");
    const QZ_tag_t body = kbt::Block(40, 40, 5, 0, 0, 0);
    kbt::Combine(body, kbt::Block(5, 40, 30, 17.5, 0, 0), QZ_boolean_unite_c);
    kbt::Combine(body, kbt::Turned(kbt::Block(200, 100, 100, 0, -50, -50), 0, 0, 1, std::atan(row.t) * 180 / kPi, 15),
                 QZ_boolean_subtract_c);
    const double volume = Volume(body);
    const QZ_BOX_t box = Box(body);
    const size_t faces = Ask(QZ_BODY_ask_faces, body).size();
    const QZ_tag_t wall = kbt::FaceAt(body, 0, 15), floor = kbt::FaceAt(body, 2, 5);
    const QZ_tag_t edge = CommonEdge(wall, floor);
    ASSERT_TRUE(edge);
    int n = 0;
    QZ_tag_t *done = nullptr;
    if (row.chamfer) {
      ASSERT_EQ(QZ_EDGE_set_blend_chamfer(1, &edge, r, r, &wall, nullptr, &n, &done), 0);
    } else {
      ASSERT_EQ(QZ_EDGE_set_blend_constant(1, &edge, r, nullptr, &n, &done), 0);
    }
    QZ_MEMORY_free(done);
    Fix f = FixBlends(body);
    ASSERT_EQ(f.code, 0);
    EXPECT_EQ(f.fault, QZ_blend_fault_no_fault_c);
    ExpectValid(body);
    const double area = row.chamfer ? r * r / 2 : (1 - kPi / 4) * r * r;
    const double c = row.chamfer ? r / 3 : r * (10 - 3 * kPi) / (3 * (4 - kPi));
    EXPECT_NEAR(Volume(body) - volume, area * (20 + c * row.t), 1e-9 * volume);
    const QZ_BOX_t after = Box(body);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(after.coord[k], box.coord[k], 1e-9) << k;
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, body).size(), faces + 1);
    QZ_tag_t b = body;
    QZ_ENTITY_delete(1, &b);
  }
}

// The faces of the body by area and centre of area (for finding a face again after a change).
struct Placed {
  double area;
  std::array<double, 3> centre;
};
Placed PlaceOf(QZ_tag_t face) {
  const QZ_TOPOL_eval_mass_props_o_t o{2, QZ_mass_yes_c, QZ_c_of_g_yes_c, QZ_inertia_no_c, QZ_periphery_no_c};
  double amount = 0, mass = 0;
  QZ_VECTOR_t c{};
  EXPECT_EQ(QZ_TOPOL_eval_mass_props(1, &face, 1.0, &o, &amount, &mass, &c, nullptr, nullptr), 0);
  return {amount, {c.coord[0], c.coord[1], c.coord[2]}};
}
bool SamePlace(const Placed &a, const Placed &b) {
  return std::fabs(a.area - b.area) + std::hypot(a.centre[0] - b.centre[0], a.centre[1] - b.centre[1],
                                                 a.centre[2] - b.centre[2]) < 1e-7;
}

// A gusset's hollow on an L bracket with its four concave rounds r 0.5 (as made before the rounds'
// fills were cut back in the flats: 8 small faces stand out below them). Deleting the rounds takes
// those faces with them and rebuilds the flats and sides they touch; the faces it rebuilds where
// they were (the flanges' flats, sides and ends) keep their tags, and so their attributes.
TEST(BlendTest, DeletedRoundsLeaveTheFacesRebuiltInPlaceTheirTags) {
  const QZ_tag_t body = kfix::ReceiveBody(KERNEL_TEST_DATA "/gusset_hollow_rounds.brep");
  ASSERT_NE(body, 0);
  const Placed rounds[] = {
      {6.6484342115113551, {-1.9968019208341403, 6.8131725418101974, 3.9968019208345194}},
      {6.6484342115113542, {-1.9968019208341401, 3.1868274581898031, 3.9968019208345198}},
      {7.5844755917481628, {-1.2857392508188767, 5.8183098861837932, 3.2857392508193231}},
      {7.5844755917481601, {-1.2857392508188763, 4.1816901138162068, 3.2857392508193231}}};
  std::vector<QZ_tag_t> gone;
  std::vector<std::pair<QZ_tag_t, Placed>> kept;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
    const Placed p = PlaceOf(f);
    if (std::any_of(std::begin(rounds), std::end(rounds), [&](const Placed &r) { return SamePlace(r, p); }))
      gone.push_back(f);
    else
      kept.emplace_back(f, p);
  }
  ASSERT_EQ(gone.size(), 4u);
  QZ_TOPOL_track_r_t track{};
  QZ_local_r_t res{};
  ASSERT_EQ(QZ_FACE_delete_blends(4, gone.data(), nullptr, &track, &res), 0);
  EXPECT_EQ(res.status, QZ_local_status_ok_c);
  QZ_TOPOL_track_r_f(&track);
  QZ_local_r_f(&res);
  ExpectValid(body);
  const std::vector<QZ_tag_t> after = Ask(QZ_BODY_ask_faces, body);
  int in_place = 0;
  for (QZ_tag_t f : after) {
    const Placed p = PlaceOf(f);
    for (const auto &[was, at] : kept)
      if (SamePlace(at, p)) {
        EXPECT_EQ(f, was) << "rebuilt in place under another tag, area " << p.area;
        ++in_place;
      }
  }
  EXPECT_EQ(in_place, 10);
  for (QZ_tag_t f : gone) EXPECT_FALSE(Alive(f));
  QZ_tag_t b = body;
  QZ_ENTITY_delete(1, &b);
}


// The edges of the body in the plane y whose ends lie at the (x, z) corners given, each pair of
// corners one edge.
std::vector<QZ_tag_t> EdgesInPlaneY(QZ_tag_t body, double y, const std::vector<std::array<double, 4>> &ends) {
  auto at = [](const std::array<double, 3> &p, double x, double z) {
    return std::fabs(p[0] - x) < 1e-4 && std::fabs(p[2] - z) < 1e-4;
  };
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, body)) {
    QZ_tag_t v[2] = {0, 0};
    EXPECT_EQ(QZ_EDGE_ask_vertices(e, v), 0);
    if (!v[0] || !v[1]) continue;
    const std::array<double, 3> a = kbt::VertexAt(v[0]), b = kbt::VertexAt(v[1]);
    if (std::fabs(a[1] - y) > 1e-9 || std::fabs(b[1] - y) > 1e-9) continue;
    for (const auto &c : ends)
      if ((at(a, c[0], c[1]) && at(b, c[2], c[3])) || (at(b, c[0], c[1]) && at(a, c[2], c[3]))) out.push_back(e);
  }
  return out;
}

// Rounds each edge at its radius in one fix; the blends asked for are taken off again when the fix
// fails (as a caller backing out does).
Fix RoundEdges(QZ_tag_t body, const std::vector<QZ_tag_t> &edges, const std::vector<double> &radii) {
  for (size_t i = 0; i < edges.size(); ++i) EXPECT_EQ(SetConstant(edges[i], radii[i]), 0);
  Fix f = FixBlends(body);
  if (f.fault != QZ_blend_fault_no_fault_c) {
    for (QZ_tag_t e : edges) EXPECT_EQ(QZ_EDGE_remove_blend(e), 0);
  }
  return f;
}

// A gusset's hollow whose top is a line then an arc, meeting at a kink of 13 degrees, on each side
// (y 4 and y 6 inside, y 3 and y 7 outside). The same body is stored twice, its faces in opposite
// orders: which edge the fillet builder takes first decides how it trims the two rounds of a side
// against each other, and one way round it leaves a round cutting into the other's face (a valid
// solid short of 0.036) or an invalid one. The rounds must come out the same whatever the order,
// a side by the cross-section r^2 (1 - pi/4) along the line and, by Pappus, along the arc at the
// section's centroid; a side that cannot be rounded fails the whole fix and leaves the body.
TEST(BlendTest, RoundsMeetingAtAKinkDoNotHangOnTheOrderOfTheEdges) {
  const std::array<double, 4> line{2, 7.5857864376, -2.2171442, 3.3686505}, arc{-2.2171442, 3.3686505, -1.67, 0};
  const std::array<double, 4> outer_line{1, 8, -3, 4}, outer_arc{-3, 4, -3.4641016, 1};
  const double r = 0.3, section = r * r * (1 - kPi / 4);
  const double centroid = r * (10 - 3 * kPi) / (12 - 3 * kPi);  // of the section, off either face
  const double arc_radius = 2.6055512755, arc_angle = 1.4281156;
  // The arc's centre is on the open side: the section's centroid runs round it nearer by `centroid`.
  const double per_side =
      section * (std::hypot(line[0] - line[2], line[1] - line[3]) + arc_angle * (arc_radius - centroid));
  struct Row {
    const char *name;
    std::vector<double> sides;  // the inner sides (y) rounded
  };
  const Row rows[] = {{"both sides", {4, 6}}, {"side y 4", {4}}, {"side y 6", {6}}};
  std::vector<double> made_volume;
  for (const char *file :
       {KERNEL_TEST_DATA "/gusset_line_arc_hollow.brep", KERNEL_TEST_DATA "/gusset_line_arc_hollow_faces_reversed.brep"})
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(file) + ", " + row.name);
      const QZ_tag_t body = kfix::ReceiveBody(file);
      ASSERT_NE(body, 0);
      const double before = Volume(body);
      const size_t faces = Ask(QZ_BODY_ask_faces, body).size();
      std::vector<QZ_tag_t> edges;
      for (double y : row.sides) {
        const std::vector<QZ_tag_t> side = EdgesInPlaneY(body, y, {line, arc});
        ASSERT_EQ(side.size(), 2u) << y;
        edges.insert(edges.end(), side.begin(), side.end());
      }
      // One side at a radius wider than the hollow (2): the fix fails and nothing is made.
      if (row.sides.size() == 2) {
        const Fix refused = RoundEdges(body, edges, {r, r, 2.5, 2.5});
        EXPECT_EQ(refused.code, 0);
        EXPECT_NE(refused.fault, QZ_blend_fault_no_fault_c);
        EXPECT_TRUE(refused.blends.empty());
        EXPECT_NEAR(Volume(body), before, 1e-9);
        EXPECT_EQ(Ask(QZ_BODY_ask_faces, body).size(), faces);
      }
      const Fix f = RoundEdges(body, edges, std::vector<double>(edges.size(), r));
      EXPECT_EQ(f.code, 0);
      EXPECT_EQ(f.fault, QZ_blend_fault_no_fault_c);
      EXPECT_EQ(f.blends.size(), edges.size());
      for (QZ_tag_t e : edges) EXPECT_TRUE(kbt::Contains(f.topols, e));
      ExpectValid(body);
      EXPECT_NEAR(Volume(body) - before, per_side * static_cast<double>(row.sides.size()), 1e-4);
      made_volume.push_back(Volume(body));
      if (row.sides.size() == 2) {
        // Then the outer sides, each round 1 (the wall) wider: together they take off what each
        // takes alone (they are 4 apart).
        const double rounded = Volume(body);
        double alone = 0;
        for (double y : {3.0, 7.0}) {
          QZ_tag_t copy = 0;
          ASSERT_EQ(QZ_ENTITY_copy(body, &copy), 0);
          const Fix one = RoundEdges(copy, EdgesInPlaneY(copy, y, {outer_line, outer_arc}), {r + 1, r + 1});
          EXPECT_EQ(one.fault, QZ_blend_fault_no_fault_c) << y;
          EXPECT_EQ(one.blends.size(), 2u) << y;
          alone += rounded - Volume(copy);
          QZ_ENTITY_delete(1, &copy);
        }
        std::vector<QZ_tag_t> outer = EdgesInPlaneY(body, 3, {outer_line, outer_arc});
        for (QZ_tag_t e : EdgesInPlaneY(body, 7, {outer_line, outer_arc})) outer.push_back(e);
        ASSERT_EQ(outer.size(), 4u);
        const Fix both = RoundEdges(body, outer, std::vector<double>(4, r + 1));
        EXPECT_EQ(both.fault, QZ_blend_fault_no_fault_c);
        EXPECT_EQ(both.blends.size(), 4u);
        ExpectValid(body);
        EXPECT_GT(alone, 5);
        EXPECT_NEAR(rounded - Volume(body), alone, 1e-7);
      }
      QZ_tag_t b = body;
      QZ_ENTITY_delete(1, &b);
    }
  ASSERT_EQ(made_volume.size(), 6u);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(made_volume[k], made_volume[k + 3], 1e-7) << rows[k].name;
}

}  // namespace

}  // namespace blend_test
