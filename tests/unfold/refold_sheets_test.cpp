#include "unfold/refold_sheets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/common.h"
#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/ref_thickness.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal_fixtures.h"
#include "unfold/offset_face_unfold.h"
#include "unfold/pair_arrays.h"
#include "unfold/unbend_driver.h"

namespace refold_sheets_test {

namespace {

TEST(FacesLyingOnBend, APocketFloorAlongsideTheBendIsFoundAndSideFacesAreNot) {
  const smfix::PocketBracket p = smfix::MakePocketBracket();
  TAG_LIST faces;
  EXPECT_EQ(TWSMFindFacesLyingOnBendFace(p.l.outerBend, &faces), 0);
  EXPECT_EQ(faces.to_vector(), std::vector<int>{p.floor});
}

TEST(FacesLyingOnBend, APlainBendHasNone) {
  const smfix::LBracket l = smfix::MakeLBracket();
  for (QZ_tag_t bend : {l.outerBend, l.innerBend}) {
    TAG_LIST faces;
    EXPECT_EQ(TWSMFindFacesLyingOnBendFace(bend, &faces), 0);
    EXPECT_EQ(faces.valid_count(), 0);
  }
}

struct ClashCase {
  const char *name;
  double x;
  bool clash, overlap;
};

TEST(BodyClash, SharedVolumeClashesAndTouchingOverlaps) {
  const ClashCase cases[] = {
      {"sharing volume", 0.5, true, false},
      {"back to back", 1.0, false, true},
      {"apart", 3.0, false, false},
  };
  for (const ClashCase &c : cases) {
    const QZ_tag_t a = kbt::Block(1, 1, 1, 0.5, 0.5, 0), b = kbt::Block(1, 1, 1, 0.5 + c.x, 0.5, 0);
    EXPECT_EQ(TWSMDoBodiesClash(a, b), c.clash) << c.name;
    EXPECT_EQ(TWSMDoBodiesOverlap(a, b), c.overlap) << c.name;
  }
}

TEST(RefoldFrames, AReferenceThicknessNeighbourGivesTheIdentity) {
  const smfix::LBracket l = smfix::MakeLBracket();
  ASSERT_EQ(TWSMPlaceRefThkFaceAttribute(l.outerFlat1), 0);
  TWTmat fold = foldfix::SomeMotion(0.3, 2);
  EXPECT_TRUE(TWSMGetFoldMatrixOfBendNeighbour(l.outerBend, &fold));
  EXPECT_TRUE(foldfix::TmatsNear(fold, TWMathIdentityTmat()));
}

TEST(RefoldFrames, TheAxisFrameTakesTheBendAxisOntoYThroughTheOrigin) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t edge = smfix::CommonEdge(l.outerFlat1, l.outerBend);
  ASSERT_TRUE(TWSMSetBendAxisFromStationaryEdge(l.outerBend, edge, 0));
  TWTmat frame;
  ASSERT_TRUE(TWSMGetBendAxisFrame(l.outerBend, &frame));
  // The stored axis runs along the edge x = 0, z = 0: every point of it lands on the frame's y
  // axis, and the edge's direction on y.
  for (double y : {0.0, 4.0, 10.0}) {
    const TWPoint3 q = TWMathTransformPoint(frame, TWPoint3{0, y, 0});
    EXPECT_NEAR(q.x, 0, 1e-9) << y;
    EXPECT_NEAR(q.z, 0, 1e-9) << y;
  }
  const TWVector3 along = TWMathTransformVector(frame, TWVector3{0, 1, 0});
  EXPECT_NEAR(std::fabs(along.y), 1, 1e-9);
}

// ---- sheets of faces -------------------------------------------------------------------------

// The bracket's flat flange as a sheet: every one of its four edges paired with the sheet's.
TEST(RefoldSheets, AFlatFaceSheetPairsEveryEdge) {
  const smfix::LBracket l = smfix::MakeLBracket();
  int sheet = 0;
  TWTagPairArray pairs;
  ASSERT_EQ(TWSMMakeSheetFromFaceWithEdgePairs(l.outerFlat1, &sheet, &pairs), 0);
  EXPECT_EQ(kfix::TypeOf(sheet), QZ_BODY_type_sheet_c);
  ASSERT_EQ(pairs.size, 4);
  const std::vector<QZ_tag_t> faceEdges = kfix::Ask(QZ_FACE_ask_edges, l.outerFlat1);
  const std::vector<QZ_tag_t> sheetEdges = kfix::Ask(QZ_BODY_ask_edges, sheet);
  for (int i = 0; i < pairs.size; ++i) {
    EXPECT_NE(std::find(faceEdges.begin(), faceEdges.end(), pairs.ElementAt(i)->first), faceEdges.end());
    EXPECT_NE(std::find(sheetEdges.begin(), sheetEdges.end(), pairs.ElementAt(i)->second), sheetEdges.end());
  }
}

// The pocket's floor lies clear of the bend lines: the bend's cutting sheets miss it and it comes
// back as one sheet, each edge paired with the floor's. (It is given no offset here: moving a
// lone sheet face is refused by the kernel's check today.)
TEST(RefoldSheets, AFaceLyingOnTheBendClearOfTheBendLinesStaysWhole) {
  const smfix::PocketBracket p = smfix::MakePocketBracket();
  TAG_LIST sheets;
  TWTagPairArray pairs;
  ASSERT_EQ(TWSMMakeOffsetSheetsOfFaceOnBend(p.floor, p.l.outerBend, 0.0, 1.0, 31, 3, &sheets, &pairs), 0);
  ASSERT_EQ(sheets.valid_count(), 1);
  const QZ_tag_t sheet = sheets.to_vector().front();
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, sheet);
  ASSERT_EQ(faces.size(), 1u);
  double radius = 0;
  ASSERT_EQ(TWSMGetCylinderFaceRadius(faces[0], &radius), 0);
  EXPECT_NEAR(radius, 1.5, 1e-9);
  const std::vector<QZ_tag_t> floorEdges = kfix::Ask(QZ_FACE_ask_edges, p.floor);
  ASSERT_EQ(pairs.size, static_cast<int>(kfix::Ask(QZ_BODY_ask_edges, sheet).size()));
  for (int i = 0; i < pairs.size; ++i)
    EXPECT_NE(std::find(floorEdges.begin(), floorEdges.end(), pairs.ElementAt(i)->first), floorEdges.end());
}

// ---- graphic-bend vectors ------------------------------------------------------------------

QZ_tag_t PutGraphicBendPoints(QZ_tag_t face, const std::vector<QZ_VECTOR_t> &points) {
  int def = 0;
  QZ_tag_t attribute = 0;
  EXPECT_EQ(KrMGetGraphicBendAttributeDef(&def), 0);
  EXPECT_EQ(QZ_ATTRIB_create_empty(face, def, &attribute), 0);
  EXPECT_EQ(QZ_ATTRIB_set_vectors(attribute, 2, static_cast<int>(points.size()), points.data()), 0);
  return attribute;
}

// On a cylinder of radius 2 with neutral radius 1.5, in a frame shifted by 1 along x: a point a
// quarter of the neutral arc along goes a quarter round and down by the radius; one on the
// axis line stays; y is kept.
TEST(GraphicBendRefold, PointsGoRoundTheCylinderKeepingTheirPlaceAlongTheAxis) {
  const smfix::Plate plate = smfix::MakePlate();
  const double quarter = 1.5 * 3.141592653589793 / 2;
  const QZ_tag_t attribute =
      PutGraphicBendPoints(plate.top, {QZ_VECTOR_t{{1 + quarter, 5, 0}}, QZ_VECTOR_t{{1, 3, 0}}});
  TWTmat Q = TWMathIdentityTmat();
  Q.translation[0] = -1;
  ASSERT_EQ(TWSMRefoldGraphicBendAttributes(plate.top, 0.0, 1.0, 2.0, 1.5, 0, &Q, nullptr, nullptr, nullptr, 0), 0);
  int n = 0;
  QZ_VECTOR_t *points = nullptr;
  ASSERT_EQ(QZ_ATTRIB_ask_vectors(attribute, 2, &n, &points), 0);
  ASSERT_EQ(n, 2);
  const double want[2][3] = {{3, 5, -2}, {1, 3, 0}};
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(points[i].coord[k], want[i][k], 1e-12) << i << k;
  QZ_MEMORY_free(points);
}

TEST(GraphicBendRefold, TheTwinsPointsServeAFaceWithoutAndNoneAtAllIsNothingToDo) {
  const smfix::Plate plate = smfix::MakePlate();
  TWTmat Q = TWMathIdentityTmat();
  EXPECT_EQ(TWSMRefoldGraphicBendAttributes(plate.top, 0.0, 1.0, 2.0, 1.5, 0, &Q, nullptr, nullptr, nullptr, 0), 0);
  const QZ_tag_t attribute = PutGraphicBendPoints(plate.bottom, {QZ_VECTOR_t{{1.5 * 3.141592653589793, 2, 0}}});
  ASSERT_EQ(TWSMRefoldGraphicBendAttributes(plate.top, 0.0, 1.0, 2.0, 1.5, 0, &Q, nullptr, nullptr, nullptr, 0), 0);
  int n = 0;
  QZ_VECTOR_t *points = nullptr;
  ASSERT_EQ(QZ_ATTRIB_ask_vectors(attribute, 2, &n, &points), 0);
  ASSERT_EQ(n, 1);
  // Half round: to the bottom of the cylinder.
  EXPECT_NEAR(points[0].coord[0], 0, 1e-12);
  EXPECT_NEAR(points[0].coord[1], 2, 1e-12);
  EXPECT_NEAR(points[0].coord[2], -4, 1e-12);
  QZ_MEMORY_free(points);
}

// ---- faces offset from a bend ---------------------------------------------------------------

TEST(OffsetFaces, ABendWithoutOffsetFacesHandsThePiecesThroughUnchanged) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t piece = kbt::Block(1, 1, 1, 50, 0, 0);
  TAG_LIST bends, pieces, result;
  bends.add(l.outerBend);
  pieces.add(piece);
  EXPECT_TRUE(TWSMUnfoldFacesOffsetFromBend(&bends, &pieces, l.body, 1.0, -1, 0, 30, 2, &result).Success());
  EXPECT_EQ(result.to_vector(), std::vector<int>{piece});
  EXPECT_NEAR(kfix::Volume(piece), 1, 1e-12);
}

TEST(OffsetFaces, ANonCylindricalBendIsLeftAlone) {
  const smfix::PocketBracket p = smfix::MakePocketBracket();
  int attribute = 0;
  ASSERT_TRUE(TWGetSMBendAttributeTag(p.l.outerBend, &attribute));
  ASSERT_EQ(TWSMFABAttrSetProps(&attribute, foldfix::PropsOf(p.l.outerBend) | 0x200, 1), 0);
  const double volume = kfix::Volume(p.l.body);
  TAG_LIST bends, pieces, result;
  bends.add(p.l.outerBend);
  pieces.add(p.l.body);
  EXPECT_TRUE(TWSMUnfoldFacesOffsetFromBend(&bends, &pieces, p.l.body, 1.0, -1, 0, 30, 2, &result).Success());
  EXPECT_EQ(result.to_vector(), std::vector<int>{p.l.body});
  EXPECT_EQ(kfix::Volume(p.l.body), volume);
}

// The pocket floor lies on the neutral radius (1.5), so it develops into a slab of its own area:
// its arc from asin(1/3) to atan2(sqrt 2, 1/2) about the bend axis laid along x from the bend
// line, y 3 to 7, and 0.5 thick from the floor (z = 0.5) to the inner layer (z = 1): the sheet
// left under the pocket. The lone piece, a block standing beside it on the flange side at the
// same height, takes it without a touch test.
TEST(OffsetFaces, APocketFloorDevelopsIntoASlabAlongItsArcBesideTheBendLine) {
  const smfix::PocketBracket p = smfix::MakePocketBracket();
  const double floorArea = kbt::Area(p.floor);
  const QZ_tag_t piece = kbt::Block(2, 4, 0.5, -1, 5, 0.5);
  TAG_LIST bends, pieces, result;
  bends.add(p.l.outerBend);
  pieces.add(piece);
  ASSERT_TRUE(TWSMUnfoldFacesOffsetFromBend(&bends, &pieces, p.l.body, 1.0, -1, 0, 30, 2, &result).Success());
  ASSERT_EQ(result.valid_count(), 1);
  const QZ_tag_t united = result.to_vector().front();
  EXPECT_NEAR(kfix::Volume(united), 2 * 4 * 0.5 + 0.5 * floorArea, 1e-9);
  QZ_BOX_t box{};
  ASSERT_EQ(QZ_TOPOL_find_box(united, &box), 0);
  const double farEnd = 1.5 * std::atan2(std::sqrt(2.0), 0.5);
  const double expected[6] = {-2, 3, 0.5, farEnd, 7, 1};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(box.coord[k], expected[k], 1e-6) << k;
  // Volume over width, depth and far end: the slab starts at the arc's near end.
  EXPECT_NEAR(farEnd - 0.5 * floorArea / (4 * 0.5), 1.5 * std::asin(1.0 / 3), 1e-9);
}

// A face offset that fails ends the development with E_FAIL: the swept solid goes with it and
// the caller still gets its piece back untouched.
TEST(OffsetFaces, AFailedCapOffsetFailsAndLeavesNoSolid) {
  const smfix::PocketBracket p = smfix::MakePocketBracket();
  const QZ_tag_t piece = kbt::Block(1, 1, 1, 50, 0, 0);
  QZ_tag_t partition = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  const std::vector<QZ_tag_t> before = kfix::Ask(QZ_PARTITION_ask_bodies, partition);
  TAG_LIST bends, pieces, result;
  bends.add(p.l.outerBend);
  pieces.add(piece);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_offset_2", QZ_ERROR_modelling_failure), 0);
  EXPECT_EQ(TWSMUnfoldFacesOffsetFromBend(&bends, &pieces, p.l.body, 1.0, -1, 0, 30, 2, &result).GetStatus(),
            TW_E_FAIL);
  EXPECT_EQ(result.to_vector(), std::vector<int>{piece});
  EXPECT_NEAR(kfix::Volume(piece), 1, 1e-12);
  EXPECT_EQ(kfix::Ask(QZ_PARTITION_ask_bodies, partition), before);
}

// The sheets made on the way to a developed solid (offset sheets, loop and hole sheets) are
// scaffolding: whether the pocket floor develops or not, no stray body stays in the partition.
TEST(OffsetFaces, NoSheetOfTheDevelopmentOutlivesIt) {
  const smfix::PocketBracket p = smfix::MakePocketBracket();
  QZ_tag_t partition = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  const std::vector<QZ_tag_t> before = kfix::Ask(QZ_PARTITION_ask_bodies, partition);
  TAG_LIST bends, pieces, result;
  bends.add(p.l.outerBend);
  pieces.add(p.l.body);
  (void)TWSMUnfoldFacesOffsetFromBend(&bends, &pieces, p.l.body, 1.0, -1, 0, 30, 2, &result);
  std::vector<QZ_tag_t> after = kfix::Ask(QZ_PARTITION_ask_bodies, partition);
  // The pieces handed back stand where the bracket stood.
  for (int piece : result.to_vector()) std::erase(after, piece);
  std::vector<QZ_tag_t> others = before;
  std::erase(others, p.l.body);
  EXPECT_EQ(after, others);
}


}  // namespace

}  // namespace refold_sheets_test
