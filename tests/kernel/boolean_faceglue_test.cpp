// Unions of solids that meet on faces coinciding exactly, built directly, against the same
// unions through the general boolean: status, volume, counts, which faces and edges keep their
// tags, the attributes they carry and the tracking must agree, and the result must be valid.
// Failure points on the glued and the general runs show which way each row went: a direct union
// needs neither, a glued one only the glued run, and a row made to leave its way must still come
// out as the general boolean makes it.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "boolean_outcome.h"
#include "kernel_fixtures.h"
#include "math/tolerances.h"

namespace boolean_faceglue_test {

namespace {

using kbt::Block;

// A quarter of a bend, 10 wide in y (from y0): the section x = 0, z 0..2 turned a right angle about
// the line x = 0, z = 5 towards +x, ending in the plane z = 5 (x 3..5). Volume 40 pi. Its sides
// in the planes y = y0 and y0 + 10 are bounded by arcs. Turned by `angle` instead of a right angle,
// its volume is 80 angle.
QZ_tag_t Bend(double y0 = 0, double angle = tw::kPi / 2) {
  const QZ_AXIS2_sf_t at{{{0, y0 + 5, 1}}, {{1, 0, 0}}, {{0, 1, 0}}};
  QZ_tag_t section = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(10, 2, &at, &section), 0);
  const QZ_AXIS1_sf_t axis{{{0, 0, 5}}, {{0, -1, 0}}};
  int n = 0;
  QZ_tag_t *laterals = nullptr, *bases = nullptr;
  int check = 0;
  EXPECT_EQ(QZ_BODY_spin(section, &axis, angle, QZ_LOGICAL_false, &n, &laterals, &bases, &check), 0);
  QZ_MEMORY_free(laterals);
  QZ_MEMORY_free(bases);
  return section;
}

// Blocks of the given sizes and places (as Block takes them), the target first.
std::vector<QZ_tag_t> Blocks(const std::vector<std::array<double, 6>> &blocks) {
  std::vector<QZ_tag_t> out;
  for (const auto &b : blocks) out.push_back(Block(b[0], b[1], b[2], b[3], b[4], b[5]));
  return out;
}

// The tray (tab 200 x 150 x 2, four 40 high flanges, R 2, open corners) as its rebend unites it
// again: the flat part, one side's flange and the bend joining them (the part's files). The bend's
// arc side edges end at the part's corner vertices, and the part's end faces there hold a third
// vertex on the line the bend leaves from. Volume 60000 + 2 (150 + 200) (2 x 36 + 3 pi).
std::vector<QZ_tag_t> RebentTray() {
  std::vector<QZ_tag_t> out;
  for (const char *piece : {"part", "flange", "bend"})
    out.push_back(kfix::ReceiveBody((std::string(KERNEL_TEST_DATA "/rebent_tray_") + piece + ".brep").c_str()));
  return out;
}

// The body less what lies beyond the mitre plane y = 5 + x / 2, which crosses a bend's cylinders
// in arcs of ellipses.
QZ_tag_t Mitred(QZ_tag_t body) {
  const double degrees = std::atan(0.5) * 180 / tw::kPi;
  return kbt::Combine(body, kbt::Turned(Block(60, 60, 60, 0, 30, -20), 0, 0, 1, degrees, 0, 5, 0),
                      QZ_boolean_subtract_c);
}

// The plate x -4..0 and the bend, both mitred: 2 x 16, and 20 pi + 49 / 3 (the mitre adds x / 2 to
// the bend's width 5 over its section turned a right angle).
double MitredVolume() { return 32 + 20 * tw::kPi + 49.0 / 3; }

// The plate the bend leaves from (x -20..0) and the one it reaches (z 5..15).
QZ_tag_t PlateBefore() { return Block(20, 10, 2, -10, 5, 0); }
QZ_tag_t PlateAfter() { return Block(2, 10, 10, 4, 5, 5); }

enum class Way { direct, glued, general };

struct Row {
  const char *what;
  std::function<std::vector<QZ_tag_t>()> bodies;  // the target first
  Way way;
  double volume;  // of the union
};

// The row's union on fresh bodies, every face and edge marked, with the failure points armed;
// the target's outcome, the result checked valid and of the row's volume when it succeeds. With
// `matched` the caller matches the target's and the first tool's faces in the plane x = 5 to glue.
kbool::Outcome Unite(const Row &row, QZ_tag_t mark, bool general, const std::vector<const char *> &fail,
                     bool matched = false, bool merge = true) {
  const std::vector<QZ_tag_t> bodies = row.bodies();
  const std::vector<QZ_tag_t> tools(bodies.begin() + 1, bodies.end());
  const kbool::Marked before = kbool::MarkAll(bodies, mark);
  const double volume = row.volume, target_volume = kfix::Volume(bodies[0]);
  QZ_BODY_boolean_o_t o = kbool::Options(QZ_boolean_unite_c);
  o.merge_imprinted = merge ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  const QZ_boolean_match_region_t region{1, {kbt::FaceAt(bodies[0], 0, 5), kbt::FaceAt(bodies[1], 0, 5)},
                                         QZ_boolean_match_exact_c, 1e-6};
  const QZ_boolean_matched_region_t regions{1, 1, &region, QZ_LOGICAL_false, 0, QZ_boolean_match_style_basic_c};
  if (matched) o.matched_region = &regions;
  QZ_TOPOL_track_r_t tracking{};
  QZ_boolean_r_t r{};
  for (const char *point : fail) EXPECT_EQ(QZ_TEST_fail_next(point, 1), 0);
  EXPECT_EQ(kbool::Run(bodies[0], tools, o, general, "", 0, &tracking, &r), 0);
  if (r.result == QZ_boolean_result_failed_c) {
    EXPECT_NEAR(kfix::Volume(bodies[0]), target_volume, 1e-9 * volume);
    for (QZ_tag_t t : tools) EXPECT_TRUE(kfix::Alive(t));
  } else {
    kfix::ExpectValid(bodies[0]);
    // Unmerged, a gap the union closes leaves its faces as it moved them: only the ways compare.
    if (merge) {
      EXPECT_NEAR(kfix::Volume(bodies[0]), volume, 1e-9 * volume);
    }
    EXPECT_EQ(kfix::SolidRegions(bodies[0]), 1);
  }
  const kbool::Outcome out = kbool::Read(bodies[0], before, mark, &r, &tracking);
  kbool::DeleteAlive(bodies);
  return out;
}

TEST(FaceGluedUnite, SolidsMeetingOnCoincidentFacesUniteAsTheGeneralBooleanUnitesThem) {
  const std::vector<Row> rows = {
      {"two blocks sharing a whole face", [] { return Blocks({{10, 10, 10, 0, 0, 0}, {10, 10, 10, 10, 0, 0}}); },
       Way::direct, 2000},
      {"three blocks in a row",
       [] { return Blocks({{10, 10, 10, 0, 0, 0}, {10, 10, 10, 10, 0, 0}, {10, 10, 10, 20, 0, 0}}); }, Way::direct,
       3000},
      {"three blocks, the middle one the target",
       [] { return Blocks({{10, 10, 10, 10, 0, 0}, {10, 10, 10, 0, 0, 0}, {10, 10, 10, 20, 0, 0}}); }, Way::direct,
       3000},
      {"block stacked on a block, sharing the whole top", [] { return Blocks({{8, 6, 4, 0, 0, 0}, {8, 6, 3, 0, 0, 4}}); },
       Way::direct, 336},
      {"plate and the bend leaving its end", [] { return std::vector<QZ_tag_t>{PlateBefore(), Bend()}; }, Way::direct,
       400 + 40 * tw::kPi},
      {"bend and the plate it leaves", [] { return std::vector<QZ_tag_t>{Bend(), PlateBefore()}; }, Way::direct,
       400 + 40 * tw::kPi},
      {"plate, bend, plate", [] { return std::vector<QZ_tag_t>{PlateBefore(), Bend(), PlateAfter()}; }, Way::direct,
       600 + 40 * tw::kPi},
      // Mitred alike, the bend's arcs of ellipses end on the face it shares with the plate.
      {"plate and the bend leaving its end, both mitred",
       [] { return std::vector<QZ_tag_t>{Mitred(Block(4, 10, 2, -2, 5, 0)), Mitred(Bend())}; }, Way::direct,
       MitredVolume()},
      {"mitred bend and the plate it leaves",
       [] { return std::vector<QZ_tag_t>{Mitred(Bend()), Mitred(Block(4, 10, 2, -2, 5, 0))}; }, Way::direct,
       MitredVolume()},
      // The bend's side arcs turn back from the plate's face a hair inside their far ends: that
      // counts as at the ends, within the union's tolerance along them.
      {"plate and a bend a hair past a right angle",
       [] { return std::vector<QZ_tag_t>{PlateBefore(), Bend(0, tw::kPi / 2 + 1e-7)}; }, Way::direct,
       400 + 80 * (tw::kPi / 2 + 1e-7)},
      // Faces bounded by arcs: the shared edges are arcs, their curves on the cylinders made anew.
      {"two bends side by side", [] { return std::vector<QZ_tag_t>{Bend(0), Bend(10)}; }, Way::direct, 80 * tw::kPi},
      // Faces apart by more than the edges' tolerance, though within the reach of the union: the
      // general boolean closes the gap, so neither the direct union nor the glued one may take them.
      {"block 5e-7 off the face it meets", [] { return Blocks({{10, 10, 10, 0, 0, 0}, {10, 10, 10, 10 + 5e-7, 0, 0}}); },
       Way::general, 2000 + 100 * 5e-7},
      // The holes' circles keep off the shared face.
      {"plate with a hole and a block on its end",
       [] { return std::vector<QZ_tag_t>{kfix::MakePlateWithHole(100, 60, 2, 10), Block(20, 60, 2, 60, 0, 0)}; },
       Way::direct, 14400 - 200 * tw::kPi},
      // Two blocks touching only along an edge that the faces they share with a third make one.
      {"blocks in an L, two touching along an edge",
       [] { return Blocks({{10, 10, 10, 0, 0, 0}, {10, 10, 10, 10, 0, 0}, {10, 10, 10, 10, 0, 10}}); }, Way::direct,
       3000},
      {"a tray's flange and bend rebent onto it", RebentTray, Way::direct, 110400 + 2100 * tw::kPi},
      // Faces that coincide only in part are glued; bodies that overlap go the general way.
      {"block against half a face", [] { return Blocks({{10, 10, 10, 0, 0, 0}, {10, 5, 10, 10, 2.5, 0}}); }, Way::glued,
       1500},
      {"overlapping blocks", [] { return Blocks({{10, 10, 10, 0, 0, 0}, {10, 10, 10, 5, 0, 0}}); }, Way::general, 1500},
  };
  const QZ_tag_t mark = kbt::Def("test/face_glued_unite_mark");
  const char *glue = "QZ_BODY_boolean_2:glue", *general = "QZ_BODY_boolean_2:general";
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const kbool::Outcome reference = Unite(row, mark, true, {});
    EXPECT_EQ(reference.status, QZ_boolean_result_success_c);
    kbool::ExpectSame(Unite(row, mark, false, {}), reference);
    // Without the merge, what the union itself makes is compared.
    kbool::ExpectSame(Unite(row, mark, false, {}, false, false), Unite(row, mark, true, {}, false, false));
    // With the glued run failing, every row still comes out as the general boolean makes it.
    kbool::ExpectSame(Unite(row, mark, false, {glue}), reference);
    EXPECT_EQ(Unite(row, mark, false, {glue, general}).status,
              row.way == Way::direct ? QZ_boolean_result_success_c : QZ_boolean_result_failed_c);
    EXPECT_EQ(Unite(row, mark, false, {general}).status,
              row.way == Way::general ? QZ_boolean_result_failed_c : QZ_boolean_result_success_c);
  }
}

// A union the caller glues by matching faces: built directly when the matched faces are all the
// bodies share, else by the caller's glued run, and either way as that run builds it.
TEST(FaceGluedUnite, UnionsGluedOnMatchedFacesComeOutAsTheGluedRunMakesThem) {
  const std::vector<Row> rows = {
      {"two blocks sharing a whole face", [] { return Blocks({{10, 10, 10, 0, 0, 0}, {10, 10, 10, 10, 0, 0}}); },
       Way::direct, 2000},
      {"blocks in an L", [] { return Blocks({{10, 10, 10, 0, 0, 0}, {10, 10, 10, 10, 0, 0}, {10, 10, 10, 10, 0, 10}}); },
       Way::direct, 3000},
      {"block against half a face", [] { return Blocks({{10, 10, 10, 0, 0, 0}, {10, 5, 10, 10, 2.5, 0}}); }, Way::general,
       1500},
  };
  const QZ_tag_t mark = kbt::Def("test/face_glued_unite_mark");
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const kbool::Outcome reference = Unite(row, mark, true, {}, true);
    EXPECT_EQ(reference.status, QZ_boolean_result_success_c);
    kbool::ExpectSame(Unite(row, mark, false, {}, true), reference);
    EXPECT_EQ(Unite(row, mark, false, {"QZ_BODY_boolean_2:general"}, true).status,
              row.way == Way::direct ? QZ_boolean_result_success_c : QZ_boolean_result_failed_c);
  }
}

}  // namespace

}  // namespace boolean_faceglue_test
