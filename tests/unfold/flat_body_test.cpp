#include "unfold/flat_body.h"

#include <gtest/gtest.h>

#include <qz/qz_test.h>

#include "base/common.h"
#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal_fixtures.h"
#include "unfold/unbend_propagation.h"

namespace flat_body_test {

namespace {

using foldfix::RefoldMatOf;
using foldfix::TmatsNear;

int BodyCount() {
  QZ_tag_t partition = 0;
  EXPECT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  EXPECT_EQ(QZ_PARTITION_ask_bodies(partition, &n, &bodies), 0);
  QZ_MEMORY_free(bodies);
  return n;
}

QZ_BOX_t Box(QZ_tag_t body) {
  QZ_BOX_t box{};
  EXPECT_EQ(QZ_TOPOL_find_box(body, &box), 0);
  return box;
}

TEST(FlatBody, PlateGivesItsOwnSlab) {
  const smfix::Plate p = smfix::MakePlate(20, 10, 1);
  // Started from the upper layer: the slab still grows from the lower one, against its normal.
  int flat = 0;
  ASSERT_TRUE(TWSMMakeFlatBody(nullptr, p.body, p.top, 1.0, 0, 0, &flat).Success());
  ASSERT_NE(flat, 0);
  ASSERT_NE(flat, p.body);
  EXPECT_NEAR(kfix::Volume(flat), 200, 1e-6);
  const QZ_BOX_t box = Box(flat);
  EXPECT_NEAR(box.coord[2], 0, 1e-9);
  EXPECT_NEAR(box.coord[5], 1, 1e-9);
  EXPECT_NEAR(box.coord[3] - box.coord[0], 20, 1e-9);
  EXPECT_NEAR(kfix::Volume(p.body), 200, 1e-6);
}

TEST(FlatBody, NoBodyBuildsNothing) {
  int flat = 5;
  EXPECT_TRUE(TWSMMakeFlatBody(nullptr, 0, 0, 1.0, 0, 0, &flat).Success());
  EXPECT_EQ(flat, 5);
}

// The bend regions cannot be laid out yet: the bracket's flat body fails, and still every
// refold transform is the identity afterwards and no piece is left in the session.
TEST(FlatBody, FailureLeavesIdentityRefoldTransforms) {
  const smfix::LBracket l = smfix::MakeLBracket();
  foldfix::SetRefoldMatOf(l.innerFlat2, foldfix::SomeMotion(0.2, 1));
  const int before = BodyCount();
  int flat = 0;
  PartOutcome out;
  // The bend's slab cannot be swept, so the flat body fails part-way.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_sweep", QZ_ERROR_modelling_failure), 0);
  EXPECT_EQ(TWSMMakeFlatBody(&out, l.body, l.outerFlat1, 1.0, 0, 0, &flat).GetStatus(), TW_E_FAIL);
  QZ_TEST_clear_failures();
  EXPECT_EQ(out.GetStatus(), TW_E_FAIL);
  EXPECT_EQ(flat, 0);
  for (QZ_tag_t e : {l.outerFlat1, l.innerFlat1, l.outerBend, l.innerBend, l.outerFlat2, l.innerFlat2})
    EXPECT_TRUE(TmatsNear(RefoldMatOf(e), TWMathIdentityTmat())) << e;
  EXPECT_EQ(BodyCount(), before);
}

// After the propagation each flange's slab is its face moved by the refold transform and swept
// through the thickness: the far flange lands flat, one allowance beyond the bend line.
TEST(FlatBody, SlabsOfTheUnfoldedBracketLieFlat) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TAG_LIST bends;
  bends.add(l.outerBend);
  ASSERT_TRUE(
      TWSMPropagateBendTransform(nullptr, l.body, TWSMPropagationArgs{l.outerFlat1, 1.0, &bends, 0}).Success());
  int attribute = 0;
  ASSERT_TRUE(TWGetSMFaceAttributeTag(l.outerFlat2, &attribute));
  const double up[3] = {0, 0, 2};
  TAG_LIST slabs;
  ASSERT_TRUE(TWSMMakeFaceSlabs(nullptr, attribute, l.body, 1.0, up, &slabs).Success());
  ASSERT_EQ(slabs.valid_count(), 1);
  const QZ_tag_t slab = slabs.to_vector().front();
  const QZ_BOX_t box = Box(slab);
  const double allowance = foldfix::RightAngleAllowance();
  EXPECT_NEAR(box.coord[0], allowance, 1e-7);
  EXPECT_NEAR(box.coord[3], allowance + 10, 1e-7);
  EXPECT_NEAR(box.coord[2], 0, 1e-7);
  EXPECT_NEAR(box.coord[5], 1, 1e-7);
  EXPECT_NEAR(kfix::Volume(slab), 100, 1e-6);
}

}  // namespace

}  // namespace flat_body_test
