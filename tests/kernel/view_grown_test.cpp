// A face that gains a hole at every cut of a long run keeps what the kernel knew of its earlier
// loops, shared between the bodies of the run, and has its outer loop judged from the new loops
// and the old outer one. After every cut the body must read as a fresh copy of itself, loop
// types included, whichever face of the body the cut grew and however it faces.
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

namespace {

using kfix::Ask;

QZ_tag_t Rod(double r, double h, QZ_VECTOR_t at, QZ_VECTOR_t along, QZ_VECTOR_t across) {
  const QZ_AXIS2_sf_t frame{at, along, across};
  QZ_tag_t rod = 0;
  EXPECT_EQ(QZ_BODY_create_solid_cyl(r, h, &frame, &rod), 0);
  return rod;
}

struct Row {
  const char *name;
  std::function<QZ_tag_t()> body;
  std::function<QZ_tag_t(int k)> tool;  // the k-th cut's tool, at a place of its own
  int cuts;
  int faces_gained;  // by each cut
};

void PrintTo(const Row &r, std::ostream *os) { *os << r.name; }

const std::vector<Row> &Rows() {
  static const std::vector<Row> rows = {
      // A plain plate's top and bottom (one faces up, one down) gain a round hole at each cut,
      // enough cuts for what is kept of their loops to be regrouped several times.
      {"round_holes_in_a_row_through_a_plain_plate", [] { return kfix::MakeBox(120, 40, 2); },
       [](int k) { return Rod(1, 10, {{-55.0 + 10 * (k % 11), -10.0 + 20 * (k / 11), -5}}, {{0, 0, 1}}, {{1, 0, 0}}); },
       13, 1},
      // Round holes between the rows of a plate that has holes already.
      {"round_holes_through_a_plate_of_holes", [] { return kfix::MakePlateWithHoleGrid(3); },
       [](int k) { return Rod(1, 10, {{-12.0 + 6 * (k % 5), k < 5 ? -5.0 : 5.0, -5}}, {{0, 0, 1}}, {{1, 0, 0}}); }, 9, 1},
      // Holes cut from below, the tool standing on the far side of the plate.
      {"round_holes_cut_from_below", [] { return kfix::MakeBox(60, 40, 2); },
       [](int k) { return Rod(1.5, 10, {{-24.0 + 8 * k, 8, 5}}, {{0, 0, -1}}, {{1, 0, 0}}); }, 7, 1},
  };
  return rows;
}

class ViewGrown : public ::testing::TestWithParam<Row> {};

TEST_P(ViewGrown, EveryCutOfALongRunReadsAsAFreshCopy) {
  const Row &row = GetParam();
  const QZ_tag_t body = row.body();
  size_t faces = Ask(QZ_BODY_ask_faces, body).size();
  long records = 0, walks = 0;
  ASSERT_EQ(QZ_TEST_view_stats(&records, &walks), 0);
  for (int k = 0; k < row.cuts; ++k) {
    SCOPED_TRACE("cut " + std::to_string(k));
    QZ_TOPOL_track_r_t tracking{};
    QZ_boolean_r_t r{};
    ASSERT_EQ(kbool::Run(body, {row.tool(k)}, kbool::Options(QZ_boolean_subtract_c), false, "", 0, &tracking, &r), 0);
    EXPECT_EQ(r.result, QZ_boolean_result_success_c);
    QZ_boolean_r_f(&r);
    QZ_TOPOL_track_r_f(&tracking);
    const size_t now = Ask(QZ_BODY_ask_faces, body).size();
    EXPECT_EQ(now, faces + row.faces_gained);
    faces = now;
    kfresh::ExpectReadsAsFreshCopy(body);
    ASSERT_FALSE(HasFailure());
    // Both faces the hole passes through grew from the plate's and were not read afresh (from the
    // second cut on: the first may meet a plate the kernel read without records).
    long records_now = 0, walks_now = 0;
    ASSERT_EQ(QZ_TEST_view_stats(&records_now, &walks_now), 0);
    if (k > 0) {
      EXPECT_GE(records_now - records, 2);
      EXPECT_GE(walks_now - walks, 2);
    }
    records = records_now;
    walks = walks_now;
  }
  QZ_ENTITY_delete(1, &body);
}

INSTANTIATE_TEST_SUITE_P(Cuts, ViewGrown, ::testing::ValuesIn(Rows()),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
