/*
 * Checks the face strip, nearest edge, edge matching and span comparison functions on flat
 * rectangles whose answers can be worked out by hand. Each test builds its own sheet bodies
 * through a shared helper, which hands back the face to query and leaves the body for the test to
 * delete at its end. Expected points and flags follow from the rectangle's corners and from a
 * reference line given as a point and a direction.
 */
#include "flange/face_strips.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "sheetmetal/planar_sheets.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"

namespace face_strips_test {

namespace {

// A planar rectangle x0..x1 by y0..y1 at z = 0; the body goes to *body.
QZ_tag_t Rectangle(double x0, double x1, double y0, double y1, QZ_tag_t *body) {
  const std::vector<TWPoint3> corners = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
  EXPECT_EQ(TWCreatePlanarSheetFromPoints(4, corners.data(), body), 0);
  kfix::ExpectValid(*body);
  const auto faces = kfix::Ask(QZ_BODY_ask_faces, *body);
  // The expectations above do not stop the test, so an empty face list yields the null tag 0 here
  // rather than an out-of-range read.
  return faces.empty() ? 0 : faces[0];
}

// z is checked as well, so a point that leaves the sheet's plane fails even when x and y are
// right.
void ExpectAt(const TWPoint3 &p, double x, double y, const char *what) {
  EXPECT_NEAR(p.x, x, 1e-12) << what;
  EXPECT_NEAR(p.y, y, 1e-12) << what;
  EXPECT_NEAR(p.z, 0.0, 1e-12) << what;
}

TEST(FaceStrips, StripOfARectangleAlongAParallelLine) {
  // Near side y = 0 from x = 0 to 6, width 2; the line runs along x at distance h = 1.
  QZ_tag_t body = 0;
  const QZ_tag_t face = Rectangle(0, 6, 0, 2, &body);
  TWSMFaceStripPoints s{};
  ASSERT_EQ(TWSMComputeFaceStripPoints(face, {0, -1, 0}, {1, 0, 0}, nullptr, &s), 0);
  ExpectAt(s.S, 0, 0, "S");
  ExpectAt(s.E, 6, 0, "E");
  ExpectAt(s.SS, 0, 2, "SS");
  ExpectAt(s.ES, 6, 2, "ES");
  ExpectAt(s.footS, 0, -1, "footS");
  ExpectAt(s.footES, 6, -1, "footES");
  ExpectAt(s.Q1, 0, -0.5, "Q1 halfway to the line");
  ExpectAt(s.Q2, 6, -0.5, "Q2 halfway to the line");
  // With h = 1 and w = 2 the far side y = 2 moves out by 3, to y = 5.
  ExpectAt(s.Q3, 6, 5, "Q3 beyond the far side by h + w");
  ExpectAt(s.Q4, 0, 5, "Q4 beyond the far side by h + w");

  // Against the edge's direction the ends trade places, and their neighbours with them.
  ASSERT_EQ(TWSMComputeFaceStripPoints(face, {0, -1, 0}, {-1, 0, 0}, nullptr, &s), 0);
  ExpectAt(s.S, 6, 0, "reversed S");
  ExpectAt(s.E, 0, 0, "reversed E");
  ExpectAt(s.SS, 6, 2, "reversed SS");
  ExpectAt(s.ES, 0, 2, "reversed ES");
  QZ_ENTITY_delete(1, &body);
}

// The edge mid points (1, 0), (2, 1), (1, 2) and (0, 1) all lie at distance 1 from the first line,
// so only the order of the face's edge list decides.
TEST(FaceStrips, NearestEdgeTiesPickTheFirstAndFailuresAreReported) {
  QZ_tag_t body = 0;
  const QZ_tag_t face = Rectangle(0, 2, 0, 2, &body);
  // A line square to the face through its centre is equally near every edge's mid point.
  int edge = -1;
  ASSERT_EQ(TWFindFaceEdgeNearestLine(face, {1, 1, 0}, {0, 0, 1}, &edge), 0);
  TAG_LIST edges;
  ASSERT_TRUE(query_topology(face, TWEdgeClass, &edges));
  ASSERT_EQ(edges.count(), 4);
  edges.reset();
  EXPECT_EQ(edge, edges.next());
  // A line along y at x = 5 is nearest the side x = 2.
  ASSERT_EQ(TWFindFaceEdgeNearestLine(face, {5, 0, 0}, {0, 1, 0}, &edge), 0);
  // Only x is compared, because the edge may run either way along y; x = 2 at both ends is enough
  // to single out that side.
  double s[3], e[3];
  ASSERT_EQ(TW_EDGE_ask_end_points(edge, s, e), 1);
  EXPECT_NEAR(s[0], 2.0, 1e-12);
  EXPECT_NEAR(e[0], 2.0, 1e-12);

  EXPECT_EQ(TWFindFaceEdgeNearestLine(0, {0, 0, 0}, {1, 0, 0}, &edge), TW_E_FAIL);
  TWSMFaceStripPoints strip{};
  EXPECT_EQ(TWSMComputeFaceStripPoints(0, {0, 0, 0}, {1, 0, 0}, nullptr, &strip), TW_E_FAIL);
  QZ_ENTITY_delete(1, &body);
}

// The two rectangles coincide but belong to separate bodies, so a match has to come from the end
// positions and not from equal tags.
TEST(FaceStrips, EdgesWithTheSameEndPoints) {
  QZ_tag_t a = 0, b = 0;
  const QZ_tag_t faceA = Rectangle(0, 3, 0, 1, &a);
  const QZ_tag_t faceB = Rectangle(0, 3, 0, 1, &b);
  const auto edgesA = kfix::Ask(QZ_FACE_ask_edges, faceA);
  const auto edgesB = kfix::Ask(QZ_FACE_ask_edges, faceB);
  ASSERT_EQ(edgesA.size(), 4u);
  ASSERT_EQ(edgesB.size(), 4u);
  // The twin of each edge of A lies in B, whichever way it runs; other edges do not match.
  for (QZ_tag_t ea : edgesA) {
    int twins = 0;
    // Each call adds 1 for a match and 0 otherwise, so a sum of 1 also shows that the other three
    // edges were rejected.
    for (QZ_tag_t eb : edgesB) twins += TWEdgesHaveSameEndPoints(ea, eb);
    EXPECT_EQ(twins, 1);
    EXPECT_EQ(TWEdgesHaveSameEndPoints(ea, ea), 1);
  }
  EXPECT_EQ(TWEdgesHaveSameEndPoints(edgesA[0], edgesA[1]), 0);
  // A null edge counts as no match and gives 0, not an error code.
  EXPECT_EQ(TWEdgesHaveSameEndPoints(edgesA[0], 0), 0);
  QZ_ENTITY_delete(1, &a);
  QZ_ENTITY_delete(1, &b);
}

// A flag is 0 where the face covers the same stretch of the line as the segment and 1 where it
// differs: against 0..6, the face over 0..8 and the one over 1..6 are both flagged. Segment points
// off the line count by their projection, so (0, -3) and (6, 4) still give 0..6.
TEST(FaceStrips, FaceSpansAgainstASegmentOfTheLine) {
  QZ_tag_t exactBody = 0, longBody = 0, shortBody = 0;
  const QZ_tag_t exact = Rectangle(0, 6, 0, 2, &exactBody);
  const QZ_tag_t longer = Rectangle(0, 8, 0, 2, &longBody);
  const QZ_tag_t shorter = Rectangle(1, 6, 0, 2, &shortBody);
  struct Case {
    const char *what;
    QZ_tag_t a, b;
    TWPoint3 x1, x2;
    int flagA, flagB;
  } cases[] = {
      {"both exact", exact, exact, {0, -1, 0}, {6, -1, 0}, 0, 0},
      {"segment given backwards", exact, exact, {6, -1, 0}, {0, -1, 0}, 0, 0},
      {"segment points off the line", exact, exact, {0, -3, 0}, {6, 4, 0}, 0, 0},
      {"second face longer", exact, longer, {0, -1, 0}, {6, -1, 0}, 0, 1},
      {"first face shorter", shorter, exact, {0, -1, 0}, {6, -1, 0}, 1, 0},
  };
  for (const Case &c : cases) {
    // Starting from -1, which no case expects, keeps a flag that was never written from passing as
    // 0.
    int flagA = -1, flagB = -1;
    ASSERT_EQ(TWSMCompareFaceSpansOnLine(c.a, c.b, c.x1, c.x2, {0, -1, 0}, {1, 0, 0}, &flagA, &flagB), 0) << c.what;
    EXPECT_EQ(flagA, c.flagA) << c.what;
    EXPECT_EQ(flagB, c.flagB) << c.what;
  }
  int flagA = -1, flagB = -1;
  // One null face is enough to fail the whole comparison, even though the other face is valid.
  EXPECT_EQ(TWSMCompareFaceSpansOnLine(exact, 0, {0, -1, 0}, {6, -1, 0}, {0, -1, 0}, {1, 0, 0}, &flagA, &flagB),
            TW_E_FAIL);
  for (QZ_tag_t *b : {&exactBody, &longBody, &shortBody}) QZ_ENTITY_delete(1, b);
}

}  // namespace

}  // namespace face_strips_test
