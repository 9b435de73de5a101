// Points of deformed faces carried from their old anchor curve onto a target curve.
#include "unfold/deformed_face_transfer.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "base/tw_vectors.h"
#include "kernel_fixtures.h"

namespace deformed_face_transfer_test {

namespace {

constexpr double kPi = std::numbers::pi;

QZ_tag_t Circle(double r, double refX) {
  const QZ_CIRCLE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{refX, 0, 0}}}, r};
  QZ_tag_t c = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &c), 0);
  return c;
}

void ExpectPoint(const double p[3], double x, double y, double z) {
  EXPECT_NEAR(p[0], x, 1e-8);
  EXPECT_NEAR(p[1], y, 1e-8);
  EXPECT_NEAR(p[2], z, 1e-8);
}

TWSMTransferTarget Target(int mode, QZ_tag_t startCurve, QZ_tag_t oldCurve, QZ_tag_t newCurve, double scale) {
  return {0, static_cast<int>(startCurve), 0, 1, mode, 0, static_cast<int>(oldCurve), scale, 0,
          static_cast<int>(newCurve), 0, 1, 1};
}

// Mode 0 keeps the parameter: a point of Cold lands at the same parameter of Cnew.
TEST(DeformedFaceTransfer, MovingKeepsTheParameter) {
  const QZ_tag_t oldCurve = kbt::Line(0, 0, 0, 0, 1, 0), newCurve = kbt::Line(5, 0, 2, 0, 1, 0);
  double out[3];
  ASSERT_EQ(TWSMTransferPointOntoTarget(Target(0, oldCurve, oldCurve, newCurve, 1.0), TWPoint3{0, 3, 0}, out), 1);
  ExpectPoint(out, 5, 3, 2);
}

// Mode 1 lays off the arc length from where the curves meet, scaled.
TEST(DeformedFaceTransfer, DevelopingLaysOffTheScaledArcLength) {
  const QZ_tag_t cs = kbt::Line(0, 0, 0, 1, 0, 0), cnew = kbt::Line(0, -4, 0, 0, 1, 0);
  double out[3];
  ASSERT_EQ(TWSMTransferPointAlongCurves(cs, cnew, 0, 1.5, TWPoint3{2, 0, 0}, out), 1);
  EXPECT_NEAR(std::fabs(out[1]), 3, 1e-8);
  ExpectPoint(out, 0, out[1], 0);
  ASSERT_EQ(TWSMTransferPointAlongCurves(cs, cnew, 0, 1.5, TWPoint3{0, 0, 0}, out), 1);
  ExpectPoint(out, 0, 0, 0);  // the meeting point stays
  // A circle onto a line: a quarter turn of radius 2 is pi long.
  const QZ_tag_t circle = Circle(2, 1), tangentLine = kbt::Line(2, 0, 0, 0, 1, 0);
  ASSERT_EQ(TWSMTransferPointAlongCurves(circle, tangentLine, 0, 1.0, TWPoint3{0, 2, 0}, out), 1);
  ExpectPoint(out, 2, kPi, 0);
  EXPECT_EQ(TWSMTransferPointAlongCurves(Circle(2, 1), 0, 0, 1.0, TWPoint3{2, 0, 0}, out), 0);
}

// Circles whose starts point opposite ways mirror the parameter: pi - t, or 3 pi - t above pi.
TEST(DeformedFaceTransfer, OppositeCirclesMirrorTheParameter) {
  const QZ_tag_t oldCurve = Circle(2, 1), newCurve = Circle(3, -1);
  for (double t : {1.0, 4.0}) {
    SCOPED_TRACE(t);
    const double mirrored = t <= kPi ? kPi - t : 3 * kPi - t;
    double out[3];
    ASSERT_EQ(TWSMTransferPointOntoTarget(Target(0, oldCurve, oldCurve, newCurve, 1.0),
                                          TWPoint3{2 * std::cos(t), 2 * std::sin(t), 0}, out),
              1);
    // The new circle runs from -x towards -y.
    ExpectPoint(out, -3 * std::cos(mirrored), -3 * std::sin(mirrored), 0);
  }
}

// Developing a face of the plane z = 0 that hangs on the y axis onto the plane x = 0: a line edge
// square to the axis turns with the face and stays a line.
TEST(DeformedFaceTransfer, ALineEdgeSquareToTheAnchorMovesRigidly) {
  const QZ_tag_t axis = kbt::Line(0, 0, 0, 0, 1, 0);
  QZ_tag_t from = 0, onto = 0;
  const QZ_PLANE_sf_t z0{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}}, x0{{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}};
  ASSERT_EQ(QZ_PLANE_create(&z0, &from), 0);
  ASSERT_EQ(QZ_PLANE_create(&x0, &onto), 0);
  const TWSMTransferTarget t{static_cast<int>(from), static_cast<int>(axis), 0, 1, 1, 0, static_cast<int>(axis), 1.0,
                             static_cast<int>(onto), static_cast<int>(axis), 0, 1, 1};
  const QZ_tag_t square = kbt::LineEdge(0, 3, 0, 4, 3, 0);
  int curve = 0;
  double interval[2];
  ASSERT_EQ(TWSMTransferEdgeByFrame(square, t, &curve, interval), 0);
  QZ_class_t klass = 0;
  ASSERT_EQ(QZ_ENTITY_ask_class(curve, &klass), 0);
  EXPECT_EQ(klass, QZ_CLASS_line);
  QZ_VECTOR_t ends[2];
  ASSERT_EQ(QZ_CURVE_eval(curve, interval[0], 0, &ends[0]), 0);
  ASSERT_EQ(QZ_CURVE_eval(curve, interval[1], 0, &ends[1]), 0);
  const double length = std::hypot(ends[1].coord[0] - ends[0].coord[0], ends[1].coord[1] - ends[0].coord[1],
                                   ends[1].coord[2] - ends[0].coord[2]);
  EXPECT_NEAR(length, 4, 1e-8);
  for (const QZ_VECTOR_t &e : ends) {
    EXPECT_NEAR(e.coord[0], 0, 1e-8) << "on the target plane";
    EXPECT_NEAR(e.coord[1], 3, 1e-8);
  }
  // An edge along the axis is not square to it.
  EXPECT_NE(TWSMTransferEdgeByFrame(kbt::LineEdge(1, 0, 0, 1, 5, 0), t, &curve, interval), 0);
}

// The same development of the plane z = 0 onto x = 0 about the y axis, for a whole 4 x 6 face
// (x 0..4, y 0..6): its edge y = 3 keeps its ends and length, carried as points or as a curve,
// and the loop becomes a 4 x 6 sheet on the plane x = 0.
TEST(DeformedFaceTransfer, AFaceDevelopedAboutItsAnchorKeepsItsEdgesAndArea) {
  const QZ_tag_t axis = kbt::Line(0, 0, 0, 0, 1, 0);
  QZ_tag_t from = 0, onto = 0;
  const QZ_PLANE_sf_t z0{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}}, x0{{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}};
  ASSERT_EQ(QZ_PLANE_create(&z0, &from), 0);
  ASSERT_EQ(QZ_PLANE_create(&x0, &onto), 0);
  const TWSMTransferTarget t{static_cast<int>(from), static_cast<int>(axis), 0, 1, 1, 0, static_cast<int>(axis), 1.0,
                             static_cast<int>(onto), static_cast<int>(axis), 0, 1, 1};
  const QZ_tag_t edge = kbt::LineEdge(0, 3, 0, 4, 3, 0);
  TWPoint3 start{}, end{}, mid{};
  ASSERT_EQ(TWSMTransferEdgeEndPoints(edge, t, &start, &end, &mid), 1);
  EXPECT_NEAR(TWDistance(start, TWPoint3{0, 3, 0}), 0, 1e-8);
  EXPECT_NEAR(std::fabs(end.z), 4, 1e-8);
  EXPECT_NEAR(TWDistance(end, TWPoint3{0, 3, end.z}), 0, 1e-8);
  EXPECT_NEAR(TWDistance(mid, TWPoint3{0, 3, end.z / 2}), 0, 1e-8);
  int curve = 0;
  ASSERT_EQ(TWSMTransferEdgeCurve(edge, t, &curve), 0);
  QZ_INTERVAL_t interval{};
  ASSERT_EQ(QZ_CURVE_ask_interval(curve, &interval), 0);
  double length = 0;
  ASSERT_EQ(QZ_CURVE_find_length(curve, &interval, &length), 0);
  EXPECT_NEAR(length, 4, 1e-6);

  const QZ_tag_t sheet = kbt::SheetZ(4, 6, 2, 3, 0);
  QZ_tag_t face = 0;
  ASSERT_EQ(QZ_BODY_ask_first_face(sheet, &face), 0);
  const std::vector<QZ_tag_t> loops = kfix::Ask(QZ_FACE_ask_loops, face);
  ASSERT_EQ(loops.size(), 1u);
  int carried = 0;
  ASSERT_EQ(TWSMMakeTransferredLoopSheet(loops[0], t, &carried), 0);
  EXPECT_NEAR(kbt::Area(carried), 24, 1e-6);
  const QZ_BOX_t box = ktest::Box(carried);
  // The kernel's boxes are padded by 1e-7.
  EXPECT_NEAR(box.coord[0], 0, 1e-6);
  EXPECT_NEAR(box.coord[3], 0, 1e-6);
  EXPECT_NEAR(box.coord[4] - box.coord[1], 6, 1e-6);
  EXPECT_NEAR(box.coord[5] - box.coord[2], 4, 1e-6);
  // A dead loop carries nothing.
  EXPECT_NE(TWSMMakeTransferredLoopSheet(0, t, &carried), 0);
}

}  // namespace

}  // namespace deformed_face_transfer_test
