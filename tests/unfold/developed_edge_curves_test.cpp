// Edges of conical and developed bends laid onto the flat, flat points carried back onto a
// developed surface, and the pieces of their boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <functional>
#include <map>
#include <vector>

#include "base/tw_vectors.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "sheetmetal/map_curves.h"
#include "unfold/developed_edge_curves.h"
#include "unfold/cone_refold.h"
#include "unfold/developed_point_map.h"
#include "unfold/developed_refold.h"
#include "unfold/refolded_boundary.h"
#include "unfold/drs_boundary_unfold.h"
#include "unfold/frame_sequence.h"
#include "sheetmetal/temp_index_attribute.h"
#include "unfold/pair_arrays.h"

namespace developed_edge_curves_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kAlpha = kPi / 6;  // semi-angle of the test cone
constexpr double kT = 1.0, kK = 0.5;

// The development frame of a cone whose neutral apex is the origin and whose generator at
// azimuth 0 runs along +y in the flat z = 0: axis D tilted from y towards -z by the semi-angle,
// e1 the radial direction at azimuth 0, e2 = D x e1 = +x.
const double kD[3] = {0, std::cos(kAlpha), -std::sin(kAlpha)};
const double kE1[3] = {0, std::sin(kAlpha), std::cos(kAlpha)};
const double kE2[3] = {1, 0, 0};

// The point at neutral slant s, azimuth psi, moved n along the normal (n = 0.5: the outer face).
void ConePoint(double s, double psi, double n, double out[3]) {
  const double sa = std::sin(kAlpha), ca = std::cos(kAlpha);
  for (int k = 0; k < 3; ++k) {
    const double r = std::cos(psi) * kE1[k] + std::sin(psi) * kE2[k];
    out[k] = s * (ca * kD[k] + sa * r) + n * (ca * r - sa * kD[k]);
  }
}

// The outer circle of the cone at neutral slant s about the axis, parameter = azimuth.
QZ_tag_t OuterCircle(double s) {
  const double sa = std::sin(kAlpha), ca = std::cos(kAlpha);
  QZ_CIRCLE_sf_t sf{};
  for (int k = 0; k < 3; ++k) {
    sf.basis_set.location.coord[k] = (s * ca - 0.5 * sa) * kD[k];
    sf.basis_set.axis.coord[k] = kD[k];
    sf.basis_set.ref_direction.coord[k] = kE1[k];
  }
  sf.radius = s * sa + 0.5 * ca;
  QZ_tag_t circle = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  return circle;
}

struct Developed {
  PartOutcome outcome;
  int made = 0;
  TWSMUnfoldedCurve curve{};
};

Developed DevelopOnCone(QZ_tag_t edge, QZ_tag_t mapEdge = 0, int allowUnclassified = 0) {
  Developed d;
  const double origin[3] = {0, 0, 0};
  TWSMUnfoldConeEdgeCurveArgs args{.outcome = &d.outcome,
                                   .edge = edge,
                                   .mapEdge = mapEdge,
                                   .axisPoint = {origin[0], origin[1], origin[2]},
                                   .axisDirection = {kD[0], kD[1], kD[2]},
                                   .semiAngle = kAlpha,
                                   .thickness = kT,
                                   .nf = kK,
                                   .spare1 = 0,
                                   .spare2 = 0,
                                   .allowUnclassified = allowUnclassified,
                                   .made = &d.made,
                                   .result = &d.curve};
  d.outcome = TWSMUnfoldConeEdgeCurve(args);
  return d;
}

QZ_class_t ClassOf(QZ_tag_t entity) {
  QZ_class_t klass = 0;
  EXPECT_EQ(QZ_ENTITY_ask_class(entity, &klass), 0);
  return klass;
}

QZ_VECTOR_t At(QZ_tag_t curve, double t) {
  QZ_VECTOR_t p{};
  EXPECT_EQ(QZ_CURVE_eval(curve, t, 0, &p), 0);
  return p;
}

double Norm(const QZ_VECTOR_t &p) { return std::sqrt(p.coord[0] * p.coord[0] + p.coord[1] * p.coord[1] + p.coord[2] * p.coord[2]); }

// A circle of the cone about its axis becomes an arc about the apex image (the origin) with its
// neutral slant distance as radius, open or closed; the closed one through points a third of a
// turn apart, which an interval starting at -pi would otherwise put on top of each other.
struct CircleRow {
  const char *name;
  double t0, t1;
};

class ConeCircle : public ::testing::TestWithParam<CircleRow> {};

TEST_P(ConeCircle, BecomesAnArcAboutTheApexImage) {
  const CircleRow row = GetParam();
  const QZ_tag_t edge = kbt::WireEdge(OuterCircle(30), row.t0, row.t1);
  const Developed d = DevelopOnCone(edge);
  ASSERT_TRUE(d.outcome.Success());
  ASSERT_EQ(d.made, 1);
  ASSERT_EQ(ClassOf(d.curve.curve), QZ_CLASS_circle);
  QZ_CIRCLE_sf_t circle{};
  ASSERT_EQ(QZ_CIRCLE_ask(d.curve.curve, &circle), 0);
  EXPECT_NEAR(circle.radius, 30, 1e-8);
  EXPECT_NEAR(Norm(circle.basis_set.location), 0, 1e-8);
  EXPECT_NEAR(std::fabs(circle.basis_set.axis.coord[2]), 1, 1e-12);
  // The ends develop exactly: the start at the flat angle psi sin(alpha) from +y.
  const QZ_VECTOR_t s = At(d.curve.curve, d.curve.interval[0]);
  const double a = std::sin(kAlpha) * std::fmod(row.t0 + 2 * kPi, 2 * kPi);
  EXPECT_NEAR(s.coord[0], 30 * std::sin(a), 1e-8);
  EXPECT_NEAR(s.coord[1], 30 * std::cos(a), 1e-8);
}

INSTANTIATE_TEST_SUITE_P(Edges, ConeCircle,
                         ::testing::Values(CircleRow{"Open", 0.2, 1.0}, CircleRow{"OpenLate", 1.0, 2.5},
                                           CircleRow{"ClosedFromMinusPi", -kPi, kPi}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ConeEdge, AGeneratorBecomesALineThroughTheApexImage) {
  double a[3], b[3];
  ConePoint(20, 0.7, 0.5, a);
  ConePoint(40, 0.7, 0.5, b);
  const Developed d = DevelopOnCone(kbt::LineEdge(a[0], a[1], a[2], b[0], b[1], b[2]));
  ASSERT_TRUE(d.outcome.Success());
  ASSERT_EQ(d.made, 1);
  ASSERT_EQ(ClassOf(d.curve.curve), QZ_CLASS_line);
  const QZ_VECTOR_t s = At(d.curve.curve, d.curve.interval[0]), e = At(d.curve.curve, d.curve.interval[1]);
  EXPECT_NEAR(Norm(s), 20, 1e-8);
  EXPECT_NEAR(Norm(e), 40, 1e-8);
  // Collinear with the origin: the cross product of the two ends vanishes.
  EXPECT_NEAR(s.coord[0] * e.coord[1] - s.coord[1] * e.coord[0], 0, 1e-7);
  EXPECT_NEAR(std::atan2(e.coord[0], e.coord[1]), 0.7 * std::sin(kAlpha), 1e-9);
}

// An edge of no kind (here by its map-curve attribute) is refused unless unclassified edges may
// pass as B-curves.
TEST(ConeEdge, AnEdgeOfNoKindNeedsLeaveToPass) {
  double a[3], b[3];
  ConePoint(20, 0.3, 0.5, a);
  ConePoint(40, 0.9, 0.5, b);
  const QZ_tag_t edge = kbt::LineEdge(a[0], a[1], a[2], b[0], b[1], b[2]);
  ASSERT_EQ(TWSMPutMapCurveAttribute(edge, 0), 0);
  const Developed refused = DevelopOnCone(edge, edge);
  EXPECT_EQ(refused.outcome.GetStatus(), static_cast<int>(0x80004005));
  EXPECT_EQ(refused.made, 0);
  const Developed passed = DevelopOnCone(edge, edge, -1);
  ASSERT_TRUE(passed.outcome.Success());
  EXPECT_EQ(passed.made, 1);
  EXPECT_EQ(ClassOf(passed.curve.curve), QZ_CLASS_bcurve);
}

TEST(ConeEdge, AMapCurveKindTwoBuildsNothing) {
  double a[3], b[3];
  ConePoint(20, 0.2, 0.5, a);
  ConePoint(40, 0.9, 0.5, b);
  const QZ_tag_t edge = kbt::LineEdge(a[0], a[1], a[2], b[0], b[1], b[2]);
  ASSERT_EQ(TWSMPutMapCurveAttribute(edge, 2), 0);
  const Developed d = DevelopOnCone(edge, edge);
  EXPECT_TRUE(d.outcome.Success());
  EXPECT_EQ(d.made, 0);
}

TEST(ConeEdge, ASampleJustOffItsVertexSnapsOntoIt) {
  const TWPoint3 v0{0, 0, 0}, v1{10, 0, 0};
  struct Row {
    double x, want;
  } rows[] = {{1e-6, 0}, {1e-4, 1e-4}, {10 - 1e-6, 10}, {5, 5}, {1e-12, 1e-12}};
  for (const Row &r : rows) {
    double p[3] = {r.x, 0, 0};
    TWSMSnapSampleToVertex(p, v0, v1);
    EXPECT_DOUBLE_EQ(p[0], r.want) << r.x;
  }
}

// A strip of the flat plane z = 5 with rungs at x = 0, 1, 2, ... between y = 0 and y = 1: its
// frames lay it onto z = 0.
TWFrameSequence RaisedStrip(int mode, int rungs) {
  TWFrameSequence s;
  s.mode = mode;
  for (int i = 0; i < rungs; ++i) s.AddRung(TWPoint3{double(i), 0, 5}, TWPoint3{double(i), 1, 5});
  EXPECT_EQ(s.Build(), 1);
  return s;
}

TEST(FrameSequenceEdge, AClosedCircleGoesThroughItsStartQuarterAndHalf) {
  TWFrameSequence s = RaisedStrip(TWFrameModeHinged, 7);
  QZ_CIRCLE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{3, 0.5, 5}};
  sf.basis_set.axis = QZ_VECTOR_t{{0, 0, 1}};
  sf.basis_set.ref_direction = QZ_VECTOR_t{{1, 0, 0}};
  sf.radius = 0.25;
  QZ_tag_t circle = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  const QZ_tag_t edge = kbt::WireEdge(circle, 1.0, 1.0 + 2 * kPi);
  ASSERT_EQ(TWSMPutMapCurveAttribute(edge, 3), 0);
  int made = 0;
  TWSMUnfoldedCurve c{};
  ASSERT_TRUE(TWSMUnfoldEdgeCurveByFrameSequence(nullptr, edge, edge, &s, &made, &c).Success());
  ASSERT_EQ(made, 1);
  QZ_CIRCLE_sf_t flat{};
  ASSERT_EQ(QZ_CIRCLE_ask(c.curve, &flat), 0);
  EXPECT_NEAR(flat.radius, 0.25, 1e-9);
  EXPECT_NEAR(flat.basis_set.location.coord[0], 3, 1e-9);
  EXPECT_NEAR(flat.basis_set.location.coord[1], 0.5, 1e-9);
  EXPECT_NEAR(flat.basis_set.location.coord[2], 0, 1e-9);
  EXPECT_NEAR(c.interval[1] - c.interval[0], 2 * kPi, 1e-9);
}

TEST(FrameSequenceEdge, AMapCurveKindTwoBuildsNothingAndNoKindGivesACurveThroughSamples) {
  TWFrameSequence s = RaisedStrip(TWFrameModeHinged, 7);
  const QZ_tag_t edge = kbt::LineEdge(0.5, 0.2, 5, 5.5, 0.8, 5);
  int made = 0;
  TWSMUnfoldedCurve c{};
  ASSERT_EQ(TWSMPutMapCurveAttribute(edge, 2), 0);
  EXPECT_TRUE(TWSMUnfoldEdgeCurveByFrameSequence(nullptr, edge, edge, &s, &made, &c).Success());
  EXPECT_EQ(made, 0);
  ASSERT_TRUE(TWSMUnfoldEdgeCurveByFrameSequence(nullptr, edge, 0, &s, &made, &c).Success());
  ASSERT_EQ(made, 1);
  EXPECT_EQ(ClassOf(c.curve), QZ_CLASS_bcurve);
  const QZ_VECTOR_t a = At(c.curve, c.interval[0]), b = At(c.curve, c.interval[1]);
  EXPECT_NEAR(a.coord[0], 0.5, 1e-9);
  EXPECT_NEAR(b.coord[0], 5.5, 1e-9);
  EXPECT_NEAR(b.coord[2], 0, 1e-12);
}

// A straight edge along x = 0 .. 5.4 over a strip whose pieces sit at x = 0, 2, 4, 6 samples at
// x = 0, 0.9, 1.8, 2.7, 3.6, 5.4; only the sample at 3.6 goes through piece 2. That piece's frame
// is moved to lay the sample `gap` beside an earlier developed sample: the one just before it
// (which the kernel's own spline check also catches), or one two back, which only the developed
// curve's rule sees. Samples closer than 1e-8 are one point of the curve; farther ones are two.
struct CloseSampleRow {
  const char *name;
  double onto;  // x of the earlier sample the moved one lands beside
  double gap;
  int points;
};
void PrintTo(const CloseSampleRow &row, std::ostream *os) { *os << row.name; }

class FrameSequenceCloseSamples : public ::testing::TestWithParam<CloseSampleRow> {};

TEST_P(FrameSequenceCloseSamples, SamplesWithinTheLinearToleranceAreOnePoint) {
  const CloseSampleRow &row = GetParam();
  TWFrameSequence s = RaisedStrip(TWFrameModeHinged, 7);
  ASSERT_EQ(s.GetFrameCount(), 4);
  TWTmat moved = TWMathIdentityTmat();
  moved.translation[0] = row.onto - 3.6;
  moved.translation[1] = row.gap;
  s.frames.data[2] = moved;
  const QZ_tag_t edge = kbt::LineEdge(0, 0, 5, 5.4, 0, 5);
  int curve = 0;
  double interval[2] = {0, 0};
  ASSERT_EQ(TWSMDevelopCurveByFrameSequence(edge, &s, &curve, interval), 0);
  QZ_BCURVE_splinewise_t through{};
  ASSERT_EQ(QZ_BCURVE_ask_splinewise(curve, &through), 0);
  EXPECT_EQ(through.n_points, row.points);
  // The curve keeps the first of the two and still runs from the first sample to the last.
  const std::vector<QZ_VECTOR_t> knots(through.points, through.points + through.n_points);
  QZ_BCURVE_splinewise_f(&through);
  ASSERT_GE(knots.size(), 2u);
  EXPECT_NEAR(knots.front().coord[0], 0, 1e-12);
  EXPECT_NEAR(knots.back().coord[0], 5.4, 1e-12);
  const auto kept = std::find_if(knots.begin(), knots.end(),
                                 [&](const QZ_VECTOR_t &p) { return std::fabs(p.coord[0] - row.onto) < 1e-12; });
  ASSERT_NE(kept, knots.end());
  EXPECT_NEAR(kept->coord[1], 0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Gaps, FrameSequenceCloseSamples,
                         ::testing::Values(CloseSampleRow{"BesideTheSampleBefore", 2.7, 5e-9, 5},
                                           CloseSampleRow{"BesideAnEarlierSample", 1.8, 5e-9, 5},
                                           CloseSampleRow{"TwiceTheToleranceBesideTheSampleBefore", 2.7, 2e-8, 6},
                                           CloseSampleRow{"TwiceTheToleranceBesideAnEarlierSample", 1.8, 2e-8, 6}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DevelopedPointMap, APointOnTheStartLineOffEveryPieceGoesThroughFrameZeroUnprojected) {
  const TWFrameSequence formed = RaisedStrip(TWFrameModeHinged, 5);
  TWFrameSequence flat;
  ASSERT_EQ(TWSMBuildFlatStripFromFrameSequence(&formed, &flat), 1);
  // On the line of the first rung, beyond the rails; no surface is given, so a projection could
  // not succeed. It goes to the same place on the formed strip's first rung.
  const TWPoint3 f0 = flat.first.data[0], s0 = flat.second.data[0];
  const TWPoint3 p{f0.x + 3 * (s0.x - f0.x), f0.y + 3 * (s0.y - f0.y), f0.z + 3 * (s0.z - f0.z)};
  TWPoint3 out{};
  int mapped = 0;
  ASSERT_NE(TWSMMapFlatPointOntoDevelopedSurface(p, &formed, &flat, 0, &out, &mapped), 0);
  EXPECT_EQ(mapped, 1);
  EXPECT_NEAR(out.x, 0, 1e-9);
  EXPECT_NEAR(out.y, 3, 1e-9);
  EXPECT_NEAR(out.z, 5, 1e-9);
  // Far off the strip's ends: not carried, and no failure.
  const TWPoint3 far{f0.x - 7, f0.y + 0.5, f0.z};
  ASSERT_NE(TWSMMapFlatPointOntoDevelopedSurface(far, &formed, &flat, 0, &out, &mapped), 0);
  EXPECT_EQ(mapped, 0);
}

// A point on the flat strip's first rail, halfway between two rungs, carried onto a surface that
// stops just short of that rail (as a neutral surface's own edge stands a chord's sag inside the
// strip's rail): the line along the piece's normal passes the surface by, and the surface's
// nearest point stands in when it lies within the point tolerance; farther off, nothing is carried.
TEST(DevelopedPointMap, ARailPointJustOffTheSurfacesEdgeGoesToItsNearestPoint) {
  const TWFrameSequence formed = RaisedStrip(TWFrameModeHinged, 5);
  TWFrameSequence flat;
  ASSERT_EQ(TWSMBuildFlatStripFromFrameSequence(&formed, &flat), 1);
  const TWPoint3 a = flat.first.data[1], b = flat.first.data[2];
  const TWPoint3 p{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
  for (const double inset : {1e-6, 1e-3}) {
    SCOPED_TRACE(inset);
    const QZ_tag_t surface = kbt::BezierPatch(1, 1, 3, {0, inset, 5, 0, 1, 5, 4, inset, 5, 4, 1, 5});
    TWPoint3 out{};
    int mapped = -1;
    ASSERT_NE(TWSMMapFlatPointOntoDevelopedSurface(p, &formed, &flat, surface, &out, &mapped), 0);
    if (inset < tw::kPointTolerance) {
      ASSERT_EQ(mapped, 1);
      EXPECT_NEAR(out.x, 1.5, 1e-12);
      EXPECT_NEAR(out.y, inset, 1e-12);
      EXPECT_NEAR(out.z, 5, 1e-12);
    } else {
      EXPECT_EQ(mapped, 0);
    }
    QZ_tag_t held = surface;
    QZ_ENTITY_delete(1, &held);
  }
}

// Rung j of the flat strip: its rail points 1 apart, and 1 from rung j - 1 (the strip is flat
// already, so its development keeps every distance).
void ExpectUnitRungs(const TWFrameSequence &flat, int rungs) {
  ASSERT_EQ(flat.first.size, rungs);
  ASSERT_EQ(flat.second.size, rungs);
  for (int j = 0; j < rungs; ++j) {
    EXPECT_NEAR(TWDistance(flat.first.data[j], flat.second.data[j]), 1, 1e-9) << j;
    if (j > 0) {
      EXPECT_NEAR(TWDistance(flat.first.data[j], flat.first.data[j - 1]), 1, 1e-9) << j;
    }
  }
}

TEST(DevelopedPointMap, TheFlatStripKeepsOneRailPointPerRungCarriedByItsFrame) {
  const TWFrameSequence hinged = RaisedStrip(TWFrameModeHinged, 5);
  ASSERT_EQ(hinged.GetFrameCount(), 3);
  TWFrameSequence flat1;
  ASSERT_EQ(TWSMBuildFlatStripFromFrameSequence(&hinged, &flat1), 1);
  ExpectUnitRungs(flat1, 5);

  const TWFrameSequence triangles = RaisedStrip(TWFrameModeTriangles, 4);
  TWFrameSequence flat2;
  ASSERT_EQ(TWSMBuildFlatStripFromFrameSequence(&triangles, &flat2), 1);
  EXPECT_EQ(flat2.n, 4);
  ExpectUnitRungs(flat2, 4);
  for (int j = 0; j < 4; ++j) {
    TWTmat frame;
    ASSERT_EQ(triangles.GetFrame(j == 0 ? 0 : 2 * j - 1, &frame), 1);
    const TWPoint3 want = TWMathTransformPoint(frame, triangles.first.data[j]);
    EXPECT_NEAR(TWDistance(flat2.first.data[j], want), 0, 1e-12) << j;
  }
}

// A triangle strip round a quarter of the cylinder of radius 1.5 about the line x = 2, z = 1,
// its rungs 1 long along y, its first rung on z = -0.5 where the cylinder's tangent plane is that
// plane. Triangle 0 is a chord plane, tilted half a step from it; the strip lies off the origin,
// as a bend's neutral strip does in its working frame.
TWFrameSequence QuarterCylinderStrip(int rungs, std::vector<TWPoint3> *onCylinder) {
  TWFrameSequence s;
  s.mode = TWFrameModeTriangles;
  for (int j = 0; j < rungs; ++j) {
    const double a = (kPi / 2) * j / (rungs - 1);
    const TWPoint3 p{2 + 1.5 * std::sin(a), 0, 1 - 1.5 * std::cos(a)};
    s.AddRung(p, TWPoint3{p.x, 1, p.z});
    onCylinder->push_back(p);
  }
  EXPECT_EQ(s.Build(), 1);
  return s;
}

TEST(DevelopedPointMap, TheFlatCopyOfATriangleStripLiesFlatFromItsFirstRungAndMapsBack) {
  constexpr int kRungs = 9;
  std::vector<TWPoint3> formedRungs;
  const TWFrameSequence formed = QuarterCylinderStrip(kRungs, &formedRungs);
  TWFrameSequence flat;
  ASSERT_EQ(TWSMBuildFlatStripFromFrameSequence(&formed, &flat), 1);
  ASSERT_EQ(flat.n, kRungs);
  // Each rung one chord of the step beyond the one before, all on z = -0.5, the first in place.
  const double chord = 2 * 1.5 * std::sin(kPi / 4 / (kRungs - 1));
  for (int j = 0; j < kRungs; ++j) {
    EXPECT_NEAR(flat.first.data[j].x, 2 + j * chord, 1e-12) << j;
    EXPECT_NEAR(flat.first.data[j].y, 0, 1e-12) << j;
    EXPECT_NEAR(flat.first.data[j].z, -0.5, 1e-12) << j;
    EXPECT_NEAR(flat.second.data[j].y, 1, 1e-12) << j;
    EXPECT_NEAR(flat.second.data[j].z, -0.5, 1e-12) << j;
  }
  // A point on a flat rung goes back onto that rung of the formed strip (no surface is given, so
  // only a point on a strip line can be carried).
  for (const int j : {0, 3, kRungs - 1}) {
    const TWPoint3 p{flat.first.data[j].x, 0.25, -0.5};
    TWPoint3 out{};
    int mapped = 0;
    ASSERT_NE(TWSMMapFlatPointOntoDevelopedSurface(p, &formed, &flat, 0, &out, &mapped), 0) << j;
    ASSERT_EQ(mapped, 1) << j;
    EXPECT_NEAR(out.x, formedRungs[j].x, 1e-12) << j;
    EXPECT_NEAR(out.y, 0.25, 1e-12) << j;
    EXPECT_NEAR(out.z, formedRungs[j].z, 1e-12) << j;
  }
}

// Strips whose exact development is known, with their first rail's arc lengths: a quarter of a
// cylinder of radius 1.5 crossed square (a bend's neutral strip), the same cylinder crossed by a
// rail leaning along the rulings (y = 0.3 R (1 - cos a)), and a third of a turn of a cone of
// semi-angle 30 degrees along its circle at slant 3, rulings 1 long. Each is laid out both ways a
// developed bend is: as a strip of triangles between the rulings, and as the surface's tangent
// planes at the rulings hinged where neighbouring planes meet. Given the arcs, every ruling lands
// where the surface develops it (the leaning rail, which develops into a curve, within 1e-9 at 65
// rulings); without them the chords leave the last ruling short by their sag and the tangent
// planes carry it farther out than the arc.
struct DevelopedStrip {
  const char *name;
  std::function<TWPoint3(double a, bool far)> formed;     // a ruling's point at the rail's parameter a
  std::function<TWPoint3(double a, bool far)> developed;  // where the surface develops it
  std::function<TWVector3(double a)> normal;              // the surface's unit normal along the ruling at a
  std::function<double(double a)> speed;                  // the first rail's length per unit of a
  double span;                                           // the rail's parameter runs over 0..span
  double sag;                                            // how far either polygon misses the arcs, at least
  double within;                                         // how near the rulings land
};

// The arc length of the rail between the parameters (Gauss-Legendre over 64 pieces).
double RailArc(const std::function<double(double)> &speed, double a0, double a1) {
  const double x[3] = {-std::sqrt(0.6), 0, std::sqrt(0.6)}, w[3] = {5.0 / 9, 8.0 / 9, 5.0 / 9};
  constexpr int kPieces = 64;
  double sum = 0;
  for (int p = 0; p < kPieces; ++p) {
    const double lo = a0 + (a1 - a0) * p / kPieces, hi = a0 + (a1 - a0) * (p + 1) / kPieces;
    for (int i = 0; i < 3; ++i) {
      const double a = (lo + hi) / 2 + x[i] * (hi - lo) / 2;
      sum += w[i] * speed(a) * (hi - lo) / 2;
    }
  }
  return sum;
}

// The feet of a and b on the line where the planes through p and q (unit normals m and n) meet.
void FeetOnHinge(const TWPoint3 &p, const TWVector3 &m, const TWPoint3 &q, const TWVector3 &n, const TWPoint3 &a,
                 const TWPoint3 &b, TWPoint3 *fa, TWPoint3 *fb) {
  const TWVector3 d = TWUnitVector(TWCross(m, n)), w = TWCross(d, m);
  const TWPoint3 on = p + (TWDot(n, q - p) / TWDot(n, w)) * w;
  *fa = on + TWDot(a - on, d) * d;
  *fb = on + TWDot(b - on, d) * d;
}

TEST(DevelopedStripRungs, GivenTheRailsArcsEveryRungLandsWhereTheSurfaceDevelopsIt) {
  constexpr int kRulings = 65;
  constexpr double R = 1.5, kLean = 0.3, kCone = kPi / 6, kSlant = 3;
  const auto cylinder = [](double lean) {
    return [lean](double a, bool far) {
      return TWPoint3{R * std::sin(a), lean * R * (1 - std::cos(a)) + (far ? 1 : 0), R * std::cos(a)};
    };
  };
  const auto cylinderFlat = [](double lean) {
    return [lean](double a, bool far) { return TWPoint3{R * a, lean * R * (1 - std::cos(a)) + (far ? 1 : 0), 0}; };
  };
  const auto cylinderNormal = [](double a) { return TWVector3{std::sin(a), 0, std::cos(a)}; };
  const auto cylinderSpeed = [](double lean) {
    return [lean](double a) { return R * std::sqrt(1 + lean * lean * std::sin(a) * std::sin(a)); };
  };
  const DevelopedStrip rows[] = {
      {"quarter cylinder", cylinder(0), cylinderFlat(0), cylinderNormal, cylinderSpeed(0), kPi / 2, 3.7e-5, 1e-14},
      {"leaning rail", cylinder(kLean), cylinderFlat(kLean), cylinderNormal, cylinderSpeed(kLean), kPi / 2, 3.7e-5,
       1e-9},
      {"cone",
       [](double a, bool far) {
         const double r = kSlant + (far ? 1 : 0);
         return TWPoint3{r * std::sin(kCone) * std::cos(a), r * std::sin(kCone) * std::sin(a), r * std::cos(kCone)};
       },
       [](double a, bool far) {
         const double r = kSlant + (far ? 1 : 0), t = a * std::sin(kCone);
         return TWPoint3{r * std::cos(t), r * std::sin(t), 0};
       },
       [](double a) {
         return TWVector3{std::cos(kCone) * std::cos(a), std::cos(kCone) * std::sin(a), -std::sin(kCone)};
       },
       [](double) { return kSlant * std::sin(kCone); }, 2 * kPi / 3, 1e-5, 1e-12},
  };
  for (const DevelopedStrip &row : rows) {
    const auto param = [&](int j) { return row.span * j / (kRulings - 1); };
    // The distances from ruling 0 that fix ruling j in the plane: from its first point to both
    // points of ruling j, and from its second point to ruling j's first.
    const auto spans = [](const TWPoint3 &a0, const TWPoint3 &b0, const TWPoint3 &a, const TWPoint3 &b) {
      return std::vector<double>{TWDistance(a0, a), TWDistance(a0, b), TWDistance(b0, a)};
    };
    for (const int mode : {TWFrameModeTriangles, TWFrameModeHinged}) {
      // Ruling j's index among the rungs: the hinged strip has a hinge between every two.
      const int stride = mode == TWFrameModeHinged ? 2 : 1;
      for (const bool arcs : {false, true}) {
        SCOPED_TRACE(std::string(row.name) + (mode == TWFrameModeHinged ? ", hinged" : ", triangles") +
                     (arcs ? ", at the arcs" : ", at the chords"));
        TWFrameSequence formed;
        formed.mode = mode;
        for (int j = 0; j < kRulings; ++j) {
          if (j > 0 && mode == TWFrameModeHinged) {
            TWPoint3 a, b;
            const double p = param(j - 1), q = param(j);
            FeetOnHinge(row.formed(p, false), row.normal(p), row.formed(q, false), row.normal(q), row.formed(p, false),
                        row.formed(p, true), &a, &b);
            formed.AddRung(a, b);
          }
          formed.AddRung(row.formed(param(j), false), row.formed(param(j), true));
          if (arcs && j > 0) formed.firstRailArcs.Add(RailArc(row.speed, param(j - 1), param(j)));
        }
        ASSERT_EQ(formed.Build(), 1);
        TWFrameSequence flat;
        ASSERT_EQ(TWSMBuildFlatStripFromFrameSequence(&formed, &flat), 1);
        ASSERT_EQ(flat.n, stride * (kRulings - 1) + 1);
        const TWPoint3 *A = flat.first.data, *B = flat.second.data;
        const double last = TWDistance(A[0], A[flat.n - 1]);
        const double want = TWDistance(row.developed(0, false), row.developed(row.span, false));
        if (!arcs) {
          if (mode == TWFrameModeTriangles) EXPECT_LT(last - want, -row.sag) << "the chords fall short";
          else EXPECT_GT(last - want, row.sag) << "the tangent planes overshoot";
          continue;
        }
        for (int j = 1; j < kRulings; ++j) {
          const int r = stride * j;
          const std::vector<double> got = spans(A[0], B[0], A[r], B[r]);
          const std::vector<double> exact = spans(row.developed(0, false), row.developed(0, true),
                                                  row.developed(param(j), false), row.developed(param(j), true));
          for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], exact[i], row.within) << "ruling " << j << " span " << i;
          if (mode == TWFrameModeHinged) continue;
          // Both frames beside the rung put it in the same place.
          TWTmat before, after;
          ASSERT_EQ(formed.GetFrame(2 * j - 1, &before), 1);
          if (j + 1 < kRulings) {
            ASSERT_EQ(formed.GetFrame(2 * j, &after), 1);
            for (const TWPoint3 &p : {formed.first.data[j], formed.second.data[j]})
              EXPECT_NEAR(TWDistance(TWMathTransformPoint(before, p), TWMathTransformPoint(after, p)), 0, 1e-12) << j;
          }
        }
      }
    }
  }
}

// A flat half disc on the flat copy of the raised strip, its diameter along the strip, refolded
// onto the strip's plane z = 5: each edge is rebuilt through its carried samples, and only the
// arc's twin is marked as the twin of a circle (kind 3); the straight edge's twin gets no kind.
TEST(DevelopedBoundaryRefold, OnlyACircularFlatEdgeMarksItsTwin) {
  const TWFrameSequence formed = RaisedStrip(TWFrameModeHinged, 7);
  TWFrameSequence flat;
  ASSERT_EQ(TWSMBuildFlatStripFromFrameSequence(&formed, &flat), 1);
  const TWPoint3 f0 = flat.first.data[0];
  ASSERT_NEAR(flat.first.data[6].x - f0.x, 6, 1e-9);
  ASSERT_NEAR(flat.second.data[0].y - f0.y, 1, 1e-9);
  const double cx = f0.x + 3, cy = f0.y + 0.1, z = f0.z;
  QZ_CIRCLE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{cx, cy, z}};
  sf.basis_set.axis = QZ_VECTOR_t{{0, 0, 1}};
  sf.basis_set.ref_direction = QZ_VECTOR_t{{1, 0, 0}};
  sf.radius = 0.8;
  QZ_tag_t circle = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  std::vector<QZ_tag_t> source = {kbt::WireEdge(circle, 0, kPi), kbt::LineEdge(cx - 0.8, cy, z, cx + 0.8, cy, z)};
  const QZ_EDGE_make_wire_body_o_t options{1, QZ_LOGICAL_false, 1e-6};
  QZ_tag_t sheet = 0;
  int n = 0;
  QZ_tag_t *made = nullptr;
  ASSERT_EQ(QZ_EDGE_make_wire_body(2, source.data(), &options, &sheet, &n, &made), 0);
  std::vector<QZ_tag_t> faces(static_cast<std::size_t>(n), 0);
  ASSERT_EQ(QZ_EDGE_make_faces_from_wire(n, made, nullptr, nullptr, faces.data()), 0);
  QZ_MEMORY_free(made);
  ASSERT_EQ(QZ_FACE_attach_surf_fitting(faces[0], QZ_LOGICAL_false, nullptr), 0);
  const QZ_PLANE_sf_t raised{{{{0, 0, 5}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_PLANE_create(&raised, &plane), 0);

  TWTagPairArray none;
  int out = 0;
  ASSERT_TRUE(TWSMRefoldBoundaryOnDevelopedSurface(sheet, &formed, &flat, plane, &none, &out).Success());
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, out);
  ASSERT_EQ(edges.size(), 2u);
  int circles = 0, unmarked = 0;
  for (QZ_tag_t e : edges) {
    const QZ_BOX_t b = ktest::Box(e);
    EXPECT_NEAR(b.coord[2], 5, 1e-6);
    EXPECT_NEAR(b.coord[5], 5, 1e-6);
    int kind = 0;
    const bool marked = TWSMGetMapCurveKind(e, &kind) == 0;
    // The arc reaches 0.8 beyond its diameter; the straight twin stays on it.
    if (b.coord[4] - b.coord[1] > 0.5) {
      EXPECT_TRUE(marked);
      EXPECT_EQ(kind, 3);
      circles += marked && kind == 3;
    } else {
      EXPECT_FALSE(marked) << "kind " << kind;
      unmarked += !marked;
    }
  }
  EXPECT_EQ(circles, 1);
  EXPECT_EQ(unmarked, 1);
}

TEST(DevelopedPointMap, DegenerateTriangles) {
  const TWPoint3 a{0, 0, 0}, b{1, 0, 0}, c{2, 0, 0}, d{0, 1, 0};
  EXPECT_TRUE(TWSMIsDegenerateTriangle(a, a, d));
  EXPECT_TRUE(TWSMIsDegenerateTriangle(a, b, c));
  EXPECT_FALSE(TWSMIsDegenerateTriangle(a, b, d));
}

// A setting whose restore is refused three times is given up (the operation ends and fails);
// one refusal is retried.
TEST(DevelopedBoundary, ARefusedRestoreIsTriedThreeTimesThenGivenUp) {
  int calls = 0, refusals = 0;
  EXPECT_FALSE(TWSMRetryRestore([&] { return ++calls, 1; }, [&] { ++refusals; }));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(refusals, 3);
  calls = refusals = 0;
  EXPECT_TRUE(TWSMRetryRestore([&] { return ++calls == 1 ? 1 : 0; }, [&] { ++refusals; }));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(refusals, 1);
}

// Three collinear edges in a chain: the free ends are its ends whatever the order of the list;
// edges that do not form one chain give none.
TEST(DevelopedBoundary, AChainOfCollinearCurvesEndsAtItsFreeEnds) {
  const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {6, 0, 0}});
  std::vector<QZ_tag_t> all = kfix::Ask(QZ_BODY_ask_edges, wire);
  ASSERT_EQ(all.size(), 3u);
  std::vector<int> edges(all.begin(), all.end()), curves;
  std::vector<QZ_INTERVAL_t> intervals;
  for (int e : edges) {
    QZ_tag_t c = 0;
    QZ_class_t k = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t i;
    QZ_logical_t sense = QZ_LOGICAL_true;
    ASSERT_EQ(QZ_EDGE_ask_geometry(e, QZ_LOGICAL_true, &c, &k, ends, &i, &sense), 0);
    curves.push_back(c);
    intervals.push_back(i);
  }
  double ends[2][3];
  ASSERT_EQ(TWSMGetCurveChainEndPoints({edges[1], edges[0], edges[2]}, {curves[1], curves[0], curves[2]},
                                       {intervals[1], intervals[0], intervals[2]}, ends),
            1);
  const double lo = std::fmin(ends[0][0], ends[1][0]), hi = std::fmax(ends[0][0], ends[1][0]);
  EXPECT_NEAR(lo, 0, 1e-9);
  EXPECT_NEAR(hi, 6, 1e-9);
  EXPECT_EQ(TWSMGetCurveChainEndPoints({edges[0], edges[2]}, {curves[0], curves[2]}, {intervals[0], intervals[2]}, ends),
            0);
}

// The end of a developed curve's interval.
QZ_VECTOR_t CurveEnd(const TWSMDevelopedCurve &d, int end) { return At(d.curve, d.interval.value[end]); }

// Developed curves of a chain of three collinear edges (0 to 1 to 3 to 6 along x) and of a fourth
// edge, as free lines of their own; the table holds the chain's curves out of order.
struct SplitChain {
  std::vector<QZ_tag_t> edges;  // the chain's three edges in order, then the fourth
  std::vector<TWSMDevelopedCurve> table;
  TWTagPairArray pairs;         // {model 100 + i, edges[i]}
};

SplitChain MakeSplitChain(const std::vector<int> &tableOrder) {
  SplitChain c;
  const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {6, 0, 0}, {6, 2, 0}});
  std::vector<QZ_tag_t> sorted = kfix::Ask(QZ_BODY_ask_edges, wire);
  const double from[4] = {0, 1, 3, 6};
  for (int i = 0; i < 4; ++i)
    for (QZ_tag_t e : sorted) {
      double s[3], f[3];
      EXPECT_EQ(TW_EDGE_ask_end_points(e, s, f), 1);
      if (std::fabs(std::fmin(s[0], f[0]) - from[i]) < 1e-9 && (i == 3) == (std::fabs(s[1] - f[1]) > 1e-9))
        c.edges.push_back(e);
    }
  EXPECT_EQ(c.edges.size(), 4u);
  const double to[4] = {1, 3, 6, 6};
  for (int i : tableOrder) {
    const bool across = i == 3;
    const QZ_tag_t line = across ? kbt::Line(6, 0, 0, 0, 1, 0) : kbt::Line(0, 0, 0, 1, 0, 0);
    const QZ_INTERVAL_t interval = across ? QZ_INTERVAL_t{{0, 2}} : QZ_INTERVAL_t{{from[i], to[i]}};
    c.table.push_back(TWSMDevelopedCurve{c.edges[i], line, interval});
  }
  for (int i = 0; i < 4; ++i) c.pairs.Add(100 + i, c.edges[i]);
  return c;
}

// The three pieces become one line from the chain's free end to its other; the member earliest in
// the table keeps its entry and its pair, the two later members' entries and pairs go. A group
// with a member the table lacks, or whose members form no one chain, stays as it is.
TEST(DevelopedBoundary, SplitCollinearPiecesMergeIntoOneLine) {
  SplitChain c = MakeSplitChain({3, 1, 0, 2});
  const std::map<int, std::vector<int>> groups = {{100, {c.edges[0], c.edges[1], c.edges[2]}}, {103, {c.edges[3]}}};
  ASSERT_EQ(TWSMMergeMoldEdgeGroups(groups, &c.table, &c.pairs), 0);
  ASSERT_EQ(c.table.size(), 2u);
  EXPECT_EQ(c.table[0].edge, c.edges[3]);
  EXPECT_EQ(c.table[1].edge, c.edges[1]);
  EXPECT_EQ(ClassOf(c.table[1].curve), QZ_CLASS_line);
  const QZ_VECTOR_t a = CurveEnd(c.table[1], 0), b = CurveEnd(c.table[1], 1);
  EXPECT_NEAR(std::fmin(a.coord[0], b.coord[0]), 0, 1e-9);
  EXPECT_NEAR(std::fmax(a.coord[0], b.coord[0]), 6, 1e-9);
  EXPECT_NEAR(std::fabs(a.coord[1]) + std::fabs(b.coord[1]), 0, 1e-9);
  ASSERT_EQ(c.pairs.size, 2);
  EXPECT_EQ(c.pairs.data[0].first, 101);
  EXPECT_EQ(c.pairs.data[0].second, c.edges[1]);
  EXPECT_EQ(c.pairs.data[1].first, 103);

  struct Row {
    const char *name;
    std::vector<int> tableOrder;
    std::vector<int> group;
  };
  for (const Row &r : {Row{"a member not developed", {0, 1, 3}, {0, 1, 2}}, Row{"no one chain", {0, 2, 3}, {0, 2}}}) {
    SplitChain k = MakeSplitChain(r.tableOrder);
    std::vector<int> members;
    for (int i : r.group) members.push_back(k.edges[static_cast<std::size_t>(i)]);
    const std::vector<TWSMDevelopedCurve> before = k.table;
    ASSERT_EQ(TWSMMergeMoldEdgeGroups({{100, members}}, &k.table, &k.pairs), 0) << r.name;
    ASSERT_EQ(k.table.size(), before.size()) << r.name;
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(k.table[i].edge, before[i].edge) << r.name;
      EXPECT_EQ(k.table[i].curve, before[i].curve) << r.name;
    }
    EXPECT_EQ(k.pairs.size, 4) << r.name;
  }
}

// A boundary of two faces: the edge between them is not developed, so the flat sheet is the
// outline of both, its six edges round the two unit-wide squares' area.
TEST(DevelopedBoundary, AnEdgeBetweenTwoFacesIsNotDeveloped) {
  const TWFrameSequence strip = RaisedStrip(TWFrameModeHinged, 5);
  const kbt::PolygonSheet outline =
      kbt::MakePolygonSheet({{{0.5, 0.1, 5}}, {{1.5, 0.1, 5}}, {{2.5, 0.1, 5}}, {{2.5, 0.9, 5}}, {{1.5, 0.9, 5}}, {{0.5, 0.9, 5}}});
  ASSERT_EQ(QZ_FACE_attach_surf_fitting(outline.face, QZ_LOGICAL_false, nullptr), 0);
  int nEdges = 0, nFaces = 0;
  QZ_tag_t *newEdges = nullptr, *newFaces = nullptr;
  ASSERT_EQ(QZ_BODY_imprint_curve(outline.sheet, kbt::Line(1.5, 0, 5, 0, 1, 0), 0.1, 0.9, &nEdges, &newEdges, &nFaces,
                                  &newFaces),
            0);
  QZ_MEMORY_free(newEdges);
  QZ_MEMORY_free(newFaces);
  ASSERT_EQ(kfix::Ask(QZ_BODY_ask_faces, outline.sheet).size(), 2u);
  TWTagPairArray pairs;
  int flat = 0;
  ASSERT_TRUE(TWSMMakeFlatSheetFromDRSBoundary(nullptr, outline.sheet, &strip, 0, &flat, &pairs).Success());
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, flat);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(kfix::Ask(QZ_FACE_ask_edges, faces[0]).size(), 6u);
  EXPECT_NEAR(kbt::Area(faces[0]), 1.6, 1e-9);
}

// Pairs rebuilt from the index attributes, in ascending edge-tag order: an edge holding a then b
// keeps b, unless another edge holds b alone; then it keeps a.
TEST(DevelopedBoundary, PairsAreRebuiltFromIndexAttributes) {
  const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
  std::vector<QZ_tag_t> e = kfix::Ask(QZ_BODY_ask_edges, wire);
  ASSERT_EQ(e.size(), 3u);
  std::sort(e.begin(), e.end());
  ASSERT_EQ(TWSMPutTemporarySMIndexAttribute(e[0], 101), 0);
  ASSERT_EQ(TWSMPutTemporarySMIndexAttribute(e[0], 102), 0);
  ASSERT_EQ(TWSMPutTemporarySMIndexAttribute(e[1], 201), 0);
  ASSERT_EQ(TWSMPutTemporarySMIndexAttribute(e[1], 202), 0);
  ASSERT_EQ(TWSMPutTemporarySMIndexAttribute(e[2], 202), 0);
  TWTagPairArray pairs;
  pairs.Add(7, 7);
  ASSERT_EQ(TWSMRebuildEdgePairsFromIndexAttributes({e[2], e[1], e[0]}, &pairs), 1);
  ASSERT_EQ(pairs.size, 3);
  EXPECT_EQ(pairs.data[0].first, 102);
  EXPECT_EQ(pairs.data[0].second, e[0]);
  EXPECT_EQ(pairs.data[1].first, 201);
  EXPECT_EQ(pairs.data[1].second, e[1]);
  EXPECT_EQ(pairs.data[2].first, 202);
  EXPECT_EQ(pairs.data[2].second, e[2]);
}

}  // namespace

namespace {

// Four edges whose first two share no vertex are taken fourth, second, third, first; four in a
// chain, or any other count, as they come.
TEST(ConeRefoldEdge, FourEdgesWhoseFirstTwoAreApartAreReordered) {
  const kbt::PolygonSheet square = kbt::MakePolygonSheet({{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}});
  const kbt::PolygonSheet pentagon =
      kbt::MakePolygonSheet({{{0, 0, 0}}, {{2, 0, 0}}, {{3, 1, 0}}, {{1, 2, 0}}, {{-1, 1, 0}}});
  ASSERT_EQ(square.edges.size(), 4u);
  ASSERT_EQ(pentagon.edges.size(), 5u);
  const std::vector<QZ_tag_t> &q = square.edges, &p = pentagon.edges;
  struct Row {
    const char *name;
    std::vector<int> in, out;
  };
  const Row rows[] = {
      {"opposite sides first", {q[0], q[2], q[1], q[3]}, {q[3], q[2], q[1], q[0]}},
      {"a chain", {q[0], q[1], q[2], q[3]}, {q[0], q[1], q[2], q[3]}},
      {"five edges", {p[0], p[2], p[1], p[3], p[4]}, {p[0], p[2], p[1], p[3], p[4]}},
  };
  for (const Row &r : rows) EXPECT_EQ(TWSMConeRefoldEdgeOrder(r.in), r.out) << r.name;
}

// Flat edges of a developed cone sector with its apex image at (0, -20, 0): a radial line stays a
// line, a circle about the apex an arc, any other line or circle a curve on the cone.
TEST(ConeRefoldEdge, FlatEdgesAreClassifiedByTheApex) {
  const TWPoint3 apex{0, -20, 0};
  QZ_CIRCLE_sf_t about{}, beside{};
  about.basis_set = QZ_AXIS2_sf_t{{{0, -20, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  about.radius = 30;
  beside.basis_set = QZ_AXIS2_sf_t{{{5, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  beside.radius = 3;
  QZ_tag_t c1 = 0, c2 = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&about, &c1), 0);
  ASSERT_EQ(QZ_CIRCLE_create(&beside, &c2), 0);
  struct Row {
    const char *name;
    QZ_tag_t edge;
    int flatType, kind;
  } rows[] = {
      {"radial line", kbt::LineEdge(0, 0, 0, 0, 20, 0), 1, 1},
      {"slanted line", kbt::LineEdge(0, 0, 0, 10, 20, 0), 1, 5},
      {"circle about the apex", kbt::WireEdge(c1, 1.0, 2.0), 3, 3},
      {"other circle", kbt::WireEdge(c2, 0.5, 1.5), 3, 5},
  };
  for (const Row &r : rows) {
    int flatType = 0, kind = 0;
    ASSERT_NE(TWSMClassifyEdgeForCone(r.edge, apex, &flatType, &kind), 0) << r.name;
    EXPECT_EQ(flatType, r.flatType) << r.name;
    EXPECT_EQ(kind, r.kind) << r.name;
  }
}

// Samples that cannot be carried are left out: the curve on the plane z = 0 runs through the rest.
TEST(ConeRefoldEdge, SamplesOffTheSurfaceAreLeftOut) {
  QZ_PLANE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  const QZ_tag_t edge = kbt::LineEdge(0, 0, 0, 10, 0, 0);
  int calls = 0, left = 0;
  const TWSMFlatPointCarrier carry = [&](const TWPoint3 &in, TWPoint3 *out) {
    ++calls;
    *out = {in.x, in.y, 0};
    if (in.x > 8.5) return ++left, 0;
    return 1;
  };
  TWPoint3 start{}, end{};
  double interval[2];
  int curve = 0;
  ASSERT_EQ(TWSMRefoldCurveOnSurfaceBySamples(edge, plane, carry, &start, &end, &curve, interval), 0);
  EXPECT_GT(left, 0);
  const QZ_VECTOR_t a = At(curve, interval[0]), b = At(curve, interval[1]);
  EXPECT_NEAR(a.coord[0], 0, 1e-9);
  EXPECT_LE(b.coord[0], 8.5);
  EXPECT_GT(b.coord[0], 5);
}

}  // namespace

}  // namespace developed_edge_curves_test
