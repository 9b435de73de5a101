// A formed feature's thickness face that also belongs to the sheet: a plate x 0..30, y 0..20,
// z 0..2 whose layer faces are cut at y = 10; the feature (500) holds the layer faces beyond
// y = 10 and the end face x = 30, which the plate's own feature (7) also claims.
#include "sheetmetal/deformed_feature_split.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/feature_ids.h"
#include "moniker/monikers.h"
#include "sheetmetal/layer_pairing.h"

namespace deformed_feature_split_test {

namespace {

constexpr int kFeature = 500, kSheetFeature = 7;

void CutAtY10(QZ_tag_t face, double z) {
  QZ_LINE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{0, 10, z}};
  sf.basis_set.axis = QZ_VECTOR_t{{1, 0, 0}};
  QZ_tag_t line = 0;
  ASSERT_EQ(QZ_LINE_create(&sf, &line), 0);
  int ne = 0, nf = 0;
  QZ_tag_t *edges = nullptr, *faces = nullptr;
  ASSERT_EQ(QZ_FACE_imprint_curve(face, line, 0, 30, &ne, &edges, &nf, &faces), 0);
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(faces);
}

// The face of the plane whose box starts at y = y0.
QZ_tag_t FaceFrom(QZ_tag_t body, int axis, double value, double y0) {
  for (QZ_tag_t f : kbt::FacesAt(body, axis, value))
    if (std::fabs(ktest::Box(f).coord[1] - y0) < 1e-9) return f;
  return 0;
}

QZ_tag_t Plate(bool sharedEndFace) {
  const QZ_tag_t body = kbt::Block(30, 20, 2, 15, 10, 0);
  EXPECT_NE(TWSMPlaceSMPartAttribute(body, 2.0), 0);
  EXPECT_EQ(TWSMPairLayerFaces(kbt::FaceAt(body, 2, 2.0), kbt::FaceAt(body, 2, 0.0)), 0);
  for (double z : {0.0, 2.0}) CutAtY10(kbt::FaceAt(body, 2, z), z);
  for (double z : {0.0, 2.0}) { EXPECT_EQ(KrMReplaceMonikerName(FaceFrom(body, 2, z, 10), 1, 1, kFeature), 0); }
  const QZ_tag_t end = kbt::FaceAt(body, 0, 30.0);
  EXPECT_EQ(KrMReplaceMonikerName(end, 1, 2, kFeature), 0);
  if (sharedEndFace) { EXPECT_EQ(KrMAssociateFaceWithFeature(end, kSheetFeature), 0); }
  return body;
}

TEST(DeformedFeatureSplit, TheSharedEndFaceIsSplitBetweenTheFeatures) {
  QZ_tag_t body = Plate(true);
  const QZ_tag_t end = kbt::FaceAt(body, 0, 30.0);
  int ids[4] = {}, count = 0, *extra = nullptr;
  ASSERT_EQ(KrMMNKRGetFaceFeatureIds(end, 4, ids, &count, &extra), 0);
  KrMMNKRFreeFeatureIdExtra(extra);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(ids[0], kFeature);
  EXPECT_EQ(ids[1], kSheetFeature);

  EXPECT_EQ(KrMSMSplitDeformedFeatureThicknessFace(body, kFeature), 0);
  EXPECT_NEAR(kfix::Volume(body), 1200.0, 1e-9);
  kfix::ExpectValid(body);
  ASSERT_EQ(kbt::FacesAt(body, 0, 30.0).size(), 2u);
  // Each piece belongs to the feature on its side of the cut.
  struct Piece {
    double y0;
    int feature;
  } pieces[] = {{0.0, kSheetFeature}, {10.0, kFeature}};
  for (const Piece &p : pieces) {
    const QZ_tag_t f = FaceFrom(body, 0, 30.0, p.y0);
    ASSERT_TRUE(f) << p.y0;
    int feature = 0;
    EXPECT_EQ(KrMGetFaceFeature(f, &feature), 0) << p.y0;
    EXPECT_EQ(feature, p.feature) << p.y0;
  }
  QZ_ENTITY_delete(1, &body);
}

TEST(DeformedFeatureSplit, AFaceOfTheFeatureAloneStaysWhole) {
  QZ_tag_t body = Plate(false);
  EXPECT_EQ(KrMSMSplitDeformedFeatureThicknessFace(body, kFeature), 0);
  EXPECT_EQ(kbt::FacesAt(body, 0, 30.0).size(), 1u);
  // A tag that is no body has no feature faces.
  EXPECT_LT(KrMSMSplitDeformedFeatureThicknessFace(kbt::FaceAt(body, 0, 30.0), kFeature), 0);
  QZ_ENTITY_delete(1, &body);
}

}  // namespace

}  // namespace deformed_feature_split_test
