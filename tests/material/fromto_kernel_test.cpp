// What the from-to extents rely on in the kernel: a subtract of facing sheets with the front fence
// keeps the tool's part on the normal side of every sheet (one boolean with two sheets leaves the
// slab between them); the offset of a one-face sheet reports its status and moves the face; the
// hole of a sheet whose edges are all free can be filled; the face boolean's exclude selection
// keeps the tool only between two target faces.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <vector>

#include "kernel_fixtures.h"

namespace fromto_kernel_test {

namespace {

using namespace kfix;
using kbt::Block;
using kbt::FaceAt;
using kbt::SheetZ;

constexpr double kPi = 3.141592653589793;

class FromToKernel : public ::testing::Test {
 protected:
  void TearDown() override { QZ_TEST_clear_failures(); }
};

QZ_BODY_boolean_o_t FrontCut() {
  QZ_BODY_boolean_o_t options{};
  EXPECT_EQ(QZ_BODY_boolean_o_m(&options), 0);
  options.function = QZ_boolean_subtract_c;
  options.fence = QZ_boolean_fence_front_c;
  return options;
}

// A 10 x 10 tool from z = -100 to z = 100 cut by sheets at z = 5 (normal +z) and z = 15 (normal
// -z): the slab between them; by the lower sheet alone: the part above it.
TEST_F(FromToKernel, FrontFencedSubtractOfSheetsKeepsTheToolsFrontSide) {
  const struct {
    bool both;
    double volume, low, high;
  } cases[] = {{true, 1000, 5, 15}, {false, 9500, 5, 100}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.both);
    QZ_tag_t tool = Block(10, 10, 200, 0, 0, -100);
    std::vector<QZ_tag_t> sheets{SheetZ(100, 100, 0, 0, 5)};
    if (k.both) sheets.push_back(SheetZ(100, 100, 0, 0, 15, true));
    const QZ_BODY_boolean_o_t options = FrontCut();
    QZ_boolean_r_t results{};
    ASSERT_EQ(QZ_BODY_boolean_2(tool, static_cast<int>(sheets.size()), sheets.data(), &options, nullptr, &results), 0);
    EXPECT_NE(results.result, QZ_boolean_result_failed_c);
    QZ_boolean_r_f(&results);
    EXPECT_NEAR(Volume(tool), k.volume, 1e-6);
    const QZ_BOX_t box = ktest::Box(tool);
    EXPECT_NEAR(box.coord[2], k.low, 1e-6);
    EXPECT_NEAR(box.coord[5], k.high, 1e-6);
    ExpectValid(tool);
    QZ_ENTITY_delete(1, &tool);
  }
}

// Offset options as the from-to sheets use them: version 11 and the accepted tokens.
QZ_BODY_offset_o_t OffsetOptions() {
  QZ_BODY_offset_o_t o{};
  o.o_t_version = 11;
  o.check_fa_fa = 18341;
  o.offset_step = 22151;
  o.self_int = 22310;
  o.update = 24140;
  o.allow_disjoint = 22640;
  o.tracking_style = 24120;
  o.blend_style = 24280;
  o.report = 24320;
  o.version_token = 24330;
  return o;
}

TEST_F(FromToKernel, OffsetOfAOneFaceSheetReportsDoneAndMovesTheFace) {
  for (double distance : {2.0, -3.0}) {
    SCOPED_TRACE(distance);
    QZ_tag_t b = Block(100, 60, 20, 0, 0, 0);
    QZ_tag_t top = FaceAt(b, 2, 20), sheet = 0;
    ASSERT_EQ(QZ_FACE_make_sheet_body(1, &top, &sheet), 0);
    const QZ_BODY_offset_o_t options = OffsetOptions();
    QZ_TOPOL_track_r_t tracking{};
    QZ_local_r_t results{};
    ASSERT_EQ(QZ_BODY_offset_2(sheet, distance, 1e-5, &options, &tracking, &results), 0);
    EXPECT_TRUE(results.status == 21450 || results.status == 21451) << results.status;
    QZ_TOPOL_track_r_f(&tracking);
    QZ_local_r_f(&results);
    const QZ_BOX_t box = ktest::Box(sheet);
    EXPECT_NEAR(box.coord[2], 20 + distance, 1e-6);
    EXPECT_NEAR(box.coord[5], 20 + distance, 1e-6);
    EXPECT_NEAR(kbt::Area(sheet), 6000, 1e-6);
    for (QZ_tag_t t : {b, sheet}) QZ_ENTITY_delete(1, &t);
  }
}

// The top face of a plate with a hole made a sheet: the hole's edges are all laminar, and deleting
// its loop fills the hole.
TEST_F(FromToKernel, HoleOfASheetWithFreeEdgesIsFilled) {
  QZ_tag_t plate = MakePlateWithHole(100, 60, 2, 10);
  QZ_tag_t top = FaceAt(plate, 2, 2), sheet = 0;
  ASSERT_NE(top, 0);
  ASSERT_EQ(QZ_FACE_make_sheet_body(1, &top, &sheet), 0);
  const double before = kbt::Area(sheet);
  QZ_tag_t hole = 0;
  for (QZ_tag_t loop : Ask(QZ_BODY_ask_loops, sheet)) {
    int type = 0;
    ASSERT_EQ(QZ_LOOP_ask_type(loop, &type), 0);
    if (type != QZ_LOOP_type_inner_c && type != QZ_LOOP_type_likely_inner_c) continue;
    hole = loop;
    for (QZ_tag_t edge : Ask(QZ_LOOP_ask_edges, loop)) {
      QZ_EDGE_type_t et{};
      ASSERT_EQ(QZ_EDGE_ask_type(edge, &et), 0);
      EXPECT_EQ(et.fins, QZ_EDGE_laminar_c);
    }
  }
  ASSERT_NE(hole, 0);
  ASSERT_EQ(QZ_LOOP_delete_from_sheet_body(hole), 0);
  EXPECT_NEAR(kbt::Area(sheet) - before, kPi * 100, 1e-6);
  ExpectValid(sheet);
  for (QZ_tag_t t : {plate, sheet}) QZ_ENTITY_delete(1, &t);
}

// The block with a slot x from -10 to 10 down to z = 5; a 10 x 10 bar along x through everything
// (x from -200 to 200, z from 8 to 18) united through the face boolean with the two walls as
// targets and both bar ends excluded: only the 10 x 10 x 20 between the walls is added.
TEST_F(FromToKernel, FaceBooleanExcludingTheToolEndsKeepsItBetweenTheTargetFaces) {
  QZ_tag_t s = Block(100, 60, 20, 0, 0, 0), slot = Block(20, 80, 15, 0, 0, 5);
  QZ_BODY_boolean_o_t cut{};
  ASSERT_EQ(QZ_BODY_boolean_o_m(&cut), 0);
  cut.function = QZ_boolean_subtract_c;
  QZ_boolean_r_t r{};
  ASSERT_EQ(QZ_BODY_boolean_2(s, 1, &slot, &cut, nullptr, &r), 0);
  QZ_boolean_r_f(&r);
  ASSERT_NEAR(Volume(s), 102000, 1e-6);
  QZ_tag_t bar = 0;
  const QZ_AXIS2_sf_t at{{{-200, 0, 13}}, {{1, 0, 0}}, {{0, 1, 0}}};
  ASSERT_EQ(QZ_BODY_create_solid_block(10, 10, 400, &at, &bar), 0);
  const QZ_tag_t ends[2] = {FaceAt(bar, 0, -200), FaceAt(bar, 0, 200)};
  ASSERT_TRUE(ends[0] && ends[1]);
  const QZ_tag_t walls[2] = {FaceAt(s, 0, -10), FaceAt(s, 0, 10)};
  ASSERT_TRUE(walls[0] && walls[1]);
  const std::vector<QZ_tag_t> barFaces = Ask(QZ_BODY_ask_faces, bar);
  const QZ_boolean_select_region_t select{3, QZ_boolean_exclude_c, 2, ends, nullptr, 0, nullptr};
  QZ_FACE_boolean_o_t options{};
  options.o_t_version = 16;
  options.function = QZ_boolean_unite_c;
  options.select_region = &select;
  options.extend_face_list = 1;
  options.stop_self_intersection = options.merge_imprinted = options.allow_disjoint = QZ_LOGICAL_true;
  options.fence = QZ_boolean_fence_none_c;
  options.check_fa = QZ_boolean_check_fa_yes_c;
  options.default_tol = 1e-5;
  QZ_boolean_r_t results{};
  ASSERT_EQ(QZ_FACE_boolean_2(2, walls, static_cast<int>(barFaces.size()), barFaces.data(), &options, nullptr, &results),
            0);
  EXPECT_NE(results.result, QZ_boolean_result_failed_c);
  QZ_boolean_r_f(&results);
  EXPECT_NEAR(Volume(s), 104000, 1e-6);
  const QZ_BOX_t box = ktest::Box(s);
  EXPECT_NEAR(box.coord[0], -50, 1e-6);
  EXPECT_NEAR(box.coord[3], 50, 1e-6);
  ExpectValid(s);
  QZ_ENTITY_delete(1, &s);
}

}  // namespace

}  // namespace fromto_kernel_test
