// The hot edge and the construction edge of a right-angle flange to be placed on the demo tab's
// top edge, as a host asks them through the exports: wire bodies on the lines worked by hand.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace hot_construction_edge_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kR = 2, kT = 2, kNF = 0.5;

using EdgeExport = int32_t (*)(int32_t, double, double, double, double, int32_t, int32_t, int32_t, double, int32_t *);

struct Row {
  const char *name;
  EdgeExport edgeExport;
  double z;  // the height of the line below the tab's top, which runs along the edge at x = 100
};

// The demo's tab, 200 x 150 x 2, and its top edge at x = 100.
struct Tab {
  QZ_tag_t body = 0, edge = 0;
};
Tab MakeTab() {
  Tab tab;
  const QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  if (QZ_BODY_create_sheet_rectangle(200, 150, &basis, &tab.body) || ZB_api_create_tab(tab.body, 0, 0, 1, kT, 1))
    return Tab{};
  tab.edge = smparts::CommonEdge(smparts::PlaneFace(tab.body, 0, 100), smparts::PlaneFace(tab.body, 2, kT));
  return tab;
}

TEST(HotAndConstructionEdges, WireBodiesOnTheLinesOfTheBend) {
  // R 2, T 2, NF 0.5, 90 degrees: setback tan(45) (R + T) = 4, allowance (R + NF T) pi / 2. The
  // hot edge lies back from the top by the setback less half the allowance, the construction
  // edge by the setback.
  const double setback = 4, allowance = (kR + kNF * kT) * kPi / 2;
  const Row rows[] = {
      {"hot edge", ZB_KrMGetHotEdgeGeometry, kT - (setback - allowance / 2)},
      {"construction edge", ZB_KrMGetConstructionEdgeGeometry, kT - setback},
  };
  const Tab tab = MakeTab();
  ASSERT_NE(tab.edge, 0);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    int32_t wire = 0;
    ASSERT_EQ(row.edgeExport(tab.edge, kR, kT, kNF, kPi / 2, 0, 0, 0, 0, &wire), 0);
    ASSERT_NE(wire, 0);
    EXPECT_EQ(kfix::TypeOf(wire), QZ_BODY_type_wire_c);
    const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, wire);
    ASSERT_EQ(edges.size(), 1u);
    double s[3], e[3];
    ASSERT_TRUE(TW_EDGE_ask_end_points(edges[0], s, e));
    for (const double *p : {s, e}) {
      EXPECT_NEAR(p[0], 100, 1e-9);
      EXPECT_NEAR(p[2], row.z, 1e-9);
    }
    EXPECT_NEAR(std::fabs(e[1] - s[1]), 150, 1e-9);
    EXPECT_NEAR(s[1] + e[1], 0, 1e-9);
    QZ_ENTITY_delete(1, &wire);
  }
}

TEST(HotAndConstructionEdges, ADeadEdgeOrNoOutPointerAnswers900) {
  const Tab tab = MakeTab();
  ASSERT_NE(tab.edge, 0);
  QZ_tag_t dead = tab.edge;
  QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t boxEdge = kfix::Ask(QZ_BODY_ask_edges, box)[0];
  QZ_ENTITY_delete(1, &box);  // its edge dies with it
  for (EdgeExport edgeExport : {ZB_KrMGetHotEdgeGeometry, ZB_KrMGetConstructionEdgeGeometry}) {
    int32_t wire = 77;
    EXPECT_EQ(edgeExport(boxEdge, kR, kT, kNF, kPi / 2, 0, 0, 0, 0, &wire), 900);
    EXPECT_EQ(wire, 77);  // no wire made, the host's value left alone
    EXPECT_EQ(edgeExport(dead, kR, kT, kNF, kPi / 2, 0, 0, 0, 0, nullptr), 900);
  }
}

}  // namespace

}  // namespace hot_construction_edge_test
