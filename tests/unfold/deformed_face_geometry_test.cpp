// Boundary curves, sweeps and the mapping of points of a deformed face between its folded and
// developed state.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "deformed_fixtures.h"
#include "unfold/deformed_face_curves.h"
#include "unfold/deformed_face_mapping.h"
#include "unfold/deformed_geometry.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/temp_index_attribute.h"

namespace deformed_face_geometry_test {

namespace {

constexpr double kPi = std::numbers::pi;

QZ_tag_t CylinderSurface(double radius, double x, double z) {
  const QZ_CYL_sf_t sf{{{{x, 0, z}}, {{0, 1, 0}}, {{1, 0, 0}}}, radius};
  QZ_tag_t cyl = 0;
  EXPECT_EQ(QZ_CYL_create(&sf, &cyl), 0);
  return cyl;
}

QZ_tag_t PlaneSurface() {
  const QZ_tag_t sheet = kbt::SheetZ(100, 100, 0, 0, 0);
  QZ_tag_t face = 0, surface = 0;
  EXPECT_EQ(QZ_BODY_ask_first_face(sheet, &face), 0);
  EXPECT_EQ(QZ_FACE_ask_surf(face, &surface), 0);
  return surface;
}

void ExpectPoint(const double p[3], double x, double y, double z, double tolerance = 1e-7) {
  EXPECT_NEAR(p[0], x, tolerance);
  EXPECT_NEAR(p[1], y, tolerance);
  EXPECT_NEAR(p[2], z, tolerance);
}

// Folding from the plane z = 0 onto a cylinder of radius 2 that touches it along the y axis:
// a point on the start curve stays, a point pi R away lands 2R across, and a point pi R / 2 away
// lands a quarter turn round.
TEST(DeformedFaceMapping, FoldingRollsTheDistanceUpOnTheRadius) {
  const TWSMBendMapping m{PlaneSurface(), CylinderSurface(2, 0, 2), 0, kbt::Line(0, 0, 0, 0, 1, 0), 0, 2.0, 0, 1};
  double out[3];
  ASSERT_EQ(TWSMMapPointAcrossBend(m, TWPoint3{0, 3, 0}, out), 1);
  ExpectPoint(out, 0, 3, 0);
  ASSERT_EQ(TWSMMapPointAcrossBend(m, TWPoint3{2 * kPi, 3, 0}, out), 1);
  ExpectPoint(out, 0, 3, 4);
  ASSERT_EQ(TWSMMapPointAcrossBend(m, TWPoint3{kPi, 5, 0}, out), 1);
  EXPECT_NEAR(std::fabs(out[0]), 2, 1e-7);
  ExpectPoint(out, out[0], 5, 2);
  EXPECT_EQ(TWSMMapPointAcrossBend({PlaneSurface(), CylinderSurface(2, 0, 2), 0, kbt::Line(0, 0, 0, 0, 1, 0), 0, 0.0, 0, 1},
                                   TWPoint3{kPi, 5, 0}, out),
            0)
      << "no radius to fold on";
}

// Developing a quarter cylinder of radius 2.5 that starts on the line x = 0, z = 0.5: every point
// lies its arc length from the line on the strip.
TEST(DeformedFaceMapping, DevelopingUnrollsTheArcLength) {
  QZ_tag_t plane = 0;
  const QZ_PLANE_sf_t sf{{{{0, 0, 0.5}}, {{0, 0, -1}}, {{1, 0, 0}}}};
  ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  for (int side : {0, 1}) {
    SCOPED_TRACE(side);
    const TWSMBendMapping m{CylinderSurface(2.5, 0, 3), plane, 0, kbt::Line(0, 0, 0.5, 0, 1, 0), 0, 2.5, 1, side};
    double out[3];
    // A quarter turn round the axis from the start line: (2.5, y, 3).
    ASSERT_EQ(TWSMMapPointAcrossBend(m, TWPoint3{2.5, 4, 3}, out), 1);
    EXPECT_NEAR(std::fabs(out[0]), 2.5 * kPi / 2, 1e-7);
    ExpectPoint(out, out[0], 4, 0.5);
    const double expectedSign = side == 1 ? -1 : 1;  // T x N with T = +y, N = -z is -x
    EXPECT_GT(out[0] * expectedSign, 0);
    // A point 2e-6 off the cylinder, as the samples of an offset sheet's edges can lie, is
    // developed from the nearest surface point; one 1e-3 off is no point of the face.
    const double onArc = out[0];
    ASSERT_EQ(TWSMMapPointAcrossBend(m, TWPoint3{2.500002, 4, 3}, out), 1);
    ExpectPoint(out, onArc, 4, 0.5);
    EXPECT_EQ(TWSMMapPointAcrossBend(m, TWPoint3{2.501, 4, 3}, out), 0);
  }
}

// The quarter of that cylinder between the start line (0, y, 0.5) and the side (2.5, y, 3), 10
// long in y, developed: its loop becomes a flat strip 2.5 pi / 2 by 10 on the plane z = 0.5.
TEST(DeformedFaceMapping, ALoopDevelopedIsAStripOfItsArcLength) {
  QZ_tag_t plane = 0;
  const QZ_PLANE_sf_t sf{{{{0, 0, 0.5}}, {{0, 0, -1}}, {{1, 0, 0}}}};
  ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  const QZ_tag_t cylinder = CylinderSurface(2.5, 0, 3);
  // u runs from the side (u 0, along x) down to the start line (u pi / 2, along -z).
  const QZ_UVBOX_t box{{0, 0, kPi / 2, 10}};
  QZ_tag_t quarter = 0, face = 0;
  ASSERT_EQ(QZ_SURF_make_sheet_body(cylinder, &box, &quarter), 0);
  ASSERT_EQ(QZ_BODY_ask_first_face(quarter, &face), 0);
  ASSERT_NEAR(kbt::Area(face), 2.5 * kPi / 2 * 10, 1e-6);
  const std::vector<QZ_tag_t> loops = kfix::Ask(QZ_FACE_ask_loops, face);
  ASSERT_EQ(loops.size(), 1u);
  int sheet = 0;
  ASSERT_EQ(TWSMMakeMappedLoopSheet(loops[0], cylinder, kbt::Line(0, 0, 0.5, 0, 1, 0), plane, 0, 2.5, 1, 0, 1, &sheet),
            0);
  EXPECT_NEAR(kbt::Area(sheet), 2.5 * kPi / 2 * 10, 1e-6);
  const QZ_BOX_t flat = ktest::Box(sheet);
  EXPECT_NEAR(flat.coord[2], 0.5, 1e-6);
  EXPECT_NEAR(flat.coord[5], 0.5, 1e-6);
  EXPECT_NEAR(flat.coord[3] - flat.coord[0], 2.5 * kPi / 2, 1e-6);
  EXPECT_NEAR(flat.coord[4] - flat.coord[1], 10, 1e-6);
}

TEST(DeformedFaceMapping, RepeatedPointsAreDroppedAndTheSplineMadeAgain) {
  int curve = 0;
  const std::vector<TWPoint3> points = {{0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {3, 1, 0}};
  ASSERT_EQ(TWSMMakeSplineThroughPoints(points, false, &curve), 0);
  QZ_INTERVAL_t iv{};
  ASSERT_EQ(QZ_CURVE_ask_interval(curve, &iv), 0);
  TWPoint3 end{};
  ASSERT_TRUE(twdeform::CurvePoint(curve, iv.value[1], &end));
  EXPECT_NEAR(TWDistance(end, TWPoint3{3, 1, 0}), 0, 1e-9);
  for (const TWPoint3 &p : points) {
    TWPoint3 on{};
    double d = 1;
    ASSERT_TRUE(twdeform::ClosestOnGeom(curve, p, &on, &d));
    EXPECT_LT(d, 1e-8);
  }
  EXPECT_EQ(TWSMMakeSplineThroughPoints({{1, 1, 1}, {1, 1, 1}}, false, &curve), QZ_ERROR_spline_points);
}

// A line whose parameters lie far out (both ends beyond 20000) is rebuilt through the edge's
// start; one parameterised near the edge is not.
TEST(DeformedFaceCurves, FarParameterisedLineIsRebuiltThroughTheEdgeStart) {
  struct Case {
    double root;
    bool rebuilt;
  };
  for (const Case &c : {Case{-30000, true}, Case{-10, false}}) {
    SCOPED_TRACE(c.root);
    // The edge runs from (3, 5, 0) to (3, 15, 0); the plane's own iso line has its root at y = 0.
    const QZ_tag_t line = kbt::Line(3, 5 + c.root, 0, 0, 1, 0);
    const QZ_INTERVAL_t iv{{-c.root, -c.root + 10}};
    QZ_tag_t wire = 0, edge = 0;
    ASSERT_EQ(QZ_CURVE_make_wire_body(1, &line, &iv, &wire), 0);
    ASSERT_EQ(QZ_BODY_ask_first_edge(wire, &edge), 0);
    int curve = 0, isV = -1;
    ASSERT_EQ(TWSMGetIsoCurveAlongEdge(PlaneSurface(), edge, &curve, &isV), 0);
    QZ_LINE_sf_t sf{};
    ASSERT_EQ(QZ_LINE_ask(curve, &sf), 0);
    EXPECT_NEAR(std::fabs(sf.basis_set.axis.coord[1]), 1, 1e-12);
    const double *root = sf.basis_set.location.coord;
    EXPECT_NEAR(root[0], 3, 1e-9);
    EXPECT_EQ(std::fabs(root[1] - 5) < 1e-9, c.rebuilt);
  }
}

// The start edge of a web is the closed hole circle of radius 5: the web's side is found by
// stepping off the circle, and its end curve lies the web's width (its radius, 3) outwards.
TEST(DeformedFaceCurves, ClosedStartEdgeFindsTheFaceSide) {
  const QZ_tag_t plate = kfix::MakePlateWithHole(40, 40, 2, 5);
  const QZ_tag_t top = kbt::FaceAt(plate, 2, 2);
  dfix::PlaceDeformAttribute(top, TWSMFABDeformWeb, 1, 0, 3, 0.5, 0);
  QZ_tag_t hole = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, top)) {
    QZ_tag_t curve = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(e, &curve), 0);
    if (twdeform::IsCircle(curve)) hole = e;
  }
  ASSERT_NE(hole, 0);
  int start = 0, end = 0, isV = -1, side = -1;
  ASSERT_EQ(TWSMGetDeformedFaceBoundaryCurves(top, 0, hole, 0, &start, &end, &isV, &side), 0);
  QZ_INTERVAL_t iv{};
  ASSERT_EQ(QZ_CURVE_ask_interval(end, &iv), 0);
  for (int k = 0; k < 5; ++k) {
    TWPoint3 p{};
    ASSERT_TRUE(twdeform::CurvePoint(end, iv.value[0] + k * (iv.value[1] - iv.value[0]) / 5, &p));
    EXPECT_NEAR(std::hypot(p.x, p.y), 8, 1e-6);
    EXPECT_NEAR(p.z, 2, 1e-9);
  }
  EXPECT_TRUE(side == 0 || side == 1);
}

// Folding a flat face about the y axis on radius 2: a quarter turn ends 2 up and 2 across, a half
// turn 4 up, above the start; the far curve runs along the start curve.
TEST(DeformedFaceCurves, FoldedSweepEndsAtTheArcsEnd) {
  struct Case {
    double angle, across, up;
  };
  for (const Case &c : {Case{kPi / 2, 2, 2}, Case{kPi, 0, 4}}) {
    SCOPED_TRACE(c.angle);
    const QZ_tag_t sheet = kbt::SheetZ(10, 10, 5, 0, 0, true);  // x from 0 to 10, normal -z
    QZ_tag_t face = 0;
    ASSERT_EQ(QZ_BODY_ask_first_face(sheet, &face), 0);
    int side = 1, surface = 0, far = 0;
    const QZ_tag_t start = kbt::Line(0, 0, 0, 0, 1, 0);
    ASSERT_EQ(TWSMSweepFoldedBendSurface(face, 0, start, 2.0, c.angle, 1, &side, &surface, &far), 0);
    ASSERT_TRUE(twdeform::IsStraight(far));
    for (double y : {0.0, 3.0}) {
      TWPoint3 p{};
      double d = 1;
      ASSERT_TRUE(twdeform::ClosestOnGeom(far, TWPoint3{0, y, 0}, &p, &d));
      EXPECT_NEAR(std::fabs(p.x), c.across, 1e-7);
      EXPECT_NEAR(p.z, c.up, 1e-7);
      EXPECT_NEAR(p.y, y, 1e-7);
    }
  }
}

// The ring of a disc between r 48 and 50, folded a quarter turn about its inner circle on the
// neutral radius 4 / pi: the bend is the exact torus (major 48, minor 4 / pi), and the band is
// that torus between the circle and a quarter turn on, whole round the axis. Its area by Pappus:
// 2 pi Rn (48 pi / 2 + Rn).
TEST(DeformedFaceMapping, RingFoldedAboutItsCircleIsAQuarterTorus) {
  const double rn = 4 / kPi;
  QZ_tag_t disc = 0, face = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_circle(50, nullptr, &disc), 0);
  ASSERT_EQ(QZ_BODY_ask_first_face(disc, &face), 0);
  const QZ_CIRCLE_sf_t inner{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 48};
  QZ_tag_t circle = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&inner, &circle), 0);
  int nEdges = 0, nFaces = 0;
  QZ_tag_t *edges = nullptr, *faces = nullptr;
  ASSERT_EQ(QZ_FACE_imprint_curve(face, circle, 0, 2 * kPi, &nEdges, &edges, &nFaces, &faces), 0);
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(faces);
  QZ_tag_t ring = 0, start = 0, end = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, disc))
    if (kbt::Area(f) < 1000) ring = f;
  ASSERT_NE(ring, 0);
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, ring)) {
    const QZ_BOX_t box = ktest::Box(e);
    (std::fabs(box.coord[3] - 48) < 1e-9 ? start : end) = e;
  }
  ASSERT_TRUE(start && end);
  int startCurve = 0, endCurve = 0, isV = 0, side = 0, surface = 0, far = 0;
  ASSERT_EQ(TWSMGetDeformedFaceBoundaryCurves(ring, 0, start, end, &startCurve, &endCurve, &isV, &side), 0);
  ASSERT_EQ(TWSMSweepFoldedBendSurface(ring, 0, startCurve, rn, kPi / 2, 1, &side, &surface, &far), 0);
  QZ_TORUS_sf_t torus{};
  ASSERT_EQ(QZ_TORUS_ask(surface, &torus), 0) << "the fold about a circle is a torus";
  EXPECT_NEAR(torus.major_radius, 48, 1e-12);
  EXPECT_NEAR(torus.minor_radius, rn, 1e-12);
  EXPECT_NEAR(std::fabs(torus.basis_set.location.coord[2]), rn, 1e-12);

  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(ring, &plane), 0);
  const TWSMBendMapping m{static_cast<int>(plane), surface, isV, startCurve, far, rn, 0, side};
  int sheet = 0;
  ASSERT_EQ(TWSMMapDeformedFaceAcrossBend(m, ring, 0, &sheet), 0);
  const std::vector<QZ_tag_t> band = kfix::Ask(QZ_BODY_ask_faces, sheet);
  ASSERT_EQ(band.size(), 1u);
  EXPECT_NEAR(kbt::Area(band[0]), 2 * kPi * rn * (24 * kPi + rn), 1e-9);
  const QZ_BOX_t box = ktest::Box(sheet);
  EXPECT_NEAR(box.coord[3], 48 + rn, 1e-9);
  EXPECT_NEAR(box.coord[5] - box.coord[2], rn, 1e-9);
  kfix::ExpectValid(sheet);
}

}  // namespace

namespace {

int BodiesInSession() {
  QZ_tag_t partition = 0;
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  EXPECT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  EXPECT_EQ(QZ_PARTITION_ask_bodies(partition, &n, &bodies), 0);
  QZ_MEMORY_free(bodies);
  return n;
}

// The boundary check of a torus (u and v 0..2pi) in both families answers 0 and leaves no sheet or
// wire behind; a failed step answers the kernel's code and also leaves nothing; an entity that is
// no surface is refused, as is a sphere's v family, whose boundaries are its poles.
TEST(DeformedFaceCurves, TheBoundaryIsoCurveCheckLeavesNothingBehind) {
  const QZ_TORUS_sf_t tf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 10, 3};
  QZ_tag_t torus = 0;
  ASSERT_EQ(QZ_TORUS_create(&tf, &torus), 0);
  const QZ_SPHERE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 5};
  QZ_tag_t sphere = 0;
  ASSERT_EQ(QZ_SPHERE_create(&sf, &sphere), 0);
  const int bodies = BodiesInSession();
  EXPECT_EQ(TWSMCompareSurfaceBoundaryIsoCurves(torus, 0), 0);
  EXPECT_EQ(TWSMCompareSurfaceBoundaryIsoCurves(torus, 1), 0);
  EXPECT_EQ(TWSMCompareSurfaceBoundaryIsoCurves(sphere, 0), 0);
  EXPECT_NE(TWSMCompareSurfaceBoundaryIsoCurves(sphere, 1), 0);
  EXPECT_EQ(BodiesInSession(), bodies);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_CURVE_make_wire_body", QZ_ERROR_bad_argument), 0);
  EXPECT_EQ(TWSMCompareSurfaceBoundaryIsoCurves(torus, 0), QZ_ERROR_bad_argument);
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  EXPECT_EQ(BodiesInSession(), bodies);
  const QZ_tag_t block = kbt::Block(1, 1, 1, 0, 0, 0);
  EXPECT_NE(TWSMCompareSurfaceBoundaryIsoCurves(block, 0), 0);
  EXPECT_EQ(BodiesInSession(), bodies + 1);
}

}  // namespace

namespace {

// The face of a rectangle sheet given a fresh plane of its own, either way round: the face takes
// the sense asked and stays sound; a dead face is refused.
TEST(DeformedFaceMapping, AMappedFaceTakesItsSurfaceWithTheSenseAsked) {
  for (int sense : {1, 0}) {
    const QZ_tag_t sheet = kfix::MakeSheetRectangle(10, 4);
    const QZ_tag_t face = kfix::Ask(QZ_BODY_ask_faces, sheet).front();
    QZ_tag_t plane = 0, copy = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(face, &plane), 0);
    ASSERT_EQ(QZ_ENTITY_copy(plane, &copy), 0);
    EXPECT_EQ(TWSMAttachSurfaceToMappedFace({face, copy, sense}), 0) << sense;
    QZ_tag_t now = 0;
    QZ_logical_t orient = QZ_LOGICAL_false;
    ASSERT_EQ(QZ_FACE_ask_oriented_surf(face, &now, &orient), 0);
    EXPECT_EQ(orient == QZ_LOGICAL_true, sense == 1);
    int klass = 0;
    ASSERT_EQ(QZ_ENTITY_ask_class(now, &klass), 0);
    EXPECT_EQ(klass, QZ_CLASS_plane);
    kfix::ExpectValid(sheet);
  }
  QZ_tag_t plane = 0;
  const QZ_tag_t sheet = kfix::MakeSheetRectangle(10, 4);
  ASSERT_EQ(QZ_FACE_ask_surf(kfix::Ask(QZ_BODY_ask_faces, sheet).front(), &plane), 0);
  EXPECT_EQ(TWSMAttachSurfaceToMappedFace({0, plane, 1}), static_cast<int>(0x80004005u));
}

}  // namespace

namespace {

// A one-edge wire carried from an edge of a sheet (its index names the edge): forward when it
// runs with the source, back when against, and the other way round when the source bounds a
// deformed bend.
TEST(DeformedFaceMapping, ASingleCarriedEdgeTakesItsSenseFromItsSource) {
  for (bool deformed : {false, true}) {
    const QZ_tag_t sheet = kfix::MakeSheetRectangle(10, 4);
    const QZ_tag_t face = kfix::Ask(QZ_BODY_ask_faces, sheet).front();
    if (deformed) {
      int attribute = 0;
      ASSERT_TRUE(TWSMPlaceSMDeformBendAttribute(face, &attribute).Success());
    }
    const QZ_tag_t source = kfix::Ask(QZ_FACE_ask_edges, face).front();
    QZ_tag_t curve = 0;
    QZ_logical_t orientation = QZ_LOGICAL_true;
    ASSERT_EQ(QZ_EDGE_ask_oriented_curve(source, &curve, &orientation), 0);
    QZ_VECTOR_t p{}, t{};
    ASSERT_EQ(QZ_CURVE_eval_with_tangent(curve, 0, 0, &p, &t), 0);
    for (int along : {1, -1}) {
      const double *a = p.coord;
      const QZ_tag_t edge = kbt::LineEdge(a[0] - along * 3 * t.coord[0], a[1] - along * 3 * t.coord[1],
                                          a[2] - along * 3 * t.coord[2], a[0] + along * 3 * t.coord[0],
                                          a[1] + along * 3 * t.coord[1], a[2] + along * 3 * t.coord[2]);
      ASSERT_EQ(TWSMPutTemporarySMIndexAttribute(edge, source), 0);
      QZ_tag_t line = 0;
      QZ_logical_t lineOrientation = QZ_LOGICAL_true;
      ASSERT_EQ(QZ_EDGE_ask_oriented_curve(edge, &line, &lineOrientation), 0);
      // The source's own direction is the face's way round when both edges run with their curves.
      const bool sameWay = (along == 1) == (orientation == lineOrientation);
      char sense = 7;
      ASSERT_EQ(TWSMGetSingleEdgeWireSense(&sense, edge), 1);
      EXPECT_EQ(sense, (sameWay != deformed) ? 1 : 0) << deformed << " " << along;
    }
  }
  char sense = 0;
  EXPECT_EQ(TWSMGetSingleEdgeWireSense(&sense, 0), 0);
}

}  // namespace

}  // namespace deformed_face_geometry_test
