#include "unfold/drs_frame_sequence.h"

#include <gtest/gtest.h>

#include <cmath>

#include "drs_fixtures.h"
#include "fold_fixtures.h"
#include "unfold/developed_bend_transform.h"
#include "unfold/drs_data.h"
#include "unfold/frame_sequence.h"
#include "unfold/kernel_transform.h"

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

// Built in the frame of a placement, the sequence develops the bend there: its first rail
// starts at the carried side-1 start and the last frame lays the far rung flat at the developed
// length from the first.
TEST(DRSFrameSequence, IsBuiltInThePlacementsFrame) {
  for (unsigned version : {3u, 4u}) {
    SCOPED_TRACE(version);
    const smfix::LBracket l = drsfix::MakeDRSLBracket();
    const TWTmat identity = TWMathIdentityTmat();
    ASSERT_EQ(TWSMCreateBendDRSData(l.outerBend, 1.0, 0.5, &identity, 4), 1);
    TWSMBendSides recorded;
    ASSERT_EQ(TWSMReadBendSides(l.outerBend, &recorded), 1);
    TWTmat placement = foldfix::SomeMotion(0.4, 2);
    TWFrameSequence sequence;
    double p1[3], p2[3];
    int surface = 0;
    ASSERT_EQ(TWSMBuildBendDRSFrameSequence(l.outerBend, &placement, &sequence, p1, p2, 0.5, 1.0, 1, &surface, version), 1);
    const TWPoint3 q1 = TWMathTransformPoint(placement, recorded.Q1);
    EXPECT_NEAR(std::hypot(p1[0] - q1.x, p1[1] - q1.y, p1[2] - q1.z), 0, 1e-9);
    EXPECT_NE(surface, 0);
    TWTmat last;
    ASSERT_EQ(sequence.GetLastFrame(&last), 1);
    // The far rung, developed, lies the neutral arc length (1.5 pi / 2) from the first one.
    const TWPoint3 a0 = sequence.first.data[0];
    const TWPoint3 an = TWMathTransformPoint(last, sequence.first.data[sequence.n - 1]);
    TWTmat first;
    ASSERT_EQ(sequence.GetFrame(0, &first), 1);
    const TWPoint3 a0d = TWMathTransformPoint(first, a0);
    EXPECT_NEAR(std::hypot(an.x - a0d.x, an.y - a0d.y, an.z - a0d.z), 1.5 * 3.141592653589793 / 2, 1e-4);
    (void)QZ_ENTITY_delete(1, &surface);  // the caller's copy
  }
}

}  // namespace
