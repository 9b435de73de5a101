// The face boolean by feature type and compute version, and the through-all protrusion that finds
// no common topology.
#include <gtest/gtest.h>

#include "material/imprint_boolean.h"

namespace imprint_boolean_test {

namespace {

TEST(FaceBooleanVersion, SwitchesFollowTheFeatureTable) {
  struct Case {
    int type, version;
    bool newer, analysis, strict;
  } cases[] = {{1, 7, false, false, false}, {1, 8, true, false, false},   {1, 11, true, true, false},
               {1, 17, true, true, true},   {55, 3, false, false, false}, {55, 4, true, false, false},
               {55, 7, true, true, false},  {55, 11, true, true, true},   {99, 50, false, false, false}};
  for (const Case &k : cases) {
    const KrMFaceBooleanSwitches s = KrMFaceBooleanSwitchesFor(k.type, k.version);
    EXPECT_EQ(s.newer, k.newer) << k.type << "/" << k.version;
    EXPECT_EQ(s.failureAnalysis, k.analysis) << k.type << "/" << k.version;
    EXPECT_EQ(s.strict, k.strict) << k.type << "/" << k.version;
  }
}

}  // namespace

}  // namespace imprint_boolean_test
