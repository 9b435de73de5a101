// A face that gains a loop (a hole cut through it, a pocket sunk in it) keeps the loops it had,
// and the kernel reads only the new one. After each cut, however it was made, the body must read
// as a fresh copy of itself, which is read from scratch: each face's loops and fins, and each
// edge's vertices, by their places in the body; and it must be valid. Long runs of cuts let what
// is kept of a face's earlier loops be regrouped several times, and its outer loop be judged from
// the new loops and the old outer one.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "boolean_outcome.h"
#include "fresh_copy.h"
#include "kernel_fixtures.h"

namespace grown_faces_test {

namespace {

using kfix::Ask;

// A solid cylinder of radius r and height h standing on the point, along the direction.
QZ_tag_t Rod(double r, double h, QZ_VECTOR_t at, QZ_VECTOR_t along, QZ_VECTOR_t across) {
  const QZ_AXIS2_sf_t frame{at, along, across};
  QZ_tag_t rod = 0;
  EXPECT_EQ(QZ_BODY_create_solid_cyl(r, h, &frame, &rod), 0);
  return rod;
}

void Subtract(QZ_tag_t body, QZ_tag_t tool) {
  QZ_TOPOL_track_r_t tracking{};
  QZ_boolean_r_t r{};
  ASSERT_EQ(kbool::Run(body, {tool}, kbool::Options(QZ_boolean_subtract_c), false, "", 0, &tracking, &r), 0);
  EXPECT_EQ(r.result, QZ_boolean_result_success_c);
  QZ_boolean_r_f(&r);
  QZ_TOPOL_track_r_f(&tracking);
}

struct Row {
  const char *name;
  std::function<QZ_tag_t()> body;
  // The k-th tool, each cut in turn at a place of its own.
  std::function<QZ_tag_t(int k)> tool;
  int faces_gained;  // by each cut
  // Whether a cut's faces take what was known of the faces they grew from by a loop (the plates'),
  // rather than being read afresh.
  bool grown;
  int cuts = 3;
};

void PrintTo(const Row &r, std::ostream *os) { *os << r.name; }

const std::vector<Row> &Rows() {
  static const std::vector<Row> rows = {
      // Round holes through a plate of many, between its rows: its top and bottom faces each gain a loop.
      {"round_holes_through_a_plate_of_holes", [] { return kfix::MakePlateWithHoleGrid(4); },
       [](int k) { return Rod(1, 3, {{-15.0 + 10 * k, 0, -1}}, {{0, 0, 1}}, {{1, 0, 0}}); }, 1, true},
      // The first hole through a plate of one loop a face, then more.
      {"square_holes_through_a_plain_plate", [] { return kfix::MakeBox(60, 40, 2); },
       [](int k) { return kbt::Block(4, 4, 6, -20 + 15 * k, 0, -3); }, 4, true},
      // Pockets sunk in the top face only, and holes into a curved face: cuts that make the face's
      // loops afresh, so that a face is taken for one grown from another only when it is one.
      {"pockets_in_the_top_face", [] { return kfix::MakeBox(60, 40, 4); },
       [](int k) { return kbt::Block(4, 4, 4, -20 + 15 * k, 5, 1); }, 5, false},
      // Radial holes into the side of a cylinder, clear of its seam.
      {"blind_holes_in_a_cylinder_side", [] { return kfix::MakeCylinder(5, 20); },
       [](int k) { return Rod(1, 4, {{-7, 0, 4.0 + 5 * k}}, {{1, 0, 0}}, {{0, 1, 0}}); }, 2, false},
      // A plain plate's top and bottom (one faces up, one down) gain a round hole at each of a long
      // run of cuts.
      {"round_holes_in_a_row_through_a_plain_plate", [] { return kfix::MakeBox(120, 40, 2); },
       [](int k) { return Rod(1, 10, {{-55.0 + 10 * (k % 11), -10.0 + 20 * (k / 11), -5}}, {{0, 0, 1}}, {{1, 0, 0}}); },
       1, true, 13},
      {"round_holes_in_a_row_through_a_plate_of_holes", [] { return kfix::MakePlateWithHoleGrid(3); },
       [](int k) { return Rod(1, 10, {{-12.0 + 6 * (k % 5), k < 5 ? -5.0 : 5.0, -5}}, {{0, 0, 1}}, {{1, 0, 0}}); }, 1,
       true, 9},
      // Holes cut from below, the tool standing on the far side of the plate.
      {"round_holes_cut_from_below", [] { return kfix::MakeBox(60, 40, 2); },
       [](int k) { return Rod(1.5, 10, {{-24.0 + 8 * k, 8, 5}}, {{0, 0, -1}}, {{1, 0, 0}}); }, 1, true, 7},
  };
  return rows;
}

class GrownFaces : public ::testing::TestWithParam<Row> {};

TEST_P(GrownFaces, EachCutReadsAsAFreshCopy) {
  const Row &row = GetParam();
  const QZ_tag_t body = row.body();
  size_t faces = Ask(QZ_BODY_ask_faces, body).size();
  long records_before = 0, walks_before = 0;
  ASSERT_EQ(QZ_TEST_view_stats(&records_before, &walks_before), 0);
  long records_cut = records_before, walks_cut = walks_before;
  for (int k = 0; k < row.cuts; ++k) {
    SCOPED_TRACE("cut " + std::to_string(k));
    Subtract(body, row.tool(k));
    ASSERT_FALSE(HasFatalFailure());
    const size_t now = Ask(QZ_BODY_ask_faces, body).size();
    EXPECT_EQ(now, faces + row.faces_gained);
    faces = now;
    kfresh::ExpectReadsAsFreshCopy(body);
    ASSERT_FALSE(HasFailure());
    // Both faces a hole passes through grew from the plate's and were not read afresh (from the
    // second cut on: the first may meet a plate the kernel read without records).
    long records_now = 0, walks_now = 0;
    ASSERT_EQ(QZ_TEST_view_stats(&records_now, &walks_now), 0);
    if (row.grown && k > 0) {
      EXPECT_GE(records_now - records_cut, 2);
      EXPECT_GE(walks_now - walks_cut, 2);
    }
    records_cut = records_now;
    walks_cut = walks_now;
  }
  long records = 0, walks = 0;
  ASSERT_EQ(QZ_TEST_view_stats(&records, &walks), 0);
  EXPECT_EQ(records > records_before, row.grown);
  EXPECT_EQ(walks > walks_before, row.grown);
  QZ_ENTITY_delete(1, &body);
}

INSTANTIATE_TEST_SUITE_P(Cuts, GrownFaces, ::testing::ValuesIn(Rows()),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

}  // namespace grown_faces_test
