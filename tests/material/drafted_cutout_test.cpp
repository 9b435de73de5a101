// Drafted cutouts through a sheet-metal plate, made through the export as a host makes them: the
// cut through the thickness keeps its walls normal to the sheet whatever the draft, so it removes
// the larger of the two sections where the drafted tool meets the two layers, times the thickness.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "material/layer_sheets.h"
#include "material/protrusion_records.h"
#include "model_snapshot.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"

namespace drafted_cutout_test {

namespace {

using namespace kfix;
using kbt::Area;
using ktest::Box;

constexpr double kPi = 3.141592653589793;
constexpr double kTen = 10 * kPi / 180;
constexpr double kT = 2.0;  // plate thickness
const double kCentre[2] = {10, 5};

QZ_tag_t TopProfile(bool circle, double size) {
  const QZ_AXIS2_sf_t basis{{{kCentre[0], kCentre[1], kT}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(circle ? QZ_BODY_create_sheet_circle(size, &basis, &sheet)
                   : QZ_BODY_create_sheet_rectangle(size, size, &basis, &sheet),
            0);
  return sheet;
}

// A finite cutout down from the top face, drafted at its start by 10 degrees, sheet-metal mode on.
int32_t DraftedCut(int32_t *body, int32_t profile, double distance, int32_t draftSide) {
  const double plane[6] = {0, 0, kT, 0, 0, 1};
  TWTreatmentRequest start{};
  start.type = 173;
  start.draftAngle = kTen;
  start.draftSide = draftSide;
  TWTreatmentRequest end{};
  end.type = 44;
  return ZB_api_create_normal_cutout(body, 1, &profile, plane, 4, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, 13, 1,
                                     distance, 0, 0, 0.0, 0.0, 44, 0.0, 44, &start, &end, 20, -1);
}

// r' = r -+ t tan 10 at the far layer; the cut takes pi max(r, r')^2 t (never the frustum, 45.070
// widening and 33.991 narrowing), a square of side a likewise max(a, a')^2 t with a' = a -+ 2 t tan 10.
TEST(DraftedCutout, WallsStayNormalToTheSheet) {
  const double k = kT * std::tan(kTen);
  struct Case {
    const char *name;
    bool circle;
    int32_t draftSide;
    double distance;
    double removed;
    double halfWidth;  // of the wall, about the profile's centre
  } cases[] = {
      {"circle widening", true, 5, kT, kPi * (2.5 + k) * (2.5 + k) * kT, 2.5 + k},
      {"circle narrowing", true, 44, kT, kPi * 2.5 * 2.5 * kT, 2.5},
      {"circle narrowing, tool beyond the plate", true, 44, 5.0, kPi * 2.5 * 2.5 * kT, 2.5},
      {"square narrowing", false, 44, kT, 5 * 5 * kT, 2.5},
      {"square widening", false, 5, kT, (5 + 2 * k) * (5 + 2 * k) * kT, 2.5 + k},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    smfix::Plate p = smfix::MakePlate(100, 60, kT);
    const double before = Volume(p.body);
    int32_t body = p.body;
    ASSERT_EQ(DraftedCut(&body, TopProfile(c.circle, c.circle ? 2.5 : 5), c.distance, c.draftSide), 0);
    EXPECT_EQ(body, p.body);
    EXPECT_NEAR(before - Volume(body), c.removed, 1e-6);
    ExpectValid(body);
    // One wall face per profile edge, normal to the sheet: the hole's edges in both layers have
    // the same extent about the profile's centre.
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, body).size(), c.circle ? 7u : 10u);
    int holeEdges[2] = {0, 0};
    for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, body)) {
      const QZ_BOX_t b = Box(e);
      if (b.coord[3] - b.coord[0] > 20 || b.coord[4] - b.coord[1] > 20) continue;  // the plate's own edges
      if (b.coord[5] - b.coord[2] > 1e-9) continue;                                  // a square's corner edge
      const int layer = b.coord[2] > kT / 2 ? 0 : 1;
      ++holeEdges[layer];
      EXPECT_NEAR(std::max({b.coord[3] - kCentre[0], b.coord[4] - kCentre[1], kCentre[0] - b.coord[0],
                            kCentre[1] - b.coord[1]}),
                  c.halfWidth, 1e-6);
    }
    EXPECT_EQ(holeEdges[0], c.circle ? 1 : 4);
    EXPECT_EQ(holeEdges[1], c.circle ? 1 : 4);
  }
}

// The piece of a layer sheet under a tool's cap that lies in the layer is inside the cut; a tool
// standing on the layer from outside meets it back to back and takes nothing.
TEST(DraftedCutout, LayerPieceUnderTheToolCap) {
  for (bool inside : {true, false}) {
    SCOPED_TRACE(inside);
    const QZ_AXIS2_sf_t at{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    QZ_tag_t layer = 0, tool = 0;
    ASSERT_EQ(QZ_BODY_create_sheet_rectangle(20, 20, &at, &layer), 0);
    const QZ_AXIS2_sf_t base{{{0, 0, inside ? -3.0 : 0.0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    ASSERT_EQ(QZ_BODY_create_solid_cyl(2.5, 3, &base, &tool), 0);
    const std::vector<QZ_tag_t> layerFaces = Ask(QZ_BODY_ask_faces, layer), toolFaces = Ask(QZ_BODY_ask_faces, tool);
    QZ_BODY_imprint_o_t options{3, QZ_LOGICAL_true, QZ_LOGICAL_false, nullptr, {22780, 22790, 22780, 22790}};
    QZ_imprint_r_t imprint{};
    const int status = QZ_FACE_imprint_faces(static_cast<int>(layerFaces.size()), layerFaces.data(),
                                             static_cast<int>(toolFaces.size()), toolFaces.data(), &options, &imprint);
    ASSERT_TRUE(status == 0 || status == 1067) << status;
    ASSERT_GT(imprint.n_target_edges, 0);
    const KrMImprintEdgePairs pairs{imprint.target_edges, imprint.tool_edges,
                                    std::min(imprint.n_target_edges, imprint.n_tool_edges)};
    std::vector<std::vector<int>> sets;
    bool nearestOnly = false;
    const int grouped = KrMGroupLayerFaceSets(layer, tool, KrMExtentFinite, false, pairs, &sets, &nearestOnly);
    QZ_imprint_r_f(&imprint);
    if (inside) {
      ASSERT_EQ(grouped, 0);
      ASSERT_EQ(sets.size(), 1u);
      ASSERT_EQ(sets[0].size(), 1u);
      EXPECT_NEAR(Area(sets[0][0]), kPi * 2.5 * 2.5, 1e-6);
    } else {
      EXPECT_EQ(grouped, KrMNotSheetMetal);
      EXPECT_TRUE(sets.empty());
    }
  }
}

}  // namespace

}  // namespace drafted_cutout_test
