// Names of swept and boundary-built bodies: the byte records of both bind functions, the token
// codes, the section-vertex surface data read up to its capacity, the edge overlap test, faces
// away from the boundary named from their neighbours, and the edges of a sweep named after the
// section edges they run along.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "kernel_fixtures.h"
#include "loft/naming_transfer.h"
#include "loft/path_ends.h"
#include "loft/position_queries.h"
#include "loft/track_record.h"
#include "moniker/material_services.h"
#include "moniker/moniker_table.h"
#include "moniker/monikers.h"
#include "surfacing/boundary_naming.h"
#include "surfacing/sweep_along_wire.h"
#include "surfacing/swept_surface_naming.h"
#include "taglist/tag_list.h"

namespace swept_naming_test {

namespace {

using Bytes = std::vector<unsigned char>;

void Tokenize(int entity, int token) {
  QZ_tag_t attrib = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(entity, KrMMonikerTableGetAttribDef(), &attrib), 0);
  const int values[2] = {entity, token};
  ASSERT_EQ(QZ_ATTRIB_set_ints(attrib, 0, 2, values), 0);
}

// The byte record filed on the entity under the bind function (empty when none).
Bytes Filed(int entity, const char *function) {
  std::vector<KrMBindDataRecord> records;
  EXPECT_EQ(KrMGetBindData(entity, &records), 0);
  for (const auto &r : records)
    if (r.bindFunction == function) return r.Bytes();
  return {};
}

QZ_tag_t BodyOf(QZ_tag_t edge) {
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_EDGE_ask_body(edge, &body), 0);
  return body;
}

TEST(SweptNaming, ByteRecordsAndTokenCodes) {
  KrMIdList monikers(KrMIdListNodesPerChunk), segments(KrMIdListNodesPerChunk);
  const int code = KrMSweptTokenCode(KrMRoleSameEnds, 0);
  monikers.AddTail(code), monikers.AddTail(12);
  segments.AddTail(code), segments.AddTail(7);
  EXPECT_EQ(KrMSweptSurfaceBindBytes(monikers, segments),
            (Bytes{1, 2, 1, 0, 0, 0, 2, 12, 0, 0, 0, 1, 1, 0, 0, 0, 1, 7, 0, 0, 0}));
  const int six = KrMSweptTokenCode(KrMRoleFirstOfTwo, 4);
  EXPECT_EQ(Bytes(reinterpret_cast<const unsigned char *>(&six), reinterpret_cast<const unsigned char *>(&six) + 4),
            (Bytes{6, 4, 0, 0}));
  KrMIdList values(KrMIdListNodesPerChunk);
  values.AddTail(5), values.AddTail(9);
  EXPECT_EQ(KrMBoundaryBindBytes(values, true),
            (Bytes{1, 2, 0xFF, 0xFF, 0xFF, 0xFF, 2, 5, 0, 0, 0, 2, 9, 0, 0, 0}));
  EXPECT_EQ(KrMBoundaryBindBytes(values, false),
            (Bytes{1, 2, 0xFE, 0xFF, 0xFF, 0xFF, 2, 5, 0, 0, 0, 2, 9, 0, 0, 0}));
  // Empty lists file nothing.
  const QZ_tag_t edge = kbt::LineEdge(0, 0, 0, 1, 0, 0);
  KrMIdList none(KrMIdListNodesPerChunk), none2(KrMIdListNodesPerChunk);
  EXPECT_EQ(KrMPostSweptSurfaceBindData(1, edge, 2, none, none2), static_cast<int>(0x80004005u));
  EXPECT_EQ(KrMPostBoundaryBindData(1, edge, 2, none, true), static_cast<int>(0x80004005u));
  EXPECT_TRUE(Filed(edge, KrMSweptSurfaceBindFunc).empty());
  EXPECT_TRUE(Filed(edge, KrMBoundaryBindFunc).empty());
  ASSERT_GE(KrMPostSweptSurfaceBindData(1, edge, 2, monikers, segments), 0);
  EXPECT_EQ(Filed(edge, KrMSweptSurfaceBindFunc), KrMSweptSurfaceBindBytes(monikers, segments));
  const QZ_tag_t body = BodyOf(edge);
  QZ_ENTITY_delete(1, &body);
}

TEST(SweptNaming, SurfaceDataReadUpToCapacity) {
  const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {5, 0, 0}, {5, 5, 0}});
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, wire);
  int middle = 0;
  for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, wire)) {
    QZ_tag_t *at = nullptr;
    int n = 0;
    ASSERT_EQ(QZ_VERTEX_ask_oriented_edges(v, &n, &at, nullptr), 0);
    QZ_MEMORY_free(at);
    if (n == 2) middle = v;
  }
  ASSERT_NE(middle, 0);
  for (int i = 0; i < 12; ++i) ASSERT_EQ(KrMPutTempSurfDataAttribute(middle, edges[i % 2], 100 + i), 0);
  int count = 10, got[10], values[10];
  ASSERT_EQ(KrMGetTempSurfDataAttributes(middle, &count, got, values), 0);
  ASSERT_EQ(count, 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(values[i], 100 + i);
    EXPECT_EQ(got[i], edges[i % 2]);
  }
  QZ_ENTITY_delete(1, &wire);
}

TEST(BoundaryNaming, EdgeOverlap) {
  const QZ_tag_t a = kbt::LineEdge(0, 0, 0, 10, 0, 0);
  struct Case {
    const char *what;
    QZ_tag_t b;
    unsigned char expected;
  };
  for (const Case &c : {Case{"coincident, equal", kbt::LineEdge(0, 0, 0, 10, 0, 0), 1},
                        Case{"coincident, opposite", kbt::LineEdge(10, 0, 0, 0, 0, 0), 1},
                        Case{"a stretch of b on a", kbt::LineEdge(2, 0, 0, 6, 0, 0), 1},
                        Case{"touching at one end", kbt::LineEdge(10, 0, 0, 20, 0, 0), 0},
                        Case{"crossing", kbt::LineEdge(5, -5, 0, 5, 5, 0), 0}}) {
    SCOPED_TRACE(c.what);
    unsigned char overlap = 9;
    EXPECT_EQ(TWDoEdgeAAndEdgeBOverlap(a, c.b, &overlap), 0);
    EXPECT_EQ(overlap, c.expected);
    const QZ_tag_t body = BodyOf(c.b);
    QZ_ENTITY_delete(1, &body);
  }
  const QZ_tag_t body = BodyOf(a);
  QZ_ENTITY_delete(1, &body);
}

// A 10 box named by a loop of four boundary lines round its top, tokens 5, 6, 7, 8: the top
// (all four), each side (its top edge), and the bottom, which touches no boundary, from its four
// neighbours in the next round.
TEST(BoundaryNaming, FacesAwayFromTheBoundaryTakeTheirNeighboursNames) {
  const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t loop = kbt::PolylineWire({{-5, -5, 10}, {5, -5, 10}, {5, 5, 10}, {-5, 5, 10}, {-5, -5, 10}});
  const std::vector<QZ_tag_t> boundary = kfix::Ask(QZ_BODY_ask_edges, loop);
  ASSERT_EQ(boundary.size(), 4u);
  TAG_LIST entities;
  for (size_t i = 0; i < boundary.size(); ++i) {
    Tokenize(boundary[i], 5 + int(i));
    entities.add(boundary[i]);
  }
  ASSERT_EQ(TW_BODY_CreateTokenBasedSurfaceBoundaryMonikerAttributes(0, 1, 0, 2, block, &entities), 0);
  auto valuesOf = [](const Bytes &b) {
    std::vector<int> v;
    for (size_t k = 6; k + 5 <= b.size(); k += 5) v.push_back(b[k + 1] | b[k + 2] << 8 | b[k + 3] << 16 | b[k + 4] << 24);
    std::sort(v.begin(), v.end());
    return v;
  };
  const Bytes top = Filed(kbt::FaceAt(block, 2, 10), KrMBoundaryBindFunc);
  ASSERT_FALSE(top.empty());
  EXPECT_EQ(top[2], 0xFE);
  EXPECT_EQ(valuesOf(top), (std::vector<int>{5, 6, 7, 8}));
  int namedSides = 0;
  for (QZ_tag_t side : kfix::Ask(QZ_BODY_ask_faces, block)) {
    if (side == kbt::FaceAt(block, 2, 10) || side == kbt::FaceAt(block, 2, 0)) continue;
    EXPECT_EQ(valuesOf(Filed(side, KrMBoundaryBindFunc)).size(), 1u);
    ++namedSides;
  }
  EXPECT_EQ(namedSides, 4);
  const Bytes bottom = Filed(kbt::FaceAt(block, 2, 0), KrMBoundaryBindFunc);
  EXPECT_EQ(valuesOf(bottom), (std::vector<int>{5, 6, 7, 8}));
  // Each top edge is named by its one boundary line, as an edge.
  int namedEdges = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, block)) {
    const Bytes b = Filed(e, KrMBoundaryBindFunc);
    if (b.empty()) continue;
    ++namedEdges;
    EXPECT_EQ(b.size(), 11u);
    EXPECT_EQ(b[2], 0xFF);
  }
  EXPECT_EQ(namedEdges, 4);
  const QZ_tag_t made[2] = {block, loop};
  QZ_ENTITY_delete(2, made);
}

// A feature type that asks for surface names (109): the edges round the first cap are named by
// the section edge they lie on (role 1, its segment id), those round the far cap by the section
// edge at the other end of their side face (role 2); the edges along the path, touching one
// section vertex without surface data, are left unnamed without failing the sweep.
TEST(SweptNaming, SweepNamesEdgesAfterTheirSectionEdges) {
 for (bool surfaceData : {false, true}) {
  SCOPED_TRACE(surfaceData ? "section vertices with surface data" : "no surface data");
  const QZ_tag_t sheet = kbt::SheetZ(2, 2, 0, 0, 0);
  const std::vector<QZ_tag_t> section = kfix::Ask(QZ_BODY_ask_edges, sheet);
  for (size_t i = 0; i < section.size(); ++i) ASSERT_EQ(KrMMNKRAddSegmentId(0, section[i], 30 + int(i), 0), 0);
  // The surface data put on each section vertex: (x, y) -> sorted values.
  std::vector<std::pair<std::array<double, 2>, std::vector<int>>> dataAt;
  if (surfaceData) {
    // Each section edge's start says it leaves (4), its end that it arrives (5).
    for (QZ_tag_t e : section) {
      QZ_tag_t v[2];
      ASSERT_EQ(QZ_EDGE_ask_vertices(e, v), 0);
      for (int k = 0; k < 2; ++k) {
        const int value = k == 0 ? KrMSurfDataLeaves : KrMSurfDataArrives;
        ASSERT_EQ(KrMPutTempSurfDataAttribute(v[k], e, value), 0);
        const std::vector<QZ_VECTOR_t> p = kbt::EdgePoints(e, 2);
        const QZ_VECTOR_t &q = k == 0 ? p.front() : p.back();
        auto it = std::find_if(dataAt.begin(), dataAt.end(), [&](const auto &d) {
          return std::fabs(d.first[0] - q.coord[0]) + std::fabs(d.first[1] - q.coord[1]) < 1e-9;
        });
        if (it == dataAt.end()) it = dataAt.insert(dataAt.end(), {{q.coord[0], q.coord[1]}, {}});
        it->second.push_back(value);
        std::sort(it->second.begin(), it->second.end());
      }
    }
  }
  std::vector<std::array<double, 6>> sectionEnds;
  for (QZ_tag_t e : section) {
    const std::vector<QZ_VECTOR_t> p = kbt::EdgePoints(e, 2);
    sectionEnds.push_back({p.front().coord[0], p.front().coord[1], p.front().coord[2], p.back().coord[0],
                           p.back().coord[1], p.back().coord[2]});
  }
  const QZ_tag_t path = kbt::PolylineWire({{0, 0, 0}, {0, 0, 50}});
  const KrMSectionPlane plane{{0, 0, 0}, {0, 0, 1}};
  int s = sheet, body = 0;
  KrMLoftSweepTrackRecord *record = nullptr;
  ASSERT_EQ(KrMSweepAlongWire(7, 3, 0, &s, &plane, path, 0, 0, 0, 1, QZ_sweep_alignment_normal_c, &body, &record, 1,
                              109, 0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  ASSERT_NE(body, 0);
  int named = 0, far = 0, along = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    const Bytes b = Filed(e, KrMSweptSurfaceBindFunc);
    const std::vector<QZ_VECTOR_t> p = kbt::EdgePoints(e, 2);
    const bool onSection = std::fabs(p.front().coord[2]) < 1e-6 && std::fabs(p.back().coord[2]) < 1e-6;
    const bool atFarEnd = std::fabs(p.front().coord[2] - 50) < 1e-6 && std::fabs(p.back().coord[2] - 50) < 1e-6;
    if (!onSection && !atFarEnd) {
      ++along;
      if (!surfaceData) {
        // Along the path: one section vertex without surface data, nothing to name it by.
        EXPECT_TRUE(b.empty()) << "edge " << e;
        continue;
      }
      // Named by the section vertex it leaves: role 3, indexed by the two edges' surface data.
      ASSERT_EQ(b.size(), 21u) << "edge " << e;
      std::vector<int> indexes = {b[3], b[13]};
      std::sort(indexes.begin(), indexes.end());
      EXPECT_EQ(b[2], KrMRoleSharedVertex);
      EXPECT_EQ(b[12], KrMRoleSharedVertex);
      const QZ_VECTOR_t &low = p.front().coord[2] < p.back().coord[2] ? p.front() : p.back();
      std::vector<int> put;
      for (const auto &d : dataAt)
        if (std::fabs(d.first[0] - low.coord[0]) + std::fabs(d.first[1] - low.coord[1]) < 1e-6) put = d.second;
      EXPECT_EQ(indexes, put);
      continue;
    }
    if (atFarEnd) {
      // The far edge of the strip it bounds: the section edge at the strip's other end (role 2).
      ASSERT_EQ(b.size(), 11u) << "edge " << e;
      EXPECT_EQ(b[2], KrMRoleStripEnd);
      EXPECT_GE(b[7], 30);
      EXPECT_LE(b[7], 33);
      ++far;
      continue;
    }
    // The section edge with these ends.
    int segment = 0;
    for (size_t i = 0; i < sectionEnds.size(); ++i) {
      const auto &q = sectionEnds[i];
      auto near = [](const QZ_VECTOR_t &a, double x, double y, double z) {
        return std::fabs(a.coord[0] - x) + std::fabs(a.coord[1] - y) + std::fabs(a.coord[2] - z) < 1e-6;
      };
      if ((near(p.front(), q[0], q[1], q[2]) && near(p.back(), q[3], q[4], q[5])) ||
          (near(p.front(), q[3], q[4], q[5]) && near(p.back(), q[0], q[1], q[2])))
        segment = 30 + int(i);
    }
    ASSERT_NE(segment, 0);
    EXPECT_EQ(b, (Bytes{1, 1, 1, 0, 0, 0, 1, static_cast<unsigned char>(segment), 0, 0, 0})) << "edge " << e;
    ++named;
  }
  EXPECT_EQ(named, 4);
  EXPECT_EQ(far, 4);
  EXPECT_EQ(along, 4);
  KrMFreeLoftSweepTrackRecord(&record);
  const QZ_tag_t made[3] = {body, sheet, path};
  QZ_ENTITY_delete(3, made);
 }
}

}  // namespace

}  // namespace swept_naming_test
