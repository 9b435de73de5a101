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

TEST(HeldRestore, FeaturesPutBackWhereTheCountDefersGiveWhatTheGeneralPathsGive) {
  const QZ_tag_t mark = kbt::Def("test/held_restore_mark");
  for (const Case &c : Cases())
    for (bool merge : {false, true}) {
      SCOPED_TRACE(c.what + (merge ? ", merged" : ""));
      kbool::Outcome outcomes[2];
      size_t plate_faces = 0;
      for (bool general : {false, true}) {
        const QZ_tag_t plate = MakePlate(c.holes);
        plate_faces = kfix::Ask(QZ_BODY_ask_faces, plate).size();
        const std::vector<QZ_tag_t> tools = c.tools();
        const kbool::Marked before = kbool::MarkAll({plate}, mark);
        QZ_BODY_boolean_o_t o = kbool::Options(c.function);
        o.merge_imprinted = merge ? QZ_LOGICAL_true : QZ_LOGICAL_false;
        QZ_TOPOL_track_r_t tracking{};
        QZ_boolean_r_t r{};
        // The run on the whole plate made to fail: only a run that put every held feature back
        // succeeds.
        ASSERT_EQ(kbool::Run(plate, tools, o, general, "QZ_BODY_boolean_2:whole_run", 1, &tracking, &r), 0);
        outcomes[general] = kbool::Read(plate, before, mark, &r, &tracking);
        EXPECT_NE(outcomes[general].status, QZ_boolean_result_failed_c);
        kbool::DeleteAlive({plate});
        kbool::DeleteAlive(tools);
      }
      kbool::ExpectSame(outcomes[0], outcomes[1]);
      // Every hole still there, and more faces where the tools cut.
      EXPECT_GT(outcomes[0].target.counts.faces, plate_faces);
    }
}

}  // namespace
