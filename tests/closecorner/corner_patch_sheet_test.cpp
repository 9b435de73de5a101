// The corner patch on a bend's cylinder (outer radius 4, thickness 2, axis z): its volume for
// square and inclined chords, the curves of its wire, and the patch that has no lines at all.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include "base/common.h"
#include "closecorner/corner_geometry.h"
#include "kernel_fixtures.h"

namespace corner_patch_sheet_test {

namespace {

constexpr double kPi = 3.141592653589793;

QZ_tag_t Cylinder() {
  const QZ_CYL_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 4};
  QZ_tag_t cyl = 0;
  EXPECT_EQ(QZ_CYL_create(&sf, &cyl), 0);
  return cyl;
}

TEST(CornerPatchSheet, VolumesOfSquareAndInclinedChords) {
  const struct {
    TWPoint3 p[4];
    double volume;
    size_t edges;  // of the sheet's face before it was thickened: lines and arcs
  } cases[] = {
      // A quarter turn 10 long: a quarter annulus (r 2..4) 10 deep.
      {{{4, 0, 0}, {0, 4, 0}, {0, 4, 10}, {4, 0, 10}}, 30 * kPi, 4},
      // The second chord inclined, 15 along the axis at one end: 12.5 deep on average.
      {{{4, 0, 0}, {0, 4, 0}, {0, 4, 15}, {4, 0, 10}}, 37.5 * kPi, 4},
      // P1 = P2: the first line is left out.
      {{{4, 0, 0}, {0, 4, 10}, {0, 4, 10}, {4, 0, 10}}, 0, 3},
  };
  for (const auto &c : cases) {
    const QZ_tag_t cyl = Cylinder();
    int patch = 0;
    TAG_LIST arcs;
    ASSERT_EQ(TWSMBuildCornerPatchSheet(cyl, c.p, 2.0, 0, 0, &patch, &arcs), 0) << c.volume;
    ASSERT_NE(patch, 0);
    EXPECT_EQ(kfix::TypeOf(patch), QZ_BODY_type_solid_c);
    if (c.volume > 0) {
      EXPECT_NEAR(kfix::Volume(patch), c.volume, 1e-6);
    }
    kfix::ExpectValid(patch);
    // The solid's faces: the two cylinder faces and one side face per curve of the wire.
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, patch).size(), c.edges + 2) << c.volume;
    QZ_tag_t body = patch;
    QZ_ENTITY_delete(1, &body);
    QZ_ENTITY_delete(1, &cyl);
  }
}

TEST(CornerPatchSheet, TwoArcsWithoutLinesAreRefused) {
  const QZ_tag_t cyl = Cylinder();
  const TWPoint3 p[4] = {{4, 0, 0}, {0, 4, 0}, {0, 4, 0}, {4, 0, 0}};
  int patch = 0;
  EXPECT_EQ(TWSMBuildCornerPatchSheet(cyl, p, 2.0, 0, 0, &patch, nullptr), TW_E_FAIL);
  EXPECT_EQ(patch, 0);
  QZ_ENTITY_delete(1, &cyl);
}

}  // namespace

}  // namespace corner_patch_sheet_test
