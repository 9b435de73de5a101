/*
 * Builds plain blocks in the kernel, sets them overlapping, touching or apart along x, and checks
 * what the body unions and two face helpers make of them. Faces are found by normal and marked as
 * sheet metal before the call under test, while each block is still a body of its own. Results are
 * judged by status, target tag, volume and topology.
 */
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/body_unions.h"
#include "sheetmetal/fab_attribute.h"

namespace body_unions_test {

namespace {

// A block 10 x 20 x 30 standing on z = 0 with its centre at x.
QZ_tag_t BoxAt(double x) {
  QZ_AXIS2_sf_t basis{};
  basis.location = QZ_VECTOR_t{{x, 0, 0}};
  basis.axis = QZ_VECTOR_t{{0, 0, 1}};
  basis.ref_direction = QZ_VECTOR_t{{1, 0, 0}};
  QZ_tag_t body = 0;
  // EXPECT is used because a fatal assertion needs a void function. Each block spans x - 5 to x +
  // 5 and holds 10 * 20 * 30 = 6000, the figure behind the volumes expected below.
  EXPECT_EQ(QZ_BODY_create_solid_block(10, 20, 30, &basis, &body), 0);
  return body;
}

// Compares only the x component, so 1 or -1 picks a single side of a block, while 0 would match
// four faces and give the first. Returns 0 when no face fits.
QZ_tag_t FaceFacing(QZ_tag_t body, double nx) {
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    double p[3], n[3];
    if (TWGetFaceMidPointAndNormal(f, p, n) == 0 && std::fabs(n[0] - nx) < 1e-9) return f;
  }
  return 0;
}

// A failed assertion leaves only this helper; the calling test runs on.
void MarkSheetFace(QZ_tag_t face) {
  int attribute = 0;
  ASSERT_TRUE(TWSMPlaceSMFaceAttribute(face, &attribute).Success());
}

// Feature type 50 from compute version 1 takes the newer boolean, which closes no gaps itself.
constexpr int kFeature = 50;
constexpr unsigned kVersion = 1;

TEST(UniteBodyLists, SingleBodyReturnedAsItIs) {
  const QZ_tag_t box = BoxAt(0);
  TAG_LIST a, b;
  b.add(box);
  int target = 0;
  EXPECT_TRUE(TWSMUniteBodyLists(&a, &b, 0, kFeature, kVersion, &target).Success());
  EXPECT_EQ(target, box);
  EXPECT_NEAR(kfix::Volume(box), 6000, 1e-6);
  TAG_LIST none1, none2;
  // A nonzero start value shows that empty lists really write 0.
  target = 77;
  EXPECT_TRUE(TWSMUniteBodyLists(&none1, &none2, 0, kFeature, kVersion, &target).Success());
  EXPECT_EQ(target, 0);
}

TEST(UniteBodyLists, OverlappingBodiesUniteInOneBoolean) {
  // The blocks span -5..5, 0..10 and 5..15, so the union is 20 long in x.
  const QZ_tag_t first = BoxAt(0), second = BoxAt(5), third = BoxAt(10);
  TAG_LIST a, b;
  a.add(first);
  a.add(second);
  b.add(third);
  int target = second;  // a preferred target is taken out of its list
  ASSERT_TRUE(TWSMUniteBodyLists(&a, &b, 0, kFeature, kVersion, &target).Success());
  EXPECT_EQ(target, second);
  EXPECT_NEAR(kfix::Volume(target), 20 * 20 * 30, 1e-6);
}

TEST(UniteBodyLists, TouchingWithinToleranceUnitedPairwiseWithMatchedFaces) {
  const double gap = 5e-6;
  const QZ_tag_t left = BoxAt(0), right = BoxAt(10 + gap);
  MarkSheetFace(FaceFacing(left, 1));
  MarkSheetFace(FaceFacing(right, -1));
  TAG_LIST a, b;
  a.add(left);
  a.add(right);
  int target = 0;
  const PartOutcome outcome = TWSMUniteBodyLists(&a, &b, 0, kFeature, kVersion, &target);
  ASSERT_TRUE(outcome.Success());
  ASSERT_NE(target, 0);
  // Only solid regions count: one means the material is joined, not just held in one body.
  int solids = 0;
  int n = 0;
  QZ_tag_t *regions = nullptr;
  ASSERT_EQ(QZ_BODY_ask_regions(target, &n, &regions), 0);
  for (int i = 0; i < n; ++i) {
    QZ_logical_t solid = 0;
    QZ_REGION_is_solid(regions[i], &solid);
    solids += solid;
  }
  QZ_MEMORY_free(regions);
  EXPECT_EQ(solids, 1);
  // The gap holds 20 * 30 * 5e-6 = 0.003, so the tolerance accepts it filled or not.
  EXPECT_NEAR(kfix::Volume(target), 2 * 6000, 1e-2);
}

TEST(UniteBodyLists, BodiesFartherApartFail) {
  // This gap is 200 times the one bridged above.
  const QZ_tag_t left = BoxAt(0), right = BoxAt(10 + 1e-3);
  MarkSheetFace(FaceFacing(left, 1));
  MarkSheetFace(FaceFacing(right, -1));
  TAG_LIST a, b;
  a.add(left);
  b.add(right);
  int target = 0;
  EXPECT_EQ(TWSMUniteBodyLists(&a, &b, 0, kFeature, kVersion, &target).GetStatus(), TW_E_FAIL);
  EXPECT_EQ(target, 0);
}

TEST(UniteAtCoincidentFaces, NonSheetMetalFacesOnly) {
  {
    const QZ_tag_t left = BoxAt(0), right = BoxAt(10);
    EXPECT_EQ(TWSMUniteBodiesAtCoincidentNonSMFaces(left, right), 0);
    EXPECT_NEAR(kfix::Volume(left), 12000, 1e-6);
  }
  {
    // The only coincident pair is sheet metal: nothing qualifies and nothing changes.
    const QZ_tag_t left = BoxAt(0), right = BoxAt(10);
    MarkSheetFace(FaceFacing(left, 1));
    EXPECT_EQ(TWSMUniteBodiesAtCoincidentNonSMFaces(left, right), TW_E_INVALIDARG);
    EXPECT_NEAR(kfix::Volume(left), 6000, 1e-6);
    QZ_logical_t alive = 0;
    QZ_ENTITY_is(right, &alive);
    EXPECT_TRUE(alive);
  }
}

TEST(FABAttributedFaces, OnlyAttributedFaces) {
  const QZ_tag_t box = BoxAt(0);
  MarkSheetFace(FaceFacing(box, 1));
  TAG_LIST faces;
  // The bogus entry must be gone afterwards, which shows that the list is replaced, not extended.
  faces.add(12345678);
  ASSERT_EQ(TWSMGetFABAttributedFaces(&faces, box), 0);
  ASSERT_EQ(faces.valid_count(), 1);
  EXPECT_EQ(faces[0], FaceFacing(box, 1));
}

TEST(ImprintFaceEdges, WireOfTheFaceEdges) {
  const QZ_tag_t box = BoxAt(0);
  int body = 0;
  ASSERT_EQ(TWSMImprintFaceEdgesOnBody(FaceFacing(box, 1), &body), 0);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, body).size(), 4u);
  double length = 0;
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, body);
  // Only the amount is requested, which for edges is their length, so the remaining outputs can be
  // null.
  QZ_TOPOL_eval_mass_props_o_t options{2, QZ_mass_no_c, QZ_c_of_g_no_c, QZ_inertia_no_c, QZ_periphery_no_c};
  ASSERT_EQ(QZ_TOPOL_eval_mass_props(static_cast<int>(edges.size()), edges.data(), 0.99, &options, &length, nullptr,
                                     nullptr, nullptr, nullptr),
            0);
  EXPECT_NEAR(length, 2 * (20 + 30), 1e-6);
}

}  // namespace

}  // namespace body_unions_test
