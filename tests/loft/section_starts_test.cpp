// Where loft sections start: imprints near a position, a start at an arc-length distance round a
// circle, the fins head to tail from the start, the seam reference of free-seam sections, and the
// chain query's planarity answer.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "loft_wires.h"
#include "loft/cross_section.h"
#include "loft/fin_chains.h"
#include "loft/position_queries.h"
#include "loft/wire_edges.h"
#include "math/status_codes.h"
#include "math/tolerances.h"

namespace section_starts_test {

namespace {

QZ_tag_t CircleWire(double r, double z) { return loftwires::CircleWire(r, 0, z); }
using loftwires::SquareWire;

TWPoint3 At(int vertex) {
  double xyz[3] = {0, 0, 0};
  EXPECT_EQ(TWGetVertexPoint(vertex, xyz), 0);
  return TWPointFrom(xyz);
}

TEST(LoftSectionStarts, NearestImprintAndStartAtAVertex) {
  KrMLoftCrossSection s;
  ASSERT_EQ(s.SetCrossSectionFromBody(SquareWire(10, 0), false, KrMLoftAnyVersion, KrMLoftAnyVersion), 0);
  // 5e-4 off the bottom edge: the plain imprint finds nothing there, the nearest one lands on it.
  int vertex = 0;
  EXPECT_NE(s.ImprintPoint(TWPoint3{3, -10.0005, 0}, true, &vertex, false, false, 1e-8), 0);
  ASSERT_EQ(s.ImprintNearestPoint(TWPoint3{3, -10.0005, 0}, true, &vertex), 0);
  ASSERT_NE(vertex, 0);
  EXPECT_NEAR(TWDistance(At(vertex), TWPoint3{3, -10, 0}), 0, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_vertices, s.wireBody).size(), 5u);

  // A vertex of another body at a corner: the section's own corner becomes its start.
  const QZ_tag_t other = kbt::PolylineWire({{10, 10, 0}, {20, 10, 0}});
  int corner = 0;
  ASSERT_EQ(KrMGetVertexOnBody(other, TWPoint3{10, 10, 0}, &corner), 0);
  ASSERT_EQ(s.PlaceStartVertexAtVertex(corner, true), 1);
  ASSERT_NE(s.startVertex, 0);
  EXPECT_NE(s.startVertex, corner);
  EXPECT_NEAR(TWDistance(At(s.startVertex), TWPoint3{10, 10, 0}), 0, 1e-9);
}

TEST(LoftSectionStarts, StartAtADistanceRoundACircle) {
  // A quarter of the way round a circle of radius 10 that starts at (10, 0, 0).
  for (bool keepSeam : {false, true}) {
    KrMLoftCrossSection s;
    ASSERT_EQ(s.SetCrossSectionFromBody(CircleWire(10, 0), false, KrMLoftAnyVersion, KrMLoftAnyVersion), 0);
    ASSERT_EQ(s.SetStartAtDistance(5 * tw::kPi, keepSeam), 1);
    EXPECT_NEAR(TWDistance(s.startPoint, TWPoint3{0, 10, 0}), 0, 1e-7);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_vertices, s.wireBody).size(), keepSeam ? 2u : 1u);
  }
}

TEST(LoftSectionStarts, OrderedFinsBeginAtTheStartAndRunHeadToTail) {
  // The top loop of a block picked on the model: a sheet section whose fins lie on the top face.
  const QZ_tag_t block = kbt::Block(20, 20, 10, 0, 0, 0);
  const QZ_tag_t top = kbt::FaceAt(block, 2, 10);
  ASSERT_NE(top, 0);
  TAG_LIST loop;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, top)) loop.add(e);
  KrMLoftCrossSection s;
  ASSERT_EQ(s.SetCrossSection(&loop, KrMLoftAnyVersion, 0, false), 0);
  ASSERT_NE(s.sheetBody, 0);
  ASSERT_EQ(s.PlaceStartVertex(TWPoint3{10, 10, 10}, true), 1);
  std::vector<int> fins;
  ASSERT_EQ(s.GetOrderedFins(true, &fins), TW_OK);
  ASSERT_EQ(fins.size(), 4u);
  for (size_t i = 0; i < fins.size(); ++i) {
    int start = 0, end = 0, nextStart = 0, nextEnd = 0;
    ASSERT_TRUE(KrMFinVertices(fins[i], &start, &end));
    ASSERT_TRUE(KrMFinVertices(fins[(i + 1) % fins.size()], &nextStart, &nextEnd));
    EXPECT_EQ(end, nextStart) << i;
    if (i == 0) { EXPECT_NEAR(TWDistance(At(start), TWPoint3{10, 10, 10}), 0, 1e-9); }
    // Aligned: every edge runs with its fin.
    QZ_logical_t positive = 0;
    ASSERT_EQ(QZ_FIN_is_positive(fins[i], &positive), 0);
    EXPECT_TRUE(positive) << i;
  }
}

TEST(LoftSectionStarts, SeamReferenceOfFreeSeamSections) {
  struct Case {
    bool fixedFirst;  // a square first (fixed), else a circle (free seam)
    int expectedReference;
  };
  for (const Case c : {Case{true, 0}, Case{false, 0}}) {
    KrMLoftCrossSections set;
    ASSERT_EQ(set.SetSize(2), 1);
    ASSERT_EQ(set.GetSection(0)->SetCrossSectionFromBody(c.fixedFirst ? SquareWire(10, 0) : CircleWire(10, 0), false,
                                                         KrMLoftAnyVersion, KrMLoftAnyVersion),
              0);
    ASSERT_EQ(set.GetSection(1)->SetCrossSectionFromBody(CircleWire(5, 10), false, KrMLoftAnyVersion,
                                                         KrMLoftAnyVersion),
              0);
    KrMLoftCrossSection *first = set.GetSection(0);
    if (c.fixedFirst)
      ASSERT_EQ(first->PlaceStartVertex(TWPoint3{10, 10, 0}, true), 1);
    else
      first->startPoint = TWPoint3{10, 0, 0};
    const int *starts = set.GetStartVertices();
    double twist = 1;
    TWDirection3 direction{};
    TWVector3 normal{};
    int reference = 7;
    ASSERT_EQ(set.GetSeamTwistReference(1, starts, &twist, &direction, &normal, &reference), 1);
    EXPECT_EQ(reference, c.expectedReference);
    EXPECT_EQ(twist, 0.0);
    // From the first section's centre to its start: the corner, or the circle's start point.
    const TWVector3 want = c.fixedFirst ? TWVector3{1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 0} : TWVector3{1, 0, 0};
    EXPECT_NEAR(TWLength(TWAsVector(direction) - want), 0, 1e-9);
  }
}

TEST(LoftSectionStarts, ChainQueryAnswersPlanarity) {
  const kbt::PolygonSheet flat = kbt::MakePolygonSheet({{0, 0, 0}, {40, 0, 0}, {40, 20, 0}, {0, 20, 0}});
  TAG_LIST edges;
  for (QZ_tag_t e : flat.edges) edges.add(e);
  EXPECT_EQ(KrMQueryEdgeCurveChain(&edges), 0);
  const QZ_tag_t bent = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 10, 10}});
  TAG_LIST bentEdges;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, bent)) bentEdges.add(e);
  EXPECT_EQ(KrMQueryEdgeCurveChain(&bentEdges), 1);
  TAG_LIST dead;
  dead.add(123456789);
  EXPECT_EQ(KrMQueryEdgeCurveChain(&dead), TW_E_FAIL);
}

}  // namespace

}  // namespace section_starts_test
