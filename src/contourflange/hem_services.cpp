/*
 * Groups hem edges by connection or by layer face, compares the faces at a chain's two ends,
 * removes bends whose edges run on in line, and formats numbers. For connection,
 * TWSMGroupConnectedEdges starts a search from one edge after another, and ReachedVertices lets
 * that search step across curved edges. Both grouping functions take edges out of the collection
 * they are given, so a caller that still needs it whole must keep a copy.
 */
#include "contourflange/hem_services.h"

#include <qz/qz.h>

#include <charconv>
#include <system_error>
#include <vector>

#include "base/common.h"
#include "moniker/sm_finders.h"
#include "base/error_hooks.h"
#include "base/query_topology.h"
#include "bendedit/pending.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/other_layer_faces.h"

namespace {

constexpr int kOuterBendProp = 0x4;

void Trace(int line) { TWTraceError(0, 0, TW_E_FAIL, nullptr, __FILE__, line, "GetAllConnectedEdgesToEdge"); }


bool IsBend(int face) { return face && TWSMHasSMBendAttribute(face, nullptr); }

// The edge's two ends, each carried on through a non-linear edge that joins it (that edge's far
// vertex); the joining edges are added to the group.
int ReachedVertices(int edge, TWSMEdgeSet *group, int out[2]) {
  QZ_tag_t ends[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, ends) != QZ_ERROR_no_errors) return TW_E_FAIL;
  out[0] = ends[0];
  out[1] = ends[1];
  TAG_LIST adjacent;
  // With no adjacent edges found, the edge's own two vertices stand.
  if (!query_topology(edge, TWEdgeClass, &adjacent)) return TW_OK;
  for (int arc : adjacent.to_vector()) {
    int shared = 0;
    // Straight neighbours are passed over; they join a group when the caller finds them among the
    // remaining edges.
    if (!arc || arc == edge || TWVYIsLinearEdge(arc) || !TWFindVertexSharedByEdges(edge, arc, &shared)) continue;
    QZ_tag_t arcEnds[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(arc, arcEnds) != QZ_ERROR_no_errors) return TW_E_FAIL;
    // For a straight edge v1-v2 followed by an arc v2-v3, the reached ends become v1 and v3, so a
    // straight edge starting at v3 counts as connected.
    const int far = arcEnds[0] == shared ? arcEnds[1] : arcEnds[0];
    if (shared == out[0]) out[0] = far;
    else out[1] = far;
    group->insert(arc);
  }
  return TW_OK;
}

}  // namespace

int GetAllConnectedEdgesToEdge(int edge, TWSMEdgeSet *remaining, TWSMEdgeSet *group) {
  // A work list instead of one recursion per edge: a long chain cannot exhaust the stack.
  std::vector<int> work{edge};
  while (!work.empty()) {
    const int current = work.back();
    work.pop_back();
    group->insert(current);
    int reached[2] = {0, 0};
    if (ReachedVertices(current, group, reached) != TW_OK) {
      Trace(__LINE__);
      return TW_E_FAIL;
    }
    // An edge leaves remaining as soon as it is queued, so it cannot be queued twice and the
    // search ends. On failure both sets are left partly processed.
    for (auto it = remaining->begin(); it != remaining->end();) {
      QZ_tag_t ends[2] = {0, 0};
      if (QZ_EDGE_ask_vertices(*it, ends) != QZ_ERROR_no_errors) {
        Trace(__LINE__);
        return TW_E_FAIL;
      }
      bool touches = false;
      // The test for a null vertex keeps two edges without vertices from matching each other on 0.
      for (QZ_tag_t v : ends)
        touches = touches || (v && (v == reached[0] || v == reached[1]));
      if (touches) {
        work.push_back(*it);
        it = remaining->erase(it);
      } else {
        ++it;
      }
    }
  }
  return TW_OK;
}

int TWSMGroupConnectedEdges(TWSMEdgeSet *edges, TWSMEdgeGroups *groups) {
  int key = 0;
  while (!edges->empty()) {
    const int first = *edges->begin();
    // Taken out before the search, or the first edge would find itself. The keys are plain running
    // numbers: with A and B touching and C apart, group 0 is {A, B} and group 1 is {C}.
    edges->erase(edges->begin());
    TWSMEdgeSet group;
    if (const int st = GetAllConnectedEdgesToEdge(first, edges, &group); st != TW_OK) return st;
    (*groups)[key++] = std::move(group);
  }
  return TW_OK;
}

int TWSMGroupHemEdgesByLayerFace(TAG_LIST *edges, TWSMEdgeGroups *groups) {
  for (int i = 0; i < edges->count(); ++i) {
    const int edge = (*edges)[i];
    const int face = edge ? TWSMGetLayerFaceOfEdge(edge) : 0;
    // Edges with no layer face, or on a bend, get no group but stay in the list.
    if (!face || IsBend(face) || groups->count(face)) continue;
    TWSMEdgeSet &group = (*groups)[face];
    group.insert(edge);
    for (int other : edges->to_vector())
      if (other && other != edge && TWSMGetLayerFaceOfEdge(other) == face) {
        // The list keeps the first edge of each grouped face. Edges 1, 2, 3 on faces F, G, F give
        // F {1, 3} and G {2}, and leave 1, 2. An earlier edge on this face would already have made
        // the group, so removals fall behind i and the index stays valid.
        group.insert(other);
        (void)edges->remove(other);  // an edge not in the list needs no removal
      }
  }
  return TW_OK;
}

int TWSMHemChainEndsOnSameFace(int endEdgeA, int endEdgeB, const TAG_LIST *edges, int *same) {
  const auto lookThrough = [edges](int end) {
    int face = TWSMGetLayerFaceOfEdge(end);
    // An end on a bend is judged by the first other edge of the chain that shares a live vertex
    // with it; without one, the bend face itself is compared.
    if (!IsBend(face) || !edges) return face;
    for (int other : edges->to_vector()) {
      int vertex = 0;
      QZ_logical_t alive = 0;
      if (!other || other == end || !TWFindVertexSharedByEdges(end, other, &vertex) ||
          QZ_ENTITY_is(vertex, &alive) != QZ_ERROR_no_errors || !alive)
        continue;
      return TWSMGetLayerFaceOfEdge(other);
    }
    return face;
  };
  const int a = lookThrough(endEdgeA), b = lookThrough(endEdgeB);
  *same = a && a == b ? 1 : 0;
  return TW_OK;
}

int TWSMRemoveRedundantHemBends(TAG_LIST *faces) {
  std::set<int> removed;
  std::vector<int> added;
  for (int face : faces->to_vector()) {
    // A twin removed along with an earlier face is skipped here.
    if (!face || !IsBend(face) || removed.count(face)) continue;
    int props = 0;
    if (const int st = TWSMGetSMProps(face, &props); st < 0) return st;
    if (!(props & kOuterBendProp)) continue;
    TAG_LIST neighbours;
    if (const int st = TWSMGetSMNeighbourEdgesOfFace(face, &neighbours); st != TW_OK) return st;
    bool collinear = false;
    for (int e : neighbours.to_vector()) {
      TAG_LIST adjacent;
      if (!e || !query_topology(e, TWEdgeClass, &adjacent)) continue;
      // The bend counts as redundant when one of its neighbour edges continues in line into
      // another edge.
      for (int a : adjacent.to_vector()) collinear = collinear || (a && a != e && TWSMAreLinearEdgesCollinear(e, a));
      if (collinear) break;
    }
    if (!collinear) continue;
    int twin = 0;
    // The twin is looked up before the bends are removed, while the original face can still be
    // asked for it.
    if (const int st = TWSMFindCorrespondingFaceOnOtherLayer(face, &twin); st != 0) return st;
    removed.insert(face);
    if (twin) removed.insert(twin);
    // Passed in as the old face and read back as the face that replaces it.
    int rebuilt = face;
    if (const int st = TWSTSMRemoveBendsOfFaces(&rebuilt); st < 0) return st;
    int rebuiltTwin = 0;
    if (const int st = TWSMFindCorrespondingFaceOnOtherLayer(rebuilt, &rebuiltTwin); st != 0) return st;
    added.push_back(rebuilt);
    if (rebuiltTwin) added.push_back(rebuiltTwin);
  }
  // The caller's list is replaced at the very end, so an early error return leaves it unchanged
  // even if bends were already removed. If 10 and its twin 12 become 20 and 21, the list 10, 11,
  // 12 turns into 11, 20, 21.
  TAG_LIST rewritten;
  for (int face : faces->to_vector())
    if (face && !removed.count(face)) rewritten.add(face);
  for (int face : added) rewritten.add(face);
  *faces = std::move(rewritten);
  return TW_OK;
}

std::string TWSMFormatDoubleInCLocale(double x) {
  // The locale-free conversion: switching the process locale to write one number would change
  // it under every other thread meanwhile.
  char buffer[512];
  // The largest double needs 309 digits before the point, so with sign, point and 15 decimals it
  // fits in 512. No terminator is written, so the length comes from r.ptr; 0.5 gives
  // 0.500000000000000.
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 15);
  return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string();
}
