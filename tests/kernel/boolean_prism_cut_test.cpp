// Subtractions of straight prisms through a plate, cut directly, against the same subtractions
// through the modeller: status, volume, counts, which faces and edges keep their tags, the
// attributes they carry and the tracking must agree, and the result must be valid. With the
// modeller made to fail, the rows the direct cut takes still succeed and the others fail
// cleanly, so each row also shows which way it went. A subtraction asked only of the direct cut
// is that cut, or a refusal that leaves every body as it was.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "boolean_outcome.h"
#include "kernel_fixtures.h"
#include "math/tolerances.h"

namespace boolean_prism_cut_test {

namespace {

using kbt::Block;

// A solid cylinder along the axis (0: x, 2: z) from the base point, height h.
QZ_tag_t Peg(double r, double h, double x, double y, double z, int axis = 2) {
  const QZ_AXIS2_sf_t at = axis == 2 ? QZ_AXIS2_sf_t{{{x, y, z}}, {{0, 0, 1}}, {{1, 0, 0}}}
                                     : QZ_AXIS2_sf_t{{{x, y, z}}, {{1, 0, 0}}, {{0, 1, 0}}};
  QZ_tag_t c = 0;
  EXPECT_EQ(QZ_BODY_create_solid_cyl(r, h, &at, &c), 0);
  return c;
}

// A circle in z = z0 swept down by depth, as a cutout sweeps its profile.
QZ_tag_t SweptCircle(double r, double x, double y, double z0, double depth) {
  const QZ_AXIS2_sf_t at{{{x, y, z0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t circle = 0, body = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_circle(r, &at, &circle), 0);
  QZ_BODY_extrude_o_t o{};
  o.o_t_version = 1;
  o.start_bound = {QZ_bound_type_distance_c, QZ_LOGICAL_true, 0};
  o.end_bound = {QZ_bound_type_distance_c, QZ_LOGICAL_true, depth};
  const QZ_VECTOR_t down{{0, 0, -1}};
  EXPECT_EQ(QZ_BODY_extrude(circle, &down, &o, &body, nullptr, nullptr), 0);
  QZ_ENTITY_delete(1, &circle);
  return body;
}

struct Row {
  const char *what;
  std::function<QZ_tag_t()> plate;
  std::function<std::vector<QZ_tag_t>()> tools;
  bool direct;     // the direct cut takes it
  double removed;  // volume the tools take out of the plate
};

// The row's boolean on fresh bodies, marked face by face and edge by edge; the failure point
// armed for its first call when `fails`.
kbool::Outcome Cut(const Row &row, QZ_tag_t mark, bool general, bool fails,
                   const char *fail_point = "QZ_BODY_boolean_2:modeller") {
  const QZ_tag_t target = row.plate();
  const std::vector<QZ_tag_t> tools = row.tools();
  std::vector<QZ_tag_t> bodies{target};
  bodies.insert(bodies.end(), tools.begin(), tools.end());
  const kbool::Marked marked = kbool::MarkAll(bodies, mark);
  const double before = kfix::Volume(target);
  QZ_TOPOL_track_r_t tracking{};
  QZ_boolean_r_t r{};
  EXPECT_EQ(kbool::Run(target, tools, kbool::Options(QZ_boolean_subtract_c), general, fail_point, fails ? 1 : 0,
                       &tracking, &r),
            0);
  const kbool::Outcome out = kbool::Read(target, marked, mark, &r, &tracking);
  if (out.status == QZ_boolean_result_failed_c) {
    EXPECT_NEAR(out.target.volume, before, 1e-9 * before);  // the plate as it was
  } else {
    kfix::ExpectValid(target);
    EXPECT_NEAR(out.target.volume, before - row.removed, 1e-9 * before);
  }
  kbool::DeleteAlive(bodies);
  return out;
}

// The plate x -30..30, y -20..20, z 0..4.
QZ_tag_t Plate() { return Block(60, 40, 4, 0, 0, 0); }

// The plate less the tool, cut by the modeller.
QZ_tag_t PlateLess(QZ_tag_t tool) {
  const QZ_tag_t p = Plate();
  QZ_BODY_boolean_o_t o;
  EXPECT_EQ(QZ_BODY_boolean_o_m(&o), 0);
  o.function = QZ_boolean_subtract_c;
  QZ_boolean_r_t r{};
  QZ_TEST_general_paths_only(QZ_LOGICAL_true);
  EXPECT_EQ(QZ_BODY_boolean_2(p, 1, &tool, &o, nullptr, &r), 0);
  QZ_TEST_general_paths_only(QZ_LOGICAL_false);
  QZ_boolean_r_f(&r);
  return p;
}
// The plate with a round hole of radius 3 about (-20, 0).
QZ_tag_t HoledPlate() { return PlateLess(Peg(3, 10, -20, 0, -3)); }
// The plate with twenty holes of radius 1 left of x = 0, four rows of five: its top and bottom hold
// more loops than a face's check looks at together.
QZ_tag_t ManyHoledPlate() {
  QZ_tag_t p = Plate();
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) {
      const QZ_tag_t peg = Peg(1, 10, -26 + 6 * i, -12 + 8 * j, -3);
      QZ_TEST_general_paths_only(QZ_LOGICAL_true);
      p = kbt::Combine(p, peg, QZ_boolean_subtract_c);
      QZ_TEST_general_paths_only(QZ_LOGICAL_false);
    }
  return p;
}
// The plate with its corner x 0..30, y 0..20 cut away: an L.
QZ_tag_t NotchedPlate() { return PlateLess(Block(30, 20, 10, 15, 10, -3)); }

// The body moved up by dz through the kernel's transform, which builds the move into its geometry.
QZ_tag_t Raised(QZ_tag_t body, double dz) {
  const QZ_TRANSF_sf_t up{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, dz}, {0, 0, 0, 1}}};
  return kbt::Transformed(body, up);
}

// Straight prisms the direct cut takes, then subtractions the modeller must make.
std::vector<Row> Rows() {
  const double disc = tw::kPi * 9 * 4;  // a radius-3 peg through the 4 thick plate
  return {
      {"round peg through", Plate, [] { return std::vector<QZ_tag_t>{Peg(3, 10, 5, 2, -3)}; }, true, disc},
      {"peg from the top face", Plate, [] { return std::vector<QZ_tag_t>{Peg(3, 10, 5, 2, -6)}; }, true, disc},
      {"peg from the bottom face", Plate, [] { return std::vector<QZ_tag_t>{Peg(3, 10, 5, 2, 0)}; }, true, disc},
      {"peg as thick as the plate", Plate, [] { return std::vector<QZ_tag_t>{Peg(3, 4, 5, 2, 0)}; }, true, disc},
      {"swept circle from the top face", Plate, [] { return std::vector<QZ_tag_t>{SweptCircle(3, 5, 2, 4, 250)}; },
       true, disc},
      {"square post", Plate, [] { return std::vector<QZ_tag_t>{Block(6, 4, 10, 5, 2, -3)}; }, true, 96},
      {"pegs and posts at once", Plate,
       [] {
         return std::vector<QZ_tag_t>{Peg(3, 10, 5, 2, -3), Block(6, 4, 10, 20, -10, -3), Peg(2, 10, -10, 10, -6),
                                      SweptCircle(1, 20, 10, 4, 20)};
       },
       true, disc + 96 + tw::kPi * 16 + tw::kPi * 4},
      {"peg along x through an upright plate", [] { return Block(4, 40, 60, 0, 0, 0); },
       [] { return std::vector<QZ_tag_t>{Peg(3, 10, -5, 2, 30, 0)}; }, true, disc},
      {"peg beside a hole", HoledPlate, [] { return std::vector<QZ_tag_t>{Peg(3, 10, 10, 0, -3)}; }, true, disc},
      {"peg through a raised plate", [] { return Raised(Plate(), 10); },
       [] { return std::vector<QZ_tag_t>{Peg(3, 10, 5, 2, 7)}; }, true, disc},
      {"raised peg", Plate, [] { return std::vector<QZ_tag_t>{Raised(Peg(3, 10, 5, 2, -13), 10)}; }, true, disc},
      // Those the modeller must cut.
      // The same peg as read from a file whose shape keeps the move as a placement: read as
      // stored it would lie below the plate, clear of it.
      {"peg placed by its file", Plate,
       [] { return std::vector<QZ_tag_t>{kfix::ReceiveBody(KERNEL_TEST_DATA "/placed_peg.brep")}; }, false, disc},
      {"peg cutting the rim", Plate, [] { return std::vector<QZ_tag_t>{Peg(3, 10, 29, 0, -3)}; }, false,
       4 * (9 * tw::kPi / 2 + 9 * std::asin(1.0 / 3) + std::sqrt(8.0))},
      {"peg into a hole", HoledPlate, [] { return std::vector<QZ_tag_t>{Peg(3, 10, -16, 0, -3)}; }, false,
       4 * (9 * tw::kPi - 2 * (9 * std::acos(2.0 / 3) - 2 * std::sqrt(5.0)))},
      {"peg in the notch, touching nothing", NotchedPlate, [] { return std::vector<QZ_tag_t>{Peg(3, 10, 15, 10, -3)}; },
       false, 0},
      {"peg stopping inside", Plate, [] { return std::vector<QZ_tag_t>{Peg(3, 5, 5, 2, -3)}; }, false, tw::kPi * 9 * 2},
      {"two pegs touching", Plate,
       [] { return std::vector<QZ_tag_t>{Peg(3, 10, 5, 2, -3), Peg(3, 10, 11, 2, -3)}; }, false, 2 * disc},
  };
}

TEST(PrismCut, StraightPrismsThroughAPlateCutAsTheModellerCuts) {
  const std::vector<Row> rows = Rows();
  const QZ_tag_t mark = kbt::Def("test/prism_cut_mark");
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const kbool::Outcome general = Cut(row, mark, true, false);
    const kbool::Outcome direct = Cut(row, mark, false, false);
    EXPECT_EQ(general.status, row.removed > 0 ? QZ_boolean_result_success_c : QZ_boolean_result_no_clash_c);
    kbool::ExpectSame(direct, general);
    const kbool::Outcome without_modeller = Cut(row, mark, false, true);
    EXPECT_EQ(without_modeller.status, row.direct ? QZ_boolean_result_success_c : QZ_boolean_result_failed_c);
  }
}

// The faces the direct cut grows (the plate's top and bottom, each with the new sections) are
// judged by their outer and new loops alone: the outcome is the one judged loop by loop, as the
// general run judges them, the peg beside twenty holes included.
TEST(PrismCut, FacesTheCutGrewAreJudgedAsWhenJudgedWhole) {
  std::vector<Row> rows = Rows();
  rows.push_back({"peg beside twenty holes", ManyHoledPlate,
                  [] { return std::vector<QZ_tag_t>{Peg(3, 10, 15, 2, -3)}; }, true, tw::kPi * 9 * 4});
  const QZ_tag_t mark = kbt::Def("test/prism_cut_mark");
  for (const Row &row : rows) {
    if (!row.direct) continue;
    SCOPED_TRACE(row.what);
    long at_start = 0, after_whole = 0, after_grown = 0;
    ASSERT_EQ(QZ_TEST_grown_faces_judged(&at_start), 0);
    const kbool::Outcome whole = Cut(row, mark, false, true, "QZ_BODY_boolean_2:grown_faces_whole");
    ASSERT_EQ(QZ_TEST_grown_faces_judged(&after_whole), 0);
    const kbool::Outcome grown = Cut(row, mark, false, false);
    ASSERT_EQ(QZ_TEST_grown_faces_judged(&after_grown), 0);
    EXPECT_EQ(whole.status, QZ_boolean_result_success_c);
    kbool::ExpectSame(grown, whole);
    EXPECT_EQ(after_whole, at_start);
    EXPECT_EQ(after_grown - after_whole, 2);  // the slab's two faces
  }
}

// A subtraction asked only of the direct cut, with the modeller armed to fail: a fall to the
// general run would show as the modeller's problem. Each body as it was before the call and, when
// the call failed, after it (the target first, then the tools).
struct DirectOnly {
  kbool::Outcome out;
  std::vector<int> problems;
  std::vector<kbool::Signature> before, after;
};

DirectOnly CutDirectOnly(const Row &row, QZ_tag_t mark, bool general) {
  const QZ_tag_t target = row.plate();
  const std::vector<QZ_tag_t> tools = row.tools();
  std::vector<QZ_tag_t> bodies{target};
  bodies.insert(bodies.end(), tools.begin(), tools.end());
  const kbool::Marked marked = kbool::MarkAll(bodies, mark);
  DirectOnly d;
  for (QZ_tag_t b : bodies) d.before.push_back(kbool::SignatureOf(b, marked, mark));
  QZ_TOPOL_track_r_t tracking{};
  QZ_boolean_r_t r{};
  EXPECT_EQ(kbool::Run(target, tools, kbool::Options(QZ_boolean_subtract_direct_c), general,
                       "QZ_BODY_boolean_2:modeller", 1, &tracking, &r),
            0);
  d.problems.assign(r.problems, r.problems + r.n_problems);
  if (r.result == QZ_boolean_result_failed_c)
    for (QZ_tag_t b : bodies) d.after.push_back(kfix::Alive(b) ? kbool::SignatureOf(b, marked, mark) : kbool::Signature{});
  d.out = kbool::Read(target, marked, mark, &r, &tracking);
  kbool::DeleteAlive(bodies);
  return d;
}

TEST(PrismCut, ASubtractionAskedOnlyOfTheDirectCutIsThatCutOrChangesNothing) {
  const QZ_tag_t mark = kbt::Def("test/prism_cut_mark");
  for (const Row &row : Rows())
    for (const bool general : {false, true}) {
      SCOPED_TRACE(testing::Message() << row.what << (general ? ", general paths" : ""));
      const DirectOnly d = CutDirectOnly(row, mark, general);
      if (row.direct && !general) {
        EXPECT_EQ(d.problems, std::vector<int>{});
        kbool::ExpectSame(d.out, Cut(row, mark, true, false));
        continue;
      }
      EXPECT_EQ(d.out.status, QZ_boolean_result_failed_c);
      EXPECT_EQ(d.problems, std::vector<int>{QZ_boolean_problem_not_direct_c});
      EXPECT_EQ(d.out.tracks, kbool::Tracks{});
      ASSERT_EQ(d.after.size(), d.before.size());
      for (size_t i = 0; i < d.before.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "body " << i);
        EXPECT_EQ(d.after[i].volume, d.before[i].volume);
        kbool::ExpectSame(d.after[i], d.before[i]);
      }
    }
}

// The older boolean reports the refusal by code; the face booleans do not take the token.
TEST(PrismCut, TheDirectOnlySubtractionThroughTheOtherEntries) {
  QZ_BODY_boolean_o_t o;
  ASSERT_EQ(QZ_BODY_boolean_o_m(&o), 0);
  o.function = QZ_boolean_subtract_direct_c;
  const QZ_tag_t plate = Plate(), rim = Peg(3, 10, 29, 0, -3), through = Peg(3, 10, 5, 2, -3);
  const double volume = kfix::Volume(plate);
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  EXPECT_EQ(QZ_BODY_boolean(plate, 1, &rim, &o, &n, &bodies), QZ_ERROR_modelling_failure);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(kfix::Volume(plate), volume);
  EXPECT_TRUE(kfix::Alive(rim));
  const QZ_tag_t top = kbt::FaceAt(plate, 2, 4), side = kbt::FaceAt(through, 2, -3);
  QZ_FACE_boolean_o_t fo{};
  fo.o_t_version = 16;
  fo.function = QZ_boolean_subtract_direct_c;
  QZ_boolean_r_t r{};
  EXPECT_EQ(QZ_FACE_boolean_2(1, &top, 1, &side, &fo, nullptr, &r), QZ_ERROR_bad_argument);
  QZ_boolean_r_f(&r);
  EXPECT_EQ(QZ_BODY_boolean(plate, 1, &through, &o, &n, &bodies), QZ_ERROR_no_errors);
  EXPECT_EQ(n, 1);
  QZ_MEMORY_free(bodies);
  EXPECT_NEAR(kfix::Volume(plate), volume - tw::kPi * 9 * 4, 1e-9 * volume);
  EXPECT_FALSE(kfix::Alive(through));
  kbool::DeleteAlive({plate, rim});
}

}  // namespace

}  // namespace boolean_prism_cut_test
