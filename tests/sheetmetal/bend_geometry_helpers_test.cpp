/*
 * Checks the small geometry helpers that bend code is built from, each on the simplest kernel
 * bodies and curves that show its rule. Most tests pair a case that works with one just outside
 * it, which pins down tolerances, directions and what happens to the arguments when there is
 * nothing to do. Return conventions differ between the helpers: some answer 0 for success, others
 * 1 or true, so each check has to follow its own function.
 */
#include "sheetmetal/bend_geometry_helpers.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/curve_ranges.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/temp_index_attribute.h"

namespace bend_geometry_helpers_test {

namespace {

// The circle lies about +z with its parameter 0 on the +x side, which the sweep and seam tests
// below rely on.
QZ_tag_t Circle(double r, double cx = 0, double cy = 0, double cz = 0) {
  const QZ_CIRCLE_sf_t sf{{{{cx, cy, cz}}, {{0, 0, 1}}, {{1, 0, 0}}}, r};
  QZ_tag_t c = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &c), 0);
  return c;
}

TEST(BendGeometryHelpers, BendValuesComeFromTheBendAttributeFirst) {
  const QZ_tag_t block = kbt::Block(2, 2, 2, 0, 0, 0);
  const QZ_tag_t face = kbt::FaceAt(block, 2, 0);
  int bend = 0, deform = 0;
  ASSERT_TRUE(TWSMPlaceSMDeformBendAttribute(face, &deform).Success());
  ASSERT_EQ(TWSMFABAttrSetNF(&deform, 0.3, 1), 0);
  ASSERT_EQ(TWSMFABAttrSetRadius(&deform, 7, 1), 0);
  double nf = 0, radius = 0;
  // With the deform attribute alone on the face, its value is the fallback. Once the bend
  // attribute is added below, 0.45 and 3 hide the 0.3 and 7.
  ASSERT_EQ(TWSMGetBendNF(face, &nf), 1);
  EXPECT_EQ(nf, 0.3);
  ASSERT_TRUE(TWSMPlaceSMBendAttribute(face, &bend).Success());
  ASSERT_EQ(TWSMFABAttrSetNF(&bend, 0.45, 1), 0);
  ASSERT_EQ(TWSMFABAttrSetRadius(&bend, 3, 1), 0);
  ASSERT_EQ(TWSMGetBendNF(face, &nf), 1);
  ASSERT_EQ(TWSMGetBendRadius(face, &radius), 1);
  EXPECT_EQ(nf, 0.45);
  EXPECT_EQ(radius, 3);
  // The opposite face carries neither attribute, and the answer is 0 for not found.
  EXPECT_EQ(TWSMGetBendNF(kbt::FaceAt(block, 2, 2), &nf), 0);
}

TEST(BendGeometryHelpers, CoincidentCurves) {
  const QZ_tag_t line = kbt::Line(0, 0, 0, 1, 0, 0);
  EXPECT_TRUE(TWSMAreCurvesCoincident(line, line));
  // Lines are compared as unbounded curves, so another start point and the reverse direction still
  // coincide.
  EXPECT_TRUE(TWSMAreCurvesCoincident(line, kbt::Line(5, 0, 0, -1, 0, 0)));
  EXPECT_FALSE(TWSMAreCurvesCoincident(line, kbt::Line(0, 1e-6, 0, 1, 0, 0)));
  // The radii differ by 5e-10 here and by 2e-9 in the next check, so the tolerance lies between
  // the two.
  EXPECT_TRUE(TWSMAreCurvesCoincident(Circle(10), Circle(10.0000000005)));
  EXPECT_FALSE(TWSMAreCurvesCoincident(Circle(10), Circle(10.000000002)));
  EXPECT_FALSE(TWSMAreCurvesCoincident(Circle(10), Circle(10, 1e-6)));
  EXPECT_FALSE(TWSMAreCurvesCoincident(line, Circle(10)));
}

TEST(BendGeometryHelpers, IntersectCurvesCrossingNearAndApart) {
  double p[3] = {0, 0, 0};
  EXPECT_EQ(TWSMIntersectCurves(kbt::Line(0, 0, 0, 1, 0, 0), kbt::Line(3, -1, 0, 0, 1, 0), p), 0);
  EXPECT_NEAR(p[0], 3, 1e-9);
  EXPECT_NEAR(p[1], 0, 1e-9);
  EXPECT_EQ(TWSMIntersectCurves(kbt::Line(0, 0, 0, 1, 0, 0), kbt::Line(0, 1e-9, 0, 1, 0, 0), p), 0);
  EXPECT_NEAR(p[1], 0, 1e-8);
  EXPECT_EQ(TWSMIntersectCurves(kbt::Line(0, 0, 0, 1, 0, 0), kbt::Line(0, 1e-6, 0, 1, 0, 0), p), 67);
}

TEST(BendGeometryHelpers, AnEdgeAndItsReversedCopyNearlyCoincide) {
  const QZ_tag_t a = kbt::LineEdge(0, 0, 0, 10, 0, 0), b = kbt::LineEdge(10, 0, 0, 0, 0, 0);
  // The end points match crosswise, so the running direction doesn't count. A length differing by
  // 0.01 does.
  EXPECT_TRUE(TWSMAreEdgesNearlyCoincident(a, b));
  EXPECT_FALSE(TWSMAreEdgesNearlyCoincident(a, kbt::LineEdge(0, 0, 0, 10.01, 0, 0)));
}

TEST(BendGeometryHelpers, TangentAtTheEndVertexPointsBack) {
  const QZ_tag_t edge = kbt::LineEdge(0, 0, 0, 10, 0, 0);
  QZ_tag_t v[2] = {0, 0};
  ASSERT_EQ(QZ_EDGE_ask_vertices(edge, v), 0);
  double t[3];
  // The tangent points from the asked vertex into the edge: at (10, 0, 0) that is -x, against the
  // edge's own direction.
  ASSERT_EQ(TWSMGetEdgeTangentAtVertex(edge, v[1], t), 0);
  EXPECT_NEAR(t[0], -1, 1e-12);
  ASSERT_EQ(TWSMGetEdgeTangentAtVertex(edge, v[0], t), 0);
  EXPECT_NEAR(t[0], 1, 1e-12);
}

TEST(BendGeometryHelpers, OffsetOfACircleAcrossItself) {
  // A circle about z swept along tangent x z at its start (the +x point, tangent +y): outwards.
  const QZ_tag_t circle = Circle(10);
  const double up[3] = {0, 0, 1};
  for (const int flag : {1, 0}) {
    int moved = 0;
    ASSERT_EQ(TWSMOffsetCurveBySweep(circle, up, flag, 2, &moved), 0);
    QZ_CIRCLE_sf_t sf;
    ASSERT_EQ(QZ_CIRCLE_ask(moved, &sf), 0);
    // The circle is moved as a whole, not grown: the radius stays 10 and the centre shifts by 2.
    // Tangent +y crossed with +z gives +x for flag 1, and flag 0 goes the opposite way.
    EXPECT_NEAR(sf.radius, 10, 1e-12);
    EXPECT_NEAR(sf.basis_set.location.coord[0], flag ? 2 : -2, 1e-12);
  }
}

TEST(BendGeometryHelpers, ACurveOnASurfaceBecomesItsSPCurve) {
  const QZ_PLANE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  const QZ_tag_t line = kbt::Line(0, 1, 0, 1, 0, 0);
  int curve = line;
  double interval[2] = {0, 5};
  ASSERT_EQ(TWSMMakeSPCurveOnSurface(&curve, interval, plane), 0);
  ASSERT_NE(curve, static_cast<int>(line));
  QZ_class_t klass = 0;
  ASSERT_EQ(QZ_ENTITY_ask_class(curve, &klass), 0);
  EXPECT_EQ(klass, QZ_CLASS_spcurve);
  QZ_VECTOR_t end{};
  // The interval is updated together with the curve, so the end has to be evaluated at the new
  // interval[1], not at 5.
  ASSERT_EQ(QZ_CURVE_eval(curve, interval[1], 0, &end), 0);
  EXPECT_NEAR(end.coord[0], 5, 1e-6);
  EXPECT_NEAR(end.coord[1], 1, 1e-6);
  // A curve off the surface gives none: the curve and its interval stay.
  int off = kbt::Line(0, 0, 1, 1, 0, 0);
  const int before = off;
  double range[2] = {0, 5};
  // The status is 0 here as well, so a caller can tell that nothing was made only by comparing the
  // curve tag.
  EXPECT_EQ(TWSMMakeSPCurveOnSurface(&off, range, plane), 0);
  EXPECT_EQ(off, before);
  EXPECT_EQ(range[1], 5);
}

TEST(BendGeometryHelpers, TemporaryIndexFindReadAndRemove) {
  const QZ_tag_t block = kbt::Block(2, 2, 2, 0, 0, 0);
  const auto edges = kfix::Ask(QZ_BODY_ask_edges, block);
  ASSERT_EQ(TWSMPutTemporarySMIndexAttribute(edges[2], 41), 0);
  ASSERT_EQ(TWSMPutTemporarySMIndexAttribute(edges[5], 42), 0);
  TAG_LIST found;
  // The search goes by value: the edge carrying 41 must not turn up.
  ASSERT_EQ(TWSMFindEdgesWithSMTempIndex(block, 42, &found), 0);
  ASSERT_EQ(found.valid_count(), 1);
  EXPECT_EQ(found[0], static_cast<int>(edges[5]));
  int index = 0;
  ASSERT_TRUE(TWSMGetSMTempIndex(edges[2], &index));
  EXPECT_EQ(index, 41);
  EXPECT_EQ(TWSMRemoveSMTempIndex(edges[2]), 1);
  EXPECT_FALSE(TWSMGetSMTempIndex(edges[2], nullptr));
  // Removing an index that is already gone still counts as success.
  EXPECT_EQ(TWSMRemoveSMTempIndex(edges[2]), 1);
}

TEST(BendGeometryHelpers, AnEdgeTakesOverTheCurveAndIndexOfAnother) {
  const QZ_tag_t from = kbt::LineEdge(0, 0, 0, 10, 0, 0), to = kbt::LineEdge(0, 0, 0, 10, 0, 0);
  ASSERT_EQ(TWSMPutTemporarySMIndexAttribute(from, 7), 0);
  ASSERT_TRUE(TWSMTransferEdgeCurveAndData(from, to));
  int index = 0;
  ASSERT_TRUE(TWSMGetSMTempIndex(to, &index));
  EXPECT_EQ(index, 7);
  QZ_tag_t a = 0, b = 0;
  ASSERT_EQ(QZ_EDGE_ask_curve(from, &a), 0);
  ASSERT_EQ(QZ_EDGE_ask_curve(to, &b), 0);
  // The target gets a curve of its own with the same shape; the two edges don't share one.
  EXPECT_NE(a, b);
  EXPECT_TRUE(TWSMAreCurvesCoincident(a, b));
}

TEST(BendGeometryHelpers, ASquareWireBecomesAHoleOfTheSheet) {
  int sheet = kbt::SheetZ(10, 10, 0, 0, 0);
  TAG_LIST wires;
  // The first point is repeated at the end to close the wire.
  wires.add(kbt::PolylineWire({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}}));
  ASSERT_EQ(TWSMRebuildSheetFaceTopology(&sheet, &wires), 1);
  // The 10 by 10 sheet loses the 2 by 2 square: 100 - 4 = 96. The single face then has two loops,
  // its outline and the hole.
  EXPECT_NEAR(kbt::Area(sheet), 96, 1e-9);
  const auto faces = kfix::Ask(QZ_BODY_ask_faces, sheet);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(kfix::Ask(QZ_FACE_ask_loops, faces[0]).size(), 2u);
}

TEST(BendGeometryHelpers, IsoparameterTangentsOfACylinder) {
  // Cylinder radius 3 about z: along u the tangent runs round the axis, along v up the axis.
  const QZ_CYL_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 3};
  QZ_tag_t cylinder = 0;
  ASSERT_EQ(QZ_CYL_create(&sf, &cylinder), 0);
  double tu[3], tv[3];
  ASSERT_EQ(TWSMGetIsoparamTangentsAtPoint(cylinder, {3, 0, 5}, tu, tv), 1);
  EXPECT_NEAR(tu[0], 0, 1e-9);
  EXPECT_NEAR(tu[2], 0, 1e-9);
  // Sign and length of the tangents are left open; what matters is that they are not zero and lie
  // along the right axis.
  EXPECT_GT(std::fabs(tu[1]), 0.1);
  EXPECT_NEAR(tv[0], 0, 1e-9);
  EXPECT_NEAR(tv[1], 0, 1e-9);
  EXPECT_GT(std::fabs(tv[2]), 0.1);
}

TEST(BendGeometryHelpers, APointImprintedOnAnEdgeTurnsItWithTheCurve) {
  const QZ_tag_t edge = kbt::LineEdge(10, 0, 0, 0, 0, 0);  // runs towards -x
  int vertex = 0;
  ASSERT_EQ(TWSMImprintPointOnEdge(edge, kbt::Line(0, 0, 0, 1, 0, 0), {4, 0, 0}, &vertex), 1);
  ASSERT_NE(vertex, 0);
  double p[3];
  ASSERT_EQ(TWSMGetVertexPoint(vertex, p), 1);
  EXPECT_NEAR(p[0], 4, 1e-9);
  QZ_tag_t v[2] = {0, 0};
  // The vertices are asked again because the split changed them. Whichever piece keeps this tag,
  // its end must now have the larger x.
  ASSERT_EQ(QZ_EDGE_ask_vertices(edge, v), 0);
  double a[3], b[3];
  ASSERT_EQ(TWSMGetVertexPoint(v[0], a), 1);
  ASSERT_EQ(TWSMGetVertexPoint(v[1], b), 1);
  EXPECT_GT(b[0], a[0]);  // the edge now runs along the curve, towards +x
}

TEST(BendGeometryHelpers, NothingToRebuildOrFind) {
  const QZ_tag_t block = kbt::Block(2, 2, 2, 0, 0, 0);
  TAG_LIST wires;
  int sheet = 0;
  EXPECT_EQ(TWSMRebuildSheetFaceTopology(&sheet, &wires), 1);
  EXPECT_EQ(sheet, 0);
  TAG_LIST edges;
  // A leftover entry shows that the list is emptied even when no edge matches.
  edges.add(12345);
  EXPECT_EQ(TWSMFindEdgesWithSMTempIndex(block, 3, &edges), 0);
  EXPECT_EQ(edges.valid_count(), 0);
}

TEST(BendGeometryHelpers, ACylinderSheetIsNotReplacedByAnUnreadableBody) {
  QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t cylinder = 0;
  ASSERT_EQ(QZ_BODY_create_solid_cyl(2, 5, &basis, &cylinder), 0);
  const QZ_tag_t side = ktest::FaceOfClass(cylinder, QZ_CLASS_cyl);
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_FACE_make_sheet_body(1, &side, &sheet), 0);
  int replaced = sheet;
  // A block's first edge is no circle; a deleted body has none to read.
  EXPECT_FALSE(TWSMReplaceCylinderSheetBetweenCircles(&replaced, kbt::Block(1, 1, 1, 0, 0, 0)));
  // The tag's value is kept after the delete so that a dead body can be passed in.
  const QZ_tag_t gone = kbt::Block(1, 1, 1, 0, 0, 0);
  QZ_tag_t doomed = gone;
  ASSERT_EQ(QZ_ENTITY_delete(1, &doomed), 0);
  EXPECT_FALSE(TWSMReplaceCylinderSheetBetweenCircles(&replaced, gone));
  EXPECT_EQ(replaced, static_cast<int>(sheet));
}

TEST(BendGeometryHelpers, LastFaceAndSameWay) {
  const QZ_tag_t block = kbt::Block(2, 2, 2, 0, 0, 0);
  int last = 0;
  ASSERT_EQ(TWSMGetLastFaceOfBody(block, &last), 0);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, block).back(), static_cast<QZ_tag_t>(last));
  const QZ_tag_t top = kbt::FaceAt(block, 2, 2);
  EXPECT_TRUE(TWSMDoFacesFaceSameWay(top, kbt::FaceAt(kbt::Block(2, 2, 2, 0, 0, 0), 2, 2)));
  // The second block spans z from 2 to 4, so its face at z = 2 is the bottom one. It lies in the
  // same plane as the first block's top but looks down.
  EXPECT_FALSE(TWSMDoFacesFaceSameWay(top, kbt::FaceAt(kbt::Block(2, 2, 2, 0, 0, 2), 2, 2)));
}

}  // namespace

namespace {

TEST(BendGeometryHelpers, AnArcOverTheSeamOfACircleRunsPastTwoPi) {
  // P at parameter 5, Q at 1, R at 6 on the way from P through 0 to Q.
  const QZ_tag_t circle = Circle(1);
  // On the unit circle a parameter is simply the angle, so points can be made straight from it.
  const auto at = [](double t) { return TWMathMakePoint(std::cos(t), std::sin(t), 0); };
  double range[2];
  char sense = -1;
  ASSERT_TRUE(TWSMGetCurveParamRangeBetweenPoints(circle, at(5), at(1), at(6), range, &sense));
  EXPECT_EQ(sense, 1);
  EXPECT_NEAR(range[0], 5, 1e-9);
  // The end is raised by a full turn to keep the range increasing: 5 to about 7.283, which holds R
  // at 6. The direct stretch from 1 to 5 would miss it.
  EXPECT_NEAR(range[1], 1 + 2 * M_PI, 1e-9);
}

}  // namespace

}  // namespace bend_geometry_helpers_test
