// Re-creation of a bend that history-free editing removed, on the flanged tab of the relief tests
// (tab x 0..200, y 0..150, z 0..2; flange y 0..2 up to z 30; the bend r 4 outside, r 2 inside,
// about y = 4, z = 4), its side faces cut at the mold lines: removed through the export, then put
// back from the cached sheet.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "bendedit/bend_rebuild.h"
#include "bendedit/pending.h"
#include "grl/grl.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "model_snapshot.h"
#include "part_ids.h"
#include "moniker/cf_attribute.h"
#include "moniker/connector_id.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "relief_fixtures.h"
#include "sm_parts.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/sm_id_array.h"
#include "sheetmetal/temp_index_attribute.h"
#include "tinsmith/zb_api.h"
#include "toolkit_features.h"

namespace bend_recreate_test {

namespace {

using relieftest::FlangedTab;

constexpr double kPi = 3.141592653589793;
constexpr double kBentVolume = 68800 + 600 * kPi;  // 70684.95559215
constexpr int kFail = static_cast<int>(0x80004005);
constexpr int kInvalid = static_cast<int>(0x80070057);

struct Removed {
  FlangedTab t;
  int operation = 0, feature = 0, mapping = 0;
  QZ_tag_t sheet = 0, partition = 0;
  std::vector<QZ_tag_t> earlier;  // the bodies beside the part before the removal
  std::vector<std::vector<int>> outerName, innerName;  // the bend faces' names before the removal
  // The part before the removal: its box, its face count and the sheet-metal ids its faces carry.
  QZ_BOX_t box{};
  std::size_t faceCount = 0;
  std::vector<std::pair<int32_t, int32_t>> ids;
};

// Deletes what the removal left: the cached sheet, the part and, when given, the flange's own body.
void Delete(Removed &r, QZ_tag_t flangeBody = 0) {
  if (flangeBody) QZ_ENTITY_delete(1, &flangeBody);
  QZ_ENTITY_delete(1, &r.sheet);
  relieftest::Delete(r.t);
}

// What names the face: its bind data's words, record by record.
std::vector<std::vector<int>> NameOf(QZ_tag_t face) {
  std::vector<KrMBindDataRecord> records;
  (void)KrMGetBindData(face, &records);  // none: an empty name
  std::vector<std::vector<int>> out;
  for (const KrMBindDataRecord &r : records) out.push_back(r.words);
  return out;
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

std::vector<QZ_tag_t> BodiesIn(QZ_tag_t partition) {
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  EXPECT_EQ(QZ_PARTITION_ask_bodies(partition, &n, &bodies), 0);
  return kfix::Take(n, bodies);
}

// The part with its constraint set made and its bend removed through the exports; with
// innerConnector the outer connector cylinder (r 4) is swapped for the inner one (r 2) with the
// inner bend's id, as a host relating the other layer leaves it. Without cutSides the side faces
// run on from the tab through the bend into the flange, as the exports make them.
Removed RemoveBend(bool innerConnector = false, bool cutSides = true) {
  Removed r;
  r.t = relieftest::MakeFlangedTab(0, 200);
  if (cutSides) relieftest::CutSidesAtTheMoldLines(r.t.body);
  r.outerName = NameOf(r.t.outerBend);
  r.innerName = NameOf(r.t.innerBend);
  EXPECT_EQ(QZ_TOPOL_find_box(r.t.body, &r.box), 0);
  r.faceCount = kfix::Ask(QZ_BODY_ask_faces, r.t.body).size();
  r.ids = partids::FaceIds(r.t.body);
  EXPECT_GE(r.ids.size(), 2u);  // the bend's two faces at least
  EXPECT_FALSE(r.outerName.empty());
  const toolkitfix::ToolkitFeature k =
      toolkitfix::MakeToolkitFeature({static_cast<int>(r.t.outerBend), static_cast<int>(r.t.innerBend)}, {}, 7);
  r.operation = k.operation;
  r.feature = k.feature;
  r.mapping = k.mapping;
  TWSTSMBendCPFData d{};
  d.context = 1;
  d.interaction = r.operation;
  d.feature = r.feature;
  GRL::Array<int> relations;
  GRL::Array<GRL::Array<GRL::IntegerDoublePair>> equations;
  EXPECT_EQ(ZB_api_TWSTSMBendCPFConstruction(&d, &relations, &equations), 0);
  if (innerConnector) {
    TWSMID inner{};
    EXPECT_EQ(TWSMGetSMID(r.t.innerBend, &inner), 0);
    for (QZ_tag_t g : Geoms(r.t.body)) {
      if (ClassOf(g) != QZ_CLASS_cyl) continue;
      QZ_CYL_sf_t sf{};
      EXPECT_EQ(QZ_CYL_ask(g, &sf), 0);
      sf.radius = 2;
      QZ_tag_t c = 0;
      EXPECT_EQ(QZ_CYL_create(&sf, &c), 0);
      EXPECT_EQ(QZ_PART_add_geoms(r.t.body, 1, &c), 0);
      EXPECT_EQ(TWSMPlaceConnectorIdAttribute(c, inner.word0, inner.word1), 0);
      EXPECT_EQ(QZ_PART_remove_geoms(r.t.body, 1, &g), 0);
      EXPECT_EQ(QZ_ENTITY_delete(1, &g), 0);
      break;
    }
  }
  QZ_tag_t bodyPartition = 0;
  EXPECT_EQ(QZ_ENTITY_ask_partition(r.t.body, &bodyPartition), 0);
  r.earlier = BodiesIn(bodyPartition);
  EXPECT_EQ(QZ_PARTITION_create_empty(&r.partition), 0);
  TWSTSMRemoveBendData rd{};
  rd.sheetPartition = r.partition;
  rd.body = r.t.body;
  rd.operation = r.operation;
  rd.feature = r.feature;
  rd.mappingData = r.mapping;
  EXPECT_EQ(ZB_api_TWSTSMRemoveBend(&rd), 0);
  r.sheet = rd.sheetBody;
  return r;
}

struct BendFaceData {
  int props = 0;
  double radius = 0, angle = 0, nf = 0;
  TWSMID id{}, otherId{};
};

BendFaceData DataOf(QZ_tag_t face) {
  BendFaceData d;
  int attribute = 0;
  EXPECT_TRUE(TWSMHasSMBendAttribute(face, &attribute));
  EXPECT_EQ(TWSMGetSMProps(face, &d.props), 0);
  EXPECT_EQ(TWSMFABAttrGetRadius(&attribute, &d.radius), 0);
  EXPECT_EQ(TWSMFABAttrGetBendAngle(&attribute, &d.angle), 0);
  EXPECT_EQ(TWSMFABAttrGetNF(&attribute, &d.nf), 0);
  EXPECT_EQ(TWSMFABAttrGetId(&attribute, &d.id), 0);
  EXPECT_EQ(TWSMFABAttrGetOtherId(&attribute, &d.otherId), 0);
  return d;
}

struct RecreateCase {
  const char *what;
  bool innerConnector, cutSides;
};

// The bend put back: one body of tab, flange and bend, the two cylinders about y = 4, z = 4 with
// the old faces' attributes and names, the connector geometry gone and the index marks kept (no
// construction geometry is left to say whether another removed bend waits).
TEST(BendRecreate, RoundTripThroughTheExports) {
  // Side faces that ran on through the bend come back whole: the removal's cuts at the mold lines
  // left them in three pieces each (14 faces for 10).
  const RecreateCase cases[] = {{"outer connector r 4", false, true},
                                {"inner connector r 2 of the other layer", true, true},
                                {"side faces through the bend", false, false}};
  for (const RecreateCase &c : cases) {
    Removed r = RemoveBend(c.innerConnector, c.cutSides);
    ASSERT_NE(r.sheet, 0) << c.what;
    // The cached faces' data, as the removal left them.
    std::vector<BendFaceData> cached;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, r.sheet))
      if (TWSMHasSMBendAttribute(f, nullptr)) cached.push_back(DataOf(f));
    ASSERT_EQ(cached.size(), 2u) << c.what;

    TWSTSMRecreateBendData d{};
    d.sheetBody = r.sheet;
    d.body = r.t.body;
    d.newFaces.insert(-7);  // what the host's set held stays
    ASSERT_EQ(ZB_api_TWSTSMRecreateBend(&d), 0) << c.what;
    QZ_tag_t partition = 0;
    ASSERT_EQ(QZ_ENTITY_ask_partition(r.t.body, &partition), 0);
    // The flange the removal split off is part of the part again; no other body is left.
    for (QZ_tag_t b : BodiesIn(partition))
      EXPECT_NE(std::find(r.earlier.begin(), r.earlier.end(), b), r.earlier.end()) << c.what;
    EXPECT_NEAR(kfix::Volume(r.t.body), kBentVolume, 1e-6) << c.what;
    kfix::ExpectValid(r.t.body);
    // The part as it was before the removal: its box, its faces and their ids.
    QZ_BOX_t box{};
    ASSERT_EQ(QZ_TOPOL_find_box(r.t.body, &box), 0);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], r.box.coord[i], 1e-6) << c.what << " " << i;
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, r.t.body).size(), r.faceCount) << c.what;
    EXPECT_EQ(partids::FaceIds(r.t.body), r.ids) << c.what;

    std::vector<QZ_tag_t> bends;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, r.t.body))
      if (TWSMHasSMBendAttribute(f, nullptr)) bends.push_back(f);
    ASSERT_EQ(bends.size(), 2u) << c.what;
    for (QZ_tag_t f : bends) {
      QZ_tag_t surface = 0;
      QZ_CYL_sf_t cyl{};
      ASSERT_EQ(QZ_FACE_ask_surf(f, &surface), 0);
      ASSERT_EQ(QZ_CYL_ask(surface, &cyl), 0) << c.what;
      const double y = cyl.basis_set.location.coord[1], z = cyl.basis_set.location.coord[2];
      EXPECT_NEAR(y, 4, 1e-9) << c.what;
      EXPECT_NEAR(z, 4, 1e-9) << c.what;
      EXPECT_NEAR(std::fabs(cyl.basis_set.axis.coord[0]), 1, 1e-12) << c.what;
      const BendFaceData now = DataOf(f);
      const BendFaceData &old = (now.props & 4) ? (cached[0].props & 4 ? cached[0] : cached[1])
                                                : (cached[0].props & 4 ? cached[1] : cached[0]);
      EXPECT_NEAR(cyl.radius, (now.props & 4) ? 4 : 2, 1e-9) << c.what;
      EXPECT_NEAR(now.radius, cyl.radius, 1e-9) << c.what;
      EXPECT_NEAR(now.angle, kPi / 2, 1e-9) << c.what;
      EXPECT_EQ(now.props, old.props) << c.what;
      EXPECT_EQ(now.nf, old.nf) << c.what;
      EXPECT_TRUE(TWSMIsSameSMID(&now.id, &old.id)) << c.what;
      EXPECT_TRUE(TWSMIsSameSMID(&now.otherId, &old.otherId)) << c.what;
      EXPECT_EQ(NameOf(f), (now.props & 4) ? r.outerName : r.innerName) << c.what;
    }
    EXPECT_EQ(d.newFaceCount, static_cast<int>(d.newFaces.size()) - 1) << c.what;
    EXPECT_EQ(d.newFaces.count(-7), 1u) << c.what;
    for (QZ_tag_t f : bends) EXPECT_EQ(d.newFaces.count(f), 1u) << c.what;
    EXPECT_GE(d.neighbourCount, 2) << c.what;
    for (QZ_tag_t g : Geoms(r.t.body)) EXPECT_FALSE(TWSMHasConnectorIdAttribute(g, nullptr)) << c.what;
    // The marks stay: with no construction geometry left nothing says no removed bend waits.
    bool marked = false;
    for (auto ask : {QZ_BODY_ask_faces, QZ_BODY_ask_edges, QZ_BODY_ask_vertices})
      for (QZ_tag_t e : kfix::Ask(ask, r.t.body)) {
        int index = 0;
        marked = marked || TWSMGetSMTempIndex(e, &index);
      }
    EXPECT_TRUE(marked) << c.what;
    Delete(r);
  }
}

// A null request, or one whose sheet or part is none: refused, the part as it was.
TEST(BendRecreate, RefusedRequestsChangeNothing) {
  EXPECT_EQ(ZB_api_TWSTSMRecreateBend(nullptr), 900);
  EXPECT_EQ(TWSTSMRecreateBend(nullptr), kInvalid);
  Removed r = RemoveBend();
  const snap::Part before = snap::Take(r.t.body);
  for (int field = 0; field < 2; ++field) {
    TWSTSMRecreateBendData d{};
    d.sheetBody = field == 0 ? 0 : r.sheet;
    d.body = field == 1 ? 0 : r.t.body;
    EXPECT_EQ(ZB_api_TWSTSMRecreateBend(&d), 900) << field;
    EXPECT_EQ(snap::Diff(before, snap::Take(r.t.body)), "") << field;
    EXPECT_TRUE(d.newFaces.empty());
  }
  EXPECT_EQ(TWSTSMRecreateBendInProgress, 0);
  Delete(r);
}

// The remove-and-rebuild of one bend: never the cached path, and the rebuilt outer face handed back
// with the bend's id.
TEST(BendRecreate, RemoveAndRebuildOfOneBend) {
  FlangedTab t = relieftest::MakeFlangedTab(0, 200);
  relieftest::CutSidesAtTheMoldLines(t.body);
  TWSMID id{};
  ASSERT_EQ(TWSMGetSMID(t.outerBend, &id), 0);
  int bend = t.outerBend;
  ASSERT_GE(TWSTSMRemoveBendsOfFaces(&bend), 0);
  EXPECT_NE(bend, static_cast<int>(t.outerBend));
  TWSMID now{};
  ASSERT_EQ(TWSMGetSMID(bend, &now), 0);
  EXPECT_TRUE(TWSMIsSameSMID(&now, &id));
  int props = 0;
  ASSERT_EQ(TWSMGetSMProps(bend, &props), 0);
  EXPECT_TRUE(props & 4);
  EXPECT_NEAR(relieftest::CylinderRadius(bend), 4, 1e-9);
  EXPECT_NEAR(kfix::Volume(t.body), kBentVolume, 1e-6);
  EXPECT_EQ(TWSTSMRecreateBendInProgress, 0);
  relieftest::Delete(t);
}

}  // namespace

namespace {

// The far edge of the removed part on the plane: the straight edge lying on both coordinate values.
QZ_tag_t EdgeAt(QZ_tag_t body, int axisA, double a, int axisB, double b) {
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_BOX_t box = ktest::Box(e);
    if (std::fabs(box.coord[axisA] - a) < 1e-9 && std::fabs(box.coord[axisA + 3] - a) < 1e-9 &&
        std::fabs(box.coord[axisB] - b) < 1e-9 && std::fabs(box.coord[axisB + 3] - b) < 1e-9 &&
        box.coord[3] - box.coord[0] > 100)
      return e;
  }
  return 0;
}

bool Near(const TWPoint3 &p, double x, double y, double z) {
  return std::fabs(p.x - x) < 1e-9 && std::fabs(p.y - y) < 1e-9 && std::fabs(p.z - z) < 1e-9;
}

// The removed part's far edges, E1 on the tab (y = 4, z = 0) and E2 on the flange's own body
// (y = 0, z = 4), that body, and the cached sheet's outer bend face; 0 members when not found.
struct FarEdges {
  QZ_tag_t E1 = 0, E2 = 0, flangeBody = 0, outer = 0;
};
FarEdges FarEdgesOf(const Removed &r) {
  FarEdges f;
  f.E1 = EdgeAt(r.t.body, 1, 4, 2, 0);
  QZ_tag_t partition = 0;
  EXPECT_EQ(QZ_ENTITY_ask_partition(r.t.body, &partition), 0);
  for (QZ_tag_t b : BodiesIn(partition))
    if (b != r.t.body && kfix::TypeOf(b) == QZ_BODY_type_solid_c && (f.E2 = EdgeAt(b, 1, 0, 2, 4))) f.flangeBody = b;
  if (!f.flangeBody) f.E2 = 0;
  for (QZ_tag_t face : kfix::Ask(QZ_BODY_ask_faces, r.sheet)) {
    int props = 0;
    if (TWSMHasSMBendAttribute(face, nullptr) && TWSMGetSMProps(face, &props) == 0 && (props & 4)) f.outer = face;
  }
  return f;
}

// A refused re-creation leaves the part, and the flange beside it, as the removal left them and
// hands no face back.
void ExpectRecreationRefused(const Removed &r, QZ_tag_t flangeBody) {
  const snap::Part part = snap::Take(r.t.body), flange = snap::Take(flangeBody);
  TWSTSMRecreateBendData d{};
  d.sheetBody = r.sheet;
  d.body = r.t.body;
  EXPECT_EQ(ZB_api_TWSTSMRecreateBend(&d), 900);
  EXPECT_EQ(snap::Diff(part, snap::Take(r.t.body)), "");
  EXPECT_EQ(snap::Diff(flange, snap::Take(flangeBody)), "");
  EXPECT_TRUE(d.newFaces.empty());
  EXPECT_EQ(d.newFaceCount, 0);
  EXPECT_EQ(TWSTSMRecreateBendInProgress, 0);
}

// The section on the removed part's far edges (tab y = 4, z = 0; flange y = 0, z = 4): a quarter
// turn of r 4, the four corners at the flanges' square ends in either edge direction, and the
// body on it between r 2 and 4 (600 pi), facing away from the axis; five points and a helix that
// does not turn are refused.
TEST(BendRecreate, SectionAndBodyOfTheRemovedBend) {
  Removed r = RemoveBend();
  const FarEdges far = FarEdgesOf(r);
  const QZ_tag_t E1 = far.E1, E2 = far.E2, flangeBody = far.flangeBody, outer = far.outer;
  ASSERT_NE(E1, 0);
  ASSERT_NE(E2, 0);
  ASSERT_NE(outer, 0);
  for (bool reversed : {false, true}) {
    TWSMBendSectionPoints s{};
    int six = 0, trim = 0;
    double dirs[6] = {0, 0, 0, 0, 0, 0};
    ASSERT_EQ(TWSMBuildBendSectionGeometry(reversed ? E2 : E1, reversed ? E1 : E2, outer, TWDirection3{1, 0, 0}, 2, 4,
                                           0.5, &s, &six, &trim, dirs),
              0);
    EXPECT_EQ(six, 0);
    EXPECT_EQ(trim, 0);
    // The flanges' corners at x = 0 and x = 200, whichever way the edges run.
    const double y0 = reversed ? 0 : 4, z0 = reversed ? 4 : 0;
    const bool startsAtZero = s.P[0].x < 100;
    const double xa = startsAtZero ? 0 : 200, xb = startsAtZero ? 200 : 0;
    EXPECT_TRUE(Near(s.P[0], xa, y0, z0));
    EXPECT_TRUE(Near(s.P[1], xa, z0, y0));
    EXPECT_TRUE(Near(s.P[2], xb, z0, y0));
    EXPECT_TRUE(Near(s.P[3], xb, y0, z0));
  }

  TWSMBendSectionPoints s{};
  int six = 0, trim = 0;
  double dirs[6] = {0, 0, 0, 0, 0, 0};
  ASSERT_EQ(TWSMBuildBendSectionGeometry(E1, E2, outer, TWDirection3{1, 0, 0}, 2, 4, 0.5, &s, &six, &trim, dirs), 0);
  s.P[4] = TWPoint3{100, 4 - 2 * std::sqrt(2.0), 4 - 2 * std::sqrt(2.0)};
  const QZ_CYL_sf_t sf{{{{0, 4, 4}}, {{1, 0, 0}}, {{0, 0, -1}}}, 4};
  QZ_tag_t cylinder = 0;
  ASSERT_EQ(QZ_CYL_create(&sf, &cylinder), 0);
  int body = 0;
  ASSERT_EQ(TWSMBuildBendBody(cylinder, 4, &s, 2, 0, dirs, &body), 0);
  EXPECT_NEAR(kfix::Volume(body), 600 * kPi, 1e-6);
  kfix::ExpectValid(body);
  int radii = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    const double radius = relieftest::CylinderRadius(f);
    if (radius > 0) radii += radius > 3 ? 4 : 2;
  }
  EXPECT_EQ(radii, 6);  // one face of r 4, one of r 2
  QZ_ENTITY_delete(1, &body);

  int none = 0;
  EXPECT_EQ(TWSMBuildBendBody(cylinder, 5, &s, 2, 0, dirs, &none), kFail);
  // A slanted end whose middle lies on the start's radius turns through nothing.
  TWSMBendSectionPoints flat = s;
  flat.P[1] = TWPoint3{10, 0, 4};
  flat.P[4] = TWPoint3{100, 4, 0};
  EXPECT_EQ(TWSMBuildBendBody(cylinder, 4, &flat, 2, 0, dirs, &none), kFail);
  EXPECT_EQ(none, 0);
  QZ_ENTITY_delete(1, &cylinder);
  Delete(r, flangeBody);
}

// The angle a bend turns through, from the first flange's edge point P1 (outward normal nF1 = -z,
// left along nT1) to the second's, about the axis y = 4, z = 4 at R 4: the second flange's edge
// lies where the turn puts it, and the angle comes back whatever its size; beyond half a turn the
// chord alone would give the smaller angle (2 asin(h / R) < pi). Mirrored, the bend leaves the
// first flange along +y and turns the other way.
TEST(BendRecreate, TheSectionAngleCountsMoreThanHalfATurn) {
  struct Case {
    const char *what;
    double degrees;
    TWPoint3 P2;  // by hand, for the bend leaving along -y
  };
  const double s20 = 4 * std::sin(kPi / 9), c20 = 4 * std::cos(kPi / 9);
  const Case cases[] = {
      {"a quarter turn", 90, {0, 0, 4}},          {"half a turn", 180, {0, 4, 8}},
      {"200 degrees", 200, {0, 4 + s20, 4 + c20}}, {"270 degrees", 270, {0, 8, 4}},
      {"30 degrees", 30, {0, 2, 4 - 2 * std::sqrt(3.0)}},
  };
  const TWPoint3 P1{0, 4, 0};
  const TWVector3 d1{1, 0, 0}, nF1{0, 0, -1};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    for (const double side : {1.0, -1.0}) {
      const TWPoint3 P2{k.P2.x, 4 + side * (k.P2.y - 4), k.P2.z};
      const TWVector3 nT1{0, -side, 0};
      const double h = 0.5 * TWDistance(P1, P2);
      EXPECT_NEAR(TWSMBendSectionAngle(P1, P2, d1, nF1, nT1, h, 4), k.degrees * kPi / 180, 1e-12);
      // The second flange's edge further along the axis, and the edges run the other way.
      const TWPoint3 far{P2.x + 50, P2.y, P2.z};
      EXPECT_NEAR(TWSMBendSectionAngle(P1, far, -d1, nF1, nT1, h, 4), k.degrees * kPi / 180, 1e-12);
    }
  }
}

// The extra point of a slanted end turns from A towards B about the axis y = 4, z = 4 by its
// share of the bend's angle, the way the bend turns, also beyond half a turn where A and B's
// radial directions alone would point the short way round: half of a quarter turn lies at 45
// degrees, half of three quarters at 135, a quarter of 200 degrees at 50.
TEST(BendRecreate, TheExtraPointTurnsTheWayTheBendTurns) {
  struct Case {
    const char *what;
    double degrees, f;
  };
  const Case cases[] = {{"half of 90 degrees", 90, 0.5}, {"half of 270 degrees", 270, 0.5}, {"a quarter of 200", 200, 0.25}};
  const TWPoint3 O{0, 4, 4}, A{0, 4, 0};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    for (const double side : {1.0, -1.0}) {
      // r(phi) = (0, -side sin phi, -cos phi): the radial direction after turning phi from A's.
      const auto at = [&](double phi, double x) {
        return TWPoint3{x, 4 - side * 4 * std::sin(phi), 4 - 4 * std::cos(phi)};
      };
      const double theta = k.degrees * kPi / 180;
      const TWPoint3 B = at(theta, 0);
      TWPoint3 C{};
      ASSERT_EQ(TWSMRotateSectionPoint(A, B, O, TWDirection3{1, 0, 0}, TWPoint3{30, 1, 2}, theta, k.f, &C), 1);
      const TWPoint3 want = at(k.f * theta, 30);
      EXPECT_TRUE(Near(C, want.x, want.y, want.z)) << side << ": " << C.x << " " << C.y << " " << C.z;
    }
  }
}

// The body turned about the bend's axis y = 4, z = 4 by -degrees: a flange laid out mirrored
// across y = 4 folded through the bend's angle (the shift puts the axis back in its place).
QZ_tag_t FoldedAboutTheAxis(QZ_tag_t body, double degrees) {
  const double theta = degrees * kPi / 180;
  const double c = std::cos(-theta), s = std::sin(-theta);
  return kbt::Turned(body, 1, 0, 0, -degrees, 0, 4 - (4 * c - 4 * s), 4 - (4 * s + 4 * c));
}

// The sheet-metal face attribute on the flanges' outer faces: the first's z = 0, and the second's,
// which faces (0, -sin theta, -cos theta) once folded.
void MarkOuterFaces(QZ_tag_t first, QZ_tag_t second, double theta) {
  int attribute = 0;
  ASSERT_TRUE(TWSMPlaceSMFaceAttribute(kbt::FaceAt(first, 2, 0), &attribute).Success());
  const TWVector3 r{0, -std::sin(theta), -std::cos(theta)};
  QZ_tag_t outer = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, second)) {
    TWVector3 n{};
    if (TWGetFaceUnitNormal(static_cast<int>(f), &n) && std::fabs(TWDot(n, r) - 1) < 1e-9) outer = f;
  }
  ASSERT_NE(outer, 0);
  ASSERT_TRUE(TWSMPlaceSMFaceAttribute(static_cast<int>(outer), &attribute).Success());
}

// Two flanges 2 thick, x 0..200, made as blocks: the first y 4..34, z 0..2 (outer face z = 0),
// the second that block mirrored across y = 4 and turned through the bend's angle about the axis
// y = 4, z = 4; their outer faces carry the sheet-metal face attribute, their cut faces none.
// The section of a turn of 200 and of 270 degrees, as of a quarter and a half turn, has its
// corners on the flanges' square ends, and the bend body on it lies between r 2 and 4 over the
// whole turn: 1200 theta.
TEST(BendRecreate, SectionAndBodyOfBendsBeyondHalfATurn) {
  const QZ_CYL_sf_t sf{{{{0, 4, 4}}, {{1, 0, 0}}, {{0, 0, -1}}}, 4};
  QZ_tag_t cylinder = 0;
  ASSERT_EQ(QZ_CYL_create(&sf, &cylinder), 0);
  for (const double degrees : {90.0, 180.0, 200.0, 270.0}) {
    SCOPED_TRACE(degrees);
    const double theta = degrees * kPi / 180;
    const QZ_tag_t first = kbt::Block(200, 30, 2, 100, 19, 0);
    const QZ_tag_t second = FoldedAboutTheAxis(kbt::Block(200, 30, 2, 100, -11, 0), degrees);
    ASSERT_NO_FATAL_FAILURE(MarkOuterFaces(first, second, theta));
    // The far edges: the long edges through (x, 4, 0) and through Q, the second flange's edge point
    // at the bend's end.
    const TWPoint3 Q{0, 4 - 4 * std::sin(theta), 4 - 4 * std::cos(theta)};
    const QZ_tag_t E1 = EdgeAt(first, 1, 4, 2, 0), E2 = EdgeAt(second, 1, Q.y, 2, Q.z);
    ASSERT_TRUE(E1 && E2);
    TWSMBendSectionPoints p{};
    int six = 0, trim = 0;
    double dirs[6] = {0, 0, 0, 0, 0, 0};
    ASSERT_EQ(TWSMBuildBendSectionGeometry(E1, E2, 0, TWDirection3{1, 0, 0}, 2, 4, 0.5, &p, &six, &trim, dirs), 0);
    EXPECT_EQ(six, 0);
    const bool startsAtZero = p.P[0].x < 100;
    const double xa = startsAtZero ? 0 : 200, xb = startsAtZero ? 200 : 0;
    EXPECT_TRUE(Near(p.P[0], xa, 4, 0));
    EXPECT_TRUE(Near(p.P[1], xa, Q.y, Q.z));
    EXPECT_TRUE(Near(p.P[2], xb, Q.y, Q.z));
    EXPECT_TRUE(Near(p.P[3], xb, 4, 0));
    // The middle of the arc as the re-creation sets it, from the cut faces' normals.
    const TWVector3 nT1{0, -1, 0}, nT2{0, std::cos(theta), -std::sin(theta)};
    p.P[4] = TWPoint3{100, 4, 4} + 4 * TWUnitVector(nT1 + nT2);
    int body = 0;
    ASSERT_EQ(TWSMBuildBendBody(static_cast<int>(cylinder), 4, &p, 2, 0, dirs, &body), 0);
    EXPECT_NEAR(kfix::Volume(body), 1200 * theta, 1e-6);
    kfix::ExpectValid(body);
    QZ_tag_t bodies[3] = {first, second, static_cast<QZ_tag_t>(body)};
    QZ_ENTITY_delete(3, bodies);
  }
  QZ_ENTITY_delete(1, &cylinder);
}

// Slanted ends beyond half a turn: the flanges of the block fixture above cut at their x = 0 end
// so that, developed flat (the bend a strip L wide, L its neutral length at NF 1/2, R 4, T 2),
// their ends are two straight runs meeting at X inside the strip, 0.4 L from the first flange's
// edge: the first flange's end through P = (5, 4, 0) at 20 degrees to y, the second's through X at
// -15 degrees. The runs add up to L only when the section takes the bend's whole angle, so the
// end gets its extra point, turned 0.4 of the angle from P; the far end stays square. The body on
// the six points fills the bend between r 2 and 4 up to the slanted end: 6 (200 theta - the
// integral of the end's x over the turn, which runs straight from P to X to Q).
TEST(BendRecreate, ASlantedEndBeyondHalfATurnGetsItsExtraPoint) {
  const QZ_CYL_sf_t sf{{{{0, 4, 4}}, {{1, 0, 0}}, {{0, 0, -1}}}, 4};
  QZ_tag_t cylinder = 0;
  ASSERT_EQ(QZ_CYL_create(&sf, &cylinder), 0);
  const double b1 = 20 * kPi / 180, b2 = -15 * kPi / 180, px = 5;
  for (const double degrees : {90.0, 200.0, 270.0}) {
    SCOPED_TRACE(degrees);
    const double theta = degrees * kPi / 180, L = 3 * theta, s1 = 0.4 * L, s2 = L - s1;
    const double xx = px + s1 * std::tan(b1), qx = xx - s2 * std::tan(b2);
    // A half space x < 0 turned about z by the angle and moved onto the point: it cuts away what
    // lies before the end line.
    const auto cutter = [](double turn, double x, double y) {
      return kbt::Turned(kbt::Block(100, 400, 10, -50, 0, -5), 0, 0, 1, turn * 180 / kPi, x, y, 0);
    };
    const QZ_tag_t first =
        kbt::Combine(kbt::Block(200, 30, 2, 100, 19, 0), cutter(b1, px, 4), QZ_boolean_subtract_c);
    // The second flange laid out flat beyond the strip (y below 4 - L), cut, then folded up: moved
    // back onto y = 4 and turned about the axis as the square-ended one.
    QZ_tag_t second =
        kbt::Combine(kbt::Block(200, 30, 2, 100, -11 - L, 0), cutter(-b2, qx, 4 - L), QZ_boolean_subtract_c);
    second = FoldedAboutTheAxis(kbt::Turned(second, 1, 0, 0, 0, 0, L, 0), degrees);
    ASSERT_NO_FATAL_FAILURE(MarkOuterFaces(first, second, theta));
    const TWPoint3 Q{qx, 4 - 4 * std::sin(theta), 4 - 4 * std::cos(theta)};
    const QZ_tag_t E1 = EdgeAt(first, 1, 4, 2, 0), E2 = EdgeAt(second, 1, Q.y, 2, Q.z);
    ASSERT_TRUE(E1 && E2);
    TWSMBendSectionPoints p{};
    int six = 0, trim = 0;
    double dirs[6] = {0, 0, 0, 0, 0, 0};
    ASSERT_EQ(TWSMBuildBendSectionGeometry(E1, E2, 0, TWDirection3{1, 0, 0}, 2, 4, 0.5, &p, &six, &trim, dirs), 0);
    ASSERT_EQ(six, 1);
    // The slanted end at x near 0 comes first whichever way the edges run.
    const bool slantedFirst = p.P[0].x < 100;
    const TWPoint3 *s = p.P;
    const TWPoint3 A0 = slantedFirst ? s[0] : s[5], C0 = slantedFirst ? s[1] : s[4], B0 = slantedFirst ? s[2] : s[3];
    const TWPoint3 B1 = slantedFirst ? s[3] : s[2], A1 = slantedFirst ? s[5] : s[0];
    const double phi = 0.4 * theta;
    EXPECT_TRUE(Near(A0, px, 4, 0));
    EXPECT_TRUE(Near(C0, xx, 4 - 4 * std::sin(phi), 4 - 4 * std::cos(phi))) << C0.x << " " << C0.y << " " << C0.z;
    EXPECT_TRUE(Near(B0, qx, Q.y, Q.z));
    EXPECT_TRUE(Near(B1, 200, Q.y, Q.z));
    EXPECT_TRUE(Near(A1, 200, 4, 0));
    int body = 0;
    ASSERT_EQ(TWSMBuildBendBody(static_cast<int>(cylinder), 6, &p, 2, 0, dirs, &body), 0);
    const double phiX = 0.4 * theta;
    const double endIntegral = (px + xx) / 2 * phiX + (xx + qx) / 2 * (theta - phiX);
    EXPECT_NEAR(kfix::Volume(body), 6 * (200 * theta - endIntegral), 1e-6 * 1200 * theta);
    kfix::ExpectValid(body);
    QZ_tag_t bodies[3] = {first, second, static_cast<QZ_tag_t>(body)};
    QZ_ENTITY_delete(3, bodies);
  }
  QZ_ENTITY_delete(1, &cylinder);
}

// A side whose cut face meets no sheet-metal face (the flange's faces stripped of their attributes)
// has no far edge to build the bend on: the re-creation is refused and the part, with the flange
// beside it, stays as the removal left it (the rebuild went on with the previous bend's values).
TEST(BendRecreate, ASideWithoutAFarEdgeIsRefused) {
  Removed r = RemoveBend();
  const FarEdges far = FarEdgesOf(r);
  ASSERT_NE(far.flangeBody, 0);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, far.flangeBody)) {
    if (TWSMHasSMFaceAttribute(f, nullptr)) {
      ASSERT_NE(TWSMDeleteSMFABAttribute(f), 0);
    }
  }
  ExpectRecreationRefused(r, far.flangeBody);
  Delete(r, far.flangeBody);
}

// The bend's connector cylinder turned, after the removal, to run along the tab's normal: the
// second flange cannot be developed into the tab's plane (no frame stands on an axis along the
// normal), so the re-creation is refused and the part, with the flange beside it, stays as the
// removal left it; no new face is handed back. The section itself, asked with that axis, says so
// and leaves its points and flags alone.
TEST(BendRecreate, AnAxisAlongAFlangesNormalIsRefused) {
  Removed r = RemoveBend();
  const FarEdges far = FarEdgesOf(r);
  ASSERT_TRUE(far.E1 && far.E2 && far.flangeBody && far.outer);
  int turned = 0;
  for (QZ_tag_t g : Geoms(r.t.body)) {
    int id[2] = {0, 0};
    if (ClassOf(g) != QZ_CLASS_cyl || !TWSMHasConnectorIdAttribute(static_cast<int>(g), id)) continue;
    QZ_CYL_sf_t sf{};
    ASSERT_EQ(QZ_CYL_ask(g, &sf), 0);
    sf.basis_set.axis = QZ_VECTOR_t{{0, 0, 1}};
    sf.basis_set.ref_direction = QZ_VECTOR_t{{1, 0, 0}};
    QZ_tag_t c = 0;
    ASSERT_EQ(QZ_CYL_create(&sf, &c), 0);
    ASSERT_EQ(QZ_PART_add_geoms(r.t.body, 1, &c), 0);
    ASSERT_EQ(TWSMPlaceConnectorIdAttribute(static_cast<int>(c), id[0], id[1]), 0);
    ASSERT_EQ(QZ_PART_remove_geoms(r.t.body, 1, &g), 0);
    ASSERT_EQ(QZ_ENTITY_delete(1, &g), 0);
    ++turned;
  }
  ASSERT_GE(turned, 1);
  ExpectRecreationRefused(r, far.flangeBody);

  TWSMBendSectionPoints s{};
  s.P[0] = TWPoint3{7, 7, 7};
  int six = 0, trim = 0;
  double dirs[6] = {0, 0, 0, 0, 0, 0};
  EXPECT_EQ(TWSMBuildBendSectionGeometry(far.E1, far.E2, far.outer, TWDirection3{0, 0, 1}, 2, 4, 0.5, &s, &six, &trim,
                                         dirs),
            kFail);
  EXPECT_TRUE(Near(s.P[0], 7, 7, 7));
  EXPECT_EQ(six, 0);
  EXPECT_EQ(trim, 0);
  Delete(r, far.flangeBody);
}

// The flange shortened at its start (its body cut off below x = 10) while the tab still runs from
// x = 0: the square ends lie at different axial positions and the section is trimmed to the
// shorter flange there, its corners at x = 10 on both flanges; the far end keeps x = 200.
TEST(BendRecreate, ASquareEndIsTrimmedToTheShorterFlange) {
  Removed r = RemoveBend();
  FarEdges far = FarEdgesOf(r);
  ASSERT_TRUE(far.E1 && far.flangeBody && far.outer);
  ASSERT_EQ(kbt::Combine(far.flangeBody, kbt::Block(10, 4, 40, 5, 1, 0), QZ_boolean_subtract_c), far.flangeBody);
  const QZ_tag_t E2 = EdgeAt(far.flangeBody, 1, 0, 2, 4);
  ASSERT_NE(E2, 0);
  ASSERT_NEAR(ktest::Box(E2).coord[0], 10, 1e-9);
  TWSMBendSectionPoints s{};
  int six = 0, trim = 0;
  double dirs[6] = {0, 0, 0, 0, 0, 0};
  ASSERT_EQ(TWSMBuildBendSectionGeometry(far.E1, E2, far.outer, TWDirection3{1, 0, 0}, 2, 4, 0.5, &s, &six, &trim, dirs),
            0);
  EXPECT_EQ(six, 0);
  const bool startsAtTen = s.P[0].x < 100;
  const double xa = startsAtTen ? 10 : 200, xb = startsAtTen ? 200 : 10;
  EXPECT_TRUE(Near(s.P[0], xa, 4, 0));
  EXPECT_TRUE(Near(s.P[1], xa, 0, 4));
  EXPECT_TRUE(Near(s.P[2], xb, 0, 4));
  EXPECT_TRUE(Near(s.P[3], xb, 4, 0));
  Delete(r, far.flangeBody);
}

}  // namespace

namespace {

// A bend body of the removed bend's section (r 2 to 4 about y = 4, z = 4, x 0..200).
int QuarterBendBody() {
  const QZ_CYL_sf_t sf{{{{0, 4, 4}}, {{1, 0, 0}}, {{0, 0, -1}}}, 4};
  QZ_tag_t cylinder = 0;
  EXPECT_EQ(QZ_CYL_create(&sf, &cylinder), 0);
  TWSMBendSectionPoints s{};
  s.P[0] = {0, 4, 0}, s.P[1] = {0, 0, 4}, s.P[2] = {200, 0, 4}, s.P[3] = {200, 4, 0};
  s.P[4] = TWPoint3{100, 4 - 2 * std::sqrt(2.0), 4 - 2 * std::sqrt(2.0)};
  const double dirs[6] = {0, 0, 0, 0, 0, 0};
  int body = 0;
  EXPECT_EQ(TWSMBuildBendBody(cylinder, 4, &s, 2, 0, dirs, &body), 0);
  QZ_ENTITY_delete(1, &cylinder);
  return body;
}

QZ_tag_t FaceOfRadius(int body, double radius) {
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body))
    if (std::fabs(relieftest::CylinderRadius(f) - radius) < 1e-9) return f;
  return 0;
}

// The transfer from the inner cached face: its attributes go to the new inner face, the outer
// one's to the new outer face, and the contour-flange attribute it carries goes nowhere; a new
// face that already has a name keeps it.
TEST(BendRecreate, AttributesOfAnInnerCachedFace) {
  Removed r = RemoveBend();
  QZ_tag_t inner = 0, outer = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, r.sheet)) {
    int props = 0;
    if (!TWSMHasSMBendAttribute(f, nullptr) || TWSMGetSMProps(f, &props)) continue;
    (props & 4 ? outer : inner) = f;
  }
  ASSERT_TRUE(inner && outer);
  int cf = 0;
  ASSERT_EQ(TWSMPlaceCFAttribute(inner, &cf, 0), 0);
  const int body = QuarterBendBody();
  const QZ_tag_t newOuter = FaceOfRadius(body, 4), newInner = FaceOfRadius(body, 2);
  ASSERT_TRUE(newOuter && newInner);
  // The new outer face named after the tab's top face beforehand.
  QZ_tag_t named = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, r.t.body))
    if (!named && !NameOf(f).empty()) named = f;
  ASSERT_TRUE(named);
  ASSERT_GE(KrMMNKRCopyMonikerAttribsFromEntityToEntity(named, newOuter, 0), 0);
  const int none[2] = {0, 0};
  ASSERT_EQ(TWSMTransferBendAttributesToNewBend(inner, outer, body, none, none), 0);
  const BendFaceData gotInner = DataOf(newInner), gotOuter = DataOf(newOuter);
  const BendFaceData wasInner = DataOf(inner), wasOuter = DataOf(outer);
  EXPECT_EQ(gotInner.props, wasInner.props);
  EXPECT_TRUE(TWSMIsSameSMID(&gotInner.id, &wasInner.id));
  EXPECT_EQ(gotOuter.props, wasOuter.props);
  EXPECT_TRUE(TWSMIsSameSMID(&gotOuter.id, &wasOuter.id));
  EXPECT_EQ(TWSMHasCFAttribute(newInner, nullptr, nullptr), 0);
  EXPECT_EQ(TWSMHasCFAttribute(newOuter, nullptr, nullptr), 0);
  EXPECT_EQ(NameOf(newInner), NameOf(inner));
  EXPECT_EQ(NameOf(newOuter), NameOf(named));
  EXPECT_NE(NameOf(newOuter), NameOf(outer));
  int b = body;
  QZ_ENTITY_delete(1, &b);
  Delete(r);
}

}  // namespace

namespace {

// A hem of the type over the front edge of a tab 100 x 60 x 1.5 (x -50..50, y -30..30), a curl
// turning through the sweep; its outer bend face, 0 when the hem is refused.
QZ_tag_t HemmedTab(int type, double R, double a, double sweep, QZ_tag_t *outer) {
  constexpr double T = 1.5;
  const QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(100, 60, &basis, &body), 0);
  EXPECT_EQ(ZB_api_create_tab(body, 0, 0, 1, T, 1), 0);
  const double p0[3] = {-50, -30, T}, p1[3] = {50, -30, T};
  const int32_t edge = smparts::EdgeBetween(body, p0, p1).edge;
  EXPECT_EQ(ZB_api_CreateHemFlange(body, &edge, 1, type, R, a, 0, 0, sweep, 0, 44, 0, 0, 44, 0, 0, 0.5, 8, nullptr, 0,
                                   nullptr),
            0);
  *outer = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body))
    if (std::fabs(relieftest::CylinderRadius(f) - (R + T)) < 1e-9) *outer = f;
  return body;
}

// A closed-loop hem (212) on that tab: its bend turns through 2 pi - 2 atan(a / (R - 2e-6)), more
// than half a turn, from the tab to the return that ends on the tab; the side faces cut across the
// thickness at the bend's mold lines.
struct Loop {
  QZ_tag_t body = 0, outer = 0, inner = 0;
  double theta = 0;
};

Loop ClosedLoop(double R, double a) {
  constexpr double T = 1.5;
  Loop l;
  l.theta = 2 * kPi - 2 * std::atan(a / (R - 2e-6));
  l.body = HemmedTab(212, R, a, 0, &l.outer);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, l.body))
    if (std::fabs(relieftest::CylinderRadius(f) - R) < 1e-9) l.inner = f;
  if (!l.outer || !l.inner) return l;
  QZ_tag_t surface = 0;
  QZ_CYL_sf_t cyl{};
  EXPECT_EQ(QZ_FACE_ask_surf(l.outer, &surface), 0);
  EXPECT_EQ(QZ_CYL_ask(surface, &cyl), 0);
  // Each straight edge of the outer bend face is a mold line: cut the side faces from its ends
  // towards the axis, through the thickness.
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, l.outer)) {
    const QZ_BOX_t b = ktest::Box(e);
    if (b.coord[3] - b.coord[0] < 50) continue;
    const double dy = cyl.basis_set.location.coord[1] - b.coord[1], dz = cyl.basis_set.location.coord[2] - b.coord[2];
    const double n = std::hypot(dy, dz);
    for (double x : {-50.0, 50.0})
      kbt::Imprint(kbt::FaceAt(l.body, 0, x), kbt::Line(x, b.coord[1], b.coord[2], 0, dy / n, dz / n), 0, T);
  }
  return l;
}

// The loop's bend removed and put back: through the exports (the cached sheet) and at once
// without the cache, where the section between the far edges is worked out afresh. The part comes
// back as it was: volume, box, faces and their ids, the bend faces about the same axis.
TEST(BendRecreate, AClosedLoopsBendOfMoreThanHalfATurnComesBack) {
  struct Case {
    const char *what;
    double R, a;
  };
  const Case cases[] = {{"R 2, a 20: 191.4 degrees", 2, 20},
                        {"R 1, a 2: 233.1 degrees", 1, 2},
                        {"R 4.5 (3 T), a 20: 205.4 degrees", 4.5, 20}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    for (const bool throughTheExports : {true, false}) {
      SCOPED_TRACE(throughTheExports ? "through the exports" : "removed and rebuilt at once");
      Loop l = ClosedLoop(k.R, k.a);
      ASSERT_TRUE(l.outer && l.inner);
      const double bent = kfix::Volume(l.body);
      QZ_BOX_t box{};
      ASSERT_EQ(QZ_TOPOL_find_box(l.body, &box), 0);
      const std::size_t faces = kfix::Ask(QZ_BODY_ask_faces, l.body).size();
      const auto ids = partids::FaceIds(l.body);
      TWSMID id{};
      ASSERT_EQ(TWSMGetSMID(l.outer, &id), 0);
      int rebuilt = static_cast<int>(l.outer);
      if (throughTheExports) {
        const toolkitfix::ToolkitFeature f =
            toolkitfix::MakeToolkitFeature({static_cast<int>(l.outer), static_cast<int>(l.inner)}, {}, 7);
        TWSTSMBendCPFData c{};
        c.context = 1;
        c.interaction = f.operation;
        c.feature = f.feature;
        GRL::Array<int> relations;
        GRL::Array<GRL::Array<GRL::IntegerDoublePair>> equations;
        ASSERT_EQ(ZB_api_TWSTSMBendCPFConstruction(&c, &relations, &equations), 0);
        QZ_tag_t home = 0;
        ASSERT_EQ(QZ_ENTITY_ask_partition(l.body, &home), 0);
        const std::vector<QZ_tag_t> earlier = BodiesIn(home);
        QZ_tag_t partition = 0;
        ASSERT_EQ(QZ_PARTITION_create_empty(&partition), 0);
        TWSTSMRemoveBendData rd{};
        rd.sheetPartition = partition;
        rd.body = l.body;
        rd.operation = f.operation;
        rd.feature = f.feature;
        rd.mappingData = f.mapping;
        ASSERT_EQ(ZB_api_TWSTSMRemoveBend(&rd), 0);
        // The bend's solid between r R and R + T over the whole turn is gone.
        const double bend = 50 * ((k.R + 1.5) * (k.R + 1.5) - k.R * k.R) * l.theta;
        // The part and the pieces the removal split off it.
        double left = 0;
        for (QZ_tag_t b : BodiesIn(home))
          if (kfix::TypeOf(b) == QZ_BODY_type_solid_c &&
              (b == l.body || std::find(earlier.begin(), earlier.end(), b) == earlier.end()))
            left += kfix::Volume(b);
        EXPECT_NEAR(left, bent - bend, 1e-6 * bent);
        TWSTSMRecreateBendData d{};
        d.sheetBody = rd.sheetBody;
        d.body = l.body;
        ASSERT_EQ(ZB_api_TWSTSMRecreateBend(&d), 0);
        // The return the removal split off is part of the part again.
        for (QZ_tag_t b : BodiesIn(home)) EXPECT_NE(std::find(earlier.begin(), earlier.end(), b), earlier.end());
        QZ_tag_t sheet = rd.sheetBody;
        QZ_ENTITY_delete(1, &sheet);
        rebuilt = 0;
        for (QZ_tag_t f2 : kfix::Ask(QZ_BODY_ask_faces, l.body))
          if (std::fabs(relieftest::CylinderRadius(f2) - (k.R + 1.5)) < 1e-9) rebuilt = static_cast<int>(f2);
      } else {
        ASSERT_GE(TWSTSMRemoveBendsOfFaces(&rebuilt), 0);
        EXPECT_NE(rebuilt, static_cast<int>(l.outer));
      }
      EXPECT_NEAR(kfix::Volume(l.body), bent, 1e-6 * bent);
      kfix::ExpectValid(l.body);
      QZ_BOX_t now{};
      ASSERT_EQ(QZ_TOPOL_find_box(l.body, &now), 0);
      for (int i = 0; i < 6; ++i) EXPECT_NEAR(now.coord[i], box.coord[i], 1e-6) << i;
      EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, l.body).size(), faces);
      EXPECT_EQ(partids::FaceIds(l.body), ids);
      ASSERT_NE(rebuilt, 0);
      EXPECT_NEAR(relieftest::CylinderRadius(rebuilt), k.R + 1.5, 1e-9);
      TWSMID now_id{};
      ASSERT_EQ(TWSMGetSMID(rebuilt, &now_id), 0);
      EXPECT_TRUE(TWSMIsSameSMID(&now_id, &id));
      QZ_ENTITY_delete(1, &l.body);
    }
  }
}

// A hem's bends carry no angle until asked; asked, the angle is measured on the bend face and
// recorded. The included angle of a bend that turns through a is pi - a also beyond half a turn
// (a closed loop's 191.4, 233.1 and 205.4 degrees, a curl's 300): the short way between the
// bend's edges would read the bend as one of 360 degrees less. Unbent, the flat runs on by the
// bend's neutral length; rebent, the part comes back exactly (volume, box, faces and their ids)
// and the outer face still reads pi - a.
TEST(BendRecreate, AHemsBendBeyondHalfATurnReadsItsIncludedAngle) {
  struct Case {
    const char *what;
    int type;
    double R, a, sweep, turn;
  };
  const Case cases[] = {
      {"curl, a quarter turn", 211, 2, 0, kPi / 2, kPi / 2},
      {"curl, 300 degrees", 211, 2, 0, 5 * kPi / 3, 5 * kPi / 3},
      {"closed loop, R 2, a 20", 212, 2, 20, 0, 2 * kPi - 2 * std::atan(20 / (2 - 2e-6))},
      {"closed loop, R 1, a 2", 212, 1, 2, 0, 2 * kPi - 2 * std::atan(2 / (1 - 2e-6))},
      {"curl, R 4.5 (3 T), 300 degrees", 211, 4.5, 0, 5 * kPi / 3, 5 * kPi / 3},
      {"closed loop, R 4.5 (3 T), a 20", 212, 4.5, 20, 0, 2 * kPi - 2 * std::atan(20 / (4.5 - 2e-6))},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    QZ_tag_t outer = 0;
    const QZ_tag_t body = HemmedTab(k.type, k.R, k.a, k.sweep, &outer);
    ASSERT_NE(outer, 0);
    const double included = kPi - k.turn;
    const std::vector<int32_t> bends = partids::AllBends(body);
    ASSERT_FALSE(bends.empty());
    for (int32_t b : bends) {
      double angle = -9, radius = 0, nf = 0;
      ASSERT_EQ(ZB_api_FindBendAngle(b, &angle), 0);
      EXPECT_NEAR(angle, included, 1e-9) << b;
      ASSERT_EQ(ZB_api_GetBendParms(b, &radius, &nf, &angle, nullptr, nullptr), 0);
      EXPECT_NEAR(angle, included, 1e-9) << b;
    }
    const ZB_SheetMetalId outerId = partids::IdOf(outer);
    std::vector<ZB_SheetMetalId> ids;
    for (int32_t b : bends) ids.push_back(partids::IdOf(b));
    const QZ_tag_t bottom = kbt::FaceAt(body, 2, 0.0);
    const ZB_SheetMetalId bottomId = partids::IdOf(bottom);
    const double volume = kfix::Volume(body);
    const std::size_t faces = kfix::Ask(QZ_BODY_ask_faces, body).size();
    const QZ_BOX_t box = ktest::Box(body);
    const auto faceIds = partids::FaceIds(body);
    std::vector<int32_t> all = bends;
    ASSERT_EQ(ZB_api_unbend(body, bottom, 1.5, all.data(), static_cast<uint32_t>(all.size()), 8, 1, 0, 0), 0);
    EXPECT_NEAR(kfix::Volume(body), volume, 1e-9 * volume);
    // Flat, 1.5 thick: the tab's front edge at y -30 runs on by the bend's neutral length
    // (R + T / 2) a (the hem's neutral factor 1/2) and, for a closed loop, by the return's a.
    const QZ_BOX_t flatBox = ktest::Box(body);
    EXPECT_NEAR(flatBox.coord[1], -30 - (k.R + 0.75) * k.turn - k.a, 1e-8);
    EXPECT_NEAR(flatBox.coord[4], 30, 1e-9);
    EXPECT_NEAR(flatBox.coord[2], 0, 1e-9);
    EXPECT_NEAR(flatBox.coord[5], 1.5, 1e-9);
    std::vector<int32_t> flat;
    for (const ZB_SheetMetalId &id : ids) flat.push_back(static_cast<int32_t>(partids::FaceWithId(body, id)));
    ASSERT_EQ(ZB_api_rebend(flat.data(), static_cast<uint32_t>(flat.size()),
                            static_cast<int32_t>(partids::FaceWithId(body, bottomId)), 1.5, body, 8, 1, 0, 0),
              0);
    EXPECT_NEAR(kfix::Volume(body), volume, 1e-9 * volume);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body).size(), faces);
    const QZ_BOX_t now = ktest::Box(body);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(now.coord[i], box.coord[i], 1e-6) << i;
    EXPECT_EQ(partids::FaceIds(body), faceIds);
    kfix::ExpectValid(body);
    double angle = -9;
    ASSERT_EQ(ZB_api_FindBendAngle(static_cast<int32_t>(partids::FaceWithId(body, outerId)), &angle), 0);
    EXPECT_NEAR(angle, included, 1e-9);
    QZ_tag_t b = body;
    QZ_ENTITY_delete(1, &b);
  }
}

}  // namespace

}  // namespace bend_recreate_test
