// Closing the flanged tray's corners through the export and the driver: volumes of the closed
// tray for each closure, the per-edge closure codes the controls receive, and the driver's
// handling of empty lists and failing side-flange steps.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "closecorner/close_corner_driver.h"
#include "closecorner/close_corner_test.h"
#include "closecorner/corner_control_2.h"
#include "closecorner/corner_finders.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/sync_data.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"
#include "tray_corners.h"

namespace close_corner_driver_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTrayVolume = 116997.34457254;
int gSentinel = 0;  // stands for a stale pointer the export must overwrite


struct CloseRequest {
  int32_t closure = 103;
  int32_t treatment = 105;
  double diameter = 0;
  double gap = 0.2;
  double overlap = 0;
  int32_t version = 7;
  int32_t reliefOnly = 0;
  double reliefOffset = 0;
  int32_t reliefAtVertex = 0;
  double slot1 = 0, slot2 = 0, side1 = 0, side2 = 0;
  int32_t sync = 0;
  int32_t patch = 0;
};

int32_t Close(int32_t body, const std::vector<int32_t> &edges, CloseRequest r, TWSMSyncCornerData **data = nullptr) {
  return ZB_api_close_corner(body, edges.data(), static_cast<uint32_t>(edges.size()), r.closure, 2.0, r.treatment,
                             &r.diameter, r.gap, r.overlap, r.version, r.reliefOnly, r.reliefOffset, r.reliefAtVertex,
                             r.slot1, r.slot2, r.side1, r.side2, r.sync, data, r.patch);
}

class CloseCornerDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    tray_ = smparts::MakeFlangedTray();
    ASSERT_EQ(tray_.status, 0);
    edges_ = TrayCornerEdges(tray_);
    ASSERT_EQ(edges_.size(), 4u);
    ASSERT_NEAR(kfix::Volume(tray_.body), kTrayVolume, 1e-6);
  }
  void TearDown() override {
    TWSMTestObserveCloseCorners(nullptr);
    if (kfix::Alive(tray_.body)) QZ_ENTITY_delete(1, &tray_.body);
  }
  smparts::FlangedTray tray_;
  std::vector<int32_t> edges_;
};

TEST_F(CloseCornerDriver, FourCornersInOneCallMeasured) {
  // Each flange end moves out 1.8 (gap 0.2) or 2 (gap 0) over its 72 x 2 end face; the overlapping
  // flange of closure 104 reaches 6 - 0.2 beyond its end. Bends with flush ends are only named.
  const struct {
    CloseRequest request;
    double volume;
  } cases[] = {
      {{.closure = 103, .gap = 0.2}, 118034.14457254},
      {{.closure = 103, .gap = 0.0}, 118149.34342054},
      {{.closure = 104, .gap = 0.2, .overlap = 1}, 118667.74457254},
  };
  for (const auto &c : cases) {
    smparts::FlangedTray tray = smparts::MakeFlangedTray();
    const std::vector<int32_t> edges = TrayCornerEdges(tray);
    ASSERT_EQ(edges.size(), 4u);
    ASSERT_EQ(Close(tray.body, edges, c.request), 0) << c.volume;
    EXPECT_EQ(kfix::TypeOf(tray.body), QZ_BODY_type_solid_c);
    EXPECT_NEAR(kfix::Volume(tray.body), c.volume, 1e-6);
    kfix::ExpectValid(tray.body);
    QZ_ENTITY_delete(1, &tray.body);
  }
  EXPECT_NEAR(kTrayVolume + 4 * 2 * 72 * 1.8, 118034.14457254, 1e-8);
  EXPECT_NEAR(kTrayVolume + 4 * 72 * (6 - 0.2), 118667.74457254, 1e-8);
}

TEST_F(CloseCornerDriver, FailingExportLeavesThePartAsItWas) {
  // A flange's top edge after the four corner edges: no corner is found there, and the four
  // corners closed before it are undone.
  std::vector<int32_t> edges = edges_;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, tray_.body)) {
    QZ_BOX_t box{};
    QZ_TOPOL_find_box(e, &box);
    if (box.coord[2] > 39.9 && box.coord[5] - box.coord[2] < 1e-9 && (box.coord[3] - box.coord[0] > 100)) {
      edges.push_back(e);
      break;
    }
  }
  ASSERT_EQ(edges.size(), 5u);
  EXPECT_EQ(Close(tray_.body, edges, {}), 900);
  EXPECT_NEAR(kfix::Volume(tray_.body), kTrayVolume, 1e-6);
  kfix::ExpectValid(tray_.body);

  // Asked for history-free data, the failed request hands back no record (the one it made is freed).
  TWSMSyncCornerData *data = reinterpret_cast<TWSMSyncCornerData *>(&gSentinel);
  EXPECT_EQ(Close(tray_.body, edges, {.sync = 1}, &data), 900);
  EXPECT_EQ(data, nullptr);
  EXPECT_NEAR(kfix::Volume(tray_.body), kTrayVolume, 1e-6);
}

struct Seen {
  std::vector<int> codes, patches;
  int failAt = -1;
};
Seen gSeen;

int Record(int corner, CCloseCornerControl_2 *control, int status) {
  gSeen.codes.push_back(control->ClosureCode);
  gSeen.patches.push_back(control->UseCornerPatch);
  return corner == gSeen.failAt ? TW_E_FAIL : status;
}

TEST_F(CloseCornerDriver, PerEdgeClosureCodesFromTheMask) {
  const struct {
    int version;
    std::vector<int> codes;
  } cases[] = {{6, {104, 105, 105}}, {5, {107, 107, 107}}};
  for (const auto &c : cases) {
    smparts::FlangedTray tray = smparts::MakeFlangedTray();
    std::vector<int32_t> edges = TrayCornerEdges(tray);
    edges.resize(3);
    gSeen = {};
    TWSMTestObserveCloseCorners(&Record);
    TAG_LIST list;
    for (int32_t e : edges) list.add(e);
    const int status = TWSMCloseCorners(0, tray.body, &list,
                                        TWSMCloseCornerParams{.ClosureCode = 107, .Thickness = 2, .TreatmentCode = 0,
                                                              .Gap = 0.2, .OverlapRatio = 1, .Version = static_cast<unsigned>(c.version)});
    (void)status;
    EXPECT_EQ(gSeen.codes, c.codes) << c.version;
    QZ_ENTITY_delete(1, &tray.body);
  }
}

TEST_F(CloseCornerDriver, CornerPatchOnlyWithAGapAndNoTrim) {
  gSeen = {};
  TWSMTestObserveCloseCorners(&Record);
  TAG_LIST list;
  list.add(edges_[0]);
  ASSERT_EQ(TWSMCloseCorners(0, tray_.body, &list,
                             TWSMCloseCornerParams{.ClosureCode = 103, .Thickness = 2, .TreatmentCode = 105, .Gap = 0.2,
                                                   .Version = 7, .UseCornerPatch = 1}),
            0);
  EXPECT_EQ(gSeen.patches, std::vector<int>{0});
}

TEST_F(CloseCornerDriver, EmptyListClosesNothing) {
  TAG_LIST list;
  TWSMSyncCornerData out;
  out.corners.insert(TWSMGRLFaceSets{});
  EXPECT_EQ(TWSMCloseCorners(0, tray_.body, &list,
                             TWSMCloseCornerParams{.Thickness = 2, .Version = 7, .SyncMode = 1, .FaceSetsOut = &out}),
            0);
  EXPECT_TRUE(out.corners.empty());
  EXPECT_NEAR(kfix::Volume(tray_.body), kTrayVolume, 1e-6);
  // The export refuses an empty request.
  EXPECT_EQ(Close(tray_.body, {}, {}), 900);
}

TEST_F(CloseCornerDriver, FailedSideFlangesSwitchTheMergeOffForLaterCorners) {
  gSeen = {};
  gSeen.failAt = 0;
  TWSMTestObserveCloseCorners(&Record);
  TAG_LIST list;
  list.add(edges_[0]);
  list.add(edges_[3]);  // the opposite corner: no bend in common
  ASSERT_GE(TWSMCloseCorners(0, tray_.body, &list,
                             TWSMCloseCornerParams{.ClosureCode = 103, .Thickness = 2, .TreatmentCode = 105, .Gap = 0.2,
                                                   .Version = 7}),
            0);
  // Both corners were built; nothing was merged, so the part is still in pieces.
  EXPECT_EQ(gSeen.codes.size(), 2u);
  // The part body keeps only the base piece of the first corner.
  EXPECT_LT(kfix::Volume(tray_.body), 100000.0);
}

}  // namespace

namespace {

TEST_F(CloseCornerDriver, HistoryFreeCornersFillOneRecordEach) {
  TWSMSyncCornerData *data = nullptr;
  ASSERT_EQ(Close(tray_.body, edges_, {.sync = 1}, &data), 0);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->corners.size(), 4u);
  for (const TWSMGRLFaceSets &r : data->corners) {
    EXPECT_EQ(r.CornerCode, 103);
    EXPECT_EQ(r.Kind, 2);
    EXPECT_EQ(r.FaceSet6.size(), 2u);
    EXPECT_EQ(r.FaceSet7.size(), 2u);
    // Each side's bend with its other-layer face: two bend faces, one on each layer.
    for (const TWSMFaceSet *set : {&r.FaceSet6, &r.FaceSet7}) {
      int layers = 0;
      for (int f : *set) {
        int layer = 0;
        EXPECT_NE(TWSMHasSMBendAttribute(f, nullptr), 0) << f;
        EXPECT_EQ(TWSMGetSMLayer(f, &layer), 0);
        layers |= layer;
      }
      EXPECT_EQ(layers, 3);
    }
    EXPECT_NE(r.FaceSet6, r.FaceSet7);
  }
  EXPECT_NEAR(kfix::Volume(tray_.body), 118034.14457254, 1e-6);
  ZBFreeSyncCornerData(&data);
  EXPECT_EQ(data, nullptr);
}

}  // namespace

namespace {

// A corner recorded on a pair of the tray's bends: the treatment as each bend's close-corner role,
// and group ids that name the other bend when `mutual`, else only the first's.
void RecordCorner(QZ_tag_t first, QZ_tag_t second, int firstTreatment, int secondTreatment, bool mutual) {
  ASSERT_EQ(TWSMPutCloseCornerAttribute(first, firstTreatment), 0);
  ASSERT_EQ(TWSMPutCloseCornerAttribute(second, secondTreatment), 0);
  TWSMID firstId{}, secondId{};
  ASSERT_GE(TWSMGetSMID(first, &firstId), 0);
  ASSERT_GE(TWSMGetSMID(second, &secondId), 0);
  int a = 0, b = 0;
  ASSERT_TRUE(TWGetSMBendAttributeTag(first, &a) && TWGetSMBendAttributeTag(second, &b));
  ASSERT_EQ(TWSMFABAttrSetGroupId(&a, &secondId, 1), 0);
  if (mutual) { ASSERT_EQ(TWSMFABAttrSetGroupId(&b, &firstId, 1), 0); }
}

// Two neighbouring bends of the tray and the corner edge between them.
struct BendPair {
  size_t a = 0, b = 0;
  int32_t edge = 0;
};
BendPair NeighbouringBends(const smparts::FlangedTray &tray) {
  for (size_t i = 0; i < tray.bends.size(); ++i)
    for (size_t j = i + 1; j < tray.bends.size(); ++j) {
      const int32_t pair[2] = {static_cast<int32_t>(tray.bends[i]), static_cast<int32_t>(tray.bends[j])};
      int32_t edge = 0;
      if (ZB_api_FindCornerEdge(pair, 0, &edge, nullptr, nullptr) == 0 && edge) return {i, j, edge};
    }
  return {};
}

int FacesWithCloseCornerRole(QZ_tag_t body, int role) {
  int n = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    int r = 0;
    n += TWSMHasCloseCornerAttribute(f, &r) && r == role ? 1 : 0;
  }
  return n;
}

// The recorded corner is closed as the driver closes it from its corner edge (closure 103, gap
// 0, version 6, thickness the corner edge's length 2), and the records go.
TEST_F(CloseCornerDriver, CornerRecordedOnABendPairIsClosedAgain) {
  const BendPair pair = NeighbouringBends(tray_);
  ASSERT_NE(pair.edge, 0);
  smparts::FlangedTray reference = smparts::MakeFlangedTray();
  const BendPair same = NeighbouringBends(reference);
  ASSERT_NE(same.edge, 0);
  TAG_LIST one;
  one.add(same.edge);
  const double zero = 0;
  ASSERT_EQ(TWSMCloseCorners(0, reference.body, &one,
                             TWSMCloseCornerParams{.ClosureCode = 103, .Thickness = 2, .TreatmentCode = 105,
                                                   .Diameter = &zero, .BindOwnerId = -1, .Version = 6}),
            0);
  const double closed = kfix::Volume(reference.body);
  // One corner of the four of the closure with gap 0 (each flange end moves out 2 over 72 x 2).
  EXPECT_NEAR(closed, kTrayVolume + (118149.34342054 - kTrayVolume) / 4, 1e-6);
  QZ_ENTITY_delete(1, &reference.body);

  RecordCorner(tray_.bends[pair.a], tray_.bends[pair.b], 105, 105, true);
  ASSERT_EQ(TWSMRecloseCornersBetweenBendPairs(tray_.body), 0);
  kfix::ExpectValid(tray_.body);
  EXPECT_NEAR(kfix::Volume(tray_.body), closed, 1e-9);
  EXPECT_EQ(FacesWithCloseCornerRole(tray_.body, 105), 0);
}

// Records that do not make a pair close nothing and stay.
TEST_F(CloseCornerDriver, UnpairedCornerRecordsCloseNothing) {
  const struct {
    const char *name;
    int firstTreatment, secondTreatment;
    bool mutual;
  } cases[] = {{"only the first names the second", 105, 105, false}, {"different treatments", 105, 106, true}};
  for (const auto &c : cases) {
    smparts::FlangedTray tray = smparts::MakeFlangedTray();
    const BendPair pair = NeighbouringBends(tray);
    ASSERT_NE(pair.edge, 0) << c.name;
    RecordCorner(tray.bends[pair.a], tray.bends[pair.b], c.firstTreatment, c.secondTreatment, c.mutual);
    EXPECT_EQ(TWSMRecloseCornersBetweenBendPairs(tray.body), 0) << c.name;
    EXPECT_NEAR(kfix::Volume(tray.body), kTrayVolume, 1e-6) << c.name;
    const int kept = c.firstTreatment == c.secondTreatment
                         ? FacesWithCloseCornerRole(tray.body, c.firstTreatment)
                         : FacesWithCloseCornerRole(tray.body, c.firstTreatment) +
                               FacesWithCloseCornerRole(tray.body, c.secondTreatment);
    EXPECT_EQ(kept, 2) << c.name;
    QZ_ENTITY_delete(1, &tray.body);
  }
  // A dead body: nothing to walk.
  EXPECT_EQ(TWSMRecloseCornersBetweenBendPairs(tray_.body + 100000), TW_E_FAIL);
}

}  // namespace

}  // namespace close_corner_driver_test
