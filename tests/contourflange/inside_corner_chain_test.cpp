// Giving a flange's end faces the surface of a relief slot's wall, as the trim round an inside
// corner does in the flat: the new end is measured, and a surface the body cannot take is refused
// with the body left as it was.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include "base/common.h"
#include "contourflange/relief_trim.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"

namespace {

// The plate x 0..10, y 0..10, z 0..2 has its end face x = 0 given the plane of a face of another
// block: inside the plate the end moves there; past the far end x = 10 the plate would be turned
// inside out, which the kernel's check refuses on both of the trim's ways.
TEST(ReliefSurfaceReplacement, EndFaceTakesTheWallPlaneOrIsRefused) {
  const struct {
    const char *name;
    double wallAt;  // the other block's face x = wallAt
    int status;
    double volume;
  } cases[] = {
      {"inside the plate", 4, TW_OK, 120},
      {"past the far end", 20, TW_E_FAIL, 200},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t plate = kbt::Block(10, 10, 2, 5, 5, 0);
    const QZ_tag_t wall = kbt::Block(2, 2, 2, c.wallAt - 1, 5, 0);
    const QZ_tag_t end = kbt::FaceAt(plate, 0, 0), relief = kbt::FaceAt(wall, 0, c.wallAt);
    ASSERT_TRUE(end && relief);
    const snap::Part before = snap::Take(plate);
    EXPECT_EQ(TWSMReplaceFacesWithSurfaceOf({static_cast<int>(end)}, static_cast<int>(relief)), c.status);
    EXPECT_NEAR(kfix::Volume(plate), c.volume, 1e-9 * c.volume);
    kfix::ExpectValid(plate);
    if (c.status != TW_OK) EXPECT_EQ(snap::Diff(before, snap::Take(plate)), "");
  }
}

}  // namespace
