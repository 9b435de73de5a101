// Booleans that go to OpenCASCADE's modeller: its filler and builder draw on a block store of
// the boolean's own, and a run that held nothing out keeps the history as the modeller's run
// left it, not chained once more onto an empty putting back. The merge after a boolean skips its
// pass over the edges where every vertex of the merged part is kept. Each row runs both ways on
// fresh bodies (the general way with the common allocator, every chain and every pass, and the
// inputs' sub-shapes gathered in maps): status, volumes, counts, kept tags, attributes and
// tracking must agree. A turned body's sub-shapes sit moved, the rest unmoved.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <functional>
#include <string>
#include <vector>

#include "boolean_outcome.h"
#include "kernel_fixtures.h"

namespace boolean_store_test {

namespace {

using kbt::Block;
using kbt::Rod;

// The plate x -30..30, y -20..20, z 0..4 with a 5 x 3 grid of holes r 2, 12 apart.
QZ_tag_t HoledPlate() {
  const QZ_tag_t plate = Block(60, 40, 4, 0, 0, 0);
  for (double x : {-24.0, -12.0, 0.0, 12.0, 24.0})
    for (double y : {-12.0, 0.0, 12.0}) kbt::Combine(plate, Rod(2, 4, x, y, 0), QZ_boolean_subtract_c);
  return plate;
}

struct Row {
  const char *what;
  std::function<QZ_tag_t()> target, tool;
  int function;
  bool merge;
  bool held;  // far features are held out of the modeller's run
};

kbool::Outcome Apply(const Row &row, QZ_tag_t mark, bool general, const char *fail_point = "") {
  const QZ_tag_t target = row.target(), tool = row.tool();
  const kbool::Marked before = kbool::MarkAll({target, tool}, mark);
  QZ_BODY_boolean_o_t o = kbool::Options(row.function);
  o.merge_imprinted = row.merge ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  QZ_TOPOL_track_r_t tracking{};
  QZ_boolean_r_t r{};
  EXPECT_EQ(kbool::Run(target, {tool}, o, general, fail_point, *fail_point ? 1 : 0, &tracking, &r), 0);
  if (r.result == QZ_boolean_result_success_c) kfix::ExpectValid(target);
  const kbool::Outcome out = kbool::Read(target, before, mark, &r, &tracking);
  kbool::DeleteAlive({target, tool});
  return out;
}

// The row both ways: the quick run succeeds, tracks something and gives what the general run gives.
void ExpectSameBothWays(const Row &row, QZ_tag_t mark) {
  const kbool::Outcome general = Apply(row, mark, true);
  const kbool::Outcome quick = Apply(row, mark, false);
  EXPECT_EQ(quick.status, QZ_boolean_result_success_c);
  EXPECT_FALSE(quick.tracks.empty());
  kbool::ExpectSame(quick, general);
}

TEST(BooleanStore, ModellerRunsGiveWhatTheGeneralRunGives) {
  const std::vector<Row> rows = {
      {"a plate's end cut off over its whole section", [] { return Block(20, 2, 30, 0, 0, 0); },
       [] { return Block(20, 2, 4, 0, 0, 0); }, QZ_boolean_subtract_c, true, false},
      {"the same, no merge", [] { return Block(20, 2, 30, 0, 0, 0); }, [] { return Block(20, 2, 4, 0, 0, 0); },
       QZ_boolean_subtract_c, false, false},
      {"two blocks overlapping on a corner, united", [] { return Block(20, 20, 10, 0, 0, 0); },
       [] { return Block(10, 10, 10, 10, 5, 5); }, QZ_boolean_unite_c, true, false},
      {"a block and a rod through its corner, in common", [] { return Block(20, 20, 10, 0, 0, 0); },
       [] { return Rod(4, 20, 10, 10, -5); }, QZ_boolean_intersect_c, true, false},
      {"a block placed by a turn, a pocket cut by a block turned with it",
       [] { return kbt::Turned(Block(20, 20, 10, 0, 0, 0), 1, 2, 3, 37); },
       [] { return kbt::Turned(Block(6, 6, 6, 0, 0, 7), 1, 2, 3, 37); }, QZ_boolean_subtract_c, true, false},
      {"a holed plate, a notch cut into its near side", HoledPlate, [] { return Block(4, 8, 6, 6, -19, -1); },
       QZ_boolean_subtract_c, true, true},
      {"a holed plate, a rod cut through a hole's rim", HoledPlate, [] { return Rod(4, 6, 3, 0, -1); },
       QZ_boolean_subtract_c, true, true},
      {"a holed plate, a block united over its corner", HoledPlate, [] { return Block(8, 8, 8, 30, 20, -2); },
       QZ_boolean_unite_c, true, true},
  };
  const QZ_tag_t mark = kbt::Def("test/boolean_store_mark");
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    ExpectSameBothWays(row, mark);
    // The row reaches the modeller (armed, that way fails and nothing else answers), and holds
    // features out of it or not as the row says (armed, the run on the whole body fails).
    EXPECT_EQ(Apply(row, mark, false, "QZ_BODY_boolean_2:general").status, QZ_boolean_result_failed_c);
    EXPECT_EQ(Apply(row, mark, false, "QZ_BODY_boolean_2:whole_run").status,
              row.held ? QZ_boolean_result_success_c : QZ_boolean_result_failed_c);
  }
}

// Blocks joined to the holed plate's end at x = -30, flush with its top and bottom: their top
// and bottom merge with the plate's. A block narrower than the plate meets the plate's end
// face, whose pieces stay beside it and keep every vertex of the merged part (the merge joins no
// edges and leaves its pass over them out); a block as wide as the plate leaves its sides' edges
// to be joined with the plate's.
TEST(BooleanStore, MergesThatCanJoinNoEdgesGiveWhatTheGeneralRunGives) {
  struct MergeRow {
    Row row;
    bool edge_pass_left_out;
  };
  const std::vector<MergeRow> rows = {
      {{"a narrow block on the plate's end", HoledPlate, [] { return Block(10, 20, 4, -35, 0, 0); },
        QZ_boolean_unite_c, true, false},
       true},
      {{"a narrow block off centre", HoledPlate, [] { return Block(10, 12, 4, -35, 6, 0); }, QZ_boolean_unite_c,
        true, false},
       true},
      {{"a block as wide as the plate", HoledPlate, [] { return Block(10, 40, 4, -35, 0, 0); }, QZ_boolean_unite_c,
        true, false},
       false},
  };
  const QZ_tag_t mark = kbt::Def("test/boolean_store_mark");
  for (const MergeRow &r : rows) {
    SCOPED_TRACE(r.row.what);
    int before = 0, after = 0;
    ASSERT_EQ(QZ_TEST_merge_edge_pass_skips(&before), 0);
    ExpectSameBothWays(r.row, mark);
    ASSERT_EQ(QZ_TEST_merge_edge_pass_skips(&after), 0);
    EXPECT_EQ(after > before, r.edge_pass_left_out);
  }
}

}  // namespace

}  // namespace boolean_store_test
