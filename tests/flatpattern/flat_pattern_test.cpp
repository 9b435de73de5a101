/*
 * Develops small sheet-metal parts and checks where the flat lands, which marks and centre lines
 * it carries, and that a failed call leaves the part as it was. Expected sizes are worked out from
 * the part's dimensions, so a wrong bend length or placement shows up as a number. Placement by a
 * reference edge rests on marks set beforehand on the edge and its neighbour at the vertex; those
 * marks are also tested on their own. Kernel failures are injected just before the call under test
 * and cleared after it.
 */
#include "flatpattern/flat_pattern.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "base/debug_switches.h"
#include "diagnostics/test_input_file.h"
#include "flatpattern/centre_line_info.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/flat_pattern_marker.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal_fixtures.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace flat_pattern_test {

namespace {

constexpr double kPi = 3.141592653589793;

// The root point stays at zero from the value initialisation, so a flat laid on this frame by a
// reference edge has its reference vertex at the origin.
TWSMFlatPlacement GlobalXY() {
  TWSMFlatPlacement p{};
  p.normal.z = 1;
  p.u_direction.x = 1;
  return p;
}

// Returns -1 for an edge without the attribute, because 0 is a real marker, the one the reference
// edge itself gets.
int MarkerOf(QZ_tag_t edge) {
  int value = -1;
  return TWSMHasFlatPatternAttribute(edge, &value) ? value : -1;
}

// The face's straight edge lying along y = at, and its vertex at x = fromX: the reference of a
// flat pattern.
struct Reference {
  QZ_tag_t edge = 0, vertex = 0;
};
// Both ends must have y = at within 1e-9; of several such edges the last one wins. The vertex is
// looked up only once an edge is found, so a non-zero vertex implies a non-zero edge and callers
// can test the vertex alone.
Reference ReferenceAlongY(QZ_tag_t face, double at, double fromX) {
  Reference r;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, face)) {
    double s[3], f[3];
    EXPECT_TRUE(TW_EDGE_ask_end_points(e, s, f));
    if (std::fabs(s[1] - at) < 1e-9 && std::fabs(f[1] - at) < 1e-9) r.edge = e;
  }
  QZ_tag_t vertices[2] = {0, 0};
  if (!r.edge || QZ_EDGE_ask_vertices(r.edge, vertices)) return r;
  for (QZ_tag_t v : vertices) {
    QZ_tag_t point = 0;
    QZ_POINT_sf_t sf;
    if (QZ_VERTEX_ask_point(v, &point) == 0 && QZ_POINT_ask(point, &sf) == 0 &&
        std::fabs(sf.position.coord[0] - fromX) < 1e-9)
      r.vertex = v;
  }
  return r;
}

TEST(FlatPatternUnbend, TheAlgorithmFollowsTheVersion) {
  // The rows sit on both sides of each step: 2 gives 1 and 3 gives 2, 12 gives 2 and 13 gives 4.
  // The largest unsigned value would turn into -1 in a signed comparison and drop to selector 1.
  const struct {
    unsigned version, selector;
  } cases[] = {{0, 1}, {2, 1}, {3, 2}, {12, 2}, {13, 4}, {0xFFFFFFFFu, 4}};
  for (const auto &c : cases) EXPECT_EQ(TWSMFlatPatternUnbendSelector(c.version), c.selector) << c.version;
}

TEST(FlatPatternBends, EveryBendFaceOfBothLayersIsListed) {
  const smparts::Tray tray = smparts::MakeTray(0);
  ASSERT_NE(tray.body, 0);
  int32_t *bends = nullptr, count = 0;
  ASSERT_EQ(ZB_api_TWSMGetAllBends(tray.body, &bends, &count), 0);
  // Four bends with a face on each of the two layers make 8.
  EXPECT_EQ(count, 8);
  for (int i = 0; i < count; ++i) EXPECT_TRUE(TWSMHasSMBendAttribute(bends[i], nullptr));
  std::free(bends);
  // A plate has none.
  const smfix::Plate p = smfix::MakePlate();
  TAG_LIST none;
  ASSERT_TRUE(TWSMGetAllBends(p.body, &none));
  EXPECT_EQ(none.valid_count(), 0);
}

TEST(FlatPatternByStationaryEntity, AnAlreadyFlatPartLeftUnplacedIsNotTouched) {
  smfix::LBracket l = smfix::MakeDevelopedLBracket();
  const snap::Part before = snap::Take(l.body);
  const TWSMFlatPlacement placement = GlobalXY();
  int body = l.body, error = 0;
  // The 0 before &error leaves the flat unplaced; the tests below pass 1 there to have it moved
  // onto the frame. The body is already developed, so with 0 there is nothing to do and not even
  // centre line information is added to the bend.
  EXPECT_EQ(TWSMCreateFlatPatternByStationaryEntity(&body, l.outerFlat1, &placement, 0, 85, 0, 0, 0, 0, &error), 0);
  EXPECT_EQ(body, static_cast<int>(l.body));
  EXPECT_EQ(snap::Diff(before, snap::Take(l.body)), "");
  const int bend = l.outerBend;
  EXPECT_EQ(TWSMHasBendCenterLineInfo(&bend), 0);
}

TEST(FlatPatternByStationaryEntity, APlacementFailingAfterTheMoveLeavesThePartAsItWas) {
  smfix::LBracket l = smfix::MakeDevelopedLBracket();
  const snap::Part before = snap::Take(l.body);
  TWSMFlatPlacement placement = GlobalXY();
  placement.root_pt = TWMathMakePoint(5, 5, 5);
  int body = l.body, error = 0;
  // The body is turned onto the frame; measuring it for the shift fails.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_TOPOL_find_box", QZ_ERROR_bad_argument), 0);
  EXPECT_EQ(TWSMCreateFlatPatternByStationaryEntity(&body, l.outerFlat1, &placement, 0, 85, 0, 0, 0, 1, &error),
            static_cast<int>(0x80004005u));
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  EXPECT_EQ(body, static_cast<int>(l.body));
  EXPECT_EQ(snap::Diff(before, snap::Take(l.body)), "");

  // Unhindered, the flat is centred on the root point along the normal.
  ASSERT_EQ(TWSMCreateFlatPatternByStationaryEntity(&body, l.outerFlat1, &placement, 0, 85, 0, 0, 0, 1, &error), 0);
  const QZ_BOX_t box = ktest::Box(body);
  EXPECT_NEAR((box.coord[2] + box.coord[5]) / 2, 5, 1e-6);
  EXPECT_NEAR(box.coord[5] - box.coord[2], 1, 1e-6);  // still lying flat
}

// Under debug switch 5 the case is written for replay first; a writer that fails part way
// leaves its partial file and the flat is made all the same.
TEST(FlatPatternByStationaryEntity, AFailedTestInputFileDoesNotStopTheFlat) {
  smfix::LBracket l = smfix::MakeDevelopedLBracket();
  TWSMFlatPlacement placement = GlobalXY();
  placement.root_pt = TWMathMakePoint(5, 5, 5);
  int body = l.body, error = 0;
  TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 1);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_ENTITY_ask_identifier", QZ_ERROR_bad_argument), 0);
  // The status is kept so that the switch is back at 0 and the injected failure cleared before the
  // box is measured and the outcome judged.
  const int status = TWSMCreateFlatPatternByStationaryEntity(&body, l.outerFlat1, &placement, 0, 85, 0, 0, 0, 1, &error);
  TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 0);
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  EXPECT_EQ(status, 0);
  const QZ_BOX_t box = ktest::Box(body);
  EXPECT_NEAR((box.coord[2] + box.coord[5]) / 2, 5, 1e-6);
  std::string name;
  ASSERT_EQ(TWSMFindFreeTestInputName("FLT", &name), 1);
  EXPECT_EQ(name, "FLT001");  // the failed case left no partial file to take the first name
}

TEST(FlatPatternByStationaryEntity, BadArgumentsAreRefused) {
  const TWSMFlatPlacement placement = GlobalXY();
  int body = 0, error = 0;
  EXPECT_EQ(TWSMCreateFlatPatternByStationaryEntity(&body, 1, &placement, 0, 85, 0, 0, 0, 0, &error),
            static_cast<int>(0x80070057u));
  EXPECT_EQ(TWSMCreateFlatPatternByReferenceEdge(&body, 1, 0, &placement, 0, 85, 0, 0, 0, &error, 0, 1),
            static_cast<int>(0x80070057u));
  const smfix::Plate p = smfix::MakePlate();
  body = p.body;
  EXPECT_EQ(TWSMCreateFlatPatternByReferenceEdge(&body, 0, 0, &placement, 0, 85, 0, 0, 0, &error, 0, 1),
            static_cast<int>(0x80070057u));
}

TEST(FlatReferenceMarks, AnEdgeOfALayerFaceAndItsNeighbourAtTheVertex) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t side = smfix::LBracketSideFace(l);
  const QZ_tag_t edge = smfix::CommonEdge(l.outerFlat1, side);  // y = 0, x -10..0, z = 0
  QZ_tag_t vertices[2];
  ASSERT_EQ(QZ_EDGE_ask_vertices(edge, vertices), 0);
  // Starts at -1 so that both answers, 0 and 1, are seen to be written. Here 1 goes with marks on
  // the picked layer itself; the inner bend in the next test gives 0 and marks on the other layer.
  int flag = -1;
  ASSERT_EQ(TWSMMarkFlatReferenceEdges(edge, vertices[0], &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(MarkerOf(edge), 0);
  int marked = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, l.outerFlat1)) {
    if (MarkerOf(e) != 1) continue;
    ++marked;
    QZ_tag_t v[2];
    ASSERT_EQ(QZ_EDGE_ask_vertices(e, v), 0);
    EXPECT_TRUE(v[0] == vertices[0] || v[1] == vertices[0]);
  }
  EXPECT_EQ(marked, 1);
}

TEST(FlatReferenceMarks, AnEdgeOfAnInnerBendMarksItsCounterpartsOnTheOtherLayer) {
  const smfix::LBracket l = smfix::MakeLBracket();
  int props = 0;
  ASSERT_EQ(TWSMGetSMProps(l.innerBend, &props), 0);
  ASSERT_TRUE(props & TWSMFABPropInner);
  const QZ_tag_t side = smfix::LBracketSideFace(l);
  const QZ_tag_t edge = smfix::CommonEdge(l.innerBend, side);  // the inner arc at y = 0
  QZ_tag_t vertices[2];
  ASSERT_EQ(QZ_EDGE_ask_vertices(edge, vertices), 0);
  int flag = -1;
  ASSERT_EQ(TWSMMarkFlatReferenceEdges(edge, vertices[0], &flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(MarkerOf(edge), -1);
  int twin = 0;
  ASSERT_GE(TWSMFindCorrespondingEdgeOnOtherLayer(edge, &twin), 0);
  EXPECT_EQ(MarkerOf(twin), 2);
  int neighbours = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, l.outerBend)) {
    const int m = MarkerOf(e);
    if (m == 3 || m == 4) ++neighbours;
  }
  EXPECT_EQ(neighbours, 1);
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, l.innerBend)) EXPECT_EQ(MarkerOf(e), -1);
}

// The tray flattened by the top face's edge at y = -75 from (-100, -75, 2), laid on the global
// XY plane: the developed flanges (40.712389 each) around the 200 by 150 tab below z = 0.
struct FlatTray {
  smparts::Tray tray;
  // The status stays -1 when the tray or its reference cannot be made, so the tests' check for 0
  // also catches a failed setup.
  int body = 0, status = -1;
};
FlatTray FlattenTrayByTopEdge() {
  FlatTray flat;
  flat.tray = smparts::MakeTray(0);
  if (!flat.tray.body || !TWSMPlaceSMPartAttribute(flat.tray.body, 2)) return flat;
  const Reference ref = ReferenceAlongY(smparts::PlaneFace(flat.tray.body, 2, 2), -75, -100);
  if (!ref.vertex) return flat;
  const TWSMFlatPlacement placement = GlobalXY();
  int error = 0;
  flat.body = flat.tray.body;
  flat.status =
      TWSMCreateFlatPatternByReferenceEdge(&flat.body, ref.edge, ref.vertex, &placement, 0, 85, 0, 0, 0, &error, 13, 1);
  return flat;
}

TEST(FlatPatternByReferenceEdge, TheTrayLandsOnTheFrame) {
  const FlatTray flat = FlattenTrayByTopEdge();
  ASSERT_EQ(flat.status, 0);
  const QZ_BOX_t box = ktest::Box(flat.body);
  // A flange is 36 of flat plus the developed bend, 3 pi / 2 = 4.712389. The volume follows from
  // it: the tab is 200 * 150 * 2 = 60000, and the four flanges run along its perimeter of 700 with
  // a section of 2 * (36 + 3 pi / 2) = 72 + 3 pi. The corners stay empty, so the volume is smaller
  // than that of the box.
  const double F = 40.712389;
  EXPECT_NEAR(box.coord[0], -F, 1e-5);
  EXPECT_NEAR(box.coord[3], 200 + F, 1e-5);
  EXPECT_NEAR(box.coord[1], -F, 1e-5);
  EXPECT_NEAR(box.coord[4], 150 + F, 1e-5);
  EXPECT_NEAR(box.coord[2], -2, 1e-6);
  EXPECT_NEAR(box.coord[5], 0, 1e-6);
  EXPECT_NEAR(kfix::Volume(flat.body), 60000 + 700 * (72 + 3 * kPi), 1e-9 * 116997.3445725);
  // The tab stood still: its transform is the placement's translation alone.
  TWTmat t = TWMathIdentityTmat();
  // The transform is read through the tray's original face tag, which has to outlive the
  // flattening. The vertex (-100, -75, 2) goes to the origin, so the shift is (100, 75, -2).
  ASSERT_EQ(TWSMGetSMTmat(flat.tray.bottom, &t), 0);
  const TWPoint3 origin = TWMathTransformPoint(t, TWMathMakePoint(0, 0, 0));
  EXPECT_NEAR(origin.x, 100, 1e-6);
  EXPECT_NEAR(origin.y, 75, 1e-6);
  EXPECT_NEAR(origin.z, -2, 1e-6);
  const TWPoint3 across = TWMathTransformPoint(t, TWMathMakePoint(1, 1, 1));
  EXPECT_NEAR(across.x - origin.x, 1, 1e-9);
  EXPECT_NEAR(across.y - origin.y, 1, 1e-9);
  EXPECT_NEAR(across.z - origin.z, 1, 1e-9);
}

// Each layer-1 bend carries its centre line, half the developed length beyond the tab.
TEST(FlatPatternByReferenceEdge, TheTraysBendsCarryTheirCentreLines) {
  const FlatTray flat = FlattenTrayByTopEdge();
  ASSERT_EQ(flat.status, 0);
  // Half of the developed bend length 3 pi / 2, since the centre line lies in the middle of the
  // bend strip: at y = -2.356194 and 152.356194, or x = -2.356194 and 202.356194.
  const double h = 2.356194;
  int lines = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, flat.body)) {
    int layer = 0;
    if (!TWSMHasSMBendAttribute(f, nullptr) || TWSMGetSMLayer(f, &layer) || layer != 1) continue;
    double p[6];
    ASSERT_EQ(TWSMGetBendCenterLineInfo(f, nullptr, nullptr, nullptr, nullptr, p, nullptr), 0);
    ++lines;
    // The six numbers are two end points, x y z each; equal y means a line along x, as long as the
    // 200 side, otherwise it follows the 150 side.
    const bool alongX = std::fabs(p[1] - p[4]) < 1e-6;
    if (alongX) {
      EXPECT_TRUE(std::fabs(p[1] + h) < 1e-5 || std::fabs(p[1] - 150 - h) < 1e-5) << p[1];
      EXPECT_NEAR(std::fabs(p[3] - p[0]), 200, 1e-5);
    } else {
      EXPECT_TRUE(std::fabs(p[0] + h) < 1e-5 || std::fabs(p[0] - 200 - h) < 1e-5) << p[0];
      EXPECT_NEAR(std::fabs(p[4] - p[1]), 150, 1e-5);
    }
  }
  EXPECT_EQ(lines, 4);
}

}  // namespace

namespace {

TEST(FlatPlacementByReferenceEdge, TheMarkedVertexNormalAndEdgeLandOnTheFrame) {
  const smfix::LBracket l = smfix::MakeDevelopedLBracket();
  // The bottom flange's edge along y = 0 from (-10, 0, 0), that vertex the reference.
  const Reference ref = ReferenceAlongY(l.outerFlat1, 0, -10);
  ASSERT_NE(ref.vertex, 0);
  const QZ_tag_t edge = ref.edge, vertex = ref.vertex;
  int flag = 0;
  // The placement below is given neither edge nor vertex, just the body, the frame and the face's
  // id, so the marks have to be on the edges before it runs.
  ASSERT_EQ(TWSMMarkFlatReferenceEdges(edge, vertex, &flag), 0);
  TWSMID id{};
  ASSERT_EQ(TWSMGetSMID(l.outerFlat1, &id), 0);

  TWSMFlatPlacement placement{};
  placement.root_pt = TWMathMakePoint(5, 5, 5);
  placement.normal.z = 1;
  placement.u_direction.y = 1;
  ASSERT_EQ(TWSMPlaceFlatByReferenceEdge(l.body, &placement, &id), 0);
  // The vertex on the root point, the edge along u, the bottom face's normal up: the slab below.
  const QZ_BOX_t box = ktest::Box(l.body);
  // The edge direction +x becomes +y and the normal -z becomes +z, which takes the old +y to +x.
  // Along y lie the two flat lengths of 10 and the bend between them. The face itself is put at z
  // = 5, so the slab spans 4 to 5 instead of being centred on the root point.
  EXPECT_NEAR(box.coord[0], 5, 1e-6);  // turned over, the slab's width (y 0..10) runs along +x
  EXPECT_NEAR(box.coord[3], 15, 1e-6);
  EXPECT_NEAR(box.coord[1], 5, 1e-6);
  EXPECT_NEAR(box.coord[4], 5 + 20 + smfix::DevelopedBendLength(), 1e-6);
  EXPECT_NEAR(box.coord[2], 4, 1e-6);
  EXPECT_NEAR(box.coord[5], 5, 1e-6);
  // The attribute transforms (identity before) are the placement now.
  TWTmat t = TWMathIdentityTmat();
  ASSERT_EQ(TWSMGetSMTmat(l.outerBend, &t), 0);
  const TWPoint3 moved = TWMathTransformPoint(t, TWMathMakePoint(-10, 0, 0));
  EXPECT_NEAR(moved.x, 5, 1e-6);
  EXPECT_NEAR(moved.y, 5, 1e-6);
  EXPECT_NEAR(moved.z, 5, 1e-6);
}

TEST(FlatPatternAttributes, RepeatedFaceAndBendAttributesAreCutToTheFaceOwn) {
  const smfix::Plate p = smfix::MakePlate();
  const int def = TWGetSMFABAttributeDef();
  QZ_tag_t extra = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(p.bottom, def, &extra), 0);
  // A second face attribute of another id: version, Id {77, 78}, Props, Layer 1, OtherId, type.
  const int ints[8] = {1, 77, 78, 0, 1, 0, 0, TWSMFABFace};
  const double doubles[32] = {};
  ASSERT_EQ(QZ_ATTRIB_set_ints(extra, 0, 8, ints), 0);
  ASSERT_EQ(QZ_ATTRIB_set_doubles(extra, 1, 32, doubles), 0);
  auto count = [&](QZ_tag_t f) { return static_cast<int>(kfix::Ask([](QZ_tag_t e, int *n, QZ_tag_t **a) {
                                                               return QZ_ENTITY_ask_attribs(e, TWGetSMFABAttributeDef(), n, a);
                                                             }, f).size()); };
  ASSERT_EQ(count(p.bottom), 2);
  TWSMID before{};
  // Read while both attributes are present: the one that survives must be the one the id accessor
  // already answered with, or the face would change its identity.
  ASSERT_EQ(TWSMGetSMID(p.bottom, &before), 0);
  ASSERT_EQ(TWSMRemoveRepeatedFABAttributes(p.body), 0);
  EXPECT_EQ(count(p.bottom), 1);
  TWSMID after{};
  ASSERT_EQ(TWSMGetSMID(p.bottom, &after), 0);
  EXPECT_EQ(after.word0, before.word0);
  EXPECT_EQ(after.word1, before.word1);
  EXPECT_EQ(count(p.top), 1);
}

}  // namespace

namespace {

TEST(FlatStationaryEntity, ALayerFaceHoldingTheReferenceEdgeOrItsTwin) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const struct {
    QZ_tag_t face;
  } cases[] = {{l.outerFlat1}, {l.innerFlat1}};  // the edge on the layer-1 face, or on its twin
  for (const auto &c : cases) {
    // The variable goes in as an edge and comes back as the stationary entity, here the layer-1
    // face in both cases, even when the edge was picked on the other layer.
    int entity = smfix::CommonEdge(c.face, l.end1);
    ASSERT_NE(entity, 0);
    ASSERT_EQ(TWSMFindFlatStationaryEntity(l.body, &entity), 0);
    EXPECT_EQ(entity, static_cast<int>(l.outerFlat1));
  }
}

TEST(FlatStationaryEntity, ALoneBendHoldsAStraightEdgeAtWhoseEndsItTurnsAlike) {
  const QZ_tag_t body = smfix::QuarterBendTube(0, 10, true);
  QZ_tag_t outer = 0, inner = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    double radius = 0;
    if (TWSMGetCylinderFaceRadius(f, &radius) == 0) (std::fabs(radius - 2) < 1e-9 ? outer : inner) = f;
  }
  ASSERT_TRUE(outer && inner);
  TWTmat identity = TWMathIdentityTmat();
  ASSERT_TRUE(TWSMPlaceSMBendAttributesOnBendFacePair(outer, inner, 0.5, 1.0, &identity));
  int layer = 0;
  ASSERT_EQ(TWSMGetSMLayer(outer, &layer), 0);
  ASSERT_EQ(layer, 1);
  // The reference edge is an arc: no face holds it, and the bend has no mould edge.
  int entity = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, outer))
    if (!TWVYIsLinearEdge(e)) entity = e;
  ASSERT_NE(entity, 0);
  ASSERT_EQ(TWSMFindFlatStationaryEntity(body, &entity), 0);
  // This time the answer is an edge and not a face, so users of the result have to cope with both
  // kinds.
  EXPECT_TRUE(TWVYIsLinearEdge(entity));
  EXPECT_TRUE(TWSMIsFaceOfEdge(entity, outer));
}

}  // namespace

namespace {

TEST(FlatEdgeFrame, FromTheEdgesStartAlongTheFaceOutwardsWithTheFaceNormal) {
  const smfix::LBracket l = smfix::MakeDevelopedLBracket();
  const Reference ref = ReferenceAlongY(l.outerFlat1, 0, -10);
  int edge = ref.edge;
  TWVector3 x{}, n{};
  TWPoint3 origin{};
  // Success is 1 here, unlike the status calls that return 0. The outward direction is the cross
  // product of loop direction and normal: (-1, 0, 0) x (0, 0, -1) = (0, -1, 0).
  ASSERT_EQ(TWSMGetEdgeFrameOnFace(l.outerFlat1, &edge, &x, &n, &origin), 1);
  // The bottom face's loop runs -x along y = 0, so the frame starts at x = 0 and points out of
  // the face, to -y.
  EXPECT_NEAR(origin.x, 0, 1e-9);
  EXPECT_NEAR(origin.y, 0, 1e-9);
  EXPECT_NEAR(n.z, -1, 1e-9);
  EXPECT_NEAR(x.y, -1, 1e-9);
  // A curved edge has no frame.
  const smfix::LBracket folded = smfix::MakeLBracket();
  // The folded part is needed because developing turns the arc into a straight edge. The face
  // asked about is the flat side, so the refusal is due to the edge.
  int arc = smfix::CommonEdge(folded.outerBend, smfix::LBracketSideFace(folded));
  ASSERT_NE(arc, 0);
  EXPECT_EQ(TWSMGetEdgeFrameOnFace(smfix::LBracketSideFace(folded), &arc, &x, &n, &origin), 0);
}

}  // namespace

}  // namespace flat_pattern_test
