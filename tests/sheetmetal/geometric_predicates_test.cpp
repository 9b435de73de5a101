/*
 * Checks yes-or-no questions and measurements on faces and edges: coplanar, opposed and coaxial
 * faces, distances, points on edges, bend angles and directions into a face. The bodies are simple
 * blocks, plates, cylinders and L brackets, so each expected value can be worked out by hand.
 * Faces and edges are picked by their geometry or by the fixture's fields, not by their order in
 * the body. The last test also swaps the curves under a plate's edges to probe the straightness
 * tolerance.
 */
#include "sheetmetal/geometric_predicates.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal_fixtures.h"

namespace geometric_predicates_test {

namespace {

using kbt::Block;

// The face of the body whose normal is the direction (planar faces only).
QZ_tag_t FaceFacing(QZ_tag_t body, double nx, double ny, double nz) {
  // The three differences are summed, so the sign of the normal counts and the top and bottom of a
  // block are told apart. The first match is returned, or 0 when no face fits, which the caller
  // has to check.
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    double n[3];
    if (TWGetFaceNormalAtPoint(f, nullptr, n) && std::fabs(n[0] - nx) + std::fabs(n[1] - ny) + std::fabs(n[2] - nz) < 1e-9)
      return f;
  }
  return 0;
}

TEST(PlanarFacePairs, CoplanarAndOpposedAreDifferentQuestions) {
  const QZ_tag_t lower = Block(2, 2, 1, 0, 0, 0);     // z 0..1
  const QZ_tag_t stacked = Block(2, 2, 1, 0, 0, 1);   // z 1..2
  const QZ_tag_t beside = Block(2, 2, 1, 5, 0, 0);    // z 0..1, apart in x
  struct Case {
    const char *name;
    QZ_tag_t a, b;
    int coplanar, opposed;
  };
  // The second row shows that coplanar ignores which way the normals point. The third shows that
  // opposed ignores the gap between the planes, even for two faces that look away from each other.
  const Case cases[] = {
      {"same plane, same way", FaceFacing(lower, 0, 0, 1), FaceFacing(beside, 0, 0, 1), 1, 0},
      {"same plane, opposite ways", FaceFacing(lower, 0, 0, 1), FaceFacing(stacked, 0, 0, -1), 1, 1},
      {"parallel planes apart", FaceFacing(lower, 0, 0, 1), FaceFacing(lower, 0, 0, -1), 0, 1},
      {"square planes", FaceFacing(lower, 0, 0, 1), FaceFacing(lower, 1, 0, 0), 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.a && c.b);
    EXPECT_EQ(TWSMArePlanarFacesCoplanar(c.a, c.b), c.coplanar);
    EXPECT_EQ(TWSMArePlanarFacesOpposed(c.a, c.b), c.opposed);
  }
}

TEST(Cylinders, EqualAxesWithDifferentRadiiAreCoaxial) {
  const smfix::LBracket l = smfix::MakeLBracketSolid();
  EXPECT_EQ(TWSMFaceIsCylinder(l.outerBend), 1);
  EXPECT_EQ(TWSMFaceIsCylinder(l.outerFlat1), 0);
  EXPECT_EQ(TWSMAreFacesCoaxialCylinders(l.outerBend, l.innerBend), 1);
  const QZ_tag_t other = kfix::MakeCylinder(2, 5);  // axis z through the origin
  const auto faces = kfix::Ask(QZ_BODY_ask_faces, other);
  QZ_tag_t side = 0;
  for (QZ_tag_t f : faces)
    if (TWSMFaceIsCylinder(f)) side = f;
  // The bracket's bend runs along y and this cylinder along z, so their axes cannot coincide.
  EXPECT_EQ(TWSMAreFacesCoaxialCylinders(l.outerBend, side), 0);
  QZ_tag_t bodies[2] = {l.body, other};
  QZ_ENTITY_delete(2, bodies);
}

TEST(Distances, KernelRangesAndSurfaceDistance) {
  const smfix::Plate plate = smfix::MakePlate(20, 10, 1.5);
  EXPECT_NEAR(TWSMGetTopolDistance(plate.bottom, plate.top), 1.5, 1e-9);
  // A missing entity gives the constant kTWSMNoDistance, which callers must tell apart from a
  // measured distance.
  EXPECT_EQ(TWSMGetTopolDistance(plate.bottom, 0), kTWSMNoDistance);
  double d = 0;
  ASSERT_EQ(TWSMGetSurfaceDistance(plate.bottom, plate.top, &d), 1);
  EXPECT_NEAR(d, 1.5, 1e-9);
  double clearance = 0;
  // The plate's sides are at x = -10 and 10 and y = -5 and 5. From (-8, 0, 0) they are 2, 18, 5
  // and 5 away, so the clearance is 2.
  const double point[3] = {-8, 0, 0};
  ASSERT_EQ(TWSMGetPointClearanceToOuterLoop(plate.bottom, point, &clearance), 1);
  EXPECT_NEAR(clearance, 2.0, 1e-9);
  QZ_tag_t body = plate.body;
  QZ_ENTITY_delete(1, &body);
}

TEST(PointOnLinearEdge, EndsInsideBeyondAndCurved) {
  const smfix::Plate plate = smfix::MakePlate(20, 10, 1);
  QZ_tag_t edge = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, plate.bottom)) {
    double ends[6];
    // The array holds the start point and then the end point, so indices 1 and 4 are the two y
    // values. Only the side along y = -5 has both there.
    if (TWSMGetEdgeEndPoints(e, ends) && std::fabs(ends[1] + 5) < 1e-9 && std::fabs(ends[4] + 5) < 1e-9) edge = e;
  }
  ASSERT_NE(edge, 0);
  struct Case {
    TWPoint3 p;
    int expected;
  };
  // An end point gives 0, a point strictly between the ends 1, and anything else -1. The point at
  // x = 12 is on the edge's line but past its end, and the one at y = -4 is beside the line.
  const Case cases[] = {{{-10, -5, 0}, 0}, {{10, -5, 0}, 0}, {{3, -5, 0}, 1}, {{12, -5, 0}, -1}, {{3, -4, 0}, -1}};
  for (const Case &c : cases) EXPECT_EQ(TWSMClassifyPointOnLinearEdge({c.p, edge}), c.expected) << c.p.x;
  QZ_tag_t body = plate.body;
  QZ_ENTITY_delete(1, &body);

  const smfix::LBracket l = smfix::MakeLBracketSolid();
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, l.outerBend)) {
    QZ_tag_t curve = 0;
    QZ_class_t k = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(e, &curve), 0);
    ASSERT_EQ(QZ_ENTITY_ask_class(curve, &k), 0);
    double ends[6];
    if (k == QZ_CLASS_circle && TWSMGetEdgeEndPoints(e, ends)) {
      // The point is an end of this very edge and would give 0 on a straight one. On an arc the
      // answer is -1 wherever the point lies.
      EXPECT_EQ(TWSMClassifyPointOnLinearEdge({{ends[0], ends[1], ends[2]}, e}), -1);
    }
  }
  QZ_ENTITY_delete(1, &l.body);
}

TEST(BendFaceAngle, QuarterCylinderMeasuresHalfPi) {
  const smfix::LBracket l = smfix::MakeLBracket();
  double angle = 0;
  ASSERT_NE(TWSMMeasureBendFaceAngle(l.outerBend, &angle), 0);
  EXPECT_NEAR(angle, M_PI / 2, 1e-9);
  // A flat face has no bend angle, and the result 0 is how the caller learns that.
  EXPECT_EQ(TWSMMeasureBendFaceAngle(l.outerFlat1, &angle), 0);
  QZ_tag_t body = l.body;
  QZ_ENTITY_delete(1, &body);
}

TEST(InwardDirections, PointIntoTheFace) {
  const smfix::Plate plate = smfix::MakePlate(20, 10, 1);
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, plate.bottom)) {
    double start[3], d[3], n[3], mid[3];
    ASSERT_EQ(TWSMGetLinearEdgeFrameOnFace(plate.bottom, e, start, d, n), 1);
    ASSERT_EQ(TWSMGetEdgeMidPoint(e, mid), 0);
    // From the mid point of a side the inward direction points at the centre.
    EXPECT_LT(mid[0] * d[0] + mid[1] * d[1], 0.0);
    // The normal is the bottom face's outward one, the same for all its sides, while d changes
    // from side to side.
    EXPECT_NEAR(n[2], -1.0, 1e-12);
  }
  QZ_tag_t body = plate.body;
  QZ_ENTITY_delete(1, &body);

  const smfix::LBracket l = smfix::MakeLBracketSolid();
  int arcs = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, l.outerBend)) {
    // The bend face has straight edges too, where it meets the flats. Only its arcs are asked
    // here.
    if (TWVYIsLinearEdge(e)) continue;
    double m[3], d[3], n[3];
    ASSERT_NE(TWSMGetInwardDirectionOnCurvedFace(l.outerBend, e, m, d, n), 0);
    ++arcs;
    // Along the cylinder's axis (y), into the width of the bend.
    EXPECT_NEAR(std::fabs(d[1]), 1.0, 1e-9);
    // The middle of the bend's width is at y = 5, so an arc below it must give a direction along
    // +y and an arc above it one along -y.
    EXPECT_GT((5.0 - m[1]) * d[1], 0.0);
  }
  // Without this count the checks in the loop would also pass if no arc had been visited.
  EXPECT_EQ(arcs, 2);
  QZ_ENTITY_delete(1, &l.body);
}

// A union may leave a straight edge on a B-curve (a flat's bend line between two bends): its frame
// is the one its line gave. A B-curve bowed in the face's plane off its chord has a frame only
// within the straightness tolerance (1e-8), and an arc has none.
TEST(InwardDirections, AStraightFreeFormEdgeHasTheFrameOfItsLine) {
  const struct {
    const char *name;
    double bow;  // the curve's largest distance from its chord, in the face's plane
    bool frame;
  } rows[] = {
      {"a line as a B-curve of degree 1", 0, true},
      {"a quadratic B-curve bowed by half the tolerance", 5e-9, true},
      {"a quadratic B-curve bowed by twice the tolerance", 2e-8, false},
      {"a quadratic B-curve bowed by 0.5", 0.5, false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // Each row needs a new plate, because the loop replaces the curves of its edges.
    const smfix::Plate plate = smfix::MakePlate(20, 10, 1);
    for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, plate.bottom)) {
      double was[3][3], now[3][3];
      // Taken while the edge still lies on its line: this is the frame the B-curve has to
      // reproduce. The rows of the array are the start, the inward direction and the normal.
      ASSERT_EQ(TWSMGetLinearEdgeFrameOnFace(plate.bottom, e, was[0], was[1], was[2]), 1);
      double ends[6];
      ASSERT_NE(TWSMGetEdgeEndPoints(e, ends), 0);
      // A quadratic's middle control point lies twice the bow off the chord's middle, square to it
      // in the plate's plane (z 0).
      const double chord[2] = {ends[3] - ends[0], ends[4] - ends[1]}, length = std::hypot(chord[0], chord[1]);
      // The chord turned by a quarter and scaled to twice the bow. For a side 20 long and a bow of
      // 0.5 this is (0, 1): the middle control point has weight 1/2 at the curve's middle, which
      // therefore lies 0.5 off.
      const double off[2] = {-chord[1] / length * 2 * row.bow, chord[0] / length * 2 * row.bow};
      // End knots repeated degree + 1 times make the curve start and end at its outer control
      // points. These are the edge's old end points, so the vertices still lie on the new curve.
      const QZ_tag_t bcurve =
          row.bow == 0 ? kbt::BCurve(1, std::vector<double>(ends, ends + 6), {0, 1}, {2, 2})
                       : kbt::BCurve(2,
                                     {ends[0], ends[1], ends[2], (ends[0] + ends[3]) / 2 + off[0],
                                      (ends[1] + ends[4]) / 2 + off[1], ends[2], ends[3], ends[4], ends[5]},
                                     {0, 1}, {3, 3});
      const QZ_tag_t edges[1] = {e};
      ASSERT_EQ(QZ_TOPOL_detach_geom(1, edges), 0);
      ASSERT_EQ(QZ_EDGE_attach_curves(1, edges, &bcurve), 0);
      // If the edge still counted as linear, the next call would not test the free-form case at
      // all.
      ASSERT_FALSE(TWVYIsLinearEdge(e));
      ASSERT_EQ(TWSMGetLinearEdgeFrameOnFace(plate.bottom, e, now[0], now[1], now[2]), row.frame ? 1 : 0);
      if (!row.frame) continue;
      // The tolerance is far below the bow. On a side 20 long a bow of 5e-9 tilts the tangent at
      // the ends by 1e-8 / 10 = 1e-9, so a frame taken from the tangent would fail and one taken
      // from the chord passes.
      for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(now[k][i], was[k][i], 1e-12) << k << " " << i;
    }
    QZ_tag_t body = plate.body;
    QZ_ENTITY_delete(1, &body);
  }

  const smfix::LBracket l = smfix::MakeLBracketSolid();
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, l.outerBend)) {
    if (TWVYIsLinearEdge(e)) continue;
    double start[3], d[3], n[3];
    // Unlike TWSMGetInwardDirectionOnCurvedFace, which accepts these same arcs, this function must
    // refuse them.
    EXPECT_EQ(TWSMGetLinearEdgeFrameOnFace(l.outerBend, e, start, d, n), 0);
  }
  QZ_ENTITY_delete(1, &l.body);
}

}  // namespace

}  // namespace geometric_predicates_test
