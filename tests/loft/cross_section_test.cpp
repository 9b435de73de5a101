// Loft cross sections built from picked edges and from bodies: the set's records and indexes,
// the sheet of the faces a closed loop encloses (with the model left unmarked), open chains as
// wires, free seams, a new start on a circle, the centre, normal, length and ray of planar
// sections, and the twist check of consecutive square sections.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "loft_wires.h"
#include "kernelaccess/face_normals.h"
#include "loft/cross_section.h"
#include "loft/position_queries.h"
#include "loft/wire_edges.h"
#include "math/status_codes.h"
#include "math/tolerances.h"
#include "moniker/material_services.h"
#include "moniker/moniker_table.h"
#include "moniker/sm_attribute_defs.h"

namespace cross_section_test {

namespace {

using kbt::Block;
using kbt::FaceAt;

QZ_tag_t Circle(double r, double cx, double cy, double cz) {
  QZ_CIRCLE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{cx, cy, cz}};
  sf.basis_set.axis = QZ_VECTOR_t{{0, 0, 1}};
  sf.basis_set.ref_direction = QZ_VECTOR_t{{1, 0, 0}};
  sf.radius = r;
  QZ_tag_t c = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &c), 0);
  return c;
}

QZ_tag_t BodyOf(QZ_tag_t edge) {
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_EDGE_ask_body(edge, &body), 0);
  return body;
}

int SquareWire(const std::vector<std::array<double, 3>> &points) { return loftwires::PolygonWire(points); }

int MarkCount(int entity) {
  int n = 0;
  QZ_tag_t *attribs = nullptr;
  int total = 0;
  for (int def : {TW_get_mark_attribute_definition(), KrMMonikerTableGetAttribDef()}) {
    EXPECT_EQ(QZ_ENTITY_ask_attribs(entity, def, &n, &attribs), 0);
    total += static_cast<int>(kfix::Take(n, attribs).size());
  }
  return total;
}

TEST(LoftCrossSections, SizeIndexesAndClosedWrap) {
  KrMLoftCrossSections set;
  EXPECT_EQ(set.SetSize(3), 1);
  EXPECT_EQ(set.GetCount(), 3);
  EXPECT_EQ(set.GetSection(-1), set.GetSection(2));
  EXPECT_EQ(set.GetSection(3), nullptr);
  EXPECT_EQ(set.GetSection(-2), nullptr);
  set.closed = 1;
  EXPECT_EQ(set.GetSection(3), set.GetSection(0));
  EXPECT_EQ(set.GetSection(4), nullptr);
  EXPECT_EQ(set.SetSize(0), 1);
  EXPECT_EQ(set.GetCount(), 0);
  EXPECT_EQ(set.GetSection(0), nullptr);
  EXPECT_EQ(set.SetSize(-4), 1);
}

TEST(LoftCrossSection, LoopOfPickedEdgesGivesTheSheetOfTheFacesInside) {
  QZ_tag_t block = Block(100, 50, 20, 0, 0, 0);
  block = kbt::Combine(block, kbt::Rod(10, 5, 0, 0, 20), QZ_boolean_unite_c);
  QZ_tag_t foot = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, block)) {
    QZ_BOX_t b = ktest::Box(e);
    if (std::fabs(b.coord[2] - 20) < 1e-6 && std::fabs(b.coord[5] - 20) < 1e-6 && b.coord[3] - b.coord[0] < 25)
      foot = e;
  }
  ASSERT_NE(foot, 0);
  const size_t facesBefore = kfix::Ask(QZ_BODY_ask_faces, block).size();
  KrMLoftCrossSection s;
  TAG_LIST loop;
  loop.add(foot);
  ASSERT_EQ(s.SetCrossSection(&loop, KrMLoftAnyVersion, 0, false), 0);
  ASSERT_NE(s.sheetBody, 0);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, s.sheetBody).size(), 2u);
  EXPECT_EQ(s.GetUseSheet(), 1);
  EXPECT_EQ(s.GetBody(), s.sheetBody);
  EXPECT_EQ(s.sourceFaces.count(), 2);
  EXPECT_EQ(s.freeSeam, 1);
  EXPECT_EQ(kfix::TypeOf(s.wireBody), QZ_BODY_type_wire_c);
  // The model is as it was: no marks, no tokens, the same faces.
  EXPECT_EQ(MarkCount(foot), 0);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, block)) EXPECT_EQ(MarkCount(f), 0);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, block).size(), facesBefore);

  // An open chain of three edges of the block's side: a wire only.
  KrMLoftCrossSection open;
  const std::vector<QZ_tag_t> side = kfix::Ask(QZ_FACE_ask_edges, FaceAt(block, 0, 50));
  TAG_LIST chain;
  for (int k = 0; k < 3; ++k) chain.add(side[k]);
  ASSERT_EQ(open.SetCrossSection(&chain, KrMLoftAnyVersion, 0, false), 0);
  EXPECT_EQ(open.sheetBody, 0);
  EXPECT_EQ(open.GetUseSheet(), 0);
  EXPECT_EQ(kfix::TypeOf(open.wireBody), QZ_BODY_type_wire_c);
  EXPECT_EQ(open.GetEdgeCount(), 3);

  // One vertex: a point section at it.
  KrMLoftCrossSection point;
  TAG_LIST vertex;
  vertex.add(kfix::Ask(QZ_BODY_ask_vertices, block)[0]);
  ASSERT_EQ(point.SetCrossSection(&vertex, KrMLoftAnyVersion, 0, false), 0);
  EXPECT_EQ(point.pointSection, 1);
  EXPECT_EQ(kfix::TypeOf(point.wireBody), QZ_BODY_type_minimum_c);
  TAG_LIST empty;
  EXPECT_EQ(point.SetCrossSection(&empty, KrMLoftAnyVersion, 0, false), TW_E_FAIL);
  EXPECT_EQ(point.SetCrossSection(nullptr, KrMLoftAnyVersion, 0, false), 0);
}

TEST(LoftCrossSection, FreeSeamsAndANewStartOnACircle) {
  KrMLoftCrossSection circle, arc;
  ASSERT_EQ(circle.SetCrossSectionFromBody(BodyOf(kbt::WireEdge(Circle(10, 0, 0, 0), 0, 2 * tw::kPi)), false,
                                           KrMLoftAnyVersion, KrMLoftAnyVersion),
            0);
  EXPECT_EQ(circle.freeSeam, 1);
  EXPECT_EQ(circle.GetUseSheet(), 1);
  ASSERT_EQ(arc.SetCrossSectionFromBody(BodyOf(kbt::WireEdge(Circle(10, 0, 0, 0), 0, 3.0)), false,
                                        KrMLoftAnyVersion, KrMLoftAnyVersion),
            0);
  EXPECT_EQ(arc.freeSeam, 0);
  EXPECT_EQ(arc.GetUseSheet(), 0);

  // With the seam kept the circle has its old vertex and the new one; without it the old seam is
  // merged away and the new vertex is the circle's only one.
  for (bool keepSeam : {true, false}) {
    KrMLoftCrossSection s;
    ASSERT_EQ(s.SetCrossSectionFromBody(BodyOf(kbt::WireEdge(Circle(10, 0, 0, 0), 0, 2 * tw::kPi)), false,
                                        KrMLoftAnyVersion, KrMLoftAnyVersion),
              0);
    int vertex = 0;
    ASSERT_EQ(s.ImprintPoint(TWPoint3{0, 10, 0}, keepSeam, &vertex, true, false, tw::kLinearTolerance), 0);
    EXPECT_NE(vertex, 0);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_vertices, s.wireBody).size(), keepSeam ? 2u : 1u);
    double at[3];
    ASSERT_EQ(TWGetVertexPoint(vertex, at), 0);
    EXPECT_NEAR(at[1], 10, 1e-9);
  }
}

TEST(LoftCrossSection, SegmentIdOrigin) {
  KrMLoftCrossSection s;
  const int wire = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  ASSERT_EQ(s.SetCrossSectionFromBody(wire, false, KrMLoftAnyVersion, KrMLoftAnyVersion), 0);
  std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, wire);
  for (size_t k = 0; k < edges.size(); ++k) ASSERT_EQ(KrMMNKRSetSegmentId(0, edges[k], 21 + static_cast<int>(k), 0), 0);
  EXPECT_EQ(s.SetOriginFromSegmentId(99, 0), 0);
  EXPECT_EQ(s.SetOriginFromSegmentId(21, 0) + s.SetOriginFromSegmentId(22, 0), 2);
}

TEST(LoftCrossSection, CentreNormalLengthAndRay) {
  KrMLoftCrossSection rect;
  ASSERT_EQ(rect.SetCrossSectionFromBody(kbt::SheetZ(40, 20, 1, 2, 3), true, KrMLoftAnyVersion, KrMLoftAnyVersion), 0);
  TWPoint3 c{};
  ASSERT_EQ(rect.ComputeCentre(&c), 1);
  EXPECT_NEAR(c.x, 1, 1e-9);
  EXPECT_NEAR(c.y, 2, 1e-9);
  EXPECT_NEAR(c.z, 3, 1e-9);
  TWVector3 n{};
  ASSERT_EQ(rect.ComputeNormal(&n), 1);
  EXPECT_NEAR(std::fabs(n.z), 1, 1e-9);
  EXPECT_NEAR(rect.GetLength(), 120, 1e-7);
  EXPECT_EQ(rect.IntersectRay(TWVector3{1, 0, 0}, &c), 0);  // only a free seam is matched by rays

  KrMLoftCrossSection circle;
  ASSERT_EQ(circle.SetCrossSectionFromBody(BodyOf(kbt::WireEdge(Circle(10, 1, 2, 3), 0, 2 * tw::kPi)), false,
                                           KrMLoftAnyVersion, KrMLoftAnyVersion),
            0);
  EXPECT_NEAR(circle.centrePoint.x, 1, 1e-7);
  ASSERT_EQ(circle.ComputeNormal(&circle.normal), 1);
  TWPoint3 hit{};
  ASSERT_EQ(circle.IntersectRay(TWVector3{1, 0, 0}, &hit), 1);
  EXPECT_NEAR(hit.x, 11, 1e-7);
  EXPECT_NEAR(hit.y, 2, 1e-7);
  EXPECT_NEAR(hit.z, 3, 1e-7);
  EXPECT_NEAR(circle.GetLength(), 20 * tw::kPi, 1e-6);
}

TEST(LoftCrossSections, TwistCheckTurnsASquareStartedOpposite) {
  for (bool opposite : {false, true}) {
    KrMLoftCrossSections set;
    ASSERT_EQ(set.SetSize(2), 1);
    const double z[2] = {0, 10};
    for (int i = 0; i < 2; ++i) {
      const int wire = SquareWire({{-10, -10, z[i]}, {10, -10, z[i]}, {10, 10, z[i]}, {-10, 10, z[i]}});
      KrMLoftCrossSection *s = set.GetSection(i);
      ASSERT_EQ(s->SetCrossSectionFromBody(wire, false, KrMLoftAnyVersion, KrMLoftAnyVersion), 0);
      const double corner = i == 1 && opposite ? 10 : -10;
      ASSERT_EQ(s->PlaceStartVertex(TWPoint3{corner, corner, z[i]}, true), 1);
      ASSERT_EQ(s->OrientFromStartVertex(), 1);
    }
    ASSERT_EQ(set.OrientSections(true), 1);
    EXPECT_EQ(set.GetSection(0)->reversed, 0);
    EXPECT_EQ(set.GetSection(1)->reversed, opposite ? 1 : 0);
  }
}

}  // namespace

namespace {

TEST(LoftSectionHelpers, OrderPlaneSplitAndEndPositions) {
  const int reference[5] = {10, 20, 30, 40, 50};
  const int inOrder[4] = {10, 99, 30, 50}, stepBack[3] = {30, 20, 40};
  EXPECT_EQ(KrMIsOrderBroken(reference, 5, 4, inOrder), 0);
  EXPECT_EQ(KrMIsOrderBroken(reference, 5, 3, stepBack), 1);

  const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
  int keep = 0;
  ASSERT_EQ(KrMGetVertexOnBody(wire, TWPoint3{0, 0, 0}, &keep), 0);
  TAG_LIST front, back;
  KrMSplitVerticesByPlane(keep, TWPoint3{5, 0, 0}, wire, TWVector3{1, 0, 0}, &front, &back);
  EXPECT_EQ(front.count(), 3);  // the kept vertex and the two ahead
  EXPECT_EQ(back.count(), 0);
  front.purge();
  KrMSplitVerticesByPlane(0, TWPoint3{5, 0, 0}, wire, TWVector3{1, 0, 0}, &front, &back);
  EXPECT_EQ(front.count(), 2);
  EXPECT_EQ(back.count(), 1);

  // A fin gives its edge's ends in the edge's sense; a point both ends at itself.
  const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t edge = kfix::Ask(QZ_BODY_ask_edges, block)[0];
  QZ_tag_t fin = 0;
  ASSERT_EQ(QZ_EDGE_ask_first_fin(edge, &fin), 0);
  TWPoint3 a{}, b{}, ea{}, eb{};
  ASSERT_EQ(GetPositionsForGivenEntity(&a, fin, &b, QZ_CLASS_fin), 0);
  ASSERT_EQ(GetPositionsForGivenEntity(&ea, edge, &eb, QZ_CLASS_edge), 0);
  EXPECT_TRUE(TWMathPointsEqual(a, ea) && TWMathPointsEqual(b, eb));
  EXPECT_EQ(GetPositionsForGivenEntity(&a, block, &b, QZ_CLASS_body), TW_E_FAIL);
}

TEST(LoftSectionHelpers, PlaneThroughABodysEdges) {
  KrMFittedPlane plane{};
  ASSERT_EQ(KrMFitPlaneToBodyEdges(kbt::SheetZ(40, 20, 1, 2, 3), &plane), 0);
  EXPECT_NEAR(plane.point.z, 3, 1e-9);
  EXPECT_NEAR(std::fabs(plane.unitNormal.z), 1, 1e-9);
  // A straight wire has no plane of its own.
  EXPECT_EQ(KrMFitPlaneToBodyEdges(kbt::PolylineWire({{0, 0, 0}, {1, 0, 0}}), &plane), 3);
}

TEST(LoftCrossSections, SpineThroughCentresMeasuresDistances) {
  KrMLoftCrossSections set;
  ASSERT_EQ(set.SetSize(3), 1);
  const double z[3] = {0, 10, 40};
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(set.GetSection(i)->SetCrossSectionFromBody(
                  BodyOf(kbt::WireEdge(Circle(10, 0, 0, z[i]), 0, 2 * tw::kPi)), false, KrMLoftAnyVersion,
                  KrMLoftAnyVersion),
              0);
  ASSERT_NE(set.GetSpineCurve(), 0);
  double d = 0;
  ASSERT_EQ(set.GetDistanceAlongSpine(0, 2, &d), 1);
  EXPECT_NEAR(d, 40, 1e-6);
  ASSERT_EQ(set.GetDistanceAlongSpine(1, 2, &d), 1);
  EXPECT_NEAR(d, 30, 1e-6);
  TWDirection3 tangent{};
  double t = 0;
  ASSERT_EQ(set.GetSpineParameter(1, &tangent, &t), 1);
  EXPECT_NEAR(t, 0.25, 1e-9);
  EXPECT_NEAR(tangent.z, 1, 1e-9);
  EXPECT_EQ(set.OrientSpine(), 0);

  // A spine given as a wire of two edges running from the last centre back past the first: the
  // second centre lies before the first along it, so it is turned round, once.
  ASSERT_EQ(set.SetSpineFromWire(kbt::PolylineWire({{0, 0, 45}, {0, 0, 20}, {0, 0, -5}})), 1);
  EXPECT_EQ(set.OrientSpine(), 1);
  EXPECT_EQ(set.OrientSpine(), 0);
  // Along a given spine the sections are met where their planes cross it.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(set.GetSection(i)->ComputeNormal(&set.GetSection(i)->normal), 1);
  ASSERT_EQ(set.GetDistanceAlongSpine(0, 2, &d), 1);
  EXPECT_NEAR(d, 40, 1e-6);
  ASSERT_EQ(set.GetSpineParameter(1, &tangent, &t), 1);
  EXPECT_NEAR(tangent.z, 1, 1e-9);

  // One edge: a copy of its B-curve, from its first vertex to its second.
  const QZ_tag_t line = kbt::PolylineWire({{1, 2, 3}, {4, 6, 3}});
  const int copy = KrMCombineWireEdgesToBCurve(line, 0);
  ASSERT_NE(copy, 0);
  QZ_class_t cls = 0;
  ASSERT_EQ(QZ_ENTITY_ask_class(copy, &cls), 0);
  EXPECT_EQ(cls, QZ_CLASS_bcurve);
  QZ_INTERVAL_t interval{};
  ASSERT_EQ(QZ_CURVE_ask_interval(copy, &interval), 0);
  QZ_VECTOR_t ends[2];
  ASSERT_EQ(QZ_CURVE_eval(copy, interval.value[0], 0, &ends[0]), 0);
  ASSERT_EQ(QZ_CURVE_eval(copy, interval.value[1], 0, &ends[1]), 0);
  EXPECT_NEAR(TWDistance(TWPointFrom(ends[0]), TWPoint3{1, 2, 3}) + TWDistance(TWPointFrom(ends[1]), TWPoint3{4, 6, 3}),
              0, 1e-9);
}

}  // namespace

}  // namespace cross_section_test
