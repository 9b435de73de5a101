#include "flatpattern/panel_corners.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/marker_attributes.h"
#include "sm_parts.h"

namespace {

// A 20 x 10 x 2 plate (x -10..10, y -5..5, z 0..2) with a 3 x 4 notch at its corner (x 7..10,
// y 1..5); the notch's two walls carry the rip-relief marker. Bottom layer 1, top layer 2.
struct NotchedPlate {
  QZ_tag_t body = 0, wallX = 0, wallY = 0;
};

NotchedPlate MakeNotchedPlate() {
  NotchedPlate p;
  QZ_tag_t plate = kbt::Block(20, 10, 2, 0, 0, 0);
  QZ_tag_t notch = kbt::Block(4, 6, 4, 9, 3, -1);  // x 7..11, y 0..6: the corner beyond x 7, y 1
  QZ_tag_t cut = kbt::Block(6, 6, 6, 10, -2, -2);   // keeps y below 1 out of the notch
  EXPECT_EQ(QZ_TEST_boolean(notch, 1, &cut, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
  EXPECT_EQ(QZ_TEST_boolean(plate, 1, &notch, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
  if (smparts::PairLayers(kbt::FaceAt(plate, 2, 0), kbt::FaceAt(plate, 2, 2)) ||
      !TWSMPlaceSMPartAttribute(plate, 2))
    return p;
  p.wallX = kbt::FaceAt(plate, 0, 7);
  p.wallY = kbt::FaceAt(plate, 1, 1);
  const int x = p.wallX, y = p.wallY;
  if (!x || !y || TWSMPlaceRipReliefAttribute(&x) || TWSMPlaceRipReliefAttribute(&y)) return p;
  p.body = plate;
  return p;
}

TEST(RipReliefCorners, TheNotchIsFilledOnlyWithThePanelReliefMarker) {
  {
    NotchedPlate p = MakeNotchedPlate();
    ASSERT_NE(p.body, 0);
    ASSERT_NEAR(kfix::Volume(p.body), 376, 1e-9);
    const snap::Part before = snap::Take(p.body);
    EXPECT_EQ(TWSMFillRipReliefCorners(p.body, 85, 13), 0);
    EXPECT_EQ(snap::Diff(before, snap::Take(p.body)), "");
  }
  NotchedPlate p = MakeNotchedPlate();
  ASSERT_NE(p.body, 0);
  const int wall = p.wallX;
  ASSERT_EQ(TWSMPlacePanelRectReliefAttribute(&wall), 0);
  EXPECT_EQ(TWSMFillRipReliefCorners(p.body, 85, 13), 0);
  EXPECT_NEAR(kfix::Volume(p.body), 400, 1e-9);
  kfix::ExpectValid(p.body);
  // Each layer is one face again.
  EXPECT_EQ(kbt::FacesAt(p.body, 2, 0).size(), 1u);
  EXPECT_EQ(kbt::FacesAt(p.body, 2, 2).size(), 1u);
}

}  // namespace
