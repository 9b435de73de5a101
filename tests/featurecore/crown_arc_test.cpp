// Crown arcs, covering sheets, box extents and line-on-plane tests.
#include "featurecore/crown_arc.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"

namespace crown_arc_test {

namespace {

// The common frame of the arc tests: the apex at the origin, the rise direction +z and the span
// direction +x.
const double kP[3] = {0, 0, 0}, kN[3] = {0, 0, 1}, kS[3] = {1, 0, 0};

void ExpectXYZ(const double *got, double x, double y, double z, double tol = 1e-9) {
  EXPECT_NEAR(got[0], x, tol);
  EXPECT_NEAR(got[1], y, tol);
  EXPECT_NEAR(got[2], z, tol);
}

double Dist(const double *a, const double *b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// With no takeoff angle the arc is tangent to the span direction at one end. For span a and radius
// R the rise is R - sqrt(R*R - a*a), here 10 - sqrt(100 - 36) = 2, and the radius follows from a
// rise h as (h*h + a*a) / (2h). All three rows therefore end at (6, 0, 2). Kind 0 puts the centre
// above the apex, so the arc is level there; kind 5 puts it below the end, so the arc is level at
// the end.
TEST(CrownArc, WithoutTakeoffRiseAndRadiusDetermineEachOther) {
  const double q[3] = {6, 0, 0};
  const struct {
    int kind;
    bool radiusGiven;
    double value;
    double centre[3];
  } cases[] = {
      {0, true, 10.0, {0, 0, 10}},  // rise 10 - 8 = 2, centre 10 along n from the apex
      {0, false, 2.0, {0, 0, 10}},  // radius (4 + 36) / 4 = 10
      {5, true, 10.0, {6, 0, -8}},  // centre 10 below the end point
  };
  for (const auto &c : cases) {
    TWGCurve arc{};
    ASSERT_EQ(TWComputeCrownArc(kP, kN, kS, q, 6.0, c.kind, c.radiusGiven, c.value, false, 0.0, &arc), 0) << c.kind;
    EXPECT_EQ(arc.kind, TWG_CURVE_ARC);
    EXPECT_NEAR(arc.radius, 10.0, 1e-12);
    ExpectXYZ(arc.start, 0, 0, 0);
    ExpectXYZ(arc.end, 6, 0, 2);
    ExpectXYZ(arc.centre, c.centre[0], c.centre[1], c.centre[2]);
    // The short arc: its mid point lies between apex and end.
    double mid[3], tangent[3];
    // Halving the sweep gives the parameter of the arc's middle. The long way round the same
    // circle would also join both ends, and only the middle point and the sweep limit of pi tell
    // the two apart.
    ASSERT_EQ(TWGEvalCurve(arc, 0.5 * TWGArcSweep(arc), mid, tangent), TWG_OK);
    EXPECT_GT(mid[0], 0.0);
    EXPECT_LT(mid[0], 6.0);
    EXPECT_LT(TWGArcSweep(arc), tw::kPi);
  }
}

// The centre is at distance R from the apex, turned by the takeoff angle: about (-1.997, 0,
// 19.900) for R = 20 and t = 0.1. At x = 6 the circle is then at z = 19.900 - sqrt(400 - 7.997 *
// 7.997), a rise of about 1.568.
TEST(CrownArc, TakeoffArcLeavesTheApexAtTheAngleAndRiseFindsTheSameRadius) {
  const double t = 0.1, R = 20.0, a = 6.0;
  const double q[3] = {a, 0, 0};
  TWGCurve byRadius{};
  ASSERT_EQ(TWComputeCrownArc(kP, kN, kS, q, a, kTWCrownArcKindUp, true, R, true, t, &byRadius), 0);
  const double rise = byRadius.end[2];
  // The straight takeoff line reaches 6 * tan(0.1), about 0.602, at the end of the span. An upward
  // arc curves away above it, so its rise must be larger.
  EXPECT_GT(rise, a * std::tan(t));
  EXPECT_NEAR(Dist(byRadius.centre, byRadius.start), R, 1e-9);
  EXPECT_NEAR(Dist(byRadius.centre, byRadius.end), R, 1e-9);
  double p[3], tangent[3];
  ASSERT_EQ(TWGEvalCurve(byRadius, 0.0, p, tangent), TWG_OK);
  // Absolute values make the angle independent of the direction in which the curve is traversed.
  EXPECT_NEAR(std::atan2(std::fabs(tangent[2]), std::fabs(tangent[0])), t, 1e-9);

  // The rise found from the radius is fed back as input, so the two ways of giving the arc are
  // checked against each other. The radius is allowed a wider tolerance than the direct results.
  TWGCurve byRise{};
  ASSERT_EQ(TWComputeCrownArc(kP, kN, kS, q, a, kTWCrownArcKindUp, false, rise, true, t, &byRise), 0);
  EXPECT_NEAR(byRise.radius, R, 1e-6);
  ExpectXYZ(byRise.end, byRadius.end[0], byRadius.end[1], byRadius.end[2], 1e-8);
}

// Each row has no usable arc. A radius of 5 cannot span 6. A rise of 1.0 lies below the takeoff
// line, which is at 6 * tan(0.5), about 3.28. A radius of 6.5 at angle 0.5 puts the centre about
// 3.12 behind the apex, so the end is 9.12 away along the span, beyond the circle.
TEST(CrownArc, RefusalsAnswerFailureAndLeaveTheArcAlone) {
  const double q[3] = {6, 0, 0};
  const struct {
    const char *what;
    int kind;
    bool radiusGiven;
    double value;
    bool takeoff;
    double angle;
  } cases[] = {
      {"span larger than the radius", 0, true, 5.0, false, 0.0},
      {"rise of zero divides by zero", 0, false, 0.0, false, 0.0},
      {"rise within the tolerance of zero", 0, false, 1e-9, false, 0.0},
      {"rise on the takeoff line divides by zero", kTWCrownArcKindUp, false, 6.0 * std::tan(0.3), true, 0.3},
      {"rise the takeoff arc cannot reach", kTWCrownArcKindUp, false, 1.0, true, 0.5},
      {"radius too small for the takeoff", kTWCrownArcKindUp, true, 6.5, true, 0.5},
  };
  for (const auto &c : cases) {
    TWGCurve arc{};
    // The marker 77 shows whether a refused call wrote to the output; callers may rely on the arc
    // keeping its earlier contents after TW_E_FAIL.
    arc.kind = 77;
    EXPECT_EQ(TWComputeCrownArc(kP, kN, kS, q, 6.0, c.kind, c.radiusGiven, c.value, c.takeoff, c.angle, &arc),
              TW_E_FAIL)
        << c.what;
    EXPECT_EQ(arc.kind, 77) << c.what;
  }
}

// The reach is measured in space, not in the plane: sqrt(9 + 16 + 144) = 13 includes the height of
// 12, although the sheet lies in z = 0. Times 1.5 this gives a half side of 19.5.
TEST(CoveringSheet, SquareSheetReachesTheFarthestCornerTimesTheFactor) {
  TWPlaneFrame frame{};
  frame.normal[2] = 1.0;
  frame.xdir[0] = 1.0;
  const double box[6] = {-3, -4, 0, 3, 4, 12};  // farthest corner at 13
  int sheet = 0;
  ASSERT_EQ(TWMakePlanarSheetCoveringBox(frame, box, 1.5, &sheet), 0);
  int type = 0;
  ASSERT_EQ(QZ_BODY_ask_type(sheet, &type), 0);
  EXPECT_EQ(type, QZ_BODY_type_sheet_c);
  QZ_BOX_t b;
  // The kernel box lists the three low coordinates before the three high ones, so coord[0] is the
  // low x and coord[4] the high y.
  ASSERT_EQ(QZ_TOPOL_find_box(sheet, &b), 0);
  EXPECT_NEAR(b.coord[0], -19.5, 1e-6);
  EXPECT_NEAR(b.coord[4], 19.5, 1e-6);
  EXPECT_NEAR(b.coord[2], 0.0, 1e-6);
  EXPECT_NEAR(b.coord[5], 0.0, 1e-6);
  QZ_ENTITY_delete(1, &sheet);
}

// The box spans x -5..5, y -10..10 and z 0..30, and its diagonal is about 37.417. The direction is
// normalised first, so (0, 0, 2) at 100 percent gives 30 + 37.417 and not twice that. Along x at
// 50 percent the result is 5 + 18.708.
TEST(BoxExtent, ReachesTheFarthestCornerPlusAShareOfTheDiagonal) {
  QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  const double diagonal = std::sqrt(100.0 + 400.0 + 900.0);
  const struct {
    double dir[3];
    double percent;
    double expected[3];
  } cases[] = {
      {{0, 0, 1}, 0.0, {0, 0, 30}},
      {{0, 0, 2}, 100.0, {0, 0, 30 + diagonal}},
      {{0, 0, -1}, 0.0, {0, 0, -1}},  // the farthest corner is the origin: one unit along
      {{1, 0, 0}, 50.0, {5 + 0.5 * diagonal, 0, 0}},
  };
  for (const auto &c : cases) {
    double v[3] = {};
    ASSERT_EQ(TWGetVectorExtentOfBox(box, 0, 0, 0, c.dir[0], c.dir[1], c.dir[2], c.percent, v), 1);
    ExpectXYZ(v, c.expected[0], c.expected[1], c.expected[2], 1e-7);
  }
  double untouched[3] = {7, 7, 7};
  // Here 1 means success and 0 refusal. A negative percentage and a null body are both refused,
  // and the output vector stays as it was.
  EXPECT_EQ(TWGetVectorExtentOfBox(box, 0, 0, 0, 0, 0, 1, -1.0, untouched), 0);
  EXPECT_EQ(TWGetVectorExtentOfBox(0, 0, 0, 0, 0, 0, 1, 0.0, untouched), 0);
  ExpectXYZ(untouched, 7, 7, 7);
  QZ_ENTITY_delete(1, &box);
}

// A sense of 1 demands the direction of the plane normal, while 0 or a null pointer accepts the
// opposite one too. The direction's length does not matter. The last two rows fail on one
// condition each: a point one unit off the plane, and a direction at 45 degrees to the normal.
TEST(LineOnPlane, AlongTheNormalWithTheSenseAndThePointOnThePlane) {
  TWPlaneFrame plane{};
  plane.normal[2] = 1.0;
  plane.xdir[0] = 1.0;
  const char same = 1, either = 0;
  const struct {
    TWPointDirectionLine line;
    const char *sense;
    bool expected;
  } cases[] = {
      {{{5, 5, 0}, {0, 0, 2}}, &same, true},
      {{{5, 5, 0}, {0, 0, -1}}, &either, true},
      {{{5, 5, 0}, {0, 0, -1}}, nullptr, true},
      {{{5, 5, 0}, {0, 0, -1}}, &same, false},
      {{{5, 5, 1}, {0, 0, 1}}, &same, false},
      {{{5, 5, 0}, {0, 1, 1}}, &either, false},
  };
  for (const auto &c : cases) {
    int fail = -1;
    EXPECT_EQ(TWIsLineAlongPlaneNormal(plane, c.line, c.sense, &fail), c.expected)
        << c.line.point[2] << " " << c.line.direction[2];
  }
}

TEST(LineOnPlane, NormalToAPlanarFaceOnly) {
  QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  QZ_tag_t cyl = kfix::MakeCylinder(5, 20);
  int top = 0;
  for (int f : kfix::Ask(QZ_BODY_ask_faces, box)) {
    QZ_BOX_t b;
    ASSERT_EQ(QZ_TOPOL_find_box(f, &b), 0);
    // The side faces start at z = 0, so a low z close to 30 singles out the top face without
    // relying on the order of the faces.
    if (b.coord[2] > 29.9) top = f;
  }
  ASSERT_NE(top, 0);
  int side = 0;
  for (int f : kfix::Ask(QZ_BODY_ask_faces, cyl)) {
    QZ_tag_t s = 0;
    QZ_class_t cls = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(f, &s), 0);
    ASSERT_EQ(QZ_ENTITY_ask_class(s, &cls), 0);
    if (cls == QZ_CLASS_cyl) side = f;
  }
  ASSERT_NE(side, 0);
  EXPECT_EQ(TWIsLineNormalToPlanarFace(top, {{1, 1, 30}, {0, 0, 1}}), 1);
  // This test takes either direction of the normal, unlike the plane test when it is given a sense
  // of 1.
  EXPECT_EQ(TWIsLineNormalToPlanarFace(top, {{1, 1, 30}, {0, 0, -3}}), 1);
  EXPECT_EQ(TWIsLineNormalToPlanarFace(top, {{1, 1, 29}, {0, 0, 1}}), 0);
  EXPECT_EQ(TWIsLineNormalToPlanarFace(top, {{1, 1, 30}, {1, 0, 0}}), 0);
  // The line is normal to the cylinder at (5, 0, 10), so the refusal comes from the face not being
  // planar.
  EXPECT_EQ(TWIsLineNormalToPlanarFace(side, {{5, 0, 10}, {1, 0, 0}}), 0);
  QZ_ENTITY_delete(1, &box);
  QZ_ENTITY_delete(1, &cyl);
}

TEST(SegmentTouch, StraightSegmentTouchesTheBodyAtAFaceOrAnEdge) {
  QZ_tag_t box = kfix::MakeBox(10, 20, 30);  // x -5..5, y -10..10, z 0..30
  auto line = [](double x0, double y0, double z0, double x1, double y1, double z1) {
    TWGCurve c{};
    const double a[3] = {x0, y0, z0}, b[3] = {x1, y1, z1};
    EXPECT_EQ(TWGMakeLine(a, b, &c), TWG_OK);
    return c;
  };
  // The second segment runs within the plane x = 5 of a side face, so contact with the boundary
  // counts without entering the solid. The last one ends at x = -5.5, half a unit before the face
  // at x = -5.
  const struct {
    TWGCurve curve;
    int expected;
  } cases[] = {
      {line(-20, 0, 10, 20, 0, 10), 1},      // through the solid
      {line(5, -20, 10, 5, 20, 10), 1},      // along a side face
      {line(20, 0, 10, 30, 0, 10), 0},       // apart
      {line(-20, 0, 10, -5.5, 0, 10), 0},    // stops short
  };
  for (const auto &c : cases) EXPECT_EQ(TWDoesLinearCurveTouchBody(1, &c.curve, box), c.expected);
  // The count must be one: the same segment that touches the body on its own gives 0 when passed
  // twice.
  TWGCurve two[2] = {cases[0].curve, cases[0].curve};
  EXPECT_EQ(TWDoesLinearCurveTouchBody(2, two, box), 0);
  TWGCurve arc{};
  const double p[3] = {0, 0, 0}, n[3] = {0, 0, 1}, s[3] = {1, 0, 0}, q[3] = {6, 0, 0};
  ASSERT_EQ(TWComputeCrownArc(p, n, s, q, 6.0, 0, true, 10.0, false, 0.0, &arc), 0);
  // The arc starts on the bottom face and rises through the solid, yet the answer is 0, because
  // only straight curves are handled. A 0 therefore does not prove that there is no contact.
  EXPECT_EQ(TWDoesLinearCurveTouchBody(1, &arc, box), 0);
  QZ_ENTITY_delete(1, &box);
}

}  // namespace

}  // namespace crown_arc_test
