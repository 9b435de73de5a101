// The neutral factor query leaves the caller's factor as it was and only refuses a missing place.
#include <gtest/gtest.h>

#include <cmath>

#include "base/common.h"
#include "sheetmetal/neutral_factor.h"

namespace {

TEST(CalculateNeutralFactor, KeepsTheCallersFactorAndRefusesNoPlace) {
  const double kPi = 3.141592653589793;
  struct Row {
    double thickness, radius, angle;
  };
  for (const Row &row : {Row{2, 2, kPi / 2}, Row{1, 0, kPi}, Row{0.5, 10, 0.1}}) {
    double nf = 0.37;
    EXPECT_EQ(TWSMCalculateNeutralFactor(&nf, 1, 2, row.thickness, row.radius, row.angle, 3), TW_OK);
    EXPECT_EQ(nf, 0.37);
  }
  EXPECT_EQ(TWSMCalculateNeutralFactor(nullptr, 1, 2, 2, 2, kPi / 2, 3), TW_E_INVALIDARG);
}

}  // namespace
