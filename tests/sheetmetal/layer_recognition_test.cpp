#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <utility>
#include <vector>

#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/recognition_checks.h"
#include "sheetmetal/recognition_marks.h"
#include "sheetmetal/recognition_pairing.h"
#include "sheetmetal_fixtures.h"

namespace layer_recognition_test {

namespace {

void Drop(QZ_tag_t body) { QZ_ENTITY_delete(1, &body); }

// Puts a straight edge on a B-curve copy of its line, held at a loose precision: an edge the
// repair must give the faces' line again.
void PutOnLooseBCurve(QZ_tag_t edge) {
  QZ_INTERVAL_t interval{};
  QZ_tag_t line = 0;
  QZ_class_t lineClass = 0;
  QZ_VECTOR_t ends[2];
  QZ_logical_t sense = QZ_LOGICAL_true;
  ASSERT_EQ(QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &line, &lineClass, ends, &interval, &sense), 0);
  QZ_tag_t bcurve = 0;
  if (interval.value[0] > interval.value[1]) std::swap(interval.value[0], interval.value[1]);
  QZ_logical_t exact = QZ_LOGICAL_false;
  ASSERT_EQ(QZ_CURVE_make_bcurve(line, &interval, QZ_LOGICAL_true, QZ_LOGICAL_false, 1e-8, &bcurve, &exact), 0);
  const QZ_tag_t edges[1] = {edge}, curves[1] = {bcurve};
  ASSERT_EQ(QZ_TOPOL_detach_geom(1, edges), 0);
  ASSERT_EQ(QZ_EDGE_attach_curves(1, edges, curves), 0);
  int n = 0;
  QZ_tag_t *faults = nullptr;
  ASSERT_EQ(QZ_EDGE_set_precision(edge, 1e-6, &n, &faults), 0);
  QZ_MEMORY_free(faults);
}

bool SameId(const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; }

TWSMID IdOf(int entity) {
  TWSMID id{};
  EXPECT_GE(TWSMGetSMID(entity, &id), 0);
  return id;
}

TWSMID OtherIdOf(int entity) {
  TWSMID id{};
  EXPECT_GE(TWSMGetOtherLayerSMID(entity, &id), 0);
  return id;
}

int LayerOf(int entity) {
  int layer = 0;
  EXPECT_GE(TWSMGetSMLayer(entity, &layer), 0);
  return layer;
}

// A bar 20 long, 1 wide and 1 thick: across its top and bottom the long sides lie 1 apart (layer
// faces of their own at that thickness), the ends 20 apart.
TEST(LayerRecognition, ThinCommonNeighboursMarkOnlyTheFacesWithoutAPartner) {
  const QZ_tag_t bar = smfix::MakePlateSolid(20, 1, 1);
  const QZ_tag_t top = kbt::FaceAt(bar, 2, 1), bottom = kbt::FaceAt(bar, 2, 0);
  const QZ_tag_t ends[2] = {kbt::FaceAt(bar, 0, -10), kbt::FaceAt(bar, 0, 10)};
  const QZ_tag_t sides[2] = {kbt::FaceAt(bar, 1, -0.5), kbt::FaceAt(bar, 1, 0.5)};
  // One end carries another marker first: it gives way to the thickness mark.
  ASSERT_EQ(KrMSMPutAttribute(ends[0], 10002), 0);
  ASSERT_EQ(TWSMMarkThinCommonNeighbours(bar, 1.0, top, bottom), 1);
  for (QZ_tag_t end : ends) {
    EXPECT_EQ(TWSMIsThicknessFaceMarked(end), 1);
    EXPECT_FALSE(KrMSMHasAttributeValue(end, 10002));
  }
  for (QZ_tag_t side : sides) EXPECT_EQ(TWSMIsThicknessFaceMarked(side), 0);
  // Marked again: the mark stays single.
  ASSERT_EQ(TWSMMarkThinCommonNeighbours(bar, 1.0, top, bottom), 1);
  TAG_LIST markers;
  ASSERT_EQ(KrMSMGetAttributes(ends[1], &markers), 0);
  EXPECT_EQ(markers.valid_count(), 1);
  Drop(bar);
}

TEST(LayerRecognition, CompletingAPairTakesTheIdsTheAttributedFaceNames) {
  const QZ_tag_t plate = smfix::MakePlateSolid(20, 10, 1);
  const QZ_tag_t top = kbt::FaceAt(plate, 2, 1), bottom = kbt::FaceAt(plate, 2, 0);
  // Neither attributed: layers 1 and 2 naming each other.
  ASSERT_EQ(TWSMCompleteLayerPair(bottom, top), 0);
  EXPECT_EQ(LayerOf(bottom), 1);
  EXPECT_EQ(LayerOf(top), 2);
  EXPECT_TRUE(SameId(OtherIdOf(bottom), IdOf(top)));
  EXPECT_TRUE(SameId(OtherIdOf(top), IdOf(bottom)));
  // Both attributed: nothing changes.
  const TWSMID before = IdOf(top);
  ASSERT_EQ(TWSMCompleteLayerPair(bottom, top), 0);
  EXPECT_TRUE(SameId(IdOf(top), before));
  // Only one attributed: the bare face becomes the partner it names.
  const TWSMID bottomId = IdOf(bottom), topId = IdOf(top);
  ASSERT_TRUE(TWSMDeleteSMFABAttribute(top));
  ASSERT_EQ(TWSMCompleteLayerPair(bottom, top), 0);
  EXPECT_EQ(LayerOf(top), 2);
  EXPECT_TRUE(SameId(IdOf(top), topId));
  EXPECT_TRUE(SameId(OtherIdOf(top), bottomId));
  Drop(plate);
}

TEST(LayerRecognition, PairingAroundAPairReachesTheFacesOfTheSamePlanes) {
  // A plate whose top is split in two by a shallow groove: both top pieces lie opposite the bottom.
  const QZ_tag_t plate = kbt::Combine(smfix::MakePlateSolid(20, 10, 2), kbt::Block(1, 12, 1, 0, 0, 1.5),
                                      QZ_boolean_subtract_c);
  const QZ_tag_t bottom = kbt::FaceAt(plate, 2, 0);
  const std::vector<QZ_tag_t> tops = kbt::FacesAt(plate, 2, 2);
  ASSERT_EQ(tops.size(), 2u);
  ASSERT_EQ(TWSMPairLayerFacesAroundPair(bottom, tops[0]), 0);
  EXPECT_EQ(LayerOf(bottom), 1);
  for (QZ_tag_t t : tops) {
    EXPECT_EQ(LayerOf(t), 2) << t;
    EXPECT_TRUE(SameId(OtherIdOf(t), IdOf(bottom)));
  }
  // The groove's floor lies 1.5 from the bottom: no partner at the plate's thickness.
  EXPECT_FALSE(TWSMHasSMFaceAttribute(kbt::FaceAt(plate, 2, 1.5), nullptr));
  Drop(plate);
}

// Three edges of one layer against two of the other: the first two pair one to one, the third
// pairs with the first of the shorter list and so takes the first pair's ids.
TEST(LayerRecognition, SurplusBendEdgesPairWithTheFirstOfTheOtherList) {
  const QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  const QZ_tag_t top = kbt::FaceAt(box, 2, 30), bottom = kbt::FaceAt(box, 2, 0);
  const std::vector<QZ_tag_t> upper = kfix::Ask(QZ_FACE_ask_edges, top), lower = kfix::Ask(QZ_FACE_ask_edges, bottom);
  TAG_LIST first, second;
  for (int i = 0; i < 3; ++i) first.add(upper[i]);
  for (int i = 0; i < 2; ++i) second.add(lower[i]);
  ASSERT_EQ(TWSMPairBendFaceLists(&first, &second, 0.5, 2.0, 1.0), 1);
  EXPECT_TRUE(SameId(OtherIdOf(upper[0]), IdOf(lower[0])));
  EXPECT_TRUE(SameId(OtherIdOf(upper[1]), IdOf(lower[1])));
  EXPECT_TRUE(SameId(IdOf(upper[2]), IdOf(upper[0])));
  EXPECT_TRUE(SameId(OtherIdOf(upper[2]), IdOf(lower[0])));
  EXPECT_EQ(LayerOf(upper[2]), 1);
  // The box's edges are convex: outer bends of radius R + T.
  double radius = 0, nf = 0, angle = 0;
  int props = 0, kind = 0;
  ASSERT_NE(TWSMGetBendParams(upper[2], &radius, &nf, &angle, &props, &kind), 0);
  EXPECT_DOUBLE_EQ(radius, 3.0);
  EXPECT_EQ(props, TWSMFABPropOuter);
  Drop(box);
}

TEST(LayerRecognition, EdgeRepairLeavesLinesAndCurvesAloneAndStraightensAnOffCurve) {
  // An edge of a block lies on its faces' line: left alone, its curve kept.
  const QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  const QZ_tag_t edge = kfix::Ask(QZ_BODY_ask_edges, box)[0];
  QZ_tag_t before = 0, after = 0;
  ASSERT_EQ(QZ_EDGE_ask_curve(edge, &before), 0);
  EXPECT_EQ(TWSMRepairLinearEdgeGeometry(edge), 1);
  ASSERT_EQ(QZ_EDGE_ask_curve(edge, &after), 0);
  EXPECT_EQ(after, before);
  // A circular edge of a cylinder: the faces meet in no line, left alone with 1.
  const QZ_tag_t rod = kfix::MakeCylinder(5, 20);
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, rod)) {
    ASSERT_EQ(QZ_EDGE_ask_curve(e, &before), 0);
    EXPECT_EQ(TWSMRepairLinearEdgeGeometry(e), 1);
    ASSERT_EQ(QZ_EDGE_ask_curve(e, &after), 0);
    EXPECT_EQ(after, before);
  }
  // The block's edge on a B-curve with a loose precision: it gets the faces' line.
  ASSERT_NO_FATAL_FAILURE(PutOnLooseBCurve(edge));
  const double volume = kfix::Volume(box);
  EXPECT_EQ(TWSMRepairLinearEdgeGeometry(edge), 1);
  QZ_class_t klass = 0;
  ASSERT_EQ(QZ_EDGE_ask_curve(edge, &after), 0);
  ASSERT_EQ(QZ_ENTITY_ask_class(after, &klass), 0);
  EXPECT_EQ(klass, QZ_CLASS_line);
  EXPECT_NEAR(kfix::Volume(box), volume, 1e-9);
  kfix::ExpectValid(box);
  Drop(box);
  Drop(rod);
}

// The block's edge on a loose B-curve again, the straightening failing after the edge and its
// vertices are detached (the new end points or the line not attached): the repair answers 0 and
// the edge and its vertices have their old curve and points attached again (the edge was left
// detached, with no geometry of its own).
TEST(LayerRecognition, EdgeRepairFailingAfterTheDetachGivesTheOldGeometryBack) {
  for (const char *step : {"QZ_POINT_create", "QZ_VERTEX_attach_points", "QZ_EDGE_attach_curves"}) {
    SCOPED_TRACE(step);
    const QZ_tag_t box = kfix::MakeBox(10, 20, 30);
    const QZ_tag_t edge = kfix::Ask(QZ_BODY_ask_edges, box)[0];
    ASSERT_NO_FATAL_FAILURE(PutOnLooseBCurve(edge));
    QZ_tag_t loose = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(edge, &loose), 0);
    QZ_tag_t vertices[2] = {0, 0};
    ASSERT_EQ(QZ_EDGE_ask_vertices(edge, vertices), 0);
    QZ_tag_t points[2] = {0, 0};
    ASSERT_EQ(QZ_VERTEX_ask_point(vertices[0], &points[0]), 0);
    ASSERT_EQ(QZ_VERTEX_ask_point(vertices[1], &points[1]), 0);
    const double volume = kfix::Volume(box);

    ASSERT_EQ(QZ_TEST_fail_next(step, QZ_ERROR_modelling_failure), 0);
    EXPECT_EQ(TWSMRepairLinearEdgeGeometry(edge), 0);
    ASSERT_EQ(QZ_TEST_clear_failures(), 0);
    QZ_tag_t curve = 0, point = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(edge, &curve), 0);
    EXPECT_EQ(curve, loose);
    QZ_logical_t detached = QZ_LOGICAL_true;
    ASSERT_EQ(QZ_TOPOL_is_detached(edge, &detached), 0);
    EXPECT_FALSE(detached);
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(QZ_VERTEX_ask_point(vertices[i], &point), 0);
      EXPECT_EQ(point, points[i]);
      detached = QZ_LOGICAL_true;
      ASSERT_EQ(QZ_TOPOL_is_detached(vertices[i], &detached), 0);
      EXPECT_FALSE(detached);
    }
    EXPECT_NEAR(kfix::Volume(box), volume, 1e-9);
    kfix::ExpectValid(box);
    Drop(box);
  }
}

TEST(LayerRecognition, BendEdgeTestNeedsTwoAttributedFacesAtEachEndAndACollinearBendEdge) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t mold = smfix::CommonEdge(l.outerFlat1, l.outerBend);
  // No edge of the bracket carries a bend attribute yet.
  EXPECT_EQ(TWSMIsEdgeAtBendEdge(l.body, mold), 0);
  const QZ_tag_t inner = smfix::CommonEdge(l.innerFlat1, l.innerBend);
  int attribute = 0;
  ASSERT_TRUE(TWSMPlaceSMBendAttribute(inner, &attribute).Success());
  EXPECT_EQ(TWSMIsEdgeAtBendEdge(l.body, inner), 1);
  // The outer mold edge lies on another line.
  EXPECT_EQ(TWSMIsEdgeAtBendEdge(l.body, mold), 0);
  Drop(l.body);
}

TEST(LayerRecognition, NearestOpposedFaceOfAPlateAndOfABend) {
  const smfix::LBracket l = smfix::MakeLBracketSolid();
  struct Case {
    QZ_tag_t face, expected;
    double distance;
  };
  for (const Case &c : {Case{l.outerFlat1, l.innerFlat1, 1.0}, Case{l.innerBend, l.outerBend, 1.0},
                        Case{l.end1, 0, 0.0}}) {
    int other = 0;
    double distance = 0;
    const int found = TWSMFindNearestOpposedFace(c.face, &other, &distance);
    EXPECT_EQ(found != 0, c.expected != 0);
    if (c.expected) {
      EXPECT_EQ(other, c.expected);
      EXPECT_NEAR(distance, c.distance, 1e-6);
    }
  }
  Drop(l.body);
}

}  // namespace

}  // namespace layer_recognition_test
