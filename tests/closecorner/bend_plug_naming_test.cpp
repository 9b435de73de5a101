// Plug faces named after a rebend and plug edges classified on a refolded face, on channel C
// (see channel_c.h) with the wall bend's outer corner arc cut into three plug edges.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "channel_c.h"
#include "closecorner/bend_plugs.h"
#include "closecorner/pending.h"
#include "kernel_fixtures.h"
#include "moniker/moniker_table.h"
#include "moniker/monikers.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/marker_attributes.h"
#include "sm_parts.h"
#include "table_holder.h"

namespace bend_plug_naming_test {

namespace {

constexpr int kOwner = 3, kOwnerId = 9, kTable = 123;

// The close-corner names (code 601 with the holder's table value) the face carries.
int PlugNames(QZ_tag_t face) {
  std::vector<KrMBindDataRecord> records;
  EXPECT_EQ(KrMGetBindData(face, &records), 0);
  int n = 0;
  for (const KrMBindDataRecord &r : records)
    if (r.words.size() >= 4 && r.words[1] == kTable && r.words[3] == 601) ++n;
  return n;
}

QZ_tag_t VertexAt(QZ_tag_t entity, double x, double y, double z) {
  for (QZ_tag_t v : kfix::Ask(QZ_FACE_ask_vertices, entity)) {
    QZ_tag_t point = 0;
    QZ_POINT_sf_t sf{};
    if (QZ_VERTEX_ask_point(v, &point) || QZ_POINT_ask(point, &sf)) continue;
    if (std::hypot(sf.position.coord[0] - x, sf.position.coord[1] - y, sf.position.coord[2] - z) < 1e-9) return v;
  }
  return 0;
}

class BendPlugNaming : public channelc::ChannelCTest {
 protected:
  void SetUp() override {
    channelc::ChannelCTest::SetUp();
    if (HasFatalFailure()) return;
    arc_ = channelc::SplitWallCornerArc(c_);
    ASSERT_NE(arc_.atWall, 0);
    wallEnd_ = smparts::PlaneFace(c_.body, 0, 100);
    ASSERT_NE(wallEnd_, 0);
  }
  // Every edge at the vertex that is not a mold edge can hold the names.
  void GiveTablesAt(QZ_tag_t vertex) {
    for (QZ_tag_t e : TWTopologyOf(vertex, TWEdgeClass)) GiveTable(e, kTable);
  }
  channelc::WallArcPieces arc_;
  QZ_tag_t wallEnd_ = 0;
};

// The end face at x = 100 lies one thickness from the plug edges' layer at the base corner and
// at the wall end: from a rebuilt corner end on it, it and each neighbour without a name are named
// from one holder, which gives up its table once, after the last of them.
TEST_F(BendPlugNaming, RebendNamesThePlugFacesFromOneHolder) {
  ASSERT_EQ(TWSMPutMapCurveAttribute(arc_.atBase, 9), 0);
  ASSERT_EQ(TWSMPutMapCurveAttribute(arc_.middle, 7), 0);
  ASSERT_EQ(TWSMPutMapCurveAttribute(arc_.atWall, 8), 0);
  ASSERT_EQ(KrMSMPutAttribute(c_.wallInner, 10020), 0);
  const QZ_tag_t rebuilt = VertexAt(wallEnd_, 100, 62, 4);
  ASSERT_NE(rebuilt, 0);
  ASSERT_EQ(KrMSMPutAttribute(rebuilt, kTWSMPlugRebuiltCornerEnd), 0);
  const QZ_tag_t corner = VertexAt(c_.wallOuter, 100, 60, 0);
  GiveTablesAt(corner);
  // A neighbour already named keeps its name alone.
  const std::vector<int> around = TWTopologyOf(wallEnd_, TWFaceClass);
  ASSERT_GE(around.size(), 3u);
  const QZ_tag_t named = c_.wallInner;
  ASSERT_EQ(KrMReplaceMonikerName(named, kOwner, 41, 0), 0);

  ASSERT_EQ(TWSMNameRefoldedBendPlugFaces(c_.body, kOwner, kOwnerId), 0);
  EXPECT_EQ(PlugNames(wallEnd_), 1);
  EXPECT_EQ(PlugNames(named), 0);
  int neighbours = 0;
  for (QZ_tag_t f : around)
    if (f != named) neighbours += PlugNames(f);
  EXPECT_EQ(neighbours, static_cast<int>(around.size()) - 1);
  int tablesLeft = 0;
  for (QZ_tag_t e : TWTopologyOf(corner, TWEdgeClass)) tablesLeft += HasTable(e) ? 1 : 0;
  EXPECT_EQ(tablesLeft, static_cast<int>(TWTopologyOf(corner, TWEdgeClass).size()) - 1);
}

// The refolded wall bend, corner at the base's corner vertex and P at the wall end: the edge at
// the corner takes kind 9, the one at P kind 8, and the edge between them kind 7 unless it lay
// next to a plugged bend before the refold (marker 10614), when it keeps none.
TEST_F(BendPlugNaming, ClassificationOnTheRefoldedFace) {
  for (bool nextToPlug : {false, true}) {
    SCOPED_TRACE(nextToPlug ? "marked 10614" : "unmarked");
    TearDown();
    SetUp();
    if (nextToPlug) { ASSERT_EQ(KrMSMPutAttribute(arc_.middle, 10614), 0); }
    const QZ_tag_t corner = VertexAt(c_.wallOuter, 100, 60, 0);
    GiveTablesAt(corner);
    TAG_LIST kind8;
    kind8.add(arc_.atWall);
    const QZ_tag_t base = smparts::PlaneFace(c_.body, 2, 0);
    ASSERT_EQ(TWSMClassifyRefoldedBendPlugEdges(base, c_.wallOuter, &kind8, c_.wallOuter, corner,
                                                TWPoint3{100, 64, 4}, kOwnerId, kOwner),
              0);
    int kind = 0;
    ASSERT_EQ(TWSMGetMapCurveKind(arc_.atBase, &kind), 0);
    EXPECT_EQ(kind, 9);
    ASSERT_EQ(TWSMGetMapCurveKind(arc_.atWall, &kind), 0);
    EXPECT_EQ(kind, 8);
    if (nextToPlug) {
      EXPECT_FALSE(TWSMGetMapCurveAttribute(arc_.middle, nullptr));
    } else {
      ASSERT_EQ(TWSMGetMapCurveKind(arc_.middle, &kind), 0);
      EXPECT_EQ(kind, 7);
    }
    // The end face across the classified edges is named.
    EXPECT_GE(PlugNames(wallEnd_), 1);
  }
}

}  // namespace

namespace {

constexpr double kPi = 3.141592653589793;

// A quarter tube about the x axis through (0, 60, 4), radii 2 and 4, x from 0 to 100 (volume
// 300 pi), its outer straight edge at y = 60, z = 0 cut at x = 90: the corner point C. The cut
// across the axis at C leaves the base bend on the side the straight edge from C runs to; the
// other side is the plug, trimmed back to x = 95 (or 45) before the two are united again.
TEST(BendPlugCut, RebuiltPlugKeepsTheBendBodysTag) {
  const double at[3] = {0, 60, 4}, alongX[3] = {1, 0, 0}, outY[3] = {0, 1, 0}, keepDown[3] = {0, 0, -1};
  QZ_tag_t tube = smparts::BendTube(at, alongX, 100, 2, 2, outY, keepDown);
  ASSERT_NE(tube, 0);
  ASSERT_NEAR(kfix::Volume(tube), 300 * kPi, 1e-6);
  QZ_tag_t outer = smparts::FirstFace(tube, QZ_CLASS_cyl, [](QZ_tag_t, QZ_tag_t surf) {
    QZ_CYL_sf_t cyl{};
    return QZ_CYL_ask(surf, &cyl) == 0 && std::fabs(cyl.radius - 4) < 1e-9;
  });
  ASSERT_NE(outer, 0);
  QZ_POINT_sf_t sf{{{90, 60, 0}}};
  QZ_tag_t point = 0, vertex = 0, piece = 0;
  ASSERT_EQ(QZ_POINT_create(&sf, &point), 0);
  bool cut = false;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, outer))
    if (!cut && QZ_EDGE_imprint_point(e, point, &vertex, &piece) == 0) cut = true;
  ASSERT_TRUE(cut);
  // The straight edge the cut takes its direction from: the first of the face's with an end at C.
  double towards = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, outer)) {
    int ends[2] = {0, 0};
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    if (towards || QZ_EDGE_ask_vertices(e, ends) || QZ_EDGE_ask_curve(e, &curve) ||
        QZ_ENTITY_ask_class(curve, &klass) || klass != QZ_CLASS_line || (ends[0] != vertex && ends[1] != vertex))
      continue;
    QZ_BOX_t box{};
    ASSERT_EQ(QZ_TOPOL_find_box(e, &box), 0);
    towards = box.coord[3] > 90 + 1e-9 ? 1 : -1;
  }
  ASSERT_NE(towards, 0);
  // The plug lies against the straight edge's run: trim it half way with a plane keeping the
  // half next to C.
  const double trimAt = towards < 0 ? 95 : 45;
  const QZ_PLANE_sf_t trim{{{{trimAt, 0, 0}}, {{towards, 0, 0}}, {{0, 1, 0}}}};
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_PLANE_create(&trim, &plane), 0);
  ASSERT_EQ(TWSMCutBendPlugFromBend(tube, TWPoint3{trimAt, 60, 0}, outer, plane, TWPoint3{90, 60, 0}), 0);
  ASSERT_TRUE(kfix::Alive(tube));
  kfix::ExpectValid(tube);
  const double kept = towards < 0 ? 95 : 55;
  EXPECT_NEAR(kfix::Volume(tube), 3 * kPi * kept, 1e-6);
  QZ_ENTITY_delete(1, &tube);
}

}  // namespace

}  // namespace bend_plug_naming_test
