// Small queries of the bend edits: the index marker of a split face, the body the layer-face cache
// holds, and whether an edge can take a break corner in the design model.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "bendedit/bend_zone_imprint.h"
#include "bendedit/break_corner.h"
#include "kernel_fixtures.h"
#include "moniker/sm_finders.h"
#include "sheetmetal_fixtures.h"

namespace {

TEST(BendEditQueries, IndexMarkerOfATag) {
  const int cases[][2] = {{1, -10001}, {57, -10057}, {0, -10000}, {123456, -133456}};
  for (const auto &c : cases) EXPECT_EQ(TWSMTempIndexOfTag(c[0]), c[1]) << c[0];
}

TEST(BendEditQueries, LayerFaceCacheBodyOnlyWhileValid) {
  TWSMLayerFaceCacheClear();
  EXPECT_EQ(TWSMLayerFaceCache::GetBody(), 0);
  const smfix::Plate plate = smfix::MakePlate();
  ASSERT_EQ(TWSMLayerFaceCacheRefill(plate.top), 1);
  EXPECT_EQ(TWSMLayerFaceCache::GetBody(), plate.body);
  const smfix::Plate other = smfix::MakePlate(30, 12, 2);
  ASSERT_EQ(TWSMLayerFaceCacheRefill(other.bottom), 1);
  EXPECT_EQ(TWSMLayerFaceCache::GetBody(), other.body);
  TWSMLayerFaceCacheClear();
  EXPECT_EQ(TWSMLayerFaceCache::GetBody(), 0);
}

// The first edge of the body along z (an upright corner between two side faces) or, with
// alongZ false, the first edge lying in z = 0 (where the bottom layer meets a side face).
QZ_tag_t PlateEdge(QZ_tag_t body, bool alongZ) {
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_VECTOR_t ends[2];
    QZ_tag_t curve = 0;
    int klass = 0;
    QZ_INTERVAL_t interval{};
    QZ_logical_t sense = 0;
    if (QZ_EDGE_ask_geometry(e, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense)) continue;
    const double dz = std::fabs(ends[1].coord[2] - ends[0].coord[2]);
    if (alongZ ? dz > 0.5 : dz < 1e-9 && std::fabs(ends[0].coord[2]) < 1e-9) return e;
  }
  ADD_FAILURE() << "no such edge";
  return 0;
}

TEST(BendEditQueries, BreakCornerEdgeValidity) {
  const smfix::Plate plate = smfix::MakePlate(20, 10, 1);
  const QZ_tag_t solid = smfix::MakePlateSolid(20, 10, 1);
  struct Case {
    const char *what;
    QZ_tag_t edge;
    int status;
    int valid;
  };
  const Case cases[] = {
      {"upright corner of a sheet-metal plate", PlateEdge(plate.body, true), 0, 1},
      {"edge of the bottom layer", PlateEdge(plate.body, false), 0, 0},
      {"upright corner of a body that is not sheet metal", PlateEdge(solid, true), 0, 0},
  };
  ASSERT_EQ(TWSMFindSheetMetalFace(cases[0].edge), 0);
  for (const Case &c : cases) {
    int valid = -1;
    EXPECT_EQ(KrMIsEdgeValidForDMBreakCorner(c.edge, &valid), c.status) << c.what;
    EXPECT_EQ(valid, c.valid) << c.what;
  }
  EXPECT_EQ(KrMIsEdgeValidForDMBreakCorner(cases[0].edge, nullptr), static_cast<int>(TW_E_INVALIDARG));
}

}  // namespace
