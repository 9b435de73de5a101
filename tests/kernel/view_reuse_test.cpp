// A body's topology after a change reuses what the kernel knew of the faces the change left
// alone; it must read exactly as the topology of a fresh copy, whose every face is new.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fresh_copy.h"
#include "kernel_fixtures.h"

namespace view_reuse_test {

namespace {

using kfix::Ask;

struct Change {
  const char *name;
  std::function<void(QZ_tag_t)> apply;
};

void PrintTo(const Change &c, std::ostream *os) { *os << c.name; }

class ViewReuse : public ::testing::TestWithParam<Change> {};

// A plate with a 3 x 3 grid of holes: its top and bottom have ten loops each and every hole
// face is a cylinder with a seam, whose loops are walked round the seam.
TEST_P(ViewReuse, TopologyAfterAChangeReadsAsAFreshCopy) {
  QZ_tag_t plate = kfix::MakePlateWithHoleGrid(3);
  const size_t faces_before = Ask(QZ_BODY_ask_faces, plate).size();
  GetParam().apply(plate);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_GT(Ask(QZ_BODY_ask_faces, plate).size(), faces_before);  // the change did change faces
  kfresh::ExpectReadsAsFreshCopy(plate);
  QZ_ENTITY_delete(1, &plate);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ViewReuse,
    ::testing::Values(
        // Splits only the top face; the holes and every other face stay as they were.
        Change{"imprint_across_the_top",
               [](QZ_tag_t plate) {
                 QZ_tag_t line = kbt::Line(-15, 5, 1, 1, 0, 0);
                 ASSERT_EQ(QZ_FACE_imprint_curve(kbt::FaceAt(plate, 2, 1), line, 0, 30, nullptr, nullptr, nullptr,
                                                 nullptr),
                           0);
               }},
        // Notches one corner: the plate's sides and both big faces change, the holes do not.
        Change{"corner_cut_away",
               [](QZ_tag_t plate) {
                 QZ_tag_t block = kbt::Block(4, 4, 3, 15, 15, -1);
                 ASSERT_EQ(QZ_TEST_boolean(plate, 1, &block, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
               }},
        // A boss on the top between the holes.
        Change{"boss_on_the_top", [](QZ_tag_t plate) {
                 QZ_tag_t boss = kbt::Block(2, 2, 2, 5, 5, 1);
                 ASSERT_EQ(QZ_TEST_boolean(plate, 1, &boss, QZ_TEST_unite_c, QZ_LOGICAL_false), 0);
               }}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace

}  // namespace view_reuse_test
