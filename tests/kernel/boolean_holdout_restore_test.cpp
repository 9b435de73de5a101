// Putting held-out features back places each of their loops in the image of its face by counting
// the crossings of that image's loops (check_inside_loop_test holds the count against the
// classifier), and leaves to the face classifier the points the count cannot place: booleans
// whose features go back onto faces where the count must leave points to the classifier (a hole
// level with a vertex of the face or with the top or bottom of an arc in it) give what they give
// with the general paths forced, and fail no more often.
#include <gtest/gtest.h>

#include <qz/qz.h>
#include <qz/qz_test.h>

#include <array>
#include <string>
#include <vector>

#include "boolean_outcome.h"
#include "kernel_fixtures.h"

namespace boolean_holdout_restore_test {

namespace {

// A plate 60 x 40 x 4 (x -30..30, y -20..20) with round holes of radius 1 (each starting at its
// point of largest x) and tools at its right end: the holes clear of the tools are held out and go
// back into the images of the top and bottom faces, level with a vertex or the top or bottom of an
// arc there.
struct Case {
  std::string what;
  std::vector<std::array<double, 2>> holes;  // centres
  int function;
  std::vector<QZ_tag_t> (*tools)();          // made afresh for each run
};

std::vector<Case> Cases() {
  return {
      // Holes level with the corners of a notch cut at y = 0..10.
      {"notch cut", {{-20, 0}, {-10, 10}, {0, 5}}, QZ_boolean_subtract_c,
       [] { return std::vector<QZ_tag_t>{kbt::Block(6, 10, 8, 30, 5, -2)}; }},
      // Holes level with the bottom and top of the arc a rod of radius 3 about (30, 5) leaves; a
      // hole near the rod, not held out, and held ones level with its vertex, top and bottom, which
      // lie clear of its box and are counted.
      {"rod cut", {{-25, 2}, {-15, 8}, {27.5, 1.8}, {-5, 2.8}, {5, 0.8}, {15, 1.8}}, QZ_boolean_subtract_c,
       [] { return std::vector<QZ_tag_t>{kbt::Rod(3, 10, 30, 5, -3)}; }},
      // A block and a rod standing on the top face: holes level with the block's corners and the
      // rod's top and bottom.
      {"block and rod united", {{-20, 0}, {-10, 10}, {-20, -9}, {-10, -15}}, QZ_boolean_unite_c,
       [] { return std::vector<QZ_tag_t>{kbt::Block(6, 10, 3, 30, 5, 2), kbt::Rod(3, 3, 30, -12, 2)}; }},
  };
}

QZ_tag_t MakePlate(const std::vector<std::array<double, 2>> &holes) {
  const QZ_tag_t plate = kbt::Block(60, 40, 4, 0, 0, 0);
  for (const auto &[x, y] : holes) kbt::Combine(plate, kbt::Rod(1, 6, x, y, -1), QZ_boolean_subtract_c);
  return plate;
}

// The boolean of the case's tools on a fresh plate with its holes, the general way or not, the run
// on the whole plate made to fail: only a run that held features out and put every one back
// succeeds. The plate's face count goes to *plate_faces.
kbool::Outcome RunOnPlate(const Case &c, bool merge, bool general, QZ_tag_t mark, size_t *plate_faces) {
  const QZ_tag_t plate = MakePlate(c.holes);
  *plate_faces = kfix::Ask(QZ_BODY_ask_faces, plate).size();
  const std::vector<QZ_tag_t> tools = c.tools();
  const kbool::Marked before = kbool::MarkAll({plate}, mark);
  QZ_BODY_boolean_o_t o = kbool::Options(c.function);
  o.merge_imprinted = merge ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  QZ_TOPOL_track_r_t tracking{};
  QZ_boolean_r_t r{};
  EXPECT_EQ(kbool::Run(plate, tools, o, general, "QZ_BODY_boolean_2:whole_run", 1, &tracking, &r), 0);
  kbool::Outcome out = kbool::Read(plate, before, mark, &r, &tracking);
  kbool::DeleteAlive({plate});
  kbool::DeleteAlive(tools);
  return out;
}

TEST(HeldRestore, FeaturesPutBackWhereTheCountDefersGiveWhatTheGeneralPathsGive) {
  const QZ_tag_t mark = kbt::Def("test/held_restore_mark");
  for (const Case &c : Cases())
    for (bool merge : {false, true}) {
      SCOPED_TRACE(c.what + (merge ? ", merged" : ""));
      size_t plate_faces = 0;
      const kbool::Outcome direct = RunOnPlate(c, merge, false, mark, &plate_faces);
      EXPECT_NE(direct.status, QZ_boolean_result_failed_c);
      kbool::ExpectSame(direct, RunOnPlate(c, merge, true, mark, &plate_faces));
      // Every hole still there, and more faces where the tools cut.
      EXPECT_GT(direct.target.counts.faces, plate_faces);
    }
}

// A feature is held out only where no other face's box meets its own (a hole's walls, across the
// plate's depth, stand in every box a face of it meets): holes apart are held out and the run
// succeeds, while holes whose boxes overlap, though the holes are apart, stay in it and the run,
// left to the whole plate, fails: so do holes whose boxes only touch until widened by the
// tolerance gap every box is given. The same with the general paths forced.
TEST(HeldRestore, HolesWhoseBoxesMeetStayInTheRun) {
  const QZ_tag_t mark = kbt::Def("test/held_restore_mark");
  const auto notch = [] { return std::vector<QZ_tag_t>{kbt::Block(6, 10, 8, 30, 5, -2)}; };
  struct Row {
    Case c;
    bool held;
  };
  const Row rows[] = {
      {{"holes apart", {{-20, 0}, {-15, 0}, {-20, 10}}, QZ_boolean_subtract_c, notch}, true},
      {{"holes whose boxes overlap", {{-20, 0}, {-18.4, 1.6}}, QZ_boolean_subtract_c, notch}, false},
      {{"holes whose boxes overlap by the tolerance gap", {{-20, 0}, {-18, 1.5}}, QZ_boolean_subtract_c, notch}, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.c.what);
    size_t plate_faces = 0;
    const kbool::Outcome direct = RunOnPlate(row.c, false, false, mark, &plate_faces);
    EXPECT_EQ(direct.status != QZ_boolean_result_failed_c, row.held);
    kbool::ExpectSame(direct, RunOnPlate(row.c, false, true, mark, &plate_faces));
  }
}

}  // namespace

}  // namespace boolean_holdout_restore_test
