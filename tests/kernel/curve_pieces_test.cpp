// Joined B-curves, trimmed curves, the nearest of several geometries, the faces of a surface and
// sheets trimmed by curves on a surface: the calls that carry curves and points onto a flat.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kernel_fixtures.h"

namespace curve_pieces_test {

namespace {

// Builds small curves, planes, cylinders and boxes with known measurements, passes them to the
// geometry calls, and compares the results with closed-form points, lengths, areas and volumes.
// Helpers that return a value use EXPECT, since ASSERT needs a void function, so a failed call is
// recorded and the test goes on with the zero the helper started from. The sheet tests make uv
// segments first, gather them into loops and hand those to the trimming call. Refusals are tested
// beside the successes by error code. The last test depends on order: its mark must come before
// the changes that it rolls back.
const double kPi = 3.14159265358979323846;
// NaN compares false with everything, so a range test such as "end <= start" lets it through. The
// cases using it pin down that the calls refuse it explicitly.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

QZ_VECTOR_t V(double x, double y, double z) { return QZ_VECTOR_t{{x, y, z}}; }

QZ_VECTOR_t Eval(QZ_tag_t curve, double t) {
  QZ_VECTOR_t p{};
  // No derivatives are asked for, so the single vector p is all the room the call needs.
  EXPECT_EQ(QZ_CURVE_eval(curve, t, 0, &p), 0);
  return p;
}

double Gap(const QZ_VECTOR_t &a, const QZ_VECTOR_t &b) {
  // A NaN coordinate makes the distance NaN, which fails the EXPECT_LT comparisons instead of
  // slipping through.
  return std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]);
}

int ClassOf(QZ_tag_t e) {
  QZ_class_t c = 0;
  EXPECT_EQ(QZ_ENTITY_ask_class(e, &c), 0);
  return c;
}

// The B-curve of the curve over [a, b].
QZ_tag_t Piece(QZ_tag_t curve, double a, double b) {
  QZ_INTERVAL_t iv{{a, b}};
  QZ_tag_t bc = 0;
  QZ_logical_t exact = 0;
  EXPECT_EQ(QZ_CURVE_make_bcurve(curve, &iv, 1, 1, 1e-8, &bc, &exact), 0);
  return bc;
}

// The unbent path of the L-bracket's added curve: (-5, 5, 0)-(0, 5, 0), a quarter arc of radius
// 1.5 about (0, 5, 1.5) up to (1.5, 5, 1.5), then straight up to (1.5, 5, 6.5).
struct Path {
  QZ_tag_t first, arc, last;
  Path() {
    first = Piece(kbt::Line(-5, 5, 0, 1, 0, 0), 0, 5);
    // The arc's zero is at the reference direction, (0, 5, 1.5) + 1.5 * (0, 0, -1) = (0, 5, 0),
    // where the first piece ends. The axis -y crossed with -z gives +x, so a quarter turn later it
    // is at (1.5, 5, 1.5), where the last piece starts. With the axis +y it would bend towards -x
    // and the pieces would not meet.
    QZ_CIRCLE_sf_t c{{V(0, 5, 1.5), V(0, -1, 0), V(0, 0, -1)}, 1.5};
    QZ_tag_t circle = 0;
    EXPECT_EQ(QZ_CIRCLE_create(&c, &circle), 0);
    arc = Piece(circle, 0, kPi / 2);
    last = Piece(kbt::Line(1.5, 5, 1.5, 0, 0, 1), 0, 5);
  }
};

TEST(CurveJoin, PiecesRunAsOneCurveOfTheirSummedLength) {
  Path p;
  // The arc given the other way round joins all the same.
  QZ_tag_t reversed = 0;
  ASSERT_EQ(QZ_CURVE_make_curve_reversed(p.arc, &reversed), 0);
  // Both passes expect the same end points and length, so the join has to turn a later piece round
  // by itself when its far end is the one that meets.
  for (QZ_tag_t arc : {p.arc, reversed}) {
    const QZ_tag_t pieces[] = {p.first, arc, p.last};
    QZ_tag_t joined = 0;
    QZ_INTERVAL_t iv{};
    ASSERT_EQ(QZ_BCURVE_join(3, pieces, &joined, &iv), 0);
    EXPECT_EQ(ClassOf(joined), QZ_CLASS_bcurve);
    EXPECT_NEAR(iv.value[0], 0, 1e-12);
    EXPECT_LT(Gap(Eval(joined, iv.value[0]), V(-5, 5, 0)), 1e-9);
    EXPECT_LT(Gap(Eval(joined, iv.value[1]), V(1.5, 5, 6.5)), 1e-9);
    double length = 0;
    ASSERT_EQ(QZ_CURVE_find_length(joined, &iv, &length), 0);
    // Two straight pieces of 5 and a quarter of a circle of radius 1.5: 10 + 2.356 = 12.356. A
    // piece dropped or run twice would show here even with the end points right.
    EXPECT_NEAR(length, 10 + 1.5 * kPi / 2, 1e-6);
    // The middle of the arc is on the joined curve.
    double t = 0;
    // Halfway round the arc, at 45 degrees, the point is about (1.061, 5, 0.439). Only the return
    // code is checked, since the parameter there depends on how the join spaces its pieces.
    const QZ_VECTOR_t mid = V(1.5 * std::sin(kPi / 4), 5, 1.5 - 1.5 * std::cos(kPi / 4));
    EXPECT_EQ(QZ_CURVE_parameterise_vector(joined, &mid, &t), 0);
  }
}

TEST(CurveJoin, RefusesPiecesThatDoNotFollowOnAndOtherClasses) {
  Path p;
  QZ_tag_t joined = 0;
  // The first piece ends at (0, 5, 0) and the last starts at (1.5, 5, 1.5), about 2.12 apart, far
  // beyond any rounding.
  const QZ_tag_t gap[] = {p.first, p.last};
  EXPECT_EQ(QZ_BCURVE_join(2, gap, &joined, nullptr), QZ_ERROR_not_connected);
  // The arc meets the first piece's start only when taken first: order counts.
  const QZ_tag_t backwards[] = {p.arc, p.first};
  // The arc, taken first, ends at (1.5, 5, 1.5), and neither end of the straight piece is there.
  // The shared point (0, 5, 0) is the arc's start, and the leading piece is not turned round to
  // reach it.
  EXPECT_EQ(QZ_BCURVE_join(2, backwards, &joined, nullptr), QZ_ERROR_not_connected);
  // The line starts just where the first piece ends, so its class is the sole ground for refusing
  // it.
  const QZ_tag_t line[] = {p.first, kbt::Line(0, 5, 0, 1, 0, 0)};
  EXPECT_EQ(QZ_BCURVE_join(2, line, &joined, nullptr), QZ_ERROR_wrong_class);
  const QZ_tag_t dead[] = {p.first, 999};
  EXPECT_EQ(QZ_BCURVE_join(2, dead, &joined, nullptr), QZ_ERROR_not_an_entity);
  EXPECT_EQ(QZ_BCURVE_join(0, gap, &joined, nullptr), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_BCURVE_join(1, gap, nullptr, nullptr), QZ_ERROR_bad_argument);
  // One piece is its own join.
  ASSERT_EQ(QZ_BCURVE_join(1, gap, &joined, nullptr), 0);
  // The straight piece covers parameters 0 to 5 at unit speed, so 5 is its far end: (-5, 5, 0)
  // moved 5 along x.
  EXPECT_LT(Gap(Eval(joined, 5), V(0, 5, 0)), 1e-9);
}

TEST(TrimmedCurve, KeepsItsBasisAndInterval) {
  QZ_CIRCLE_sf_t c{{V(1, 2, 3), V(0, 0, 1), V(1, 0, 0)}, 2};
  QZ_tag_t circle = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&c, &circle), 0);
  QZ_TRCURVE_sf_t sf{};
  sf.basis_curve = circle;
  sf.parm_1 = 0.5;
  sf.parm_2 = 2.0;
  QZ_tag_t tr = 0;
  ASSERT_EQ(QZ_TRCURVE_create(&sf, &tr), 0);
  EXPECT_EQ(ClassOf(tr), QZ_CLASS_trcurve);
  QZ_INTERVAL_t iv{};
  ASSERT_EQ(QZ_CURVE_ask_interval(tr, &iv), 0);
  EXPECT_NEAR(iv.value[0], 0.5, 1e-12);
  EXPECT_NEAR(iv.value[1], 2.0, 1e-12);
  // The trimmed curve keeps its basis's parameters: 1.0 means the same point on both, not a
  // fraction of the trimmed part.
  EXPECT_LT(Gap(Eval(tr, 1.0), Eval(circle, 1.0)), 1e-12);

  QZ_TRCURVE_sf_t back{};
  ASSERT_EQ(QZ_TRCURVE_ask(tr, &back), 0);
  EXPECT_EQ(ClassOf(back.basis_curve), QZ_CLASS_circle);
  EXPECT_NE(back.basis_curve, circle);  // a copy, free for the caller
  EXPECT_NEAR(back.parm_1, 0.5, 1e-12);
  EXPECT_NEAR(back.parm_2, 2.0, 1e-12);
  // The end points were left zero in the form given to the create call, so these are worked out
  // from the parameters. At 0.5 on the circle of radius 2 about (1, 2, 3) that is about (2.755,
  // 2.959, 3).
  EXPECT_LT(Gap(back.point_1, V(1 + 2 * std::cos(0.5), 2 + 2 * std::sin(0.5), 3)), 1e-12);
  EXPECT_LT(Gap(back.point_2, V(1 + 2 * std::cos(2.0), 2 + 2 * std::sin(2.0), 3)), 1e-12);
  QZ_CIRCLE_sf_t not_a_circle{};
  // The class is that of the trimmed curve itself: being cut from a circle does not let it be
  // asked as one.
  EXPECT_EQ(QZ_CIRCLE_ask(tr, &not_a_circle), QZ_ERROR_wrong_class);

  // Copies stay trimmed curves.
  QZ_tag_t copy = 0;
  ASSERT_EQ(QZ_ENTITY_copy(tr, &copy), 0);
  EXPECT_EQ(ClassOf(copy), QZ_CLASS_trcurve);
  EXPECT_EQ(QZ_TRCURVE_ask(circle, &back), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_TRCURVE_ask(999, &back), QZ_ERROR_not_an_entity);
}

TEST(TrimmedCurve, RefusesBadIntervalsAndBases) {
  // Degree 1 with knots 0 and 1, each doubled, so the basis exists over [0, 1] only. That bound is
  // what the 1.5 case oversteps; a circle or line would not set such a limit.
  const QZ_tag_t b = kbt::BCurve(1, {0, 0, 0, 1, 0, 0}, {0, 1}, {2, 2});
  struct Case {
    QZ_tag_t basis;
    double p1, p2;
    QZ_error_t code;
  } cases[] = {
      {b, 0.2, 0.8, 0},
      {b, 0.2, 1.5, QZ_ERROR_bad_argument},     // beyond a bounded basis
      {b, 0.8, 0.2, QZ_ERROR_bad_argument},     // not increasing
      {b, kNaN, 0.5, QZ_ERROR_bad_argument},
      {999, 0, 1, QZ_ERROR_not_an_entity},
      {kfix::MakeBox(), 0, 1, QZ_ERROR_wrong_class},
  };
  for (const Case &c : cases) {
    QZ_TRCURVE_sf_t sf{};
    sf.basis_curve = c.basis;
    sf.parm_1 = c.p1;
    sf.parm_2 = c.p2;
    QZ_tag_t tr = 0;
    EXPECT_EQ(QZ_TRCURVE_create(&sf, &tr), c.code) << c.p1 << " " << c.p2;
    if (c.code == 0) {
      // The tag is copied into the form first, so tr can serve again as the output of the next
      // call.
      sf.basis_curve = tr;  // a trimmed curve is no basis
      EXPECT_EQ(QZ_TRCURVE_create(&sf, &tr), QZ_ERROR_wrong_class);
    }
  }
}

QZ_tag_t PlaneAtZ(double z) {
  // With the origin on the z axis and x as reference direction, the plane's u and v are the
  // model's x and y. The uv rectangles of the sheet tests rely on this for their expected boxes.
  QZ_PLANE_sf_t sf{{V(0, 0, z), V(0, 0, 1), V(1, 0, 0)}};
  QZ_tag_t plane = 0;
  EXPECT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  return plane;
}

QZ_range_o_t Bound(double bound) {
  QZ_range_o_t o{};
  o.o_t_version = 3;
  o.opt_level = QZ_range_opt_minimum_c;
  o.result_kind = QZ_range_report_entities_c;
  // A bound of zero or less means no limit, which is how the loop over bounds asks for an
  // unlimited search.
  o.bound_type = bound > 0 ? QZ_range_bound_upper_c : QZ_range_bound_none_c;
  o.bound = bound;
  return o;
}

TEST(GeomRangeArray, FindsTheNearestWithinTheBound) {
  const QZ_tag_t planes[] = {PlaneAtZ(0), PlaneAtZ(5)};
  const QZ_VECTOR_t at = V(1, 2, 3);
  // The point at z = 3 is 3 from the plane at 0 and 2 from the plane at 5. No bound and 2.5 must
  // therefore both give the second plane, and 1.5 must give none.
  for (double bound : {0.0, 2.5, 1.5}) {
    const QZ_range_o_t o = Bound(bound);
    QZ_range_r_t r{};
    // Finding nothing within the bound is an ordinary outcome: the call still returns 0 and the
    // result field tells the two apart.
    ASSERT_EQ(QZ_GEOM_range_array_vector(2, planes, &at, &o, &r), 0);
    if (bound == 1.5) {
      EXPECT_EQ(r.result, QZ_range_result_not_found_c);
      continue;
    }
    EXPECT_EQ(r.result, QZ_range_result_found_c);
    EXPECT_NEAR(r.distance, 2, 1e-12);
    EXPECT_EQ(r.end[0].entity, planes[1]);
    EXPECT_LT(Gap(r.end[0].vector, V(1, 2, 5)), 1e-12);
  }

  // A point against lines, and a line against points: the parameter on the line either way.
  QZ_POINT_sf_t psf{V(3, 1, 0)};
  QZ_tag_t point = 0;
  ASSERT_EQ(QZ_POINT_create(&psf, &point), 0);
  // From (3, 1, 0) the line at y = 4 is 3 away and the one at y = 0 is 1 away, so the second must
  // win. Listing the nearer one last catches a search that stops at the first.
  const QZ_tag_t lines[] = {kbt::Line(0, 4, 0, 1, 0, 0), kbt::Line(0, 0, 0, 1, 0, 0)};
  QZ_range_r_t r{};
  ASSERT_EQ(QZ_GEOM_range_array(2, lines, point, nullptr, &r), 0);
  EXPECT_EQ(r.result, QZ_range_result_found_c);
  EXPECT_EQ(r.end[0].entity, lines[1]);
  EXPECT_NEAR(r.end[0].parameters[0], 3, 1e-9);
  EXPECT_EQ(r.end[1].entity, point);
  EXPECT_NEAR(r.distance, 1, 1e-12);
  // End 0 belongs to the array and end 1 to the single geometry, so with the roles swapped the
  // line's parameter moves to end 1.
  ASSERT_EQ(QZ_GEOM_range_array(1, &point, lines[0], nullptr, &r), 0);
  EXPECT_EQ(r.end[0].entity, point);
  EXPECT_NEAR(r.end[1].parameters[0], 3, 1e-9);
  EXPECT_NEAR(r.distance, 3, 1e-12);

  const QZ_VECTOR_t nan = V(kNaN, 0, 0);
  EXPECT_EQ(QZ_GEOM_range_array_vector(2, planes, &nan, nullptr, &r), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_GEOM_range_array_vector(0, planes, &at, nullptr, &r), QZ_ERROR_bad_argument);
  const QZ_tag_t dead[] = {planes[0], 999};
  EXPECT_EQ(QZ_GEOM_range_array_vector(2, dead, &at, nullptr, &r), QZ_ERROR_not_an_entity);
  EXPECT_EQ(QZ_GEOM_range_array(2, planes, 999, nullptr, &r), QZ_ERROR_not_an_entity);
}

TEST(SurfFaces, AnAttachedSurfaceHasItsFaceAFreeOneNone) {
  const QZ_tag_t box = kfix::MakeBox();
  for (QZ_tag_t face : kfix::Ask(QZ_BODY_ask_faces, box)) {
    QZ_tag_t surf = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
    EXPECT_EQ(kfix::Ask(QZ_SURF_ask_faces, surf), std::vector<QZ_tag_t>{face});
  }
  EXPECT_TRUE(kfix::Ask(QZ_SURF_ask_faces, PlaneAtZ(0)).empty());
  int n = 0;
  EXPECT_EQ(QZ_SURF_ask_faces(999, &n, nullptr), QZ_ERROR_not_an_entity);
  EXPECT_EQ(QZ_SURF_ask_faces(kbt::Line(0, 0, 0, 1, 0, 0), &n, nullptr), QZ_ERROR_wrong_class);
}

// A straight SP-curve on the surface from (u0, v0) to (u1, v1) over [0, 1].
QZ_tag_t UvSegment(QZ_tag_t surf, double u0, double v0, double u1, double v1) {
  // The curve's poles hold (u, v, 0): they are surface parameters, not model points, so the same
  // numbers mean different places on different surfaces.
  QZ_SPCURVE_sf_t sf{surf, kbt::BCurve(1, {u0, v0, 0, u1, v1, 0}, {0, 1}, {2, 2})};
  QZ_tag_t sp = 0;
  EXPECT_EQ(QZ_SPCURVE_create(&sf, &sp), 0);
  return sp;
}

// The uv rectangle's sides, anticlockwise from (u0, v0) (clockwise when reversed).
std::vector<QZ_tag_t> UvRectangle(QZ_tag_t surf, double u0, double v0, double u1, double v1, bool reversed = false) {
  // Each side starts where the one before ends and the last returns to (u0, v0). Dropping one
  // leaves an open loop, which the refusal test uses.
  std::vector<QZ_tag_t> sides = {UvSegment(surf, u0, v0, u1, v0), UvSegment(surf, u1, v0, u1, v1),
                                 UvSegment(surf, u1, v1, u0, v1), UvSegment(surf, u0, v1, u0, v0)};
  if (reversed)
    sides = {UvSegment(surf, u0, v0, u0, v1), UvSegment(surf, u0, v1, u1, v1), UvSegment(surf, u1, v1, u1, v0),
             UvSegment(surf, u1, v0, u0, v0)};
  return sides;
}

// Bad arguments show in code, while bounds that are acceptable as arguments but enclose no face
// show in status with code 0. Callers need to look at both before using body.
struct Trimmed {
  QZ_error_t code = 0;
  int status = 0;
  QZ_tag_t body = 0;
};
Trimmed Trim(QZ_tag_t surf, const std::vector<QZ_tag_t> &bounds, double tolerance = 1e-8) {
  // Each bound is used over [0, 1], so curves passed here must be parameterised that way, as
  // UvSegment's are. Other intervals need a direct call.
  std::vector<QZ_INTERVAL_t> ivs(bounds.size(), QZ_INTERVAL_t{{0, 1}});
  Trimmed t;
  t.code = QZ_SURF_make_sheet_trimmed(surf, static_cast<int>(bounds.size()), bounds.data(), ivs.data(), tolerance,
                                      &t.body, &t.status);
  return t;
}

TEST(SheetTrimmed, FacesBoundedByCurvesOnPlanesAndCylinders) {
  const QZ_tag_t plane = PlaneAtZ(2);
  Trimmed t = Trim(plane, UvRectangle(plane, 0, 0, 4, 3));
  ASSERT_EQ(t.code, 0);
  ASSERT_EQ(t.status, QZ_SURF_trim_ok_c);
  EXPECT_EQ(kfix::TypeOf(t.body), QZ_BODY_type_sheet_c);
  kfix::ExpectValid(t.body);
  ASSERT_EQ(kfix::Ask(QZ_BODY_ask_faces, t.body).size(), 1u);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, t.body).size(), 4u);
  EXPECT_NEAR(kbt::Area(t.body), 12, 1e-9);
  const QZ_BOX_t box = ktest::Box(t.body);
  // The box lists the three minima, then the three maxima: index 2 is the lowest z and index 3 the
  // highest x.
  EXPECT_NEAR(box.coord[2], 2, 1e-6);
  EXPECT_NEAR(box.coord[3], 4, 1e-6);

  // A hole given either way round, the outer loop after it.
  std::vector<QZ_tag_t> bounds = UvRectangle(plane, 1, 1, 2, 2, true);
  // The eight curves go in as one flat list with no mark between the loops, so the call must find
  // where one closes and which is the outer. The area is 12 - 1 = 11; two separate filled loops
  // would give 13.
  for (QZ_tag_t b : UvRectangle(plane, 0, 0, 4, 3)) bounds.push_back(b);
  t = Trim(plane, bounds);
  ASSERT_EQ(t.status, QZ_SURF_trim_ok_c);
  EXPECT_NEAR(kbt::Area(t.body), 11, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_loops, t.body).size(), 2u);

  // A quarter of a cylinder of radius 2, 5 long: u over [0, pi/2], v over [0, 5].
  QZ_CYL_sf_t csf{{V(0, 0, 0), V(0, 0, 1), V(1, 0, 0)}, 2};
  QZ_tag_t cyl = 0;
  ASSERT_EQ(QZ_CYL_create(&csf, &cyl), 0);
  t = Trim(cyl, UvRectangle(cyl, 0, 0, kPi / 2, 5));
  ASSERT_EQ(t.status, QZ_SURF_trim_ok_c);
  kfix::ExpectValid(t.body);
  // Radius times angle times length: 2 * pi/2 * 5 = 5 pi.
  EXPECT_NEAR(kbt::Area(t.body), 5 * kPi, 1e-6);
}

// Bounds whose loop runs clockwise on the surface: the quarter cylinder of radius 4, 10 long, from
// SP-curves given clockwise and from lines and circles started at either line, with the surface's
// seam at the quarter's edge or away from it: one valid face of area 20 pi each time.
TEST(SheetTrimmed, ALoopGivenClockwiseBoundsTheSameFace) {
  const auto circle = [](double z) {
    QZ_CIRCLE_sf_t c{{V(0, 0, z), V(0, 0, 1), V(1, 0, 0)}, 4};
    QZ_tag_t t = 0;
    EXPECT_EQ(QZ_CIRCLE_create(&c, &t), 0);
    return t;
  };
  const auto line = [](double x, double y) {
    QZ_LINE_sf_t l{{V(x, y, 0), V(0, 0, 1)}};
    QZ_tag_t t = 0;
    EXPECT_EQ(QZ_LINE_create(&l, &t), 0);
    return t;
  };
  // The first reference direction puts u = 0 on the line at (4, 0), an edge of the quarter. The
  // second puts it at -y, so the same quarter spans u from pi/2 to pi, clear of the seam.
  for (const QZ_VECTOR_t seam : {V(1, 0, 0), V(0, -1, 0)}) {
    QZ_CYL_sf_t csf{{V(0, 0, 0), V(0, 0, 1), seam}, 4};
    QZ_tag_t cyl = 0;
    ASSERT_EQ(QZ_CYL_create(&csf, &cyl), 0);
    const QZ_tag_t atY = line(0, 4), atX = line(4, 0), low = circle(0), high = circle(10);
    const QZ_INTERVAL_t along{{0, 10}}, quarter{{0, kPi / 2}};
    struct Row {
      const char *what;
      std::vector<QZ_tag_t> bounds;
      std::vector<QZ_INTERVAL_t> intervals;
    };
    // The curves' own directions do not chain. In the first row the loop goes down atY, back along
    // low, up atX and forward along high, which is clockwise in u and v, so two of the four are
    // run against their direction.
    std::vector<Row> rows = {
        {"from the line at 90 degrees", {atY, low, atX, high}, {along, quarter, along, quarter}},
        {"from the line at 0 degrees", {atX, low, atY, high}, {along, quarter, along, quarter}},
    };
    // These sides are given in uv, and u from 0 to pi/2 is the wanted quarter only while u = 0
    // lies at +x. With the seam at -y they would bound the neighbouring quarter, and the box
    // checks below would fail.
    if (seam.coord[0] == 1) {
      const std::vector<QZ_tag_t> sides = UvRectangle(cyl, 0, 0, kPi / 2, 10, true);
      rows.push_back({"SP-curves clockwise", sides, std::vector<QZ_INTERVAL_t>(4, QZ_INTERVAL_t{{0, 1}})});
    }
    for (const Row &row : rows) {
      SCOPED_TRACE(row.what);
      QZ_tag_t body = 0;
      int status = 0;
      ASSERT_EQ(QZ_SURF_make_sheet_trimmed(cyl, 4, row.bounds.data(), row.intervals.data(), 1e-8, &body, &status), 0);
      ASSERT_EQ(status, QZ_SURF_trim_ok_c);
      kfix::ExpectValid(body);
      EXPECT_NEAR(kbt::Area(body), 20 * kPi, 1e-6);
      // The area alone cannot tell one quarter from another, so the box pins the face to x and y
      // between 0 and 4.
      const QZ_BOX_t box = ktest::Box(body);
      EXPECT_NEAR(box.coord[0], 0, 1e-6);
      EXPECT_NEAR(box.coord[1], 0, 1e-6);
      EXPECT_NEAR(box.coord[3], 4, 1e-6);
      EXPECT_NEAR(box.coord[4], 4, 1e-6);
    }
  }
}

TEST(SheetTrimmed, OpenOrOffSurfaceBoundsMakeNothing) {
  const QZ_tag_t plane = PlaneAtZ(0);
  std::vector<QZ_tag_t> three = UvRectangle(plane, 0, 0, 4, 3);
  three.pop_back();
  Trimmed t = Trim(plane, three);
  // An open loop is reported through the status, not as a failed call, and no body is left behind.
  EXPECT_EQ(t.code, 0);
  EXPECT_EQ(t.status, QZ_SURF_trim_not_closed_c);
  EXPECT_EQ(t.body, 0);
  // A side lifted off the plane.
  std::vector<QZ_tag_t> off = UvRectangle(plane, 0, 0, 4, 3);
  // Raised to z = 1, this side also no longer meets its neighbours. The status expected is still
  // the off-surface one, so that finding takes precedence over the open loop.
  off[0] = kbt::BCurve(1, {0, 0, 1, 4, 0, 1}, {0, 1}, {2, 2});
  t = Trim(plane, off);
  EXPECT_EQ(t.status, QZ_SURF_trim_not_on_surf_c);
  EXPECT_EQ(t.body, 0);
  // Curves lying in the plane serve as well as SP-curves.
  std::vector<QZ_tag_t> lines = {kbt::BCurve(1, {0, 0, 0, 4, 0, 0}, {0, 1}, {2, 2}),
                                 kbt::BCurve(1, {4, 0, 0, 4, 3, 0}, {0, 1}, {2, 2}),
                                 kbt::BCurve(1, {4, 3, 0, 0, 3, 0}, {0, 1}, {2, 2}),
                                 kbt::BCurve(1, {0, 3, 0, 0, 0, 0}, {0, 1}, {2, 2})};
  t = Trim(plane, lines);
  ASSERT_EQ(t.status, QZ_SURF_trim_ok_c);
  EXPECT_NEAR(kbt::Area(t.body), 12, 1e-9);

  EXPECT_EQ(Trim(plane, lines, kNaN).code, QZ_ERROR_bad_argument);
  EXPECT_EQ(Trim(plane, {}).code, QZ_ERROR_bad_argument);
  EXPECT_EQ(Trim(999, lines).code, QZ_ERROR_not_an_entity);
  std::vector<QZ_tag_t> dead = lines;
  dead[1] = 999;
  EXPECT_EQ(Trim(plane, dead).code, QZ_ERROR_not_an_entity);
  // One bad end among four good intervals must be enough for refusal. The call is made directly
  // because Trim fills in its own intervals.
  QZ_INTERVAL_t nan[4] = {{{0, 1}}, {{0, kNaN}}, {{0, 1}}, {{0, 1}}};
  QZ_tag_t body = 0;
  int status = 0;
  EXPECT_EQ(QZ_SURF_make_sheet_trimmed(plane, 4, lines.data(), nan, 1e-8, &body, &status), QZ_ERROR_bad_argument);
}

TEST(CurveNominalState, GoesWithTheBodyAndBackWithMarks) {
  const QZ_tag_t box = kfix::MakeBox();
  int state = 0;
  ASSERT_EQ(QZ_BODY_ask_curve_nmnl_state(box, &state), 0);
  EXPECT_EQ(state, QZ_BODY_curve_nmnl_off_c);
  QZ_tag_t partition = 0, mark = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  // The mark is taken while the state is still off and the box whole, so going back to it must
  // undo both the setting and the cut.
  ASSERT_EQ(QZ_PARTITION_make_pmark(partition, &mark), 0);
  ASSERT_EQ(QZ_BODY_set_curve_nmnl_state(box, QZ_BODY_curve_nmnl_on_c), 0);
  ASSERT_EQ(QZ_BODY_ask_curve_nmnl_state(box, &state), 0);
  EXPECT_EQ(state, QZ_BODY_curve_nmnl_on_c);
  // A copy and a changed body keep it.
  QZ_tag_t copy = 0;
  ASSERT_EQ(QZ_ENTITY_copy(box, &copy), 0);
  ASSERT_EQ(QZ_BODY_ask_curve_nmnl_state(copy, &state), 0);
  EXPECT_EQ(state, QZ_BODY_curve_nmnl_on_c);
  const QZ_tag_t tool = kbt::Block(2, 2, 100, 0, 0, -10);
  ASSERT_EQ(QZ_TEST_boolean(box, 1, &tool, QZ_TEST_subtract_c, 0), 0);
  // The tool is 2 x 2 and longer than the box is high, so it cuts right through: 2 * 2 * 30 = 120
  // of the 6000 goes.
  EXPECT_NEAR(kfix::Volume(box), 6000 - 120, 1e-6);
  ASSERT_EQ(QZ_BODY_ask_curve_nmnl_state(box, &state), 0);
  EXPECT_EQ(state, QZ_BODY_curve_nmnl_on_c);
  // Refusals leave it.
  EXPECT_EQ(QZ_BODY_set_curve_nmnl_state(box, 21202), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_BODY_set_curve_nmnl_state(999, QZ_BODY_curve_nmnl_off_c), QZ_ERROR_not_an_entity);
  EXPECT_EQ(QZ_BODY_ask_curve_nmnl_state(kfix::Ask(QZ_BODY_ask_faces, box)[0], &state), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_BODY_ask_curve_nmnl_state(box, nullptr), QZ_ERROR_bad_argument);
  // The null outputs decline the lists of what changed. The box keeps its tag through the
  // rollback, so it can be asked again directly.
  ASSERT_EQ(QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(QZ_BODY_ask_curve_nmnl_state(box, &state), 0);
  EXPECT_EQ(state, QZ_BODY_curve_nmnl_off_c);
  EXPECT_NEAR(kfix::Volume(box), 6000, 1e-6);
}

}  // namespace

}  // namespace curve_pieces_test
