// A face of the part given back off its place by more than the round trip's 1e-9 of the part's
// size is not the face it was.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "roundtrip_support.h"

namespace expect_same_test {

namespace {

// A part of size 200 (its box's diagonal) with one named face at the origin.
roundtrip::Measure OneFace(double x) {
  roundtrip::Measure m;
  m.volume = 1000;
  m.box.coord[3] = 200;
  m.faces.push_back({.named = true, .id = {7, 1}, .area = 10, .centre = {x, 0, 0}});
  return m;
}

TEST(RoundTripMeasure, AFaceMovedByMoreThanTheToleranceIsNotFound) {
  const double size = 200, tolerance = 1e-9 * size;
  roundtrip::ExpectSame(OneFace(0), OneFace(0.5 * tolerance), tolerance, "within");
  EXPECT_NONFATAL_FAILURE(roundtrip::ExpectSame(OneFace(0), OneFace(5 * tolerance), tolerance, "moved"), "no face like");
}

}  // namespace

}  // namespace expect_same_test
