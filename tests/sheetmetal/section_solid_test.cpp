/*
 * These tests sweep a flat 4 by 2 sheet into a solid and check the faces, names and status that
 * come back, then cover three smaller edge and face operations: end angles, replacing an edge's
 * curve with a line, and squaring a side face. The sweep works on the sheet's own tag, so the
 * tests use that tag for the solid too. Each test builds its own body and deletes it as its last
 * step.
 */
#include "sheetmetal/section_solid.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sheetmetal/planar_sheets.h"
#include "kernel_fixtures.h"
#include "moniker/monikers.h"
#include "sheetmetal_fixtures.h"

namespace section_solid_test {

namespace {

// The corners go round counterclockwise as seen from +z. The check is an EXPECT because gtest's
// ASSERT macros cannot be used in a function that returns a value.
int Rectangle(double w, double h) {
  const std::vector<TWPoint3> p = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}};
  int sheet = 0;
  EXPECT_EQ(TWCreatePlanarSheetFromPoints(4, p.data(), &sheet), 0);
  return sheet;
}

TEST(SectionSolid, RectangleGivesTwoCapsAndFourLateralsMappedToTheirEdges) {
  const int sheet = Rectangle(4, 2);
  // Edges and profile face are read before the sweep; asked afterwards, the body would also report
  // the edges and faces the sweep adds.
  const auto edges = kfix::Ask(QZ_BODY_ask_edges, sheet);
  const auto profileFace = kfix::Ask(QZ_BODY_ask_faces, sheet);
  TAG_LIST starts, ends;
  starts.add(12345);  // emptied first
  const TWVector3 up{0, 0, 1};
  const int name = 7;
  int count = 0, check = 0;
  int *laterals = nullptr, *bases = nullptr;
  ASSERT_EQ(TWSweepSheetToSectionSolid(0, sheet, &up, 3.0, &starts, &ends, 1, &name, 0, &count, &laterals, &bases,
                                       &check),
            0);
  EXPECT_EQ(check, QZ_local_check_ok_c);
  EXPECT_EQ(starts.valid_count(), 1);
  // The profile face keeps its tag and becomes the start cap.
  EXPECT_EQ(starts[0], profileFace[0]);
  ASSERT_EQ(ends.valid_count(), 1);
  ASSERT_EQ(count, 4);
  // The area of 4 * 2 swept over a distance of 3 gives 24.
  EXPECT_NEAR(kfix::Volume(sheet), 24.0, 1e-9);
  for (int i = 0; i < count; ++i) {
    // laterals[i] and bases[i] belong together: entry i names a side face and the original edge it
    // was swept from.
    EXPECT_NE(std::find(edges.begin(), edges.end(), bases[i]), edges.end());
    // The lateral face swept from the edge holds that edge.
    const auto faceEdges = kfix::Ask(QZ_FACE_ask_edges, laterals[i]);
    EXPECT_NE(std::find(faceEdges.begin(), faceEdges.end(), bases[i]), faceEdges.end());
    KrMMonikerName n{};
    ASSERT_EQ(KrMGetMoniker(laterals[i], &n), 0);
    EXPECT_EQ(n.kind, KrMMonikerLateral);
  }
  KrMMonikerName top{}, bottom{};
  ASSERT_EQ(KrMGetMoniker(ends[0], &top), 0);
  ASSERT_EQ(KrMGetMoniker(starts[0], &bottom), 0);
  EXPECT_EQ(top.kind, KrMMonikerTopCap);
  EXPECT_EQ(bottom.kind, KrMMonikerBottomCap);
  // Both arrays come from kernel memory and are the caller's to free.
  QZ_MEMORY_free(laterals);
  QZ_MEMORY_free(bases);
  QZ_ENTITY_delete(1, &sheet);
}

TEST(SectionSolid, FailedLocalCheckGives914AndNamesNothing) {
  const int sheet = Rectangle(4, 2);
  // A sweep within the sheet's own plane makes no valid solid.
  const TWVector3 along{1, 0, 0};
  TAG_LIST starts, ends;
  int check = 0, count = -1;
  const int name = 7;
  const int status =
      TWSweepSheetToSectionSolid(0, sheet, &along, 3.0, &starts, &ends, 1, &name, 0, &count, nullptr, nullptr, &check);
  EXPECT_EQ(check, QZ_local_check_failed_c);
  EXPECT_EQ(status, TW_SECTION_SWEEP_CHECK_FAILED);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, sheet)) EXPECT_FALSE(KrMHasMoniker(f));
  QZ_ENTITY_delete(1, &sheet);
}

TEST(EdgeEndAngles, SquarePlateCornersAreRightAngles) {
  const smfix::Plate plate = smfix::MakePlate(20, 10, 1);
  const auto edges = kfix::Ask(QZ_FACE_ask_edges, plate.bottom);
  ASSERT_FALSE(edges.empty());
  double a = 0, b = 0;
  // Success is 1 here, whereas the sweep answers 0.
  ASSERT_EQ(TWSMGetEdgeEndAngles(edges[0], &a, &b), 1);
  EXPECT_NEAR(a, M_PI / 2, 1e-12);
  EXPECT_NEAR(b, M_PI / 2, 1e-12);
  QZ_tag_t body = plate.body;
  QZ_ENTITY_delete(1, &body);
}

TEST(AttachLineToEdge, StraightensTheEdgeBetweenItsVertices) {
  const int sheet = Rectangle(4, 2);
  const auto edges = kfix::Ask(QZ_BODY_ask_edges, sheet);
  ASSERT_EQ(TWAttachLineToEdge(edges[0]), 0);
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  ASSERT_EQ(QZ_EDGE_ask_curve(edges[0], &curve), 0);
  ASSERT_EQ(QZ_ENTITY_ask_class(curve, &klass), 0);
  EXPECT_EQ(klass, QZ_CLASS_line);
  QZ_ENTITY_delete(1, &sheet);
}

TEST(SquareSideFace, SquareSideFaceIsLeftAlone) {
  const smfix::Plate plate = smfix::MakePlate(20, 10, 1);
  const auto edges = kfix::Ask(QZ_FACE_ask_edges, plate.bottom);
  const QZ_tag_t edge = edges[0];
  const auto faces = kfix::Ask(QZ_EDGE_ask_faces, edge);
  // An edge of the plate lies between two faces, so the one that is not the bottom is the side
  // face.
  const QZ_tag_t side = faces[0] == plate.bottom ? faces[1] : faces[0];
  const double before = kfix::Volume(plate.body);
  EXPECT_TRUE(TWSMSquareSideFaceByTaper(plate.body, side, edge, 0, 0));
  // The side is already square to the bottom, so the volume must stay as it was, while the call
  // still answers true.
  EXPECT_NEAR(kfix::Volume(plate.body), before, 1e-9);
  EXPECT_FALSE(TWSMSquareSideFaceByTaper(0, side, edge, 0, 0));
  QZ_tag_t body = plate.body;
  QZ_ENTITY_delete(1, &body);
}

}  // namespace

}  // namespace section_solid_test
