// The bend utilities on a tab with one full-width flange: outer bend radius 4 at y 0..4, its
// mold edge on the bottom face (z = 0) at y = 4.
#include "flange/bend_utilities.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <utility>

#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "relief_fixtures.h"

namespace {

using relieftest::FlangedTab;
using relieftest::MakeFlangedTab;

constexpr double kPi = 3.141592653589793;

TEST(BendUtilities, AxisOfBothBendsAndOfAFaceThatIsNone) {
  FlangedTab t = MakeFlangedTab(0, 200);
  for (QZ_tag_t bend : {t.outerBend, t.innerBend}) {
    double axis[3] = {0, 0, 0};
    ASSERT_EQ(TWSMBendGetAxisVector(bend, axis), 0);
    EXPECT_NEAR(std::fabs(axis[0]), 1.0, 1e-12);
    EXPECT_NEAR(axis[1], 0.0, 1e-12);
    EXPECT_NEAR(axis[2], 0.0, 1e-12);
  }
  double axis[3] = {7, 7, 7};
  EXPECT_NE(TWSMBendGetAxisVector(kbt::FaceAt(t.body, 2, 0.0), axis), 0);
  EXPECT_EQ(axis[0], 7);
  relieftest::Delete(t);
}

// The end face x = 0 of the tab meets the bottom face at the corner (0, 4, 0); the developed
// bend, (pi - pi/2)(0.5 x 2 + 2), runs on from there along -y.
TEST(BendUtilities, DevelopedCornerPoint) {
  FlangedTab t = MakeFlangedTab(0, 200);
  const QZ_tag_t end = kbt::FaceAt(t.body, 0, 0.0);
  const double L = (kPi / 2) * (0.5 * 2 + 2);
  for (double factor : {1.0, 0.5}) {
    double p[3] = {0, 0, 0};
    ASSERT_EQ(TWSMGetBendDevelopedCornerPoint(t.outerBend, end, factor, p), 0) << factor;
    EXPECT_NEAR(p[0], 0.0, 1e-9);
    EXPECT_NEAR(p[1], 4.0 - factor * L, 1e-9) << factor;
    EXPECT_NEAR(p[2], 0.0, 1e-9);
  }
  // A flat face is no bend; a face that no flange meets has no corner.
  double p[3] = {0, 0, 0};
  EXPECT_EQ(TWSMGetBendDevelopedCornerPoint(kbt::FaceAt(t.body, 2, 0.0), end, 1.0, p), static_cast<int>(0x80004005));
  EXPECT_EQ(TWSMGetBendDevelopedCornerPoint(t.outerBend, t.innerBend, 1.0, p), static_cast<int>(0x80070057));

  // Without the twin of the bottom face the thickness is unknown: a failure, no point.
  {
    FlangedTab u = MakeFlangedTab(0, 200);
    ASSERT_NE(TWSMDeleteSMFABAttribute(kbt::FaceAt(u.body, 2, 2.0)), 0);
    double q[3] = {7, 7, 7};
    EXPECT_EQ(TWSMGetBendDevelopedCornerPoint(u.outerBend, kbt::FaceAt(u.body, 0, 0.0), 1.0, q),
              static_cast<int>(0x80004005));
    EXPECT_EQ(q[0], 7);
    relieftest::Delete(u);
  }
  // Flanges that share one id are no two flanges.
  const QZ_tag_t bottom = kbt::FaceAt(t.body, 2, 0.0);
  TWSMID bottomId{};
  ASSERT_EQ(TWSMGetSMID(bottom, &bottomId), 0);
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, t.outerBend))
    for (QZ_tag_t f : kfix::Ask(QZ_EDGE_ask_faces, e)) {
      int attribute = 0;
      if (f != t.outerBend && f != bottom && TWSMHasSMFaceAttribute(f, &attribute)) {
        ASSERT_EQ(TWSMFABAttrSetId(&attribute, &bottomId, 0), 0);
      }
    }
  EXPECT_EQ(TWSMGetBendDevelopedCornerPoint(t.outerBend, end, 1.0, p), static_cast<int>(0x80070057));
  relieftest::Delete(t);
}

TEST(BendUtilities, ThicknessSheetAtTheMoldEdge) {
  FlangedTab t = MakeFlangedTab(0, 200);
  const QZ_tag_t bottom = kbt::FaceAt(t.body, 2, 0.0), top = kbt::FaceAt(t.body, 2, 2.0);
  // Each bend with the layer face that holds its own mold edge: the sheet stands on that edge
  // and reaches across the thickness, away from the bend's normal.
  const std::pair<QZ_tag_t, QZ_tag_t> cases[] = {{t.outerBend, bottom}, {t.innerBend, top}};
  for (const auto &[bend, face] : cases) {
    int sheet = 0;
    ASSERT_EQ(TWSMMakeBendThicknessSheet(t.body, bend, face, &sheet), 0);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(kfix::TypeOf(sheet), QZ_BODY_type_sheet_c);
    EXPECT_NEAR(kbt::Area(sheet), 400.0, 1e-6);
    const QZ_BOX_t box = ktest::Box(sheet);
    const double expected[6] = {0, 4, 0, 200, 4, 2};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], expected[i], 1e-9) << i;
    QZ_tag_t partition = 0, bodyPartition = 0;
    ASSERT_EQ(QZ_ENTITY_ask_partition(sheet, &partition), 0);
    ASSERT_EQ(QZ_ENTITY_ask_partition(t.body, &bodyPartition), 0);
    EXPECT_EQ(partition, bodyPartition);
    QZ_tag_t s = sheet;
    QZ_ENTITY_delete(1, &s);
  }
  int sheet = 5;
  EXPECT_EQ(TWSMMakeBendThicknessSheet(0, t.outerBend, bottom, &sheet), static_cast<int>(0x80070057));
  EXPECT_EQ(sheet, 0);
  EXPECT_EQ(TWSMMakeBendThicknessSheet(t.body, bottom, bottom, &sheet), static_cast<int>(0x80070057));
  // A face that does not hold the bend's mold edges.
  EXPECT_EQ(TWSMMakeBendThicknessSheet(t.body, t.outerBend, kbt::FaceAt(t.body, 1, 150.0), &sheet),
            static_cast<int>(0x80004005));
  EXPECT_EQ(sheet, 0);
  relieftest::Delete(t);
}

// The sheet region is found by bend editing; until it answers, the removal fails and the part
// stays as it was.
TEST(BendUtilities, FaceRegionRemovalWaitsForTheRegion) {
  FlangedTab t = MakeFlangedTab(0, 200);
  const snap::Part before = snap::Take(t.body);
  EXPECT_EQ(TWSMRemoveFaceRegion(t.body, t.outerBend, true), static_cast<int>(0x80004005));
  EXPECT_EQ(snap::Diff(before, snap::Take(t.body)), "");
  relieftest::Delete(t);
}

}  // namespace
