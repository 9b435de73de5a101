#include "api/bead_wire_ends.h"

#include <qz/qz.h>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "moniker/material_services.h"
#include "sheetmetal/marker_attributes.h"

namespace {

// The segment-id query reads at most this many ids of an edge; the first is the edge's own.
constexpr int kSegmentIdCapacity = 5;

int EdgeCountAt(int vertex, int *count) {
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> senses;
  if (QZ_VERTEX_ask_oriented_edges(vertex, count, edges.out(), senses.out())) return TW_E_FAIL;
  return 0;
}

int MarkStart(int vertex, int edge) {
  if (vertex && KrMSMPutAttribute(vertex, kTWSMBeadPathStartVertexMarker) < 0) return TW_E_FAIL;
  return KrMSMPutAttribute(edge, kTWSMBeadPathStartEdgeMarker) < 0 ? TW_E_FAIL : 0;
}

}  // namespace

int TWSMGetFreeVertexOfEdge(int edge, int *vertex, bool *freeEnd) {
  QZ_tag_t ends[2] = {0, 0};
  if (!vertex || !freeEnd || QZ_EDGE_ask_vertices(edge, ends)) return TW_E_FAIL;
  int counts[2] = {0, 0};
  for (int i = 0; i < 2; ++i)
    if (ends[i] && EdgeCountAt(ends[i], &counts[i])) return TW_E_FAIL;
  *freeEnd = true;
  if (ends[1] && counts[1] == 1) *vertex = ends[1];
  else if (ends[0] && counts[0] == 1) *vertex = ends[0];
  else *vertex = ends[0], *freeEnd = false;
  return 0;
}

int TWSMMarkBeadWireEnds(int wireBody, int startSegmentId, int endSegmentId) {
  TAG_LIST edges;
  if (!query_topology(wireBody, QZ_CLASS_edge, &edges) || edges.valid_count() == 0) return TW_E_FAIL;
  int start = 0, end = 0;
  for (int edge : edges.to_vector()) {
    int ids[kSegmentIdCapacity] = {}, found = 0;
    if (KrMGetEdgeSegmentId(edge, ids, kSegmentIdCapacity, &found) < 0) return TW_E_FAIL;
    if (ids[0] == startSegmentId) start = edge;
    if (ids[0] == endSegmentId) end = edge;
  }
  if (start == end) {
    // One segment both starts and ends the path: only a one-edge wire can be that.
    if (edges.valid_count() != 1) return TW_E_FAIL;
    QZ_tag_t ends[2] = {0, 0};
    if (!start || QZ_EDGE_ask_vertices(start, ends)) return TW_E_FAIL;
    if (!ends[0] && !ends[1]) return 0;  // a ring has no end to mark
    return MarkStart(ends[0], start);
  }
  if (!start) return TW_E_FAIL;
  int vertex = 0;
  bool freeEnd = false;
  if (TWSMGetFreeVertexOfEdge(start, &vertex, &freeEnd)) return TW_E_FAIL;
  if (freeEnd) {
    // An open path must name its end segment too.
    int endVertex = 0;
    bool endFree = false;
    if (!end || TWSMGetFreeVertexOfEdge(end, &endVertex, &endFree)) return TW_E_FAIL;
  }
  return MarkStart(vertex, start);
}
