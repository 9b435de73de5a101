/*
 * Exercises the thickening of a sheet body into a solid, from the choice of tolerance to the
 * finished slab. The slab tests start from a planar sheet whose face and edge tags are taken
 * beforehand, because the thickened body keeps them and the markers are looked up through them.
 * Kernel failures are injected to reach the retry and the rollback, and the partition's mark is
 * compared before and after to show that the call leaves it where it was.
 */
#include "unfold/sheet_thicken.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "sheetmetal/marker_attributes.h"

namespace sheet_thicken_test {

namespace {

constexpr double kStrip = 2.35619449;  // (1 + 0.5) pi / 2
constexpr int kThickenFeature = 31;     // thickens with the newer kernel thicken from version 5
constexpr unsigned kNewVersion = 10;

// A sheet x by y in the plane z = 0, centred on the origin, normal +z.
QZ_tag_t PlanarSheet(double x, double y) {
  // EXPECT is used in these helpers because a gtest ASSERT returns without a value and so cannot
  // stand in a function that returns a tag.
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(x, y, nullptr, &sheet), 0);
  return sheet;
}

// A sheet made of the curved face of a solid of the class.
QZ_tag_t CurvedSheet(QZ_tag_t solid, int surfaceClass) {
  const QZ_tag_t face = ktest::FaceOfClass(solid, surfaceClass);
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_FACE_make_sheet_body(1, &face, &sheet), 0);
  return sheet;
}

QZ_tag_t FirstFace(QZ_tag_t body) {
  QZ_tag_t face = 0;
  EXPECT_EQ(QZ_BODY_ask_first_face(body, &face), 0);
  return face;
}

QZ_tag_t CurrentMark(QZ_tag_t body) {
  QZ_tag_t partition = 0, mark = 0;
  QZ_logical_t atMark = QZ_LOGICAL_false;
  EXPECT_EQ(QZ_ENTITY_ask_partition(body, &partition), 0);
  EXPECT_EQ(QZ_PARTITION_ask_pmark(partition, &mark, &atMark), 0);
  return mark;
}

// The side face of the thickened sheet across its edge from the sheet face.
QZ_tag_t OtherFace(QZ_tag_t edge, QZ_tag_t face) {
  // On the slab an edge of the sheet face has two faces, so skipping the known one leaves the side
  // face. The result is 0 when the edge has no other face.
  for (QZ_tag_t f : kfix::Ask(QZ_EDGE_ask_faces, edge))
    if (f != face) return f;
  return 0;
}

// For a cylinder the choice depends on the gap between radius and thickness. With radius 2, a gap
// of 1 or of 1e-5 still gives 1e-6, while a gap of 5e-6 drops to the tighter 1e-7, the value a
// plane gets.
TEST(SheetThickenTolerance, ChosenFromTheSheetSurface) {
  QZ_tag_t cone = 0;
  QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  ASSERT_EQ(QZ_BODY_create_solid_cone(5, 10, 0.3, &basis, &cone), 0);
  struct Case {
    const char *what;
    QZ_tag_t sheet;
    double thickness;
    double tolerance;
  } cases[] = {
      {"plane", PlanarSheet(10, 2), 1.0, 1e-7},
      {"cylinder well above the thickness", CurvedSheet(kfix::MakeCylinder(2, 10), QZ_CLASS_cyl), 1.0, 1e-6},
      {"cylinder exactly the gap", CurvedSheet(kfix::MakeCylinder(2, 10), QZ_CLASS_cyl), 2.0 - 1e-5, 1e-6},
      {"cylinder hardly above the thickness", CurvedSheet(kfix::MakeCylinder(2, 10), QZ_CLASS_cyl), 2.0 - 5e-6,
       1e-7},
      {"cone", CurvedSheet(cone, QZ_CLASS_cone), 1.0, 1e-6},
  };
  for (const Case &c : cases) {
    double tolerance = 0;
    ASSERT_EQ(TWSMGetSheetThickenTolerance(FirstFace(c.sheet), c.thickness, &tolerance), 0) << c.what;
    EXPECT_DOUBLE_EQ(tolerance, c.tolerance) << c.what;
  }
}

TEST(SheetThicken, PlanarSheetBecomesASlabWithMarkedLayerFaces) {
  QZ_tag_t body = PlanarSheet(10, kStrip);
  const QZ_tag_t sheetFace = FirstFace(body);
  const QZ_tag_t before = CurrentMark(body);
  int first = 0, opposite = 0;
  PartOutcome outcome;
  const PartOutcome result =
      TWSMThickenSheetToSolid(&outcome, &body, 1.0, kThickenFeature, kNewVersion, &first, &opposite);
  ASSERT_EQ(result.GetStatus(), 0);
  EXPECT_EQ(outcome.GetStatus(), 0);
  EXPECT_EQ(kfix::TypeOf(body), QZ_BODY_type_solid_c);
  // Length times width times thickness: 10 * 2.35619449 * 1.0 = 23.5619449.
  EXPECT_NEAR(kfix::Volume(body), 23.5619449, 1e-6);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body).size(), 6u);
  kfix::ExpectValid(body);
  // The sheet's own face survives as the first layer face under its old tag; the opposite one is
  // new.
  EXPECT_EQ(first, sheetFace);
  EXPECT_EQ(KrMSMHasAttributeValue(first, kTWSMFillLayerMarker2), 1);
  ASSERT_NE(opposite, 0);
  EXPECT_NE(opposite, first);
  EXPECT_EQ(KrMSMHasAttributeValue(opposite, kTWSMFillLayerMarker1), 1);
  // The back offset goes behind the sheet's normal (+z).
  EXPECT_NEAR(ktest::Box(first).coord[2], 0.0, 1e-9);
  // The box holds three minima and then three maxima, so the lowest z of the first face and the
  // highest z of the opposite one are read: 0 and -1 for a thickness of 1.
  EXPECT_NEAR(ktest::Box(opposite).coord[5], -1.0, 1e-9);
  EXPECT_EQ(CurrentMark(body), before);
}

TEST(SheetThicken, BoundaryEdgeMarkersGoToTheirSideFaces) {
  QZ_tag_t body = PlanarSheet(10, kStrip);
  const QZ_tag_t face = FirstFace(body);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, body);
  ASSERT_EQ(edges.size(), 4u);
  // The two markers are treated differently: this one is copied to the side face and also stays on
  // its edge, while 10601 moves to the side face and leaves the edge bare.
  ASSERT_EQ(KrMSMPutAttribute(edges[0], kTWSMRefoldedPlugEdgeMarker), 0);
  ASSERT_EQ(KrMSMPutAttribute(edges[1], 10601), 0);
  int first = 0, opposite = 0;
  ASSERT_EQ(TWSMThickenSheetToSolid(nullptr, &body, 1.0, kThickenFeature, kNewVersion, &first, &opposite).GetStatus(),
            0);

  EXPECT_EQ(KrMSMHasAttributeValue(edges[0], kTWSMRefoldedPlugEdgeMarker), 1);
  EXPECT_EQ(KrMSMHasAttributeValue(OtherFace(edges[0], face), kTWSMRefoldedPlugEdgeMarker), 1);
  int value = 0;
  EXPECT_FALSE(KrMSMGetAttribute(edges[1], &value));
  EXPECT_EQ(KrMSMHasAttributeValue(OtherFace(edges[1], face), 10601), 1);
  // Covers the edges the thickening created as well, so 10601 must not have spread to one of them.
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) EXPECT_EQ(KrMSMHasAttributeValue(e, 10601), 0);
  // An unmarked edge still leaves a marker of value 0 on its side face.
  TAG_LIST markers;
  EXPECT_EQ(KrMSMGetAttributes(OtherFace(edges[2], face), &markers), 0);
  EXPECT_EQ(markers.valid_count(), 1);
  EXPECT_EQ(KrMSMHasAttributeValue(OtherFace(edges[2], face), 0), 1);
}

TEST(SheetThicken, RefusedThickenIsRetriedAtTheLooseTolerance) {
  QZ_tag_t body = PlanarSheet(10, kStrip);
  const QZ_tag_t before = CurrentMark(body);
  // One failure is queued, so the first kernel thicken is refused and success can come only from a
  // second attempt. The volume, marker and mark checks then show that the retry gives the same
  // slab as an undisturbed run.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_thicken_3", QZ_ERROR_modelling_failure), 0);
  int first = 0, opposite = 0;
  EXPECT_EQ(TWSMThickenSheetToSolid(nullptr, &body, 1.0, kThickenFeature, kNewVersion, &first, &opposite).GetStatus(),
            0);
  // Clears the injection so that a failure left unused cannot reach a later test.
  QZ_TEST_clear_failures();
  EXPECT_NEAR(kfix::Volume(body), 23.5619449, 1e-6);
  EXPECT_EQ(KrMSMHasAttributeValue(opposite, kTWSMFillLayerMarker1), 1);
  EXPECT_EQ(CurrentMark(body), before);
}

TEST(SheetThicken, TwiceRefusedThickenLeavesTheSheetAsItWas) {
  QZ_tag_t body = PlanarSheet(10, kStrip);
  const QZ_tag_t sheet = body;
  const QZ_tag_t before = CurrentMark(body);
  // Taken before the failures are queued, as the state that the body must be back in after both
  // attempts.
  const snap::Part before_ = snap::Take(body);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_thicken_3", QZ_ERROR_modelling_failure), 0);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_thicken_3", QZ_ERROR_modelling_failure), 0);
  PartOutcome outcome;
  // The status comes back both as the return value and through outcome, and the two must agree.
  // 0x80004005 is E_FAIL, cast because the status is a signed int.
  EXPECT_EQ(TWSMThickenSheetToSolid(&outcome, &body, 1.0, kThickenFeature, kNewVersion, nullptr, nullptr).GetStatus(),
            static_cast<int>(0x80004005u));
  QZ_TEST_clear_failures();
  EXPECT_EQ(outcome.GetStatus(), static_cast<int>(0x80004005u));
  // The body handle is passed by address and could be replaced; after a failure it must still name
  // the original sheet.
  EXPECT_EQ(body, sheet);
  EXPECT_EQ(kfix::TypeOf(body), QZ_BODY_type_sheet_c);
  EXPECT_EQ(snap::Diff(before_, snap::Take(body)), "");
  EXPECT_EQ(CurrentMark(body), before);
}

TEST(SheetThicken, NullBodyIsAnInvalidArgument) {
  // A zero tag behind a good pointer and a null pointer are separate cases, and both give
  // E_INVALIDARG, 0x80070057.
  int body = 0;
  EXPECT_EQ(TWSMThickenSheetToSolid(nullptr, &body, 1.0, 0, 0, nullptr, nullptr).GetStatus(),
            static_cast<int>(0x80070057u));
  EXPECT_EQ(TWSMThickenSheetToSolid(nullptr, nullptr, 1.0, 0, 0, nullptr, nullptr).GetStatus(),
            static_cast<int>(0x80070057u));
}

}  // namespace

}  // namespace sheet_thicken_test
