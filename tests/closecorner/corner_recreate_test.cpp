// Re-making closed corners after an unfold or refold and the corner-plane section: what they do
// when there is nothing to re-make or to cut.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include "closecorner/corner_geometry.h"
#include "closecorner/pending.h"
#include "kernel_fixtures.h"
#include "sm_parts.h"
#include "unfold/pair_arrays.h"

namespace {

TEST(CornerRecreate, NoPairsInTheMapRemakeNothing) {
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  const double before = kfix::Volume(tray.body);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, tray.body).size();
  TWTagPairArray map;
  int a = tray.bottom, b = tray.bottom;
  // The tray's corners are open: no edge at a bend end has a corner role either.
  for (int mode : {0, 1}) {
    EXPECT_EQ(TWSMRecreateClosedCornersOfFace(tray.bends[0], &a, &b, &map, mode, 0, 7), 0) << mode;
    EXPECT_EQ(a, static_cast<int>(tray.bottom));
  }
  EXPECT_NEAR(kfix::Volume(tray.body), before, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, tray.body).size(), faces);
  QZ_ENTITY_delete(1, &tray.body);
}

TEST(CornerPlaneSection, CutsOnlyWhenTheOtherPointLiesBehind) {
  // A 10 x 20 x 2 plate (x -5..5, y -10..10); the plane runs along y through the other point.
  const QZ_tag_t plate = kfix::MakeBox(10, 20, 2);
  const QZ_tag_t top = kbt::FaceAt(plate, 2, 2);
  ASSERT_NE(top, 0);
  const TWDirection3 v = TWMathMakeDirection(1, 0, 0);
  const TWPoint3 y = TWMathMakePoint(1, 10, 2);
  for (const TWPoint3 &start : {TWMathMakePoint(1, -10, 2), TWMathMakePoint(-2, -10, 2)}) {
    TWPoint3 x = start;  // the other point's foot is X, or lies ahead of it
    EXPECT_EQ(TWSMSectionBodyAtCornerPlane(top, v, &x, y, 2), 0);
    EXPECT_EQ(x.x, start.x);
    EXPECT_NEAR(kfix::Volume(plate), 400, 1e-9);
  }
  TWPoint3 x = TWMathMakePoint(4, -10, 2);
  ASSERT_EQ(TWSMSectionBodyAtCornerPlane(top, v, &x, y, 2), 0);
  EXPECT_NEAR(x.x, 1 - 1e-5, 1e-12);
  EXPECT_NEAR(kfix::Volume(plate), 2 * 20 * (6 - 1e-5), 1e-9);
  kfix::ExpectValid(plate);
  QZ_ENTITY_delete(1, &plate);
}

}  // namespace
