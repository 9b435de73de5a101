// The rectangle slicer's cut refused as not through: the extended cut, from the slicers made
// again, still gives both flanges and the bend, and leaves no slicer behind.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"
#include "taglist/tag_list.h"
#include "unfold/bend_line_slicers.h"

namespace slicer_retry_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kBendVolume = 7.5 * kPi;  // a quarter of the tube between radii 1 and 2, 10 wide

// Whether the function still holds the refusal armed for it (its next call answers with it).
bool StillArmed(const char *function, QZ_error_t refusal) {
  const bool second = std::string(function) == "QZ_BODY_boolean_2";
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  const QZ_error_t code = second ? QZ_BODY_boolean_2(0, 0, nullptr, nullptr, nullptr, nullptr)
                                 : QZ_BODY_boolean(0, 0, nullptr, nullptr, &n, &bodies);
  return code == refusal;
}

TEST(SlicerRetry, ARefusedCutIsMadeAgainWithExtendedSlicers) {
  // Each code the first cut may answer with sends the slicer to the extended cut; each compute
  // version cuts through its own kernel call, so both calls are armed and one refusal is met.
  for (unsigned version : {1u, 4u}) {
    for (QZ_error_t refusal : {QZ_ERROR_sheet_not_through, QZ_ERROR_bad_boolean_tool}) {
      SCOPED_TRACE(testing::Message() << "version " << version << " refusal " << refusal);
      const smfix::LBracket l = smfix::MakeLBracket();
      const double whole = kfix::Volume(l.body);
      QZ_tag_t partition = 0;
      ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
      const std::size_t bodiesBefore = kfix::Ask(QZ_PARTITION_ask_bodies, partition).size();
      TAG_LIST bends, pieces;
      bends.add(l.outerBend);
      const char *const calls[] = {"QZ_BODY_boolean", "QZ_BODY_boolean_2"};
      for (const char *call : calls) ASSERT_EQ(QZ_TEST_fail_next(call, refusal), 0);
      ASSERT_EQ(TWSMSliceBodyAtBendLines(bends, l.body, 1.0, 30, version, &pieces), TW_OK);
      EXPECT_NE(StillArmed(calls[0], refusal), StillArmed(calls[1], refusal));
      (void)QZ_TEST_clear_failures();
      std::vector<double> volumes;
      for (int piece : pieces.to_vector()) volumes.push_back(kfix::Volume(piece));
      std::sort(volumes.begin(), volumes.end());
      ASSERT_EQ(volumes.size(), 3u);
      EXPECT_NEAR(volumes[0], kBendVolume, 1e-6);
      EXPECT_NEAR(volumes[1], 100.0, 1e-6);
      EXPECT_NEAR(volumes[2], 100.0, 1e-6);
      EXPECT_NEAR(volumes[0] + volumes[1] + volumes[2], whole, 1e-9);
      // The part became three pieces; no slicer, first or made again, is left over.
      EXPECT_EQ(kfix::Ask(QZ_PARTITION_ask_bodies, partition).size(), bodiesBefore + 2);
    }
  }
}

}  // namespace

}  // namespace slicer_retry_test
