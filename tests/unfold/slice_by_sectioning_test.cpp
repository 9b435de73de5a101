// The cut at the bend lines when the kernel refuses every subtract: the sectioning gives the
// pieces the subtract gives, and leaves none of its sheets behind.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"
#include "taglist/tag_list.h"
#include "unfold/bend_line_slicers.h"

namespace slice_by_sectioning_test {

namespace {

struct BracketSize {
  double flat1, flat2, width;
};

std::vector<double> SortedVolumes(const std::vector<int> &bodies) {
  std::vector<double> v;
  for (int b : bodies) v.push_back(kfix::Volume(b));
  std::sort(v.begin(), v.end());
  return v;
}

std::size_t BodiesInSession() {
  QZ_tag_t partition = 0;
  EXPECT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  return kfix::Ask(QZ_PARTITION_ask_bodies, partition).size();
}

// The rectangle slicer's pieces of a bracket of the size, every subtract on the way refused with
// the code when `refusals` is set.
std::vector<int> SliceBracket(const BracketSize &size, unsigned version, int refusals, double *whole,
                              std::size_t *bodiesAdded) {
  const smfix::LBracket l = smfix::MakeLBracket(size.flat1, size.flat2, size.width);
  *whole = kfix::Volume(l.body);
  const std::size_t before = BodiesInSession();
  TAG_LIST bends, pieces;
  bends.add(l.outerBend);
  for (int i = 0; i < refusals; ++i)
    EXPECT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:subtract", QZ_ERROR_sheet_not_through), 0);
  EXPECT_EQ(TWSMSliceBodyAtBendLines(bends, l.body, 1.0, 30, version, &pieces), TW_OK);
  (void)QZ_TEST_clear_failures();
  *bodiesAdded = BodiesInSession() - before;
  return pieces.to_vector();
}

TEST(SliceBySectioning, RefusedSubtractsGiveTheSubtractsPieces) {
  // The slicer's cut and the extended cut are both refused: only the sectioning is left.
  const BracketSize sizes[] = {{10, 10, 10}, {15, 4, 3}, {6, 12, 25}};
  for (const BracketSize &size : sizes)
    for (unsigned version : {1u, 4u}) {
      SCOPED_TRACE(testing::Message() << "bracket " << size.flat1 << " " << size.flat2 << " " << size.width
                                      << ", version " << version);
      double wholeCut = 0, wholeSectioned = 0;
      std::size_t addedCut = 0, addedSectioned = 0;
      const std::vector<double> cut = SortedVolumes(SliceBracket(size, version, 0, &wholeCut, &addedCut));
      const std::vector<double> sectioned =
          SortedVolumes(SliceBracket(size, version, 2, &wholeSectioned, &addedSectioned));
      ASSERT_EQ(cut.size(), 3u);
      ASSERT_EQ(sectioned.size(), cut.size());
      for (std::size_t i = 0; i < cut.size(); ++i) EXPECT_NEAR(sectioned[i], cut[i], 1e-9);
      double sum = 0;
      for (double v : sectioned) sum += v;
      EXPECT_NEAR(sum, wholeSectioned, 1e-9);
      // The part became three pieces either way; no sheet or copy of one is left over.
      EXPECT_EQ(addedSectioned, 2u);
      EXPECT_EQ(addedCut, 2u);
    }
}

TEST(SliceBySectioning, SheetsThatCutNothingAreRefusedAndUsedUp) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const double whole = kfix::Volume(l.body);
  const std::size_t before = BodiesInSession();
  // A square sheet well away from the bracket, and one on another plane also away from it.
  const QZ_AXIS2_sf_t far{{{100, 100, 100}}, {{0, 0, 1}}, {{1, 0, 0}}};
  const QZ_AXIS2_sf_t farTilted{{{100, 100, 100}}, {{1, 0, 0}}, {{0, 1, 0}}};
  QZ_tag_t sheets[2] = {0, 0};
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(2, 2, &far, &sheets[0]), 0);
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(2, 2, &farTilted, &sheets[1]), 0);
  int n = 0;
  TWKernelArray<int> bodies;
  EXPECT_EQ(TWSMSliceBySectioning(l.body, sheets, 2, 30, 1, &n, bodies.out()), QZ_ERROR_bad_boolean_tool);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(BodiesInSession(), before);
  EXPECT_NEAR(kfix::Volume(l.body), whole, 1e-9);
  EXPECT_EQ(TWSMSliceBySectioning(l.body, nullptr, 1, 30, 1, &n, bodies.out()), QZ_ERROR_bad_boolean_tool);
}

}  // namespace

}  // namespace slice_by_sectioning_test
