/*
 * Checks that a sheet face gets the offered surface only when it has none, and that the face's
 * sense is set to suit its boundary. Both cases return 1, so the reattached count and the face's
 * surface tell them apart.
 */
#include "unfold/sheet_face_repair.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <vector>

#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"
#include "unfold/pair_arrays.h"

namespace sheet_face_repair_test {

namespace {

using kfix::Ask;

QZ_tag_t PlaneZ(double z) {
  const QZ_PLANE_sf_t sf{{{{0, 0, z}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  QZ_tag_t plane = 0;
  EXPECT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  return plane;
}

TEST(SheetFaceRepair, AFaceWithASurfaceIsLeftAlone) {
  const smfix::Plate plate = smfix::MakePlate();
  QZ_tag_t sheet = 0, before = 0, after = 0;
  ASSERT_EQ(QZ_FACE_make_sheet_body(1, &plate.top, &sheet), 0);
  const QZ_tag_t face = Ask(QZ_BODY_ask_faces, sheet).front();
  ASSERT_EQ(QZ_FACE_ask_surf(face, &before), 0);
  // Starts at 5 so that the 0 expected below proves the call wrote the count.
  int reattached = 5;
  EXPECT_EQ(TWSMAttachSurfaceToSheetFace({sheet, PlaneZ(7), nullptr, &reattached}), 1);
  ASSERT_EQ(QZ_FACE_ask_surf(face, &after), 0);
  EXPECT_EQ(after, before);
  EXPECT_EQ(reattached, 0);
}

TEST(SheetFaceRepair, ASurfaceAttachedTheWrongWayIsTurnedOver) {
  for (bool clockwise : {false, true}) {
    SCOPED_TRACE(clockwise);
    // Counter-clockwise seen from +z, which agrees with the plane's +z normal. Reversed, the same
    // loop needs the face to point along -z, so the surface is attached a second time with its
    // orientation false and reattached becomes 1.
    std::vector<std::array<double, 3>> square = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}};
    if (clockwise) std::reverse(square.begin(), square.end());
    const kbt::PolygonSheet w = kbt::MakePolygonSheet(square);
    int reattached = -1;
    ASSERT_EQ(TWSMAttachSurfaceToSheetFace({w.sheet, PlaneZ(0), nullptr, &reattached}), 1);
    EXPECT_EQ(reattached, clockwise ? 1 : 0);
    QZ_tag_t surface = 0;
    QZ_logical_t orientation = QZ_LOGICAL_true;
    ASSERT_EQ(QZ_FACE_ask_oriented_surf(w.face, &surface, &orientation), 0);
    EXPECT_EQ(orientation, clockwise ? QZ_LOGICAL_false : QZ_LOGICAL_true);
    TWSheetFaceFaults faults;
    ASSERT_EQ(TWSMCheckSheetFace(w.face, &faults), 0);
    EXPECT_TRUE(faults.Empty());
  }
}

}  // namespace

}  // namespace sheet_face_repair_test
