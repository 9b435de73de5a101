// Segment ids on profile edges: what the host sets, what the flange reads at the profile ends,
// and the export that finds an edge by its id.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "flange/flange_builder_helpers.h"
#include "kernel_fixtures.h"
#include "moniker/material_services.h"
#include "moniker/sync_attributes.h"
#include "tinsmith/zb_api.h"

namespace segment_ids_test {

namespace {

struct Wire {
  QZ_tag_t body = 0;
  std::vector<QZ_tag_t> edges;  // in the order of the points
  QZ_tag_t start = 0, middle = 0, end = 0;
};

// Two edges (0,0,0)-(10,0,0)-(10,10,0).
Wire TwoEdgeWire() {
  Wire w;
  w.body = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, w.body)) {
    QZ_tag_t point = 0;
    QZ_POINT_sf_t sf{};
    EXPECT_EQ(QZ_VERTEX_ask_point(v, &point), 0);
    EXPECT_EQ(QZ_POINT_ask(point, &sf), 0);
    if (sf.position.coord[1] > 5) w.end = v;
    else if (sf.position.coord[0] > 5) w.middle = v;
    else w.start = v;
  }
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, w.body)) {
    QZ_tag_t ends[2] = {0, 0};
    EXPECT_EQ(QZ_EDGE_ask_vertices(e, ends), 0);
    const bool first = ends[0] == w.start || ends[1] == w.start;
    w.edges.insert(first ? w.edges.begin() : w.edges.end(), e);
  }
  return w;
}

TEST(SegmentIds, ProfileEndsReadTheirEdgesIds) {
  Wire w = TwoEdgeWire();
  ASSERT_EQ(w.edges.size(), 2u);
  ASSERT_TRUE(w.start && w.middle && w.end);
  int id = -1;
  // No id on the edge yet: the query runs and finds none, so the end has no id to give.
  int found = -1;
  EXPECT_EQ(KrMGetEdgeSegmentId(w.edges[0], &id, 1, &found), 0);
  EXPECT_EQ(found, 0);
  EXPECT_FALSE(TWIsVertexAtWireEndWithSegId(w.start, &id));
  ASSERT_EQ(KrMMNKRSetSegmentId(0, w.edges[0], 7, 0), 0);
  ASSERT_EQ(KrMMNKRSetSegmentId(0, w.edges[1], 9, 0), 0);
  EXPECT_TRUE(TWIsVertexAtWireEndWithSegId(w.start, &id));
  EXPECT_EQ(id, 7);
  EXPECT_TRUE(TWIsVertexAtWireEndWithSegId(w.end, &id));
  EXPECT_EQ(id, 9);
  // Two edges meet at the middle vertex: not a wire end.
  EXPECT_FALSE(TWIsVertexAtWireEndWithSegId(w.middle, &id));
  id = 3;
  EXPECT_TRUE(TWIsVertexAtWireEndWithSegId(0, &id));
  EXPECT_EQ(KrMGetEdgeSegmentId(w.edges[0], nullptr, 1, &found), -1);

  int32_t edge = -1;
  EXPECT_EQ(ZB_api_FindEdgeWithThisSegId(w.body, 9, &edge), 0);
  EXPECT_EQ(edge, w.edges[1]);
  EXPECT_EQ(ZB_api_FindEdgeWithThisSegId(w.body, 4, &edge), 0);
  EXPECT_EQ(edge, 0);
  QZ_ENTITY_delete(1, &w.body);
}

TEST(SegmentIds, EdgesWithoutIdsDoNotMatchIdZero) {
  Wire w = TwoEdgeWire();
  int32_t edge = -1;
  EXPECT_EQ(ZB_api_FindEdgeWithThisSegId(w.body, 0, &edge), 0);
  EXPECT_EQ(edge, 0);
  ASSERT_EQ(KrMMNKRSetSegmentId(0, w.edges[1], 0, 0), 0);
  EXPECT_EQ(ZB_api_FindEdgeWithThisSegId(w.body, 0, &edge), 0);
  EXPECT_EQ(edge, w.edges[1]);
  QZ_ENTITY_delete(1, &w.body);
}

TEST(SheetMetalAttributes, BendReliefAttributeRoundTrip) {
  QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t face = kfix::Ask(QZ_BODY_ask_faces, box)[0];
  int kind = 0;
  double width = -1, depth = -1;
  EXPECT_EQ(TWSMBendHasBendReliefAttribute(face, &kind, &width, &depth), 0);
  EXPECT_EQ(width, -1);
  ASSERT_EQ(TWSMBendPostBendReliefAttribute(face, 51, 2.0, 1.0), 1);
  ASSERT_EQ(TWSMBendPostBendReliefAttribute(face, 52, 3.0, 0.5), 1);  // replaces the first
  EXPECT_EQ(TWSMBendHasBendReliefAttribute(face, &kind, &width, &depth), 1);
  EXPECT_EQ(kind, 52);
  EXPECT_EQ(width, 3.0);
  EXPECT_EQ(depth, 0.5);
  EXPECT_EQ(TWSMBendPostBendReliefAttribute(0, 51, 1, 1), 0);
  TWTmat tmat;
  EXPECT_EQ(TWSMGetBaseTmat(face, &tmat), -1);  // no sheet-metal attribute
  QZ_ENTITY_delete(1, &box);
}

}  // namespace

}  // namespace segment_ids_test
