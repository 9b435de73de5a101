/*
 * Checks the geometry library's lines, arcs, projections, transforms, point ordering,
 * intersections and plane fitting against results worked out by hand. Calls that can refuse return
 * a status and write their results through pointers, so a status is asserted before its output is
 * read. Curves come from a maker and then go to the evaluation, transform or 2-D projection calls.
 * A 2-D holder that has received a curve is released before it is filled again. Refused inputs
 * stand beside accepted ones, which pins down where the limits lie.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "geomlib/geomlib.h"

namespace geomlib_test {

namespace {
constexpr double kPi = 3.141592653589793;
// The tolerance is absolute and applies to each coordinate separately, which suits the small
// coordinates used here.
void ExpectPoint(const double p[3], double x, double y, double z) {
  EXPECT_NEAR(p[0], x, 1e-12);
  EXPECT_NEAR(p[1], y, 1e-12);
  EXPECT_NEAR(p[2], z, 1e-12);
}
}  // namespace

TEST(GeomLine, MakerRefusesCoincidentEndsAndKeepsOrder) {
  // nearA lies 5e-9 from a, which the maker must already treat as the same point; a to b is a
  // 3-4-5 line of length 5.
  const double a[3] = {1, 2, 3}, b[3] = {4, 6, 3}, nearA[3] = {1, 2, 3 + 5e-9};
  TWGCurve c;
  EXPECT_EQ(TWGMakeLine(a, nearA, &c), TWG_DEGENERATE);
  ASSERT_EQ(TWGMakeLine(a, b, &c), TWG_OK);
  double s[3], e[3], mid[3], tan[3];
  ASSERT_EQ(TWGCurveEndPoints(c, s, e), TWG_OK);
  ExpectPoint(s, 1, 2, 3);
  ExpectPoint(e, 4, 6, 3);
  // The parameter of a line is a fraction of its length, so 0.5 gives the midpoint (2.5, 4, 3).
  // The tangent comes back as a unit vector: (3, 4, 0) / 5 = (0.6, 0.8, 0).
  ASSERT_EQ(TWGEvalCurve(c, 0.5, mid, tan), TWG_OK);
  ExpectPoint(mid, 2.5, 4, 3);
  ExpectPoint(tan, 0.6, 0.8, 0);
}

TEST(GeomArc, QuarterArcSweepsAboutItsAxis) {
  // The axis up has length 2 on purpose: only its direction may matter to the sweep.
  const double s[3] = {1, 0, 0}, e[3] = {0, 1, 0}, ctr[3] = {0, 0, 0}, up[3] = {0, 0, 2}, down[3] = {0, 0, -1};
  TWGCurve arc;
  ASSERT_EQ(TWGMakeArc(s, e, 1.0, up, ctr, &arc), TWG_OK);
  EXPECT_NEAR(TWGArcSweep(arc), kPi / 2, 1e-12);
  double p[3], t[3];
  // An arc's parameter is the angle in radians from its start, unlike the fraction used for a
  // line, so pi/4 is the middle of this quarter.
  ASSERT_EQ(TWGEvalCurve(arc, kPi / 4, p, t), TWG_OK);
  ExpectPoint(p, std::sqrt(0.5), std::sqrt(0.5), 0);
  // The same ends about the reversed axis take the long way round.
  ASSERT_EQ(TWGMakeArc(s, e, 1.0, down, ctr, &arc), TWG_OK);
  EXPECT_NEAR(TWGArcSweep(arc), 1.5 * kPi, 1e-12);
  // An end off the radius is refused.
  const double off[3] = {0, 1.1, 0};
  EXPECT_EQ(TWGMakeArc(s, off, 1.0, up, ctr, &arc), TWG_NOT_ON_CURVE);
}

TEST(GeomProjection, LineIsBoundedAndPlaneFootIsPerpendicular) {
  const double o[3] = {0, 0, 0}, d[3] = {2, 0, 0}, p[3] = {10, 3, 0};
  double foot[3], t = 0;
  // The parameter counts in multiples of d, not in length: the foot at x = 10 with d = (2, 0, 0)
  // gives t = 5.
  ASSERT_EQ(TWGProjectPointOnLine(p, o, d, -1e7, 1e7, foot, &t), TWG_OK);
  ExpectPoint(foot, 10, 0, 0);
  EXPECT_NEAR(t, 5.0, 1e-12);
  // With the range cut to 0..1 the free answer t = 5 is held at t = 1, so the foot is the end of d
  // at (2, 0, 0).
  ASSERT_EQ(TWGProjectPointOnLine(p, o, d, 0, 1, foot, &t), TWG_OK);
  ExpectPoint(foot, 2, 0, 0);

  // xdir stays zero, since dropping a point onto the plane needs only the origin and the normal.
  TWPlaneFrame plane{};
  plane.origin[2] = 1;
  plane.normal[2] = 3;  // not unit: the library makes it so
  ASSERT_EQ(TWGProjectPointOnPlane(p, plane, foot), TWG_OK);
  ExpectPoint(foot, 10, 3, 1);
}

TEST(GeomTransform, RotatedArcKeepsRadiusAndSense) {
  const double s[3] = {2, 0, 0}, e[3] = {0, 2, 0}, ctr[3] = {0, 0, 0}, up[3] = {0, 0, 1};
  TWGCurve arc, moved;
  ASSERT_EQ(TWGMakeArc(s, e, 2.0, up, ctr, &arc), TWG_OK);
  // A quarter turn about x takes y to z and z to -y, so the end (0, 2, 0) moves to (0, 0, 2) and
  // the axis to (0, -1, 0). The start lies on the turning axis and stays.
  TWTmat turn = TWMathRotationTmat(TWMathMakePoint(0, 0, 0), TWMathMakeVector(1, 0, 0), kPi / 2);
  ASSERT_EQ(TWGTransformCurve(arc, turn, &moved), TWG_OK);
  ExpectPoint(moved.start, 2, 0, 0);
  ExpectPoint(moved.end, 0, 0, 2);
  ExpectPoint(moved.axis, 0, -1, 0);
  EXPECT_NEAR(moved.radius, 2.0, 1e-12);
  EXPECT_NEAR(TWGArcSweep(moved), kPi / 2, 1e-12);
}

TEST(GeomOrdering, CollinearPointsInLineOrder) {
  // The result holds indices into pts, not ranks. Seen from (2, 2, 2) towards (0, 0, 0), the point
  // (3, 3, 3) lies behind the start and so comes first, giving 2, 0, 3, 1.
  const double pts[4][3] = {{2, 2, 2}, {0, 0, 0}, {3, 3, 3}, {1, 1, 1}};
  int order[4];
  ASSERT_EQ(TWGOrderPointsAlongLine(4, pts, order), TWG_OK);
  // The line runs from the first point towards the point farthest from it, (0, 0, 0).
  EXPECT_EQ(order[0], 2);
  EXPECT_EQ(order[1], 0);
  EXPECT_EQ(order[2], 3);
  EXPECT_EQ(order[3], 1);
  const double same[2][3] = {{1, 1, 1}, {1, 1, 1}};
  // Coincident points give no direction to order along.
  EXPECT_EQ(TWGOrderPointsAlongLine(2, same, order), TWG_DEGENERATE);
}

TEST(GeomIntersection, LinesMeetInTheirOwnPlaneNotInXY) {
  // The accepted cases meet beyond the given points, so the lines count as unbounded: in the
  // first, x = 3 lies outside the 0..1 span of a1 to a2. The second has every x equal to 0, so a
  // solution in x and y alone would fail.
  struct Case {
    double a1[3], a2[3], b1[3], b2[3];
    int status;
    double x, y, z;
  } cases[] = {
      {{0, 0, 5}, {1, 0, 5}, {3, -1, 5}, {3, 1, 5}, TWG_OK, 3, 0, 5},          // plane z = 5
      {{0, 0, 0}, {0, 1, 1}, {0, 4, 0}, {0, 3, 1}, TWG_OK, 0, 2, 2},           // plane x = 0
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, TWG_PARALLEL, 0, 0, 0},     // parallel
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0, 2, 1}, TWG_BAD_INPUT, 0, 0, 0},    // skew
  };
  for (const Case &c : cases) {
    double out[3];
    ASSERT_EQ(TWGIntersectLines(c.a1, c.a2, c.b1, c.b2, out), c.status);
    if (c.status == TWG_OK) ExpectPoint(out, c.x, c.y, c.z);
  }
}

namespace {
// The plane z = 2 with its 2-D x along world y (so 2-D y is world -x).
TWPlaneFrame TurnedPlane() {
  TWPlaneFrame p{};
  p.origin[2] = 2;
  p.normal[2] = 1;
  p.xdir[1] = 1;
  return p;
}
}  // namespace

TEST(GeomLineRecord, RunsFromTheFirstPointOverTheDistance) {
  const double a[3] = {1, 1, 0}, b[3] = {4, 5, 0};
  TWGLineRecord line{};
  EXPECT_EQ(TWGMakeLineRecord(a, a, &line), TWG_DEGENERATE);
  ASSERT_EQ(TWGMakeLineRecord(a, b, &line), TWG_OK);
  // The record's parameters measure length, so their difference is the distance sqrt(9 + 16) = 5.
  EXPECT_NEAR(line.t1 - line.t0, 5, 1e-12);
  double s[3], e[3];
  TWGLineRecordEnds(line, s, e);
  ExpectPoint(s, 1, 1, 0);
  ExpectPoint(e, 4, 5, 0);
}

TEST(GeomProjection2D, LinesAndParallelArcsKeepTheirShapeInThePlanesSystem) {
  const TWPlaneFrame plane = TurnedPlane();
  // In this plane a world point (x, y) becomes (y, -x), so the ends are (1, -1) and (4, -1).
  const double a[3] = {1, 1, 7}, b[3] = {1, 4, -3};  // heights drop out
  TWGCurve line;
  ASSERT_EQ(TWGMakeLine(a, b, &line), TWG_OK);
  TWG2DCurveHolder h{};
  ASSERT_EQ(TWGProjectCurveTo2D(line, plane, 0.001, &h), TWG_OK);
  ASSERT_EQ(h.type, TWG_2D_LINE);
  double s[2], e[2];
  ASSERT_EQ(TWG2DCurveEnds(h, s, e), TWG_OK);
  EXPECT_NEAR(s[0], 1, 1e-12);
  EXPECT_NEAR(s[1], -1, 1e-12);
  EXPECT_NEAR(e[0], 4, 1e-12);
  EXPECT_NEAR(e[1], -1, 1e-12);
  // Release also clears the pointer, which lets the same holder take the arc below.
  TWGRelease2DCurve(&h);
  EXPECT_EQ(h.curve, nullptr);

  // A quarter arc about -z (clockwise seen from +z): radius kept, sense -1, range in doubles 7, 8.
  const double c[3] = {0, 0, 5}, axis[3] = {0, 0, -1}, p[3] = {2, 0, 5}, q[3] = {0, -2, 5};
  TWGCurve arc;
  ASSERT_EQ(TWGMakeArc(p, q, 2, axis, c, &arc), TWG_OK);
  ASSERT_EQ(TWGProjectCurveTo2D(arc, plane, 0.001, &h), TWG_OK);
  ASSERT_EQ(h.type, TWG_2D_ARC);
  // The cast is valid only because the type was asserted to be an arc just before.
  const auto *t = static_cast<const TWG2DArc *>(h.curve);
  EXPECT_NEAR(t->radius, 2, 1e-12);
  EXPECT_EQ(t->sense, -1.0);
  // Reading the range by position ties the test to the record's memory layout: indices 6 and 7 are
  // the seventh and eighth doubles, and moving a field would break this.
  EXPECT_NEAR(reinterpret_cast<const double *>(t)[7] - reinterpret_cast<const double *>(t)[6], kPi / 2, 1e-12);
  ASSERT_EQ(TWG2DCurveEnds(h, s, e), TWG_OK);
  EXPECT_NEAR(s[0], 0, 1e-12);  // world (2, 0) is 2-D (0, -2)
  EXPECT_NEAR(s[1], -2, 1e-12);
  EXPECT_NEAR(e[0], -2, 1e-12);  // world (0, -2) is 2-D (-2, 0)
  EXPECT_NEAR(e[1], 0, 1e-12);
  TWGRelease2DCurve(&h);
}

TEST(GeomProjection2D, TiltedArcsAndLinesAlongTheNormalAreRefused) {
  const TWPlaneFrame plane = TurnedPlane();
  // This arc lies in the plane x = 0, upright to the target plane, so its projection would not be
  // an arc of the same radius.
  const double c[3] = {0, 0, 0}, axis[3] = {1, 0, 0}, p[3] = {0, 2, 0}, q[3] = {0, 0, 2};
  TWGCurve arc, line;
  ASSERT_EQ(TWGMakeArc(p, q, 2, axis, c, &arc), TWG_OK);
  TWG2DCurveHolder h{};
  EXPECT_EQ(TWGProjectCurveTo2D(arc, plane, 0.001, &h), TWG_BAD_INPUT);
  EXPECT_EQ(h.curve, nullptr);
  const double up[3] = {0, 0, 9};
  // A line from (0, 0, 0) to (0, 0, 9) would shrink to a single point in the plane.
  ASSERT_EQ(TWGMakeLine(c, up, &line), TWG_OK);
  EXPECT_EQ(TWGProjectCurveTo2D(line, plane, 0.001, &h), TWG_BAD_INPUT);
  TWPlaneFrame flat{};  // no normal
  EXPECT_EQ(TWGProjectCurveTo2D(arc, flat, 0.001, &h), TWG_BAD_INPUT);
}

namespace {

// Points of a circle of radius 5 about (1, 2, 3) in the plane whose normal is (0, 0.6, 0.8).
std::vector<std::array<double, 3>> TiltedCircle(int n) {
  // u and v are unit vectors at right angles to each other and to the normal: for v, 0.8 * 0.6 -
  // 0.6 * 0.8 = 0.
  const double u[3] = {1, 0, 0}, v[3] = {0, 0.8, -0.6};
  std::vector<std::array<double, 3>> out;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n;
    out.push_back({1 + 5 * (std::cos(a) * u[0] + std::sin(a) * v[0]), 2 + 5 * (std::cos(a) * u[1] + std::sin(a) * v[1]),
                   3 + 5 * (std::cos(a) * u[2] + std::sin(a) * v[2])});
  }
  return out;
}

// Views the vector's storage as rows of three doubles without copying, so the pointer holds only
// while the vector lives and is not resized.
const double (*Raw(const std::vector<std::array<double, 3>> &p))[3] {
  return reinterpret_cast<const double(*)[3]>(p.data());
}

}  // namespace

TEST(GeomPlanarity, ACircleFindsItsPlaneAndSize) {
  const auto points = TiltedCircle(16);
  TWPlaneFrame plane{};
  double size = 0;
  ASSERT_EQ(TWGPlaneOfPoints(16, Raw(points), 1e-9, &plane, &size), TWG_OK);
  ExpectPoint(plane.origin, 1, 2, 3);
  // A plane has two opposite unit normals and either is accepted; the sign of z picks the one to
  // compare with.
  const double sign = plane.normal[2] > 0 ? 1 : -1;
  ExpectPoint(plane.normal, 0, 0.6 * sign, 0.8 * sign);
  EXPECT_NEAR(size, 5, 1e-12);
  EXPECT_NEAR(plane.xdir[0] * plane.normal[0] + plane.xdir[1] * plane.normal[1] + plane.xdir[2] * plane.normal[2], 0,
              1e-12);
}

TEST(GeomPlanarity, APointOffThePlaneOrALineIsNotAPlane) {
  auto points = TiltedCircle(16);
  // The move (0, 0.6e-3, 0.8e-3) is 1e-3 long, between the two tolerances below: 1e-5 refuses the
  // set and 1e-2 accepts it.
  points[5][1] += 0.6e-3;  // one point moved 1e-3 along the normal
  points[5][2] += 0.8e-3;
  TWPlaneFrame plane{};
  double size = 0;
  EXPECT_EQ(TWGPlaneOfPoints(16, Raw(points), 1e-5, &plane, &size), TWG_BAD_INPUT);
  EXPECT_EQ(TWGPlaneOfPoints(16, Raw(points), 1e-2, &plane, &size), TWG_OK);
  // Points on one line fit endless planes, so the answer is degenerate rather than bad input; two
  // points are the same case.
  const std::vector<std::array<double, 3>> line = {{{0, 0, 0}}, {{1, 1, 1}}, {{3, 3, 3}}, {{-2, -2, -2}}};
  EXPECT_EQ(TWGPlaneOfPoints(4, Raw(line), 1e-5, &plane, &size), TWG_DEGENERATE);
  EXPECT_EQ(TWGPlaneOfPoints(2, Raw(points), 1e-5, &plane, &size), TWG_DEGENERATE);
}

}  // namespace geomlib_test
