// Solids split by sheets, directly where each sheet spans exactly the solid's section, against
// the same splits through the modeller: status, the pieces in order with their volumes and
// counts, which faces and edges keep their tags, the attributes they carry and the tracking
// must agree, and every piece must be valid. With the modeller made to fail, the rows the direct
// split takes still succeed and the others fail cleanly, so each row also shows which way it went.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "boolean_outcome.h"
#include "kernel_fixtures.h"
#include "math/tolerances.h"

namespace boolean_split_test {

namespace {

using kbt::Block;
using kfix::Ask;

// A rectangle w along ref by h along axis x ref, centred on (x, y, z), its normal along axis.
QZ_tag_t Rectangle(double w, double h, const std::array<double, 3> &at, const std::array<double, 3> &axis,
                   const std::array<double, 3> &ref) {
  const QZ_AXIS2_sf_t basis{{{at[0], at[1], at[2]}}, {{axis[0], axis[1], axis[2]}}, {{ref[0], ref[1], ref[2]}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(w, h, &basis, &sheet), 0);
  return sheet;
}

// The union or difference of the bodies, coplanar pieces merged or not.
QZ_tag_t Combined(QZ_tag_t target, std::vector<QZ_tag_t> tools, int function = QZ_boolean_unite_c,
                  bool merge = true) {
  QZ_BODY_boolean_o_t o;
  EXPECT_EQ(QZ_BODY_boolean_o_m(&o), 0);
  o.function = function;
  o.merge_imprinted = merge ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  QZ_boolean_r_t r{};
  EXPECT_EQ(QZ_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(), &o, nullptr, &r), 0);
  EXPECT_EQ(r.result, QZ_boolean_result_success_c);
  QZ_boolean_r_f(&r);
  return target;
}

// A plate 2 thick bent up by a quarter turn at inner radius 3: flat x -20..0 on z 0..2, the
// bend about the line x = 0, z = 5 along y, the upright x 3..5 up to z = 20; y -10..10.
QZ_tag_t BentPlate() {
  const QZ_tag_t flat = Block(20, 20, 2, -10, 0, 0);
  const QZ_tag_t bend = Rectangle(20, 2, {0, 0, 1}, {1, 0, 0}, {0, 1, 0});
  const QZ_AXIS1_sf_t axis{{{0, 0, 5}}, {{0, -1, 0}}};
  int n = 0;
  QZ_tag_t *laterals = nullptr, *bases = nullptr;
  EXPECT_EQ(QZ_BODY_spin(bend, &axis, tw::kPi / 2, QZ_LOGICAL_false, &n, &laterals, &bases, nullptr), 0);
  QZ_MEMORY_free(laterals);
  QZ_MEMORY_free(bases);
  return Combined(flat, {bend, Block(2, 20, 15, 4, 0, 5)});
}
constexpr double kBentVolume = 800 + 80 * tw::kPi + 600;

// The bent plate with a round hole of radius 2 through its flat at (-10, 0), far from the bend:
// a feature the modeller's run holds out.
QZ_tag_t HoledBentPlate() {
  const QZ_AXIS2_sf_t at{{{-10, 0, -1}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t peg = 0;
  EXPECT_EQ(QZ_BODY_create_solid_cyl(2, 4, &at, &peg), 0);
  return Combined(BentPlate(), {peg}, QZ_boolean_subtract_c, false);
}
constexpr double kHoledBentVolume = kBentVolume - 8 * tw::kPi;

// The sheets at the bend's two tangent lines, each exactly the section there, both facing the
// bend.
QZ_tag_t AtFlatTangent() { return Rectangle(20, 2, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}); }
QZ_tag_t AtUprightTangent() { return Rectangle(2, 20, {4, 0, 5}, {0, 0, -1}, {1, 0, 0}); }

// A rectangle of side 4 about the plate's corner (10, 10, 2), square to the plate's diagonal: it
// touches the plate there alone.
QZ_tag_t AtCorner() {
  const double third = 1 / std::sqrt(3.0), half = 1 / std::sqrt(2.0);
  return Rectangle(4, 4, {10, 10, 2}, {third, third, third}, {half, -half, 0});
}

// The plate x -10..10, y -10..10, z 0..2.
QZ_tag_t Plate() { return Block(20, 20, 2, 0, 0, 0); }

// Two plates side by side, x -10..0 and 0..10, their faces left apart along the seam at x = 0.
QZ_tag_t SeamedPlate() { return Combined(Block(10, 20, 2, -5, 0, 0), {Block(10, 20, 2, 5, 0, 0)}, QZ_boolean_unite_c, false); }

// The plate with a square pocket x -2..2, y -2..2, 1 deep, its walls in two, above and below
// z = 1.5.
QZ_tag_t PocketedPlate() {
  return Combined(Plate(), {Block(4, 4, 0.5, 0, 0, 1), Block(4, 4, 1.5, 0, 0, 1.5)}, QZ_boolean_subtract_c, false);
}

// The curved face of an upright cylinder of radius 5 about (0, 0) from z -4 to 6, as a sheet.
QZ_tag_t TubeSheet() {
  const QZ_AXIS2_sf_t at{{{0, 0, -4}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t cyl = 0, sheet = 0;
  EXPECT_EQ(QZ_BODY_create_solid_cyl(5, 10, &at, &cyl), 0);
  const QZ_tag_t side = ktest::FaceOfClass(cyl, QZ_CLASS_cyl);
  EXPECT_EQ(QZ_FACE_make_sheet_body(1, &side, &sheet), 0);
  QZ_ENTITY_delete(1, &cyl);
  return sheet;
}

// The sheet with its edges and vertices claiming more room than the solid's: the faces rebuilt
// round the vertices it lands on claim more too, and are no longer the solid's own.
QZ_tag_t Widened(QZ_tag_t sheet) {
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, sheet)) EXPECT_EQ(QZ_TEST_raise_tolerance(e, 1e-6), 0);
  return sheet;
}

struct Row {
  const char *what;
  std::function<QZ_tag_t()> target;
  std::function<std::vector<QZ_tag_t>()> sheets;
  bool direct;       // the direct split takes it
  size_t pieces;     // bodies the split leaves
  double volume;     // of the target, shared among the pieces
  long as_before;    // faces the direct split rebuilt that its check passes as the target's own
};

struct Outcome {
  int error = -1, status = -1;
  std::vector<kbool::Signature> pieces;  // in the order the split returns them
  kbool::Tracks tracks;
  long as_before = 0;  // faces the check passed as the target's own
};

// The row's split on fresh bodies, marked face by face and edge by edge; judge_all: the faces
// that are the target's own again judged as any other.
Outcome Split(const Row &row, QZ_tag_t mark, bool general, bool modeller_fails, bool judge_all = false) {
  const QZ_tag_t target = row.target();
  const std::vector<QZ_tag_t> sheets = row.sheets();
  const std::vector<QZ_tag_t> target_faces = Ask(QZ_BODY_ask_faces, target);
  std::vector<QZ_tag_t> left{target};
  left.insert(left.end(), sheets.begin(), sheets.end());
  const kbool::Marked marked = kbool::MarkAll(left, mark);
  EXPECT_NEAR(kfix::Volume(target), row.volume, 1e-9 * row.volume);
  QZ_BODY_boolean_o_t o = kbool::Options(QZ_boolean_subtract_c);
  o.allow_disjoint = QZ_LOGICAL_true;
  QZ_TOPOL_track_r_t tracking{};
  QZ_boolean_r_t r{};
  Outcome out;
  long passed_before = 0, passed_after = 0;
  EXPECT_EQ(QZ_TEST_faces_passed_as_before(&passed_before), 0);
  if (judge_all) {
    EXPECT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:as_before_judged", 1), 0);
  }
  // Armed for every run the boolean may make: with features held out, on the whole body, exact.
  out.error = kbool::Run(target, sheets, o, general, "QZ_BODY_boolean_2:splitter", modeller_fails ? 3 : 0, &tracking, &r);
  EXPECT_EQ(QZ_TEST_faces_passed_as_before(&passed_after), 0);
  out.as_before = passed_after - passed_before;
  out.status = r.result;
  std::vector<QZ_tag_t> bodies(r.bodies, r.bodies + (out.error ? 0 : r.n_bodies));
  if (out.error || r.result == QZ_boolean_result_failed_c) {
    // The target as it was.
    EXPECT_TRUE(kfix::Alive(target));
    EXPECT_NEAR(kfix::Volume(target), row.volume, 1e-9 * row.volume);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, target), target_faces);
  }
  double total = 0;
  for (QZ_tag_t b : bodies) {
    kfix::ExpectValid(b);
    out.pieces.push_back(kbool::SignatureOf(b, marked, mark));
    total += out.pieces.back().volume;
  }
  if (!bodies.empty()) {
    EXPECT_NEAR(total, row.volume, 1e-9 * row.volume);
  }
  out.tracks = kbool::TracksOf(&tracking);
  QZ_boolean_r_f(&r);
  left.insert(left.end(), bodies.begin(), bodies.end());
  kbool::DeleteAlive(left);
  return out;
}

TEST(SheetSplit, SheetsSpanningTheSectionSplitAsTheModellerSplits) {
  const double plate = 800;
  const std::vector<Row> rows = {
      {"bent plate at the flat's tangent line", BentPlate, [] { return std::vector<QZ_tag_t>{AtFlatTangent()}; }, true,
       2, kBentVolume, 4},
      {"bent plate at the upright's tangent line", BentPlate,
       [] { return std::vector<QZ_tag_t>{AtUprightTangent()}; }, true, 2, kBentVolume, 4},
      {"bent plate at both tangent lines", BentPlate,
       [] { return std::vector<QZ_tag_t>{AtFlatTangent(), AtUprightTangent()}; }, true, 3, kBentVolume, 6},
      {"holed bent plate at both tangent lines", HoledBentPlate,
       [] { return std::vector<QZ_tag_t>{AtFlatTangent(), AtUprightTangent()}; }, true, 3, kHoledBentVolume, 4},
      {"two plates along their seam", SeamedPlate,
       [] { return std::vector<QZ_tag_t>{Rectangle(20, 2, {0, 0, 1}, {1, 0, 0}, {0, 1, 0})}; }, true, 2, plate, 8},
      {"bent plate at the flat's tangent line, the sheet claiming more room", BentPlate,
       [] { return std::vector<QZ_tag_t>{Widened(AtFlatTangent())}; }, true, 2, kBentVolume, 0},
      // Those the modeller must split.
      {"plate's pocket, the sheet over its mouth", PocketedPlate,
       [] { return std::vector<QZ_tag_t>{Rectangle(4, 4, {0, 0, 2}, {0, 0, 1}, {1, 0, 0})}; }, false, 0, plate - 16, 0},
      {"plate's pocket, the sheet across it along the walls' seam", PocketedPlate,
       [] { return std::vector<QZ_tag_t>{Rectangle(4, 4, {0, 0, 1.5}, {0, 0, 1}, {1, 0, 0})}; }, false, 0, plate - 16, 0},
      {"plate across the middle, the sheet its section", Plate,
       [] { return std::vector<QZ_tag_t>{Rectangle(20, 2, {0, 0, 1}, {1, 0, 0}, {0, 1, 0})}; }, false, 2, plate, 0},
      {"plate across the middle, the sheet past it", Plate,
       [] { return std::vector<QZ_tag_t>{Rectangle(30, 6, {0, 0, 1}, {1, 0, 0}, {0, 1, 0})}; }, false, 2, plate, 0},
      {"bent plate across the bend", BentPlate,
       [] { return std::vector<QZ_tag_t>{Rectangle(30, 10, {2, 0, 2}, {1, 0, 0}, {0, 1, 0})}; }, false, 2,
       kBentVolume, 0},
      {"plate touched at a corner", Plate,
       [] { return std::vector<QZ_tag_t>{AtCorner()}; }, false, 0, plate, 0},
      {"plate through a curved sheet", Plate, [] { return std::vector<QZ_tag_t>{TubeSheet()}; }, false, 2, plate, 0},
  };
  const QZ_tag_t mark = kbt::Def("test/sheet_split_mark");
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const Outcome general = Split(row, mark, true, false);
    const Outcome direct = Split(row, mark, false, false);
    EXPECT_EQ(general.pieces.size(), row.pieces);
    EXPECT_EQ(direct.error, general.error);
    EXPECT_EQ(direct.status, general.status);
    kbool::ExpectSame(direct.pieces, general.pieces);
    EXPECT_EQ(direct.tracks, general.tracks);
    EXPECT_EQ(general.as_before, 0);
    EXPECT_EQ(direct.as_before, row.direct ? row.as_before : 0);
    const Outcome without_modeller = Split(row, mark, false, true);
    if (row.direct) {
      EXPECT_EQ(without_modeller.status, QZ_boolean_result_success_c);
      kbool::ExpectSame(without_modeller.pieces, general.pieces);
      // Judged as any other face, the faces it passed leave the same split.
      const Outcome judged = Split(row, mark, false, true, true);
      EXPECT_EQ(judged.status, QZ_boolean_result_success_c);
      EXPECT_EQ(judged.as_before, 0);
      kbool::ExpectSame(judged.pieces, general.pieces);
      EXPECT_EQ(judged.tracks, general.tracks);
    } else {
      EXPECT_TRUE(without_modeller.error || without_modeller.status == QZ_boolean_result_failed_c);
    }
  }
}

}  // namespace

}  // namespace boolean_split_test
