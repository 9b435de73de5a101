// History-free bends on the flanged tab of the relief tests (tab x 0..200, y 0..150, z 0..2; the
// flange y 0..2 up to z 30; the outer bend r 4 and the inner r 2 about y = 4, z = 4), built
// through the exports: the constraint set, the connector geometry it anchors on, and the removal;
// the corner of a chained contour flange on a tab and recorded reliefs at a bend's ends.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "bendedit/bend_constraints.h"
#include "bendedit/bend_rebuild.h"
#include "bendedit/bend_removal.h"
#include "bendedit/connector_geometry.h"
#include "bendedit/pending.h"
#include "edge_between.h"
#include "flange/relief_edit.h"
#include "flange/relief_recognition.h"
#include "grl/grl.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/connector_id.h"
#include "moniker/fab_accessors.h"
#include "moniker/relief_sync_attribute.h"
#include "moniker/sync_attributes.h"
#include "moniker/sync_data.h"
#include "relations/grl_relations.h"
#include "relief_fixtures.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "tinsmith/zb_api.h"
#include "tinsmith/zb_platform.h"
#include "toolkit_features.h"

namespace history_free_bend_test {

namespace {

using relieftest::FlangedTab;
using relieftest::MakeFlangedTab;
using Relations = GRL::Array<int>;
using Equations = GRL::Array<GRL::Array<GRL::IntegerDoublePair>>;

constexpr double kPi = 3.141592653589793;
constexpr int kInvalid = static_cast<int>(0x80070057);

// The host's side of the edit: an operation of the type, the bend feature and mapping data.
using Toolkit = toolkitfix::ToolkitFeature;

Toolkit MakeToolkit(const FlangedTab &t, int type = 0) {
  return toolkitfix::MakeToolkitFeature({static_cast<int>(t.outerBend), static_cast<int>(t.innerBend)}, {}, 7, type);
}

TWSTSMBendCPFData Request(const Toolkit &k) {
  TWSTSMBendCPFData d{};
  d.context = 1;
  d.interaction = k.operation;
  d.feature = k.feature;
  return d;
}

std::vector<QZ_tag_t> Geoms(QZ_tag_t body) {
  int n = 0;
  QZ_tag_t *g = nullptr;
  EXPECT_EQ(QZ_PART_ask_geoms(body, &n, &g), 0);
  return kfix::Take(n, g);
}

QZ_class_t ClassOf(QZ_tag_t e) {
  QZ_class_t k = 0;
  EXPECT_EQ(QZ_ENTITY_ask_class(e, &k), 0);
  return k;
}

int TypeOf(int interaction, int relation) {
  GRL::ResultType r = GRL::kResultOk;
  return GRL::RelationGetType(interaction, relation, &r);
}

int EntityOf(int interaction, int relation, int index) {
  GRL::ResultType r = GRL::kResultOk;
  return GRL::ReferenceGetEntity(interaction, GRL::RelationGetReference(interaction, relation, index, &r), &r);
}

double ValueOf(int interaction, int relation) {
  GRL::ResultType r = GRL::kResultOk;
  return GRL::RelationGetValue(interaction, relation, &r);
}

TWSMID IdOf(QZ_tag_t face) {
  TWSMID id{};
  EXPECT_EQ(TWSMGetSMID(face, &id), 0);
  return id;
}

bool CarriesId(QZ_tag_t geom, const TWSMID &id) {
  int words[2] = {0, 0};
  return TWSMHasConnectorIdAttribute(geom, words) && words[0] == id.word0 && words[1] == id.word1;
}

QZ_PLANE_sf_t PlaneData(QZ_tag_t plane) {
  QZ_PLANE_sf_t sf{};
  EXPECT_EQ(QZ_PLANE_ask(plane, &sf), 0);
  return sf;
}

// The plane among the geometries whose axis runs along the coordinate axis (0 when none).
QZ_tag_t PlaneAlong(const std::vector<QZ_tag_t> &geoms, int axis) {
  for (QZ_tag_t g : geoms)
    if (ClassOf(g) == QZ_CLASS_plane && std::fabs(std::fabs(PlaneData(g).basis_set.axis.coord[axis]) - 1) < 1e-12)
      return g;
  return 0;
}

// The box of an entity as {x0, y0, z0, x1, y1, z1}.
std::array<double, 6> BoxOf(QZ_tag_t e) {
  const QZ_BOX_t b = ktest::Box(e);
  return {b.coord[0], b.coord[1], b.coord[2], b.coord[3], b.coord[4], b.coord[5]};
}

// Words 8 and 24 clear: the radius relation on a connector cylinder copied from the outer bend,
// and per side the junction plane tangent to it and related to the side's face. Every anchor
// carries the bend's id; a second request finds them all again.
TEST(HistoryFreeBend, RadiusAndSideConstraints) {
  FlangedTab t = MakeFlangedTab(0, 200);
  const Toolkit k = MakeToolkit(t);
  TWSTSMBendCPFData d = Request(k);
  Relations relations;
  Equations equations;
  ASSERT_EQ(ZB_api_TWSTSMBendCPFConstruction(&d, &relations, &equations), 0);
  ASSERT_EQ(relations.GetSize(), 7);
  EXPECT_EQ(equations.GetSize(), 0);
  const int expectedTypes[7] = {5, 11, 13, 10, 11, 13, 10};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(TypeOf(k.operation, relations[i]), expectedTypes[i]) << i;
  const QZ_tag_t cylinder = EntityOf(k.operation, relations[0], 0);
  ASSERT_EQ(ClassOf(cylinder), QZ_CLASS_cyl);
  QZ_CYL_sf_t cyl{};
  ASSERT_EQ(QZ_CYL_ask(cylinder, &cyl), 0);
  EXPECT_NEAR(cyl.radius, 4, 1e-12);
  EXPECT_NEAR(cyl.basis_set.location.coord[1], 4, 1e-9);
  EXPECT_NEAR(cyl.basis_set.location.coord[2], 4, 1e-9);
  EXPECT_NEAR(ValueOf(k.operation, relations[0]), 4, 1e-12);
  for (int side : {0, 1}) {
    const int tangent = relations[1 + 3 * side];
    EXPECT_EQ(EntityOf(k.operation, tangent, 1), cylinder);
    GRL::ResultType r = GRL::kResultOk;
    bool flag = true;
    EXPECT_EQ(GRL::RelationGetSubtype(k.operation, tangent, GRL::RelationGetReference(k.operation, tangent, 1, &r), &flag, &r), 2);
    EXPECT_FALSE(flag);
    const QZ_tag_t face = EntityOf(k.operation, relations[2 + 3 * side], 1);
    EXPECT_EQ(EntityOf(k.operation, relations[3 + 3 * side], 1), face);
    EXPECT_EQ(EntityOf(k.operation, relations[3 + 3 * side], 0), EntityOf(k.operation, tangent, 0));
  }
  const std::vector<QZ_tag_t> geoms = Geoms(t.body);
  ASSERT_EQ(geoms.size(), 3u);
  const TWSMID id = IdOf(t.outerBend);
  for (QZ_tag_t g : geoms) EXPECT_TRUE(CarriesId(g, id));
  const QZ_tag_t tabPlane = PlaneAlong(geoms, 1), flangePlane = PlaneAlong(geoms, 2);
  ASSERT_TRUE(tabPlane && flangePlane);
  const QZ_VECTOR_t tabAt = PlaneData(tabPlane).basis_set.location, flangeAt = PlaneData(flangePlane).basis_set.location;
  EXPECT_NEAR(tabAt.coord[0], 100, 1e-9);
  EXPECT_NEAR(tabAt.coord[1], 4, 1e-9);
  EXPECT_NEAR(tabAt.coord[2], 1, 1e-9);
  EXPECT_NEAR(flangeAt.coord[0], 100, 1e-9);
  EXPECT_NEAR(flangeAt.coord[1], 1, 1e-9);
  EXPECT_NEAR(flangeAt.coord[2], 4, 1e-9);

  Relations again;
  ASSERT_EQ(ZB_api_TWSTSMBendCPFConstruction(&d, &again, &equations), 0);
  EXPECT_EQ(again.GetSize(), 7);
  EXPECT_EQ(Geoms(t.body), geoms);
  EXPECT_EQ(EntityOf(k.operation, again[0], 0), cylinder);
  relieftest::Delete(t);
}

// Word 24: the square ends tie the tab's and the flange's end faces at x = 0 and at x = 200 and
// nothing else is made.
TEST(HistoryFreeBend, FullLengthOfSquareEnds) {
  FlangedTab t = MakeFlangedTab(0, 200);
  relieftest::CutSidesAtTheMoldLines(t.body);
  const Toolkit k = MakeToolkit(t);
  TWSTSMBendCPFData d = Request(k);
  d.fullLength = 1;
  Relations relations;
  Equations equations;
  ASSERT_EQ(ZB_api_TWSTSMBendCPFConstruction(&d, &relations, &equations), 0);
  ASSERT_EQ(relations.GetSize(), 9);
  EXPECT_EQ(equations.GetSize(), 0);
  EXPECT_EQ(Geoms(t.body).size(), 3u);
  std::vector<double> ends;
  for (int i : {7, 8}) {
    EXPECT_EQ(TypeOf(k.operation, relations[i]), 11);
    const QZ_tag_t a = EntityOf(k.operation, relations[i], 0), b = EntityOf(k.operation, relations[i], 1);
    ASSERT_NE(a, b);
    const QZ_BOX_t ba = ktest::Box(a), bb = ktest::Box(b);
    EXPECT_NEAR(ba.coord[0], ba.coord[3], 1e-9);
    EXPECT_NEAR(ba.coord[0], bb.coord[0], 1e-9);
    EXPECT_NEAR(bb.coord[0], bb.coord[3], 1e-9);
    // One on the tab (below the bend), one on the flange (beside it).
    EXPECT_NEAR(std::min(ba.coord[5], bb.coord[5]), 2, 1e-9);
    EXPECT_NEAR(std::max(ba.coord[5], bb.coord[5]), 30, 1e-9);
    ends.push_back(ba.coord[0]);
  }
  std::sort(ends.begin(), ends.end());
  EXPECT_NEAR(ends[0], 0, 1e-9);
  EXPECT_NEAR(ends[1], 200, 1e-9);

  int full = 0, square = 0, e0 = 0, e1 = 0;
  double fraction = 0;
  for (int side : {0, 1}) {
    full = square = 0;
    ASSERT_EQ(TWSMCheckBendEndFullLength(t.outerBend, side, &full, &square, &fraction, &e0, &e1), 0);
    EXPECT_EQ(full, 1);
    EXPECT_EQ(square, 1);
    EXPECT_EQ(fraction, 0.5);
  }
  relieftest::Delete(t);
}

// Word 8 with a new neutral factor and the host's radius relation: both bend faces take the
// factor, the host's relation the inner radius, and an equation ties the two radii by the
// thickness. A factor within 1e-5 of the stored one is left alone.
TEST(HistoryFreeBend, NeutralFactorAndRadiusRelation) {
  for (const double factor : {0.4, 0.5 + 5e-6}) {
    FlangedTab t = MakeFlangedTab(0, 200);
    const Toolkit k = MakeToolkit(t);
    int rg = 0;
    const int entity = t.innerBend;
    ASSERT_EQ(TW_GRL_create_relation(1, &entity, k.operation, 5, nullptr, &rg), 0);
    TWSTSMBendCPFData d = Request(k);
    d.hasNeutralFactor = 1;
    d.neutralFactor = factor;
    d.radiusRelation = rg;
    Relations relations;
    Equations equations;
    ASSERT_EQ(ZB_api_TWSTSMBendCPFConstruction(&d, &relations, &equations), 0);
    const double expected = factor == 0.4 ? 0.4 : 0.5;
    for (QZ_tag_t bend : {t.outerBend, t.innerBend}) {
      double nf = 0;
      ASSERT_TRUE(TWSMGetBendNF(bend, &nf));
      EXPECT_DOUBLE_EQ(nf, expected);
    }
    ASSERT_EQ(relations.GetSize(), 8);
    EXPECT_EQ(relations[0], rg);
    EXPECT_NEAR(ValueOf(k.operation, rg), 2, 1e-12);
    const int made = relations[1];
    EXPECT_EQ(TypeOf(k.operation, made), 5);
    ASSERT_EQ(equations.GetSize(), 1);
    const GRL::Array<GRL::IntegerDoublePair> &eq = equations[0];
    ASSERT_EQ(eq.GetSize(), 3);
    EXPECT_EQ(eq[0], (GRL::IntegerDoublePair{made, 1.0}));
    EXPECT_EQ(eq[1], (GRL::IntegerDoublePair{rg, -1.0}));
    EXPECT_EQ(eq[2].integer, 0);
    EXPECT_NEAR(eq[2].value, -2, 1e-12);
    relieftest::Delete(t);
  }
}

// Operation type 12 works on the other layer: the bend's stale anchors go first, and the
// connector cylinder is copied from the inner face.
TEST(HistoryFreeBend, OtherLayerOperation) {
  FlangedTab t = MakeFlangedTab(0, 200);
  const Toolkit first = MakeToolkit(t);
  TWSTSMBendCPFData d = Request(first);
  Relations relations;
  Equations equations;
  ASSERT_EQ(ZB_api_TWSTSMBendCPFConstruction(&d, &relations, &equations), 0);
  const std::vector<QZ_tag_t> stale = Geoms(t.body);
  ASSERT_EQ(stale.size(), 3u);

  const Toolkit k = MakeToolkit(t, 12);
  d = Request(k);
  Relations again;
  ASSERT_EQ(ZB_api_TWSTSMBendCPFConstruction(&d, &again, &equations), 0);
  for (QZ_tag_t g : stale) EXPECT_FALSE(kfix::Alive(g));
  const std::vector<QZ_tag_t> geoms = Geoms(t.body);
  ASSERT_EQ(geoms.size(), 3u);
  const QZ_tag_t cylinder = EntityOf(k.operation, again[0], 0);
  QZ_CYL_sf_t cyl{};
  ASSERT_EQ(QZ_CYL_ask(cylinder, &cyl), 0);
  EXPECT_NEAR(cyl.radius, 2, 1e-12);
  EXPECT_TRUE(CarriesId(cylinder, IdOf(t.innerBend)));
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, t.body).size(), 10u);  // no tiny gap was cut
  relieftest::Delete(t);
}

// An incomplete request or a missing array is refused before anything is made.
TEST(HistoryFreeBend, ConstraintRefusals) {
  FlangedTab t = MakeFlangedTab(0, 200);
  const Toolkit k = MakeToolkit(t);
  const snap::Part before = snap::Take(t.body);
  Relations relations;
  Equations equations;
  for (int field = 0; field < 3; ++field) {
    TWSTSMBendCPFData d = Request(k);
    (field == 0 ? d.context : field == 1 ? d.interaction : d.feature) = 0;
    EXPECT_EQ(TWSTSMBendCPFConstruction(&d, &relations, &equations), kInvalid) << field;
    EXPECT_EQ(ZB_api_TWSTSMBendCPFConstruction(&d, &relations, &equations), 900) << field;
  }
  TWSTSMBendCPFData d = Request(k);
  EXPECT_EQ(TWSTSMBendCPFConstruction(nullptr, &relations, &equations), kInvalid);
  EXPECT_EQ(TWSTSMBendCPFConstruction(&d, nullptr, &equations), kInvalid);
  EXPECT_EQ(TWSTSMBendCPFConstruction(&d, &relations, nullptr), kInvalid);
  EXPECT_EQ(ZB_api_TWSTSMBendCPFConstruction(&d, 0, nullptr), 900);
  EXPECT_EQ(relations.GetSize(), 0);
  EXPECT_TRUE(Geoms(t.body).empty());
  EXPECT_EQ(snap::Diff(before, snap::Take(t.body)), "");
  relieftest::Delete(t);
}

// The junction plane is placed once; a plane with the other layer's id serves the bend too; an
// edge is near a plane strictly between 1e-8 and 1e-5.
TEST(HistoryFreeBend, ConnectorPlanes) {
  FlangedTab t = MakeFlangedTab(0, 200);
  const QZ_tag_t tabBottom = kbt::FaceAt(t.body, 2, 0.0), tabTop = kbt::FaceAt(t.body, 2, 2.0);
  int plane = 0, again = 0;
  ASSERT_EQ(TWSMGetOrPlaceConnectorPlaneAtBend(t.outerBend, tabBottom, &plane), 0);
  ASSERT_NE(plane, 0);
  ASSERT_EQ(TWSMGetOrPlaceConnectorPlaneAtBend(t.outerBend, tabBottom, &again), 0);
  EXPECT_EQ(again, plane);
  EXPECT_EQ(Geoms(t.body).size(), 1u);

  // The inner bend's own plane at the same junction is found from the outer bend.
  ASSERT_EQ(QZ_PART_remove_geoms(t.body, 1, &plane), 0);
  int inner = 0, found = 0;
  ASSERT_EQ(TWSMGetOrPlaceConnectorPlaneAtBend(t.innerBend, tabTop, &inner), 0);
  EXPECT_TRUE(CarriesId(inner, IdOf(t.innerBend)));
  ASSERT_EQ(TWSMFindConnectorPlaneAtBend(t.outerBend, tabBottom, &found), 0);
  EXPECT_EQ(found, inner);

  // The tab's bottom edge on its end face x = 0 runs along y.
  for (const double offset : {5e-6, 1e-8, 1e-5}) {
    const QZ_PLANE_sf_t sf{{{{-offset, 75, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}};
    QZ_tag_t p = 0;
    ASSERT_EQ(QZ_PLANE_create(&sf, &p), 0);
    int edge = 0;
    double distance = 0;
    EXPECT_EQ(TWSMFindEdgeNearConnectorPlane(p, tabBottom, &edge, &distance), 1);
    if (offset == 5e-6) {
      EXPECT_NE(edge, 0);
      EXPECT_NEAR(distance, offset, 1e-12);
    } else {
      EXPECT_EQ(edge, 0) << offset;
    }
    QZ_ENTITY_delete(1, &p);
  }
  relieftest::Delete(t);
}

// A bend with two common edges with a flange face is never full length.
TEST(HistoryFreeBend, SplitJunctionIsNeverFullLength) {
  FlangedTab t = MakeFlangedTab(0, 200);
  relieftest::CutSidesAtTheMoldLines(t.body);
  const QZ_tag_t tabBottom = kbt::FaceAt(t.body, 2, 0.0);
  int junction = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, tabBottom))
    for (QZ_tag_t f : kfix::Ask(QZ_EDGE_ask_faces, e))
      if (f == t.outerBend) junction = e;
  ASSERT_NE(junction, 0);
  const QZ_POINT_sf_t at{{{50, 4, 0}}};
  QZ_tag_t point = 0, vertex = 0, piece = 0;
  ASSERT_EQ(QZ_POINT_create(&at, &point), 0);
  ASSERT_EQ(QZ_EDGE_imprint_point(junction, point, &vertex, &piece), 0);
  for (int side : {0, 1}) {
    int full = 0, square = 0;
    ASSERT_EQ(TWSMCheckBendEndFullLength(t.outerBend, side, &full, &square, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(full, 0);
  }
  relieftest::Delete(t);
}

// The flange's end at x = 0 cut on the slant (45 degrees, leaning out as it rises) from the point
// (x1, 0, 4) of its junction with the bend, the tab's end left square. Developed, the flange's end
// runs back across the bend to the tab's end line x = 0 and meets it at x1 from the flange's side
// of the developed length L = 3 pi / 2 (neutral radius 3); x1 = 0.9 L puts the meeting at 0.1 of
// L from the tab. Only the right developed length puts it there: the test reads the bend angle
// stored on the bend, or measures it between the flanges when none is stored.
TEST(HistoryFreeBend, SlantedEndMeetsAtTheDevelopedLength) {
  const double L = 1.5 * kPi, x1 = 0.9 * L;
  struct Case {
    const char *name;
    double storedAngle;  // < 0: as the flange export stored it
    int full;
    double fraction;
  } cases[] = {
      {"stored quarter turn", -1, 1, 0.1},
      {"nothing stored: measured between the flanges", 0, 1, 0.1},
      {"stored a third of a turn too little swept", 2 * kPi / 3, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FlangedTab t = MakeFlangedTab(0, 200);
    // Everything of the flange on the outer side of the plane x = x1 + (z - 4), above z = 4.
    QZ_tag_t slant = kbt::Turned(kbt::Block(100, 4, 100, -50, 1, -50), 0, 1, 0, 45, x1, 0, 4);
    const QZ_tag_t tool = kbt::Combine(slant, kbt::Block(300, 4, 40, 100, 1, 4), QZ_boolean_intersect_c);
    kbt::Combine(t.body, tool, QZ_boolean_subtract_c);
    ASSERT_EQ(kfix::Ask(QZ_BODY_ask_faces, t.body).size(), 12u);  // the slant and the bend's end on z = 4 added
    if (c.storedAngle >= 0) {
      int attribute = 0;
      ASSERT_TRUE(TWSMHasSMBendAttribute(t.outerBend, &attribute));
      ASSERT_EQ(TWSMFABAttrSetBendAngle(&attribute, c.storedAngle, 1), 0);
    }
    int slanted = 0;
    for (int side : {0, 1}) {
      int full = 0, square = 0, e0 = 0, e1 = 0;
      double fraction = -1;
      ASSERT_EQ(TWSMCheckBendEndFullLength(t.outerBend, side, &full, &square, &fraction, &e0, &e1), 0);
      if (square) {  // the far end x = 200
        EXPECT_EQ(full, 1);
        continue;
      }
      ++slanted;
      EXPECT_EQ(full, c.full);
      if (!c.full) continue;
      // The end edges: the tab's along y on x = 0, the flange's on the slant from x1. The
      // fraction counts from the first flange's side.
      const bool tabFirst = BoxOf(e0)[3] < 1e-9;
      const std::array<double, 6> tabEnd = BoxOf(tabFirst ? e0 : e1), flangeEnd = BoxOf(tabFirst ? e1 : e0);
      EXPECT_NEAR(fraction, tabFirst ? c.fraction : 1 - c.fraction, 1e-9);
      EXPECT_NEAR(tabEnd[0], 0, 1e-9);
      EXPECT_NEAR(tabEnd[3], 0, 1e-9);
      EXPECT_NEAR(flangeEnd[0], x1, 1e-9);
      EXPECT_NEAR(flangeEnd[3] - flangeEnd[0], flangeEnd[5] - flangeEnd[2], 1e-9);
    }
    EXPECT_EQ(slanted, 1);
    relieftest::Delete(t);
  }
}

// The walk of side faces across full-length bends on the flanged tab with its sides cut at the
// mold lines: the tab's end x = 0 leads across the square end to the flange's end x = 0 and back
// to itself, once each; the tab's far side y = 150 meets no bend. The bend's own end piece and a
// layer face are no start.
TEST(HistoryFreeBend, SideFacesAcrossFullLengthBends) {
  FlangedTab t = MakeFlangedTab(0, 200);
  relieftest::CutSidesAtTheMoldLines(t.body);
  QZ_tag_t tabEnd = 0, flangeEnd = 0, bendEnd = 0;
  for (QZ_tag_t f : kbt::FacesAt(t.body, 0, 0.0)) {
    const std::array<double, 6> b = BoxOf(f);
    (b[5] > 29 ? flangeEnd : b[4] > 149 ? tabEnd : bendEnd) = f;
  }
  ASSERT_TRUE(tabEnd && flangeEnd && bendEnd);
  const QZ_tag_t far = kbt::FaceAt(t.body, 1, 150.0);
  struct Case {
    const char *name;
    QZ_tag_t start;
    int status;
    std::vector<QZ_tag_t> faces;
  } cases[] = {
      {"tab's end", tabEnd, 0, {tabEnd, flangeEnd}},
      {"flange's end", flangeEnd, 0, {flangeEnd, tabEnd}},
      {"far side", far, 0, {far}},
      {"bend's end", bendEnd, kInvalid, {}},
      {"layer face", kbt::FaceAt(t.body, 2, 0.0), kInvalid, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TAG_LIST faces;
    EXPECT_EQ(TWSMCollectSideFacesAcrossFullLengthBends(c.start, &faces), c.status);
    EXPECT_EQ(faces.to_vector(), std::vector<int>(c.faces.begin(), c.faces.end()));
  }
  relieftest::Delete(t);
}

std::vector<QZ_tag_t> BodiesIn(QZ_tag_t partition) {
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  EXPECT_EQ(QZ_PARTITION_ask_bodies(partition, &n, &bodies), 0);
  return kfix::Take(n, bodies);
}

// The sheet body the removal hands back: its bend faces.
std::vector<QZ_tag_t> BendFacesOf(QZ_tag_t sheet) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, sheet))
    if (TWSMHasSMBendAttribute(f, nullptr)) out.push_back(f);
  return out;
}

struct RemovalCase {
  const char *what;
  bool cutSides;     // side faces cut at the mold lines first
  bool constraints;  // the constraint set (and its connector planes) first
};

// The bend cut out: the tab and the flange as two bodies ending in planar cut faces on y = 4 and
// z = 4, the sheet of the two bend faces in the host's partition naming the cut faces, and one
// mapping entry per cut face laid on a connector plane.
TEST(HistoryFreeBend, Removal) {
  const RemovalCase cases[] = {
      {"cut sides, constraints", true, true},
      {"exports only, constraints", false, true},
      {"exports only, no connector planes", false, false},
  };
  for (const RemovalCase &c : cases) {
    FlangedTab t = MakeFlangedTab(0, 200);
    if (c.cutSides) relieftest::CutSidesAtTheMoldLines(t.body);
    const Toolkit k = MakeToolkit(t);
    if (c.constraints) {
      TWSTSMBendCPFData d = Request(k);
      Relations relations;
      Equations equations;
      ASSERT_EQ(ZB_api_TWSTSMBendCPFConstruction(&d, &relations, &equations), 0) << c.what;
    }
    const TWSMID id = IdOf(t.outerBend);
    QZ_tag_t bodyPartition = 0;
    ASSERT_EQ(QZ_ENTITY_ask_partition(t.body, &bodyPartition), 0);
    const std::vector<QZ_tag_t> earlier = BodiesIn(bodyPartition);
    QZ_tag_t partition = 0;
    ASSERT_EQ(QZ_PARTITION_create_empty(&partition), 0);
    TWSTSMRemoveBendData r{};
    r.sheetPartition = partition;
    r.body = t.body;
    r.operation = k.operation;
    r.feature = k.feature;
    r.mappingData = k.mapping;
    ASSERT_EQ(ZB_api_TWSTSMRemoveBend(&r), 0) << c.what;
    TAG_LIST left;
    ASSERT_TRUE(TWSMConvertIDtoFace(t.body, id, &left));
    EXPECT_EQ(left.valid_count(), 0) << c.what;
    std::vector<double> volumes;
    std::vector<QZ_tag_t> cutFaces, pieces;
    for (QZ_tag_t b : BodiesIn(bodyPartition))
      if (b == t.body || std::find(earlier.begin(), earlier.end(), b) == earlier.end()) pieces.push_back(b);
    for (QZ_tag_t b : pieces) {
      volumes.push_back(kfix::Volume(b));
      kfix::ExpectValid(b);
      for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, b)) {
        const QZ_BOX_t box = ktest::Box(f);
        if ((std::fabs(box.coord[1] - 4) < 1e-9 && std::fabs(box.coord[4] - 4) < 1e-9 && box.coord[5] < 2 + 1e-9) ||
            (std::fabs(box.coord[2] - 4) < 1e-9 && std::fabs(box.coord[5] - 4) < 1e-9 && box.coord[4] < 2 + 1e-9))
          cutFaces.push_back(f);
      }
    }
    std::sort(volumes.begin(), volumes.end());
    ASSERT_EQ(volumes.size(), 2u) << c.what;
    EXPECT_NEAR(volumes[0], 10400, 1e-6) << c.what;
    EXPECT_NEAR(volumes[1], 58400, 1e-6) << c.what;
    ASSERT_EQ(cutFaces.size(), 2u) << c.what;

    ASSERT_NE(r.sheetBody, 0) << c.what;
    QZ_tag_t sheetPartition = 0;
    ASSERT_EQ(QZ_ENTITY_ask_partition(r.sheetBody, &sheetPartition), 0);
    EXPECT_EQ(sheetPartition, partition);
    const std::vector<QZ_tag_t> sheetBends = BendFacesOf(r.sheetBody);
    ASSERT_EQ(sheetBends.size(), 2u) << c.what;
    bool namedBoth = false;
    for (QZ_tag_t f : sheetBends) {
      int attribute = 0, props = 0;
      ASSERT_TRUE(TWSMHasSMBendAttribute(f, &attribute));
      ASSERT_EQ(TWSMGetSMProps(f, &props), 0);
      if (!(props & 4)) continue;
      TWSMID f1{}, f2{};
      ASSERT_EQ(TWSMFABAttrGetFace1Id(&attribute, &f1), 0);
      ASSERT_EQ(TWSMFABAttrGetFace2Id(&attribute, &f2), 0);
      namedBoth = (f1.word0 == cutFaces[0] && f2.word0 == cutFaces[1]) || (f1.word0 == cutFaces[1] && f2.word0 == cutFaces[0]);
    }
    EXPECT_TRUE(namedBoth) << c.what;
    GRL::Array<int> planes, faces;
    GRL::ResultType gr = GRL::kResultOk;
    GRL::MappingDataGetEntries(k.operation, k.mapping, planes, faces, &gr);
    ASSERT_EQ(gr, GRL::kResultOk);
    EXPECT_EQ(planes.GetSize(), c.constraints ? 2 : 0) << c.what;
    for (int i = 0; i < faces.GetSize(); ++i) EXPECT_NE(std::find(cutFaces.begin(), cutFaces.end(), faces[i]), cutFaces.end());
    QZ_ENTITY_delete(1, &r.sheetBody);
    for (QZ_tag_t b : pieces)
      if (b != t.body) QZ_ENTITY_delete(1, &b);
    relieftest::Delete(t);
  }
}

// A request without body, operation or feature is refused; a removal that fails late (a
// partition that is none) leaves the part and the toolkit as they were.
TEST(HistoryFreeBend, RemovalRefusedOrFailedChangesNothing) {
  FlangedTab t = MakeFlangedTab(0, 200);
  const Toolkit k = MakeToolkit(t);
  TWSTSMBendCPFData d = Request(k);
  Relations relations;
  Equations equations;
  ASSERT_EQ(ZB_api_TWSTSMBendCPFConstruction(&d, &relations, &equations), 0);
  const snap::Part before = snap::Take(t.body);
  const size_t geoms = Geoms(t.body).size();
  for (int field = 0; field < 4; ++field) {
    TWSTSMRemoveBendData r{};
    r.sheetPartition = field == 3 ? 12345 : 0;
    r.body = field == 0 ? 0 : t.body;
    r.operation = field == 1 ? 0 : k.operation;
    r.feature = field == 2 ? 0 : k.feature;
    r.mappingData = k.mapping;
    if (field < 3) {
      EXPECT_EQ(TWSTSMRemoveBend(&r), kInvalid) << field;
    }
    EXPECT_EQ(ZB_api_TWSTSMRemoveBend(&r), 900) << field;
    EXPECT_EQ(r.sheetBody, 0) << field;
    EXPECT_EQ(snap::Diff(before, snap::Take(t.body)), "") << field;
    EXPECT_EQ(Geoms(t.body).size(), geoms) << field;
    GRL::Array<int> planes, faces;
    GRL::ResultType gr = GRL::kResultOk;
    GRL::MappingDataGetEntries(k.operation, k.mapping, planes, faces, &gr);
    EXPECT_EQ(planes.GetSize(), 0) << field;
  }
  EXPECT_EQ(TWSTSMRemoveBend(nullptr), kInvalid);
  relieftest::Delete(t);
}

void ExpectFlatAt(QZ_tag_t face, int axis, double value) {
  const std::array<double, 6> b = BoxOf(face);
  EXPECT_NEAR(b[axis], value, 1e-9);
  EXPECT_NEAR(b[axis + 3], value, 1e-9);
}

// Reliefs recorded as a history-free host has them (the relief edit records the faces of each
// relief against its bend), on the flanged tab x 20..180 with its side faces cut at the mold
// lines as a part built in pieces has them.
FlangedTab RecordedReliefTab(double depth) {
  FlangedTab t = MakeFlangedTab(20, 180, 51, 2.0, depth);
  relieftest::CutSidesAtTheMoldLines(t.body, 20, 180);
  TAG_LIST bends;
  bends.add(t.outerBend);
  EXPECT_EQ(TWSTSMModifyBendRelief(&bends, 51, depth, 2.0), 0);
  return t;
}

// The tab's front side beyond the relief at x 180 (x > 182) recorded as a relief face (51, width 2,
// depth 1) of the bend given; the face, or 0 when it is not found or not recorded.
QZ_tag_t RecordFaceBeyondTheReliefFor(const FlangedTab &t, QZ_tag_t bend) {
  QZ_tag_t beyond = 0;
  for (QZ_tag_t f : kbt::FacesAt(t.body, 1, 0.0))
    if (BoxOf(f)[0] > 181) beyond = f;
  TAG_LIST served;
  served.add(bend);
  TWSMFaceSetRecord record;
  record.faces = {static_cast<int>(beyond)};
  record.kind = 51;
  record.width = 2.0;
  record.depth = 1.0;
  return beyond && KrMCreateSTSMBendReliefAttribute(&served, &record) == 0 ? beyond : 0;
}

// Relief 51 of width 2 and depth 1 at both ends: per end the relief wall (y = 5) tied to the far
// face and to the end face, held at the depth from the tab's junction plane, the end face on the
// connector cylinder, and a corner point at the developed length (pi / 2 at the neutral radius 3)
// from the flange's junction plane, on the flange's side face and the end face.
TEST(HistoryFreeBend, ReliefConstraintsAtBothEnds) {
  FlangedTab t = RecordedReliefTab(1.0);
  const Toolkit k = MakeToolkit(t);
  TWSTSMBendCPFData d = Request(k);
  Relations relations;
  Equations equations;
  ASSERT_EQ(ZB_api_TWSTSMBendCPFConstruction(&d, &relations, &equations), 0);
  ASSERT_EQ(relations.GetSize(), 7 + 2 * 7);
  EXPECT_EQ(equations.GetSize(), 0);
  const QZ_tag_t cylinder = EntityOf(k.operation, relations[0], 0);
  const QZ_tag_t tabPlane = EntityOf(k.operation, relations[4], 0), flangePlane = EntityOf(k.operation, relations[1], 0);
  ASSERT_NEAR(PlaneData(tabPlane).basis_set.location.coord[1], 4, 1e-9);
  ASSERT_NEAR(PlaneData(flangePlane).basis_set.location.coord[2], 4, 1e-9);
  const TWSMID id = IdOf(t.outerBend);
  struct End {
    double endX, farX;  // the relief's end face beside the bend and its far face
  } ends[2] = {{180, 182}, {20, 18}};
  const int types[7] = {18, 18, 0, 9, 0, 11, 11};
  for (int e = 0; e < 2; ++e) {
    SCOPED_TRACE(e);
    const int *r = &relations[7 + 7 * e];
    for (int i = 0; i < 7; ++i) EXPECT_EQ(TypeOf(k.operation, r[i]), types[i]) << i;
    const QZ_tag_t far = EntityOf(k.operation, r[0], 0), wall = EntityOf(k.operation, r[0], 1);
    const QZ_tag_t end = EntityOf(k.operation, r[1], 0);
    ExpectFlatAt(far, 0, ends[e].farX);
    ExpectFlatAt(end, 0, ends[e].endX);
    ExpectFlatAt(wall, 1, 5);
    EXPECT_EQ(EntityOf(k.operation, r[1], 1), wall);
    EXPECT_EQ(EntityOf(k.operation, r[2], 0), tabPlane);
    EXPECT_EQ(EntityOf(k.operation, r[2], 1), wall);
    EXPECT_NEAR(ValueOf(k.operation, r[2]), 1, 1e-12);
    EXPECT_EQ(EntityOf(k.operation, r[3], 0), end);
    EXPECT_EQ(EntityOf(k.operation, r[3], 1), cylinder);
    EXPECT_EQ(EntityOf(k.operation, r[4], 0), flangePlane);
    EXPECT_NEAR(ValueOf(k.operation, r[4]), 1.5 * kPi, 1e-9);
    const QZ_tag_t corner = EntityOf(k.operation, r[4], 1);
    ASSERT_EQ(ClassOf(corner), QZ_CLASS_point);
    EXPECT_TRUE(CarriesId(corner, id));
    QZ_POINT_sf_t at{};
    ASSERT_EQ(QZ_POINT_ask(corner, &at), 0);
    EXPECT_NEAR(at.position.coord[0], ends[e].endX, 1e-9);
    EXPECT_NEAR(std::hypot(at.position.coord[1], at.position.coord[2] - 4), 1.5 * kPi, 1e-9);
    const QZ_tag_t side = EntityOf(k.operation, r[5], 0);
    ExpectFlatAt(side, 0, ends[e].endX);
    EXPECT_GT(BoxOf(side)[5], 29);  // the flange's side face
    EXPECT_EQ(EntityOf(k.operation, r[5], 1), corner);
    EXPECT_EQ(EntityOf(k.operation, r[6], 0), end);
    EXPECT_EQ(EntityOf(k.operation, r[6], 1), corner);
  }
  relieftest::Delete(t);
}

// A relief whose far face runs on into another relief's face (recorded as such) is a double end:
// its wall is tied to the far face by relation 10, and the end face keeps the wall's width from
// the far face. The other end stays as it was.
TEST(HistoryFreeBend, ReliefBesideAnotherRelief) {
  FlangedTab t = RecordedReliefTab(1.0);
  ASSERT_NE(RecordFaceBeyondTheReliefFor(t, t.innerBend), 0);
  const Toolkit k = MakeToolkit(t);
  TWSTSMBendCPFData d = Request(k);
  Relations relations;
  Equations equations;
  ASSERT_EQ(ZB_api_TWSTSMBendCPFConstruction(&d, &relations, &equations), 0);
  ASSERT_EQ(relations.GetSize(), 7 + 8 + 7);
  const int doubled[8] = {10, 18, 0, 0, 9, 0, 11, 11}, single[7] = {18, 18, 0, 9, 0, 11, 11};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(TypeOf(k.operation, relations[7 + i]), doubled[i]) << i;
  for (int i = 0; i < 7; ++i) EXPECT_EQ(TypeOf(k.operation, relations[15 + i]), single[i]) << i;
  const int *r = &relations[7];
  const QZ_tag_t far = EntityOf(k.operation, r[0], 0), wall = EntityOf(k.operation, r[0], 1);
  const QZ_tag_t end = EntityOf(k.operation, r[1], 0);
  ExpectFlatAt(far, 0, 182);
  ExpectFlatAt(wall, 1, 5);
  ExpectFlatAt(end, 0, 180);
  EXPECT_EQ(EntityOf(k.operation, r[2], 0), end);
  EXPECT_EQ(EntityOf(k.operation, r[2], 1), far);
  EXPECT_NEAR(ValueOf(k.operation, r[2]), 2, 1e-12);
  EXPECT_EQ(EntityOf(k.operation, r[3], 1), wall);
  EXPECT_NEAR(ValueOf(k.operation, r[3]), 1, 1e-12);
  relieftest::Delete(t);
}

// Two bends of a chained contour flange round the tab's front and right top edges meet at the
// tab's corner (98, -73) on its bottom face. With each bend anchored on its connector cylinder,
// the corner gets one mitre plane (x + y = 25) and one corner line (along z) through the corner,
// the line tied to both junction planes and to the mitre plane, the two junction planes' angles
// about the line, and one equation that sums them to a half turn; the corner search alone makes
// the same corner. Without the cylinders nothing is made.
TEST(HistoryFreeBend, ContourFlangeCornerOnTheTab) {
  const struct {
    const char *name;
    bool anchored;
    int (*build)(int, const TWSMConstraintArrays &);
  } cases[] = {
      {"anchored", true, TWSMConstructContourFlangeConstraints},
      {"corner search alone", true, TWSMConstructContourFlangeCornerConstraints},
      {"no cylinders", false, TWSMConstructContourFlangeConstraints},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const bool anchored = c.anchored;
    const QZ_tag_t tab = snap::MakeTab(200, 150, 2);  // x -100..100, y -75..75, z 0..2
    const QZ_tag_t front = ktest::EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
    const QZ_tag_t right = ktest::EdgeBetween(tab, {100, -75, 2}, {100, 75, 2});
    ASSERT_TRUE(front && right);
    std::vector<int32_t> named = {static_cast<int32_t>(right), static_cast<int32_t>(front)}, tokens = {500, 501};
    ASSERT_EQ(ZB_api_TokenizeEntities(named.data(), 2, tokens.data(), 0), 0);
    // The profile stands 38 high on the front edge's left end.
    const QZ_tag_t profile = kbt::PolylineWire({{-100, -75, 2}, {-100, -75, 40}});
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, profile)) ASSERT_EQ(KrMMNKRSetSegmentId(0, e, 1, 0), 0);
    TWSMSyncData *sync = nullptr;
    const int32_t chain[1] = {static_cast<int32_t>(right)};
    ASSERT_EQ(ZB_api_chained_contour_flange(tab, profile, front,
                                            chain, 1, 2, 2, 0, 2, 1, 0, 0, 200, 13, 0, 0.5, 51, 2, 2, 56, 44, 76, 76,
                                            0, 0, 0, 0, 0, 0, 0, 175, 0, 8, 0, 2, 0, nullptr, 1, &sync),
              0);
    ZBFreeSyncData(&sync);
    std::vector<QZ_tag_t> bends;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, tab)) {
      int props = 0;
      if (TWSMHasSMBendAttribute(f, nullptr) && TWSMGetSMProps(f, &props) == 0 && (props & 4)) bends.push_back(f);
    }
    ASSERT_EQ(bends.size(), 2u);
    GRL::ResultType status = GRL::kResultOk;
    const int operation = GRL::CreateOperation(0, &status);
    Relations relations;
    Equations equations;
    const TWSMConstraintArrays out{operation, &relations, &equations};
    // Each bend meets the other only across the mitre: both get their radius and sides.
    if (anchored) {
      for (QZ_tag_t b : bends) ASSERT_EQ(TWSMConstructBendRadiusConstraints(b, 0, out), 0);
    }
    const std::vector<QZ_tag_t> before = Geoms(tab);
    const int first = relations.GetSize();
    ASSERT_EQ(c.build(bends[0], out), 0);
    std::vector<QZ_tag_t> made;
    for (QZ_tag_t g : Geoms(tab))
      if (!kbt::Contains(before, g)) made.push_back(g);
    if (!anchored) {
      EXPECT_EQ(relations.GetSize(), first);
      EXPECT_TRUE(made.empty());
      EXPECT_EQ(equations.GetSize(), 0);
      continue;
    }
    ASSERT_EQ(made.size(), 2u);
    QZ_tag_t mitre = 0, line = 0;
    for (QZ_tag_t g : made) (ClassOf(g) == QZ_CLASS_plane ? mitre : line) = g;
    ASSERT_TRUE(mitre && ClassOf(line) == QZ_CLASS_line);
    const QZ_PLANE_sf_t q = PlaneData(mitre);
    const QZ_VECTOR_t &o = q.basis_set.location, &n = q.basis_set.axis;
    EXPECT_NEAR(o.coord[0] + o.coord[1], 25, 1e-9);
    EXPECT_NEAR(std::fabs(n.coord[0]), std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(n.coord[0], n.coord[1], 1e-12);
    QZ_LINE_sf_t l{};
    ASSERT_EQ(QZ_LINE_ask(line, &l), 0);
    EXPECT_NEAR(l.basis_set.location.coord[0], 98, 1e-9);
    EXPECT_NEAR(l.basis_set.location.coord[1], -73, 1e-9);
    EXPECT_NEAR(std::fabs(l.basis_set.axis.coord[2]), 1, 1e-12);
    EXPECT_TRUE(CarriesId(mitre, IdOf(bends[0])) || CarriesId(mitre, IdOf(bends[1])));
    std::vector<int> tangents, angles;
    std::vector<QZ_tag_t> tied;
    for (int i = first; i < relations.GetSize(); ++i) {
      const int type = TypeOf(operation, relations[i]);
      if (type == 11) {
        tangents.push_back(relations[i]);
        EXPECT_EQ(EntityOf(operation, relations[i], 0), line);
        tied.push_back(EntityOf(operation, relations[i], 1));
      } else if (type == 3) {
        angles.push_back(relations[i]);
        EXPECT_EQ(EntityOf(operation, relations[i], 2), line);
        EXPECT_TRUE(EntityOf(operation, relations[i], 0) == mitre || EntityOf(operation, relations[i], 1) == mitre);
      }
    }
    EXPECT_EQ(tangents.size(), 3u);
    ASSERT_EQ(angles.size(), 2u);
    ASSERT_EQ(tied.size(), 3u);
    EXPECT_EQ(tied[2], mitre);
    // The junction planes on the tab side of the two bends: x = 98 and y = -73.
    for (int i : {0, 1}) {
      ASSERT_EQ(ClassOf(tied[i]), QZ_CLASS_plane);
      const QZ_PLANE_sf_t s = PlaneData(tied[i]);
      const int axis = std::fabs(s.basis_set.axis.coord[0]) > 0.5 ? 0 : 1;
      EXPECT_NEAR(s.basis_set.location.coord[axis], axis == 0 ? 98 : -73, 1e-9);
    }
    ASSERT_EQ(equations.GetSize(), 1);
    const GRL::Array<GRL::IntegerDoublePair> &sum = equations[0];
    ASSERT_EQ(sum.GetSize(), 3);
    EXPECT_EQ(sum[0].integer, angles[0]);
    EXPECT_EQ(sum[0].value, 1.0);
    EXPECT_EQ(sum[1].integer, angles[1]);
    EXPECT_EQ(sum[1].value, 1.0);
    EXPECT_EQ(sum[2].integer, 0);
    EXPECT_NEAR(sum[2].value, -kPi, 1e-15);
  }
}

// The relief faces recorded against a bend are the faces its two notches show (end, far face and
// wall at x 20 and x 180), found through the attribute alone; a face recorded for another bend only
// is not among them, and the inner bend, recorded for nothing, has none. The thickness faces
// beside them are the sheet's own side pieces, none a layer, relief or bend face.
TEST(HistoryFreeBend, RecordedReliefFacesOfABend) {
  FlangedTab t = RecordedReliefTab(1.0);
  TAG_LIST outer;
  outer.add(t.outerBend);
  TAG_LIST shown;
  ASSERT_EQ(TWSMCollectSyncBendReliefFaces(&outer, &shown), 0);
  ASSERT_EQ(shown.valid_count(), 6);
  // One more face recorded for a bend of another body only.
  const QZ_tag_t cylinder = kfix::MakeCylinder(5, 20);
  ASSERT_NE(RecordFaceBeyondTheReliefFor(t, ktest::FaceOfClass(cylinder, QZ_CLASS_cyl)), 0);

  TAG_LIST entities;
  ASSERT_EQ(KrMGetSTSMBendReliefAttributeEntitiesFromBendFace(t.outerBend, &entities, 0), 0);
  std::vector<int> got = entities.to_vector(), want = shown.to_vector();
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  TAG_LIST none;
  ASSERT_EQ(KrMGetSTSMBendReliefAttributeEntitiesFromBendFace(t.innerBend, &none, 0), 0);
  EXPECT_EQ(none.valid_count(), 0);
  EXPECT_EQ(KrMGetSTSMBendReliefAttributeEntitiesFromBendFace(999999, &none, 0), static_cast<int>(0x80004005));
  EXPECT_EQ(KrMGetSTSMBendReliefAttributeEntitiesFromBendFace(t.outerBend, nullptr, 0), kInvalid);

  std::vector<int> beside;
  ASSERT_EQ(TWSMFindAdjacentThicknessFaceFromBendRelief(entities, &beside), 0);
  ASSERT_FALSE(beside.empty());
  std::vector<int> sorted = beside;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  for (int f : beside) {
    SCOPED_TRACE(f);
    EXPECT_FALSE(TWSMHasSMLayerFaceAttribute(f, nullptr));
    EXPECT_FALSE(TWSMHasSMBendAttribute(f, nullptr));
    EXPECT_FALSE(TWSMIsSTSMBendReliefEntity(f, 0));
    bool touches = false;
    for (int r : want)
      for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, static_cast<QZ_tag_t>(r)))
        touches = touches || kbt::Contains(kfix::Ask(QZ_EDGE_ask_faces, e), static_cast<QZ_tag_t>(f));
    EXPECT_TRUE(touches);
  }
  // The tab's front side left of the notch at x 20 is one of them.
  EXPECT_TRUE(std::any_of(beside.begin(), beside.end(), [](int f) {
    const std::array<double, 6> b = BoxOf(f);
    return b[3] < 18 + 1e-9 && b[1] < 1e-9 && b[4] < 1e-9;
  }));
  QZ_tag_t c = cylinder;
  QZ_ENTITY_delete(1, &c);
  relieftest::Delete(t);
}

// The relief attribute of a bend against the notch at its ends (51, width 2, depth 1): as it is,
// stale and kept, stale and rewritten on both bend faces; a face that is no bend is refused.
TEST(HistoryFreeBend, ReliefAttributeCheckedAgainstTheNotch) {
  const struct {
    const char *name;
    int kind;
    double width, depth;
    int update, answer, changed;
  } rows[] = {
      {"as the notch", 51, 2.0, 1.0, 1, 1, 0},
      {"stale, kept", 52, 5.0, 3.0, 0, 0, 0},
      {"stale, rewritten", 52, 5.0, 3.0, 1, 1, 1},
      {"deeper, rewritten", 51, 2.0, 3.0, 1, 1, 1},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    FlangedTab t = MakeFlangedTab(20, 180);
    for (QZ_tag_t f : {t.outerBend, t.innerBend})
      ASSERT_EQ(TWSMBendPostBendReliefAttribute(f, row.kind, row.width, row.depth), 1);
    int changed = -1, reliefs = -1;
    EXPECT_EQ(TWSMValidateBendReliefAttribute(t.outerBend, row.update, &changed, &reliefs), row.answer);
    EXPECT_EQ(changed, row.changed);
    EXPECT_EQ(reliefs, 2);
    for (QZ_tag_t f : {t.outerBend, t.innerBend}) {
      int kind = 0;
      double width = 0, depth = 0;
      ASSERT_EQ(TWSMBendHasBendReliefAttribute(f, &kind, &width, &depth), 1);
      const bool rewritten = row.changed == 1;
      EXPECT_EQ(kind, rewritten ? 51 : row.kind);
      EXPECT_NEAR(width, rewritten ? 2.0 : row.width, 1e-5);
      EXPECT_NEAR(depth, rewritten ? 1.0 : row.depth, 1e-5);
    }
    relieftest::Delete(t);
  }
  FlangedTab t = MakeFlangedTab(20, 180);
  const snap::Part before = snap::Take(t.body);
  EXPECT_EQ(TWSMValidateBendReliefAttribute(kbt::FaceAt(t.body, 2, 0.0), 1, nullptr, nullptr), kInvalid);
  EXPECT_EQ(TWSMValidateBendReliefAttribute(999999, 1, nullptr, nullptr), kInvalid);
  EXPECT_EQ(snap::Diff(before, snap::Take(t.body)), "");
  relieftest::Delete(t);
}

// The constraint request brings a stale relief attribute in line with the notch before it builds
// the relief constraints.
TEST(HistoryFreeBend, ConstraintRequestRefreshesTheReliefAttribute) {
  FlangedTab t = RecordedReliefTab(1.0);
  ASSERT_EQ(TWSMBendPostBendReliefAttribute(t.outerBend, 52, 5.0, 3.0), 1);
  const Toolkit k = MakeToolkit(t);
  TWSTSMBendCPFData d = Request(k);
  Relations relations;
  Equations equations;
  ASSERT_EQ(ZB_api_TWSTSMBendCPFConstruction(&d, &relations, &equations), 0);
  int kind = 0;
  double width = 0, depth = 0;
  ASSERT_EQ(TWSMBendHasBendReliefAttribute(t.outerBend, &kind, &width, &depth), 1);
  EXPECT_EQ(kind, 51);
  EXPECT_NEAR(width, 2.0, 1e-5);
  EXPECT_NEAR(depth, 1.0, 1e-5);
  relieftest::Delete(t);
}

}  // namespace

}  // namespace history_free_bend_test
