/*
 * Reads and writes the marks that identify bend-plug geometry. Map-curve kinds sit on model edges,
 * while the numbered markers sit on a flat body's edges, vertices and faces. The pair array links
 * the two sides, model edge first and body edge second. Collecting plug edges may itself write
 * kind 9 on a model edge, so it is not a pure query.
 */
#include "unfold/bend_plug_markers.h"

#include <qz/qz.h>

#include <algorithm>
#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/marker_attributes.h"
#include "moniker/sm_finders.h"
#include "unfold/pair_arrays.h"

namespace {

constexpr int kPlugKindFirst = 6, kPlugKindLast = 9;

bool HasKindIn(int edge, int lo, int hi) {
  int kind = 0;
  return TWSMGetMapCurveAttribute(edge, nullptr) && TWSMGetMapCurveKind(edge, &kind) == 0 && kind >= lo &&
         kind <= hi;
}

bool CarriesPlugMarker(int entity) {
  int value = 0;
  return KrMSMGetAttribute(entity, &value) && value >= kTWSMPlugBandFirst && value <= kTWSMPlugBandLast;
}

}  // namespace

bool TWSMIsBendPlugMapCurve(int edge) { return HasKindIn(edge, kPlugKindFirst, 8); }

bool TWSMIsBendPlugMapCurveKind9(int edge) { return HasKindIn(edge, kPlugKindLast, kPlugKindLast); }

// A failed topology query answers true, so a face that cannot be inspected is treated as marked.
bool TWSMFaceHasBendPlugMarks(int face) {
  TAG_LIST edges, vertices;
  if (!query_topology(face, TWEdgeClass, &edges) || !query_topology(face, TWVertexClass, &vertices)) return true;
  for (int e : edges.to_vector())
    if (HasKindIn(e, kPlugKindFirst, kPlugKindLast) || CarriesPlugMarker(e)) return true;
  for (int v : vertices.to_vector())
    if (CarriesPlugMarker(v)) return true;
  return false;
}

int TWSMMarkFacesFromTemporaryEdgeMarkers(int body, TAG_LIST *skip) {
  // The two tables run in parallel: an edge marker at index g gives its face the face marker at
  // the same index, so 10610 at index 2 yields 10611.
  static const int kEdgeMarkers[4] = {kTWSMPlugLineToFirstVertex, kTWSMPlugLineFromSecondVertex, kTWSMPlugArc,
                                      kTWSMPlugConnectingLine};
  static const int kFaceMarkers[4] = {kTWSMPlugFaceOfLineToFirstVertex, kTWSMPlugFaceOfLineFromSecondVertex,
                                      kTWSMPlugFaceOfArc, kTWSMPlugFaceOfConnectingLine};
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return TW_E_FAIL;
  // Faces are gathered before any is marked, so a failed query returns with no face marked by this
  // call.
  std::vector<int> groups[4];
  for (int f : faces.to_vector()) {
    if (skip && skip->find(f) >= 0) continue;
    TAG_LIST edges;
    if (!query_topology(f, TWEdgeClass, &edges)) return TW_E_FAIL;
    bool grouped = false;
    for (int e : edges.to_vector()) {
      int value = 0;
      if (!KrMSMGetAttribute(e, &value)) continue;
      // Edge order decides, not table order: a face whose first plug marker is 10612 joins group 3
      // even if a later edge carries 10601.
      for (int g = 0; g < 4 && !grouped; ++g)
        if (value == kEdgeMarkers[g]) {
          groups[g].push_back(f);
          grouped = true;
        }
      if (grouped) break;
    }
  }
  for (int g = 0; g < 4; ++g)
    for (int f : groups[g])
      if (KrMSMPutAttribute(f, kFaceMarkers[g])) return TW_E_FAIL;
  return TW_OK;
}

namespace {

// The model edges paired with the body's edges, in the body's edge order.
bool PairedModelEdges(int body, TWTagPairArray *pairs, std::vector<int> *out) {
  TAG_LIST edges;
  if (!pairs || !query_topology(body, TWEdgeClass, &edges)) return false;
  for (int e : edges.to_vector()) {
    // Body edges without a pair are skipped. Two body edges paired with one model edge would list
    // it twice, which the collector filters out.
    const int k = TWPairArrayFindBySecond(pairs, e);
    if (k >= 0) out->push_back(pairs->data[k].first);
  }
  return true;
}

bool ShareVertex(int a, int b, bool *failed) {
  TAG_LIST va, vb;
  if (!query_topology(a, TWVertexClass, &va) || !query_topology(b, TWVertexClass, &vb)) {
    *failed = true;
    return false;
  }
  for (int v : va.to_vector())
    if (vb.find(v) >= 0) return true;
  return false;
}

}  // namespace

int TWSMMarkBendPlugEdgeFromNeighbours(int body, TWTagPairArray *pairs, int *edge) {
  if (!edge || !*edge) return 0;
  int kind = 0;
  // An edge with no map curve, or with a kind outside 6 to 9, goes on to the neighbour search; in
  // the second case its kind may be overwritten.
  if (TWSMGetMapCurveAttribute(*edge, nullptr)) {
    if (TWSMGetMapCurveKind(*edge, &kind)) return 0;
    if (kind >= kPlugKindFirst && kind <= 8) return 0;
    if (kind == kPlugKindLast) return 1;
  }
  std::vector<int> models;
  if (!PairedModelEdges(body, pairs, &models)) return 0;
  for (int m : models) {
    if (m == *edge || TWSMIsMoldEdge(m) || !TWSMGetMapCurveAttribute(m, nullptr)) continue;
    if (TWSMGetMapCurveKind(m, &kind)) return 0;
    // Only kind 7 passes the mark on, so an edge given kind 9 here cannot spread it to its own
    // neighbours.
    if (kind != 7) continue;
    bool failed = false;
    if (ShareVertex(m, *edge, &failed)) return TWSMPutMapCurveAttribute(*edge, kPlugKindLast) == 0 ? 1 : 0;
    if (failed) return 0;
  }
  return 0;
}

int TWSMCollectBendPlugEdges(int startEdge, int body, TWTagPairArray *pairs, TAG_LIST *edges) {
  std::vector<int> models, candidates;
  if (!edges || !PairedModelEdges(body, pairs, &models)) return TW_E_FAIL;
  for (int m : models) {
    if (TWSMIsMoldEdge(m) || std::find(candidates.begin(), candidates.end(), m) != candidates.end()) continue;
    int probe = m, kind = 0;
    // The call may write kind 9 on m, so it must come before the kind is read below.
    if (!TWSMMarkBendPlugEdgeFromNeighbours(body, pairs, &probe) && !TWSMGetMapCurveAttribute(m, nullptr)) continue;
    if (TWSMGetMapCurveKind(m, &kind)) return TW_E_FAIL;
    if (kind >= kPlugKindFirst && kind <= kPlugKindLast) candidates.push_back(m);
  }
  std::vector<int> chain{startEdge};
  // Scans again after each addition until a pass adds nothing. If b touches the start edge and c
  // touches only b, b joins first, then c, and a third pass ends the loop.
  for (bool grown = true; grown;) {
    grown = false;
    for (size_t i = 0; i < chain.size() && !grown; ++i)
      for (int c : candidates) {
        if (std::find(chain.begin(), chain.end(), c) != chain.end()) continue;
        bool failed = false;
        const bool shared = ShareVertex(chain[i], c, &failed);
        if (failed) return TW_E_FAIL;
        if (shared) {
          chain.push_back(c);
          grown = true;
          break;
        }
      }
  }
  // The chain holds no duplicates, but edges already in the caller's list are neither checked nor
  // removed.
  for (int e : chain) edges->add_no_check(e);
  return TW_OK;
}
