// What the contour flange's services answer on input they cannot work on: a dead body or edge
// gives the failure status and leaves the caller's outputs as they were.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <functional>
#include <string>

#include "base/common.h"
#include "contourflange/chain_walk.h"
#include "contourflange/connect_edge_ends.h"
#include "contourflange/new_bend_factor.h"
#include "sheetmetal/edge_curve_queries.h"

namespace flange_services_test {

namespace {

constexpr int kDead = 0;
constexpr double kUntouched = 7.0;

TEST(FlangeServices, DeadInputIsRefusedAndOutputsAreKept) {
  TAG_LIST a, b, c, d, e;
  double out[3] = {kUntouched, kUntouched, kUntouched};
  TWVector3 direction{kUntouched, kUntouched, kUntouched};
  int flag = 1, kind = -1;
  double angle = 0;
  const TWPoint3 origin{0, 0, 0};
  struct Row {
    std::string name;
    std::function<int()> call;
    int expected;
  } rows[] = {
      {"TWSMConvertFlangeMarkersToIndex", [] { return TWSMConvertFlangeMarkersToIndex(kDead); }, TW_E_FAIL},
      {"TWSMCollectFlangeFacesByMarker", [&] { return TWSMCollectFlangeFacesByMarker(kDead, &a, &b, &c); },
       TW_E_FAIL},
      {"TWSMCollectFacesByIndexMarker",
       [&] { return TWSMCollectFacesByIndexMarker(kDead, &a, &b, &c, &d, &e); }, TW_E_FAIL},
      {"TWSMSetContourFlangeNeutralFactor",
       [] { return TWSMSetContourFlangeNeutralFactor(kDead, 0.4, nullptr, nullptr); }, TW_E_FAIL},
      {"TWSMGetEdgeCornerAngle", [&] { return TWSMGetEdgeCornerAngle(kDead, kDead, 1, &kind, &angle); },
       TW_E_FAIL},
      // The mold-edge query answers 0 (not asked) rather than a status.
      {"TWSMGetMoldEdgeDirectionAtPoint",
       [&] { return TWSMGetMoldEdgeDirectionAtPoint(kDead, origin, &flag, &direction); }, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.call(), r.expected);
  }
  EXPECT_NE(TWSMGetEdgeTangentDirection(kDead, kDead, out), 0);
  EXPECT_EQ(a.count() + b.count() + c.count() + d.count() + e.count(), 0);
  EXPECT_EQ(out[0], kUntouched);
  EXPECT_EQ(direction.x, kUntouched);
  EXPECT_EQ(flag, 1);
}

}  // namespace

}  // namespace flange_services_test
