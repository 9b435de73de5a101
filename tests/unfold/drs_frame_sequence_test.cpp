#include "unfold/drs_frame_sequence.h"

#include <gtest/gtest.h>

#include <cmath>

#include "drs_fixtures.h"
#include "fold_fixtures.h"
#include "unfold/developed_bend_transform.h"
#include "unfold/drs_data.h"
#include "unfold/kernel_transform.h"

namespace drs_frame_sequence_test {

namespace {

// The recorded data of a bend that has moved since: the correction is the move itself, found
// from the side-1 bend line and the direction into the first flange.
TEST(DRSPlacementCorrection, RecoversHowTheBendMoved) {
  const smfix::LBracket l = drsfix::MakeDRSLBracket();
  const TWTmat identity = TWMathIdentityTmat();
  ASSERT_EQ(TWSMCreateBendDRSData(l.outerBend, 1.0, 0.5, &identity, 4), 1);
  TWSMBendSides recorded;
  ASSERT_EQ(TWSMReadBendSides(l.outerBend, &recorded), 1);
  const TWTmat move = foldfix::SomeMotion(0.6, 3);
  ASSERT_EQ(TWTransformBodyByTmat(l.body, move), 0);
  TWTmat M;
  ASSERT_EQ(TWSMComputeDRSPlacementCorrection(l.outerBend, recorded, 0.5, 1.0, 4, &M), 1);
  for (const TWPoint3 &p : {recorded.Q1, recorded.Q2, recorded.Q3, recorded.Q4}) {
    const TWPoint3 a = TWMathTransformPoint(M, p), b = TWMathTransformPoint(move, p);
    EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y, a.z - b.z), 0, 1e-7);
  }
}

}  // namespace

}  // namespace drs_frame_sequence_test
