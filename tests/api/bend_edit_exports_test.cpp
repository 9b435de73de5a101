// The bend-edit exports as a host calls them, measured on the result.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <tinsmith/zb_api.h>

#include <cmath>

#include "fold_fixtures.h"
#include "math/tw_math.h"
#include "sheetmetal_fixtures.h"

namespace bend_edit_exports_test {

namespace {

TEST(ResetRefoldMatrixExport, FoldsTheFarSideOfADevelopedBendBackUp) {
  const smfix::LBracket l = smfix::MakeDevelopedLBracket();
  const double L = smfix::DevelopedBendLength();
  const int32_t bends[1] = {l.outerBend};
  ASSERT_EQ(ZB_api_TWSMResetRefoldMatrix(1, bends, 1.0), 0);
  // The far flange's transform now takes its developed end onto the folded one.
  const TWPoint3 p = TWMathTransformPoint(foldfix::TmatOf(l.outerFlat2), {10 + L, 5, 0});
  EXPECT_NEAR(p.x, 2, 1e-9);
  EXPECT_NEAR(p.y, 5, 1e-9);
  EXPECT_NEAR(p.z, 12, 1e-9);
  EXPECT_TRUE(foldfix::TmatsNear(foldfix::TmatOf(l.outerFlat1), TWMathIdentityTmat())) << "the near side stays";
}

}  // namespace

}  // namespace bend_edit_exports_test
