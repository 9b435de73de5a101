// Closed corners edited without history on the flanged tray (tab x -100..100, y -75..75, z 0..2;
// four flanges, outer bends r 4, up to z 40): the corner's toolkit feature, its relations, its
// removal and re-creation through the exports, and the choices the relations rest on.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "base/common.h"
#include "bendedit/bend_removal.h"
#include "bendedit/closed_corner_removal.h"
#include "closecorner/corner_geometry.h"
#include "bendedit/history_free_corners.h"
#include "grl/grl.h"
#include "grl/grl_test.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "part_ids.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sync_data.h"
#include "sheetmetal/closed_corner_faces.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/other_layer_faces.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"
#include "toolkit_features.h"
#include "tray_corners.h"

namespace history_free_corner_test {

namespace {

constexpr int kInvalid = static_cast<int>(0x80070057);
constexpr int kFail = static_cast<int>(0x80004005);

QZ_tag_t CurrentPartition() {
  QZ_tag_t partition = 0;
  EXPECT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  return partition;
}

using Feature = toolkitfix::ToolkitFeature;

Feature MakeFeature(const std::vector<int> &faces, const std::vector<int> &unders) {
  return toolkitfix::MakeToolkitFeature(faces, unders, kTwoBendCornerFeature);
}

std::vector<int> Edges(int face) {
  std::vector<int> out;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, face)) out.push_back(static_cast<int>(e));
  return out;
}

// The end face of the flange at x = -104..-102 on y = 75, running on through its bend (a
// thickness face beside the flange's two layer faces).
int FlangeEndFace(QZ_tag_t body) {
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_BOX_t b{};
    if (QZ_TOPOL_find_box(f, &b) == 0 && std::fabs(b.coord[1] - 75) < 1e-6 && std::fabs(b.coord[4] - 75) < 1e-6 &&
        std::fabs(b.coord[0] + 104) < 1e-6 && std::fabs(b.coord[3] + 100) < 1e-6)
      return static_cast<int>(f);
  }
  return 0;
}

// The top face of that flange (z = 40): a thickness face between its two planar layer faces.
int FlangeTopFace(QZ_tag_t body) {
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_BOX_t b{};
    if (QZ_TOPOL_find_box(f, &b) == 0 && std::fabs(b.coord[2] - 40) < 1e-6 && std::fabs(b.coord[5] - 40) < 1e-6 &&
        std::fabs(b.coord[0] + 104) < 1e-6)
      return static_cast<int>(f);
  }
  return 0;
}

// The flange's layer face on x = at (-104 or -102).
int FlangeLayerFace(QZ_tag_t body, double at) {
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_BOX_t b{};
    if (QZ_TOPOL_find_box(f, &b) == 0 && std::fabs(b.coord[0] - at) < 1e-6 && std::fabs(b.coord[3] - at) < 1e-6)
      return static_cast<int>(f);
  }
  return 0;
}

// One tray corner closed with gap 0.2 and a circular relief of diameter 8, version 7, in
// history-free mode, and the toolkit feature a host makes of its record: the corner faces (sets 0
// to 5) its topologies, the bends with their other-layer faces (sets 6 to 8) its unders.
struct ClosedCorner {
  int32_t edge = 0;
  TWSMGRLFaceSets record;
  Feature toolkit;
};

void CloseOneCorner(const smparts::FlangedTray &tray, ClosedCorner *c, int treatment = 107, int reliefAtVertex = 0) {
  const std::vector<int32_t> edges = TrayCornerEdges(tray);
  ASSERT_EQ(edges.size(), 4u);
  c->edge = edges[0];
  double diameter = 8;
  TWSMSyncCornerData *data = nullptr;
  ASSERT_EQ(ZB_api_close_corner(tray.body, &c->edge, 1, 103, 2.0, treatment, &diameter, 0.2, 0, 7, 0, 0,
                                reliefAtVertex, 0, 0, 0, 0, 1, &data, 0),
            0);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->corners.size(), 1u);
  c->record = *data->corners.begin();
  ZBFreeSyncCornerData(&data);
  std::vector<int> faces, unders;
  const TWSMGRLFaceSets &r = c->record;
  for (const TWSMFaceSet *s : {&r.FaceSet0, &r.FaceSet1, &r.FaceSet2, &r.FaceSet3, &r.FaceSet4, &r.FaceSet5})
    for (int f : *s)
      if (std::find(faces.begin(), faces.end(), f) == faces.end()) faces.push_back(f);
  for (const TWSMFaceSet *s : {&r.FaceSet6, &r.FaceSet7, &r.FaceSet8})
    for (int f : *s)
      if (std::find(unders.begin(), unders.end(), f) == unders.end()) unders.push_back(f);
  c->toolkit = MakeFeature(faces, unders);
}

class HistoryFreeCorner : public ::testing::Test {
 protected:
  void SetUp() override {
    tray_ = smparts::MakeFlangedTray();
    ASSERT_EQ(tray_.status, 0);
  }
  smparts::FlangedTray tray_;
};

// Of two equally near combinations the earlier in (P0,E0), (P0,E1), (P1,E0), (P1,E1) wins; the
// nearer edge to a plane takes the second on a tie; both refuse inputs that are not two each.
TEST(HistoryFreeCornerChoices, FaceEdgePairsAndNearerEdges) {
  const QZ_tag_t box = kfix::MakeBox(10, 20, 30);  // x -5..5, y -10..10, z 0..30
  const int top = static_cast<int>(kbt::FaceAt(box, 2, 30)), bottom = static_cast<int>(kbt::FaceAt(box, 2, 0));
  const int side = static_cast<int>(kbt::FaceAt(box, 0, 5));
  int low = 0, high = 0;  // the edges of x = 5 along y, at z 0 and z 30
  for (int e : Edges(side)) {
    QZ_BOX_t b{};
    ASSERT_EQ(QZ_TOPOL_find_box(e, &b), 0);
    if (std::fabs(b.coord[4] - b.coord[1]) < 1e-9) continue;
    (b.coord[2] < 1 ? low : high) = e;
  }
  ASSERT_TRUE(low && high);
  std::vector<int> pair;
  double d = -1;
  // (top, low) 30, (top, high) 0, (bottom, low) 0, (bottom, high) 30: the first 0 is (top, high).
  ASSERT_EQ(TWSMPickFaceEdgePairForRelation(103, 0, top, {top, bottom}, {low, high}, &pair, &d), 0);
  EXPECT_EQ(pair, (std::vector<int>{top, high}));
  EXPECT_NEAR(d, 0, 1e-9);
  // Another closure picks the distance nearest the target: 30 first met at (top, low).
  pair.clear();
  ASSERT_EQ(TWSMPickFaceEdgePairForRelation(104, 29, top, {top, bottom}, {low, high}, &pair, &d), 0);
  EXPECT_EQ(pair, (std::vector<int>{top, low}));
  EXPECT_NEAR(d, 30, 1e-9);
  pair.clear();
  ASSERT_EQ(TWSMPickNearerEdgeToFacePlane(bottom, {low, high}, &pair, &d), 0);
  EXPECT_EQ(pair, (std::vector<int>{bottom, low}));
  EXPECT_NEAR(d, 0, 1e-9);
  pair.clear();
  EXPECT_EQ(TWSMPickFaceEdgePairForRelation(103, 0, top, {top}, {low, high}, &pair, &d), kInvalid);
  EXPECT_EQ(TWSMPickNearerEdgeToFacePlane(bottom, {low}, &pair, &d), kInvalid);
  EXPECT_EQ(TWSMPickNearerEdgeToFacePlane(0, {low, high}, &pair, &d), kInvalid);
  EXPECT_TRUE(pair.empty());
  QZ_ENTITY_delete(1, &box);
}

// A thickness face square to a plated layer face joins that plate once; asked again it answers 1
// and the plate keeps one copy; a layer face is refused.
TEST_F(HistoryFreeCorner, ThicknessFaceJoinsThePlateOfItsLayerFace) {
  const int end = FlangeTopFace(tray_.body);
  ASSERT_NE(end, 0);
  const int layer = FlangeLayerFace(tray_.body, -104), inner = FlangeLayerFace(tray_.body, -102);
  ASSERT_TRUE(layer && inner);
  GRL::ResultType r = GRL::kResultOk;
  const int interaction = GRL::CreateInteraction(&r);
  GRL::Array<int> one, two, none;
  one.Add(layer);
  two.Add(inner);
  const int plate = GRL::MakePlate(interaction, 5, one, two, 2.0, none, 0, &r);
  ASSERT_EQ(r, GRL::kResultOk);
  int added = 0, got = 0;
  EXPECT_EQ(TWSMAddThicknessFaceToGRLPlate(end, &added, &got, interaction), 0);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(got, plate);
  EXPECT_EQ(TWSMAddThicknessFaceToGRLPlate(end, &added, &got, interaction), 1);
  EXPECT_EQ(added, 0);
  GRL::Array<int> thickness;
  GRL::PlateGetThicknessFaces(interaction, plate, thickness, &r);
  EXPECT_EQ(thickness.GetSize(), 1);
  EXPECT_EQ(TWSMAddThicknessFaceToGRLPlate(layer, &added, &got, interaction), kInvalid);
  EXPECT_EQ(TWSMAddThicknessFaceToGRLPlate(end, &added, &got, 0), kInvalid);
  GRL::DestroyInteraction(interaction, &r);
}

// Three-bend corners (type 124, older records 149) keep their gaps through their bends: the
// construction makes no relation and answers 0; refusals reach the host as 900.
TEST_F(HistoryFreeCorner, ConstructionOfThreeBendCornersMakesNoRelation) {
  const int end = FlangeEndFace(tray_.body);
  ASSERT_NE(end, 0);
  for (int type : {124, 149}) {
    ASSERT_EQ(TWSMSyncPlaceFeatureInfoInCloseCornerAttributes(Edges(end).front(), type, 103, 106, 7, 0.2, 0, 0), 0);
    const Feature k = MakeFeature({end}, {});
    TWSTSMCornerFeatureRecord record{tray_.body, k.feature, k.operation};
    GRL::Array<int> relations;
    EXPECT_EQ(ZB_api_TWSTSMCloseCornerCPFConstruction(&record, &relations, 0), 0) << type;
    EXPECT_EQ(relations.GetSize(), 0) << type;
    GRL::ResultType r = GRL::kResultOk;
    EXPECT_EQ(GRL::GetRelationCount(k.operation, &r), 0) << type;
    EXPECT_EQ(ZB_api_TWSTSMCloseCornerCPFConstruction(&record, nullptr, 0), 900);
    EXPECT_EQ(ZB_api_TWSTSMCloseCornerCPFConstruction(nullptr, &relations, 0), 900);
    record.feature = 0;
    EXPECT_EQ(ZB_api_TWSTSMCloseCornerCPFConstruction(&record, &relations, 0), 900);
  }
}

// A request without record, body, feature or interaction is refused before anything is read; a
// feature whose edges hold no stored values is left alone (0, no sheet); the part stays.
TEST_F(HistoryFreeCorner, RemovalRefusesIncompleteRequestsAndPassesOverPlainFeatures) {
  const int end = FlangeEndFace(tray_.body);
  const Feature k = MakeFeature({end}, {});
  const snap::Part before = snap::Take(tray_.body);
  const TWSTSMCornerRemoveRecord full{0, static_cast<int32_t>(CurrentPartition()), tray_.body, k.feature, k.operation,
                                      k.mapping};
  EXPECT_EQ(ZB_api_TWSTSMRemoveCloseCorner(nullptr), 900);
  EXPECT_EQ(TWSTSMRemoveCloseCorner(nullptr), kInvalid);
  for (int field = 0; field < 3; ++field) {
    TWSTSMCornerRemoveRecord r = full;
    (field == 0 ? r.body : field == 1 ? r.feature : r.interaction) = 0;
    EXPECT_EQ(ZB_api_TWSTSMRemoveCloseCorner(&r), 900) << field;
    EXPECT_EQ(r.sheetBody, 0) << field;
  }
  TWSTSMCornerRemoveRecord r = full;
  EXPECT_EQ(ZB_api_TWSTSMRemoveCloseCorner(&r), 0);
  EXPECT_EQ(r.sheetBody, 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(tray_.body)), "");
}

// A removal that fails at its cut leaves the part, the session and the toolkit as they were: no
// sheet, no mapping entry, the stored values still on the corner's edges.
TEST_F(HistoryFreeCorner, FailedRemovalChangesNothing) {
  ClosedCorner c;
  CloseOneCorner(tray_, &c);
  const snap::Part before = snap::Take(tray_.body);
  const QZ_tag_t since = snap::HighestTag();
  TWSTSMCornerRemoveRecord r{0, static_cast<int32_t>(CurrentPartition()), tray_.body, c.toolkit.feature,
                             c.toolkit.operation, c.toolkit.mapping};
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:status", QZ_boolean_result_failed_c), 0);
  EXPECT_EQ(ZB_api_TWSTSMRemoveCloseCorner(&r), 900);
  QZ_TEST_clear_failures();
  EXPECT_EQ(r.sheetBody, 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(tray_.body)), "");
  EXPECT_TRUE(snap::AliveSince(since).empty());
  GRL::ResultType g = GRL::kResultOk;
  GRL::Array<int> planes, faces;
  GRL::MappingDataGetEntries(c.toolkit.operation, c.toolkit.mapping, planes, faces, &g);
  EXPECT_EQ(planes.GetSize(), 0);
}

// Re-creation needs a part with a measurable thickness and a stored sheet with the corner's bends.
TEST_F(HistoryFreeCorner, RecreationRefusals) {
  const QZ_tag_t box = kfix::MakeBox();
  TWSTSMCornerRecreateRequest request;
  request.body = static_cast<int>(box);
  request.storedEntity = tray_.body;
  EXPECT_EQ(TWSTSMRecreateCorner(&request), kFail);  // no sheet-metal face to measure
  EXPECT_EQ(TWSTSMRecreateCorner(nullptr), kInvalid);
  TWSTSMCornerRecreateRecord record{};
  record.body = tray_.body;
  record.storedEntity = static_cast<int32_t>(box);  // no bends to put a corner between
  const snap::Part before = snap::Take(tray_.body);
  EXPECT_EQ(ZB_api_TWSTSMRecreateCorner(&record), 900);
  EXPECT_EQ(ZB_api_TWSTSMRecreateCorner(nullptr), 900);
  EXPECT_TRUE(record.cornerFaces.empty());
  EXPECT_EQ(snap::Diff(before, snap::Take(tray_.body)), "");
  QZ_ENTITY_delete(1, &box);
}

// A toolkit that refuses to delete the feature leaves the body untouched and answers failure.
TEST_F(HistoryFreeCorner, FailedFeatureDeletionLeavesTheBody) {
  const int end = FlangeEndFace(tray_.body);
  const Feature k = MakeFeature({end}, {});
  TAG_LIST faces, out;
  faces.add(end);
  const snap::Part before = snap::Take(tray_.body);
  EXPECT_EQ(TWSTSMDeleteCloseCornerFeature(1, 54, &faces, k.feature + 1000, k.operation, &out), kFail);
  EXPECT_EQ(TWSTSMDeleteCloseCornerFeature(1, 60, &faces, k.feature, k.operation, &out), kInvalid);
  EXPECT_EQ(out.valid_count(), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(tray_.body)), "");
}

// The bend-end cap needs the bend's two tangent edges parallel: an arc end edge is refused.
TEST_F(HistoryFreeCorner, CapRefusesEdgesThatAreNotParallel) {
  const int bend = static_cast<int>(tray_.bends.front());
  int straight = 0, arc = 0;
  for (int e : Edges(bend)) {
    QZ_tag_t curve = 0;
    QZ_class_t k = 0;
    if (QZ_EDGE_ask_curve(e, &curve) || QZ_ENTITY_ask_class(curve, &k)) continue;
    (k == QZ_CLASS_line ? straight : arc) = e;
  }
  ASSERT_TRUE(straight && arc);
  QZ_tag_t v[2] = {0, 0};
  double at[3];
  ASSERT_EQ(QZ_EDGE_ask_vertices(straight, v), 0);
  ASSERT_EQ(TWGetVertexPoint(v[0], at), 0);
  int sheet = 0;
  EXPECT_EQ(TWSMCreateBendEndCapSheet(bend, straight, arc, TWPoint3{at[0], at[1], at[2]}, &sheet),
            kInvalid);
  EXPECT_EQ(sheet, 0);
}

// Faces that form no closed corner: the three-bend removal answers 1 and changes nothing; so
// does an empty list. The two-bend removal of an edge that is no corner edge is refused.
TEST_F(HistoryFreeCorner, RemovalsOfWhatIsNoClosedCorner) {
  const snap::Part before = snap::Take(tray_.body);
  TAG_LIST empty;
  int values[3] = {0, 0, 0};
  EXPECT_EQ(TWSMRemoveClosedCornerFromFaces(&empty, values), 1);
  TAG_LIST plain;
  for (QZ_tag_t b : tray_.bends) plain.add(static_cast<int>(b));
  plain.add(FlangeEndFace(tray_.body));
  EXPECT_EQ(TWSMRemoveClosedCornerFromFaces(&plain, values), 1);
  EXPECT_EQ(values[0], 0);
  int32_t first[2] = {0, 0}, last[2] = {0, 0};
  EXPECT_EQ(ZB_api_TWSMRemoveClosedCornerAtBends(Edges(FlangeEndFace(tray_.body)).front(), first, last), 900);
  EXPECT_EQ(ZB_api_TWSMRemoveClosedCornerAtBends(Edges(FlangeEndFace(tray_.body)).front(), nullptr, last), 900);
  EXPECT_EQ(snap::Diff(before, snap::Take(tray_.body)), "");
}

QZ_BOX_t BoxOf(QZ_tag_t topol) {
  QZ_BOX_t b{};
  EXPECT_EQ(QZ_TOPOL_find_box(topol, &b), 0);
  return b;
}

// The re-creation request with the values the corners here were closed with (103, gap 0.2,
// diameter 8, version 7).
TWSTSMCornerRecreateRecord StoredValues(int32_t sheet, int32_t body, int treatment, int atVertex) {
  TWSTSMCornerRecreateRecord again{};
  again.storedEntity = sheet;
  again.closureCode = 103;
  again.treatmentCode = treatment;
  again.version = 7;
  again.gap = 0.2;
  again.diameter = 8;
  again.reliefAtCornerVertex = atVertex;
  again.body = body;
  return again;
}

// The re-created corner's counts are those of the record it was closed with: corner sets 0-5,
// side sets 3-5, bend sets 6-8.
void ExpectCountsOfRecord(const TWSTSMCornerRecreateRecord &again, const TWSMGRLFaceSets &q) {
  EXPECT_EQ(again.cornerFaceCount, static_cast<int32_t>(q.FaceSet0.size() + q.FaceSet1.size() + q.FaceSet2.size() +
                                                         q.FaceSet3.size() + q.FaceSet4.size() + q.FaceSet5.size()));
  EXPECT_EQ(again.sideFaceCount, static_cast<int32_t>(q.FaceSet3.size() + q.FaceSet4.size() + q.FaceSet5.size()));
  EXPECT_EQ(again.bendFaceCount, static_cast<int32_t>(q.FaceSet6.size() + q.FaceSet7.size() + q.FaceSet8.size()));
  EXPECT_EQ(again.cornerFaces.size(), static_cast<size_t>(again.cornerFaceCount));
}

// The closed corner taken out and put back without history, as a host does it. The relief sits
// past the corner (its centre 3 pi / 4 beyond both bend lines, where the developed bend zones'
// middles cross), so the base reaches past the crossing X towards the cut's walls: the removal
// must still give both bends back whole up to X, the flanges keeping their closing lengths. A
// relief centred on the corner vertex (X) takes a quarter disc out of the base's corner between
// the walls: the removal must give the base back whole there too (it found no corner edge, then
// left a 4 x 4 x 2 notch).
TEST(HistoryFreeCornerRoundTrip, ClosedCornerRemovedAndRecreated) {
  const double middle = 3 * std::acos(-1.0) / 4;
  // A corner closed with corner patches (no treatment, 44) goes the same way: its removal answered
  // success with the corner still closed.
  const struct {
    int treatment, atVertex;
    double centre, closed;
  } rows[] = {{107, 0, middle, 117218.08460669}, {107, 1, 0, 117187.27669033}, {44, 0, 0, 117273.50917295}};
  for (const auto &row : rows) {
    SCOPED_TRACE(testing::Message() << row.treatment << " " << row.atVertex);
    smparts::FlangedTray tray = smparts::MakeFlangedTray();
    ASSERT_EQ(tray.status, 0);
    const double open = kfix::Volume(tray.body);
    ClosedCorner c;
    CloseOneCorner(tray, &c, row.treatment, row.atVertex);
    int relief = 0;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, tray.body)) {
      QZ_tag_t surf = 0;
      QZ_CYL_sf_t cyl{};
      const QZ_BOX_t b = BoxOf(f);
      if (b.coord[0] < -100 - 1e-6 || b.coord[1] < -75 - 1e-6 || b.coord[2] < -1e-6 || b.coord[3] > -90 ||
          b.coord[4] > -65 || b.coord[5] > 2 + 1e-6 || QZ_FACE_ask_surf(f, &surf) || QZ_CYL_ask(surf, &cyl))
        continue;
      relief = static_cast<int>(f);
      EXPECT_NEAR(cyl.radius, 4, 1e-9);
      EXPECT_NEAR(cyl.basis_set.location.coord[0], -100 - row.centre, 1e-6);
      EXPECT_NEAR(cyl.basis_set.location.coord[1], -75 - row.centre, 1e-6);
    }
    EXPECT_EQ(relief != 0, row.treatment == 107);  // the relief's face on the base
    const snap::Part closed = snap::Take(tray.body);
    EXPECT_NEAR(closed.volume, row.closed, 1e-6 * closed.volume);
    const QZ_BOX_t closedBox = BoxOf(tray.body);
    const std::vector<std::pair<int32_t, int32_t>> closedIds = partids::FaceIds(tray.body);
    ASSERT_GE(closedIds.size(), 4u);  // the corner's bends, both layers, at least
    std::vector<int> bends(c.record.FaceSet6.begin(), c.record.FaceSet6.end());
    bends.insert(bends.end(), c.record.FaceSet7.begin(), c.record.FaceSet7.end());

    TWSTSMCornerRemoveRecord r{0, static_cast<int32_t>(CurrentPartition()), tray.body, c.toolkit.feature,
                               c.toolkit.operation, c.toolkit.mapping};
    ASSERT_EQ(ZB_api_TWSTSMRemoveCloseCorner(&r), 0);
    ASSERT_NE(r.sheetBody, 0);
    QZ_tag_t partition = 0;
    ASSERT_EQ(QZ_ENTITY_ask_partition(r.sheetBody, &partition), 0);
    EXPECT_EQ(partition, CurrentPartition());
    EXPECT_EQ(kfix::TypeOf(r.sheetBody), QZ_BODY_type_sheet_c);
    kfix::ExpectValid(tray.body);
    // The open tray with the two flanges' closing lengths (1.8 by 2 by 36 each).
    EXPECT_NEAR(kfix::Volume(tray.body), open + 2 * 1.8 * 2 * 36, 1e-6 * open);
    // Both bends of the corner, both layers, keep their faces and reach X again: the one along y
    // ends at y = -75, the one along x at x = -100.
    ASSERT_EQ(bends.size(), 4u);
    for (int f : bends) {
      ASSERT_TRUE(kfix::Alive(f)) << f;
      const QZ_BOX_t b = BoxOf(f);
      const bool alongY = b.coord[4] - b.coord[1] > 100;
      EXPECT_NEAR(alongY ? b.coord[1] : b.coord[0], alongY ? -75 : -100, 1e-6) << f;
    }
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, tray.body)) {
      TWSMCornerFeatureInfo info;
      EXPECT_FALSE(TWSMSyncGetFeatureInfoFromCloseCornerAttributes(static_cast<int>(e), &info)) << e;
    }

    TWSTSMCornerRecreateRecord again = StoredValues(r.sheetBody, tray.body, row.treatment, row.atVertex);
    ASSERT_EQ(ZB_api_TWSTSMRecreateCorner(&again), 0);
    kfix::ExpectValid(tray.body);
    EXPECT_NEAR(kfix::Volume(tray.body), closed.volume, 1e-6 * closed.volume);
    const QZ_BOX_t box = BoxOf(tray.body);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], closedBox.coord[i], 1e-6) << i;
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, tray.body).size(), closed.faces.size());
    EXPECT_EQ(partids::FaceIds(tray.body), closedIds);
    ExpectCountsOfRecord(again, c.record);
    QZ_ENTITY_delete(1, &tray.body);
  }
}

// The host's removal at the corner edge, of the relief corner (its corner edge on the base: the
// walls and the bends made whole again), of the corner with corner patches (its corner edge
// between the bends' closing pieces: a cap and a patch per side) and of the relief centred on the
// corner vertex (the base's corner square filled again): the same open corner with the flanges'
// closing lengths. Per side the bend's new end, square to the bend through X, and a face
// of the flange's end that starts at the far corner of its closing length.
TEST_F(HistoryFreeCorner, RemovalAtBendsGivesTheBendEndsAtTheCrossing) {
  const double open = kfix::Volume(tray_.body);
  const struct {
    int treatment, atVertex;
    double closed;
  } cases[] = {{107, 0, 117218.08460669}, {44, 0, 117273.50917295}, {107, 1, 117187.27669033}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.atVertex);
    smparts::FlangedTray tray = smparts::MakeFlangedTray();
    ASSERT_EQ(tray.status, 0);
    ClosedCorner c;
    CloseOneCorner(tray, &c, k.treatment, k.atVertex);
    EXPECT_NEAR(kfix::Volume(tray.body), k.closed, 1e-6 * k.closed) << k.treatment;
    std::set<int32_t> faces;
    for (const TWSMFaceSet *s : {&c.record.FaceSet0, &c.record.FaceSet1, &c.record.FaceSet3, &c.record.FaceSet4})
      faces.insert(s->begin(), s->end());
    int32_t edge = 0;
    ASSERT_EQ(ZB_api_TWSMFindCornerEdgeFromFaces(faces, &edge), 0) << k.treatment;
    ASSERT_NE(edge, 0) << k.treatment;
    int32_t first[2] = {0, 0}, last[2] = {0, 0};
    ASSERT_EQ(ZB_api_TWSMRemoveClosedCornerAtBends(edge, first, last), 0) << k.treatment;
    kfix::ExpectValid(tray.body);
    EXPECT_NEAR(kfix::Volume(tray.body), open + 2 * 1.8 * 2 * 36, 1e-6 * open) << k.treatment;
    // The side along y (its faces at the lower x) first: its bend ends in y = -75, the x side's
    // in x = -100.
    const double ends[2][6] = {{-104, -75, 0, -100, -75, 4}, {-100, -79, 0, -100, -75, 4}};
    const double far[2][3] = {{-104, -76.8, 4}, {-101.8, -79, 4}};
    ASSERT_TRUE(first[0] && first[1] && last[0] && last[1]) << k.treatment;
    if (BoxOf(first[0]).coord[0] > BoxOf(first[1]).coord[0]) std::swap(first[0], first[1]), std::swap(last[0], last[1]);
    for (int side = 0; side < 2; ++side) {
      const QZ_BOX_t b = BoxOf(first[side]), f = BoxOf(last[side]);
      for (int i = 0; i < 6; ++i) EXPECT_NEAR(b.coord[i], ends[side][i], 1e-6) << k.treatment << side << i;
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(f.coord[i], far[side][i], 1e-6) << k.treatment << side << i;
    }
    QZ_ENTITY_delete(1, &tray.body);
  }
}

// A removal whose refill of a bend fails after the cut leaves the part as it was.
TEST_F(HistoryFreeCorner, FailedRefillChangesNothing) {
  ClosedCorner c;
  CloseOneCorner(tray_, &c);
  const snap::Part before = snap::Take(tray_.body);
  const QZ_tag_t since = snap::HighestTag();
  for (int passes : {1, 2}) {
    TWSTSMCornerRemoveRecord r{0, static_cast<int32_t>(CurrentPartition()), tray_.body, c.toolkit.feature,
                               c.toolkit.operation, c.toolkit.mapping};
    ASSERT_EQ(QZ_TEST_fail_after("QZ_BODY_boolean_2:status", passes, QZ_boolean_result_failed_c), 0);
    EXPECT_EQ(ZB_api_TWSTSMRemoveCloseCorner(&r), 900) << passes;
    QZ_TEST_clear_failures();
    EXPECT_EQ(r.sheetBody, 0) << passes;
    EXPECT_EQ(snap::Diff(before, snap::Take(tray_.body)), "") << passes;
    EXPECT_TRUE(snap::AliveSince(since).empty()) << passes;
  }
}


// The corner edge of the record's closed corner, found from its faces of sets 0, 1, 3 and 4 as a
// host finds it; 0 when not found.
int32_t CornerEdgeOf(const ClosedCorner &c) {
  std::set<int32_t> recorded;
  for (const TWSMFaceSet *s : {&c.record.FaceSet0, &c.record.FaceSet1, &c.record.FaceSet3, &c.record.FaceSet4})
    recorded.insert(s->begin(), s->end());
  int32_t edge = 0;
  return ZB_api_TWSMFindCornerEdgeFromFaces(recorded, &edge) == 0 ? edge : 0;
}

// The closed corner's faces by role, as the corner search gives them; own holds them all.
struct CornerRoles {
  int kind = 0, base = 0, bends[2] = {0, 0}, flanges[2] = {0, 0}, sides[2] = {0, 0}, outer[2] = {0, 0};
  int corner[3] = {0, 0, 0};
  TAG_LIST chains[2];
  std::set<int> own;
};
int FindCornerRoles(int edge, CornerRoles *r) {
  if (const int status = TWSMFindCloseCornerFaces(edge, &r->kind, &r->base, r->bends, r->flanges, r->chains, r->sides,
                                                  r->outer, r->corner))
    return status;
  r->own = {r->base,     r->bends[0],   r->bends[1], r->flanges[0], r->flanges[1], r->sides[0],
            r->sides[1], r->outer[0],   r->outer[1], r->corner[0],  r->corner[1],  r->corner[2]};
  for (const TAG_LIST &chain : r->chains)
    for (int i = 0; i < chain.count(); ++i) r->own.insert(chain[i]);
  r->own.erase(0);
  return 0;
}

// The faces of a closed corner and those beside them, by the corner edge: first the corner's own
// faces (as the corner search gives them), then each face across an edge of one of them, each
// once; an edge that is no corner edge leaves the caller's list as it was.
TEST_F(HistoryFreeCorner, CornerFacesAndTheirNeighboursByTheCornerEdge) {
  ClosedCorner c;
  CloseOneCorner(tray_, &c);
  const int32_t edge = CornerEdgeOf(c);
  ASSERT_NE(edge, 0);
  CornerRoles r;
  ASSERT_EQ(FindCornerRoles(edge, &r), 0);
  const std::set<int> &own = r.own;
  const int base = r.base, *bends = r.bends, *flanges = r.flanges;
  std::set<int> expected = own;
  for (int f : own)
    for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, f))
      for (QZ_tag_t g : kfix::Ask(QZ_EDGE_ask_faces, e)) expected.insert(g);
  ASSERT_GT(expected.size(), own.size());
  TAG_LIST faces;
  ASSERT_EQ(TWSMCollectCloseCornerFaceNeighbours(edge, &faces), 0);
  std::vector<int> got;
  for (int i = 0; i < faces.count(); ++i) got.push_back(faces[i]);
  EXPECT_EQ(got.size(), expected.size());  // each face once
  EXPECT_EQ(std::set<int>(got.begin(), got.end()), expected);
  ASSERT_GE(got.size(), own.size());
  EXPECT_EQ(std::set<int>(got.begin(), got.begin() + static_cast<long>(own.size())), own);
  // The bend's edge with its flange is no corner edge: the search's refusal, the list untouched.
  int32_t plain = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, bends[0]))
    for (QZ_tag_t g : kfix::Ask(QZ_EDGE_ask_faces, e))
      if (g == flanges[0]) plain = static_cast<int32_t>(e);
  ASSERT_NE(plain, 0);
  TAG_LIST seeded;
  seeded.add(base);
  EXPECT_EQ(TWSMCollectCloseCornerFaceNeighbours(plain, &seeded), static_cast<int>(0x80070057));
  EXPECT_EQ(seeded.count(), 1);
  EXPECT_EQ(seeded[0], base);
}

// A sheet copy of a closed corner carries its faces' names: with the names taken off the
// corner's faces in the part, the copy puts each face's own name back, face for face.
TEST_F(HistoryFreeCorner, NamesComeBackFromTheSheetCopyFaceForFace) {
  ClosedCorner c;
  CloseOneCorner(tray_, &c);
  const int32_t edge = CornerEdgeOf(c);
  ASSERT_NE(edge, 0);
  TAG_LIST bodyFaces;
  ASSERT_EQ(TWSMCollectCloseCornerFaceNeighbours(edge, &bodyFaces), 0);
  std::vector<int> tags;
  for (int i = 0; i < bodyFaces.count(); ++i) tags.push_back(bodyFaces[i]);
  // The copy as the corner's removal keeps it.
  CTWScratchBody sheet;
  ASSERT_EQ(TWSMMakeOneSheetOfFaces(tags, "TWSTSMRemoveCloseCorner", &sheet), 0);
  TAG_LIST sheetFaces;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, sheet.Get())) sheetFaces.add(static_cast<int>(f));
  // The corner's faces by role, with the twins of its base, bends and flanges.
  CornerRoles r;
  ASSERT_EQ(FindCornerRoles(edge, &r), 0);
  std::set<int> roles = r.own;
  for (int f : {r.base, r.bends[0], r.bends[1], r.flanges[0], r.flanges[1]}) {
    int twin = 0;
    ASSERT_GE(TWSMFindCorrespondingFaceOnOtherLayer(f, &twin), 0);
    roles.insert(twin);
  }
  // The names as they were, then gone from the part's faces.
  std::map<int, std::vector<int>> before;
  int named = 0;
  for (int f : roles) {
    KrMMonikerName name{};
    if (KrMGetMoniker(f, &name) < 0) continue;
    before[f] = {name.kind, name.value, name.extra};
    ++named;
    ASSERT_EQ(KrMRemoveMoniker(f, 0), 0);
  }
  ASSERT_GE(named, 8);  // base, bends, flanges and their twins at least
  TWSMCornerBendMap bends;
  ASSERT_EQ(CopyMonikeAttributesUsingSheetBodyForCorner(0, &sheetFaces, &bodyFaces, bends), 0);
  for (const auto &[face, name] : before) {
    KrMMonikerName now{};
    EXPECT_GE(KrMGetMoniker(face, &now), 0) << face;
    EXPECT_EQ((std::vector<int>{now.kind, now.value, now.extra}), name) << face;
  }
}

// Faces that hold no closed corner give the corner search's refusal on either side.
TEST_F(HistoryFreeCorner, NameCopyRefusesFacesWithoutACorner) {
  TAG_LIST plain;
  for (QZ_tag_t b : tray_.bends) plain.add(static_cast<int>(b));
  TWSMCornerBendMap bends;
  EXPECT_NE(CopyMonikeAttributesUsingSheetBodyForCorner(0, &plain, &plain, bends), 0);
  EXPECT_EQ(CopyMonikeAttributesUsingSheetBodyForCorner(0, nullptr, &plain, bends), TW_E_INVALIDARG);
}

// The edges of the body that hold a corner's stored values.
int EdgesWithStoredValues(QZ_tag_t body) {
  int n = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    TWSMCornerFeatureInfo info;
    n += TWSMSyncGetFeatureInfoFromCloseCornerAttributes(static_cast<int>(e), &info) ? 1 : 0;
  }
  return n;
}

// The values of the relations the corner construction makes for the feature.
std::vector<double> RelationValues(QZ_tag_t body, const Feature &k) {
  TWSTSMCornerFeatureRecord record{static_cast<int32_t>(body), k.feature, k.operation};
  GRL::Array<int> relations;
  EXPECT_EQ(ZB_api_TWSTSMCloseCornerCPFConstruction(&record, &relations, 0), 0);
  std::vector<double> values;
  for (int i = 0; i < relations.GetSize(); ++i) {
    GRL::ResultType r = GRL::kResultOk;
    values.push_back(GRL::RelationGetValue(k.operation, relations[i], &r));
    EXPECT_EQ(r, GRL::kResultOk);
  }
  return values;
}

// Whatever closes the corner (corner patches too: they kept no stored values, so the corner got no
// relations and could not be taken out), its relations hold the gap (0.2) between the flange ends at the
// corner: the end at y = -76.8 of the flange along y and the end at x = -101.8 of the one along x.
// Closed bends run the flanges' ends on round the bend ends and make the flange's top its side
// face, which also meets the flange's far end: that end (x = 100) was taken for the corner's,
// and the relations held 202 and 2.2.
TEST(HistoryFreeCornerRelations, RelationsHoldTheGapBetweenTheFlangeEnds) {
  for (int treatment : {44, 105, 106, 107}) {
    smparts::FlangedTray tray = smparts::MakeFlangedTray();
    ASSERT_EQ(tray.status, 0);
    ClosedCorner c;
    CloseOneCorner(tray, &c, treatment);
    const int32_t edge = CornerEdgeOf(c);
    ASSERT_NE(edge, 0) << treatment;
    CornerRoles r;
    ASSERT_EQ(FindCornerRoles(edge, &r), 0) << treatment;
    const QZ_BOX_t along = BoxOf(r.outer[0]), across = BoxOf(r.outer[1]);
    EXPECT_NEAR(along.coord[1], -76.8, 1e-6) << treatment;
    EXPECT_NEAR(along.coord[4], -76.8, 1e-6) << treatment;
    EXPECT_NEAR(across.coord[0], -101.8, 1e-6) << treatment;
    EXPECT_NEAR(across.coord[3], -101.8, 1e-6) << treatment;
    const std::vector<double> values = RelationValues(tray.body, c.toolkit);
    ASSERT_EQ(values.size(), 2u) << treatment;
    for (double v : values) EXPECT_NEAR(v, 0.2, 1e-9) << treatment;
    QZ_ENTITY_delete(1, &tray.body);
  }
}

// A relation the toolkit refuses to make fails the construction (it answered 0 with no relation):
// the host hears 900 and is handed no relation; asked again, the corner gets its two.
TEST(HistoryFreeCornerRelations, ARefusedRelationFailsTheConstruction) {
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  ClosedCorner c;
  CloseOneCorner(tray, &c);
  TWSTSMCornerFeatureRecord record{static_cast<int32_t>(tray.body), c.toolkit.feature, c.toolkit.operation};
  GRL::Array<int> relations;
  GRL::TestFailNext("CreateRelation", GRL::kResultInternal);
  EXPECT_EQ(ZB_api_TWSTSMCloseCornerCPFConstruction(&record, &relations, 0), 900);
  EXPECT_EQ(relations.GetSize(), 0);
  GRL::ResultType r = GRL::kResultOk;
  EXPECT_EQ(GRL::GetRelationCount(c.toolkit.operation, &r), 0);
  EXPECT_EQ(RelationValues(tray.body, c.toolkit).size(), 2u);
  QZ_ENTITY_delete(1, &tray.body);
}

// The corner closed with its bends closed (106) in history-free mode (it was refused: the bend end
// that runs on into the flange's end was taken for a step off that end), taken out and put back.
// The removal keeps the closure's geometry (only a relief corner is cut away) and takes its
// stored values off; the re-creation puts them back: the part as closed, face for face, and
// relations that hold the gap again.
TEST_F(HistoryFreeCorner, ClosedBendsCornerRemovedAndRecreated) {
  const double open = kfix::Volume(tray_.body);
  ClosedCorner c;
  CloseOneCorner(tray_, &c, 106);
  const double pi = std::acos(-1.0);
  // The bent strips' fill of one corner: (2 - 0.2) (144 + 56/3 - 12 sqrt 3 + 16 pi / 3).
  const double fill = 1.8 * (144 + 56.0 / 3 - 12 * std::sqrt(3.0) + 16 * pi / 3);
  const snap::Part closed = snap::Take(tray_.body);
  EXPECT_NEAR(closed.volume, open + fill, 1e-6);
  const QZ_BOX_t closedBox = BoxOf(tray_.body);
  const std::vector<std::pair<int32_t, int32_t>> closedIds = partids::FaceIds(tray_.body);
  const int stored = EdgesWithStoredValues(tray_.body);
  ASSERT_GT(stored, 0);

  TWSTSMCornerRemoveRecord r{0, static_cast<int32_t>(CurrentPartition()), tray_.body, c.toolkit.feature,
                             c.toolkit.operation, c.toolkit.mapping};
  ASSERT_EQ(ZB_api_TWSTSMRemoveCloseCorner(&r), 0);
  ASSERT_NE(r.sheetBody, 0);
  EXPECT_EQ(kfix::TypeOf(r.sheetBody), QZ_BODY_type_sheet_c);
  kfix::ExpectValid(tray_.body);
  EXPECT_NEAR(kfix::Volume(tray_.body), closed.volume, 1e-9 * closed.volume);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, tray_.body).size(), closed.faces.size());
  EXPECT_EQ(EdgesWithStoredValues(tray_.body), 0);

  TWSTSMCornerRecreateRecord again = StoredValues(r.sheetBody, tray_.body, 106, 0);
  ASSERT_EQ(ZB_api_TWSTSMRecreateCorner(&again), 0);
  kfix::ExpectValid(tray_.body);
  EXPECT_NEAR(kfix::Volume(tray_.body), closed.volume, 1e-9 * closed.volume);
  const QZ_BOX_t box = BoxOf(tray_.body);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], closedBox.coord[i], 1e-6) << i;
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, tray_.body).size(), closed.faces.size());
  EXPECT_EQ(partids::FaceIds(tray_.body), closedIds);
  EXPECT_EQ(EdgesWithStoredValues(tray_.body), stored);
  ExpectCountsOfRecord(again, c.record);
  const Feature recreated = MakeFeature(std::vector<int>(again.cornerFaces.begin(), again.cornerFaces.end()),
                                        std::vector<int>(again.bendFaces.begin(), again.bendFaces.end()));
  const std::vector<double> values = RelationValues(tray_.body, recreated);
  ASSERT_EQ(values.size(), 2u);
  for (double v : values) EXPECT_NEAR(v, 0.2, 1e-9);
}

}  // namespace

namespace {

// Two flanges on one edge of a flat plate, their bends unbent, every layer face in the plane:
// the plate x -50..50, y -30..34, 2 thick, a slot x -8..8 down to y = 8 ending in a V whose apex
// is the origin; the base y < 0, the bend strips y 0..4 and the flanges beyond on either side of
// the slot; the bottom (z = 0) the outer layer. The apex edge is a concave corner edge between the
// bends' end faces with both bends at its ends, and the flanges end at the slot's walls, which run
// the same way (along y). The first bend ends in two faces (the V wall parted at (-2, 2)), so its
// side is one a removal would cut.
struct FlatFlanges {
  QZ_tag_t body = 0, apex = 0;
};

FlatFlanges MakeFlatFlangesAtANotch() {
  FlatFlanges f;
  const QZ_tag_t plate = kbt::Block(100, 64, 2, 0, 2, 0);
  const double s = 8 * std::sqrt(2.0);
  const QZ_tag_t vee = kbt::Turned(kbt::Block(s, s, 4, 0, 0, -1), 0, 0, 1, 45, 0, 8, 0);
  f.body = kbt::Combine(kbt::Combine(plate, vee, QZ_boolean_subtract_c), kbt::Block(16, 40, 4, 0, 28, -1),
                        QZ_boolean_subtract_c);
  // The bend lines on both layers, each piece on the face it crosses.
  const double lines[4][4] = {{-50, 0, 0, 0}, {0, 0, 50, 0}, {-50, 4, -4, 4}, {4, 4, 50, 4}};
  for (double z : {0.0, 2.0})
    for (const auto &l : lines) {
      const double mx = (l[0] + l[2]) / 2, my = l[1];
      for (QZ_tag_t face : kbt::FacesAt(f.body, 2, z)) {
        const QZ_BOX_t b = ktest::Box(face);
        if (b.coord[0] <= mx && mx <= b.coord[3] && b.coord[1] <= my && my <= b.coord[4] && b.coord[4] > my) {
          kbt::Imprint(face, kbt::Line(l[0], l[1], z, 1, 0, 0), 0, l[2] - l[0]);
          break;
        }
      }
    }
  // The first bend's end face parted across the thickness half way along the V: two faces end it.
  for (QZ_tag_t face : kfix::Ask(QZ_BODY_ask_faces, f.body)) {
    const QZ_BOX_t b = ktest::Box(face);
    if (std::fabs(b.coord[0] + 8) < 1e-9 && std::fabs(b.coord[3]) < 1e-9 && std::fabs(b.coord[4] - 8) < 1e-9)
      kbt::Imprint(face, kbt::Line(-2, 2, 0, 0, 0, 1), 0, 2);
  }
  // Attributes by region, the two layers' twins naming each other.
  std::map<long, std::array<int, 2>> twins;  // region key -> attribute per layer
  for (double z : {0.0, 2.0})
    for (QZ_tag_t face : kbt::FacesAt(f.body, 2, z)) {
      const QZ_BOX_t b = ktest::Box(face);
      const bool bend = b.coord[1] > -1e-9 && b.coord[4] < 4 + 1e-9;
      int a = 0;
      if (bend) {
        EXPECT_TRUE(TWSMPlaceSMBendAttribute(static_cast<int>(face), &a).Success());
        EXPECT_EQ(TWSMFABAttrSetProps(&a, z == 0 ? 4 : 2, 1), 0);
      } else {
        EXPECT_TRUE(TWSMPlaceSMFaceAttribute(static_cast<int>(face), &a).Success());
      }
      EXPECT_EQ(TWSMFABAttrSetLayer(&a, z == 0 ? 1 : 2, 1), 0);
      const long key = std::lround(b.coord[0] + b.coord[3]) * 1000 + std::lround(b.coord[1] + b.coord[4]);
      twins[key][z == 0 ? 0 : 1] = a;
    }
  for (auto &[key, a] : twins) {
    TWSMID id[2] = {};
    for (int k = 0; k < 2; ++k) EXPECT_EQ(TWSMFABAttrGetId(&a[k], &id[k]), 0);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(TWSMFABAttrSetOtherId(&a[k], &id[1 - k], 1), 0);
  }
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, f.body)) {
    const QZ_BOX_t b = ktest::Box(e);
    if (std::fabs(b.coord[0]) < 1e-9 && std::fabs(b.coord[3]) < 1e-9 && std::fabs(b.coord[1]) < 1e-9 &&
        std::fabs(b.coord[4]) < 1e-9)
      f.apex = e;
  }
  return f;
}

// A corner whose flanges lie flat with the base: nothing closes it, so its removal at the bends
// answers 0 and leaves the part as it was, with no end faces. Flanges flat on bends square to each
// other (the flanged tray unbent) end in runs square to each other, which are no corner's: the
// removal is refused, the part as it was.
TEST(HistoryFreeCornerFlat, RemovalBetweenFlatFlangesChangesNothing) {
  FlatFlanges f = MakeFlatFlangesAtANotch();
  ASSERT_NE(f.apex, 0);
  ASSERT_EQ(kbt::FacesAt(f.body, 2, 0.0).size(), 5u);
  int32_t kind = -1, base = 0, bends[2] = {0, 0}, flanges[2] = {0, 0};
  ASSERT_EQ(ZB_api_TWSMFindCloseCornerFaces(f.apex, &kind, &base, bends, flanges, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(kind, 0);
  EXPECT_NEAR(ktest::Box(base).coord[4], 0, 1e-9);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(ktest::Box(bends[i]).coord[4], 4, 1e-9) << i;
    EXPECT_NEAR(ktest::Box(flanges[i]).coord[1], 4, 1e-9) << i;
  }
  const snap::Part before = snap::Take(f.body);
  int32_t first[2] = {7, 7}, last[2] = {7, 7};
  EXPECT_EQ(ZB_api_TWSMRemoveClosedCornerAtBends(f.apex, first, last), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(f.body)), "");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(first[i], 0) << i;
    EXPECT_EQ(last[i], 0) << i;
  }
  QZ_ENTITY_delete(1, &f.body);

  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  std::vector<int32_t> all = partids::AllBends(tray.body);
  ASSERT_EQ(ZB_api_unbend(tray.body, tray.bottom, 2, all.data(), static_cast<uint32_t>(all.size()), 4, 1, 0, 0), 0);
  // The notch's inner edge at the base's corner (-100, -75), across the thickness.
  QZ_tag_t inner = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, tray.body)) {
    const QZ_BOX_t b = ktest::Box(e);
    if (std::fabs(b.coord[0] + 100) < 1e-9 && std::fabs(b.coord[3] + 100) < 1e-9 && std::fabs(b.coord[1] + 75) < 1e-9 &&
        std::fabs(b.coord[4] + 75) < 1e-9 && b.coord[5] - b.coord[2] > 1)
      inner = e;
  }
  ASSERT_NE(inner, 0);
  const snap::Part flat = snap::Take(tray.body);
  EXPECT_EQ(ZB_api_TWSMFindCloseCornerFaces(inner, &kind, &base, bends, flanges, nullptr, nullptr, nullptr, nullptr), 900);
  EXPECT_EQ(ZB_api_TWSMRemoveClosedCornerAtBends(inner, first, last), 900);
  EXPECT_EQ(snap::Diff(flat, snap::Take(tray.body)), "");
  QZ_ENTITY_delete(1, &tray.body);
}

}  // namespace

namespace {

// The circular relief's centre lies on the corner's bisector, half the bend's developed length
// from each bend line (R 2, T 2, NF 1/2: 3 pi / 4 each way, 3.33 from the corner), so a relief of
// diameter 6.66 or less stops short of the base's corner. Above that the removal at bends gives the
// open corner with the flanges' closing lengths (2 x 1.8 x 2 x 36); below it the corner cannot be
// cut open at its bends (the relief's wall through the bend cannot be healed away) and the removal
// is refused with the part as it was, not answered with relief remnants left in the part.
TEST(HistoryFreeCornerRelief, ARemovalNeedsTheReliefToReachTheBaseCorner) {
  const struct {
    double diameter;
    bool removed;
  } cases[] = {{7.0, true}, {6.0, false}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.diameter);
    smparts::FlangedTray tray = smparts::MakeFlangedTray();
    ASSERT_EQ(tray.status, 0);
    const double open = kfix::Volume(tray.body);
    const std::vector<int32_t> edges = TrayCornerEdges(tray);
    ASSERT_EQ(edges.size(), 4u);
    int32_t edge = edges[0];
    double diameter = k.diameter;
    TWSMSyncCornerData *data = nullptr;
    ASSERT_EQ(ZB_api_close_corner(tray.body, &edge, 1, 103, 2.0, 107, &diameter, 0.2, 0, 7, 0, 0, 0, 0, 0, 0, 0, 1,
                                  &data, 0),
              0);
    ASSERT_NE(data, nullptr);
    const TWSMGRLFaceSets record = *data->corners.begin();
    ZBFreeSyncCornerData(&data);
    std::set<int32_t> faces;
    for (const TWSMFaceSet *s : {&record.FaceSet0, &record.FaceSet1, &record.FaceSet3, &record.FaceSet4})
      faces.insert(s->begin(), s->end());
    int32_t corner = 0;
    ASSERT_EQ(ZB_api_TWSMFindCornerEdgeFromFaces(faces, &corner), 0);
    ASSERT_NE(corner, 0);
    const snap::Part closed = snap::Take(tray.body);
    int32_t first[2] = {0, 0}, last[2] = {0, 0};
    const int32_t status = ZB_api_TWSMRemoveClosedCornerAtBends(corner, first, last);
    if (k.removed) {
      EXPECT_EQ(status, 0);
      kfix::ExpectValid(tray.body);
      EXPECT_NEAR(kfix::Volume(tray.body), open + 2 * 1.8 * 2 * 36, 1e-6 * open);
    } else {
      EXPECT_EQ(status, 900);
      EXPECT_EQ(snap::Diff(closed, snap::Take(tray.body)), "");
    }
    QZ_ENTITY_delete(1, &tray.body);
  }
}

}  // namespace

}  // namespace history_free_corner_test
