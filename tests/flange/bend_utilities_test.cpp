// The bend utilities on a tab with one full-width flange: outer bend radius 4 at y 0..4, its
// mold edge on the bottom face (z = 0) at y = 4.
#include "flange/bend_utilities.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <utility>

#include "bendedit/pending.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "relief_fixtures.h"
#include "sheetmetal/other_layer_faces.h"

namespace bend_utilities_test {

namespace {

using relieftest::FlangedTab;
using relieftest::CutSidesAtTheMoldLines;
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

// Each slab of the cut tab comes out whole: the face, its twin and the side and end faces
// between them; the body keeps the rest, valid, with a plain face closing the cut.
TEST(BendUtilities, FaceRegionRemoval) {
  struct Case {
    const char *what;
    int axis;          // the face: the plane coordinate[axis] == value, or the outer bend
    double value;
    int slabFaces;
    double removed;    // the slab's volume
    size_t facesAfter;
  } cases[] = {
      {"flange: 200 x 2 x 26 above the bend", 1, 0.0, 5, 200 * 2 * 26, 10},
      {"bend: a quarter ring of radii 2 and 4, 200 long", -1, 0, 4, 200 * kPi / 4 * (16 - 4), 12},
      {"tab: 200 x 146 x 2 beyond the bend", 2, 0.0, 5, 200 * 146 * 2, 10},
  };
  for (const Case &c : cases) {
    FlangedTab t = MakeFlangedTab(0, 200);
    CutSidesAtTheMoldLines(t.body);
    const QZ_tag_t face = c.axis < 0 ? t.outerBend : kbt::FaceAt(t.body, c.axis, c.value);
    int twin = 0;
    ASSERT_EQ(TWSMFindCorrespondingFaceOnOtherLayer(face, &twin), 0) << c.what;
    TAG_LIST slab;
    slab.add(12345);  // emptied first
    ASSERT_EQ(TWSMCollectSlabFacesOfFace(face, &slab), 0) << c.what;
    EXPECT_EQ(slab.valid_count(), c.slabFaces) << c.what;
    EXPECT_EQ(slab[0], face) << c.what;
    EXPECT_GE(slab.find(twin), 0) << c.what;
    EXPECT_EQ(slab.find(12345), -1) << c.what;

    const double before = kfix::Volume(t.body);
    ASSERT_EQ(TWSMRemoveFaceRegion(t.body, face, true), 0) << c.what;
    EXPECT_NEAR(kfix::Volume(t.body), before - c.removed, 1e-8) << c.what;
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, t.body).size(), c.facesAfter) << c.what;
    for (int f : slab.to_vector()) EXPECT_FALSE(kfix::Alive(f)) << c.what << " " << f;
    kfix::ExpectValid(t.body);
    relieftest::Delete(t);
  }
}

// The subtraction is tried again in the body's partition when the kernel says the tool lies in
// another; any other refusal fails the removal and leaves the part as it was.
TEST(BendUtilities, FaceRegionRemovalSubtraction) {
  for (const QZ_error_t refusal : {QZ_ERROR_different_partitions, QZ_ERROR_modelling_failure}) {
    FlangedTab t = MakeFlangedTab(0, 200);
    CutSidesAtTheMoldLines(t.body);
    const snap::Part before = snap::Take(t.body);
    const double volume = kfix::Volume(t.body);
    ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2", refusal), 0);
    const int status = TWSMRemoveFaceRegion(t.body, kbt::FaceAt(t.body, 1, 0.0), false);
    ASSERT_EQ(QZ_TEST_clear_failures(), 0);
    if (refusal == QZ_ERROR_different_partitions) {
      EXPECT_EQ(status, 0);
      EXPECT_NEAR(kfix::Volume(t.body), volume - 200 * 2 * 26, 1e-8);
      kfix::ExpectValid(t.body);
    } else {
      EXPECT_EQ(status, static_cast<int>(0x80004005));
      EXPECT_EQ(snap::Diff(before, snap::Take(t.body)), "");
    }
    relieftest::Delete(t);
  }
}

// A slab that cannot be bounded or measured is not removed, and the part stays as it was: the
// uncut tab's side faces run on from the tab through the bend into the flange, so no chain
// crosses the thickness at the mold lines; a face whose twin lost its attribute has no thickness
// (the slab search answers 1 and leaves the list alone).
TEST(BendUtilities, FaceRegionRemovalRefused) {
  {
    FlangedTab t = MakeFlangedTab(0, 200);
    const snap::Part before = snap::Take(t.body);
    TAG_LIST slab;
    EXPECT_EQ(TWSMCollectSlabFacesOfFace(t.outerBend, &slab), static_cast<int>(0x80004005));
    EXPECT_EQ(TWSMRemoveFaceRegion(t.body, t.outerBend, true), static_cast<int>(0x80004005));
    EXPECT_EQ(snap::Diff(before, snap::Take(t.body)), "");
    relieftest::Delete(t);
  }
  {
    FlangedTab t = MakeFlangedTab(0, 200);
    CutSidesAtTheMoldLines(t.body);
    ASSERT_NE(TWSMDeleteSMFABAttribute(kbt::FaceAt(t.body, 2, 2.0)), 0);
    const snap::Part before = snap::Take(t.body);
    const QZ_tag_t bottom = kbt::FaceAt(t.body, 2, 0.0);
    TAG_LIST slab;
    slab.add(12345);
    EXPECT_EQ(TWSMCollectSlabFacesOfFace(bottom, &slab), 1);
    EXPECT_EQ(slab.valid_count(), 1);
    EXPECT_EQ(slab[0], 12345);
    EXPECT_EQ(TWSMRemoveFaceRegion(t.body, bottom, true), static_cast<int>(0x80004005));
    EXPECT_EQ(snap::Diff(before, snap::Take(t.body)), "");
    relieftest::Delete(t);
  }
}

}  // namespace

}  // namespace bend_utilities_test
