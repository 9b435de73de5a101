#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/sync_mode.h"
#include "sheetmetal_fixtures.h"

namespace face_edge_relations_test {

namespace {

QZ_tag_t FaceFacing(QZ_tag_t body, double nx, double ny, double nz) {
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    double p[3], n[3];
    if (TWGetFaceMidPointAndNormal(f, p, n) == 0 && std::fabs(n[0] - nx) + std::fabs(n[1] - ny) + std::fabs(n[2] - nz) < 1e-9)
      return f;
  }
  return 0;
}

TEST(FaceRelations, LookupsOnABox) {
  const QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t top = FaceFacing(box, 0, 0, 1), bottom = FaceFacing(box, 0, 0, -1), side = FaceFacing(box, 1, 0, 0);
  int edge = 4242;
  EXPECT_EQ(TWSMFindCommonEdgeOfFaces(top, bottom, &edge), TW_E_FAIL);
  EXPECT_EQ(edge, 4242);
  ASSERT_EQ(TWSMFindCommonEdgeOfFaces(top, side, &edge), 0);
  EXPECT_TRUE(TWSMIsFaceOfEdge(edge, top));
  EXPECT_FALSE(TWSMIsFaceOfEdge(edge, bottom));
  EXPECT_TRUE(TWSMIsFaceOfEntity(top, side));
  EXPECT_FALSE(TWSMIsFaceOfEntity(top, top));
  EXPECT_FALSE(TWSMEntityHasFace(top, bottom));
  EXPECT_FALSE(TWSMHasNonPlanarFace(box));

  EXPECT_TRUE(TWSMAreFacesParallel(top, bottom));
  EXPECT_FALSE(TWSMAreFacesCodirectional(top, bottom));
  EXPECT_TRUE(TWSMAreFacesCodirectional(top, top));
  EXPECT_TRUE(TWSMArePlanarFacesPerpendicular(top, side));
  EXPECT_FALSE(TWSMArePlanarFacesPerpendicular(top, top));
  double d = 0;
  ASSERT_TRUE(TWSMGetDistanceBetweenEntities(top, bottom, &d));
  EXPECT_NEAR(d, 30, 1e-9);
}

TEST(FaceRelations, CylindricalFacesAreNeitherParallelNorCodirectional) {
  const smfix::LBracket l = smfix::MakeLBracketSolid();
  EXPECT_FALSE(TWSMAreFacesParallel(l.innerBend, l.outerBend));
  EXPECT_FALSE(TWSMAreFacesCodirectional(l.innerBend, l.innerBend));
  EXPECT_TRUE(TWSMHasNonPlanarFace(l.innerFlat1));  // its neighbour is the bend
}

TEST(FaceRelations, PointNearEdgeEnd) {
  const QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  // The edge along y at x = 5, z = 30 runs from y = -10 to 10.
  int edge = 0;
  ASSERT_EQ(TWSMFindCommonEdgeOfFaces(FaceFacing(box, 0, 0, 1), FaceFacing(box, 1, 0, 0), &edge), 0);
  EXPECT_TRUE(TWSMEdgeContainsPoint(5, 0, 30, edge));
  EXPECT_TRUE(TWSMEdgeContainsPointOrEndPoint(5, 10 + 4e-8, 30, edge) ||
              TWSMEdgeContainsPointOrEndPoint(5, -10 - 4e-8, 30, edge));
  EXPECT_FALSE(TWSMEdgeContainsPointOrEndPoint(5, 11, 30, edge));
  EXPECT_TRUE(TWSMFaceContainsPoint(0, 0, 30, FaceFacing(box, 0, 0, 1)));
  EXPECT_FALSE(TWSMFaceContainsPoint(50, 0, 30, FaceFacing(box, 0, 0, 1)));
  EXPECT_TRUE(TWSMIsPointOnFaceSurface(50, 0, 30, FaceFacing(box, 0, 0, 1)));  // the unbounded plane
  double hit[3];
  ASSERT_EQ(TWSMIntersectLineWithFaceSurface({{1, 2, 0}, {0, 0, 1}, FaceFacing(box, 0, 0, 1), hit}), 0);
  EXPECT_NEAR(hit[2], 30, 1e-9);
  EXPECT_NEAR(hit[0], 1, 1e-9);
}

TEST(FaceRelations, CollinearEdgesAndStraightness) {
  const QZ_tag_t box = kfix::MakeBox();
  int a = 0, b = 0;
  ASSERT_EQ(TWSMFindCommonEdgeOfFaces(FaceFacing(box, 0, 0, 1), FaceFacing(box, 1, 0, 0), &a), 0);
  ASSERT_EQ(TWSMFindCommonEdgeOfFaces(FaceFacing(box, 0, 0, 1), FaceFacing(box, -1, 0, 0), &b), 0);
  EXPECT_TRUE(TWSMAreLinearEdgesCollinear(a, a));
  EXPECT_FALSE(TWSMAreLinearEdgesCollinear(a, b));  // parallel, not on one line
  EXPECT_TRUE(TWSMIsEdgeStraight(a));
  TAG_LIST chain;
  EXPECT_EQ(TWSMCollectConnectedLinearEdges(a, &chain), 0);
  EXPECT_EQ(chain.valid_count(), 0);  // no collinear neighbour
}

TEST(FillHole, EdgePrecisionRule) {
  const QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t top = FaceFacing(box, 0, 0, 1);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_FACE_ask_edges, top);
  ASSERT_FALSE(edges.empty());
  auto precision = [](QZ_tag_t e) {
    double p = 0;
    EXPECT_EQ(QZ_EDGE_ask_precision(e, &p), 0);
    return p;
  };
  TAG_LIST made;
  // A loose fill raises every edge to 1e-5.
  (void)TWSMFillHoleAtFaceEdges(top, &made, 0);
  for (QZ_tag_t e : edges) EXPECT_GE(precision(e), 1e-5 * (1 - 1e-9));
  // A tight fill brings them back down to 1e-8 (or the kernel's own floor, when coarser).
  double floor = 0;
  ASSERT_EQ(QZ_SESSION_ask_precision(&floor), 0);
  (void)TWSMFillHoleAtFaceEdges(top, &made, 1);
  for (QZ_tag_t e : edges) EXPECT_LE(precision(e), std::max(1e-8, floor) * (1 + 1e-9));
  // The top's edges are shared with the sides, so they bound no hole: nothing is made.
  EXPECT_EQ(TWSMFillHoleAtFaceEdges(top, &made, 1), TW_OK);
  EXPECT_EQ(made.valid_count(), 0);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, box).size(), 6u);
}

double Area(QZ_tag_t topol) {
  double area = 0;
  EXPECT_EQ(QZ_TOPOL_eval_mass_props(1, &topol, 1, nullptr, &area, nullptr, nullptr, nullptr, nullptr), 0);
  return area;
}

// A sheet of one face, 100 x 60 with a hole of radius 10: every edge of the face is open, so
// both its loops are spanned in a filled copy, and the first loop's span is handed back.
TEST(FillHole, OpenLoopsOfASheetFaceAreSpanned) {
  const QZ_tag_t plate = kfix::MakePlateWithHole(100, 60, 2, 10);
  QZ_tag_t top = FaceFacing(plate, 0, 0, 1);
  ASSERT_NE(top, 0);
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_FACE_make_sheet_body(1, &top, &sheet), 0);
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, sheet);
  ASSERT_EQ(faces.size(), 1u);
  const double ring = 100 * 60 - M_PI * 10 * 10;
  ASSERT_NEAR(Area(faces[0]), ring, 1e-6);

  TAG_LIST made;
  ASSERT_EQ(TWSMFillHoleAtFaceEdges(faces[0], &made, 0), TW_OK);
  ASSERT_EQ(made.valid_count(), 1);
  made.reset();
  const QZ_tag_t span = made.next();
  QZ_tag_t filled = 0;
  ASSERT_EQ(QZ_FACE_ask_body(span, &filled), 0);
  EXPECT_NE(filled, sheet);
  kfix::ExpectValid(filled);
  // The sheet is untouched; its filled copy has the ring, a disc in the hole and a span of the
  // outer loop, and no open edge is left.
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, sheet), faces);
  const std::vector<QZ_tag_t> filledFaces = kfix::Ask(QZ_BODY_ask_faces, filled);
  ASSERT_EQ(filledFaces.size(), 3u);
  std::vector<double> areas;
  for (QZ_tag_t f : filledFaces) areas.push_back(Area(f));
  std::sort(areas.begin(), areas.end());
  EXPECT_NEAR(areas[0], M_PI * 10 * 10, 1e-6);
  EXPECT_NEAR(areas[1], ring, 1e-6);
  EXPECT_NEAR(areas[2], 100 * 60, 1e-6);
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, filled)) EXPECT_EQ(kfix::Ask(QZ_EDGE_ask_faces, e).size(), 2u);
  const double spanArea = Area(span);
  EXPECT_TRUE(std::fabs(spanArea - 100 * 60) < 1e-6 || std::fabs(spanArea - M_PI * 10 * 10) < 1e-6) << spanArea;
}

TEST(ToolFaces, SubtractionReportsSurvivingToolFaces) {
  const QZ_tag_t target = kfix::MakeBox(10, 10, 10);
  QZ_AXIS2_sf_t basis{};
  basis.location = QZ_VECTOR_t{{0, 0, 8}};
  basis.axis = QZ_VECTOR_t{{0, 0, 1}};
  basis.ref_direction = QZ_VECTOR_t{{1, 0, 0}};
  QZ_tag_t tool = 0;
  ASSERT_EQ(QZ_BODY_create_solid_block(4, 4, 10, &basis, &tool), 0);  // a pocket 2 deep
  TAG_LIST faces;
  ASSERT_EQ(TWSMBooleanAndCollectToolFaces(target, tool, 0, &faces, 0), 0);
  EXPECT_EQ(faces.valid_count(), 5);  // pocket floor and four walls
  EXPECT_NEAR(kfix::Volume(target), 1000 - 32, 1e-6);
}

TEST(SyncMode, FlagSetAndCleared) {
  EXPECT_EQ(TWSMIsSyncMode(), 0);
  TWSMSetSyncModeFlag(1);
  EXPECT_NE(TWSMIsSyncMode(), 0);
  TWSMSetSyncModeFlag(0);
  EXPECT_EQ(TWSMIsSyncMode(), 0);
}

TEST(Vectors, AddAndDiffer) {
  TWVector3 out{};
  const double a[3] = {1, 2, 3}, b[3] = {-1, 0.5, 2};
  TWAddVectors(&out, a, b);
  EXPECT_EQ(out.x, 0);
  EXPECT_EQ(out.y, 2.5);
  EXPECT_EQ(out.z, 5);
  const TWVector3 near{0, 2.5 + 1e-9, 5}, far{0, 2.6, 5};
  EXPECT_FALSE(TWVectorsDiffer(&out, &near));
  EXPECT_TRUE(TWVectorsDiffer(&out, &far));
}

}  // namespace

}  // namespace face_edge_relations_test
