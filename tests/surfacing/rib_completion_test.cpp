// The completion of a rib or web with a tool body: the face sets the working attributes select
// are united with the target; a tool that leaves no face set fails with reason 18.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include "kernel_fixtures.h"
#include "moniker/sm_attribute_defs.h"
#include "surfacing/rib_completion.h"
#include "surfacing/rib_state.h"

namespace rib_completion_test {

namespace {

using namespace kfix;
using kbt::Block;

// A finite rib block standing on a 10 box, its top kept: united, 1000 + 10 x 2 x 5.
TEST(RibCompletion, KeptToolUnited) {
  KrMStartRibRequest(KrMRibKind, 0, 1, 0, 1);
  const QZ_tag_t target = Block(10, 10, 10, 0, 0, 0);
  int tool = Block(10, 2, 5, 0, 0, 10);
  QZ_tag_t a = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(kbt::FaceAt(tool, 2, 15), TW_get_keep_attribute_definition(), &a), 0);
  ASSERT_EQ(create_web_or_rib(target, &tool, 140, 7), 1);
  EXPECT_NEAR(Volume(target), 1100.0, 1e-6);
  ExpectValid(target);
  EXPECT_TRUE(kbt::PartWideAttribs(target, TW_get_keep_attribute_definition()).empty());
}

// A tool without kept faces is not selected (reason 17); one inside the target leaves no tool
// face set for a unite (reason 18): it stands inside the target up to its top.
TEST(RibCompletion, NothingSelected) {
  struct Case {
    double z;
    int reason;
  } cases[] = {{10, 17}, {5, 18}};
  for (const Case &c : cases) {
    KrMStartRibRequest(KrMRibKind, 0, 1, 0, 1);
    const QZ_tag_t target = Block(10, 10, 10, 0, 0, 0);
    int tool = Block(4, 2, 5, 0, 0, c.z);
    EXPECT_EQ(create_web_or_rib(target, &tool, 140, 7), 0);
    EXPECT_EQ(KrMGetRibState().failureReason, c.reason);
    EXPECT_NEAR(Volume(target), 1000.0, 1e-6);
  }
}

}  // namespace

}  // namespace rib_completion_test
