// A chain of edges of separate bodies copied into one wire: the copies run on from one another
// whatever way their sources run, carry their sources' segment ids, and the list comes back as
// the sources in the wire's order; a gap in the chain makes nothing.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <vector>

#include "kernel_fixtures.h"
#include "loft/naming_tables.h"
#include "math/status_codes.h"
#include "moniker/material_services.h"
#include "surfacing/edge_chain_wire.h"
#include "taglist/tag_list.h"

namespace edge_chain_wire_test {

namespace {

int BodyCount() {
  QZ_tag_t partition = 0;
  QZ_SESSION_ask_curr_partition(&partition);
  return static_cast<int>(kfix::Ask(QZ_PARTITION_ask_bodies, partition).size());
}

QZ_tag_t BodyOf(QZ_tag_t edge) {
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_EDGE_ask_body(edge, &body), 0);
  return body;
}

TEST(EdgeChainWire, ChainOfSeparateEdgesBecomesOneWire) {
  // Along the chain (0,0) -> (10,0) -> (10,10) -> (0,10); the second and third sources run back.
  const std::vector<QZ_tag_t> sources = {kbt::LineEdge(0, 0, 0, 10, 0, 0), kbt::LineEdge(10, 10, 0, 10, 0, 0),
                                         kbt::LineEdge(0, 10, 0, 10, 10, 0)};
  TAG_LIST list;
  for (size_t i = 0; i < sources.size(); ++i) {
    ASSERT_EQ(KrMMNKRAddSegmentId(0, sources[i], 50 + int(i), 0), 0);
    list.add(sources[i]);
  }
  int wire = 0;
  ASSERT_EQ(KrMImprintEdgeChain(&list, 0, 0, &wire), 0);
  ASSERT_NE(wire, 0);
  EXPECT_EQ(kfix::TypeOf(wire), QZ_BODY_type_wire_c);
  const std::vector<QZ_tag_t> copies = kfix::Ask(QZ_BODY_ask_edges, wire);
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_NEAR(kfix::Volume(wire), 30.0, 1e-9);  // a wire's amount is its length
  // Open, from (0,0) to (0,10).
  int first = 0, second = 0;
  ASSERT_EQ(KrMWireEndsBySense(wire, &first, &second), 0);
  ASSERT_TRUE(first && second);
  // The list is the sources in the wire's order, each copy carrying its source's segment id.
  std::vector<int> back = list.to_vector();
  ASSERT_EQ(back.size(), 3u);
  for (size_t i = 0; i < copies.size(); ++i) {
    const size_t k = std::find(sources.begin(), sources.end(), back[i]) - sources.begin();
    ASSERT_LT(k, sources.size());
    int id = 0;
    ASSERT_EQ(KrMGetSegmentIdOfEntity(copies[i], &id), 0);
    EXPECT_EQ(id, 50 + int(k));
  }
  std::sort(back.begin(), back.end());
  std::vector<int> expected(sources.begin(), sources.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(back, expected);
  std::vector<QZ_tag_t> made = {wire};
  for (QZ_tag_t e : sources) made.push_back(BodyOf(e));
  QZ_ENTITY_delete(int(made.size()), made.data());
}

TEST(EdgeChainWire, GapOrEmptyMakesNothing) {
  const std::vector<QZ_tag_t> sources = {kbt::LineEdge(0, 0, 0, 10, 0, 0), kbt::LineEdge(10, 0, 0, 10, 10, 0),
                                         kbt::LineEdge(20, 20, 0, 30, 20, 0)};
  TAG_LIST list;
  for (QZ_tag_t e : sources) list.add(e);
  const int before = BodyCount();
  int wire = 7;
  EXPECT_EQ(KrMImprintEdgeChain(&list, 0, 0, &wire), TW_E_FAIL);
  EXPECT_EQ(wire, 0);
  EXPECT_EQ(BodyCount(), before);
  EXPECT_EQ(list.to_vector(), std::vector<int>(sources.begin(), sources.end()));
  TAG_LIST empty;
  EXPECT_EQ(KrMImprintEdgeChain(&empty, 0, 0, &wire), TW_E_FAIL);
  std::vector<QZ_tag_t> made;
  for (QZ_tag_t e : sources) made.push_back(BodyOf(e));
  QZ_ENTITY_delete(int(made.size()), made.data());
}

}  // namespace

}  // namespace edge_chain_wire_test
