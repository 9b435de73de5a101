// A bead whose path runs from inside the plate out over its edge, with short punched ends: the
// die round's end comes within its radius of the 2e-6 slot the punched end cuts. The round
// builder of the modeller brought the whole process down there; the round is now refused
// before it is tried, so the export answers, the part sound.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"
#include "tinsmith/zb_platform.h"

namespace bead_round_sliver_test {
namespace {

TEST(BeadRoundNearASliver, TheExportAnswersWithThePartSound) {
  const smfix::Plate p = smfix::MakePlate(100, 60, 1);  // x -50..50, y -30..30, z 0..1
  const QZ_tag_t wire = kbt::PolylineWire({{-20, 0, 1}, {50, 0, 1}});
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, wire);
  ASSERT_EQ(edges.size(), 1u);
  ASSERT_EQ(ZB_SetSegmentId(static_cast<int32_t>(edges[0]), 1, 0), 0);
  ASSERT_EQ(ZB_api_BeadPostProcessWire(static_cast<int32_t>(wire), 0, 1, 1), 0);
  const double up[3] = {0, 0, 1};
  const double before = kfix::Volume(p.body);
  const int answer = ZB_api_create_bead(static_cast<int32_t>(p.body), 1, static_cast<int32_t>(wire), up, 1.0,
                                        /*circular*/ 120, /*height*/ 2, 0, 0, /*radius*/ 5, /*rounds*/ 101,
                                        /*punch*/ 0.5, /*die*/ 0.5, 7, /*short punched ends*/ 124, 5, /*version*/ 7);
  kfix::ExpectValid(p.body);
  if (answer == 0) {
    EXPECT_GT(kfix::Volume(p.body), before);  // the bead stands up from the plate
  } else {
    EXPECT_EQ(answer, 900);
    EXPECT_NEAR(kfix::Volume(p.body), before, 1e-9 * before);
  }
}

}  // namespace
}  // namespace bead_round_sliver_test
