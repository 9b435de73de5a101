#include "sheetmetal/layer_edge_geometry.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>

#include "kernelaccess/face_normals.h"
#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"

namespace layer_edge_geometry_test {

namespace {

constexpr double kPi = 3.141592653589793;

// The one edge of a wire body made of the whole curve.
QZ_tag_t WireEdgeOf(QZ_tag_t curve) {
  QZ_INTERVAL_t interval;
  EXPECT_EQ(QZ_CURVE_ask_interval(curve, &interval), 0);
  QZ_tag_t wire = 0;
  EXPECT_EQ(QZ_CURVE_make_wire_body(1, &curve, &interval, &wire), 0);
  const auto edges = kfix::Ask(QZ_BODY_ask_edges, wire);
  EXPECT_EQ(edges.size(), 1u);
  return edges.empty() ? 0 : edges[0];
}

QZ_tag_t FullEllipseEdge() {
  QZ_ELLIPSE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 3, 1};
  QZ_tag_t ellipse = 0;
  EXPECT_EQ(QZ_ELLIPSE_create(&sf, &ellipse), 0);
  return WireEdgeOf(ellipse);
}

TEST(UnrollOnCylinder, TurnsTheAngleNextToThePreviousOne) {
  // atan2 gives 6.2 - 2 pi, negative: it becomes 6.2, and then lies more than pi above the
  // previous angle 0.1 and is turned back.
  const double computed = 6.2 - 2 * kPi;
  const double x = std::cos(computed), y = std::sin(computed);
  double previous = 0.1;
  TWPoint3 out{};
  EXPECT_EQ(TWSMUnrollAngleOnCylinder(y, 4.0, x - 0.5, 0.5, 1.0, 0, &previous, &out), 1);
  EXPECT_NEAR(out.x, -0.083185307, 1e-9);
  EXPECT_DOUBLE_EQ(out.y, 4.0);
  EXPECT_DOUBLE_EQ(out.z, 0.0);
  EXPECT_NEAR(previous, computed, 1e-12);
  // Kept as computed: 6.2 on a radius of 2.
  previous = 0.1;
  EXPECT_EQ(TWSMUnrollAngleOnCylinder(y, 4.0, x, 0.0, 2.0, 1, &previous, &out), 1);
  EXPECT_NEAR(out.x, 12.4, 1e-9);
}

TEST(AngleAboutAxis, MeasuredFromAboveTurningThroughPlusX) {
  const struct {
    double x, y, z, angle;
  } cases[] = {{1, 3, -1, kPi / 2}, {-1, 3, -1, 3 * kPi / 2}, {0, 3, 5, 0.0}, {0, 3, -7, kPi}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.x);
    TWPoint3 out{};
    EXPECT_EQ(TWSMComputeAngleOfPointAboutAxis(c.x, c.y, c.z, 1.0, 2.0, &out), 1);
    EXPECT_NEAR(out.x, 2.0 * c.angle, 1e-12);
    EXPECT_DOUBLE_EQ(out.y, 3.0);
    EXPECT_DOUBLE_EQ(out.z, 0.0);
  }
}

TEST(ClassifyEdgeForUnfold, KindsOfLinesArcsAndEllipses) {
  const smfix::LBracket l = smfix::MakeLBracketSolid();
  const QZ_tag_t side = smfix::LBracketSideFace(l);
  const QZ_tag_t straight = smfix::CommonEdge(l.outerFlat1, l.outerBend);
  const QZ_tag_t arc = smfix::CommonEdge(l.outerBend, side);  // chord in the xz plane
  const QZ_tag_t ellipse = FullEllipseEdge();
  const double alongY[3] = {0, 1, 0}, alongX[3] = {1, 0, 0};
  const struct {
    const char *name;
    QZ_tag_t edge;
    const double *direction;
    int kind;
  } cases[] = {{"line", straight, alongX, 1},
               {"arc, chord square to the direction", arc, alongY, 1},
               {"arc, chord along the direction", arc, alongX, 5},
               {"full ellipse", ellipse, alongY, 5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.edge, 0);
    int kind = -1;
    const PartOutcome o = TWSMClassifyEdgeForUnfold(c.edge, c.direction, &kind);
    EXPECT_EQ(o.GetStatus(), 0);
    EXPECT_EQ(kind, c.kind);
  }
  int kind = -1;
  EXPECT_EQ(TWSMClassifyEdgeForUnfold(0, alongY, &kind).GetStatus(), static_cast<int>(0x80070057u));
  EXPECT_EQ(kind, -1);
}

TEST(SlicerLoop, PlateSideClosesDirectly) {
  const smfix::Plate p = smfix::MakePlate(20, 10, 1);
  const auto bottomEdges = kfix::Ask(QZ_FACE_ask_edges, p.bottom);
  ASSERT_EQ(bottomEdges.size(), 4u);
  const QZ_tag_t e = bottomEdges[0];
  TAG_LIST loop;
  int fourth = -1;
  TWSMSlicerPoints points{};
  ASSERT_EQ(TWSMFindSlicerEdgeLoop(e, &loop, &fourth, &points), 0);
  ASSERT_EQ(loop.valid_count(), 4);
  EXPECT_EQ(loop[0], e);
  EXPECT_EQ(loop[3], fourth);
  // The fourth edge runs along the top above e; the two others stand across the thickness.
  const auto topEdges = kfix::Ask(QZ_FACE_ask_edges, p.top);
  EXPECT_TRUE(kbt::Contains(topEdges, fourth));
  double s[3], t[3], a[3], b[3];
  ASSERT_TRUE(TW_EDGE_ask_end_points(e, s, t));
  ASSERT_TRUE(TW_EDGE_ask_end_points(fourth, a, b));
  const double lower = std::hypot(s[0] + t[0] - a[0] - b[0], s[1] + t[1] - a[1] - b[1]);
  EXPECT_NEAR(lower, 0.0, 1e-9);  // same mid point in plan
  for (int i : {1, 2}) {
    ASSERT_TRUE(TW_EDGE_ask_end_points(loop[i], a, b));
    EXPECT_NEAR(std::fabs(b[2] - a[2]), 1.0, 1e-9);
    EXPECT_NEAR(std::hypot(b[0] - a[0], b[1] - a[1]), 0.0, 1e-9);
  }
  EXPECT_DOUBLE_EQ(points.first.z, 0.0);
  EXPECT_DOUBLE_EQ(points.second.z, 1.0);

}

TEST(SlicerLoop, NotchedSideIsWalkedAroundInItsPlane) {
  // A notch x -2..2, z 0.5..1 cut into the side y = -5 from the top: the far ends of the two
  // thickness edges are no longer joined by one edge, and the walk follows the notch.
  const smfix::Plate p = smfix::MakePlate(20, 10, 1);
  const QZ_tag_t notch = kbt::Block(4, 4, 1, 0, -5, 0.5);
  ASSERT_EQ(QZ_TEST_boolean(p.body, 1, &notch, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
  QZ_tag_t e = 0;
  for (QZ_tag_t edge : kfix::Ask(QZ_FACE_ask_edges, p.bottom)) {
    double s[3], t[3];
    ASSERT_TRUE(TW_EDGE_ask_end_points(edge, s, t));
    if (std::fabs(s[1] + 5) < 1e-9 && std::fabs(t[1] + 5) < 1e-9) e = edge;
  }
  ASSERT_NE(e, 0);
  TAG_LIST loop;
  int fourth = -1;
  TWSMSlicerPoints points{};
  ASSERT_EQ(TWSMFindSlicerEdgeLoop(e, &loop, &fourth, &points), 0);
  // e, a thickness edge, the five edges of the top outline around the notch, the other
  // thickness edge; none of the walked edges lies between two sheet faces.
  ASSERT_EQ(loop.valid_count(), 8);
  EXPECT_EQ(loop[0], e);
  EXPECT_EQ(fourth, 0);
  double lowest = 1;
  for (int i = 1; i < 8; ++i) {
    double s[3], t[3];
    ASSERT_TRUE(TW_EDGE_ask_end_points(loop[i], s, t));
    EXPECT_NEAR(s[1], -5, 1e-9);  // every edge lies in the side's plane
    EXPECT_NEAR(t[1], -5, 1e-9);
    if (i > 1 && i < 7) lowest = std::min({lowest, s[2], t[2]});
  }
  EXPECT_NEAR(lowest, 0.5, 1e-9);  // the walk went down into the notch
}

TEST(CorrespondingEdgeByDistance, WalksAcrossThePlateToTheEdgeAbove) {
  const smfix::Plate p = smfix::MakePlate(20, 10, 1);
  const auto topEdges = kfix::Ask(QZ_FACE_ask_edges, p.top);
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, p.bottom)) {
    int other = -1;
    ASSERT_EQ(TWSMFindCorrespondingEdgeOnOtherLayerByDistance(e, &other), 0);
    ASSERT_TRUE(kbt::Contains(topEdges, other));
    double s[3], t[3], a[3], b[3];
    ASSERT_TRUE(TW_EDGE_ask_end_points(e, s, t));
    ASSERT_TRUE(TW_EDGE_ask_end_points(other, a, b));
    EXPECT_NEAR(std::hypot(s[0] + t[0] - a[0] - b[0], s[1] + t[1] - a[1] - b[1]), 0.0, 1e-9);
  }
}

TEST(LayerFaces, EdgesAndVerticesOfThePlate) {
  const smfix::Plate p = smfix::MakePlate(20, 10, 1);
  const QZ_tag_t e = kfix::Ask(QZ_FACE_ask_edges, p.bottom)[0];
  int face = -1, layer = -1;
  EXPECT_EQ(TWSMGetLayerFaceOfEdgeOrVertex(e, &face, &layer), 0);
  EXPECT_EQ(face, p.bottom);
  EXPECT_EQ(layer, 1);
  QZ_tag_t v[2];
  ASSERT_EQ(QZ_EDGE_ask_vertices(e, v), 0);
  EXPECT_EQ(TWSMGetLayerFaceOfEdgeOrVertex(v[0], &face, &layer), 0);
  EXPECT_EQ(face, p.bottom);
  EXPECT_NE(TWSMGetLayerFaceOfEdgeOrVertex(p.body, &face, &layer), 0);  // a body has none
  EXPECT_EQ(face, 0);

  int side = -1;
  EXPECT_EQ(TWSMGetNonLayerFaceOfEdge(e, &side, &layer), 0);
  EXPECT_NE(side, p.bottom);
  EXPECT_NE(side, p.top);
  EXPECT_TRUE(kbt::Contains(kfix::Ask(QZ_EDGE_ask_faces, e), side));

  TAG_LIST thickness, far;
  ASSERT_EQ(TWSMGetThicknessEdgesAtVertex(v[0], &thickness, &far), 0);
  ASSERT_EQ(thickness.valid_count(), 1);
  int joining = 0;
  ASSERT_EQ(TWSMFindEdgeJoiningVertices(v[0], far[0], &joining), 0);
  EXPECT_EQ(joining, thickness[0]);
  TAG_LIST otherThickness, otherFar;  // above v[1]: diagonal to v[0], joined by no edge
  ASSERT_EQ(TWSMGetThicknessEdgesAtVertex(v[1], &otherThickness, &otherFar), 0);
  ASSERT_EQ(TWSMFindEdgeJoiningVertices(v[0], otherFar[0], &joining), 0);
  EXPECT_EQ(joining, 0);
}

TEST(EdgeClosed, RingsAndOpenEdges) {
  QZ_CIRCLE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 2};
  QZ_tag_t circle = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  int closed = -1;
  EXPECT_NE(TWSMIsEdgeClosed(WireEdgeOf(circle), &closed), 0);
  EXPECT_EQ(closed, 1);
  const smfix::Plate p = smfix::MakePlate();
  EXPECT_NE(TWSMIsEdgeClosed(kfix::Ask(QZ_BODY_ask_edges, p.body)[0], &closed), 0);
  EXPECT_EQ(closed, 0);
}

TEST(Frames, FrameToFrameCarriesPointAndAxes) {
  const TWPoint3 a{1, 2, 3}, b{4, 2, 3}, c{1, 5, 3};
  TWVector3 frameA[3];
  EXPECT_EQ(TWSMMakeFrameFromThreePoints(&a, &b, &c, frameA), 1);
  EXPECT_NEAR(frameA[0].x, 1, 1e-12);
  EXPECT_NEAR(frameA[1].y, 1, 1e-12);
  EXPECT_NEAR(frameA[2].z, 1, 1e-12);
  // Frame B: x along +y, y along -x, z along +z, at Q.
  const TWVector3 frameB[3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  const TWPoint3 q{10, 0, -2};
  TWTmat t;
  EXPECT_EQ(TWSMComputeFrameToFrameTransform(&a, frameA, &q, frameB, &t), 1);
  const TWPoint3 pa = TWMathTransformPoint(t, a);
  EXPECT_NEAR(pa.x, 10, 1e-12);
  EXPECT_NEAR(pa.y, 0, 1e-12);
  EXPECT_NEAR(pa.z, -2, 1e-12);
  const TWPoint3 pb = TWMathTransformPoint(t, b);  // three along A's x: three along B's x
  EXPECT_NEAR(pb.x, 10, 1e-12);
  EXPECT_NEAR(pb.y, 3, 1e-12);
}

TEST(NonElementarySurfaces, BendsOnCylindersAndPlanesAreElementary) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TAG_LIST faces;
  faces.add(l.outerBend);
  faces.add(l.innerBend);
  faces.add(l.outerFlat1);
  faces.add(l.body);  // not a face: skipped
  int found = -1;
  EXPECT_EQ(TWSMBendListHasNonElementarySurface(faces, &found), 0);
  EXPECT_EQ(found, 0);
}

}  // namespace

}  // namespace layer_edge_geometry_test
